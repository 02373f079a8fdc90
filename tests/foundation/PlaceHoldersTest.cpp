/*
 * Tests the placeholder expansion functions against a fixed clock and fixed German day and month
 * names, whatever the machine's clock and locale say. The Placeholders fixture swaps in its own
 * IPlaceholderClock through SetPlaceholderClock and its own SuiteFormatSettings, sets three test
 * environment variables, and puts everything back in TearDown. TClock reads the time through a
 * function pointer that a test may replace; FixedClock counts its calls in Reads so tests can
 * check how often an expansion asked for the time. Each test then compares expanded texts with
 * expected strings for date, week, counter, folder, environment, volume and destination
 * placeholders.
 */
#include "foundation/PlaceHolders.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include <string>
#include <vector>

#include "files/FileUtils.h"
#include "foundation/BuConsts.h"
#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinShell.h"
#include "tests/support/TestSupport.h"

namespace {

// Builds a local SYSTEMTIME through the test helper for the fixed clock and for the week tables.
SYSTEMTIME At(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0) {
  SYSTEMTIME st = test::SystemTimeOf(year, month, day, hour, minute, second);
  st.wDayOfWeek = 6;  // deliberately wrong: the expansion must not trust it
  return st;
}

// Converts through FILETIME into a TDateTime for ExpandPathPlaceholders, which takes its time from
// the caller instead of the clock.
TDateTime DateTimeOf(const SYSTEMTIME& st) {
  FILETIME ft{};
  SystemTimeToFileTime(&st, &ft);
  TDateTime dt = 0;
  FileTimeToDateTime(ft, dt);
  return dt;
}

std::wstring Env(const wchar_t* name) {
  wchar_t buf[32768];
  const DWORD n = GetEnvironmentVariableW(name, buf, 32768);
  // 32768 characters is the largest size the call can report. A result of that size or more means
  // the buffer was too small, and 0 means unset or empty; both give an empty text.
  return n > 0 && n < 32768 ? std::wstring(buf, n) : std::wstring();
}

// A fixed clock and German names for days and months, whatever the machine's
// clock and locale say.
class Placeholders : public testing::Test {
protected:
  // Static because FixedClock is a plain function pointer with no object to hold the time or the
  // count.
  static inline SYSTEMTIME Now{};
  static inline int Reads = 0;
  static SYSTEMTIME FixedClock() {
    ++Reads;
    return Now;
  }

  void SetUp() override {
    // The previous clock and settings are kept so TearDown can restore them for later tests.
    FSavedClock = SetPlaceholderClock(&Clock);
    FSavedSettings = SuiteFormatSettings;
    SuiteFormatSettings = German();
    Now = At(2026, 3, 5, 7, 8, 9);  // a Thursday
    Reads = 0;
    // These three variables serve the two environment tests. The long name's one-letter value is
    // far shorter than its placeholder.
    SetEnvironmentVariableW(L"CV_TEXT_TEST", L"C:\\Data");
    SetEnvironmentVariableW(L"CV_TEXT_RATHER_LONG_NAME", L"a");
    SetEnvironmentVariableW(L"CV_TEXT_B", L"b");
  }
  void TearDown() override {
    SetPlaceholderClock(FSavedClock);
    SuiteFormatSettings = FSavedSettings;
    SetEnvironmentVariableW(L"CV_TEXT_TEST", nullptr);
    SetEnvironmentVariableW(L"CV_TEXT_RATHER_LONG_NAME", nullptr);
    SetEnvironmentVariableW(L"CV_TEXT_B", nullptr);
  }

  static TFormatSettings German() {
    TFormatSettings fs;
    fs.DecimalSeparator = L',';
    fs.ThousandSeparator = L'.';
    fs.ShortDayNames = {L"So.", L"Mo.", L"Di.", L"Mi.", L"Do.", L"Fr.", L"Sa."};
    fs.LongDayNames = {L"Sonntag", L"Montag", L"Dienstag", L"Mittwoch", L"Donnerstag", L"Freitag", L"Samstag"};
    fs.LongMonthNames = {L"Januar", L"Februar", L"M\u00e4rz",  L"April",   L"Mai",      L"Juni",
                         L"Juli",   L"August",  L"Sept.", L"Oktober", L"November", L"Dezember"};
    return fs;
  }

  // Reads the time through Read.
  struct TClock : IPlaceholderClock {
    // Defaults to FixedClock; OneClockReadPerExpansion points it elsewhere and sets it back.
    SYSTEMTIME (*Read)() = FixedClock;
    SYSTEMTIME Now() override { return Read(); }
  } Clock;

private:
  IPlaceholderClock* FSavedClock = nullptr;
  TFormatSettings FSavedSettings;
};

TEST_F(Placeholders, DateAndTimeOfOneDay) {
  const std::wstring user = GetCurrentUserName(), computer = GetLocalComputerName();
  ASSERT_FALSE(user.empty());
  struct Case {
    std::wstring Text, Expected;
  };
  // Worked numbers for 2026-03-05: day 31 + 28 + 5 = 064 of the year, ISO week 10, day 4 counted
  // from Monday, first week of the month. Placeholder names ignore case, and the "?" counters,
  // %volume% and %mode% vanish, while unknown names and a lone "%" stay.
  const Case cases[] = {
      {L"Backup-%date%", L"Backup-2026-03-05"},
      {L"%DATE%", L"2026-03-05"},
      {L"%date%-%Date%", L"2026-03-05-2026-03-05"},
      {L"%dow% %ldow% %dnw%", L"Do Donnerstag 4"},  // the short name without its dot
      {L"%day%-%week%-%dom%-%wom%", L"064-10-05-1"},
      {L"%month% %lmonth% %year%", L"03 M\u00e4rz 2026"},
      {L"%time% %hour%:%minute%", L"070809 07:08"},
      {L"%yaw%", L"2026-10"},
      {L"%user%@%computer%", user + L"@" + computer},
      {L"%username%@%computername%", user + L"@" + computer},
      {L"[%d#?%%w#?%%m#?%%y#?%%v#?%%volume%%mode%]", L"[]"},
      {L"%d#7%", L"%d#7%"},  // counters only with a backup count
      {L"%unknown% 100% %dest%", L"%unknown% 100% %dest%"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Text));
    // This variant takes its format settings as an argument instead of reading
    // SuiteFormatSettings.
    EXPECT_EQ(ExpandDatePlaceholdersFmt(c.Text, German(), 0), c.Expected);
  }
}

TEST_F(Placeholders, ProcessFormatsGiveTheNames) {
  Now = At(2026, 9, 6);  // a Sunday in September
  // A trailing dot is dropped from the names: "So." gives "So" and "Sept." gives "Sept".
  EXPECT_EQ(ExpandDatePlaceholders(L"%dow%, %ldow%, %lmonth%", 0), L"So, Sonntag, Sept");
  SuiteFormatSettings = TFormatSettings();
  EXPECT_EQ(ExpandDatePlaceholders(L"%dow%, %ldow%, %lmonth%", 0), L"Sun, Sunday, September");
  // A locale's names, which Windows counts from Monday.
  SuiteFormatSettings = LocaleFormatSettings(0x0407);
  EXPECT_EQ(ExpandDatePlaceholders(L"%ldow%", 0), L"Sonntag");
  Now = At(2026, 3, 2);
  EXPECT_EQ(ExpandDatePlaceholders(L"%ldow% %lmonth%", 0), L"Montag M\u00e4rz");
}

// Week numbers at the turn of the year, and "%yaw%" exactly as the engine
// writes it: a late-December day of week 1 keeps its own year.
TEST_F(Placeholders, WeeksAroundTheTurnOfTheYear) {
  struct Case {
    SYSTEMTIME Date;
    const wchar_t* Expected;  // "%yaw% %week% %day% %dnw% %wom%"
  };
  // %dnw% counts Monday as 1 and Sunday as 7: 2021-01-03 is a Sunday and gives 7.
  const Case cases[] = {
      {At(2027, 1, 1), L"2026-53 53 001 5 5"},   // Friday of the last week of 2026
      {At(2025, 12, 30), L"2025-01 01 364 2 1"},  // Tuesday of week 1 of 2026 (first week of January)
      {At(2024, 12, 31), L"2024-01 01 366 2 1"},  // leap year
      {At(2021, 1, 3), L"2020-53 53 003 7 5"},
      {At(2026, 1, 5), L"2026-02 02 005 1 2"},
      {At(2026, 6, 15), L"2026-25 25 166 1 3"},
      {At(2026, 3, 1), L"2026-09 09 060 7 4"},  // a Sunday of February's last week
      {At(2026, 3, 31), L"2026-14 14 090 2 1"},  // a Tuesday of April's first week
  };
  for (const Case& c : cases) {
    Now = c.Date;
    SCOPED_TRACE(testing::Message() << c.Date.wYear << "-" << c.Date.wMonth << "-" << c.Date.wDay);
    EXPECT_EQ(ExpandDatePlaceholders(L"%yaw% %week% %day% %dnw% %wom%", 0), c.Expected);
    // YearAndWeekText must give the first seven characters of the same line, the %yaw% part.
    EXPECT_EQ(YearAndWeekText(c.Date), std::wstring(c.Expected).substr(0, 7));
  }
}

TEST_F(Placeholders, CycleCounters) {
  Now = At(2026, 1, 10);  // day 10, ISO week 2, month 1
  struct Case {
    const wchar_t* Text;
    int BackupCount;
    const wchar_t* Expected;
  };
  // A counter runs from 1 to its cycle: (n - 1) mod k + 1, padded to the digits of k. Day 10 with
  // "%d#7%" gives 9 mod 7 + 1 = 3, and backup 25 with "%v#12%" gives 24 mod 12 + 1 = 1, written
  // "01". A cycle of 0 or a non-number gives an empty text; "-12" acts as 12.
  const Case cases[] = {
      {L"%d#7%", 1, L"3"},
      {L"%v#12%", 25, L"01"},
      {L"%v#0%", 5, L""},
      {L"%d#7%", 0, L"%d#7%"},
      {L"x%d#3%y%d#3%", 1, L"x1y1"},
      {L"x%d#3%y%d#5%", 1, L"x1y%d#5%"},  // only the first distinct one of a kind
      {L"%D#3%-%d#3%", 1, L"1-1"},
      {L"%w#100%", 1, L"002"},
      {L"%m#12%|%y#4%", 1, L"01|2"},
      {L"%v#-12%", 25, L"01"},
      {L"%v#abc%", 3, L""},
      {L"%v#%", 3, L""},
      {L"%d#7", 1, L"%d#7"},  // no closing "%"
      {L"%v#3%%w#2%", 4, L"12"},
      {L"%v#1000%", 1234, L"234"},
      {L"%d#?%", 1, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << testing::PrintToString(std::wstring(c.Text)) << " " << c.BackupCount);
    EXPECT_EQ(ExpandDatePlaceholders(c.Text, c.BackupCount), c.Expected);
  }
}

// One expansion reads the clock once: a text expanded at midnight gets the
// date and the time of the same moment.
TEST_F(Placeholders, OneClockReadPerExpansion) {
  // Static because a lambda without captures is needed to convert to the plain function pointer in
  // Clock.Read. The first read is one second before midnight and later reads fall on the next day,
  // so any second read would show up in the result.
  static int calls = 0;
  Clock.Read = []() { return ++calls == 1 ? At(2026, 3, 5, 23, 59, 59) : At(2026, 3, 6, 0, 0, 0); };
  EXPECT_EQ(ExpandDatePlaceholders(L"%date% %time% %dom% %hour% %yaw%", 1), L"2026-03-05 235959 05 23 2026-10");
  EXPECT_EQ(calls, 1);
  Clock.Read = FixedClock;
  EXPECT_EQ(ExpandVolumePlaceholders(L"%date%_%time%_%minute%", L"", 1), L"2026-03-05_070809_08");
  EXPECT_EQ(Reads, 1);
}

TEST_F(Placeholders, TheSystemClockByDefault) {
  // Passing nullptr goes back to the system clock. The year is read before and after, so a change
  // of year during the call still passes.
  SetPlaceholderClock(nullptr);
  SYSTEMTIME before, after;
  GetLocalTime(&before);
  const std::wstring year = ExpandDatePlaceholders(L"%year%", 0);
  GetLocalTime(&after);
  EXPECT_TRUE(year == std::to_wstring(before.wYear) || year == std::to_wstring(after.wYear)) << year;
}

TEST_F(Placeholders, Folders) {
  const std::wstring documents = GetSpecialFolder(CSIDL_PERSONAL);
  ASSERT_FALSE(documents.empty());
  // The special folders are expected without a trailing backslash, and a date placeholder is not
  // touched by folder expansion.
  EXPECT_EQ(ExpandFolderPlaceholders(L"%PersPath%\\Backup"), documents + L"\\Backup");
  EXPECT_EQ(ExpandFolderPlaceholders(L"%profile%|%userprofile%"),
            GetSpecialFolder(CSIDL_PROFILE) + L"|" + GetSpecialFolder(CSIDL_PROFILE));
  EXPECT_EQ(ExpandFolderPlaceholders(L"%programdata%"), ExpandFolderPlaceholders(L"%allusersprofile%"));
  // PrgPath ends in one delimiter, which %progpath% drops.
  EXPECT_EQ(ExpandFolderPlaceholders(L"%progpath%\\x"), PrgPath.substr(0, PrgPath.size() - 1) + L"\\x");
  EXPECT_EQ(ExpandFolderPlaceholders(L"%username%"), GetCurrentUserName());
  EXPECT_EQ(ExpandFolderPlaceholders(L"D:\\%user%%computer%x"), L"D:\\x");  // no names in a folder text
  EXPECT_EQ(ExpandFolderPlaceholders(L"%date%\\%unknown%"), L"%date%\\%unknown%");
  EXPECT_EQ(ExpandFolderPlaceholders(L""), L"");

  // Every folder comes without its trailing backslash.
  std::vector<std::wstring_view> all(FolderPlaceholders.begin(), FolderPlaceholders.end());
  all.insert(all.end(), EnvFolderPlaceholders.begin(), EnvFolderPlaceholders.end());
  for (const std::wstring_view placeholder : all) {
    const std::wstring value = ExpandFolderPlaceholders(placeholder);
    SCOPED_TRACE(testing::PrintToString(std::wstring(placeholder)) + " -> " + testing::PrintToString(value));
    // No placeholder in the lists may come back with a "%" left in it.
    EXPECT_EQ(value.find(L'%'), std::wstring::npos);
    EXPECT_TRUE(value.empty() || value.back() != L'\\');
  }
}

TEST_F(Placeholders, PathBeforePlaceholders) {
  struct Case {
    const wchar_t* Path;
    const wchar_t* Expected;
  };
  // The result runs to the last backslash before the first "%". A text without any placeholder
  // comes back whole, and one starting with a placeholder gives an empty text.
  const Case cases[] = {
      {L"D:\\Backup\\%date%\\x", L"D:\\Backup\\"},
      {L"%dest%\\x", L""},
      {L"D:\\Backup", L"D:\\Backup"},
      {L"D:\\Backup\\", L"D:\\Backup\\"},
      {L"D:\\a\\file-%date%.log", L"D:\\a\\"},
      {L"\\\\srv\\share\\%yaw%", L"\\\\srv\\share\\"},
      {L"", L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.Path)));
    EXPECT_EQ(PathBeforePlaceholders(c.Path), c.Expected);
  }
  // Every dot is removed, not only trailing ones.
  EXPECT_EQ(RemoveDots(L"a.b..c."), L"abc");
}

TEST_F(Placeholders, EnvironmentVariables) {
  const std::wstring temp = Env(L"TEMP");
  ASSERT_FALSE(temp.empty());
  struct Case {
    std::wstring Text, Expected;
  };
  // The name is taken between the first "(" and the ")" after it, whatever comes before or after.
  // A missing bracket, an empty name or an undefined variable gives an empty text.
  const Case values[] = {
      {L"evar(CV_TEXT_TEST)", L"C:\\Data"},
      {L"evar(TEMP)", temp},
      {L"x(CV_TEXT_TEST)y(z)", L"C:\\Data"},
      {L"evar(CV_TEXT_TEST", L""},
      {L"evarCV_TEXT_TEST)", L""},
      {L"evar()", L""},
      {L"evar(CV_TEXT_UNDEFINED)", L""},
  };
  for (const Case& c : values) {
    SCOPED_TRACE(testing::PrintToString(c.Text));
    EXPECT_EQ(GetEvarValue(c.Text), c.Expected);
  }
  const std::wstring longValue(5000, L'v');
  SetEnvironmentVariableW(L"CV_TEXT_TEST", longValue.c_str());
  // A value of 5000 characters must come back whole.
  EXPECT_EQ(GetEvarValue(L"evar(CV_TEXT_TEST)"), longValue);
}

TEST_F(Placeholders, VolumeAndEnvironment) {
  const std::wstring temp = Env(L"TEMP");
  struct Case {
    std::wstring Text, Volume;
    int BackupCount;
    std::wstring Expected;
  };
  // Names inside %evar(...)% ignore case. An undefined variable keeps its placeholder while the
  // rest still expands, and counters need a backup count above 0.
  const Case cases[] = {
      {L"%volume%\\%date%", L"USB", 1, L"USB\\2026-03-05"},
      {L"%evar(TEMP)%\\x", L"", 1, temp + L"\\x"},
      {L"%EVAR(cv_text_test)%\\%VOLUME%", L"Disk", 1, L"C:\\Data\\Disk"},
      {L"%evar(CV_TEXT_UNDEFINED)%\\%date%", L"", 1, L"%evar(CV_TEXT_UNDEFINED)%\\2026-03-05"},
      // A value shorter than its placeholder does not move the walk.
      {L"%evar(CV_TEXT_RATHER_LONG_NAME)%%evar(CV_TEXT_B)%", L"", 1, L"ab"},
      {L"%evar%", L"", 1, L"%evar%"},
      {L"%v#3%", L"", 4, L"1"},
      {L"%v#3%", L"", 0, L"%v#3%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Text));
    EXPECT_EQ(ExpandVolumePlaceholders(c.Text, c.Volume, c.BackupCount), c.Expected);
  }
}

TEST_F(Placeholders, PathsForADestinationAndATime) {
  const std::wstring user = GetCurrentUserName();
  const TDateTime time = DateTimeOf(At(2026, 3, 5, 7, 8, 9));
  struct Case {
    std::wstring Text, Dest;
    TDateTime Time;
    std::wstring Expected;
  };
  // %drive% gives a UNC destination's server and share, or the drive letter as written. %volume%
  // is empty for a UNC, relative or unreadable destination. Placeholders this function does not
  // know, and "%dest" without its closing "%", stay as written.
  const Case cases[] = {
      {L"%date%_%time%.log", L"", time, L"2026-03-05_070809.log"},
      {L"%YAW%|%yam%|%year%", L"", time, L"2026-10|2026-03|2026"},
      {L"%yaw%", L"", DateTimeOf(At(2027, 1, 1)), L"2026-53"},
      {L"%dest%\\logs\\%username%.log", L"E:\\Backup", time, L"E:\\Backup\\logs\\" + user + L".log"},
      {L"%drive%\\x", L"\\\\server\\share\\dir", time, L"\\\\server\\share\\x"},
      {L"%drive%", L"e:\\x", time, L"e:"},
      {L"[%volume%]", L":NoSuchVolume8472:\\x", time, L"[]"},
      {L"[%volume%]", L"\\\\server\\share\\x", time, L"[]"},
      {L"[%volume%]", L"data\\x", time, L"[]"},
      {L"%computername%", L"", time, GetLocalComputerName()},
      {L"%dow% %taskname% %dest", L"E:\\", time, L"%dow% %taskname% %dest"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Text) + " " + testing::PrintToString(c.Dest));
    EXPECT_EQ(ExpandPathPlaceholders(c.Text, c.Dest, c.Time), c.Expected);
  }
  EXPECT_EQ(Reads, 0);  // the time is the caller's, not the clock's
}

}  // namespace
