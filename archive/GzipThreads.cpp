#include "archive/GzipThreads.h"

#include <algorithm>
#include <cstring>

#include "archive/GzFiles.h"
#include "archive/WriteBehind.h"
#include "files/FileUtils.h"
#include "platform/Gettext.h"

namespace {

// gze bodies of at most this much source data are encrypted from memory.
constexpr int64_t GzeMemoryLimit = 52428800;

// The plain text of an AES stream for the inflater: the stored data are
// read, authenticated and decrypted ahead of it (TDecryptAhead), so that
// all of that overlaps inflating.
// The inflater may give back the bytes it read beyond the end of the
// deflate data; in a well-formed body there are none, so they are only
// counted and must not be read again.
class TDecryptingReader : public TStream {
public:
  TDecryptingReader(TStream& Source, TEncryption& Crypt, int64_t DataLength, uint32_t BlockSize)
      : FStart(Source.Position()), FLength(DataLength), FAhead(Source, DataLength, BlockSize, Crypt, true) {}
  ~TDecryptingReader() override { FAhead.Release(FBlock); }

  int32_t Read(void* Buffer, int32_t Count) override {
    if (FUnused > 0) throw EReadError(_(L"Stream read error"));
    if (Count <= 0 || !NextBlock()) return 0;
    const int32_t n = std::min(Count, FBlockCount - FBlockPos);
    std::memcpy(Buffer, FBlock + FBlockPos, static_cast<size_t>(n));
    FBlockPos += n;
    FDone += n;
    return n;
  }
  [[noreturn]] int32_t Write(const void*, int32_t) override { throw EWriteError(_(L"Stream write error")); }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    const int64_t now = FStart + FDone - FUnused;
    const int64_t target = Origin == soBeginning ? Offset : now + Offset;
    if (Origin == soEnd || target > now || target < FStart) throw EStreamError(_(L"This stream cannot seek."));
    FUnused += now - target;
    return target;
  }

  // Runs what is left of the data through the authentication code; false
  // when the source ends first. The count of bytes that were left goes to
  // Extra.
  bool Drain(int64_t& Extra) {
    Extra = FUnused;
    while (NextBlock()) {
      Extra += FBlockCount - FBlockPos;
      FDone += FBlockCount - FBlockPos;
      FBlockPos = FBlockCount;
    }
    std::wstring message;
    return FDone == FLength && !FAhead.Failed(message);
  }

private:
  // A block with bytes left, or false at the end of the data.
  bool NextBlock() {
    if (FBlock && FBlockPos < FBlockCount) return true;
    FAhead.Release(FBlock);
    FBlock = FAhead.Next(FBlockCount);
    FBlockPos = 0;
    return FBlock != nullptr;
  }

  int64_t FStart;
  int64_t FLength;
  TDecryptAhead FAhead;
  uint8_t* FBlock = nullptr;
  int32_t FBlockCount = 0;
  int32_t FBlockPos = 0;
  int64_t FDone = 0;
  int64_t FUnused = 0;
};

// The 8 bytes of a gzip trailer at S's position; raises when they are missing.
void ReadGzTrailer(TStream& S, uint32_t& Crc, uint32_t& ISize) {
  uint8_t t[8];
  S.ReadBuffer(t, 8);
  std::memcpy(&Crc, t, 4);
  std::memcpy(&ISize, t + 4, 4);
}

}  // namespace

TGZipThread::TGZipThread(const std::wstring& ASourceName, const std::wstring& ADestName, TEncryption* AEncryption,
                         bool ASuspend, int ABufSize, TThreadPriority APriority)
    : TCopyThread(ASourceName, ADestName, true, ABufSize, APriority) {
  const size_t slash = ASourceName.find_last_of(L"\\/:");
  FName = slash == std::wstring::npos ? ASourceName : ASourceName.substr(slash + 1);
  FCompress = true;
  FErrFlag = opGzip;
  AttachEncryption(AEncryption);
  if (!ASuspend) Start();
}

int TGZipThread::GzipFile() {
  int result = OpenStreams();
  if (result != 0) {
    ReleaseStreams();
    return result;
  }
  const bool encrypted = FCrypting != nullptr;
  result = WriteGzHeader(*sDest, FName, FileTimeToUnixTime(SourceFileData.TimeStamps.LastWriteTime),
                         encrypted ? FCrypting->KeyMode() : -1, FSysErrMsg);
  int64_t headerEnd = 0;
  std::unique_ptr<TStream> scratch;
  try {
    if (result == 0) headerEnd = sDest->Position();
    if (result == 0 && encrypted) scratch = MakeScratchStream(SourceFileData.FileSize, GzeMemoryLimit, result);
    TStream* target = encrypted ? scratch.get() : sDest.get();
    if (result == 0) {
      DoProgress(acCompress, -SourceFileData.FileSize, true);
      result = CompressData(*sSource, *target, !encrypted);
      if (result == 0 && UTotal != SourceFileData.FileSize) {
        SetSysError(static_cast<int>(GetLastError()));
        result = ResultCode(sevError, rsReadFile);
      }
    }
    if (result == 0 && encrypted) {
      DoProgress(acEncrypt, -scratch->Size(), true);
      scratch->SetPosition(0);
      result = EncryptInto(*scratch);
    }
    if (result == 0) {
      CTotal = sDest->Position() - headerEnd;
      result = WriteGzTrailer(*sDest, encrypted ? 0 : FCrc, CTotal, UTotal, FSysErrMsg);
    }
  } catch (const Exception& E) {
    FSysErrMsg = E.Message();
    if (result == 0) result = ResultCode(sevError, rsWriteFile);
  }
  scratch.reset();
  if (result != 0) {
    ReleaseStreams();
    return result;
  }
  return FinishFromSource(FCopyStorage, FCopyAltStreams, FCopyAcl);
}

int TGZipThread::EncryptInto(TStream& Source) {
  switch (FCrypting->EncryptStreamEx(Source, *sDest, true, CancelQuery())) {
    case orOk: return 0;
    case orUserBreak: return rsUserBreak;
    default: return ResultCode(sevError, rsEncryptionFailed);
  }
}

int TGZipThread::CompressStream(TStream& Source, bool Compress) {
  int result = 0;
  try {
    const int64_t start = sDest->Position();
    const int64_t size = Source.Size();
    if (FCrypting) {
      if (size > 0 && Compress) {
        DoProgress(acCompress, -size, true);
        std::unique_ptr<TStream> scratch = MakeScratchStream(size, GzeMemoryLimit, result);
        if (!scratch) return result;
        result = CompressData(Source, *scratch, false);
        if (result == 0 && size != UTotal) result = ResultCode(sevError, rsReadFile);
        if (result == 0) {
          DoProgress(acEncrypt, -scratch->Size(), true);
          scratch->SetPosition(0);
          result = EncryptInto(*scratch);
        }
      } else {
        UTotal = size;
        DoProgress(acEncrypt, -size, true);
        result = EncryptInto(Source);
      }
    } else {
      if (size > 0 && Compress) {
        DoProgress(acCompress, -size, true);
        result = CompressData(Source, *sDest, true);
      } else {
        DoProgress(acCopy, -size, true);
        result = CopyData(Source, sDest.get(), size, true);
      }
      if (result == 0 && size != UTotal) {
        SetSysError(static_cast<int>(GetLastError()));
        result = ResultCode(sevError, rsReadFile);
      }
    }
    CTotal = sDest->Position() - start;
  } catch (const Exception& E) {
    FSysErrMsg = E.Message();
    if (result == 0) result = ResultCode(sevError, rsWriteFile);
  }
  return result;
}

TGUnZipThread::TGUnZipThread(const std::wstring& ASourceName, const std::wstring& ADestName, TEncryption* AEncryption,
                             bool ASuspend, int ABufSize, TThreadPriority APriority)
    : TCopyThread(ASourceName, ADestName, true, ABufSize, APriority) {
  FErrFlag = opGunzip;
  AttachEncryption(AEncryption);
  if (!ASuspend) Start();
}

void TGUnZipThread::SetHeader(const TGzFileInfo& Header) {
  FHeader = Header;
  FHeaderRead = true;
}

int TGUnZipThread::GunzipFile() {
  int result = OpenSource();
  if (result == 0 && DestName.empty()) result = ResultCode(sevError, rsCreateFile);
  if (result == 0 && !FHeaderRead) {
    result = ReadGzHeader(*sSource, FHeader.Filename, FHeader.UnixTime, FHeader.EncMode, FHeader.CSize, FHeader.USize,
                          &FHeader.USizeExact);
  }
  if (result != 0) return result;
  const uint32_t unixTime = FHeader.UnixTime;
  const int keyMode = FHeader.EncMode;
  const int64_t uSize = FHeader.USize;
  const bool exact = FHeader.USizeExact;
  // Header and password are checked before anything is created.
  if (result == 0 && keyMode >= 0 && !FCrypting) result = ResultCode(sevError, rsDecryptionFailed);
  int64_t size = 0, bodyStart = 0;
  if (result == 0) {
    try {
      size = sSource->Size();
      bodyStart = sSource->Position();
    } catch (const Exception& E) {
      FSysErrMsg = E.Message();
      result = ResultCode(sevError, rsReadFile);
    }
  }
  if (result == 0 && keyMode >= 0) {
    FCrypting->SetKeyMode(keyMode);
    if (size - bodyStart - 8 < FCrypting->GetHeaderSize() + FCrypting->GetTrailerSize()) {
      result = ResultCode(sevError, rsCorruptFile);
    } else if (!FCrypting->ReadHeader(*sSource)) {
      result = ResultCode(sevError, rsDecryptionFailed);
    }
  }
  if (result == 0) result = CreateDestination();
  if (result == 0) {
    DoProgress(acUnCompress, -uSize, true);
    try {
      if (keyMode < 0) {
        // Members follow each other as gzip writes them when files are
        // joined: all of them are restored, each with its own CRC and size.
        if (exact) FOutLimit = uSize;
        for (;;) {
          const int64_t before = UTotal;
          FCrc = 0;
          const int64_t body = size - sSource->Position() - 8;
          result = body > 0 ? DecompressData(*sSource, sDest.get(), body, true) : ResultCode(sevError, rsCorruptFile);
          if (result != 0) break;
          // Each member has its own CRC and size modulo 2^32; the size field
          // of the first one is checked against the whole file below.
          result = CheckGzTrailer(*sSource, FCrc, 0, false, UTotal - before, FSysErrMsg);
          if (result != 0) break;
          const int64_t left = size - sSource->Position();
          if (left == 0) break;
          // What follows is another member, or zeros that pad the file.
          uint8_t next[2] = {};
          const int32_t n = sSource->Read(next, static_cast<int32_t>(std::min<int64_t>(left, 2)));
          if (n == 2 && next[0] == 0x1F && next[1] == 0x8B) {
            sSource->Seek(-2, soCurrent);
            std::wstring memberName;
            uint32_t memberTime = 0;
            int memberMode = -1;
            int64_t memberC = 0, memberU = 0;
            result = ReadGzHeader(*sSource, memberName, memberTime, memberMode, memberC, memberU);
            if (result == 0 && memberMode >= 0) result = ResultCode(sevError, rsCorruptFile);
            if (result != 0) break;
            continue;
          }
          sSource->Seek(-n, soCurrent);
          int64_t rest = left;
          while (rest > 0 && result == 0) {
            const int32_t want = static_cast<int32_t>(std::min<int64_t>(rest, FBufSize));
            sSource->ReadBuffer(FBuffer.get(), want);
            if (std::any_of(FBuffer.get(), FBuffer.get() + want, [](uint8_t b) { return b != 0; })) {
              result = ResultCode(sevError, rsCorruptFile);
            }
            rest -= want;
          }
          break;
        }
        CTotal = size - bodyStart;
        if (result == 0 && exact && UTotal != uSize) result = ResultCode(sevError, rsCorruptFile);
      } else {
        const int64_t dataLength = size - bodyStart - 8 - FCrypting->GetHeaderSize() - FCrypting->GetTrailerSize();
        if (exact) FOutLimit = uSize;
        TDecryptingReader reader(*sSource, *FCrypting, dataLength, FBufSize);
        result = DecompressData(reader, sDest.get(), dataLength, true);
        // The authentication code decides first: a damaged body, or a wrong
        // password that passed the verifier, is a decryption failure even
        // when the inflater saw it first.
        if (result == 0 || result == ResultCode(sevError, rsReadFile)) {
          int64_t extra = 0;
          const bool drained = reader.Drain(extra);
          if (!drained) {
            if (result == 0) result = ResultCode(sevError, rsReadFile);
          } else if (!FCrypting->ReadTrailer(*sSource)) {
            result = ResultCode(sevError, rsDecryptionFailed);
          } else if (result == 0 && extra != 0) {
            result = ResultCode(sevError, rsCorruptFile);
          }
        }
        if (result == 0) {
          uint32_t crc = 0, iSize = 0;
          ReadGzTrailer(*sSource, crc, iSize);
          if (iSize != static_cast<uint32_t>(UTotal) || (exact && UTotal != uSize) || (crc != 0 && crc != FCrc)) {
            result = ResultCode(sevError, rsCorruptFile);
          }
        }
        CTotal = dataLength;
      }
    } catch (const Exception& E) {
      FSysErrMsg = E.Message();
      if (result == 0) result = ResultCode(sevError, rsReadFile);
    }
  }
  if (result != 0) {
    ReleaseStreams();
    return result;
  }
  TFileTimestamps times = SourceFileData.TimeStamps;
  if (unixTime != 0) times.LastWriteTime = UnixTimeToFileTime(unixTime);
  return FinishFile(false, false, FCopyAcl, times, static_cast<uint16_t>(SourceFileData.FileAttr));
}
