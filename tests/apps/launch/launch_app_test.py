#!/usr/bin/python3
"""CorvaneLaunch end to end, with a loopback SMTP server for its error mail.

Starts a plain server (tests/fixtures/smtp_server.py) and picks a port where
nothing listens, runs launch_app_test in the run's Wine session with both
ports and the server's folder in the environment, then checks that the
server received one mail for each run with errors: the one whose engine
failed, the one without an engine, the one that could not read its
settings, and the one to the recipients stored with a comma in a name. The
server refuses what real servers refuse, and each mail is read with a
standard reader that must find nothing wrong in it.

usage: launch_app_test.py WINE_SESSION WINE_ROOT TEST_EXE OUT_DIR
"""
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "..", "fixtures"))
import smtp_server  # noqa: E402


# The errors each mail tells of: the failed engine's; the missing engine,
# told once, and the unknown group; the settings file that could not be read.
ERRORS = {"engine failed": "1 error", "no engine": "2 errors", "settings unreadable": "1 error",
          "stored recipients": "1 error"}
# The runs with the stored recipients: the name typed in quotes, and without.
MAILS = {"engine failed": 1, "no engine": 1, "settings unreadable": 1, "stored recipients": 2}
# The recipients of the run with the list as the mail dialog stores it.
STORED_RECIPIENTS = [("Doe, John", "jd@example.org"), ("J\u00f6rg M\u00fcller", "jm@example.org"),
                     ("", "ops@example.org")]


def check_mail(folder):
    """One mail for each run with errors: the one whose engine failed, the one
    without an engine, the one that could not read its settings and the one
    to the stored recipients; each sound to a reader."""
    names = sorted(name for name in os.listdir(folder) if name.endswith(".eml"))
    counts = {}
    for name in names:
        with open(os.path.join(folder, name), "rb") as f:
            mail = smtp_server.read_mail(f.read())
        with open(os.path.join(folder, name[:-4] + ".json")) as f:
            envelope = json.load(f)["rcpt_tos"]
        defects = smtp_server.mail_defects(mail)
        assert not defects, "the reader records %s" % defects
        to = [(a.display_name, a.addr_spec) for a in mail["To"].addresses]
        assert str(mail["Subject"]) == "CorvaneLaunch error report", mail["Subject"]
        lines = mail.get_body(("plain",)).get_content().replace("\r\n", "\n").split("\n")
        if to == STORED_RECIPIENTS:
            # Each stored entry once, in the envelope as in the To field.
            kind = "stored recipients"
            assert envelope == [address for _, address in STORED_RECIPIENTS], "RCPT TO %s" % envelope
            assert "  *** Unknown group: Nope" in lines, lines
        elif to != [("", "ops@corvane.test")] or envelope != ["ops@corvane.test"]:
            raise AssertionError("a mail to %s, RCPT TO %s" % (to, envelope))
        elif "  ->  Backup group: Par - User name: bob" in lines:
            kind = "engine failed"
            assert any(line.startswith("  *** Error reported by Corvane: ") for line in lines), lines
        elif '  *** "Corvane.exe" not found on this system!' in lines:
            kind = "no engine"
            assert "  *** Unknown group: Nope" in lines, lines
            assert sum("Corvane.exe" in line for line in lines) == 1, lines
        elif any(line.startswith('  *** Cannot open file "') for line in lines):
            kind = "settings unreadable"
        else:
            raise AssertionError("an unexpected mail: %s" % lines)
        assert counts.get(kind, 0) < MAILS[kind], "one mail too many: %s" % kind
        # The count names the run's errors, each an error line of the body.
        errors = ERRORS[kind]
        assert lines[0] == "CorvaneLaunch error report %s:" % errors, (kind, lines[0])
        assert sum(line.startswith("  *** ") for line in lines) == int(errors.split()[0]), (kind, lines)
        counts[kind] = counts.get(kind, 0) + 1
    assert counts == MAILS, counts


def main():
    session, root, exe, out_dir = sys.argv[1:5]
    shutil.rmtree(out_dir, ignore_errors=True)
    folder = os.path.join(out_dir, "server")
    server = smtp_server.SmtpServer(folder, "plain")
    env = dict(os.environ, CORVANE_SMTP_PORT=str(server.port), CORVANE_SMTP_OUT=folder,
               CORVANE_SMTP_DEAD_PORT=str(smtp_server.free_port()))
    # Within CTest's time-out (tests/apps/launch/CMakeLists.txt), so that a
    # run that hangs still ends here with its mails checked.
    try:
        code = subprocess.call([session, root, "run", exe], env=env, timeout=840)
    finally:
        server.close()
    failures = [] if code == 0 else ["the tests failed (exit %d)" % code]
    try:
        check_mail(folder)
    except AssertionError as e:
        failures.append("the error mail: %s" % e)
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
