// CorvaneRecover.exe as a process of its own, driven through its real
// window by the design names of its controls: what a user does to restore
// files from a backup folder, checked by the restored files, the restore
// log and the settings file.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/InitProg.h"
#include "tests/support/TestSupport.h"
#include "tools/driver/AppDriver.h"

namespace {

using driver::TAppProcess;
using driver::TAppWindow;

const std::wstring kPassword = L"Corvane-Test-2026";
const std::wstring kCaption = L"Restore files from backup";

std::wstring Fixtures() { return test::Env(L"CORVANE_RECOVER_FIXTURES"); }
std::wstring Program() { return test::Env(L"CORVANE_RECOVER"); }
std::wstring LogName() { return AppDataFolder() + L"\\Corvane6\\CorvaneRecover.log"; }
std::wstring IniName() { return AppDataFolder() + L"\\Corvane6\\CorvaneRecover.ini"; }

// "<sha256>  <name>" lines of the fixtures' manifest.
std::map<std::wstring, std::string> Manifest() {
  std::map<std::wstring, std::string> files;
  std::wistringstream lines(test::ReadUtf8File(Fixtures() + L"\\manifest.txt"));
  for (std::wstring line; std::getline(lines, line);)
    if (line.size() > 66) files[line.substr(66)] = std::string(line.begin(), line.begin() + 64);
  return files;
}

// An empty folder of that name (Create) or none.
std::wstring FreshFolder(const std::wstring& Name, bool Create = true) {
  const std::wstring folder = test::OutputDir() + L"\\" + Name;
  std::filesystem::remove_all(std::filesystem::path(folder));
  if (Create) std::filesystem::create_directories(std::filesystem::path(folder));
  return folder;
}

int CountOf(const std::wstring& Text, const std::wstring& Part) {
  int n = 0;
  for (size_t at = Text.find(Part); at != std::wstring::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

// The log of the run, once its End line is written (two after a Stop). The
// bound only ends a test that failed: a busy machine takes long over a stop.
std::wstring WaitForLog(int EndLines, DWORD TimeoutMs = 120000) {
  const ULONGLONG end = GetTickCount64() + TimeoutMs;
  for (;;) {
    const std::wstring log = test::ReadUtf8File(LogName());
    if (CountOf(log, L"==> End") >= EndLines) return log;
    if (GetTickCount64() >= end) return log;
    Sleep(100);
  }
}

std::vector<std::wstring> SelectedNames(const TAppWindow& Main) {
  std::vector<std::wstring> names;
  for (const int index : Main.ListSelected(L"fShellListView"))
    names.push_back(Main.ListItemText(L"fShellListView", index));
  std::sort(names.begin(), names.end());
  return names;
}

class RecoverApp : public testing::Test {
protected:
  void SetUp() override { DeleteFileW(LogName().c_str()); }

  // Starts the program and waits for its window with the folder listed.
  TAppWindow Start(const std::wstring& Arguments) {
    Process = std::make_unique<TAppProcess>(L"\"" + Program() + L"\" " + Arguments);
    TAppWindow main = Process->WaitForWindow(kCaption, driver::cmPrefix);
    EXPECT_TRUE(test::WaitFor([&] { return main.ListCount(L"fShellListView") > 0; }, driver::kDefaultWait));
    return main;
  }
  void Quit(const TAppWindow& Main) {
    Main.Click(L"bbQuit");
    EXPECT_EQ(Process->WaitForExit(), 0u);
  }
  // Answers the password prompt.
  TAppWindow Password(const std::wstring& Text) {
    const TAppWindow prompt = Process->WaitForControl(L"edtPwd");
    prompt.Type(L"edtPwd", Text);
    prompt.Click(L"OKBtn");
    return prompt;
  }
  // Closes the summary that ends a run, a stopped one too, and gives its
  // text. The run writes its last log lines once the box is closed, however
  // long the box took to come.
  std::wstring CloseSummary() {
    const TAppWindow summary = Process->WaitForControl(L"cbOption");
    const std::wstring text = summary.Text(L"stCaption");
    summary.Click(L"btCancel");
    summary.WaitGone();
    return text;
  }

  std::unique_ptr<TAppProcess> Process;
};

TEST_F(RecoverApp, RestoresEveryKindFromThePreselectedFolderAndKeepsItsSettings) {
  const std::wstring backup = Fixtures() + L"\\backup";
  const std::wstring target = FreshFolder(L"restored-all", false);
  const TAppWindow main = Start(L"\"/path:" + backup + L"\" a.txt.gz notes.txt.enc");

  // The command line's files are selected, the boxes follow the folder.
  EXPECT_EQ(SelectedNames(main), (std::vector<std::wstring>{L"a.txt.gz", L"notes.txt.enc"}));
  EXPECT_TRUE(main.Ticked(L"GzUnPackCB"));
  EXPECT_TRUE(main.Ticked(L"cbDecrypt"));

  main.Tick(L"ZipUnpackCB", true);  // zip files listed as files, single ones unpacked
  main.ListSelectTexts(L"fShellListView", {L"a.txt.gz", L"photo.jpg.gze", L"notes.txt.enc", L"letter.odt.zip",
                                           L"mail.zip", L"readme.txt"});
  main.SetText(L"cbTarget", target);
  main.Click(L"btRestore");
  Process->WaitForControl(L"stInfo").Click(L"btCenter");  // "Destination directory not found - create?"
  Password(kPassword);                                    // asked once for the gze and the enc file
  const TAppWindow summary = Process->WaitForControl(L"cbOption");
  // "OK" alone: Esc and the close box end the box the same way.
  EXPECT_EQ(summary.Find(L"btChoice0"), nullptr);
  EXPECT_EQ(summary.Text(L"btCancel"), L"OK");
  summary.SaveScreenshot(L"recover-summary");
  summary.Click(L"btCancel");

  const std::wstring log = WaitForLog(1);
  for (const auto& [name, sha] : Manifest()) EXPECT_EQ(test::FileSha256(target + L"\\" + name), sha) << name.c_str();
  EXPECT_EQ(log.find(L"CorvaneRecover"), log.starts_with(L'\uFEFF') ? 1u : 0u) << "the header comes first";
  EXPECT_EQ(CountOf(log, L"Restore: "), 6);
  EXPECT_NE(log.find(L"6 of 6 files restored (No errors)"), std::wstring::npos);
  EXPECT_EQ(CountOf(log, L"==> End"), 1);
  EXPECT_EQ(CountOf(log, L"*** "), 0);
  Quit(main);

  const std::string ini = test::ReadBytes(IniName());
  ASSERT_GE(ini.size(), 2u);
  EXPECT_EQ(ini.substr(0, 2), std::string("\xFF\xFE"));
  const std::wstring text(reinterpret_cast<const wchar_t*>(ini.data() + 2), (ini.size() - 2) / 2);
  EXPECT_NE(text.find(L"[Unicode]"), std::wstring::npos);
  EXPECT_NE(text.find(L"Mode=0"), std::wstring::npos);
  EXPECT_NE(text.find(L"Target=" + target), std::wstring::npos);
  EXPECT_NE(text.find(L"Unpack=11"), std::wstring::npos);  // gz, zip and enc ticked
}

TEST_F(RecoverApp, AWrongPasswordIsAskedAgainAndTheRightOneRestores) {
  const std::wstring target = FreshFolder(L"restored-password");
  const TAppWindow main = Start(L"\"/path:" + Fixtures() + L"\\backup\" photo.jpg.gze");
  main.SetText(L"cbTarget", target);
  main.Click(L"btRestore");
  Password(L"not the password").WaitGone();
  const TAppWindow again = Process->WaitForControl(L"edtPwd");
  EXPECT_NE(again.Text(L"lblPrompt").find(L"invalid"), std::wstring::npos) << again.Text(L"lblPrompt").c_str();
  Password(kPassword);
  Process->WaitForControl(L"cbOption").Click(L"btCancel");
  WaitForLog(1);
  EXPECT_EQ(test::FileSha256(target + L"\\photo.jpg"), Manifest()[L"photo.jpg"]);
  Quit(main);
}

// One selected file that fails: its error box at once, then still the end
// of the run with the way to the log, whose count line says the same.
TEST_F(RecoverApp, ASingleFileThatFailsShowsItsErrorThenTheSummary) {
  const std::wstring target = FreshFolder(L"restored-damaged");
  const TAppWindow main = Start(L"\"/path:" + Fixtures() + L"\\damaged\" bad.txt.gz");
  main.SetText(L"cbTarget", target);
  main.Click(L"btRestore");
  const TAppWindow error = Process->WaitForControl(L"stInfo");
  EXPECT_NE(error.Text(L"stInfo").find(L"bad.txt.gz"), std::wstring::npos) << error.Text(L"stInfo").c_str();
  error.Close();
  error.WaitGone();
  const TAppWindow summary = Process->WaitForControl(L"cbOption");
  const std::wstring said = summary.Text(L"stCaption");
  EXPECT_EQ(said, L"0 of 1 files restored (1 error)");
  summary.Click(L"btCancel");
  const std::wstring log = WaitForLog(1);
  EXPECT_NE(log.find(said), std::wstring::npos) << log.c_str();
  EXPECT_EQ(CountOf(log, L"*** "), 1);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(target + L"\\bad.txt")));
  Quit(main);
}

TEST_F(RecoverApp, StopDuringALargeGzeLeavesNothingBehind) {
  const std::wstring target = FreshFolder(L"restored-stop");
  const TAppWindow main = Start(L"\"/path:" + Fixtures() + L"\\large\" big.bin.gze");
  main.SetText(L"cbTarget", target);
  main.Click(L"btRestore");
  Password(kPassword);
  // Posted behind the OK: handled as soon as the worker runs.
  main.Click(L"btRestore");
  EXPECT_EQ(CloseSummary(), L"0 of 1 files restored");
  const std::wstring log = WaitForLog(2);
  EXPECT_EQ(CountOf(log, L"==> End"), 2) << log.c_str();
  // Neither the file nor its temporary file stays in the destination.
  size_t left = 0;
  if (std::filesystem::exists(std::filesystem::path(target)))
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(target)))
      ++left;
  EXPECT_EQ(left, 0u);
  Quit(main);
}

TEST_F(RecoverApp, ClosingTheWindowDuringARunStopsItThenCloses) {
  const std::wstring target = FreshFolder(L"restored-close");
  const TAppWindow main = Start(L"\"/path:" + Fixtures() + L"\\large\" big.bin.gze");
  main.SetText(L"cbTarget", target);
  main.Click(L"btRestore");
  Password(kPassword);
  main.Close();  // posted behind the OK, as the close box would
  EXPECT_EQ(CloseSummary(), L"0 of 1 files restored");
  EXPECT_EQ(Process->WaitForExit(), 0u);
  EXPECT_EQ(CountOf(WaitForLog(2), L"==> End"), 2);
  EXPECT_TRUE(std::filesystem::is_empty(std::filesystem::path(target)));
}

TEST_F(RecoverApp, PauseHoldsTheTemporaryFileStill) {
  const std::wstring target = FreshFolder(L"restored-pause");
  const TAppWindow main = Start(L"\"/path:" + Fixtures() + L"\\large\" big.bin.gze");
  main.SetText(L"cbTarget", target);
  main.Click(L"btRestore");
  Password(kPassword);
  main.Click(L"btPause");
  Sleep(1000);
  const auto sizeOfTarget = [&] {
    uintmax_t size = 0;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(target)))
      size += entry.file_size();
    return size;
  };
  const uintmax_t first = sizeOfTarget();
  Sleep(1500);
  EXPECT_EQ(sizeOfTarget(), first);
  EXPECT_LT(first, uintmax_t{64} * 1024 * 1024);
  main.Click(L"btPause");  // continue
  Process->WaitForControl(L"cbOption", 60000).Click(L"btCancel");
  WaitForLog(1);
  EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(target + L"\\big.bin")), uintmax_t{64} * 1024 * 1024);
  Quit(main);
}

}  // namespace
