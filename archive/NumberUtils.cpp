/*
 * Formats and parses numbers for number edits and size displays. The formatters build plain digit
 * text with UnsignedDigits, then pad it with PadLeftWith and split it with GroupFromRight. The
 * readers strip the sign in TrySignedToInt and hand the rest to a reader for the base. Sizes are
 * divided by 1000 or 1024 up to giga in SizeToStr. TryStrToSize reverses this: it peels off the
 * unit letters and reads the number with TryReadFloat using the chosen decimal separator.
 */
#include "archive/NumberUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/BuConsts.h"
#include "foundation/ExtSysUtils.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"

namespace {

std::wstring UnsignedDigits(uint64_t value, int base) {
  // 72 characters hold the longest output, the 64 binary digits of a uint64_t.
  char buf[72];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, base);
  std::wstring s(buf, r.ptr);
  // to_chars writes lower-case letters for bases above 10; they are raised here, so 255 in base 16
  // becomes "FF".
  for (auto& c : s)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return s;
}

// The magnitude of a value, also for INT64_MIN.
uint64_t Magnitude(int64_t value) {
  // Negating in unsigned arithmetic wraps instead of overflowing: for INT64_MIN, 0 - 2^63 modulo
  // 2^64 is 2^63.
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

int64_t Negated(int64_t value) { return static_cast<int64_t>(0 - static_cast<uint64_t>(value)); }

// The readers of hexadecimal, octal and binary text: an optional leading
// minus, then what ReadMagnitude accepts. Value is 0 unless it succeeds.
template <typename TReadMagnitude>
bool TrySignedToInt(std::wstring_view S, int64_t& Value, TReadMagnitude ReadMagnitude) {
  // Cleared first, so every failing path leaves Value at 0.
  Value = 0;
  if (S.empty()) return false;
  const bool negative = S.front() == L'-';
  if (negative) S.remove_prefix(1);
  int64_t v = 0;
  if (!ReadMagnitude(S, v)) return false;
  Value = negative ? Negated(v) : v;
  return true;
}

// Octal and binary readers share everything but the marker and the base.
bool TryDigitsToInt(std::wstring_view S, wchar_t Marker, unsigned Base, int64_t& Value) {
  return TrySignedToInt(S, Value, [Marker, Base](std::wstring_view Digits, int64_t& Magnitude) {
    // The marker is optional and is looked for only after the sign, so "-%17" reads as octal 17
    // negated, that is -15.
    if (!Digits.empty() && Digits.front() == Marker) Digits.remove_prefix(1);
    uint64_t v = 0;
    // Blanks may sit anywhere among the digits. With no digits left the loop does not run, and the
    // text reads as 0.
    for (wchar_t c : DeleteBlanks(Digits)) {
      // Base 8 admits only '0' to '7' and base 2 only '0' and '1'; any other character, a letter
      // included, fails.
      if (c < L'0' || c >= static_cast<wchar_t>(L'0' + Base)) return false;
      v = v * Base + static_cast<unsigned>(c - L'0');  // wraps: no overflow check by design
    }
    Magnitude = static_cast<int64_t>(v);
    return true;
  });
}

// A decimal number in the notation of the given separator: blanks around it,
// an optional sign, digits with at most one decimal separator, an optional
// exponent. No thousands separators.
bool TryReadFloat(std::wstring_view text, wchar_t decimalSeparator, double& value) {
  // Works on a trimmed copy and rebuilds it as ASCII with '.' as the separator, which is the only
  // form std::from_chars reads. For example, "1,5" with ',' becomes "1.5".
  const std::wstring s(Trim(text));
  std::string ascii;
  bool digits = false, separator = false;
  size_t i = 0;
  // A '+' is dropped because std::from_chars does not accept a leading plus sign for
  // floating-point text.
  if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) {
    if (s[i] == L'-') ascii += '-';
    ++i;
  }
  for (; i < s.size(); ++i) {
    const wchar_t c = s[i];
    if (c >= L'0' && c <= L'9') {
      ascii += static_cast<char>(c);
      digits = true;
    } else if (c == decimalSeparator && !separator) {
      ascii += '.';
      separator = true;
    } else {
      break;
    }
  }
  // A separator alone, as in ".", is not a number; ".5" is accepted.
  if (!digits) return false;
  if (i < s.size() && (s[i] == L'e' || s[i] == L'E')) {
    ascii += 'e';
    ++i;
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-')) ascii += static_cast<char>(s[i++]);
    bool expDigits = false;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
      ascii += static_cast<char>(s[i]);
      expDigits = true;
    }
    // An 'e' without exponent digits, as in "1e", fails instead of reading as 1.
    if (!expDigits) return false;
  }
  // Any trailing character, such as a unit letter left on the text, fails the whole text.
  if (i != s.size()) return false;
  const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // An exponent too large for a double makes from_chars report an error, so text such as "1e999"
  // fails.
  return r.ec == std::errc() && r.ptr == ascii.data() + ascii.size() && std::isfinite(value);
}

// Indexed by the step in SizeToStr: 0 for kilo, 1 for mega, 2 for giga.
const wchar_t* const kUnits1024[] = {L"KiB", L"MiB", L"GiB"};
const wchar_t* const kUnits1000[] = {L"kB", L"MB", L"GB"};

}  // namespace

std::wstring DeleteBlanks(std::wstring_view S) {
  std::wstring r;
  r.reserve(S.size());
  for (wchar_t c : S)
    if (c != L' ') r += c;
  return r;
}

std::wstring PadLeftWith(std::wstring_view S, wchar_t Ch, int Count) {
  std::wstring r(S);
  // Count <= 0 or a long enough S leaves the text unchanged; it is never cut.
  if (Count > 0 && r.size() < static_cast<size_t>(Count)) r.insert(0, static_cast<size_t>(Count) - r.size(), Ch);
  return r;
}

std::wstring GroupFromRight(std::wstring_view S, int GroupSize, wchar_t Ch) {
  std::wstring r(S);
  if (GroupSize <= 0) return r;
  const size_t group = static_cast<size_t>(GroupSize);
  // Inserting from the right end leftwards keeps the positions still to be visited valid. For
  // example, "1234567" with 3 gives "1 234 567"; the loop condition pos > group keeps a separator
  // from being put before the first character.
  for (size_t pos = r.size(); pos > group; pos -= group) r.insert(pos - group, 1, Ch);
  return r;
}

std::wstring ZeroPadInt(int64_t Value, int Digits) {
  // The magnitude is padded before the sign is added, so -5 with 3 digits gives "-005".
  const std::wstring digits = PadLeftWith(UnsignedDigits(Magnitude(Value), 10), L'0', Digits);
  return Value < 0 ? L"-" + digits : digits;
}

std::wstring IntToStrWidth(int64_t Value, int Digits) {
  std::wstring s = ZeroPadInt(Value, 0);
  if (Digits == 0) return s;
  // Digits is widened before abs so that INT_MIN has a magnitude, then capped back to the int
  // range.
  s = PadLeftWith(s, L' ', static_cast<int>(std::min<int64_t>(std::abs(static_cast<int64_t>(Digits)), INT32_MAX)));
  const wchar_t separator = SuiteFormatSettings.ThousandSeparator;
  if (Digits < 0 && separator != L'\0') {
    // Only the digits are grouped, so no separator lands after the sign or
    // among the padding blanks.
    const size_t firstDigit = s.find_first_of(L"0123456789");
    // For example, Value -1234 with Digits -8 is padded to "   -1234"; firstDigit is 4, and one
    // separator at position 5 gives "   -1,234", so separators come on top of the field width.
    for (size_t pos = s.size(); pos > firstDigit + 3; pos -= 3) s.insert(pos - 3, 1, separator);
  }
  return s;
}

std::wstring IntToHexGrouped(int32_t Value, int Digits, int GroupSize) {
  // The cast shows a negative Value as its 32 two's-complement bits: -1 gives FFFFFFFF, which
  // GroupSize 4 turns into "FFFF FFFF".
  return GroupFromRight(PadLeftWith(UnsignedDigits(static_cast<uint32_t>(Value), 16), L'0', Digits), GroupSize, L' ');
}

std::wstring IntToDecGrouped(int64_t Value, int Digits, int GroupSize, bool ZeroPad) {
  // The decimal form keeps its sign and all 64 bits. Grouping counts from the right over the whole
  // text, including the sign and the padding blanks.
  return GroupFromRight(ZeroPad ? ZeroPadInt(Value, Digits) : IntToStrWidth(Value, Digits), GroupSize, L' ');
}

std::wstring IntToOctGrouped(int32_t Value, int Digits, int GroupSize) {
  return GroupFromRight(PadLeftWith(UnsignedDigits(static_cast<uint32_t>(Value), 8), L'0', Digits), GroupSize, L' ');
}

std::wstring IntToBinGrouped(int32_t Value, int Digits, int GroupSize) {
  return GroupFromRight(PadLeftWith(UnsignedDigits(static_cast<uint32_t>(Value), 2), L'0', Digits), GroupSize, L' ');
}

bool TryHexToInt(std::wstring_view S, int64_t& Value) {
  return TrySignedToInt(S, Value, [](std::wstring_view Digits, int64_t& Magnitude) {
    std::wstring text(Digits);
    // A '$' is added unless one is already there; TryStrToInt64 then reads the digits as
    // hexadecimal.
    if (!text.empty() && text.front() != L'$') text.insert(0, 1, L'$');
    return TryStrToInt64(DeleteBlanks(text), Magnitude);
  });
}

int64_t HexToInt(std::wstring_view S) {
  int64_t v = 0;
  // The message shows S as given, before any blanks are removed.
  if (!TryHexToInt(S, v)) throw EConvertError(SafeFormat(_(L"%s is not a valid hex value"), {S}));
  return v;
}

bool TryOctToInt(std::wstring_view S, int64_t& Value) { return TryDigitsToInt(S, L'%', 8, Value); }

int64_t OctToInt(std::wstring_view S) {
  int64_t v = 0;
  if (!TryOctToInt(S, v)) throw EConvertError(SafeFormat(_(L"%s is not a valid octal value"), {S}));
  return v;
}

bool TryBinToInt(std::wstring_view S, int64_t& Value) { return TryDigitsToInt(S, L'!', 2, Value); }

int64_t BinToInt(std::wstring_view S) {
  int64_t v = 0;
  if (!TryBinToInt(S, v)) throw EConvertError(SafeFormat(_(L"%s is not a valid binary value"), {S}));
  return v;
}

bool IsNearlyWhole(double X, int Decimals) {
  if (Decimals < 1) return true;
  if (Decimals > 2) return false;
  const double tolerance = Decimals == 1 ? 0.1 : 0.01;
  // nearbyint uses the current rounding mode, by default to the nearest integer, so 2.996 with 2
  // decimals lies 0.004 from 3 and counts as whole.
  return std::fabs(X - std::nearbyint(X)) < tolerance;
}

std::wstring SizeToStr(int64_t Size, bool Decimal, bool WholeNoDecimals, wchar_t DecimalSeparator) {
  const int64_t base = Decimal ? 1000 : 1024;
  // Below one step nothing is divided: 999 with Decimal gives "999 B", and 1023 without it gives
  // "1023 B".
  if (Size < base) return ZeroPadInt(Size, 0) + L" B";
  TFormatSettings fs = SuiteFormatSettings;
  // A copy, so replacing the separator does not touch the process's formats.
  if (DecimalSeparator != L'\0') fs.DecimalSeparator = DecimalSeparator;

  double x = static_cast<double>(Size) / static_cast<double>(base);
  int step = 0;
  // At most two more divisions, so giga is the largest unit and a larger size shows as a large
  // number of GB or GiB.
  while (step < 2 && x >= static_cast<double>(base)) {
    x /= static_cast<double>(base);
    ++step;
  }
  int decimals = 2;
  // Giga always gets two decimals. Below that, the digits before the point decide: x 1.5 gives
  // "1.50", 12.34 gives "12.3", and 123.4 gives "123".
  if (step < 2) decimals = x < 10 ? 2 : x < 100 ? 1 : 0;
  // For example, 2048 bytes in steps of 1024 gives x 2.0 with 2 decimals; that is within 0.01 of
  // 2, so the result is "2 KiB".
  if (WholeNoDecimals && IsNearlyWhole(x, decimals)) decimals = 0;
  const std::wstring unit = Decimal ? kUnits1000[step] : kUnits1024[step];
  return Format(L"%." + std::to_wstring(decimals) + L"f ", {x}, fs) + unit;
}

bool TryStrToSize(std::wstring_view S, int64_t& Size, wchar_t DecimalSeparator) {
  const wchar_t separator = DecimalSeparator != L'\0' ? DecimalSeparator : SuiteFormatSettings.DecimalSeparator;
  Size = 0;
  std::wstring s(Trim(S));
  // Empty or blank text becomes "0" and so reads as size 0.
  if (s.empty()) s = L"0";
  // The unit is peeled from the right: first an optional B, then an optional i that switches to
  // 1024. For example, "1.5 KiB" becomes "1.5 K" with base 1024.
  if (s.back() == L'B' || s.back() == L'b') s.pop_back();
  double base = 1000;
  if (!s.empty() && (s.back() == L'I' || s.back() == L'i')) {
    s.pop_back();
    base = 1024;
  }
  s = std::wstring(Trim(s));
  if (s.empty()) return false;  // a unit without a number

  wchar_t e = s.back();
  if (e >= L'a' && e <= L'z') e = static_cast<wchar_t>(e - L'a' + L'A');
  // A last character below '0' in code order, such as '.' in "1.", is neither a digit nor a unit
  // letter.
  if (e < L'0') return false;
  double factor = 1;
  std::wstring number = s;
  // A last character above '9' must be K, M or G; "T" or ":" fails.
  if (e > L'9') {
    switch (e) {
      case L'K': factor = base; break;
      case L'M': factor = base * base; break;
      case L'G': factor = base * base * base; break;
      default: return false;
    }
    // With a blank, the number is the text before the first blank ("2 M" gives "2"); without one,
    // the unit letter is cut off ("1.5K" gives "1.5").
    const size_t blank = s.find(L' ');
    number = blank != std::wstring::npos ? s.substr(0, blank) : s.substr(0, s.size() - 1);
  }
  double value = 0;
  // For example, "1.5 KiB" reads value 1.5 with factor 1024, giving 1536 bytes.
  if (!TryReadFloat(number, separator, value)) return false;
  const double bytes = std::nearbyint(value * factor);  // halves to the even neighbour
  // 2^63 is the first value out of range; a wider size is no size at all.
  if (!(bytes < 9223372036854775808.0 && bytes >= -9223372036854775808.0)) return false;
  Size = static_cast<int64_t>(bytes);
  return true;
}
