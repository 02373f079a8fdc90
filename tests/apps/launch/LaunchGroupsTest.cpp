// CorvaneLaunch's groups and settings file: the written file against a golden
// file and read back unchanged (task files that have gone missing kept), the
// reader's defaults and its bounds for damaged values, stale group sections
// and their passwords erased, garbage read without harm, and passwords the
// writer must refuse before it changes anything.
#include "apps/launch/LaunchGroups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "archive/IniFileUtils.h"
#include "files/XlFileUtils.h"
#include "platform/MemIniFile.h"
#include "platform/SysUtils.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Narrow(const std::wstring& S) { return std::string(S.begin(), S.end()); }

// Stored passwords are padded from the random source: a fixed one makes the
// written file the same on every run.
class TFixedRandom : public IRandomSource {
public:
  TFixedRandom() : FOld(SetRandomSource(this)) {}
  ~TFixedRandom() override { SetRandomSource(FOld); }
  TFixedRandom(const TFixedRandom&) = delete;
  TFixedRandom& operator=(const TFixedRandom&) = delete;
  bool Fill(void* Buffer, size_t Count) override {
    std::memset(Buffer, 0x3C, Count);
    return true;
  }

private:
  IRandomSource* FOld;
};

// A file of the test's output, any earlier run's copy deleted.
std::wstring FreshFile(const std::wstring& Name) {
  const std::wstring file = test::OutputFile(Name);
  XlDeleteExistingFile(file, true);
  return file;
}

void Save(const std::wstring& File, const TLaunchSettings& Settings) {
  const std::unique_ptr<TUnicodeIniFile> ini = TUnicodeIniFile::CreateForWrite(File, false);
  WriteLaunchSettings(*ini, Settings);
  ini->UpdateFile();
}

TLaunchSettings Load(const std::wstring& File) {
  TLaunchSettings settings;
  ReadLaunchSettings(*TUnicodeIniFile::CreateForRead(File), settings);
  return settings;
}

TLaunchSettings LoadText(const std::wstring& Name, const std::wstring& Text) {
  const std::wstring file = FreshFile(Name);
  test::WriteBytes(file, test::Utf16Bytes(Text, false));
  return Load(file);
}

// The task folder of the golden record: three task files that exist, two
// that do not.
std::wstring TaskFolder() {
  const std::wstring dir = test::OutputFile(L"tasks");
  XlForceDirectories(dir);
  for (const wchar_t* name : {L"documents.buj", L"photo archive.buj", L"old.buj"})
    test::WriteBytes(dir + L"\\" + name, "[Global]\r\n");
  return dir;
}

TLaunchSettings GoldenRecord(const std::wstring& Dir) {
  TLaunchSettings s;
  s.Top = 120;
  s.Left = 240;
  s.Height = 410;
  s.Width = 620;
  s.LastTask = L"Daily backup";
  s.LastDir = Dir + L"\\";
  s.Mail.SMTP = L"smtp.example.org";
  s.Mail.Port = 587;
  s.Mail.Username = L"backup@example.org";
  s.Mail.Password = L"mail-secret";
  s.Mail.Sender = L"Backup PC";
  s.Mail.Recipients = L"admin@example.org,\"Ops, night\" <ops@example.org>";
  s.Mail.Subject = L"Backup failed";
  s.Mail.SecureMode = stRequired;
  s.Mail.Enabled = true;

  TTaskProperties daily(L"Daily backup");
  daily.User = L"BACKUPPC\\saver";
  daily.Pwd = L"fixed p\u00E4ss";
  daily.AltLogDir = L"D:\\Logs\\";
  daily.PwdPrompt = false;
  daily.NoSplash = true;
  daily.PlaySound = true;
  daily.ParProc = true;
  daily.Delay = 10;
  daily.StartDelay = 30;
  daily.Status = gsWaitOnErrors;
  daily.AddTask(Dir + L"\\documents.buj", true);
  daily.AddTask(Dir + L"\\photo archive.buj", true);
  daily.AddTask(Dir + L"\\old.buj", false);

  TTaskProperties weekly(L"Weekly");
  weekly.Index = 1;
  weekly.Status = gsNone;
  weekly.Tasks = {{Dir + L"\\weekly.buj", true, true}, {Dir + L"\\gone.buj", false, true}};
  s.Groups = {daily, weekly};
  return s;
}

void ExpectSameGroup(const TTaskProperties& A, const TTaskProperties& B) {
  SCOPED_TRACE(Narrow(A.Desc));
  EXPECT_EQ(A.Desc, B.Desc);
  EXPECT_EQ(A.User, B.User);
  EXPECT_EQ(A.Pwd, B.Pwd);
  EXPECT_EQ(A.AltLogDir, B.AltLogDir);
  EXPECT_EQ(A.PwdPrompt, B.PwdPrompt);
  EXPECT_EQ(A.NoSplash, B.NoSplash);
  EXPECT_EQ(A.PlaySound, B.PlaySound);
  EXPECT_EQ(A.ParProc, B.ParProc);
  EXPECT_EQ(A.RunAs, B.RunAs);
  EXPECT_EQ(A.Index, B.Index);
  EXPECT_EQ(A.Delay, B.Delay);
  EXPECT_EQ(A.StartDelay, B.StartDelay);
  EXPECT_EQ(A.Status, B.Status);
  ASSERT_EQ(A.Tasks.size(), B.Tasks.size());
  for (size_t j = 0; j < A.Tasks.size(); ++j) {
    SCOPED_TRACE(Narrow(A.Tasks[j].FileName));
    EXPECT_EQ(A.Tasks[j].FileName, B.Tasks[j].FileName);
    EXPECT_EQ(A.Tasks[j].Enabled, B.Tasks[j].Enabled);
    EXPECT_EQ(A.Tasks[j].Missing, B.Tasks[j].Missing);
  }
}

// The file's text after its UTF-16LE byte-order mark.
std::wstring WrittenText(const std::wstring& File) {
  const std::string bytes = test::ReadBytes(File);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE", 2)) << "no UTF-16LE byte-order mark";
  std::wstring text((bytes.size() - 2) / 2, L'\0');
  std::memcpy(text.data(), bytes.data() + 2, text.size() * sizeof(wchar_t));
  return text;
}

// tests/fixtures/launch/<Name> with CR LF line ends and the task folder in
// place of %TASKDIR%.
std::wstring Golden(const std::wstring& Name, const std::wstring& Dir) {
  const std::wstring text = test::ReadUtf8File(test::Env(L"CORVANE_LAUNCH_GOLDEN") + L"\\" + Name);
  EXPECT_FALSE(text.empty()) << "golden file " << Narrow(Name) << " missing";
  std::wstring golden;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 9, L"%TASKDIR%") == 0) {
      golden += Dir;
      i += 8;
    } else if (text[i] == L'\n') {
      golden += L"\r\n";
    } else if (text[i] != L'\r') {
      golden += text[i];
    }
  }
  return golden;
}

// Mail settings and two groups: a password with a character beyond ASCII,
// a task path with a blank, an unticked task, two task files that no longer
// exist (one unticked); the mail log switch is never stored.
TEST(LaunchSettingsFile, WrittenAsTheGoldenFileAndReadBackUnchanged) {
  const TFixedRandom fixed;
  const std::wstring dir = TaskFolder();
  TLaunchSettings record = GoldenRecord(dir);
  record.Mail.WriteLog = true;
  const std::wstring file = FreshFile(L"CorvaneLaunch.ini");
  Save(file, record);
  EXPECT_EQ(WrittenText(file), Golden(L"CorvaneLaunch.ini.txt", dir));

  const TLaunchSettings read = Load(file);
  EXPECT_EQ(read.Top, record.Top);
  EXPECT_EQ(read.Left, record.Left);
  EXPECT_EQ(read.LastTask, record.LastTask);
  EXPECT_EQ(read.LastDir, record.LastDir);
  EXPECT_EQ(read.Mail.SMTP, record.Mail.SMTP);
  EXPECT_EQ(read.Mail.Port, record.Mail.Port);
  EXPECT_EQ(read.Mail.Username, record.Mail.Username);
  EXPECT_EQ(read.Mail.Password, record.Mail.Password);
  EXPECT_EQ(read.Mail.Sender, record.Mail.Sender);
  EXPECT_EQ(read.Mail.ReplyTo, record.Mail.ReplyTo);
  EXPECT_EQ(read.Mail.Recipients, record.Mail.Recipients);
  EXPECT_EQ(read.Mail.Subject, record.Mail.Subject);
  EXPECT_EQ(read.Mail.SecureMode, record.Mail.SecureMode);
  EXPECT_TRUE(read.Mail.Enabled);
  EXPECT_FALSE(read.Mail.WriteLog);
  ASSERT_EQ(read.Groups.size(), 2u);
  ExpectSameGroup(read.Groups[0], record.Groups[0]);
  ExpectSameGroup(read.Groups[1], record.Groups[1]);

  // What was read is written back as it was, the missing task files with it.
  const std::wstring again = FreshFile(L"CorvaneLaunch-again.ini");
  TLaunchSettings rewritten = read;
  rewritten.Height = record.Height;
  rewritten.Width = record.Width;
  Save(again, rewritten);
  EXPECT_EQ(test::ReadBytes(again), test::ReadBytes(file));
}

TEST(LaunchSettingsFile, DefaultsOfAMissingOrEmptyFile) {
  TLaunchSettings s;
  s.Top = 33;
  s.Left = 44;
  s.Groups.emplace_back(L"left over");
  ReadLaunchSettings(*TUnicodeIniFile::CreateForRead(test::OutputFile(L"no-such.ini")), s);
  EXPECT_EQ(s.Top, 33);  // the window's designed place stays
  EXPECT_EQ(s.Left, 44);
  EXPECT_TRUE(s.LastTask.empty());
  EXPECT_TRUE(s.LastDir.empty());
  EXPECT_TRUE(s.Groups.empty());
  EXPECT_TRUE(s.Mail.SMTP.empty());
  EXPECT_EQ(s.Mail.Port, 25);
  EXPECT_EQ(s.Mail.Sender, L"CorvaneLaunch");
  EXPECT_EQ(s.Mail.Subject, L"CorvaneLaunch error report");
  EXPECT_EQ(s.Mail.SecureMode, stNone);
  EXPECT_FALSE(s.Mail.Enabled);
}

// A group section with no keys (or none at all) reads as the file's
// defaults, which differ from a group made in the program in PlaySound.
TEST(LaunchSettingsFile, GroupDefaultsAndNames) {
  const TLaunchSettings s = LoadText(L"defaults.ini",
                                     L"[Config]\r\nTaskCount=3\r\nLastDir=D:\\Tasks\\\r\n"
                                     L"[Task00]\r\nDescription=Named\r\n"
                                     L"[Task01]\r\nDescription=\r\nUsername=u\r\n");
  ASSERT_EQ(s.Groups.size(), 3u);
  EXPECT_EQ(s.LastDir, L"D:\\Tasks\\");
  TTaskProperties expected(L"Named");
  expected.PlaySound = true;
  ExpectSameGroup(s.Groups[0], expected);
  EXPECT_EQ(s.Groups[1].Desc, L"Task01");
  EXPECT_EQ(s.Groups[1].User, L"u");
  EXPECT_EQ(s.Groups[1].Index, 1);
  EXPECT_EQ(s.Groups[2].Desc, L"Task02");
  EXPECT_TRUE(s.Groups[2].PlaySound);
  EXPECT_FALSE(TTaskProperties(L"new").PlaySound);
}

// The command line's group wins over the file's.
TEST(LaunchSettingsFile, LastTaskFromTheFileOnlyWhenNoneIsGiven) {
  const std::wstring file = FreshFile(L"lasttask.ini");
  test::WriteBytes(file, test::Utf16Bytes(L"[Config]\r\nLastTask=Weekly\r\n", false));
  TLaunchSettings given;
  given.LastTask = L"Daily";
  ReadLaunchSettings(*TUnicodeIniFile::CreateForRead(file), given);
  EXPECT_EQ(given.LastTask, L"Daily");
  EXPECT_EQ(Load(file).LastTask, L"Weekly");
}

// Values a damaged or hand-edited file may hold: a TLS mode outside the
// enumeration reads as none, and mail without a server or recipients as
// off; the numbers read as stored, for the engine's line and the mailer to
// take as they are.
TEST(LaunchSettingsFile, ValuesOutOfRange) {
  using TGet = int (*)(const TLaunchSettings&);
  const TGet useTls = [](const TLaunchSettings& s) { return static_cast<int>(s.Mail.SecureMode); };
  const TGet port = [](const TLaunchSettings& s) { return s.Mail.Port; };
  const TGet enabled = [](const TLaunchSettings& s) { return static_cast<int>(s.Mail.Enabled); };
  const TGet status = [](const TLaunchSettings& s) { return static_cast<int>(s.Groups.at(0).Status); };
  const TGet delay = [](const TLaunchSettings& s) { return s.Groups.at(0).Delay; };
  const TGet startDelay = [](const TLaunchSettings& s) { return s.Groups.at(0).StartDelay; };
  const struct {
    const wchar_t* Lines;
    TGet Get;
    int Expected;
  } cases[] = {
      {L"[Mail]\r\nUseTLS=3\r\n", useTls, stImplicit},
      {L"[Mail]\r\nUseTLS=4\r\n", useTls, stNone},
      {L"[Mail]\r\nUseTLS=-1\r\n", useTls, stNone},
      {L"[Mail]\r\nUseTLS=x\r\n", useTls, stNone},
      {L"[Mail]\r\nPort=0\r\n", port, 0},
      {L"[Mail]\r\nPort=70000\r\n", port, 70000},
      {L"[Mail]\r\nPort=465\r\n", port, 465},
      {L"[Mail]\r\nSMTP=s\r\nRecipients=r\r\nEnabled=1\r\n", enabled, 1},
      {L"[Mail]\r\nSMTP=s\r\nEnabled=1\r\n", enabled, 0},
      {L"[Mail]\r\nRecipients=r\r\nEnabled=1\r\n", enabled, 0},
      {L"[Task00]\r\nStatusWindow=4\r\n", status, gsShowOnErrors},
      {L"[Task00]\r\nStatusWindow=7\r\n", status, 7},
      {L"[Task00]\r\nStatusWindow=-1\r\n", status, -1},
      {L"[Task00]\r\nWaitTime=0\r\n", delay, 0},
      {L"[Task00]\r\nWaitTime=500\r\n", delay, 500},
      {L"[Task00]\r\nStartDelay=-5\r\n", startDelay, -5},
      {L"[Task00]\r\nStartDelay=99999\r\n", startDelay, 99999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.Lines));
    const TLaunchSettings s = LoadText(L"range.ini", L"[Config]\r\nTaskCount=1\r\n" + std::wstring(c.Lines));
    EXPECT_EQ(c.Get(s), c.Expected);
  }
}

// Empty entries and a lone "#" are no task; counts beyond what the file
// holds, however large, are not followed.
TEST(LaunchSettingsFile, TaskEntriesAndCounts) {
  const TLaunchSettings s = LoadText(L"entries.ini",
                                     L"[Config]\r\nTaskCount=2147483647\r\n"
                                     L"[Task00]\r\nCount=2147483647\r\nTaskFile00=\r\nTaskFile01=#\r\n"
                                     L"TaskFile02=#C:\\gone.buj\r\nTaskFile03=C:\\also gone.buj\r\n");
  ASSERT_EQ(s.Groups.size(), 2u);  // as many sections as the file has at most
  const std::vector<TGroupTask>& tasks = s.Groups[0].Tasks;
  ASSERT_EQ(tasks.size(), 2u);
  EXPECT_EQ(tasks[0].FileName, L"C:\\gone.buj");
  EXPECT_FALSE(tasks[0].Enabled);
  EXPECT_TRUE(tasks[0].Missing);
  EXPECT_EQ(tasks[1].FileName, L"C:\\also gone.buj");
  EXPECT_TRUE(tasks[1].Enabled);
  EXPECT_TRUE(tasks[1].Missing);
}

TEST(LaunchSettingsFile, GarbageReadsWithoutHarm) {
  const std::vector<uint8_t> random = test::RandomBytes(4096, 7);
  const std::string cases[] = {
      std::string(random.begin(), random.end()),
      test::Utf16Bytes(L"[Config\r\nTaskCount==\r\n[]\r\n=\r\n[Task00]\r\nCount=-3\r\n[Task01]\r\nPassword=!!zz\r\n"
                       L"[Config]\r\nTaskCount=2\r\n[Mail]\r\nPassword=\u00E4\u4E2D\r\n",
                       false),
      "\xFF\xFE[",
  };
  for (const std::string& bytes : cases) {
    const std::wstring file = FreshFile(L"garbage.ini");
    test::WriteBytes(file, bytes);
    const TLaunchSettings s = Load(file);
    EXPECT_LE(s.Groups.size(), 3u);
    for (const TTaskProperties& g : s.Groups) EXPECT_FALSE(g.Desc.empty());
  }
}

// A save after groups were deleted leaves no section of theirs (and so no
// password) behind; [Global] and the old [Mail] keys go too, while sections
// of others stay.
TEST(LaunchSettingsFile, StaleSectionsErased) {
  TMemIniFile ini(L"");
  for (const wchar_t* section : {L"Task00", L"Task01", L"task07", L"Task100"})
    ini.WriteString(section, L"Password", L"stored");
  ini.WriteString(L"Task5", L"Kept", L"1");
  ini.WriteString(L"Tasks", L"Kept", L"1");
  ini.WriteString(L"Applications", L"Count", L"2");
  ini.WriteString(L"Global", L"Old", L"1");
  ini.WriteString(L"Mail", L"AttachLog", L"1");
  ini.WriteString(L"Config", L"Other", L"kept");
  TLaunchSettings s;
  s.Groups.emplace_back(L"");  // an empty name is stored as the section's
  WriteLaunchSettings(ini, s);

  std::vector<std::wstring> sections = ini.ReadSections();
  std::sort(sections.begin(), sections.end());
  EXPECT_EQ(sections, (std::vector<std::wstring>{L"Applications", L"Config", L"Mail", L"Task00", L"Task5", L"Tasks"}));
  EXPECT_EQ(ini.ReadString(L"Task00", L"Description", L""), L"Task00");
  EXPECT_EQ(ini.ReadString(L"Task00", L"Password", L"stored"), L"");
  EXPECT_EQ(ini.ReadString(L"Config", L"Other", L""), L"kept");
  EXPECT_EQ(ini.ReadInteger(L"Config", L"TaskCount", -1), 1);
  EXPECT_FALSE(ini.ValueExists(L"Mail", L"AttachLog"));
  EXPECT_FALSE(ini.ValueExists(L"Mail", L"WriteLog"));
}

// A password the file cannot hold unchanged is refused with a message
// naming it, and the file object is left as it was; 64 bytes still fit.
TEST(LaunchSettingsFile, APasswordThatCannotBeStoredIsRefused) {
  const std::wstring tooLong(65, L'x');
  const std::wstring notAnsi = L"\u4E2D\u6587";
  const struct {
    std::wstring GroupPwd, MailPwd, Named;
  } cases[] = {
      {tooLong, L"", L"Second"},
      {notAnsi, L"", L"Second"},
      {L"", tooLong, L"Mail"},
      {L"", notAnsi, L"Mail"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.Named));
    TMemIniFile ini(L"");
    ini.WriteString(L"Global", L"Old", L"1");
    ini.WriteString(L"Task02", L"Password", L"stored");
    ini.WriteString(L"Mail", L"SMTP", L"old.example.org");
    TLaunchSettings s;
    s.Groups = {TTaskProperties(L"First"), TTaskProperties(L"Second")};
    s.Groups[1].Pwd = c.GroupPwd;
    s.Mail.Password = c.MailPwd;
    try {
      WriteLaunchSettings(ini, s);
      ADD_FAILURE() << "not refused";
    } catch (const ELaunchSettingsError& e) {
      EXPECT_NE(e.Message().find(c.Named), std::wstring::npos) << Narrow(e.Message());
    }
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::wstring>{L"Global", L"Task02", L"Mail"}));
    EXPECT_EQ(ini.ReadSectionValues(L"Task02"), std::vector<std::wstring>{L"Password=stored"});
    EXPECT_EQ(ini.ReadSectionValues(L"Mail"), std::vector<std::wstring>{L"SMTP=old.example.org"});
  }

  TMemIniFile ini(L"");
  TLaunchSettings s;
  s.Groups = {TTaskProperties(L"Full")};
  s.Groups[0].Pwd = std::wstring(64, L'\u00E9');
  s.Mail.Password = std::wstring(64, L'm');
  WriteLaunchSettings(ini, s);
  TLaunchSettings read;
  ReadLaunchSettings(ini, read);
  ASSERT_EQ(read.Groups.size(), 1u);
  EXPECT_EQ(read.Groups[0].Pwd, s.Groups[0].Pwd);
  EXPECT_EQ(read.Mail.Password, s.Mail.Password);
}

TEST(LaunchGroups, SectionNamesHaveAtLeastTwoDigits) {
  const struct {
    int N;
    const wchar_t* Name;
  } cases[] = {{0, L"Task00"}, {7, L"Task07"}, {99, L"Task99"}, {100, L"Task100"}};
  for (const auto& c : cases) EXPECT_EQ(GroupSection(c.N), c.Name);
}

TEST(LaunchGroups, TasksAddedRemovedAndReset) {
  TTaskProperties group(L"G");
  group.Index = 3;
  EXPECT_EQ(group.AddTask(L"a.buj", true), 0);
  EXPECT_EQ(group.AddTask(L"b.buj", false), 1);
  EXPECT_EQ(group.AddTask(L"c.buj", true), 2);
  EXPECT_FALSE(group.IsChecked(1));
  group.RemoveTask(1);
  ASSERT_EQ(group.Tasks.size(), 2u);
  EXPECT_EQ(group.Tasks[1].FileName, L"c.buj");
  EXPECT_TRUE(group.IsChecked(1));
  EXPECT_THROW(group.RemoveTask(2), std::out_of_range);
  EXPECT_THROW(group.RemoveTask(-1), std::out_of_range);

  group.User = L"u";
  group.Pwd = L"p";
  group.PlaySound = true;
  group.Status = gsNone;
  group.Reset();
  EXPECT_EQ(group.Desc, L"G");
  EXPECT_EQ(group.Index, 3);
  TTaskProperties fresh(L"G");
  fresh.Index = 3;
  ExpectSameGroup(group, fresh);
}

}  // namespace
