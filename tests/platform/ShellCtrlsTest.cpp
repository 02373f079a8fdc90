// The shell tree and list over the prefix's real namespace: the roots,
// children read only when a folder opens, hidden objects, paths in and out,
// zip archives as folders (also broken and name-encrypted ones), the linked
// list, one folder up below a locked or free root, the notice of another
// folder shown, refreshing, renaming and the context menu through the shell.
#include "platform/ShellCtrls.h"

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/XlFileUtils.h"
#include "foundation/WinShell.h"
#include "platform/Handles.h"
#include "platform/Forms.h"
#include "tests/support/FormDriver.h"
#include "tests/platform/ShellZipFixtures.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// Prints a wide string through gtest's printer, so failure messages show it readably.
std::string Text(const std::wstring& S) { return testing::PrintToString(S); }

// A form with the tree on the left and the list on the right. Both controls are created with this
// form as parent once the TForm base exists. ReadOnly is false so that names can be edited in
// place, and HideSelection is false so the selection stays visible without focus.
class TShellForm : public TForm {
public:
  TShellForm() : TForm({.Caption = L"Shell", .ClientWidth = 700, .ClientHeight = 400, .Left = 20, .Top = 20}) {}
  TShellTreeView Tree{this, {.Left = 4, .Top = 4, .Width = 280, .Height = 390},
                      {.HideSelection = false, .ReadOnly = false}};
  TShellListView List{this, {.Left = 290, .Top = 4, .Width = 400, .Height = 390},
                      {.ObjectTypes = otFolders | otNonFolders, .HideSelection = false, .ReadOnly = false}};
};

// The folder every test looks at:
//   sub1\inner\, sub2\, .secret\ (hidden), a.txt, b9.txt, b10.txt,
//   h.txt (hidden), archive.zip (top.txt, docs\readme.txt, docs\deep\x.txt,
//   empty\), bad.zip (not an archive), names.zip (encrypted names).
class ShellCtrls : public testing::Test {
protected:
  // Any exception the application reports lands in Errors, which TearDown requires to be empty. A
  // test that fails this way has shown an error that it never raised itself.
  void SetUp() override {
    Application.OnException = [this](const std::wstring& Message) { Errors.push_back(Message); };
    // Each test gets its own folder named after the test. Every char of the test name is widened
    // to one wchar_t through the pointer-range constructor.
    Dir = test::OutputDir() + L"\\shell-" +
          std::wstring(testing::UnitTest::GetInstance()->current_test_info()->name(),
                       testing::UnitTest::GetInstance()->current_test_info()->name() +
                           strlen(testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The folder is removed first, so files left by an earlier run of the same test cannot change
    // what it sees.
    fs::remove_all(fs::path(Dir));
    fs::create_directories(fs::path(Dir + L"\\sub1\\inner"));
    fs::create_directories(fs::path(Dir + L"\\sub2"));
    fs::create_directories(fs::path(Dir + L"\\.secret"));
    SetFileAttributesW((Dir + L"\\.secret").c_str(), FILE_ATTRIBUTE_HIDDEN);
    for (const wchar_t* name : {L"a.txt", L"b9.txt", L"b10.txt", L"h.txt"}) test::WriteBytes(Dir + L"\\" + name, "data");
    SetFileAttributesW((Dir + L"\\h.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    // Adds archive.zip, bad.zip and names.zip as described above the class.
    WriteShellZipFixtures(Dir);
  }
  // Clears the static hook and the handler so that neither reaches the next test. The streamed
  // message is only built when the expectation fails, so front() is only called on a non-empty
  // vector.
  void TearDown() override {
    Application.OnException = nullptr;
    TPopupMenu::TrackHook = nullptr;
    EXPECT_TRUE(Errors.empty()) << Text(Errors.front());
  }

  // Reads only the children already loaded under the node; it never expands anything, which lets
  // tests see whether children were read.
  static std::vector<std::wstring> ChildNames(const TTreeNode* Node) {
    std::vector<std::wstring> names;
    for (int i = 0; i < Node->Count(); ++i) names.push_back(Node->Item(i)->Text());
    return names;
  }
  // Display names in the list's current order, one for each item.
  static std::vector<std::wstring> ListNames(const TShellListView& List) {
    std::vector<std::wstring> names;
    for (int i = 0; i < List.ItemCount(); ++i) names.push_back(List.Folders(i)->DisplayName());
    return names;
  }
  // First child whose text matches exactly, letter case included; nullptr when there is none.
  static TTreeNode* Child(const TTreeNode* Node, const std::wstring& Name) {
    for (int i = 0; i < Node->Count(); ++i)
      if (Node->Item(i)->Text() == Name) return Node->Item(i);
    return nullptr;
  }
  // The text the list shows in a cell (asked from the window, as it paints).
  static std::wstring Cell(const TShellListView& List, int Index, int Column) {
    // Fixed 260-character buffer: longer cell texts come back cut to the buffer.
    wchar_t text[260] = {};
    LVITEMW item{};
    item.iSubItem = Column;
    item.pszText = text;
    item.cchTextMax = 260;
    SendMessageW(List.Handle(), LVM_GETITEMTEXTW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item));
    return text;
  }

  // This test's own folder below the output folder, without a trailing backslash.
  std::wstring Dir;
  // Messages given to Application.OnException during the test.
  std::vector<std::wstring> Errors;
};

// --- Roots, expansion, hidden objects -------------------------------------------------

TEST_F(ShellCtrls, EachRootGivesOneTopNodeWhoseChildrenAreReadOnlyWhenOpened) {
  TShellForm form;
  struct TCase {
    const char* Name;
    std::function<bool()> Set;
    int FileSystem;  // -1: as the system has it
  };
  // Desktop and documents are file-system folders and the computer is not. The network's flag is
  // left unchecked, as it is set by the system.
  const TCase cases[] = {
      {"desktop", [&] { return form.Tree.SetRoot(rfDesktop); }, 1},
      {"computer", [&] { return form.Tree.SetRoot(rfMyComputer); }, 0},
      {"documents", [&] { return form.Tree.SetRoot(rfPersonal); }, 1},
      {"network", [&] { return form.Tree.SetRoot(rfNetwork); }, -1},
      {"a folder", [&] { return form.Tree.SetRoot(Dir); }, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(c.Set());
    ASSERT_EQ(form.Tree.TopCount(), 1);
    const TTreeNode* top = form.Tree.TopItem(0);
    EXPECT_FALSE(top->Text().empty());
    if (c.FileSystem >= 0) {
      EXPECT_EQ((form.Tree.Folder(top)->Properties() & fpFileSystem) != 0, c.FileSystem == 1);
    }
    // Each SetRoot in the loop replaces the previous root, and none of them leaves a node
    // selected.
    EXPECT_EQ(form.Tree.Selected(), nullptr) << "a new root selects nothing";
  }
  ASSERT_TRUE(form.Tree.SetRoot(Dir));
  TTreeNode* top = form.Tree.TopItem(0);
  EXPECT_EQ(form.Tree.Folder(top)->PathName(), Dir);
  // Only folders and no hidden ones: the files and .secret are left out by default.
  EXPECT_EQ(ChildNames(top), (std::vector<std::wstring>{L"sub1", L"sub2"}));
  TTreeNode* sub1 = Child(top, L"sub1");
  ASSERT_NE(sub1, nullptr);
  // A folder's children are read when it opens, not when its parent is read, so sub1 still has
  // none.
  EXPECT_EQ(sub1->Count(), 0) << "read when opened, not before";
  sub1->Expand(false);
  EXPECT_EQ(ChildNames(sub1), std::vector<std::wstring>{L"inner"});
  // Path follows the selected node, so selecting sub1 through the driver gives its full path.
  FormDriver::SelectNode(form.Tree, sub1);
  EXPECT_EQ(form.Tree.Path(), Dir + L"\\sub1");

  // The tree's pictures come from the system's list; the list shares it.
  const auto images = SendMessageW(form.Tree.Handle(), TVM_GETIMAGELIST, TVSIL_NORMAL, 0);
  EXPECT_NE(images, 0);
  // The list's small icons come from the same list handle the tree uses.
  EXPECT_EQ(SendMessageW(form.List.Handle(), LVM_GETIMAGELIST, LVSIL_SMALL, 0), images);
}

TEST_F(ShellCtrls, HiddenObjectsShowOnlyWhenAsked) {
  TShellForm form;
  form.List.SetObjectTypes(otNonFolders);
  // The same folder is read twice, first without and then with the hidden types. SetRoot after
  // SetObjectTypes reads it again with the new types.
  for (const bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    const TShellObjectTypes extra = hidden ? otHidden | otHiddenSystem : 0;
    form.Tree.SetObjectTypes(otFolders | extra);
    form.List.SetObjectTypes(otNonFolders | extra);
    ASSERT_TRUE(form.Tree.SetRoot(Dir));
    ASSERT_TRUE(form.List.SetRoot(Dir));
    const std::vector<std::wstring> folders = ChildNames(form.Tree.TopItem(0));
    EXPECT_EQ(std::count(folders.begin(), folders.end(), L".secret"), hidden ? 1 : 0);
    const std::vector<std::wstring> files = ListNames(form.List);
    EXPECT_EQ(std::count(files.begin(), files.end(), L"h.txt"), hidden ? 1 : 0);
  }
}

// --- Paths -------------------------------------------------------------------------

TEST_F(ShellCtrls, APathIsFoundBelowEveryRootThatHoldsIt) {
  TShellForm form;
  struct TCase {
    const char* Name;
    TRootFolder Root;
    std::wstring Path;
    bool Found;
    std::wstring Shown;
  };
  const std::wstring inner = Dir + L"\\sub1\\inner";
  // A trailing backslash is dropped and letter case comes back as stored on disk. The desktop
  // finds the folder too, since the computer lies below it. A path not found leaves Path empty,
  // since the fresh root selected nothing.
  const TCase cases[] = {
      {"below the computer", rfMyComputer, inner, true, inner},
      {"with a trailing backslash", rfMyComputer, inner + L"\\", true, inner},
      {"in other letter case", rfMyComputer, Dir + L"\\SUB1", true, Dir + L"\\sub1"},
      {"below the desktop", rfDesktop, inner, true, inner},
      {"a drive", rfMyComputer, L"C:\\", true, L"C:\\"},
      {"a missing folder", rfMyComputer, Dir + L"\\nothing", false, L""},
      {"outside the documents", rfPersonal, inner, false, L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(form.Tree.SetRoot(c.Root));
    EXPECT_EQ(form.Tree.SetPath(c.Path), c.Found);
    EXPECT_EQ(form.Tree.Path(), c.Shown);
  }
  // The root's own folder.
  ASSERT_TRUE(form.Tree.SetRoot(Dir));
  EXPECT_TRUE(form.Tree.SetPath(Dir));
  // The root's own path selects the top node itself.
  EXPECT_EQ(form.Tree.Selected(), form.Tree.TopItem(0));
}

// --- Zip archives ----------------------------------------------------------------------

TEST_F(ShellCtrls, WithShowZipArchivesAreFoldersOfTheTreeAndTheListShowsTheirFiles) {
  TShellForm form;
  // The linked list shows the folder selected in the tree; with otNonFolders it lists only files.
  form.Tree.SetShellListView(&form.List);
  form.List.SetObjectTypes(otNonFolders);
  form.Tree.SetShowZip(true);
  ASSERT_TRUE(form.Tree.SetRoot(Dir));
  TTreeNode* top = form.Tree.TopItem(0);
  // With ShowZip the archives sort among the folders by name, so archive.zip, bad.zip and
  // names.zip come before sub1.
  EXPECT_EQ(ChildNames(top),
            (std::vector<std::wstring>{L"archive.zip", L"bad.zip", L"names.zip", L"sub1", L"sub2"}));
  TTreeNode* archive = Child(top, L"archive.zip");
  ASSERT_NE(archive, nullptr);
  EXPECT_TRUE(form.Tree.Folder(archive)->IsZipArchive());
  archive->Expand(false);
  // The node is opened both through the node and through the window's own TVM_EXPAND. The
  // archive's file top.txt stays out of the tree, which shows folders only.
  SendMessageW(form.Tree.Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(archive->ItemId()));
  EXPECT_EQ(ChildNames(archive), (std::vector<std::wstring>{L"docs", L"empty"}));

  // A path inside goes to its folder; the list shows that folder's files.
  ASSERT_TRUE(form.Tree.SetPath(Dir + L"\\archive.zip\\docs"));
  EXPECT_EQ(form.Tree.Path(), Dir + L"\\archive.zip\\docs");
  EXPECT_EQ(ListNames(form.List), std::vector<std::wstring>{L"readme.txt"});
  // An item inside an archive has the archive's path joined with its path in the archive.
  EXPECT_EQ(form.List.Folders(0)->PathName(), Dir + L"\\archive.zip\\docs\\readme.txt");
  EXPECT_EQ(Cell(form.List, 0, 0), L"readme.txt");
  EXPECT_FALSE(Cell(form.List, 0, 1).empty()) << "its size";
  ASSERT_TRUE(form.Tree.SetPath(Dir + L"\\archive.zip"));
  EXPECT_EQ(ListNames(form.List), std::vector<std::wstring>{L"top.txt"});
  // Both the archive's name and the folders inside it are found in any letter case.
  EXPECT_TRUE(form.Tree.SetPath(Dir + L"\\ARCHIVE.ZIP\\Docs\\deep"));
  // A path into the archive that names no entry is not found.
  EXPECT_FALSE(form.Tree.SetPath(Dir + L"\\archive.zip\\nothing"));

  // Broken or name-encrypted archives are empty folders, without a word.
  for (const wchar_t* name : {L"bad.zip", L"names.zip"}) {
    SCOPED_TRACE(Text(name));
    ASSERT_TRUE(form.Tree.SetPath(Dir + L"\\" + name));
    TTreeNode* node = form.Tree.Selected();
    SendMessageW(form.Tree.Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node->ItemId()));
    // The broken archive opens to no children and an empty list. Since Errors must stay empty, no
    // exception was reported for it either.
    EXPECT_EQ(node->Count(), 0);
    EXPECT_EQ(form.List.ItemCount(), 0);
  }

  // Without ShowZip the tree leaves archives out.
  form.Tree.SetShowZip(false);
  // Switching ShowZip off reads the top node's children again without the archives, and paths into
  // them stop resolving.
  EXPECT_EQ(ChildNames(form.Tree.TopItem(0)), (std::vector<std::wstring>{L"sub1", L"sub2"}));
  EXPECT_FALSE(form.Tree.SetPath(Dir + L"\\archive.zip\\docs"));
}

TEST_F(ShellCtrls, OpeningAnArchiveFolderServesNoMessageThatCouldChangeTheTreeUnderIt) {
  TShellForm form;
  form.Tree.SetShowZip(true);
  ASSERT_TRUE(form.Tree.SetRoot(Dir));
  TTreeNode* archive = Child(form.Tree.TopItem(0), L"archive.zip");
  ASSERT_NE(archive, nullptr);
  // A click that would collapse the tree, waiting in the queue.
  constexpr UINT kWaiting = WM_APP + 17;
  ASSERT_TRUE(PostMessageW(form.Tree.Handle(), kWaiting, 0, 0));
  // The expansion reads the archive while the message still sits in the queue.
  SendMessageW(form.Tree.Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(archive->ItemId()));
  EXPECT_EQ(ChildNames(archive), (std::vector<std::wstring>{L"docs", L"empty"}));
  MSG msg{};
  // Finding the message still queued shows that reading the archive pumped no messages for the
  // tree's window.
  EXPECT_TRUE(PeekMessageW(&msg, form.Tree.Handle(), kWaiting, kWaiting, PM_REMOVE))
      << "the message waited until the archive was read";
}

TEST_F(ShellCtrls, TheListShowsArchivesAsFilesOnlyWithShowZip) {
  TShellForm form;
  form.List.SetObjectTypes(otNonFolders);
  for (const bool show : {false, true}) {
    SCOPED_TRACE(show);
    form.List.SetShowZip(show);
    ASSERT_TRUE(form.List.SetRoot(Dir));
    // Names sort with their digits compared as numbers, so b9.txt comes before b10.txt. Archives
    // count as files only with ShowZip, and are left out otherwise.
    const std::vector<std::wstring> expected =
        show ? std::vector<std::wstring>{L"a.txt", L"archive.zip", L"b9.txt", L"b10.txt", L"bad.zip", L"names.zip"}
             : std::vector<std::wstring>{L"a.txt", L"b9.txt", L"b10.txt"};
    std::vector<std::wstring> names = ListNames(form.List);
    EXPECT_EQ(names, expected) << "sorted by name, numbers as numbers";
  }
  // The list alone opens an archive folder too.
  ASSERT_TRUE(form.List.SetRoot(Dir + L"\\archive.zip\\docs"));
  form.List.SetObjectTypes(otFolders | otNonFolders);
  // Folders come first: deep, then readme.txt.
  EXPECT_EQ(ListNames(form.List), (std::vector<std::wstring>{L"deep", L"readme.txt"}));
}

// --- The list ------------------------------------------------------------------------------

TEST_F(ShellCtrls, TheListIsSortedFoldersFirstWithMultiSelectionAndDescribesItsLines) {
  TShellForm form;
  ASSERT_TRUE(form.List.SetRoot(Dir));
  // The list is owner-data: it keeps the items itself, and the window only knows their count.
  EXPECT_EQ(GetWindowLongPtrW(form.List.Handle(), GWL_STYLE) & LVS_OWNERDATA, LVS_OWNERDATA);
  EXPECT_EQ(ListNames(form.List),
            (std::vector<std::wstring>{L"sub1", L"sub2", L"a.txt", L"b9.txt", L"b10.txt"}));
  EXPECT_EQ(SendMessageW(form.List.Handle(), LVM_GETITEMCOUNT, 0, 0), 5);
  // IndexOf ignores letter case; a.txt sits after the two folders, at index 2.
  const int a = form.List.IndexOf(L"A.TXT");
  ASSERT_EQ(a, 2);
  EXPECT_EQ(Cell(form.List, a, 0), L"a.txt");
  // A four-byte file shows as 1 KB.
  EXPECT_EQ(Cell(form.List, a, 1), L"1 KB");
  EXPECT_FALSE(Cell(form.List, a, 3).empty()) << "the date";
  EXPECT_EQ(Cell(form.List, 0, 1), L"") << "a folder has no size";

  form.List.SelectAll();
  EXPECT_EQ(form.List.SelCount(), 5);
  form.List.ClearSelection();
  form.List.SetSelected(2, true);
  form.List.SetSelected(4, true);
  EXPECT_EQ(form.List.SelectedIndexes(), (std::vector<int>{2, 4}));

  // Refresh reads the folder again and keeps the selected names.
  test::WriteBytes(Dir + L"\\0new.txt", "n");
  form.List.Refresh();
  EXPECT_EQ(form.List.ItemCount(), 6);
  std::vector<std::wstring> selected;
  for (int i : form.List.SelectedIndexes()) selected.push_back(form.List.Folders(i)->DisplayName());
  EXPECT_EQ(selected, (std::vector<std::wstring>{L"a.txt", L"b10.txt"}));

  // A double click on a folder opens it.
  SendMessageW(form.List.Handle(), WM_LBUTTONDBLCLK, 0, 0);
  NMITEMACTIVATE activate{};
  activate.hdr = {form.List.Handle(), 0, NM_DBLCLK};
  activate.iItem = 0;
  // The notification goes to the form, the list's parent, as a real double click on item 0 (sub1)
  // would. The form passes it on to the list.
  SendMessageW(form.Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activate));
  EXPECT_EQ(form.List.Path(), Dir + L"\\sub1");
}

// A click on a column header, as the list's window reports it.
void ClickColumn(const TShellListView& List, int Column) {
  // iItem -1 means no item, as for a click on the header.
  NMLISTVIEW click{};
  click.hdr = {List.Handle(), 0, LVN_COLUMNCLICK};
  click.iItem = -1;
  click.iSubItem = Column;
  // Sent to the list's parent window, which hands column clicks to the list.
  SendMessageW(GetParent(List.Handle()), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&click));
}

TEST_F(ShellCtrls, AClickOnAColumnSortsByItFoldersFirstAndASecondClickReverses) {
  // Sizes and times that order the files otherwise than their names.
  const struct {
    const wchar_t* Name;
    size_t Size;
    WORD Day;
  } files[] = {{L"a.txt", 3000, 3}, {L"b9.txt", 10, 1}, {L"b10.txt", 1500, 2}, {L"c.log", 500, 4}};
  for (const auto& f : files) {
    test::WriteBytes(Dir + L"\\" + f.Name, std::string(f.Size, 'x'));
    const SYSTEMTIME st = test::SystemTimeOf(2024, 5, f.Day, 12);
    FILETIME ft{};
    SystemTimeToFileTime(&st, &ft);
    const THandle h(
        CreateFileW((Dir + L"\\" + f.Name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    // Only the last-write time is set, the value the date column shows.
    ASSERT_TRUE(SetFileTime(h.Get(), nullptr, nullptr, &ft));
  }
  TShellForm form;
  ASSERT_TRUE(form.List.SetRoot(Dir));
  // One file and one folder are selected, so the test can check the selection moves with its items
  // through each sort.
  form.List.SetSelected(form.List.IndexOf(L"b10.txt"), true);
  form.List.SetSelected(form.List.IndexOf(L"sub2"), true);

  using TNames = std::vector<std::wstring>;
  const struct {
    int Column;
    bool Reverse;
    TNames Names;
  } clicks[] = {
      {1, false, {L"sub1", L"sub2", L"b9.txt", L"c.log", L"b10.txt", L"a.txt"}},
      {1, true, {L"sub2", L"sub1", L"a.txt", L"b10.txt", L"c.log", L"b9.txt"}},
      {1, false, {L"sub1", L"sub2", L"b9.txt", L"c.log", L"b10.txt", L"a.txt"}},
      {3, false, {L"sub1", L"sub2", L"b9.txt", L"b10.txt", L"a.txt", L"c.log"}},
      {0, false, {L"sub1", L"sub2", L"a.txt", L"b9.txt", L"b10.txt", L"c.log"}},
      {0, true, {L"sub2", L"sub1", L"c.log", L"b10.txt", L"b9.txt", L"a.txt"}},
  };
  for (const auto& click : clicks) {
    SCOPED_TRACE(testing::Message() << click.Column << (click.Reverse ? " reversed" : ""));
    ClickColumn(form.List, click.Column);
    EXPECT_EQ(form.List.SortColumn(), click.Column);
    EXPECT_EQ(form.List.SortReverse(), click.Reverse);
    EXPECT_EQ(ListNames(form.List), click.Names);
    std::vector<std::wstring> selected;
    for (int i : form.List.SelectedIndexes()) selected.push_back(form.List.Folders(i)->DisplayName());
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (TNames{L"b10.txt", L"sub2"})) << "the selection stays with its items";
  }
  // The type column groups by the type's name; a new folder keeps the order.
  ClickColumn(form.List, 2);
  const int log = form.List.IndexOf(L"c.log"), txt = form.List.IndexOf(L"a.txt");
  // The comparison of the two type texts must agree with which of the two items comes first.
  EXPECT_EQ(Cell(form.List, log, 2) < Cell(form.List, txt, 2), log < txt);
  ClickColumn(form.List, 1);
  // A new root keeps the size column chosen just before.
  ASSERT_TRUE(form.List.SetRoot(Dir));
  EXPECT_EQ(ListNames(form.List), (TNames{L"sub1", L"sub2", L"b9.txt", L"c.log", L"b10.txt", L"a.txt"}));
}

TEST_F(ShellCtrls, FilesAreSelectedByNameAndTheSelectedFileIsTheFocusedOrFirstOne) {
  TShellForm form;
  ASSERT_TRUE(form.List.SetRoot(Dir));
  EXPECT_EQ(form.List.GetSelectedFile(), L"") << "none selected";
  // Names are matched ignoring case and missing ones are skipped; the return value counts the ones
  // found, here 2.
  EXPECT_EQ(form.List.SelectFiles({L"B10.TXT", L"missing.txt", L"a.txt"}), 2);
  EXPECT_EQ(form.List.SelectedIndexes(), (std::vector<int>{2, 4}));
  const int focused =
      static_cast<int>(SendMessageW(form.List.Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  // Focus is on b10.txt at index 4, though it was named before a.txt; it is the later of the two
  // in the list.
  EXPECT_EQ(focused, 4) << "the last one found";
  EXPECT_EQ(form.List.GetSelectedFile(), Dir + L"\\b10.txt");
  // Without a selected focused item the first selected one counts.
  form.List.SetSelected(4, false);
  // With b10.txt deselected, the focused item is no longer selected, so a.txt, the first selected,
  // is the file.
  EXPECT_EQ(form.List.GetSelectedFile(), Dir + L"\\a.txt");
  // A new choice replaces the old one; nothing found selects nothing.
  EXPECT_EQ(form.List.SelectFiles({L"b9.txt"}), 1);
  EXPECT_EQ(form.List.SelectedIndexes(), std::vector<int>{3});
  EXPECT_EQ(form.List.SelectFiles({L"nothing"}), 0);
  EXPECT_EQ(form.List.SelCount(), 0);

  // In a large folder the last one found is scrolled into view.
  const std::wstring many = Dir + L"\\many";
  fs::create_directories(fs::path(many));
  // The 300 files f1000.txt to f1299.txt take indexes 0 to 299 in this folder.
  for (int i = 0; i < 300; ++i) test::WriteBytes(many + L"\\f" + std::to_wstring(1000 + i) + L".txt", "x");
  ASSERT_TRUE(form.List.SetRoot(many));
  EXPECT_EQ(form.List.SelectFiles({L"f1001.txt", L"f1290.txt"}), 2);
  // f1290.txt sits at index 290; a top index above 200 shows that the list scrolled down to it.
  EXPECT_GT(SendMessageW(form.List.Handle(), LVM_GETTOPINDEX, 0, 0), 200);
  // A file inside an archive is named by its path there.
  form.List.SetObjectTypes(otNonFolders);
  ASSERT_TRUE(form.List.SetRoot(Dir + L"\\archive.zip\\docs"));
  form.List.SelectAll();
  EXPECT_EQ(form.List.GetSelectedFile(), Dir + L"\\archive.zip\\docs\\readme.txt");
}

// --- One folder up and a locked root ----------------------------------------------------

// A double click on the list's item of this name, as the list's window reports it.
void DoubleClick(const TShellListView& List, const std::wstring& Name) {
  NMITEMACTIVATE activate{};
  activate.hdr = {List.Handle(), 0, NM_DBLCLK};
  // For a name not in the list, IndexOf's result goes out as the item index, standing for a click
  // beside the items.
  activate.iItem = List.IndexOf(Name);
  SendMessageW(GetParent(List.Handle()), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&activate));
}

// A walk from a root: each step a double click on the named item, or one
// folder up (no name) with whether it moves; then the path shown.
struct TStep {
  // Name to double click; empty for one folder up.
  std::wstring Open;
  // Whether Up and CanGoUp report a move; unused for a double click.
  bool Moves;
  // The list's Path after the step.
  std::wstring Path;
};
struct TWalk {
  const char* Name;
  std::wstring Root;
  std::vector<TStep> Steps;
};

void Walk(TShellListView& List, const TWalk& W) {
  SCOPED_TRACE(W.Name);
  // An ASSERT here ends only this walk, not the test.
  ASSERT_TRUE(List.SetRoot(W.Root));
  for (size_t i = 0; i < W.Steps.size(); ++i) {
    const TStep& step = W.Steps[i];
    SCOPED_TRACE(testing::Message() << "step " << i + 1);
    if (step.Open.empty()) {
      // CanGoUp must predict what Up then does.
      EXPECT_EQ(List.CanGoUp(), step.Moves);
      EXPECT_EQ(List.Up(), step.Moves);
    } else {
      ASSERT_GE(List.IndexOf(step.Open), 0);
      DoubleClick(List, step.Open);
    }
    EXPECT_EQ(List.Path(), step.Path);
  }
}

// A folder of a path as long as the shell takes, holding "deep", whose path
// is longer than MAX_PATH; beside the tests' folders, which std::filesystem
// could not remove.
std::wstring MakeLongFolder() {
  // Assumes outer is shorter than MAX_PATH - 5. Otherwise the length below wraps as size_t.
  const std::wstring outer = test::OutputDir() + L"\\" + std::wstring(120, L'L');
  // Take away the separator, and outer plus path comes to MAX_PATH - 4 = 256 characters, so path
  // plus "\deep" is 261, one over MAX_PATH.
  const std::wstring path = outer + L"\\" + std::wstring(MAX_PATH - 4 - outer.size() - 1, L'M');
  EXPECT_TRUE(XlForceDirectories(path + L"\\deep"));
  return path;
}

std::wstring DesktopPath() {
  wchar_t path[MAX_PATH] = {};
  // Empty when the shell cannot give the desktop's folder.
  return SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, path)) ? path : L"";
}

TEST_F(ShellCtrls, UpShowsTheFolderThatHoldsTheOneShownUpToTheTopOfTheNamespace) {
  // The same outer folder MakeLongFolder built, for the walk's third step.
  const std::wstring longDir = MakeLongFolder(), outer = test::OutputDir() + L"\\" + std::wstring(120, L'L');
  ASSERT_GT((longDir + L"\\deep").size(), size_t{MAX_PATH});
  TShellForm form;
  const std::wstring sub1 = Dir + L"\\sub1", zip = Dir + L"\\archive.zip";
  const TWalk walks[] = {
      {"from a sub-folder", sub1 + L"\\inner", {{L"", true, sub1}, {L"", true, Dir}}},
      {"into sub-folders and back above the root",
       Dir,
       {{L"sub1", true, sub1},
        {L"inner", true, sub1 + L"\\inner"},
        {L"", true, sub1},
        {L"", true, Dir},
        {L"", true, test::OutputDir()}}},
      // Above a drive the shell's virtual folders, which have no path.
      {"from a drive root", L"C:\\", {{L"", true, L""}, {L"", true, DesktopPath()}, {L"", false, DesktopPath()}}},
      {"inside an archive", zip + L"\\docs\\deep", {{L"", true, zip + L"\\docs"}, {L"", true, zip}, {L"", true, Dir}}},
      {"a long path",
       longDir,
       {{L"deep", true, longDir + L"\\deep"},
        {L"", true, longDir},
        {L"", true, outer},
        {L"", true, test::OutputDir()}}},
  };
  for (const TWalk& walk : walks) Walk(form.List, walk);

  // With a linked tree the tree goes up, and no further than its root.
  form.Tree.SetShellListView(&form.List);
  ASSERT_TRUE(form.Tree.SetRoot(Dir));
  ASSERT_TRUE(form.Tree.SetPath(sub1 + L"\\inner"));
  for (const std::wstring& path : {sub1, Dir}) {
    EXPECT_TRUE(form.List.Up());
    EXPECT_EQ(form.Tree.Path(), path);
    EXPECT_EQ(form.List.Path(), path);
  }
  EXPECT_FALSE(form.List.CanGoUp());
  EXPECT_FALSE(form.List.Up());
  EXPECT_EQ(form.Tree.Path(), Dir);
}

TEST_F(ShellCtrls, ALockedRootIsNeverLeftUpwardsWhereverTheWalkBelowItWent) {
  const std::wstring longDir = MakeLongFolder();
  TShellForm form;
  // The lock holds for each root set in the walks that follow; each SetRoot makes its folder the
  // locked one.
  form.List.SetRootLocked(true);
  const std::wstring sub1 = Dir + L"\\sub1", zip = Dir + L"\\archive.zip";
  const TWalk walks[] = {
      {"at the root", Dir, {{L"", false, Dir}}},
      {"a sub-folder as root", sub1 + L"\\inner", {{L"", false, sub1 + L"\\inner"}}},
      {"into a sub-folder, then up twice", Dir, {{L"sub1", true, sub1}, {L"", true, Dir}, {L"", false, Dir}}},
      {"the root with a trailing backslash",
       Dir + L"\\",
       {{L"sub1", true, sub1},
        {L"inner", true, sub1 + L"\\inner"},
        {L"", true, sub1},
        {L"", true, Dir},
        {L"", false, Dir}}},
      {"a drive root", L"C:\\", {{L"", false, L"C:\\"}}},
      {"inside an archive",
       zip + L"\\docs",
       {{L"deep", true, zip + L"\\docs\\deep"}, {L"", true, zip + L"\\docs"}, {L"", false, zip + L"\\docs"}}},
      {"a long path", longDir, {{L"deep", true, longDir + L"\\deep"}, {L"", true, longDir}, {L"", false, longDir}}},
      {"a long path with a trailing backslash",
       longDir + L"\\",
       {{L"deep", true, longDir + L"\\deep"}, {L"", true, longDir}, {L"", false, longDir}}},
  };
  for (const TWalk& walk : walks) Walk(form.List, walk);

  // A virtual root is held by its item IDs.
  ASSERT_TRUE(form.List.SetRoot(rfMyComputer));
  // The computer has no path, so staying at the root is checked by its display name.
  const std::wstring computer = form.List.RootFolder()->DisplayName();
  EXPECT_FALSE(form.List.Up());
  EXPECT_EQ(form.List.RootFolder()->DisplayName(), computer);
  // The next root moves the lock; unlocked, the list leaves the root.
  ASSERT_TRUE(form.List.SetRoot(sub1));
  EXPECT_FALSE(form.List.Up());
  form.List.SetRootLocked(false);
  EXPECT_TRUE(form.List.Up());
  EXPECT_EQ(form.List.Path(), Dir);
}

TEST_F(ShellCtrls, TheListTellsEveryOtherFolderItShowsAndNothingElse) {
  TShellForm form;
  std::vector<std::wstring> told;
  // Each step's expected list holds one path for each time the list tells of a folder change.
  form.List.OnFolderChanged = [&](TControl* Sender) {
    EXPECT_EQ(Sender, &form.List);
    told.push_back(form.List.Path());
  };
  form.List.SetRootLocked(true);
  const std::wstring sub1 = Dir + L"\\sub1";
  const struct {
    const char* Name;
    std::function<void()> Act;
    std::vector<std::wstring> Told;
  } steps[] = {
      {"a root", [&] { ASSERT_TRUE(form.List.SetRoot(Dir)); }, {Dir}},
      {"a double click into a folder", [&] { DoubleClick(form.List, L"sub1"); }, {sub1}},
      {"a double click on a file", [&] { DoubleClick(form.List, L"a.txt"); }, {}},
      {"a double click beside the items", [&] { DoubleClick(form.List, L"nothing"); }, {}},
      {"one folder up", [&] { EXPECT_TRUE(form.List.Up()); }, {Dir}},
      {"up at the locked root", [&] { EXPECT_FALSE(form.List.Up()); }, {}},
      {"the folder read again", [&] { form.List.Refresh(); }, {}},
      {"sorted by another column", [&] { ClickColumn(form.List, 1); }, {}},
      {"a double click that the program handles",
       [&] {
         // With the program handling the double click, the list opens nothing. The handler is
         // removed afterwards so later double clicks open folders again.
         form.List.OnDblClick = [](TControl*) {};
         DoubleClick(form.List, L"sub2");
         form.List.OnDblClick = nullptr;
       },
       {}},
      {"a linked tree's selection",
       [&] {
         form.Tree.SetShellListView(&form.List);
         ASSERT_TRUE(form.Tree.SetRoot(Dir));
         // The tree's new root may move the list already; clearing drops that, so only what
         // SetPath causes is compared.
         told.clear();
         ASSERT_TRUE(form.Tree.SetPath(sub1));
       },
       {sub1}},
      {"one folder up through the tree", [&] { EXPECT_TRUE(form.List.Up()); }, {Dir}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Name);
    told.clear();
    step.Act();
    EXPECT_EQ(told, step.Told);
  }
}

TEST_F(ShellCtrls, ALinkedListShowsArchivesAsFilesWhileTheTreeShowsThemAsFolders) {
  TShellForm form;
  form.Tree.SetShellListView(&form.List);
  form.List.SetObjectTypes(otNonFolders);
  ASSERT_TRUE(form.Tree.SetRoot(Dir));
  const struct {
    bool TreeZip, ListZip;
    std::vector<std::wstring> TreeNames, ListNames;
  } cases[] = {
      // Archives as folders of the tree; the list leaves them out.
      {true, false, {L"archive.zip", L"bad.zip", L"names.zip", L"sub1", L"sub2"}, {L"a.txt", L"b9.txt", L"b10.txt"}},
      // Archives as files of the list, not in the tree.
      {false, true, {L"sub1", L"sub2"}, {L"a.txt", L"archive.zip", L"b9.txt", L"b10.txt", L"bad.zip", L"names.zip"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.TreeZip);
    // Tree and list each have their own ShowZip setting.
    form.Tree.SetShowZip(c.TreeZip);
    form.List.SetShowZip(c.ListZip);
    // Setting the path again reads the top node and the linked list with the new settings.
    ASSERT_TRUE(form.Tree.SetPath(Dir));
    EXPECT_EQ(ChildNames(form.Tree.TopItem(0)), c.TreeNames);
    EXPECT_EQ(ListNames(form.List), c.ListNames);
  }
}

TEST_F(ShellCtrls, NodeRefreshShowsNewFoldersAndKeepsTheNodeOpen) {
  TShellForm form;
  ASSERT_TRUE(form.Tree.SetRoot(Dir));
  ASSERT_TRUE(form.Tree.SetPath(Dir + L"\\sub1\\inner"));
  TTreeNode* top = form.Tree.TopItem(0);
  fs::create_directories(fs::path(Dir + L"\\sub3"));
  // Refresh reads the node again and finds sub3, made after the first read.
  form.Tree.Refresh(top);
  // The top node is fetched again rather than trusted across the refresh.
  top = form.Tree.TopItem(0);
  EXPECT_TRUE(top->Expanded());
  EXPECT_EQ(ChildNames(top), (std::vector<std::wstring>{L"sub1", L"sub2", L"sub3"}));
  EXPECT_EQ(form.Tree.Path(), Dir + L"\\sub1\\inner") << "the selection below is found again";
  // inner is empty, so fs::remove deletes it.
  fs::remove(fs::path(Dir + L"\\sub1\\inner"));
  form.Tree.Refresh(top);
  EXPECT_EQ(form.Tree.Path(), Dir + L"\\sub1") << "a gone folder leaves the nearest one that is still there";
}

// --- Properties, names and the context menu -------------------------------------------------

TEST_F(ShellCtrls, PropertiesTellFileSystemObjectsAndLinks) {
  TShellForm form;
  {
    // COM stays set up only inside this block, where CreateShortcut needs it.
    const TComInit com;
    ASSERT_TRUE(com.Usable());
    // A result of 0 or more counts as success.
    ASSERT_GE(CreateShortcut(Dir + L"\\link.lnk", Dir + L"\\a.txt", L"", L"", L"", false), 0);
  }
  ASSERT_TRUE(form.List.SetRoot(Dir));
  const int link = form.List.IndexOf(L"link.lnk");
  ASSERT_GE(link, 0);
  EXPECT_NE(form.List.Folders(link)->Properties() & fpIsLink, 0u);
  const int file = form.List.IndexOf(L"a.txt");
  // A plain file is a file-system object and not a link.
  EXPECT_EQ(form.List.Folders(file)->Properties() & (fpFileSystem | fpIsLink), unsigned{fpFileSystem});
  ASSERT_TRUE(form.List.SetRoot(rfMyComputer));
  EXPECT_EQ(form.List.RootFolder()->Properties() & fpFileSystem, 0u);
  // A virtual root with no path gives an empty Path.
  EXPECT_EQ(form.List.Path(), L"");
}

TEST_F(ShellCtrls, NamesChangeThroughTheShellInPlace) {
  TShellForm form;
  // Label editing is done on a shown form with the control focused.
  form.Show();
  ASSERT_TRUE(form.Tree.SetRoot(Dir));
  ASSERT_TRUE(form.Tree.SetPath(Dir + L"\\sub2"));
  TTreeNode* sub2 = form.Tree.Selected();
  form.Tree.SetFocus();
  const HWND treeEdit = reinterpret_cast<HWND>(
      SendMessageW(form.Tree.Handle(), TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(sub2->ItemId())));
  ASSERT_NE(treeEdit, nullptr);
  SetWindowTextW(treeEdit, L"renamed");
  // wParam FALSE ends the edit and keeps the text, which renames the folder through the shell.
  SendMessageW(form.Tree.Handle(), TVM_ENDEDITLABELNOW, FALSE, 0);
  EXPECT_TRUE(fs::is_directory(fs::path(Dir + L"\\renamed")));
  EXPECT_FALSE(fs::exists(fs::path(Dir + L"\\sub2")));
  // The node keeps its place and takes the new name; the selected path follows.
  EXPECT_EQ(sub2->Text(), L"renamed");
  EXPECT_EQ(form.Tree.Path(), Dir + L"\\renamed");

  ASSERT_TRUE(form.List.SetRoot(Dir));
  const int a = form.List.IndexOf(L"a.txt");
  form.List.SetFocus();
  const HWND listEdit = reinterpret_cast<HWND>(SendMessageW(form.List.Handle(), LVM_EDITLABELW, a, 0));
  ASSERT_NE(listEdit, nullptr);
  SetWindowTextW(listEdit, L"z.txt");
  // Return in the edit box ends the edit with its text; the pending messages are processed before
  // the checks.
  SendMessageW(listEdit, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageW(form.List.Handle(), LVM_CANCELEDITLABEL, 0, 0);
  Application.ProcessMessages();
  EXPECT_TRUE(fs::exists(fs::path(Dir + L"\\z.txt")));
  // The item stays at the same index, with the new name and path.
  EXPECT_EQ(form.List.Folders(a)->DisplayName(), L"z.txt");
  EXPECT_EQ(form.List.Folders(a)->PathName(), Dir + L"\\z.txt");

  // Inside an archive nothing can be renamed.
  ASSERT_TRUE(form.List.SetRoot(Dir + L"\\archive.zip"));
  // A zero result means no edit box was opened for the item in the archive.
  EXPECT_EQ(SendMessageW(form.List.Handle(), LVM_EDITLABELW, 0, 0), 0);
}

TEST_F(ShellCtrls, ARightClickInTheListRunsTheShellsCommandOnTheSelection) {
  TShellForm form;
  form.Show();
  ASSERT_TRUE(form.List.SetRoot(Dir));
  form.List.SetItemIndex(form.List.IndexOf(L"a.txt"));
  std::vector<std::wstring> captions;
  // The hook replaces tracking the menu: it records every caption and returns the command of the
  // item reading Copy once its & marks are removed. When there is no such item it returns 0.
  TPopupMenu::TrackHook = [&](HMENU Menu, HWND) -> UINT {
    UINT copy = 0;
    for (int i = 0; i < GetMenuItemCount(Menu); ++i) {
      wchar_t text[128] = {};
      GetMenuStringW(Menu, static_cast<UINT>(i), text, 128, MF_BYPOSITION);
      captions.push_back(text);
      std::wstring plain;
      for (const wchar_t* p = text; *p; ++p)
        if (*p != L'&') plain += *p;
      if (plain == L"Copy") copy = GetMenuItemID(Menu, i);
    }
    return copy;
  };
  NMITEMACTIVATE click{};
  click.hdr = {form.List.Handle(), 0, NM_RCLICK};
  // A right click reported by the list opens the shell's menu for the selected a.txt.
  SendMessageW(form.Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&click));
  ASSERT_FALSE(captions.empty()) << "the shell's menu was built";
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::wstring dropped;
  // Copy leaves the file on the clipboard as a drop list; its first name is read back.
  if (HANDLE data = GetClipboardData(CF_HDROP)) {
    wchar_t name[MAX_PATH] = {};
    DragQueryFileW(static_cast<HDROP>(data), 0, name, MAX_PATH);
    dropped = name;
  }
  CloseClipboard();
  // On failure, the recorded captions show which menu was built.
  EXPECT_EQ(dropped, Dir + L"\\a.txt") << testing::PrintToString(captions);

  // A tree with a menu of its own shows that one, after selecting the node.
  int popups = 0;
  TPopupMenu menu;
  menu.Items().Add(L"Own");
  menu.OnPopup = [&](TPopupMenu*) { ++popups; };
  // Returning 0 picks no command from the tree's own menu.
  TPopupMenu::TrackHook = [](HMENU, HWND) -> UINT { return 0; };
  form.Tree.PopupMenu = &menu;
  ASSERT_TRUE(form.Tree.SetRoot(Dir));
  NMHDR rclick{form.Tree.Handle(), 0, NM_RCLICK};
  // The right click on the tree shows its own menu once, after selecting the node.
  SendMessageW(form.Handle(), WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&rclick));
  EXPECT_EQ(popups, 1);
}

}  // namespace
