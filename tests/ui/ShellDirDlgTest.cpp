// The folder dialog: its rules without the window (history, where it opens,
// deleting a tree, new names, the INI section), then the dialog driven from
// inside its modal loop over the prefix's shell namespace, and its pictures.
#include "ui/ShellDirDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "archive/SelectDlg.h"
#include "foundation/LangUtils.h"
#include "foundation/WinShell.h"
#include "platform/Catalog.h"
#include "platform/MemIniFile.h"
#include "platform/Themes.h"
#include "tests/support/AccessibleName.h"
#include "tests/support/FormDriver.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestSupport.h"
#include "ui/ShowMessageDlg.h"

namespace {

namespace fs = std::filesystem;

// gtest's printer quotes and escapes the wide string, so it can be streamed into a narrow failure
// message.
std::string Text(const std::wstring& S) { return testing::PrintToString(S); }

// Reparse points as a system with junctions shows them: the folders named
// here are links; removing one takes the link away (here: moves the folder
// that stands for its target's view elsewhere) and never its target.
// Network folders named here exist.
class TFakeFolders : public IFolderSystem {
public:
  // Paths are matched by exact string, so a test must name a link or share exactly as the code
  // under test passes it.
  std::set<std::wstring> Links, Network;
  std::vector<std::wstring> Removed;
  // The folder where removed links are moved, one numbered subfolder per removal.
  std::wstring Parking;
  bool IsReparsePoint(const std::wstring& Path, DWORD) override { return Links.count(Path) > 0; }
  bool RemoveLink(const std::wstring& Path, bool) override {
    Removed.push_back(Path);
    // Removed.size() is taken after the push, so the first removal moves to Parking\1, the second
    // to Parking\2, and so on. Success is what MoveFileW returns.
    return MoveFileW(Path.c_str(), (Parking + L"\\" + std::to_wstring(Removed.size())).c_str()) != 0;
  }
  bool NetworkFolderExists(const std::wstring& Path) override { return Network.count(Path) > 0; }
};

class DirDlgRules : public testing::Test {
protected:
  void SetUp() override {
    // Each test gets its own folder, named after the test and widened char by char (the test names
    // are ASCII). It is wiped and created again, so every run starts empty.
    Dir = test::OutputDir() + L"\\rules-" +
          std::wstring(testing::UnitTest::GetInstance()->current_test_info()->name(),
                       testing::UnitTest::GetInstance()->current_test_info()->name() +
                           strlen(testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(fs::path(Dir));
    fs::create_directories(fs::path(Dir));
    // From here on, the code under test asks the fake about links and shares. TearDown sets it
    // back to null, because Fake dies with the fixture.
    SetFolderSystem(&Fake);
  }
  void TearDown() override { SetFolderSystem(nullptr); }
  TFakeFolders Fake;
  std::wstring Dir;
};

// --- History ------------------------------------------------------------------------

TEST_F(DirDlgRules, TheHistoryKeepsFifteenPathsMostRecentFirst) {
  std::vector<std::wstring> history;
  // An empty path is ignored.
  AddDirToHistory(history, L"");
  EXPECT_TRUE(history.empty());
  for (int i = 1; i <= 15; ++i) AddDirToHistory(history, L"C:\\d" + std::to_wstring(i) + L"\\");
  ASSERT_EQ(history.size(), 15u);
  EXPECT_EQ(history.front(), L"C:\\d15\\");
  EXPECT_EQ(history.back(), L"C:\\d1\\");
  AddDirToHistory(history, L"C:\\d16\\");
  ASSERT_EQ(history.size(), 15u) << "the sixteenth drops the oldest";
  EXPECT_EQ(history.front(), L"C:\\d16\\");
  EXPECT_EQ(history.back(), L"C:\\d2\\");
  // Matching ignores letter case. The entry found moves to the top in the case given now, and the
  // old spelling is gone.
  AddDirToHistory(history, L"c:\\D5\\");
  ASSERT_EQ(history.size(), 15u);
  EXPECT_EQ(history.front(), L"c:\\D5\\") << "found again: on top in its new letter case";
  EXPECT_EQ(std::count(history.begin(), history.end(), L"C:\\d5\\"), 0);
  EXPECT_EQ(history[1], L"C:\\d16\\");
  // Removal also ignores case. A path that is not in the history changes nothing.
  RemoveDirFromHistory(history, L"C:\\D16\\");
  EXPECT_EQ(history.size(), 14u);
  EXPECT_EQ(history[1], L"C:\\d15\\");
  RemoveDirFromHistory(history, L"C:\\nothing\\");
  EXPECT_EQ(history.size(), 14u);
}

// --- Where the dialog opens ------------------------------------------------------------

TEST_F(DirDlgRules, TheStartFolderDecidesRootPathAndButton) {
  const std::wstring documents = GetDocumentsFolder();
  Fake.Network = {L"\\\\server\\share\\backup"};
  struct TCase {
    const char* Name;
    std::wstring Dir, Default;
    TStartFolder Expected;
  };
  // An empty Dir falls back to Default. A folder that does not exist, local or on the network,
  // opens Documents under the computer root. Only an existing network folder opens with the
  // network root and button.
  const TCase cases[] = {
      {"nothing: the desktop, nothing selected", L"", L"", {rfDesktop, L"", rbDesktop}},
      {"an existing folder", Dir, L"", {rfMyComputer, Dir, rbComputer}},
      {"empty: the default folder", L"", Dir, {rfMyComputer, Dir, rbComputer}},
      {"a missing folder: Documents", Dir + L"\\missing", L"", {rfMyComputer, documents, rbComputer}},
      {"an existing network folder",
       L"\\\\server\\share\\backup",
       L"",
       {rfNetwork, L"\\\\server\\share\\backup", rbNetwork}},
      {"a missing network folder", L"\\\\server\\share\\gone", L"", {rfMyComputer, documents, rbComputer}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TStartFolder start = StartFolder(c.Dir, c.Default);
    EXPECT_EQ(start.Root, c.Expected.Root);
    EXPECT_EQ(start.Path, c.Expected.Path);
    EXPECT_EQ(start.Button, c.Expected.Button);
  }
}

// --- Deleting -------------------------------------------------------------------------

TEST_F(DirDlgRules, DefinitelyDeletesATreeWithReadOnlyFilesAndCountsIt) {
  const std::wstring tree = Dir + L"\\tree";
  fs::create_directories(fs::path(tree + L"\\a\\b"));
  fs::create_directories(fs::path(tree + L"\\empty"));
  test::WriteBytes(tree + L"\\top.txt", "1");
  test::WriteBytes(tree + L"\\a\\ro.txt", "2");
  test::WriteBytes(tree + L"\\a\\b\\hidden.txt", "3");
  SetFileAttributesW((tree + L"\\a\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((tree + L"\\a\\b\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  // The read-only folder, the read-only file and the hidden system file must all go.
  SetFileAttributesW((tree + L"\\a").c_str(), FILE_ATTRIBUTE_READONLY);
  TDeleteCounts counts;
  DeleteFolderTree(tree, L"", true, counts);
  EXPECT_FALSE(fs::exists(fs::path(tree)));
  // Files counts top.txt, ro.txt and hidden.txt. Folders counts tree, a, b and empty, so the root
  // itself is counted when DelRoot removes it.
  EXPECT_EQ(counts.Files, 3u);
  EXPECT_EQ(counts.Folders, 4u);
  EXPECT_EQ(counts.Errors, 0u);

  // Without DelRoot the folder itself stays, empty.
  fs::create_directories(fs::path(tree + L"\\sub"));
  test::WriteBytes(tree + L"\\sub\\x.txt", "x");
  counts = {};
  DeleteFolderTree(tree, L"", false, counts);
  EXPECT_TRUE(fs::is_directory(fs::path(tree)));
  EXPECT_TRUE(fs::is_empty(fs::path(tree)));
  // With DelRoot false, only sub is counted as a folder; the kept root is not.
  EXPECT_EQ(counts.Files, 1u);
  EXPECT_EQ(counts.Folders, 1u);
}

TEST_F(DirDlgRules, AReparsePointIsRemovedAsALinkAndItsTargetSurvives) {
  // tree\link stands for a junction; what it shows is its target's.
  const std::wstring tree = Dir + L"\\tree", link = tree + L"\\link";
  Fake.Parking = Dir + L"\\target";
  fs::create_directories(fs::path(Fake.Parking));
  fs::create_directories(fs::path(link + L"\\deep"));
  test::WriteBytes(link + L"\\precious.txt", "keep");
  test::WriteBytes(link + L"\\deep\\more.txt", "keep too");
  test::WriteBytes(tree + L"\\own.txt", "own");
  Fake.Links = {link};
  TDeleteCounts counts;
  DeleteFolderTree(tree, L"", true, counts);
  // The link is handed to RemoveLink exactly once, and never walked into. Its files therefore
  // reappear intact in Parking\1, and they are not counted.
  EXPECT_EQ(Fake.Removed, std::vector<std::wstring>{link});
  EXPECT_EQ(test::ReadBytes(Fake.Parking + L"\\1\\precious.txt"), "keep");
  EXPECT_EQ(test::ReadBytes(Fake.Parking + L"\\1\\deep\\more.txt"), "keep too");
  EXPECT_FALSE(fs::exists(fs::path(tree)));
  EXPECT_EQ(counts.Files, 1u) << "only the tree's own file";
  EXPECT_EQ(counts.Errors, 0u);

  // The chosen folder itself a link: the link goes, nothing behind it.
  fs::create_directories(fs::path(Dir + L"\\self"));
  test::WriteBytes(Dir + L"\\self\\inside.txt", "keep");
  Fake.Links = {Dir + L"\\self"};
  counts = {};
  // Even when the chosen folder is itself a link, it is only unlinked, to Parking\2, and nothing
  // is counted.
  DeleteFolderTree(Dir + L"\\self", L"", true, counts);
  EXPECT_EQ(test::ReadBytes(Fake.Parking + L"\\2\\inside.txt"), "keep");
  EXPECT_EQ(counts.Files, 0u);
}

TEST_F(DirDlgRules, AFileThatCannotGoKeepsItsFolderAndCountsAnError) {
  const std::wstring tree = Dir + L"\\tree";
  fs::create_directories(fs::path(tree + L"\\busy"));
  test::WriteBytes(tree + L"\\busy\\open.txt", "x");
  test::WriteBytes(tree + L"\\free.txt", "y");
  // A share mode of 0 holds the file open exclusively, so it cannot be deleted. The handle is
  // closed only after DeleteFolderTree has returned.
  const HANDLE open =
      CreateFileW((tree + L"\\busy\\open.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  TDeleteCounts counts;
  DeleteFolderTree(tree, L"", true, counts);
  CloseHandle(open);
  EXPECT_TRUE(fs::exists(fs::path(tree + L"\\busy\\open.txt")));
  EXPECT_FALSE(fs::exists(fs::path(tree + L"\\free.txt")));
  // At least one error, because the failed file can also keep busy and the root from being
  // removed.
  EXPECT_GE(counts.Errors, 1u);
}

TEST_F(DirDlgRules, DrivesAndSharesAreNeverDeleted) {
  struct TCase {
    std::wstring Path;
    bool Root;
  };
  // A drive is a root with or without a backslash, and with a doubled one. A share is a root with
  // or without a trailing backslash. A bare server name and an empty path count as roots too.
  const TCase cases[] = {
      {L"C:\\", true},
      {L"C:", true},
      {L"c:\\\\", true},
      {L"\\\\server\\share", true},
      {L"\\\\server\\share\\", true},
      {L"\\\\server", true},
      {L"", true},
      {L"C:\\data", false},
      {L"\\\\server\\share\\dir", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Text(c.Path));
    EXPECT_EQ(IsDriveOrShareRoot(c.Path), c.Root);
  }
  TDeleteCounts counts;
  // A root is refused even with DelRoot false: one error, and nothing counted as deleted.
  DeleteFolderTree(L"Z:\\", L"", false, counts);
  EXPECT_EQ(counts.Errors, 1u);
  EXPECT_EQ(counts.Files + counts.Folders, 0u);
}

TEST_F(DirDlgRules, ANewFolderTakesOneValidNameOnly) {
  struct TCase {
    std::wstring Name;
    bool Valid;
  };
  // A valid name is a single path component. Separators of either kind, a drive prefix, a reserved
  // character, a trailing dot or space, "." and "..", and an empty name are all refused.
  const TCase cases[] = {
      {L"Backup", true}, {L"2024 (old)", true}, {L"..\\x", false}, {L"..", false},    {L".", false},
      {L"a\\b", false},  {L"a/b", false},       {L"C:x", false},   {L"C:\\x", false}, {L"", false},
      {L"a?", false},    {L"name.", false},     {L"name ", false}, {L"a|b", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Text(c.Name));
    EXPECT_EQ(IsValidNewFolderName(c.Name), c.Valid);
  }
}

// --- Settings -------------------------------------------------------------------------

TEST_F(DirDlgRules, TheSettingsRoundTripThroughTheirSectionAndLeaveTheRestOfTheFile) {
  const std::wstring ini = Dir + L"\\settings.ini";
  TDirDialogSettings defaults;
  defaults.Left = 77;
  defaults.DirWidth = 400;
  defaults.FileWidth = 390;
  TDirDialogSettings read = defaults;
  // Without a file, the load reports false and does not touch the values passed in.
  EXPECT_FALSE(LoadDirDialogSettings(ini, L"DirDialog", read)) << "no file: nothing read";
  EXPECT_EQ(read.Left, 77);

  test::WriteBytes(ini, test::Utf16Bytes(L"[Config]\r\nKeep=1\r\n[DirDialog]\r\nOld=gone\r\n", false));
  TDirDialogSettings saved;
  saved.History = {L"C:\\B\u00E4ckup\\", L"D:\\data\\"};
  saved.Top = 120;
  saved.Left = 230;
  saved.DirWidth = 410;
  saved.FileWidth = 300;
  saved.FileView = true;
  // Saving replaces the whole section (the stray Old key goes) but keeps [Config] and the file's
  // UTF-16LE encoding.
  SaveDirDialogSettings(ini, L"DirDialog", saved);
  read = defaults;
  ASSERT_TRUE(LoadDirDialogSettings(ini, L"DirDialog", read));
  EXPECT_EQ(read.History, saved.History);
  EXPECT_EQ(read.Top, 120);
  EXPECT_EQ(read.Left, 230);
  EXPECT_EQ(read.DirWidth, 410);
  EXPECT_EQ(read.FileWidth, 300);
  EXPECT_TRUE(read.FileView);
  const TMemIniFile file(ini);
  EXPECT_EQ(file.Encoding(), TTextEncoding::Utf16LE);
  EXPECT_EQ(file.ReadString(L"Config", L"Keep", L""), L"1");
  EXPECT_FALSE(file.ValueExists(L"DirDialog", L"Old"));
  // History entries are stored as History0, History1 and so on, in list order, so History1 holds
  // the second entry.
  EXPECT_EQ(file.ReadString(L"DirDialog", L"History1", L""), L"D:\\data\\");

  // Missing keys keep the current values; empty history entries are skipped.
  test::WriteBytes(ini, "[DirDialog]\r\nHistory0=\r\nHistory3=C:\\x\\\r\n");
  read = defaults;
  ASSERT_TRUE(LoadDirDialogSettings(ini, L"DirDialog", read));
  EXPECT_EQ(read.History, std::vector<std::wstring>{L"C:\\x\\"});
  EXPECT_EQ(read.Top, 0);
  EXPECT_EQ(read.Left, 77);
  EXPECT_EQ(read.DirWidth, 400);
  EXPECT_FALSE(read.FileView);
  // An empty section name makes the load fail.
  EXPECT_FALSE(LoadDirDialogSettings(ini, L"", read));
}

TEST_F(DirDlgRules, TheVolumeLineTellsFreeAndTotalSpace) {
  const std::wstring hint = VolumeHint(Dir);
  // For an existing folder, the hint contains " free of ". An empty path and a path on a missing
  // drive give an empty hint.
  EXPECT_NE(hint.find(L" free of "), std::wstring::npos) << Text(hint);
  EXPECT_EQ(VolumeHint(L""), L"");
  EXPECT_EQ(VolumeHint(L"Q:\\nowhere"), L"");
}

// --- The dialog --------------------------------------------------------------------------

// Runs the dialog with Action inside its loop; other modal forms (the input
// query, message boxes) go to Other. A dialog the action leaves open is
// cancelled.
class DirDlg : public DirDlgRules {
protected:
  void SetUp() override {
    DirDlgRules::SetUp();
    // Any exception the application reports is collected, and TearDown fails the test if there was
    // one.
    Application.OnException = [this](const std::wstring& Message) { Errors.push_back(Message); };
    fs::create_directories(fs::path(Dir + L"\\data\\one"));
    fs::create_directories(fs::path(Dir + L"\\home"));
  }
  void TearDown() override {
    Application.OnModalShown = nullptr;
    Application.OnException = nullptr;
    // Style and language go back to their defaults, because the screenshot test changes both for
    // the whole process.
    TStyleManager::TrySetStyle(L"Windows", false);
    UseLanguage(L"");
    EXPECT_TRUE(Errors.empty()) << Text(Errors.front());
    DirDlgRules::TearDown();
  }
  bool Run(TShellDirDialog& Dialog, std::wstring& Folder, const std::function<void(TShellDirDialog&)>& Action,
           const std::wstring& Home = L"", bool FileView = true, bool ZipAsFiles = false, bool Hidden = true) {
    // Forms are told apart by address. The dialog gets Action and is cancelled if Action left it
    // open. Any other form goes to Other when one is set, and is otherwise cancelled at once, so
    // no modal loop can hang the test.
    Application.OnModalShown = [&](TForm& Form) {
      if (&Form == &Dialog) {
        test::Activate(Form);
        Action(Dialog);
        test::CloseIfOpen(Dialog, mrCancel);
      } else if (Other) {
        Other(Form);
        test::CloseIfOpen(Form, mrCancel);
      } else {
        Form.SetModalResult(mrCancel);
      }
    };
    // The defaults show hidden objects and the file view, keep archives as folders, and give no
    // home folder. The return value is what Execute reports.
    return Dialog.Execute(L"Pick", Hidden, FileView, ZipAsFiles, Home, Folder);
  }
  std::function<void(TForm&)> Other;
  std::vector<std::wstring> Errors;
};

TEST_F(DirDlg, OkGivesTheFolderWithABackslashAndCancelKeepsIt) {
  TShellDirDialog dialog;
  std::wstring folder = Dir + L"\\data";
  bool down = false, computer = false;
  std::wstring combo;
  EXPECT_TRUE(Run(dialog, folder, [&](TShellDirDialog& D) {
    down = D.spbComputer.Down();
    computer = D.ShellTreeView.RootKind() == rfMyComputer;
    combo = D.cbxSelectedDir.Text();
    FormDriver::Click(D.btbOK);
  }));
  EXPECT_TRUE(down);
  EXPECT_TRUE(computer);
  // The path box shows the folder without a backslash. The result adds one, and the history keeps
  // it without.
  EXPECT_EQ(combo, Dir + L"\\data");
  EXPECT_EQ(folder, Dir + L"\\data\\");
  EXPECT_EQ(dialog.History(), std::vector<std::wstring>{Dir + L"\\data"});

  std::wstring kept = Dir + L"\\data";
  // Cancel returns false and leaves the caller's folder as it was.
  EXPECT_FALSE(Run(dialog, kept, [](TShellDirDialog& D) { FormDriver::Click(D.btbCancel); }));
  EXPECT_EQ(kept, Dir + L"\\data");
}

// The path box's own text is the path it holds: a screen reader names it
// by its hint.
TEST_F(DirDlg, AScreenReaderNamesThePathBoxByItsNameNotByThePath) {
  TShellDirDialog dialog;
  std::wstring folder = Dir + L"\\data";
  std::wstring path;
  std::optional<std::wstring> name;
  EXPECT_FALSE(Run(dialog, folder, [&](TShellDirDialog& D) {
    path = D.cbxSelectedDir.Text();
    name = test::AccessibleName(D.cbxSelectedDir.Handle());
    FormDriver::Click(D.btbCancel);
  }));
  EXPECT_EQ(path, Dir + L"\\data");
  EXPECT_EQ(name, L"Directory");
}

TEST_F(DirDlg, TheDialogOpensWhereTheStartTableSays) {
  Fake.Network = {L"\\\\server\\share"};
  struct TCase {
    const char* Name;
    std::wstring Start;
    TLmSpeedButton TShellDirDialog::*Down;
    TRootFolder Root;
    // Checked through the parent: a selected node with a parent lies below the root. A missing
    // start selects Documents under the computer root, while a network start selects the root
    // itself.
    bool Selected;  // a folder below the root
  };
  const TCase cases[] = {
      {"empty", L"", &TShellDirDialog::spbDesktop, rfDesktop, false},
      {"missing: Documents", Dir + L"\\missing", &TShellDirDialog::spbComputer, rfMyComputer, true},
      {"network", L"\\\\server\\share", &TShellDirDialog::spbNetwork, rfNetwork, false},
      {"existing", Dir + L"\\data\\one", &TShellDirDialog::spbComputer, rfMyComputer, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TShellDirDialog dialog;
    std::wstring folder = c.Start;
    bool down = false, selected = false;
    // rfFolder is a kind no case expects, so a hook that never runs fails the check.
    TRootFolder root = rfFolder;
    Run(dialog, folder, [&](TShellDirDialog& D) {
      down = (D.*c.Down).Down();
      root = D.ShellTreeView.RootKind();
      // The tree may put its caret on the root when it gets the focus.
      const TTreeNode* node = D.ShellTreeView.Selected();
      selected = node && node->Parent();
    });
    EXPECT_TRUE(down);
    EXPECT_EQ(root, c.Root);
    EXPECT_EQ(selected, c.Selected);
  }
}

TEST_F(DirDlg, HomeGoesToTheDefaultFolderAndLeavesTheCurrentDirectory) {
  wchar_t before[MAX_PATH] = {};
  // The process's current directory is recorded so the test can check that the Home button does
  // not change it.
  GetCurrentDirectoryW(MAX_PATH, before);
  TShellDirDialog dialog;
  std::wstring folder = Dir + L"\\data";
  std::wstring path;
  bool visible = false;
  Run(
      dialog, folder,
      [&](TShellDirDialog& D) {
        visible = D.spbHome.Visible();
        D.spbHome.Click();
        path = D.ShellTreeView.Path();
      },
      Dir + L"\\home");
  EXPECT_TRUE(visible);
  EXPECT_EQ(path, Dir + L"\\home");
  wchar_t after[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, after);
  EXPECT_EQ(std::wstring(after), std::wstring(before));

  // A default folder that is gone: an error box, and it leaves the history.
  std::wstring box;
  // Boxes are recorded and closed with no particular result.
  Other = [&](TForm& Form) { test::AnswerBox(Form, box, mrNone); };
  std::wstring gone = Dir + L"\\gone";
  fs::create_directories(fs::path(gone));
  folder = gone;
  // Choosing the folder with OK puts it on top of the history, so the check after deleting it can
  // show that the entry was dropped.
  Run(dialog, folder, [](TShellDirDialog& D) { FormDriver::Click(D.btbOK); });
  ASSERT_EQ(dialog.History().front(), gone);
  fs::remove(fs::path(gone));
  folder = Dir;
  Run(
      dialog, folder, [](TShellDirDialog& D) { D.spbHome.Click(); }, gone);
  EXPECT_EQ(box, L"Directory not found:\r\n" + gone + L"!");
  EXPECT_EQ(std::count(dialog.History().begin(), dialog.History().end(), gone), 0);

  // Without a default folder there is no home button.
  Run(dialog, folder, [&](TShellDirDialog& D) { visible = D.spbHome.Visible(); });
  EXPECT_FALSE(visible);
}

TEST_F(DirDlg, ANewFolderTakesOneNameAndRefusesOthersWithAnErrorBox) {
  struct TCase {
    std::wstring Name;
    bool Made;
  };
  const TCase cases[] = {{L"fresh", true}, {L"..\\x", false}, {L"a\\b", false}, {L"C:x", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(Text(c.Name));
    TShellDirDialog dialog;
    std::wstring box, path;
    // The new-folder question is not a box, so AnswerBox returns false and the query's edit is
    // filled in instead. An invalid name brings a box, which the first line records on the next
    // call.
    Other = [&](TForm& Form) {
      if (test::AnswerBox(Form, box, mrNone)) return;
      // The input query: the name typed, then Enter.
      const HWND edit = FindWindowExW(Form.Handle(), nullptr, L"Edit", nullptr);
      ASSERT_NE(edit, nullptr);
      SetWindowTextW(edit, c.Name.c_str());
      FormDriver::PressKey(VK_RETURN);
    };
    std::wstring folder = Dir + L"\\data";
    Run(dialog, folder, [&](TShellDirDialog& D) {
      D.spbNew.Click();
      path = D.ShellTreeView.Path();
    });
    if (c.Made) {
      EXPECT_TRUE(fs::is_directory(fs::path(Dir + L"\\data\\" + c.Name)));
      EXPECT_EQ(path, Dir + L"\\data\\" + c.Name);
      EXPECT_EQ(box, L"");
    } else {
      EXPECT_EQ(box, L"Invalid directory name:\r\n" + c.Name + L"!");
      // The ..\x case must not create Dir\x, which is data\..\x.
      EXPECT_FALSE(fs::exists(fs::path(Dir + L"\\x")));
      // After a refusal, the tree stays on data.
      EXPECT_EQ(path, Dir + L"\\data");
    }
  }
}

TEST_F(DirDlg, CtrlWithALetterPressesItsButton) {
  struct TCase {
    WORD Key;
    TLmSpeedButton TShellDirDialog::*Down;
    TRootFolder Root;
  };
  const TCase cases[] = {
      {'T', &TShellDirDialog::spbDesktop, rfDesktop},
      {'D', &TShellDirDialog::spbMyFiles, rfPersonal},
      {'W', &TShellDirDialog::spbNetwork, rfNetwork},
      {'C', &TShellDirDialog::spbComputer, rfMyComputer},
  };
  // One dialog is reused for every key. The tree is focused first, so the key goes to the dialog
  // from there.
  TShellDirDialog dialog;
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<char>(c.Key));
    std::wstring folder = Dir + L"\\data";
    bool down = false;
    TRootFolder root = rfFolder;
    Run(dialog, folder, [&](TShellDirDialog& D) {
      D.ShellTreeView.SetFocus();
      FormDriver::PressKey(c.Key, ssCtrl);
      down = (D.*c.Down).Down();
      root = D.ShellTreeView.RootKind();
    });
    EXPECT_TRUE(down);
    EXPECT_EQ(root, c.Root);
  }
  // Ctrl+U goes one folder up, Ctrl+H home.
  std::wstring folder = Dir + L"\\data\\one", up, home;
  Run(
      dialog, folder,
      [&](TShellDirDialog& D) {
        D.ShellTreeView.SetFocus();
        FormDriver::PressKey('U', ssCtrl);
        up = D.ShellTreeView.Path();
        FormDriver::PressKey('H', ssCtrl);
        home = D.ShellTreeView.Path();
      },
      Dir + L"\\home");
  EXPECT_EQ(up, Dir + L"\\data");
  EXPECT_EQ(home, Dir + L"\\home");
}

TEST_F(DirDlg, TheSettingsSurviveTheDialogInTheirSection) {
  const std::wstring ini = Dir + L"\\Recover.ini";
  test::WriteBytes(ini, "[Config]\r\nMode=1\r\n");
  {
    TShellDirDialog dialog;
    dialog.LoadFromIni(ini, L"DirDialog");
    std::wstring folder = Dir + L"\\data";
    Run(dialog, folder, [](TShellDirDialog& D) {
      FormDriver::Tick(D.cbxFiles, true);
      FormDriver::Click(D.btbOK);
    });
  }
  const TMemIniFile file(ini);
  EXPECT_EQ(file.ReadString(L"Config", L"Mode", L""), L"1");
  // The history entry is stored without a trailing backslash. Fileview records the ticked box, and
  // [Config] survives.
  EXPECT_EQ(file.ReadString(L"DirDialog", L"History0", L""), Dir + L"\\data");
  EXPECT_TRUE(file.ReadBool(L"DirDialog", L"Fileview", false));
  TShellDirDialog again;
  again.LoadFromIni(ini, L"DirDialog");
  EXPECT_EQ(again.History(), std::vector<std::wstring>{Dir + L"\\data"});
  EXPECT_TRUE(again.cbxFiles.Checked());
}

// Widths taken at 96 dpi (the file list ticked on: it goes beside the tree)
// and the dialog opened again at 144 dpi: the panels come back at the new
// DPI's size and every control keeps its room (the OK button right of the
// free-space line, not over it).
TEST_F(DirDlg, WidthsKeptAt96DpiFitTheDialogOpenedAgainAt144Dpi) {
  const std::wstring ini = Dir + L"\\Recover.ini";
  std::wstring folder = Dir + L"\\data";
  int dirWidth = 0, fileWidth = 0;
  {
    TShellDirDialog dialog;
    dialog.LoadFromIni(ini, L"DirDialog");
    Run(dialog, folder, [&](TShellDirDialog& D) {
      FormDriver::Tick(D.cbxFiles, true);
      dirWidth = D.PanelLeft.Width();
      fileWidth = D.PanelRight.Width();
      FormDriver::Click(D.btbOK);
    });
  }
  // 408 is the tree panel's width at 96 dpi with the list ticked on. A different value means the
  // list took room from the tree.
  EXPECT_EQ(dirWidth, 408) << "the list goes beside the tree, not into it";
  const TMemIniFile file(ini);
  EXPECT_EQ(file.ReadInteger(L"DirDialog", L"DirWidth", 0), dirWidth);
  EXPECT_EQ(file.ReadInteger(L"DirDialog", L"FileWidth", 0), fileWidth);

  TShellDirDialog again;
  again.ChangeDpi(144);
  again.LoadFromIni(ini, L"DirDialog");
  std::vector<test::TLayoutFinding> findings;
  Run(again, folder, [&](TShellDirDialog& D) {
    Application.ProcessMessages();
    // Each panel must come back at its saved 96-dpi width scaled to 144, within one pixel of
    // rounding.
    EXPECT_NEAR(D.PanelLeft.Width(), ScaleFrom96(dirWidth, 144), 1);
    EXPECT_NEAR(D.PanelRight.Width(), ScaleFrom96(fileWidth, 144), 1);
    findings = test::CheckLayout(D.Handle());
    test::SaveScreenshot(L"shelldirdlg-reopened-144");
    FormDriver::Click(D.btbOK);
  });
  // The layout findings are reported outside the dialog, one failure each, naming the control.
  for (const test::TLayoutFinding& f : findings)
    ADD_FAILURE() << Text(test::LayoutFindingKindName(f.Kind)) << " " << Text(f.Control) << ": " << Text(f.Details);
  // Kept again in 96-dpi units.
  const TMemIniFile after(ini);
  // After closing at 144 dpi, the width is written back in 96-dpi units, within one pixel.
  EXPECT_NEAR(after.ReadInteger(L"DirDialog", L"DirWidth", 0), dirWidth, 1);
}

TEST_F(DirDlg, WithoutFileViewTheBoxIsHiddenAndTheFormOnlyAsWideAsTheTree) {
  TShellDirDialog dialog;
  std::wstring folder = Dir + L"\\data";
  bool box = true;
  int client = 0, left = 0;
  Run(
      dialog, folder,
      [&](TShellDirDialog& D) {
        box = D.cbxFiles.Visible();
        client = D.ClientWidth();
        left = D.PanelLeft.Width();
      },
      L"", false);
  EXPECT_FALSE(box);
  // Without the file view, the box is hidden and the form's client area is exactly the tree panel.
  EXPECT_EQ(client, left);
}

TEST_F(DirDlg, DeletingFromTheTreesMenuCountsWhatWentAndRefusesADrive) {
  const std::wstring tree = Dir + L"\\data\\old";
  fs::create_directories(fs::path(tree + L"\\sub"));
  test::WriteBytes(tree + L"\\ro.txt", "x");
  test::WriteBytes(tree + L"\\sub\\y.txt", "y");
  SetFileAttributesW((tree + L"\\ro.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  struct TCase {
    const char* Name;
    std::wstring Folder;
    bool Ask;
    std::wstring Box;
  };
  // The tree holds two folders (old and sub) and two files, the read-only one included. A drive is
  // refused before any question is asked.
  const TCase cases[] = {
      {"Definitely", tree, true, L"2 directories with 2 files deleted!"},
      {"a drive", L"C:\\", false, L"A drive or network share cannot be deleted:\r\nC:\\!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TShellDirDialog dialog;
    std::wstring box;
    bool asked = false;
    Other = [&](TForm& Form) {
      if (test::AnswerBox(Form, box, mrNone)) return;
      // The deletion question is answered with its first button.
      if (auto* select = dynamic_cast<TSelectDialog*>(&Form)) {
        asked = true;
        FormDriver::Click(select->Button(0));
      }
    };
    std::wstring folder = c.Folder;
    Run(dialog, folder, [&](TShellDirDialog& D) {
      ASSERT_EQ(D.ShellTreeView.Path(), c.Folder);
      // Item 1 of the tree's popup menu is the delete command. The start folder is checked first,
      // so the command acts on the intended folder.
      FormDriver::ChooseMenuItem(D.PopupMenu, *D.PopupMenu.Items().Items(1));
    });
    EXPECT_EQ(asked, c.Ask);
    EXPECT_EQ(box, c.Box);
  }
  EXPECT_FALSE(fs::exists(fs::path(tree)));
  // The sibling folder one survives the deletion.
  EXPECT_TRUE(fs::exists(fs::path(Dir + L"\\data\\one")));
}

TEST_F(DirDlg, ZipArchivesAreFoldersOfTheTreeOrFilesOfTheListAndHiddenOnesShowWhenAsked) {
  test::WriteBytes(Dir + L"\\data\\backup.zip", "not read here");
  fs::create_directories(fs::path(Dir + L"\\data\\secret"));
  SetFileAttributesW((Dir + L"\\data\\secret").c_str(), FILE_ATTRIBUTE_HIDDEN);
  struct TCase {
    const char* Name;
    bool ZipAsFiles, Hidden;
    std::vector<std::wstring> Tree, List;
  };
  // Without ZipAsFiles, the archive is a folder of the tree. With it, the archive moves to the
  // list, which shows files only, never one or secret. With hidden objects off, secret is gone
  // from the tree.
  const TCase cases[] = {
      {"archives as folders", false, true, {L"backup.zip", L"one", L"secret"}, {}},
      {"archives as files", true, true, {L"one", L"secret"}, {L"backup.zip"}},
      {"without hidden objects", true, false, {L"one"}, {L"backup.zip"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TShellDirDialog dialog;
    dialog.cbxFiles.SetChecked(true);
    std::vector<std::wstring> tree, list;
    std::wstring folder = Dir + L"\\data";
    Run(
        dialog, folder,
        [&](TShellDirDialog& D) {
          TTreeNode* node = D.ShellTreeView.Selected();
          ASSERT_NE(node, nullptr);
          // Expands one level so the selected node's children exist before they are read.
          node->Expand(false);
          for (int i = 0; i < node->Count(); ++i) tree.push_back(node->Item(i)->Text());
          for (int i = 0; i < D.ShellListView.ItemCount(); ++i)
            list.push_back(D.ShellListView.Folders(i)->DisplayName());
        },
        L"", true, c.ZipAsFiles, c.Hidden);
    EXPECT_EQ(tree, c.Tree);
    EXPECT_EQ(list, c.List);
  }
}

TEST_F(DirDlg, EnterEndsARenameInPlaceAndGivesOkOnlyForAFolderThatExists) {
  TShellDirDialog dialog;
  std::wstring folder = Dir + L"\\data\\one";
  TModalResult afterRename = mrNone;
  std::wstring path;
  Run(dialog, folder, [&](TShellDirDialog& D) {
    D.ShellTreeView.SetFocus();
    // TVM_EDITLABELW starts a label edit on the selected node and returns its edit control.
    const HWND edit = reinterpret_cast<HWND>(SendMessageW(
        D.ShellTreeView.Handle(), TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(D.ShellTreeView.Selected()->ItemId())));
    ASSERT_NE(edit, nullptr);
    SetWindowTextW(edit, L"two");
    FormDriver::PressKey(VK_RETURN);
    Application.ProcessMessages();
    afterRename = D.ModalResult();
    path = D.ShellTreeView.Path();
  });
  // Enter only ends the rename: the dialog stays open, and the tree follows the renamed folder on
  // disk.
  EXPECT_EQ(afterRename, mrNone) << "the dialog stays open";
  EXPECT_EQ(path, Dir + L"\\data\\two");
  EXPECT_TRUE(fs::is_directory(fs::path(Dir + L"\\data\\two")));

  // A typed path that does not exist: Enter does not give it as chosen.
  folder = Dir + L"\\data";
  bool ok = true;
  const bool result = Run(dialog, folder, [&](TShellDirDialog& D) {
    FormDriver::Type(D.cbxSelectedDir, L"x");
    // A typed path that does not exist disables OK. Enter then ends nothing, and the dialog is
    // cancelled, so Execute returns false and the folder is unchanged.
    ok = D.btbOK.Enabled();
    FormDriver::PressKey(VK_RETURN);
    Application.ProcessMessages();
  });
  EXPECT_FALSE(ok);
  EXPECT_FALSE(result);
  EXPECT_EQ(folder, Dir + L"\\data");
}

TEST_F(DirDlg, ScreenshotsWithTheFileListInBothStylesAtTwoDpisInEnglishAndGerman) {
  fs::create_directories(fs::path(Dir + L"\\data\\Documents 2024"));
  for (const wchar_t* name : {L"report.docx", L"photo.jpg", L"notes.txt", L"backup.zip"})
    test::WriteBytes(Dir + L"\\data\\" + name, "content");
  int saved = 0;
  for (const bool german : {false, true}) {
    if (german) {
      const std::wstring cfg = test::OutputDir() + L"\\cfg";
      fs::create_directories(fs::path(cfg));
      // From here on, the dialogs run in German. TearDown restores the language afterward.
      InitLanguage(cfg, L"Corvane.cfg", {L"Units"}, {L"/lang:de"});
    }
    for (const std::wstring style : {L"Windows", L"Windows10 Dark"}) {
      ASSERT_TRUE(TStyleManager::TrySetStyle(style, false));
      for (const int dpi : {96, 144}) {
        const std::wstring name = std::wstring(L"shelldirdlg-") + (style == L"Windows" ? L"default-" : L"dark-") +
                                  std::to_wstring(dpi) + (german ? L"-de" : L"-en");
        TShellDirDialog dialog;
        dialog.cbxFiles.SetChecked(true);
        dialog.ChangeDpi(dpi);
        std::wstring folder = Dir + L"\\data";
        Run(
            dialog, folder,
            [&](TShellDirDialog& D) {
              // Ten rounds of message pumping with short sleeps give the shell list time to fill
              // before the picture is taken.
              for (int i = 0; i < 10; ++i) {
                Application.ProcessMessages();
                Sleep(10);
              }
              EXPECT_TRUE(D.ShellListView.Visible());
              if (!test::SaveScreenshot(name).empty()) ++saved;
            },
            Dir + L"\\home");
      }
    }
  }
  // 8 pictures: two languages, two styles and two DPIs.
  EXPECT_EQ(saved, 8);
}

}  // namespace
