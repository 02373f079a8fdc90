#pragma once
// The shell's namespace in a tree and a list, as the folder dialog and the
// restore program show it. Both controls ask the shell (IShellFolder) for
// what they show, with the system's icons, and change names through it.
// The tree enumerates a folder only when it is first expanded; the list is
// an owner-data report view, so a folder of many files costs one
// enumeration and a sort, and each visible line is described when it is
// painted.
//
// Zip archives: the shell of one system shows them as folders, another not
// at all. Both controls therefore look into an archive with our own zip
// reader: with ShowZip the tree shows archives as folders and their inner
// folders below them, and a linked list shows the files of such a folder;
// paths inside are "<archive>\<inner path>". An archive that cannot be read,
// or one whose names are encrypted, is an empty folder.
#include <windows.h>

#include <shlobj.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/Handles.h"
#include "platform/Menus.h"

// An owned item-ID list of the shell, freed with the shell's allocator.
class TItemIdList {
public:
  TItemIdList() = default;
  explicit TItemIdList(LPITEMIDLIST Id) : FId(Id) {}
  ~TItemIdList() { Reset(); }
  TItemIdList(TItemIdList&& Other) noexcept : FId(Other.FId) { Other.FId = nullptr; }
  TItemIdList& operator=(TItemIdList&& Other) noexcept;
  // A copy holds a list of its own.
  TItemIdList(const TItemIdList& Other);
  TItemIdList& operator=(const TItemIdList&) = delete;

  LPITEMIDLIST Get() const { return FId; }
  LPITEMIDLIST* Put() {
    Reset();
    return &FId;
  }
  void Reset(LPITEMIDLIST Id = nullptr);
  // Hands the list over without freeing it.
  LPITEMIDLIST Detach() {
    LPITEMIDLIST id = FId;
    FId = nullptr;
    return id;
  }
  TItemIdList Clone() const;
  explicit operator bool() const { return FId != nullptr; }

private:
  LPITEMIDLIST FId = nullptr;
};

// Where a tree or list starts.
enum TRootFolder { rfDesktop, rfMyComputer, rfNetwork, rfPersonal, rfFolder };

enum TShellObjectType : unsigned { otFolders = 1, otNonFolders = 2, otHidden = 4, otHiddenSystem = 8 };
using TShellObjectTypes = unsigned;

// What the shell says about an object (a set of these flags).
enum TShellFolderProperty : unsigned {
  fpFileSystem = 1,  // a file or folder of the file system
  fpIsLink = 2,      // a shortcut, or a folder shortcut
  fpCanRename = 4,
  fpReadOnly = 8,
  fpHidden = 16,
  fpFolder = 32,  // the shell's own folders (a zip archive may be one on some systems)
};
using TShellFolderProperties = unsigned;

// One object of the namespace: a shell object, a zip archive, or a folder or
// file inside one. Owned by the control that shows it.
class TShellFolder {
public:
  TShellFolder& operator=(const TShellFolder&) = delete;

  // The name shown.
  const std::wstring& DisplayName() const { return FName; }
  // The name in its folder on disk, where the shell shows another one.
  const std::wstring& FileName() const { return FFileName.empty() ? FName : FFileName; }
  // The file-system path ("<archive>\<inner path>" inside a zip archive);
  // empty for virtual objects (Computer, Network).
  std::wstring PathName() const;
  TShellFolderProperties Properties() const;
  // A folder the controls open: a shell folder, an archive shown as a folder,
  // or a folder inside an archive.
  bool IsFolder() const { return FFolder; }
  bool IsZipArchive() const { return FZipArchive && FZipPath.empty() && !FZipEntry; }
  bool InZipArchive() const { return FZipEntry; }
  // The archive's path (for the archive and everything inside it) and the
  // path inside it (empty for the archive itself).
  const std::wstring& ZipArchive() const { return FArchivePath; }
  const std::wstring& ZipPath() const { return FZipPath; }
  // The absolute item-ID list (the archive's for objects inside an archive).
  TItemIdList AbsoluteID() const;
  // Size and last write time (local) of a file; -1 and 0 when unknown.
  int64_t Size() const;
  FILETIME LastWriteTime() const;

private:
  friend class TShellTreeView;
  friend class TShellListView;
  friend struct TShellAccess;
  TShellFolder() = default;
  // Only the controls copy their objects (every field, the ID list cloned).
  TShellFolder(const TShellFolder&) = default;
  void ReadFileData() const;

  std::shared_ptr<TItemIdList> FParentId;  // absolute; null for a root
  TItemIdList FId;                         // relative to FParentId, or absolute for a root
  std::wstring FName;
  // The file-system folder it lies in, when there is one (shared by all
  // objects of one folder), and its name there when that is not FName.
  std::shared_ptr<const std::wstring> FParentPath;
  std::wstring FFileName;
  std::wstring FArchivePath, FZipPath;
  bool FFolder = false;
  bool FZipArchive = false;  // the archive itself, or an object inside it
  bool FZipEntry = false;    // inside an archive
  mutable ULONG FAttributes = 0;
  mutable bool FAttributesRead = false;
  mutable bool FFileDataRead = false;
  mutable int64_t FSize = -1;
  mutable FILETIME FTime{};
};

// Splits a path into an existing zip archive and the path inside it
// ("C:\b\x.zip\docs\a" gives "C:\b\x.zip" and "docs\a"); false when no
// leading part of the path is an archive file.
bool SplitShellZipPath(const std::wstring& Path, std::wstring& Archive, std::wstring& Inner);

class TShellListView;

struct TShellTreeViewArgs {
  TShellObjectTypes ObjectTypes = otFolders;
  bool HideSelection = true;
  bool ReadOnly = true;
  bool ShowRoot = true;  // lines at the root
  bool RightClickSelect = true;
};

class TShellTreeView : public TTreeView {
public:
  TShellTreeView(TWinControl* AParent, const TCreateArgs& Args, const TShellTreeViewArgs& Options = {});
  ~TShellTreeView() override;

  // The top node: one of the special folders, or a folder path. A root that
  // cannot be found leaves the tree empty (false).
  bool SetRoot(TRootFolder Value);
  bool SetRoot(const std::wstring& AFolder);
  TRootFolder RootKind() const { return FRootKind; }
  const std::wstring& RootFolder() const { return FRootFolder; }

  TShellObjectTypes ObjectTypes() const { return FObjectTypes; }
  // Builds the tree anew from the root (the selection is kept when it can be).
  void SetObjectTypes(TShellObjectTypes Value);
  bool ShowZip() const { return FShowZip; }
  void SetShowZip(bool Value);

  // The path of the selected node (see TShellFolder::PathName).
  std::wstring Path() const;
  // Expands the tree down to the folder and selects it; false when it is not
  // below the root (the selection is then unchanged).
  bool SetPath(const std::wstring& Value);
  TShellFolder* Folder(const TTreeNode* Node) const;
  TShellFolder* SelectedFolder() const { return Folder(Selected()); }
  // Enumerates the node's children again; an expanded node stays expanded.
  void Refresh(TTreeNode* Node);

  // The list that shows the selected folder's contents (null: none).
  void SetShellListView(TShellListView* Value);
  TShellListView* ShellListView() const { return FListView; }
  // Shown on a right click; without one the shell's context menu of the node.
  TPopupMenu* PopupMenu = nullptr;

protected:
  bool Notify(NMHDR& Header, LRESULT& Result) override;

private:
  friend class TShellListView;
  TTreeNode* AddFolderNode(TTreeNode* Parent, std::unique_ptr<TShellFolder> AFolder);
  void DeleteChildren(TTreeNode* Node);
  void Populate(TTreeNode* Node);
  void SetHasChildren(TTreeNode* Node, bool Value);
  bool Rebuild(bool KeepSelection);
  bool EndLabelEdit(TTreeNode* Node, const wchar_t* Text);
  void RightClick();
  void UpdateList();

  std::unordered_map<const TTreeNode*, std::unique_ptr<TShellFolder>> FFolders;
  std::unordered_map<const TTreeNode*, bool> FPopulated;
  TShellTreeViewArgs FOptions;
  TRootFolder FRootKind = rfMyComputer;
  std::wstring FRootFolder;
  TShellObjectTypes FObjectTypes;
  bool FShowZip = false;
  // OLE on the control's thread for the control's life: the shell's copy
  // and paste commands go through the OLE clipboard.
  TOleInit FOle;
  TShellListView* FListView = nullptr;
};

struct TShellListViewArgs {
  TShellObjectTypes ObjectTypes = otFolders | otNonFolders;
  bool MultiSelect = true;
  bool HideSelection = true;
  bool ReadOnly = true;
  bool Sorted = true;
};

// An owner-data list of one folder: name, size, type and date, each line
// described when it is shown. Sorted, a click on a column header sorts by
// that column, folders first; a second click on it reverses the order.
// Selection, focus and scrolling are the list view's (ItemIndex, Selected,
// SelectedIndexes, SelectAll, MakeVisible...).
class TShellListView : public TListView {
public:
  TShellListView(TWinControl* AParent, const TCreateArgs& Args, const TShellListViewArgs& Options = {});
  ~TShellListView() override;

  // The folder shown when no tree is linked, and the list's root.
  bool SetRoot(TRootFolder Value);
  bool SetRoot(const std::wstring& AFolder);
  // A locked root is never left upwards; the next SetRoot moves it.
  bool RootLocked() const { return FRootLocked; }
  void SetRootLocked(bool Value) { FRootLocked = Value; }
  // Shows the folder that holds the one shown (with a linked tree: selects
  // the parent node); false at the top of the namespace or at a locked root,
  // where CanGoUp is false too.
  bool Up();
  bool CanGoUp() const;
  // The tree whose selected folder the list shows (null: none).
  void SetShellTreeView(TShellTreeView* Value);
  TShellTreeView* ShellTreeView() const { return FTreeView; }

  TShellObjectTypes ObjectTypes() const { return FObjectTypes; }
  void SetObjectTypes(TShellObjectTypes Value);
  // Zip archives as files (true) or left out (false).
  bool ShowZip() const { return FShowZip; }
  void SetShowZip(bool Value);
  bool Sorted() const { return FShellOptions.Sorted; }
  // The column the items are sorted by (0 name, 1 size, 2 type, 3 date),
  // descending when Reverse; the selection stays with its items.
  // The date column is never narrower than the widest date with its time
  // takes in the user's format, whatever width a form gives it.
  void SetColumnWidth(int Index, int Value);
  int SortColumn() const { return FSortColumn; }
  bool SortReverse() const { return FSortReverse; }
  void SortBy(int Column, bool Reverse);

  // The folder shown and its path.
  const TShellFolder* RootFolder() const { return FFolder.get(); }
  std::wstring Path() const { return FFolder ? FFolder->PathName() : std::wstring(); }
  // Reads the folder again; the selected names stay selected.
  void Refresh();
  // Empties the list (a tree that is unlinked leaves nothing behind).
  void Clear();

  TShellFolder* Folders(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  // The index of the item with this name (case-insensitive), or -1.
  int IndexOf(const std::wstring& Name) const;
  // Selects exactly the items with these file names (case-insensitive),
  // focuses the last one found and scrolls it into view; the number found.
  int SelectFiles(const std::vector<std::wstring>& FileNames);
  // The full path of the focused item when it is selected, else of the
  // first selected one; empty when nothing is selected.
  std::wstring GetSelectedFile() const;

  void TranslateTexts(TTextTranslation& Translation) override;
  // Starts editing the item's name in place.
  void EditName(int Index);

  // A double click (OnDblClick of the list view) replaces opening a folder.
  // A change of the selection; it hides the list view's OnChange, which
  // the list does not call.
  TNotifyEvent OnChange;
  // The list was given a folder to show: a new root, a folder opened by a
  // double click, one folder up, or the linked tree's selection. Reading
  // the same folder again (Refresh, sorting) is no change.
  TNotifyEvent OnFolderChanged;
  // The shell's context menu of the selection on a right click.
  bool AutoContextMenus = true;

protected:
  bool Notify(NMHDR& Header, LRESULT& Result) override;
  void DoData(int Index, TListRow& Row) override;

private:
  friend class TShellTreeView;
  void ShowFolder(std::unique_ptr<TShellFolder> AFolder);
  bool ShowRoot(std::unique_ptr<TShellFolder> ARoot);
  bool AtLockedRoot() const;
  void Fill();
  void Sort();
  void ShowSortMark();
  const std::wstring& TypeName(const TShellFolder& Item);
  // Selects the items whose file names are among Names; the index of the
  // last one, or -1.
  int SelectNames(const std::vector<std::wstring>& Names);
  // The selected and the focused items by file name, to find them again
  // after the items were read or sorted anew.
  struct TSelectionMemo {
    std::vector<std::wstring> Names;
    std::wstring Focused;
  };
  TSelectionMemo RememberSelection() const;
  void RestoreSelection(const TSelectionMemo& Memo);
  int FindName(const NMLVFINDITEMW& Find) const;
  int IconOf(const TShellFolder& Item);
  bool EndLabelEdit(int Index, const wchar_t* Text);
  void OpenItem(int Index);
  void ContextMenu(POINT Screen);

  TShellListViewArgs FShellOptions;
  TShellObjectTypes FObjectTypes;
  bool FShowZip = false;
  // OLE on the control's thread for the control's life: the shell's copy
  // and paste commands go through the OLE clipboard.
  TOleInit FOle;
  int FSortColumn = 0;
  bool FSortReverse = false;
  std::unique_ptr<TShellFolder> FFolder;
  std::unique_ptr<TShellFolder> FRoot;
  bool FRootLocked = false;
  std::vector<std::unique_ptr<TShellFolder>> FItems;
  TShellTreeView* FTreeView = nullptr;
  std::unordered_map<std::wstring, std::wstring> FTypeNames;
  std::unordered_map<std::wstring, int> FIcons;
};
