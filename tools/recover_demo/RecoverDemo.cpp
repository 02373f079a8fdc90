// recover_demo PROGRAM BACKUP TARGET PASSWORD: what tools/demo.sh shows on a
// screen without a user. Starts CorvaneRecover on the demo backup folder
// with its files preselected, restores them into TARGET as a user would
// (destination, Restore, the password, the summary) and saves the pictures
// demo-recover-open and demo-recover-done. Exit code 0 when the run ended
// with its summary, 1 with the reason on standard error otherwise.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/driver/AppDriver.h"
#include "tools/driver/ScreenCapture.h"

namespace {

using driver::TAppProcess;
using driver::TAppWindow;

// The files of the demo folder a restore takes (the manifest is none).
const std::vector<std::wstring> kFiles = {L"report.docx.gz", L"photo.jpg.gze", L"notes.txt.enc",
                                          L"letter.odt.zip", L"mail.zip",      L"readme.txt"};

TAppWindow Need(const TAppProcess& Process, const std::wstring& Name, const wchar_t* What, DWORD TimeoutMs = 30000) {
  try {
    return Process.WaitForControl(Name, TimeoutMs);
  } catch (const driver::EAppDriverError&) {
    throw driver::EAppDriverError(std::wstring(L"no ") + What + L" appeared");
  }
}

int Run(const std::wstring& Program, const std::wstring& Backup, const std::wstring& Target,
        const std::wstring& Password) {
  std::wstring command = L"\"" + Program + L"\" \"/path:" + Backup + L"\"";
  for (const std::wstring& file : kFiles) command += L" " + file;
  TAppProcess recover(command);
  const TAppWindow main = recover.WaitForWindow(L"Restore files from backup", driver::cmPrefix);

  // Zip files are listed as files to restore once "zip files" is ticked;
  // then every file of the folder is selected again.
  main.Tick(L"ZipUnpackCB", true);
  const ULONGLONG end = GetTickCount64() + 10000;
  while (main.ListCount(L"fShellListView") < static_cast<int>(kFiles.size()) && GetTickCount64() < end) Sleep(50);
  // A click into the list gives it the focus, so the selection shows as
  // the user's.
  main.ListClick(L"fShellListView", 0);
  Sleep(200);
  main.ListSelectTexts(L"fShellListView", kFiles);
  main.SetText(L"cbTarget", Target);
  Sleep(300);
  main.SaveScreenshot(L"demo-recover-open");

  main.Click(L"btRestore");
  // "Destination directory not found - create?" when the target is new.
  try {
    recover.WaitForControl(L"stInfo", 5000).Click(L"btCenter");
  } catch (const driver::EAppDriverError&) {
  }
  const TAppWindow prompt = Need(recover, L"edtPwd", L"password prompt");
  prompt.Type(L"edtPwd", Password);
  prompt.Click(L"OKBtn");
  const TAppWindow summary = Need(recover, L"cbOption", L"summary of the run", 120000);
  Sleep(300);
  // The window with the summary box, which reaches past its right edge.
  RECT area{}, box{};
  GetWindowRect(main.Handle(), &area);
  GetWindowRect(summary.Handle(), &box);
  UnionRect(&area, &area, &box);
  SaveScreenPicture(L"demo-recover-done", &area);
  summary.Click(L"btCancel");
  summary.WaitGone();
  main.Click(L"bbQuit");
  return recover.WaitForExit() == 0 ? 0 : 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5) {
    fwprintf(stderr, L"usage: recover_demo PROGRAM BACKUP TARGET PASSWORD\n");
    return 2;
  }
  try {
    return Run(argv[1], argv[2], argv[3], argv[4]);
  } catch (const Exception& e) {
    fwprintf(stderr, L"recover_demo: %ls\n", e.Message().c_str());
    return 1;
  }
}
