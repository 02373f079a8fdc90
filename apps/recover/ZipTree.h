#pragma once
// The zip page's folder tree without the window: one node per folder of the
// listing, each with its caption (with the file counts), the folder line it
// stands for and its three-state mark, and the selection rules that keep
// the marks and the lines' IsSelected consistent. The window shows the
// nodes as they are here and reads their marks again after every change.
//
// A node's mark is the image of imlTree: 0 none selected, 1 all selected,
// 2 partly selected. A folder line is selected whenever its node's mark is
// 1 or 2: the restore run creates that folder.
//
// Counts (ShowCounts, up to 5000 folder lines): a node's caption is its
// name, a blank and in parentheses n, the number of its own files, followed
// by "+" m, the number of files in all folders below it, when it has
// children: "a (3+1)", "b (1)".
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "apps/recover/CvFileList.h"

enum TNodeMark { nmNone = 0, nmAll = 1, nmPart = 2 };

// The icons of imlTree, by mark.
extern const wchar_t* const TreeImageNames[3];

// More folder lines than this switch the counts off.
constexpr int MaxCountedFolders = 5000;

struct TZipNode {
  std::wstring Caption;
  // The index of the node's folder line plus 1; 0 without a line of its own.
  int Data = 0;
  int Image = nmAll;
  int Parent = -1;  // -1 for a top-level node
  std::vector<int> Children;
};

class TZipTree {
public:
  explicit TZipTree(TFileTransferList& List);

  // Rebuilds the nodes from the list (BuildDirectoryTree). EmptyDirs: the
  // listing is complete (empty-folder lines count as folders). Serve is
  // called after every line and node, so that a window stays responsive.
  void Build(bool EmptyDirs, const std::function<void()>& Serve = {});
  void Clear();

  int Count() const { return static_cast<int>(FNodes.size()); }
  // Node Index; the indexes stay valid until the next Build or Clear.
  const TZipNode& Node(int Index) const { return FNodes[static_cast<size_t>(Index)]; }
  const std::vector<int>& TopNodes() const { return FTop; }
  // The node of the listing's root line, -1 when none.
  int RootNode() const { return FRootNode; }
  // The source of the root line, base of the relative folder paths.
  const std::wstring& RootDir() const { return FRootDir; }
  bool ShowCounts() const { return FShowCounts; }
  bool EmptyDirs() const { return FEmptyDirs; }

  // The child of Node (-1: the top level) made for the folder name Name
  // (the caption without its count part), case ignored; -1 when none.
  int FindChildNode(int Node, const std::wstring& Name) const;

  // Selects or deselects a folder with its files and subfolders (Space, a
  // click on the node's image). False when nothing changed: no node, or a
  // node with children while the counts are off (the caller shows
  // TooManySubdirsText).
  bool ToggleTreeNode(int Node);
  // Flips the file of row Row of Shown (-1: no row), then sets the mark of
  // SelectedNode (-1: none) from the rows of Shown and its parents' marks.
  void ToggleListItem(int SelectedNode, const TIndexArray& Shown, int Row);
  // Recomputes the mark of Node from its children and own files, then those
  // of its parents.
  void UpdateNodeState(int Node);
  // IsSelected of the file lines of the folder whose line is Data - 1.
  void SelectFolderFiles(int Data, bool Value);
  // The same for every node below Node, with their marks and folder lines.
  void SelectSubtree(int Node, bool Value);
  // Every file, link and folder line, every node (btSelAll, btSelNone).
  void SelectAllEntries(bool Value);
  // The mark of the own files of the folder whose line is Data - 1: 1 when
  // all are selected (also when there are none), 2 when some, 0 when none.
  int FolderSelection(int Data) const;

  // The selected file and link lines of the whole list and their size.
  int SelectCount() const;
  int64_t SelectSize() const;
  // The text of lbCount: "No files selected!", "1 file selected (1 KB)",
  // "%u files selected (...)".
  std::wstring SelectCountText() const;
  // The F11 text of a node: "Subdirectory: <caption> - All files
  // selected!" or "... - No files selected!".
  std::wstring NodeInfoText(int Node) const;

private:
  int AddNode(int Parent, std::wstring_view Caption);
  static std::wstring ChildKey(int Node, std::wstring_view Name);
  int AddTreePath(std::wstring_view Path);
  int CompleteCounts(int Node);
  void SetNode(int Node, int Image);

  TFileTransferList& FList;
  std::vector<TZipNode> FNodes;
  // Per node the own file count of its last count part, -1 before one.
  std::vector<int> FOwnCount;
  // The nodes by parent and upper-case name: a folder may have thousands
  // of children, and a name may hold what looks like a count part.
  std::unordered_map<std::wstring, int> FChildren;
  std::vector<int> FTop;
  int FRootNode = -1;
  int FPrevNode = -1;
  std::wstring FPrevPath;
  std::wstring FRootDir;
  bool FShowCounts = true;
  bool FEmptyDirs = false;
};

// The caption without its count part: "data (old) (3)" gives "data (old)".
std::wstring StripNodeCount(const std::wstring& Text);
// The information text for a node with children while the counts are off.
std::wstring TooManySubdirsText();
