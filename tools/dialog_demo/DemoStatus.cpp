// status: the status window with Cancel for ten seconds, its bar counting
// up; the result line is "stopped" when Cancel was pressed, else "done".
#include <windows.h>

#include <string>
#include <vector>

#include "tools/dialog_demo/DialogDemo.h"
#include "ui/StatWind.h"
#include "ui/WinUtils.h"

namespace {

std::vector<std::wstring> RunStatus(const std::vector<std::wstring>& /*Args*/) {
  TStatusWindow window;
  window.ShowStatus(DefaultPos, L"Status", L"Working for ten seconds", true, -1);
  const ULONGLONG start = GetTickCount64();
  for (ULONGLONG elapsed = 0; elapsed < 10000; elapsed = GetTickCount64() - start) {
    Application.ProcessMessages();
    if (window.Stopped || Application.Terminated()) break;
    window.SetProgress(static_cast<int>(elapsed / 100));
    window.SetInfo(std::to_wstring(elapsed / 1000) + L" s");
    Sleep(20);
  }
  const bool stopped = window.Stopped;
  window.Close();
  return {stopped ? L"stopped" : L"done"};
}

const TDemoRegistration Status(L"status", RunStatus);

}  // namespace
