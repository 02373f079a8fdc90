// File masks: what each kind of token takes, the case of a to z, sets and
// their ranges, masks that need a star to give characters back, malformed
// masks, and masks that would make a backtracking matcher hang.
#include "platform/Masks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Shown(const std::wstring& S) { return testing::PrintToString(S); }

TEST(Masks, EachTokenTakesWhatItShouldAndTheMaskCoversTheWholeText) {
  struct TCase {
    std::wstring Mask, Text;
    bool Expected;
  };
  const TCase cases[] = {
      // Stars and question marks.
      {L"*", L"", true},
      {L"*", L"any name.txt", true},
      {L"", L"", true},
      {L"", L"a", false},
      {L"?", L"a", true},
      {L"?", L"", false},
      {L"?", L"ab", false},
      {L"a?c", L"abc", true},
      {L"a**", L"a", true},
      {L"*.txt", L"notes.txt", true},
      {L"*.txt", L"notes.txt.bak", false},
      {L"*.txt", L"txt", false},
      {L"report", L"report.doc", false},
      // A star has to give back characters it took first.
      {L"a*bc", L"abcbc", true},
      {L"*a*b*", L"xaybzb", true},
      {L"*a*b*", L"xayz", false},
      {L"*.*.gz", L"a.b.c.gz", true},
      {L"*x", L"xxxxa", false},
      // a to z without regard to case; other letters as written.
      {L"*.TXT", L"Notes.txt", true},
      {L"README", L"readme", true},
      {L"\u00E4*", L"\u00E4rger", true},
      {L"\u00E4*", L"\u00C4rger", false},
      // Sets, ranges, negation.
      {L"[abc]*", L"beta", true},
      {L"[a-c]*", L"Beta", true},
      {L"[a-c]*", L"delta", false},
      {L"[!a-c]*", L"delta", true},
      {L"[!a-c]*", L"Alpha", false},
      {L"[!a-c]", L"", false},
      {L"file[0-9][0-9].log", L"file07.log", true},
      {L"file[0-9][0-9].log", L"file7.log", false},
      {L"[ab-]", L"-", true},
      {L"[-a]", L"-", true},
      {L"[*?]", L"*", true},
      {L"[*?]", L"x", false},
      {L"[z-a]", L"m", false},
      {L"[]", L"a", false},
      {L"[!]", L"a", true},
      // A surrogate pair is one character.
      {L"?", L"\U0001F600", true},
      {L"??", L"\U0001F600", false},
      {L"[\U0001F600]x", L"\U0001F600x", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Shown(c.Mask) + " on " + Shown(c.Text));
    EXPECT_EQ(MatchesMask(c.Text, c.Mask), c.Expected);
  }
}

TEST(Masks, AnUnclosedBracketRaisesWhateverTheText) {
  for (const std::wstring mask : {L"[abc", L"a[", L"*.[!", L"x*[a-", L"[]a[b"}) {
    SCOPED_TRACE(Shown(mask));
    // "xyz" fails at the first character of most of them: the whole mask is
    // read before anything is matched.
    EXPECT_THROW(MatchesMask(L"xyz", mask), EMaskException);
    EXPECT_THROW(MatchesMask(L"", mask), EMaskException);
  }
  try {
    MatchesMask(L"a", L"a[bc");
    FAIL() << "no exception";
  } catch (const EMaskException& e) {
    EXPECT_NE(e.Message().find(L"a[bc"), std::wstring::npos) << Shown(e.Message());
  }
}

// A matcher that tries every split for every star takes exponential time
// here; this one gives up on the last star only, so both searches run
// through the text about once.
TEST(Masks, ManyStarsOnALongTextEndAtOnce) {
  std::wstring mask;
  for (int i = 0; i < 40; ++i) mask += L"a*";
  const std::wstring text(100000, L'a');
  EXPECT_FALSE(MatchesMask(text, mask + L"b"));
  EXPECT_TRUE(MatchesMask(text, mask + L"a"));
  EXPECT_TRUE(MatchesMask(text + L"b", mask + L"b"));
}

}  // namespace
