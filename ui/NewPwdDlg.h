#pragma once
// The new-password question: an entry field, an optional repeat field that
// must match, an optional switch that shows the password in clear, and a
// quality bar painted while the password is typed. Each routine below makes
// a fresh dialog, shows it and frees it again.
#include <windows.h>

#include <string>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

// The quality bar: a gradient from Low over Middle to High across Rect, the
// part beyond Percent in Background, a black frame, and the percentage
// centred on the middle of the gradient.
void DrawStrengthBar(TCanvas& Canvas, TColor Background, TColor Low, TColor Middle, TColor High, const RECT& Rect,
                     int Percent);

class TNewPwdDialog : public TForm {
public:
  TNewPwdDialog();

  // True on OK, and only then Pwd gets the entry. Confirm adds the repeat
  // field and its checks; Show fills both fields with Pwd and offers the
  // clear-text switch; MinLen is the least length (also for the bar).
  bool Execute(POINT APos, const std::wstring& Title, std::wstring& Pwd, bool Confirm, bool Show, int MinLen);
  // The same, the password in the ANSI code page (a password it cannot
  // hold is refused while the dialog stays open).
  bool Execute(POINT APos, const std::wstring& Title, std::string& Pwd, bool Confirm, bool Show, int MinLen);

  // The percentage the bar shows now.
  int Strength() const { return FStrength; }

  // Declared before the controls that show its pictures.
  TSVGIconImageList imlGlyphs{this, 24};

  TPanel paPwd;
  TLabeledEdit edtPwd;
  TLmSpeedButton btnShow;
  TPanel paBottom;
  TLabel Label1;
  TImage imgBar;
  TLmButton OKBtn;
  TLmButton CancelBtn;
  TPanel paConfirm;
  TLabeledEdit edtRepPwd;

private:
  void FormCreate();
  void FormShow();
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
  void FormCloseQuery(bool& CanClose);
  void edtPwdExit();
  void btnShowClick();
  void ShowStrength(const std::wstring& Password);
  bool Run(POINT APos, const std::wstring& Title, const std::wstring& Pwd, bool Confirm, bool Show, int MinLen);

  bool FConf = false;
  int hgt = 0;
  int FMinLen = 0;
  bool FAnsi = false;
  int FStrength = 0;
};

// The dialog while a routine below shows it, or null.
extern TNewPwdDialog* NewPwdDialog;

// The new password in the ANSI code page; true on OK.
bool InputNewPassword(POINT APos, const std::wstring& Title, std::string& Pwd, bool Confirm, bool Show, int MinLen);
// Without confirmation and clear-text switch, at least 8 characters for the bar.
bool InputPasswordNoConfirm(POINT APos, const std::wstring& Title, std::string& Pwd);
bool InputPasswordNoConfirmStr(const std::wstring& Title, std::wstring& Pwd);
