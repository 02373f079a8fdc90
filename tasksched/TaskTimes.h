#pragma once
// The Task Scheduler's time texts: ISO 8601 durations and time boundaries,
// converted in the local time zone valid at their date, and dates as the
// user reads them.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/DateTimeFormat.h"

// The local time zone the time texts are converted in; a test puts a zone of
// its own in place.
class ILocalTimeZone {
public:
  virtual ~ILocalTimeZone() = default;
  // The zone's rules for Year; false when they cannot be read.
  virtual bool ForYear(USHORT Year, TIME_ZONE_INFORMATION& Zone) = 0;
};
ILocalTimeZone& LocalTimeZone();
// Puts Zone in place (nullptr: the system's again); returns the one that was.
ILocalTimeZone* SetLocalTimeZone(ILocalTimeZone* Zone);

// The next decimal number of Text (its low 16 bits; 0 when there is none);
// Text then starts with the character after it.
uint16_t ReadNextNumber(std::wstring& Text);

// An ISO 8601 duration (P1DT2H30M, pt10m, P1W, PT1.5H; a year counts 365 days,
// a month 30) in seconds, clamped to 32 bits; 0 for the empty text and for
// anything unreadable.
uint32_t DurationToSeconds(std::wstring_view Text);
// The duration text PnDTnHnMnS with the parts that are 0 left out; the empty
// text for 0.
std::wstring SecondsToDuration(uint32_t Seconds);

// A time boundary of the service: the local date-time, and whether the text
// carried a time zone ("Z" or an offset), in which case the time was
// converted to the local time valid at that date.
struct TTaskTime {
  TDateTime DateTime = 0;
  bool HasZone = false;
};
// yyyy-mm-ddThh:nn:ss with an optional fraction of a second and zone; the
// empty text gives 0. Raises EConvertError when the numbers form no valid
// date and time.
TTaskTime TaskTimeToDateTime(std::wstring_view Text);
// yyyy-mm-ddThh:nn:ss, with WithZone followed by the local offset from UTC
// valid at that date ("Z", "+01:00"); the empty text for a value below 1.
std::wstring DateTimeToTaskTime(TDateTime Value, bool WithZone);
// The date and time for the user; empty before 1 January 2000, the time left
// out at midnight.
std::wstring TaskDateToStr(TDateTime Value);

// Value with at least two digits ("07").
std::wstring TwoDigits(int Value);

// The time of day of a trigger's description: hours and minutes on a
// 24-hour clock, two digits each, joined by the time separator of Settings
// (the user's unless a caller names others): "08:30", "20.15".
std::wstring TimeOfDayText(const SYSTEMTIME& Time, const TFormatSettings& Settings = DefaultFormatSettings());
// A length of time told exactly, translated: its parts from days down to
// seconds, each left out when it is 0 ("1 hour 30 minutes", "2 days
// 5 seconds"); "0 seconds" for 0.
std::wstring SpanText(uint32_t Seconds);
