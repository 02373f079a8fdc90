#pragma once
// CorvaneSchedule's alternating schedules and its settings file, without
// the window. A schedule runs one engine task file in cycles of a fixed
// number of steps: the first step of a cycle a full backup, the others
// differential or incremental; with 7 steps the steps are the weekdays.
#include <cstdint>
#include <string>
#include <vector>

class TMemIniFile;

struct TSchedTask {
  std::wstring SName;  // unique in the list without regard to case
  std::wstring Task;   // the engine task file every step runs
  int32_t Cycles = 2;
  int32_t Steps = 7;     // 7: the weekly form
  int32_t FirstDay = 1;  // weekly form: ISO weekday of the full backup, 0 none
  int32_t NextCyc = 0;   // the step that runs next, 1 to Cycles * Steps; 0 not started
  int32_t LastFull = 0;  // weekly form: the step of the last full backup, 0 none
  int32_t LastDay = 0;   // day number of the last started step, 0 never
  bool Diff = true;      // differential steps, else incremental
  bool Silent = false;   // reports to the event log, not to boxes
  bool Active = false;   // not stored: a scheduled task runs it
  // Not stored: Count names this schedule's section, but the file has none.
  // It reads with the defaults (its name the section's), never runs and is
  // never written back.
  bool Missing = false;
};
using TSchedules = std::vector<TSchedTask>;

// The editor's limits of a schedule.
inline constexpr int32_t kMaxCycles = 499, kMaxSteps = 999;
inline constexpr int32_t kMaxWeeklyTotal = 693, kMaxTotal = 999;

// The settings file (CorvaneSchedule.ini, UTF-16LE).
struct TScheduleSettings {
  int Top = 0, Left = 0;  // the window's place; the designed one by default
  std::wstring JobDir;    // the engine's task folder; the caller's default kept
  TSchedules Schedules;
};

// The section of schedule Index: "Sched" and at least two digits.
std::wstring ScheduleSection(int Index);
// Reads [Config] and every [SchedNN] of Count, schedule i from the section
// of i, also where that section is missing (marked Missing); Top, Left and
// JobDir keep their values when the file has none.
void ReadScheduleSettings(const TMemIniFile& Ini, TScheduleSettings& Settings);
// The whole file anew: its entries cleared, [Config] and every schedule
// that is not Missing, numbered from 0 (none is lost beyond 99: the reader
// takes three-digit sections too).
// [Unicode] is the caller's (OpenSettingsForWrite).
void WriteScheduleSettings(TMemIniFile& Ini, const TScheduleSettings& Settings);
// Only NextCycle, LastFull and LastDay of schedule Index.
void WriteScheduleProgress(TMemIniFile& Ini, int Index, const TSchedTask& Schedule);
// The progress a step wrote to schedule Index since the file was read, when
// that section is still Schedule's (its name); Schedule stays as it is else.
void ReadScheduleProgress(const TMemIniFile& Ini, int Index, TSchedTask& Schedule);
// Writes Settings as the settings file IniName, each schedule read from it
// with the progress that scheduled steps wrote to the file meanwhile:
// ReadIndex holds each schedule's number in the file as read, -1 for one
// added or replaced since (its progress starts anew). Raises Exception.
void SaveScheduleSettings(const std::wstring& IniName, TScheduleSettings& Settings, const std::vector<int>& ReadIndex);
// The schedule a scheduled task of the program runs: its name after
// "Schedule-", or the whole name.
std::wstring ScheduleOfTask(const std::wstring& TaskName);
// Why a schedule cannot run (a file edited by hand: its section missing,
// fewer than 1 cycle or 2 steps, a total beyond the editor's maximum, a
// weekday outside 0..7 or a weekly schedule without one, negative
// progress); empty when it can.
std::wstring ScheduleFault(const TSchedTask& Schedule);
