#include "tools/driver/ScreenCapture.h"

#include <string>

namespace {

std::wstring EnvText(const wchar_t* Name) {
  const DWORD size = GetEnvironmentVariableW(Name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(Name, value.data(), size));
  return value;
}

// Runs a command line and waits for it; false when it did not start or end.
bool RunWaiting(std::wstring CommandLine) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, CommandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
    return false;
  CloseHandle(pi.hThread);
  const bool ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
  if (!ended) TerminateProcess(pi.hProcess, 1);
  CloseHandle(pi.hProcess);
  return ended;
}

}  // namespace

std::wstring SaveScreenPicture(const std::wstring& Name, const RECT* Area) {
  const std::wstring session = EnvText(L"CORVANE_WINE_SESSION");
  const std::wstring root = EnvText(L"CORVANE_WINE_ROOT");
  const std::wstring shots = EnvText(L"CORVANE_SCREENSHOTS");
  if (session.empty() || root.empty() || shots.empty()) return {};
  const std::wstring png = shots + L"\\" + Name + L".png";
  DeleteFileW(png.c_str());
  std::wstring command = L"Z:\\bin\\bash \"" + session + L"\" \"" + root + L"\" screenshot \"" + Name + L"\"";
  if (Area && Area->right > Area->left && Area->bottom > Area->top) {
    // The area in X geometry notation: WxH+X+Y.
    const LONG left = Area->left < 0 ? 0 : Area->left, top = Area->top < 0 ? 0 : Area->top;
    command += L" " + std::to_wstring(Area->right - left) + L"x" + std::to_wstring(Area->bottom - top) + L"+" +
               std::to_wstring(left) + L"+" + std::to_wstring(top);
  }
  // Wine neither waits for a Linux program nor passes its exit code back:
  // the picture is there once the script has renamed it into place, and
  // "<picture>.failed" tells that none comes. A busy machine takes its time
  // for a picture; the bound only ends a script that never ran.
  const std::wstring failed = png + L".failed";
  DeleteFileW(failed.c_str());
  RunWaiting(command);
  const auto exists = [](const std::wstring& Path) {
    return GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES;
  };
  for (const ULONGLONG end = GetTickCount64() + 120000; GetTickCount64() < end; Sleep(50)) {
    if (exists(png)) return png;
    if (exists(failed)) {
      DeleteFileW(failed.c_str());
      return {};
    }
  }
  return {};
}
