// erroraction ACTION MASK: the error-action dialog for the follow-up action
// ACTION with the mask MASK (decimal); the result line is the routine's
// result and the mask after it.
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "tools/dialog_demo/DialogDemo.h"
#include "ui/ErrorActionDlg.h"
#include "ui/WinUtils.h"

namespace {

std::vector<std::wstring> RunErrorAction(const std::vector<std::wstring>& Args) {
  if (Args.size() != 2 || Args[1].empty() || Args[1].size() > 9 ||
      Args[1].find_first_not_of(L"0123456789") != std::wstring::npos)
    throw Exception(L"usage: erroraction ACTION MASK");
  int mask = std::stoi(Args[1]);
  const bool ok = SelectErrorAction(CenterPos, Args[0], mask);
  return {ok ? L"1" : L"0", std::to_wstring(mask)};
}

const TDemoRegistration ErrorAction(L"erroraction", RunErrorAction);

}  // namespace
