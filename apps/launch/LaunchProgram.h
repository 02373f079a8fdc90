#pragma once
// CorvaneLaunch's start: the shipped program and its test build both call
// it. With /force it runs the named groups without a window and ends; its
// exit code is 0 whatever the engine did, the run's outcome being in its log
// and mail. An error the program did not expect, at start or in a group's
// run, is logged and mailed too and ends it with kUnattendedErrorExitCode.
#include <string>
#include <vector>

#include "apps/common/ProgramStart.h"
#include "apps/launch/LaunchSwitches.h"

int RunCorvaneLaunch();

// What the start settles for the main window from Args (the program's
// arguments without its name).
TProgramStart<TLaunchStart> SettleLaunchStart(const std::vector<std::wstring>& Args);
