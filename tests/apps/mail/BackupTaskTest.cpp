// CorvaneMail's backup task file: the written .buj against golden files
// (a new interactive one, an existing one rewritten by an unattended run),
// the reader's defaults and rules, bad files that must not crash or change,
// failed saves that leave the old file, the task file names and the check
// of a fixed encryption password.
#include "apps/mail/BackupTask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/XlFileUtils.h"
#include "foundation/CvUtils.h"
#include "platform/MemIniFile.h"
#include "tests/apps/mail/MailTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {

using mailtest::FreshFolder;
using mailtest::TErrorPort;

constexpr wchar_t kMailDir[] = L"C:\\Users\\tester\\AppData\\Roaming\\Thunderbird\\Profiles\\x1y2.default-release\\";

// The file's text after its UTF-16LE byte-order mark; a missing mark fails.
std::wstring Utf16Text(const std::wstring& Path) {
  // The byte-order mark and even-length checks use EXPECT rather than ASSERT, so a bad file is
  // reported and still decoded.
  const std::string bytes = test::ReadBytes(Path);
  EXPECT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2)) << "no UTF-16LE byte-order mark";
  EXPECT_EQ(bytes.size() % 2, 0u);
  std::wstring text;
  // Decoding starts after the two mark bytes and joins each byte pair low byte first, so FF FE 41
  // 00 gives L"A". The `i + 1 < size` bound drops a trailing odd byte.
  for (size_t i = 2; i + 1 < bytes.size(); i += 2)
    text += static_cast<wchar_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
  return text;
}

// A golden file of tests/fixtures/mail, with CR LF line ends as written.
std::wstring Golden(const std::wstring& Name) {
  // The golden folder comes from the CORVANE_MAIL_GOLDEN environment variable, and a missing file
  // reads as empty text.
  const std::wstring text = test::ReadUtf8File(test::Env(L"CORVANE_MAIL_GOLDEN") + L"\\" + Name);
  EXPECT_FALSE(text.empty()) << "golden file " << testing::PrintToString(Name) << " missing";
  std::wstring crlf;
  // Every CR is dropped and a CR is put back before each LF, so "a\r\nb\n" becomes "a\r\nb\r\n".
  // Goldens saved with either line end compare equal to the CR LF text the writer produces.
  for (wchar_t c : text) {
    if (c == L'\r') continue;
    if (c == L'\n') crlf += L'\r';
    crlf += c;
  }
  return crlf;
}

// Sets the fields an unattended run takes from its command line. Tests that need an interactive
// record start from this one and change the rest.
TBackupTask UnattendedTask() {
  TBackupTask task;
  task.Version = L"Version 6.0.1.7";
  task.DestDir = L"D:\\Backup\\Mail";
  task.BuDir = L"E:\\Mail\\%v#5%";
  task.DriveId = L"Drv?";
  // The writer appends these two exclusions to the built-in directory masks, where they become
  // Mask006 and Mask007, as the mask-list test shows.
  task.ExcludedDirs = L"temp*,old";
  task.LogMode = 2;
  task.MailDir = kMailDir;
  return task;
}

// Unattended over an existing task: its own section and BackupCount stay,
// Destination is /backupdir as given, the exclusions end the mask list and
// /logmode gives LogFile.
TEST(BackupTaskFile, AnExistingTaskRewrittenUnattended) {
  // FreshFolder's result is used with the name appended directly, so it ends with a path
  // delimiter.
  const std::wstring file = FreshFolder(L"existing") + L"tb-default-release.buj";
  // The existing file carries BackupCount=3 and a [Custom] section, which the golden expects to
  // survive the rewrite.
  test::WriteBytes(file,
                   test::Utf16Bytes(L"[Unicode]\r\nEncoding=UTF-16LE\r\nProgram=Corvane\r\nVersion=Version 5.9\r\n"
                                    L"\r\n[Global]\r\nBackupCount=3\r\n\r\n"
                                    L"[Custom]\r\nKept=yes\r\n",
                                    false));
  TBackupTask task = UnattendedTask();
  // Reading first takes BackupCount and the file's own sections into the record, as an unattended
  // run over an existing task would.
  ASSERT_TRUE(ReadBackupJob(file, task));
  EXPECT_EQ(task.BackupCount, 3);
  TErrorPort port;
  // The third argument true selects the unattended write.
  ASSERT_TRUE(WriteBackupJob(file, task, true, port));
  EXPECT_TRUE(port.Errors.empty());
  EXPECT_EQ(Utf16Text(file), Golden(L"tb-unattended.buj.txt"));
}

// A new file of an interactive save: sections in the order of first use,
// every key of the engine in its order, the controls' values in place.
TEST(BackupTaskFile, ANewTaskSavedInteractively) {
  const std::wstring file = FreshFolder(L"new") + L"tb-work.buj";
  TBackupTask task = UnattendedTask();  // BuDir and LogMode count only unattended
  task.MailMode = mmError;
  task.MailData.SMTP = L"smtp.example.org";
  task.MailData.Recipients = L"me@example.org";
  task.NoCompression = true;
  task.Encrypt = true;
  task.CryptMode = 2;
  task.LogIndex = 1;
  task.LogDir = L"C:\\Logs\\";
  task.SyncMode = 1;
  task.UseRecycler = true;
  task.ExcludedFiles = L"parent.lock,*.tmp";
  task.ExcludedTypes = L"bak,old";
  // An empty directory exclusion list leaves only the built-in masks.
  task.ExcludedDirs = L"";
  task.Calendar = true;
  TErrorPort port;
  ASSERT_TRUE(WriteBackupJob(file, task, false, port));
  EXPECT_EQ(Utf16Text(file), Golden(L"tb-new.buj.txt"));
}

TEST(BackupTaskFile, AStoredNoteAndPasswordReadBack) {
  const std::wstring file = FreshFolder(L"roundtrip") + L"tb-a.buj";
  TBackupTask task = UnattendedTask();
  task.Encrypt = true;
  task.CryptMode = 1;
  task.FixPassword = true;
  // The password is a narrow string containing a non-ASCII byte, and it must come back byte for
  // byte.
  task.CryptPwd = "geheim\xE4!";
  TErrorPort port;
  ASSERT_TRUE(WriteBackupJob(file, task, false, port));

  // Starting from DefaultBackupTask means every value checked below was read from the file.
  TBackupTask read = DefaultBackupTask();
  ASSERT_TRUE(ReadBackupJob(file, read));
  // TaskNote was never set on the record written here. A '#' in the stored note reads back as '"',
  // as the "note marks" case shows.
  EXPECT_EQ(read.TaskNote, L"\"Thunderbird mail backup\"");
  EXPECT_EQ(read.CryptPwd, task.CryptPwd);
  EXPECT_TRUE(read.Encrypt);
  EXPECT_TRUE(read.FixPassword);
  EXPECT_EQ(read.CryptMode, 1);
  // No BackupCount was set, so 1 is the expected value.
  EXPECT_EQ(read.BackupCount, 1);

  // The note read back is written as it now stands.
  ASSERT_TRUE(WriteBackupJob(file, read, false, port));
  // The raw Note key now holds quote characters, so the writer stores the note exactly as the
  // record has it.
  EXPECT_EQ(TMemIniFile(file).ReadString(L"Global", L"Note", L""), L"\"Thunderbird mail backup\"");
  EXPECT_TRUE(port.Errors.empty());
}

// A mask list that got shorter leaves no old mask behind its count.
TEST(BackupTaskFile, AShorterMaskListLeavesNoOldMask) {
  // An empty path makes an in-memory ini with no file, which WriteBackupTask fills directly.
  TMemIniFile ini(L"");
  TBackupTask task = UnattendedTask();
  WriteBackupTask(ini, task, false);
  // Six built-in masks come first, numbered from Mask000. "temp*" and "old" follow as Mask006 and
  // Mask007.
  EXPECT_EQ(ini.ReadString(L"DirFilter", L"Mask007", L""), L"old");
  EXPECT_EQ(ini.ReadString(L"Dir000", L"DirFilter", L""),
            L"*cache*,log*,crash*,calendar-data,backup,datareporting,temp*,old");
  // Empty items between commas are skipped, so only "junk" is added and the count falls from 8 to
  // 7.
  task.ExcludedDirs = L",,junk,";
  WriteBackupTask(ini, task, false);
  EXPECT_EQ(ini.ReadInteger(L"DirFilter", L"Count", 0), 7);
  EXPECT_EQ(ini.ReadString(L"DirFilter", L"Mask006", L""), L"junk");
  // The writer must delete keys above the new count; otherwise the stale Mask007 "old" would
  // remain.
  EXPECT_FALSE(ini.ValueExists(L"DirFilter", L"Mask007"));
  // Dir000's DirFilter joins the current masks with commas.
  EXPECT_EQ(ini.ReadString(L"Dir000", L"DirFilter", L""),
            L"*cache*,log*,crash*,calendar-data,backup,datareporting,junk");
}

// The reader's rules, each from a [Global] section of one or two keys.
TEST(BackupTaskFile, TheReadersRules) {
  // Global is the body of a [Global] section. Check is a captureless lambda, which converts to the
  // function pointer.
  struct TCase {
    const char* Name;
    const wchar_t* Global;
    void (*Check)(const TBackupTask&);
  };
  const TCase cases[] = {
      {"defaults", L"",
       [](const TBackupTask& t) {
         EXPECT_EQ(t.TaskNote, L"");
         EXPECT_EQ(t.DriveId, DefaultDriveId());
         EXPECT_EQ(t.BackupCount, 1);
         EXPECT_FALSE(t.NoCompression);
         EXPECT_EQ(t.MailMode, mmNone);
         EXPECT_FALSE(t.Encrypt);
         EXPECT_EQ(t.CryptPwd, "");
         EXPECT_EQ(t.LogIndex, 0);
         EXPECT_EQ(t.SyncMode, 0);
         EXPECT_FALSE(t.UseRecycler);
       }},
      {"log index outside the group", L"LogFile=7", [](const TBackupTask& t) { EXPECT_EQ(t.LogIndex, 0); }},
      {"log long", L"LogFile=2", [](const TBackupTask& t) { EXPECT_EQ(t.LogIndex, 1); }},
      {"log below", L"LogFile=-3", [](const TBackupTask& t) { EXPECT_EQ(t.LogIndex, 0); }},
      {"sync any number", L"SyncMode=5\r\nUseRecycler=1",
       [](const TBackupTask& t) {
         EXPECT_EQ(t.SyncMode, 1);
         EXPECT_TRUE(t.UseRecycler);
       }},
      {"recycler without sync", L"SyncMode=0\r\nUseRecycler=1",
       [](const TBackupTask& t) { EXPECT_FALSE(t.UseRecycler); }},
      {"fixed password without encryption", L"Encrypt=0\r\nFixPassword=1",
       [](const TBackupTask& t) { EXPECT_FALSE(t.FixPassword); }},
      {"mail mode without a server", L"SendMail=1", [](const TBackupTask& t) { EXPECT_EQ(t.MailMode, mmNone); }},
      {"mail mode out of range", L"SendMail=9", [](const TBackupTask& t) { EXPECT_EQ(t.MailMode, mmNone); }},
      {"no compression", L"Compress=0", [](const TBackupTask& t) { EXPECT_TRUE(t.NoCompression); }},
      {"a password that does not decode", L"Password=\u4e2d\u6587 garbage",
       [](const TBackupTask& t) { EXPECT_EQ(t.CryptPwd, ""); }},
      {"note marks", L"Note=#a# and #b#", [](const TBackupTask& t) { EXPECT_EQ(t.TaskNote, L"\"a\" and \"b\""); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::wstring file = FreshFolder(L"rules") + L"task.buj";
    test::WriteBytes(file, test::Utf16Bytes(std::wstring(L"[Global]\r\n") + c.Global + L"\r\n", false));
    TBackupTask task = DefaultBackupTask();
    // Presetting a password shows that the reader clears CryptPwd instead of leaving the earlier
    // value.
    task.CryptPwd = "before";
    ASSERT_TRUE(ReadBackupJob(file, task));
    c.Check(task);
  }
  // A mail block with server and recipients keeps the mode.
  TMemIniFile ini(L"");
  // SendMail=2 together with both [Mail] keys keeps the mode as mmError.
  ini.WriteInteger(L"Global", L"SendMail", 2);
  ini.WriteString(L"Mail", L"SMTP", L"smtp.example.org");
  ini.WriteString(L"Mail", L"Recipients", L"me@example.org");
  TBackupTask task = DefaultBackupTask();
  ReadBackupTask(ini, task);
  EXPECT_EQ(task.MailMode, mmError);
}

// Files the reader cannot use: no crash, the file as it was; a missing or
// unreadable one leaves the record, a garbage one gives the defaults.
TEST(BackupTaskFile, BadFilesAreReadSafely) {
  const std::wstring dir = FreshFolder(L"bad");
  std::string binary;
  // 4096 bytes of binary noise for the "binary" case.
  for (uint8_t b : test::RandomBytes(4096, 29)) binary += static_cast<char>(b);
  struct TCase {
    const char* Name;
    std::wstring File;
    std::string Bytes;  // empty: not written
    bool Read;
  };
  const TCase cases[] = {
      {"missing", dir + L"missing.buj", "", false},
      {"a folder", dir + L"folder.buj", "", false},
      {"empty", dir + L"empty.buj", std::string("\xFF\xFE", 2), true},
      {"binary", dir + L"binary.buj", binary, true},
      {"odd UTF-16", dir + L"odd.buj", std::string("\xFF\xFE[\0G\0l", 7), true},
      {"no sections", dir + L"text.buj", "Note=#x#\r\nLogFile=2\r\n", true},
  };
  XlForceDirectories(dir + L"folder.buj");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!c.Bytes.empty()) test::WriteBytes(c.File, c.Bytes);
    // The hash taken before the read is compared afterwards, which proves the reader never writes
    // the file.
    const std::string before = test::FileSha256(c.File);
    TBackupTask task = UnattendedTask();
    // 42 shows whether the record was touched. It stays on a failed read and becomes the default 1
    // when the file is read, even a garbage file.
    task.BackupCount = 42;
    EXPECT_EQ(ReadBackupJob(c.File, task), c.Read);
    EXPECT_EQ(task.BackupCount, c.Read ? 1 : 42);
    if (c.Read) {
      // Even the "no sections" file with LogFile=2 yields index 0, because keys outside [Global]
      // are not read.
      EXPECT_EQ(task.LogIndex, 0);
    }
    EXPECT_EQ(test::FileSha256(c.File), before);
  }
}

// A save that fails shows "Error saving task ..." and leaves the old file
// byte for byte.
TEST(BackupTaskFile, AFailedSaveLeavesTheOldFile) {
  const std::wstring dir = FreshFolder(L"fail");
  const std::string old = test::Utf16Bytes(L"[Global]\r\nBackupCount=3\r\n", false);
  struct TCase {
    const char* Name;
    std::wstring File;
    void (*Spoil)(TBackupTask&);
    bool ReadOnly;
  };
  const TCase cases[] = {
      {"read-only file", dir + L"readonly.buj", nullptr, true},
      {"too many attachments", dir + L"attach.buj",
       [](TBackupTask& t) { t.MailData.Attachments = L"a,b,c,d,e,f,g,h,i,j,k"; }, false},
      {"fixed password too long", dir + L"long.buj", [](TBackupTask& t) { t.CryptPwd = std::string(65, 'x'); }, false},
      {"folder missing", dir + L"nowhere\\task.buj", nullptr, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Only the "folder missing" path contains "nowhere". Every other case first gets the old file.
    const bool existing = c.File.find(L"nowhere") == std::wstring::npos;
    if (existing) {
      // A read-only attribute left from an earlier case or run is cleared before writing.
      SetFileAttributesW(c.File.c_str(), FILE_ATTRIBUTE_NORMAL);
      test::WriteBytes(c.File, old);
      if (c.ReadOnly) SetFileAttributesW(c.File.c_str(), FILE_ATTRIBUTE_READONLY);
    }
    TBackupTask task = UnattendedTask();
    if (c.Spoil) c.Spoil(task);
    TErrorPort port;
    EXPECT_FALSE(WriteBackupJob(c.File, task, false, port));
    ASSERT_EQ(port.Errors.size(), 1u);
    // rfind with position 0 tests for a prefix, so more text may follow the first line.
    EXPECT_EQ(port.Errors[0].rfind(L"Error saving task \"" + c.File + L"\"!\r\n", 0), 0u)
        << testing::PrintToString(port.Errors[0]);
    // test::ReadBytes gives "<missing>" for an absent file, so this also checks that no file was
    // created.
    EXPECT_EQ(test::ReadBytes(c.File), existing ? old : "<missing>");
    // Leaves the file writable again after the read-only case.
    SetFileAttributesW(c.File.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

TEST(BackupTaskFile, ProfileListFileKeepsOtherProfiles) {
  const std::wstring dest = FreshFolder(L"profiles");
  TErrorPort port;
  // Each call updates one profile's section in bu-profiles.ini under the destination folder.
  ASSERT_TRUE(WriteProfilesInfo(dest, L"work", L"C:\\Mail\\work", port));
  ASSERT_TRUE(WriteProfilesInfo(dest, L"default-release", L"C:\\Mail\\old", port));
  // Without the trailing delimiter the same file is written. default-release's Path is replaced in
  // place, so work keeps first position.
  ASSERT_TRUE(WriteProfilesInfo(dest.substr(0, dest.size() - 1), L"default-release", kMailDir, port));
  EXPECT_EQ(Utf16Text(dest + L"bu-profiles.ini"), std::wstring(L"[Unicode]\r\nEncoding=UTF-16LE\r\n\r\n"
                                                               L"[work]\r\nPath=C:\\Mail\\work\r\n\r\n"
                                                               L"[default-release]\r\nPath=") +
                                                      kMailDir + L"\r\n\r\n");
  EXPECT_TRUE(port.Errors.empty());
  // A destination folder that does not exist fails and adds exactly one error to the empty port.
  EXPECT_FALSE(WriteProfilesInfo(dest + L"missing", L"work", L"C:\\Mail\\work", port));
  EXPECT_EQ(port.Errors.size(), 1u);
}

TEST(BackupTaskFile, JobFileNames) {
  const struct {
    const wchar_t* Dir;
    const wchar_t* Profile;
    const wchar_t* Expected;
  } cases[] = {
      {L"D:\\Tasks\\", L"default-release", L"D:\\Tasks\\tb-default-release.buj"},
      {L"D:\\Tasks", L"default-release", L"D:\\Tasks\\tb-default-release.buj"},
      {L"D:\\Tasks\\", L"my.profile", L"D:\\Tasks\\tb-my.buj"},
      {L"D:\\Tasks\\", L"a:b?c", L"D:\\Tasks\\tb-a_b_c.buj"},
      {L"D:\\Tasks\\", L"x\\y/z*\"<>|\t", L"D:\\Tasks\\tb-x_y_z______.buj"},
      {L"D:\\My Tasks\\", L"M\u00fcller Work", L"D:\\My Tasks\\tb-M\u00fcller Work.buj"},
  };
  // The profile is printed on failure, since the directory part is the same across most cases.
  for (const auto& c : cases) EXPECT_EQ(JobFileName(c.Dir, c.Profile), c.Expected) << testing::PrintToString(c.Profile);
}

TEST(BackupTaskFile, FixedPasswordCheck) {
  const struct {
    std::wstring Password;
    TPasswordCheck Expected;
  } cases[] = {
      {L"", pcOk},
      {std::wstring(64, L'p'), pcOk},
      {std::wstring(65, L'p'), pcTooLong},
      {L"\u00e4\u00f6\u00fc\u00df", pcOk},
      {L"pass\u4e2d", pcNotAnsi},
      {L"\u20ac" + std::wstring(63, L'e'), pcOk},  // one byte in the ANSI code page
  };
  for (const auto& c : cases) {
    // The converted password is not checked here, only the verdict.
    std::string ansi;
    EXPECT_EQ(CheckCryptPassword(c.Password, ansi), c.Expected) << testing::PrintToString(c.Password);
  }
  // A verdict of pcNotAnsi must produce a message to show.
  EXPECT_FALSE(PasswordCheckText(pcNotAnsi, kMaxCryptPasswordLength).empty());
}

}  // namespace
