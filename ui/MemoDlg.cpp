/*
 * Builds a modal form with a description line above a memo and OK and Cancel below, and edits a
 * string through it. Execute loads the text into the memo, either as it is or split at commas into
 * one item per line, widens the form when the longest line does not fit, and on OK writes the memo
 * back into the caller's string, joining the lines with commas again when they were split.
 * EditMemoText wraps Execute for plain text in a dialog made for that one call.
 */
#include "ui/MemoDlg.h"

#include <algorithm>

#include "foundation/StringUtils.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

TMemoDialog* MemoDialog = nullptr;

TMemoDialog::TMemoDialog()
    : TForm({.Caption = DN_(L"dialogs-svg", L"Dialog"),
             .ClientWidth = 301,
             .ClientHeight = 151,
             .BorderIcons = 0,
             .KeyPreview = true}),
      paTop(this, {.Name = L"paTop", .Height = 21, .Align = alTop}),
      Descriptor(&paTop, {.Name = L"Descriptor",
                          .Left = 5,
                          .Top = 3,
                          .Width = 291,
                          .Height = 17,
                          .Anchors = akLeft | akTop | akRight}),
      Memo(this, {.Name = L"Memo", .Align = alClient}),
      paBottom(this, {.Name = L"paBottom", .Height = 46, .Align = alBottom}),
      OKBtn(&paBottom, {.Name = L"OKBtn",
                        .Left = 119,
                        .Top = 7,
                        .Width = 76,
                        .Height = 33,
                        .Caption = DN_(L"dialogs-svg", L"OK"),
                        .Anchors = akTop | akRight}),
      CancelBtn(&paBottom, {.Name = L"CancelBtn",
                            .Left = 200,
                            .Top = 7,
                            .Width = 96,
                            .Height = 33,
                            .Caption = DN_(L"dialogs-svg", L"Cancel"),
                            .Anchors = akTop | akRight}) {
  paTop.SetBevelOuter(bvNone);
  paBottom.SetBevelOuter(bvNone);
  // A screen reader reaches the description before the text.
  Descriptor.SetTabStop(true);
  // The pictures at indexes 0 and 1 come into imlGlyphs only in FormCreate, which the constructor
  // runs last.
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, 0}, {&CancelBtn, 1}});
  SetOkCancel(OKBtn, CancelBtn);
  Memo.SetScrollBars(ssVertical);
  Memo.SetShowHint(true);

  OnShow = [this](TControl*) { FormShow(); };
  FormCreate();
}

void TMemoDialog::FormCreate() {
  TranslateComponent(*this, L"dialogs-svg");
  AddIcons(imlGlyphs, {L"ok", L"cancel"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems()});
  imlGlyphs.DPIChanged(PixelsPerInch());
}

bool TMemoDialog::Execute(POINT APos, const std::wstring& Titel, const std::wstring& Desc, std::wstring& AText,
                          bool UseCommaText) {
  PlaceForm(*this, APos, false);
  SetCaption(Titel);
  Descriptor.SetCaption(Desc);
  if (UseCommaText)
    Memo.SetLines(SplitDelimitedText(AText, L',', L'"'));
  else
    Memo.SetText(AText);
  TFont font;
  font.AssignHandle(FontHandle());
  // The widest line in the form's font plus a tenth: a widest line of 400 pixels needs 440.
  const int needed = MulDiv(MaxStringsWidthOfFont(Memo.Lines(), font), 110, 100);
  Memo.SetHint(Desc);
  Memo.SetSelStart(static_cast<int>(AText.size()));
  // Only widens, never narrows, and to at most half the work area of the monitor at the form's
  // top-left corner: on a work area 1920 pixels wide, 440 stays 440 and 1200 is cut to 960.
  if (ClientWidth() < needed) {
    const RECT work = Screen.MonitorFromPoint({Left(), Top()}).WorkareaRect();
    SetClientWidth(std::min<int>(needed, (work.right - work.left) / 2));
  }
  Memo.SetFocus();
  // Cancel or Esc leaves AText as it came in.
  if (ShowModal() != mrOk) return false;
  AText = UseCommaText ? JoinDelimitedText(Memo.Lines(), L',', L'"') : Memo.Text();
  return true;
}

// Runs from ShowModal, after Execute may have widened the form, so the fitting sees the final
// size.
void TMemoDialog::FormShow() { FitFormToWorkArea(*this); }

bool EditMemoText(POINT APos, const std::wstring& Titel, const std::wstring& Desc, std::wstring& AText) {
  return WithFreshDialog(MemoDialog,
                         [&](TMemoDialog& Dialog) { return Dialog.Execute(APos, Titel, Desc, AText, false); });
}
