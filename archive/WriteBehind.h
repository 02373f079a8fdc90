#pragma once
// A destination written on a thread of its own, so that a worker inflates
// or decrypts the next block while the last one is written. Blocks are
// written in order, their CRC-32 taken, and each written block reported
// (AfterWrite, with the bytes written so far, on the writing thread). One
// block is in flight at a time. The first block is written on the caller's
// thread: a thread costs more than a small file takes.
//
// Errors of a write surface with the next block or at Finish, as the
// workers' result codes: rsLowDiskSpace for a full disk or a short write,
// rsWriteFile for any other failure (and for a report that raised), both as
// errors.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "archive/ZLibEx.h"
#include "platform/Classes.h"

uint32_t Crc32(uint32_t Crc, const uint8_t* Data, size_t Count);
// The result code of a failed write: disk full, or any other write error.
int WriteErrorCode(const EWriteFileStreamError& E);
// Writes Count bytes to Dest: 0, or as an error rsLowDiskSpace (full disk,
// short write) or rsWriteFile, with the exception's message in Message.
int WriteToStream(TStream& Dest, const uint8_t* Data, int32_t Count, std::wstring& Message);

class TWriteBehind {
public:
  // TakeCrc false leaves the CRC-32 alone (Crc stays as given).
  TWriteBehind(TStream& Dest, bool TakeCrc, uint32_t Crc, std::function<void(int64_t)> AfterWrite);
  ~TWriteBehind();
  TWriteBehind(const TWriteBehind&) = delete;
  TWriteBehind& operator=(const TWriteBehind&) = delete;

  // Hands over Count bytes at Data, which must stay untouched until the
  // next Put or Finish; the result of the block before (0 or a code).
  int Put(const uint8_t* Data, int32_t Count, std::wstring& Message);
  // Waits for the last block; 0 or the code of the first failed write.
  int Finish(std::wstring& Message);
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
  std::mutex FLock;
  std::condition_variable FWake, FIdle;
  const uint8_t* FData = nullptr;
  int32_t FCount = 0;
  bool FBusy = false;
  bool FStop = false;
  int FResult = 0;
  std::wstring FMessage;
  bool FFirstDone = false;
  std::thread FThread;  // started with the second block
};

// Reads a source on a thread of its own, block by block and ahead of the
// worker, into a ring of buffers: the worker takes each block (Next), and
// gives it back (Release) once nothing refers to it any more. A source that
// ends early or fails ends the blocks; Failed then says so.
class TReadAhead {
public:
  // Reads Length bytes from Source in blocks of BlockSize, with Buffers
  // buffers (at least 2); Transform, when given, runs over each block on the
  // reading thread, in order (a failure there ends the blocks too).
  TReadAhead(TStream& Source, int64_t Length, uint32_t BlockSize, int Buffers,
             std::function<void(uint8_t*, int32_t)> Transform = {});
  ~TReadAhead();
  TReadAhead(const TReadAhead&) = delete;
  TReadAhead& operator=(const TReadAhead&) = delete;

  // The next block (Count 0 at the end or after a failure).
  uint8_t* Next(int32_t& Count);
  void Release(uint8_t* Block);
  // The source failed or ended before Length bytes: the message, if any.
  bool Failed(std::wstring& Message);

private:
  void Loop();

  TStream& FSource;
  int64_t FLeft;
  std::function<void(uint8_t*, int32_t)> FTransform;
  uint32_t FBlockSize;
  std::vector<std::unique_ptr<uint8_t[]>> FStore;
  std::deque<uint8_t*> FFree;
  std::deque<std::pair<uint8_t*, int32_t>> FFilled;
  bool FEnded = false;
  bool FFailed = false;
  bool FStop = false;
  std::wstring FMessage;
  std::mutex FLock;
  std::condition_variable FChanged;
  std::thread FThread;  // last: starts when everything else is ready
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

