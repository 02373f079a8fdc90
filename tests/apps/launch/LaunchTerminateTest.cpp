// Ending the session's programs before an unattended run: which windows
// count as an application's, and which processes end, against windows of
// this process and of the helper program terminate_target.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/launch/LaunchUnattended.h"
#include "platform/Handles.h"
#include "platform/SysUtils.h"
#include "tests/support/TestSupport.h"

namespace {

// Each wchar_t is cast to char, so only ASCII titles come through unchanged; the result serves
// only as trace and failure text.
std::string Narrow(const std::wstring& S) { return std::string(S.begin(), S.end()); }

constexpr const wchar_t* kClass = L"CorvaneLaunchTerminateTest";

// RegisterClassW fails once the class exists and its result is ignored, so every TTestWindow can
// call this and the first registration stands.
void RegisterTestClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kClass;
  RegisterClassW(&wc);
}

// A window of this process, destroyed with the object.
class TTestWindow {
public:
  // With WS_CHILD in Style the Parent handle becomes the parent, otherwise the owner; a failed
  // creation leaves FWnd null, which callers check through Get.
  TTestWindow(const wchar_t* Title, DWORD Style, DWORD ExStyle, HWND Parent = nullptr) {
    RegisterTestClass();
    FWnd = CreateWindowExW(ExStyle, kClass, Title, Style, 0, 0, 100, 50, Parent, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
  }
  // Each case's window is destroyed at the end of its loop pass, so it never shows up in the list
  // checked for a later case.
  ~TTestWindow() {
    if (FWnd) DestroyWindow(FWnd);
  }
  TTestWindow(const TTestWindow&) = delete;
  TTestWindow& operator=(const TTestWindow&) = delete;
  HWND Get() const { return FWnd; }

private:
  HWND FWnd = nullptr;
};

// Matches by exact title against a fresh list, so the test titles must differ from each other and
// from other windows of the session.
bool Listed(const std::wstring& Title) {
  const std::vector<TAppWindowEntry> list = GetAppWindowList();
  return std::any_of(list.begin(), list.end(), [&](const TAppWindowEntry& E) { return E.Title == Title; });
}

TEST(LaunchAppWindows, OnlyVisibleTopLevelWindowsOfNobodyThatAreNoToolWindows) {
  // The owner is a plain visible top-level window; it serves as owner for the Owned rows and as
  // parent for the Child row.
  TTestWindow owner(L"Launch owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0);
  ASSERT_NE(owner.Get(), nullptr);
  struct TCase {
    const wchar_t* Title;
    DWORD Style, ExStyle;
    bool Owned, Child, App;
  };
  // Each row gives title, style, extended style, whether the owner window is passed as owner or
  // parent, and whether the window should count as an application's; in the tool app row
  // WS_EX_APPWINDOW outweighs WS_EX_TOOLWINDOW.
  const TCase cases[] = {
      {L"Launch plain", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, false, false, true},
      {L"Launch popup", WS_POPUP | WS_VISIBLE, 0, false, false, true},
      {L"Launch hidden", WS_OVERLAPPEDWINDOW, 0, false, false, false},
      {L"Launch tool", WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_EX_TOOLWINDOW, false, false, false},
      {L"Launch tool app", WS_OVERLAPPEDWINDOW | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_APPWINDOW, false, false, true},
      {L"Launch owned", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, true, false, false},
      {L"Launch child", WS_CHILD | WS_VISIBLE, 0, false, true, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Narrow(c.Title));
    TTestWindow wnd(c.Title, c.Style, c.ExStyle, c.Owned || c.Child ? owner.Get() : nullptr);
    ASSERT_NE(wnd.Get(), nullptr);
    // IsAppWindow and GetAppWindowList must agree on every row.
    EXPECT_EQ(IsAppWindow(wnd.Get()), c.App);
    EXPECT_EQ(Listed(c.Title), c.App);
  }
  // The owner stays listed although it owned or parented windows during the loop.
  EXPECT_TRUE(Listed(L"Launch owner"));
  // An untitled window passes IsAppWindow yet must be absent from the list, so the list also
  // leaves out empty titles; it is looked up by handle, as a title search cannot find it.
  TTestWindow untitled(L"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0);
  ASSERT_TRUE(IsAppWindow(untitled.Get()));
  const std::vector<TAppWindowEntry> list = GetAppWindowList();
  EXPECT_TRUE(
      std::none_of(list.begin(), list.end(), [&](const TAppWindowEntry& E) { return E.Wnd == untitled.Get(); }));
}

// A helper process showing one window, ended by the test when still running.
class TTarget {
public:
  // The helper's path from CORVANE_TERMINATE_TARGET is quoted and followed by Args; CreateProcessW
  // may write into the command buffer, hence data(). On failure FProcess stays invalid and Running
  // reports false.
  explicit TTarget(const std::wstring& Args) {
    std::wstring command = L"\"" + test::Env(L"CORVANE_TERMINATE_TARGET") + L"\" " + Args;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return;
    CloseHandle(pi.hThread);
    FProcess = THandle(pi.hProcess);
    FId = pi.dwProcessId;
  }
  // Ends a helper the test left running and waits up to 5000 ms, so it is gone before the next
  // test lists windows.
  ~TTarget() {
    if (Running()) {
      TerminateProcess(FProcess.Get(), 0);
      WaitForSingleObject(FProcess.Get(), 5000);
    }
  }
  TTarget(const TTarget&) = delete;
  TTarget& operator=(const TTarget&) = delete;

  // A zero-length wait that times out means the process has not ended yet.
  bool Running() const { return FProcess.Valid() && WaitForSingleObject(FProcess.Get(), 0) == WAIT_TIMEOUT; }
  // The exit code once it ended, or -1 while it runs after TimeoutMs.
  long ExitCode(DWORD TimeoutMs) const {
    // Any wait result other than signalled, a failed wait included, gives -1.
    if (WaitForSingleObject(FProcess.Get(), TimeoutMs) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(FProcess.Get(), &code);
    return static_cast<long>(code);
  }
  // Its window with this title, once it shows.
  HWND Window(const std::wstring& Title) const {
    HWND found = nullptr;
    // Polls by title with a limit of 10000; it stops early when the helper has exited, leaving
    // found null.
    test::WaitFor(
        [&] {
          found = FindWindowW(nullptr, Title.c_str());
          return found != nullptr || !Running();
        },
        10000);
    return found;
  }

private:
  THandle FProcess;
  DWORD FId = 0;
};

TEST(LaunchTerminatePrograms, EndsOtherProgramsButNeitherTheShellNorItself) {
  // This window must survive, so TerminatePrograms has to pass over its own process.
  const TTestWindow own(L"Launch own window", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0);
  TTarget plain(L"\"Launch target plain\"");
  TTarget shell(L"\"Launch target shell\" /shell");
  ASSERT_NE(plain.Window(L"Launch target plain"), nullptr);
  const HWND shellWnd = shell.Window(L"Launch target shell");
  ASSERT_NE(shellWnd, nullptr);
  // Only once GetShellWindow returns the helper's window does the check that the shell is spared
  // mean anything.
  ASSERT_TRUE(test::WaitFor([&] { return GetShellWindow() == shellWnd; })) << "the shell window is set";

  TRunLog log;
  TerminatePrograms(log);
  // The helper's own return codes are 0 and 2 to 7 without 5, so 5 can only come from the ending.
  EXPECT_EQ(plain.ExitCode(10000), 5);
  EXPECT_TRUE(shell.Running());
  EXPECT_TRUE(IsWindow(own.Get()));
  // On a failure the first log line is shown.
  EXPECT_EQ(log.ErrCount, 0) << Narrow(log.Lines.empty() ? L"" : log.Lines.front());
}

TEST(LaunchTerminatePrograms, AProcessThatCannotBeOpenedIsReportedWithItsTitle) {
  // /locked gives the helper an empty access list, so opening its process is denied.
  TTarget locked(L"\"Launch target locked\" /locked");
  ASSERT_NE(locked.Window(L"Launch target locked"), nullptr);
  TRunLog log;
  TerminatePrograms(log);
  EXPECT_TRUE(locked.Running());
  // The failure takes exactly two lines: the window title in quotes, then the system message for
  // access denied, indented below.
  ASSERT_EQ(log.Lines.size(), 2u);
  EXPECT_EQ(log.Lines[0], L"  *** Terminating of \"Launch target locked\" failed:");
  EXPECT_EQ(log.Lines[1], L"      " + SysErrorMessageOrCode(ERROR_ACCESS_DENIED));
  EXPECT_EQ(log.ErrCount, 1);
}

}  // namespace
