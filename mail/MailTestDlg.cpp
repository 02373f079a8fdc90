/*
 * A modal dialog that reports a test mail's result with an icon for the message type and buttons
 * to view or delete the SMTP log. The constructor builds the controls at design sizes and wires
 * the buttons, then FormCreate translates the dialog and fills both image lists. Execute picks the
 * icon, lets LayOut size the form to the text, and stores the log path that both button handlers
 * read. ShowMailTestResult keeps a single instance in GMailTestDialog, made on first call and
 * reused until FreeMailTestDialog.
 */
#include "mail/MailTestDlg.h"

#include <algorithm>
#include <iterator>
#include <memory>

#include "files/XlFileUtils.h"
#include "foundation/BuConsts.h"
#include "foundation/ExtSysUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMemo.h"
#include "ui/WinUtils.h"

namespace {

// Indexes into imlGlyphs and imlIcons, in the order the lists are filled.
enum TGlyph { giOk, giShow, giDelete };
// iiNone is -1 so the other icons count from 0 in the order FormCreate adds them to imlIcons.
enum TIcon { iiNone = -1, iiWarning, iiError, iiInfo, iiQuery };

// Indexed by TMsgDialogType.
constexpr TIcon kTypeIcons[] = {
    /* mdtInformation */ iiInfo,
    /* mdtWarning */ iiWarning,
    /* mdtError */ iiError,
    /* mdtConfirm */ iiQuery,
    /* mdtConfirmError */ iiQuery,
    /* mdtConfirmRetry */ iiQuery,
    /* mdtConfirmCancel */ iiQuery,
    /* mdtConfirmYesNo */ iiQuery,
    /* mdtCustom */ iiNone,
};
// Breaks the build if the table and TMsgDialogType no longer end together.
static_assert(std::size(kTypeIcons) == mdtCustom + 1);

// Pixels at 96 dpi: the gap between icon and text, and the room right of
// the text.
constexpr int kTextGap = 10;
// Both gaps pass through ScaleToForm in LayOut before use.
constexpr int kRightMargin = 20;

// Empty until the first ShowMailTestResult call.
std::unique_ptr<TMailTestDialog> GMailTestDialog;

}  // namespace

// These positions are only a starting point; LayOut recomputes the widths and rows for each text.
TMailTestDialog::TMailTestDialog()
    : TForm({.Caption = N_(L"Mail delivery status"),
             .ClientWidth = 420,
             .ClientHeight = 170,
             .BorderStyle = bsDialog,
             .BorderIcons = biSystemMenu,
             .Position = poDesigned,
             .KeyPreview = true}),
      imgIcon(this, {.Name = L"imgIcon", .Left = 10, .Top = 10, .Width = 36, .Height = 36}),
      lbText(this, {.Name = L"lbText", .Left = 56, .Top = 12, .Width = 354, .Height = 40}),
      gbLog(this, {.Name = L"gbLog",
                   .Left = 10,
                   .Top = 60,
                   .Width = 400,
                   .Height = 60,
                   .Caption = N_(L"SMTP communication log"),
                   .Anchors = akLeft | akTop | akRight}),
      bbShow(&gbLog, {.Name = L"bbShow", .Left = 10, .Top = 20, .Width = 120, .Height = 32, .Caption = N_(L"Show")}),
      bbDelete(&gbLog,
               {.Name = L"bbDelete", .Left = 138, .Top = 20, .Width = 120, .Height = 32, .Caption = N_(L"Delete")}),
      OKBtn(this, {.Name = L"OKBtn",
                   .Left = 310,
                   .Top = 130,
                   .Width = 100,
                   .Height = 32,
                   .Caption = N_(L"OK"),
                   .Anchors = akRight | akTop}) {
  imgIcon.SetImageList(&imlIcons);
  // The text is shown as it is: an "&" in an address is no mnemonic.
  SetWindowLongPtrW(lbText.Handle(), GWL_STYLE, GetWindowLongPtrW(lbText.Handle(), GWL_STYLE) | SS_NOPREFIX);
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, giOk}, {&bbShow, giShow}, {&bbDelete, giDelete}});
  OKBtn.SetModalResult(mrOk);
  OKBtn.SetDefault(true);
  // Default and cancel together let both Enter and Escape close the dialog with mrOk.
  OKBtn.SetCancel(true);

  bbShow.OnClick = [this](TControl*) { bbShowClick(); };
  bbDelete.OnClick = [this](TControl*) { bbDeleteClick(); };
  // Runs last, once every control and handler exists.
  FormCreate();
}

void TMailTestDialog::FormCreate() {
  TranslateComponent(*this);
  // The order must match TGlyph, and the next line's order must match TIcon.
  AddIcons(imlGlyphs, {L"ok", L"doc-view", L"doc-delete"});
  AddIcons(imlIcons, {L"warning", L"error", L"info-blue", L"query-green"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems(), &imlIcons.SVGIconItems()});
  SetReadOnlyTabStops(*this, true);
  // Called after LoadIcons so the icons take the form's pixel density.
  imlGlyphs.DPIChanged(PixelsPerInch());
  imlIcons.DPIChanged(PixelsPerInch());
}

bool TMailTestDialog::Execute(const std::wstring& AText, const std::wstring& ALogFile, TMsgDialogType DlgType) {
  // The clamp keeps any out-of-range type inside the table; a value above mdtCustom gets no icon.
  const TIcon icon = kTypeIcons[std::clamp<int>(DlgType, mdtInformation, mdtCustom)];
  imgIcon.SetVisible(icon != iiNone);
  if (icon != iiNone) imgIcon.SetImageIndex(icon);
  LayOut(AText);
  // Read by the Show and Delete handlers while the modal loop runs.
  lfn = ALogFile;
  PlaceForm(*this, DefaultPos, false);
  SetActiveControl(&OKBtn);
  ShowModal();
  return true;
}

void TMailTestDialog::LayOut(const std::wstring& Text) {
  const int gap = ScaleToForm(kTextGap, *this);
  const int textLeft = imgIcon.Visible() ? imgIcon.Left() + imgIcon.Width() + gap : imgIcon.Left();
  const int textTop = lbText.Top();
  TFont font;
  // Uses the control's own font. A null reply means no font was set, and the form's font is used
  // instead.
  const auto shown = reinterpret_cast<HFONT>(SendMessageW(lbText.Handle(), WM_GETFONT, 0, 0));
  font.AssignHandle(shown ? shown : FontHandle());
  const POINT extent = TextExtentOfFont(Text, font);
  // At least as tall as a visible icon, so the first text row lines up with it.
  const int textHeight = std::max<int>(extent.y, imgIcon.Visible() ? imgIcon.Height() : 0);

  // The width the text asks for, but never narrower than the log group's
  // buttons and OK need.
  const int buttonsWidth = bbDelete.Left() + bbDelete.Width() + bbShow.Left() + 2 * gbLog.Left();
  // The text width gets 10% extra. At 96 dpi a 300 px text gives 330 + 56 + 20 = 406, which beats
  // 288 and 120.
  const int width = std::max<int>(static_cast<int>(extent.x) * 11 / 10 + textLeft + ScaleToForm(kRightMargin, *this),
                                  std::max(buttonsWidth, OKBtn.Width() + 2 * gbLog.Left()));
  SetClientWidth(width);
  lbText.SetBounds(textLeft, textTop, width - textLeft - gbLog.Left(), textHeight);
  lbText.SetCaption(Text);
  // textTop / 2 is the vertical gap between text, group and OK.
  gbLog.SetBounds(gbLog.Left(), textTop + textHeight + textTop / 2, width - 2 * gbLog.Left(), gbLog.Height());
  OKBtn.SetBounds(width - OKBtn.Width() - gbLog.Left(), gbLog.Top() + gbLog.Height() + textTop / 2, OKBtn.Width(),
                  OKBtn.Height());
  // The top and bottom margins (textTop each) plus two half gaps make the 3 * textTop.
  SetClientHeight(3 * textTop + textHeight + gbLog.Height() + OKBtn.Height());
}

void TMailTestDialog::bbShowClick() {
  ShowTextFile(Caption(), lfn, DefaultPos, stModal, sbOpen | sbErase | sbPrint | sbSearch,
               EngineSettings.PrinterSettings, true, 0);
}

void TMailTestDialog::bbDeleteClick() {
  // Without a path or an existing file, nothing is asked.
  if (lfn.empty() || !XlFileExists(lfn, true)) return;
  if (!ConfirmDialogAt(BottomRightPos(bbDelete), Format(_(L"Delete log file \"%s\"?"), {lfn}))) return;
  // A nonzero system error code is reported, and the dialog stays open.
  if (const DWORD error = XlDeleteFile(lfn, false); error != 0) ErrorDialog(SystemErrorMessage(error));
}

void ShowMailTestResult(const std::wstring& AText, const std::wstring& ALogFile, TMsgDialogType DlgType) {
  // Later calls reuse this instance and lay it out again for the new text.
  if (!GMailTestDialog) GMailTestDialog = std::make_unique<TMailTestDialog>();
  GMailTestDialog->Execute(AText, ALogFile, DlgType);
}

TMailTestDialog* MailTestDialog() { return GMailTestDialog.get(); }

// The next ShowMailTestResult builds a fresh dialog.
void FreeMailTestDialog() { GMailTestDialog.reset(); }
