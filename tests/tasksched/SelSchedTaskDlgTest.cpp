// The list of a program's scheduled tasks against the in-process service:
// which tasks it lists and what its columns say, the order of a column
// click, the status column following the service at the timer's tick, the
// switch and the run button by status, the balloon of a failed result,
// deleting, and the results of Execute; with its pictures in both styles,
// at 96 and 144 dpi, in English and German.
#include "tasksched/SelSchedTaskDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/BuConsts.h"
#include "foundation/CvUtils.h"
#include "foundation/ExtSysUtils.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/tasksched/ScriptedPrompts.h"
#include "tests/tasksched/TaskTestHelpers.h"

using namespace tasktest;

namespace {

// Every task that AddTask registers runs this path unless its spec names another Program. Its file
// name is the one that Execute and ListSchedTasks are given.
constexpr wchar_t kProgram[] = L"C:\\Program Files\\Corvane\\CorvaneMail.exe";
// A failing result (negative as a LONG), stored as the last result of "Bounces". The balloon test
// compares the balloon's text with the system's message for this code.
constexpr LONG kNotFound = static_cast<LONG>(0x80070002);

// With only Name set, this gives a ready, enabled daily task of kProgram whose run times are 0.
// The list shows such a task as "Not yet run" with an empty next run.
struct TTaskSpec {
  std::wstring Name;
  std::wstring Program = kProgram;
  TWinTaskTriggerType Trigger = ttDaily;
  TASK_STATE State = TASK_STATE_READY;
  DATE LastRun = 0, NextRun = 0;
  LONG LastResult = 0;
};

class SelSchedTaskDlg : public test::TDialogTest {
protected:
  // The fixture's members are constructed before SetUp, so the scope built from SetTaskSchedSystem
  // and FSystem is already in place when InitWinTaskScheduler runs. The folder is added to the
  // fake before SetPath points the scheduler at it.
  void SetUp() override {
    test::TDialogTest::SetUp();
    // The date and time formats of the user's locale, as a program sets them at start.
    InitFormatSettings(0);
    Fake.AddFolder(L"\\Corvane");
    ASSERT_EQ(InitWinTaskScheduler(FScheduler), S_OK);
    FScheduler->SetPath(L"\\Corvane");
  }
  // The scheduler is released before the base TearDown and before the live-object count is
  // checked, so that the count covers only objects something else left alive.
  void TearDown() override {
    FScheduler.reset();
    test::TDialogTest::TearDown();
    EXPECT_EQ(fake::TFakeTaskService::LiveObjects(), 0);
  }
  TWinTaskFolder& Folder() { return *FScheduler->TaskFolder(); }
  fake::TTaskData& Data(const std::wstring& Name) { return *Fake.Task(L"\\Corvane\\" + Name); }

  // The task is registered through the scheduler's own task API. Afterwards, state, the enabled
  // flag, run times and last result are overwritten straight in the fake's record. Enabled is
  // false only for TASK_STATE_DISABLED.
  void AddTask(const TTaskSpec& Spec) {
    auto task = FScheduler->NewTask();
    task->SetLogonType(ltToken);
    task->SetDescription(L"Sends the mail of " + Spec.Name);
    task->SetAuthor(L"CORVANE\\tester");
    task->NewTrigger(Spec.Trigger);
    TWinTaskAction& action = task->NewAction(taExec);
    action.SetExecPath(Spec.Program);
    action.SetArguments(L"/profile:" + Spec.Name);
    action.SetWorkingDirectory(L"C:\\Program Files\\Corvane");
    // A failing ASSERT here returns from AddTask only; the calling test goes on.
    ASSERT_GE(Folder().RegisterTask(Spec.Name, *task, L"", L""), 0) << Folder().ErrorMessage();
    fake::TTaskData& data = Data(Spec.Name);
    data.State = Spec.State;
    data.Enabled = Spec.State != TASK_STATE_DISABLED;
    data.LastRunTime = Spec.LastRun;
    data.NextRunTime = Spec.NextRun;
    data.LastTaskResult = Spec.LastResult;
  }

  // Three tasks of the program and one of another: ready, running, and
  // one whose last run failed.
  void AddThree() {
    AddTask({.Name = L"Daily mail", .LastRun = At(2026, 12, 1, 10, 15), .NextRun = At(2026, 12, 14, 10, 15)});
    AddTask({.Name = L"Archive", .State = TASK_STATE_RUNNING, .LastRun = At(2026, 12, 12, 22, 0)});
    // This task is not listed: the filter goes by the executable's file name, and XCorvaneMail.exe
    // does not match even though it ends with CorvaneMail.exe. A task under another folder with
    // the same file name is listed, as the column test shows.
    AddTask({.Name = L"Other program", .Program = L"C:\\Tools\\XCorvaneMail.exe"});
    AddTask({.Name = L"Bounces", .LastRun = At(2026, 12, 6, 8, 0), .LastResult = kNotFound});
  }

  // Runs Action on the dialog when it shows; the real timer is stopped,
  // the test ticks it. A dialog left open ends with mrAbort.
  void OnDialog(std::function<void(TSelectSchedTaskDialog&)> Action, bool StopTimer = true) {
    // Action is copied into the handler because it runs later, inside the modal loop that Execute
    // starts. ProcessMessages lets messages posted during Action, such as a posted button click,
    // be handled before the result is checked.
    Application.OnModalShown = [Action, StopTimer](TForm& Form) {
      auto* dialog = dynamic_cast<TSelectSchedTaskDialog*>(&Form);
      ASSERT_NE(dialog, nullptr);
      EXPECT_TRUE(dialog->tmUpdate.Enabled());
      if (StopTimer) dialog->tmUpdate.SetEnabled(false);
      Action(*dialog);
      Application.ProcessMessages();
      // Setting mrAbort ends the modal loop, so Execute returns even when Action left the dialog
      // open.
      if (dialog->ModalResult() == mrNone) dialog->SetModalResult(mrAbort);
    };
  }
  int Execute(int& TaskIndex, int& TrgIndex) {
    return ShowSelectSchedTaskDialog(L"CorvaneMail", FScheduler.get(), L"CorvaneMail.exe", TaskIndex, TrgIndex);
  }

  // The declaration order matters: FSystem is built on Fake, and FScope needs FSystem. Prompts
  // records every prompt of every test.
  fake::TFakeTaskService Fake;
  fake::TFakeTaskSchedSystem FSystem{Fake};
  fake::TSeamScope<ITaskSchedSystem> FScope{SetTaskSchedSystem, &FSystem};
  std::unique_ptr<TWinTaskScheduler> FScheduler;
  TScriptedPrompts Prompts;
};

// The names in the list's order.
std::vector<std::wstring> Names(const TSelectSchedTaskDialog& D) {
  std::vector<std::wstring> names;
  for (int i = 0; i < D.lvTasks.ItemCount(); ++i) names.push_back(D.lvTasks.Item(i)->Caption());
  return names;
}

// Returns -1 when no row has that caption; if several rows share a caption, the first one wins.
int IndexOfName(const TSelectSchedTaskDialog& D, const std::wstring& Name) {
  for (int i = 0; i < D.lvTasks.ItemCount(); ++i)
    if (D.lvTasks.Item(i)->Caption() == Name) return i;
  return -1;
}

void Select(TSelectSchedTaskDialog& D, const std::wstring& Name) {
  const int index = IndexOfName(D, Name);
  ASSERT_GE(index, 0) << testing::PrintToString(Name);
  FormDriver::SelectItem(D.lvTasks, index);
}

// A last run before 2000 shows as "Not yet run". An event trigger's next run shows as "on wake up"
// and a logon trigger's as "on logon". Listed rows follow the order of the cases, and each row
// carries its index in the folder.
TEST_F(SelSchedTaskDlg, OnlyTheProgramsTasksAreListedWithWhatTheirColumnsSay) {
  struct TCase {
    TTaskSpec Spec;
    bool Listed;
    std::wstring LastRun, NextRun;
  };
  const std::vector<TCase> cases = {
      {{.Name = L"Ran", .LastRun = At(2026, 12, 1, 10, 15), .NextRun = At(2026, 12, 14, 9, 30)},
       true,
       FormatBackupTime(At(2026, 12, 1, 10, 15)),
       FormatBackupTime(At(2026, 12, 14, 9, 30))},
      {{.Name = L"Never ran"}, true, L"Not yet run", L""},
      {{.Name = L"Wakes up", .Trigger = ttEvent}, true, L"Not yet run", L"on wake up"},
      {{.Name = L"At logon", .Trigger = ttLogon}, true, L"Not yet run", L"on logon"},
      {{.Name = L"Before 2000", .LastRun = At(1999, 12, 31, 23, 0)}, true, L"Not yet run", L""},
      {{.Name = L"Another program", .Program = L"C:\\Tools\\XCorvaneMail.exe"}, false, L"", L""},
      {{.Name = L"Same name, other folder", .Program = L"D:\\Old\\CorvaneMail.exe"}, true, L"Not yet run", L""},
  };
  for (const TCase& c : cases) AddTask(c.Spec);
  // The folder is refreshed so that it sees the tasks AddTask registered before they are listed.
  ASSERT_EQ(Folder().Refresh(), S_OK);

  std::vector<TWinTaskStatus> statuses;
  const std::vector<TTaskListRow> rows = ListSchedTasks(Folder(), L"CorvaneMail.exe", statuses);
  // Every task of the folder has its status recorded, listed or not.
  EXPECT_EQ(statuses.size(), cases.size());
  size_t row = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Spec.Name));
    const int index = Folder().IndexOfTask(c.Spec.Name);
    ASSERT_GE(index, 0);
    // statuses is indexed by the folder's task index, not by row.
    EXPECT_EQ(statuses[static_cast<size_t>(index)], tsReady);
    if (!c.Listed) continue;
    ASSERT_LT(row, rows.size());
    EXPECT_EQ(rows[row].Name, c.Spec.Name);
    EXPECT_EQ(rows[row].TaskIndex, index);
    EXPECT_EQ(rows[row].Status, L"Ready");
    EXPECT_EQ(rows[row].LastRun, c.LastRun);
    EXPECT_EQ(rows[row].NextRun, c.NextRun);
    EXPECT_EQ(rows[row].LastResult, 0);
    ++row;
  }
  EXPECT_EQ(row, rows.size());
}

// An order keeps the column in its low bits, and 0x10 means descending. Clicking column 2 from
// 0x00 gives 0x12, column 2 descending, and clicking the same column again clears 0x10. The name
// column starts ascending, so clicking column 0 from 0x02 gives 0x00. Any other column starts
// descending, so clicking column 1 from 0x03 gives 0x11.
TEST(SelSchedTaskOrder, AColumnClickSortsNewestFirstThenReversesAndTheNameAToZ) {
  InitFormatSettings(0);
  const struct {
    int Order, Column, Next;
  } clicks[] = {
      {0x00, 2, 0x12},  // last run: newest first
      {0x12, 2, 0x02},  // again: reversed
      {0x02, 0, 0x00},  // the name: A to Z
      {0x00, 0, 0x10},  // the name again: Z to A
      {0x10, 3, 0x13},  // another column, descending whatever came before
      {0x03, 1, 0x11},
  };
  for (const auto& c : clicks) EXPECT_EQ(NextSortOrder(c.Order, c.Column), c.Next) << c.Order << " " << c.Column;

  const TTaskListRow never{.Name = L"b", .Status = L"Ready", .LastRun = L"Not yet run", .NextRun = L""};
  const TTaskListRow dated{
      .Name = L"A", .Status = L"running", .LastRun = FormatBackupTime(At(2026, 1, 2, 3, 4)), .NextRun = L""};
  // Names and status texts without regard to case; a text that is no date first.
  EXPECT_GT(CompareTaskRows(never, dated, 0x00), 0);
  EXPECT_LT(CompareTaskRows(never, dated, 0x10), 0);
  EXPECT_LT(CompareTaskRows(never, dated, 0x01), 0);
  EXPECT_LT(CompareTaskRows(never, dated, 0x02), 0);
  EXPECT_GT(CompareTaskRows(never, dated, 0x12), 0);
  EXPECT_EQ(CompareTaskRows(never, never, 0x02), 0);
}

// Archive's last run is the latest, then Bounces, then Daily mail, and charlie, which never ran,
// comes last; reversed, charlie comes first. charlie sorts between Bounces and Daily mail because
// names ignore case. Column image 0 marks ascending, 1 descending and -1 none, and only the sort
// column carries an image.
TEST_F(SelSchedTaskDlg, ClickingTheColumnsOrdersTheRowsAndMarksTheColumn) {
  AddThree();
  AddTask({.Name = L"charlie"});
  OnDialog([](TSelectSchedTaskDialog& D) {
    EXPECT_EQ(Names(D), (std::vector<std::wstring>{L"Archive", L"Bounces", L"charlie", L"Daily mail"}));
    EXPECT_EQ(D.lvTasks.ColumnImage(0), 0);
    FormDriver::ClickColumn(D.lvTasks, 2);
    EXPECT_EQ(Names(D), (std::vector<std::wstring>{L"Archive", L"Bounces", L"Daily mail", L"charlie"}));
    EXPECT_EQ(D.lvTasks.ColumnImage(0), -1);
    EXPECT_EQ(D.lvTasks.ColumnImage(2), 1);
    FormDriver::ClickColumn(D.lvTasks, 2);
    EXPECT_EQ(Names(D), (std::vector<std::wstring>{L"charlie", L"Daily mail", L"Bounces", L"Archive"}));
    EXPECT_EQ(D.lvTasks.ColumnImage(2), 0);
    FormDriver::ClickColumn(D.lvTasks, 0);
    EXPECT_EQ(Names(D), (std::vector<std::wstring>{L"Archive", L"Bounces", L"charlie", L"Daily mail"}));
    EXPECT_EQ(D.lvTasks.ColumnImage(0), 0);
    EXPECT_EQ(D.lvTasks.ColumnImage(2), -1);
    // The order stays when the list is built again.
    FormDriver::ClickColumn(D.lvTasks, 0);
    // FillTaskList(false) rebuilds the rows, and the order 0x10 set by the second click on the
    // name survives the rebuild.
    D.FillTaskList(false);
    EXPECT_EQ(Names(D), (std::vector<std::wstring>{L"Daily mail", L"charlie", L"Bounces", L"Archive"}));
  });
  int task = -1, trigger = -1;
  Execute(task, trigger);
}

TEST_F(SelSchedTaskDlg, AStatusChangeInTheServiceShowsAtTheNextTickKeepingTheSelectedTask) {
  AddThree();
  OnDialog([this](TSelectSchedTaskDialog& D) {
    FormDriver::ClickColumn(D.lvTasks, 1);  // by status, so a change moves rows
    Select(D, L"Daily mail");
    // A row is looked up by name each time, because sorting by status moves rows when a status
    // changes.
    const auto status = [&](const std::wstring& Name) { return D.lvTasks.Item(IndexOfName(D, Name))->SubItem(0); };
    EXPECT_EQ(status(L"Daily mail"), L"Ready");
    Data(L"Daily mail").State = TASK_STATE_RUNNING;
    Data(L"Archive").State = TASK_STATE_READY;
    // Nothing changes before the tick.
    EXPECT_EQ(status(L"Daily mail"), L"Ready");
    // The tick is called directly because OnDialog stopped the timer.
    D.tmUpdate.OnTimer(&D.tmUpdate);
    EXPECT_EQ(status(L"Daily mail"), L"Running");
    EXPECT_EQ(status(L"Archive"), L"Ready");
    // The selection follows the task, not its old row index.
    EXPECT_EQ(D.lvTasks.Item(D.lvTasks.ItemIndex())->Caption(), L"Daily mail");
    // A tick without a change builds nothing anew.
    Fake.ClearCalls();
    D.tmUpdate.OnTimer(&D.tmUpdate);
    // The absence of any get_LastRunTime call during the second tick is taken as the sign that no
    // row was rebuilt.
    EXPECT_FALSE(Fake.Called(L"IRegisteredTask.get_LastRunTime"));
  });
  int task = -1, trigger = -1;
  Execute(task, trigger);
  // Even after mrAbort, Execute hands back the selected task's folder index.
  EXPECT_EQ(task, Folder().IndexOfTask(L"Daily mail"));
}

TEST_F(SelSchedTaskDlg, TheRunButtonAndTheSwitchFollowTheStatus) {
  AddThree();
  AddTask({.Name = L"Paused", .State = TASK_STATE_DISABLED});
  OnDialog([this](TSelectSchedTaskDialog& D) {
    struct TLook {
      const wchar_t* Name;
      bool RunEnabled;
      int Glyph;
      const wchar_t* Hint;
      bool SwitchEnabled, On;
    };
    // A running task can be stopped but not switched off. The disabled task's run button is off,
    // and -2 and nullptr skip the glyph and hint checks for that task.
    const TLook looks[] = {
        {L"Daily mail", true, 3, L"Run task", true, true},
        {L"Archive", true, 4, L"Stop task", false, true},
        {L"Paused", false, -2, nullptr, true, false},
    };
    for (const TLook& look : looks) {
      SCOPED_TRACE(testing::PrintToString(std::wstring(look.Name)));
      Select(D, look.Name);
      EXPECT_EQ(D.btbRun.Enabled(), look.RunEnabled);
      if (look.Glyph >= 0) {
        EXPECT_EQ(D.btbRun.ImageIndex(), look.Glyph);
      }
      if (look.Hint) {
        EXPECT_EQ(D.btbRun.Hint(), look.Hint);
      }
      EXPECT_EQ(D.tsStatus.Enabled(), look.SwitchEnabled);
      EXPECT_EQ(D.tsStatus.IsOn(), look.On);
      EXPECT_EQ(ToColorRef(D.tsStatus.ThumbColor()), look.On ? RGB(0, 128, 0) : RGB(255, 0, 0));
    }
    // The details box shows the last task selected in the loop, Paused.
    EXPECT_EQ(D.gbDetails.Caption(), L"Properties of task: Paused");
    EXPECT_EQ(D.edParameters.Text(), L"/profile:Paused");
    EXPECT_EQ(D.edCreator.Text(), L"CORVANE\\tester");

    // The switch enables the disabled task, and the run button follows.
    FormDriver::Click(D.tsStatus);
    // The switch writes the fake's Enabled flag straight away without a prompt, and Asked stays
    // empty through the whole test.
    EXPECT_TRUE(Data(L"Paused").Enabled);
    EXPECT_TRUE(D.tsStatus.IsOn());
    EXPECT_TRUE(D.btbRun.Enabled());
    EXPECT_EQ(D.lvTasks.Item(D.lvTasks.ItemIndex())->Caption(), L"Paused");
    FormDriver::Click(D.tsStatus);
    EXPECT_FALSE(Data(L"Paused").Enabled);
    EXPECT_FALSE(D.btbRun.Enabled());
  });
  int task = -1, trigger = -1;
  Execute(task, trigger);
  EXPECT_TRUE(Prompts.Asked.empty());
}

TEST_F(SelSchedTaskDlg, RunAndStopAskFirstAndAFailedStartNamesTheTask) {
  AddThree();
  Prompts.OnConfirm = [] { return true; };
  OnDialog([this](TSelectSchedTaskDialog& D) {
    Select(D, L"Daily mail");
    FormDriver::Click(D.btbRun);
    EXPECT_EQ(Data(L"Daily mail").State, TASK_STATE_RUNNING);
    EXPECT_EQ(D.btbRun.Hint(), L"Stop task");
    FormDriver::Click(D.btbRun);
    EXPECT_EQ(Data(L"Daily mail").State, TASK_STATE_READY);
    EXPECT_EQ(D.btbRun.Hint(), L"Run task");
    // Run fails from here on, so the third click leaves the task ready.
    Fake.Fail(L"IRegisteredTask.Run", E_ACCESSDENIED);
    FormDriver::Click(D.btbRun);
    EXPECT_EQ(Data(L"Daily mail").State, TASK_STATE_READY);
  });
  int task = -1, trigger = -1;
  Execute(task, trigger);
  // Four prompts are expected: the confirms for run, stop and the failing run, then the error. The
  // third confirm is not checked.
  ASSERT_EQ(Prompts.Asked.size(), 4u);
  EXPECT_EQ(Prompts.Asked[0].Text, L"Run selected task?");
  EXPECT_EQ(Prompts.Asked[1].Text, L"Stop selected task?");
  EXPECT_EQ(Prompts.Asked[3].Kind, L"error");
  EXPECT_EQ(Prompts.Asked[3].Text, L"Could not start task: Daily mail");
}

TEST_F(SelSchedTaskDlg, TheBalloonOfAFailedResultShowsTheSystemsTextOverTheRedBall) {
  AddThree();
  OnDialog([](TSelectSchedTaskDialog& D) {
    const int failed = IndexOfName(D, L"Bounces");
    ASSERT_GE(failed, 0);
    const RECT row = D.lvTasks.ItemRect(failed);
    // A point in column 0 near its right edge, where the result ball sits. At 96 dpi the scaled
    // terms are 6 and 23, so x is row.left + the width of column 0 - 13.
    const int ball = row.left + MulDiv(6 + 0, D.PixelsPerInch(), 96) + D.lvTasks.ColumnWidth(0) -
                     MulDiv(23, D.PixelsPerInch(), 96) + 4;
    const int y = (row.top + row.bottom) / 2;
    SendMessageW(D.lvTasks.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(ball, y));
    EXPECT_TRUE(D.bhSchedule.ShowingHint());
    const std::wstring text = D.bhSchedule.Description();
    const std::wstring message = SystemErrorMessage(static_cast<uint32_t>(kNotFound));
    ASSERT_FALSE(message.empty());
    // The system's text, in lines of at most 50 characters.
    std::wstring joined = text;
    for (wchar_t& c : joined)
      if (c == L'\n') c = L' ';
    // Line breaks become spaces so the wrapped text can be set against the system's unwrapped
    // message; comparing the first ten characters is enough.
    EXPECT_EQ(joined.substr(0, 10), message.substr(0, 10));
    size_t start = 0;
    // Each line between breaks must be at most 50 characters, and after the loop the last line is
    // checked the same way.
    for (size_t end; (end = text.find(L'\n', start)) != std::wstring::npos; start = end + 1)
      EXPECT_LE(end - start, 50u);
    EXPECT_LE(text.size() - start, 50u);
    // The balloon points at the right edge of column 0, at the vertical middle of the row, in
    // screen coordinates.
    POINT tip{row.left + D.lvTasks.ColumnWidth(0), y};
    ClientToScreen(D.lvTasks.Handle(), &tip);
    EXPECT_EQ(D.bhSchedule.HintPoint().x, tip.x);
    EXPECT_EQ(D.bhSchedule.HintPoint().y, tip.y);

    // Elsewhere in the row, over a good ball, and off the list: no balloon.
    SendMessageW(D.lvTasks.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(row.left + 10, y));
    EXPECT_FALSE(D.bhSchedule.ShowingHint());
    // Archive's last result is 0, so its ball gives no balloon.
    const RECT good = D.lvTasks.ItemRect(IndexOfName(D, L"Archive"));
    SendMessageW(D.lvTasks.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(ball, (good.top + good.bottom) / 2));
    EXPECT_FALSE(D.bhSchedule.ShowingHint());
  });
  int task = -1, trigger = -1;
  Execute(task, trigger);
}

// When a task was deleted, Execute returns mrYes, whether the dialog closed itself after deleting
// the only task or was cancelled later. task becomes -1 when no task is left.
TEST_F(SelSchedTaskDlg, DeletingTheLastTaskEndsWithSixAndOneOfSeveralReturnsSixOnClose) {
  AddTask({.Name = L"Only"});
  Prompts.OnConfirm = [] { return true; };
  OnDialog([](TSelectSchedTaskDialog& D) { FormDriver::Click(D.btnDelete); });
  int task = 5, trigger = 5;
  EXPECT_EQ(Execute(task, trigger), mrYes);
  EXPECT_EQ(Fake.Task(L"\\Corvane\\Only"), nullptr);
  EXPECT_EQ(task, -1);

  AddThree();
  OnDialog([this](TSelectSchedTaskDialog& D) {
    Select(D, L"Bounces");
    FormDriver::Click(D.btnDelete);
    // Deleting one of several tasks leaves the dialog open and selects the first remaining row.
    EXPECT_EQ(D.ModalResult(), mrNone);
    EXPECT_EQ(Names(D), (std::vector<std::wstring>{L"Archive", L"Daily mail"}));
    EXPECT_EQ(D.lvTasks.ItemIndex(), 0);
    EXPECT_EQ(D.gbDetails.Caption(), L"Properties of task: Archive");
    EXPECT_TRUE(D.Changed());
    // A delete the service refuses reports its message and keeps the list.
    Fake.Fail(L"ITaskFolder.DeleteTask", E_ACCESSDENIED);
    FormDriver::Click(D.btnDelete);
    EXPECT_EQ(Names(D), (std::vector<std::wstring>{L"Archive", L"Daily mail"}));
    FormDriver::Click(D.btbCancel);
  });
  EXPECT_EQ(Execute(task, trigger), mrYes);
  EXPECT_EQ(Fake.Task(L"\\Corvane\\Bounces"), nullptr);
  // The three confirms are the only task's delete, the delete of Bounces and the refused delete;
  // then comes the error carrying the folder's message.
  EXPECT_EQ(Prompts.Kinds(), (std::vector<std::wstring>{L"confirm", L"confirm", L"confirm", L"error"}));
  EXPECT_FALSE(Folder().ErrorMessage().empty());
  EXPECT_EQ(Prompts.Asked[3].Text, Folder().ErrorMessage());
}

TEST_F(SelSchedTaskDlg, ExecuteGivesTheTaskAndTheTriggerOrAsksWhenNoneIsSelected) {
  // Without a task of the program the dialog does not show.
  AddTask({.Name = L"Other", .Program = L"C:\\Tools\\Other.exe"});
  Application.OnModalShown = [](TForm&) { ADD_FAILURE() << "shown"; };
  int task = 9, trigger = 9;
  // mrNo is returned and both indexes are left untouched when the program has no task.
  EXPECT_EQ(Execute(task, trigger), mrNo);
  EXPECT_EQ(task, 9);
  EXPECT_EQ(trigger, 9);

  AddThree();
  // Edit with the first row selected and no trigger line picked: trigger 0.
  OnDialog([](TSelectSchedTaskDialog& D) { FormDriver::Click(D.btbEdit); });
  EXPECT_EQ(Execute(task, trigger), mrOk);
  EXPECT_EQ(task, Folder().IndexOfTask(L"Archive"));
  // Archive is first by name, so Edit returns its folder index with trigger 0.
  EXPECT_EQ(trigger, 0);

  // Edit without a selection asks; Yes keeps the dialog open (and Edit is
  // clicked again), No closes it with 6 and -1.
  int asked = 0;
  // edit is set inside OnDialog before the first Edit click, so the posted click reaches the
  // dialog's button.
  HWND edit = nullptr;
  // The first answer posts a click on Edit and says yes. OnDialog's ProcessMessages delivers that
  // click, which asks again. The second answer, no, closes the dialog with mrYes and task -1.
  Prompts.OnConfirm = [&] {
    if (++asked > 1) return false;
    PostMessageW(edit, BM_CLICK, 0, 0);
    return true;
  };
  OnDialog([&](TSelectSchedTaskDialog& D) {
    edit = D.btbEdit.Handle();
    D.lvTasks.ClearSelection();
    FormDriver::Click(D.btbEdit);
  });
  EXPECT_EQ(Execute(task, trigger), mrYes);
  EXPECT_EQ(task, -1);
  EXPECT_EQ(Prompts.Asked.back().Text, L"No task selected - rectify?");
  EXPECT_EQ(asked, 2);

  // Closed: the selected task, the trigger index untouched.
  trigger = 7;
  OnDialog([](TSelectSchedTaskDialog& D) {
    Select(D, L"Daily mail");
    FormDriver::Click(D.btbCancel);
  });
  EXPECT_EQ(Execute(task, trigger), mrCancel);
  EXPECT_EQ(task, Folder().IndexOfTask(L"Daily mail"));
  EXPECT_EQ(trigger, 7);
}

// The dialog is built here rather than by ShowSelectSchedTaskDialog so its timer can be inspected
// after Execute returns. StopTimer is false, so the timer is still on when the failing tick is
// called.
TEST_F(SelSchedTaskDlg, TheTimerStopsWhenTheDialogClosesAlsoAfterAFailingTick) {
  AddThree();
  bool failed = false;
  OnDialog(
      [&](TSelectSchedTaskDialog& D) {
        // A tick whose status query fails raises (the timer's window
        // reports it); the dialog goes on and is closed.
        Fake.Fail(L"IRegisteredTask.get_State", E_FAIL);
        try {
          D.tmUpdate.OnTimer(&D.tmUpdate);
        } catch (const Exception&) {
          failed = true;
        }
        // A failing tick does not stop the timer; only closing the dialog does.
        EXPECT_TRUE(D.tmUpdate.Enabled());
        FormDriver::Click(D.btbCancel);
      },
      false);
  TSelectSchedTaskDialog dialog;
  int task = -1, trigger = -1;
  EXPECT_EQ(dialog.Execute(L"CorvaneMail", FScheduler.get(), L"CorvaneMail.exe", task, trigger), mrCancel);
  EXPECT_TRUE(failed);
  EXPECT_FALSE(dialog.tmUpdate.Enabled());
}

TEST_F(SelSchedTaskDlg, Pictures) {
  AddThree();
  int saved = 0;
  // The callback builds a fresh dialog at the look's dpi. The 8 saved pictures are two styles
  // times two dpi values times two languages.
  test::ForEachLook(L"schedtasklist", [&](const std::wstring& Name, int Dpi, bool) {
    TSelectSchedTaskDialog dialog;
    dialog.ChangeDpi(Dpi);
    Application.OnModalShown = [&](TForm& Form) {
      auto& D = dynamic_cast<TSelectSchedTaskDialog&>(Form);
      D.tmUpdate.SetEnabled(false);
      Select(D, L"Archive");
      // The balloon of the failed task, pointed at its red ball.
      const RECT row = D.lvTasks.ItemRect(IndexOfName(D, L"Bounces"));
      // This is the same point as in the balloon test, with the look's Dpi used in place of
      // PixelsPerInch.
      const int ball = row.left + MulDiv(6, Dpi, 96) + D.lvTasks.ColumnWidth(0) - MulDiv(23, Dpi, 96) + 4;
      SendMessageW(D.lvTasks.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(ball, (row.top + row.bottom) / 2));
      EXPECT_TRUE(D.bhSchedule.ShowingHint());
      // SettleAndSave reports whether it saved a picture, and each saved picture is counted.
      if (test::SettleAndSave(Name)) ++saved;
      Form.SetModalResult(mrCancel);
    };
    int task = -1, trigger = -1;
    dialog.Execute(L"CorvaneMail", FScheduler.get(), L"CorvaneMail.exe", task, trigger);
  });
  EXPECT_EQ(saved, 8);
}

}  // namespace
