#include "apps/common/ProgramStart.h"

#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "platform/CommandLine.h"
#include "platform/Forms.h"
#include "platform/Gettext.h"
#include "platform/Handles.h"
#include "ui/HintKey.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"

int RunProgram(const TProgramDescription& Program) {
  // The main thread is a COM apartment for the program's whole run: the
  // forms connect to the Task Scheduler as they are made, and the shell's
  // dialogs and file operations want it too.
  const TComInit com;
  try {
    const std::vector<std::wstring> args = CommandLineArgs();
    InitLanguage(ReadIniPathSetting(L"Corvane6\\"), L"Corvane.cfg", Program.Domains, args);
    LoadIconSets(PrgPath + L"images", Program.IconSets);
    ConnectCvUtilsMessages();
    ConnectHintKey();
    Application.SetTitle(_(Program.Title));
    const std::unique_ptr<TForm> form = Program.MainForm(args);
    if (Program.Unattended)
      if (const std::optional<int> exitCode = Program.Unattended(*form)) return *exitCode;
    Application.Run(*form);
  } catch (...) {
    Application.HandleException();
    return 0;
  }
  return 0;
}
