// Durations and time boundaries of the service, converted in a zone of the
// test's own; dates as the user reads them, and the time of day and the
// lengths of time that the trigger descriptions tell.
#include <gtest/gtest.h>

#include "foundation/BuConsts.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "tasksched/TaskTimes.h"
#include "tests/tasksched/TaskTestHelpers.h"

using namespace tasktest;

namespace {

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
    // 90061 = 86400 + 3600 + 60 + 1 gives P1DT1H1M1S; zero parts are left out. The largest value
    // gives 49710 days (4294944000 s), with 23295 s left over = 6 h 28 min 15 s.
    EXPECT_EQ(SecondsToDuration(c.Seconds), c.Text) << c.Seconds;
    // Whatever is written reads back unchanged.
    EXPECT_EQ(DurationToSeconds(c.Text), c.Seconds) << c.Text;
  }
}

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
  // Y counts 365 days, M before T 30 days and W 7 days. A fraction may use a point or a comma.
  // Hours may exceed 24 (PT36H = P1DT12H). Unreadable text gives 0, an unreadable number in
  // "PTxH5M" counts as nothing, and P200000D clamps to the uint32 maximum.
  for (const auto& c : cases) EXPECT_EQ(DurationToSeconds(c.Text), c.Seconds) << c.Text;
}

TEST(NumberScanner, ReadsTheNextDigitsAndLeavesTheRest) {
  std::wstring text = L"ab12:34";
  EXPECT_EQ(ReadNextNumber(text), 12);
  EXPECT_EQ(text, L":34");
  EXPECT_EQ(ReadNextNumber(text), 34);
  EXPECT_EQ(text, L"");
  EXPECT_EQ(ReadNextNumber(text), 0);
  text = L"70000x";  // the low 16 bits
  // 70000 - 65536 = 4464; the number is cut to 16 bits while the whole digit run is still
  // consumed.
  EXPECT_EQ(ReadNextNumber(text), 70000 & 0xFFFF);
  EXPECT_EQ(text, L"x");
}

TEST(TimeTexts, TheTimeOfDayOnA24HourClockWithTheSeparatorOfTheSettings) {
  TFormatSettings point = LocaleFormatSettings(0x409);
  point.TimeSeparator = L'.';
  const struct {
    WORD Hour, Minute;
    const TFormatSettings& Settings;
    const wchar_t* Text;
  } cases[] = {
      {8, 30, DefaultFormatSettings(), L"08:30"},  // the user's, though they read 8:30 AM elsewhere
      {20, 5, DefaultFormatSettings(), L"20:05"},
      {0, 0, point, L"00.00"},
      {23, 59, point, L"23.59"},
  };
  for (const auto& c : cases) {
    const SYSTEMTIME time{2024, 3, 5, 1, c.Hour, c.Minute, 42, 0};
    // The 42 seconds are dropped, and hours are always two digits.
    EXPECT_EQ(TimeOfDayText(time, c.Settings), c.Text);
  }
}

TEST(TimeTexts, ALengthOfTimeIsToldExactly) {
  const struct {
    uint32_t Seconds;
    const wchar_t* Text;
  } cases[] = {
      {0, L"0 seconds"},
      {1, L"1 second"},
      {59, L"59 seconds"},
      {60, L"1 minute"},
      {5400, L"1 hour 30 minutes"},
      {3605, L"1 hour 5 seconds"},
      {43200, L"12 hours"},
      {86400, L"1 day"},
      {90061, L"1 day 1 hour 1 minute 1 second"},
      {2 * 86400 + 2 * 3600 + 2 * 60 + 2, L"2 days 2 hours 2 minutes 2 seconds"},
  };
  // Zero parts are omitted except for a span of 0 seconds; a count of 1 takes the singular.
  for (const auto& c : cases) EXPECT_EQ(SpanText(c.Seconds), c.Text) << c.Seconds;
}

// Task times read and written in central European time, with summer time.
class TaskTimes : public ::testing::Test {
protected:
  TFixedTimeZone FZone;
  // FZone is declared first so that it outlives the scope that installs it as the local zone.
  fake::TSeamScope<ILocalTimeZone> FScope{SetLocalTimeZone, &FZone};
};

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
    // The offset at the text's own date applies: 08:00 -05:00 is 13:00 UTC, which is 15:00 in
    // summer. Empty text gives 0 without a zone.
    EXPECT_EQ(time.HasZone, c.HasZone) << c.Text;
  }
}

TEST_F(TaskTimes, InvalidDatesRaiseTheConversionError) {
  for (const wchar_t* text :
       {L"2024-02-30T08:00:00", L"2024-13-01T00:00:00", L"2024-01-01T24:00:00", L"2024-01-01T10:60:00", L"garbage"})
    EXPECT_THROW(TaskTimeToDateTime(text), EConvertError) << text;
}

TEST_F(TaskTimes, WrittenWithTheOffsetValidAtTheirDate) {
  EXPECT_EQ(DateTimeToTaskTime(At(2024, 1, 15, 10), true), L"2024-01-15T10:00:00+01:00");
  EXPECT_EQ(DateTimeToTaskTime(At(2024, 7, 15, 10), true), L"2024-07-15T10:00:00+02:00");
  // Without a zone the 700 ms are dropped, not rounded, so the seconds stay 09.
  EXPECT_EQ(DateTimeToTaskTime(At(2024, 7, 15, 10, 5, 9, 700), false), L"2024-07-15T10:05:09");
  // Values below 1, including 0.99, give empty text.
  EXPECT_EQ(DateTimeToTaskTime(0.99, true), L"");
  EXPECT_EQ(DateTimeToTaskTime(0, false), L"");
}

TEST(TaskTimeZones, UtcAndWestOfUtc) {
  TFixedTimeZone utc(0, false), west(300, false);
  {
    fake::TSeamScope<ILocalTimeZone> scope(SetLocalTimeZone, &utc);
    // A zero bias without summer time is written as Z.
    EXPECT_EQ(DateTimeToTaskTime(At(2024, 7, 15, 10), true), L"2024-07-15T10:00:00Z");
  }
  fake::TSeamScope<ILocalTimeZone> scope(SetLocalTimeZone, &west);
  // A bias of 300 minutes is written as -05:00.
  EXPECT_EQ(DateTimeToTaskTime(At(2024, 7, 15, 10), true), L"2024-07-15T10:00:00-05:00");
}

// In the user's regional format (the test session's is English, United
// States), also while the program speaks German.
TEST(TaskDates, EmptyBefore2000AndWithoutTimeAtMidnight) {
  InitFormatSettings(0x0407);
  // Anything before the year 2000 gives empty text; a time of exactly midnight is left out.
  EXPECT_EQ(TaskDateToStr(At(1999, 12, 31, 23, 59)), L"");
  EXPECT_EQ(TaskDateToStr(0), L"");
  EXPECT_EQ(TaskDateToStr(At(2000, 1, 1)), L"1/1/2000");
  EXPECT_EQ(TaskDateToStr(At(2024, 3, 5, 17, 8, 9)), L"3/5/2024 5:08:09 PM");
  InitFormatSettings(0);
}

}  // namespace
