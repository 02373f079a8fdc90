// A backup group's engine runs: the command lines byte for byte, the account
// split, the results of a wait, and real runs of the fake engine through the
// recorded logon start, seen through a port that records what it is asked.
#include "apps/launch/LaunchRuns.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "foundation/CvUtils.h"
#include "foundation/EngineApi.h"
#include "foundation/WinApiUtils.h"
#include "platform/SysUtils.h"
#include "tests/apps/mail/MailTestSupport.h"
#include "tests/support/SystemDoubles.h"
#include "tests/support/TestRecord.h"
#include "tests/support/TestSupport.h"

namespace {

using mailtest::FreshFolder;

const std::wstring kEngine = L"C:\\Corvane\\Corvane.exe";

// Sets a process environment variable, or removes it when the value is empty, since
// SetEnvironmentVariableW deletes the variable when given null; TearDown relies on this to clear
// the record paths. ASSERT_TRUE in a void helper returns only from this helper, not from the
// calling test.
void SetEnv(const wchar_t* Name, const std::wstring& Value) {
  ASSERT_TRUE(SetEnvironmentVariableW(Name, Value.empty() ? nullptr : Value.c_str()));
}

TEST(LaunchCommandLine, BaseLineInOrderWithItsQuoting) {
  const struct {
    const char* Name;
    std::wstring Engine, IniPath, LogDir;
    uint32_t Status;
    bool NoSplash, PlaySound, RunAs;
    const wchar_t* Expected;
  } cases[] = {
      {"a new group", kEngine, L"", L"", gsCloseAutomatically, false, false, false,
       L"C:\\Corvane\\Corvane.exe /startapp:corvanelaunch /prompt:delay /nosound /wait:7 /force /noaction"},
      {"every switch, blanks quoted whole", L"C:\\Program Files\\Corvane\\Corvane.exe", L"D:\\My Cfg\\", L"E:\\My Logs",
       gsNone, true, true, true,
       L"\"C:\\Program Files\\Corvane\\Corvane.exe\" /startapp:corvanelaunch /prompt:quiet \"/ini:D:\\My Cfg\\\" "
       L"\"/logdir:E:\\My Logs\" /hide /elevate /force /noaction"},
      {"ini and logdir without a blank", kEngine, L"D:\\Cfg\\", L"E:\\Logs", gsWaitForPrompt, false, true, false,
       L"C:\\Corvane\\Corvane.exe /startapp:corvanelaunch /prompt:wait /ini:D:\\Cfg\\ /logdir:E:\\Logs /force "
       L"/noaction"},
      {"wait only on errors", kEngine, L"", L"", gsWaitOnErrors, false, true, false,
       L"C:\\Corvane\\Corvane.exe /startapp:corvanelaunch /prompt:error /wait:7 /force /noaction"},
      {"show only on errors", kEngine, L"", L"", gsShowOnErrors, false, true, false,
       L"C:\\Corvane\\Corvane.exe /startapp:corvanelaunch /prompt:silent /force /noaction"},
      {"a mode outside the list", kEngine, L"", L"", 9, false, true, false,
       L"C:\\Corvane\\Corvane.exe /startapp:corvanelaunch /prompt:delay /force /noaction"},
  };
  // The expected lines show the switch order: engine, /startapp, /prompt, /ini, /logdir, /hide,
  // /elevate, /wait, /force, /noaction. /nosound appears only when PlaySound is false, /hide with
  // NoSplash and /elevate with RunAs. /wait:7 (the group's Delay) appears for gsCloseAutomatically
  // and gsWaitOnErrors. It does not appear for gsNone, gsWaitForPrompt, gsShowOnErrors or the
  // unknown mode 9, which still gets /prompt:delay.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTaskProperties group(L"G");
    group.Delay = 7;
    group.Status = c.Status;
    group.AltLogDir = c.LogDir;
    group.NoSplash = c.NoSplash;
    group.PlaySound = c.PlaySound;
    group.RunAs = c.RunAs;
    // The second member of the setup pair is the ini folder, while the log folder comes from the
    // group's AltLogDir. An argument with a blank is quoted whole, switch name included, as in
    // "/ini:D:\My Cfg\".
    EXPECT_EQ(BuildEngineCommand(group, {c.Engine, c.IniPath}), c.Expected);
  }
}

// Task files that exist, in a folder with a blank and one without.
class LaunchTaskLines : public testing::Test {
protected:
  // FreshFolder's result is joined straight to file names, so it ends in a backslash. All four
  // files are written empty, so only ticking, the Missing flag and the file's existence decide
  // what a line holds.
  void SetUp() override {
    const std::wstring dir = FreshFolder(L"lines");
    Plain = dir + L"a.buj";
    // A subfolder and a file name with blanks, so this path must come out quoted.
    Spaced = FreshFolder(L"lines\\my tasks") + L"b c.buj";
    Unticked = dir + L"u.buj";
    Third = dir + L"d.buj";
    for (const std::wstring& f : {Plain, Spaced, Unticked, Third}) test::WriteBytes(f, "");
  }
  std::wstring Plain, Spaced, Unticked, Third;
};

TEST_F(LaunchTaskLines, SequentialLineHasEveryTickedTaskThatExists) {
  TTaskProperties group(L"G");
  group.AddTask(Plain, true);
  group.AddTask(Unticked, false);
  group.AddTask(Spaced, true);
  // This file was never written, so the line builder must check existence itself when it builds
  // the line.
  group.AddTask(Plain + L".gone", true);                   // vanished since the settings were read
  // AddTask returns the new task's index, used here to flag it.
  group.Tasks[group.AddTask(Third, true)].Missing = true;  // missing when they were read
  // Unticked, absent and Missing tasks are dropped. Each remaining path follows the base after one
  // blank, quoted only when it holds a blank.
  EXPECT_EQ(SequentialCommandLine(L"BASE", group), L"BASE " + Plain + L" \"" + Spaced + L"\"");
}

// Positions count every task in the list, unticked ones included. Task 3 gets /xinst:4, which is
// its index plus one. Its delay is StartDelay times the index: 10 × 3 = 30. With StartDelay 0 no
// /delay switch is written, and the first start never gets one.
TEST_F(LaunchTaskLines, ParallelLinesCountPositionsWithUntickedTasks) {
  const struct {
    int32_t StartDelay;
    std::vector<std::wstring> Switches;  // for positions 0, 1 and 3
  } cases[] = {
      {10, {L" /xinst:1", L" /delay:10 /xinst:2", L" /delay:30 /xinst:4"}},
      {0, {L" /xinst:1", L" /xinst:2", L" /xinst:4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.StartDelay);
    TTaskProperties group(L"G");
    group.StartDelay = c.StartDelay;
    group.AddTask(Plain, true);
    group.AddTask(Spaced, true);
    group.AddTask(Unticked, false);
    group.AddTask(Third, true);
    // One start per ticked, existing task, each carrying its index in the group's list.
    const std::vector<TParallelStart> starts = ParallelCommandLines(L"BASE", group);
    ASSERT_EQ(starts.size(), 3u);
    const int tasks[] = {0, 1, 3};
    const std::wstring files[] = {Plain, L"\"" + Spaced + L"\"", Third};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(starts[i].Task, tasks[i]);
      EXPECT_EQ(starts[i].CommandLine, L"BASE" + c.Switches[i] + L" " + files[i]);
    }
  }
}

TEST(LaunchCommandLine, EditorLineEndsInTheTaskAndEdit) {
  EXPECT_EQ(EditorCommandLine({kEngine, L"D:\\Cfg\\"}, L"", L"D:\\Jobs\\a.buj"),
            L"C:\\Corvane\\Corvane.exe /startapp:corvanelaunch D:\\Jobs\\a.buj /edit");
  EXPECT_EQ(EditorCommandLine({L"C:\\Program Files\\Corvane.exe", L""}, L"E:\\My Logs", L"D:\\My Jobs\\a.buj"),
            L"\"C:\\Program Files\\Corvane.exe\" /startapp:corvanelaunch \"/logdir:E:\\My Logs\" "
            L"\"D:\\My Jobs\\a.buj\" /edit");
}

// Only the first backslash splits. Later backslashes stay in the user, a leading one gives an
// empty domain, and no backslash leaves the domain empty. Both outputs start as "old" to show they
// are overwritten, even for empty input.
TEST(LaunchAccount, DomainBeforeTheFirstBackslash) {
  const struct {
    const wchar_t *Account, *Domain, *User;
  } cases[] = {
      {L"dom\\us\\er", L"dom", L"us\\er"},
      {L"user", L"", L"user"},
      {L"\\user", L"", L"user"},
      {L"", L"", L""},
  };
  for (const auto& c : cases) {
    std::wstring domain = L"old", user = L"old";
    SplitAccount(c.Account, domain, user);
    EXPECT_EQ(domain, c.Domain) << testing::PrintToString(std::wstring(c.Account));
    EXPECT_EQ(user, c.User) << testing::PrintToString(std::wstring(c.Account));
  }
}

TEST(LaunchEngineResult, DecodesTheWait) {
  // The engine's own codes keep their number, with the engine's text.
  for (uint32_t code = EngineFirstError; code <= EngineLastError; ++code) {
    // With EngineExitFlag set, the low bits are the engine's exit code; every code in the engine's
    // own range keeps its number.
    const TEngineResult r = DecodeEngineWait(EngineExitFlag | code);
    EXPECT_EQ(r.Code, static_cast<int>(code));
    EXPECT_EQ(r.Message, L"Error reported by Corvane: " + EngineExitText(code));
  }
  // A flagged value outside that range becomes 255, with the whole value in eight hex digits in
  // the text. An unflagged non-zero value is a system error and becomes code 8 with that error's
  // text. Zero is success with no message.
  const struct {
    uint32_t Wait;
    int Code;
    std::wstring Message;
  } cases[] = {
      {0, 0, L""},
      // Its low byte would read as success; a crash's low byte as "errors during backup".
      {EngineExitFlag | 256, 255, L"Error reported by Corvane: Unexpected error (code 0x00000100)!"},
      {EngineExitFlag | 0xC0000004, 255, L"Error reported by Corvane: Unexpected error (code 0xC0000004)!"},
      {ERROR_ACCESS_DENIED, 8, L"Error on executing Corvane: " + SysErrorMessageOrCode(ERROR_ACCESS_DENIED)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Wait);
    const TEngineResult r = DecodeEngineWait(c.Wait);
    EXPECT_EQ(r.Code, c.Code);
    EXPECT_EQ(r.Message, c.Message);
  }
}

// What the window or the unattended run would be asked.
class TRecordingPort : public IGroupRunPort {
public:
  // Each prompt is kept. On Answer the typed text is handed back; otherwise Password is left
  // untouched and false signals a cancel.
  bool PromptPassword(const std::wstring& Prompt, std::wstring& Password) override {
    Prompts.push_back(Prompt);
    if (Answer) Password = Typed;
    return Answer;
  }
  void ReportGroupError(const std::wstring& Text) override { Errors.push_back(Text); }
  bool Interactive() const override { return IsInteractive; }
  void AddLogLine(const std::wstring& Line) override { LogLines.push_back(Line); }
  // Counts how often the run lets the window handle its messages, which the parallel run test
  // checks.
  void ProcessMessages() override { ++MessagePasses; }
  // A run asks no question and shows no box of its own: an unattended run
  // would lose its errors from the log.
  bool ConfirmYesNo(const std::wstring& Text, bool DefaultYes) override {
    Boxes.push_back(Text);
    return DefaultYes;
  }
  // Error boxes go into Boxes too, so a test can prove that no box was shown.
  void ShowError(const std::wstring& Text) override { Boxes.push_back(Text); }
  void ShowProgress(int) override {}

  // The port defaults to an unattended run that answers a prompt with "typed".
  bool IsInteractive = false;
  bool Answer = true;
  std::wstring Typed = L"typed";
  std::vector<std::wstring> Prompts, Errors, LogLines, Boxes;
  int MessagePasses = 0;
};

// In front of the recorder: the time of each logon start, and a start that
// fails as Wine's or a Windows without the call does.
class TStartSpy : public ISessionCalls {
public:
  // Keeps a reference to the session calls in place before it and forwards to them. These must
  // outlive the spy.
  explicit TStartSpy(ISessionCalls* Next) : FNext(*Next) {}
  BOOLEAN SetSuspendState(BOOLEAN Hibernate, BOOLEAN Force, BOOLEAN DisableWakeEvents) override {
    return FNext.SetSuspendState(Hibernate, Force, DisableWakeEvents);
  }
  BOOL LockWorkStation() override { return FNext.LockWorkStation(); }
  BOOL CreateProcessWithLogonW(LPCWSTR User, LPCWSTR Domain, LPCWSTR Password, DWORD LogonFlags,
                               LPCWSTR ApplicationName, LPWSTR CommandLine, DWORD CreationFlags, LPVOID Environment,
                               LPCWSTR CurrentDirectory, LPSTARTUPINFOW StartupInfo,
                               LPPROCESS_INFORMATION ProcessInformation) override {
    // The time is taken before raising or failing, so the spacing of every attempt can be
    // measured.
    Times.push_back(GetTickCount64());
    // Raising takes precedence over failing while both counters are set.
    if (RaiseCalls > 0) {
      --RaiseCalls;
      throw std::runtime_error("the logon service went away");
    }
    if (FailCalls > 0) {
      --FailCalls;
      if (FailCode != ERROR_SUCCESS) SetLastError(FailCode);  // else left as it was, as Wine does
      return FALSE;
    }
    return FNext.CreateProcessWithLogonW(User, Domain, Password, LogonFlags, ApplicationName, CommandLine,
                                         CreationFlags, Environment, CurrentDirectory, StartupInfo, ProcessInformation);
  }

  // Lets TearDown reinstall the calls the spy sits in front of.
  ISessionCalls& Next() { return FNext; }

  std::vector<ULONGLONG> Times;
  int FailCalls = 0;
  DWORD FailCode = ERROR_SUCCESS;
  int RaiseCalls = 0;  // calls that raise before those that fail

private:
  ISessionCalls& FNext;
};

// Runs of the fake engine, copied into a folder with a blank, through the
// recorded logon start; each test in a folder of its own.
class LaunchGroupRun : public testing::Test {
protected:
  // The system doubles go in first. The calls SetSessionCalls hands back become the spy's next
  // hop, and the spy is then installed in front of them.
  void SetUp() override {
    test::InstallSystemDoubles();
    Spy = std::make_unique<TStartSpy>(SetSessionCalls(nullptr));
    SetSessionCalls(Spy.get());
    // A folder named after the test keeps each test's records apart from every other test's.
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    Dir = FreshFolder(std::wstring(name.begin(), name.end()));
    // The engine sits in a folder with a blank, so every started command line must quote its path,
    // as Base shows.
    Setup.CvPath = FreshFolder(L"engine dir") + L"Corvane.exe";
    ASSERT_TRUE(CopyFileW(test::FakeEngine().c_str(), Setup.CvPath.c_str(), FALSE));
    Record = Dir + L"logon.txt";
    EngineRecord = Dir + L"engine.txt";
    // Point the logon recorder and the fake engine at record files in the test's folder.
    SetEnv(L"CORVANE_TEST_RECORD", Record);
    SetEnv(L"CORVANE_FAKE_RECORD", EngineRecord);
    // The account splits into domain OFFICE and user backup. With PlaySound on and status gsNone,
    // the base line carries no /nosound and no /wait, which matches Base.
    Group.User = L"OFFICE\\backup";
    Group.Pwd = L"s3cret";
    Group.PwdPrompt = false;
    Group.PlaySound = true;
    Group.Status = gsNone;
  }
  void TearDown() override {
    // This runs before the Spy member is destroyed, so the installed calls never point to a freed
    // spy.
    SetSessionCalls(&Spy->Next());
    SetEnv(L"CORVANE_TEST_RECORD", L"");
    SetEnv(L"CORVANE_FAKE_RECORD", L"");
  }
  // A task file of the test's folder with the fake engine's exit code and
  // time for it.
  std::wstring Task(const std::wstring& Name, int ExitCode = 0, int SleepMs = 0) {
    const std::wstring path = Dir + Name;
    test::WriteBytes(path, "");
    // Side files are written only for non-zero values; absent ones leave the engine at exit code 0
    // with no sleep.
    if (ExitCode) test::WriteBytes(path + L".exitcode", std::to_string(ExitCode));
    if (SleepMs) test::WriteBytes(path + L".sleep", std::to_string(SleepMs));
    return path;
  }
  std::vector<std::wstring> LogonRecord() const { return test::FileLines(Record); }
  std::vector<std::wstring> EngineLines() const { return test::FileLines(EngineRecord); }
  // The line every start in these tests begins with: no ini folder, no log folder, quiet prompt.
  std::wstring Base() const {
    return L"\"" + Setup.CvPath + L"\" /startapp:corvanelaunch /prompt:quiet /force /noaction";
  }

  std::unique_ptr<TStartSpy> Spy;
  std::wstring Dir, Record, EngineRecord;
  TEngineSetup Setup;
  TTaskProperties Group{L"Nightly"};
  TRecordingPort Port;
};

TEST_F(LaunchGroupRun, SequentialRunStartsOneEngineUnderTheAccount) {
  const std::wstring first = Task(L"first task.buj"), second = Task(L"second.buj");
  Group.AddTask(first, true);
  Group.AddTask(Task(L"off.buj"), false);
  Group.AddTask(second, true);
  ASSERT_TRUE(RunGroup(Group, Setup, Port));

  // One logon start runs the whole sequential group. The first file's name has a blank, so it is
  // quoted, and the unticked off.buj is left out.
  const std::wstring line = Base() + L" \"" + first + L"\" " + second;
  // Tab-separated fields: call, user, domain, password, logon flags and the recorded command line.
  EXPECT_EQ(LogonRecord(),
            std::vector<std::wstring>{L"CreateProcessWithLogonW\tbackup\tOFFICE\ts3cret\t" +
                                      std::to_wstring(LOGON_WITH_PROFILE) + L"\t" + test::Recorded(line)});
  EXPECT_EQ(EngineLines(), std::vector<std::wstring>{line});
  EXPECT_EQ(Port.LogLines,
            (std::vector<std::wstring>{L"      Backup task: " + first, L"      Backup task: " + second}));
  EXPECT_TRUE(Port.Prompts.empty());
  EXPECT_TRUE(Port.Errors.empty());
}

// Exit code 4 is left unreported only when the run is interactive and the engine's window stays on
// errors (gsWaitOnErrors or gsShowOnErrors). Closing the window automatically, or running
// unattended, reports it. Code 5 is reported even with the window, and 256 shows that the full
// exit code is read, not just its low byte.
TEST_F(LaunchGroupRun, EngineErrorsAreReportedExceptFourShownByTheEngine) {
  const struct {
    const char* Name;
    int ExitCode;
    uint32_t Status;
    bool Interactive;
    std::vector<std::wstring> Errors;
  } cases[] = {
      {"4, the engine's window waits on errors", 4, gsWaitOnErrors, true, {}},
      {"4, the engine's window only on errors", 4, gsShowOnErrors, true, {}},
      {"4, the engine's window closes",
       4,
       gsCloseAutomatically,
       true,
       {L"Error reported by Corvane: Errors during backup!"}},
      {"4, unattended", 4, gsWaitOnErrors, false, {L"Error reported by Corvane: Errors during backup!"}},
      {"5 with the engine's window",
       5,
       gsWaitForPrompt,
       true,
       {L"Error reported by Corvane: The backup was aborted by the user or due to an error!"}},
      {"256: its low byte is 0",
       256,
       gsNone,
       false,
       {L"Error reported by Corvane: Unexpected error (code 0x00000100)!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case copies the fixture's group and adds one task, all reusing the file t.buj with that
    // case's exit code.
    TTaskProperties group = Group;
    group.Status = c.Status;
    group.AddTask(Task(L"t.buj", c.ExitCode), true);
    TRecordingPort port;
    port.IsInteractive = c.Interactive;
    EXPECT_TRUE(RunGroup(group, Setup, port));
    EXPECT_EQ(port.Errors, c.Errors);
    EXPECT_TRUE(port.Boxes.empty());
  }
  // One engine line per case: each case started exactly one engine.
  EXPECT_EQ(EngineLines().size(), std::size(cases));
}

TEST_F(LaunchGroupRun, ParallelRunStartsEachTaskApartAndReportsEachResult) {
  // slow sleeps 2000 ms, so the other starts happen while it is still running.
  const std::wstring slow = Task(L"slow.buj", 0, 2000), dest = Task(L"dest.buj", 2), abort = Task(L"abort.buj", 5);
  Group.ParProc = true;
  Group.StartDelay = 10;
  Group.AddTask(slow, true);
  Group.AddTask(dest, true);
  Group.AddTask(Task(L"off.buj"), false);
  Group.AddTask(abort, true);
  ASSERT_TRUE(RunGroup(Group, Setup, Port));

  EXPECT_EQ(EngineLines(),
            (std::vector<std::wstring>{Base() + L" /xinst:1 " + slow, Base() + L" /delay:10 /xinst:2 " + dest,
                                       Base() + L" /delay:30 /xinst:4 " + abort}));
  // One start per ticked task. The spacing checks show consecutive starts at least 490 ms apart.
  ASSERT_EQ(Spy->Times.size(), 3u);
  // GetTickCount64 counts in steps of the system's timer.
  EXPECT_GE(Spy->Times[1] - Spy->Times[0], 490u);
  EXPECT_GE(Spy->Times[2] - Spy->Times[1], 490u);
  EXPECT_EQ(Port.Errors,
            (std::vector<std::wstring>{
                L"Error reported by Corvane: Destination path not found! - Backup task: " + dest,
                L"Error reported by Corvane: The backup was aborted by the user or due to an error! - Backup task: " +
                    abort}));
  EXPECT_EQ(Port.LogLines, (std::vector<std::wstring>{L"      Backup task: " + slow, L"      Backup task: " + dest,
                                                      L"      Backup task: " + abort}));
  // After each start, and after each pass of polls until the slow one ended.
  EXPECT_GE(Port.MessagePasses, 4);
}

// A start that fails, or whose call raises, is that start's error alone.
TEST_F(LaunchGroupRun, ParallelStartFailureDoesNotStopTheNextStart) {
  const struct {
    const char* Name;
    int FailCalls, RaiseCalls;
    std::wstring Error;
  } cases[] = {
      {"logon refused", 1, 0,
       L"Error on starting Corvane: " + SysErrorMessageOrCode(ERROR_LOGON_FAILURE) + L" (0x0000052E)"},
      {"the call raises", 0, 1, L"Error on starting Corvane: the logon service went away"},
  };
  // The second task sits at index 1, so its surviving start carries /xinst:2 and no /delay, as
  // StartDelay stays 0.
  const std::wstring first = Task(L"first.buj"), second = Task(L"second.buj");
  Group.ParProc = true;
  Group.AddTask(first, true);
  Group.AddTask(second, true);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Cleared each round, so each case sees only its own engine start and its own errors.
    DeleteFileW(EngineRecord.c_str());
    Port.Errors.clear();
    Spy->FailCalls = c.FailCalls;
    Spy->FailCode = ERROR_LOGON_FAILURE;
    Spy->RaiseCalls = c.RaiseCalls;
    ASSERT_TRUE(RunGroup(Group, Setup, Port));
    EXPECT_EQ(Port.Errors, std::vector<std::wstring>{c.Error});
    // The first start failed or raised, yet the second still ran.
    EXPECT_EQ(EngineLines(), std::vector<std::wstring>{Base() + L" /xinst:2 " + second});
  }
}

// A prompt appears when PwdPrompt is set or no password is stored. A cancel makes RunGroup return
// false and starts nothing. A stored password with no prompt is used as it is, so Answer does not
// matter then.
TEST_F(LaunchGroupRun, PasswordFromThePromptOrTheGroup) {
  const struct {
    const char* Name;
    bool PwdPrompt;
    std::wstring Pwd;
    bool Answer;
    bool Result;
    const wchar_t* Password;  // recorded; null: nothing started
  } cases[] = {
      {"asked and given", true, L"s3cret", true, true, L"typed"},
      {"asked and cancelled", true, L"s3cret", false, false, nullptr},
      {"no stored password", false, L"", true, true, L"typed"},
      {"stored", false, L"s3cret", false, true, L"s3cret"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Removed so each case sees only its own logon start.
    DeleteFileW(Record.c_str());
    TTaskProperties group = Group;
    group.PwdPrompt = c.PwdPrompt;
    group.Pwd = c.Pwd;
    group.AddTask(Task(L"t.buj"), true);
    TRecordingPort port;
    port.Answer = c.Answer;
    EXPECT_EQ(RunGroup(group, Setup, port), c.Result);
    const bool asked = c.PwdPrompt || c.Pwd.empty();
    EXPECT_EQ(port.Prompts,
              asked ? std::vector<std::wstring>{L"Enter the password for user \"OFFICE\\backup\"\r\nto start the the "
                                                L"backups of group \"Nightly\""}
                    : std::vector<std::wstring>{});
    const std::vector<std::wstring> record = LogonRecord();
    if (!c.Password) {
      EXPECT_TRUE(record.empty());
      EXPECT_TRUE(port.LogLines.empty());
    } else {
      ASSERT_EQ(record.size(), 1u);
      // rfind from position 0 tests that the record starts with this prefix.
      EXPECT_EQ(record[0].rfind(L"CreateProcessWithLogonW\tbackup\tOFFICE\t" + std::wstring(c.Password) + L"\t", 0), 0u)
          << testing::PrintToString(record[0]);
    }
  }
}

// Each case is reported through the port while RunGroup still returns true. PwdPrompt is forced
// on, so an empty Prompts list shows the checks come before the password is asked.
TEST_F(LaunchGroupRun, GroupThatCannotRunIsReportedAndStartsNothing) {
  const std::wstring kept = Dir + L"kept.buj";
  const struct {
    const char* Name;
    std::wstring User, Engine;
    bool Parallel;
    std::vector<std::pair<std::wstring, bool>> Tasks;  // file, ticked; a leading '!' marks it Missing
    std::vector<std::wstring> Errors;
  } cases[] = {
      {"no account", L"", Setup.CvPath, false, {{kept, true}}, {L"No user account specified for group \"Nightly\"!"}},
      {"no engine", L"backup", L"", false, {{kept, true}}, {L"\"Corvane.exe\" not found on this system!"}},
      {"no task", L"backup", Setup.CvPath, false, {}, {L"No backup tasks specified!"}},
      {"nothing ticked", L"backup", Setup.CvPath, false, {{kept, false}}, {L"No backup tasks specified!"}},
      {"nothing ticked, parallel", L"backup", Setup.CvPath, true, {{kept, false}}, {L"No backup tasks specified!"}},
      {"only missing tasks",
       L"backup",
       Setup.CvPath,
       false,
       {{L"!" + kept, true}, {Dir + L"gone.buj", true}},
       {L"Task file not found: " + kept, L"Task file not found: " + Dir + L"gone.buj"}},
  };
  test::WriteBytes(kept, "");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TTaskProperties group = Group;
    group.User = c.User;
    group.ParProc = c.Parallel;
    group.PwdPrompt = true;
    for (const auto& [file, ticked] : c.Tasks) {
      // A leading '!' is stripped from the file name and sets Missing.
      const bool missing = file.starts_with(L"!");
      group.Tasks[group.AddTask(missing ? file.substr(1) : file, ticked)].Missing = missing;
    }
    TEngineSetup setup = Setup;
    setup.CvPath = c.Engine;
    TRecordingPort port;
    EXPECT_TRUE(RunGroup(group, setup, port));
    EXPECT_EQ(port.Errors, c.Errors);
    EXPECT_TRUE(port.Prompts.empty());
  }
  // No case reached a logon start.
  EXPECT_TRUE(LogonRecord().empty());
}

// missing.buj exists on disk but is flagged Missing, and gone.buj was never written. Both are
// reported in list order, and kept.buj runs alone.
TEST_F(LaunchGroupRun, MissingTaskIsReportedAndTheOthersRun) {
  const std::wstring kept = Task(L"kept.buj"), missing = Task(L"missing.buj");
  Group.AddTask(missing, true);
  Group.Tasks.back().Missing = true;
  Group.AddTask(Dir + L"gone.buj", true);
  Group.AddTask(kept, true);
  ASSERT_TRUE(RunGroup(Group, Setup, Port));
  EXPECT_EQ(Port.Errors, (std::vector<std::wstring>{L"Task file not found: " + missing,
                                                    L"Task file not found: " + Dir + L"gone.buj"}));
  EXPECT_EQ(EngineLines(), std::vector<std::wstring>{Base() + L" " + kept});
  EXPECT_EQ(Port.LogLines, std::vector<std::wstring>{L"      Backup task: " + kept});
}

// Every start failure gives code 7. With no last error set, the message is generic.
// ERROR_CALL_NOT_IMPLEMENTED gets its own text. An absent engine file is refused by the real start
// with the system text and the code in hex. A raising call passes on its exception text.
TEST_F(LaunchGroupRun, StartFailureSaysWhy) {
  const struct {
    const char* Name;
    int FailCalls;
    DWORD FailCode;
    std::wstring Engine;
    std::wstring Message;
    int RaiseCalls = 0;
  } cases[] = {
      {"no reason given", 1, ERROR_SUCCESS, Setup.CvPath,
       L"Error on starting Corvane: Windows did not say why the program could not be started under the account"},
      {"no such call", 1, ERROR_CALL_NOT_IMPLEMENTED, Setup.CvPath,
       L"Error on starting Corvane: This Windows cannot start a program under another account (0x00000078)"},
      {"no engine file", 0, 0, Dir + L"none.exe",
       L"Error on starting Corvane: " + SysErrorMessageOrCode(ERROR_FILE_NOT_FOUND) + L" (0x00000002)"},
      {"the call raises", 0, 0, Setup.CvPath, L"Error on starting Corvane: the logon service went away", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Spy->FailCalls = c.FailCalls;
    Spy->RaiseCalls = c.RaiseCalls;
    Spy->FailCode = c.FailCode;
    // A code left from an earlier call must not be taken for the start's.
    SetLastError(ERROR_ACCESS_DENIED);
    // The command line here is just the engine path, under the domain-qualified account.
    const TEngineResult r = RunEngine(L"OFFICE\\backup", L"pw", c.Engine);
    EXPECT_EQ(r.Code, 7);
    EXPECT_EQ(r.Message, c.Message);
  }
  // None of the cases ran the engine.
  EXPECT_TRUE(EngineLines().empty());
}

// PollEngine returns code -1 while the engine runs and keeps the handle. Once the engine has
// ended, it returns the exit code, here 3 after 300 ms, and sets the handle to null.
TEST_F(LaunchGroupRun, PollingEndsWithTheExitCodeAndClosesTheHandle) {
  std::wstring error;
  HANDLE process = nullptr;
  const std::wstring task = Task(L"t.buj", 3, 300);
  ASSERT_TRUE(StartEngine(L"backup", L"pw", L"\"" + Setup.CvPath + L"\" " + task, error, process)) << error;
  ASSERT_NE(process, nullptr);
  const TEngineResult first = PollEngine(process);
  EXPECT_EQ(first.Code, -1);
  EXPECT_NE(process, nullptr);
  TEngineResult last = first;
  // The assignment inside the lambda keeps the last poll's result for the checks below; the wait
  // gives up after 10000 ms.
  ASSERT_TRUE(test::WaitFor([&] { return (last = PollEngine(process)).Code != -1; }, 10000));
  EXPECT_EQ(process, nullptr);
  EXPECT_EQ(last.Code, 3);
  EXPECT_EQ(last.Message, L"Error reported by Corvane: Source directory not found!");
}

}  // namespace
