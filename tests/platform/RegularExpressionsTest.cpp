// Regular expressions: a search anywhere in the text, letter case, UTF-16
// texts (also broken ones), patterns the library refuses, and searches that
// would run for ages stopping at the match limit as no match.
#include "platform/RegularExpressions.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Shown(const std::wstring& S) { return testing::PrintToString(S); }

TEST(RegularExpressions, SearchesAnywhereWithAndWithoutCase) {
  struct TCase {
    std::wstring Pattern, Subject;
    bool IgnoreCase, Expected;
  };
  const TCase cases[] = {
      {L"abc", L"xabcx", false, true},
      {L"abc", L"xABCx", false, false},
      {L"ABC", L"xabcx", true, true},
      {L"^abc", L"xabc", false, false},
      {L"^abc$", L"abc", false, true},
      {L"\\.gze?$", L"photo.jpg.gze", false, true},
      {L"\\.gze?$", L"photo.gz.txt", false, false},
      {L"", L"anything", false, true},
      {L"", L"", false, true},
      {L"^$", L"", false, true},
      {L".", L"", false, false},
      // Unicode letters fold too, and a surrogate pair is one character.
      {L"\u00C4rger", L"\u00E4rger.txt", true, true},
      {L"\u00C4rger", L"\u00E4rger.txt", false, false},
      {L"^.$", L"\U0001F600", false, true},
      // A lone surrogate in a name is no error: it matches nothing, the rest is searched.
      {L"b",
       L"a\xD800"
       L"b",
       false, true},
      {L"a.b",
       L"a\xD800"
       L"b",
       false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Shown(c.Pattern) + " in " + Shown(c.Subject));
    TRegEx re;
    re.SetIgnoreCase(c.IgnoreCase);
    re.SetPattern(c.Pattern);
    EXPECT_EQ(re.Match(c.Subject), c.Expected);
  }
}

TEST(RegularExpressions, ChangingPatternOrCaseTakesEffectAtTheNextSearch) {
  TRegEx re;
  re.SetPattern(L"abc");
  EXPECT_FALSE(re.Match(L"ABC"));
  re.SetIgnoreCase(true);
  EXPECT_TRUE(re.Match(L"ABC"));
  re.SetPattern(L"xyz");
  EXPECT_FALSE(re.Match(L"ABC"));
  EXPECT_TRUE(re.Match(L"XYZ"));
}

TEST(RegularExpressions, APatternTheLibraryRefusesRaisesWithItsPosition) {
  for (const std::wstring pattern : {L"(abc", L"a)", L"[a-", L"a{2,1}", L"*a", L"\\C", L"(?<n>a)(?<n>b)"}) {
    SCOPED_TRACE(Shown(pattern));
    TRegEx re;
    re.SetPattern(pattern);
    EXPECT_THROW(re.Compile(), ERegularExpressionError);
    EXPECT_THROW(re.Match(L"abc"), ERegularExpressionError);
  }
  TRegEx re;
  re.SetPattern(L"ab(c");
  try {
    re.Compile();
    FAIL() << "no exception";
  } catch (const ERegularExpressionError& e) {
    EXPECT_NE(e.Message().find(L"\"ab(c\""), std::wstring::npos) << Shown(e.Message());
    EXPECT_NE(e.Message().find(L"position 5"), std::wstring::npos) << Shown(e.Message());
  }
  // A good pattern afterwards works.
  re.SetPattern(L"ab\\(c");
  EXPECT_TRUE(re.Match(L"xab(c"));
}

// Nested repetition over a text that almost matches backtracks without
// end; the search stops at the match limit and finds nothing.
TEST(RegularExpressions, ASearchThatHitsTheMatchLimitIsNoMatch) {
  TRegEx re;
  re.SetPattern(L"^(a+)+$");
  EXPECT_FALSE(re.Match(std::wstring(40, L'a') + L"!"));
  EXPECT_TRUE(re.Match(std::wstring(40, L'a')));

  // A limit so low that an ordinary search reaches it.
  TRegEx tight;
  tight.SetPattern(L"a.*b.*c.*d");
  const std::wstring text = L"a" + std::wstring(200, L'x') + L"b" + std::wstring(200, L'x') + L"c" + L"d";
  EXPECT_TRUE(tight.Match(text));
  tight.SetMatchLimit(10);
  EXPECT_EQ(tight.MatchLimit(), 10u);
  EXPECT_FALSE(tight.Match(text));
  tight.SetMatchLimit(TRegEx::DefaultMatchLimit);
  EXPECT_TRUE(tight.Match(text));
}

}  // namespace
