/*
 * Runs a fake engine as a child process and checks what StartProcess, WaitForProcess and
 * TerminateProcessById report when it ends. A nonzero exit code comes back with an added flag bit,
 * while a time-out or a failed wait comes back bare. A missing program raises EProcessError with
 * the system's message and code. ScopedEnv sets the fake engine's exit code and run time as
 * environment variables of this process before each start, and the child inherits them. The
 * WaitingWindow tests check that a wait keeps a window's messages flowing, through the built-in
 * pump or one set with SetWaitMessagePump, and that it leaves WM_QUIT queued.
 */
#include "foundation/WinExecute.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/StringUtils.h"
#include "platform/SysUtils.h"
#include "tests/support/TestSupport.h"

namespace {

// Sets an environment variable of this process (which the children inherit)
// for the lifetime of the object.
class ScopedEnv {
public:
  // The old value is read before it is overwritten; an empty saved value counts as not set.
  ScopedEnv(const wchar_t* name, const std::wstring& value) : FName(name), FSaved(test::Env(name)) {
    FHad = !FSaved.empty();
    SetEnvironmentVariableW(name, value.c_str());
  }
  // Restores the saved value, or deletes the variable by passing null when none was saved, so the
  // next test starts from the same environment. Copying is deleted so only one object restores a
  // given variable.
  ~ScopedEnv() { SetEnvironmentVariableW(FName.c_str(), FHad ? FSaved.c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
  std::wstring FName, FSaved;
  bool FHad = false;
};

// The quotes keep a path with spaces together as one program name on the command line.
std::wstring EngineCommand() { return L"\"" + test::FakeEngine() + L"\""; }

TEST(WinExecute, ExitCodesCarryTheExitFlag) {
  struct Case {
    const wchar_t* exitCode;
    uint32_t expected;
  };
  // Each nonzero code comes back with 0x20000000 added: 300 is 0x12C, so the result is 0x2000012C.
  // Exit code 0 comes back as plain 0.
  const Case cases[] = {{L"0", 0}, {L"4", 0x20000004}, {L"1", 0x20000001}, {L"6", 0x20000006}, {L"300", 0x2000012C}};
  for (const auto& c : cases) {
    // A new ScopedEnv per case sets the code the fake engine exits with and is undone at the end
    // of the iteration.
    ScopedEnv exitCode(L"CORVANE_FAKE_EXIT", c.exitCode);
    HANDLE h = StartProcess(EngineCommand(), L"");
    ASSERT_NE(h, nullptr);
    // A time-out of 0 waits until the process ends; RunEngine below relies on the same thing.
    EXPECT_EQ(WaitForProcess(h, 0, false), c.expected) << "exit code " << testing::PrintToString(c.exitCode);
  }
}

TEST(WinExecute, AMissingProgramRaisesTheSystemsTextAndCode) {
  const std::wstring missing = test::OutputDir() + L"\\no-such-program.exe";
  try {
    StartProcess(L"\"" + missing + L"\" /switch", L"");
    FAIL() << "no exception";
  } catch (const EProcessError& e) {
    wchar_t* buffer = nullptr;
    // Fetches the system's own text for ERROR_FILE_NOT_FOUND. The exception's message must be a
    // prefix of it (rfind at 0 returns 0 only then) and carry no hex code, which comes through
    // ErrorCode instead.
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   ERROR_FILE_NOT_FOUND, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const std::wstring systemText = buffer ? buffer : L"";
    LocalFree(buffer);
    ASSERT_FALSE(e.Message().empty());
    EXPECT_EQ(systemText.rfind(e.Message(), 0), 0u) << testing::PrintToString(e.Message());
    EXPECT_EQ(e.Message().find(L"0x"), std::wstring::npos) << testing::PrintToString(e.Message());
    EXPECT_EQ(e.ErrorCode(), DWORD{ERROR_FILE_NOT_FOUND});
  }
}

TEST(WinExecute, ATimeOutKeepsTheHandleForTheNextWait) {
  // The engine runs 1500 ms, so a 100 ms wait times out. The loop then polls until the engine
  // ends, which only works if the timed-out wait left the handle open, and the final code 4 shows
  // the real exit still arrives.
  ScopedEnv sleep(L"CORVANE_FAKE_SLEEP_MS", L"1500");
  ScopedEnv exitCode(L"CORVANE_FAKE_EXIT", L"4");
  HANDLE h = StartProcess(EngineCommand(), L"");
  EXPECT_EQ(WaitForProcess(h, 100, false), uint32_t{WAIT_TIMEOUT});
  uint32_t r;
  while ((r = WaitForProcess(h, 100, false)) == WAIT_TIMEOUT) {
  }
  EXPECT_EQ(r, 0x20000004u);
}

// Closing after a time-out used to report the running process's STILL_ACTIVE
// (259) with the exit flag: its low byte 3 read as an engine error.
TEST(WinExecute, ClosingAfterATimeOutGivesTheTimeOut) {
  ScopedEnv sleep(L"CORVANE_FAKE_SLEEP_MS", L"20000");
  HANDLE h = StartProcess(EngineCommand(), L"");
  // The id is taken before the wait because a wait with true closes h, and the process cannot be
  // reached through it afterwards.
  const DWORD pid = GetProcessId(h);
  const uint32_t r = WaitForProcess(h, 100, true);
  EXPECT_EQ(r, uint32_t{WAIT_TIMEOUT});
  EXPECT_EQ(r & ProcessExitFlag, 0u);
  // The process runs on; end it.
  HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
  ASSERT_NE(process, nullptr);
  // Still running shows that the closing wait did not end the process.
  EXPECT_EQ(WaitForSingleObject(process, 0), uint32_t{WAIT_TIMEOUT});
  TerminateProcess(process, 1);
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
}

// The engine stop waits until the process is gone; an unattended run ends
// the session's programs without waiting. Either way the exit code is the
// caller's.
TEST(WinExecute, TerminatingEndsTheProcessWithTheGivenExitCode) {
  // 20 seconds is far longer than the test, so the process ends only through TerminateProcessById.
  ScopedEnv sleep(L"CORVANE_FAKE_SLEEP_MS", L"20000");
  for (const DWORD waitMs : {DWORD{5000}, DWORD{0}}) {
    SCOPED_TRACE(waitMs);
    HANDLE h = StartProcess(EngineCommand(), L"");
    // 0 means success. The first pass waits up to 5000 ms for the process to go; the second does
    // not wait.
    EXPECT_EQ(TerminateProcessById(GetProcessId(h), 7, waitMs), 0u);
    if (waitMs > 0) {
      // Only the waiting call promises that the process is gone on return.
      EXPECT_EQ(WaitForSingleObject(h, 0), DWORD{WAIT_OBJECT_0});
    }
    // The terminate code 7 comes back like an ordinary exit code, with the flag bit: 0x20000007.
    EXPECT_EQ(WaitForProcess(h, 0, false), 0x20000007u);
  }
  // No process has the id 0: a failure, never success.
  EXPECT_NE(TerminateProcessById(0, 7, 0), 0u);
}

TEST(WinExecute, AFailedWaitReportsTheSystemError) {
  // A null handle makes the wait itself fail, and the system's error code is returned without the
  // flag.
  EXPECT_EQ(WaitForProcess(nullptr, 0, false), uint32_t{ERROR_INVALID_HANDLE});
}

// A handle we hold open without sharing must not stay open in the engine.
TEST(WinExecute, TheChildInheritsNoHandles) {
  const std::wstring file = test::OutputDir() + L"\\held-open.txt";
  // The file is opened without sharing through an inheritable handle. A child that inherited
  // handles would keep it locked after this process closes its own copy.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE held = CreateFileW(file.c_str(), GENERIC_WRITE, 0, &inheritable, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ScopedEnv sleep(L"CORVANE_FAKE_SLEEP_MS", L"20000");
  HANDLE h = StartProcess(EngineCommand(), L"");
  CloseHandle(held);
  // After this process has closed its handle, opening the file again succeeds only if the running
  // child holds no copy of it.
  HANDLE again = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(again, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  if (again != INVALID_HANDLE_VALUE) CloseHandle(again);
  TerminateProcess(h, 1);
  WaitForProcess(h, 0, false);
}

// cmd writes its current folder into cwd.txt in that folder. An empty workDir must give the
// caller's current folder.
TEST(WinExecute, WorkDirOrTheCallersCurrentFolder) {
  const std::wstring work = test::OutputDir() + L"\\work";
  const std::wstring current = test::OutputDir() + L"\\current";
  CreateDirectoryW(work.c_str(), nullptr);
  CreateDirectoryW(current.c_str(), nullptr);
  wchar_t saved[MAX_PATH];
  // The current folder belongs to the whole process, so it is saved here and restored at the end.
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(current.c_str()));
  struct Case {
    std::wstring workDir, expected;
  };
  for (const Case& c : {Case{work, work}, Case{L"", current}}) {
    // Old output is removed so that a file from an earlier run cannot pass the check.
    DeleteFileW((c.expected + L"\\cwd.txt").c_str());
    HANDLE h = StartProcess(L"cmd.exe /c cd > cwd.txt", c.workDir);
    EXPECT_EQ(WaitForProcess(h, 0, false), 0u);
    // Trim drops the line end that cmd writes after the folder.
    EXPECT_TRUE(SameFileName(std::wstring(Trim(test::ReadUtf8File(c.expected + L"\\cwd.txt"))), c.expected))
        << testing::PrintToString(c.workDir);
  }
  SetCurrentDirectoryW(saved);
}

// A window whose timer ticks and whose WM_APP stands for a user's second
// click on "start" while the engine runs.
class WaitingWindow : public testing::Test {
protected:
  // These are static because the window procedure has no object to reach; SetUp resets them.
  static inline int Ticks = 0;
  static inline int Clicks = 0;

  static LRESULT CALLBACK Proc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER) {
      ++Ticks;
      return 0;
    }
    if (msg == WM_APP) {
      ++Clicks;
      return 0;
    }
    return DefWindowProcW(wnd, msg, wp, lp);
  }

  void SetUp() override {
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"CorvaneWaitTest";
    // The result is not checked, so a class still registered from an earlier test in this process
    // is simply reused.
    RegisterClassW(&wc);
    FWnd = CreateWindowExW(0, wc.lpszClassName, L"wait", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                           wc.hInstance, nullptr);
    ASSERT_NE(FWnd, nullptr);
    // With a 30 ms timer, a 1000 ms engine run gives many ticks if the wait pumps messages; the
    // tests ask for at least 3.
    SetTimer(FWnd, 1, 30, nullptr);
    Ticks = Clicks = 0;
  }

  void TearDown() override {
    // Puts the default pump back so that a pump set by one test does not outlive it.
    SetWaitMessagePump(nullptr);
    if (FWnd) DestroyWindow(FWnd);
  }

  uint32_t RunEngine() {
    ScopedEnv sleep(L"CORVANE_FAKE_SLEEP_MS", L"1000");
    return WaitForProcess(StartProcess(EngineCommand(), L""), 0, false);
  }

  HWND FWnd = nullptr;
};

TEST_F(WaitingWindow, TheTimerFiresWhileTheWaitRuns) {
  // The default pump dispatches both the posted WM_APP and the timer ticks while the wait runs.
  PostMessageW(FWnd, WM_APP, 0, 0);
  EXPECT_EQ(RunEngine(), 0u);
  EXPECT_GE(Ticks, 3);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(WaitingWindow, TheCallersPumpDecidesWhatRuns) {
  int pumped = 0;
  const HWND wnd = FWnd;
  // This pump dispatches only the window's WM_TIMER messages, so the posted WM_APP stays queued
  // through the whole run.
  SetWaitMessagePump([&pumped, wnd] {
    ++pumped;
    MSG msg;
    while (PeekMessageW(&msg, wnd, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageW(&msg);
  });
  PostMessageW(FWnd, WM_APP, 0, 0);
  EXPECT_EQ(RunEngine(), 0u);
  EXPECT_GT(pumped, 0);
  EXPECT_GE(Ticks, 3);
  EXPECT_EQ(Clicks, 0);

  // The default is back; the refused message was kept for later.
  EXPECT_TRUE(SetWaitMessagePump(nullptr));
  ProcessPendingMessages();
  EXPECT_EQ(Clicks, 1);
}

TEST_F(WaitingWindow, AQuitMessageIsLeftForTheProgramsLoop) {
  // The WM_QUIT posted before the wait must still be queued afterwards, carrying its code 7.
  PostQuitMessage(7);
  EXPECT_EQ(RunEngine(), 0u);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
}

}  // namespace
