#pragma once
// Byte streams as the engine's code expects them: a stream reads and writes
// at its position, can seek, and knows its size. Read and Write return the
// count done (0 at the end); ReadBuffer and WriteBuffer raise when fewer
// bytes move than asked. Memory, handle and file streams, and a buffered
// reader over any of them.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A read that could not deliver every byte asked for.
class EReadError : public EStreamError {
public:
  using EStreamError::EStreamError;
};

class TStream {
public:
  virtual ~TStream() = default;
  virtual int32_t Read(void* Buffer, int32_t Count) = 0;
  virtual int32_t Write(const void* Buffer, int32_t Count) = 0;
  // The new position; streams that cannot seek raise EStreamError.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin);
  // Truncates or extends; streams that cannot raise EStreamError.
  virtual void SetSize(int64_t NewSize);

  int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(int64_t Value) { Seek(Value, soBeginning); }
  virtual int64_t Size();

  // Exactly Count bytes, or EReadError / EWriteError.
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
  // Copies Count bytes from Source at its position (Count 0: all of Source
  // from its beginning); the count copied.
  int64_t CopyFrom(TStream& Source, int64_t Count);
};

// A stream in memory: reads and writes at Position, growing as written. The
// memory left behind by growing is not wiped: reserve the size for secrets.
class TMemoryStream : public TStream {
public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> Data) : FData(std::move(Data)) {}
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }

  std::vector<uint8_t>& Data() { return FData; }
  const std::vector<uint8_t>& Data() const { return FData; }
  void Clear() {
    FData.clear();
    FPosition = 0;
  }

private:
  std::vector<uint8_t> FData;
  size_t FPosition = 0;
};

// Reads another stream in large blocks, for parsers that take a few bytes
// at a time: each of their reads is then a copy from memory instead of a
// system call. The source's size is taken once, when the reader is made:
// the source must not change nor be moved by anyone else while it is read
// through here. Reads that reach past the block in memory fetch the next
// one from the source's position; a read the source fails returns what
// came before it (0 with the system's reason in GetLastError, as the source
// leaves it). Writing raises EStreamError.
class TBufferedReadStream : public TStream {
public:
  static constexpr int32_t DefaultBlockSize = 1 << 20;
  explicit TBufferedReadStream(TStream& Source, int32_t BlockSize = DefaultBlockSize);
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override { return FSize; }

private:
  TStream& FSource;
  // Made at the first read, no larger than the source, and not cleared: a
  // small archive's directory costs no megabyte of zeroes.
  std::unique_ptr<uint8_t[]> FBlock;
  size_t FBlockSize;
  size_t FBlockLength = 0;  // the bytes of FBlock that hold data
  int64_t FBlockStart = 0;  // the source position of FBlock[0]
  int64_t FPosition;
  int64_t FSize;
};

// A stream over a file handle it does not own. Read and Write return what
// the system moved; a failing system call gives 0 and leaves the reason in
// GetLastError.
class THandleStream : public TStream {
public:
  explicit THandleStream(HANDLE AHandle) : FHandle(AHandle) {}
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;
  // One call for a file; a handle without a size (a pipe) seeks as any stream.
  int64_t Size() override;
  HANDLE Handle() const { return FHandle; }

protected:
  HANDLE FHandle;
};

// Open modes: one access mode (low two bits), optionally or-ed with one
// share mode (bits 4 to 6). fmCreate creates or truncates the file for
// reading and writing.
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareCompat = 0x0000;
constexpr uint16_t fmShareExclusive = 0x0010;
constexpr uint16_t fmShareDenyWrite = 0x0020;
constexpr uint16_t fmShareDenyRead = 0x0030;
constexpr uint16_t fmShareDenyNone = 0x0040;
constexpr uint16_t fmCreate = 0xFF00;

// A file opened by name and closed with the object. Opening raises
// EFOpenError (EFCreateError for fmCreate) with the system's message.
class TFileStream : public THandleStream {
public:
  TFileStream(const std::wstring& FileName, uint32_t Mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;
  const std::wstring& FileName() const { return FFileName; }
  // Closes the file now; false (the reason in GetLastError) when the system
  // reports a failure, which may mean written data did not reach the file.
  bool Close();

protected:
  // For derived streams that open the handle themselves.
  TFileStream(const std::wstring& FileName, HANDLE AHandle);

private:
  std::wstring FFileName;
};
