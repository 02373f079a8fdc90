#!/usr/bin/python3
"""CorvaneLaunch's error mail against real servers on loopback.

Starts two plain servers (tests/fixtures/smtp_server.py), runs the
UnattendedMailServer tests of launch_unattended_test in the run's Wine
session with their ports in the environment, then checks the one mail each
server received, parsed with Python's email package: one error, three
errors, an error the program did not expect and a stop before the groups.

usage: launch_unattended_mail.py WINE_SESSION WINE_ROOT TEST_EXE OUT_DIR
"""
import email
import email.policy
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "fixtures"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "support"))
import smtp_server  # noqa: E402
from smtp_runner import finish, run_tests, win_path  # noqa: E402

RECIPIENTS = ["a@corvane.test", "b@corvane.test"]


def the_mail(server):
    messages = server.record.load()
    assert len(messages) == 1, "%d mails received" % len(messages)
    data, info = messages[0]
    assert sorted(info["rcpt_tos"]) == RECIPIENTS, "envelope %s" % info["rcpt_tos"]
    assert info["ehlo"] == "[127.0.0.1]", "EHLO %s" % info["ehlo"]
    mail = email.message_from_bytes(data, policy=email.policy.default)
    assert str(mail["User-Agent"]).startswith("CorvaneLaunch (Version "), mail["User-Agent"]
    part = mail.get_body(("plain",))
    assert part.get_content_charset() == "utf-8", part.get_content_charset()
    return mail, part.get_content().replace("\r\n", "\n").split("\n")


def check_body(lines, count, expected):
    assert lines[0] == "CorvaneLaunch error report %s:" % count, repr(lines[0])
    assert lines[1] == "", repr(lines[1])
    assert lines[2].startswith("CorvaneLaunch - 64-bit (Version "), repr(lines[2])
    assert lines[3].startswith("  ==> Start: "), repr(lines[3])
    for line in expected:
        assert line in lines, "%r missing from %r" % (line, lines)


def check_one(server):
    mail, lines = the_mail(server)
    assert str(mail["Subject"]) == "CorvaneLaunch error report", mail["Subject"]
    sender = mail["From"].addresses[0]
    assert (sender.display_name, sender.addr_spec) == ("Backup robot", "admin@corvane.test"), mail["From"]
    assert str(mail["Sender"]) == "admin@corvane.test", mail["Sender"]
    assert str(mail["Reply-To"]) == "admin@corvane.test", mail["Reply-To"]
    check_body(lines, "1 error", ["  ->  Backup group: Daily - User name: backup",
                                  "  *** Unknown group: Nothing"])


def check_three(server):
    mail, lines = the_mail(server)
    assert str(mail["Subject"]) == "Nachtsicherung fehlgeschlagen \u2013 B\u00fcro", mail["Subject"]
    sender = mail["From"].addresses[0]
    assert (sender.display_name, sender.addr_spec) == ("CorvaneLaunch", "robot@corvane.test"), mail["From"]
    assert str(mail["Sender"]) == "robot@corvane.test", mail["Sender"]
    assert str(mail["Reply-To"]) == "ops@corvane.test", mail["Reply-To"]
    check_body(lines, "3 errors", ["  ->  Backup group: B\u00fcro - User name: m\u00fcller",
                                   "  *** Unknown group: x", "  *** Unknown group: y", "  *** Unknown group: z"])


def check_unexpected(server):
    mail, lines = the_mail(server)
    check_body(lines, "1 error", ["  ->  Backup group: Daily - User name: backup",
                                  "  *** basic_string::_M_create",
                                  "  ->  Backup group: Weekly - User name: corp\\backup"])


def check_stop(server):
    mail, lines = the_mail(server)
    check_body(lines, "1 error", ["  *** Cannot open file \"x.ini\".", "      Sharing violation"])


def main():
    session, root, exe, out_dir = sys.argv[1:5]
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    servers = {name: smtp_server.SmtpServer(os.path.join(out_dir, name.lower()), "plain")
               for name in ("ONE", "THREE", "UNEXPECTED", "STOP")}
    env = {"CORVANE_TEST_OUT": win_path(os.path.join(out_dir, "test"))}
    returncode, failures = run_tests(session, root, exe, "UnattendedMailServer.*", servers, env, 240, "mail tests",
                                     lambda out: "[  PASSED  ] 4 tests" in out)
    checks = [("the report of one error", lambda: check_one(servers["ONE"])),
              ("the report of three errors", lambda: check_three(servers["THREE"])),
              ("the report of an unexpected error", lambda: check_unexpected(servers["UNEXPECTED"])),
              ("the report of a stop before the groups", lambda: check_stop(servers["STOP"]))]
    return finish(returncode, failures, checks)


if __name__ == "__main__":
    sys.exit(main())
