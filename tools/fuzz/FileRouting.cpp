/*
 * Routes this program's file calls into a memory file system. RouteToMemory saves the system's
 * kernel32 entries and points the program's own import table at the Routed functions. A call by
 * name asks InMemory whether its path lies in the memory folder and goes to Files if so, else to
 * the saved system entry; a call by handle is told apart by the handle's value range (FileIndex,
 * SearchIndex). Files, OnEscape and the Searches table are shared by all threads, and SearchLock
 * guards the table. While Watch(true) holds, the first change to the disk outside the memory
 * folder is reported through OnEscape, and watching then stops.
 */
#include "tools/fuzz/FileRouting.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/SlimLock.h"
#include "tools/fuzz/MemFileSystem.h"

namespace {

// The system's entries, as the imports held them before the routing.
struct TSystemCalls {
  // Each field has the exact type of the function it stands for, so Hook can tie a Routed function
  // to its field at compile time.
  decltype(&::CreateFileW) CreateFileW;
  decltype(&::ReadFile) ReadFile;
  decltype(&::WriteFile) WriteFile;
  decltype(&::SetFilePointerEx) SetFilePointerEx;
  decltype(&::GetFileSizeEx) GetFileSizeEx;
  decltype(&::SetEndOfFile) SetEndOfFile;
  decltype(&::FlushFileBuffers) FlushFileBuffers;
  decltype(&::CloseHandle) CloseHandle;
  decltype(&::SetFileTime) SetFileTime;
  decltype(&::GetFileInformationByHandle) GetFileInformationByHandle;
  decltype(&::GetFileInformationByHandleEx) GetFileInformationByHandleEx;
  decltype(&::SetFileInformationByHandle) SetFileInformationByHandle;
  decltype(&::GetFileType) GetFileType;
  decltype(&::GetFinalPathNameByHandleW) GetFinalPathNameByHandleW;
  decltype(&::CreateFileMappingW) CreateFileMappingW;
  decltype(&::GetFileAttributesW) GetFileAttributesW;
  decltype(&::GetFileAttributesExW) GetFileAttributesExW;
  decltype(&::SetFileAttributesW) SetFileAttributesW;
  decltype(&::FindFirstFileW) FindFirstFileW;
  decltype(&::FindFirstFileExW) FindFirstFileExW;
  decltype(&::FindNextFileW) FindNextFileW;
  decltype(&::FindClose) FindClose;
  decltype(&::CreateDirectoryW) CreateDirectoryW;
  decltype(&::RemoveDirectoryW) RemoveDirectoryW;
  decltype(&::DeleteFileW) DeleteFileW;
  decltype(&::MoveFileW) MoveFileW;
  decltype(&::MoveFileExW) MoveFileExW;
};

TSystemCalls System;
// Null until RouteToMemory; while null, InMemory answers false for every path, so calls by name
// all go to the system.
TMemFileSystem* Files = nullptr;
FileRouting::TEscapeHandler OnEscape = nullptr;
// Set by Watch; CheckOutside clears it at the first escape, so the handler runs at most once per
// Watch(true).
std::atomic<bool> Watching{false};

// Handles of the memory files and searches: values far above any handle
// the system gives a process, four apart as the system's are.
constexpr uintptr_t kFileHandles = 0x3F000000, kSearchHandles = 0x3E000000;
// At most this many memory searches are open at once; one more gets ERROR_TOO_MANY_OPEN_FILES from
// FindInMemory.
constexpr int kSearches = 256;

// Slot 3 becomes the handle 0x3F00000C.
HANDLE FileHandle(int Index) { return reinterpret_cast<HANDLE>(kFileHandles + 4 * static_cast<uintptr_t>(Index)); }
int FileIndex(HANDLE H) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(H);
  // A value below the base, past MaxHandles slots, or not a multiple of four belongs to the
  // system: 0x3F000008 is slot 2, 0x3F000006 gives -1.
  if (v < kFileHandles || v >= kFileHandles + 4 * TMemFileSystem::MaxHandles || (v & 3)) return -1;
  return static_cast<int>((v - kFileHandles) / 4);
}
int SearchIndex(HANDLE H) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(H);
  // The search range ends at 0x3E000400, below the file range, so a value is never both a file and
  // a search.
  if (v < kSearchHandles || v >= kSearchHandles + 4 * kSearches || (v & 3)) return -1;
  return static_cast<int>((v - kSearchHandles) / 4);
}

// One open search: the entries Files->Find gave, and the index of the entry FindNextFile hands out
// next.
struct TSearch {
  bool Used = false;
  std::vector<WIN32_FIND_DATAW> Entries;
  size_t Next = 0;
};
// Slot i answers to the handle kSearchHandles + 4 * i; Used marks it taken until FindClose.
TSearch Searches[kSearches];
TSlimLock SearchLock;

// The full path when Path lies in the memory folder. Paths elsewhere are
// told apart without allocating, as the fault handlers write their report
// through these calls too.
bool InMemory(LPCWSTR Path, std::wstring& Full) {
  if (!Files || !Path) return false;
  // A long-path prefix is stripped and the rest taken as already full, without GetFullPathNameW; a
  // long UNC path never lies in memory.
  if (std::wcsncmp(Path, L"\\\\?\\", 4) == 0) {
    if (std::wcsncmp(Path + 4, L"UNC\\", 4) == 0 || !Files->Holds(Path + 4)) return false;
    Full.assign(Path + 4);
    return true;
  }
  // A device path never lies in memory.
  if (std::wcsncmp(Path, L"\\\\.\\", 4) == 0) return false;
  // Most paths fit this buffer; only a longer one allocates, sized by the count the first call
  // returned, which then includes the terminator.
  wchar_t buffer[1024];
  const DWORD n = GetFullPathNameW(Path, 1024, buffer, nullptr);
  if (n == 0) return false;
  if (n < 1024) {
    if (!Files->Holds(std::wstring_view(buffer, n))) return false;
    Full.assign(buffer, n);
    return true;
  }
  Full.resize(n);
  // The second call returns the length without the terminator, so the resize drops it.
  Full.resize(GetFullPathNameW(Path, n, Full.data(), nullptr));
  return Files->Holds(Full);
}

// A change to the disk outside the memory folder while an input runs; a
// device ("\\.\NUL", which "dir\nul" becomes) is no place on the disk.
void CheckOutside(LPCWSTR Path) {
  // Nothing is reported when not watching, nor for a path already written as a device.
  if (!Path || !Watching.load() || std::wcsncmp(Path, L"\\\\.\\", 4) == 0) return;
  wchar_t full[1024];
  const DWORD n = GetFullPathNameW(Path, 1024, full, nullptr);
  // A path that resolves to a device is no change; one that cannot be resolved, or resolves too
  // long, counts as one.
  if (n > 0 && n < 1024 && std::wcsncmp(full, L"\\\\.\\", 4) == 0) return;
  // exchange lets only one caller through even when two threads escape at once; watching stays off
  // after it.
  if (Watching.exchange(false) && OnEscape) OnEscape(Path);
}

// The fields the system's records share with a directory entry.
template <class TRecord>
void CopyEntry(const WIN32_FIND_DATAW& Entry, TRecord& Record) {
  // BY_HANDLE_FILE_INFORMATION and WIN32_FILE_ATTRIBUTE_DATA both carry these six fields under
  // these names, so one template fills either.
  Record.dwFileAttributes = Entry.dwFileAttributes;
  Record.ftCreationTime = Entry.ftCreationTime;
  Record.ftLastAccessTime = Entry.ftLastAccessTime;
  Record.ftLastWriteTime = Entry.ftLastWriteTime;
  Record.nFileSizeHigh = Entry.nFileSizeHigh;
  Record.nFileSizeLow = Entry.nFileSizeLow;
}

// Sets the last error and turns it into the system calls' BOOL: 0 gives TRUE, any error FALSE.
BOOL Result(DWORD Error) {
  SetLastError(Error);
  return Error == 0;
}

// The dispositions that can create or empty a file, so opening with one of them outside memory
// counts as a change even for reading.
constexpr DWORD kCreating[] = {CREATE_NEW, CREATE_ALWAYS, OPEN_ALWAYS, TRUNCATE_EXISTING};

HANDLE WINAPI RoutedCreateFile(LPCWSTR Name, DWORD Access, DWORD Share, LPSECURITY_ATTRIBUTES Security,
                               DWORD Disposition, DWORD Flags, HANDLE Template) {
  std::wstring full;
  if (!InMemory(Name, full)) {
    // Outside memory, write access or a creating disposition is reported before the system call
    // runs, whether or not that call then succeeds.
    if ((Access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) ||
        std::find(std::begin(kCreating), std::end(kCreating), Disposition) != std::end(kCreating))
      CheckOutside(Name);
    return System.CreateFileW(Name, Access, Share, Security, Disposition, Flags, Template);
  }
  int index = -1;
  bool existed = false;
  const DWORD error = Files->Open(full, Access, Share, Disposition, Flags, index, existed);
  // On success the last error is ERROR_ALREADY_EXISTS when Files found the file there, else 0.
  SetLastError(error ? error : existed ? ERROR_ALREADY_EXISTS : 0);
  // The slot index Files->Open gave becomes the handle: slot 2 is 0x3F000008.
  return error ? INVALID_HANDLE_VALUE : FileHandle(index);
}

// A read or a write: the memory file's, or the system's.
template <class TBuffer, class TSystemCall>
BOOL Transfer(HANDLE H, TBuffer Buffer, DWORD Count, LPDWORD Done, LPOVERLAPPED Overlapped, TSystemCall SystemCall,
              DWORD (TMemFileSystem::*Memory)(int, TBuffer, DWORD, DWORD&)) {
  const int index = FileIndex(H);
  if (index < 0) return SystemCall(H, Buffer, Count, Done, Overlapped);
  DWORD done = 0;
  // Memory files have no asynchronous I/O: an OVERLAPPED fails with ERROR_INVALID_PARAMETER and 0
  // bytes done.
  const DWORD error = Overlapped ? ERROR_INVALID_PARAMETER : (Files->*Memory)(index, Buffer, Count, done);
  // Done is written even on failure, with what Files reports as moved.
  if (Done) *Done = done;
  return Result(error);
}

BOOL WINAPI RoutedReadFile(HANDLE H, LPVOID Buffer, DWORD Count, LPDWORD Done, LPOVERLAPPED Overlapped) {
  // The memory member's buffer type, LPVOID here and LPCVOID for writes, picks which Transfer is
  // made.
  return Transfer(H, Buffer, Count, Done, Overlapped, System.ReadFile, &TMemFileSystem::Read);
}

BOOL WINAPI RoutedWriteFile(HANDLE H, LPCVOID Buffer, DWORD Count, LPDWORD Done, LPOVERLAPPED Overlapped) {
  return Transfer(H, Buffer, Count, Done, Overlapped, System.WriteFile, &TMemFileSystem::Write);
}

BOOL WINAPI RoutedSetFilePointerEx(HANDLE H, LARGE_INTEGER Distance, PLARGE_INTEGER NewPosition, DWORD Method) {
  const int index = FileIndex(H);
  if (index < 0) return System.SetFilePointerEx(H, Distance, NewPosition, Method);
  int64_t position = 0;
  // Method goes to Seek unchanged; NewPosition is written only on success and may be null.
  const DWORD error = Files->Seek(index, Distance.QuadPart, Method, position);
  if (!error && NewPosition) NewPosition->QuadPart = position;
  return Result(error);
}

BOOL WINAPI RoutedGetFileSizeEx(HANDLE H, PLARGE_INTEGER Size) {
  const int index = FileIndex(H);
  if (index < 0) return System.GetFileSizeEx(H, Size);
  int64_t size = 0;
  const DWORD error = Files->Size(index, size);
  // Size is written only when Files could tell it.
  if (!error) Size->QuadPart = size;
  return Result(error);
}

BOOL WINAPI RoutedSetEndOfFile(HANDLE H) {
  const int index = FileIndex(H);
  return index < 0 ? System.SetEndOfFile(H) : Result(Files->SetEnd(index));
}

BOOL WINAPI RoutedFlushFileBuffers(HANDLE H) {
  const int index = FileIndex(H);
  // Memory needs no flush; the call only checks that the handle is open.
  return index < 0 ? System.FlushFileBuffers(H) : Result(Files->IsOpen(index) ? 0 : ERROR_INVALID_HANDLE);
}

BOOL WINAPI RoutedCloseHandle(HANDLE H) {
  const int index = FileIndex(H);
  // A memory handle never reaches the system's CloseHandle, which would not know the value.
  return index < 0 ? System.CloseHandle(H) : Result(Files->Close(index));
}

BOOL WINAPI RoutedSetFileTime(HANDLE H, const FILETIME* Creation, const FILETIME* Access, const FILETIME* Write) {
  const int index = FileIndex(H);
  return index < 0 ? System.SetFileTime(H, Creation, Access, Write)
                   : Result(Files->SetTimes(index, Creation, Access, Write));
}

BOOL WINAPI RoutedGetFileInformationByHandle(HANDLE H, LPBY_HANDLE_FILE_INFORMATION Info) {
  const int index = FileIndex(H);
  if (index < 0) return System.GetFileInformationByHandle(H, Info);
  WIN32_FIND_DATAW data;
  std::wstring path;
  const DWORD error = Files->HandleData(index, data, path);
  if (!error) {
    *Info = BY_HANDLE_FILE_INFORMATION{};
    CopyEntry(data, *Info);
    Info->nNumberOfLinks = 1;
  }
  return Result(error);
}

// Of the classes, the one the code under test asks for: times and
// attributes.
BOOL WINAPI RoutedGetFileInformationByHandleEx(HANDLE H, FILE_INFO_BY_HANDLE_CLASS Class, LPVOID Info, DWORD Size) {
  const int index = FileIndex(H);
  if (index < 0) return System.GetFileInformationByHandleEx(H, Class, Info, Size);
  // Only FileBasicInfo is answered; another class, or a buffer too small for it, fails.
  if (Class != FileBasicInfo || Size < sizeof(FILE_BASIC_INFO)) return Result(ERROR_INVALID_PARAMETER);
  WIN32_FIND_DATAW data;
  std::wstring path;
  const DWORD error = Files->HandleData(index, data, path);
  if (!error) {
    const auto value = [](const FILETIME& Time) {
      LARGE_INTEGER v;
      v.LowPart = Time.dwLowDateTime;
      v.HighPart = static_cast<LONG>(Time.dwHighDateTime);
      return v;
    };
    auto& basic = *static_cast<FILE_BASIC_INFO*>(Info);
    basic.CreationTime = value(data.ftCreationTime);
    basic.LastAccessTime = value(data.ftLastAccessTime);
    // The memory entry keeps no change time, so the last write time stands for it.
    basic.LastWriteTime = basic.ChangeTime = value(data.ftLastWriteTime);
    basic.FileAttributes = data.dwFileAttributes;
  }
  return Result(error);
}

// Times and attributes, as the system takes them: a time of 0 (or -1) and
// attributes of 0 leave the file's as they are.
BOOL WINAPI RoutedSetFileInformationByHandle(HANDLE H, FILE_INFO_BY_HANDLE_CLASS Class, LPVOID Info, DWORD Size) {
  const int index = FileIndex(H);
  if (index < 0) return System.SetFileInformationByHandle(H, Class, Info, Size);
  if (Class != FileBasicInfo || Size < sizeof(FILE_BASIC_INFO)) return Result(ERROR_INVALID_PARAMETER);
  const auto& basic = *static_cast<const FILE_BASIC_INFO*>(Info);
  // Each kept time goes to SetTimes as a pointer to its local FILETIME below, which lives until
  // SetTimes returns.
  const auto time = [](const LARGE_INTEGER& Value, FILETIME& Time) -> const FILETIME* {
    if (Value.QuadPart == 0 || Value.QuadPart == -1) return nullptr;
    Time = FILETIME{Value.LowPart, static_cast<DWORD>(Value.HighPart)};
    return &Time;
  };
  FILETIME creation, access, write;
  DWORD error = Files->SetTimes(index, time(basic.CreationTime, creation), time(basic.LastAccessTime, access),
                                time(basic.LastWriteTime, write));
  // Attributes are set by path, which HandleData gives; a failed SetTimes leaves them unset.
  if (!error && basic.FileAttributes != 0) {
    WIN32_FIND_DATAW data;
    std::wstring path;
    error = Files->HandleData(index, data, path);
    if (!error) error = Files->SetAttributes(path, basic.FileAttributes);
  }
  return Result(error);
}

DWORD WINAPI RoutedGetFileType(HANDLE H) {
  const int index = FileIndex(H);
  if (index < 0) return System.GetFileType(H);
  const bool open = Files->IsOpen(index);
  SetLastError(open ? 0 : ERROR_INVALID_HANDLE);
  // Every open memory file counts as a disk file.
  return open ? FILE_TYPE_DISK : FILE_TYPE_UNKNOWN;
}

DWORD WINAPI RoutedGetFinalPathNameByHandle(HANDLE H, LPWSTR Buffer, DWORD Size, DWORD Flags) {
  const int index = FileIndex(H);
  if (index < 0) return System.GetFinalPathNameByHandleW(H, Buffer, Size, Flags);
  WIN32_FIND_DATAW data;
  std::wstring path;
  if (const DWORD error = Files->HandleData(index, data, path)) {
    SetLastError(error);
    return 0;
  }
  // The path gets the long-path prefix whatever Flags ask for.
  path = L"\\\\?\\" + path;
  // As the system does, a buffer too small gets nothing and a count with the terminator, success a
  // count without: for \\?\C:\m\a, Size 10 returns 11, Size 11 returns 10.
  if (Size <= path.size()) return static_cast<DWORD>(path.size() + 1);
  wcscpy_s(Buffer, Size, path.c_str());
  return static_cast<DWORD>(path.size());
}

HANDLE WINAPI RoutedCreateFileMapping(HANDLE H, LPSECURITY_ATTRIBUTES Security, DWORD Protect, DWORD High, DWORD Low,
                                      LPCWSTR Name) {
  if (FileIndex(H) < 0) return System.CreateFileMappingW(H, Security, Protect, High, Low, Name);
  // Nothing the targets read maps a file; a view of memory bytes is not worth having.
  SetLastError(ERROR_NOT_SUPPORTED);
  return nullptr;
}

DWORD WINAPI RoutedGetFileAttributes(LPCWSTR Name) {
  std::wstring full;
  if (!InMemory(Name, full)) return System.GetFileAttributesW(Name);
  WIN32_FIND_DATAW data;
  // Files fills a whole find record; only its attributes are returned.
  const DWORD error = Files->Attributes(full, data);
  SetLastError(error);
  return error ? INVALID_FILE_ATTRIBUTES : data.dwFileAttributes;
}

BOOL WINAPI RoutedGetFileAttributesEx(LPCWSTR Name, GET_FILEEX_INFO_LEVELS Level, LPVOID Info) {
  std::wstring full;
  if (!InMemory(Name, full)) return System.GetFileAttributesExW(Name, Level, Info);
  // Any level but the standard one fails.
  if (Level != GetFileExInfoStandard) return Result(ERROR_INVALID_PARAMETER);
  WIN32_FIND_DATAW data;
  const DWORD error = Files->Attributes(full, data);
  if (!error) CopyEntry(data, *static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(Info));
  return Result(error);
}

BOOL WINAPI RoutedSetFileAttributes(LPCWSTR Name, DWORD Attributes) {
  std::wstring full;
  // Inside memory there is no escape check; outside, it runs before the system call.
  if (InMemory(Name, full)) return Result(Files->SetAttributes(full, Attributes));
  CheckOutside(Name);
  return System.SetFileAttributesW(Name, Attributes);
}

// A search of the memory folder, its first entry in Data.
HANDLE FindInMemory(const std::wstring& Full, LPWIN32_FIND_DATAW Data) {
  std::vector<WIN32_FIND_DATAW> entries;
  // Find's error becomes the call's last error, with no slot taken.
  if (const DWORD error = Files->Find(Full, entries)) {
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  // The lock covers only the slot table; the listing above is made unlocked, so threads do not
  // wait on each other's Find.
  std::lock_guard<TSlimLock> lock(SearchLock);
  for (int i = 0; i < kSearches; ++i) {
    if (Searches[i].Used) continue;
    // Next starts at 1 because the first entry goes out here; FindNextFile gives the second.
    Searches[i] = TSearch{true, std::move(entries), 1};
    *Data = Searches[i].Entries[0];
    SetLastError(0);
    // Slot 5 becomes 0x3E000014.
    return reinterpret_cast<HANDLE>(kSearchHandles + 4 * static_cast<uintptr_t>(i));
  }
  SetLastError(ERROR_TOO_MANY_OPEN_FILES);
  return INVALID_HANDLE_VALUE;
}

HANDLE WINAPI RoutedFindFirstFile(LPCWSTR Pattern, LPWIN32_FIND_DATAW Data) {
  std::wstring full;
  return InMemory(Pattern, full) ? FindInMemory(full, Data) : System.FindFirstFileW(Pattern, Data);
}

// The memory folder answers the searches by name, with the standard or the
// basic record (which leaves the short name empty, as ours always is); the
// flags only tune the system's work. What it cannot answer it refuses.
HANDLE WINAPI RoutedFindFirstFileEx(LPCWSTR Pattern, FINDEX_INFO_LEVELS Level, LPVOID Data, FINDEX_SEARCH_OPS Search,
                                    LPVOID Filter, DWORD Flags) {
  std::wstring full;
  if (!InMemory(Pattern, full)) return System.FindFirstFileExW(Pattern, Level, Data, Search, Filter, Flags);
  // A directories-only search is accepted and answered as a plain name search; any filter is
  // refused.
  if ((Level != FindExInfoStandard && Level != FindExInfoBasic) ||
      (Search != FindExSearchNameMatch && Search != FindExSearchLimitToDirectories) || Filter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // The basic record has the standard record's layout, so one copy serves both levels.
  return FindInMemory(full, static_cast<LPWIN32_FIND_DATAW>(Data));
}

BOOL WINAPI RoutedFindNextFile(HANDLE H, LPWIN32_FIND_DATAW Data) {
  const int index = SearchIndex(H);
  if (index < 0) return System.FindNextFileW(H, Data);
  std::lock_guard<TSlimLock> lock(SearchLock);
  TSearch& search = Searches[index];
  // A handle whose slot is free fails.
  if (!search.Used) return Result(ERROR_INVALID_HANDLE);
  if (search.Next >= search.Entries.size()) return Result(ERROR_NO_MORE_FILES);
  *Data = search.Entries[search.Next++];
  return TRUE;
}

BOOL WINAPI RoutedFindClose(HANDLE H) {
  const int index = SearchIndex(H);
  if (index < 0) return System.FindClose(H);
  std::lock_guard<TSlimLock> lock(SearchLock);
  if (!Searches[index].Used) return Result(ERROR_INVALID_HANDLE);
  // Resetting the slot frees its entries and leaves it for the next FindInMemory.
  Searches[index] = TSearch{};
  return TRUE;
}

BOOL WINAPI RoutedCreateDirectory(LPCWSTR Name, LPSECURITY_ATTRIBUTES Security) {
  std::wstring full;
  if (InMemory(Name, full)) return Result(Files->MakeFolder(full));
  CheckOutside(Name);
  return System.CreateDirectoryW(Name, Security);
}

BOOL WINAPI RoutedRemoveDirectory(LPCWSTR Name) {
  std::wstring full;
  if (InMemory(Name, full)) return Result(Files->RemoveFolder(full));
  CheckOutside(Name);
  return System.RemoveDirectoryW(Name);
}

BOOL WINAPI RoutedDeleteFile(LPCWSTR Name) {
  std::wstring full;
  if (InMemory(Name, full)) return Result(Files->Delete(full));
  CheckOutside(Name);
  return System.DeleteFileW(Name);
}

BOOL WINAPI RoutedMoveFileEx(LPCWSTR From, LPCWSTR To, DWORD Flags) {
  std::wstring from, to;
  const bool fromMemory = InMemory(From, from), toMemory = InMemory(To, to);
  // Both ends in memory: Files moves, replacing only under MOVEFILE_REPLACE_EXISTING; other flags
  // are dropped.
  if (fromMemory && toMemory) return Result(Files->Move(from, to, Flags & MOVEFILE_REPLACE_EXISTING));
  // Each end outside memory is checked, the target first, even when the move is then refused.
  if (!toMemory) CheckOutside(To);
  if (!fromMemory) CheckOutside(From);
  // A move across the memory folder's edge is refused in either direction, whatever the flags.
  if (fromMemory || toMemory) return Result(ERROR_NOT_SAME_DEVICE);
  return System.MoveFileExW(From, To, Flags);
}

// MoveFileW is taken as MoveFileExW with copying allowed, so both go through one routing.
BOOL WINAPI RoutedMoveFile(LPCWSTR From, LPCWSTR To) { return RoutedMoveFileEx(From, To, MOVEFILE_COPY_ALLOWED); }

// One import to patch: its exported name, the Routed function, and the System field that receives
// the entry it replaces.
struct THook {
  const char* Name;
  void* Routine;
  void** System;
};

// One F for routine and entry: a Routed function of the wrong type does not compile.
template <class F>
THook Hook(const char* Name, F Routine, F& SystemEntry) {
  return {Name, reinterpret_cast<void*>(Routine), reinterpret_cast<void**>(&SystemEntry)};
}

// Points this program's import entries of kernel32 at the hooks, keeping
// the system's entries; an import the program does not have stays unused.
void PatchImports(const std::vector<THook>& Hooks) {
  // Only the program's own module is patched; other modules' imports still reach kernel32
  // directly.
  auto* base = reinterpret_cast<uint8_t*>(GetModuleHandleW(nullptr));
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // The descriptor list ends at an entry whose Name is 0.
  for (auto* dll = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name; ++dll) {
    if (_stricmp(reinterpret_cast<const char*>(base + dll->Name), "kernel32.dll") != 0) continue;
    // OriginalFirstThunk keeps the names; FirstThunk holds the addresses the loader bound, and
    // these are replaced in place.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->OriginalFirstThunk);
    auto* entries = reinterpret_cast<IMAGE_THUNK_DATA*>(base + dll->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++entries) {
      // An import by ordinal has no name to match and is left alone.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const char* name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData)->Name;
      for (const THook& hook : Hooks) {
        if (std::strcmp(name, hook.Name) != 0) continue;
        *hook.System = reinterpret_cast<void*>(entries->u1.Function);
        DWORD protect = 0;
        // The entry's page is made writable for the one write, then given its old protection back.
        VirtualProtect(&entries->u1.Function, sizeof entries->u1.Function, PAGE_READWRITE, &protect);
        entries->u1.Function = reinterpret_cast<ULONGLONG>(hook.Routine);
        VirtualProtect(&entries->u1.Function, sizeof entries->u1.Function, protect, &protect);
      }
    }
  }
}

}  // namespace

namespace FileRouting {

void RouteToMemory(TMemFileSystem& MemFiles, TEscapeHandler Escape) {
  // A second call does nothing: the first memory file system and handler stay.
  if (Files) return;
  // Every entry starts as the system's, for calls the program does not import.
  System = TSystemCalls{::CreateFileW,
                        ::ReadFile,
                        ::WriteFile,
                        ::SetFilePointerEx,
                        ::GetFileSizeEx,
                        ::SetEndOfFile,
                        ::FlushFileBuffers,
                        ::CloseHandle,
                        ::SetFileTime,
                        ::GetFileInformationByHandle,
                        ::GetFileInformationByHandleEx,
                        ::SetFileInformationByHandle,
                        ::GetFileType,
                        ::GetFinalPathNameByHandleW,
                        ::CreateFileMappingW,
                        ::GetFileAttributesW,
                        ::GetFileAttributesExW,
                        ::SetFileAttributesW,
                        ::FindFirstFileW,
                        ::FindFirstFileExW,
                        ::FindNextFileW,
                        ::FindClose,
                        ::CreateDirectoryW,
                        ::RemoveDirectoryW,
                        ::DeleteFileW,
                        ::MoveFileW,
                        ::MoveFileExW};
  // Files is set before patching, so any routed call already finds the memory folder.
  Files = &MemFiles;
  OnEscape = Escape;
  PatchImports({
      Hook("CreateFileW", RoutedCreateFile, System.CreateFileW),
      Hook("ReadFile", RoutedReadFile, System.ReadFile),
      Hook("WriteFile", RoutedWriteFile, System.WriteFile),
      Hook("SetFilePointerEx", RoutedSetFilePointerEx, System.SetFilePointerEx),
      Hook("GetFileSizeEx", RoutedGetFileSizeEx, System.GetFileSizeEx),
      Hook("SetEndOfFile", RoutedSetEndOfFile, System.SetEndOfFile),
      Hook("FlushFileBuffers", RoutedFlushFileBuffers, System.FlushFileBuffers),
      Hook("CloseHandle", RoutedCloseHandle, System.CloseHandle),
      Hook("SetFileTime", RoutedSetFileTime, System.SetFileTime),
      Hook("GetFileInformationByHandle", RoutedGetFileInformationByHandle, System.GetFileInformationByHandle),
      Hook("GetFileInformationByHandleEx", RoutedGetFileInformationByHandleEx, System.GetFileInformationByHandleEx),
      Hook("SetFileInformationByHandle", RoutedSetFileInformationByHandle, System.SetFileInformationByHandle),
      Hook("GetFileType", RoutedGetFileType, System.GetFileType),
      Hook("GetFinalPathNameByHandleW", RoutedGetFinalPathNameByHandle, System.GetFinalPathNameByHandleW),
      Hook("CreateFileMappingW", RoutedCreateFileMapping, System.CreateFileMappingW),
      Hook("GetFileAttributesW", RoutedGetFileAttributes, System.GetFileAttributesW),
      Hook("GetFileAttributesExW", RoutedGetFileAttributesEx, System.GetFileAttributesExW),
      Hook("SetFileAttributesW", RoutedSetFileAttributes, System.SetFileAttributesW),
      Hook("FindFirstFileW", RoutedFindFirstFile, System.FindFirstFileW),
      Hook("FindFirstFileExW", RoutedFindFirstFileEx, System.FindFirstFileExW),
      Hook("FindNextFileW", RoutedFindNextFile, System.FindNextFileW),
      Hook("FindClose", RoutedFindClose, System.FindClose),
      Hook("CreateDirectoryW", RoutedCreateDirectory, System.CreateDirectoryW),
      Hook("RemoveDirectoryW", RoutedRemoveDirectory, System.RemoveDirectoryW),
      Hook("DeleteFileW", RoutedDeleteFile, System.DeleteFileW),
      Hook("MoveFileW", RoutedMoveFile, System.MoveFileW),
      Hook("MoveFileExW", RoutedMoveFileEx, System.MoveFileExW),
  });
}

// True once RouteToMemory has run; nothing here routes calls back to the system.
bool Routing() { return Files != nullptr; }

// Watch(true) arms the escape check again after it fired; Watch(false) stops it.
void Watch(bool On) { Watching = On; }

}  // namespace FileRouting
