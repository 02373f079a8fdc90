// The scheduled-task wizard's window, driven from inside its modal loop
// against the in-process service: the pages without tabs, Next, Back, the
// kinds, Done and Cancel, what the pages show of a loaded task and what
// reaches the service, the event query's edit and reset, stored tasks that
// come back field for field after OK (and with one edit each, what the page
// then shows), and a picture of every page in both styles, at 96 and 144
// dpi, in English and German.
#include "tasksched/TaskSchedDlg.h"

#include "foundation/BuConsts.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

#include "foundation/PathUtils.h"
#include "foundation/WinApiUtils.h"
#include "tasksched/AdvancedScheduleDlg.h"

#include "tests/support/AccessibleName.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/tasksched/ScriptedPrompts.h"
#include "tests/tasksched/TaskTestHelpers.h"

using namespace tasktest;

namespace {

class TaskSchedDlg : public test::TDialogTest {
protected:
  void SetUp() override {
    test::TDialogTest::SetUp();
    Prompts.OnInputText = [](std::wstring&) { return true; };
    // One account with its password is registered on the in-process service, so a task that names
    // that account can be registered with the password typed on the account page.
    Fake.AddAccount(L"PC\\anna", L"secret");
    // The scheduler must come up before the dialog gets it: InitTaskScheduler is handed the raw
    // pointer from get(), so the scheduler has to outlive the dialog.
    ASSERT_EQ(InitWinTaskScheduler(FScheduler), S_OK);
    FDialog = std::make_unique<TTaskScheduleDialog>();
    FDialog->InitTaskScheduler(FScheduler.get());
  }
  // The dialog is released before the scheduler it points into; only after both are gone can every
  // object the service handed out be expected back, which the zero count of live objects checks.
  void TearDown() override {
    FDialog.reset();
    FScheduler.reset();
    EXPECT_EQ(fake::TFakeTaskService::LiveObjects(), 0);
    test::TDialogTest::TearDown();
  }
  // Runs Action on the wizard when it is shown; a wizard left open ends with
  // Cancel. The advanced options, where a test lets the wizard open the real
  // dialog, are confirmed with OK as they are shown.
  void OnWizard(std::function<void(TTaskScheduleDialog&)> Action) {
    // Each call replaces the previous handler, so a test that opens the wizard twice sets its
    // Action again before each Execute.
    Application.OnModalShown = [Action](TForm& Form) {
      if (auto* advanced = dynamic_cast<TAdvancedScheduleDialog*>(&Form)) {
        FormDriver::Click(advanced->OKBtn);
        // Processing messages lets the click's close take effect before the modal result is read.
        Application.ProcessMessages();
        // An OK the dialog refuses would keep it open for good: the test
        // fails instead of hanging.
        if (advanced->ModalResult() == mrOk && !advanced->CloseQuery()) {
          ADD_FAILURE() << "OK was refused in the advanced options";
          advanced->SetModalResult(mrCancel);
        }
        return;
      }
      // Any other form shown modally here must be the wizard; the assertion ends the handler if it
      // is not.
      auto* dialog = dynamic_cast<TTaskScheduleDialog*>(&Form);
      ASSERT_NE(dialog, nullptr);
      Action(*dialog);
      Application.ProcessMessages();
      // A wizard still at mrNone after Action would wait for input that never comes; Cancel makes
      // Execute return.
      if (dialog->ModalResult() == mrNone) dialog->SetModalResult(mrCancel);
    };
  }
  // Index -1 asks for a new task; only the modal result is returned, and the registered task is
  // then looked up by name.
  TModalResult NewMailTask() {
    return FDialog
        ->Execute({.Index = -1,
                   .Action = paCorvaneMail,
                   .Path = L"C:\\Jobs",
                   .Task = L"Default",
                   .Options = L"/profile:Default"})
        .Result;
  }
  // Tasks are stored by path in the root folder, hence the leading backslash; the result is null
  // when no such task was registered.
  fake::TTaskData* Stored(const std::wstring& Name) { return Fake.Task(L"\\" + Name); }

  fake::TFakeTaskService Fake;
  fake::TFakeTaskSchedSystem FSystem{Fake};
  // Declared after FSystem because it takes FSystem's address; being declared before the scheduler
  // and dialog, it is destroyed after them.
  fake::TSeamScope<ITaskSchedSystem> FScope{SetTaskSchedSystem, &FSystem};
  std::unique_ptr<TWinTaskScheduler> FScheduler;
  TScriptedPrompts Prompts;
  std::unique_ptr<TTaskScheduleDialog> FDialog;
};

// rgCycle's buttons, as used here and in the picture test, are 0 daily (the default), 1 weekly, 2
// monthly, 3 one time, 4 logon and 5 wake-up event.
TEST_F(TaskSchedDlg, NextBackAndTheKindsLeadThroughThePagesToDone) {
  std::vector<std::wstring> seen;
  OnWizard([&](TTaskScheduleDialog& D) {
    // No page has a tab to click.
    EXPECT_EQ(TabCtrl_GetItemCount(D.pcWizard.Handle()), 0);
    EXPECT_EQ(TabCtrl_GetItemCount(D.pcSteps.Handle()), 0);
    EXPECT_EQ(D.Caption(), L"Windows Scheduled Task Wizard (Thunderbird mail backup)");
    EXPECT_EQ(FormDriver::ActivePage(D.pcWizard), &D.tsSchedule);
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsDaily);
    // The mail action has no settings page, so the schedule page comes first and Back starts off.
    EXPECT_FALSE(D.btnBack.Enabled());
    EXPECT_EQ(D.laTrigger.Caption(), L"New schedule");
    // The pickers show the suite's formats.
    EXPECT_EQ(D.dpWeekly.Format(), PickerDateFormat);
    EXPECT_EQ(D.tpEvent.Format(), PickerTimeFormat);
    EXPECT_TRUE(FormDriver::IsTicked(D.rbEveryDay));
    EXPECT_FALSE(D.reDays.Enabled());

    FormDriver::Click(*D.rgCycle.Buttons(1));
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsWeekly);
    // Only Friday is ticked here, yet Monday and Friday are registered, so the weekly page starts
    // with Monday ticked.
    FormDriver::Tick(D.cbFriday, true);
    // The detour through the event and logon kinds and back to weekly keeps the Friday tick, as
    // the stored mask shows.
    FormDriver::Click(*D.rgCycle.Buttons(5));
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsEvent);
    EXPECT_EQ(D.laEvent.Caption(), L"On waking up the computer:");
    EXPECT_TRUE(D.btEventReset.Visible());
    // Logon shares the event page but changes its label, hides the query's Edit button and shows
    // the user instead.
    FormDriver::Click(*D.rgCycle.Buttons(4));
    EXPECT_EQ(D.laEvent.Caption(), L"On logon of:");
    EXPECT_FALSE(D.btEventEdit.Visible());
    EXPECT_TRUE(D.laUser.Visible());
    FormDriver::Click(*D.rgCycle.Buttons(1));

    // Next from a kind's page leads to the account page, where Next becomes Done.
    FormDriver::Click(D.btnNext);
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsUser);
    EXPECT_EQ(D.btnNext.Caption(), L"Done");
    EXPECT_TRUE(D.btnBack.Enabled());
    seen.push_back(D.edUser.Text());
    FormDriver::Click(D.btnBack);
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsWeekly);
    EXPECT_EQ(D.btnNext.Caption(), L"Next");
    EXPECT_FALSE(D.btnBack.Enabled());  // no settings page in this run
    // Next from the weekly page returns to the account page; the description is set there and the
    // second Next is Done.
    FormDriver::Click(D.btnNext);
    FormDriver::SetText(D.leDesc, L"Mail every week");
    FormDriver::Click(D.btnNext);
  });
  EXPECT_EQ(NewMailTask(), mrOk);
  // A single text prompt is asked during the run; the fixture's handler accepts it unchanged.
  EXPECT_EQ(Prompts.Kinds(), std::vector<std::wstring>{L"text"});
  const fake::TTaskData* task = Stored(L"CorvaneMail-Default");
  ASSERT_NE(task, nullptr);
  const fake::TDefinitionData& d = *task->Definition;
  EXPECT_EQ(d.Description, L"Mail every week");
  // The definition's data names the action and the task's target.
  EXPECT_EQ(d.Data, L"Corvane-Mail-Default");
  EXPECT_EQ(d.Actions[0]->Arguments, L"/profile:Default");
  ASSERT_EQ(d.Triggers.size(), 1u);
  EXPECT_EQ(d.Triggers[0]->Type, TASK_TRIGGER_WEEKLY);
  EXPECT_EQ(d.Triggers[0]->DaysOfWeek, 2 | 32);  // Monday and Friday
  // The password field is emptied once Execute returns, even though none was typed.
  EXPECT_EQ(FDialog->edPwd.Text(), L"");
}

TEST_F(TaskSchedDlg, CancelOnAnyPageRegistersNothing) {
  // Two places to cancel from: the first page untouched, and the account page after one Next.
  const std::function<void(TTaskScheduleDialog&)> pages[] = {
      [](TTaskScheduleDialog&) {},
      [](TTaskScheduleDialog& D) { FormDriver::Click(D.btnNext); },
  };
  for (const auto& toPage : pages) {
    // Counted per round, so each round must give back every object it took.
    const long before = fake::TFakeTaskService::LiveObjects();
    OnWizard([&](TTaskScheduleDialog& D) {
      toPage(D);
      FormDriver::Click(D.btnCancel);
    });
    EXPECT_EQ(NewMailTask(), mrCancel);
    // Calls are not cleared between rounds, so zero here holds for both rounds together.
    EXPECT_EQ(Fake.CallsOf(L"ITaskFolder.RegisterTaskDefinition").size(), 0u);
    EXPECT_EQ(fake::TFakeTaskService::LiveObjects(), before);
  }
}

TEST_F(TaskSchedDlg, TheWakeUpQueryIsEditedLineByLineAndResetToTheDefault) {
  std::wstring shown;
  // The handler keeps what it was shown and answers with a three-line query; the wizard joins the
  // lines, so the CR-LF pairs are gone in the value checked below.
  Prompts.OnEditMemoText = [&](std::wstring& Text) {
    shown = Text;
    Text = L"<QueryList>\r\n<Query Id=\"0\"/>\r\n</QueryList>";
    return true;
  };
  // Ninety minutes, which reaches the trigger as PT1H30M: 90 = 1 × 60 + 30.
  Prompts.OnAdvancedSchedule = [](TAdvancedSettings& AdvSet) {
    AdvSet.UseLimit = true;
    AdvSet.MinutesLimit = 90;
    return true;
  };
  OnWizard([&](TTaskScheduleDialog& D) {
    FormDriver::Click(*D.rgCycle.Buttons(5));
    FormDriver::Click(D.btEventEdit);
    EXPECT_EQ(D.Values().Pages.Query, L"<QueryList><Query Id=\"0\"/></QueryList>");
    // Reset brings back the default query without asking anything; only the two Edit clicks
    // produce memo prompts.
    FormDriver::Click(D.btEventReset);
    EXPECT_EQ(D.Values().Pages.Query, DefaultWakeUpQuery);
    // The second edit shows the default again and answers with the same short query, so that query
    // is what gets registered.
    FormDriver::Click(D.btEventEdit);
    FormDriver::Click(D.btAdvEvent);
    FormDriver::Click(D.btnNext);
    // Back from the account page shows the event page again.
    FormDriver::Click(D.btnBack);
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsEvent);
    FormDriver::Click(D.btnNext);
    FormDriver::Click(D.btnNext);
  });
  EXPECT_EQ(NewMailTask(), mrOk);
  // The second memo overwrote shown: after Reset it displayed the default query split into lines.
  EXPECT_EQ(shown, QueryToLines(DefaultWakeUpQuery));
  ASSERT_EQ(Prompts.Kinds(), (std::vector<std::wstring>{L"text", L"memo", L"memo", L"advanced"}));
  // The text prompt comes first in Asked, so index 1 is the first memo prompt, titled with the
  // event page's label.
  EXPECT_EQ(Prompts.Asked[1].Title, L"On waking up the computer:");
  EXPECT_EQ(Prompts.Asked[1].Text, L"Query string to select the event:");
  const fake::TTriggerData& t = *Stored(L"CorvaneMail-Default")->Definition->Triggers.at(0);
  EXPECT_EQ(t.Type, TASK_TRIGGER_EVENT);
  EXPECT_EQ(t.Subscription, L"<QueryList><Query Id=\"0\"/></QueryList>");
  // The advanced prompt's 90-minute limit, written as a duration.
  EXPECT_EQ(t.ExecutionTimeLimit, L"PT1H30M");
}

TEST_F(TaskSchedDlg, ALoadedTriggerIsShownOnItsPage) {
  auto task = std::make_shared<fake::TTaskData>();
  task->Name = L"CorvaneMail-Default";
  task->Definition = std::make_shared<fake::TDefinitionData>();
  // A password logon for a named account is shown as Any user, with the password field visible.
  task->Definition->LogonType = TASK_LOGON_PASSWORD;
  task->Definition->UserId = L"PC\\anna";
  auto trigger = std::make_shared<fake::TTriggerData>();
  trigger->Type = TASK_TRIGGER_MONTHLYDOW;
  // The seconds of the start are dropped on saving: 08:30:45 comes back as 08:30:00.
  trigger->StartBoundary = L"2026-04-02T08:30:45";
  // Second week plus the last-week flag: the page shows the flag as bit 16 of the week choice, 2 |
  // 16 = 18.
  trigger->WeeksOfMonth = 2;
  trigger->RunOnLastWeekOfMonth = true;
  // The stored Sunday, 1 in the service's mask, shows as 64 in the page's weekday control, so the
  // two use different bit orders.
  trigger->DaysOfWeek = 1;  // Sunday
  // January is bit 0 and December bit 11 of the service's month mask, 1 | 2048.
  trigger->MonthsOfYear = 1 | 2048;
  task->Definition->Triggers.push_back(trigger);
  auto action = std::make_shared<fake::TActionData>();
  action->Path = L"C:\\Old\\CorvaneMail.exe";
  action->Arguments = L"/profile:Default";
  task->Definition->Actions.push_back(action);
  Fake.Folder(L"\\")->Tasks.push_back(task);
  // The task was pushed straight into the folder, so the scheduler must refresh before the wizard
  // can list it.
  FScheduler->Refresh();

  OnWizard([&](TTaskScheduleDialog& D) {
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsMonthly);
    EXPECT_EQ(D.laTrigger.Caption(), L"1st Schedule");
    EXPECT_TRUE(FormDriver::IsTicked(D.rbSpecialday));
    EXPECT_FALSE(D.ccMonthDays.Enabled());
    EXPECT_EQ(D.ccMonthStart.Selected(), 2u | 16u);
    EXPECT_EQ(D.ccWeekdays.Selected(), 64u);
    EXPECT_TRUE(FormDriver::IsTicked(D.cbJan));
    EXPECT_TRUE(FormDriver::IsTicked(D.cbDec));
    EXPECT_FALSE(FormDriver::IsTicked(D.cbJun));
    FormDriver::Click(D.btnNext);
    EXPECT_TRUE(FormDriver::IsTicked(D.rbAnyUser));
    EXPECT_TRUE(D.edPwd.Visible());
    EXPECT_EQ(D.edUser.Text(), L"PC\\anna");
    FormDriver::Type(D.edPwd, L"secret");
    FormDriver::Click(D.btnNext);
  });
  // Months shown one after the other never pass through an empty choice.
  FDialog->ShowMonths(1);
  FDialog->ShowMonths(64);
  EXPECT_EQ(FDialog->MonthsMask(), 64u);
  // Index 1 opens the only stored task, which comes back as task 0 with its trigger 0.
  const TWizardResult run =
      FDialog->Execute({.Index = 1, .Action = paCorvaneMail, .Path = L"C:\\Jobs", .Task = L"Default"});
  EXPECT_EQ(run.Result, mrOk);
  EXPECT_EQ(run.TaskNr, 0);
  EXPECT_EQ(run.TriggerNr, 0);
  EXPECT_EQ(FDialog->edPwd.Text(), L"");
  const fake::TTriggerData& t = *Stored(L"CorvaneMail-Default")->Definition->Triggers.at(0);
  EXPECT_EQ(t.StartBoundary, L"2026-04-02T08:30:00");
  EXPECT_EQ(t.WeeksOfMonth, 2 | 16);  // the last week is bit 4 of the documented mask
  EXPECT_TRUE(t.RunOnLastWeekOfMonth);
  EXPECT_EQ(t.DaysOfWeek, 1);
  const auto calls = Fake.CallsOf(L"ITaskFolder.RegisterTaskDefinition");
  ASSERT_EQ(calls.size(), 1u);
  // The fifth argument of RegisterTaskDefinition is the password, so the typed one reaches the
  // service.
  EXPECT_EQ(calls[0].Args[4].Value, L"secret");
}

TEST_F(TaskSchedDlg, TheSettingsPageComesFirstAndTestsTheTaskFiles) {
  const std::wstring folder = test::OutputDir();
  // A minimal task file, so the page's test that the file exists can pass.
  test::WriteBytes(folder + L"\\daily.buj", "[Task]\r\n");
  std::wstring arguments;
  OnWizard([&](TTaskScheduleDialog& D) {
    EXPECT_EQ(FormDriver::ActivePage(D.pcWizard), &D.tsProgram);
    EXPECT_FALSE(D.btnBack.Enabled());
    // The file lies in Path, so the field shows its name without the folder.
    EXPECT_EQ(D.paProgram.edTasks.Text(), L"daily.buj");
    // A task file that is not there keeps the page.
    FormDriver::SetText(D.paProgram.edTasks, L"missing.buj");
    // The missing file raises an error prompt, the second kind in the list checked after Execute.
    FormDriver::Click(D.btnNext);
    EXPECT_EQ(FormDriver::ActivePage(D.pcWizard), &D.tsProgram);
    FormDriver::SetText(D.paProgram.edTasks, L"daily.buj");
    FormDriver::Click(D.btnNext);
    EXPECT_EQ(FormDriver::ActivePage(D.pcWizard), &D.tsSchedule);
    EXPECT_TRUE(D.btnBack.Enabled());
    FormDriver::Click(D.btnBack);
    EXPECT_EQ(FormDriver::ActivePage(D.pcWizard), &D.tsProgram);
    // Back is off on the first page again after returning to it.
    EXPECT_FALSE(D.btnBack.Enabled());
    FormDriver::Click(D.btnNext);
    FormDriver::Click(D.btnNext);
    // Back from the account page returns to the kind's page, with Back on.
    FormDriver::Click(D.btnBack);
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsDaily);
    EXPECT_TRUE(D.btnBack.Enabled());
    FormDriver::Click(D.btnNext);
    // Read from the page before Done, so the registered arguments can be compared with what the
    // page built.
    arguments = D.paProgram.TaskArguments();
    FormDriver::Click(D.btnNext);
  });
  EXPECT_EQ(FDialog->Execute({.Index = -1, .Action = paBackup, .Path = folder, .Task = folder + L"\\daily.buj"}).Result,
            mrOk);
  ASSERT_EQ(Prompts.Kinds(), (std::vector<std::wstring>{L"text", L"error"}));
  // rfind from position 0 is a prefix test: the error text starts with this phrase.
  EXPECT_EQ(Prompts.Asked[1].Text.rfind(L"File not found:", 0), 0u);
  const fake::TTaskData* task = Stored(L"Backup-daily");
  ASSERT_NE(task, nullptr);
  // The backup action's task data is just its name.
  EXPECT_EQ(task->Definition->Data, L"Backup");
  EXPECT_EQ(task->Definition->Actions[0]->Arguments, arguments);
  // The arguments start with the full task file, two blanks and /force; the rest is printed if
  // this fails.
  EXPECT_EQ(arguments.rfind(folder + L"\\daily.buj  /force", 0), 0u) << arguments;
}

// A stored task opened and confirmed page by page without a change is
// registered as it was: switches left out stay out, a switch of the user's
// with quotes inside stays whole, a repetition without end stays so.
TEST_F(TaskSchedDlg, AStoredTaskConfirmedUntouchedIsRegisteredAsItWas) {
  const std::wstring folder = test::OutputDir();
  test::WriteBytes(folder + L"\\daily.buj", "[Task]\r\n");
  // The scheduler's own switches come first, then the user's switches, one with quoted blanks
  // inside.
  const std::wstring arguments =
      folder + L"\\daily.buj  /force /startapp:scheduler /prompt:delay /wait:3 /x:\"a b\" /logx:1";
  auto task = std::make_shared<fake::TTaskData>();
  task->Name = L"Backup-daily";
  task->Definition = std::make_shared<fake::TDefinitionData>();
  // An interactive-token logon needs no password, so no prompt at all is expected.
  task->Definition->LogonType = TASK_LOGON_INTERACTIVE_TOKEN;
  auto trigger = std::make_shared<fake::TTriggerData>();
  trigger->Type = TASK_TRIGGER_TIME;
  trigger->StartBoundary = L"2026-04-02T08:30:00";
  // An interval with no duration: a repetition that never ends.
  trigger->Interval = L"PT1H30M";
  task->Definition->Triggers.push_back(trigger);
  auto action = std::make_shared<fake::TActionData>();
  action->Path = L"C:\\Corvane\\Corvane.exe";
  action->Arguments = arguments;
  task->Definition->Actions.push_back(action);
  Fake.Folder(L"\\")->Tasks.push_back(task);
  FScheduler->Refresh();

  OnWizard([&](TTaskScheduleDialog& D) {
    EXPECT_EQ(FormDriver::ActivePage(D.pcWizard), &D.tsProgram);
    // The stored arguments lack /hide, so the box starts unticked for this task.
    EXPECT_FALSE(FormDriver::IsTicked(D.paProgram.cbHide));
    // Only the switches the page does not handle land in the user options, in their stored order.
    EXPECT_EQ(D.paProgram.edUserOptions.Text(), L"/x:\"a b\" /logx:1");
    FormDriver::Click(D.btnNext);
    // A one-time trigger opens the one-time page.
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsOneTime);
    FormDriver::Click(D.btnNext);
    FormDriver::Click(D.btnNext);
  });
  EXPECT_EQ(FDialog->Execute({.Index = 1, .Action = paBackup, .Path = folder}).Result, mrOk);
  EXPECT_TRUE(Prompts.Asked.empty());
  const fake::TDefinitionData& d = *Stored(L"Backup-daily")->Definition;
  EXPECT_EQ(d.Actions.at(0)->Arguments, arguments);
  const fake::TTriggerData& t = *d.Triggers.at(0);
  EXPECT_EQ(t.Interval, L"PT1H30M");
  // The empty duration is kept rather than replaced by an end.
  EXPECT_EQ(t.Duration, L"");

  // A new task still gets the page's defaults.
  test::WriteBytes(folder + L"\\fresh.buj", "[Task]\r\n");
  OnWizard([&](TTaskScheduleDialog& D) {
    // A new backup task ticks Hide by default, which puts /hide between /startapp and /prompt in
    // the arguments.
    EXPECT_TRUE(FormDriver::IsTicked(D.paProgram.cbHide));
    FormDriver::Click(D.btnNext);
    FormDriver::Click(D.btnNext);
    FormDriver::Click(D.btnNext);
  });
  EXPECT_EQ(FDialog->Execute({.Index = -1, .Action = paBackup, .Path = folder, .Task = folder + L"\\fresh.buj"}).Result,
            mrOk);
  const fake::TTaskData* fresh = Stored(L"Backup-fresh");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Definition->Actions.at(0)->Arguments,
            folder + L"\\fresh.buj  /force /startapp:scheduler /hide /prompt:delay /wait:3");
}

// No label stands before the daily start date and time and their own text is
// the date or time they show: a screen reader names them by their hints.
TEST_F(TaskSchedDlg, AScreenReaderNamesTheDailyStartTime) {
  OnWizard([](TTaskScheduleDialog& D) {
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsDaily);
    EXPECT_EQ(test::AccessibleName(D.dpDaily.Handle()), L"Start date");
    EXPECT_EQ(test::AccessibleName(D.tpDaily.Handle()), L"Start time");
  });
  // Nothing presses Done, so the wizard handler's Cancel ends the run.
  EXPECT_EQ(NewMailTask(), mrCancel);
}

TEST_F(TaskSchedDlg, PicturesOfEveryPage) {
  const std::wstring folder = test::OutputDir();
  test::WriteBytes(folder + L"\\daily.buj", "[Task]\r\n");
  const struct {
    const wchar_t* Name;
    int Cycle;  // -1: the next page
  } pages[] = {{L"settings", -2}, {L"daily", -1}, {L"weekly", 1}, {L"monthly", 2},
               {L"onetime", 3},   {L"logon", 4},  {L"wakeup", 5}, {L"account", -1}};
  // Called once per look; the last flag is not used here.
  test::ForEachLook(L"", [&](const std::wstring& Look, int Dpi, bool) {
    // A fresh dialog per look, so the scale is set before the scheduler is bound and nothing
    // carries over from the last look; the assignment destroys the previous dialog.
    FDialog = std::make_unique<TTaskScheduleDialog>();
    FDialog->ChangeDpi(Dpi);
    FDialog->InitTaskScheduler(FScheduler.get());
    OnWizard([&](TTaskScheduleDialog& D) {
      for (const auto& page : pages) {
        if (page.Cycle >= 0) {
          FormDriver::Click(*D.rgCycle.Buttons(page.Cycle));
        } else if (page.Cycle == -1) {
          FormDriver::Click(D.btnNext);
        }
        // One picture file per page and look; a failed save names its page.
        EXPECT_TRUE(test::SettleAndSave(std::wstring(L"tasksched-wizard-") + page.Name + Look)) << page.Name;
      }
    });
    // No Done is pressed, so each look ends with Cancel.
    EXPECT_EQ(
        FDialog->Execute({.Index = -1, .Action = paBackup, .Path = folder, .Task = folder + L"\\daily.buj"}).Result,
        mrCancel);
  });
}

// Everything a registered definition holds that the wizard could change, as
// one text to compare: principal, settings, triggers, actions.
std::wstring Describe(const fake::TDefinitionData& D) {
  // Fields are written in a fixed order, so two definitions compare equal only when every listed
  // field matches, and a failure shows the difference as text; flags print as 0 or 1.
  std::wostringstream s;
  s << L"description " << D.Description << L"; data " << D.Data << L"; author " << D.Author << L"; date " << D.Date
    << L"\nprincipal " << D.UserId << L" logon " << D.LogonType << L" level " << D.RunLevel << L" group " << D.GroupId
    << L"\nsettings demand " << D.AllowDemandStart << L" battery stop " << D.StopIfGoingOnBatteries << L" no start "
    << D.DisallowStartIfOnBatteries << L" hard " << D.AllowHardTerminate << L" missed " << D.StartWhenAvailable
    << L" network " << D.RunOnlyIfNetworkAvailable << L" enabled " << D.Enabled << L" hidden " << D.Hidden << L" idle "
    << D.RunOnlyIfIdle << L" wake " << D.WakeToRun << L" restart " << D.RestartInterval << L"/" << D.RestartCount
    << L" limit " << D.ExecutionTimeLimit << L" delete " << D.DeleteExpiredTaskAfter << L" priority " << D.Priority
    << L" instances " << D.MultipleInstances << L" compatibility " << D.Compatibility;
  // One line per trigger and per action, in stored order, so a reordering also counts as a change.
  for (const auto& t : D.Triggers)
    s << L"\ntrigger " << t->Type << L" id " << t->Id << L" start " << t->StartBoundary << L" end " << t->EndBoundary
      << L" enabled " << t->Enabled << L" limit " << t->ExecutionTimeLimit << L" repeat " << t->Interval << L"/"
      << t->Duration << L" stop " << t->StopAtDurationEnd << L" delay " << t->Delay << L" random " << t->RandomDelay
      << L" user " << t->UserId << L" query " << t->Subscription << L" days " << t->DaysInterval << L" weekdays "
      << t->DaysOfWeek << L" weeks " << t->WeeksInterval << L" weeks of month " << t->WeeksOfMonth << L" last week "
      << t->RunOnLastWeekOfMonth << L" days of month " << t->DaysOfMonth << L" last day " << t->RunOnLastDayOfMonth
      << L" months " << t->MonthsOfYear;
  for (const auto& a : D.Actions)
    s << L"\naction " << a->Type << L" path " << a->Path << L" arguments " << a->Arguments << L" start in "
      << a->WorkingDirectory;
  return s.str();
}

// One stored task of the round-trip tables: what it runs, and its trigger.
struct TStoredTask {
  const char* Name;
  TCvAction Action;
  std::wstring Arguments;
  fake::TTriggerData Trigger;
  // Empty unless a row sets a start-in folder.
  std::wstring WorkDir = L"";
  // The advanced options of the trigger's page are opened on the way and
  // confirmed with OK.
  bool Advanced = false;
};

class TaskSchedDlgRoundTrip : public TaskSchedDlg {
public:
  // The task as the wizard registered it, in the root folder.
  fake::TDefinitionData& Store(const TStoredTask& Row) {
    // Each row starts from an empty root folder, since rows reuse the same task names.
    Fake.Folder(L"\\")->Tasks.clear();
    auto task = std::make_shared<fake::TTaskData>();
    task->Name = Name(Row.Action);
    auto d = std::make_shared<fake::TDefinitionData>();
    d->Description = L"Saved before";
    d->Author = L"anna";
    d->Date = L"2026-03-01T10:00:00";
    d->Data = TaskDataValue(Row.Action, Target(Row.Action));
    d->LogonType = TASK_LOGON_INTERACTIVE_TOKEN;
    // An interactive-token logon for the current account, the same pair the wizard writes when the
    // logged-on user is chosen.
    d->UserId = GetSamUserName();
    d->StartWhenAvailable = true;
    // The row's trigger is copied, so a registration cannot alter the table.
    d->Triggers.push_back(std::make_shared<fake::TTriggerData>(Row.Trigger));
    auto action = std::make_shared<fake::TActionData>();
    // The program beside the running one: the wizard keeps the path as it is.
    action->Path = ExtractFilePath(CurrentWizardHost().ProgramPath) + L"CorvaneSchedule.exe";
    action->Arguments = Row.Arguments;
    action->WorkingDirectory = Row.WorkDir;
    d->Actions.push_back(action);
    task->Definition = d;
    Fake.Folder(L"\\")->Tasks.push_back(task);
    FScheduler->Refresh();
    // Calls, prompts and the advanced flag are reset here, so each row's checks see only what its
    // own wizard run did.
    Fake.ClearCalls();
    Prompts.Asked.clear();
    AdvancedConfirmed = false;
    // The reference stays on the definition stored before the run; a registration may replace the
    // stored task, so callers copy it (Describe or Clone) before Open.
    return *d;
  }
  static std::wstring Name(TCvAction Action) {
    return Action == paSchedule ? L"Schedule-Plan" : L"CorvaneMail-Default";
  }
  static std::wstring Target(TCvAction Action) { return Action == paSchedule ? L"Plan" : L"Default"; }
  // Opens the stored task in the wizard, lets Edit change what it shows
  // first, goes on to the account page and presses Done once; a wizard that
  // stays open then ends with Cancel.
  TModalResult Open(const TStoredTask& Row, std::function<void(TTaskScheduleDialog&)> Edit = nullptr) {
    // The real advanced dialog is shown; OnWizard's handler presses its OK, and the result records
    // whether OK was accepted.
    Prompts.OnAdvancedSchedule = [this](TAdvancedSettings& AdvSet) {
      return AdvancedConfirmed = ShowAdvancedScheduleDialog(AdvSet);
    };
    OnWizard([&](TTaskScheduleDialog& D) {
      if (Row.Advanced) FormDriver::Click(AdvancedButton(D));
      if (Edit) Edit(D);
      // At most three Next presses from wherever Edit left the wizard: settings page, kind page,
      // account page.
      for (int page = 0; page < 3 && FormDriver::ActivePage(D.pcSteps) != &D.tsUser; ++page)
        FormDriver::Click(D.btnNext);
      EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsUser);
      FormDriver::Click(D.btnNext);
      // A Done that was refused leaves the modal result at mrNone; the handler then cancels.
      StayedOpen = D.ModalResult() == mrNone;
    });
    return FDialog->Execute({.Index = 1, .Action = Row.Action, .Path = L"C:\\Jobs", .Task = Target(Row.Action)}).Result;
  }
  // The button of the advanced options on the trigger's page.
  static TLmButton& AdvancedButton(TTaskScheduleDialog& D) {
    TTabSheet* page = FormDriver::ActivePage(D.pcSteps);
    if (page == &D.tsWeekly) return D.btAdvWeekly;
    if (page == &D.tsMonthly) return D.btAdvMonthly;
    if (page == &D.tsOneTime) return D.btAdvOneTime;
    if (page == &D.tsEvent) return D.btAdvEvent;
    // Any other page, the daily one included, falls back to the daily page's button.
    return D.btAdvDaily;
  }
  // Done left the wizard open (the pages were refused).
  bool StayedOpen = false;
  // The advanced options were shown and closed with OK.
  bool AdvancedConfirmed = false;
};

// Every row starts at the same time; monthly kinds get all twelve months (0xFFF), and the weekday
// kind gets weekday mask 2 before Set changes what a row needs.
fake::TTriggerData Trigger(TASK_TRIGGER_TYPE2 Type, std::function<void(fake::TTriggerData&)> Set = nullptr) {
  fake::TTriggerData t;
  t.Type = Type;
  t.StartBoundary = L"2026-04-02T08:30:00";
  t.MonthsOfYear = Type == TASK_TRIGGER_MONTHLY || Type == TASK_TRIGGER_MONTHLYDOW ? 0xFFF : 0;
  t.DaysOfWeek = Type == TASK_TRIGGER_MONTHLYDOW ? 2 : 0;
  if (Set) Set(t);
  return t;
}

// Rows cover the last week and last day alone and beside other choices, an endless repetition, a
// random delay of PT12H30M (12 × 3600 + 30 × 60 = 45000 s), arguments with and without /hide, a
// quoted user switch, an expired end and a start-in folder with blanks.
const TStoredTask kRoundTrips[] = {
    {"monthly by weekday, last week alone", paCorvaneMail, L"/profile:Default",
     Trigger(TASK_TRIGGER_MONTHLYDOW,
             [](fake::TTriggerData& t) {
               // 0x10 is the last week alone, bit 4 as the loaded-trigger test shows.
               t.WeeksOfMonth = 0x10;
               t.RunOnLastWeekOfMonth = true;
             })},
    {"monthly by weekday, second and last week", paCorvaneMail, L"/profile:Default",
     Trigger(TASK_TRIGGER_MONTHLYDOW,
             [](fake::TTriggerData& t) {
               // 0x12 is the second week (0x02) plus the last (0x10).
               t.WeeksOfMonth = 0x12;
               t.RunOnLastWeekOfMonth = true;
             })},
    {"monthly by day, last day alone", paCorvaneMail, L"/profile:Default",
     Trigger(TASK_TRIGGER_MONTHLY,
             [](fake::TTriggerData& t) {
               // Bit 31 of the day mask is the last day; the cast keeps the bit pattern in a LONG.
               t.DaysOfMonth = static_cast<LONG>(0x80000000u);
               t.RunOnLastDayOfMonth = true;
             })},
    {"monthly by day, 15th and last day", paCorvaneMail, L"/profile:Default",
     Trigger(TASK_TRIGGER_MONTHLY,
             [](fake::TTriggerData& t) {
               // Bit 31 for the last day plus 0x4000, bit 14, which is day 15.
               t.DaysOfMonth = static_cast<LONG>(0x80004000u);
               t.RunOnLastDayOfMonth = true;
             })},
    {"daily, every 90 minutes indefinitely, through the advanced options", paCorvaneMail, L"/profile:Default",
     Trigger(TASK_TRIGGER_DAILY, [](fake::TTriggerData& t) { t.Interval = L"PT1H30M"; }), L"", true},
    {"one time, random delay of 45000 s", paCorvaneMail, L"/profile:Default",
     Trigger(TASK_TRIGGER_TIME, [](fake::TTriggerData& t) { t.RandomDelay = L"PT12H30M"; })},
    {"CorvaneMail without /hide", paCorvaneMail, L"/profile:Default /prompt:quiet", Trigger(TASK_TRIGGER_DAILY)},
    {"schedule without /hide", paSchedule, L"Plan  /prompt:delay /wait:3", Trigger(TASK_TRIGGER_DAILY)},
    {"a user switch with quotes beside /logx:1", paSchedule, L"Plan  /hide /prompt:delay /wait:3 /logx:1 /x:\"a b\"",
     Trigger(TASK_TRIGGER_DAILY)},
    {"an end in the past", paCorvaneMail, L"/profile:Default",
     Trigger(TASK_TRIGGER_DAILY,
             [](fake::TTriggerData& t) {
               // The end lies before now; untouched, it must come back as it was, while moving the
               // start past it is refused in the edit test.
               t.StartBoundary = L"2020-01-01T06:00:00";
               t.EndBoundary = L"2021-01-01T06:00:00";
             })},
    {"start-in with blanks", paCorvaneMail, L"/profile:Default", Trigger(TASK_TRIGGER_DAILY),
     L"C:\\Program Files\\Corvane"},
};

// Opened in the wizard and saved without touching anything, every stored
// task is registered again field for field as it was.
TEST_F(TaskSchedDlgRoundTrip, OkWithoutAChangeRegistersTheSameDefinition) {
  for (const TStoredTask& row : kRoundTrips) {
    SCOPED_TRACE(row.Name);
    // Taken before Open, because the registration replaces the stored definition.
    const std::wstring before = Describe(Store(row));
    EXPECT_EQ(Open(row), mrOk);
    // Only rows through the advanced options ask anything; if another prompt appears, its text is
    // printed.
    EXPECT_EQ(Prompts.Kinds(), row.Advanced ? std::vector<std::wstring>{L"advanced"} : std::vector<std::wstring>{})
        << (Prompts.Asked.empty() ? L"" : Prompts.Asked[0].Text);
    EXPECT_EQ(AdvancedConfirmed, row.Advanced);
    // Calls were cleared in Store, so this is the one registration made by this row's Done.
    ASSERT_EQ(Fake.CallsOf(L"ITaskFolder.RegisterTaskDefinition").size(), 1u);
    const fake::TTaskData* task = Stored(Name(row.Action));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(Describe(*task->Definition), before);
  }
}

// The same with one edit each: what the page then shows is what the
// registered task holds, nothing kept from before.
TEST_F(TaskSchedDlgRoundTrip, OneEditRegistersWhatThePageShows) {
  const struct {
    TStoredTask Row;
    std::function<void(TTaskScheduleDialog&)> Edit;
    std::function<void(fake::TDefinitionData&)> Expect;  // on the stored definition; none: nothing registered
    std::wstring Error = L"";
  } cases[] = {
      {{"second week to the last alone", paCorvaneMail, L"/profile:Default",
        Trigger(TASK_TRIGGER_MONTHLYDOW, [](fake::TTriggerData& t) { t.WeeksOfMonth = 0x02; })},
       [](TTaskScheduleDialog& D) { D.ccMonthStart.SetSelected(0x10); },
       [](fake::TDefinitionData& d) {
         d.Triggers[0]->WeeksOfMonth = 0x10;
         d.Triggers[0]->RunOnLastWeekOfMonth = true;
       }},
      {{"second and last week to the last alone", paCorvaneMail, L"/profile:Default",
        Trigger(TASK_TRIGGER_MONTHLYDOW,
                [](fake::TTriggerData& t) {
                  t.WeeksOfMonth = 0x12;
                  t.RunOnLastWeekOfMonth = true;
                })},
       [](TTaskScheduleDialog& D) { D.ccMonthStart.SetSelected(0x10); },
       [](fake::TDefinitionData& d) { d.Triggers[0]->WeeksOfMonth = 0x10; }},
      {{"day 15 to the last alone", paCorvaneMail, L"/profile:Default",
        Trigger(TASK_TRIGGER_MONTHLY, [](fake::TTriggerData& t) { t.DaysOfMonth = 0x4000; })},
       [](TTaskScheduleDialog& D) { D.ccMonthDays.SetSelected(0x80000000u); },
       [](fake::TDefinitionData& d) {
         d.Triggers[0]->DaysOfMonth = static_cast<LONG>(0x80000000u);
         d.Triggers[0]->RunOnLastDayOfMonth = true;
       }},
      {{"another account to the logged-on user", paCorvaneMail, L"/profile:Default", Trigger(TASK_TRIGGER_DAILY)},
       [](TTaskScheduleDialog& D) {
         // Edit walks to the account page itself; Open's loop then finds it there and presses Done
         // at once.
         FormDriver::Click(D.btnNext);
         FormDriver::Click(D.rbLoggedUser);
       },
       [](fake::TDefinitionData& d) {
         d.LogonType = TASK_LOGON_INTERACTIVE_TOKEN;
         d.UserId = GetSamUserName();
       }},
      {{"a start moved past an expired end", paCorvaneMail, L"/profile:Default",
        Trigger(TASK_TRIGGER_DAILY,
                [](fake::TTriggerData& t) {
                  t.StartBoundary = L"2020-01-01T06:00:00";
                  t.EndBoundary = L"2021-01-01T06:00:00";
                })},
       [](TTaskScheduleDialog& D) { FormDriver::SetDate(D.dpDaily, tasktest::At(2026, 4, 2)); },
       nullptr,
       L"The schedule would end (" + DisplayDateTime(tasktest::At(2021, 1, 1, 6, 0), dtpDateTime) +
           L") before it starts (" + DisplayDateTime(tasktest::At(2026, 4, 2, 6, 0), dtpDateTime) +
           L")!\r\nPlease move the start, or the end in the advanced settings."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Row.Name);
    fake::TDefinitionData& stored = Store(c.Row);
    // This row alone starts from a password logon for another account; the definition changed
    // after Store, so the scheduler must refresh to see it.
    if (std::string(c.Row.Name) == "another account to the logged-on user") {
      stored.LogonType = TASK_LOGON_PASSWORD;
      stored.UserId = L"PC\\bob";
      FScheduler->Refresh();
    }
    // Cloned before Open; Expect applies only the edit's effect to the copy, so every other field
    // must come back unchanged.
    auto expected = stored.Clone();
    EXPECT_EQ(Open(c.Row, c.Edit), c.Expect ? mrOk : mrCancel);
    if (!c.Expect) {
      // A refused Done gives only the error prompt; the wizard stays open and is then cancelled,
      // so nothing is registered.
      ASSERT_EQ(Prompts.Kinds(), std::vector<std::wstring>{L"error"});
      EXPECT_EQ(Prompts.Asked[0].Text, c.Error);
      EXPECT_TRUE(StayedOpen);  // the user can move the start or the end
      EXPECT_EQ(Fake.CallsOf(L"ITaskFolder.RegisterTaskDefinition").size(), 0u);
      // The stored task is left as it was before the run.
      EXPECT_EQ(Describe(*Stored(Name(c.Row.Action))->Definition), Describe(*expected));
      continue;
    }
    EXPECT_FALSE(StayedOpen);
    c.Expect(*expected);
    EXPECT_EQ(Describe(*Stored(Name(c.Row.Action))->Definition), Describe(*expected));
  }
}

}  // namespace
