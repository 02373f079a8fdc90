#include "apps/schedule/Schedules.h"

#include <algorithm>
#include <string_view>

#include "apps/common/ProgramSettings.h"
#include "archive/IniFileUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/MemIniFile.h"

namespace {

constexpr wchar_t kConfig[] = L"Config";

}  // namespace

std::wstring ScheduleSection(int Index) {
  std::wstring digits = std::to_wstring(Index);
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), L'0');
  return L"Sched" + digits;
}

void ReadScheduleSettings(const TMemIniFile& Ini, TScheduleSettings& Settings) {
  Settings.Top = Ini.ReadInteger(kConfig, L"Top", Settings.Top);
  Settings.Left = Ini.ReadInteger(kConfig, L"Left", Settings.Left);
  Settings.JobDir = Ini.ReadString(kConfig, L"JobDir", Settings.JobDir);
  // A damaged count never makes the reader walk far beyond the file.
  const int count = std::clamp(Ini.ReadInteger(kConfig, L"Count", 0), 0, 10000);
  Settings.Schedules.clear();
  for (int i = 0; i < count; ++i) {
    // Schedule i stays bound to section i: a step saves its progress there.
    const std::wstring section = ScheduleSection(i);
    TSchedTask s;
    s.Missing = !Ini.SectionExists(section);
    s.SName = Ini.ReadString(section, L"Name", section);
    s.Task = Ini.ReadString(section, L"Task", L"");
    s.Cycles = Ini.ReadInteger(section, L"Cycles", 2);
    s.Steps = Ini.ReadInteger(section, L"Steps", 7);
    s.FirstDay = Ini.ReadInteger(section, L"FirstDay", 1);
    s.Diff = Ini.ReadBool(section, L"Differential", true);
    s.NextCyc = Ini.ReadInteger(section, L"NextCycle", 0);
    s.LastFull = Ini.ReadInteger(section, L"LastFull", 0);
    s.LastDay = Ini.ReadInteger(section, L"LastDay", 0);
    s.Silent = Ini.ReadBool(section, L"Silent", false);
    Settings.Schedules.push_back(std::move(s));
  }
}

void WriteScheduleSettings(TMemIniFile& Ini, const TScheduleSettings& Settings) {
  for (const std::wstring& section : Ini.ReadSections())
    if (section != L"Unicode") Ini.EraseSection(section);
  Ini.WriteInteger(kConfig, L"Top", Settings.Top);
  Ini.WriteInteger(kConfig, L"Left", Settings.Left);
  Ini.WriteString(kConfig, L"JobDir", Settings.JobDir);
  int count = 0;
  for (const TSchedTask& s : Settings.Schedules) {
    if (s.Missing) continue;
    const int index = count++;
    const std::wstring section = ScheduleSection(index);
    Ini.WriteString(section, L"Name", s.SName);
    Ini.WriteString(section, L"Task", s.Task);
    Ini.WriteInteger(section, L"Cycles", s.Cycles);
    Ini.WriteInteger(section, L"Steps", s.Steps);
    Ini.WriteInteger(section, L"FirstDay", s.FirstDay);
    Ini.WriteBool(section, L"Differential", s.Diff);
    WriteScheduleProgress(Ini, index, s);
    Ini.WriteBool(section, L"Silent", s.Silent);
  }
  Ini.WriteInteger(kConfig, L"Count", count);
}

void WriteScheduleProgress(TMemIniFile& Ini, int Index, const TSchedTask& Schedule) {
  const std::wstring section = ScheduleSection(Index);
  Ini.WriteInteger(section, L"NextCycle", Schedule.NextCyc);
  Ini.WriteInteger(section, L"LastFull", Schedule.LastFull);
  Ini.WriteInteger(section, L"LastDay", Schedule.LastDay);
}

void ReadScheduleProgress(const TMemIniFile& Ini, int Index, TSchedTask& Schedule) {
  const std::wstring section = ScheduleSection(Index);
  if (!Ini.SectionExists(section) || !SameFileName(Ini.ReadString(section, L"Name", section), Schedule.SName)) return;
  Schedule.NextCyc = Ini.ReadInteger(section, L"NextCycle", Schedule.NextCyc);
  Schedule.LastFull = Ini.ReadInteger(section, L"LastFull", Schedule.LastFull);
  Schedule.LastDay = Ini.ReadInteger(section, L"LastDay", Schedule.LastDay);
}

void SaveScheduleSettings(const std::wstring& IniName, TScheduleSettings& Settings, const std::vector<int>& ReadIndex) {
  {
    const auto current = TUnicodeIniFile::CreateForRead(IniName);
    for (size_t i = 0; i < Settings.Schedules.size() && i < ReadIndex.size(); ++i) {
      if (ReadIndex[i] >= 0) ReadScheduleProgress(*current, ReadIndex[i], Settings.Schedules[i]);
    }
  }
  UpdateSettingsFile(IniName, [&Settings](TMemIniFile& Ini) { WriteScheduleSettings(Ini, Settings); });
}

std::wstring ScheduleOfTask(const std::wstring& TaskName) {
  constexpr std::wstring_view prefix = L"Schedule-";
  const size_t at = TaskName.find(prefix);
  return at == std::wstring::npos ? TaskName : TaskName.substr(at + prefix.size());
}

std::wstring ScheduleFault(const TSchedTask& Schedule) {
  if (Schedule.Missing) return _(L"The settings file has no section for this schedule.");
  if (Schedule.Cycles < 1 || Schedule.Cycles > kMaxCycles)
    return Format(_(L"The number of cycles must lie between %d and %d."), {1, kMaxCycles});
  if (Schedule.Steps < 2 || Schedule.Steps > kMaxSteps)
    return Format(_(L"The number of steps per cycle must lie between %d and %d."), {2, kMaxSteps});
  const int32_t maximum = Schedule.Steps == 7 ? kMaxWeeklyTotal : kMaxTotal;
  if (Schedule.Cycles * Schedule.Steps > maximum)
    return Format(_(L"The total number of steps exceeds the maximum of %u!"), {maximum});
  if (Schedule.FirstDay < 0 || Schedule.FirstDay > 7)
    return Format(_(L"The start day %d is no day of the week."), {Schedule.FirstDay});
  // It would never make a full backup: its cycles begin on no day.
  if (Schedule.Steps == 7 && Schedule.FirstDay == 0) return _(L"A weekly schedule needs the day of its full backup.");
  if (Schedule.NextCyc < 0 || Schedule.NextCyc > Schedule.Cycles * Schedule.Steps || Schedule.LastFull < 0 ||
      Schedule.LastDay < 0)
    return _(L"The progress of the schedule is damaged.");
  return {};
}
