/*
 * Turns a backup group's settings into engine command lines and starts the engine under the
 * group's account. RunGroup checks the group and asks for the password, then builds the shared
 * base with BuildEngineCommand. A sequential group goes to SequentialCommandLine and RunEngine,
 * which waits for one process. A parallel group goes to ParallelCommandLines, StartEngine for each
 * task file and a PollEngine loop. StartProcessWithLogon turns every failure of the logon start
 * into an EProcessError, which StartEngine and RunEngine catch. What goes wrong reaches the caller
 * only through the port's ReportGroupError.
 */
#include "apps/launch/LaunchRuns.h"

#include <cstdint>
#include <utility>

#include "files/XlFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/EngineApi.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinExecute.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"

namespace {

// The engine's switches only CorvaneLaunch passes.
constexpr wchar_t kLogDir[] = L"logdir";
constexpr wchar_t kNoSound[] = L"nosound";
constexpr wchar_t kElevate[] = L"elevate";
constexpr wchar_t kNoAction[] = L"noaction";

// The results of a run that are not the engine's exit code.
constexpr int kStillRunning = -1;
// The engine's exit code 4 is the only code that ShownByEngine may keep out of the port.
constexpr int kErrorsDuringBackup = 4;

// Parallel engines start this far apart, and the window's messages are handled after each start.
constexpr DWORD kParallelStartGapMs = 500;
// Each PollEngine call waits up to this long, so a sweep over three running engines can take about
// 300 ms between message pumps.
constexpr int kPollMs = 100;

// A path is quoted only when it holds a blank, so the command line splits at the right places.
std::wstring QuotedPath(const std::wstring& Path) { return QuoteIfNeeded(Path, L" "); }

// A ticked task the engine can be given: not found missing when the
// settings were read, and there now.
bool Runnable(const TGroupTask& Task) { return Task.Enabled && !Task.Missing && XlFileExists(Task.FileName, true); }

std::wstring TaskLogLine(const std::wstring& TaskFile) { return L"      " + _(L"Backup task") + L": " + TaskFile; }

// The engine's own status window already shows its errors in modes 2 to
// 4, so a run from the window does not repeat "errors during backup".
bool ShownByEngine(const TTaskProperties& Group, const TEngineResult& Result, bool Interactive) {
  // This relies on gsWaitForPrompt to gsShowOnErrors being a contiguous range. With code 4 and
  // gsWaitOnErrors, a run from the window stays silent, while an unattended run still reports it.
  return Interactive && Result.Code == kErrorsDuringBackup && Group.Status >= gsWaitForPrompt &&
         Group.Status <= gsShowOnErrors;
}

void ReportResult(const TTaskProperties& Group, const TEngineResult& Result, IGroupRunPort& Port) {
  // Zero is success and kStillRunning is not an outcome yet, so neither of them ever reaches the
  // port.
  if (Result.Code != 0 && Result.Code != kStillRunning && !ShownByEngine(Group, Result, Port.Interactive()))
    Port.ReportGroupError(Result.Message);
}

// Why the logon start failed, never "The operation completed successfully":
// the call may fail without setting an error (Wine does), or be missing.
std::wstring LogonStartError(DWORD Code) {
  std::wstring text;
  // A bare ERROR_SUCCESS gets a text with no hex code, so the user never sees a success message as
  // the reason.
  if (Code == ERROR_SUCCESS) return _(L"Windows did not say why the program could not be started under the account");
  if (Code == ERROR_CALL_NOT_IMPLEMENTED)
    text = _(L"This Windows cannot start a program under another account");
  else
    text = SysErrorMessageOrCode(Code);
  // Any other code keeps the text and adds the code as eight hex digits, for example "
  // (0x00000005)" for 5.
  return text + Format(L" (0x%.8X)", {static_cast<unsigned>(Code)});
}

// The handles of a parallel group's engines; those still open when the run
// ends by an exception are closed.
class TParallelEngines {
public:
  // The class cannot be copied, so each handle has one owner and is closed once.
  TParallelEngines() = default;
  TParallelEngines(const TParallelEngines&) = delete;
  TParallelEngines& operator=(const TParallelEngines&) = delete;
  // Only entries that are not null are closed; PollEngine nulls the handle of each engine it has
  // seen end.
  ~TParallelEngines() {
    for (auto& e : Running)
      if (e.second) CloseHandle(e.second);
  }
  // The first member is the position in Group.Tasks, which lets an error name the task's file.
  std::vector<std::pair<int, HANDLE>> Running;  // task index, process
};

// One engine gets every runnable file, and each file is logged before the run that waits for it.
void RunSequential(const TTaskProperties& Group, const std::wstring& Base, const std::wstring& Password,
                   IGroupRunPort& Port) {
  for (const TGroupTask& task : Group.Tasks)
    if (Runnable(task)) Port.AddLogLine(TaskLogLine(task.FileName));
  // A failed start comes back from RunEngine as a result, not an exception, so it is reported here
  // like an engine error.
  ReportResult(Group, RunEngine(Group.User, Password, SequentialCommandLine(Base, Group)), Port);
}

void RunParallel(const TTaskProperties& Group, const std::wstring& Base, const std::wstring& Password,
                 IGroupRunPort& Port) {
  TParallelEngines engines;
  for (const TParallelStart& start : ParallelCommandLines(Base, Group)) {
    // start.Task comes from ParallelCommandLines, so it is always a valid index into Group.Tasks.
    Port.AddLogLine(TaskLogLine(Group.Tasks[static_cast<size_t>(start.Task)].FileName));
    std::wstring error;
    HANDLE process = nullptr;
    // A task whose engine cannot start is reported and left out of polling; the other tasks still
    // start.
    if (StartEngine(Group.User, Password, start.CommandLine, error, process))
      engines.Running.emplace_back(start.Task, process);
    else
      Port.ReportGroupError(error);
    // The gap is kept even after a failed start, so later delays keep their spacing.
    Sleep(kParallelStartGapMs);
    Port.ProcessMessages();
  }
  // Each sweep polls every engine still open and repeats while at least one of them is still
  // running. If no engine started, a single empty sweep ends the loop.
  for (bool running = true; running;) {
    running = false;
    for (auto& [task, process] : engines.Running) {
      // An engine already seen to end has a null handle, so its result is reported only once.
      if (!process) continue;
      TEngineResult result = PollEngine(process);
      if (result.Code == kStillRunning) {
        running = true;
        continue;
      }
      if (result.Code != 0) {
        // Several engines report into one place, so the task file is added to the message to tell
        // them apart.
        result.Message += L" - " + _(L"Backup task") + L": " + Group.Tasks[static_cast<size_t>(task)].FileName;
        ReportResult(Group, result, Port);
      }
    }
    Port.ProcessMessages();
  }
}

// The engine started under Account ("domain\\user" or "user") in the
// caller's folder; raises EProcessError.
HANDLE StartUnderAccount(const std::wstring& Account, const std::wstring& Password, const std::wstring& CommandLine) {
  // The domain is empty when the account has no backslash.
  std::wstring domain, user;
  SplitAccount(Account, domain, user);
  return StartProcessWithLogon(user, domain, Password, CommandLine, L"");
}

}  // namespace

// Any value not listed, gsCloseAutomatically among them, maps to the delay word.
const wchar_t* StatusWord(uint32_t Status) {
  switch (Status) {
    case gsNone: return EngineWord::Quiet;
    case gsWaitForPrompt: return EngineWord::Wait;
    case gsWaitOnErrors: return EngineWord::Error;
    case gsShowOnErrors: return EngineWord::Silent;
    default: return EngineWord::Delay;
  }
}

std::wstring BuildEngineCommand(const TTaskProperties& Group, const TEngineSetup& Setup) {
  // The engine path comes first, then the start-app and prompt switches that every run carries.
  std::wstring line = QuotedPath(Setup.CvPath) + FormatSwitchValue(EngineSwitch::StartApp, EngineWord::CorvaneLaunch) +
                      FormatSwitchValue(EngineSwitch::Prompt, StatusWord(Group.Status));
  // The folder of an absolute /ini: is passed on, so the engine reads the same settings folder.
  if (!Setup.IniPath.empty()) line += FormatSwitchValue(EngineSwitch::Ini, Setup.IniPath);
  if (!Group.AltLogDir.empty()) line += FormatSwitchValue(kLogDir, Group.AltLogDir);
  if (Group.NoSplash) line += FormatSwitch(EngineSwitch::Hide);
  if (!Group.PlaySound) line += FormatSwitch(kNoSound);
  if (Group.RunAs) line += FormatSwitch(kElevate);
  // Only these two modes wait, for example a Delay of 30 gives the wait switch the value 30.
  if (Group.Status == gsCloseAutomatically || Group.Status == gsWaitOnErrors)
    line += FormatSwitchInt(EngineSwitch::Wait, Group.Delay);
  // Force and noaction always close the base, after every optional switch.
  return line + FormatSwitch(EngineSwitch::Force) + FormatSwitch(kNoAction);
}

// The file order follows the list; a missing or unticked file is left out without a gap.
std::wstring SequentialCommandLine(const std::wstring& Base, const TTaskProperties& Group) {
  std::wstring line = Base;
  for (const TGroupTask& task : Group.Tasks)
    if (Runnable(task)) line += L" " + QuotedPath(task.FileName);
  return line;
}

std::vector<TParallelStart> ParallelCommandLines(const std::wstring& Base, const TTaskProperties& Group) {
  std::vector<TParallelStart> starts;
  // k counts every task in the list, including skipped ones, so positions are never renumbered.
  for (size_t k = 0; k < Group.Tasks.size(); ++k) {
    const TGroupTask& task = Group.Tasks[k];
    if (!Runnable(task)) continue;
    const int position = static_cast<int>(k);
    std::wstring line = Base;
    // Tasks a (missing), b and c with StartDelay 10 give b a delay of 10 and xinst 2, and c a
    // delay of 20 and xinst 3. A task at position 0 gets no delay.
    if (Group.StartDelay > 0 && position > 0) {
      // A long list with a long delay must not wrap round to a negative delay.
      const long long delay = static_cast<long long>(position) * Group.StartDelay;
      // For example, position 3 times 1,000,000,000 is 3e9, which is clamped to 2147483647.
      line += FormatSwitchInt(EngineSwitch::Delay, static_cast<int32_t>(delay > INT32_MAX ? INT32_MAX : delay));
    }
    // xinst is the position plus one, so each parallel engine gets a distinct number.
    line += FormatSwitchInt(EngineSwitch::XInst, position + 1) + L" " + QuotedPath(task.FileName);
    starts.push_back({position, std::move(line)});
  }
  return starts;
}

std::wstring EditorCommandLine(const TEngineSetup& Setup, const std::wstring& AltLogDir, const std::wstring& TaskFile) {
  // The editor start carries no prompt, ini, force or noaction, unlike BuildEngineCommand.
  std::wstring line = QuotedPath(Setup.CvPath) + FormatSwitchValue(EngineSwitch::StartApp, EngineWord::CorvaneLaunch);
  if (!AltLogDir.empty()) line += FormatSwitchValue(kLogDir, AltLogDir);
  // The task file is put before the edit switch.
  return line + L" " + QuotedPath(TaskFile) + FormatSwitch(EngineSwitch::Edit);
}

std::wstring NoAccountText(const std::wstring& GroupName) {
  return Format(_(L"No user account specified for group \"%s\"!"), {GroupName});
}

void SplitAccount(const std::wstring& Account, std::wstring& Domain, std::wstring& User) {
  // Only the first backslash splits: "dom\a\b" gives the domain "dom" and the user "a\b".
  const size_t slash = Account.find(L'\\');
  if (slash == std::wstring::npos) {
    Domain.clear();
    User = Account;
  } else {
    Domain = Account.substr(0, slash);
    User = Account.substr(slash + 1);
  }
}

HANDLE StartProcessWithLogon(const std::wstring& User, const std::wstring& Domain, const std::wstring& Password,
                             const std::wstring& CommandLine, const std::wstring& WorkDir) {
  const TLogonStart start{
      .User = User, .Domain = Domain, .Password = Password, .CommandLine = CommandLine, .WorkingFolder = WorkDir};
  // It is zero-filled, so the handles stay null unless the call fills them.
  PROCESS_INFORMATION process{};
  // A failure that sets no error must not report one left from before.
  SetLastError(ERROR_SUCCESS);
  bool started = false;
  // Whatever the call raises is this start's error, not the end of a run.
  try {
    // The logon start may raise an exception instead of returning false; every kind of exception
    // becomes an EProcessError.
    started = TryCreateProcessWithLogon(start, process);
  } catch (const Exception& e) {
    throw EProcessError(e.Message());
  } catch (const std::exception& e) {
    throw EProcessError(FromUtf8(e.what()));
  } catch (...) {
    throw EProcessError(_(L"An unexpected error occurred."));
  }
  if (!started) {
    // The error is read at once, before anything else can overwrite it.
    const DWORD code = GetLastError();
    throw EProcessError(LogonStartError(code), code);
  }
  // The thread handle is not needed and is closed here; the process handle goes to the caller.
  if (process.hThread) CloseHandle(process.hThread);
  return process.hProcess;
}

bool StartEngine(const std::wstring& Account, const std::wstring& Password, const std::wstring& CommandLine,
                 std::wstring& Error, HANDLE& Process) {
  // Process is cleared first, so it is null on every failed return.
  Process = nullptr;
  // Only an EProcessError is turned into Error and false; any other exception passes on to the
  // caller.
  try {
    Process = StartUnderAccount(Account, Password, CommandLine);
    return true;
  } catch (const EProcessError& e) {
    Error = EngineStartFailure(e.Message()).Message;
    return false;
  }
}

TEngineResult RunEngine(const std::wstring& Account, const std::wstring& Password, const std::wstring& CommandLine) {
  HANDLE process = nullptr;
  try {
    // A failure is returned as EngineStartFailure's result, not raised, so callers treat it like
    // any engine outcome.
    process = StartUnderAccount(Account, Password, CommandLine);
  } catch (const EProcessError& e) {
    return EngineStartFailure(e.Message());
  }
  // Waiting with 0 here, as opposed to PollEngine's slice, is the run that waits until the engine
  // ends.
  return DecodeEngineWait(WaitForProcess(process, 0, false));
}

TEngineResult PollEngine(HANDLE& Process) {
  const uint32_t wait = WaitForProcess(Process, kPollMs, false);
  // On a timeout the handle stays untouched, so the next poll can wait on it again.
  if (wait == WAIT_TIMEOUT) return {kStillRunning, {}};
  // Once the engine has ended the handle is cleared, which the sweep in RunParallel and
  // TParallelEngines depend on.
  Process = nullptr;
  return DecodeEngineWait(wait);
}

bool RunGroup(TTaskProperties& Group, const TEngineSetup& Setup, IGroupRunPort& Port) {
  // Every check that stops the whole group comes before the password is asked.
  if (Group.User.empty()) {
    Port.ReportGroupError(NoAccountText(Group.Desc));
    return true;
  }
  if (Setup.CvPath.empty()) {
    Port.ReportGroupError(EngineNotFoundText());
    return true;
  }
  // "Ticked" means at least one task is enabled, and "runnable" means at least one of those can
  // also start.
  bool ticked = false, runnable = false;
  for (const TGroupTask& task : Group.Tasks) {
    if (!task.Enabled) continue;
    ticked = true;
    if (Runnable(task))
      runnable = true;
    else
      Port.ReportGroupError(_(L"Task file not found") + L": " + task.FileName);
  }
  if (!ticked) Port.ReportGroupError(_(L"No backup tasks specified!"));
  // No password is asked for when nothing could start, even if files were ticked.
  if (!runnable) return true;

  // The stored password is used unless the group always asks or has none.
  std::wstring password = Group.Pwd;
  if (Group.PwdPrompt || password.empty()) {
    // The entry starts blank, so the dialog never shows the stored value.
    password.clear();
    // Only a cancelled prompt returns false, before any engine has started.
    if (!Port.PromptPassword(
            Format(_(L"Enter the password for user \"%s\"\r\nto start the the backups of group \"%s\""),
                   {Group.User, Group.Desc}),
            password))
      return false;
  }
  const std::wstring base = BuildEngineCommand(Group, Setup);
  if (Group.ParProc)
    RunParallel(Group, base, password, Port);
  else
    RunSequential(Group, base, password, Port);
  return true;
}
