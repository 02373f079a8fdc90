// A program for the tests of ending a session's programs: one visible
// top-level window with the title given as the first argument, until it is
// closed or its process ended. "/shell" makes the window the desktop's shell
// window; "/locked" takes every access right to the process from everybody.
#include <windows.h>

#include <aclapi.h>

#include <string>

// Exported by user32, missing from mingw-w64's headers.
extern "C" __declspec(dllimport) BOOL WINAPI SetShellWindow(HWND Wnd);

namespace {

LRESULT CALLBACK WndProc(HWND Wnd, UINT Msg, WPARAM W, LPARAM L) {
  if (Msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(Wnd, Msg, W, L);
}

// An empty access list grants nothing: opening the process fails.
bool LockProcess() {
  ACL acl{};
  if (!InitializeAcl(&acl, sizeof(acl), ACL_REVISION)) return false;
  return SetSecurityInfo(GetCurrentProcess(), SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &acl,
                         nullptr) == ERROR_SUCCESS;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE Instance, HINSTANCE, PWSTR, int) {
  if (__argc < 2) return 2;
  const std::wstring title = __wargv[1];
  bool shell = false, locked = false;
  for (int i = 2; i < __argc; ++i) {
    shell = shell || std::wstring(__wargv[i]) == L"/shell";
    locked = locked || std::wstring(__wargv[i]) == L"/locked";
  }
  if (locked && !LockProcess()) return 3;

  WNDCLASSW wc{};
  wc.lpfnWndProc = WndProc;
  wc.hInstance = Instance;
  wc.lpszClassName = L"CorvaneTerminateTarget";
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  if (!RegisterClassW(&wc)) return 4;
  HWND wnd = CreateWindowExW(0, wc.lpszClassName, title.c_str(), WS_OVERLAPPEDWINDOW, 10, 10, 200, 80, nullptr, nullptr,
                             Instance, nullptr);
  if (!wnd) return 6;
  if (shell && !SetShellWindow(wnd)) return 7;
  ShowWindow(wnd, SW_SHOWNORMAL);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
