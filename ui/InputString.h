#pragma once
// A small modal dialog for one line of text in a plain edit field.
#include <windows.h>

#include <string>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

class TInputStringDialog : public TForm {
public:
  TInputStringDialog();

  // Shows the dialog at APos (ui/WinUtils.h) with Titel as caption (when
  // not empty) and Desc above the field; true on OK with AText changed.
  bool Execute(POINT APos, const std::wstring& Titel, const std::wstring& Desc, std::wstring& AText);

  TSVGIconImageList imlGlyphs{this, 24};

  TStaticText Descriptor;
  TEdit TextFeld;
  TLmButton OKBtn;
  TLmButton CancelBtn;

private:
  void FormCreate();
  void FormShow();
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);

  int defWidth = 0;
};

// The dialog being shown by EditString, or null.
extern TInputStringDialog* InputStringDialog;

// Creates the dialog, runs Execute and frees it.
bool EditString(POINT APos, const std::wstring& Titel, const std::wstring& Desc, std::wstring& AText);
