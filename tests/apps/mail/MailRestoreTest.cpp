// CorvaneMail's restore and move without the window: the restore task
// written over an existing file against a golden file, failed saves that
// leave the old file, the kind of a backup folder, where a profile's backup
// is found below a destination, the engine's command line, the folder
// proposed for a move and the folders a move may go into.
#include "apps/mail/MailRestore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "apps/mail/BackupTask.h"
#include "files/XlFileUtils.h"
#include "tests/apps/mail/MailTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using mailtest::FreshFolder;
using mailtest::TErrorPort;

constexpr wchar_t kTarget[] = L"C:\\Users\\tester\\AppData\\Roaming\\Thunderbird\\Profiles\\x1y2.default-release";

std::wstring WithoutDelimiter(const std::wstring& Dir) { return Dir.substr(0, Dir.size() - 1); }

// The written file against a golden file of tests/fixtures/mail, which has
// LF line ends and no byte-order mark; compared as text for a readable
// difference.
void ExpectGolden(const std::wstring& File, const std::wstring& Name) {
  std::wstring golden = L"\uFEFF";
  for (wchar_t c : test::ReadUtf8File(test::Env(L"CORVANE_MAIL_GOLDEN") + L"\\" + Name))
    if (c != L'\r') golden += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
  ASSERT_GT(golden.size(), 1u) << "golden file " << testing::PrintToString(Name) << " missing";
  const std::string bytes = test::ReadBytes(File);
  EXPECT_EQ(bytes.size() % 2, 0u);
  std::wstring written(bytes.size() / 2, L'\0');
  std::memcpy(written.data(), bytes.data(), written.size() * sizeof(wchar_t));
  EXPECT_EQ(written, golden);
}

TRestoreJob ZipJob() {
  TRestoreJob job;
  job.Version = L"Version 6.0.1.7";
  job.Source = L"E:\\Mail\\DrvC\\Users\\tester\\AppData\\Roaming\\Thunderbird\\Profiles\\x1y2.default-release";
  job.DestDir = kTarget;
  job.Kind = bkZip;
  job.ClearDest = true;
  job.LogIndex = 1;
  job.LogDir = L"C:\\Logs\\";
  job.DriveId = L"Drv?";
  return job;
}

// Over a backup task of the same name: [Global] goes, so the engine cannot
// take the file for a backup; DirPrefix goes; another section stays.
TEST(RestoreTaskFile, AnExistingFileBecomesARestoreTask) {
  const std::wstring file = FreshFolder(L"restore-task") + L"tb-default-release.rsj";
  test::WriteBytes(file,
                   test::Utf16Bytes(L"[Unicode]\r\nEncoding=UTF-16LE\r\nProgram=Corvane\r\nVersion=Version 5.9\r\n"
                                    L"\r\n[Global]\r\nDestination=E:\\Mail\r\nBackupCount=3\r\n"
                                    L"\r\n[Restore]\r\nDirPrefix=Mail\\\r\nSource=E:\\Old\r\n"
                                    L"\r\n[Custom]\r\nKept=yes\r\n",
                                    false));
  TErrorPort port;
  ASSERT_TRUE(WriteRestoreJob(file, ZipJob(), port));
  EXPECT_TRUE(port.Errors.empty());
  ExpectGolden(file, L"tb-restore.rsj.txt");
}

// A save that fails shows one "Error saving task ..." and leaves the old
// file byte for byte.
TEST(RestoreTaskFile, AFailedSaveLeavesTheOldFile) {
  const std::wstring dir = FreshFolder(L"restore-fail");
  const std::string old = test::Utf16Bytes(L"[Restore]\r\nSource=E:\\Old\r\n", false);
  const struct {
    const char* Name;
    std::wstring File;
    bool Existing;
  } cases[] = {
      {"read-only file", dir + L"readonly.rsj", true},
      {"folder missing", dir + L"nowhere\\task.rsj", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Existing) {
      test::WriteBytes(c.File, old);
      SetFileAttributesW(c.File.c_str(), FILE_ATTRIBUTE_READONLY);
    }
    TErrorPort port;
    EXPECT_FALSE(WriteRestoreJob(c.File, ZipJob(), port));
    ASSERT_EQ(port.Errors.size(), 1u);
    EXPECT_EQ(port.Errors[0].rfind(L"Error saving task \"" + c.File + L"\"!\r\n", 0), 0u)
        << testing::PrintToString(port.Errors[0]);
    EXPECT_EQ(test::ReadBytes(c.File), c.Existing ? old : "<missing>");
    SetFileAttributesW(c.File.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// prefs.js tells the kind; the archives win over a plain copy beside them,
// and a folder of that name is no backup.
TEST(RestoreSource, TheKindOfABackupFolder) {
  const struct {
    const char* Name;
    std::vector<std::wstring> Files;
    TBackupKind Expected;
  } cases[] = {
      {"zip", {L"prefs.js.zip"}, bkZip},
      {"gz", {L"prefs.js.gz"}, bkCompressed},
      {"gze", {L"prefs.js.gze"}, bkCompressed},
      {"plain", {L"prefs.js"}, bkCopy},
      {"none", {L"prefs.jsx", L"user.js"}, bkNone},
      {"zip beside a copy", {L"prefs.js", L"prefs.js.zip"}, bkZip},
      {"gz beside a copy", {L"prefs.js", L"prefs.js.gz"}, bkCompressed},
      {"a folder named prefs.js", {L"prefs.js\\"}, bkNone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::wstring dir = FreshFolder(L"kinds");
    for (const std::wstring& name : c.Files)
      if (name.back() == L'\\')
        XlForceDirectories(dir + name);
      else
        test::WriteBytes(dir + name, "x");
    EXPECT_EQ(DetectBackupKind(dir), c.Expected);
    EXPECT_EQ(DetectBackupKind(WithoutDelimiter(dir)), c.Expected);
  }
  EXPECT_EQ(DetectBackupKind(FreshFolder(L"kinds") + L"missing"), bkNone);
  EXPECT_EQ(DetectBackupKind(L""), bkNone);
}

// The list file of a destination as the backup writes it, read for the
// restore; what cannot be read names no path and changes nothing.
TEST(RestoreSource, TheProfileListFile) {
  const std::wstring dir = FreshFolder(L"profile-list");
  TErrorPort port;
  ASSERT_TRUE(WriteProfilesInfo(dir, L"default-release", kTarget, port));
  EXPECT_EQ(ReadProfilesInfo(dir + L"bu-profiles.ini", L"default-release"), kTarget);
  EXPECT_EQ(ReadProfilesInfo(dir + L"bu-profiles.ini", L"work"), L"");
  EXPECT_EQ(ReadProfilesInfo(dir + L"missing.ini", L"default-release"), L"");

  std::string garbage;
  for (uint8_t b : test::RandomBytes(4096, 31)) garbage += static_cast<char>(b);
  test::WriteBytes(dir + L"garbage.ini", garbage);
  EXPECT_EQ(ReadProfilesInfo(dir + L"garbage.ini", L"default-release"), L"");
  EXPECT_EQ(test::ReadBytes(dir + L"garbage.ini"), garbage);

  XlForceDirectories(dir + L"folder.ini");
  EXPECT_EQ(ReadProfilesInfo(dir + L"folder.ini", L"default-release"), L"");
}

// Where the backup of a profile is looked for below a destination, and the
// path a manual choice starts from.
TEST(RestoreSource, FindingTheProfilesBackup) {
  const struct {
    const char* Name;
    const wchar_t* Listed;  // the profile's Path in the list file; empty: not listed; nullptr: no file
    const wchar_t* Target;
    const wchar_t* Below;  // the expected Source below the destination; nullptr: none
    bool MakeSource;
    TRestoreSource::TFinding Finding;
    bool Moved;
  } cases[] = {
      {"no list file", nullptr, kTarget, nullptr, false, TRestoreSource::rfNoInfo, false},
      {"profile not listed", L"", kTarget, nullptr, false, TRestoreSource::rfNoProfile, false},
      {"found", kTarget, kTarget, L"DrvC\\Users\\tester\\AppData\\Roaming\\Thunderbird\\Profiles\\x1y2.default-release",
       true, TRestoreSource::rfFound, false},
      {"listed in other case with a delimiter", L"c:\\users\\TESTER\\profiles\\p\\", L"C:\\Users\\tester\\Profiles\\p",
       L"DrvC\\Users\\tester\\Profiles\\p", true, TRestoreSource::rfFound, false},
      {"missing", kTarget, kTarget,
       L"DrvC\\Users\\tester\\AppData\\Roaming\\Thunderbird\\Profiles\\x1y2.default-release", false,
       TRestoreSource::rfMissing, false},
      {"moved", L"D:\\Mail\\x1y2.default-release", L"C:\\Users\\tester\\Profiles\\p",
       L"DrvC\\Users\\tester\\Profiles\\p", true, TRestoreSource::rfFound, true},
      {"a network target", L"\\\\server\\share\\mail\\p", L"\\\\server\\share\\mail\\p", L"server\\share\\mail\\p",
       false, TRestoreSource::rfMissing, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::wstring dir = FreshFolder(L"find");
    TErrorPort port;
    if (c.Listed) {
      ASSERT_TRUE(WriteProfilesInfo(dir, L"work", L"C:\\Mail\\work", port));
      if (*c.Listed) {
        ASSERT_TRUE(WriteProfilesInfo(dir, L"default-release", c.Listed, port));
      }
    }
    const std::wstring source = c.Below ? dir + c.Below : L"";
    if (c.MakeSource) XlForceDirectories(source);

    const TRestoreSource found = FindRestoreSource(WithoutDelimiter(dir), L"default-release", c.Target, L"Drv?");
    EXPECT_EQ(found.Finding, c.Finding);
    EXPECT_EQ(found.Moved, c.Moved);
    EXPECT_EQ(found.Source, source);
    EXPECT_EQ(found.Tried, c.Below ? source : dir + L"bu-profiles.ini");
    // A manual choice starts at the destination, or at the backup where it is.
    EXPECT_EQ(ManualRestoreStart(found.Tried, L"Z:\\unused\\%date%"), c.MakeSource ? source : WithoutDelimiter(dir));
  }
}

TEST(RestoreSource, AManualChoiceWithoutAnyExistingFolder) {
  const struct {
    const wchar_t* Tried;
    const wchar_t* Dir;
    const wchar_t* Expected;
  } cases[] = {
      {L"", L"D:\\Backup\\%date%\\Mail", L"D:\\Backup\\"},
      {L"bu-profiles.ini", L"D:\\Backup\\Mail", L"D:\\Backup\\Mail"},
      {L"\\\\nowhere\\share\\bu-profiles.ini", L"D:\\Backup\\Mail%v#3%", L"D:\\Backup\\"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ManualRestoreStart(c.Tried, c.Dir), c.Expected) << testing::PrintToString(c.Tried);
}

TEST(RestoreEngineLine, EachPathQuotedOnlyWithABlank) {
  const struct {
    const wchar_t* Engine;
    const wchar_t* TaskFile;
    const wchar_t* Expected;
  } cases[] = {
      {L"C:\\Corvane\\Corvane.exe", L"D:\\Tasks\\tb-default-release.rsj",
       L"C:\\Corvane\\Corvane.exe D:\\Tasks\\tb-default-release.rsj /hide /prompt:wait /restore"},
      {L"C:\\Program Files\\Corvane\\Corvane.exe", L"D:\\Tasks\\tb-a.rsj",
       L"\"C:\\Program Files\\Corvane\\Corvane.exe\" D:\\Tasks\\tb-a.rsj /hide /prompt:wait /restore"},
      {L"C:\\Corvane\\Corvane.exe", L"D:\\My Tasks\\tb-M\u00fcller Work.rsj",
       L"C:\\Corvane\\Corvane.exe \"D:\\My Tasks\\tb-M\u00fcller Work.rsj\" /hide /prompt:wait /restore"},
  };
  for (const auto& c : cases) EXPECT_EQ(RestoreCommandLine(c.Engine, c.TaskFile), c.Expected);
}

// The proposal for a move: "Mail" below the user's folder, made when
// missing; the user's folder itself when the profile is already there or
// "Mail" cannot be made.
TEST(MoveProposal, MailBelowTheUsersFolder) {
  enum TSetup { sNothing, sMailFolder, sMailFile };
  const struct {
    const char* Name;
    TSetup Setup;
    const wchar_t* MailDir;  // below the user's folder
    bool ProposesMail;
    bool Created;
  } cases[] = {
      {"made", sNothing, L"Profiles\\p", true, true},
      {"already there", sMailFolder, L"Profiles\\p", true, false},
      {"the profile is Mail", sMailFolder, L"mail\\", false, false},
      {"a file named Mail", sMailFile, L"Profiles\\p", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::wstring user = FreshFolder(L"move");
    if (c.Setup == sMailFolder) XlForceDirectories(user + L"Mail");
    if (c.Setup == sMailFile) test::WriteBytes(user + L"Mail", "keep");
    bool created = !c.Created;
    EXPECT_EQ(MoveProposal(user, user + c.MailDir, created), c.ProposesMail ? user + L"Mail" : user);
    EXPECT_EQ(created, c.Created);
    EXPECT_EQ(XlDirectoryExists(user + L"Mail", true), c.Setup == sMailFolder || c.Created);
    if (c.Setup == sMailFile) {
      EXPECT_EQ(test::ReadBytes(user + L"Mail"), "keep");
    }
  }
  bool created = true;
  EXPECT_EQ(MoveProposal(L"", L"C:\\Mail", created), L"");
  EXPECT_FALSE(created);
}

// A move goes only into a new or empty folder that lies neither inside the
// profile folder nor above it; names in other case, with a trailing
// delimiter or with ".." count as what they name.
TEST(MoveTarget, OnlyANewOrEmptyFolderBesideTheProfile) {
  const std::wstring root = FreshFolder(L"move-target");
  const std::wstring profile = root + L"Profiles\\p.default";
  XlForceDirectories(profile + L"\\mail");
  test::WriteBytes(profile + L"\\prefs.js", "");
  XlForceDirectories(root + L"empty");
  XlForceDirectories(root + L"full\\sub");
  XlForceDirectories(root + L"one-file");
  test::WriteBytes(root + L"one-file\\x", "");
  const struct {
    const char* Name;
    std::wstring Dest;
    TMoveTarget Expected;
  } cases[] = {
      {"new", root + L"new\\mail", mvAllowed},
      {"empty", root + L"empty\\", mvAllowed},
      {"a new neighbour with the profile's name as its start", profile + L"2", mvAllowed},
      {"the profile itself, other case", root + L"PROFILES\\P.default\\", mvSame},
      {"the profile itself through ..", profile + L"\\mail\\..", mvSame},
      {"inside, existing", profile + L"\\mail", mvInside},
      {"inside, new", profile + L"\\new\\deeper", mvInside},
      {"the parent", root + L"Profiles", mvAbove},
      {"further up", root, mvAbove},
      {"a folder of folders", root + L"full", mvNotEmpty},
      {"a folder of one file", root + L"one-file", mvNotEmpty},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(CheckMoveTarget(profile, c.Dest), c.Expected);
  }
}

}  // namespace
