// The contract of the fake backup engine that the programs' tests rely on.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/WinApiUtils.h"
#include "platform/Handles.h"
#include "tests/support/TestSupport.h"

namespace {

// Each test gets a fresh record file whose path reaches the engine through CORVANE_FAKE_RECORD,
// because started engines inherit this process's environment. TearDown clears all five variables,
// so a value set in one test never reaches the next test's engines.
class FakeEngine : public testing::Test {
protected:
  void SetUp() override {
    engine = test::FakeEngine();
    ASSERT_NE(GetFileAttributesW(engine.c_str()), INVALID_FILE_ATTRIBUTES)
        << "no fake engine at " << testing::PrintToString(engine);
    record = test::OutputDir() + L"\\record.txt";
    // The file is deleted first so the record holds only this test's runs, since the first test
    // compares its whole content.
    DeleteFileW(record.c_str());
    SetEnvironmentVariableW(L"CORVANE_FAKE_RECORD", record.c_str());
  }
  void TearDown() override {
    for (const wchar_t* name : {L"CORVANE_FAKE_RECORD", L"CORVANE_FAKE_EXIT", L"CORVANE_FAKE_RESIDENT",
                                L"CORVANE_FAKE_RESIDENT_MS", L"CORVANE_FAKE_SLEEP_MS"})
      SetEnvironmentVariableW(name, nullptr);
  }
  // The path is quoted so that spaces in it keep it a single argument.
  std::wstring Quoted() const { return L"\"" + engine + L"\""; }
  // The engine started with these arguments, not waited for.
  THandle Start(const std::wstring& Arguments) const {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::wstring cmd = Quoted() + L" " + Arguments;
    // CreateProcessW may write into the command-line buffer, so a mutable copy is passed. On
    // failure an empty THandle is returned, and callers check it with Valid().
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return THandle();
    // Only the process handle is kept, and THandle takes ownership of it.
    CloseHandle(pi.hThread);
    return THandle(pi.hProcess);
  }

  std::wstring engine, record;
};

void WriteFile(const std::wstring& path, const std::string& text) {
  // Binary mode writes "\r\n" exactly as given.
  std::ofstream(std::filesystem::path(path), std::ios::binary) << text;
}

// The name is built from the current user's SID, so it matches the mutex the engine holds for this
// user.
std::wstring MutexName() { return L"Corvane-" + GetUserSidString(); }

bool MutexExists() {
  // OpenMutexW fails when no mutex of that name exists, and the handle then stays invalid.
  THandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, MutexName().c_str()));
  return mutex.Valid();
}

// The engine's window of that process, or null.
HWND InstanceWindowOf(const THandle& Process) {
  const DWORD id = GetProcessId(Process.Get());
  // Passing the previous window as the start walks every top-level TInstanceManager window in
  // turn. The first one owned by the process wins.
  for (HWND wnd = nullptr; (wnd = FindWindowExW(nullptr, wnd, L"TInstanceManager", nullptr)) != nullptr;) {
    DWORD owner = 0;
    GetWindowThreadProcessId(wnd, &owner);
    if (owner == id) return wnd;
  }
  return nullptr;
}

// With a zero timeout, WAIT_TIMEOUT means the process is not yet signalled, so it is still
// running.
bool Running(const THandle& Process) { return WaitForSingleObject(Process.Get(), 0) == WAIT_TIMEOUT; }

TEST_F(FakeEngine, RecordsItsRawCommandLineAndExitsWithTheChosenCode) {
  SetEnvironmentVariableW(L"CORVANE_FAKE_EXIT", L"5");
  // The trailing backslash before the quote must come back unchanged. The record holds each raw
  // command line in run order, each line ending in "\r\n".
  const std::wstring first = Quoted() + L" a \"b c\"";
  const std::wstring second = Quoted() + L" /auto \"D:\\x y\\\"";
  EXPECT_EQ(test::RunAndWait(first), 5);
  EXPECT_EQ(test::RunAndWait(second), 5);
  EXPECT_EQ(test::ReadUtf8File(record), first + L"\r\n" + second + L"\r\n");
}

// The exit-code file is the task path plus ".exitcode". The failing task exits 3 despite the
// environment's 6, the plain task takes 6, and once the variable is cleared the plain task exits
// 0.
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
  const std::wstring mutexName = L"Corvane-" + GetUserSidString();
  // "Corvane-" alone is 8 characters, so this guards against an empty SID string.
  ASSERT_GT(mutexName.size(), 10u);
  SetEnvironmentVariableW(L"CORVANE_FAKE_RESIDENT", L"1");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = Quoted() + L" /resident";
  ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  CloseHandle(pi.hThread);

  HWND wnd = nullptr;
  // The loop polls up to 200 times at 50 ms, about 10 s, because the window only appears after the
  // engine has started.
  for (int i = 0; i < 200 && !wnd; ++i) {
    wnd = FindWindowW(L"TInstanceManager", L"Corvane");
    if (!wnd) Sleep(50);
  }
  ASSERT_NE(wnd, nullptr);
  DWORD owner = 0;
  GetWindowThreadProcessId(wnd, &owner);
  EXPECT_EQ(owner, pi.dwProcessId);

  HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
  // CreateMutexW on an existing name opens that mutex and sets ERROR_ALREADY_EXISTS. Closing the
  // handle at once keeps this test from holding the mutex itself when it checks again later.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  if (mutex) CloseHandle(mutex);

  // Stopped the way the suite stops a running engine.
  ASSERT_TRUE(TerminateProcess(pi.hProcess, 4));
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 10000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hProcess);
  // The code given to TerminateProcess becomes the process's exit code.
  EXPECT_EQ(code, 4u);

  mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
  // Once the engine is gone its handles are released, so this call makes a new mutex.
  EXPECT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  if (mutex) CloseHandle(mutex);
  EXPECT_EQ(FindWindowW(L"TInstanceManager", L"Corvane"), nullptr);
}

TEST_F(FakeEngine, MutexResidentHoldsTheUserMutexWithoutAWindowUntilTerminatedOrItsTimeIsUp) {
  // An engine left over from another test would already hold the mutex, and every check below
  // would then pass without testing anything.
  ASSERT_FALSE(MutexExists());
  SetEnvironmentVariableW(L"CORVANE_FAKE_RESIDENT", L"mutex");
  {
    THandle resident = Start(L"/resident");
    ASSERT_TRUE(resident.Valid());
    ASSERT_TRUE(test::WaitFor(MutexExists));
    EXPECT_TRUE(Running(resident));
    EXPECT_EQ(InstanceWindowOf(resident), nullptr);
    ASSERT_TRUE(TerminateProcess(resident.Get(), 4));
    ASSERT_EQ(WaitForSingleObject(resident.Get(), 10000), WAIT_OBJECT_0);
    EXPECT_FALSE(MutexExists());
  }
  // A forgotten instance gives up the mutex by itself once its time is up.
  SetEnvironmentVariableW(L"CORVANE_FAKE_RESIDENT_MS", L"300");
  THandle resident = Start(L"/resident");
  ASSERT_TRUE(resident.Valid());
  // The 20 s wait is far above 300 ms. Exit code 0 shows the engine ended by itself, and the
  // starting value of 99 keeps a failed GetExitCodeProcess from reading as 0.
  ASSERT_EQ(WaitForSingleObject(resident.Get(), 20000), WAIT_OBJECT_0);
  DWORD code = 99;
  GetExitCodeProcess(resident.Get(), &code);
  EXPECT_EQ(code, 0u);
  EXPECT_FALSE(MutexExists());
}

// Engines run side by side each take the time of their own task file; a task
// without one takes the environment's.
TEST_F(FakeEngine, ASleepFileBesideTheTaskWinsOverTheEnvironment) {
  // The plain task has no sleep file, so it waits the environment's 60 s.
  SetEnvironmentVariableW(L"CORVANE_FAKE_SLEEP_MS", L"60000");
  const std::wstring dir = test::OutputDir();
  const std::wstring quick = dir + L"\\quick task.buj", slow = dir + L"\\slow.buj", plain = dir + L"\\plain.buj";
  for (const std::wstring& task : {quick, slow, plain}) WriteFile(task, "[Task]\r\n");
  WriteFile(quick + L".sleep", "800");
  WriteFile(slow + L".sleep", "60000");
  // A leftover sleep file from an earlier run is removed so the plain task really falls back to
  // the environment.
  DeleteFileW((plain + L".sleep").c_str());

  const ULONGLONG start = GetTickCount64();
  THandle slowEngine = Start(L"\"" + slow + L"\" /auto");
  THandle plainEngine = Start(L"\"" + plain + L"\" /auto");
  // The quick engine is started last, so its early end cannot be explained by start order.
  THandle quickEngine = Start(L"\"" + quick + L"\" /auto");
  ASSERT_TRUE(slowEngine.Valid() && plainEngine.Valid() && quickEngine.Valid());
  ASSERT_EQ(WaitForSingleObject(quickEngine.Get(), 30000), WAIT_OBJECT_0);
  // Expecting 700 ms rather than 800 leaves 100 ms of slack for tick granularity.
  EXPECT_GE(GetTickCount64() - start, 700u);
  EXPECT_TRUE(Running(slowEngine));
  EXPECT_TRUE(Running(plainEngine));
  // Both engines would otherwise keep running for 60 s after the test ends.
  for (const THandle* running : {&slowEngine, &plainEngine}) {
    TerminateProcess(running->Get(), 1);
    WaitForSingleObject(running->Get(), 10000);
  }
}

}  // namespace
