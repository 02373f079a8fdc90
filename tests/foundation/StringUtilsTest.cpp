/*
 * Tests the string helpers one group at a time: searching and case changes, file-name comparison,
 * building and trimming, quoting, count formatting, reading fields off the front of a string,
 * delimited text, enclosed text, and abbreviated keywords. The reading helpers take the string by
 * reference and cut off what they consumed, so each case checks both the returned value and the
 * rest left behind. Parse at the end chains MatchOption and MatchOptionValue in a fixed order, the
 * first match winning, to show how a switch parser built on them behaves.
 */
#include "foundation/StringUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Format.h"

namespace {

// Wraps the text in single quotes so a failing row shows its leading and trailing blanks, and an
// empty input still shows as two quotes.
std::wstring Show(std::wstring_view s) { return L"'" + std::wstring(s) + L"'"; }

TEST(StringUtils, SearchAndCase) {
  // Positions are 1-based and 0 means not found. Case is ignored, so "CD" is found in "abcdcd" at
  // 3. An empty text sought also gives 0.
  EXPECT_EQ(TextPos(L"CD", L"abcdcd"), 3);
  EXPECT_EQ(TextPos(L"\u00c4", L"x\u00e4"), 2);  // linguistic casing, not ASCII only
  EXPECT_EQ(TextPos(L"", L"abc"), 0);
  EXPECT_EQ(TextPos(L"x", L"abc"), 0);
  // The search begins at the given 1-based offset: from 4 the rest is "dcd", whose "cd" sits at 5.
  // An offset of 0, one that leaves too little text, or one past the end gives 0 rather than an
  // error.
  EXPECT_EQ(TextPosFrom(L"cd", L"abcdcd", 4), 5);
  EXPECT_EQ(TextPosFrom(L"cd", L"abcdcd", 0), 0);
  EXPECT_EQ(TextPosFrom(L"cd", L"abcdcd", 6), 0);  // rest shorter than the text sought
  EXPECT_EQ(TextPosFrom(L"cd", L"abcdcd", 99), 0);
  EXPECT_EQ(ChangeCase(L"Stra\u00dfe \u00c4", tcUpper), L"STRA\u00dfE \u00c4");
  EXPECT_EQ(ChangeCase(L"ABC \u00c4", tcLower), L"abc \u00e4");
  EXPECT_EQ(ChangeCase(L"AbC", tcNone), L"AbC");
  // ContainsAnyChar is true if any one character of the set occurs, ignoring case ("K" finds the
  // "k"); an empty set never matches. IsEmptyStr treats a single blank as content.
  EXPECT_TRUE(ContainsAnyChar(L"Backup", L"xk"));
  EXPECT_TRUE(ContainsAnyChar(L"Backup", L"K"));
  EXPECT_FALSE(ContainsAnyChar(L"Backup", L""));
  EXPECT_TRUE(IsEmptyStr(L""));
  EXPECT_FALSE(IsEmptyStr(L" "));
}

TEST(StringUtils, FileNamesCompareOrdinallyIgnoringCase) {
  // SameFileName ignores case, also outside ASCII, but compares character by character. So a
  // trailing blank, a ligature against its expansion, and a precomposed letter against base plus
  // combining mark all differ.
  EXPECT_TRUE(SameFileName(L"C:\\Backup\\A.GZ", L"c:\\backup\\a.gz"));
  EXPECT_TRUE(SameFileName(L"\u00c4.txt", L"\u00e4.TXT"));
  EXPECT_FALSE(SameFileName(L"a.gz", L"a.gz "));
  // Linguistic comparison would take the ligature for "ss" or ignore the
  // combining mark; file systems do not.
  EXPECT_FALSE(SameFileName(L"stra\u00dfe", L"strasse"));
  EXPECT_FALSE(SameFileName(L"e\u0301", L"\u00e9"));
}

TEST(StringUtils, BuildingAndTrimming) {
  // RemoveChars is case-sensitive, so removing "a" keeps "A". RemoveSpaces drops blanks only and
  // keeps the tab.
  EXPECT_EQ(RemoveChars(L"a-b_c-d", L"-_"), L"abcd");
  EXPECT_EQ(RemoveChars(L"aAbB", L"a"), L"AbB");
  EXPECT_EQ(RemoveChars(L"abc", L""), L"abc");
  EXPECT_EQ(RemoveSpaces(L" a b\tc "), L"ab\tc");
  // A count of 0 gives the empty string; 255 checks a long run.
  EXPECT_EQ(RepeatChar(L'x', 0), L"");
  EXPECT_EQ(RepeatChar(L'x', 255), std::wstring(255, L'x'));
  EXPECT_EQ(ReplaceChar(L"a/b/c", L'/', L'\\'), L"a\\b\\c");
  // Every repeat of the character is stripped from that end, which can leave nothing, as with two
  // backslashes.
  EXPECT_EQ(TrimLeadingChar(L"00120", L'0'), L"120");
  EXPECT_EQ(TrimTrailingChar(L"C:\\dir\\\\", L'\\'), L"C:\\dir");
  EXPECT_EQ(TrimTrailingChar(L"\\\\", L'\\'), L"");
  // DeleteChars takes a 1-based start and a count clipped at the end. From 2, three characters of
  // "abcdef" are "bcd", leaving "aef"; from 5, a count of 99 removes only "ef". A start of 0 or
  // past the length changes nothing.
  EXPECT_EQ(DeleteChars(L"abcdef", 2, 3), L"aef");
  EXPECT_EQ(DeleteChars(L"abcdef", 5, 99), L"abcd");
  EXPECT_EQ(DeleteChars(L"abcdef", 0, 2), L"abcdef");
  EXPECT_EQ(DeleteChars(L"abcdef", 7, 1), L"abcdef");
}

TEST(StringUtils, QuoteIfNeeded) {
  // The text is quoted when it holds any character of the set, and an empty set quotes every
  // non-empty text. Empty text stays unquoted. Quotes inside are doubled: say "hi" becomes "say
  // ""hi""" inside the outer quotes.
  EXPECT_EQ(QuoteIfNeeded(L"C:\\My Files", L" "), L"\"C:\\My Files\"");
  EXPECT_EQ(QuoteIfNeeded(L"C:\\Files", L" "), L"C:\\Files");
  EXPECT_EQ(QuoteIfNeeded(L"", L" "), L"");
  EXPECT_EQ(QuoteIfNeeded(L"", L""), L"");
  EXPECT_EQ(QuoteIfNeeded(L"abc", L""), L"\"abc\"");
  EXPECT_EQ(QuoteIfNeeded(L"say \"hi\"", L" "), L"\"say \"\"hi\"\"\"");
}

TEST(StringUtils, FormatCount) {
  // The grouping separator comes from the default format settings, so the expected text is built
  // from it rather than written out.
  const TFormatSettings& fs = DefaultFormatSettings();
  const std::wstring grouped = std::wstring(L"12") + fs.ThousandSeparator + L"345 files";
  // The zero text is used for 0, the singular text for 1 and the plural pattern otherwise. With
  // grouping on, 12345 gets a separator but 9999 does not. An empty zero text falls back to the
  // plural pattern, giving "0 files". The singular text without arguments is returned as it is, so
  // its % signs survive.
  EXPECT_EQ(FormatCount(L"no file", L"one file", L"%u files", 12345, true), grouped);
  EXPECT_EQ(FormatCount(L"no file", L"one file", L"%u files", 12345, false), L"12345 files");
  EXPECT_EQ(FormatCount(L"no file", L"one file", L"%u files", 9999, true), L"9999 files");
  EXPECT_EQ(FormatCount(L"no file", L"one file", L"%u files", 0, true), L"no file");
  EXPECT_EQ(FormatCount(L"", L"one file", L"%u files", 0, true), L"0 files");
  EXPECT_EQ(FormatCount(L"no file", L"one file (%d%%)", L"%u files", 1, false), L"one file (%d%%)");  // not formatted

  // With a text argument, the singular pattern receives only the text, while the plural one
  // receives the count and then the text. 20000 is grouped as before.
  EXPECT_EQ(FormatCount(L"none", L"file %s", L"%u files in %s", 1, L"D:\\", true), L"file D:\\");
  EXPECT_EQ(FormatCount(L"none", L"file %s", L"%u files in %s", 3, L"D:\\", true), L"3 files in D:\\");
  EXPECT_EQ(FormatCount(L"none", L"file %s", L"%u files in %s", 20000, L"D:\\", true),
            std::wstring(L"20") + fs.ThousandSeparator + L"000 files in D:\\");
  // A translation that does not fit its arguments shows itself instead of raising.
  EXPECT_EQ(FormatCount(L"none", L"file %d", L"%u files", 1, L"D:\\", false), L"Format error: file %d");
  // A plural pattern whose first placeholder is %s cannot take the count, so it too comes back
  // behind the "Format error: " prefix.
  EXPECT_EQ(FormatCount(L"none", L"one", L"%s files", 5, false), L"Format error: %s files");
}

TEST(StringUtils, ReadNextInt) {
  // ReadNextInt removes the field and its separator in each case. Empty or blank-only input gives
  // the default (-1) with no error. A field that is not a number gives the default and sets the
  // flag. Leading blanks, a minus sign, "$" and "0x" hex prefixes are accepted ("$1F" is 31). The
  // full int64 range is accepted, and one past its maximum is an error.
  const struct {
    const wchar_t* Input;
    int64_t Expected;
    bool Error;
    const wchar_t* Rest;
  } cases[] = {
      {L" 12,34", 12, false, L"34"},
      {L"x,5", -1, true, L"5"},
      {L",5", -1, true, L"5"},
      {L"", -1, false, L""},
      {L"  \t", -1, false, L""},
      {L"99", 99, false, L""},
      {L"-42,1", -42, false, L"1"},
      {L"$1F,", 31, false, L""},
      {L"0x10,2", 16, false, L"2"},
      {L"12 ,3", -1, true, L"3"},  // a trailing blank does not belong to the number
      {L"9223372036854775807", 9223372036854775807LL, false, L""},
      {L"9223372036854775808", -1, true, L""},
      {L"-9223372036854775808", -9223372036854775807LL - 1, false, L""},
  };
  // Each row starts with a fresh string and a cleared flag, because the call consumes the string
  // and never clears the flag itself.
  for (const auto& c : cases) {
    std::wstring s = c.Input;
    bool error = false;
    EXPECT_EQ(ReadNextInt(s, L',', -1, error), c.Expected) << Show(c.Input);
    EXPECT_EQ(error, c.Error) << Show(c.Input);
    EXPECT_EQ(s, c.Rest) << Show(c.Input);
  }
  // The flag is only ever set, never cleared.
  std::wstring s = L"7";
  bool error = true;
  EXPECT_EQ(ReadNextInt(s, L',', 0, error), 7);
  EXPECT_TRUE(error);
  // Any separator of a set ends the number; characters above 255 never do.
  s = L"5;6 7";
  // The first call stops at ';' and the second at the blank, leaving "7".
  EXPECT_EQ(ReadNextInt(s, CharSet(L"; "), 0, error), 5);
  EXPECT_EQ(ReadNextInt(s, CharSet(L"; "), 0, error), 6);
  EXPECT_EQ(s, L"7");
  s = L"5\u013b6";
  error = false;
  // The whole text is one field that is not a number, so the result is the default 0 and the flag
  // is set.
  EXPECT_EQ(ReadNextInt(s, CharSet(L"\u013b"), 0, error), 0);
  EXPECT_TRUE(error);
}

TEST(StringUtils, ReadNextStrAndPeek) {
  // ReadNextStr returns the text up to the separator and removes it, separator included.
  // PeekNextStr returns the same field but leaves s alone. The field between ",," is empty, the
  // last field empties s, and reading an empty s keeps giving "".
  std::wstring s = L"a b,c,,d";
  EXPECT_EQ(PeekNextStr(s, L','), L"a b");
  EXPECT_EQ(ReadNextStr(s, L','), L"a b");
  EXPECT_EQ(ReadNextStr(s, L','), L"c");
  EXPECT_EQ(ReadNextStr(s, L','), L"");
  EXPECT_EQ(ReadNextStr(s, L','), L"d");
  EXPECT_EQ(s, L"");
  EXPECT_EQ(ReadNextStr(s, L','), L"");
}

TEST(StringUtils, ReadNextQuotedStr) {
  // Blanks before a quoted field are skipped and doubled quotes inside become one. Blanks after
  // the closing quote go with the dropped tail, so only the text after the separator remains.
  const struct {
    const wchar_t* Input;
    const wchar_t* Field;
    const wchar_t* Rest;
  } cases[] = {
      {L"  \"one, \"\"two\"\"\"  ,next", L"one, \"two\"", L"next"},
      {L"\"\",next", L"", L"next"},
      {L"\"abc", L"\"abc", L""},               // no closing quote: unchanged
      {L"\"abc ,x", L"\"abc ,x", L""},          // ... and it runs to the end of the text
      {L"plain  ,x", L"plain  ", L"x"},        // unquoted fields keep their blanks
      {L"\"a\"tail,x", L"a", L"x"},            // text after the closing quote is dropped
      {L"\"a,b\"", L"a,b", L""},
      {L"", L"", L""},
      {L" \t", L"", L""},
  };
  for (const auto& c : cases) {
    std::wstring s = c.Input;
    EXPECT_EQ(ReadNextQuotedStr(s, L',', L'"'), c.Field) << Show(c.Input);
    EXPECT_EQ(s, c.Rest) << Show(c.Input);
  }
}

TEST(StringUtils, SplitToLines) {
  // Fields come back joined by CRLF, with quoted fields unquoted and their separators kept. Each
  // call overwrites count whatever it held: the -1 becomes 3, and empty input gives 0.
  int count = -1;
  EXPECT_EQ(SplitToLines(L"a,,b", L',', L'"', count), L"a\r\n\r\nb");
  EXPECT_EQ(count, 3);
  EXPECT_EQ(SplitToLines(L",a", L',', L'"', count), L"\r\na");
  EXPECT_EQ(count, 1);
  EXPECT_EQ(SplitToLines(L"\"x,y\",z", L',', L'"', count), L"x,y\r\nz");
  EXPECT_EQ(count, 2);
  EXPECT_EQ(SplitToLines(L"", L',', L'"', count), L"");
  EXPECT_EQ(count, 0);
}

TEST(StringUtils, DelimitedTextRoundTrips) {
  // Items holding a blank, tab, the separator or the quote character are quoted, and so are empty
  // items; plain items are not. Quote characters inside are doubled. Splitting gives back the same
  // list, and empty text gives no items.
  const struct {
    std::vector<std::wstring> Items;
    wchar_t Sep, Quote;
    const wchar_t* Text;
  } cases[] = {
      {{L"a", L"b c", L"d"}, L',', L'"', L"a,\"b c\",d"},
      {{L"x,y", L"say \"hi\""}, L',', L'"', L"\"x,y\",\"say \"\"hi\"\"\""},
      {{L"a", L"", L"b"}, L',', L'"', L"a,\"\",b"},
      {{L"red apple", L"it's"}, L';', L'\'', L"'red apple';'it''s'"},
      {{L"tab\there"}, L',', L'"', L"\"tab\there\""},
      {{}, L',', L'"', L""},
  };
  for (const auto& c : cases) {
    // Names the text of the row in any failure message below.
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.Text)));
    EXPECT_EQ(JoinDelimitedText(c.Items, c.Sep, c.Quote), c.Text);
    EXPECT_EQ(SplitDelimitedText(c.Text, c.Sep, c.Quote), c.Items);
  }
}

TEST(StringUtils, NextEnclosedText) {
  // start is 1-based. From 1, the first '%' pair is at 2 and 4, giving "%b%", and start moves to
  // 5, just past the closing one. From 5 the pair at 6 and 8 gives "%d%" and start becomes 9. With
  // no further pair the result is "" and start stays put; a lone '%' behaves the same.
  const std::wstring s = L"a%b%c%d%";
  int start = 1;
  EXPECT_EQ(NextEnclosedText(s, L'%', start), L"%b%");
  EXPECT_EQ(start, 5);
  EXPECT_EQ(NextEnclosedText(s, L'%', start), L"%d%");
  EXPECT_EQ(start, 9);
  EXPECT_EQ(NextEnclosedText(s, L'%', start), L"");
  EXPECT_EQ(start, 9);
  start = 1;
  EXPECT_EQ(NextEnclosedText(L"50% off", L'%', start), L"");
  EXPECT_EQ(start, 1);
}

TEST(StringUtils, MatchOption) {
  // The text matches when, ignoring its case, it is a prefix of the keyword. The keyword is taken
  // as given, so "force" fails against "Force". An empty text matches any keyword. A text longer
  // than the keyword fails, as does one carrying a ":value".
  const struct {
    const wchar_t* Text;
    const wchar_t* Keyword;
    bool Match;
  } cases[] = {
      {L"", L"force", true},       {L"FOR", L"force", true},     {L"force", L"force", true},
      {L"forced", L"force", false}, {L"force", L"Force", false}, {L"f", L"Force", false},
      {L"port", L"portable", true}, {L"PORTABLE", L"portable", true}, {L"x", L"portable", false},
      {L"lang:de", L"lang", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchOption(c.Text, c.Keyword), c.Match) << Show(c.Text) << Show(c.Keyword);
}

TEST(StringUtils, MatchOptionValue) {
  // MatchOptionValue needs a prefix of the keyword (possibly empty) and then ':'. On a match s
  // becomes everything after the first colon, blanks and later colons kept, as with the drive
  // letter. With no colon, or a longer word, it returns false and s is unchanged.
  const struct {
    const wchar_t* Text;
    const wchar_t* Keyword;
    bool Match;
    const wchar_t* Rest;
  } cases[] = {
      {L"lang:DE", L"lang", true, L"DE"},
      {L"l:de", L"lang", true, L"de"},
      {L"lang", L"lang", false, L"lang"},
      {L":de", L"lang", true, L"de"},
      {L"ini:C:\\a\\b.cfg", L"ini", true, L"C:\\a\\b.cfg"},
      {L"INI: C:\\x ", L"ini", true, L" C:\\x "},
      {L"inix:C:\\a", L"ini", false, L"inix:C:\\a"},
  };
  for (const auto& c : cases) {
    std::wstring s = c.Text;
    EXPECT_EQ(MatchOptionValue(s, c.Keyword), c.Match) << Show(c.Text);
    EXPECT_EQ(s, c.Rest) << Show(c.Text);
  }
}

// How a program's parser reads its switches: keywords in a fixed order, the
// first match wins; values from a vocabulary abbreviate too.
enum class TEnd { None, Shutdown, Lockdown, Logoff, Restart, Poweroff };
struct TParsed {
  bool Force = false;
  bool Portable = false;
  std::wstring Ini;
  TEnd End = TEnd::None;
};

// Arguments not starting with '/' or '-' are skipped. The rest is tried against force, ini,
// portable and end in that order. Because an empty text matches any keyword, "/" sets Force, and
// "/i:..." reaches ini.
TParsed Parse(std::initializer_list<const wchar_t*> args) {
  TParsed p;
  for (std::wstring arg : args) {
    if (arg.empty() || (arg[0] != L'/' && arg[0] != L'-')) continue;
    std::wstring s = arg.substr(1);
    if (MatchOption(s, L"force")) {
      p.Force = true;
    } else if (MatchOptionValue(s, L"ini")) {
      p.Ini = s;
    } else if (MatchOption(s, L"portable")) {
      p.Portable = true;
    } else if (MatchOptionValue(s, L"end")) {
      // The order decides abbreviations: "lo" is a prefix of both lockdown and logoff, and
      // lockdown comes first. An empty value takes shutdown. A value matching no word leaves End
      // at None.
      const std::pair<const wchar_t*, TEnd> words[] = {{L"shutdown", TEnd::Shutdown}, {L"lockdown", TEnd::Lockdown},
                                                       {L"logoff", TEnd::Logoff},     {L"restart", TEnd::Restart},
                                                       {L"poweroff", TEnd::Poweroff}};
      for (const auto& [word, end] : words)
        if (MatchOption(s, word)) {
          p.End = end;
          break;
        }
    }
  }
  return p;
}

TEST(StringUtils, SwitchParsing) {
  EXPECT_TRUE(Parse({L"/"}).Force);  // the empty switch selects the first keyword tested
  EXPECT_TRUE(Parse({L"-FO"}).Force);
  EXPECT_FALSE(Parse({L"/forced"}).Force);
  EXPECT_TRUE(Parse({L"/PORT"}).Portable);
  EXPECT_EQ(Parse({L"/i:D:\\CV\\"}).Ini, L"D:\\CV\\");
  EXPECT_EQ(Parse({L"/end:sh"}).End, TEnd::Shutdown);
  EXPECT_EQ(Parse({L"/end:"}).End, TEnd::Shutdown);
  EXPECT_EQ(Parse({L"/end:LO"}).End, TEnd::Lockdown);
  EXPECT_EQ(Parse({L"/end:x"}).End, TEnd::None);
  EXPECT_EQ(Parse({L"/end"}).End, TEnd::None);
  // The empty argument, the positional one and the unknown switch change nothing, and only the
  // last argument sets a flag.
  const TParsed p = Parse({L"", L"positional", L"/unknown", L"/portable"});
  EXPECT_TRUE(p.Portable);
  EXPECT_FALSE(p.Force);
}

}  // namespace
