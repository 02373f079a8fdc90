// CorvaneRecover.exe restoring whole directories, driven through its real
// window from this process: a backup folder started with /dir and each
// security-copy mode, and a folder inside a zip archive, checked by the
// restored files (SHA-256 and times), the restore log and the summary box.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "foundation/InitProg.h"
#include "tests/apps/recover/DirTestSupport.h"
#include "tools/driver/AppDriver.h"

namespace {

using dirtest::WriteFileAt;
using driver::TAppProcess;
using driver::TAppWindow;

// The main window's title; Start matches it as a prefix of the caption through driver::cmPrefix.
const std::wstring kCaption = L"Restore files from backup";
constexpr int Day = 46000;  // 2025-12-09
// File times around the security-copy day Day: two before it and one after it, so mode include may
// take the first two but must leave later.txt out; the fractions give each file its own time of
// day.
constexpr TDateTime Before2 = Day - 2 + 0.5, Before1 = Day - 1 + 0.25, After = Day + 1 + 0.1;

std::wstring Program() { return test::Env(L"CORVANE_RECOVER"); }
// These are the per-user log and settings files the program itself uses: SetUp deletes the log so
// WaitForLog sees only this run, and SeedSettings overwrites the settings file.
std::wstring LogName() { return AppDataFolder() + L"\\Corvane6\\CorvaneRecover.log"; }
std::wstring IniName() { return AppDataFolder() + L"\\Corvane6\\CorvaneRecover.ini"; }

int CountOf(const std::wstring& Text, const std::wstring& Part) {
  int n = 0;
  // Each search restarts one character after the last hit, so overlapping hits are counted too.
  for (size_t at = Text.find(Part); at != std::wstring::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}

// Polls every 100 ms until the log holds an "==> End" line or the timeout passes. It returns the
// last text read in either case, so a failing check can print what was written.
std::wstring WaitForLog(DWORD TimeoutMs = 30000) {
  const ULONGLONG end = GetTickCount64() + TimeoutMs;
  for (;;) {
    const std::wstring log = test::ReadUtf8File(LogName());
    if (CountOf(log, L"==> End") >= 1 || GetTickCount64() >= end) return log;
    Sleep(100);
  }
}

// The settings the window starts with: the security copies and their day.
void SeedSettings(int BakCopies) {
  std::filesystem::create_directories(std::filesystem::path(AppDataFolder() + L"\\Corvane6"));
  // BakCopies picks the security-copy radio button (0 ignore, 1 exclude, 2 include, as the cases
  // of EachSecurityCopyMode expect). BakSuffix fits the name a.txt.bak-2, and BakDate is the day
  // Day.
  const std::wstring text = L"\uFEFF[Config]\r\nMode=1\r\nSubDirs=1\r\nEmptyDirs=0\r\nBakCopies=" +
                            std::to_wstring(BakCopies) + L"\r\nBakSuffix=bak-#\r\nBakDate=" + std::to_wstring(Day) +
                            L"\r\n";
  // The wide text is written as its raw UTF-16 bytes, two per wchar_t on Windows, so the leading
  // U+FEFF becomes the little-endian byte-order mark.
  test::WriteBytes(IniName(), std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
}

class RecoverDirApp : public testing::Test {
protected:
  void SetUp() override {
    // A log left from an earlier test would already hold "==> End" and would end WaitForLog at
    // once.
    DeleteFileW(LogName().c_str());
    Backup = Dir + L"backup\\";
    std::filesystem::create_directories(std::filesystem::path(Backup + L"sub"));
    std::filesystem::create_directories(std::filesystem::path(Backup + L"emptydir"));
    // These five regular files are the "of 5" in the summaries: a.txt, its security copy
    // a.txt.bak-2, later.txt past the day, x.doc.gz and sub\b.txt. The folder emptydir holds
    // nothing.
    WriteFileAt(Backup + L"a.txt", "a, two days before", Before2);
    WriteFileAt(Backup + L"a.txt.bak-2", "a, one day before", Before1);
    WriteFileAt(Backup + L"later.txt", "after the day", After);
    WriteFileAt(Backup + L"x.doc.gz", dirtest::RawGz("x.doc", "the document"), Before1);
    WriteFileAt(Backup + L"sub\\b.txt", "b in sub", Before1);
  }
  void TearDown() override {
    // A failed assertion can return before Quit and leave the driven process open.
    if (Process && Process->Running()) Process->Terminate();
  }

  TAppWindow Start(const std::wstring& Arguments) {
    // The program path is quoted so blanks in it stay part of one argument.
    Process = std::make_unique<TAppProcess>(L"\"" + Program() + L"\" " + Arguments);
    return Process->WaitForWindow(kCaption, driver::cmPrefix);
  }
  // Restore into a new Target: "create?" answered Yes, the summary's text.
  std::wstring Restore(const TAppWindow& Main, const std::wstring& Target) {
    Main.SetText(L"cbTarget", Target);
    Main.Click(L"btRestore");
    // The first stInfo box asks whether to create the missing target; btCenter answers Yes.
    Process->WaitForControl(L"stInfo").Click(L"btCenter");
    // The summary box is told apart by its cbOption control. Its caption is returned and btCancel
    // closes it.
    const TAppWindow summary = Process->WaitForControl(L"cbOption");
    const std::wstring text = summary.Text(L"stCaption");
    summary.Click(L"btCancel");
    return text;
  }
  void Quit(const TAppWindow& Main) {
    Main.Click(L"bbQuit");
    // After the quit button the program must end with exit code 0.
    EXPECT_EQ(Process->WaitForExit(), 0u);
  }

  std::wstring Dir = dirtest::TestDir(L"recoverdirapp");
  std::wstring Backup;
  std::unique_ptr<TAppProcess> Process;
};

TEST_F(RecoverDirApp, EachSecurityCopyMode) {
  struct TCase {
    const char* Name;
    int Mode;
    const wchar_t* Radio;
    // x.doc is kept out of Files because its source is the gz; it is checked on its own below.
    std::map<std::wstring, std::string> Files;  // restored name, source file
    const wchar_t* Summary;
  } cases[] = {
      {"ignore",
       0,
       L"rbBakIgnore",
       {{L"a.txt", "a.txt"},
        {L"a.txt.bak-2", "a.txt.bak-2"},
        {L"later.txt", "later.txt"},
        {L"sub\\b.txt", "sub\\b.txt"}},
       L"5 of 5 files restored"},
      {"exclude",
       1,
       L"rbBakExclude",
       {{L"a.txt", "a.txt"}, {L"later.txt", "later.txt"}, {L"sub\\b.txt", "sub\\b.txt"}},
       L"4 of 5 files restored"},
      {"include", 2, L"rbBakUse", {{L"a.txt", "a.txt.bak-2"}, {L"sub\\b.txt", "sub\\b.txt"}}, L"3 of 5 files restored"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case starts a new process, so the settings file and the log are reset before each
    // start.
    SeedSettings(c.Mode);
    DeleteFileW(LogName().c_str());
    // The ASCII case name is widened character by character.
    const std::wstring target = Dir + L"target-" + std::wstring(c.Name, c.Name + strlen(c.Name));
    // "/path:" and the backup folder are quoted together so they form one argument.
    const TAppWindow main = Start(L"/dir \"/path:" + Backup + L"\"");
    EXPECT_TRUE(main.Ticked(L"rbDirs"));
    EXPECT_TRUE(main.Ticked(c.Radio));
    // The date picker is enabled only in mode include (2).
    EXPECT_EQ(main.Enabled(L"dtpBakDate"), c.Mode == 2);
    // With this box ticked, x.doc.gz is restored unpacked as x.doc.
    main.Tick(L"GzUnPackCB", true);
    if (c.Mode == 2) main.SaveScreenshot(L"recover-dir-page");
    EXPECT_EQ(Restore(main, target), c.Summary);
    const std::wstring log = WaitForLog();
    EXPECT_NE(log.find(c.Summary + std::wstring(L" (No errors)")), std::wstring::npos) << log.c_str();
    // Lines that begin with "  *** " are the log's error lines, and no case may write one.
    EXPECT_EQ(CountOf(log, L"  *** "), 0);

    // x.doc comes from the gz of the day before in every mode.
    EXPECT_EQ(test::FileSha256(target + L"\\x.doc"), test::Sha256Hex("the document"));
    // count starts at 1 for x.doc and grows by one for each entry of Files; for include that makes
    // 1 + 2 = 3 files expected in the target.
    size_t count = 1;
    for (const auto& [name, source] : c.Files) {
      const std::wstring from = Backup + std::wstring(source.begin(), source.end());
      EXPECT_EQ(test::FileSha256(target + L"\\" + name), test::FileSha256(from)) << name.c_str();
      EXPECT_EQ(dirtest::LocalWriteTime(target + L"\\" + name), dirtest::LocalWriteTime(from)) << name.c_str();
      ++count;
    }
    // Nothing else: the empty folder went again, the later file stays out in mode include.
    size_t files = 0;
    // Only regular files are counted, so folders such as sub add nothing.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(target)))
      files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, count);
    // The backup's emptydir must not reach the target.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(target + L"\\emptydir")));
    // Quitting here lets the next case start a new process in Process.
    Quit(main);
  }
}

TEST_F(RecoverDirApp, AFolderInsideAZipArchive) {
  using ziptest::TItem;
  const std::wstring archive = Dir + L"set.zip";
  // The directory entries "docs\\" and "docs2\\" sit beside their files, while other\c.txt has no
  // such entry.
  test::WriteBytes(archive,
                   ziptest::BuildZip({TItem("docs\\", ""), TItem("docs\\a.txt", "docs a"), TItem("docs2\\", ""),
                                      TItem("docs2\\b.txt", "docs2 b"), TItem("other\\c.txt", "other c")})
                       .Bytes);
  SeedSettings(0);
  const std::wstring target = Dir + L"target-zip";
  const TAppWindow main = Start(L"/dir");
  // The folder is given as a path inside the archive: the archive's path followed by "\docs".
  main.SetText(L"edFolder", archive + L"\\docs");
  EXPECT_EQ(Restore(main, target), L"1 of 1 files restored");
  const std::wstring log = WaitForLog();
  EXPECT_NE(log.find(L"Restore files from zip archive: " + archive), std::wstring::npos) << log.c_str();
  EXPECT_NE(log.find(L"1 of 1 files restored (No errors)"), std::wstring::npos);
  // The restored file keeps its folder docs below the target.
  EXPECT_EQ(test::FileSha256(target + L"\\docs\\a.txt"), test::Sha256Hex("docs a"));
  // Neither docs2, which begins with the same letters, nor other.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(target + L"\\docs2")));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(target + L"\\other")));
  // The entry's time: 2025-04-12 14:00 as the builder writes it.
  EXPECT_EQ(dirtest::LocalWriteTime(target + L"\\docs\\a.txt"), DosTimeToDateTime(0x5A8C7000));
  Quit(main);
}

TEST_F(RecoverDirApp, ThePreviewButtonShowsWhatARestoreWouldTakeAndRestoresNothing) {
  // Mode include (2), as in the third case of EachSecurityCopyMode.
  SeedSettings(2);
  const std::wstring target = Dir + L"target-preview";
  const TAppWindow main = Start(L"/dir \"/path:" + Backup + L"\"");
  main.Tick(L"GzUnPackCB", true);
  main.SetText(L"cbTarget", target);
  main.Click(L"bbPreviewDir");
  const TAppWindow preview = Process->WaitForControl(L"lvwFiles");
  EXPECT_EQ(preview.Caption(), L"Files selected for restore");
  // Mode include up to the day: a.txt from its security copy, x.doc from its
  // gz, b.txt in sub; the empty folder is hidden ("Only not empty").
  const std::wstring hint = preview.Text(L"lblHinweis1");
  // rfind at position 0 returns 0 only when the hint begins with the given text.
  EXPECT_EQ(hint.rfind(L"3 files totaling ", 0), 0u) << hint.c_str();
  EXPECT_NE(hint.find(L" (\u2264 "), std::wstring::npos) << hint.c_str();
  std::vector<std::wstring> rows;
  for (int i = 0; i < preview.ListCount(L"lvwFiles"); ++i) rows.push_back(preview.ListItemText(L"lvwFiles", i));
  std::vector<std::wstring> sorted = rows;
  // The rows are sorted so the check does not depend on the list's order. Besides the three files,
  // the folder rows ".\\" and ".\\sub" are listed.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::wstring>{L".\\", L".\\sub", L"a.txt", L"b.txt", L"x.doc"}));

  // "txt" is searched as "*txt*": a.txt, then b.txt, then no more.
  preview.SetText(L"edSearch", L"txt");
  std::vector<std::wstring> found;
  // After each click the loop waits until exactly one row is selected. From the second click on,
  // that row must also differ from the last one found, so a selection left over from the previous
  // search does not count. After 10 s the wait gives up and "none" is recorded.
  for (const wchar_t* button : {L"btSearch", L"btSearchNext"}) {
    preview.Click(button);
    const ULONGLONG end = GetTickCount64() + 10000;
    std::vector<int> selected;
    while ((selected = preview.ListSelected(L"lvwFiles")).size() != 1 ||
           (!found.empty() && preview.ListItemText(L"lvwFiles", selected[0]) == found.back())) {
      if (GetTickCount64() >= end) break;
      Sleep(30);
    }
    found.push_back(selected.size() == 1 ? preview.ListItemText(L"lvwFiles", selected[0]) : L"none");
  }
  EXPECT_EQ(found, (std::vector<std::wstring>{L"a.txt", L"b.txt"}));
  // A third search after b.txt finds nothing and shows a message box.
  preview.Click(L"btSearchNext");
  const TAppWindow box = Process->WaitForControl(L"stInfo");
  EXPECT_EQ(box.Text(L"stInfo"), L"No more matches found!");
  // The box is closed and gone before the dialog's OK is clicked.
  box.Close();
  box.WaitGone();
  preview.Click(L"OKBtn");
  preview.WaitGone();

  // A preview restores nothing and starts no run.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(target)));
  // There is no log either: SetUp deleted it and no run started.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(LogName())));
  Quit(main);
}

}  // namespace
