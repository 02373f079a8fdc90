/*
 * Converts between a task's triggers and the plain values of the schedule pages. The delay helpers
 * pick a display unit for a number of seconds and turn the entry back into seconds. The mask
 * helpers move weekday bits between the trigger's Sunday-first layout and the box's Monday-first
 * layout, and the query helpers split and join the XML query at its element boundaries.
 * SetScheduleDefaults fills the pages for a new schedule, LoadTrigger lays one existing trigger
 * over them, and WriteTrigger writes them back. WriteTrigger compares the chosen kind with the
 * Loaded kind that LoadTrigger returned, so the two calls go as a pair on the same TSchedulePages.
 */
#include "tasksched/SchedulePages.h"

#include <cmath>

#include "platform/Gettext.h"

namespace {

// Seconds per hour and per minute. They pick a delay's unit and turn the advanced page's minutes
// into the trigger's seconds.
constexpr uint32_t kHour = 3600, kMinute = 60;
// The longest delay shown in seconds is just below half an hour, so that every
// delay of fewer than 1800 seconds that is not a whole number of minutes fits.
constexpr std::array<int, DelayUnitCount> kDelayMax = {24, 719, 1799};
// Indexed in TDelayUnit order (hours, minutes, seconds). N_ only marks the names for translation,
// and DelayUnitName translates them when called.
constexpr std::array<const wchar_t*, DelayUnitCount> kDelayUnitNames = {N_(L"hour(s)"), N_(L"minute(s)"),
                                                                        N_(L"seconds(s)")};
// The end a trigger without one is offered: 365 days, 23:59:59 after the
// task's date.
constexpr TDateTime kProposedExpiry = 365.99998842592595;
constexpr uint32_t kLastDayOfMonth = 0x80000000u;
constexpr uint32_t kMonday = 2;  // bit 1 of a trigger's days of the week

// The date of D with the hour and minute of T.
TDateTime StartOf(TDateTime D, TDateTime T) {
  SYSTEMTIME time{};
  DecodeSystemTime(T, time);
  // The seconds of T are dropped: 14:30:45 gives (14*60+30)/1440 = 870/1440 = 0.6041666 of a day,
  // the same as 14:30:00.
  return std::floor(D) + (time.wHour * 60 + time.wMinute) / 1440.0;
}

std::wstring ReplaceAll(std::wstring Text, std::wstring_view From, std::wstring_view To) {
  // The search resumes after the inserted text, so a replacement that contains From is not matched
  // again. Turning "><" into ">\r\n<" would otherwise find its own "><" forever.
  for (size_t at = Text.find(From); at != std::wstring::npos; at = Text.find(From, at + To.size()))
    Text.replace(at, From.size(), To);
  return Text;
}

// A TDateTime counts days in its integer part and the time of day in its fraction. These two split
// it that way.
TDateTime DatePart(TDateTime Value) { return std::floor(Value); }
TDateTime TimePart(TDateTime Value) { return Value - std::floor(Value); }

}  // namespace

const wchar_t* const DefaultWakeUpQuery =
    L"<QueryList><Query Id=\"0\" Path=\"System\"><Select Path=\"System\">*[System[Provider[@Name='Microsoft-"
    L"Windows-Kernel-Power'] and (EventID=107 or EventID=507)]]</Select></Query></QueryList>";

// Traces: 0 gives 0 hours, 3600 gives 1 hour, 30 gives 30 seconds, 90 gives 90 seconds, 120 gives
// 2 minutes and 1800 gives 30 minutes.
TDelayEntry DelayEntry(uint32_t Seconds) {
  // At 12 hours and above, any remainder is cut off: 45000 s gives 12 hours.
  if (Seconds % kHour == 0 || Seconds >= 12 * kHour)
    return {duHours, static_cast<int>(Seconds / kHour), kDelayMax[duHours]};
  if (Seconds % kMinute != 0 && Seconds < 30 * kMinute)
    return {duSeconds, static_cast<int>(Seconds), kDelayMax[duSeconds]};
  // Integer division drops leftover seconds at 1800 s and above: 1830 gives 30 minutes, and 7230
  // gives 120 minutes.
  return {duMinutes, static_cast<int>(Seconds / kMinute), kDelayMax[duMinutes]};
}

TDelayEntry DelayUnitDefault(TDelayUnit Unit) {
  // Seconds propose 30, and hours and minutes propose 1. Max comes from kDelayMax for the chosen
  // unit.
  return {Unit, Unit == duSeconds ? 30 : 1, kDelayMax[static_cast<size_t>(Unit)]};
}

int DelayUnitStep(TDelayUnit Unit) { return Unit == duHours ? 1 : 10; }

uint32_t DelaySeconds(bool Enabled, const TDelayEntry& Entry) {
  // A disabled delay and a negative number both give 0.
  if (!Enabled || Entry.Value < 0) return 0;
  const auto value = static_cast<uint32_t>(Entry.Value);
  switch (Entry.Unit) {
    case duHours: return value * kHour;
    case duMinutes: return value * kMinute;
    default: return value;
  }
}

// Translated at each call, so a change of language shows at once.
std::wstring DelayUnitName(TDelayUnit Unit) { return _(kDelayUnitNames[static_cast<size_t>(Unit)]); }

std::wstring DelayHint(TDelayUnit Unit) { return _(L"Number of ") + DelayUnitName(Unit); }

// Trigger bit 0 (Sunday) moves to bit 6, and bits 1..6 (Monday..Saturday) shift down to 0..5.
// Higher bits are dropped. Example: 0x03 (Sunday and Monday) gives 0x40 | 0x01 = 0x41.
uint32_t TaskDaysToWeekdays(uint32_t Mask) { return ((Mask & 1) << 6) | ((Mask >> 1) & 0x3F); }

// The inverse of TaskDaysToWeekdays: 0x41 gives 0x01 | 0x02 = 0x03, and bits above 6 are dropped.
uint32_t WeekdaysToTaskDays(uint32_t Mask) { return ((Mask >> 6) & 1) | ((Mask << 1) & 0x7E); }

std::wstring QueryToLines(const std::wstring& Query) { return ReplaceAll(Query, L"><", L">\r\n<"); }

// Every CR LF pair is removed, including any the user typed inside a text value, so the query is
// back on one line.
std::wstring LinesToQuery(const std::wstring& Lines) { return ReplaceAll(Lines, L"\r\n", L""); }

std::wstring EventTitle(TCycleKind Cycle) {
  // Any kind other than logon gets the wake-up title.
  return Cycle == ckLogon ? _(L"On logon of:") : _(L"On waking up the computer:");
}

TWinTaskTriggerType CycleTriggerType(const TSchedulePages& Pages) {
  switch (Pages.Cycle) {
    case ckWeekly: return ttWeekly;
    // The monthly kind writes by day of month or by week of month, as ByDayOfMonth says. ckDaily
    // and any unlisted value fall to ttDaily.
    case ckMonthly: return Pages.ByDayOfMonth ? ttMonthly : ttMonthlyDow;
    case ckOneTime: return ttTime;
    case ckLogon: return ttLogon;
    case ckWakeUp: return ttEvent;
    default: return ttDaily;
  }
}

// Cycle, TriggerIndex, MonthDays, Query, Description, UserName and LogonUser are not touched here
// and keep their values.
void SetScheduleDefaults(TSchedulePages& Pages, TDateTime AStart) {
  Pages.Enabled = true;
  Pages.StartDate = DatePart(AStart);
  // StartTime keeps any seconds of AStart. They are dropped only when WriteTrigger builds the
  // start.
  Pages.StartTime = TimePart(AStart);
  Pages.EveryDay = true;
  Pages.Days = 2;
  TAdvancedSettings& adv = Pages.AdvSet;
  adv.UseEndDate = adv.RepeatTask = adv.StopEndDuration = adv.UseLimit = adv.ReRun = adv.WakeUp = adv.NetworkOnly =
      false;
  adv.PowerOnly = adv.StopBattery = true;
  adv.MinutesInterval = 60;
  adv.MinutesDuration = 480;
  adv.MinutesLimit = 4320;
  // The end date proposed is the start itself. It only counts once UseEndDate is ticked.
  adv.EndDate = AStart;
  Pages.Random = DelayEntry(30);
  Pages.RandomDelay = false;
  Pages.Activate = true;
  Pages.Delay = DelayEntry(30);
  Pages.EventDelay = false;
  Pages.Weeks = 1;
  // Monday in the trigger layout (bit 1). Weekdays = 1 below is Monday in the box layout (bit 0).
  Pages.WeekDays = kMonday;
  Pages.ByDayOfMonth = true;
  Pages.MonthWeeks = 1;
  Pages.Weekdays = 1;
  Pages.LoggedOnUser = true;
  Pages.HighestRunLevel = false;
  Pages.Password.clear();
  // Twelve low bits, one per month: every month.
  Pages.Months = 0xFFF;
}

// For any other user, UserName keeps what was typed. LogonUser copies UserName in both cases.
void SetAccount(TSchedulePages& Pages, bool LoggedOnUser, const std::wstring& SamUserName) {
  Pages.LoggedOnUser = LoggedOnUser;
  if (LoggedOnUser) Pages.UserName = SamUserName;
  Pages.LogonUser = Pages.UserName;
}

// Pages should already hold defaults. Only the common values and the fields of the loaded kind are
// overwritten.
TTriggerLoad LoadTrigger(TSchedulePages& Pages, TWinTask& Task, int I, TDateTime Now) {
  TTriggerLoad load;
  Pages.TriggerIndex = I < 0 ? -1 : I;
  // A new trigger returns the default load: Loaded ttDaily and Refused false.
  if (I < 0) {
    Pages.Cycle = ckDaily;
    return load;
  }
  TWinTaskTrigger& trigger = Task.Triggers(I);
  load.Loaded = trigger.TriggerType();
  load.KindName = trigger.TriggerTypeAsString();
  Pages.Enabled = trigger.Enabled();

  TDateTime start = trigger.StartTime();
  // A start below 1 counts as no start boundary.
  const bool startSet = start >= 1;
  // Cut to whole minutes: 12:00:35 is 0.500405 days, times 1440 is 720.58, floor gives 720, and
  // 720/1440 = 12:00.
  if (!startSet) start = std::floor(Now * 1440) / 1440;
  // Reset for every kind. Only the logon and event cases below turn it off, when the trigger had
  // no start.
  Pages.Activate = true;
  Pages.StartDate = DatePart(start);
  Pages.StartTime = TimePart(start);

  // An end boundary is kept as it is, also a past one: dropping it would make
  // an expired trigger run again after any edit.
  TAdvancedSettings& adv = Pages.AdvSet;
  const TDateTime end = trigger.EndTime();
  adv.UseEndDate = end >= 1;
  // Without an end, the proposal is the task's date plus kProposedExpiry.
  adv.EndDate = adv.UseEndDate ? end : Task.Date() + kProposedExpiry;
  // An interval of 0 means no repetition. The minutes then keep their earlier values.
  adv.RepeatTask = trigger.Interval() != 0;
  if (adv.RepeatTask) {
    // Seconds are cut to whole minutes: an interval of 90 s shows as 1 minute.
    adv.MinutesInterval = static_cast<int>(trigger.Interval() / kMinute);
    adv.MinutesDuration = static_cast<int>(trigger.Duration() / kMinute);
  }
  adv.StopEndDuration = trigger.StopAtDurationEnd();
  // A limit of 0 means no limit.
  adv.UseLimit = trigger.ExecutionTimeLimit() > 0;
  if (adv.UseLimit) adv.MinutesLimit = static_cast<int>(trigger.ExecutionTimeLimit() / kMinute);

  switch (load.Loaded) {
    case ttEvent:
      Pages.Query = trigger.Subscription();
      Pages.Cycle = ckWakeUp;
      // An event trigger without a start unticks Activate, and WriteTrigger then writes it with no
      // start again.
      Pages.Activate = startSet;
      Pages.Delay = DelayEntry(trigger.Delay());
      Pages.EventDelay = trigger.Delay() != 0;
      break;
    case ttTime:
      Pages.Cycle = ckOneTime;
      Pages.Random = DelayEntry(trigger.RandomDelay());
      Pages.RandomDelay = trigger.RandomDelay() != 0;
      break;
    case ttDaily:
      Pages.Cycle = ckDaily;
      Pages.EveryDay = trigger.DaysInterval() == 1;
      if (!Pages.EveryDay) Pages.Days = trigger.DaysInterval();
      break;
    case ttWeekly:
      Pages.Cycle = ckWeekly;
      Pages.Weeks = trigger.WeeksInterval();
      // Only the seven day bits are kept.
      Pages.WeekDays = trigger.DaysOfWeek() & 0x7F;
      break;
    case ttMonthly:
      Pages.Cycle = ckMonthly;
      Pages.ByDayOfMonth = true;
      Pages.MonthDays = trigger.DaysOfMonth();
      Pages.Months = trigger.MonthsOfYear() & 0xFFF;
      break;
    case ttMonthlyDow:
      Pages.Cycle = ckMonthly;
      Pages.ByDayOfMonth = false;
      Pages.MonthWeeks = trigger.WeeksOfMonth();
      // The box counts from Monday, the trigger from Sunday.
      Pages.Weekdays = TaskDaysToWeekdays(trigger.DaysOfWeek());
      Pages.Months = trigger.MonthsOfYear() & 0xFFF;
      break;
    case ttLogon:
      // Any user's logon cannot be shown: the page names one user.
      if (trigger.LogonUserId().empty()) {
        // A logon trigger with no user id is refused and Cycle keeps its earlier value. The caller
        // names the kind from KindName.
        load.Refused = true;
        break;
      }
      Pages.Cycle = ckLogon;
      Pages.Activate = startSet;
      Pages.Delay = DelayEntry(trigger.Delay());
      Pages.EventDelay = trigger.Delay() != 0;
      Pages.LogonUser = trigger.LogonUserId();
      break;
    // Any other kind is refused, but the start, end, repetition and limit above are already
    // loaded.
    default: load.Refused = true; break;
  }
  return load;
}

// Loaded must be the Loaded value that LoadTrigger returned for the same I.
TTriggerWrite WriteTrigger(const TSchedulePages& Pages, TWinTask& Task, int I, TWinTaskTriggerType Loaded,
                           int& TriggerNr) {
  const TWinTaskTriggerType kind = CycleTriggerType(Pages);
  // After a deletion, the new trigger is appended last, so TriggerNr can differ from I. The
  // indices of any triggers after the deleted one shift down by one.
  if (I >= 0 && kind != Loaded) {
    // Values of another kind would be lost on the old trigger: without its
    // removal nothing is written.
    if (!Task.DeleteTrigger(I)) return twDeleteFailed;
    I = -1;
  }
  if (I < 0) {
    Task.NewTrigger(kind);
    // NewTrigger appends, so the new trigger is the last one.
    I = Task.TriggerCount() - 1;
  }
  TWinTaskTrigger* trigger = &Task.Triggers(I);
  TriggerNr = I;
  trigger->SetEnabled(Pages.Enabled);

  switch (kind) {
    case ttTime: trigger->SetRandomDelay(DelaySeconds(Pages.RandomDelay, Pages.Random)); break;
    case ttDaily: trigger->SetDaysInterval(static_cast<int16_t>(Pages.EveryDay ? 1 : Pages.Days)); break;
    case ttWeekly:
      trigger->SetWeeksInterval(Pages.Weeks);
      // An empty day set is written as Monday, so a weekly trigger always has at least one day.
      trigger->SetDaysOfWeek((Pages.WeekDays & 0x7F) != 0 ? Pages.WeekDays & 0x7F : kMonday);
      break;
    case ttMonthly:
      // No day ticked writes day 1 (bit 0).
      trigger->SetDaysOfMonth(Pages.MonthDays != 0 ? Pages.MonthDays : 1);
      trigger->SetMonthsOfYear(Pages.Months);
      break;
    case ttMonthlyDow:
      // Only the five week bits are kept. None of them writes the first week.
      trigger->SetWeeksOfMonth((Pages.MonthWeeks & 0x1F) != 0 ? Pages.MonthWeeks & 0x1F : 1);
      trigger->SetDaysOfWeek(WeekdaysToTaskDays(Pages.Weekdays) != 0 ? WeekdaysToTaskDays(Pages.Weekdays) : kMonday);
      trigger->SetMonthsOfYear(Pages.Months);
      break;
    default: break;
  }
  // Only the event kind takes the query, and only the logon kind takes the user. Both take the
  // delay.
  if (kind == ttEvent) trigger->SetSubscription(Pages.Query);
  if (kind == ttLogon) trigger->SetLogonUserId(Pages.LogonUser);
  const bool event = kind == ttEvent || kind == ttLogon;
  if (event) trigger->SetDelay(DelaySeconds(Pages.EventDelay, Pages.Delay));

  // Seconds are dropped; an event without "Activate:" has no start boundary.
  const TDateTime start = event && !Pages.Activate ? 0 : StartOf(Pages.StartDate, Pages.StartTime);
  trigger->SetStartTime(start);
  const TAdvancedSettings& adv = Pages.AdvSet;
  // An end not after the start is moved to one minute past it: a start at 10:00 with an end at
  // 09:00 the same day writes 10:01.
  if (adv.UseEndDate)
    trigger->SetEndTime(start >= adv.EndDate ? start + 1.0 / 1440 : adv.EndDate);
  else
    trigger->SetEndTime(0);
  trigger->SetStopAtDurationEnd(adv.StopEndDuration);
  if (adv.RepeatTask) {
    // Minutes become seconds: the default 480 minutes is 28800 s, and an interval of 60 minutes is
    // 3600 s.
    trigger->SetDuration(static_cast<uint32_t>(adv.MinutesDuration) * kMinute);
    trigger->SetInterval(static_cast<uint32_t>(adv.MinutesInterval) * kMinute);
  } else {
    trigger->SetDuration(0);
    trigger->SetInterval(0);
  }
  // The default 4320 minutes is 259200 s. 0 writes no limit.
  trigger->SetExecutionTimeLimit(adv.UseLimit ? static_cast<uint32_t>(adv.MinutesLimit) * kMinute : 0);
  return twWritten;
}
