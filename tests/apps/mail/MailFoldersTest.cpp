// Where CorvaneMail finds the task folder and the mail client's data, on
// folders the test makes.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "apps/mail/MailFolders.h"
#include "files/XlFileUtils.h"
#include "foundation/WinApiUtils.h"
#include "tests/support/TestSupport.h"

namespace {

std::string Narrow(const std::wstring& S) { return std::string(S.begin(), S.end()); }

void WriteText(const std::wstring& Name, const std::string& Text) {
  const HANDLE h = CreateFileW(Name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(h, Text.data(), static_cast<DWORD>(Text.size()), &written, nullptr);
  CloseHandle(h);
}

TEST(MailFolders, TheTaskFolderFromTheSwitchTheEngineOrTheDocuments) {
  const std::wstring base = test::OutputDir() + L"\\mailfolders\\";
  const std::wstring given = base + L"given", engineJobs = base + L"engine jobs\\", docs = base + L"docs\\";
  for (const std::wstring& dir : {given, engineJobs}) XlForceDirectories(dir);
  const std::wstring engineIni = base + L"Corvane.ini", badIni = base + L"Bad.ini", noIni = base + L"none.ini";
  WriteText(engineIni, "[Config]\r\nJobDir=" + Narrow(engineJobs) + "\r\nProtDir=L:\\logs\r\n");
  WriteText(badIni, "[Config]\r\nJobDir=" + Narrow(base) + "missing\r\nProtDir=M:\\logs\r\n");
  struct TCase {
    std::wstring Given, Ini, Expected, LogDir;
  };
  const TCase cases[] = {
      {given, engineIni, given + L"\\", L""},                         // an existing folder of /taskdir wins
      {base + L"nowhere", noIni, docs + L"Corvane\\", L""},           // else the documents' Corvane folder
      {L"", engineIni, engineJobs, L"L:\\logs"},                      // or the engine's, with its log folder
      {base + L"nowhere", badIni, docs + L"Corvane\\", L"M:\\logs"},  // the engine's is missing
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Narrow(c.Given) + " / " + Narrow(c.Ini));
    std::wstring logDir;
    EXPECT_EQ(MailJobDir(c.Given, docs, c.Ini, logDir), c.Expected);
    EXPECT_EQ(logDir, c.LogDir);
  }
}

TEST(MailFolders, TheMailClientFolderUnderWineLiesInTheLinuxHome) {
  ASSERT_TRUE(IsWine());
  wchar_t home[1024] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"WINEHOMEDIR", home, 1024), 0u);
  // The harness's home lies in the build tree, not below /home.
  EXPECT_EQ(MailClientFolder().rfind(L"Z:\\home\\", 0), std::wstring::npos);
  SetEnvironmentVariableW(L"WINEHOMEDIR", L"\\??\\Z:\\srv\\users\\anna");
  EXPECT_EQ(MailClientFolder(), L"Z:\\srv\\users\\anna\\.thunderbird\\");
  SetEnvironmentVariableW(L"WINEHOMEDIR", nullptr);
  EXPECT_EQ(MailClientFolder(), L"Z:\\home\\" + GetCurrentUserName() + L"\\.thunderbird\\");
  SetEnvironmentVariableW(L"WINEHOMEDIR", home);
}

TEST(MailFolders, AProfileIsOpenWhenItsOwnFolderHoldsTheLock) {
  const std::wstring base = test::OutputDir() + L"\\maillock\\";
  const std::wstring profile = base + L"abc.default-release";
  XlForceDirectories(profile);
  DeleteFileW((profile + L"\\.parentlock").c_str());
  // A lock beside the folder is another profile's, not this one's.
  WriteText(base + L"abc.default-release.parentlock", "");
  EXPECT_FALSE(IsMailClientRunning(profile));
  WriteText(profile + L"\\.parentlock", "");
  EXPECT_TRUE(IsMailClientRunning(profile));
  EXPECT_TRUE(IsMailClientRunning(profile + L"\\"));
}

}  // namespace
