#pragma once
// The choice among several profiles of the mail client: their display names
// in list order, the given (or default) profile preselected, OK or a double
// click on a name takes it.
#include <windows.h>

#include <string>

#include "apps/mail/MailProfiles.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

class TSelectProfileDialog : public TForm {
public:
  TSelectProfileDialog();

  // APos with a negative coordinate centres the dialog on the main form
  // (the screen without one); else its top-left corner goes to APos, inside
  // that monitor's work area. An empty AProfile becomes the list's default
  // profile; that one is selected, the first one when the list does not
  // hold it. On OK AProfile is the chosen key and the result true;
  // otherwise, and for an empty list, false and AProfile unchanged.
  bool Execute(POINT APos, TProfileList& ProfList, std::wstring& AProfile);

  // Declared before the buttons that show its pictures.
  TSVGIconImageList imlGlyphs{this, 24};

  TStaticText laProfiles;
  TListBox lbProfiles;
  TLmButton OKBtn;
  TLmButton CancelBtn;

private:
  void FormCreate();
  void FormShow();
  void lbProfilesDblClick();
};

// The dialog being shown by SelectProfile, or null.
extern TSelectProfileDialog* SelectProfileDialog;

// Creates the dialog, runs Execute and frees it.
bool SelectProfile(POINT APos, TProfileList& List, std::wstring& AProfile);
