#pragma once
// Message formatting with the syntax the catalogues use:
//
//   "%" [index ":"] ["-"] [width] ["." precision] type
//
// type: d (signed integer), u (unsigned), x / X (hexadecimal, lower / upper
// case), s (text), f (fixed, 2 decimals by default), n (like f with
// thousands separators), and "%%" for a percent sign. An index picks the
// argument (0-based) and the following placeholders go on from there; width
// pads with blanks (on the right after "-"); the precision is the minimum
// number of digits for d, u and x, the number of decimals for f and n and the
// maximum length for s.
//
// Every argument carries its type: a placeholder that does not fit its
// argument, a missing argument or a broken placeholder raises EConvertError.
// A catalogue string therefore never reaches a C printf.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

// The number and date conventions of a locale. Date and time patterns are
// those of platform/DateTimeFormat.h ("/" stands for DateSeparator and ":"
// for TimeSeparator there).
struct TFormatSettings {
  wchar_t DecimalSeparator = L'.';
  wchar_t ThousandSeparator = L',';
  wchar_t DateSeparator = L'/';
  wchar_t TimeSeparator = L':';
  std::wstring ShortDateFormat = L"m/d/yyyy";
  std::wstring TimeAMString = L"AM";
  std::wstring TimePMString = L"PM";
  // Names for texts that spell a date out: days from Sunday (index 0, as
  // SYSTEMTIME counts them), months from January.
  std::array<std::wstring, 7> ShortDayNames = {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"};
  std::array<std::wstring, 7> LongDayNames = {L"Sunday",   L"Monday", L"Tuesday", L"Wednesday",
                                              L"Thursday", L"Friday", L"Saturday"};
  std::array<std::wstring, 12> LongMonthNames = {L"January", L"February", L"March",     L"April",
                                                 L"May",     L"June",     L"July",      L"August",
                                                 L"September", L"October", L"November", L"December"};
};

// The user's locale conventions, read once.
const TFormatSettings& DefaultFormatSettings();
// The conventions of a Windows locale or language id (LCID); where the
// system cannot tell a value, it keeps the default of TFormatSettings.
TFormatSettings LocaleFormatSettings(uint32_t Locale);

// One argument of Format. A text argument refers to the caller's text: build
// the arguments in the call itself.
class TFormatArg {
public:
  enum class TKind { Signed, Unsigned, Float, Text };

  TFormatArg(int v) : FKind(TKind::Signed), FInt(v) {}
  TFormatArg(long v) : FKind(TKind::Signed), FInt(v) {}
  TFormatArg(long long v) : FKind(TKind::Signed), FInt(v) {}
  TFormatArg(unsigned v) : FKind(TKind::Unsigned), FUInt(v) {}
  TFormatArg(unsigned long v) : FKind(TKind::Unsigned), FUInt(v) {}
  TFormatArg(unsigned long long v) : FKind(TKind::Unsigned), FUInt(v) {}
  TFormatArg(double v) : FKind(TKind::Float), FFloat(v) {}
  TFormatArg(const wchar_t* v) : FKind(TKind::Text), FText(v ? v : L"") {}
  TFormatArg(const std::wstring& v) : FKind(TKind::Text), FText(v) {}
  TFormatArg(std::wstring_view v) : FKind(TKind::Text), FText(v) {}
  // Neither a truth value nor a narrow text is a message argument.
  TFormatArg(bool) = delete;
  TFormatArg(const char*) = delete;

  TKind Kind() const { return FKind; }
  int64_t Signed() const { return FInt; }
  uint64_t Unsigned() const { return FUInt; }
  double Float() const { return FFloat; }
  std::wstring_view Text() const { return FText; }

private:
  TKind FKind;
  union {
    int64_t FInt;
    uint64_t FUInt;
    double FFloat;
  };
  std::wstring_view FText;
};

std::wstring Format(std::wstring_view fmt, std::span<const TFormatArg> args,
                    const TFormatSettings& settings = DefaultFormatSettings());
std::wstring Format(std::wstring_view fmt, std::initializer_list<TFormatArg> args,
                    const TFormatSettings& settings = DefaultFormatSettings());
