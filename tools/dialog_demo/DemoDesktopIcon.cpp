// desktopicon NAME TASKS OPTIONS [AUTOTASKS] [runas]: the desktop-shortcut
// dialog for the tasks TASKS with the name NAME and the option text
// OPTIONS, offering the automatic tasks AUTOTASKS (comma text) and the
// run-as box with "runas"; the result line is the result, the shortcut, the
// description, the options, RunAsStat and AutoTask.
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Gettext.h"
#include "tools/dialog_demo/DialogDemo.h"
#include "ui/DesktopIconDlg.h"

namespace {

std::vector<std::wstring> RunDesktopIcon(const std::vector<std::wstring>& Args) {
  std::vector<std::wstring> args = Args;
  const bool runAs = !args.empty() && args.back() == L"runas";
  if (runAs) args.pop_back();
  if (args.size() < 3 || args.size() > 4) throw Exception(L"usage: desktopicon NAME TASKS OPTIONS [AUTOTASKS] [runas]");
  std::wstring shortcut = args[0], description, options = args[2];
  int runAsStat = runAs ? 0 : -1, autoTask = -1;
  const bool ok = ShowDesktopIconDialog(_(L"Create Desktop shortcut"), args[1], args.size() == 4 ? args[3] : L"",
                                        shortcut, description, options, runAsStat, autoTask);
  return {ok ? L"1" : L"0", shortcut, description, options, std::to_wstring(runAsStat), std::to_wstring(autoTask)};
}

const TDemoRegistration DesktopIcon(L"desktopicon", RunDesktopIcon);

}  // namespace
