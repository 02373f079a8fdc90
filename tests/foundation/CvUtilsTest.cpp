/*
 * Tests the settings helpers: the settings-folder path read from the per-user registry key, the
 * user folders, where the engine program is looked up, seeding and migrating a settings file, and
 * which folder receives logs. The Settings fixture deletes the suite's registry key before and
 * after every test. It does this under the current user and in both the 64-bit and 32-bit views of
 * the local machine, so each test starts from nothing and writes only the values it needs through
 * SetRegText. Tests that change process-wide state (current directory, PrgPath, lookup options,
 * global settings) put it back after the call under test.
 */
#include "foundation/CvUtils.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "foundation/BuConsts.h"
#include "foundation/InitProg.h"
#include "foundation/StringUtils.h"
#include "platform/Handles.h"
#include "tests/support/TestSupport.h"

namespace {

using test::Exists;
using test::ReadBytes;
using test::WriteBytes;

// Creates or opens the suite's key under root in the given view (0 is the process's default view)
// and stores value as REG_SZ. The byte count includes the terminating null, so an empty string is
// stored as a single wide null. ASSERT_EQ in a void helper only returns from the helper, so the
// calling test goes on after a failed create.
void SetRegText(HKEY root, REGSAM view, const wchar_t* name, const std::wstring& value) {
  TRegKey key;
  ASSERT_EQ(RegCreateKeyExW(root, CvRegKey, 0, nullptr, 0, KEY_WRITE | view, nullptr, &key, nullptr), ERROR_SUCCESS);
  RegSetValueExW(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Passing the view explicitly lets Clean remove the key from each local-machine view separately; a
// missing key is not an error here.
void DeleteRegKey(HKEY root, REGSAM view) { RegDeleteKeyExW(root, CvRegKey, view, 0); }

// Every test starts and ends without the suite's registry keys.
class Settings : public testing::Test {
protected:
  void SetUp() override { Clean(); }
  void TearDown() override { Clean(); }
  // Also called between table cases in the maintenance lookup test, so values written for one case
  // never reach the next.
  static void Clean() {
    DeleteRegKey(HKEY_CURRENT_USER, 0);
    DeleteRegKey(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY);
    DeleteRegKey(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY);
  }
};

TEST_F(Settings, IniPathComesFromTheRegistryOrTheDefault) {
  // With no key at all, the argument comes back unchanged.
  EXPECT_EQ(ReadIniPathSetting(L"Corvane6\\"), L"Corvane6\\");
  SetRegText(HKEY_CURRENT_USER, 0, CvRegIniPath, L"D:\\Settings\\");
  EXPECT_EQ(ReadIniPathSetting(L"Corvane6\\"), L"D:\\Settings\\");
  // An empty string counts as unset, so the default is returned, not an empty path.
  SetRegText(HKEY_CURRENT_USER, 0, CvRegIniPath, L"");
  EXPECT_EQ(ReadIniPathSetting(L"Corvane6\\"), L"Corvane6\\");
  // A value of another type counts as missing.
  {
    TRegKey key;
    // The key already exists from the SetRegText above, so opening with KEY_WRITE succeeds and the
    // string value is replaced in place by a REG_DWORD of the same name.
    RegOpenKeyExW(HKEY_CURRENT_USER, CvRegKey, 0, KEY_WRITE, &key);
    const DWORD number = 7;
    RegSetValueExW(key.Get(), CvRegIniPath, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
  }
  EXPECT_EQ(ReadIniPathSetting(L"Corvane6\\"), L"Corvane6\\");
}

TEST_F(Settings, FoldersEndWithABackslash) {
  std::wstring app, user, prog;
  GetUserFolders(app, user, prog);
  // Only the application folder gains the default subfolder; all three results end with a
  // backslash.
  EXPECT_EQ(app, AppDataFolder() + L"\\Corvane6\\");
  EXPECT_EQ(user, DocumentsFolder() + L"\\");
  EXPECT_EQ(prog, ProgramFilesFolder() + L"\\");
  std::wstring app2, user2;
  // GetAppAndUserFolders must agree with the first two results of GetUserFolders.
  GetAppAndUserFolders(app2, user2);
  EXPECT_EQ(app2, app);
  EXPECT_EQ(user2, user);
}

TEST_F(Settings, EngineLookupOrder) {
  const std::wstring engine = test::FakeEngine();
  ASSERT_TRUE(Exists(engine));
  // Neither the current folder nor the program folder holds an engine here.
  EXPECT_EQ(FindEngineProgram(), L"");

  // The registry, 32-bit view only: found in the other view.
  SetRegText(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, CvRegProgram, engine);
  // Only the 32-bit view holds a value here, and it is still found.
  EXPECT_EQ(FindEngineProgram(), engine);
  // The process's own view wins.
  const std::wstring other = test::OutputDir() + L"\\registered\\Corvane.exe";
  CreateDirectoryW((test::OutputDir() + L"\\registered").c_str(), nullptr);
  // A second copy under another path makes the results of the two views distinguishable.
  CopyFileW(engine.c_str(), other.c_str(), FALSE);
  SetRegText(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, CvRegProgram, other);
  // With both views naming existing files, the 64-bit view's path is returned.
  EXPECT_EQ(FindEngineProgram(), other);
  // A value naming a missing file gives nothing, also when the other view has one.
  SetRegText(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, CvRegProgram, test::OutputDir() + L"\\missing\\Corvane.exe");
  // The 64-bit value names a file that does not exist, and the result is empty even though the
  // 32-bit view still names a real file.
  EXPECT_EQ(FindEngineProgram(), L"");

  // The current folder comes first, as a full path.
  const std::wstring here = test::OutputDir() + L"\\current";
  CreateDirectoryW(here.c_str(), nullptr);
  CopyFileW(engine.c_str(), (here + L"\\Corvane.exe").c_str(), FALSE);
  wchar_t saved[MAX_PATH];
  // The working directory is saved and restored before the expectation, so a failing check cannot
  // leave later tests running in the engine's folder.
  GetCurrentDirectoryW(MAX_PATH, saved);
  SetCurrentDirectoryW(here.c_str());
  const std::wstring found = FindEngineProgram();
  SetCurrentDirectoryW(saved);
  // The found path is compared as a file name through SameFileName, not as an exact string.
  EXPECT_TRUE(SameFileName(found, here + L"\\Corvane.exe")) << testing::PrintToString(found);
}

// The maintenance tools look in the program folder and then in the
// registry's own view alone; the current folder and the other view do not
// count.
TEST_F(Settings, TheMaintenanceLookupTakesTheProgramFolderThenTheRegistrysOwnView) {
  const std::wstring engine = test::FakeEngine();
  const std::wstring dir = test::OutputDir() + L"\\maintenance-lookup\\";
  const std::wstring empty = dir + L"empty\\", program = dir + L"program\\", current = dir + L"current\\",
                     registered = dir + L"registered\\";
  CreateDirectoryW(dir.c_str(), nullptr);
  for (const std::wstring& folder : {empty, program, current, registered}) {
    CreateDirectoryW(folder.c_str(), nullptr);
    if (folder != empty) CopyFileW(engine.c_str(), (folder + L"Corvane.exe").c_str(), FALSE);
  }
  // Bit flags combined in Where say which places hold an engine for a case. missingInOwnView
  // writes a 64-bit value naming a file in the empty folder, where nothing was copied.
  enum { inProgramFolder = 1, inCurrentFolder = 2, inOwnView = 4, inOtherView = 8, missingInOwnView = 16 };
  const struct {
    const char* Name;
    int Where;
    std::wstring Expected;
  } cases[] = {
      {"nowhere", 0, L""},
      {"the current folder does not count", inCurrentFolder, L""},
      {"the other registry view does not count", inOtherView, L""},
      {"the registry's own view", inOwnView | inOtherView, registered + L"Corvane.exe"},
      {"the own view naming a missing file", missingInOwnView | inOtherView, L""},
      {"the program folder first", inProgramFolder | inCurrentFolder | inOwnView, program + L"Corvane.exe"},
  };
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  // Both lookup options are off for the whole loop; the previous options are kept and restored
  // after it.
  const TEngineLookupOptions before = SetEngineLookupOptions({.CurrentFolder = false, .OtherRegistryView = false});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Clears the registry values that the previous case wrote.
    Clean();
    if (c.Where & inOwnView) SetRegText(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, CvRegProgram, registered + L"Corvane.exe");
    if (c.Where & missingInOwnView)
      SetRegText(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY, CvRegProgram, empty + L"Corvane.exe");
    if (c.Where & inOtherView)
      SetRegText(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY, CvRegProgram, registered + L"Corvane.exe");
    // Cases without a current-folder engine run in the empty folder, so an engine in the real
    // working directory cannot be found.
    SetCurrentDirectoryW((c.Where & inCurrentFolder ? current : empty).c_str());
    // std::exchange installs the case's program folder and returns the old PrgPath, which is put
    // back right after the lookup.
    const std::wstring savedPrgPath = std::exchange(PrgPath, c.Where & inProgramFolder ? program : empty);
    const std::wstring found = FindEngineProgram();
    PrgPath = savedPrgPath;
    SetCurrentDirectoryW(saved);
    EXPECT_EQ(found, c.Expected);
  }
  SetEngineLookupOptions(before);
}

TEST_F(Settings, SeedingAndMigration) {
  const std::wstring defaultDir = AppDataFolder() + L"\\Corvane6";
  CreateDirectoryW(defaultDir.c_str(), nullptr);
  const std::wstring name = L"CvSeedProbe.ini";
  const std::wstring defaultFile = defaultDir + L"\\" + name;
  const std::wstring other = test::OutputDir() + L"\\seed";
  CreateDirectoryW(other.c_str(), nullptr);
  const std::wstring target = other + L"\\" + name;
  DeleteFileW(target.c_str());

  // The default folder's own file: nothing to do.
  EXPECT_TRUE(CopyDefaultSettingsFile(defaultFile));
  // No default file yet: nothing to seed from, so the previous version's file is taken.
  DeleteFileW(defaultFile.c_str());
  // The default file was just deleted, so there is nothing to copy and the call returns false; the
  // target does not exist yet.
  EXPECT_FALSE(CopyDefaultSettingsFile(target));
  const std::wstring base = test::OutputDir() + L"\\roaming";
  // base stands in for the roaming folder, so the previous version's subfolder is made under the
  // test output.
  CreateDirectoryW(base.c_str(), nullptr);
  CreateDirectoryW((base + L"\\Corvane5").c_str(), nullptr);
  WriteBytes(base + L"\\Corvane5\\" + name, "[Old]\r\n");
  MigrateSettingsFile(base, target);
  EXPECT_EQ(ReadBytes(target), "[Old]\r\n");
  // An existing file is neither seeded nor migrated over.
  WriteBytes(defaultFile, "[Default]\r\n");
  // The target now exists, so seeding returns false and does not overwrite it even though a
  // default file is present.
  EXPECT_FALSE(CopyDefaultSettingsFile(target));
  WriteBytes(base + L"\\Corvane5\\" + name, "[Older]\r\n");
  MigrateSettingsFile(base, target);
  // Migration also leaves the existing target alone, though the old file's content changed.
  EXPECT_EQ(ReadBytes(target), "[Old]\r\n");
  // A missing file is seeded from the default folder.
  DeleteFileW(target.c_str());
  EXPECT_TRUE(CopyDefaultSettingsFile(target));
  EXPECT_EQ(ReadBytes(target), "[Default]\r\n");

  // A copy that cannot be made leaves no file behind and raises nothing.
  const std::wstring unreachable = other + L"\\no-such-folder\\" + name;
  // The copy fails because the folder is missing, yet the call returns true.
  // CopyDefaultSettingsFile is true for the default file itself, a made copy and an impossible
  // copy, and false when there is no default or the target exists.
  EXPECT_TRUE(CopyDefaultSettingsFile(unreachable));
  EXPECT_FALSE(Exists(unreachable));
  EXPECT_FALSE(Exists(other + L"\\no-such-folder"));
  // Removes the probe file from the real application-data folder.
  DeleteFileW(defaultFile.c_str());
}

TEST_F(Settings, LogFolder) {
  const std::wstring savedLog = EngineSettings.Directories.LogDir, savedSettings = SettingsFolder;
  EngineSettings.Directories.LogDir.clear();
  SettingsFolder.clear();
  // Both sources are empty, so the fallback is the application-data folder plus a backslash.
  EXPECT_EQ(GetLogFolder(), AppDataFolder() + L"\\");
  SettingsFolder = L"C:\\Settings";
  // A settings folder without a trailing backslash gets one.
  EXPECT_EQ(GetLogFolder(), L"C:\\Settings\\");
  EngineSettings.Directories.LogDir = L"D:\\Logs\\";
  // LogDir takes precedence over SettingsFolder and is used as given.
  EXPECT_EQ(GetLogFolder(), L"D:\\Logs\\");
  EngineSettings.Directories.LogDir = savedLog;
  SettingsFolder = savedSettings;
}

}  // namespace

namespace {

TEST(KeyModeOfPassword, ByLength) {
  const struct {
    const wchar_t* password;
    int mode;
  } cases[] = {{L"", 0}, {L"a", 1}, {L"123456789012345", 1}, {L"1234567890123456", 3}, {L"\u00e4\u00f6\u00fc", 1}};
  // Length decides: empty gives 0, up to 15 characters give 1, 16 give 3, and three non-ASCII
  // characters count as a short password.
  for (const auto& c : cases) EXPECT_EQ(KeyModeOfPassword(c.password), c.mode) << c.password;
}

}  // namespace
