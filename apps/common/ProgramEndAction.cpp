#include "apps/common/ProgramEndAction.h"

#include <windows.h>

#include "foundation/WinApiUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"
#include "ui/WinUtils.h"

namespace {

// The failure's text with the system's reason as its second line.
void TellFailure(IProgramPort& Port, const wchar_t* Text) {
  const DWORD error = GetLastError();
  Port.ShowError(L"  *** " + Format(_(Text), {SysErrorMessageOrCode(error)}));
}

}  // namespace

bool RunEndAction(const TAfterRun& Action, IProgramPort& Port) {
  if (Action.LogOffMode != dmNone) {
    const bool done = Action.LogOffMode == dmLogOff
                          ? ConfirmExitWindows(L"", EWX_LOGOFF | EWX_FORCEIFHUNG, SHTDN_REASON_FLAG_PLANNED)
                          : ConfirmSystemShutdown(L"", Action.LogOffMode == dmRestart, SHTDN_REASON_FLAG_PLANNED);
    if (!done) TellFailure(Port, N_(L"Error on shutting down or logging off!\r\n%s"));
    return done;
  }
  if (Action.SuspendMode != smNone) {
    const bool done = SystemSuspend(Action.SuspendMode == smHibernate, false, false);
    if (!done) TellFailure(Port, N_(L"Error on suspending system!\r\n%s"));
    return done;
  }
  return true;
}
