#pragma once
// A small modal dialog for several lines of text, or for a comma-separated
// list shown one item per line.
#include <windows.h>

#include <string>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

class TMemoDialog : public TForm {
public:
  TMemoDialog();

  // Shows AText (with UseCommaText: the items of the comma-separated list
  // AText, one per line) at APos; true on OK with AText changed (joined the
  // same way again with UseCommaText).
  bool Execute(POINT APos, const std::wstring& Titel, const std::wstring& Desc, std::wstring& AText, bool UseCommaText);

  TSVGIconImageList imlGlyphs{this, 24};

  TPanel paTop;
  TStaticText Descriptor;
  TMemo Memo;
  TPanel paBottom;
  TLmButton OKBtn;
  TLmButton CancelBtn;

private:
  void FormCreate();
  void FormShow();
};

// The dialog being shown by EditMemoText, or null.
extern TMemoDialog* MemoDialog;

// Creates the dialog, runs Execute with plain text and frees it.
bool EditMemoText(POINT APos, const std::wstring& Titel, const std::wstring& Desc, std::wstring& AText);
