#pragma once
// A destination written on a thread of its own, so that a worker inflates
// or decrypts the next blocks while earlier ones are written. Blocks are
// written in order, their CRC-32 taken, and each written block reported
// (AfterWrite, with the bytes written so far, on the writing thread). Up to
// Depth blocks are in flight at a time, so that a slow report or write of
// one block does not hold the worker up. The first block is written on the
// caller's thread: a thread costs more than a small file takes.
//
// Errors of a write surface with a later block or at Finish, as the
// workers' result codes: rsLowDiskSpace for a full disk or a short write,
// rsWriteFile for any other failure (and for a report that raised), both as
// errors.
#include <cstdint>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "archive/AesLib.h"
#include "archive/ZLibEx.h"
#include "platform/Classes.h"
#include "platform/SlimLock.h"

uint32_t Crc32(uint32_t Crc, const uint8_t* Data, size_t Count);
// The result code of a failed write: disk full, or any other write error.
int WriteErrorCode(const EWriteFileStreamError& E);
// Writes Count bytes to Dest: 0, or as an error rsLowDiskSpace (full disk,
// short write) or rsWriteFile, with the exception's message in Message.
int WriteToStream(TStream& Dest, const uint8_t* Data, int32_t Count, std::wstring& Message);

class TWriteBehind {
public:
  // Blocks handed over and not yet written, at most; a caller rotates
  // Depth + 1 buffers. Deep enough that a report that keeps the writing
  // thread waiting for the window (a few milliseconds at times) does not
  // hold up the worker.
  static constexpr int Depth = 7;
  // TakeCrc false leaves the CRC-32 alone (Crc stays as given).
  TWriteBehind(TStream& Dest, bool TakeCrc, uint32_t Crc, std::function<void(int64_t)> AfterWrite);
  ~TWriteBehind();
  TWriteBehind(const TWriteBehind&) = delete;
  TWriteBehind& operator=(const TWriteBehind&) = delete;

  // Hands over Count bytes at Data, which must stay untouched until Depth
  // more Puts or Finish have returned; 0, or the code of an earlier block's
  // failed write.
  int Put(const uint8_t* Data, int32_t Count, std::wstring& Message);
  // Waits for the last block; 0 or the code of the first failed write.
  int Finish(std::wstring& Message);
  // Drops the blocks not written yet: the run failed or was cancelled, and
  // the destination will be thrown away.
  void Abandon();
  // The CRC-32 of all written bytes; read it after Finish.
  uint32_t Crc() const { return FCrc; }
  // The bytes written so far; read it after Finish.
  int64_t Written() const { return FWritten; }

private:
  void Loop();
  // Writes one block and reports it; a failure is kept in FResult.
  void WriteOne(const uint8_t* Data, int32_t Count);

  TStream& FDest;
  bool FTakeCrc;
  uint32_t FCrc;
  std::function<void(int64_t)> FAfterWrite;
  int64_t FWritten = 0;
  TSlimLock FLock;
  TSlimCondition FWake, FIdle;
  // The blocks handed over and not yet written, oldest first; the writing
  // thread takes the oldest out only once it is written.
  std::array<std::pair<const uint8_t*, int32_t>, Depth> FQueue{};
  int FFirst = 0, FPending = 0;
  bool FStop = false;
  bool FAbandoned = false;
  int FResult = 0;
  std::wstring FMessage;
  bool FFirstDone = false;
  std::thread FThread;  // started with the second block
};

// Work done on a block in place between reading it and handing it out.
using TBlockStage = std::function<void(uint8_t*, int32_t)>;

// Reads a source ahead of the worker, block by block, into a ring of
// buffers: the worker takes each block (Next), and gives it back (Release)
// once nothing refers to it any more. A transform of the blocks runs on a
// thread of its own beside the reading thread. A source that ends early or
// fails ends the blocks after those read before; Failed then says so.
// Blocks are never copied.
class TReadAhead {
public:
  // Reads Length bytes from Source in blocks of BlockSize, with Buffers
  // buffers (at least 2). Transform, when given, runs over each block on its
  // own thread, in order; Take, when given, runs over each block on the
  // thread that takes it, in Next. A failure in either ends the blocks too.
  TReadAhead(TStream& Source, int64_t Length, uint32_t BlockSize, int Buffers, TBlockStage Transform = {},
             TBlockStage Take = {});
  ~TReadAhead();
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // The next block (Count 0 at the end or after a failure).
  uint8_t* Next(int32_t& Count);
  void Release(uint8_t* Block);
  // The source failed or ended before Length bytes, or a transform failed:
  // the message, if any.
  bool Failed(std::wstring& Message);

private:
  // Reads Want bytes into Block, and runs the transform over them when
  // Transform says so; false when the source fails or ends early, or the
  // transform fails (with the message, if any).
  bool ReadBlock(uint8_t* Block, int32_t Want, bool Transform, std::wstring& Message);
  // Reads the blocks, and with Transform transforms them as well.
  void ReadLoop(bool Transform);
  // Transforms the blocks ReadLoop(false) reads, on a thread of its own.
  void TransformLoop();

  TStream& FSource;
  int64_t FLeft;
  TBlockStage FTransform;
  TBlockStage FTake;
  uint32_t FBlockSize;
  std::vector<std::unique_ptr<uint8_t[]>> FStore;
  std::deque<uint8_t*> FFree;
  std::deque<std::pair<uint8_t*, int32_t>> FRead;  // read, not yet transformed
  std::deque<std::pair<uint8_t*, int32_t>> FFilled;
  bool FReadEnded = false;
  bool FEnded = false;
  bool FFailed = false;
  bool FTakeFailed = false;
  bool FStop = false;
  std::wstring FMessage;
  // The two threads wait on conditions of their own: each wake-up costs a
  // system call, so nobody is woken for what it does not wait for.
  TSlimLock FLock;
  TSlimCondition FFreed;          // the reading thread waits for a free block
  TSlimCondition FFilledOrEnded;  // the worker waits for a block
  TSlimCondition FReadDone;       // the transforming thread waits for a read block
  // Last: they start when everything else is ready.
  std::thread FReadThread;  // reads, when a transform has its own thread
  std::thread FThread;      // reads and transforms, or only transforms
};

// The data of an AES stream (Crypt standing after its header) read ahead
// for a restore, in the one way every encrypted restore reads them: one
// thread reads the stored bytes, another runs the authentication code over
// them as they come in, and the worker decrypts and writes. Stored data are
// decrypted by the worker as it takes each block, before it writes it, so
// that reading, authenticating and decrypting with writing overlap. Data to
// be inflated are decrypted on the authenticating thread as well, since
// inflating is by far the slowest step. Every block handed out has passed
// the code's hash; the code is checked (ReadTrailer) once all Length bytes
// were taken.
class TDecryptAhead : public TReadAhead {
public:
  // The ring: a block being read, one read and waiting, one being
  // authenticated, one ready, one with the worker, and room for the
  // threads' wake-ups and the worker's waits (the window's progress after
  // each block, the disk). 3 MiB with the restore's 512 KiB blocks.
  static constexpr int Blocks = 6;
  TDecryptAhead(TStream& Source, int64_t Length, uint32_t BlockSize, TEncryption& Crypt, bool ForInflating);
};

// The blocks of a read-ahead as a stream read from start to end, as an
// inflater reads its source. Seeking only tells the position or moves it
// back over what was read (an inflater gives back what it read beyond its
// data); reading after such a move raises.
class TReadAheadStream : public TStream {
public:
  explicit TReadAheadStream(TReadAhead& Reader) : FReader(Reader) {}
  ~TReadAheadStream() override { FReader.Release(FBlock); }
  int32_t Read(void* Buffer, int32_t Count) override;
  int32_t Write(const void* Buffer, int32_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  // Takes and drops the blocks not read yet, so that every block of the
  // source has passed the reader's transform.
  void Drain();

private:
  TReadAhead& FReader;
  uint8_t* FBlock = nullptr;
  int32_t FCount = 0, FUsed = 0;
  int64_t FRead = 0;      // bytes handed out
  int64_t FPosition = 0;  // FRead, or less after a move back
};
