#include "apps/halt/CvHaltMain.h"

#include "apps/remove/EngineStop.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/ShowMessageDlg.h"

namespace {
// The terminated engine's box closes by itself after this many seconds.
constexpr int kStopMessageDelay = 2;
}  // namespace

THauptForm::THauptForm()
    : TForm({.Caption = L"Corvane", .ClientWidth = 240, .ClientHeight = 60, .Position = poScreenCenter}) {
  OnShow = [this](TControl*) { FormShow(); };
  TranslateComponent(*this);
}

void THauptForm::FormShow() {
  Application.SetTitle(L"Corvane");
  try {
    if (StopEngine(mutex) == esTerminated) InfoDialog(_(L"Corvane was terminated!"), kStopMessageDelay);
  } catch (const EEngineStop& e) {
    // The window stays until the user closes it: the engine still runs.
    ErrorDialog(e.Message());
    return;
  }
  Close();
}
