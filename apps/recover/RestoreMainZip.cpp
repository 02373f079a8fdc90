// CorvaneRecover's zip page: the archive chosen and listed, its folders in
// the tree and the chosen folder's files in the list, the selection marked
// in both, and the restore or opening of the selected entries.
#include "apps/recover/RestoreMain.h"

#include "apps/recover/RestoreRun.h"
#include "apps/recover/RestoreZip.h"
#include "apps/recover/ZipListing.h"
#include "files/XlFileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinExecute.h"
#include "platform/Gettext.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

// Every handler that changes the archive, the selection or the lists checks this first and returns
// doing nothing while a scan shows or the run reports busy.
bool TMainForm::ZipPageLocked() const { return FScanning || (FRun && FRun->Busy()); }

// Tree nodes carry their model index in Data, given by AddChild in BuildDirectoryTree; a null node
// yields -1, which callers take as "no folder".
int TMainForm::ModelNode(const TTreeNode* Node) const { return Node ? static_cast<int>(Node->Data) : -1; }

// Because || stops early, the archive is listed only when the name holds no mask and the file
// exists.
void TMainForm::ZipPageShown() {
  const std::wstring name = edZipArchive.Text();
  // A mask or a missing file goes to the selection; so does an archive
  // that cannot be listed.
  if (name.find_first_of(L"*?") != std::wstring::npos || !XlFileExists(name, true) || !OpenZipArchive(name))
    SelectZipArchive(ZipDirMode);
}

// A locked page returns false with the views untouched; otherwise the views are emptied even when
// the listing fails, so a failed open leaves an empty tree and list. Only a Listed result builds
// the tree and counts as success.
bool TMainForm::OpenZipArchive(const std::wstring& FileName) {
  if (ZipPageLocked()) return false;
  // The listing empties the list the views read from: they go first.
  FZipRows.Clear();
  lvFiles.SetItemCount(0);
  tvFiles.Clear();
  FTreeNodes.clear();
  FZipTree.Clear();
  FZipListing->SetBufferSize(FZipBufferSize);
  const TZipOpenResult result = FZipListing->OpenZipArchive(FileName, rbZipDir.Checked());
  if (result == TZipOpenResult::Listed) BuildDirectoryTree();
  ShowSelectCount();
  return result == TZipOpenResult::Listed;
}

// Returns true once a file is chosen, whether or not it lists; only then are the combo, the open
// and ZipDirMode updated. A cancelled dialog leaves ZipDirMode as it was and puts the starting
// folder into the combo.
bool TMainForm::SelectZipArchive(bool DirMode) {
  if (ZipPageLocked()) return false;
  OpenDialog.Title =
      DirMode ? _(L"Select zip archive in root folder for restore") : _(L"Select zip archive for restore");
  const std::wstring text = edZipArchive.Text();
  if (text.empty()) {
    // With no text the dialog starts in the recorded source folder, or the user's folder when none
    // is recorded.
    OpenDialog.InitialDir = Start.Record.Source.empty() ? Start.Places.UserPath : Start.Record.Source;
    OpenDialog.FileName.clear();
  } else {
    OpenDialog.InitialDir = ExtractFilePath(text);
    OpenDialog.FileName = ExtractFileName(text);
    // A mask is no name to offer.
    if (OpenDialog.FileName.find_first_of(L"*?") != std::wstring::npos) OpenDialog.FileName.clear();
  }
  if (!OpenDialog.Execute()) {
    edZipArchive.SetText(OpenDialog.InitialDir);
    return false;
  }
  AddToCombo(edZipArchive, OpenDialog.FileName);
  OpenZipArchive(OpenDialog.FileName);
  ZipDirMode = DirMode;
  return true;
}

// The model is built first, then mirrored into the view inside BeginUpdate/EndUpdate. The root is
// expanded one level and selected, and the list is filled for it.
void TMainForm::BuildDirectoryTree() {
  tvFiles.BeginUpdate();
  tvFiles.Clear();
  FTreeNodes.clear();
  FZipRows.Clear();
  lvFiles.SetItemCount(0);
  // The window answers while a big tree is built, but not after every line:
  // that cost more than the building.
  FZipTree.Build(FZipListing->EmptyDirs(), [pacer = TServePacer()]() mutable {
    if (pacer.Due()) Application.ProcessMessages();
  });
  // One slot per model node, indexed like the model; a node not reached from TopNodes keeps its
  // null slot, which ShowNodeMarks skips.
  FTreeNodes.assign(static_cast<size_t>(FZipTree.Count()), nullptr);
  // A std::function because the lambda calls itself; the recursion is as deep as the folder
  // nesting.
  const std::function<void(int, TTreeNode*)> add = [&](int Index, TTreeNode* Parent) {
    const TZipNode& node = FZipTree.Node(Index);
    TTreeNode* view = tvFiles.AddChild(Parent, node.Caption, Index);
    view->SetImageIndex(node.Image);
    view->SetSelectedIndex(node.Image);
    FTreeNodes[static_cast<size_t>(Index)] = view;
    for (const int child : node.Children) add(child, view);
  };
  for (const int top : FZipTree.TopNodes()) add(top, nullptr);
  const int root = FZipTree.RootNode();
  if (root >= 0) {
    FTreeNodes[static_cast<size_t>(root)]->Expand(false);
    tvFiles.SetSelected(FTreeNodes[static_cast<size_t>(root)]);
  }
  tvFiles.EndUpdate();
  ShowFolderFiles();
}

// Only nodes whose image differs from the model's are set, so a toggle does not repaint every node
// of a large tree.
void TMainForm::ShowNodeMarks() {
  for (size_t i = 0; i < FTreeNodes.size(); ++i) {
    TTreeNode* view = FTreeNodes[i];
    const int image = FZipTree.Node(static_cast<int>(i)).Image;
    if (view && view->ImageIndex() != image) {
      view->SetImageIndex(image);
      view->SetSelectedIndex(image);
    }
  }
}

// With no selected folder, folder data 0 is shown. With zero rows the update range is 0 to -1.
void TMainForm::ShowFolderFiles() {
  const int node = ModelNode(tvFiles.Selected());
  FZipRows.ShowFolderFiles(node >= 0 ? FZipTree.Node(node).Data : 0);
  lvFiles.SetItemCount(FZipRows.RowCount());
  lvFiles.UpdateItems(0, FZipRows.RowCount() - 1);
  ShowHeaderMarks();
}

// The marked column gets the header image, every other column -1 (no image).
void TMainForm::ShowHeaderMarks() {
  for (int column = 0; column < lvFiles.ColumnCount(); ++column)
    lvFiles.SetColumnImage(column, column == FZipRows.MarkedColumn() ? FZipRows.HeaderImage() : -1);
}

void TMainForm::ShowSelectCount() { lbCount.SetCaption(FZipTree.SelectCountText()); }

// Model first, then tree images, list and count, each reading the model just changed.
void TMainForm::SelectAllEntries(bool Value) {
  if (ZipPageLocked()) return;
  FZipTree.SelectAllEntries(Value);
  ShowNodeMarks();
  ShowFolderFiles();
  ShowSelectCount();
}

void TMainForm::ToggleTreeNode(TTreeNode* Node) {
  const int node = ModelNode(Node);
  if (node < 0 || ZipPageLocked()) return;
  // When the tree shows no counts, only folders without subfolders can be toggled; a parent folder
  // gets an info box instead.
  if (!FZipTree.ShowCounts() && !FZipTree.Node(node).Children.empty()) {
    InfoDialog(TooManySubdirsText());
    return;
  }
  FZipTree.ToggleTreeNode(node);
  ShowNodeMarks();
}

// Row may be -1; the selection still goes to the model, and only a real row is updated before the
// whole list is redrawn.
void TMainForm::ToggleListItem(int Row) {
  if (ZipPageLocked()) return;
  FZipTree.ToggleListItem(ModelNode(tvFiles.Selected()), FZipRows.FileIndex(), Row);
  ShowNodeMarks();
  if (Row >= 0) lvFiles.UpdateItems(Row, Row);
  lvFiles.Invalidate();
}

// Acts only when this button became checked on a visible window and the mode really changes; a
// locked page or a cancelled dialog checks the other button again, back to the previous mode.
void TMainForm::rbZipFileClick() {
  if (!rbZipFile.Checked() || !Visible() || !ZipDirMode) return;
  if (ZipPageLocked() || !SelectZipArchive(false)) rbZipDir.SetChecked(true);
}

void TMainForm::rbZipDirClick() {
  if (!rbZipDir.Checked() || !Visible() || ZipDirMode) return;
  if (ZipPageLocked() || !SelectZipArchive(true)) rbZipFile.SetChecked(true);
}

void TMainForm::bbArchiveClick() { SelectZipArchive(ZipDirMode); }

void TMainForm::btReloadClick() { OpenZipArchive(edZipArchive.Text()); }

// Nothing happens when no item was chosen (index -1) or the index lies past the items.
void TMainForm::edZipArchiveCloseUp() {
  const int index = edZipArchive.ItemIndex();
  const std::vector<std::wstring> items = edZipArchive.Items();
  if (index >= 0 && static_cast<size_t>(index) < items.size()) OpenZipArchive(items[static_cast<size_t>(index)]);
}

void TMainForm::bbExpandClick() { tvFiles.FullExpand(); }

// After the full collapse the root is opened one level again, so its folders stay in view.
void TMainForm::bbCollapsClick() {
  tvFiles.FullCollapse();
  if (FZipTree.RootNode() >= 0) FTreeNodes[static_cast<size_t>(FZipTree.RootNode())]->Expand(false);
}

// Space without modifiers toggles the selected folder, refreshes list and count, and Key = 0 keeps
// the control from handling it too.
void TMainForm::tvFilesKeyDown(WORD& Key, TShiftState Shift) {
  TTreeNode* node = tvFiles.Selected();
  if (Key == VK_SPACE && Shift == 0) {
    ToggleTreeNode(node);
    ShowFolderFiles();
    ShowSelectCount();
    Key = 0;
  }
}

// Only a left click inside the selected node's image toggles it; every click refreshes the list
// and the count.
void TMainForm::tvFilesMouseDown(TMouseButton Button, int X, int Y) {
  TTreeNode* node = tvFiles.Selected();
  if (!node) return;
  // The node's image, where the control draws it (its size follows the DPI).
  const RECT image = node->ImageRect();
  if (Button == mbLeft && X >= image.left && X < image.right && Y >= image.top && Y < image.bottom)
    ToggleTreeNode(node);
  ShowFolderFiles();
  ShowSelectCount();
}

// Rows without a line (Line < 0) get no data; the others give name, time and size and their mark
// as state image.
void TMainForm::lvFilesData(int Index, TListRow& Row) {
  if (FZipRows.Line(Index) < 0) return;
  Row.Texts = {FZipRows.NameText(Index), FZipRows.TimeText(Index), FZipRows.SizeText(Index)};
  Row.StateIndex = FZipRows.Mark(Index);
}

// The background is filled for every row, even one without a line. The mark is drawn at 1,1, the
// name starts after the mark width and is cut to column 0 less 40 scaled pixels; the time starts
// at its column's left. With room 194 and a size text 50 wide, the size starts 144 to the right of
// its column's left.
void TMainForm::lvFilesDrawItem(int Index, const RECT& Rect, TOwnerDrawState State) {
  TCanvas& canvas = lvFiles.Canvas();
  canvas.Brush.SetColor(StyleServices().GetStyleColor((State & odSelected) ? scButtonPressed : scListView));
  canvas.Font.SetColor(StyleServices().GetSystemColor(clWindowText));
  canvas.FillRect(Rect);
  if (FZipRows.Line(Index) < 0) return;
  // The design's distances at 96 dpi, scaled like the pictures.
  imlFileView.Draw(canvas.Handle(), Rect.left + 1, Rect.top + 1, FZipRows.Mark(Index));
  canvas.Brush.SetStyle(bsClear);
  const int markWidth = ScaleToForm(34, *this);
  canvas.TextOut(Rect.left + 1 + markWidth, Rect.top + 1,
                 FitTextToWidth(FZipRows.NameText(Index), canvas, lvFiles.ColumnWidth(0) - ScaleToForm(40, *this)));
  int left = Rect.left + lvFiles.ColumnWidth(0);
  const std::wstring texts[] = {FZipRows.TimeText(Index), FZipRows.SizeText(Index)};
  for (int column = 1; column <= 2; ++column) {
    const int width = lvFiles.ColumnWidth(column);
    const int room = width - ScaleToForm(6, *this);
    const std::wstring text = FitTextToWidth(texts[column - 1], canvas, room);
    // The size stands at the right of its column, under its header.
    canvas.TextOut(column == 2 ? left + room - canvas.TextWidth(text) : left, Rect.top + 1, text);
    left += width;
  }
  canvas.Brush.SetStyle(bsSolid);
}

// Headers and rows are redrawn only when FZipRows reports the click as taken.
void TMainForm::lvFilesColumnClick(int Column) {
  if (!FZipRows.ColumnClick(Column)) return;
  ShowHeaderMarks();
  lvFiles.UpdateItems(0, FZipRows.RowCount() - 1);
}

// IndexAt may return -1 below the last row; ToggleListItem accepts that.
void TMainForm::lvFilesMouseDown(int X, int Y) {
  // The row's mark takes the click; its width follows the DPI like the drawing.
  if (X > ScaleToForm(34, *this)) return;
  ToggleListItem(lvFiles.IndexAt(X, Y));
  lvFiles.Invalidate();
  ShowSelectCount();
}

void TMainForm::lvFilesKeyDown(WORD& Key, TShiftState Shift) {
  const int row = lvFiles.ItemIndex();
  if (Key == VK_SPACE && Shift == 0) {
    ToggleListItem(row);
    ShowSelectCount();
    Key = 0;
  }
}

// The focused view decides: the selected tree node when the tree has focus, otherwise the list's
// selected row; no selection shows nothing.
void TMainForm::ShowZipEntryInfo() {
  if (tvFiles.Focused()) {
    if (const TTreeNode* node = tvFiles.Selected()) MessageDialog(FZipTree.NodeInfoText(ModelNode(node)), mdtCustom);
  } else if (const int row = lvFiles.ItemIndex(); row >= 0) {
    MessageDialog(FZipRows.RowInfoText(row), mdtCustom);
  }
}

// The hint is hidden for a row without a line, a first move or an empty text, and left alone when
// the same text already shows. It points at the row's bottom edge, x at the row's left plus half
// the text width in the form's font. On a monitor from 0 to 1080, a point at y 600 lies below 540
// and moves down one row height, e.g. to 620 for 20-pixel rows.
void TMainForm::lvFilesMouseMove(int, int, int Index) {
  const int line = FZipRows.Line(Index);
  // A hint only from the second move over the same row.
  const bool again = FZipRows.MouseOverLine(line);
  if (line < 0 || !again) {
    bhFiles.HideHint();
    return;
  }
  const std::wstring text = FZipRows.HintText(Index, cbTarget.Text());
  if (text.empty()) {
    bhFiles.HideHint();
    return;
  }
  if (bhFiles.ShowingHint() && bhFiles.Description() == text) return;
  const RECT rc = lvFiles.ItemRect(Index);
  TCanvas canvas(GetDC(lvFiles.Handle()));
  canvas.Font.AssignHandle(FontHandle());
  POINT at{rc.left + canvas.TextWidth(text) / 2, rc.bottom};
  ReleaseDC(lvFiles.Handle(), canvas.Handle());
  ClientToScreen(lvFiles.Handle(), &at);
  // In the lower half of the screen the balloon points at the row's bottom
  // from one row further down, clear of the mouse.
  const RECT screen = Screen.MonitorFromPoint(at).BoundsRect();
  if (at.y > (screen.top + screen.bottom) / 2) at.y += rc.bottom - rc.top;
  bhFiles.SetDescription(text);
  bhFiles.ShowHint(at);
}

void TMainForm::lvFilesMouseLeave() { bhFiles.HideHint(); }

// Extracts the selected row's entry to the temp folder with the listing's password and key mode,
// then opens it; nothing happens without a row or when extraction fails.
void TMainForm::btZipOpenClick() {
  if (ZipPageLocked()) return;
  const int line = FZipRows.Line(lvFiles.ItemIndex());
  if (line < 0) return;
  std::wstring path;
  if (!ExtractToTemp(*this, ZipFileList, line, CvTempDir, FZipListing->CryptPwd(), FZipListing->KeyMode(), path))
    return;
  OpenRestoredFile(path);
}

// The creation time is always off for zip restores, and the target enters the combo without its
// trailing delimiter. Execute runs the mode routine before it returns, so the by-reference lambda
// stays valid.
void TMainForm::StartZipRestore() {
  TRestoreOptions options = CollectOptions();
  options.Source = edZipArchive.Text();
  options.CreationTime = false;
  AddToCombo(cbTarget, RemovePathDelimiter(options.Target));
  FRun->Execute(options, [&] {
    RestoreZipFiles(*FRun, ZipFileList, FZipListing->EmptyDirs(), FZipListing->CryptPwd(), FZipListing->KeyMode());
  });
  // A close asked for during the run is carried out now; the flag is cleared first so it is acted
  // on once.
  if (FCloseAfterRun) {
    FCloseAfterRun = false;
    Close();
  }
}
