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
#include "foundation/LangUtils.h"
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
#include "platform/Translate.h"
#include "ui/HintKey.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/PwdDlg.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StatWind.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"

namespace {

// The boxes' histories hold paths: each once, without its trailing
// backslash (a drive's root keeps it), so "D:\b" and "D:\b\" are one
// entry; Newest (when given) at the top.
THistoryTexts PathHistory(const THistoryTexts& Items, const std::wstring& Newest = {}) {
  THistoryTexts history;
  for (auto it = Items.rbegin(); it != Items.rend(); ++it)
    InsertHistoryItem(history, RemovePathDelimiter(*it), DefaultHistoryCount);
  InsertHistoryItem(history, RemovePathDelimiter(Newest), DefaultHistoryCount);
  return history;
}

// Puts Text at the top of the box's history and shows it; the box keeps
// its drop-down style.
void AddToCombo(TComboBox& Combo, const std::wstring& Text) {
  if (Text.empty()) return;
  Combo.SetItems(PathHistory(Combo.Items(), Text));
  Combo.SetText(RemovePathDelimiter(Text));
}

}  // namespace

// --- TMainForm --------------------------------------------------------------------

namespace {

enum TGlyph {
  giRestore,
  giStop,
  giPause,
  giContinue,
  giLog,
  giQuit,
  giFolder,
  giZip,
  giFilter,
  giTime,
  giToday,
  giAll,
  giNone,
  giOpen,
  giReset,
  giPreview,
  giInfo,
  giHelp,
  giOptions,
  giArchive,
  giExpand,
  giCollapse,
  giReload
};

constexpr int kDesignWidth = 960, kDesignHeight = 660;

}  // namespace

TMainForm::TMainForm(const std::vector<std::wstring>& Args)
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
      bhFiles(this) {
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
  paBottom.SetBevelOuter(bvNone);
  for (TPanel* panel : {&paFolder, &paOptions, &paList, &paListButtons, &paZipTop, &paZipButtons, &pnZipCenter})
    panel->SetBevelOuter(bvNone);
  for (TTabSheet* sheet : {&tsFiles, &tsDirs, &tsSched}) sheet->SetTabVisible(false);
  for (TTabSheet* sheet : {&tsBackupDir, &tsZipArchive}) sheet->SetTabVisible(false);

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
  for (auto [button, glyph, hint] : {std::tuple{&bbDirMode, giFolder, N_(L"Restore from a backup directory")},
                                     std::tuple{&bbZipMode, giZip, N_(L"Restore from a zip archive")}}) {
    button->SetImages(&imlGlyphs);
    button->SetImageIndex(glyph);
    button->SetGroupIndex(1);
    button->SetFlat(true);
    button->SetHint(hint);
    button->SetShowHint(true);
  }
  bbQuit.SetCancel(true);
  edFolder.SetStyle(csDropDown);
  cbTarget.SetStyle(csDropDown);
  edZipArchive.SetStyle(csDropDown);
  fShellTreeView.SetShellListView(&fShellListView);
  lbDRegular.Hide();
  lbSRegular.Hide();
  Splitter.MinSize = 120;

  OnShow = [this](TControl*) { FormShow(); };
  OnClose = [this](TControl*, TCloseAction&) { FormClose(); };
  OnCloseQuery = [this](TControl*, bool& CanClose) { FormCloseQuery(CanClose); };
  OnResize = [this](TControl*) { FormResize(); };
  OnKeyDown = [this](TControl*, WORD& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };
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
  rbBakIgnore.OnClick = [this](TControl*) { SetBakMode(0); };
  rbBakExclude.OnClick = [this](TControl*) { SetBakMode(1); };
  rbBakUse.OnClick = [this](TControl*) { SetBakMode(2); };
  bbBakToday.OnClick = [this](TControl*) { dtpBakDate.SetDate(TodayNumber()); };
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
  tvFiles.OnMouseDownAt = [this](TControl*, TMouseButton Button, TShiftState, int X, int Y) {
    tvFilesMouseDown(Button, X, Y);
  };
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
  FZipStart.OnTimer = [this](TTimer*) {
    FZipStart.SetEnabled(false);
    ZipPageShown();
  };
  FormCreate(Args);
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate(const std::vector<std::wstring>& Args) {
  FFilterDialog = std::make_unique<TFilterDialog>();
  FPreview = std::make_unique<TShowFilePreview>();
  TranslateComponent(*this);
  InitFormatSettings(LangId);
  AddIcons(imlGlyphs, {L"run",      L"error",        L"b-pause",         L"b-right",   L"doc-view",  L"close",
                       L"folder",   L"doc-save-zip", L"filter-blue",     L"gear-blue", L"sun",       L"list-add",
                       L"list-rem", L"app-open",     L"arrow-rev-green", L"find",      L"info-blue", L"query-green",
                       L"app-edit", L"doc-open",     L"b-down",          L"b-up",      L"refresh"});
  for (const wchar_t* name : TreeImageNames) AddIcons(imlTree, {name});
  for (const wchar_t* name : FileViewImageNames) AddIcons(imlFileView, {name});
  for (const wchar_t* name : HeaderImageNames) AddIcons(imlHeader, {name});
  LoadIcons(L"default", {&imlGlyphs.SVGIconItems(), &imlHeader.SVGIconItems()});
  LoadIcons(L"status", {&imlTree.SVGIconItems(), &imlFileView.SVGIconItems()});
  ScaleIconLists(PixelsPerInch());
  tvFiles.SetIndent(35);
  OpenDialog.DefaultExt = L"zip";
  OpenDialog.Filter = _(L"Zip archives|*.zip|all|*.*");
  OpenDialog.Options |= ofPathMustExist | ofFileMustExist;
  FZipListing = std::make_unique<TZipListing>(*this, ZipFileList);
  // A screen reader reaches the static texts too.
  if (ScreenReaderActive) SetReadOnlyTabStops(*this, true);

  DefHeight = ClientHeight();
  DefWidth = ClientWidth();
  Places = SettleProgramPlaces(L"CorvaneRecover", L" - Vers. 5.11");
  CvPath = FindEngineProgram();

  FEngineIni = SettleEngineSettings();
  FIniName = ProgramSettingsFile();
  ApplySettings(
      ReadRecoverSettings(*TUnicodeIniFile::CreateForRead(FIniName), Top(), Left(), Places.UserPath, TodayNumber()));
  KeepOnMonitor(*this);
  dtpBakDate.SetFormat(PickerDateFormat);
  dtpRest.SetFormat(PickerDateFormat);

  // One folder per running instance, so two never delete each other's files.
  btOpen.SetEnabled(FTempDir.Create());
  CvTempDir = FTempDir.Path();
  FLogName = ExtractFilePath(FIniName) + PrgName + L".log";

  TRecoverStart start;
  start.RMode = RMode;
  start.Source = Source;
  ReadRecoverCommandLine(Args, start);
  RMode = start.RMode;
  Source = start.Source;
  ZipMode = start.ZipMode;
  UseDarkMode = start.UseDarkMode;
  FileList = start.FileList;
  if (start.ZipFileMode) {
    rbZipFile.SetChecked(true);
    ZipDirMode = false;
  }
  if (!start.ZipArchive.empty()) edZipArchive.SetText(start.ZipArchive);

  FSourceHistory = PathHistory(FSourceHistory, Source);
  edFolder.SetItems(FSourceHistory);
  edFolder.SetText(Source);
  UpdateCaption();
  SetBakMode(BakMode);
  laFile.SetCaption(L"");
  laCount.SetCaption(L"");
  lbCount.SetCaption(L"");
  btPause.SetImageIndex(giPause);
  btPause.SetEnabled(false);
  btRestore.SetImageIndex(giRestore);
  FRun = std::make_unique<TRestoreRun>(*this, FLogName);

  FZipBufferSize = ReadIniInteger(FEngineIni, L"Config", L"BufferSize", 4194304);
  ApplyProgramStyle(UseDarkMode);
}

void TMainForm::ApplySettings(const TRecoverSettings& S) {
  SetBounds(S.Left, S.Top, Width(), Height());
  SetClientSize(AtLeastDesigned(S.Width, DefWidth), AtLeastDesigned(S.Height, DefHeight));
  FZipSplit = S.Split;
  lvFiles.SetWidth(SplitWidth(S.Split, pnZipCenter.Width()));
  Source = S.Source;
  Target = S.Target;
  RMode = S.Mode;
  cbProtected.SetChecked(S.ReadProtected);
  cbResArchive.SetChecked(S.ArchiveBit);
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
  ZipDirMode = S.ZipDir;
  (ZipDirMode ? rbZipDir : rbZipFile).SetChecked(true);
  edZipArchive.SetText(S.LastZipArchive);
  FSourceHistory = PathHistory(S.SourceHistory);
  FZipHistory = S.ZipHistory;
  FTargetHistory = PathHistory(S.TargetHistory);
  rbOverwriteOlder.SetChecked(true);
}

TRecoverSettings TMainForm::CollectSettings() const {
  TRecoverSettings s;
  s.Top = Top();
  s.Left = Left();
  s.Height = ClientHeight();
  s.Width = ClientWidth();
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
  s.BakDate = static_cast<int>(std::lround(dtpBakDate.Date()));
  s.RestoreDate = static_cast<int>(std::lround(dtpRest.Date()));
  s.SubDirMask = edDirFilter.Text();
  s.DriveID = edDriveId.Text();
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

void TMainForm::FormShow() {
  FFilterDialog->LoadFromIni(FIniName, L"FileFilter");
  ShowFilterInfo();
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
  InitFolderDialog(FIniName, L"DirDialog");

  if (RMode == rmDirs)
    rbDirs.SetChecked(true);
  else if (RMode == rmSched)
    (IsInZipArchive(Source) ? rbDirs : rbSched).SetChecked(true);
  else
    rbFiles.SetChecked(true);
  pcSource.SetActivePage(rbFiles.Checked() ? &tsFiles : rbDirs.Checked() ? &tsDirs : &tsSched);
  gbBakFiles.SetVisible(rbDirs.Checked());
  ShowListButtons(rbFiles.Checked());

  fShellTreeView.SetShowZip(!ZipUnpackCB.Checked());
  fShellListView.SetShowZip(ZipUnpackCB.Checked());
  fShellTreeView.SetRoot(rfDesktop);
  if (!Source.empty() && (XlDirectoryExists(Source, true) || IsInZipArchive(Source))) {
    try {
      fShellTreeView.SetPath(Source);
    } catch (const Exception&) {
      // A folder the shell cannot reach leaves the tree where it is.
    }
  }
  if (TTreeNode* node = fShellTreeView.Selected()) node->MakeVisible();
  fShellTreeViewClick();

  int last = -1;
  for (const std::wstring& name : FileList) {
    const int index = fShellListView.IndexOf(name);
    if (index < 0) continue;
    fShellListView.SetSelected(index, true);
    last = index;
  }
  if (last >= 0) {
    fShellListView.MakeVisible(last);
    SetActiveControl(&fShellListView);
  }

  if (ZipMode) {
    ShowPage(true);
    bbZipMode.SetDown(true);
    // Once the window shows: the listing asks and reports in boxes of its own.
    FZipStart.SetEnabled(true);
  } else {
    ShowPage(false);
    bbDirMode.SetDown(true);
  }
  UpdateCaption();
  ArrangeControls();
  SetForegroundWindow(Handle());
}

void TMainForm::FormClose() {
  try {
    WriteSettingsFile(FIniName, RecoverSettingsTable(), CollectSettings());
  } catch (const Exception& E) {
    ErrorDialog(E.Message());
  }
  // What the open command restored for viewing goes with the window.
  FTempDir.Remove();
}

void TMainForm::FormResize() { ArrangeControls(); }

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
  } else if (Key == VK_F1 && Shift == 0) {
    bbHelpClick();
    Key = 0;
  } else if (Key == VK_F11 && Shift == 0 && !tvFiles.Focused() && !lvFiles.Focused()) {
    // The tree and the list tell about their node or row themselves.
    ShowHintOrLabel(TControl::FindControl(GetFocus()));
    Key = 0;
  }
}

void TMainForm::FormAfterMonitorDpiChanged(int, int) { SetViewImages(); }

void TMainForm::ScaleIconLists(int NewDPI) {
  for (TSVGIconImageList* list : {&imlGlyphs, &imlTree, &imlFileView, &imlHeader}) list->DPIChanged(NewDPI);
  SetViewImages();
}

void TMainForm::SetViewImages() {
  // The views take the lists again: their pictures changed size.
  tvFiles.SetImages(imlTree.Handle());
  lvFiles.SetStateImages(imlFileView.Handle());
  lvFiles.SetImages(imlHeader.Handle());
}

bool TMainForm::OnZipPage() const { return pcMain.ActivePage() == &tsZipArchive; }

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
  cbCreationTime.SetVisible(!Zip && paUnpack.Visible());
  // On the zip page the overwrite options take the place of the restore
  // mode, and the panel shrinks to them, leaving the rest to the listing.
  const int left = Zip ? 6 : 332, top = Zip ? 2 : 118, height = Zip ? 124 : 240;
  gbOverwrite.SetBounds(ScaleToForm(left, *this), ScaleToForm(top, *this), gbOverwrite.Width(), gbOverwrite.Height());
  paOptions.SetHeight(ScaleToForm(height, *this));
  pcMain.SetActivePage(Zip ? &tsZipArchive : &tsBackupDir);
}

void TMainForm::UpdateCaption() {
  SetCaption((OnZipPage() || (ZipMode && !Visible()) ? _(L"Restore files from zip archive")
                                                     : _(L"Restore files from backup")) +
             BitnessText() + L" (" + ProgramVersionText(3, L"") + L")");
}

void TMainForm::SetBakMode(int Mode) {
  BakMode = Mode;
  (Mode == 1 ? rbBakExclude : Mode == 2 ? rbBakUse : rbBakIgnore).SetChecked(true);
  edtBakSuffix.SetEnabled(BakMode > 0);
  dtpBakDate.SetEnabled(BakMode == 2);
  bbBakToday.SetEnabled(BakMode == 2);
}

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
  if (!inZip && !XlDirectoryExists(Dir, true)) Reset = true;
  fShellTreeView.SetShowZip(ShowZip);
  if (Reset) {
    fShellTreeView.SetSelected(nullptr);
    fShellTreeView.SetRoot(rfDesktop);
  } else if (TTreeNode* node = fShellTreeView.Selected()) {
    fShellTreeView.Refresh(node);
  }
  fShellTreeView.SetPath(inZip ? Dir : ExistingParentDir(Dir, Places.UserPath));
  if (TTreeNode* node = fShellTreeView.Selected()) node->MakeVisible();
  edFolder.SetText(fShellTreeView.Path());
  fShellListView.SetShowZip(!ShowZip);
  fShellListView.Refresh();
}

void TMainForm::ArrangeControls() {
  if (OnZipPage()) {
    // The date column holds a date with seconds and "am" or "pm".
    lvFiles.SetColumnWidth(1, ScaleToForm(135, *this));
    lvFiles.SetColumnWidth(2, ScaleToForm(70, *this));
    lvFiles.SetColumnWidth(0, lvFiles.Width() - ScaleToForm(230, *this));
    const int step = btSelNone.Width() + ScaleToForm(5, *this);
    int left = VSplitter.Left();
    for (TControl* button : std::initializer_list<TControl*>{&btSelNone, &btSelAll, &btReload, &btZipOpen}) {
      button->SetLeft(left);
      left += step;
    }
    lbCount.SetLeft(left + ScaleToForm(10, *this));
    lbCount.SetWidth(std::max(0, paZipButtons.ClientWidth() - lbCount.Left()));
  } else {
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
  if (FScanning) return;
  const std::wstring path = fShellTreeView.Path();
  edFolder.SetText(path);
  ShowUnpackFor(path);
  ShowListButtons(rbFiles.Checked());
}

void TMainForm::rbFilesClick() {
  if (ModeKeptWhileScanning()) return;
  if (!rbFiles.Checked()) return;
  pcSource.SetActivePage(&tsFiles);
  gbBakFiles.Hide();
  ShowListButtons(true);
  paUnpack.SetVisible(!IsInZipArchive(edFolder.Text()));
  cbCreationTime.SetVisible(paUnpack.Visible());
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
  SetSourceFolder(edFolder.Text(), true, true);
}

void TMainForm::rbSchedClick() {
  if (ModeKeptWhileScanning()) return;
  if (!rbSched.Checked()) return;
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
  if (rbFiles.Checked()) SetSourceFolder(edFolder.Text(), !ZipUnpackCB.Checked(), false);
}

void TMainForm::btAllFilesClick() { fShellListView.SelectAll(); }

void TMainForm::btNoFilesClick() { fShellListView.ClearSelection(); }

void TMainForm::btDestClick() {
  Target = cbTarget.Text();
  if (SelectFolderEx(_(L"Select destination directory"), true, true, false, L"", Target)) {
    AddToCombo(cbTarget, RemovePathDelimiter(Target));
  }
}

void TMainForm::btnTimeSettingsClick() {
  if (!FTimeCompareDialog) FTimeCompareDialog = std::make_unique<TTimeCompareDialog>();
  FTimeCompareDialog->Execute(TopRightPos(btnTimeSettings), DeltaTime, DstIgnore);
}

void TMainForm::bbFilterClick() {
  if (FFilterDialog->Execute(DefaultPos, _(L"Filter for filenames"), _(L"Restore files"), true, true, FileFilter))
    ShowFilterInfo();
}

void TMainForm::btQuitClick() { Close(); }

// ---- Whole directory ----

TRestoreOptions TMainForm::CollectDirOptions() const {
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
  AddToCombo(cbTarget, RemovePathDelimiter(options.Target));
  AddToCombo(edFolder, options.Source);
  FRun->Execute(options, [&] {
    // The filter as it is now, whatever the filter dialog does meanwhile.
    TTextFilter filter(true, true);
    filter.Assign(FileFilter);
    filter.SetFilter(FileFilter.Filter());
    RestoreDirectory(*FRun, filter);
  });
  if (FCloseAfterRun) {
    FCloseAfterRun = false;
    Close();
  }
}

void TMainForm::bbPreviewDirClick() {
  if (FRun->Busy() || FScanning) return;
  PreviewDirectory(*this, CollectDirOptions(), FileFilter);
}

void TMainForm::edFolderChange() {
  if (FRun->Busy() || FScanning) return;
  const bool folder = !IsInZipArchive(edFolder.Text());
  cbSubdirs.SetVisible(folder);
  gbBakFiles.SetVisible(folder && rbDirs.Checked());
}

void TMainForm::edFolderCloseUp() {
  const int index = edFolder.ItemIndex();
  const std::vector<std::wstring> items = edFolder.Items();
  if (index >= 0 && static_cast<size_t>(index) < items.size()) SourceChosen(items[static_cast<size_t>(index)]);
}

void TMainForm::edFolderExit() { SourceChosen(edFolder.Text()); }

void TMainForm::SourceChosen(const std::wstring& Text) {
  // Leaving the box unchanged keeps the list and its selection.
  if (FRun->Busy() || FScanning || SameFileName(Text, fShellTreeView.Path())) return;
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
  options.SchedRestoreDate = static_cast<int>(std::floor(dtpRest.Date()));
  AddToCombo(edFolder, options.Source);
  if (!Preview) AddToCombo(cbTarget, RemovePathDelimiter(options.Target));
  RestoreFromSchedule(*FRun, options, FileFilter, Preview);
  if (FCloseAfterRun) {
    FCloseAfterRun = false;
    Close();
  }
}

void TMainForm::bbPreviewSchedClick() { StartScheduleRestore(true); }

TRestoreOptions TMainForm::CollectOptions() const {
  TRestoreOptions o;
  o.GzUnpack = GzUnPackCB.Checked();
  o.ZipUnpack = ZipUnpackCB.Checked();
  o.Decrypt = cbDecrypt.Checked();
  o.CreationTime = cbCreationTime.Checked() && cbCreationTime.Visible();
  o.ResetArchiveBit = cbResArchive.Checked();
  o.Protected = cbProtected.Checked();
  o.Overwrite = rbOverwriteAll.Checked() ? omAlways : rbOverwriteNone.Checked() ? omNever : omOlder;
  o.DeltaTime = DeltaTime;
  o.DstIgnore = DstIgnore;
  o.Target = cbTarget.Text();
  o.Source = edFolder.Text();
  return o;
}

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
  const TRestoreOptions options = CollectOptions();
  AddToCombo(cbTarget, RemovePathDelimiter(options.Target));
  AddToCombo(edFolder, edFolder.Text());
  // What is selected now is what the run restores, whatever the list
  // shows while it runs.
  const std::wstring source = fShellTreeView.Path();
  std::vector<std::wstring> names;
  for (const int index : fShellListView.SelectedIndexes())
    names.push_back(fShellListView.Folders(index)->DisplayName());
  FRun->Execute(options, [&] { RestoreSelectedFiles(*FRun, source, names); });
  if (FCloseAfterRun) {
    FCloseAfterRun = false;
    Close();
  }
}

void TMainForm::btPauseClick() {
  if (FRun->Restoring()) FRun->TogglePause();
}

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

void TMainForm::bbHelpClick() { ShowHelpTopic(OnZipPage() ? L"cv-recover.html#zip" : L"cv-recover.html#cvrecov"); }

void TMainForm::btInfoClick() {
  POINT at = TopLeftPos(bbInfo);
  at.x += ScaleToForm(30, *this);
  InfoDialogAt(at, ProgramInfoText(CvPath, Places.ProgVersDate, 3));
}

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
  if (RecoverShell().OpenFile(Path) <= 32) ErrorDialog(_(L"File name association not found or invalid!"));
}

void TMainForm::btOpenClick() {
  if (FRun->Busy() || FScanning || !btOpen.Enabled()) return;
  const std::wstring path = fShellListView.GetSelectedFile();
  if (path.empty()) return;
  // Opening is no restore run: its own run frame, without a log, restores
  // into the temp folder whatever the overwrite boxes say.
  TRestoreRun opener(*this, L"");
  TRestoreOptions options = CollectOptions();
  options.Target = CvTempDir;
  TOpenResult opened;
  opener.Execute(options, [&] { opened = RestoreForOpen(opener, path, CvTempDir); });
  if (opened.EntryCount >= 0) {
    InfoDialog(path + L": " + CountText(_(L"No files"), _(L"1 file"), _(L"%u files"), opened.EntryCount, true));
  } else if (opened.Code == 0) {
    OpenRestoredFile(opened.Restored);
  } else if (opened.Code > 0) {
    ErrorDialog(opener.ResultText(opened.Code, path));
  }
}

void TMainForm::FormCloseQuery(bool& CanClose) {
  // A scan is cancelled first; the window closes once it has ended.
  if (FScanning) {
    CanClose = false;
    FCloseAfterScan = true;
    if (FStatusWindow) FStatusWindow->Stopped = true;
    return;
  }
  FCloseAfterScan = false;
  // A run is stopped first; the window closes once it has wound down.
  if (!FRun || !FRun->Busy()) return;
  CanClose = false;
  FCloseAfterRun = true;
  if (FRun->Restoring()) FRun->Stop();
}

// --- The port of a run ----------------------------------------------------------

POINT TMainForm::RunBoxPos() {
  // Below the destination on the folder page, below the file list on the zip page.
  return OnZipPage() ? BottomLeftPos(lvFiles) : BottomLeftPos(laUncompress);
}

TPasswordAnswer TMainForm::AskPassword(const std::wstring& Prompt, bool Skip, std::string& Password) {
  std::string entered;
  switch (InputPassword(Caption(), Prompt, Skip, entered)) {
    case mrOk: Password = entered; return TPasswordAnswer::Ok;
    case mrYes:  // Skip
      return Skip ? TPasswordAnswer::Skip : TPasswordAnswer::Cancel;
    default: return TPasswordAnswer::Cancel;
  }
}

bool TMainForm::ConfirmYesNo(const std::wstring& Text, bool DefaultYes) {
  return ConfirmDialogAt(RunBoxPos(), Text, DefaultYes ? mbYes : mbNo);
}

void TMainForm::ShowError(const std::wstring& Text) { ErrorDialogAt(RunBoxPos(), Text); }

void TMainForm::ShowCurrentFile(const std::wstring& FileName) {
  if (FileName.empty()) {
    laFile.SetCaption(L"");
    return;
  }
  // Measured in the label's font, shortened to the bar's width.
  TCanvas canvas(GetDC(laFile.Handle()));
  canvas.Font.AssignHandle(FontHandle());
  const std::wstring shown = MinimizeName(FileName, canvas, ProgressBar.Width());
  ReleaseDC(laFile.Handle(), canvas.Handle());
  laFile.SetCaption(shown);
}

void TMainForm::ShowCount(const std::wstring& Text) { laCount.SetCaption(Text); }

void TMainForm::ShowProgress(int Percent) { ProgressBar.SetPosition(Percent); }

bool TMainForm::ShowSummary(const std::wstring& Text, bool ShowLog) {
  // No caption buttons: "OK" is the only one, so Esc just closes the box too.
  const int result = ChooseButtonAt(RunBoxPos(), Caption(), Text, mtInformation, {}, {}, _(L"View Restore log"), 0,
                                    ShowLog ? kSelectOptionTicked : 0, _(L"OK"));
  return result >= 0 && (result & kSelectOptionTicked) != 0;
}

void TMainForm::ShowErrorSummary(const std::wstring& Text, const std::vector<std::wstring>& Details) {
  ShowDetailInfo(RunBoxPos(), Caption(), Text, iiError, Details);
}

void TMainForm::ShowRestoreLog() { btLogClick(); }

namespace {

// The run's buttons by its state.
struct TRunLook {
  const wchar_t* RestoreCaption;
  TGlyph RestoreGlyph;
  bool RestoreEnabled, PauseEnabled;
  TGlyph PauseGlyph;
  const wchar_t* PauseHint;
  bool Idle;
};
constexpr TRunLook kRunLooks[] = {
    /* Idle */ {N_(L"Restore"), giRestore, true, false, giPause, N_(L"Pause"), true},
    /* Running */ {N_(L"Stop"), giStop, true, true, giPause, N_(L"Pause"), false},
    /* Paused */ {N_(L"Stop"), giStop, true, true, giContinue, N_(L"Continue"), false},
    /* Finishing */ {N_(L"Stop"), giStop, false, false, giPause, N_(L"Pause"), false},
    /* Stopping */ {N_(L"Restore"), giRestore, false, false, giPause, N_(L"Pause"), false},
};
static_assert(std::size(kRunLooks) == static_cast<size_t>(TRunState::Stopping) + 1);

}  // namespace

void TMainForm::RunStateChanged(TRunState State) {
  const TRunLook& look = kRunLooks[static_cast<size_t>(State)];
  btRestore.SetCaption(_(look.RestoreCaption));
  btRestore.SetImageIndex(look.RestoreGlyph);
  btRestore.SetEnabled(look.RestoreEnabled);
  btPause.SetEnabled(look.PauseEnabled);
  btPause.SetImageIndex(look.PauseGlyph);
  btPause.SetHint(_(look.PauseHint));
  btOpen.SetEnabled(look.Idle && FTempDir.Path().size() > 0);
  // The other page's mode button waits for the end of the run.
  bbZipMode.SetEnabled(look.Idle || OnZipPage());
  bbDirMode.SetEnabled(look.Idle || !OnZipPage());
  if (look.Idle) {
    laFile.SetCaption(L"");
    ProgressBar.SetPosition(0);
  }
}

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
  if (rbZipFile.Checked() && !XlFileExists(edZipArchive.Text(), true))
    SelectZipArchive(ZipDirMode);
  else if (!OpenZipArchive(edZipArchive.Text()))
    SelectZipArchive(ZipDirMode);
}

// ---- The zip page ----

bool TMainForm::ZipPageLocked() const { return FScanning || (FRun && FRun->Busy()); }

int TMainForm::ModelNode(const TTreeNode* Node) const { return Node ? static_cast<int>(Node->Data) : -1; }

void TMainForm::ZipPageShown() {
  const std::wstring name = edZipArchive.Text();
  // A mask or a missing file goes to the selection; so does an archive
  // that cannot be listed.
  if (name.find_first_of(L"*?") != std::wstring::npos || !XlFileExists(name, true) || !OpenZipArchive(name))
    SelectZipArchive(ZipDirMode);
}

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

bool TMainForm::SelectZipArchive(bool DirMode) {
  if (ZipPageLocked()) return false;
  OpenDialog.Title =
      DirMode ? _(L"Select zip archive in root folder for restore") : _(L"Select zip archive for restore");
  const std::wstring text = edZipArchive.Text();
  if (text.empty()) {
    OpenDialog.InitialDir = Source.empty() ? Places.UserPath : Source;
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
  FTreeNodes.assign(static_cast<size_t>(FZipTree.Count()), nullptr);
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

void TMainForm::ShowFolderFiles() {
  const int node = ModelNode(tvFiles.Selected());
  FZipRows.ShowFolderFiles(node >= 0 ? FZipTree.Node(node).Data : 0);
  lvFiles.SetItemCount(FZipRows.RowCount());
  lvFiles.UpdateItems(0, FZipRows.RowCount() - 1);
  ShowHeaderMarks();
}

void TMainForm::ShowHeaderMarks() {
  for (int column = 0; column < lvFiles.ColumnCount(); ++column)
    lvFiles.SetColumnImage(column, column == FZipRows.MarkedColumn() ? FZipRows.HeaderImage() : -1);
}

void TMainForm::ShowSelectCount() { lbCount.SetCaption(FZipTree.SelectCountText()); }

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
  if (!FZipTree.ShowCounts() && !FZipTree.Node(node).Children.empty()) {
    InfoDialog(TooManySubdirsText());
    return;
  }
  FZipTree.ToggleTreeNode(node);
  ShowNodeMarks();
}

void TMainForm::ToggleListItem(int Row) {
  if (ZipPageLocked()) return;
  FZipTree.ToggleListItem(ModelNode(tvFiles.Selected()), FZipRows.FileIndex(), Row);
  ShowNodeMarks();
  if (Row >= 0) lvFiles.UpdateItems(Row, Row);
  lvFiles.Invalidate();
}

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

void TMainForm::edZipArchiveCloseUp() {
  const int index = edZipArchive.ItemIndex();
  const std::vector<std::wstring> items = edZipArchive.Items();
  if (index >= 0 && static_cast<size_t>(index) < items.size()) OpenZipArchive(items[static_cast<size_t>(index)]);
}

void TMainForm::bbExpandClick() { tvFiles.FullExpand(); }

void TMainForm::bbCollapsClick() {
  tvFiles.FullCollapse();
  if (FZipTree.RootNode() >= 0) FTreeNodes[static_cast<size_t>(FZipTree.RootNode())]->Expand(false);
}

void TMainForm::tvFilesKeyDown(WORD& Key, TShiftState Shift) {
  TTreeNode* node = tvFiles.Selected();
  if (Key == VK_SPACE && Shift == 0) {
    ToggleTreeNode(node);
    ShowFolderFiles();
    ShowSelectCount();
    Key = 0;
  } else if (Key == VK_F11 && Shift == 0 && node) {
    MessageDialog(FZipTree.NodeInfoText(ModelNode(node)), mdtCustom);
    Key = 0;
  }
}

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

void TMainForm::lvFilesData(int Index, TListRow& Row) {
  if (FZipRows.Line(Index) < 0) return;
  Row.Texts = {FZipRows.NameText(Index), FZipRows.TimeText(Index), FZipRows.SizeText(Index)};
  Row.StateIndex = FZipRows.Mark(Index);
}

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
    canvas.TextOut(left, Rect.top + 1, FitTextToWidth(texts[column - 1], canvas, width - ScaleToForm(6, *this)));
    left += width;
  }
  canvas.Brush.SetStyle(bsSolid);
}

void TMainForm::lvFilesColumnClick(int Column) {
  if (!FZipRows.ColumnClick(Column)) return;
  ShowHeaderMarks();
  lvFiles.UpdateItems(0, FZipRows.RowCount() - 1);
}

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
  } else if (Key == VK_F11 && Shift == 0 && row >= 0) {
    MessageDialog(FZipRows.RowInfoText(row), mdtCustom);
    Key = 0;
  }
}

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

void TMainForm::btZipOpenClick() {
  if (ZipPageLocked()) return;
  const int line = FZipRows.Line(lvFiles.ItemIndex());
  if (line < 0) return;
  std::wstring path;
  if (!ExtractToTemp(*this, ZipFileList, line, CvTempDir, FZipListing->CryptPwd(), FZipListing->KeyMode(), path))
    return;
  OpenRestoredFile(path);
}

void TMainForm::StartZipRestore() {
  TRestoreOptions options = CollectOptions();
  options.Source = edZipArchive.Text();
  options.CreationTime = false;
  AddToCombo(cbTarget, RemovePathDelimiter(options.Target));
  FRun->Execute(options, [&] {
    RestoreZipFiles(*FRun, ZipFileList, FZipListing->EmptyDirs(), FZipListing->CryptPwd(), FZipListing->KeyMode());
  });
  if (FCloseAfterRun) {
    FCloseAfterRun = false;
    Close();
  }
}

// --- The port of a scan -----------------------------------------------------------

bool TMainForm::ModeKeptWhileScanning() {
  if (!FScanning) return false;
  // The mode of the page being scanned stays checked.
  rbFiles.SetChecked(pcSource.ActivePage() == &tsFiles);
  rbDirs.SetChecked(pcSource.ActivePage() == &tsDirs);
  rbSched.SetChecked(pcSource.ActivePage() == &tsSched);
  return true;
}

void TMainForm::ShowScanStatus(const std::wstring& Title) {
  if (!FStatusWindow) FStatusWindow = std::make_unique<TStatusWindow>();
  FScanning = true;
  btRestore.SetEnabled(false);
  // The source, the mode and its pages (with their preview buttons) wait.
  for (TWinControl* control : std::initializer_list<TWinControl*>{&edFolder, &fShellTreeView, &gbMode})
    control->SetEnabled(false);
  ProgressBar.SetStyle(npsContinuous);
  FStatusWindow->ShowStatus(DefaultPos, Title, L"", true, 10);
}

void TMainForm::ScanStatus(const std::wstring& Status) {
  if (FStatusWindow) FStatusWindow->SetStatus(Status);
}

void TMainForm::ScanInfo(const std::wstring& Info) {
  if (FStatusWindow) FStatusWindow->SetInfo(Info);
}

bool TMainForm::ScanCancelled() {
  Application.ProcessMessages();
  return FCloseAfterScan || (FStatusWindow && FStatusWindow->Stopped);
}

void TMainForm::CloseScanStatus() {
  if (FStatusWindow) FStatusWindow->Close();
  FScanning = false;
  ProgressBar.SetStyle(npsNormal);
  for (TWinControl* control : std::initializer_list<TWinControl*>{&edFolder, &fShellTreeView, &gbMode})
    control->SetEnabled(true);
  btRestore.SetEnabled(true);
  // The close asked for during the scan, once the caller is done.
  if (FCloseAfterScan) PostMessageW(Handle(), WM_CLOSE, 0, 0);
}

void TMainForm::ShowPreview(const std::wstring& Title, const std::wstring& Base, const std::wstring& Hint,
                            TPreviewOptions Options, const TPreviewList& List) {
  if (FCloseAfterScan) return;
  FPreview->Execute(Title, Base, Hint, Options, List);
}
