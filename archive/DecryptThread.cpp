#include "archive/DecryptThread.h"

#include <algorithm>

#include "archive/WriteBehind.h"
#include "files/FileUtils.h"

TDecryptThread::TDecryptThread(const std::wstring& ASourceName, const std::wstring& ADestName, TEncryption* AEncryption,
                               bool ASuspend, int ABufSize, TThreadPriority APriority)
    : TCopyThread(ASourceName, ADestName, true, ABufSize, APriority) {
  if (AEncryption) {
    AttachEncryption(AEncryption);
    FErrFlag = opEncrypt;
  }
  if (!ASuspend) Start();
}

int TDecryptThread::ReadEncHeader(TStream& Source, TEncHeader& Header) {
  uint8_t keyMode = 0;
  if (!ReadEncSignature(Source, keyMode, Header)) return rsReadFile;
  if (keyMode > 0) FCrypting->SetKeyMode(keyMode);
  return 0;
}

int TDecryptThread::DecryptFile() {
  int result = OpenSource();
  if (result != 0) return result;
  if (DestName.empty()) return ResultCode(sevError, rsCreateFile);
  TEncHeader header;
  int64_t length = 0;
  if (result == 0) result = ReadEncHeader(*sSource, header);
  if (result == 0) {
    try {
      length = sSource->Size() - sSource->Position();
    } catch (const Exception& E) {
      FSysErrMsg = E.Message();
      result = rsReadFile;
    }
  }
  // Header and password are checked before anything is created.
  if (result == 0 &&
      (length < FCrypting->GetHeaderSize() + FCrypting->GetTrailerSize() || !FCrypting->ReadHeader(*sSource))) {
    result = ResultCode(sevError, rsDecryptionFailed);
  }
  if (result == 0) result = CreateDestination();
  if (result == 0) {
    // Reading and authenticating the next blocks overlap decrypting and
    // writing this one, and the progress comes with the written blocks.
    const int64_t dataLength = length - FCrypting->GetHeaderSize() - FCrypting->GetTrailerSize();
    // The total is what is written: the plain data, without the headers
    // and the code around them, so that the bar ends at its end.
    DoProgress(acDecrypt, -dataLength, true);
    {
      TDecryptAhead reader(*sSource, dataLength, FBufSize, *FCrypting, false);
      try {
        result = WriteBlocks(reader, dataLength, *sDest, false, acDecrypt, true);
      } catch (const Exception& E) {
        FSysErrMsg = E.Message();
        result = ResultCode(sevError, rsDecryptionFailed);
      }
      std::wstring message;
      if (result == 0 && UTotal != dataLength) {
        // The file ends before its data: damaged.
        if (reader.Failed(message) && !message.empty()) FSysErrMsg = message;
        result = ResultCode(sevError, rsDecryptionFailed);
      }
    }
    if (result == 0 && !FCrypting->ReadTrailer(*sSource)) result = ResultCode(sevError, rsDecryptionFailed);
  }
  if (result != 0) {
    ReleaseStreams();
    return result;
  }
  TFileTimestamps times = SourceFileData.TimeStamps;
  if (header.Time != 0) times.LastWriteTime = UnixTimeToFileTime(header.Time);
  const uint16_t attr = header.Attr != 0xFFFF ? header.Attr : static_cast<uint16_t>(SourceFileData.FileAttr);
  return FinishFile(false, FCopyAltStreams, FCopyAcl, times, attr);
}
