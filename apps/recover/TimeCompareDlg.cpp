/*
 * Builds the modal dialog that edits the time comparison settings: a compare mode, a tolerance in
 * seconds and whether a one hour daylight saving difference is ignored. The constructor lays out
 * three stacked panels at 96 dpi and wires the events, and FormCreate then translates the
 * captions, loads the button icons and records the mode panel's full height in BHeight.
 * FormAfterMonitorDpiChanged keeps BHeight in current pixels. Execute fills the controls from the
 * caller's values, hides the whole mode panel or just its two size modes, resizes and places the
 * form, and copies the values back only on OK.
 */
#include "apps/recover/TimeCompareDlg.h"

#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/WinUtils.h"

namespace {

// Indexes into imlGlyphs.
enum TGlyph { giOk, giCancel };

// What the two compare modes by size take of the mode group, at 96 dpi.
constexpr int kSizeModesHeight = 42;

}  // namespace

// pnTop and pnCenter align to the top and pnBottom to the bottom, so Execute can set the client
// height to the sum of the visible panels.
TTimeCompareDialog::TTimeCompareDialog()
    : TForm({.Caption = N_(L"Settings for file comparison"),
             .ClientWidth = 470,
             .ClientHeight = 270,
             .BorderStyle = bsDialog,
             .BorderIcons = biSystemMenu,
             .KeyPreview = true}),
      pnTop(this, {.Name = L"pnTop", .Height = 130, .Align = alTop}),
      gbMode(&pnTop, {.Name = L"gbMode",
                      .Left = 8,
                      .Top = 6,
                      .Width = 454,
                      .Height = 118,
                      .Caption = N_(L"Compare mode"),
                      .Anchors = akLeft | akTop | akRight | akBottom}),
      rbNewer(&gbMode, {.Name = L"rbNewer",
                        .Left = 10,
                        .Top = 22,
                        .Width = 438,
                        .Height = 19,
                        .Caption = N_(L"Backup only files with newer timestamps")}),
      rbExact(&gbMode, {.Name = L"rbExact",
                        .Left = 10,
                        .Top = 44,
                        .Width = 438,
                        .Height = 19,
                        .Caption = N_(L"Backup all files with differing timestamps")}),
      rbTimeSize(&gbMode, {.Name = L"rbTimeSize",
                           .Left = 10,
                           .Top = 66,
                           .Width = 438,
                           .Height = 19,
                           .Caption = N_(L"Backup all files with differing timestamps or differing sizes")}),
      rbSizeOnly(&gbMode, {.Name = L"rbSizeOnly",
                           .Left = 10,
                           .Top = 88,
                           .Width = 438,
                           .Height = 19,
                           .Caption = N_(L"Backup all files with differing sizes, ignore timsteamps")}),
      pnCenter(this, {.Name = L"pnCenter", .Height = 92, .Align = alTop}),
      gbTime(&pnCenter, {.Name = L"gbTime",
                         .Left = 8,
                         .Top = 4,
                         .Width = 454,
                         .Height = 82,
                         .Caption = N_(L"Timestamp comparison"),
                         .Anchors = akLeft | akTop | akRight}),
      Label5(&gbTime, {.Name = L"Label5", .Left = 14, .Top = 24, .Caption = N_(L"Time comparison tolerance in s:")}),
      reTimeDiff(&gbTime, {.Name = L"reTimeDiff", .Left = 350, .Top = 20, .Width = 64, .Height = 23}),
      udTimeDiff(&gbTime, {.Name = L"udTimeDiff", .Left = 414, .Top = 20}),
      cbDstIgnore(&gbTime, {.Name = L"cbDstIgnore",
                            .Left = 14,
                            .Top = 52,
                            .Width = 430,
                            .Height = 19,
                            .Caption = N_(L"Ignore 1 hour winter/summer time difference")}),
      pnBottom(this, {.Name = L"pnBottom", .Height = 48, .Align = alBottom}),
      OKBtn(&pnBottom, {.Name = L"OKBtn",
                        .Left = 256,
                        .Top = 6,
                        .Width = 100,
                        .Height = 36,
                        .Caption = N_(L"OK"),
                        .Anchors = akTop | akRight}),
      CancelBtn(&pnBottom, {.Name = L"CancelBtn",
                            .Left = 362,
                            .Top = 6,
                            .Width = 100,
                            .Height = 36,
                            .Caption = N_(L"Cancel"),
                            .Anchors = akTop | akRight}) {
  // The panels only group the controls; without an outer bevel no edge is drawn between them.
  for (TPanel* panel : {&pnTop, &pnCenter, &pnBottom}) panel->SetBevelOuter(bvNone);
  // The starting mode; Execute checks the caller's mode before the dialog is shown.
  rbNewer.SetChecked(true);
  // The tolerance may range from 1 second up to 7200 seconds (two hours), with 2 as the initial
  // value, which Execute replaces with ADiff.
  reTimeDiff.SetMinValue(1);
  reTimeDiff.SetMaxValue(7200);
  reTimeDiff.SetValue(2);
  reTimeDiff.SetHint(N_(L"Number of seconds"));
  reTimeDiff.SetShowHint(true);
  // The up-down arrows step the value of reTimeDiff.
  udTimeDiff.SetAssociate(&reTimeDiff);
  // giOk and giCancel index the icons that FormCreate adds in the order ok, cancel.
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, giOk}, {&CancelBtn, giCancel}});
  SetOkCancel(OKBtn, CancelBtn);

  OnShow = [this](TControl*) { FormShow(); };
  // Enter presses OK while the tolerance is still being typed: its range is checked there too.
  OnCloseQuery = [this](TControl*, bool& CanClose) { CanClose = ModalResult() != mrOk || CheckRangeEdits(*this); };
  // Only BHeight needs rescaling here, since Execute computes pnTop's height from it.
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };
  // Runs last, so every control exists before it is translated and pnTop's height is read.
  FormCreate();
}

void TTimeCompareDialog::FormCreate() {
  TranslateComponent(*this);
  AddIcons(imlGlyphs, {L"ok", L"cancel"});
  LoadDefaultIcons({&imlGlyphs.SVGIconItems()});
  SetReadOnlyTabStops(*this, true);
  // The height with all four modes (130 at 96 dpi), taken before any Execute shrinks pnTop, so
  // repeated calls always subtract from the full height.
  BHeight = pnTop.Height();
  imlGlyphs.DPIChanged(PixelsPerInch());
}

void TTimeCompareDialog::FormShow() { FitFormToWorkArea(*this); }

void TTimeCompareDialog::FormAfterMonitorDpiChanged(int OldDPI, int NewDPI) {
  // MulDiv rounds the product, e.g. 130 at 96 dpi becomes 195 at 144 dpi.
  BHeight = MulDiv(BHeight, NewDPI, OldDPI);
}

bool TTimeCompareDialog::Execute(POINT APos, bool BottomPos, bool IsBackup, bool NoSzComp, int& AMode, int& ADiff,
                                 bool& ADlSt) {
  // The inputs go into the controls before the dialog is shown; on Cancel they are not written
  // back.
  reTimeDiff.SetValue(ADiff);
  cbDstIgnore.SetChecked(ADlSt);
  if (IsBackup) {
    pnTop.Show();
    rbTimeSize.SetVisible(!NoSzComp);
    rbSizeOnly.SetVisible(!NoSzComp);
    // Without the size modes the group ends below the other two.
    pnTop.SetHeight(BHeight - (NoSzComp ? ScaleFrom96(kSizeModesHeight, PixelsPerInch()) : 0));
    // At 96 dpi with NoSzComp: pnTop is 130 - 42 = 88, and the client height is 88 + 92 + 48 =
    // 228; with the size modes it is 130 + 92 + 48 = 270.
    SetClientHeight(pnTop.Height() + pnCenter.Height() + pnBottom.Height());
  } else {
    pnTop.Hide();
    // The short form holds only the tolerance and buttons: 92 + 48 = 140 at 96 dpi.
    SetClientHeight(pnCenter.Height() + pnBottom.Height());
    // The short form always works in the newer mode, so the switch below checks rbNewer and OK
    // returns cmNewer.
    AMode = cmNewer;
  }
  // The panels take their new heights before PlaceForm measures the form.
  Realign();
  // Placed at its final height, so that above the point means ending there.
  PlaceForm(*this, APos, BottomPos);
  switch (AMode) {
    case cmExact: rbExact.SetChecked(true); break;
    case cmTimeSize: rbTimeSize.SetChecked(true); break;
    case cmSizeOnly: rbSizeOnly.SetChecked(true); break;
    // Any mode number outside 1 to 3 selects rbNewer.
    default: rbNewer.SetChecked(true); break;
  }
  // On Cancel, AMode, ADiff and ADlSt keep the values they came with, apart from AMode in the
  // short form.
  if (ShowModal() != mrOk) return false;
  ADiff = static_cast<int>(reTimeDiff.Value());
  ADlSt = cbDstIgnore.Checked();
  // The first checked button among exact, time-and-size and size-only decides; with none of them
  // checked the result is cmNewer.
  AMode = rbExact.Checked() ? cmExact : rbTimeSize.Checked() ? cmTimeSize : rbSizeOnly.Checked() ? cmSizeOnly : cmNewer;
  return true;
}

// The mode is a local that the short form neither takes nor returns.
bool TTimeCompareDialog::Execute(POINT APos, int& ADiff, bool& ADlSt) {
  int mode = cmNewer;
  return Execute(APos, false, false, false, mode, ADiff, ADlSt);
}
