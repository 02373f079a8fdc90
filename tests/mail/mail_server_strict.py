#!/usr/bin/python3
"""The mail tests' server refuses what real servers refuse.

Talks SMTP to tests/fixtures/smtp_server.py with Python's smtplib, one case a
connection: a recipient without a domain, a line over 998 octets, a bare CR
or LF, 8-bit data without BODY=8BITMIME, a header the reader cannot parse;
and a sound message with 8-bit data announced is taken. A refused message
is not kept.

usage: mail_server_strict.py OUT_DIR
"""
import os
import shutil
import smtplib
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "fixtures"))
import smtp_server  # noqa: E402

HEAD = (b"From: Backup <backup@corvane.test>\r\nTo: <admin@corvane.test>\r\n"
        b"Subject: Report\r\nDate: Mon, 1 Jan 2024 00:00:00 +0000\r\n"
        b"Message-ID: <1@corvane.test>\r\nMIME-Version: 1.0\r\n")
TEXT = b"Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"


def message(head=HEAD, body=b"All is well.\r\n"):
    return head + TEXT + body


# (name, recipient, data, options of MAIL FROM, refused at: None, "RCPT" or "DATA")
CASES = [
    ("a sound message", "admin@corvane.test", message(), [], None),
    ("8-bit data announced", "admin@corvane.test", message(body="Gr\u00fc\u00dfe\r\n".encode()),
     ["BODY=8BITMIME"], None),
    ("a recipient without a domain", "Doe", message(), [], "RCPT"),
    ("a recipient with an empty domain", "doe@", message(), [], "RCPT"),
    ("a header line of 999 octets", "admin@corvane.test",
     message(HEAD + b"X-Long: " + b"x" * 991 + b"\r\n"), [], "DATA"),
    ("a body line of 999 octets", "admin@corvane.test", message(body=b"y" * 999 + b"\r\n"), [], "DATA"),
    ("a bare LF", "admin@corvane.test", message(body=b"one\ntwo\r\n"), [], "DATA"),
    ("a bare CR", "admin@corvane.test", message(body=b"one\rtwo\r\n"), [], "DATA"),
    ("8-bit data without BODY=8BITMIME", "admin@corvane.test",
     message(body="Gr\u00fc\u00dfe\r\n".encode()), [], "DATA"),
    ("a To field that does not parse", "admin@corvane.test",
     message(HEAD.replace(b"To: <admin@corvane.test>", b"To: <admin@corvane.test>, Doe, John <jd@corvane.test")),
     [], "DATA"),
    ("a From field without an address", "admin@corvane.test",
     message(HEAD.replace(b"From: Backup <backup@corvane.test>", b"From: Backup")), [], "DATA"),
]


def run(case, out_dir, index):
    name, rcpt, data, options, refused_at = case
    server = smtp_server.SmtpServer(os.path.join(out_dir, "case-%02d" % index), "plain")
    try:
        with smtplib.SMTP("127.0.0.1", server.port, timeout=30) as client:
            client.ehlo("test.corvane.test")
            code, reply = client.mail("backup@corvane.test", options)
            assert code == 250, "MAIL FROM: %d %r" % (code, reply)
            code, reply = client.rcpt(rcpt)
            if refused_at == "RCPT":
                assert code >= 500, "RCPT TO taken: %d %r" % (code, reply)
                return
            assert code == 250, "RCPT TO: %d %r" % (code, reply)
            # smtplib's data() would mend bare CR and LF: the bytes go as they are.
            code, reply = client.docmd("DATA")
            assert code == 354, "DATA: %d %r" % (code, reply)
            stuffed = b"\r\n".join(b"." + line if line.startswith(b".") else line for line in data.split(b"\r\n"))
            client.send(stuffed + (b"" if stuffed.endswith(b"\r\n") else b"\r\n") + b".\r\n")
            code, reply = client.getreply()
            if refused_at == "DATA":
                assert code >= 500, "the message was taken: %d %r" % (code, reply)
            else:
                assert code == 250, "the message was refused: %d %r" % (code, reply)
    finally:
        server.close()
    kept = server.record.load()
    assert len(kept) == (0 if refused_at else 1), "%d messages kept" % len(kept)
    if not refused_at:
        assert kept[0][0] == data, "the message was kept changed"


def main():
    out_dir = sys.argv[1]
    shutil.rmtree(out_dir, ignore_errors=True)
    os.makedirs(out_dir)
    passed = failed = 0
    for index, case in enumerate(CASES):
        try:
            run(case, out_dir, index)
            passed += 1
            print("ok    %s" % case[0])
        except Exception as e:
            failed += 1
            print("FAIL  %s: %s" % (case[0], e))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
