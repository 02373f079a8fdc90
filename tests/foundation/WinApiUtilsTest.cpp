#include "foundation/WinApiUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/StringUtils.h"
#include "foundation/SystemInfo.h"
#include "tests/support/TestSupport.h"

namespace {

std::wstring SelfPath() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

std::wstring FileNameOf(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

TEST(WinApiUtils, NamesAndFolders) {
  EXPECT_FALSE(GetCurrentUserName().empty());
  EXPECT_FALSE(GetLocalComputerName().empty());
  const std::wstring sam = GetSamUserName();
  EXPECT_NE(sam.find(GetCurrentUserName()), std::wstring::npos) << testing::PrintToString(sam);
  EXPECT_EQ(GetWindowsFolder().size(), std::wstring(L"C:\\windows").size());
  const std::wstring temp = GetTempFolder();
  ASSERT_FALSE(temp.empty());
  EXPECT_EQ(temp.back(), L'\\');
  EXPECT_FALSE(GetAllUsersFolder().empty());
}

TEST(WinApiUtils, PublicFolderIsEmptyWhenTheVariableIsUndefined) {
  wchar_t saved[1024];
  DWORD n = GetEnvironmentVariableW(L"PUBLIC", saved, 1024);
  SetEnvironmentVariableW(L"PUBLIC", L"C:\\Users\\Public");
  EXPECT_EQ(GetPublicFolder(), L"C:\\Users\\Public");
  SetEnvironmentVariableW(L"PUBLIC", nullptr);
  EXPECT_EQ(GetPublicFolder(), L"");
  SetEnvironmentVariableW(L"PUBLIC", n ? saved : nullptr);
}

TEST(WinApiUtils, VersionsAndBitness) {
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

  const std::wstring plain = test::OutputDir() + L"\\no-resource.txt";
  std::ofstream(std::filesystem::path(plain)) << "text";
  EXPECT_FALSE(ReadFileVersionInfo(plain, info));
  EXPECT_EQ(GetShortFileVersion(plain, L"unknown"), L"unknown");
  EXPECT_EQ(GetShortFileVersion(test::OutputDir() + L"\\missing.exe", L"unknown"), L"unknown");
}

TEST(WinApiUtils, ProcessesByNameAndPath) {
  const std::wstring self = SelfPath();
  EXPECT_TRUE(SameFileName(GetProcessImageName(GetCurrentProcessId()), self));
  EXPECT_EQ(GetProcessImageName(0), L"");
  EXPECT_TRUE(IsProcessRunning(FileNameOf(self), false));
  EXPECT_TRUE(IsProcessRunning(UpperCase(FileNameOf(self)), false));
  EXPECT_FALSE(IsProcessRunning(self, false));  // by name, a folder in front never matches
  EXPECT_TRUE(IsProcessRunning(self, true));
  EXPECT_FALSE(IsProcessRunning(L"no-such-program-here.exe", false));
}

TEST(WinApiUtils, DataStreamSearchReportsFailureWithoutAHandle) {
  // Wine keeps no alternate streams; Windows lists at least "::$DATA".
  const std::wstring file = test::OutputDir() + L"\\streams.txt";
  std::ofstream(std::filesystem::path(file)) << "data";
  TWin32FindStream stream;
  stream.Name = L"stale";
  DWORD result = FindFirstDataStream(file, stream);
  if (result == 0) {
    EXPECT_EQ(stream.Name, L"::$DATA");
    EXPECT_EQ(stream.Size, 4);
    EXPECT_NE(FindNextDataStream(stream), 0u);
    FindClose(stream.FindHandle);
  } else {
    EXPECT_EQ(stream.FindHandle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(stream.Name, L"");
  }
  EXPECT_NE(FindFirstDataStream(test::OutputDir() + L"\\missing.txt", stream), 0u);
  EXPECT_EQ(stream.FindHandle, INVALID_HANDLE_VALUE);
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
  EXPECT_TRUE(IsWine());  // these tests run under Wine
  EXPECT_FALSE(IsScreenReaderActive());  // the test prefix turns it off
  EXPECT_FALSE(DestroyShutdownBlockReason(nullptr));
}

}  // namespace
