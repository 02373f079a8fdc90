// The trigger descriptions in English and German: names of days and months
// in the language, dates in the user's regional format (the test session's
// is English, United States) in both, times on a 24-hour clock, and the
// repetition of every kind told exactly.
#include <gtest/gtest.h>

#include "foundation/BuConsts.h"
#include "platform/Catalog.h"
#include "platform/ComObj.h"
#include "platform/Format.h"
#include "tasksched/TriggerTexts.h"
#include "tests/support/TestSupport.h"
#include "tests/tasksched/TaskTestHelpers.h"

using namespace tasktest;

namespace {

// Describes one trigger to build and the texts it must produce. The table below runs through both
// the English and the German test, so each case needs a text for each language.
struct TDescriptionCase {
  const char* Name;
  // A platform TASK_TRIGGER_* value, passed unchanged to NewRawTrigger.
  int Type;
  // The start boundary as an ISO 8601 local time. An empty string sets none, and the "event
  // without start" and "logon of anyone" texts then carry no "starting" part.
  std::wstring Start;
  // Optional; null when the default trigger of that type already gives the text. It runs after the
  // trigger is created.
  void (*Setup)(const TComPtr<ITrigger>&);
  const wchar_t* English;
  const wchar_t* German;
};

// Writes both strings unchanged into the trigger's repetition pattern, so tests can give values
// the description must convert, such as PT5400S. An empty Duration is what the texts report as
// "indefinitely".
void Repeat(const TComPtr<ITrigger>& Trigger, const wchar_t* Interval, const wchar_t* Duration) {
  TComPtr<IRepetitionPattern> repetition;
  // ASSERT_EQ in a void helper only returns from this helper. The calling test goes on, but it is
  // already marked failed.
  ASSERT_EQ(Trigger->get_Repetition(&repetition), S_OK);
  repetition->put_Interval(TBStr(Interval).Get());
  repetition->put_Duration(TBStr(Duration).Get());
}

// Only daily triggers may be passed, since the interval is written through IDailyTrigger.
void Daily(const TComPtr<ITrigger>& Trigger, short Days) { KindOf<IDailyTrigger>(Trigger)->put_DaysInterval(Days); }

// 08:30 on 1 March 2024. It appears as "08:30" and "3/1/2024" in every text that shows a start.
const std::wstring kStart = L"2024-03-01T08:30:00";

// The order of cases does not matter. Describe builds a fresh definition for each one.
const TDescriptionCase kDescriptions[] = {
    {"event", TASK_TRIGGER_EVENT, kStart, nullptr, L"On an event, starting at 08:30 on 3/1/2024",
     L"Bei einem Ereignis, beginnend um 08:30 am 3/1/2024"},
    {"event without start", TASK_TRIGGER_EVENT, L"", nullptr, L"On an event", L"Bei einem Ereignis"},
    {"time", TASK_TRIGGER_TIME, kStart, nullptr, L"At 08:30 on 3/1/2024", L"Um 08:30 am 3/1/2024"},
    {"daily, repeating for a day", TASK_TRIGGER_DAILY, kStart,
     [](const TComPtr<ITrigger>& t) {
       Daily(t, 1);
       // PT1H30M with a duration of P1D appears as "1 hour 30 minutes" and "1 day". Units take the
       // singular at 1.
       Repeat(t, L"PT1H30M", L"P1D");
     },
     L"At 08:30 every day - After triggered, repeat every 1 hour 30 minutes for a duration of 1 day",
     L"Um 08:30 jeden Tag - Nach dem Auslösen wiederholen alle 1 Stunde 30 Minuten für die Dauer von 1 Tag"},
    {"daily, not repeating", TASK_TRIGGER_DAILY, kStart, [](const TComPtr<ITrigger>& t) { Daily(t, 1); },
     L"At 08:30 every day", L"Um 08:30 jeden Tag"},
    {"every second day, 5,400 seconds for 12 hours", TASK_TRIGGER_DAILY, kStart,
     [](const TComPtr<ITrigger>& t) {
       Daily(t, 2);
       // 5400 seconds = 3600 + 1800, so the text is "1 hour 30 minutes", not a count of seconds.
       // Each unit is split out.
       Repeat(t, L"PT5400S", L"PT12H");
     },
     L"At 08:30 every 2 days - After triggered, repeat every 1 hour 30 minutes for a duration of 12 hours",
     L"Um 08:30 alle 2 Tage - Nach dem Auslösen wiederholen alle 1 Stunde 30 Minuten für die Dauer von 12 Stunden"},
    {"repetition without duration", TASK_TRIGGER_DAILY, kStart,
     [](const TComPtr<ITrigger>& t) {
       Daily(t, 3);
       // An empty duration turns the tail into "indefinitely". The German text puts "unbegrenzt"
       // before the interval.
       Repeat(t, L"PT5M", L"");
     },
     L"At 08:30 every 3 days - After triggered, repeat every 5 minutes indefinitely",
     L"Um 08:30 alle 3 Tage - Nach dem Auslösen unbegrenzt wiederholen alle 5 Minuten"},
    {"one time, repeating", TASK_TRIGGER_TIME, L"2024-03-01T20:05:00",
     [](const TComPtr<ITrigger>& t) { Repeat(t, L"PT1M", L"P2DT1S"); },
     L"At 20:05 on 3/1/2024 - After triggered, repeat every 1 minute for a duration of 2 days 1 second",
     L"Um 20:05 am 3/1/2024 - Nach dem Auslösen wiederholen alle 1 Minute für die Dauer von 2 Tage 1 Sekunde"},
    {"weekly", TASK_TRIGGER_WEEKLY, kStart,
     [](const TComPtr<ITrigger>& t) {
       auto w = KindOf<IWeeklyTrigger>(t);
       // Bits 1 and 3 give "Monday, Wednesday". Together with 0x41 below (bits 0 and 6 giving
       // "Sunday, Saturday"), this pins bit 0 as Sunday.
       w->put_DaysOfWeek(0x0A);
       w->put_WeeksInterval(1);
     },
     L"At 08:30 every Monday, Wednesday of every week, starting 3/1/2024",
     L"Um 08:30 jeden Montag, Mittwoch jeder Woche, beginnend 3/1/2024"},
    {"every third week", TASK_TRIGGER_WEEKLY, kStart,
     [](const TComPtr<ITrigger>& t) {
       auto w = KindOf<IWeeklyTrigger>(t);
       // With an interval of 3, "of every week" becomes "of every 3 weeks".
       w->put_DaysOfWeek(0x41);
       w->put_WeeksInterval(3);
     },
     L"At 08:30 every Sunday, Saturday of every 3 weeks, starting 3/1/2024",
     L"Um 08:30 jeden Sonntag, Samstag alle 3 Wochen, beginnend 3/1/2024"},
    {"monthly with the last day", TASK_TRIGGER_MONTHLY, kStart,
     [](const TComPtr<ITrigger>& t) {
       auto m = KindOf<IMonthlyTrigger>(t);
       // Bit 0 is day 1 and bit 14 is day 15, so the mask reads as "1, 15".
       m->put_DaysOfMonth(1 | (1 << 14));
       // This adds "Last" after the listed days, instead of a day number.
       m->put_RunOnLastDayOfMonth(VARIANT_TRUE);
       // Bits 0 and 6 give "January, July". Bit n stands for month n+1.
       m->put_MonthsOfYear(1 | (1 << 6));
     },
     L"At 08:30 on 1, 15, Last of January, July, starting 3/1/2024",
     L"Um 08:30 am 1, 15, Letzten im Januar, Juli, beginnend 3/1/2024"},
    {"monthly by weekday", TASK_TRIGGER_MONTHLYDOW, kStart,
     [](const TComPtr<ITrigger>& t) {
       auto m = KindOf<IMonthlyDOWTrigger>(t);
       // A value of 1 is the first week, read as "First".
       m->put_WeeksOfMonth(1);
       // This adds "Last" after "First", the same way the last day does for monthly triggers.
       m->put_RunOnLastWeekOfMonth(VARIANT_TRUE);
       // Bit 5 gives "Friday" (bit 0 being Sunday, as above). The 0x04 below is bit 2, read as
       // "March".
       m->put_DaysOfWeek(0x20);
       m->put_MonthsOfYear(0x04);
     },
     L"Runs on the First, Last Friday, each March starting 3/1/2024",
     L"Läuft am Ersten, Letzten Freitag, jeden März beginnend 3/1/2024"},
    {"idle", TASK_TRIGGER_IDLE, kStart, nullptr, L"When computer is idle", L"Wenn der Computer im Leerlauf ist"},
    {"registration", TASK_TRIGGER_REGISTRATION, kStart, nullptr, L"When task is created or modified",
     L"Beim Erstellen oder Ändern der Aufgabe"},
    {"boot", TASK_TRIGGER_BOOT, kStart, nullptr, L"At system startup, starting at 08:30 on 3/1/2024",
     L"Beim Systemstart, beginnend um 08:30 am 3/1/2024"},
    {"logon of anyone", TASK_TRIGGER_LOGON, L"", nullptr, L"At logon of any user",
     L"Bei Anmeldung eines beliebigen Benutzers"},
    {"logon of one user", TASK_TRIGGER_LOGON, kStart,
     [](const TComPtr<ITrigger>& t) { KindOf<ILogonTrigger>(t)->put_UserId(TBStr(L"PC\\anna").Get()); },
     L"At logon of PC\\anna, starting at 08:30 on 3/1/2024",
     L"Bei Anmeldung von PC\\anna, beginnend um 08:30 am 3/1/2024"},
    {"session state change", TASK_TRIGGER_SESSION_STATE_CHANGE, kStart, nullptr, L"Unknown", L"Unbekannt"},
};

// Each test changes the suite's format settings and language. The fixture restores them so that
// later tests start from the same values.
class Descriptions : public TFakeServiceTest {
protected:
  // Saves the current values before any test calls UseLocale.
  void SetUp() override {
    FSaved = SuiteFormatSettings;
    FSavedLanguage = GetCurrentLanguage();
  }
  void TearDown() override {
    // Restored before the base TearDown, so its work runs with the original language and format
    // settings.
    SuiteFormatSettings = FSaved;
    UseLanguage(FSavedLanguage);
    TFakeServiceTest::TearDown();
  }
  // Language and format settings are set together. An empty language name is what the English
  // tests pass.
  void UseLocale(const wchar_t* Language, uint32_t Locale) {
    UseLanguage(Language);
    SuiteFormatSettings = LocaleFormatSettings(Locale);
  }
  // Each call makes a new definition on the fake service, so a Setup from one case cannot leave
  // repetition or masks on another.
  std::wstring Describe(const TDescriptionCase& c) {
    const auto definition = NewDefinition(Fake);
    const auto trigger = NewRawTrigger(definition, c.Type, c.Start);
    if (c.Setup) c.Setup(trigger);
    // The text is read from the raw platform trigger, not from a wrapper object.
    return TriggerDescription(trigger.Get());
  }

  TFormatSettings FSaved;
  std::wstring FSavedLanguage;
};

TEST_F(Descriptions, EveryKindInEnglish) {
  UseLocale(L"", 0x409);
  // The case Name is added to each failure, since all cases share one assertion.
  for (const auto& c : kDescriptions) EXPECT_EQ(Describe(c), c.English) << c.Name;
}

TEST_F(Descriptions, EveryKindInGermanWithTheLocalesNames) {
  UseLocale(L"de", 0x407);
  for (const auto& c : kDescriptions) EXPECT_EQ(Describe(c), c.German) << c.Name;
}

// One trigger is reused for every case. Each Repeat overwrites both interval and duration, so no
// value carries over.
TEST_F(Descriptions, IntervalsAreToldExactly) {
  UseLocale(L"", 0x409);
  const auto definition = NewDefinition(Fake);
  const auto trigger = NewRawTrigger(definition, TASK_TRIGGER_WEEKLY, kStart);
  // Bit 1 alone gives "Monday".
  KindOf<IWeeklyTrigger>(trigger)->put_DaysOfWeek(0x02);
  const struct {
    const wchar_t *Interval, *Duration, *Text;
  } cases[] = {
      {L"PT1H", L"PT3H", L"repeat every 1 hour for a duration of 3 hours"},
      {L"PT1S", L"P3DT5H", L"repeat every 1 second for a duration of 3 days 5 hours"},
      {L"PT2H5S", L"P1DT1H1M1S", L"repeat every 2 hours 5 seconds for a duration of 1 day 1 hour 1 minute 1 second"},
      {L"P1D", L"PT0S", L"repeat every 1 day indefinitely"},
      {L"PT10M", L"", L"repeat every 10 minutes indefinitely"},
  };
  for (const auto& c : cases) {
    // In the cases above, PT2H5S shows that zero minutes are left out ("2 hours 5 seconds"). PT0S
    // shows that a zero duration reads like an empty one ("indefinitely").
    Repeat(trigger, c.Interval, c.Duration);
    EXPECT_EQ(TriggerDescription(trigger.Get()),
              L"At 08:30 every Monday of every week, starting 3/1/2024 - After triggered, " + std::wstring(c.Text))
        << c.Interval << L" " << c.Duration;
  }
}

TEST_F(Descriptions, ABrokenCataloguePatternShowsAFormatError) {
  // Builds a gettext-style catalogue under the test output directory, in the de/LC_MESSAGES layout
  // that bindtextdomain looks up.
  const std::wstring locale = test::OutputDir() + L"\\broken-locale";
  // Return values are not checked, so a directory left by an earlier run does not stop the test.
  CreateDirectoryW(locale.c_str(), nullptr);
  CreateDirectoryW((locale + L"\\de").c_str(), nullptr);
  CreateDirectoryW((locale + L"\\de\\LC_MESSAGES").c_str(), nullptr);
  // The entry with the empty key is the catalogue header and gives the charset. The translation
  // refers to argument %3:d, but the pattern is given only arguments 0 and 1.
  test::WriteBytes(
      locale + L"\\de\\LC_MESSAGES\\default.mo",
      test::MoFile({{"", "Content-Type: text/plain; charset=UTF-8\n"}, {"At %0:s on %1:s", "Um %0:s am %3:d"}}));
  // Must be bound before UseLocale selects "de", so the broken catalogue is the one consulted.
  bindtextdomain(L"default", locale);
  UseLocale(L"de", 0x407);
  const auto definition = NewDefinition(Fake);
  const auto trigger = NewRawTrigger(definition, TASK_TRIGGER_TIME, kStart);
  // The description does not throw. It returns "Format error: " followed by the translated pattern
  // as written.
  EXPECT_EQ(TriggerDescription(trigger.Get()), L"Format error: Um %0:s am %3:d");
  // Unbinds the catalogue for later tests. A failed EXPECT above still reaches this line.
  bindtextdomain(L"default", L"");
}

TEST_F(Descriptions, AFailingReadRaisesTheServicesError) {
  const auto definition = NewDefinition(Fake);
  const auto trigger = NewRawTrigger(definition, TASK_TRIGGER_WEEKLY, kStart);
  // From here on the fake service returns E_ACCESSDENIED for this property read.
  Fake.Fail(L"IWeeklyTrigger.get_DaysOfWeek", E_ACCESSDENIED);
  // TriggerDescription must not swallow the failure. An exception of any other type would escape
  // and fail the test through gtest.
  try {
    TriggerDescription(trigger.Get());
    ADD_FAILURE() << "no error";
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), E_ACCESSDENIED);
  }
}

}  // namespace
