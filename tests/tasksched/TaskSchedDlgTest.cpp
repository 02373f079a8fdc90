// The scheduled-task wizard's window, driven from inside its modal loop
// against the in-process service: the pages without tabs, Next, Back, the
// kinds, Done and Cancel, what the pages show of a loaded task and what
// reaches the service, the event query's edit and reset, and a picture of
// every page in both styles, at 96 and 144 dpi, in English and German.
#include "tasksched/TaskSchedDlg.h"

#include "foundation/BuConsts.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>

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
    Fake.AddAccount(L"PC\\anna", L"secret");
    ASSERT_EQ(InitWinTaskScheduler(FScheduler), S_OK);
    FDialog = std::make_unique<TTaskScheduleDialog>();
    FDialog->InitTaskScheduler(FScheduler.get());
  }
  void TearDown() override {
    FDialog.reset();
    FScheduler.reset();
    EXPECT_EQ(fake::TFakeTaskService::LiveObjects(), 0);
    test::TDialogTest::TearDown();
  }
  // Runs Action on the wizard when it is shown; a wizard left open ends with
  // Cancel.
  void OnWizard(std::function<void(TTaskScheduleDialog&)> Action) {
    Application.OnModalShown = [Action](TForm& Form) {
      auto* dialog = dynamic_cast<TTaskScheduleDialog*>(&Form);
      ASSERT_NE(dialog, nullptr);
      Action(*dialog);
      Application.ProcessMessages();
      if (dialog->ModalResult() == mrNone) dialog->SetModalResult(mrCancel);
    };
  }
  TModalResult NewMailTask() {
    return FDialog
        ->Execute({.Index = -1,
                   .Action = paCorvaneMail,
                   .Path = L"C:\\Jobs",
                   .Task = L"Default",
                   .Options = L"/profile:Default"})
        .Result;
  }
  fake::TTaskData* Stored(const std::wstring& Name) { return Fake.Task(L"\\" + Name); }

  fake::TFakeTaskService Fake;
  fake::TFakeTaskSchedSystem FSystem{Fake};
  fake::TSeamScope<ITaskSchedSystem> FScope{SetTaskSchedSystem, &FSystem};
  std::unique_ptr<TWinTaskScheduler> FScheduler;
  TScriptedPrompts Prompts;
  std::unique_ptr<TTaskScheduleDialog> FDialog;
};

TEST_F(TaskSchedDlg, NextBackAndTheKindsLeadThroughThePagesToDone) {
  std::vector<std::wstring> seen;
  OnWizard([&](TTaskScheduleDialog& D) {
    // No page has a tab to click.
    EXPECT_EQ(TabCtrl_GetItemCount(D.pcWizard.Handle()), 0);
    EXPECT_EQ(TabCtrl_GetItemCount(D.pcSteps.Handle()), 0);
    EXPECT_EQ(D.Caption(), L"Windows Scheduled Task Wizard (Thunderbird mail backup)");
    EXPECT_EQ(FormDriver::ActivePage(D.pcWizard), &D.tsSchedule);
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsDaily);
    EXPECT_FALSE(D.btnBack.Enabled());
    EXPECT_EQ(D.laTrigger.Caption(), L"New schedule");
    // The pickers show the suite's formats.
    EXPECT_EQ(D.dpWeekly.Format(), PickerDateFormat);
    EXPECT_EQ(D.tpEvent.Format(), PickerTimeFormat);
    EXPECT_TRUE(FormDriver::IsTicked(D.rbEveryDay));
    EXPECT_FALSE(D.reDays.Enabled());

    FormDriver::Click(*D.rgCycle.Buttons(1));
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsWeekly);
    FormDriver::Tick(D.cbFriday, true);
    FormDriver::Click(*D.rgCycle.Buttons(5));
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsEvent);
    EXPECT_EQ(D.laEvent.Caption(), L"On waking up the computer:");
    EXPECT_TRUE(D.btEventReset.Visible());
    FormDriver::Click(*D.rgCycle.Buttons(4));
    EXPECT_EQ(D.laEvent.Caption(), L"On logon of:");
    EXPECT_FALSE(D.btEventEdit.Visible());
    EXPECT_TRUE(D.laUser.Visible());
    FormDriver::Click(*D.rgCycle.Buttons(1));

    FormDriver::Click(D.btnNext);
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsUser);
    EXPECT_EQ(D.btnNext.Caption(), L"Done");
    EXPECT_TRUE(D.btnBack.Enabled());
    seen.push_back(D.edUser.Text());
    FormDriver::Click(D.btnBack);
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsWeekly);
    EXPECT_EQ(D.btnNext.Caption(), L"Next");
    EXPECT_FALSE(D.btnBack.Enabled());  // no settings page in this run
    FormDriver::Click(D.btnNext);
    FormDriver::SetText(D.leDesc, L"Mail every week");
    FormDriver::Click(D.btnNext);
  });
  EXPECT_EQ(NewMailTask(), mrOk);
  EXPECT_EQ(Prompts.Kinds(), std::vector<std::wstring>{L"text"});
  const fake::TTaskData* task = Stored(L"CorvaneMail-Default");
  ASSERT_NE(task, nullptr);
  const fake::TDefinitionData& d = *task->Definition;
  EXPECT_EQ(d.Description, L"Mail every week");
  EXPECT_EQ(d.Data, L"Corvane-Mail-Default");
  EXPECT_EQ(d.Actions[0]->Arguments, L"/profile:Default");
  ASSERT_EQ(d.Triggers.size(), 1u);
  EXPECT_EQ(d.Triggers[0]->Type, TASK_TRIGGER_WEEKLY);
  EXPECT_EQ(d.Triggers[0]->DaysOfWeek, 2 | 32);  // Monday and Friday
  EXPECT_EQ(FDialog->edPwd.Text(), L"");
}

TEST_F(TaskSchedDlg, CancelOnAnyPageRegistersNothing) {
  const std::function<void(TTaskScheduleDialog&)> pages[] = {
      [](TTaskScheduleDialog&) {},
      [](TTaskScheduleDialog& D) { FormDriver::Click(D.btnNext); },
  };
  for (const auto& toPage : pages) {
    const long before = fake::TFakeTaskService::LiveObjects();
    OnWizard([&](TTaskScheduleDialog& D) {
      toPage(D);
      FormDriver::Click(D.btnCancel);
    });
    EXPECT_EQ(NewMailTask(), mrCancel);
    EXPECT_EQ(Fake.CallsOf(L"ITaskFolder.RegisterTaskDefinition").size(), 0u);
    EXPECT_EQ(fake::TFakeTaskService::LiveObjects(), before);
  }
}

TEST_F(TaskSchedDlg, TheWakeUpQueryIsEditedLineByLineAndResetToTheDefault) {
  std::wstring shown;
  Prompts.OnEditMemoText = [&](std::wstring& Text) {
    shown = Text;
    Text = L"<QueryList>\r\n<Query Id=\"0\"/>\r\n</QueryList>";
    return true;
  };
  Prompts.OnAdvancedSchedule = [](TAdvancedSettings& AdvSet) {
    AdvSet.UseLimit = true;
    AdvSet.MinutesLimit = 90;
    return true;
  };
  OnWizard([&](TTaskScheduleDialog& D) {
    FormDriver::Click(*D.rgCycle.Buttons(5));
    FormDriver::Click(D.btEventEdit);
    EXPECT_EQ(D.Values().Pages.Query, L"<QueryList><Query Id=\"0\"/></QueryList>");
    FormDriver::Click(D.btEventReset);
    EXPECT_EQ(D.Values().Pages.Query, DefaultWakeUpQuery);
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
  EXPECT_EQ(shown, QueryToLines(DefaultWakeUpQuery));
  ASSERT_EQ(Prompts.Kinds(), (std::vector<std::wstring>{L"text", L"memo", L"memo", L"advanced"}));
  EXPECT_EQ(Prompts.Asked[1].Title, L"On waking up the computer:");
  EXPECT_EQ(Prompts.Asked[1].Text, L"Query string to select the event:");
  const fake::TTriggerData& t = *Stored(L"CorvaneMail-Default")->Definition->Triggers.at(0);
  EXPECT_EQ(t.Type, TASK_TRIGGER_EVENT);
  EXPECT_EQ(t.Subscription, L"<QueryList><Query Id=\"0\"/></QueryList>");
  EXPECT_EQ(t.ExecutionTimeLimit, L"PT1H30M");
}

TEST_F(TaskSchedDlg, ALoadedTriggerIsShownOnItsPage) {
  auto task = std::make_shared<fake::TTaskData>();
  task->Name = L"CorvaneMail-Default";
  task->Definition = std::make_shared<fake::TDefinitionData>();
  task->Definition->LogonType = TASK_LOGON_PASSWORD;
  task->Definition->UserId = L"PC\\anna";
  auto trigger = std::make_shared<fake::TTriggerData>();
  trigger->Type = TASK_TRIGGER_MONTHLYDOW;
  trigger->StartBoundary = L"2026-04-02T08:30:45";
  trigger->WeeksOfMonth = 2;
  trigger->RunOnLastWeekOfMonth = true;
  trigger->DaysOfWeek = 1;  // Sunday
  trigger->MonthsOfYear = 1 | 2048;
  task->Definition->Triggers.push_back(trigger);
  auto action = std::make_shared<fake::TActionData>();
  action->Path = L"C:\\Old\\CorvaneMail.exe";
  action->Arguments = L"/profile:Default";
  task->Definition->Actions.push_back(action);
  Fake.Folder(L"\\")->Tasks.push_back(task);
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
  const TWizardResult run =
      FDialog->Execute({.Index = 1, .Action = paCorvaneMail, .Path = L"C:\\Jobs", .Task = L"Default"});
  EXPECT_EQ(run.Result, mrOk);
  EXPECT_EQ(run.TaskNr, 0);
  EXPECT_EQ(run.TriggerNr, 0);
  EXPECT_EQ(FDialog->edPwd.Text(), L"");
  const fake::TTriggerData& t = *Stored(L"CorvaneMail-Default")->Definition->Triggers.at(0);
  EXPECT_EQ(t.StartBoundary, L"2026-04-02T08:30:00");
  EXPECT_EQ(t.WeeksOfMonth, 2);
  EXPECT_TRUE(t.RunOnLastWeekOfMonth);
  EXPECT_EQ(t.DaysOfWeek, 1);
  const auto calls = Fake.CallsOf(L"ITaskFolder.RegisterTaskDefinition");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].Args[4].Value, L"secret");
}

TEST_F(TaskSchedDlg, TheSettingsPageComesFirstAndTestsTheTaskFiles) {
  const std::wstring folder = test::OutputDir();
  test::WriteBytes(folder + L"\\daily.buj", "[Task]\r\n");
  std::wstring arguments;
  OnWizard([&](TTaskScheduleDialog& D) {
    EXPECT_EQ(FormDriver::ActivePage(D.pcWizard), &D.tsProgram);
    EXPECT_FALSE(D.btnBack.Enabled());
    EXPECT_EQ(D.paProgram.edTasks.Text(), L"daily.buj");
    // A task file that is not there keeps the page.
    FormDriver::SetText(D.paProgram.edTasks, L"missing.buj");
    FormDriver::Click(D.btnNext);
    EXPECT_EQ(FormDriver::ActivePage(D.pcWizard), &D.tsProgram);
    FormDriver::SetText(D.paProgram.edTasks, L"daily.buj");
    FormDriver::Click(D.btnNext);
    EXPECT_EQ(FormDriver::ActivePage(D.pcWizard), &D.tsSchedule);
    EXPECT_TRUE(D.btnBack.Enabled());
    FormDriver::Click(D.btnBack);
    EXPECT_EQ(FormDriver::ActivePage(D.pcWizard), &D.tsProgram);
    EXPECT_FALSE(D.btnBack.Enabled());
    FormDriver::Click(D.btnNext);
    FormDriver::Click(D.btnNext);
    // Back from the account page returns to the kind's page, with Back on.
    FormDriver::Click(D.btnBack);
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsDaily);
    EXPECT_TRUE(D.btnBack.Enabled());
    FormDriver::Click(D.btnNext);
    arguments = D.paProgram.TaskArguments();
    FormDriver::Click(D.btnNext);
  });
  EXPECT_EQ(FDialog->Execute({.Index = -1, .Action = paBackup, .Path = folder, .Task = folder + L"\\daily.buj"}).Result,
            mrOk);
  ASSERT_EQ(Prompts.Kinds(), (std::vector<std::wstring>{L"text", L"error"}));
  EXPECT_EQ(Prompts.Asked[1].Text.rfind(L"File not found:", 0), 0u);
  const fake::TTaskData* task = Stored(L"Backup-daily");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->Definition->Data, L"Backup");
  EXPECT_EQ(task->Definition->Actions[0]->Arguments, arguments);
  EXPECT_EQ(arguments.rfind(folder + L"\\daily.buj  /force", 0), 0u) << arguments;
}

// No label stands before the daily start time and its own text is the time
// it shows: a screen reader names it by its hint.
TEST_F(TaskSchedDlg, AScreenReaderNamesTheDailyStartTime) {
  OnWizard([](TTaskScheduleDialog& D) {
    EXPECT_EQ(FormDriver::ActivePage(D.pcSteps), &D.tsDaily);
    EXPECT_EQ(test::AccessibleName(D.tpDaily.Handle()), L"Start time");
  });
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
  test::ForEachLook(L"", [&](const std::wstring& Look, int Dpi, bool) {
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
        EXPECT_TRUE(test::SettleAndSave(std::wstring(L"tasksched-wizard-") + page.Name + Look)) << page.Name;
      }
    });
    EXPECT_EQ(
        FDialog->Execute({.Index = -1, .Action = paBackup, .Path = folder, .Task = folder + L"\\daily.buj"}).Result,
        mrCancel);
  });
}

}  // namespace
