// option CAPTION...: the option selection dialog with the captions as its
// buttons and the option "Apply to all"; the result line is its result.
#include <string>
#include <vector>

#include "archive/SelectDlg.h"
#include "tools/dialog_demo/DialogDemo.h"

namespace {

std::vector<std::wstring> RunOption(const std::vector<std::wstring>& Args) {
  const int result = ChooseButton(L"", L"Which one?", mtConfirmation, 0, Args, L"Apply to all");
  return {std::to_wstring(result)};
}

const TDemoRegistration Option(L"option", RunOption);

}  // namespace
