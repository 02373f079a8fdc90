#pragma once
// File operations on paths that may exceed the classic Windows path limit.
// Every routine hands each path through PrefixLongPath, the one place where
// the extended-length form is made, and then calls the operation (mostly the
// file layer of files/FileUtils.h).
//
// Results: 0 or the Windows error code; attributes or -1 for a missing file;
// false for a failed test. Nothing here raises, and nothing keeps state, so
// worker threads use these alongside the UI thread.
//
// FollowLink: a symbolic link or junction stands for its target.
#include <windows.h>

#include <cstdint>
#include <string>

#include "files/FileUtils.h"
#include "platform/DateTimeFormat.h"

// Paths from this length on get the extended-length prefix.
constexpr size_t LongPathThreshold = 248;

// A path of LongPathThreshold characters or more, as given or once made
// absolute, comes back absolute and normalised ("/" as "\", "." and ".."
// resolved, as Windows would do it) behind "\\?\" (drive path) or
// "\\?\UNC\" (network path); the prefix turns that normalisation off, so
// it has to happen first. A path already in that form, a device path
// ("\\.\...") and a path short in both forms come back unchanged.
std::wstring PrefixLongPath(const std::wstring& Path);

bool XlDirectoryExists(const std::wstring& Path, bool FollowLink);
bool XlFileExists(const std::wstring& Path, bool FollowLink);
// With ClearReadOnly, a failure to clear the read-only attribute (2 for a
// missing file) is the result and the file is left alone.
DWORD XlDeleteFile(const std::wstring& Path, bool ClearReadOnly);
// 0 when the file did not exist.
DWORD XlDeleteExistingFile(const std::wstring& Path, bool ClearReadOnly);
// Never replaces an existing NewPath.
DWORD XlRenameFile(const std::wstring& OldPath, const std::wstring& NewPath);
// MoveFileExW with its MOVEFILE_* Flags: replaces an existing NewPath only
// with MOVEFILE_REPLACE_EXISTING, crosses volumes only with
// MOVEFILE_COPY_ALLOWED.
DWORD XlMoveFileEx(const std::wstring& OldPath, const std::wstring& NewPath, DWORD Flags);
// The path's directory entry; true only for a file.
bool XlFindFileData(const std::wstring& Path, WIN32_FIND_DATAW& Data);
int32_t XlFileGetAttr(const std::wstring& Path, bool FollowLink);
// Sets (or with Clear removes) the bits; writes only when they change.
// 2 for a missing file.
DWORD XlChangeFileAttr(const std::wstring& Path, DWORD Attr, bool Clear, bool FollowLink);

// Creates Dir and every missing parent; true when Dir exists afterwards.
bool XlForceDirectories(const std::wstring& Dir);
DWORD XlRemoveEmptyDir(const std::wstring& Dir);
// Removes an empty folder, with ClearReadOnly after clearing its read-only
// attribute; a folder that stays is no error.
void XlRemoveDir(const std::wstring& Dir, bool ClearReadOnly);
// Only the settable bits (0x31A7) of Attr are written.
DWORD XlFileSetAttr(const std::wstring& Path, DWORD Attr, bool FollowLink);
// The local last-write time of a file, or 0.
TDateTime XlFileAge(const std::wstring& Path, bool FollowLink);
// A local DOS date-time (date in the high 16 bits) as the last-write time.
DWORD XlSetFileDosTime(const std::wstring& Path, int32_t DosTime, bool FollowLink);
// The record's last-write time, then its attribute bits added: 0, the time
// step's error code, or the attribute step's code negated.
int32_t XlSetFileTimeAttr(const std::wstring& Path, const TSearchRec& SearchRec);
// The path itself (not its target) is a junction or symbolic link.
bool XlFileAttrTest(const std::wstring& Path);

// A directory search: the search record of the file layer, with the entries
// it leaves out, closing its search when it goes.
struct TXlSearchRec : TSearchRec {
  DWORD ExcludeAttr = 0;

  TXlSearchRec() = default;
  ~TXlSearchRec();
  TXlSearchRec(const TXlSearchRec&) = delete;
  TXlSearchRec& operator=(const TXlSearchRec&) = delete;
};

// Starts a directory search. Entries with the hidden, system, volume-label or
// directory bit come only when Attr holds that bit. 0 and the first entry, or
// the Windows error code (18 when nothing matched); the search is then
// closed. The caller goes on with FindNext and ends with FindClose.
DWORD XlFindFirst(const std::wstring& Pattern, DWORD Attr, TXlSearchRec& SearchRec);
// 0 and the next entry, or the Windows error code (18 after the last).
DWORD FindNext(TXlSearchRec& SearchRec);
void FindClose(TXlSearchRec& SearchRec);
