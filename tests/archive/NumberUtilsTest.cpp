/*
 * Tests the number formatting and parsing routines: padding and grouping of text, decimal, hex,
 * octal and binary output with their readers, and sizes shown in binary or decimal units and
 * parsed back. The fixture installs comma and dot separators before each test and restores the
 * saved settings afterwards, so the expectations hold under any system locale. Most tests are
 * tables of inputs and expected outputs run in a loop, with a trace naming the failing case.
 */
#include "archive/NumberUtils.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/BuConsts.h"
#include "platform/Exceptions.h"

namespace {

// The routines read the process's formats; each test sets German-style
// separators (decimal comma, thousands dot), whatever locale Wine runs in.
class NumberUtils : public testing::Test {
protected:
  // The whole settings record is saved before the change, so TearDown also undoes changes a test
  // makes itself, such as clearing the thousands separator.
  void SetUp() override {
    FSaved = SuiteFormatSettings;
    SuiteFormatSettings.DecimalSeparator = L',';
    SuiteFormatSettings.ThousandSeparator = L'.';
  }
  void TearDown() override { SuiteFormatSettings = FSaved; }

private:
  TFormatSettings FSaved;
};

// DeleteBlanks removes spaces but keeps tabs. PadLeftWith never truncates. GroupFromRight inserts
// the separator every Size characters counted from the right, so "1234567" with 3 gives "1 234
// 567". A size of zero or below leaves the text unchanged.
TEST_F(NumberUtils, TextHelpers) {
  EXPECT_EQ(DeleteBlanks(L" 1 2\t3 "), L"12\t3");
  EXPECT_EQ(PadLeftWith(L"7", L'0', 3), L"007");
  EXPECT_EQ(PadLeftWith(L"1234", L'0', 3), L"1234");
  EXPECT_EQ(PadLeftWith(L"", L'x', 2), L"xx");
  EXPECT_EQ(GroupFromRight(L"1234567", 3, L' '), L"1 234 567");
  EXPECT_EQ(GroupFromRight(L"123456", 3, L' '), L"123 456");  // never in front of the first character
  EXPECT_EQ(GroupFromRight(L"12345678", 4, L'_'), L"1234_5678");
  EXPECT_EQ(GroupFromRight(L"1234", 0, L' '), L"1234");
  EXPECT_EQ(GroupFromRight(L"1234", -2, L' '), L"1234");
  EXPECT_EQ(GroupFromRight(L"", 3, L' '), L"");
}

// ZeroPadInt pads the digits after the sign, so -42 with 5 gives "-00042", six characters.
// IntToStrWidth pads with blanks to the full width including the sign, giving "  -42". A width of
// 0 or one below the length gives the number in full. INT64_MIN, whose magnitude has no positive
// int64, is included.
TEST_F(NumberUtils, DecimalTexts) {
  struct Case {
    int64_t Value;
    int Digits;
    const wchar_t* ZeroPadded;
    const wchar_t* Width;
  };
  const Case cases[] = {
      {42, 5, L"00042", L"   42"},
      {-42, 5, L"-00042", L"  -42"},
      {123456, 3, L"123456", L"123456"},  // wider than the field: written in full
      {7, 0, L"7", L"7"},
      {INT64_MIN, 0, L"-9223372036854775808", L"-9223372036854775808"},
      {INT64_MAX, 1, L"9223372036854775807", L"9223372036854775807"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Value << " " << c.Digits);
    EXPECT_EQ(ZeroPadInt(c.Value, c.Digits), c.ZeroPadded);
    EXPECT_EQ(IntToStrWidth(c.Value, c.Digits), c.Width);
  }
}

// A negative width groups the thousands with the locale's separator, every
// group of them (GetNumberFormatW under Wine would give "1234.567").
TEST_F(NumberUtils, ThousandsOfANegativeWidth) {
  struct Case {
    int64_t Value;
    int Digits;
    const wchar_t* Expected;
  };
  // Padding is decided on the ungrouped text and the separators are inserted afterwards, so the
  // result can be wider than the width. For example, 12345 with -9 pads to four blanks and five
  // digits, and the dot makes ten characters; 1234 with -6 becomes "  1234", then "  1.234".
  const Case cases[] = {
      {1234567, -7, L"1.234.567"},
      {1234567890, -1, L"1.234.567.890"},
      {1234, -6, L"  1.234"},
      {999, -3, L"999"},
      {1000, -4, L"1.000"},
      // Only digits are grouped: no separator after the sign or among the blanks.
      {-123, -4, L"-123"},
      {-1234, -6, L" -1.234"},
      {12345, -9, L"    12.345"},
      {INT64_MIN, -1, L"-9.223.372.036.854.775.808"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Value << " " << c.Digits);
    EXPECT_EQ(IntToStrWidth(c.Value, c.Digits), c.Expected);
  }
  SuiteFormatSettings.ThousandSeparator = L'\0';  // a locale without grouping
  // Without a separator the same rule gives exactly nine characters.
  EXPECT_EQ(IntToStrWidth(1234567, -9), L"  1234567");
}

// Per these calls the arguments are value, minimum digits and group size, where 0 means no
// grouping. -1 in hex and octal and INT32_MIN in binary show 32-bit two's complement.
// IntToDecGrouped's last flag picks zeros over blanks: 42 to six places gives "000 042" with zeros
// and "    42" with blanks.
TEST_F(NumberUtils, GroupedForms) {
  EXPECT_EQ(IntToHexGrouped(-1, 0, 4), L"FFFF FFFF");
  EXPECT_EQ(IntToHexGrouped(255, 4, 0), L"00FF");
  EXPECT_EQ(IntToHexGrouped(0x1A2B, 0, 2), L"1A 2B");
  EXPECT_EQ(IntToBinGrouped(5, 8, 4), L"0000 0101");
  EXPECT_EQ(IntToBinGrouped(0, 0, 4), L"0");
  EXPECT_EQ(IntToBinGrouped(INT32_MIN, 0, 8), L"10000000 00000000 00000000 00000000");
  EXPECT_EQ(IntToOctGrouped(8, 0, 0), L"10");
  EXPECT_EQ(IntToOctGrouped(-1, 0, 3), L"37 777 777 777");
  EXPECT_EQ(IntToDecGrouped(1234567, 0, 3, false), L"1 234 567");
  EXPECT_EQ(IntToDecGrouped(42, 6, 3, true), L"000 042");
  EXPECT_EQ(IntToDecGrouped(42, 6, 0, false), L"    42");
}

// Prefixes are $ for hex, % for octal and ! for binary, and a minus sign may come before the
// prefix. Blanks between digits are skipped. A prefix alone reads as 0 and succeeds, while empty
// text fails. Sixteen hex digits may set the top bit ("FFFF FFFF FFFF FFFF" is -1), but a
// seventeenth digit fails. Binary rejects the octal prefix. Value starts at 12345, which shows
// that a failure resets it to 0.
TEST_F(NumberUtils, Readers) {
  using TReader = bool (*)(std::wstring_view, int64_t&);
  struct Case {
    TReader Read;
    const wchar_t* Text;
    bool Ok;
    int64_t Value;
  };
  const Case cases[] = {
      {TryHexToInt, L"-1F", true, -31},
      {TryHexToInt, L"1 F", true, 31},
      {TryHexToInt, L"$ff", true, 255},
      {TryHexToInt, L"FFFF FFFF FFFF FFFF", true, -1},
      {TryHexToInt, L"-8000000000000000", true, INT64_MIN},
      {TryHexToInt, L"", false, 0},
      {TryHexToInt, L"-", false, 0},
      {TryHexToInt, L"1G", false, 0},
      {TryHexToInt, L"1 0000 0000 0000 0000", false, 0},  // beyond 64 bits
      {TryOctToInt, L"%17", true, 15},
      {TryOctToInt, L"-%17", true, -15},
      {TryOctToInt, L"37 777 777 777", true, 0xFFFFFFFF},
      {TryOctToInt, L"%", true, 0},
      {TryOctToInt, L"18", false, 0},
      {TryOctToInt, L"", false, 0},
      {TryBinToInt, L"!1 0 1", true, 5},
      {TryBinToInt, L"-101", true, -5},
      {TryBinToInt, L"!", true, 0},
      {TryBinToInt, L"102", false, 0},
      {TryBinToInt, L"%101", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << testing::PrintToString(std::wstring(c.Text)) << "'");
    int64_t value = 12345;
    EXPECT_EQ(c.Read(c.Text, value), c.Ok);
    EXPECT_EQ(value, c.Value);
  }

  // The raising forms throw EConvertError with the text quoted as given, even when it is empty.
  EXPECT_EQ(HexToInt(L"7FFF FFFF"), 0x7FFFFFFF);
  EXPECT_EQ(OctToInt(L"%777"), 511);
  EXPECT_EQ(BinToInt(L"1111"), 15);
  struct Raising {
    int64_t (*Convert)(std::wstring_view);
    const wchar_t* Text;
    const wchar_t* Message;
  };
  const Raising raising[] = {
      {HexToInt, L"xyz", L"xyz is not a valid hex value"},
      {OctToInt, L"9", L"9 is not a valid octal value"},
      {BinToInt, L"", L" is not a valid binary value"},
  };
  for (const Raising& r : raising) {
    try {
      r.Convert(r.Text);
      ADD_FAILURE() << "no exception for " << testing::PrintToString(std::wstring(r.Text));
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), r.Message);
    }
  }
}

TEST_F(NumberUtils, NearlyWhole) {
  struct Case {
    double X;
    int Decimals;
    bool Expected;
  };
  const Case cases[] = {
      {1.5, 0, true},   {1.5, -1, true},  {2.0, 3, false},  {2.005, 2, true},  {1.99, 2, false},
      {1.995, 2, true}, {10.05, 1, true}, {10.15, 1, false}, {99.95, 1, true}, {3.0, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.X << " " << c.Decimals);
    EXPECT_EQ(IsNearlyWhole(c.X, c.Decimals), c.Expected);
  }
}

// Binary multiples; the decimal-unit cases write their powers of 1000 out in full.
constexpr int64_t KiB = 1024, MiB = KiB * KiB, GiB = MiB * KiB;

// Below 1024 bytes (1000 with decimal units) the size is shown as plain bytes. Otherwise the
// number of decimals follows the value: two below 10, one below 100 ("15,5 KiB"), none from 100
// ("150 KiB"), while GiB always keeps two. WholeNoDecimals drops the decimals of a whole value ("2
// KiB"). The Decimal flag switches to kB, MB and GB with steps of 1000.
TEST_F(NumberUtils, SizeToStrWithTheLocalesDecimalComma) {
  struct Case {
    int64_t Size;
    bool Decimal, WholeNoDecimals;
    const wchar_t* Expected;
  };
  const Case cases[] = {
      {0, false, false, L"0 B"},
      {1023, false, false, L"1023 B"},
      {1024, false, false, L"1,00 KiB"},
      {1536, false, true, L"1,50 KiB"},
      {2048, false, true, L"2 KiB"},
      {2048, false, false, L"2,00 KiB"},
      {15 * KiB + 512, false, false, L"15,5 KiB"},
      {150 * KiB, false, false, L"150 KiB"},
      {1023 * KiB, false, false, L"1023 KiB"},
      {MiB, false, false, L"1,00 MiB"},
      {GiB + GiB / 2, false, true, L"1,50 GiB"},
      {2 * GiB, false, true, L"2 GiB"},
      {2 * GiB, false, false, L"2,00 GiB"},
      {500 * GiB, false, false, L"500,00 GiB"},  // always two decimals for giga
      {5 * GiB * KiB, false, false, L"5120,00 GiB"},  // no larger unit, and no thousands dot
      {999, true, false, L"999 B"},
      {1000, true, false, L"1,00 kB"},
      {1500000, true, false, L"1,50 MB"},
      {2000000000, true, true, L"2 GB"},
      {10050, true, true, L"10 kB"},  // one decimal: within 0.1 of a whole number
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Size << " " << c.Decimal << " " << c.WholeNoDecimals);
    EXPECT_EQ(SizeToStr(c.Size, c.Decimal, c.WholeNoDecimals), c.Expected);
  }
  EXPECT_EQ(SizeToStr(1536, false, false, L'.'), L"1.50 KiB");  // an explicit separator wins
}

// A zero separator means the locale's decimal comma, so "1.5" then fails. Units ignore case and
// may follow with or without a blank. K, M and G without "i" are decimal ("1,5K" is 1500), with
// "i" binary. Fractional byte counts round half to even, exponents are accepted, and empty text
// reads as 0. Unknown units, a unit with no number, two commas and overflow fail and leave 0.
TEST_F(NumberUtils, TryStrToSize) {
  struct Case {
    const wchar_t* Text;
    wchar_t Separator;
    bool Ok;
    int64_t Size;
  };
  const Case cases[] = {
      {L"1,5 KiB", L',', true, 1536},
      {L"1,5 KiB", L'\0', true, 1536},  // the locale's comma
      {L"1.5 KiB", L'.', true, 1536},
      {L"1.5 KiB", L'\0', false, 0},  // a dot is no decimal separator here
      {L"2 MB", L'\0', true, 2000000},
      {L"2mib", L'\0', true, 2 * MiB},
      {L"3 GiB", L'\0', true, 3 * GiB},
      {L"1,5K", L'\0', true, 1500},
      {L"512 B", L'\0', true, 512},
      {L"  42  ", L'\0', true, 42},
      {L"2,5", L'\0', true, 2},  // halves to the even neighbour
      {L"3,5", L'\0', true, 4},
      {L"1e3", L'\0', true, 1000},
      {L"0", L'\0', true, 0},
      {L"", L'\0', true, 0},
      {L"1 TB", L'\0', false, 0},
      {L"12X", L'\0', false, 0},
      {L"B", L'\0', false, 0},
      {L"KiB", L'\0', false, 0},
      {L"1,2,3 K", L'\0', false, 0},
      {L"-", L'\0', false, 0},
      {L"10000000000 GB", L'\0', false, 0},  // beyond 64 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.Text)));
    int64_t size = 777;
    EXPECT_EQ(TryStrToSize(c.Text, size, c.Separator), c.Ok);
    EXPECT_EQ(size, c.Size);
  }
}

// Compares the shown texts, not the sizes, since one shown text can stand for a range of byte
// counts.
TEST_F(NumberUtils, SizesReadBackWhatTheyShow) {
  for (const int64_t size : {int64_t{0}, int64_t{1023}, 4 * KiB, 3 * MiB, 7 * GiB}) {
    for (const bool decimal : {false, true}) {
      const std::wstring text = SizeToStr(size, decimal, true);
      SCOPED_TRACE(testing::PrintToString(text));
      int64_t back = -1;
      ASSERT_TRUE(TryStrToSize(text, back));
      EXPECT_EQ(SizeToStr(back, decimal, true), text);
    }
  }
}

}  // namespace
