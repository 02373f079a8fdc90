/*
 * Shows a non-modal status window with a status line, an info line, a progress bar and an optional
 * Cancel button. The first ShowStatus call sets the layout, the bar mode and the position, then
 * shows the window. Calls made while it is visible only update the texts and repaint. SetStatus
 * and SetInfo shorten long values to the bar's width. Cancel only sets Stopped, which the caller
 * checks between steps of its work.
 */
#include "ui/StatWind.h"

#include <algorithm>

#include "platform/FileCtrl.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/WinUtils.h"

namespace {

// Indexes into imlGlyphs.
enum TGlyph { giOk, giCancel };

}  // namespace

TStatusWindow::TStatusWindow()
    : TForm({.Caption = DN_(L"dialogs-svg", L"Status"),
             .ClientWidth = 441,
             .ClientHeight = 111,
             .BorderStyle = bsDialog,
             .BorderIcons = 0,
             .Position = poDesigned,
             .KeyPreview = true}),
      StatusLabel(this, {.Name = L"StatusLabel",
                         .Left = 10,
                         .Top = 10,
                         .Width = 421,
                         .Height = 15,
                         .Anchors = akLeft | akTop | akRight}),
      ProgLabel(this, {.Name = L"ProgLabel",
                       .Left = 10,
                       .Top = 28,
                       .Width = 421,
                       .Height = 15,
                       .Anchors = akLeft | akTop | akRight}),
      ProgressBar(this, {.Name = L"ProgressBar",
                         .Left = 10,
                         .Top = 45,
                         .Width = 421,
                         .Height = 11,
                         .Anchors = akLeft | akTop | akRight}),
      btnCancel(this, {.Name = L"btnCancel",
                       .Left = 165,
                       .Top = 70,
                       .Width = 96,
                       .Height = 36,
                       .Caption = DN_(L"dialogs-svg", L"Cancel")}) {
  // Paths and file names are shown as they are: an "&" is an ampersand.
  for (TLabel* label : {&StatusLabel, &ProgLabel})
    SetWindowLongPtrW(label->Handle(), GWL_STYLE, GetWindowLongPtrW(label->Handle(), GWL_STYLE) | SS_NOPREFIX);
  ProgressBar.SetBackColor(clBtnHighlight);
  ProgressBar.SetBorder(0);
  ProgressBar.SetBarWidth(50);
  ProgressBar.SetInterval(10);
  ProgressBar.SetTransparent(false);
  btnCancel.SetImages(&imlGlyphs);
  btnCancel.SetImageIndex(giCancel);
  btnCancel.SetLayout(blGlyphLeft);
  btnCancel.SetCancel(true);
  btnCancel.OnClick = [this](TControl*) { btnCancelClick(); };
  OnShow = [this](TControl*) { FormShow(); };
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };
  FormCreate();
}

void TStatusWindow::FormCreate() {
  TranslateComponent(*this, L"dialogs-svg");
  AddIcons(imlGlyphs, {L"ok", L"cancel"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems()});
  imlGlyphs.DPIChanged(PixelsPerInch());
}

void TStatusWindow::FormShow() { FitFormToWorkArea(*this); }

// Keeps Cancel centred at any width: with client width 441 and button width 96 it goes to
// (441-96)/2 = 172.
void TStatusWindow::FormResize() { btnCancel.SetLeft((ClientWidth() - btnCancel.Width()) / 2); }

// A new DPI rescales the widths, so the button is centred again.
void TStatusWindow::FormAfterMonitorDpiChanged(int /*OldDPI*/, int /*NewDPI*/) { FormResize(); }

void TStatusWindow::btnCancelClick() { Stopped = true; }

void TStatusWindow::ShowStatus(POINT APos, const std::wstring& Titel, const std::wstring& Stat, bool AllowBreak,
                               int AInterval) {
  // Decides between a first show, which lays the window out and places it, and an update of a
  // window already on screen.
  const bool wasVisible = Visible();
  // Cleared on every call, so a Cancel from an earlier run does not stop the new one.
  Stopped = false;
  if (AllowBreak) {
    // With Cancel, the height reaches past the button by a 5-pixel margin at 96 DPI. Without it,
    // the window ends at the button's top, so the hidden area is cut off.
    SetClientHeight(btnCancel.Top() + btnCancel.Height() + ScaleFrom96(5, PixelsPerInch()));
    btnCancel.Show();
  } else {
    SetClientHeight(btnCancel.Top());
    btnCancel.Hide();
  }
  // An empty Titel keeps the caption of a window already shown.
  if (!wasVisible || !Titel.empty()) SetCaption(Titel);
  ProgLabel.SetCaption(L"");
  StatusLabel.SetCaption(Stat);
  if (!wasVisible) {
    // The bar mode is chosen only on the first show. A positive interval runs the continuous style
    // at that interval, a negative one shows positions from 0, and zero hides the bar.
    if (AInterval > 0) {
      ProgressBar.SetStyle(npsContinuous);
      ProgressBar.Show();
      ProgressBar.SetInterval(AInterval);
    } else if (AInterval < 0) {
      // A bar hidden by an earlier call must show the positions to come.
      ProgressBar.SetStyle(npsNormal);
      ProgressBar.SetPosition(0);
      ProgressBar.Show();
    } else {
      ProgressBar.SetStyle(npsNormal);
      ProgressBar.Hide();
    }
    PlaceForm(*this, APos, false);
    FormResize();
    Show();
  } else {
    // Repaints at once, so the new texts appear while the caller is busy and not pumping messages.
    UpdateWindow(Handle());
  }
}

void TStatusWindow::SetShortened(TLabel& Label, const std::wstring& Value) {
  // Measured on the label's own device context in the form's font.
  TCanvas canvas(GetDC(Label.Handle()));
  canvas.Font.AssignHandle(FontHandle());
  // Shortened to the bar's width, since the labels share its left edge and width.
  const std::wstring shown = MinimizeName(Value, canvas, ProgressBar.Width());
  ReleaseDC(Label.Handle(), canvas.Handle());
  Label.SetCaption(shown);
  UpdateWindow(Label.Handle());
}

void TStatusWindow::SetStatus(const std::wstring& Value) { SetShortened(StatusLabel, Value); }

void TStatusWindow::SetInfo(const std::wstring& Value) { SetShortened(ProgLabel, Value); }

void TStatusWindow::SetProgress(int Value) {
  // Values are clamped, so 150 on a 0..100 bar shows 100. The inner max keeps the upper bound at
  // or above Min, which std::clamp requires.
  ProgressBar.SetPosition(std::clamp(Value, ProgressBar.Min(), std::max(ProgressBar.Min(), ProgressBar.Max())));
  UpdateWindow(ProgressBar.Handle());
}
