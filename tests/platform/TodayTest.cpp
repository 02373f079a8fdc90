/*
 * Tests Today(), which reads the time from the clock installed through SetLocalClock. TFixedClock
 * installs itself on construction and puts the previous clock back on destruction, so each case's
 * scope sees one fixed time. Today() must keep that time's date and zero the hour, minute, second
 * and millisecond. It must fill in the weekday from the date, whatever weekday the clock gave. A
 * date that does not exist must raise EConvertError. With no clock installed, the system's local
 * time is used.
 */
#include "platform/Today.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"

namespace {

class TFixedClock : public ILocalClock {
public:
  // SetLocalClock returns the clock it replaces; FPrevious keeps it so the destructor can restore
  // it.
  explicit TFixedClock(SYSTEMTIME Now) : FNow(Now), FPrevious(SetLocalClock(this)) {}
  ~TFixedClock() override { SetLocalClock(FPrevious); }
  SYSTEMTIME LocalTime() override { return FNow; }

private:
  SYSTEMTIME FNow;
  ILocalClock* FPrevious;
};

TEST(Today, TheClocksDateWithoutTheTimeAndWithItsWeekday) {
  const struct {
    const char* Name;
    SYSTEMTIME Now;
    WORD DayOfWeek;  // 0 = Sunday
  } cases[] = {
      // A double fills the date alone, with no weekday or a wrong one.
      {"date alone", {2026, 12, 0, 14, 0, 0, 0, 0}, 1},
      {"last moment of a day", {2026, 12, 6, 13, 23, 59, 59, 999}, 0},
      {"wrong weekday given", {2024, 2, 3, 29, 12, 0, 0, 0}, 4},
      {"first day of a year", {2027, 1, 0, 1, 0, 0, 0, 1}, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFixedClock clock(c.Now);
    const SYSTEMTIME today = Today();
    EXPECT_EQ(today.wYear, c.Now.wYear);
    EXPECT_EQ(today.wMonth, c.Now.wMonth);
    EXPECT_EQ(today.wDay, c.Now.wDay);
    EXPECT_EQ(today.wDayOfWeek, c.DayOfWeek);
    // The four fields are unsigned, so their sum is 0 only when every one of them is 0.
    EXPECT_EQ(today.wHour + today.wMinute + today.wSecond + today.wMilliseconds, 0);
  }
}

TEST(Today, AClockWithoutAValidDateRaises) {
  // The invalid dates are February 30, month 13, month 0, day 0 and an all-zero time.
  const SYSTEMTIME invalid[] = {{2026, 2, 0, 30, 0, 0, 0, 0},
                                {2026, 13, 0, 1, 0, 0, 0, 0},
                                {2026, 0, 0, 1, 0, 0, 0, 0},
                                {2026, 1, 0, 0, 0, 0, 0, 0},
                                {0, 0, 0, 0, 0, 0, 0, 0}};
  for (const SYSTEMTIME& now : invalid) {
    SCOPED_TRACE(testing::Message() << now.wYear << "-" << now.wMonth << "-" << now.wDay);
    TFixedClock clock(now);
    EXPECT_THROW(Today(), EConvertError);
  }
}

TEST(Today, TheSystemsClockServesWhenNoneIsInPlace) {
  SYSTEMTIME before{};
  GetLocalTime(&before);
  const SYSTEMTIME today = Today();
  SYSTEMTIME after{};
  GetLocalTime(&after);
  // Midnight may pass between the calls.
  EXPECT_TRUE(today.wDay == before.wDay || today.wDay == after.wDay);
  // The weekday may come from either reading for the same reason.
  EXPECT_TRUE(today.wDayOfWeek == before.wDayOfWeek || today.wDayOfWeek == after.wDayOfWeek);
}

}  // namespace
