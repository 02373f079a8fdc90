#include "apps/mail/ShowFilesDlg.h"

#include <algorithm>

#include "files/XlFileUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "platform/Gettext.h"
#include "platform/Graphics.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

TShowFilesDialog* ShowFilesDialog = nullptr;

namespace {

constexpr const wchar_t* kDomain = L"dialogs-svg";

// Indexes into imlGlyphs, in the order it is filled.
enum TGlyph { giDirUp, giClose };

// Column widths (name, size, type, date) in units of an "X" of the form's
// font; on a resize the name takes what the others leave. The date's holds
// a time with a two-digit hour ("12/13/2026 10:16 PM").
constexpr int kDesignUnits[] = {32, 12, 15, 20};
constexpr int kBesideName = 51;

}  // namespace

TShowFilesDialog::TShowFilesDialog()
    : TForm({.Caption = DN_(L"dialogs-svg", L"Show files"),
             .ClientWidth = 620,
             .ClientHeight = 400,
             .BorderStyle = bsSizeable,
             .BorderIcons = biSystemMenu,
             .Position = poMainFormCenter,
             .KeyPreview = true}),
      pnTop(this, {.Name = L"pnTop", .Width = 620, .Height = 30, .Align = alTop}),
      lvFiles(this,
              {.Name = L"lvFiles",
               .Left = 4,
               .Top = 34,
               .Width = 612,
               .Height = 318,
               .Anchors = akLeft | akTop | akRight | akBottom},
              {.MultiSelect = false, .HideSelection = false}),
      btnDirUp(this, {.Name = L"btnDirUp",
                      .Left = 4,
                      .Top = 358,
                      .Width = 220,
                      .Height = 36,
                      .Caption = DN_(L"dialogs-svg", L"One directory up"),
                      .Anchors = akLeft | akBottom}),
      OKBtn(this, {.Name = L"OKBtn",
                   .Left = 504,
                   .Top = 358,
                   .Width = 112,
                   .Height = 36,
                   .Caption = DN_(L"dialogs-svg", L"Close"),
                   .Anchors = akRight | akBottom}) {
  pnTop.SetBevelOuter(bvLowered);
  // The root stays where Show puts it; the button cannot take the user above.
  lvFiles.SetRootLocked(true);
  lvFiles.SetShowHint(true);
  btnDirUp.SetImages(&imlGlyphs);
  btnDirUp.SetImageIndex(giDirUp);
  btnDirUp.SetLayout(blGlyphLeft);
  btnDirUp.SetEnabled(false);
  OKBtn.SetImages(&imlGlyphs);
  OKBtn.SetImageIndex(giClose);
  OKBtn.SetLayout(blGlyphLeft);
  OKBtn.SetDefault(true);
  OKBtn.SetCancel(true);
  OKBtn.SetModalResult(mrOk);

  OnResize = [this](TControl*) { FormResize(); };
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };
  btnDirUp.OnClick = [this](TControl*) { btnDirUpClick(); };
  lvFiles.OnFolderChanged = [this](TControl*) { lvFilesFolderChanged(); };
  FormCreate();
}

void TShowFilesDialog::FormCreate() {
  TranslateComponent(*this, kDomain);
  AddIcons(imlGlyphs, {L"folder-up", L"close"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems()});
  SetColumnWidths(kDesignUnits);
  imlGlyphs.DPIChanged(PixelsPerInch());
}

void TShowFilesDialog::Show(const std::wstring& ATitle, const std::wstring& Dir) {
  SetCaption(ATitle.empty() ? dgettext(L"dialogs-svg", L"Show files") : ATitle);
  if (Dir.empty() || !XlDirectoryExists(Dir, true) || !lvFiles.SetRoot(Dir)) {
    ErrorDialog(SafeFormat(dgettext(L"dialogs-svg", L"Directory not found:\r\n%s!"), {Dir}), 0);
    return;
  }
  RootName = AddPathDelimiter(Dir);
  SetActiveControl(&lvFiles);
  ShowModal();
}

void TShowFilesDialog::lvFilesFolderChanged() {
  const std::wstring folder = lvFiles.Path();
  pnTop.SetCaption(folder);
  lvFiles.SetHint(dgettext(L"dialogs-svg", L"Directory:") + L" " + folder);
  // The list's locked root is RootName: it alone knows when it is reached.
  btnDirUp.SetEnabled(lvFiles.CanGoUp());
}

void TShowFilesDialog::btnDirUpClick() { lvFiles.Up(); }

int TShowFilesDialog::XWidth() const {
  TFont font;
  font.AssignHandle(FontHandle());
  return std::max(TextWidthOfFont(L"X", font), 1);
}

void TShowFilesDialog::SetColumnWidths(const int (&Units)[4]) {
  const int x = XWidth();
  for (int i = 0; i < 4; ++i) lvFiles.SetColumnWidth(i, std::max(Units[i], 4) * x);
}

void TShowFilesDialog::FormResize() {
  const int units[] = {lvFiles.ClientWidth() / XWidth() - kBesideName, kDesignUnits[1], kDesignUnits[2],
                       kDesignUnits[3]};
  SetColumnWidths(units);
}

void TShowFilesDialog::FormAfterMonitorDpiChanged(int /*OldDPI*/, int /*NewDPI*/) {
  // The form has rescaled its icons; an "X" of the new font is another width.
  FormResize();
}

void ShowFiles(const std::wstring& ATitle, const std::wstring& Dir) {
  WithFreshDialog(ShowFilesDialog, [&](TShowFilesDialog& Dialog) {
    Dialog.Show(ATitle, Dir);
    return 0;
  });
}
