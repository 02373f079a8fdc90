#!/usr/bin/python3
"""The shipped CorvaneSchedule.exe writes the real event-log entry.

The test build records the event log; the shipped exe calls the system, and
Wine's event log keeps nothing. So one run of the shipped exe goes under
Wine's relay trace, limited to advapi32.ReportEventW: a silent schedule whose
step was already done today reports 0x40000018 (information, category 2)
with its name and task file, and saves nothing. The event source's registry
key and the relay filter are set in the session's prefix for the run and
taken away afterwards (a key that was there before stays; a filter that was
there stops the test).

usage: schedule_relay_test.py WINE_SESSION WINE_ROOT SHIPPED_EXE FAKE_ENGINE OUT_DIR
"""
import datetime
import os
import re
import shutil
import subprocess
import sys

EVENT_KEY = r"HKLM\SYSTEM\CurrentControlSet\Services\Eventlog\Application\Corvane"
DEBUG_KEY = r"HKCU\Software\Wine\Debug"
RELAY_VALUE = "RelayInclude"
# Information, category 2, "already done today", with its two strings.
EXPECTED = {"type": 4, "category": 2, "id": 0x40000018, "strings": 2}
# "0100:Call advapi32.ReportEventW(cafe4242,00000004,00000002,40000018,00000000,100000002,...) ret=..."
CALL = re.compile(r"Call advapi32\.ReportEventW\(([0-9a-fA-F,]*)\)")
RETURN = re.compile(r"Ret\s+advapi32\.ReportEventW\(\) retval=([0-9a-fA-F]+)")


def win_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Session:
    def __init__(self, session, root):
        self.command = [session, root, "run"]

    def run(self, args, env=None, cwd=None):
        return subprocess.run(self.command + args, env=env, cwd=cwd, capture_output=True, text=True,
                              errors="replace", timeout=120)

    def reg(self, *args):
        return self.run(["reg"] + list(args)).returncode == 0


def write_settings(path, task, today):
    """The settings file as the program writes it: UTF-16LE with its mark."""
    text = ("[Config]\r\nCount=1\r\n"
            "[Sched00]\r\nName=Relay\r\nTask=%s\r\nCycles=2\r\nSteps=5\r\nFirstDay=0\r\n"
            "Differential=1\r\nNextCycle=3\r\nLastFull=0\r\nLastDay=%d\r\nSilent=1\r\n") % (task, today)
    with open(path, "wb") as f:
        f.write(b"\xff\xfe" + text.encode("utf-16-le"))


def calls(trace):
    """Each ReportEventW call of the trace as a dict of its arguments."""
    found = []
    for match in CALL.finditer(trace):
        args = [int(a, 16) for a in match.group(1).split(",") if a]
        if len(args) >= 6:
            # A 16-bit argument comes as the whole register it was passed in.
            found.append({"type": args[1] & 0xFFFF, "category": args[2] & 0xFFFF, "id": args[3] & 0xFFFFFFFF,
                          "strings": args[5] & 0xFFFF})
    return found


def main():
    session_path, root, exe, engine, out_dir = sys.argv[1:6]
    session = Session(session_path, root)
    shutil.rmtree(out_dir, ignore_errors=True)
    work = os.path.join(out_dir, "work")
    os.makedirs(work)
    shutil.copy(engine, os.path.join(work, "Corvane.exe"))
    task = os.path.join(out_dir, "Data.buj")
    with open(task, "wb") as f:
        f.write(b"[Global]\r\n")
    ini = os.path.join(out_dir, "CorvaneSchedule.ini")
    today = (datetime.date.today() - datetime.date(1899, 12, 30)).days
    write_settings(ini, win_path(task), today)
    with open(ini, "rb") as f:
        before = f.read()

    if session.reg("query", DEBUG_KEY, "/v", RELAY_VALUE):
        print("FAILED: a relay filter that is not the test's is set in the prefix")
        return 1
    own_key = not session.reg("query", EVENT_KEY)
    failures = []
    try:
        if not session.reg("add", EVENT_KEY, "/f"):
            failures.append("the event source's key could not be made")
        if not session.reg("add", DEBUG_KEY, "/v", RELAY_VALUE, "/t", "REG_SZ", "/d", "advapi32.ReportEventW", "/f"):
            failures.append("the relay filter could not be set")
        if not failures:
            env = dict(os.environ, WINEDEBUG="+relay")
            result = session.run([exe, "/ini:" + win_path(ini), "Relay"], env=env, cwd=work)
            with open(os.path.join(out_dir, "relay.txt"), "w") as f:
                f.write(result.stderr)
            if result.returncode != 0:
                failures.append("exit code %d" % result.returncode)
            found = calls(result.stderr)
            if found != [EXPECTED]:
                failures.append("ReportEventW calls %s, expected %s" % (found, [EXPECTED]))
            returns = RETURN.findall(result.stderr)
            if returns != ["00000001"]:
                failures.append("ReportEventW returned %s" % returns)
        with open(ini, "rb") as f:
            if f.read() != before:
                failures.append("the settings file changed")
    finally:
        session.reg("delete", DEBUG_KEY, "/v", RELAY_VALUE, "/f")
        if own_key:
            session.reg("delete", EVENT_KEY, "/f")
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
