/*
 * Formats a wide-character message from a pattern and typed arguments, and reads a locale's number
 * and date conventions from Windows. Format walks the pattern once, copying plain characters and
 * parsing each placeholder into index, alignment, width, precision and type. It renders the
 * argument with Digits and PadDigits for integers, Fixed for floats, or the text itself, then pads
 * it to the width. A running argument cursor carries from one placeholder to the next, and an
 * explicit index moves it. ReadFormatSettings fills a TFormatSettings through a getter callback;
 * DefaultFormatSettings reads the user locale once, LocaleFormatSettings reads on every call.
 */
#include "platform/Format.h"

#include <windows.h>

#include <charconv>
#include <cmath>

#include "platform/DateTimeFormat.h"
#include "platform/Exceptions.h"

namespace {

[[noreturn]] void Invalid(std::wstring_view fmt) {
  throw EConvertError(L"Format '" + std::wstring(fmt) + L"' invalid or incompatible with argument");
}

[[noreturn]] void NoArgument(std::wstring_view fmt) {
  throw EConvertError(L"No argument for format '" + std::wstring(fmt) + L"'");
}

std::wstring Widen(const char* first, const char* last) { return std::wstring(first, last); }

// A 64-bit value needs at most 20 characters in base 10 and 16 in base 16, so 32 always suffices.
// With upper set, only the letters a-f change: 255 in base 16 becomes "FF".
std::wstring Digits(uint64_t value, int base, bool upper) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, value, base);
  std::wstring s = Widen(buf, r.ptr);
  if (upper)
    for (auto& c : s) c = static_cast<wchar_t>(towupper(c));
  return s;
}

// Precision for integers: at least that many digits, zeros in front.
std::wstring PadDigits(std::wstring digits, int precision) {
  // A negative (the default -1) or zero precision leaves the digits as they are. For example, "42"
  // with precision 5 becomes "00042".
  if (precision > 0 && digits.size() < static_cast<size_t>(precision))
    digits.insert(0, static_cast<size_t>(precision) - digits.size(), L'0');
  return digits;
}

// Fixed notation with the given separators; thousands grouping in threes when asked.
std::wstring Fixed(double value, int decimals, bool group, const TFormatSettings& fs) {
  // Non-finite values never reach to_chars and are spelled out with no grouping or separators.
  if (!std::isfinite(value)) return std::isnan(value) ? L"NAN" : (value < 0 ? L"-INF" : L"INF");
  char buf[400];
  // Callers pass at most 18 decimals. The largest double has 309 integer digits, so sign, digits,
  // dot and 18 decimals fit in 400 characters.
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) return L"INF";
  std::wstring s = Widen(buf, r.ptr);
  bool negative = !s.empty() && s[0] == L'-';
  if (negative) s.erase(0, 1);
  // "-0.00" reads as a fault to a user; a value that rounds to zero has no sign.
  if (s.find_first_not_of(L"0.") == std::wstring::npos) negative = false;
  size_t dot = s.find(L'.');
  std::wstring whole = s.substr(0, dot);
  std::wstring frac = dot == std::wstring::npos ? L"" : s.substr(dot + 1);
  // Separators are inserted from the right in steps of three. For example, "1234567" gets one at 4
  // ("1234,567") and then at 1 ("1,234,567"), and the loop stops at i = 1. A '\0' separator turns
  // grouping off.
  if (group && fs.ThousandSeparator)
    for (size_t i = whole.size(); i > 3; i -= 3) whole.insert(i - 3, 1, fs.ThousandSeparator);
  std::wstring out = negative ? L"-" : L"";
  out += whole;
  // With 0 decimals, to_chars writes no dot, so no decimal separator appears.
  if (!frac.empty()) {
    out += fs.DecimalSeparator;
    out += frac;
  }
  return out;
}

// Integers as unsigned: a negative 32-bit value reads as its 32-bit pattern,
// wider ones as their 64-bit pattern.
uint64_t AsUnsigned(const TFormatArg& a) {
  if (a.Kind() == TFormatArg::TKind::Unsigned) return a.Unsigned();
  int64_t v = a.Signed();
  // Only the value is checked, not the type it came from, so -1 passed as long long also becomes
  // 0xFFFFFFFF (4294967295). A value below INT32_MIN keeps its 64-bit pattern.
  if (v < 0 && v >= INT32_MIN) return static_cast<uint32_t>(v);
  return static_cast<uint64_t>(v);
}

bool IsInteger(const TFormatArg& a) {
  return a.Kind() == TFormatArg::TKind::Signed || a.Kind() == TFormatArg::TKind::Unsigned;
}

}  // namespace

namespace {

// One locale value as text; empty when the system cannot tell it.
template <typename TGet>
std::wstring LocaleText(TGet get, LCTYPE type) {
  // The getter returns the character count including the terminating null, or 0 on failure. So n
  // <= 1 means no usable text, and n - 1 drops the null.
  wchar_t buf[100];
  const int n = get(type, buf, 100);
  return n > 1 ? std::wstring(buf, static_cast<size_t>(n - 1)) : std::wstring();
}

template <typename TGet>
TFormatSettings ReadFormatSettings(TGet get) {
  TFormatSettings fs;
  wchar_t buf[8];
  // Only the first character of each separator is kept, because the fields hold a single wchar_t.
  if (get(LOCALE_SDECIMAL, buf, 8) > 1) fs.DecimalSeparator = buf[0];
  // A locale without grouping says so with an empty separator.
  int n = get(LOCALE_STHOUSAND, buf, 8);
  // n == 1 is an empty string and stores '\0', which Fixed treats as no grouping. n == 0 is a
  // failed query and keeps the default ','.
  if (n > 0) fs.ThousandSeparator = n > 1 ? buf[0] : L'\0';
  if (get(LOCALE_SDATE, buf, 8) > 1) fs.DateSeparator = buf[0];
  if (get(LOCALE_STIME, buf, 8) > 1) fs.TimeSeparator = buf[0];
  const std::wstring shortDate = LocaleText(get, LOCALE_SSHORTDATE);
  if (!shortDate.empty()) fs.ShortDateFormat = ConvertLocaleDateFormat(shortDate);
  // Locales on a 24-hour clock may have no markers at all; keep them empty then.
  wchar_t marker[100];
  if ((n = get(LOCALE_S1159, marker, 100)) > 0) fs.TimeAMString.assign(marker, static_cast<size_t>(n - 1));
  if ((n = get(LOCALE_S2359, marker, 100)) > 0) fs.TimePMString.assign(marker, static_cast<size_t>(n - 1));
  // Windows counts the days from Monday (LOCALE_SDAYNAME1), we from Sunday.
  for (int day = 0; day < 7; ++day) {
    // For example, day 0 (Sunday) gives fromMonday 6, the seventh Windows day constant. This
    // relies on the LOCALE_ day constants being consecutive.
    const int fromMonday = (day + 6) % 7;
    std::wstring name = LocaleText(get, static_cast<LCTYPE>(LOCALE_SABBREVDAYNAME1 + fromMonday));
    if (!name.empty()) fs.ShortDayNames[static_cast<size_t>(day)] = name;
    name = LocaleText(get, static_cast<LCTYPE>(LOCALE_SDAYNAME1 + fromMonday));
    if (!name.empty()) fs.LongDayNames[static_cast<size_t>(day)] = name;
  }
  for (int month = 0; month < 12; ++month) {
    std::wstring name = LocaleText(get, static_cast<LCTYPE>(LOCALE_SMONTHNAME1 + month));
    if (!name.empty()) fs.LongMonthNames[static_cast<size_t>(month)] = name;
  }
  return fs;
}

}  // namespace

// The function-local static is initialized once, on first call and thread-safely. Locale changes
// made afterwards are not seen.
const TFormatSettings& DefaultFormatSettings() {
  static const TFormatSettings settings = ReadFormatSettings([](LCTYPE type, wchar_t* buf, int size) {
    return GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, type, buf, size);
  });
  return settings;
}

TFormatSettings LocaleFormatSettings(uint32_t Locale) {
  return ReadFormatSettings([Locale](LCTYPE type, wchar_t* buf, int size) {
    return GetLocaleInfoW(Locale, type, buf, size);
  });
}

std::wstring Format(std::wstring_view fmt, std::initializer_list<TFormatArg> args,
                    const TFormatSettings& settings) {
  // The initializer list lives until the end of the caller's full expression, so the span stays
  // valid for the whole call.
  return Format(fmt, std::span<const TFormatArg>(args.begin(), args.size()), settings);
}

std::wstring Format(std::wstring_view fmt, std::span<const TFormatArg> args,
                    const TFormatSettings& fs) {
  std::wstring out;
  out.reserve(fmt.size() + 16 * args.size());
  size_t next = 0;  // the argument the next placeholder takes
  size_t i = 0;
  const size_t n = fmt.size();
  // Reads decimal digits at i and advances i. It returns false, with value 0, when there is no
  // digit. The check runs before each multiplication, so value never exceeds 1,000,009 and stays
  // well inside int.
  auto number = [&](int& value) {
    bool any = false;
    value = 0;
    while (i < n && fmt[i] >= L'0' && fmt[i] <= L'9') {
      if (value > 100000) Invalid(fmt);
      value = value * 10 + (fmt[i] - L'0');
      ++i;
      any = true;
    }
    return any;
  };

  while (i < n) {
    wchar_t c = fmt[i++];
    if (c != L'%') {
      out += c;
      continue;
    }
    // A lone '%' at the end of the pattern is invalid.
    if (i >= n) Invalid(fmt);
    if (fmt[i] == L'%') {
      out += L'%';
      ++i;
      continue;
    }
    int value = 0;
    bool left = false;
    int width = 0;
    int precision = -1;
    // An index is digits followed by a colon; otherwise the digits were the width.
    if (number(value)) {
      if (i < n && fmt[i] == L':') {
        next = static_cast<size_t>(value);
        ++i;
        if (i < n && fmt[i] == L'-') {
          left = true;
          ++i;
        }
        number(width);
      } else {
        width = value;
      }
    } else {
      if (i < n && fmt[i] == L':') {  // "%:s" is index 0
        next = 0;
        ++i;
      }
      if (i < n && fmt[i] == L'-') {
        left = true;
        ++i;
      }
      number(width);
    }
    // A '.' with no digits gives precision 0. That yields an empty string for s, no decimals for f
    // and n, and no zero padding for integers.
    if (i < n && fmt[i] == L'.') {
      ++i;
      number(precision);
    }
    if (i >= n) Invalid(fmt);
    const wchar_t type = fmt[i++];
    // The index is checked only here, so an index past the arguments raises NoArgument. After the
    // argument is taken, next moves on, so later placeholders continue from index + 1.
    if (next >= args.size()) NoArgument(fmt);
    const TFormatArg& a = args[next++];

    std::wstring piece;
    switch (type) {
      case L'd':
      case L'D':
        if (!IsInteger(a)) Invalid(fmt);
        // Negating in unsigned arithmetic gives the magnitude even for INT64_MIN, which has no
        // positive int64. The zero padding goes after the sign: -42 with ".4" gives "-0042".
        if (a.Kind() == TFormatArg::TKind::Signed && a.Signed() < 0) {
          piece = L"-" + PadDigits(Digits(0 - static_cast<uint64_t>(a.Signed()), 10, false), precision);
        } else {
          piece = PadDigits(Digits(AsUnsigned(a), 10, false), precision);
        }
        break;
      case L'u':
      case L'U':
        if (!IsInteger(a)) Invalid(fmt);
        // 'u' on a negative signed argument prints its bit pattern, so -1 gives 4294967295.
        piece = PadDigits(Digits(AsUnsigned(a), 10, false), precision);
        break;
      case L'x':
      case L'X':
        if (!IsInteger(a)) Invalid(fmt);
        piece = PadDigits(Digits(AsUnsigned(a), 16, type == L'X'), precision);
        break;
      case L'f':
      case L'F':
      case L'n':
      case L'N':
        if (a.Kind() != TFormatArg::TKind::Float) Invalid(fmt);
        // Precision is capped at 18 decimals. Only n and N group thousands.
        piece = Fixed(a.Float(), precision < 0 ? 2 : std::min(precision, 18), type == L'n' || type == L'N', fs);
        break;
      case L's':
      case L'S':
        if (a.Kind() != TFormatArg::TKind::Text) Invalid(fmt);
        piece = a.Text();
        // Both the truncation and the width padding below count UTF-16 code units, not
        // user-visible characters.
        if (precision >= 0 && piece.size() > static_cast<size_t>(precision)) piece.resize(static_cast<size_t>(precision));
        break;
      default:
        Invalid(fmt);
    }
    if (piece.size() < static_cast<size_t>(width)) {
      const size_t pad = static_cast<size_t>(width) - piece.size();
      if (left)
        piece.append(pad, L' ');
      else
        piece.insert(0, pad, L' ');
    }
    out += piece;
  }
  return out;
}
