/*
 * Reads and sets file times, attributes, security and alternate data streams on Windows, and
 * converts between FILETIME, DOS, Unix and TDateTime values. It also copies, replaces, appends and
 * deletes files and folder trees. Whole-file writes go through TTempFile: the bytes land in a new
 * file beside the target, and MoveFileExW puts that file in the target's place only after every
 * write and the close have succeeded. Link removal and the metadata calls go through TReplaceable
 * globals, so SetLinkCalls and SetFileMetadataCalls can put other implementations in place of the
 * system calls. Link following relies on GetLinkTarget; where it finds no target, the callers act
 * on the path itself.
 */
#include "files/FileUtils.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "platform/Gettext.h"
#include "platform/Handles.h"
#include "platform/Replaceable.h"
#include "platform/SysUtils.h"

namespace {

// File times count 100-nanosecond ticks: 10,000,000 per second, so kTicksPerDay is
// 864,000,000,000.
constexpr uint64_t kTicksPerSecond = 10000000;
constexpr uint64_t kTicksPerDay = 86400 * kTicksPerSecond;
constexpr uint64_t kUnixEpochTicks = 116444736000000000;  // 1970-01-01 as a file time
// TDateTime values count days, with the time of day as the fraction; UnixTimeToDateTime and
// DateTimeToUnixTime measure from kUnixEpoch.
constexpr TDateTime kUnixEpoch = 25569.0;
constexpr TDateTime kDosEpoch = 29221.0;  // 1980-01-01
// The attribute mask CopyFileTimeAttr applies before SetFileAttributesW; bits outside it are
// dropped.
constexpr DWORD kSettableAttributes = 0x31A7;

// Joins the two 32-bit halves into one tick count; FromTicks splits a count back, with the low
// half first as FILETIME lays it out.
uint64_t Ticks(const FILETIME& ft) { return (uint64_t{ft.dwHighDateTime} << 32) | ft.dwLowDateTime; }
FILETIME FromTicks(uint64_t t) { return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)}; }

// File times are UTC, so "now" for them is too.
FILETIME NowUtc() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return ft;
}

// FileTimeToSystemTime fails for tick counts it cannot express as a calendar date, and that
// failure is the test used here.
bool IsValidFileTime(const FILETIME& ft) {
  SYSTEMTIME st;
  return FileTimeToSystemTime(&ft, &st) != 0;
}

// No date at all, or more than a day ahead of the clock.
bool IsImplausible(const FILETIME& ft) { return !IsValidFileTime(ft) || Ticks(ft) > Ticks(NowUtc()) + kTicksPerDay; }

// An implausible time becomes the current UTC time: a stamp two days ahead is replaced, while one
// twelve hours ahead is kept.
FILETIME Plausible(const FILETIME& ft) { return IsImplausible(ft) ? NowUtc() : ft; }

// The local clock as a TDateTime; FileTimeToDateTime falls back to it on failure.
TDateTime NowLocal() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return EncodeSystemTime(st);
}

// The DOS date goes in the high 16 bits and the DOS time in the low 16; DosTimeToDateTime and
// DosTimeToUnixTime split the value the same way.
int32_t PackDos(WORD date, WORD time) { return static_cast<int32_t>((DWORD{date} << 16) | time); }

// The comparison goes through SameFileName rather than ==, so it matches whatever SameFileName
// counts as the same name.
bool StartsWith(std::wstring_view s, std::wstring_view prefix) {
  return s.size() >= prefix.size() && SameFileName(s.substr(0, prefix.size()), prefix);
}

// "\Device\HarddiskVolume3\dir\file" -> "C:\dir\file", or empty.
std::wstring DeviceToDrivePath(const std::wstring& device) {
  // Asks each drive letter present in the bitmask, A through Z, which device path it maps to, and
  // returns the first one whose device prefixes the given path.
  const DWORD drives = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if (!(drives & (1u << i))) continue;
    const wchar_t drive[3] = {static_cast<wchar_t>(L'A' + i), L':', L'\0'};
    wchar_t name[1024];
    if (!QueryDosDeviceW(drive, name, 1024)) continue;
    // The trailing backslash keeps HarddiskVolume1 from matching a path on HarddiskVolume10.
    const std::wstring prefix = std::wstring(name) + L'\\';
    // prefix.size() - 1 keeps the backslash, so "\dir\file" is what gets joined to "C:".
    if (StartsWith(device, prefix)) return drive + device.substr(prefix.size() - 1);
  }
  return {};
}

using TGetMappedFileNameW = DWORD(WINAPI*)(HANDLE, LPVOID, LPWSTR, DWORD);

// Looks up GetMappedFileNameW once, on first use, and caches the pointer for all later calls. It
// is nullptr when psapi.dll or the export is missing, and MappedFileName then returns empty.
TGetMappedFileNameW MappedFileNameEntry() {
  static const TGetMappedFileNameW entry = [] {
    const HMODULE psapi = LoadLibrarySafe(L"psapi.dll");
    return psapi ? reinterpret_cast<TGetMappedFileNameW>(
                       reinterpret_cast<void*>(GetProcAddress(psapi, "GetMappedFileNameW")))
                 : nullptr;
  }();
  return entry;
}

// The device path of a non-empty file, through a one-byte view of it.
std::wstring MappedFileName(const std::wstring& path) {
  const TGetMappedFileNameW getName = MappedFileNameEntry();
  if (!getName) return {};
  // The file is opened with every sharing mode, so a file held open elsewhere can still be mapped.
  THandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr));
  if (!file.Valid()) return {};
  // A one-byte mapping and view; an empty file cannot be mapped this way, which is why
  // GetLinkTarget calls this only for sizes above zero.
  THandle mapping(CreateFileMappingW(file.Get(), nullptr, PAGE_READONLY, 0, 1, nullptr));
  if (!mapping.Valid()) return {};
  void* view = MapViewOfFile(mapping.Get(), FILE_MAP_READ, 0, 0, 1);
  if (!view) return {};
  std::wstring name(32768, L'\0');
  const DWORD n = getName(GetCurrentProcess(), view, name.data(), static_cast<DWORD>(name.size()));
  UnmapViewOfFile(view);
  // getName returns 0 on failure and the full buffer size when the name was cut short; both give
  // an empty result.
  name.resize(n < name.size() ? n : 0);
  return name;
}

// With followLink false, or when GetLinkTarget finds no target, the path itself is returned.
std::wstring ResolveLink(const std::wstring& path, bool followLink) {
  if (!followLink) return path;
  std::wstring target = GetLinkTarget(path);
  return target.empty() ? path : target;
}

// How a time setter reaches its object.
enum class TLinkMode { Native, LinkItself, Follow };

// Opens the object and sets only the times that are not null. Native opens the path the way the
// system does, which for a link reaches its target. LinkItself and Follow add
// FILE_FLAG_OPEN_REPARSE_POINT whenever they end up on the path itself, so a link's own times
// change rather than its target's. FILE_FLAG_BACKUP_SEMANTICS lets the same call open folders.
DWORD SetTimes(const std::wstring& path, TLinkMode mode, const FILETIME* creation, const FILETIME* access,
               const FILETIME* write) {
  DWORD flags = FILE_FLAG_BACKUP_SEMANTICS;
  std::wstring target = path;
  if (mode == TLinkMode::Follow) target = GetLinkTarget(path);
  if (target.empty()) target = path;  // no target found: the link itself
  if (mode != TLinkMode::Native && target == path) flags |= FILE_FLAG_OPEN_REPARSE_POINT;
  // Share mode 0 makes the open fail while anyone else holds the file.
  THandle h(CreateFileW(target.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, flags, nullptr));
  if (!h.Valid()) return GetLastError();
  return SetFileTime(h.Get(), creation, access, write) ? 0 : GetLastError();
}

// The negation of IsNotDotDir; ForEachEntry skips every entry for which this holds.
bool IsDotDir(const wchar_t* name) { return !IsNotDotDir(name); }

// Junctions and symbolic links are name surrogates; other reparse points
// (cloud placeholders, for one) are real folders with entries of their own.
// A reparse point whose tag the search did not report counts as a link.
bool IsLinkEntry(const WIN32_FIND_DATAW& fd) {
  return (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (fd.dwReserved0 == 0 || IsReparseTagNameSurrogate(fd.dwReserved0));
}

// Calls f for each matching entry except those IsDotDir flags; when f returns false, the search
// stops. A pattern that matches nothing calls f not at all, and the find handle is always closed.
template <class F>
void ForEachEntry(const std::wstring& pattern, F&& f) {
  WIN32_FIND_DATAW fd;
  const HANDLE find = FindFirstFileW(pattern.c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    if (!IsDotDir(fd.cFileName) && !f(fd)) break;
  } while (FindNextFileW(find, &fd));
  FindClose(find);
}

// The system implementation of ILinkCalls, held by GLinkCalls until SetLinkCalls installs another.
class TSystemLinkCalls : public FileUtilsDetail::ILinkCalls {
public:
  // On Windows both calls remove the link and leave its target alone.
  bool RemoveLink(const std::wstring& Path, bool IsDir) override {
    return (IsDir ? RemoveDirectoryW(Path.c_str()) : DeleteFileW(Path.c_str())) != 0;
  }
};

TSystemLinkCalls GSystemLinkCalls;
TReplaceable<FileUtilsDetail::ILinkCalls> GLinkCalls(GSystemLinkCalls);

// Tallies of a tree deletion. Removed counts folders and folder links, Deleted counts files and
// file links, and Failed counts every removal that did not succeed; DeleteDirTree looks only at
// Failed.
struct TTreeCounts {
  int Removed = 0, Deleted = 0, Failed = 0;
};

// Removes dir's contents depth first. Entries are gathered before anything is deleted, so the
// search never runs over a folder that is changing, and subfolders go before files. dir itself
// goes only when all of its files went, and at the root only with removeTop. A subfolder left
// non-empty makes that final RemoveDirectoryW fail, which is counted as Failed.
void DeleteTree(const std::wstring& dir, bool isRoot, bool removeTop, TTreeCounts& n) {
  const std::wstring prefix = AddPathDelimiter(dir);
  std::vector<WIN32_FIND_DATAW> entries;
  ForEachEntry(prefix + L"*.*", [&](const WIN32_FIND_DATAW& fd) {
    entries.push_back(fd);
    return true;
  });

  for (const auto& fd : entries) {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    const std::wstring path = prefix + fd.cFileName;
    if (IsLinkEntry(fd)) {
      // Its target lies outside the tree: only the link goes.
      if (GLinkCalls.Get().RemoveLink(path, true))
        ++n.Removed;
      else
        ++n.Failed;
    } else {
      // Nested folders get isRoot false, so each is removed once emptied, whatever removeTop says.
      DeleteTree(path, false, removeTop, n);
    }
  }

  bool allFilesDeleted = true;
  for (const auto& fd : entries) {
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring path = prefix + fd.cFileName;
    bool deleted;
    if (IsLinkEntry(fd)) {
      deleted = GLinkCalls.Get().RemoveLink(path, false);
    } else {
      // Dropping read-only first, because DeleteFileW refuses a read-only file; this call's result
      // is not checked, and a failure shows up in the delete.
      SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
      deleted = DeleteFileW(path.c_str()) != 0;
    }
    if (deleted) {
      ++n.Deleted;
    } else {
      ++n.Failed;
      allFilesDeleted = false;
    }
  }

  if (allFilesDeleted && (!isRoot || removeTop)) {
    // FILE_ATTRIBUTE_NORMAL clears read-only on the folder before RemoveDirectoryW.
    SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (RemoveDirectoryW(dir.c_str()))
      ++n.Removed;
    else
      ++n.Failed;
  }
}

// A file created beside a target, deleted again unless kept.
class TTempFile {
public:
  // Tries up to 100 names of the form target.PPPPCCCC.tmp: in hex, the low 16 bits of the process
  // id, then those of a per-process counter plus the tick count. CREATE_NEW never opens an
  // existing file, so a name that is already taken just leads to the next attempt. Any other error
  // stops at once and stays in FError, as does the exists error after 100 collisions.
  explicit TTempFile(const std::wstring& target) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      FName = target + Format(L".%.4x%.4x.tmp", {static_cast<unsigned>(GetCurrentProcessId() & 0xFFFF),
                                                 (counter++ + GetTickCount()) & 0xFFFF});
      FHandle = CreateFileW(FName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (FHandle != INVALID_HANDLE_VALUE) {
        FCreated = true;
        return;
      }
      FError = GetLastError();
      if (FError != ERROR_FILE_EXISTS && FError != ERROR_ALREADY_EXISTS) return;
    }
  }
  // Deletes the file only when this object created it and Keep was not called; the callers call
  // Keep after MoveFileExW has given the file the target's name.
  ~TTempFile() {
    Close();
    if (FCreated && !FKeep) DeleteFileW(FName.c_str());
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
  DWORD Error() const { return FError; }
  HANDLE Handle() const { return FHandle; }
  const std::wstring& Name() const { return FName; }
  // Returns the CloseHandle error, or 0 when nothing is open. FHandle becomes nullptr rather than
  // INVALID_HANDLE_VALUE, so Valid() stays true after a close and a second Close does nothing.
  DWORD Close() {
    if (FHandle == INVALID_HANDLE_VALUE || FHandle == nullptr) return 0;
    const DWORD err = CloseHandle(FHandle) ? 0 : GetLastError();
    FHandle = nullptr;  // closed, the file is still ours
    return err;
  }
  void Keep() { FKeep = true; }

private:
  std::wstring FName;
  HANDLE FHandle = INVALID_HANDLE_VALUE;
  DWORD FError = 0;
  bool FCreated = false, FKeep = false;
};

}  // namespace

// LinkCalls returns the implementation in use, and SetLinkCalls passes a new one to
// GLinkCalls.Replace.
FileUtilsDetail::ILinkCalls& FileUtilsDetail::LinkCalls() { return GLinkCalls.Get(); }

FileUtilsDetail::ILinkCalls* FileUtilsDetail::SetLinkCalls(ILinkCalls* Calls) { return GLinkCalls.Replace(Calls); }

// --- TExtFileStream ---

TExtFileStream::TExtFileStream(std::wstring AFileName, uint16_t Mode, uint32_t /*Rights*/)
    : FFileName(std::move(AFileName)) {
  // Mode keeps the access in bits 0-1 and an index into kShare in bits 4-7: 0 and 1 mean no
  // sharing, 2 read, 3 write, 4 both. For example, Mode 0x22 gives read-write access with read
  // sharing.
  static const DWORD kShare[] = {0, 0, FILE_SHARE_READ, FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE};
  // fmCreate counts only when all of its bits are set; a create mode whose low byte is 0xFF uses
  // share index 1.
  const bool create = (Mode & fmCreate) == fmCreate;
  unsigned shareIndex = (Mode & 0xF0) >> 4;
  if (create && (Mode & 0xFF) == 0xFF) shareIndex = 1;
  const unsigned access = Mode & 3;
  DWORD error = ERROR_INVALID_PARAMETER;
  // A share index above 4, or access 3 without create, goes straight to the throw with
  // ERROR_INVALID_PARAMETER. Creating always asks for read and write and truncates through
  // CREATE_ALWAYS, whatever the access bits say.
  if (shareIndex < 5 && (create || access <= 2)) {
    static const DWORD kAccess[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
    FHandle =
        CreateFileW(FFileName.c_str(), create ? GENERIC_READ | GENERIC_WRITE : kAccess[access], kShare[shareIndex],
                    nullptr, create ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (FHandle != INVALID_HANDLE_VALUE) return;
    error = GetLastError();
  }
  // The Windows error travels in the exception; CopyFileContent reads it back through ErrorCode().
  throw EExtFileStreamError(create ? _(L"Cannot create file \"%s\". %s") : _(L"Cannot open file \"%s\". %s"),
                            {ExpandFileName(FFileName), SystemErrorMessage(error)}, static_cast<int>(error));
}

TExtFileStream::~TExtFileStream() {
  if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
}

// A negative Count fails before any call. ReadCount is zeroed first and then holds whatever
// ReadFile reported, even on failure. A read past the end succeeds with fewer bytes, which is how
// callers detect the end.
DWORD TExtFileStream::Read(void* Buffer, int32_t Count, int32_t& ReadCount) {
  ReadCount = 0;
  if (Count < 0) return ERROR_INVALID_PARAMETER;
  DWORD done = 0;
  const BOOL ok = ReadFile(FHandle, Buffer, static_cast<DWORD>(Count), &done, nullptr);
  ReadCount = static_cast<int32_t>(done);
  return ok ? 0 : GetLastError();
}

DWORD TExtFileStream::Write(const void* Buffer, int32_t Count, int32_t& WriteCount) {
  WriteCount = 0;
  if (Count < 0) return ERROR_INVALID_PARAMETER;
  DWORD done = 0;
  const BOOL ok = WriteFile(FHandle, Buffer, static_cast<DWORD>(Count), &done, nullptr);
  WriteCount = static_cast<int32_t>(done);
  return ok ? 0 : GetLastError();
}

// The short forms turn any error into a count of 0, the same count as at end of file.
int32_t TExtFileStream::Read(void* Buffer, int32_t Count) {
  int32_t done;
  return Read(Buffer, Count, done) == 0 ? done : 0;
}

int32_t TExtFileStream::Write(const void* Buffer, int32_t Count) {
  int32_t done;
  return Write(Buffer, Count, done) == 0 ? done : 0;
}

// Origin is a FILE_BEGIN, FILE_CURRENT or FILE_END value; the result is the new position, or -1 on
// failure.
int64_t TExtFileStream::Seek(int64_t Offset, DWORD Origin) {
  LARGE_INTEGER distance, position;
  distance.QuadPart = Offset;
  return SetFilePointerEx(FHandle, distance, &position, Origin) ? position.QuadPart : -1;
}

int64_t TExtFileStream::Size() {
  LARGE_INTEGER size;
  return GetFileSizeEx(FHandle, &size) ? size.QuadPart : -1;
}

// Moves to NewSize and calls SetEndOfFile, then restores the old position, clamped to the new end:
// a position of 500 in a file cut to 100 becomes 100. The position is restored even when
// SetEndOfFile fails.
bool TExtFileStream::SetSize(int64_t NewSize) {
  const int64_t position = Position();
  if (position < 0 || Seek(NewSize, FILE_BEGIN) < 0) return false;
  const bool ok = SetEndOfFile(FHandle) != 0;
  Seek(std::min(position, NewSize), FILE_BEGIN);
  return ok;
}

// --- Time stamps ---

void TFileTimestamps::Reset() { *this = TFileTimestamps{}; }

// Both times are local TDateTime values turned into UTC file times, and the access time takes the
// write time. Valid makes TimesToSet write these stamps instead of the current time.
void TFileTimestamps::SetTimeStamps(TDateTime CTime, TDateTime MTime) {
  Valid = true;
  CreationTime = LocalDateTimeToFileTime(CTime);
  LastWriteTime = LastAccessTime = LocalDateTimeToFileTime(MTime);
}

// 0 when the write time has no local form.
TDateTime TSearchRec::TimeStamp() const {
  TDateTime dt;
  return FileTimeToLocalDateTime(FindData.ftLastWriteTime, dt) ? dt : 0;
}

// No time-zone shift is applied. On failure DT is still set, to the current local time, and the
// result is false.
bool FileTimeToDateTime(const FILETIME& FT, TDateTime& DT) {
  SYSTEMTIME st;
  if (FileTimeToSystemTime(&FT, &st)) {
    DT = EncodeSystemTime(st);
    return true;
  }
  DT = NowLocal();
  return false;
}

// Shifts UTC to local time first, then splits it into calendar fields; DT is left alone on
// failure.
bool FileTimeToLocalDateTime(const FILETIME& FT, TDateTime& DT) {
  FILETIME local;
  SYSTEMTIME st;
  if (!FileTimeToLocalFileTime(&FT, &local) || !FileTimeToSystemTime(&local, &st)) return false;
  DT = EncodeSystemTime(st);
  return true;
}

// An all-zero FILETIME when DT does not decode or is out of range.
FILETIME DateTimeToFileTime(TDateTime DT) {
  SYSTEMTIME st;
  FILETIME ft{};
  if (!DecodeSystemTime(DT, st) || !SystemTimeToFileTime(&st, &ft)) return FILETIME{};
  return ft;
}

// DT is read as local time; the result is UTC, or zero when either step fails.
FILETIME LocalDateTimeToFileTime(TDateTime DT) {
  const FILETIME local = DateTimeToFileTime(DT);
  FILETIME utc{};
  if (!LocalFileTimeToFileTime(&local, &utc)) return FILETIME{};
  return utc;
}

// The DOS layout holds 7 bits of years since 1980, 4 of month and 5 of day, then 5 of hour, 6 of
// minute and 5 of two-second units. An impossible field returns kDosEpoch. February 29 passes only
// in leap years: 1981-02-29 gives kDosEpoch, while 1984-02-29 is kept.
TDateTime DosTimeToDateTime(int32_t DosTime) {
  const uint32_t v = static_cast<uint32_t>(DosTime);
  const unsigned year = (v >> 25) + 1980, month = (v >> 21) & 15, day = (v >> 16) & 31;
  const unsigned hour = (v >> 11) & 31, minute = (v >> 5) & 63, second = (v & 31) * 2;
  static const unsigned kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59 || second > 59) return kDosEpoch;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kMonthDays[month - 1] + (month == 2 && leap ? 1 : 0)) return kDosEpoch;
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(year);
  st.wMonth = static_cast<WORD>(month);
  st.wDay = static_cast<WORD>(day);
  st.wHour = static_cast<WORD>(hour);
  st.wMinute = static_cast<WORD>(minute);
  st.wSecond = static_cast<WORD>(second);
  return EncodeSystemTime(st);
}

// -1 marks a failed conversion; GetDirDosTime turns it into 0.
int32_t FileTimeToLocalDosTime(const FILETIME& FT) {
  FILETIME local;
  WORD date, time;
  if (!FileTimeToLocalFileTime(&FT, &local) || !FileTimeToDosDateTime(&local, &date, &time)) return -1;
  return PackDos(date, time);
}

// Unlike FileTimeToLocalDosTime, no time-zone shift is applied; the result is 0 on failure.
int32_t FileTimeToDosTime(const FILETIME& FT) {
  WORD date, time;
  return FileTimeToDosDateTime(&FT, &date, &time) ? PackDos(date, time) : 0;
}

// The DOS value is local time; the result is UTC seconds since 1970, or 0 when either conversion
// fails.
int64_t DosTimeToUnixTime(int32_t DosTime) {
  const uint32_t v = static_cast<uint32_t>(DosTime);
  FILETIME local, utc;
  if (!DosDateTimeToFileTime(static_cast<WORD>(v >> 16), static_cast<WORD>(v), &local) ||
      !LocalFileTimeToFileTime(&local, &utc))
    return 0;
  return FileTimeToUnixTime(utc);
}

// An invalid time counts as now. The division rounds toward minus infinity: ticks of -5 give -1,
// not 0, because C++ integer division truncates toward zero.
int64_t FileTimeToUnixTime(const FILETIME& FT) {
  const int64_t ticks =
      static_cast<int64_t>(Ticks(IsValidFileTime(FT) ? FT : NowUtc())) - static_cast<int64_t>(kUnixEpochTicks);
  const int64_t tps = static_cast<int64_t>(kTicksPerSecond);
  return ticks / tps - (ticks % tps < 0 ? 1 : 0);
}

// UnixTime is unsigned 32-bit, so it cannot reach before 1970; the multiplication runs in 64 bits
// because kTicksPerSecond is uint64_t.
FILETIME UnixTimeToFileTime(uint32_t UnixTime) { return FromTicks(UnixTime * kTicksPerSecond + kUnixEpochTicks); }

int64_t DateTimeToUnixTime(TDateTime DT) {
  // A NaN fails both comparisons and, like a value beyond about ±9.2e18 seconds, gives 0.
  const double seconds = std::nearbyint((DT - kUnixEpoch) * 86400.0);  // ties to even
  if (!(seconds > -9.2e18 && seconds < 9.2e18)) return 0;
  return static_cast<int64_t>(seconds);
}

// Seconds become a fraction of a day: a UnixTime of 43200 gives kUnixEpoch + 0.5.
TDateTime UnixTimeToDateTime(uint32_t UnixTime) { return UnixTime / 86400.0 + kUnixEpoch; }

// --- Reading ---

std::wstring GetLinkTarget(const std::wstring& Path) {
  // Empty on systems IsVistaOrLater rejects, for paths that are not reparse points, and whenever
  // neither way below resolves the target.
  if (!IsVistaOrLater()) return {};
  const DWORD attr = GetFileAttributesW(Path.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_REPARSE_POINT)) return {};
  // Only the name is asked for: any sharing will do, and the least access.
  THandle h(CreateFileW(Path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, OPEN_EXISTING, (attr & FILE_ATTRIBUTE_DIRECTORY) ? FILE_FLAG_BACKUP_SEMANTICS : 0,
                        nullptr));
  if (!h.Valid()) return {};

  // Without FILE_FLAG_OPEN_REPARSE_POINT the handle opened the target, so
  // GetFinalPathNameByHandleW names the target. An n as large as the buffer means the name did not
  // fit.
  std::wstring name(32768, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h.Get(), name.data(), static_cast<DWORD>(name.size()),
                                      FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n > 0 && n < name.size()) {
    name.resize(n);
    if (StartsWith(name, L"\\\\?\\UNC\\")) return {};  // not on a drive
    // Keep the extended-length form where it is needed.
    if (StartsWith(name, L"\\\\?\\") && !StartsWith(Path, L"\\\\?\\") && name.size() - 4 < 248) name.erase(0, 4);
    return name;
  }
  // When the name cannot be read, a non-empty file is mapped and its device path is turned into a
  // drive path; the handle is closed before MappedFileName opens the file again.
  LARGE_INTEGER size{};
  if (!(attr & FILE_ATTRIBUTE_DIRECTORY) && GetFileSizeEx(h.Get(), &size) && size.QuadPart > 0) {
    h.Close();
    const std::wstring device = MappedFileName(Path);
    if (!device.empty()) return DeviceToDrivePath(device);
  }
  return {};
}

// Joins the high and low halves of the size into one 64-bit count.
int64_t FileDataSize(const WIN32_FILE_ATTRIBUTE_DATA& Data) {
  return static_cast<int64_t>((uint64_t{Data.nFileSizeHigh} << 32) | Data.nFileSizeLow);
}

int64_t FileDataSize(const WIN32_FIND_DATAW& Data) {
  return static_cast<int64_t>((uint64_t{Data.nFileSizeHigh} << 32) | Data.nFileSizeLow);
}

// Reads Path's directory entry without opening the file. It returns false for a missing path and
// for a folder, so the sharing fallback in GetFileAttributeData only ever fills in data for files.
bool FindFileData(const std::wstring& Path, WIN32_FIND_DATAW& Data) {
  const HANDLE find = FindFirstFileW(Path.c_str(), &Data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return !(Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Returns 0 or a Windows error. With FollowLink, a reparse point whose target GetLinkTarget finds
// is queried again at that target; without a target, the link's own data stands. A sharing or lock
// violation falls back to the directory entry, which holds every field that
// WIN32_FILE_ATTRIBUTE_DATA carries.
DWORD GetFileAttributeData(const std::wstring& Path, WIN32_FILE_ATTRIBUTE_DATA& Data, bool FollowLink) {
  std::wstring path = Path;
  bool ok = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &Data);
  if (ok && FollowLink && (Data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    const std::wstring target = GetLinkTarget(Path);
    if (!target.empty()) {
      path = target;
      ok = GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &Data);
    }
  }
  if (ok) return 0;
  const DWORD error = GetLastError();
  if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION) return error;
  // The directory entry holds the same values for a file somebody holds open.
  WIN32_FIND_DATAW fd;
  if (!FindFileData(path, fd)) return ERROR_SHARING_VIOLATION;
  Data.dwFileAttributes = fd.dwFileAttributes;
  Data.ftCreationTime = fd.ftCreationTime;
  Data.ftLastAccessTime = fd.ftLastAccessTime;
  Data.ftLastWriteTime = fd.ftLastWriteTime;
  Data.nFileSizeHigh = fd.nFileSizeHigh;
  Data.nFileSizeLow = fd.nFileSizeLow;
  return 0;
}

// Links are followed; the result is an all-zero time when the path cannot be read.
FILETIME GetFileWriteTime(const std::wstring& Path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributeData(Path, data, true) == 0 ? data.ftLastWriteTime : FILETIME{};
}

// 0 both for an empty file and for a path that cannot be read.
int64_t FileSize64(const std::wstring& Path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributeData(Path, data, true) == 0 ? FileDataSize(data) : 0;
}

// 0 for folders, for unreadable paths and for times with no local form; otherwise the last write
// time in local time.
TDateTime GetFileAge(const std::wstring& Path, bool FollowLink) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  TDateTime dt;
  if (GetFileAttributeData(Path, data, FollowLink) != 0 || (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      !FileTimeToLocalDateTime(data.ftLastWriteTime, dt))
    return 0;
  return dt;
}

// The folder counterpart of GetFileAge: false for files.
bool GetDirDateTime(const std::wstring& Dir, TDateTime& DT, bool FollowLink) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributeData(Dir, data, FollowLink) == 0 && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         FileTimeToLocalDateTime(data.ftLastWriteTime, DT);
}

TDateTime GetDirAge(const std::wstring& Dir, bool FollowLink) {
  TDateTime dt;
  return GetDirDateTime(Dir, dt, FollowLink) ? dt : 0;
}

// -1 when Dir is missing or not a folder, and 0 when its time has no DOS form, such as a date
// before 1980, so callers can tell the two apart.
int32_t GetDirDosTime(const std::wstring& Dir, bool FollowLink) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributeData(Dir, data, FollowLink) != 0 || !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return -1;
  const int32_t dos = FileTimeToLocalDosTime(data.ftLastWriteTime);
  return dos == -1 ? 0 : dos;
}

// A missing path counts as no reparse point.
bool IsReparsePoint(const std::wstring& Path) {
  const DWORD attr = GetFileAttributesW(Path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_REPARSE_POINT);
}

// --- Setting ---

DWORD SetFileWriteTime(const std::wstring& Path, FILETIME FT, bool Check) {
  // GENERIC_WRITE with no sharing, so the open fails while another handle is open; links are
  // followed to their targets. With Check, an invalid time or one more than a day ahead is
  // replaced by now.
  THandle h(CreateFileW(Path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.Valid()) return GetLastError();
  if (Check) FT = Plausible(FT);
  return SetFileTime(h.Get(), nullptr, nullptr, &FT) ? 0 : GetLastError();
}

// DT is local time; only the last write time changes, on whatever the system opens for Path.
DWORD SetFileDateTime(const std::wstring& Path, TDateTime DT) {
  const FILETIME ft = LocalDateTimeToFileTime(DT);
  return SetTimes(Path, TLinkMode::Native, nullptr, nullptr, &ft);
}

// A positive result means the time could not be set and the attributes were not tried; a negative
// one is the attribute error, negated; 0 means both were done. The Attr bits are added to the
// file's own, and none are taken away.
int32_t SetFileTimeAttr(const std::wstring& Path, const TSearchRec& SearchRec) {
  const DWORD timeError = SetFileDateTime(Path, SearchRec.TimeStamp());
  if (timeError != 0) return static_cast<int32_t>(timeError);
  const DWORD attrError = ChangeFileAttr(Path, SearchRec.Attr, false, true);
  return -static_cast<int32_t>(attrError);
}

// DosDateTimeToFileTime can fail with no last error; ERROR_INVALID_PARAMETER keeps the result a
// failure.
DWORD DosTimeToUtcFileTime(int32_t DosTime, FILETIME& Utc) {
  const uint32_t v = static_cast<uint32_t>(DosTime);
  FILETIME local;
  if (!DosDateTimeToFileTime(static_cast<WORD>(v >> 16), static_cast<WORD>(v), &local)) {
    const DWORD error = GetLastError();
    return error != 0 ? error : ERROR_INVALID_PARAMETER;
  }
  return LocalFileTimeToFileTime(&local, &Utc) ? 0 : GetLastError();
}

// With FollowLink false, the link's own time is set.
DWORD SetFileDosTime(const std::wstring& Path, int32_t DosTime, bool FollowLink) {
  FILETIME utc;
  if (const DWORD error = DosTimeToUtcFileTime(DosTime, utc)) return error;
  return SetTimes(Path, FollowLink ? TLinkMode::Follow : TLinkMode::LinkItself, nullptr, nullptr, &utc);
}

DWORD SetFileLocalTime(const std::wstring& Path, const FILETIME& LocalFT, bool FollowLink) {
  FILETIME utc;
  if (!LocalFileTimeToFileTime(&LocalFT, &utc)) return GetLastError();
  return SetTimes(Path, FollowLink ? TLinkMode::Follow : TLinkMode::LinkItself, nullptr, nullptr, &utc);
}

namespace {

// The times SetFileTimestamps and SetHandleBasicInfo write.
void TimesToSet(const TFileTimestamps& TS, bool Check, FILETIME& creation, FILETIME& access, FILETIME& write) {
  // Stamps that are not Valid are replaced by the current time in all three fields; Check applies
  // Plausible to each given time on its own.
  creation = TS.CreationTime;
  access = TS.LastAccessTime;
  write = TS.LastWriteTime;
  if (!TS.Valid) {
    creation = access = write = NowUtc();
  } else if (Check) {
    creation = Plausible(creation);
    access = Plausible(access);
    write = Plausible(write);
  }
}

// FILE_BASIC_INFO keeps times as LARGE_INTEGER; both halves are copied over unchanged.
LARGE_INTEGER AsLarge(const FILETIME& ft) {
  LARGE_INTEGER v;
  v.LowPart = ft.dwLowDateTime;
  v.HighPart = static_cast<LONG>(ft.dwHighDateTime);
  return v;
}

}  // namespace

// With AllTimes false only the write time is set, and null goes in for the other two, so
// SetFileTime leaves them.
DWORD SetFileTimestamps(const std::wstring& Path, const TFileTimestamps& TS, bool Check, bool AllTimes,
                        bool FollowLink) {
  FILETIME creation, access, write;
  TimesToSet(TS, Check, creation, access, write);
  return SetTimes(Path, FollowLink ? TLinkMode::Follow : TLinkMode::LinkItself, AllTimes ? &creation : nullptr,
                  AllTimes ? &access : nullptr, &write);
}

// Writes times and attributes through an open handle in one call. A null TS leaves every time as
// it is, and AllTimes false leaves all but the write time; INVALID_FILE_ATTRIBUTES leaves the
// attributes. For example, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN writes HIDDEN alone.
DWORD SetHandleBasicInfo(HANDLE File, const TFileTimestamps* TS, bool Check, bool AllTimes, DWORD Attributes) {
  FILE_BASIC_INFO info{};  // zero leaves a time or the attributes as they are
  if (TS) {
    FILETIME creation, access, write;
    TimesToSet(*TS, Check, creation, access, write);
    info.LastWriteTime = AsLarge(write);
    if (AllTimes) {
      info.CreationTime = AsLarge(creation);
      info.LastAccessTime = AsLarge(access);
    }
  }
  if (Attributes != INVALID_FILE_ATTRIBUTES) {
    // Only the bits a caller may set; none at all is written as "normal".
    constexpr DWORD settable = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                               FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                               FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    info.FileAttributes = Attributes & settable;
    if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  }
  return SetFileInformationByHandle(File, FileBasicInfo, &info, sizeof info) ? 0 : GetLastError();
}

// Reads the current attributes and adds Attr's bits, or removes them with Clear, so the other bits
// stay. A path-not-found, or an empty last error, is reported as ERROR_FILE_NOT_FOUND. A change
// that alters nothing returns 0 without writing.
DWORD ChangeFileAttr(const std::wstring& Path, DWORD Attr, bool Clear, bool FollowLink) {
  const std::wstring target = ResolveLink(Path, FollowLink);
  const DWORD old = GetFileAttributesW(target.c_str());
  if (old == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_PATH_NOT_FOUND || error == 0 ? ERROR_FILE_NOT_FOUND : error;
  }
  const DWORD attr = Clear ? old & ~Attr : old | Attr;
  if (attr == old) return 0;
  return SetFileAttributesW(target.c_str(), attr) ? 0 : GetLastError();
}

// --- Files and folders ---

bool DeleteFileIfExists(const std::wstring& Path) {
  // True when nothing can be read at Path, whatever the read error. The test follows links, but
  // DeleteFileW deletes the name itself.
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributeData(Path, data, true) != 0) return true;
  return DeleteFileW(Path.c_str()) != 0;
}

// The lambda stores false and returns it, so the search stops at the first entry other than the
// dot entries; a missing folder reads as empty.
bool IsEmptyDir(const std::wstring& Dir) {
  bool empty = true;
  ForEachEntry(AddPathDelimiter(Dir) + L"*.*", [&](const WIN32_FIND_DATAW&) { return empty = false; });
  return empty;
}

// Ext may come with or without its dot: "gz" and ".gz" both test for the tail ".gz".
bool DirHasFilesWithExt(const std::wstring& Dir, const std::wstring& Ext) {
  // The search also matches names whose short form has the extension
  // ("x.gzip" for "*.gz" on some volumes): check the long name.
  std::wstring dotExt = Ext.empty() || Ext.front() == L'.' ? Ext : L"." + Ext;
  bool found = false;
  ForEachEntry(AddPathAndExt(Dir, L"*", Ext), [&](const WIN32_FIND_DATAW& fd) {
    const std::wstring_view name(fd.cFileName);
    // The name must be longer than the extension, so a file named just ".gz" does not count.
    found = name.size() > dotExt.size() && SameFileName(name.substr(name.size() - dotExt.size()), dotExt);
    return !found;
  });
  return found;
}

// True when Dir is empty or cannot be read. A Dir that is itself a link is never emptied: with
// RemoveTop the link alone goes, and otherwise the result is false. For a real folder, the result
// is true only when no removal anywhere in the tree failed.
bool DeleteDirTree(const std::wstring& Dir, bool RemoveTop) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (Dir.empty() || GetFileAttributeData(Dir, data, true) != 0) return true;
  std::wstring root = Dir;
  while (root.size() > 3 && root.back() == L'\\') root.pop_back();
  // With trailing backslashes stripped (down to a root such as "C:\"), FindFirstFileW reports
  // Dir's own entry, with its attributes and reparse tag.
  WIN32_FIND_DATAW fd;
  const HANDLE find = FindFirstFileW(root.c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    FindClose(find);
    if (IsLinkEntry(fd)) {
      // Named by the caller, but still not ours to empty.
      return RemoveTop && GLinkCalls.Get().RemoveLink(root, fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    }
  }
  TTreeCounts counts;
  DeleteTree(Dir, true, RemoveTop, counts);
  return counts.Failed == 0;
}

// Writes Bytes to a temporary file beside FileName, flushes and closes it, then moves it over
// FileName; on any failure FileName is untouched and the destructor deletes the temporary file.
// Each write asks for at most 1 << 30 bytes, so the count fits a DWORD, and a write of 0 bytes is
// taken as a full disk.
DWORD ReplaceFileWithBytes(const std::wstring& FileName, std::string_view Bytes) {
  TTempFile temp(FileName);
  if (!temp.Valid()) return temp.Error() ? temp.Error() : ERROR_FILE_EXISTS;
  for (size_t done = 0; done < Bytes.size();) {
    DWORD put = 0;
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(Bytes.size() - done, 1u << 30));
    if (!WriteFile(temp.Handle(), Bytes.data() + done, ask, &put, nullptr)) return GetLastError();
    if (put == 0) return ERROR_DISK_FULL;
    done += put;
  }
  if (!FlushFileBuffers(temp.Handle())) return GetLastError();
  if (const DWORD error = temp.Close()) return error;
  if (!MoveFileExW(temp.Name().c_str(), FileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return GetLastError();
  temp.Keep();
  return 0;
}

// Opens FileName, or creates it, letting others read, and writes Bytes at its end; Opened tells
// the caller whether the open worked. After a failed write the file is cut back to its earlier
// end. A file that OPEN_ALWAYS created stays, even when the append fails.
DWORD AppendBytesToFile(const std::wstring& FileName, std::string_view Bytes, bool& Opened) {
  THandle file(CreateFileW(FileName.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  Opened = file.Valid();
  if (!Opened) return GetLastError();
  LARGE_INTEGER end{};
  if (!SetFilePointerEx(file.Get(), LARGE_INTEGER{}, &end, FILE_END)) return GetLastError();
  DWORD error = 0;
  for (size_t done = 0; done < Bytes.size() && error == 0;) {
    DWORD put = 0;
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(Bytes.size() - done, 1u << 30));
    if (!WriteFile(file.Get(), Bytes.data() + done, ask, &put, nullptr))
      error = GetLastError() != 0 ? GetLastError() : ERROR_DISK_FULL;
    else if (put == 0)
      error = ERROR_DISK_FULL;
    // done advances even after a failure; the loop condition then stops on the error.
    done += put;
  }
  if (error != 0) {
    if (SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN)) SetEndOfFile(file.Get());
    return error;
  }
  return file.Close() ? 0 : GetLastError();
}

// Copies in BlockSize pieces and stops on the first short read: a 10-byte file with BlockSize 4
// takes reads of 4, 4 and 2. A Dest that SameFileName counts as equal to Source returns 0 before
// fmCreate could truncate it.
DWORD CopyFileContent(const std::wstring& Source, const std::wstring& Dest, int32_t BlockSize) {
  if (SameFileName(Source, Dest)) return 0;
  if (BlockSize < 1) return ERROR_INVALID_PARAMETER;
  std::unique_ptr<TExtFileStream> src, dst;
  try {
    src = std::make_unique<TExtFileStream>(Source, fmOpenRead | fmShareDenyNone);
    dst = std::make_unique<TExtFileStream>(Dest, fmCreate);
  } catch (const EExtFileStreamError& e) {
    return static_cast<DWORD>(e.ErrorCode());
  }
  std::vector<char> buffer(static_cast<size_t>(BlockSize));
  DWORD error = 0;
  for (;;) {
    int32_t got = 0, put = 0;
    error = src->Read(buffer.data(), BlockSize, got);
    if (error) break;
    error = dst->Write(buffer.data(), got, put);
    if (!error && put < got) error = ERROR_DISK_FULL;
    if (error || got < BlockSize) break;
  }
  return error;
}

// Copies Source over Dest through a temporary file, then sets Dest's write time and attributes.
// With Attr below zero the attributes are Source's; otherwise Attr is used, masked by
// kSettableAttributes. Every failure throws ECopyError carrying the Windows error.
void CopyFileTimeAttr(const std::wstring& Source, const std::wstring& Dest, int32_t Attr, int32_t BufSize) {
  if (SameFileName(Source, Dest)) return;
  WIN32_FILE_ATTRIBUTE_DATA source;
  if (Dest.empty() || GetFileAttributeData(Source, source, true) != 0)
    throw ECopyError(_(L"File not found: \"%s\""), {Source}, ERROR_FILE_NOT_FOUND);
  BufSize = std::max(BufSize, 1);
  // Read before the copy, following links as GetFileAttributeData does.
  const FILETIME writeTime = GetFileWriteTime(Source);
  const DWORD attributes = Attr >= 0 ? static_cast<DWORD>(Attr) : source.dwFileAttributes;

  std::unique_ptr<TExtFileStream> src;
  try {
    src = std::make_unique<TExtFileStream>(Source, fmOpenRead | fmShareDenyNone);
  } catch (const EExtFileStreamError& e) {
    throw ECopyError(_(L"Error opening \"%s\""), {Source}, e.ErrorCode());
  }

  // The copy goes to a new file beside Dest, which replaces Dest only when
  // it is complete: a failed copy leaves the old file as it was.
  TTempFile temp(Dest);
  if (!temp.Valid()) throw ECopyError(_(L"Error creating \"%s\""), {Dest}, static_cast<int>(temp.Error()));
  std::vector<char> buffer(static_cast<size_t>(BufSize));
  for (;;) {
    int32_t got = 0;
    if (const DWORD error = src->Read(buffer.data(), BufSize, got))
      throw ECopyError(_(L"Error reading from \"%s\""), {Source}, static_cast<int>(error));
    DWORD put = 0;
    if (!WriteFile(temp.Handle(), buffer.data(), static_cast<DWORD>(got), &put, nullptr))
      throw ECopyError(_(L"Error writing to \"%s\""), {Dest}, static_cast<int>(GetLastError()));
    if (put < static_cast<DWORD>(got)) throw ECopyError(_(L"Error writing to \"%s\""), {Dest}, ERROR_DISK_FULL);
    if (got < BufSize) break;
  }
  // The source is closed before the temporary file is closed and moved over Dest.
  src.reset();
  if (const DWORD error = temp.Close())
    throw ECopyError(_(L"Error writing to \"%s\""), {Dest}, static_cast<int>(error));

  // A read-only file is replaced like any other; it gets its attribute back
  // when the replacement fails.
  const DWORD oldAttr = GetFileAttributesW(Dest.c_str());
  const bool clearAttr = oldAttr != INVALID_FILE_ATTRIBUTES && (oldAttr & FILE_ATTRIBUTE_READONLY);
  if (clearAttr && !SetFileAttributesW(Dest.c_str(), FILE_ATTRIBUTE_ARCHIVE))
    throw ECopyError(_(L"Error creating \"%s\""), {Dest}, static_cast<int>(GetLastError()));
  if (!MoveFileExW(temp.Name().c_str(), Dest.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    if (clearAttr) SetFileAttributesW(Dest.c_str(), oldAttr);
    throw ECopyError(_(L"Error creating \"%s\""), {Dest}, static_cast<int>(error));
  }
  temp.Keep();

  // With Check true, a write time more than a day ahead becomes now. The time goes to whatever
  // Dest opens to, and the attributes go to Dest's link target, found through ResolveLink.
  if (const DWORD error = SetFileWriteTime(Dest, writeTime, true))
    throw ECopyError(_(L"Error setting timestamps of \"%s\""), {Dest}, static_cast<int>(error));
  const std::wstring target = ResolveLink(Dest, true);
  if (!SetFileAttributesW(target.c_str(), attributes & kSettableAttributes))
    throw ECopyError(_(L"Error setting attributes of \"%s\""), {Dest}, static_cast<int>(GetLastError()));
}

// ---------------------------------------------------------------------------
// File security and alternate data streams
#include <aclapi.h>

namespace {

// A failed call whose last error is 0 (Wine leaves it so in places, and a
// test double may) must still count as a failure.
DWORD LastErrorOrFailure() {
  const DWORD error = GetLastError();
  return error ? error : ERROR_GEN_FAILURE;
}

// For reading, others may read and write. For writing, there is no sharing, the stream is created
// if missing, and SetEndOfFile at position 0 empties an existing one. On failure the error is kept
// across Close and set again for the caller.
HANDLE OpenStreamOfFile(const std::wstring& StreamPath, bool ForWriting) {
  if (!ForWriting)
    return CreateFileW(StreamPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // OPEN_ALWAYS and then truncating, because CREATE_ALWAYS refuses to replace
  // an existing stream of a hidden or system file unless the same attributes
  // are passed.
  THandle stream(
      CreateFileW(StreamPath.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!stream.Valid() || !SetEndOfFile(stream.Get())) {
    const DWORD error = LastErrorOrFailure();
    stream.Close();
    SetLastError(error);
    return INVALID_HANDLE_VALUE;
  }
  // The caller owns the handle; CopyStreamContent wraps it in a THandle.
  return stream.Detach();
}

// Each method forwards to the system function or to OpenStreamOfFile; GFileMetadataCalls holds
// this object until SetFileMetadataCalls installs another.
class TSystemFileMetadataCalls : public FileUtilsDetail::IFileMetadataCalls {
public:
  DWORD FindFirstStream(const std::wstring& FileName, TWin32FindStream& Stream) override {
    return FindFirstDataStream(FileName, Stream);
  }
  DWORD FindNextStream(TWin32FindStream& Stream) override { return FindNextDataStream(Stream); }
  BOOL CloseStreamSearch(HANDLE FindHandle) override { return FindClose(FindHandle); }
  HANDLE OpenStream(const std::wstring& StreamPath, bool ForWriting) override {
    return OpenStreamOfFile(StreamPath, ForWriting);
  }
  DWORD GetSecurity(LPCWSTR ObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION Info, PSID* Owner, PSID* Group,
                    PACL* Dacl, PACL* Sacl, PSECURITY_DESCRIPTOR* SD) override {
    return GetNamedSecurityInfoW(ObjectName, ObjectType, Info, Owner, Group, Dacl, Sacl, SD);
  }
  DWORD SetSecurity(LPWSTR ObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION Info, PSID Owner, PSID Group,
                    PACL Dacl, PACL Sacl) override {
    return SetNamedSecurityInfoW(ObjectName, ObjectType, Info, Owner, Group, Dacl, Sacl);
  }
  HLOCAL FreeSecurity(HLOCAL Memory) override { return LocalFree(Memory); }
};

TSystemFileMetadataCalls GSystemFileMetadataCalls;
TReplaceable<FileUtilsDetail::IFileMetadataCalls> GFileMetadataCalls(GSystemFileMetadataCalls);

// The stream search, closed with the object.
class TStreamSearch {
public:
  // Closes through the Api it was given; an invalid or null handle, as left by a failed first
  // call, is not closed.
  explicit TStreamSearch(FileUtilsDetail::IFileMetadataCalls& Api) : FApi(Api) {}
  ~TStreamSearch() {
    if (Data.FindHandle != INVALID_HANDLE_VALUE && Data.FindHandle != nullptr) FApi.CloseStreamSearch(Data.FindHandle);
  }
  TStreamSearch(const TStreamSearch&) = delete;
  TStreamSearch& operator=(const TStreamSearch&) = delete;

  TWin32FindStream Data;

private:
  FileUtilsDetail::IFileMetadataCalls& FApi;
};

// A security descriptor the system allocated, freed with the object.
class TSecurityDescriptor {
public:
  // The descriptor GetSecurity allocated is freed through the same Api's FreeSecurity.
  explicit TSecurityDescriptor(FileUtilsDetail::IFileMetadataCalls& Api) : FApi(Api) {}
  ~TSecurityDescriptor() {
    if (SD) FApi.FreeSecurity(SD);
  }
  TSecurityDescriptor(const TSecurityDescriptor&) = delete;
  TSecurityDescriptor& operator=(const TSecurityDescriptor&) = delete;

  PSECURITY_DESCRIPTOR SD = nullptr;

private:
  FileUtilsDetail::IFileMetadataCalls& FApi;
};

// One stream's bytes into another, every write checked, the destination's
// close too (it may be the write that fails).
DWORD CopyStreamContent(FileUtilsDetail::IFileMetadataCalls& Api, const std::wstring& Source,
                        const std::wstring& Dest) {
  // The source is opened for reading and the destination is created or emptied. A failure to open
  // either returns its error, and the THandles close whatever was opened.
  THandle src(Api.OpenStream(Source, false));
  if (!src.Valid()) return LastErrorOrFailure();
  THandle dst(Api.OpenStream(Dest, true));
  if (!dst.Valid()) return LastErrorOrFailure();
  // Reads until ReadFile reports 0 bytes; a write of fewer bytes than asked counts as a full disk.
  std::vector<char> buffer(FileUtilsDetail::kStreamBlockSize);
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(src.Get(), buffer.data(), FileUtilsDetail::kStreamBlockSize, &got, nullptr))
      return LastErrorOrFailure();
    if (got == 0) break;
    DWORD put = 0;
    if (!WriteFile(dst.Get(), buffer.data(), got, &put, nullptr)) return LastErrorOrFailure();
    if (put != got) return ERROR_DISK_FULL;
  }
  if (!dst.Close()) return LastErrorOrFailure();
  return 0;
}

}  // namespace

namespace FileUtilsDetail {

IFileMetadataCalls& FileMetadataCalls() { return GFileMetadataCalls.Get(); }

IFileMetadataCalls* SetFileMetadataCalls(IFileMetadataCalls* Calls) { return GFileMetadataCalls.Replace(Calls); }

// Turns ":name:$DATA" into "name": the text must start with a colon, and the part after its last
// colon must be $DATA. "::$DATA" and other types give empty, while ":a:b:$DATA" gives "a:b".
std::wstring DataStreamName(const std::wstring& Reported) {
  const size_t typeColon = Reported.rfind(L':');
  if (Reported.empty() || Reported.front() != L':' || typeColon == 0 || typeColon == std::wstring::npos) return {};
  if (!SameFileName(Reported.substr(typeColon + 1), L"$DATA")) return {};
  return Reported.substr(1, typeColon - 1);
}

}  // namespace FileUtilsDetail

// Copies only the discretionary access list. The request names DACL_SECURITY_INFORMATION alone, so
// the owner, group and sacl pointers come back unset and are passed on as they are. Whether the
// list is protected comes from the source descriptor's control bits.
DWORD CopyFileSecurity(const std::wstring& Source, const std::wstring& Dest) {
  FileUtilsDetail::IFileMetadataCalls& api = GFileMetadataCalls.Get();
  PSID owner = nullptr, group = nullptr;
  PACL dacl = nullptr, sacl = nullptr;
  TSecurityDescriptor descriptor(api);
  if (const DWORD error = api.GetSecurity(Source.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, &owner, &group,
                                          &dacl, &sacl, &descriptor.SD))
    return error;
  // A list that does not inherit from the source's folder must not start
  // inheriting from the destination's, or the copy grants more than the
  // original; and a list that inherits goes on inheriting there.
  SECURITY_INFORMATION info = DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION;
  // Without a descriptor the check is skipped and the list is written unprotected.
  if (descriptor.SD) {
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if (!GetSecurityDescriptorControl(descriptor.SD, &control, &revision)) return LastErrorOrFailure();
    if (control & SE_DACL_PROTECTED) info = DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION;
  }
  std::wstring dest = Dest;  // SetNamedSecurityInfoW takes a writable name
  return api.SetSecurity(dest.data(), SE_FILE_OBJECT, info, owner, group, dacl, sacl);
}

// Copies each named data stream of Source to "Dest:name" and returns the first failure. Streams
// Dest already has under other names are left alone. An error from the first call other than
// ERROR_HANDLE_EOF, such as 120 where there is no stream search, is returned as it is.
DWORD CopyFileStreams(const std::wstring& Source, const std::wstring& Dest) {
  // Copying a file's streams onto themselves would empty them first.
  if (SameFileName(Source, Dest)) return 0;
  FileUtilsDetail::IFileMetadataCalls& api = GFileMetadataCalls.Get();
  TStreamSearch search(api);
  // Every stream the search reports, the first one included, goes through
  // the same test: for a file the first is the unnamed data stream, which has
  // no name, but a folder has no unnamed stream and its first one is named.
  DWORD result = api.FindFirstStream(Source, search.Data);
  for (; result == 0; result = api.FindNextStream(search.Data)) {
    const std::wstring name = FileUtilsDetail::DataStreamName(search.Data.Name);
    // The unnamed stream and streams of other types have no name here and are skipped.
    if (name.empty()) continue;
    if (const DWORD error = CopyStreamContent(api, Source + L":" + name, Dest + L":" + name)) return error;
  }
  // End of the search, also on the first call: a file without any stream the
  // search reports (as Wine answers for every file) has nothing to copy.
  return result == ERROR_HANDLE_EOF ? 0 : result;
}
