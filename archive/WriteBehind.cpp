/*
 * Moves file data through a worker's pipeline. TReadAhead fills a fixed ring of buffers from a
 * source on one or two threads and hands the blocks out through Next and Release. TReadAheadStream
 * turns those blocks into a stream that is read forward only. TWriteBehind queues up to Depth
 * finished blocks for a writing thread that writes them, takes their CRC-32 and reports them.
 * Within each class one lock guards every queue and flag, and each condition wakes only the thread
 * that waits for it.
 */
#include "archive/WriteBehind.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "archive/FileErrors.h"
#include "archive/StageClock.h"
#include "platform/Gettext.h"

uint32_t Crc32(uint32_t Crc, const uint8_t* Data, size_t Count) {
  while (Count > 0) {
    // zlib's crc32 takes a uInt length, so a large buffer goes in chunks of at most 2^30 bytes.
    // Chaining the running CRC gives the same result as one call over the whole buffer.
    const uInt n = static_cast<uInt>(std::min<size_t>(Count, 0x40000000));
    Crc = static_cast<uint32_t>(crc32(Crc, Data, n));
    Data += n;
    Count -= n;
  }
  return Crc;
}

int WriteErrorCode(const EWriteFileStreamError& E) {
  return ResultCode(sevError, E.ErrorCode() == ERROR_DISK_FULL ? rsLowDiskSpace : rsWriteFile);
}

int WriteToStream(TStream& Dest, const uint8_t* Data, int32_t Count, std::wstring& Message) {
  try {
    // A write that returns fewer bytes than asked for counts as a full disk.
    return Dest.Write(Data, Count) == Count ? 0 : ResultCode(sevError, rsLowDiskSpace);
  } catch (const EWriteFileStreamError& E) {
    Message = E.Message();
    return WriteErrorCode(E);
  } catch (const Exception& E) {
    Message = E.Message();
    return ResultCode(sevError, rsWriteFile);
  } catch (...) {
    return ResultCode(sevError, rsWriteFile);
  }
}

TWriteBehind::TWriteBehind(TStream& Dest, bool TakeCrc, uint32_t Crc, std::function<void(int64_t)> AfterWrite)
    : FDest(Dest), FTakeCrc(TakeCrc), FCrc(Crc), FAfterWrite(std::move(AfterWrite)) {}

TWriteBehind::~TWriteBehind() {
  // With no thread (at most one block was put), that block was written on the caller's thread and
  // there is nothing to wait for.
  if (!FThread.joinable()) return;
  {
    std::unique_lock<TSlimLock> lock(FLock);
    // Waits until every queued block is written or skipped, so that FStop only ever ends a loop
    // with an empty queue.
    FIdle.wait(lock, [this] { return FPending == 0; });
    FStop = true;
  }
  FWake.notify_all();
  FThread.join();
}

int TWriteBehind::Put(const uint8_t* Data, int32_t Count, std::wstring& Message) {
  // The first block is written here: a file of one block needs no thread,
  // and starting one costs more than the block (many small files are
  // common). The thread takes over from the second block on.
  if (!FThread.joinable()) {
    if (FResult == 0 && !FFirstDone) {
      FFirstDone = true;
      WriteOne(Data, Count);
      Message = FMessage;
      return FResult;
    }
    // After the first block failed, every later Put returns that failure without starting the
    // thread.
    if (FResult != 0) {
      Message = FMessage;
      return FResult;
    }
    FThread = std::thread([this] { Loop(); });
  }
  std::unique_lock<TSlimLock> lock(FLock);
  {
    TStageSpan span(stWaitForWriter);
    // Blocks while Depth blocks are pending. An earlier failure ends the wait, so the error comes
    // back at once.
    FIdle.wait(lock, [this] { return FPending < Depth || FResult != 0; });
  }
  if (FResult != 0) {
    Message = FMessage;
    return FResult;
  }
  // The ring slot after the newest block: for example, FFirst 5 and FPending 3 give (5+3)%7 = 1.
  FQueue[(FFirst + FPending) % Depth] = {Data, Count};
  const bool wasIdle = FPending++ == 0;
  lock.unlock();
  // The writing thread waits only when nothing was pending.
  if (wasIdle) FWake.notify_one();
  return 0;
}

int TWriteBehind::Finish(std::wstring& Message) {
  std::unique_lock<TSlimLock> lock(FLock);
  // Without a thread FPending stays 0, so the result of the first block comes back at once.
  FIdle.wait(lock, [this] { return FPending == 0; });
  Message = FMessage;
  return FResult;
}

void TWriteBehind::Abandon() {
  std::lock_guard<TSlimLock> lock(FLock);
  // Loop still takes the pending blocks off the queue but skips writing them, so Finish and the
  // destructor still return.
  FAbandoned = true;
}

void TWriteBehind::WriteOne(const uint8_t* Data, int32_t Count) {
  std::wstring message;
  int result = 0;
  {
    TStageSpan span(stWrite);
    result = WriteToStream(FDest, Data, Count, message);
  }
  if (result == 0) {
    if (FTakeCrc) {
      TStageSpan span(stCrc);
      FCrc = Crc32(FCrc, Data, static_cast<size_t>(Count));
    }
    FWritten += Count;
    try {
      TStageSpan span(stReport);
      if (FAfterWrite) FAfterWrite(FWritten);
    } catch (const Exception& E) {
      message = E.Message();
      result = ResultCode(sevError, rsWriteFile);
    } catch (...) {
      result = ResultCode(sevError, rsWriteFile);
    }
  }
  if (result != 0) {
    std::lock_guard<TSlimLock> lock(FLock);
    // Only the first failure is kept; later ones and their messages are dropped.
    if (FResult == 0) {
      FResult = result;
      FMessage = std::move(message);
    }
  }
}

void TWriteBehind::Loop() {
  std::unique_lock<TSlimLock> lock(FLock);
  for (;;) {
    FWake.wait(lock, [this] { return FPending > 0 || FStop; });
    // Reached only with FStop set, and the destructor sets it only once the queue is empty.
    if (FPending == 0) return;
    const auto [data, count] = FQueue[FFirst];
    const bool skip = FResult != 0 || FAbandoned;
    // The slot stays counted in FPending while it is written, so Put cannot hand that place to a
    // new block yet.
    lock.unlock();
    // After a failure the rest is only taken off the queue.
    if (!skip) WriteOne(data, count);
    lock.lock();
    FFirst = (FFirst + 1) % Depth;
    --FPending;
    // Wakes both a Put waiting for room and Finish or the destructor waiting for an empty queue.
    FIdle.notify_all();
  }
}

TReadAhead::TReadAhead(TStream& Source, int64_t Length, uint32_t BlockSize, int Buffers, TBlockStage Transform,
                       TBlockStage Take)
    : FSource(Source), FLeft(Length), FTransform(std::move(Transform)), FTake(std::move(Take)), FBlockSize(BlockSize) {
  // At least two buffers, so reading can go on while the worker holds a block.
  for (int i = 0; i < std::max(Buffers, 2); ++i) {
    FStore.push_back(std::make_unique<uint8_t[]>(BlockSize));
    FFree.push_back(FStore.back().get());
  }
  // Data of one block are read when asked for: a thread costs more than it
  // saves there, and restores of many small files are common.
  if (Length <= BlockSize) return;
  if (FTransform) {
    // Reading and the transform each on a thread of their own: the
    // transform is the slow part, and reading beside it takes its copy
    // out of the transform's time.
    FReadThread = std::thread([this] { ReadLoop(false); });
    FThread = std::thread([this] { TransformLoop(); });
  } else {
    FThread = std::thread([this] { ReadLoop(true); });
  }
}

TReadAhead::~TReadAhead() {
  {
    std::lock_guard<TSlimLock> lock(FLock);
    // FStop is set under the lock and then both threads' conditions are notified, so a thread
    // blocked in its wait sees it.
    FStop = true;
  }
  FFreed.notify_all();
  FReadDone.notify_all();
  if (FReadThread.joinable()) FReadThread.join();
  if (FThread.joinable()) FThread.join();
}

uint8_t* TReadAhead::Next(int32_t& Count) {
  // Without a thread the whole source (at most one block) is read by this call, and FEnded keeps
  // it from being read a second time.
  if (!FThread.joinable() && !FEnded) ReadLoop(true);  // the one block, read here
  std::unique_lock<TSlimLock> lock(FLock);
  {
    TStageSpan span(stWaitForBlock);
    // Queued blocks come out before the end is seen, because FEnded is set only after the last
    // block is queued.
    FFilledOrEnded.wait(lock, [this] { return !FFilled.empty() || FEnded; });
  }
  if (FFilled.empty() || FTakeFailed) {
    // A block the taker's transform failed on ends the blocks here.
    Count = 0;
    return nullptr;
  }
  const auto [block, count] = FFilled.front();
  FFilled.pop_front();
  lock.unlock();
  if (FTake) {
    std::wstring message;
    try {
      // Take runs outside the lock, so the reading threads carry on meanwhile.
      FTake(block, count);
      Count = count;
      return block;
    } catch (const Exception& E) {
      message = E.Message();
    } catch (...) {
    }
    lock.lock();
    // FEnded makes later Next calls return null at once and stops the reading threads, and
    // FTakeFailed drops the blocks still queued. The failed block goes back to the free list.
    FFailed = FTakeFailed = FEnded = true;
    FMessage = std::move(message);
    FFree.push_back(block);
    lock.unlock();
    FFreed.notify_one();
    Count = 0;
    return nullptr;
  }
  Count = count;
  return block;
}

void TReadAhead::Release(uint8_t* Block) {
  // Null is ignored, so a stream that holds no block can release it freely.
  if (!Block) return;
  {
    std::lock_guard<TSlimLock> lock(FLock);
    FFree.push_back(Block);
  }
  FFreed.notify_one();
}

bool TReadAhead::Failed(std::wstring& Message) {
  std::lock_guard<TSlimLock> lock(FLock);
  Message = FMessage;
  return FFailed;
}

bool TReadAhead::ReadBlock(uint8_t* Block, int32_t Want, bool Transform, std::wstring& Message) {
  int32_t got = 0;
  try {
    {
      TStageSpan span(stRead);
      got = FSource.Read(Block, Want);
    }
    // The transform runs only over a complete block.
    if (got == Want && Transform && FTransform) FTransform(Block, got);
  } catch (const Exception& E) {
    Message = E.Message();
    return false;
  } catch (...) {
    return false;
  }
  // A short read, where the source ended early, fails like an exception but with an empty message.
  return got == Want;
}

void TReadAhead::ReadLoop(bool Transform) {
  // Blocks go to the worker when they are transformed here, else to the
  // transforming thread.
  auto& out = Transform ? FFilled : FRead;
  TSlimCondition& ready = Transform ? FFilledOrEnded : FReadDone;
  std::unique_lock<TSlimLock> lock(FLock);
  while (FLeft > 0) {
    {
      TStageSpan span(stWaitForFree);
      // FEnded stops reading once the transform or the taker has failed.
      FFreed.wait(lock, [this] { return !FFree.empty() || FStop || FEnded; });
    }
    if (FStop || FEnded) break;
    uint8_t* block = FFree.front();
    FFree.pop_front();
    // The last block holds the rest. For example, 1,300,000 bytes in blocks of 524,288 bytes are
    // read as 524,288, 524,288 and 251,424.
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(FBlockSize, FLeft));
    lock.unlock();
    std::wstring message;
    const bool read = ReadBlock(block, want, Transform, message);
    lock.lock();
    if (!read) {
      // The first failure tells what happened.
      if (!FFailed) FMessage = std::move(message);
      FFailed = true;
      FFree.push_back(block);
      break;
    }
    FLeft -= want;
    out.emplace_back(block, want);
    // Woken after the lock is given up, so that the taker does not wake into
    // a held lock and wait again.
    lock.unlock();
    ready.notify_one();
    lock.lock();
  }
  (Transform ? FEnded : FReadEnded) = true;
  lock.unlock();
  ready.notify_one();
}

void TReadAhead::TransformLoop() {
  std::unique_lock<TSlimLock> lock(FLock);
  for (;;) {
    {
      TStageSpan span(stWaitForRead);
      FReadDone.wait(lock, [this] { return !FRead.empty() || FReadEnded || FStop; });
    }
    // Blocks read before a failure of the source still go through, in
    // order; the failure ends the blocks after them.
    if (FStop || FRead.empty()) break;
    const auto [block, count] = FRead.front();
    FRead.pop_front();
    lock.unlock();
    std::wstring message;
    bool done = false;
    try {
      // Runs outside the lock, so the reading thread fills the next buffer meanwhile.
      FTransform(block, count);
      done = true;
    } catch (const Exception& E) {
      message = E.Message();
    } catch (...) {
    }
    lock.lock();
    if (!done) {
      if (!FFailed) FMessage = std::move(message);
      FFailed = true;
      FFree.push_back(block);
      break;
    }
    FFilled.emplace_back(block, count);
    lock.unlock();
    FFilledOrEnded.notify_one();
    lock.lock();
  }
  // The reading thread stops at its next block once the blocks have ended.
  FEnded = true;
  lock.unlock();
  FFilledOrEnded.notify_one();
  // FFreed is notified too, so that a reading thread waiting for a free block sees FEnded and
  // stops.
  FFreed.notify_one();
}

// With ForInflating, authentication and decryption both run on the transform thread and Take is
// empty. Otherwise only authentication runs there, and decryption is the Take in Next, on the
// worker's thread. Either way a block is authenticated before it is decrypted.
TDecryptAhead::TDecryptAhead(TStream& Source, int64_t Length, uint32_t BlockSize, TEncryption& Crypt, bool ForInflating)
    : TReadAhead(
          Source, Length, BlockSize, Blocks,
          [&Crypt, ForInflating](uint8_t* Block, int32_t Count) {
            {
              TStageSpan span(stAuthenticate);
              Crypt.AuthenticateBlock(Block, static_cast<uint32_t>(Count));
            }
            if (ForInflating) {
              TStageSpan span(stDecrypt);
              Crypt.DecipherBlock(Block, static_cast<uint32_t>(Count));
            }
          },
          ForInflating ? TBlockStage() : TBlockStage([&Crypt](uint8_t* Block, int32_t Count) {
            TStageSpan span(stDecrypt);
            Crypt.DecipherBlock(Block, static_cast<uint32_t>(Count));
          })) {}

int32_t TReadAheadStream::Read(void* Buffer, int32_t Count) {
  // After a move back FPosition is below FRead, and the bytes there were already released, so the
  // read is refused.
  if (FPosition != FRead) throw EReadError(_(L"A stream read ahead cannot be read again."));
  auto* out = static_cast<uint8_t*>(Buffer);
  int32_t done = 0;
  while (done < Count) {
    // The block is used up. It goes back to the ring before the next one is taken, so the stream
    // holds at most one block.
    if (FUsed == FCount) {
      FReader.Release(FBlock);
      FBlock = FReader.Next(FCount);
      FUsed = 0;
      // Null ends the data, and the read returns what was copied so far, possibly 0.
      if (!FBlock) {
        FCount = 0;
        break;
      }
    }
    // Copies whichever is less, what the caller still wants or what the block still holds. For
    // example, asking for 100 bytes with 30 left copies 30 and then takes the next block.
    const int32_t n = std::min(Count - done, FCount - FUsed);
    std::memcpy(out + done, FBlock + FUsed, static_cast<size_t>(n));
    FUsed += n;
    done += n;
  }
  FRead += done;
  FPosition = FRead;
  return done;
}

int32_t TReadAheadStream::Write(const void* /*Buffer*/, int32_t /*Count*/) {
  throw EWriteError(_(L"A stream read ahead cannot be written."));
}

int64_t TReadAheadStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // soEnd has no known length here, so it gives -1 and raises.
  const int64_t target = Origin == soBeginning ? Offset : Origin == soCurrent ? FPosition + Offset : -1;
  // Only positions up to FRead are allowed; a move past the data read so far is refused.
  if (target < 0 || target > FRead) throw EStreamError(_(L"A stream read ahead cannot seek there."));
  FPosition = target;
  return FPosition;
}

// Gives back the held block, then takes and releases every remaining block, so that each one
// passes the transform and the Take in Next.
void TReadAheadStream::Drain() {
  FReader.Release(FBlock);
  FBlock = nullptr;
  FCount = FUsed = 0;
  int32_t count = 0;
  while (uint8_t* block = FReader.Next(count)) FReader.Release(block);
}
