/*
 * Implements the restore preview. Plain functions decide which lines of the caller's preview list
 * are shown, what each row shows and which row a search finds, and TShowFilePreview connects them
 * to an owner-data list view. Execute points FileList at the caller's list and sets the options,
 * then ShowModal raises FormShow, which builds FileIndex through FilterList. The list view then
 * asks lvwFilesData and lvwFilesCustomDrawItem for each painted row by its position in FileIndex.
 * FileList, FileIndex and FileCount are shared by all handlers and are emptied again before
 * Execute returns, while Init and FormDestroy read and write the window's place in one settings
 * section.
 */
#include "apps/recover/PreviewDlg.h"

#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Gettext.h"
#include "platform/Masks.h"
#include "platform/MemIniFile.h"
#include "platform/Themes.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"

namespace {

// Indexes into imlGlyphs.
enum TGlyph { giOk, giFind, giFindNext };

// The first character of a line marks a folder row with kFolderMark and an excluded row with
// kExcludedMark; any other character, such as the blank of file rows, marks a file.
constexpr wchar_t kFolderMark = L'*';
constexpr wchar_t kExcludedMark = L'#';

// The colour of folder rows when the style gives none: a dark cyan.
constexpr TColor kFolderColor = 0xA07000;

// The section in which Init reads and FormDestroy writes the window's place and client size.
const wchar_t kSection[] = L"Preview";

bool IsFolder(const TPreviewLine& Line) { return !Line.Text.empty() && Line.Text[0] == kFolderMark; }

bool IsExcluded(const TPreviewLine& Line) { return !Line.Text.empty() && Line.Text[0] == kExcludedMark; }

// The text up to the next "|" from Pos on; Pos ends behind that "|", or
// at the end.
std::wstring NextField(const std::wstring& Text, size_t& Pos) {
  // A Pos at or past the end gives an empty field and leaves Pos as it is, so fields missing at
  // the end come out empty.
  if (Pos >= Text.size()) return {};
  // For "a|b|c" from Pos 0: "a" with Pos 2, then "b" with Pos 4, then with no bar left the rest
  // "c" with Pos 5; a fourth call gives "".
  const size_t bar = Text.find(L'|', Pos);
  std::wstring field = Text.substr(Pos, bar == std::wstring::npos ? std::wstring::npos : bar - Pos);
  Pos = bar == std::wstring::npos ? Text.size() : bar + 1;
  return field;
}

}  // namespace

// For the lines folder (Count 3), excluded, file and folder (Count 0), pdSelected gives 0, 2, 3
// and pdNotEmpty gives 0, 2.
std::vector<int> FilterPreviewList(const TPreviewList& List, TPreviewDirs Dirs) {
  std::vector<int> shown;
  shown.reserve(List.size());
  for (size_t i = 0; i < List.size(); ++i) {
    const TPreviewLine& line = List[i];
    bool show = true;
    if (Dirs == pdSelected)
      show = !IsExcluded(line);
    else if (Dirs == pdNotEmpty)
      show = IsFolder(line) ? line.Count != 0 : !IsExcluded(line);
    if (show) shown.push_back(static_cast<int>(i));
  }
  return shown;
}

std::wstring PreviewSearchMask(const std::wstring& Text) {
  // "report" becomes "*report*", which matches it anywhere in the stored line; "rep?rt" stays as
  // it is and so must match the whole stored line, its leading marker included.
  return Text.find_first_of(L"*?") == std::wstring::npos ? L"*" + Text + L"*" : Text;
}

int FindPreviewRow(const TPreviewList& List, const std::vector<int>& Shown, const std::wstring& Mask, int& FindIndex) {
  // A mask that cannot be read is told even when no row is left to test.
  MatchesMask(L"", Mask);
  const int count = static_cast<int>(Shown.size());
  // A FindIndex below 0 or at the end of Shown returns -1 at once and is left unchanged.
  while (FindIndex >= 0 && FindIndex < count) {
    // FindIndex moves past each row as it is tested, so the next call starts behind a hit: with a
    // match at row 2 of five, the call returns 2 and leaves FindIndex at 3.
    const int row = FindIndex++;
    const auto line = static_cast<size_t>(Shown[static_cast<size_t>(row)]);
    // A position beyond the list is passed over, not read.
    if (line < List.size() && MatchesMask(List[line].Text, Mask)) return row;
  }
  return -1;
}

TListRow PreviewRow(const TPreviewLine& Line, bool Exclude) {
  TListRow row;
  row.ImageIndex = IsFolder(Line) ? piFolder : IsExcluded(Line) ? piExcluded : piFile;
  // Reading starts behind the marker. For " a.txt|t|12" the name is "a.txt", the second field "t"
  // and the rest "12", so a file row always gets three texts.
  size_t pos = Line.Text.empty() ? 0 : 1;
  row.Texts.push_back(NextField(Line.Text, pos));
  if (row.ImageIndex == piFolder) {
    row.Texts.push_back(CountText(_(L"No files"), _(L"1 file"), _(L"%u files"), Line.Count, true));
  } else if (row.ImageIndex == piExcluded) {
    row.Texts.push_back(Exclude ? _(L"not excluded") : _(L"excluded"));
  } else {
    row.Texts.push_back(NextField(Line.Text, pos));
    // With fewer than two bars, pos is already at the end and the size text is empty.
    row.Texts.push_back(Line.Text.substr(pos));
  }
  return row;
}

TShowFilePreview::TShowFilePreview()
    : TForm({.Caption = N_(L"Backup selection preview"),
             .ClientWidth = 560,
             .ClientHeight = 480,
             .BorderIcons = biSystemMenu | biMaximize,
             .Position = poOwnerFormCenter,
             .KeyPreview = true}),
      lblBase(this, {.Name = L"lblBase", .Height = 21, .Align = alTop}),
      Panel1(this, {.Name = L"Panel1", .Height = 150, .Align = alBottom}),
      lblHinweis1(&Panel1, {.Name = L"lblHinweis1",
                            .Left = 8,
                            .Top = 6,
                            .Width = 544,
                            .Height = 18,
                            .Anchors = akLeft | akTop | akRight}),
      rgDirs(&Panel1,
             {.Name = L"rgDirs", .Left = 8, .Top = 28, .Width = 420, .Height = 46, .Caption = N_(L"Show directories")}),
      edSearch(&Panel1, {.Name = L"edSearch", .Left = 8, .Top = 110, .Width = 200, .Height = 23},
               N_(L"Search for matching file or directory")),
      btSearch(&Panel1,
               {.Name = L"btSearch", .Left = 216, .Top = 108, .Width = 100, .Height = 36, .Caption = N_(L"Find")}),
      btSearchNext(
          &Panel1,
          {.Name = L"btSearchNext", .Left = 322, .Top = 108, .Width = 120, .Height = 36, .Caption = N_(L"Find next")}),
      OKBtn(&Panel1, {.Name = L"OKBtn",
                      .Left = 452,
                      .Top = 108,
                      .Width = 100,
                      .Height = 36,
                      .Caption = N_(L"OK"),
                      .Anchors = akTop | akRight}),
      lvwFiles(this, {.Name = L"lvwFiles", .Align = alClient},
               {.Columns = {{N_(L"Name"), 170}, {N_(L"Modified"), 120}, {N_(L"Size"), 70, taRightJustify}},
                .RowSelect = true,
                .HideSelection = false,
                .ReadOnly = true,
                .OwnerData = true}) {
  // Paths and hints are shown as they are: an "&" is an ampersand.
  SetWindowLongPtrW(lblBase.Handle(), GWL_STYLE,
                    GetWindowLongPtrW(lblBase.Handle(), GWL_STYLE) | SS_NOPREFIX | SS_SUNKEN | SS_CENTERIMAGE);
  SetWindowLongPtrW(lblHinweis1.Handle(), GWL_STYLE, GetWindowLongPtrW(lblHinweis1.Handle(), GWL_STYLE) | SS_NOPREFIX);
  lblHinweis1.SetAutoSize(false);
  // The strip at the bottom comes last in the tab order, as it is seen.
  Panel1.SetTabOrder(ControlCount());
  Panel1.SetBevelOuter(bvLowered);
  rgDirs.SetItems({N_(L"All"), N_(L"Only selected"), N_(L"Only not empty")});
  rgDirs.SetColumns(3);
  btSearch.SetHint(N_(L"Search for matching file or directory"));
  btSearchNext.SetHint(N_(L"Search for next matching file or directory"));
  // Only the two search buttons show their hints.
  for (TLmButton* button : {&btSearch, &btSearchNext}) button->SetShowHint(true);
  SetButtonGlyphs(imlGlyphs, {{&btSearch, giFind}, {&btSearchNext, giFindNext}, {&OKBtn, giOk}});
  // OK is both the default and the cancel button, so Enter and Escape both close the dialog with
  // mrOk.
  OKBtn.SetDefault(true);
  OKBtn.SetCancel(true);
  OKBtn.SetModalResult(mrOk);

  OnShow = [this](TControl*) { FormShow(); };
  OnResize = [this](TControl*) { FormResize(); };
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };
  rgDirs.OnClick = [this](TControl*) { rgDirsClick(); };
  // OnData is the owner-data callback: the view keeps only a count and asks for a row's texts and
  // image when it paints that row.
  lvwFiles.OnData = [this](TControl*, int Index, TListRow& Row) { lvwFilesData(Index, Row); };
  lvwFiles.OnCustomDrawItem = [this](TControl*, int Index, TListItemDraw& Draw) {
    lvwFilesCustomDrawItem(Index, Draw);
  };
  btSearch.OnClick = [this](TControl*) { btSearchClick(); };
  btSearchNext.OnClick = [this](TControl*) { btSearchNextClick(); };
  // Runs last, when every control exists and every handler is set.
  FormCreate();
}

// The destructor body runs before the members go, so the window's place is still there to be
// saved.
TShowFilePreview::~TShowFilePreview() { FormDestroy(); }

void TShowFilePreview::FormCreate() {
  TranslateComponent(*this);
  AddIcons(imlSmall, {L"doc", L"folder", L"folder-delete"});
  AddIcons(imlGlyphs, {L"ok", L"find", L"find-next"});
  LoadDefaultIcons({&imlSmall.SVGIconItems(), &imlGlyphs.SVGIconItems()});
  SetReadOnlyTabStops(*this, true);
  // The hint keeps its weight at the form's size.
  TFont bold = FormFont();
  bold.SetStyle(fsBold);
  lblHinweis1.SetFont(bold);
  // The shared state starts empty: no list, no rows, no settings file, and the search at the first
  // row.
  FileList = nullptr;
  FileIndex.clear();
  FileCount = 0;
  FIniName.clear();
  FindIndex = 0;
  // The image lists take the form's DPI before the list view takes imlSmall's handle, so the rows
  // start with pictures of the right size.
  imlSmall.DPIChanged(PixelsPerInch());
  imlGlyphs.DPIChanged(PixelsPerInch());
  lvwFiles.SetImages(imlSmall.Handle());
}

void TShowFilePreview::FormDestroy() {
  // Without Init having named a file, nothing is written. Height and Width hold the client size,
  // the values Init passes to SetClientSize. A failing write shows its message instead of letting
  // the exception leave the destructor.
  if (FIniName.empty()) return;
  try {
    TMemIniFile ini(FIniName);
    ini.WriteInteger(kSection, L"Top", Top());
    ini.WriteInteger(kSection, L"Left", Left());
    ini.WriteInteger(kSection, L"Height", ClientHeight());
    ini.WriteInteger(kSection, L"Width", ClientWidth());
    ini.UpdateFile();
  } catch (const Exception& E) {
    ErrorDialog(E.Message());
  }
}

void TShowFilePreview::Init(const std::wstring& AIniName) {
  // Only the first non-empty name counts; later calls and an empty name change nothing.
  if (!FIniName.empty() || AIniName.empty()) return;
  FIniName = AIniName;
  const TMemIniFile ini(FIniName);
  // Each missing key keeps the current value. The place is set with the current outer size first,
  // then the stored client size is applied.
  SetBounds(ini.ReadInteger(kSection, L"Left", Left()), ini.ReadInteger(kSection, L"Top", Top()), Width(), Height());
  SetClientSize(ini.ReadInteger(kSection, L"Width", ClientWidth()),
                ini.ReadInteger(kSection, L"Height", ClientHeight()));
}

void TShowFilePreview::FormShow() {
  // Each Execute's rows are built here, because FileList and rgDirs are set before ShowModal; 0
  // brings the top row into view.
  FitFormToWorkArea(*this);
  FilterList(0);
}

void TShowFilePreview::FormResize() { ArrangeColumns(); }

void TShowFilePreview::FormAfterMonitorDpiChanged(int /*OldDPI*/, int /*NewDPI*/) {
  // The rows take the new size of the pictures.
  lvwFiles.SetImages(imlSmall.Handle());
}

void TShowFilePreview::Execute(const std::wstring& ATitle, const std::wstring& Base, const std::wstring& Hint,
                               TPreviewOptions AOptions, const TPreviewList& AFL) {
  SetCaption(ATitle);
  // Must be set before ShowModal, whose OnShow builds the rows from it.
  FileList = &AFL;
  lblBase.SetCaption(ShortenPath(Base, 45));
  lblHinweis1.SetCaption(Hint);
  Exclude = (AOptions & poExclude) != 0;
  ShowCrTm = (AOptions & poShowCrTm) != 0;
  lvwFiles.SetColumnCaption(1, ShowCrTm ? _(L"Created") : _(L"Modified"));
  FileIndex.reserve(AFL.size());
  // With poNoDirSel the choice is hidden and fixed at pdNotEmpty; otherwise it starts on
  // pdNotEmpty or pdSelected, never on pdAll.
  if (AOptions & poNoDirSel) {
    rgDirs.Hide();
    rgDirs.SetItemIndex(pdNotEmpty);
  } else {
    rgDirs.Show();
    rgDirs.SetItemIndex((AOptions & poNotEmpty) ? pdNotEmpty : pdSelected);
  }
  ShowModal();
  // The caller's list goes after the call: no row may point into it.
  FileIndex.clear();
  FileCount = 0;
  lvwFiles.SetItemCount(0);
  FileList = nullptr;
}

void TShowFilePreview::FilterList(int KeepVisible) {
  FileIndex.clear();
  if (FileList) {
    // An ItemIndex of -1, or any value other than pdAll and pdNotEmpty, counts as pdSelected.
    const int choice = rgDirs.ItemIndex();
    FileIndex = FilterPreviewList(*FileList, choice == pdAll ? pdAll : choice == pdNotEmpty ? pdNotEmpty : pdSelected);
  }
  FileCount = static_cast<int>(FileIndex.size());
  lvwFiles.SetItemCount(FileCount);
  // KeepVisible is clamped to the last row; -1, as rgDirsClick passes, leaves scrolling to the
  // view.
  if (KeepVisible >= 0 && FileCount > 0) lvwFiles.MakeVisible(std::min(KeepVisible, FileCount - 1), true);
  // The whole list is painted anew (asking for every row's rectangle would
  // cost as much as the rows).
  InvalidateRect(lvwFiles.Handle(), nullptr, TRUE);
}

int TShowFilePreview::FindNext() {
  // Outside Execute there is no list and nothing to search.
  if (!FileList) return -1;
  // The search text is read at each call, so a text changed between clicks of Find next is
  // searched from the current FindIndex on.
  return FindPreviewRow(*FileList, FileIndex, PreviewSearchMask(edSearch.Text()), FindIndex);
}

void TShowFilePreview::ArrangeColumns() {
  // Column 0 takes what the other two and 25 more scaled pixels leave: a view 560 wide at the
  // designed scale gives it 345.
  lvwFiles.SetColumnWidth(1, ScaleToForm(120, *this));
  lvwFiles.SetColumnWidth(2, ScaleToForm(70, *this));
  lvwFiles.SetColumnWidth(0, lvwFiles.Width() - ScaleToForm(215, *this));
}

void TShowFilePreview::rgDirsClick() {
  // A click while the form is hidden is skipped; FormShow filters when the form appears.
  if (Visible()) FilterList(-1);
}

void TShowFilePreview::lvwFilesData(int Index, TListRow& Row) {
  // Indexes outside the shown rows, and positions beyond the list, leave Row as it came.
  if (!FileList || Index < 0 || Index >= FileCount) return;
  const auto line = static_cast<size_t>(FileIndex[static_cast<size_t>(Index)]);
  if (line < FileList->size()) Row = PreviewRow((*FileList)[line], Exclude);
}

void TShowFilePreview::lvwFilesCustomDrawItem(int Index, TListItemDraw& Draw) {
  if (!FileList || Index < 0 || Index >= FileCount) return;
  const auto line = static_cast<size_t>(FileIndex[static_cast<size_t>(Index)]);
  if (line >= FileList->size()) return;
  // Folders take the style's hot item text colour and excluded rows its selected item text colour,
  // each with the given colour when the style has none; file rows keep the default.
  if (IsFolder((*FileList)[line]))
    Draw.TextColor = StyleFontColor(sfListItemTextHot, kFolderColor);
  else if (IsExcluded((*FileList)[line]))
    Draw.TextColor = StyleFontColor(sfListItemTextSelected, clRed);
}

void TShowFilePreview::btSearchClick() {
  // Find starts over at the first shown row; Find next goes on where the last search stopped.
  FindIndex = 0;
  btSearchNextClick();
}

void TShowFilePreview::btSearchNextClick() {
  int row = -1;
  try {
    row = FindNext();
  } catch (const EMaskException& E) {
    ErrorDialogAt(TopRightPos(btSearchNext), E.Message());
    return;
  }
  if (row < 0) {
    // FindIndex now stays at the end, so further clicks of Find next report the same until Find
    // starts over, as long as the shown rows do not change.
    InfoDialogAt(TopRightPos(btSearchNext), _(L"No more matches found!"));
    return;
  }
  lvwFiles.SetItemIndex(row);
}
