// The file-name filter: how mask lists are stored (widened for file names),
// AND and OR lists with negated masks, include and exclude, regular
// expressions with and without case, and the texts it refuses.
#include "apps/recover/TextFilter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Prints a file name through gtest's printer so that a failing check shows it quoted and escaped,
// and an empty name is still visible.
std::string Shown(const std::wstring& S) { return testing::PrintToString(S); }

// One file name and whether the filter is expected to let it through.
struct TPass {
  std::wstring Name;
  bool Passes;
};

TEST(TextFilter, MaskListsAreStoredAndMatchedAsTheyShould) {
  struct TCase {
    const char* Name;
    bool FileFilter;
    TFilterMode Mode;
    std::wstring Filter, Stored;
    std::vector<TPass> Names;
  };
  // Each case gives the text passed to SetFilter and the text Filter() gives back. For file
  // filters, a mask without a dot gets ".*" appended, so "doc|txt" is stored as "doc.*|txt.*".
  // That version matches "doc.pdf" and, ignoring case, "TXT.old", but not a bare "doc". For other
  // filters the text is stored exactly as given.
  const TCase cases[] = {
      {"a lone star of a file filter takes names with an extension only",
       true,
       fmInclude,
       L"*",
       L"*.*",
       {{L"a.txt", true}, {L"readme", false}}},
      {"a mask ending in a dot takes the names without extension",
       true,
       fmInclude,
       L"*.",
       L"*.",
       {{L"readme", true}, {L"a.txt", false}, {L"archive.tar.gz", false}}},
      {"masks without extension are widened",
       true,
       fmInclude,
       L"doc|txt",
       L"doc.*|txt.*",
       {{L"doc.pdf", true}, {L"TXT.old", true}, {L"doc", false}, {L"mydoc.pdf", false}}},
      {"an empty mask of a file filter becomes any extension",
       true,
       fmInclude,
       L"|*.txt",
       L".*|*.txt",
       {{L".profile", true}, {L"a.txt", true}, {L"a.doc", false}}},
      {"AND with a negated mask",
       true,
       fmInclude,
       L"+*.txt|!a*",
       L"+*.txt|!a*.*",
       {{L"b.txt", true}, {L"a.txt", false}, {L"b.doc", false}}},
      {"OR", true, fmInclude, L"*.txt|*.doc", L"*.txt|*.doc", {{L"x.txt", true}, {L"y.doc", true}, {L"z.pdf", false}}},
      {"exclude, without regard to the case of a to z",
       true,
       fmExclude,
       L"*.tmp",
       L"*.tmp",
       {{L"a.txt", true}, {L"a.TMP", false}}},
      {"exclude an AND list",
       true,
       fmExclude,
       L"+a*|*.log",
       L"+a*.*|*.log",
       {{L"app.log", false}, {L"app.txt", true}, {L"b.log", true}}},
      {"a negated lone mask", true, fmInclude, L"!*.bak", L"!*.bak", {{L"a.bak", false}, {L"a.txt", true}}},
      {"brackets and question marks",
       true,
       fmInclude,
       L"report-[0-9][0-9].??c",
       L"report-[0-9][0-9].??c",
       {{L"report-07.doc", true}, {L"report-7.doc", false}, {L"Report-12.DOC", true}}},
      {"a star of another filter takes everything", false, fmInclude, L"*", L"*", {{L"readme", true}, {L"", true}}},
      {"another filter: a leading empty mask in OR ends at once with a match",
       false,
       fmInclude,
       L"|*.txt",
       L"|*.txt",
       {{L"x.doc", true}}},
      {"another filter: the same empty mask in AND changes nothing",
       false,
       fmInclude,
       L"+|*.txt",
       L"+|*.txt",
       {{L"x.doc", false}, {L"x.txt", true}}},
      {"another filter: a mask ending in a dot is a mask",
       false,
       fmInclude,
       L"*.",
       L"*.",
       {{L"readme", false}, {L"readme.", true}}},
      {"mode off lets everything through", true, fmOff, L"*.txt", L"*.txt", {{L"a.doc", true}, {L"readme", true}}},
      {"an empty text takes everything", true, fmInclude, L"", L"*", {{L"readme", true}, {L"a.b", true}}},
  };
  // Each case builds a fresh filter, so no mode, list or separator carries over from the case
  // before.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The second argument is the ignore-case flag. It is true here, which is why "a.TMP" is
    // excluded by "*.tmp" and "Report-12.DOC" passes.
    TTextFilter filter(c.FileFilter, true);
    // Mode is set before the text. In the fmOff case the list is still stored, but every name
    // passes.
    filter.SetMode(c.Mode);
    filter.SetFilter(c.Filter);
    // The stored text is checked before any matching, so a wrong widening is reported apart from
    // wrong matches.
    EXPECT_EQ(filter.Filter(), c.Stored);
    // Setting a mask list never switches the filter to regular expressions.
    EXPECT_FALSE(filter.Regular());
    for (const TPass& p : c.Names) EXPECT_EQ(filter.MatchesFilter(p.Name), p.Passes) << Shown(p.Name);
  }
}

TEST(TextFilter, RegularExpressionsAreSearchedAnywhere) {
  struct TCase {
    const char* Name;
    bool IgnoreCase;
    TFilterMode Mode;
    std::wstring Filter, Stored;
    std::vector<TPass> Names;
  };
  // Expressions are searched anywhere in the name, not matched whole. An empty text is stored as
  // ".", which any name with at least one character contains.
  const TCase cases[] = {
      {"found inside the name", false, fmInclude, L"abc", L"abc", {{L"xabcx", true}, {L"xABCx", false}}},
      {"the program's filter ignores case", true, fmInclude, L"ABC", L"ABC", {{L"xabcx", true}, {L"xyz", false}}},
      {"exclude inverts", true, fmExclude, L"\\.tmp$", L"\\.tmp$", {{L"a.TMP", false}, {L"a.tmp.txt", true}}},
      {"an empty text takes everything", true, fmInclude, L"", L".", {{L"a", true}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The filter is built as a file filter, yet expressions are not widened the way masks are
    // (compare "abc" stored as "abc").
    TTextFilter filter(true, c.IgnoreCase);
    // SetRegular comes before SetFilter so the text is read as an expression rather than as a mask
    // list.
    filter.SetRegular(true);
    filter.SetMode(c.Mode);
    filter.SetFilter(c.Filter);
    EXPECT_EQ(filter.Filter(), c.Stored);
    for (const TPass& p : c.Names) EXPECT_EQ(filter.MatchesFilter(p.Name), p.Passes) << Shown(p.Name);
  }
}

TEST(TextFilter, ARefusedTextRaisesAndLeavesTheFilterTakingEverything) {
  struct TCase {
    bool Regular;
    std::wstring Filter, Message, Stored;
  };
  // Each case gives the refused text, the message of the EFilterError, and the match-all text left
  // behind: "*" for masks and "." for expressions. In "*.txt|[abc" only the second mask is bad,
  // yet the whole list is dropped.
  const TCase cases[] = {
      {false, L"*.txt|[abc", L"Illegal mask!", L"*"},
      {false, L"+a*|![x", L"Illegal mask!", L"*"},
      {true, L"(abc", L"Illegal regular expression!", L"."},
      {true, L"a[", L"Illegal regular expression!", L"."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Shown(c.Filter));
    TTextFilter filter(true, true);
    filter.SetRegular(c.Regular);
    filter.SetMode(fmInclude);
    // A valid text is set first, so the check at 161 shows that the refused text replaced it with
    // match-all rather than keeping the earlier filter.
    filter.SetFilter(c.Regular ? L"^x" : L"x*");
    try {
      filter.SetFilter(c.Filter);
      // Reached only when SetFilter returned without throwing.
      ADD_FAILURE() << "no exception";
    } catch (const EFilterError& e) {
      EXPECT_EQ(e.Message(), c.Message);
    }
    EXPECT_EQ(filter.Filter(), c.Stored);
    // After a refusal, even an include filter lets any name through.
    EXPECT_TRUE(filter.MatchesFilter(L"anything.txt"));
  }
}

TEST(TextFilter, ResetAssignAndTheSeparator) {
  // The two flags are the opposite of the ones used for copy at 180, so Assign can be seen to
  // leave the target's own file-filter flag.
  TTextFilter filter(false, true);
  EXPECT_EQ(filter.Separator(), L'|');
  EXPECT_EQ(filter.Filter(), L"*");
  EXPECT_EQ(filter.MatchAll(), L"*");
  EXPECT_EQ(filter.Mode(), fmOff);

  // The separator is changed before SetFilter, so ";" splits the list. With "|" the whole text
  // would be a single mask.
  filter.SetSeparator(L';');
  filter.SetMode(fmInclude);
  filter.SetFilter(L"*.a;*.b");
  EXPECT_TRUE(filter.MatchesFilter(L"x.b"));
  EXPECT_FALSE(filter.MatchesFilter(L"x.c"));

  // Kind, mode, list and separator travel; the pattern and the file-filter flag do not.
  TTextFilter copy(true, false);
  // Storing "^keep" while the filter is regular and then leaving regular mode sets Pattern apart
  // from the mask list. That lets 189 show that Assign does not overwrite it.
  copy.SetRegular(true);
  copy.SetFilter(L"^keep");
  copy.SetRegular(false);
  copy.Assign(filter);
  // The source is not a file filter, so its list arrives unwidened.
  EXPECT_EQ(copy.Filter(), L"*.a;*.b");
  EXPECT_EQ(copy.Mode(), fmInclude);
  EXPECT_EQ(copy.Separator(), L';');
  EXPECT_TRUE(copy.IsFileFilter());
  EXPECT_EQ(copy.Pattern(), L"^keep");

  // Reset goes back to masks that take everything; the pattern stays.
  copy.SetRegular(true);
  // MatchAll follows the current kind: "." for expressions, "*" for masks as at 170.
  EXPECT_EQ(copy.MatchAll(), L".");
  copy.Reset();
  EXPECT_FALSE(copy.Regular());
  EXPECT_EQ(copy.Mode(), fmOff);
  EXPECT_EQ(copy.Filter(), L"*");
  EXPECT_EQ(copy.Pattern(), L"^keep");

  struct TCase {
    std::wstring List, Mask, Rest;
  };
  // NextMask cuts the text up to the first ";" out of the list and returns it. An empty text gives
  // an empty mask, a leading ";" gives an empty mask and leaves "b", and a trailing ";" leaves an
  // empty rest.
  const TCase cases[] = {
      {L"a;b;c", L"a", L"b;c"}, {L"a", L"a", L""}, {L"", L"", L""}, {L";b", L"", L"b"}, {L"a;", L"a", L""},
  };
  for (const TCase& c : cases) {
    std::wstring list = c.List;
    // The list is passed by reference and is shortened in place, so the test copies the case's
    // text first.
    EXPECT_EQ(filter.NextMask(list), c.Mask) << Shown(c.List);
    EXPECT_EQ(list, c.Rest) << Shown(c.List);
  }
}

}  // namespace
