// What the preview dialog does with its list, by tables: the rows each
// choice of directories shows, what a row shows, and where a search lands.
#include "apps/recover/PreviewDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Masks.h"

namespace {

// Folders with files, an empty folder, an excluded folder and an excluded file.
const TPreviewList kList = {
    {L"*.\\", 2},                               // 0
    {L" a.txt|01.03.2024 10:15:00|12 KB"},      // 1
    {L" report.doc|02.03.2024 08:00:00|2 MB"},  // 2
    {L"*.\\empty", 0},                          // 3
    {L"#.\\skipped"},                           // 4
    {L"*.\\docs", 1},                           // 5
    {L" notes.md|03.03.2024 17:45:00|800 B"},   // 6
    {L"# old.bak"},                             // 7
};

TEST(PreviewList, EachChoiceOfDirectoriesShowsItsRows) {
  struct TCase {
    const char* Name;
    TPreviewList List;
    TPreviewDirs Dirs;
    std::vector<int> Shown;
  };
  // An empty line counts as a file line and so always shows. A list with no excluded lines loses
  // nothing under pdSelected.
  const std::vector<TCase> cases = {
      {"All: every line", kList, pdAll, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"Only selected: no excluded line", kList, pdSelected, {0, 1, 2, 3, 5, 6}},
      {"Only not empty: no excluded line, no folder with count 0", kList, pdNotEmpty, {0, 1, 2, 5, 6}},
      {"Only selected without excluded lines: every line", {{L"*.\\", 1}, {L" a|t|s"}}, pdSelected, {0, 1}},
      {"an empty list", {}, pdNotEmpty, {}},
      {"an empty line is a file line", {{L""}, {L"*.\\x", 0}}, pdNotEmpty, {0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FilterPreviewList(c.List, c.Dirs), c.Shown);
  }
}

TEST(PreviewList, ASearchWrapsItsTextInStarsAndGoesOnFromWhereItStopped) {
  // One search after the other on the same list; "Find" starts at row 0,
  // "Find next" goes on.
  struct TStep {
    const char* Name;
    TPreviewDirs Dirs;
    std::wstring Text;
    bool Restart;
    int Row;
  };
  const std::vector<TStep> steps = {
      {"a name anywhere in the line", pdAll, L"report", true, 2},
      {"no further match", pdAll, L"report", false, -1},
      {"still none after the end", pdAll, L"report", false, -1},
      {"Find starts again", pdAll, L"report", true, 2},
      {"without regard to case", pdAll, L"REPORT", true, 2},
      {"the time text", pdAll, L"10:15", true, 1},
      {"the size text", pdAll, L"800 B", true, 6},
      {"a mask of its own is not wrapped: the marker comes first", pdAll, L"rep*", true, -1},
      {"a mask over the whole line", pdAll, L" rep*", true, 2},
      {"folder lines by their marker", pdAll, L"[*]*", true, 0},
      {"the choice changed: the rows shown count, the empty folder is gone", pdNotEmpty, L"[*]*", false, 3},
      {"past the last folder", pdNotEmpty, L"[*]*", false, -1},
      {"an excluded line is found where it shows", pdAll, L"old", true, 7},
      {"and not where it does not", pdSelected, L"old", true, -1},
  };
  // The search position is kept from step to step, as a dialog keeps it between clicks. A step
  // that restarts sets it back to 0.
  int findIndex = 0;
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Name);
    const std::vector<int> shown = FilterPreviewList(kList, s.Dirs);
    if (s.Restart) findIndex = 0;
    // The row found is a position among the rows shown, not an index into kList. After a folder
    // hit at position 0, pdNotEmpty shows rows 0, 1, 2, 5 and 6, so the next folder is .\docs at
    // position 3.
    const int row = FindPreviewRow(kList, shown, PreviewSearchMask(s.Text), findIndex);
    EXPECT_EQ(row, s.Row);
    if (row >= 0)
      EXPECT_EQ(findIndex, row + 1);
    else
      EXPECT_EQ(findIndex, static_cast<int>(shown.size()));
  }
  // A text with no mask characters is wrapped in stars. A text with '?' is used as the mask it
  // already is.
  EXPECT_EQ(PreviewSearchMask(L"a.txt"), L"*a.txt*");
  EXPECT_EQ(PreviewSearchMask(L"a?.txt"), L"a?.txt");
  // A mask that cannot be read is told, whatever is left to search.
  int at = 0;
  // The mask is read before any row is compared, so an unreadable one throws even with rows left
  // to search.
  EXPECT_THROW(FindPreviewRow(kList, FilterPreviewList(kList, pdAll), PreviewSearchMask(L"[abc"), at), EMaskException);
  at = 100;
  // Starting past the end of an empty list of shown rows still throws.
  EXPECT_THROW(FindPreviewRow(kList, {}, L"*[x*", at), EMaskException);
}

TEST(PreviewList, ARowShowsItsNameAndWhatItsKindHas) {
  struct TCase {
    const char* Name;
    TPreviewLine Line;
    bool Exclude;
    std::vector<std::wstring> Texts;
    int Image;
  };
  const std::vector<TCase> cases = {
      {"a folder with no files", {L"*.\\empty", 0}, false, {L".\\empty", L"No files"}, piFolder},
      {"a folder with one file", {L"*.\\docs", 1}, false, {L".\\docs", L"1 file"}, piFolder},
      {"a folder with files", {L"*.\\", 25}, false, {L".\\", L"25 files"}, piFolder},
      {"an excluded row", {L"#.\\skipped"}, false, {L".\\skipped", L"excluded"}, piExcluded},
      {"an excluded row of a list of what is not excluded",
       {L"# a.bak"},
       true,
       {L" a.bak", L"not excluded"},
       piExcluded},
      {"a file", {L" a.txt|01.03.2024 10:15:00|12 KB"}, false, {L"a.txt", L"01.03.2024 10:15:00", L"12 KB"}, piFile},
      {"a size with a bar in it keeps the rest", {L" a|t|1|2"}, false, {L"a", L"t", L"1|2"}, piFile},
      {"a file without fields", {L" a.txt"}, false, {L"a.txt", L"", L""}, piFile},
      {"an empty line", {L""}, false, {L"", L"", L""}, piFile},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A file line is split at its first two bars only, so a size containing '|' keeps the rest.
    // Fields that are missing come back empty.
    const TListRow row = PreviewRow(c.Line, c.Exclude);
    EXPECT_EQ(row.Texts, c.Texts);
    EXPECT_EQ(row.ImageIndex, c.Image);
  }
}

}  // namespace
