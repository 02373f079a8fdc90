/*
 * Turns a Task Scheduler trigger into one translated line of text. TriggerDescription reads the
 * trigger's type, and KindText queries that kind's own interface to fill its phrase with the start
 * time, the date and any day, week or month masks. RepetitionPart then adds the repeat interval
 * and duration for kinds from TASK_TRIGGER_EVENT to TASK_TRIGGER_LOGON. JoinBits turns masks into
 * name lists, taking day and month names from the suite's format settings.
 */
#include "tasksched/TriggerTexts.h"

#include "foundation/BuConsts.h"
#include "foundation/ExtSysUtils.h"
#include "platform/DateTimeFormat.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "tasksched/ComProperties.h"
#include "tasksched/TaskSchedApi.h"
#include "tasksched/TaskTimes.h"

using namespace ComProperties;

namespace {

// The suite-wide format settings; the long day and month names of the lists below come from here.
const TFormatSettings& Fmt() { return SuiteFormatSettings; }

// Visits bits 0 to Count-1 from low to high and joins Name(bit) for each set bit with ", ". Bits
// at Count or above are never read, and a zero mask gives an empty string. Example: Mask 5 with
// Count 7 gives Name(0) + ", " + Name(2).
std::wstring JoinBits(uint32_t Mask, int Count, const auto& Name) {
  std::wstring text;
  for (int bit = 0; bit < Count; ++bit) {
    if (!(Mask & (1u << bit))) continue;
    if (!text.empty()) text += L", ";
    text += Name(bit);
  }
  return text;
}

// Bit n takes LongDayNames[n]; only the seven low bits are read.
std::wstring DaysOfWeekText(uint32_t Mask) {
  return JoinBits(Mask, 7, [](int Bit) { return Fmt().LongDayNames[Bit]; });
}

// Bit n takes LongMonthNames[n]; only the twelve low bits are read.
std::wstring MonthsOfYearText(uint32_t Mask) {
  return JoinBits(Mask, 12, [](int Bit) { return Fmt().LongMonthNames[Bit]; });
}

// Bits 0 to 30 print as day numbers 1 to 31, and bit 31 prints as "Last", the bit the monthly case
// sets for its last-day flag. For example, 0x80004001 gives "1, 15, Last".
std::wstring DaysOfMonthText(uint32_t Mask) {
  return JoinBits(Mask, 32, [](int Bit) { return Bit == 31 ? _(L"Last") : std::to_wstring(Bit + 1); });
}

// Bits 0 to 3 name the first to fourth week, and bit 4 reads "Last", the bit the
// monthly-by-weekday case sets for its flag. For example, 0x11 gives "First, Last".
std::wstring WeeksOfMonthText(uint32_t Mask) {
  return JoinBits(Mask, 5, [](int Bit) {
    switch (Bit) {
      case 0: return _(L"First");
      case 1: return _(L"Second");
      case 2: return _(L"Third");
      case 3: return _(L"Fourth");
      default: return _(L"Last");
    }
  });
}

// " - After triggered, repeat every 1 hour 30 minutes for a duration of
// 1 day", or "... indefinitely" when the pattern has no duration (the
// service's way of saying so); empty for a trigger that does not repeat.
// The interval and the duration are told exactly: a rounded one would
// describe another schedule than the one that runs.
std::wstring RepetitionPart(const TComPtr<ITrigger>& Trigger) {
  TComPtr<IRepetitionPattern> repetition;
  OleCheck(Trigger->get_Repetition(&repetition));
  const std::wstring interval = GetText(repetition, &IRepetitionPattern::get_Interval);
  if (interval.empty()) return {};
  const std::wstring every = SpanText(DurationToSeconds(interval));
  // A duration that converts to 0 seconds picks the indefinite wording; any other duration is
  // spelled out with SpanText, like the interval.
  const uint32_t duration = DurationToSeconds(GetText(repetition, &IRepetitionPattern::get_Duration));
  if (duration == 0) return SafeFormat(_(L" - After triggered, repeat every %s indefinitely"), {every});
  return SafeFormat(_(L" - After triggered, repeat every %0:s for a duration of %1:s"), {every, SpanText(duration)});
}

// ", starting at 08:00 on 1/2/2024" when the trigger has a start.
std::wstring StartPart(TDateTime Start, const SYSTEMTIME& Time) {
  // A start value below 1 counts as no start, so the event, boot and logon texts then get no
  // suffix.
  if (Start < 1) return {};
  return SafeFormat(_(L", starting at %0:s on %1:s"), {TimeOfDayText(Time), DisplayDateTime(Time, dtpDate)});
}

// The description without the repetition.
std::wstring KindText(const TComPtr<ITrigger>& Trigger, TASK_TRIGGER_TYPE2 Type) {
  const TDateTime start = TaskTimeToDateTime(GetText(Trigger, &ITrigger::get_StartBoundary)).DateTime;
  // Without a start the time of day is midnight of a date the system can write.
  SYSTEMTIME time{2000, 1, 6, 1, 0, 0, 0, 0};
  // Only a start of 1 or more replaces the default time. Otherwise timeText shows the default's
  // time of day and dateText stays empty.
  if (start >= 1) DecodeSystemTime(start, time);
  const std::wstring timeText = TimeOfDayText(time), dateText = start >= 1 ? DisplayDateTime(time, dtpDate) : L"";
  // Switching on the int lets any type value not listed here reach the "Unknown" default.
  switch (static_cast<int>(Type)) {
    case TASK_TRIGGER_EVENT: return _(L"On an event") + StartPart(start, time);
    case TASK_TRIGGER_TIME: return SafeFormat(_(L"At %0:s on %1:s"), {timeText, dateText});
    case TASK_TRIGGER_DAILY: {
      const auto daily = KindOf<IDailyTrigger>(Trigger);
      const short days = GetValue<short>(daily, &IDailyTrigger::get_DaysInterval);
      // An interval of 0 or 1 reads as every day; 3 gives "every 3 days".
      if (days < 2) return SafeFormat(_(L"At %s every day"), {timeText});
      return SafeFormat(_(L"At %0:s every %1:u days"), {timeText, unsigned(days)});
    }
    case TASK_TRIGGER_WEEKLY: {
      const auto weekly = KindOf<IWeeklyTrigger>(Trigger);
      const short weeks = GetValue<short>(weekly, &IWeeklyTrigger::get_WeeksInterval);
      const std::wstring days = DaysOfWeekText(GetValue<short>(weekly, &IWeeklyTrigger::get_DaysOfWeek));
      // As for days, an interval of 0 or 1 reads as every week.
      if (weeks < 2)
        return SafeFormat(_(L"At %0:s every %1:s of every week, starting %2:s"), {timeText, days, dateText});
      return SafeFormat(_(L"At %0:s every %1:s of every %2:u weeks, starting %3:s"),
                        {timeText, days, unsigned(weeks), dateText});
    }
    case TASK_TRIGGER_MONTHLY: {
      const auto monthly = KindOf<IMonthlyTrigger>(Trigger);
      uint32_t days = static_cast<uint32_t>(GetValue<LONG>(monthly, &IMonthlyTrigger::get_DaysOfMonth));
      // The last-day flag lands in bit 31 so that DaysOfMonthText lists it as "Last": day 1 plus
      // the flag gives "1, Last".
      if (GetBool(monthly, &IMonthlyTrigger::get_RunOnLastDayOfMonth)) days |= 0x80000000u;
      return SafeFormat(_(L"At %0:s on %1:s of %2:s, starting %3:s"),
                        {timeText, DaysOfMonthText(days),
                         MonthsOfYearText(GetValue<short>(monthly, &IMonthlyTrigger::get_MonthsOfYear)), dateText});
    }
    case TASK_TRIGGER_MONTHLYDOW: {
      const auto monthly = KindOf<IMonthlyDOWTrigger>(Trigger);
      // Widening through uint16_t keeps a negative short from setting bits above 15. The last-week
      // flag then adds bit 4, which WeeksOfMonthText reads as "Last".
      uint32_t weeks = static_cast<uint16_t>(GetValue<short>(monthly, &IMonthlyDOWTrigger::get_WeeksOfMonth));
      if (GetBool(monthly, &IMonthlyDOWTrigger::get_RunOnLastWeekOfMonth)) weeks |= 0x10;
      return SafeFormat(
          _(L"Runs on the %0:s %1:s, each %2:s starting %3:s"),
          {WeeksOfMonthText(weeks), DaysOfWeekText(GetValue<short>(monthly, &IMonthlyDOWTrigger::get_DaysOfWeek)),
           MonthsOfYearText(GetValue<short>(monthly, &IMonthlyDOWTrigger::get_MonthsOfYear)), dateText});
    }
    case TASK_TRIGGER_IDLE: return _(L"When computer is idle");
    case TASK_TRIGGER_REGISTRATION: return _(L"When task is created or modified");
    case TASK_TRIGGER_BOOT: return _(L"At system startup") + StartPart(start, time);
    case TASK_TRIGGER_LOGON: {
      // An empty user id means the trigger fires at any user's logon.
      const std::wstring user = GetText(KindOf<ILogonTrigger>(Trigger), &ILogonTrigger::get_UserId);
      return (user.empty() ? _(L"At logon of any user") : SafeFormat(_(L"At logon of %s"), {user})) +
             StartPart(start, time);
    }
    default: return _(L"Unknown");
  }
}

}  // namespace

std::wstring TriggerDescription(ITrigger* Trigger) {
  const auto trigger = TComPtr<ITrigger>::Borrow(Trigger);
  const auto type = GetValue<TASK_TRIGGER_TYPE2>(trigger, &ITrigger::get_Type);
  const std::wstring text = KindText(trigger, type);
  // Every kind may repeat after it fired, not only a daily trigger: leaving
  // the repetition out would describe a task that runs once where it runs
  // every hour.
  const int kind = static_cast<int>(type);
  // A type numbered outside TASK_TRIGGER_EVENT to TASK_TRIGGER_LOGON, such as a session-state
  // change, is returned without reading a repetition pattern.
  if (kind < TASK_TRIGGER_EVENT || kind > TASK_TRIGGER_LOGON) return text;
  return text + RepetitionPart(trigger);
}
