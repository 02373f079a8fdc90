// The contract of the fake backup engine that the programs' tests rely on.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/TestSupport.h"
#include "tests/support/UserSid.h"

namespace {

class FakeEngine : public testing::Test {
protected:
  void SetUp() override {
    engine = test::FakeEngine();
    ASSERT_NE(GetFileAttributesW(engine.c_str()), INVALID_FILE_ATTRIBUTES) << "no fake engine at " << testing::PrintToString(engine);
    record = test::OutputDir() + L"\\record.txt";
    DeleteFileW(record.c_str());
    SetEnvironmentVariableW(L"CORVANE_FAKE_RECORD", record.c_str());
  }
  void TearDown() override {
    for (const wchar_t* name : {L"CORVANE_FAKE_RECORD", L"CORVANE_FAKE_EXIT", L"CORVANE_FAKE_RESIDENT",
                                L"CORVANE_FAKE_SLEEP_MS"})
      SetEnvironmentVariableW(name, nullptr);
  }
  std::wstring Quoted() const { return L"\"" + engine + L"\""; }

  std::wstring engine, record;
};

void WriteFile(const std::wstring& path, const std::string& text) {
  std::ofstream(std::filesystem::path(path), std::ios::binary) << text;
}

TEST_F(FakeEngine, RecordsItsRawCommandLineAndExitsWithTheChosenCode) {
  SetEnvironmentVariableW(L"CORVANE_FAKE_EXIT", L"5");
  const std::wstring first = Quoted() + L" a \"b c\"";
  const std::wstring second = Quoted() + L" /auto \"D:\\x y\\\"";
  EXPECT_EQ(test::RunAndWait(first), 5);
  EXPECT_EQ(test::RunAndWait(second), 5);
  EXPECT_EQ(test::ReadUtf8File(record), first + L"\r\n" + second + L"\r\n");
}

TEST_F(FakeEngine, ATaskFileWithAnExitCodeBesideItWinsOverTheEnvironment) {
  SetEnvironmentVariableW(L"CORVANE_FAKE_EXIT", L"6");
  const std::wstring dir = test::OutputDir();
  const std::wstring failing = dir + L"\\failing task.buj", plain = dir + L"\\plain.buj";
  WriteFile(failing, "[Task]\r\n");
  WriteFile(failing + L".exitcode", "3");
  WriteFile(plain, "[Task]\r\n");
  EXPECT_EQ(test::RunAndWait(Quoted() + L" \"" + failing + L"\" /auto"), 3);
  EXPECT_EQ(test::RunAndWait(Quoted() + L" \"" + plain + L"\" /auto"), 6);
  SetEnvironmentVariableW(L"CORVANE_FAKE_EXIT", nullptr);
  EXPECT_EQ(test::RunAndWait(Quoted() + L" \"" + plain + L"\""), 0);
}

TEST_F(FakeEngine, ResidentHoldsTheUserMutexAndTheInstanceWindowUntilTerminated) {
  const std::wstring mutexName = L"Corvane-" + test::UserSidText();
  ASSERT_GT(mutexName.size(), 10u);
  SetEnvironmentVariableW(L"CORVANE_FAKE_RESIDENT", L"1");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = Quoted() + L" /resident";
  ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);

  HWND wnd = nullptr;
  for (int i = 0; i < 200 && !wnd; ++i) {
    wnd = FindWindowW(L"TInstanceManager", L"Corvane");
    if (!wnd) Sleep(50);
  }
  ASSERT_NE(wnd, nullptr);
  DWORD owner = 0;
  GetWindowThreadProcessId(wnd, &owner);
  EXPECT_EQ(owner, pi.dwProcessId);

  HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  if (mutex) CloseHandle(mutex);

  // Stopped the way the suite stops a running engine.
  ASSERT_TRUE(TerminateProcess(pi.hProcess, 4));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 4u);

  mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  if (mutex) CloseHandle(mutex);
  EXPECT_EQ(FindWindowW(L"TInstanceManager", L"Corvane"), nullptr);
}

}  // namespace
