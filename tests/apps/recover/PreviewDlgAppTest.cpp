// The preview dialog in a process of its own (the dialog review helper's
// "preview" of a made-up backup folder), driven from here by the names of
// its controls: the choice of directories filters the rows, Find and Find
// next select the reports one after the other until "No more matches
// found!", Find starts again; pictures in both styles and languages.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tools/driver/AppDriver.h"

namespace {

using driver::TAppProcess;
using driver::TAppWindow;
using test::WaitFor;

std::wstring DemoOut() { return test::OutputFile(L"preview-demo.txt"); }

std::wstring DemoCommand(const std::wstring& Switches, const std::wstring& Arguments) {
  DeleteFileW(DemoOut().c_str());
  return L"\"" + test::Env(L"CORVANE_DIALOG_DEMO") + L"\" " + Switches + L" /out:\"" + DemoOut() + L"\" preview " +
         Arguments;
}

std::wstring ResultLine() {
  std::wstring line = test::ReadUtf8File(DemoOut());
  while (!line.empty() && (line.back() == L'\n' || line.back() == L'\r')) line.pop_back();
  return line;
}

// Four folders of two files (the second a report), the third one empty,
// the fourth followed by an excluded row:
//   0 .\  1 file-0  2 report 0  3 Folder 1  4 file-0  5 report 1
//   6 Folder 2 (empty)  7 Folder 3  8 file-0  9 report 3  10 Folder 3\Temp (excluded)
TEST(PreviewDlgApp, TheChoiceFiltersTheRowsAndTheSearchGoesThroughTheReportsUntilNoMoreMatches) {
  TAppProcess demo(DemoCommand(L"", L"4 2"));
  const TAppWindow dialog = demo.WaitForWindow(L"Files selected for restore");
  // Without options: "Only selected".
  EXPECT_EQ(dialog.ListCount(L"lvwFiles"), 10);
  EXPECT_EQ(dialog.ListItemText(L"lvwFiles", 6, 1), L"No files");
  EXPECT_EQ(dialog.ListItemText(L"lvwFiles", 9, 2), L"23 KB");
  dialog.ClickCaption(L"All");
  EXPECT_TRUE(WaitFor([&] { return dialog.ListCount(L"lvwFiles") == 11; }));
  EXPECT_EQ(dialog.ListItemText(L"lvwFiles", 10, 1), L"excluded");
  dialog.ClickCaption(L"Only not empty");
  EXPECT_TRUE(WaitFor([&] { return dialog.ListCount(L"lvwFiles") == 9; }));
  EXPECT_EQ(dialog.ListItemText(L"lvwFiles", 6, 0), L".\\Folder 3");

  // The reports at rows 2, 5 and 8 of the rows not empty.
  dialog.SetText(L"edSearch", L"report");
  std::vector<int> found;
  for (const wchar_t* button : {L"btSearch", L"btSearchNext", L"btSearchNext"}) {
    const int before = found.empty() ? -1 : found.back();
    dialog.Click(button);
    EXPECT_TRUE(WaitFor([&] {
      const std::vector<int> selected = dialog.ListSelected(L"lvwFiles");
      return selected.size() == 1 && selected[0] != before;
    }));
    const std::vector<int> selected = dialog.ListSelected(L"lvwFiles");
    found.push_back(selected.empty() ? -1 : selected[0]);
  }
  EXPECT_EQ(found, (std::vector<int>{2, 5, 8}));
  dialog.Click(L"btSearchNext");
  const TAppWindow box = demo.WaitForControl(L"stInfo");
  EXPECT_EQ(box.Text(L"stInfo"), L"No more matches found!");
  box.SaveScreenshot(L"previewdlg-app-no-more-matches");
  box.Close();
  box.WaitGone();
  EXPECT_EQ(dialog.ListSelected(L"lvwFiles"), std::vector<int>{8});
  // "Find" starts again from the first row.
  dialog.Click(L"btSearch");
  EXPECT_TRUE(WaitFor([&] { return dialog.ListSelected(L"lvwFiles") == std::vector<int>{2}; }));
  // "rep*" matches no stored line: every line starts with its marker.
  dialog.SetText(L"edSearch", L"rep*");
  dialog.Click(L"btSearch");
  const TAppWindow none = demo.WaitForControl(L"stInfo");
  EXPECT_EQ(none.Text(L"stInfo"), L"No more matches found!");
  none.Close();
  none.WaitGone();

  dialog.Click(L"OKBtn");
  EXPECT_EQ(demo.WaitForExit(), 0u);
  EXPECT_EQ(ResultLine(), L"2\t9");
}

TEST(PreviewDlgApp, PicturesInBothStylesAndLanguagesWithAThousandFolders) {
  struct TCase {
    const char* Name;
    std::wstring Switches, Picture, Caption;
  };
  const std::vector<TCase> cases = {
      {"default, English", L"", L"previewdlg-app-default-en", L"Files selected for restore"},
      {"dark, German", L"/dark /lang:de", L"previewdlg-app-dark-de", L"Files selected for restore"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Not empty at start (option 2); 1000 folders of 100 files.
    TAppProcess demo(DemoCommand(c.Switches, L"1000 100 2"));
    const TAppWindow dialog = demo.WaitForWindow(c.Caption);
    const int notEmpty = dialog.ListCount(L"lvwFiles");
    EXPECT_EQ(notEmpty, 1000 - 333 + 667 * 100);
    dialog.SetText(L"edSearch", L"report 4.docx");
    dialog.Click(L"btSearch");
    EXPECT_TRUE(WaitFor([&] { return dialog.ListSelected(L"lvwFiles").size() == 1; }));
    EXPECT_FALSE(dialog.SaveScreenshot(c.Picture).empty());
    dialog.Click(L"OKBtn");
    EXPECT_EQ(demo.WaitForExit(), 0u);
  }
}

}  // namespace
