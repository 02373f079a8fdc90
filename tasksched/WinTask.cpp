/*
 * Wraps the Task Scheduler 2.0 COM objects so callers read and write them in the suite's units:
 * seconds, hours or minutes instead of duration strings, TDateTime instead of boundary text, and
 * uint32_t masks. TWinTaskScheduler connects to the service and opens a TWinTaskFolder, which
 * lists TWinRegisteredTask objects. Each registered task owns a TWinTask whose action and trigger
 * lists mirror its definition's COM collections in the same order. A task from NewTask is edited
 * through TWinTask and written with TWinTaskFolder::RegisterTask, which refreshes the folder's
 * lists. Accessor failures raise through OleCheck, while the folder's operations catch them and
 * keep the code and message instead.
 */
#include "tasksched/WinTask.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "foundation/BuConsts.h"
#include "foundation/ExtSysUtils.h"
#include "platform/ComObj.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "tasksched/ComProperties.h"

using namespace ComProperties;

namespace {

// Reads a duration-text property and converts it with DurationToSeconds.
template <typename TObject, typename TMethod>
uint32_t GetSeconds(const TComPtr<TObject>& Object, TMethod Method) {
  return DurationToSeconds(GetText(Object, Method));
}

template <typename TObject, typename TMethod>
void PutSeconds(const TComPtr<TObject>& Object, TMethod Method, uint64_t Seconds) {
  // Clamps to UINT32_MAX before narrowing, so products such as hours * 3600 cannot wrap. For
  // example, 2,000,000 hours is 7.2e9 seconds and is written as 4294967295 seconds.
  PutText(Object, Method, SecondsToDuration(static_cast<uint32_t>(std::min<uint64_t>(Seconds, UINT32_MAX))));
}

// Every out-of-range index in the lists below ends here as an EWinTaskError naming the index.
void ThrowIndex(int AIndex) { throw EWinTaskError(Format(_(L"List index out of bounds (%d)"), {AIndex})); }

template <typename TItems>
auto& ItemAt(const TItems& Items, int AIndex) {
  // An index outside 0..size-1 raises before any element is touched; Remove calls this only for
  // the check.
  if (AIndex < 0 || AIndex >= static_cast<int>(Items.size())) ThrowIndex(AIndex);
  return *Items[static_cast<size_t>(AIndex)];
}

// Locale comparison without regard to case, as the user reads names.
bool SameText(std::wstring_view A, std::wstring_view B) {
  // Passes explicit lengths, so the views need no terminating null. A failed call returns 0, which
  // is not CSTR_EQUAL, so the names then count as different.
  return CompareStringEx(LOCALE_NAME_USER_DEFAULT, NORM_IGNORECASE, A.data(), static_cast<int>(A.size()), B.data(),
                         static_cast<int>(B.size()), nullptr, nullptr, 0) == CSTR_EQUAL;
}

}  // namespace

// Maps the running Windows version to a compatibility level. A non-NT platform gives tcAT, major 5
// or lower gives tcXP, and 10 or higher gives tcWin10. Version 6.0 gives tcVista, and any other
// 6.x, such as 6.1 or 6.3, gives tcWin7.
TWinTaskCompatibility SystemCompatibility() {
  const OSVERSIONINFOEXW version = TaskSchedSystem().WindowsVersion();
  if (version.dwPlatformId != VER_PLATFORM_WIN32_NT) return tcAT;
  if (version.dwMajorVersion <= 5) return tcXP;
  if (version.dwMajorVersion >= 10) return tcWin10;
  return version.dwMinorVersion == 0 ? tcVista : tcWin7;
}

namespace {

// The quoted reading of a program path; with InnerOfEmpty, a path that it
// leaves empty gives what lies between its enclosing quotes.
std::wstring Dequote(std::wstring_view Path, bool InnerOfEmpty) {
  std::wstring quoted;
  bool following = false;
  // Only a leading quote starts the quoted reading. Inside it a doubled quote stands for one
  // quote, and the first single quote ends it.
  if (!Path.empty() && Path[0] == L'"') {
    for (size_t i = 1; i < Path.size(); ++i) {
      if (Path[i] != L'"') {
        quoted += Path[i];
      } else if (i + 1 < Path.size() && Path[i + 1] == L'"') {
        quoted += L'"';
        ++i;
      } else {
        // following records whether anything comes after the closing quote. For "C:\a b\x.exe" -q
        // it is true, and the function returns C:\a b\x.exe.
        following = i + 1 < Path.size();
        break;
      }
    }
  }
  // A quoted part followed by more text wins. Otherwise only a path that both starts and ends with
  // a quote is read as quoted; an unterminated "C:\x.exe comes back unchanged, quote included.
  if (!quoted.empty() && following) return quoted;
  const bool enclosed = !Path.empty() && Path.front() == L'"' && Path.back() == L'"';
  if (!enclosed) return std::wstring(Path);
  // Example: ""a" leaves quoted empty; with InnerOfEmpty it gives "a, and without it gives an
  // empty string. A bare "" gives an empty string either way.
  if (InnerOfEmpty && quoted.empty() && Path.size() > 2) return std::wstring(Path.substr(1, Path.size() - 2));
  return quoted;
}

}  // namespace

// Program paths are read with InnerOfEmpty, so a path whose quoted reading is empty still yields
// its inner text. TWinRegisteredTask::Path reads without it.
std::wstring DequotePath(std::wstring_view Path) { return Dequote(Path, true); }

// ---- Actions ----------------------------------------------------------------------

TComPtr<IExecAction> TWinTaskAction::Exec() const {
  TComPtr<IExecAction> exec;
  // For an action that is not an exec action the query fails and OleCheck raises, so every
  // accessor built on Exec needs a taExec action.
  OleCheck(pAction.As(exec));
  return exec;
}

TWinTaskActionType TWinTaskAction::ActionType() const {
  return ActionTypeFromPlatform(GetValue<TASK_ACTION_TYPE>(pAction, &IAction::get_Type));
}

std::wstring TWinTaskAction::Id() const { return GetText(pAction, &IAction::get_Id); }
void TWinTaskAction::SetId(const std::wstring& Value) { PutText(pAction, &IAction::put_Id, Value); }
// The path is dequoted on reading but SetExecPath writes it as given, so a quoted path that is set
// comes back without its quotes.
std::wstring TWinTaskAction::ExecPath() const { return DequotePath(GetText(Exec(), &IExecAction::get_Path)); }
void TWinTaskAction::SetExecPath(const std::wstring& Value) { PutText(Exec(), &IExecAction::put_Path, Value); }
std::wstring TWinTaskAction::Arguments() const { return GetText(Exec(), &IExecAction::get_Arguments); }
void TWinTaskAction::SetArguments(const std::wstring& Value) { PutText(Exec(), &IExecAction::put_Arguments, Value); }
std::wstring TWinTaskAction::WorkingDirectory() const { return GetText(Exec(), &IExecAction::get_WorkingDirectory); }
void TWinTaskAction::SetWorkingDirectory(const std::wstring& Value) {
  PutText(Exec(), &IExecAction::put_WorkingDirectory, Value);
}

// ---- Triggers ---------------------------------------------------------------------

void TWinTaskTrigger::SetTaskTrigger(TComPtr<ITrigger> Value) {
  pTrigger = std::move(Value);
  // The pointer must be stored before this call because TriggerType reads the kind from pTrigger
  // itself.
  SetTaskTrigger(pTrigger, TriggerType());
}

void TWinTaskTrigger::SetTaskTrigger(TComPtr<ITrigger> Value, TWinTaskTriggerType Kind) {
  pTrigger = std::move(Value);
  FTriggerType = Kind;
  // FTimeZone records whether the stored start boundary carried a zone; SetStartTime and
  // SetEndTime write back in that same form.
  FTimeZone = TaskTimeToDateTime(StartTimeBoundary()).HasZone;
}

void TWinTaskTrigger::SetToDefault(const std::wstring& AUserId) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // The start becomes the current local time. The user id only reaches logon triggers, because
  // SetLogonUserId ignores every other kind.
  SetStartTime(EncodeSystemTime(now));
  SetLogonUserId(AUserId);
}

template <typename TKind>
TComPtr<TKind> TWinTaskTrigger::Kind() const {
  // The per-kind accessors below call this only after checking the cached FTriggerType, so the
  // query matches the trigger's real kind.
  return KindOf<TKind>(pTrigger);
}

TComPtr<IRepetitionPattern> TWinTaskTrigger::Repetition() const {
  TComPtr<IRepetitionPattern> repetition;
  OleCheck(pTrigger->get_Repetition(&repetition));
  return repetition;
}

TWinTaskTriggerType TWinTaskTrigger::TriggerType() const {
  // This reads the live type, while the delay, mask and flag accessors below branch on the cached
  // FTriggerType set by SetTaskTrigger.
  return TriggerTypeFromPlatform(GetValue<TASK_TRIGGER_TYPE2>(pTrigger, &ITrigger::get_Type));
}

TDateTime TWinTaskTrigger::StartTime() const { return TaskTimeToDateTime(StartTimeBoundary()).DateTime; }
void TWinTaskTrigger::SetStartTime(TDateTime Value) {
  PutText(pTrigger, &ITrigger::put_StartBoundary, DateTimeToTaskTime(Value, FTimeZone));
}
std::wstring TWinTaskTrigger::StartTimeBoundary() const { return GetText(pTrigger, &ITrigger::get_StartBoundary); }
TDateTime TWinTaskTrigger::EndTime() const {
  return TaskTimeToDateTime(GetText(pTrigger, &ITrigger::get_EndBoundary)).DateTime;
}
void TWinTaskTrigger::SetEndTime(TDateTime Value) {
  PutText(pTrigger, &ITrigger::put_EndBoundary, DateTimeToTaskTime(Value, FTimeZone));
}
bool TWinTaskTrigger::Enabled() const { return GetBool(pTrigger, &ITrigger::get_Enabled); }
void TWinTaskTrigger::SetEnabled(bool Value) { PutBool(pTrigger, &ITrigger::put_Enabled, Value); }
std::wstring TWinTaskTrigger::Id() const { return GetText(pTrigger, &ITrigger::get_Id); }
void TWinTaskTrigger::SetId(const std::wstring& Value) { PutText(pTrigger, &ITrigger::put_Id, Value); }
uint32_t TWinTaskTrigger::ExecutionTimeLimit() const { return GetSeconds(pTrigger, &ITrigger::get_ExecutionTimeLimit); }
void TWinTaskTrigger::SetExecutionTimeLimit(uint32_t Value) {
  PutSeconds(pTrigger, &ITrigger::put_ExecutionTimeLimit, Value);
}
uint32_t TWinTaskTrigger::Interval() const { return GetSeconds(Repetition(), &IRepetitionPattern::get_Interval); }
void TWinTaskTrigger::SetInterval(uint32_t Value) {
  PutSeconds(Repetition(), &IRepetitionPattern::put_Interval, Value);
}
uint32_t TWinTaskTrigger::Duration() const { return GetSeconds(Repetition(), &IRepetitionPattern::get_Duration); }
void TWinTaskTrigger::SetDuration(uint32_t Value) {
  PutSeconds(Repetition(), &IRepetitionPattern::put_Duration, Value);
}
bool TWinTaskTrigger::StopAtDurationEnd() const {
  return GetBool(Repetition(), &IRepetitionPattern::get_StopAtDurationEnd);
}
void TWinTaskTrigger::SetStopAtDurationEnd(bool Value) {
  PutBool(Repetition(), &IRepetitionPattern::put_StopAtDurationEnd, Value);
}

uint32_t TWinTaskTrigger::Delay() const {
  // Only event, boot and logon triggers have a delay; every other kind reads as 0, and SetDelay
  // ignores them.
  switch (FTriggerType) {
    case ttEvent: return GetSeconds(Kind<IEventTrigger>(), &IEventTrigger::get_Delay);
    case ttBoot: return GetSeconds(Kind<IBootTrigger>(), &IBootTrigger::get_Delay);
    case ttLogon: return GetSeconds(Kind<ILogonTrigger>(), &ILogonTrigger::get_Delay);
    default: return 0;
  }
}

void TWinTaskTrigger::SetDelay(uint32_t Value) {
  switch (FTriggerType) {
    case ttEvent: PutSeconds(Kind<IEventTrigger>(), &IEventTrigger::put_Delay, Value); break;
    case ttBoot: PutSeconds(Kind<IBootTrigger>(), &IBootTrigger::put_Delay, Value); break;
    case ttLogon: PutSeconds(Kind<ILogonTrigger>(), &ILogonTrigger::put_Delay, Value); break;
    default: break;
  }
}

uint32_t TWinTaskTrigger::RandomDelay() const {
  // Only the time, daily, weekly and monthly kinds have a random delay; the others read as 0, and
  // SetRandomDelay ignores them.
  switch (FTriggerType) {
    case ttTime: return GetSeconds(Kind<ITimeTrigger>(), &ITimeTrigger::get_RandomDelay);
    case ttDaily: return GetSeconds(Kind<IDailyTrigger>(), &IDailyTrigger::get_RandomDelay);
    case ttWeekly: return GetSeconds(Kind<IWeeklyTrigger>(), &IWeeklyTrigger::get_RandomDelay);
    case ttMonthly: return GetSeconds(Kind<IMonthlyTrigger>(), &IMonthlyTrigger::get_RandomDelay);
    case ttMonthlyDow: return GetSeconds(Kind<IMonthlyDOWTrigger>(), &IMonthlyDOWTrigger::get_RandomDelay);
    default: return 0;
  }
}

void TWinTaskTrigger::SetRandomDelay(uint32_t Value) {
  switch (FTriggerType) {
    case ttTime: PutSeconds(Kind<ITimeTrigger>(), &ITimeTrigger::put_RandomDelay, Value); break;
    case ttDaily: PutSeconds(Kind<IDailyTrigger>(), &IDailyTrigger::put_RandomDelay, Value); break;
    case ttWeekly: PutSeconds(Kind<IWeeklyTrigger>(), &IWeeklyTrigger::put_RandomDelay, Value); break;
    case ttMonthly: PutSeconds(Kind<IMonthlyTrigger>(), &IMonthlyTrigger::put_RandomDelay, Value); break;
    case ttMonthlyDow: PutSeconds(Kind<IMonthlyDOWTrigger>(), &IMonthlyDOWTrigger::put_RandomDelay, Value); break;
    default: break;
  }
}

int16_t TWinTaskTrigger::DaysInterval() const {
  return FTriggerType == ttDaily ? GetValue<short>(Kind<IDailyTrigger>(), &IDailyTrigger::get_DaysInterval) : 0;
}

void TWinTaskTrigger::SetDaysInterval(int16_t Value) {
  // An interval of 0 or below is ignored, so the stored interval stays as it was.
  if (FTriggerType == ttDaily && Value > 0) OleCheck(Kind<IDailyTrigger>()->put_DaysInterval(Value));
}

uint32_t TWinTaskTrigger::DaysOfWeek() const {
  switch (FTriggerType) {
    case ttWeekly:
      return static_cast<uint16_t>(GetValue<short>(Kind<IWeeklyTrigger>(), &IWeeklyTrigger::get_DaysOfWeek));
    case ttMonthlyDow:
      return static_cast<uint16_t>(GetValue<short>(Kind<IMonthlyDOWTrigger>(), &IMonthlyDOWTrigger::get_DaysOfWeek));
    default: return 0;
  }
}

void TWinTaskTrigger::SetDaysOfWeek(uint32_t Value) {
  // A mask outside 1..127 is ignored for both kinds, so an empty or oversized day mask is never
  // written.
  if (Value < 1 || Value > 127) return;
  if (FTriggerType == ttWeekly) OleCheck(Kind<IWeeklyTrigger>()->put_DaysOfWeek(static_cast<short>(Value)));
  if (FTriggerType == ttMonthlyDow) OleCheck(Kind<IMonthlyDOWTrigger>()->put_DaysOfWeek(static_cast<short>(Value)));
}

int32_t TWinTaskTrigger::WeeksInterval() const {
  return FTriggerType == ttWeekly ? GetValue<short>(Kind<IWeeklyTrigger>(), &IWeeklyTrigger::get_WeeksInterval) : 0;
}

void TWinTaskTrigger::SetWeeksInterval(int32_t Value) {
  // Values above SHRT_MAX are ignored rather than truncated by the short cast.
  if (FTriggerType == ttWeekly && Value > 0 && Value <= SHRT_MAX)
    OleCheck(Kind<IWeeklyTrigger>()->put_WeeksInterval(static_cast<short>(Value)));
}

uint32_t TWinTaskTrigger::WeeksOfMonth() const {
  if (FTriggerType != ttMonthlyDow) return 0;
  const auto monthly = Kind<IMonthlyDOWTrigger>();
  // Widening through uint16_t keeps a negative short from setting high bits; the last-week flag
  // then adds bit 4, as DaysOfMonth adds bit 31.
  uint32_t weeks = static_cast<uint16_t>(GetValue<short>(monthly, &IMonthlyDOWTrigger::get_WeeksOfMonth));
  if (GetBool(monthly, &IMonthlyDOWTrigger::get_RunOnLastWeekOfMonth)) weeks |= 0x10;
  return weeks;
}

// The platform documents the last week as bit 4 of WeeksOfMonth and, besides,
// as RunOnLastWeekOfMonth: the whole mask is written, so that weeks cleared on
// the page are cleared in the trigger too, and the flag agrees with it.
void TWinTaskTrigger::SetWeeksOfMonth(uint32_t Value) {
  // Only masks 1..31 are written. For example, 0x11 stores the first and last weeks with the flag
  // true, while 0x01 stores the first week and clears the flag.
  if (FTriggerType != ttMonthlyDow || Value < 1 || Value > 31) return;
  const auto monthly = Kind<IMonthlyDOWTrigger>();
  OleCheck(monthly->put_WeeksOfMonth(static_cast<short>(Value)));
  PutBool(monthly, &IMonthlyDOWTrigger::put_RunOnLastWeekOfMonth, (Value & 0x10) != 0);
}

uint32_t TWinTaskTrigger::DaysOfMonth() const {
  if (FTriggerType != ttMonthly) return 0;
  const auto monthly = Kind<IMonthlyTrigger>();
  uint32_t days = static_cast<uint32_t>(GetValue<LONG>(monthly, &IMonthlyTrigger::get_DaysOfMonth));
  if (GetBool(monthly, &IMonthlyTrigger::get_RunOnLastDayOfMonth)) days |= 0x80000000u;
  return days;
}

// The last day is bit 31 of DaysOfMonth (0x80000000, documented so) and,
// besides, RunOnLastDayOfMonth: the whole mask is written, as for the weeks.
void TWinTaskTrigger::SetDaysOfMonth(uint32_t Value) {
  // A zero mask is ignored. For example, 0x80000001 stores day 1 with RunOnLastDayOfMonth true,
  // and 0x00000001 stores day 1 with the flag false.
  if (FTriggerType != ttMonthly || Value == 0) return;
  const auto monthly = Kind<IMonthlyTrigger>();
  OleCheck(monthly->put_DaysOfMonth(static_cast<LONG>(Value)));
  PutBool(monthly, &IMonthlyTrigger::put_RunOnLastDayOfMonth, (Value & 0x80000000u) != 0);
}

uint32_t TWinTaskTrigger::MonthsOfYear() const {
  switch (FTriggerType) {
    case ttMonthly:
      return static_cast<uint16_t>(GetValue<short>(Kind<IMonthlyTrigger>(), &IMonthlyTrigger::get_MonthsOfYear));
    case ttMonthlyDow:
      return static_cast<uint16_t>(GetValue<short>(Kind<IMonthlyDOWTrigger>(), &IMonthlyDOWTrigger::get_MonthsOfYear));
    default: return 0;
  }
}

void TWinTaskTrigger::SetMonthsOfYear(uint32_t Value) {
  // A month mask outside 1..4095 is ignored for both kinds.
  if (Value < 1 || Value > 4095) return;
  if (FTriggerType == ttMonthly) OleCheck(Kind<IMonthlyTrigger>()->put_MonthsOfYear(static_cast<short>(Value)));
  if (FTriggerType == ttMonthlyDow) OleCheck(Kind<IMonthlyDOWTrigger>()->put_MonthsOfYear(static_cast<short>(Value)));
}

bool TWinTaskTrigger::RunOnLastDayOfMonth() const {
  // A trigger of any other kind reads as false, and the setter leaves it untouched.
  return FTriggerType == ttMonthly && GetBool(Kind<IMonthlyTrigger>(), &IMonthlyTrigger::get_RunOnLastDayOfMonth);
}

void TWinTaskTrigger::SetRunOnLastDayOfMonth(bool Value) {
  if (FTriggerType == ttMonthly) PutBool(Kind<IMonthlyTrigger>(), &IMonthlyTrigger::put_RunOnLastDayOfMonth, Value);
}

bool TWinTaskTrigger::RunOnLastWeekOfMonth() const {
  return FTriggerType == ttMonthlyDow &&
         GetBool(Kind<IMonthlyDOWTrigger>(), &IMonthlyDOWTrigger::get_RunOnLastWeekOfMonth);
}

void TWinTaskTrigger::SetRunOnLastWeekOfMonth(bool Value) {
  if (FTriggerType == ttMonthlyDow)
    PutBool(Kind<IMonthlyDOWTrigger>(), &IMonthlyDOWTrigger::put_RunOnLastWeekOfMonth, Value);
}

std::wstring TWinTaskTrigger::LogonUserId() const {
  // Any kind but logon reads as an empty user id, and SetLogonUserId writes nothing for them.
  return FTriggerType == ttLogon ? GetText(Kind<ILogonTrigger>(), &ILogonTrigger::get_UserId) : L"";
}

void TWinTaskTrigger::SetLogonUserId(const std::wstring& Value) {
  if (FTriggerType == ttLogon) PutText(Kind<ILogonTrigger>(), &ILogonTrigger::put_UserId, Value);
}

std::wstring TWinTaskTrigger::Subscription() const {
  // Any kind but event reads as an empty subscription, and SetSubscription ignores them.
  return FTriggerType == ttEvent ? GetText(Kind<IEventTrigger>(), &IEventTrigger::get_Subscription) : L"";
}

void TWinTaskTrigger::SetSubscription(const std::wstring& Value) {
  if (FTriggerType == ttEvent) PutText(Kind<IEventTrigger>(), &IEventTrigger::put_Subscription, Value);
}

// ---- Lists ------------------------------------------------------------------------

TWinTaskAction& TWinTaskActions::New(TWinTaskActionType AActionType) {
  // The action is created in the definition's collection first and then wrapped. FItems thus keeps
  // the collection's order: item i here is item i+1 there.
  TComPtr<IActionCollection> actions;
  OleCheck(FTask.Definition()->get_Actions(&actions));
  TComPtr<IAction> action;
  OleCheck(actions->Create(ActionTypeToPlatform(AActionType), &action));
  return Add(std::move(action));
}

TWinTaskAction& TWinTaskActions::Add(TComPtr<IAction> Action) {
  auto item = std::make_unique<TWinTaskAction>();
  item->SetTaskAction(std::move(Action));
  FItems.push_back(std::move(item));
  return *FItems.back();
}

void TWinTaskActions::ClearAll() {
  TComPtr<IActionCollection> actions;
  OleCheck(FTask.Definition()->get_Actions(&actions));
  // The collection and the wrappers are both emptied, so their order stays in step.
  OleCheck(actions->Clear());
  FItems.clear();
}

void TWinTaskActions::Remove(int AIndex) {
  // The index is checked first. The COM collection counts from 1, so AIndex 0 removes its item 1,
  // and the wrapper is erased only after that removal succeeded.
  ItemAt(FItems, AIndex);
  TComPtr<IActionCollection> actions;
  OleCheck(FTask.Definition()->get_Actions(&actions));
  OleCheck(actions->Remove(TVariant(static_cast<LONG>(AIndex + 1)).Get()));
  FItems.erase(FItems.begin() + AIndex);
}

TWinTaskAction& TWinTaskActions::Items(int AIndex) const { return ItemAt(FItems, AIndex); }

TWinTaskTrigger& TWinTaskTriggers::New(TWinTaskTriggerType ATriggerType) {
  TComPtr<ITriggerCollection> triggers;
  OleCheck(FTask.Definition()->get_Triggers(&triggers));
  TComPtr<ITrigger> trigger;
  OleCheck(triggers->Create(TriggerTypeToPlatform(ATriggerType), &trigger));
  auto item = std::make_unique<TWinTaskTrigger>();
  // The kind is cached as the platform type maps back, the same value TriggerType would read from
  // the created trigger.
  item->SetTaskTrigger(std::move(trigger), TriggerTypeFromPlatform(TriggerTypeToPlatform(ATriggerType)));
  FItems.push_back(std::move(item));
  return *FItems.back();
}

TWinTaskTrigger& TWinTaskTriggers::Add(TComPtr<ITrigger> Trigger) {
  auto item = std::make_unique<TWinTaskTrigger>();
  // The one-argument form reads the kind from the trigger itself, because a trigger taken from a
  // collection comes with no known type.
  item->SetTaskTrigger(std::move(Trigger));
  FItems.push_back(std::move(item));
  return *FItems.back();
}

void TWinTaskTriggers::ClearAll() {
  TComPtr<ITriggerCollection> triggers;
  OleCheck(FTask.Definition()->get_Triggers(&triggers));
  OleCheck(triggers->Clear());
  FItems.clear();
}

void TWinTaskTriggers::Remove(int AIndex) {
  ItemAt(FItems, AIndex);
  // As for actions: check first, remove item AIndex + 1 from the collection, and only then drop
  // the wrapper.
  TComPtr<ITriggerCollection> triggers;
  OleCheck(FTask.Definition()->get_Triggers(&triggers));
  OleCheck(triggers->Remove(TVariant(static_cast<LONG>(AIndex + 1)).Get()));
  FItems.erase(FItems.begin() + AIndex);
}

TWinTaskTrigger& TWinTaskTriggers::Items(int AIndex) const { return ItemAt(FItems, AIndex); }

// ---- Settings ---------------------------------------------------------------------

uint32_t TWinTaskIdleSettings::IdleDuration() const {
  // The idle durations are held in seconds, as the trigger durations are.
  return GetSeconds(pIdleSettings, &IIdleSettings::get_IdleDuration);
}
void TWinTaskIdleSettings::SetIdleDuration(uint32_t Value) {
  PutSeconds(pIdleSettings, &IIdleSettings::put_IdleDuration, Value);
}
bool TWinTaskIdleSettings::RestartOnIdle() const { return GetBool(pIdleSettings, &IIdleSettings::get_RestartOnIdle); }
void TWinTaskIdleSettings::SetRestartOnIdle(bool Value) {
  PutBool(pIdleSettings, &IIdleSettings::put_RestartOnIdle, Value);
}
bool TWinTaskIdleSettings::StopOnIdleEnd() const { return GetBool(pIdleSettings, &IIdleSettings::get_StopOnIdleEnd); }
void TWinTaskIdleSettings::SetStopOnIdleEnd(bool Value) {
  PutBool(pIdleSettings, &IIdleSettings::put_StopOnIdleEnd, Value);
}
uint32_t TWinTaskIdleSettings::WaitTimeout() const {
  return GetSeconds(pIdleSettings, &IIdleSettings::get_WaitTimeout);
}
void TWinTaskIdleSettings::SetWaitTimeout(uint32_t Value) {
  PutSeconds(pIdleSettings, &IIdleSettings::put_WaitTimeout, Value);
}

namespace {

TComPtr<IIdleSettings> IdleSettingsOf(const TComPtr<ITaskSettings>& Settings) {
  TComPtr<IIdleSettings> idle;
  OleCheck(Settings->get_IdleSettings(&idle));
  return idle;
}

TComPtr<ITaskSettings> SettingsOf(const TComPtr<ITaskDefinition>& Definition) {
  TComPtr<ITaskSettings> settings;
  OleCheck(Definition->get_Settings(&settings));
  return settings;
}

}  // namespace

TWinTaskSettings::TWinTaskSettings(TComPtr<ITaskSettings> ASettings) : pSettings(std::move(ASettings)) {}

TWinTaskIdleSettings& TWinTaskSettings::IdleSettings() {
  // The idle wrapper is made on first use and reused for the settings object's lifetime.
  if (!FIdleSettings) FIdleSettings = std::make_unique<TWinTaskIdleSettings>(IdleSettingsOf(pSettings));
  return *FIdleSettings;
}

bool TWinTaskSettings::AllowDemandStart() const { return GetBool(pSettings, &ITaskSettings::get_AllowDemandStart); }
void TWinTaskSettings::SetAllowDemandStart(bool Value) {
  PutBool(pSettings, &ITaskSettings::put_AllowDemandStart, Value);
}
bool TWinTaskSettings::AllowHardTerminate() const { return GetBool(pSettings, &ITaskSettings::get_AllowHardTerminate); }
void TWinTaskSettings::SetAllowHardTerminate(bool Value) {
  PutBool(pSettings, &ITaskSettings::put_AllowHardTerminate, Value);
}
TWinTaskCompatibility TWinTaskSettings::Compatibility() const {
  return CompatibilityFromPlatform(GetValue<TASK_COMPATIBILITY>(pSettings, &ITaskSettings::get_Compatibility));
}
void TWinTaskSettings::SetCompatibility(TWinTaskCompatibility Value) {
  OleCheck(pSettings->put_Compatibility(CompatibilityToPlatform(Value)));
}

int32_t TWinTaskSettings::DeleteExpiredTaskAfter() const {
  const std::wstring text = GetText(pSettings, &ITaskSettings::get_DeleteExpiredTaskAfter);
  // An empty value reads as -1. Any other value converts to whole hours, truncated: "PT90M", 5400
  // seconds, reads as 1.
  return text.empty() ? -1 : static_cast<int32_t>(DurationToSeconds(text) / 3600);
}

void TWinTaskSettings::SetDeleteExpiredTaskAfter(int32_t Value) {
  // A negative value writes an empty text and 0 writes "PT0S" itself. Any other value goes through
  // PutSeconds as hours * 3600, so 2 writes 7200 seconds.
  if (Value < 0)
    PutText(pSettings, &ITaskSettings::put_DeleteExpiredTaskAfter, L"");
  else if (Value == 0)
    PutText(pSettings, &ITaskSettings::put_DeleteExpiredTaskAfter, L"PT0S");
  else
    PutSeconds(pSettings, &ITaskSettings::put_DeleteExpiredTaskAfter, uint64_t(Value) * 3600);
}

bool TWinTaskSettings::DisallowOnBatteries() const {
  return GetBool(pSettings, &ITaskSettings::get_DisallowStartIfOnBatteries);
}
void TWinTaskSettings::SetDisallowOnBatteries(bool Value) {
  PutBool(pSettings, &ITaskSettings::put_DisallowStartIfOnBatteries, Value);
}
uint32_t TWinTaskSettings::ExecutionTimeLimit() const {
  // The limit is kept in whole hours, and the remainder is dropped: 90 minutes reads as 1.
  return GetSeconds(pSettings, &ITaskSettings::get_ExecutionTimeLimit) / 3600;
}
void TWinTaskSettings::SetExecutionTimeLimit(uint32_t Value) {
  PutSeconds(pSettings, &ITaskSettings::put_ExecutionTimeLimit, uint64_t(Value) * 3600);
}
bool TWinTaskSettings::Hidden() const { return GetBool(pSettings, &ITaskSettings::get_Hidden); }
void TWinTaskSettings::SetHidden(bool Value) { PutBool(pSettings, &ITaskSettings::put_Hidden, Value); }
TMultipleInstances TWinTaskSettings::MultipleInstances() const {
  return MultipleInstancesFromPlatform(
      GetValue<TASK_INSTANCES_POLICY>(pSettings, &ITaskSettings::get_MultipleInstances));
}
void TWinTaskSettings::SetMultipleInstances(TMultipleInstances Value) {
  OleCheck(pSettings->put_MultipleInstances(MultipleInstancesToPlatform(Value)));
}
TThreadPriority TWinTaskSettings::Priority() const {
  return PriorityFromPlatform(GetValue<INT>(pSettings, &ITaskSettings::get_Priority));
}
void TWinTaskSettings::SetPriority(TThreadPriority Value) {
  OleCheck(pSettings->put_Priority(PriorityToPlatform(Value)));
}
uint32_t TWinTaskSettings::RestartCount() const {
  return static_cast<uint32_t>(GetValue<INT>(pSettings, &ITaskSettings::get_RestartCount));
}
void TWinTaskSettings::SetRestartCount(uint32_t Value) {
  OleCheck(pSettings->put_RestartCount(static_cast<INT>(Value)));
}
uint32_t TWinTaskSettings::RestartInterval() const {
  // The interval is kept in whole minutes: 90 seconds reads as 1, and the setter writes minutes *
  // 60.
  return GetSeconds(pSettings, &ITaskSettings::get_RestartInterval) / 60;
}
void TWinTaskSettings::SetRestartInterval(uint32_t Value) {
  PutSeconds(pSettings, &ITaskSettings::put_RestartInterval, uint64_t(Value) * 60);
}
// The suite's RunIfMissed is the platform's StartWhenAvailable.
bool TWinTaskSettings::RunIfMissed() const { return GetBool(pSettings, &ITaskSettings::get_StartWhenAvailable); }
void TWinTaskSettings::SetRunIfMissed(bool Value) { PutBool(pSettings, &ITaskSettings::put_StartWhenAvailable, Value); }
bool TWinTaskSettings::RunOnlyIfIdle() const { return GetBool(pSettings, &ITaskSettings::get_RunOnlyIfIdle); }
void TWinTaskSettings::SetRunOnlyIfIdle(bool Value) { PutBool(pSettings, &ITaskSettings::put_RunOnlyIfIdle, Value); }
bool TWinTaskSettings::RunOnlyIfNetwork() const {
  return GetBool(pSettings, &ITaskSettings::get_RunOnlyIfNetworkAvailable);
}
void TWinTaskSettings::SetRunOnlyIfNetwork(bool Value) {
  PutBool(pSettings, &ITaskSettings::put_RunOnlyIfNetworkAvailable, Value);
}
bool TWinTaskSettings::StopOnBatteries() const {
  return GetBool(pSettings, &ITaskSettings::get_StopIfGoingOnBatteries);
}
void TWinTaskSettings::SetStopOnBatteries(bool Value) {
  PutBool(pSettings, &ITaskSettings::put_StopIfGoingOnBatteries, Value);
}
bool TWinTaskSettings::WakeToRun() const { return GetBool(pSettings, &ITaskSettings::get_WakeToRun); }
void TWinTaskSettings::SetWakeToRun(bool Value) { PutBool(pSettings, &ITaskSettings::put_WakeToRun, Value); }

// ---- Task -------------------------------------------------------------------------

TWinTask::TWinTask(TComPtr<ITaskDefinition> ADefinition)
    : pDefinition(std::move(ADefinition)), FActions(*this), FTriggers(*this), FSettings(SettingsOf(pDefinition)) {}

void TWinTask::Refresh() {
  // Both wrapper lists are emptied first so that repeated calls do not add duplicates. They are
  // then rebuilt from the definition's collections, counting from 1, in the same order.
  FTriggers.Clear();
  FActions.Clear();
  TComPtr<ITriggerCollection> triggers;
  OleCheck(pDefinition->get_Triggers(&triggers));
  const LONG triggerCount = GetValue<LONG>(triggers, &ITriggerCollection::get_Count);
  for (LONG i = 1; i <= triggerCount; ++i) {
    TComPtr<ITrigger> trigger;
    OleCheck(triggers->get_Item(i, &trigger));
    FTriggers.Add(std::move(trigger));
  }
  TComPtr<IActionCollection> actions;
  OleCheck(pDefinition->get_Actions(&actions));
  const LONG actionCount = GetValue<LONG>(actions, &IActionCollection::get_Count);
  for (LONG i = 1; i <= actionCount; ++i) {
    TComPtr<IAction> action;
    OleCheck(actions->get_Item(i, &action));
    FActions.Add(std::move(action));
  }
}

TWinTaskAction& TWinTask::NewAction(TWinTaskActionType AActionType) {
  TWinTaskAction& action = FActions.New(AActionType);
  // The new action is selected: it was appended, so its index is Count() - 1.
  FSelectedAction = FActions.Count() - 1;
  return action;
}

TWinTaskTrigger& TWinTask::NewTrigger(TWinTaskTriggerType ATriggerType) {
  TWinTaskTrigger& trigger = FTriggers.New(ATriggerType);
  // Only a logon trigger takes the user: the others need not ask for it.
  trigger.SetToDefault(ATriggerType == ttLogon ? UserId() : std::wstring());
  return trigger;
}

bool TWinTask::DeleteAction(int AIndex) {
  // An index that names no action counts as done and gives true. A removal that raises an
  // Exception gives false and leaves the lists as they were.
  if (AIndex < 0 || AIndex >= FActions.Count()) return true;
  try {
    FActions.Remove(AIndex);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

bool TWinTask::DeleteTrigger(int AIndex) {
  // The same rules hold as for DeleteAction: an out-of-range index is true, and a raised removal
  // is false.
  if (AIndex < 0 || AIndex >= FTriggers.Count()) return true;
  try {
    FTriggers.Remove(AIndex);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

int TWinTask::IndexOfApp(std::wstring_view AppFilter) {
  // The selection is cleared first, so a miss or an empty filter leaves FSelectedAction at -1.
  FSelectedAction = -1;
  if (AppFilter.empty()) return -1;
  for (int i = 0; i < FActions.Count(); ++i) {
    if (FActions.Items(i).ActionType() != taExec) continue;
    const std::wstring path = FActions.Items(i).ExecPath();
    if (path.size() < AppFilter.size()) continue;
    const size_t start = path.size() - AppFilter.size();
    // Whole components only: "XCorvaneMail.exe" is not "CorvaneMail.exe".
    if ((start == 0 || path[start - 1] == L'\\') && SameText(std::wstring_view(path).substr(start), AppFilter)) {
      FSelectedAction = i;
      break;
    }
  }
  return FSelectedAction;
}

int TWinTask::IndexOfNextExecAction(int FromIndex) {
  FSelectedAction = -1;
  // A negative FromIndex starts at 0. The first exec action at or after it is selected and
  // returned, and -1 means none.
  for (int i = std::max(FromIndex, 0); i < FActions.Count(); ++i) {
    if (FActions.Items(i).ActionType() == taExec) {
      FSelectedAction = i;
      break;
    }
  }
  return FSelectedAction;
}

TComPtr<IRegistrationInfo> TWinTask::RegistrationInfo() const {
  TComPtr<IRegistrationInfo> info;
  OleCheck(pDefinition->get_RegistrationInfo(&info));
  return info;
}

TComPtr<IPrincipal> TWinTask::Principal() const {
  TComPtr<IPrincipal> principal;
  OleCheck(pDefinition->get_Principal(&principal));
  return principal;
}

std::wstring TWinTask::Author() const { return GetText(RegistrationInfo(), &IRegistrationInfo::get_Author); }
void TWinTask::SetAuthor(const std::wstring& Value) {
  PutText(RegistrationInfo(), &IRegistrationInfo::put_Author, Value);
}
TDateTime TWinTask::Date() const {
  return TaskTimeToDateTime(GetText(RegistrationInfo(), &IRegistrationInfo::get_Date)).DateTime;
}
void TWinTask::SetDate(TDateTime Value) {
  // The registration date is written without a zone, unlike trigger times, which follow FTimeZone.
  PutText(RegistrationInfo(), &IRegistrationInfo::put_Date, DateTimeToTaskTime(Value, false));
}
std::wstring TWinTask::Description() const { return GetText(RegistrationInfo(), &IRegistrationInfo::get_Description); }
void TWinTask::SetDescription(const std::wstring& Value) {
  PutText(RegistrationInfo(), &IRegistrationInfo::put_Description, Value);
}
std::wstring TWinTask::Documentation() const {
  return GetText(RegistrationInfo(), &IRegistrationInfo::get_Documentation);
}
void TWinTask::SetDocumentation(const std::wstring& Value) {
  PutText(RegistrationInfo(), &IRegistrationInfo::put_Documentation, Value);
}
std::wstring TWinTask::UserData() const { return GetText(pDefinition, &ITaskDefinition::get_Data); }
void TWinTask::SetUserData(const std::wstring& Value) { PutText(pDefinition, &ITaskDefinition::put_Data, Value); }
std::wstring TWinTask::DisplayName() const { return GetText(Principal(), &IPrincipal::get_DisplayName); }
void TWinTask::SetDisplayName(const std::wstring& Value) { PutText(Principal(), &IPrincipal::put_DisplayName, Value); }
std::wstring TWinTask::GroupId() const { return GetText(Principal(), &IPrincipal::get_GroupId); }
void TWinTask::SetGroupId(const std::wstring& Value) { PutText(Principal(), &IPrincipal::put_GroupId, Value); }
std::wstring TWinTask::Id() const { return GetText(Principal(), &IPrincipal::get_Id); }
void TWinTask::SetId(const std::wstring& Value) { PutText(Principal(), &IPrincipal::put_Id, Value); }
std::wstring TWinTask::UserId() const { return GetText(Principal(), &IPrincipal::get_UserId); }
void TWinTask::SetUserId(const std::wstring& Value) { PutText(Principal(), &IPrincipal::put_UserId, Value); }
TLogonType TWinTask::LogonType() const {
  return LogonTypeFromPlatform(GetValue<TASK_LOGON_TYPE>(Principal(), &IPrincipal::get_LogonType));
}
void TWinTask::SetLogonType(TLogonType Value) { OleCheck(Principal()->put_LogonType(LogonTypeToPlatform(Value))); }
bool TWinTask::HighestRunLevel() const {
  // Only TASK_RUNLEVEL_HIGHEST reads as true; the setter writes TASK_RUNLEVEL_LUA for false.
  return GetValue<TASK_RUNLEVEL_TYPE>(Principal(), &IPrincipal::get_RunLevel) == TASK_RUNLEVEL_HIGHEST;
}
void TWinTask::SetHighestRunLevel(bool Value) {
  OleCheck(Principal()->put_RunLevel(Value ? TASK_RUNLEVEL_HIGHEST : TASK_RUNLEVEL_LUA));
}
std::wstring TWinTask::XmlText() const { return GetText(pDefinition, &ITaskDefinition::get_XmlText); }
void TWinTask::SetXmlText(const std::wstring& Value) {
  PutText(pDefinition, &ITaskDefinition::put_XmlText, Value);
  // The definition's content was replaced, so the wrapper lists are rebuilt to match the new
  // actions and triggers.
  Refresh();
}

// ---- Registered tasks and folders -----------------------------------------------

namespace {

TComPtr<ITaskDefinition> DefinitionOf(const TComPtr<IRegisteredTask>& Task) {
  TComPtr<ITaskDefinition> definition;
  OleCheck(Task->get_Definition(&definition));
  return definition;
}

}  // namespace

TWinRegisteredTask::TWinRegisteredTask(TComPtr<IRegisteredTask> ARegisteredTask)
    : pRegisteredTask(std::move(ARegisteredTask)),
      FTaskName(GetText(pRegisteredTask, &IRegisteredTask::get_Name)),
      FTask(std::make_unique<TWinTask>(DefinitionOf(pRegisteredTask))) {
  // The lists of the new TWinTask are empty until Refresh fills them from the definition.
  FTask->Refresh();
}

void TWinRegisteredTask::Run() {
  TVariant parameters;
  VARIANT* value = &parameters;
  value->vt = VT_UI1;
  value->bVal = 0;
  TComPtr<IRunningTask> running;
  // Only the start's result is checked. The running-task object is released when running goes out
  // of scope.
  OleCheck(pRegisteredTask->Run(parameters.Get(), &running));
}

void TWinRegisteredTask::Stop() { OleCheck(pRegisteredTask->Stop(0)); }
bool TWinRegisteredTask::Enabled() const { return GetBool(pRegisteredTask, &IRegisteredTask::get_Enabled); }
void TWinRegisteredTask::SetEnabled(bool Value) { PutBool(pRegisteredTask, &IRegisteredTask::put_Enabled, Value); }
TWinTaskStatus TWinRegisteredTask::Status() const {
  return StatusFromPlatform(GetValue<TASK_STATE>(pRegisteredTask, &IRegisteredTask::get_State));
}
TDateTime TWinRegisteredTask::LastRunTime() const {
  return GetValue<DATE>(pRegisteredTask, &IRegisteredTask::get_LastRunTime);
}
TDateTime TWinRegisteredTask::NextRunTime() const {
  return GetValue<DATE>(pRegisteredTask, &IRegisteredTask::get_NextRunTime);
}
int32_t TWinRegisteredTask::LastResult() const {
  return GetValue<LONG>(pRegisteredTask, &IRegisteredTask::get_LastTaskResult);
}
int32_t TWinRegisteredTask::NumberOfMissedRuns() const {
  return GetValue<LONG>(pRegisteredTask, &IRegisteredTask::get_NumberOfMissedRuns);
}

std::wstring TWinRegisteredTask::Path() const {
  // Read without InnerOfEmpty, so a quoted path gives its plain quoted reading.
  return Dequote(GetText(pRegisteredTask, &IRegisteredTask::get_Path), false);
}

std::wstring TWinRegisteredTask::Xml() const { return GetText(pRegisteredTask, &IRegisteredTask::get_Xml); }

std::wstring TWinTaskSubFolder::Name() const { return GetText(pTaskFolder, &ITaskFolder::get_Name); }
std::wstring TWinTaskSubFolder::Path() const { return GetText(pTaskFolder, &ITaskFolder::get_Path); }

void TWinTaskFolder::ClearError() {
  FErrorCode = 0;
  FErrMsg.clear();
}

void TWinTaskFolder::SetError(HRESULT Code) {
  FErrorCode = static_cast<uint32_t>(Code);
  // The raw HRESULT and its text are both kept, so a caller reads the failure after a false or -1
  // result.
  FErrMsg = TaskSchedErrorMessage(Code);
}

HRESULT TWinTaskFolder::Refresh() {
  try {
    // The lists are cleared first. An error midway leaves what was read before it, and the error
    // is stored and returned instead of raised.
    FTasks.clear();
    FFolders.clear();
    OleCheck(pRootFolder->GetTasks(0, &pTaskCollection));
    const LONG taskCount = GetValue<LONG>(pTaskCollection, &IRegisteredTaskCollection::get_Count);
    for (LONG i = 1; i <= taskCount; ++i) {
      TComPtr<IRegisteredTask> task;
      OleCheck(pTaskCollection->get_Item(TVariant(i).Get(), &task));
      FTasks.push_back(std::make_unique<TWinRegisteredTask>(std::move(task)));
      // Each task is told its position in FTasks, which is the collection's index minus 1.
      FTasks.back()->SetTaskIndex(static_cast<int>(FTasks.size()) - 1);
    }
    OleCheck(pRootFolder->GetFolders(0, &pTaskFolderCollection));
    const LONG folderCount = GetValue<LONG>(pTaskFolderCollection, &ITaskFolderCollection::get_Count);
    for (LONG i = 1; i <= folderCount; ++i) {
      TComPtr<ITaskFolder> folder;
      OleCheck(pTaskFolderCollection->get_Item(TVariant(i).Get(), &folder));
      FFolders.push_back(std::make_unique<TWinTaskSubFolder>(std::move(folder)));
    }
    FErrorCode = 0;
    return S_OK;
  } catch (const EOleSysError& e) {
    SetError(e.ErrorCode());
    return e.ErrorCode();
  }
}

std::wstring TWinTaskFolder::FolderName() const {
  const std::wstring name = GetText(pRootFolder, &ITaskFolder::get_Name);
  // The root folder's name "\" is reported as empty.
  return name == L"\\" ? L"" : name;
}

std::wstring TWinTaskFolder::FolderPath() const { return GetText(pRootFolder, &ITaskFolder::get_Path); }

TWinRegisteredTask& TWinTaskFolder::Tasks(int AIndex) const { return ItemAt(FTasks, AIndex); }
TWinTaskSubFolder& TWinTaskFolder::Folders(int AIndex) const { return ItemAt(FFolders, AIndex); }

int TWinTaskFolder::IndexOfTask(std::wstring_view TaskName) const {
  // The comparison follows the locale and ignores case; the first equal name wins, and -1 means
  // none.
  for (size_t i = 0; i < FTasks.size(); ++i)
    if (SameText(FTasks[i]->TaskName(), TaskName)) return static_cast<int>(i);
  return -1;
}

int TWinTaskFolder::IndexOfFolder(std::wstring_view FolderName) const {
  for (size_t i = 0; i < FFolders.size(); ++i)
    if (SameText(FFolders[i]->Name(), FolderName)) return static_cast<int>(i);
  return -1;
}

int TWinTaskFolder::CreateFolder(const std::wstring& AName) {
  ClearError();
  try {
    TComPtr<ITaskFolder> folder;
    // After a successful create the lists are refreshed, and the new folder's index is found by
    // name. A failed create or refresh gives -1 with the error kept.
    OleCheck(pRootFolder->CreateFolder(TBStr(AName).Get(), TVariant(std::wstring()).Get(), &folder));
  } catch (const EOleSysError& e) {
    SetError(e.ErrorCode());
    return -1;
  }
  if (FAILED(Refresh())) return -1;
  return IndexOfFolder(AName);
}

bool TWinTaskFolder::DeleteFolder(const std::wstring& AName) {
  ClearError();
  try {
    OleCheck(pRootFolder->DeleteFolder(TBStr(AName).Get(), 0));
  } catch (const EOleSysError& e) {
    SetError(e.ErrorCode());
    return false;
  }
  // True only when both the delete and the following refresh succeed.
  return SUCCEEDED(Refresh());
}

bool TWinTaskFolder::DeleteTask(const std::wstring& TaskName) {
  ClearError();
  try {
    OleCheck(pRootFolder->DeleteTask(TBStr(TaskName).Get(), 0));
  } catch (const EOleSysError& e) {
    SetError(e.ErrorCode());
    return false;
  }
  // True only when both the delete and the following refresh succeed.
  return SUCCEEDED(Refresh());
}

int TWinTaskFolder::RegisterTask(const std::wstring& TaskName, TWinTask& ATask, const std::wstring& Username,
                                 const std::wstring& Password) {
  ClearError();
  try {
    const TLogonType logonType = ATask.LogonType();
    std::wstring user = Username, password = Password;
    // The logon type decides the credentials: a token logon sends neither user nor password, a
    // service logon sends the user only, and the other types send both.
    if (logonType == ltToken) user.clear();
    if (logonType == ltToken || logonType == ltService) password.clear();
    TComPtr<IRegisteredTask> registered;
    OleCheck(pRootFolder->RegisterTaskDefinition(
        TBStr(TaskName).Get(), ATask.Definition().Get(), TASK_CREATE_OR_UPDATE, TVariant(user).Get(),
        TVariant(password).Get(), LogonTypeToPlatform(logonType), TVariant(std::wstring()).Get(), &registered));
  } catch (const EOleSysError& e) {
    SetError(e.ErrorCode());
    return -1;
  }
  // TASK_CREATE_OR_UPDATE replaces a task that already has this name. The result is the task's
  // index in the refreshed list, found by name, or -1 when the name is not found.
  Refresh();
  return IndexOfTask(TaskName);
}

// ---- Scheduler --------------------------------------------------------------------

TWinTaskScheduler::TWinTaskScheduler() {
  FResult = TaskSchedSystem().InitializeSecurity();
  // RPC_E_TOO_LATE means security was already initialized for the process, so it is taken as
  // success. If the service object cannot be made, pService stays empty and FResult keeps the
  // error.
  if (SUCCEEDED(FResult) || FResult == RPC_E_TOO_LATE) {
    try {
      pService = CoTaskScheduler_::Create();
      FResult = S_OK;
    } catch (const EOleSysError& e) {
      FResult = e.ErrorCode();
    }
  }
}

TWinTaskScheduler::~TWinTaskScheduler() = default;

HRESULT TWinTaskScheduler::Init() {
  // A construction failure is returned again here without any COM call.
  if (FAILED(FResult)) return FResult;
  TVariant null;
  (&null)->vt = VT_NULL;
  const VARIANT& none = null.Get();
  // A refused connection is a result like the others, not an error to raise
  // out of the main form's creation.
  if (const HRESULT hr = pService->Connect(none, none, none, none); FAILED(hr)) return hr;
  // FConnected is set only after a successful connect; InitWinTaskScheduler hands the scheduler
  // out only when it is set.
  FConnected = true;
  return Refresh();
}

// Only SERVICE_RUNNING gives true; a state that cannot be read gives false here.
bool TWinTaskScheduler::IsRunning() { return GetServiceState(L"", L"schedule") == SERVICE_RUNNING; }

HRESULT TWinTaskScheduler::Refresh() {
  // The old folder is dropped first, so after any failure FTaskFolder stays empty. Without a
  // service, the construction error is returned, or E_POINTER when there was none.
  FTaskFolder.reset();
  if (!pService) return FAILED(FResult) ? FResult : E_POINTER;
  try {
    TComPtr<ITaskFolder> folder;
    OleCheck(pService->GetFolder(TBStr(FFolder).Get(), &folder));
    FTaskFolder = std::make_unique<TWinTaskFolder>(std::move(folder));
    return FTaskFolder->Refresh();
  } catch (const EOleSysError& e) {
    return e.ErrorCode();
  }
}

void TWinTaskScheduler::SetPath(const std::wstring& Value) {
  FFolder = Value;
  // FFolder names the folder Refresh opens; if it cannot be opened, FTaskFolder stays empty.
  Refresh();
}

std::unique_ptr<TWinTask> TWinTaskScheduler::NewTask() {
  // A scheduler whose service object could not be made has nothing to ask.
  if (!pService) OleCheck(FAILED(FResult) ? FResult : E_POINTER);
  TComPtr<ITaskDefinition> definition;
  OleCheck(pService->NewTask(0, &definition));
  auto task = std::make_unique<TWinTask>(std::move(definition));
  // Each new task is set to the running system's compatibility level, as SystemCompatibility maps
  // it.
  task->Settings().SetCompatibility(SystemCompatibility());
  return task;
}

HRESULT InitWinTaskScheduler(std::unique_ptr<TWinTaskScheduler>& Scheduler) {
  // Major versions below 6 stop here with SchedNoTaskScheduler2, before the service is queried.
  if (TaskSchedSystem().WindowsVersion().dwMajorVersion < 6) return SchedNoTaskScheduler2;
  // Only a state read as not running stops here; when the state cannot be
  // read (a user may not query the service), the connection decides.
  const DWORD state = GetServiceState(L"", L"schedule");
  // A state of 0 means it could not be read and does not stop here. Any other state that is not
  // running gives SchedServiceNotRunning.
  if (state != 0 && state != SERVICE_RUNNING) return SchedServiceNotRunning;
  if (const HRESULT hr = TaskSchedSystem().InitializeSecurity(); FAILED(hr) && hr != RPC_E_TOO_LATE) return hr;
  auto scheduler = std::make_unique<TWinTaskScheduler>();
  const HRESULT result = scheduler->Init();
  // Scheduler is assigned only once a connection was made, even when the later folder refresh
  // failed; the result then carries that refresh error. Otherwise Scheduler is left untouched.
  if (!scheduler->FConnected) return result;
  Scheduler = std::move(scheduler);
  return result;
}
