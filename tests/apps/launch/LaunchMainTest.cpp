// CorvaneLaunch's main window in this process on the Xvfb screen, over a
// settings file written beforehand: the groups through the window and back
// into the file on close, new groups and the group list editor, an
// interactive start of the fake engine through the recorded logon start,
// the engine-log lookup, F11, and the pictures in both styles, at 96 and
// 144 dpi, in English and German.
#include "apps/launch/LaunchMain.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "apps/launch/LaunchProgram.h"
#include "archive/IniFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "platform/Forms.h"
#include "tests/support/AccessibleName.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "tests/support/SystemDoubles.h"
#include "tests/support/TestRecord.h"
#include "tests/support/TestSupport.h"
#include "ui/EditHistListDlg.h"
#include "ui/InpText.h"
#include "ui/NewPwdDlg.h"
#include "ui/ShowMessageDlg.h"

namespace {

namespace fs = std::filesystem;

// An empty value passes nullptr, which removes the variable from the process environment instead
// of leaving it set to an empty string; TearDown relies on this to undo the two record variables.
void SetEnv(const wchar_t* Name, const std::wstring& Value) {
  SetEnvironmentVariableW(Name, Value.empty() ? nullptr : Value.c_str());
}

// Each test in a folder of its own: the settings file there (reached by an
// absolute /ini:), task files below it, and a work folder holding the fake
// engine as Corvane.exe made the current folder. Boxes are recorded and
// answered with BoxAnswer; other dialogs go to OnDialog; whatever is left
// open is cancelled.
class LaunchMain : public test::TDialogTest {
protected:
  // The folder is named after the running test and wiped first, so no file from an earlier run can
  // leak in. The fake engine is copied into work, and work becomes the current folder, so the
  // window finds Corvane.exe there. The start test checks exactly that path in Engine.CvPath. The
  // old current folder is kept for TearDown.
  void SetUp() override {
    TDialogTest::SetUp();
    test::InstallSystemDoubles();
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    Root = test::OutputDir() + L"\\main-" + std::wstring(name.begin(), name.end());
    fs::remove_all(fs::path(Root));
    fs::create_directories(fs::path(Root + L"\\work"));
    fs::create_directories(fs::path(Root + L"\\tasks"));
    // FALSE lets the copy overwrite an existing file. The ASSERT stops the test here, since every
    // later step needs the engine in work.
    ASSERT_TRUE(CopyFileW(test::FakeEngine().c_str(), (Root + L"\\work\\Corvane.exe").c_str(), FALSE));
    // The buffer holds MAX_PATH characters, the limit passed to GetCurrentDirectoryW.
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    OldCurrent = current;
    SetCurrentDirectoryW((Root + L"\\work").c_str());
    // Where the window puts its settings file for a folder given by /ini:.
    Ini = LaunchIniName(Root + L"\\", L"", PrgName).IniName;
    // Every modal form is activated first. A message box is recorded into Boxes and answered with
    // BoxAnswer; only a form that is not a box reaches OnDialog. Whatever is still open afterwards
    // is cancelled, so a dialog no test handles cannot block the run.
    Application.OnModalShown = [this](TForm& Form) {
      test::Activate(Form);
      if (!test::AnswerBox(Form, Boxes, BoxAnswer) && OnDialog) OnDialog(Form);
      test::CloseIfOpen(Form, mrCancel);
    };
  }
  // The current folder is restored before the base teardown, and both record variables are cleared
  // so the next test does not inherit them.
  void TearDown() override {
    SetCurrentDirectoryW(OldCurrent.c_str());
    SetEnv(L"CORVANE_TEST_RECORD", L"");
    SetEnv(L"CORVANE_FAKE_RECORD", L"");
    TDialogTest::TearDown();
  }

  // The trailing backslash gives /ini: a folder, the same form passed to LaunchIniName in SetUp,
  // so the window opens the file that Ini names.
  std::vector<std::wstring> Args() const { return {L"/ini:" + Root + L"\\"}; }

  // Writes a minimal task file holding only a [Global] section, so the task exists on disk. It
  // returns the full path, which is what a group stores and what the engine's command line
  // carries.
  std::wstring Task(const std::wstring& Name) {
    const std::wstring path = Root + L"\\tasks\\" + Name;
    test::WriteBytes(path, "[Global]\r\n");
    return path;
  }

  // Besides the settings, this plants a Stale key in Global and a FileManager entry in
  // Applications. The first test then checks that saving drops the Global section but keeps the
  // unrelated Applications section.
  void WriteIni(const TLaunchSettings& Settings) {
    const auto ini = TUnicodeIniFile::CreateForWrite(Ini, false);
    WriteLaunchSettings(*ini, Settings);
    ini->WriteString(L"Global", L"Stale", L"1");
    ini->WriteString(L"Applications", L"FileManager", L"C:\\Tools\\fm.exe");
    ini->UpdateFile();
  }

  // Reads the file back through the same ReadLaunchSettings, so each test compares settings rather
  // than raw keys.
  TLaunchSettings ReadIni() const {
    TLaunchSettings settings;
    ReadLaunchSettings(*TUnicodeIniFile::CreateForRead(Ini), settings);
    return settings;
  }

  // Two groups: "Daily" (fixed password, two tasks, the second unticked)
  // and "Weekly" (prompted, one task).
  TLaunchSettings TwoGroups() {
    // Daily's Delay of 7 turns up as /wait:7 on the engine's command line, and LastTask "Daily"
    // makes the window open on index 0.
    TLaunchSettings settings;
    TTaskProperties daily(L"Daily");
    daily.User = L"OFFICE\\backup";
    daily.Pwd = L"s3cret";
    daily.PwdPrompt = false;
    daily.PlaySound = true;
    daily.Status = gsWaitOnErrors;
    daily.Delay = 7;
    daily.AddTask(Task(L"a.buj"), true);
    daily.AddTask(Task(L"b.buj"), false);
    TTaskProperties weekly(L"Weekly");
    weekly.User = L"archiver";
    weekly.Status = gsNone;
    weekly.AddTask(Task(L"w.buj"), true);
    settings.Groups = {daily, weekly};
    settings.LastTask = L"Daily";
    return settings;
  }

  // WM_ACTIVATE is sent straight to the form, not left to the window manager. The message pump
  // then runs whatever the form does on activation before any check reads a control.
  static void ShowActive(TMainForm& Form) {
    Form.Show();
    SendMessageW(Form.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    Application.ProcessMessages();
  }

  // A choice in the group selector as the list reports a user's choice.
  static void SelectGroup(TMainForm& Form, int Index) {
    // After the index is set, the WM_COMMAND carrying CBN_SELCHANGE with the control's id and
    // handle goes to the combo's parent. The form's change handler therefore runs as it would for
    // a user's choice: it stores the shown group and shows the chosen one.
    Form.cbTasks.SetItemIndex(Index);
    SendMessageW(GetParent(Form.cbTasks.Handle()), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(Form.cbTasks.Handle()), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Form.cbTasks.Handle()));
    Application.ProcessMessages();
  }

  // The selector's item texts, in list order.
  static std::vector<std::wstring> GroupNames(const TMainForm& Form) {
    std::vector<std::wstring> names;
    for (int i = 0; i < Form.cbTasks.ItemCount(); ++i) names.push_back(Form.cbTasks.Item(i));
    return names;
  }

  // Pairs each listed task with its tick, so the list can be compared directly with a group's
  // stored tasks.
  static std::vector<std::pair<std::wstring, bool>> TaskItems(const TMainForm& Form) {
    std::vector<std::pair<std::wstring, bool>> items;
    for (int i = 0; i < Form.lbTasks.ItemCount(); ++i)
      items.emplace_back(Form.lbTasks.Item(i), Form.lbTasks.Checked(i));
    return items;
  }

  // The same pairs taken from a group, in its stored order.
  static std::vector<std::pair<std::wstring, bool>> TaskItems(const TTaskProperties& Group) {
    std::vector<std::pair<std::wstring, bool>> items;
    for (const TGroupTask& task : Group.Tasks) items.emplace_back(task.FileName, task.Enabled);
    return items;
  }

  // Root is this test's folder, Ini the settings file inside it, and OldCurrent the current folder
  // to restore.
  std::wstring Root, Ini, OldCurrent;
  // Boxes collects the text of every box shown. Most tests end by expecting it empty, and a
  // failure prints its contents.
  TModalResult BoxAnswer = mrNone;
  // When empty, a non-box dialog is simply cancelled by the modal hook.
  std::function<void(TForm&)> OnDialog;
  std::vector<std::wstring> Boxes;
};

TEST_F(LaunchMain, GroupsGoThroughTheWindowAndBackIntoTheFileOnClose) {
  const TLaunchSettings written = TwoGroups();
  WriteIni(written);
  // Counts new-password dialogs. The handler types the same text in both fields and confirms, so
  // the password is accepted.
  int passwords = 0;
  OnDialog = [&](TForm& Form) {
    if (auto* pwd = dynamic_cast<TNewPwdDialog*>(&Form)) {
      ++passwords;
      FormDriver::Type(pwd->edtPwd, L"n3w-pass");
      FormDriver::Type(pwd->edtRepPwd, L"n3w-pass");
      FormDriver::Click(pwd->OKBtn);
    }
  };
  {
    // The form lives in its own block, so it is gone before the file is read back below.
    TMainForm form(SettleLaunchStart(Args()));
    ShowActive(form);
    EXPECT_EQ(GroupNames(form), (std::vector<std::wstring>{L"Daily", L"Weekly"}));
    EXPECT_EQ(form.cbTasks.ItemIndex(), 0);
    EXPECT_EQ(form.edAccount.Text(), L"OFFICE\\backup");
    EXPECT_TRUE(form.rbPwdFixed.Checked());
    EXPECT_EQ(form.rgStatus.ItemIndex(), static_cast<int>(gsWaitOnErrors));
    EXPECT_EQ(TaskItems(form), TaskItems(written.Groups[0]));

    // The tick moves with its item.
    form.lbTasks.SetItemIndex(1);
    // Moving b.buj (unticked) above a.buj (ticked) must carry each tick along: the list becomes
    // b.buj unticked, then a.buj ticked.
    FormDriver::Click(form.UpBtn);
    EXPECT_EQ(form.lbTasks.ItemIndex(), 0);
    EXPECT_EQ(TaskItems(form),
              (std::vector<std::pair<std::wstring, bool>>{{written.Groups[0].Tasks[1].FileName, false},
                                                          {written.Groups[0].Tasks[0].FileName, true}}));
    FormDriver::Click(form.UpBtn);  // at the top: nothing
    EXPECT_EQ(form.lbTasks.ItemIndex(), 0);
    // The space key toggles the tick, with no grey state between.
    form.lbTasks.SetFocus();
    // Item 1 is a.buj, ticked, so the first space clears it and the second sets it again, never
    // passing through cbGrayed.
    form.lbTasks.SetItemIndex(1);
    FormDriver::PressKey(VK_SPACE);
    EXPECT_EQ(form.lbTasks.State(1), cbUnchecked);
    FormDriver::PressKey(VK_SPACE);
    EXPECT_EQ(form.lbTasks.State(1), cbChecked);
    // These two edits to Daily must survive the switch to Weekly and back, and then the save.
    FormDriver::SetText(form.edAccount, L"OFFICE\\night");
    form.rgStatus.SetItemIndex(gsCloseAutomatically);

    // Away to Weekly and back: the edits were stored first.
    SelectGroup(form, 1);
    EXPECT_EQ(form.edAccount.Text(), L"archiver");
    EXPECT_TRUE(form.rbPwdPrompt.Checked());
    EXPECT_EQ(TaskItems(form), TaskItems(written.Groups[1]));
    form.lbTasks.SetItemIndex(0);
    FormDriver::Click(form.DownBtn);  // at the end: nothing
    // Opens the password dialog for Weekly, which was prompted. After the confirmed entry the
    // fixed radio button is ticked.
    FormDriver::Click(form.btnUserPwd);
    EXPECT_EQ(passwords, 1);
    EXPECT_TRUE(form.rbPwdFixed.Checked());
    SelectGroup(form, 0);
    EXPECT_EQ(form.edAccount.Text(), L"OFFICE\\night");
    EXPECT_EQ(form.rgStatus.ItemIndex(), static_cast<int>(gsCloseAutomatically));
    EXPECT_FALSE(form.lbTasks.Checked(0));
    EXPECT_TRUE(form.lbTasks.Checked(1));
    // Quitting hides the window and writes the settings file that is read back below.
    FormDriver::Click(form.bbQuit);
    EXPECT_FALSE(form.Visible());
  }
  // No box at all was shown during the edits, the switches or the close.
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);

  const TLaunchSettings read = ReadIni();
  ASSERT_EQ(read.Groups.size(), 2u);
  EXPECT_EQ(read.LastTask, L"Daily");
  const TTaskProperties &daily = read.Groups[0], &weekly = read.Groups[1];
  EXPECT_EQ(daily.User, L"OFFICE\\night");
  // Daily's password was never re-entered, so the original one survives the round trip.
  EXPECT_EQ(daily.Pwd, L"s3cret");
  EXPECT_FALSE(daily.PwdPrompt);
  EXPECT_EQ(daily.Status, static_cast<uint32_t>(gsCloseAutomatically));
  EXPECT_EQ(daily.Delay, 7);
  EXPECT_EQ(TaskItems(daily),
            (std::vector<std::pair<std::wstring, bool>>{{written.Groups[0].Tasks[1].FileName, false},
                                                        {written.Groups[0].Tasks[0].FileName, true}}));
  // Weekly now holds the password typed into the dialog, and it is no longer prompted.
  EXPECT_EQ(weekly.Pwd, L"n3w-pass");
  EXPECT_FALSE(weekly.PwdPrompt);
  EXPECT_EQ(TaskItems(weekly), TaskItems(written.Groups[1]));

  const auto ini = TUnicodeIniFile::CreateForRead(Ini);
  EXPECT_NE(ini->ReadString(GroupSection(0), L"Password", L""), L"s3cret") << "stored encoded";
  // The Stale key planted by WriteIni has gone with its whole section.
  EXPECT_FALSE(ini->SectionExists(L"Global"));
  // The window's size is written on close.
  EXPECT_GT(ini->ReadInteger(L"Config", L"Height", 0), 0);
  EXPECT_GT(ini->ReadInteger(L"Config", L"Width", 0), 0);
  EXPECT_EQ(ini->ReadString(L"Applications", L"FileManager", L""), L"C:\\Tools\\fm.exe");
}

TEST_F(LaunchMain, FixedPasswordCancelledGoesBackToThePrompt) {
  WriteIni(TwoGroups());
  int passwords = 0;
  // The password dialog is only counted, so the modal hook cancels it.
  OnDialog = [&](TForm& Form) {
    if (dynamic_cast<TNewPwdDialog*>(&Form)) ++passwords;
  };
  TMainForm form(SettleLaunchStart(Args()));
  ShowActive(form);
  SelectGroup(form, 1);
  ASSERT_TRUE(form.rbPwdPrompt.Checked());
  // Choosing fixed on a prompted group asks for a password. Once that dialog is cancelled, the
  // choice falls back to prompt.
  FormDriver::Click(form.rbPwdFixed);
  EXPECT_EQ(passwords, 1);
  EXPECT_TRUE(form.rbPwdPrompt.Checked());
  EXPECT_FALSE(form.rbPwdFixed.Checked());

  // A group with a fixed password: the prompt forgets it.
  SelectGroup(form, 0);
  ASSERT_TRUE(form.rbPwdFixed.Checked());
  // Going to prompt and back to fixed asks again. The cancel leaves the group prompted, and
  // storing it then clears the old password.
  FormDriver::Click(form.rbPwdPrompt);
  FormDriver::Click(form.rbPwdFixed);
  EXPECT_EQ(passwords, 2) << "the fixed password is asked for again";
  EXPECT_TRUE(form.rbPwdPrompt.Checked());
  // Called directly because no group switch happens here to store the shown group.
  form.StoreGroup();
  EXPECT_TRUE(form.Settings.Groups[0].Pwd.empty());
  EXPECT_TRUE(form.Settings.Groups[0].PwdPrompt);
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
  form.Hide();
}

TEST_F(LaunchMain, StatusPanelAndDelayFollowTheirControls) {
  WriteIni(TwoGroups());
  TMainForm form(SettleLaunchStart(Args()));
  ShowActive(form);
  // The wait panel shows only for gsCloseAutomatically and gsWaitOnErrors. Each button is found by
  // its status value used as an index.
  const struct {
    TGroupStatus Status;
    bool WaitShown;
  } statuses[] = {{gsNone, false},
                  {gsCloseAutomatically, true},
                  {gsWaitForPrompt, false},
                  {gsWaitOnErrors, true},
                  {gsShowOnErrors, false}};
  for (const auto& s : statuses) {
    SCOPED_TRACE(static_cast<int>(s.Status));
    FormDriver::Click(*form.rgStatus.Buttons(s.Status));
    EXPECT_EQ(form.rgStatus.ItemIndex(), static_cast<int>(s.Status));
    EXPECT_EQ(form.paStat.Visible(), s.WaitShown);
  }

  // TwoGroups never sets ParProc, so Daily starts unticked and both delay controls stay disabled
  // until parallel is ticked.
  ASSERT_FALSE(form.cbParallel.Checked());
  EXPECT_FALSE(form.cbDelay.Enabled());
  EXPECT_FALSE(form.reDelay.Enabled());
  FormDriver::Tick(form.cbParallel, true);
  EXPECT_TRUE(form.cbDelay.Enabled());
  EXPECT_FALSE(form.cbDelay.Checked());
  EXPECT_FALSE(form.reDelay.Enabled());
  FormDriver::Tick(form.cbDelay, true);
  EXPECT_EQ(form.reDelay.Value(), 20) << "ticked at 0 proposes 20 s";
  EXPECT_TRUE(form.reDelay.Enabled());

  // Unticked at 30: the number stays for a later tick, but the group runs
  // without a delay and shows unticked.
  FormDriver::SetText(form.reDelay, L"30");
  FormDriver::Tick(form.cbDelay, false);
  EXPECT_EQ(form.reDelay.Value(), 30);
  EXPECT_FALSE(form.reDelay.Enabled());
  FormDriver::Tick(form.cbParallel, false);
  FormDriver::Tick(form.cbParallel, true);
  EXPECT_FALSE(form.cbDelay.Checked()) << "parallel off and on leaves the tick";
  // Leaving Daily stores it: StartDelay is 0 although the field still reads 30, because the delay
  // tick is off.
  SelectGroup(form, 1);
  EXPECT_EQ(form.Settings.Groups[0].StartDelay, 0);
  SelectGroup(form, 0);
  EXPECT_FALSE(form.cbDelay.Checked());
  // Ticked again with 30, Daily stores 30, and coming back shows both the tick and the number.
  FormDriver::Tick(form.cbDelay, true);
  FormDriver::SetText(form.reDelay, L"30");
  SelectGroup(form, 1);
  EXPECT_EQ(form.Settings.Groups[0].StartDelay, 30);
  SelectGroup(form, 0);
  EXPECT_TRUE(form.cbDelay.Checked());
  EXPECT_EQ(form.reDelay.Value(), 30);
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
  form.Hide();
}

TEST_F(LaunchMain, NewGroupsAndTheGroupListEditorKeepTheShownGroupsEdits) {
  WriteIni(TwoGroups());
  TMainForm form(SettleLaunchStart(Args()));
  ShowActive(form);
  // The handler reads typed when the dialog appears, so changing it between clicks changes the
  // name entered.
  std::wstring typed;
  OnDialog = [&](TForm& Form) {
    if (auto* input = dynamic_cast<TInputTextDialog*>(&Form)) {
      FormDriver::SetText(input->TextFeld, typed);
      FormDriver::Click(input->OKBtn);
    }
  };

  // A new name: a new group, shown; the edit of Daily is kept.
  FormDriver::SetText(form.edAccount, L"OFFICE\\edited");
  // The new group is added at the end (index 2) with no tasks.
  typed = L"Monthly";
  FormDriver::Click(form.bbNewGroup);
  EXPECT_EQ(GroupNames(form), (std::vector<std::wstring>{L"Daily", L"Weekly", L"Monthly"}));
  EXPECT_EQ(form.cbTasks.ItemIndex(), 2);
  EXPECT_EQ(form.lbTasks.ItemCount(), 0);
  EXPECT_EQ(form.Settings.Groups[0].User, L"OFFICE\\edited");

  // A name that is there: asked; No stays, Yes shows that group.
  typed = L"weekly";
  // The typed "weekly" matches the existing "Weekly", so names are compared without case, and the
  // box quotes the typed spelling. With No the shown group stays Monthly (2); with Yes it becomes
  // Weekly (1). Neither answer adds a group.
  const struct {
    TModalResult Answer;
    int Shown;
  } answers[] = {{mrNo, 2}, {mrYes, 1}};
  for (const auto& a : answers) {
    SCOPED_TRACE(a.Answer);
    Boxes.clear();
    BoxAnswer = a.Answer;
    FormDriver::Click(form.bbNewGroup);
    EXPECT_EQ(Boxes, std::vector<std::wstring>{L"Group \"weekly\" already exists - Edit?"});
    EXPECT_EQ(form.cbTasks.ItemIndex(), a.Shown);
    EXPECT_EQ(form.cbTasks.ItemCount(), 3);
  }
  // Reset, so a later box is no longer answered.
  BoxAnswer = mrNone;
  Boxes.clear();

  // The list editor: Weekly renamed, Daily deleted; Weekly's edit is kept.
  FormDriver::SetText(form.edAccount, L"arch2");
  // In the list editor, Edit on item 1 (Weekly) opens the name dialog, where "Weekend" is typed.
  // The selection then moves to item 0 (Daily), which is deleted, so Weekend and Monthly are left.
  OnDialog = [&](TForm& Form) {
    if (auto* input = dynamic_cast<TInputTextDialog*>(&Form)) {
      FormDriver::SetText(input->TextFeld, L"Weekend");
      FormDriver::Click(input->OKBtn);
    } else if (auto* list = dynamic_cast<TEditHistListDialog*>(&Form)) {
      list->lbxStringList.SetItemIndex(1);
      FormDriver::Click(list->btnEdit);
      list->lbxStringList.SetSelected(1, false);
      list->lbxStringList.SetItemIndex(0);
      list->lbxStringList.SetSelected(0, true);
      FormDriver::Click(list->btnDelete);
      FormDriver::Click(list->OKBtn);
    }
  };
  FormDriver::Click(form.bbEditGroups);
  EXPECT_EQ(GroupNames(form), (std::vector<std::wstring>{L"Weekend", L"Monthly"}));
  // Groups[0] is now Weekend, the former Weekly, and it still carries the arch2 edit.
  EXPECT_EQ(form.Settings.Groups[0].User, L"arch2");
  // The account shown belongs to whichever group TaskIndex now points at.
  EXPECT_EQ(form.edAccount.Text(), form.Settings.Groups[static_cast<size_t>(form.TaskIndex)].User);

  // Every group deleted: "New group" comes instead.
  OnDialog = [](TForm& Form) {
    if (auto* list = dynamic_cast<TEditHistListDialog*>(&Form)) {
      for (int i = 0; i < list->lbxStringList.ItemCount(); ++i) list->lbxStringList.SetSelected(i, true);
      FormDriver::Click(list->btnDelete);
      FormDriver::Click(list->OKBtn);
    }
  };
  FormDriver::Click(form.bbEditGroups);
  EXPECT_EQ(GroupNames(form), std::vector<std::wstring>{L"New group"});
  EXPECT_EQ(form.cbTasks.ItemIndex(), 0);
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
  form.Hide();
}

// The start button runs the shown group's fake engine under its account:
// the logon and the engine's command line recorded, the settings saved
// first, and the engine's exit code 4 shown only when the engine's own
// status window does not show errors.
TEST_F(LaunchMain, StartRunsTheGroupUnderItsAccount) {
  // The logon record comes from the system doubles through CORVANE_TEST_RECORD, and the engine
  // record from the fake engine through CORVANE_FAKE_RECORD.
  const std::wstring logon = Root + L"\\logon.txt", engine = Root + L"\\engine.txt";
  SetEnv(L"CORVANE_TEST_RECORD", logon);
  SetEnv(L"CORVANE_FAKE_RECORD", engine);
  // The status picks the /prompt switch. Only gsCloseAutomatically is expected to show a box for
  // exit code 4.
  const struct {
    TGroupStatus Status;
    const wchar_t* Switches;
    std::vector<std::wstring> Boxes;
  } cases[] = {
      {gsWaitOnErrors, L"/prompt:error", {}},
      {gsCloseAutomatically, L"/prompt:delay", {L"Error reported by Corvane: Errors during backup!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Status));
    // Each case starts clean: both record files removed, Boxes emptied and the settings rewritten,
    // so the status saved in the earlier case does not carry over.
    fs::remove(fs::path(logon));
    fs::remove(fs::path(engine));
    Boxes.clear();
    TLaunchSettings settings = TwoGroups();
    WriteIni(settings);
    // The .exitcode file sits next to the ticked task a.buj and holds the exit code the fake
    // engine is to return.
    test::WriteBytes(settings.Groups[0].Tasks[0].FileName + L".exitcode", "4");
    TMainForm form(SettleLaunchStart(Args()));
    ShowActive(form);
    // The engine is found as Corvane.exe in the current work folder.
    ASSERT_EQ(form.Engine.CvPath, Root + L"\\work\\Corvane.exe");
    FormDriver::Click(*form.rgStatus.Buttons(c.Status));
    FormDriver::Click(form.bbStart);

    // Only the ticked a.buj is passed, since b.buj is unticked. /wait:7 comes from Daily's Delay
    // of 7, and the /ini: folder keeps its trailing backslash.
    const std::wstring line = form.Engine.CvPath + L" /startapp:corvanelaunch " + c.Switches + L" /ini:" + Root +
                              L"\\ /wait:7 /force /noaction " + settings.Groups[0].Tasks[0].FileName;
    // "OFFICE\backup" is split into the user backup and the domain OFFICE. The flags field is
    // LOGON_WITH_PROFILE, and the command line appears as test::Recorded formats it.
    EXPECT_EQ(test::FileLines(logon),
              std::vector<std::wstring>{L"CreateProcessWithLogonW\tbackup\tOFFICE\ts3cret\t" +
                                        std::to_wstring(LOGON_WITH_PROFILE) + L"\t" + test::Recorded(line)});
    EXPECT_EQ(test::FileLines(engine), std::vector<std::wstring>{line});
    EXPECT_EQ(Boxes, c.Boxes);
    // The status clicked just before the start is already in the file.
    EXPECT_EQ(ReadIni().Groups[0].Status, static_cast<uint32_t>(c.Status)) << "saved before the run";
    form.Hide();
  }
}

TEST_F(LaunchMain, CloseDuringARunWaitsForItsEnd) {
  const std::wstring engine = Root + L"\\engine.txt";
  SetEnv(L"CORVANE_FAKE_RECORD", engine);
  TLaunchSettings settings = TwoGroups();
  WriteIni(settings);
  // The .sleep file keeps the fake engine running for a while, so the close request arrives
  // mid-run.
  test::WriteBytes(settings.Groups[0].Tasks[0].FileName + L".sleep", "1500");
  TMainForm form(SettleLaunchStart(Args()));
  ShowActive(form);
  // Asked to close once the engine runs; the run pumps the messages.
  const HWND window = form.Handle();
  // The thread waits up to 10000 for the engine's record to appear, then posts WM_CLOSE. It posts
  // rather than sends because the UI thread is busy inside the click.
  std::thread closer([&] {
    test::WaitFor([&] { return test::Exists(engine); }, 10000);
    PostMessageW(window, WM_CLOSE, 0, 0);
  });
  FormDriver::Click(form.bbStart);
  closer.join();
  EXPECT_FALSE(form.Visible()) << "closed after the run";
  // One line shows the engine ran exactly once.
  EXPECT_EQ(test::FileLines(engine).size(), 1u);
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
}

TEST_F(LaunchMain, TheEngineLogOfATaskFile) {
  WriteIni(TwoGroups());
  const std::wstring logs = Root + L"\\logs";
  fs::create_directories(fs::path(logs));
  // Writes a task file whose [Global] LogName holds the given value, which may be empty.
  const auto task = [&](const std::wstring& Name, const std::string& LogName) {
    const std::wstring path = Root + L"\\tasks\\" + Name;
    test::WriteBytes(path, "[Global]\r\nLogName=" + LogName + "\r\n");
    return path;
  };
  TMainForm form(SettleLaunchStart(Args()));
  ShowActive(form);
  const std::wstring suite = GetLogFolder();  // the settings folder's, once the window has read it
  // Traced by case: an empty LogName gives Corvane.log. A relative name joins an existing log
  // folder, or falls back to the settings folder when the log folder is missing or empty. An
  // absolute name stays as it is. %TaskName% becomes the file name without ".buj", so "Nightly
  // run.buj" gives "Nightly run-log.txt". A missing task file gives an empty name.
  const struct {
    const char* Name;
    std::wstring TaskFile, LogDir, Expected;
  } cases[] = {
      {"no log name, an existing log folder", task(L"a.buj", ""), logs, logs + L"\\Corvane.log"},
      {"no log name, no log folder", task(L"a.buj", ""), L"", AddPathDelimiter(suite) + L"Corvane.log"},
      {"relative, an existing log folder", task(L"r.buj", "sub\\r.log"), logs, logs + L"\\sub\\r.log"},
      {"relative, a missing log folder", task(L"s.buj", "s.log"), Root + L"\\gone", AddPathDelimiter(suite) + L"s.log"},
      {"absolute", task(L"x.buj", "D:\\Logs\\x.log"), logs, L"D:\\Logs\\x.log"},
      {"the task's name", task(L"Nightly run.buj", "%TaskName%-log.txt"), logs, logs + L"\\Nightly run-log.txt"},
      {"no task file", Root + L"\\tasks\\gone.buj", logs, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    form.edLogDir.SetText(c.LogDir);
    EXPECT_EQ(form.GetTaskLogName(c.TaskFile), c.Expected);
  }

  // The button follows the group's log folder, whatever the tasks name.
  const struct {
    std::wstring LogDir;
    bool Enabled;
  } folders[] = {{L"", false}, {Root + L"\\gone", false}, {logs, true}};
  for (const auto& f : folders) {
    SCOPED_TRACE(testing::PrintToString(f.LogDir));
    form.Settings.Groups[1].AltLogDir = f.LogDir;
    form.ShowGroup(1);
    EXPECT_EQ(form.bbShowCvLog.Enabled(), f.Enabled);
  }
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
  form.Hide();
}

TEST_F(LaunchMain, F11ReadsOutTheRadioGroupsCaption) {
  WriteIni(TwoGroups());
  TMainForm form(SettleLaunchStart(Args()));
  ShowActive(form);
  // Button 2 lies inside the status radio group. F11 there brings up a box whose text is the
  // group's caption.
  form.rgStatus.Buttons(2)->SetFocus();
  FormDriver::PressKey(VK_F11);
  EXPECT_EQ(Boxes, std::vector<std::wstring>{L"Status window"});
  form.Hide();
}

// A screen reader names an edit by the nearest label before it: the delay
// by its own, not by the account's label further up its panel.
TEST_F(LaunchMain, AScreenReaderNamesTheDelayByItsOwnLabel) {
  WriteIni(TwoGroups());
  TMainForm form(SettleLaunchStart(Args()));
  ShowActive(form);
  // Both names come from the accessibility layer for the edit's window handle, so they reflect the
  // labels as placed on the screen.
  EXPECT_EQ(test::AccessibleName(form.reDelay.Handle()), L"Delay:");
  EXPECT_EQ(test::AccessibleName(form.edAccount.Handle()), L"User account:");
  form.Hide();
}

TEST_F(LaunchMain, PicturesInBothStylesAtTwoDpiInEnglishAndGerman) {
  TLaunchSettings settings;
  TTaskProperties group(L"Documents and mail");
  group.User = L"OFFICE\\backup";
  group.Pwd = L"s3cret";
  group.PwdPrompt = false;
  group.ParProc = true;
  group.StartDelay = 10;
  group.AltLogDir = Root + L"\\tasks";
  group.AddTask(Task(L"Documents.buj"), true);
  group.AddTask(Task(L"Thunderbird mail.buj"), false);
  // Added without Task(), so this task file does not exist on disk.
  group.AddTask(Root + L"\\tasks\\Photos on the NAS.buj", true);
  group.AddTask(Task(L"Settings.buj"), true);
  settings.Groups = {group};
  WriteIni(settings);
  int saved = 0;
  // The callback runs once per look, and a fresh form is built for each one. SettleAndSave reports
  // whether that look's picture was saved.
  test::ForEachLook(L"launch-main", [&](const std::wstring& Look, int Dpi, bool) {
    SCOPED_TRACE(testing::PrintToString(Look));
    TMainForm form(SettleLaunchStart(Args()));
    // The dpi is changed before the window is first shown.
    form.ChangeDpi(Dpi);
    ShowActive(form);
    EXPECT_EQ(form.lbTasks.ItemCount(), 4) << "the missing task stays in the list";
    if (test::SettleAndSave(Look)) ++saved;
    form.Hide();
  });
  // Two styles, two dpi settings and two languages give 8 pictures.
  EXPECT_EQ(saved, 8);
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
}

}  // namespace
