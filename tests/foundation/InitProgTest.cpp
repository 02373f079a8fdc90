/*
 * Tests the program-information globals and helpers: PrgPath and PrgName of the running test
 * executable, version-text shortening, name, version and date taken from a version resource or
 * from fallbacks, and the standard folders. SetUp selects the default language so texts such as
 * "Version" stay untranslated. TearDown resets VersInfo, which InitProgramInfoParts fills. Dates
 * are checked against one formatted by calling the system directly.
 */
#include "foundation/InitProg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Catalog.h"
#include "platform/DateTimeFormat.h"
#include "tests/support/TestSupport.h"

namespace {

std::wstring SelfPath() {
  wchar_t path[MAX_PATH];
  // n is the number of characters written, so the string is exactly the executable's path.
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::wstring(path, n);
}

// The short date of a file's last-write time as the system writes it.
std::wstring SystemShortDate(const std::wstring& file) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  SYSTEMTIME utc{}, local{};
  if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data) ||
      !FileTimeToSystemTime(&data.ftLastWriteTime, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return L"?";
  wchar_t text[100];
  return GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &local, nullptr, text, 100) > 0 ? text : L"?";
}

class InitProg : public testing::Test {
protected:
  void SetUp() override { UseLanguage(L""); }
  void TearDown() override { VersInfo = TFileVersionInfo{}; }
};

TEST_F(InitProg, ProgramPathAndName) {
  const std::wstring self = SelfPath();
  // PrgPath is the executable's folder, including the trailing backslash.
  EXPECT_EQ(PrgPath, self.substr(0, self.rfind(L'\\') + 1));
  EXPECT_EQ(PrgName, L"language_test");
}

TEST_F(InitProg, ShortVersionText) {
  const struct {
    const wchar_t* Version;
    int Count;
    const wchar_t* Expected;
  } cases[] = {
      {L"6.3.4.0", 3, L"Version 6.3.4"}, {L"6.3.4.0", 5, L"Version 6.3.4.0"}, {L"6.3.4.0", 4, L"Version 6.3.4.0"},
      {L"6.3.4.0", 1, L"Version 6"},     {L"6.3.4.0", 0, L"Version 6"},       {L"7", 3, L"Version 7"},
      {L"", 2, L"Version "},             {L"1..2", 2, L"Version 1."},
  };
  // The first Count dot-separated parts are kept. A count above the number of parts keeps them
  // all, 0 behaves like 1, empty input leaves "Version ", and "1..2" with 2 gives "1." because the
  // empty middle part counts.
  for (const auto& c : cases)
    EXPECT_EQ(ShortVersionText(c.Version, c.Count), c.Expected) << testing::PrintToString(std::wstring(c.Version)) << " " << c.Count;
}

// The running test program has a version resource (6.0.0.0, internal name
// language_test).
TEST_F(InitProg, ProgramInfoFromTheVersionResource) {
  std::wstring name, version, date, title, date2;
  // The resource exists, so the fallback name and version are ignored. Three parts give " (Version
  // 6.0.0)" with a leading space and parentheses.
  InitProgramInfoParts(L"Fallback", L"9.9.9.9", L"(c) nobody", 3, name, version, date);
  EXPECT_EQ(name, L"language_test");
  EXPECT_EQ(version, L" (Version 6.0.0)");
  EXPECT_EQ(VersInfo.Comments, L"Version 6.0.0");
  EXPECT_EQ(VersInfo.Version, L"6.0.0.0");
  EXPECT_EQ(VersInfo.Company, L"Corvane");
  EXPECT_EQ(date, SystemShortDate(SelfPath()));
  EXPECT_EQ(ProgramVersionText(2, L"1.0"), L"Version 6.0");
  // InitProgramInfo joins name and version into one title, here with four parts.
  InitProgramInfo(L"Fallback", L"9.9.9.9", L"(c) nobody", 4, title, date2);
  EXPECT_EQ(title, L"language_test (Version 6.0.0.0)");
  EXPECT_EQ(date2, date);
}

// A program without a version resource takes the names it was given; the
// date is the file's own, in the user's short date format.
TEST_F(InitProg, ProgramInfoWithoutVersionResource) {
  const std::wstring file = test::OutputDir() + L"\\no-resource.exe";
  // The file's bytes are not an executable, so it has no version resource.
  std::ofstream(std::filesystem::path(file), std::ios::binary) << "not a program";
  SYSTEMTIME local{};
  local.wYear = 2021;
  local.wMonth = 2;
  local.wDay = 3;
  local.wHour = 12;
  SYSTEMTIME utc{};
  FILETIME ft{};
  // The wanted local time is converted to UTC because SetFileTime takes UTC file times; the date
  // is read back in local time.
  ASSERT_TRUE(TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc));
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
  HANDLE h = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &ft));
  CloseHandle(h);

  std::wstring name, version, date;
  InitProgDetail::InitProgramInfoParts(file, L"CorvaneTest", L"1.2.3.4", L"(c) 2026 Corvane", 3, name, version, date);
  EXPECT_EQ(name, L"CorvaneTest");
  EXPECT_EQ(version, L" (Version 1.2.3)");
  EXPECT_EQ(VersInfo.Copyright, L"(c) 2026 Corvane");
  EXPECT_EQ(date, DateToStr(local));
  EXPECT_EQ(date, SystemShortDate(file));

  InitProgDetail::InitProgramInfoParts(file, L"CorvaneTest", L"", L"", 3, name, version, date);
  // An empty fallback version yields zeros for the requested three parts.
  EXPECT_EQ(version, L" (Version 0.0.0)");

  InitProgDetail::InitProgramInfoParts(test::OutputDir() + L"\\missing.exe", L"X", L"1.0", L"", 2, name, version, date);
  EXPECT_EQ(version, L" (Version 1.0)");
  // For a file that does not exist, the version still comes from the fallback, but the date is
  // empty.
  EXPECT_EQ(date, L"");
}

TEST_F(InitProg, Folders) {
  const std::wstring appData = AppDataFolder();
  ASSERT_FALSE(appData.empty());
  // AppDataFolder has no trailing backslash; callers add their own.
  EXPECT_NE(appData.back(), L'\\');
  EXPECT_FALSE(DocumentsFolder().empty());
  wchar_t programFiles[MAX_PATH];
  ASSERT_GT(GetEnvironmentVariableW(L"ProgramFiles", programFiles, MAX_PATH), 0u);
  EXPECT_EQ(ProgramFilesFolder(), programFiles);
}

TEST_F(InitProg, AppDataSubFolder) {
  const std::wstring appData = AppDataFolder();
  const std::wstring sub = L"CorvaneLanguageTest\\deep\\er";
  const std::wstring full = appData + L"\\" + sub;
  std::filesystem::remove_all(std::filesystem::path(appData + L"\\CorvaneLanguageTest"));

  // With false the path is only computed and no folder is created.
  EXPECT_EQ(GetAppDataSubFolder(sub, false), full);
  EXPECT_EQ(GetFileAttributesW(full.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetAppDataSubFolder(sub, true), full);
  EXPECT_NE(GetFileAttributesW(full.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);

  // A file in the way: the folder cannot be made, the program folder stands in.
  std::ofstream(std::filesystem::path(appData + L"\\CorvaneLanguageTest\\blocked")) << "x";
  // A file named blocked makes creating the folder fail, so PrgPath is returned. Without creation
  // the computed path is returned regardless.
  EXPECT_EQ(GetAppDataSubFolder(L"CorvaneLanguageTest\\blocked\\sub", true), PrgPath);
  EXPECT_EQ(GetAppDataSubFolder(L"CorvaneLanguageTest\\blocked\\sub", false),
            appData + L"\\CorvaneLanguageTest\\blocked\\sub");
  std::filesystem::remove_all(std::filesystem::path(appData + L"\\CorvaneLanguageTest"));
}

}  // namespace
