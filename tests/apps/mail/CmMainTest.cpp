// CorvaneMail's main window in this process, over a copy of the Thunderbird
// fixture as the mail client's data folder: the settings written on close,
// the task file read at show and written on quit, the task's controls with
// the password asked for a fixed one, the desktop shortcut and the scheduled
// task (against the in-process task service), F11, and its pictures in both styles,
// at 96 and 144 dpi, in English and German, with every options page.
#include "apps/mail/CmMain.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/mail/MailProgram.h"
#include "archive/IniFileUtils.h"
#include "archive/SelectDlg.h"
#include "foundation/CvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinShell.h"
#include "platform/CommandLine.h"
#include "platform/Forms.h"
#include "platform/Handles.h"
#include "platform/MemIniFile.h"
#include "tasksched/TaskSchedDlg.h"
#include "tasksched/TaskWizard.h"
#include "tasksched/WinTask.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FakeTaskService.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestSupport.h"
#include "ui/DesktopIconDlg.h"
#include "ui/InpText.h"
#include "ui/NewPwdDlg.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMessageDlg.h"

namespace {

namespace fs = std::filesystem;

constexpr const wchar_t* kProfile = L"default-release";

// Sets an environment variable while it lives; the earlier value (or none)
// comes back after.
class TEnvScope {
public:
  TEnvScope(const wchar_t* Name, const std::wstring& Value) : FName(Name) {
    wchar_t buffer[4096];
    const DWORD size = GetEnvironmentVariableW(Name, buffer, 4096);
    FHad = size > 0 && size < 4096;
    if (FHad) FOld.assign(buffer, size);
    SetEnvironmentVariableW(Name, Value.c_str());
  }
  ~TEnvScope() { SetEnvironmentVariableW(FName, FHad ? FOld.c_str() : nullptr); }
  TEnvScope(const TEnvScope&) = delete;
  TEnvScope& operator=(const TEnvScope&) = delete;

private:
  const wchar_t* FName;
  std::wstring FOld;
  bool FHad = false;
};

// A fresh home with the fixture's "install" data folder as .thunderbird
// (profiles default and default-release, relative paths), a work folder
// with an engine file as the current folder, the settings file naming a
// backup folder (no first-start questions) and an empty task folder.
class MailMain : public test::TDialogTest {
protected:
  void SetUp() override {
    TDialogTest::SetUp();
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    Root = test::OutputDir() + L"\\main-" + std::wstring(name.begin(), name.end());
    fs::remove_all(fs::path(Root));
    const std::wstring fixtures = test::Env(L"CORVANE_THUNDERBIRD_FIXTURES");
    ASSERT_FALSE(fixtures.empty());
    fs::create_directories(fs::path(Root + L"\\home"));
    fs::copy(fs::path(fixtures + L"\\install\\Thunderbird"), fs::path(Root + L"\\home\\.thunderbird"),
             fs::copy_options::recursive);
    Home = std::make_unique<TEnvScope>(L"WINEHOMEDIR", Root + L"\\home");
    fs::create_directories(fs::path(Root + L"\\work"));
    test::WriteBytes(Root + L"\\work\\Corvane.exe", "MZ");
    wchar_t current[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, current);
    OldCurrent = current;
    SetCurrentDirectoryW((Root + L"\\work").c_str());
    fs::create_directories(fs::path(Root + L"\\tasks"));
    Ini = Root + L"\\CorvaneMail.ini";
    TaskFile = Root + L"\\tasks\\tb-" + std::wstring(kProfile) + L".buj";
    Backup = Root + L"\\backup";
    const auto ini = TUnicodeIniFile::CreateForWrite(Ini, false);
    ini->WriteString(L"Config", L"BackupDirectory", Backup);
    ini->UpdateFile();
    // Boxes are recorded and answered with Cancel; the password dialog runs
    // OnPassword (none: Cancel).
    Application.OnModalShown = [this](TForm& Form) {
      Shown.push_back(Form.Caption());
      test::Activate(Form);
      if (auto* pwd = dynamic_cast<TNewPwdDialog*>(&Form)) {
        ++Passwords;
        if (OnPassword) OnPassword(*pwd);
      } else if (auto* box = test::AnswerBox(Form, Boxes, mrNone)) {
        BoxTypes.push_back(box->DlgType());
      }
      test::CloseIfOpen(Form, mrCancel);
    };
  }
  void TearDown() override {
    SetCurrentDirectoryW(OldCurrent.c_str());
    Home.reset();
    TDialogTest::TearDown();
  }

  std::vector<std::wstring> Args() const { return {L"/ini:" + Ini, L"/taskdir:" + Root + L"\\tasks", kProfile}; }

  // The window shown and told it is active (there is no window manager).
  static void ShowActive(TMainForm& Form) {
    Form.Show();
    SendMessageW(Form.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    Application.ProcessMessages();
  }

  // A choice in the status list as the list reports a user's choice.
  static void SelectStatus(TMainForm& Form, int Index) {
    Form.cbxStatus.SetItemIndex(Index);
    SendMessageW(GetParent(Form.cbxStatus.Handle()), WM_COMMAND,
                 MAKEWPARAM(GetDlgCtrlID(Form.cbxStatus.Handle()), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(Form.cbxStatus.Handle()));
    Application.ProcessMessages();
  }

  // Types the password twice and clicks OK.
  static std::function<void(TNewPwdDialog&)> EnterPassword(const std::wstring& Password) {
    return [Password](TNewPwdDialog& D) {
      FormDriver::Type(D.edtPwd, Password);
      FormDriver::Type(D.edtRepPwd, Password);
      FormDriver::Click(D.OKBtn);
    };
  }

  std::wstring Root, Ini, TaskFile, Backup, OldCurrent;
  std::unique_ptr<TEnvScope> Home;
  std::function<void(TNewPwdDialog&)> OnPassword;
  int Passwords = 0;
  std::vector<std::wstring> Boxes;
  std::vector<TMsgDialogType> BoxTypes;
  // The captions of the modal windows, in the order they came.
  std::vector<std::wstring> Shown;
};

TEST_F(MailMain, TheSettingsGoToTheIniOnCloseBesideAnUnrelatedSection) {
  {
    const auto ini = TUnicodeIniFile::CreateForWrite(Ini, false);
    ini->WriteString(L"Directories", L"Last", L"C:\\Kept");
    ini->UpdateFile();
  }
  {
    TMainForm form(SettleMailStart(Args()));
    ShowActive(form);
    ASSERT_TRUE(form.Visible());
    EXPECT_EQ(form.leBackupDir.Text(), Backup);
    EXPECT_EQ(form.leMailDir.Text(), L"<Thunderbird>/Profiles/abc.default-release");
    FormDriver::Tick(form.cbCalendar, false);
    FormDriver::SetText(form.reWait, L"12");
    SelectStatus(form, 3);
    form.Close();
  }
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
  const auto ini = TUnicodeIniFile::CreateForRead(Ini);
  EXPECT_EQ(ini->ReadString(L"Config", L"BackupDirectory", L""), Backup);
  EXPECT_EQ(ini->ReadString(L"Config", L"MailProfile", L""), kProfile);
  EXPECT_EQ(ini->ReadInteger(L"Config", L"BackupCalendar", -1), 0);
  EXPECT_EQ(ini->ReadInteger(L"Config", L"WaitTime", -1), 12);
  EXPECT_EQ(ini->ReadInteger(L"Config", L"StatusWindow", -1), 3);
  EXPECT_EQ(ini->ReadString(L"Config", L"ExcludedFiles", L""), L"parent.lock,global-messages-db.sqlite");
  EXPECT_EQ(ini->ReadString(L"Config", L"ExcludedTypes", L""), L"SQLITE-SHM,SQLITE-WAL,LZ4,BAK,LOCK");
  EXPECT_FALSE(ini->ReadString(L"Unicode", L"Program", L"").empty());
  EXPECT_FALSE(ini->ReadString(L"Unicode", L"Version", L"").empty());
  EXPECT_EQ(ini->ReadString(L"Directories", L"Last", L""), L"C:\\Kept");
}

TEST_F(MailMain, TheTaskFileIsShownWithoutAskingForItsPassword) {
  test::WriteBytes(TaskFile,
                   "[Global]\r\nEncrypt=1\r\nFixPassword=1\r\nLogFile=2\r\nSyncMode=1\r\nUseRecycler=1\r\n"
                   "Compress=0\r\n");
  TMainForm form(SettleMailStart(Args()));
  ShowActive(form);
  EXPECT_TRUE(form.gbEncrypt.Checked());
  EXPECT_TRUE(form.cbFixPwd.Checked());
  EXPECT_TRUE(form.cbFixPwd.Enabled());
  EXPECT_TRUE(form.btnCryptPassword.Enabled());
  EXPECT_EQ(form.rgLog.ItemIndex(), 1);
  EXPECT_TRUE(form.cbSync.Checked());
  EXPECT_TRUE(form.cbSyncRecycle.Checked());
  EXPECT_TRUE(form.cbSyncRecycle.Enabled());
  EXPECT_TRUE(form.cbNoComp.Checked());
  EXPECT_EQ(Passwords, 0);
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
  form.Hide();
}

TEST_F(MailMain, SyncStatusAndFixedPasswordControlsFollowEachOther) {
  test::WriteBytes(TaskFile, "[Global]\r\nEncrypt=1\r\nFixPassword=1\r\nSyncMode=1\r\nUseRecycler=1\r\n");
  TMainForm form(SettleMailStart(Args()));
  ShowActive(form);
  FormDriver::Tick(form.cbSync, false);
  EXPECT_FALSE(form.cbSyncRecycle.Enabled());
  EXPECT_FALSE(form.cbSyncRecycle.Checked());

  const struct {
    int Index;
    bool WaitShown;
  } statuses[] = {{0, false}, {1, true}, {2, false}, {3, true}, {4, false}};
  for (const auto& s : statuses) {
    SCOPED_TRACE(s.Index);
    SelectStatus(form, s.Index);
    EXPECT_EQ(form.paStat.Visible(), s.WaitShown);
  }

  // Encryption off and on again: the fixed password it kept can be changed.
  FormDriver::Tick(form.gbEncrypt.CheckBox(), false);
  EXPECT_FALSE(form.cbFixPwd.Enabled());
  EXPECT_FALSE(form.btnCryptPassword.Enabled());
  FormDriver::Tick(form.gbEncrypt.CheckBox(), true);
  EXPECT_TRUE(form.cbFixPwd.Checked());
  EXPECT_TRUE(form.cbFixPwd.Enabled());
  EXPECT_TRUE(form.btnCryptPassword.Enabled());

  FormDriver::Tick(form.cbFixPwd, false);
  EXPECT_FALSE(form.btnCryptPassword.Enabled());
  EXPECT_EQ(Passwords, 0) << "unticking asks nothing";
  form.Hide();
}

// Encryption ticked, then the fixed password ticked: the dialog comes up;
// what it is answered with decides the box and, on quit, the task file.
TEST_F(MailMain, AFixedPasswordIsAskedForAndOnlyAnEnteredOneKeepsTheBoxTicked) {
  struct TCase {
    const char* Name;
    std::function<void(TNewPwdDialog&)> Answer;
    bool Ticked;
  };
  const TCase cases[] = {
      {"cancel", [](TNewPwdDialog& D) { FormDriver::Click(D.CancelBtn); }, false},
      {"empty", EnterPassword(L""), false},
      {"eight characters", EnterPassword(L"Geheim#1"), true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove(fs::path(TaskFile));
    Passwords = 0;
    OnPassword = c.Answer;
    TMainForm form(SettleMailStart(Args()));
    ShowActive(form);
    FormDriver::Tick(form.gbEncrypt.CheckBox(), true);
    EXPECT_TRUE(form.cbFixPwd.Enabled());
    EXPECT_FALSE(form.btnCryptPassword.Enabled());
    FormDriver::Tick(form.cbFixPwd, true);
    EXPECT_EQ(Passwords, 1);
    EXPECT_EQ(form.cbFixPwd.Checked(), c.Ticked);
    EXPECT_EQ(form.btnCryptPassword.Enabled(), c.Ticked);
    FormDriver::Click(form.bbQuit);
    EXPECT_FALSE(form.Visible()) << "quit closes the window";
    const auto task = TUnicodeIniFile::CreateForRead(TaskFile);
    EXPECT_EQ(task->ReadInteger(L"Global", L"Encrypt", -1), 1);
    EXPECT_EQ(task->ReadInteger(L"Global", L"FixPassword", -1), c.Ticked ? 1 : 0);
    EXPECT_EQ(task->ReadString(L"Global", L"Password", L"").empty(), !c.Ticked);
  }
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
}

// However the box is ticked again, by mouse or by the space key, the
// password is asked for: a fixed password is never an empty one.
TEST_F(MailMain, EveryTickOfTheFixedPasswordAsksForIt) {
  TMainForm form(SettleMailStart(Args()));
  ShowActive(form);
  FormDriver::Tick(form.gbEncrypt.CheckBox(), true);
  const struct {
    const char* Name;
    bool Space;
  } ticks[] = {{"mouse", false}, {"mouse again", false}, {"space key", true}};
  int asked = 0;
  for (const auto& t : ticks) {
    SCOPED_TRACE(t.Name);
    if (t.Space) {
      form.cbFixPwd.SetFocus();
      FormDriver::PressKey(VK_SPACE);
    } else {
      FormDriver::Click(form.cbFixPwd);
    }
    EXPECT_EQ(Passwords, ++asked);
    EXPECT_FALSE(form.cbFixPwd.Checked()) << "Cancel leaves it unticked";
    EXPECT_FALSE(form.btnCryptPassword.Enabled());
  }
  FormDriver::Click(form.bbQuit);
  const auto task = TUnicodeIniFile::CreateForRead(TaskFile);
  EXPECT_EQ(task->ReadInteger(L"Global", L"FixPassword", -1), 0);
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
}

TEST_F(MailMain, QuitWritesTheTaskOnlyAfterAChange) {
  {
    TMainForm form(SettleMailStart(Args()));
    ShowActive(form);
    FormDriver::Click(form.bbQuit);
    EXPECT_FALSE(form.Visible());
  }
  EXPECT_FALSE(test::Exists(TaskFile)) << "nothing changed: no task file";
  {
    TMainForm form(SettleMailStart(Args()));
    ShowActive(form);
    FormDriver::Tick(form.cbNoComp, true);
    FormDriver::Click(form.bbQuit);
  }
  const auto task = TUnicodeIniFile::CreateForRead(TaskFile);
  EXPECT_EQ(task->ReadInteger(L"Global", L"Compress", -1), 0);
  EXPECT_EQ(task->ReadString(L"Global", L"Destination", L""), Backup);
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
}

TEST_F(MailMain, TheDesktopShortcutStartsAnUnattendedBackupOfTheProfile) {
  TMainForm form(SettleMailStart(Args()));
  ShowActive(form);
  const std::wstring link = AddPathDelimiter(GetDesktopFolder()) + L"Backup tb-default-release.lnk";
  DeleteFileW(link.c_str());
  int dialogs = 0;
  const auto boxes = Application.OnModalShown;
  Application.OnModalShown = [&](TForm& Form) {
    if (auto* dialog = dynamic_cast<TDesktopIconDialog*>(&Form)) {
      ++dialogs;
      FormDriver::Click(dialog->OKBtn);
      return;
    }
    boxes(Form);
  };
  FormDriver::Click(form.bbBackupShortcut);
  std::wstring target, arguments, folder, description;
  ASSERT_TRUE(ReadShortcut(link, target, arguments, folder, description));
  EXPECT_TRUE(SameFileName(target, ParamStr(0))) << testing::PrintToString(target);
  // The shortcut dialog writes the options back in its own order.
  EXPECT_EQ(arguments, L"default-release /prompt:delay /hide /wait:5 /status:normal /force");
  EXPECT_TRUE(SameFileName(AddPathDelimiter(folder), Root + L"\\tasks\\"));
  EXPECT_EQ(description, L"Thunderbird mail backup: Default user");
  EXPECT_TRUE(test::Exists(TaskFile)) << "the shortcut's backup needs its task";

  // A second shortcut of that name asks first; No leaves the first.
  FormDriver::Click(form.bbBackupShortcut);
  EXPECT_EQ(dialogs, 2);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], L"Replace existing desktop shortcut \"Backup tb-default-release\"?");
  EXPECT_TRUE(test::Exists(link));
  DeleteFileW(link.c_str());
  form.Hide();
}

// A stored destination on a volume no drive carries (the question at start
// answered Cancel): the backup and the desktop shortcut stop by the
// volume's name before any folder, task file, engine or shortcut.
TEST_F(MailMain, AVolumeNoDriveCarriesStopsTheBackupAndTheShortcutByItsName) {
  {
    const auto ini = TUnicodeIniFile::CreateForWrite(Ini, false);
    ini->WriteString(L"Config", L"BackupDirectory", L":NoSuchMedium:\\mail");
    ini->UpdateFile();
  }
  const auto entries = [](const std::wstring& Folder) {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(fs::path(Folder)))
      names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
  };
  // Where the path taken for a folder name would land.
  const std::wstring work = Root + L"\\work", root = fs::path(work).root_path().wstring();
  const std::vector<std::wstring> workBefore = entries(work), rootBefore = entries(root);
  TMainForm form(SettleMailStart(Args()));
  ShowActive(form);
  const std::wstring link = AddPathDelimiter(GetDesktopFolder()) + L"Backup tb-default-release.lnk";
  DeleteFileW(link.c_str());
  const auto boxes = Application.OnModalShown;
  Application.OnModalShown = [&](TForm& Form) {
    if (auto* dialog = dynamic_cast<TDesktopIconDialog*>(&Form)) {
      FormDriver::Click(dialog->OKBtn);
      return;
    }
    boxes(Form);
  };
  for (TLmButton* button : {&form.bbBackup, &form.bbBackupShortcut}) {
    SCOPED_TRACE(testing::PrintToString(button->Name()));
    Boxes.clear();
    FormDriver::Click(*button);
    EXPECT_EQ(Boxes, std::vector<std::wstring>{L"Volume \"NoSuchMedium\" not found!"});
    EXPECT_FALSE(test::Exists(TaskFile));
    EXPECT_FALSE(test::Exists(link));
    EXPECT_EQ(entries(work), workBefore);
    EXPECT_EQ(entries(root), rootBefore);
  }
  form.Hide();
}

TEST_F(MailMain, TheScheduledTaskOfTheProfileIsMadeByTheWizardOrRunEditedAndRemoved) {
  fake::TFakeTaskService service;
  fake::TFakeTaskSchedSystem system{service};
  fake::TSeamScope<ITaskSchedSystem> scope{SetTaskSchedSystem, &system};
  service.AddFolder(L"\\Corvane");
  TMainForm form(SettleMailStart(Args()));
  ASSERT_TRUE(form.Tasks.Scheduler());
  form.Tasks.Scheduler()->SetPath(L"\\Corvane");
  ShowActive(form);
  std::vector<std::wstring> shown;
  const auto boxes = Application.OnModalShown;
  Application.OnModalShown = [&](TForm& Form) {
    if (auto* name = dynamic_cast<TInputTextDialog*>(&Form)) {
      // A new task's wizard asks for its name first.
      shown.push_back(L"wizard: " + name->Caption());
      name->SetModalResult(mrCancel);
    } else if (auto* choice = dynamic_cast<TSelectDialog*>(&Form)) {
      shown.push_back(choice->stCaption.Caption());
      FormDriver::Click(choice->Button(2));  // "Remove"
    } else {
      boxes(Form);
    }
  };
  // No task of the profile yet: the wizard opens for a new one.
  FormDriver::Click(form.bbWinTask);
  EXPECT_EQ(shown, std::vector<std::wstring>{L"wizard: Thunderbird mail backup"}) << testing::PrintToString(Boxes);
  EXPECT_TRUE(test::Exists(TaskFile)) << "the scheduled backup needs its task";

  // With one, the choice of Run, Edit and Remove; Remove deletes it.
  auto task = form.Tasks.Scheduler()->NewTask();
  task->SetUserData(TaskDataValue(paCorvaneMail, kProfile));
  task->NewTrigger(ttDaily);
  task->NewAction(taExec).SetExecPath(L"C:\\Corvane\\CorvaneMail.exe");
  ASSERT_GE(form.Tasks.Scheduler()->TaskFolder()->RegisterTask(L"Mail backup", *task, L"", L""), 0);
  shown.clear();
  FormDriver::Click(form.bbWinTask);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(service.Task(L"\\Corvane\\Mail backup"), nullptr);
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
  form.Hide();
}

// A profile key with a blank stays one argument of the scheduled task's
// command line.
TEST_F(MailMain, TheScheduledTaskOfAProfileWithABlankQuotesTheKey) {
  const std::wstring data = Root + L"\\home\\.thunderbird\\";
  fs::create_directories(fs::path(data + L"Profiles\\my.mails\\mail"));
  test::WriteBytes(data + L"Profiles\\my.mails\\prefs.js", "");
  test::WriteBytes(data + L"profiles.ini",
                   test::ReadBytes(data + L"profiles.ini") +
                       "\r\n[Profile2]\r\nName=my mails\r\nIsRelative=1\r\nPath=Profiles/my.mails\r\n");
  fake::TFakeTaskService service;
  fake::TFakeTaskSchedSystem system{service};
  fake::TSeamScope<ITaskSchedSystem> scope{SetTaskSchedSystem, &system};
  service.AddFolder(L"\\Corvane");
  TMainForm form(SettleMailStart({L"/ini:" + Ini, L"/taskdir:" + Root + L"\\tasks", L"my mails"}));
  ASSERT_TRUE(form.Tasks.Scheduler());
  form.Tasks.Scheduler()->SetPath(L"\\Corvane");
  ShowActive(form);
  ASSERT_EQ(form.MailProfile, L"my mails");
  const auto boxes = Application.OnModalShown;
  Application.OnModalShown = [&](TForm& Form) {
    if (auto* name = dynamic_cast<TInputTextDialog*>(&Form)) {
      name->SetModalResult(mrOk);  // the proposed task name
    } else if (auto* wizard = dynamic_cast<TTaskScheduleDialog*>(&Form)) {
      FormDriver::Click(wizard->btnNext);  // the schedule as proposed
      FormDriver::Click(wizard->btnNext);  // the account as proposed: done
      Application.ProcessMessages();
      if (wizard->ModalResult() == mrNone) wizard->SetModalResult(mrCancel);
    } else {
      boxes(Form);
    }
  };
  FormDriver::Click(form.bbWinTask);
  const fake::TFolderData* folder = service.Folder(L"\\Corvane");
  ASSERT_NE(folder, nullptr);
  ASSERT_EQ(folder->Tasks.size(), 1u) << testing::PrintToString(Boxes);
  const fake::TDefinitionData& task = *folder->Tasks[0]->Definition;
  ASSERT_EQ(task.Actions.size(), 1u);
  EXPECT_TRUE(task.Actions[0]->Arguments.starts_with(L"\"my mails\" /"))
      << testing::PrintToString(task.Actions[0]->Arguments);
  form.Hide();
}

// A shell that reports every file operation as done and does none of them:
// a move that did not bring the profile along. COM interfaces have no
// virtual destructor; the stand-in lives on the stack.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class TIdleFileOperation : public IFileOperation, public WinShellDetail::IFileOperationFactory {
public:
  TIdleFileOperation() : FPrevious(WinShellDetail::SetFileOperationFactory(this)) {}
  ~TIdleFileOperation() override { WinShellDetail::SetFileOperationFactory(FPrevious); }
  TIdleFileOperation(const TIdleFileOperation&) = delete;
  TIdleFileOperation& operator=(const TIdleFileOperation&) = delete;
  HRESULT Create(IFileOperation** Operation) override {
    *Operation = TComPtr<IFileOperation>::Borrow(this).Detach();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    *out = riid == IID_IUnknown || riid == __uuidof(IFileOperation) ? this : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Advise(IFileOperationProgressSink*, DWORD*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetOperationFlags(DWORD) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetProgressMessage(LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetProgressDialog(IOperationsProgressDialog*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetProperties(IPropertyChangeArray*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetOwnerWindow(HWND) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ApplyPropertiesToItem(IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ApplyPropertiesToItems(IUnknown*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RenameItem(IShellItem*, LPCWSTR, IFileOperationProgressSink*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE RenameItems(IUnknown*, LPCWSTR) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE MoveItem(IShellItem*, IShellItem*, LPCWSTR, IFileOperationProgressSink*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveItems(IUnknown*, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE CopyItem(IShellItem*, IShellItem*, LPCWSTR, IFileOperationProgressSink*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CopyItems(IUnknown*, IShellItem*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeleteItem(IShellItem*, IFileOperationProgressSink*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE DeleteItems(IUnknown*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NewItem(IShellItem*, DWORD, LPCWSTR, LPCWSTR, IFileOperationProgressSink*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PerformOperations() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE GetAnyOperationsAborted(BOOL* Aborted) override {
    *Aborted = FALSE;
    return S_OK;
  }

private:
  IFileOperationFactory* FPrevious;
};
#pragma GCC diagnostic pop

// A move the shell reports as done while prefs.js did not arrive points the
// profile nowhere; the next one, done, points the profile's own section at
// the new folder.
TEST_F(MailMain, MovingTheMailDataPointsTheProfileToItsNewFolder) {
  const std::wstring data = Root + L"\\home\\.thunderbird\\";
  const std::wstring old = data + L"Profiles\\abc.default-release";
  const std::wstring moved = Root + L"\\elsewhere\\mail-data";
  TMainForm form(SettleMailStart(Args()));
  ShowActive(form);
  const auto boxes = Application.OnModalShown;
  Application.OnModalShown = [&](TForm& Form) {
    if (auto* folders = dynamic_cast<TShellDirDialog*>(&Form)) {
      folders->cbxSelectedDir.SetText(moved);
      FormDriver::Click(folders->btbOK);
    } else if (auto* box = dynamic_cast<TShowMsgDialog*>(&Form); box && box->DlgType() == mdtConfirm) {
      test::AnswerBox(Form, Boxes, mrYes);
    } else {
      boxes(Form);
    }
  };
  const std::string before = test::ReadBytes(data + L"profiles.ini");
  const std::wstring shown = form.leMailDir.Text();
  {
    TIdleFileOperation shell;
    FormDriver::Click(form.bbMove);
  }
  ASSERT_EQ(Boxes.size(), 2u) << testing::PrintToString(Boxes);
  EXPECT_NE(Boxes[1].find(L"\"" + moved + L"\\prefs.js\" is missing after the move"), std::wstring::npos) << Boxes[1];
  EXPECT_EQ(test::ReadBytes(data + L"profiles.ini"), before);
  EXPECT_EQ(form.leMailDir.Text(), shown);

  // The folder the first move made is empty: the second takes it.
  Boxes.clear();
  FormDriver::Click(form.bbMove);
  ASSERT_GE(Boxes.size(), 2u) << testing::PrintToString(Boxes);
  EXPECT_EQ(Boxes.front(), L"Move mail data of the selected profile to a different location?");
  EXPECT_EQ(Boxes.back(), L"Mail data successfully moved to:\r\n\"" + moved + L"\"");
  EXPECT_TRUE(test::Exists(moved + L"\\prefs.js"));
  EXPECT_TRUE(test::Exists(old)) << "the old folder stays, empty";
  EXPECT_FALSE(test::Exists(old + L"\\prefs.js"));
  const TMemIniFile profiles(data + L"profiles.ini");
  EXPECT_EQ(profiles.ReadString(L"Profile1", L"Path", L""), moved);
  EXPECT_EQ(profiles.ReadString(L"Profile1", L"IsRelative", L""), L"0");
  EXPECT_EQ(form.leMailDir.Text(), moved);
  form.Hide();
}

TEST_F(MailMain, F11ReadsOutTheFocusedControlsHint) {
  TMainForm form(SettleMailStart(Args()));
  ShowActive(form);
  form.bbQuit.SetFocus();
  FormDriver::PressKey(VK_F11);
  EXPECT_EQ(Boxes, std::vector<std::wstring>{L"Quit program and save settings"});
  EXPECT_EQ(BoxTypes, std::vector<TMsgDialogType>{mdtCustom});
  form.Hide();
}

TEST_F(MailMain, PicturesInBothStylesAtTwoDpiInEnglishAndGermanWithEveryOptionsPage) {
  int saved = 0, pages = 0;
  test::ForEachLook(L"", [&](const std::wstring& Look, int Dpi, bool German) {
    SCOPED_TRACE(testing::PrintToString(Look));
    TMainForm form(SettleMailStart(Args()));
    form.ChangeDpi(Dpi);
    ShowActive(form);
    if (test::SettleAndSave(L"mail-main" + Look)) ++saved;
    if (German) {
      // The other pages in the language of the longer captions.
      const std::pair<TTabSheet*, const wchar_t*> others[] = {
          {&form.tsOptions, L"options"}, {&form.tsStatus, L"status"}, {&form.tsSelections, L"selections"}};
      for (const auto& [page, name] : others) {
        EXPECT_TRUE(FormDriver::SelectPage(form.pcOptions, *page));
        EXPECT_EQ(form.pcOptions.ActivePage(), page);
        if (test::SettleAndSave(L"mail-main-" + std::wstring(name) + Look)) ++pages;
      }
    }
    form.Hide();
  });
  EXPECT_EQ(saved, 8);
  EXPECT_EQ(pages, 12);
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
}

// The file view is titled with the profile's label and name, one colon
// between; the log view of a task not saved yet names the log it looked
// for: the one the backup will write.
TEST_F(MailMain, TheFileViewsTitleAndTheMissingLogsNameReadRightInBothLanguages) {
  const struct {
    bool German;
    const wchar_t* Title;
    const wchar_t* NotFound;
  } cases[] = {{false, L"Thunderbird profile: ", L"Log file not found: "},
               {true, L"Thunderbird-Profil: ", L"Protokolldatei nicht gefunden: "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.German ? "German" : "English");
    if (c.German) test::UseGerman();
    Shown.clear();
    Boxes.clear();
    TMainForm form(SettleMailStart(Args()));
    ShowActive(form);
    FormDriver::Click(form.bbShowFiles);
    FormDriver::Click(form.bbShowLog);
    ASSERT_EQ(Shown.size(), 2u) << testing::PrintToString(Shown);
    EXPECT_EQ(Shown[0], c.Title + form.leProfile.Text());
    ASSERT_EQ(Boxes.size(), 1u);
    EXPECT_EQ(Boxes[0], c.NotFound + AddPathDelimiter(GetLogFolder()) + L"tb-" + kProfile + L".log");
    form.Hide();
  }
}

}  // namespace
