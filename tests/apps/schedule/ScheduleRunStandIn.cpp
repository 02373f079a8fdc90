// Stands in for ScheduleRun.cpp, written beside this window, until both meet.
#include "apps/schedule/ScheduleRun.h"

#include "foundation/BuConsts.h"

bool EventSourceExists(const std::wstring&) { return false; }
bool IsBatchLogon(const std::wstring&) { return false; }
std::wstring DayName(int Day, bool Long) {
  const size_t day = static_cast<size_t>(Day % 7);
  return Long ? SuiteFormatSettings.LongDayNames[day] : SuiteFormatSettings.ShortDayNames[day];
}
