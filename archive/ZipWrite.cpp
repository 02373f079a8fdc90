/*
 * Builds a zip archive in a temporary file beside the target, optionally split into segments of at
 * most fMaxSize bytes, with optional AES encryption and encrypted names. Each Add call writes a
 * local header with zero sizes, runs a TZipWriteThread for the data, rewrites the header with the
 * real CRC and sizes, and records a TPkHeader in FileList; a failure rolls the archive back to the
 * header's segment and offset through CutBack. Splitting renames the full temporary file to a
 * segment name and opens a new one. WriteDirectory writes the central records and end records and
 * moves the temporary file onto the target, setting FCommitted; Verify can then read the entries
 * back. The destructor deletes every piece of an archive that was never committed.
 */
#include "archive/ZipWrite.h"

#include <algorithm>
#include <atomic>

#include "archive/ExtFileTools.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinApiUtils.h"
#include "platform/Gettext.h"

namespace {

// Data of a split entry wait in memory up to this size, in "zip.tmp" above.
constexpr int64_t MemoryCollectLimit = 0x3200000;
// 1980-01-01 00:00, for a time that has no DOS form.
constexpr uint32_t DosTimeMin = 0x00210000;

// Makes the tags of calls within the same tick differ, also across threads.
std::atomic<uint32_t> TempCounter{0};

// A name in the archive's folder that no file has yet.
std::wstring UnusedTempName(const std::wstring& ZipName) {
  // The folder is everything up to the last "\", "/" or ":", so that the temporary file is made on
  // the same volume as the target; without any separator the name is relative.
  const std::wstring full = PrefixLongPath(ZipName);
  const size_t slash = full.find_last_of(L"\\/:");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : full.substr(0, slash + 1);
  for (;;) {
    // Each try mixes the tick count, the process id and a fresh counter value; the loop repeats
    // until the name matches no file.
    const uint32_t tag = static_cast<uint32_t>(GetTickCount64()) ^ (GetCurrentProcessId() << 16) ^
                         (TempCounter.fetch_add(1) * 0x9E3779B1u);
    wchar_t hex[16];
    swprintf(hex, 16, L"%08X", tag);
    const std::wstring name = folder + L"~zw" + hex + L".tmp";
    // A folder that cannot be looked into fails when the file is created.
    if (GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES) return name;
  }
}

// The stream of "zip.tmp", deleted by the system when it is closed.
class TTempFileStream : public TFileStream {
public:
  TTempFileStream(const std::wstring& Name, HANDLE AHandle) : TFileStream(Name, AHandle) {}
};

std::unique_ptr<TStream> MakeCollectStream(const std::wstring& TempDir, int64_t Size, std::wstring& ErrMsg) {
  // Sizes up to MemoryCollectLimit are collected in memory. A larger one goes into "zip.tmp",
  // opened without sharing; CREATE_ALWAYS replaces a leftover file, and on failure a null stream
  // comes back with ErrMsg set.
  if (Size <= MemoryCollectLimit) return std::make_unique<TMemoryStream>();
  const std::wstring name = PrefixLongPath(TempDir + L"zip.tmp");
  const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ErrMsg = LastSysErrorText();
    return nullptr;
  }
  return std::make_unique<TTempFileStream>(name, h);
}

// Stored names separate folders with "/": tools on other systems take a
// backslash for part of the name, and our reader turns either into "\".
std::wstring ZipSeparators(std::wstring Name) {
  std::replace(Name.begin(), Name.end(), L'\\', L'/');
  return Name;
}

// A local time that has no DOS form, for which FileTimeToDosTime gives 0 or less, becomes
// DosTimeMin.
uint32_t NowDosTime() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  const int32_t t = FileTimeToDosTime(ft);
  return t > 0 ? static_cast<uint32_t>(t) : DosTimeMin;
}

uint32_t LocalDosTime(const FILETIME& FT) {
  const int32_t t = FileTimeToLocalDosTime(FT);
  return t > 0 ? static_cast<uint32_t>(t) : DosTimeMin;
}

// The local header as bytes: fixed part, name, extra fields.
std::vector<uint8_t> LocalHeaderBytes(TZipLocalHeader Header, const std::string& Name,
                                      const std::vector<uint8_t>& Extra) {
  // The casts keep only 16 bits, so callers check the name against ZipMaxNameLength before
  // building.
  Header.NameLength = static_cast<uint16_t>(Name.size());
  Header.ExtraLength = static_cast<uint16_t>(Extra.size());
  std::vector<uint8_t> bytes(TZipLocalHeader::Size);
  Header.Encode(bytes.data());
  bytes.insert(bytes.end(), Name.begin(), Name.end());
  bytes.insert(bytes.end(), Extra.begin(), Extra.end());
  return bytes;
}

}  // namespace

TZipWrite::TZipWrite(const std::wstring& ZipName, const std::wstring& BasicDirectory, int64_t AMaxSize,
                     const std::string& Password, int AKeyMode, int ABufSize) try
    : TZip(UnusedTempName(ZipName), Password, AKeyMode, ABufSize, fmCreate) {
  FTempName = PrefixLongPath(ZName);
  ZName = ZipName;
  FBaseDir = AddPathDelimiter(BasicDirectory);
  // A size of 0 or less turns splitting off.
  fMaxSize = AMaxSize > 0 ? AMaxSize : 0;
  if (fMaxSize > 0) {
    uint8_t marker[4];
    // A split archive begins with the split marker; if it cannot be written, the temporary file is
    // closed and deleted before the error is thrown.
    ZipBytes::Put32(marker, ZipSplitMarker);
    try {
      FStream->WriteBuffer(marker, 4);
    } catch (const Exception& E) {
      FStream.reset();
      XlDeleteFile(FTempName, false);
      throw EZipError(SafeFormat(_(L"Error creating \"%s\""), {ZipName}), ResultCode(sevError, rsCreateFile),
                      E.Message());
    }
  }
} catch (const EZipError&) {
  // An EZipError from the body passes through as it is; any other Exception from creating the
  // stream is wrapped in a create error.
  throw;
} catch (const Exception& E) {
  throw EZipError(SafeFormat(_(L"Error creating \"%s\""), {ZipName}), ResultCode(sevError, rsCreateFile), E.Message());
}

TZipWrite::TZipWrite(const std::wstring& ZipName, const std::wstring& BasicDirectory, const std::string& Password,
                     int AKeyMode, int ABufSize)
    : TZipWrite(ZipName, BasicDirectory, 0, Password, AKeyMode, ABufSize) {}

TZipWrite::~TZipWrite() {
  // The entries go before the stream is closed, and a closing error is swallowed, because a
  // destructor must not throw.
  FileList.clear();
  try {
    FStream.reset();
  } catch (...) {
  }
  if (FCommitted) return;
  // An archive that never got its end records is of no use: its pieces go.
  if (!FTempName.empty()) XlDeleteFile(FTempName, false);
  // The segments 0..FCurSeg-1 are the ones already renamed from temporary files.
  for (int i = 0; i < FCurSeg; ++i) XlDeleteFile(SegmentFileName(ZName, i), false);
}

void TZipWrite::SetTempDir(const std::wstring& Value) {
  // An empty or missing folder falls back to the system's temporary folder.
  fZipTmpDir = !Value.empty() && XlDirectoryExists(Value, true) ? AddPathDelimiter(Value) : GetTempFolder();
}

std::wstring TZipWrite::NewTempName() const { return UnusedTempName(ZName); }

// On failure FTempName is left as it was (NewSegment has just cleared it), and FStream stays null,
// so later writes fail through RequireOpen.
int TZipWrite::OpenTemp() {
  const std::wstring name = NewTempName();
  try {
    FStream = std::make_unique<TZipStream>(name, fmCreate);
  } catch (const Exception&) {
    return rsNewZipSegment;
  }
  FTempName = name;
  return 0;
}

void TZipWrite::RequireOpen(const std::wstring& Message, int Code) const {
  // Throws when the archive is closed, for example after a failed segment switch, or when the
  // directory was already written.
  if (!FStream || FDirectoryWritten) throw EZipError(Message, Code, SysErrorText(ERROR_INVALID_HANDLE));
}

bool TZipWrite::CheckSegment(int64_t ASpace) {
  // True only when splitting is on and writing ASpace more bytes would go past fMaxSize: with a
  // limit of 1000, a position of 980 and 30 bytes, 1010 > 1000 asks for a new segment.
  return fMaxSize > 0 && FStream && FStream->Position() + ASpace > fMaxSize;
}

int TZipWrite::NewSegment() {
  if (fMaxSize <= 0) return 0;
  try {
    FStream.reset();
  } catch (...) {
  }
  int result = 0;
  // The free-space test is done only for names that start with a drive letter such as "C:".
  if (ZName.size() >= 2 && ZName[1] == L':') {
    const std::wstring root = ZName.substr(0, 2) + L"\\";
    ULARGE_INTEGER avail{};
    if (GetDiskFreeSpaceExW(root.c_str(), &avail, nullptr, nullptr) &&
        static_cast<uint64_t>(fMaxSize) >= avail.QuadPart && FOnFullDisk && FOnFullDisk()) {
      result = rsLowDiskSpace;
    }
  }
  // The segment index must stay within ZipMaxSegmentIndex.
  if (result == 0 && static_cast<uint32_t>(FCurSeg) + 1 > ZipMaxSegmentIndex) result = rsNewZipSegment;
  if (result == 0) {
    const std::wstring segment = SegmentFileName(ZName, FCurSeg);
    // XlMoveFileEx returns nonzero on error. The closed temporary file becomes segment FCurSeg,
    // and only after that is a new temporary file opened for the next segment.
    if (XlMoveFileEx(FTempName, segment, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0) {
      result = rsNewZipSegment;
    } else {
      FTempName.clear();
      ++FCurSeg;
      result = OpenTemp();
    }
  }
  // FNumSeg follows FCurSeg even after a failure, so the segments already renamed are still
  // counted.
  FNumSeg = FCurSeg;
  return result;
}

// Rolls the archive back to Offset in Segment, dropping everything written after that point. With
// Segment 2 and FCurSeg 4, the temporary file and segment 3 are deleted and segment 2 is renamed
// back into a temporary file. Errors are swallowed.
void TZipWrite::CutBack(int Segment, int64_t Offset) {
  try {
    if (Segment != FCurSeg) {
      FStream.reset();
      if (!FTempName.empty()) XlDeleteFile(FTempName, false);
      for (int i = Segment + 1; i < FCurSeg; ++i) XlDeleteFile(SegmentFileName(ZName, i), false);
      FTempName = NewTempName();
      // If the segment cannot be taken back, FStream stays null and FTempName empty, so the
      // archive counts as closed and the following adds fail.
      if (XlMoveFileEx(SegmentFileName(ZName, Segment), FTempName, 0) != 0) {
        FTempName.clear();
        FCurSeg = FNumSeg = Segment;
        return;
      }
      FCurSeg = FNumSeg = Segment;
      FStream = std::make_unique<TZipStream>(FTempName, fmOpenReadWrite | fmShareExclusive);
    }
    if (!FStream) return;
    // Truncating then positioning makes the next header start exactly where the dropped entry
    // began.
    FStream->SetSize(Offset);
    FStream->SetPosition(Offset);
  } catch (const Exception&) {
  }
}

TZipWrite::TEntryName TZipWrite::MakeName(const std::wstring& FileName) {
  TEntryName n;
  bool utf8 = false;
  // The flag marks a name that ZipEncodeName could only encode as UTF-8.
  n.Stored = ZipEncodeName(ZipSeparators(FileName), utf8);
  if (utf8) n.Flag |= ZipFlagUtf8;
  if (FEncNames && Encrypt()) {
    TByteBuffer block;
    std::vector<uint8_t> probe;
    // The probe checks that the encrypted block fits into an extra field. If encrypting or fitting
    // fails, the plain name is kept without the encrypted-name flag.
    if (EncryptName(n.Stored, block) && AppendEncNameField(probe, block.data(), block.size())) {
      n.Block = std::move(block);
      // The placeholder is numbered by the entry's position, counting from 1.
      n.Stored = ZipPlaceholderName(static_cast<uint32_t>(FileList.size() + 1));
      n.Flag |= ZipFlagEncryptedName;
    }
  }
  return n;
}

int TZipWrite::RunWorker(TZipThread& Worker, std::wstring& ErrMsg) {
  // ZipThread lets Cancel, Suspend and Resume reach the running worker.
  ZipThread = &Worker;
  Worker.Start();
  if (WaitForWorker(Worker, [&Worker] { return Worker.Done(); }, true)) {
    // After a true result from the first wait, the worker is told to cancel and waited for again,
    // so it has finished before ZipThread is cleared and the caller's local worker is destroyed.
    Worker.CancelThread();
    WaitForWorker(Worker, [&Worker] { return Worker.Done(); }, false);
  }
  ZipThread = nullptr;
  ErrMsg = Worker.SysErrorMsg();
  // Once the writer was canceled, the result is a user break whatever the worker returned.
  if (FCanceled) return ResultCode(sevNone, rsUserBreak, opZip);
  return Worker.ErrorCode();
}

// Copies Length bytes into the current segment and as many new segments as needed. With fMaxSize
// 100, position 70 and Length 250: 30 bytes fill the current segment, 100 go into a second, 100
// into a third and the last 20 into a fourth.
int TZipWrite::CopyIntoSegments(TStream& Source, int64_t Length, std::wstring& ErrMsg) {
  int64_t left = Length;
  // Only called when splitting is on; the room can be negative after a header written close to the
  // limit, so it is clamped at 0.
  const int64_t room = std::max<int64_t>(fMaxSize - FStream->Position(), 0);
  if (room >= left) {
    DoProgress(acZipCopy, -left, SpeedLimit());
    return left > 0 ? CopyStreamData(Source, *FStream, left, false, ErrMsg) : 0;
  }
  DoProgress(acZipCopy, -room, SpeedLimit());
  if (room > 0) {
    if (const int r = CopyStreamData(Source, *FStream, room, SpeedLimit(), ErrMsg)) return r;
  }
  left -= room;
  for (;;) {
    if (FCanceled) return rsUserBreak;
    if (const int r = NewSegment()) {
      ErrMsg = LastSysErrorText();
      return r;
    }
    // A new segment starts empty, so the rest fits into it once it is no longer than fMaxSize.
    if (left <= fMaxSize) break;
    DoProgress(acSegmentCopy, -fMaxSize, SpeedLimit());
    if (const int r = CopyStreamData(Source, *FStream, fMaxSize, SpeedLimit(), ErrMsg)) return r;
    left -= fMaxSize;
  }
  DoProgress(acSegmentCopy, -left, SpeedLimit());
  return CopyStreamData(Source, *FStream, left, SpeedLimit(), ErrMsg);
}

// Adds one file under FileName and returns a reason code; the thrown error is left to AddFile.
// ARatio gets the compressed size in thousandths of the uncompressed size, or -1.
int TZipWrite::AddFileData(const std::wstring& SourceName, const std::wstring& FileName,
                           const WIN32_FIND_DATAW& FileData, int& ARatio, bool ACompress, std::wstring& ErrMsg) {
  if (!FStream || FDirectoryWritten) {
    ErrMsg = SysErrorText(ERROR_INVALID_HANDLE);
    return rsWriteFile;
  }
  if (!XlFileExists(SourceName, true)) {
    ErrMsg = SysErrorText(ERROR_FILE_NOT_FOUND);
    return rsFileNotFound;
  }
  const int64_t size = FileDataSize(FileData);
  // Decided from the size found when the folder was listed; it fixes whether the header carries
  // the local ZIP64 field.
  const bool large = ZipIsLargeFile(size);
  const uint32_t time = LocalDosTime(FileData.ftLastWriteTime);
  const TEntryName name = MakeName(FileName);
  // The size limit is checked after a name is encrypted, so it applies to the placeholder then.
  if (name.Stored.empty() || name.Stored.size() > ZipMaxNameLength) {
    ErrMsg = SysErrorText(ERROR_FILENAME_EXCED_RANGE);
    return rsPathTooLong;
  }
  const bool encrypt = Encrypt();
  TZipLocalHeader header;
  header.VersionNeeded = ZipVersionNeeded(encrypt, large);
  header.Flag = name.Flag;
  header.TimeStamp = time;
  TPKExtraEncField aes = PkExtraCrypt;
  if (encrypt) aes.KeyMode = static_cast<uint8_t>(Encryption()->KeyMode());
  // The header as it is after the data: method and AES field follow what
  // the worker did with the data as it found them.
  auto build = [&](uint32_t Crc, int64_t CSize, int64_t USize) {
    TZipLocalHeader h = header;
    std::vector<uint8_t> extra;
    if (encrypt) {
      h.Flag |= ZipFlagEncrypted;
      h.Method = ZipMethodAes;
      aes.Version = ZipAesVersionFor(USize);
      aes.Method = USize > 0 ? ZipMethodDeflate : ZipMethodStored;
      h.Crc = aes.Version == ZipAesVersion2 ? 0 : Crc;
    } else {
      h.Method = USize > 0 && ACompress ? ZipMethodDeflate : ZipMethodStored;
      if (h.Method == ZipMethodDeflate) h.Flag |= ZipFlagDeflateOption;
      h.Crc = Crc;
    }
    if (large) {
      AppendLocalZip64Field(extra, static_cast<uint64_t>(USize), static_cast<uint64_t>(CSize));
      h.CSize = h.USize = ZipMax32;
    } else {
      h.CSize = static_cast<uint32_t>(CSize);
      h.USize = static_cast<uint32_t>(USize);
    }
    if (encrypt) AppendAesField(extra, aes);
    if ((h.Flag & ZipFlagEncryptedName) != 0) AppendEncNameField(extra, name.Block.data(), name.Block.size());
    header = h;
    return LocalHeaderBytes(h, name.Stored, extra);
  };
  // Written first with zeros, but already with the method the data will
  // most likely get, so that the header length is final.
  const std::vector<uint8_t> first = build(0, 0, size);
  // Undoes the flags that build put into header, so that the second call starts again from the
  // name's flags alone.
  header.Flag = name.Flag;
  // The header is never split across segments: it goes into a new segment when it would pass the
  // limit.
  if (CheckSegment(static_cast<int64_t>(first.size()))) {
    if (const int r = NewSegment()) {
      ErrMsg = LastSysErrorText();
      return r;
    }
  }
  const int segment = FCurSeg;
  int64_t offset = 0;
  try {
    offset = FStream->Position();
    FStream->WriteBuffer(first.data(), static_cast<int64_t>(first.size()));
  } catch (const Exception& E) {
    ErrMsg = E.Message();
    CutBack(segment, offset);
    return rsWriteFile;
  }

  int code = 0;
  uint32_t crc = 0;
  int64_t uSize = 0, cSize = 0;
  std::unique_ptr<TStream> pending;  // data still to go into the segments
  TEncryption* crypt = encrypt ? Encryption() : nullptr;
  // Encrypted entries always go through the compressing worker; build then chooses deflate inside
  // AES for any nonempty file.
  const bool compress = encrypt || ACompress;
  // Runs a worker to its end and takes its result, CRC and sizes.
  const auto run = [&](TZipWriteThread& Worker) {
    Worker.SetTempDir(fZipTmpDir);
    code = ResultReason(RunWorker(Worker, ErrMsg));
    crc = Worker.Crc();
    uSize = Worker.UncompressedSize();
    cSize = Worker.CompressedSize();
  };
  // Without splitting, the worker writes the data straight after the header into FStream.
  if (fMaxSize <= 0) {
    TZipWriteThread worker(SourceName, crypt, FStream.get(), compress, true, SpeedLimit(), BufferSize(), FPriority,
                           OnProgress());
    run(worker);
  } else if (compress) {
    pending = MakeCollectStream(fZipTmpDir, size, ErrMsg);
    if (!pending) {
      code = rsCreateFile;
    } else {
      TZipWriteThread worker(SourceName, crypt, pending.get(), true, true, false, BufferSize(), FPriority,
                             OnProgress());
      run(worker);
    }
  } else {
    // Stored data with splitting are read twice: first only for the CRC and size, then the file is
    // opened again and copied as it is.
    TZipWriteThread worker(SourceName, nullptr, nullptr, false, true, false, BufferSize(), FPriority, OnProgress());
    run(worker);
    cSize = uSize;
    if (code == 0) {
      try {
        pending = std::make_unique<TFileStream>(PrefixLongPath(SourceName), fmOpenRead | fmShareDenyNone);
      } catch (const Exception& E) {
        ErrMsg = E.Message();
        code = rsOpenFile;
      }
    }
  }
  // A header without the local ZIP64 field cannot carry a file that grew
  // past its 32-bit fields while it was read.
  if (code == 0 && !large && (ZipNeedsZip64Value(uSize) || ZipNeedsZip64Value(cSize))) {
    ErrMsg.clear();
    code = rsSizeMismatch;
  }
  if (code == 0) {
    try {
      // In split mode the final header is written before CopyIntoSegments, while FStream is still
      // the segment that holds it. A different length would overwrite data, so it is refused.
      const std::vector<uint8_t> final = build(crc, cSize, uSize);
      if (final.size() != first.size()) throw EWriteError(_(L"Stream write error"));
      FStream->SetPosition(offset);
      FStream->WriteBuffer(final.data(), static_cast<int64_t>(final.size()));
      // Writing goes on after the entry: at the end of the data in direct mode, or at the end of
      // the header in split mode.
      FStream->Seek(0, soEnd);
    } catch (const Exception& E) {
      ErrMsg = E.Message();
      code = rsWriteFile;
    }
  }
  if (code == 0 && pending) {
    try {
      pending->SetPosition(0);
      // cSize bytes are copied, which is the whole collect stream or, for stored data, the length
      // of the file that was read for the CRC.
      code = CopyIntoSegments(*pending, cSize, ErrMsg);
    } catch (const Exception& E) {
      ErrMsg = E.Message();
      code = rsReadFile;
    }
  }
  pending.reset();
  // A cancel that came after the worker finished still drops the entry.
  if (code == 0 && FCanceled) code = rsUserBreak;
  if (code != 0) {
    // After rsLowDiskSpace or rsNewZipSegment from a new segment the archive
    // is closed; a disk that filled up under the entry's data leaves it
    // open, and the part of the entry that was written must go.
    if ((code != rsLowDiskSpace && code != rsNewZipSegment) || FStream) CutBack(segment, offset);
    return code;
  }
  if (header.Method == ZipMethodDeflate || (encrypt && aes.Method == ZipMethodDeflate)) {
    // The ratio is rounded to the nearest thousandth: cSize 500 and uSize 2000 give (500000 +
    // 1000) / 2000 = 250. A ratio of 1000 or more, meaning no gain, gives -1.
    const int64_t ratio = uSize > 0 ? (cSize * 1000 + uSize / 2) / uSize : 1000;
    ARatio = ratio < 1000 ? static_cast<int>(ratio) : -1;
  } else {
    ARatio = -1;
  }
  // The current attributes are preferred, and those from the folder listing are used when they
  // cannot be read; FResetArchive keeps the archive bit out of the entry.
  int32_t attr = XlFileGetAttr(SourceName, true);
  if (attr < 0) attr = static_cast<int32_t>(FileData.dwFileAttributes);
  if (FResetArchive) attr &= ~FILE_ATTRIBUTE_ARCHIVE;
  auto entry = std::make_unique<TPkHeader>(
      name.Stored, name.Block, 0, time, crc, static_cast<uint16_t>(attr), header.VersionNeeded, header.Flag,
      header.Method, encrypt ? aes.Version : 0, encrypt ? aes.KeyMode : 0, encrypt ? aes.Method : 0,
      static_cast<uint16_t>(segment), offset, cSize, uSize);
  FileList.push_back({FileName, std::move(entry)});
  return 0;
}

void TZipWrite::AddFile(const std::wstring& SourceName, const std::wstring& FileName, WIN32_FIND_DATAW& FileData,
                        int& ARatio, bool ACompress) {
  std::wstring message;
  const int code = AddFileData(SourceName, FileName, FileData, ARatio, ACompress, message);
  if (code == 0) return;
  // FErrorFlag is set only for failures in writing the archive or low disk space, not for a
  // problem with the source file.
  FErrorFlag = code == rsWriteFile || code == rsLowDiskSpace;
  throw EZipError(SafeFormat(_(L"Error adding file to \"%s\""), {ZName}), ResultCode(sevError, ResultReason(code)),
                  message);
}

namespace {

std::wstring RelativeName(const std::wstring& Base, const std::wstring& Path) {
  return Base.empty() ? Path : MakeRelativePath(Base, Path);
}

}  // namespace

void TZipWrite::AddFile(const std::wstring& SourceName, const std::wstring& FileName, int& ARatio, bool ACompress) {
  WIN32_FIND_DATAW data{};
  int code = 0;
  std::wstring message;
  if (!XlFileExists(SourceName, true)) {
    code = ResultCode(sevError, rsFileNotFound);
    message = SysErrorText(ERROR_FILE_NOT_FOUND);
  } else if (!XlFindFileData(SourceName, data)) {
    code = ResultCode(sevError, rsReadFile);
    message = LastSysErrorText();
  }
  if (code != 0) {
    // The archive was not touched, so the error flag is cleared.
    FErrorFlag = false;
    throw EZipError(SafeFormat(_(L"Error adding file to \"%s\""), {ZName}), code, message);
  }
  AddFile(SourceName, FileName, data, ARatio, ACompress);
}

void TZipWrite::AddFile(const std::wstring& SourceName, const std::wstring& FileName, bool ACompress) {
  int ratio = -1;
  AddFile(SourceName, FileName, ratio, ACompress);
}

void TZipWrite::AddFile(const std::wstring& SourceName, int& ARatio, bool ACompress) {
  // The name stored in the archive is relative to the base folder, or the full path when no base
  // folder was given.
  AddFile(SourceName, RelativeName(FBaseDir, SourceName), ARatio, ACompress);
}

void TZipWrite::AddFile(const std::wstring& SourceName, bool ACompress) {
  int ratio = -1;
  AddFile(SourceName, ratio, ACompress);
}

void TZipWrite::AddFile(const std::wstring& SourceName, WIN32_FIND_DATAW& FileData, bool ACompress) {
  int ratio = -1;
  AddFile(SourceName, RelativeName(FBaseDir, SourceName), FileData, ratio, ACompress);
}

void TZipWrite::AddFileFrom(const std::wstring& SourceName, const std::wstring& FilePath, WIN32_FIND_DATAW& FileData,
                            int& ARatio, bool ACompress) {
  AddFile(SourceName, RelativeName(FBaseDir, FilePath), FileData, ARatio, ACompress);
}

// Filter holds masks separated by ";". "*.txt;*.doc" searches twice; an empty mask ends the list,
// so "*.txt;;*.doc" only searches "*.txt". Files are always compressed, folders are skipped, and a
// file that fails is added to ErrList instead of stopping the run. Count grows only for files that
// were added.
void TZipWrite::AddFiles(const std::wstring& Directory, const std::wstring& Filter, const std::wstring& SubDir,
                         int& Count, std::vector<std::wstring>* ErrList) {
  size_t start = 0;
  while (start <= Filter.size()) {
    const size_t end = std::min(Filter.find(L';', start), Filter.size());
    const std::wstring mask = Filter.substr(start, end - start);
    if (mask.empty()) break;
    TXlSearchRec search;
    DWORD found = XlFindFirst(JoinPath(Directory, mask),
                              FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY, search);
    while (found == 0) {
      if (IsNotDotDir(search.Name) && (search.Attr & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        try {
          int ratio = -1;
          WIN32_FIND_DATAW data = search.FindData;
          AddFile(JoinPath(Directory, search.Name), JoinPath(SubDir, search.Name), data, ratio, true);
          ++Count;
        } catch (const EZipError& E) {
          if (ErrList) ErrList->push_back(E.Message());
        }
      }
      found = FindNext(search);
    }
    FindClose(search);
    // After the last mask, start becomes Filter.size() + 1, which ends the loop.
    start = end + 1;
  }
}

void TZipWrite::AddDir(const std::wstring& DirName) {
  // One look at the folder gives existence, attributes and time.
  WIN32_FILE_ATTRIBUTE_DATA found{};
  // A missing path, or one that is not a folder, is skipped without an error.
  if (GetFileAttributeData(PrefixLongPath(DirName), found, true) != 0 ||
      (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return;
  }
  std::wstring rel = RelativeName(FBaseDir, DirName);
  while (!rel.empty() && (rel.back() == L'\\' || rel.back() == L'/')) rel.pop_back();
  // The base folder itself has no name of its own and gets no entry.
  if (rel.empty()) return;
  const std::wstring failText = SafeFormat(_(L"Error adding directory to \"%s\""), {ZName});
  RequireOpen(failText, ResultCode(sevError, rsWriteFile));
  const TEntryName name = MakeName(rel);
  if (name.Stored.size() > ZipMaxNameLength) throw EZipError(failText, ResultCode(sevError, rsPathTooLong), {});
  TZipLocalHeader header;
  header.VersionNeeded = Encrypt() ? ZipVersionAes : ZipVersionDefault;
  header.Flag = name.Flag;
  header.Method = ZipMethodStored;
  header.TimeStamp = LocalDosTime(found.ftLastWriteTime);
  std::vector<uint8_t> extra;
  TPKExtraEncField aes = PkExtraCrypt;
  // With encrypted names, the folder gets an AES field with the stored method, and its name block
  // when MakeName encrypted the name.
  if (FEncNames) {
    aes.Version = ZipAesVersion2;
    aes.Method = ZipMethodStored;
    aes.KeyMode = static_cast<uint8_t>(Encryption()->KeyMode());
    AppendAesField(extra, aes);
    if ((name.Flag & ZipFlagEncryptedName) != 0) AppendEncNameField(extra, name.Block.data(), name.Block.size());
  }
  const std::vector<uint8_t> bytes = LocalHeaderBytes(header, name.Stored, extra);
  int code = 0;
  std::wstring message;
  if (CheckSegment(static_cast<int64_t>(bytes.size()))) {
    code = NewSegment();
    if (code != 0) message = LastSysErrorText();
  }
  // Taken after a possible segment switch, so the entry records where its header really is.
  const int segment = FCurSeg;
  int64_t offset = 0;
  if (code == 0) {
    try {
      offset = FStream->Position();
      FStream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    } catch (const Exception& E) {
      message = E.Message();
      code = rsWriteFile;
      // A header cut short would make the archive unreadable.
      CutBack(segment, offset);
    }
  }
  if (code != 0) {
    FErrorFlag = code == rsWriteFile || code == rsLowDiskSpace;
    throw EZipError(failText, ResultCode(sevError, ResultReason(code)), message);
  }
  uint32_t attr = found.dwFileAttributes;
  if (FResetArchive) attr &= ~FILE_ATTRIBUTE_ARCHIVE;
  // A folder entry has no data: its CRC and both sizes are 0.
  auto entry = std::make_unique<TPkHeader>(name.Stored, name.Block, 0, header.TimeStamp, 0,
                                           static_cast<uint16_t>(attr), header.VersionNeeded, header.Flag,
                                           header.Method, FEncNames ? aes.Version : 0, FEncNames ? aes.KeyMode : 0,
                                           0, static_cast<uint16_t>(segment), offset, 0, 0);
  FileList.push_back({rel, std::move(entry)});
}

std::wstring TZipWrite::RemLastDir() {
  // Only a folder entry that is still the last one can be taken back, and only while the archive
  // is open.
  if (FileList.empty() || !FileList.back().Header->IsDir || !FStream || FDirectoryWritten) return {};
  const TPkHeader& h = *FileList.back().Header;
  CutBack(h.Segment, h.Offset);
  std::wstring name = FileList.back().Name;
  FileList.pop_back();
  return name;
}

// Adds a stream without encryption, ZIP64 or Unicode name: the name is stored in the OEM code page
// and the entry is dated now. The worker writes straight after the header, and a failure rolls the
// header back before the error is thrown.
void TZipWrite::AddStream(std::unique_ptr<TStream> ASource, const std::wstring& AName, bool ACompress) {
  const std::wstring failText = SafeFormat(_(L"Error adding stream to \"%s\""), {ZName});
  RequireOpen(failText, ResultCode(sevError, rsWriteFile));
  const std::string stored = ZipOemName(ZipSeparators(AName));
  if (stored.empty() || stored.size() > ZipMaxNameLength) {
    throw EZipError(failText, ResultCode(sevError, rsPathTooLong), {});
  }
  int64_t size = 0;
  try {
    size = ASource->Size();
  } catch (const Exception& E) {
    throw EZipError(failText, ResultCode(sevError, rsReadFile), E.Message());
  }
  TZipLocalHeader header;
  header.TimeStamp = NowDosTime();
  // Each call sets the method, flags, CRC and sizes in header, so after the final call header
  // holds what the entry recorded.
  auto build = [&](uint32_t Crc, int64_t CSize, int64_t USize) {
    header.Method = USize > 0 && ACompress ? ZipMethodDeflate : ZipMethodStored;
    header.Flag = header.Method == ZipMethodDeflate ? ZipFlagDeflateOption : 0;
    header.Crc = Crc;
    header.CSize = static_cast<uint32_t>(CSize);
    header.USize = static_cast<uint32_t>(USize);
    return LocalHeaderBytes(header, stored, {});
  };
  const std::vector<uint8_t> first = build(0, 0, size);
  const int segment = FCurSeg;
  int64_t offset = 0;
  int code = 0;
  std::wstring message;
  try {
    offset = FStream->Position();
    FStream->WriteBuffer(first.data(), static_cast<int64_t>(first.size()));
  } catch (const Exception& E) {
    message = E.Message();
    code = rsWriteFile;
  }
  if (code == 0) {
    // The worker now owns the source and frees it at the end of its run.
    TZipWriteThread worker(std::move(ASource), nullptr, FStream.get(), ACompress, true, SpeedLimit(), BufferSize(),
                           FPriority, OnProgress());
    code = ResultReason(RunWorker(worker, message));
    if (code == 0) {
      // Streams have no ZIP64 field.
      if (ZipNeedsZip64Value(worker.UncompressedSize()) || ZipNeedsZip64Value(worker.CompressedSize())) {
        code = rsSizeMismatch;
      } else {
        try {
          const std::vector<uint8_t> final = build(worker.Crc(), worker.CompressedSize(), worker.UncompressedSize());
          FStream->SetPosition(offset);
          FStream->WriteBuffer(final.data(), static_cast<int64_t>(final.size()));
          FStream->Seek(0, soEnd);
        } catch (const Exception& E) {
          message = E.Message();
          code = rsWriteFile;
        }
      }
    }
    if (code == 0) {
      FileList.push_back({AName, std::make_unique<TPkHeader>(stored, TByteBuffer(), 0, header.TimeStamp,
                                                             worker.Crc(), 0, ZipVersionDefault, header.Flag,
                                                             header.Method, 0, 0, 0, static_cast<uint16_t>(segment),
                                                             offset, worker.CompressedSize(),
                                                             worker.UncompressedSize())});
      return;
    }
  }
  CutBack(segment, offset);
  FErrorFlag = code == rsWriteFile || code == rsLowDiskSpace;
  throw EZipError(failText, ResultCode(sevError, ResultReason(code)), message);
}

void TZipWrite::WriteDirectory() {
  const std::wstring endText = _(L"Error writing end record");
  // Writes a central record for each entry in FileList order, then the end records, and then
  // commits the temporary file to the target name.
  RequireOpen(endText, ResultCode(sevError, rsWriteFile));
  TZipEndValues end;
  end.TotalEntries = static_cast<int64_t>(FileList.size());
  int64_t firstInLast = 0;
  // Every record gets the current key mode, or the default AES field's key mode when nothing is
  // encrypted.
  const uint8_t keyMode = Encrypt() ? static_cast<uint8_t>(Encryption()->KeyMode()) : PkExtraCrypt.KeyMode;
  for (size_t i = 0; i < FileList.size(); ++i) {
    const TPkHeader& h = *FileList[i].Header;
    const std::wstring entryText = SafeFormat(_(L"Error writing directory entry: \"%s\""), {FileList[i].Name});
    try {
      TZipCentralRecord rec;
      rec.VersionMadeBy = rec.VersionNeeded = h.PkVersion;
      rec.Flag = h.GpFlag;
      rec.Method = h.CompMethod;
      rec.TimeStamp = h.TimeStamp;
      // AE-2 entries record no CRC.
      rec.Crc = h.EncMode > 0 && h.EncVers == ZipAesVersion2 ? 0 : h.CRC;
      std::vector<uint8_t> extra;
      // SetCentralValues puts sizes and offsets that do not fit 32 bits into a ZIP64 field in
      // extra.
      SetCentralValues(rec, h.USize, h.CSize, h.Offset, extra);
      if (h.EncMode > 0) {
        TPKExtraEncField aes = PkExtraCrypt;
        aes.Version = h.EncVers;
        aes.Method = h.EncMeth;
        aes.KeyMode = keyMode;
        AppendAesField(extra, aes);
        if ((h.GpFlag & ZipFlagEncryptedName) != 0 &&
            !AppendEncNameField(extra, h.EBuffer.data(), h.EBuffer.size())) {
          throw EWriteError(_(L"Stream write error"));
        }
      }
      // The extra field length must fit its 16-bit field.
      if (extra.size() > ZipMaxExtraLength) throw EWriteError(_(L"Stream write error"));
      rec.NameLength = static_cast<uint16_t>(h.FName.size());
      rec.ExtraLength = static_cast<uint16_t>(extra.size());
      rec.DiskStart = h.Segment;
      rec.ExternalAttr = h.Attr;
      std::vector<uint8_t> bytes(TZipCentralRecord::Size);
      rec.Encode(bytes.data());
      bytes.insert(bytes.end(), h.FName.begin(), h.FName.end());
      bytes.insert(bytes.end(), extra.begin(), extra.end());
      if (CheckSegment(static_cast<int64_t>(bytes.size()))) {
        if (NewSegment() != 0) throw EZipError(entryText, ResultCode(sevError, rsWriteFile), LastSysErrorText());
        // firstInLast keeps the index of the first record in the last segment: with 10 entries and
        // a switch at record 7, DiskEntries becomes 3.
        firstInLast = static_cast<int64_t>(i);
      }
      // The directory starts where its first record went.
      if (i == 0) {
        end.DirOffset = FStream->Position();
        end.DirSegment = static_cast<uint32_t>(FCurSeg);
      }
      FStream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
      end.DirSize += static_cast<int64_t>(bytes.size());
    } catch (const EZipError&) {
      throw;
    } catch (const Exception& E) {
      throw EZipError(entryText, ResultCode(sevError, rsWriteFile), E.Message());
    }
  }
  try {
    if (FileList.empty()) {
      // An empty archive has a directory of length 0 where the stream stands.
      end.DirOffset = FStream->Position();
      end.DirSegment = static_cast<uint32_t>(FCurSeg);
    }
    end.DiskEntries = end.TotalEntries - firstInLast;
    end.EndPosition = FStream->Position();
    end.LastSegment = static_cast<uint32_t>(FCurSeg);
    const std::vector<uint8_t> bytes = BuildZipEndRecords(end);
    FStream->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // The data must be on disk before the temporary file replaces the target.
    if (!FlushFileBuffers(FStream->Handle())) throw EWriteError(LastSysErrorText());
  } catch (const Exception& E) {
    throw EZipError(endText, ResultCode(sevError, rsWriteFile), E.Message());
  }
  FNumSeg = FCurSeg;
  // Complete: now the archive takes the target's place.
  FStream.reset();
  if (const DWORD error =
          XlMoveFileEx(FTempName, ZName, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED | MOVEFILE_WRITE_THROUGH);
      error != 0) {
    throw EZipError(endText, ResultCode(sevError, rsWriteFile), SysErrorText(static_cast<int32_t>(error)));
  }
  FTempName.clear();
  FCommitted = true;
  // No more entries can be added once the directory is written.
  FDirectoryWritten = true;
  try {
    // Reopened read-only for Verify. A failed open leaves FStream null, and VerifyEntry then
    // reports rsOpenFile for entries in the last segment.
    FStream = std::make_unique<TZipStream>(PrefixLongPath(ZName), fmOpenRead | fmShareDenyWrite);
  } catch (const Exception&) {
    FStream.reset();
  }
}

// Reads one written entry back and checks it with a TZipVerifyThread. It returns the reason and
// sets FullCode to the full result code; entries without data, such as folders, pass at once.
int TZipWrite::VerifyEntry(const TPkHeader& Header, std::wstring& ErrMsg, int& FullCode) {
  FullCode = 0;
  if (Header.CSize == 0) return 0;
  std::unique_ptr<TStream> segment;
  if (Header.Segment != FCurSeg) {
    // Entries in earlier segments are read from their segment file; the last segment is FStream,
    // which after WriteDirectory is the final archive.
    segment = std::make_unique<TFileStream>(SegmentFileName(ZName, Header.Segment), fmOpenRead | fmShareExclusive);
  }
  if (!segment && !FStream) {
    FullCode = ResultCode(sevError, rsOpenFile, opZip);
    return rsOpenFile;
  }
  TStream* source = segment ? segment.get() : FStream.get();
  std::unique_ptr<TStream> collected;
  try {
    source->SetPosition(Header.Offset);
    TZipFileInfo info;
    // Reading the local header leaves the stream at the first data byte.
    if (!ReadLocalHeader(*source, info)) {
      ErrMsg = LastSysErrorText();
      FullCode = ResultCode(sevError, rsReadFile, opZip);
      return rsReadFile;
    }
    // When the data run past the end of this file, they go on in the following segments and are
    // collected into one stream first.
    if (!ZipRangeInside(source->Position(), Header.CSize, source->Size())) {
      collected = MakeCollectStream(fZipTmpDir, Header.CSize, ErrMsg);
      if (!collected) {
        FullCode = ResultCode(sevError, rsCreateFile, opZip);
        return rsCreateFile;
      }
      DoProgress(acCopy, -Header.CSize, false);
      int index = Header.Segment;
      int64_t missing = Header.CSize;
      for (;;) {
        const int64_t n = std::min(std::max<int64_t>(source->Size() - source->Position(), 0), missing);
        if (n > 0) {
          if (const int r = CopyStreamData(*source, *collected, n, false, ErrMsg)) {
            FullCode = ResultCode(sevError, ResultReason(r), opZip);
            return r;
          }
          missing -= n;
        }
        if (missing == 0) break;
        if (const int r = NextSegmentStream(index, segment)) {
          FullCode = ResultCode(sevError, ResultReason(r), opZip);
          return r;
        }
        // When NextSegmentStream leaves segment empty, the next piece is the last segment, which
        // is FStream.
        source = segment ? segment.get() : FStream.get();
      }
      collected->SetPosition(0);
      source = collected.get();
    }
  } catch (const Exception& E) {
    ErrMsg = E.Message();
    FullCode = ResultCode(sevError, rsReadFile, opZip);
    return rsReadFile;
  }
  TEncryption* crypt = nullptr;
  if (Header.CompMethod == ZipMethodAes) {
    crypt = Encryption();
    if (!crypt) {
      FullCode = ResultCode(sevError, rsDecryptionFailed, opZip);
      return rsDecryptionFailed;
    }
    // The key mode follows each entry's own header.
    crypt->SetKeyMode(Header.EncMode);
  }
  TZipVerifyThread worker(crypt, Header.CRC, *source, Header.CSize, Header.USize,
                          Header.CompMethod != ZipMethodStored, true, SpeedLimit(), BufferSize(), FPriority,
                          OnProgress());
  FullCode = RunWorker(worker, ErrMsg);
  return ResultReason(FullCode);
}

void TZipWrite::Verify() {
  const int64_t count = static_cast<int64_t>(FileList.size());
  // The negative count announces the total number of entries; the loop below then reports each
  // index.
  if (FOnVerifyProgress) FOnVerifyProgress(acZipVerify, -count, !IsTemp());
  // The entry workers report no byte progress of their own.
  SetOnProgress(nullptr);
  // A cancel stops the check without an error.
  for (size_t i = 0; i < FileList.size() && !FCanceled; ++i) {
    if (FOnVerifyProgress) FOnVerifyProgress(acZipVerify, static_cast<int64_t>(i), !IsTemp());
    std::wstring message;
    int full = 0;
    try {
      VerifyEntry(*FileList[i].Header, message, full);
    } catch (const Exception& E) {
      message = E.Message();
      full = ResultCode(sevError, rsOpenFile, opZip);
    }
    if (full != 0) {
      throw EZipError(SafeFormat(_(L"Error verifying \"%s\""), {FileList[i].Name}), full, message);
    }
  }
}

// Deletes every piece written so far: the segments, plus the final archive or the temporary file.
// The writer then counts as committed and closed, so the destructor deletes nothing more.
void TZipWrite::DeleteZipFile() {
  try {
    FStream.reset();
  } catch (...) {
  }
  for (int i = 0; i < FCurSeg; ++i) {
    const std::wstring name = SegmentFileName(ZName, i);
    if (const DWORD e = XlDeleteExistingFile(name, false)) {
      throw EZipError(_(L"Error deleting file") + L": " + name, ResultCode(sevError, rsDeleteFile),
                      SysErrorText(static_cast<int32_t>(e)));
    }
  }
  const std::wstring name = FCommitted ? ZName : FTempName;
  if (!name.empty()) {
    if (const DWORD e = XlDeleteFile(name, false)) {
      throw EZipError(_(L"Error deleting file") + L": " + name, ResultCode(sevError, rsDeleteFile),
                      SysErrorText(static_cast<int32_t>(e)));
    }
  }
  FTempName.clear();
  FCurSeg = 0;
  FCommitted = true;
  FDirectoryWritten = true;
}

// Renames each segment to the matching segment name of NewName, then the main file. The writer
// then counts as committed, with the new name, so the destructor does not delete the renamed
// files.
void TZipWrite::RenameZipFile(const std::wstring& NewName) {
  try {
    FStream.reset();
  } catch (...) {
  }
  for (int i = 0; i < FCurSeg; ++i) {
    const std::wstring name = SegmentFileName(ZName, i);
    if (const DWORD e = XlRenameFile(name, SegmentFileName(NewName, i))) {
      throw EZipError(_(L"Error renaming file") + L": " + name, ResultCode(sevError, rsRenameFile),
                      SysErrorText(static_cast<int32_t>(e)));
    }
  }
  const std::wstring name = FCommitted ? ZName : FTempName;
  if (const DWORD e = XlRenameFile(name, NewName)) {
    throw EZipError(_(L"Error renaming file") + L": " + name, ResultCode(sevError, rsRenameFile),
                    SysErrorText(static_cast<int32_t>(e)));
  }
  FTempName.clear();
  ZName = NewName;
  FCommitted = true;
  FDirectoryWritten = true;
}

void TZipWrite::Cancel() {
  if (ZipThread && !ZipThread->Done()) {
    // A paused worker is resumed first, so that it can notice the cancel.
    if (ZipThread->Paused()) ZipThread->SetPaused(false);
    ZipThread->CancelThread();
  }
  // Set even without a running worker, so adds that are in progress and RunWorker see the cancel.
  FCanceled = true;
}

void TZipWrite::Suspend() {
  if (ZipThread && !ZipThread->Done()) ZipThread->SetPaused(true);
}

void TZipWrite::Resume() {
  if (ZipThread && !ZipThread->Done()) ZipThread->SetPaused(false);
}
