/*
 * Shows one check box per error bit of the mask given to Execute and, on OK, builds the mask again
 * from the ticked boxes. The group box caption names the follow-up action the mask applies to.
 */
#include "ui/ErrorActionDlg.h"

#include <iterator>

#include "foundation/ExtSysUtils.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/WinUtils.h"

TErrorActionDialog* ErrorActionDialog = nullptr;

namespace {

// Indexes into imlGlyphs, in the order FormCreate adds the icons.
enum TGlyph { giOk, giCancel };

}  // namespace

TErrorActionDialog::TErrorActionDialog()
    : TForm({.Caption = N_(L"Subsequent action"),
             .ClientWidth = 326,
             .ClientHeight = 181,
             .BorderStyle = bsDialog,
             .BorderIcons = biSystemMenu,
             .Position = poDesigned}),
      gbSettings(this, {.Name = L"gbSettings", .Left = 5, .Top = 5, .Width = 316, .Height = 126}),
      cbErr1(&gbSettings, {.Name = L"cbErr1",
                           .Left = 12,
                           .Top = 22,
                           .Width = 292,
                           .Height = 17,
                           .Caption = N_(L"Task file not found")}),
      cbErr2(&gbSettings, {.Name = L"cbErr2",
                           .Left = 12,
                           .Top = 42,
                           .Width = 292,
                           .Height = 17,
                           .Caption = N_(L"Destination not accessible")}),
      cbErr4(&gbSettings, {.Name = L"cbErr4",
                           .Left = 12,
                           .Top = 62,
                           .Width = 292,
                           .Height = 17,
                           .Caption = N_(L"Source directory not found")}),
      cbErr8(&gbSettings, {.Name = L"cbErr8",
                           .Left = 12,
                           .Top = 82,
                           .Width = 292,
                           .Height = 17,
                           .Caption = N_(L"Invalid task configuration")}),
      cbErr16(&gbSettings, {.Name = L"cbErr16",
                            .Left = 12,
                            .Top = 102,
                            .Width = 292,
                            .Height = 17,
                            .Caption = N_(L"Other errors during backup")}),
      OKBtn(this, {.Name = L"OKBtn", .Left = 113, .Top = 139, .Width = 100, .Height = 36, .Caption = N_(L"OK")}),
      CancelBtn(this,
                {.Name = L"CancelBtn", .Left = 221, .Top = 139, .Width = 100, .Height = 36, .Caption = N_(L"Cancel")}) {
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, giOk}, {&CancelBtn, giCancel}});
  SetOkCancel(OKBtn, CancelBtn);
  SetActiveControl(&cbErr1);
  OnShow = [this](TControl*) { FormShow(); };
  FormCreate();
}

void TErrorActionDialog::FormCreate() {
  TranslateComponent(*this);
  AddIcons(imlGlyphs, {L"ok", L"cancel"});
  LoadDefaultIcons({&imlGlyphs.SVGIconItems()});
  imlGlyphs.DPIChanged(PixelsPerInch());
}

void TErrorActionDialog::FormShow() { FitFormToWorkArea(*this); }

bool TErrorActionDialog::Execute(POINT APos, const std::wstring& SubAction, int& CheckMask) {
  PlaceForm(*this, APos, false);
  // The translated text takes SubAction for its %s, so the caption names the action that is
  // skipped.
  gbSettings.SetCaption(SafeFormat(_(L"No %s on these errors"), {SubAction}));
  // Each box stands for one bit, named by its value: cbErr8 is the bit of value 8.
  const std::pair<TCheckBox*, int> boxes[] = {{&cbErr1, 1}, {&cbErr2, 2}, {&cbErr4, 4}, {&cbErr8, 8}, {&cbErr16, 16}};
  // Bits of CheckMask without a box, such as 32, tick nothing.
  for (const auto& [box, bit] : boxes) box->SetChecked((CheckMask & bit) != 0);
  // Cancel leaves CheckMask as it was.
  if (ShowModal() != mrOk) return false;
  // Starting from 0 drops the bits without a box: a mask of 37 (32+4+1) comes back as 5 when
  // nothing is changed.
  int mask = 0;
  for (const auto& [box, bit] : boxes)
    if (box->Checked()) mask |= bit;
  CheckMask = mask;
  return true;
}

bool SelectErrorAction(POINT APos, const std::wstring& SubAction, int& CheckMask) {
  return WithFreshDialog(ErrorActionDialog,
                         [&](TErrorActionDialog& Dialog) { return Dialog.Execute(APos, SubAction, CheckMask); });
}
