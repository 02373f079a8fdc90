/*
 * Stores passwords as text and reads them back. A length marker and random padding are added, the
 * bytes are encrypted as one AES stream through TEncryption unless the key is empty, and the
 * result is written as hexadecimal or base-85 digits. Decoding runs the same steps backwards and
 * uses the marker to drop the padding. Buffers that held plain password bytes are wiped with
 * OPENSSL_cleanse or SecureZeroMemory. The second half checks that a typed password survives a
 * round trip through the ANSI code page, and it scores strength from counts of character classes,
 * repeats, runs and alphabet sequences.
 */
#include "foundation/Crypt.h"

#include <windows.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "archive/AesLib.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"

namespace {

constexpr int StoredKeyMode = 0;  // chosen by the key's length: mode 1 for the built-in key
// Used by both EncryptText and TryDecryptText together with StoredKeyMode.
constexpr int StoredBufSize = 4096;

// Bytes holding a password, wiped when they go.
struct TSecretBytes {
  std::vector<uint8_t> Bytes;
  // Only size() bytes are wiped, not capacity. A buffer moved elsewhere, as in EncryptText, has to
  // be wiped where it ends up.
  ~TSecretBytes() { OPENSSL_cleanse(Bytes.data(), Bytes.size()); }
};

struct TSecretText {
  std::string Text;
  ~TSecretText() { OPENSSL_cleanse(Text.data(), Text.size()); }
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string ToHex(const std::vector<uint8_t>& Bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(2 * Bytes.size());
  for (uint8_t b : Bytes) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

// A pair that is no hexadecimal number gives 0; a last single digit is read alone.
std::vector<uint8_t> FromHex(std::string_view Text) {
  std::vector<uint8_t> bytes;
  // The extra byte covers a last single digit.
  bytes.reserve(Text.size() / 2 + 1);
  for (size_t i = 0; i < Text.size(); i += 2) {
    const int hi = HexDigit(Text[i]);
    // For example, "ABC" gives 0xAB and then 0x0C.
    if (i + 1 == Text.size()) {
      bytes.push_back(hi < 0 ? 0 : static_cast<uint8_t>(hi));
    } else {
      const int lo = HexDigit(Text[i + 1]);
      bytes.push_back(hi < 0 || lo < 0 ? 0 : static_cast<uint8_t>(hi << 4 | lo));
    }
  }
  return bytes;
}

// A last group of k < 4 bytes is completed with 0xFF bytes. The reader
// completes its k + 1 digits with the lowest digit, which rounds the group
// value down by less than 85^(4-k); only with the highest filling does that
// never reach into the k bytes that were written (filled with other bytes,
// about one such group in 55 would read back wrong).
std::string ToBase85(const std::vector<uint8_t>& Bytes) {
  std::string s;
  s.reserve(Bytes.size() / 4 * 5 + 5);
  for (size_t i = 0; i < Bytes.size(); i += 4) {
    const size_t k = std::min<size_t>(4, Bytes.size() - i);
    uint32_t value = 0;
    // For example, the two bytes 0x41 0x42 give value 0x4142FFFF with k = 2, so three digits are
    // written.
    for (size_t j = 0; j < 4; ++j) value = value << 8 | (j < k ? Bytes[i + j] : 0xFF);
    s += EncodeBase85Group(value, static_cast<int>(k));
  }
  return s;
}

std::vector<uint8_t> FromBase85(std::string_view Text) {
  std::vector<uint8_t> bytes;
  bytes.reserve(Text.size() / 5 * 4 + 4);
  for (size_t i = 0; i < Text.size();) {
    // "z" is a single character standing for four zero bytes. It is recognised only at a group's
    // start; inside a five-character group it is read as a digit.
    if (Text[i] == 'z') {
      bytes.insert(bytes.end(), 4, 0);
      ++i;
      continue;
    }
    const size_t m = std::min<size_t>(5, Text.size() - i);
    const auto group = DecodeBase85Group(Text.substr(i, m));
    // A group of m characters gives m - 1 bytes: five give four, and a last group of k + 1 gives
    // back the k bytes written.
    bytes.insert(bytes.end(), group.begin(), group.begin() + (m - 1));
    i += m;
  }
  return bytes;
}

void AppendLengthMarker(std::vector<uint8_t>& Buffer, int Length) {
  // A length of 0 or less writes no marker.
  if (Length <= 0) return;
  // One byte from 34 to 255 up to 222. Above that, a first byte of at most 31 is written, so the
  // reader tells the forms apart by b[0] > 32; for example, 300 gives 0x01, 0x2C.
  if (Length <= 222) {
    Buffer.push_back(static_cast<uint8_t>(Length + 33));
  } else {
    Buffer.push_back(static_cast<uint8_t>((Length >> 8) & 0x1F));
    Buffer.push_back(static_cast<uint8_t>(Length & 0xFF));
  }
}

}  // namespace

std::string UnscrambleKey(std::string_view Scrambled) {
  if (Scrambled.empty()) return {};
  // Byte 0 seeds a sequence that is XORed over the other bytes; of the
  // result, byte 1 is the key's length and the key follows it.
  uint8_t bytes[12];
  // Only exactly 24 hexadecimal digits make a valid constant.
  bool valid = Scrambled.size() == 2 * sizeof bytes;
  for (size_t i = 0; valid && i < sizeof bytes; ++i) {
    const int hi = HexDigit(Scrambled[2 * i]), lo = HexDigit(Scrambled[2 * i + 1]);
    valid = hi >= 0 && lo >= 0;
    bytes[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  uint8_t x = bytes[0];
  for (size_t i = 1; valid && i < sizeof bytes; ++i) {
    bytes[i] ^= x;
    x = static_cast<uint8_t>(x * 73 + 41);
  }
  // The key's length byte must be at most 5, within the ten bytes that follow it.
  valid = valid && bytes[1] <= 5;
  std::string key;
  if (valid) key.assign(reinterpret_cast<const char*>(bytes + 2), bytes[1]);
  // The bytes are wiped on both paths before the exception leaves.
  OPENSSL_cleanse(bytes, sizeof bytes);
  if (!valid) throw EConvertError(L"The scrambled password key is malformed.");
  return key;
}

const std::string& StoredPasswordKey() {
  // Unscrambled once, on first use. If it throws, no value is kept and the next call tries again.
  static const std::string key = UnscrambleKey(ScrambledPasswordKey);
  return key;
}

std::string EncodePassword(std::string_view Key, std::string_view Password, int MaxLength, bool Hex) {
  if (Password.empty()) return {};
  // A negative MaxLength counts as 0; n is the number of bytes kept.
  const std::string_view password = Password.substr(0, static_cast<size_t>(std::max(MaxLength, 0)));
  const int n = static_cast<int>(password.size());
  // For example, with MaxLength 64 a 10-byte password gets 53 random bytes, so marker, text and
  // padding make 64 bytes. A 64-byte password gets none and makes 65.
  const int padding = MaxLength - n - 1;
  TSecretText padded;
  padded.Text.reserve(static_cast<size_t>(n + std::max(padding, 0)));
  padded.Text.assign(password);
  if (padding > 0) {
    std::vector<uint8_t> random(static_cast<size_t>(padding));
    if (!RandomSource().Fill(random.data(), random.size())) {
      throw Exception(_(L"The password could not be encrypted."));
    }
    // Only the low six bits of each random byte are used, giving printable characters 33 to 96.
    for (uint8_t r : random) padded.Text += static_cast<char>(33 + (r & 63));
  }
  // The marker records n, not the padded length, so decoding cuts the padding off.
  return EncryptText(Key, padded.Text, n, Hex);
}

std::string DecodePassword(std::string_view Key, std::string_view Text, bool Hex) {
  return TryDecodePassword(Key, Text, Hex).value_or(std::string());
}

std::optional<std::string> TryDecodePassword(std::string_view Key, std::string_view Text, bool Hex) {
  return TryDecryptText(Key, Text, Hex);
}

std::string EncryptText(std::string_view Key, std::string_view Text, int Length, bool Hex) {
  if (Text.empty()) return {};
  TSecretBytes plain;
  plain.Bytes.reserve(Text.size() + 2);
  AppendLengthMarker(plain.Bytes, Length);
  plain.Bytes.insert(plain.Bytes.end(), Text.begin(), Text.end());

  std::vector<uint8_t> stored;
  if (Key.empty()) {
    stored = plain.Bytes;
  } else {
    TEncryption crypt(Key, StoredKeyMode, StoredBufSize);
    // plain.Bytes is moved into the stream and then cleared, so its destructor wipes nothing. The
    // source stream is wiped explicitly after encryption.
    TMemoryStream source(std::move(plain.Bytes)), dest;
    plain.Bytes.clear();
    dest.Data().reserve(source.Data().size() + crypt.GetHeaderSize() + crypt.GetTrailerSize());
    const bool ok = crypt.EncryptStream(source, dest, false);
    OPENSSL_cleanse(source.Data().data(), source.Data().size());
    if (!ok) throw Exception(_(L"The password could not be encrypted."));
    stored = std::move(dest.Data());
  }
  const std::string text = Hex ? ToHex(stored) : ToBase85(stored);
  // With an empty key these bytes are the marked plain password, so they are wiped too.
  OPENSSL_cleanse(stored.data(), stored.size());
  return text;
}

std::string DecryptText(std::string_view Key, std::string_view Text, bool Hex) {
  return TryDecryptText(Key, Text, Hex).value_or(std::string());
}

std::optional<std::string> TryDecryptText(std::string_view Key, std::string_view Text, bool Hex) {
  // An empty text is an empty password, a value rather than a failure.
  if (Text.empty()) return std::string();
  TSecretBytes plain;
  if (Key.empty()) {
    plain.Bytes = Hex ? FromHex(Text) : FromBase85(Text);
  } else {
    TEncryption crypt(Key, StoredKeyMode, StoredBufSize);
    TMemoryStream source(Hex ? FromHex(Text) : FromBase85(Text)), dest;
    dest.Data().reserve(source.Data().size());
    const bool ok = crypt.DecryptStream(source, &dest, static_cast<int64_t>(source.Data().size()), false);
    // The output is moved into plain before the check, so the output of a failed decryption is
    // wiped as well.
    plain.Bytes = std::move(dest.Data());
    if (!ok) return std::nullopt;
  }
  // An encoded password always has its length marker.
  const std::vector<uint8_t>& b = plain.Bytes;
  if (b.empty()) return std::nullopt;
  size_t start = 1, length = 0;
  // A first byte above 32 is the one-byte marker; for example, 65 gives length 32. Otherwise two
  // bytes are read, and a missing second byte counts as 0.
  if (b[0] > 32) {
    length = b[0] - 33u;
  } else {
    length = b[0] * 256u + (b.size() > 1 ? b[1] : 0);
    start = 2;
  }
  // A marker with nothing after it decodes to an empty password.
  if (start >= b.size()) return std::string();
  // A length past the data is cut to what is there, and bytes beyond the length, the padding, are
  // dropped.
  length = std::min(length, b.size() - start);
  return std::string(reinterpret_cast<const char*>(b.data() + start), length);
}

std::string EncodeBase85Group(uint32_t Value, int Count) {
  // Only a full group may become "z", since the reader always turns "z" into four bytes; a short
  // group of zeros keeps its digits.
  if (Count >= 4 && Value == 0) return "z";
  char digits[5];
  for (int i = 4; i >= 0; --i) {
    // Digits come out lowest first and are stored from the end, so digits[0] is the most
    // significant.
    digits[i] = static_cast<char>(Value % 85 + 33);
    Value /= 85;
  }
  // A Count of 0 or less still writes one digit.
  return std::string(digits, Count < 4 ? static_cast<size_t>(std::max(Count, 0)) + 1 : 5);
}

std::array<uint8_t, 4> DecodeBase85Group(std::string_view Text) {
  uint32_t value = 0;
  for (size_t i = 0; i < 5; ++i) {
    // Missing digits count as 0, the lowest digit "!", which rounds a short group's value down.
    const uint32_t digit = i < Text.size() ? static_cast<uint32_t>(static_cast<uint8_t>(Text[i])) - 33u : 0u;
    value = value * 85u + digit;
  }
  return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value)};
}

TPasswordCheck PasswordToAnsi(std::wstring_view Password, int MaxLength, std::string& Ansi) {
  Ansi.clear();
  if (Password.empty()) return pcOk;
  // A character the code page lacks would be replaced by a look-alike or
  // "?": only a text that converts back unchanged is the password typed.
  // A code page of UTF-8 takes no best-fit flag.
  const UINT codePage = GetACP();
  const DWORD flags = codePage == CP_UTF8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  const int wideLen = static_cast<int>(Password.size());
  // The first call measures the size and the second converts into a buffer of that size.
  const int size = WideCharToMultiByte(CP_ACP, flags, Password.data(), wideLen, nullptr, 0, nullptr, nullptr);
  // 0 means the conversion failed, for example on an invalid character under WC_ERR_INVALID_CHARS.
  if (size <= 0) return pcNotAnsi;
  Ansi.resize(static_cast<size_t>(size));
  WideCharToMultiByte(CP_ACP, flags, Password.data(), wideLen, Ansi.data(), size, nullptr, nullptr);
  std::wstring back = PasswordFromAnsi(Ansi);
  const bool same = back == Password;
  // The round-trip copy is the password too, so it is wiped before it goes.
  SecureZeroMemory(back.data(), back.size() * sizeof(wchar_t));
  if (!same) {
    OPENSSL_cleanse(Ansi.data(), Ansi.size());
    Ansi.clear();
    return pcNotAnsi;
  }
  // The limit counts ANSI bytes, so in a multibyte code page a password of fewer characters can
  // still be too long.
  return Ansi.size() > static_cast<size_t>(std::max(MaxLength, 0)) ? pcTooLong : pcOk;
}

std::wstring PasswordFromAnsi(std::string_view Ansi) {
  if (Ansi.empty()) return {};
  const int len = static_cast<int>(Ansi.size());
  const int size = MultiByteToWideChar(CP_ACP, 0, Ansi.data(), len, nullptr, 0);
  // A failed conversion gives an empty string.
  std::wstring text(static_cast<size_t>(std::max(size, 0)), L'\0');
  if (size > 0) MultiByteToWideChar(CP_ACP, 0, Ansi.data(), len, text.data(), size);
  return text;
}

std::wstring PasswordCheckText(TPasswordCheck Check, int MaxLength) {
  switch (Check) {
    case pcNotAnsi: return _(L"The password contains characters that cannot be stored. Please use other characters.");
    case pcTooLong:
      return Format(_(L"The password is too long to be stored (at most %d bytes in the system's code page)."),
                    {MaxLength});
    case pcOk: break;
  }
  return {};
}

// ---- Password strength ----------------------------------------------------

namespace {

enum TCharClass { ccUpper, ccLower, ccDigit, ccSymbol };

// Only ASCII letters and digits have classes of their own; every other character, accented letters
// included, counts as a symbol.
TCharClass ClassOf(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return ccUpper;
  if (c >= L'a' && c <= L'z') return ccLower;
  if (c >= L'0' && c <= L'9') return ccDigit;
  return ccSymbol;
}

// The runs of three neighbours of Alphabet found forwards or backwards in Text.
int32_t CountSequences(std::wstring_view Text, std::wstring_view Alphabet) {
  int32_t count = 0;
  // Each three-character window of Alphabet counts at most once, however often it occurs; for
  // example, "abcd" holds abc and bcd, giving 2.
  for (size_t i = 0; i + 3 <= Alphabet.size(); ++i) {
    const std::wstring_view forward = Alphabet.substr(i, 3);
    const std::wstring backward = ReverseText(forward);
    if (Text.find(forward) != std::wstring_view::npos || Text.find(backward) != std::wstring_view::npos) ++count;
  }
  return count;
}

}  // namespace

std::wstring ReverseText(std::wstring_view Text) { return std::wstring(Text.rbegin(), Text.rend()); }

TPasswordStats GetPasswordStats(std::wstring_view Password) {
  TPasswordStats s;
  std::wstring text;
  // Blanks are dropped first, so they neither add length nor break runs.
  for (wchar_t c : Password) {
    if (c != L' ') text += c;
  }
  const int32_t len = static_cast<int32_t>(text.size());
  s.Length = len;

  // Both arrays are indexed by TCharClass and follow its order.
  int32_t* const counters[] = {&s.UpperCase, &s.LowerCase, &s.Digits, &s.Symbols};
  int32_t* const consecutive[] = {&s.ConsecUpper, &s.ConsecLower, &s.ConsecDigits, &s.ConsecSymbols};
  for (int32_t i = 0; i < len; ++i) {
    const TCharClass cls = ClassOf(text[i]);
    ++*counters[cls];
    // Each character after the first in a run of one class counts; for example, "ABC" gives
    // ConsecUpper 2.
    if (i > 0 && ClassOf(text[i - 1]) == cls) {
      ++*consecutive[cls];
      ++s.ConsecTotal;
    }
    // For example, in "a1b" the 1 counts, but a digit at either end does not.
    if ((cls == ccDigit || cls == ccSymbol) && i > 0 && i < len - 1) ++s.MiddleChars;

    bool repeated = false;
    for (int32_t j = 0; j < len; ++j) {
      if (j != i && text[j] == text[i]) {
        repeated = true;
        // Each other occurrence adds len divided by its distance. The sum is rescaled and rounded
        // up after every repeated character: "aa" adds 2, becomes ceil(2/1) = 2, then adds 2 more
        // and ends at ceil(4) = 4.
        s.RepeatInc += static_cast<double>(len) / std::abs(j - i);
      }
    }
    if (repeated) {
      ++s.RepeatChars;
      s.UniqueChars = len - s.RepeatChars;
      s.RepeatInc = s.UniqueChars != 0 ? std::ceil(s.RepeatInc / s.UniqueChars) : std::ceil(s.RepeatInc);
    }
  }

  // Sequences ignore case, so "ABC" and "cba" both count.
  std::wstring lower = text;
  for (wchar_t& c : lower) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  s.SeqLetters = CountSequences(lower, L"abcdefghijklmnopqrstuvwxyz");
  s.SeqDigits = CountSequences(lower, L"0123456789");
  // Symbol sequences follow this order, so "!@#" or "#@!" counts.
  s.SeqSymbols = CountSequences(lower, L"!@#$%^&+-/*=?()[]{}~");
  s.SeqTotal = s.SeqLetters + s.SeqDigits + s.SeqSymbols;

  const int32_t letters = s.UpperCase + s.LowerCase;
  if (letters > 0 && s.Digits == 0 && s.Symbols == 0) s.LettersOnly = len;
  if (s.Digits > 0 && letters == 0 && s.Symbols == 0) s.DigitsOnly = len;
  // Each true test adds 1, giving 0 to 5.
  s.Requirements = (len >= 8) + (s.UpperCase > 0) + (s.LowerCase > 0) + (s.Digits > 0) + (s.Symbols > 0);
  return s;
}

int ScorePasswordStats(const TPasswordStats& s) {
  const int32_t len = s.Length;
  int32_t score = 4 * len;
  // Upper and lower case each add for the characters of other classes, only when the case is
  // present but not alone.
  if (s.UpperCase > 0 && s.UpperCase < len) score += 2 * (len - s.UpperCase);
  if (s.LowerCase > 0 && s.LowerCase < len) score += 2 * (len - s.LowerCase);
  if (s.Digits > 0 && s.Digits < len) score += 4 * s.Digits;
  score += 6 * s.Symbols;
  // Middle digits and symbols earn nothing in a password of digits only.
  if (s.DigitsOnly == 0) score += 2 * s.MiddleChars;
  if (s.Requirements > 3) score += 2 * s.Requirements;
  score -= s.LettersOnly + s.DigitsOnly;
  score -= static_cast<int32_t>(s.RepeatInc);
  score -= 2 * (s.ConsecUpper + s.ConsecLower + s.ConsecDigits);
  score -= 3 * (s.SeqLetters + s.SeqDigits + s.SeqSymbols);
  // At 500 the strength is (1 - e^-5 / 0.993) * 100, about 99.3, which rounds to 99, the top of
  // the range.
  score = std::clamp(score, 0, 500);
  // Rounded half to even, as the strength has always been rounded.
  const double strength = std::nearbyint((1 - std::exp(-score / 100.0) / 0.993) * 100);
  // A score of 0 gives (1 - 1/0.993) * 100, about -0.7, which rounds to -1, so the result is
  // floored at 0.
  return std::max(static_cast<int>(strength), 0);
}

int GetPasswordStrength(std::wstring_view Password) { return ScorePasswordStats(GetPasswordStats(Password)); }
