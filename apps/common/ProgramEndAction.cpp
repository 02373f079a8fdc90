/*
 * Reads the /end: and /suspend: switch values into the modes for the end of a run, then carries
 * out that end once the run is over. Log-off or shutdown comes first; suspension happens only when
 * no down mode is set. A failed system call is shown through the run's port as two lines: the
 * action's text, then the system's reason.
 */
#include "apps/common/ProgramEndAction.h"

#include <windows.h>

#include "apps/common/ProgramSwitches.h"
#include "foundation/EngineApi.h"
#include "foundation/WinApiUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"
#include "ui/WinUtils.h"

namespace {

// The failure's text with the system's reason as its second line.
void TellFailure(IProgramPort& Port, const wchar_t* Text) {
  // The last error is read before the message is built, since the calls that build it may set
  // another one.
  const DWORD error = GetLastError();
  Port.ShowError(L"  *** " + Format(_(Text), {SysErrorMessageOrCode(error)}));
}

}  // namespace

void ReadEndSwitch(const std::wstring& Value, TDownMode& LogOffMode, bool& LockScreen) {
  // The keywords are tried in this order, so an abbreviation takes the first match: "l" and "lo"
  // give lockdown (case 1), and only "log" reaches logoff (case 2).
  switch (MatchKeyword(
      Value, {EngineWord::Shutdown, L"lockdown", EngineWord::Logoff, EngineWord::Restart, EngineWord::PowerOff})) {
    case 0: LogOffMode = dmShutdown; break;
    case 1:
      LogOffMode = dmShutdown;
      LockScreen = true;
      break;
    case 2: LogOffMode = dmLogOff; break;
    case 3: LogOffMode = dmRestart; break;
    case 4: LogOffMode = dmPowerOff; break;
    // No match (-1) leaves both outputs as they were, and no case ever clears LockScreen.
    default: break;
  }
}

void ReadSuspendSwitch(const std::wstring& Value, TSuspendMode& SuspendMode) {
  switch (MatchKeyword(Value, {EngineWord::Standby, EngineWord::Hibernate})) {
    case 0: SuspendMode = smStandby; break;
    case 1: SuspendMode = smHibernate; break;
    default: break;
  }
}

bool RunEndAction(const TAfterRun& Action, IProgramPort& Port, HWND Window) {
  // The block reason is removed before either branch, so it goes even when nothing else is to be
  // done.
  DestroyShutdownBlockReason(Window);
  if (Action.LogOffMode != dmNone) {
    // dmShutdown and dmPowerOff both take the shutdown call with restart false, so they end the
    // same way here.
    const bool done = Action.LogOffMode == dmLogOff
                          ? ConfirmExitWindows(L"", EWX_LOGOFF | EWX_FORCEIFHUNG, SHTDN_REASON_FLAG_PLANNED)
                          : ConfirmSystemShutdown(L"", Action.LogOffMode == dmRestart, SHTDN_REASON_FLAG_PLANNED);
    if (!done) TellFailure(Port, N_(L"Error on shutting down or logging off!\r\n%s"));
    return done;
  }
  // Reached only with dmNone, so a set down mode always wins over a suspend mode.
  if (Action.SuspendMode != smNone) {
    const bool done = SystemSuspend(Action.SuspendMode == smHibernate, false, false);
    if (!done) TellFailure(Port, N_(L"Error on suspending system!\r\n%s"));
    return done;
  }
  return true;
}
