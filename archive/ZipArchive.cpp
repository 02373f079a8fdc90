/*
 * Holds the state shared by the zip reader and writer: the archive file stream, the encryption
 * object and its key mode, segment numbers and progress and time-out handlers. Entry names are
 * encrypted through a memory stream into a byte block and decrypted back into text. Segment access
 * opens earlier segment files by name and reuses FStream for the current one. Long copies run on a
 * worker thread while the calling thread waits in WaitForWorker, serving messages, synchronised
 * calls and the paced progress tick.
 */
#include "archive/ZipArchive.h"

#include <windows.h>

#include <algorithm>
#include <chrono>

#include "archive/CopyThread.h"
#include "archive/ZLibEx.h"
#include "files/XlFileUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinExecute.h"

TPkHeader::TPkHeader(const std::string& Fn, const TByteBuffer& Eb, uint16_t Al, uint32_t Ts, uint32_t Chk, uint16_t AA,
                     uint16_t AV, uint16_t AF, uint16_t AM, uint16_t EV, uint16_t ED, uint16_t EM, uint16_t SM,
                     int64_t Ofs, int64_t CSz, int64_t USz)
    : FName(Fn),
      EBuffer(Eb),
      TimeStamp(Ts),
      CRC(Chk),
      PkVersion(AV),
      GpFlag(AF),
      Attr(AA),
      CompMethod(AM),
      DirLength(Al),
      Segment(SM),
      EncMode(ED),
      EncVers(EV),
      EncMeth(EM),
      Offset(Ofs),
      CSize(CSz),
      USize(USz) {
  // Run after every field is set, since Zip64 and IsDir come from them.
  Derive();
}

// The copy keeps every field, then the new offset may change whether Zip64 is needed, so Derive
// runs again.
TPkHeader::TPkHeader(const TPkHeader& APkHeader, int64_t Ofs) : TPkHeader(APkHeader) {
  EBuffer.clear();
  Offset = Ofs;
  Derive();
}

void TPkHeader::Derive() {
  Zip64 = ZipEntryNeedsZip64(USize, CSize, Offset);
  IsDir = (Attr & FILE_ATTRIBUTE_DIRECTORY) != 0 || IsFolderName(FName);
}

EZipError::EZipError(const std::wstring& ErrString, int ErrCode, const std::wstring& ASysErrMsg)
    : EInOutError(ErrString, ErrCode | opZip), ZipError(ErrCode | opZip), SysErrorMsg(ASysErrMsg) {}

int32_t TZipStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  DWORD n = 0;
  if (!WriteFile(FHandle, Buffer, static_cast<DWORD>(Count), &n, nullptr)) {
    throw EWriteFileStreamError(static_cast<int>(GetLastError()));
  }
  // A short write is returned as a count, not raised.
  return static_cast<int32_t>(n);
}

TZip::TZip(const std::wstring& ZipName, const std::string& Password, int AKeyMode, int ABufSize, uint32_t AMode)
    : fZipTmpDir(GetTempFolder()), ZName(ZipName), FBufferSize(ABufSize < 1 ? 0x80000 : ABufSize) {
  FStream = std::make_unique<TZipStream>(PrefixLongPath(ZipName), AMode);
  // Runs after FBufferSize is set, since the encryption object is sized from it.
  InitEncryption(Password, AKeyMode);
}

TZip::~TZip() {
  // The encryption object goes first; an error raised while the archive file closes is swallowed.
  FEncryption.reset();
  try {
    FStream.reset();
  } catch (...) {
  }
}

void TZip::InitEncryption(const std::string& Password, int AKeyMode) {
  FEncryption.reset();
  FEncrypt = !Password.empty();
  if (!FEncrypt) return;
  FEncryption = std::make_unique<TEncryption>(Password, AKeyMode, FBufferSize);
  // The current handler is passed on here, and SetOnProgress forwards later ones, so the two can
  // be called in either order.
  FEncryption->SetOnProgress(FOnProgress);
  PkExtraCrypt.KeyMode = static_cast<uint8_t>(FEncryption->KeyMode());
}

void TZip::SetOnProgress(TFileProgressEvent Value) {
  FOnProgress = std::move(Value);
  if (FEncryption) FEncryption->SetOnProgress(FOnProgress);
}

void TZip::CopyToZip(TZip& AZip, int64_t SLength) {
  std::wstring message;
  // Copies with the speed limit unless the archive is a temporary one.
  CopyStreamData(*FStream, *AZip.FStream, SLength, SpeedLimit(), message);
}

void TZip::DoProgress(TFileAction AAction, int64_t ACount, bool ASpeedLimit) {
  if (!FOnProgress) return;
  FOnProgress(AAction, ACount, ASpeedLimit);
  // Messages are served after each report so that the window stays responsive during the work.
  ProcessPendingMessages();
}

bool TZip::EncryptName(const std::string& Name, TByteBuffer& Buf) {
  if (Name.empty() || !FEncryption) return false;
  srand(static_cast<unsigned>(GetTickCount64()));
  // rand supplies the random numbers the plain text asks for, seeded just above from the tick
  // count.
  const std::vector<uint8_t> plain = ZipEncNamePlainText(Name, [] { return static_cast<uint32_t>(rand()); });
  if (plain.empty()) return false;
  TMemoryStream source(plain), dest;
  if (!FEncryption->EncryptStream(source, dest, false)) return false;
  Buf = dest.Data();
  return true;
}

bool TZip::DecryptName(const TByteBuffer& Buf, std::string& Name) {
  if (Name.empty() || !FEncryption) return false;
  TMemoryStream source(Buf), dest;
  if (!FEncryption->DecryptStream(source, &dest, static_cast<int64_t>(Buf.size()), false)) return false;
  std::string name;
  if (!ZipNameFromPlainText(dest.Data().data(), dest.Data().size(), name)) return false;
  // Name is replaced only when decryption and parsing both succeed.
  Name = name;
  return true;
}

int TZip::OpenSegmentStream(int Index, std::unique_ptr<TStream>& Stream) {
  // The current segment is not opened again: the caller uses FStream for it.
  if (Index == FCurSeg) return 0;
  Stream.reset();
  try {
    // Opened read-only and exclusively; any failure to open becomes rsNextZipSegment.
    Stream = std::make_unique<TFileStream>(SegmentFileName(ZName, Index), fmOpenRead | fmShareExclusive);
  } catch (const Exception&) {
    return rsNextZipSegment;
  }
  return 0;
}

int TZip::NextSegmentStream(int& Index, std::unique_ptr<TStream>& Stream) {
  Stream.reset();
  // Example with FCurSeg 3: Index 1 becomes 2 and segment 2 is opened; 2 becomes 3 and FStream is
  // rewound; 3 becomes 4 and gives rsNextZipSegment.
  ++Index;
  if (Index > FCurSeg) return rsNextZipSegment;
  if (Index == FCurSeg) {
    FStream->SetPosition(0);
    return 0;
  }
  return OpenSegmentStream(Index, Stream);
}

bool TZip::WaitForWorker(TThread& Worker, const std::function<bool()>& IsDone, bool PollTimeout,
                         const std::function<void()>& Tick) {
  TServePacer pacer;
  while (!IsDone()) {
    // The worker's end, a synchronised call or a message wakes the wait at
    // once: an archive of many small entries must not pay a fixed sleep per
    // entry. The 10 ms are only the step of the time-out query.
    const HANDLE handles[2] = {Worker.Handle(), SyncEvent()};
    // Waits at most 10 ms for the worker's handle or the synchronisation event, or for any
    // message.
    MsgWaitForMultipleObjectsEx(2, handles, 10, QS_ALLINPUT, 0);
    // Runs the calls the worker queued for this thread.
    CheckSynchronize();
    ProcessPendingMessages();
    if (Tick && pacer.Due()) Tick();
    // The time-out ends the wait and returns true without waiting for the worker.
    if (PollTimeout && FOnTimeout && FOnTimeout()) return true;
  }
  // Calls queued before the end still run here, and the worker's last report.
  CheckSynchronize();
  if (Tick) Tick();
  return false;
}

bool TZip::WaitForWorker(TCopyThread& Worker, const std::function<bool()>& IsDone, bool PollTimeout) {
  if (!FProgressPaced) return WaitForWorker(static_cast<TThread&>(Worker), IsDone, PollTimeout);
  // The worker is running already: what it reported before is served
  // through the synchronisation, what follows by the tick.
  Worker.SetProgressPaced(true);
  // The tick hands the worker's latest progress to the handler on this thread.
  return WaitForWorker(static_cast<TThread&>(Worker), IsDone, PollTimeout, [&Worker] { Worker.ServeProgress(); });
}

int TZip::CopyStreamData(TStream& ASource, TStream& ADest, int64_t ALength, bool ASpeedLimit, std::wstring& ErrMsg) {
  TCopyStreamThread thread(ASource, ADest, ALength, true, ASpeedLimit, FBufferSize, FPriority);
  thread.SetOnProgress(FOnProgress);
  thread.Start();
  // The copy's wait never polls OnTimeout.
  WaitForWorker(
      thread, [&thread] { return thread.Done(); }, false);
  ErrMsg = thread.SysErrorMsg();
  // The worker's error code mapped to a result, with its system text in ErrMsg.
  return ResultReason(thread.ErrorCode());
}
