// checkcombo ITEMS MASK: a form with one check combo box, its items the
// comma text ITEMS, Selected set to MASK and the first item the default; when
// the form closes the result line is Selected and the text of the closed box.
#include <string>
#include <vector>

#include "foundation/StringUtils.h"
#include "platform/Exceptions.h"
#include "platform/Forms.h"
#include "tools/dialog_demo/DialogDemo.h"
#include "ui/CheckBoxes.h"
#include "ui/WinUtils.h"

namespace {

class TCheckComboForm : public TForm {
public:
  TCheckComboForm() : TForm({.Caption = L"Check combo box", .ClientWidth = 260, .ClientHeight = 60}) {
    Combo.SetDefaultIndex(0);
  }
  TCheckComboBox Combo{this, {.Name = L"cbDays", .Left = 10, .Top = 15, .Width = 240, .Height = 23}};
};

std::vector<std::wstring> RunCheckCombo(const std::vector<std::wstring>& Args) {
  if (Args.size() != 2 || Args[1].empty() || Args[1].size() > 10 ||
      Args[1].find_first_not_of(L"0123456789") != std::wstring::npos)
    throw Exception(L"usage: checkcombo ITEMS MASK");
  TCheckComboForm form;
  form.Combo.SetItems(SplitDelimitedText(Args[0], L',', L'"'));
  form.Combo.SetSelected(static_cast<uint32_t>(std::stoull(Args[1])));
  form.OnShow = [&form](TControl*) { form.Combo.Init(); };
  PlaceForm(form, CenterPos);
  form.ShowModal();
  return {std::to_wstring(form.Combo.Selected()), form.Combo.DisplayText()};
}

const TDemoRegistration CheckCombo(L"checkcombo", RunCheckCombo);

}  // namespace
