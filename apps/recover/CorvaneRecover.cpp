// CorvaneRecover's start: settings folder and language, icon sets, the main
// window and the dialogs it opens, then the message loop. The program has
// no unattended mode; its command line only says what the window shows.
#include <windows.h>

#include <string>
#include <vector>

#include "apps/recover/RestoreMain.h"
#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "platform/CommandLine.h"
#include "platform/Forms.h"
#include "platform/Gettext.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    std::vector<std::wstring> args;
    for (int i = 1; i <= ParamCount(); ++i) args.push_back(ParamStr(i));
    InitLanguage(ReadIniPathSetting(L"Corvane6\\"), L"Corvane.cfg", {L"Units"}, args);
    LoadIconSets(PrgPath + L"images", {L"status", L"dialogs"});
    ConnectCvUtilsMessages();
    Application.SetTitle(_(L"Restore Corvane files"));
    TMainForm form(args);
    Application.Run(form);
  } catch (...) {
    Application.HandleException();
    return 0;
  }
  return 0;
}
