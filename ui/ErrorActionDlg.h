#pragma once
// A small modal dialog that edits the mask of error kinds after which the
// action that follows an unattended run (shutting down, suspending) is
// skipped; the mask travels to the engine as the value of "erractions".
#include <windows.h>

#include <string>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

class TErrorActionDialog : public TForm {
public:
  TErrorActionDialog();

  // Shows CheckMask for the follow-up action SubAction; true on OK, and
  // only then CheckMask becomes the bits of the ticked boxes (bits without
  // a box are cleared).
  bool Execute(POINT APos, const std::wstring& SubAction, int& CheckMask);

  TSVGIconImageList imlGlyphs{this, 24};

  TGroupBox gbSettings;
  TCheckBox cbErr1;
  TCheckBox cbErr2;
  TCheckBox cbErr4;
  TCheckBox cbErr8;
  TCheckBox cbErr16;
  TLmButton OKBtn;
  TLmButton CancelBtn;

private:
  void FormCreate();
  void FormShow();
};

// The dialog being shown by SelectErrorAction, or null.
extern TErrorActionDialog* ErrorActionDialog;

// Creates the dialog, runs Execute and frees it.
bool SelectErrorAction(POINT APos, const std::wstring& SubAction, int& CheckMask);
