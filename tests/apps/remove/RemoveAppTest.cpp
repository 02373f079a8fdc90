// CorvaneRemove as a process of its own, driven through its real window. The
// program folder is a folder of the test's own holding a copy of the program,
// the fake engine as Corvane.exe and, as the setup's uninstaller, another copy
// of the fake engine named unins000.exe, which records its start. The folders,
// the Startup shortcut and the registry key it removes are the test prefix's;
// whatever of them was there before is set aside and put back afterwards.
#include <windows.h>

#include <knownfolders.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/CvUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinShell.h"
#include "platform/Handles.h"
#include "tests/support/TestSupport.h"
#include "tools/driver/AppDriver.h"

namespace {

namespace fs = std::filesystem;
using driver::TAppProcess;
using driver::TAppWindow;

// The test moves the suite's real settings key to this name while it runs and moves it back
// afterwards.
const wchar_t kSavedKey[] = L"Software\\Corvane6-saved-by-remove-test";

// An empty value passes null, which deletes the variable instead of setting it to an empty string.
void SetEnv(const wchar_t* Name, const std::wstring& Value) {
  SetEnvironmentVariableW(Name, Value.empty() ? nullptr : Value.c_str());
}

// The key is opened read-only under HKEY_CURRENT_USER, so the check itself never creates it.
bool KeyExists(const wchar_t* Key) {
  TRegKey key;
  return RegOpenKeyExW(HKEY_CURRENT_USER, Key, 0, KEY_READ, &key) == ERROR_SUCCESS;
}

// A folder of the prefix moved aside for the test and back afterwards.
class TSetAside {
public:
  // The path may name a file as well, as it does for the Startup shortcut.
  explicit TSetAside(std::wstring Folder) : FFolder(std::move(Folder)), FSaved(FFolder + L".remove-test-saved") {
    // A saved copy that already exists is kept and not overwritten, so the earlier original
    // survives a run that was cut short.
    if (fs::exists(fs::path(FFolder)) && !fs::exists(fs::path(FSaved))) fs::rename(fs::path(FFolder), fs::path(FSaved));
  }
  // Whatever the test or the program left at the path is removed first, so the saved original can
  // be renamed back into place.
  ~TSetAside() {
    std::error_code ec;
    // The error_code overloads keep the destructor from throwing when there is nothing to remove
    // or rename.
    fs::remove_all(fs::path(FFolder), ec);
    if (fs::exists(fs::path(FSaved))) fs::rename(fs::path(FSaved), fs::path(FFolder), ec);
  }
  TSetAside(const TSetAside&) = delete;
  TSetAside& operator=(const TSetAside&) = delete;

private:
  std::wstring FFolder, FSaved;
};

// Moves the key From with its values and subkeys to To.
void MoveKey(const wchar_t* From, const wchar_t* To) {
  // A missing source leaves the destination uncreated, so a later MoveKey back does nothing.
  if (!KeyExists(From)) return;
  {
    TRegKey key;
    // The destination is created or opened, and the whole tree is copied into it before anything
    // at the source is deleted.
    RegCreateKeyExW(HKEY_CURRENT_USER, To, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegCopyTreeW(HKEY_CURRENT_USER, From, key.Get());
  }
  // The two delete calls together leave nothing at From.
  RegDeleteTreeW(HKEY_CURRENT_USER, From);
  RegDeleteKeyW(HKEY_CURRENT_USER, From);
}

// The suite's settings key moved aside and back.
class TKeyAside {
public:
  // Moving the key aside means the program under test only sees a key that Populate made.
  TKeyAside() { MoveKey(CvRegKey, kSavedKey); }
  // Any key the test left is deleted before the saved one returns. If none was saved, the key
  // stays absent.
  ~TKeyAside() {
    RegDeleteTreeW(HKEY_CURRENT_USER, CvRegKey);
    RegDeleteKeyW(HKEY_CURRENT_USER, CvRegKey);
    MoveKey(kSavedKey, CvRegKey);
  }
  TKeyAside(const TKeyAside&) = delete;
  TKeyAside& operator=(const TKeyAside&) = delete;
};

std::wstring Documents() { return GetKnownFolder(FOLDERID_Documents); }
std::wstring AppData() { return GetKnownFolder(FOLDERID_RoamingAppData); }
std::wstring Startup() { return GetKnownFolder(FOLDERID_Startup); }

class RemoveApp : public testing::Test {
protected:
  // Each test gets its own folder named after it, cleared of leftovers from an earlier run. The
  // folder holds a fresh copy of the program named by CORVANE_REMOVE.
  void SetUp() override {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    Root = test::OutputFile(std::wstring(name.begin(), name.end()));
    fs::remove_all(fs::path(Root));
    Program = Root + L"\\prog";
    fs::create_directories(fs::path(Program));
    fs::copy_file(fs::path(test::Env(L"CORVANE_REMOVE")), fs::path(Program + L"\\CorvaneRemove.exe"));
    Record = Root + L"\\record.txt";
    // Copies of the fake engine that start afterwards write their starts to this file, and the
    // tests read it to see whether the uninstaller ran.
    SetEnv(L"CORVANE_FAKE_RECORD", Record);
    SetEnv(L"CORVANE_FAKE_RESIDENT", L"");
    // The known folders must resolve before any path is built on them and handed to the set-aside
    // objects.
    ASSERT_FALSE(Documents().empty());
    ASSERT_FALSE(AppData().empty());
    ASSERT_FALSE(Startup().empty());
    StartupDir = Startup();
    Tasks = Documents() + L"\\Corvane";
    Settings = AppData() + L"\\Corvane6";
    Temp = GetTempFolder() + L"Cv";
    Link = StartupDir + L"\\Corvane.lnk";
    // Every location the program deletes is set aside before any test writes to it.
    Aside.push_back(std::make_unique<TSetAside>(Tasks));
    Aside.push_back(std::make_unique<TSetAside>(Settings));
    Aside.push_back(std::make_unique<TSetAside>(Temp));
    Aside.push_back(std::make_unique<TSetAside>(Link));
    Key = std::make_unique<TKeyAside>();
  }
  // The program and the engine are ended before the folders and the key are put back.
  void TearDown() override {
    Process.reset();
    if (Engine.Valid()) TerminateProcess(Engine.Get(), 1);
    Aside.clear();
    Key.reset();
    SetEnv(L"CORVANE_FAKE_RECORD", L"");
  }

  // What the program removes, each with a file in it.
  void Populate() {
    // Each location gets one file, so "removed" can be checked by existence. The shortcut is a
    // plain file that holds some bytes.
    for (const std::wstring& dir : {Tasks, Settings, Temp, StartupDir}) fs::create_directories(fs::path(dir));
    test::WriteBytes(Tasks + L"\\task.buj", "task");
    test::WriteBytes(Settings + L"\\Corvane.cfg", "cfg");
    test::WriteBytes(Temp + L"\\part.tmp", "tmp");
    test::WriteBytes(Link, "link");
    TRegKey key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, CvRegKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
  }
  void AddEngine() { fs::copy_file(fs::path(test::FakeEngine()), fs::path(Program + L"\\Corvane.exe")); }
  void AddUninstaller() { fs::copy_file(fs::path(test::FakeEngine()), fs::path(Program + L"\\unins000.exe")); }
  // The fake engine running as this user's engine: Resident "1" with its
  // window, "mutex" with the mutex alone.
  void StartResidentEngine(const wchar_t* Resident = L"1") {
    // The child inherits the environment at creation, so the variable is cleared right after.
    // Processes started later do not see it.
    SetEnv(L"CORVANE_FAKE_RESIDENT", Resident);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring line = L"\"" + test::FakeEngine() + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    SetEnv(L"CORVANE_FAKE_RESIDENT", L"");
    CloseHandle(pi.hThread);
    Engine = THandle(pi.hProcess);
    // The engine counts as running once the mutex named after this user's SID can be opened, or up
    // to 10 seconds are spent waiting for it.
    const std::wstring mutexName = L"Corvane-" + GetUserSidString();
    ASSERT_TRUE(
        test::WaitFor([&] { return THandle(OpenMutexW(SYNCHRONIZE, FALSE, mutexName.c_str())).Valid(); }, 10000));
    // Only in mode "1" is there a window to wait for. In "mutex" mode the engine holds the mutex
    // but has no window.
    if (std::wstring(Resident) == L"1") {
      ASSERT_TRUE(test::WaitFor([] { return FindWindowW(L"TInstanceManager", L"Corvane") != nullptr; }, 10000));
    }
  }
  TAppWindow Start() {
    // The call waits for the main window titled "Uninstall Corvane" and returns it for the test to
    // drive.
    Process = std::make_unique<TAppProcess>(L"\"" + Program + L"\\CorvaneRemove.exe\"", Program);
    return Process->WaitForWindow(L"Uninstall Corvane");
  }
  // Closes the next message box; its text.
  std::wstring CloseMessage() {
    // The call waits until the box has gone, so the next call cannot find the same box again.
    const TAppWindow box = Process->WaitForControl(L"stInfo");
    const std::wstring text = box.Text(L"stInfo");
    box.Click(L"btClose");
    box.WaitGone();
    return text;
  }

  std::wstring Root, Program, Record, Tasks, Settings, Temp, StartupDir, Link;
  std::vector<std::unique_ptr<TSetAside>> Aside;
  std::unique_ptr<TKeyAside> Key;
  std::unique_ptr<TAppProcess> Process;
  THandle Engine{nullptr};
};

// Two cases share one fixture, so each case first clears the engine, the uninstaller and the
// record left by the case before.
TEST_F(RemoveApp, UninstallStopsTheEngineRemovesTheSuitesTracesAndStartsTheUninstaller) {
  const struct {
    const char* Name;
    bool Tasks, Settings;
  } cases[] = {{"both ticked", true, true}, {"both clear", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(fs::path(Program + L"\\Corvane.exe"));
    // The uninstaller of the case before may still be ending on a busy machine.
    const std::wstring uninstaller = Program + L"\\unins000.exe";
    // The removal is retried for up to 10 seconds while the earlier uninstaller copy may still
    // hold its file.
    ASSERT_TRUE(test::WaitFor(
        [&] {
          std::error_code ec;
          fs::remove(fs::path(uninstaller), ec);
          return !test::Exists(uninstaller);
        },
        10000));
    fs::remove_all(fs::path(Record));
    AddEngine();
    AddUninstaller();
    Populate();
    StartResidentEngine();
    const TAppWindow window = Start();
    // Both check boxes start clear, whatever was ticked in the case before.
    EXPECT_FALSE(window.Ticked(L"cbDelTasks"));
    EXPECT_FALSE(window.Ticked(L"cbDelSettings"));
    window.Tick(L"cbDelTasks", c.Tasks);
    window.Tick(L"cbDelSettings", c.Settings);
    window.Click(L"UninstBtn");
    EXPECT_EQ(CloseMessage(), L"Corvane was terminated!");
    EXPECT_EQ(Process->WaitForExit(), 0u);
    // The resident engine must end within 5 seconds after the program reports it terminated. The
    // exit code 4 is the one the test expects from it.
    ASSERT_EQ(WaitForSingleObject(Engine.Get(), 5000), WAIT_OBJECT_0);
    DWORD engineExit = 0;
    GetExitCodeProcess(Engine.Get(), &engineExit);
    EXPECT_EQ(engineExit, 4u);
    Engine = THandle(nullptr);

    // The shortcut, the temp folder and the settings key go in both cases, while the tasks and
    // settings files depend on their check boxes.
    EXPECT_FALSE(test::Exists(Link));
    EXPECT_EQ(test::Exists(Tasks + L"\\task.buj"), !c.Tasks);
    EXPECT_EQ(test::Exists(Tasks), !c.Tasks);
    EXPECT_EQ(test::Exists(Settings + L"\\Corvane.cfg"), !c.Settings);
    EXPECT_FALSE(test::Exists(Temp));
    EXPECT_FALSE(KeyExists(CvRegKey));
    // The uninstaller may start only after the program has exited, so the record is polled for its
    // name.
    ASSERT_TRUE(
        test::WaitFor([&] { return test::ReadUtf8File(Record).find(L"unins000.exe") != std::wstring::npos; }, 10000))
        << testing::PrintToString(test::ReadUtf8File(Record));
  }
}

// A settings folder set by the IniPath value in the registry is left alone even with settings
// ticked. Only the default Settings folder is removed.
TEST_F(RemoveApp, ASettingsFolderNamedByIniPathIsNeverTouched) {
  AddEngine();
  AddUninstaller();
  Populate();
  const std::wstring elsewhere = Root + L"\\elsewhere\\";
  fs::create_directories(fs::path(elsewhere));
  test::WriteBytes(elsewhere + L"Corvane.cfg", "mine");
  {
    TRegKey key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, CvRegKey, 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    // The size passed includes the terminating null character.
    RegSetValueExW(key.Get(), L"IniPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(elsewhere.c_str()),
                   static_cast<DWORD>((elsewhere.size() + 1) * sizeof(wchar_t)));
  }

  const TAppWindow window = Start();
  window.Tick(L"cbDelSettings", true);
  window.Click(L"UninstBtn");
  EXPECT_EQ(Process->WaitForExit(), 0u);
  EXPECT_EQ(test::ReadBytes(elsewhere + L"Corvane.cfg"), "mine");
  EXPECT_FALSE(test::Exists(Settings));
}

// Populate runs again in each case; since nothing is deleted, the files it writes are already
// there.
TEST_F(RemoveApp, LeavingInAnyOtherWayIsCancelAndChangesNothing) {
  AddEngine();
  AddUninstaller();
  const struct {
    const char* Name;
    int Way;
  } cases[] = {{"Cancel", 0}, {"Esc", 1}, {"close box", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Populate();
    const TAppWindow window = Start();
    window.Tick(L"cbDelTasks", true);
    window.Tick(L"cbDelSettings", true);
    if (c.Way == 0) window.Click(L"CancelBtn");
    if (c.Way == 1) window.PressKey(L"cbDelTasks", VK_ESCAPE);
    if (c.Way == 2) window.Close();
    // Exit code 1 marks a cancel. The record file must be absent, because no copy of the fake
    // engine started.
    EXPECT_EQ(Process->WaitForExit(), 1u);
    for (const std::wstring& file : {Tasks + L"\\task.buj", Settings + L"\\Corvane.cfg", Temp + L"\\part.tmp", Link})
      EXPECT_TRUE(test::Exists(file)) << testing::PrintToString(file);
    EXPECT_TRUE(KeyExists(CvRegKey));
    EXPECT_FALSE(test::Exists(Record));
  }
}

// With a part missing the main window never shows, so the process is started directly and only its
// message boxes are read, in order.
TEST_F(RemoveApp, WithoutEngineOrUninstallerItSaysSoAndEnds) {
  const struct {
    bool Engine, Uninstaller;
    std::vector<std::wstring> Messages;
  } cases[] = {
      {false, true, {L"\"Corvane.exe\" not found on this system!"}},
      {true, false, {L"Uninstaller not found!"}},
      {false, false, {L"\"Corvane.exe\" not found on this system!", L"Uninstaller not found!"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Messages));
    fs::remove_all(fs::path(Program + L"\\Corvane.exe"));
    fs::remove_all(fs::path(Program + L"\\unins000.exe"));
    if (c.Engine) AddEngine();
    if (c.Uninstaller) AddUninstaller();
    Process = std::make_unique<TAppProcess>(L"\"" + Program + L"\\CorvaneRemove.exe\"", Program);
    std::vector<std::wstring> shown;
    for (size_t i = 0; i < c.Messages.size(); ++i) shown.push_back(CloseMessage());
    EXPECT_EQ(shown, c.Messages);
    EXPECT_EQ(Process->WaitForExit(), 0u);
  }
}

TEST_F(RemoveApp, AnEngineWithoutItsWindowIsReportedAndNothingIsDeleted) {
  AddEngine();
  AddUninstaller();
  Populate();
  // Only the mutex is held here, so the program finds an engine running but no window to close.
  StartResidentEngine(L"mutex");

  const TAppWindow window = Start();
  window.Tick(L"cbDelTasks", true);
  window.Click(L"UninstBtn");
  const std::wstring text = CloseMessage();
  EXPECT_NE(text.find(L"window was not found"), std::wstring::npos) << testing::PrintToString(text);
  // After the report the window stays open and nothing has been deleted, so the user can still
  // cancel.
  EXPECT_TRUE(window.Exists());
  EXPECT_TRUE(test::Exists(Tasks + L"\\task.buj"));
  EXPECT_TRUE(test::Exists(Link));
  EXPECT_TRUE(KeyExists(CvRegKey));
  window.Click(L"CancelBtn");
  EXPECT_EQ(Process->WaitForExit(), 1u);
  // The record may exist here, but it must not name the uninstaller.
  EXPECT_FALSE(test::Exists(Record) && test::ReadUtf8File(Record).find(L"unins000") != std::wstring::npos);
}

}  // namespace
