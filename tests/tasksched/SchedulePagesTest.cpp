// The wizard's schedule pages against the in-process service: what each kind
// writes and reads back after registration, the kinds that cannot be shown,
// the delays as number and unit, the fallbacks for empty choices, the end
// and start boundaries, and a change of kind.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "tasksched/SchedulePages.h"
#include "tests/tasksched/TaskTestHelpers.h"

using namespace tasktest;

namespace {

// The values a kind's page shows, as one text to compare.
std::string Describe(const TSchedulePages& P) {
  // Fields of other kinds are left out, so pages that differ only in what their kind ignores give
  // the same text.
  std::ostringstream s;
  s << "cycle " << P.Cycle << " enabled " << P.Enabled;
  // An event without "Activate:" has no start to come back.
  if (P.Activate || P.Cycle < ckLogon) s << " start " << std::fixed << P.StartDate + P.StartTime;
  switch (P.Cycle) {
    // Days counts only when EveryDay is off, so 0 is printed otherwise.
    case ckDaily: s << " every day " << P.EveryDay << " days " << (P.EveryDay ? 0 : P.Days); break;
    case ckWeekly: s << " weeks " << P.Weeks << " days " << P.WeekDays; break;
    case ckMonthly:
      s << " by day " << P.ByDayOfMonth << " months " << P.Months;
      // A monthly page shows either days of the month or weeks and weekdays, never both.
      if (P.ByDayOfMonth)
        s << " days " << P.MonthDays;
      else
        s << " weeks " << P.MonthWeeks << " weekdays " << P.Weekdays;
      break;
    case ckOneTime:
      s << " random " << P.RandomDelay;
      if (P.RandomDelay) s << " " << P.Random.Value << "/" << P.Random.Unit;
      break;
    // Every kind not named above lands here; the logon kind prints its user, and any other kind
    // prints its query.
    default:
      s << " activate " << P.Activate << " delay " << P.EventDelay;
      if (P.EventDelay) s << " " << P.Delay.Value << "/" << P.Delay.Unit;
      if (P.Cycle == ckLogon)
        s << " user " << std::string(P.LogonUser.begin(), P.LogonUser.end());
      else
        s << " query " << std::string(P.Query.begin(), P.Query.end());
      break;
  }
  const TAdvancedSettings& a = P.AdvSet;
  // The end date, the repetition times and the limit are printed only when they are switched on.
  s << " end " << a.UseEndDate;
  if (a.UseEndDate) s << " " << a.EndDate;
  s << " repeat " << a.RepeatTask;
  if (a.RepeatTask) s << " " << a.MinutesInterval << "/" << a.MinutesDuration << " stop " << a.StopEndDuration;
  s << " limit " << a.UseLimit;
  if (a.UseLimit) s << " " << a.MinutesLimit;
  return s.str();
}

// The fixture works on the folder of TCorvaneFolderTest, with the task scheduler system swapped
// for the fake one for as long as the fixture lives.
class SchedulePages : public TCorvaneFolderTest {
protected:
  // A new task with a program, as the wizard makes one.
  std::unique_ptr<TWinTask> NewTask() {
    auto task = FScheduler->NewTask();
    task->SetUserId(L"PC\\anna");
    task->SetLogonType(ltToken);
    // The task's date is also what the end date offered for a trigger without an end is counted
    // from.
    task->SetDate(At(2026, 3, 1, 10, 0));
    task->NewAction(taExec).SetExecPath(L"C:\\Corvane\\CorvaneSchedule.exe");
    return task;
  }
  // Pages with the defaults of a start at 2026-04-02 08:30.
  static TSchedulePages Defaults() {
    TSchedulePages pages;
    // SetScheduleDefaults is given the start; SetAccount sets the logged-on user.
    SetScheduleDefaults(pages, At(2026, 4, 2, 8, 30));
    SetAccount(pages, true, L"PC\\anna");
    return pages;
  }
  // Registers the task and gives the registered definition.
  TWinTask& Register(TWinTask& Task, const wchar_t* Name = L"Task") {
    // A negative index means registration failed, and ErrorMessage explains why.
    const int index = Folder().RegisterTask(Name, Task, L"", L"");
    EXPECT_GE(index, 0) << Folder().ErrorMessage();
    return Folder().Tasks(index).Definition();
  }
  // The stored trigger of a registered task.
  fake::TTriggerData& Stored(int Trigger = 0, const wchar_t* Name = L"Task") {
    // Stored reads the fake's data directly rather than through the wrapper; at() throws when the
    // trigger does not exist.
    return *Fake.Task(std::wstring(L"\\Corvane\\") + Name)->Definition->Triggers.at(static_cast<size_t>(Trigger));
  }
  // A registered task whose definition holds the given triggers.
  void AddStoredTask(const wchar_t* Name, std::vector<fake::TTriggerData> Triggers) {
    // AddStoredTask puts a task into the fake's \Corvane folder without registering it, as if it
    // had been made elsewhere; Folder().Refresh() has to run before the folder shows it.
    auto task = std::make_shared<fake::TTaskData>();
    task->Name = Name;
    task->Definition = std::make_shared<fake::TDefinitionData>();
    for (auto& t : Triggers) task->Definition->Triggers.push_back(std::make_shared<fake::TTriggerData>(t));
    auto action = std::make_shared<fake::TActionData>();
    action->Path = L"C:\\Corvane\\CorvaneSchedule.exe";
    task->Definition->Actions.push_back(action);
    task->Definition->LogonType = TASK_LOGON_INTERACTIVE_TOKEN;
    Fake.Folder(L"\\Corvane")->Tasks.push_back(task);
  }

  // FScope is declared after FSystem, so the swap is undone before the fake system it points to is
  // destroyed.
  fake::TFakeTaskSchedSystem FSystem{Fake};
  fake::TSeamScope<ITaskSchedSystem> FScope{SetTaskSchedSystem, &FSystem};
};

TEST_F(SchedulePages, EachKindComesBackAsItWasWritten) {
  const struct {
    const char* Name;
    void (*Set)(TSchedulePages&);
  } cases[] = {
      {"daily, every day", [](TSchedulePages&) {}},
      {"daily, every 3 days, disabled, with repetition and limit",
       [](TSchedulePages& p) {
         p.EveryDay = false;
         p.Days = 3;
         p.Enabled = false;
         p.AdvSet.RepeatTask = true;
         p.AdvSet.MinutesInterval = 90;
         p.AdvSet.MinutesDuration = 600;
         p.AdvSet.StopEndDuration = true;
         p.AdvSet.UseLimit = true;
         p.AdvSet.MinutesLimit = 120;
       }},
      {"weekly, every 2 weeks on Monday and Friday, with an end",
       [](TSchedulePages& p) {
         p.Cycle = ckWeekly;
         p.Weeks = 2;
         p.WeekDays = 2 | 32;
         p.AdvSet.UseEndDate = true;
         p.AdvSet.EndDate = At(2027, 1, 31, 23, 59);
       }},
      {"monthly on days 1, 15 and the last in January and July",
       [](TSchedulePages& p) {
         p.Cycle = ckMonthly;
         p.MonthDays = 1 | (1u << 14) | 0x80000000u;
         p.Months = 1 | 64;
       }},
      {"monthly in the second and last week on Monday and Sunday",
       [](TSchedulePages& p) {
         p.Cycle = ckMonthly;
         p.ByDayOfMonth = false;
         p.MonthWeeks = 2 | 16;
         p.Weekdays = 1 | 64;
         p.Months = 0xFFF;
       }},
      {"one time with a random delay of 90 s",
       [](TSchedulePages& p) {
         p.Cycle = ckOneTime;
         p.RandomDelay = true;
         p.Random = DelayEntry(90);
       }},
      {"on logon of a user, 2 minutes later, without a start",
       [](TSchedulePages& p) {
         p.Cycle = ckLogon;
         p.LogonUser = L"PC\\bert";
         p.Activate = false;
         p.EventDelay = true;
         p.Delay = DelayEntry(120);
       }},
      {"on waking up, from a start on, with a query of its own",
       [](TSchedulePages& p) {
         p.Cycle = ckWakeUp;
         p.Query = L"<QueryList><Query Id=\"0\"><Select Path=\"System\">*</Select></Query></QueryList>";
         p.EventDelay = false;
       }},
  };
  // Each case is written into a new task, registered, and loaded again into pages whose kind is
  // one-time.
  for (const auto& c : cases) {
    TSchedulePages written = Defaults();
    c.Set(written);
    auto task = NewTask();
    int triggerNr = -1;
    // Index -1 adds a new trigger, and its number comes back in triggerNr: 0 for the first trigger
    // of a new task.
    ASSERT_EQ(WriteTrigger(written, *task, -1, ttDaily, triggerNr), twWritten) << c.Name;
    EXPECT_EQ(triggerNr, 0) << c.Name;
    TWinTask& registered = Register(*task);

    TSchedulePages read = Defaults();
    read.Cycle = ckOneTime;  // nothing of the defaults may decide
    // LoadTrigger reads from the registered definition, so what is compared is what the fake
    // stored.
    const TTriggerLoad load = LoadTrigger(read, registered, 0, At(2026, 5, 5, 5, 5));
    EXPECT_FALSE(load.Refused) << c.Name;
    // The kind loaded must be the trigger type that CycleTriggerType gives for the pages written.
    EXPECT_EQ(load.Loaded, CycleTriggerType(written)) << c.Name;
    EXPECT_EQ(read.TriggerIndex, 0);
    EXPECT_EQ(Describe(read), Describe(written)) << c.Name;
  }
}

TEST_F(SchedulePages, KindsThePagesCannotShowAreRefusedByName) {
  // The template has a start but no user, which makes a logon trigger any user's.
  fake::TTriggerData anyUser;
  anyUser.Type = TASK_TRIGGER_LOGON;
  anyUser.StartBoundary = L"2026-04-02T08:30:00";
  const struct {
    TASK_TRIGGER_TYPE2 Type;
    TWinTaskTriggerType Kind;
  } cases[] = {
      {TASK_TRIGGER_IDLE, ttIdle},
      {TASK_TRIGGER_BOOT, ttBoot},
      {TASK_TRIGGER_REGISTRATION, ttRegistration},
      {TASK_TRIGGER_SESSION_STATE_CHANGE, ttSessionStateChange},
      {TASK_TRIGGER_CUSTOM_TRIGGER_01, ttCustom},
      {TASK_TRIGGER_LOGON, ttLogon},  // any user's logon
  };
  std::vector<fake::TTriggerData> triggers;
  for (const auto& c : cases) {
    fake::TTriggerData t = anyUser;
    t.Type = c.Type;
    triggers.push_back(t);
  }
  // All six triggers go into one task, so each index is checked in the same definition.
  AddStoredTask(L"Foreign", triggers);
  ASSERT_EQ(Folder().Refresh(), S_OK);
  TWinTask& task = Folder().Tasks(0).Definition();
  ASSERT_EQ(task.TriggerCount(), static_cast<int>(std::size(cases)));
  for (int i = 0; i < task.TriggerCount(); ++i) {
    TSchedulePages pages = Defaults();
    // Each load is refused and reports the kind, and KindName gives its name for the message.
    const TTriggerLoad load = LoadTrigger(pages, task, i, At(2026, 5, 5));
    EXPECT_TRUE(load.Refused) << i;
    EXPECT_EQ(load.Loaded, cases[i].Kind) << i;
    EXPECT_EQ(load.KindName, TriggerTypeName(cases[i].Kind)) << i;
  }
}

TEST_F(SchedulePages, ANewTaskIsDailyFromNowWithoutEndRepetitionOrLimit) {
  // Values left from an earlier task must all be reset by SetScheduleDefaults.
  TSchedulePages pages;
  pages.Cycle = ckMonthly;
  pages.AdvSet.UseEndDate = pages.AdvSet.RepeatTask = pages.AdvSet.UseLimit = true;
  pages.EveryDay = false;
  pages.Months = 3;
  pages.Password = L"left over";
  SetScheduleDefaults(pages, At(2026, 4, 2, 8, 30, 15));
  SetAccount(pages, true, L"PC\\anna");
  auto task = NewTask();
  // Index -1 means there is no trigger to read, so the pages keep their defaults and report a
  // daily kind.
  const TTriggerLoad load = LoadTrigger(pages, *task, -1, At(2026, 5, 5));
  EXPECT_FALSE(load.Refused);
  EXPECT_EQ(load.Loaded, ttDaily);
  EXPECT_EQ(pages.TriggerIndex, -1);
  EXPECT_EQ(pages.Cycle, ckDaily);
  EXPECT_TRUE(pages.EveryDay);
  EXPECT_TRUE(pages.Enabled);
  EXPECT_EQ(pages.Months, 0xFFFu);
  EXPECT_EQ(pages.WeekDays, 2u);  // Monday
  EXPECT_TRUE(pages.LoggedOnUser);
  EXPECT_EQ(pages.UserName, L"PC\\anna");
  EXPECT_EQ(pages.Password, L"");
  EXPECT_TRUE(pages.AdvSet.PowerOnly && pages.AdvSet.StopBattery);
  // The limit keeps 4320 minutes (three days) to offer, but UseLimit is off, so ExecutionTimeLimit
  // stays empty below.
  EXPECT_EQ(pages.AdvSet.MinutesLimit, 4320);

  int triggerNr = -1;
  ASSERT_EQ(WriteTrigger(pages, *task, -1, load.Loaded, triggerNr), twWritten);
  Register(*task);
  const fake::TTriggerData& t = Stored();
  EXPECT_EQ(t.Type, TASK_TRIGGER_DAILY);
  EXPECT_EQ(t.DaysInterval, 1);
  // The 15 seconds of the start are not stored.
  EXPECT_EQ(t.StartBoundary, L"2026-04-02T08:30:00");
  EXPECT_EQ(t.EndBoundary, L"");
  EXPECT_EQ(t.Interval, L"");
  EXPECT_EQ(t.Duration, L"");
  EXPECT_EQ(t.ExecutionTimeLimit, L"");
}

TEST_F(SchedulePages, DelaysShowInTheUnitThatFitsAndReadBackWhole) {
  const struct {
    uint32_t Seconds;
    TDelayUnit Unit;
    int Value, Max;
  } cases[] = {
      {0, duHours, 0, 24},           {90, duSeconds, 90, 1799},     {120, duMinutes, 2, 719},
      {1800, duMinutes, 30, 719},    {7200, duHours, 2, 24},        {45000, duMinutes, 750, 750},
      {1000, duSeconds, 1000, 1799}, {1799, duSeconds, 1799, 1799}, {1830, duSeconds, 1830, 1830},
      {43260, duMinutes, 721, 721},  {90000, duHours, 25, 25},      {3601, duSeconds, 3601, 3601},
  };
  // The unit follows the number: 7200 s is 2 hours, 45000 s (12.5 hours) becomes 750 minutes, and
  // 1830 s is not a whole number of minutes, so it stays in seconds. Max grows to the value when
  // the value is above the unit's usual maximum: 1830 above 1799, 25 hours above 24.
  for (const auto& c : cases) {
    const TDelayEntry entry = DelayEntry(c.Seconds);
    EXPECT_EQ(entry.Unit, c.Unit) << c.Seconds;
    EXPECT_EQ(entry.Value, c.Value) << c.Seconds;
    EXPECT_EQ(entry.Max, c.Max) << c.Seconds;
    // What is shown fits the box (the table's maximum), so loading and saving
    // keeps the delay.
    EXPECT_EQ(DelaySeconds(true, entry), c.Seconds) << c.Seconds;
    EXPECT_EQ(DelaySeconds(false, entry), 0u) << c.Seconds;
  }
  EXPECT_EQ(DelayHint(duMinutes), L"Number of minute(s)");
  // The default of each unit has the same Max as a delay of one of that unit.
  for (const TDelayUnit unit : {duHours, duMinutes, duSeconds}) {
    const TDelayEntry entry = DelayUnitDefault(unit);
    EXPECT_EQ(entry.Max, DelayEntry(unit == duHours ? 3600 : unit == duMinutes ? 60 : 1).Max) << unit;
  }
  EXPECT_EQ(DelayUnitDefault(duSeconds).Value, 30);
  EXPECT_EQ(DelayUnitDefault(duHours).Value, 1);
  EXPECT_EQ(DelayUnitStep(duHours), 1);
  EXPECT_EQ(DelayUnitStep(duSeconds), 10);
}

TEST_F(SchedulePages, WeekdaysAndTheTriggersDaysOfTheWeekConvert) {
  const struct {
    uint32_t Weekdays, TaskDays;
  } cases[] = {{64, 1}, {1 | 64, 3}, {1, 2}, {32, 64}, {0x7F, 0x7F}, {0, 0}};
  // The pages use 1 for Monday up to 64 for Sunday, the service 1 for Sunday and 2 for Monday, so
  // Sunday moves from the top bit to the bottom one and every other day moves up one bit.
  for (const auto& c : cases) {
    EXPECT_EQ(WeekdaysToTaskDays(c.Weekdays), c.TaskDays) << c.Weekdays;
    EXPECT_EQ(TaskDaysToWeekdays(c.TaskDays), c.Weekdays) << c.TaskDays;
  }
  // Bits above the seven days are dropped.
  EXPECT_EQ(WeekdaysToTaskDays(0xFF80), 0u);  // only the seven days

  // Sunday alone and Monday with Sunday, as the service stores them.
  for (const auto& c : {cases[0], cases[1]}) {
    TSchedulePages pages = Defaults();
    pages.Cycle = ckMonthly;
    pages.ByDayOfMonth = false;
    pages.Weekdays = c.Weekdays;
    auto task = NewTask();
    int triggerNr = -1;
    WriteTrigger(pages, *task, -1, ttDaily, triggerNr);
    Register(*task);
    // The service stores the converted days, not the pages' own bits.
    EXPECT_EQ(Stored().DaysOfWeek, static_cast<short>(c.TaskDays)) << c.Weekdays;
  }
}

TEST_F(SchedulePages, EmptyChoicesFallBack) {
  const struct {
    const char* Name;
    void (*Set)(TSchedulePages&);
    void (*Check)(const fake::TTriggerData&);
  } cases[] = {
      {"weekly without a day runs on Mondays",
       [](TSchedulePages& p) {
         p.Cycle = ckWeekly;
         p.WeekDays = 0;
       },
       [](const fake::TTriggerData& t) { EXPECT_EQ(t.DaysOfWeek, 2); }},
      {"monthly by weekday without choices: first week, Mondays",
       [](TSchedulePages& p) {
         p.Cycle = ckMonthly;
         p.ByDayOfMonth = false;
         p.MonthWeeks = 0;
         p.Weekdays = 0;
       },
       [](const fake::TTriggerData& t) {
         EXPECT_EQ(t.WeeksOfMonth, 1);
         EXPECT_FALSE(t.RunOnLastWeekOfMonth);
         EXPECT_EQ(t.DaysOfWeek, 2);
       }},
      {"monthly without a day runs on day 1",
       [](TSchedulePages& p) {
         p.Cycle = ckMonthly;
         p.MonthDays = 0;
       },
       [](const fake::TTriggerData& t) {
         EXPECT_EQ(t.DaysOfMonth, 1);
         EXPECT_FALSE(t.RunOnLastDayOfMonth);
       }},
      {"only the last day of the month",
       [](TSchedulePages& p) {
         p.Cycle = ckMonthly;
         p.MonthDays = 0x80000000u;
       },
       [](const fake::TTriggerData& t) {
         EXPECT_TRUE(t.RunOnLastDayOfMonth);
         // The last-day bit is set in RunOnLastDayOfMonth and also stays in DaysOfMonth.
         EXPECT_EQ(t.DaysOfMonth, static_cast<LONG>(0x80000000u));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSchedulePages pages = Defaults();
    c.Set(pages);
    auto task = NewTask();
    int triggerNr = -1;
    ASSERT_EQ(WriteTrigger(pages, *task, -1, ttDaily, triggerNr), twWritten);
    Register(*task);
    c.Check(Stored());
  }
}

TEST_F(SchedulePages, StartDropsSecondsAndAnEndNotAfterItIsRefused) {
  const struct {
    const char* Name;
    TCycleKind Cycle;
    bool Activate;
    TDateTime Start, End;
    bool Refused;
  } cases[] = {
      {"end after the start", ckDaily, true, At(2026, 4, 2, 8, 30, 45), At(2026, 6, 1), false},
      {"end equal to the start", ckDaily, true, At(2026, 4, 2, 8, 30), At(2026, 4, 2, 8, 30), true},
      {"end before the start", ckMonthly, true, At(2026, 4, 2, 8, 30), At(2026, 1, 1), true},
      {"end at the start's minute, seconds dropped from the start", ckOneTime, true, At(2026, 4, 2, 8, 30, 50),
       At(2026, 4, 2, 8, 30), true},
      {"an event without a start has nothing to end before", ckWakeUp, false, At(2026, 4, 2, 8, 30), At(2026, 1, 1),
       false},
  };
  for (const auto& c : cases) {
    TSchedulePages pages;
    // The starts of some cases have seconds, which the comparison with the end drops.
    SetScheduleDefaults(pages, c.Start);
    pages.Cycle = c.Cycle;
    pages.Activate = c.Activate;
    pages.AdvSet.UseEndDate = true;
    pages.AdvSet.EndDate = c.End;
    // ScheduleEndError is empty when the end is after the start, or when the pages have no start
    // to compare.
    const std::wstring refused = ScheduleEndError(pages);
    if (!c.Refused) {
      EXPECT_EQ(refused, L"") << c.Name;
      continue;
    }
    // The start is rounded down to its minute as the message shows it: 08:30:50 becomes 08:30,
    // which equals the end, so the case is refused. The 1e-6 keeps a start that is just below a
    // whole minute through rounding from falling to the minute before.
    const TDateTime minute = std::floor(c.Start * 1440 + 1e-6) / 1440;
    EXPECT_EQ(refused, L"The schedule would end (" + DisplayDateTime(c.End, dtpDateTime) + L") before it starts (" +
                           DisplayDateTime(minute, dtpDateTime) +
                           L")!\r\nPlease move the start, or the end in the advanced settings.")
        << c.Name;
    // Unticking the end removes the error.
    pages.AdvSet.UseEndDate = false;
    EXPECT_EQ(ScheduleEndError(pages), L"") << c.Name;
  }

  // What is written: the start without its seconds, the end as it is.
  TSchedulePages pages;
  // The 45 seconds are dropped when written, and the end is stored as it is.
  SetScheduleDefaults(pages, At(2026, 4, 2, 8, 30, 45));
  pages.AdvSet.UseEndDate = true;
  pages.AdvSet.EndDate = At(2026, 6, 1);
  auto task = NewTask();
  int triggerNr = -1;
  WriteTrigger(pages, *task, -1, ttDaily, triggerNr);
  Register(*task);
  EXPECT_EQ(Stored().StartBoundary, L"2026-04-02T08:30:00");
  EXPECT_EQ(Stored().EndBoundary, L"2026-06-01T00:00:00");
}

TEST_F(SchedulePages, ChangingTheKindReplacesTheTriggerAtTheEnd) {
  auto task = NewTask();
  TSchedulePages first = Defaults();
  int triggerNr = -1;
  // Writing again with -1 after the change to one-time adds a second trigger, so the task holds a
  // daily trigger at 0 and a one-time trigger at 1.
  WriteTrigger(first, *task, -1, ttDaily, triggerNr);
  first.Cycle = ckOneTime;
  WriteTrigger(first, *task, -1, ttDaily, triggerNr);
  TWinTask& registered = Register(*task);

  TSchedulePages pages = Defaults();
  const TTriggerLoad load = LoadTrigger(pages, registered, 0, At(2026, 5, 5));
  ASSERT_EQ(load.Loaded, ttDaily);
  pages.Cycle = ckWeekly;
  pages.WeekDays = 8;
  // The kind changes from daily to weekly, so trigger 0 is removed and the new trigger goes after
  // the remaining ones; triggerNr reports 1, and the one-time trigger moves to 0.
  ASSERT_EQ(WriteTrigger(pages, registered, 0, load.Loaded, triggerNr), twWritten);
  EXPECT_EQ(triggerNr, 1);
  Register(registered);
  const auto& triggers = Fake.Task(L"\\Corvane\\Task")->Definition->Triggers;
  ASSERT_EQ(triggers.size(), 2u);
  EXPECT_EQ(triggers[0]->Type, TASK_TRIGGER_TIME);
  EXPECT_EQ(triggers[1]->Type, TASK_TRIGGER_WEEKLY);
  EXPECT_EQ(triggers[1]->DaysOfWeek, 8);

  // The same kind is written in place.
  TWinTask& again = Folder().Tasks(0).Definition();
  TSchedulePages weekly = Defaults();
  LoadTrigger(weekly, again, 1, At(2026, 5, 5));
  weekly.Weeks = 3;
  ASSERT_EQ(WriteTrigger(weekly, again, 1, ttWeekly, triggerNr), twWritten);
  EXPECT_EQ(triggerNr, 1);
  EXPECT_EQ(again.TriggerCount(), 2);
}

TEST_F(SchedulePages, WhenTheOldTriggerCannotBeRemovedNothingIsWritten) {
  auto task = NewTask();
  TSchedulePages pages = Defaults();
  int triggerNr = -1;
  WriteTrigger(pages, *task, -1, ttDaily, triggerNr);
  pages.Cycle = ckWeekly;
  // With Remove failing, ClearCalls leaves only the calls of the following write to check.
  Fake.Fail(L"ITriggerCollection.Remove", E_FAIL);
  Fake.ClearCalls();
  // triggerNr starts at 7 so a write that fails can be seen to leave it as it was.
  triggerNr = 7;
  EXPECT_EQ(WriteTrigger(pages, *task, 0, ttDaily, triggerNr), twDeleteFailed);
  EXPECT_EQ(triggerNr, 7);
  EXPECT_EQ(task->TriggerCount(), 1);
  EXPECT_FALSE(Fake.Called(L"ITriggerCollection.Create"));
  // No property of any trigger was set: no recorded method contains ".put_".
  for (const auto& call : Fake.Calls()) EXPECT_EQ(call.Method.find(L".put_"), std::wstring::npos) << call.Method;
}

TEST_F(SchedulePages, AnExpiredEndSurvivesAnEdit) {
  fake::TTriggerData expired;
  expired.Type = TASK_TRIGGER_DAILY;
  // The end lies before now (2026-05-05), yet it is loaded and ticked.
  expired.StartBoundary = L"2020-01-01T06:00:00";
  expired.EndBoundary = L"2021-01-01T06:00:00";
  AddStoredTask(L"Task", {expired});
  ASSERT_EQ(Folder().Refresh(), S_OK);
  TWinTask& task = Folder().Tasks(0).Definition();
  TSchedulePages pages = Defaults();
  LoadTrigger(pages, task, 0, At(2026, 5, 5));
  EXPECT_TRUE(pages.AdvSet.UseEndDate);
  EXPECT_DOUBLE_EQ(pages.AdvSet.EndDate, At(2021, 1, 1, 6, 0));
  pages.Description = L"changed";
  int triggerNr = -1;
  WriteTrigger(pages, task, 0, ttDaily, triggerNr);
  Register(task);
  // An edit that leaves the end alone writes it back unchanged, even though it has passed.
  EXPECT_EQ(Stored().EndBoundary, L"2021-01-01T06:00:00");

  // Without an end the task's date plus 365 days 23:59:59 is offered, not ticked.
  TSchedulePages open = Defaults();
  auto fresh = NewTask();
  WriteTrigger(open, *fresh, -1, ttDaily, triggerNr);
  LoadTrigger(open, *fresh, 0, At(2026, 5, 5));
  EXPECT_FALSE(open.AdvSet.UseEndDate);
  // The task's date 2026-03-01 10:00 plus 365 days is 2027-03-01 10:00, and 23:59:59 more gives
  // 2027-03-02 09:59:59.
  EXPECT_NEAR(open.AdvSet.EndDate, At(2027, 3, 2, 9, 59, 59), 1e-6);
}

TEST_F(SchedulePages, ATriggerWithoutStartStartsNowInWholeMinutes) {
  fake::TTriggerData wake;
  wake.Type = TASK_TRIGGER_EVENT;
  wake.Subscription = L"<QueryList/>";
  // PT5M is five minutes, so it shows as 5 in minutes.
  wake.Delay = L"PT5M";
  AddStoredTask(L"Wake", {wake});
  ASSERT_EQ(Folder().Refresh(), S_OK);
  TSchedulePages pages = Defaults();
  // The trigger has no start, so Activate is off and the start is now cut to its whole minute:
  // 07:45:40 becomes 07:45.
  LoadTrigger(pages, Folder().Tasks(0).Definition(), 0, At(2026, 5, 5, 7, 45, 40));
  EXPECT_EQ(pages.Cycle, ckWakeUp);
  EXPECT_FALSE(pages.Activate);
  EXPECT_NEAR(pages.StartDate + pages.StartTime, At(2026, 5, 5, 7, 45), 1e-6);
  EXPECT_TRUE(pages.EventDelay);
  EXPECT_EQ(pages.Delay.Unit, duMinutes);
  EXPECT_EQ(pages.Delay.Value, 5);
  EXPECT_EQ(pages.Query, L"<QueryList/>");
}

TEST_F(SchedulePages, TheQueryIsEditedOneElementPerLine) {
  // QueryToLines puts each element of the query on a line of its own, and LinesToQuery joins the
  // lines back into exactly the original query.
  const std::wstring lines = QueryToLines(DefaultWakeUpQuery);
  EXPECT_EQ(lines.rfind(L"<QueryList>\r\n<Query Id=\"0\" Path=\"System\">\r\n<Select", 0), 0u) << lines;
  EXPECT_EQ(LinesToQuery(lines), DefaultWakeUpQuery);
}

}  // namespace
