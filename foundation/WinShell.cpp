/*
 * Wraps the Windows shell for three jobs: locating standard folders, writing and reading shortcut
 * files, and copying, moving or deleting through the shell. Folder lookups use known folders from
 * Vista on and CSIDL values before, and FFolderOptions, set through SetStandardFolderOptions, can
 * force CSIDL for Documents, AppData and Program Files. The shortcut functions go through
 * IShellLinkW and need COM initialised on the calling thread, while DoFileOperation initialises
 * COM itself. File operations run an IFileOperation from the replaceable GFileOperations factory
 * and fall back to SHFileOperationW when the shell returns E_NOTIMPL; a delete is then checked on
 * disk.
 */
#include "foundation/WinShell.h"

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <utility>
#include <vector>

#include "foundation/PathUtils.h"
#include "foundation/WinApiUtils.h"
#include "platform/Handles.h"
#include "platform/Replaceable.h"

namespace {

// An item list of the shell, freed with the shell's allocator.
class ItemList {
public:
  ItemList() = default;
  // CoTaskMemFree accepts null, so a list the shell never filled costs nothing here.
  ~ItemList() { CoTaskMemFree(FList); }
  ItemList(const ItemList&) = delete;
  ItemList& operator=(const ItemList&) = delete;
  // Hands the member's address to a call that fills it; the destructor then frees what was
  // written.
  PIDLIST_ABSOLUTE* Put() { return &FList; }
  PIDLIST_ABSOLUTE Get() const { return FList; }

private:
  PIDLIST_ABSOLUTE FList = nullptr;
};

// A file that is deleted again unless it was handed on.
class TempFile {
public:
  explicit TempFile(std::wstring Name) : FName(std::move(Name)) {}
  // Deletes only while a name is held; Release empties it once the file has been moved to its
  // final name.
  ~TempFile() {
    if (!FName.empty()) DeleteFileW(FName.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::wstring& Name() const { return FName; }
  void Release() { FName.clear(); }

private:
  std::wstring FName;
};

// Set once: known folders exist from Windows Vista on.
const bool VistaOrLater = IsVistaOrLater();

// Copies and moves: no linked HTML folders along, and a wildcard names files
// only.
constexpr DWORD FileOpFlags = FOF_NO_CONNECTED_ELEMENTS | FOF_FILESONLY;
constexpr size_t ShortcutTextSize = 32768;  // arguments may well exceed MAX_PATH

class TShellFileOperations : public WinShellDetail::IFileOperationFactory {
public:
  HRESULT Create(IFileOperation** Operation) override {
    return CoCreateInstance(CLSID_FileOperation, nullptr, CLSCTX_ALL, IID_PPV_ARGS(Operation));
  }
};

TShellFileOperations GShellFileOperations;
// Holds GShellFileOperations until SetFileOperationFactory replaces it; DoFileOperation asks it
// for a new operation on each call.
TReplaceable<WinShellDetail::IFileOperationFactory> GFileOperations(GShellFileOperations);

// True for files and folders alike.
bool Exists(const std::wstring& Path) { return GetFileAttributesW(Path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// After a delete that the shell reports as done, the item must be gone.
template <typename T>
T CheckDeleted(const std::wstring& Source, T Result, T StillThere) {
  // Only a reported success is checked: 0 with "C:\old" still present gives StillThere, and any
  // nonzero result passes through unchanged. The trailing backslash FileOpDelete adds is removed
  // first.
  return Result == 0 && Exists(RemovePathDelimiter(Source)) ? StillThere : Result;
}

// Queues one item, runs it, then turns a user cancel into an error; any failing step returns its
// HRESULT at once, and nothing runs before PerformOperations.
HRESULT RunFileOperation(IFileOperation* Op, HWND Owner, const std::wstring& Source, const std::wstring& DestPath,
                         UINT Operation, DWORD Flags) {
  HRESULT hr = Op->SetOperationFlags(Flags);
  if (FAILED(hr)) return hr;
  hr = Op->SetOwnerWindow(Owner);
  if (FAILED(hr)) return hr;
  TComPtr<IShellItem> source;
  hr = SHCreateItemFromParsingName(Source.c_str(), nullptr, IID_PPV_ARGS(&source));
  if (FAILED(hr)) return hr;
  if (Operation == WinShellDetail::OpDelete) {
    hr = Op->DeleteItem(source.Get(), nullptr);
  } else {
    // DestPath is the full new name: "D:\backup\data" gives folder "D:\backup" and name "data";
    // without a backslash the whole text is the name and the folder is empty.
    const size_t delim = DestPath.rfind(L'\\');
    const std::wstring folder = delim == std::wstring::npos ? std::wstring() : DestPath.substr(0, delim);
    const std::wstring name = DestPath.substr(delim == std::wstring::npos ? 0 : delim + 1);
    TComPtr<IShellItem> dest;
    // "C:" alone would name the current folder of drive C.
    const std::wstring parseName = !folder.empty() && folder.back() == L':' ? folder + L'\\' : folder;
    hr = SHCreateItemFromParsingName(parseName.c_str(), nullptr, IID_PPV_ARGS(&dest));
    if (FAILED(hr)) return hr;
    hr = Operation == WinShellDetail::OpCopy ? Op->CopyItem(source.Get(), dest.Get(), name.c_str(), nullptr)
                                             : Op->MoveItem(source.Get(), dest.Get(), name.c_str(), nullptr);
  }
  if (FAILED(hr)) return hr;
  hr = Op->PerformOperations();
  if (FAILED(hr)) return hr;
  BOOL aborted = FALSE;
  // PerformOperations can succeed although the user cancelled part of the work; a failed query of
  // that state is ignored.
  if (SUCCEEDED(Op->GetAnyOperationsAborted(&aborted)) && aborted) return HRESULT_FROM_WIN32(ERROR_CANCELLED);
  return hr;
}

// The link's data list and its flags (SLDF_*).
HRESULT LinkFlags(const TComPtr<IShellLinkW>& Link, TComPtr<IShellLinkDataList>& Data, DWORD& Flags) {
  // Zeroed first so a failure leaves no flags set.
  Flags = 0;
  const HRESULT hr = Link.As(Data);
  return FAILED(hr) ? hr : Data->GetFlags(&Flags);
}

// 0 gives S_OK; any other code is wrapped as a Win32 error, 1223 (ERROR_CANCELLED) becoming
// 0x800704C7.
HRESULT ShResultToHResult(int Result) { return Result == 0 ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(Result)); }

}  // namespace

// ---------------------------------------------------------------- folders

std::wstring GetSpecialFolder(int Csidl) {
  ItemList list;
  // A failed lookup and a null list both give an empty path.
  if (FAILED(SHGetSpecialFolderLocation(nullptr, Csidl, list.Put())) || !list.Get()) return {};
  wchar_t path[MAX_PATH] = {};
  if (!SHGetPathFromIDListW(list.Get(), path)) return {};
  // Some shells (Wine) end a folder with a backslash; a root keeps its own.
  return RemovePathDelimiter(path);
}

std::wstring GetKnownFolder(const GUID& FolderId) {
  // Before Vista the call is not made and the result is empty.
  if (!VistaOrLater) return {};
  wchar_t* path = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FolderId, 0, nullptr, &path);
  std::wstring r;
  if (SUCCEEDED(hr) && path) r = path;
  // Freed on failure too; CoTaskMemFree ignores null.
  CoTaskMemFree(path);
  return r;
}

namespace {

// Default options until SetStandardFolderOptions changes them; read on every folder lookup.
TStandardFolderOptions FFolderOptions;

// CsidlOnlyApplies: one of the folders TStandardFolderOptions::CsidlOnly names.
std::wstring StandardFolder(const GUID& FolderId, int Csidl, bool CsidlOnlyApplies = false) {
  // Only Documents, AppData and Program Files (Kind 0) pass true, so only they can be forced onto
  // the CSIDL route.
  if (CsidlOnlyApplies && FFolderOptions.CsidlOnly) return GetSpecialFolder(Csidl);
  return VistaOrLater ? GetKnownFolder(FolderId) : GetSpecialFolder(Csidl);
}

}  // namespace

TStandardFolderOptions SetStandardFolderOptions(const TStandardFolderOptions& Options) {
  return std::exchange(FFolderOptions, Options);
}

std::wstring GetUserProfileFolder() { return StandardFolder(FOLDERID_Profile, CSIDL_PROFILE); }
std::wstring GetDocumentsFolder() { return StandardFolder(FOLDERID_Documents, CSIDL_PERSONAL, true); }
std::wstring GetAppDataFolder() { return StandardFolder(FOLDERID_RoamingAppData, CSIDL_APPDATA, true); }
std::wstring GetDesktopFolder() { return StandardFolder(FOLDERID_Desktop, CSIDL_DESKTOP); }

std::wstring GetProgramFilesFolder(int Kind) {
  struct Source {
    const wchar_t* variable;
    const GUID* folderId;
    int csidl;
  };
  static const Source sources[] = {
      {nullptr, &FOLDERID_ProgramFiles, CSIDL_PROGRAM_FILES},
      {nullptr, &FOLDERID_ProgramFilesCommon, CSIDL_PROGRAM_FILES_COMMON},
      {L"ProgramFiles(x86)", &FOLDERID_ProgramFilesX86, CSIDL_PROGRAM_FILESX86},
      {L"CommonProgramFiles(x86)", &FOLDERID_ProgramFilesCommonX86, CSIDL_PROGRAM_FILES_COMMONX86},
      {L"ProgramW6432", &FOLDERID_ProgramFiles, CSIDL_PROGRAM_FILES},
      {L"CommonProgramW6432", &FOLDERID_ProgramFilesCommon, CSIDL_PROGRAM_FILES_COMMON},
  };
  // Kinds outside 0 to 5 fall back to 0, the plain Program Files folder.
  if (Kind < 0 || Kind > 5) Kind = 0;
  const Source& s = sources[Kind];
  // Kinds 2 to 5 try their environment variable first; an unset one, such as ProgramFiles(x86) on
  // 32-bit Windows, falls through to the folder lookup.
  std::wstring r = s.variable ? GetEnvironmentText(s.variable) : std::wstring();
  if (r.empty()) r = StandardFolder(*s.folderId, s.csidl, Kind == 0);
  // When the lookup for Kind 5 comes back empty, the CSIDL common folder is tried even on Vista
  // and later.
  if (r.empty() && Kind == 5) r = GetSpecialFolder(CSIDL_PROGRAM_FILES_COMMON);
  return r;
}

// ---------------------------------------------------------------- shortcuts

HRESULT CreateShortcutEx(const std::wstring& LinkFile, const std::wstring& Target, const std::wstring& IconFile,
                         const std::wstring& Arguments, const std::wstring& WorkDir, const std::wstring& Description,
                         int IconIndex, bool RunAsAdmin) {
  TComPtr<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link));
  if (FAILED(hr)) return hr;
  // Only a failing SetPath aborts; the other setters' results are ignored, and SetArguments runs
  // even with an empty text.
  hr = link->SetPath(Target.c_str());
  if (FAILED(hr)) return hr;
  link->SetArguments(Arguments.c_str());
  if (!IconFile.empty()) link->SetIconLocation(IconFile.c_str(), IconIndex);
  if (!WorkDir.empty()) link->SetWorkingDirectory(WorkDir.c_str());
  if (!Description.empty()) link->SetDescription(Description.c_str());
  TComPtr<IPersistFile> file;
  hr = link.As(file);
  if (FAILED(hr)) return hr;
  // The flag is only added, never cleared; a new link starts without it.
  if (RunAsAdmin) {
    TComPtr<IShellLinkDataList> data;
    DWORD flags = 0;
    hr = LinkFlags(link, data, flags);
    if (FAILED(hr)) return hr;
    if (!(flags & SLDF_RUNAS_USER)) {
      hr = data->SetFlags(flags | SLDF_RUNAS_USER);
      if (FAILED(hr)) return hr;
    }
  }
  // Written beside the link and put in its place when complete, so a failed
  // save never costs the user the shortcut that was there.
  const std::wstring folder = ExtractFilePath(LinkFile);
  wchar_t tempName[MAX_PATH + 1] = {};
  // GetTempFileNameW creates an empty uniquely named file with the prefix lnk in the link's own
  // folder, so the final move stays on one volume; an empty folder means the current one.
  if (!GetTempFileNameW(folder.empty() ? L"." : folder.c_str(), L"lnk", 0, tempName))
    return HRESULT_FROM_WIN32(GetLastError());
  // From here every early return deletes the temporary file.
  TempFile temp(tempName);
  hr = file->Save(temp.Name().c_str(), TRUE);
  if (FAILED(hr)) return hr;
  file->SaveCompleted(temp.Name().c_str());
  // Replaces an existing shortcut in one step; MOVEFILE_WRITE_THROUGH returns only after the move
  // has reached the disk.
  if (!MoveFileExW(temp.Name().c_str(), LinkFile.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return HRESULT_FROM_WIN32(GetLastError());
  // The temporary name is gone after the move, so the destructor must not try to delete it.
  temp.Release();
  return hr;
}

HRESULT CreateShortcut(const std::wstring& LinkFile, const std::wstring& Target, const std::wstring& Arguments,
                       const std::wstring& WorkDir, const std::wstring& Description, bool RunAsAdmin) {
  // The target doubles as the icon file, with its first icon.
  return CreateShortcutEx(LinkFile, Target, Target, Arguments, WorkDir, Description, 0, RunAsAdmin);
}

HRESULT ReadShortcutEx(const std::wstring& LinkFile, std::wstring& Target, std::wstring& Arguments,
                       std::wstring& WorkDir, std::wstring& Description, bool& RunAsAdmin) {
  // All outputs are cleared first, so every failure leaves them empty and RunAsAdmin false.
  Target.clear();
  Arguments.clear();
  WorkDir.clear();
  Description.clear();
  RunAsAdmin = false;
  // A plain 2, not an HRESULT: being positive, SUCCEEDED would count it as success, so
  // ReadShortcut tests for it by value.
  if (!Exists(LinkFile)) return ERROR_FILE_NOT_FOUND;
  TComPtr<IShellLinkW> link;
  HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link));
  if (FAILED(hr)) return hr;
  TComPtr<IPersistFile> file;
  hr = link.As(file);
  if (FAILED(hr)) return hr;
  // A link that cannot be loaded has nothing to read: an empty target would
  // pass for a valid one.
  hr = file->Load(LinkFile.c_str(), STGM_READ);
  if (FAILED(hr)) return hr;
  TComPtr<IShellLinkDataList> data;
  DWORD flags = 0;
  hr = LinkFlags(link, data, flags);
  if (FAILED(hr)) return hr;
  RunAsAdmin = (flags & SLDF_RUNAS_USER) != 0;

  // One buffer serves all four texts; its first character is set to 0 before each read, so a
  // failed read yields an empty text rather than the previous one.
  std::vector<wchar_t> buffer(ShortcutTextSize);
  const int size = static_cast<int>(buffer.size());
  const auto text = [&] { return std::wstring(buffer.data()); };
  buffer[0] = 0;
  // Only the target is required; the other three texts are skipped quietly when their reads fail.
  // SLGP_UNCPRIORITY asks for the UNC form of a network target.
  hr = link->GetPath(buffer.data(), size, nullptr, SLGP_UNCPRIORITY);
  if (FAILED(hr)) return hr;
  Target = text();
  buffer[0] = 0;
  if (SUCCEEDED(link->GetArguments(buffer.data(), size))) Arguments = text();
  buffer[0] = 0;
  if (SUCCEEDED(link->GetWorkingDirectory(buffer.data(), size))) WorkDir = text();
  buffer[0] = 0;
  if (SUCCEEDED(link->GetDescription(buffer.data(), size))) Description = text();
  // GetPath's result, which is S_FALSE rather than S_OK when the link holds no path.
  return hr;
}

bool ReadShortcut(const std::wstring& LinkFile, std::wstring& Target, std::wstring& Arguments, std::wstring& WorkDir,
                  std::wstring& Description) {
  bool runAsAdmin = false;
  const HRESULT hr = ReadShortcutEx(LinkFile, Target, Arguments, WorkDir, Description, runAsAdmin);
  // 2 is the missing link file, not a success.
  return hr >= 0 && hr != ERROR_FILE_NOT_FOUND;
}

void RefreshDesktop() {
  ItemList desktop;
  // Tells the shell that anything under the desktop may have changed so it rereads it; nothing is
  // sent when the desktop cannot be located.
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, desktop.Put())) && desktop.Get())
    SHChangeNotify(SHCNE_ALLEVENTS, SHCNF_IDLIST, desktop.Get(), nullptr);
}

// ---------------------------------------------------------------- file operations

namespace WinShellDetail {

IFileOperationFactory& FileOperationFactory() { return GFileOperations.Get(); }

IFileOperationFactory* SetFileOperationFactory(IFileOperationFactory* Factory) {
  return GFileOperations.Replace(Factory);
}

bool IsFolder(const std::wstring& Path) {
  // A trailing backslash is removed first; a missing path gives false.
  const DWORD attributes = GetFileAttributesW(RemovePathDelimiter(Path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool HasEntries(const std::wstring& Folder) {
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW((AddPathDelimiter(Folder) + L"*").c_str(), &data);
  // A missing or unreadable folder counts as having no entries.
  if (find == INVALID_HANDLE_VALUE) return false;
  bool found = false;
  do {
    const std::wstring_view name = data.cFileName;
    // "." and ".." are skipped; the loop stops at the first other entry.
    found = name != L"." && name != L"..";
  } while (!found && FindNextFileW(find, &data));
  FindClose(find);
  return found;
}

// The shell's file operation takes a folder's existing namesake as the place
// to merge it into; SHFileOperation would put the folder inside it. So its
// entries go there, and a moved folder's empty shell goes after them.
HRESULT MergeIntoFolder(HWND Owner, const std::wstring& Source, const std::wstring& DestPath, UINT Operation,
                        DWORD Flags) {
  HRESULT hr = S_OK;
  if (HasEntries(Source)) {
    // Only the low 16 bits are valid for SHFileOperationW, so FOFX flags are dropped, and
    // FOF_FILESONLY is cleared so subfolders go along. Merging "C:\a" into "D:\a" runs on "C:\a\*"
    // with destination "D:\a".
    const UINT flags = (Flags & 0xFFFF) & ~static_cast<UINT>(FOF_FILESONLY);
    hr = ShResultToHResult(
        DoShFileOperation(Owner, AddPathDelimiter(Source) + L"*", RemovePathDelimiter(DestPath), {}, Operation, flags));
  }
  // Only a move removes the emptied source, and that fails with the system's code when something
  // is left in it. An empty source is simply removed by a move and ignored by a copy.
  if (SUCCEEDED(hr) && Operation == OpMove && !RemoveDirectoryW(RemovePathDelimiter(Source).c_str()))
    hr = HRESULT_FROM_WIN32(GetLastError());
  return hr;
}

HRESULT DoFileOperation(HWND Owner, const std::wstring& Source, const std::wstring& DestPath, UINT Operation,
                        DWORD Flags) {
  const TComInit com;
  // When COM cannot be used on this thread its result is returned unchanged.
  if (!com.Usable()) return com.Result();
  HRESULT hr;
  {
    TComPtr<IFileOperation> op;
    hr = GFileOperations.Get().Create(&op);
    if (SUCCEEDED(hr)) hr = RunFileOperation(op.Get(), Owner, Source, DestPath, Operation, Flags);
  }
  // A shell whose IFileOperation is only a stub (Wine) has done nothing yet:
  // the older interface does the same job. FOFX flags do not exist there, and
  // the destination is the copy's full name, not a folder to copy into.
  if (hr == E_NOTIMPL) {
    // Two existing folders: the fallback merges instead of nesting the source inside the
    // destination.
    if (Operation != OpDelete && IsFolder(Source) && IsFolder(DestPath)) {
      hr = MergeIntoFolder(Owner, Source, DestPath, Operation, Flags);
    } else {
      // FOF_MULTIDESTFILES makes DestPath the full name of the copy, as the IFileOperation route
      // used it; a delete has no destination.
      const UINT flags = (Flags & 0xFFFF) | (Operation == OpDelete ? 0 : FOF_MULTIDESTFILES);
      hr = ShResultToHResult(
          DoShFileOperation(Owner, Source, Operation == OpDelete ? std::wstring() : DestPath, {}, Operation, flags));
    }
  }
  // Covers both routes, so a delete reported as done while the item remains gives
  // ERROR_FILE_EXISTS.
  if (Operation == OpDelete) hr = CheckDeleted(Source, hr, HRESULT_FROM_WIN32(ERROR_FILE_EXISTS));
  return hr;
}

int DoShFileOperation(HWND Owner, const std::wstring& Source, const std::wstring& Dest, const std::wstring& Title,
                      UINT Function, UINT Flags) {
  // Lists of one name, each ended by an extra NUL.
  std::wstring from = RemovePathDelimiter(Source);
  // std::wstring adds its own NUL after the one pushed here, giving the double NUL
  // SHFileOperationW needs at the end of each list.
  from.push_back(L'\0');
  std::wstring to = Dest;
  to.push_back(L'\0');
  SHFILEOPSTRUCTW op{};
  op.hwnd = Owner;
  op.wFunc = Function;
  op.pFrom = from.c_str();
  // An empty Dest passes no destination list at all.
  op.pTo = Dest.empty() ? nullptr : to.c_str();
  // FOF_FILESONLY means something for a wildcard source only; Wine also
  // applies it inside the folders it copies and leaves out their subfolders.
  if (Source.find_first_of(L"*?") == std::wstring::npos) Flags &= ~static_cast<UINT>(FOF_FILESONLY);
  // A title turns on the simple progress dialog with that caption.
  op.fFlags = static_cast<FILEOP_FLAGS>(Flags | (Title.empty() ? 0 : FOF_SIMPLEPROGRESS));
  op.lpszProgressTitle = Title.empty() ? nullptr : Title.c_str();
  int result = SHFileOperationW(&op);
  // A user cancel can still return 0; it is reported as ERROR_CANCELLED (1223).
  if (result == 0 && op.fAnyOperationsAborted) result = ERROR_CANCELLED;
  if (Function == OpDelete) result = CheckDeleted(Source, result, static_cast<int>(ERROR_FILE_EXISTS));
  return result;
}

}  // namespace WinShellDetail

using namespace WinShellDetail;

HRESULT FileOpCopy(HWND Owner, const std::wstring& Source, const std::wstring& DestPath, bool Silent) {
  // Silent suppresses all dialogs and stops at the first failure instead of going on with the
  // rest.
  return DoFileOperation(Owner, Source, DestPath, OpCopy, FileOpFlags | (Silent ? FOF_NO_UI | FOFX_EARLYFAILURE : 0));
}

HRESULT FileOpMove(HWND Owner, const std::wstring& Source, const std::wstring& DestPath, bool Silent) {
  return DoFileOperation(Owner, Source, DestPath, OpMove, FileOpFlags | (Silent ? FOF_NO_UI | FOFX_EARLYFAILURE : 0));
}

HRESULT FileOpDelete(HWND Owner, const std::wstring& Dir, bool ToRecycleBin, bool Silent) {
  // No FOF_FILESONLY here: the whole folder goes, and CheckDeleted strips the backslash added
  // below before it looks for it.
  DWORD flags = FOF_NO_CONNECTED_ELEMENTS;
  if (ToRecycleBin) flags |= FOF_ALLOWUNDO;
  if (Silent) flags |= FOF_NO_UI | FOFX_EARLYFAILURE;
  return DoFileOperation(Owner, AddPathDelimiter(Dir), {}, OpDelete, flags);
}

int ShFileCopy(HWND Owner, const std::wstring& Source, const std::wstring& Dest, const std::wstring& Title,
               bool Silent) {
  // Dest is the full name of the copy, not a folder to copy into.
  return DoShFileOperation(Owner, Source, Dest, Title, OpCopy,
                           FileOpFlags | FOF_MULTIDESTFILES | (Silent ? FOF_NO_UI : 0));
}

int ShFileMove(HWND Owner, const std::wstring& Source, const std::wstring& Dest, const std::wstring& Title,
               bool Silent) {
  return DoShFileOperation(Owner, Source, Dest, Title, OpMove,
                           FileOpFlags | FOF_MULTIDESTFILES | (Silent ? FOF_NO_UI : 0));
}

int ShFileDelete(HWND Owner, const std::wstring& Source, const std::wstring& Title, bool ToRecycleBin, bool Silent) {
  // No confirmation is asked even when not silent.
  UINT flags = FOF_NO_CONNECTED_ELEMENTS | FOF_NOCONFIRMATION | FOF_MULTIDESTFILES;
  if (ToRecycleBin) flags |= FOF_ALLOWUNDO;
  if (Silent) flags |= FOF_NO_UI;
  return DoShFileOperation(Owner, Source, {}, Title, OpDelete, flags);
}
