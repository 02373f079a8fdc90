#pragma once
// One step of an alternating schedule per call of CorvaneSchedule: which
// step is due, its folder and mode, the engine started with them, the
// progress saved, and the reports (message boxes, or the event log for a
// silent schedule or a batch session).
#include <cstdint>
#include <string>

#include "apps/common/ProgramPort.h"
#include "apps/schedule/ScheduleSwitches.h"
#include "apps/schedule/Schedules.h"
#include "foundation/LogonSessions.h"  // IsBatchLogon

// The event IDs of the "Corvane" source's message file (category 2).
enum TScheduleEvent : uint32_t {
  evStartFailed = 0xC0000015,  // the engine ended with an error or did not start
  evNoEngine = 0xC0000016,     // the engine program was not found
  evStarted = 0x40000017,      // a step started
  evDoneToday = 0x40000018,    // the step of the day was done already
  evFirstDay = 0x40000019,     // a weekly schedule waits for its first day
  evNoSchedule = 0xC000001A,   // no settings file, no name, an unknown or damaged schedule
};

// The boxes of a run: the program's port with its errors and questions, and
// information boxes of its own; a step shows no progress. A window-free
// test puts a recorder in their place.
class IScheduleBoxes : public IProgramPort {
public:
  // An information box that closes itself after WaitSeconds (0: stays).
  virtual void Info(const std::wstring& Text, int WaitSeconds) = 0;
  void ShowProgress(int) override {}
};
// The suite's message boxes.
IScheduleBoxes& MessageBoxes();

// What the start settled and a run needs.
struct TScheduleContext {
  std::wstring CvPath;       // the engine; empty when it was not found
  std::wstring IniName;      // the settings file
  std::wstring DefOptions;   // the engine options without switches of the caller
  TScheduleStart Start;      // the command line
  bool IsBatch = false;      // a batch logon session: reports go to the event log
  bool EventSource = false;  // the event source "Corvane" is registered
  TSchedules* Schedules = nullptr;
};

// Settles the context from the command line Args and the program's folder
// AppPath: the engine, the settings file, the logon session, the event source.
void SettleScheduleStart(TScheduleContext& Context, const std::vector<std::wstring>& Args, const std::wstring& AppPath);
// The start's check: runs the named schedule's step, or reports why not.
// True when the program is to end without its window.
bool CheckSchedule(TScheduleContext& Context, IScheduleBoxes& Boxes);
// One step of schedule Index with the engine options Options.
void RunScheduleStep(TScheduleContext& Context, int Index, const std::wstring& Options, IScheduleBoxes& Boxes);

// The engine started with Params after its quoted path; with Wait waited for
// while messages are handled: 0, the exit code with 0x20000000 added, or
// the start's error code.
uint32_t StartEngineProcess(const std::wstring& ExeName, const std::wstring& Params, bool Wait);
// The locale's long or short name of Day mod 7 (0 Sunday, 1 Monday).
std::wstring DayName(int Day, bool Long);
// HKLM\SYSTEM\CurrentControlSet\Services\Eventlog\Application\<Source> can be read.
bool EventSourceExists(const std::wstring& Source);
