#pragma once
// Recorders in place of the system calls a program's test build must never
// really make: log-off, shutdown and restart, suspend, lock, a logon start,
// the event log; and the logon session's type and today's date as a test
// sets them.
//
// Each recorded call appends one UTF-8 line to the file named by
// CORVANE_TEST_RECORD (nothing is recorded when it is not set): the call's
// name and its arguments, separated by tabs, numbers in decimal, and in a
// text a backslash, tab, CR or LF written as \\, \t, \r or \n. The file is
// opened for each line, so several processes may record into one file.
//
//   ExitWindowsEx              flags, reason
//   InitiateSystemShutdownExW  machine, message, timeout, force, restart, reason
//   SetSuspendState            hibernate, force, disable wake events (0 or 1)
//   LockWorkStation
//   CreateProcessWithLogonW    user, domain, password, logon flags, command line
//   ReportEventW               source, type, category, event ID, the strings
//
// The password is recorded as given: the accounts of tests are made up, and
// the record is what shows that a program passes the stored password and not
// another text. A logon start then really starts its command line with
// CreateProcessW under the test's own account (so a fake engine runs) and
// returns that process.
//
// With CORVANE_TEST_END_FAILS set, log-off, shutdown and suspend are
// recorded and then refused (ERROR_PRIVILEGE_NOT_HELD). CORVANE_TEST_BOX_SECONDS
// is how long a box of an unattended run stays before it closes itself.
//
// CORVANE_TEST_SESSION_TYPE (a SECURITY_LOGON_TYPE number, 4 for batch) gives
// the current user one logon session of that type; CORVANE_TEST_DATE
// (YYYY-MM-DD) is today. Unset, the system answers.
//
// The confirmation before a log-off or shutdown is the system's own message
// box, which a driver answers like any other.
namespace test {

// Puts the recorders in place for the rest of the process; a second call does nothing.
void InstallSystemDoubles();

}  // namespace test
