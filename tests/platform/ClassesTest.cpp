#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

TEST(MemoryStream, SeeksReadsAndGrows) {
  TMemoryStream s;
  s.WriteBuffer("abcdef", 6);
  EXPECT_EQ(s.Size(), 6);
  EXPECT_EQ(s.Seek(-2, soEnd), 4);
  char two[2];
  s.ReadBuffer(two, 2);
  EXPECT_EQ(std::string(two, 2), "ef");
  EXPECT_EQ(s.Read(two, 2), 0);  // at the end
  EXPECT_THROW(s.ReadBuffer(two, 1), EReadError);
  EXPECT_THROW(s.Seek(-1, soBeginning), EStreamError);
  s.SetPosition(8);  // past the end: a write fills the gap with zeros
  s.WriteBuffer("x", 1);
  EXPECT_EQ(s.Size(), 9);
  EXPECT_EQ(s.Data()[6], 0);
  s.SetSize(3);
  EXPECT_EQ(s.Position(), 3);
}

TEST(FileStream, CreatesReadsAndReportsFailures) {
  const std::wstring path = test::OutputFile(L"stream.bin");
  {
    TFileStream f(path, fmCreate);
    f.WriteBuffer("0123456789", 10);
    EXPECT_EQ(f.Size(), 10);
  }
  {
    TFileStream f(path, fmOpenRead | fmShareDenyWrite);
    f.SetPosition(7);
    char three[3];
    f.ReadBuffer(three, 3);
    EXPECT_EQ(std::string(three, 3), "789");
    EXPECT_THROW(f.ReadBuffer(three, 1), EReadError);
    // A second writer is refused while this reader denies writing.
    EXPECT_THROW(TFileStream(path, fmOpenWrite), EFOpenError);
    TMemoryStream copy;
    EXPECT_EQ(copy.CopyFrom(f, 0), 10);
    EXPECT_EQ(std::string(copy.Data().begin(), copy.Data().end()), "0123456789");
  }
  EXPECT_THROW(TFileStream(test::OutputFile(L"missing\\x.bin"), fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(test::OutputFile(L"missing\\x.bin"), fmCreate), EFCreateError);
}

// A source whose bytes are their own positions, that counts its reads and
// fails from FailAt on, as a disk does at a bad sector.
class TCountingSource : public TMemoryStream {
public:
  TCountingSource(int Size, int64_t AFailAt) : FailAt(AFailAt) {
    for (int i = 0; i < Size; ++i) Data().push_back(static_cast<uint8_t>(i));
  }
  int32_t Read(void* Buffer, int32_t Count) override {
    ++Reads;
    const int64_t pos = Position();
    if (pos >= FailAt) return 0;
    return TMemoryStream::Read(Buffer, static_cast<int32_t>(std::min<int64_t>(Count, FailAt - pos)));
  }
  int64_t FailAt;
  int Reads = 0;
};

TEST(BufferedReadStream, ReadsAnywhereThroughItsBlocks) {
  struct TCase {
    int64_t Position;
    int32_t Count;
    int32_t Expected;  // bytes read; they are the positions from Position on
  };
  // One reader over 100 bytes with blocks of 16, the cases one after the other.
  const TCase cases[] = {
      {10, 4, 4},   // within the first block, which starts where the source stood
      {14, 6, 6},   // across the end of a block
      {3, 40, 40},  // before the block in memory, over several blocks
      {50, 2, 2},   // forward
      {20, 3, 3},   // back into a block read before
      {98, 5, 2},   // the last bytes
      {100, 1, 0},  // at the end
      {150, 1, 0},  // past it
      {0, 0, 0},    // nothing asked
  };
  TCountingSource source(100, 1000);
  source.SetPosition(10);
  TBufferedReadStream stream(source, 16);
  EXPECT_EQ(stream.Position(), 10);
  EXPECT_EQ(stream.Size(), 100);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Position);
    stream.SetPosition(c.Position);
    uint8_t bytes[64] = {};
    ASSERT_EQ(stream.Read(bytes, c.Count), c.Expected);
    for (int i = 0; i < c.Expected; ++i) ASSERT_EQ(bytes[i], static_cast<uint8_t>(c.Position + i)) << i;
    EXPECT_EQ(stream.Position(), c.Position + c.Expected);
  }
  EXPECT_EQ(stream.Seek(-4, soEnd), 96);
  EXPECT_EQ(stream.Seek(2, soCurrent), 98);
  EXPECT_THROW(stream.Seek(-1, soBeginning), EStreamError);
  EXPECT_THROW(stream.WriteBuffer("x", 1), EStreamError);

  // Byte by byte, the source is asked once per block.
  TCountingSource whole(100, 1000);
  TBufferedReadStream bytewise(whole, 16);
  uint8_t b = 0;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(bytewise.Read(&b, 1), 1);
  EXPECT_EQ(whole.Reads, 7);
}

TEST(BufferedReadStream, AFailingSourceEndsTheReadWithWhatCameBefore) {
  TCountingSource source(100, 40);
  TBufferedReadStream stream(source, 16);
  stream.SetPosition(30);
  uint8_t bytes[20] = {};
  EXPECT_EQ(stream.Read(bytes, 20), 10);
  EXPECT_EQ(bytes[9], 39);
  EXPECT_EQ(stream.Position(), 40);
  stream.SetPosition(35);
  EXPECT_THROW(stream.ReadBuffer(bytes, 10), EReadError);
  // What could be read still can.
  stream.SetPosition(0);
  stream.ReadBuffer(bytes, 20);
  EXPECT_EQ(bytes[19], 19);
}

}  // namespace
