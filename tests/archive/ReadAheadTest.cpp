// The blocks of a read-ahead: in order and whole however the threads meet,
// a failing source or transform ending them after the blocks before it, and
// a worker that stops early never left waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "archive/FileErrors.h"
#include "archive/WriteBehind.h"
#include "platform/Classes.h"

namespace {

constexpr uint32_t Block = 4096;

std::vector<uint8_t> Data(size_t Size) {
  std::vector<uint8_t> d(Size);
  for (size_t i = 0; i < Size; ++i) d[i] = static_cast<uint8_t>(i * 7 + i / Block);
  return d;
}

// A source whose read number FailAt raises (or, with Short, comes up short).
class TBrokenSource : public TMemoryStream {
public:
  TBrokenSource(std::vector<uint8_t> Bytes, int FailAt, bool Short)
      : TMemoryStream(std::move(Bytes)), FFailAt(FailAt), FShort(Short) {}
  int32_t Read(void* Buffer, int32_t Count) override {
    if (FReads++ == FFailAt) {
      if (FShort) return TMemoryStream::Read(Buffer, Count / 2);
      throw EReadError(L"the drive went away");
    }
    return TMemoryStream::Read(Buffer, Count);
  }

private:
  int FFailAt;
  bool FShort;
  int FReads = 0;
};

struct TOutcome {
  std::vector<uint8_t> Bytes;
  bool Failed = false;
  std::wstring Message;
};

// Takes every block; the transform adds 1 to each byte, the take XORs 0x5A
// (so that each block must pass both, once, in order).
TOutcome TakeAll(TStream& Source, int64_t Length, int TransformFailsAt = -1) {
  int transformed = 0;
  TReadAhead ahead(
      Source, Length, Block, 6,
      [&](uint8_t* b, int32_t n) {
        if (transformed++ == TransformFailsAt) throw EStreamError(L"no key");
        for (int32_t i = 0; i < n; ++i) ++b[i];
      },
      [](uint8_t* b, int32_t n) {
        for (int32_t i = 0; i < n; ++i) b[i] ^= 0x5A;
      });
  TOutcome out;
  int32_t count = 0;
  while (uint8_t* b = ahead.Next(count)) {
    out.Bytes.insert(out.Bytes.end(), b, b + count);
    ahead.Release(b);
  }
  out.Failed = ahead.Failed(out.Message);
  return out;
}

std::vector<uint8_t> Expected(const std::vector<uint8_t>& Data, size_t Blocks) {
  std::vector<uint8_t> e(Data.begin(),
                         Data.begin() + static_cast<std::ptrdiff_t>(std::min(Data.size(), Blocks * Block)));
  for (uint8_t& b : e) b = static_cast<uint8_t>((b + 1) ^ 0x5A);
  return e;
}

TEST(ReadAhead, EveryLengthArrivesWholeAndInOrder) {
  for (const size_t size : {size_t{0}, size_t{1}, size_t{Block}, size_t{Block + 1}, size_t{40 * Block + 123}}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> data = Data(size);
    // Many rounds: the threads meet differently each time.
    for (int round = 0; round < 20; ++round) {
      TMemoryStream source(data);
      const TOutcome out = TakeAll(source, static_cast<int64_t>(size));
      ASSERT_FALSE(out.Failed);
      ASSERT_TRUE(out.Bytes == Expected(data, data.size() / Block + 1));
    }
  }
}

TEST(ReadAhead, AFailureEndsTheBlocksAfterThoseBefore) {
  const std::vector<uint8_t> data = Data(30 * Block);
  const struct {
    const char* Name;
    int ReadFailsAt, TransformFailsAt;
    bool Short;
    size_t BlocksBefore;
    const wchar_t* Message;
  } cases[] = {
      {"source raises at the first read", 0, -1, false, 0, L"the drive went away"},
      {"source raises midway", 9, -1, false, 9, L"the drive went away"},
      {"source raises at the last read", 29, -1, false, 29, L"the drive went away"},
      {"source ends early", 12, -1, true, 12, L""},
      {"transform raises midway", -1, 17, false, 17, L"no key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TBrokenSource source(data, c.ReadFailsAt, c.Short);
    const TOutcome out = TakeAll(source, static_cast<int64_t>(data.size()), c.TransformFailsAt);
    EXPECT_TRUE(out.Failed);
    EXPECT_EQ(out.Message, c.Message);
    EXPECT_TRUE(out.Bytes == Expected(data, c.BlocksBefore));
  }
}

TEST(ReadAhead, AWorkerThatStopsEarlyIsNotLeftWaiting) {
  const std::vector<uint8_t> data = Data(64 * Block);
  for (const int taken : {0, 1, 5}) {
    SCOPED_TRACE(taken);
    TMemoryStream source(data);
    TReadAhead ahead(source, static_cast<int64_t>(data.size()), Block, 6, [](uint8_t*, int32_t) {});
    int32_t count = 0;
    for (int i = 0; i < taken; ++i) ahead.Release(ahead.Next(count));
    // Leaves the scope with the ring full and both threads waiting.
  }
}

// A destination that records what reaches it, and fails at write FailAt.
class TRecordingDest : public TMemoryStream {
public:
  explicit TRecordingDest(int FailAt) : FFailAt(FailAt) {}
  int32_t Write(const void* Buffer, int32_t Count) override {
    if (FWrites++ == FFailAt) throw EWriteError(L"sector not found");
    return TMemoryStream::Write(Buffer, Count);
  }

private:
  int FFailAt;
  int FWrites = 0;
};

TEST(WriteBehind, BlocksInFlightAreWrittenInOrderOrStopAtTheFirstFailure) {
  const std::vector<uint8_t> data = Data(25 * Block);
  for (const int failAt : {-1, 0, 1, 7, 24}) {
    SCOPED_TRACE(failAt);
    TRecordingDest dest(failAt);
    int64_t reported = 0;
    int result = 0;
    std::wstring message;
    {
      TWriteBehind writer(dest, true, 0, [&](int64_t Written) { reported = Written; });
      // The caller's rotation: Depth + 1 buffers, each reused only after
      // Depth more blocks were handed over.
      std::vector<std::vector<uint8_t>> buffers(TWriteBehind::Depth + 1, std::vector<uint8_t>(Block));
      for (size_t i = 0; i < 25 && result == 0; ++i) {
        std::vector<uint8_t>& buffer = buffers[i % buffers.size()];
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(i * Block), Block, buffer.begin());
        result = writer.Put(buffer.data(), static_cast<int32_t>(Block), message);
      }
      const int finished = writer.Finish(message);
      if (result == 0) result = finished;
      if (failAt < 0) {
        EXPECT_EQ(writer.Crc(), Crc32(0, data.data(), data.size()));
      }
    }
    const size_t good = failAt < 0 ? 25 : static_cast<size_t>(failAt);
    EXPECT_EQ(result, failAt < 0 ? 0 : ResultCode(sevError, rsWriteFile));
    EXPECT_EQ(reported, static_cast<int64_t>(good * Block));
    EXPECT_TRUE(dest.Data() ==
                std::vector<uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(good * Block)));
  }
}

}  // namespace
