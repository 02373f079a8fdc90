#include "foundation/WinExecute.h"

#include <shellapi.h>

#include <utility>

#include "foundation/ExtSysUtils.h"
#include "platform/Handles.h"
#include "platform/Replaceable.h"
#include "platform/SysUtils.h"

namespace {

constexpr DWORD WaitStep = 100;

TWaitMessagePump& CurrentPump() {
  static TWaitMessagePump pump;
  return pump;
}

// The system's text for an error code, without a code number; a code the
// system has no text for falls back to the numbered form.
std::wstring PlainSystemMessage(DWORD code) {
  const std::wstring text = SysErrorMessage(code);
  return text.empty() ? SystemErrorMessage(code) : text;
}

// A failure's error code, never 0, so it cannot read as success.
uint32_t LastErrorCode() {
  const DWORD code = GetLastError();
  return code != 0 ? code : ERROR_GEN_FAILURE;
}

class TSystemShellOpen : public IShellOpen {
public:
  INT_PTR OpenFile(const std::wstring& Path) override {
    // Shell extensions of the file's type may need COM in this thread.
    TComInit com;
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, nullptr, Path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  }
};
TSystemShellOpen SystemShellOpen;
TReplaceable<IShellOpen> GShellOpen{SystemShellOpen};

void RunPump() {
  const TWaitMessagePump& pump = CurrentPump();
  if (pump)
    pump();
  else
    ProcessPendingMessages();
}

}  // namespace

void ProcessPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The program's own message loop must still see it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

bool TServePacer::Due() {
  const uint64_t now = GetTickCount64();
  if (FNext != 0 && now < FNext) return false;
  FNext = now + FInterval;
  return true;
}

TWaitMessagePump SetWaitMessagePump(TWaitMessagePump Pump) { return std::exchange(CurrentPump(), std::move(Pump)); }

HANDLE StartProcess(const std::wstring& CommandLine, const std::wstring& WorkDir) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW | STARTF_USESTDHANDLES;
  si.wShowWindow = SW_SHOWNORMAL;
  // No standard handles: the child gets no input or output of ours.
  si.hStdInput = nullptr;
  si.hStdOutput = nullptr;
  si.hStdError = nullptr;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = CommandLine;  // CreateProcessW may write into it
  // No handle inheritance: the engine outlives waits and time-outs, and an
  // inherited handle would keep our files, pipes and events open in it.
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr,
                      WorkDir.empty() ? nullptr : WorkDir.c_str(), &si, &pi)) {
    const DWORD error = GetLastError();
    throw EProcessError(PlainSystemMessage(error), error != 0 ? error : ERROR_GEN_FAILURE);
  }
  CloseHandle(pi.hThread);
  return pi.hProcess;
}

IShellOpen& ShellOpen() { return GShellOpen.Get(); }

IShellOpen* SetShellOpen(IShellOpen* Replacement) { return GShellOpen.Replace(Replacement); }

DWORD TerminateProcessById(DWORD ProcessId, UINT ExitCode, DWORD WaitMs) {
  const DWORD access = WaitMs > 0 ? PROCESS_TERMINATE | SYNCHRONIZE : PROCESS_TERMINATE;
  const THandle process(OpenProcess(access, FALSE, ProcessId));
  if (!process.Valid() || !TerminateProcess(process.Get(), ExitCode)) return LastErrorCode();
  if (WaitMs == 0) return 0;
  switch (WaitForSingleObject(process.Get(), WaitMs)) {
    case WAIT_OBJECT_0: return 0;
    case WAIT_TIMEOUT: return ERROR_TIMEOUT;
    default: return LastErrorCode();
  }
}

uint32_t WaitForProcess(HANDLE Handle, int Milliseconds, bool CloseAfterTimeout) {
  DWORD wait;
  if (Milliseconds != 0) {
    wait = WaitForSingleObject(Handle, static_cast<DWORD>(Milliseconds));
  } else {
    // Plain steps rather than a wait on the queue: a pump that leaves some
    // messages where they are must not turn this into a busy loop.
    for (;;) {
      wait = WaitForSingleObject(Handle, WaitStep);
      if (wait != WAIT_TIMEOUT) break;
      RunPump();
    }
  }
  if (wait == WAIT_TIMEOUT && !CloseAfterTimeout) return WAIT_TIMEOUT;

  uint32_t result;
  DWORD exitCode = 0;
  if (wait == WAIT_FAILED) {
    // The process may still run: its exit code would read as STILL_ACTIVE.
    result = LastErrorCode();
  } else if (wait == WAIT_TIMEOUT) {
    // Closed after a time-out: the process still runs. Its exit code would
    // be STILL_ACTIVE (259), whose low byte reads as an engine error.
    result = WAIT_TIMEOUT;
  } else if (!GetExitCodeProcess(Handle, &exitCode)) {
    result = LastErrorCode();
  } else {
    result = exitCode == 0 ? 0 : (exitCode | ProcessExitFlag);
  }
  if (Handle) CloseHandle(Handle);
  return result;
}
