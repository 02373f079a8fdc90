/*
 * Builds the one-line text dialog in code, and Execute places, fills and sizes it before showing
 * it modally. The combo box holds history in one of two ways. LoadFromIni loads an INI section,
 * and the destructor saves it back. InputTextHistory copies a caller's list in and copies it back
 * out on OK. InputText is InputTextHistory with no font and no list.
 */
#include "ui/InpText.h"

#include "foundation/ControlUtils.h"
#include "foundation/ListUtils.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/CharTableDlg.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

TInputTextDialog* InputTextDialog = nullptr;

namespace {

// Indexes into imlGlyphs, matching the order of the AddIcons call in FormCreate (ok, cancel,
// doc-view), so the two must change together.
enum TGlyph { giOk, giCancel, giTable };

// A combo box with items gets a drop-down to reach them; an empty one shows as a plain field.
// Called again whenever the items may have changed.
void ChooseStyle(TComboBox& Combo) {
  Combo.SetStyle(Combo.ItemCount() > 0 ? csDropDown : csSimple);
  Combo.SetAutoComplete(true);
}

}  // namespace

TInputTextDialog::TInputTextDialog()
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
      TextFeld(
          this,
          {.Name = L"TextFeld", .Left = 10, .Top = 30, .Width = 291, .Height = 23, .Anchors = akLeft | akTop | akRight},
          csSimple),
      CharTabBtn(this, {.Name = L"CharTabBtn",
                        .Left = 10,
                        .Top = 65,
                        .Width = 121,
                        .Height = 33,
                        .Caption = DN_(L"dialogs-svg", L"Character table")}),
      OKBtn(
          this,
          {.Name = L"OKBtn", .Left = 135, .Top = 65, .Width = 66, .Height = 33, .Caption = DN_(L"dialogs-svg", L"OK")}),
      CancelBtn(this, {.Name = L"CancelBtn",
                       .Left = 205,
                       .Top = 65,
                       .Width = 96,
                       .Height = 33,
                       .Caption = DN_(L"dialogs-svg", L"Cancel")}) {
  // The indices name images that AddIcons puts into imlGlyphs only in FormCreate, called at the
  // end of this constructor.
  SetButtonGlyphs(imlGlyphs, {{&CharTabBtn, giTable}, {&OKBtn, giOk}, {&CancelBtn, giCancel}});
  SetOkCancel(OKBtn, CancelBtn);
  TextFeld.SetDropDownCount(15);
  TextFeld.SetShowHint(true);

  CharTabBtn.OnClick = [this](TControl*) { CharTabBtnClick(); };
  OnShow = [this](TControl*) { FormShow(); };
  OnKeyDown = [this](TControl*, WORD& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };
  FormCreate();
}

TInputTextDialog::~TInputTextDialog() {
  // Without both names there is no history section to write back to.
  if (FIniName.empty() || FIniSection.empty()) return;
  try {
    SaveComboHistory(FIniName, FIniSection, true, TextFeld, -1, false);
  } catch (...) {
    // Errors are handled here instead of thrown, since an exception leaving a destructor would end
    // the program.
    HandleCurrentException();
  }
}

void TInputTextDialog::FormCreate() {
  TranslateComponent(*this, L"dialogs-svg");
  AddIcons(imlGlyphs, {L"ok", L"cancel", L"doc-view"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems()});
  imlGlyphs.DPIChanged(PixelsPerInch());
  // With no section named, the destructor saves nothing until LoadFromIni ties the dialog to one.
  FIniName.clear();
  FIniSection.clear();
  // The designed client width, which Execute passes to FitClientWidthToText and
  // FormAfterMonitorDpiChanged rescales.
  defWidth = ClientWidth();
  TextFeld.SetStyle(csSimple);
}

void TInputTextDialog::LoadFromIni(const std::wstring& AIniName, const std::wstring& AIniSection) {
  FIniName = AIniName;
  FIniSection = AIniSection;
  // The names are stored even when empty, so a call with an empty name also unties an earlier
  // section from the destructor's save.
  if (FIniName.empty() || FIniSection.empty()) return;
  LoadComboHistory(FIniName, FIniSection, TextFeld, -1, false);
  ChooseStyle(TextFeld);
}

bool TInputTextDialog::Execute(POINT APos, const std::wstring& Titel, const std::wstring& Desc, bool ShowTable,
                               const std::wstring& AFontName, std::wstring& AText) {
  // Caption, description, items and font are all set before the width is fitted, because the fit
  // measures AText in the font the field will show it in.
  PlaceForm(*this, APos, false);
  if (!Titel.empty()) SetCaption(Titel);
  Descriptor.SetCaption(Desc);
  CharTabBtn.SetVisible(ShowTable);
  FFontName = AFontName;
  ChooseStyle(TextFeld);
  TextFeld.SetText(AText);
  TextFeld.SetHint(Desc);
  TextFeld.SetFocus();
  // Without AFontName the field keeps its font and the text is measured in the form's font.
  TFont font = FormFont();
  if (!FFontName.empty()) {
    font.SetName(FFontName);
    TextFeld.SetFont(font);
  }
  FitClientWidthToText(*this, TextFeld, TextWidthOfFont(AText, font), defWidth);
  // On Cancel AText keeps the caller's value. On OK AddComboHistory records the new text in the
  // items that are saved to the INI section or copied back to the caller's list.
  if (ShowModal() != mrOk) return false;
  AText = TextFeld.Text();
  AddComboHistory(TextFeld, AText);
  return true;
}

void TInputTextDialog::FormShow() { FitFormToWorkArea(*this); }

void TInputTextDialog::FormKeyDown(WORD& Key, TShiftState /*Shift*/) {
  // Enter and Esc end the dialog also while the list is open, which would take them otherwise.
  if (TextFeld.Focused() && (Key == VK_RETURN || Key == VK_ESCAPE)) {
    // Key is zeroed so that the combo box does not act on it as well.
    SetModalResult(Key == VK_RETURN ? mrOk : mrCancel);
    Key = 0;
  }
}

// Example: a width of 311 at 96 DPI becomes MulDiv(311, 120, 96) = 389 on a 120-DPI monitor.
void TInputTextDialog::FormAfterMonitorDpiChanged(int OldDPI, int NewDPI) {
  // The design width is a width on the monitor the form is on.
  defWidth = MulDiv(defWidth, NewDPI, OldDPI);
}

void TInputTextDialog::CharTabBtnClick() {
  // A code of 0 means no character was chosen. Otherwise the character is appended at the end of
  // the text rather than at the cursor, and the cursor is then moved behind it.
  const int code = SelectCharacter(TopRightPos(CharTabBtn), FFontName);
  if (code != 0) TextFeld.SetText(TextFeld.Text() + static_cast<wchar_t>(code));
  TextFeld.SetFocus();
  TextFeld.SetSelStart(static_cast<int>(TextFeld.Text().size()));
}

bool InputTextHistory(POINT APos, const std::wstring& Titel, const std::wstring& Desc, bool ShowTable,
                      const std::wstring& AFontName, std::vector<std::wstring>* HistList, bool Sorted,
                      std::wstring& AText) {
  // With HistList the caller's items replace whatever the dialog held; without it the dialog keeps
  // its own items.
  return WithFreshDialog(InputTextDialog, [&](TInputTextDialog& Dialog) {
    if (HistList) {
      Dialog.TextFeld.Clear();
      Dialog.TextFeld.SetSorted(Sorted);
      Dialog.TextFeld.SetItems(*HistList);
    }
    if (!Dialog.Execute(APos, Titel, Desc, ShowTable, AFontName, AText)) return false;
    // The list is replaced only on OK, and then by all the items, the new text among them.
    if (HistList) *HistList = Dialog.TextFeld.Items();
    return true;
  });
}

bool InputText(POINT APos, const std::wstring& Titel, const std::wstring& Desc, bool ShowTable, std::wstring& AText) {
  return InputTextHistory(APos, Titel, Desc, ShowTable, L"", nullptr, false, AText);
}
