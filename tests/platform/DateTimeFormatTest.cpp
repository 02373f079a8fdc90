/*
 * Tests date and time formatting in four parts. FormatDateTime is checked on pattern letters under
 * fixed separators and AM/PM strings. ConvertLocaleDateFormat is checked on its translation of
 * system short-date pictures. LocaleFormatSettings and DateToStr are compared with what
 * GetDateFormatW writes for several locales. DisplayDateTime writes a named locale's, or the
 * user's locale's, short date and time, and gives empty text outside the range the system can
 * write. Settings fills only the separators and the AM/PM strings of a default-constructed
 * TFormatSettings.
 */
#include "platform/DateTimeFormat.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/Catalog.h"
#include "tests/support/TestSupport.h"

namespace {

// The time of day defaults to midnight, so date-only cases can leave it out.
SYSTEMTIME Time(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0) {
  return test::SystemTimeOf(year, month, day, hour, minute, second);
}

// The AM and PM strings default to the upper-case pair. The cases that pass other strings show
// where the "ampm" pattern takes its text.
TFormatSettings Settings(wchar_t dateSep, wchar_t timeSep, const wchar_t* am = L"AM", const wchar_t* pm = L"PM") {
  TFormatSettings fs;
  fs.DateSeparator = dateSep;
  fs.TimeSeparator = timeSep;
  fs.TimeAMString = am;
  fs.TimePMString = pm;
  return fs;
}

TEST(DateTimeFormat, Patterns) {
  // morning has single-digit month, day, hour, minute and second, so padding shows; evening is
  // past noon, so the twelve-hour cases must subtract 12 (21:45 gives 09:45 pm).
  const SYSTEMTIME morning = Time(2024, 3, 7, 9, 5, 2);
  const SYSTEMTIME evening = Time(2024, 11, 23, 21, 45, 59);
  // With these separators a "/" or ":" in a pattern prints as itself, unless a case passes other
  // settings.
  const TFormatSettings slash = Settings(L'/', L':');
  const struct {
    const wchar_t* Pattern;
    SYSTEMTIME At;
    TFormatSettings Fs;
    const wchar_t* Expected;
  } cases[] = {
      // time-stamped backup names
      {L"yyyy-mm-dd-hh-nn", morning, slash, L"2024-03-07-09-05"},
      {L"yyyy-mm-dd_hh-nn", evening, slash, L"2024-11-23_21-45"},
      {L"yyyymmdd_hhnn", morning, slash, L"20240307_0905"},
      // display formats
      {L"dd.MM.yyyy", morning, slash, L"07.03.2024"},
      {L"yyyy-MM-dd", evening, slash, L"2024-11-23"},
      {L"MM/dd/yyyy", morning, slash, L"03/07/2024"},
      {L"MM/dd/yyyy", morning, Settings(L'-', L':'), L"03-07-2024"},  // "/" is the date separator
      {L"m/d/yy", morning, slash, L"3/7/24"},
      {L"d.m.y", Time(2005, 12, 31), slash, L"31.12.05"},
      {L"hh:nn", morning, slash, L"09:05"},
      {L"hh:nn", evening, slash, L"21:45"},
      {L"hh:nn:ss", morning, Settings(L'/', L'.'), L"09.05.02"},  // ":" is the time separator
      {L"h:n:s", morning, slash, L"9:5:2"},
      // twelve-hour clock
      {L"hh:nn am/pm", morning, slash, L"09:05 am"},
      {L"hh:nn am/pm", evening, slash, L"09:45 pm"},
      {L"hh:nn am/pm", Time(2024, 1, 1, 0, 5), slash, L"12:05 am"},
      {L"hh:nn am/pm", Time(2024, 1, 1, 12, 0), slash, L"12:00 pm"},
      {L"h:nn AM/PM", morning, slash, L"9:05 AM"},
      {L"h:nn Am/Pm", evening, slash, L"9:45 Pm"},
      {L"hh:nn a/p", evening, slash, L"09:45 p"},
      {L"hh:nn ampm", morning, Settings(L'.', L':', L"vorm.", L"nachm."), L"09:05 vorm."},
      {L"hh:nn ampm", evening, Settings(L'.', L':', L"vorm.", L"nachm."), L"09:45 nachm."},
      // m after an hour is the minute
      {L"hh:mm", morning, slash, L"09:05"},
      {L"h m", evening, slash, L"21 45"},
      {L"mm hh mm", morning, slash, L"03 09 05"},
      // quoted and other text
      {L"yyyy 'mm' \"dd\"", morning, slash, L"2024 mm dd"},
      {L"'hh:nn am/pm' hh", evening, slash, L"hh:nn am/pm 21"},
      {L"[x] yyyy", morning, slash, L"[x] 2024"},
      {L"'unclosed", morning, slash, L"unclosed"},
      {L"", morning, slash, L""},
  };
  // The pattern is printed with each failure to name the case.
  for (const auto& c : cases)
    EXPECT_EQ(FormatDateTime(c.Pattern, c.At, c.Fs), c.Expected) << testing::PrintToString(std::wstring(c.Pattern));
}

// The system's picture is kept as it stands, except that the era "gg" and the space after it are
// dropped. A quoted g is text and passes through.
TEST(DateTimeFormat, WindowsShortDatePictures) {
  const struct {
    const wchar_t* Windows;
    const wchar_t* Expected;
  } cases[] = {
      {L"M/d/yyyy", L"M/d/yyyy"},    {L"dd.MM.yyyy", L"dd.MM.yyyy"}, {L"yyyy/MM/dd", L"yyyy/MM/dd"},
      {L"gg yyyy/M/d", L"yyyy/M/d"}, {L"d 'de' MM", L"d 'de' MM"},   {L"'g' d", L"'g' d"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConvertLocaleDateFormat(c.Windows), c.Expected) << testing::PrintToString(std::wstring(c.Windows));
}

// The short date of a locale as the system itself writes it.
TEST(DateTimeFormat, ShortDatesFollowTheLocale) {
  // The first date has a single-digit month and day, the third a two-digit month with a
  // single-digit day, so each locale's padding rule is exercised.
  const SYSTEMTIME dates[] = {Time(2024, 3, 7), Time(1999, 12, 31), Time(2031, 10, 1)};
  const struct {
    // A zero Thousand skips the thousand-separator check, and a null March7 skips the literal date
    // check. The comparison with GetDateFormatW still runs for every case.
    uint32_t Locale;
    wchar_t Decimal, Thousand, Date, TimeSep;
    const wchar_t* March7;
  } cases[] = {
      {0x0407, L',', L'.', L'.', L':', nullptr}, {0x0409, L'.', L',', L'/', L':', L"3/7/2024"},
      {0x0411, L'.', L',', L'/', L':', nullptr},  // Windows writes 2024/03/07, Wine 2024/3/7
      {0x040C, L',', 0, L'/', L':', nullptr},    {0x0809, L'.', L',', L'/', L':', L"07/03/2024"},
  };
  for (const auto& c : cases) {
    const TFormatSettings fs = LocaleFormatSettings(c.Locale);
    // The locale is shown in hex in every failure inside this loop.
    SCOPED_TRACE(testing::Message() << std::hex << c.Locale);
    EXPECT_EQ(fs.DecimalSeparator, c.Decimal);
    if (c.Thousand) {
      EXPECT_EQ(fs.ThousandSeparator, c.Thousand);
    }
    EXPECT_EQ(fs.DateSeparator, c.Date);
    EXPECT_EQ(fs.TimeSeparator, c.TimeSep);
    if (c.March7) {
      EXPECT_EQ(DateToStr(dates[0], fs), c.March7);
    }
    for (const auto& d : dates) {
      wchar_t expected[100];
      // ASSERT stops the case if the system cannot write the date, so DateToStr is never compared
      // with an unfilled buffer.
      ASSERT_GT(GetDateFormatW(c.Locale, DATE_SHORTDATE, &d, nullptr, expected, 100), 0);
      EXPECT_EQ(DateToStr(d, fs), expected);
    }
  }
  // Only this locale's AM and PM strings are checked literally.
  const TFormatSettings us = LocaleFormatSettings(0x0409);
  EXPECT_EQ(us.TimeAMString, L"AM");
  EXPECT_EQ(us.TimePMString, L"PM");
}

TEST(DateTimeFormat, DefaultSettingsAreTheUsersLocale) {
  const TFormatSettings user = LocaleFormatSettings(LOCALE_USER_DEFAULT);
  // The defaults are compared field by field with an explicit read of the user's locale. DateToStr
  // with no settings must then match the system's own short date for the user.
  const TFormatSettings& def = DefaultFormatSettings();
  EXPECT_EQ(def.DecimalSeparator, user.DecimalSeparator);
  EXPECT_EQ(def.ThousandSeparator, user.ThousandSeparator);
  EXPECT_EQ(def.DateSeparator, user.DateSeparator);
  EXPECT_EQ(def.ShortDateFormat, user.ShortDateFormat);
  const SYSTEMTIME d = Time(2024, 3, 7);
  wchar_t expected[100];
  ASSERT_GT(GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &d, nullptr, expected, 100), 0);
  EXPECT_EQ(DateToStr(d), expected);
}

}  // namespace

namespace {

// What every form shows: the named locale's short date and time, the
// seconds only where asked for.
TEST(DisplayDateTime, TheLocalesShortDateAndTime) {
  // morning has a nonzero second, so the parts with and without seconds differ; evening is past
  // noon to show PM in the twelve-hour locale.
  const SYSTEMTIME morning = Time(2026, 12, 13, 8, 0, 8), evening = Time(2024, 11, 23, 22, 5, 0);
  const struct {
    const wchar_t* Locale;
    const SYSTEMTIME& At;
    TDateTimeParts Parts;
    const wchar_t* Expected;
  } cases[] = {
      {L"en-US", morning, dtpDate, L"12/13/2026"},
      {L"en-US", morning, dtpTime, L"8:00 AM"},
      {L"en-US", morning, dtpDateTime, L"12/13/2026 8:00 AM"},
      {L"en-US", morning, dtpDateTimeSeconds, L"12/13/2026 8:00:08 AM"},
      {L"en-US", evening, dtpDateTime, L"11/23/2024 10:05 PM"},
      {L"de-DE", morning, dtpDate, L"13.12.2026"},
      {L"de-DE", morning, dtpTime, L"08:00"},
      {L"de-DE", morning, dtpDateTimeSeconds, L"13.12.2026 08:00:08"},
      {L"de-DE", evening, dtpDateTime, L"23.11.2024 22:05"},
      {L"en-GB", morning, dtpDateTimeSeconds, L"13/12/2026 08:00:08"},
  };
  // Each failure prints the locale name and the parts asked for.
  for (const auto& c : cases)
    EXPECT_EQ(DisplayDateTime(c.At, c.Parts, c.Locale), c.Expected)
        << testing::PrintToString(c.Locale) << " " << c.Parts;
}

// The program's language leaves the user's regional format alone.
TEST(DisplayDateTime, TheUsersLocaleWhateverTheLanguage) {
  wchar_t user[LOCALE_NAME_MAX_LENGTH]{};
  ASSERT_GT(GetUserDefaultLocaleName(user, LOCALE_NAME_MAX_LENGTH), 0);
  const SYSTEMTIME at = Time(2026, 12, 13, 8, 0, 8);
  // The expected text is what DisplayDateTime writes when the user's locale is named outright. It
  // must not be empty, or the comparisons below would prove nothing.
  const std::wstring expected = DisplayDateTime(at, dtpDateTimeSeconds, user);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(DisplayDateTime(at, dtpDateTimeSeconds), expected);
  // The default call must give the same text before and after the program's language is switched.
  UseLanguage(L"de");
  EXPECT_EQ(DisplayDateTime(at, dtpDateTimeSeconds), expected);
  // The overload that takes an encoded value must agree with the one that takes a SYSTEMTIME.
  EXPECT_EQ(DisplayDateTime(EncodeSystemTime(at), dtpDateTimeSeconds), expected);
  // The language name is set back to empty before the test ends.
  UseLanguage(L"");
}

// Dates the system cannot write give no text rather than a wrong one.
TEST(DisplayDateTime, EmptyOutsideTheSystemsRange) {
  // 1601-01-01 is the earliest date a SYSTEMTIME can be turned into a FILETIME, so the day before
  // it gives no text while that day itself still does.
  EXPECT_EQ(DisplayDateTime(Time(1600, 12, 31), dtpDate, L"en-US"), L"");
  // Encoded values that are not a number, or far too large, give empty text as well.
  EXPECT_EQ(DisplayDateTime(std::nan(""), dtpDateTime), L"");
  EXPECT_EQ(DisplayDateTime(1e9, dtpDateTime), L"");
  EXPECT_EQ(DisplayDateTime(Time(1601, 1, 1), dtpDate, L"en-US"), L"1/1/1601");
}

}  // namespace
