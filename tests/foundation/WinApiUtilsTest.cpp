/*
 * Tests the Windows helpers against the running system and the test program's own executable. The
 * areas covered are names and special folders, environment variables, version checks, version
 * resources, processes, library loading, and the session calls. Version tests read fixture
 * executables from the folder named by an environment variable and write patched copies to the
 * test output folder. The session tests install TSessionCallsDouble through SetSessionCalls. Its
 * constructor installs it and its destructor restores the previous object, so suspend, lock and
 * logon start reach a recorder only while a double is alive, one per case.
 */
#include "foundation/WinApiUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/StringUtils.h"
#include "foundation/SystemInfo.h"
#include "tests/support/TestSupport.h"

namespace {

// A null module gives the path of the running executable; n is the number of characters written,
// so the string holds no trailing zeros.
std::wstring SelfPath() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

// rfind gives npos when there is no backslash, and npos + 1 wraps to 0, so the whole text is
// returned.
std::wstring FileNameOf(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

TEST(WinApiUtils, NamesAndFolders) {
  EXPECT_FALSE(GetCurrentUserName().empty());
  EXPECT_FALSE(GetLocalComputerName().empty());
  const std::wstring sam = GetSamUserName();
  // The SAM-style name must contain the plain user name somewhere; it is printed on failure.
  EXPECT_NE(sam.find(GetCurrentUserName()), std::wstring::npos) << testing::PrintToString(sam);
  // Only the length is compared, so drive letter and case may differ, but the folder has no
  // trailing backslash. The temp folder, by contrast, must end in one.
  EXPECT_EQ(GetWindowsFolder().size(), std::wstring(L"C:\\windows").size());
  const std::wstring temp = GetTempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), L'\\');
  EXPECT_FALSE(GetAllUsersFolder().empty());
  // The engine's mutex carries it; a user SID has the NT authority.
  EXPECT_EQ(GetUserSidString().rfind(L"S-1-5-", 0), 0u) << testing::PrintToString(GetUserSidString());
}

TEST(WinApiUtils, PublicFolderIsEmptyWhenTheVariableIsUndefined) {
  // n is 0 when PUBLIC was undefined, so the last line either puts the saved value back or deletes
  // the variable again.
  wchar_t saved[1024];
  DWORD n = GetEnvironmentVariableW(L"PUBLIC", saved, 1024);
  SetEnvironmentVariableW(L"PUBLIC", L"C:\\Users\\Public");
  EXPECT_EQ(GetPublicFolder(), L"C:\\Users\\Public");
  SetEnvironmentVariableW(L"PUBLIC", nullptr);
  EXPECT_EQ(GetPublicFolder(), L"");
  SetEnvironmentVariableW(L"PUBLIC", n ? saved : nullptr);
}

TEST(WinApiUtils, EnvironmentTextOfAnyLength) {
  // Lengths of 1, 300 non-ASCII characters and 20000 characters. The result is compared with == so
  // that a failure prints only the size, not the whole text.
  for (const std::wstring& value : {std::wstring(L"x"), std::wstring(300, L'\u00e4'), std::wstring(20000, L'v')}) {
    SetEnvironmentVariableW(L"CORVANE_ENV_TEXT", value.c_str());
    EXPECT_TRUE(GetEnvironmentText(L"CORVANE_ENV_TEXT") == value) << value.size();
  }
  SetEnvironmentVariableW(L"CORVANE_ENV_TEXT", nullptr);
  EXPECT_EQ(GetEnvironmentText(L"CORVANE_ENV_TEXT"), L"");
}

TEST(WinApiUtils, VersionsAndBitness) {
  // Every check is expected true on the machine that runs the tests, a 64-bit process included.
  EXPECT_TRUE(IsNT4OrLater());
  EXPECT_TRUE(IsWin2000OrLater());
  EXPECT_TRUE(IsVistaOrLater());
  EXPECT_TRUE(Is64BitWindows());
  EXPECT_TRUE(Is64BitProcess());
}

TEST(WinApiUtils, ReadsTheVersionResourceOfOurPrograms) {
  TFileVersionInfo info;
  ASSERT_TRUE(ReadFileVersionInfo(SelfPath(), info));
  EXPECT_EQ(info.Version, L"6.0.0.0");
  EXPECT_EQ(info.ProductName, L"Corvane");
  EXPECT_EQ(info.InternalName, L"foundation_test");
  EXPECT_FALSE(info.Company.empty());
  EXPECT_EQ(GetShortFileVersion(SelfPath(), L"?"), L"6.0.0");
  const std::wstring fixtures = test::Env(L"CORVANE_FIXTURES");
  EXPECT_EQ(GetShortFileVersion(fixtures + L"\\version_1_2.exe", L"?"), L"1");
  // A version of one part has no last part to drop.
  EXPECT_EQ(GetShortFileVersion(fixtures + L"\\version_7.exe", L"?"), L"7");

  // A file with no version resource, and a file that does not exist, both give false or the
  // fallback text instead of an error.
  const std::wstring plain = test::OutputDir() + L"\\no-resource.txt";
  std::ofstream(std::filesystem::path(plain)) << "text";
  EXPECT_FALSE(ReadFileVersionInfo(plain, info));
  EXPECT_EQ(GetShortFileVersion(plain, L"unknown"), L"unknown");
  EXPECT_EQ(GetShortFileVersion(test::OutputDir() + L"\\missing.exe", L"unknown"), L"unknown");
}

// A copy of the "7" fixture whose description has two blanks at both ends,
// written over the same number of characters so the resource stays whole.
std::wstring PaddedVersionFixture() {
  // Both texts are 25 characters long, so replacing one with the other keeps every offset in the
  // file. If the original is not found, the empty result fails the test's ASSERT.
  const std::wstring original = L"Corvane version fixture 7", padded = L"  Corvane version fix 7  ";
  std::string bytes = test::ReadBytes(test::Env(L"CORVANE_FIXTURES") + L"\\version_7.exe");
  // Views the wide characters as their raw bytes, sizeof(wchar_t) bytes each, so they can be found
  // in and replaced within the byte copy of the file.
  const auto asBytes = [](const std::wstring& Text) {
    return std::string(reinterpret_cast<const char*>(Text.data()), Text.size() * sizeof(wchar_t));
  };
  const size_t at = bytes.find(asBytes(original));
  if (at == std::string::npos) return {};
  bytes.replace(at, original.size() * sizeof(wchar_t), asBytes(padded));
  const std::wstring copy = test::OutputDir() + L"\\version_padded.exe";
  test::WriteBytes(copy, bytes);
  return copy;
}

// The maintenance tools read the short record: six texts, trimmed at both ends.
TEST(WinApiUtils, TheShortVersionRecordKeepsSixTextsTrimmedAtBothEnds) {
  const std::wstring file = PaddedVersionFixture();
  ASSERT_FALSE(file.empty());
  const struct {
    const char* Name;
    TVersionInfoOptions Options;
    const wchar_t* Description;
    const wchar_t* ProductName;
    const wchar_t* ProductVersion;
  } cases[] = {
      {"the suite's record", {}, L"  Corvane version fix 7", L"Corvane", L"7"},
      {"the short record", {.ShortRecord = true}, L"Corvane version fix 7", L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // SetVersionInfoOptions returns the options in force. They are restored right after the read,
    // before the ASSERT, so a failing case cannot leave ShortRecord set for later tests.
    const TVersionInfoOptions before = SetVersionInfoOptions(c.Options);
    TFileVersionInfo info;
    // The preset text shows that the read overwrites ProductName: with the short record it comes
    // back empty. The default record keeps the description's leading blanks, losing only the
    // trailing ones; the short record trims both ends.
    info.ProductName = L"left over";
    const bool read = ReadFileVersionInfo(file, info);
    SetVersionInfoOptions(before);
    ASSERT_TRUE(read);
    EXPECT_EQ(info.Description, c.Description);
    EXPECT_EQ(info.ProductName, c.ProductName);
    EXPECT_EQ(info.ProductVersion, c.ProductVersion);
    EXPECT_EQ(info.Company, L"Corvane");
    EXPECT_EQ(info.Version, L"7");
    EXPECT_EQ(info.InternalName, L"version_7");
    EXPECT_EQ(info.Copyright.rfind(L"Copyright (C) ", 0), 0u) << testing::PrintToString(info.Copyright);
  }
}

TEST(WinApiUtils, ProcessesByNameAndPath) {
  const std::wstring self = SelfPath();
  // The process ID of this test gives back its own path, and ID 0 gives "". With false,
  // IsProcessRunning compares bare file names ignoring case, so a full path never matches; with
  // true it matches the full path.
  EXPECT_TRUE(SameFileName(GetProcessImageName(GetCurrentProcessId()), self));
  EXPECT_EQ(GetProcessImageName(0), L"");
  EXPECT_TRUE(IsProcessRunning(FileNameOf(self), false));
  EXPECT_TRUE(IsProcessRunning(UpperCase(FileNameOf(self)), false));
  EXPECT_FALSE(IsProcessRunning(self, false));  // by name, a folder in front never matches
  EXPECT_TRUE(IsProcessRunning(self, true));
  EXPECT_FALSE(IsProcessRunning(L"no-such-program-here.exe", false));
}

TEST(WinApiUtils, LibrariesLoadFromSystem32Only) {
  // A DLL of a system library's name in the current folder is never taken.
  const std::wstring dir = test::OutputDir() + L"\\planted";
  CreateDirectoryW(dir.c_str(), nullptr);
  const std::wstring planted = dir + L"\\corvane-planted.dll";
  CopyFileW(SelfPath().c_str(), planted.c_str(), FALSE);
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  SetCurrentDirectoryW(dir.c_str());
  HMODULE module = LoadLibrarySafe(L"corvane-planted.dll");
  SetCurrentDirectoryW(cwd);
  EXPECT_EQ(module, nullptr);
  if (module) FreeLibrary(module);

  HMODULE version = LoadLibrarySafe(L"version.dll");
  EXPECT_NE(version, nullptr);
  if (version) FreeLibrary(version);
  // The error mode and the floating-point mask are those of before.
  const UINT mode = SetErrorMode(0);
  SetErrorMode(mode);
  const unsigned mask = _controlfp(0, 0);
  FreeLibrary(LoadLibrarySafe(L"version.dll", SEM_FAILCRITICALERRORS));
  EXPECT_EQ(SetErrorMode(mode), mode);
  EXPECT_EQ(_controlfp(0, 0), mask);
}

TEST(WinApiUtils, WineAndScreenReader) {
  EXPECT_TRUE(IsWine());                 // these tests run under Wine
  EXPECT_FALSE(IsScreenReaderActive());  // the test prefix turns it off
  // With a null window, DestroyShutdownBlockReason returns false.
  EXPECT_FALSE(DestroyShutdownBlockReason(nullptr));
}

}  // namespace

// --- Suspending, locking, starting under another account ---------------------

namespace {

// Records the calls and answers as told; nothing reaches the system.
class TSessionCallsDouble : public ISessionCalls {
public:
  // SetSessionCalls returns the object it replaces, kept so the destructor can put it back.
  TSessionCallsDouble() : FPrevious(SetSessionCalls(this)) {}
  ~TSessionCallsDouble() override { SetSessionCalls(FPrevious); }

  // Each flag is recorded as a bool by comparing with FALSE, so any non-zero value counts as true.
  BOOLEAN SetSuspendState(BOOLEAN Hibernate, BOOLEAN Force, BOOLEAN DisableWakeEvents) override {
    Suspends.push_back({Hibernate != FALSE, Force != FALSE, DisableWakeEvents != FALSE});
    return Answer();
  }
  BOOL LockWorkStation() override {
    ++Locks;
    return Answer();
  }
  BOOL CreateProcessWithLogonW(LPCWSTR User, LPCWSTR Domain, LPCWSTR Password, DWORD LogonFlags,
                               LPCWSTR ApplicationName, LPWSTR CommandLine, DWORD CreationFlags, LPVOID Environment,
                               LPCWSTR CurrentDirectory, LPSTARTUPINFOW StartupInfo,
                               LPPROCESS_INFORMATION ProcessInformation) override {
    // Null Domain and CurrentDirectory are recorded as "(null)" so the test can tell them from
    // empty texts; for ApplicationName and Environment only whether they were null is kept. The
    // process ID 42 is written even when the call fails.
    Start = {User,          Domain ? Domain : L"(null)", Password,
             LogonFlags,    ApplicationName == nullptr,  CommandLine,
             CreationFlags, Environment == nullptr,      CurrentDirectory ? CurrentDirectory : L"(null)",
             *StartupInfo};
    // The call may write into the command line.
    CommandLine[0] = L'#';
    ProcessInformation->dwProcessId = 42;
    return Answer();
  }

  struct TSuspend {
    bool Hibernate, Force, DisableWakeEvents;
  };
  struct TStart {
    std::wstring User, Domain, Password;
    DWORD LogonFlags;
    bool NoApplicationName;
    std::wstring CommandLine;
    DWORD CreationFlags;
    bool NoEnvironment;
    std::wstring CurrentDirectory;
    STARTUPINFOW StartupInfo;
  };
  bool Succeeds = true;
  std::vector<TSuspend> Suspends;
  int Locks = 0;
  TStart Start{};

private:
  // On failure the last error is set so callers' GetLastError can be checked; on success it is
  // left alone, which is why the test sets it to 0 first.
  BOOL Answer() {
    if (!Succeeds) SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return Succeeds;
  }
  ISessionCalls* FPrevious;
};

TEST(WinApiUtilsSession, SuspendAndLockPassTheirArgumentsAndResult) {
  const struct {
    bool Hibernate, Force, DisableWakeEvents, Succeeds;
  } cases[] = {
      {false, false, false, true}, {true, false, false, true}, {false, true, false, true},
      {false, false, true, true},  {true, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Hibernate << c.Force << c.DisableWakeEvents << c.Succeeds);
    TSessionCallsDouble calls;
    calls.Succeeds = c.Succeeds;
    SetLastError(0);
    EXPECT_EQ(SystemSuspend(c.Hibernate, c.Force, c.DisableWakeEvents), c.Succeeds);
    EXPECT_EQ(GetLastError(), c.Succeeds ? 0u : static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
    ASSERT_EQ(calls.Suspends.size(), 1u);
    EXPECT_EQ(calls.Suspends[0].Hibernate, c.Hibernate);
    EXPECT_EQ(calls.Suspends[0].Force, c.Force);
    EXPECT_EQ(calls.Suspends[0].DisableWakeEvents, c.DisableWakeEvents);
    EXPECT_EQ(LockScreen(), c.Succeeds);
    EXPECT_EQ(calls.Locks, 1);
  }
}

TEST(WinApiUtilsSession, LogonStartPassesNullForWhatIsEmpty) {
  const struct {
    const char* Name;
    const wchar_t *Domain, *WorkingFolder;
    bool Succeeds;
    const wchar_t *PassedDomain, *PassedFolder;
  } cases[] = {
      {"domain and folder given", L"OFFICE", L"C:\\work", true, L"OFFICE", L"C:\\work"},
      {"both empty", L"", L"", true, L"(null)", L"(null)"},
      {"the call fails", L"", L"C:\\work", false, L"(null)", L"C:\\work"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TSessionCallsDouble calls;
    calls.Succeeds = c.Succeeds;
    TLogonStart start;
    start.User = L"backup";
    start.Domain = c.Domain;
    start.Password = L"s3cret";
    start.CommandLine = L"\"C:\\Corvane\\Corvane.exe\" /startapp:corvanelaunch task.buj";
    start.WorkingFolder = c.WorkingFolder;
    PROCESS_INFORMATION process{};
    process.hProcess = INVALID_HANDLE_VALUE;
    EXPECT_EQ(TryCreateProcessWithLogon(start, process), c.Succeeds);
    if (!c.Succeeds) {
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PRIVILEGE_NOT_HELD));
    }
    // The process ID is filled in even in the failing case, because the double writes it before
    // answering.
    EXPECT_EQ(process.dwProcessId, 42u);
    EXPECT_EQ(calls.Start.User, L"backup");
    EXPECT_EQ(calls.Start.Domain, c.PassedDomain);
    EXPECT_EQ(calls.Start.Password, L"s3cret");
    EXPECT_EQ(calls.Start.LogonFlags, static_cast<DWORD>(LOGON_WITH_PROFILE));
    EXPECT_TRUE(calls.Start.NoApplicationName);
    EXPECT_EQ(calls.Start.CommandLine, start.CommandLine);
    EXPECT_EQ(start.CommandLine[0], L'"') << "the call writes into a copy";
    EXPECT_EQ(calls.Start.CreationFlags, static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
    EXPECT_TRUE(calls.Start.NoEnvironment);
    EXPECT_EQ(calls.Start.CurrentDirectory, c.PassedFolder);
    EXPECT_EQ(calls.Start.StartupInfo.cb, sizeof(STARTUPINFOW));
    EXPECT_EQ(calls.Start.StartupInfo.dwFlags, static_cast<DWORD>(STARTF_USESHOWWINDOW));
    EXPECT_EQ(calls.Start.StartupInfo.wShowWindow, SW_SHOW);
  }
}

}  // namespace
