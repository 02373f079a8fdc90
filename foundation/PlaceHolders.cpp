/*
 * Expands placeholders of the form %name% in texts: date and time parts, backup cycle counters,
 * user and computer names, and special folders. All date placeholders of one call take their
 * values from one reading of the clock, which SetPlaceholderClock can replace. The calendar
 * numbers come from day counts since 1970, computed in DateInfo. Each placeholder is looked for
 * with TextPos, and its value is computed only when it appears. ReplacePlaceholder then replaces
 * every occurrence without regard to case.
 */
#include "foundation/PlaceHolders.h"

#include <shlobj.h>

#include <cstdint>
#include <cstdlib>

#include "archive/NumberUtils.h"
#include "foundation/BuConsts.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinShell.h"
#include "platform/Replaceable.h"
#include "platform/SysUtils.h"

namespace {

class TSystemClock : public IPlaceholderClock {
public:
  SYSTEMTIME Now() override {
    SYSTEMTIME st;
    GetLocalTime(&st);
    return st;
  }
};

TSystemClock GSystemClock;
TReplaceable<IPlaceholderClock> GClock(GSystemClock);

// Days since 1970-01-01 of a proleptic Gregorian date (valid for any year).
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so a leap day ends it, and 719468 shifts the count to
  // 1970-01-01. For that day: y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 + 135080
  // - 719468 = 0.
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct TCivil {
  int64_t Year;
  unsigned Month, Day;
};

TCivil CivilFromDays(int64_t z) {
  z += 719468;
  // The inverse of DaysFromCivil, with the same floored eras of 146097 days and the same
  // March-based year. Months 1 and 2 move back into the following year.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const unsigned d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const unsigned m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  return {yoe + era * 400 + (m <= 2 ? 1 : 0), m, d};
}

// The calendar numbers of one date, computed from year, month and day alone
// (a clock need not fill wDayOfWeek).
struct TDateInfo {
  int Year, Month, Day;
  int DayOfWeek;  // 0 Sunday, as SYSTEMTIME
  int IsoDayOfWeek;  // Monday 1 to Sunday 7
  int DayOfYear;
  int IsoWeek;
  int WeekOfMonth;
};

TDateInfo DateInfo(const SYSTEMTIME& st) {
  TDateInfo info{};
  info.Year = st.wYear;
  info.Month = st.wMonth;
  info.Day = st.wDay;
  const int64_t days = DaysFromCivil(st.wYear, st.wMonth, st.wDay);
  // For dates before 1970, days % 7 lies from -6 to 6; adding 11 keeps it positive and maps day 0
  // to 4, a Thursday.
  info.DayOfWeek = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  info.IsoDayOfWeek = info.DayOfWeek == 0 ? 7 : info.DayOfWeek;
  info.DayOfYear = static_cast<int>(days - DaysFromCivil(st.wYear, 1, 1) + 1);
  // ISO weeks run from Monday; a week belongs to the year and the month that
  // hold its Thursday.
  const int64_t thursday = days - info.IsoDayOfWeek + 4;
  // The Thursday may fall in another year. A Friday on the first of January has its Thursday in
  // December, so it counts as week 52 or 53 of the year before.
  const TCivil t = CivilFromDays(thursday);
  info.IsoWeek = static_cast<int>((thursday - DaysFromCivil(t.Year, 1, 1)) / 7 + 1);
  // Counted from the Thursday's month as well: a week whose Thursday falls on day 1 to 7 of a
  // month is that month's week 1.
  info.WeekOfMonth = static_cast<int>((t.Day - 1) / 7 + 1);
  return info;
}

// A name of a table of the format settings; empty for a number outside it.
template <size_t N>
std::wstring Name(const std::array<std::wstring, N>& names, int index) {
  // Any index outside the table, such as -1 from a month of 0, yields empty text.
  return index >= 0 && static_cast<size_t>(index) < N ? RemoveDots(names[static_cast<size_t>(index)]) : std::wstring();
}

std::wstring DateText(const SYSTEMTIME& st) {
  return ZeroPadInt(st.wYear, 4) + L"-" + ZeroPadInt(st.wMonth, 2) + L"-" + ZeroPadInt(st.wDay, 2);
}

std::wstring TimeText(const SYSTEMTIME& st) {
  return ZeroPadInt(st.wHour, 2) + ZeroPadInt(st.wMinute, 2) + ZeroPadInt(st.wSecond, 2);
}

template <typename TValue>
void ExpandEntry(std::wstring& text, std::wstring_view placeholder, TValue value) {
  // The value is a callable run only when the placeholder is found, so user names, computer names
  // and folders are looked up only when needed.
  if (TextPos(placeholder, text) > 0) text = ReplacePlaceholder(text, placeholder, value());
}

// The cycle counters "%d#n%" ... "%v#n%" for one kind.
void ExpandCounter(std::wstring& text, std::wstring_view prefix, int64_t x) {
  const int pos = TextPos(prefix, text);
  // Only the first counter of this kind is parsed, and every occurrence of exactly that text is
  // replaced.
  if (pos <= 0) return;
  const size_t open = static_cast<size_t>(pos) - 1;
  const size_t close = text.find(L'%', open + prefix.size());
  if (close == std::wstring::npos) return;
  const std::wstring placeholder = text.substr(open, close - open + 1);
  int32_t n = 0;
  std::wstring value;
  // n is the cycle length: the value runs from 1 to |n| as ((x - 1) mod |n|) + 1, padded to the
  // digits of |n|. "%w#4%" in week 10 gives 2, and "%d#30%" on day 45 gives 15. Text that is no
  // number, such as "?", or a 0 gives empty text.
  if (TryStrToInt(std::wstring_view(text).substr(open + prefix.size(), close - open - prefix.size()), n) && n != 0) {
    const int64_t length = std::llabs(n);
    const int digits = length < 10 ? 1 : length < 100 ? 2 : 3;
    value = ZeroPadInt((x - 1) % length + 1, digits);
  }
  text = ReplacePlaceholder(text, placeholder, value);
}

std::wstring ExpandDateAt(std::wstring_view Text, const TFormatSettings& fs, int BackupCount, const SYSTEMTIME& now) {
  std::wstring text(Text);
  // Without any "%" there is nothing to expand, and no name is looked up.
  if (text.find(L'%') == std::wstring::npos) return text;
  const TDateInfo d = DateInfo(now);

  ExpandEntry(text, L"%date%", [&] { return DateText(now); });
  ExpandEntry(text, L"%yaw%", [&] { return YearAndWeekText(now); });
  ExpandEntry(text, L"%dow%", [&] { return Name(fs.ShortDayNames, d.DayOfWeek); });
  ExpandEntry(text, L"%ldow%", [&] { return Name(fs.LongDayNames, d.DayOfWeek); });
  ExpandEntry(text, L"%dnw%", [&] { return ZeroPadInt(d.IsoDayOfWeek, 1); });
  ExpandEntry(text, L"%day%", [&] { return ZeroPadInt(d.DayOfYear, 3); });
  ExpandEntry(text, L"%week%", [&] { return ZeroPadInt(d.IsoWeek, 2); });
  ExpandEntry(text, L"%dom%", [&] { return ZeroPadInt(d.Day, 2); });
  ExpandEntry(text, L"%wom%", [&] { return ZeroPadInt(d.WeekOfMonth, 1); });
  ExpandEntry(text, L"%month%", [&] { return ZeroPadInt(d.Month, 2); });
  ExpandEntry(text, L"%lmonth%", [&] { return Name(fs.LongMonthNames, d.Month - 1); });
  ExpandEntry(text, L"%year%", [&] { return ZeroPadInt(d.Year, 4); });
  ExpandEntry(text, L"%user%", [] { return GetCurrentUserName(); });
  ExpandEntry(text, L"%computer%", [] { return GetLocalComputerName(); });

  // Counters are expanded only for a positive BackupCount; otherwise only their "?" forms are
  // removed below.
  if (BackupCount > 0) {
    ExpandCounter(text, L"%d#", d.DayOfYear);
    ExpandCounter(text, L"%w#", d.IsoWeek);
    ExpandCounter(text, L"%m#", d.Month);
    ExpandCounter(text, L"%y#", d.Year);
    // The backup count cycles itself: with BackupCount 7, "%v#3%" gives 1.
    ExpandCounter(text, L"%v#", BackupCount);
  }

  ExpandEntry(text, L"%time%", [&] { return TimeText(now); });
  ExpandEntry(text, L"%hour%", [&] { return ZeroPadInt(now.wHour, 2); });
  ExpandEntry(text, L"%minute%", [&] { return ZeroPadInt(now.wMinute, 2); });
  // Takes out the "?" forms that ExpandCounter has not already turned into empty text.
  for (std::wstring_view literal : {L"%d#?%", L"%w#?%", L"%m#?%", L"%y#?%", L"%v#?%"})
    ExpandEntry(text, literal, [] { return std::wstring(); });
  ExpandEntry(text, L"%username%", [] { return GetCurrentUserName(); });
  ExpandEntry(text, L"%computername%", [] { return GetLocalComputerName(); });
  // %volume% and %mode% are removed, not expanded.
  ExpandEntry(text, L"%volume%", [] { return std::wstring(); });
  ExpandEntry(text, L"%mode%", [] { return std::wstring(); });
  return text;
}

}  // namespace

IPlaceholderClock* SetPlaceholderClock(IPlaceholderClock* Clock) { return GClock.Replace(Clock); }

SYSTEMTIME PlaceholderNow() { return GClock.Get().Now(); }

std::wstring ReplacePlaceholder(std::wstring_view Text, std::wstring_view Placeholder, std::wstring_view Value) {
  // An empty Placeholder would be found at the same position again and again without moving on, so
  // Text comes back unchanged.
  if (Placeholder.empty()) return std::wstring(Text);
  // Casing keeps the length of a UTF-16 text, so positions found in the
  // upper-cased copy hold in the original.
  const std::wstring upperText = UpperCase(Text);
  const std::wstring upperName = UpperCase(Placeholder);
  std::wstring out;
  size_t from = 0;
  for (size_t pos = upperText.find(upperName); pos != std::wstring::npos;
       pos = upperText.find(upperName, from)) {
    out.append(Text.substr(from, pos - from));
    out.append(Value);
    from = pos + upperName.size();
  }
  out.append(Text.substr(from));
  return out;
}

std::wstring RemoveDots(std::wstring_view Text) { return RemoveChars(Text, L"."); }

std::wstring YearAndWeekText(const SYSTEMTIME& Date) {
  const TDateInfo d = DateInfo(Date);
  // A January date with a week above 25 lies in the last ISO week of the year before, so that year
  // is shown. A first of January on a Saturday gives week 52 or 53.
  const int year = d.Month == 1 && d.IsoWeek > 25 ? d.Year - 1 : d.Year;
  return ZeroPadInt(year, 4) + L"-" + ZeroPadInt(d.IsoWeek, 2);
}

std::wstring ExpandDatePlaceholdersFmt(std::wstring_view Text, const TFormatSettings& FormatSettings,
                                       int BackupCount) {
  // One reading of the clock serves every placeholder, so %date% and %time% agree.
  return ExpandDateAt(Text, FormatSettings, BackupCount, PlaceholderNow());
}

std::wstring ExpandDatePlaceholders(std::wstring_view Text, int BackupCount) {
  return ExpandDatePlaceholdersFmt(Text, SuiteFormatSettings, BackupCount);
}

std::wstring ExpandFolderPlaceholders(std::wstring_view Text) {
  std::wstring text(Text);
  if (text.find(L'%') == std::wstring::npos) return text;
  // Folders are given without a trailing backslash, so "%desktop%\x" yields a single backslash.
  ExpandEntry(text, L"%perspath%", [] { return RemovePathDelimiter(GetSpecialFolder(CSIDL_PERSONAL)); });
  ExpandEntry(text, L"%apppath%", [] { return RemovePathDelimiter(GetSpecialFolder(CSIDL_APPDATA)); });
  ExpandEntry(text, L"%profile%", [] { return RemovePathDelimiter(GetSpecialFolder(CSIDL_PROFILE)); });
  ExpandEntry(text, L"%desktop%", [] { return RemovePathDelimiter(GetSpecialFolder(CSIDL_DESKTOP)); });
  ExpandEntry(text, L"%favorites%", [] { return RemovePathDelimiter(GetSpecialFolder(CSIDL_FAVORITES)); });
  ExpandEntry(text, L"%progfiles%", [] { return RemovePathDelimiter(GetProgramFilesFolder(0)); });
  ExpandEntry(text, L"%progpath%", [] { return RemovePathDelimiter(PrgPath); });
  ExpandEntry(text, L"%username%", [] { return GetCurrentUserName(); });
  ExpandEntry(text, L"%computername%", [] { return GetLocalComputerName(); });
  // %user% and %computer%, which the date expansion fills in, are removed here.
  ExpandEntry(text, L"%user%", [] { return std::wstring(); });
  ExpandEntry(text, L"%computer%", [] { return std::wstring(); });

  ExpandEntry(text, L"%appdata%", [] { return RemovePathDelimiter(GetSpecialFolder(CSIDL_APPDATA)); });
  ExpandEntry(text, L"%localappdata%", [] { return RemovePathDelimiter(GetSpecialFolder(CSIDL_LOCAL_APPDATA)); });
  ExpandEntry(text, L"%allusersprofile%", [] { return RemovePathDelimiter(GetAllUsersFolder()); });
  ExpandEntry(text, L"%public%", [] { return RemovePathDelimiter(GetPublicFolder()); });
  ExpandEntry(text, L"%programfiles%", [] { return RemovePathDelimiter(GetProgramFilesFolder(4)); });
  ExpandEntry(text, L"%commonprogramfiles%", [] { return RemovePathDelimiter(GetProgramFilesFolder(5)); });
  ExpandEntry(text, L"%programfiles(x86)%", [] { return RemovePathDelimiter(GetProgramFilesFolder(2)); });
  ExpandEntry(text, L"%commonprogramfiles(x86)%", [] { return RemovePathDelimiter(GetProgramFilesFolder(3)); });
  ExpandEntry(text, L"%programdata%", [] { return RemovePathDelimiter(GetAllUsersFolder()); });
  ExpandEntry(text, L"%userprofile%", [] { return RemovePathDelimiter(GetSpecialFolder(CSIDL_PROFILE)); });
  return text;
}

std::wstring PathBeforePlaceholders(std::wstring_view Path) {
  // The result is the folders before the first part holding a "%", with a trailing backslash.
  // "C:\Backup\%date%\x" gives "C:\Backup\", and a "%" in the first part gives empty text.
  if (Path.find(L'%') == std::wstring_view::npos) return std::wstring(Path);
  std::wstring result;
  std::wstring_view rest = Path;
  for (;;) {
    const size_t delim = rest.find(L'\\');
    const std::wstring_view part = rest.substr(0, delim);
    if (part.find(L'%') != std::wstring_view::npos) break;
    result.append(part);
    result += L'\\';
    if (delim == std::wstring_view::npos) break;  // not reached: the "%" lies in some part
    rest.remove_prefix(delim + 1);
  }
  return result;
}
