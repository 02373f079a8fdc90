#pragma once
// Stopping the running engine of this user, for the maintenance tools. The
// engine is not asked to end: its process is terminated, which it has always
// accepted, and waited for, so that its files are free afterwards.
#include <windows.h>

#include "platform/Exceptions.h"
#include "platform/Handles.h"

// The stop failed; the message says why in the user's words.
class EEngineStop : public Exception {
public:
  using Exception::Exception;
};

// The exit code a terminated engine ends with.
inline constexpr UINT EngineTerminatedExitCode = 4;

// Terminates the process owning Wnd with EngineTerminatedExitCode and waits
// up to WaitMs for it to end. False, with the system's error as the last
// error, when the process could not be opened or terminated, or did not end
// in time.
bool TerminateWindowProcess(HWND Wnd, DWORD WaitMs = 5000);

enum TEngineStopResult { esNotRunning, esTerminated };

// Takes the engine's mutex of this user in Mutex. When it was new nothing
// runs, and Mutex keeps it so that no engine starts while the caller works.
// When it existed the engine's window is found, its process terminated and
// Mutex closed again. Raises EEngineStop when the window is missing or the
// process would not end; nothing is changed then.
TEngineStopResult StopEngine(THandle& Mutex);
