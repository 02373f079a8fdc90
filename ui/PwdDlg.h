#pragma once
// The password question: a prompt, one hidden entry field with a paste
// button, optionally "Skip" and the choice of the AES key length. Each
// routine below makes a fresh dialog, shows it and frees it again.
//
// The 8-bit forms hand the password on in the system's ANSI code page; a
// password with characters that code page cannot hold is refused with an
// error while the dialog stays open, never changed into other characters.
#include <windows.h>

#include <string>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

// The password in the ANSI code page; false, with Ansi unchanged, when a
// character has no exact counterpart there.
bool PasswordToAnsi(const std::wstring& Password, std::string& Ansi);

// What both password questions do: false, after an error that says so and
// with the field focused again, when the field's password has characters the
// ANSI code page cannot hold.
bool AnsiPasswordAccepted(TEdit& Field);

// The key lengths of EncMode: chosen from the password, AES-128, AES-256.
enum : int { pkmAuto = 0, pkmAes128 = 1, pkmAes256 = 3 };

class TPasswordDialog : public TForm {
public:
  TPasswordDialog();

  // mrOk, mrCancel, or mrYes for "Skip". On mrOk Pwd gets the entry and,
  // with Enc, EncMode the key length chosen (any other EncMode than 1 and 3
  // starts as Automatic); otherwise both stay as they were.
  TModalResult Execute(POINT APos, const std::wstring& Title, const std::wstring& Prompt, bool Skip, bool Enc,
                       std::wstring& Pwd, int& EncMode);
  // The same without the key length, the password in the ANSI code page.
  TModalResult Execute(POINT APos, const std::wstring& Title, const std::wstring& Prompt, bool Skip, std::string& Pwd);

  // Declared before the buttons that show its pictures.
  TSVGIconImageList imlGlyphs{this, 24};

  TPanel pnTop;
  TStaticText lblPrompt;
  TPanel pnInput;
  TLabel Label1;
  TEdit edtPwd;
  TLmButton bbPaste;
  TGroupBox gbEncrypt;
  TRadioButton rbEncAuto;
  TRadioButton rbEnc128;
  TRadioButton rbEnc256;
  TPanel pnBottom;
  TLmButton OKBtn;
  TLmButton btnSkip;
  TLmButton CancelBtn;

private:
  void FormCreate();
  void FormShow();
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
  void FormCloseQuery(bool& CanClose);
  void bbPasteClick();
  TModalResult Run(POINT APos, const std::wstring& Title, const std::wstring& Prompt, bool Skip, bool Enc, int EncMode);

  // The height the key-length group adds, in pixels of the current DPI.
  int Hgt = 0;
  // The password goes on as ANSI text (checked before the dialog closes).
  bool FAnsi = false;
};

// The dialog while a routine below shows it, or null.
extern TPasswordDialog* PasswordDialog;

TModalResult InputPasswordEx(POINT APos, const std::wstring& Title, const std::wstring& Prompt, bool Skip, bool Enc,
                             std::wstring& Pwd, int& EncMode);
// Without the key length, the password in the ANSI code page.
TModalResult InputPasswordExAnsi(POINT APos, const std::wstring& Title, const std::wstring& Prompt, bool Skip,
                                 std::string& Pwd);
// The same at the default position.
TModalResult InputPassword(const std::wstring& Title, const std::wstring& Prompt, bool Skip, std::string& Pwd);
// Without "Skip" and key length; true on OK.
bool InputPasswordStr(POINT APos, const std::wstring& Title, const std::wstring& Prompt, std::wstring& Pwd);
