// CorvaneMail's test build as a process of its own, driven through its real
// window by the design names of its controls. The program reads the mail
// client's data folder below WINEHOMEDIR, which Wine sets anew in every
// process from the Linux home it was started with: a child never gets
// another value from this process. Each test therefore puts a copy of a
// Thunderbird fixture as .thunderbird into the home of the test session
// (marked as the test's, and taken away again), with the fake engine as
// Corvane.exe in the program's current folder, and its settings file and
// task folder in the test's output. The engine and the recorders of the end
// actions append to one record file, so the record shows the order of lock,
// engine and shutdown.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archive/IniFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinShell.h"
#include "platform/Handles.h"
#include "platform/MemIniFile.h"
#include "tests/support/AccessibleName.h"
#include "tests/support/TestRecord.h"
#include "tests/support/TestSupport.h"
#include "tools/driver/AppDriver.h"

namespace {

namespace fs = std::filesystem;
using driver::AnswerMessage;
using driver::TAppProcess;
using driver::TAppWindow;

const std::wstring kProfile = L"only-one";
// How the window shows the default profile, the only one of the fixture.
const std::wstring kShownProfile = L"Default user";
// SHTDN_REASON_FLAG_PLANNED as the recorder writes it.
const std::wstring kPlanned = std::to_wstring(SHTDN_REASON_FLAG_PLANNED);

// A file that marks a data folder as one of these tests: only such a folder
// is ever removed.
const wchar_t kMark[] = L"corvane-mail-app-test";

std::wstring Program() { return test::Env(L"CORVANE_MAIL"); }

// The home folder every Wine process of the session gets.
std::wstring SessionHome() {
  std::wstring home = test::Env(L"WINEHOMEDIR");
  if (home.starts_with(L"\\??\\")) home.erase(0, 4);
  return home;
}

// Removes the data folder when one of these tests made it; false when it
// is someone else's.
bool RemoveTestDataFolder(const std::wstring& Folder) {
  if (!fs::exists(fs::path(Folder))) return true;
  if (!fs::exists(fs::path(Folder + L"\\" + kMark))) return false;
  fs::remove_all(fs::path(Folder));
  return true;
}

void SetEnv(const wchar_t* Name, const std::wstring& Value) {
  ASSERT_TRUE(SetEnvironmentVariableW(Name, Value.empty() ? nullptr : Value.c_str()));
}

std::wstring IniValue(const std::wstring& File, const std::wstring& Section, const std::wstring& Key) {
  return TUnicodeIniFile::CreateForRead(File)->ReadString(Section, Key, L"<missing>");
}

class MailApp : public testing::Test {
protected:
  // A fresh home with the fixture case's data folder, the work folder with
  // the fake engine, the task folder and the record file.
  void SetUp() override {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    Root = test::OutputFile(std::wstring(name.begin(), name.end()));
    fs::remove_all(fs::path(Root));
    Home = SessionHome();
    ASSERT_FALSE(Home.empty());
    MailData = Home + L"\\.thunderbird";
    ASSERT_TRUE(RemoveTestDataFolder(MailData))
        << "a data folder that is not the test's: " << testing::PrintToString(MailData);
    Work = Root + L"\\work";
    Tasks = Root + L"\\tasks";
    Dest = Root + L"\\dest";
    Ini = Root + L"\\CorvaneMail.ini";
    Record = Root + L"\\record.txt";
    fs::create_directories(fs::path(Work));
    fs::create_directories(fs::path(Tasks));
    fs::create_directories(fs::path(Dest));
    UseFixture(L"single");
    fs::copy_file(fs::path(test::FakeEngine()), fs::path(Work + L"\\Corvane.exe"));
    ProfileDir = MailData + L"\\Profiles\\only.one";
    TaskFile = Tasks + L"\\tb-" + kProfile + L".buj";
    Engine = Work + L"\\Corvane.exe";
    SetEnv(L"CORVANE_TEST_RECORD", Record);
    SetEnv(L"CORVANE_FAKE_RECORD", Record);
    SetEnv(L"CORVANE_FAKE_EXIT", L"");
    SetEnv(L"CORVANE_FAKE_SLEEP_MS", L"");
  }
  void TearDown() override {
    Process.reset();
    if (!MailData.empty()) RemoveTestDataFolder(MailData);
    for (const wchar_t* name : {L"CORVANE_TEST_RECORD", L"CORVANE_FAKE_RECORD", L"CORVANE_FAKE_EXIT",
                                L"CORVANE_FAKE_SLEEP_MS", L"CORVANE_TEST_BOX_SECONDS", L"CORVANE_TEST_END_FAILS"})
      SetEnv(name, L"");
  }

  // The data folder as the fixture's case has it.
  void UseFixture(const std::wstring& Case) {
    ASSERT_TRUE(RemoveTestDataFolder(MailData));
    fs::copy(fs::path(test::Env(L"CORVANE_THUNDERBIRD_FIXTURES") + L"\\" + Case + L"\\Thunderbird"), fs::path(MailData),
             fs::copy_options::recursive);
    test::WriteBytes(MailData + L"\\" + kMark, "");
  }
  // The settings file of a program that was started before.
  void StoreDestination(const std::wstring& Profile = {}) {
    const auto ini = TUnicodeIniFile::CreateForWrite(Ini, true);
    ini->WriteString(L"Config", L"BackupDirectory", Dest);
    if (!Profile.empty()) ini->WriteString(L"Config", L"MailProfile", Profile);
    ini->UpdateFile();
  }
  void Start(const std::wstring& Arguments) {
    Process = std::make_unique<TAppProcess>(
        L"\"" + Program() + L"\" \"/ini:" + Ini + L"\" \"/taskdir:" + Tasks + L"\" " + Arguments, Work);
  }
  TAppWindow StartWindow(const std::wstring& Arguments = {}) {
    Start(Arguments);
    return Process->WaitForControl(L"bbBackup");
  }
  // The record once it holds Count lines (or the time-out passed).
  std::vector<std::wstring> RecordLines(size_t Count) {
    test::WaitFor([&] { return test::FileLines(Record).size() >= Count; }, 10000);
    return test::FileLines(Record);
  }
  // A backup of the profile in the destination, as the backup leaves it:
  // bu-profiles.ini naming the profile folder and its prefs.js gzipped.
  void StoreBackup() {
    const auto info = TUnicodeIniFile::CreateForWrite(Dest + L"\\bu-profiles.ini", true);
    info->WriteString(kProfile, L"Path", ProfileDir);
    info->UpdateFile();
    const std::wstring source = BackupSource();
    fs::create_directories(fs::path(source));
    test::WriteBytes(source + L"\\prefs.js.gz", "not looked into");
  }
  // Quit is enabled again once the program has seen the engine end.
  static void WaitForRunEnd(const TAppWindow& Main) {
    ASSERT_TRUE(test::WaitFor([&] { return Main.Enabled(L"bbQuit"); })) << "the run ends";
  }
  std::wstring BackupSource() const {
    return Dest + L"\\" + DriveIdDir(DefaultDriveId(), ProfileDir) + ProfileDir.substr(3);
  }
  std::wstring ProfilesIni() const { return MailData + L"\\profiles.ini"; }
  std::wstring BackupLine(const std::wstring& Switches) const {
    return Engine + L" " + TaskFile + L" /startapp:corvanemail" + Switches + L" /hide /force";
  }

  std::wstring Root, Home, MailData, Work, Tasks, Dest, Ini, Record, ProfileDir, TaskFile, Engine;
  std::unique_ptr<TAppProcess> Process;
};

// --- Unattended ---------------------------------------------------------------------

TEST_F(MailApp, ForceBacksUpWithoutAWindowAndThenRunsTheEndAction) {
  const struct {
    const char* Name;
    bool Stored;  // a settings file with the destination, no /backupdir
    const wchar_t* Switches;
    const wchar_t* EngineSwitches;
    const wchar_t* LogFile;
    std::vector<std::wstring> Before, After;
  } cases[] = {
      {"lockdown: locked first, shut down after the engine",
       false,
       L"/end:lockdown /logmode:2 /prompt:error /wait:9",
       L" /prompt:error /wait:9 /status:normal",
       L"2",
       {L"LockWorkStation"},
       {L"InitiateSystemShutdownExW\t\t\t0\t1\t0\t" + kPlanned}},
      {"restart",
       false,
       L"/end:restart /logmode:0 /prompt:quiet",
       L" /prompt:quiet /status:normal",
       L"0",
       {},
       {L"InitiateSystemShutdownExW\t\t\t0\t1\t1\t" + kPlanned}},
      {"log-off wins over the suspend mode",
       false,
       L"/end:logoff /suspend:standby",
       L" /prompt:delay /wait:5 /status:normal",
       L"1",
       {},
       {L"ExitWindowsEx\t" + std::to_wstring(EWX_LOGOFF | EWX_FORCEIFHUNG) + L"\t" + kPlanned}},
      {"hibernate",
       false,
       L"/suspend:hibernate /prompt:silent",
       L" /prompt:silent /status:normal",
       L"1",
       {},
       {L"SetSuspendState\t1\t0\t0"}},
      {"the stored destination and nothing after", true, L"", L" /prompt:delay /wait:5 /status:normal", L"1", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteFileW(Record.c_str());
    DeleteFileW(TaskFile.c_str());
    DeleteFileW(Ini.c_str());
    fs::remove_all(fs::path(Dest));
    if (c.Stored) StoreDestination();
    Start(kProfile + L" /force " + (c.Stored ? L"" : L"\"/backupdir:" + Dest + L"\" ") + c.Switches);
    std::vector<std::wstring> captions;
    ASSERT_TRUE(test::WaitFor([&] {
      for (const std::wstring& caption : Process->WindowCaptions()) captions.push_back(caption);
      return !Process->Running();
    }));
    EXPECT_EQ(Process->WaitForExit(), 0u);
    EXPECT_EQ(captions, std::vector<std::wstring>{}) << "no window, no box";

    std::vector<std::wstring> expected = c.Before;
    expected.push_back(BackupLine(c.EngineSwitches));
    expected.insert(expected.end(), c.After.begin(), c.After.end());
    EXPECT_EQ(test::FileLines(Record), expected);

    ASSERT_TRUE(test::Exists(TaskFile));
    EXPECT_EQ(test::ReadBytes(TaskFile).substr(0, 2), std::string("\xFF\xFE"));
    EXPECT_EQ(IniValue(TaskFile, L"Global", L"Destination"), Dest);
    EXPECT_EQ(IniValue(TaskFile, L"Global", L"LogFile"), c.LogFile);
    EXPECT_EQ(IniValue(TaskFile, L"Dir000", L"Source"), ProfileDir);
    EXPECT_EQ(IniValue(Dest + L"\\bu-profiles.ini", kProfile, L"Path"), ProfileDir);
  }
}

// The names a folder holds, to see that a run made nothing there.
std::vector<std::wstring> FolderEntries(const std::wstring& Folder) {
  std::vector<std::wstring> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fs::path(Folder), error))
    names.push_back(entry.path().filename().wstring());
  std::sort(names.begin(), names.end());
  return names;
}

// A run nobody watches: every box closes itself after the unattended delay
// (the question for a missing medium answering Cancel) and its text goes to
// the event log, all while another program of the suite has its window in
// front. The settings file stays as it was. A run that stops before the
// engine writes no task file and makes no folder. A destination given by a
// volume no drive carries stops the run by the volume's name: no folder is
// made of the path, neither where the program runs nor at a drive's root.
TEST_F(MailApp, EveryForceBoxClosesItselfAndLeavesItsTextInTheEventLog) {
  const std::wstring shutdown = L"InitiateSystemShutdownExW\t\t\t0\t1\t0\t" + kPlanned;
  const std::wstring event = L"ReportEventW\tCorvane\t" + std::to_wstring(EVENTLOG_ERROR_TYPE) + L"\t2\t" +
                             std::to_wstring(0xC000001Bu) + L"\t";
  const std::wstring backup = BackupLine(L" /prompt:delay /wait:5 /status:normal");
  const std::wstring question = L"Volume \"NoSuchMedium\" not found!\\r\\nPlease insert medium!";
  const struct {
    const char* Name;
    const wchar_t* Profile;
    bool EngineThere;
    const wchar_t* ExitCode;     // of the fake engine
    const wchar_t* Destination;  // stored; empty: the test's destination folder
    const wchar_t* BackupDir;    // /backupdir; empty: none
    bool EndFails;
    const wchar_t* Box;                // the first box holds it
    std::vector<std::wstring> Record;  // each recorded line starts so
    bool TaskWritten;                  // the profile's task file
    int Questions = 0;                 // lines that ask for the medium
  } cases[] = {
      {"no engine",
       L"only-one",
       false,
       L"",
       L"",
       L"",
       false,
       L"\"Corvane.exe\" not found on this system!",
       {event + L"\"Corvane.exe\" not found on this system!", shutdown},
       false},
      {"unknown profile: no end action, no task file",
       L"nobody",
       true,
       L"",
       L"",
       L"",
       false,
       L"Profile \"nobody\" not found!",
       {event + L"Profile \"nobody\" not found!"},
       false},
      {"the engine exits with 4",
       L"only-one",
       true,
       L"4",
       L"",
       L"",
       false,
       L"Error reported by Corvane: ",
       {backup, event + L"Error reported by Corvane: ", shutdown},
       true},
      {"a stored volume without its medium: Cancel",
       L"only-one",
       true,
       L"",
       L":NoSuchMedium:\\mail",
       L"",
       false,
       L"Volume \"NoSuchMedium\" not found!",
       {event + question, event + L"Volume \"NoSuchMedium\" not found!", shutdown},
       false,
       1},
      {"/backupdir a volume without its medium: Cancel",
       L"only-one",
       true,
       L"",
       L"",
       L":NoSuchMedium:\\mail",
       false,
       L"Volume \"NoSuchMedium\" not found!",
       {event + question, event + L"Volume \"NoSuchMedium\" not found!", shutdown},
       false,
       1},
      {"a failed end action",
       L"only-one",
       true,
       L"",
       L"",
       L"",
       true,
       L"Error on shutting down or logging off!",
       {backup, shutdown, event + L"  *** Error on shutting down or logging off!"},
       true},
  };
  // Where a run that stops before the engine must make nothing: a volume
  // path taken for a folder name lands in the program's folder or at the
  // root of a drive.
  const std::vector<std::wstring> folders = {Work, fs::path(Work).root_path().wstring(), L"C:\\", Dest, Tasks};
  // The other program's window in front while the boxes come.
  TAppProcess other(L"\"" + test::Env(L"CORVANE_RECOVER") + L"\"", Work);
  const TAppWindow front = other.WaitForControl(L"btRestore");
  SetEnv(L"CORVANE_TEST_BOX_SECONDS", L"2");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteFileW(Record.c_str());
    const std::wstring taskFile = Tasks + L"\\tb-" + c.Profile + L".buj";
    DeleteFileW(taskFile.c_str());
    if (!test::Exists(Engine)) fs::copy_file(fs::path(test::FakeEngine()), fs::path(Engine));
    if (!c.EngineThere) DeleteFileW(Engine.c_str());
    SetEnv(L"CORVANE_FAKE_EXIT", c.ExitCode);
    SetEnv(L"CORVANE_TEST_END_FAILS", c.EndFails ? L"1" : L"");
    {
      const auto ini = TUnicodeIniFile::CreateForWrite(Ini, true);
      ini->WriteString(L"Config", L"BackupDirectory", *c.Destination ? c.Destination : Dest.c_str());
      ini->UpdateFile();
    }
    const std::string settings = test::ReadBytes(Ini);
    std::vector<std::vector<std::wstring>> before;
    for (const std::wstring& folder : folders) before.push_back(FolderEntries(folder));
    SetForegroundWindow(front.Handle());
    ASSERT_EQ(GetForegroundWindow(), front.Handle()) << "the other program's window is in front";
    Start(std::wstring(c.Profile) + L" /force /end:shutdown" +
          (*c.BackupDir ? L" \"/backupdir:" + std::wstring(c.BackupDir) + L"\"" : L""));

    // On a busy machine the box may have closed itself before its text is
    // read; the text stands in the event-log record below either way.
    const std::wstring boxText = Process->WaitForControl(L"stInfo").Text(L"stInfo");
    if (!boxText.empty()) {
      EXPECT_NE(boxText.find(c.Box), std::wstring::npos) << testing::PrintToString(boxText);
    }
    EXPECT_EQ(Process->WaitForExit(), 0u) << "every box closed itself";
    const std::vector<std::wstring> record = test::FileLines(Record);
    ASSERT_EQ(record.size(), c.Record.size()) << testing::PrintToString(record);
    for (size_t i = 0; i < record.size(); ++i)
      EXPECT_TRUE(record[i].starts_with(c.Record[i])) << testing::PrintToString(record[i]);
    EXPECT_EQ(std::count_if(record.begin(), record.end(),
                            [&](const std::wstring& L) { return L.starts_with(event + question); }),
              c.Questions)
        << "Cancel was the answer: the question came once";
    EXPECT_EQ(test::Exists(taskFile), c.TaskWritten) << testing::PrintToString(taskFile);
    EXPECT_EQ(test::ReadBytes(Ini), settings) << "an unattended run never writes the settings";
    for (size_t i = 0; i < folders.size() && !c.TaskWritten; ++i)
      EXPECT_EQ(FolderEntries(folders[i]), before[i]) << "nothing new in " << testing::PrintToString(folders[i]);
    EXPECT_TRUE(other.Running()) << "the other program lives on";
  }
  SetEnv(L"CORVANE_TEST_BOX_SECONDS", L"");
  SetEnv(L"CORVANE_TEST_END_FAILS", L"");
  other.Terminate();
}

// A start that stops in its checks settles nothing: its settings file stays
// as it was, byte for byte.
TEST_F(MailApp, AStartThatStopsInItsChecksLeavesTheSettingsFileAlone) {
  StoreDestination(kProfile);
  const std::string settings = test::ReadBytes(Ini);
  DeleteFileW(Engine.c_str());
  Start(L"");
  const std::wstring text = AnswerMessage(*Process);
  EXPECT_NE(text.find(L"\"Corvane.exe\" not found on this system!"), std::wstring::npos) << text;
  EXPECT_EQ(Process->WaitForExit(), 0u);
  EXPECT_EQ(test::ReadBytes(Ini), settings);
}

// --- The window -----------------------------------------------------------------------

TEST_F(MailApp, BackupFromTheWindowAndQuitKeepTheOptionAndTheSettings) {
  StoreDestination();
  const TAppWindow main = StartWindow();
  EXPECT_EQ(main.Text(L"leProfile"), kShownProfile);
  EXPECT_NE(main.Text(L"leMailDir").find(L"only.one"), std::wstring::npos) << main.Text(L"leMailDir");
  EXPECT_EQ(main.Text(L"leBackupDir"), Dest);

  main.Click(L"bbBackup");
  EXPECT_EQ(RecordLines(1), std::vector<std::wstring>{BackupLine(L" /prompt:delay /wait:5 /status:normal")});
  EXPECT_EQ(IniValue(TaskFile, L"Global", L"Compress"), L"1");
  EXPECT_EQ(IniValue(Dest + L"\\bu-profiles.ini", kProfile, L"Path"), ProfileDir);
  WaitForRunEnd(main);

  main.Tick(L"cbNoComp", true);
  main.Click(L"bbQuit");
  EXPECT_EQ(Process->WaitForExit(), 0u);
  EXPECT_EQ(IniValue(TaskFile, L"Global", L"Compress"), L"0");
  EXPECT_EQ(IniValue(Ini, L"Config", L"BackupDirectory"), Dest);
  EXPECT_EQ(IniValue(Ini, L"Config", L"MailProfile"), kProfile);
}

TEST_F(MailApp, TheWindowTakesTheProfileOfTheCommandLineThenTheStoredOneThenTheDefault) {
  UseFixture(L"install");
  const struct {
    const char* Name;
    const wchar_t *Stored, *Argument;
    const wchar_t *Profile, *Shown, *Folder;
  } cases[] = {
      {"nothing stored: the install's default", L"", L"", L"default-release", L"Default user", L"abc.default-release"},
      {"stored", L"default", L"", L"default", L"default", L"xyz.default"},
      {"the command line over the stored one", L"default-release", L"default", L"default", L"default", L"xyz.default"},
      {"a stored profile the list lacks", L"gone", L"", L"default-release", L"Default user", L"abc.default-release"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    StoreDestination(c.Stored);
    const TAppWindow main = StartWindow(c.Argument);
    EXPECT_EQ(main.Text(L"leProfile"), c.Shown);
    EXPECT_TRUE(main.Text(L"leMailDir").ends_with(c.Folder)) << main.Text(L"leMailDir");
    main.Click(L"bbQuit");
    EXPECT_EQ(Process->WaitForExit(), 0u);
    EXPECT_EQ(IniValue(Ini, L"Config", L"MailProfile"), c.Profile);
  }
}

TEST_F(MailApp, RestoreWritesItsTaskAndWaitsForTheMailClient) {
  const struct {
    const char* Name;
    bool Running;  // the profile folder holds .parentlock
  } cases[] = {{"mail client closed: the engine restores", false},
               {"mail client running: Cancel ends before the engine", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteFileW(Record.c_str());
    const std::wstring lock = ProfileDir + L"\\.parentlock";
    if (c.Running)
      test::WriteBytes(lock, "");
    else
      DeleteFileW(lock.c_str());
    StoreDestination();
    StoreBackup();
    const std::wstring source = BackupSource();
    const std::wstring restoreTask = Tasks + L"\\tb-" + kProfile + L".rsj";
    DeleteFileW(restoreTask.c_str());

    const TAppWindow main = StartWindow();
    main.Click(L"bbRestore");
    const TAppWindow ask = Process->WaitForControl(L"cbOption");
    EXPECT_TRUE(ask.Ticked(L"cbOption")) << "clearing the profile first is proposed";
    ask.Click(L"btChoice1");  // Continue
    ask.WaitGone();
    if (c.Running) {
      const TAppWindow wait = Process->WaitForControl(L"btChoice0");
      EXPECT_NE(wait.Text(L"stCaption").find(L"Please close the running Thunderbird application"), std::wstring::npos)
          << wait.Text(L"stCaption");
      wait.Click(L"btCancel");
      wait.WaitGone();
    } else {
      EXPECT_EQ(RecordLines(1),
                std::vector<std::wstring>{Engine + L" " + restoreTask + L" /hide /prompt:wait /restore"});
      WaitForRunEnd(main);
    }
    EXPECT_EQ(IniValue(restoreTask, L"Restore", L"UnCompress"), L"1");
    EXPECT_EQ(IniValue(restoreTask, L"Restore", L"ClearDest"), L"1");
    EXPECT_EQ(IniValue(restoreTask, L"Restore", L"Source"), source);
    EXPECT_EQ(IniValue(restoreTask, L"Restore", L"DestDir"), ProfileDir);
    main.Click(L"bbQuit");
    EXPECT_EQ(Process->WaitForExit(), 0u);
    if (c.Running) {
      EXPECT_EQ(test::ReadUtf8File(Record), L"") << "the engine never started";
    }
  }
}

// While the engine runs (it takes 3 s here), the commands that would start
// it again or end the program are disabled; a close asked for with the
// window's close box waits for the run and then closes the window.
TEST_F(MailApp, WhileTheEngineRunsNothingStartsItAgainAndClosingWaitsForTheRun) {
  StoreDestination();
  SetEnv(L"CORVANE_FAKE_SLEEP_MS", L"3000");
  const struct {
    const char* Name;
    bool CloseBox;  // else the buttons are tried and Quit is clicked after the run
  } cases[] = {{"Start backup and Quit during the run", false}, {"the close box during the run", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteFileW(Record.c_str());
    // An engine error makes the end of the run show while the window is there.
    SetEnv(L"CORVANE_FAKE_EXIT", c.CloseBox ? L"5" : L"");
    const TAppWindow main = StartWindow();
    main.Click(L"bbBackup");
    // The engine records its start before it sleeps: the run is on.
    ASSERT_EQ(RecordLines(1).size(), 1u);
    if (c.CloseBox) {
      main.Close();
      const TAppWindow box = Process->WaitForControl(L"stInfo");
      EXPECT_NE(box.Text(L"stInfo").find(L"Error reported by Corvane: "), std::wstring::npos) << box.Text(L"stInfo");
      EXPECT_TRUE(IsWindowVisible(main.Handle())) << "the window stayed for the run";
      box.Click(L"btClose");
      EXPECT_EQ(Process->WaitForExit(), 0u) << "closed once the run was over, without another click";
      EXPECT_EQ(IniValue(Ini, L"Config", L"MailProfile"), kProfile) << "closed as usual, settings written";
    } else {
      for (const wchar_t* name :
           {L"bbBackup", L"bbRestore", L"bbMove", L"bbProfile", L"bbWinTask", L"bbBackupShortcut", L"bbQuit"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        EXPECT_FALSE(main.Enabled(name));
      }
      EXPECT_THROW(main.Click(L"bbBackup"), driver::EAppDriverError);
      EXPECT_THROW(main.Click(L"bbQuit"), driver::EAppDriverError);
      WaitForRunEnd(main);
      EXPECT_TRUE(main.Exists());
      EXPECT_TRUE(main.Enabled(L"bbBackup"));
      main.Click(L"bbQuit");
      EXPECT_EQ(Process->WaitForExit(), 0u);
    }
    EXPECT_EQ(test::FileLines(Record), std::vector<std::wstring>{BackupLine(L" /prompt:delay /wait:5 /status:normal")})
        << "one engine start";
  }
}

// A restore into another folder that the engine fails (exit code 5) shows
// the engine's error and does not offer to point the profile there.
TEST_F(MailApp, AFailedRestoreIntoAnotherFolderLeavesTheProfileAsItWas) {
  StoreDestination();
  StoreBackup();
  SetEnv(L"CORVANE_FAKE_EXIT", L"5");
  const std::wstring target = Root + L"\\restored";
  fs::create_directories(fs::path(target));
  const std::string profiles = test::ReadBytes(ProfilesIni());

  const TAppWindow main = StartWindow();
  main.Click(L"bbRestore");
  const TAppWindow ask = Process->WaitForControl(L"cbOption");
  ask.Click(L"btChoice0");  // Other directory
  ask.WaitGone();
  const TAppWindow folders = Process->WaitForControl(L"cbxSelectedDir");
  // A screen reader in another process names the path box, not by the path it holds.
  EXPECT_EQ(test::AccessibleName(folders.Control(L"cbxSelectedDir")), L"Directory");
  folders.SetText(L"cbxSelectedDir", target);
  folders.Click(L"btbOK");
  folders.WaitGone();
  const std::wstring error = AnswerMessage(*Process);
  EXPECT_NE(error.find(L"Error reported by Corvane: "), std::wstring::npos) << error;
  EXPECT_EQ(RecordLines(1).size(), 1u);
  WaitForRunEnd(main);
  // The next box is the one asked for here: no question came between.
  main.Click(L"bbShowLog");
  const std::wstring next = AnswerMessage(*Process);
  EXPECT_NE(next.find(L"Log file not found"), std::wstring::npos) << next;
  EXPECT_EQ(Process->FindControlWindow(L"stInfo").Handle(), nullptr) << "no \"Adjust Thunderbird profile?\"";
  main.Click(L"bbQuit");
  EXPECT_EQ(Process->WaitForExit(), 0u);
  EXPECT_EQ(test::ReadBytes(ProfilesIni()), profiles);
  EXPECT_TRUE(SameDirName(IniValue(Tasks + L"\\tb-" + kProfile + L".rsj", L"Restore", L"DestDir"), target));
}

// A move takes only a new or empty folder beside the profile; prefs.js is
// looked for in the new folder before profiles.ini is rewritten, and a
// profiles.ini that cannot be written stays as it was, with one box that
// says where the data lies and what the file needs. The moves follow each
// other in one window: the profile is where the last move put it.
TEST_F(MailApp, MoveTakesOnlyANewOrEmptyFolderAndKeepsProfilesIniWhenItCannotBeWritten) {
  enum TOutcome { oRefused, oMoved, oUnwritable };
  const struct {
    const char* Name;
    std::wstring Dest;
    TOutcome Outcome;
    const wchar_t* Text;
  } moves[] = {
      {"not empty", Root + L"\\full", oRefused, L"is not empty!"},
      {"the profile's parent", MailData + L"\\Profiles", oRefused, L"holds the profile directory"},
      {"an empty folder below the profile", ProfileDir + L"\\sub", oRefused, L"inside the profile directory"},
      {"empty", Root + L"\\empty", oMoved, L"Mail data successfully moved to:"},
      {"profiles.ini read-only", Root + L"\\new", oUnwritable, L"The Thunderbird profile could not be adjusted"},
  };
  StoreDestination();
  // The folder dialog takes only a folder that exists.
  for (const wchar_t* name : {L"\\full", L"\\empty", L"\\new"}) fs::create_directories(fs::path(Root + name));
  test::WriteBytes(Root + L"\\full\\keep.txt", "keep");
  fs::create_directories(fs::path(ProfileDir + L"\\sub"));

  const TAppWindow main = StartWindow();
  std::wstring profile = ProfileDir;  // where the data lies
  for (const auto& m : moves) {
    SCOPED_TRACE(m.Name);
    const std::string profiles = test::ReadBytes(ProfilesIni());
    if (m.Outcome == oUnwritable) {
      ASSERT_TRUE(SetFileAttributesW(ProfilesIni().c_str(), FILE_ATTRIBUTE_READONLY));
    }
    main.Click(L"bbMove");
    AnswerMessage(*Process, mrYes);
    const TAppWindow folders = Process->WaitForControl(L"cbxSelectedDir");
    folders.SetText(L"cbxSelectedDir", m.Dest);
    folders.Click(L"btbOK");
    folders.WaitGone();
    const std::wstring text = AnswerMessage(*Process);
    SetFileAttributesW(ProfilesIni().c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_NE(text.find(m.Text), std::wstring::npos) << text;

    const bool moved = m.Outcome != oRefused;
    EXPECT_EQ(test::Exists(profile + L"\\prefs.js"), !moved);
    EXPECT_EQ(test::Exists(m.Dest + L"\\prefs.js"), moved);
    EXPECT_EQ(test::Exists(m.Dest + L"\\mail\\Local Folders\\Inbox"), moved);
    EXPECT_EQ(test::ReadBytes(Root + L"\\full\\keep.txt"), "keep");
    if (m.Outcome == oMoved) {
      const TMemIniFile ini(ProfilesIni());
      EXPECT_EQ(ini.ReadString(L"Profile0", L"Name", L""), kProfile);
      EXPECT_EQ(ini.ReadString(L"Profile0", L"IsRelative", L""), L"0");
      EXPECT_EQ(ini.ReadString(L"Profile0", L"Path", L""), m.Dest);
      EXPECT_EQ(main.Text(L"leMailDir"), m.Dest);
    } else {
      EXPECT_EQ(test::ReadBytes(ProfilesIni()), profiles);
    }
    if (m.Outcome == oUnwritable) {
      // Where the data lies and what to put into profiles.ini, in one box.
      EXPECT_NE(text.find(L"\"" + m.Dest + L"\""), std::wstring::npos) << text;
      EXPECT_NE(text.find(L"IsRelative=0\r\nPath=" + m.Dest), std::wstring::npos) << text;
      EXPECT_EQ(main.Text(L"leMailDir"), profile) << "the window shows what profiles.ini says";
    }
    if (moved) profile = m.Dest;
  }
  main.Click(L"bbQuit");
  EXPECT_EQ(Process->WaitForExit(), 0u);
}

// A profile key with a blank stays one argument of the desktop shortcut.
TEST_F(MailApp, TheDesktopShortcutOfAProfileWithABlankQuotesTheKey) {
  ASSERT_TRUE(RemoveTestDataFolder(MailData));
  fs::create_directories(fs::path(MailData + L"\\Profiles\\my.mails"));
  test::WriteBytes(MailData + L"\\" + kMark, "");
  test::WriteBytes(MailData + L"\\Profiles\\my.mails\\prefs.js", "");
  fs::create_directories(fs::path(MailData + L"\\Profiles\\my.mails\\mail"));
  test::WriteBytes(MailData + L"\\profiles.ini",
                   "[General]\r\nStartWithLastProfile=1\r\n\r\n"
                   "[Profile0]\r\nName=my mails\r\nIsRelative=1\r\nPath=Profiles/my.mails\r\n");
  StoreDestination(L"my mails");
  const std::wstring link = AddPathDelimiter(GetDesktopFolder()) + L"Backup tb-my mails.lnk";
  DeleteFileW(link.c_str());

  const TAppWindow main = StartWindow();
  EXPECT_EQ(main.Text(L"leProfile"), kShownProfile);
  main.Click(L"bbBackupShortcut");
  const TAppWindow dialog = Process->WaitForControl(L"OKBtn");
  dialog.Click(L"OKBtn");
  dialog.WaitGone();
  ASSERT_TRUE(test::WaitFor([&] { return test::Exists(link); }));
  main.Click(L"bbQuit");
  EXPECT_EQ(Process->WaitForExit(), 0u);
  const TComInit com;
  std::wstring target, arguments, folder, description;
  ASSERT_TRUE(ReadShortcut(link, target, arguments, folder, description));
  DeleteFileW(link.c_str());
  EXPECT_TRUE(arguments.starts_with(L"\"my mails\" /")) << testing::PrintToString(arguments);
}

// --- Bad input ------------------------------------------------------------------------

TEST_F(MailApp, GarbageInTheSettingsOrTheTaskFileNeverStopsTheProgram) {
  // No byte-order mark: read in the ANSI code page, lines of control bytes,
  // broken sections and a key without a name.
  const char bytes[] = "\x80\x81\x00\x01[\xFE\xFF\r\n=\x9D]]\n[Global\r\nCompress\x00=\x01\r\n\xC3";
  const std::string garbage(bytes, sizeof bytes - 1);
  const std::string settings = garbage + "\r\n[Config]\r\nBackupDirectory=" + std::string(Dest.begin(), Dest.end()) +
                               "\r\nWaitTime=\xFF\r\nStatusWindow=-7\r\n";
  const struct {
    const char* Name;
    bool Settings, Task, Force;
  } cases[] = {{"settings file", true, false, false},
               {"task file", false, true, false},
               {"task file, unattended", false, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteFileW(Record.c_str());
    StoreDestination();
    if (c.Settings) test::WriteBytes(Ini, settings);
    if (c.Task) test::WriteBytes(TaskFile, garbage);
    if (c.Force) {
      Start(kProfile + L" /force");
      EXPECT_EQ(Process->WaitForExit(), 0u);
      EXPECT_EQ(test::FileLines(Record),
                std::vector<std::wstring>{BackupLine(L" /prompt:delay /wait:5 /status:normal")});
      EXPECT_EQ(IniValue(TaskFile, L"Global", L"Destination"), Dest);
      continue;
    }
    const TAppWindow main = StartWindow();
    EXPECT_EQ(main.Text(L"leProfile"), kShownProfile);
    EXPECT_EQ(main.Text(L"leBackupDir"), Dest);
    main.Click(L"bbQuit");
    EXPECT_EQ(Process->WaitForExit(), 0u);
    if (c.Task) {
      EXPECT_EQ(test::ReadBytes(TaskFile), garbage) << "nothing was set: the file stays as it was";
    }
  }
}

}  // namespace
