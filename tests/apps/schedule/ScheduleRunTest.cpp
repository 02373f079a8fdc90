// One step of a schedule without a window: the fake engine started for real,
// the date set through the test doubles, the boxes recorded, the event log
// recorded into CORVANE_TEST_RECORD, the settings file read back.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "apps/schedule/ScheduleRun.h"
#include "archive/IniFileUtils.h"
#include "platform/Handles.h"
#include "platform/SysUtils.h"
#include "tests/apps/schedule/ScheduleTestSupport.h"
#include "tests/support/SystemDoubles.h"
#include "tests/support/TestRecord.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// 2026-12-14 is a Monday.
const wchar_t kMonday[] = L"2026-12-14", kTuesday[] = L"2026-12-15", kWednesday[] = L"2026-12-16",
              kSunday[] = L"2026-12-20", kNextMonday[] = L"2026-12-21", kNextTuesday[] = L"2026-12-22";

using scheduletest::DayNumberOf;
using scheduletest::SetEnv;

class TRecordingBoxes : public IScheduleBoxes {
public:
  std::vector<std::wstring> Shown;  // "info: ", "error: " or "confirm: " and the text
  bool Answer = false;
  void Info(const std::wstring& Text, int) override { Shown.push_back(L"info: " + Text); }
  void ShowError(const std::wstring& Text) override { Shown.push_back(L"error: " + Text); }
  bool ConfirmYesNo(const std::wstring& Text, bool) override {
    Shown.push_back(L"confirm: " + Text);
    return Answer;
  }
};

// Two cycles of seven steps with the first day set to 1, which DayName counts from Sunday as
// Monday. The cases expect folders named from the day, the cycle and the mode, such as BuMo1F or
// BuTu2D.
TSchedTask Weekly() {
  TSchedTask s;
  s.SName = L"Weekly";
  s.Cycles = 2;
  s.Steps = 7;
  s.FirstDay = 1;
  return s;
}

// No first day is set, so folders are numbered by step instead. With 2 x 5 the cases expect Bu01F
// to Bu10D, and with 20 x 5 (100 steps) three digits, as in Bu001F.
TSchedTask Numbered(int32_t Cycles, int32_t Steps) {
  TSchedTask s;
  s.SName = L"Numbered";
  s.Cycles = Cycles;
  s.Steps = Steps;
  return s;
}

// Inherits the paths (Root, Task, Ini, Engine, Events) from TTestFiles. Each test works only
// through the context and the recording boxes.
class ScheduleRun : public testing::Test, protected scheduletest::TTestFiles {
protected:
  void SetUp() override {
    test::InstallSystemDoubles();
    // Replaces the inherited path set as a whole with a fresh one for the task name.
    static_cast<scheduletest::TTestFiles&>(*this) = scheduletest::FreshTestFiles(L"My Tasks");
    Context.CvPath = test::FakeEngine();
    Context.IniName = Ini;
    // The leading space matters: the expected command line has these switches following /force
    // directly, as in "/force /hide /logmode:1".
    Context.DefOptions = L" /hide /logmode:1";
    Context.Start.Wait = 0;
    Context.EventSource = true;
    // Points at the vector itself, not its elements. Seed replaces the contents and the context
    // still sees them, which lets the tests compare memory with the file.
    Context.Schedules = &Settings.Schedules;
  }
  void TearDown() override { scheduletest::ClearTestEnvironment(); }

  // The schedule as the only one of the settings file and of the context.
  void Seed(TSchedTask Schedule) {
    // Every seeded schedule names the one task file of the fixture.
    Schedule.Task = Task;
    Settings.Schedules = {Schedule};
    Settings.JobDir = Root;
    // Creating the file for write starts the settings file over, so no earlier case's schedule is
    // read back.
    const auto ini = TUnicodeIniFile::CreateForWrite(Ini, true);
    WriteScheduleSettings(*ini, Settings);
    ini->UpdateFile();
  }
  TSchedTask Saved() {
    TScheduleSettings read;
    ReadScheduleSettings(*TUnicodeIniFile::CreateForRead(Ini), read);
    // Exactly one schedule was seeded, so anything else means the run wrote more or lost it. An
    // empty read still returns a default task so the case can go on.
    EXPECT_EQ(read.Schedules.size(), 1u);
    return read.Schedules.empty() ? TSchedTask{} : read.Schedules[0];
  }
  // One call on Date; the engine's starts as "mode folder", once Starts of
  // them arrived (the regular step is not waited for).
  std::vector<std::wstring> Step(const std::wstring& Date, size_t Starts) {
    // Both records are removed first, so the lines read afterwards come from this call alone.
    DeleteFileW(Engine.c_str());
    DeleteFileW(Events.c_str());
    Boxes.Shown.clear();
    // The date is handed to the code under test through the environment.
    SetEnv(L"CORVANE_TEST_DATE", Date);
    RunScheduleStep(Context, 0, Context.DefOptions, Boxes);
    // Only Starts lines are waited for. A test that expects a start that is not waited for can
    // still pass if the line arrives late.
    return EngineStarts(Starts);
  }
  std::vector<std::wstring> EngineStarts(size_t Count) {
    // Polls up to 10000 ms until the record holds Count lines. With Count zero it reads at once.
    if (Count > 0) test::WaitFor([&] { return test::FileLines(Engine).size() >= Count; }, 10000);
    std::vector<std::wstring> starts;
    for (const std::wstring& line : test::FileLines(Engine)) {
      // " /mode:" is 7 characters and " /backupdir:" is 12, the offsets used below. A line missing
      // either switch is kept whole so a malformed start shows in the failure.
      const size_t mode = line.find(L" /mode:"), folder = line.find(L" /backupdir:");
      if (mode == std::wstring::npos || folder == std::wstring::npos) {
        starts.push_back(line);
        continue;
      }
      const size_t modeEnd = line.find(L' ', mode + 1), folderEnd = line.find(L' ', folder + 1);
      // For example "... /mode:full /backupdir:BuMo1F /force ..." becomes "full BuMo1F". If a
      // switch is last on the line, find gives npos and substr takes the rest.
      starts.push_back(line.substr(mode + 7, modeEnd - mode - 7) + L" " +
                       line.substr(folder + 12, folderEnd - folder - 12));
    }
    return starts;
  }
  // The engine's exit code (null: 0), no engine where the context points,
  // no task file.
  void Break(const char* ExitCode, bool NoEngine, bool NoTask) {
    // The fake engine reads its exit code from this file beside the task. Deleting it makes the
    // engine exit with 0.
    const std::wstring exitFile = Task + L".exitcode";
    if (ExitCode)
      test::WriteBytes(exitFile, ExitCode);
    else
      DeleteFileW(exitFile.c_str());
    if (NoTask)
      DeleteFileW(Task.c_str());
    else
      test::WriteBytes(Task, "[Global]\r\n");
    // Points the context at a path in the test folder where no engine is written, so the start
    // itself fails.
    Context.CvPath = NoEngine ? Root + L"\\Corvane.exe" : test::FakeEngine();
  }
  std::vector<std::wstring> EventLines() { return test::FileLines(Events); }
  static std::wstring Event(const std::wstring& Type, DWORD Id, const std::vector<std::wstring>& Strings) {
    return scheduletest::EventLine(Type, Id, Strings);
  }
  // The task path as it appears in the event record, for comparison with recorded strings.
  std::wstring TaskInRecord() const { return test::Recorded(Task); }

  TScheduleSettings Settings;
  TScheduleContext Context;
  TRecordingBoxes Boxes;
};

// The task is passed quoted after the quoted engine path. It is followed by the start switch, mode
// and folder, then /force and the default options.
TEST_F(ScheduleRun, TheEngineGetsTheTaskQuotedAndTheSwitchesInOrder) {
  Seed(Weekly());
  Step(kMonday, 1);
  EXPECT_EQ(test::FileLines(Engine),
            std::vector<std::wstring>{L"\"" + test::FakeEngine() + L"\" \"" + Task +
                                      L"\" /startapp:corvaneschedule /mode:full /backupdir:BuMo1F /force /hide "
                                      L"/logmode:1"});
}

TEST_F(ScheduleRun, EachCallRunsTheStepThatIsDue) {
  TSchedTask incremental = Weekly();
  incremental.Diff = false;
  // A case gives the progress before the call, the date of the call, the expected starts and the
  // expected progress after it. The report is a piece of the last box shown.
  const struct {
    const char* Name;
    TSchedTask Start;
    int32_t NextCyc, LastFull;  // before the call
    const wchar_t* Date;
    std::vector<std::wstring> Starts;
    int32_t SavedNext, SavedFull;  // -1: nothing saved
    const wchar_t* Report;
  } cases[] = {
      {"weekly, first call on a Wednesday",
       Weekly(),
       0,
       0,
       kWednesday,
       {},
       -1,
       -1,
       L"info: First full backup on next \"Monday\"!\r\nSchedule: Weekly\r\n"},
      {"weekly, first call on a Monday",
       Weekly(),
       0,
       0,
       kMonday,
       {L"full BuMo1F"},
       2,
       1,
       L"info: Backup started for schedule: Weekly\r\nBackup task: "},
      {"weekly, Tuesday", Weekly(), 2, 1, kTuesday, {L"differential BuTu1D"}, 3, 1, L"Mode: Differential / Step: 3"},
      {"weekly incremental",
       incremental,
       2,
       1,
       kTuesday,
       {L"incremental BuTu1I"},
       3,
       1,
       L"Mode: Incremental / Step: 3"},
      {"weekly, Sunday", Weekly(), 7, 1, kSunday, {L"differential BuSu1D"}, 8, 1, L"Step: 8"},
      {"weekly, the eighth call on the next Monday",
       Weekly(),
       8,
       1,
       kNextMonday,
       {L"full BuMo2F", L"full BuMo2F"},
       9,
       8,
       L"Mode: Full / Step: 9"},
      {"weekly, that Monday missed",
       Weekly(),
       8,
       1,
       kNextTuesday,
       {L"full BuMo2F", L"differential BuTu2D"},
       9,
       8,
       L"Mode: Differential / Step: 9"},
      {"weekly, the last step", Weekly(), 14, 8, kSunday, {L"differential BuSu2D"}, 1, 8, L"Step: 1"},
      {"2 x 5, the first call", Numbered(2, 5), 0, 0, kWednesday, {L"full Bu01F"}, 2, 0, L"Mode: Full / Step: 2"},
      {"2 x 5, after step 3", Numbered(2, 5), 3, 0, kWednesday, {L"differential Bu03D"}, 4, 0, L"Step: 4"},
      {"2 x 5, the second cycle", Numbered(2, 5), 6, 0, kWednesday, {L"full Bu06F"}, 7, 0, L"Step: 7"},
      {"2 x 5, the last step", Numbered(2, 5), 10, 0, kWednesday, {L"differential Bu10D"}, 1, 0, L"Step: 1"},
      {"20 x 5: three digits", Numbered(20, 5), 0, 0, kWednesday, {L"full Bu001F"}, 2, 0, L"Step: 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSchedTask start = c.Start;
    start.NextCyc = c.NextCyc;
    start.LastFull = c.LastFull;
    // Thirty days before the first date used, so the same-day check never applies here.
    start.LastDay = DayNumberOf(kMonday) - 30;
    Seed(start);
    EXPECT_EQ(Step(c.Date, c.Starts.size()), c.Starts);
    // One box per start, or one box when nothing starts, such as the first-day notice on a
    // Wednesday.
    ASSERT_EQ(Boxes.Shown.size(), std::max<size_t>(c.Starts.size(), 1));
    EXPECT_NE(Boxes.Shown.back().find(c.Report), std::wstring::npos) << testing::PrintToString(Boxes.Shown.back());
    const TSchedTask saved = Saved();
    // A negative expectation means the call saved nothing and the seeded value must survive.
    EXPECT_EQ(saved.NextCyc, c.SavedNext < 0 ? start.NextCyc : c.SavedNext);
    EXPECT_EQ(saved.LastFull, c.SavedFull < 0 ? start.LastFull : c.SavedFull);
    // The last day is saved as the call's own date whenever progress is saved.
    EXPECT_EQ(saved.LastDay, c.SavedNext < 0 ? start.LastDay : DayNumberOf(c.Date));
    EXPECT_EQ(saved.Cycles, start.Cycles) << "only the progress is written";
    // Settings.Schedules is what the context points at, so this checks that the run updated memory
    // as well as the file.
    EXPECT_EQ(Settings.Schedules[0].NextCyc, saved.NextCyc) << "memory and file agree";
  }
}

TEST_F(ScheduleRun, TwoCyclesOfFiveRunAllTheirFoldersAndBeginAgain) {
  Seed(Numbered(2, 5));
  std::vector<std::wstring> folders;
  // Eleven consecutive days run all ten steps. The progress wraps from 10 back to 1, and the
  // eleventh day starts Bu01F again.
  for (int day = 0; day < 11; ++day) {
    wchar_t date[16];
    swprintf(date, 16, L"2027-01-%02d", day + 1);
    const std::vector<std::wstring> starts = Step(date, 1);
    folders.insert(folders.end(), starts.begin(), starts.end());
  }
  EXPECT_EQ(folders, (std::vector<std::wstring>{L"full Bu01F", L"differential Bu02D", L"differential Bu03D",
                                                L"differential Bu04D", L"differential Bu05D", L"full Bu06F",
                                                L"differential Bu07D", L"differential Bu08D", L"differential Bu09D",
                                                L"differential Bu10D", L"full Bu01F"}));
}

TEST_F(ScheduleRun, ASecondCallOnTheSameDayRunsOnlyWhenTheUserSaysSo) {
  // The text the boxes and the event share. The asked cases also end with "Run again?".
  const std::wstring done = L"Backup already done for this day!\r\nSchedule: Numbered\r\nBackup task: ";
  const struct {
    const char* Name;
    bool Silent, IntAct, Yes;
    std::vector<std::wstring> Starts;
    int32_t SavedNext;
    const wchar_t* Shown;  // the box's start, or nothing
    bool Event;
  } cases[] = {
      {"told", false, false, false, {}, 3, L"info: Backup already done", false},
      {"asked, No", false, true, false, {}, 3, L"confirm: Backup already done", false},
      {"asked, Yes: the previous folder again",
       false,
       true,
       true,
       {L"differential Bu02D"},
       3,
       L"confirm: Backup already done",
       false},
      {"silent", true, true, true, {}, 3, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSchedTask s = Numbered(2, 5);
    s.NextCyc = 3;
    // The last run was today, and NextCyc 3 means step 2 ran. A Yes therefore repeats Bu02D
    // without moving NextCyc.
    s.LastDay = DayNumberOf(kMonday);
    s.Silent = c.Silent;
    Seed(s);
    Context.Start.IntAct = c.IntAct;
    // ConfirmYesNo returns this, so it decides the asked cases.
    Boxes.Answer = c.Yes;
    EXPECT_EQ(Step(kMonday, c.Starts.size()), c.Starts);
    EXPECT_EQ(Saved().NextCyc, c.SavedNext);
    if (c.Shown) {
      ASSERT_FALSE(Boxes.Shown.empty());
      EXPECT_TRUE(Boxes.Shown[0].starts_with(c.Shown)) << testing::PrintToString(Boxes.Shown[0]);
      // Only the interactive question carries "Run again?". The plain notice does not.
      EXPECT_EQ(Boxes.Shown[0].ends_with(L"\r\nRun again?"), c.IntAct);
    } else {
      EXPECT_EQ(Boxes.Shown, std::vector<std::wstring>{});
    }
    // A silent schedule reports the skipped day to the event log instead of a box, and starts
    // nothing even though IntAct and Yes are set.
    if (c.Event)
      EXPECT_EQ(EventLines(), std::vector<std::wstring>{Event(L"4", evDoneToday, {L"Numbered", TaskInRecord()})});
    else
      EXPECT_EQ(EventLines(), std::vector<std::wstring>{});
  }
}

// Silent steps and batch sessions report into the event log.
TEST_F(ScheduleRun, SilentReportsAreEventLogEntries) {
  const std::wstring task = TaskInRecord();
  // A missing engine makes the start fail with ERROR_FILE_NOT_FOUND. The event carries that system
  // message.
  const std::wstring notFound = SysErrorMessageOrCode(ERROR_FILE_NOT_FOUND);
  const struct {
    const char* Name;
    TSchedTask Start;
    int32_t NextCyc, LastFull;
    const wchar_t* Date;
    const char* ExtraExit;  // the engine's exit code for every start, or null
    bool NoEngine, NoTask;
    size_t Starts;
    std::vector<std::wstring> Events;
    int32_t SavedNext, SavedFull;  // -1: nothing saved
  } cases[] = {
      {"started",
       Weekly(),
       0,
       0,
       kMonday,
       nullptr,
       false,
       false,
       1,
       {Event(L"4", evStarted, {L"Weekly", task, L"Full", L"2"})},
       2,
       1},
      {"waits for its first day",
       Weekly(),
       0,
       0,
       kWednesday,
       nullptr,
       false,
       false,
       0,
       {Event(L"4", evFirstDay, {L"Monday", L"Weekly", task})},
       -1,
       -1},
      {"the extra full step fails: still due next time",
       Weekly(),
       8,
       1,
       kNextTuesday,
       "4",
       false,
       false,
       2,
       {Event(L"1", evStartFailed, {L"ExitCode = 4", L"Weekly", task}),
        Event(L"4", evStarted, {L"Weekly", task, L"Differential", L"9"})},
       9,
       1},
      {"the start fails",
       Weekly(),
       0,
       0,
       kMonday,
       nullptr,
       true,
       false,
       0,
       {Event(L"1", evStartFailed, {notFound, L"Weekly", task})},
       -1,
       -1},
      {"no task file",
       Weekly(),
       2,
       1,
       kTuesday,
       nullptr,
       false,
       true,
       0,
       {Event(L"1", evStartFailed, {L"Task file not found", L"Weekly", task})},
       -1,
       -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSchedTask start = c.Start;
    start.NextCyc = c.NextCyc;
    start.LastFull = c.LastFull;
    // Every case is silent, so reports must land in the event log and no box may appear.
    start.Silent = true;
    Seed(start);
    // Called for every case so an exit code file or missing task from the previous case does not
    // carry over.
    Break(c.ExtraExit, c.NoEngine, c.NoTask);
    // The regular start after a failed extra step: the engine exits with 4
    // as well, which is not waited for and so not reported.
    EXPECT_EQ(Step(c.Date, c.Starts).size(), c.Starts);
    // A failed extra full step logs its failure first, then the regular step is still started and
    // logged as Differential step 9.
    EXPECT_EQ(EventLines(), c.Events);
    EXPECT_EQ(Boxes.Shown, std::vector<std::wstring>{});
    const TSchedTask saved = Saved();
    EXPECT_EQ(saved.NextCyc, c.SavedNext < 0 ? start.NextCyc : c.SavedNext);
    // When the extra full step fails, LastFull stays at 1 while NextCyc moves on, so the full step
    // is due again on the next call.
    EXPECT_EQ(saved.LastFull, c.SavedFull < 0 ? start.LastFull : c.SavedFull);
    EXPECT_EQ(Settings.Schedules[0].NextCyc, saved.NextCyc) << "a failed start leaves the memory as the file";
  }
}

// Not silent, so the same failures as the silent test appear as error boxes, and the event log
// stays empty.
TEST_F(ScheduleRun, FailuresShowErrorBoxesAndSaveNothing) {
  const struct {
    const char* Name;
    const char* ExitCode;
    bool NoEngine, NoTask;
    size_t Starts;
    const wchar_t* Error;
  } cases[] = {
      {"the extra full step fails", "4", false, false, 2, L"error: \"Corvane.exe\" returned exit code: 4\r\n"},
      {"the start fails", nullptr, true, false, 0, L"error: Error "},
      {"no task file", nullptr, false, true, 0, L"error: Backup task not found: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSchedTask start = Weekly();
    // Step 8 on the next Tuesday makes the missed full backup of cycle 2 due before the regular
    // step, as in the silent cases.
    start.NextCyc = 8;
    start.LastFull = 1;
    Seed(start);
    Break(c.ExitCode, c.NoEngine, c.NoTask);
    EXPECT_EQ(Step(kNextTuesday, c.Starts).size(), c.Starts);
    ASSERT_FALSE(Boxes.Shown.empty());
    EXPECT_TRUE(Boxes.Shown[0].starts_with(c.Error)) << testing::PrintToString(Boxes.Shown[0]);
    // In every case here the full backup must still be due afterwards.
    EXPECT_EQ(Saved().LastFull, 1) << "the full backup stays due";
    EXPECT_EQ(EventLines(), std::vector<std::wstring>{});
  }
}

TEST_F(ScheduleRun, ASettingsFileThatCannotBeWrittenIsReported) {
  const struct {
    const char* Name;
    bool Silent;
  } cases[] = {{"box", false}, {"event", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSchedTask s = Numbered(2, 5);
    s.Silent = c.Silent;
    // The previous case left the file read-only, and Seed must be able to write it.
    SetFileAttributesW(Ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    Seed(s);
    const std::string before = test::ReadBytes(Ini);
    // With the file read-only, the step still starts the engine, but saving the progress must
    // fail.
    ASSERT_TRUE(SetFileAttributesW(Ini.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(Step(kMonday, 1), std::vector<std::wstring>{L"full Bu01F"});
    // The file must be unchanged byte for byte, so nothing was partly written.
    EXPECT_EQ(test::ReadBytes(Ini), before);
    const std::wstring wanted = L"The progress of schedule \"Numbered\" could not be saved:";
    if (c.Silent) {
      const std::vector<std::wstring> events = EventLines();
      // The first event is the start and the second the save failure, which is logged under the
      // start-failed id.
      ASSERT_EQ(events.size(), 2u);
      EXPECT_TRUE(
          events[1].starts_with(L"ReportEventW\tCorvane\t1\t2\t" + std::to_wstring(evStartFailed) + L"\t" + wanted))
          << testing::PrintToString(events[1]);
    } else {
      ASSERT_EQ(Boxes.Shown.size(), 2u);
      EXPECT_TRUE(Boxes.Shown[1].starts_with(L"error: " + wanted)) << testing::PrintToString(Boxes.Shown[1]);
    }
  }
  // Leaves the file writable after the last case set it read-only.
  SetFileAttributesW(Ini.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(ScheduleRun, TheStartsCheckRunsAKnownScheduleOrSaysWhyNot) {
  TSchedTask broken = Weekly();
  // A schedule with zero steps cannot run. ScheduleFault gives the reason that the batch event
  // carries.
  broken.Steps = 0;
  // The settings file path as the event record writes it.
  const std::wstring ini = test::Recorded(Ini);
  const struct {
    const char* Name;
    TSchedTask Start;
    const wchar_t* SchedName;
    // Batch sessions report through events instead of boxes. EventSource false stands for a
    // missing event source, and then nothing is reported at all.
    bool Batch, NoEngine, NoIni, EventSource;
    bool Result;
    size_t Starts;
    std::vector<std::wstring> Events;
    // Each entry need only begin the box's text.
    std::vector<std::wstring> Boxes;  // the beginnings
  } cases[] = {
      {"found", Weekly(), L"weekly", false, false, false, true, true, 1, {}, {L"info: Backup started"}},
      {"batch, found",
       Weekly(),
       L"Weekly",
       true,
       false,
       false,
       true,
       true,
       1,
       {Event(L"4", evStarted, {L"Weekly", TaskInRecord(), L"Full", L"2"})},
       {}},
      {"not found",
       Weekly(),
       L"Monthly",
       false,
       false,
       false,
       true,
       false,
       0,
       {},
       {L"error: Schedule \"Monthly\" not found!"}},
      {"batch, not found",
       Weekly(),
       L"Monthly",
       true,
       false,
       false,
       true,
       true,
       0,
       {Event(L"1", evNoSchedule, {L"Monthly", ini})},
       {}},
      {"no name", Weekly(), L"", false, false, false, true, false, 0, {}, {}},
      {"no settings file",
       Weekly(),
       L"Weekly",
       false,
       false,
       true,
       true,
       false,
       0,
       {},
       {L"error: Corvane\r\nFile\r\n\""}},
      {"batch, no settings file",
       Weekly(),
       L"Weekly",
       true,
       false,
       true,
       true,
       true,
       0,
       {Event(L"1", evNoSchedule, {L"Weekly", ini})},
       {}},
      {"steps 0",
       broken,
       L"Weekly",
       false,
       false,
       false,
       true,
       false,
       0,
       {},
       {L"error: Schedule \"Weekly\" cannot run!\r\nThe number of steps"}},
      {"batch, steps 0",
       broken,
       L"Weekly",
       true,
       false,
       false,
       true,
       true,
       0,
       {Event(L"1", evNoSchedule, {L"Weekly", ini, ScheduleFault(broken)})},
       {}},
      {"batch, no engine",
       Weekly(),
       L"Weekly",
       true,
       true,
       false,
       true,
       true,
       0,
       {Event(L"1", evNoEngine, {}),
        Event(L"1", evStartFailed, {SysErrorMessageOrCode(ERROR_FILE_NOT_FOUND), L"Weekly", TaskInRecord()})},
       {}},
      {"no engine",
       Weekly(),
       L"Weekly",
       false,
       true,
       false,
       true,
       true,
       0,
       {},
       {L"error: \"Corvane.exe\" not found on this system!", L"error: Error "}},
      {"batch without the event source: nothing at all",
       Weekly(),
       L"Monthly",
       true,
       true,
       false,
       false,
       true,
       0,
       {},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Seed(c.Start);
    if (c.NoIni) DeleteFileW(Ini.c_str());
    Context.Start.SchedName = c.SchedName;
    Context.IsBatch = c.Batch;
    Context.EventSource = c.EventSource;
    // An empty engine path stands for an engine that cannot be found.
    Context.CvPath = c.NoEngine ? L"" : test::FakeEngine();
    DeleteFileW(Engine.c_str());
    DeleteFileW(Events.c_str());
    Boxes.Shown.clear();
    SetEnv(L"CORVANE_TEST_DATE", kMonday);
    // The result is false only for interactive failures. Batch cases return true even when nothing
    // ran, and "weekly" in lower case still finds "Weekly".
    EXPECT_EQ(CheckSchedule(Context, Boxes), c.Result);
    EXPECT_EQ(EngineStarts(c.Starts).size(), c.Starts);
    EXPECT_EQ(EventLines(), c.Events);
    ASSERT_EQ(Boxes.Shown.size(), c.Boxes.size());
    for (size_t i = 0; i < c.Boxes.size(); ++i)
      EXPECT_TRUE(Boxes.Shown[i].starts_with(c.Boxes[i])) << testing::PrintToString(Boxes.Shown[i]);
    // When the settings file was deleted there is nothing to read back.
    if (!c.NoIni) {
      // A Monday start of the weekly schedule saves NextCyc 2. Otherwise the seeded 0 must remain.
      EXPECT_EQ(Saved().NextCyc, c.Starts > 0 ? 2 : 0);
    }
  }
}

TEST(ScheduleSystem, EngineExitCodesAndStartErrors) {
  const std::wstring engine = test::FakeEngine();
  // The fake engine is given this task so it finds its exit code file beside it.
  const std::wstring task = test::OutputFile(L"exit.buj");
  test::WriteBytes(task, "");
  const struct {
    const char* Name;
    std::wstring Exe;
    const char* Exit;
    bool Wait;
    // A waited-for exit code 4 comes back as 0x20000004, the code with bit 29 set, which keeps it
    // apart from system error codes such as ERROR_FILE_NOT_FOUND. Without waiting, the exit code
    // is not seen and the result is 0.
    uint32_t Result;
  } cases[] = {
      {"success", engine, "0", true, 0},
      {"an exit code", engine, "4", true, 0x20000004},
      {"not waited for", engine, "4", false, 0},
      {"no engine", test::OutputFile(L"Corvane.exe"), "0", true, ERROR_FILE_NOT_FOUND},
      {"no name", L"", "0", false, ERROR_FILE_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::WriteBytes(task + L".exitcode", c.Exit);
    EXPECT_EQ(StartEngineProcess(c.Exe, L"\"" + task + L"\"", c.Wait), c.Result);
  }
}

// Days count from Sunday as 0 and wrap by seven, so 7 is Sunday again and -1 is Saturday.
TEST(ScheduleSystem, DayNamesCountFromSunday) {
  EXPECT_EQ(DayName(1, true), L"Monday");
  EXPECT_EQ(DayName(7, true), L"Sunday");
  EXPECT_EQ(DayName(0, false), L"Sun");
  EXPECT_EQ(DayName(-1, true), L"Saturday");
}

TEST(ScheduleSystem, TheEventSourceIsItsRegistryKey) {
  const std::wstring source = L"CorvaneScheduleTest";
  const std::wstring path = L"SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\" + source;
  // Removes any key left by an earlier run so the first check starts from absence.
  RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
  EXPECT_FALSE(EventSourceExists(source));
  {
    TRegKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
  }
  EXPECT_TRUE(EventSourceExists(source));
  // The test removes its own key and checks that the answer follows the registry back.
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str()), ERROR_SUCCESS);
  EXPECT_FALSE(EventSourceExists(source));
}

}  // namespace
