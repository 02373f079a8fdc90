#pragma once
// The schedule pages of the scheduled-task wizard as plain values: six kinds
// of schedule, each mapped to one kind of trigger, the trigger loader that
// fills the values from a task's trigger and the writer that puts them back,
// the delays as a number and a unit, and the account. The wizard's form only
// copies these values to and from its controls.
#include <array>
#include <cstdint>
#include <string>

#include "platform/DateTimeFormat.h"
#include "tasksched/AdvancedScheduleDlg.h"
#include "tasksched/WinTask.h"

// The items of the kind radio group, in their order.
enum TCycleKind { ckDaily, ckWeekly, ckMonthly, ckOneTime, ckLogon, ckWakeUp };
constexpr int CycleKindCount = 6;
// The page of the page control that shows each kind.
constexpr std::array<int, CycleKindCount> CyclePages = {0, 1, 2, 3, 4, 4};
constexpr int AccountPage = 5;

// The entries of the unit boxes beside a delay.
enum TDelayUnit { duHours, duMinutes, duSeconds };
constexpr int DelayUnitCount = 3;

// A delay as its number box shows it.
struct TDelayEntry {
  TDelayUnit Unit = duHours;
  int Value = 0;
  int Max = 24;
};
// Whole hours (0 too) or 12 hours and more in hours; below half an hour and
// not in whole minutes in seconds; the rest in minutes.
TDelayEntry DelayEntry(uint32_t Seconds);
// What a change of the unit proposes: 1 hour, 1 minute or 30 seconds, with
// the unit's maximum.
TDelayEntry DelayUnitDefault(TDelayUnit Unit);
// The up-down step of a unit: 1 for hours, 10 for the others.
int DelayUnitStep(TDelayUnit Unit);
// 0 when the delay is off; otherwise the number in seconds.
uint32_t DelaySeconds(bool Enabled, const TDelayEntry& Entry);
// The unit's name as its box lists it ("hour(s)", ...), translated.
std::wstring DelayUnitName(TDelayUnit Unit);
// The hint of the number box: "Number of " and the unit's name.
std::wstring DelayHint(TDelayUnit Unit);

// The days of the week of a trigger (bit 0 Sunday) as the weekday box ticks
// them (bit 0 Monday, bit 6 Sunday), and back.
uint32_t TaskDaysToWeekdays(uint32_t Mask);
uint32_t WeekdaysToTaskDays(uint32_t Mask);

// The query of the kind "On waking up the computer" that a new trigger gets:
// the system's resume-from-sleep events.
extern const wchar_t* const DefaultWakeUpQuery;
// The query one element per line, as the user edits it, and back.
std::wstring QueryToLines(const std::wstring& Query);
std::wstring LinesToQuery(const std::wstring& Lines);

// Everything the schedule and account pages show.
struct TSchedulePages {
  // -1 for a new trigger; the pages' title follows from it.
  int TriggerIndex = -1;
  TCycleKind Cycle = ckDaily;
  bool Enabled = true;
  // The date and the time that all pickers of the pages share.
  TDateTime StartDate = 0;
  TDateTime StartTime = 0;
  // Daily: every day, or every Days days.
  bool EveryDay = true;
  int Days = 2;
  // Weekly: every Weeks weeks on the days of WeekDays (bit 0 Sunday).
  int Weeks = 1;
  uint32_t WeekDays = 2;
  // Monthly: on the days of MonthDays (bit 31 the last day), or in the weeks
  // of MonthWeeks (bit 4 the last) on the days of Weekdays (bit 0 Monday).
  bool ByDayOfMonth = true;
  uint32_t MonthDays = 1;
  uint32_t MonthWeeks = 1;
  uint32_t Weekdays = 1;
  uint32_t Months = 0xFFF;
  // One time: the random delay.
  bool RandomDelay = false;
  TDelayEntry Random = DelayEntry(30);
  // Logon and wake-up: the start, when "Activate:" is ticked, and the delay.
  bool Activate = true;
  bool EventDelay = false;
  TDelayEntry Delay = DelayEntry(30);
  // The logon trigger's user.
  std::wstring LogonUser;
  std::wstring Query = DefaultWakeUpQuery;
  TAdvancedSettings AdvSet;
  // Account.
  std::wstring Description;
  bool LoggedOnUser = true;
  std::wstring UserName;
  std::wstring Password;
  bool HighestRunLevel = false;
};

// The title of the event page for the logon and the wake-up kind.
std::wstring EventTitle(TCycleKind Cycle);
// The kind of trigger the chosen kind writes.
TWinTaskTriggerType CycleTriggerType(const TSchedulePages& Pages);

// Every page's default for a new schedule starting at AStart; the days of the
// month and the query are kept. The account is the logged-on user, whose
// DOMAIN\user name the caller sets (SetAccount).
void SetScheduleDefaults(TSchedulePages& Pages, TDateTime AStart);
// The logged-on user takes SamUserName (and runs without a password); any
// user keeps the name typed. The logon trigger's user follows the account.
void SetAccount(TSchedulePages& Pages, bool LoggedOnUser, const std::wstring& SamUserName);

// The outcome of loading a trigger.
struct TTriggerLoad {
  // The kind the writer compares the chosen kind with (ttDaily for a new
  // trigger).
  TWinTaskTriggerType Loaded = ttDaily;
  // The kind cannot be edited here; KindName names it.
  bool Refused = false;
  std::wstring KindName;
};
// Loads trigger I of the task (below 0: a new trigger) into the pages over
// the defaults; Now is the start a trigger without one gets, cut to whole
// minutes. An end boundary, also a past one, stays as the trigger holds it.
TTriggerLoad LoadTrigger(TSchedulePages& Pages, TWinTask& Task, int I, TDateTime Now);

// The outcome of writing a trigger.
enum TTriggerWrite {
  twWritten,
  // The trigger of the kind loaded could not be removed; nothing was written.
  twDeleteFailed
};
// Writes the pages into trigger I of the task (below 0: a new one): in place
// when the chosen kind is the kind loaded, else the old trigger is removed and
// a new one appended. TriggerNr gets the written trigger's index. Errors of
// the service raise EOleSysError.
TTriggerWrite WriteTrigger(const TSchedulePages& Pages, TWinTask& Task, int I, TWinTaskTriggerType Loaded,
                           int& TriggerNr);
