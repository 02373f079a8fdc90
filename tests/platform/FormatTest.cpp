/*
 * Checks Format's output for literal text, integer, hex, string, fixed and thousands-grouped
 * placeholders with widths, precisions and argument indexes, all under given separators. Every
 * format that does not fit its arguments must raise EConvertError.
 */
#include "platform/Format.h"

#include <gtest/gtest.h>

#include "platform/Exceptions.h"

namespace {

// The first field is the decimal separator and the second the thousands separator, as the German
// results show.
const TFormatSettings kEnglish{L'.', L','};
const TFormatSettings kGerman{L',', L'.'};

// Expected stays null in the cases that must throw.
struct Case {
  const wchar_t* Fmt;
  std::vector<TFormatArg> Args;
  const wchar_t* Expected;
};

TEST(Format, Placeholders) {
  // The %u of -1 wraps to 32 bits. A plain %f has two decimals, and -0.04 at one decimal prints
  // without a sign. After "%0:s", a plain %s takes argument 1, so the result is "b a b".
  const Case cases[] = {
      {L"plain text", {}, L"plain text"},
      {L"100%% done", {}, L"100% done"},
      {L"%d files", {42}, L"42 files"},
      {L"%d", {-7}, L"-7"},
      {L"%.3d|%5d|%-5d|", {-5, 42, 42}, L"-005|   42|42   |"},
      {L"%u", {4000000000u}, L"4000000000"},
      {L"%u", {-1}, L"4294967295"},
      {L"%d", {9223372036854775807LL}, L"9223372036854775807"},
      {L"%d", {-9223372036854775807LL - 1}, L"-9223372036854775808"},
      {L" (0x%.8x)", {5u}, L" (0x00000005)"},
      {L"%.8x %X", {0x80070005u, 255}, L"80070005 FF"},
      {L"%s and %s", {L"this", std::wstring(L"that")}, L"this and that"},
      {L"[%8s][%-8s][%.3s]", {L"right", L"left", L"truncated"}, L"[   right][left    ][tru]"},
      {L"%1:s %0:s %s", {L"a", L"b"}, L"b a b"},
      {L"%0:s-%0:s", {L"x"}, L"x-x"},
      {L"%f", {2.5}, L"2.50"},
      {L"%.1f", {-0.04}, L"0.0"},
      {L"%.0n", {12345678.0}, L"12,345,678"},
      {L"%n", {1234.5}, L"1,234.50"},
      {L"%.0n", {999.0}, L"999"},
      {L"%.0n", {-1234.0}, L"-1,234"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.Fmt, c.Args, kEnglish), c.Expected) << testing::PrintToString(std::wstring(c.Fmt));
}

TEST(Format, UsesTheGivenSeparators) {
  EXPECT_EQ(Format(L"%.2n", {1234567.891}, kGerman), L"1.234.567,89");
  EXPECT_EQ(Format(L"%f", {0.5}, kGerman), L"0,50");
}

// The failures include a type that does not fit, a missing argument, an index past the arguments,
// an unknown type and a format ending inside a placeholder.
TEST(Format, MisfitsRaiseConvertError) {
  const Case cases[] = {
      {L"%d", {L"text"}, nullptr},     // decimal placeholder, text argument
      {L"%s", {5}, nullptr},           // text placeholder, number
      {L"%n", {5}, nullptr},           // number placeholder, integer
      {L"%f", {L"x"}, nullptr},
      {L"%x", {1.5}, nullptr},
      {L"%d %d", {1}, nullptr},        // missing argument
      {L"%2:s", {L"a", L"b"}, nullptr},
      {L"%q", {1}, nullptr},           // unknown type
      {L"trailing %", {}, nullptr},
      {L"%5", {1}, nullptr},           // placeholder cut off
  };
  for (const auto& c : cases)
    EXPECT_THROW(Format(c.Fmt, c.Args, kEnglish), EConvertError) << testing::PrintToString(std::wstring(c.Fmt));
}

}  // namespace
