/*
 * Builds the restore window as one form with two pages: a backup folder with shell tree and file
 * list, and a zip archive listing. Below them sit the option groups and the button strip. The
 * constructor lays out the controls, binds the events to member methods and ends in FormCreate,
 * which loads the icons, reads the stored settings into the controls and creates the run object.
 * FormShow then applies the start record's mode, source, preselected files and page, and FormClose
 * writes the settings back through CollectSettings. btRestoreClick dispatches a restore by page
 * and mode, while the run's busy and restoring states decide what Restore, F5 and closing do.
 */
#include "apps/recover/RestoreMain.h"

#include <algorithm>
#include <cmath>

#include "apps/common/ProgramWindow.h"
#include "apps/recover/DetailInfoDlg.h"
#include "apps/recover/DirPreview.h"
#include "apps/recover/FilterDlg.h"
#include "apps/recover/PreviewDlg.h"
#include "apps/recover/RestoreDirectory.h"
#include "apps/recover/RestoreFiles.h"
#include "apps/recover/RestoreOpen.h"
#include "apps/recover/RestoreRun.h"
#include "apps/recover/RestoreSchedule.h"
#include "apps/recover/RestoreZip.h"
#include "apps/recover/ShellOpen.h"
#include "apps/recover/TimeCompareDlg.h"
#include "apps/recover/ZipListing.h"
#include "apps/recover/ZipPaths.h"
#include "archive/IniFileUtils.h"
#include "archive/SelectDlg.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/BuConsts.h"
#include "foundation/ControlUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/InitProg.h"
#include "foundation/ListUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinDevUtils.h"
#include "foundation/WinExecute.h"
#include "platform/Exceptions.h"
#include "platform/FileCtrl.h"
#include "platform/Gettext.h"
#include "platform/Graphics.h"
#include "platform/MemIniFile.h"
#include "platform/SysUtils.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/PwdDlg.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StatWind.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"

// Empty text leaves the box unchanged. Any other text becomes the newest history entry and is
// shown without a trailing delimiter.
void TMainForm::AddToCombo(TComboBox& Combo, const std::wstring& Text) {
  if (Text.empty()) return;
  Combo.SetItems(PathHistory(Combo.Items(), Text));
  Combo.SetText(RemovePathDelimiter(Text));
}

// --- TMainForm --------------------------------------------------------------------

namespace {

// The client size the layout is drawn for. FormCreate keeps it as DefWidth and DefHeight, the
// lower limit for a stored size.
constexpr int kDesignWidth = 960, kDesignHeight = 660;

}  // namespace

// The initializer list gives every control its design-time bounds in unscaled units. Positions set
// later in code go through ScaleToForm.
TMainForm::TMainForm(const TProgramStart<TRecoverStart>& AStart)
    : TForm({.Caption = N_(L"Restore files from backup"),
             .ClientWidth = kDesignWidth,
             .ClientHeight = kDesignHeight,
             .BorderStyle = bsSizeable,
             .Position = poDesigned,
             .KeyPreview = true,
             .Left = 80,
             .Top = 60}),
      paBottom(this, {.Name = L"paBottom", .Top = 588, .Width = 960, .Height = 72, .Align = alBottom}),
      bbDirMode(&paBottom, {.Name = L"bbDirMode", .Left = 8, .Top = 6, .Width = 40, .Height = 40}),
      bbZipMode(&paBottom, {.Name = L"bbZipMode", .Left = 50, .Top = 6, .Width = 40, .Height = 40}),
      bbInfo(&paBottom, {.Name = L"bbInfo", .Left = 100, .Top = 8, .Width = 36, .Height = 36}),
      bbHelp(&paBottom, {.Name = L"bbHelp", .Left = 138, .Top = 8, .Width = 36, .Height = 36}),
      btOptions(&paBottom, {.Name = L"btOptions", .Left = 176, .Top = 8, .Width = 36, .Height = 36}),
      laFile(
          &paBottom,
          {.Name = L"laFile", .Left = 222, .Top = 6, .Width = 298, .Height = 18, .Anchors = akLeft | akTop | akRight}),
      ProgressBar(&paBottom, {.Name = L"ProgressBar",
                              .Left = 222,
                              .Top = 27,
                              .Width = 298,
                              .Height = 14,
                              .Anchors = akLeft | akTop | akRight}),
      laCount(&paBottom, {.Name = L"laCount",
                          .Left = 222,
                          .Top = 46,
                          .Width = 298,
                          .Height = 18,
                          .Anchors = akLeft | akTop | akRight}),
      btRestore(&paBottom, {.Name = L"btRestore",
                            .Left = 530,
                            .Top = 12,
                            .Width = 120,
                            .Height = 36,
                            .Caption = N_(L"Restore"),
                            .Anchors = akRight | akTop}),
      btPause(&paBottom,
              {.Name = L"btPause", .Left = 656, .Top = 12, .Width = 40, .Height = 36, .Anchors = akRight | akTop}),
      btLog(&paBottom, {.Name = L"btLog",
                        .Left = 702,
                        .Top = 12,
                        .Width = 120,
                        .Height = 36,
                        .Caption = N_(L"Restore log"),
                        .Anchors = akRight | akTop}),
      bbQuit(&paBottom, {.Name = L"bbQuit",
                         .Left = 832,
                         .Top = 12,
                         .Width = 120,
                         .Height = 36,
                         .Caption = N_(L"Quit"),
                         .Anchors = akRight | akTop}),
      pcMain(this, {.Name = L"pcMain", .Width = 960, .Height = 588, .Align = alClient}),
      tsBackupDir(&pcMain, {.Name = L"tsBackupDir", .Caption = N_(L"Backup directory")}),
      tsZipArchive(&pcMain, {.Name = L"tsZipArchive", .Caption = N_(L"Zip archive")}),
      paFolder(&tsBackupDir, {.Name = L"paFolder", .Width = 952, .Height = 36, .Align = alTop}),
      laFolder(
          &paFolder,
          {.Name = L"laFolder", .Left = 8, .Top = 10, .Width = 130, .Height = 18, .Caption = N_(L"Backup directory:")}),
      edFolder(&paFolder, {.Name = L"edFolder",
                           .Left = 140,
                           .Top = 6,
                           .Width = 804,
                           .Height = 23,
                           .Anchors = akLeft | akTop | akRight}),
      paOptions(this, {.Name = L"paOptions", .Top = 320, .Width = 952, .Height = 240, .Align = alBottom}),
      gbMode(&paOptions,
             {.Name = L"gbMode", .Left = 6, .Top = 2, .Width = 318, .Height = 234, .Caption = N_(L"Restore")}),
      rbFiles(
          &gbMode,
          {.Name = L"rbFiles", .Left = 12, .Top = 22, .Width = 296, .Height = 20, .Caption = N_(L"selected files")}),
      rbDirs(&gbMode,
             {.Name = L"rbDirs", .Left = 12, .Top = 44, .Width = 296, .Height = 20, .Caption = N_(L"whole directory")}),
      rbSched(&gbMode, {.Name = L"rbSched",
                        .Left = 12,
                        .Top = 66,
                        .Width = 296,
                        .Height = 20,
                        .Caption = N_(L"files from schedule")}),
      pcSource(&gbMode, {.Name = L"pcSource", .Left = 6, .Top = 90, .Width = 306, .Height = 138}),
      tsFiles(&pcSource, {.Name = L"tsFiles"}),
      tsDirs(&pcSource, {.Name = L"tsDirs"}),
      tsSched(&pcSource, {.Name = L"tsSched"}),
      laFilesHint(&tsFiles, {.Name = L"laFilesHint",
                             .Left = 6,
                             .Top = 6,
                             .Width = 290,
                             .Height = 120,
                             .Caption = N_(L"Select the files to restore in the list above "
                                           "(Ctrl+A selects all of them).")}),
      cbSubdirs(&tsDirs, {.Name = L"cbSubdirs",
                          .Left = 6,
                          .Top = 4,
                          .Width = 290,
                          .Height = 20,
                          .Caption = N_(L"Include subdirectories")}),
      cbEmptyDirs(&tsDirs, {.Name = L"cbEmptyDirs",
                            .Left = 6,
                            .Top = 24,
                            .Width = 290,
                            .Height = 20,
                            .Caption = N_(L"Restore empty subdirectories")}),
      laDFilter(&tsDirs,
                {.Name = L"laDFilter", .Left = 6, .Top = 50, .Width = 60, .Height = 18, .Caption = N_(L"Filter:")}),
      edDFileFilter(&tsDirs, {.Name = L"edDFileFilter", .Left = 68, .Top = 46, .Width = 196, .Height = 23}),
      bbDFilter(&tsDirs, {.Name = L"bbDFilter", .Left = 268, .Top = 44, .Width = 28, .Height = 28}),
      lbDRegular(&tsDirs, {.Name = L"lbDRegular",
                           .Left = 68,
                           .Top = 72,
                           .Width = 220,
                           .Height = 18,
                           .Caption = N_(L"As regular expression")}),
      bbPreviewDir(
          &tsDirs,
          {.Name = L"bbPreviewDir", .Left = 6, .Top = 92, .Width = 110, .Height = 30, .Caption = N_(L"Preview")}),
      gbBakFiles(&paOptions, {.Name = L"gbBakFiles",
                              .Left = 640,
                              .Top = 70,
                              .Width = 304,
                              .Height = 96,
                              .Caption = N_(L"Security copies created on backup"),
                              .Anchors = akLeft | akTop | akRight}),
      rbBakIgnore(
          &gbBakFiles,
          {.Name = L"rbBakIgnore", .Left = 12, .Top = 22, .Width = 110, .Height = 20, .Caption = N_(L"ignore")}),
      rbBakExclude(
          &gbBakFiles,
          {.Name = L"rbBakExclude", .Left = 12, .Top = 44, .Width = 110, .Height = 20, .Caption = N_(L"exclude")}),
      rbBakUse(&gbBakFiles,
               {.Name = L"rbBakUse", .Left = 12, .Top = 66, .Width = 110, .Height = 20, .Caption = N_(L"include")}),
      edtBakSuffix(&gbBakFiles, {.Name = L"edtBakSuffix", .Left = 128, .Top = 20, .Width = 130, .Height = 23}),
      bbResetSuffix(&gbBakFiles, {.Name = L"bbResetSuffix", .Left = 264, .Top = 18, .Width = 28, .Height = 28}),
      dtpBakDate(&gbBakFiles, {.Name = L"dtpBakDate", .Left = 128, .Top = 62, .Width = 130, .Height = 23}),
      bbBakToday(&gbBakFiles, {.Name = L"bbBakToday", .Left = 264, .Top = 60, .Width = 28, .Height = 28}),
      laDirFilter(&tsSched, {.Name = L"laDirFilter",
                             .Left = 6,
                             .Top = 2,
                             .Width = 140,
                             .Height = 30,
                             .Caption = N_(L"Scan only matching subdirectories:")}),
      edDirFilter(&tsSched, {.Name = L"edDirFilter", .Left = 150, .Top = 4, .Width = 146, .Height = 23}),
      laDriveId(&tsSched, {.Name = L"laDriveId",
                           .Left = 6,
                           .Top = 34,
                           .Width = 140,
                           .Height = 30,
                           .Caption = N_(L"Only for this drive identifier:")}),
      edDriveId(&tsSched, {.Name = L"edDriveId", .Left = 150, .Top = 36, .Width = 146, .Height = 23}),
      laRestDate(
          &tsSched,
          {.Name = L"laRestDate", .Left = 6, .Top = 68, .Width = 143, .Height = 18, .Caption = N_(L"Restore date:")}),
      dtpRest(&tsSched, {.Name = L"dtpRest", .Left = 150, .Top = 64, .Width = 114, .Height = 23}),
      bbToday(&tsSched, {.Name = L"bbToday", .Left = 268, .Top = 62, .Width = 28, .Height = 28}),
      laSFilter(&tsSched,
                {.Name = L"laSFilter", .Left = 6, .Top = 96, .Width = 60, .Height = 18, .Caption = N_(L"Filter:")}),
      edSFileFilter(&tsSched, {.Name = L"edSFileFilter", .Left = 68, .Top = 92, .Width = 166, .Height = 23}),
      bbSFilter(&tsSched, {.Name = L"bbSFilter", .Left = 238, .Top = 90, .Width = 28, .Height = 28}),
      bbPreviewSched(&tsSched, {.Name = L"bbPreviewSched", .Left = 268, .Top = 90, .Width = 28, .Height = 28}),
      lbSRegular(&tsSched, {.Name = L"lbSRegular",
                            .Left = 68,
                            .Top = 117,
                            .Width = 220,
                            .Height = 18,
                            .Caption = N_(L"As regular expression")}),
      paUnpack(&paOptions, {.Name = L"paUnpack",
                            .Left = 332,
                            .Top = 2,
                            .Width = 296,
                            .Height = 112,
                            .Caption = N_(L"Unpack and decrypt")}),
      GzUnPackCB(&paUnpack,
                 {.Name = L"GzUnPackCB", .Left = 12, .Top = 22, .Width = 130, .Height = 20, .Caption = N_(L"gz/gze")}),
      ZipUnpackCB(
          &paUnpack,
          {.Name = L"ZipUnpackCB", .Left = 150, .Top = 22, .Width = 136, .Height = 20, .Caption = N_(L"zip files")}),
      cbDecrypt(&paUnpack,
                {.Name = L"cbDecrypt", .Left = 12, .Top = 46, .Width = 130, .Height = 20, .Caption = N_(L"enc files")}),
      cbCreationTime(&paUnpack, {.Name = L"cbCreationTime",
                                 .Left = 12,
                                 .Top = 80,
                                 .Width = 274,
                                 .Height = 20,
                                 .Caption = N_(L"Restore creation time")}),
      gbOverwrite(&paOptions, {.Name = L"gbOverwrite",
                               .Left = 332,
                               .Top = 118,
                               .Width = 296,
                               .Height = 118,
                               .Caption = N_(L"Overwrite existing files")}),
      rbOverwriteAll(
          &gbOverwrite,
          {.Name = L"rbOverwriteAll", .Left = 12, .Top = 22, .Width = 90, .Height = 20, .Caption = N_(L"Always")}),
      rbOverwriteNone(
          &gbOverwrite,
          {.Name = L"rbOverwriteNone", .Left = 104, .Top = 22, .Width = 80, .Height = 20, .Caption = N_(L"Never")}),
      rbOverwriteOlder(&gbOverwrite, {.Name = L"rbOverwriteOlder",
                                      .Left = 12,
                                      .Top = 46,
                                      .Width = 110,
                                      .Height = 20,
                                      .Caption = N_(L"Only older")}),
      btnTimeSettings(&gbOverwrite, {.Name = L"btnTimeSettings", .Left = 130, .Top = 42, .Width = 28, .Height = 28}),
      cbProtected(&gbOverwrite, {.Name = L"cbProtected",
                                 .Left = 12,
                                 .Top = 72,
                                 .Width = 274,
                                 .Height = 20,
                                 .Caption = N_(L"Overwrite write-protected files")}),
      cbResArchive(&gbOverwrite, {.Name = L"cbResArchive",
                                  .Left = 12,
                                  .Top = 94,
                                  .Width = 274,
                                  .Height = 20,
                                  .Caption = N_(L"Reset archive bit")}),
      laUncompress(&paOptions, {.Name = L"laUncompress",
                                .Left = 640,
                                .Top = 10,
                                .Width = 300,
                                .Height = 18,
                                .Caption = N_(L"Restore to:"),
                                .Anchors = akLeft | akTop | akRight}),
      cbTarget(&paOptions, {.Name = L"cbTarget",
                            .Left = 640,
                            .Top = 32,
                            .Width = 268,
                            .Height = 23,
                            .Anchors = akLeft | akTop | akRight}),
      btDest(&paOptions,
             {.Name = L"btDest", .Left = 912, .Top = 29, .Width = 32, .Height = 30, .Anchors = akRight | akTop}),
      fShellTreeView(&tsBackupDir, {.Name = L"fShellTreeView", .Top = 36, .Width = 280, .Height = 284, .Align = alLeft},
                     {.ObjectTypes = otFolders, .HideSelection = false, .ReadOnly = true}),
      Splitter(&tsBackupDir, {.Name = L"Splitter", .Left = 280, .Top = 36, .Width = 4, .Height = 284, .Align = alLeft}),
      paList(&tsBackupDir, {.Name = L"paList", .Left = 284, .Top = 36, .Width = 668, .Height = 284, .Align = alClient}),
      paListButtons(&paList, {.Name = L"paListButtons", .Top = 244, .Width = 668, .Height = 40, .Align = alBottom}),
      btAllFiles(
          &paListButtons,
          {.Name = L"btAllFiles", .Left = 4, .Top = 4, .Width = 120, .Height = 32, .Caption = N_(L"Select all")}),
      btNoFiles(
          &paListButtons,
          {.Name = L"btNoFiles", .Left = 128, .Top = 4, .Width = 120, .Height = 32, .Caption = N_(L"Deselect all")}),
      btOpen(&paListButtons,
             {.Name = L"btOpen", .Left = 252, .Top = 4, .Width = 120, .Height = 32, .Caption = N_(L"Open")}),
      fShellListView(
          &paList, {.Name = L"fShellListView", .Width = 668, .Height = 244, .Align = alClient},
          {.ObjectTypes = otNonFolders, .MultiSelect = true, .HideSelection = false, .ReadOnly = true, .Sorted = true}),
      paZipTop(&tsZipArchive, {.Name = L"paZipTop", .Width = 952, .Height = 40, .Align = alTop}),
      rbZipFile(&paZipTop, {.Name = L"rbZipFile",
                            .Left = 8,
                            .Top = 10,
                            .Width = 150,
                            .Height = 20,
                            .Caption = N_(L"Single zip archive")}),
      rbZipDir(&paZipTop, {.Name = L"rbZipDir",
                           .Left = 160,
                           .Top = 10,
                           .Width = 190,
                           .Height = 20,
                           .Caption = N_(L"Zip archives per directory")}),
      edZipArchive(&paZipTop, {.Name = L"edZipArchive",
                               .Left = 356,
                               .Top = 8,
                               .Width = 550,
                               .Height = 23,
                               .Anchors = akLeft | akTop | akRight}),
      bbArchive(&paZipTop,
                {.Name = L"bbArchive", .Left = 912, .Top = 5, .Width = 32, .Height = 30, .Anchors = akRight | akTop}),
      paZipButtons(&tsZipArchive, {.Name = L"paZipButtons", .Top = 520, .Width = 952, .Height = 40, .Align = alBottom}),
      bbExpand(&paZipButtons, {.Name = L"bbExpand", .Left = 4, .Top = 4, .Width = 36, .Height = 32}),
      bbCollaps(&paZipButtons, {.Name = L"bbCollaps", .Left = 44, .Top = 4, .Width = 36, .Height = 32}),
      btSelNone(&paZipButtons, {.Name = L"btSelNone", .Left = 190, .Top = 4, .Width = 36, .Height = 32}),
      btSelAll(&paZipButtons, {.Name = L"btSelAll", .Left = 231, .Top = 4, .Width = 36, .Height = 32}),
      btReload(&paZipButtons, {.Name = L"btReload", .Left = 272, .Top = 4, .Width = 36, .Height = 32}),
      btZipOpen(&paZipButtons, {.Name = L"btZipOpen", .Left = 313, .Top = 4, .Width = 36, .Height = 32}),
      lbCount(&paZipButtons, {.Name = L"lbCount",
                              .Left = 364,
                              .Top = 12,
                              .Width = 400,
                              .Height = 18,
                              .Anchors = akLeft | akTop | akRight}),
      pnZipCenter(&tsZipArchive, {.Name = L"pnZipCenter", .Top = 40, .Width = 952, .Height = 480, .Align = alClient}),
      tvFiles(&pnZipCenter, {.Name = L"tvFiles", .Width = 186, .Height = 480, .Align = alClient},
              {.ShowRoot = false, .HideSelection = false, .ReadOnly = true}),
      lvFiles(&pnZipCenter, {.Name = L"lvFiles", .Left = 190, .Width = 762, .Height = 480, .Align = alRight},
              {.Columns = {{N_(L"Name"), 150}, {N_(L"Date"), 120}, {N_(L"Size"), 70, taRightJustify}},
               .MultiSelect = true,
               .RowSelect = true,
               .HideSelection = false,
               .ReadOnly = true,
               .OwnerData = true,
               .OwnerDraw = true}),
      VSplitter(&pnZipCenter, {.Name = L"VSplitter", .Left = 186, .Width = 4, .Height = 480, .Align = alRight}),
      bhFiles(this),
      Start(AStart) {
  // The button strips at the bottom come last in the tab order, as they are seen.
  paBottom.SetTabOrder(ControlCount());
  paListButtons.SetTabOrder(paList.ControlCount());
  paZipButtons.SetTabOrder(tsZipArchive.ControlCount());
  // The column of the target: its edit and button first, then the backup files below them.
  gbBakFiles.SetTabOrder(6);
  // What F11 and a screen reader tell of the trees, lists and the archive's path.
  fShellTreeView.SetHint(N_(L"Folders"));
  fShellListView.SetHint(N_(L"Files"));
  tvFiles.SetHint(N_(L"Folders"));
  lvFiles.SetHint(N_(L"Files"));
  edZipArchive.SetHint(N_(L"Zip archive"));
  // The bottom strip and the panels below get no outer bevel, so they do not draw frames inside
  // the window.
  paBottom.SetBevelOuter(bvNone);
  for (TPanel* panel : {&paFolder, &paOptions, &paList, &paListButtons, &paZipTop, &paZipButtons, &pnZipCenter})
    panel->SetBevelOuter(bvNone);
  // Both page controls hide their tabs. pcSource is switched from the mode radio buttons and
  // pcMain by ShowPage and the two mode buttons.
  for (TTabSheet* sheet : {&tsFiles, &tsDirs, &tsSched}) sheet->SetTabVisible(false);
  for (TTabSheet* sheet : {&tsBackupDir, &tsZipArchive}) sheet->SetTabVisible(false);

  // One row per glyph button. A null hint leaves the button without a tooltip; those rows belong
  // to buttons that carry a caption of their own.
  const struct {
    TLmButton& Button;
    TGlyph Glyph;
    const wchar_t* Hint;
  } buttons[] = {
      {btRestore, giRestore, nullptr},
      {btPause, giPause, N_(L"Pause")},
      {btLog, giLog, N_(L"Show the restore log")},
      {bbQuit, giQuit, nullptr},
      {bbDFilter, giFilter, N_(L"Filter for filenames")},
      {bbSFilter, giFilter, N_(L"Filter for filenames")},
      {bbPreviewSched, giLog, N_(L"Preview")},
      {bbBakToday, giToday, N_(L"Today")},
      {bbResetSuffix, giReset, N_(L"Default suffix")},
      {bbPreviewDir, giPreview, nullptr},
      {bbToday, giToday, N_(L"Today")},
      {btnTimeSettings, giTime, N_(L"Time comparison")},
      {btDest, giFolder, N_(L"Select destination directory")},
      {btAllFiles, giAll, nullptr},
      {btNoFiles, giNone, nullptr},
      {btOpen, giOpen, N_(L"Open the selected file with its program")},
      {bbInfo, giInfo, N_(L"Program information")},
      {bbHelp, giHelp, N_(L"Help")},
      {btOptions, giOptions, N_(L"Associate gz, gze and enc files with this program")},
      {bbArchive, giArchive, N_(L"Select zip archive for restore")},
      {bbExpand, giExpand, N_(L"Show all directories")},
      {bbCollaps, giCollapse, N_(L"Show only root directories")},
      {btSelNone, giNone, N_(L"Deselect all")},
      {btSelAll, giAll, N_(L"Select all")},
      {btReload, giReload, N_(L"Reload zip archive(s)")},
      {btZipOpen, giOpen, N_(L"Open selected file")},
  };
  for (const auto& b : buttons) {
    b.Button.SetImages(&imlGlyphs);
    b.Button.SetImageIndex(b.Glyph);
    b.Button.SetLayout(blGlyphLeft);
    if (b.Hint) {
      b.Button.SetHint(b.Hint);
      b.Button.SetShowHint(true);
    }
  }
  // The two mode buttons share group index 1, so pressing one releases the other. FormShow and the
  // click handlers set which one is down.
  for (auto [button, glyph, hint] : {std::tuple{&bbDirMode, giFolder, N_(L"Restore from a backup directory")},
                                     std::tuple{&bbZipMode, giZip, N_(L"Restore from a zip archive")}}) {
    button->SetImages(&imlGlyphs);
    button->SetImageIndex(glyph);
    button->SetGroupIndex(1);
    button->SetFlat(true);
    button->SetHint(hint);
    button->SetShowHint(true);
  }
  // Quit is the cancel button, so Escape closes the window through the same path as a click.
  bbQuit.SetCancel(true);
  edFolder.SetStyle(csDropDown);
  cbTarget.SetStyle(csDropDown);
  edZipArchive.SetStyle(csDropDown);
  // Selecting a folder in the tree fills the file list with that folder's files.
  fShellTreeView.SetShellListView(&fShellListView);
  lbDRegular.Hide();
  lbSRegular.Hide();
  // Keeps the tree at least 120 wide when the splitter is dragged.
  Splitter.MinSize = 120;

  OnShow = [this](TControl*) { FormShow(); };
  OnClose = [this](TControl*, TCloseAction&) { FormClose(); };
  OnCloseQuery = [this](TControl*, bool& CanClose) { FormCloseQuery(CanClose); };
  OnResize = [this](TControl*) { FormResize(); };
  OnKeyDown = [this](TControl*, WORD& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  // Each change of the tree's selection refreshes the state that depends on the chosen folder.
  fShellTreeView.OnChange = [this](TControl*, TTreeNode*) { fShellTreeViewClick(); };
  rbFiles.OnClick = [this](TControl*) { rbFilesClick(); };
  rbDirs.OnClick = [this](TControl*) { rbDirsClick(); };
  rbSched.OnClick = [this](TControl*) { rbSchedClick(); };
  ZipUnpackCB.OnClick = [this](TControl*) { ZipUnpackCBClick(); };
  btAllFiles.OnClick = [this](TControl*) { btAllFilesClick(); };
  btNoFiles.OnClick = [this](TControl*) { btNoFilesClick(); };
  btDest.OnClick = [this](TControl*) { btDestClick(); };
  btnTimeSettings.OnClick = [this](TControl*) { btnTimeSettingsClick(); };
  bbDFilter.OnClick = [this](TControl*) { bbFilterClick(); };
  bbSFilter.OnClick = [this](TControl*) { bbFilterClick(); };
  bbQuit.OnClick = [this](TControl*) { btQuitClick(); };
  btRestore.OnClick = [this](TControl*) { btRestoreClick(); };
  btPause.OnClick = [this](TControl*) { btPauseClick(); };
  btLog.OnClick = [this](TControl*) { btLogClick(); };
  fShellListView.OnDblClick = [this](TControl*) { btOpenClick(); };
  btOpen.OnClick = [this](TControl*) { btOpenClick(); };
  bbInfo.OnClick = [this](TControl*) { btInfoClick(); };
  bbHelp.OnClick = [this](TControl*) { bbHelpClick(); };
  btOptions.OnClick = [this](TControl*) { btOptionsClick(); };
  bbDirMode.OnClick = [this](TControl*) { bbDirModeClick(); };
  bbZipMode.OnClick = [this](TControl*) { bbZipModeClick(); };
  // The three radio buttons set modes 0, 1 and 2. Mode 2 is the one under which a whole-directory
  // run restores security copies under their file's name.
  rbBakIgnore.OnClick = [this](TControl*) { SetBakMode(0); };
  rbBakExclude.OnClick = [this](TControl*) { SetBakMode(1); };
  rbBakUse.OnClick = [this](TControl*) { SetBakMode(2); };
  bbBakToday.OnClick = [this](TControl*) { dtpBakDate.SetDate(TodayNumber()); };
  // Resets the suffix to "bak-#".
  bbResetSuffix.OnClick = [this](TControl*) { edtBakSuffix.SetText(L"bak-#"); };
  bbPreviewDir.OnClick = [this](TControl*) { bbPreviewDirClick(); };
  edFolder.OnChange = [this](TControl*) { edFolderChange(); };
  edFolder.OnSelect = [this](TControl*) { edFolderCloseUp(); };
  edFolder.OnExit = [this](TControl*) { edFolderExit(); };
  bbToday.OnClick = [this](TControl*) { dtpRest.SetDate(TodayNumber()); };
  bbPreviewSched.OnClick = [this](TControl*) { bbPreviewSchedClick(); };
  Splitter.OnMoved = [this](TControl*) { ArrangeControls(); };
  rbZipFile.OnClick = [this](TControl*) { rbZipFileClick(); };
  rbZipDir.OnClick = [this](TControl*) { rbZipDirClick(); };
  bbArchive.OnClick = [this](TControl*) { bbArchiveClick(); };
  btReload.OnClick = [this](TControl*) { btReloadClick(); };
  edZipArchive.OnSelect = [this](TControl*) { edZipArchiveCloseUp(); };
  bbExpand.OnClick = [this](TControl*) { bbExpandClick(); };
  bbCollaps.OnClick = [this](TControl*) { bbCollapsClick(); };
  btSelAll.OnClick = [this](TControl*) { SelectAllEntries(true); };
  btSelNone.OnClick = [this](TControl*) { SelectAllEntries(false); };
  btZipOpen.OnClick = [this](TControl*) { btZipOpenClick(); };
  tvFiles.OnChange = [this](TControl*, TTreeNode*) { ShowFolderFiles(); };
  tvFiles.OnKeyDown = [this](TControl*, WORD& Key, TShiftState Shift) { tvFilesKeyDown(Key, Shift); };
  tvFiles.OnKeyPress = [](TControl*, wchar_t& Key) {
    if (Key == L' ') Key = 0;  // Space toggled the node; the blank goes too
  };
  // The tree's handler gets every mouse button, whereas the list below reacts to the left button
  // only.
  tvFiles.OnMouseDownAt = [this](TControl*, TMouseButton Button, TShiftState, int X, int Y) {
    tvFilesMouseDown(Button, X, Y);
  };
  // The list holds no items of its own: each row is filled by index when it is needed.
  lvFiles.OnData = [this](TControl*, int Index, TListRow& Row) { lvFilesData(Index, Row); };
  lvFiles.OnColumnClick = [this](TControl*, int Column) { lvFilesColumnClick(Column); };
  lvFiles.OnKeyDown = [this](TControl*, WORD& Key, TShiftState Shift) { lvFilesKeyDown(Key, Shift); };
  lvFiles.OnMouseDownAt = [this](TControl*, TMouseButton Button, TShiftState, int X, int Y) {
    if (Button == mbLeft) lvFilesMouseDown(X, Y);
  };
  lvFiles.OnDrawItem = [this](TControl*, int Index, const RECT& Rect, TOwnerDrawState State) {
    lvFilesDrawItem(Index, Rect, State);
  };
  lvFiles.OnMouseMove = [this](TControl*, TShiftState, int X, int Y, int Index) { lvFilesMouseMove(X, Y, Index); };
  lvFiles.OnMouseLeave = [this](TControl*) { lvFilesMouseLeave(); };
  lvFiles.OnDblClick = [this](TControl*) { btZipOpenClick(); };
  VSplitter.OnMoved = [this](TControl*) { ArrangeControls(); };
  // The timer disables itself before ZipPageShown, so each enabling runs the zip start exactly
  // once.
  FZipStart.OnTimer = [this](TTimer*) {
    FZipStart.SetEnabled(false);
    ZipPageShown();
  };
  // FormCreate runs last, after every handler is bound, so changes it makes to the controls reach
  // their handlers.
  FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate() {
  FFilterDialog = std::make_unique<TFilterDialog>();
  FPreview = std::make_unique<TShowFilePreview>();
  AddIcons(imlGlyphs, {L"run",      L"error",        L"b-pause",         L"b-right",   L"doc-view",  L"close",
                       L"folder",   L"doc-save-zip", L"filter-blue",     L"gear-blue", L"sun",       L"list-add",
                       L"list-rem", L"app-open",     L"arrow-rev-green", L"find",      L"info-blue", L"query-green",
                       L"app-edit", L"doc-open",     L"b-down",          L"b-up",      L"refresh"});
  for (const wchar_t* name : TreeImageNames) AddIcons(imlTree, {name});
  for (const wchar_t* name : FileViewImageNames) AddIcons(imlFileView, {name});
  for (const wchar_t* name : HeaderImageNames) AddIcons(imlHeader, {name});
  LoadIcons(L"default", {&imlGlyphs.SVGIconItems(), &imlHeader.SVGIconItems()});
  LoadIcons(L"status", {&imlTree.SVGIconItems(), &imlFileView.SVGIconItems()});
  // SetViewImages is the callback, so the views take the image lists again whenever the main
  // window code calls it.
  StartMainWindow(*this, nullptr, [this](int) { SetViewImages(); });
  tvFiles.SetIndent(35);
  OpenDialog.DefaultExt = L"zip";
  OpenDialog.Filter = _(L"Zip archives|*.zip|all|*.*");
  OpenDialog.Options |= ofPathMustExist | ofFileMustExist;
  // The listing is made after the open dialog is set up and works on this form and its file list.
  FZipListing = std::make_unique<TZipListing>(*this, ZipFileList);

  // The design size is taken before ApplySettings resizes the window, since it is the lower limit
  // for the stored size.
  DefHeight = ClientHeight();
  DefWidth = ClientWidth();
  CvPath = FindEngineProgram();

  FEngineIni = SettleEngineSettings();
  ApplySettings(ReadRecoverSettings(*TUnicodeIniFile::CreateForRead(Start.IniName), Top(), Left(),
                                    Start.Places.UserPath, TodayNumber()));
  // Runs after the stored bounds are applied, so it acts on the position read from the settings.
  KeepOnMonitor(*this);
  dtpBakDate.SetFormat(PickerDateFormat);
  dtpRest.SetFormat(PickerDateFormat);

  // One folder per running instance, so two never delete each other's files.
  btOpen.SetEnabled(FTempDir.Create());
  // The engine's temporary folder is this instance's folder. If creating it failed, the Open
  // button stays disabled, and FormClose removes the folder again.
  CvTempDir = FTempDir.Path();
  FLogName = ExtractFilePath(Start.IniName) + PrgName + L".log";

  // The command line's single-archive choice overrides the stored per-directory mode set by
  // ApplySettings.
  if (Start.Record.ZipFileMode) {
    rbZipFile.SetChecked(true);
    ZipDirMode = false;
  }
  // An archive from the command line replaces the stored last archive; an empty one keeps it.
  if (!Start.Record.ZipArchive.empty()) edZipArchive.SetText(Start.Record.ZipArchive);

  // The start source becomes the newest entry of the source history before the box is filled.
  FSourceHistory = PathHistory(FSourceHistory, Start.Record.Source);
  edFolder.SetItems(FSourceHistory);
  edFolder.SetText(Start.Record.Source);
  UpdateCaption();
  // Run after ApplySettings so the security-copy radio buttons show the stored mode.
  SetBakMode(BakMode);
  laFile.SetCaption(L"");
  laCount.SetCaption(L"");
  lbCount.SetCaption(L"");
  btPause.SetImageIndex(giPause);
  btPause.SetEnabled(false);
  btRestore.SetImageIndex(giRestore);
  // The run gets the form and the log file's name, and exists only from here on; FormCloseQuery
  // checks it for null.
  FRun = std::make_unique<TRestoreRun>(*this, FLogName);

  // 4194304 is the default when the engine settings hold no BufferSize under Config.
  FZipBufferSize = ReadIniInteger(FEngineIni, L"Config", L"BufferSize", 4194304);
  // The style comes last, once every control is set up.
  ApplyProgramStyle(Start.Record.UseDarkMode);
}

// Maps the stored values onto controls and fields: the position first, then a client size no
// smaller than the design size, then the options.
void TMainForm::ApplySettings(const TRecoverSettings& S) {
  SetBounds(S.Left, S.Top, Width(), Height());
  SetClientSize(AtLeastDesigned(S.Width, DefWidth), AtLeastDesigned(S.Height, DefHeight));
  FZipSplit = S.Split;
  // The stored split is also kept in FZipSplit, so CollectSettings can write it back while the zip
  // panel has no width yet.
  lvFiles.SetWidth(SplitWidth(S.Split, pnZipCenter.Width()));
  // The stored mode and source are the start record's, under its command line.
  Target = S.Target;
  cbProtected.SetChecked(S.ReadProtected);
  cbResArchive.SetChecked(S.ArchiveBit);
  // Unpack is a bit set, with one flag each for gz, zip, creation time and decryption.
  GzUnPackCB.SetChecked(S.Unpack & ubGz);
  ZipUnpackCB.SetChecked(S.Unpack & ubZip);
  cbCreationTime.SetChecked(S.Unpack & ubCreationTime);
  cbDecrypt.SetChecked(S.Unpack & ubDecrypt);
  cbSubdirs.SetChecked(S.SubDirs);
  cbEmptyDirs.SetChecked(S.EmptyDirs);
  DeltaTime = S.Timespan;
  DstIgnore = S.IgnoreDst;
  BakMode = S.BakCopies;
  edtBakSuffix.SetText(S.BakSuffix);
  dtpBakDate.SetDate(S.BakDate);
  dtpRest.SetDate(S.RestoreDate);
  edDirFilter.SetText(S.SubDirMask);
  edDriveId.SetText(S.DriveID);
  // A filter the file holds in a form the filter cannot use falls back to
  // taking everything of its kind; a mask list of "*" is no filter at all.
  FileFilter.SetMode(static_cast<TFilterMode>(std::clamp(S.FilterMode & 7, int{fmOff}, int{fmExclude})));
  FileFilter.SetRegular((S.FilterMode & 8) != 0);
  std::wstring filter = S.Filter;
  if (filter.empty() || filter == L"*.*") filter = FileFilter.MatchAll();
  try {
    FileFilter.SetFilter(filter);
  } catch (const EFilterError&) {
  }
  // The filter widens "*" to "*.*" for file names: both take everything.
  if (!FileFilter.Regular() && (FileFilter.Filter() == L"*" || FileFilter.Filter() == L"*.*"))
    FileFilter.SetMode(fmOff);
  // Exactly one of the two zip radio buttons ends up checked.
  ZipDirMode = S.ZipDir;
  (ZipDirMode ? rbZipDir : rbZipFile).SetChecked(true);
  edZipArchive.SetText(S.LastZipArchive);
  FSourceHistory = PathHistory(S.SourceHistory);
  FZipHistory = S.ZipHistory;
  FTargetHistory = PathHistory(S.TargetHistory);
  // The overwrite choice is not stored: every start begins with "Only older".
  rbOverwriteOlder.SetChecked(true);
}

// The counterpart of ApplySettings. The source is taken from the tree's path rather than the edit
// box, and the mode from whichever radio button is checked.
TRecoverSettings TMainForm::CollectSettings() const {
  TRecoverSettings s;
  s.Top = Top();
  s.Left = Left();
  s.Height = ClientHeight();
  s.Width = ClientWidth();
  // While the zip panel has no width, the split read at start is written back unchanged.
  s.Split = pnZipCenter.Width() > 0 ? SplitText(lvFiles.Width(), pnZipCenter.Width()) : FZipSplit;
  s.Source = fShellTreeView.Path();
  s.Target = cbTarget.Text();
  s.Mode = rbFiles.Checked() ? rmFiles : rbDirs.Checked() ? rmDirs : rmSched;
  s.ReadProtected = cbProtected.Checked();
  s.ArchiveBit = cbResArchive.Checked();
  s.Unpack = (GzUnPackCB.Checked() ? ubGz : 0) | (ZipUnpackCB.Checked() ? ubZip : 0) |
             (cbCreationTime.Checked() ? ubCreationTime : 0) | (cbDecrypt.Checked() ? ubDecrypt : 0);
  s.SubDirs = cbSubdirs.Checked();
  s.EmptyDirs = cbEmptyDirs.Checked();
  s.Timespan = DeltaTime;
  s.IgnoreDst = DstIgnore;
  s.BakCopies = BakMode;
  s.BakSuffix = edtBakSuffix.Text();
  // The pickers' dates are stored rounded to whole day numbers.
  s.BakDate = static_cast<int>(std::lround(dtpBakDate.Date()));
  s.RestoreDate = static_cast<int>(std::lround(dtpRest.Date()));
  s.SubDirMask = edDirFilter.Text();
  s.DriveID = edDriveId.Text();
  // The same encoding ApplySettings reads: the mode, plus 8 for a regular expression.
  s.FilterMode = FileFilter.Mode() + (FileFilter.Regular() ? 8 : 0);
  s.Filter = FileFilter.Filter();
  s.ZipDir = ZipDirMode;
  s.LastZipArchive = edZipArchive.Text();
  // What the boxes show now is the newest entry of their history.
  const auto history = [](const TComboBox& Combo) { return PathHistory(Combo.Items(), Combo.Text()); };
  s.SourceHistory = history(edFolder);
  s.ZipHistory = history(edZipArchive);
  s.TargetHistory = history(cbTarget);
  return s;
}

// Runs in order: filter and history boxes, then the layout fix for "Only older", then the start
// mode and source, and last the page to show.
void TMainForm::FormShow() {
  // The filter dialog loads its state before ShowFilterInfo shows the filter.
  FFilterDialog->LoadFromIni(Start.IniName, L"FileFilter");
  ShowFilterInfo();
  // The current target is put into the history and shown without a trailing delimiter.
  InsertHistoryItem(FTargetHistory, RemovePathDelimiter(Target), DefaultHistoryCount);
  cbTarget.SetItems(FTargetHistory);
  cbTarget.SetText(RemovePathDelimiter(Target));
  {
    // The history goes below the archive the settings or the command line named.
    const std::wstring archive = edZipArchive.Text();
    edZipArchive.SetItems(FZipHistory);
    edZipArchive.SetText(archive);
  }
  // The time button follows "Only older" however long its translation is.
  TFont font;
  font.AssignHandle(FontHandle());
  rbOverwriteOlder.SetWidth(TextWidthOfFont(rbOverwriteOlder.Caption(), font) + ScaleToForm(20, *this));
  btnTimeSettings.SetLeft(rbOverwriteOlder.Left() + rbOverwriteOlder.Width() + ScaleToForm(5, *this));
  InitFolderDialog(Start.IniName, L"DirDialog");

  const TRecoverStart& start = Start.Record;
  // A schedule start whose source lies inside a zip archive selects the whole-directory mode
  // instead; any mode other than directories or schedule selects single files.
  if (start.RMode == rmDirs)
    rbDirs.SetChecked(true);
  else if (start.RMode == rmSched)
    (IsInZipArchive(start.Source) ? rbDirs : rbSched).SetChecked(true);
  else
    rbFiles.SetChecked(true);
  pcSource.SetActivePage(rbFiles.Checked() ? &tsFiles : rbDirs.Checked() ? &tsDirs : &tsSched);
  // The security-copy group is shown only in the whole-directory mode.
  gbBakFiles.SetVisible(rbDirs.Checked());
  ShowListButtons(rbFiles.Checked());

  // Archives appear in the tree when zip unpacking is off and in the file list when it is on.
  fShellTreeView.SetShowZip(!ZipUnpackCB.Checked());
  fShellListView.SetShowZip(ZipUnpackCB.Checked());
  fShellTreeView.SetRoot(rfDesktop);
  // The tree is moved only to a folder that exists or to a path inside an archive; otherwise it
  // stays at the desktop root.
  if (!start.Source.empty() && (XlDirectoryExists(start.Source, true) || IsInZipArchive(start.Source))) {
    try {
      fShellTreeView.SetPath(start.Source);
    } catch (const Exception&) {
      // A folder the shell cannot reach leaves the tree where it is.
    }
  }
  if (TTreeNode* node = fShellTreeView.Selected()) node->MakeVisible();
  // The list is filled for the chosen folder before the start record's files are looked up in it.
  fShellTreeViewClick();

  int last = -1;
  // Names not found in the list are skipped. The last one found is scrolled into view and the list
  // gets the focus.
  for (const std::wstring& name : start.FileList) {
    const int index = fShellListView.IndexOf(name);
    if (index < 0) continue;
    fShellListView.SetSelected(index, true);
    last = index;
  }
  if (last >= 0) {
    fShellListView.MakeVisible(last);
    SetActiveControl(&fShellListView);
  }

  // The zip listing is not opened here: the timer starts it after FormShow returns.
  if (start.ZipMode) {
    ShowPage(true);
    bbZipMode.SetDown(true);
    // Once the window shows: the listing asks and reports in boxes of its own.
    FZipStart.SetEnabled(true);
  } else {
    ShowPage(false);
    bbDirMode.SetDown(true);
  }
  // The caption is set again now that the page is chosen; it was first set in FormCreate, before
  // the window was visible.
  UpdateCaption();
  ArrangeControls();
  SetForegroundWindow(Handle());
}

// A failed write of the settings is shown, but the window still closes and the temporary folder is
// removed.
void TMainForm::FormClose() {
  try {
    WriteSettingsFile(Start.IniName, RecoverSettingsTable(), CollectSettings());
  } catch (const Exception& E) {
    ErrorDialog(E.Message());
  }
  // What the open command restored for viewing goes with the window.
  FTempDir.Remove();
}

void TMainForm::FormResize() { ArrangeControls(); }

// Ctrl+A and Ctrl+N select all or nothing on either page. F5 reopens the archive on the zip page,
// or rereads the folder when no scan or run is active. F11 describes the zip entry under focus.
// Every other key goes to the program-wide handling with the page's help topic.
void TMainForm::FormKeyDown(WORD& Key, TShiftState Shift) {
  if (Shift == ssCtrl && (Key == 'A' || Key == 'N')) {
    SelectFiles(Key == 'A');
    Key = 0;
  } else if (Key == VK_F5 && Shift == 0) {
    if (OnZipPage())
      OpenZipArchive(edZipArchive.Text());
    else if (!FScanning && !FRun->Busy())
      SetSourceFolder(edFolder.Text(), !ZipUnpackCB.Checked(), true);
    Key = 0;
  } else if (Key == VK_F11 && Shift == 0 && (tvFiles.Focused() || lvFiles.Focused())) {
    // The zip page's tree and list tell about their node or row, not what they are for.
    ShowZipEntryInfo();
    Key = 0;
  } else {
    ProgramKeyDown(Key, Shift, HelpTopic());
  }
}

// Both views of the zip page take the image lists again.
void TMainForm::SetViewImages() {
  // The views take the lists again: their pictures changed size.
  tvFiles.SetImages(imlTree.Handle());
  lvFiles.SetStateImages(imlFileView.Handle());
  lvFiles.SetImages(imlHeader.Handle());
}

bool TMainForm::OnZipPage() const { return pcMain.ActivePage() == &tsZipArchive; }

// The visibility of the unpack and security-copy groups is saved only when the mode group is still
// visible. A second switch to the zip page therefore does not overwrite the saved state with the
// hidden one.
void TMainForm::ShowPage(bool Zip) {
  // The option groups of the folder page (the restore mode, unpacking, the
  // security copies) have no use on the zip page: hidden there, they come
  // back as they were. The overwrite options and the destination below
  // the pages serve both.
  if (Zip && gbMode.Visible()) {
    FUnpackShown = paUnpack.Visible();
    FBakShown = gbBakFiles.Visible();
    gbMode.Hide();
    paUnpack.Hide();
    gbBakFiles.Hide();
  } else if (!Zip && !gbMode.Visible()) {
    gbMode.Show();
    paUnpack.SetVisible(FUnpackShown);
    gbBakFiles.SetVisible(FBakShown);
  }
  // The creation-time box is shown only on the folder page, and only while the unpack group is
  // visible.
  cbCreationTime.SetVisible(!Zip && paUnpack.Visible());
  // On the zip page the overwrite options take the place of the restore
  // mode, and the panel shrinks to them, leaving the rest to the listing.
  const int left = Zip ? 6 : 332, top = Zip ? 2 : 118, height = Zip ? 124 : 240;
  gbOverwrite.SetBounds(ScaleToForm(left, *this), ScaleToForm(top, *this), gbOverwrite.Width(), gbOverwrite.Height());
  paOptions.SetHeight(ScaleToForm(height, *this));
  pcMain.SetActivePage(Zip ? &tsZipArchive : &tsBackupDir);
}

void TMainForm::UpdateCaption() {
  // Before the window is visible, the start record's zip mode chooses the zip caption, since the
  // page has not been switched yet.
  SetCaption((OnZipPage() || (Start.Record.ZipMode && !Visible()) ? _(L"Restore files from zip archive")
                                                                  : _(L"Restore files from backup")) +
             BitnessText() + L" (" + ProgramVersionText(3, L"") + L")");
}

// Sets the column widths and positions for whichever page is shown.
void TMainForm::ArrangeControls() {
  if (OnZipPage()) {
    // The date column holds a date with seconds and "am" or "pm".
    lvFiles.SetColumnWidth(1, ScaleToForm(135, *this));
    lvFiles.SetColumnWidth(2, ScaleToForm(70, *this));
    // The name column takes the list's width less 230 scaled units: the 205 of the two other
    // columns and a margin.
    lvFiles.SetColumnWidth(0, lvFiles.Width() - ScaleToForm(230, *this));
    const int step = btSelNone.Width() + ScaleToForm(5, *this);
    // The selection buttons start at the splitter, so they line up with the file list's left edge,
    // and the count label fills the rest of the strip.
    int left = VSplitter.Left();
    for (TControl* button : std::initializer_list<TControl*>{&btSelNone, &btSelAll, &btReload, &btZipOpen}) {
      button->SetLeft(left);
      left += step;
    }
    lbCount.SetLeft(left + ScaleToForm(10, *this));
    lbCount.SetWidth(std::max(0, paZipButtons.ClientWidth() - lbCount.Left()));
  } else {
    // The last three columns take 44 percent of the width and the name the rest less 48 units.
    // Example: at width 1000 and 100 percent scale, the name gets 1000 - 48 - 440 = 512, and the
    // others 120, 150 and 170 (at least 115).
    const int w = fShellListView.Width();
    const int rest = ScaleToForm(48, *this);
    // The name takes what the three narrow columns leave.
    fShellListView.SetColumnWidth(0, std::max(ScaleToForm(120, *this), w - rest - MulDiv(w, 44, 100)));
    fShellListView.SetColumnWidth(1, MulDiv(w, 12, 100));
    fShellListView.SetColumnWidth(2, MulDiv(w, 15, 100));
    // At least what a date with its time and "am" or "pm" needs.
    fShellListView.SetColumnWidth(3, std::max(MulDiv(w, 17, 100), ScaleToForm(115, *this)));
  }
}

// On the folder page nothing happens while the file list is hidden.
void TMainForm::SelectFiles(bool All) {
  if (OnZipPage()) {
    SelectAllEntries(All);
    return;
  }
  if (!fShellListView.Visible()) return;
  if (All)
    fShellListView.SelectAll();
  else
    fShellListView.ClearSelection();
}

// Target takes the box's text first, so the dialog starts from what the box shows; only a
// confirmed choice goes into the box's history.
void TMainForm::btDestClick() {
  Target = cbTarget.Text();
  if (SelectFolderEx(_(L"Select destination directory"), true, true, false, L"", Target)) {
    AddToCombo(cbTarget, RemovePathDelimiter(Target));
  }
}

// The time dialog is made on first use and then kept.
void TMainForm::btnTimeSettingsClick() {
  if (!FTimeCompareDialog) FTimeCompareDialog = std::make_unique<TTimeCompareDialog>();
  FTimeCompareDialog->Execute(TopRightPos(btnTimeSettings), DeltaTime, DstIgnore);
}

// The filter display is refreshed only when the dialog was confirmed.
void TMainForm::bbFilterClick() {
  if (FFilterDialog->Execute(DefaultPos, _(L"Filter for filenames"), _(L"Restore files"), true, true, FileFilter))
    ShowFilterInfo();
}

void TMainForm::btQuitClick() { Close(); }

// Creation time counts only while its box is visible, that is on the folder page with the unpack
// group shown. The source is the edit box's text.
TRestoreOptions TMainForm::CollectOptions() const {
  TRestoreOptions o;
  o.GzUnpack = GzUnPackCB.Checked();
  o.ZipUnpack = ZipUnpackCB.Checked();
  o.Decrypt = cbDecrypt.Checked();
  o.CreationTime = cbCreationTime.Checked() && cbCreationTime.Visible();
  o.ResetArchiveBit = cbResArchive.Checked();
  o.Protected = cbProtected.Checked();
  // Neither "Always" nor "Never" means "Only older".
  o.Overwrite = rbOverwriteAll.Checked() ? omAlways : rbOverwriteNone.Checked() ? omNever : omOlder;
  o.DeltaTime = DeltaTime;
  o.DstIgnore = DstIgnore;
  o.Target = cbTarget.Text();
  o.Source = edFolder.Text();
  return o;
}

// The Restore button also stops a run in progress. While the run is busy but no longer restoring,
// a click does nothing.
void TMainForm::btRestoreClick() {
  if (FRun->Busy()) {
    if (FRun->Restoring()) FRun->Stop();
    return;
  }
  if (OnZipPage()) {
    StartZipRestore();
    return;
  }
  if (rbDirs.Checked()) {
    StartDirectoryRestore();
    return;
  }
  if (rbSched.Checked()) {
    StartScheduleRestore(false);
    return;
  }
  // The selected-files mode: the target and the source go into their histories before the run.
  const TRestoreOptions options = CollectOptions();
  AddToCombo(cbTarget, RemovePathDelimiter(options.Target));
  AddToCombo(edFolder, edFolder.Text());
  // What is selected now is what the run restores, whatever the list
  // shows while it runs.
  const std::wstring source = fShellTreeView.Path();
  std::vector<std::wstring> names;
  // The names are the list's display names, collected now and in list order.
  for (const int index : fShellListView.SelectedIndexes())
    names.push_back(fShellListView.Folders(index)->DisplayName());
  // A close asked for while the run was busy is carried out once Execute returns.
  FRun->Execute(options, [&] { RestoreSelectedFiles(*FRun, source, names); });
  if (FCloseAfterRun) {
    FCloseAfterRun = false;
    Close();
  }
}

// Pausing works only while files are being restored.
void TMainForm::btPauseClick() {
  if (FRun->Restoring()) FRun->TogglePause();
}

// The viewer's section marker is the program name and its error marker "  *** ", which match the
// lines the restore log writes.
void TMainForm::btLogClick() {
  if (!XlFileExists(FLogName, true)) {
    ErrorDialogAt(TopLeftPos(btLog), _(L"Log file not found: ") + FLogName);
    return;
  }
  ShowLogFile(Caption(), FLogName, _(L"Previous section"), _(L"Next section"), L"CorvaneRecover", _(L"Previous error"),
              _(L"Next error"), L"  *** ", Format(_(L"Log files|*.%s|all|*.*"), {L"log"}), DefaultPos, 0, stShow,
              sbOpen | sbPrint | sbSearch | sbSection | sbError | sbCodepage, EngineSettings.PrinterSettings, 0);
}

// ---- Help, information, association, open ----

const wchar_t* TMainForm::HelpTopic() const {
  // Each page has its own help topic, also used for F1 through FormKeyDown.
  return OnZipPage() ? L"cv-recover.html#zip" : L"cv-recover.html#cvrecov";
}

void TMainForm::bbHelpClick() { ShowHelpTopic(HelpTopic()); }

// The information box appears 30 scaled units to the right of the button's top left corner.
void TMainForm::btInfoClick() {
  POINT at = TopLeftPos(bbInfo);
  at.x += ScaleToForm(30, *this);
  InfoDialogAt(at, ProgramInfoText(CvPath, Start.Places.ProgVersDate, 3));
}

// Yes associates the extensions for the current user, No removes the association, and Cancel
// changes nothing. No is the default button.
void TMainForm::btOptionsClick() {
  const TModalResult answer = ConfirmYesNoCancelAt(
      BottomLeftPos(btOptions),
      _(L"Associate this program in Windows with the gz, gze and enc file extensions\r\nto open packed and "
        "encrypted files created by Corvane by double-click?"),
      mbNo);
  if (answer == mrYes)
    AssociateRecoverFiles(HKEY_CURRENT_USER, PrgPath + PrgName + L".exe");
  else if (answer == mrNo)
    RemoveRecoverAssociation(HKEY_CURRENT_USER);
}

void TMainForm::OpenRestoredFile(const std::wstring& Path) {
  if (!XlFileExists(Path, true)) {
    ErrorDialog(SafeFormat(_(L"File\r\n\"%s\"\r\nnot found!"), {Path}));
    return;
  }
  // A program or script from a backup runs only when the user says so.
  if (RunsCode(Path) && !ConfirmDialog(SafeFormat(_(L"The file\r\n\"%s\"\r\nis a program or script. Run it?"), {Path})))
    return;
  // ShellOpen returns 32 or less when it fails, following the ShellExecute convention.
  if (ShellOpen().OpenFile(Path) <= 32) ErrorDialog(_(L"File name association not found or invalid!"));
}

// A scan is stopped first, then a busy run. Either way the close is refused now and repeated when
// that work has ended.
void TMainForm::FormCloseQuery(bool& CanClose) {
  // A scan is cancelled first; the window closes once it has ended.
  if (FScanning) {
    CanClose = false;
    FCloseAfterScan = true;
    if (FStatusWindow) FStatusWindow->Stopped = true;
    return;
  }
  // With no scan, a close held back earlier for a scan is no longer pending.
  FCloseAfterScan = false;
  // A run is stopped first; the window closes once it has wound down.
  if (!FRun || !FRun->Busy()) return;
  CanClose = false;
  FCloseAfterRun = true;
  if (FRun->Restoring()) FRun->Stop();
}

// When ZipPageLocked holds, the page stays and the zip button is pressed again, so the buttons
// keep showing the page in view.
void TMainForm::bbDirModeClick() {
  if (ZipPageLocked()) {
    bbZipMode.SetDown(true);
    return;
  }
  ShowPage(false);
  UpdateCaption();
  ArrangeControls();
}

void TMainForm::bbZipModeClick() {
  if (ZipPageLocked()) {
    bbDirMode.SetDown(true);
    return;
  }
  ShowPage(true);
  UpdateCaption();
  ArrangeControls();
  // In single-archive mode a missing file asks for an archive at once. Otherwise the archive in
  // the box is opened, and only a failure asks.
  if (rbZipFile.Checked() && !XlFileExists(edZipArchive.Text(), true))
    SelectZipArchive(ZipDirMode);
  else if (!OpenZipArchive(edZipArchive.Text()))
    SelectZipArchive(ZipDirMode);
}
