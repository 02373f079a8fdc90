// CorvaneSchedule's command line and its settings file, without a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/schedule/ScheduleSwitches.h"
#include "apps/schedule/Schedules.h"
#include "platform/MemIniFile.h"

namespace {

// The program's folder given to ReadScheduleCommandLine: a relative /ini name is resolved against
// it and given the .ini extension, so "/ini:plans" becomes C:\App\plans.ini.
const std::wstring kAppPath = L"C:\\App\\";

TEST(ScheduleCommandLine, SplitsTheProgramsSwitchesFromTheEngines) {
  // Each case lists the arguments in their order and what ReadScheduleCommandLine must leave in
  // the start record. Wait is the delay, 5 unless a numeric /delay gives another value.
  const struct {
    const char* Name;
    std::vector<std::wstring> Args;
    std::wstring SchedName, Other, Engine;  // Engine: the options a step passes on
    int Wait;
    bool IntAct, Dark;
  } cases[] = {
      {"name alone: the default options", {L"Weekly"}, L"Weekly", L"", L" /hide /logmode:1", 5, false, false},
      {"an engine switch replaces the defaults",
       {L"Weekly", L"/prompt:quiet"},
       L"Weekly",
       L" /prompt:quiet",
       L" /prompt:quiet",
       5,
       false,
       false},
      {"a value with a blank stays one parameter",
       {L"/x:a b", L"Weekly"},
       L"Weekly",
       L" \"/x:a b\"",
       L" \"/x:a b\"",
       5,
       false,
       false},
      {"the program's own switches are never passed on",
       {L"/delay:12", L"-interactive", L"/dark", L"Weekly"},
       L"Weekly",
       L"",
       L" /hide /logmode:1",
       12,
       true,
       true},
      {"a delay that is no number keeps the default",
       {L"/delay:soon", L"W"},
       L"W",
       L"",
       L" /hide /logmode:1",
       5,
       false,
       false},
      {"the last name counts", {L"First", L"-wait:3", L"Second"}, L"Second", L" -wait:3", L" -wait:3", 5, false, false},
  };
  // The cases share no state: each reads into a fresh TScheduleStart.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScheduleStart start;
    ReadScheduleCommandLine(c.Args, kAppPath, start);
    EXPECT_EQ(start.SchedName, c.SchedName);
    EXPECT_EQ(start.OtherOptions, c.Other);
    // The choice a step makes: any switch of the caller's replaces the defaults outright. So
    // "/prompt:quiet" yields " /prompt:quiet" without " /hide /logmode:1", and no switch at all
    // yields the defaults.
    EXPECT_EQ(start.OtherOptions.empty() ? DefaultEngineOptions(start) : start.OtherOptions, c.Engine);
    EXPECT_EQ(start.Wait, c.Wait);
    EXPECT_EQ(start.IntAct, c.IntAct);
    EXPECT_EQ(start.UseDarkMode, c.Dark);
    // None of these cases gives /ini, so the alternative settings file stays off.
    EXPECT_FALSE(start.UseAltIni);
  }
}

// An /ini switch changes where the settings are read from and is added to the default engine
// options, never to the caller's options.
TEST(ScheduleCommandLine, AnIniFileGoesOnlyIntoTheDefaultOptions) {
  const struct {
    const char* Name;
    std::wstring Arg, IniName, Defaults;
  } cases[] = {
      {"relative, without extension", L"/ini:plans", L"C:\\App\\plans.ini",
       L" /hide /logmode:1 /ini:C:\\App\\plans.ini"},
      {"absolute with a blank", L"/ini:D:\\My Plans\\p.ini", L"D:\\My Plans\\p.ini",
       L" /hide /logmode:1 \"/ini:D:\\My Plans\\p.ini\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScheduleStart start;
    // /ini comes first here, so the later engine switch and the name must still be read after it.
    ReadScheduleCommandLine({c.Arg, L"/prompt:quiet", L"Weekly"}, kAppPath, start);
    EXPECT_TRUE(start.UseAltIni);
    EXPECT_EQ(start.IniName, c.IniName);
    // The resolved name is appended last, and the whole switch is quoted when the path holds a
    // blank.
    EXPECT_EQ(DefaultEngineOptions(start), c.Defaults);
    EXPECT_EQ(start.OtherOptions, L" /prompt:quiet") << "the caller's switches never get /ini";
  }
}

// Builds a schedule whose fields all vary with Index through moduli. For example, Index 4 gives
// Cycles 5, Steps 6, FirstDay 4, NextCyc 1, LastFull 0, LastDay 46004, Diff true and Silent false,
// the values the Sched00 check below expects.
TSchedTask Schedule(int Index) {
  TSchedTask s;
  s.SName = L"Plan " + std::to_wstring(Index);
  s.Task = L"D:\\Tasks\\t" + std::to_wstring(Index) + L".buj";
  s.Cycles = 1 + Index % 5;
  s.Steps = 2 + Index % 9;
  s.FirstDay = Index % 8;
  s.NextCyc = Index % 3;
  s.LastFull = Index % 2;
  s.LastDay = 46000 + Index;
  s.Diff = Index % 2 == 0;
  s.Silent = Index % 3 == 0;
  return s;
}

// Compares the ten stored fields. Missing is left out and is checked on its own where it matters.
void ExpectSame(const TSchedTask& A, const TSchedTask& B) {
  EXPECT_EQ(A.SName, B.SName);
  EXPECT_EQ(A.Task, B.Task);
  EXPECT_EQ(A.Cycles, B.Cycles);
  EXPECT_EQ(A.Steps, B.Steps);
  EXPECT_EQ(A.FirstDay, B.FirstDay);
  EXPECT_EQ(A.NextCyc, B.NextCyc);
  EXPECT_EQ(A.LastFull, B.LastFull);
  EXPECT_EQ(A.LastDay, B.LastDay);
  EXPECT_EQ(A.Diff, B.Diff);
  EXPECT_EQ(A.Silent, B.Silent);
}

// 102 schedules show how section names are numbered: two digits with a leading zero up to 99
// (Sched05), then three digits (Sched101).
TEST(ScheduleSettings, EverySchedulesRoundTripsAlsoBeyondNinetyNine) {
  TScheduleSettings written;
  written.Top = 40;
  written.Left = -7;
  written.JobDir = L"D:\\Jobs\\";
  for (int i = 0; i < 102; ++i) written.Schedules.push_back(Schedule(i));
  TMemIniFile ini(L"");
  // A section the settings do not know must be gone after the write. The Unicode section in the
  // next test is kept.
  ini.WriteString(L"Stale", L"Key", L"gone after the write");
  WriteScheduleSettings(ini, written);
  EXPECT_FALSE(ini.SectionExists(L"Stale"));
  EXPECT_TRUE(ini.SectionExists(L"Sched05"));
  EXPECT_TRUE(ini.SectionExists(L"Sched101"));

  TScheduleSettings read;
  ReadScheduleSettings(ini, read);
  EXPECT_EQ(read.Top, 40);
  EXPECT_EQ(read.Left, -7);
  EXPECT_EQ(read.JobDir, L"D:\\Jobs\\");
  ASSERT_EQ(read.Schedules.size(), written.Schedules.size());
  for (size_t i = 0; i < read.Schedules.size(); ++i) {
    SCOPED_TRACE(i);
    ExpectSame(read.Schedules[i], written.Schedules[i]);
  }
}

// Older versions of the program read the same file: its sections and keys
// keep their order and their spelling.
TEST(ScheduleSettings, TheFileKeepsItsSectionsAndKeysInTheirOrder) {
  TScheduleSettings settings;
  settings.Top = 12;
  settings.Left = -3;
  settings.JobDir = L"D:\\Jobs\\";
  settings.Schedules = {Schedule(4), Schedule(5)};
  TMemIniFile ini(L"");
  ini.WriteString(L"Unicode", L"Program", L"kept");
  WriteScheduleSettings(ini, settings);
  // The sections keep this order: Unicode, Config, then one SchedNN section per schedule.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::wstring>{L"Unicode", L"Config", L"Sched00", L"Sched01"}));
  EXPECT_EQ(ini.ReadSectionValues(L"Config"),
            (std::vector<std::wstring>{L"Top=12", L"Left=-3", L"JobDir=D:\\Jobs\\", L"Count=2"}));
  // Differential sits between FirstDay and NextCycle. Schedule(4) has an even index, so Diff is
  // written as 1.
  EXPECT_EQ(
      ini.ReadSectionValues(L"Sched00"),
      (std::vector<std::wstring>{L"Name=Plan 4", L"Task=D:\\Tasks\\t4.buj", L"Cycles=5", L"Steps=6", L"FirstDay=4",
                                 L"Differential=1", L"NextCycle=1", L"LastFull=0", L"LastDay=46004", L"Silent=0"}));

  // Only the progress keys of Sched01 change. Schedule(7) brings NextCycle 7%3=1, LastFull 1 and
  // LastDay 46007 over Schedule(5)'s 2, 1 and 46005. Name, Task, Cycles, Steps, FirstDay,
  // Differential and Silent stay those of Plan 5.
  WriteScheduleProgress(ini, 1, Schedule(7));
  EXPECT_EQ(
      ini.ReadSectionValues(L"Sched01"),
      (std::vector<std::wstring>{L"Name=Plan 5", L"Task=D:\\Tasks\\t5.buj", L"Cycles=1", L"Steps=7", L"FirstDay=5",
                                 L"Differential=0", L"NextCycle=1", L"LastFull=1", L"LastDay=46007", L"Silent=0"}));
}

TEST(ScheduleSettings, TheProgressAloneIsWritten) {
  TMemIniFile ini(L"");
  TScheduleSettings settings;
  settings.Schedules = {Schedule(1), Schedule(2)};
  WriteScheduleSettings(ini, settings);
  TSchedTask moved = Schedule(1);
  moved.SName = L"not written";
  moved.Cycles = 99;
  moved.NextCyc = 4;
  moved.LastFull = 3;
  moved.LastDay = 47000;
  // Index 1 is the second section. The changed name and the 99 cycles must not reach the file.
  WriteScheduleProgress(ini, 1, moved);

  TScheduleSettings read;
  ReadScheduleSettings(ini, read);
  ASSERT_EQ(read.Schedules.size(), 2u);
  ExpectSame(read.Schedules[0], Schedule(1));
  TSchedTask expected = Schedule(2);
  expected.NextCyc = 4;
  expected.LastFull = 3;
  expected.LastDay = 47000;
  ExpectSame(read.Schedules[1], expected);
}

// A section that Count names but the file lacks: its schedule keeps the
// place (the others their sections), reads with the defaults, cannot run and
// is left out when the file is written anew.
TEST(ScheduleSettings, AMissingSectionKeepsItsPlaceAndIsNotWrittenBack) {
  TMemIniFile ini(L"");
  TScheduleSettings written;
  written.Schedules = {Schedule(1), Schedule(2), Schedule(3)};
  WriteScheduleSettings(ini, written);
  // Erasing the middle section leaves Count at 3 with a gap at Sched01.
  ini.EraseSection(L"Sched01");

  TScheduleSettings read;
  ReadScheduleSettings(ini, read);
  ASSERT_EQ(read.Schedules.size(), 3u);
  ExpectSame(read.Schedules[0], Schedule(1));
  ExpectSame(read.Schedules[2], Schedule(3));
  EXPECT_FALSE(read.Schedules[0].Missing);
  EXPECT_FALSE(read.Schedules[2].Missing);
  // The gap reads as a default schedule named after its section.
  TSchedTask gap;
  gap.SName = L"Sched01";
  ExpectSame(read.Schedules[1], gap);
  EXPECT_TRUE(read.Schedules[1].Missing);
  // A non-empty fault keeps the gap from running.
  EXPECT_NE(ScheduleFault(read.Schedules[1]), L"");

  TMemIniFile rewritten(L"");
  WriteScheduleSettings(rewritten, read);
  // The rewrite drops the gap, and the sections are numbered anew, so Plan 3 moves up from Sched02
  // to Sched01.
  EXPECT_EQ(rewritten.ReadInteger(L"Config", L"Count", -1), 2);
  EXPECT_EQ(rewritten.ReadString(L"Sched00", L"Name", L""), L"Plan 1");
  EXPECT_EQ(rewritten.ReadString(L"Sched01", L"Name", L""), L"Plan 3");
  EXPECT_FALSE(rewritten.SectionExists(L"Sched02"));
}

// ScheduleFault returns an empty text for a schedule that can run, else a reason. Weekly means 7
// steps. 100 weekly cycles make 700 steps, past 693. 200 cycles of 5 make 1000, past 999, while
// one cycle of 999 passes. A next step of 11 exceeds 2 cycles of 5 (10), but 14 is within 2 weekly
// cycles.
TEST(ScheduleSettings, AHandEditedScheduleIsRefusedWithItsReason) {
  const struct {
    const char* Name;
    int32_t Cycles, Steps, FirstDay, NextCyc, LastFull, LastDay;
    const wchar_t* Reason;  // empty: the schedule can run
  } cases[] = {
      {"weekly", 2, 7, 1, 14, 8, 46000, L""},
      {"the largest numbered", 1, 999, 0, 999, 0, 0, L""},
      {"no cycle", 0, 7, 1, 0, 0, 0, L"cycles"},
      {"negative cycles", -3, 5, 1, 0, 0, 0, L"cycles"},
      {"steps 0", 2, 0, 1, 0, 0, 0, L"steps per cycle"},
      {"one step", 2, 1, 1, 0, 0, 0, L"steps per cycle"},
      {"weekly beyond the maximum", 100, 7, 1, 0, 0, 0, L"maximum of 693"},
      {"numbered beyond the maximum", 200, 5, 1, 0, 0, 0, L"maximum of 999"},
      {"day 8", 2, 7, 8, 0, 0, 0, L"day of the week"},
      {"weekly without a day", 2, 7, 0, 0, 0, 0, L"day of its full backup"},
      {"weekly without a day, running", 2, 7, 0, 5, 0, 46000, L"day of its full backup"},
      {"step beyond the total", 2, 5, 1, 11, 0, 0, L"damaged"},
      {"negative last full", 2, 7, 1, 3, -1, 0, L"damaged"},
      {"negative day", 2, 7, 1, 3, 1, -5, L"damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSchedTask s;
    s.Cycles = c.Cycles;
    s.Steps = c.Steps;
    s.FirstDay = c.FirstDay;
    s.NextCyc = c.NextCyc;
    s.LastFull = c.LastFull;
    s.LastDay = c.LastDay;
    const std::wstring fault = ScheduleFault(s);
    // Only a phrase of the reason is required, so the rest of the message may word itself freely.
    if (*c.Reason == 0)
      EXPECT_EQ(fault, L"");
    else
      EXPECT_NE(fault.find(c.Reason), std::wstring::npos) << testing::PrintToString(fault);
  }
}

}  // namespace
