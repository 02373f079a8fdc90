/*
 * Builds the uninstall window and carries out its steps. The constructor lays out the controls and
 * wires the events, then FormCreate translates and styles them, loads the glyphs and finds the
 * folders and the engine. FormShow closes the window with exit code 0 when the engine or the
 * uninstaller is missing. The Uninstall click stops the engine, deletes the chosen folders, the
 * temp folder and the settings key, and starts the uninstaller. FormClose hands FExitCode, which
 * stays 1 unless a path sets 0, to OnExitCode.
 */
#include "apps/remove/UninstallMain.h"

#include "apps/common/ProgramEngine.h"
#include "apps/remove/EngineStop.h"
#include "apps/remove/UninstallSteps.h"
#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/Graphics.h"
#include "platform/SysUtils.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

// Indices into imlGlyphs, in the order FormCreate's AddIcons adds "folder-delete" and "cancel".
enum TGlyph { giUninstall, giCancel };

// The client size that the controls' fixed positions below are laid out for.
constexpr int kDesignWidth = 480, kDesignHeight = 176;

// The terminated engine's box closes by itself after this many seconds.
constexpr int kStopMessageDelay = 5;

}  // namespace

TMainForm::TMainForm()
    : TForm({.Caption = N_(L"Uninstall Corvane"),
             .ClientWidth = kDesignWidth,
             .ClientHeight = kDesignHeight,
             .BorderStyle = bsDialog,
             .BorderIcons = biSystemMenu,
             .Position = poScreenCenter}),
      laTitle(this, {.Name = L"laTitle",
                     .Left = 16,
                     .Top = 16,
                     .Width = 448,
                     .Height = 22,
                     .Caption = N_(L"Uninstall Corvane and all associated utility programs")}),
      cbDelTasks(this, {.Name = L"cbDelTasks",
                        .Left = 16,
                        .Top = 54,
                        .Width = 448,
                        .Height = 22,
                        .Caption = N_(L"Delete all existing Corvane tasks")}),
      cbDelSettings(this, {.Name = L"cbDelSettings",
                           .Left = 16,
                           .Top = 84,
                           .Width = 448,
                           .Height = 22,
                           .Caption = N_(L"Delete all Corvane settings and log files")}),
      UninstBtn(this, {.Name = L"UninstBtn",
                       .Left = 208,
                       .Top = 126,
                       .Width = 140,
                       .Height = 36,
                       .Caption = N_(L"Uninstall"),
                       .Anchors = akRight | akBottom}),
      CancelBtn(this, {.Name = L"CancelBtn",
                       .Left = 356,
                       .Top = 126,
                       .Width = 108,
                       .Height = 36,
                       .Caption = N_(L"Cancel"),
                       .Anchors = akRight | akBottom}) {
  // Enter presses Uninstall and Escape presses Cancel.
  UninstBtn.SetDefault(true);
  CancelBtn.SetCancel(true);
  SetButtonGlyphs(imlGlyphs, {{&UninstBtn, giUninstall}, {&CancelBtn, giCancel}});

  OnShow = [this](TControl*) { FormShow(); };
  OnClose = [this](TControl*, TCloseAction&) { FormClose(); };
  UninstBtn.OnClick = [this](TControl*) { UninstBtnClick(); };
  CancelBtn.OnClick = [this](TControl*) { CancelBtnClick(); };
  // FormCreate runs last, so every control it translates and styles is already built and every
  // handler is set.
  FormCreate();
}

void TMainForm::FormCreate() {
  TranslateComponent(*this);
  TFont bold = FormFont();
  bold.SetStyle(fsBold);
  laTitle.SetFont(bold);
  AddIcons(imlGlyphs, {L"folder-delete", L"cancel"});
  LoadDefaultIcons({&imlGlyphs.SVGIconItems()});

  // AppPath and UserPath must be filled first: JobDir is built from UserPath, and the settings
  // folder deleted later is AppPath.
  GetAppAndUserFolders(AppPath, UserPath);
  std::wstring title, date;
  InitProgramInfo(L"CorvaneRemove", L" - Vers. 1.5", L"", 3, title, date);
  JobDir = UserPath + L"Corvane\\";
  // An empty CvPath means no engine was found; FormShow reports it.
  CvPath = FindEngineProgram();
  // The first scale is the form's to make; it follows later DPI changes itself.
  imlGlyphs.DPIChanged(PixelsPerInch());
}

void TMainForm::FormShow() {
  // With nothing to uninstall with the program ends as it would after the
  // uninstaller: the user did not cancel.
  bool missing = false;
  if (CvPath.empty()) {
    ErrorDialog(EngineNotFoundText());
    missing = true;
  }
  // Both checks run before anything closes, so the user sees every missing piece at once.
  UnInstPath = FindUninstaller(PrgPath);
  if (UnInstPath.empty()) {
    ErrorDialog(_(L"Uninstaller not found!"));
    missing = true;
  }
  if (missing) {
    FExitCode = 0;
    Close();
  }
}

void TMainForm::FormClose() {
  // Without a handler the exit code is dropped.
  if (OnExitCode) OnExitCode(FExitCode);
}

void TMainForm::DeleteTree(const std::wstring& Dir) {
  // A failure is told to the user but does not stop the steps that follow.
  if (!DeleteFolderTree(Dir)) ErrorDialog(Format(_(L"Error deleting directory: \"%s\""), {Dir}));
}

void TMainForm::UninstBtnClick() {
  try {
    // Only a terminated engine gets a message, in a box that closes after kStopMessageDelay
    // seconds; any other result of StopEngine goes on without one.
    if (StopEngine(FMutex) == esTerminated) InfoDialog(_(L"Corvane was terminated!"), kStopMessageDelay);
  } catch (const EEngineStop& e) {
    // Nothing is deleted while the engine may still use its files.
    ErrorDialog(e.Message());
    return;
  }
  // Tasks and settings folders go only when their boxes are checked; the autostart link, the
  // suite's temp folder and the registry key go every time.
  DeleteEngineAutostart();
  if (cbDelTasks.Checked()) DeleteTree(JobDir);
  if (cbDelSettings.Checked()) DeleteTree(AppPath);
  // Unlike DeleteTree, a failure here shows no message.
  DeleteFolderTree(SuiteTempFolder());
  DeleteSuiteSettingsKey();
  // The uninstaller starts last, after the profile's files and key are gone; a failure is shown
  // with the system's message or its code, and the exit code is 0 either way.
  if (const unsigned error = StartUninstaller(UnInstPath); error != 0)
    ErrorDialog(Format(_(L"Starting Uninstaller failed (%s)!"), {SysErrorMessageOrCode(error)}));
  FExitCode = 0;
  Close();
}

void TMainForm::CancelBtnClick() {
  FExitCode = 1;
  Close();
}
