#include "archive/ZLibEx.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "archive/ExtFileTools.h"
#include "tests/support/TestSupport.h"

namespace {

using TBytes = std::vector<uint8_t>;

constexpr int64_t KiB = 1024, MiB = 1024 * KiB;

// Text-like runs with random stretches between them, so that the deflate
// data hold literal, match and (at level 0) stored blocks.
TBytes SampleData(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  static const char words[][8] = {"backup ", "restore", " file ", "gz ", "zip\r\n", "Corvane", "\t", "data "};
  TBytes b;
  b.reserve(n);
  while (b.size() < n) {
    if (gen() % 4 == 0) {
      for (int i = gen() % 200; i > 0 && b.size() < n; --i) b.push_back(static_cast<uint8_t>(gen()));
    } else {
      const char* w = words[gen() % 8];
      for (size_t i = 0; w[i] && b.size() < n; ++i) b.push_back(static_cast<uint8_t>(w[i]));
    }
  }
  return b;
}

using test::RandomBytes;

TBytes Compress(const TBytes& data, TZCompressionLevel level = zcDefault, int windowBits = -15, size_t chunk = 0) {
  TMemoryStream dest;
  TZCompressionStream z(dest, level, windowBits);
  if (chunk == 0) chunk = std::max<size_t>(data.size(), 1);
  for (size_t i = 0; i < data.size(); i += chunk) {
    const auto n = static_cast<int32_t>(std::min(chunk, data.size() - i));
    EXPECT_EQ(z.Write(data.data() + i, n), n);
  }
  z.Finish();
  return dest.Data();
}

// Reads until Read gives 0, in pieces of Chunk bytes.
TBytes ReadAll(TStream& s, size_t chunk = 512 * KiB) {
  TBytes out, buf(chunk);
  for (;;) {
    const int32_t n = s.Read(buf.data(), static_cast<int32_t>(chunk));
    if (n <= 0) break;
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  }
  return out;
}

TBytes Decompress(const TBytes& body, int windowBits = -15, size_t chunk = 512 * KiB) {
  TMemoryStream source(body);
  TZDecompressionStream z(source, 0, windowBits);
  return ReadAll(z, chunk);
}

TBytes Concat(TBytes a, const TBytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A source over Data that hands out at most Chunk bytes a call and notes
// how far it was ever read.
class TSpySource : public TStream {
public:
  explicit TSpySource(TBytes data, int32_t chunk = INT32_MAX) : FData(std::move(data)), FChunk(chunk) {}
  int32_t Read(void* buffer, int32_t count) override {
    const size_t n = std::min({static_cast<size_t>(count), static_cast<size_t>(FChunk), FData.size() - FPos});
    std::memcpy(buffer, FData.data() + FPos, n);
    FPos += n;
    MaxReached = std::max(MaxReached, FPos);
    ++Reads;
    return static_cast<int32_t>(n);
  }
  int32_t Write(const void*, int32_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    const int64_t base = origin == soBeginning ? 0 : origin == soCurrent ? static_cast<int64_t>(FPos) : static_cast<int64_t>(FData.size());
    FPos = static_cast<size_t>(std::clamp<int64_t>(base + offset, 0, static_cast<int64_t>(FData.size())));
    return static_cast<int64_t>(FPos);
  }
  size_t MaxReached = 0;
  int Reads = 0;

private:
  TBytes FData;
  int32_t FChunk;
  size_t FPos = 0;
};

// Takes at most Room bytes in all, then writes short (0 or what is left).
class TShortWriteStream : public TMemoryStream {
public:
  explicit TShortWriteStream(size_t room) : FRoom(room) {}
  int32_t Write(const void* buffer, int32_t count) override {
    const auto n = static_cast<int32_t>(std::min(static_cast<size_t>(count), FRoom - Data().size()));
    return n > 0 ? TMemoryStream::Write(buffer, n) : 0;
  }

private:
  size_t FRoom;
};

template <typename E, typename F>
std::wstring MessageOf(F&& f) {
  try {
    f();
  } catch (const E& e) {
    return e.Message();
  }
  ADD_FAILURE() << "no exception";
  return L"";
}

// ---- round trips ----------------------------------------------------------

struct TRoundTrip {
  size_t Size;
  TZCompressionLevel Level;
};

class RoundTrip : public testing::TestWithParam<TRoundTrip> {};

// One write and one read, many small writes and small reads: the same bytes
// back, and the compressed data independent of how they were written (but
// at level 0, where the stored blocks follow the writes).
TEST_P(RoundTrip, AnySplitGivesTheDataBack) {
  const auto [size, level] = GetParam();
  const TBytes data = SampleData(size, static_cast<uint32_t>(size));
  const TBytes whole = Compress(data, level);
  const TBytes pieces = Compress(data, level, -15, 4099);
  if (level != zcNone) {
    EXPECT_EQ(whole, pieces);
  }
  EXPECT_EQ(Decompress(whole), data);
  EXPECT_EQ(Decompress(pieces, -15, 1000), data);
  if (level == zcNone) {
    EXPECT_GT(whole.size(), data.size());
  } else if (size > 1000) {
    EXPECT_LT(whole.size(), data.size());
  }
}

std::vector<TRoundTrip> RoundTripCases() {
  std::vector<TRoundTrip> cases;
  for (size_t size : {size_t{0}, size_t{1}, size_t{64 * KiB - 1}, size_t{64 * KiB}, size_t{64 * KiB + 1},
                      size_t{3 * MiB + 12345}}) {
    for (auto level : {zcNone, zcFastest, zcDefault, zcMax}) cases.push_back({size, level});
  }
  return cases;
}

std::string RoundTripName(const testing::TestParamInfo<TRoundTrip>& info) {
  static const char* const names[] = {"None", "Fastest", "Default", "Max"};
  return "Size" + std::to_string(info.param.Size) + names[info.param.Level];
}

INSTANTIATE_TEST_SUITE_P(ZLibEx, RoundTrip, testing::ValuesIn(RoundTripCases()), RoundTripName);

TEST(ZCompression, LevelsMapToZlibsLevels) {
  const TBytes data = SampleData(200 * KiB, 7);
  const struct {
    TZCompressionLevel Level;
    int ZLevel;
  } cases[] = {{zcNone, 0}, {zcFastest, 1}, {zcDefault, 6}, {zcMax, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ZLevel);
    // The zlib format of the same library at the same level, byte for byte.
    uLongf n = compressBound(static_cast<uLong>(data.size()));
    TBytes library(n);
    ASSERT_EQ(compress2(library.data(), &n, data.data(), static_cast<uLong>(data.size()), c.ZLevel), Z_OK);
    library.resize(n);
    // The other constructor: zlib format at the given level.
    TMemoryStream dest;
    {
      TZCompressionStream z(static_cast<TCompressionLevel>(c.Level), dest);
      z.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    }
    if (c.Level == zcNone) {
      // Stored blocks are cut where the output buffer ends: other sizes, same
      // header (level 0 in its flags) and the same data.
      EXPECT_EQ(TBytes(dest.Data().begin(), dest.Data().begin() + 2), (TBytes{0x78, 0x01}));
      EXPECT_EQ(Decompress(dest.Data(), 15), data);
    } else {
      EXPECT_EQ(Compress(data, c.Level, 15), library);
      EXPECT_EQ(dest.Data(), library);
    }
  }
  TMemoryStream dest;
  {
    TZCompressionStream z(dest);
    z.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  }
  EXPECT_EQ(dest.Data(), Compress(data, zcDefault, 15));
}

// The zlib format both ways with the library's own compress2 and uncompress.
TEST(ZDecompression, ZlibFormatAgreesWithTheLibrary) {
  const TBytes data = SampleData(1 * MiB + 3, 11);
  uLongf n = compressBound(static_cast<uLong>(data.size()));
  TBytes packed(n);
  ASSERT_EQ(compress2(packed.data(), &n, data.data(), static_cast<uLong>(data.size()), 9), Z_OK);
  packed.resize(n);
  EXPECT_EQ(Decompress(packed, 15), data);

  const TBytes ours = Compress(data, zcFastest, 15);
  uLongf m = static_cast<uLongf>(data.size());
  TBytes back(m);
  ASSERT_EQ(uncompress(back.data(), &m, ours.data(), static_cast<uLong>(ours.size())), Z_OK);
  EXPECT_EQ(m, data.size());
  EXPECT_EQ(back, data);
}

TEST(ZCompression, NothingWrittenGivesAnEmptyDeflateStream) {
  EXPECT_EQ(Compress({}), (TBytes{0x03, 0x00}));
  TMemoryStream dest;
  { TZCompressionStream z(dest, zcDefault, -15); }  // finished by the destructor
  EXPECT_EQ(dest.Data(), (TBytes{0x03, 0x00}));
}

TEST(ZCompression, CountsRateAndTheInvalidOperations) {
  TMemoryStream dest;
  TZCompressionStream z(dest, zcDefault, -15);
  EXPECT_EQ(z.CompressionRate(), 0.0f);
  EXPECT_EQ(z.Write(nullptr, 0), 0);
  TBytes data;
  for (int i = 0; i < 3000; ++i) data.insert(data.end(), {'b', 'a', 'c', 'k', 'u', 'p', ' ', static_cast<uint8_t>(i)});
  z.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  EXPECT_EQ(z.Seek(0, soCurrent), static_cast<int64_t>(data.size()));
  EXPECT_EQ(z.Position(), static_cast<int64_t>(data.size()));
  z.Finish();
  EXPECT_TRUE(z.Finished());
  z.Finish();  // a second call does nothing
  EXPECT_EQ(z.TotalOut(), static_cast<int64_t>(dest.Data().size()));
  const double rate = (1.0 - static_cast<double>(dest.Data().size()) / static_cast<double>(data.size())) * 100.0;
  EXPECT_NEAR(z.CompressionRate(), rate, 0.01);
  EXPECT_GT(z.CompressionRate(), 50.0f);

  const std::wstring invalid = L"Invalid ZStream operation!";
  uint8_t b[4];
  EXPECT_EQ(MessageOf<EZCompressionError>([&] { z.Seek(10, soBeginning); }), invalid);
  EXPECT_EQ(MessageOf<EZCompressionError>([&] { z.SetPosition(0); }), invalid);
  EXPECT_EQ(MessageOf<EZCompressionError>([&] { z.Seek(0, soEnd); }), invalid);
  EXPECT_EQ(MessageOf<EZCompressionError>([&] { z.Read(b, 4); }), invalid);
  // Writing after the end of the compressed data.
  EXPECT_EQ(MessageOf<EZCompressionError>([&] { z.Write(b, 4); }), invalid);
  EXPECT_EQ(dest.Data().size(), static_cast<size_t>(z.TotalOut()));
}

TEST(ZCompression, InvalidWindowBitsFailAtCreation) {
  TMemoryStream s;
  EXPECT_EQ(MessageOf<EZCompressionError>([&] { TZCompressionStream z(s, zcDefault, 3); }), L"stream error");
  EXPECT_EQ(MessageOf<EZDecompressionError>([&] { TZDecompressionStream z(s, 0, 3); }), L"stream error");
}

// The compressor writes where it left the destination, even when the
// caller moved it; what the caller wrote before the start stays.
TEST(ZCompression, ResumesWhereItLeftTheDestination) {
  const TBytes data = RandomBytes(200 * KiB, 5);
  TMemoryStream dest;
  dest.WriteBuffer("HEAD", 4);
  TZCompressionStream z(dest, zcFastest, -15);
  z.WriteBuffer(data.data(), 100 * KiB);
  dest.SetPosition(1);
  z.WriteBuffer(data.data() + 100 * KiB, 100 * KiB);
  dest.SetPosition(0);
  z.Finish();
  const TBytes& all = dest.Data();
  ASSERT_GT(all.size(), 4u);
  EXPECT_EQ(std::string(all.begin(), all.begin() + 4), "HEAD");
  EXPECT_EQ(dest.Position(), static_cast<int64_t>(all.size()));
  EXPECT_EQ(Decompress(TBytes(all.begin() + 4, all.end())), data);
}

TEST(ZCompression, ProgressAfterEveryFullBuffer) {
  const TBytes data = RandomBytes(5 * TZCompressionStream::BufferSize / 2, 9);  // barely compressible
  TMemoryStream dest;
  int calls = 0;
  std::vector<size_t> sizes;
  TZCompressionStream z(dest, zcFastest, -15);
  z.SetOnProgress([&](TCustomZStream& sender) {
    EXPECT_EQ(&sender, &z);
    ++calls;
    sizes.push_back(dest.Data().size());
  });
  z.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(sizes, (std::vector<size_t>{64 * KiB, 128 * KiB}));
  z.Finish();
  EXPECT_EQ(calls, 2);
}

// ---- the limit and the position afterwards ------------------------------

// A raw deflate body between a header and an 8-byte trailer, read with its
// exact length or with the rest of the source as the limit, in large and in
// small reads, from a source that delivers everything or a byte at a time:
// all data, the source on the first trailer byte, nothing read beyond the
// limit.
TEST(ZDecompression, StopsAtTheEndOfTheDeflateData) {
  const TBytes header{'H', 'D', 'R'}, trailer{1, 2, 3, 4, 5, 6, 7, 8};
  for (size_t size : {size_t{0}, size_t{1000}, size_t{200 * KiB}, size_t{2 * MiB}}) {
    const TBytes data = SampleData(size, 21);
    const TBytes body = Compress(data);
    const TBytes file = Concat(Concat(header, body), trailer);
    for (int64_t limit : {static_cast<int64_t>(body.size()), int64_t{0}}) {
      for (int32_t sourceChunk : {INT32_MAX, 1}) {
        for (size_t readChunk : {size_t{512 * KiB}, size_t{777}}) {
          if (sourceChunk == 1 && (size > 200 * KiB || (size > 1000 && readChunk != 777))) continue;
          SCOPED_TRACE(testing::Message() << size << " bytes, limit " << limit << ", source pieces " << sourceChunk
                                          << ", reads of " << readChunk);
          TSpySource source(file, sourceChunk);
          source.SetPosition(3);
          TZDecompressionStream z(source, limit, -15);
          EXPECT_EQ(ReadAll(z, readChunk), data);
          EXPECT_TRUE(z.Ended());
          EXPECT_EQ(source.Position(), static_cast<int64_t>(3 + body.size()));
          if (limit > 0) {
            EXPECT_LE(source.MaxReached, 3 + body.size());
          }
          uint8_t b;
          EXPECT_EQ(z.Read(&b, 1), 0);
          EXPECT_EQ(source.Position(), static_cast<int64_t>(3 + body.size()));
          EXPECT_EQ(z.Seek(0, soCurrent), static_cast<int64_t>(size));
        }
      }
    }
  }
}

TEST(ZDecompression, ReadsInLargePiecesAndProgressAfterEach) {
  const TBytes data = RandomBytes(700 * KiB, 4);
  const TBytes body = Compress(data, zcFastest);
  TSpySource source(Concat(body, TBytes(100, 0)));
  TZDecompressionStream z(source, static_cast<int64_t>(body.size()), -15);
  int calls = 0;
  z.SetOnProgress([&](TCustomZStream&) { ++calls; });
  EXPECT_EQ(ReadAll(z), data);
  const int pieces = static_cast<int>((body.size() + TZDecompressionStream::BufferSize - 1) / TZDecompressionStream::BufferSize);
  EXPECT_EQ(source.Reads, pieces);
  EXPECT_EQ(calls, pieces);
  EXPECT_EQ(z.SLength(), 0);
}

TEST(ZDecompression, ResumesWhereItLeftTheSource) {
  const TBytes data = SampleData(2 * MiB, 8);
  const TBytes body = Compress(data);
  TMemoryStream source(Concat(body, {9, 9}));
  TZDecompressionStream z(source, 0, -15);
  TBytes out(data.size());
  ASSERT_EQ(z.Read(out.data(), 1000), 1000);
  source.SetPosition(0);
  ASSERT_EQ(z.Read(out.data() + 1000, static_cast<int32_t>(data.size() - 1000)),
            static_cast<int32_t>(data.size() - 1000));
  EXPECT_EQ(out, data);
  EXPECT_EQ(source.Position(), static_cast<int64_t>(body.size()));
}

// ---- data that end early or are damaged ---------------------------------

// Reads as the workers do, until the first short read or an exception: the
// bytes read, and the message.
struct TFailedRead {
  TBytes Data;
  std::wstring Message;
  bool Raised = false;
};

TFailedRead ReadUntilError(TStream& s, size_t chunk = 64 * KiB) {
  TFailedRead r;
  TBytes buf(chunk);
  try {
    for (;;) {
      const int32_t n = s.Read(buf.data(), static_cast<int32_t>(chunk));
      r.Data.insert(r.Data.end(), buf.begin(), buf.begin() + std::max(n, 0));
      if (n < static_cast<int32_t>(chunk)) break;
    }
  } catch (const EZDecompressionError& e) {
    r.Raised = true;
    r.Message = e.Message();
  }
  return r;
}

bool IsPrefix(const TBytes& part, const TBytes& whole) {
  return part.size() <= whole.size() && std::equal(part.begin(), part.end(), whole.begin());
}

// A body cut anywhere, or a limit shorter than the body, raises, before a
// short read could tell a caller that the data ended; the source is never
// read beyond the limit.
TEST(ZDecompression, DataEndingEarlyRaise) {
  const TBytes data = SampleData(300 * KiB, 31);
  const TBytes body = Compress(data);
  const std::wstring truncated = L"The compressed data end before the end of the deflate stream.";
  for (size_t cut : {size_t{0}, size_t{1}, body.size() / 3, body.size() - 1}) {
    SCOPED_TRACE(cut);
    // The source ends.
    TSpySource shortSource(TBytes(body.begin(), body.begin() + static_cast<ptrdiff_t>(cut)));
    TZDecompressionStream z1(shortSource, 0, -15);
    TFailedRead r1 = ReadUntilError(z1);
    EXPECT_TRUE(r1.Raised);
    EXPECT_EQ(r1.Message, truncated);
    EXPECT_TRUE(IsPrefix(r1.Data, data));
    // The limit ends; what follows it is never read.
    TSpySource whole(Concat(body, TBytes(10, 0)));
    TZDecompressionStream z2(whole, static_cast<int64_t>(cut > 0 ? cut : 1), -15);
    TFailedRead r2 = ReadUntilError(z2, 700);
    EXPECT_TRUE(r2.Raised);
    EXPECT_TRUE(IsPrefix(r2.Data, data));
    EXPECT_LE(whole.MaxReached, std::max<size_t>(cut, 1));
    // Once raised, it raises again.
    uint8_t b[16];
    EXPECT_THROW(z2.Read(b, 16), EZDecompressionError);
  }
}

TEST(ZDecompression, DamagedDataRaiseOrDiffer) {
  // A reserved block type: zlib's "data error".
  {
    TMemoryStream source(TBytes{0x07, 0x00, 0x00});
    TZDecompressionStream z(source, 0, -15);
    uint8_t b[16];
    EXPECT_EQ(MessageOf<EZDecompressionError>([&] { z.Read(b, 16); }), L"data error");
  }
  // Damage anywhere ends, with an exception or with other data, never
  // with a hang.
  const TBytes data = SampleData(100 * KiB, 41);
  const TBytes body = Compress(data);
  std::mt19937 gen(42);
  int raised = 0;
  for (int i = 0; i < 200; ++i) {
    TBytes damaged = body;
    damaged[gen() % damaged.size()] ^= static_cast<uint8_t>(1 + gen() % 255);
    TMemoryStream source(damaged);
    TZDecompressionStream z(source, 0, -15);
    const TFailedRead r = ReadUntilError(z);
    if (r.Raised) {
      ++raised;
      EXPECT_FALSE(r.Message.empty());
    } else {
      EXPECT_NE(r.Data, data);
    }
  }
  EXPECT_GT(raised, 0);
  // Random bytes as the body.
  for (uint32_t seed = 0; seed < 200; ++seed) {
    TMemoryStream source(RandomBytes(1 + seed * 37, seed));
    TZDecompressionStream z(source, 0, -15);
    ReadUntilError(z);
  }
  // A zlib stream that asks for a dictionary.
  {
    TMemoryStream source(TBytes{0x78, 0xBB, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00});
    TZDecompressionStream z(source, 0, 15);
    uint8_t b[16];
    EXPECT_EQ(MessageOf<EZDecompressionError>([&] { z.Read(b, 16); }), L"need dictionary");
  }
}

// ---- seeking a decompression stream -------------------------------------

TEST(ZDecompression, SeekSkipsForwardsAndStartsAgainForBackwards) {
  const TBytes data = SampleData(100 * KiB, 51);
  const TBytes body = Compress(data);
  TMemoryStream source(Concat(TBytes{0xEE}, Concat(body, TBytes{1, 2, 3, 4})));
  source.SetPosition(1);
  TZDecompressionStream z(source, static_cast<int64_t>(body.size()), -15);
  uint8_t b[100];

  EXPECT_EQ(z.Seek(0, soCurrent), 0);
  EXPECT_EQ(z.Seek(10000, soCurrent), 10000);
  ASSERT_EQ(z.Read(b, 100), 100);
  EXPECT_TRUE(std::equal(b, b + 100, data.begin() + 10000));
  EXPECT_EQ(z.Seek(50000, soBeginning), 50000);
  ASSERT_EQ(z.Read(b, 100), 100);
  EXPECT_TRUE(std::equal(b, b + 100, data.begin() + 50000));
  // Backwards: from the beginning again, with the whole limit.
  EXPECT_EQ(z.Seek(20, soBeginning), 20);
  ASSERT_EQ(z.Read(b, 100), 100);
  EXPECT_TRUE(std::equal(b, b + 100, data.begin() + 20));
  EXPECT_EQ(z.Seek(0, soEnd), static_cast<int64_t>(data.size()));
  EXPECT_EQ(source.Position(), static_cast<int64_t>(1 + body.size()));
  EXPECT_EQ(z.Seek(0, soBeginning), 0);
  EXPECT_EQ(source.Position(), 1);
  EXPECT_EQ(ReadAll(z), data);
  EXPECT_EQ(z.Position(), static_cast<int64_t>(data.size()));

  // Beyond the end: the read-all error.
  EXPECT_EQ(z.Seek(0, soBeginning), 0);
  EXPECT_THROW(z.Seek(static_cast<int64_t>(data.size()) + 1, soBeginning), EReadError);

  const std::wstring invalid = L"Invalid ZStream operation!";
  EXPECT_EQ(MessageOf<EZDecompressionError>([&] { z.Seek(-1, soCurrent); }), invalid);
  EXPECT_EQ(MessageOf<EZDecompressionError>([&] { z.Seek(-1, soBeginning); }), invalid);
  EXPECT_EQ(MessageOf<EZDecompressionError>([&] { z.Seek(-5, soEnd); }), invalid);
  EXPECT_EQ(MessageOf<EZDecompressionError>([&] { z.Write(b, 1); }), invalid);
}

// ---- failing writes -----------------------------------------------------

// A destination that takes only part of what it is given: the write that
// cannot be completed raises with code 112 (what a full disk gives), from
// Write once a full buffer cannot go out, or from Finish for the rest.
TEST(ZCompression, AShortWriteRaisesWithTheDiskFullCode) {
  const TBytes small = SampleData(1000, 61);
  {
    TShortWriteStream dest(10);
    TZCompressionStream z(dest, zcDefault, -15);
    z.WriteBuffer(small.data(), static_cast<int64_t>(small.size()));
    try {
      z.Finish();
      FAIL() << "Finish did not raise";
    } catch (const EWriteFileStreamError& e) {
      EXPECT_EQ(e.ErrorCode(), 112);
      EXPECT_EQ(e.Message(), SysErrorText(112));
    }
    EXPECT_FALSE(z.Finished());
    EXPECT_THROW(z.Finish(), EZCompressionError);  // broken: no second try
  }  // and the destructor stays quiet
  {
    const TBytes big = RandomBytes(3 * TZCompressionStream::BufferSize, 62);
    TShortWriteStream dest(TZCompressionStream::BufferSize + 100);
    TZCompressionStream z(dest, zcFastest, -15);
    int writes = 0;
    try {
      for (size_t i = 0; i < big.size(); i += 4096) {
        z.Write(big.data() + i, 4096);
        ++writes;
      }
      FAIL() << "Write did not raise";
    } catch (const EWriteFileStreamError& e) {
      EXPECT_EQ(e.ErrorCode(), 112);
    }
    EXPECT_LT(writes, 40);  // the second full buffer did not fit
    EXPECT_THROW(z.Write(big.data(), 1), EZCompressionError);
  }
  {
    // The destructor of a stream whose last write fails does not raise.
    TShortWriteStream dest(0);
    auto z = std::make_unique<TZCompressionStream>(dest, zcDefault, -15);
    z->WriteBuffer(small.data(), static_cast<int64_t>(small.size()));
    EXPECT_NO_THROW(z.reset());
  }
}

// An exception of the destination itself passes through unchanged.
TEST(ZCompression, ADestinationsOwnErrorPassesThrough) {
  class TRaising : public TMemoryStream {
  public:
    int32_t Write(const void*, int32_t) override { throw EWriteFileStreamError(5); }
  } dest;
  TZCompressionStream z(dest, zcDefault, -15);
  z.WriteBuffer("abc", 3);
  try {
    z.Finish();
    FAIL() << "Finish did not raise";
  } catch (const EWriteFileStreamError& e) {
    EXPECT_EQ(e.ErrorCode(), 5);
  }
}

class FileHandle {
public:
  explicit FileHandle(HANDLE h) : FHandle(h) {}
  ~FileHandle() {
    if (FHandle != INVALID_HANDLE_VALUE) CloseHandle(FHandle);
  }
  HANDLE Get() const { return FHandle; }

private:
  HANDLE FHandle;
};

// A file handle stream writes with the system; a handle opened for reading
// only refuses the write, and Finish raises with the system's code and text.
TEST(ZCompressionFile, AReadOnlyHandleRaisesTheSystemCode) {
  const std::wstring path = test::OutputFile(L"read-only-target.bin");
  test::WriteBytes(path, "");
  FileHandle h(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_NE(h.Get(), INVALID_HANDLE_VALUE);
  THandleStream dest(h.Get());
  TZCompressionStream z(dest, zcDefault, -15);
  const TBytes data = SampleData(5000, 71);
  z.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));  // still in the buffer
  try {
    z.Finish();
    FAIL() << "Finish did not raise";
  } catch (const EWriteFileStreamError& e) {
    EXPECT_EQ(e.ErrorCode(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(e.Message(), SysErrorText(ERROR_ACCESS_DENIED));
  }
  EXPECT_EQ(test::ReadBytes(path), "");
}

// The Linux device that is always full, opened as a file: the system's
// disk-full code 112, from Write as soon as a full buffer cannot be written.
TEST(ZCompressionFile, AFullDiskRaisesCode112) {
  FileHandle h(CreateFileW(L"Z:\\dev\\full", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (h.Get() == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no /dev/full here (error " << GetLastError() << ")";
  THandleStream dest(h.Get());
  {
    TZCompressionStream z(dest, zcFastest, -15);
    const TBytes big = RandomBytes(2 * TZCompressionStream::BufferSize, 72);
    try {
      z.WriteBuffer(big.data(), static_cast<int64_t>(big.size()));
      FAIL() << "Write did not raise";
    } catch (const EWriteFileStreamError& e) {
      EXPECT_EQ(e.ErrorCode(), ERROR_DISK_FULL);
    }
  }
  TZCompressionStream z(dest, zcDefault, -15);
  z.WriteBuffer("abc", 3);
  try {
    z.Finish();
    FAIL() << "Finish did not raise";
  } catch (const EWriteFileStreamError& e) {
    EXPECT_EQ(e.ErrorCode(), ERROR_DISK_FULL);
    EXPECT_EQ(e.Message(), SysErrorText(ERROR_DISK_FULL));
  }
}

// Through real files both ways: a gzip-like file with header, body and
// trailer, read back with the body's length; the file is left on the trailer.
TEST(ZCompressionFile, FileRoundTripLeavesTheSourceOnTheTrailer) {
  const std::wstring path = test::OutputFile(L"round-trip.bin");
  const TBytes data = SampleData(3 * MiB, 81);
  int64_t bodySize = 0;
  {
    TFileStream dest(path, fmCreate);
    dest.WriteBuffer("HEADER", 6);
    TZCompressionStream z(dest, zcDefault, -15);
    z.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
    z.Finish();
    bodySize = dest.Position() - 6;
    EXPECT_EQ(bodySize, z.TotalOut());
    dest.WriteBuffer("TRAILER!", 8);
  }
  TFileStream source(path, fmOpenRead | fmShareDenyWrite);
  EXPECT_EQ(source.Size(), 6 + bodySize + 8);
  source.SetPosition(6);
  TZDecompressionStream z(source, bodySize, -15);
  EXPECT_EQ(ReadAll(z), data);
  EXPECT_EQ(source.Position(), 6 + bodySize);
  char trailer[8];
  source.ReadBuffer(trailer, 8);
  EXPECT_EQ(std::string(trailer, 8), "TRAILER!");
}

TEST(EWriteFileStreamError, CarriesTheCodeAndTheSystemText) {
  const EWriteFileStreamError e(112);
  EXPECT_EQ(e.ErrorCode(), 112);
  EXPECT_EQ(e.Message(), SysErrorText(112));
  EXPECT_NE(e.Message().find(L"(0x00000070)"), std::wstring::npos);
  const EWriteFileStreamError own(5, L"own text");
  EXPECT_EQ(own.ErrorCode(), 5);
  EXPECT_EQ(own.Message(), L"own text");
}

}  // namespace
