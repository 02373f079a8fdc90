#pragma once
// The rows of the zip page's file list without the window: the file lines
// of one folder as index arrays into the list (the virtual list view shows
// row i from the line at FileIndex()[i]), their sort by name, date or size,
// the header marks, and the texts and marks a row is drawn with. Nothing is
// kept per row beyond the two index arrays.
#include <string>

#include "apps/recover/CvFileList.h"

// The row marks of imlFileView: the kind of the line (link 2, folder 10,
// encrypted and compressed 8, encrypted 6, compressed 4, else 0) plus 1
// when the line is selected.
enum TRowMark {
  rmNotCheckedFile,
  rmHookCheckedFile,
  rmNotCheckedLink,
  rmHookCheckedLink,
  rmNotCheckedComp,
  rmHookCheckedComp,
  rmNotCheckedCrypt,
  rmHookCheckedCrypt,
  rmNotCheckedCryptComp,
  rmHookCheckedCryptComp,
  rmNotCheckedFolder,
  rmHookCheckedFolder,
};
// The icons of imlFileView by mark, and of imlHeader (0 ascending, 1 descending).
extern const wchar_t* const FileViewImageNames[12];
extern const wchar_t* const HeaderImageNames[2];

TRowMark RowMark(const TFileTransferInfo& Info);

// The columns of the list.
enum TRowColumn { rcName = 0, rcDate = 1, rcSize = 2 };

class TZipRows {
public:
  explicit TZipRows(TFileTransferList& List);

  // The file and link lines of the folder whose line is Data - 1 (0: no
  // rows), in list order; the header marks go back to "Name" ascending,
  // the sorted column stays.
  void ShowFolderFiles(int Data);
  void Clear();

  int RowCount() const { return static_cast<int>(FFileIndex.size()); }
  const TIndexArray& FileIndex() const { return FFileIndex; }
  const TIndexArray& UFileIndex() const { return FUFileIndex; }
  // The line of Row, -1 outside the rows.
  int Line(int Row) const;

  // The column of the last sort, and whether it sorted descending.
  int Column() const { return FColumn; }
  bool Reverse() const { return FReverse; }
  // The column showing a header image (HeaderImage() of it), -1 none.
  int MarkedColumn() const { return FMarkedColumn; }
  int HeaderImage() const { return FReverse ? 1 : 0; }

  // A click on a column's header: a second click on the sorted column
  // reverses the order, another column sorts ascending. False (nothing
  // changes) when there are no rows.
  bool ColumnClick(int Column);
  // Column := Column; the rows in list order, then sorted.
  void SortFileIndex(int Column);
  // Line A sorts before line B by the current column and direction.
  bool CompareEntries(int A, int B) const;

  // The texts of a row: the line's text, its time ("???" when it cannot be
  // written), its size.
  std::wstring NameText(int Row) const;
  std::wstring TimeText(int Row) const;
  std::wstring SizeText(int Row) const;
  TRowMark Mark(int Row) const;
  // The hint over a row: "Restore to: " + the destination under Target,
  // empty for a line that is not a file.
  std::wstring HintText(int Row, const std::wstring& Target) const;
  // The F11 text of a row: "File: <name> - Selected!" or "... - Not selected!".
  std::wstring RowInfoText(int Row) const;

  // The line under the mouse at the previous move (-1: none): a hint shows
  // only from the second move over the same row. Returns true when the
  // hint may show for the line under the mouse now (Line -1: no row).
  bool MouseOverLine(int Line);

private:
  void QuickSortIndex(int Left, int Right);

  TFileTransferList& FList;
  TIndexArray FFileIndex;
  TIndexArray FUFileIndex;
  int FColumn = rcName;
  bool FReverse = false;
  int FMarkedColumn = rcName;
  int FLastFileIndex = -1;
};
