#pragma once
// The option selection dialog: a question whose buttons the caller names,
// three to a row, with a cancel button last and an optional check box for
// a further choice ("Apply to all"). The restore program asks its
// multiple-choice questions with it, one fresh dialog per question.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"

// The kinds of question: their icon and the title shown without one of the caller's.
enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

using TButtonArray = std::vector<std::wstring>;

// What the check box adds to a result of 0 or above when it is ticked.
constexpr int kSelectOptionTicked = 0x100;

class TSelectDialog : public TForm {
public:
  TSelectDialog();

  // Shows the dialog and returns the index of the pressed caption button
  // (0 for the first), plus kSelectOptionTicked when the check box is
  // ticked; -1 for the cancel button, Esc and the close box (0 when there
  // are no captions, the cancel button being the only one). ButtonWidth 0
  // is 105 pixels at 96 dpi. PreSelection: the index of the button to
  // focus in the low byte (an index past the captions, or a negative one,
  // focuses the cancel button) and kSelectOptionTicked to tick the box
  // first. An empty DefaultButton labels the cancel button "Cancel".
  int Execute(POINT APos, const std::wstring& ATitle, const std::wstring& ACaption, TMsgDlgType DlgType,
              TFontStyles ACaptionFormat, const TButtonArray& AButtons, const std::wstring& AOption, int ButtonWidth,
              int PreSelection, const std::wstring& DefaultButton);

  // The buttons of the run being shown: the captions', then the cancel button.
  int ButtonCount() const { return static_cast<int>(FButtonList.size()); }
  TButton& Button(int Index) { return *FButtonList[static_cast<size_t>(Index)]; }

  // Declared before the control that shows its pictures.
  TSVGIconImageList imlIcons{this, 32};

  TSVGIconImage imgIcon;
  TStaticText stCaption;
  TCheckBox cbOption;

private:
  void FormCreate();
  void FormShow();
  void ButtonClick(int Tag);

  std::vector<std::unique_ptr<TButton>> FButtonList;
  int Selection = -1;
  int FBw = 0;
  int FPreSel = 0;
  bool ActiveScreenReader = false;
  TFontStyles FCaptionFormat = 0;
  std::wstring FCaption;
  std::wstring FOption;
  std::wstring FDefault;
  TButtonArray FButtons;
};

// Makes the dialog, runs Execute and frees it again.
int ChooseButtonAt(POINT APos, const std::wstring& ATitle, const std::wstring& ACaption, TMsgDlgType DlgType,
                   TFontStyles ACaptionFormat, const TButtonArray& AButtons, const std::wstring& AOption,
                   int ButtonWidth = 0, int PreSelection = 0, const std::wstring& DefaultButton = {});
// The same centred on the main form.
int ChooseButton(const std::wstring& ATitle, const std::wstring& ACaption, TMsgDlgType DlgType,
                 TFontStyles ACaptionFormat, const TButtonArray& AButtons, const std::wstring& AOption,
                 int ButtonWidth = 0, int PreSelection = 0, const std::wstring& DefaultButton = {});

// The dialog while ChooseButtonAt shows it, or null.
extern TSelectDialog* SelectDialog;
