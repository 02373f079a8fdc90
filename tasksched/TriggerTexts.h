#pragma once
// The one-line descriptions of the Task Scheduler's triggers, in the current
// language with the suite's date and time formats.
#include <windows.h>

#include <taskschd.h>

#include <string>

// The trigger's description; a failed read of the trigger raises
// EOleSysError.
std::wstring TriggerDescription(ITrigger* Trigger);
