"""Runs tests of a test program against SMTP servers on loopback.

The servers (tests/fixtures/smtp_server.py) are started by the caller; the
program's tests named by a GoogleTest filter run in the run's Wine session
with each server's port as CORVANE_SMTP_PORT_<NAME> in the environment, the
servers are closed, and then the caller's checks look at what each server
received. The closing line counts the checks (a failed run of the program
counts as one more failure).
"""
import os
import subprocess
import sys


def win_path(path):
    """A path of this machine as Windows programs under Wine see it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run_tests(session, root, exe, gtest_filter, servers, env, timeout, what, ran):
    """Runs the program's tests against the servers, which are closed after
    it; prints its output and returns its exit code and the failures of the
    run itself: a non-zero exit, or an output for which ran(out) is false
    (the tests were skipped or not found). what names the tests in those
    failures."""
    env = dict(os.environ, **env)
    for name, server in servers.items():
        env["CORVANE_SMTP_PORT_" + name] = str(server.port)
    try:
        run = subprocess.run([session, root, "run", exe, "--gtest_filter=" + gtest_filter],
                             env=env, capture_output=True, timeout=timeout)
    finally:
        for server in servers.values():
            server.close()
    out = run.stdout.decode("utf-8", "replace")
    sys.stdout.write(out)
    sys.stderr.write(run.stderr.decode("utf-8", "replace")[-4000:])
    failures = []
    if run.returncode != 0:
        failures.append("the %s failed (exit %d)" % (what, run.returncode))
    if "[  SKIPPED ]" in out or not ran(out):
        failures.append("the %s did not run against the servers" % what)
    return run.returncode, failures


def finish(returncode, failures, checks):
    """Runs the checks, (name, function) pairs whose function raises
    AssertionError on a fault, after the run that ended with returncode and
    the failures found in it; prints every failure and the count, and
    returns the exit code."""
    passed = 0
    for name, check in checks:
        try:
            check()
            passed += 1
        except AssertionError as e:
            failures.append("%s: %s" % (name, e))
    for f in failures:
        print("FAILED:", f)
    print("%d passed, %d failed" % (passed, len(checks) - passed + (1 if returncode else 0)))
    return 1 if failures else 0
