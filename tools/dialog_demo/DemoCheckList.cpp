// checklist ITEMS STATES: a form with one check list box, its items the
// comma text ITEMS and their states the digits STATES (0 clear, 1 ticked,
// 2 grayed); when the form closes the result line is the states and the
// selected item's index.
#include <string>
#include <vector>

#include "foundation/StringUtils.h"
#include "platform/Exceptions.h"
#include "platform/Forms.h"
#include "platform/ListBoxes.h"
#include "tools/dialog_demo/DialogDemo.h"
#include "ui/WinUtils.h"

namespace {

class TCheckListForm : public TForm {
public:
  TCheckListForm() : TForm({.Caption = L"Check list box", .ClientWidth = 260, .ClientHeight = 160}) {}
  TCheckListBox List{this, {.Name = L"clbItems", .Left = 10, .Top = 10, .Width = 240, .Height = 140}};
};

std::vector<std::wstring> RunCheckList(const std::vector<std::wstring>& Args) {
  const std::vector<std::wstring> items =
      Args.size() == 2 ? SplitDelimitedText(Args[0], L',', L'"') : std::vector<std::wstring>{};
  if (items.empty() || Args[1].size() != items.size() || Args[1].find_first_not_of(L"012") != std::wstring::npos)
    throw Exception(L"usage: checklist ITEMS STATES");
  TCheckListForm form;
  for (size_t i = 0; i < items.size(); ++i) form.List.AddItem(items[i], static_cast<TCheckBoxState>(Args[1][i] - L'0'));
  PlaceForm(form, CenterPos);
  form.ShowModal();
  std::wstring states;
  for (int i = 0; i < form.List.ItemCount(); ++i) states += static_cast<wchar_t>(L'0' + form.List.State(i));
  return {states, std::to_wstring(form.List.ItemIndex())};
}

const TDemoRegistration CheckList(L"checklist", RunCheckList);

}  // namespace
