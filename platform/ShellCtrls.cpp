/*
 * Provides the shell browsing controls: a tree of folders and an owner-data list of a folder's
 * contents, both filled from the Windows shell and from zip archives. TShellFolder describes one
 * item. A shell item holds a one-level item ID under an item-ID list shared with its siblings; an
 * entry inside an archive is known by the archive's path and its path inside it. TShellAccess is
 * the one place that makes and changes these objects. The tree enumerates a node's children when
 * it is first expanded and keeps their folders in FFolders keyed by node. The list enumerates into
 * FItems, sorts it and hands rows out on demand. A linked tree pushes a copy of its selected
 * folder into the list, and the list's Up and OpenItem go through the tree. Context menus and
 * renames go to the shell's own objects.
 */
#include "platform/ShellCtrls.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlwapi.h>

#include <algorithm>
#include <cwctype>
#include <set>
#include <unordered_set>

#include "archive/GzFiles.h"
#include "files/XlFileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/DateTimeFormat.h"
#include "platform/Exceptions.h"
#include "platform/Gettext.h"
#include "platform/Graphics.h"
#include "platform/Handles.h"
#include "platform/Themes.h"
#include "platform/ZipFolders.h"

namespace {

std::wstring WithoutDelimiter(std::wstring Path) {
  // A drive's root keeps its backslash.
  while (Path.size() > 1 && Path.back() == L'\\' && !(Path.size() == 3 && Path[1] == L':')) Path.pop_back();
  return Path;
}

// True when Target is Folder or lies below it.
bool IsAtOrBelow(const std::wstring& Target, const std::wstring& AFolder) {
  const std::wstring folder = WithoutDelimiter(AFolder), target = WithoutDelimiter(Target);
  // An empty folder holds nothing, and a shorter target cannot lie below the folder.
  if (folder.empty() || target.size() < folder.size()) return false;
  // The folder is compared with the start of the target by code unit, ignoring case.
  if (CompareStringOrdinal(target.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                           static_cast<int>(folder.size()), TRUE) != CSTR_EQUAL)
    return false;
  // Only a whole path component counts: folder "C:\Dir" holds "C:\Dir\a" but not "C:\Dirt"; a
  // folder ending in a backslash, as "C:\" does, needs no further check.
  return target.size() == folder.size() || folder.back() == L'\\' || target[folder.size()] == L'\\';
}

std::wstring StrRetText(STRRET& Ret, PCUITEMID_CHILD Child) {
  wchar_t buffer[MAX_PATH * 4];
  // A failed conversion gives an empty name rather than an error.
  if (FAILED(StrRetToBufW(&Ret, Child, buffer, static_cast<UINT>(std::size(buffer))))) return {};
  return buffer;
}

std::wstring NameOf(IShellFolder* Shell, PCUITEMID_CHILD Child, SHGDNF Flags) {
  STRRET ret{};
  if (FAILED(Shell->GetDisplayNameOf(Child, Flags, &ret))) return {};
  return StrRetText(ret, Child);
}

HRESULT BindFolder(PCIDLIST_ABSOLUTE Id, TComPtr<IShellFolder>& Shell) {
  TComPtr<IShellFolder> desktop;
  HRESULT hr = SHGetDesktopFolder(&desktop);
  if (FAILED(hr)) return hr;
  // A null or empty ID is the desktop itself, which the desktop cannot bind to as its own child.
  if (!Id || ILIsEmpty(Id)) {
    Shell = desktop;
    return S_OK;
  }
  return desktop->BindToObject(Id, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&Shell));
}

int CsidlOf(TRootFolder Root) {
  switch (Root) {
    case rfDesktop: return CSIDL_DESKTOP;
    case rfNetwork: return CSIDL_NETWORK;
    case rfPersonal: return CSIDL_PERSONAL;
    // Every other kind, My Computer and rfFolder among them, maps to the drives folder.
    default: return CSIDL_DRIVES;
  }
}

SHCONTF EnumFlags(TShellObjectTypes Types) {
  SHCONTF flags = 0;
  if (Types & otHidden) flags |= SHCONTF_INCLUDEHIDDEN;
  // Protected system files are only listed together with hidden ones, so both flags are set.
  if (Types & otHiddenSystem) flags |= SHCONTF_INCLUDEHIDDEN | SHCONTF_INCLUDESUPERHIDDEN;
  return flags;
}

FILETIME DosTimeToLocalFileTime(uint32_t DosTime) {
  FILETIME time{};
  // The high word holds the DOS date and the low word the time; a failed conversion gives the zero
  // time, which the list shows as blank.
  if (!DosDateTimeToFileTime(HIWORD(DosTime), LOWORD(DosTime), &time)) return {};
  return time;
}

int SmallIconOf(const TShellFolder& Item, bool Open) {
  SHFILEINFOW info{};
  UINT flags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | (Open ? SHGFI_OPENICON : 0);
  // An entry inside an archive has no item ID, so its icon is asked by name and attributes alone,
  // without looking at the disk.
  if (Item.InZipArchive()) {
    flags |= SHGFI_USEFILEATTRIBUTES;
    const DWORD attr = Item.IsFolder() ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    if (!SHGetFileInfoW(Item.DisplayName().c_str(), attr, &info, sizeof(info), flags)) return 0;
    return info.iIcon;
  }
  const TItemIdList id = Item.AbsoluteID();
  if (!SHGetFileInfoW(reinterpret_cast<LPCWSTR>(id.Get()), 0, &info, sizeof(info), flags | SHGFI_PIDL)) return 0;
  return info.iIcon;
}

HIMAGELIST SystemSmallImages() {
  SHFILEINFOW info{};
  // Any path serves here: the call is made for the handle of the system's small image list it
  // returns.
  return reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoW(L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
}

// The shell's own submenus ("Send To", "Open With") fill and draw their
// items through the menu messages of the owner window while the menu is up:
// those messages go to the menu object as long as it is tracked.
class TMenuMessageForwarder {
public:
  TMenuMessageForwarder(HWND Owner, const TComPtr<IContextMenu>& Menu)
      : FOwner(Owner), FMenu2(Menu.As<IContextMenu2>()), FMenu3(Menu.As<IContextMenu3>()) {
    // The window is subclassed only when the menu answers to one of the two interfaces, so a plain
    // menu costs nothing.
    FInstalled = (FMenu2 || FMenu3) && SetWindowSubclass(FOwner, &Forward, kId, reinterpret_cast<DWORD_PTR>(this));
  }
  ~TMenuMessageForwarder() {
    if (FInstalled) RemoveWindowSubclass(FOwner, &Forward, kId);
  }
  TMenuMessageForwarder(const TMenuMessageForwarder&) = delete;
  TMenuMessageForwarder& operator=(const TMenuMessageForwarder&) = delete;

private:
  static constexpr UINT_PTR kId = 0x5343;  // one forwarder per window at a time

  static bool ForMenu(UINT Msg, LPARAM LParam) {
    switch (Msg) {
      case WM_INITMENUPOPUP:
      case WM_MENUCHAR: return true;
      // Only owner-drawn menu items are passed on; other owner-drawn controls of the window keep
      // their own handling.
      case WM_DRAWITEM: return reinterpret_cast<const DRAWITEMSTRUCT*>(LParam)->CtlType == ODT_MENU;
      case WM_MEASUREITEM: return reinterpret_cast<const MEASUREITEMSTRUCT*>(LParam)->CtlType == ODT_MENU;
      default: return false;
    }
  }

  static LRESULT CALLBACK Forward(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam, UINT_PTR, DWORD_PTR Data) {
    const auto* self = reinterpret_cast<const TMenuMessageForwarder*>(Data);
    if (ForMenu(Msg, LParam)) {
      LRESULT result = 0;
      // IContextMenu3 is tried first, as it takes WM_MENUCHAR and returns the message's result.
      if (self->FMenu3 && SUCCEEDED(self->FMenu3->HandleMenuMsg2(Msg, WParam, LParam, &result))) return result;
      // IContextMenu2 returns no result, so the usual ones are given: 0 for WM_INITMENUPOPUP, TRUE
      // for drawing and measuring.
      if (Msg != WM_MENUCHAR && self->FMenu2 && SUCCEEDED(self->FMenu2->HandleMenuMsg(Msg, WParam, LParam)))
        return Msg == WM_INITMENUPOPUP ? 0 : TRUE;
    }
    return DefSubclassProc(Wnd, Msg, WParam, LParam);
  }

  HWND FOwner;
  TComPtr<IContextMenu2> FMenu2;
  TComPtr<IContextMenu3> FMenu3;
  bool FInstalled = false;
};

// Shows the shell's context menu of some children of one folder and runs
// the chosen command. Rename is left to the control (in-place editing).
// True when a command ran, so the caller reads the folder again.
bool ShellContextMenu(HWND Owner, PCIDLIST_ABSOLUTE Parent, const std::vector<PCUITEMID_CHILD>& Children, POINT Screen,
                      bool CanRename, const std::function<void()>& Rename) {
  TComPtr<IShellFolder> folder;
  // With no items or no folder to bind to, no menu is shown.
  if (Children.empty() || FAILED(BindFolder(Parent, folder))) return false;
  TComPtr<IContextMenu> menu;
  // GetUIObjectOf takes the child IDs as an array of LPCITEMIDLIST.
  std::vector<LPCITEMIDLIST> ids(Children.begin(), Children.end());
  if (FAILED(folder->GetUIObjectOf(Owner, static_cast<UINT>(ids.size()), ids.data(), IID_IContextMenu, nullptr,
                                   reinterpret_cast<void**>(&menu))))
    return false;
  // The popup menu is destroyed on every return path below.
  struct TMenuOwner {
    HMENU Menu = CreatePopupMenu();
    ~TMenuOwner() {
      if (Menu) DestroyMenu(Menu);
    }
  } popup;
  if (!popup.Menu) return false;
  // Command IDs run from 1 to 0x7FFF; 0 is what tracking returns when nothing was chosen, and
  // kFirst is subtracted again to reach the menu's own command offset.
  constexpr UINT kFirst = 1, kLast = 0x7FFF;
  if (FAILED(menu->QueryContextMenu(popup.Menu, 0, kFirst, kLast, CMF_NORMAL | (CanRename ? CMF_CANRENAME : 0))))
    return false;
  // The forwarder lives to the end of the function, through tracking and the command it runs.
  const TMenuMessageForwarder forwarder(Owner, menu);
  // TrackHook, when set, stands in for tracking and returns the command to run.
  const UINT command = TPopupMenu::TrackHook
                           ? TPopupMenu::TrackHook(popup.Menu, Owner)
                           : static_cast<UINT>(TrackPopupMenuEx(popup.Menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, Screen.x,
                                                                Screen.y, Owner, nullptr));
  if (command < kFirst || command > kLast) return false;
  char verb[64] = {};
  // The shell's rename is not invoked: the control edits the label in place instead, and nothing
  // changed yet, so false.
  if (SUCCEEDED(menu->GetCommandString(command - kFirst, GCS_VERBA, nullptr, verb, sizeof(verb))) &&
      lstrcmpiA(verb, "rename") == 0) {
    if (CanRename && Rename) Rename();
    return false;
  }
  CMINVOKECOMMANDINFO invoke{};
  invoke.cbSize = sizeof(invoke);
  invoke.hwnd = Owner;
  // MAKEINTRESOURCEA passes the command offset as a number, not a verb string.
  invoke.lpVerb = MAKEINTRESOURCEA(command - kFirst);
  invoke.nShow = SW_SHOWNORMAL;
  menu->InvokeCommand(&invoke);
  return true;
}

// Renames a shell object in its folder; its new relative ID on success.
bool ShellRename(HWND Owner, const TShellFolder& Item, const wchar_t* Text, TItemIdList& NewId) {
  // A null or empty name renames nothing.
  if (!Text || !*Text) return false;
  const TItemIdList id = Item.AbsoluteID();
  TComPtr<IShellFolder> parent;
  PCUITEMID_CHILD child = nullptr;
  // child points into id, which stays alive until the end of the function.
  if (FAILED(SHBindToParent(id.Get(), IID_IShellFolder, reinterpret_cast<void**>(&parent), &child))) return false;
  PITEMID_CHILD renamed = nullptr;
  if (FAILED(parent->SetNameOf(Owner, child, Text, SHGDN_INFOLDER, &renamed))) return false;
  if (renamed) {
    NewId.Reset(renamed);
  } else {
    // Without a new ID from the shell, the old child ID is copied, since it points into id, which
    // is freed on return.
    NewId.Reset(ILClone(child));
  }
  return true;
}

}  // namespace

// --- TItemIdList ----------------------------------------------------------------

TItemIdList& TItemIdList::operator=(TItemIdList&& Other) noexcept {
  if (this != &Other) {
    // Reset frees this list's own ID first, and Other lets go of its ID so only one object frees
    // it.
    Reset(Other.FId);
    Other.FId = nullptr;
  }
  return *this;
}

void TItemIdList::Reset(LPITEMIDLIST Id) {
  // Resetting to the pointer already held keeps it instead of freeing it.
  if (FId && FId != Id) CoTaskMemFree(FId);
  FId = Id;
}

// Copies are deep: each owns its own clone of the ID.
TItemIdList::TItemIdList(const TItemIdList& Other) : FId(Other.FId ? ILClone(Other.FId) : nullptr) {}

TItemIdList TItemIdList::Clone() const { return *this; }

// --- TShellFolder ----------------------------------------------------------------

// Makes and copies the objects the controls show.
struct TShellAccess {
  static std::unique_ptr<TShellFolder> New() { return std::unique_ptr<TShellFolder>(new TShellFolder()); }

  static std::unique_ptr<TShellFolder> Clone(const TShellFolder& F) {
    return std::unique_ptr<TShellFolder>(new TShellFolder(F));
  }

  // A root: a special folder or a parsed path; null when the shell knows none.
  static std::unique_ptr<TShellFolder> Root(TRootFolder Kind, const std::wstring& Path) {
    TItemIdList id;
    if (Kind == rfFolder) {
      // rfFolder needs a path the shell can parse; a trailing backslash is cut off first.
      if (Path.empty() || FAILED(SHParseDisplayName(WithoutDelimiter(Path).c_str(), nullptr, id.Put(), 0, nullptr)))
        return nullptr;
    } else if (FAILED(SHGetSpecialFolderLocation(nullptr, CsidlOf(Kind), id.Put()))) {
      return nullptr;
    }
    return FromId(std::move(id));
  }

  // A root at an absolute item-ID list.
  static std::unique_ptr<TShellFolder> FromId(TItemIdList Id) {
    auto folder = New();
    SHFILEINFOW info{};
    // The shell's display name of the ID; when it gives none, the path stands in.
    if (SHGetFileInfoW(reinterpret_cast<LPCWSTR>(Id.Get()), 0, &info, sizeof(info), SHGFI_PIDL | SHGFI_DISPLAYNAME))
      folder->FName = info.szDisplayName;
    folder->FId = std::move(Id);
    // A root is always treated as a folder, whatever the shell reports.
    folder->FFolder = true;
    if (folder->FName.empty()) folder->FName = folder->PathName();
    return folder;
  }

  // A child of a shell folder as the enumeration gave it.
  static std::unique_ptr<TShellFolder> Child(const std::shared_ptr<TItemIdList>& ParentId,
                                             const std::shared_ptr<const std::wstring>& ParentPath, PITEMID_CHILD Id,
                                             std::wstring Name, std::wstring FileName, bool IsFolder) {
    auto child = New();
    // Siblings share one parent ID, so each child holds only its own one-level ID.
    child->FParentId = ParentId;
    child->FId.Reset(Id);
    child->FName = std::move(Name);
    child->FFolder = IsFolder;
    // A parent path exists only for file-system folders; a virtual child gets none and finds its
    // path through the shell.
    if (ParentPath) {
      child->FParentPath = ParentPath;
      // The parsing name is kept only when it differs from the display name, as with "report.txt"
      // shown as "report".
      if (FileName != child->FName) child->FFileName = std::move(FileName);
    }
    return child;
  }

  // Marks a shell object as a zip archive: a folder or a file.
  static void MakeArchive(TShellFolder& F, bool AsFolder) {
    // The archive's own path is remembered so entries made from it can name the file they lie in.
    F.FZipArchive = true;
    F.FArchivePath = F.PathName();
    F.FFolder = AsFolder;
  }

  static std::unique_ptr<TShellFolder> ZipChild(const TShellFolder& Parent, const TZipFolderEntry& Child) {
    auto item = New();
    item->FName = Child.Name;
    item->FArchivePath = Parent.FArchivePath;
    // Entry paths join with backslashes: "a" at the archive root, "a\b" inside "a".
    item->FZipPath = Parent.FZipPath.empty() ? Child.Name : Parent.FZipPath + L"\\" + Child.Name;
    item->FZipArchive = item->FZipEntry = true;
    item->FFolder = Child.Folder;
    // Size and time come from the archive's directory, so no disk read happens later; folders get
    // size -1, which shows blank.
    item->FFileDataRead = true;
    item->FSize = Child.Folder ? -1 : Child.Size;
    item->FTime = DosTimeToLocalFileTime(Child.DosTime);
    return item;
  }

  // The archive shown as a folder, or the folder Inner inside it.
  static std::unique_ptr<TShellFolder> ZipFolder(const std::wstring& Archive, const std::wstring& Inner) {
    auto root = Root(rfFolder, Archive);
    if (!root) return nullptr;
    MakeArchive(*root, true);
    if (Inner.empty()) return root;
    // Inner as a whole, such as "a\b", becomes one folder entry with no size or time.
    return ZipChild(*root, {Inner, true, 0, 0});
  }

  // The folder that holds F: the next folder up inside an archive, the
  // archive's own folder, the shell's parent; null above the desktop.
  static std::unique_ptr<TShellFolder> Parent(const TShellFolder& F) {
    if (F.FZipEntry) {
      const size_t slash = F.FZipPath.rfind(L'\\');
      // "a\b" leads up to "a"; "a" leads up to the archive shown as a folder.
      return ZipFolder(F.FArchivePath, slash == std::wstring::npos ? std::wstring() : F.FZipPath.substr(0, slash));
    }
    TItemIdList id = F.AbsoluteID();
    // The desktop has the empty ID and nothing above it.
    if (!id || ILIsEmpty(id.Get())) return nullptr;
    // The last ID is removed from the copy in place, leaving the parent's absolute ID.
    ILRemoveLastID(id.Get());
    return FromId(std::move(id));
  }

  static void Renamed(TShellFolder& F, TItemIdList NewId) {
    F.FId = std::move(NewId);
    // Attributes, size and time are read again for the new name on next use.
    F.FAttributesRead = F.FFileDataRead = false;
    // A root has no parent ID and so no parent to ask for the new names; only its ID changes.
    if (!F.FParentId) return;
    TComPtr<IShellFolder> parent;
    if (FAILED(BindFolder(F.FParentId->Get(), parent))) return;
    F.FName = NameOf(parent.Get(), F.FId.Get(), SHGDN_INFOLDER);
    if (F.FParentPath) {
      F.FFileName = NameOf(parent.Get(), F.FId.Get(), SHGDN_INFOLDER | SHGDN_FORPARSING);
      if (F.FFileName == F.FName) F.FFileName.clear();
    }
    // An archive's path follows its new name, so its entries are read from the renamed file.
    if (F.FZipArchive) F.FArchivePath = F.PathName();
  }

  static PCUITEMID_CHILD ChildId(const TShellFolder& F) { return F.FId.Get(); }
  static const std::shared_ptr<TItemIdList>& ParentId(const TShellFolder& F) { return F.FParentId; }
};

namespace {

// The shell children of a folder: folders and, as asked, files; zip
// archives among them as archive folders (AsFolders), as files, or left out.
enum class TZipShow { Hide, AsFolders, AsFiles };

std::vector<std::unique_ptr<TShellFolder>> EnumerateChildren(const TShellFolder& Item, TShellObjectTypes Types,
                                                             TZipShow Zips, bool DisplayNames) {
  std::vector<std::unique_ptr<TShellFolder>> result;
  if (Item.InZipArchive() || Item.IsZipArchive()) {
    // Archives and their folders are read from the zip's directory, filtered by folder or file
    // type.
    for (const TZipFolderEntry& child : ReadZipFolder(Item.ZipArchive(), Item.ZipPath()))
      if ((Types & (child.Folder ? otFolders : otNonFolders)) != 0)
        result.push_back(TShellAccess::ZipChild(Item, child));
    return result;
  }
  // One parent ID shared by every child made below.
  auto parentId = std::make_shared<TItemIdList>(Item.AbsoluteID());
  TComPtr<IShellFolder> shell;
  if (FAILED(BindFolder(parentId->Get(), shell))) return result;
  const std::wstring parentPath = Item.PathName();
  // Only a folder with a path on disk is a file system folder; virtual folders such as the
  // desktop's members have none.
  const bool fileSystem = !parentPath.empty();
  const auto sharedPath = fileSystem ? std::make_shared<const std::wstring>(parentPath) : nullptr;

  // Items are looked at by name only, which keeps a folder of many files cheap.
  const auto enumerate = [&](SHCONTF Flags, bool Folders) {
    TComPtr<IEnumIDList> items;
    // S_FALSE, which means there is nothing to list, ends the pass as a failure does.
    if (shell->EnumObjects(nullptr, Flags | EnumFlags(Types), &items) != S_OK || !items) return;
    PITEMID_CHILD id = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &id, &fetched) == S_OK && fetched == 1) {
      // owned frees the ID when the item is skipped; Detach hands it to the child otherwise.
      TItemIdList owned(id);
      std::wstring fileName = fileSystem ? NameOf(shell.Get(), id, SHGDN_INFOLDER | SHGDN_FORPARSING) : std::wstring();
      // The desktop's virtual members ("::{GUID}") lie in no folder of the disk.
      const bool virtualItem = fileName.rfind(L"::", 0) == 0;
      if (virtualItem) fileName.clear();
      // A real folder named "x.zip" is a folder.
      const bool zip =
          fileSystem && IsZipFile(fileName) && !(Folders && XlDirectoryExists(JoinPath(parentPath, fileName), false));
      // Archives stay unless archives are hidden, whatever Types say; other items keep to Types
      // for their pass.
      if (zip ? Zips == TZipShow::Hide : !(Types & (Folders ? otFolders : otNonFolders))) continue;
      // The tree shows the shell's display names; the list shows the file name where there is one,
      // so "report.txt" keeps its extension.
      std::wstring name = DisplayNames || fileName.empty() ? NameOf(shell.Get(), id, SHGDN_INFOLDER) : fileName;
      auto child = TShellAccess::Child(parentId, virtualItem ? nullptr : sharedPath, owned.Detach(), std::move(name),
                                       std::move(fileName), Folders);
      // The archive is shown as a browsable folder in the tree and as a file in the list.
      if (zip) TShellAccess::MakeArchive(*child, Zips == TZipShow::AsFolders);
      result.push_back(std::move(child));
    }
  };
  // Zip archives are files where the shell cannot open them and folders
  // where it can, so both enumerations run when archives are wanted.
  const bool zips = fileSystem && Zips != TZipShow::Hide;
  if ((Types & otFolders) || zips) enumerate(SHCONTF_FOLDERS, true);
  if ((Types & otNonFolders) || zips) enumerate(SHCONTF_NONFOLDERS, false);
  return result;
}

wchar_t FoldCase(wchar_t C) {
  // ASCII is folded without a system call; other characters go to CharUpperW, which upper-cases
  // one character passed in a pointer's low word.
  if (C < 0x80) return C >= L'a' && C <= L'z' ? static_cast<wchar_t>(C - 32) : C;
  return static_cast<wchar_t>(
      reinterpret_cast<uintptr_t>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(C)))));
}

bool IsDigit(wchar_t C) { return C >= L'0' && C <= L'9'; }

// Names compared without regard to case and with runs of digits by their
// value ("b9" before "b10").
bool NaturalLess(const std::wstring& A, const std::wstring& B) {
  size_t i = 0, j = 0;
  while (i < A.size() && j < B.size()) {
    // Digit runs compare by value: "b9" against "b10" compares 9 with 10 and puts "b9" first.
    if (IsDigit(A[i]) && IsDigit(B[j])) {
      size_t endA = i, endB = j;
      while (endA < A.size() && IsDigit(A[endA])) ++endA;
      while (endB < B.size() && IsDigit(B[endB])) ++endB;
      // Leading zeros are skipped, but one digit always stays, so "000" counts as "0".
      size_t startA = i, startB = j;
      while (startA + 1 < endA && A[startA] == L'0') ++startA;
      while (startB + 1 < endB && B[startB] == L'0') ++startB;
      // After the zeros, the longer run is the larger value; runs of equal length go digit by
      // digit.
      if (endA - startA != endB - startB) return endA - startA < endB - startB;
      for (; startA < endA; ++startA, ++startB)
        if (A[startA] != B[startB]) return A[startA] < B[startB];
      // Equal values: fewer leading zeros first.
      if (endA - i != endB - j) return endA - i < endB - j;
      // Both sides jump past their whole digit runs.
      i = endA;
      j = endB;
      continue;
    }
    const wchar_t a = FoldCase(A[i]), b = FoldCase(B[j]);
    if (a != b) return a < b;
    ++i;
    ++j;
  }
  // With all compared characters equal, the shorter remainder goes first: "ab" before "abc"; equal
  // names are not less.
  return A.size() - i < B.size() - j;
}

// Folders before files, then by name.
void SortForList(std::vector<std::unique_ptr<TShellFolder>>& Items) {
  // A stable sort keeps the enumeration's order for equal names.
  std::stable_sort(Items.begin(), Items.end(), [](const auto& A, const auto& B) {
    if (A->IsFolder() != B->IsFolder()) return A->IsFolder();
    return NaturalLess(A->DisplayName(), B->DisplayName());
  });
}

}  // namespace

std::wstring TShellFolder::PathName() const {
  // An archive entry's path joins the archive's path and the path inside it: "C:\x.zip\a\b".
  if (FZipEntry) return FArchivePath + L"\\" + FZipPath;
  if (FParentPath) return JoinPath(*FParentPath, FFileName.empty() ? FName : FFileName);
  const TItemIdList id = AbsoluteID();
  wchar_t path[MAX_PATH * 4] = {};
  // Virtual folders have no file-system path and give an empty string.
  if (!id || !SHGetPathFromIDListW(id.Get(), path)) return {};
  return path;
}

TItemIdList TShellFolder::AbsoluteID() const {
  if (FZipEntry) {
    TItemIdList id;
    // An archive entry has no ID of its own and borrows the archive file's; a failed parse gives
    // an empty list.
    SHParseDisplayName(FArchivePath.c_str(), nullptr, id.Put(), 0, nullptr);
    return id;
  }
  // A root holds its absolute ID; a child joins its parent's with its own.
  if (!FParentId) return FId.Clone();
  return TItemIdList(ILCombine(FParentId->Get(), FId.Get()));
}

TShellFolderProperties TShellFolder::Properties() const {
  // Entries inside an archive only report whether they are folders; they cannot be renamed.
  if (FZipEntry) return FFolder ? TShellFolderProperties{fpFolder} : 0u;
  if (!FAttributesRead) {
    // Marked before the query, so a failed query is not repeated; FAttributes then stays as it
    // was.
    FAttributesRead = true;
    const TItemIdList id = AbsoluteID();
    TComPtr<IShellFolder> parent;
    PCUITEMID_CHILD child = nullptr;
    // The attributes passed in name those asked for; the call clears the ones that do not hold.
    SFGAOF attr = SFGAO_FILESYSTEM | SFGAO_LINK | SFGAO_CANRENAME | SFGAO_READONLY | SFGAO_HIDDEN | SFGAO_FOLDER;
    if (id && SUCCEEDED(SHBindToParent(id.Get(), IID_IShellFolder, reinterpret_cast<void**>(&parent), &child)) &&
        SUCCEEDED(parent->GetAttributesOf(1, &child, &attr)))
      FAttributes = attr;
  }
  TShellFolderProperties result = 0;
  if (FAttributes & SFGAO_FILESYSTEM) result |= fpFileSystem;
  if (FAttributes & SFGAO_LINK) result |= fpIsLink;
  if (FAttributes & SFGAO_CANRENAME) result |= fpCanRename;
  if (FAttributes & SFGAO_READONLY) result |= fpReadOnly;
  if (FAttributes & SFGAO_HIDDEN) result |= fpHidden;
  if (FAttributes & SFGAO_FOLDER) result |= fpFolder;
  return result;
}

void TShellFolder::ReadFileData() const {
  if (FFileDataRead) return;
  // Read once; a missing path or a failed query leaves size and time as they were.
  FFileDataRead = true;
  WIN32_FILE_ATTRIBUTE_DATA data{};
  const std::wstring path = PathName();
  if (path.empty() || !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return;
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    FSize = (static_cast<int64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  FileTimeToLocalFileTime(&data.ftLastWriteTime, &FTime);
}

int64_t TShellFolder::Size() const {
  ReadFileData();
  return FSize;
}

FILETIME TShellFolder::LastWriteTime() const {
  ReadFileData();
  return FTime;
}

bool SplitShellZipPath(const std::wstring& Path, std::wstring& Archive, std::wstring& Inner) {
  // Each dot is tried in turn, so the first existing archive along the path wins: in
  // "C:\a.zip\b.zip\c" it is "C:\a.zip".
  for (size_t pos = 0; (pos = Path.find(L'.', pos)) != std::wstring::npos; ++pos) {
    const size_t end = pos + 4;
    // ".zip" is matched ignoring case and must end the path or be followed by a backslash, so
    // "C:\a.zipper" is passed over.
    if (end > Path.size() || CompareStringOrdinal(Path.c_str() + pos, 4, L".zip", 4, TRUE) != CSTR_EQUAL) continue;
    if (end < Path.size() && Path[end] != L'\\') continue;
    const std::wstring archive = Path.substr(0, end);
    if (!XlFileExists(archive, false)) continue;
    Archive = archive;
    // "C:\a.zip\b\c\" gives the archive "C:\a.zip" and the inner path "b\c".
    Inner = end < Path.size() ? WithoutDelimiter(Path.substr(end + 1)) : std::wstring();
    // A path ending in ".zip" and two backslashes leaves a lone backslash, which WithoutDelimiter
    // keeps; it means the archive's top.
    if (Inner == L"\\") Inner.clear();
    return true;
  }
  return false;
}

// --- TShellTreeView ----------------------------------------------------------------

namespace {

TTreeViewArgs TreeArgs(const TShellTreeViewArgs& Options) {
  TTreeViewArgs args;
  args.ShowRoot = Options.ShowRoot;
  args.HideSelection = Options.HideSelection;
  args.ReadOnly = Options.ReadOnly;
  return args;
}

}  // namespace

TShellTreeView::TShellTreeView(TWinControl* AParent, const TCreateArgs& Args, const TShellTreeViewArgs& Options)
    : TTreeView(AParent, Args, TreeArgs(Options)), FOptions(Options), FObjectTypes(Options.ObjectTypes) {
  // Node icons are indexes into the system's small image list.
  SetImages(SystemSmallImages());
}

TShellTreeView::~TShellTreeView() {
  // The linked list is told that this tree is gone.
  if (FListView && FListView->FTreeView == this) FListView->FTreeView = nullptr;
  // Nodes go from the window before their folders are freed.
  Clear();
  FFolders.clear();
}

TShellFolder* TShellTreeView::Folder(const TTreeNode* Node) const {
  // A null node and a node without a folder both give null.
  if (!Node) return nullptr;
  const auto it = FFolders.find(Node);
  return it == FFolders.end() ? nullptr : it->second.get();
}

void TShellTreeView::SetHasChildren(TTreeNode* Node, bool Value) {
  TVITEMW item{};
  item.mask = TVIF_CHILDREN;
  item.hItem = Node->ItemId();
  item.cChildren = Value ? 1 : 0;
  SendMessageW(Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

// Icons are asked for through TVN_GETDISPINFOW only when a node is drawn, and folders get an
// expand button before their children are read.
TTreeNode* TShellTreeView::AddFolderNode(TTreeNode* Parent, std::unique_ptr<TShellFolder> AFolder) {
  TTreeNode* node = AddChild(Parent, AFolder->DisplayName());
  TVITEMW item{};
  item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
  item.hItem = node->ItemId();
  item.iImage = item.iSelectedImage = I_IMAGECALLBACK;
  item.cChildren = AFolder->IsFolder() ? 1 : 0;
  SendMessageW(Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  // Data points at the folder, which FFolders owns for the node's lifetime.
  node->Data = reinterpret_cast<intptr_t>(AFolder.get());
  FFolders[node] = std::move(AFolder);
  FPopulated[node] = false;
  return node;
}

void TShellTreeView::DeleteChildren(TTreeNode* Node) {
  while (Node->Count() > 0) {
    // Children go from the last one, each with its own children first.
    TTreeNode* child = Node->Item(Node->Count() - 1);
    DeleteChildren(child);
    // The node goes from the window first: its folder is still there while
    // the window tells about the change.
    auto folder = std::move(FFolders[child]);
    FFolders.erase(child);
    FPopulated.erase(child);
    Delete(child);
  }
}

void TShellTreeView::Populate(TTreeNode* Node) {
  TShellFolder* folder = Folder(Node);
  // A node is enumerated once; Refresh clears the mark to read it again.
  if (!folder || FPopulated[Node]) return;
  // Marked before enumeration, so an empty or failed folder is not read again on every expansion.
  FPopulated[Node] = true;
  // The tree shows archives as folders to browse into, or leaves them out.
  const TZipShow zips = FShowZip ? TZipShow::AsFolders : TZipShow::Hide;
  auto children = EnumerateChildren(*folder, FObjectTypes, zips, true);
  SortForList(children);
  BeginUpdate();
  for (auto& child : children) AddFolderNode(Node, std::move(child));
  EndUpdate();
  // A folder with nothing to show loses its expand button.
  if (Node->Count() == 0) SetHasChildren(Node, false);
}

bool TShellTreeView::Rebuild(bool KeepSelection) {
  // The selected path is taken before the nodes go and looked for again in the new tree.
  const std::wstring selected = KeepSelection ? Path() : std::wstring();
  TTreeView::Clear();
  FFolders.clear();
  FPopulated.clear();
  auto root = TShellAccess::Root(FRootKind, FRootFolder);
  // Without a root the tree stays empty and the linked list is cleared.
  if (!root) {
    UpdateList();
    return false;
  }
  TTreeNode* node = AddFolderNode(nullptr, std::move(root));
  Populate(node);
  node->Expand(false);
  if (!selected.empty()) SetPath(selected);
  UpdateList();
  return true;
}

bool TShellTreeView::SetRoot(TRootFolder Value) {
  // rfFolder without a path has nothing to show, so My Computer is taken instead.
  FRootKind = Value == rfFolder ? rfMyComputer : Value;
  FRootFolder.clear();
  return Rebuild(false);
}

bool TShellTreeView::SetRoot(const std::wstring& AFolder) {
  FRootKind = rfFolder;
  FRootFolder = AFolder;
  return Rebuild(false);
}

void TShellTreeView::SetObjectTypes(TShellObjectTypes Value) {
  if (Value == FObjectTypes) return;
  FObjectTypes = Value;
  // A tree without nodes is only rebuilt when a root is set.
  if (TopCount() > 0) Rebuild(true);
}

void TShellTreeView::SetShowZip(bool Value) {
  if (Value == FShowZip) return;
  FShowZip = Value;
  if (TopCount() > 0) Rebuild(true);
}

std::wstring TShellTreeView::Path() const {
  const TShellFolder* folder = SelectedFolder();
  return folder ? folder->PathName() : std::wstring();
}

bool TShellTreeView::SetPath(const std::wstring& Value) {
  if (TopCount() == 0 || Value.empty()) return false;
  std::wstring archive, inner;
  const bool inZip = SplitShellZipPath(Value, archive, inner);
  // For a path into an archive, the walk first reaches the archive itself.
  const std::wstring target = inZip ? archive : WithoutDelimiter(Value);
  TItemIdList targetId;
  // The ID is needed for virtual folders; a failed parse leaves it empty, and then only paths can
  // match.
  SHParseDisplayName(target.c_str(), nullptr, targetId.Put(), 0, nullptr);

  // Down from the root, through the child that holds the target: by path
  // where both have one, by item IDs through virtual folders.
  const auto holds = [&](const TShellFolder& F) {
    // Entries inside archives never lead to a target outside one.
    if (F.InZipArchive()) return false;
    const std::wstring path = F.PathName();
    if (!path.empty()) return IsAtOrBelow(target, path);
    const TItemIdList id = F.AbsoluteID();
    // FALSE accepts an ancestor at any depth, not only the direct parent.
    return targetId && id && ILIsParent(id.Get(), targetId.Get(), FALSE);
  };
  const auto reached = [&](const TShellFolder& F) {
    const std::wstring path = F.PathName();
    if (!path.empty()) return SameFileName(WithoutDelimiter(path), target);
    const TItemIdList id = F.AbsoluteID();
    return targetId && id && ILIsEqual(id.Get(), targetId.Get());
  };
  // The root is not asked: the desktop's own folder is not all it holds.
  TTreeNode* node = TopItem(0);
  // Each step reads the node's children, as they may not have been enumerated yet.
  while (!reached(*Folder(node))) {
    Populate(node);
    TTreeNode* next = nullptr;
    for (int i = 0; i < node->Count() && !next; ++i)
      if (holds(*Folder(node->Item(i)))) next = node->Item(i);
    // No child leads further: the target is not in this tree.
    if (!next) return false;
    node = next;
  }
  // The inner path is walked one name at a time: "a\b" goes through "a" to "b", and empty names
  // between doubled backslashes are skipped.
  if (inZip && !inner.empty()) {
    // Only an archive shown as a folder can be entered.
    if (!Folder(node)->IsZipArchive() || !Folder(node)->IsFolder()) return false;
    size_t start = 0;
    while (start < inner.size()) {
      const size_t slash = std::min(inner.find(L'\\', start), inner.size());
      const std::wstring name = inner.substr(start, slash - start);
      start = slash + 1;
      if (name.empty()) continue;
      Populate(node);
      TTreeNode* next = nullptr;
      for (int i = 0; i < node->Count() && !next; ++i)
        if (SameFileName(Folder(node->Item(i))->DisplayName(), name)) next = node->Item(i);
      if (!next) return false;
      node = next;
    }
  }
  // The parent is expanded so the chosen node shows.
  if (node->Parent()) {
    Populate(node->Parent());
    node->Parent()->Expand(false);
  }
  TTreeView::SetSelected(node);
  node->MakeVisible();
  return true;
}

void TShellTreeView::Refresh(TTreeNode* Node) {
  if (!Node || !Folder(Node)) return;
  const bool expanded = Node->Expanded();
  TTreeNode* selected = Selected();
  bool selectedBelow = false;
  // Is the selection strictly below Node, whose children are about to go?
  for (TTreeNode* n = selected ? selected->Parent() : nullptr; n; n = n->Parent())
    if (n == Node) selectedBelow = true;
  const std::wstring selectedPath = selectedBelow ? Path() : std::wstring();
  // The selection moves to Node first, so it does not stay on a node that is deleted.
  if (selectedBelow) TTreeView::SetSelected(Node);
  DeleteChildren(Node);
  // The window forgets that it has been expanded, so the next expansion asks again.
  SendMessageW(Handle(), TVM_EXPAND, TVE_COLLAPSE | TVE_COLLAPSERESET, reinterpret_cast<LPARAM>(Node->ItemId()));
  FPopulated[Node] = false;
  // The expand button comes back until enumeration finds the folder empty.
  SetHasChildren(Node, true);
  if (expanded) {
    Populate(Node);
    Node->Expand(false);
  }
  // A selected folder that is gone leaves the nearest one that is still there.
  if (selectedBelow) {
    const std::wstring top = Folder(Node)->PathName();
    std::wstring path = selectedPath;
    // The path climbs until a folder is found: with "C:\A\B\C" selected and B gone, C and B fail
    // and "C:\A" is chosen.
    while (!SetPath(path)) {
      const std::wstring parent = ParentDir(path);
      // The climb stops above Node or where ParentDir gives nothing shorter; Node is then
      // selected, as it is for a folder without a path.
      if (parent.empty() || parent.size() >= path.size() || top.empty() || !IsAtOrBelow(parent, top)) {
        TTreeView::SetSelected(Node);
        break;
      }
      path = parent;
    }
  }
  if (Selected() == Node) UpdateList();
}

void TShellTreeView::SetShellListView(TShellListView* Value) {
  if (FListView == Value) return;
  // FListView is cleared before the old list is unlinked and set before the new one is linked, so
  // the list's calls back into this tree end at its first check.
  TShellListView* old = FListView;
  FListView = nullptr;
  if (old && old->FTreeView == this) old->SetShellTreeView(nullptr);
  FListView = Value;
  if (Value && Value->FTreeView != this) Value->SetShellTreeView(this);
  UpdateList();
}

void TShellTreeView::UpdateList() {
  if (!FListView) return;
  const TShellFolder* folder = SelectedFolder();
  // The list gets its own copy of the selected folder; a file or no selection clears it.
  if (folder && folder->IsFolder())
    FListView->ShowFolder(TShellAccess::Clone(*folder));
  else
    FListView->Clear();
}

bool TShellTreeView::EndLabelEdit(TTreeNode* Node, const wchar_t* Text) {
  TShellFolder* folder = Folder(Node);
  TItemIdList renamed;
  // Entries inside archives cannot be renamed; a refused or failed rename keeps the old name.
  if (!folder || folder->InZipArchive() || !ShellRename(Handle(), *folder, Text, renamed)) return false;
  TShellAccess::Renamed(*folder, std::move(renamed));
  Node->SetText(folder->DisplayName());
  // The children's paths named the old folder.
  if (FPopulated[Node]) Refresh(Node);
  if (Selected() == Node) UpdateList();
  return true;
}

void TShellTreeView::RightClick() {
  POINT screen{};
  GetCursorPos(&screen);
  POINT client = screen;
  ScreenToClient(Handle(), &client);
  TTreeNode* node = GetNodeAt(client.x, client.y);
  if (node && FOptions.RightClickSelect) TTreeView::SetSelected(node);
  // A control's own popup menu takes the place of the shell's menu.
  if (PopupMenu) {
    PopupMenu->Popup(screen.x, screen.y);
    return;
  }
  TShellFolder* folder = Folder(node);
  // A root has no parent ID and so no shell menu.
  if (!folder || folder->InZipArchive() || !TShellAccess::ParentId(*folder)) return;
  const PCUITEMID_CHILD child = TShellAccess::ChildId(*folder);
  // Rename is offered only when the tree allows edits and the shell lets the item be renamed.
  const bool canRename = !FOptions.ReadOnly && (folder->Properties() & fpCanRename);
  // After a command has run, the parent is read again, as the item may have been moved, deleted or
  // changed.
  if (ShellContextMenu(Handle(), TShellAccess::ParentId(*folder)->Get(), {child}, screen, canRename, [this, node] {
        SendMessageW(Handle(), TVM_EDITLABELW, 0, reinterpret_cast<LPARAM>(node->ItemId()));
      }))
    Refresh(node->Parent());
}

bool TShellTreeView::Notify(NMHDR& Header, LRESULT& Result) {
  switch (Header.code) {
    case TVN_ITEMEXPANDINGW: {
      const auto& change = reinterpret_cast<NMTREEVIEWW&>(Header);
      // Children are read when a node opens, not when it closes; FALSE lets the expansion go on.
      if (change.action & TVE_EXPAND) Populate(NodeOf(change.itemNew.hItem));
      Result = FALSE;
      return true;
    }
    case TVN_GETDISPINFOW: {
      auto& info = reinterpret_cast<NMTVDISPINFOW&>(Header);
      const TShellFolder* folder = Folder(NodeOf(info.item.hItem));
      if (!folder) return true;
      if (info.item.mask & TVIF_IMAGE) info.item.iImage = SmallIconOf(*folder, false);
      if (info.item.mask & TVIF_SELECTEDIMAGE) info.item.iSelectedImage = SmallIconOf(*folder, folder->IsFolder());
      // The control keeps the icon and does not ask for it again.
      info.item.mask |= TVIF_DI_SETITEM;
      return true;
    }
    case TVN_BEGINLABELEDITW: {
      const auto& info = reinterpret_cast<NMTVDISPINFOW&>(Header);
      const TShellFolder* folder = Folder(NodeOf(info.item.hItem));
      // TRUE refuses the edit.
      Result = !folder || folder->InZipArchive() || !(folder->Properties() & fpCanRename);
      return true;
    }
    case TVN_ENDLABELEDITW: {
      const auto& info = reinterpret_cast<NMTVDISPINFOW&>(Header);
      // We set the shell's name ourselves; the typed text is not taken over.
      if (info.item.pszText) EndLabelEdit(NodeOf(info.item.hItem), info.item.pszText);
      Result = FALSE;
      return true;
    }
    case NM_RCLICK:
      RightClick();
      // TRUE marks the click as handled.
      Result = TRUE;
      return true;
    case NM_CUSTOMDRAW: {
      // The selection stays shown while the tree has no focus; it is drawn
      // in the style's highlight colours, which the control's own grey
      // would not keep readable under a dark style.
      auto& draw = reinterpret_cast<NMTVCUSTOMDRAW&>(Header);
      Result = CDRF_DODEFAULT;
      if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
        // Asks for one notification per item, in which the selected item's colours are set.
        Result = CDRF_NOTIFYITEMDRAW;
      } else if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT && (draw.nmcd.uItemState & CDIS_SELECTED) &&
                 GetFocus() != Handle()) {
        draw.clrTextBk = ToColorRef(StyleServices().GetSystemColor(clHighlight));
        draw.clrText = ToColorRef(StyleServices().GetSystemColor(clHighlightText));
      }
      return true;
    }
    // The list follows the selection before the base class hears of the change.
    case TVN_SELCHANGEDW: UpdateList(); return TTreeView::Notify(Header, Result);
    default: return TTreeView::Notify(Header, Result);
  }
}

// --- TShellListView ----------------------------------------------------------------

namespace {

enum TListColumnIndex { lcName, lcSize, lcType, lcModified, lcCount };

struct TColumnDesign {
  const wchar_t* Caption;
  int Width;
  int Format;
};

// The captions are marked for translation here and translated when the columns are made and again
// in TranslateTexts.
const TColumnDesign kColumns[] = {
    {N_(L"Name"), 200, LVCFMT_LEFT},
    {N_(L"Size"), 80, LVCFMT_RIGHT},
    {N_(L"Type"), 110, LVCFMT_LEFT},
    {N_(L"Date modified"), 120, LVCFMT_LEFT},
};
static_assert(std::size(kColumns) == lcCount);

void SetListItemState(HWND List, int Index, UINT State, UINT Mask) {
  LVITEMW item{};
  item.state = State;
  item.stateMask = Mask;
  SendMessageW(List, LVM_SETITEMSTATE, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item));
}

std::wstring SizeText(int64_t Size) {
  // A negative size, such as a folder's -1, shows blank.
  if (Size < 0) return {};
  wchar_t text[64] = {};
  return StrFormatKBSizeW(Size, text, static_cast<UINT>(std::size(text))) ? std::wstring(text) : std::wstring();
}

std::wstring TimeText(const FILETIME& Time) {
  // The zero time, left where no time was read, shows blank.
  if (Time.dwLowDateTime == 0 && Time.dwHighDateTime == 0) return {};
  SYSTEMTIME st{};
  if (!FileTimeToSystemTime(&Time, &st)) return {};
  return DisplayDateTime(st, dtpDateTime);
}

}  // namespace

// As an owner-data control the window holds only the item count; each row comes from DoData when
// shown.
TShellListView::TShellListView(TWinControl* AParent, const TCreateArgs& Args, const TShellListViewArgs& Options)
    : TListView(AParent, Args,
                {.MultiSelect = Options.MultiSelect,
                 .HideSelection = Options.HideSelection,
                 .ReadOnly = Options.ReadOnly,
                 .OwnerData = true}),
      FShellOptions(Options),
      FObjectTypes(Options.ObjectTypes) {
  SendMessageW(FHandle, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(SystemSmallImages()));
  for (const TColumnDesign& column : kColumns)
    AddColumn({_(column.Caption), column.Width, column.Format == LVCFMT_RIGHT ? taRightJustify : taLeftJustify});
  ShowSortMark();
}

TShellListView::~TShellListView() {
  // The linked tree is told that this list is gone.
  if (FTreeView && FTreeView->FListView == this) FTreeView->FListView = nullptr;
  FItems.clear();
  FFolder.reset();
}

void TShellListView::SetColumnWidth(int Index, int Value) {
  if (Index == lcModified) {
    // Two-digit month, day and hour, in the morning and the afternoon ("AM"
    // and "PM" differ in width): a width that fits these fits every date.
    for (WORD hour : {10, 22}) {
      const SYSTEMTIME widest{.wYear = 2088,
                              .wMonth = 12,
                              .wDayOfWeek = 2,
                              .wDay = 28,
                              .wHour = hour,
                              .wMinute = 58,
                              .wSecond = 58,
                              .wMilliseconds = 0};
      const std::wstring text = DisplayDateTime(widest, dtpDateTime);
      // The column is never made narrower than asked; a margin is added to the text's width.
      Value = std::max(Value, static_cast<int>(SendMessageW(FHandle, LVM_GETSTRINGWIDTHW, 0,
                                                            reinterpret_cast<LPARAM>(text.c_str()))) +
                                  ScaleFrom96(12, CurrentPPI()));
    }
  }
  TListView::SetColumnWidth(Index, Value);
}

void TShellListView::TranslateTexts(TTextTranslation& Translation) {
  TranslateHint(Translation);
  for (int i = 0; i < lcCount; ++i) {
    // Captions are translated again into the current language and set on the header.
    const std::wstring caption = _(kColumns[i].Caption);
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT;
    col.pszText = const_cast<wchar_t*>(caption.c_str());
    SendMessageW(FHandle, LVM_SETCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&col));
  }
}

bool TShellListView::SetRoot(TRootFolder Value) { return ShowRoot(TShellAccess::Root(Value, {})); }

bool TShellListView::SetRoot(const std::wstring& AFolder) {
  std::wstring archive, inner;
  // A path into an archive shows the folder inside the archive.
  if (SplitShellZipPath(AFolder, archive, inner)) return ShowRoot(TShellAccess::ZipFolder(archive, inner));
  return ShowRoot(TShellAccess::Root(rfFolder, AFolder));
}

bool TShellListView::ShowRoot(std::unique_ptr<TShellFolder> ARoot) {
  // Null, when the shell knows no such folder, leaves the list as it was.
  if (!ARoot) return false;
  // A copy of the root is kept so AtLockedRoot can compare later folders with it.
  FRoot = TShellAccess::Clone(*ARoot);
  ShowFolder(std::move(ARoot));
  return true;
}

bool TShellListView::AtLockedRoot() const {
  if (!FRootLocked || !FRoot || !FFolder) return false;
  // Paths compare where there are any (archives and their folders have
  // one), item IDs for the shell's virtual folders.
  const std::wstring path = FFolder->PathName(), root = FRoot->PathName();
  // Paths compare without trailing backslashes, so "C:\Data\" is the same folder as "C:\Data".
  if (!path.empty() || !root.empty()) return SameFileName(WithoutDelimiter(path), WithoutDelimiter(root));
  const TItemIdList id = FFolder->AbsoluteID(), rootId = FRoot->AbsoluteID();
  return id && rootId && ILIsEqual(id.Get(), rootId.Get());
}

bool TShellListView::CanGoUp() const {
  if (!FFolder || AtLockedRoot()) return false;
  // With a tree linked, the way up is its selected node's parent.
  if (FTreeView) return FTreeView->Selected() && FTreeView->Selected()->Parent();
  // Inside an archive there is always a way up: to the folder above or to the archive's own
  // folder.
  if (FFolder->InZipArchive()) return true;
  const TItemIdList id = FFolder->AbsoluteID();
  // Only the desktop, with the empty ID, has nothing above it.
  return id && !ILIsEmpty(id.Get());
}

bool TShellListView::Up() {
  if (!CanGoUp()) return false;
  // The tree shows the way up as it does the way down.
  if (FTreeView) {
    FTreeView->SetSelected(FTreeView->Selected()->Parent());
    return true;
  }
  auto parent = TShellAccess::Parent(*FFolder);
  // Null above the desktop leaves the shown folder as it is.
  if (!parent) return false;
  ShowFolder(std::move(parent));
  return true;
}

void TShellListView::SetShellTreeView(TShellTreeView* Value) {
  if (FTreeView == Value) return;
  TShellTreeView* old = FTreeView;
  // Cleared before the old tree is unlinked and set before the new one is linked, so the tree's
  // calls back end at the first check.
  FTreeView = nullptr;
  if (old && old->FListView == this) old->SetShellListView(nullptr);
  FTreeView = Value;
  if (Value && Value->FListView != this) Value->SetShellListView(this);
  // A list without a tree has no folder to show.
  if (!Value) Clear();
}

void TShellListView::SetObjectTypes(TShellObjectTypes Value) {
  if (Value == FObjectTypes) return;
  FObjectTypes = Value;
  if (FFolder) Refresh();
}

void TShellListView::SetShowZip(bool Value) {
  if (Value == FShowZip) return;
  FShowZip = Value;
  if (FFolder) Refresh();
}

void TShellListView::ShowFolder(std::unique_ptr<TShellFolder> AFolder) {
  FFolder = std::move(AFolder);
  Fill();
  // OnFolderChanged hears of the new folder after the rows are filled.
  if (OnFolderChanged) OnFolderChanged(this);
}

void TShellListView::Clear() {
  FFolder.reset();
  TListView::Clear();
  FItems.clear();
}

void TShellListView::Fill() {
  // The window lets go of the old lines, their selection included, before they go.
  TListView::Clear();
  FItems.clear();
  if (FFolder) {
    // The list shows archives as files and uses file names, not display names.
    FItems = EnumerateChildren(*FFolder, FObjectTypes, FShowZip ? TZipShow::AsFiles : TZipShow::Hide, false);
    Sort();
  }
  // The count goes to the window last, so its rows come from the new items.
  SetItemCount(static_cast<int>(FItems.size()));
}

const std::wstring& TShellListView::TypeName(const TShellFolder& Item) {
  // Type names are cached per extension; folders share the key "\", which no extension can be.
  const std::wstring ext = Item.IsFolder() ? std::wstring(L"\\") : ExtractExt(Item.DisplayName());
  auto known = FTypeNames.find(ext);
  if (known == FTypeNames.end()) {
    SHFILEINFOW info{};
    const DWORD attr = Item.IsFolder() ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    // Asked by name and attributes only, so no file is touched; a failed call caches an empty
    // name.
    SHGetFileInfoW(Item.DisplayName().c_str(), attr, &info, sizeof(info), SHGFI_USEFILEATTRIBUTES | SHGFI_TYPENAME);
    known = FTypeNames.emplace(ext, info.szTypeName).first;
  }
  return known->second;
}

void TShellListView::Sort() {
  if (!FShellOptions.Sorted) return;
  const auto byName = [](const TShellFolder& A, const TShellFolder& B) {
    // A three-way result from two NaturalLess calls: -1, 1, or 0 for equal names.
    return NaturalLess(A.DisplayName(), B.DisplayName()) ? -1 : NaturalLess(B.DisplayName(), A.DisplayName()) ? 1 : 0;
  };
  const auto byColumn = [&](const TShellFolder& A, const TShellFolder& B) {
    switch (FSortColumn) {
      case lcSize: return A.Size() < B.Size() ? -1 : A.Size() > B.Size() ? 1 : 0;
      case lcType: {
        const std::wstring &a = TypeName(A), &b = TypeName(B);
        // CompareStringW returns 1, 2 or 3 for less, equal and greater, so subtracting CSTR_EQUAL
        // gives -1, 0 or 1.
        return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size())) -
               CSTR_EQUAL;
      }
      case lcModified: {
        const FILETIME a = A.LastWriteTime(), b = B.LastWriteTime();
        return static_cast<int>(CompareFileTime(&a, &b));
      }
      // The name column gives 0 here, so byName decides.
      default: return 0;
    }
  };
  // Folders stay first either way; equal values go by name.
  std::stable_sort(FItems.begin(), FItems.end(), [&](const auto& A, const auto& B) {
    if (A->IsFolder() != B->IsFolder()) return A->IsFolder();
    int order = byColumn(*A, *B);
    if (order == 0) order = byName(*A, *B);
    // Reverse turns only the column and name order around; folders stay first, and equal items
    // keep their order.
    return FSortReverse ? order > 0 : order < 0;
  });
}

void TShellListView::ShowSortMark() {
  const auto header = reinterpret_cast<HWND>(SendMessageW(FHandle, LVM_GETHEADER, 0, 0));
  if (!header) return;
  for (int i = 0; i < lcCount; ++i) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    if (!SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) continue;
    // Every column loses its arrow, and only the sort column of a sorted list gets one back.
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (FShellOptions.Sorted && i == FSortColumn) item.fmt |= FSortReverse ? HDF_SORTDOWN : HDF_SORTUP;
    SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
}

void TShellListView::SortBy(int Column, bool Reverse) {
  if (!FShellOptions.Sorted || Column < 0 || Column >= lcCount) return;
  // The selection is remembered by file name, because sorting moves the rows.
  const TSelectionMemo memo = RememberSelection();
  FSortColumn = Column;
  FSortReverse = Reverse;
  Sort();
  ClearSelection();
  RestoreSelection(memo);
  ShowSortMark();
  // Every row is drawn again in its new place.
  UpdateItems(0, ItemCount() - 1);
}

TShellListView::TSelectionMemo TShellListView::RememberSelection() const {
  TSelectionMemo memo;
  for (int index : SelectedIndexes()) memo.Names.push_back(Folders(index)->FileName());
  // -1 searches from the first item for the focused one.
  const int focused = static_cast<int>(SendMessageW(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  if (focused >= 0 && focused < ItemCount()) memo.Focused = Folders(focused)->FileName();
  return memo;
}

void TShellListView::RestoreSelection(const TSelectionMemo& Memo) {
  SelectNames(Memo.Names);
  if (Memo.Focused.empty()) return;
  for (int i = 0; i < ItemCount(); ++i)
    if (SameFileName(Folders(i)->FileName(), Memo.Focused)) {
      SetListItemState(FHandle, i, LVIS_FOCUSED, LVIS_FOCUSED);
      break;
    }
}

int TShellListView::SelectNames(const std::vector<std::wstring>& Names) {
  // One look-up per item, so that a whole folder selected stays cheap.
  const auto upper = [](std::wstring Name) {
    CharUpperBuffW(Name.data(), static_cast<DWORD>(Name.size()));
    return Name;
  };
  std::unordered_set<std::wstring> wanted;
  // Names compare upper-cased, so case does not matter and a name given twice counts once.
  for (const std::wstring& name : Names) wanted.insert(upper(name));
  int last = -1;
  // An empty Names selects nothing and gives -1; otherwise the index of the last row selected.
  for (int i = 0; i < ItemCount() && !wanted.empty(); ++i) {
    if (!wanted.contains(upper(Folders(i)->FileName()))) continue;
    SetSelected(i, true);
    last = i;
  }
  return last;
}

int TShellListView::SelectFiles(const std::vector<std::wstring>& FileNames) {
  ClearSelection();
  const int last = SelectNames(FileNames);
  // No row matched: nothing is selected or focused, and the result is 0.
  if (last < 0) return 0;
  SetListItemState(FHandle, last, LVIS_FOCUSED, LVIS_FOCUSED);
  MakeVisible(last);
  return SelCount();
}

std::wstring TShellListView::GetSelectedFile() const {
  int index = static_cast<int>(SendMessageW(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
  // The focused row counts only while it is selected; otherwise ItemIndex decides.
  if (index < 0 || index >= ItemCount() || !Selected(index)) index = ItemIndex();
  return index >= 0 && index < ItemCount() ? Folders(index)->PathName() : std::wstring();
}

void TShellListView::Refresh() {
  // Rows are read again and the remembered names selected once more; rows that are gone are no
  // longer selected.
  if (!FFolder) return;
  const TSelectionMemo memo = RememberSelection();
  Fill();
  RestoreSelection(memo);
}

int TShellListView::IndexOf(const std::wstring& Name) const {
  // Names compare as SameFileName compares them; an empty name matches nothing.
  if (Name.empty()) return -1;
  for (size_t i = 0; i < FItems.size(); ++i)
    if (SameFileName(FItems[i]->DisplayName(), Name)) return static_cast<int>(i);
  return -1;
}

void TShellListView::EditName(int Index) {
  if (Index < 0 || Index >= ItemCount()) return;
  // The list takes the focus first, as the edit box opens on the focused control.
  SetFocus();
  SendMessageW(FHandle, LVM_EDITLABELW, static_cast<WPARAM>(Index), 0);
}

void TShellListView::DoData(int Index, TListRow& Row) {
  // Out of range the row is left as given.
  if (Index < 0 || static_cast<size_t>(Index) >= FItems.size()) return;
  const TShellFolder& folder = *FItems[static_cast<size_t>(Index)];
  Row.ImageIndex = IconOf(folder);
  Row.Texts = {folder.DisplayName(), folder.IsFolder() ? std::wstring() : SizeText(folder.Size()), TypeName(folder),
               TimeText(folder.LastWriteTime())};
}

int TShellListView::IconOf(const TShellFolder& Item) {
  // Asking the shell per file is slow; most files look like their type, so
  // their icon is asked once per extension. Files that carry their own
  // picture (programs, icons, shortcuts) and folders are asked one by one.
  std::wstring ext = Item.IsFolder() ? std::wstring() : ExtractExt(Item.DisplayName());
  if (!ext.empty()) CharUpperBuffW(ext.data(), static_cast<DWORD>(ext.size()));
  static const wchar_t* const kOwnIcons[] = {L".EXE", L".ICO", L".LNK", L".CUR", L".ANI", L".URL", L".SCR", L".MSC"};
  const bool own = ext.empty() ||
                   std::any_of(std::begin(kOwnIcons), std::end(kOwnIcons), [&](const wchar_t* e) { return ext == e; });
  // Inside an archive there is no file to ask, so even these types take their icon by extension.
  if (own && !Item.InZipArchive()) return SmallIconOf(Item, false);
  const auto known = FIcons.find(ext);
  if (known != FIcons.end()) return known->second;
  SHFILEINFOW info{};
  const DWORD attr = Item.IsFolder() ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
  const int icon = SHGetFileInfoW(Item.DisplayName().c_str(), attr, &info, sizeof(info),
                                  SHGFI_USEFILEATTRIBUTES | SHGFI_SYSICONINDEX | SHGFI_SMALLICON)
                       ? info.iIcon
                       : 0;
  // A failed lookup is cached as icon 0 too.
  FIcons.emplace(ext, icon);
  return icon;
}

bool TShellListView::EndLabelEdit(int Index, const wchar_t* Text) {
  if (Index < 0 || Index >= ItemCount()) return false;
  TShellFolder& folder = *FItems[static_cast<size_t>(Index)];
  TItemIdList renamed;
  // Entries inside archives cannot be renamed; a refused rename keeps the row as it was.
  if (folder.InZipArchive() || !ShellRename(FHandle, folder, Text, renamed)) return false;
  TShellAccess::Renamed(folder, std::move(renamed));
  UpdateItems(Index, Index);
  // A renamed folder is another folder for the tree.
  if (folder.IsFolder() && FTreeView && FTreeView->Selected()) FTreeView->Refresh(FTreeView->Selected());
  return true;
}

void TShellListView::OpenItem(int Index) {
  if (Index < 0 || Index >= ItemCount()) return;
  const TShellFolder& folder = *FItems[static_cast<size_t>(Index)];
  // Files are not opened here; only folders are entered.
  if (!folder.IsFolder()) return;
  if (FTreeView) {
    // With a tree linked, the tree goes to the folder and its selection fills this list.
    FTreeView->SetPath(folder.PathName());
    return;
  }
  ShowFolder(TShellAccess::Clone(folder));
}

void TShellListView::ContextMenu(POINT Screen) {
  const std::vector<int> selected = SelectedIndexes();
  // Archive contents have no shell IDs, so they get no menu; nor do items with no folder shown.
  if (selected.empty() || !FFolder || FFolder->InZipArchive() || FFolder->IsZipArchive()) return;
  const TItemIdList parent = FFolder->AbsoluteID();
  std::vector<PCUITEMID_CHILD> children;
  // The child IDs are the items' own, valid as long as FItems stays unchanged.
  for (int index : selected) children.push_back(TShellAccess::ChildId(*FItems[static_cast<size_t>(index)]));
  const int first = selected.front();
  // Rename is offered for a single item the shell lets be renamed, and only when edits are
  // allowed.
  const bool canRename =
      !FShellOptions.ReadOnly && selected.size() == 1 && (Folders(first)->Properties() & fpCanRename);
  if (ShellContextMenu(FHandle, parent.Get(), children, Screen, canRename, [this, first] { EditName(first); }))
    Refresh();
}

bool TShellListView::Notify(NMHDR& Header, LRESULT& Result) {
  Result = 0;
  switch (Header.code) {
    case LVN_ODFINDITEMW: Result = FindName(reinterpret_cast<NMLVFINDITEMW&>(Header)); return true;
    case LVN_ITEMCHANGED:
    case LVN_ODSTATECHANGED:
      // Owner-data lists report range changes with LVN_ODSTATECHANGED; both raise OnChange.
      if (OnChange) OnChange(this);
      return true;
    case LVN_COLUMNCLICK: {
      const int column = reinterpret_cast<NMLISTVIEW&>(Header).iSubItem;
      // A new column sorts ascending; clicking the sorted column again toggles the direction.
      SortBy(column, column == FSortColumn && !FSortReverse);
      return true;
    }
    case LVN_BEGINLABELEDITW: {
      const auto& info = reinterpret_cast<NMLVDISPINFOW&>(Header);
      const int index = info.item.iItem;
      // TRUE refuses the edit: rows out of range, archive entries and items the shell will not
      // rename.
      Result = index < 0 || index >= ItemCount() || Folders(index)->InZipArchive() ||
               !(Folders(index)->Properties() & fpCanRename);
      return true;
    }
    case LVN_ENDLABELEDITW: {
      const auto& info = reinterpret_cast<NMLVDISPINFOW&>(Header);
      if (info.item.pszText) EndLabelEdit(info.item.iItem, info.item.pszText);
      Result = FALSE;
      return true;
    }
    case NM_DBLCLK: {
      const int index = reinterpret_cast<NMITEMACTIVATE&>(Header).iItem;
      // OnDblClick, when set, takes the place of opening the folder.
      if (OnDblClick) {
        OnDblClick(this);
      } else {
        OpenItem(index);
      }
      return true;
    }
    case LVN_KEYDOWN:
      // F2 edits the current item's name unless the list is read-only.
      if (reinterpret_cast<NMLVKEYDOWN&>(Header).wVKey == VK_F2 && !FShellOptions.ReadOnly) EditName(ItemIndex());
      return true;
    case NM_RCLICK:
      // Without automatic menus Result stays 0 and the click takes its default course.
      if (AutoContextMenus) {
        POINT screen{};
        GetCursorPos(&screen);
        ContextMenu(screen);
        Result = TRUE;
      }
      return true;
    default: return TListView::Notify(Header, Result);
  }
}

int TShellListView::FindName(const NMLVFINDITEMW& Find) const {
  // Typing the start of a name jumps to it; only the names are looked at.
  if (!(Find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !Find.lvfi.psz) return -1;
  const std::wstring start = Find.lvfi.psz;
  const int count = ItemCount();
  for (int n = 0; n < count; ++n) {
    // The search wraps around from iStart: with 5 rows and iStart 3 it looks at 3, 4, 0, 1, 2; an
    // empty list is not searched at all.
    const int i = (std::max(Find.iStart, 0) + n) % count;
    const std::wstring& name = FItems[static_cast<size_t>(i)]->DisplayName();
    // A name matches when it starts with the typed text, case ignored.
    if (name.size() >= start.size() && CompareStringOrdinal(name.c_str(), static_cast<int>(start.size()), start.c_str(),
                                                            static_cast<int>(start.size()), TRUE) == CSTR_EQUAL)
      return i;
  }
  return -1;
}
