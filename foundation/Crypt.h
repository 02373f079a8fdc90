#pragma once
// Passwords kept in INI and task files, and the strength of a new password.
//
// A stored password is never written in clear: its length is hidden behind
// random padding, the result is encrypted as one AES stream (archive/AesLib.h)
// under a key built into the programs, and the encrypted bytes are written
// as base-85 text (or hexadecimal digits). The backup engine reads the same
// form, so its bytes are a compatibility contract:
//
//   plain buffer   length marker of the password's n bytes (none for n = 0;
//                  one byte n + 33 for n <= 222; else two bytes
//                  (n >> 8) & 0x1F, n & 0xFF), the password, the padding
//   encrypted      the AES stream of the plain buffer (with an empty key,
//                  the plain buffer itself)
//   base-85        per four bytes (first byte most significant) five digits
//                  d + 33, "z" for four zero bytes; a last group of k < 4
//                  bytes gives the first k + 1 of its five digits
//
// The programs store every password with the maximum 64, the built-in key
// (from ScrambledPasswordKey) and the base-85 form: 105 characters, or 107
// for a password of 64 bytes. The texts here are ANSI byte strings; the
// password's bytes are its text in the system's ANSI code page.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The constant from which every program of the suite builds the key of
// stored passwords.
inline constexpr std::string_view ScrambledPasswordKey = "5C592E8778932FBAAF7EA54A";

// The built-in key from its scrambled constant of 24 hexadecimal digits;
// empty for an empty constant. A malformed constant raises EConvertError.
std::string UnscrambleKey(std::string_view Scrambled);
// The built-in key of the passwords the programs store, from
// ScrambledPasswordKey.
const std::string& StoredPasswordKey();

// The stored text of a password: empty for an empty password. A password
// longer than MaxLength bytes is cut to MaxLength; use PasswordToAnsi first
// to refuse such a password instead.
std::string EncodePassword(std::string_view Key, std::string_view Password, int MaxLength, bool Hex);
// The password of a stored text; empty for an empty text, and also when the
// text does not decode (wrong key, damaged or cut text).
std::string DecodePassword(std::string_view Key, std::string_view Text, bool Hex);
// The same, but a text that does not decode gives no value, so that it can
// be told from an empty password.
std::optional<std::string> TryDecodePassword(std::string_view Key, std::string_view Text, bool Hex);

// The layers below EncodePassword and DecodePassword: marker of Length, the
// padded text, the encryption and the text form, and back.
std::string EncryptText(std::string_view Key, std::string_view Text, int Length, bool Hex);
std::string DecryptText(std::string_view Key, std::string_view Text, bool Hex);
std::optional<std::string> TryDecryptText(std::string_view Key, std::string_view Text, bool Hex);

// "z" for a full group of zero; else five digits, or the first Count + 1 of
// them for a group of Count < 4 bytes.
std::string EncodeBase85Group(uint32_t Value, int Count);
// The four bytes of a group of 1 to 5 characters, in stream order; a short
// group is padded with "!" first. Characters outside the alphabet are not
// refused: the value wraps around at 32 bits.
std::array<uint8_t, 4> DecodeBase85Group(std::string_view Text);

// Whether a typed password can be stored unchanged.
enum TPasswordCheck {
  pcOk,
  pcNotAnsi,  // it holds characters that the ANSI code page does not have
  pcTooLong   // its ANSI form is longer than MaxLength bytes
};
// The password in the ANSI code page, and whether that holds it unchanged
// within MaxLength bytes. The dialogs refuse a password that is not pcOk
// instead of storing something else than was typed.
TPasswordCheck PasswordToAnsi(std::wstring_view Password, int MaxLength, std::string& Ansi);
// The text of a decoded password.
std::wstring PasswordFromAnsi(std::string_view Ansi);
// The message for a check that failed; empty for pcOk.
std::wstring PasswordCheckText(TPasswordCheck Check, int MaxLength);

// Password strength, 0 to 99, for the strength bar of the new-password dialog.
struct TPasswordStats {
  int32_t Length = 0;  // characters without blanks
  int32_t UpperCase = 0;
  int32_t LowerCase = 0;
  int32_t Digits = 0;
  int32_t Symbols = 0;
  int32_t MiddleChars = 0;   // digits and symbols neither first nor last
  int32_t Requirements = 0;  // of: 8 characters, upper, lower, digit, symbol
  int32_t LettersOnly = 0;   // Length when there are only letters
  int32_t DigitsOnly = 0;    // Length when there are only digits
  int32_t UniqueChars = 0;
  int32_t RepeatChars = 0;
  double RepeatInc = 0;
  int32_t ConsecUpper = 0;
  int32_t ConsecLower = 0;
  int32_t ConsecDigits = 0;
  int32_t ConsecSymbols = 0;
  int32_t ConsecTotal = 0;
  int32_t SeqLetters = 0;
  int32_t SeqDigits = 0;
  int32_t SeqSymbols = 0;
  int32_t SeqTotal = 0;
};

int GetPasswordStrength(std::wstring_view Password);
TPasswordStats GetPasswordStats(std::wstring_view Password);
int ScorePasswordStats(const TPasswordStats& Stats);
std::wstring ReverseText(std::wstring_view Text);
