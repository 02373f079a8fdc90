// CorvaneHalt as a process of its own, against the fake engine running as
// this user's engine, with its window or with the mutex alone.
#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/WinApiUtils.h"
#include "platform/Handles.h"
#include "tests/support/TestSupport.h"
#include "tools/driver/AppDriver.h"

namespace {

using driver::TAppProcess;
using driver::TAppWindow;

class HaltApp : public testing::Test {
protected:
  void TearDown() override {
    Process.reset();
    if (Engine.Valid()) TerminateProcess(Engine.Get(), 1);
  }
  // The fake engine as this user's engine: Resident "1" with its window,
  // "mutex" with the mutex alone.
  void StartEngine(const wchar_t* Resident) {
    SetEnvironmentVariableW(L"CORVANE_FAKE_RESIDENT", Resident);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring line = L"\"" + test::FakeEngine() + L"\"";
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    SetEnvironmentVariableW(L"CORVANE_FAKE_RESIDENT", nullptr);
    CloseHandle(pi.hThread);
    Engine = THandle(pi.hProcess);
    // The engine takes its mutex before it makes its window.
    ASSERT_TRUE(test::WaitFor(
        [] {
          const THandle probe(CreateMutexW(nullptr, FALSE, (L"Corvane-" + GetUserSidString()).c_str()));
          return GetLastError() == ERROR_ALREADY_EXISTS;
        },
        10000));
  }
  void Start(const std::wstring& Switches = L"") {
    Process = std::make_unique<TAppProcess>(L"\"" + test::Env(L"CORVANE_HALT") + L"\"" + Switches);
  }

  THandle Engine{nullptr};
  std::unique_ptr<TAppProcess> Process;
};

TEST_F(HaltApp, WithoutAnEngineItEndsAtOnceWithoutABox) {
  Start();
  EXPECT_EQ(Process->WaitForExit(10000), 0u);
}

TEST_F(HaltApp, ARunningEngineEndsWithFourAndTheBoxClosesByItself) {
  StartEngine(L"1");
  ASSERT_TRUE(test::WaitFor([] { return FindWindowW(L"TInstanceManager", L"Corvane") != nullptr; }, 10000));
  Start();
  const TAppWindow box = Process->WaitForControl(L"stInfo");
  EXPECT_EQ(box.Text(L"stInfo"), L"Corvane was terminated!");
  EXPECT_EQ(box.Caption(), L"Information");
  ASSERT_EQ(WaitForSingleObject(Engine.Get(), 5000), WAIT_OBJECT_0);
  DWORD exitCode = 0;
  GetExitCodeProcess(Engine.Get(), &exitCode);
  EXPECT_EQ(exitCode, 4u);
  const ULONGLONG shown = GetTickCount64();
  box.WaitGone(6000);
  EXPECT_EQ(Process->WaitForExit(5000), 0u);
  EXPECT_LT(GetTickCount64() - shown, 5000u);
}

TEST_F(HaltApp, AnEngineWithoutItsWindowGivesAClearErrorAndTheWindowStays) {
  StartEngine(L"mutex");
  Start();
  const TAppWindow box = Process->WaitForControl(L"stInfo");
  const std::wstring text = box.Text(L"stInfo");
  EXPECT_NE(text.find(L"window was not found"), std::wstring::npos) << testing::PrintToString(text);
  box.Click(L"btClose");
  box.WaitGone();
  const TAppWindow window = Process->WaitForWindow(L"Corvane");
  EXPECT_FALSE(test::WaitFor([&] { return !Process->Running(); }, 500));
  window.Close();
  EXPECT_EQ(Process->WaitForExit(10000), 0u);
}

// The box's title and button come from its own catalogue, not only its text.
TEST_F(HaltApp, InGermanTheWholeBoxIsGerman) {
  StartEngine(L"mutex");
  Start(L" /lang:de");
  const TAppWindow box = Process->WaitForControl(L"stInfo");
  EXPECT_EQ(box.Caption(), L"Fehler");
  EXPECT_EQ(box.Text(L"btClose"), L"&Schließen");
  box.Click(L"btClose");
  box.WaitGone();
  Process->WaitForWindow(L"Corvane").Close();
  EXPECT_EQ(Process->WaitForExit(10000), 0u);
}

}  // namespace
