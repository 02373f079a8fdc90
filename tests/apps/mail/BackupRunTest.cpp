// A backup of CorvaneMail up to the engine and after it: the engine's
// command line, the steps before the engine with their stops, and the
// message for each result of the engine's run.
#include "apps/mail/BackupRun.h"

#include "apps/common/ProgramEngine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/mail/EngineLine.h"
#include "files/XlFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/EngineApi.h"
#include "foundation/StringUtils.h"
#include "platform/MemIniFile.h"
#include "tests/apps/mail/MailTestSupport.h"
#include "tests/foundation/DeviceCallsDouble.h"
#include "tests/support/TestSupport.h"

namespace {

using mailtest::FreshFolder;
using mailtest::TErrorPort;

TEST(EngineLine, StatusSwitches) {
  const struct {
    int Status, Wait;
    bool OnTop;
    const wchar_t* Expected;
  } cases[] = {
      {spDelay, 5, false, L" /prompt:delay /wait:5 /status:normal /hide /force"},
      {spWait, 5, false, L" /prompt:wait /status:normal /hide /force"},
      {spError, 12, true, L" /prompt:error /wait:12 /status:ontop /hide /force"},
      {spQuiet, 5, false, L" /prompt:quiet /status:normal /hide /force"},
      {spSilent, 5, false, L" /prompt:silent /status:normal /hide /force"},
      {9, 5, false, L" /prompt:delay /status:normal /hide /force"},  // an index outside the list
  };
  for (const auto& c : cases) EXPECT_EQ(EngineSwitches(c.Status, c.Wait, c.OnTop), c.Expected) << c.Status;
}

TEST(EngineLine, CommandLines) {
  EXPECT_EQ(BackupCommandLine(L"C:\\Corvane\\Corvane.exe", L"D:\\Tasks\\tb-default-release.buj", spDelay, 5, false),
            L"C:\\Corvane\\Corvane.exe D:\\Tasks\\tb-default-release.buj /startapp:corvanemail /prompt:delay /wait:5 "
            L"/status:normal /hide /force");
  // Quotes only around a path that holds a blank.
  EXPECT_EQ(BackupCommandLine(L"C:\\Program Files\\Corvane\\Corvane.exe", L"D:\\Tasks\\tb-work.buj", spWait, 5, false),
            L"\"C:\\Program Files\\Corvane\\Corvane.exe\" D:\\Tasks\\tb-work.buj /startapp:corvanemail /prompt:wait "
            L"/status:normal /hide /force");
  EXPECT_EQ(BackupCommandLine(L"C:\\Corvane\\Corvane.exe", L"D:\\My Tasks\\tb-work mail.buj", spDelay, 5, false),
            L"C:\\Corvane\\Corvane.exe \"D:\\My Tasks\\tb-work mail.buj\" /startapp:corvanemail /prompt:delay /wait:5 "
            L"/status:normal /hide /force");
}

TEST(EngineRun, ResultTexts) {
  const struct {
    uint32_t Wait;
    int Result;
    std::wstring Message;  // its beginning
  } cases[] = {
      {0, 0, L""},
      {EngineExitFlag | 1, 1, L"Error reported by Corvane: Task not found!"},
      {EngineExitFlag | 2, 2, L"Error reported by Corvane: Destination path not found!"},
      {EngineExitFlag | 3, 3, L"Error reported by Corvane: Source directory not found!"},
      {EngineExitFlag | 4, 4, L"Error reported by Corvane: Errors during backup!"},
      {EngineExitFlag | 5, 5, L"Error reported by Corvane: The backup was aborted by the user or due to an error!"},
      {EngineExitFlag | 6, 6, L"Error reported by Corvane: Invalid task configuration!"},
      {EngineExitFlag | 99, 99, L"Error reported by Corvane: Unexpected error (code 0x00000063)!"},
      // The low byte alone would read as success.
      {EngineExitFlag | 256, 255, L"Error reported by Corvane: Unexpected error (code 0x00000100)!"},
      {EngineExitFlag | 0xC0000005, 255, L"Error reported by Corvane: Unexpected error (code 0xC0000005)!"},
      {WAIT_TIMEOUT, 8, L"Error on executing Corvane: "},
      {ERROR_INVALID_HANDLE, 8, L"Error on executing Corvane: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Wait);
    const TEngineResult r = DecodeEngineWait(c.Wait);
    EXPECT_EQ(r.Code, c.Result);
    EXPECT_EQ(r.Message.rfind(c.Message, 0), 0u) << testing::PrintToString(r.Message);
    EXPECT_EQ(r.Message.empty(), c.Message.empty());
    if (c.Message.ends_with(L": ")) {
      EXPECT_GT(r.Message.size(), c.Message.size());
    }
  }
  const TEngineResult notStarted = EngineStartFailure(L"The system cannot find the file specified.");
  EXPECT_EQ(notStarted.Code, 7);
  EXPECT_EQ(notStarted.Message, L"Error on starting Corvane: The system cannot find the file specified.");
}

class BackupRun : public testing::Test {
protected:
  void SetUp() override {
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    Dir = FreshFolder(std::wstring(name.begin(), name.end()));
    Task.Version = L"Version 6";
    Task.DriveId = L"Drv?";
    Task.MailDir = L"C:\\Mail\\Profiles\\x1.default-release";
    Start.Engine = L"C:\\Corvane\\Corvane.exe";
    Start.TaskFile = Dir + L"tb-default-release.buj";
    Start.Profile = L"default-release";
  }
  std::wstring Dir;
  TBackupTask Task;
  TBackupStart Start;
  TErrorPort Port;
};

// Unattended with /backupdir holding the counter: the counter comes from
// the task file, the folder is made, the task written and the profile
// list left in the expanded folder.
TEST_F(BackupRun, UnattendedIntoTheCounterFolder) {
  test::WriteBytes(Start.TaskFile, test::Utf16Bytes(L"[Global]\r\nBackupCount=3\r\n", false));
  ASSERT_TRUE(ReadBackupJob(Start.TaskFile, Task));
  Task.BuDir = Dir + L"dest-%v#5%";
  Task.RealDir = Dir + L"interactive";
  Start.Unattended = true;
  const std::wstring line = PrepareBackup(Task, Start, Port);
  EXPECT_TRUE(Port.Errors.empty());
  EXPECT_EQ(line, L"C:\\Corvane\\Corvane.exe " + Start.TaskFile +
                      L" /startapp:corvanemail /prompt:delay /wait:5 /status:normal /hide /force");
  EXPECT_EQ(BackupDestination(Task, true), Dir + L"dest-3");
  EXPECT_EQ(TMemIniFile(Dir + L"dest-3\\bu-profiles.ini").ReadString(L"default-release", L"Path", L""), Task.MailDir);
  const TMemIniFile task(Start.TaskFile);
  EXPECT_EQ(task.ReadString(L"Global", L"Destination", L""), Task.BuDir);
  EXPECT_EQ(task.ReadInteger(L"Global", L"BackupCount", 0), 3);
  EXPECT_FALSE(XlDirectoryExists(Dir + L"interactive", true));

  // Interactively /backupdir counts for nothing.
  Start.Unattended = false;
  EXPECT_FALSE(PrepareBackup(Task, Start, Port).empty());
  EXPECT_TRUE(XlFileExists(Dir + L"interactive\\bu-profiles.ini", true));
  EXPECT_EQ(TMemIniFile(Start.TaskFile).ReadString(L"Global", L"Destination", L""), Task.DestDir);
}

// The stops before the engine: one error box each, no command line, and no
// task or profile list file written after the step that stopped.
TEST_F(BackupRun, StopsBeforeTheEngine) {
  test::WriteBytes(Dir + L"afile", "x");
  struct TCase {
    const char* Name;
    std::wstring RealDir, TaskFile, Error;
    bool TaskWritten;
  };
  const TCase cases[] = {
      {"no destination", L"", Start.TaskFile, L"Destination: No directory specified!", false},
      {"destination under a file", Dir + L"afile\\sub", Start.TaskFile,
       L"Could not create directory:\r\n\"" + Dir + L"afile\\sub\"", false},
      {"task file not writable", Dir + L"dest", Dir + L"missing\\tb-x.buj",
       L"Error saving task \"" + Dir + L"missing\\tb-x.buj\"!", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Port.Errors.clear();
    Task.RealDir = c.RealDir;
    Start.TaskFile = c.TaskFile;
    EXPECT_EQ(PrepareBackup(Task, Start, Port), L"");
    ASSERT_EQ(Port.Errors.size(), 1u);
    EXPECT_EQ(Port.Errors[0].rfind(c.Error, 0), 0u) << testing::PrintToString(Port.Errors[0]);
    EXPECT_EQ(XlFileExists(c.TaskFile, true), c.TaskWritten);
    EXPECT_FALSE(XlFileExists(Dir + L"dest\\bu-profiles.ini", true));
  }
}

// A destination given by volume label: a volume no drive carries stops the
// run with the volume's name, after the question (unattended, /backupdir)
// or without one (the path stayed unresolved when the question was
// answered at start), before any folder or task file; a medium that came
// since the question is found without asking again.
TEST_F(BackupRun, AVolumeNoDriveCarriesStopsTheRunByItsName) {
  // The drive of the test's folder carries the volume "Backup"; no drive
  // carries "NoSuchMedium".
  static std::wstring root;
  root = Dir.substr(0, 3);
  const TDeviceCallsDouble labels{nullptr, [](const std::wstring& Root, std::wstring& Label) {
                                    if (!SameFileName(Root, root)) return false;
                                    Label = L"Backup";
                                    return true;
                                  }};
  static std::vector<std::wstring> questions;
  questions.clear();
  const TVolumeRetryPrompt savedPrompt = VolumeRetryPrompt;
  VolumeRetryPrompt = [](const std::wstring& Text) {
    questions.push_back(Text);
    return false;  // Cancel
  };
  const std::wstring present = L":Backup:\\" + Dir.substr(3) + L"dest";
  const struct {
    const char* Name;
    bool Unattended;
    std::wstring BuDir, RealDir;
    const wchar_t* Error;  // empty: the engine's command line
    size_t Questions;
  } cases[] = {
      {"unattended: asked, Cancel", true, L":NoSuchMedium:\\mail", Dir + L"interactive",
       L"Volume \"NoSuchMedium\" not found!", 1},
      {"left unresolved at start", false, L"", L":NoSuchMedium:\\mail", L"Volume \"NoSuchMedium\" not found!", 0},
      {"a doubled colon in the label", false, L"", L":No::Such:\\mail", L"Volume \"No:Such\" not found!", 0},
      {"the medium came since", false, L"", present, L"", 0},
      {"unattended, the medium there", true, present, L"", L"", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Port.Errors.clear();
    questions.clear();
    DeleteFileW(Start.TaskFile.c_str());
    std::filesystem::remove_all(std::filesystem::path(Dir + L"dest"));
    Task.BuDir = c.BuDir;
    Task.RealDir = c.RealDir;
    Start.Unattended = c.Unattended;
    const std::wstring line = PrepareBackup(Task, Start, Port);
    EXPECT_EQ(questions.size(), c.Questions);
    if (*c.Error) {
      EXPECT_EQ(line, L"");
      EXPECT_EQ(Port.Errors, std::vector<std::wstring>{c.Error});
      EXPECT_FALSE(XlFileExists(Start.TaskFile, true));
    } else {
      EXPECT_NE(line, L"");
      EXPECT_TRUE(Port.Errors.empty()) << testing::PrintToString(Port.Errors);
      EXPECT_TRUE(XlFileExists(Dir + L"dest\\bu-profiles.ini", true));
    }
  }
  VolumeRetryPrompt = savedPrompt;
}

// A profile list that cannot be written is shown; the backup goes on.
TEST_F(BackupRun, AProfileListThatCannotBeWrittenDoesNotStop) {
  Task.RealDir = Dir + L"dest";
  XlForceDirectories(Dir + L"dest\\bu-profiles.ini");  // a folder in its place
  EXPECT_FALSE(PrepareBackup(Task, Start, Port).empty());
  EXPECT_EQ(Port.Errors.size(), 1u);
  EXPECT_TRUE(XlFileExists(Start.TaskFile, true));
}

}  // namespace
