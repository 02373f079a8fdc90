// Durations and time boundaries of the service, the enumerations' mapping,
// and the trigger descriptions in English and German.
#include <gtest/gtest.h>

#include "foundation/BuConsts.h"
#include "platform/Catalog.h"
#include "platform/ComObj.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "tasksched/WinTask.h"
#include "tests/support/TestSupport.h"
#include "tests/tasksched/TaskTestHelpers.h"

using namespace tasktest;

namespace {

// The text is written as P, then whole days, then T with hours, minutes and seconds, leaving out
// zero parts; zero seconds gives the empty text. For example, 90061 s is one day plus 3600 + 60 +
// 1 s, hence P1DT1H1M1S. The 32-bit maximum is 49710 days with 23295 s left over, that is 6 h 28
// min 15 s.
TEST(Durations, WrittenInTheFullForm) {
  const struct {
    uint32_t Seconds;
    const wchar_t* Text;
  } cases[] = {
      {0, L""},
      {59, L"PT59S"},
      {3600, L"PT1H"},
      {3661, L"PT1H1M1S"},
      {86399, L"PT23H59M59S"},
      {86400, L"P1D"},
      {90061, L"P1DT1H1M1S"},
      {129600, L"P1DT12H"},
      {4294967295u, L"P49710DT6H28M15S"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SecondsToDuration(c.Seconds), c.Text) << c.Seconds;
    // Whatever is written reads back unchanged.
    EXPECT_EQ(DurationToSeconds(c.Text), c.Seconds) << c.Text;
  }
}

// Reading accepts lower case, weeks of 7 days, years of 365 days, months of 30 days (M after T
// means minutes), fractions with a point or a comma, and hours above 24. Text that is not a
// duration reads 0. A number part that cannot be read is skipped while the rest still counts
// (PTxH5M gives 300). 200000 days exceeds 32 bits and is clamped to the maximum.
TEST(Durations, ReadInEveryFormTheServiceAccepts) {
  const struct {
    const wchar_t* Text;
    uint32_t Seconds;
  } cases[] = {
      {L"PT1H30M", 5400},
      {L"pt10m", 600},
      {L"P2D", 2 * 86400},
      {L"P1DT12H", 129600},
      {L"P1W", 7 * 86400},
      {L"PT1.5H", 5400},
      {L"PT0,5M", 30},
      {L"PT", 0},
      {L"", 0},
      {L"garbage", 0},
      {L"P", 0},
      {L"PT36H", 129600},
      {L"P1Y", 365 * 86400},
      {L"P1M", 30 * 86400},
      {L"P1MT1M", 30 * 86400 + 60},
      {L"PT45S", 45},
      {L"P1DT", 86400},
      {L"PTxH5M", 300},
      {L"P200000D", 4294967295u},
      {L"PT0S", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(DurationToSeconds(c.Text), c.Seconds) << c.Text;
}

// The scanner skips to the first digit, then removes the digits and everything before them from
// the text; with no digit left it returns 0. Only the low 16 bits survive: 70000 & 0xFFFF is 4464.
TEST(NumberScanner, ReadsTheNextDigitsAndLeavesTheRest) {
  std::wstring text = L"ab12:34";
  EXPECT_EQ(ReadNextNumber(text), 12);
  EXPECT_EQ(text, L":34");
  EXPECT_EQ(ReadNextNumber(text), 34);
  EXPECT_EQ(text, L"");
  EXPECT_EQ(ReadNextNumber(text), 0);
  text = L"70000x";  // the low 16 bits
  EXPECT_EQ(ReadNextNumber(text), 70000 & 0xFFFF);
  EXPECT_EQ(text, L"x");
}

// Task times read and written in central European time, with summer time.
class TaskTimes : public ::testing::Test {
protected:
  TFixedTimeZone FZone;
  // Declared after FZone, the scope is destroyed first, so the installed zone outlives its use.
  fake::TSeamScope<ILocalTimeZone> FScope{SetLocalTimeZone, &FZone};
};

// A Z or offset suffix marks a point in time, which is converted to local time at its own date. So
// 08:00 UTC becomes 10:00 in July but 09:00 in January, and 08:00 at -05:00 is 13:00 UTC, hence
// 15:00 local. Text without a suffix is taken as local as it stands, and empty text gives 0 with
// no zone.
TEST_F(TaskTimes, ZonedTextsBecomeLocalTimeAtTheirDate) {
  const struct {
    const wchar_t* Text;
    TDateTime Local;
    bool HasZone;
  } cases[] = {
      {L"2024-07-01T08:00:00Z", At(2024, 7, 1, 10), true},          // summer: UTC+2
      {L"2024-01-15T08:00:00+00:00", At(2024, 1, 15, 9), true},     // winter: UTC+1
      {L"2024-03-01T08:30:00+01:00", At(2024, 3, 1, 8, 30), true},  // already local
      {L"2024-07-01T08:00:00-05:00", At(2024, 7, 1, 15), true},
      {L"2024-07-01T08:00:00", At(2024, 7, 1, 8), false},
      {L"2024-07-01T08:00:00.5", At(2024, 7, 1, 8, 0, 0, 500), false},  // a fraction is no zone
      {L"2024-07-01T08:00:00.250Z", At(2024, 7, 1, 10, 0, 0, 250), true},
      {L"", 0, false},
  };
  for (const auto& c : cases) {
    const TTaskTime time = TaskTimeToDateTime(c.Text);
    EXPECT_NEAR(time.DateTime, c.Local, 1e-8) << c.Text;
    EXPECT_EQ(time.HasZone, c.HasZone) << c.Text;
  }
}

// Impossible days, months, hours or minutes, and non-date text, raise EConvertError rather than
// being normalised.
TEST_F(TaskTimes, InvalidDatesRaiseTheConversionError) {
  for (const wchar_t* text :
       {L"2024-02-30T08:00:00", L"2024-13-01T00:00:00", L"2024-01-01T24:00:00", L"2024-01-01T10:60:00", L"garbage"})
    EXPECT_THROW(TaskTimeToDateTime(text), EConvertError) << text;
}

// With the zone flag, the offset in force at that date is appended. Milliseconds are dropped
// (09.700 is written as 09), and 0 and 0.99 both give the empty text.
TEST_F(TaskTimes, WrittenWithTheOffsetValidAtTheirDate) {
  EXPECT_EQ(DateTimeToTaskTime(At(2024, 1, 15, 10), true), L"2024-01-15T10:00:00+01:00");
  EXPECT_EQ(DateTimeToTaskTime(At(2024, 7, 15, 10), true), L"2024-07-15T10:00:00+02:00");
  EXPECT_EQ(DateTimeToTaskTime(At(2024, 7, 15, 10, 5, 9, 700), false), L"2024-07-15T10:05:09");
  EXPECT_EQ(DateTimeToTaskTime(0.99, true), L"");
  EXPECT_EQ(DateTimeToTaskTime(0, false), L"");
}

// A zero offset is written as Z; a zone 300 minutes west of UTC is written as -05:00.
TEST(TaskTimeZones, UtcAndWestOfUtc) {
  TFixedTimeZone utc(0, false), west(300, false);
  {
    fake::TSeamScope<ILocalTimeZone> scope(SetLocalTimeZone, &utc);
    EXPECT_EQ(DateTimeToTaskTime(At(2024, 7, 15, 10), true), L"2024-07-15T10:00:00Z");
  }
  // The inner scope has already ended, so this scope alone installs the western zone.
  fake::TSeamScope<ILocalTimeZone> scope(SetLocalTimeZone, &west);
  EXPECT_EQ(DateTimeToTaskTime(At(2024, 7, 15, 10), true), L"2024-07-15T10:00:00-05:00");
}

// Dates before 2000, and 0, show empty. A date at midnight shows the date only; otherwise the time
// follows, with the suite's separators substituted ('-' for dates, '.' for times). The globals are
// saved and restored by hand because this test has no fixture.
TEST(TaskDates, EmptyBefore2000AndWithoutTimeAtMidnight) {
  const TFormatSettings saved = SuiteFormatSettings;
  const std::wstring savedTime = DispTimeFormat;
  SuiteFormatSettings.ShortDateFormat = L"yyyy/mm/dd";
  SuiteFormatSettings.DateSeparator = L'-';
  SuiteFormatSettings.TimeSeparator = L'.';
  DispTimeFormat = L"hh:nn";
  EXPECT_EQ(TaskDateToStr(At(1999, 12, 31, 23, 59)), L"");
  EXPECT_EQ(TaskDateToStr(0), L"");
  EXPECT_EQ(TaskDateToStr(At(2000, 1, 1)), L"2000-01-01");
  EXPECT_EQ(TaskDateToStr(At(2024, 3, 5, 17, 8, 9)), L"2024-03-05 17.08.09");
  SuiteFormatSettings = saved;
  DispTimeFormat = savedTime;
}

// Unassigned or out-of-range trigger values fall to ttCustom, which maps back to 12. Priorities 2
// and 3 share tpHigher, 7 and 8 share tpLower, and 4, 6 and any value outside 0 to 10 give
// tpNormal. The loop checks that each priority survives the round trip. Compatibility 4 and 5 give
// tcWin10, state 5 gives tsUnknown, and logon type 7 gives ltNone.
TEST(Enumerations, EveryPlatformValueHasAMember) {
  const struct {
    int Value;
    TWinTaskTriggerType Type;
  } triggers[] = {{0, ttEvent},   {5, ttMonthlyDow}, {9, ttLogon},  {10, ttCustom}, {11, ttSessionStateChange},
                  {12, ttCustom}, {13, ttCustom},    {-1, ttCustom}};
  for (const auto& c : triggers) EXPECT_EQ(TriggerTypeFromPlatform(c.Value), c.Type) << c.Value;
  EXPECT_EQ(TriggerTypeToPlatform(ttSessionStateChange), 11);
  EXPECT_EQ(TriggerTypeToPlatform(ttCustom), 12);
  EXPECT_EQ(TriggerTypeToPlatform(ttLogon), 9);

  const struct {
    int Value;
    TThreadPriority Priority;
  } priorities[] = {{0, tpTimeCritical}, {1, tpHighest}, {2, tpHigher}, {3, tpHigher}, {4, tpNormal},  {6, tpNormal},
                    {7, tpLower},        {8, tpLower},   {9, tpLowest}, {10, tpIdle},  {11, tpNormal}, {-1, tpNormal}};
  for (const auto& c : priorities) EXPECT_EQ(PriorityFromPlatform(c.Value), c.Priority) << c.Value;
  for (TThreadPriority p : {tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical})
    EXPECT_EQ(PriorityFromPlatform(PriorityToPlatform(p)), p);

  EXPECT_EQ(CompatibilityFromPlatform(3), tcWin7);
  EXPECT_EQ(CompatibilityFromPlatform(4), tcWin10);
  EXPECT_EQ(CompatibilityFromPlatform(5), tcWin10);
  EXPECT_EQ(CompatibilityToPlatform(tcWin10), 4);

  const struct {
    int Value;
    TWinTaskStatus Status;
  } states[] = {{0, tsUnknown}, {1, tsDisabled}, {2, tsQueued}, {3, tsReady}, {4, tsRunning}, {5, tsUnknown}};
  for (const auto& c : states) EXPECT_EQ(StatusFromPlatform(c.Value), c.Status) << c.Value;

  EXPECT_EQ(LogonTypeFromPlatform(0), ltNone);
  EXPECT_EQ(LogonTypeFromPlatform(6), ltTokenPassword);
  EXPECT_EQ(LogonTypeFromPlatform(7), ltNone);
  EXPECT_EQ(ActionTypeFromPlatform(1), taExec);
  EXPECT_EQ(ActionTypeFromPlatform(7), taMessage);
  EXPECT_EQ(ActionTypeToPlatform(taCom), 5);
  EXPECT_EQ(MultipleInstancesFromPlatform(4), miParallel);
  EXPECT_EQ(MultipleInstancesFromPlatform(3), miStopExisting);
}

TEST(Enumerations, NamesOfKindsShareTheMonthlyName) {
  // Both monthly kinds show the same name.
  EXPECT_EQ(TriggerTypeName(ttMonthly), TriggerTypeName(ttMonthlyDow));
  EXPECT_EQ(TriggerTypeName(ttSessionStateChange), L"On session state change");
  EXPECT_EQ(TriggerTypeName(ttCustom), L"Custom trigger");
  EXPECT_EQ(CompatibilityName(tcAT), L"deprecated");
  EXPECT_EQ(StatusName(tsUnknown), L"Unknown");
}

// Each case sets the fake system's platform and version, then reads the level. Non-NT gives tcAT,
// 5.1 gives tcXP, 6.0 gives tcVista, 6.1 and 6.3 give tcWin7, and 10 and 11 give tcWin10.
TEST(Compatibility, FromTheRealWindowsVersion) {
  fake::TFakeTaskService service;
  fake::TFakeTaskSchedSystem system(service);
  fake::TSeamScope<ITaskSchedSystem> scope(SetTaskSchedSystem, &system);
  const struct {
    DWORD Platform, Major, Minor;
    TWinTaskCompatibility Level;
  } cases[] = {{VER_PLATFORM_WIN32_WINDOWS, 4, 90, tcAT}, {VER_PLATFORM_WIN32_NT, 5, 1, tcXP},
               {VER_PLATFORM_WIN32_NT, 6, 0, tcVista},    {VER_PLATFORM_WIN32_NT, 6, 1, tcWin7},
               {VER_PLATFORM_WIN32_NT, 6, 3, tcWin7},     {VER_PLATFORM_WIN32_NT, 10, 0, tcWin10},
               {VER_PLATFORM_WIN32_NT, 11, 0, tcWin10}};
  for (const auto& c : cases) {
    system.PlatformId = c.Platform;
    system.MajorVersion = c.Major;
    system.MinorVersion = c.Minor;
    EXPECT_EQ(SystemCompatibility(), c.Level) << c.Major << "." << c.Minor;
  }
}

// ---- Descriptions ------------------------------------------------------------------

struct TDescriptionCase {
  const char* Name;
  // The platform trigger kind, passed unchanged to NewRawTrigger.
  int Type;
  // The start boundary text; when empty, the descriptions that would mention a start leave it out.
  std::wstring Start;
  // Optional; when set, it writes kind-specific properties onto the raw trigger before the
  // description is built.
  void (*Setup)(const TComPtr<ITrigger>&);
  const wchar_t* English;
  const wchar_t* German;
};

// Sets the repetition's interval and duration texts. An ASSERT failure inside this void helper
// ends only the helper, not the calling test.
void Repeat(const TComPtr<ITrigger>& Trigger, const wchar_t* Interval, const wchar_t* Duration) {
  TComPtr<IRepetitionPattern> repetition;
  ASSERT_EQ(Trigger->get_Repetition(&repetition), S_OK);
  repetition->put_Interval(TBStr(Interval).Get());
  repetition->put_Duration(TBStr(Duration).Get());
}

void Daily(const TComPtr<ITrigger>& Trigger, short Days) { KindOf<IDailyTrigger>(Trigger)->put_DaysInterval(Days); }

const std::wstring kStart = L"2024-03-01T08:30:00";

// Each case holds the English and the German text. The daily case with a one-day interval and a
// PT1H repetition over P1D expects no repetition part, while the other daily cases describe 1 h 30
// min as every hour.
const TDescriptionCase kDescriptions[] = {
    {"event", TASK_TRIGGER_EVENT, kStart, nullptr, L"On an event, starting at 08:30 on 2024-03-01",
     L"Bei einem Ereignis, beginnend um 08:30 am 2024-03-01"},
    {"event without start", TASK_TRIGGER_EVENT, L"", nullptr, L"On an event", L"Bei einem Ereignis"},
    {"time", TASK_TRIGGER_TIME, kStart, nullptr, L"At 08:30 on 2024-03-01", L"Um 08:30 am 2024-03-01"},
    {"daily, repetition left out", TASK_TRIGGER_DAILY, kStart,
     [](const TComPtr<ITrigger>& t) {
       Daily(t, 1);
       Repeat(t, L"PT1H", L"P1D");
     },
     L"At 08:30 every day", L"Um 08:30 jeden Tag"},
    {"daily every second day", TASK_TRIGGER_DAILY, kStart,
     [](const TComPtr<ITrigger>& t) {
       Daily(t, 2);
       Repeat(t, L"PT1H30M", L"P1D");
     },
     L"At 08:30 every 2 days - After triggered, repeat every every hour for a duration of every day",
     L"Um 08:30 alle 2 Tage - Nach dem Auslösen wiederholen alle jede Stunde für die Dauer von jeden Tag"},
    {"daily, repetition without duration", TASK_TRIGGER_DAILY, kStart,
     [](const TComPtr<ITrigger>& t) {
       Daily(t, 3);
       Repeat(t, L"PT5M", L"");
     },
     L"At 08:30 every 3 days - After triggered, repeat every every 5 minutes for a duration of every 0 seconds",
     L"Um 08:30 alle 3 Tage - Nach dem Auslösen wiederholen alle alle 5 Minuten für die Dauer von alle 0 Sekunden"},
    {"weekly", TASK_TRIGGER_WEEKLY, kStart,
     [](const TComPtr<ITrigger>& t) {
       auto w = KindOf<IWeeklyTrigger>(t);
       // 0x0A sets bits 1 and 3, shown as Monday and Wednesday; the later 0x41 sets bits 0 and 6,
       // shown as Sunday and Saturday.
       w->put_DaysOfWeek(0x0A);
       w->put_WeeksInterval(1);
     },
     L"At 08:30 every Monday, Wednesday of every week, starting 2024-03-01",
     L"Um 08:30 jeden Montag, Mittwoch jeder Woche, beginnend 2024-03-01"},
    {"every third week", TASK_TRIGGER_WEEKLY, kStart,
     [](const TComPtr<ITrigger>& t) {
       auto w = KindOf<IWeeklyTrigger>(t);
       w->put_DaysOfWeek(0x41);
       w->put_WeeksInterval(3);
     },
     L"At 08:30 every Sunday, Saturday of every 3 weeks, starting 2024-03-01",
     L"Um 08:30 jeden Sonntag, Samstag alle 3 Wochen, beginnend 2024-03-01"},
    {"monthly with the last day", TASK_TRIGGER_MONTHLY, kStart,
     [](const TComPtr<ITrigger>& t) {
       auto m = KindOf<IMonthlyTrigger>(t);
       // Day bits are one-based: bit 0 is day 1 and bit 14 is day 15. Month bit 0 is January and
       // bit 6 is July.
       m->put_DaysOfMonth(1 | (1 << 14));
       m->put_RunOnLastDayOfMonth(VARIANT_TRUE);
       m->put_MonthsOfYear(1 | (1 << 6));
     },
     L"At 08:30 on 1, 15, Last of January, July, starting 2024-03-01",
     L"Um 08:30 am 1, 15, Letzten im Januar, Juli, beginnend 2024-03-01"},
    {"monthly by weekday", TASK_TRIGGER_MONTHLYDOW, kStart,
     [](const TComPtr<ITrigger>& t) {
       auto m = KindOf<IMonthlyDOWTrigger>(t);
       // Week bit 0 is the first week, weekday 0x20 (bit 5) is shown as Friday, and month 0x04 as
       // March.
       m->put_WeeksOfMonth(1);
       m->put_RunOnLastWeekOfMonth(VARIANT_TRUE);
       m->put_DaysOfWeek(0x20);
       m->put_MonthsOfYear(0x04);
     },
     L"Runs on the First, Last Friday, each March starting 2024-03-01",
     L"Läuft am Ersten, Letzten Freitag, jeden März beginnend 2024-03-01"},
    {"idle", TASK_TRIGGER_IDLE, kStart, nullptr, L"When computer is idle", L"Wenn der Computer im Leerlauf ist"},
    {"registration", TASK_TRIGGER_REGISTRATION, kStart, nullptr, L"When task is created or modified",
     L"Beim Erstellen oder Ändern der Aufgabe"},
    {"boot", TASK_TRIGGER_BOOT, kStart, nullptr, L"At system startup, starting at 08:30 on 2024-03-01",
     L"Beim Systemstart, beginnend um 08:30 am 2024-03-01"},
    {"logon of anyone", TASK_TRIGGER_LOGON, L"", nullptr, L"At logon of any user",
     L"Bei Anmeldung eines beliebigen Benutzers"},
    {"logon of one user", TASK_TRIGGER_LOGON, kStart,
     [](const TComPtr<ITrigger>& t) { KindOf<ILogonTrigger>(t)->put_UserId(TBStr(L"PC\\anna").Get()); },
     L"At logon of PC\\anna, starting at 08:30 on 2024-03-01",
     L"Bei Anmeldung von PC\\anna, beginnend um 08:30 am 2024-03-01"},
    {"session state change", TASK_TRIGGER_SESSION_STATE_CHANGE, kStart, nullptr, L"Unknown", L"Unbekannt"},
};

// The format settings and language are saved in SetUp and restored in TearDown, so a locale chosen
// by one test does not reach the next.
class Descriptions : public TFakeServiceTest {
protected:
  void SetUp() override {
    FSaved = SuiteFormatSettings;
    FSavedLanguage = GetCurrentLanguage();
  }
  void TearDown() override {
    SuiteFormatSettings = FSaved;
    UseLanguage(FSavedLanguage);
    TFakeServiceTest::TearDown();
  }
  // After the locale is loaded, its date and time patterns are overridden, so both languages print
  // 2024-03-01 and 08:30.
  void UseLocale(const wchar_t* Language, uint32_t Locale) {
    UseLanguage(Language);
    SuiteFormatSettings = LocaleFormatSettings(Locale);
    SuiteFormatSettings.ShortDateFormat = L"yyyy/mm/dd";
    SuiteFormatSettings.DateSeparator = L'-';
    SuiteFormatSettings.TimeSeparator = L':';
  }
  // Each case gets a new definition and raw trigger, so no properties carry over between cases.
  std::wstring Describe(const TDescriptionCase& c) {
    const auto definition = NewDefinition(Fake);
    const auto trigger = NewRawTrigger(definition, c.Type, c.Start);
    if (c.Setup) c.Setup(trigger);
    return TriggerDescription(trigger.Get());
  }

  TFormatSettings FSaved;
  std::wstring FSavedLanguage;
};

TEST_F(Descriptions, EveryKindInEnglish) {
  UseLocale(L"", 0x409);
  for (const auto& c : kDescriptions) EXPECT_EQ(Describe(c), c.English) << c.Name;
}

TEST_F(Descriptions, EveryKindInGermanWithTheLocalesNames) {
  UseLocale(L"de", 0x407);
  for (const auto& c : kDescriptions) EXPECT_EQ(Describe(c), c.German) << c.Name;
}

// Only the largest unit of each duration is named: 1 h 30 min reads as every hour, 1 min as every
// minute, 1 s as every second, and 3 days 5 hours as every 3 days.
TEST_F(Descriptions, IntervalsTellTheLargestUnitOnly) {
  UseLocale(L"", 0x409);
  const auto definition = NewDefinition(Fake);
  const auto trigger = NewRawTrigger(definition, TASK_TRIGGER_DAILY, kStart);
  Daily(trigger, 2);
  Repeat(trigger, L"PT1H30M", L"PT1M");
  EXPECT_EQ(TriggerDescription(trigger.Get()),
            L"At 08:30 every 2 days - After triggered, repeat every every hour for a duration of every minute");
  Repeat(trigger, L"PT1S", L"P3DT5H");
  EXPECT_EQ(TriggerDescription(trigger.Get()),
            L"At 08:30 every 2 days - After triggered, repeat every every second for a duration of every 3 days");
}

// The written catalogue translates the time pattern into one that asks for argument 3 as %d, which
// the two string arguments cannot supply. The description then shows "Format error: " followed by
// that pattern instead of raising.
TEST_F(Descriptions, ABrokenCataloguePatternShowsAFormatError) {
  const std::wstring locale = test::OutputDir() + L"\\broken-locale";
  CreateDirectoryW(locale.c_str(), nullptr);
  CreateDirectoryW((locale + L"\\de").c_str(), nullptr);
  CreateDirectoryW((locale + L"\\de\\LC_MESSAGES").c_str(), nullptr);
  test::WriteBytes(
      locale + L"\\de\\LC_MESSAGES\\default.mo",
      test::MoFile({{"", "Content-Type: text/plain; charset=UTF-8\n"}, {"At %0:s on %1:s", "Um %0:s am %3:d"}}));
  bindtextdomain(L"default", locale);
  UseLocale(L"de", 0x407);
  const auto definition = NewDefinition(Fake);
  const auto trigger = NewRawTrigger(definition, TASK_TRIGGER_TIME, kStart);
  EXPECT_EQ(TriggerDescription(trigger.Get()), L"Format error: Um %0:s am %3:d");
  bindtextdomain(L"default", L"");
}

// A failing property read is not caught here: it propagates as EOleSysError carrying the service's
// HRESULT.
TEST_F(Descriptions, AFailingReadRaisesTheServicesError) {
  const auto definition = NewDefinition(Fake);
  const auto trigger = NewRawTrigger(definition, TASK_TRIGGER_WEEKLY, kStart);
  Fake.Fail(L"IWeeklyTrigger.get_DaysOfWeek", E_ACCESSDENIED);
  try {
    TriggerDescription(trigger.Get());
    ADD_FAILURE() << "no error";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), E_ACCESSDENIED);
  }
}

}  // namespace
