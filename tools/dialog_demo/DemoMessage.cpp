// message TYPE TEXT: the suite's message box of that type (information,
// warning, error, confirm, confirmerror, confirmretry, confirmcancel,
// confirmyesno) showing TEXT ("title|text" or "text"); the result line is
// the modal result.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "tools/dialog_demo/DialogDemo.h"
#include "ui/ShowMessageDlg.h"

namespace {

// Indexed by TMsgDialogType.
constexpr const wchar_t* kTypeNames[] = {L"information",   L"warning",      L"error",
                                         L"confirm",       L"confirmerror", L"confirmretry",
                                         L"confirmcancel", L"confirmyesno", L"custom"};
static_assert(std::size(kTypeNames) == mdtCustom + 1);

std::vector<std::wstring> RunMessage(const std::vector<std::wstring>& Args) {
  const auto type =
      Args.size() == 2 ? std::find(std::begin(kTypeNames), std::end(kTypeNames), Args[0]) : std::end(kTypeNames);
  if (type == std::end(kTypeNames) || Args[1].empty()) throw Exception(L"usage: message TYPE TEXT");
  const auto dlgType = static_cast<TMsgDialogType>(type - std::begin(kTypeNames));
  return {std::to_wstring(MessageDialog(Args[1], dlgType))};
}

const TDemoRegistration Message(L"message", RunMessage);

}  // namespace
