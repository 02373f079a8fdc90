/*
 * Shared helpers over the Windows API: integer parsing for settings and command lines, trimming,
 * the system's error text, full path names, and a replaceable random source. TryStrToInt64 and
 * TryStrToInt both rest on ParseInteger, which yields a magnitude and a sign and leaves the range
 * rule to the limits it is given. RandomSource hands out whatever GRandomSource holds: the system
 * generator, unless SetRandomSource put another in its place.
 */
#include "platform/SysUtils.h"

#include <windows.h>
#include <bcrypt.h>

#include <limits>

#include "platform/Format.h"
#include "platform/Replaceable.h"

namespace {

// The digits of S with base and sign; Limit bounds the magnitude.
bool ParseInteger(std::wstring_view S, uint64_t decimalLimit, uint64_t hexLimit, uint64_t& magnitude,
                  bool& negative) {
  // Only spaces are skipped before the sign; a trailing blank makes the parse fail.
  size_t i = 0;
  while (i < S.size() && S[i] == L' ') ++i;
  negative = false;
  if (i < S.size() && (S[i] == L'+' || S[i] == L'-')) negative = S[i++] == L'-';
  unsigned base = 10;
  if (i < S.size() && S[i] == L'$') {
    base = 16;
    ++i;
  } else if (i + 1 < S.size() && S[i] == L'0' && (S[i + 1] == L'x' || S[i + 1] == L'X')) {
    base = 16;
    i += 2;
  }
  if (i >= S.size()) return false;
  // A negative decimal may go one past the positive limit, so "-2147483648" passes for 32 bits;
  // hexadecimal values get the full unsigned range.
  const uint64_t limit = base == 16 ? hexLimit : decimalLimit + (negative ? 1 : 0);
  uint64_t v = 0;
  for (; i < S.size(); ++i) {
    const wchar_t c = S[i];
    unsigned digit;
    if (c >= L'0' && c <= L'9')
      digit = c - L'0';
    else if (base == 16 && c >= L'a' && c <= L'f')
      digit = c - L'a' + 10;
    else if (base == 16 && c >= L'A' && c <= L'F')
      digit = c - L'A' + 10;
    else
      return false;
    // Rejects a digit that would push v past limit before it is added. With limit 2147483647 and v
    // 214748364, digit 7 passes because (2147483647 - 7) / 10 is 214748364, while digit 8 fails.
    if (v > (limit - digit) / base) return false;
    v = v * base + digit;
  }
  magnitude = v;
  return true;
}

class TSystemRandom : public IRandomSource {
public:
  bool Fill(void* Buffer, size_t Count) override {
    // BCryptGenRandom takes a ULONG count, so a larger request returns false instead of being
    // truncated; a status of 0 is success.
    return Count <= std::numeric_limits<ULONG>::max() &&
           BCryptGenRandom(nullptr, static_cast<PUCHAR>(Buffer), static_cast<ULONG>(Count),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
  }
};

TSystemRandom GSystemRandom;
// GSystemRandom is defined earlier in this unit, so it is constructed before the wrapper that
// refers to it.
TReplaceable<IRandomSource> GRandomSource(GSystemRandom);

}  // namespace

bool TryStrToInt64(std::wstring_view S, int64_t& Value) {
  uint64_t v = 0;
  bool negative = false;
  if (!ParseInteger(S, INT64_MAX, UINT64_MAX, v, negative)) return false;
  // Negation wraps in unsigned arithmetic: a magnitude of 2^63 with a minus sign becomes
  // INT64_MIN, and "$FFFFFFFFFFFFFFFF" becomes -1.
  Value = static_cast<int64_t>(negative ? 0 - v : v);
  return true;
}

bool TryStrToInt(std::wstring_view S, int32_t& Value) {
  uint64_t v = 0;
  bool negative = false;
  if (!ParseInteger(S, INT32_MAX, UINT32_MAX, v, negative)) return false;
  const uint32_t bits = static_cast<uint32_t>(v);
  // The same wrap in 32 bits: "$FFFFFFFF" gives -1.
  Value = static_cast<int32_t>(negative ? 0u - bits : bits);
  return true;
}

std::wstring_view Trim(std::wstring_view S) {
  size_t first = 0, last = S.size();
  while (first < last && S[first] <= L' ') ++first;
  while (last > first && S[last - 1] <= L' ') --last;
  return S.substr(first, last - first);
}

std::wstring SysErrorMessage(uint32_t Code) {
  wchar_t* buffer = nullptr;
  const DWORD len = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, Code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (len > 0 && buffer) text.assign(buffer, len);
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the buffer, which must be freed with
  // LocalFree. The system's texts end in a line break and often a full stop, and the loop below
  // drops both.
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
  return text;
}

std::wstring SysErrorMessageOrCode(uint32_t Code) {
  const std::wstring text = SysErrorMessage(Code);
  return text.empty() ? Format(L"Error code = 0x%.8x", {static_cast<unsigned>(Code)}) : text;
}

std::wstring ExpandFileName(const std::wstring& Path) {
  if (Path.empty()) return Path;
  std::wstring full(Path.size() + MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = GetFullPathNameW(Path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n == 0) return Path;
    // On success the returned length excludes the terminating null, so n is below the size.
    // Otherwise n is the size required, and the call is retried with a buffer of that size.
    if (n < full.size()) {
      full.resize(n);
      return full;
    }
    full.resize(n);  // too small: n is the size needed, with the terminating null
  }
  // Reached when three tries never fit.
  return Path;
}

IRandomSource& RandomSource() { return GRandomSource.Get(); }

IRandomSource* SetRandomSource(IRandomSource* Source) { return GRandomSource.Replace(Source); }
