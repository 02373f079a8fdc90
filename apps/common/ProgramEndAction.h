#pragma once
// What happens to the computer after an unattended run: log off, shut down
// or restart, else standby or hibernation. A failure is told through the
// run's port; the run itself is over either way.
#include "apps/common/ProgramPort.h"
#include "foundation/BuConsts.h"

struct TAfterRun {
  TDownMode LogOffMode = dmNone;
  TSuspendMode SuspendMode = smNone;
};

// Log-off for dmLogOff, a shutdown for every other mode but dmNone (a
// restart for dmRestart), all without a question; only when no such mode is
// set, the suspend mode. True when nothing was to be done or the call
// succeeded.
bool RunEndAction(const TAfterRun& Action, IProgramPort& Port);
