// history INI SECTION: the history list editor, with removing and editing,
// on the history read from SECTION of INI; on OK the history is written
// back. The result line is the routine's result and the entries joined by
// "|".
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "tools/dialog_demo/DialogDemo.h"
#include "ui/EditHistListDlg.h"
#include "ui/HListBox.h"
#include "ui/WinUtils.h"

namespace {

std::vector<std::wstring> RunHistory(const std::vector<std::wstring>& Args) {
  if (Args.size() != 2 || Args[1].empty()) throw Exception(L"usage: history INI SECTION");
  THistoryList history;
  history.LoadFromIni(Args[0], Args[1]);
  int index = history.Count() > 0 ? 0 : -1;
  const bool ok = EditListEntries(CenterPos, L"", Args[1], history.Entries(), true, true, index);
  if (ok) history.SaveToIni(Args[0], Args[1], false);
  std::wstring joined;
  for (int i = 0; i < history.Count(); ++i) joined += (i ? L"|" : L"") + history.Strings(i);
  return {ok ? L"1" : L"0", joined};
}

const TDemoRegistration History(L"history", RunHistory);

}  // namespace
