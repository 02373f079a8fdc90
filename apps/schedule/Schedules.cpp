/*
 * Maps the settings file onto TScheduleSettings through tables of keys: [Config] for the window's
 * place, the task folder and Count, and one numbered section per schedule. A schedule's index is
 * its section number, which a step relies on when it writes only its three progress keys back.
 * SaveScheduleSettings, run when the window closes, first takes in progress that steps wrote
 * meanwhile, then rewrites the whole file, renumbering from 0 and dropping Missing schedules.
 */
#include "apps/schedule/Schedules.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "apps/common/ProgramSettings.h"
#include "archive/IniFileUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/MemIniFile.h"

namespace {

constexpr wchar_t kConfig[] = L"Config";

using C = TScheduleSettings;
const TSetting<C> kConfigTable[] = {
    {kConfig, L"Top", &C::Top},
    {kConfig, L"Left", &C::Left},
    {kConfig, L"JobDir", &C::JobDir},
};

// A schedule's numbered section, in the file's order.
using S = TSchedTask;
const TSetting<S> kSchedule[] = {
    {nullptr, L"Name", &S::SName},
    {nullptr, L"Task", &S::Task},
    {nullptr, L"Cycles", &S::Cycles},
    {nullptr, L"Steps", &S::Steps},
    {nullptr, L"FirstDay", &S::FirstDay},
    {nullptr, L"Differential", &S::Diff},
    // The progress a step writes back, kProgressCount entries.
    {nullptr, L"NextCycle", &S::NextCyc},
    {nullptr, L"LastFull", &S::LastFull},
    {nullptr, L"LastDay", &S::LastDay},
    {nullptr, L"Silent", &S::Silent},
};
// kProgressFirst must stay the index of NextCycle in kSchedule: the span covers NextCycle,
// LastFull and LastDay, and a key inserted before them would shift it.
constexpr size_t kProgressFirst = 6, kProgressCount = 3;
const std::span<const TSetting<S>> kProgress = std::span(kSchedule).subspan(kProgressFirst, kProgressCount);

}  // namespace

std::wstring ScheduleSection(int Index) { return NumberedName(L"Sched", Index); }

void ReadScheduleSettings(const TMemIniFile& Ini, TScheduleSettings& Settings) {
  ReadSettings<C>(Ini, kConfigTable, Settings);
  // A damaged count never makes the reader walk far beyond the file.
  const int count = std::clamp(Ini.ReadInteger(kConfig, L"Count", 0), 0, 10000);
  Settings.Schedules.clear();
  for (int i = 0; i < count; ++i) {
    // Schedule i stays bound to section i: a step saves its progress there.
    const std::wstring section = ScheduleSection(i);
    TSchedTask s;
    s.Missing = !Ini.SectionExists(section);
    // Set before reading, so the section's name remains the name when the section or its Name key
    // is absent.
    s.SName = section;
    ReadSettings<S>(Ini, kSchedule, s, section);
    Settings.Schedules.push_back(std::move(s));
  }
}

void WriteScheduleSettings(TMemIniFile& Ini, const TScheduleSettings& Settings) {
  // Every section but [Unicode] goes, so sections beyond the new Count do not linger.
  for (const std::wstring& section : Ini.ReadSections())
    if (section != L"Unicode") Ini.EraseSection(section);
  WriteSettings<C>(Ini, kConfigTable, Settings);
  int count = 0;
  for (const TSchedTask& s : Settings.Schedules)
    if (!s.Missing) WriteSettings<S>(Ini, kSchedule, s, ScheduleSection(count++));
  Ini.WriteInteger(kConfig, L"Count", count);
}

void WriteScheduleProgress(TMemIniFile& Ini, int Index, const TSchedTask& Schedule) {
  WriteSettings<S>(Ini, kProgress, Schedule, ScheduleSection(Index));
}

void ReadScheduleProgress(const TMemIniFile& Ini, int Index, TSchedTask& Schedule) {
  const std::wstring section = ScheduleSection(Index);
  // A section that now holds another schedule's name, or none, leaves Schedule as it is; names are
  // compared as file names are.
  if (!Ini.SectionExists(section) || !SameFileName(Ini.ReadString(section, L"Name", section), Schedule.SName)) return;
  ReadSettings<S>(Ini, kProgress, Schedule, section);
}

void SaveScheduleSettings(const std::wstring& IniName, TScheduleSettings& Settings, const std::vector<int>& ReadIndex) {
  {
    // Read in a block of its own, so the reader is released before UpdateSettingsFile writes the
    // same file.
    const auto current = TUnicodeIniFile::CreateForRead(IniName);
    for (size_t i = 0; i < Settings.Schedules.size() && i < ReadIndex.size(); ++i) {
      // Only schedules that have an entry in ReadIndex of 0 or more take the file's progress; the
      // others keep theirs.
      if (ReadIndex[i] >= 0) ReadScheduleProgress(*current, ReadIndex[i], Settings.Schedules[i]);
    }
  }
  UpdateSettingsFile(IniName, [&Settings](TMemIniFile& Ini) { WriteScheduleSettings(Ini, Settings); });
}

std::wstring ScheduleOfTask(const std::wstring& TaskName) {
  constexpr std::wstring_view prefix = L"Schedule-";
  const size_t at = TaskName.find(prefix);
  // The text after the first "Schedule-" anywhere in the name, so "Backup Schedule-Daily" gives
  // "Daily"; a name without it comes back whole.
  return at == std::wstring::npos ? TaskName : TaskName.substr(at + prefix.size());
}

std::wstring ScheduleFault(const TSchedTask& Schedule) {
  if (Schedule.Missing) return _(L"The settings file has no section for this schedule.");
  if (Schedule.Cycles < 1 || Schedule.Cycles > kMaxCycles)
    return Format(_(L"The number of cycles must lie between %d and %d."), {1, kMaxCycles});
  if (Schedule.Steps < 2 || Schedule.Steps > kMaxSteps)
    return Format(_(L"The number of steps per cycle must lie between %d and %d."), {2, kMaxSteps});
  // Checked after Cycles and Steps are in range, so the product stays small (at most 499 times
  // 999).
  const int32_t maximum = Schedule.Steps == 7 ? kMaxWeeklyTotal : kMaxTotal;
  if (Schedule.Cycles * Schedule.Steps > maximum)
    return Format(_(L"The total number of steps exceeds the maximum of %u!"), {maximum});
  if (Schedule.FirstDay < 0 || Schedule.FirstDay > 7)
    return Format(_(L"The start day %d is no day of the week."), {Schedule.FirstDay});
  // It would never make a full backup: its cycles begin on no day.
  if (Schedule.Steps == 7 && Schedule.FirstDay == 0) return _(L"A weekly schedule needs the day of its full backup.");
  // NextCyc may run from 0, not started, to the total; beyond it the folder and mode arithmetic
  // would point outside the schedule.
  if (Schedule.NextCyc < 0 || Schedule.NextCyc > Schedule.Cycles * Schedule.Steps || Schedule.LastFull < 0 ||
      Schedule.LastDay < 0)
    return _(L"The progress of the schedule is damaged.");
  return {};
}
