#pragma once
// CorvaneMail's start: the shipped program and its test build both call it.
// With /force it backs up the profile without a window and ends; its exit
// code is 0 either way, since the engine's result is told in its boxes
// (which close by themselves) and the event log. An error the program did
// not expect ends such a run with kUnattendedErrorExitCode.
#include <string>
#include <vector>

#include "apps/common/ProgramStart.h"
#include "apps/mail/MailSwitches.h"

int RunCorvaneMail();

// What the start settles for the main window from Args (the program's
// arguments without its name).
TProgramStart<TMailStart> SettleMailStart(const std::vector<std::wstring>& Args);
