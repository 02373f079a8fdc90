#pragma once
// What happens to the computer after an unattended run: log off, shut down
// or restart, else standby or hibernation. A failure is told through the
// run's port; the run itself is over either way.
#include <windows.h>

#include <string>

#include "apps/common/ProgramPort.h"
#include "foundation/BuConsts.h"

struct TAfterRun {
  TDownMode LogOffMode = dmNone;
  TSuspendMode SuspendMode = smNone;
};

// The value of /end: as the programs read it: "shutdown", "lockdown" (a
// shutdown with the workstation locked first), "logoff", "restart",
// "poweroff", abbreviated as flags are; another value changes nothing.
void ReadEndSwitch(const std::wstring& Value, TDownMode& LogOffMode, bool& LockScreen);
// The value of /suspend:, "standby" or "hibernate"; another changes nothing.
void ReadSuspendSwitch(const std::wstring& Value, TSuspendMode& SuspendMode);

// First the shutdown-block reason of Window goes, so that the window of
// the finished run holds back no end of the session. Then log-off for
// dmLogOff, a shutdown for every other mode but dmNone (a restart for
// dmRestart), all without a question; only when no such mode is set, the
// suspend mode. True when nothing was to be done or the call succeeded.
bool RunEndAction(const TAfterRun& Action, IProgramPort& Port, HWND Window);
