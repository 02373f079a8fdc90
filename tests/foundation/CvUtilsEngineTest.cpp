// Engine switches and exit texts, task log names, volume paths, and the
// program's captions and date texts.
#include "foundation/CvUtils.h"

#include <windows.h>

#include <htmlhelp.h>

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "files/FileUtils.h"
#include "foundation/BuConsts.h"
#include "foundation/ControlUtils.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "foundation/PlaceHolders.h"
#include "foundation/WinDevUtils.h"
#include "foundation/WinExecute.h"
#include "platform/ExtCtrls.h"
#include "platform/Format.h"
#include "platform/Forms.h"
#include "platform/Help.h"
#include "platform/Menus.h"
#include "platform/StdCtrls.h"
#include "tests/foundation/DeviceCallsDouble.h"
#include "tests/support/TestSupport.h"

namespace {

SYSTEMTIME At(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  return test::SystemTimeOf(y, mo, d, h, mi, s, ms);
}

TDateTime DateTimeOf(const SYSTEMTIME& st) {
  FILETIME ft{};
  TDateTime dt = 0;
  EXPECT_TRUE(SystemTimeToFileTime(&st, &ft));
  EXPECT_TRUE(FileTimeToDateTime(ft, dt));
  return dt;
}

// A date in the user's short date format, as the engine writes LastBackup.
std::wstring LocaleDate(const SYSTEMTIME& st) {
  return FormatDateTime(DefaultFormatSettings().ShortDateFormat, st, DefaultFormatSettings());
}

// "13:05:09" with the locale's time separator.
std::wstring LocaleTime(WORD h, WORD mi, WORD s) {
  const wchar_t sep = DefaultFormatSettings().TimeSeparator;
  return Format(L"%.2d%s%.2d%s%.2d", {int{h}, std::wstring(1, sep), int{mi}, std::wstring(1, sep), int{s}});
}

TEST(EngineSwitches, WrittenAsTheEngineReadsThem) {
  EXPECT_EQ(FormatSwitch(L"hide"), L" /hide");
  const struct {
    const wchar_t* Name;
    const wchar_t* Value;
    const wchar_t* Expected;
  } cases[] = {
      {L"ini", L"C:\\x.ini", L" /ini:C:\\x.ini"},
      {L"ini", L"C:\\My Files\\a.ini", L" \"/ini:C:\\My Files\\a.ini\""},
      {L"ini", L"", L" /ini:"},
      // Quotes are doubled only inside a quoted switch; without a blank the
      // value goes as it is.
      {L"title", L"a \"b\" c", L" \"/title:a \"\"b\"\" c\""},
      {L"title", L"a\"b", L" /title:a\"b"},
      {L"lang", L"de", L" /lang:de"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSwitchValue(c.Name, c.Value), c.Expected) << c.Value;
  EXPECT_EQ(FormatSwitchInt(L"wait", -5), L" /wait:-5");
  EXPECT_EQ(FormatSwitchInt(L"wait", 0), L" /wait:0");
  EXPECT_EQ(FormatSwitchInt(L"wait", 2147483647), L" /wait:2147483647");
  EXPECT_EQ(FormatSwitchInt(L"wait", -2147483647 - 1), L" /wait:-2147483648");
}

// The values WaitForProcess returns: the engine's codes carry the exit flag;
// a crash, a time-out or a failed wait must never read as one of the
// engine's own texts through its low byte.
TEST(EngineExitText, OnlyTheEnginesSixCodesHaveTheirTexts) {
  const struct {
    uint32_t Code;
    const wchar_t* Text;
  } cases[] = {
      {1, L"Task not found!"},
      {2, L"Destination path not found!"},
      {3, L"Source directory not found!"},
      {4, L"Errors during backup!"},
      {5, L"The backup was aborted by the user or due to an error!"},
      {6, L"Invalid task configuration!"},
      {ProcessExitFlag | 1, L"Task not found!"},
      {ProcessExitFlag | 2, L"Destination path not found!"},
      {ProcessExitFlag | 3, L"Source directory not found!"},
      {ProcessExitFlag | 4, L"Errors during backup!"},
      {ProcessExitFlag | 5, L"The backup was aborted by the user or due to an error!"},
      {ProcessExitFlag | 6, L"Invalid task configuration!"},
      {0, L"Unexpected error (code 0x00000000)!"},
      {7, L"Unexpected error (code 0x00000007)!"},
      {ProcessExitFlag | 7, L"Unexpected error (code 0x00000007)!"},
      // An access violation, as the wait gives it (low byte 5) and bare.
      {ProcessExitFlag | 0xC0000005, L"Unexpected error (code 0xC0000005)!"},
      {0xC0000005, L"Unexpected error (code 0xC0000005)!"},
      // A time-out (low byte 2), a process still running after a time-out
      // with the close flag (low byte 3), a failed wait (access denied).
      {WAIT_TIMEOUT, L"Unexpected error (code 0x00000102)!"},
      {ProcessExitFlag | STILL_ACTIVE, L"Unexpected error (code 0x00000103)!"},
      {ERROR_NOT_ENOUGH_MEMORY, L"Unexpected error (code 0x00000008)!"},
      {ProcessExitFlag | 0x101, L"Unexpected error (code 0x00000101)!"},
  };
  for (const auto& c : cases) EXPECT_EQ(EngineExitText(c.Code), c.Text) << std::hex << c.Code;
}

// The exit code as a real engine run hands it over.
TEST(EngineExitText, FromTheWaitOfAnEngineRun) {
  const struct {
    const wchar_t* Exit;
    const wchar_t* Text;
  } cases[] = {{L"4", L"Errors during backup!"}, {L"261", L"Unexpected error (code 0x00000105)!"}};
  for (const auto& c : cases) {
    SetEnvironmentVariableW(L"CORVANE_FAKE_EXIT", c.Exit);
    const HANDLE process = StartProcess(L"\"" + test::FakeEngine() + L"\" /hide", L"");
    EXPECT_EQ(EngineExitText(WaitForProcess(process, 0, false)), c.Text) << c.Exit;
  }
  SetEnvironmentVariableW(L"CORVANE_FAKE_EXIT", nullptr);
}

TEST(DriveIds, PatternAndPath) {
  const std::wstring saved = LangCode;
  for (const auto& [lang, id] : std::vector<std::pair<std::wstring, std::wstring>>{{L"de-AT", L"Lw?"},
                                                                                   {L"DE", L"Lw?"},
                                                                                   {L"de", L"Lw?"},
                                                                                   {L"en", L"Drv?"},
                                                                                   {L"fr-DE", L"Drv?"},
                                                                                   {L"", L"Drv?"}}) {
    LangCode = lang;
    EXPECT_EQ(DefaultDriveId(), id) << lang;
  }
  LangCode = saved;

  const struct {
    const wchar_t* Id;
    const wchar_t* Path;
    const wchar_t* Dir;
  } cases[] = {
      {L"Lw?", L"c:\\Users", L"LwC\\"},
      {L"Drv?", L"d:\\data", L"DrvD\\"},
      {L"Drive", L"e:\\x", L"DriveE\\"},
      {L"?-?", L"F:", L"F-F\\"},
      {L"Drv?", L"\\\\srv\\share\\x", L"srv\\share\\x\\"},
      {L"Drv?", L"\\\\srv\\share\\", L"srv\\share\\"},
      {L"Drv?", L"Data\\Sub", L"Data\\Sub\\"},
      {L"Drv?", L"Data\\", L"Data\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(DriveIdDir(c.Id, c.Path), c.Dir) << c.Id << " " << c.Path;
}

// Volume labels replaced at their system boundary (Wine gives its drives
// none), the user's answers to the retry question recorded, and the error
// messages collected. The test prefix has the drives C: and Z:.
class VolumePaths : public testing::Test {
protected:
  void SetUp() override {
    Labels.clear();
    Prompts.clear();
    Errors.clear();
    FSavedPrompt = VolumeRetryPrompt;
    FSavedError = VolumeErrorMessage;
    VolumeErrorMessage = [](const std::wstring& text) { Errors.push_back(text); };
    Answer(false);
  }
  void TearDown() override {
    VolumeRetryPrompt = FSavedPrompt;
    VolumeErrorMessage = FSavedError;
  }

  // The user answers every question with Retry or Cancel; with Retry the
  // medium labelled Insert appears in C: first.
  static void Answer(bool retry, const wchar_t* insert = nullptr) {
    VolumeRetryPrompt = [retry, insert](const std::wstring& text) {
      Prompts.push_back(text);
      if (insert) Labels[L"C:\\"] = insert;
      return retry;
    };
  }

  static inline std::map<std::wstring, std::wstring> Labels;  // by root; a missing root cannot be read
  static inline std::vector<std::wstring> Prompts, Errors;

private:
  TVolumeRetryPrompt FSavedPrompt;
  TVolumeErrorMessage FSavedError;
  const TDeviceCallsDouble FLabels{nullptr, [](const std::wstring& root, std::wstring& label) {
                                     // Drive letters name a volume in either case, as the system's call takes them.
                                     std::wstring key = root;
                                     if (!key.empty()) key[0] = towupper(key[0]);
                                     const auto it = Labels.find(key);
                                     if (it == Labels.end()) return false;
                                     label = it->second;
                                     return true;
                                   }};
};

TEST_F(VolumePaths, ResolvedWithoutAsking) {
  Labels = {{L"C:\\", L"Backup Disk"}, {L"Z:\\", L"a:b"}};
  const struct {
    const wchar_t* Path;
    int Result;
    const wchar_t* Resolved;
    const wchar_t* Volume;
  } cases[] = {
      {L":Backup Disk:\\Data", 1, L"C:\\Data", L"Backup Disk"},
      {L":backup disk:\\Data\\x", 1, L"C:\\Data\\x", L"backup disk"},
      {L":Backup Disk:", 1, L"C:\\", L"Backup Disk"},
      {L":a::b:\\x", 1, L"Z:\\x", L"a:b"},  // a doubled colon inside the label
      {L":Other:\\Data", 2, L":Other:\\Data", L""},
      {L"::\\Data", 2, L"::\\Data", L""},  // an empty label is carried by no drive
      {L"", 2, L"", L""},
      {L"D:\\Data", 0, L"D:\\Data", L""},
      {L"\\\\srv\\share", 0, L"\\\\srv\\share", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    std::wstring path = c.Path, volume = L"stale";
    EXPECT_EQ(ResolveVolumePath(path, volume, false), c.Result);
    EXPECT_EQ(path, c.Resolved);
    EXPECT_EQ(volume, c.Volume);
    EXPECT_EQ(ResolveDestination(c.Path, false), c.Result == 1 ? c.Resolved : c.Path);
    EXPECT_EQ(IsDestinationAvailable(c.Path), c.Result != 2);
  }
  EXPECT_TRUE(Prompts.empty());
}

TEST_F(VolumePaths, AskedUntilTheMediumIsInsertedOrTheUserGivesUp) {
  std::wstring path = L":USB:\\Backup", volume;
  Answer(false);
  EXPECT_EQ(ResolveVolumePath(path, volume, true), 2);
  EXPECT_EQ(path, L":USB:\\Backup");
  ASSERT_EQ(Prompts.size(), 1u);
  EXPECT_EQ(Prompts[0], L"Volume \"USB\" not found!\r\nPlease insert medium!");

  Prompts.clear();
  Answer(true, L"USB");
  EXPECT_EQ(ResolveVolumePath(path, volume, true), 1);
  EXPECT_EQ(path, L"C:\\Backup");
  EXPECT_EQ(volume, L"USB");
  EXPECT_EQ(Prompts.size(), 1u);

  // Nothing to wait for when the label is empty.
  Prompts.clear();
  path = L"::\\Backup";
  EXPECT_EQ(ResolveVolumePath(path, volume, true), 2);
  EXPECT_TRUE(Prompts.empty());

  // Until the program connects its message dialog, the question answers
  // Cancel instead of waiting for nobody.
  Labels.clear();
  VolumeRetryPrompt = nullptr;
  path = L":USB:\\Backup";
  EXPECT_EQ(ResolveVolumePath(path, volume, true), 2);
}

TEST_F(VolumePaths, MakeVolumePathBothWays) {
  Labels = {{L"C:\\", L" USB "}};
  const struct {
    const wchar_t* Path;
    const wchar_t* Made;
    const wchar_t* Twice;
  } cases[] = {
      {L"C:\\Backup", L":USB:\\Backup", L"C:\\Backup"},
      {L"c:\\Backup\\Daily", L":USB:\\Backup\\Daily", L"C:\\Backup\\Daily"},
      {L":USB:\\Backup", L"C:\\Backup", L":USB:\\Backup"},
      {L":usb:\\Backup", L"C:\\Backup", L":USB:\\Backup"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeVolumePath(c.Path), c.Made) << c.Path;
    EXPECT_EQ(MakeVolumePath(MakeVolumePath(c.Path)), c.Twice) << c.Path;
  }
  EXPECT_TRUE(Errors.empty());

  // A colon in the label is doubled, so the path reads back.
  Labels = {{L"C:\\", L"a:b"}};
  EXPECT_EQ(MakeVolumePath(L"C:\\x"), L":a::b:\\x");
  EXPECT_EQ(MakeVolumePath(L":a::b:\\x"), L"C:\\x");

  // An empty path and a volume the user gave up on give nothing, silently.
  EXPECT_EQ(MakeVolumePath(L""), L"");
  EXPECT_EQ(MakeVolumePath(L":Other:\\x"), L"");
  EXPECT_EQ(Prompts.size(), 1u);
  EXPECT_TRUE(Errors.empty());
}

// A drive without a usable label, or no local drive at all, is reported and
// never turned into "::\".
TEST_F(VolumePaths, NoVolumeNameIsReported) {
  const struct {
    const wchar_t* Label;  // of C:; null: cannot be read
    const wchar_t* Path;
    const wchar_t* Error;
  } cases[] = {
      {L"", L"C:\\Backup", L"No volume name available for C:"},
      {L"   ", L"C:\\Backup", L"No volume name available for C:"},
      {nullptr, L"C:\\Backup", L"No volume name available for C:"},
      {L"USB", L"\\\\srv\\share\\x", L"No volume name available for \\\\srv\\share"},
      {L"USB", L"Backup", L"No volume name available for "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    Labels.clear();
    if (c.Label) Labels[L"C:\\"] = c.Label;
    Errors.clear();
    EXPECT_EQ(MakeVolumePath(c.Path), L"");
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Errors[0], c.Error);
  }
}

// Task files as the engine keeps them (UTF-16 with byte-order mark), a fixed
// clock, a known log folder and drive C: labelled "USB".
class TaskLogs : public VolumePaths {
protected:
  void SetUp() override {
    VolumePaths::SetUp();
    Labels = {{L"C:\\", L"USB"}};
    FSavedClock = SetPlaceholderClock(&FClock);
    FSavedLogDir = EngineSettings.Directories.LogDir;
    EngineSettings.Directories.LogDir = L"D:\\Logs";
    FDir = test::OutputDir() + L"\\tasks";
    CreateDirectoryW(FDir.c_str(), nullptr);
  }
  void TearDown() override {
    SetPlaceholderClock(FSavedClock);
    EngineSettings.Directories.LogDir = FSavedLogDir;
    VolumePaths::TearDown();
  }

  std::wstring Task(const std::wstring& name, const std::wstring& global, const std::wstring& more = L"") {
    const std::wstring file = FDir + L"\\" + name;
    test::WriteBytes(file, test::Utf16Bytes(L"[Unicode]\r\nUnicode=1\r\n\r\n[Global]\r\n" + global + more, false));
    return file;
  }

  std::wstring FDir;

private:
  struct TFixedClock : IPlaceholderClock {
    SYSTEMTIME Now() override { return At(2026, 3, 5, 7, 8, 9); }
  } FClock;
  IPlaceholderClock* FSavedClock = nullptr;
  std::wstring FSavedLogDir;
};

TEST_F(TaskLogs, NamesFromTaskFiles) {
  const std::wstring last = L"LastBackup=" + LocaleDate(At(2025, 11, 30)) + L" " + LocaleTime(23, 59, 58) + L"\r\n";
  const struct {
    const wchar_t* Global;  // the [Global] lines besides LastBackup
    bool WithLast;
    const wchar_t* More;
    const wchar_t* Log;
  } cases[] = {
      // Relative names lie in the log folder; %taskname% is the task's name.
      {L"LogName=%TaskName%.log\r\n", true, L"", L"D:\\Logs\\Daily Work.log"},
      {L"LogName=old\\%taskname%-%taskname%.txt\r\n", true, L"", L"D:\\Logs\\old\\Daily Work-Daily Work.txt"},
      // Absolute names stay where they are; the dates are those of the last backup.
      {L"LogName=E:\\Logs\\%taskname%-%date%_%time%.log\r\n", true, L"", L"E:\\Logs\\Daily Work-2025-11-30_235958.log"},
      {L"LogName=\\\\srv\\logs\\%year%.log\r\n", true, L"", L"\\\\srv\\logs\\2025.log"},
      // Without a valid last backup the clock gives the time.
      {L"LogName=E:\\%date%.log\r\n", false, L"", L"E:\\2026-03-05.log"},
      {L"LogName=E:\\%date%.log\r\nLastBackup=\r\n", false, L"", L"E:\\2026-03-05.log"},
      {L"LogName=E:\\%date%.log\r\nLastBackup=not a date\r\n", false, L"", L"E:\\2026-03-05.log"},
      // In the destination.
      {L"LogName=%dest%\\%taskname%.log\r\nDestination=E:\\Backup\r\n", true, L"", L"E:\\Backup\\Daily Work.log"},
      {L"LogName=%DEST%\\log.txt\r\nDestination=:usb:\\Backup\\%volume%\r\n", true, L"\r\n[Dir000]\r\nVolume=Set 7\r\n",
       L"C:\\Backup\\Set 7\\log.txt"},
      // A volume that is not there: the name stays in the volume-label form.
      {L"LogName=%dest%\\log.txt\r\nDestination=:Other:\\Backup\r\n", true, L"", L":Other:\\Backup\\log.txt"},
      // %volume% of a name: the label of the destination's volume.
      {L"LogName=E:\\%volume%.log\r\nDestination=:USB:\\Backup\r\n", true, L"", L"E:\\USB.log"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Global);
    const std::wstring file = Task(L"Daily Work.cvt", c.Global + (c.WithLast ? last : L""), c.More);
    EXPECT_EQ(TaskLogFileName(file), c.Log);
  }
}

TEST_F(TaskLogs, NoLogName) {
  EXPECT_EQ(TaskLogFileName(L""), L"");
  EXPECT_EQ(TaskLogFileName(FDir + L"\\missing.cvt"), L"");
  EXPECT_EQ(TaskLogFileName(Task(L"empty.cvt", L"LogName=\r\n")), L"");
  EXPECT_EQ(TaskLogFileName(Task(L"other.cvt", L"Destination=E:\\\r\n")), L"");
  // A name in another script reads from the UTF-16 file as written.
  EXPECT_EQ(
      TaskLogFileName(Task(L"\u0421\u0443\u0431\u0431\u043e\u0442\u0430.cvt", L"LogName=\u00c4 %taskname%.log\r\n")),
      L"D:\\Logs\\\u00c4 \u0421\u0443\u0431\u0431\u043e\u0442\u0430.log");
}

// In the user's regional format (the test session's is English, United
// States), also while the program speaks German.
TEST(BackupTimes, FormattedFrom2000On) {
  InitFormatSettings(0x0407);
  EXPECT_EQ(FormatBackupTime(0), L"");
  EXPECT_EQ(FormatBackupTime(DateTimeOf(At(1999, 12, 31, 23, 59))), L"");
  EXPECT_EQ(FormatBackupTime(DateTimeOf(At(1999, 12, 31, 23, 59, 59, 999))), L"");
  EXPECT_EQ(FormatBackupTime(DateTimeOf(At(2000, 1, 1))), L"1/1/2000 12:00 AM");
  EXPECT_EQ(FormatBackupTime(DateTimeOf(At(2026, 3, 5, 17, 8))), L"3/5/2026 5:08 PM");
  InitFormatSettings(0);
}

TEST(BackupTimes, CompareDateStrings) {
  const std::wstring day = LocaleDate(At(2024, 1, 2));
  const std::wstring noon = day + L" " + LocaleTime(12, 0, 0);
  const std::wstring sep(1, DefaultFormatSettings().TimeSeparator);
  const struct {
    std::wstring A, B;
    int Result;
  } cases[] = {
      {noon, noon, 0},
      {day, day + L" " + LocaleTime(0, 0, 0), 0},  // a date alone is midnight
      {noon, day + L" 12" + sep + L"00", 0},       // seconds may be left out
      {noon, noon + L".001", -1},                  // to the millisecond
      {noon + L".5", noon + L".500", 0},
      {noon, LocaleDate(At(2024, 1, 1)) + L" " + LocaleTime(23, 59, 59), 1},
      {LocaleDate(At(2023, 12, 31)), day, -1},
      // The twelve-hour clock.
      {day + L" " + LocaleTime(1, 0, 0) + L" " + DefaultFormatSettings().TimePMString,
       day + L" " + LocaleTime(13, 0, 0), 0},
      {day + L" " + LocaleTime(12, 30, 0) + L" " + DefaultFormatSettings().TimeAMString,
       day + L" " + LocaleTime(0, 30, 0), 0},
      // Texts that are no date count as 1899-12-30.
      {L"", noon, -1},
      {noon, L"not a date", 1},
      {L"", L"garbage", 0},
      {day + L" 25" + sep + L"00", noon, -1},
      {LocaleDate(At(2024, 2, 29)), day, 1},  // a leap day is a date
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(c.A) << " vs " << testing::PrintToString(c.B));
    EXPECT_EQ(CompareDateStrings(c.A, c.B), c.Result);
    EXPECT_EQ(CompareDateStrings(c.B, c.A), -c.Result);
  }
}

TEST(ProgramTexts, OrdinalsAndSizes) {
  const struct {
    int N;
    const wchar_t* Text;
  } cases[] = {{0, L"no "}, {1, L"1st "}, {2, L"2nd "}, {3, L"3rd "}, {4, L"4th "}, {11, L"11th "}, {22, L"22th "}};
  for (const auto& c : cases) EXPECT_EQ(OrdinalText(c.N), c.Text) << c.N;

  const bool saved = EngineSettings.LogSettings.DecimalSizes;
  EngineSettings.LogSettings.DecimalSizes = false;
  EXPECT_EQ(SizeText(2LL << 30, true), L"2 GiB");
  EngineSettings.LogSettings.DecimalSizes = true;
  EXPECT_EQ(SizeText(2000000000, true), L"2 GB");
  EngineSettings.LogSettings.DecimalSizes = saved;
}

// The program's name and version as the captions and the about box show them.
class ProgramIdentity : public testing::Test {
protected:
  void SetUp() override {
    FSavedInfo = VersInfo;
    FSaved64 = IsProgram64Bit;
    FSavedUser = CurrentUserName;
    VersInfo.InternalName = L"CorvaneRecover";
    VersInfo.Version = L"6.3.4.0";
    IsProgram64Bit = true;
  }
  void TearDown() override {
    VersInfo = FSavedInfo;
    IsProgram64Bit = FSaved64;
    CurrentUserName = FSavedUser;
  }

private:
  TFileVersionInfo FSavedInfo;
  bool FSaved64 = false;
  std::wstring FSavedUser;
};

TEST_F(ProgramIdentity, CaptionsAndTitles) {
  const struct {
    const wchar_t* Text;
    const wchar_t* File;
    const wchar_t* Caption;
  } cases[] = {
      {L"", L"", L"CorvaneRecover"},
      {L"Restore", L"", L"CorvaneRecover - Restore"},
      {L"", L"C:\\Backup\\Data\\a.gze", L"CorvaneRecover [a.gze]"},
      {L"Restore", L"a.zip", L"CorvaneRecover - Restore [a.zip]"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakeCaption(c.Text, c.File), c.Caption);

  EXPECT_EQ(ProgramTitle(0), L"CorvaneRecover - 64-bit");
  EXPECT_EQ(ProgramTitle(3), L"CorvaneRecover - 64-bit (Version 6.3.4)");
  EXPECT_EQ(ProgramTitle(1), L"CorvaneRecover - 64-bit (Version 6)");
  IsProgram64Bit = false;
  EXPECT_EQ(ProgramTitle(0), L"CorvaneRecover - 32-bit");

  CurrentUserName = L"anna";
  EXPECT_EQ(UserNameText(), L"User name: anna");
  EXPECT_EQ(GetHelpFileName(), PrgPath + L"cve-help.chm");
}

TEST_F(ProgramIdentity, AboutTextWithTheEnginesPackage) {
  const std::wstring head = L"CorvaneRecover - 64-bit (Version 6.3.4.0) - 2026-03-05\r\n" + NoticeLines();
  EXPECT_NE(NoticeLines().find(NoticeText() + L"\r\n"), std::wstring::npos);
  // A file without a version resource (or none at all) adds no package.
  EXPECT_EQ(ProgramInfoText(L"", L"2026-03-05", 2), head);
  EXPECT_EQ(ProgramInfoText(test::OutputDir() + L"\\missing.exe", L"2026-03-05", 2), head);
  const std::wstring engine = test::Env(L"CORVANE_FIXTURES") + L"\\version_1_2.exe";
  EXPECT_EQ(ProgramInfoText(engine, L"2026-03-05", 2),
            head + L"\r\nPart of program package:\r\nversion_1_2 - 64-bit (Version 1.2)");
  EXPECT_EQ(ProgramInfoText(engine, L"2026-03-05", 0), head + L"\r\nPart of program package:\r\nversion_1_2 - 64-bit");
}

// The help viewer at the narrow boundary: what the program asked it to open.
class THelpViewer : public IHtmlHelp {
public:
  bool Present = true;
  bool Opens = true;
  std::vector<std::wstring> Files;
  bool Installed() override { return Present; }
  HWND HtmlHelpCall(HWND, const wchar_t* File, UINT Command, DWORD_PTR) override {
    if (Command != HH_DISPLAY_TOPIC) return nullptr;
    Files.push_back(File ? File : L"");
    return Opens ? GetDesktopWindow() : nullptr;
  }
};

TEST(HelpTopics, OpenedInTheViewerOrReported) {
  THelpViewer viewer;
  IHtmlHelp* system = SetHtmlHelpViewer(&viewer);
  std::vector<std::wstring> shown;
  HelpErrorMessage = [&](const std::wstring& Text) { shown.push_back(Text); };
  const std::wstring file = GetHelpFileName();
  ShowHelpTopic(L"");
  ShowHelpTopic(L"cv-recover.html");
  EXPECT_EQ(viewer.Files, (std::vector<std::wstring>{file, file + L"::/cv-recover.html"}));
  EXPECT_TRUE(shown.empty());
  viewer.Opens = false;
  ShowHelpTopic(L"cv-recover.html");
  EXPECT_EQ(shown, std::vector<std::wstring>{L"Help is not available on this system!"});
  viewer.Present = false;  // no viewer: nothing happens, nothing is said
  ShowHelpTopic(L"cv-recover.html");
  EXPECT_EQ(shown.size(), 1u);
  EXPECT_EQ(viewer.Files.size(), 3u);
  HelpErrorMessage = nullptr;
  SetHtmlHelpViewer(system);
}

TEST(FormRoutines, HintsAndOwnerDrawnMenusForEveryControlAndItem) {
  TForm form;
  TPanel panel{&form, {.Left = 0, .Top = 0, .Width = 100, .Height = 100}};
  TGroupBox group{&panel, {.Left = 0, .Top = 0, .Width = 90, .Height = 90}};
  TButton button{&group, {.Left = 5, .Top = 20, .Width = 60, .Height = 25, .Caption = L"Go"}};
  TEdit edit{&form, {.Left = 110, .Top = 0, .Width = 60, .Height = 23}};
  SetShowHintAll(form, true);
  for (TControl* c : std::initializer_list<TControl*>{&panel, &group, &button, &edit}) EXPECT_TRUE(c->ShowHint());
  SetShowHintAll(panel, false);
  for (TControl* c : std::initializer_list<TControl*>{&group, &button}) EXPECT_FALSE(c->ShowHint());
  EXPECT_TRUE(panel.ShowHint());
  EXPECT_TRUE(edit.ShowHint());

  TPopupMenu menu;
  menu.Items().Add(L"&Open");
  menu.Items().Add(L"More").Add(L"Deeper").Add(L"Deepest");
  int drawn = 0, measured = 0;
  InitOwnerDrawMenu(
      menu, [&](TMenuItem*, TCanvas&, const RECT&, bool) { ++drawn; },
      [&](TMenuItem*, TCanvas&, int&, int&) { ++measured; });
  EXPECT_TRUE(menu.OwnerDraw);
  std::vector<TMenuItem*> items = {menu.Items().Items(0), menu.Items().Items(1), menu.Items().Items(1)->Items(0),
                                   menu.Items().Items(1)->Items(0)->Items(0)};
  for (TMenuItem* item : items) {
    ASSERT_TRUE(item->OnDrawItem && item->OnMeasureItem) << testing::PrintToString(item->Caption());
    TCanvas canvas;
    int w = 0, h = 0;
    item->OnDrawItem(item, canvas, RECT{}, false);
    item->OnMeasureItem(item, canvas, w, h);
  }
  EXPECT_EQ(drawn, 4);
  EXPECT_EQ(measured, 4);
}

}  // namespace
