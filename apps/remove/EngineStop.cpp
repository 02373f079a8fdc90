#include "apps/remove/EngineStop.h"

#include "foundation/EngineApi.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinExecute.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"

bool TerminateWindowProcess(HWND Wnd, DWORD WaitMs) {
  DWORD processId = 0;
  if (GetWindowThreadProcessId(Wnd, &processId) == 0 || processId == 0) {
    if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  const DWORD error = TerminateProcessById(processId, EngineTerminatedExitCode, WaitMs);
  SetLastError(error);
  return error == 0;
}

TEngineStopResult StopEngine(THandle& Mutex) {
  SetLastError(ERROR_SUCCESS);
  Mutex = THandle(CreateMutexW(nullptr, TRUE, EngineMutexName(GetUserSidString()).c_str()));
  if (Mutex.Valid() && GetLastError() != ERROR_ALREADY_EXISTS) return esNotRunning;
  // Someone else's mutex; ours is taken again on the next stop.
  Mutex.Close();
  const HWND wnd = FindWindowW(EngineWindowClass, EngineWindowCaption);
  // Without a window there is nothing to terminate, and no system error to
  // tell: the engine is starting or ending, or something else holds its name.
  if (!wnd)
    throw EEngineStop(_(L"Corvane is running, but its window was not found. Please close Corvane and try again."));
  if (!TerminateWindowProcess(wnd))
    throw EEngineStop(Format(_(L"Corvane could not be terminated (%s)!"), {SysErrorMessageOrCode(GetLastError())}));
  return esTerminated;
}
