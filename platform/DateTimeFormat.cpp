/*
 * Turns SYSTEMTIME values into text, either by the suite's own patterns or by the user's locale
 * through the Windows formatting calls, and converts between SYSTEMTIME and the TDateTime day
 * count. FormatDateTime first scans the whole pattern to decide on a twelve-hour clock. It then
 * walks the pattern in runs of one letter and writes each field. DateToStr and
 * ConvertLocaleDateFormat supply patterns to it. EncodeSystemTime and DecodeSystemTime work
 * through a day count since 1970-01-01 and shift it by the TDateTime of that day.
 */
#include "platform/DateTimeFormat.h"

#include <cmath>
#include <cstdint>
#include <iterator>

namespace {

// Folds only the ASCII capitals, so pattern letters match in either case and every other character
// passes through unchanged.
wchar_t Lower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

// Whether Pattern holds Word at Pos, ignoring case.
bool HasAt(std::wstring_view pattern, size_t pos, std::wstring_view word) {
  // Word must be given in lower case; the length test keeps the loop from reading past the end of
  // Pattern.
  if (pattern.size() - pos < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (Lower(pattern[pos + i]) != word[i]) return false;
  return true;
}

// Whether the pattern asks for a twelve-hour clock (outside quoted text).
bool UsesTwelveHours(std::wstring_view pattern) {
  // Quoted text is skipped whole, so an am/pm inside quotes does not switch the clock. An unclosed
  // quote hides the rest of the pattern, matching FormatDateTime, which copies that rest as text.
  for (size_t i = 0; i < pattern.size(); ++i) {
    const wchar_t c = pattern[i];
    if (c == L'"' || c == L'\'') {
      const size_t close = pattern.find(c, i + 1);
      if (close == std::wstring_view::npos) return false;
      i = close;
    } else if (Lower(c) == L'a' &&
               (HasAt(pattern, i, L"am/pm") || HasAt(pattern, i, L"a/p") || HasAt(pattern, i, L"ampm"))) {
      return true;
    }
  }
  return false;
}

// Pads only one-digit values: 7 gives 07, while 123 or 2026 stay as they are.
void Number(std::wstring& out, unsigned value, bool twoDigits) {
  if (twoDigits && value < 10) out += L'0';
  out += std::to_wstring(value);
}

}  // namespace

std::wstring FormatDateTime(std::wstring_view Pattern, const SYSTEMTIME& Time, const TFormatSettings& Settings) {
  std::wstring out;
  const bool twelve = UsesTwelveHours(Pattern);
  const bool afternoon = Time.wHour >= 12;
  bool afterHour = false;  // an m right after an hour is the minute
  size_t i = 0;
  while (i < Pattern.size()) {
    const wchar_t c = Pattern[i];
    const wchar_t lc = Lower(c);
    // Run counts the same letter in either case from i onward, so yyyy is handled in one step with
    // run 4 and Mm in one step with run 2.
    size_t run = 1;
    while (i + run < Pattern.size() && Lower(Pattern[i + run]) == lc) ++run;
    switch (lc) {
      case L'"':
      case L'\'': {
        // An unclosed quote copies everything after it; the quote marks themselves are never
        // written.
        size_t close = Pattern.find(c, i + 1);
        if (close == std::wstring_view::npos) close = Pattern.size();
        out += Pattern.substr(i + 1, close - i - 1);
        i = close + 1;
        continue;
      }
      case L'y':
        // Example for 2026: yyyy or yyy gives 2026, and yy or y gives 26; 2005 with yy gives 05.
        if (run >= 3) {
          Number(out, Time.wYear, false);
        } else {
          Number(out, Time.wYear % 100u, true);
        }
        afterHour = false;
        break;
      case L'm':
        // Only h sets afterHour, and separators, quoted text and other copied characters leave it
        // unchanged. So hh:mm and h'.'m give the minute, while dd.mm gives the month.
        if (afterHour)
          Number(out, Time.wMinute, run >= 2);
        else
          Number(out, Time.wMonth, run >= 2);
        afterHour = false;
        break;
      case L'd':
        Number(out, Time.wDay, run >= 2);
        afterHour = false;
        break;
      case L'h': {
        unsigned hour = Time.wHour;
        // Example: 14:05 with hh:nn am/pm gives 02:05; hours 0 and 12 both show as 12.
        if (twelve) {
          hour %= 12;
          if (hour == 0) hour = 12;
        }
        Number(out, hour, run >= 2);
        afterHour = true;
        break;
      }
      case L'n':
        Number(out, Time.wMinute, run >= 2);
        afterHour = false;
        break;
      case L's':
        Number(out, Time.wSecond, run >= 2);
        afterHour = false;
        break;
      case L'a':
        // The length of the matched marker decides the step, not run. At 14:00 the two letters
        // after the slash are copied, so AM/PM gives PM and am/pm gives pm; a/p picks one letter
        // the same way.
        if (HasAt(Pattern, i, L"am/pm")) {
          out += Pattern.substr(afternoon ? i + 3 : i, 2);
          i += 5;
        } else if (HasAt(Pattern, i, L"a/p")) {
          out += Pattern[afternoon ? i + 2 : i];
          i += 3;
        } else if (HasAt(Pattern, i, L"ampm")) {
          out += afternoon ? Settings.TimePMString : Settings.TimeAMString;
          i += 4;
        } else {
          out += c;
          ++i;
        }
        afterHour = false;
        continue;
      // Each character in a run becomes one separator from the settings, so // gives two date
      // separators.
      case L'/': out.append(run, Settings.DateSeparator); break;
      case L':': out.append(run, Settings.TimeSeparator); break;
      default: out.append(Pattern.substr(i, run)); break;
    }
    i += run;
  }
  return out;
}

std::wstring DateToStr(const SYSTEMTIME& Date, const TFormatSettings& Settings) {
  return FormatDateTime(Settings.ShortDateFormat, Date, Settings);
}

std::wstring DisplayDateTime(const SYSTEMTIME& Time, TDateTimeParts Parts, const wchar_t* Locale) {
  wchar_t date[80]{}, time[80]{};
  // A time-only request skips the date call. A date or time call that returns zero makes the whole
  // result empty.
  if (Parts != dtpTime &&
      GetDateFormatEx(Locale, DATE_SHORTDATE, &Time, nullptr, date, static_cast<int>(std::size(date)), nullptr) <= 0)
    return {};
  if (Parts == dtpDate) return date;
  // Only dtpDateTimeSeconds keeps the seconds; dtpDate has already returned.
  const DWORD flags = Parts == dtpDateTimeSeconds ? 0 : TIME_NOSECONDS;
  if (GetTimeFormatEx(Locale, flags, &Time, nullptr, time, static_cast<int>(std::size(time))) <= 0) return {};
  return Parts == dtpTime ? std::wstring(time) : std::wstring(date) + L" " + time;
}

std::wstring DisplayDateTime(TDateTime Value, TDateTimeParts Parts) {
  SYSTEMTIME time{};
  // Uses the user's default locale; a value outside the years 1 to 9999 gives an empty string.
  if (!DecodeSystemTime(Value, time)) return {};
  return DisplayDateTime(time, Parts);
}

std::wstring ConvertLocaleDateFormat(std::wstring_view WindowsPattern) {
  std::wstring out;
  size_t i = 0;
  while (i < WindowsPattern.size()) {
    const wchar_t c = WindowsPattern[i];
    // Quoted text keeps its quote marks, so FormatDateTime still reads it as quoted. An unclosed
    // quote copies the rest of the pattern.
    if (c == L'\'') {
      size_t close = WindowsPattern.find(L'\'', i + 1);
      if (close == std::wstring_view::npos) close = WindowsPattern.size() - 1;
      out += WindowsPattern.substr(i, close - i + 1);
      i = close + 1;
    } else if (c == L'g') {
      // The era belongs to calendars the suite does not format; drop it with its blank.
      while (i < WindowsPattern.size() && WindowsPattern[i] == L'g') ++i;
      // Only lower-case g is treated as an era mark. Example: gg yyyy/MM/dd becomes yyyy/MM/dd.
      if (i < WindowsPattern.size() && WindowsPattern[i] == L' ') ++i;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

// --- TDateTime and SYSTEMTIME ------------------------------------------------

namespace {

// Adding this moves a count from DaysFromCivil to the 1899-12-30 origin of TDateTime.
constexpr TDateTime kUnixEpochDays = 25569.0;  // 1970-01-01

// Days between 1970-01-01 and a date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so a leap day is the last day of its year. An era is 400 years
  // of 146097 days, and 719468 moves the origin from 0000-03-01 to 1970-01-01. Example: 1970-01-01
  // gives y 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 times 146097 plus 135080 minus
  // 719468 is 0.
  y -= m <= 2;
  // Floors the division for negative years, which plain division would round toward zero.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  // Reverses DaysFromCivil: finds the era, the year within it and the day of the March-based year,
  // then maps the month back so January and February add one to the year. Example: z 0 gives
  // 1970-01-01.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

}  // namespace

TDateTime EncodeSystemTime(const SYSTEMTIME& st) {
  const double date = static_cast<double>(DaysFromCivil(st.wYear, st.wMonth, st.wDay)) + kUnixEpochDays;
  const double time = (((st.wHour * 60.0 + st.wMinute) * 60.0 + st.wSecond) * 1000.0 + st.wMilliseconds) / 86400000.0;
  // Before 1899-12-30 the time counts away from zero, so 1899-12-29 at 12:00 is -1 minus 0.5,
  // which is -1.5.
  return date >= 0 ? date + time : date - time;
}

bool DecodeSystemTime(TDateTime dt, SYSTEMTIME& st) {
  if (!std::isfinite(dt) || dt <= -693594.0 || dt >= 2958466.0) return false;  // years 1 to 9999
  // Truncation toward zero matches the encoding: -1.5 gives day -1 and a fraction of 0.5, which is
  // read as 12:00.
  int64_t days = static_cast<int64_t>(dt);
  int64_t ms = std::llround(std::fabs(dt - static_cast<double>(days)) * 86400000.0);
  // Rounding can reach a whole day; for example, 0.9999999999 rounds to 86400000 ms and becomes
  // 00:00 of day 1.
  if (ms >= 86400000) {
    ms -= 86400000;
    ++days;
  }
  int64_t y;
  unsigned m, d;
  CivilFromDays(days - static_cast<int64_t>(kUnixEpochDays), y, m, d);
  // Checked again because rounding can push the last moments of 9999-12-31 into the year 10000.
  if (y < 1 || y > 9999) return false;
  st.wYear = static_cast<WORD>(y);
  st.wMonth = static_cast<WORD>(m);
  st.wDay = static_cast<WORD>(d);
  // C++ remainders of negative days are negative, so adding 13 keeps the sum positive. Day 0 gives
  // 6, Saturday with Sunday counted as 0, and day -1 gives 5.
  st.wDayOfWeek = static_cast<WORD>(((days % 7) + 13) % 7);  // 1899-12-30 was a Saturday
  st.wHour = static_cast<WORD>(ms / 3600000);
  st.wMinute = static_cast<WORD>(ms / 60000 % 60);
  st.wSecond = static_cast<WORD>(ms / 1000 % 60);
  st.wMilliseconds = static_cast<WORD>(ms % 1000);
  return true;
}
