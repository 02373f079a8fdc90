#pragma once
// Starting another program (above all the backup engine) as a child process,
// waiting for it while the user interface stays responsive, and ending one;
// opening a file through the shell.
//
// WaitForProcess returns:
//   0                 the process ended with exit code 0
//   0x20000000 | c    the process ended with exit code c (not 0); callers take
//                     the low byte for the engine's exit texts
//   258 (WAIT_TIMEOUT) the time-out passed and the process still runs
//   anything else     a Windows error code: the wait or reading the exit
//                     code failed
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/EngineApi.h"
#include "platform/Exceptions.h"

// A program could not be started; the message is the system's text, the
// code the system's error code (0 where the failure has none, such as an
// exception raised by the call).
class EProcessError : public Exception {
public:
  explicit EProcessError(std::wstring Message, DWORD Code = 0) : Exception(std::move(Message)), FCode(Code) {}
  DWORD ErrorCode() const noexcept { return FCode; }

private:
  DWORD FCode;
};

// The bit that marks a process's own exit code in WaitForProcess's result:
// the one the engine's callers rely on.
constexpr uint32_t ProcessExitFlag = EngineExitFlag;

// Starts CommandLine (the quoted program path and its switches) in WorkDir, or
// in the caller's current folder when WorkDir is empty. The child gets no
// standard handles and inherits no handle of ours. Returns the process handle,
// which the caller owns until WaitForProcess closes it. Raises EProcessError
// with the system's text and its error code, never 0.
HANDLE StartProcess(const std::wstring& CommandLine, const std::wstring& WorkDir);

// The shell's start of a file: ShellExecuteW with the default verb of the
// file's type, shown normal. The product always calls the system; a test
// puts a recorder in place where no program may be started.
class IShellOpen {
public:
  virtual ~IShellOpen() = default;
  // The shell's result: a value of 32 or less is an error.
  virtual INT_PTR OpenFile(const std::wstring& Path) = 0;
};
IShellOpen& ShellOpen();
// Puts a recorder in the system's place (nullptr: the system's again);
// returns the one that was.
IShellOpen* SetShellOpen(IShellOpen* Replacement);

// Terminates process ProcessId with ExitCode; with WaitMs above 0 waits up to
// that long for it to be gone, so that its files are free afterwards. 0, or
// the system's error code: the process could not be opened or terminated,
// or (ERROR_TIMEOUT) it had not ended in time.
DWORD TerminateProcessById(DWORD ProcessId, UINT ExitCode, DWORD WaitMs);

// Milliseconds 0 waits until the process ends, pumping messages after every step
// of 100 ms. Otherwise one wait of that length: a time-out gives 258
// and leaves the handle open, unless CloseAfterTimeout, which closes it and
// still gives 258. Every other outcome closes the handle.
uint32_t WaitForProcess(HANDLE Handle, int Milliseconds, bool CloseAfterTimeout);

// What WaitForProcess runs between its steps while it waits until the end.
// The default dispatches every pending message of the calling thread (and
// leaves a WM_QUIT in the queue for the program's own loop). A caller sets its
// own to pass only what may run during the wait, for instance to refuse a
// second start while the engine runs. Set it on the UI thread; an empty
// function restores the default. Returns the previous pump.
using TWaitMessagePump = std::function<void()>;
TWaitMessagePump SetWaitMessagePump(TWaitMessagePump Pump);

// The default pump.
void ProcessPendingMessages();

// Paces a long loop on the window's thread that serves the window between
// its steps: Due() is true on its first call and then again once Interval
// milliseconds have passed. Serving the messages after every step of a
// short loop costs far more than the steps (a listing of 100,000 entries
// spent most of its time there); every 50 ms still answers a click at once.
class TServePacer {
public:
  explicit TServePacer(uint32_t Interval = 50) : FInterval(Interval) {}
  bool Due();

private:
  uint64_t FNext = 0;
  uint32_t FInterval;
};
