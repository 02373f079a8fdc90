// shortcut NAME GROUPS CMDLINE [lock]: the launcher-options dialog with the
// groups GROUPS (comma text), the name NAME and the command line CMDLINE,
// the screen-lock box shown with "lock"; the result line is the result, the
// name and the command line.
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Gettext.h"
#include "tools/dialog_demo/DialogDemo.h"
#include "ui/ShortcutDlg.h"

namespace {

std::vector<std::wstring> RunShortcut(const std::vector<std::wstring>& Args) {
  if (Args.size() < 3 || Args.size() > 4 || (Args.size() == 4 && Args[3] != L"lock"))
    throw Exception(L"usage: shortcut NAME GROUPS CMDLINE [lock]");
  TShortcutDialog dialog;
  std::wstring name = Args[0], line = Args[2];
  const bool ok = dialog.Execute(_(L"Create Desktop shortcut"), _(L"Name of shortcut:"), Args.size() == 4, Args[1],
                                 name, line, L"");
  return {ok ? L"1" : L"0", name, line};
}

const TDemoRegistration Shortcut(L"shortcut", RunShortcut);

}  // namespace
