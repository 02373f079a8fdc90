#pragma once
// A backup group run by the engine, always under the group's account
// through the logon start (CreateProcessWithLogonW): a sequential group in
// one engine process that is waited for, a parallel group in one process per
// task file, started 500 ms apart and polled until all have ended. The same
// start opens one task file in the engine's editor.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "apps/common/ProgramEngine.h"
#include "apps/common/ProgramPort.h"
#include "apps/launch/LaunchGroups.h"

// What a run asks of the window or of the unattended run: the program's
// port, and what only a group's run asks. Its errors are not the port's
// error boxes: an unattended run logs them.
class IGroupRunPort : public IProgramPort {
public:
  // The password of the group's account; true on OK, Password then holding
  // the entry. An unattended run's prompt closes itself after a while and
  // counts as cancelled.
  virtual bool PromptPassword(const std::wstring& Prompt, std::wstring& Password) = 0;
  // Interactive: an error box. Unattended: the run log's "  *** " line,
  // counted as an error.
  virtual void ReportGroupError(const std::wstring& Text) = 0;
  // A run from the window: it leaves out the engine's exit code 4 when the
  // engine's own status window already shows errors (status 2 and up).
  virtual bool Interactive() const = 0;
  // A line of the run log ("      Backup task: ...").
  virtual void AddLogLine(const std::wstring& Line) = 0;
  // The window's messages between the steps of a run.
  virtual void ProcessMessages() = 0;
};

// Where the engine is and what every engine run of the program gets.
struct TEngineSetup {
  std::wstring CvPath;   // the engine; empty when it was not found
  std::wstring IniPath;  // the folder of an absolute /ini:, passed as /ini:
};

// The engine's /prompt: word of a status mode (quiet, delay, wait, error,
// silent; delay for any other value).
const wchar_t* StatusWord(uint32_t Status);
// The engine, /startapp:corvanelaunch, /prompt:, then /ini:, /logdir:,
// /hide, /nosound, /elevate and /wait: as the group asks, /force and
// /noaction. A valued switch holding a blank is quoted whole.
std::wstring BuildEngineCommand(const TTaskProperties& Group, const TEngineSetup& Setup);
// Base followed by every ticked task file that exists, in order.
std::wstring SequentialCommandLine(const std::wstring& Base, const TTaskProperties& Group);
// One engine start of a parallel group.
struct TParallelStart {
  int Task = 0;  // index in Group.Tasks
  std::wstring CommandLine;
};
// Per ticked task file that exists, at list position k: Base,
// /delay:k*StartDelay (for k > 0 and a StartDelay), /xinst:k+1 and the task
// file.
std::vector<TParallelStart> ParallelCommandLines(const std::wstring& Base, const TTaskProperties& Group);
// The engine, /startapp:corvanelaunch, /logdir: when given, the task file
// and /edit.
std::wstring EditorCommandLine(const TEngineSetup& Setup, const std::wstring& AltLogDir, const std::wstring& TaskFile);

// Why nothing starts for a group without an account, at every logon start
// (a run, the editor, an application): "No user account specified for
// group "%s"!".
std::wstring NoAccountText(const std::wstring& GroupName);
// "domain\user": the domain before the first backslash, the rest the user.
void SplitAccount(const std::wstring& Account, std::wstring& Domain, std::wstring& User);
// The process started under the account (LOGON_WITH_PROFILE, shown
// normally); raises EProcessError with the system's message and its code,
// or a text of its own when the system gives no reason or lacks the call;
// an exception from the call becomes an EProcessError with its message.
// The caller closes the handle.
HANDLE StartProcessWithLogon(const std::wstring& User, const std::wstring& Domain, const std::wstring& Password,
                             const std::wstring& CommandLine, const std::wstring& WorkDir);

// One engine start under Account without waiting: the handle, or false with
// "Error on starting Corvane: %s" in Error.
bool StartEngine(const std::wstring& Account, const std::wstring& Password, const std::wstring& CommandLine,
                 std::wstring& Error, HANDLE& Process);
// One engine run, waited for while the window's messages are handled.
TEngineResult RunEngine(const std::wstring& Account, const std::wstring& Password, const std::wstring& CommandLine);
// A wait of at most 100 ms; Process is closed and cleared once it ended.
TEngineResult PollEngine(HANDLE& Process);

// Runs the group; false only when the password prompt was cancelled
// (nothing started), true otherwise, also after errors. A group without an
// account or an engine, or without a ticked task, is reported and starts
// nothing; a ticked task file that is missing is reported and left out.
bool RunGroup(TTaskProperties& Group, const TEngineSetup& Setup, IGroupRunPort& Port);
