// The zip page's folder tree (captions with counts, three-state marks and
// the selection rules) and the rows of its file list (marks, texts, sort
// orders), on listings of archives built for each case.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/recover/ZipListing.h"
#include "apps/recover/ZipRows.h"
#include "apps/recover/ZipTree.h"
#include "foundation/CvUtils.h"
#include "tests/apps/recover/ZipTestSupport.h"

namespace {

using ziptest::BuildZip;
using ziptest::TItem;
using recovertest::TRecordingPort;

std::wstring TestDir() {
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  return ziptest::CaseDir(L"ziptree", std::wstring(name.begin(), name.end()));
}

// A single archive with Entries (names with "/"), each file holding its
// own name, listed as the page lists it.
class TListed {
public:
  explicit TListed(const std::vector<std::string>& Entries, bool EmptyDirs = true) {
    std::vector<TItem> items;
    for (const std::string& name : Entries) items.emplace_back(name, name);
    const std::wstring dir = TestDir();
    test::WriteBytes(dir + L"a.zip", BuildZip(items).Bytes);
    EXPECT_EQ(Listing.OpenZipArchive(dir + L"a.zip", false), TZipOpenResult::Listed);
    Tree.Build(EmptyDirs);
  }
  // The node whose caption without counts is Name (the root: "a.zip").
  int Node(const std::wstring& Name) const {
    for (int i = 0; i < Tree.Count(); ++i)
      if (StripNodeCount(Tree.Node(i).Caption) == Name) return i;
    ADD_FAILURE() << "no node";
    return -1;
  }
  int Image(const std::wstring& Name) const { return Tree.Node(Node(Name)).Image; }
  // The folder line of a node is selected.
  bool LineSelected(const std::wstring& Name) const { return List.GetSelected(Tree.Node(Node(Name)).Data - 1); }
  std::vector<std::wstring> Captions() const {
    std::vector<std::wstring> captions;
    for (int i = 0; i < Tree.Count(); ++i) captions.push_back(Tree.Node(i).Caption);
    return captions;
  }
  // Flips the file of row Row of the folder Name as a click on its mark.
  void ToggleRow(const std::wstring& Name, int Row) {
    Rows.ShowFolderFiles(Tree.Node(Node(Name)).Data);
    Tree.ToggleListItem(Node(Name), Rows.FileIndex(), Row);
  }

  TRecordingPort Port;
  TFileTransferList List;
  TZipListing Listing{Port, List};
  TZipTree Tree{List};
  TZipRows Rows{List};
};

TEST(ZipTree, CaptionsCountOwnFilesAndFilesBelow) {
  struct TCase {
    std::vector<std::string> Entries;
    std::vector<std::wstring> Captions;  // in the order the nodes were made
  };
  const TCase cases[] = {
      {{"1", "2", "3"}, {L"a.zip (3)"}},
      {{"r1", "r2", "a/1", "a/2", "a/3", "a/b/1"}, {L"a.zip (2+4)", L"a (3+1)", L"b (1)"}},
      // Parentheses in a name do not confuse the count.
      {{"r", "data (old)/1", "data (old)/2", "data (old)/3"}, {L"a.zip (1+3)", L"data (old) (3)"}},
      // Folders without files of their own get a count as well.
      {{"a/b/c/f"}, {L"a.zip (0+1)", L"a (0+1)", L"b (0+1)", L"c (1)"}},
      // A folder that comes again later is found again from the root: the
      // same node, with two count parts, the later one its own count.
      {{"a/x", "b/y", "a/z"}, {L"a.zip (0+2)", L"a (1+ (1)", L"b (1)"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Entries.back());
    const TListed listed(c.Entries);
    EXPECT_TRUE(listed.Tree.ShowCounts());
    EXPECT_EQ(listed.Captions(), c.Captions);
    EXPECT_EQ(listed.Tree.TopNodes(), std::vector<int>{0});
    EXPECT_EQ(listed.Tree.RootNode(), 0);
    for (int i = 0; i < listed.Tree.Count(); ++i) EXPECT_EQ(listed.Tree.Node(i).Image, nmAll);
  }
  // The data name the folder lines (plus 1): the later line for a folder
  // found again, none for a folder without a line of its own.
  const TListed again({"a/x", "b/y", "a/z"});
  EXPECT_EQ(again.List.Strings(again.Tree.Node(1).Data - 1), L".\\a\\");
  EXPECT_EQ(again.Tree.Node(1).Data, 7);
  EXPECT_EQ(again.Tree.Node(0).Data, 0);
  const TListed deep({"a/b/c/f"});
  EXPECT_EQ(deep.Tree.Node(deep.Node(L"b")).Data, 0);
  EXPECT_EQ(deep.Tree.FindChildNode(deep.Node(L"a"), L"B"), deep.Node(L"b"));
  EXPECT_EQ(deep.Tree.FindChildNode(deep.Node(L"a"), L"c"), -1);
}

TEST(ZipTree, StripNodeCount) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"x (1)", L"x"},         {L"a (3+1)", L"a"}, {L"data (old) (3)", L"data (old)"},
      {L"data (old)", L"data"}, {L"(1)", L"(1)"},   {L"a(1)", L"a(1)"},
      {L"plain", L"plain"},
  };
  for (const auto& [text, stripped] : cases) EXPECT_EQ(StripNodeCount(text), stripped) << text;
}

TEST(ZipTree, ManyFoldersSwitchTheCountsOff) {
  std::vector<std::string> entries = {"top", "data (old)/1"};
  for (int i = 0; i < MaxCountedFolders; ++i) entries.push_back("p/c" + std::to_string(i) + "/f");
  entries.push_back("data (old)/2");
  TListed listed(entries);
  // 5,003 folder lines: the root's, two of "data (old)" and 5,000 below p.
  EXPECT_FALSE(listed.Tree.ShowCounts());
  EXPECT_EQ(listed.Tree.Node(0).Caption, L"a.zip");
  const int p = listed.Node(L"p");
  EXPECT_EQ(listed.Tree.Node(p).Caption, L"p");
  EXPECT_EQ(listed.Tree.Node(p).Children.size(), static_cast<size_t>(MaxCountedFolders));
  // A name that looks like a count part is found again as well.
  EXPECT_EQ(listed.Tree.Node(0).Children.size(), 2u);
  const int data = listed.Tree.FindChildNode(0, L"DATA (OLD)");
  ASSERT_GE(data, 0);
  EXPECT_EQ(listed.Tree.Node(data).Caption, L"data (old)");
  EXPECT_EQ(listed.Tree.Node(data).Data, listed.List.Count() - 1);
  // Only a folder without subfolders can be toggled as a whole.
  EXPECT_FALSE(listed.Tree.ToggleTreeNode(p));
  EXPECT_FALSE(listed.Tree.ToggleTreeNode(0));
  const int files = MaxCountedFolders + 3;
  EXPECT_EQ(listed.Tree.SelectCount(), files);
  for (int i = 0; i < listed.Tree.Count(); ++i) ASSERT_EQ(listed.Tree.Node(i).Image, nmAll);
  const int leaf = listed.Tree.Node(p).Children[7];
  EXPECT_TRUE(listed.Tree.ToggleTreeNode(leaf));
  EXPECT_EQ(listed.Tree.Node(leaf).Image, nmNone);
  EXPECT_EQ(listed.Tree.Node(p).Image, nmPart);
  EXPECT_EQ(listed.Tree.Node(0).Image, nmPart);
  EXPECT_EQ(listed.Tree.SelectCount(), files - 1);
  EXPECT_EQ(TooManySubdirsText(),
            L"Since there are too many subdirectories\r\nonly selection of the lowest branch is possible!");
}

TEST(ZipTree, ToggleANodeWithItsFilesAndSubfolders) {
  TListed listed({"r1", "r2", "a/1", "a/2", "a/3", "a/b/1"});
  const int a = listed.Node(L"a");
  // One file of a off: a and the root become partly selected.
  listed.ToggleRow(L"a", 0);
  EXPECT_EQ(listed.Image(L"a"), nmPart);
  EXPECT_EQ(listed.Image(L"a.zip"), nmPart);
  EXPECT_TRUE(listed.LineSelected(L"a"));
  // A partly selected node becomes selected with everything below it.
  EXPECT_TRUE(listed.Tree.ToggleTreeNode(a));
  EXPECT_EQ(listed.Image(L"a"), nmAll);
  EXPECT_EQ(listed.Image(L"b"), nmAll);
  EXPECT_EQ(listed.Image(L"a.zip"), nmAll);
  EXPECT_EQ(listed.Tree.SelectCount(), 6);
  // Again: deselected with everything below it; the root keeps its own
  // files and becomes partly selected.
  EXPECT_TRUE(listed.Tree.ToggleTreeNode(a));
  EXPECT_EQ(listed.Image(L"a"), nmNone);
  EXPECT_EQ(listed.Image(L"b"), nmNone);
  EXPECT_FALSE(listed.LineSelected(L"a"));
  EXPECT_FALSE(listed.LineSelected(L"b"));
  EXPECT_EQ(listed.Image(L"a.zip"), nmPart);
  EXPECT_EQ(listed.Tree.SelectCount(), 2);
  // The root's own files off too: after a completed listing the root stays
  // partly selected, as its folder is still made.
  listed.ToggleRow(L"a.zip", 0);
  listed.ToggleRow(L"a.zip", 1);
  EXPECT_EQ(listed.Image(L"a.zip"), nmPart);
  EXPECT_TRUE(listed.LineSelected(L"a.zip"));
  EXPECT_EQ(listed.Tree.SelectCount(), 0);
}

TEST(ZipTree, WithoutEmptyFoldersNothingSelectedMeansNone) {
  TListed listed({"r1", "a/1", "a/b/1"}, false);
  // Through the file list a folder with subfolders stays partly selected ...
  listed.ToggleRow(L"a.zip", 0);
  EXPECT_EQ(listed.Image(L"a.zip"), nmPart);
  // ... until nothing below it is selected either.
  EXPECT_TRUE(listed.Tree.ToggleTreeNode(listed.Node(L"a")));
  EXPECT_EQ(listed.Image(L"a.zip"), nmNone);
  EXPECT_FALSE(listed.LineSelected(L"a.zip"));
  // Toggling the root selects everything again.
  EXPECT_TRUE(listed.Tree.ToggleTreeNode(0));
  for (const wchar_t* name : {L"a.zip", L"a", L"b"}) EXPECT_EQ(listed.Image(name), nmAll) << name;
  EXPECT_EQ(listed.Tree.SelectCount(), 3);
}

TEST(ZipTree, EveryFileOfAFolderOffLeavesItPartlySelected) {
  TListed listed({"r1", "a/1", "a/2", "a/b/1"});
  listed.ToggleRow(L"b", 0);
  // A folder without subfolders whose files are all off: still created.
  EXPECT_EQ(listed.Image(L"b"), nmPart);
  EXPECT_TRUE(listed.LineSelected(L"b"));
  listed.ToggleRow(L"a", 0);
  listed.ToggleRow(L"a", 1);
  EXPECT_EQ(listed.Image(L"a"), nmPart);
  EXPECT_EQ(listed.Image(L"a.zip"), nmPart);
  // On again, one by one: all selected up to the root.
  listed.ToggleRow(L"b", 0);
  listed.ToggleRow(L"a", 0);
  EXPECT_EQ(listed.Image(L"a"), nmPart);
  listed.ToggleRow(L"a", 1);
  EXPECT_EQ(listed.Image(L"a"), nmAll);
  EXPECT_EQ(listed.Image(L"a.zip"), nmAll);
}

TEST(ZipTree, SelectAllCountsAndInfoTexts) {
  TListed listed({"r1", "a/22", "a/b/333"});
  const int64_t size = 2 + 4 + 7;
  EXPECT_EQ(listed.Tree.SelectCountText(), L"3 files selected (" + SizeText(size, false) + L")");
  EXPECT_EQ(listed.Tree.NodeInfoText(listed.Node(L"a")), L"Subdirectory: a (1+1) - All files selected!");
  listed.Tree.SelectAllEntries(false);
  EXPECT_EQ(listed.Tree.SelectCountText(), L"No files selected!");
  for (int i = 0; i < listed.List.Count(); ++i) {
    const TFileType type = listed.List.GetFileType(i);
    if (type == ftDir || type == ftFile) {
      EXPECT_FALSE(listed.List.GetSelected(i)) << i;
    }
  }
  for (int i = 0; i < listed.Tree.Count(); ++i) EXPECT_EQ(listed.Tree.Node(i).Image, nmNone);
  EXPECT_EQ(listed.Tree.NodeInfoText(listed.Node(L"a")), L"Subdirectory: a (1+1) - No files selected!");
  listed.ToggleRow(L"b", 0);
  EXPECT_EQ(listed.Tree.SelectCountText(), L"1 file selected (" + SizeText(7, false) + L")");
  listed.Tree.SelectAllEntries(true);
  EXPECT_EQ(listed.Tree.SelectCount(), 3);
  EXPECT_EQ(listed.Tree.SelectSize(), size);
  for (int i = 0; i < listed.Tree.Count(); ++i) EXPECT_EQ(listed.Tree.Node(i).Image, nmAll);
}

// ---- The rows ----

TEST(ZipRows, MarkOfARow) {
  struct TCase {
    TFileType Type;
    bool Compressed, Encrypted, Selected;
    const wchar_t* Mark;
  };
  const TCase cases[] = {
      {ftFile, false, false, false, L"NotCheckedFile"},    {ftFile, false, false, true, L"HookCheckedFile"},
      {ftLink, true, true, false, L"NotCheckedLink"},      {ftLink, false, false, true, L"HookCheckedLink"},
      {ftFile, true, false, false, L"NotCheckedComp"},     {ftFile, true, false, true, L"HookCheckedComp"},
      {ftFile, false, true, false, L"NotCheckedCrypt"},    {ftFile, false, true, true, L"HookCheckedCrypt"},
      {ftFile, true, true, false, L"NotCheckedCryptComp"}, {ftFile, true, true, true, L"HookCheckedCryptComp"},
      {ftDir, true, false, false, L"NotCheckedFolder"},    {ftEmpty, false, false, true, L"HookCheckedFolder"},
  };
  for (const TCase& c : cases) {
    const TFileTransferInfo info(c.Type, L"s", L"d", 0, 0, 0, 1, 1, c.Compressed, false, c.Encrypted, c.Selected);
    EXPECT_STREQ(FileViewImageNames[RowMark(info)], c.Mark);
  }
}

// A folder of files with names, times and sizes chosen so that each column
// orders them differently.
class RowsOfAFolder : public testing::Test {
protected:
  RowsOfAFolder() {
    List.AddAndSelectItem(L".\\", ftDir, L"", L"", 0, 0);
    Add(L"beta", 3, 30);
    Add(L"_under", 1, 50);
    Add(L"Alpha", 5, 10);
    Add(L"\u00c4rger", 2, 40);
    Add(L"zeta", 4, 20);
    List.AddAndSelectItem(L".\\sub\\", ftDir, L"sub\\", L"sub\\", 0, 0);
    Add(L"one", 1, 1);
  }
  void Add(const std::wstring& Name, double Time, int64_t Size) {
    List.AddItem(Name, ftZipFile, Name, Name, 46000 + Time, 0, 0, Size, Size, false, false, false, true);
  }
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> names;
    for (int i = 0; i < Rows.RowCount(); ++i) names.push_back(Rows.NameText(i));
    return names;
  }
  TFileTransferList List;
  TZipRows Rows{List};
};

TEST_F(RowsOfAFolder, SortOrdersAndHeaderMarks) {
  EXPECT_FALSE(Rows.ColumnClick(rcDate));  // no rows: nothing
  Rows.ShowFolderFiles(1);
  EXPECT_EQ(Names(), (std::vector<std::wstring>{L"beta", L"_under", L"Alpha", L"\u00c4rger", L"zeta"}));
  struct TStep {
    int Column;
    int MarkedColumn;
    int HeaderImage;
    std::vector<std::wstring> Names;
  };
  const TStep steps[] = {
      // Oldest first, then newest first.
      {rcDate, rcDate, 0, {L"_under", L"\u00c4rger", L"beta", L"zeta", L"Alpha"}},
      {rcDate, rcDate, 1, {L"Alpha", L"zeta", L"beta", L"\u00c4rger", L"_under"}},
      // Another column sorts ascending.
      {rcSize, rcSize, 0, {L"Alpha", L"zeta", L"beta", L"\u00c4rger", L"_under"}},
      // Names: only a to z are compared without case, everything else by code.
      {rcName, rcName, 0, {L"Alpha", L"beta", L"zeta", L"_under", L"\u00c4rger"}},
      {rcName, rcName, 1, {L"\u00c4rger", L"_under", L"zeta", L"beta", L"Alpha"}},
      {rcSize, rcSize, 0, {L"Alpha", L"zeta", L"beta", L"\u00c4rger", L"_under"}},
  };
  for (const TStep& step : steps) {
    EXPECT_TRUE(Rows.ColumnClick(step.Column));
    EXPECT_EQ(Rows.Column(), step.Column);
    EXPECT_EQ(Rows.MarkedColumn(), step.MarkedColumn);
    EXPECT_EQ(Rows.HeaderImage(), step.HeaderImage);
    EXPECT_EQ(Names(), step.Names);
  }
  EXPECT_EQ(Rows.UFileIndex(), (TIndexArray{1, 2, 3, 4, 5}));
  // Another folder: list order, "Name" ascending marked, the column kept.
  Rows.ShowFolderFiles(7);
  EXPECT_EQ(Names(), std::vector<std::wstring>{L"one"});
  EXPECT_EQ(Rows.MarkedColumn(), rcName);
  EXPECT_EQ(Rows.HeaderImage(), 0);
  EXPECT_FALSE(Rows.Reverse());
  EXPECT_EQ(Rows.Column(), rcSize);
  Rows.ShowFolderFiles(0);
  EXPECT_EQ(Rows.RowCount(), 0);
}

TEST_F(RowsOfAFolder, SortingManyEqualAndOrderedKeys) {
  // Long runs of equal keys and already ordered input sort without going deep.
  List.Clear();
  List.AddAndSelectItem(L".\\", ftDir, L"", L"", 0, 0);
  for (int i = 0; i < 20000; ++i) Add(L"f" + std::to_wstring(i % 7), i < 10000 ? 1 : i, i);
  Rows.ShowFolderFiles(1);
  for (const int column : {rcDate, rcSize, rcName}) {
    Rows.ColumnClick(column);
    for (int i = 1; i < Rows.RowCount(); ++i)
      ASSERT_FALSE(Rows.CompareEntries(Rows.Line(i), Rows.Line(i - 1))) << column << " " << i;
  }
}

TEST_F(RowsOfAFolder, TextsHintsAndInfo) {
  Rows.ShowFolderFiles(7);
  EXPECT_EQ(Rows.SizeText(0), SizeText(1, false));
  EXPECT_FALSE(Rows.TimeText(0).empty());
  EXPECT_EQ(Rows.HintText(0, L"C:\\target"), L"Restore to: C:\\target\\one");
  EXPECT_EQ(Rows.RowInfoText(0), L"File: one - Selected!");
  List.SetSelected(Rows.Line(0), false);
  EXPECT_EQ(Rows.RowInfoText(0), L"File: one - Not selected!");
  EXPECT_EQ(Rows.Mark(0), rmNotCheckedFile);
  // Outside the rows, and a time no calendar holds.
  EXPECT_EQ(Rows.Line(1), -1);
  EXPECT_EQ(Rows.HintText(1, L"C:\\target"), L"");
  List.GetFileTransferInfo(Rows.Line(0)).FTimeStamp = 1e9;
  EXPECT_EQ(Rows.TimeText(0), L"???");
  // A link has no hint.
  List.SetFileType(Rows.Line(0), ftLink);
  EXPECT_EQ(Rows.HintText(0, L"C:\\target"), L"");
  // The hint comes at the second move over the same row.
  EXPECT_FALSE(Rows.MouseOverLine(7));
  EXPECT_TRUE(Rows.MouseOverLine(7));
  EXPECT_FALSE(Rows.MouseOverLine(-1));
  EXPECT_TRUE(Rows.MouseOverLine(7));
  EXPECT_FALSE(Rows.MouseOverLine(8));
  Rows.ShowFolderFiles(7);
  EXPECT_FALSE(Rows.MouseOverLine(8));
}

}  // namespace
