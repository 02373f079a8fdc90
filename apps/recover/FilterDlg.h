#pragma once
// The dialog that edits the restore program's file-name filter in place:
// off, include or exclude, the mask list or regular expression (with its
// history), AND or OR for several masks, and the masks edited as a list.
// The program makes one dialog at start and uses it again; its controls
// keep their state from one call to the next.
#include <windows.h>

#include <string>

#include "apps/recover/TextFilter.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

class TFilterDialog : public TForm {
public:
  TFilterDialog();
  // Saves the expression history when LoadFromIni named a place for it.
  ~TFilterDialog() override;

  // Edits AFilter; true when the dialog was closed with OK. Desc is the
  // caption of the filter's group; ShowRegular offers regular expressions,
  // ShowListBtn the list editor.
  bool Execute(POINT APos, const std::wstring& Titel, const std::wstring& Desc, bool ShowRegular, bool ShowListBtn,
               TTextFilter& AFilter);
  // Where the history of expressions is kept; loads it when both are given.
  void LoadFromIni(const std::wstring& IniName, const std::wstring& IniSection);

  // Declared before the buttons that show its pictures.
  TSVGIconImageList imlGlyphs{this, 24};

  TGroupBox gbFilter;
  TRadioButton NoMaskBtn;
  TRadioButton IncMaskBtn;
  TRadioButton ExcMaskBtn;
  TStaticText lbMask;
  TComboBox cbFilter;
  TRadioGroup rgEval;
  TLmButton btnEditMask;
  TCheckBox RegExpCB;
  TLmButton OKBtn;
  TLmButton CancelBtn;

private:
  void FormCreate();
  void FormShow();
  void FormCloseQuery(bool& CanClose);
  void FormDestroy();
  void NoMaskBtnClick();
  void RegExpCBClick();
  void rgEvalClick();
  void btnEditMaskClick();
  void cbFilterCloseUp();

  TTextFilter* FFilter = nullptr;  // the caller's, not owned
  std::wstring FIniName;
  std::wstring FSection;
};
