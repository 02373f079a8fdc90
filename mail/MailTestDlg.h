#pragma once
// The result of a test mail: an icon of the message type, the text, and the
// SMTP protocol log of the attempt to show or delete. The dialog sizes
// itself to its text. One dialog serves the whole program: it is made on
// first use and lives until the program ends.
#include <windows.h>

#include <string>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"
#include "ui/ShowMessageDlg.h"

class TMailTestDialog : public TForm {
public:
  TMailTestDialog();

  // Shows AText with the icon of DlgType (none for mdtCustom) and offers
  // ALogFile; true when the dialog has been shown.
  bool Execute(const std::wstring& AText, const std::wstring& ALogFile, TMsgDialogType DlgType);
  const std::wstring& LogFile() const { return lfn; }

  // Declared before the controls that show their pictures.
  TSVGIconImageList imlGlyphs{this, 24};
  TSVGIconImageList imlIcons{this, 32};
  TSVGIconImage imgIcon;
  TStaticText lbText;
  TGroupBox gbLog;
  TLmButton bbShow;
  TLmButton bbDelete;
  TLmButton OKBtn;

private:
  void FormCreate();
  void bbShowClick();
  void bbDeleteClick();
  void LayOut(const std::wstring& Text);

  std::wstring lfn;
};

// The program's dialog (made on first use) with AText, the log file and
// the message type.
void ShowMailTestResult(const std::wstring& AText, const std::wstring& ALogFile, TMsgDialogType DlgType);
// The program's dialog, or null before its first use.
TMailTestDialog* MailTestDialog();
// Frees the program's dialog; a program calls it before it ends.
void FreeMailTestDialog();
