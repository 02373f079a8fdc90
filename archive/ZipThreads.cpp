/*
 * Moves the data of one zip entry on a worker thread. On the reading side, Run picks a named file
 * or a given stream as the destination, optionally reads the local header first, and hands off to
 * ExtractData. ExtractData dispatches on encryption and method and checks the output size and CRC
 * against FZipInfo. On the writing side, a worker either compresses and encrypts a source into the
 * archive stream, which it borrows through TBorrowedStream, or, without an archive stream, only
 * reads the source to count its CRC and size. Every run resets the shared counters FCrc, UTotal
 * and FOutLimit before data flow, and callers read them back afterwards.
 */
#include "archive/ZipThreads.h"

#include "archive/WriteBehind.h"
#include "files/XlFileUtils.h"

namespace {

// Used two ways: as the limit handed to MakeScratchStream, and as the compressed size above which
// an AES entry bound for a destination of the worker's own is decrypted and inflated in one pass
// instead of through a scratch copy.
constexpr int64_t MemoryScratchLimit = 1048576;

}  // namespace

TUnZipThread::TUnZipThread(const std::wstring& ASourceName, const std::wstring& ADestName, TEncryption* AEncryption,
                           bool ASuspend, int ABufSize, TThreadPriority APriority)
    : TCopyThread(ASourceName, ADestName, true, ABufSize, APriority) {
  AttachEncryption(AEncryption);
  FErrFlag = opGunzip;
  // Subclasses always pass true here, so that their own fields are set before the thread runs;
  // each of them then starts it once at the end of its own constructor.
  if (!ASuspend) Start();
}

int TUnZipThread::Run() {
  // A failure in opening or extracting releases the streams and returns at once, so
  // FinishFromSource is only reached after a clean extraction.
  int result = OpenStreams();
  if (result == 0) result = ExtractZipEntry(*sSource, *sDest);
  if (result != 0) {
    ReleaseStreams();
    return result;
  }
  return FinishFromSource(false, false, CopyPermissions());
}

TZipReadThread::TZipReadThread(TStream& ZStream, const std::wstring& AFileName, TEncryption* AEncryption,
                               const TZipFileInfo& AZipInfo, bool ASuspend, bool ASpeedLimit, int ABufSize,
                               TThreadPriority APriority, TFileProgressEvent AOnProgress)
    : TUnZipThread(std::wstring(), AFileName, AEncryption, true, ABufSize, APriority),
      FZipInfo(AZipInfo),
      FSpeedLimit(ASpeedLimit),
      FZipSource(&ZStream) {
  // Replaces the opGunzip tag that the base constructor set, so errors from this worker are
  // reported as zip operations.
  FErrFlag = opZip;
  SetOnProgress(std::move(AOnProgress));
  if (!ASuspend) Start();
}

// Into a stream: made as the worker into a file, without a file name,
// suspended, and completed before it starts.
TZipReadThread::TZipReadThread(TStream& ZStream, TStream& ADest, TEncryption* AEncryption, const TZipFileInfo& AZipInfo,
                               bool ASuspend, bool ASpeedLimit, int ABufSize, TThreadPriority APriority,
                               TFileProgressEvent AOnProgress)
    : TZipReadThread(ZStream, std::wstring(), AEncryption, AZipInfo, true, ASpeedLimit, ABufSize, APriority,
                     std::move(AOnProgress)) {
  // Set after the delegated constructor has returned; that constructor was told to stay suspended,
  // so Run cannot yet have seen FDestRef as null.
  FDestRef = &ADest;
  if (!ASuspend) Start();
}

TZipReadThread::TZipReadThread(TStream& ZStream, TStream& ADest, bool ASuspend, bool ASpeedLimit, int ABufSize,
                               TThreadPriority APriority, TFileProgressEvent AOnProgress)
    : TZipReadThread(ZStream, ADest, nullptr, TZipFileInfo(), true, ASpeedLimit, ABufSize, APriority,
                     std::move(AOnProgress)) {
  // The entry info passed on above is empty: the sizes, method and flags come from the local
  // header that Run reads through ReadHeaderIfAsked.
  RdLocalHeader = true;
  if (!ASuspend) Start();
}

// Reading the local header overwrites FZipInfo; without RdLocalHeader the info given to the
// constructor is used as it is.
int TZipReadThread::ReadHeaderIfAsked() {
  if (!RdLocalHeader) return 0;
  if (!ReadLocalHeader(*FZipSource, FZipInfo)) return ResultCode(sevError, rsReadFile);
  // Sizes in a data descriptor are not known here.
  if ((FZipInfo.Flag & ZipFlagDataDescriptor) != 0) return ResultCode(sevError, rsUnsupportedFormat);
  return 0;
}

int TZipReadThread::Run() {
  // A worker made with neither a destination file name nor a destination stream has nothing to
  // write to.
  if (DestName.empty() && !FDestRef) return ResultCode(sevError, rsUndefinedStream);
  if (const int r = ReadHeaderIfAsked()) return r;
  if (!DestName.empty()) {
    // The entry goes to a temporary file, which replaces an existing
    // destination only after the data were checked.
    SetOverwrite(true);
    // FStamp decides whether the time stamp and attributes set through SetFileStamp are applied
    // through the writing handle by FinishFile.
    SetCopyTimeStamp(FStamp);
    SetCopyAttr(FStamp);
    SetCheckTime(false);
    if (const int r = CreateDestination()) return r;
    const int result = ExtractData(*sDest, true);
    if (result != 0) {
      ReleaseStreams();
      return result;
    }
    return FinishFile(false, false, false, FStampTimes, FStampAttr);
  }
  // A stream destination is not the worker's own (OwnDest false), so ExtractData never takes the
  // one-pass path into it: AES data reach it only after they were authenticated in a scratch
  // stream.
  return ExtractData(*FDestRef, false);
}

int TZipReadThread::ExtractDecrypting(TStream& Dest) {
  const TZipFileInfo& info = FZipInfo;
  // The payload is what is left of CSize after the encryption header and trailer. With a 18-byte
  // header and a 10-byte trailer, a CSize of 1000 leaves 972 bytes; a negative result marks a
  // corrupt entry.
  const int64_t dataLength = info.CSize - FCrypting->GetHeaderSize() - FCrypting->GetTrailerSize();
  try {
    // The password is checked before the first byte is written.
    if (dataLength < 0 || !FCrypting->ReadHeader(*FZipSource)) return ResultCode(sevError, rsDecryptionFailed);
  } catch (const Exception& E) {
    FSysErrMsg = E.Message();
    return ResultCode(sevError, rsDecryptionFailed);
  }
  // Stored data inside the encryption must be exactly as long as the uncompressed size.
  if (FAesMethod != ZipMethodDeflate && dataLength != info.USize) return ResultCode(sevError, rsCorruptFile);
  int result = 0;
  bool complete = false;
  if (FAesMethod == ZipMethodDeflate) {
    // Reading, authenticating and decrypting run ahead of inflating and
    // writing; every block passes the authentication code's hash, also the
    // ones after the end of the deflate data.
    TDecryptAhead reader(*FZipSource, dataLength, FBufSize, *FCrypting, true);
    TReadAheadStream plain(reader);
    try {
      // An empty payload skips inflating; UTotal then stays 0 and has to match USize below.
      result = dataLength > 0 ? DecompressData(plain, &Dest, dataLength, false) : 0;
    } catch (const Exception& E) {
      FSysErrMsg = E.Message();
      result = ResultCode(sevError, rsReadFile);
    }
    // Damaged data are told by the authentication code first, as when the
    // entry is decrypted before it is inflated; a cancel does not wait.
    if (result == rsUserBreak) return result;
    // Reading the rest of the blocks lets the reader hash every byte before Failed is asked, even
    // when inflating stopped early.
    plain.Drain();
    std::wstring message;
    complete = !reader.Failed(message);
    if (!complete && !message.empty()) FSysErrMsg = message;
  } else {
    // Stored data: read and authenticated on one thread, decrypted and
    // written here; their CRC only counts for AE-1.
    TDecryptAhead reader(*FZipSource, dataLength, FBufSize, *FCrypting, false);
    try {
      result = WriteBlocks(reader, dataLength, Dest, FAesCrc, acCopy, false);
    } catch (const Exception& E) {
      FSysErrMsg = E.Message();
      result = ResultCode(sevError, rsDecryptionFailed);
    }
    if (result != 0) return result;
    std::wstring message;
    // Only a write of every payload byte counts as complete; a short write fails below as a
    // decryption failure.
    complete = UTotal == dataLength;
    if (!complete && reader.Failed(message) && !message.empty()) FSysErrMsg = message;
  }
  try {
    // The trailer is read only after all data have passed; a false result or an exception fails
    // the entry before an inflate error can be reported.
    if (!complete || !FCrypting->ReadTrailer(*FZipSource)) return ResultCode(sevError, rsDecryptionFailed);
  } catch (const Exception& E) {
    FSysErrMsg = E.Message();
    return ResultCode(sevError, rsDecryptionFailed);
  }
  // Reached only with complete set, so an inflate error is reported here only once the trailer was
  // read.
  if (result != 0) return result;
  if (UTotal != info.USize) return ResultCode(sevError, rsCorruptFile);
  // The CRC is compared only when SetAesEntry asked for it; with AE-2 the header carries no CRC to
  // compare with.
  if (FAesCrc && FCrc != info.Crc) return ResultCode(sevError, rsReadFile);
  return 0;
}

// FOutLimit caps the output at the entry's uncompressed size, so a damaged entry cannot write more
// than USize bytes.
int TZipReadThread::ExtractData(TStream& Dest, bool OwnDest) {
  const TZipFileInfo& info = FZipInfo;
  // Negative sizes can only come from a damaged header and are turned away before any data are
  // read.
  if (info.CSize < 0 || info.USize < 0) return ResultCode(sevError, rsCorruptFile);
  FCrc = 0;
  UTotal = 0;
  FOutLimit = info.USize;
  int result = 0;
  if ((info.Flag & ZipFlagEncrypted) == 0) {
    DoProgress(acUnCompress, -info.USize, FSpeedLimit);
    if (info.Method == ZipMethodDeflate) {
      result = DecompressData(*FZipSource, &Dest, info.CSize, true);
    } else if (info.Method == ZipMethodStored) {
      // A stored entry must have equal sizes: with a CSize of 500 and a USize of 600, 100 bytes
      // would be missing.
      if (info.CSize != info.USize) return ResultCode(sevError, rsCorruptFile);
      result = CopyData(*FZipSource, &Dest, info.USize, true);
    } else {
      return ResultCode(sevError, rsUnsupportedFormat);
    }
    if (result == 0 && UTotal != info.USize) result = ResultCode(sevError, rsCorruptFile);
    if (result == 0 && FCrc != info.Crc) result = ResultCode(sevError, rsReadFile);
    return result;
  }
  // Encrypted entries are accepted only as AES entries whose key mode lies in 1..3.
  if (info.Method != ZipMethodAes || info.KeyMode < 1 || info.KeyMode > 3) {
    return ResultCode(sevError, rsUnsupportedFormat);
  }
  // The inner method comes from SetAesEntry and defaults to deflate.
  if (FAesMethod != ZipMethodStored && FAesMethod != ZipMethodDeflate) return ResultCode(sevError, rsUnsupportedFormat);
  if (!FCrypting) return ResultCode(sevError, rsDecryptionFailed);
  DoProgress(acDecrypt, -info.CSize, FSpeedLimit);
  // Large entries for a destination of our own are decrypted as they are
  // inflated: the data are not written twice.
  if (OwnDest && info.CSize > MemoryScratchLimit) return ExtractDecrypting(Dest);
  // A smaller entry, or one bound for a stream that is not the worker's own, is decrypted whole
  // into scratch first, so Dest only sees data that passed decryption.
  std::unique_ptr<TStream> scratch = MakeScratchStream(info.CSize, MemoryScratchLimit, result);
  if (!scratch) return result;
  switch (FCrypting->DecryptStreamEx(*FZipSource, scratch.get(), info.CSize, true, CancelQuery())) {
    case orOk: break;
    // A cancel returns the plain rsUserBreak, not a ResultCode with an error severity.
    case orUserBreak: return rsUserBreak;
    default: return ResultCode(sevError, rsDecryptionFailed);
  }
  try {
    // The scratch size is the decrypted length, so a stored entry must have exactly USize bytes in
    // it.
    const int64_t size = scratch->Size();
    DoProgress(acUnCompress, -size, FSpeedLimit);
    scratch->SetPosition(0);
    if (FAesMethod == ZipMethodDeflate) {
      result = size > 0 ? DecompressData(*scratch, &Dest, size, false) : 0;
    } else {
      result = size == info.USize ? CopyData(*scratch, &Dest, size, false) : ResultCode(sevError, rsCorruptFile);
    }
  } catch (const Exception& E) {
    FSysErrMsg = E.Message();
    return ResultCode(sevError, rsReadFile);
  }
  if (result == 0 && UTotal != info.USize) result = ResultCode(sevError, rsCorruptFile);
  if (result == 0 && FAesCrc && FCrc != info.Crc) result = ResultCode(sevError, rsReadFile);
  return result;
}

TZipCompareThread::TZipCompareThread(TStream& ZStream, const std::wstring& ARefName, TEncryption* AEncryption,
                                     const TZipFileInfo& AZipInfo, bool ASuspend, bool ASpeedLimit, int ABufSize,
                                     TThreadPriority APriority, TFileProgressEvent AOnProgress)
    : TZipReadThread(ZStream, ARefName, AEncryption, AZipInfo, true, ASpeedLimit, ABufSize, APriority,
                     std::move(AOnProgress)) {
  if (!ASuspend) Start();
}

TZipCompareThread::TZipCompareThread(TStream& ZStream, std::unique_ptr<TStream> ARef, TEncryption* AEncryption,
                                     const TZipFileInfo& AZipInfo, bool ASuspend, bool ASpeedLimit, int ABufSize,
                                     TThreadPriority APriority, TFileProgressEvent AOnProgress)
    : TZipReadThread(ZStream, *ARef, AEncryption, AZipInfo, true, ASpeedLimit, ABufSize, APriority,
                     std::move(AOnProgress)),
      FRef(std::move(ARef)) {
  if (!ASuspend) Start();
}

// Compares one entry with a reference file or stream. The entry is extracted into a scratch
// stream, which counts as the worker's own (OwnDest true), and then compared byte by byte.
int TZipCompareThread::Run() {
  int result = 0;
  if (DestName.empty() && !FRef) return ResultCode(sevError, rsUndefinedStream);
  if (!DestName.empty()) {
    if (!XlFileExists(DestName, true)) {
      SetSysError(ERROR_FILE_NOT_FOUND);
      return ResultCode(sevError, rsFileNotFound);
    }
    try {
      // A reference file given by name is opened here and released at the end of the run.
      FRef = std::make_unique<TFileStream>(DestNameXL, fmOpenRead | fmShareDenyNone);
    } catch (const Exception& E) {
      FSysErrMsg = E.Message();
      return ResultCode(sevError, rsOpenFile);
    }
  }
  result = ReadHeaderIfAsked();
  std::unique_ptr<TStream> extracted;
  // The scratch stream is sized for the uncompressed data. If it cannot be made, result is
  // nonzero, so the lines below never touch a null stream.
  if (result == 0) extracted = MakeScratchStream(FZipInfo.USize, MemoryScratchLimit, result);
  if (result == 0) result = ExtractData(*extracted, true);
  if (result == 0) result = CompareStreams(*extracted, *FRef, FSpeedLimit);
  extracted.reset();
  // Both streams are let go before returning, so the reference file is closed when the worker
  // finishes.
  FRef.reset();
  return result;
}

namespace {

// The archive stream as a worker's destination: the worker's streams are
// owned by it, the archive is not.
class TBorrowedStream : public TStream {
public:
  // Forwards every call to the archive stream. Resetting sDest then destroys only this wrapper and
  // leaves the archive stream open.
  explicit TBorrowedStream(TStream& AStream) : FStream(AStream) {}
  int32_t Read(void* Buffer, int32_t Count) override { return FStream.Read(Buffer, Count); }
  int32_t Write(const void* Buffer, int32_t Count) override { return FStream.Write(Buffer, Count); }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override { return FStream.Seek(Offset, Origin); }
  void SetSize(int64_t NewSize) override { FStream.SetSize(NewSize); }
  int64_t Size() override { return FStream.Size(); }

private:
  TStream& FStream;
};

}  // namespace

// The destination name is empty: the writer's workers never create a file, they write through
// FZip, which may be null.
TZipThread::TZipThread(const std::wstring& ASourceName, TEncryption* AEncryption, TStream* ZStream, bool ASpeedLimit,
                       int ABufSize, TThreadPriority APriority, TFileProgressEvent AOnProgress)
    : TGZipThread(ASourceName, std::wstring(), AEncryption, true, ABufSize, APriority),
      FSpeedLimit(ASpeedLimit),
      FZip(ZStream) {
  FErrFlag = opZip;
  SetOnProgress(std::move(AOnProgress));
}

TZipWriteThread::TZipWriteThread(const std::wstring& AFileName, TEncryption* AEncryption, TStream* ZStream,
                                 bool ACompress, bool ASuspend, bool ASpeedLimit, int ABufSize,
                                 TThreadPriority APriority, TFileProgressEvent AOnProgress)
    : TZipThread(AFileName, AEncryption, ZStream, ASpeedLimit, ABufSize, APriority, std::move(AOnProgress)) {
  FCompress = ACompress;
  if (!ASuspend) Start();
}

TZipWriteThread::TZipWriteThread(std::unique_ptr<TStream> ASource, TEncryption* AEncryption, TStream* ZStream,
                                 bool ACompress, bool ASuspend, bool ASpeedLimit, int ABufSize,
                                 TThreadPriority APriority, TFileProgressEvent AOnProgress)
    : TZipThread(std::wstring(), AEncryption, ZStream, ASpeedLimit, ABufSize, APriority, std::move(AOnProgress)) {
  FCompress = ACompress;
  // The worker takes ownership of the source stream and frees it at the end of Run.
  sSource = std::move(ASource);
  if (!ASuspend) Start();
}

int TZipWriteThread::Run() {
  int result = 0;
  if (!SourceName.empty()) {
    result = OpenSource();
  } else if (!sSource) {
    result = ResultCode(sevError, rsUndefinedStream);
  }
  if (result == 0) {
    if (FZip) {
      // The compressed output goes straight into the archive stream at its current position.
      sDest = std::make_unique<TBorrowedStream>(*FZip);
      result = CompressStream(*sSource, FCompress);
    } else {
      try {
        const int64_t size = sSource->Size();
        DoProgress(acPrepare, -size, false);
        // Without an archive stream the data are only read: CopyData into no stream counts the CRC
        // and UTotal.
        result = CopyData(*sSource, nullptr, size, false);
        // Nothing is compressed in this case, so the compressed size equals the uncompressed size.
        CTotal = UTotal;
      } catch (const Exception& E) {
        FSysErrMsg = E.Message();
        result = ResultCode(sevError, rsReadFile);
      }
    }
  }
  // Releasing both streams here closes a source file opened by name; the archive survives because
  // sDest only wrapped it.
  sDest.reset();
  sSource.reset();
  return result;
}

TZipVerifyThread::TZipVerifyThread(TEncryption* AEncryption, uint32_t ACrc, TStream& ZStream, int64_t ALength,
                                   int64_t USize, bool ACompress, bool ASuspend, bool ASpeedLimit, int ABufSize,
                                   TThreadPriority APriority, TFileProgressEvent AOnProgress)
    : TZipThread(std::wstring(), AEncryption, &ZStream, ASpeedLimit, ABufSize, APriority, std::move(AOnProgress)),
      FLength(ALength),
      FSize(USize),
      FExpectedCrc(ACrc) {
  FCompress = ACompress;
  if (!ASuspend) Start();
}

int TZipVerifyThread::Run() {
  FCrc = 0;
  UTotal = 0;
  if (FCrypting) {
    DoProgress(acVerify, -FLength, FSpeedLimit);
    // An encrypted entry is checked by decrypting it into nothing, which checks the authentication
    // code; its CRC and size are not looked at.
    switch (FCrypting->DecryptStreamEx(*FZip, nullptr, FLength, true, CancelQuery())) {
      case orOk: return 0;
      case orUserBreak: return rsUserBreak;
      default: return ResultCode(sevError, rsVerifyFailed);
    }
  }
  DoProgress(acVerify, -FSize, FSpeedLimit);
  // FOutLimit keeps inflating from producing more than the recorded size.
  FOutLimit = FSize;
  int result = FCompress ? DecompressData(*FZip, nullptr, FLength, true) : CopyData(*FZip, nullptr, FLength, true);
  // A corrupt-data result is turned into a verify failure, so callers see a single reason for a
  // bad entry.
  if (result == ResultCode(sevError, rsCorruptFile)) result = ResultCode(sevError, rsVerifyFailed);
  if (result == 0 && (FCrc != FExpectedCrc || UTotal != FSize)) result = ResultCode(sevError, rsVerifyFailed);
  return result;
}
