/*
 * The password question and the routines that show it. The constructor lays out the controls at 96
 * DPI. FormCreate translates them, loads the icons and records the height the key-length group
 * adds. Run fits the prompt, the window size and the radio buttons to each call. The two Execute
 * overloads differ in FAnsi. For the 8-bit one, FormCloseQuery refuses OK while the field holds
 * characters the ANSI code page cannot represent. The routines at the end go through
 * WithFreshDialog with the global PasswordDialog.
 */
#include "ui/PwdDlg.h"

#include <cstdlib>

#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

TPasswordDialog* PasswordDialog = nullptr;

namespace {

// Indexes into imlGlyphs.
enum TGlyph { giOk, giCancel, giSkip, giPaste };

// Only marked for translation here; dgettext translates it where the error is shown.
constexpr const wchar_t* kNotInCodePage =
    DN_(L"dialogs-svg", L"The password holds characters that cannot be used here. Please use other characters.");

}  // namespace

// Converts in two calls to WideCharToMultiByte: the first gets the size and the second fills the
// buffer. Because the length is passed explicitly, the result holds no terminating zero.
bool PasswordToAnsi(const std::wstring& Password, std::string& Ansi) {
  // An empty password is handled before the API calls, because WideCharToMultiByte rejects a
  // source length of 0.
  if (Password.empty()) {
    Ansi.clear();
    return true;
  }
  const int length = static_cast<int>(Password.size());
  BOOL defaulted = FALSE;
  // WC_NO_BEST_FIT_CHARS, together with the defaulted flag, makes any character without an exact
  // counterpart count as a failure. Without it, it would silently become a similar character.
  const int size =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Password.data(), length, nullptr, 0, nullptr, &defaulted);
  // Ansi is assigned only at the end, so every failure leaves the caller's string as it was.
  if (size <= 0 || defaulted) return false;
  std::string text(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, Password.data(), length, text.data(), size, nullptr, &defaulted);
  if (defaulted) return false;
  Ansi = std::move(text);
  return true;
}

// The converted text is thrown away; only whether the conversion succeeds matters here.
bool AnsiPasswordAccepted(TEdit& Field) {
  std::string ansi;
  if (PasswordToAnsi(Field.Text(), ansi)) return true;
  ErrorDialog(dgettext(L"dialogs-svg", kNotInCodePage));
  Field.SetFocus();
  return false;
}

TPasswordDialog::TPasswordDialog()
    : TForm({.ClientWidth = 526,
             .ClientHeight = 181,
             .BorderStyle = bsDialog,
             .BorderIcons = 0,
             .Position = poDesigned,
             .KeyPreview = true}),
      pnTop(this, {.Name = L"pnTop", .Height = 31, .Align = alTop}),
      lblPrompt(&pnTop, {.Name = L"lblPrompt", .Left = 10, .Top = 3, .Width = 500, .Height = 20}),
      pnInput(this, {.Name = L"pnInput", .Height = 55, .Align = alTop}),
      Label1(&pnInput, {.Name = L"Label1", .Left = 10, .Top = 4, .Caption = DN_(L"dialogs-svg", L"Password:")}),
      edtPwd(
          &pnInput,
          {.Name = L"edtPwd", .Left = 10, .Top = 22, .Width = 455, .Height = 23, .Anchors = akLeft | akTop | akRight}),
      bbPaste(&pnInput,
              {.Name = L"bbPaste", .Left = 475, .Top = 17, .Width = 35, .Height = 33, .Anchors = akTop | akRight}),
      gbEncrypt(this, {.Name = L"gbEncrypt",
                       .Height = 49,
                       .Caption = DN_(L"dialogs-svg", L"AES encryption depth:"),
                       .Align = alClient}),
      rbEncAuto(&gbEncrypt, {.Name = L"rbEncAuto",
                             .Left = 15,
                             .Top = 20,
                             .Width = 130,
                             .Height = 19,
                             .Caption = DN_(L"dialogs-svg", L"Automatic")}),
      rbEnc128(&gbEncrypt, {.Name = L"rbEnc128",
                            .Left = 160,
                            .Top = 20,
                            .Width = 130,
                            .Height = 19,
                            .Caption = DN_(L"dialogs-svg", L"128 bit")}),
      rbEnc256(&gbEncrypt, {.Name = L"rbEnc256",
                            .Left = 305,
                            .Top = 20,
                            .Width = 130,
                            .Height = 19,
                            .Caption = DN_(L"dialogs-svg", L"256 bit")}),
      pnBottom(this, {.Name = L"pnBottom", .Height = 46, .Align = alBottom}),
      OKBtn(&pnBottom, {.Name = L"OKBtn",
                        .Left = 212,
                        .Top = 5,
                        .Width = 100,
                        .Height = 36,
                        .Caption = DN_(L"dialogs-svg", L"OK"),
                        .Anchors = akTop | akRight}),
      btnSkip(&pnBottom, {.Name = L"btnSkip",
                          .Left = 317,
                          .Top = 5,
                          .Width = 100,
                          .Height = 36,
                          .Caption = DN_(L"dialogs-svg", L"Skip"),
                          .Anchors = akTop | akRight}),
      CancelBtn(&pnBottom, {.Name = L"CancelBtn",
                            .Left = 422,
                            .Top = 5,
                            .Width = 100,
                            .Height = 36,
                            .Caption = DN_(L"dialogs-svg", L"Cancel"),
                            .Anchors = akTop | akRight}) {
  pnTop.SetBevelOuter(bvNone);
  pnInput.SetBevelOuter(bvNone);
  pnBottom.SetBevelOuter(bvNone);
  lblPrompt.SetTabStop(true);
  edtPwd.SetPasswordChar(L'*');
  edtPwd.SetHint(DN_(L"dialogs-svg", L"Password"));
  edtPwd.SetTextHint(DN_(L"dialogs-svg", L"Password"));
  bbPaste.SetHint(DN_(L"dialogs-svg", L"Paste from clipboard"));
  bbPaste.SetShowHint(true);
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, giOk}, {&btnSkip, giSkip}, {&CancelBtn, giCancel}, {&bbPaste, giPaste}});
  SetOkCancel(OKBtn, CancelBtn);
  // Skip ends the modal loop with mrYes, which is how callers tell it apart from OK and Cancel.
  btnSkip.SetModalResult(mrYes);

  OnShow = [this](TControl*) { FormShow(); };
  OnCloseQuery = [this](TControl*, bool& CanClose) { FormCloseQuery(CanClose); };
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };
  bbPaste.OnClick = [this](TControl*) { bbPasteClick(); };
  // Runs last, after every member control exists and the handlers are wired.
  FormCreate();
}

void TPasswordDialog::FormCreate() {
  TranslateComponent(*this, L"dialogs-svg");
  TFont bold = FormFont();
  bold.SetStyle(fsBold);
  lblPrompt.SetFont(bold);
  Label1.SetFont(bold);
  AddIcons(imlGlyphs, {L"ok", L"cancel", L"arrow-rev-green", L"clip-paste-l"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems()});
  imlGlyphs.DPIChanged(Monitor().PixelsPerInch());
  // Converts the group's 96-DPI design height to the current monitor. For example, 49 at 192 DPI
  // becomes 98. Run adds this value only when the group is shown.
  Hgt = ScaleFrom96(gbEncrypt.Height(), Monitor().PixelsPerInch());
}

void TPasswordDialog::FormShow() { FitFormToWorkArea(*this); }

// Keeps Hgt in step when the window moves to a monitor with another DPI. For example, 98 going
// from 192 to 96 DPI becomes 49.
void TPasswordDialog::FormAfterMonitorDpiChanged(int OldDPI, int NewDPI) { Hgt = MulDiv(Hgt, NewDPI, OldDPI); }

void TPasswordDialog::FormCloseQuery(bool& CanClose) {
  // Only the 8-bit Execute sets FAnsi, and only OK is checked, so Cancel and Skip always close. On
  // failure the dialog stays open with the error shown and the field focused.
  if (FAnsi && ModalResult() == mrOk && !AnsiPasswordAccepted(edtPwd)) CanClose = false;
}

void TPasswordDialog::bbPasteClick() {
  // Clearing first makes the paste replace the entry instead of inserting at the caret.
  edtPwd.SetText(L"");
  edtPwd.PasteFromClipboard();
  edtPwd.SetFocus();
}

TModalResult TPasswordDialog::Run(POINT APos, const std::wstring& Title, const std::wstring& Prompt, bool Skip,
                                  bool Enc, int EncMode) {
  PlaceForm(*this, APos, false);
  SetCaption(Title);
  // The prompt is measured in its own (bold) font.
  const TFont font = *lblPrompt.Font();
  const int w = MaxLineWidthOfFont(Prompt, font);
  const int b = ScaleFrom96(2, Monitor().PixelsPerInch());
  // The label's height is the line count times the font height plus a margin, plus a margin top
  // and bottom; b is 2 at 96 DPI. For example, two lines at a font height of -15 give 2 * (15 + 2)
  // + 4 = 38, and pnTop becomes 42.
  lblPrompt.SetBounds(lblPrompt.Left(), lblPrompt.Top(), w, LineCount(Prompt) * (std::abs(font.Height()) + b) + 2 * b);
  lblPrompt.SetCaption(Prompt);
  pnTop.SetHeight(2 * b + lblPrompt.Height());
  edtPwd.SetText(L"");
  btnSkip.SetVisible(Skip);
  edtPwd.SetFocus();
  gbEncrypt.SetVisible(Enc);
  // The window only widens, and only when the prompt is wider than the current client area; the
  // label's left offset is kept on both sides.
  if (ClientWidth() < w) SetClientWidth(w + 2 * lblPrompt.Left());
  // The height is rebuilt from the panels on every call, so a hidden key-length group leaves no
  // gap.
  SetClientHeight(pnTop.Height() + pnInput.Height() + pnBottom.Height() + (Enc ? Hgt : 0));
  // Automatic is checked first, so any EncMode other than AES-128 or AES-256 leaves it selected.
  rbEncAuto.SetChecked(true);
  if (EncMode == pkmAes128) rbEnc128.SetChecked(true);
  if (EncMode == pkmAes256) rbEnc256.SetChecked(true);
  return ShowModal();
}

TModalResult TPasswordDialog::Execute(POINT APos, const std::wstring& Title, const std::wstring& Prompt, bool Skip,
                                      bool Enc, std::wstring& Pwd, int& EncMode) {
  // Must be reset here because the same dialog object may have served the 8-bit overload, and
  // FormCloseQuery reads the flag.
  FAnsi = false;
  const TModalResult result = Run(APos, Title, Prompt, Skip, Enc, EncMode);
  if (result != mrOk) return result;
  Pwd = edtPwd.Text();
  // The 256-bit choice is tested first. When the group was hidden, EncMode is left untouched.
  if (Enc) EncMode = rbEnc256.Checked() ? pkmAes256 : rbEnc128.Checked() ? pkmAes128 : pkmAuto;
  return mrOk;
}

TModalResult TPasswordDialog::Execute(POINT APos, const std::wstring& Title, const std::wstring& Prompt, bool Skip,
                                      std::string& Pwd) {
  FAnsi = true;
  // The key-length group is never shown here, so the EncMode passed is only a placeholder for Run.
  const TModalResult result = Run(APos, Title, Prompt, Skip, false, pkmAuto);
  if (result == mrOk) PasswordToAnsi(edtPwd.Text(), Pwd);  // checked before the dialog closed
  return result;
}

// --- The routines -------------------------------------------------------------

TModalResult InputPasswordEx(POINT APos, const std::wstring& Title, const std::wstring& Prompt, bool Skip, bool Enc,
                             std::wstring& Pwd, int& EncMode) {
  // Creates the dialog, runs Execute while PasswordDialog points to it, and returns Execute's
  // result.
  return WithFreshDialog(PasswordDialog, [&](TPasswordDialog& Dialog) {
    return Dialog.Execute(APos, Title, Prompt, Skip, Enc, Pwd, EncMode);
  });
}

TModalResult InputPasswordExAnsi(POINT APos, const std::wstring& Title, const std::wstring& Prompt, bool Skip,
                                 std::string& Pwd) {
  return WithFreshDialog(PasswordDialog,
                         [&](TPasswordDialog& Dialog) { return Dialog.Execute(APos, Title, Prompt, Skip, Pwd); });
}

TModalResult InputPassword(const std::wstring& Title, const std::wstring& Prompt, bool Skip, std::string& Pwd) {
  return InputPasswordExAnsi(DefaultPos, Title, Prompt, Skip, Pwd);
}

bool InputPasswordStr(POINT APos, const std::wstring& Title, const std::wstring& Prompt, std::wstring& Pwd) {
  // With Enc false the key length is never written, so this local only satisfies the reference
  // parameter.
  int encMode = pkmAuto;
  return InputPasswordEx(APos, Title, Prompt, false, false, Pwd, encMode) == mrOk;
}
