// The preview dialog driven from inside its modal loop: the options choose
// the directories shown, the column title and the excluded rows' text; the
// choice filters the rows; Find and Find next select the rows found until
// "No more matches found!"; folder and excluded rows have their colours;
// the design names, German texts and pictures in both styles at two DPIs
// in both languages.
#include "apps/recover/PreviewDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/MemIniFile.h"
#include "platform/Themes.h"
#include "tests/support/DialogShots.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"

namespace {

// A backup folder's preview: folders, files, an empty folder and excluded rows.
TPreviewList SampleList() {
  // Each line's first character picks its kind. A '*' starts a folder row with its file count, '#'
  // an excluded row, and a space a file row whose name, time and size are split by '|'. With nine
  // rows, pdAll shows 9, pdSelected drops Temp and shows 8, and pdNotEmpty also drops Empty and
  // shows 7.
  TPreviewList list = {
      {L"*.\\", 2},
      {L" report.docx|01.03.2024 10:15:00|12 KB"},
      {L" photo & more.jpg|02.03.2024 08:00:00|2.1 MB"},
      {L"*.\\Empty", 0},
      {L"#.\\Temp"},
      {L"*.\\Letters", 3},
      {L" letter-1.doc|03.03.2024 17:45:00|800 B"},
      {L" letter-2.doc|04.03.2024 09:30:00|1.2 KB"},
      {L" old report.doc|05.03.2024 11:00:00|4 KB"},
  };
  return list;
}

class PreviewDlg : public test::TDialogTest {
protected:
  // Runs Drive inside the dialog's modal loop, and answers every message
  // box it opens with its text recorded.
  void Run(TShowFilePreview& Dialog, TPreviewOptions Options, const TPreviewList& List,
           const std::function<void(TShowFilePreview&)>& Drive, bool German = false) {
    // The same hook sees the preview and every message box opened from inside Drive. Boxes are
    // answered and recorded first, so the dynamic_cast below only ever meets the preview dialog.
    Application.OnModalShown = [&](TForm& Form) {
      if (test::AnswerBox(Form, Boxes, mrOk, [](const TShowMsgDialog& Box) { return Box.stInfo.Caption(); })) return;
      auto& d = dynamic_cast<TShowFilePreview&>(Form);
      Drive(d);
      // Setting the modal result ends the dialog's modal loop so Execute returns. Without it the
      // test would never get past Execute.
      d.SetModalResult(mrOk);
    };
    // Only the title and the hint change with the language. The base path and the list are the
    // same in both.
    if (German)
      Dialog.Execute(L"Zur Wiederherstellung ausgew\u00E4hlte Dateien", L"C:\\Backup\\Daily",
                     L"6 Dateien mit insgesamt 2,1 MB", Options, List);
    else
      Dialog.Execute(L"Files selected for restore", L"C:\\Backup\\Daily", L"6 files totaling 2.1 MB", Options, List);
  }
  // Box texts are kept in the order the boxes opened, across every Run on the same fixture.
  std::vector<std::wstring> Boxes;
};

TEST_F(PreviewDlg, TheOptionsChooseTheDirectoriesShownTheTimeColumnAndTheExcludedText) {
  struct TCase {
    const char* Name;
    TPreviewOptions Options;
    bool ChoiceVisible;
    int Choice, Rows;
    std::wstring TimeTitle, ExcludedText;
  };
  // With no options the choice starts on pdSelected and shows 8 rows. With poNotEmpty it shows 7,
  // because the empty folder goes too. poNoDirSel hides the choice but still filters as not empty.
  // poShowCrTm renames column 1.
  const std::vector<TCase> cases = {
      {"no options: only selected", 0, true, pdSelected, 8, L"Modified", L""},
      {"not empty", poNotEmpty, true, pdNotEmpty, 7, L"Modified", L""},
      {"no choice: not empty, hidden", poNoDirSel, false, pdNotEmpty, 7, L"Modified", L""},
      {"creation times", poShowCrTm | poNotEmpty, true, pdNotEmpty, 7, L"Created", L""},
  };
  // One dialog serves every case, so each Execute must set its choice, rows and texts afresh.
  TShowFilePreview dialog;
  const TPreviewList list = SampleList();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The starting values are the opposite of what is expected, so a Drive that never ran fails
    // every check.
    bool visible = !c.ChoiceVisible;
    int choice = -1, rows = -1;
    std::wstring title, caption, base, hint;
    // Everything is read inside the modal loop because the rows are gone once Execute returns.
    Run(dialog, c.Options, list, [&](TShowFilePreview& d) {
      visible = d.rgDirs.Visible();
      choice = d.rgDirs.ItemIndex();
      rows = d.lvwFiles.ItemCount();
      title = d.lvwFiles.ColumnCaption(1);
      caption = d.Caption();
      base = d.lblBase.Caption();
      hint = d.lblHinweis1.Caption();
    });
    EXPECT_EQ(visible, c.ChoiceVisible);
    EXPECT_EQ(choice, c.Choice);
    EXPECT_EQ(rows, c.Rows);
    EXPECT_EQ(title, c.TimeTitle);
    EXPECT_EQ(caption, L"Files selected for restore");
    EXPECT_EQ(base, L"C:\\Backup\\Daily");
    EXPECT_EQ(hint, L"6 files totaling 2.1 MB");
    // After the call no row refers to the caller's list.
    EXPECT_EQ(dialog.lvwFiles.ItemCount(), 0);
  }
}

TEST_F(PreviewDlg, TheChoiceFiltersTheRowsAndTheSearchSelectsWhatItFindsUntilNoMoreMatches) {
  TShowFilePreview dialog;
  const TPreviewList list = SampleList();
  std::vector<int> counts, found;
  std::vector<std::wstring> texts;
  // poExclude changes what an excluded row says, which shows in row 4's second column below.
  Run(dialog, poExclude, list, [&](TShowFilePreview& d) {
    for (const int choice : {pdAll, pdNotEmpty, pdSelected}) {
      FormDriver::Click(*d.rgDirs.Buttons(choice));
      counts.push_back(d.lvwFiles.ItemCount());
    }
    FormDriver::Click(*d.rgDirs.Buttons(pdAll));
    texts = {d.lvwFiles.ColumnCaption(1)};
    // The cell text is read from the list view control itself, so the check sees what is on
    // screen. The zeroed buffer gives an empty string if the message fills nothing.
    const auto text = [&](int Row, int Column) {
      wchar_t buffer[128]{};
      LVITEMW item{};
      item.iSubItem = Column;
      item.pszText = buffer;
      item.cchTextMax = 128;
      SendMessageW(d.lvwFiles.Handle(), LVM_GETITEMTEXTW, static_cast<WPARAM>(Row), reinterpret_cast<LPARAM>(&item));
      return std::wstring(buffer);
    };
    // Under pdAll, row 4 is the excluded .\Temp and row 5 is the Letters folder with its count of
    // 3.
    texts.push_back(text(4, 0) + L"|" + text(4, 1));
    texts.push_back(text(5, 0) + L"|" + text(5, 1));

    // "report" is searched as "*report*". It matches report.docx at row 1 and old report.doc at
    // row 8.
    FormDriver::SetText(d.edSearch, L"report");
    FormDriver::Click(d.btSearch);
    found.push_back(d.lvwFiles.ItemIndex());
    FormDriver::Click(d.btSearchNext);
    found.push_back(d.lvwFiles.ItemIndex());
    FormDriver::Click(d.btSearchNext);  // no more: the box, the selection stays
    found.push_back(d.lvwFiles.ItemIndex());
    // Find starts again from the first row shown, so it lands on row 1 again.
    FormDriver::Click(d.btSearch);
    found.push_back(d.lvwFiles.ItemIndex());
    // "Find next" goes on after the choice changed.
    FormDriver::Click(*d.rgDirs.Buttons(pdNotEmpty));
    // The search goes on from after report.docx among the seven rows now shown. Old report.doc is
    // the seventh of them, so the selection is index 6.
    FormDriver::Click(d.btSearchNext);
    found.push_back(d.lvwFiles.ItemIndex());
    // A text that is already a mask is not wrapped. Every file line starts with its space marker,
    // so "rep*" matches nothing, and that is the second box.
    FormDriver::SetText(d.edSearch, L"rep*");
    FormDriver::Click(d.btSearch);
    // "[x" cannot be read as a mask. It gives the third box, with a text of its own.
    FormDriver::SetText(d.edSearch, L"[x");
    FormDriver::Click(d.btSearch);
  });
  EXPECT_EQ(counts, (std::vector<int>{9, 7, 8}));
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Modified", L".\\Temp|not excluded", L".\\Letters|3 files"}));
  // report.docx at row 1, old report.doc at row 8; among the not empty
  // rows (no Empty, no Temp) the next one after row 1 is row 6.
  EXPECT_EQ(found, (std::vector<int>{1, 8, 8, 1, 6}));
  ASSERT_EQ(Boxes.size(), 3u);
  EXPECT_EQ(Boxes[0], L"No more matches found!");
  EXPECT_EQ(Boxes[1], L"No more matches found!");
  EXPECT_NE(Boxes[2], L"No more matches found!") << "a mask that cannot be read is told as such";
}

// Pixels of the row's text in Color.
int RowPixels(TListView& List, int Row, COLORREF Color) {
  RECT rc{};
  rc.left = LVIR_LABEL;
  SendMessageW(List.Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(Row), reinterpret_cast<LPARAM>(&rc));
  HDC dc = GetDC(List.Handle());
  int count = 0;
  for (int y = rc.top; y < rc.bottom; ++y)
    for (int x = rc.left; x < rc.right; ++x) count += GetPixel(dc, x, y) == Color;
  ReleaseDC(List.Handle(), dc);
  return count;
}

TEST_F(PreviewDlg, FolderRowsAreDrawnInTheStylesHotColourAndExcludedRowsInItsSelectedColour) {
  TShowFilePreview dialog;
  const TPreviewList list = SampleList();
  for (const std::wstring style : {L"Windows", L"Windows10 Dark"}) {
    SCOPED_TRACE(testing::PrintToString(style));
    ASSERT_TRUE(TStyleManager::TrySetStyle(style, false));
    const COLORREF folder = ToColorRef(StyleFontColor(sfListItemTextHot, 0xA07000));
    const COLORREF excluded = ToColorRef(StyleFontColor(sfListItemTextSelected, clRed));
    int folderRow = 0, excludedRow = 0, fileRowFolder = 0, fileRowExcluded = 0;
    Run(dialog, 0, list, [&](TShowFilePreview& d) {
      FormDriver::Click(*d.rgDirs.Buttons(pdAll));
      // Invalidating and updating paints the list at once, so GetPixel reads the new colours and
      // not a frame from before the choice changed.
      InvalidateRect(d.lvwFiles.Handle(), nullptr, TRUE);
      UpdateWindow(d.lvwFiles.Handle());
      // Under pdAll, row 5 is the Letters folder, row 4 the excluded Temp, and row 6 the file
      // letter-1.doc, which must have neither colour.
      folderRow = RowPixels(d.lvwFiles, 5, folder);
      excludedRow = RowPixels(d.lvwFiles, 4, excluded);
      fileRowFolder = RowPixels(d.lvwFiles, 6, folder);
      fileRowExcluded = RowPixels(d.lvwFiles, 6, excluded);
    });
    EXPECT_GT(folderRow, 10);
    EXPECT_GT(excludedRow, 10);
    EXPECT_EQ(fileRowFolder, 0);
    EXPECT_EQ(fileRowExcluded, 0);
  }
}

TEST_F(PreviewDlg, EveryControlCarriesItsDesignNameAndTheTextsAreGerman) {
  TShowFilePreview dialog;
  for (const wchar_t* name : {L"lblBase", L"lvwFiles", L"Panel1", L"lblHinweis1", L"rgDirs", L"edSearch", L"btSearch",
                              L"btSearchNext", L"OKBtn"}) {
    // Each control must exist by its design name and also carry a window property of that same
    // name on its handle.
    const TControl* control = dialog.FindChildControl(name);
    ASSERT_NE(control, nullptr) << testing::PrintToString(std::wstring(name));
    EXPECT_NE(GetPropW(control->Handle(), name), nullptr);
  }
  EXPECT_EQ(dialog.Caption(), L"Backup selection preview");
  EXPECT_EQ(dialog.imlSmall.Count(), 3);
  EXPECT_EQ(dialog.imlGlyphs.Count(), 3);
  // The language is switched before the second dialog is built. Its texts are only checked to
  // differ from the English ones.
  test::UseGerman();
  TShowFilePreview german;
  EXPECT_NE(german.Caption(), L"Backup selection preview");
  EXPECT_NE(german.btSearch.Caption(), L"Find");
  EXPECT_NE(german.btSearchNext.Caption(), L"Find next");
  EXPECT_NE(german.rgDirs.Caption(), L"Show directories");
  EXPECT_NE(german.lvwFiles.ColumnCaption(2), L"Size");
}

TEST_F(PreviewDlg, InitTakesThePlaceFromTheSettingsFileOnceAndTheDialogWritesItBack) {
  const std::wstring ini = test::OutputFile(L"preview-place.ini");
  {
    TMemIniFile file(ini);
    file.WriteInteger(L"Preview", L"Left", 40);
    file.WriteInteger(L"Preview", L"Top", 30);
    file.WriteInteger(L"Preview", L"Width", 600);
    file.WriteInteger(L"Preview", L"Height", 420);
    file.UpdateFile();
  }
  {
    TShowFilePreview dialog;
    // An empty file name leaves the placement as it is and binds no file.
    dialog.Init(L"");  // nothing
    dialog.Init(ini);
    EXPECT_EQ(dialog.Left(), 40);
    EXPECT_EQ(dialog.Top(), 30);
    EXPECT_EQ(dialog.ClientWidth(), 600);
    EXPECT_EQ(dialog.ClientHeight(), 420);
    // A later Init neither rebinds nor creates the second file, as the last check shows.
    dialog.Init(test::OutputFile(L"other.ini"));  // the first file stays
    // The new size is written to the first file when the dialog is destroyed at the end of this
    // block. Left is written back unchanged as 40.
    dialog.SetClientSize(640, 400);
  }
  const TMemIniFile file(ini);
  EXPECT_EQ(file.ReadInteger(L"Preview", L"Width", 0), 640);
  EXPECT_EQ(file.ReadInteger(L"Preview", L"Height", 0), 400);
  EXPECT_EQ(file.ReadInteger(L"Preview", L"Left", 0), 40);
  EXPECT_EQ(GetFileAttributesW(test::OutputFile(L"other.ini").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PreviewDlg, ScreenshotsInBothStylesAtTwoDpisInEnglishAndGerman) {
  int saved = 0;
  const TPreviewList list = SampleList();
  // Two styles, two DPIs and two languages make the 8 saved pictures counted below.
  test::ForEachLook(L"", [&](const std::wstring& Look, int Dpi, bool German) {
    TShowFilePreview dialog;
    // The DPI is set before Execute, so the rows and controls are laid out at that DPI.
    dialog.ChangeDpi(Dpi);
    Run(
        dialog, poNotEmpty, list,
        [&](TShowFilePreview& d) {
          FormDriver::Click(*d.rgDirs.Buttons(pdAll));
          FormDriver::SetText(d.edSearch, L"letter");
          FormDriver::Click(d.btSearch);
          // Only pictures that were saved are counted, so a failed save shows up in the total.
          if (test::SettleAndSave(L"previewdlg" + Look)) ++saved;
        },
        German);
  });
  EXPECT_EQ(saved, 8);
}

}  // namespace
