#pragma once
// A program made with corvane_program_test_build that makes each call the
// recorders stand in for, so a test sees them in the record:
//
//   SeamProbe-test.exe <program>
//
// It locks the screen, shuts down, suspends, starts "<program>" /probe under
// a made-up account and waits for it, and writes one event-log entry whose
// strings are today's date (YYYY-MM-DD), the current user's logon type and a
// text with a tab and a line break. Exit code 0, or the number of the step
// that failed.
int RunSeamProbe();
