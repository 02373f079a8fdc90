/*
 * A modal list of profile names that maps the chosen row back to a profile key. The constructor
 * lays out the controls and wires the events, then FormCreate translates them and loads the button
 * pictures. Execute fills the list, preselects a profile and, on OK, reads the row's stored index
 * to look up the key in the TProfileList. SelectProfile wraps Execute in WithFreshDialog, passing
 * the global pointer, and returns Execute's result.
 */
#include "apps/mail/SelectProfileDlg.h"

#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/WinUtils.h"

TSelectProfileDialog* SelectProfileDialog = nullptr;

namespace {

// Indexes into imlGlyphs.
enum TGlyph { giOk, giCancel };

}  // namespace

TSelectProfileDialog::TSelectProfileDialog()
    : TForm({.Caption = N_(L"Multiple profiles found"),
             .ClientWidth = 320,
             .ClientHeight = 232,
             .BorderStyle = bsDialog,
             .BorderIcons = biSystemMenu}),
      laProfiles(this, {.Name = L"laProfiles",
                        .Left = 8,
                        .Top = 8,
                        .Width = 304,
                        .Height = 17,
                        .Caption = N_(L"Select Thunderbird profile:"),
                        .Anchors = akLeft | akTop | akRight}),
      lbProfiles(this, {.Name = L"lbProfiles",
                        .Left = 8,
                        .Top = 28,
                        .Width = 304,
                        .Height = 150,
                        .Anchors = akLeft | akTop | akRight | akBottom}),
      OKBtn(this, {.Name = L"OKBtn",
                   .Left = 106,
                   .Top = 188,
                   .Width = 100,
                   .Height = 36,
                   .Caption = N_(L"OK"),
                   .Anchors = akRight | akBottom}),
      CancelBtn(this, {.Name = L"CancelBtn",
                       .Left = 212,
                       .Top = 188,
                       .Width = 100,
                       .Height = 36,
                       .Caption = N_(L"Cancel"),
                       .Anchors = akRight | akBottom}) {
  // giOk and giCancel are 0 and 1, the order of the names FormCreate passes to AddIcons, so that
  // list and the enum must change together.
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, giOk}, {&CancelBtn, giCancel}});
  SetOkCancel(OKBtn, CancelBtn);
  // With the list focused, the arrow keys move the selection as soon as the dialog opens.
  SetActiveControl(&lbProfiles);

  lbProfiles.OnDblClick = [this](TControl*) { lbProfilesDblClick(); };
  OnShow = [this](TControl*) { FormShow(); };
  // Runs after every control is constructed, so that TranslateComponent reaches all of their
  // captions.
  FormCreate();
}

void TSelectProfileDialog::FormCreate() {
  TranslateComponent(*this);
  AddIcons(imlGlyphs, {L"ok", L"cancel"});
  LoadDefaultIcons({&imlGlyphs.SVGIconItems()});
  // Sizes the freshly loaded icons for the form's current pixels per inch.
  imlGlyphs.DPIChanged(PixelsPerInch());
}

void TSelectProfileDialog::FormShow() { FitFormToWorkArea(*this); }

// Ends ShowModal with mrOk, so Execute treats a double click exactly as a press of OK.
void TSelectProfileDialog::lbProfilesDblClick() { SetModalResult(mrOk); }

bool TSelectProfileDialog::Execute(POINT APos, TProfileList& ProfList, std::wstring& AProfile) {
  // Returns before the form is placed or shown, so AProfile stays as it was.
  if (ProfList.Empty()) return false;
  // Any negative coordinate centres; PlaceForm would keep the form's own
  // coordinate for just one of them.
  PlaceForm(*this, APos.x < 0 || APos.y < 0 ? DefaultPos : APos, false);

  // The default is settled before the names are filled in: choosing it
  // relabels the profiles ("Default user").
  const std::wstring candidate = AProfile.empty() ? ProfList.DefaultProfile() : AProfile;
  lbProfiles.Clear();
  // Each name carries its list index i as its object, and Execute maps the chosen row back to a
  // key through that index rather than through the row's position.
  for (int i = 0; i < ProfList.Count(); ++i) lbProfiles.AddObject(ProfList.Profile(i).ProfileName, i);
  // By the key rather than the shown text: a profile whose key is "Default
  // user" would otherwise take the selection from the default profile.
  const int index = ProfList.IndexOf(candidate);
  // A candidate that IndexOf does not find selects the first row.
  lbProfiles.SetItemIndex(index < 0 ? 0 : index);

  // Cancel or closing the dialog leaves AProfile unchanged.
  if (ShowModal() != mrOk) return false;
  const int selected = lbProfiles.ItemIndex();
  // With no row selected the first row is taken; with three profiles and row 2 chosen, Objects
  // gives 2 and AProfile becomes ProfList.Key(2).
  AProfile = ProfList.Key(static_cast<int>(lbProfiles.Objects(selected < 0 ? 0 : selected)));
  return true;
}

bool SelectProfile(POINT APos, TProfileList& List, std::wstring& AProfile) {
  return WithFreshDialog(SelectProfileDialog,
                         [&](TSelectProfileDialog& Dialog) { return Dialog.Execute(APos, List, AProfile); });
}
