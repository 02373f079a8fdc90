// CorvaneRemove's steps without the window: the folder trees it deletes never
// take along what a link inside them points to, and the uninstaller is found
// by its name pattern.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "apps/remove/UninstallSteps.h"
#include "files/FileUtils.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

std::wstring Fresh(const std::wstring& Name) {
  const std::wstring dir = test::OutputFile(Name);
  fs::remove_all(fs::path(dir));
  fs::create_directories(fs::path(dir));
  return dir;
}

// The Linux path of a Z: path.
std::wstring OnLinux(std::wstring Path) {
  Path.erase(0, 2);
  std::replace(Path.begin(), Path.end(), L'\\', L'/');
  return Path;
}

void RunLinux(const std::wstring& Command, const std::wstring& Path, bool UntilExists) {
  test::RunAndWait(Command);
  for (int i = 0; i < 250 && test::Exists(Path) != UntilExists; ++i) Sleep(20);
}

// Wine makes no links and removes a link's target where Windows removes the
// link: the junction is a Linux link, and the double removes the link alone.
struct TLinkDouble : FileUtilsDetail::ILinkCalls {
  FileUtilsDetail::ILinkCalls* Saved = FileUtilsDetail::SetLinkCalls(this);
  ~TLinkDouble() override { FileUtilsDetail::SetLinkCalls(Saved); }
  bool RemoveLink(const std::wstring& Path, bool) override {
    RunLinux(L"Z:\\bin\\rm -f \"" + OnLinux(Path) + L"\"", Path, false);
    return !test::Exists(Path);
  }
};

TEST(UninstallSteps, AFolderTreeGoesWithoutWhatALinkInsideItPointsTo) {
  const std::wstring out = test::OutputDir();
  if (!out.starts_with(L"Z:")) GTEST_SKIP() << "needs the build tree on the Z: drive";
  const TLinkDouble links;
  const std::wstring outside = Fresh(L"link-target");
  test::WriteBytes(outside + L"\\keep.txt", "keep");
  const std::wstring tasks = Fresh(L"tasks") + L"\\";
  test::WriteBytes(tasks + L"job.buj", "job");
  RunLinux(L"Z:\\bin\\ln -s \"" + OnLinux(outside) + L"\" \"" + OnLinux(tasks + L"linked") + L"\"", tasks + L"linked",
           true);
  ASSERT_TRUE(GetFileAttributesW((tasks + L"linked").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);

  EXPECT_TRUE(DeleteFolderTree(tasks));
  EXPECT_FALSE(test::Exists(tasks));
  EXPECT_EQ(test::ReadBytes(outside + L"\\keep.txt"), "keep");
  // A folder that is not there is gone already.
  EXPECT_TRUE(DeleteFolderTree(tasks));
}

TEST(UninstallSteps, TheUninstallerIsTheSetupsUninsExe) {
  const struct {
    std::vector<std::wstring> Files;
    std::wstring Found;
  } cases[] = {
      {{L"unins000.exe"}, L"unins000.exe"},
      {{L"setup.exe", L"uninstall.exe", L"unins000.dat"}, L""},
      {{L"UNINS001.EXE"}, L"UNINS001.EXE"},
      {{}, L""},
  };
  for (const auto& c : cases) {
    const std::wstring dir = Fresh(L"program") + L"\\";
    for (const std::wstring& file : c.Files) test::WriteBytes(dir + file, "MZ");
    const std::wstring expected = c.Found.empty() ? std::wstring() : dir + c.Found;
    EXPECT_EQ(FindUninstaller(dir), expected) << testing::PrintToString(c.Files);
  }
  // A hidden or read-only one is found too.
  const std::wstring dir = Fresh(L"program-hidden") + L"\\";
  test::WriteBytes(dir + L"unins000.exe", "MZ");
  SetFileAttributesW((dir + L"unins000.exe").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(FindUninstaller(dir), dir + L"unins000.exe");
  SetFileAttributesW((dir + L"unins000.exe").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The shell's small result is told as the system's code, never as success.
TEST(UninstallSteps, AnUninstallerThatIsGoneIsNotStarted) {
  EXPECT_EQ(StartUninstaller(Fresh(L"program-gone") + L"\\unins000.exe"), unsigned{ERROR_FILE_NOT_FOUND});
}

}  // namespace
