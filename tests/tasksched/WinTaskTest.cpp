// Task definitions through the service's interfaces: what is written where,
// what the kinds of trigger take, what reaches the service and what not, and
// the compatibility level a new task gets.
#include <gtest/gtest.h>

#include "platform/ComObj.h"
#include "tasksched/WinTask.h"
#include "tests/tasksched/TaskTestHelpers.h"

using namespace tasktest;

namespace {

// Fixture over the fake task service: each test builds definitions on Fake, then checks the
// recorded interface calls, by method name and first argument, to see what reached the service.
class Definitions : public TFakeServiceTest {
protected:
  // Refresh is needed before use because a task reads its triggers only there (see the Refresh
  // test below); a fresh definition therefore starts with no triggers and no actions.
  std::unique_ptr<TWinTask> NewTask() {
    auto task = std::make_unique<TWinTask>(NewDefinition(Fake));
    task->Refresh();
    return task;
  }
  // The values a method was given, in order.
  std::vector<std::wstring> Written(const wchar_t* Method) const {
    std::vector<std::wstring> values;
    // A call without arguments adds an empty text, so the vector keeps one entry per call and its
    // size counts the calls.
    for (const auto& call : Fake.CallsOf(Method)) values.push_back(call.Args.empty() ? L"" : call.Args[0].Value);
    return values;
  }
  // Only property setters count, that is method names containing ".put_"; reads (get_) and calls
  // such as Create or Remove do not.
  bool AnyWrite() const {
    for (const auto& call : Fake.Calls())
      if (call.Method.find(L".put_") != std::wstring::npos) return true;
    return false;
  }
};

using TTexts = std::vector<std::wstring>;

// Each case pairs a write with a kind for which it must be dropped. Either the value lies outside
// its mask or range: zero masks, day bit 128 beyond seven days, month bit 4096 beyond twelve
// months, week bit 32 beyond five weeks, zero or negative intervals. Or the kind has no such
// property at all.
TEST_F(Definitions, WritesOutOfRangeOrForAnotherKindReachNothing) {
  const struct {
    const char* Name;
    TWinTaskTriggerType Kind;
    void (*Write)(TWinTaskTrigger&);
  } cases[] = {
      {"days of week 0", ttWeekly, [](TWinTaskTrigger& t) { t.SetDaysOfWeek(0); }},
      {"days of week 128", ttMonthlyDow, [](TWinTaskTrigger& t) { t.SetDaysOfWeek(128); }},
      {"months 4096", ttMonthly, [](TWinTaskTrigger& t) { t.SetMonthsOfYear(4096); }},
      {"months 0", ttMonthlyDow, [](TWinTaskTrigger& t) { t.SetMonthsOfYear(0); }},
      {"weeks of month 32", ttMonthlyDow, [](TWinTaskTrigger& t) { t.SetWeeksOfMonth(32); }},
      {"weeks of month 0", ttMonthlyDow, [](TWinTaskTrigger& t) { t.SetWeeksOfMonth(0); }},
      {"days of month 0", ttMonthly, [](TWinTaskTrigger& t) { t.SetDaysOfMonth(0); }},
      {"days interval 0", ttDaily, [](TWinTaskTrigger& t) { t.SetDaysInterval(0); }},
      {"weeks interval -1", ttWeekly, [](TWinTaskTrigger& t) { t.SetWeeksInterval(-1); }},
      {"delay of a daily trigger", ttDaily, [](TWinTaskTrigger& t) { t.SetDelay(60); }},
      {"delay of a registration trigger", ttRegistration, [](TWinTaskTrigger& t) { t.SetDelay(60); }},
      {"random delay of a boot trigger", ttBoot, [](TWinTaskTrigger& t) { t.SetRandomDelay(60); }},
      {"days of week of a daily trigger", ttDaily, [](TWinTaskTrigger& t) { t.SetDaysOfWeek(3); }},
      {"days of month of a weekly trigger", ttWeekly, [](TWinTaskTrigger& t) { t.SetDaysOfMonth(3); }},
      {"last day of a weekly trigger", ttWeekly, [](TWinTaskTrigger& t) { t.SetRunOnLastDayOfMonth(true); }},
      {"logon user of a boot trigger", ttBoot, [](TWinTaskTrigger& t) { t.SetLogonUserId(L"anna"); }},
      {"subscription of a logon trigger", ttLogon, [](TWinTaskTrigger& t) { t.SetSubscription(L"<q/>"); }},
  };
  // A new task and trigger per case keeps earlier writes out of the log. ClearCalls after
  // NewTrigger drops the setters issued by creating the trigger itself, so only the case's own
  // write is checked.
  for (const auto& c : cases) {
    auto task = NewTask();
    TWinTaskTrigger& trigger = task->NewTrigger(c.Kind);
    Fake.ClearCalls();
    c.Write(trigger);
    EXPECT_FALSE(AnyWrite()) << c.Name;
  }
}

// A boot trigger has none of these properties. The getters answer zero, empty or false locally,
// and the empty call log proves no get_ went to the service.
TEST_F(Definitions, KindBoundReadsOnOtherKindsAskNothing) {
  auto task = NewTask();
  TWinTaskTrigger& trigger = task->NewTrigger(ttBoot);
  Fake.ClearCalls();
  EXPECT_EQ(trigger.DaysOfWeek(), 0u);
  EXPECT_EQ(trigger.DaysOfMonth(), 0u);
  EXPECT_EQ(trigger.RandomDelay(), 0u);
  EXPECT_EQ(trigger.LogonUserId(), L"");
  EXPECT_FALSE(trigger.RunOnLastWeekOfMonth());
  EXPECT_TRUE(Fake.Calls().empty());
}

// Seconds go out as duration text: 90 s is 1 min 30 s, written PT1M30S, and 3600 s is PT1H. The
// weekday mask travels as a 16-bit integer variant, 127 being all seven day bits.
TEST_F(Definitions, ValuesInRangeReachTheKindsInterface) {
  auto task = NewTask();
  TWinTaskTrigger& weekly = task->NewTrigger(ttWeekly);
  weekly.SetDaysOfWeek(127);
  weekly.SetWeeksInterval(2);
  weekly.SetRandomDelay(90);
  TWinTaskTrigger& logon = task->NewTrigger(ttLogon);
  logon.SetDelay(3600);
  const auto calls = Fake.CallsOf(L"IWeeklyTrigger.put_DaysOfWeek");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Args[0].Type, VT_I2);
  EXPECT_EQ(calls[0].Args[0].Value, L"127");
  EXPECT_EQ(Written(L"IWeeklyTrigger.put_RandomDelay"), TTexts{L"PT1M30S"});
  EXPECT_EQ(Written(L"ILogonTrigger.put_Delay"), TTexts{L"PT1H"});
  // Both getters read back the values just written through the same kind interfaces.
  EXPECT_EQ(weekly.WeeksInterval(), 2);
  EXPECT_EQ(logon.Delay(), 3600u);
}

// The last day and the last week are bits of the documented masks and, besides,
// flags of their own; a trigger holds exactly the days and weeks last written.
TEST_F(Definitions, TheLastDayAndTheLastWeekTravelInTheMaskAndAsFlags) {
  // 0x80000001 sets day 1 plus the high last-day bit. Sent as a signed 32-bit value it reads
  // -2147483647, and the same bit is also written separately as RunOnLastDayOfMonth true.
  auto task = NewTask();
  TWinTaskTrigger& monthly = task->NewTrigger(ttMonthly);
  monthly.SetDaysOfMonth(0x80000001u);
  EXPECT_EQ(Written(L"IMonthlyTrigger.put_DaysOfMonth"), TTexts{L"-2147483647"});
  EXPECT_EQ(Written(L"IMonthlyTrigger.put_RunOnLastDayOfMonth"), TTexts{L"true"});
  EXPECT_EQ(monthly.DaysOfMonth(), 0x80000001u);
  EXPECT_TRUE(monthly.RunOnLastDayOfMonth());
  const struct {
    uint32_t Before, After;
  } days[] = {{0x4000u, 0x80000000u}, {0x80004000u, 0x80000000u}, {0x80000000u, 0x4u}, {0x80004000u, 0x4000u}};
  for (const auto& c : days) {
    monthly.SetDaysOfMonth(c.Before);
    monthly.SetDaysOfMonth(c.After);
    EXPECT_EQ(monthly.DaysOfMonth(), c.After) << std::hex << c.Before << " to " << c.After;
    EXPECT_EQ(monthly.RunOnLastDayOfMonth(), (c.After & 0x80000000u) != 0) << std::hex << c.After;
  }

  TWinTaskTrigger& byWeekday = task->NewTrigger(ttMonthlyDow);
  // 0x12 is 18: week bit 0x02 plus the last-week bit 0x10, so RunOnLastWeekOfMonth reads true.
  byWeekday.SetWeeksOfMonth(0x12);
  EXPECT_EQ(Written(L"IMonthlyDOWTrigger.put_WeeksOfMonth"), TTexts{L"18"});
  EXPECT_EQ(byWeekday.WeeksOfMonth(), 0x12u);
  EXPECT_TRUE(byWeekday.RunOnLastWeekOfMonth());
  const struct {
    uint32_t Before, After;
  } weeks[] = {{0x02u, 0x10u}, {0x12u, 0x10u}, {0x10u, 0x01u}, {0x1Fu, 0x04u}, {0x12u, 0x02u}};
  for (const auto& c : weeks) {
    byWeekday.SetWeeksOfMonth(c.Before);
    byWeekday.SetWeeksOfMonth(c.After);
    EXPECT_EQ(byWeekday.WeeksOfMonth(), c.After) << std::hex << c.Before << " to " << c.After;
    EXPECT_EQ(byWeekday.RunOnLastWeekOfMonth(), (c.After & 0x10u) != 0) << std::hex << c.After;
  }
}

// A new trigger starts at the local time of its creation, checked within five seconds (5/86400 of
// a day in TDateTime units), and is written without a zone.
TEST_F(Definitions, ANewTriggerStartsNowAndOnlyALogonTriggerTakesTheUser) {
  auto task = NewTask();
  task->SetUserId(L"PC\\anna");
  SYSTEMTIME now{};
  GetLocalTime(&now);
  TWinTaskTrigger& daily = task->NewTrigger(ttDaily);
  EXPECT_NEAR(daily.StartTime(), EncodeSystemTime(now), 5.0 / 86400);
  EXPECT_FALSE(daily.UseTimeZone());
  // 19 characters is exactly yyyy-mm-ddThh:nn:ss, with no offset appended.
  EXPECT_EQ(daily.StartTimeBoundary().size(), 19u);  // no zone part
  // Only the logon kind copies the task's user id, with exactly one put_UserId; the daily trigger
  // still reads empty.
  TWinTaskTrigger& logon = task->NewTrigger(ttLogon);
  EXPECT_EQ(logon.LogonUserId(), L"PC\\anna");
  EXPECT_EQ(Fake.CallsOf(L"ILogonTrigger.put_UserId").size(), 1u);
  EXPECT_EQ(daily.LogonUserId(), L"");
}

// The triggers are added straight to the definition, not through TWinTask. Refresh builds the list
// from the collection, and the offset in the second boundary alone sets UseTimeZone.
TEST_F(Definitions, RefreshAttachesTheTriggersInOrderWithTheirZoneFlag) {
  const auto definition = NewDefinition(Fake);
  NewRawTrigger(definition, TASK_TRIGGER_TIME, L"2024-03-01T08:30:00");
  NewRawTrigger(definition, TASK_TRIGGER_WEEKLY, L"2024-03-01T08:30:00+01:00");
  TWinTask task(definition);
  EXPECT_EQ(task.TriggerCount(), 0);  // read by Refresh only
  task.Refresh();
  ASSERT_EQ(task.TriggerCount(), 2);
  EXPECT_EQ(task.Triggers(0).TriggerType(), ttTime);
  EXPECT_FALSE(task.Triggers(0).UseTimeZone());
  EXPECT_EQ(task.Triggers(1).TriggerType(), ttWeekly);
  EXPECT_TRUE(task.Triggers(1).UseTimeZone());
  std::vector<std::wstring> positions;
  // The collection is addressed one-based: items 1 and 2 were fetched for positions 0 and 1.
  for (const auto& call : Fake.CallsOf(L"ITriggerCollection.get_Item")) positions.push_back(call.Args[0].Value);
  EXPECT_EQ(positions, (TTexts{L"1", L"2"}));
  // Position 2 lies past both triggers, so it raises EWinTaskError.
  EXPECT_THROW(task.Triggers(2), EWinTaskError);
}

// Zero-based positions become one-based Remove calls. Out-of-range positions (-1 and the count)
// return true without calling Remove and change nothing.
TEST_F(Definitions, DeletingRemovesTheOneBasedPositionOrNothing) {
  auto task = NewTask();
  task->NewTrigger(ttDaily);
  task->NewTrigger(ttWeekly);
  EXPECT_TRUE(task->DeleteTrigger(-1));
  EXPECT_TRUE(task->DeleteTrigger(task->TriggerCount()));
  EXPECT_FALSE(Fake.Called(L"ITriggerCollection.Remove"));
  EXPECT_EQ(task->TriggerCount(), 2);

  EXPECT_TRUE(task->DeleteTrigger(1));
  const auto calls = Fake.CallsOf(L"ITriggerCollection.Remove");
  ASSERT_EQ(calls.size(), 1u);
  // Deleting position 1 sends item 2 as a 32-bit integer variant.
  EXPECT_EQ(calls[0].Args[0].Type, VT_I4);
  EXPECT_EQ(calls[0].Args[0].Value, L"2");
  ASSERT_EQ(task->TriggerCount(), 1);
  EXPECT_EQ(task->Triggers(0).TriggerType(), ttDaily);

  // When the service refuses Remove, DeleteTrigger and DeleteAction return false, and the local
  // list keeps its item.
  Fake.Fail(L"ITriggerCollection.Remove", E_ACCESSDENIED);
  EXPECT_FALSE(task->DeleteTrigger(0));
  EXPECT_EQ(task->TriggerCount(), 1);

  task->NewAction(taExec);
  Fake.Fail(L"IActionCollection.Remove", E_FAIL);
  EXPECT_FALSE(task->DeleteAction(0));
  EXPECT_EQ(task->ActionCount(), 1);
}

// A creation refused by the service raises EOleSysError and adds nothing locally; the selected
// action stays -1, meaning none.
TEST_F(Definitions, ARefusedCreationLeavesNoItem) {
  auto task = NewTask();
  Fake.Fail(L"ITriggerCollection.Create", E_INVALIDARG);
  Fake.Fail(L"IActionCollection.Create", E_INVALIDARG);
  EXPECT_THROW(task->NewTrigger(ttDaily), EOleSysError);
  EXPECT_THROW(task->NewAction(taExec), EOleSysError);
  EXPECT_EQ(task->TriggerCount(), 0);
  EXPECT_EQ(task->ActionCount(), 0);
  EXPECT_EQ(task->SelectedAction(), -1);
}

// Hours and minutes become duration text: 36 h is one day plus 12 h, P1DT12H, and 90 min is
// PT1H30M. For expiry, -1 writes the empty text and reads back as -1, while 0 writes PT0S.
TEST_F(Definitions, SettingsInHoursAndMinutesAsDurations) {
  auto task = NewTask();
  TWinTaskSettings& settings = task->Settings();
  const struct {
    int32_t Hours;
    const wchar_t* Text;
  } expiry[] = {{-1, L""}, {0, L"PT0S"}, {2, L"PT2H"}, {36, L"P1DT12H"}};
  for (const auto& c : expiry) {
    settings.SetDeleteExpiredTaskAfter(c.Hours);
    EXPECT_EQ(Written(L"ITaskSettings.put_DeleteExpiredTaskAfter").back(), c.Text);
    EXPECT_EQ(settings.DeleteExpiredTaskAfter(), c.Hours);
  }
  settings.SetExecutionTimeLimit(36);
  EXPECT_EQ(Written(L"ITaskSettings.put_ExecutionTimeLimit"), TTexts{L"P1DT12H"});
  EXPECT_EQ(settings.ExecutionTimeLimit(), 36u);
  settings.SetRestartInterval(90);
  EXPECT_EQ(Written(L"ITaskSettings.put_RestartInterval"), TTexts{L"PT1H30M"});
  EXPECT_EQ(settings.RestartInterval(), 90u);
  // The idle wait timeout is in seconds; 25 hours round-trip unchanged.
  settings.IdleSettings().SetWaitTimeout(25 * 3600);
  EXPECT_EQ(settings.IdleSettings().WaitTimeout(), 25u * 3600);
  settings.SetPriority(tpHigher);
  // tpHigher is written as platform priority 3.
  EXPECT_EQ(Written(L"ITaskSettings.put_Priority"), TTexts{L"3"});
  settings.SetWakeToRun(true);
  EXPECT_EQ(Written(L"ITaskSettings.put_WakeToRun"), TTexts{L"true"});
  EXPECT_TRUE(settings.WakeToRun());
}

// The seam scope installs a fixed local zone until the test ends. The registration date is written
// as local time without an offset and reads back within 1e-8 of a day.
TEST_F(Definitions, RegistrationAndPrincipal) {
  auto task = NewTask();
  TFixedTimeZone zone;
  fake::TSeamScope<ILocalTimeZone> scope(SetLocalTimeZone, &zone);
  task->SetDate(At(2024, 7, 1, 12, 30));
  EXPECT_EQ(Written(L"IRegistrationInfo.put_Date"), TTexts{L"2024-07-01T12:30:00"});
  EXPECT_NEAR(task->Date(), At(2024, 7, 1, 12, 30), 1e-8);
  task->SetUserData(L"CorvaneMail-default");
  EXPECT_EQ(Written(L"ITaskDefinition.put_Data"), TTexts{L"CorvaneMail-default"});
  task->SetLogonType(ltTokenPassword);
  EXPECT_EQ(task->LogonType(), ltTokenPassword);
  task->SetHighestRunLevel(true);
  EXPECT_TRUE(task->HighestRunLevel());
  EXPECT_EQ(task->CompatibilityAsString(), L"Windows Vista");  // a new definition's level 2
}

// SetXmlText replaces the whole definition with the saved text. The later description, trigger and
// action are lost, leaving the saved counts: one trigger and no action.
TEST_F(Definitions, WritingTheXmlReplacesTheWholeDefinition) {
  auto task = NewTask();
  task->SetDescription(L"before");
  task->NewTrigger(ttDaily);
  const std::wstring xml = task->XmlText();
  task->SetDescription(L"after");
  task->NewTrigger(ttWeekly);
  task->NewAction(taExec);
  task->SetXmlText(xml);
  EXPECT_EQ(task->Description(), L"before");
  EXPECT_EQ(task->TriggerCount(), 1);
  EXPECT_EQ(task->ActionCount(), 0);
}

// Only a leading quoted part is taken out. Inside it a doubled quote stands for one quote, and
// text after the closing quote is dropped. An unclosed quote, or a quote not at the start, leaves
// the text unchanged.
TEST(ProgramPaths, EnclosingQuotesGo) {
  const struct {
    const wchar_t* Path;
    const wchar_t* Result;
  } cases[] = {
      {L"C:\\Corvane\\CorvaneMail.exe", L"C:\\Corvane\\CorvaneMail.exe"},
      {L"\"C:\\Program Files\\Corvane\\CorvaneMail.exe\"", L"C:\\Program Files\\Corvane\\CorvaneMail.exe"},
      {L"\"C:\\A B\\x.exe\" /force", L"C:\\A B\\x.exe"},
      {L"\"a\"\"b\"", L"a\"b"},
      {L"\"\"x\"\"", L"\"x\""},  // empty quoted reading: the inside as it stands
      {L"\"abc", L"\"abc"},      // never closed
      {L"\"\"", L""},
      {L"", L""},
      {L"x\"y\"", L"x\"y\""},
  };
  for (const auto& c : cases) EXPECT_EQ(DequotePath(c.Path), c.Result) << c.Path;
}

// Five actions in fixed order: positions 1, 2 and 4 are exec actions, position 0 is a message and
// position 3 a mail action. Only exec actions get a path, and the one at position 2 is quoted.
class ExecActions : public Definitions {
protected:
  void SetUp() override {
    FTask = NewTask();
    for (const auto& [type, path] : std::vector<std::pair<TWinTaskActionType, std::wstring>>{
             {taMessage, L""},
             {taExec, L"C:\\Tools\\XCorvaneMail.exe"},
             {taExec, L"\"C:\\Program Files\\Corvane\\CorvaneMail.exe\""},
             {taMail, L""},
             {taExec, L"corvanelaunch.EXE"}}) {
      TWinTaskAction& action = FTask->NewAction(type);
      if (type == taExec) action.SetExecPath(path);
    }
  }
  // The task is released before the base fixture's teardown runs.
  void TearDown() override {
    FTask.reset();
    Definitions::TearDown();
  }
  std::unique_ptr<TWinTask> FTask;
};

// Matching ignores case and uses the dequoted path, either whole or as a trailing part after a
// path separator. So a bare file name does not match at position 1, whose file name merely ends
// with it. Each lookup also sets SelectedAction to the result, -1 included.
TEST_F(ExecActions, FoundByTheirProgramsNameOrPath) {
  const struct {
    const wchar_t* Filter;
    int Index;
  } cases[] = {
      {L"CorvaneMail.exe", 2},  // not "XCorvaneMail.exe" before it
      {L"XCorvaneMail.exe", 1},
      {L"corvane\\corvanemail.EXE", 2},
      {L"C:\\Program Files\\Corvane\\CorvaneMail.exe", 2},
      {L"CorvaneLaunch.exe", 4},
      {L"Mail.exe", -1},
      {L"", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FTask->IndexOfApp(c.Filter), c.Index) << c.Filter;
    EXPECT_EQ(FTask->SelectedAction(), c.Index) << c.Filter;
  }
}

// The search returns the first exec action at or after the start. A negative start behaves like 0,
// and a start past the last action gives -1. SelectedAction follows each result.
TEST_F(ExecActions, TheNextExecActionFromAnIndex) {
  const struct { int From, Index; } cases[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, -1}, {99, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(FTask->IndexOfNextExecAction(c.From), c.Index) << c.From;
    EXPECT_EQ(FTask->SelectedAction(), c.Index);
  }
}

// The path reads back dequoted. Exec properties on another kind raise EOleSysError with
// E_NOINTERFACE.
TEST_F(ExecActions, ProgramPropertiesServeExecActionsOnly) {
  EXPECT_EQ(FTask->Actions(2).ExecPath(), L"C:\\Program Files\\Corvane\\CorvaneMail.exe");
  EXPECT_EQ(FTask->Actions(3).ActionType(), taMail);
  EXPECT_EQ(FTask->Actions(3).ActionTypeAsString(), L"Send an email");
  try {
    FTask->Actions(0).Arguments();
    ADD_FAILURE() << "no error";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), E_NOINTERFACE);
  }
}

// The level follows the reported platform and version: the non-NT platform gives tcAT, 5.1 gives
// tcXP, 6.0 gives tcVista, 6.1 and 6.3 give tcWin7, and 10 and 11 give tcWin10.
TEST(Compatibility, FromTheRealWindowsVersion) {
  fake::TFakeTaskService service;
  fake::TFakeTaskSchedSystem system(service);
  fake::TSeamScope<ITaskSchedSystem> scope(SetTaskSchedSystem, &system);
  const struct {
    DWORD Platform, Major, Minor;
    TWinTaskCompatibility Level;
  } cases[] = {{VER_PLATFORM_WIN32_WINDOWS, 4, 90, tcAT}, {VER_PLATFORM_WIN32_NT, 5, 1, tcXP},
               {VER_PLATFORM_WIN32_NT, 6, 0, tcVista},    {VER_PLATFORM_WIN32_NT, 6, 1, tcWin7},
               {VER_PLATFORM_WIN32_NT, 6, 3, tcWin7},     {VER_PLATFORM_WIN32_NT, 10, 0, tcWin10},
               {VER_PLATFORM_WIN32_NT, 11, 0, tcWin10}};
  for (const auto& c : cases) {
    system.PlatformId = c.Platform;
    system.MajorVersion = c.Major;
    system.MinorVersion = c.Minor;
    EXPECT_EQ(SystemCompatibility(), c.Level) << c.Major << "." << c.Minor;
  }
}

}  // namespace
