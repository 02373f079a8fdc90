#!/usr/bin/python3
"""The mailer against real servers on loopback, through mail_send under Wine.

Each case starts its own server (tests/fixtures/smtp_server.py) on a free
port, lays out a mailer folder (the TLS libraries, the test CA as
"corvaneroot.pem"), runs mail_send in the run's Wine session and checks its
exit code and error lines, the protocol log, what the server saw and the
mail it received, parsed with Python's email package.

usage: mail_matrix.py WINE_SESSION WINE_ROOT MAIL_SEND_EXE OUT_DIR TLS_DLL_DIR
                      [STUB_DLL_DIR (a libssl-3-x64.dll lacking functions)] [-k NAME-PART]
"""
import base64
import concurrent.futures
import dataclasses
import email
import email.policy
import os
import re
import shutil
import subprocess
import sys
import traceback

HERE = os.path.dirname(os.path.abspath(__file__))
# No __pycache__ in the source tree: the session checks that it stays unchanged.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(HERE, "..", "fixtures"))
import mail_certs  # noqa: E402
import smtp_server  # noqa: E402
from restore_reference import Wine  # noqa: E402

TLS_DLLS = ("libssl-3-x64.dll", "libcrypto-3-x64.dll")
USER, PASSWORD = "corvane.user", "s3cr\u00e9t-P4ss"
SENT_IN_CLEAR = "unencrypted"
FROM = "backup@corvane.test"
TO = "admin@corvane.test"
REJECTED = "nobody@corvane.test"
SHORT_TIMEOUT = "4000"


def win_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


@dataclasses.dataclass
class Server:
    """A server for a case: an aiosmtpd mode, or a hostile script."""
    mode: str = "plain"
    script: str = None
    cert: str = "server"
    auth: tuple = ()
    auth_in_clear: bool = False
    reject: tuple = ()
    client_cert: bool = False  # asks for a client certificate of the test CA


@dataclasses.dataclass
class Case:
    name: str
    server: Server
    tls: str = "none"
    # tls: both libraries and the CA as "corvaneroot.pem"; none: neither;
    # stub: a broken libssl; noroot: the libraries alone; client: tls and a
    # client certificate with its key; client-crt: tls and the certificate alone
    folder: str = "tls"
    user: str = None
    password: str = None
    host: str = "localhost"
    to: str = TO
    subject: str = "Corvane report"
    extra: tuple = ()  # more arguments for mail_send
    files: dict = None  # name -> bytes, written to the case folder first
    check: object = None  # function(Result) -> None; raises AssertionError
    # What a reader must find in a mail that went out: the sender's name and
    # the recipients as (name, address); None: the one plain recipient TO.
    from_name: str = ""
    recipients: list = None


@dataclasses.dataclass
class Result:
    case: Case
    rc: int
    errors: list  # (type, message) of the output lines
    stderr: str
    log: str
    connections: int
    messages: list  # (bytes, info)
    transcript: list  # client lines a scripted server got
    folder: str
    refusals: list  # the faults of each message the server refused after DATA

    def mail(self):
        assert len(self.messages) == 1, "%d mails received, refused: %s" % (len(self.messages), self.refusals)
        data, info = self.messages[0]
        mail = smtp_server.read_mail(data)
        defects = smtp_server.mail_defects(mail)
        assert not defects, "the reader records %s" % defects
        return mail, info


# --- expectations -----------------------------------------------------------

def sent(tls, auth=None):
    """The mail went out: exit 0, no error line, one mail over TLS or not,
    which a reader shows as it was sent."""
    def check(r):
        assert r.rc == 0 and not r.errors, "not sent: %d %s, refused: %s" % (r.rc, r.errors, r.refusals)
        reads_as_sent(r)
        _, info = r.mail()
        assert info["tls"] == tls, "TLS %s" % info["tls"]
        if tls:
            assert info["tls_version"] in ("TLSv1.2", "TLSv1.3"), info["tls_version"]
        got = info["auth"]["mechanism"] if info["auth"] else None
        assert got == auth, "AUTH %s" % got
        if auth:
            assert info["auth"]["login"] == USER and info["auth"]["before_tls"] == (not tls)
    return check


def failed(kind="seSmtp", text=None, connected=None):
    """Not sent: exit 1, an error line of the kind, nothing received."""
    def check(r):
        assert r.rc == 1, "exit %d" % r.rc
        assert r.errors and any(t == kind for t, _ in r.errors), "errors %s" % r.errors
        if text:
            assert any(text in m for t, m in r.errors if t == kind), "no %r in %s" % (text, r.errors)
        assert not r.messages, "%d mails received" % len(r.messages)
        if connected is not None:
            assert (r.connections > 0) == connected, "%d connections" % r.connections
    return check


def reads_as_sent(r):
    """Subject, sender and every recipient as the reader gives them back, the
    envelope with each recipient once; every header line within 998 octets."""
    mail, info = r.mail()
    case = r.case
    expected = case.recipients if case.recipients is not None else [("", TO)]
    assert str(mail["Subject"]) == case.subject, "Subject %r" % str(mail["Subject"])[:200]
    sender = mail["From"].addresses
    assert [(a.display_name, a.addr_spec) for a in sender] == [(case.from_name, FROM)], "From %r" % str(mail["From"])
    got = [(a.display_name, a.addr_spec) for a in mail["To"].addresses]
    assert got == expected, "To %r" % got
    assert info["mail_from"] == FROM, info["mail_from"]
    assert info["rcpt_tos"] == [address for _, address in expected], "RCPT TO %s" % info["rcpt_tos"]
    for line in header_lines(r):
        assert len(line) <= smtp_server.MAX_LINE, "a header line of %d octets" % len(line)


def header_lines(r):
    data, _ = r.messages[0]
    return data.split(b"\r\n\r\n", 1)[0].split(b"\r\n")


def short_header_lines(r):
    """Every header line within 78 characters: nothing in these mails is a
    word that could not fold."""
    for line in header_lines(r):
        assert len(line) <= 78, "a header line of %d characters: %r" % (len(line), line[:100])


def all_of(*checks):
    def check(r):
        for c in checks:
            c(r)
    return check


def no_commands(*verbs):
    """The scripted server got none of these commands."""
    def check(r):
        got = [line.split(" ", 1)[0].upper() for line in r.transcript]
        for verb in verbs:
            assert verb not in got, "%s sent: %s" % (verb, got)
    return check


def warned_in_clear(expected):
    def check(r):
        in_log = any(SENT_IN_CLEAR in line.lower() for line in r.log.splitlines()
                     if line.startswith("Stat "))
        assert in_log == expected, "log warning %s" % in_log
        assert (SENT_IN_CLEAR in r.stderr.lower()) == expected, "stderr %r" % r.stderr
    return check


def client_cert(subject):
    def check(r):
        _, info = r.mail()
        assert info["client_cert"] == subject, "client certificate %s" % info["client_cert"]
    return check


def ehlo_name(expected):
    def check(r):
        _, info = r.mail()
        assert info["ehlo"] == expected, "EHLO %s" % info["ehlo"]
    return check


def error_mentions(*words):
    def check(r):
        text = " ".join(m for _, m in r.errors).lower()
        assert any(w in text for w in words), "none of %s in %s" % (words, r.errors)
    return check


LOG_LINE = re.compile(r"^(Sent|Recv|Stat) .*\d\d:\d\d:\d\d\.\d{3}: ")


def log_sound(r):
    """The layout of the protocol log, and no credential in any form."""
    lines = r.log.splitlines()
    assert "=" * 46 in lines, "no line of 46 '='"
    start = lines.index("=" * 46)
    assert lines[start - 1] == "", "no empty line before the '=' line"
    body = [line for line in lines[start + 1:] if line]
    assert body, "empty log"
    for line in body:
        assert LOG_LINE.match(line), "log line %r" % line
    commands = [line for line in body if re.match(r"Sent [^:]*:\d\d:\d\d\.\d{3}: (EHLO|MAIL|RCPT|QUIT)", line)]
    assert commands and all(line.endswith("<EOL>") for line in commands), "commands without <EOL>"
    assert any(line.startswith("Recv ") and line.endswith("<EOL>") for line in body), "no Recv line"
    assert not any("\r" in line for line in body), "a raw CR in the log"
    for secret in credential_forms(USER, PASSWORD):
        assert secret not in r.log, "credential %r in the log" % secret


def credential_forms(user, password):
    u, p = user.encode(), password.encode()
    forms = [password, base64.b64encode(p).decode(), base64.b64encode(u).decode(),
             base64.b64encode(b"\0" + u + b"\0" + p).decode(),
             base64.b64encode(u + b"\0" + u + b"\0" + p).decode()]
    return forms


def log_has(*texts):
    def check(r):
        for text in texts:
            assert text in r.log, "no %r in the log" % text
    return check


# --- the cases ------------------------------------------------------------

SERVER_KINDS = {
    "plain": Server("plain"),
    "starttls": Server("starttls"),
    "require-starttls": Server("require-starttls"),
    "implicit": Server("implicit"),
}

# What each TLS mode does against each kind of server.
TLS_MATRIX = {
    ("none", "plain"): sent(False),
    ("none", "starttls"): sent(False),
    ("none", "require-starttls"): failed(connected=True),
    # (An implicit-TLS server counts a connection only after the handshake.)
    ("none", "implicit"): failed(),
    ("explicit", "plain"): all_of(sent(False), warned_in_clear(True)),
    ("explicit", "starttls"): all_of(sent(True), warned_in_clear(False)),
    ("explicit", "require-starttls"): sent(True),
    ("explicit", "implicit"): failed(),
    ("required", "plain"): failed(connected=True),
    ("required", "starttls"): sent(True),
    ("required", "require-starttls"): sent(True),
    ("required", "implicit"): failed(),
    ("implicit", "plain"): failed(connected=True),
    ("implicit", "starttls"): failed(connected=True),
    ("implicit", "require-starttls"): failed(connected=True),
    ("implicit", "implicit"): sent(True),
}


def body_text():
    long_line = "".join(chr(ord("a") + i % 26) for i in range(2000))
    return ["Report of the task \u00bbDaily\u00ab", ".", ".x", "", long_line, "..", "last line \u00e4\u00f6\u00fc\u00df"]


ATTACHMENTS = [
    # (file name, type argument, expected content type, content)
    ("Pr\u00fcf bericht.txt", "text/plain", "text/plain", "Zeile \u00e4\u00f6\u00fc\r\n.\r\nEnde\r\n".encode()),
    ("Bild mit \u00dcmlaut.bin", "octet-stream", "application/octet-stream", bytes(range(256)) * 8),
    ("Daten \u00e9t\u00e9.pdf", None, "application/pdf", b"%PDF-1.4\n" + bytes(range(200, 256)) * 20),
    ("Notiz ohne Typ.txt", None, "text/plain", "plain text without a type \u00df\r\n".encode()),
]


def parsed_mail_check(r):
    sent(True)(r)
    mail, info = r.mail()
    assert info["mail_from"] == FROM and info["rcpt_tos"] == [TO], info
    assert mail["Subject"] == "Bericht \u00fcber die Sicherung \u2013 \u00e4\u00f6\u00fc \u2713", mail["Subject"]
    assert mail["From"].addresses[0].display_name == "J\u00f6rg M\u00fcller-Stra\u00dfe", str(mail["From"])
    assert mail["From"].addresses[0].addr_spec == FROM
    assert mail["To"].addresses[0].addr_spec == TO
    assert mail["User-Agent"] == "Corvane 6.0", mail["User-Agent"]
    assert mail["Sender"].addresses[0].addr_spec == "sender@corvane.test", str(mail["Sender"])
    assert mail["Reply-To"].addresses[0].addr_spec == "reply@corvane.test", str(mail["Reply-To"])
    assert mail["Date"] is not None and mail["Date"].datetime is not None, "no Date"
    assert re.fullmatch(r"<[^<>@\s]+@[^<>@\s]+>", str(mail["Message-ID"]).strip()), mail["Message-ID"]
    text = None
    attached = {}
    for part in mail.walk():
        if part.is_multipart():
            continue
        if part.get_filename():
            attached[part.get_filename()] = (part.get_content_type(), part.get_payload(decode=True))
        elif part.get_content_type() == "text/plain" and text is None:
            text = part.get_content()
    assert text is not None, "no text part"
    lines = text.replace("\r\n", "\n").split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    assert lines == body_text(), "body %r" % [line[:40] for line in lines]
    for name, _, content_type, content in ATTACHMENTS:
        assert name in attached, "no attachment %r in %s" % (name, list(attached))
        got_type, data = attached[name]
        assert got_type == content_type, "%s: %s" % (name, got_type)
        assert data == content, "%s: %d bytes differ" % (name, len(data))


def parsed_mail_case():
    files = {"body.txt": "\r\n".join(body_text()).encode()}
    extra = ["--from-name", "J\u00f6rg M\u00fcller-Stra\u00dfe", "--body", "@body.txt",
             "--header", "User-Agent=Corvane 6.0", "--header", "Sender=sender@corvane.test",
             "--header", "Reply-To=reply@corvane.test"]
    for name, type_arg, _, content in ATTACHMENTS:
        files[name] = content
        extra += ["--attach", "@" + name + ("|" + type_arg if type_arg else "")]
    return Case("parsed mail", Server("starttls"), tls="explicit",
                subject="Bericht \u00fcber die Sicherung \u2013 \u00e4\u00f6\u00fc \u2713",
                extra=tuple(extra), files=files, check=parsed_mail_check,
                from_name="J\u00f6rg M\u00fcller-Stra\u00dfe")


def stub_check(r):
    failed("seNoSecure", "Error creating SSL session.", connected=False)(r)
    missing = re.findall(r"\*\*\* Loading function (\S+) failed", r.log)
    assert "SSL_connect" in missing, "missing functions %s" % missing
    assert len(missing) == len(set(missing)), "a name twice: %s" % missing
    exported = dll_exports(os.path.join(r.folder, "libssl-3-x64.dll"))
    for name in missing:
        assert name not in exported, "%s is exported by the stub" % name


def dll_exports(path):
    out = subprocess.run(["x86_64-w64-mingw32-objdump", "-p", path], capture_output=True, text=True).stdout
    names, inside = set(), False
    for line in out.splitlines():
        if "[Ordinal/Name Pointer] Table" in line:
            inside = True
        elif inside:
            m = re.match(r"\s*\[\s*\d+\]\s+(\S+)", line)
            if not m:
                break
            names.add(m.group(1))
    return names


def cases(stub_dir):
    result = []
    for (tls, kind), check in TLS_MATRIX.items():
        extra = ("--timeout", SHORT_TIMEOUT) if check.__qualname__.startswith("failed") else ()
        result.append(Case("tls %s / %s server" % (tls, kind), SERVER_KINDS[kind], tls=tls,
                           extra=extra, check=check))

    auth = USER, PASSWORD
    for mechanism in smtp_server.MECHANISMS:
        result.append(Case("auth %s" % mechanism, Server("starttls", auth=(mechanism,)), tls="required",
                           user=auth[0], password=auth[1], check=all_of(sent(True, mechanism), log_sound)))
    result += [
        # CRAM needs no TLS library: in clear from a folder without them.
        Case("auth CRAM-MD5 in clear without TLS libraries", Server("plain", auth=("CRAM-MD5",), auth_in_clear=True),
             folder="none", user=USER, password=PASSWORD, check=all_of(sent(False, "CRAM-MD5"), log_sound)),
        Case("wrong password", Server("starttls", auth=("PLAIN", "LOGIN")), tls="required", user=USER,
             password="wrong", check=all_of(failed("seSmtp", "Authentication Failed"), log_sound)),
        Case("only the user: no AUTH", Server("plain", auth=("PLAIN", "LOGIN"), auth_in_clear=True),
             user=USER, check=sent(False)),
        Case("only the password: no AUTH", Server("plain", auth=("PLAIN", "LOGIN"), auth_in_clear=True),
             password=PASSWORD, check=sent(False)),
        Case("refused recipient", Server("plain", reject=(REJECTED,)), to="%s, %s" % (REJECTED, TO),
             check=failed("seFailedRecipient", REJECTED)),
        Case("IP literal host", Server("implicit"), tls="implicit", host="127.0.0.1", check=sent(True)),
    ]
    # A HELO name without a dot is no domain: the local address literal goes instead.
    for helo, expected in [(None, "[127.0.0.1]"), ("Corvane", "[127.0.0.1]"),
                           ("backup.corvane.test", "backup.corvane.test")]:
        result.append(Case("EHLO name %s" % helo, Server("plain"), extra=("--helo", helo) if helo else (),
                           check=all_of(sent(False), ehlo_name(expected))))

    for tls in ("explicit", "required", "implicit"):
        result.append(Case("no TLS libraries, %s" % tls, Server("starttls"), tls=tls, folder="none",
                           extra=("--timeout", SHORT_TIMEOUT),
                           check=all_of(failed("seNoSecure", "Error creating SSL session.", connected=False),
                                        log_has("Error creating SSL session."))))
    if stub_dir:
        result.append(Case("stub libssl", Server("starttls"), tls="explicit", folder="stub", check=stub_check))

    result += [
        Case("STARTTLS stripped, required", Server(script="no-starttls"), tls="required", user=USER,
             password=PASSWORD, check=all_of(failed(connected=True), no_commands("AUTH", "MAIL", "RCPT", "DATA"))),
        Case("STARTTLS stripped, explicit: sent in clear with a warning", Server(script="no-starttls"),
             tls="explicit", user=USER, password=PASSWORD,
             check=all_of(lambda r: assert_rc(r, 0), warned_in_clear(True), log_sound)),
        Case("STARTTLS answered 454, required", Server(script="starttls-454"), tls="required", user=USER,
             password=PASSWORD, check=all_of(failed(), no_commands("AUTH", "MAIL", "RCPT", "DATA"))),
        Case("STARTTLS answered 454, explicit", Server(script="starttls-454"), tls="explicit", user=USER,
             password=PASSWORD, check=all_of(failed(), no_commands("AUTH", "MAIL", "RCPT", "DATA"))),
        Case("bytes injected after the 220 to STARTTLS", Server(script="starttls-injected"), tls="explicit",
             user=USER, password=PASSWORD, extra=("--timeout", SHORT_TIMEOUT),
             check=all_of(failed(), no_commands("AUTH", "MAIL", "RCPT", "DATA", "<TLS>"))),
        Case("self-signed certificate", Server("starttls", cert="selfsigned"), tls="required",
             check=all_of(failed(), error_mentions("certificate", "verify"))),
        Case("certificate of another host", Server("implicit", cert="otherhost"), tls="implicit",
             check=all_of(failed(), error_mentions("certificate", "host", "name", "verify"))),
        # The test CA is in no Windows store: without the root file nothing trusts it.
        Case("server certificate without the root file", Server("starttls"), tls="required", folder="noroot",
             check=all_of(failed(), error_mentions("certificate", "verify"))),
        Case("client certificate with its key", Server("implicit", client_cert=True), tls="implicit",
             folder="client", check=all_of(sent(True), client_cert("Corvane Client"))),
        Case("client certificate without a key is not sent", Server("implicit", client_cert=True),
             tls="implicit", folder="client-crt", check=all_of(sent(True), client_cert(None))),
        Case("server silent after connect", Server(script="silence"), extra=("--timeout", SHORT_TIMEOUT),
             check=failed(connected=True)),
        Case("connection closed during DATA", Server(script="close-in-data"), check=failed(connected=True)),
        parsed_mail_case(),
    ]
    result += address_cases() + subject_cases() + text_attachment_cases()
    # Header injection and unusable addresses end the send before connecting,
    # the error naming the field.
    for field, args in [("Subject", dict(subject="Report\r\nBcc: victim@corvane.test")),
                        ("X-Task", dict(extra=("--header", "X-Task=daily\r\nBcc: victim@corvane.test"))),
                        ("To", dict(to="admin@corvane.test\r\nRCPT TO:<victim@corvane.test>")),
                        ("To", dict(to="admin @corvane.test")),
                        ("From", dict(extra=("--from-name", "Backup\nBcc: victim@corvane.test")))]:
        result.append(Case("refused before connecting: %s %r" % (field, list(args.values())[0]), Server("plain"),
                           check=injection_refused(field), **args))
    return result


def quoted(name):
    """A display name as a user types it in a list: one quoted string."""
    return '"%s"' % name.replace("\\", "\\\\").replace('"', '\\"')


# Display names, each the sender's name and the first of two recipients
# (typed as a quoted string, or as it stands where it may): read back exactly.
DISPLAY_NAMES = [
    ("a comma", "Doe, John", True),
    ("quotes and a backslash", 'Doe, John "JD" \\ Jr.', True),
    ("a quoted part with a comma", '"A, B" C', True),
    ("umlauts", "J\u00f6rg M\u00fcller", False),
    ("umlauts and a comma", "M\u00fcller, J\u00f6rg", True),
    ("the euro sign", "Kasse \u20ac 5", False),
    ("an encoded word look-alike", "=?UTF-8?B?Qm9i?=", False),
]


def address_cases():
    result = []
    second = "ops@corvane.test"
    for what, name, quote in DISPLAY_NAMES:
        first = "%s <jd@corvane.test>" % (quoted(name) if quote else name)
        result.append(Case("display name with %s" % what, Server("plain"),
                           to="%s, %s" % (first, second), extra=("--from-name", name), from_name=name,
                           recipients=[(name, "jd@corvane.test"), ("", second)],
                           check=all_of(sent(False), short_header_lines)))
    # No domain: refused before connecting, named in the error and the log.
    result.append(Case("a recipient without a domain", Server("plain"), to="ops@corvane.test, Doe",
                       check=all_of(injection_refused("To"), error_mentions('"doe"'), log_has('"Doe"'))))
    return result


SUBJECTS = [
    ("1,100 characters without a blank", "".join(chr(ord("a") + i % 26) for i in range(1100))),
    ("5,000 characters with blanks", " ".join("word%d" % i for i in range(900))[:5000]),
    ("an encoded word look-alike", "=?UTF-8?B?SGFsbG8=?= Bericht"),
    ("umlauts", "Gr\u00f6\u00dfe der Sicherung: \u00e4\u00f6\u00fc \u00c4\u00d6\u00dc \u00df"),
    ("umlauts in a long word", "\u00e4" * 300),
    ("a run of blanks", "Bericht   mit  Abst\u00e4nden"),
]


def subject_cases():
    return [Case("subject: %s" % what, Server("plain"), subject=subject, check=all_of(sent(False), short_header_lines))
            for what, subject in SUBJECTS]


TEXT = "Protokoll \u00e4\u00f6\u00fc \u00df\r\nZeile 2: Gr\u00fc\u00dfe\r\n"
# (file name, bytes, the charset a reader must be told, the text it shows)
TEXT_ATTACHMENTS = [
    ("utf8.log", TEXT.encode("utf-8"), "utf-8", TEXT),
    ("utf8-bom.log", b"\xef\xbb\xbf" + TEXT.encode("utf-8"), "utf-8", "\ufeff" + TEXT),
    ("utf16.log", b"\xff\xfe" + TEXT.encode("utf-16-le"), "utf-16", TEXT),
    ("ansi.log", TEXT.encode("cp1252"), "windows-1252", TEXT),
    ("ascii.log", b"plain ASCII log\r\nline 2\r\n", None, "plain ASCII log\r\nline 2\r\n"),
]


def text_attachment_check(name, data, charset, text):
    def check(r):
        sent(False)(r)
        mail, _ = r.mail()
        parts = [p for p in mail.walk() if p.get_filename() == name]
        assert len(parts) == 1, "no attachment %s" % name
        part = parts[0]
        assert part.get_content_type() == "text/plain", part.get_content_type()
        assert part.get_param("charset") == charset, "charset %r" % part.get_param("charset")
        assert part.get_payload(decode=True) == data, "the bytes changed"
        shown = part.get_content()
        # A reader that drops the line ends' CR (Python does) shows the same text.
        assert shown.replace("\r\n", "\n") == text.replace("\r\n", "\n"), "shown as %r" % shown
    return check


def text_attachment_cases():
    return [Case("text attachment: %s" % name, Server("plain"), files={name: data},
                 extra=("--attach", "@" + name), check=text_attachment_check(name, data, charset, text))
            for name, data, charset, text in TEXT_ATTACHMENTS]


def assert_rc(r, rc):
    assert r.rc == rc, "exit %d, errors %s" % (r.rc, r.errors)


def injection_refused(field):
    def check(r):
        assert r.rc == 1 and len(r.errors) == 1, "exit %d %s" % (r.rc, r.errors)
        assert r.errors[0][0] == "seSmtp" and (" %s " % field) in r.errors[0][1], r.errors
        assert r.connections == 0 and not r.messages, "%d connections" % r.connections
    return check


# --- running ------------------------------------------------------------------

def case_file(folder, entry):
    """An "@name[|type]" argument: the file of the case folder, its type kept."""
    name, bar, kind = entry.partition("|")
    return win_path(os.path.join(folder, name)) + bar + kind


def run_case(case, args, certs, index):
    folder = os.path.join(args.out_dir, "case-%02d" % index)
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    if case.folder != "none":
        for dll in TLS_DLLS:
            shutil.copy(os.path.join(args.dll_dir, dll), folder)
    if case.folder != "noroot":
        shutil.copy(certs["ca"][0], os.path.join(folder, "corvaneroot.pem"))
    if case.folder.startswith("client"):
        shutil.copy(certs["client"][0], os.path.join(folder, "corvane.crt"))
    if case.folder == "client":
        shutil.copy(certs["client"][1], os.path.join(folder, "corvane.key"))
    if case.folder == "stub":
        shutil.copy(os.path.join(args.stub_dir, "libssl-3-x64.dll"), folder)
    for name, data in (case.files or {}).items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)

    s = case.server
    received = os.path.join(folder, "received")
    cert, key = certs[s.cert]
    if s.script:
        server = smtp_server.ScriptedServer(received, s.script, cert, key)
    else:
        server = smtp_server.SmtpServer(received, s.mode, cert, key, s.auth, s.auth_in_clear,
                                        {USER: PASSWORD}, s.reject, certs["ca"][0] if s.client_cert else None)
    log = os.path.join(folder, "smtp.log")
    argv = ["--folder", win_path(folder) + "\\",
            "--host", case.host, "--port", str(server.port), "--tls", case.tls,
            "--from", FROM, "--to", case.to, "--subject", case.subject, "--log", win_path(log)]
    if case.user is not None:
        argv += ["--user", case.user]
    if case.password is not None:
        argv += ["--password", case.password]
    for a in case.extra:
        argv.append(case_file(folder, a[1:]) if a.startswith("@") else a)
    try:
        code, stdout, stderr = Wine(args.session, args.root).run(args.tool, argv, timeout=240)
    finally:
        server.close()
    if code is None:
        raise subprocess.TimeoutExpired([args.tool] + argv, 240)
    out = stdout.decode("utf-8", "replace")
    with open(os.path.join(folder, "output.txt"), "wb") as f:
        f.write(b"exit %d\n" % code + stdout + b"--- stderr\n" + stderr)
    errors = []
    for line in out.splitlines():
        kind, _, message = line.partition(" ")
        errors.append((kind, message))
    log_text = ""
    if os.path.exists(log):
        with open(log, "rb") as f:
            log_text = f.read().decode("utf-8-sig", "replace")
    return Result(case, code, errors, stderr.decode("utf-8", "replace"), log_text,
                  server.record.connections, server.record.load(),
                  server.transcript() if s.script else [], folder, getattr(server.record, "refusals", []))


def main():
    import argparse
    parser = argparse.ArgumentParser()
    for name in ("session", "root", "tool", "out_dir", "dll_dir"):
        parser.add_argument(name)
    parser.add_argument("stub_dir", nargs="?")
    parser.add_argument("-k", dest="only")
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    certs = mail_certs.make(os.path.join(args.out_dir, "certs"))
    todo = [c for c in cases(args.stub_dir) if not args.only or args.only in c.name]

    def one(indexed):
        index, case = indexed
        try:
            r = run_case(case, args, certs, index)
        except Exception:
            return case, "could not run:\n" + traceback.format_exc(), None
        try:
            case.check(r)
            return case, None, r
        except AssertionError as e:
            return case, str(e) or traceback.format_exc(), r

    passed = failed_count = 0
    with concurrent.futures.ThreadPoolExecutor(3) as pool:
        for case, problem, r in pool.map(one, enumerate(todo)):
            if problem is None:
                passed += 1
                print("ok    %s" % case.name, flush=True)
            else:
                failed_count += 1
                print("FAIL  %s: %s" % (case.name, problem), flush=True)
                if r is not None:
                    print("      exit %d, errors %s, stderr %r, %d connections, folder %s"
                          % (r.rc, r.errors, r.stderr.strip()[-300:], r.connections, r.folder))
    print("%d passed, %d failed" % (passed, failed_count))
    return 1 if failed_count else 0


if __name__ == "__main__":
    sys.exit(main())
