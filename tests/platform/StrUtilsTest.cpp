// The buffer search of the find dialog: directions from the selection,
// case, whole words, and searches that find nothing.
#include "platform/StrUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Used as the expected result when nothing is found.
constexpr size_t npos = std::wstring_view::npos;

// With soDown the search starts at the selection's end; without it the search goes backwards, and
// a match must end no later than the selection start. For example, from 27 the "error" at 22,
// which ends at 27, is found. With selection 0,5 going down, the search starts at 5, skipping the
// match at 0 and finding 22.
TEST(SearchBufTest, FindsFromTheSelectionInTheDirectionAndWithTheOptionsAsked) {
  //                       0         1         2         3         4
  //                       0123456789012345678901234567890123456789012345
  const std::wstring buf = L"Error in log; another error, errors: ERROR.";
  // SelStart and SelLength describe the current selection. Expected is the index of the match in
  // buf, or npos.
  struct TCase {
    const char* Name;
    size_t SelStart, SelLength;
    std::wstring Text;
    TStringSearchOptions Options;
    size_t Expected;
  };
  const TCase cases[] = {
      {"down from the start, any case", 0, 0, L"error", soDown, 0},
      {"down past the selected match", 0, 5, L"error", soDown, 22},
      {"down with case", 0, 0, L"error", soDown | soMatchCase, 22},
      {"down, whole word skips \"errors\"", 23, 5, L"error", soDown | soWholeWord, 37},
      {"down, whole word and case", 0, 0, L"ERROR", soDown | soWholeWord | soMatchCase, 37},
      {"down, nothing after the last", 37, 5, L"error", soDown, npos},
      {"up from the end finds the last", 43, 0, L"error", 0, 37},
      {"up from a match finds the one before", 37, 5, L"error", 0, 29},
      {"up, whole word skips \"errors\"", 37, 5, L"error", soWholeWord, 22},
      {"up, a match may end where the selection begins", 27, 0, L"error", soMatchCase, 22},
      {"up, nothing before the first", 0, 5, L"error", 0, npos},
      {"a word within a word is no whole word", 0, 0, L"other", soDown | soWholeWord, npos},
      {"the same text inside a word is found without the option", 0, 0, L"other", soDown, 16},
      {"an empty search text finds nothing", 0, 0, L"", soDown, npos},
      {"a search text longer than the buffer", 0, 0, buf + L"!", soDown, npos},
      {"a selection beyond the buffer", 50, 0, L"error", soDown, npos},
  };
  // SCOPED_TRACE adds the case name to any failure, since all cases share one EXPECT.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SearchBuf(buf, c.SelStart, c.SelLength, c.Text, c.Options), c.Expected);
  }
  // Letters beyond ASCII compare without regard to case too.
  EXPECT_EQ(SearchBuf(L"Gr\u00FC\u00DFe, GR\u00DC\u00DFE", 1, 0, L"gr\u00FC\u00DFe", soDown), 7u);
}

}  // namespace
