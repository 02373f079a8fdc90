/*
 * Builds the folder tree from the transfer list and keeps node marks and line selection in step.
 * Build scans the list once, turns each folder line into a path of nodes through AddTreePath, then
 * closes the count parts in CompleteCounts. The toggle methods change the lines' IsSelected and
 * the marks together, then climb the parents through UpdateNodeState. FNodes, FChildren and FTop
 * index the same nodes and are reset together by Clear.
 */
#include "apps/recover/ZipTree.h"

#include "foundation/CvUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Gettext.h"

// Indexed by TNodeMark: none, all, part.
const wchar_t* const TreeImageNames[3] = {L"FolderNotChecked", L"FolderHookChecked", L"FolderHookGrayed"};

namespace {

// The names of a relative folder path ("a\b\" gives a and b).
std::vector<std::wstring> PathNames(const std::wstring& Path) {
  std::vector<std::wstring> names;
  size_t start = 0;
  while (start < Path.size()) {
    size_t delim = Path.find(L'\\', start);
    if (delim == std::wstring::npos) delim = Path.size();
    if (delim > start) names.push_back(Path.substr(start, delim - start));
    start = delim + 1;
  }
  return names;
}

// The length of a caption without its count part: up to the blank before
// the last "(", when that is the third character or later.
size_t NameLength(const std::wstring& Caption) {
  const size_t open = Caption.rfind(L'(');
  // For "data (old) (3+2)" the last "(" is at 11, and length 10 gives "data (old)". A "(" at 0 or
  // 1 leaves no room for a name and a blank, so the whole caption is kept.
  return open == std::wstring::npos || open < 2 ? Caption.size() : open - 1;
}

// Calls Each with every file line of the folder whose line is Data - 1.
template <typename TEach>
void ForFolderFiles(const TFileTransferList& List, int Data, TEach&& Each) {
  if (Data <= 0) return;
  for (int i = Data; i < List.Count(); ++i) {
    const TFileType type = List.GetFileType(i);
    if (IsDirType(type, true)) break;
    if (IsFileType(type)) Each(i);
  }
}

}  // namespace

TZipTree::TZipTree(TFileTransferList& List) : FList(List) {}

void TZipTree::Clear() {
  FNodes.clear();
  FOwnCount.clear();
  FChildren.clear();
  FTop.clear();
  FRootNode = -1;
  FPrevNode = -1;
  FPrevPath.clear();
  FRootDir.clear();
  FShowCounts = true;
}

int TZipTree::AddNode(int Parent, std::wstring_view Caption) {
  const int index = Count();
  // The first child of a name is the one found by it.
  FChildren.emplace(ChildKey(Parent, Caption), index);
  // The caption starts as the bare name, and count parts are appended later. The map key keeps the
  // bare name, so lookups still work after that.
  FNodes.push_back({std::wstring(Caption), 0, nmAll, Parent, {}});
  FOwnCount.push_back(-1);
  if (Parent < 0) {
    FTop.push_back(index);
  } else {
    FNodes[static_cast<size_t>(Parent)].Children.push_back(index);
  }
  return index;
}

int TZipTree::FindChildNode(int Node, const std::wstring& Name) const {
  const auto it = FChildren.find(ChildKey(Node, Name));
  return it == FChildren.end() ? -1 : it->second;
}

std::wstring TZipTree::ChildKey(int Node, std::wstring_view Name) {
  // The node number ends at the first backslash, so "-1\DOCS" for a top-level docs cannot clash
  // with the key of any other parent.
  return std::to_wstring(Node) + L'\\' + UpperCase(Name);
}

int TZipTree::AddTreePath(std::wstring_view Path) {
  const std::wstring path = MakeRelativePath(FRootDir, Path);
  const std::wstring prev = FPrevNode >= 0 ? MakeRelativePath(FRootDir, FPrevPath) : std::wstring();
  const std::vector<std::wstring> names = PathNames(path);
  int node = -1;
  // Right below the folder before: its names follow as new children.
  if (FPrevNode >= 0 && !prev.empty() && CommonPath(prev, path) == prev) {
    // Example: prev "a\b" and path "a\b\c\d" add the names from index 2 on, c and d, below the
    // node of b, with no lookup. A path equal to prev adds nothing and returns FPrevNode.
    node = FPrevNode;
    for (size_t i = PathNames(prev).size(); i < names.size(); ++i) node = AddNode(node, names[i]);
  } else {
    // Any other path is walked from the root node (-1 before a root line, which is the top level),
    // reusing existing children and creating the missing ones.
    node = FRootNode;
    for (const std::wstring& name : names) {
      const int child = FindChildNode(node, name);
      node = child >= 0 ? child : AddNode(node, name);
    }
  }
  FPrevNode = node;
  FPrevPath = Path;
  return node;
}

void TZipTree::Build(bool EmptyDirs, const std::function<void()>& Serve) {
  Clear();
  FEmptyDirs = EmptyDirs;
  // One look at every line: the root and folder lines, each folder line
  // with the file lines up to the next folder line, its own files. A
  // listing of many files has few of these, and its lines are not walked
  // once more per folder.
  struct TMark {
    int Line;
    int Files;
  };
  std::vector<TMark> marks;
  int folders = 0;
  int open = -1;  // the mark of the folder line the file lines belong to
  for (int i = 0; i < FList.Count(); ++i) {
    const TFileType type = FList.GetFileType(i);
    if (IsDirType(type, true)) {
      ++folders;
      open = static_cast<int>(marks.size());
      marks.push_back({i, 0});
    } else if (type == ftRoot) {
      marks.push_back({i, 0});
    } else if (IsFileType(type) && open >= 0) {
      // File lines before the first folder line have open -1 and are counted nowhere.
      ++marks[static_cast<size_t>(open)].Files;
    }
    if (Serve) Serve();
  }
  // Decided from all folder-type lines before any node exists, so a listing with 5001 folder lines
  // gets no counts at all.
  FShowCounts = folders <= MaxCountedFolders;
  for (const TMark& mark : marks) {
    const int i = mark.Line;
    const TFileType type = FList.GetFileType(i);
    const TFileTransferInfo& info = FList.GetFileTransferInfo(i);
    if (type == ftRoot) {
      FRootDir = info.FSource;
      FRootNode = AddNode(-1, FList.Strings(i));
      // A new root line starts fresh: the next folder path is walked from this root rather than
      // appended below a folder of the previous one.
      FPrevNode = -1;
    } else if (type == ftDir || (type == ftEmpty && FEmptyDirs)) {
      // Empty-folder lines count only when the listing is complete, and they have no own files.
      const int n = type == ftDir ? mark.Files : 0;
      const int node = AddTreePath(info.FSource);
      if (node >= 0) {
        if (FShowCounts) {
          // Only the open part " (n+" goes in now. CompleteCounts closes it once the files below
          // are known.
          FNodes[static_cast<size_t>(node)].Caption += L" (" + std::to_wstring(n) + L"+";
          FOwnCount[static_cast<size_t>(node)] = n;
        }
        FNodes[static_cast<size_t>(node)].Data = i + 1;
      }
    }
  }
  for (TZipNode& node : FNodes) {
    node.Image = nmAll;
    if (Serve) Serve();
  }
  if (FShowCounts) {
    // Completing from each top node also reaches nodes made only as path steps, which get " (0+"
    // here.
    for (const int top : FTop) CompleteCounts(top);
  }
}

int TZipTree::CompleteCounts(int Node) {
  TZipNode& node = FNodes[static_cast<size_t>(Node)];
  int& own = FOwnCount[static_cast<size_t>(Node)];
  if (own < 0) {
    node.Caption += L" (0+";
    own = 0;
  }
  int below = 0;
  for (const int child : node.Children) below += CompleteCounts(child);
  // The vector is not grown here, so node stays valid.
  if (!node.Children.empty()) {
    // Example: a has 3 own files and one child b with 1 file. b ends as "b (1)" and returns 1; a
    // ends as "a (3+1)" and returns 4.
    node.Caption += std::to_wstring(below) + L")";
  } else {
    // A leaf shows its own count alone, so the open "+" is dropped.
    if (!node.Caption.empty() && node.Caption.back() == L'+') node.Caption.pop_back();
    node.Caption += L")";
  }
  return own + below;
}

void TZipTree::SetNode(int Node, int Image) {
  TZipNode& node = FNodes[static_cast<size_t>(Node)];
  node.Image = Image;
  if (node.Data > 0) FList.SetSelected(node.Data - 1, Image != nmNone);
}

bool TZipTree::ToggleTreeNode(int Node) {
  if (Node < 0 || Node >= Count()) return false;
  const TZipNode& node = FNodes[static_cast<size_t>(Node)];
  // Anything but fully selected becomes fully selected, so a click on a partly selected node
  // selects everything.
  const bool value = node.Image != nmAll;
  if (!FShowCounts && !node.Children.empty()) return false;
  // The order is own files, then the nodes below, then the node itself, and last its parents,
  // which read the marks set before them.
  SelectFolderFiles(node.Data, value);
  SelectSubtree(Node, value);
  SetNode(Node, value ? nmAll : nmNone);
  UpdateNodeState(node.Parent);
  return true;
}

void TZipTree::SelectSubtree(int Node, bool Value) {
  for (const int child : FNodes[static_cast<size_t>(Node)].Children) {
    SelectFolderFiles(FNodes[static_cast<size_t>(child)].Data, Value);
    SelectSubtree(child, Value);
    SetNode(child, Value ? nmAll : nmNone);
  }
}

void TZipTree::SelectFolderFiles(int Data, bool Value) {
  ForFolderFiles(FList, Data, [this, Value](int i) { FList.SetSelected(i, Value); });
}

int TZipTree::FolderSelection(int Data) const {
  int files = 0, selected = 0;
  ForFolderFiles(FList, Data, [&](int i) {
    ++files;
    if (FList.GetSelected(i)) ++selected;
  });
  // No files give selected == files == 0, so an empty folder counts as fully selected.
  return selected == files ? nmAll : selected > 0 ? nmPart : nmNone;
}

void TZipTree::ToggleListItem(int SelectedNode, const TIndexArray& Shown, int Row) {
  if (Row >= 0 && static_cast<size_t>(Row) < Shown.size()) {
    const int line = Shown[static_cast<size_t>(Row)];
    FList.SetSelected(line, !FList.GetSelected(line));
  }
  int selected = 0;
  for (const int line : Shown) {
    if (FList.GetSelected(line)) ++selected;
  }
  int state = nmPart;
  // This case is checked before the all case, so an empty Shown gives none (part with a complete
  // listing), never all. Part keeps the folder line selected.
  if (selected == 0) {
    state = FEmptyDirs ? nmPart : nmNone;
  } else if (static_cast<size_t>(selected) == Shown.size()) {
    state = nmAll;
  }
  if (SelectedNode < 0 || SelectedNode >= Count()) return;
  // A folder with subfolders is never shown as empty of selection here.
  if (!FNodes[static_cast<size_t>(SelectedNode)].Children.empty() && state == nmNone) state = nmPart;
  SetNode(SelectedNode, state);
  UpdateNodeState(FNodes[static_cast<size_t>(SelectedNode)].Parent);
}

void TZipTree::UpdateNodeState(int Node) {
  while (Node >= 0 && Node < Count()) {
    const TZipNode& node = FNodes[static_cast<size_t>(Node)];
    bool all = true, none = true;
    for (const int child : node.Children) {
      const int image = FNodes[static_cast<size_t>(child)].Image;
      if (image != nmAll) all = false;
      if (image != nmNone) none = false;
    }
    int state = nmPart;
    // Own files are asked only when the children agree. A node without children has both all and
    // none true, so its own files decide.
    if (all || none) {
      const int own = FolderSelection(node.Data);
      if (all && own == nmAll) {
        state = nmAll;
      } else if (none && own == nmNone && !FEmptyDirs) {
        state = nmNone;
      }
    }
    SetNode(Node, state);
    Node = node.Parent;
  }
}

void TZipTree::SelectAllEntries(bool Value) {
  for (int i = 0; i < FList.Count(); ++i) {
    const TFileType type = FList.GetFileType(i);
    if (type == ftFile || type == ftLink || type == ftDir || type == ftEmpty) FList.SetSelected(i, Value);
  }
  // The marks are set directly, because the loop above already set the folder lines.
  for (TZipNode& node : FNodes) node.Image = Value ? nmAll : nmNone;
}

int TZipTree::SelectCount() const {
  int count = 0;
  for (int i = 0; i < FList.Count(); ++i) {
    if (IsFileType(FList.GetFileType(i)) && FList.GetSelected(i)) ++count;
  }
  return count;
}

int64_t TZipTree::SelectSize() const {
  int64_t size = 0;
  for (int i = 0; i < FList.Count(); ++i) {
    if (IsFileType(FList.GetFileType(i)) && FList.GetSelected(i)) size += FList.GetFileTransferInfo(i).USize;
  }
  return size;
}

std::wstring TZipTree::SelectCountText() const {
  const int count = SelectCount();
  if (count == 0) return _(L"No files selected!");
  const std::wstring text = count == 1 ? _(L"1 file selected") : SafeFormat(L"%u " + _(L"files selected"), {count});
  return text + L" (" + SizeText(SelectSize(), false) + L")";
}

std::wstring TZipTree::NodeInfoText(int Node) const {
  if (Node < 0 || Node >= Count()) return {};
  const TZipNode& node = FNodes[static_cast<size_t>(Node)];
  // Only mark 0 gives the none text, so a partly selected node reads as all selected.
  return _(L"Subdirectory") + L": " + node.Caption + L" - " +
         (node.Image != nmNone ? _(L"All files selected!") : _(L"No files selected!"));
}

std::wstring StripNodeCount(const std::wstring& Text) { return Text.substr(0, NameLength(Text)); }

std::wstring TooManySubdirsText() {
  return _(L"Since there are too many subdirectories\r\nonly selection of the lowest branch is possible!");
}
