// CorvaneSchedule's planner window in this process, against the in-process
// Task Scheduler service and the fake engine as Corvane.exe in the current
// folder: the checks of a new schedule and what follows them, the week-day
// box, Replace and Remove with their questions, the "A" column, the desktop
// shortcut, the engine opened for editing, the settings file written on
// close without undoing steps run meanwhile, the end without the Task
// Scheduler, and the pictures in both styles, at 96 and 144 dpi, in English
// and German.
#include "apps/schedule/CorvaneScheduleMain.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "apps/schedule/ScheduleProgram.h"
#include "archive/IniFileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinShell.h"
#include "platform/CommandLine.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/TextCodec.h"
#include "tasksched/TaskSchedApi.h"
#include "tasksched/TaskSchedDlg.h"
#include "tasksched/WinTask.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FakeTaskService.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestSupport.h"
#include "ui/DesktopIconDlg.h"
#include "ui/ShowMessageDlg.h"

namespace {

namespace fs = std::filesystem;

// The open dialog answered without a window: what it was asked, and Cancel.
class TOpenDouble : public ICommonDialogs {
public:
  // Counts the calls and keeps the title and initial folder it was given; returning FALSE is what
  // a cancelled open dialog returns.
  int Calls = 0;
  std::wstring Title, InitialDir;
  BOOL GetOpenFileName(OPENFILENAMEW& Params) override {
    ++Calls;
    Title = Params.lpstrTitle ? Params.lpstrTitle : L"";
    InitialDir = Params.lpstrInitialDir ? Params.lpstrInitialDir : L"";
    return FALSE;
  }
  // None of these dialogs may open during the tests, so each one reports failure without a window.
  BOOL GetSaveFileName(OPENFILENAMEW&) override { return FALSE; }
  BOOL ChooseFont(CHOOSEFONTW&) override { return FALSE; }
  BOOL PrintDlg(PRINTDLGW&) override { return FALSE; }
  HWND FindText(FINDREPLACEW&) override { return nullptr; }
  DWORD ExtendedError() override { return 0; }
};

// With no counts given, a schedule has 2 cycles of 7 steps; every other field keeps its default.
TSchedTask Schedule(const std::wstring& Name, const std::wstring& Task, int Cycles = 2, int Steps = 7) {
  TSchedTask s;
  s.SName = Name;
  s.Task = Task;
  s.Cycles = Cycles;
  s.Steps = Steps;
  return s;
}

// A work folder with the fake engine as Corvane.exe as the current folder,
// two task files (one in a folder with a blank), the settings file given by
// /ini:, and the in-process Task Scheduler. Boxes are recorded; questions
// take the answers of Answers (none left: No); the shortcut dialog runs
// OnShortcut (none: OK); other dialogs are recorded by class and cancelled.
class ScheduleMain : public test::TDialogTest {
protected:
  // The base fixture is set up first, then the per-test folders, the current folder and the modal
  // hook.
  void SetUp() override {
    TDialogTest::SetUp();
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // Each test has its own root, named after the test, so no test sees another's files; the name
    // is widened byte by byte, which works for the plain ASCII of test names.
    Root = test::OutputDir() + L"\\schedule-" + std::wstring(name.begin(), name.end());
    fs::remove_all(fs::path(Root));
    fs::create_directories(fs::path(Root + L"\\work"));
    fs::create_directories(fs::path(Root + L"\\my tasks"));
    // The window finds the fake engine as Corvane.exe in the current folder, so the previous
    // current folder is kept for TearDown.
    fs::copy_file(fs::path(test::FakeEngine()), fs::path(Root + L"\\work\\Corvane.exe"));
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    OldCurrent = current;
    SetCurrentDirectoryW((Root + L"\\work").c_str());
    Ini = Root + L"\\CorvaneSchedule.ini";
    JobDir = Root + L"\\my tasks\\";
    Weekly = JobDir + L"Weekly.buj";
    Daily = JobDir + L"Daily.buj";
    test::WriteBytes(Weekly, "[Global]\r\n");
    test::WriteBytes(Daily, "[Global]\r\n");
    // The "\\Corvane" folder in the fake service is where the program keeps its scheduled tasks.
    Fake.AddFolder(L"\\Corvane");
    // Each modal form is activated first. A message box takes the next answer from Answers, or No
    // when none are left. A shortcut dialog runs OnShortcut, or OK when it is unset. Any other
    // form is recorded by its type name. Any form still open at the end is cancelled.
    Application.OnModalShown = [this](TForm& Form) {
      test::Activate(Form);
      if (test::AnswerBox(Form, Boxes, mrNone)) {
        bool yes = false;
        if (!Answers.empty()) {
          yes = Answers.front();
          Answers.pop_front();
        }
        Form.SetModalResult(yes ? mrYes : mrNo);
        return;
      }
      if (auto* shortcut = dynamic_cast<TDesktopIconDialog*>(&Form)) {
        if (OnShortcut)
          OnShortcut(*shortcut);
        else
          FormDriver::Click(shortcut->OKBtn);
      } else {
        Dialogs.push_back(typeid(Form).name());
      }
      test::CloseIfOpen(Form, mrCancel);
    };
  }
  void TearDown() override {
    // The current folder is restored before the base fixture tears down.
    SetCurrentDirectoryW(OldCurrent.c_str());
    TDialogTest::TearDown();
  }

  // JobDir and the schedules are written to the /ini: file, in the form that the window reads.
  void WriteSettings(const TSchedules& Schedules) {
    TScheduleSettings settings;
    settings.JobDir = JobDir;
    settings.Schedules = Schedules;
    const auto ini = TUnicodeIniFile::CreateForWrite(Ini, true);
    WriteScheduleSettings(*ini, settings);
    ini->UpdateFile();
  }
  TScheduleSettings ReadSettings() const {
    TScheduleSettings settings;
    ReadScheduleSettings(*TUnicodeIniFile::CreateForRead(Ini), settings);
    return settings;
  }

  // The form is built from a context that was settled from the command line "/ini:<Ini>", as the
  // program would be started.
  std::unique_ptr<THauptForm> Open() { return std::make_unique<THauptForm>(SettleScheduleContext({L"/ini:" + Ini})); }
  // The window shown and told it is active (there is no window manager).
  static void ShowActive(THauptForm& Form) {
    Form.Show();
    SendMessageW(Form.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    Application.ProcessMessages();
  }
  // The edits set as a user types them.
  static void Edit(THauptForm& Form, const std::wstring& Name, const std::wstring& Task, int Cycles, int Steps) {
    FormDriver::SetText(Form.leName, Name);
    FormDriver::SetText(Form.leTask, Task);
    FormDriver::SetText(Form.edCycles, std::to_wstring(Cycles));
    FormDriver::SetText(Form.edSteps, std::to_wstring(Steps));
  }
  // The caption comes first, then the subitems; in the five-step test that row is Five, Daily.buj,
  // " ", 2, 5, "", Incr.
  static std::vector<std::wstring> Row(THauptForm& Form, int Index) {
    TListItem* item = Form.lvSchedules.Item(Index);
    std::vector<std::wstring> row{item->Caption()};
    for (const std::wstring& text : item->SubItems()) row.push_back(text);
    return row;
  }

  // A scheduled task in the service's root folder that runs Program.
  void AddScheduledTask(const std::wstring& Name, const std::wstring& Program) {
    // The ASSERTs here end only this helper, not the test that called it.
    std::unique_ptr<TWinTaskScheduler> scheduler;
    ASSERT_EQ(InitWinTaskScheduler(scheduler), S_OK);
    auto task = scheduler->NewTask();
    task->SetLogonType(ltToken);
    task->NewTrigger(ttDaily);
    task->NewAction(taExec).SetExecPath(Program);
    ASSERT_GE(scheduler->TaskFolder()->RegisterTask(Name, *task, L"", L""), 0);
  }

  // Fake is declared before System, and System before Scope, so the seam is built after the fake
  // service exists and torn down before it goes.
  fake::TFakeTaskService Fake;
  fake::TFakeTaskSchedSystem System{Fake};
  fake::TSeamScope<ITaskSchedSystem> Scope{SetTaskSchedSystem, &System};
  std::wstring Root, OldCurrent, Ini, JobDir, Weekly, Daily;
  std::vector<std::wstring> Boxes;
  // The answers for the next questions, taken from the front; when it runs out, a question gets
  // No.
  std::deque<bool> Answers;
  // The type names of the non-box dialogs that were opened; these names depend on the compiler, so
  // tests search inside them.
  std::vector<std::string> Dialogs;
  // Optional handler for the desktop-shortcut dialog; when it is empty, the dialog is confirmed
  // with OK.
  std::function<void(TDesktopIconDialog&)> OnShortcut;
};

// The step limit depends on the steps per cycle: 100 cycles of 7 make 700, which is over 693, and
// 200 of 5 make 1000, which is over 999, while 333 of 3 make exactly 999 and are accepted. Typing
// 0 cycles stores 1.
TEST_F(ScheduleMain, ANewScheduleIsCheckedAndAFailedCheckLeadsToItsField) {
  using TFocus = HWND (*)(THauptForm&);
  // Captureless lambdas convert to the function pointer TFocus, so each row of the table can name
  // the field it expects to get the focus.
  const TFocus name = [](THauptForm& F) { return F.leName.Handle(); };
  const TFocus cycles = [](THauptForm& F) { return F.edCycles.Handle(); };
  const TFocus steps = [](THauptForm& F) { return F.edSteps.Handle(); };
  struct TCase {
    const char* Name;
    std::wstring Schedule, Task;
    int Cycles, Steps;
    std::wstring Box;  // empty: accepted
    TFocus Focus;      // the field that gets the focus after the box
    bool OpensTaskSelection;
  };
  const std::wstring missing = JobDir + L"Missing.buj";
  const TCase cases[] = {
      {"empty name", L"", Daily, 2, 5, L"Please specify a name for this schedule!", name, false},
      {"name of another in other case", L"WEEKLY", Daily, 2, 5, L"Please select a unique name for this schedule!", name,
       false},
      {"missing task", L"Data", missing, 2, 5, L"Please select a valid backup task!", nullptr, true},
      {"100 weeks", L"Data", Daily, 100, 7, L"The total number of steps exceeds the maximum of 693!", cycles, false},
      {"200 cycles of 5", L"Data", Daily, 200, 5, L"The total number of steps exceeds the maximum of 999!", steps,
       false},
      {"333 cycles of 3", L"Data", Daily, 333, 3, L"", nullptr, false},
      {"no cycles typed: one", L"Data", Daily, 0, 3, L"", nullptr, false},
  };
  // The existing "Weekly" makes "WEEKLY" a duplicate, since names are compared without regard to
  // case.
  WriteSettings({Schedule(L"Weekly", Weekly)});
  TOpenDouble open;
  // The open dialog is replaced so that a missing task leads to a counted, cancelled selection
  // instead of a real window.
  ICommonDialogs* const before = SetCommonDialogs(&open);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.clear();
    open.Calls = 0;
    auto form = Open();
    ShowActive(*form);
    Edit(*form, c.Schedule, c.Task, c.Cycles, c.Steps);
    // The focus is moved to Quit before Add, so a focus found on a field afterwards must have been
    // set by the failed check.
    form->btnQuit.SetFocus();
    FormDriver::Click(form->btnAdd);
    if (c.Box.empty()) {
      EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
      ASSERT_EQ(form->Settings.Schedules.size(), 2u);
      const TSchedTask& added = form->Settings.Schedules[1];
      EXPECT_EQ(added.SName, c.Schedule);
      EXPECT_EQ(added.Task, c.Task);
      EXPECT_EQ(added.Cycles, std::max(c.Cycles, 1));
      EXPECT_EQ(added.Steps, c.Steps);
      EXPECT_EQ(added.NextCyc, 0);
      EXPECT_EQ(form->lvSchedules.ItemIndex(), 1);
    } else {
      EXPECT_EQ(Boxes, std::vector<std::wstring>{c.Box});
      EXPECT_EQ(form->Settings.Schedules.size(), 1u);
      EXPECT_EQ(form->lvSchedules.ItemCount(), 1);
      if (c.Focus) {
        EXPECT_EQ(GetFocus(), c.Focus(*form));
      }
    }
    // Only the missing task opens the selection dialog, titled "Select backup task" and starting
    // in JobDir.
    EXPECT_EQ(open.Calls, c.OpensTaskSelection ? 1 : 0);
    if (c.OpensTaskSelection) {
      EXPECT_EQ(open.Title, L"Select backup task");
      EXPECT_EQ(open.InitialDir, JobDir);
    }
    form->Hide();
  }
  SetCommonDialogs(before);
}

TEST_F(ScheduleMain, FiveStepsEmptyTheWeekDayAndTheAddedScheduleHasNone) {
  auto form = Open();
  ShowActive(*form);
  EXPECT_TRUE(form->cbWeekDay.Enabled());
  // The change handler is called by hand after SetItemIndex, as a user's pick would call it.
  form->cbWeekDay.SetItemIndex(3);
  form->cbWeekDay.OnSelect(&form->cbWeekDay);
  Edit(*form, L"Five", Daily, 2, 5);
  // Five steps disable the week-day box and show its empty entry.
  EXPECT_FALSE(form->cbWeekDay.Enabled());
  EXPECT_EQ(form->cbWeekDay.ItemIndex(), 0);
  FormDriver::Click(form->btnAdd);
  ASSERT_EQ(form->Settings.Schedules.size(), 1u);
  EXPECT_EQ(form->Settings.Schedules[0].FirstDay, 0);
  EXPECT_EQ(Row(*form, 0), (std::vector<std::wstring>{L"Five", L"Daily.buj", L" ", L"2", L"5", L"", L"Incr"}))
      << "New starts incremental";
  // Going back to 7 steps brings back day 3, chosen earlier.
  FormDriver::SetText(form->edSteps, L"7");
  EXPECT_TRUE(form->cbWeekDay.Enabled());
  EXPECT_EQ(form->cbWeekDay.ItemIndex(), 3) << "the day chosen before comes back, never none";
  // The empty entry is no day to start on.
  form->cbWeekDay.SetItemIndex(0);
  form->cbWeekDay.OnSelect(&form->cbWeekDay);
  EXPECT_EQ(form->cbWeekDay.ItemIndex(), 1);
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
  form->Hide();
}

TEST_F(ScheduleMain, ReplaceAsksAndOnlyYesTakesTheEditsAndRestartsTheSchedule) {
  // This schedule has progress (NextCyc 5, LastFull 1, LastDay 46000), so the test can show
  // whether Replace resets it.
  TSchedTask running = Schedule(L"Weekly", Weekly);
  running.NextCyc = 5;
  running.LastFull = 1;
  running.LastDay = 46000;
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    WriteSettings({running, Schedule(L"Daily", Daily, 3, 5)});
    Boxes.clear();
    // One answer for each round: the first round answers No, the second Yes.
    Answers = {yes};
    auto form = Open();
    ShowActive(*form);
    FormDriver::SelectItem(form->lvSchedules, 0);
    EXPECT_EQ(form->leName.Text(), L"Weekly");
    // Its own name in another case is no duplicate of itself.
    Edit(*form, L"weekly", Daily, 4, 7);
    FormDriver::Click(form->btnReplace);
    EXPECT_EQ(Boxes, std::vector<std::wstring>{L"Replace and reset selected backup schedule \"Weekly\"?"});
    const TSchedTask& s = form->Settings.Schedules[0];
    EXPECT_EQ(s.SName, yes ? L"weekly" : L"Weekly");
    EXPECT_EQ(s.Task, yes ? Daily : Weekly);
    EXPECT_EQ(s.Cycles, yes ? 4 : 2);
    // Only a Yes resets the progress to 0; a No leaves every field as the file had it.
    EXPECT_EQ(s.NextCyc, yes ? 0 : 5);
    EXPECT_EQ(s.LastFull, yes ? 0 : 1);
    EXPECT_EQ(s.LastDay, yes ? 0 : 46000);
    EXPECT_EQ(form->lvSchedules.ItemCount(), 2);
    EXPECT_EQ(form->lvSchedules.ItemIndex(), 0);
    form->Hide();
  }
}

TEST_F(ScheduleMain, RemoveAsksAndYesTakesTheScheduleOutOfTheList) {
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    WriteSettings({Schedule(L"Weekly", Weekly), Schedule(L"Daily", Daily, 3, 5)});
    Boxes.clear();
    Answers = {yes};
    auto form = Open();
    ShowActive(*form);
    FormDriver::SelectItem(form->lvSchedules, 0);
    FormDriver::Click(form->btnRemove);
    EXPECT_EQ(Boxes, std::vector<std::wstring>{L"Remove selected backup schedule \"Weekly\" from list?"});
    ASSERT_EQ(form->Settings.Schedules.size(), yes ? 1u : 2u);
    EXPECT_EQ(form->Settings.Schedules[0].SName, yes ? L"Daily" : L"Weekly");
    EXPECT_EQ(form->lvSchedules.ItemCount(), yes ? 1 : 2);
    // After a removal, the edits show the schedule that is now first.
    EXPECT_EQ(form->leName.Text(), yes ? L"Daily" : L"Weekly");
    form->Hide();
  }
}

TEST_F(ScheduleMain, TheAColumnMarksSchedulesThatAScheduledTaskOfTheProgramRuns) {
  // The scheduled tasks run a program named like this test executable, placed under C:\Corvane.
  const std::wstring program = L"C:\\Corvane\\" + ExtractFileName(ParamStr(0));
  AddScheduledTask(L"Schedule-weekly", program);
  // A task named "Daily" without the "Schedule-" prefix still marks its schedule, and
  // "Schedule-weekly" marks "Weekly" despite the case.
  AddScheduledTask(L"Daily", program);
  AddScheduledTask(L"Schedule-Monthly", L"C:\\Corvane\\CorvaneLaunch.exe");
  // This task has no schedule yet; the schedule "EXTRA" added below becomes marked as soon as it
  // is added.
  AddScheduledTask(L"Schedule-Extra", program);
  WriteSettings({Schedule(L"Weekly", Weekly), Schedule(L"Daily", Daily), Schedule(L"Monthly", Daily)});
  auto form = Open();
  ShowActive(*form);
  ASSERT_EQ(form->lvSchedules.ItemCount(), 3);
  EXPECT_EQ(form->lvSchedules.Item(0)->SubItem(1), L"A");
  EXPECT_EQ(form->lvSchedules.Item(1)->SubItem(1), L"A");
  EXPECT_EQ(form->lvSchedules.Item(2)->SubItem(1), L" ") << "a task of another program";
  EXPECT_TRUE(form->btnCreateTask.Enabled());
  EXPECT_TRUE(form->btnShowTasks.Enabled());
  // A schedule added under the name of a task is marked at once.
  Edit(*form, L"EXTRA", Daily, 2, 5);
  FormDriver::Click(form->btnAdd);
  ASSERT_EQ(form->lvSchedules.ItemCount(), 4);
  EXPECT_EQ(form->lvSchedules.Item(3)->SubItem(1), L"A");
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
  form->Hide();
}

TEST_F(ScheduleMain, AScheduledTaskIsMadeOnlyForANameThatCanBeATasksName) {
  WriteSettings({Schedule(L"Weekly", Weekly)});
  auto form = Open();
  ShowActive(*form);
  // A "/" cannot appear in a task's name, so the box comes up and no task dialog opens.
  FormDriver::SetText(form->leName, L"Week/ly");
  FormDriver::Click(form->btnCreateTask);
  EXPECT_EQ(Boxes, std::vector<std::wstring>{L"\"Week/ly\" contains invalid characters (* ? < > : \" / \\ |)!"});
  EXPECT_TRUE(Dialogs.empty());
  Boxes.clear();
  FormDriver::SetText(form->leName, L"Weekly");
  FormDriver::Click(form->btnCreateTask);
  ASSERT_FALSE(Dialogs.empty());
  // With a valid name, the task dialog opens and the hook cancels it; its type name is searched
  // for because the form of the name depends on the compiler.
  EXPECT_NE(Dialogs.front().find("TTaskScheduleDialog"), std::string::npos) << Dialogs.front();
  form->Hide();
}

TEST_F(ScheduleMain, TheDesktopShortcutCallsTheProgramForTheSchedule) {
  WriteSettings({Schedule(L"Weekly Data", Weekly)});
  // The link is named CvSched-<schedule name>.lnk on the desktop; any leftover link is removed
  // first, so the read-back sees only this run.
  const std::wstring link = AddPathDelimiter(GetDesktopFolder()) + L"CvSched-Weekly Data.lnk";
  fs::remove(fs::path(link));
  std::wstring shownTasks;
  bool parallel = true;
  OnShortcut = [&](TDesktopIconDialog& D) {
    shownTasks = D.edTasks.Text();
    parallel = D.cbParallel.Visible();
    FormDriver::Tick(D.cbRunAs, true);
    FormDriver::Click(D.OKBtn);
  };
  auto form = Open();
  ShowActive(*form);
  FormDriver::Click(form->btnShortcut);
  EXPECT_EQ(shownTasks, L"\"Weekly Data\"");
  EXPECT_FALSE(parallel) << "one task, not two";
  std::wstring target, arguments, workDir, description;
  bool runAs = false;
  // The link starts this executable with the quoted schedule name first, includes /logmode:1 and
  // the /ini: file, ends with /interactive, and starts in JobDir.
  ASSERT_EQ(ReadShortcutEx(link, target, arguments, workDir, description, runAs), S_OK);
  EXPECT_TRUE(SameFileName(target, ParamStr(0))) << target;
  const std::wstring quoted = L"\"Weekly Data\" ";
  EXPECT_EQ(arguments.substr(0, quoted.size()), quoted) << arguments;
  EXPECT_NE(arguments.find(L" /logmode:1"), std::wstring::npos) << arguments;
  EXPECT_NE(arguments.find(L" /ini:" + Ini), std::wstring::npos) << arguments;
  const std::wstring last = L" /interactive";
  EXPECT_EQ(arguments.substr(arguments.size() - last.size()), last) << arguments;
  EXPECT_TRUE(SameFileName(AddPathDelimiter(workDir), JobDir)) << workDir;
  EXPECT_EQ(description, L"Weekly Data");
  // Wine's shell link keeps no run-as flag, so runAs cannot be read back here.
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);

  // Again: the existing link is kept on No.
  OnShortcut = [](TDesktopIconDialog& D) {
    FormDriver::SetText(D.edDescription, L"Other");
    FormDriver::Click(D.OKBtn);
  };
  // On the second click the link already exists, so the question comes; answering No keeps the old
  // description.
  Answers = {false};
  FormDriver::Click(form->btnShortcut);
  EXPECT_EQ(Boxes, std::vector<std::wstring>{L"Replace existing desktop shortcut: CvSched-Weekly Data?"});
  ASSERT_EQ(ReadShortcutEx(link, target, arguments, workDir, description, runAs), S_OK);
  EXPECT_EQ(description, L"Weekly Data");
  form->Hide();
  fs::remove(fs::path(link));
}

TEST_F(ScheduleMain, ADoubleClickOrEditOpensTheTaskInTheEngine) {
  // The fake engine writes its command line to the file named in CORVANE_FAKE_RECORD.
  const std::wstring record = Root + L"\\engine.txt";
  SetEnvironmentVariableW(L"CORVANE_FAKE_RECORD", record.c_str());
  WriteSettings({Schedule(L"Weekly", Weekly)});
  auto form = Open();
  ShowActive(*form);
  // The engine is started from the current folder with the quoted task, /startapp:corvaneschedule
  // and /edit.
  const std::wstring expected = Root + L"\\work\\Corvane.exe \"" + Weekly + L"\" /startapp:corvaneschedule /edit\r\n";
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"double click", [&] { FormDriver::DoubleClickItem(form->lvSchedules, 0); }},
      {"edit button", [&] { FormDriver::Click(form->bbEdit); }},
  };
  for (const auto& [name, open] : ways) {
    SCOPED_TRACE(name);
    // The record is removed before each way, so the wait sees only that way's start.
    fs::remove(fs::path(record));
    open();
    // The engine runs as a separate process, so the test waits until its record has content.
    ASSERT_TRUE(test::WaitFor([&] { return test::Exists(record) && !test::ReadBytes(record).empty(); }));
    EXPECT_TRUE(SameFileName(FromUtf8(test::ReadBytes(record)), expected)) << test::ReadBytes(record);
  }
  SetEnvironmentVariableW(L"CORVANE_FAKE_RECORD", nullptr);
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
  form->Hide();
}

TEST_F(ScheduleMain, ClosingWritesTheFileAndKeepsStepsRunMeanwhile) {
  // Sections appear to be numbered by position: the erased "Sched01" holds the second schedule,
  // the one that happens to be named "Sched01", so the window lists Gone, Kept and Changed, with
  // Kept in Sched02 and Changed in Sched03.
  TSchedules schedules{Schedule(L"Gone", Weekly), Schedule(L"Sched01", Daily), Schedule(L"Kept", Daily, 3, 5),
                       Schedule(L"Changed", Daily, 2, 5)};
  schedules[3].NextCyc = 2;
  WriteSettings(schedules);
  {
    // Count names a section the file lacks: the window neither shows nor writes it.
    const auto ini = TUnicodeIniFile::CreateForWrite(Ini, false);
    ini->EraseSection(L"Sched01");
    ini->UpdateFile();
  }
  {
    auto form = Open();
    ShowActive(*form);
    ASSERT_EQ(form->lvSchedules.ItemCount(), 3);
    // Scheduled calls run a step of Kept and of Changed while the window is open.
    {
      const auto ini = TUnicodeIniFile::CreateForWrite(Ini, false);
      // These writes stand in for scheduled runs that happen while the window is open: Kept
      // advances to 7, and Changed to 3.
      ini->WriteInteger(L"Sched02", L"NextCycle", 7);
      ini->WriteInteger(L"Sched02", L"LastDay", 46001);
      ini->WriteInteger(L"Sched03", L"NextCycle", 3);
      ini->UpdateFile();
    }
    // The two Yes answers go to the Remove and Replace questions, which are the 2 boxes counted
    // afterwards.
    Answers = {true, true};
    FormDriver::SelectItem(form->lvSchedules, 0);
    FormDriver::Click(form->btnRemove);
    // After Gone is removed, index 1 is Changed. Replacing it resets its progress, so the outside
    // step 3 is dropped while Kept keeps its 7.
    FormDriver::SelectItem(form->lvSchedules, 1);
    FormDriver::SetText(form->edCycles, L"4");
    FormDriver::Click(form->btnReplace);
    Edit(*form, L"New", Weekly, 2, 7);
    FormDriver::Click(form->btnAdd);
    form->Close();
  }
  EXPECT_EQ(Boxes.size(), 2u) << testing::PrintToString(Boxes);
  const TScheduleSettings read = ReadSettings();
  ASSERT_EQ(read.Schedules.size(), 3u);
  EXPECT_EQ(read.Schedules[0].SName, L"Kept");
  EXPECT_EQ(read.Schedules[0].NextCyc, 7) << "the step run meanwhile stays";
  EXPECT_EQ(read.Schedules[0].LastDay, 46001);
  EXPECT_EQ(read.Schedules[1].SName, L"Changed");
  EXPECT_EQ(read.Schedules[1].Cycles, 4);
  EXPECT_EQ(read.Schedules[1].NextCyc, 0) << "replaced: it starts anew";
  EXPECT_EQ(read.Schedules[2].SName, L"New");
  EXPECT_EQ(read.JobDir, JobDir);
  // The file has the three schedules written as sections 0 to 2, so Sched03 no longer exists, and
  // the Unicode/Program key shows the file was written on close.
  const auto ini = TUnicodeIniFile::CreateForRead(Ini);
  EXPECT_FALSE(ini->ReadString(L"Unicode", L"Program", L"").empty());
  EXPECT_FALSE(ini->SectionExists(L"Sched03"));
}

TEST_F(ScheduleMain, PicturesInBothStylesAtTwoDpiInEnglishAndGerman) {
  TSchedTask weekly = Schedule(L"Weekly Data", Weekly, 4, 7);
  TSchedTask daily = Schedule(L"Daily", Daily, 20, 5);
  // The second schedule has no first day, is not differential and is silent, so its row shows
  // values other than the defaults; the scheduled task marks "Weekly Data" in the A column.
  daily.FirstDay = 0;
  daily.Diff = false;
  daily.Silent = true;
  WriteSettings({weekly, daily});
  AddScheduledTask(L"Schedule-Weekly Data", L"C:\\Corvane\\" + ExtractFileName(ParamStr(0)));
  int saved = 0;
  test::ForEachLook(L"", [&](const std::wstring& Look, int Dpi, bool) {
    SCOPED_TRACE(testing::PrintToString(Look));
    auto form = Open();
    form->ChangeDpi(Dpi);
    ShowActive(*form);
    FormDriver::SelectItem(form->lvSchedules, 1);
    // Like the remove pictures, 8 saves means two styles, times two dpi values, times two
    // languages.
    if (test::SettleAndSave(L"schedule-main" + Look)) ++saved;
    form->Hide();
  });
  EXPECT_EQ(saved, 8);
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
}

// Last: the application's loop ends as the program's does, and stays ended.
TEST_F(ScheduleMain, WithoutTheTaskSchedulerTheProgramEndsAfterItsError) {
  // The fake service reports itself stopped, so the form's task list is in SchedServiceNotRunning
  // from the moment it is built.
  System.State = SERVICE_STOPPED;
  WriteSettings({Schedule(L"Weekly", Weekly)});
  auto form = Open();
  EXPECT_EQ(form->Tasks.Status(), SchedServiceNotRunning);
  // Should the window stay, the loop ends after a while all the same.
  bool stayed = false;
  // If the window stays open, the guard's handler records that fact and ends the loop, so the test
  // cannot hang.
  TTimer guard{10000, true};
  guard.OnTimer = [&](TTimer*) {
    stayed = true;
    Application.Terminate();
  };
  Application.Run(*form);
  // The main form is cleared after Run returns.
  Application.SetMainForm(nullptr);
  form->Hide();
  EXPECT_FALSE(stayed);
  ASSERT_EQ(Boxes.size(), 1u);
  const std::wstring reason = TaskSchedStatusText(static_cast<uint32_t>(SchedServiceNotRunning));
  // The single box ends with the status text for a service that is not running.
  EXPECT_EQ(Boxes[0].substr(Boxes[0].size() - reason.size()), reason) << Boxes[0];
  EXPECT_EQ(ReadSettings().Schedules.size(), 1u) << "the schedules survive the end";
  EXPECT_FALSE(TUnicodeIniFile::CreateForRead(Ini)->ReadString(L"Unicode", L"Program", L"").empty())
      << "written on close";
}

}  // namespace
