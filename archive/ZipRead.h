#pragma once
// The archive reader: reads the central directory, lists the entries and
// extracts or compares one entry at a time through a worker, and the module
// routines with which the restore program looks into a zip file without
// opening it as an archive.
//
// Archives are not trusted: every size, offset and count is checked against
// the archive, entries whose data overlap are refused, and an entry whose
// name would leave the target folder (absolute, drive, "..", named stream,
// device name ...) is listed but never extracted. An archive after a
// program's bytes (a self-extracting one whose offsets were not adjusted)
// is read with every offset moved by them, once the first local header
// stands there; an entry whose stored time is no date keeps the time it was
// written at.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/GzFiles.h"
#include "archive/ZipArchive.h"
#include "archive/ZipThreads.h"
#include "foundation/TextArena.h"

using TDirStat = std::function<void(int n, const std::wstring& s)>;

class TZipRead : public TZip {
public:
  // Raises EZipError (rsOpenFile as an error) when the archive cannot be opened.
  TZipRead(const std::wstring& ZipName, const std::string& Password, int AKeyMode, int ABufSize);
  ~TZipRead() override;

  void ClearFileList();
  // Rebuilds the entry list from the central directory; raises EZipError.
  // Callback (when given) gets every entry's listed name. Between entries
  // the window's messages are served, so a program that lists a large
  // archive stays responsive; a caller inside a window's own notification
  // (a tree opening a node) turns that off, or a click could change the
  // window under it.
  void ReadDirectory(const TDirStat& Callback);
  bool ServeMessages() const { return FServeMessages; }
  void SetServeMessages(bool Value) { FServeMessages = Value; }
  std::wstring Filename(int Index) const;
  bool IsEncrypted(int Index) const;
  // Raise EZipError on failure.
  void ExtractToFile(const TPkHeader& pkHeader, const std::wstring& DestFilename, bool ResetArchiveBit);
  void ExtractToFile(int Index, const std::wstring& DestFilename, bool ResetArchiveBit);
  bool ExtractToStream(int Index, TStream& sDest);
  bool ExtractToStream(const std::wstring& Filename, TStream& sDest);
  void CompareToFile(const TPkHeader& pkHeader, const std::wstring& RefFilename);
  void CompareToFile(int Index, const std::wstring& DestFilename);
  void Cancel();

  // The name of the entry being read, as often as the eye follows it.
  const TGetNumStrProc& OnReadDirStatus() const { return FOnReadDirStatus; }
  void SetOnReadDirStatus(TGetNumStrProc Value) { FOnReadDirStatus = std::move(Value); }
  // The entries as read, valid until the next read or ClearFileList.
  const std::vector<TZipListItem>& Directory() const { return FileList; }
  bool IsEmpty() const { return FileList.empty(); }
  // The texts the names of Directory() are views of (null before a read). A
  // list that shows the names without copies holds it: the texts stay when
  // the reader reads again or is gone.
  std::shared_ptr<const TTextArena> NameTexts() const { return FNames; }
  int64_t DirectoryOffset() const { return bod; }
  // What the last read found around the archive, for the restore log:
  // bytes after its end record, and bytes before its first record whose
  // offsets were not adjusted (a self-extracting program). Both 0 before a
  // read.
  int64_t TrailingBytes() const { return FTrailingBytes; }
  int64_t LeadingBytes() const { return FLeadingBytes; }

private:
  struct TEntryCheck {
    bool Refused = false;  // the name would leave the target folder
    bool Overlap = false;  // another entry starts at the same place
    int64_t Limit = -1;    // where the entry's data must end; -1: the segment's end
  };
  enum class TRunMode { ToFile, ToStream, Compare };
  int IndexOfHeader(const TPkHeader& pkHeader) const;
  // Runs a worker on one entry; 0 or a reason (low byte), message in ErrMsg.
  // Stamp (ToFile only): the time and attributes the written file gets
  // before it takes the destination's place.
  int RunEntry(const TPkHeader& pkHeader, TRunMode Mode, const std::wstring& Target, TStream* Dest,
               std::wstring& ErrMsg, const TFileTimestamps* Stamp = nullptr, uint16_t StampAttr = 0);
  // Copies Length bytes of entry data from Segment (segment Index, at the
  // data) and the segments after it into Collected, positioned at 0.
  int CollectSegmentData(std::unique_ptr<TStream>& Segment, int Index, int64_t Length,
                         std::unique_ptr<TStream>& Collected, std::wstring& ErrMsg);
  void CheckIndex(int Index) const;
  [[noreturn]] void RaiseRead(int Code, const std::wstring& SysMsg) const;

  TUnZipThread* ZipThread = nullptr;
  TGetNumStrProc FOnReadDirStatus;
  bool FServeMessages = true;
  int64_t bod = 0;
  int64_t FTrailingBytes = 0;
  int64_t FLeadingBytes = 0;
  // One record of each per entry, in the directory's order: made in a few
  // blocks, not one heap block per entry, and freed as cheaply.
  std::vector<TZipListItem> FileList;
  std::vector<TPkHeader> FHeaders;
  std::vector<TEntryCheck> FChecks;
  std::shared_ptr<TTextArena> FNames;
};

// True when the entry name (backslashes) is a relative path that stays
// inside any folder it is put under and names nothing but plain files and
// folders: no ".." component, no leading separator, drive, share or ":", no
// device name, no trailing dot or blank, no control character. A "."
// component is allowed; a file needs one more, a folder entry (trailing
// backslash) of nothing but "." names the folder it is put under.
bool ZipEntryNameIsSafe(std::wstring_view Name);
// The destination of an entry under TargetDir, without its "." components;
// false when the name is not safe or its canonical form does not lie under
// TargetDir (or is TargetDir itself, for a file).
bool ZipEntryDestination(const std::wstring& TargetDir, std::wstring_view EntryName, std::wstring& Dest);
// The same for a folder entry, given with or without its trailing
// backslash; Dest has none ("." gives TargetDir).
bool ZipFolderDestination(const std::wstring& TargetDir, const std::wstring& FolderName, std::wstring& Dest);

// Reads the first local header: 0 for a single packed file (flag bit 7),
// 1 for another zip file, 2 when it is none (or missing). Raises the open
// error of a file that exists.
int ReadSingleZipInfo(const std::wstring& FileName, TGzFileInfo& Info);
// Whether the names of the archive are encrypted (flag bit 8 of the first
// local header); KeyMode gets its AES key mode (0 without, -1 unread).
bool ZipHasEncryptedNames(const std::wstring& FileName, int& KeyMode);
