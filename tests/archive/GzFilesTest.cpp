/*
 * Tests the gzip and gze header reader and writer, the trailer check, the file-type and
 * default-name helpers, the file-info reader and the enc signature reader. The helpers build byte
 * images by hand, and GzFile wraps a header in a whole file: header, a ten-byte body, CRC and
 * ISIZE. Read passes such an image to ReadGzHeader and records every output plus where the stream
 * was left. Two stream subclasses inject failures: one raises on every read, and the other cuts or
 * raises once a write limit is passed. Each test is table-driven, and SCOPED_TRACE names the
 * failing case.
 */
#include "archive/GzFiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "archive/EncFiles.h"
#include "archive/FileErrors.h"
#include "archive/ZLibEx.h"
#include "files/XlFileUtils.h"
#include "tests/support/TestSupport.h"

namespace {

using test::OutputFile;
using test::WriteBytes;

// Writes value low byte first, one byte per step; LE(16, 2) gives 0x10 0x00, and bytes above 8
// would only repeat shifted-out zeros.
std::string LE(uint64_t value, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return s;
}

// Used for name terminators, zero padding and the blank size slots the writer reserves.
std::string Z(size_t n) { return std::string(n, '\0'); }

// The subfields of our extra field.
std::string SizeField(uint64_t cSize, uint64_t uSize) {
  // The subfield is 20 bytes in all: a 2-byte ID, a length of 16, then the compressed and
  // uncompressed sizes of 8 bytes each. This is why the writer cases expect an XLEN of 20.
  return std::string("\x01\x00", 2) + LE(16, 2) + LE(cSize, 8) + LE(uSize, 8);
}
// Six bytes: the ID "LM", a length of 2 and the key mode; with a size field it makes the XLEN of
// 26 seen in the writer cases.
std::string KeyField(uint16_t keyMode) { return "LM" + LE(2, 2) + LE(keyMode, 2); }

// Flag bits follow gzip: 0x02 header CRC, 0x04 extra field, 0x08 name, 0x10 comment; the gze cases
// also set 0x20 alongside a key field.
struct THeader {
  THeader(uint8_t flags, uint8_t os, uint32_t mtime = 0, std::string extra = {}, std::string name = {},
          std::string comment = {})
      : Flags(flags),
        OS(os),
        MTime(mtime),
        Extra(std::move(extra)),
        Name(std::move(name)),
        Comment(std::move(comment)) {}

  uint8_t Flags;
  uint8_t OS;
  uint32_t MTime;
  std::string Extra;    // XLEN is written when FEXTRA is set
  std::string Name;     // without its zero
  std::string Comment;  // without its zero

  // Optional parts are appended in gzip order: extra, name, comment, header CRC. The CRC bytes are
  // fixed and are no real CRC of the header, yet the case that sets 0x02 still expects success.
  std::string Bytes() const {
    std::string h("\x1F\x8B\x08", 3);
    h.push_back(static_cast<char>(Flags));
    h += LE(MTime, 4);
    // XFL, always zero here.
    h.push_back(0);
    h.push_back(static_cast<char>(OS));
    if (Flags & 0x04) h += LE(Extra.size(), 2) + Extra;
    if (Flags & 0x08) h += Name + Z(1);
    if (Flags & 0x10) h += Comment + Z(1);
    if (Flags & 0x02) h += "\xAB\xCD";
    return h;
  }
};

const std::string kBody = "0123456789";  // what follows the header; its content does not matter here
constexpr uint32_t kCrc = 0x12345678;

// The trailer is 8 bytes: CRC then ISIZE, both little-endian; kCrc is never checked by the header
// reader.
std::string GzFile(const THeader& h, uint32_t isize) { return h.Bytes() + kBody + LE(kCrc, 4) + LE(isize, 4); }

// Holds every output of ReadGzHeader plus the stream position after the call.
struct TRead {
  int Result;
  std::wstring Name;
  uint32_t Time;
  int KeyMode;
  int64_t CSize, USize;
  bool Exact;
  int64_t Position;
};

// Value-initialising r means outputs the reader does not touch read as zero or empty, so the
// failure test's -1 key mode must come from the reader itself.
TRead Read(const std::string& bytes) {
  TMemoryStream s(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  TRead r{};
  r.Result = ReadGzHeader(s, r.Name, r.Time, r.KeyMode, r.CSize, r.USize, &r.Exact);
  r.Position = s.Position();
  return r;
}

// Raises on every read.
class TBrokenStream : public TMemoryStream {
public:
  using TMemoryStream::TMemoryStream;
  // Lets tests check that a read exception becomes an error code rather than escaping.
  int32_t Read(void*, int32_t) override { throw EReadError(L"device not ready"); }
};

// Writes at most Limit bytes in all; then short counts or, with Error set, raises.
class TLimitedStream : public TMemoryStream {
public:
  TLimitedStream(int64_t limit, int error) : FLimit(limit), FError(error) {}
  // FWritten counts bytes across all calls, whatever the position, so a later seek-back rewrite
  // also counts toward the limit.
  int32_t Write(const void* buffer, int32_t count) override {
    // With limit 20 and 15 bytes written, a 10-byte write is cut to 5 and returns 5.
    if (FWritten + count > FLimit) {
      if (FError == 1) throw EWriteError(L"write failed");
      if (FError == 2) throw EInOutError(L"disk full", ERROR_DISK_FULL);
      // Any value above 2 is taken as a system error code, so ERROR_DISK_FULL and
      // ERROR_ACCESS_DENIED both arrive here.
      if (FError > 2) throw EWriteFileStreamError(FError, L"write failed");
      count = static_cast<int32_t>(FLimit - FWritten);
    }
    FWritten += count;
    return TMemoryStream::Write(buffer, count);
  }

private:
  int64_t FLimit, FWritten = 0;
  int FError;
};

TEST(GzHeader, ReadsTheHeaderFormsOfOurWriterAndOfOtherTools) {
  struct TCase {
    const char* Label;
    THeader Header;
    uint32_t ISize;
    std::wstring Name;
    int KeyMode;
    int64_t USize;
    bool Exact;
  };
  // 5'000'000'000 exceeds 2^32, so ISIZE keeps only 705'032'704; the full size must come from the
  // size field, with Exact true.
  const uint64_t big = 5'000'000'000;
  // OS 11 names are read as UTF-8, as are OS 3 names. Gze without a key field gives key mode 0
  // against -1 for plain gz. A zero size field falls back to ISIZE with Exact false, and a name
  // that is no valid UTF-8 yields an empty name.
  const TCase cases[] = {
      {"gz, ANSI name (OS 0)",
       {0x0C, 0, 0x5F5E1000, SizeField(10, big), "M\xFCller.txt"},
       uint32_t(big),
       L"M\u00FCller.txt",
       -1,
       int64_t(big),
       true},
      {"gz, UTF-8 name (OS 11)",
       {0x0C, 11, 1, SizeField(10, 7), "\xCE\xA9mega.txt"},
       7,
       L"\u03A9mega.txt",
       -1,
       7,
       true},
      {"gz without name", {0x04, 0, 2, SizeField(10, 7)}, 7, L"", -1, 7, true},
      {"gze, key mode 1", {0x2C, 0, 3, SizeField(10, 7) + KeyField(1), "a.doc"}, 7, L"a.doc", 1, 7, true},
      {"gze, key mode 2", {0x2C, 0, 3, SizeField(10, 7) + KeyField(2), "a.doc"}, 7, L"a.doc", 2, 7, true},
      {"gze, key mode 3, no name", {0x24, 11, 3, SizeField(10, 7) + KeyField(3)}, 7, L"", 3, 7, true},
      {"gze without key-mode field", {0x2C, 0, 3, SizeField(10, 7), "a.doc"}, 7, L"a.doc", 0, 7, true},
      {"gzip -n: no extra field, no name", {0x00, 3, 0}, 1234, L"", -1, 1234, false},
      {"gzip -N: name as UTF-8 with OS 3",
       {0x08, 3, 4, "", "d\xC3\xA9j\xC3\xA0.txt"},
       1234,
       L"d\u00E9j\u00E0.txt",
       -1,
       1234,
       false},
      {"name, comment and header CRC", {0x1A, 3, 5, "", "a.txt", "made elsewhere"}, 99, L"a.txt", -1, 99, false},
      {"foreign subfield before ours",
       {0x0C, 0, 6, "Ap" + LE(4, 2) + "abcd" + SizeField(10, 77), "b"},
       77,
       L"b",
       -1,
       77,
       true},
      {"loose bytes at the end of the extra field", {0x04, 0, 6, SizeField(10, 77) + "xyz"}, 77, L"", -1, 77, true},
      {"size field not yet filled in", {0x0C, 0, 7, SizeField(0, 0), "c"}, 4321, L"c", -1, 4321, false},
      {"name that is no UTF-8", {0x08, 3, 8, "", "\xFF\xFEx.txt"}, 1, L"", -1, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    const std::string header = c.Header.Bytes();
    const TRead r = Read(GzFile(c.Header, c.ISize));
    ASSERT_EQ(r.Result, 0);
    EXPECT_EQ(r.Name, c.Name);
    EXPECT_EQ(r.Time, c.Header.MTime);
    EXPECT_EQ(r.KeyMode, c.KeyMode);
    // CSize equals the body length in every case: taken from the size field when it is filled in,
    // otherwise from the file length minus header and the 8-byte trailer.
    EXPECT_EQ(r.CSize, int64_t(kBody.size()));
    EXPECT_EQ(r.USize, c.USize);
    EXPECT_EQ(r.Exact, c.Exact);
    EXPECT_EQ(r.Position, int64_t(header.size())) << "the stream stands at the first body byte";
  }
}

TEST(GzHeader, UsesOnlyTheFileNamePartOfAStoredName) {
  const struct {
    std::string Stored;
    std::wstring Name;
  } cases[] = {
      {"../../evil.txt", L"evil.txt"},
      {"..\\..\\Windows\\evil.dll", L"evil.dll"},
      {"C:\\Users\\x\\report.doc", L"report.doc"},
      {"C:boot.ini", L"boot.ini"},
      {"/etc/passwd", L"passwd"},
      {"\\\\server\\share\\a.txt", L"a.txt"},
      {"dir/sub\\", L""},
      {"..", L""},
      {"sub/. .", L""},
      {"plain.txt", L"plain.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Stored);
    // Only the name flag is set and ISIZE is 0; the stored name is the only thing under test.
    const TRead r = Read(GzFile({0x08, 3, 1, "", c.Stored}, 0));
    ASSERT_EQ(r.Result, 0);
    EXPECT_EQ(r.Name, c.Name);
  }
}

// A good header before a body cut short is still read: restoring the file
// has to fail on its data rather than take it for no gzip file.
TEST(GzHeader, CutBodyKeepsItsHeader) {
  const std::string trailer = LE(kCrc, 4) + LE(0, 4);
  const std::string withSizes = THeader{0x04, 0, 1, SizeField(1000, 5)}.Bytes();
  // The field claims 1000 compressed bytes though only 18 follow; the reader trusts the field and
  // does not compare it with the file length.
  TRead r = Read(withSizes + kBody + trailer);
  EXPECT_EQ(r.Result, 0);
  EXPECT_EQ(r.CSize, 1000);
  // An empty deflate body (2 bytes) and a trailer cut after its CRC: 6
  // bytes, no room for the 8 of the trailer.
  r = Read(THeader{0x00, 3}.Bytes() + std::string("\x03\x00", 2) + LE(0, 4));
  EXPECT_EQ(r.Result, 0);
  EXPECT_EQ(r.CSize, 0);
  EXPECT_EQ(r.Position, 10) << "the stream stands at the body";
}

// Every case must fail with rsIllegalHeader and leave the outputs at their failure values: empty
// name, key mode -1 and both sizes 0.
TEST(GzHeader, HostileOrCutHeadersEndAsBadHeaderWithoutOverRead) {
  const std::string fixed10 = THeader{0x00, 3}.Bytes();
  // The fixed part alone, with these flags.
  const auto head = [](uint8_t flags) { return THeader{flags, 3}.Bytes().substr(0, 10); };
  const std::string trailer = LE(kCrc, 4) + LE(0, 4);
  // The key-mode cases show that only modes 1 to 3 are accepted from a key field. The 100 KB name
  // fails despite its zero, so a name length limit exists below that size.
  const struct {
    const char* Label;
    std::string Bytes;
  } cases[] = {
      {"empty", ""},
      {"zip file", "PK\x03\x04" + Z(40)},
      {"wrong second magic byte", "\x1F\x8C" + fixed10.substr(2) + kBody + trailer},
      {"cut in the fixed part", fixed10.substr(0, 9)},
      {"cut before XLEN", THeader{0x04, 3}.Bytes().substr(0, 11)},
      {"XLEN past the end", head(0x04) + LE(0xFFFF, 2) + kBody + trailer},
      {"subfield longer than XLEN", head(0x04) + LE(8, 2) + "Ap" + LE(0xFFFF, 2) + "abcd" + kBody + trailer},
      {"subfield longer than XLEN, file long enough", head(0x04) + LE(8, 2) + "Ap" + LE(40, 2) + "abcd" + Z(60)},
      {"size subfield longer than XLEN", head(0x04) + LE(10, 2) + SizeField(10, 1) + kBody + trailer},
      {"name without its zero", head(0x08) + "name.txt"},
      {"comment without its zero", head(0x10) + "comment"},
      {"header CRC cut", head(0x02) + "\xAB"},
      {"uncompressed size above 2^63",
       THeader{0x04, 0, 1, SizeField(10, 0x8000000000000000ull)}.Bytes() + kBody + trailer},
      {"key mode 4", THeader{0x24, 0, 1, SizeField(10, 5) + KeyField(4)}.Bytes() + kBody + trailer},
      {"key mode 0xFFFF", THeader{0x24, 0, 1, SizeField(10, 5) + KeyField(0xFFFF)}.Bytes() + kBody + trailer},
      {"name of 100 KB", THeader{0x08, 3, 1, "", std::string(100000, 'a')}.Bytes() + kBody + trailer},
      {"200 KB without a zero after FNAME", head(0x08) + std::string(200000, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    const TRead r = Read(c.Bytes);
    EXPECT_EQ(r.Result, rsIllegalHeader);
    EXPECT_EQ(r.Name, L"");
    EXPECT_EQ(r.KeyMode, -1);
    EXPECT_EQ(r.CSize, 0);
    EXPECT_EQ(r.USize, 0);
  }
}

TEST(GzHeader, AStreamThatRaisesGivesReadError) {
  const std::string bytes = GzFile({0x0C, 0, 1, SizeField(10, 5), "a"}, 5);
  TBrokenStream s(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  std::wstring name;
  uint32_t time;
  int keyMode;
  int64_t cSize, uSize;
  // The trailing Exact pointer is left out here; the raised read must give rsReadFile, not an
  // exception.
  EXPECT_EQ(ReadGzHeader(s, name, time, keyMode, cSize, uSize), rsReadFile);
  EXPECT_EQ(name, L"");
}

TEST(GzHeader, WritesTheLayoutOfGzAndGzeFiles) {
  // The writer reserves both sizes as 16 zero bytes; WriteGzTrailer fills them in later.
  const std::string sizes = std::string("\x01\x00", 2) + LE(16, 2) + Z(16);
  const struct {
    const char* Label;
    std::wstring Name;
    int64_t Time;
    int KeyMode;
    std::string Bytes;
  } cases[] = {
      {"gz, ANSI name", L"M\u00FCller.txt", 0x5F5E1000, -1,
       std::string("\x1F\x8B\x08\x0C", 4) + LE(0x5F5E1000, 4) + Z(2) + LE(20, 2) + sizes + "M\xFCller.txt" + Z(1)},
      {"gze key mode 3, UTF-8 name", L"\u03A9.txt", 1, 3,
       std::string("\x1F\x8B\x08\x2C", 4) + LE(1, 4) + std::string("\x00\x0B", 2) + LE(26, 2) + sizes + KeyField(3) +
           "\xCE\xA9.txt" + Z(1)},
      {"gze key mode 1, no name", L"", 2, 1,
       std::string("\x1F\x8B\x08\x24", 4) + LE(2, 4) + Z(2) + LE(26, 2) + sizes + KeyField(1)},
      {"folders are not stored", L"C:\\data\\report.doc", 3, -1,
       std::string("\x1F\x8B\x08\x0C", 4) + LE(3, 4) + Z(2) + LE(20, 2) + sizes + "report.doc" + Z(1)},
      {"a time before 1970 is stored as none", L"", -1, -1,
       std::string("\x1F\x8B\x08\x04", 4) + Z(4) + Z(2) + LE(20, 2) + sizes},
      {"a time after 2106 is stored as none", L"", 0x100000000, -1,
       std::string("\x1F\x8B\x08\x04", 4) + Z(4) + Z(2) + LE(20, 2) + sizes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TMemoryStream s;
    std::wstring err;
    ASSERT_EQ(WriteGzHeader(s, c.Name, c.Time, c.KeyMode, err), 0);
    EXPECT_EQ(std::string(s.Data().begin(), s.Data().end()), c.Bytes);
  }
}

TEST(GzHeader, NamesOutsideTheAnsiCodePageAreStoredAsUtf8) {
  const struct {
    std::wstring Name;
    unsigned CodePage;
    uint8_t OS;
    std::string Bytes;
  } cases[] = {
      {L"M\u00FCller", 1252, 0, "M\xFCller"},
      // Cyrillic systems lack the Latin-1 letters: "?" would replace them.
      {L"M\u00FCller", 1251, 11, "M\xC3\xBCller"},
      {L"\u0418\u0432\u0430\u043D", 1251, 11, "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD"},
      {L"5\u20AC", 1252, 11, "5\xE2\x82\xAC"},
      {L"", 1252, 0, ""},
  };
  for (const auto& c : cases) {
    // Starting at 99 shows that EncodeName sets os in every case, the empty name included.
    uint8_t os = 99;
    EXPECT_EQ(GzFilesDetail::EncodeName(c.Name, c.CodePage, os), c.Bytes);
    EXPECT_EQ(os, c.OS);
  }
}

TEST(GzHeader, TrailerFillsInTheSizesAndReadsBack) {
  const int64_t uTotal = 5'000'000'000;
  TMemoryStream s;
  std::wstring err;
  // A time of 1700000000 fits 32 bits, so it is stored as given and read back unchanged.
  ASSERT_EQ(WriteGzHeader(s, L"big.bin", 1700000000, 2, err), 0);
  const int64_t headerEnd = s.Position();
  s.Write(kBody.data(), int32_t(kBody.size()));
  // The compressed size is what was written since the header ended, here 10; the CRC passed is 0.
  ASSERT_EQ(WriteGzTrailer(s, 0, s.Position() - headerEnd, uTotal, err), 0);
  // The trailer seeks back to fill in the size field, so this check shows it returns to the end
  // afterwards.
  EXPECT_EQ(s.Position(), s.Size()) << "the stream stays at its end";
  const std::string bytes(s.Data().begin(), s.Data().end());
  // ISIZE carries uTotal modulo 2^32, while the size field holds the full 5'000'000'000, so the
  // read-back gives an exact USize.
  EXPECT_EQ(bytes.substr(bytes.size() - 8), LE(0, 4) + LE(uTotal & 0xFFFFFFFF, 4));

  const TRead r = Read(bytes);
  ASSERT_EQ(r.Result, 0);
  EXPECT_EQ(r.Name, L"big.bin");
  EXPECT_EQ(r.Time, 1700000000u);
  EXPECT_EQ(r.KeyMode, 2);
  EXPECT_EQ(r.CSize, int64_t(kBody.size()));
  EXPECT_EQ(r.USize, uTotal);
  EXPECT_TRUE(r.Exact);
  EXPECT_EQ(r.Position, headerEnd);
}

TEST(GzHeader, WriteFailuresGiveTheirCodes) {
  const struct {
    const char* Label;
    bool Trailer;
    int64_t Limit;
    // 0 short count, 1 plain stream error, 2 EInOutError of a full disk,
    // else the engine's write error with this code.
    int Error;
    int Code;
  } cases[] = {
      {"header, short count", false, 20, 0, ResultCode(sevError, rsLowDiskSpace)},
      {"header, disk full", false, 20, ERROR_DISK_FULL, ResultCode(sevError, rsLowDiskSpace)},
      {"header, other system error", false, 20, ERROR_ACCESS_DENIED, ResultCode(sevError, rsWriteFile)},
      {"header, stream error", false, 20, 1, ResultCode(sevError, rsWriteFile)},
      {"trailer, short count", true, 45, 0, ResultCode(sevError, rsLowDiskSpace)},
      {"trailer sizes, short count", true, 55, 0, ResultCode(sevError, rsLowDiskSpace)},
      {"trailer sizes, disk full", true, 55, ERROR_DISK_FULL, ResultCode(sevError, rsLowDiskSpace)},
      {"trailer sizes, disk full (EInOutError)", true, 55, 2, ResultCode(sevError, rsLowDiskSpace)},
      {"trailer sizes, stream error", true, 55, 1, ResultCode(sevError, rsWriteFile)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TLimitedStream s(c.Limit, c.Error);
    std::wstring err;
    // The header for "name.txt" is 41 bytes: 10 fixed, 2 XLEN, 20 size field and 9 of name. A
    // limit of 20 cuts it; 45 lets it through but not the 8-byte trailer; 55 fits both (49) but
    // not the rewrite of the sizes.
    int code = WriteGzHeader(s, L"name.txt", 1, -1, err);
    if (c.Trailer) {
      ASSERT_EQ(code, 0);
      code = WriteGzTrailer(s, 1, 0, 0, err);
    }
    EXPECT_EQ(code, c.Code);
    // Only the short count comes with no message; every exception leaves text in err.
    EXPECT_EQ(err.empty(), c.Error == 0);
  }
}

// Exact checks compare the restored total with the full size; plain gzip can only compare it
// modulo 2^32 with ISIZE.
TEST(GzHeader, TrailerCheckComparesWhatIsKnownOfTheSize) {
  const int64_t big = 5'000'000'000;
  const auto trailer = [](uint32_t crc, uint32_t isize) { return "xxxx" + LE(crc, 4) + LE(isize, 4); };
  const struct {
    const char* Label;
    std::string Bytes;
    int64_t USize;
    bool Exact;
    int64_t UTotal;
    int Code;
  } cases[] = {
      {"exact size, all match", trailer(kCrc, 7), 7, true, 7, 0},
      {"wrong CRC", trailer(kCrc + 1, 7), 7, true, 7, ResultCode(sevError, rsCorruptFile)},
      {"fewer bytes restored than stored", trailer(kCrc, 7), 7, true, 6, ResultCode(sevError, rsCorruptFile)},
      {"ISIZE differs from the size field", trailer(kCrc, 8), 7, true, 7, ResultCode(sevError, rsCorruptFile)},
      {"exact size above 4 GiB", trailer(kCrc, uint32_t(big)), big, true, big, 0},
      {"exact size off by 4 GiB", trailer(kCrc, uint32_t(big)), big, true, big - 0x100000000,
       ResultCode(sevError, rsCorruptFile)},
      {"plain gzip above 4 GiB: size modulo 2^32", trailer(kCrc, uint32_t(big)), uint32_t(big), false, big, 0},
      {"plain gzip, wrong size", trailer(kCrc, 7), 7, false, 8, ResultCode(sevError, rsCorruptFile)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TMemoryStream s(std::vector<uint8_t>(c.Bytes.begin(), c.Bytes.end()));
    // The CRC and ISIZE are read from the current position, not from the stream's end.
    s.SetPosition(4);  // where the inflater leaves the body's end
    std::wstring err;
    EXPECT_EQ(CheckGzTrailer(s, kCrc, c.USize, c.Exact, c.UTotal, err), c.Code);
  }
  // Three bytes cannot hold a trailer; the short read gives rsReadFile with a message.
  TMemoryStream cut(std::vector<uint8_t>{1, 2, 3});
  std::wstring err;
  EXPECT_EQ(CheckGzTrailer(cut, kCrc, 0, false, 0, err), ResultCode(sevError, rsReadFile));
  EXPECT_FALSE(err.empty());
}

// Extensions are matched without regard to case and only on the last path part, so "dir.gz\\file"
// and "a.gz.txt" are neither.
TEST(GzFileTypes, ByExtensionOnly) {
  const struct {
    std::wstring Name;
    bool Gz, Gze, Enc, Zip;
  } cases[] = {
      {L"a.gz", true, false, false, false},          {L"C:\\x\\A.GZ", true, false, false, false},
      {L"a.tar.gz", true, false, false, false},      {L"a.gze", false, true, false, false},
      {L"a.Gze", false, true, false, false},         {L"a.enc", false, false, true, false},
      {L"a.ZIP", false, false, false, true},         {L"a.gz.txt", false, false, false, false},
      {L"gz", false, false, false, false},           {L"dir.gz\\file", false, false, false, false},
      {L"dir.zip/file", false, false, false, false}, {L"", false, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Name));
    EXPECT_EQ(IsGzFile(c.Name), c.Gz);
    EXPECT_EQ(IsGzeFile(c.Name), c.Gze);
    EXPECT_EQ(IsEncFile(c.Name), c.Enc);
    EXPECT_EQ(IsZipFile(c.Name), c.Zip);
  }
}

TEST(GzFileTypes, DefaultNameDropsTheGzExtension) {
  // The folder is dropped with the extension; names without .gz or .gze come back unchanged.
  EXPECT_EQ(GzDefaultName(L"C:\\b\\data.txt.gz"), L"data.txt");
  EXPECT_EQ(GzDefaultName(L"C:\\b\\Data.GZE"), L"Data");
  EXPECT_EQ(GzDefaultName(L"a.tar.gz"), L"a.tar");
  EXPECT_EQ(GzDefaultName(L"noext"), L"noext");
  EXPECT_EQ(GzDefaultName(L"x.zip"), L"x.zip");
}

TEST(GzFileInfo, ReadsAFileWithItsAttributes) {
  const std::wstring gze = OutputFile(L"report.gze");
  WriteBytes(gze, GzFile({0x2C, 0, 1700000000, SizeField(10, 12345) + KeyField(3), "report.doc"}, 12345));
  ASSERT_TRUE(SetFileAttributesW(gze.c_str(), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  TGzFileInfo info;
  // Count starts at a known zero so that the check of 1 below has a fixed base.
  info.Count = 0;
  ASSERT_TRUE(ReadGzFileInfo(gze, info));
  // The read-only attribute is taken off again so the output file can later be rewritten or
  // removed.
  SetFileAttributesW(gze.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(info.Filename, L"report.doc");
  EXPECT_EQ(info.UnixTime, 1700000000u);
  EXPECT_EQ(info.Attr, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(info.Count, 1);
  EXPECT_EQ(info.CSize, 10);
  EXPECT_EQ(info.USize, 12345);
  EXPECT_TRUE(info.USizeExact);
  // Encryption and mode 3 come from the 0x20 flag with its key field.
  EXPECT_TRUE(info.Encrypted);
  EXPECT_EQ(info.EncMode, 3);

  // gzip -n: no stored name, so the file's own name without ".gz".
  const std::wstring gz = OutputFile(L"notes.txt.gz");
  WriteBytes(gz, GzFile({0x00, 3, 0}, 4242));
  // info is reused without a reset; the false and -1 below show that each call overwrites these
  // fields.
  ASSERT_TRUE(ReadGzFileInfo(gz, info));
  EXPECT_EQ(info.Filename, L"notes.txt");
  EXPECT_EQ(info.USize, 4242);
  EXPECT_FALSE(info.USizeExact);
  EXPECT_FALSE(info.Encrypted);
  EXPECT_EQ(info.EncMode, -1);
}

TEST(GzFileInfo, NoGzipFileIsFalseAndAMissingFileRaises) {
  const std::wstring text = OutputFile(L"text.gz");
  WriteBytes(text, "just some text, no gzip file at all");
  TGzFileInfo info;
  EXPECT_FALSE(ReadGzFileInfo(text, info));
  EXPECT_FALSE(info.Encrypted);
  // A file that cannot be opened raises EFOpenError instead of returning false.
  EXPECT_THROW(ReadGzFileInfo(OutputFile(L"missing.gz"), info), EFOpenError);
}

TEST(GzFileInfo, ReadsBeyondTheClassicPathLimit) {
  std::wstring dir = OutputFile(L"long");
  while (dir.size() < 300) dir += L"\\" + std::wstring(50, L'd');
  ASSERT_TRUE(XlForceDirectories(dir));
  const std::wstring path = dir + L"\\deep.gz";
  const std::string bytes = GzFile({0x0C, 0, 1, SizeField(10, 5), "deep"}, 5);
  {
    TFileStream f(PrefixLongPath(path), fmCreate);
    f.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  }
  TGzFileInfo info;
  // The plain path is passed; ReadGzFileInfo must cope with its length itself.
  ASSERT_TRUE(ReadGzFileInfo(path, info));
  EXPECT_EQ(info.Filename, L"deep");
  // Attr must not be 0xFFFF, the value the enc header reader gives when no attributes are stored.
  EXPECT_NE(info.Attr, 0xFFFF);
}

TEST(EncHeader, ReadsShortLongAndMissingHeaders) {
  const std::string body = "SALTSALTVVDATA";
  const struct {
    const char* Label;
    std::string Bytes;
    uint8_t KeyMode;
    bool Signature;
    uint32_t Time;
    uint16_t Attr;
    int64_t Body;
  } cases[] = {
      {"short, key mode 3", "LMEZ" + body, 3, true, 0, 0xFFFF, 4},
      {"short, key mode 1", "LMEJ" + body, 1, true, 0, 0xFFFF, 4},
      {"short, no key mode", "LMEB" + body, 0, true, 0, 0xFFFF, 4},
      {"long, key mode 3", "LME[" + LE(1700000000, 4) + LE(0x21, 2) + body, 3, true, 1700000000, 0x21, 10},
      {"long, key mode 2", "LMES" + LE(5, 4) + LE(0x01, 2) + body, 2, true, 5, 0x01, 10},
      {"long, no key mode, nothing stored", "LMEC" + LE(0, 4) + LE(0xFFFF, 2) + body, 0, true, 0, 0xFFFF, 10},
      {"no signature", body, 0, false, 0, 0xFFFF, 0},
      {"lower case", "lmeZ" + body, 0, false, 0, 0xFFFF, 0},
      {"flag bit 7", "LME\xC2" + body, 0, false, 0, 0xFFFF, 0},
      {"flag bit 5", "LME\x62" + body, 0, false, 0, 0xFFFF, 0},
      {"flag bit 2", "LME\x46" + body, 0, false, 0, 0xFFFF, 0},
      {"shorter than a signature", "LM", 0, false, 0, 0xFFFF, 0},
      {"empty", "", 0, false, 0, 0xFFFF, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    TMemoryStream s(std::vector<uint8_t>(c.Bytes.begin(), c.Bytes.end()));
    // Starting mid-stream shows the reader seeks to the start itself.
    s.SetPosition(int64_t(c.Bytes.size()) / 2);
    uint8_t keyMode = 99;
    TEncHeader header;
    // A missing signature is no error: true is returned with the defaults.
    ASSERT_TRUE(ReadEncSignature(s, keyMode, header));
    EXPECT_EQ(keyMode, c.KeyMode);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.Signature), 4),
              c.Signature ? c.Bytes.substr(0, 4) : Z(4));
    EXPECT_EQ(header.Time, c.Time);
    EXPECT_EQ(header.Attr, c.Attr);
    EXPECT_EQ(s.Position(), c.Body);
  }
}

TEST(EncHeader, ACutLongHeaderOrABrokenStreamIsAnError) {
  const std::string cut = "LME[" + LE(1700000000, 4).substr(0, 3);
  TMemoryStream s(std::vector<uint8_t>(cut.begin(), cut.end()));
  uint8_t keyMode = 99;
  TEncHeader header;
  // A long header cut in its time field gives false, with key mode still reset to 0.
  EXPECT_FALSE(ReadEncSignature(s, keyMode, header));
  EXPECT_EQ(keyMode, 0);

  const std::string bytes = "LMEZ0123456789";
  TBrokenStream broken(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  // A raised read gives false rather than an exception.
  EXPECT_FALSE(ReadEncSignature(broken, keyMode, header));
}

}  // namespace
