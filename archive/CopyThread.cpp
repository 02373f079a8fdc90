#include "archive/CopyThread.h"

#include <objbase.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "archive/ExtFileTools.h"
#include "archive/FilePropUtils.h"
#include "archive/StageClock.h"
#include "archive/WriteBehind.h"
#include "archive/ZipFormat.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinShell.h"
#include "platform/Handles.h"

namespace {

std::wstring FolderOf(const std::wstring& Path) {
  const size_t slash = Path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : Path.substr(0, slash + 1);
}

// A name no other writer picks: the process, the thread, a counter and the
// clock. CREATE_NEW catches the rest.
std::wstring UniqueName(const wchar_t* Prefix) {
  static std::atomic<uint32_t> counter{0};
  const uint64_t mix = (static_cast<uint64_t>(GetCurrentProcessId()) << 40) ^
                       (static_cast<uint64_t>(GetCurrentThreadId()) << 20) ^ GetTickCount64() ^
                       (static_cast<uint64_t>(counter.fetch_add(1)) << 48);
  wchar_t hex[17];
  for (int i = 0; i < 16; ++i) hex[i] = L"0123456789abcdef"[(mix >> (60 - 4 * i)) & 0xF];
  hex[16] = 0;
  return std::wstring(Prefix) + hex + L".tmp";
}

// A worker's pause: the event it waits on before each block is reset while
// paused. Nothing changes once the worker is done.
void SetPauseState(bool Value, bool Done, std::atomic<bool>& Paused, TEvent& Event) {
  if (Done || Value == Paused) return;
  Paused = Value;
  if (Value) {
    Event.ResetEvent();
  } else {
    Event.SetEvent();
  }
}

// A scratch file deleted by the system when its handle closes, also when
// the program dies.
class TScratchFileStream : public TFileStream {
public:
  TScratchFileStream(const std::wstring& Name, HANDLE AHandle) : TFileStream(Name, AHandle) {}
  int32_t Write(const void* Buffer, int32_t Count) override {
    const int32_t n = THandleStream::Write(Buffer, Count);
    if (n != Count) throw EWriteFileStreamError(n == 0 && GetLastError() ? static_cast<int>(GetLastError()) : 112);
    return n;
  }
};

// A source file the caller opened with flags of its own.
class TOpenedFileStream : public TFileStream {
public:
  TOpenedFileStream(const std::wstring& Name, HANDLE AHandle) : TFileStream(Name, AHandle) {}
};

}  // namespace

TWriteFileStream::TWriteFileStream(const std::wstring& AFileName, bool Overwrite, uint32_t WriteMode,
                                   uint16_t ShareMode)
    : TFileStream(AFileName, [&] {
        DWORD share = 0;
        switch (ShareMode & 0xF0) {
          case fmShareDenyWrite: share = FILE_SHARE_READ; break;
          case fmShareDenyRead: share = FILE_SHARE_WRITE; break;
          case fmShareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
          default: share = 0; break;
        }
        const HANDLE h =
            CreateFileW(AFileName.c_str(), GENERIC_WRITE, share, nullptr, Overwrite ? CREATE_ALWAYS : CREATE_NEW,
                        WriteMode | FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) throw EWriteFileStreamError(static_cast<int>(GetLastError()));
        return h;
      }()) {}

int32_t TWriteFileStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  DWORD n = 0;
  if (!WriteFile(FHandle, Buffer, static_cast<DWORD>(Count), &n, nullptr)) {
    throw EWriteFileStreamError(static_cast<int>(GetLastError()));
  }
  // A write that takes fewer bytes without failing has run out of space.
  if (n != static_cast<DWORD>(Count)) throw EWriteFileStreamError(ERROR_DISK_FULL);
  return Count;
}

TCopyThread::TCopyThread(const std::wstring& ASourceName, const std::wstring& ADestName, bool ASuspend, int ABufSize,
                         TThreadPriority APriority)
    : TThread(true),
      SourceName(ASourceName),
      DestName(ADestName),
      SourceNameXL(PrefixLongPath(ASourceName)),
      DestNameXL(ADestName.empty() ? std::wstring() : PrefixLongPath(ADestName)),
      fTmpDir(GetTempFolder()),
      FBufSize(static_cast<uint32_t>(std::max(ABufSize, 1))) {
  SetPriority(APriority);
  if (!ASuspend) Start();
}

TCopyThread::~TCopyThread() {
  if (Started() && !Finished()) {
    FUserBreak.store(true);
    Terminate();
    if (FEvent) FEvent->SetEvent();
    try {
      WaitFor();
    } catch (...) {
      // The thread has ended or cannot be waited for; nothing else to do.
    }
  }
  if (FCrypting) {
    FCrypting->SetOnProgress(nullptr);
    FCrypting->SetPauseGate(nullptr);
  }
}

void TCopyThread::SetTempDir(const std::wstring& Value) {
  if (Value.empty() || !XlDirectoryExists(Value, true)) {
    fTmpDir = GetTempFolder();
  } else {
    fTmpDir = Value.back() == L'\\' ? Value : Value + L'\\';
  }
}

void TCopyThread::SetPaused(bool Value) {
  // Made before the worker can see the flag set.
  if (Value && !FEvent) FEvent = std::make_unique<TEvent>(true);
  if (FEvent) SetPauseState(Value, Done(), FPaused, *FEvent);
}

int TCopyThread::RunHere() {
  FHere = true;
  RunOnCaller();
  return FError;
}

void TCopyThread::FitBuffer(int64_t DataSize) {
  // One byte more: a block that fills the buffer exactly is read as "more
  // to come", which costs another round.
  constexpr int64_t Smallest = 4096;
  FBufSize = static_cast<uint32_t>(std::clamp<int64_t>(DataSize + 1, Smallest, std::max<int64_t>(FBufSize, Smallest)));
}

bool TCopyThread::TakeSource(std::unique_ptr<TFileStream> Source, const TFileData& Data, int64_t DataSize) {
  sSource = std::move(Source);
  SourceFileData = Data;
  if (DataSize < 0 || DataSize >= FBufSize) return false;
  FitBuffer(DataSize);
  return true;
}

void TCopyThread::Execute() {
  int code = 0;
  try {
    // Not zeroed: filling 512 KiB touches every page, which cost more than
    // a millisecond per worker under Wine, more than a small entry's whole
    // work.
    if (!FBuffer) FBuffer = std::make_unique_for_overwrite<uint8_t[]>(FBufSize);
    code = Run();
  } catch (const EThreadReleased&) {
    // The object is being freed: end quietly, it reads nothing any more.
    CloseStreams();
    DiscardDestination();
    FDone.store(true);
    return;
  } catch (const Exception& E) {
    FSysErrMsg = E.Message();
    code = ResultCode(sevError, rsWriteFile);
  } catch (const std::bad_alloc&) {
    SetSysError(ERROR_NOT_ENOUGH_MEMORY);
    code = ResultCode(sevError, rsWriteFile);
  } catch (...) {
    code = ResultCode(sevError, rsWriteFile);
  }
  try {
    Finish(code);
  } catch (...) {
    FError = FErrFlag | (code ? code : ResultCode(sevError, rsWriteFile));
    FDone.store(true);
  }
}

int TCopyThread::Run() { return (FShellCopy & scmCopy) ? ShellCopyFile() : CopyFile(); }

void TCopyThread::Finish(int ErrorCode) {
  // Whatever path led here: nothing stays open, and a temporary
  // destination that was not committed goes.
  CloseStreams();
  DiscardDestination();
  WaitForResume();
  if (FCompress && UTotal > 0) {
    FRatio = static_cast<int>(std::lround(static_cast<double>(CTotal) * 1000.0 / static_cast<double>(UTotal)));
  } else {
    FRatio = 1000;
  }
  if (FSysError != 0) {
    // Win32 codes are kept with their facility; the system's texts are
    // looked up by the bare code.
    const uint32_t facility = (FSysError >> 16) & 0x7FF;
    FSysErrMsg = SysErrorText(static_cast<int32_t>(facility == 7 ? (FSysError & 0xFFFF) : FSysError));
  }
  if (ErrorCode != 0) FError = FErrFlag | ErrorCode;
  FDone.store(true);
}

void TCopyThread::DoProgress(TFileAction Action, int64_t Count, bool SpeedLimit) {
  FProgress.Report(Action, Count, SpeedLimit);
  if (!FOnProgress || (FProgressPaced.load() && !FHere)) return;
  FAction = Action;
  FCount = Count;
  FEnableSpLimit = SpeedLimit;
  Synchronize([this] { FOnProgress(FAction, FCount, FEnableSpLimit); });
}

void TCopyThread::AttachEncryption(TEncryption* AEncryption) {
  FCrypting = AEncryption;
  if (!FCrypting) return;
  FCrypting->ClearPasswordRejected();
  // The worker's own pause: no system call while nothing is paused.
  FCrypting->SetPauseGate([this] { WaitForResume(); });
  FCrypting->SetOnProgress(
      [this](TFileAction Action, int64_t Count, bool SpeedLimit) { DoProgress(Action, Count, SpeedLimit); });
}

TStatusEvent TCopyThread::CancelQuery() {
  return [this] { return FUserBreak.load(); };
}

bool TCopyThread::SetSysError(int Code) {
  if (Code == 0) return false;
  const uint32_t code = static_cast<uint32_t>(Code);
  FSysError = ((code >> 16) & 0x7FF) == 0 ? ((7u << 16) | (code & 0xFFFF)) : code;
  return true;
}

std::unique_ptr<TFileStream> OpenSourceFile(const std::wstring& PathXL, TFileData& Data, DWORD& Error) {
  Error = 0;
  const HANDLE h = CreateFileW(PathXL.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    Error = GetLastError();
    return nullptr;
  }
  std::unique_ptr<TFileStream> stream = std::make_unique<TOpenedFileStream>(PathXL, h);
  if (!GetFileData(h, PathXL, Data)) {
    Error = GetLastError();
    return nullptr;
  }
  return stream;
}

int TCopyThread::OpenSource() {
  if (sSource) return 0;  // handed by the caller
  DWORD error = 0;
  sSource = OpenSourceFile(SourceNameXL, SourceFileData, error);
  if (sSource) return 0;
  SetSysError(static_cast<int>(error));
  return ResultCode(sevError,
                    error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? rsFileNotFound : rsOpenFile);
}

int TCopyThread::CreateDestination() {
  if (DestName.empty()) return ResultCode(sevError, rsCreateFile);
  if (!FOverwrite && XlFileExists(DestName, false)) {
    SetSysError(ERROR_FILE_EXISTS);
    return ResultCode(sevError, rsCreateFile);
  }
  const std::wstring folder = FolderOf(DestNameXL);
  for (int attempt = 0;; ++attempt) {
    const std::wstring temp = folder + UniqueName(L"~cv");
    try {
      sDest = std::make_unique<TWriteFileStream>(temp, false, FWriteMode, fmShareExclusive);
      FTempDestXL = temp;
      return 0;
    } catch (const EWriteFileStreamError& E) {
      if ((E.ErrorCode() == ERROR_FILE_EXISTS || E.ErrorCode() == ERROR_ALREADY_EXISTS) && attempt < 16) continue;
      FSysErrMsg = E.Message();
      return ResultCode(sevError, rsCreateFile);
    }
  }
}

int TCopyThread::CommitDestination() {
  if (FTempDestXL.empty()) return 0;
  const DWORD flags = MOVEFILE_COPY_ALLOWED | (FOverwrite ? MOVEFILE_REPLACE_EXISTING : 0);
  DWORD error = XlMoveFileEx(FTempDestXL, DestNameXL, flags);
  DWORD oldAttr = INVALID_FILE_ATTRIBUTES;
  // Read-only, hidden or system refuse the replacement: the bits go for
  // the move and come back when it fails all the same. Looked at only
  // after a refusal: asking for a file that is not there costs a search
  // through its whole folder.
  if (error == ERROR_ACCESS_DENIED && FOverwrite) {
    oldAttr = GetFileAttributesW(DestNameXL.c_str());
    if (oldAttr != INVALID_FILE_ATTRIBUTES && (oldAttr & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (oldAttr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0) {
      if (!SetFileAttributesW(DestNameXL.c_str(), FILE_ATTRIBUTE_ARCHIVE)) {
        SetSysError(static_cast<int>(GetLastError()));
        return ResultCode(sevError, rsSetAttributes);
      }
      error = XlMoveFileEx(FTempDestXL, DestNameXL, flags);
    } else {
      oldAttr = INVALID_FILE_ATTRIBUTES;
    }
  }
  if (error != 0) {
    if (oldAttr != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(DestNameXL.c_str(), oldAttr);
    SetSysError(static_cast<int>(error));
    return (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) ? ResultCode(sevError, rsCreateFile)
                                                                         : ResultCode(sevError, rsRenameTempFile);
  }
  FTempDestXL.clear();
  return 0;
}

void TCopyThread::DiscardDestination() {
  if (FTempDestXL.empty()) return;
  SetFileAttributesW(FTempDestXL.c_str(), FILE_ATTRIBUTE_NORMAL);
  XlDeleteFile(FTempDestXL, false);
  FTempDestXL.clear();
}

void TCopyThread::CloseStreams() {
  // Streams close without raising; a destination that must be closed
  // cleanly is closed and checked before (FinishFile).
  sSource.reset();
  sDest.reset();
}

void TCopyThread::ReleaseStreams() {
  CloseStreams();
  DiscardDestination();
}

int TCopyThread::OpenStreams() {
  if (const int r = OpenSource()) return r;
  if (DestName.empty()) return ResultCode(sevError, rsCreateFile);
  return CreateDestination();
}

int TCopyThread::CopyData(TStream& Source, TStream* Dest, int64_t Length, bool SpeedLimit) {
  int result = 0;
  while (Length > 0 && result == 0) {
    WaitForResume();
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(FBufSize, Length));
    int32_t c = 0;
    result = ReadBlock(Source, FBuffer.get(), n, n, ResultCode(sevError, rsReadFile), c);
    if (result != 0) break;
    UTotal += c;
    DoProgress(Dest ? acCopy : acPrepare, UTotal, SpeedLimit);
    FCrc = Crc32(FCrc, FBuffer.get(), static_cast<size_t>(c));
    if (Dest) result = WriteBlock(*Dest, FBuffer.get(), c);
    if (result == 0 && FUserBreak.load()) result = rsUserBreak;
    Length -= c;
  }
  CTotal = UTotal;
  return result;
}

int TCopyThread::WriteBlocks(TReadAhead& Reader, int64_t Length, TStream& Dest, bool TakeCrc, TFileAction Action,
                             bool SpeedLimit) {
  int result = 0;
  int64_t written = 0;
  while (written < Length && result == 0) {
    WaitForResume();
    int32_t count = 0;
    uint8_t* block = Reader.Next(count);
    if (!block) break;
    {
      TStageSpan span(stWrite);
      result = WriteToStream(Dest, block, count, FSysErrMsg);
    }
    if (result == 0) {
      if (TakeCrc) {
        TStageSpan span(stCrc);
        FCrc = Crc32(FCrc, block, static_cast<size_t>(count));
      }
      written += count;
      try {
        TStageSpan span(stReport);
        DoProgress(Action, written, SpeedLimit);
      } catch (const Exception& E) {
        FSysErrMsg = E.Message();
        result = ResultCode(sevError, rsWriteFile);
      }
    }
    Reader.Release(block);
    if (result == 0 && FUserBreak.load()) result = rsUserBreak;
  }
  UTotal = written;
  return result;
}

int TCopyThread::CompressData(TStream& Source, TStream& Dest, bool SpeedLimit) {
  int result = 0;
  try {
    TZCompressionStream zip(Dest, FCompLevel, -15);
    for (;;) {
      WaitForResume();
      int32_t c = 0;
      result = ReadBlock(Source, FBuffer.get(), static_cast<int32_t>(FBufSize), 0, ResultCode(sevError, rsReadFile), c);
      if (result != 0) break;
      UTotal += c;
      DoProgress(acCompress, UTotal, SpeedLimit);
      FCrc = Crc32(FCrc, FBuffer.get(), static_cast<size_t>(c));
      zip.WriteBuffer(FBuffer.get(), c);
      if (FUserBreak.load()) {
        result = rsUserBreak;
        break;
      }
      if (static_cast<uint32_t>(c) < FBufSize) break;
    }
    // The end of the compressed data is written here, and checked.
    if (result == 0) zip.Finish();
  } catch (const EWriteFileStreamError& E) {
    FSysErrMsg = E.Message();
    result = WriteErrorCode(E);
  } catch (const EZLibError& E) {
    FSysErrMsg = E.Message();
    result = ResultCode(sevError, rsWriteFile);
  } catch (const EStreamError& E) {
    FSysErrMsg = E.Message();
    result = ResultCode(sevError, rsWriteFile);
  }
  return result;
}

int TCopyThread::DecompressData(TStream& Source, TStream* Dest, int64_t Length, bool SpeedLimit) {
  int result = 0;
  int64_t count = 0;
  // Inflating and writing overlap: while earlier buffers are written (their
  // CRC taken and the progress reported) on the write-behind thread, the
  // next is inflated into another. Errors of a write surface with a later
  // block or at the end. Data that fit into one buffer are written here: a
  // thread would cost more than it saves, and archives hold many small files.
  constexpr int Buffers = TWriteBehind::Depth + 1;
  std::unique_ptr<TWriteBehind> writer;
  uint8_t* buffers[Buffers] = {FBuffer.get()};
  int current = 0;
  try {
    TZDecompressionStream unzip(Source, Length, -15);
    for (;;) {
      WaitForResume();
      uint8_t* buffer = buffers[current];
      int32_t c = 0;
      try {
        TStageSpan span(stInflate);
        c = unzip.Read(buffer, static_cast<int32_t>(FBufSize));
      } catch (const Exception& E) {
        FSysErrMsg = E.Message();
        result = ResultCode(sevError, rsReadFile);
        break;
      }
      if (FOutLimit >= 0 && UTotal + c > FOutLimit) {
        result = ResultCode(sevError, rsCorruptFile);
        break;
      }
      count += c;
      const bool more = static_cast<uint32_t>(c) == FBufSize;
      // Not on the caller's thread: the writing thread reports through it,
      // and it would be waiting for that thread meanwhile. More than the
      // fitted buffer there means the size given was wrong; the blocks
      // are then written here one after the other.
      if (Dest && !writer && more && !FHere) {
        if (!FMoreBuffers) FMoreBuffers = std::make_unique_for_overwrite<uint8_t[]>(FBufSize * (Buffers - 1));
        for (int i = 1; i < Buffers; ++i) buffers[i] = FMoreBuffers.get() + FBufSize * static_cast<size_t>(i - 1);
        // A pause holds the writing thread after its block as well.
        writer = std::make_unique<TWriteBehind>(*Dest, true, FCrc, [this, SpeedLimit](int64_t Written) {
          WaitForResume();
          DoProgress(acUnCompress, Written, SpeedLimit);
        });
      }
      if (writer) {
        result = writer->Put(buffer, c, FSysErrMsg);
        current = (current + 1) % Buffers;
      } else {
        FCrc = Crc32(FCrc, buffer, static_cast<size_t>(c));
        DoProgress(acUnCompress, count, SpeedLimit);
        if (Dest) result = WriteBlock(*Dest, buffer, c);
      }
      if (result != 0) break;
      UTotal += c;
      if (FUserBreak.load()) {
        result = rsUserBreak;
        break;
      }
      if (!more) break;
    }
  } catch (const EZLibError& E) {
    FSysErrMsg = E.Message();
    result = ResultCode(sevError, rsReadFile);
  }
  if (writer) {
    if (result != 0) writer->Abandon();
    std::wstring message;
    const int written = writer->Finish(message);
    if (result == 0 && written != 0) {
      result = written;
      FSysErrMsg = message;
    }
    if (result == 0) FCrc = writer->Crc();
  }
  return result;
}

int TCopyThread::ReadBlock(TStream& Source, uint8_t* Data, int32_t Count, int32_t AtLeast, int Code, int32_t& Got) {
  Got = 0;
  try {
    Got = Source.Read(Data, Count);
  } catch (const Exception& E) {
    FSysErrMsg = E.Message();
    return Code;
  }
  if (Got < AtLeast || Got < 0) {
    SetSysError(static_cast<int>(GetLastError()));
    return Code;
  }
  return 0;
}

int TCopyThread::WriteBlock(TStream& Dest, const uint8_t* Data, int32_t Count) {
  return WriteToStream(Dest, Data, Count, FSysErrMsg);
}

int TCopyThread::DecompressGzBody(TStream& Source, TStream& Dest, bool SpeedLimit) {
  int64_t length = 0;
  try {
    length = Source.Size() - Source.Position() - 8;
  } catch (const Exception& E) {
    FSysErrMsg = E.Message();
    return ResultCode(sevError, rsReadFile);
  }
  // A body of no bytes cannot even hold the end of the deflate data.
  if (length <= 0) return ResultCode(sevError, rsCorruptFile);
  return DecompressData(Source, &Dest, length, SpeedLimit);
}

int TCopyThread::CompareStreams(TStream& Source, TStream& Dest, bool SpeedLimit) {
  int result = 0;
  try {
    const auto second = std::make_unique_for_overwrite<uint8_t[]>(FBufSize);
    const int64_t size = Source.Size();
    DoProgress(acVerify, -size, SpeedLimit);
    if (Dest.Size() != size) return ResultCode(sevError, rsSizeMismatch);
    Source.SetPosition(0);
    Dest.SetPosition(0);
    int64_t remaining = size, count = 0;
    while (remaining > 0 && result == 0) {
      WaitForResume();
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(FBufSize, remaining));
      int32_t c = 0;
      result = ReadBlock(Source, FBuffer.get(), n, n, ResultCode(sevError, rsReadFile), c);
      if (result != 0) break;
      count += n;
      DoProgress(acVerify, count, SpeedLimit);
      result = ReadBlock(Dest, second.get(), n, n, ResultCode(sevError2, rsReadFile), c);
      if (result == 0 && FUserBreak.load()) result = rsUserBreak;
      remaining -= n;
      if (result == 0 && std::memcmp(FBuffer.get(), second.get(), static_cast<size_t>(n)) != 0) {
        result = ResultCode(sevError, rsDifferentContent);
      }
    }
  } catch (const Exception& E) {
    FSysErrMsg = E.Message();
    result = ResultCode(sevError, rsReadFile);
  }
  return result;
}

int TCopyThread::FinishFile(bool ACopyStorage, bool ACopyAltStreams, bool ACopyAcl, const TFileTimestamps& Times,
                            uint16_t Attr) {
  uint16_t attr = Attr;
  if (FResetArchive) attr &= static_cast<uint16_t>(~FILE_ATTRIBUTE_ARCHIVE);
  // Times and attributes go onto the temporary file through the handle
  // that wrote it, in one call, unless streams or the summary are still to
  // be written into it by name afterwards (which would change its time).
  bool timesSet = false;
  auto* file = dynamic_cast<TFileStream*>(sDest.get());
  if (file && !FTempDestXL.empty() && !ACopyAltStreams && !ACopyStorage && (FCopyTimeStamp || FCopyAttr)) {
    timesSet = SetHandleBasicInfo(file->Handle(), FCopyTimeStamp ? &Times : nullptr, FCheckTime, FCopyCrTm,
                                  FCopyAttr ? attr : INVALID_FILE_ATTRIBUTES) == 0;
  }
  // A close the system refuses may have lost written data: the file does
  // not replace the destination then.
  if (file && !file->Close()) {
    SetSysError(static_cast<int>(GetLastError()));
    ReleaseStreams();
    return ResultCode(sevError, rsWriteFile);
  }
  CloseStreams();
  // Streams, summary, permissions and times go onto the finished temporary
  // file; it then takes the destination's place with all of them.
  const std::wstring target = FTempDestXL.empty() ? DestNameXL : FTempDestXL;
  int result = 0;
  if (ACopyAltStreams && SetSysError(static_cast<int>(CopyFileStreams(SourceNameXL, target)))) {
    result = ResultCode(sevWarning, rsCopyAltStreams);
  }
  if (result == 0 && ACopyStorage) result = CopyDocSummary();
  if (result == 0 && ACopyAcl && SetSysError(static_cast<int>(CopyFileSecurity(SourceNameXL, target)))) {
    result = ResultCode(sevWarning, rsCopyPermissions);
  }
  if (result == 0 && FCopyTimeStamp && !timesSet &&
      SetSysError(static_cast<int>(SetFileTimestamps(target, Times, FCheckTime, FCopyCrTm, false)))) {
    result = ResultCode(sevWarning, rsSetTimestamp);
  }
  // A step that only warns (streams, permissions, times) leaves the
  // restored data whole: the file takes the destination's place all the
  // same and the warning is reported; thrown away, the data would be lost
  // behind a mere warning. The attributes are looked at again once the
  // file has taken the destination's place: a rename may set the archive
  // bit again.
  const int warning = result;
  if (result == 0 || ResultSeverity(result) == sevWarning) result = CommitDestination();
  if (result != 0) {
    DiscardDestination();
    return result;
  }
  result = warning;
  if (FCopyAttr) {
    // No attribute at all has to be said as "normal": 0 means "no change".
    const uint16_t wanted = attr != 0 ? attr : FILE_ATTRIBUTE_NORMAL;
    const DWORD present = GetFileAttributesW(DestNameXL.c_str());
    if (present == INVALID_FILE_ATTRIBUTES || static_cast<uint16_t>(present) != wanted) {
      if (!SetFileAttributesW(DestNameXL.c_str(), wanted)) {
        SetSysError(static_cast<int>(GetLastError()));
        result = ResultCode(sevWarning, rsSetAttributes);
      }
    }
  }
  return result;
}

int TCopyThread::FinishFromSource(bool ACopyStorage, bool ACopyAltStreams, bool ACopyAcl) {
  return FinishFile(ACopyStorage, ACopyAltStreams, ACopyAcl, SourceFileData.TimeStamps,
                    static_cast<uint16_t>(SourceFileData.FileAttr));
}

int TCopyThread::CopyDocSummary() {
  const std::wstring target = FTempDestXL.empty() ? DestName : FTempDestXL;
  // Property sets are COM storage: the worker thread joins COM for them.
  const TComInit com(COINIT_MULTITHREADED);
  TFileSummary summary;
  HRESULT hr = ReadFileSummary(SourceName, summary);
  if (SUCCEEDED(hr)) hr = WriteFileSummary(target, summary);
  if (FAILED(hr)) {
    SetSysError(static_cast<int>(hr));
    return ResultCode(sevWarning, rsCopySummary);
  }
  return 0;
}

int TCopyThread::CopyFile() {
  int result = OpenStreams();
  if (result == 0) {
    DoProgress(acCopy, -SourceFileData.FileSize, true);
    result = CopyData(*sSource, sDest.get(), SourceFileData.FileSize, true);
  }
  if (result != 0) {
    ReleaseStreams();
    return result;
  }
  return FinishFromSource(FCopyStorage, FCopyAltStreams, FCopyAcl);
}

int TCopyThread::ShellCopyFile() {
  if (!GetFileData(SourceName, SourceFileData)) {
    SetSysError(static_cast<int>(GetLastError()));
    return ResultCode(sevError, rsFileNotFound);
  }
  if (DestName.empty()) return ResultCode(sevError, rsCreateFile);
  const bool quiet = (FShellCopy & scmQuiet) != 0 || SourceFileData.FileSize < 1048576;
  DoProgress(acCopy, -1, true);
  // The shell's file operation object lives in an apartment of this thread.
  const TComInit com(COINIT_APARTMENTTHREADED);
  int result = 0;
  if (IsVistaOrLater()) {
    const HRESULT hr = FileOpCopy(nullptr, SourceName, DestName, quiet);
    if (FAILED(hr) && SetSysError(static_cast<int>(hr))) result = ResultCode(sevError, rsWriteFile);
  } else {
    const int r = ShFileCopy(nullptr, SourceName, DestName, std::wstring(), quiet);
    if (SetSysError(r)) result = ResultCode(sevError, rsWriteFile);
  }
  if (result == 0 && FCopyTimeStamp && FCopyCrTm &&
      SetSysError(
          static_cast<int>(SetFileTimestamps(DestNameXL, SourceFileData.TimeStamps, FCheckTime, true, false)))) {
    result = ResultCode(sevWarning, rsSetTimestamp);
  }
  return result;
}

std::unique_ptr<TStream> TCopyThread::MakeScratchStream(int64_t Size, int64_t MemoryLimit, int& Error) {
  Error = 0;
  if (Size <= MemoryLimit) return std::make_unique<TMemoryStream>();
  for (int attempt = 0;; ++attempt) {
    const std::wstring name = PrefixLongPath(fTmpDir + UniqueName(L"encrypt"));
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h != INVALID_HANDLE_VALUE) return std::make_unique<TScratchFileStream>(name, h);
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS && attempt < 16) continue;
    SetSysError(static_cast<int>(error));
    Error = ResultCode(sevError, rsCreateFile);
    return nullptr;
  }
}

int TCopyThread::ExtractZipEntry(TStream& Source, TStream& Dest) {
  TZipFileInfo info;
  if (!ReadLocalHeader(Source, info)) return rsIllegalHeader;
  // The header's sizes are all there is to go by (a data descriptor comes
  // too late); the output is bounded by them and must reach them exactly.
  if ((info.Flag & ZipFlagDataDescriptor) != 0) return ResultCode(sevError, rsUnsupportedFormat);
  FOutLimit = info.USize;
  if ((info.Flag & ZipFlagEncrypted) == 0) {
    // Other methods are not supported: a clear error, never a copy of
    // their data.
    if (info.Method != ZipMethodDeflate && info.Method != ZipMethodStored) {
      return ResultCode(sevError, rsUnsupportedFormat);
    }
    if (info.Method == ZipMethodStored && info.CSize != info.USize) return ResultCode(sevError, rsCorruptFile);
    DoProgress(acUnCompress, -info.USize, true);
    int result = info.Method == ZipMethodDeflate ? DecompressData(Source, &Dest, info.CSize, true)
                                                 : CopyData(Source, &Dest, info.USize, true);
    if (result == 0 && UTotal != info.USize) result = ResultCode(sevError, rsCorruptFile);
    if (result == 0 && FCrc != info.Crc) result = ResultCode(sevError, rsReadFile);
    return result;
  }
  // Traditional encryption is no AES entry.
  if (info.Method != ZipMethodAes) return ResultCode(sevError, rsUnsupportedFormat);
  if (!FCrypting) return ResultCode(sevError, rsDecryptionFailed);
  FCrypting->SetKeyMode(info.KeyMode);
  DoProgress(acDecrypt, -info.CSize, true);
  int result = 0;
  std::unique_ptr<TStream> scratch = MakeScratchStream(info.CSize, 1048576, result);
  if (!scratch) return result;
  switch (FCrypting->DecryptStreamEx(Source, scratch.get(), info.CSize, true, CancelQuery())) {
    case orOk: break;
    case orUserBreak: return rsUserBreak;
    default: return ResultCode(sevError, rsDecryptionFailed);
  }
  try {
    const int64_t size = scratch->Size();
    DoProgress(acUnCompress, -size, true);
    scratch->SetPosition(0);
    result = DecompressData(*scratch, &Dest, size, false);
    return result == 0 && UTotal != info.USize ? ResultCode(sevError, rsCorruptFile) : result;
  } catch (const Exception& E) {
    FSysErrMsg = E.Message();
    return ResultCode(sevError, rsReadFile);
  }
}

TCopyStreamThread::TCopyStreamThread(TStream& ASource, TStream& ADest, int64_t ALength, bool ASuspend, bool ASpeedLimit,
                                     int ABufSize, TThreadPriority APriority)
    : TThread(true),
      FLength(ALength),
      FSpeedLimit(ASpeedLimit),
      FBufSize(static_cast<uint32_t>(std::max(ABufSize, 1))),
      FBuffer(std::make_unique_for_overwrite<uint8_t[]>(FBufSize)),
      sSource(ASource),
      sDest(ADest) {
  SetPriority(APriority);
  if (!ASuspend) Start();
}

TCopyStreamThread::~TCopyStreamThread() {
  if (Started() && !Finished()) {
    Terminate();
    FEvent.SetEvent();
    try {
      WaitFor();
    } catch (...) {
    }
  }
}

void TCopyStreamThread::SetPaused(bool Value) { SetPauseState(Value, Done(), FPaused, FEvent); }

void TCopyStreamThread::Execute() {
  int result = 0;
  try {
    while (FLength > 0 && result == 0 && !Terminated()) {
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(FBufSize, FLength));
      FEvent.WaitFor(INFINITE);
      int32_t c = 0;
      try {
        c = sSource.Read(FBuffer.get(), n);
        if (c < n) {
          FSysErrMsg = LastSysErrorText();
          result = rsReadFile;
        }
      } catch (const Exception& E) {
        FSysErrMsg = E.Message();
        result = rsReadFile;
      }
      if (result != 0) break;
      FTotal += c;
      if (FOnSProgress) Synchronize([this] { FOnSProgress(acCopy, FTotal, FSpeedLimit); });
      try {
        if (sDest.Write(FBuffer.get(), c) != c) result = rsLowDiskSpace;
      } catch (const Exception& E) {
        FSysErrMsg = E.Message();
        result = rsWriteFile;
      }
      FLength -= c;
    }
  } catch (const EThreadReleased&) {
    FDone.store(true);
    return;
  } catch (...) {
    if (result == 0) result = rsWriteFile;
  }
  // An early end by Terminate is no success.
  if (result == 0 && FLength > 0) result = rsUserBreak;
  FBuffer.reset();
  FEvent.WaitFor(INFINITE);
  if (result != 0) FError = opCopy | result;
  FDone.store(true);
}
