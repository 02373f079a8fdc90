/*
 * Converts the component's enumerations to and from the Task Scheduler's constants, and gives the
 * user-facing name of each kind, level and state. The ToPlatform functions expect a member of
 * their enumeration. The FromPlatform functions take any integer the service reports. They keep
 * the values that have a member and fold every other value into one fixed member. As a result, a
 * value read back from the service can always be converted and named. The names pass through the
 * translation lookup `_`, so they follow the current language.
 */
#include "tasksched/WinTaskConsts.h"

#include <array>

#include "platform/Gettext.h"

namespace {

// Indexed by TThreadPriority. tpIdle gets 10 and tpTimeCritical gets 0, so a lower platform number
// means a higher priority; PriorityFromPlatform reads these numbers back to the same members.
constexpr std::array<int, 7> kPriorities = {10, 9, 7, 5, 3, 1, 0};  // tpIdle to tpTimeCritical

}  // namespace

// ttEvent to ttLogon are declared in the platform's order, so the cast in the default case carries
// them over. ttSessionStateChange and ttCustom follow ttLogon directly, which is why they are
// mapped by name.
TASK_TRIGGER_TYPE2 TriggerTypeToPlatform(TWinTaskTriggerType Value) {
  switch (Value) {
    case ttSessionStateChange: return TASK_TRIGGER_SESSION_STATE_CHANGE;
    case ttCustom: return TASK_TRIGGER_CUSTOM_TRIGGER_01;
    default: return static_cast<TASK_TRIGGER_TYPE2>(Value);
  }
}

// Only the range TASK_TRIGGER_EVENT to TASK_TRIGGER_LOGON casts straight back. Any other value
// apart from the session-state constant becomes ttCustom, so an unknown kind still gets a name.
TWinTaskTriggerType TriggerTypeFromPlatform(int Value) {
  if (Value >= TASK_TRIGGER_EVENT && Value <= TASK_TRIGGER_LOGON) return static_cast<TWinTaskTriggerType>(Value);
  return Value == TASK_TRIGGER_SESSION_STATE_CHANGE ? ttSessionStateChange : ttCustom;
}

TASK_ACTION_TYPE ActionTypeToPlatform(TWinTaskActionType Value) {
  switch (Value) {
    case taCom: return TASK_ACTION_COM_HANDLER;
    case taMail: return TASK_ACTION_SEND_EMAIL;
    case taMessage: return TASK_ACTION_SHOW_MESSAGE;
    default: return TASK_ACTION_EXEC;
  }
}

// Any value other than the three named kinds reads as taExec, including the platform's exec value
// itself.
TWinTaskActionType ActionTypeFromPlatform(int Value) {
  switch (Value) {
    case TASK_ACTION_COM_HANDLER: return taCom;
    case TASK_ACTION_SEND_EMAIL: return taMail;
    case TASK_ACTION_SHOW_MESSAGE: return taMessage;
    default: return taExec;
  }
}

TASK_LOGON_TYPE LogonTypeToPlatform(TLogonType Value) { return static_cast<TASK_LOGON_TYPE>(Value); }

// Values 1 to 6 keep their member. Zero and anything outside that range read as ltNone, which
// casts back to 0 in LogonTypeToPlatform.
TLogonType LogonTypeFromPlatform(int Value) {
  return Value >= ltPassword && Value <= ltTokenPassword ? static_cast<TLogonType>(Value) : ltNone;
}

TASK_COMPATIBILITY CompatibilityToPlatform(TWinTaskCompatibility Value) {
  return static_cast<TASK_COMPATIBILITY>(Value);
}

// Values 0 to 3 keep their member. Any other value, including levels above tcWin7's, reads as
// tcWin10.
TWinTaskCompatibility CompatibilityFromPlatform(int Value) {
  return Value >= tcAT && Value <= tcWin7 ? static_cast<TWinTaskCompatibility>(Value) : tcWin10;
}

TASK_INSTANCES_POLICY MultipleInstancesToPlatform(TMultipleInstances Value) {
  return static_cast<TASK_INSTANCES_POLICY>(Value);
}

// 1 to 3 keep their member; everything else, 0 included, reads as miParallel.
TMultipleInstances MultipleInstancesFromPlatform(int Value) {
  return Value >= miQueue && Value <= miStopExisting ? static_cast<TMultipleInstances>(Value) : miParallel;
}

// Value must be a member, since it indexes the seven-entry table directly.
int PriorityToPlatform(TThreadPriority Value) { return kPriorities[Value]; }

// Several platform numbers share one member. For example, 2 and 3 read as tpHigher, and 7 and 8
// read as tpLower. Every number without a case, 4 to 6 among them, reads as tpNormal, so
// tpNormal's 5 round-trips.
TThreadPriority PriorityFromPlatform(int Value) {
  switch (Value) {
    case 0: return tpTimeCritical;
    case 1: return tpHighest;
    case 2:
    case 3: return tpHigher;
    case 7:
    case 8: return tpLower;
    case 9: return tpLowest;
    case 10: return tpIdle;
    default: return tpNormal;
  }
}

TWinTaskStatus StatusFromPlatform(int Value) {
  switch (Value) {
    case TASK_STATE_DISABLED: return tsDisabled;
    case TASK_STATE_QUEUED: return tsQueued;
    case TASK_STATE_READY: return tsReady;
    case TASK_STATE_RUNNING: return tsRunning;
    default: return tsUnknown;
  }
}

// ttMonthly and ttMonthlyDow share one name. ttCustom and anything unlisted fall to "Custom
// trigger".
std::wstring TriggerTypeName(TWinTaskTriggerType Value) {
  switch (Value) {
    case ttEvent: return _(L"On an event");
    case ttTime: return _(L"One time");
    case ttDaily: return _(L"Daily");
    case ttWeekly: return _(L"Weekly");
    case ttMonthly:
    case ttMonthlyDow: return _(L"Monthly");
    case ttIdle: return _(L"On idle");
    case ttRegistration: return _(L"On task creation/modification");
    case ttBoot: return _(L"At startup");
    case ttLogon: return _(L"At log on");
    case ttSessionStateChange: return _(L"On session state change");
    default: return _(L"Custom trigger");
  }
}

std::wstring ActionTypeName(TWinTaskActionType Value) {
  switch (Value) {
    case taCom: return _(L"File handler");
    case taMail: return _(L"Send an email");
    case taMessage: return _(L"Display a message");
    default: return _(L"Start a program");
  }
}

std::wstring CompatibilityName(TWinTaskCompatibility Value) {
  switch (Value) {
    case tcAT: return _(L"deprecated");
    case tcXP: return _(L"Windows XP");
    case tcVista: return _(L"Windows Vista");
    case tcWin7: return _(L"Windows 7");
    default: return _(L"Windows 10");
  }
}

std::wstring StatusName(TWinTaskStatus Value) {
  switch (Value) {
    case tsReady: return _(L"Ready");
    case tsQueued: return _(L"Queued");
    case tsRunning: return _(L"Running");
    case tsDisabled: return _(L"Disabled");
    default: return _(L"Unknown");
  }
}
