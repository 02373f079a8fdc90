// The wizard's run against the in-process service, with its questions and
// the pages answered by script: the results, the names and command lines of
// new tasks, what is registered, and what is not after a failure; a renamed
// launcher task, the start-in folder, the account and the end of a schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "foundation/ExtSysUtils.h"
#include "platform/ComObj.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"
#include "tasksched/TaskWizard.h"
#include "tests/support/DialogShots.h"
#include "tests/tasksched/ScriptedPrompts.h"
#include "tests/tasksched/TaskTestHelpers.h"

using namespace tasktest;

namespace {

using TTexts = std::vector<std::wstring>;

// The form as a script: the task list answers as the test says, the
// settings page gives back the command line it read, and the pages are
// confirmed or cancelled as the test says.
class TScriptedPages : public ITaskWizardPages {
public:
  // Holds the prompts by reference so the task list's question lands in the same Asked log as the
  // dialogs' questions, and Lines() shows them in the order the wizard asked.
  explicit TScriptedPages(TScriptedPrompts& Prompts) : FPrompts(Prompts) {}
  // Logs a "list" entry with the title and filter the wizard passed, then hands back the index
  // pair and result the test set beforehand. The defaults (-1, -1, mrCancel) stand for a list
  // closed with nothing picked.
  TModalResult SelectTask(const std::wstring& Title, TWinTaskScheduler&, const std::wstring& Filter, int& TaskIndex,
                          int& TriggerIndex) override {
    FPrompts.Asked.push_back({L"list", Title, Filter});
    TaskIndex = ListTask;
    TriggerIndex = ListTrigger;
    return ListResult;
  }
  // Records only whether the wizard meant to show the program page, which lets the mail test see
  // that page skipped.
  void PrepareRun(const TWizardValues& Values) override { Prepared.push_back(Values.ShowProgPage); }
  // One entry per call: true when the wizard resets to a new task's defaults, false when it reads
  // a stored or imported command line over nothing set.
  void ResetSettings(bool NewTask) override { Resets.push_back(NewTask); }
  // Keeps the arguments so CommandLine() can hand them back. ChangeActionTo, when set, overwrites
  // the action the wizard passes by reference.
  void ReadArguments(const std::wstring& Arguments, TCvAction& Action) override {
    Read.push_back(Arguments);
    FArguments = Arguments;
    if (ChangeActionTo) Action = *ChangeActionTo;
  }
  // The " (built)" suffix shows that a registered command line came through this method, e.g. "\"a
  // b.buj\" c.buj /o" read is registered as "\"a b.buj\" c.buj /o (built)".
  std::wstring CommandLine() override { return FArguments + L" (built)"; }
  // The copy goes into Shown before Edit runs, so Shown holds what the wizard prepared and not
  // what the test changed. With no Edit the pages are confirmed; an Edit that returns false stands
  // for Cancel.
  bool ShowPages(TWizardValues& Values) override {
    Shown.push_back(Values);
    if (!Edit) return true;
    return Edit(Values);
  }

  std::vector<bool> Prepared;
  std::vector<bool> Resets;  // NewTask of each call
  TTexts Read;
  std::vector<TWizardValues> Shown;
  // Set by a test to change the values as a user would on the pages; its result is the pages' OK
  // or Cancel.
  std::function<bool(TWizardValues&)> Edit;
  // Empty leaves the wizard's action as passed.
  std::optional<TCvAction> ChangeActionTo;
  TModalResult ListResult = mrCancel;
  // Given back by SelectTask as the picked task and trigger; -1 means nothing was picked.
  int ListTask = -1, ListTrigger = -1;

private:
  TScriptedPrompts& FPrompts;
  std::wstring FArguments;
};

// The questions answered by script: names from a queue, confirmations from
// another, the launcher's options as the test sets them.
class TScriptedDialogs : public TScriptedPrompts {
public:
  // Wires the three prompt hooks to the queues below; each answer is consumed as it is given, so a
  // test lists the answers in the order the wizard asks.
  TScriptedDialogs() {
    // An empty Confirms queue answers No.
    OnConfirm = [this] {
      if (Confirms.empty()) return false;
      const bool yes = Confirms.front();
      Confirms.pop_front();
      return yes;
    };
    // The offered text is logged before it is replaced, so Lines() can show what the wizard
    // proposed. An empty Names queue cancels the dialog and leaves the text as offered.
    OnInputText = [this](std::wstring& Text) {
      Proposed.push_back(Text);
      if (Names.empty()) return false;
      Text = Names.front();
      Names.pop_front();
      return true;
    };
    // Logs the offered name and command line as "name | cmdline". LauncherOk false cancels. Each
    // call takes the next queued name; once the queue is empty, LauncherName keeps the last name
    // taken or the one the test set.
    OnLaunchOptions = [this](std::wstring& AName, std::wstring& CmdLine) {
      Proposed.push_back(AName + L" | " + CmdLine);
      if (!LauncherOk) return false;
      if (!LauncherNames.empty()) {
        LauncherName = LauncherNames.front();
        LauncherNames.pop_front();
      }
      AName = LauncherName;
      CmdLine = LauncherArguments;
      return true;
    };
  }
  // What was asked, one line each.
  TTexts Lines() const {
    TTexts lines;
    size_t proposed = 0;
    for (const TAsked& a : Asked) {
      if (a.Kind == L"text")
        lines.push_back(L"name: " + a.Title + L" | " + a.Text + L" | " + Proposed.at(proposed++));
      else if (a.Kind == L"launch")
        lines.push_back(L"launcher: " + a.Title + L" | " + a.Text + L" | " + Proposed.at(proposed++));
      else if (a.Kind == L"list")
        lines.push_back(L"list: " + a.Title + L" | " + a.Text);
      else
        lines.push_back(a.Kind + L": " + a.Text);
    }
    return lines;
  }
  // Empties only the logs; the answer queues and launcher options stay as they are, so a test that
  // reuses the fixture refills them itself.
  void Clear() {
    Asked.clear();
    Proposed.clear();
  }

  std::deque<bool> Confirms;
  std::deque<std::wstring> Names;
  TTexts Proposed;
  // False by default: a test that opens the launcher's dialog without setting it sees that dialog
  // cancelled.
  bool LauncherOk = false;
  // The names the launcher's dialog gives, one per call; then LauncherName.
  std::deque<std::wstring> LauncherNames;
  std::wstring LauncherName, LauncherArguments;
};

class TaskWizard : public TFakeServiceTest {
protected:
  // The account is the one the password tests register with. ASSERT_EQ in SetUp ends the test when
  // the scheduler cannot start against the fake service.
  void SetUp() override {
    Fake.AddAccount(L"PC\\anna", L"secret");
    ASSERT_EQ(InitWinTaskScheduler(FScheduler), S_OK);
  }
  void TearDown() override {
    // The scheduler is released before the base class's teardown runs, so none of its objects
    // outlive the fake service's test.
    FScheduler.reset();
    TFakeServiceTest::TearDown();
  }
  TModalResult Run(const TWizardCall& Call) {
    // -99 is a value the wizard never sets, so a test can tell an output the wizard left alone,
    // e.g. TriggerNr stays -99 when the task list closes without a choice.
    TaskNr = TriggerNr = -99;
    return RunTaskWizard(State, Call, Pages, FScheduler.get(), Host, TaskNr, TriggerNr);
  }
  static TWizardCall NewCall(TCvAction Action, const std::wstring& Task, const std::wstring& Options = L"/o") {
    // Index -1 asks for a new task for Task under C:\Jobs; a test that imports a definition from a
    // file sets -2 instead.
    TWizardCall call;
    call.Index = -1;
    call.Action = Action;
    call.Path = L"C:\\Jobs";
    call.Task = Task;
    call.Options = Options;
    return call;
  }
  static TWizardCall EditCall(int Index, TCvAction Action = paSchedule, int Trigger = 0) {
    // Tests pass the task's position in the folder plus one (EditCall(2) edits the second task and
    // ends with TaskNr 1); 0 makes the wizard open the task list first.
    TWizardCall call;
    call.Index = Index;
    call.TriggerIndex = Trigger;
    call.Action = Action;
    call.Path = L"C:\\Jobs";
    call.Task = L"Plan";
    return call;
  }
  // A task in the root folder, registered as the wizard would leave it.
  void AddTask(const std::wstring& Name, const std::wstring& ExecPath = L"C:\\Corvane\\CorvaneSchedule.exe",
               TASK_TRIGGER_TYPE2 Trigger = TASK_TRIGGER_DAILY) {
    // Built as the wizard leaves a task: interactive-token logon, one trigger starting 2026-01-01
    // 06:00, one action with the arguments "Plan /hide". A logon trigger also gets the user.
    // Refresh() makes the scheduler see the task the fake service now holds.
    auto task = std::make_shared<fake::TTaskData>();
    task->Name = Name;
    task->Definition = std::make_shared<fake::TDefinitionData>();
    task->Definition->LogonType = TASK_LOGON_INTERACTIVE_TOKEN;
    auto trigger = std::make_shared<fake::TTriggerData>();
    trigger->Type = Trigger;
    trigger->StartBoundary = L"2026-01-01T06:00:00";
    if (Trigger == TASK_TRIGGER_LOGON) trigger->UserId = L"PC\\anna";
    task->Definition->Triggers.push_back(trigger);
    auto action = std::make_shared<fake::TActionData>();
    action->Path = ExecPath;
    action->Arguments = L"Plan /hide";
    task->Definition->Actions.push_back(action);
    Fake.Folder(L"\\")->Tasks.push_back(task);
    FScheduler->Refresh();
  }
  // Looks the task up by its path in the root folder; nullptr when no task has that name, which
  // the tests use to check a task is absent.
  fake::TTaskData* Stored(const std::wstring& Name) { return Fake.Task(L"\\" + Name); }
  // Counts the registrations the fake service has recorded, so a test can check that nothing was
  // written.
  size_t Registrations() const { return Fake.CallsOf(L"ITaskFolder.RegisterTaskDefinition").size(); }

  // Declared before FScheduler so the seam is already installed when SetUp creates the scheduler,
  // and it stays installed for the fixture's lifetime.
  fake::TFakeTaskSchedSystem FSystem{Fake};
  fake::TSeamScope<ITaskSchedSystem> FScope{SetTaskSchedSystem, &FSystem};
  std::unique_ptr<TWinTaskScheduler> FScheduler;
  TScriptedDialogs Dialogs;
  // Declared after Dialogs, which it takes by reference, so Dialogs is constructed first.
  TScriptedPages Pages{Dialogs};
  TWizardState State;
  // The program path, author, account and "now" the wizard uses. Now is 08:30:45, and a new
  // trigger starts at 08:30:00, with the seconds dropped.
  TWizardHost Host{L"C:\\Program Files\\Corvane\\CorvaneSchedule.exe", L"anna", L"PC\\anna", At(2026, 4, 2, 8, 30, 45)};
  int TaskNr = -99, TriggerNr = -99;
};

TEST_F(TaskWizard, WithoutTheTaskSchedulerNothingIsAsked) {
  // Both outputs start at 5 so the test can see which one the wizard writes.
  int taskNr = 5, triggerNr = 5;
  // With no scheduler the wizard shows one error and returns mrCancel. It sets TaskNr to 0, leaves
  // TriggerNr as it was and shows no pages.
  EXPECT_EQ(RunTaskWizard(State, NewCall(paBackup, L"a.buj"), Pages, nullptr, Host, taskNr, triggerNr), mrCancel);
  EXPECT_EQ(taskNr, 0);
  EXPECT_EQ(triggerNr, 5);
  EXPECT_EQ(Dialogs.Lines(), TTexts{L"error: Scheduled tasks are not available on this computer!"});
  EXPECT_TRUE(Pages.Shown.empty());
}

TEST_F(TaskWizard, ANewTaskIsRegisteredWithWhatTheActionRuns) {
  // One queued answer: the name the wizard proposes, accepted as given.
  Dialogs.Names = {L"Backup-a b"};
  // The target lists two files, the first quoted because of its blank. Both lie under C:\Jobs, so
  // their arguments drop the folder; "a b.buj" stays quoted.
  EXPECT_EQ(Run(NewCall(paBackup, L"\"C:\\Jobs\\a b.buj\",C:\\Jobs\\c.buj", L"/o")), mrOk);
  EXPECT_EQ(Dialogs.Lines(), TTexts{L"name: Backup | Name of new scheduled task: | Backup-a b"});
  EXPECT_EQ(Pages.Read, TTexts{L"\"a b.buj\" c.buj /o"});
  EXPECT_EQ(Pages.Resets, std::vector<bool>{true});
  ASSERT_EQ(Pages.Shown.size(), 1u);
  const TWizardValues& shown = Pages.Shown[0];
  EXPECT_EQ(shown.JobName, L"Backup-a b");
  EXPECT_EQ(shown.Pages.Cycle, ckDaily);
  // -1 marks a trigger not yet stored; a new task opens on a daily cycle for the host's account.
  EXPECT_EQ(shown.Pages.TriggerIndex, -1);
  EXPECT_EQ(shown.Pages.UserName, L"PC\\anna");
  EXPECT_EQ(shown.Pages.Description, L"This task was created by Corvane");
  EXPECT_EQ(TaskNr, 0);
  EXPECT_EQ(TriggerNr, 0);

  const fake::TTaskData* task = Stored(L"Backup-a b");
  ASSERT_NE(task, nullptr);
  const fake::TDefinitionData& d = *task->Definition;
  EXPECT_EQ(d.Data, L"Backup");
  EXPECT_EQ(d.Author, L"anna");
  EXPECT_EQ(d.UserId, L"PC\\anna");
  EXPECT_EQ(d.LogonType, TASK_LOGON_INTERACTIVE_TOKEN);
  ASSERT_EQ(d.Actions.size(), 1u);
  // The program path is quoted because "Program Files" contains a blank.
  EXPECT_EQ(d.Actions[0]->Path, L"\"C:\\Program Files\\Corvane\\CorvaneSchedule.exe\"");
  EXPECT_EQ(d.Actions[0]->Arguments, L"\"a b.buj\" c.buj /o (built)");
  ASSERT_EQ(d.Triggers.size(), 1u);
  EXPECT_EQ(d.Triggers[0]->Type, TASK_TRIGGER_DAILY);
  // The host's time 08:30:45 becomes a start of 08:30:00.
  EXPECT_EQ(d.Triggers[0]->StartBoundary, L"2026-04-02T08:30:00");
}

TEST_F(TaskWizard, NewTasksAreNamedAndCalledByAction) {
  const struct {
    TCvAction Action;
    const wchar_t *Target, *Name, *Arguments;
  } cases[] = {
      {paBackup, L"\"C:\\Jobs\\a b.buj\",C:\\Jobs\\c.buj", L"Backup-a b", L"\"a b.buj\" c.buj /o"},
      {paRestore, L"D:\\Other\\r.rsj", L"Restore-r", L"D:\\Other\\r.rsj /o"},
      {paCleanup, L"C:\\Jobs\\sub\\old,files.cuj", L"Cleanup-old,files", L"\"sub\\old,files.cuj\" /o"},
      {paVerify, L"C:\\Jobs\\v.vfj", L"Verify-v", L"v.vfj /o"},
      {paSchedule, L"My plan", L"Schedule-My plan", L"\"My plan\" /o"},
      {paStarter, L"Office", L"Starter-Office", L"/o"},
      {paCorvaneMail, L"default", L"CorvaneMail-default", L"/o"},
  };
  for (const auto& c : cases) {
    const TNewTaskText text = NewTaskText(c.Action, L"C:\\Jobs\\", c.Target, L"/o");
    EXPECT_EQ(text.Name, c.Name) << c.Action;
    EXPECT_EQ(text.Arguments, c.Arguments) << c.Action;
  }
}

// Backup and Restore store only their tag as data, and the other actions append the task name.
// Only the launcher and mail actions skip the settings page, and the launcher has no task label.
// The extension and tag tables are indexed by action.
TEST_F(TaskWizard, TheActionDecidesDataCaptionAndPages) {
  const struct {
    TCvAction Action;
    const wchar_t *Data, *Caption, *Label;
    bool SettingsPage;
  } cases[] = {
      {paBackup, L"Backup", L"Windows Scheduled Task Wizard (Backup)", L"Tasks (Backup)", true},
      {paRestore, L"Restore", L"Windows Scheduled Task Wizard (Restore)", L"Tasks (Restore)", true},
      {paSchedule, L"Schedule-Plan", L"Windows Scheduled Task Wizard (Alternating schedule)",
       L"Name of alternating schedule", true},
      {paStarter, L"Starter-Plan", L"Windows Scheduled Task Wizard (Start backups)", L"", false},
      {paCorvaneMail, L"Corvane-Mail-Plan", L"Windows Scheduled Task Wizard (Thunderbird mail backup)",
       L"Thunderbird mail profile", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TaskDataValue(c.Action, L"Plan"), c.Data);
    EXPECT_EQ(WizardCaption(c.Action), c.Caption);
    EXPECT_EQ(TasksLabel(c.Action), c.Label);
    EXPECT_EQ(CvActionLook(c.Action).SettingsPage, c.SettingsPage);
  }
  EXPECT_EQ(std::wstring(TaskFileExt[paCleanup]), L".cuj");
  // A mail task shares the backup job extension, and its data tag carries a hyphen that its task
  // name's prefix lacks (CorvaneMail-...).
  EXPECT_EQ(std::wstring(TaskFileExt[paCorvaneMail]), L".buj");
  EXPECT_EQ(std::wstring(TaskDataTags[paCorvaneMail]), L"Corvane-Mail");
}

TEST_F(TaskWizard, AMailTaskOpensOnTheScheduleAndKeepsTheCallersCommandLine) {
  Dialogs.Names = {L"CorvaneMail-Default User"};
  // The double blank checks that the caller's options are registered unchanged.
  const std::wstring options = L"/profile:\"Default User\"  /x";
  EXPECT_EQ(Run(NewCall(paCorvaneMail, L"Default User", options)), mrOk);
  // The program page is not shown and ReadArguments is never called, so the options never pass
  // through CommandLine().
  EXPECT_EQ(Pages.Prepared, std::vector<bool>{false});
  EXPECT_TRUE(Pages.Read.empty());
  ASSERT_EQ(Pages.Shown.size(), 1u);
  EXPECT_FALSE(Pages.Shown[0].ShowProgPage);
  const fake::TTaskData* task = Stored(L"CorvaneMail-Default User");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->Definition->Data, L"Corvane-Mail-Default User");
  EXPECT_EQ(task->Definition->Actions[0]->Arguments, options);
}

TEST_F(TaskWizard, CancelOnThePagesRegistersNothingAndFreesTheNewDefinition) {
  // The fake counts live objects across the run; an equal count afterwards shows the definition
  // made for the new task was released on Cancel.
  const long before = fake::TFakeTaskService::LiveObjects();
  Pages.Edit = [](TWizardValues&) { return false; };
  Dialogs.Names = {L"Backup-a"};
  EXPECT_EQ(Run(NewCall(paBackup, L"C:\\Jobs\\a.buj")), mrCancel);
  EXPECT_EQ(Registrations(), 0u);
  EXPECT_EQ(fake::TFakeTaskService::LiveObjects(), before);
  // A new task cancelled on the pages leaves TaskNr at -1.
  EXPECT_EQ(TaskNr, -1);
}

// Logon failure, an unmapped account and an invalid parameter end in mrRetry; access denied ends
// in mrCancel. In every case the typed password is emptied and no task is stored.
TEST_F(TaskWizard, RegistrationErrorsGiveRetryOrCancel) {
  const struct {
    HRESULT Error;
    TModalResult Result;
  } cases[] = {
      {HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE), mrRetry},
      {HRESULT_FROM_WIN32(ERROR_NONE_MAPPED), mrRetry},
      {HRESULT_FROM_WIN32(ERROR_INVALID_PARAMETER), mrRetry},
      {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), mrCancel},
  };
  for (const auto& c : cases) {
    Fake.Fail(L"ITaskFolder.RegisterTaskDefinition", c.Error, 1);
    Dialogs.Clear();
    Dialogs.Names = {L"Backup-a"};
    // Switches from the logged-on user to a named account with a password, as the account page
    // would.
    Pages.Edit = [](TWizardValues& V) {
      SetAccount(V.Pages, false, L"");
      V.Pages.UserName = L"PC\\anna";
      V.Pages.Password = L"secret";
      return true;
    };
    EXPECT_EQ(Run(NewCall(paBackup, L"C:\\Jobs\\a.buj")), c.Result) << c.Error;
    // Two lines: the name question, then the error, which joins the system message and a
    // message-or-code text for the same HRESULT.
    ASSERT_EQ(Dialogs.Lines().size(), 2u);
    EXPECT_EQ(Dialogs.Lines()[1], L"error: Could not create or modify scheduled task!\r\n" +
                                      SystemErrorMessage(static_cast<uint32_t>(c.Error)) + L" - " +
                                      SysErrorMessageOrCode(static_cast<uint32_t>(c.Error)))
        << c.Error;
    EXPECT_EQ(State.Values.Pages.Password, L"") << c.Error;
    EXPECT_EQ(Stored(L"Backup-a"), nullptr);
  }
}

TEST_F(TaskWizard, TheTypedPasswordIsGoneAfterARegistration) {
  Dialogs.Names = {L"Backup-a"};
  Pages.Edit = [](TWizardValues& V) {
    SetAccount(V.Pages, false, L"");
    V.Pages.UserName = L"PC\\anna";
    V.Pages.Password = L"secret";
    return true;
  };
  EXPECT_EQ(Run(NewCall(paBackup, L"C:\\Jobs\\a.buj")), mrOk);
  // Args[4] is the password argument of RegisterTaskDefinition; the typed password reaches the
  // service, and afterwards the wizard's state holds none.
  const auto calls = Fake.CallsOf(L"ITaskFolder.RegisterTaskDefinition");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Args[4].Value, L"secret");
  EXPECT_EQ(State.Values.Pages.Password, L"");
  // A task with a typed password is stored with password logon, not interactive token.
  EXPECT_EQ(Stored(L"Backup-a")->Definition->LogonType, TASK_LOGON_PASSWORD);
}

TEST_F(TaskWizard, AFailedTriggerWriteRegistersNothing) {
  AddTask(L"Schedule-Plan");
  // Writing the daily trigger's interval fails before any registration, and the run ends in
  // mrRetry.
  Fake.Fail(L"IDailyTrigger.put_DaysInterval", E_INVALIDARG);
  EXPECT_EQ(Run(EditCall(1)), mrRetry);
  EXPECT_EQ(Registrations(), 0u);
  ASSERT_EQ(Dialogs.Lines().size(), 1u);
  // rfind(..., 0) == 0 checks that the line starts with the prefix; the text after " - " is not
  // compared.
  EXPECT_EQ(Dialogs.Lines()[0].rfind(L"error: Error setting trigger: " + SystemErrorMessage(E_INVALIDARG) + L" - ", 0),
            0u)
      << Dialogs.Lines()[0];
}

TEST_F(TaskWizard, AnOldTriggerThatCannotBeRemovedStopsTheRun) {
  AddTask(L"Schedule-Plan");
  // Changing the cycle from daily to weekly needs the old trigger removed, and that removal fails
  // here.
  Fake.Fail(L"ITriggerCollection.Remove", E_FAIL);
  Pages.Edit = [](TWizardValues& V) {
    V.Pages.Cycle = ckWeekly;
    return true;
  };
  EXPECT_EQ(Run(EditCall(1)), mrCancel);
  EXPECT_EQ(Registrations(), 0u);
  // The message names the trigger by its index (0) and the task, and the stored trigger stays
  // daily.
  EXPECT_EQ(Dialogs.Lines(), TTexts{L"error: Could not delete trigger (0)\r\nTask: Schedule-Plan"});
  EXPECT_EQ(Stored(L"Schedule-Plan")->Definition->Triggers[0]->Type, TASK_TRIGGER_DAILY);
}

TEST_F(TaskWizard, EditingATaskKeepsItsPlaceAndFollowsAMovedProgram) {
  AddTask(L"Other", L"C:\\Corvane\\Corvane.exe");
  AddTask(L"Schedule-Plan", L"C:\\Old\\CorvaneSchedule.exe");
  Pages.Edit = [](TWizardValues& V) {
    V.Pages.Cycle = ckWeekly;
    return true;
  };
  // EditCall(2) edits the second task added; TaskNr gives back its zero-based position, 1.
  EXPECT_EQ(Run(EditCall(2)), mrOk);
  EXPECT_EQ(TaskNr, 1);
  EXPECT_EQ(TriggerNr, 0);  // the daily trigger was replaced by a weekly one
  EXPECT_EQ(Pages.Read, TTexts{L"Plan /hide"});
  // A stored task's command line is read over nothing set, not over the
  // defaults of a new one.
  EXPECT_EQ(Pages.Resets, std::vector<bool>{false});
  const fake::TDefinitionData& d = *Stored(L"Schedule-Plan")->Definition;
  // The stored program path from C:\Old follows the host's program and is quoted for its blank.
  EXPECT_EQ(d.Actions[0]->Path, L"\"C:\\Program Files\\Corvane\\CorvaneSchedule.exe\"");
  EXPECT_EQ(d.Data, L"Schedule-Plan");
  ASSERT_EQ(d.Triggers.size(), 1u);
  EXPECT_EQ(d.Triggers[0]->Type, TASK_TRIGGER_WEEKLY);

  // FollowedProgramPath keeps the old file name in the new program's folder. An old path already
  // in that folder is kept as written: the match ignores case, so "d:\NEW" stays. Quotes on the
  // old path are dropped, and the result is quoted when it contains a blank, as with "D:\My
  // Apps\A.exe" even when only the file name was kept.
  const struct {
    const wchar_t *Old, *Followed;
  } cases[] = {
      {L"C:\\Old\\CorvaneSchedule.exe", L"D:\\New\\CorvaneSchedule.exe"},
      {L"d:\\NEW\\CorvaneSchedule.exe", L"d:\\NEW\\CorvaneSchedule.exe"},
      {L"\"C:\\Old Place\\CorvaneSchedule.exe\"", L"D:\\New\\CorvaneSchedule.exe"},
  };
  for (const auto& c : cases) EXPECT_EQ(FollowedProgramPath(c.Old, L"D:\\New\\CorvaneSchedule.exe"), c.Followed);
  EXPECT_EQ(FollowedProgramPath(L"C:\\Old\\A.exe", L"D:\\My Apps\\B.exe"), L"\"D:\\My Apps\\A.exe\"");
  EXPECT_EQ(FollowedProgramPath(L"D:\\My Apps\\A.exe", L"D:\\My Apps\\B.exe"), L"\"D:\\My Apps\\A.exe\"");
}

TEST_F(TaskWizard, ATakenNameAsksWhetherToEditThatTask) {
  AddTask(L"Backup-a");
  AddTask(L"Backup-b");
  // The proposed name is taken: No ends the run.
  Dialogs.Confirms = {false};
  EXPECT_EQ(Run(NewCall(paBackup, L"C:\\Jobs\\a.buj")), mrCancel);
  EXPECT_EQ(Dialogs.Lines(), TTexts{L"confirm: Task \"Backup-a\" already exists - edit?"});
  EXPECT_EQ(Registrations(), 0u);

  // A typed name that is taken: No asks for the name again, Yes edits it.
  Dialogs.Clear();
  // Backup-c is free and asked for; the typed Backup-b is taken, and No asks again, now offering
  // Backup-b. The typed backup-B matches Backup-b despite its case, and Yes edits that task at
  // position 1.
  Dialogs.Confirms = {false, true};
  Dialogs.Names = {L"Backup-b", L"backup-B"};
  EXPECT_EQ(Run(NewCall(paBackup, L"C:\\Jobs\\c.buj")), mrOk);
  EXPECT_EQ(Dialogs.Lines(), (TTexts{L"name: Backup | Name of new scheduled task: | Backup-c",
                                     L"confirm: Task \"Backup-b\" already exists - edit?",
                                     L"name: Backup | Name of new scheduled task: | Backup-b",
                                     L"confirm: Task \"backup-B\" already exists - edit?"}));
  EXPECT_EQ(TaskNr, 1);
  EXPECT_EQ(FScheduler->TaskFolder()->TaskCount(), 2);
  // The pages show the stored spelling, and the task's command line is read as a stored one.
  EXPECT_EQ(Pages.Shown.back().JobName, L"Backup-b");
  EXPECT_EQ(Pages.Resets.back(), false);
}

TEST_F(TaskWizard, EmptyAndInvalidNamesAreAskedAgain) {
  // The empty name and "a:b" each give an error and the name is asked again, so the log runs name,
  // error, name, error, name.
  Dialogs.Names = {L"", L"a:b", L"ab"};
  EXPECT_EQ(Run(NewCall(paBackup, L"C:\\Jobs\\a.buj")), mrOk);
  ASSERT_EQ(Dialogs.Lines().size(), 5u);
  EXPECT_EQ(Dialogs.Lines()[1], L"error: Please enter a name for the scheduled task!");
  EXPECT_EQ(Dialogs.Lines()[3], L"error: Task Scheduler\r\n\"a:b\" contains invalid characters (* ? < > : \" / \\ |)!");
  EXPECT_NE(Stored(L"ab"), nullptr);

  Dialogs.Clear();
  // With no queued names the name dialog is cancelled, and the run ends after that one question.
  Dialogs.Names.clear();  // cancelled
  EXPECT_EQ(Run(NewCall(paBackup, L"C:\\Jobs\\x.buj")), mrCancel);
  EXPECT_EQ(Dialogs.Lines().size(), 1u);
}

TEST_F(TaskWizard, TheTaskListDecides) {
  // EditCall(0) makes the wizard open the task list, titled by the action and filtered on
  // CorvaneSchedule.exe. mrNo stands for a list with no matching tasks. The launcher then only
  // reports the error; a schedule or mail task asks whether to create one. In the mail case Yes
  // creates it at position 1, after Starter-Office.
  AddTask(L"Starter-Office", L"C:\\Program Files\\Corvane\\CorvaneSchedule.exe");
  const struct {
    const char* Name;
    TCvAction Action;
    TModalResult List;
    int ListTask;
    std::deque<bool> Confirms;
    TModalResult Result;
    int TaskNr, TriggerNr;
    TTexts Asked;
  } cases[] = {
      {"closed without choice",
       paSchedule,
       mrYes,
       -1,
       {},
       mrYes,
       0,
       -99,
       {L"list: Alternating schedule | CorvaneSchedule.exe"}},
      {"cancelled", paSchedule, mrCancel, 0, {}, mrCancel, 0, 0, {L"list: Alternating schedule | CorvaneSchedule.exe"}},
      {"no launcher task",
       paStarter,
       mrNo,
       -1,
       {},
       mrNo,
       0,
       -99,
       {L"list: Start backups | CorvaneSchedule.exe", L"error: No scheduled tasks using CorvaneLaunch found!"}},
      {"no schedule task, not created",
       paSchedule,
       mrNo,
       -1,
       {false},
       mrCancel,
       0,
       -99,
       {L"list: Alternating schedule | CorvaneSchedule.exe",
        L"confirm: No scheduled tasks using CorvaneSchedule found!\r\nCreate new task?"}},
      {"no mail task, created",
       paCorvaneMail,
       mrNo,
       -1,
       {true},
       mrOk,
       1,
       0,
       {L"list: Thunderbird mail backup | CorvaneSchedule.exe",
        L"confirm: No scheduled tasks using CorvaneMail found!\r\nCreate new task?",
        L"name: Thunderbird mail backup | Name of new scheduled task: | CorvaneMail-Plan"}},
  };
  for (const auto& c : cases) {
    Dialogs.Clear();
    // ListTrigger is never set here, so it stays at -1 for every case.
    Pages.ListResult = c.List;
    Pages.ListTask = c.ListTask;
    Dialogs.Confirms = c.Confirms;
    // Refilled each case because only the created mail task consumes it.
    Dialogs.Names = {L"CorvaneMail-Plan"};
    EXPECT_EQ(Run(EditCall(0, c.Action)), c.Result) << c.Name;
    EXPECT_EQ(TaskNr, c.TaskNr) << c.Name;
    EXPECT_EQ(TriggerNr, c.TriggerNr) << c.Name;
    EXPECT_EQ(Dialogs.Lines(), c.Asked) << c.Name;
  }
}

TEST_F(TaskWizard, APickedLauncherTaskTakesTheOptionsDialogsCommandLine) {
  // The list picks the task at position 0 and its trigger 0. The launcher dialog is offered the
  // stored name and arguments, and answers with a new name and command line.
  AddTask(L"Starter-Office");
  Pages.ListResult = mrOk;
  Pages.ListTask = 0;
  Pages.ListTrigger = 0;
  Dialogs.LauncherOk = true;
  Dialogs.LauncherName = L"Starter-Home";
  Dialogs.LauncherArguments = L"/group:Home";
  TWizardCall call = EditCall(0, paStarter);
  call.Options = L"Office,Home";
  EXPECT_EQ(Run(call), mrOk);
  EXPECT_EQ(Dialogs.Lines()[1], L"launcher: Edit Windows Scheduled Task | Name of task: | Starter-Office | Plan /hide");
  const fake::TTaskData* task = Stored(L"Starter-Home");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->Definition->Actions[0]->Arguments, L"/group:Home");
  // The data comes from the call's task name "Plan", not from the new task name.
  EXPECT_EQ(task->Definition->Data, L"Starter-Plan");
  // Renamed: the old task is gone, so the groups do not run twice.
  EXPECT_EQ(Stored(L"Starter-Office"), nullptr);
  EXPECT_EQ(Fake.Folder(L"\\")->Tasks.size(), 1u);
  EXPECT_EQ(TaskNr, 0);

  // Cancel there ends with the chosen index.
  Dialogs.LauncherOk = false;
  EXPECT_EQ(Run(call), mrCancel);
  EXPECT_EQ(TaskNr, 0);
  EXPECT_EQ(TriggerNr, 0);
}

TEST_F(TaskWizard, AKindThePagesCannotShowIsReported) {
  // A boot trigger has no cycle the pages can show: the run ends with an error before any page
  // opens, and nothing is registered.
  AddTask(L"Schedule-Plan", L"C:\\Corvane\\CorvaneSchedule.exe", TASK_TRIGGER_BOOT);
  EXPECT_EQ(Run(EditCall(1)), mrCancel);
  EXPECT_EQ(Dialogs.Lines(), TTexts{L"error: The trigger mode \"At startup\" is not supported by Corvane.\r\nPlease "
                                    L"use the Windows Task Scheduler for editing!"});
  EXPECT_TRUE(Pages.Shown.empty());
  EXPECT_EQ(Registrations(), 0u);
}

TEST_F(TaskWizard, ADefinitionFromAFileWithoutTriggersGetsANewOne) {
  // A definition without triggers, with one exec action, a description and token logon, is written
  // as UTF-8 XML and then released.
  auto source = FScheduler->NewTask();
  source->NewAction(taExec).SetExecPath(L"C:\\Program Files\\Corvane\\CorvaneSchedule.exe");
  source->SetDescription(L"from a file");
  source->SetLogonType(ltToken);
  const std::wstring file = test::OutputFile(L"task.xml");
  test::WriteBytes(file, test::CodePageBytes(source->XmlText(), CP_UTF8));
  source.reset();
  TWizardCall call = NewCall(paBackup, file);
  // Index -2 imports the definition from the file named in Task.
  call.Index = -2;
  Dialogs.Names = {L"Backup-task"};
  EXPECT_EQ(Run(call), mrOk);
  // The imported definition has no trigger to edit, so the pages start with a new one (-1) and
  // keep the file's description; the task is then registered with a daily trigger.
  EXPECT_EQ(Pages.Shown.at(0).Pages.TriggerIndex, -1);
  EXPECT_EQ(Pages.Shown.at(0).Pages.Description, L"from a file");
  // An imported definition's command line is a stored one.
  EXPECT_EQ(Pages.Resets, std::vector<bool>{false});
  const fake::TTaskData* task = Stored(L"Backup-task");
  ASSERT_NE(task, nullptr);
  ASSERT_EQ(task->Definition->Triggers.size(), 1u);
  EXPECT_EQ(task->Definition->Triggers[0]->Type, TASK_TRIGGER_DAILY);
}

// A launcher task renamed in the options dialog: registered under the new
// name, with the triggers it had, and the old task deleted only then; a name
// another task holds is replaced only after Yes, a name the service refuses
// is asked again before anything is registered.
TEST_F(TaskWizard, ARenamedLauncherTaskIsOneTaskUnderItsNewName) {
  const struct {
    const char* Name;
    bool HomeTaken;
    std::deque<std::wstring> Names;
    std::deque<bool> Confirms;
    TModalResult Result;
    TTexts Tasks;  // afterwards, in the folder's order
    TTexts Asked;
  } cases[] = {
      {"renamed", false, {L"Starter-Home"}, {}, mrOk, {L"Starter-Home"}, {L"launcher", L"launcher"}},
      {"case only", false, {L"starter-office"}, {}, mrOk, {L"Starter-Office"}, {L"launcher", L"launcher"}},
      {"onto another task, No",
       true,
       {L"Starter-Home"},
       {false},
       mrCancel,
       {L"Starter-Office", L"Starter-Home"},
       {L"launcher", L"launcher", L"confirm: Task \"Starter-Home\" already exists - replace it?"}},
      {"onto another task, Yes",
       true,
       {L"Starter-Home"},
       {true},
       mrOk,
       {L"Starter-Home"},
       {L"launcher", L"launcher", L"confirm: Task \"Starter-Home\" already exists - replace it?"}},
      {"refused names asked again",
       false,
       {L"Starter:Home", L" Starter-Home", L"..", L"Starter-Home"},
       {},
       mrOk,
       {L"Starter-Home"},
       {L"launcher", L"launcher",
        L"error: Task Scheduler\r\n\"Starter:Home\" contains invalid characters (* ? < > : \" / \\ |)!", L"launcher",
        L"error: Task Scheduler\r\n\" Starter-Home\" cannot be a task name: it must not begin or end with a blank, "
        L"nor be \".\" or \"..\"!",
        L"launcher",
        L"error: Task Scheduler\r\n\"..\" cannot be a task name: it must not begin or end with a blank, nor be "
        L"\".\" or \"..\"!",
        L"launcher"}},
  };
  // Each case starts from an empty root folder holding Starter-Office with a daily and a weekly
  // trigger, plus Starter-Home when the case needs that name taken. ListTrigger 1 picks the weekly
  // trigger.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Fake.Folder(L"\\")->Tasks.clear();
    AddTask(L"Starter-Office");
    fake::TTriggerData weekly;
    weekly.Type = TASK_TRIGGER_WEEKLY;
    weekly.StartBoundary = L"2026-01-05T07:00:00";
    weekly.DaysOfWeek = 2;
    Stored(L"Starter-Office")->Definition->Triggers.push_back(std::make_shared<fake::TTriggerData>(weekly));
    if (c.HomeTaken) AddTask(L"Starter-Home");
    FScheduler->Refresh();
    // Earlier cases' calls are cleared so the order check below sees only this run.
    Fake.ClearCalls();
    Dialogs.Clear();
    Pages.ListResult = mrOk;
    Pages.ListTask = 0;
    Pages.ListTrigger = 1;
    Dialogs.LauncherOk = true;
    Dialogs.LauncherNames = c.Names;
    Dialogs.LauncherArguments = L"/group:Home";
    Dialogs.Confirms = c.Confirms;
    TWizardCall call = EditCall(0, paStarter);
    call.Options = L"Office,Home";
    EXPECT_EQ(Run(call), c.Result);
    TTexts kinds;
    // The list line and every launcher question collapse to "launcher", so a refused name shows as
    // an error between two launcher questions.
    for (const std::wstring& line : Dialogs.Lines())
      kinds.push_back(line.rfind(L"list: ", 0) == 0 || line.rfind(L"launcher: ", 0) == 0 ? L"launcher" : line);
    EXPECT_EQ(kinds, c.Asked);
    TTexts tasks;
    for (const auto& t : Fake.Folder(L"\\")->Tasks) tasks.push_back(t->Name);
    EXPECT_EQ(tasks, c.Tasks);
    // Only the "No" case ends here. The Starter-Home that was there keeps its "Plan /hide"
    // arguments, and neither a registration nor a delete took place.
    if (c.Result != mrOk) {
      EXPECT_EQ(Registrations(), 0u);
      EXPECT_FALSE(Fake.Called(L"ITaskFolder.DeleteTask"));
      EXPECT_EQ(Stored(L"Starter-Home")->Definition->Actions[0]->Arguments, L"Plan /hide");
      continue;
    }
    // The task keeps both its triggers and takes the new command line.
    const fake::TDefinitionData& d = *Stored(c.Tasks[0])->Definition;
    ASSERT_EQ(d.Triggers.size(), 2u);
    EXPECT_EQ(d.Triggers[0]->Type, TASK_TRIGGER_DAILY);
    EXPECT_EQ(d.Triggers[1]->Type, TASK_TRIGGER_WEEKLY);
    EXPECT_EQ(d.Actions[0]->Arguments, L"/group:Home");
    EXPECT_EQ(TaskNr, 0);
    // Registered first, the old one deleted after.
    const auto& calls = Fake.Calls();
    // Iterators into the call log compare positions, so EXPECT_LT checks that the registration
    // came before the delete.
    const auto registered = std::find_if(calls.begin(), calls.end(), [](const fake::TCall& Call) {
      return Call.Method == L"ITaskFolder.RegisterTaskDefinition";
    });
    const auto deleted = std::find_if(calls.begin(), calls.end(),
                                      [](const fake::TCall& Call) { return Call.Method == L"ITaskFolder.DeleteTask"; });
    ASSERT_NE(registered, calls.end());
    // A rename that changes only case keeps the stored spelling Starter-Office and deletes
    // nothing.
    if (std::string(c.Name) == "case only") {
      EXPECT_EQ(deleted, calls.end());
    } else {
      ASSERT_NE(deleted, calls.end());
      EXPECT_LT(registered, deleted);
      EXPECT_EQ(deleted->Args.at(0).Value, L"Starter-Office");
    }
  }
}

TEST_F(TaskWizard, WhenTheOldNameCannotBeDeletedTheUserIsTold) {
  AddTask(L"Starter-Office");
  // The new task is registered, but deleting the old name fails. The run still returns mrOk, and a
  // third line reports both names.
  Fake.Fail(L"ITaskFolder.DeleteTask", E_ACCESSDENIED);
  Pages.ListResult = mrOk;
  Pages.ListTask = 0;
  Dialogs.LauncherOk = true;
  Dialogs.LauncherName = L"Starter-Home";
  EXPECT_EQ(Run(EditCall(0, paStarter)), mrOk);
  ASSERT_EQ(Dialogs.Lines().size(), 3u);
  EXPECT_EQ(Dialogs.Lines()[2].rfind(L"error: The task was saved as \"Starter-Home\", but the task \"Starter-Office\" "
                                     L"could not be deleted!\r\n",
                                     0),
            0u)
      << Dialogs.Lines()[2];
  EXPECT_NE(Stored(L"Starter-Home"), nullptr);
  // TaskNr points at the task saved under the new name.
  EXPECT_EQ(TaskNr, FScheduler->TaskFolder()->IndexOfTask(L"Starter-Home"));
}

// The start-in folder is written as the page shows it: unquoted, blanks and
// all; one stored with quotes (as earlier versions wrote it) loses them on
// the next save.
TEST_F(TaskWizard, TheStartInFolderIsWrittenUnquoted) {
  Dialogs.Names = {L"Backup-a"};
  Pages.Edit = [](TWizardValues& V) {
    // The page gives the folder with a blank and no quotes; it is written as given.
    V.WorkDir = L"C:\\Program Files\\Corvane";
    return true;
  };
  EXPECT_EQ(Run(NewCall(paBackup, L"C:\\Jobs\\a.buj")), mrOk);
  EXPECT_EQ(Stored(L"Backup-a")->Definition->Actions[0]->WorkingDirectory, L"C:\\Program Files\\Corvane");

  AddTask(L"Schedule-Plan");
  // Quotes put around the stored folder are removed when the pages show it and when the task is
  // saved.
  Stored(L"Schedule-Plan")->Definition->Actions[0]->WorkingDirectory = L"\"C:\\Program Files\\Corvane\"";
  FScheduler->Refresh();
  Pages.Edit = nullptr;
  // Plus one, because EditCall takes the folder position plus one.
  EXPECT_EQ(Run(EditCall(FScheduler->TaskFolder()->IndexOfTask(L"Schedule-Plan") + 1)), mrOk);
  EXPECT_EQ(Pages.Shown.back().WorkDir, L"C:\\Program Files\\Corvane");
  EXPECT_EQ(Stored(L"Schedule-Plan")->Definition->Actions[0]->WorkingDirectory, L"C:\\Program Files\\Corvane");
}

// "As logged-on user" on a task registered for another account: the task
// then runs as the user the page shows, not as the old account.
TEST_F(TaskWizard, TheLoggedOnUserReplacesTheOldAccount) {
  AddTask(L"Schedule-Plan");
  fake::TDefinitionData& stored = *Stored(L"Schedule-Plan")->Definition;
  stored.LogonType = TASK_LOGON_PASSWORD;
  stored.UserId = L"PC\\bob";
  FScheduler->Refresh();
  // A task stored with password logon for another account opens with that account and the
  // logged-on option off; the edit switches to the host's logged-on user.
  Pages.Edit = [this](TWizardValues& V) {
    EXPECT_FALSE(V.Pages.LoggedOnUser);
    EXPECT_EQ(V.Pages.UserName, L"PC\\bob");
    SetAccount(V.Pages, true, Host.SamUserName);
    return true;
  };
  EXPECT_EQ(Run(EditCall(1)), mrOk);
  const fake::TDefinitionData& d = *Stored(L"Schedule-Plan")->Definition;
  // Saving then stores interactive-token logon for the host's account, not the old one.
  EXPECT_EQ(d.LogonType, TASK_LOGON_INTERACTIVE_TOKEN);
  EXPECT_EQ(d.UserId, L"PC\\anna");
}

// A start moved past an end that has expired: the end is shown as stored, and
// OK is refused with a text naming both; nothing is registered.
TEST_F(TaskWizard, AnEndBeforeTheStartIsRefusedAndNothingRegistered) {
  AddTask(L"Schedule-Plan");
  // Start and end both lie in the past; the edit moves the start date to 2026-04-02 and keeps the
  // trigger's 06:00 time, which puts the start after the stored end.
  fake::TTriggerData& trigger = *Stored(L"Schedule-Plan")->Definition->Triggers[0];
  trigger.StartBoundary = L"2020-01-01T06:00:00";
  trigger.EndBoundary = L"2021-01-01T06:00:00";
  FScheduler->Refresh();
  Pages.Edit = [](TWizardValues& V) {
    EXPECT_TRUE(V.Pages.AdvSet.UseEndDate);
    EXPECT_DOUBLE_EQ(V.Pages.AdvSet.EndDate, At(2021, 1, 1, 6, 0));
    V.Pages.StartDate = At(2026, 4, 2);
    return true;
  };
  EXPECT_EQ(Run(EditCall(1)), mrCancel);
  // The message shows the end as stored and the new start at 06:00. The run ends in mrCancel, and
  // the stored start is unchanged.
  EXPECT_EQ(Dialogs.Lines(),
            TTexts{L"error: The schedule would end (" + DisplayDateTime(At(2021, 1, 1, 6, 0), dtpDateTime) +
                   L") before it starts (" + DisplayDateTime(At(2026, 4, 2, 6, 0), dtpDateTime) +
                   L")!\r\nPlease move the start, or the end in the advanced settings."});
  EXPECT_EQ(Registrations(), 0u);
  EXPECT_EQ(Stored(L"Schedule-Plan")->Definition->Triggers[0]->StartBoundary, L"2020-01-01T06:00:00");
}

}  // namespace

namespace {

// The wizard's texts about names, renames and the end of a schedule, in
// German from the compiled catalogue.
TEST(WizardTexts, InGerman) {
  // The texts come from the German catalogue from here until UseLanguage(L"") at the end;
  // EXPECT_EQ does not abort, so that reset runs even when a check fails.
  test::UseGerman();
  EXPECT_EQ(TaskNameError(L".."),
            L"Aufgabenplanung\r\n\"..\" kann kein Aufgabenname sein: Er darf weder mit einem "
            L"Leerzeichen beginnen oder enden noch \".\" oder \"..\" lauten!");
  TSchedulePages pages;
  // The defaults start the schedule at the moment given, 08:30; the end is then set before that
  // start.
  SetScheduleDefaults(pages, At(2026, 4, 2, 8, 30));
  pages.AdvSet.UseEndDate = true;
  pages.AdvSet.EndDate = At(2021, 1, 1, 6, 0);
  EXPECT_EQ(ScheduleEndError(pages), L"Der Zeitplan würde enden (" +
                                         DisplayDateTime(At(2021, 1, 1, 6, 0), dtpDateTime) + L"), bevor er beginnt (" +
                                         DisplayDateTime(At(2026, 4, 2, 8, 30), dtpDateTime) +
                                         L")!\r\nBitte verschieben Sie den Beginn oder das Ende in den erweiterten "
                                         L"Einstellungen.");
  // The catalogue lookups are checked with their placeholders, before any names are formatted in.
  EXPECT_EQ(_(L"Task \"%s\" already exists - replace it?"), L"Die Aufgabe \"%s\" ist bereits vorhanden - ersetzen?");
  EXPECT_EQ(_(L"The task was saved as \"%s\", but the task \"%s\" could not be deleted!"),
            L"Die Aufgabe wurde als \"%s\" gespeichert, aber die Aufgabe \"%s\" konnte nicht gelöscht werden!");
  UseLanguage(L"");
}

}  // namespace
