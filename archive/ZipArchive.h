#pragma once
// The zip archive model shared by the reader and the writer: one entry
// (TPkHeader), the archive error (EZipError) and the common base TZip with
// the archive stream, the encryption set-up, segments,
// progress and the time-out query.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/AesLib.h"
#include "archive/CBFunctions.h"
#include "archive/FileErrors.h"
#include "archive/ZipFormat.h"
#include "platform/Classes.h"
#include "platform/Exceptions.h"
#include "platform/Threads.h"

class TCopyThread;

using TByteBuffer = std::vector<uint8_t>;

// One entry of an archive.
class TPkHeader {
public:
  TPkHeader(const std::string& Fn, const TByteBuffer& Eb, uint16_t Al, uint32_t Ts, uint32_t Chk, uint16_t AA,
            uint16_t AV, uint16_t AF, uint16_t AM, uint16_t EV, uint16_t ED, uint16_t EM, uint16_t SM, int64_t Ofs,
            int64_t CSz, int64_t USz);
  // A copy of every field but EBuffer, at another offset.
  TPkHeader(const TPkHeader& APkHeader, int64_t Ofs);

  // The name bytes as stored (or decrypted, or the placeholder); empty in
  // a reader's entries, whose name is kept as text (TZipListItem::Name).
  std::string FName;
  TByteBuffer EBuffer;  // the encrypted-name block of a written entry
  uint32_t TimeStamp = 0;
  uint32_t CRC = 0;
  uint16_t PkVersion = 0;
  uint16_t GpFlag = 0;
  uint16_t Attr = 0;
  uint16_t CompMethod = 0;
  uint16_t DirLength = 0;
  uint16_t Segment = 0;
  uint16_t EncMode = 0;
  uint16_t EncVers = 0;
  uint16_t EncMeth = 0;
  int64_t Offset = 0;
  int64_t CSize = 0;
  int64_t USize = 0;
  // A folder: the directory attribute or a name ending in a separator
  // (IsFolderName). An empty file is a file.
  bool IsDir = false;
  bool Zip64 = false;
  // The entry's place in the list of the reader that read it (-1 for a
  // header made otherwise), so that the reader finds its checks without a
  // search through the whole list for every entry it extracts.
  int ListIndex = -1;

  static bool IsFolderName(std::string_view Name) {
    return !Name.empty() && (Name.back() == '/' || Name.back() == '\\');
  }

private:
  void Derive();
};

class EZipError : public EInOutError {
public:
  // ZipError carries the operation class opZip besides ErrCode.
  EZipError(const std::wstring& ErrString, int ErrCode, const std::wstring& ASysErrMsg);
  int ZipError = 0;
  int SysError = 0;
  std::wstring SysErrorMsg;
};

// The archive file: a write that the system refuses raises
// EWriteFileStreamError; a short write is returned as a count.
class TZipStream : public TFileStream {
public:
  TZipStream(const std::wstring& FileName, uint32_t Mode) : TFileStream(FileName, Mode) {}
  int32_t Write(const void* Buffer, int32_t Count) override;
};

// One entry of the writer's list: the name it was added under and its entry.
struct TZipWriteItem {
  std::wstring Name;
  std::unique_ptr<TPkHeader> Header;
};

// One entry of a directory the reader read: the listed name and the
// entry, both kept by the reader (the name among its names, see
// TZipRead::NameTexts).
struct TZipListItem {
  std::wstring_view Name;
  const TPkHeader* Header = nullptr;
};

class TZip {
public:
  // Opens ZipName (long paths) with the file-stream mode AMode; open errors
  // pass through.
  TZip(const std::wstring& ZipName, const std::string& Password, int AKeyMode, int ABufSize, uint32_t AMode);
  virtual ~TZip();
  TZip(const TZip&) = delete;
  TZip& operator=(const TZip&) = delete;

  // An empty password turns encryption off.
  void InitEncryption(const std::string& Password, int AKeyMode);
  // The last entry's password check found the password wrong (see
  // TEncryption::PasswordRejected); false without a password.
  bool PasswordRejected() const { return FEncryption && FEncryption->PasswordRejected(); }
  // Copies SLength bytes from this archive's position to AZip's position.
  void CopyToZip(TZip& AZip, int64_t SLength);

  const TFileProgressEvent& OnProgress() const { return FOnProgress; }
  void SetOnProgress(TFileProgressEvent Value);
  // Paced: the progress of an entry a worker does on a thread reaches the
  // handler from the wait, every 50 ms and at its end, and the worker never
  // waits for the window (TCopyThread::SetProgressPaced). Off by default:
  // a handler then gets every block while the worker waits for it, and can
  // cancel within the block under way.
  void SetProgressPaced(bool Value) { FProgressPaced = Value; }
  const TTimeOutEvent& OnTimeout() const { return FOnTimeout; }
  void SetOnTimeout(TTimeOutEvent Value) { FOnTimeout = std::move(Value); }
  bool ErrorFlag() const { return FErrorFlag; }
  bool IsTemp() const { return FIsTemp; }
  void SetIsTemp(bool Value) { FIsTemp = Value; }
  int64_t FilePosition() { return FStream->Position(); }
  void SetFilePosition(int64_t Value) { FStream->SetPosition(Value); }
  int NumberOfSegments() const { return FNumSeg; }
  TThreadPriority ThreadPriority() const { return FPriority; }
  void SetThreadPriority(TThreadPriority Value) { FPriority = Value; }

protected:
  void DoProgress(TFileAction AAction, int64_t ACount, bool ASpeedLimit);
  bool EncryptName(const std::string& Name, TByteBuffer& Buf);
  // False for an empty Name on entry, a failed decryption, or a plain text
  // whose length does not fit the block.
  bool DecryptName(const TByteBuffer& Buf, std::string& Name);
  // 0 or rsNextZipSegment; Stream stays null for Index = FCurSeg (use FStream).
  int OpenSegmentStream(int Index, std::unique_ptr<TStream>& Stream);
  // Moves to the next segment; Stream null means FStream (at position 0).
  int NextSegmentStream(int& Index, std::unique_ptr<TStream>& Stream);
  int CopyStreamData(TStream& ASource, TStream& ADest, int64_t ALength, bool ASpeedLimit, std::wstring& ErrMsg);
  // Waits for a worker while messages are served; true when OnTimeout
  // ended the wait. Tick runs every 50 ms meanwhile and once at the end.
  bool WaitForWorker(TThread& Worker, const std::function<bool()>& IsDone, bool PollTimeout,
                     const std::function<void()>& Tick = {});
  // The same for the workers of the entries, paced when the archive is.
  bool WaitForWorker(TCopyThread& Worker, const std::function<bool()>& IsDone, bool PollTimeout);
  bool SpeedLimit() const { return !FIsTemp; }
  int BufferSize() const { return FBufferSize; }
  TEncryption* Encryption() const { return FEncryption.get(); }
  bool Encrypt() const { return FEncrypt; }

  bool FErrorFlag = false;
  bool FEncNames = false;
  TPKExtraEncField PkExtraCrypt;
  std::unique_ptr<TZipStream> FStream;
  TThreadPriority FPriority = tpNormal;
  std::wstring fZipTmpDir;
  std::wstring FBaseDir;
  std::wstring ZName;
  int FNumSeg = 1;
  int FCurSeg = 0;

private:
  int FBufferSize;
  bool FIsTemp = false;
  bool FEncrypt = false;
  std::unique_ptr<TEncryption> FEncryption;
  TFileProgressEvent FOnProgress;
  bool FProgressPaced = false;
  TTimeOutEvent FOnTimeout;
};
