// The scheduler's connection, its folders and registered tasks against the
// in-process service: result codes, the registration call as the service
// receives it, errors reported by folder work, and run data.
#include <gtest/gtest.h>

#include "platform/ComObj.h"
#include "platform/SysUtils.h"
#include "tasksched/WinTask.h"
#include "tests/tasksched/TaskTestHelpers.h"

using namespace tasktest;

namespace {

// Every test runs against the in-process fake service, which records each call and its arguments,
// and can be told to fail a named method.
class Scheduler : public TFakeServiceTest {
protected:
  void TearDown() override {
    // The scheduler is released before the base TearDown runs, so its service objects are gone by
    // then.
    FScheduler.reset();
    TFakeServiceTest::TearDown();
  }
  // Connected, with the folder \Corvane opened.
  TWinTaskFolder& Open() {
    // The folder must exist before SetPath. Otherwise TaskFolder() is null (see
    // AMissingFolderLeavesNoFolderObject) and the dereference below fails.
    Fake.AddFolder(L"\\Corvane");
    EXPECT_EQ(InitWinTaskScheduler(FScheduler), S_OK);
    // InitWinTaskScheduler replaces any scheduler made earlier in the test.
    FScheduler->SetPath(L"\\Corvane");
    return *FScheduler->TaskFolder();
  }
  // A task the service accepts: a daily trigger and one program.
  std::unique_ptr<TWinTask> NewTask(TLogonType Logon = ltToken) {
    // The trigger and action added below are what let the service accept the task. The monthly
    // test builds its tasks by hand because it needs its own trigger at index 0.
    auto task = FScheduler->NewTask();
    task->SetLogonType(Logon);
    task->NewTrigger(ttDaily);
    task->NewAction(taExec).SetExecPath(L"C:\\Corvane\\CorvaneMail.exe");
    return task;
  }

  // Declared before FScope, so it is built first and destroyed last, outliving the scope that
  // installs it.
  fake::TFakeTaskSchedSystem FSystem{Fake};
  // Installs &FSystem through SetTaskSchedSystem for the fixture's lifetime.
  fake::TSeamScope<ITaskSchedSystem> FScope{SetTaskSchedSystem, &FSystem};
  std::unique_ptr<TWinTaskScheduler> FScheduler;
};

TEST_F(Scheduler, EveryResultOfTheConnection) {
  const struct {
    const char* Name;
    DWORD Major, State;
    HRESULT FirstSecurity, Create, Connect;
    HRESULT Result;
    bool Assigned;
  } cases[] = {
      {"connected", 10, SERVICE_RUNNING, S_OK, S_OK, S_OK, S_OK, true},
      {"before Windows Vista", 5, SERVICE_RUNNING, S_OK, S_OK, S_OK, SchedNoTaskScheduler2, false},
      {"service stopped", 10, SERVICE_STOPPED, S_OK, S_OK, S_OK, SchedServiceNotRunning, false},
      {"service paused", 10, SERVICE_PAUSED, S_OK, S_OK, S_OK, SchedServiceNotRunning, false},
      {"state not readable: the connection decides", 10, 0, S_OK, S_OK, S_OK, S_OK, true},
      {"state not readable, connection refused", 10, 0, S_OK, S_OK, E_ACCESSDENIED, E_ACCESSDENIED, false},
      {"security refused", 10, SERVICE_RUNNING, E_OUTOFMEMORY, S_OK, S_OK, E_OUTOFMEMORY, false},
      {"security set before", 10, SERVICE_RUNNING, RPC_E_TOO_LATE, S_OK, S_OK, S_OK, true},
      {"no service object", 10, SERVICE_RUNNING, S_OK, REGDB_E_CLASSNOTREG, S_OK, REGDB_E_CLASSNOTREG, false},
      {"connection refused", 10, SERVICE_RUNNING, S_OK, S_OK, HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED),
       HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), false},
  };
  // Each case builds its own service, system and scope, so the fixture's FSystem plays no part
  // here and no state passes between cases.
  for (const auto& c : cases) {
    fake::TFakeTaskService service;
    fake::TFakeTaskSchedSystem system(service);
    fake::TSeamScope<ITaskSchedSystem> scope(SetTaskSchedSystem, &system);
    system.MajorVersion = c.Major;
    system.State = c.State;
    // FirstSecurity sets the result of the first security call. RPC_E_TOO_LATE still connects,
    // while E_OUTOFMEMORY ends the connection.
    system.FirstSecurity = c.FirstSecurity;
    system.CreateResult = c.Create;
    // A successful Connect needs no setup; only the failing cases register a failure.
    if (FAILED(c.Connect)) service.Fail(L"ITaskService.Connect", c.Connect);
    std::unique_ptr<TWinTaskScheduler> scheduler;
    // Preset to a value that no case expects, so a throw caught by EXPECT_NO_THROW cannot pass as
    // a result.
    HRESULT result = E_UNEXPECTED;
    EXPECT_NO_THROW(result = InitWinTaskScheduler(scheduler)) << c.Name;
    EXPECT_EQ(result, c.Result) << c.Name;
    // The scheduler is handed out only in the cases that end in S_OK.
    EXPECT_EQ(scheduler != nullptr, c.Assigned) << c.Name;
    // Only the cases with a major version of 6 or more check which service's state was queried.
    if (c.Major >= 6) {
      EXPECT_EQ(system.QueriedService, L"schedule") << c.Name;
    }
    scheduler.reset();
    // Releasing the scheduler must leave no fake service object alive, on failed connections as
    // well.
    EXPECT_EQ(fake::TFakeTaskService::LiveObjects(), 0) << c.Name;
  }
}

TEST_F(Scheduler, WithoutAServiceObjectNothingIsAsked) {
  FSystem.CreateResult = REGDB_E_CLASSNOTREG;
  TWinTaskScheduler scheduler;
  // Refresh repeats the creation failure instead of touching a missing service.
  EXPECT_EQ(scheduler.Init(), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(scheduler.Refresh(), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(scheduler.TaskFolder(), nullptr);
  try {
    // NewTask has no result code to return, so it reports the same creation failure as an
    // EOleSysError.
    scheduler.NewTask();
    ADD_FAILURE() << "no error";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), REGDB_E_CLASSNOTREG);
  }
}

TEST_F(Scheduler, ASecondConnectionAcceptsSecuritySetBefore) {
  std::unique_ptr<TWinTaskScheduler> first, second;
  EXPECT_EQ(InitWinTaskScheduler(first), S_OK);
  EXPECT_EQ(InitWinTaskScheduler(second), S_OK);
  // Four security calls across two connections: the second connection is still made, although
  // security was already set by the first.
  EXPECT_EQ(FSystem.SecurityCalls, 4);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->TaskFolder()->FolderPath(), L"\\");
  const auto connects = Fake.CallsOf(L"ITaskService.Connect");
  ASSERT_EQ(connects.size(), 2u);
  // Every argument of the first Connect call is VT_NULL.
  for (const auto& arg : connects[0].Args) EXPECT_EQ(arg.Type, VT_NULL);
}

TEST_F(Scheduler, TheRootFolderHasNoName) {
  ASSERT_EQ(InitWinTaskScheduler(FScheduler), S_OK);
  // The root's path is "\\" while its name is empty. A subfolder's name is the last part of its
  // path.
  EXPECT_EQ(FScheduler->Path(), L"\\");
  EXPECT_EQ(FScheduler->TaskFolder()->FolderName(), L"");
  EXPECT_EQ(FScheduler->TaskFolder()->FolderPath(), L"\\");
  TWinTaskFolder& folder = Open();
  EXPECT_EQ(folder.FolderName(), L"Corvane");
  EXPECT_EQ(folder.FolderPath(), L"\\Corvane");
}

TEST_F(Scheduler, AMissingFolderLeavesNoFolderObject) {
  ASSERT_EQ(InitWinTaskScheduler(FScheduler), S_OK);
  FScheduler->SetPath(L"\\Missing");
  EXPECT_EQ(FScheduler->TaskFolder(), nullptr);
  // Refresh reports the missing folder as the not-found code, wrapped by HRESULT_FROM_WIN32.
  EXPECT_EQ(FScheduler->Refresh(), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
}

TEST_F(Scheduler, NewTasksGetTheLevelOfThisWindows) {
  FSystem.MajorVersion = 6;
  FSystem.MinorVersion = 1;
  ASSERT_EQ(InitWinTaskScheduler(FScheduler), S_OK);
  auto task = FScheduler->NewTask();
  // Version 6.1 sets the compatibility of a new task to tcWin7. The fake's NewTask call receives
  // flags of 0.
  EXPECT_EQ(task->Settings().Compatibility(), tcWin7);
  EXPECT_EQ(Fake.CallsOf(L"ITaskService.NewTask")[0].Args[0].Value, L"0");
}

TEST_F(Scheduler, RegistrationSendsTheAccountTheLogonTypeAsksFor) {
  TWinTaskFolder& folder = Open();
  Fake.AddAccount(L"PC\\anna", L"secret");
  Fake.AddAccount(L"SYSTEM", L"");
  const struct {
    TLogonType Logon;
    const wchar_t *User, *Password, *SentUser, *SentPassword;
  } cases[] = {
      {ltToken, L"PC\\anna", L"secret", L"", L""},
      {ltService, L"SYSTEM", L"ignored", L"SYSTEM", L""},
      {ltPassword, L"PC\\anna", L"secret", L"PC\\anna", L"secret"},
      {ltS4U, L"PC\\anna", L"", L"PC\\anna", L""},
      {ltNone, L"", L"", L"", L""},
  };
  for (const auto& c : cases) {
    auto task = NewTask(c.Logon);
    // Clearing the log makes the single RegisterTaskDefinition call below the one from this case.
    Fake.ClearCalls();
    EXPECT_EQ(folder.RegisterTask(L"Backup", *task, c.User, c.Password), 0) << c.Logon;
    EXPECT_EQ(folder.ErrorCode(), 0u) << folder.ErrorMessage();
    const auto calls = Fake.CallsOf(L"ITaskFolder.RegisterTaskDefinition");
    ASSERT_EQ(calls.size(), 1u);
    const auto& args = calls[0].Args;
    EXPECT_EQ(args[0].Value, L"Backup");
    EXPECT_EQ(args[2].Value, L"6");  // TASK_CREATE_OR_UPDATE
    // The user (index 3), password (index 4) and security descriptor (index 6) are always sent as
    // BSTRs, even when empty, never as empty variants.
    EXPECT_EQ(args[3].Type, VT_BSTR);
    EXPECT_EQ(args[3].Value, c.SentUser);
    EXPECT_EQ(args[4].Type, VT_BSTR);
    EXPECT_EQ(args[4].Value, c.SentPassword);
    // The logon type goes out as the enumeration's own integer value.
    EXPECT_EQ(args[5].Value, std::to_wstring(c.Logon));
    EXPECT_EQ(args[6].Type, VT_BSTR);
    EXPECT_EQ(args[6].Value, L"");
  }
  // Every case registers under "Backup" with create-or-update flags, so the service ends with the
  // one task.
  EXPECT_EQ(folder.TaskCount(), 1);  // one task, updated each time
}

TEST_F(Scheduler, RefusedAccountsReachTheErrorCode) {
  TWinTaskFolder& folder = Open();
  Fake.AddAccount(L"PC\\anna", L"secret");
  const struct {
    const wchar_t *User, *Password;
    uint32_t Code;
  } cases[] = {{L"PC\\anna", L"wrong", 0x8007052E}, {L"PC\\bert", L"secret", 0x80070534}};
  for (const auto& c : cases) {
    auto task = NewTask(ltPassword);
    EXPECT_EQ(folder.RegisterTask(L"Backup", *task, c.User, c.Password), -1);
    EXPECT_EQ(folder.ErrorCode(), c.Code);
    EXPECT_EQ(folder.ErrorMessage(), SysErrorMessageOrCode(c.Code));
  }
  // The last case left 0x80070534, whose low 16 bits are 1332.
  EXPECT_EQ(folder.ErrorCode() & 0xFFFF, 1332u);
  auto task = NewTask();
  // A failure forced on the call itself takes the same path: the low 16 bits of 0x8007052E are
  // 1326.
  Fake.Fail(L"ITaskFolder.RegisterTaskDefinition", static_cast<HRESULT>(0x8007052E));
  EXPECT_EQ(folder.RegisterTask(L"Backup", *task, L"", L""), -1);
  EXPECT_EQ(folder.ErrorCode() & 0xFFFF, 1326u);
  // No case above registered anything.
  EXPECT_EQ(folder.TaskCount(), 0);
}

TEST_F(Scheduler, TheServicesOwnChecksAreReported) {
  TWinTaskFolder& folder = Open();
  auto task = NewTask();
  EXPECT_EQ(folder.RegisterTask(L"Back|up", *task, L"", L""), -1);
  EXPECT_EQ(folder.ErrorCode(), 0x8007007Bu);  // an invalid name
  // A daily trigger needs a start, so a start time of 0 makes the service refuse the definition.
  task->Triggers(0).SetStartTime(0);           // a daily trigger without start
  EXPECT_EQ(folder.RegisterTask(L"Backup", *task, L"", L""), -1);
  EXPECT_EQ(folder.ErrorCode(), 0x80041319u);
  // Scheduler codes get their text from TaskSchedErrorMessage, not the system text used for
  // account errors.
  EXPECT_EQ(folder.ErrorMessage(), TaskSchedErrorMessage(static_cast<HRESULT>(0x80041319)));
  EXPECT_FALSE(folder.ErrorMessage().empty());
  // An empty name: the service makes one up, so no index can be told.
  auto unnamed = NewTask();
  // Here -1 means that no index can be given, not a failure: ErrorCode stays 0 and the folder now
  // lists the task.
  EXPECT_EQ(folder.RegisterTask(L"", *unnamed, L"", L""), -1);
  EXPECT_EQ(folder.ErrorCode(), 0u);
  EXPECT_EQ(folder.TaskCount(), 1);
}

// The masks of the monthly triggers as the platform documents them: the last
// week is 0x10 of WeeksOfMonth, the last day 0x80000000 of DaysOfMonth; a
// week beyond the last is no week, and the service refuses it.
TEST_F(Scheduler, TheMonthlyMasksTakeWhatThePlatformDocuments) {
  TWinTaskFolder& folder = Open();
  const struct {
    TWinTaskTriggerType Kind;
    LONG Mask;
    HRESULT Result;
  } cases[] = {
      {ttMonthlyDow, 0x10, S_OK},
      {ttMonthlyDow, 0x12, S_OK},
      {ttMonthlyDow, 0x1F, S_OK},
      {ttMonthlyDow, 0x20, static_cast<HRESULT>(0x80041318)},  // SCHED_E_INVALIDVALUE
      {ttMonthly, static_cast<LONG>(0x80000000u), S_OK},
      {ttMonthly, static_cast<LONG>(0x80004000u), S_OK},
      {ttMonthly, 0x7FFFFFFF, S_OK},
  };
  for (const auto& c : cases) {
    // Built by hand so that the monthly trigger is the only one, at index 0, where the stored data
    // is read below.
    auto task = FScheduler->NewTask();
    task->SetLogonType(ltToken);
    task->NewAction(taExec).SetExecPath(L"C:\\Corvane\\CorvaneMail.exe");
    TWinTaskTrigger& trigger = task->NewTrigger(c.Kind);
    // All twelve month bits are set, so only the week or day mask under test can make the service
    // refuse.
    trigger.SetMonthsOfYear(0xFFF);
    // Straight to the platform's property, past our own range check.
    if (c.Kind == ttMonthlyDow) {
      // In the cases above, 0x12 is week 2 plus the last week and 0x1F is weeks 1 to 4 plus the
      // last; 0x20 lies past the last-week bit. The mask is narrowed to short for this property.
      ASSERT_EQ(KindOf<IMonthlyDOWTrigger>(trigger.TaskTrigger())->put_WeeksOfMonth(static_cast<short>(c.Mask)), S_OK);
    } else {
      // In the cases above, 0x80004000 is day 15 plus the last day, and 0x7FFFFFFF sets days 1 to
      // 31 without the last day.
      ASSERT_EQ(KindOf<IMonthlyTrigger>(trigger.TaskTrigger())->put_DaysOfMonth(c.Mask), S_OK);
    }
    const int index = folder.RegisterTask(L"Monthly", *task, L"", L"");
    EXPECT_EQ(static_cast<HRESULT>(folder.ErrorCode()), c.Result) << std::hex << c.Mask;
    const fake::TTaskData* stored = Fake.Task(L"\\Corvane\\Monthly");
    if (c.Result != S_OK) {
      EXPECT_EQ(index, -1) << std::hex << c.Mask;
      EXPECT_EQ(stored, nullptr) << std::hex << c.Mask;
      continue;
    }
    ASSERT_NE(stored, nullptr) << std::hex << c.Mask;
    const fake::TTriggerData& t = *stored->Definition->Triggers.at(0);
    // The service stores the mask exactly as written, with no bits dropped or added.
    EXPECT_EQ(c.Kind == ttMonthlyDow ? t.WeeksOfMonth : t.DaysOfMonth, c.Mask) << std::hex << c.Mask;
    // Deleted so the next case registers "Monthly" anew instead of updating it.
    EXPECT_TRUE(folder.DeleteTask(L"Monthly"));
  }
}

// The names RegisterTaskDefinition documents as refused: a blank at either
// end of the name, "." or ".." for a folder of the path.
TEST_F(Scheduler, TheTaskNamesThePlatformRefuses) {
  TWinTaskFolder& folder = Open();
  constexpr HRESULT kInvalidName = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
  const struct {
    const wchar_t* Name;
    HRESULT Result;
    const wchar_t* Stored;  // where the task is then found
  } cases[] = {
      {L"Back up", S_OK, L"\\Corvane\\Back up"},
      {L"Backup.daily", S_OK, L"\\Corvane\\Backup.daily"},
      {L" Backup", kInvalidName, nullptr},
      {L"Backup ", kInvalidName, nullptr},
      {L".", kInvalidName, nullptr},
      {L"..", kInvalidName, nullptr},
      {L"..\\Backup", kInvalidName, nullptr},
      {L"\\Corvane\\.\\Backup", kInvalidName, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << '"' << c.Name << '"');
    auto task = NewTask();
    const int index = folder.RegisterTask(c.Name, *task, L"", L"");
    EXPECT_EQ(static_cast<HRESULT>(folder.ErrorCode()), c.Result);
    if (c.Result != S_OK) {
      EXPECT_EQ(index, -1);
      // A refused name must leave nothing behind. The root folder is checked too, since
      // "..\\Backup" would otherwise land there.
      EXPECT_EQ(folder.TaskCount(), 0);
      EXPECT_TRUE(Fake.Folder(L"\\")->Tasks.empty());
      continue;
    }
    EXPECT_GE(index, 0);
    EXPECT_NE(Fake.Task(c.Stored), nullptr);
    // Deletion by the same name proves the stored task is the one listed.
    EXPECT_TRUE(folder.DeleteTask(c.Name));
  }
}

// The repetition pattern as the platform documents it: an interval of 1
// minute to 31 days, a duration of at least 1 minute or none (indefinitely),
// and a duration only beside an interval.
TEST_F(Scheduler, TheRepetitionTakesWhatThePlatformDocuments) {
  TWinTaskFolder& folder = Open();
  constexpr HRESULT kInvalidValue = static_cast<HRESULT>(0x80041318);  // SCHED_E_INVALIDVALUE
  constexpr HRESULT kMissingNode = static_cast<HRESULT>(0x80041319);   // SCHED_E_MISSINGNODE
  const struct {
    const wchar_t *Interval, *Duration;
    HRESULT Result;
  } cases[] = {
      {L"", L"", S_OK},
      {L"PT1M", L"", S_OK},
      {L"PT90M", L"PT8H", S_OK},
      {L"P31D", L"P365D", S_OK},
      {L"P4W3D", L"", S_OK},
      {L"P1M", L"", S_OK},  // a month is at most 31 days
      {L"PT59S", L"", kInvalidValue},
      {L"PT0.5M", L"", kInvalidValue},
      {L"P31DT1S", L"", kInvalidValue},
      {L"P32D", L"", kInvalidValue},
      {L"P1Y", L"", kInvalidValue},
      {L"PT1H", L"PT1M", S_OK},
      {L"PT1H", L"PT59S", kInvalidValue},
      {L"", L"PT1H", kMissingNode},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "every " << c.Interval << " for " << c.Duration);
    auto task = NewTask();
    TComPtr<IRepetitionPattern> repetition;
    ASSERT_EQ(task->Triggers(0).TaskTrigger()->get_Repetition(&repetition), S_OK);
    // Straight to the platform's properties, past our own conversion.
    ASSERT_EQ(repetition->put_Interval(TBStr(c.Interval).Get()), S_OK);
    ASSERT_EQ(repetition->put_Duration(TBStr(c.Duration).Get()), S_OK);
    const int index = folder.RegisterTask(L"Repeated", *task, L"", L"");
    EXPECT_EQ(static_cast<HRESULT>(folder.ErrorCode()), c.Result);
    const fake::TTaskData* stored = Fake.Task(L"\\Corvane\\Repeated");
    if (c.Result != S_OK) {
      EXPECT_EQ(index, -1);
      EXPECT_EQ(stored, nullptr);
      continue;
    }
    ASSERT_NE(stored, nullptr);
    // The service keeps both strings verbatim, with no normalising (P4W3D stays P4W3D).
    EXPECT_EQ(stored->Definition->Triggers.at(0)->Interval, c.Interval);
    EXPECT_EQ(stored->Definition->Triggers.at(0)->Duration, c.Duration);
    EXPECT_TRUE(folder.DeleteTask(L"Repeated"));
  }
}

TEST_F(Scheduler, TasksAreFoundWhateverTheCaseAndHiddenOnesAreNotListed) {
  TWinTaskFolder& folder = Open();
  auto visible = NewTask();
  auto hidden = NewTask();
  hidden->Settings().SetHidden(true);
  EXPECT_EQ(folder.RegisterTask(L"Backup Anna", *visible, L"", L""), 0);
  // The hidden task is registered (the service holds it), but RegisterTask returns -1 because the
  // folder's list leaves hidden tasks out.
  EXPECT_EQ(folder.RegisterTask(L"Hidden", *hidden, L"", L""), -1);
  EXPECT_NE(Fake.Task(L"\\Corvane\\Hidden"), nullptr);
  EXPECT_EQ(folder.TaskCount(), 1);
  // Lookup ignores case but needs the whole name: "Backup" does not match "Backup Anna".
  EXPECT_EQ(folder.IndexOfTask(L"BACKUP anna"), 0);
  EXPECT_EQ(folder.IndexOfTask(L"Backup"), -1);
  // GetTasks is always asked with flags of 0, and items are indexed with a VT_I4.
  for (const auto& call : Fake.CallsOf(L"ITaskFolder.GetTasks")) EXPECT_EQ(call.Args[0].Value, L"0");
  for (const auto& call : Fake.CallsOf(L"IRegisteredTaskCollection.get_Item")) EXPECT_EQ(call.Args[0].Type, VT_I4);
}

TEST_F(Scheduler, DeletingAMissingTaskGivesTheServicesCode) {
  TWinTaskFolder& folder = Open();
  EXPECT_FALSE(folder.DeleteTask(L"Nothing"));
  EXPECT_EQ(folder.ErrorCode(), 0x80070002u);
  EXPECT_EQ(folder.ErrorMessage(), SysErrorMessageOrCode(0x80070002));
  auto task = NewTask();
  ASSERT_EQ(folder.RegisterTask(L"Backup", *task, L"", L""), 0);
  // The name is matched regardless of case. A success clears both the code and the message left by
  // the failure above.
  EXPECT_TRUE(folder.DeleteTask(L"backup"));
  EXPECT_EQ(folder.ErrorCode(), 0u);
  EXPECT_EQ(folder.ErrorMessage(), L"");
  EXPECT_EQ(folder.TaskCount(), 0);
}

TEST_F(Scheduler, SubfoldersCreatedListedAndDeleted) {
  TWinTaskFolder& folder = Open();
  EXPECT_EQ(folder.CreateFolder(L"B"), 0);
  // The result is the index in the folder's list, and that list keeps creation order: "B" stays at
  // 0 although "A" sorts first.
  EXPECT_EQ(folder.CreateFolder(L"A"), 1);
  const auto creates = Fake.CallsOf(L"ITaskFolder.CreateFolder");
  // The security descriptor goes out as a BSTR, as in RegisterTaskDefinition.
  EXPECT_EQ(creates[0].Args[1].Type, VT_BSTR);
  EXPECT_EQ(folder.FolderCount(), 2);
  EXPECT_EQ(folder.IndexOfFolder(L"a"), 1);
  EXPECT_EQ(folder.Folders(0).Path(), L"\\Corvane\\B");
  // A duplicate name fails with the service's code, even in a different case.
  EXPECT_EQ(folder.CreateFolder(L"A"), -1);
  EXPECT_EQ(folder.ErrorCode(), 0x800700B7u);
  EXPECT_TRUE(folder.DeleteFolder(L"B"));
  EXPECT_EQ(folder.FolderCount(), 1);
  // Deleting the folder a second time gives the not-found code of the service.
  EXPECT_FALSE(folder.DeleteFolder(L"B"));
  EXPECT_EQ(folder.ErrorCode(), 0x80070002u);
}

TEST_F(Scheduler, ARefreshFailingPartWayKeepsCountsAndListsTogether) {
  TWinTaskFolder& folder = Open();
  for (const wchar_t* name : {L"One", L"Two", L"Three"}) {
    auto task = NewTask();
    ASSERT_GE(folder.RegisterTask(name, *task, L"", L""), 0);
  }
  folder.CreateFolder(L"Sub");
  // From here, the fake fails the collection's get_Item with E_OUTOFMEMORY partway through the
  // listing.
  Fake.Fail(L"IRegisteredTaskCollection.get_Item", E_OUTOFMEMORY, 2);
  EXPECT_EQ(folder.Refresh(), E_OUTOFMEMORY);
  EXPECT_EQ(folder.ErrorCode(), static_cast<uint32_t>(E_OUTOFMEMORY));
  // TaskCount and NumberOfTasks agree with the list as actually read, which is "One" only. Neither
  // keeps the three tasks the service holds.
  EXPECT_EQ(folder.TaskCount(), 1);
  EXPECT_EQ(folder.NumberOfTasks(), 1);
  EXPECT_EQ(folder.Tasks(0).TaskName(), L"One");
  // An index past what was read raises EWinTaskError instead of reading a stale or empty entry.
  EXPECT_THROW(folder.Tasks(1), EWinTaskError);
  // The subfolder "Sub" exists in the service, but no folders are listed after the failed refresh.
  EXPECT_EQ(folder.FolderCount(), 0);
  EXPECT_THROW(folder.Folders(0), EWinTaskError);
}

TEST_F(Scheduler, ADefinitionReachesTheServiceOnlyWhenRegisteredAgain) {
  TWinTaskFolder& folder = Open();
  auto task = NewTask();
  task->SetDescription(L"first");
  ASSERT_EQ(folder.RegisterTask(L"Backup", *task, L"", L""), 0);
  // RegisterTask sends the definition as it is at that moment. Later edits to the local object do
  // not follow.
  task->SetDescription(L"changed after");
  EXPECT_EQ(Fake.Task(L"\\Corvane\\Backup")->Definition->Description, L"first");
  TWinRegisteredTask& registered = folder.Tasks(0);
  // The registered task's definition is also local: the edit is not seen by the service until it
  // is registered again below.
  registered.Definition().SetDescription(L"edited");
  EXPECT_EQ(Fake.Task(L"\\Corvane\\Backup")->Definition->Description, L"first");
  EXPECT_EQ(registered.Definition().TriggerCount(), 1);  // read when listed
  ASSERT_EQ(folder.RegisterTask(L"Backup", registered.Definition(), L"", L""), 0);
  EXPECT_EQ(Fake.Task(L"\\Corvane\\Backup")->Definition->Description, L"edited");
}

TEST_F(Scheduler, RunStopEnableAndTheRunData) {
  TWinTaskFolder& folder = Open();
  auto task = NewTask();
  // A quoted path containing spaces. IndexOfApp below must still find the file name inside it.
  task->Actions(0).SetExecPath(L"\"C:\\Program Files\\Corvane\\CorvaneMail.exe\"");
  ASSERT_EQ(folder.RegisterTask(L"Backup", *task, L"", L""), 0);
  fake::TTaskData& data = *Fake.Task(L"\\Corvane\\Backup");
  TWinRegisteredTask& registered = folder.Tasks(0);
  EXPECT_EQ(registered.TaskIndex(), 0);
  EXPECT_EQ(registered.Status(), tsReady);
  registered.Run();
  const auto runs = Fake.CallsOf(L"IRegisteredTask.Run");
  ASSERT_EQ(runs.size(), 1u);
  // Run sends one VT_UI1 argument of 0, and Stop sends flags of 0.
  EXPECT_EQ(runs[0].Args[0].Type, VT_UI1);
  EXPECT_EQ(runs[0].Args[0].Value, L"0");
  EXPECT_EQ(registered.Status(), tsRunning);
  EXPECT_EQ(registered.StatusAsString(), L"Running");
  registered.Stop();
  EXPECT_EQ(Fake.CallsOf(L"IRegisteredTask.Stop")[0].Args[0].Value, L"0");
  EXPECT_EQ(registered.Status(), tsReady);
  registered.SetEnabled(false);
  EXPECT_EQ(registered.Status(), tsDisabled);
  EXPECT_FALSE(registered.Enabled());

  // The run data is changed in the fake's store, and the same registered object reports the new
  // values. It is read from the service on each call, not copied at listing time.
  data.LastRunTime = 0;
  data.NextRunTime = At(1999, 12, 31, 23, 0);
  data.LastTaskResult = 0x20000004;
  data.NumberOfMissedRuns = 3;
  data.State = static_cast<TASK_STATE>(5);
  EXPECT_EQ(registered.LastRunTimeAsString(), L"");
  // Both a zero and a 1999 time show as an empty string; a time in 2024 is formatted by
  // TaskDateToStr.
  EXPECT_EQ(registered.NextRunTimeAsString(), L"");
  EXPECT_EQ(registered.LastResult(), 0x20000004);
  EXPECT_EQ(registered.NumberOfMissedRuns(), 3);
  // State 5 lies outside the known states and reads as tsUnknown.
  EXPECT_EQ(registered.Status(), tsUnknown);
  data.NextRunTime = At(2024, 3, 1, 8, 30);
  EXPECT_EQ(registered.NextRunTimeAsString(), TaskDateToStr(At(2024, 3, 1, 8, 30)));
  EXPECT_EQ(registered.Path(), L"\\Corvane\\Backup");
  // The match ignores case and looks at the file name inside the quoted path.
  EXPECT_EQ(registered.IndexOfApp(L"corvanemail.exe"), 0);

  Fake.Fail(L"IRegisteredTask.Run", static_cast<HRESULT>(0x80041326));
  try {
    // A failing Run raises EOleSysError with the service's code instead of returning silently.
    registered.Run();
    ADD_FAILURE() << "no error";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), static_cast<HRESULT>(0x80041326));
  }
}

TEST(ErrorTexts, TheTaskSchedulersCodesHaveTextsOfTheirOwn) {
  for (uint32_t code : {0x80041315u, 0x80041318u, 0x80041319u, 0xA0001322u}) {
    const std::wstring text = TaskSchedErrorMessage(static_cast<HRESULT>(code));
    EXPECT_FALSE(text.empty());
    // These codes get a text of their own. Text built from the "Error code" fallback would show
    // they were not recognised.
    EXPECT_EQ(text.find(L"Error code"), std::wstring::npos) << std::hex << code;
  }
  // Codes the scheduler does not know of its own get the same text as SysErrorMessageOrCode.
  EXPECT_EQ(TaskSchedErrorMessage(E_ACCESSDENIED), SysErrorMessageOrCode(static_cast<uint32_t>(E_ACCESSDENIED)));
}

}  // namespace
