// CorvaneRecover's folder page: the backup folder in the shell tree and
// list, the restore modes (selected files, whole directory, files from
// schedule) with their options and previews, and opening a backed-up file.
#include "apps/recover/RestoreMain.h"

#include <cmath>

#include "apps/recover/DirPreview.h"
#include "apps/recover/RestoreDirectory.h"
#include "apps/recover/RestoreOpen.h"
#include "apps/recover/RestoreRun.h"
#include "apps/recover/RestoreSchedule.h"
#include "apps/recover/ZipPaths.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "ui/ShowMessageDlg.h"

// Mode 1 checks rbBakExclude, 2 checks rbBakUse, and any other value checks rbBakIgnore. The
// suffix box is enabled for any positive mode, but the date picker and its Today button only for
// mode 2. For example, Mode 1 enables the suffix and disables the date.
void TMainForm::SetBakMode(int Mode) {
  BakMode = Mode;
  (Mode == 1 ? rbBakExclude : Mode == 2 ? rbBakUse : rbBakIgnore).SetChecked(true);
  edtBakSuffix.SetEnabled(BakMode > 0);
  dtpBakDate.SetEnabled(BakMode == 2);
  bbBakToday.SetEnabled(BakMode == 2);
}

// The directory and schedule pages share one filter text: "only X" for an include filter, "all
// except X" for an exclude filter, and "All files" otherwise. Both pages' labels follow
// FileFilter.Regular().
void TMainForm::ShowFilterInfo() {
  std::wstring text;
  if (FileFilter.Mode() == fmInclude)
    text = Format(_(L"only %s"), {FileFilter.Filter()});
  else if (FileFilter.Mode() == fmExclude)
    text = Format(_(L"all except %s"), {FileFilter.Filter()});
  else
    text = _(L"All files");
  edSFileFilter.SetText(text);
  edDFileFilter.SetText(text);
  const bool regular = FileFilter.Regular();
  lbSRegular.SetVisible(regular);
  lbDRegular.SetVisible(regular);
}

void TMainForm::SetSourceFolder(const std::wstring& Dir, bool ShowZip, bool Reset) {
  const bool inZip = IsInZipArchive(Dir);
  // A Dir that is neither inside a zip archive nor an existing folder forces Reset, so the tree is
  // rebuilt from the desktop root.
  if (!inZip && !XlDirectoryExists(Dir, true)) Reset = true;
  fShellTreeView.SetShowZip(ShowZip);
  if (Reset) {
    fShellTreeView.SetSelected(nullptr);
    fShellTreeView.SetRoot(rfDesktop);
  } else if (TTreeNode* node = fShellTreeView.Selected()) {
    fShellTreeView.Refresh(node);
  }
  // A zip path goes to the tree unchanged. Any other path goes through ExistingParentDir, with the
  // user's folder as its fallback.
  fShellTreeView.SetPath(inZip ? Dir : ExistingParentDir(Dir, Start.Places.UserPath));
  if (TTreeNode* node = fShellTreeView.Selected()) node->MakeVisible();
  // The box takes the tree's path rather than Dir, so box and tree agree even when the tree could
  // not reach Dir.
  edFolder.SetText(fShellTreeView.Path());
  // The list always gets the opposite ShowZip setting from the tree.
  fShellListView.SetShowZip(!ShowZip);
  fShellListView.Refresh();
}

void TMainForm::ShowUnpackFor(const std::wstring& Dir) {
  const bool visible = !IsInZipArchive(Dir);
  paUnpack.SetVisible(visible);
  if (visible) {
    GzUnPackCB.SetChecked(DirHasFilesWithExt(Dir, L".gz") || DirHasFilesWithExt(Dir, L".gze"));
    cbDecrypt.SetChecked(DirHasFilesWithExt(Dir, L".enc"));
  } else {
    GzUnPackCB.SetChecked(false);
    cbDecrypt.SetChecked(false);
  }
  cbCreationTime.SetVisible(visible);
}

void TMainForm::ShowListButtons(bool Visible) {
  btOpen.SetVisible(Visible);
  btAllFiles.SetVisible(Visible);
  btNoFiles.SetVisible(Visible);
}

void TMainForm::fShellTreeViewClick() {
  // Clicks during a scan change nothing. The list's buttons show only in selected-files mode.
  if (FScanning) return;
  const std::wstring path = fShellTreeView.Path();
  edFolder.SetText(path);
  ShowUnpackFor(path);
  ShowListButtons(rbFiles.Checked());
}

void TMainForm::rbFilesClick() {
  // During a scan, the checks are put back and nothing else happens. A click that leaves this
  // button unchecked is ignored too.
  if (ModeKeptWhileScanning()) return;
  if (!rbFiles.Checked()) return;
  pcSource.SetActivePage(&tsFiles);
  gbBakFiles.Hide();
  ShowListButtons(true);
  paUnpack.SetVisible(!IsInZipArchive(edFolder.Text()));
  cbCreationTime.SetVisible(paUnpack.Visible());
  // Without a reset, the tree keeps its place. It shows archives unless zip unpacking is checked.
  SetSourceFolder(edFolder.Text(), !ZipUnpackCB.Checked(), false);
}

void TMainForm::rbDirsClick() {
  if (ModeKeptWhileScanning()) return;
  if (!rbDirs.Checked()) return;
  pcSource.SetActivePage(&tsDirs);
  gbBakFiles.Show();
  ShowListButtons(false);
  paUnpack.SetVisible(!IsInZipArchive(edFolder.Text()));
  cbCreationTime.SetVisible(paUnpack.Visible());
  // Whole-directory mode always rebuilds the tree with archives shown.
  SetSourceFolder(edFolder.Text(), true, true);
}

void TMainForm::rbSchedClick() {
  if (ModeKeptWhileScanning()) return;
  if (!rbSched.Checked()) return;
  // Schedule restores cannot read zip sources. The user sees an error, and whole-directory mode
  // takes over through its own handler, so the page and the tree follow.
  if (IsInZipArchive(edFolder.Text())) {
    ErrorDialog(_(L"Zip archives are not supported to restore files from schedule!"));
    rbDirs.SetChecked(true);
    rbDirsClick();
    return;
  }
  pcSource.SetActivePage(&tsSched);
  gbBakFiles.Hide();
  ShowListButtons(false);
  paUnpack.Show();
  SetSourceFolder(edFolder.Text(), false, false);
}

void TMainForm::ZipUnpackCBClick() {
  // Only selected-files mode lets this box decide whether the tree shows archives.
  if (rbFiles.Checked()) SetSourceFolder(edFolder.Text(), !ZipUnpackCB.Checked(), false);
}

void TMainForm::btAllFilesClick() { fShellListView.SelectAll(); }

void TMainForm::btNoFilesClick() { fShellListView.ClearSelection(); }

void TMainForm::btOpenClick() {
  // Ignored while a run or scan is under way, when the button is disabled, or when no file is
  // selected.
  if (FRun->Busy() || FScanning || !btOpen.Enabled()) return;
  const std::wstring path = fShellListView.GetSelectedFile();
  if (path.empty()) return;
  // Opening is no restore run: its own run frame, without a log, restores
  // into the temp folder whatever the overwrite boxes say.
  TRestoreRun opener(*this, L"");
  TRestoreOptions options = CollectOptions();
  options.Target = CvTempDir;
  TOpenResult opened;
  // Execute returns only after the work is done, so opened is filled when it is read below.
  opener.Execute(options, [&] { opened = RestoreForOpen(opener, path, CvTempDir); });
  // A non-negative EntryCount is reported as a count in an info box and nothing is opened. Code 0
  // opens the copy, a positive Code shows its error, and a negative one shows nothing.
  if (opened.EntryCount >= 0) {
    InfoDialog(path + L": " + CountText(_(L"No files"), _(L"1 file"), _(L"%u files"), opened.EntryCount, true));
  } else if (opened.Code == 0) {
    OpenRestoredFile(opened.Restored);
  } else if (opened.Code > 0) {
    ErrorDialog(opener.ResultText(opened.Code, path));
  }
}

bool TMainForm::ModeKeptWhileScanning() {
  if (!FScanning) return false;
  // The mode of the page being scanned stays checked.
  rbFiles.SetChecked(pcSource.ActivePage() == &tsFiles);
  rbDirs.SetChecked(pcSource.ActivePage() == &tsDirs);
  rbSched.SetChecked(pcSource.ActivePage() == &tsSched);
  return true;
}

// ---- Whole directory ----

TRestoreOptions TMainForm::CollectDirOptions() const {
  // The common options plus this page's boxes. BakDate keeps only the whole days of the picker's
  // value, so 45123.75 becomes 45123.
  TRestoreOptions o = CollectOptions();
  o.SubDirs = cbSubdirs.Checked();
  o.EmptyDirs = cbEmptyDirs.Checked();
  o.BakMode = BakMode;
  o.BakSuffix = edtBakSuffix.Text();
  o.BakDate = static_cast<int>(std::floor(dtpBakDate.Date()));
  return o;
}

void TMainForm::StartDirectoryRestore() {
  const TRestoreOptions options = CollectDirOptions();
  // Target and source go to the top of their histories before the run starts.
  AddToCombo(cbTarget, RemovePathDelimiter(options.Target));
  AddToCombo(edFolder, options.Source);
  FRun->Execute(options, [&] {
    // The filter as it is now, whatever the filter dialog does meanwhile.
    TTextFilter filter(true, true);
    filter.Assign(FileFilter);
    filter.SetFilter(FileFilter.Filter());
    RestoreDirectory(*FRun, filter);
  });
  // A close request made while the run was going is carried out here, once Execute has returned.
  if (FCloseAfterRun) {
    FCloseAfterRun = false;
    Close();
  }
}

void TMainForm::bbPreviewDirClick() {
  if (FRun->Busy() || FScanning) return;
  // The preview takes the same options a run would, together with the live filter.
  PreviewDirectory(*this, CollectDirOptions(), FileFilter);
}

void TMainForm::edFolderChange() {
  if (FRun->Busy() || FScanning) return;
  const bool folder = !IsInZipArchive(edFolder.Text());
  // Zip sources hide the subfolder box and the backup group. The backup group also shows only in
  // whole-directory mode.
  cbSubdirs.SetVisible(folder);
  gbBakFiles.SetVisible(folder && rbDirs.Checked());
}

void TMainForm::edFolderCloseUp() {
  const int index = edFolder.ItemIndex();
  const std::vector<std::wstring> items = edFolder.Items();
  // Nothing happens when no item was picked (index -1) or the index lies outside the items.
  if (index >= 0 && static_cast<size_t>(index) < items.size()) SourceChosen(items[static_cast<size_t>(index)]);
}

void TMainForm::edFolderExit() { SourceChosen(edFolder.Text()); }

void TMainForm::SourceChosen(const std::wstring& Text) {
  // Leaving the box unchanged keeps the list and its selection.
  if (FRun->Busy() || FScanning || SameFileName(Text, fShellTreeView.Path())) return;
  // A zip source on the schedule page switches to whole-directory mode, without the error
  // rbSchedClick shows.
  if (pcSource.ActivePage() == &tsSched && IsInZipArchive(Text)) {
    edFolder.SetText(Text);
    rbDirs.SetChecked(true);
    rbDirsClick();
    return;
  }
  SetSourceFolder(Text, !ZipUnpackCB.Checked(), false);
}

// ---- Files from schedule ----

void TMainForm::StartScheduleRestore(bool Preview) {
  if (FRun->Busy() || FScanning) return;
  TRestoreOptions options = CollectOptions();
  options.SchedSetMask = edDirFilter.Text();
  options.SchedDriveId = edDriveId.Text();
  // Only whole days of the restore date are kept, as with BakDate.
  options.SchedRestoreDate = static_cast<int>(std::floor(dtpRest.Date()));
  AddToCombo(edFolder, options.Source);
  // A preview records only the source in its history; the target is recorded only for a real run.
  if (!Preview) AddToCombo(cbTarget, RemovePathDelimiter(options.Target));
  RestoreFromSchedule(*FRun, options, FileFilter, Preview);
  if (FCloseAfterRun) {
    FCloseAfterRun = false;
    Close();
  }
}

// Because preview and run share one path, a preview always takes exactly the options a run would.
void TMainForm::bbPreviewSchedClick() { StartScheduleRestore(true); }
