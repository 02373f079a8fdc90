/*
 * Converts between the Task Scheduler's ISO 8601 texts and TDateTime values, and formats spans and
 * dates for display. Conversions involving a zone ask LocalTimeZone for the rules of the year in
 * question; this is the system zone unless SetLocalTimeZone put another in place, and
 * LocalOffsetAt and UtcToLocal are where it is used. Parsing is lenient: ReadNextNumber skips any
 * non-digits, so separators are not checked. TaskTimeToDateTime still raises EConvertError for
 * fields that form no valid date and time.
 */
#include "tasksched/TaskTimes.h"

#include <cmath>

#include "foundation/BuConsts.h"
#include "foundation/ExtSysUtils.h"
#include "platform/DateTimeFormat.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/Replaceable.h"

namespace {

class TSystemTimeZone : public ILocalTimeZone {
public:
  bool ForYear(USHORT Year, TIME_ZONE_INFORMATION& Zone) override {
    // GetTimeZoneInformationForYear returns zero on failure; a null first argument asks for the
    // current zone.
    return GetTimeZoneInformationForYear(Year, nullptr, &Zone) != 0;
  }
};

TSystemTimeZone GSystemTimeZone;
TReplaceable<ILocalTimeZone> GTimeZone(GSystemTimeZone);

constexpr double kMinutesPerDay = 24.0 * 60.0;

bool IsDigit(wchar_t C) { return C >= L'0' && C <= L'9'; }
wchar_t Upper(wchar_t C) { return C >= L'a' && C <= L'z' ? static_cast<wchar_t>(C - L'a' + L'A') : C; }

// Minutes between UTC and the local time valid at the local time Local.
bool LocalOffsetAt(const SYSTEMTIME& Local, int& OffsetMinutes) {
  TIME_ZONE_INFORMATION zone{};
  SYSTEMTIME utc{};
  if (!LocalTimeZone().ForYear(Local.wYear, zone) || !TzSpecificLocalTimeToSystemTime(&zone, &Local, &utc))
    return false;
  // TDateTime counts days, so the difference times 1440 gives minutes, and lround absorbs the
  // rounding of the fractions. Local 12:00 against UTC 11:00 gives +60.
  OffsetMinutes = static_cast<int>(std::lround((EncodeSystemTime(Local) - EncodeSystemTime(utc)) * kMinutesPerDay));
  return true;
}

// The local time of a UTC time, by the zone's rules of that year.
bool UtcToLocal(const SYSTEMTIME& Utc, SYSTEMTIME& Local) {
  TIME_ZONE_INFORMATION zone{};
  return LocalTimeZone().ForYear(Utc.wYear, zone) && SystemTimeToTzSpecificLocalTime(&zone, &Utc, &Local);
}

[[noreturn]] void InvalidTaskTime(std::wstring_view Text) {
  throw EConvertError(Format(_(L"'%s' is not a valid date and time"), {Text}));
}

// A zone part: "Z", or a sign with hh:mm (hhmm and hh as well). Minutes east
// of UTC.
bool ReadZone(std::wstring_view Text, int& OffsetMinutes) {
  if (Text.size() == 1 && Upper(Text[0]) == L'Z') {
    OffsetMinutes = 0;
    return true;
  }
  if (Text.empty() || (Text[0] != L'+' && Text[0] != L'-')) return false;
  std::wstring digits;
  // A colon is accepted only at index 3, right after two hour digits: "+01:30", "+0130" and "+01"
  // pass, while "+1:30" fails.
  for (size_t i = 1; i < Text.size(); ++i) {
    if (IsDigit(Text[i]))
      digits += Text[i];
    else if (Text[i] != L':' || i != 3)
      return false;
  }
  if (digits.size() != 2 && digits.size() != 4) return false;
  const int hours = std::stoi(digits.substr(0, 2));
  const int minutes = digits.size() == 4 ? std::stoi(digits.substr(2)) : 0;
  if (hours > 14 || minutes > 59) return false;
  // Example: "-05:30" gives -330 and "+14:00" gives 840.
  OffsetMinutes = (hours * 60 + minutes) * (Text[0] == L'-' ? -1 : 1);
  return true;
}

}  // namespace

// The precision pads with zeros to at least two digits: 7 gives "07", and 123 stays "123".
std::wstring TwoDigits(int Value) { return Format(L"%.2d", {Value}); }

std::wstring TimeOfDayText(const SYSTEMTIME& Time, const TFormatSettings& Settings) {
  // No am/pm in the pattern: a 24-hour clock, whatever the user's time format.
  return FormatDateTime(L"hh:nn", Time, Settings);
}

std::wstring SpanText(uint32_t Seconds) {
  // Example: 90061 seconds splits into 1, 1, 1, 1 and reads "1 day 1 hour 1 minute 1 second".
  const uint32_t parts[] = {Seconds / 86400, Seconds % 86400 / 3600, Seconds % 3600 / 60, Seconds % 60};
  std::wstring text;
  const auto add = [&](uint32_t Count, const wchar_t* One, const wchar_t* Many) {
    if (Count == 0) return;
    if (!text.empty()) text += L' ';
    // Only a count of exactly 1 uses the singular text; N_ only marks the strings, and _
    // translates them here at run time.
    text += Count == 1 ? _(One) : SafeFormat(_(Many), {Count});
  };
  add(parts[0], N_(L"1 day"), N_(L"%u days"));
  add(parts[1], N_(L"1 hour"), N_(L"%u hours"));
  add(parts[2], N_(L"1 minute"), N_(L"%u minutes"));
  add(parts[3], N_(L"1 second"), N_(L"%u seconds"));
  // All parts are 0 only when Seconds is 0.
  return text.empty() ? SafeFormat(_(L"%u seconds"), {0u}) : text;
}

ILocalTimeZone& LocalTimeZone() { return GTimeZone.Get(); }

ILocalTimeZone* SetLocalTimeZone(ILocalTimeZone* Zone) { return GTimeZone.Replace(Zone); }

uint16_t ReadNextNumber(std::wstring& Text) {
  // When there are no digits at all, the whole text is consumed and 0 is returned.
  if (Text.empty()) return 0;
  size_t i = 0;
  while (i < Text.size() && !IsDigit(Text[i])) ++i;
  size_t j = i;
  uint32_t value = 0;
  while (j < Text.size() && IsDigit(Text[j])) {
    // Masking at each step keeps the low 16 bits of the full number: 65536 gives 0, and 70000
    // gives 4464.
    value = (value * 10 + static_cast<uint32_t>(Text[j] - L'0')) & 0xFFFF;
    ++j;
  }
  Text.erase(0, j);
  return static_cast<uint16_t>(value);
}

uint32_t DurationToSeconds(std::wstring_view Text) {
  if (Text.empty() || Upper(Text[0]) != L'P') return 0;
  double total = 0;
  bool timePart = false;
  size_t i = 1;
  while (i < Text.size()) {
    const wchar_t c = Upper(Text[i]);
    if (c == L'T') {
      timePart = true;
      ++i;
      continue;
    }
    // Characters that cannot start a number, including the unit letters themselves, are skipped
    // one at a time.
    if (!IsDigit(c) && c != L'.' && c != L',') {
      ++i;  // unreadable: counts nothing
      continue;
    }
    double number = 0, scale = 0;
    // A fraction adds each digit times a shrinking scale: "1.5" gives 1 + 5 × 0.1 = 1.5. A second
    // separator ends the number.
    for (; i < Text.size(); ++i) {
      const wchar_t d = Text[i];
      if (IsDigit(d)) {
        if (scale == 0)
          number = number * 10 + (d - L'0');
        else
          number += (d - L'0') * (scale /= 10);
      } else if ((d == L'.' || d == L',') && scale == 0) {
        scale = 1;
      } else {
        break;
      }
    }
    // A number at the very end with no unit letter is dropped.
    if (i >= Text.size()) break;
    double unit = 0;
    switch (Upper(Text[i])) {
      case L'Y': unit = timePart ? 0 : 365.0 * 86400; break;
      // M means minutes after T and 30-day months before it: PT1.5H gives 5400 seconds, and P1M
      // gives 2592000.
      case L'M': unit = timePart ? 60 : 30.0 * 86400; break;
      case L'W': unit = timePart ? 0 : 7.0 * 86400; break;
      case L'D': unit = timePart ? 0 : 86400; break;
      case L'H': unit = timePart ? 3600 : 0; break;
      case L'S': unit = timePart ? 1 : 0; break;
      // An unknown letter is not consumed here; the outer loop then skips it as unreadable, so the
      // number before it adds nothing.
      default: continue;  // the letter is looked at as a part of its own
    }
    total += number * unit;
    ++i;
  }
  // Any total at or above UINT32_MAX, such as a large year count, clamps to UINT32_MAX.
  if (total >= static_cast<double>(UINT32_MAX)) return UINT32_MAX;
  return static_cast<uint32_t>(std::llround(total));
}

std::wstring SecondsToDuration(uint32_t Seconds) {
  if (Seconds == 0) return {};
  const uint32_t days = Seconds / 86400, hours = Seconds % 86400 / 3600, minutes = Seconds % 3600 / 60,
                 seconds = Seconds % 60;
  std::wstring text = L"P";
  if (days) text += std::to_wstring(days) + L"D";
  // A T appears only with a time part: 86400 gives "P1D", 3661 gives "PT1H1M1S", and 90000 gives
  // "P1DT1H".
  if (hours || minutes || seconds) {
    text += L"T";
    if (hours) text += std::to_wstring(hours) + L"H";
    if (minutes) text += std::to_wstring(minutes) + L"M";
    if (seconds) text += std::to_wstring(seconds) + L"S";
  }
  return text;
}

TTaskTime TaskTimeToDateTime(std::wstring_view Text) {
  TTaskTime result;
  if (Text.empty()) return result;
  std::wstring rest(Text);
  SYSTEMTIME time{};
  // Fields are read in order whatever separates them, so "2024-05-06T07:08:09" and "2024/05/06
  // 07.08.09" give the same values. Missing time fields read as 0, so a bare date gives midnight.
  time.wYear = ReadNextNumber(rest);
  time.wMonth = ReadNextNumber(rest);
  time.wDay = ReadNextNumber(rest);
  time.wHour = ReadNextNumber(rest);
  time.wMinute = ReadNextNumber(rest);
  time.wSecond = ReadNextNumber(rest);
  // A fraction of a second belongs to the time, not to a zone.
  if (rest.size() > 1 && (rest[0] == L'.' || rest[0] == L',') && IsDigit(rest[1])) {
    size_t end = 1;
    unsigned milliseconds = 0, digits = 0;
    for (; end < rest.size() && IsDigit(rest[end]); ++end)
      if (digits < 3) milliseconds = milliseconds * 10 + (rest[end] - L'0'), ++digits;
    while (digits++ < 3) milliseconds *= 10;
    time.wMilliseconds = static_cast<WORD>(milliseconds);
    rest.erase(0, end);
  }
  SYSTEMTIME check{};
  // Besides the range checks, the day must come back unchanged from encoding and decoding the
  // time. A missing year, month or day reads as 0 and is refused.
  if (time.wYear < 1 || time.wMonth < 1 || time.wMonth > 12 || time.wDay < 1 || time.wHour > 23 || time.wMinute > 59 ||
      time.wSecond > 59 || !DecodeSystemTime(EncodeSystemTime(time), check) || check.wDay != time.wDay)
    InvalidTaskTime(Text);
  result.DateTime = EncodeSystemTime(time);
  // HasZone is set for any text left after the seconds; the time is converted only when ReadZone
  // accepts that text.
  result.HasZone = !rest.empty();
  int offset = 0;
  if (result.HasZone && ReadZone(rest, offset)) {
    SYSTEMTIME utc{}, local{};
    // Subtracting the offset gives UTC: 10:00+02:00 becomes 08:00 UTC, which is then turned into
    // local time by the rules of that year.
    if (DecodeSystemTime(result.DateTime - offset / kMinutesPerDay, utc) && UtcToLocal(utc, local))
      result.DateTime = EncodeSystemTime(local);
  }
  return result;
}

std::wstring DateTimeToTaskTime(TDateTime Value, bool WithZone) {
  SYSTEMTIME time{};
  if (Value < 1 || !DecodeSystemTime(Value, time)) return {};
  // Whole seconds only: the service's texts carry no milliseconds.
  time.wMilliseconds = 0;
  std::wstring text = Format(L"%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", {int{time.wYear}, int{time.wMonth}, int{time.wDay},
                                                                int{time.wHour}, int{time.wMinute}, int{time.wSecond}});
  int offset = 0;
  // The offset is the one valid at this local date, so a summer date and a winter date can get
  // different suffixes. An offset of 330 gives "+05:30", and -300 gives "-05:00".
  if (WithZone && LocalOffsetAt(time, offset)) {
    if (offset == 0) return text + L"Z";
    const int minutes = std::abs(offset);
    text += (offset < 0 ? L"-" : L"+") + TwoDigits(minutes / 60) + L":" + TwoDigits(minutes % 60);
  }
  return text;
}

std::wstring TaskDateToStr(TDateTime Value) {
  SYSTEMTIME time{};
  if (Value < EncodeSystemTime(SYSTEMTIME{2000, 1, 0, 1, 0, 0, 0, 0}) || !DecodeSystemTime(Value, time)) return {};
  // Only an exact midnight, milliseconds included, leaves the time out.
  const bool midnight = !time.wHour && !time.wMinute && !time.wSecond && !time.wMilliseconds;
  return DisplayDateTime(time, midnight ? dtpDate : dtpDateTimeSeconds);
}
