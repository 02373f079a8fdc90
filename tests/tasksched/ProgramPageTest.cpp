// The settings page of the wizard on a form of its own: the model shown in
// the controls and read back, the wait controls and the error-handling
// button following their choices, the fixed parameters and their hint, the
// three buttons with their dialogs answered by script, and pictures in both
// styles, at 96 and 144 dpi, in English and German.
#include "tasksched/ProgramPage.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/PathUtils.h"
#include "platform/CommandLine.h"
#include "platform/Translate.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/tasksched/ScriptedPrompts.h"

namespace {

// TPageForm hosts the page on a dialog-style form whose client area is the page's design size.
class TPageForm : public TForm {
public:
  TPageForm()
      : TForm({.Caption = L"Settings",
               .ClientWidth = TProgramPage::DesignWidth,
               .ClientHeight = TProgramPage::DesignHeight,
               .BorderStyle = bsDialog,
               .Position = poScreenCenter}),
        Page(this) {
    // Page, a member, is built before this body runs, so the page's controls are translated
    // together with the form.
    TranslateComponent(*this);
  }
  TProgramPage Page;
};

// Each test gets a newly shown form whose page holds a backup of a.buj in C:\Jobs\; Prompts
// answers the page's dialogs by script and records what was asked.
class ProgramPage : public test::TDialogTest {
protected:
  void SetUp() override {
    test::TDialogTest::SetUp();
    FForm = std::make_unique<TPageForm>();
    FForm->Show();
    TEngineOptions options;
    options.Path = L"C:\\Jobs\\";
    options.Tasks = L"a.buj";
    // SetOptions gets the defaults of a plain TEngineOptions, apart from Path and Tasks.
    Page().SetOptions(options);
    // Unlike the false, false passed for the schedule below, these two flags leave the task box
    // editable and the task-list and error-action buttons visible.
    Page().SetAction(paBackup, L"Backup", L"Tasks (Backup)", true, true);
  }
  void TearDown() override {
    FForm.reset();
    test::TDialogTest::TearDown();
  }
  TProgramPage& Page() { return FForm->Page; }
  std::unique_ptr<TPageForm> FForm;
  // Prompts lives as long as the fixture, so Asked holds every dialog that a test opens.
  tasktest::TScriptedPrompts Prompts;
};

// The fresh page shows the defaults; edOptions holds the switches without the leading blank, and
// TaskArguments puts the folder and two blanks in front of them.
TEST_F(ProgramPage, TheDefaultsAndTheFixedParameters) {
  TProgramPage& P = Page();
  EXPECT_TRUE(FormDriver::IsTicked(P.cbHide));
  EXPECT_FALSE(FormDriver::IsTicked(P.cbParallel));
  EXPECT_EQ(P.cbxPrompt.ItemIndex(), swCloseAutomatically);
  EXPECT_EQ(FormDriver::Read(P.reWait), L"3");
  EXPECT_TRUE(P.reWait.Enabled());
  EXPECT_EQ(P.cbLog.ItemIndex(), 0);
  EXPECT_EQ(P.cbxPriority.ItemIndex(), tpNormalPriority);
  EXPECT_EQ(P.rgEnd.ItemIndex(), eaNone);
  // The error-action button stays disabled while the end action is eaNone.
  EXPECT_FALSE(P.bbErrorAction.Enabled());
  EXPECT_TRUE(P.edOptions.ReadOnly());
  EXPECT_EQ(FormDriver::Read(P.edOptions), L"/force /startapp:scheduler /hide /prompt:delay /wait:3");
  EXPECT_EQ(FormDriver::Read(P.edTasks), L"a.buj");
  EXPECT_EQ(P.TaskArguments(), L"C:\\Jobs\\a.buj  /force /startapp:scheduler /hide /prompt:delay /wait:3");
}

TEST_F(ProgramPage, ReadArgumentsSetsTheControlsAndTheWaitControlsFollow) {
  TProgramPage& P = Page();
  // One line sets several controls: /ini: goes to edIniFile, and only the quoted unknown switch
  // reaches edUserOptions.
  P.ReadArguments(L"C:\\Jobs\\b.buj /prompt:error /wait:10 /end:sh /speed:fast \"/x:a b\" /ini:C:\\a.ini");
  EXPECT_EQ(P.cbxPrompt.ItemIndex(), swWaitOnErrors);
  EXPECT_EQ(FormDriver::Read(P.reWait), L"10");
  // All four wait controls are enabled together for a prompt that waits on errors.
  for (TControl* control : {static_cast<TControl*>(&P.reWait), static_cast<TControl*>(&P.udWait),
                            static_cast<TControl*>(&P.laWait), static_cast<TControl*>(&P.laSecond)})
    EXPECT_TRUE(control->Enabled()) << testing::PrintToString(control->Name());
  EXPECT_EQ(P.rgEnd.ItemIndex(), eaShutdown);
  EXPECT_EQ(P.cbxPriority.ItemIndex(), tpHighPriority);
  EXPECT_EQ(FormDriver::Read(P.edUserOptions), L"\"/x:a b\"");
  EXPECT_EQ(FormDriver::Read(P.edIniFile), L"C:\\a.ini");
  EXPECT_EQ(FormDriver::Read(P.edTasks), L"b.buj");
  EXPECT_EQ(P.TaskArguments(),
            L"C:\\Jobs\\b.buj  /force /startapp:scheduler /hide /prompt:error /wait:10 /speed:fast "
            L"/ini:C:\\a.ini /end:shutdown \"/x:a b\"");

  // A line without a task file or /speed and /end keeps their earlier values, as edOptions shows
  // next; /wait:x gives 5, but with /prompt:wait the wait controls are disabled and no /wait is
  // written.
  P.ReadArguments(L"/prompt:wait /wait:x");
  EXPECT_FALSE(P.reWait.Enabled());
  EXPECT_FALSE(P.laSecond.Enabled());
  EXPECT_EQ(P.Options().Wait, 5);
  EXPECT_EQ(FormDriver::Read(P.edOptions), L"/force /startapp:scheduler /hide /prompt:wait /speed:fast /end:shutdown");
  // A wait the spin button cannot show is shown, and kept, as its nearest.
  P.ReadArguments(L"/prompt:delay /wait:500");
  EXPECT_EQ(FormDriver::Read(P.reWait), L"99");
  EXPECT_EQ(P.Options().Wait, 99);
}

// The wizard clears the page for a stored task and sets the defaults for a
// new one before it reads the command line in.
TEST_F(ProgramPage, AStoredLineAloneDecidesANewTaskGetsTheDefaults) {
  TProgramPage& P = Page();
  // The ticked box stands in for a value left from an earlier task, which ClearSwitches has to
  // remove.
  FormDriver::Tick(P.cbParallel, true);  // left from an earlier run
  const std::wstring stored = L"C:\\Jobs\\a.buj  /force /startapp:scheduler /prompt:quiet /x:\"a b\" /logx:1";
  P.ClearSwitches();
  P.ReadArguments(stored);
  EXPECT_FALSE(FormDriver::IsTicked(P.cbHide));
  EXPECT_FALSE(FormDriver::IsTicked(P.cbParallel));
  EXPECT_EQ(P.cbxPrompt.ItemIndex(), swNotVisible);
  EXPECT_EQ(FormDriver::Read(P.edUserOptions), L"/x:\"a b\" /logx:1");
  // edOptions shows only the fixed switches; the user's text is kept in edUserOptions.
  EXPECT_EQ(FormDriver::Read(P.edOptions), L"/force /startapp:scheduler /prompt:quiet");
  EXPECT_EQ(P.TaskArguments(), stored);
  // Nothing at all but the task file.
  P.ClearSwitches();
  // With no prompt switch the prompt box has no item (-1) and the wait controls are disabled.
  P.ReadArguments(L"C:\\Jobs\\a.buj");
  EXPECT_EQ(P.cbxPrompt.ItemIndex(), -1);
  EXPECT_FALSE(P.reWait.Enabled());
  EXPECT_EQ(P.TaskArguments(), L"C:\\Jobs\\a.buj  /force /startapp:scheduler");

  // SetDefaults restores the defaults, so a line without switches gets /hide /prompt:delay
  // /wait:3, and the bare a.buj is written with the folder in front.
  P.SetDefaults();
  P.ReadArguments(L"a.buj /o");
  EXPECT_TRUE(FormDriver::IsTicked(P.cbHide));
  EXPECT_EQ(P.TaskArguments(), L"C:\\Jobs\\a.buj  /force /startapp:scheduler /hide /prompt:delay /wait:3 /o");
}

TEST_F(ProgramPage, TheControlsAreReadBack) {
  TProgramPage& P = Page();
  FormDriver::Tick(P.cbHide, false);
  FormDriver::Tick(P.cbParallel, true);
  // rgEnd's buttons are indexed by end action, so this picks the standby button.
  FormDriver::Click(*P.rgEnd.Buttons(eaStandby));
  // The blanks around the typed user text are dropped in the model.
  FormDriver::SetText(P.edUserOptions, L"  /y  ");
  FormDriver::SetText(P.edWorkDir, L"D:\\Work");
  // edOptions follows the controls as they change: no /hide once it is unticked, /parallel once
  // that box is ticked.
  EXPECT_EQ(FormDriver::Read(P.edOptions),
            L"/force /startapp:scheduler /parallel /prompt:delay /wait:3 /suspend:standby");
  const TEngineOptions& options = P.Options();
  EXPECT_FALSE(options.Hide);
  EXPECT_TRUE(options.Parallel);
  EXPECT_EQ(options.EndAction, eaStandby);
  EXPECT_EQ(options.UserOptions, L"/y");
  EXPECT_EQ(options.WorkDir, L"D:\\Work");
  EXPECT_EQ(P.TaskArguments(),
            L"C:\\Jobs\\a.buj  /force /startapp:scheduler /parallel /prompt:delay /wait:3 "
            L"/suspend:standby /y");
}

TEST_F(ProgramPage, ErrorHandlingFollowsTheSubsequentAction) {
  TProgramPage& P = Page();
  // While the end action is eaNone the button is disabled, so clicking it opens no dialog.
  FormDriver::Click(P.bbErrorAction);
  EXPECT_TRUE(Prompts.Asked.empty());
  FormDriver::Click(*P.rgEnd.Buttons(eaShutdown));
  EXPECT_TRUE(P.bbErrorAction.Enabled());
  // The button's hint names the end action it can turn off on errors.
  EXPECT_EQ(P.bbErrorAction.Hint(), L"Disable Shutdown on errors");
  int offered = -1;
  // The script sees the current mask (0 here), replaces it with 6 and accepts, so /erractions:6
  // appears before /end:.
  Prompts.OnErrorAction = [&](int& Mask) {
    offered = Mask;
    Mask = 6;
    return true;
  };
  FormDriver::Click(P.bbErrorAction);
  ASSERT_EQ(Prompts.Kinds(), std::vector<std::wstring>{L"erroraction"});
  // The dialog is asked with the name of the end action as its text.
  EXPECT_EQ(Prompts.Asked[0].Text, L"Shutdown");
  EXPECT_EQ(offered, 0);
  EXPECT_EQ(FormDriver::Read(P.edOptions),
            L"/force /startapp:scheduler /hide /prompt:delay /wait:3 /erractions:6 /end:shutdown");
  // Cancel keeps the mask.
  Prompts.OnErrorAction = [](int& Mask) {
    Mask = 1;
    return false;
  };
  FormDriver::Click(P.bbErrorAction);
  EXPECT_EQ(P.Options().ActErr, 6);
  // Going back to eaNone disables the button and clears its hint.
  FormDriver::Click(*P.rgEnd.Buttons(eaNone));
  EXPECT_FALSE(P.bbErrorAction.Enabled());
  EXPECT_EQ(P.bbErrorAction.Hint(), L"");
}

TEST_F(ProgramPage, TheHintOfTheFixedParametersShowsThemWhenTheyDoNotFit) {
  TProgramPage& P = Page();
  // The hint starts with "Fixed parameters" from the start.
  EXPECT_EQ(P.edOptions.Hint().rfind(L"Fixed parameters", 0), 0u);
  P.ReadArguments(L"/parallel /prompt:silent /erractions:31 /speed:slow /logmode:3 /end:restart");
  // After a long line, the hint shows the whole text of edOptions after "Fixed parameters: ".
  EXPECT_EQ(P.edOptions.Hint(), L"Fixed parameters: " + FormDriver::Read(P.edOptions));
  // With every switch off and a schedule's action, edOptions is empty and the hint has no text
  // after its title.
  TEngineOptions options = P.Options();
  options.CvAction = paSchedule;
  options.Hide = false;
  options.Parallel = false;
  options.Prompt = -1;
  options.ActErr = 0;
  options.Priority = tpNormalPriority;
  options.LogMode = 0;
  options.EndAction = eaNone;
  P.SetOptions(options);
  EXPECT_EQ(FormDriver::Read(P.edOptions), L"");
  EXPECT_EQ(P.edOptions.Hint(), L"Fixed parameters");
}

TEST_F(ProgramPage, TheStartFolderIsChosenInTheFolderDialog) {
  TProgramPage& P = Page();
  // The folder dialog is expected to start from the program's own folder.
  const std::wstring program = ExtractFilePath(ParamStr(0));
  // With no scripted answer the dialog is asked once and the box stays empty.
  FormDriver::Click(P.btWorkDir);
  ASSERT_EQ(Prompts.Kinds(), std::vector<std::wstring>{L"folder"});
  EXPECT_EQ(Prompts.Asked[0].Title, L"Select backup directory");
  EXPECT_EQ(Prompts.LastHome, program);
  EXPECT_EQ(Prompts.LastDir, program);
  EXPECT_EQ(FormDriver::Read(P.edWorkDir), L"");
  Prompts.OnSelectFolder = [](std::wstring& Dir) {
    Dir = L"D:\\Work";
    return true;
  };
  // A chosen folder goes into the box and its hint.
  FormDriver::Click(P.btWorkDir);
  EXPECT_EQ(FormDriver::Read(P.edWorkDir), L"D:\\Work");
  EXPECT_EQ(P.edWorkDir.Hint(), L"D:\\Work");
  // The next time it opens, the dialog starts from the folder in the box.
  FormDriver::Click(P.btWorkDir);
  EXPECT_EQ(Prompts.LastDir, L"D:\\Work");
}

TEST_F(ProgramPage, TheTaskListIsEditedInTheFileListDialog) {
  TProgramPage& P = Page();
  // Two tasks show as a count, and the hint lists their names.
  P.ReadArguments(L"C:\\Jobs\\a.buj \"C:\\Jobs\\b c.buj\"");
  EXPECT_EQ(FormDriver::Read(P.edTasks), L"2 selected tasks");
  EXPECT_EQ(P.edTasks.Hint(), L"a.buj\r\nb c.buj");
  std::vector<std::wstring> offered;
  // The script sees the names without quotes and adds one with a comma.
  Prompts.OnEditFileList = [&](TEntryList& List) {
    for (const TListEntry& entry : List) offered.push_back(entry.Text);
    List.push_back({L"d,e.buj", nullptr});
    return true;
  };
  FormDriver::Click(P.btnEditTaskList);
  ASSERT_EQ(Prompts.Kinds(), std::vector<std::wstring>{L"filelist"});
  EXPECT_EQ(Prompts.Asked[0].Title, L"Edit task list");
  EXPECT_EQ(Prompts.Asked[0].Text, L"Backup task");
  EXPECT_EQ(Prompts.LastDesc, L"Tasks (Backup):");
  EXPECT_EQ(Prompts.LastDir, L"C:\\Jobs\\");
  EXPECT_EQ(Prompts.LastFilter, L"Backup tasks|*.buj");
  EXPECT_EQ(offered, (std::vector<std::wstring>{L"a.buj", L"b c.buj"}));
  // In Tasks, names holding a blank or a comma are quoted, and the whole list is written again
  // with the folder in front of each file.
  EXPECT_EQ(P.Options().Tasks, L"a.buj,\"b c.buj\",\"d,e.buj\"");
  EXPECT_EQ(FormDriver::Read(P.edTasks), L"3 selected tasks");
  EXPECT_EQ(P.TaskArguments(),
            L"C:\\Jobs\\a.buj \"C:\\Jobs\\b c.buj\" \"C:\\Jobs\\d,e.buj\"  /force /startapp:scheduler /hide "
            L"/prompt:delay /wait:3");
  // Cancel leaves the list.
  Prompts.OnEditFileList = [](TEntryList& List) {
    List.clear();
    return false;
  };
  FormDriver::Click(P.btnEditTaskList);
  EXPECT_EQ(P.Options().Tasks, L"a.buj,\"b c.buj\",\"d,e.buj\"");
}

TEST_F(ProgramPage, ATypedTaskListAndTheForwardButtonsTest) {
  TProgramPage& P = Page();
  // CheckTaskFiles shows its message in a prompt of kind "error" and returns false.
  FormDriver::SetText(P.edTasks, L"");
  EXPECT_FALSE(P.CheckTaskFiles());
  ASSERT_EQ(Prompts.Kinds(), std::vector<std::wstring>{L"error"});
  EXPECT_EQ(Prompts.Asked[0].Text, L"No tasks specified!");
  // A bare name is looked up in the folder with the action's extension.
  FormDriver::SetText(P.edTasks, L"missing");
  EXPECT_FALSE(P.CheckTaskFiles());
  EXPECT_EQ(Prompts.Asked.back().Text, L"File not found:\r\nC:\\Jobs\\missing.buj");
  // A schedule's name is not tested, and its box is not for editing here.
  P.SetAction(paSchedule, L"Alternating schedule", L"Name of alternating schedule", false, false);
  EXPECT_TRUE(P.edTasks.ReadOnly());
  EXPECT_FALSE(P.btnEditTaskList.Visible());
  EXPECT_FALSE(P.bbErrorAction.Visible());
  EXPECT_TRUE(P.CheckTaskFiles());
}

TEST_F(ProgramPage, Pictures) {
  // The fixture's form is released, so only the form made for each look is open.
  FForm.reset();
  int saved = 0;
  // ForEachLook calls back once per look with its name, dpi and language; 8 saved pictures are
  // expected, one for each style, dpi and language.
  test::ForEachLook(L"schedsettings", [&](const std::wstring& Name, int Dpi, bool German) {
    TPageForm form;
    // The dpi is changed before the page is filled, so the content is set at the dpi being
    // pictured.
    form.ChangeDpi(Dpi);
    TEngineOptions options;
    options.Path = L"C:\\Jobs\\";
    form.Page.SetAction(paBackup, German ? L"Sicherung" : L"Backup",
                        German ? L"Aufträge (Sicherung)" : L"Tasks (Backup)", true, true);
    form.Page.SetOptions(options);
    form.Page.ReadArguments(L"C:\\Jobs\\a.buj C:\\Jobs\\b.buj /prompt:error /wait:10 /end:shutdown /logmode:2 /x");
    form.Page.edWorkDir.SetText(L"C:\\Users\\Public\\Documents");
    form.Show();
    // Only pictures that were actually saved are counted.
    if (test::SettleAndSave(Name)) ++saved;
  });
  EXPECT_EQ(saved, 8);
}

}  // namespace
