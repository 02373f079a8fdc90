/*
 * A plain-edit counterpart of the text dialog, with no history, font choice or character table.
 * The constructor lays out the controls, and FormCreate translates them and loads the OK and
 * Cancel pictures. Execute places the dialog at APos, sizes it around the given text and shows it
 * modally. EditString runs it through WithFreshDialog with InputStringDialog.
 */
#include "ui/InputString.h"

#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

TInputStringDialog* InputStringDialog = nullptr;

TInputStringDialog::TInputStringDialog()
    : TForm({.Caption = DN_(L"dialogs-svg", L"Edit text"),
             .ClientWidth = 311,
             .ClientHeight = 106,
             .BorderStyle = bsDialog,
             .BorderIcons = biSystemMenu,
             .KeyPreview = true}),
      Descriptor(this, {.Name = L"Descriptor",
                        .Left = 10,
                        .Top = 10,
                        .Width = 291,
                        .Height = 17,
                        .Anchors = akLeft | akTop | akRight}),
      TextFeld(this, {.Name = L"TextFeld",
                      .Left = 10,
                      .Top = 30,
                      .Width = 291,
                      .Height = 23,
                      .Anchors = akLeft | akTop | akRight}),
      OKBtn(
          this,
          {.Name = L"OKBtn", .Left = 135, .Top = 65, .Width = 66, .Height = 33, .Caption = DN_(L"dialogs-svg", L"OK")}),
      CancelBtn(this, {.Name = L"CancelBtn",
                       .Left = 205,
                       .Top = 65,
                       .Width = 96,
                       .Height = 33,
                       .Caption = DN_(L"dialogs-svg", L"Cancel")}) {
  // Indices 0 and 1 follow the order of AddIcons in FormCreate, ok then cancel, which runs only at
  // the end of this constructor.
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, 0}, {&CancelBtn, 1}});
  SetOkCancel(OKBtn, CancelBtn);
  TextFeld.SetShowHint(true);

  OnShow = [this](TControl*) { FormShow(); };
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };
  FormCreate();
}

void TInputStringDialog::FormCreate() {
  TranslateComponent(*this, L"dialogs-svg");
  AddIcons(imlGlyphs, {L"ok", L"cancel"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems()});
  imlGlyphs.DPIChanged(PixelsPerInch());
  // The designed width, rescaled on a DPI change and passed to FitClientWidthToText in Execute.
  defWidth = ClientWidth();
}

bool TInputStringDialog::Execute(POINT APos, const std::wstring& Titel, const std::wstring& Desc, std::wstring& AText) {
  PlaceForm(*this, APos, false);
  if (!Titel.empty()) SetCaption(Titel);
  Descriptor.SetCaption(Desc);
  TextFeld.SetFocus();
  TextFeld.SetText(AText);
  TextFeld.SetHint(Desc);
  // The text is measured in the form's current font, taken from its handle, as the field is given
  // no other font here.
  TFont font;
  font.AssignHandle(FontHandle());
  FitClientWidthToText(*this, TextFeld, TextWidthOfFont(AText, font), defWidth);
  // On Cancel AText keeps the caller's value.
  if (ShowModal() != mrOk) return false;
  AText = TextFeld.Text();
  return true;
}

void TInputStringDialog::FormShow() { FitFormToWorkArea(*this); }

// Example: after a move from 96 to 120 DPI, a width of 311 becomes MulDiv(311, 120, 96) = 389.
void TInputStringDialog::FormAfterMonitorDpiChanged(int OldDPI, int NewDPI) {
  // The design width is a width on the monitor the form is on.
  defWidth = MulDiv(defWidth, NewDPI, OldDPI);
}

bool EditString(POINT APos, const std::wstring& Titel, const std::wstring& Desc, std::wstring& AText) {
  return WithFreshDialog(InputStringDialog,
                         [&](TInputStringDialog& Dialog) { return Dialog.Execute(APos, Titel, Desc, AText); });
}
