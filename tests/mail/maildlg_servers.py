#!/usr/bin/python3
"""The mail settings dialog's test mail against real servers on loopback.

Starts the servers (tests/fixtures/smtp_server.py), lays out a mailer
folder with the TLS libraries and the test CA, runs the dialog tests of
maildlg_test that talk to them (MailDlgServer.*) in the run's Wine session
with the servers' ports and the account in the environment, then checks
what each server received, parsed with Python's email package.

usage: maildlg_servers.py WINE_SESSION WINE_ROOT MAILDLG_TEST_EXE OUT_DIR TLS_DLL_DIR
"""
import email
import email.policy
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "fixtures"))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import mail_certs  # noqa: E402
import smtp_server  # noqa: E402
from smtp_runner import finish, run_tests, win_path  # noqa: E402

TLS_DLLS = ("libssl-3-x64.dll", "libcrypto-3-x64.dll")
USER, PASSWORD = "corvane.user", "s3cret-P4ss"
RECIPIENTS = ["a@corvane.test", "b@corvane.test", "c@corvane.test"]


def check_test_mail(messages):
    """The one test mail: to every entry of the list, with its headers."""
    assert len(messages) == 1, "%d mails received" % len(messages)
    data, info = messages[0]
    assert sorted(info["rcpt_tos"]) == RECIPIENTS, "envelope %s" % info["rcpt_tos"]
    assert info["auth"] and info["auth"]["login"] == USER, "AUTH %s" % info["auth"]
    mail = email.message_from_bytes(data, policy=email.policy.default)
    subject = str(mail["Subject"])
    assert subject.startswith("Corvane: Mail delivery test on "), subject
    assert mail["From"].addresses[0].display_name == "Backup robot", mail["From"]
    assert mail["From"].addresses[0].addr_spec == "admin@corvane.test", mail["From"]
    assert str(mail["Sender"]) == "admin@corvane.test", mail["Sender"]
    assert str(mail["Reply-To"]) == "admin@corvane.test", mail["Reply-To"]
    assert mail["User-Agent"], "no User-Agent"
    body = mail.get_body(("plain",)).get_content()
    assert body.startswith("This is a test mail from "), repr(body)
    return info


def main():
    session, root, exe, out_dir, dll_dir = sys.argv[1:6]
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    certs = mail_certs.make(os.path.join(out_dir, "certs"))
    folder = os.path.join(out_dir, "mailer")
    os.makedirs(folder)
    for dll in TLS_DLLS:
        shutil.copy(os.path.join(dll_dir, dll), folder)
    shutil.copy(certs["ca"][0], os.path.join(folder, "corvaneroot.pem"))

    cert, key = certs["server"]
    users = {USER: PASSWORD}
    servers = {
        "OK": smtp_server.SmtpServer(os.path.join(out_dir, "ok"), "plain", cert, key,
                                     ("LOGIN", "PLAIN"), True, users),
        "CLEAR": smtp_server.SmtpServer(os.path.join(out_dir, "clear"), "plain", cert, key,
                                        ("LOGIN", "PLAIN"), True, users),
        "REJECT": smtp_server.SmtpServer(os.path.join(out_dir, "reject"), "plain", cert, key,
                                         ("LOGIN", "PLAIN"), True, users, ("nobody@corvane.test",)),
    }
    env = {"CORVANE_SMTP_USER": USER, "CORVANE_SMTP_PASSWORD": PASSWORD,
           "CORVANE_MAILER_FOLDER": win_path(folder) + "\\",
           "CORVANE_TEST_OUT": win_path(os.path.join(out_dir, "dialog"))}
    returncode, failures = run_tests(session, root, exe, "MailDlgServer.*", servers, env, 600, "dialog tests",
                                     lambda out: "[  PASSED  ] 0 tests" not in out)

    def sent_in_clear():
        info = check_test_mail(servers["CLEAR"].record.load())
        assert info["tls"] is False and info["auth"]["before_tls"], "TLS %s" % info["tls"]

    def nothing_received():
        count = len(servers["REJECT"].record.load())
        assert count == 0, "%d mails received" % count

    checks = [
        ("one test mail to every recipient", lambda: check_test_mail(servers["OK"].record.load())),
        ("the mail without STARTTLS went in clear, as the warning says", sent_in_clear),
        ("nothing received for the refused cases", nothing_received),
    ]
    return finish(returncode, failures, checks)


if __name__ == "__main__":
    sys.exit(main())
