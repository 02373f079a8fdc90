/*
 * Asks for a new password in a modal form with an entry field, an optional repeat field, a toggle
 * that shows both fields in clear, and a bar that rates the entry. Each change to the entry
 * repaints the bar into a fresh bitmap. Pressing OK runs the close check, which with confirmation
 * enforces the least length and the match, and for the ANSI overload refuses what the code page
 * cannot hold. Both Execute overloads share Run, which sets up the fields and the form's height on
 * each call.
 */
#include "ui/NewPwdDlg.h"

#include <algorithm>
#include <cmath>

#include "foundation/Crypt.h"
#include "foundation/ExtSysUtils.h"
#include "platform/Gettext.h"
#include "platform/Themes.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/PwdDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"

TNewPwdDialog* NewPwdDialog = nullptr;

namespace {

// Indexes into imlGlyphs.
enum TGlyph { giOk, giCancel, giBulb };

constexpr const wchar_t* kMinLength = DN_(L"dialogs-svg", L"Minimum length of password is %u characters");
constexpr const wchar_t* kNoMatch = DN_(L"dialogs-svg", L"Passwords do not match!");

// Linear blend per channel from From at Step 0 to To at Step Steps, rounded to the nearest
// integer; from red to yellow at step 59 of 118, green is 255 * 0.5 = 127.5, which becomes 128.
COLORREF Blend(COLORREF From, COLORREF To, int Step, int Steps) {
  const auto channel = [&](int A, int B) {
    return static_cast<int>(std::nearbyint(A + (B - A) * static_cast<double>(Step) / Steps));
  };
  return RGB(channel(GetRValue(From), GetRValue(To)), channel(GetGValue(From), GetGValue(To)),
             channel(GetBValue(From), GetBValue(To)));
}

}  // namespace

void DrawStrengthBar(TCanvas& Canvas, TColor Background, TColor Low, TColor Middle, TColor High, const RECT& Rect,
                     int Percent) {
  const COLORREF low = ToColorRef(Low), middle = ToColorRef(Middle), high = ToColorRef(High);
  // half is at least 1, so Blend never divides by zero, even for a rectangle 0 or 1 pixel wide.
  const int width = Rect.right - Rect.left, half = std::max(width / 2, 1);
  const HDC dc = Canvas.Handle();
  for (int i = 0; i <= width; ++i) {
    // One-pixel columns: the first half runs from Low to Middle, the rest from Middle to High; for
    // a width of 236, half is 118 and column 118 is pure Middle.
    const COLORREF color = i <= half ? Blend(low, middle, i, half) : Blend(middle, high, i - half, half);
    const RECT column{Rect.left + i, Rect.top, Rect.left + i + 1, Rect.bottom};
    TGdiObject<HBRUSH> brush(CreateSolidBrush(color));
    FillRect(dc, &column, brush.Get());
  }
  Canvas.Brush.SetColor(Background);
  // Covers the gradient to the right of Percent with the background: at 50 percent of 236 pixels,
  // everything from column 118 on is covered, and at 0 percent all of it is.
  Canvas.FillRect({Rect.left + MulDiv(width, Percent, 100), Rect.top, Rect.right, Rect.bottom});
  Canvas.Brush.SetColor(clBlack);
  Canvas.FrameRect(Rect);
  const std::wstring text = std::to_wstring(Percent) + L"%";
  const SIZE size = Canvas.TextExtent(text);
  Canvas.Brush.SetStyle(bsClear);
  Canvas.TextOut(Rect.left + half - size.cx / 2, Rect.top + (Rect.bottom - Rect.top - size.cy) / 2, text);
  Canvas.Brush.SetStyle(bsSolid);
}

TNewPwdDialog::TNewPwdDialog()
    : TForm({.ClientWidth = 486,
             .ClientHeight = 141,
             .BorderStyle = bsDialog,
             .BorderIcons = 0,
             .Position = poDesigned,
             .KeyPreview = true}),
      paPwd(this, {.Name = L"paPwd", .Height = 51, .Align = alTop}),
      edtPwd(
          &paPwd,
          {.Name = L"edtPwd", .Left = 10, .Top = 22, .Width = 422, .Height = 23, .Anchors = akLeft | akTop | akRight},
          DN_(L"dialogs-svg", L"Enter password:")),
      btnShow(&paPwd,
              {.Name = L"btnShow", .Left = 440, .Top = 10, .Width = 36, .Height = 36, .Anchors = akTop | akRight}),
      paBottom(this, {.Name = L"paBottom", .Height = 46, .Align = alBottom}),
      Label1(&paBottom, {.Name = L"Label1",
                         .Left = 10,
                         .Top = 16,
                         .Width = 50,
                         .Height = 15,
                         .Caption = DN_(L"dialogs-svg", L"Quality:")}),
      imgBar(
          &paBottom,
          {.Name = L"imgBar", .Left = 64, .Top = 12, .Width = 236, .Height = 21, .Anchors = akLeft | akTop | akRight}),
      OKBtn(&paBottom, {.Name = L"OKBtn",
                        .Left = 306,
                        .Top = 5,
                        .Width = 85,
                        .Height = 36,
                        .Caption = DN_(L"dialogs-svg", L"OK"),
                        .Anchors = akTop | akRight}),
      CancelBtn(&paBottom, {.Name = L"CancelBtn",
                            .Left = 395,
                            .Top = 5,
                            .Width = 85,
                            .Height = 36,
                            .Caption = DN_(L"dialogs-svg", L"Cancel"),
                            .Anchors = akTop | akRight}),
      paConfirm(this, {.Name = L"paConfirm", .Height = 44, .Align = alClient}),
      edtRepPwd(&paConfirm,
                {.Name = L"edtRepPwd",
                 .Left = 10,
                 .Top = 17,
                 .Width = 466,
                 .Height = 23,
                 .Anchors = akLeft | akTop | akRight},
                DN_(L"dialogs-svg", L"Repeat password:")) {
  for (TPanel* panel : {&paPwd, &paBottom, &paConfirm}) panel->SetBevelOuter(bvNone);
  // The buttons at the bottom come last in the tab order, as they are seen.
  paBottom.SetTabOrder(ControlCount());
  SetWindowLongPtrW(Label1.Handle(), GWL_STYLE, GetWindowLongPtrW(Label1.Handle(), GWL_STYLE) | SS_RIGHT);
  for (TEdit* edit : {static_cast<TEdit*>(&edtPwd), static_cast<TEdit*>(&edtRepPwd)}) edit->SetPasswordChar(L'*');
  edtPwd.SetTextHint(DN_(L"dialogs-svg", L"Password"));
  edtRepPwd.SetTextHint(DN_(L"dialogs-svg", L"Confirm password"));
  btnShow.SetImages(&imlGlyphs);
  btnShow.SetImageIndex(giBulb);
  // Only a grouped button stays down, and AllowAllUp lets it come up again, so this one button
  // works as a toggle on its own.
  btnShow.SetGroupIndex(1);
  btnShow.SetAllowAllUp(true);
  btnShow.SetHint(DN_(L"dialogs-svg", L"Show password"));
  btnShow.SetShowHint(true);
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, giOk}, {&CancelBtn, giCancel}});
  SetOkCancel(OKBtn, CancelBtn);

  OnShow = [this](TControl*) { FormShow(); };
  OnCloseQuery = [this](TControl*, bool& CanClose) { FormCloseQuery(CanClose); };
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };
  edtPwd.OnChange = [this](TControl*) { edtPwdExit(); };
  edtPwd.OnExit = [this](TControl*) { edtPwdExit(); };
  btnShow.OnClick = [this](TControl*) { btnShowClick(); };
  FormCreate();
}

void TNewPwdDialog::FormCreate() {
  TranslateComponent(*this, L"dialogs-svg");
  AddIcons(imlGlyphs, {L"ok", L"cancel", L"bulb"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems()});
  imlGlyphs.DPIChanged(Monitor().PixelsPerInch());
  // paConfirm fills whatever room the form leaves, so its designed height is kept here while the
  // form still has room for it; Run adds it back only with confirmation.
  hgt = paConfirm.Height();
}

void TNewPwdDialog::FormShow() { FitFormToWorkArea(*this); }

void TNewPwdDialog::FormAfterMonitorDpiChanged(int OldDPI, int NewDPI) {
  // The repeat field's room grows with the DPI, or it is cut off.
  hgt = MulDiv(hgt, NewDPI, OldDPI);
  // ShowStrength sizes the bitmap to imgBar as it is now, so the bar is redrawn at the new size.
  ShowStrength(edtPwd.Text());
}

void TNewPwdDialog::FormCloseQuery(bool& CanClose) {
  // Cancel and Esc close without any check.
  if (ModalResult() != mrOk) return;
  const std::wstring password = edtPwd.Text();
  // Without confirmation neither length nor match is checked; the least length then shows only in
  // the bar.
  if (FConf) {
    // An empty entry counts as long enough; with FMinLen 8, "abc" fails the length check, which is
    // reported before any mismatch.
    const bool longEnough = static_cast<int>(password.size()) >= FMinLen || password.empty();
    CanClose = password == edtRepPwd.Text() && longEnough;
    if (!CanClose) {
      if (!longEnough) {
        ErrorDialog(SafeFormat(dgettext(L"dialogs-svg", kMinLength), {FMinLen}));
        edtPwd.SetFocus();
      } else {
        ErrorDialog(dgettext(L"dialogs-svg", kNoMatch));
        edtRepPwd.SetFocus();
      }
      return;
    }
  }
  // Reached also when confirmation is off; the ANSI overload keeps the form open while this check
  // fails.
  if (FAnsi && !AnsiPasswordAccepted(edtPwd)) CanClose = false;
}

void TNewPwdDialog::edtPwdExit() { ShowStrength(edtPwd.Text()); }

void TNewPwdDialog::btnShowClick() {
  // A null password character shows the text in clear; both fields switch together.
  const wchar_t shown = btnShow.Down() ? L'\0' : L'*';
  edtPwd.SetPasswordChar(shown);
  edtRepPwd.SetPasswordChar(shown);
}

void TNewPwdDialog::ShowStrength(const std::wstring& Password) {
  // A password shorter than FMinLen rates 0, whatever GetPasswordStrength would say.
  FStrength = static_cast<int>(Password.size()) < FMinLen ? 0 : GetPasswordStrength(Password);
  const int width = std::max(imgBar.Width(), 1), height = std::max(imgBar.Height(), 1);
  const HDC screen = GetDC(nullptr);
  // The bitmap is made compatible with the screen, not with the memory DC, which would give a
  // monochrome bitmap.
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  const HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  const HGDIOBJ old = SelectObject(dc, bitmap);
  {
    // The canvas lives in its own block, so it is gone before the bitmap is deselected and the
    // memory DC deleted.
    TCanvas canvas(dc);
    canvas.Font.AssignHandle(FontHandle());
    canvas.Font.SetColor(clBlack);
    DrawStrengthBar(canvas, StyleSystemColor(clBtnFace), RGB(255, 0, 0), RGB(255, 255, 0), RGB(0, 128, 0),
                    {0, 0, width, height}, FStrength);
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  imgBar.SetBitmap(bitmap);
}

bool TNewPwdDialog::Run(POINT APos, const std::wstring& Title, const std::wstring& Pwd, bool Confirm, bool Show,
                        int MinLen) {
  PlaceForm(*this, APos, false);
  SetCaption(Title);
  FConf = Confirm;
  FMinLen = MinLen;
  if (Show) {
    edtPwd.SetText(Pwd);
    edtRepPwd.SetText(Pwd);
    // With the switch shown, the entry field gives up 1.2 button widths to it: 466 - MulDiv(36,
    // 12, 10) = 466 - 43 = 423.
    edtPwd.SetWidth(edtRepPwd.Width() - MulDiv(btnShow.Width(), 12, 10));
  } else {
    edtPwd.SetText(L"");
    edtRepPwd.SetText(L"");
    edtPwd.SetWidth(edtRepPwd.Width());
  }
  ShowStrength(Pwd);
  btnShow.SetVisible(Show);
  // 51 + 46 + 44 = 141 pixels as designed with the repeat field and 97 without; the alClient panel
  // gets what is left, which is nothing when there is no confirmation.
  SetClientHeight(paPwd.Height() + paBottom.Height() + (FConf ? hgt : 0));
  edtRepPwd.SetTabStop(FConf);
  edtPwd.SetFocus();
  return ShowModal() == mrOk;
}

bool TNewPwdDialog::Execute(POINT APos, const std::wstring& Title, std::wstring& Pwd, bool Confirm, bool Show,
                            int MinLen) {
  // With FAnsi false, no code-page check runs when the form closes.
  FAnsi = false;
  if (!Run(APos, Title, Pwd, Confirm, Show, MinLen)) return false;
  Pwd = edtPwd.Text();
  return true;
}

bool TNewPwdDialog::Execute(POINT APos, const std::wstring& Title, std::string& Pwd, bool Confirm, bool Show,
                            int MinLen) {
  FAnsi = true;
  std::wstring shown;
  // Without Show the fields start empty, so the old password is not converted at all.
  if (Show) {
    // Two calls: the first only counts the wide characters and the second converts; a failing or
    // empty conversion leaves shown empty.
    const int size = MultiByteToWideChar(CP_ACP, 0, Pwd.data(), static_cast<int>(Pwd.size()), nullptr, 0);
    shown.resize(static_cast<size_t>(std::max(size, 0)));
    MultiByteToWideChar(CP_ACP, 0, Pwd.data(), static_cast<int>(Pwd.size()), shown.data(), size);
  }
  if (!Run(APos, Title, shown, Confirm, Show, MinLen)) return false;
  PasswordToAnsi(edtPwd.Text(), Pwd);  // checked before the dialog closed
  return true;
}

// --- The routines -------------------------------------------------------------

bool InputNewPassword(POINT APos, const std::wstring& Title, std::string& Pwd, bool Confirm, bool Show, int MinLen) {
  return WithFreshDialog(
      NewPwdDialog, [&](TNewPwdDialog& Dialog) { return Dialog.Execute(APos, Title, Pwd, Confirm, Show, MinLen); });
}

bool InputPasswordNoConfirm(POINT APos, const std::wstring& Title, std::string& Pwd) {
  // No confirmation, so the 8 is not enforced on closing and only zeroes the bar below it.
  return InputNewPassword(APos, Title, Pwd, false, false, 8);
}

bool InputPasswordNoConfirmStr(const std::wstring& Title, std::wstring& Pwd) {
  // The wide-string overload at DefaultPos, so no code-page check runs when it closes.
  return WithFreshDialog(
      NewPwdDialog, [&](TNewPwdDialog& Dialog) { return Dialog.Execute(DefaultPos, Title, Pwd, false, false, 8); });
}
