/*
 * Gives today's local date through a replaceable clock: the system one by default, or whatever
 * SetLocalClock put in place. Today keeps only the year, month and day, then encodes and decodes
 * them. A date that does not come back unchanged raises EConvertError, and one that does comes
 * back with its day of the week filled in.
 */
#include "platform/Today.h"

#include "platform/DateTimeFormat.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Replaceable.h"

namespace {

class TSystemLocalClock : public ILocalClock {
public:
  SYSTEMTIME LocalTime() override {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return now;
  }
};

TSystemLocalClock GSystemLocalClock;
TReplaceable<ILocalClock> GLocalClock(GSystemLocalClock);

}  // namespace

ILocalClock* SetLocalClock(ILocalClock* Clock) { return GLocalClock.Replace(Clock); }

SYSTEMTIME Today() {
  const SYSTEMTIME now = GLocalClock.Get().LocalTime();
  // Zero-initialised, so the hour, minute, second and milliseconds are all 0.
  SYSTEMTIME date{};
  date.wYear = now.wYear;
  date.wMonth = now.wMonth;
  date.wDay = now.wDay;
  // The round trip rejects a date that does not exist and sets the day of the week.
  SYSTEMTIME checked{};
  if (!DecodeSystemTime(EncodeSystemTime(date), checked) || checked.wYear != date.wYear ||
      checked.wMonth != date.wMonth || checked.wDay != date.wDay)
    throw EConvertError(Format(L"The clock gives no valid date: %d-%d-%d", {now.wYear, now.wMonth, now.wDay}));
  return checked;
}
