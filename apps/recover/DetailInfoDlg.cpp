/*
 * Builds and runs the modal information dialog. The constructor lays out a top panel holding the
 * icon, the text, Details and OK, with the list filling the rest of the form below it, wires the
 * events and runs FormCreate to translate the form and load the icons. Execute resets the form to
 * its folded state and shows it. btDetailsClick grows or shrinks the form by Hgt, which FormCreate
 * takes from the list's designed height and the DPI handler rescales. ShowDetailInfo wraps one run
 * in WithFreshDialog using the global DetailInfoDialog.
 */
#include "apps/recover/DetailInfoDlg.h"

#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/WinUtils.h"

TDetailInfoDialog* DetailInfoDialog = nullptr;

namespace {

// Indexes into imlGlyphs; the icons of imlIcons are those of TInfoIcon.
enum TGlyph { giFold, giUnfold, giOk };

}  // namespace

TDetailInfoDialog::TDetailInfoDialog()
    : TForm({.Caption = DN_(L"dialogs-svg", L"Information"),
             .ClientWidth = 480,
             .ClientHeight = 296,
             .BorderStyle = bsDialog,
             .BorderIcons = 0,
             .KeyPreview = true}),
      pnTop(this, {.Name = L"pnTop", .Height = 96, .Align = alTop}),
      laInfo(
          &pnTop,
          {.Name = L"laInfo", .Left = 56, .Top = 10, .Width = 414, .Height = 40, .Anchors = akLeft | akTop | akRight}),
      imIcon(&pnTop, {.Name = L"imIcon", .Left = 10, .Top = 10, .Width = 36, .Height = 36}),
      btDetails(&pnTop, {.Name = L"btDetails",
                         .Left = 10,
                         .Top = 54,
                         .Width = 120,
                         .Height = 36,
                         .Caption = DN_(L"dialogs-svg", L"Details")}),
      OKBtn(&pnTop, {.Name = L"OKBtn",
                     .Left = 370,
                     .Top = 54,
                     .Width = 100,
                     .Height = 36,
                     .Caption = DN_(L"dialogs-svg", L"OK"),
                     .Anchors = akTop | akRight}),
      lbDetails(this, {.Name = L"lbDetails", .Height = 200, .Align = alClient}) {
  pnTop.SetBevelOuter(bvNone);
  laInfo.SetAutoSize(false);
  // Paths and file names are shown as they are: an "&" is an ampersand.
  SetWindowLongPtrW(laInfo.Handle(), GWL_STYLE, GetWindowLongPtrW(laInfo.Handle(), GWL_STYLE) | SS_NOPREFIX);
  imIcon.SetImageList(&imlIcons);
  SetButtonGlyphs(imlGlyphs, {{&btDetails, giUnfold}, {&OKBtn, giOk}});
  // OK is both the default and the cancel button, so Enter and Esc both close the dialog with
  // mrOk; the form has no separate Cancel.
  OKBtn.SetDefault(true);
  OKBtn.SetCancel(true);
  OKBtn.SetModalResult(mrOk);

  OnShow = [this](TControl*) { FormShow(); };
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };
  btDetails.OnClick = [this](TControl*) { btDetailsClick(); };
  FormCreate();
}

void TDetailInfoDialog::FormCreate() {
  // What F11 and a screen reader tell of the list.
  lbDetails.SetHint(DN_(L"dialogs-svg", L"Details"));
  TranslateComponent(*this, L"dialogs-svg");
  // The order must follow TGlyph (giFold, giUnfold, giOk), because the glyph indexes are used as
  // positions in this list.
  AddIcons(imlGlyphs, {L"b-up", L"b-down", L"ok"});
  // The order must follow TInfoIcon (iiInfo, iiError), because Execute passes the enum value
  // straight to the image as its index.
  AddIcons(imlIcons, {L"info-blue", L"query-green"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems(), &imlIcons.SVGIconItems()});
  imlGlyphs.DPIChanged(PixelsPerInch());
  imlIcons.DPIChanged(PixelsPerInch());
  // Hgt is read from the list's designed height before any Execute folds the form; afterwards only
  // the DPI handler changes it, so the unfolded height survives while the folded form leaves the
  // list no room.
  Hgt = lbDetails.Height();
}

void TDetailInfoDialog::FormShow() { FitFormToWorkArea(*this); }

// Example: 200 pixels at 96 DPI become MulDiv(200, 144, 96) = 300 at 144 DPI; MulDiv rounds the
// result instead of truncating it.
void TDetailInfoDialog::FormAfterMonitorDpiChanged(int OldDPI, int NewDPI) { Hgt = MulDiv(Hgt, NewDPI, OldDPI); }

void TDetailInfoDialog::Execute(POINT APos, const std::wstring& Title, const std::wstring& Info, TInfoIcon InfoIcon,
                                const std::vector<std::wstring>& Details) {
  // Every run starts folded, whatever the previous run left: the client height is the top panel
  // alone, so the alClient list gets no space.
  imIcon.SetImageIndex(InfoIcon);
  btDetails.SetImageIndex(giUnfold);
  ShowDetails = false;
  SetClientHeight(pnTop.Height());
  PlaceForm(*this, APos, false);
  if (!Title.empty()) SetCaption(Title);
  laInfo.SetCaption(Info);
  lbDetails.SetItems(Details);
  // Enter means OK, not Details.
  SetActiveControl(&OKBtn);
  ShowModal();
}

void TDetailInfoDialog::btDetailsClick() {
  ShowDetails = !ShowDetails;
  btDetails.SetImageIndex(ShowDetails ? giFold : giUnfold);
  // With a 96-pixel panel and Hgt 200, unfolding gives 296, the designed ClientHeight, and folding
  // gives back 96.
  SetClientHeight(pnTop.Height() + (ShowDetails ? Hgt : 0));
}

void ShowDetailInfo(POINT APos, const std::wstring& Title, const std::wstring& Info, TInfoIcon InfoIcon,
                    const std::vector<std::wstring>& Details) {
  WithFreshDialog(DetailInfoDialog,
                  [&](TDetailInfoDialog& Dialog) { Dialog.Execute(APos, Title, Info, InfoIcon, Details); });
}
