// CorvaneRecover's window as the port of its runs and scans: the boxes a
// run asks and reports in, its progress, the buttons by the run's state,
// and the status window of a scan.
#include "apps/recover/RestoreMain.h"

#include "apps/recover/DetailInfoDlg.h"
#include "apps/recover/PreviewDlg.h"
#include "apps/recover/RestoreRun.h"
#include "archive/SelectDlg.h"
#include "platform/FileCtrl.h"
#include "platform/Gettext.h"
#include "platform/Graphics.h"
#include "ui/PwdDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StatWind.h"
#include "ui/WinUtils.h"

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

void TMainForm::RunStateChanged(TRunState State) {
  // The run's buttons by its state.
  struct TRunLook {
    const wchar_t* RestoreCaption;
    TGlyph RestoreGlyph;
    bool RestoreEnabled, PauseEnabled;
    TGlyph PauseGlyph;
    const wchar_t* PauseHint;
    bool Idle;
  };
  static constexpr TRunLook kRunLooks[] = {
      /* Idle */ {N_(L"Restore"), giRestore, true, false, giPause, N_(L"Pause"), true},
      /* Running */ {N_(L"Stop"), giStop, true, true, giPause, N_(L"Pause"), false},
      /* Paused */ {N_(L"Stop"), giStop, true, true, giContinue, N_(L"Continue"), false},
      /* Finishing */ {N_(L"Stop"), giStop, false, false, giPause, N_(L"Pause"), false},
      /* Stopping */ {N_(L"Restore"), giRestore, false, false, giPause, N_(L"Pause"), false},
  };
  static_assert(std::size(kRunLooks) == static_cast<size_t>(TRunState::Stopping) + 1);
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

// --- The port of a scan -----------------------------------------------------------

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
