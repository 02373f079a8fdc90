#include "archive/ZipRead.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <ctime>
#include <limits>
#include <string_view>

#include "archive/ExtFileTools.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinExecute.h"
#include "platform/Gettext.h"

namespace {

// Without copies: every entry's name is checked while a directory is read.
bool IsDeviceName(std::wstring_view Part) {
  // Every device name starts with one of these letters: most parts are
  // passed without a look at the rest. A character from 0x80 up is looked
  // at in full.
  if (Part.empty()) return false;
  const wchar_t first = static_cast<wchar_t>(Part[0] | 0x20);
  if (Part[0] < 0x80 && first != L'c' && first != L'p' && first != L'a' && first != L'n' && first != L'l') return false;
  const size_t dot = Part.find(L'.');
  if (dot != std::wstring_view::npos) Part = Part.substr(0, dot);
  while (!Part.empty() && Part.back() == L' ') Part.remove_suffix(1);
  // The device names have 3 to 7 characters.
  if (Part.size() < 3 || Part.size() > 7) return false;
  wchar_t upper[8] = {};
  for (size_t i = 0; i < Part.size(); ++i) upper[i] = static_cast<wchar_t>(towupper(Part[i]));
  const std::wstring_view name(upper, Part.size());
  static constexpr std::wstring_view names[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$", L"CLOCK$"};
  for (const std::wstring_view device : names) {
    if (name == device) return true;
  }
  if (name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT"))) {
    const wchar_t d = name[3];
    return (d >= L'0' && d <= L'9') || d == 0xB9 || d == 0xB2 || d == 0xB3;
  }
  return false;
}

// The characters below 0x80 that no part of a name may hold: every entry's
// name is looked at, character by character, while a directory is read.
constexpr auto NotInNames = [] {
  std::array<bool, 0x80> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  for (const char c : std::string_view(":/<>\"|?*")) table[static_cast<size_t>(c)] = true;
  return table;
}();

// A read-only stream over the first bytes of an open file, as the restore
// program's inspection routines open it.
std::unique_ptr<TFileStream> OpenShared(const std::wstring& FileName) {
  return std::make_unique<TFileStream>(PrefixLongPath(FileName), fmOpenRead | fmShareDenyNone);
}

// Entry data of several segments are collected in memory up to this size.
constexpr int64_t MemoryCollectLimit = 0x3200000;

// The collecting file, deleted by the system when it is closed.
class TTempFileStream : public TFileStream {
public:
  TTempFileStream(const std::wstring& Name, HANDLE AHandle) : TFileStream(Name, AHandle) {}
};

// Serves the window between entries that run on the calling thread: often
// enough for Stop and Pause to be answered, seldom enough that looking at
// the queue costs nothing beside thousands of small entries.
void ServeMessagesNow() {
  constexpr uint64_t Interval = 50;
  static uint64_t last = 0;
  const uint64_t now = GetTickCount64();
  if (now - last < Interval) return;
  last = now;
  ProcessPendingMessages();
}

}  // namespace

bool ZipEntryNameIsSafe(std::wstring_view Name) {
  std::wstring_view name = Name;
  const bool folder = !name.empty() && name.back() == L'\\';
  if (folder) name.remove_suffix(1);
  if (name.empty() || name.front() == L'\\') return false;
  // "." is the folder it stands in and cannot leave it (bsdtar writes
  // "./name"). A file still needs a name of its own; a folder entry of
  // nothing but "." is the folder it is restored into.
  bool named = false;
  // One pass over the characters, the parts looked at at their ends.
  for (size_t start = 0, end = 0; end <= name.size(); ++end) {
    if (end < name.size() && name[end] != L'\\') {
      if (name[end] < 0x80 && NotInNames[name[end]]) return false;
      continue;
    }
    const std::wstring_view part = name.substr(start, end - start);
    start = end + 1;
    if (part.size() == 1 && part[0] == L'.') continue;
    // ".." ends in a dot too.
    if (part.empty() || part.back() == L'.' || part.back() == L' ') return false;
    if (IsDeviceName(part)) return false;
    named = true;
  }
  return named || folder;
}

bool ZipEntryDestination(const std::wstring& TargetDir, std::wstring_view EntryName, std::wstring& Dest) {
  if (TargetDir.empty() || !ZipEntryNameIsSafe(EntryName)) return false;
  // The canonical form drops the "." parts.
  const std::wstring base = MakeCanonicalPath(TargetDir, L"");
  const std::wstring path = MakeCanonicalPath(TargetDir, EntryName);
  if (!IsSubPath(base, path)) return false;
  const bool folder = EntryName.back() == L'\\';
  if (!folder && SameFileName(AddPathDelimiter(base), AddPathDelimiter(path))) return false;
  Dest = path;
  return true;
}

bool ZipFolderDestination(const std::wstring& TargetDir, const std::wstring& FolderName, std::wstring& Dest) {
  if (!ZipEntryDestination(TargetDir, AddPathDelimiter(FolderName), Dest)) return false;
  Dest = RemovePathDelimiter(Dest);
  return true;
}

TZipRead::TZipRead(const std::wstring& ZipName, const std::string& Password, int AKeyMode, int ABufSize) try
    : TZip(ZipName, Password, AKeyMode, ABufSize, fmOpenRead | fmShareExclusive) {
} catch (const Exception& E) {
  throw EZipError(SafeFormat(_(L"Error opening \"%s\""), {ZipName}), ResultCode(sevError, rsOpenFile), E.Message());
}

TZipRead::~TZipRead() = default;

void TZipRead::ClearFileList() {
  FileList.clear();
  FHeaders.clear();
  FChecks.clear();
  // A list that shows the names keeps its own hold of them.
  FNames.reset();
}

void TZipRead::RaiseRead(int Code, const std::wstring& SysMsg) const {
  throw EZipError(SafeFormat(_(L"Error reading from \"%s\""), {ZName}), Code, SysMsg);
}

void TZipRead::ReadDirectory(const TDirStat& Callback) {
  TZipEndInfo end;
  switch (ReadZipEndInfo(*FStream, end)) {
    case TZipEndStatus::Ok: break;
    case TZipEndStatus::ReadError: RaiseRead(ResultCode(sevError, rsReadFile), LastSysErrorText());
    case TZipEndStatus::Invalid: RaiseRead(ResultCode(sevError, rsInvalidZipFormat), {});
    default: RaiseRead(ResultCode(sevError, rsIllegalZipSignature), {});
  }
  FNumSeg = static_cast<int>(end.LastSegment);
  FCurSeg = FNumSeg;
  FTrailingBytes = end.TrailingBytes;
  FLeadingBytes = end.LeadingBytes;
  // Where the directory and every local header really are: after the bytes
  // before the first record (only an archive of one segment has them).
  const int64_t shift = end.LeadingBytes;
  const int64_t dirStart = end.DirOffset + shift;
  ClearFileList();
  FNames = std::make_shared<TTextArena>();
  int result = 0;
  bool wrongPassword = false;
  std::unique_ptr<TStream> segment;
  // The directory is read through memory in large blocks: its records are
  // a few dozen bytes each, and a system call per field cost more than all
  // the rest of the listing.
  std::unique_ptr<TBufferedReadStream> dir;
  int segIndex = static_cast<int>(end.DirSegment);
  int64_t consumed = 0;
  TServePacer pacer;
  try {
    result = OpenSegmentStream(segIndex, segment);
    if (result == 0) {
      dir = std::make_unique<TBufferedReadStream>(segment ? *segment : *FStream);
      const int64_t dirLimit = segment ? dir->Size() : end.RecordsStart();
      if (!ZipRangeInside(dirStart, segment ? 0 : end.DirSize, dirLimit)) result = rsInvalidZipFormat;
    }
    if (result == 0) {
      dir->SetPosition(dirStart);
      bod = dirStart;
      // As many entries as the directory can hold, when it was checked
      // against the archive above.
      if (!segment) {
        const auto most = static_cast<size_t>(
            std::max<int64_t>(std::min<int64_t>(end.TotalEntries, end.DirSize / TZipCentralRecord::Size), 0));
        FileList.reserve(most);
        FHeaders.reserve(most);
        FChecks.reserve(most);
      }
    }
    TZipCentralEntry entry;
    for (int64_t i = 0; result == 0 && i < end.TotalEntries; ++i) {
      if (dir->Position() >= dir->Size()) {
        dir.reset();
        result = NextSegmentStream(segIndex, segment);
        if (result != 0) break;
        dir = std::make_unique<TBufferedReadStream>(segment ? *segment : *FStream);
      }
      switch (ReadCentralEntry(*dir, entry)) {
        case TZipRecordStatus::Ok: break;
        case TZipRecordStatus::ReadError: result = rsReadFile; break;
        case TZipRecordStatus::BadSignature: result = rsIllegalZipSignature; break;
        default: result = rsInvalidZipFormat; break;
      }
      if (result != 0) break;
      consumed += entry.Record.TotalLength();
      TZipExtraValues& v = entry.Values;
      // The disk comes from the ZIP64 field where the record holds 0xFFFF;
      // a 0xFFFF the field leaves standing is past the last segment of any
      // archive but one of 65,536 segments.
      if (consumed > end.DirSize || v.DiskStart > end.LastSegment) {
        result = rsInvalidZipFormat;
        break;
      }
      if (shift > 0) {
        if (v.Offset > std::numeric_limits<int64_t>::max() - shift) {
          result = rsInvalidZipFormat;
          break;
        }
        v.Offset += shift;
      }
      std::string& name = entry.Name;
      if (Encrypt() && (entry.Record.Flag & ZipFlagEncryptedName) != 0 && v.EncNameField) {
        const TByteBuffer block(entry.Extra.begin() + static_cast<std::ptrdiff_t>(v.EncNamePos),
                                entry.Extra.begin() + static_cast<std::ptrdiff_t>(v.EncNamePos + v.EncNameSize));
        if (Encryption()) Encryption()->SetKeyMode(v.AesField ? v.KeyMode : 0);
        if (!DecryptName(block, name)) wrongPassword = true;
      }
      // The name is turned into text once, into the reader's names.
      const std::wstring_view path = ZipNameToPath(name, entry.Record.Flag, *FNames);
      TEntryCheck check;
      check.Refused = !ZipEntryNameIsSafe(path);
      // Listed without a drive or share ("C:x" as "x"): still refused above.
      const std::wstring_view listed = ExtractFileDrive(path).empty() ? path : FNames->Add(RemoveDrive(path));
      const int index = static_cast<int>(i);
      if (Callback) Callback(index, std::wstring(listed));
      // Time is looked at every few entries only: a look costs more than
      // an entry.
      if ((i & 63) == 0 && (FServeMessages || FOnReadDirStatus) && pacer.Due()) {
        if (FOnReadDirStatus) FOnReadDirStatus(index, std::wstring(listed));
        if (FServeMessages) ProcessPendingMessages();
      }
      // The name stays as text only: its bytes once more per entry cost a
      // heap block each.
      const TPkHeader* const headers = FHeaders.data();
      TPkHeader& header = FHeaders.emplace_back(
          std::string(), TByteBuffer(), static_cast<uint16_t>(entry.DirLength()), entry.Record.TimeStamp,
          entry.Record.Crc, static_cast<uint16_t>(entry.Record.ExternalAttr), entry.Record.VersionNeeded,
          entry.Record.Flag, entry.Record.Method, v.AesField ? v.AesVersion : 0, v.AesField ? v.KeyMode : 0,
          v.AesField ? v.AesMethod : 0, static_cast<uint16_t>(v.DiskStart), v.Offset, v.CSize, v.USize);
      header.IsDir = header.IsDir || TPkHeader::IsFolderName(name);
      header.ListIndex = index;
      // Moved when the headers grew (a split archive reserves no room): the
      // list stays readable while messages are served.
      if (FHeaders.data() != headers) {
        for (size_t k = 0; k < FileList.size(); ++k) FileList[k].Header = &FHeaders[k];
      }
      FileList.push_back({listed, &header});
      FChecks.push_back(check);
    }
  } catch (const Exception& E) {
    dir.reset();
    segment.reset();
    ClearFileList();
    RaiseRead(ResultCode(sevError, rsReadFile), E.Message());
  }
  dir.reset();
  segment.reset();
  // Records the end record does not count would be entries nobody restores.
  if (result == 0 && consumed != end.DirSize) result = rsInvalidZipFormat;
  if (result != 0) {
    ClearFileList();
    RaiseRead(ResultCode(sevError, ResultReason(result)), {});
  }
  // Where each entry's data must end: before the next entry's header in the
  // same segment, and before the directory. Two entries at one place share
  // their data and are both refused.
  // The places are sorted as values of their own: a sort through the
  // headers cost a cache miss per comparison in a big archive.
  struct TPlace {
    uint16_t Segment;
    int64_t Offset;
    size_t Index;
    bool operator<(const TPlace& B) const {
      return Segment != B.Segment ? Segment < B.Segment : Offset != B.Offset ? Offset < B.Offset : Index < B.Index;
    }
  };
  // Most writers list the entries in the order of their data: their places
  // are then taken as they come.
  std::vector<TPlace> order;
  if (!std::is_sorted(FHeaders.begin(), FHeaders.end(), [](const TPkHeader& A, const TPkHeader& B) {
        return A.Segment != B.Segment ? A.Segment < B.Segment : A.Offset < B.Offset;
      })) {
    order.resize(FHeaders.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = {FHeaders[i].Segment, FHeaders[i].Offset, i};
    std::sort(order.begin(), order.end());
  }
  const auto place = [&](size_t k) {
    return order.empty() ? TPlace{FHeaders[k].Segment, FHeaders[k].Offset, k} : order[k];
  };
  for (size_t k = 0; k < FHeaders.size(); ++k) {
    const TPlace h = place(k);
    TEntryCheck& check = FChecks[h.Index];
    if (k + 1 < FHeaders.size()) {
      const TPlace next = place(k + 1);
      if (next.Segment == h.Segment) {
        if (next.Offset == h.Offset) {
          check.Overlap = true;
          FChecks[next.Index].Overlap = true;
        }
        check.Limit = next.Offset;
      }
    }
    // Headers said to lie behind the directory do not move that bound.
    if (h.Segment == end.DirSegment && (check.Limit < 0 || check.Limit > bod)) check.Limit = bod;
  }
  // The list stays, with placeholders where a name could not be decrypted:
  // the caller asks for the password again.
  if (wrongPassword) RaiseRead(ResultCode(sevError, rsDecryptionFailed), {});
}

std::wstring TZipRead::Filename(int Index) const {
  if (Index < 0 || static_cast<size_t>(Index) >= FileList.size()) return {};
  return std::wstring(FileList[static_cast<size_t>(Index)].Name);
}

bool TZipRead::IsEncrypted(int Index) const {
  if (Index < 0 || static_cast<size_t>(Index) >= FileList.size()) return false;
  return (FileList[static_cast<size_t>(Index)].Header->GpFlag & ZipFlagEncrypted) != 0;
}

int TZipRead::IndexOfHeader(const TPkHeader& pkHeader) const {
  // A header of another list, or a copy, is not one of these entries.
  const int index = pkHeader.ListIndex;
  if (index < 0 || static_cast<size_t>(index) >= FileList.size()) return -1;
  return FileList[static_cast<size_t>(index)].Header == &pkHeader ? index : -1;
}

int TZipRead::CollectSegmentData(std::unique_ptr<TStream>& Segment, int Index, int64_t Length,
                                 std::unique_ptr<TStream>& Collected, std::wstring& ErrMsg) {
  if (Length <= MemoryCollectLimit) {
    Collected = std::make_unique<TMemoryStream>();
  } else {
    const std::wstring name = PrefixLongPath(fZipTmpDir + L"zip.tmp");
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      ErrMsg = LastSysErrorText();
      return rsCreateFile;
    }
    Collected = std::make_unique<TTempFileStream>(name, h);
  }
  int64_t missing = Length;
  TStream* stream = Segment.get();
  for (;;) {
    int64_t available = stream->Size() - stream->Position();
    // The directory ends the data in the last segment.
    if (Index == FCurSeg) available = std::min(available, bod - stream->Position());
    const int64_t n = std::min(std::max<int64_t>(available, 0), missing);
    if (n > 0) {
      if (const int r = CopyStreamData(*stream, *Collected, n, false, ErrMsg)) return r;
      missing -= n;
    }
    if (missing == 0) break;
    if (Index >= FCurSeg) return rsInvalidZipFormat;
    if (const int r = NextSegmentStream(Index, Segment)) return r;
    stream = Segment ? Segment.get() : FStream.get();
  }
  Collected->SetPosition(0);
  return 0;
}

int TZipRead::RunEntry(const TPkHeader& pkHeader, TRunMode Mode, const std::wstring& Target, TStream* Dest,
                       std::wstring& ErrMsg, const TFileTimestamps* Stamp, uint16_t StampAttr) {
  ErrMsg.clear();
  const int index = IndexOfHeader(pkHeader);
  TEntryCheck check;
  if (index >= 0) check = FChecks[static_cast<size_t>(index)];
  if (check.Overlap) return rsInvalidZipFormat;
  // Traditional PKWARE encryption, strong encryption and other methods are
  // not read: a clear error instead of garbage.
  const bool encrypted = (pkHeader.GpFlag & ZipFlagEncrypted) != 0;
  if ((pkHeader.GpFlag & (ZipFlagStrongEncryption | ZipFlagCentralEncrypted)) != 0) return rsUnsupportedFormat;
  if (encrypted != (pkHeader.CompMethod == ZipMethodAes)) return rsUnsupportedFormat;
  if (pkHeader.CompMethod != ZipMethodStored && pkHeader.CompMethod != ZipMethodDeflate &&
      pkHeader.CompMethod != ZipMethodAes) {
    return rsUnsupportedFormat;
  }
  if (encrypted && pkHeader.EncMeth != ZipMethodStored && pkHeader.EncMeth != ZipMethodDeflate) {
    return rsUnsupportedFormat;
  }
  if (encrypted && Mode == TRunMode::ToStream) return rsDecryptionFailed;

  std::unique_ptr<TStream> segment;
  if (FNumSeg > 0 && pkHeader.Segment != FCurSeg) {
    if (const int r = OpenSegmentStream(pkHeader.Segment, segment)) return r;
  }
  TStream& source = segment ? *segment : *FStream;
  std::unique_ptr<TStream> collected;
  TZipFileInfo info;
  try {
    const int64_t size = source.Size();
    if (!ZipRangeInside(pkHeader.Offset, static_cast<int64_t>(TZipLocalHeader::Size), size)) return rsInvalidZipFormat;
    source.SetPosition(pkHeader.Offset);
    if (!ReadLocalHeader(source, info)) {
      ErrMsg = LastSysErrorText();
      return rsReadFile;
    }
    if (info.Method != pkHeader.CompMethod || ((info.Flag ^ pkHeader.GpFlag) & ZipFlagEncrypted) != 0) {
      return rsInvalidZipFormat;
    }
    // The central record's values are the ones checked against the archive
    // (they are the only ones with a data descriptor).
    info.Crc = pkHeader.CRC;
    info.CSize = pkHeader.CSize;
    info.USize = pkHeader.USize;
    const int64_t limit = check.Limit >= 0 ? std::min(check.Limit, size) : size;
    if (!ZipRangeInside(source.Position(), info.CSize, limit)) {
      // Only the last entry of an earlier segment may run on into the next.
      if (!segment || check.Limit >= 0) return rsInvalidZipFormat;
      if (const int r = CollectSegmentData(segment, pkHeader.Segment, info.CSize, collected, ErrMsg)) return r;
    }
  } catch (const Exception& E) {
    ErrMsg = E.Message();
    return rsReadFile;
  }
  if (encrypted && Encryption()) Encryption()->SetKeyMode(info.KeyMode);
  TStream& data = collected ? *collected : (segment ? *segment : *FStream);

  std::unique_ptr<TZipReadThread> thread;
  TEncryption* encryption = Encrypt() ? Encryption() : nullptr;
  switch (Mode) {
    case TRunMode::ToFile:
      thread = std::make_unique<TZipReadThread>(data, Target, encryption, info, true, SpeedLimit(), BufferSize(),
                                                FPriority, OnProgress());
      break;
    case TRunMode::ToStream:
      thread = std::make_unique<TZipReadThread>(data, *Dest, nullptr, info, true, SpeedLimit(), BufferSize(), FPriority,
                                                OnProgress());
      break;
    case TRunMode::Compare:
      thread = std::make_unique<TZipCompareThread>(data, Target, encryption, info, true, SpeedLimit(), BufferSize(),
                                                   FPriority, OnProgress());
      break;
  }
  thread->SetTempDir(fZipTmpDir);
  thread->SetAesEntry(pkHeader.EncMeth, pkHeader.EncVers == ZipAesVersion1);
  if (Stamp && Mode == TRunMode::ToFile) thread->SetFileStamp(*Stamp, StampAttr);
  ZipThread = thread.get();
  // An entry that fits one buffer takes less time than a handoff to a
  // thread: it runs here, and the window is served after it. Its key is
  // derived here as well: a few milliseconds at most, once per entry.
  const int64_t largest = std::max(info.USize, info.CSize);
  if (Mode == TRunMode::ToFile && !collected && largest < BufferSize()) {
    thread->FitBuffer(largest);
    thread->RunHere();
    ServeMessagesNow();
  } else if (thread->Start(); WaitForWorker(
                 *thread, [&thread] { return thread->Done(); }, true)) {
    thread->CancelThread();
    WaitForWorker(
        *thread, [&thread] { return thread->Done(); }, false);
  }
  const int code = ResultReason(thread->ErrorCode());
  ErrMsg = thread->SysErrorMsg();
  ZipThread = nullptr;
  thread.reset();
  return code;
}

void TZipRead::ExtractToFile(const TPkHeader& pkHeader, const std::wstring& DestFilename, bool ResetArchiveBit) {
  const int index = IndexOfHeader(pkHeader);
  if (index >= 0 && FChecks[static_cast<size_t>(index)].Refused) {
    throw EZipError(SafeFormat(_(L"Entry name refused: \"%s\""), {FileList[static_cast<size_t>(index)].Name}),
                    ResultCode(sevError, rsInvalidZipFormat), {});
  }
  if (pkHeader.IsDir) {
    if (!XlForceDirectories(DestFilename)) RaiseRead(ResultCode(sevError, rsCreateDirectory), LastSysErrorText());
    return;
  }
  uint16_t attr = pkHeader.Attr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                   FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
  if (ResetArchiveBit) attr &= static_cast<uint16_t>(~FILE_ATTRIBUTE_ARCHIVE);
  // The worker sets time and attributes on the file it wrote. A stored
  // time that is no date (some writers store 0) is not set at all: the
  // file keeps the time it was written at, and the caller may say so. A
  // date the system cannot convert is set by name below, and its failure
  // reported.
  const bool dated = ZipDosTimeIsDate(pkHeader.TimeStamp);
  TFileTimestamps stamp;
  stamp.Valid = dated && DosTimeToUtcFileTime(static_cast<int32_t>(pkHeader.TimeStamp), stamp.LastWriteTime) == 0;
  std::wstring message;
  const int code =
      RunEntry(pkHeader, TRunMode::ToFile, DestFilename, nullptr, message, stamp.Valid ? &stamp : nullptr, attr);
  if (code == rsSetAttributes) {
    // Restored, only its attributes could not be set.
    throw EZipError(SafeFormat(_(L"Error setting attributes of \"%s\""), {DestFilename}),
                    ResultCode(sevWarning, rsSetAttributes), message);
  }
  if (code != 0) {
    FErrorFlag = code == rsWriteFile || code == rsLowDiskSpace;
    RaiseRead(ResultCode(sevError, ResultReason(code)), message);
  }
  if (stamp.Valid) return;
  if (dated) {
    if (const DWORD error = XlSetFileDosTime(DestFilename, static_cast<int32_t>(pkHeader.TimeStamp), false)) {
      throw EZipError(SafeFormat(_(L"Error setting timestamps of \"%s\""), {DestFilename}),
                      ResultCode(sevWarning, rsSetTimestamp), SysErrorText(static_cast<int32_t>(error)));
    }
  }
  // No attribute at all has to be said as "normal": 0 means "no change".
  DWORD error = 0;
  if (attr != 0) {
    error = XlFileSetAttr(DestFilename, attr, false);
  } else if (!SetFileAttributesW(PrefixLongPath(DestFilename).c_str(), FILE_ATTRIBUTE_NORMAL)) {
    error = GetLastError();
  }
  if (error != 0) {
    throw EZipError(SafeFormat(_(L"Error setting attributes of \"%s\""), {DestFilename}),
                    ResultCode(sevWarning, rsSetAttributes), SysErrorText(static_cast<int32_t>(error)));
  }
}

void TZipRead::CheckIndex(int Index) const {
  if (Index < 0 || static_cast<size_t>(Index) >= FileList.size()) RaiseRead(ResultCode(sevError, rsReadFile), {});
  // Only an entry this reader could decrypt asks for the password; others
  // are refused as not supported.
  const TPkHeader& h = *FileList[static_cast<size_t>(Index)].Header;
  if ((h.GpFlag & ZipFlagEncrypted) != 0 && h.CompMethod == ZipMethodAes && h.EncVers != 0 && !Encrypt()) {
    RaiseRead(ResultCode(sevError, rsDecryptionFailed), {});
  }
}

void TZipRead::ExtractToFile(int Index, const std::wstring& DestFilename, bool ResetArchiveBit) {
  if (FileList.empty()) return;
  CheckIndex(Index);
  ExtractToFile(*FileList[static_cast<size_t>(Index)].Header, DestFilename, ResetArchiveBit);
}

bool TZipRead::ExtractToStream(int Index, TStream& sDest) {
  if (Index < 0 || static_cast<size_t>(Index) >= FileList.size()) return false;
  std::wstring message;
  const int code = RunEntry(*FileList[static_cast<size_t>(Index)].Header, TRunMode::ToStream, {}, &sDest, message);
  sDest.SetPosition(0);
  if (code != 0) {
    throw EZipError(SafeFormat(_(L"Error extracting from \"%s\""), {ZName}), ResultCode(sevError, ResultReason(code)),
                    message);
  }
  return true;
}

bool TZipRead::ExtractToStream(const std::wstring& Filename, TStream& sDest) {
  for (size_t i = 0; i < FileList.size(); ++i) {
    if (SameFileName(FileList[i].Name, Filename)) return ExtractToStream(static_cast<int>(i), sDest);
  }
  return false;
}

void TZipRead::CompareToFile(const TPkHeader& pkHeader, const std::wstring& RefFilename) {
  std::wstring message;
  const int code = RunEntry(pkHeader, TRunMode::Compare, RefFilename, nullptr, message);
  if (code != 0) {
    FErrorFlag = code == rsVerifyFailed || code == rsSizeMismatch || code == rsDifferentContent;
    throw EZipError(SafeFormat(_(L"Error comparing file from \"%s\" to \"%s\""), {ZName, ExtractFileName(RefFilename)}),
                    ResultCode(sevError, ResultReason(code)), message);
  }
}

void TZipRead::CompareToFile(int Index, const std::wstring& DestFilename) {
  if (Index < 0 || static_cast<size_t>(Index) >= FileList.size()) return;
  CheckIndex(Index);
  CompareToFile(*FileList[static_cast<size_t>(Index)].Header, DestFilename);
}

void TZipRead::Cancel() {
  if (ZipThread && !ZipThread->Done()) ZipThread->CancelThread();
}

int ReadSingleZipInfo(const std::wstring& FileName, TGzFileInfo& Info) {
  if (!XlFileExists(FileName, true)) return 2;
  const std::unique_ptr<TFileStream> stream = OpenShared(FileName);
  int result = 2;
  Info.UnixTime = static_cast<uint32_t>(std::time(nullptr));
  // The first local header stands after any bytes before the archive (a
  // self-extracting program).
  TZipEndInfo end;
  Info.Count = ReadZipEndInfo(*stream, end) == TZipEndStatus::Ok ? end.TotalEntries : -1;
  TZipFileInfo info;
  if (Info.Count > 0) {
    stream->SetPosition(end.LeadingBytes);
    if (ReadLocalHeader(*stream, info)) {
      Info.Filename = info.Filename;
      Info.UnixTime = static_cast<uint32_t>(DosTimeToUnixTime(static_cast<int32_t>(info.TimeStamp)));
      Info.Encrypted = (info.Flag & ZipFlagEncrypted) != 0;
      Info.CSize = info.CSize;
      Info.USize = info.USize;
      Info.EncMode = info.KeyMode;
      result = Info.Count == 1 && (info.Flag & ZipFlagSingleFile) != 0 ? 0 : 1;
    }
  }
  if (result != 2) Info.Attr = static_cast<uint16_t>(XlFileGetAttr(FileName, true));
  return result;
}

bool ZipHasEncryptedNames(const std::wstring& FileName, int& KeyMode) {
  KeyMode = -1;
  const int last = LastSegmentIndex(FileName);
  const std::unique_ptr<TFileStream> stream = OpenShared(last > 0 ? SegmentFileName(FileName, 0) : FileName);
  try {
    uint8_t marker[4] = {};
    if (stream->Read(marker, 4) != 4 || ZipBytes::Get32(marker) != ZipSplitMarker) {
      // An archive of one file may follow a program's bytes.
      TZipEndInfo end;
      stream->SetPosition(last == 0 && ReadZipEndInfo(*stream, end) == TZipEndStatus::Ok ? end.LeadingBytes : 0);
    }
    TZipFileInfo info;
    if (!ReadLocalHeader(*stream, info)) return false;
    KeyMode = info.KeyMode;
    return (info.Flag & ZipFlagEncryptedName) != 0;
  } catch (const Exception&) {
    return false;
  }
}
