// The text input dialogs: input TEXT, memo TEXT, chartable FONT.
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "tools/dialog_demo/DialogDemo.h"
#include "ui/CharTableDlg.h"
#include "ui/InpText.h"
#include "ui/MemoDlg.h"
#include "ui/WinUtils.h"

namespace {

const wchar_t* Bool(bool Value) { return Value ? L"true" : L"false"; }

// Throws the given usage text unless there is exactly one argument, so each command reports its
// own usage line.
std::wstring OneArgument(const std::vector<std::wstring>& Args, const wchar_t* Usage) {
  if (Args.size() != 1) throw Exception(Usage);
  return Args[0];
}

std::vector<std::wstring> RunInput(const std::vector<std::wstring>& Args) {
  // The text is in-out: it starts as the argument and after the dialog holds the edited text, even
  // when the dialog was cancelled.
  std::wstring text = OneArgument(Args, L"usage: input TEXT");
  const bool ok = InputText(CenterPos, L"", L"Text:", true, text);
  return {Bool(ok), text};
}

std::vector<std::wstring> RunMemo(const std::vector<std::wstring>& Args) {
  std::wstring text = OneArgument(Args, L"usage: memo TEXT");
  const bool ok = EditMemoText(CenterPos, L"Text", L"Lines:", text);
  return {Bool(ok), text};
}

std::vector<std::wstring> RunCharTable(const std::vector<std::wstring>& Args) {
  // The result line has one field, the number SelectCharacter returns, in decimal.
  return {std::to_wstring(SelectCharacter(CenterPos, OneArgument(Args, L"usage: chartable FONT")))};
}

// These objects register their commands during static initialization, before wmain looks up the
// NAME argument.
const TDemoRegistration Input(L"input", RunInput);
const TDemoRegistration Memo(L"memo", RunMemo);
const TDemoRegistration CharTable(L"chartable", RunCharTable);

}  // namespace
