#pragma once
// Integers as decimal, hexadecimal, octal and binary text with padding and
// digit groups, and back; byte counts as short sizes ("1.50 KiB") and back.
//
// Where a routine needs the locale's separators it reads SuiteFormatSettings
// (foundation/BuConsts.h), the process's formats. The digit groups of
// IntToStrWidth are inserted here and not by GetNumberFormatW, which under
// Wine groups a number only once.
#include <cstdint>
#include <string>
#include <string_view>

// How a number edit shows its value.
enum TNumMode { nmDecimal, nmHex, nmOctal, nmBin, nmZeroDec };

// S without any blank (U+0020).
std::wstring DeleteBlanks(std::wstring_view S);
// S with Ch put in front until it is Count characters long.
std::wstring PadLeftWith(std::wstring_view S, wchar_t Ch, int Count);
// S with Ch after every GroupSize characters counted from the right end,
// never in front of the first character; unchanged for GroupSize <= 0.
std::wstring GroupFromRight(std::wstring_view S, int GroupSize, wchar_t Ch);

// At least Digits decimal digits with leading zeros; a minus sign stays in
// front of the zeros.
std::wstring ZeroPadInt(int64_t Value, int Digits);
// Digits 0: the plain decimal text. Otherwise right-aligned with blanks in a
// field of abs(Digits) characters (never cut); a negative Digits then also
// separates the thousands of the digits with the locale's separator.
std::wstring IntToStrWidth(int64_t Value, int Digits);

// The value's 32 bits as unsigned hexadecimal (upper case), octal or binary
// with at least Digits digits (leading zeros), then grouped from the right
// with blanks. The decimal form pads with ZeroPadInt or IntToStrWidth.
std::wstring IntToHexGrouped(int32_t Value, int Digits, int GroupSize);
std::wstring IntToDecGrouped(int64_t Value, int Digits, int GroupSize, bool ZeroPad);
std::wstring IntToOctGrouped(int32_t Value, int Digits, int GroupSize);
std::wstring IntToBinGrouped(int32_t Value, int Digits, int GroupSize);

// Readers of the grouped forms: an optional leading "-", then (octal) an
// optional "%" or (binary) an optional "!", blanks anywhere. Hexadecimal may
// use all 64 bits; octal and binary are not checked for overflow, and a text
// without digits reads as 0. The raising forms throw EConvertError.
bool TryHexToInt(std::wstring_view S, int64_t& Value);
int64_t HexToInt(std::wstring_view S);
bool TryOctToInt(std::wstring_view S, int64_t& Value);
int64_t OctToInt(std::wstring_view S);
bool TryBinToInt(std::wstring_view S, int64_t& Value);
int64_t BinToInt(std::wstring_view S);

// True when X is within 0.1 (1 decimal) or 0.01 (2 decimals) of a whole
// number; always true for Decimals < 1 and false for Decimals > 2.
bool IsNearlyWhole(double X, int Decimals);

// A byte count as "999 B", "1.50 KiB", "12.3 MB", "2 GiB": steps of 1000
// (kB, MB, GB) when Decimal is set, else of 1024 (KiB, MiB, GiB); two
// decimals below 10, one below 100, none above, always two for giga. With
// WholeNoDecimals a nearly whole number loses its decimals. DecimalSeparator
// L'\0' means the locale's.
std::wstring SizeToStr(int64_t Size, bool Decimal, bool WholeNoDecimals, wchar_t DecimalSeparator = L'\0');
// Reads what SizeToStr writes, and also "1.5K", "2 MB" or a bare number:
// "i" before the optional "B" means steps of 1024, else 1000. The empty text
// is 0. False for other units (T included), text that is no number, or a
// size beyond the 64-bit range.
bool TryStrToSize(std::wstring_view S, int64_t& Size, wchar_t DecimalSeparator = L'\0');
