// CorvaneSchedule's test build as a process of its own, called as a
// scheduled task calls it: a schedule's name and /ini: with a settings file
// of the test. The fake engine is Corvane.exe in the program's current
// folder; the date, the session type and the event log come from the
// recorders of the test build, the event source from a registry key the
// test makes in the Wine prefix. The engine and the event log record into
// files of their own, since the step does not wait for the engine.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/schedule/ScheduleRun.h"
#include "apps/schedule/Schedules.h"
#include "archive/IniFileUtils.h"
#include "platform/Handles.h"
#include "platform/SysUtils.h"
#include "tests/apps/schedule/ScheduleTestSupport.h"
#include "tests/support/TestRecord.h"
#include "tests/support/TestSupport.h"
#include "tools/driver/AppDriver.h"

namespace {

namespace fs = std::filesystem;
using driver::AnswerMessage;
using driver::TAppProcess;
using scheduletest::DayNumberOf;
using scheduletest::EventLine;
using scheduletest::SetEnv;
using scheduletest::WriteSettingsFile;

// A Wednesday: ISO weekday 3, "We" in the folder names.
const wchar_t kToday[] = L"2026-12-16";
constexpr int32_t kTodayIso = 3;
const wchar_t kEventKey[] = L"SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\Corvane";

std::wstring Program() { return test::Env(L"CORVANE_SCHEDULE"); }

class ScheduleApp : public testing::Test, protected scheduletest::TTestFiles {
protected:
  void SetUp() override {
    static_cast<scheduletest::TTestFiles&>(*this) = scheduletest::FreshTestFiles(L"tasks");
    Work = scheduletest::WorkFolderWithEngine(Root);
    SetEnv(L"CORVANE_TEST_DATE", kToday);
    // The product never makes the key; a key that was there stays.
    TRegKey key;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, kEventKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    OwnKey = disposition == REG_CREATED_NEW_KEY;
  }
  void TearDown() override {
    Process.reset();
    if (OwnKey) RegDeleteKeyW(HKEY_LOCAL_MACHINE, kEventKey);
    scheduletest::ClearTestEnvironment();
  }

  // The weekly schedule whose full backup is today's, and a numbered one.
  static TScheduleSettings Seeded(const std::wstring& TaskFile) {
    TScheduleSettings settings;
    settings.JobDir = L"C:\\Jobs\\";
    TSchedTask weekly;
    weekly.SName = L"Weekly";
    weekly.Task = TaskFile;
    weekly.FirstDay = kTodayIso;
    weekly.Silent = true;
    TSchedTask numbered = weekly;
    numbered.SName = L"Numbered";
    numbered.Cycles = 3;
    numbered.Steps = 4;
    numbered.NextCyc = 5;
    settings.Schedules = {weekly, numbered};
    return settings;
  }
  void Run(const std::wstring& Arguments) {
    DeleteFileW(Events.c_str());
    DeleteFileW(Engine.c_str());
    Process = std::make_unique<TAppProcess>(L"\"" + Program() + L"\" \"/ini:" + Ini + L"\" " + Arguments, Work);
  }
  // The engine's command lines after the quoted engine, once Count arrived.
  std::vector<std::wstring> EngineStarts(size_t Count) {
    if (Count > 0) test::WaitFor([&] { return test::FileLines(Engine).size() >= Count; }, 10000);
    std::vector<std::wstring> starts;
    for (const std::wstring& line : test::FileLines(Engine)) {
      const size_t end = line.starts_with(L'"') ? line.find(L"\" ", 1) : std::wstring::npos;
      starts.push_back(end == std::wstring::npos ? line : line.substr(end + 2));
    }
    return starts;
  }

  std::wstring Work;
  bool OwnKey = false;
  std::unique_ptr<TAppProcess> Process;
};

TEST_F(ScheduleApp, AScheduledCallRunsTheStepAndSavesOnlyItsProgress) {
  TScheduleSettings settings = Seeded(Task);
  WriteSettingsFile(Ini, settings);
  Run(L"Weekly");
  EXPECT_EQ(Process->WaitForExit(), 0u);
  EXPECT_EQ(EngineStarts(1), std::vector<std::wstring>{Task +
                                                       L" /startapp:corvaneschedule /mode:full "
                                                       L"/backupdir:BuWe1F /force /hide /logmode:1 /ini:" +
                                                       Ini});
  EXPECT_EQ(test::FileLines(Events),
            std::vector<std::wstring>{EventLine(L"4", evStarted, {L"Weekly", test::Recorded(Task), L"Full", L"2"})});
  settings.Schedules[0].NextCyc = 2;
  settings.Schedules[0].LastFull = 1;
  settings.Schedules[0].LastDay = DayNumberOf(kToday);
  const std::wstring expected = Root + L"\\expected.ini";
  WriteSettingsFile(expected, settings);
  EXPECT_EQ(test::ReadBytes(Ini), test::ReadBytes(expected)) << "NextCycle, LastFull and LastDay alone changed";

  const std::string after = test::ReadBytes(Ini);
  Run(L"Weekly");
  EXPECT_EQ(Process->WaitForExit(), 0u);
  EXPECT_EQ(EngineStarts(0), std::vector<std::wstring>{}) << "done for the day";
  EXPECT_EQ(test::FileLines(Events),
            std::vector<std::wstring>{EventLine(L"4", evDoneToday, {L"Weekly", test::Recorded(Task)})});
  EXPECT_EQ(test::ReadBytes(Ini), after);
}

// Count names sections the file lacks: each schedule keeps its own section.
// "Second" advances its section alone, on two days one step each, and no
// section is made for a gap.
TEST_F(ScheduleApp, EachScheduleKeepsItsSectionWhenOthersAreMissing) {
  const struct {
    const char* Name;
    size_t Count;
    std::vector<int> Gaps;  // the sections missing
    size_t First, Second;   // the sections of the two schedules
  } cases[] = {
      {"without [Sched01]", 3, {1}, 0, 2},
      {"a gap at the end", 3, {2}, 0, 1},
      {"Count beyond the sections", 6, {0, 2, 4, 5}, 1, 3},
  };
  const wchar_t kTomorrow[] = L"2026-12-17";
  const std::wstring expected = Root + L"\\expected.ini";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Numbered schedules of 3 cycles of 4 steps, due at step 5.
    TScheduleSettings settings = Seeded(Task);
    const TSchedTask numbered = settings.Schedules[1];
    settings.Schedules.assign(c.Count, numbered);
    settings.Schedules[c.First].SName = L"First";
    settings.Schedules[c.Second].SName = L"Second";
    const auto writeWithGaps = [&](const std::wstring& File) {
      const auto ini = TUnicodeIniFile::CreateForWrite(File, true);
      WriteScheduleSettings(*ini, settings);
      for (int gap : c.Gaps) ini->EraseSection(ScheduleSection(gap));
      ini->UpdateFile();
    };
    writeWithGaps(Ini);
    const struct {
      const wchar_t* Date;
      const wchar_t *Mode, *Folder;
      int32_t Next;
    } calls[] = {{kToday, L"full", L"Bu05F", 6}, {kTomorrow, L"differential", L"Bu06D", 7}};
    for (const auto& call : calls) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(call.Date)));
      SetEnv(L"CORVANE_TEST_DATE", call.Date);
      Run(L"Second");
      EXPECT_EQ(Process->WaitForExit(), 0u);
      EXPECT_EQ(EngineStarts(1),
                std::vector<std::wstring>{Task + L" /startapp:corvaneschedule /mode:" + call.Mode + L" /backupdir:" +
                                          call.Folder + L" /force /hide /logmode:1 /ini:" + Ini});
      settings.Schedules[c.Second].NextCyc = call.Next;
      settings.Schedules[c.Second].LastDay = DayNumberOf(call.Date);
      writeWithGaps(expected);
      EXPECT_EQ(test::ReadBytes(Ini), test::ReadBytes(expected)) << "the section of Second alone advanced";
    }
  }
}

TEST_F(ScheduleApp, InABatchSessionEveryRefusalIsAnEventAndTheFileStays) {
  const std::wstring ini = test::Recorded(Ini), task = test::Recorded(Task);
  // Hand-edited schedules: no steps, and a weekly one without the day of its full backup.
  TSchedTask noSteps = Seeded(Task).Schedules[0], noDay = noSteps;
  noSteps.Steps = 0;
  noDay.FirstDay = 0;
  const struct {
    const char* Name;
    const wchar_t* Schedule;
    bool NoIni;
    const TSchedTask* Broken;
    bool NoTask, NoEngine;
    std::vector<std::wstring> Events;
  } cases[] = {
      {"no settings file", L"Weekly", true, nullptr, false, false, {EventLine(L"1", evNoSchedule, {L"Weekly", ini})}},
      {"an unknown schedule",
       L"Monthly",
       false,
       nullptr,
       false,
       false,
       {EventLine(L"1", evNoSchedule, {L"Monthly", ini})}},
      {"steps 0",
       L"Weekly",
       false,
       &noSteps,
       false,
       false,
       {EventLine(L"1", evNoSchedule, {L"Weekly", ini, ScheduleFault(noSteps)})}},
      {"weekly without a first day",
       L"Weekly",
       false,
       &noDay,
       false,
       false,
       {EventLine(L"1", evNoSchedule, {L"Weekly", ini, L"A weekly schedule needs the day of its full backup."})}},
      {"no task file",
       L"Weekly",
       false,
       nullptr,
       true,
       false,
       {EventLine(L"1", evStartFailed, {L"Task file not found", L"Weekly", task})}},
      {"no engine",
       L"Weekly",
       false,
       nullptr,
       false,
       true,
       {EventLine(L"1", evNoEngine, {}),
        EventLine(L"1", evStartFailed, {SysErrorMessageOrCode(ERROR_FILE_NOT_FOUND), L"Weekly", task})}},
  };
  SetEnv(L"CORVANE_TEST_SESSION_TYPE", L"4");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScheduleSettings settings = Seeded(Task);
    if (c.Broken) settings.Schedules[0] = *c.Broken;
    settings.Schedules[0].Silent = false;  // the batch session alone makes it silent
    WriteSettingsFile(Ini, settings);
    if (c.NoIni) DeleteFileW(Ini.c_str());
    const std::string before = test::ReadBytes(Ini);
    if (c.NoTask) DeleteFileW(Task.c_str());
    if (c.NoEngine) DeleteFileW((Work + L"\\Corvane.exe").c_str());
    Run(c.Schedule);
    EXPECT_EQ(Process->WaitForExit(), 0u);
    EXPECT_EQ(test::FileLines(Events), c.Events);
    EXPECT_EQ(EngineStarts(0), std::vector<std::wstring>{});
    EXPECT_EQ(test::ReadBytes(Ini), before);
    test::WriteBytes(Task, "[Global]\r\n");
    if (c.NoEngine) fs::copy_file(fs::path(test::FakeEngine()), fs::path(Work + L"\\Corvane.exe"));
  }
}

TEST_F(ScheduleApp, OutsideABatchSessionTheErrorsAreBoxes) {
  const struct {
    const char* Name;
    bool NoTask, NoEngine;
    std::vector<std::wstring> Boxes;  // the beginnings of their texts
  } cases[] = {
      {"no task file", true, false, {L"Backup task not found: "}},
      {"no engine", false, true, {L"\"Corvane.exe\" not found on this system!", L"Error "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScheduleSettings settings = Seeded(Task);
    settings.Schedules[0].Silent = false;
    WriteSettingsFile(Ini, settings);
    const std::string before = test::ReadBytes(Ini);
    if (c.NoTask) DeleteFileW(Task.c_str());
    if (c.NoEngine) DeleteFileW((Work + L"\\Corvane.exe").c_str());
    Run(L"Weekly");
    for (const std::wstring& start : c.Boxes) {
      const std::wstring text = AnswerMessage(*Process);
      EXPECT_TRUE(text.starts_with(start)) << testing::PrintToString(text);
    }
    EXPECT_EQ(Process->WaitForExit(), 0u);
    EXPECT_EQ(EngineStarts(0), std::vector<std::wstring>{});
    EXPECT_EQ(test::ReadBytes(Ini), before);
    EXPECT_EQ(test::ReadUtf8File(Events), L"");
    test::WriteBytes(Task, "[Global]\r\n");
    if (c.NoEngine) fs::copy_file(fs::path(test::FakeEngine()), fs::path(Work + L"\\Corvane.exe"));
  }
}

}  // namespace
