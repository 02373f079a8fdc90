#pragma once
// The engine's layer over the file system: a handle stream whose errors carry
// the system error code, conversions between the time forms the archive
// formats and the file system use, file and folder times and attributes
// (optionally through symbolic links and junctions to their targets), a file
// copy that keeps time stamp and attributes, and a few folder operations.
//
// Time forms: a FILETIME is UTC unless its name says local; a DOS date-time
// (date in the high, time in the low 16 bits) is local; Unix time is UTC
// seconds since 1970; a TDateTime is local unless its name says UTC.
//
// Apart from TExtFileStream's constructor and CopyFileTimeAttr, nothing here
// raises: results are 0 or a Windows error code, or false.
#include <windows.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/Classes.h"  // the open modes
#include "platform/DateTimeFormat.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"

// Search masks: every entry, and files only.
constexpr DWORD faAnyFile = 0x1FF;
constexpr DWORD faAllFiles = 0xA7;

class EExtFileStreamError : public EInOutError {
public:
  EExtFileStreamError(std::wstring Msg, int FError) : EInOutError(std::move(Msg), FError) {}
  // The message formatted from a (translated) text and its arguments.
  EExtFileStreamError(std::wstring_view Fmt, std::initializer_list<TFormatArg> Args, int FError)
      : EInOutError(Format(Fmt, Args), FError) {}
};

class ECopyError : public EExtFileStreamError {
public:
  using EExtFileStreamError::EExtFileStreamError;
};

// A stream on a file handle.
class TExtFileStream {
public:
  // Raises EExtFileStreamError ("Cannot open file "%s". %s" or "Cannot create
  // file "%s". %s") with the system error code. Rights is kept for the
  // callers' sake; Windows gives new files the folder's permissions.
  TExtFileStream(std::wstring AFileName, uint16_t Mode, uint32_t Rights = 0);
  ~TExtFileStream();
  TExtFileStream(const TExtFileStream&) = delete;
  TExtFileStream& operator=(const TExtFileStream&) = delete;

  const std::wstring& FileName() const { return FFileName; }
  HANDLE Handle() const { return FHandle; }

  // One system read or write: 0, or the system error; the count done goes to
  // ReadCount or WriteCount. A short count is not an error.
  DWORD Read(void* Buffer, int32_t Count, int32_t& ReadCount);
  DWORD Write(const void* Buffer, int32_t Count, int32_t& WriteCount);

  // The plain stream operations: the count done, 0 when the call failed.
  int32_t Read(void* Buffer, int32_t Count);
  int32_t Write(const void* Buffer, int32_t Count);
  // The new position, or -1 when the call failed.
  int64_t Seek(int64_t Offset, DWORD Origin);
  int64_t Position() { return Seek(0, FILE_CURRENT); }
  int64_t Size();
  bool SetSize(int64_t NewSize);

private:
  std::wstring FFileName;
  HANDLE FHandle = INVALID_HANDLE_VALUE;
};

struct TFileTimestamps {
  bool Valid = false;
  FILETIME CreationTime{}, LastAccessTime{}, LastWriteTime{};  // UTC

  void Reset();
  // Valid; creation time from CTime, last-write and last-access time from
  // MTime, both local.
  void SetTimeStamps(TDateTime CTime, TDateTime MTime);
};

// A directory entry as a search gives it.
struct TSearchRec {
  std::wstring Name;
  int64_t Size = 0;
  DWORD Attr = 0;
  WIN32_FIND_DATAW FindData{};
  HANDLE FindHandle = INVALID_HANDLE_VALUE;

  TDateTime TimeStamp() const;  // the local last-write time
};

// Time conversions
bool FileTimeToDateTime(const FILETIME& FT, TDateTime& DT);  // no zone change; false: DT = now
bool FileTimeToLocalDateTime(const FILETIME& FT, TDateTime& DT);
FILETIME DateTimeToFileTime(TDateTime DT);  // no zone change
FILETIME LocalDateTimeToFileTime(TDateTime DT);
TDateTime DosTimeToDateTime(int32_t DosTime);        // 1980-01-01 for no valid date
int32_t FileTimeToLocalDosTime(const FILETIME& FT);  // -1 on failure
int32_t FileTimeToDosTime(const FILETIME& FT);       // no zone change; 0 on failure
int64_t DosTimeToUnixTime(int32_t DosTime);          // 0 on failure
int64_t FileTimeToUnixTime(const FILETIME& FT);      // an invalid time gives now
FILETIME UnixTimeToFileTime(uint32_t UnixTime);
int64_t DateTimeToUnixTime(TDateTime DT);  // to the nearest second, ties to even
TDateTime UnixTimeToDateTime(uint32_t UnixTime);

// Times, sizes and attributes. With FollowLink (and where a function follows
// links by itself) a symbolic link or junction gives its final target's values.
DWORD GetFileAttributeData(const std::wstring& Path, WIN32_FILE_ATTRIBUTE_DATA& Data, bool FollowLink);
FILETIME GetFileWriteTime(const std::wstring& Path);              // zero on failure
int64_t FileSize64(const std::wstring& Path);                     // 0 on failure
TDateTime GetFileAge(const std::wstring& Path, bool FollowLink);  // 0 for a folder or failure
bool GetDirDateTime(const std::wstring& Dir, TDateTime& DT, bool FollowLink);
TDateTime GetDirAge(const std::wstring& Dir, bool FollowLink);
// -1 when missing, 0 when the year lies outside 1980-2107.
int32_t GetDirDosTime(const std::wstring& Dir, bool FollowLink);
// The path's directory entry; true only for a file.
bool FindFileData(const std::wstring& Path, WIN32_FIND_DATAW& Data);
bool IsReparsePoint(const std::wstring& Path);  // the path's own attributes
int64_t FileDataSize(const WIN32_FILE_ATTRIBUTE_DATA& Data);
int64_t FileDataSize(const WIN32_FIND_DATAW& Data);
// The final target of a symbolic link or junction as a drive path; empty when
// Path is none or the target lies on no drive (a network share).
std::wstring GetLinkTarget(const std::wstring& Path);

// Setting times and attributes: 0 or the system error code. With Check, a
// time that is no valid date or lies more than a day in the future is
// replaced by the current time.
DWORD SetFileWriteTime(const std::wstring& Path, FILETIME FT, bool Check);  // files only
DWORD SetFileDateTime(const std::wstring& Path, TDateTime DT);
// 0, the time error, or the attribute error negated.
int32_t SetFileTimeAttr(const std::wstring& Path, const TSearchRec& SearchRec);
DWORD SetFileDosTime(const std::wstring& Path, int32_t DosTime, bool FollowLink);
DWORD SetFileLocalTime(const std::wstring& Path, const FILETIME& LocalFT, bool FollowLink);
// A DOS date and time (local) as UTC; 0 or the system error.
DWORD DosTimeToUtcFileTime(int32_t DosTime, FILETIME& Utc);
// All three times with AllTimes, else the last-write time; an invalid TS
// stands for the current time.
DWORD SetFileTimestamps(const std::wstring& Path, const TFileTimestamps& TS, bool Check, bool AllTimes,
                        bool FollowLink);
// Times (as SetFileTimestamps; none when TS is null) and attributes (none
// for INVALID_FILE_ATTRIBUTES) of an open file in one call, so a file being
// written gets them before it is closed instead of being opened again by
// name. File needs FILE_WRITE_ATTRIBUTES access (GENERIC_WRITE has it).
// 0 or the system error.
DWORD SetHandleBasicInfo(HANDLE File, const TFileTimestamps* TS, bool Check, bool AllTimes, DWORD Attributes);
// Adds (or with Clear removes) the bits; 0 without writing when nothing
// changes, 2 for a missing file.
DWORD ChangeFileAttr(const std::wstring& Path, DWORD Attr, bool Clear, bool FollowLink);

// Files and folders
bool DeleteFileIfExists(const std::wstring& Path);
bool IsEmptyDir(const std::wstring& Dir);  // also true for a missing folder
bool DirHasFilesWithExt(const std::wstring& Dir, const std::wstring& Ext);
// Deletes everything below Dir, and Dir itself with RemoveTop; true when
// nothing failed. A symbolic link or junction is removed, never entered.
bool DeleteDirTree(const std::wstring& Dir, bool RemoveTop);
namespace FileUtilsDetail {
// How DeleteDirTree removes a symbolic link or junction: the link itself,
// never what it points to. Tests put a double in place where the system
// under test deletes link targets instead.
class ILinkCalls {
public:
  virtual ~ILinkCalls() = default;
  virtual bool RemoveLink(const std::wstring& Path, bool IsDir) = 0;
};
// The calls in use: the system's, unless a test put a double in their place.
ILinkCalls& LinkCalls();
// Puts Calls in place (nullptr: the system's again) and returns the ones that were.
ILinkCalls* SetLinkCalls(ILinkCalls* Calls);
}  // namespace FileUtilsDetail

// Writes Bytes to a new file beside FileName, which then replaces it; when
// anything fails the old file stays as it was and no temporary file is
// left. 0 or the system error.
DWORD ReplaceFileWithBytes(const std::wstring& FileName, std::string_view Bytes);
// Appends Bytes to the end of FileName, which is created when missing. The
// file is shared for reading only while it grows: a viewer may read it, no
// other writer comes between. A write that fails or falls short takes the
// file back to its old end, so no part of Bytes stays half-written. 0 or the
// system error; Opened tells whether the file could be opened at all (one a
// viewer or another run holds may be tried again a moment later).
DWORD AppendBytesToFile(const std::wstring& FileName, std::string_view Bytes, bool& Opened);
// The bytes of one file or stream into another: 0 or the system error.
DWORD CopyFileContent(const std::wstring& Source, const std::wstring& Dest, int32_t BlockSize);
// Copies a file with the source's last-write time and attributes (Attr when
// it is 0 or more). The copy is written beside Dest and replaces it only when
// complete. Raises ECopyError.
void CopyFileTimeAttr(const std::wstring& Source, const std::wstring& Dest, int32_t Attr, int32_t BufSize);

// ---------------------------------------------------------------------------
// File security and alternate data streams
//
// What a plain byte copy loses: the access rights of a file and its named
// data streams. The copy thread carries them over after the file's data;
// both operations leave the destination's data as it was.
#include <accctrl.h>

#include "files/DataStreams.h"

// Gives Dest the discretionary access-control list of Source, and the
// source's choice whether that list inherits from the parent folder: 0 or the
// Windows error code. Only the DACL is copied, so no privilege is needed
// beyond the right to change Dest's permissions.
DWORD CopyFileSecurity(const std::wstring& Source, const std::wstring& Dest);

// Copies every named data stream of Source to a stream of the same name on
// Dest: 0 (also for a file without named streams) or the code of the first
// failure; the streams after it are not copied. A stream that fails half way
// stays on Dest as far as it was written.
DWORD CopyFileStreams(const std::wstring& Source, const std::wstring& Dest);

namespace FileUtilsDetail {
// The system calls of the two copies above, behind one seam so that tests
// can replace them where the system under test has no streams or keeps no
// security descriptors.
class IFileMetadataCalls {
public:
  virtual ~IFileMetadataCalls() = default;
  // The stream search of DataStreams and the close of its handle.
  virtual DWORD FindFirstStream(const std::wstring& FileName, TWin32FindStream& Stream) = 0;
  virtual DWORD FindNextStream(TWin32FindStream& Stream) = 0;
  virtual BOOL CloseStreamSearch(HANDLE FindHandle) = 0;
  // Opens "file:stream" for reading, or creates (or empties) it for writing;
  // INVALID_HANDLE_VALUE with the last error set on failure.
  virtual HANDLE OpenStream(const std::wstring& StreamPath, bool ForWriting) = 0;
  // GetNamedSecurityInfoW, SetNamedSecurityInfoW and the LocalFree of the
  // descriptor the first one returns.
  virtual DWORD GetSecurity(LPCWSTR ObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION Info, PSID* Owner,
                            PSID* Group, PACL* Dacl, PACL* Sacl, PSECURITY_DESCRIPTOR* SD) = 0;
  virtual DWORD SetSecurity(LPWSTR ObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION Info, PSID Owner,
                            PSID Group, PACL Dacl, PACL Sacl) = 0;
  virtual HLOCAL FreeSecurity(HLOCAL Memory) = 0;
};
// The calls in use: the system's, unless a test put a double in their place.
IFileMetadataCalls& FileMetadataCalls();
// Puts Calls in place (nullptr: the system's again) and returns the ones that were.
IFileMetadataCalls* SetFileMetadataCalls(IFileMetadataCalls* Calls);

// The name of a data stream as the stream search reports it (":name:$DATA"):
// the text between the leading colon and the last colon, which names the
// stream type. Empty for the unnamed stream ("::$DATA"), for a type other
// than $DATA and for anything not of that form.
std::wstring DataStreamName(const std::wstring& Reported);

// The block size of a stream copy.
constexpr DWORD kStreamBlockSize = 262144;
}  // namespace FileUtilsDetail
