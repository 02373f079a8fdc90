#pragma once
// A small modal dialog for one line of text in an editable combo box that
// can offer earlier entries (kept in a history section of an INI file or
// given by the caller), with a character table for characters the keyboard
// lacks.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

class TInputTextDialog : public TForm {
public:
  TInputTextDialog();
  // Writes the history back to the INI section it came from.
  ~TInputTextDialog() override;

  // Shows the dialog at APos (ui/WinUtils.h) with Titel as caption (when
  // not empty), Desc above the field and the character-table button when
  // ShowTable; true on OK with AText changed and put at the top of the items.
  bool Execute(POINT APos, const std::wstring& Titel, const std::wstring& Desc, bool ShowTable,
               const std::wstring& AFontName, std::wstring& AText);
  // Ties the items to a history section of an INI file: loaded now, saved
  // when the dialog goes. Empty names tie it to none.
  void LoadFromIni(const std::wstring& AIniName, const std::wstring& AIniSection);

  TSVGIconImageList imlGlyphs{this, 24};

  TStaticText Descriptor;
  TComboBox TextFeld;
  TLmButton CharTabBtn;
  TLmButton OKBtn;
  TLmButton CancelBtn;

private:
  void FormCreate();
  void FormShow();
  void FormKeyDown(WORD& Key, TShiftState Shift);
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
  void CharTabBtnClick();

  std::wstring FIniName;
  std::wstring FIniSection;
  std::wstring FFontName;
  int defWidth = 0;
};

// The dialog being shown by the routines below, or null.
extern TInputTextDialog* InputTextDialog;

// Runs the dialog; with HistList its items are the list's (sorted when
// Sorted), and on OK the list receives them with the new text first.
bool InputTextHistory(POINT APos, const std::wstring& Titel, const std::wstring& Desc, bool ShowTable,
                      const std::wstring& AFontName, std::vector<std::wstring>* HistList, bool Sorted,
                      std::wstring& AText);
bool InputText(POINT APos, const std::wstring& Titel, const std::wstring& Desc, bool ShowTable, std::wstring& AText);
