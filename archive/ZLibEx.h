#pragma once
// Deflate streams: TZCompressionStream compresses what is written to it into
// another stream, TZDecompressionStream decompresses what is read from it out
// of another stream; zlib does the deflate work. The engine's gzip, gze and
// zip code writes its own headers and trailers and uses these classes only
// for the raw deflate body (window bits -15); 15 (zlib wrapper) works too.
//
// What sets them apart from plain zlib wrappers:
// - Compressed output to a file (a THandleStream) goes to the system in
//   64 KiB writes on the stream's handle; a failed or short write raises
//   EWriteFileStreamError with the system error code (112 for a short write,
//   which is what a full disk gives). Every write is checked, the last one
//   too: Finish() writes the rest and raises; the destructor finishes only
//   when Finish() was not called and never raises.
// - The decompressor reads its input in 256 KiB pieces and inflates straight
//   into the caller's buffer. It is told how many compressed bytes belong to
//   it, never reads beyond them, and at the end of the deflate data leaves the source
//   standing on the first byte after them (the gzip trailer, the next zip
//   entry). Data that end too early (a truncated body, a limit that is too
//   small) or are damaged raise EZDecompressionError.
//
// Both streams resume where they left the underlying stream, even when the
// caller moved it in between. Their byte counts are 64-bit.
//
// An object is used by one thread; the progress handler runs on it.
#include <zlib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Classes.h"
#include "platform/Exceptions.h"

// Both map by position to the zlib levels 0, 1, -1 (zlib's default, 6), 9.
// The second is scoped: clNone and clDefault are also colours.
enum TZCompressionLevel { zcNone, zcFastest, zcDefault, zcMax };
enum class TCompressionLevel { clNone, clFastest, clDefault, clMax };

// A failing zlib call (with zlib's text for its code), damaged or truncated
// compressed data, or "Invalid ZStream operation!".
class EZLibError : public Exception {
public:
  using Exception::Exception;
};

class EZCompressionError : public EZLibError {
public:
  using EZLibError::EZLibError;
};

class EZDecompressionError : public EZLibError {
public:
  using EZLibError::EZLibError;
};

// The one write error of the engine's file output, with the system error
// code. The copy thread's file stream raises it too; the workers map code
// 112 (disk full) to their own disk-full result.
class EWriteFileStreamError : public Exception {
public:
  // The message is SysErrorText(ECode).
  explicit EWriteFileStreamError(int ECode);
  EWriteFileStreamError(int ECode, std::wstring Message);
  int ErrorCode() const noexcept { return FCode; }

private:
  int FCode;
};

class TCustomZStream : public TStream {
public:
  using TNotifyEvent = std::function<void(TCustomZStream& Sender)>;

  ~TCustomZStream() override;
  TCustomZStream(const TCustomZStream&) = delete;
  TCustomZStream& operator=(const TCustomZStream&) = delete;

  const TNotifyEvent& OnProgress() const { return FOnProgress; }
  void SetOnProgress(TNotifyEvent Value) { FOnProgress = std::move(Value); }

protected:
  // Keeps Stream (not owned) and its position; a compressed-data buffer of
  // ABufferSize bytes.
  TCustomZStream(TStream& Stream, int32_t ABufferSize);

  virtual void Progress();
  // Puts the underlying stream back where this object left it.
  void RestorePosition();

  TStream* FStream;
  int64_t FStreamStartPos;
  int64_t FStreamPos;
  TNotifyEvent FOnProgress;
  z_stream FZStream{};
  std::unique_ptr<uint8_t[]> FBuffer;
};

class TZCompressionStream : public TCustomZStream {
public:
  // The compressed-data buffer and so the size of the writes to the
  // destination.
  static constexpr int32_t BufferSize = 0x10000;

  // deflate with the mapped level, memory level 8, default strategy;
  // EZCompressionError when zlib cannot start.
  explicit TZCompressionStream(TStream& Dest, TZCompressionLevel CompressionLevel = zcDefault, int WindowBits = 15);
  TZCompressionStream(TCompressionLevel CompressionLevel, TStream& Dest);
  // Finishes the compressed data unless Finish() was called or a write
  // failed; errors are swallowed here: call Finish() to see them.
  ~TZCompressionStream() override;

  // Compresses Count bytes; returns Count or raises (EZCompressionError,
  // EWriteFileStreamError, or what the destination raises). After a raise
  // the stream is broken: further writes and Finish() raise.
  int32_t Write(const void* Buffer, int32_t Count) override;
  // Raises EZCompressionError "Invalid ZStream operation!".
  int32_t Read(void* Buffer, int32_t Count) override;
  // Only Seek(0, soCurrent): the count of uncompressed bytes taken in, so
  // Position() works and SetPosition() raises EZCompressionError.
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

  // Writes the rest of the compressed data; the data are complete only after
  // it returned. A second call does nothing. Raises like Write.
  void Finish();
  bool Finished() const { return FState == zsFinished; }

  // (1 - bytes out / bytes in) x 100; 0 while nothing was written.
  float CompressionRate() const;
  int64_t TotalIn() const { return FTotalIn; }
  int64_t TotalOut() const { return FTotalOut + (BufferSize - static_cast<int64_t>(FZStream.avail_out)); }

protected:
  // Writes the first Count bytes of the buffer to the destination: to a
  // file handle with the system's write, to any other stream with its Write;
  // a failed or short write raises EWriteFileStreamError.
  void WriteOut(int32_t Count);

private:
  enum TState { zsActive, zsFinished, zsBroken };
  void CheckActive() const;

  TState FState = zsActive;
  HANDLE FHandle = nullptr;  // the destination's handle when it is a THandleStream
  int64_t FTotalIn = 0;
  int64_t FTotalOut = 0;  // written to the destination
};

class TZDecompressionStream : public TCustomZStream {
public:
  // The compressed-data buffer and so the largest read from the source.
  // Larger than the compressor's: on restore, reading the input in 64 KiB
  // pieces cost 8 % against a bare inflate loop reading 512 KiB pieces,
  // 256 KiB pieces about 1 %.
  static constexpr int32_t BufferSize = 0x40000;

  // ALength: the compressed bytes that belong to this stream, from Source's
  // position; 0 or less means the rest of Source. EZDecompressionError when
  // zlib cannot start.
  explicit TZDecompressionStream(TStream& Source, int64_t ALength = 0, int WindowBits = 15);
  ~TZDecompressionStream() override;

  // Decompresses up to Count bytes straight into Buffer; the count
  // produced, fewer only at the end of the deflate data (0 after it). Data
  // that end before the deflate end (the source or the limit) or are damaged
  // raise EZDecompressionError in the call that meets the fault, and in
  // every later one.
  int32_t Read(void* Buffer, int32_t Count) override;
  // Raises EZDecompressionError "Invalid ZStream operation!".
  int32_t Write(const void* Buffer, int32_t Count) override;
  // The count of decompressed bytes delivered so far, after moving:
  // soBeginning to any offset from 0 (backwards by starting again from the
  // beginning with the full limit), soCurrent forwards, soEnd only with 0
  // (to the end of the data). Forwards reads and discards, raising
  // EReadError when the data end first. Anything else raises
  // EZDecompressionError "Invalid ZStream operation!".
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;

  // The compressed bytes that may still be read from the source.
  int64_t SLength() const { return FSLength; }
  int64_t TotalOut() const { return FTotalOut; }
  // True once the end of the deflate data was reached.
  bool Ended() const { return FEnded; }

private:
  void Skip(int64_t Distance);
  [[noreturn]] void RaiseTruncated() const;

  // The input buffer's size: BufferSize, or the limit when that is smaller
  // (a small entry does not get, and touch, 256 KiB).
  static int32_t InputSize(int64_t ALength);

  int32_t FInSize;
  int64_t FSLength;
  int64_t FLength;  // the limit as created, for a new start
  int64_t FTotalOut = 0;
  bool FEnded = false;
  bool FSourceEnded = false;  // the limit is spent or the source had no more
};
