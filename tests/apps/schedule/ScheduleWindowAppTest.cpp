// CorvaneSchedule's planner window as a process of its own, driven by the
// design names of its controls: schedules added, replaced and removed with
// their questions, the desktop shortcut for a schedule, the settings file
// written on Quit; and the end of the program when the Task Scheduler cannot
// be reached. Wine's Task Scheduler cannot list a folder's tasks, so the
// window runs in the test build that has the in-process service in place of
// the system's (ScheduleWindowBuild.cpp); the end runs the test build
// against Wine's. The fake engine lies as Corvane.exe in the program's
// current folder.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/schedule/Schedules.h"
#include "archive/IniFileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinShell.h"
#include "platform/Handles.h"
#include "tasksched/TaskSchedApi.h"
#include "tasksched/TaskSchedRoutines.h"
#include "tests/apps/schedule/ScheduleTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/driver/AppDriver.h"

namespace {

using driver::AnswerMessage;
using driver::TAppProcess;
using driver::TAppWindow;
using scheduletest::SetEnv;
using TTexts = std::vector<std::wstring>;

std::wstring Program() { return test::Env(L"CORVANE_SCHEDULE"); }
std::wstring WindowProgram() { return test::Env(L"CORVANE_SCHEDULE_WINDOW"); }

class ScheduleWindowApp : public testing::Test, protected scheduletest::TTestFiles {
protected:
  void SetUp() override {
    static_cast<scheduletest::TTestFiles&>(*this) = scheduletest::FreshTestFiles(L"tasks");
    Work = scheduletest::WorkFolderWithEngine(Root);
    JobDir = Root + L"\\tasks\\";
  }
  void TearDown() override {
    Process.reset();
    SetEnv(L"CORVANE_TEST_TASK_SERVICE_STOPPED", L"");
    scheduletest::ClearTestEnvironment();
  }

  // Old, a weekly schedule half-way through, and a numbered one.
  TScheduleSettings Seeded() const {
    TScheduleSettings settings;
    settings.JobDir = JobDir;
    settings.Schedules = {
        {.SName = L"Old", .Task = Task},
        {.SName = L"Weekly Data", .Task = Task, .FirstDay = 3, .NextCyc = 4, .LastFull = 1, .LastDay = 46000},
        {.SName = L"Numbered", .Task = Task, .Cycles = 3, .Steps = 4, .FirstDay = 0, .NextCyc = 5, .LastDay = 46001}};
    return settings;
  }
  void Start(const std::wstring& Exe) {
    Process = std::make_unique<TAppProcess>(L"\"" + Exe + L"\" \"/ini:" + Ini + L"\"", Work);
  }
  TAppWindow StartWindow() {
    Start(WindowProgram());
    return Process->WaitForControl(L"lvSchedules");
  }
  // Selects the list's item and waits until the edits show its schedule.
  static void Select(const TAppWindow& Main, int Index) {
    Main.ListClick(L"lvSchedules", Index);
    const std::wstring name = Main.ListItemText(L"lvSchedules", Index);
    ASSERT_TRUE(test::WaitFor([&] { return Main.Text(L"leName") == name; })) << testing::PrintToString(name);
  }
  // Clicks Button and answers its question; the question.
  std::wstring ClickAndAnswer(const TAppWindow& Main, const std::wstring& Button, TModalResult Answer) {
    Main.Click(Button);
    return AnswerMessage(*Process, Answer);
  }
  static std::vector<TTexts> Rows(const TAppWindow& Main) {
    std::vector<TTexts> rows;
    for (int i = 0; i < Main.ListCount(L"lvSchedules"); ++i) {
      TTexts row;
      for (int column = 0; column < 7; ++column) row.push_back(Main.ListItemText(L"lvSchedules", i, column));
      rows.push_back(row);
    }
    return rows;
  }
  TScheduleSettings ReadBack() const { return scheduletest::ReadSettingsFile(Ini); }

  std::wstring Work, JobDir;
  std::unique_ptr<TAppProcess> Process;
};

TEST_F(ScheduleWindowApp, AddReplaceAndRemoveAreWrittenOnQuitWithStepsRunMeanwhile) {
  scheduletest::WriteSettingsFile(Ini, Seeded());
  const TAppWindow main = StartWindow();
  EXPECT_TRUE(main.Enabled(L"btnCreateTask")) << "the Task Scheduler is reached";
  EXPECT_EQ(main.ListTexts(L"lvSchedules"), (TTexts{L"Old", L"Weekly Data", L"Numbered"}));
  EXPECT_EQ(main.Text(L"leName"), L"Old") << "the first schedule in the edits";

  main.Click(L"btnReset");
  ASSERT_TRUE(test::WaitFor([&] { return main.Text(L"leName").empty(); }));
  main.SetText(L"leName", L"Daily");
  main.SetText(L"leTask", Task);
  main.SetText(L"edCycles", L"3");
  main.SetText(L"edSteps", L"5");
  EXPECT_FALSE(main.Enabled(L"cbWeekDay")) << "no week day without 7 steps";
  main.ClickCaption(L"differential");
  main.Tick(L"cbSilent", true);
  main.Click(L"btnAdd");
  ASSERT_TRUE(test::WaitFor([&] { return main.ListCount(L"lvSchedules") == 4; }));

  // A scheduled call runs a step of Weekly Data while the window is open.
  {
    const auto ini = TUnicodeIniFile::CreateForWrite(Ini, false);
    ini->WriteInteger(ScheduleSection(1), L"NextCycle", 5);
    ini->WriteInteger(ScheduleSection(1), L"LastDay", 46002);
    ini->UpdateFile();
  }

  const std::wstring replace = L"Replace and reset selected backup schedule \"Numbered\"?";
  Select(main, 2);
  main.SetText(L"edCycles", L"4");
  EXPECT_EQ(ClickAndAnswer(main, L"btnReplace", mrNo), replace);
  EXPECT_EQ(main.ListItemText(L"lvSchedules", 2, 3), L"3") << "No keeps it";
  EXPECT_EQ(ClickAndAnswer(main, L"btnReplace", mrYes), replace);
  ASSERT_TRUE(test::WaitFor([&] { return main.ListItemText(L"lvSchedules", 2, 3) == L"4"; }));

  const std::wstring remove = L"Remove selected backup schedule \"Old\" from list?";
  Select(main, 0);
  EXPECT_EQ(ClickAndAnswer(main, L"btnRemove", mrNo), remove);
  EXPECT_EQ(main.ListCount(L"lvSchedules"), 4) << "No keeps it";
  EXPECT_EQ(ClickAndAnswer(main, L"btnRemove", mrYes), remove);
  ASSERT_TRUE(test::WaitFor([&] { return main.ListCount(L"lvSchedules") == 3; }));
  EXPECT_EQ(Rows(main), (std::vector<TTexts>{{L"Weekly Data", L"Data.buj", L" ", L"2", L"7", L"Wed", L"Diff"},
                                             {L"Numbered", L"Data.buj", L" ", L"4", L"4", L"", L"Diff"},
                                             {L"Daily", L"Data.buj", L" ", L"3", L"5", L"", L"Diff"}}));
  EXPECT_FALSE(main.SaveScreenshot(L"schedule-app-window").empty());

  main.Click(L"btnQuit");
  EXPECT_EQ(Process->WaitForExit(), 0u);
  const TScheduleSettings read = ReadBack();
  EXPECT_EQ(read.JobDir, JobDir);
  // Name, cycles, steps, first day, next step, last full, last day, differential, silent.
  std::vector<TTexts> fields;
  for (const TSchedTask& s : read.Schedules) {
    EXPECT_EQ(s.Task, Task) << testing::PrintToString(s.SName);
    fields.push_back({s.SName, std::to_wstring(s.Cycles), std::to_wstring(s.Steps), std::to_wstring(s.FirstDay),
                      std::to_wstring(s.NextCyc), std::to_wstring(s.LastFull), std::to_wstring(s.LastDay),
                      s.Diff ? L"diff" : L"incr", s.Silent ? L"silent" : L"boxes"});
  }
  EXPECT_EQ(fields, (std::vector<TTexts>{// The step run meanwhile stays.
                                         {L"Weekly Data", L"2", L"7", L"3", L"5", L"1", L"46002", L"diff", L"boxes"},
                                         // Replaced: it starts anew.
                                         {L"Numbered", L"4", L"4", L"0", L"0", L"0", L"0", L"diff", L"boxes"},
                                         {L"Daily", L"3", L"5", L"0", L"0", L"0", L"0", L"diff", L"silent"}}));
  EXPECT_FALSE(TUnicodeIniFile::CreateForRead(Ini)->SectionExists(ScheduleSection(3)));
}

TEST_F(ScheduleWindowApp, TheDesktopShortcutCallsTheProgramForTheSchedule) {
  scheduletest::WriteSettingsFile(Ini, Seeded());
  const TComInit com;
  const std::wstring link = AddPathDelimiter(GetDesktopFolder()) + L"CvSched-Weekly Data.lnk";
  ASSERT_FALSE(test::Exists(link)) << "a shortcut that is not the test's";
  struct TRemove {
    std::wstring Link;
    ~TRemove() { DeleteFileW(Link.c_str()); }
  } remove{link};

  const TAppWindow main = StartWindow();
  Select(main, 1);
  main.Click(L"btnShortcut");
  const TAppWindow dialog = Process->WaitForControl(L"edShortcut");
  EXPECT_EQ(dialog.Text(L"edShortcut"), L"CvSched-Weekly Data");
  EXPECT_EQ(dialog.Text(L"edTasks"), L"\"Weekly Data\"");
  dialog.Click(L"OKBtn");
  dialog.WaitGone();

  std::wstring target, arguments, workDir, description;
  ASSERT_TRUE(test::WaitFor([&] { return ReadShortcut(link, target, arguments, workDir, description); }));
  EXPECT_TRUE(SameFileName(target, WindowProgram())) << testing::PrintToString(target);
  EXPECT_EQ(arguments, L"\"Weekly Data\" /prompt:delay /hide /logmode:1 /ini:" + Ini + L" /interactive");
  EXPECT_TRUE(SameFileName(AddPathDelimiter(workDir), JobDir)) << testing::PrintToString(workDir);
  EXPECT_EQ(description, L"Weekly Data");

  main.Click(L"btnQuit");
  EXPECT_EQ(Process->WaitForExit(), 0u);
}

// The error names the program and the reason, and the program ends with the
// schedules kept. Wine's own service connects (in a process with COM) but
// cannot list the folder's tasks, which is an end like a stopped service.
TEST_F(ScheduleWindowApp, WithoutAUsableTaskSchedulerTheProgramEndsAfterItsError) {
  const struct {
    const char* Name;
    bool WinesService;  // the test build against the session's running service
    HRESULT Reason;
  } cases[] = {
      {"the service stopped", false, SchedServiceNotRunning},
      {"Wine's service, whose task collections lack Count", true, E_NOTIMPL},
  };
  const TScheduleSettings seeded = Seeded();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    scheduletest::WriteSettingsFile(Ini, seeded);
    SetEnv(L"CORVANE_TEST_TASK_SERVICE_STOPPED", c.WinesService ? L"" : L"1");
    Start(c.WinesService ? Program() : WindowProgram());
    const std::wstring text = AnswerMessage(*Process);
    const std::wstring reason = L"\r\n" + TaskSchedStatusText(static_cast<uint32_t>(c.Reason));
    EXPECT_TRUE(text.starts_with(L"CorvaneSchedule")) << testing::PrintToString(text);
    EXPECT_TRUE(text.ends_with(reason)) << testing::PrintToString(text);
    EXPECT_EQ(Process->WaitForExit(), 0u);
    EXPECT_EQ(ReadBack().Schedules.size(), seeded.Schedules.size()) << "the schedules survive the end";
  }
}

}  // namespace
