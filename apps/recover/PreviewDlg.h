#pragma once
// The preview of a restore: the folders and files a restore would take,
// without restoring anything. The rows are the caller's preview list
// (PreviewList.h), shown through an owner-data list, so a list of many
// thousand lines costs nothing until its rows are painted. Folder rows can
// be filtered, rows are searched by a mask, and folder and excluded rows
// have colours of their own.
//
// What the dialog does with the list (which rows show, what a row shows,
// which row a search finds) are plain functions below, tested without the
// window.
#include <windows.h>

#include <string>
#include <vector>

#include "apps/recover/PreviewList.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

// The choices of "Show directories", in the order of its items.
enum TPreviewDirs { pdAll, pdSelected, pdNotEmpty };

// The images of the rows, in the order of imlSmall.
enum TPreviewImage { piFile, piFolder, piExcluded };

// The positions in List of the rows shown for Dirs, in order: all lines;
// every line not marked excluded; or those, less the folders whose count
// is 0.
std::vector<int> FilterPreviewList(const TPreviewList& List, TPreviewDirs Dirs);

// The mask a search text stands for: the text in stars unless it holds a
// "*" or a "?" itself.
std::wstring PreviewSearchMask(const std::wstring& Text);

// The first of the rows Shown (positions in List) from row FindIndex on
// whose stored line, marker and "|" fields included, matches Mask (a to z
// without regard to case); -1 when none does. FindIndex ends one past the
// last row tested. A mask that cannot be read raises EMaskException.
int FindPreviewRow(const TPreviewList& List, const std::vector<int>& Shown, const std::wstring& Mask, int& FindIndex);

// What the list shows for Line: the name, then for a folder its count, for
// an excluded row "excluded" ("not excluded" when the list names what is
// not excluded), for a file its time and size; and the row's image.
TListRow PreviewRow(const TPreviewLine& Line, bool Exclude);

class TShowFilePreview : public TForm {
public:
  TShowFilePreview();
  ~TShowFilePreview() override;

  // Shows AFL modally; the list must live until the call returns.
  void Execute(const std::wstring& ATitle, const std::wstring& Base, const std::wstring& Hint, TPreviewOptions AOptions,
               const TPreviewList& AFL);
  // Once, when AIniName is not empty: the window's place and size from the
  // section "Preview" of that settings file; they are written back there
  // when the dialog goes.
  void Init(const std::wstring& AIniName);

  // The rows shown for the choice of rgDirs; with KeepVisible 0 or more
  // that row is scrolled into view (partly is enough).
  void FilterList(int KeepVisible);
  // The next row from FindIndex on that matches the search text, or -1.
  int FindNext();
  void ArrangeColumns();

  // The positions in the list of the rows shown.
  const std::vector<int>& ShownLines() const { return FileIndex; }
  int ShownCount() const { return FileCount; }

  // Declared before the controls that show their pictures.
  TSVGIconImageList imlSmall{this, 16};
  TSVGIconImageList imlGlyphs{this, 24};

  TStaticText lblBase;
  TPanel Panel1;
  TLabel lblHinweis1;
  TRadioGroup rgDirs;
  TLabeledEdit edSearch;
  TLmButton btSearch;
  TLmButton btSearchNext;
  TLmButton OKBtn;
  TListView lvwFiles;

private:
  void FormCreate();
  void FormDestroy();
  void FormShow();
  void FormResize();
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
  void rgDirsClick();
  void lvwFilesData(int Index, TListRow& Row);
  void lvwFilesCustomDrawItem(int Index, TListItemDraw& Draw);
  void btSearchClick();
  void btSearchNextClick();

  std::wstring FIniName;
  const TPreviewList* FileList = nullptr;
  std::vector<int> FileIndex;
  int FindIndex = 0;
  int FileCount = 0;
  bool ShowCrTm = false;
  bool Exclude = false;
};
