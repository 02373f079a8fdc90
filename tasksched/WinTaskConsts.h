#pragma once
// The enumerations of the Task Scheduler component, their fixed mapping to
// the platform's constants, and their names as the user reads them.
#include <string>

#include "tasksched/TaskSchedApi.h"

enum TWinTaskTriggerType {
  ttEvent,
  ttTime,
  ttDaily,
  ttWeekly,
  ttMonthly,
  ttMonthlyDow,
  ttIdle,
  ttRegistration,
  ttBoot,
  ttLogon,
  ttSessionStateChange,
  ttCustom
};
enum TWinTaskActionType { taExec, taCom, taMail, taMessage };
enum TLogonType { ltNone, ltPassword, ltS4U, ltToken, ltGroup, ltService, ltTokenPassword };
enum TWinTaskCompatibility { tcAT, tcXP, tcVista, tcWin7, tcWin10 };
enum TMultipleInstances { miParallel, miQueue, miIgnoreNew, miStopExisting };
// The thread priorities the task settings express the task priority in.
enum TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };
enum TWinTaskStatus { tsUnknown, tsReady, tsQueued, tsRunning, tsDisabled };

// Each member to the platform's value, and any platform value back to a member.
TASK_TRIGGER_TYPE2 TriggerTypeToPlatform(TWinTaskTriggerType Value);
TWinTaskTriggerType TriggerTypeFromPlatform(int Value);
TASK_ACTION_TYPE ActionTypeToPlatform(TWinTaskActionType Value);
TWinTaskActionType ActionTypeFromPlatform(int Value);
TASK_LOGON_TYPE LogonTypeToPlatform(TLogonType Value);
TLogonType LogonTypeFromPlatform(int Value);
TASK_COMPATIBILITY CompatibilityToPlatform(TWinTaskCompatibility Value);
TWinTaskCompatibility CompatibilityFromPlatform(int Value);
TASK_INSTANCES_POLICY MultipleInstancesToPlatform(TMultipleInstances Value);
TMultipleInstances MultipleInstancesFromPlatform(int Value);
int PriorityToPlatform(TThreadPriority Value);
TThreadPriority PriorityFromPlatform(int Value);
TWinTaskStatus StatusFromPlatform(int Value);

// The names of the kinds, levels and states, in the current language.
std::wstring TriggerTypeName(TWinTaskTriggerType Value);
std::wstring ActionTypeName(TWinTaskActionType Value);
std::wstring CompatibilityName(TWinTaskCompatibility Value);
std::wstring StatusName(TWinTaskStatus Value);
