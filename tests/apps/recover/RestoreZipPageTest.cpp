// The zip page of CorvaneRecover's main window in this process: an archive
// of the command line listed into the tree and the file list, the rows in
// every mark a file can show, and pictures of both styles at two dpi,
// English and German.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "apps/recover/RecoverProgram.h"
#include "apps/recover/RestoreMain.h"
#include "platform/Forms.h"
#include "platform/Themes.h"
#include "tests/support/AccessibleName.h"
#include "tests/support/DialogShots.h"
#include "tests/support/MemoryBitmap.h"
#include "tests/support/TestSupport.h"

// An archive with a folder of eight files (the marks) and one of two
// (RestoreZipPageArchive.cpp).
std::wstring MarksArchive();

namespace {

bool PumpUntil(const std::function<bool()>& Done) {
  for (int i = 0; i < 1000 && !Done(); ++i) {
    Application.ProcessMessages();
    Sleep(10);
  }
  return Done();
}

TEST(ZipPage, ListsTheArchiveOfTheCommandLineAndShowsEveryMark) {
  const std::wstring zip = MarksArchive();
  int saved = 0;
  test::ForEachLook(L"recover-zip-page", [&](const std::wstring& Name, int Dpi, bool German) {
    TMainForm form(SettleRecoverStart({zip}));
    form.ChangeDpi(Dpi);
    form.Show();
    ASSERT_TRUE(PumpUntil([&] { return form.tvFiles.Count() == 3; }));
    EXPECT_EQ(form.pcMain.ActivePage(), &form.tsZipArchive);
    EXPECT_EQ(form.tvFiles.TopItem(0)->Text(), L"marks.zip (0+10)");
    // A screen reader names the archive's box by its hint, not by the path it holds.
    EXPECT_EQ(test::AccessibleName(form.edZipArchive.Handle()), German ? L"Zip-Archiv" : L"Zip archive");

    // The documents, with the kinds of each mark given to their lines.
    TTreeNode* documents = form.tvFiles.TopItem(0)->Item(0);
    form.tvFiles.SetSelected(documents);
    Application.ProcessMessages();
    ASSERT_EQ(form.lvFiles.ItemCount(), 8);
    for (int row = 0; row < 8; ++row) {
      TFileTransferInfo& line = form.ZipFileList.GetFileTransferInfo(form.ZipRows().Line(row));
      line.Compressed = (row / 2) % 2 == 1;
      line.Encrypted = row >= 4;
      line.IsSelected = row % 2 == 1;
    }
    form.lvFiles.UpdateItems(0, 7);
    const int marks[] = {rmNotCheckedFile,  rmHookCheckedFile,  rmNotCheckedComp,      rmHookCheckedComp,
                         rmNotCheckedCrypt, rmHookCheckedCrypt, rmNotCheckedCryptComp, rmHookCheckedCryptComp};
    for (int row = 0; row < 8; ++row) EXPECT_EQ(form.ZipRows().Mark(row), marks[row]) << row;
    // Dates in the user's regional format (the test session's is English,
    // United States), also while the program speaks German.
    EXPECT_EQ(form.ZipRows().TimeText(0), L"12/13/2026 8:00:08 AM");
    form.ShowSelectCount();
    EXPECT_EQ(form.lbCount.Caption().substr(0, 2), L"6 ");
    if (test::SettleAndSave(Name)) ++saved;

    // The selected folder reads in the dark style: its name in the style's
    // selection colours, whether or not the tree has the focus.
    if (!StyleServices().IsSystemStyle()) {
      const TCustomStyleServices::TSelectionColors selection =
          StyleServices().SelectionColors(GetFocus() == form.tvFiles.Handle());
      test::TMemoryBitmap tree(form.tvFiles.Width(), form.tvFiles.Height());
      SendMessageW(form.tvFiles.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(tree.DC()), PRF_CLIENT);
      const RECT node = documents->DisplayRect(true);
      EXPECT_GT(tree.Count(node, ToColorRef(selection.Background)), 0) << "the selection's colour";
      EXPECT_GT(tree.Count(node, ToColorRef(selection.Text)), 0) << "the folder's name on it";
    }

    // The sizes stand at the right of their column, under its right-aligned
    // header: the text of the first row's size ends in the column's last
    // few pixels.
    {
      test::TMemoryBitmap list(form.lvFiles.Width(), form.lvFiles.Height());
      SendMessageW(form.lvFiles.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(list.DC()), PRF_CLIENT);
      const RECT row = form.lvFiles.ItemRect(0);
      const int left = form.lvFiles.ColumnWidth(0) + form.lvFiles.ColumnWidth(1);
      const int right = left + form.lvFiles.ColumnWidth(2);
      const COLORREF background = list.At(right - 1, (row.top + row.bottom) / 2);
      int first = right, last = left;
      for (int y = row.top; y < row.bottom; ++y)
        for (int x = left; x < right; ++x)
          if (list.At(x, y) != background) {
            first = std::min(first, x);
            last = std::max(last, x);
          }
      EXPECT_FALSE(form.ZipRows().SizeText(0).empty());
      EXPECT_GT(last, right - ScaleFrom96(12, Dpi)) << "the size ends at the column's right";
      EXPECT_GT(first, left + ScaleFrom96(12, Dpi)) << "not at its left";
    }

    // A press on a row's mark toggles its file, one pixel right of the mark
    // only selects the row: the mark's width follows the dpi.
    const RECT first = form.lvFiles.ItemRect(0);
    const int middle = (first.top + first.bottom) / 2;
    const int markEdge = ScaleFrom96(34, Dpi);
    form.lvFilesMouseDown(markEdge + 1, middle);
    EXPECT_EQ(form.ZipRows().Mark(0), rmNotCheckedFile);
    form.lvFilesMouseDown(markEdge, middle);
    EXPECT_EQ(form.ZipRows().Mark(0), rmHookCheckedFile);
    EXPECT_EQ(form.lbCount.Caption().substr(0, 2), L"7 ");

    // The restore target of a row comes up from the second move over it,
    // pointing below the row's text.
    form.lvFilesMouseMove(5, middle, 0);
    EXPECT_FALSE(form.bhFiles.ShowingHint());
    form.lvFilesMouseMove(6, middle, 0);
    EXPECT_TRUE(form.bhFiles.ShowingHint());
    EXPECT_EQ(form.bhFiles.Description(), (German ? L"Wiederherstellen nach: " : L"Restore to: ") +
                                              form.cbTarget.Text() + L"\\documents\\report-0.txt");
    POINT bottom{first.left, first.bottom};
    ClientToScreen(form.lvFiles.Handle(), &bottom);
    EXPECT_EQ(form.bhFiles.HintPoint().y, bottom.y);
    EXPECT_GT(form.bhFiles.HintPoint().x, bottom.x);
    form.lvFilesMouseLeave();
    EXPECT_FALSE(form.bhFiles.ShowingHint());

    // A press on the selected node's image toggles the folder (its size
    // follows the dpi); on its text it only shows the folder's files.
    TTreeNode* photos = form.tvFiles.TopItem(0)->Item(1);
    form.tvFiles.SetSelected(photos);
    const RECT image = photos->ImageRect();
    EXPECT_EQ(image.right - image.left, ScaleFrom96(16, Dpi));
    const RECT text = photos->DisplayRect(true);
    form.tvFilesMouseDown(mbLeft, text.left + 2, (text.top + text.bottom) / 2);
    EXPECT_EQ(photos->ImageIndex(), nmAll);
    form.tvFilesMouseDown(mbLeft, image.right - 1, (image.top + image.bottom) / 2);
    EXPECT_EQ(photos->ImageIndex(), nmNone);
    EXPECT_EQ(form.lvFiles.ItemCount(), 2);
    form.Hide();
  });
  EXPECT_EQ(saved, 8);
}

}  // namespace
