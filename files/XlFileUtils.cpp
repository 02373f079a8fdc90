/*
 * Wraps the file layer so that every path first goes through PrefixLongPath. Most routines are one
 * call on the prefixed path, with errors as Windows codes. The directory search keeps its handle
 * and the attribute mask it skips in a TXlSearchRec: XlFindFirst opens it, FindNext moves on, and
 * FindClose or the destructor releases it. XlForceDirectories uses RootLength so that it never
 * trims or creates the root of a drive or share.
 */
#include "files/XlFileUtils.h"

#include "platform/SysUtils.h"

namespace {

constexpr DWORD kSettableAttributes = 0x31A7;
// Entries a search returns only when asked for: hidden, system, volume
// label, directory.
constexpr DWORD kSpecialAttributes = 0x1E;

bool StartsWith(std::wstring_view S, std::wstring_view Prefix) { return S.substr(0, Prefix.size()) == Prefix; }

bool IsDrivePath(std::wstring_view S) {
  return S.size() >= 3 && S[1] == L':' && S[2] == L'\\' &&
         ((S[0] >= L'A' && S[0] <= L'Z') || (S[0] >= L'a' && S[0] <= L'z'));
}

// The path as Windows itself would complete it: absolute, "/" as "\", "."
// and ".." resolved. Empty when the system refuses it.
// The part of a path no folder can be created in: "C:\\", "\\?\\C:\\",
// "\\server\\share\\", "\\?\\UNC\\server\\share\\" or "\\"; 0 for a relative path.
size_t RootLength(std::wstring_view Path) {
  // Only the two network forms fall through to the server and share scan below. For
  // "\\?\UNC\srv\sh\x", start is 8, server is 11 and share is 14, so the root is 15 characters.
  size_t start = 0;
  if (StartsWith(Path, L"\\\\?\\UNC\\")) {
    start = 8;
  } else if (StartsWith(Path, L"\\\\?\\")) {
    // "\\?\C:\x" gives 7; an extended path with no drive letter keeps only its four-character
    // prefix as root.
    return IsDrivePath(Path.substr(4)) ? 7 : 4;
  } else if (StartsWith(Path, L"\\\\")) {
    start = 2;
  } else {
    if (IsDrivePath(Path)) return 3;
    return StartsWith(Path, L"\\") ? 1 : 0;
  }
  const size_t server = Path.find(L'\\', start);
  // A server or share without a closing backslash is all root.
  if (server == std::wstring_view::npos) return Path.size();
  const size_t share = Path.find(L'\\', server + 1);
  return share == std::wstring_view::npos ? Path.size() : share + 1;
}

DWORD LastError() {
  const DWORD error = GetLastError();
  // A failed call that left no error code still returns a nonzero code, so callers never read it
  // as success.
  return error != 0 ? error : ERROR_GEN_FAILURE;
}

void FillSearchRec(TXlSearchRec& Rec) {
  Rec.Name = Rec.FindData.cFileName;
  Rec.Size = FileDataSize(Rec.FindData);
  Rec.Attr = Rec.FindData.dwFileAttributes;
}

// Skips what the search leaves out; 0 with the record filled, or the error.
DWORD NextMatching(TXlSearchRec& Rec) {
  // An entry ends the skip loop when it has no excluded bit; FindNextFileW's error, such as 18
  // after the last entry, ends the search.
  while (Rec.FindData.dwFileAttributes & Rec.ExcludeAttr) {
    if (!FindNextFileW(Rec.FindHandle, &Rec.FindData)) return LastError();
  }
  FillSearchRec(Rec);
  return 0;
}

}  // namespace

std::wstring PrefixLongPath(const std::wstring& Path) {
  // Already extended, or a device: Windows takes these as they stand.
  if (StartsWith(Path, L"\\\\?\\") || StartsWith(Path, L"\\\\.\\") || Path.empty()) return Path;
  // "\\?\" turns off the normalisation Windows applies to other paths, so
  // the path must be complete and normalised before the prefix goes on.
  const std::wstring full = ExpandFileName(Path);
  // Both forms short: the caller's own relative or unnormalised text is kept.
  if (Path.size() < LongPathThreshold && full.size() < LongPathThreshold) return Path;
  if (StartsWith(full, L"\\\\?\\") || StartsWith(full, L"\\\\.\\")) return full;
  if (StartsWith(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  if (IsDrivePath(full)) return L"\\\\?\\" + full;
  // ExpandFileName gave neither a drive path nor a network path, for example an empty result, so
  // the path stays as given.
  return Path;
}

bool XlDirectoryExists(const std::wstring& Path, bool FollowLink) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributeData(PrefixLongPath(Path), data, FollowLink) == 0 &&
         (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool XlFileExists(const std::wstring& Path, bool FollowLink) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributeData(PrefixLongPath(Path), data, FollowLink) == 0 &&
         !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

DWORD XlDeleteFile(const std::wstring& Path, bool ClearReadOnly) {
  if (ClearReadOnly) {
    // Clears only the path's own bit, not a link target's, and stops before the delete when that
    // fails.
    const DWORD error = XlChangeFileAttr(Path, FILE_ATTRIBUTE_READONLY, true, false);
    if (error != 0) return error;
  }
  return DeleteFileW(PrefixLongPath(Path).c_str()) ? 0 : LastError();
}

DWORD XlDeleteExistingFile(const std::wstring& Path, bool ClearReadOnly) {
  // The existence test follows links.
  return XlFileExists(Path, true) ? XlDeleteFile(Path, ClearReadOnly) : 0;
}

DWORD XlRenameFile(const std::wstring& OldPath, const std::wstring& NewPath) {
  return MoveFileW(PrefixLongPath(OldPath).c_str(), PrefixLongPath(NewPath).c_str()) ? 0 : LastError();
}

DWORD XlMoveFileEx(const std::wstring& OldPath, const std::wstring& NewPath, DWORD Flags) {
  return MoveFileExW(PrefixLongPath(OldPath).c_str(), PrefixLongPath(NewPath).c_str(), Flags) ? 0 : LastError();
}

bool XlFindFileData(const std::wstring& Path, WIN32_FIND_DATAW& Data) {
  return FindFileData(PrefixLongPath(Path), Data);
}

int32_t XlFileGetAttr(const std::wstring& Path, bool FollowLink) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributeData(PrefixLongPath(Path), data, FollowLink) != 0) return -1;
  return static_cast<int32_t>(data.dwFileAttributes);
}

DWORD XlChangeFileAttr(const std::wstring& Path, DWORD Attr, bool Clear, bool FollowLink) {
  return ChangeFileAttr(PrefixLongPath(Path), Attr, Clear, FollowLink);
}

bool XlForceDirectories(const std::wstring& Dir) {
  std::wstring dir = PrefixLongPath(Dir);
  const size_t root = RootLength(dir);
  while (dir.size() > root && dir.size() > 1 && dir.back() == L'\\') dir.pop_back();
  if (dir.empty()) return false;
  if (XlDirectoryExists(dir, true)) return true;
  const size_t delim = dir.find_last_of(L'\\');
  // Creates the parent first; its result is ignored because the CreateDirectoryW below reports the
  // outcome. "C:\a\b" recurses on "C:\a\", but "C:\a" has its separator at 2, inside the root, so
  // it recurses no further.
  if (delim != std::wstring::npos && delim >= root && delim > 0) XlForceDirectories(dir.substr(0, delim + 1));
  // A folder that already exists when creation fails still counts as success.
  return CreateDirectoryW(dir.c_str(), nullptr) || XlDirectoryExists(dir, true);
}

DWORD XlRemoveEmptyDir(const std::wstring& Dir) {
  return RemoveDirectoryW(PrefixLongPath(Dir).c_str()) ? 0 : LastError();
}

void XlRemoveDir(const std::wstring& Dir, bool ClearReadOnly) {
  // The removal's error is dropped.
  if (ClearReadOnly && XlChangeFileAttr(Dir, FILE_ATTRIBUTE_READONLY, true, false) != 0) return;
  XlRemoveEmptyDir(Dir);
}

DWORD XlFileSetAttr(const std::wstring& Path, DWORD Attr, bool FollowLink) {
  std::wstring path = PrefixLongPath(Path);
  if (FollowLink && IsReparsePoint(path)) {
    const std::wstring target = GetLinkTarget(path);
    // An empty target, such as one on a network share, leaves the link's own attributes to be set.
    if (!target.empty()) path = target;
  }
  return SetFileAttributesW(path.c_str(), Attr & kSettableAttributes) ? 0 : LastError();
}

TDateTime XlFileAge(const std::wstring& Path, bool FollowLink) {
  return GetFileAge(PrefixLongPath(Path), FollowLink);
}

DWORD XlSetFileDosTime(const std::wstring& Path, int32_t DosTime, bool FollowLink) {
  return SetFileDosTime(PrefixLongPath(Path), DosTime, FollowLink);
}

int32_t XlSetFileTimeAttr(const std::wstring& Path, const TSearchRec& SearchRec) {
  return SetFileTimeAttr(PrefixLongPath(Path), SearchRec);
}

bool XlFileAttrTest(const std::wstring& Path) { return IsReparsePoint(PrefixLongPath(Path)); }

// Releases the search handle when the record goes.
TXlSearchRec::~TXlSearchRec() { FindClose(*this); }

DWORD XlFindFirst(const std::wstring& Pattern, DWORD Attr, TXlSearchRec& SearchRec) {
  // Releases any search the record still holds before a new one replaces it.
  FindClose(SearchRec);
  // With Attr = faAllFiles (0xA7), the mask becomes 0x18: volume labels and directories are
  // skipped, and hidden and system files are kept.
  SearchRec.ExcludeAttr = ~Attr & kSpecialAttributes;
  SearchRec.FindHandle = FindFirstFileW(PrefixLongPath(Pattern).c_str(), &SearchRec.FindData);
  if (SearchRec.FindHandle == INVALID_HANDLE_VALUE) return LastError();
  const DWORD error = NextMatching(SearchRec);
  // With no matching entry the handle is closed at once, so the caller need not call FindClose.
  if (error != 0) FindClose(SearchRec);
  return error;
}

DWORD FindNext(TXlSearchRec& SearchRec) {
  // A closed or never-opened search fails here instead of passing an invalid handle to Windows.
  if (SearchRec.FindHandle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  if (!FindNextFileW(SearchRec.FindHandle, &SearchRec.FindData)) return LastError();
  return NextMatching(SearchRec);
}

void FindClose(TXlSearchRec& SearchRec) {
  if (SearchRec.FindHandle != INVALID_HANDLE_VALUE) ::FindClose(SearchRec.FindHandle);
  SearchRec.FindHandle = INVALID_HANDLE_VALUE;
}
