#include "archive/ZipFormat.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

using test::FromHex;

void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
void Append(Bytes& out, std::string_view more) { out.insert(out.end(), more.begin(), more.end()); }

template <typename TRecord>
Bytes Encoded(const TRecord& r) {
  Bytes b(TRecord::Size);
  r.Encode(b.data());
  return b;
}

Bytes LocalHeaderBytes(TZipLocalHeader h, std::string_view name, const Bytes& extra) {
  h.NameLength = static_cast<uint16_t>(name.size());
  h.ExtraLength = static_cast<uint16_t>(extra.size());
  Bytes b = Encoded(h);
  Append(b, name);
  Append(b, extra);
  return b;
}

struct TEntry {
  std::string Name;
  std::string Data;
};

// A small archive made with the records of the format: stored entries, the
// central directory, the end records of BuildZipEndRecords and a comment.
Bytes BuildArchive(const std::vector<TEntry>& entries, std::string_view comment = {}, size_t prefix = 0) {
  Bytes out(prefix, 0);
  std::vector<int64_t> offsets;
  for (const auto& e : entries) {
    offsets.push_back(static_cast<int64_t>(out.size()));
    TZipLocalHeader h;
    h.CSize = h.USize = static_cast<uint32_t>(e.Data.size());
    h.Crc = 0x12345678;
    h.TimeStamp = 0x5A8C6B87;
    Append(out, LocalHeaderBytes(h, e.Name, {}));
    Append(out, e.Data);
  }
  const int64_t dirOffset = static_cast<int64_t>(out.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    TZipCentralRecord c;
    Bytes extra;
    SetCentralValues(c, static_cast<int64_t>(entries[i].Data.size()), static_cast<int64_t>(entries[i].Data.size()),
                     offsets[i], extra);
    c.Crc = 0x12345678;
    c.NameLength = static_cast<uint16_t>(entries[i].Name.size());
    c.ExtraLength = static_cast<uint16_t>(extra.size());
    c.ExternalAttr = 0x20;
    Append(out, Encoded(c));
    Append(out, entries[i].Name);
    Append(out, extra);
  }
  TZipEndValues v;
  v.TotalEntries = v.DiskEntries = static_cast<int64_t>(entries.size());
  v.DirOffset = dirOffset;
  v.DirSize = static_cast<int64_t>(out.size()) - dirOffset;
  v.EndPosition = static_cast<int64_t>(out.size());
  Append(out, BuildZipEndRecords(v));
  if (!comment.empty()) {
    // The comment length is the last field of the end record.
    ZipBytes::Put16(out.data() + out.size() - 2, static_cast<uint16_t>(comment.size()));
    Append(out, comment);
  }
  return out;
}

const std::vector<TEntry> TwoEntries = {{"a.txt", "hello"}, {"dir/b.txt", "world!"}};

// The ZIP64 end record and locator for a directory, then an end record.
Bytes Zip64Tail(int64_t zip64Pos, const TZip64EndRecord& z, const TZipEndRecord& end, uint32_t totalDisks = 1) {
  TZip64Locator l;
  l.Zip64Disk = z.ThisDisk;
  l.Zip64Offset = static_cast<uint64_t>(zip64Pos);
  l.TotalDisks = totalDisks;
  Bytes b = Encoded(z);
  Append(b, Encoded(l));
  Append(b, Encoded(end));
  return b;
}

int64_t Count(const Bytes& b) {
  TMemoryStream s(b);
  return ZipEntryCount(s);
}

TZipEndStatus EndInfo(const Bytes& b, TZipEndInfo& info) {
  TMemoryStream s(b);
  return ReadZipEndInfo(s, info);
}

// Archives made by Info-ZIP's zip 3.0 (kept as bytes so the test needs no tool):
// "-" read from a pipe with -fz, then the comment "fixture" added with -z.
const char* const CommentedZip =
    "504b03042d0000000000026c8c5d48c91148ffffffffffffffff010014002d010010000a000000000000000a0000000000000068"
    "656c6c6f207a69700a504b01021e032d0000000000026c8c5d48c911480a0000000a00000001000c000000000001000000801100"
    "0000002d010008000a00000000000000504b050600000000010001003b0000003d000000070066697874757265";
// zip - - writing to a file: ZIP64 end records beside real values in the end record.
const char* const PipedZip =
    "504b03042d0000000000886b8c5d48c91148ffffffffffffffff010014002d010010000a000000000000000a0000000000000068"
    "656c6c6f207a69700a504b01021e032d0000000000886b8c5d48c911480a0000000a000000010000000000000001000000801100"
    "0000002d504b06062c000000000000001e032d000000000000000000010000000000000001000000000000002f00000000000000"
    "3d00000000000000504b0607000000006c0000000000000001000000504b050600000000010001002f0000003d0000000000";
// zip - - writing to a pipe: deflated with a data descriptor (flag bit 3).
const char* const DescriptorZip =
    "504b03042d00080008008a6b8c5d00000000ffffffffffffffff010014002d0100100000000000000000000000000000000000cb"
    "48cdc9c957a8ca2ce00200504b070848c911480c000000000000000a00000000000000504b01021e032d00080008008a6b8c5d48"
    "c911480c0000000a0000000100000000000000010000008011000000002d504b050600000000010001002f000000570000000000";

// ---------------------------------------------------------------------------
// Records

TEST(ZipRecords, EncodeAsTheLayoutSays) {
  TZipEndRecord end;
  end.TotalEntries = 2;
  end.DiskEntries = 2;
  end.DirSize = 0x62;
  end.DirOffset = 0x40;
  EXPECT_EQ(Encoded(end), FromHex("504b0506000000000200020062000000400000000000"));

  TZipLocalHeader h;
  h.VersionNeeded = ZipVersionAes;
  h.Flag = ZipFlagEncrypted | ZipFlagUtf8;
  h.Method = ZipMethodAes;
  h.TimeStamp = 0x11223344;
  h.Crc = 0xAABBCCDD;
  h.CSize = 5;
  h.USize = 6;
  h.NameLength = 1;
  h.ExtraLength = 11;
  EXPECT_EQ(Encoded(h), FromHex("504b0304"
                                "3300"
                                "0108"
                                "6300"
                                "44332211"
                                "ddccbbaa"
                                "05000000"
                                "06000000"
                                "0100"
                                "0b00"));
  const Bytes hb = Encoded(h);
  EXPECT_EQ(ZipBytes::Get32(hb.data()), ZipLocalSignature);
  EXPECT_EQ(ZipBytes::Get16(hb.data() + 4), 51);
  EXPECT_EQ(ZipBytes::Get16(hb.data() + 6), 0x0801);
  EXPECT_EQ(ZipBytes::Get16(hb.data() + 8), 99);
  EXPECT_EQ(ZipBytes::Get32(hb.data() + ZipLocalCrcPos), 0xAABBCCDDu);
  EXPECT_EQ(ZipBytes::Get32(hb.data() + ZipLocalCSizePos), 5u);
  EXPECT_EQ(ZipBytes::Get32(hb.data() + ZipLocalUSizePos), 6u);
  EXPECT_EQ(ZipBytes::Get16(hb.data() + 28), 11);

  TPKExtraEncField aes;  // the template: AE-2, "AE", key mode 1, deflate
  EXPECT_EQ(Encoded(aes), FromHex("0199070002004145010800"));

  TZip64EndRecord z;
  z.ThisDisk = 3;
  z.DirDisk = 2;
  z.DiskEntries = 7;
  z.TotalEntries = 70000;
  z.DirSize = 0x123456789;
  z.DirOffset = 0x100000000;
  const Bytes zb = Encoded(z);
  EXPECT_EQ(zb.size(), 56u);
  TZip64EndRecord z2;
  z2.Decode(zb.data());
  EXPECT_TRUE(z2.Valid());
  EXPECT_EQ(z2.RestSize, 44u);
  EXPECT_EQ(z2.VersionMadeBy, 45);
  EXPECT_EQ(z2.VersionNeeded, 45);
  EXPECT_EQ(z2.ThisDisk, 3u);
  EXPECT_EQ(z2.DirDisk, 2u);
  EXPECT_EQ(z2.TotalEntries, 70000u);
  EXPECT_EQ(z2.DirSize, 0x123456789u);
  EXPECT_EQ(z2.DirOffset, 0x100000000u);

  TZip64Locator l;
  l.Zip64Disk = 3;
  l.Zip64Offset = 0x1122334455;
  l.TotalDisks = 4;
  EXPECT_EQ(Encoded(l), FromHex("504b0607030000005544332211000000"
                                "04000000"));

  TZipCentralRecord c;
  c.VersionMadeBy = c.VersionNeeded = 45;
  c.DiskStart = 2;
  c.ExternalAttr = 0x21;
  c.LocalOffset = 0x01020304;
  c.NameLength = 3;
  const Bytes cb = Encoded(c);
  TZipCentralRecord c2;
  c2.Decode(cb.data());
  EXPECT_TRUE(c2.Valid());
  EXPECT_EQ(c2.DiskStart, 2);
  EXPECT_EQ(c2.ExternalAttr, 0x21u);
  EXPECT_EQ(c2.LocalOffset, 0x01020304u);
  EXPECT_EQ(c2.TotalLength(), 49);
  EXPECT_EQ(ZipBytes::Get16(cb.data() + 34), 2);
  EXPECT_EQ(ZipBytes::Get32(cb.data() + 42), 0x01020304u);
}

// Bytes decoded into a record and encoded again.
template <typename TRecord>
Bytes Reencoded(const Bytes& b) {
  TRecord r;
  r.Decode(b.data());
  return Encoded(r);
}

// Every field with a value of its own, at its place; what is decoded from
// a record's bytes encodes to the same bytes.
TEST(ZipRecords, EveryFieldAtItsPlace) {
  TZipCentralRecord c;
  c.VersionMadeBy = 0x0314;
  c.VersionNeeded = 45;
  c.Flag = ZipFlagEncrypted | ZipFlagUtf8;
  c.Method = ZipMethodAes;
  c.TimeStamp = 0x11223344;
  c.Crc = 0xAABBCCDD;
  c.CSize = 0x01020304;
  c.USize = 0x05060708;
  c.NameLength = 9;
  c.ExtraLength = 11;
  c.CommentLength = 7;
  c.DiskStart = 2;
  c.InternalAttr = 1;
  c.ExternalAttr = 0x21;
  c.LocalOffset = 0x0A0B0C0D;
  const Bytes central = FromHex(
      "504b0102"
      "1403"
      "2d00"
      "0108"
      "6300"
      "44332211"
      "ddccbbaa"
      "04030201"
      "08070605"
      "0900"
      "0b00"
      "0700"
      "0200"
      "0100"
      "21000000"
      "0d0c0b0a");
  EXPECT_EQ(Encoded(c), central);
  EXPECT_EQ(Reencoded<TZipCentralRecord>(central), central);

  TZip64EndRecord z;
  z.VersionMadeBy = 0x031E;
  z.ThisDisk = 3;
  z.DirDisk = 2;
  z.DiskEntries = 7;
  z.TotalEntries = 70000;
  z.DirSize = 0x123456789;
  z.DirOffset = 0x100000000;
  const Bytes zip64 = FromHex(
      "504b0606"
      "2c00000000000000"
      "1e03"
      "2d00"
      "03000000"
      "02000000"
      "0700000000000000"
      "7011010000000000"
      "8967452301000000"
      "0000000001000000");
  EXPECT_EQ(Encoded(z), zip64);
  EXPECT_EQ(Reencoded<TZip64EndRecord>(zip64), zip64);

  TZipEndRecord end;
  end.ThisDisk = 3;
  end.DirDisk = 2;
  end.DiskEntries = 5;
  end.TotalEntries = 9;
  end.DirSize = 0x62;
  end.DirOffset = 0x40;
  end.CommentLength = 4;
  const Bytes endBytes = FromHex(
      "504b0506"
      "0300"
      "0200"
      "0500"
      "0900"
      "62000000"
      "40000000"
      "0400");
  EXPECT_EQ(Encoded(end), endBytes);
  EXPECT_EQ(Reencoded<TZipEndRecord>(endBytes), endBytes);

  // The layouts of EncodeAsTheLayoutSays, read back.
  const Bytes local = FromHex(
      "504b0304"
      "3300"
      "0108"
      "6300"
      "44332211"
      "ddccbbaa"
      "05000000"
      "06000000"
      "0100"
      "0b00");
  EXPECT_EQ(Reencoded<TZipLocalHeader>(local), local);
  const Bytes locator = FromHex(
      "504b0607"
      "03000000"
      "5544332211000000"
      "04000000");
  EXPECT_EQ(Reencoded<TZip64Locator>(locator), locator);
  const Bytes aes = FromHex(
      "0199"
      "0700"
      "0200"
      "4145"
      "01"
      "0800");
  EXPECT_EQ(Reencoded<TPKExtraEncField>(aes), aes);
}

TEST(ZipRecords, StreamReadAndWrite) {
  TMemoryStream s;
  TZipEndRecord end;
  end.TotalEntries = 9;
  end.Write(s);
  EXPECT_EQ(s.Size(), 22);
  s.SetPosition(0);
  TZipEndRecord back;
  back.Read(s);
  EXPECT_TRUE(back.Valid());
  EXPECT_EQ(back.TotalEntries, 9);
  s.SetPosition(1);
  EXPECT_THROW(back.Read(s), EReadError);  // 21 bytes left
}

TEST(ZipRecords, RangeInsideIsOverflowSafe) {
  EXPECT_TRUE(ZipRangeInside(0, 0, 0));
  EXPECT_TRUE(ZipRangeInside(10, 5, 15));
  EXPECT_FALSE(ZipRangeInside(10, 6, 15));
  EXPECT_FALSE(ZipRangeInside(-1, 1, 15));
  EXPECT_FALSE(ZipRangeInside(1, -1, 15));
  EXPECT_FALSE(ZipRangeInside(INT64_MAX, INT64_MAX, INT64_MAX));
  EXPECT_FALSE(ZipRangeInside(1, INT64_MAX, INT64_MAX));
  EXPECT_TRUE(ZipRangeInside(1, INT64_MAX - 1, INT64_MAX));
}

// ---------------------------------------------------------------------------
// End records

TEST(ZipEnd, PlainEndRecord) {
  const Bytes a = BuildArchive(TwoEntries);
  TMemoryStream s(a);
  s.SetPosition(17);
  EXPECT_EQ(ZipEntryCount(s), 2);
  EXPECT_EQ(s.Position(), 0);  // set back to the start

  TZipEndInfo info;
  ASSERT_EQ(EndInfo(a, info), TZipEndStatus::Ok);
  EXPECT_FALSE(info.Zip64);
  EXPECT_EQ(info.EndPosition, static_cast<int64_t>(a.size()) - 22);
  EXPECT_EQ(info.DirOffset + info.DirSize, info.RecordsStart());
  EXPECT_EQ(info.LastSegment, 0u);
  EXPECT_EQ(info.TotalEntries, 2);

  // Walk the directory and the local headers it points to.
  s.SetPosition(info.DirOffset);
  std::vector<TZipCentralEntry> entries(2);
  for (auto& e : entries) ASSERT_EQ(ReadCentralEntry(s, e), TZipRecordStatus::Ok);
  EXPECT_EQ(s.Position(), info.RecordsStart());
  EXPECT_EQ(entries[1].Name, "dir/b.txt");
  EXPECT_EQ(entries[1].DirLength(), 46 + 9);
  EXPECT_EQ(entries[1].Values.CSize, 6);
  EXPECT_FALSE(entries[1].Values.Zip64Field);
  s.SetPosition(entries[1].Values.Offset);
  TZipFileInfo fi;
  ASSERT_TRUE(ReadLocalHeader(s, fi));
  EXPECT_EQ(fi.Filename, L"dir\\b.txt");
  EXPECT_EQ(fi.USize, 6);
  EXPECT_EQ(fi.Crc, 0x12345678u);
  EXPECT_EQ(fi.TimeStamp, 0x5A8C6B87u);
  EXPECT_EQ(fi.KeyMode, 0);
  EXPECT_TRUE(ZipRangeInside(s.Position(), fi.CSize, s.Size()));
  char data[6];
  s.ReadBuffer(data, 6);
  EXPECT_EQ(std::string(data, 6), "world!");
}

TEST(ZipEnd, EmptyArchive) {
  const Bytes a = BuildArchive({});
  EXPECT_EQ(a.size(), 22u);
  EXPECT_EQ(Count(a), 0);
}

TEST(ZipEnd, ArchiveComment) {
  const Bytes a = BuildArchive(TwoEntries, "a comment");
  EXPECT_EQ(Count(a), 2);
  TZipEndInfo info;
  ASSERT_EQ(EndInfo(a, info), TZipEndStatus::Ok);
  EXPECT_EQ(info.CommentLength, 9);
  EXPECT_EQ(info.EndPosition, static_cast<int64_t>(a.size()) - 22 - 9);
  EXPECT_EQ(info.DirOffset + info.DirSize, info.RecordsStart());

  // The longest comment: the end record is 65,535 + 22 bytes from the end.
  const Bytes longest = BuildArchive(TwoEntries, std::string(0xFFFF, 'c'));
  EXPECT_EQ(Count(longest), 2);

  // A comment that holds an end signature whose comment length does not
  // reach the end, and one that holds a complete bogus end record at the very
  // end: the real end record is still found.
  std::string tricky = "PK\x05\x06";
  tricky += std::string(18, '\x01');
  EXPECT_EQ(Count(BuildArchive(TwoEntries, tricky)), 2);
  TZipEndRecord bogus;
  bogus.TotalEntries = 5;
  bogus.DiskEntries = 5;
  bogus.DirSize = 1000000;
  const Bytes bogusBytes = Encoded(bogus);
  EXPECT_EQ(Count(BuildArchive(TwoEntries, std::string(bogusBytes.begin(), bogusBytes.end()))), 2);

  // A comment length that does not match the bytes after the record.
  Bytes cut = BuildArchive(TwoEntries, "a comment");
  cut.pop_back();
  EXPECT_EQ(Count(cut), -1);
  // One byte more is a byte after the end record (see BytesAfterTheEndRecord).
  Bytes longer = BuildArchive(TwoEntries, "a comment");
  longer.push_back('!');
  TZipEndInfo after;
  ASSERT_EQ(EndInfo(longer, after), TZipEndStatus::Ok);
  EXPECT_EQ(after.TrailingBytes, 1);

  // An end record 65,536 + 22 bytes from the end is out of reach.
  Bytes distant = BuildArchive(TwoEntries);
  distant.insert(distant.end(), 0x10000, 'x');
  ZipBytes::Put16(distant.data() + distant.size() - 0x10000 - 2, 0xFFFF);
  EXPECT_EQ(Count(distant), -1);
}

TEST(ZipEnd, BytesAfterTheEndRecord) {
  struct TCase {
    const char* Name;
    std::string Comment;
    Bytes After;
    int64_t Trailing;  // -1: not found
  };
  const Bytes end = Encoded(TZipEndRecord{});
  // An end record among the bytes after the real one, with values of an
  // empty archive: no directory ends before it.
  Bytes stray(40, 0);
  Append(stray, end);
  stray.insert(stray.end(), 5, 0);
  const TCase cases[] = {
      {"1 byte", {}, Bytes(1, '\n'), 1},
      {"17 bytes with a comment", "a comment", Bytes(17, 0xA5), 17},
      {"4,096 zeros", {}, Bytes(4096, 0), 4096},
      {"65,535 bytes", {}, Bytes(0xFFFF, 'x'), 0xFFFF},
      {"65,536 bytes", {}, Bytes(0x10000, 'x'), -1},
      {"65,513 bytes after a comment of 22", std::string(22, 'c'), Bytes(65513, 'x'), 65513},
      {"65,514 bytes after a comment of 22", std::string(22, 'c'), Bytes(65514, 'x'), -1},
      {"a stray end record after it", {}, stray, static_cast<int64_t>(stray.size())},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const Bytes exact = BuildArchive(TwoEntries, c.Comment);
    TZipEndInfo want;
    ASSERT_EQ(EndInfo(exact, want), TZipEndStatus::Ok);
    EXPECT_EQ(want.TrailingBytes, 0);
    Bytes a = exact;
    Append(a, c.After);
    TZipEndInfo info;
    if (c.Trailing < 0) {
      EXPECT_EQ(EndInfo(a, info), TZipEndStatus::NoEndRecord);
      continue;
    }
    ASSERT_EQ(EndInfo(a, info), TZipEndStatus::Ok);
    EXPECT_EQ(info.TrailingBytes, c.Trailing);
    EXPECT_EQ(info.EndPosition, want.EndPosition);
    EXPECT_EQ(info.DirOffset, want.DirOffset);
    EXPECT_EQ(info.LeadingBytes, 0);
  }

  // An end record that ends the stream but does not check out is refused as
  // before: no older record is looked for behind it.
  Bytes damaged = BuildArchive(TwoEntries);
  ZipBytes::Put32(damaged.data() + damaged.size() - 10, 0x7FFFFFF0);  // directory size
  TZipEndInfo info;
  EXPECT_EQ(EndInfo(damaged, info), TZipEndStatus::Invalid);
  // With bytes after it, it is no candidate that checks out either.
  damaged.push_back(0);
  EXPECT_EQ(EndInfo(damaged, info), TZipEndStatus::NoEndRecord);
}

TEST(ZipEnd, BytesBeforeTheFirstRecord) {
  struct TCase {
    const char* Name;
    size_t Before;
    bool Adjusted;  // offsets counted from the stream's start (zip -A)
    size_t After;
  };
  const TCase cases[] = {
      {"43 bytes", 43, false, 0},
      {"64 KiB", 0x10000, false, 0},
      {"43 bytes, adjusted", 43, true, 0},
      {"64 KiB, adjusted", 0x10000, true, 0},
      {"43 bytes and 17 after", 43, false, 17},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // BuildArchive's prefix is counted in its offsets: the adjusted form.
    Bytes a;
    if (c.Adjusted) {
      a = BuildArchive(TwoEntries, {}, c.Before);
    } else {
      a.assign(c.Before, 'M');
      Append(a, BuildArchive(TwoEntries));
    }
    a.insert(a.end(), c.After, 0);
    TZipEndInfo info;
    ASSERT_EQ(EndInfo(a, info), TZipEndStatus::Ok);
    EXPECT_EQ(info.LeadingBytes, c.Adjusted ? 0 : static_cast<int64_t>(c.Before));
    EXPECT_EQ(info.TrailingBytes, static_cast<int64_t>(c.After));
    EXPECT_EQ(info.DirOffset + info.LeadingBytes + info.DirSize, info.RecordsStart());
  }

  // No central record where the end of the directory puts it, or a first
  // local header that does not stand moved as far or does not tell what its
  // central record tells: the offsets stay as stored (the reader then
  // refuses the directory, as without the move).
  Bytes moved(43, 'M');
  Append(moved, BuildArchive(TwoEntries));
  TZipEndInfo info;
  ASSERT_EQ(EndInfo(moved, info), TZipEndStatus::Ok);
  const size_t dir = static_cast<size_t>(info.DirOffset + info.LeadingBytes);
  for (const size_t at : {dir, size_t{43}, size_t{43 + 8}, size_t{43 + 30}}) {
    SCOPED_TRACE(at);
    Bytes lost = moved;
    lost[at] ^= 0x01;  // the signature, the local signature, method, first name byte
    ASSERT_EQ(EndInfo(lost, info), TZipEndStatus::Ok);
    EXPECT_EQ(info.LeadingBytes, 0);
  }
  // A split archive's offsets are never moved.
  Bytes split(43, 'M');
  Append(split, BuildArchive(TwoEntries));
  ZipBytes::Put16(split.data() + split.size() - 22 + 4, 1);  // this disk
  ASSERT_EQ(EndInfo(split, info), TZipEndStatus::Ok);
  EXPECT_EQ(info.LeadingBytes, 0);
}

TEST(ZipEnd, Zip64RecordsBesideAnEndRecordOfAllOnes) {
  Bytes base = BuildArchive(TwoEntries);
  TZipEndInfo plain;
  ASSERT_EQ(EndInfo(base, plain), TZipEndStatus::Ok);
  base.resize(static_cast<size_t>(plain.EndPosition));
  TZip64EndRecord z;
  z.DiskEntries = z.TotalEntries = 2;
  z.DirSize = static_cast<uint64_t>(plain.DirSize);
  z.DirOffset = static_cast<uint64_t>(plain.DirOffset);
  TZipEndRecord ones;
  ones.ThisDisk = ones.DirDisk = ones.DiskEntries = ones.TotalEntries = ZipMax16;
  ones.DirSize = ones.DirOffset = ZipMax32;
  struct TCase {
    const char* Name;
    void (*Change)(TZipEndRecord&);
    TZipEndStatus Status;
  };
  const TCase cases[] = {
      {"all ones", [](TZipEndRecord&) {}, TZipEndStatus::Ok},
      {"real values that agree",
       [](TZipEndRecord& e) {
         e.ThisDisk = e.DirDisk = 0;
         e.DiskEntries = e.TotalEntries = 2;
       },
       TZipEndStatus::Ok},
      {"total differs", [](TZipEndRecord& e) { e.TotalEntries = 3; }, TZipEndStatus::Invalid},
      {"size differs", [](TZipEndRecord& e) { e.DirSize = 46; }, TZipEndStatus::Invalid},
      {"offset differs", [](TZipEndRecord& e) { e.DirOffset = 1; }, TZipEndStatus::Invalid},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TZipEndRecord end = ones;
    c.Change(end);
    Bytes a = base;
    Append(a, Zip64Tail(static_cast<int64_t>(base.size()), z, end));
    TZipEndInfo info;
    ASSERT_EQ(EndInfo(a, info), c.Status);
    if (c.Status != TZipEndStatus::Ok) continue;
    EXPECT_TRUE(info.Zip64);
    EXPECT_EQ(info.LastSegment, 0u);
    EXPECT_EQ(info.DirSegment, 0u);
    EXPECT_EQ(info.TotalEntries, 2);
    EXPECT_EQ(info.DirOffset, plain.DirOffset);
  }
}

TEST(ZipTimes, DosTimeIsDate) {
  const auto dos = [](uint32_t Year, uint32_t Month, uint32_t Day, uint32_t Hour, uint32_t Minute, uint32_t Sec2) {
    return ((Year - 1980) << 25) | (Month << 21) | (Day << 16) | (Hour << 11) | (Minute << 5) | Sec2;
  };
  struct TCase {
    uint32_t Time;
    bool Date;
  };
  const TCase cases[] = {
      {0, false},                             // no date at all
      {dos(1980, 1, 1, 0, 0, 0), true},       // the first the format holds
      {dos(2107, 12, 31, 23, 59, 29), true},  // the last
      {dos(2026, 0, 1, 0, 0, 0), false},      // month 0
      {dos(2026, 13, 1, 0, 0, 0), false},
      {dos(2026, 1, 0, 0, 0, 0), false},  // day 0
      {dos(2026, 4, 31, 0, 0, 0), false},
      {dos(2024, 2, 29, 0, 0, 0), true},
      {dos(2026, 2, 29, 0, 0, 0), false},
      {dos(2100, 2, 29, 0, 0, 0), false},
      {dos(2000, 2, 29, 0, 0, 0), true},
      {dos(2026, 3, 1, 24, 0, 0), false},
      {dos(2026, 3, 1, 0, 60, 0), false},
      {dos(2026, 3, 1, 0, 0, 30), false},  // 60 seconds
  };
  for (const TCase& c : cases) EXPECT_EQ(ZipDosTimeIsDate(c.Time), c.Date) << std::hex << c.Time;
}

TEST(ZipEnd, RealArchiveWithComment) {
  const Bytes a = FromHex(CommentedZip);
  TMemoryStream s(a);
  EXPECT_EQ(ZipEntryCount(s), 1);
  TZipEndInfo info;
  ASSERT_EQ(ReadZipEndInfo(s, info), TZipEndStatus::Ok);
  EXPECT_EQ(info.CommentLength, 7);
  EXPECT_EQ(info.DirOffset, 0x3D);
  s.SetPosition(info.DirOffset);
  TZipCentralEntry e;
  ASSERT_EQ(ReadCentralEntry(s, e), TZipRecordStatus::Ok);
  EXPECT_EQ(e.Name, "-");
  EXPECT_EQ(e.Values.USize, 10);
  // The local header keeps its sizes in the ZIP64 field.
  s.SetPosition(0);
  TZipFileInfo fi;
  ASSERT_TRUE(ReadLocalHeader(s, fi));
  EXPECT_EQ(fi.Filename, L"-");
  EXPECT_EQ(fi.CSize, 10);
  EXPECT_EQ(fi.USize, 10);
  EXPECT_EQ(fi.Crc, 0x4811C948u);
  EXPECT_EQ(s.Position(), 0x33);
}

TEST(ZipEnd, Zip64EndRecordAndLocator) {
  // Three entries with the ZIP64 records in charge: the end record holds
  // only sentinels.
  Bytes a = BuildArchive({{"x", "1"}, {"y", "2"}, {"z", "3"}});
  TZipEndInfo plain;
  ASSERT_EQ(EndInfo(a, plain), TZipEndStatus::Ok);
  a.resize(static_cast<size_t>(plain.EndPosition));
  TZip64EndRecord z;
  z.DiskEntries = z.TotalEntries = 3;
  z.DirSize = static_cast<uint64_t>(plain.DirSize);
  z.DirOffset = static_cast<uint64_t>(plain.DirOffset);
  TZipEndRecord end;
  end.ThisDisk = end.DirDisk = end.DiskEntries = end.TotalEntries = 0xFFFF;
  end.DirSize = end.DirOffset = 0xFFFFFFFF;
  const int64_t zpos = static_cast<int64_t>(a.size());
  Append(a, Zip64Tail(zpos, z, end));
  EXPECT_EQ(Count(a), 3);
  TZipEndInfo info;
  ASSERT_EQ(EndInfo(a, info), TZipEndStatus::Ok);
  EXPECT_TRUE(info.Zip64);
  EXPECT_EQ(info.Zip64Position, zpos);
  EXPECT_EQ(info.DirOffset + info.DirSize, info.RecordsStart());

  // With a comment after it, too.
  Bytes commented = a;
  ZipBytes::Put16(commented.data() + commented.size() - 2, 4);
  Append(commented, std::string_view("note"));
  EXPECT_EQ(Count(commented), 3);

  // The ZIP64 end record's signature is wrong: no count.
  Bytes broken = a;
  broken[static_cast<size_t>(zpos)] = 'X';
  EXPECT_EQ(EndInfo(broken, info), TZipEndStatus::NoZip64);
  EXPECT_EQ(Count(broken), -1);
  // The locator's signature is wrong: the sentinels alone do not fit.
  broken = a;
  broken[static_cast<size_t>(zpos) + 56] = 'X';
  EXPECT_EQ(EndInfo(broken, info), TZipEndStatus::NoZip64);
}

TEST(ZipEnd, Zip64BesideRealValues) {
  // zip writes ZIP64 end records while the end record holds real values.
  const Bytes a = FromHex(PipedZip);
  TZipEndInfo info;
  ASSERT_EQ(EndInfo(a, info), TZipEndStatus::Ok);
  EXPECT_TRUE(info.Zip64);
  EXPECT_EQ(info.TotalEntries, 1);
  EXPECT_EQ(info.DirOffset, 0x3D);
  EXPECT_EQ(info.DirOffset + info.DirSize, info.RecordsStart());
  EXPECT_EQ(Count(a), 1);

  // Real values that disagree with the ZIP64 ones are refused.
  Bytes other = a;
  ZipBytes::Put16(other.data() + other.size() - 12, 2);  // total entries
  EXPECT_EQ(EndInfo(other, info), TZipEndStatus::Invalid);
  other = a;
  ZipBytes::Put32(other.data() + other.size() - 6, 0x3C);  // directory offset
  EXPECT_EQ(Count(other), -1);
  // A locator whose ZIP64 end record is gone: the end record's real values
  // stand by themselves.
  other = a;
  other[0x6C] = 'X';
  ASSERT_EQ(EndInfo(other, info), TZipEndStatus::Ok);
  EXPECT_FALSE(info.Zip64);
  EXPECT_EQ(info.TotalEntries, 1);
  EXPECT_EQ(info.DirOffset, 0x3D);
}

TEST(ZipEnd, SentinelCountWithoutZip64Records) {
  // An older writer put 0xFFFF for exactly 65,535 entries and no ZIP64
  // records: the end record is taken at its word.
  Bytes a(65535 * 46, 0);
  TZipEndRecord end;
  end.DiskEntries = end.TotalEntries = 0xFFFF;
  end.DirSize = static_cast<uint32_t>(a.size());
  Append(a, Encoded(end));
  EXPECT_EQ(Count(a), 65535);
  // But not when the directory is too small for that many records.
  a.erase(a.begin());
  ZipBytes::Put32(a.data() + a.size() - 10, static_cast<uint32_t>(a.size() - 22));
  EXPECT_EQ(Count(a), -1);
}

TEST(ZipEnd, WriterDecidesZip64AtTheSentinels) {
  TZipEndValues v;
  v.TotalEntries = v.DiskEntries = 65534;
  EXPECT_FALSE(ZipNeedsZip64End(v));
  v.TotalEntries = v.DiskEntries = 65535;  // 0xFFFF itself is the sentinel
  EXPECT_TRUE(ZipNeedsZip64End(v));
  v.TotalEntries = v.DiskEntries = 70000;
  EXPECT_TRUE(ZipNeedsZip64End(v));

  TZipEndValues w;
  w.DirOffset = 0xFFFFFFFE;
  w.EndPosition = 0xFFFFFFFE;
  EXPECT_FALSE(ZipNeedsZip64End(w));
  w.DirOffset = 0xFFFFFFFF;
  EXPECT_TRUE(ZipNeedsZip64End(w));
  w.DirOffset = 0;
  w.DirSize = 0xFFFFFFFF;
  EXPECT_TRUE(ZipNeedsZip64End(w));
  w.DirSize = 0;
  w.EndPosition = 0x100000000;
  EXPECT_TRUE(ZipNeedsZip64End(w));
  w.EndPosition = 0;
  w.LastSegment = 0xFFFE;
  EXPECT_FALSE(ZipNeedsZip64End(w));
  w.LastSegment = 0xFFFF;
  EXPECT_TRUE(ZipNeedsZip64End(w));

  // 65,535 entries written and read back through the ZIP64 records.
  Bytes a(65535 * 46, 0);
  v = {};
  v.TotalEntries = v.DiskEntries = 65535;
  v.DirSize = static_cast<int64_t>(a.size());
  v.EndPosition = v.DirSize;
  const Bytes tail = BuildZipEndRecords(v);
  ASSERT_EQ(tail.size(), 56u + 20 + 22);
  TZipEndRecord end;
  end.Decode(tail.data() + 76);
  EXPECT_EQ(end.ThisDisk, 0xFFFF);
  EXPECT_EQ(end.DirDisk, 0xFFFF);
  EXPECT_EQ(end.TotalEntries, 0xFFFF);
  EXPECT_EQ(end.DiskEntries, 0xFFFF);
  EXPECT_EQ(end.DirOffset, 0xFFFFFFFFu);
  EXPECT_EQ(end.DirSize, static_cast<uint32_t>(a.size()));
  TZip64Locator l;
  l.Decode(tail.data() + 56);
  EXPECT_EQ(l.Zip64Offset, a.size());
  EXPECT_EQ(l.TotalDisks, 1u);
  Append(a, tail);
  TZipEndInfo info;
  ASSERT_EQ(EndInfo(a, info), TZipEndStatus::Ok);
  EXPECT_TRUE(info.Zip64);
  EXPECT_EQ(info.TotalEntries, 65535);
  EXPECT_EQ(info.DirOffset, 0);

  // A split archive's end: the records name the last segment.
  TZipEndValues s;
  s.TotalEntries = 2;
  s.DiskEntries = 1;
  s.DirOffset = 100;
  s.DirSize = 92;
  s.EndPosition = 50;
  s.LastSegment = 2;
  s.DirSegment = 1;
  const Bytes small = BuildZipEndRecords(s);
  ASSERT_EQ(small.size(), 22u);
  end.Decode(small.data());
  EXPECT_EQ(end.ThisDisk, 2);
  EXPECT_EQ(end.DirDisk, 1);
  EXPECT_EQ(end.DiskEntries, 1);
  EXPECT_EQ(end.TotalEntries, 2);
}

TEST(ZipEnd, TruncatedArchives) {
  const Bytes a = BuildArchive(TwoEntries);
  EXPECT_EQ(Count({}), -1);
  EXPECT_EQ(Count(Bytes(a.end() - 21, a.end())), -1);
  Bytes cut(a.begin(), a.end() - 1);
  EXPECT_EQ(Count(cut), -1);
  // Only the end record is left: its directory lies outside the stream.
  TZipEndInfo info;
  EXPECT_EQ(EndInfo(Bytes(a.end() - 22, a.end()), info), TZipEndStatus::Invalid);
  // The front is cut off: the offsets point past the directory.
  EXPECT_EQ(Count(Bytes(a.begin() + 10, a.end())), -1);
}

TEST(ZipEnd, WrongSignatures) {
  Bytes a = BuildArchive(TwoEntries);
  a[a.size() - 22] = 'Q';
  TZipEndInfo info;
  EXPECT_EQ(EndInfo(a, info), TZipEndStatus::NoEndRecord);
  EXPECT_EQ(Count(a), -1);

  const Bytes good = BuildArchive(TwoEntries);
  ASSERT_EQ(EndInfo(good, info), TZipEndStatus::Ok);
  TMemoryStream s(good);
  s.SetPosition(info.DirOffset + 1);
  TZipCentralEntry e;
  EXPECT_EQ(ReadCentralEntry(s, e), TZipRecordStatus::BadSignature);
  s.SetPosition(1);
  TZipFileInfo fi;
  fi.Filename = L"unchanged";
  EXPECT_FALSE(ReadLocalHeader(s, fi));
  EXPECT_EQ(fi.Filename, L"unchanged");
  // The split marker before the first header is no local header either.
  Bytes marked(4);
  ZipBytes::Put32(marked.data(), ZipSplitMarker);
  Append(marked, good);
  TMemoryStream m(marked);
  EXPECT_FALSE(ReadLocalHeader(m, fi));
  m.SetPosition(4);
  EXPECT_TRUE(ReadLocalHeader(m, fi));
  EXPECT_EQ(fi.Filename, L"a.txt");
}

TEST(ZipEnd, HostileValues) {
  const Bytes a = BuildArchive(TwoEntries);
  const size_t e = a.size() - 22;
  TZipEndInfo info;
  auto with = [&](size_t at, uint32_t value, int width) {
    Bytes b = a;
    if (width == 2)
      ZipBytes::Put16(b.data() + at, static_cast<uint16_t>(value));
    else
      ZipBytes::Put32(b.data() + at, value);
    return b;
  };
  EXPECT_EQ(EndInfo(with(e + 16, 0x7FFFFFF0, 4), info), TZipEndStatus::Invalid);  // offset past the end
  EXPECT_EQ(EndInfo(with(e + 12, 0xFFFFFFF0, 4), info), TZipEndStatus::Invalid);  // size past the end
  EXPECT_EQ(EndInfo(with(e + 10, 50000, 2), info), TZipEndStatus::Invalid);       // more records than bytes
  EXPECT_EQ(EndInfo(with(e + 8, 3, 2), info), TZipEndStatus::Invalid);            // more on the disk than in all
  EXPECT_EQ(EndInfo(with(e + 6, 1, 2), info), TZipEndStatus::Invalid);            // directory after the last disk
  // A directory in an earlier segment cannot be checked against this one's size.
  Bytes split = with(e + 4, 1, 2);
  ZipBytes::Put32(split.data() + e + 16, 0x7FFFFFF0);
  ASSERT_EQ(EndInfo(split, info), TZipEndStatus::Ok);
  EXPECT_EQ(info.LastSegment, 1u);
  EXPECT_EQ(info.DirSegment, 0u);

  // ZIP64 values that do not fit, or point outside the stream.
  Bytes base = BuildArchive({{"x", "1"}});
  TZipEndInfo plain;
  ASSERT_EQ(EndInfo(base, plain), TZipEndStatus::Ok);
  base.resize(static_cast<size_t>(plain.EndPosition));
  const int64_t zpos = static_cast<int64_t>(base.size());
  TZip64EndRecord z;
  z.DiskEntries = z.TotalEntries = 1;
  z.DirSize = static_cast<uint64_t>(plain.DirSize);
  z.DirOffset = static_cast<uint64_t>(plain.DirOffset);
  TZipEndRecord end;
  end.DiskEntries = end.TotalEntries = 1;
  end.DirOffset = 0xFFFFFFFF;
  end.DirSize = 0xFFFFFFFF;
  auto zip64 = [&](TZip64EndRecord r, int64_t at = -1, uint32_t disks = 1) {
    Bytes b = base;
    Append(b, Zip64Tail(at < 0 ? zpos : at, r, end, disks));
    return b;
  };
  ASSERT_EQ(EndInfo(zip64(z), info), TZipEndStatus::Ok);
  TZip64EndRecord bad = z;
  bad.DirOffset = 0x8000000000000000ull;
  EXPECT_EQ(EndInfo(zip64(bad), info), TZipEndStatus::Invalid);
  bad = z;
  bad.DirSize = 0xFFFFFFFFFFFFFFFFull;
  EXPECT_EQ(EndInfo(zip64(bad), info), TZipEndStatus::Invalid);
  bad = z;
  bad.TotalEntries = 0x7FFFFFFFFFFFFFFFull;
  EXPECT_EQ(EndInfo(zip64(bad), info), TZipEndStatus::Invalid);
  bad = z;
  bad.ThisDisk = 0x10000;
  bad.DirDisk = 0x10000;
  EXPECT_EQ(EndInfo(zip64(bad), info), TZipEndStatus::Invalid);
  bad = z;
  bad.RestSize = 0xFFFFFFFFFFFFFFFFull;
  EXPECT_EQ(EndInfo(zip64(bad), info), TZipEndStatus::Invalid);
  bad = z;
  bad.RestSize = 12;
  EXPECT_EQ(EndInfo(zip64(bad), info), TZipEndStatus::Invalid);
  EXPECT_EQ(EndInfo(zip64(z, 0x7FFFFFFFFFFFFFF0ll), info), TZipEndStatus::Invalid);  // locator offset
  EXPECT_EQ(EndInfo(zip64(z, zpos + 1), info), TZipEndStatus::Invalid);              // overlaps the locator
  EXPECT_EQ(EndInfo(zip64(z, 1), info), TZipEndStatus::NoZip64);                     // no record there
  // A locator offset above the Int64 range.
  Bytes huge = zip64(z);
  ZipBytes::Put64(huge.data() + huge.size() - 22 - 12, 0xFFFFFFFFFFFFFFF0ull);
  EXPECT_EQ(EndInfo(huge, info), TZipEndStatus::Invalid);
}

// Mangles a valid archive many times over: every routine must end, without
// fault, whatever the bytes say.
TEST(ZipEnd, MangledArchivesNeverFault) {
  Bytes a = BuildArchive(TwoEntries, "comment");
  TZipEndInfo plain;
  ASSERT_EQ(EndInfo(BuildArchive(TwoEntries), plain), TZipEndStatus::Ok);
  std::mt19937 random(20261212);
  for (int round = 0; round < 3000; ++round) {
    Bytes b = round % 3 == 0 ? FromHex(PipedZip) : (round % 3 == 1 ? FromHex(DescriptorZip) : a);
    const int changes = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < changes; ++i) b[random() % b.size()] = static_cast<uint8_t>(random());
    if (random() % 5 == 0) b.resize(random() % b.size());
    TMemoryStream s(b);
    TZipEndInfo info;
    if (ReadZipEndInfo(s, info) == TZipEndStatus::Ok) {
      EXPECT_LE(info.TotalEntries * 46, info.DirSize);
      if (info.DirSegment == info.LastSegment) {
        EXPECT_TRUE(ZipRangeInside(info.DirOffset, info.DirSize, static_cast<int64_t>(b.size())));
        s.SetPosition(info.DirOffset);
        for (int64_t i = 0; i < info.TotalEntries; ++i) {
          TZipCentralEntry e;
          if (ReadCentralEntry(s, e) != TZipRecordStatus::Ok) break;
          if (!ZipRangeInside(e.Values.Offset, 30, static_cast<int64_t>(b.size()))) continue;
          const int64_t back = s.Position();
          s.SetPosition(e.Values.Offset);
          TZipFileInfo fi;
          if (ReadLocalHeader(s, fi)) {
            EXPECT_GE(fi.CSize, 0);
            EXPECT_GE(fi.USize, 0);
          }
          s.SetPosition(back);
        }
      }
    }
    s.SetPosition(0);
    TZipFileInfo fi;
    ReadLocalHeader(s, fi);
    ZipEntryCount(s);
  }
}

// ---------------------------------------------------------------------------
// Extra fields and local headers

TEST(ZipExtra, HostileFieldSizeEndsTheWalk) {
  // An unknown field that claims more bytes than the block has.
  Bytes extra = FromHex(
      "3412"
      "ffff"
      "0000");
  TZipExtraValues v;
  EXPECT_FALSE(WalkZipExtraFields(extra.data(), extra.size(), false, v));
  size_t pos = 0, dataPos = 0, dataSize = 0;
  uint16_t tag = 0;
  EXPECT_EQ(NextZipExtraField(extra.data(), extra.size(), pos, tag, dataPos, dataSize), zfBroken);
  EXPECT_EQ(pos, 0u);
  // After a good field.
  extra = FromHex(
      "3412"
      "0200"
      "abcd"
      "0199"
      "0900"
      "02004145030800");
  EXPECT_FALSE(WalkZipExtraFields(extra.data(), extra.size(), false, v));
  // A ZIP64 field cut short by the block's end.
  extra = FromHex(
      "0100"
      "1000"
      "0a00000000000000");
  v = {};
  v.USize = v.CSize = 0xFFFFFFFF;
  EXPECT_FALSE(WalkZipExtraFields(extra.data(), extra.size(), false, v));
  // An AES field too short for its values.
  extra = FromHex(
      "0199"
      "0300"
      "020041");
  EXPECT_FALSE(WalkZipExtraFields(extra.data(), extra.size(), false, v));

  // The same in a local header: no info, and no over-read.
  TZipLocalHeader h;
  TMemoryStream s(LocalHeaderBytes(h, "n",
                                   FromHex("3412"
                                           "0800"
                                           "0000")));
  TZipFileInfo fi;
  EXPECT_FALSE(ReadLocalHeader(s, fi));

  // Trailing bytes too few for a field header are padding, and empty fields
  // of a long block are walked to the end.
  extra = FromHex(
      "3412"
      "0000"
      "0000"
      "00");
  v = {};
  EXPECT_TRUE(WalkZipExtraFields(extra.data(), extra.size(), false, v));
  Bytes zeros(0xFFFF, 0);
  EXPECT_TRUE(WalkZipExtraFields(zeros.data(), zeros.size(), true, v));
  EXPECT_TRUE(WalkZipExtraFields(nullptr, 0, true, v));
}

TEST(ZipExtra, AesFieldKeyMode) {
  for (uint8_t mode : {1, 2, 3}) {
    TPKExtraEncField aes;
    aes.Version = ZipAesVersion1;
    aes.KeyMode = mode;
    Bytes extra;
    AppendAesField(extra, aes);
    TZipLocalHeader h;
    h.VersionNeeded = ZipVersionAes;
    h.Flag = ZipFlagEncrypted;
    h.Method = ZipMethodAes;
    h.CSize = 3;
    Bytes b = LocalHeaderBytes(h, "secret.txt", extra);
    Append(b, std::string_view("xyz"));
    TMemoryStream s(b);
    TZipFileInfo fi;
    ASSERT_TRUE(ReadLocalHeader(s, fi));
    EXPECT_EQ(fi.KeyMode, mode);
    EXPECT_EQ(fi.Method, ZipMethodAes);
    EXPECT_EQ(fi.Flag & ZipFlagEncrypted, ZipFlagEncrypted);
    EXPECT_EQ(s.Position(), 30 + 10 + 11);

    TZipExtraValues v;
    ASSERT_TRUE(WalkZipExtraFields(extra.data(), extra.size(), true, v));
    EXPECT_TRUE(v.AesField);
    EXPECT_EQ(v.AesVersion, 1);
    EXPECT_EQ(v.AesVendor, ZipAesVendor);
    EXPECT_EQ(v.KeyMode, mode);
    EXPECT_EQ(v.AesMethod, 8);
  }
  // No AES field: key mode 0.
  TMemoryStream s(LocalHeaderBytes(TZipLocalHeader{}, "plain", {}));
  TZipFileInfo fi;
  fi.KeyMode = 7;
  ASSERT_TRUE(ReadLocalHeader(s, fi));
  EXPECT_EQ(fi.KeyMode, 0);
}

TEST(ZipExtra, EncryptedNameField) {
  const Bytes block = {1, 2, 3, 4, 5};
  TPKExtraEncField aes;
  Bytes extra;
  AppendAesField(extra, aes);
  ASSERT_TRUE(AppendEncNameField(extra, block.data(), block.size()));
  TZipExtraValues v;
  ASSERT_TRUE(WalkZipExtraFields(extra.data(), extra.size(), true, v));
  ASSERT_TRUE(v.EncNameField);
  EXPECT_EQ(v.EncNameSize, 5u);
  EXPECT_EQ(Bytes(extra.data() + v.EncNamePos, extra.data() + v.EncNamePos + 5), block);
  // An extra block never passes 65,535 bytes.
  Bytes big(0xFFFF - extra.size() - 4);
  EXPECT_TRUE(AppendEncNameField(extra, big.data(), big.size()));
  EXPECT_EQ(extra.size(), 0xFFFFu);
  Bytes full = extra;
  EXPECT_FALSE(AppendEncNameField(extra, block.data(), 0));
  EXPECT_EQ(extra, full);
}

TEST(ZipExtra, Zip64SizesInTheLocalHeader) {
  TZipLocalHeader h;
  h.VersionNeeded = ZipVersionZip64;
  h.CSize = h.USize = 0xFFFFFFFF;
  Bytes extra;
  AppendLocalZip64Field(extra, 0x140000000ull, 0x120000000ull);
  EXPECT_EQ(extra.size(), ZipLocalZip64FieldSize);
  TMemoryStream s(LocalHeaderBytes(h, "big.bin", extra));
  TZipFileInfo fi;
  ASSERT_TRUE(ReadLocalHeader(s, fi));
  EXPECT_EQ(fi.USize, 0x140000000ll);
  EXPECT_EQ(fi.CSize, 0x120000000ll);
  EXPECT_EQ(s.Position(), 30 + 7 + 20);

  // Only the uncompressed size is a sentinel: the first value is it.
  h.CSize = 77;
  Bytes one = FromHex(
      "0100"
      "0800"
      "0000000001000000");
  TMemoryStream s1(LocalHeaderBytes(h, "u", one));
  ASSERT_TRUE(ReadLocalHeader(s1, fi));
  EXPECT_EQ(fi.USize, 0x100000000ll);
  EXPECT_EQ(fi.CSize, 77);
  // Only the compressed size is a sentinel: the first value is it.
  h.USize = 5;
  h.CSize = 0xFFFFFFFF;
  TMemoryStream s2(LocalHeaderBytes(h, "c", one));
  ASSERT_TRUE(ReadLocalHeader(s2, fi));
  EXPECT_EQ(fi.USize, 5);
  EXPECT_EQ(fi.CSize, 0x100000000ll);
  // A sentinel with no ZIP64 field keeps its value.
  h.USize = 0xFFFFFFFF;
  TMemoryStream s3(LocalHeaderBytes(h, "n", {}));
  ASSERT_TRUE(ReadLocalHeader(s3, fi));
  EXPECT_EQ(fi.USize, 0xFFFFFFFFll);
  // A ZIP64 value beyond the Int64 range is refused.
  Bytes huge;
  AppendLocalZip64Field(huge, 0x8000000000000000ull, 1);
  TMemoryStream s4(LocalHeaderBytes(h, "h", huge));
  EXPECT_FALSE(ReadLocalHeader(s4, fi));
  // The name or extra block cut off by the stream's end.
  Bytes cut = LocalHeaderBytes(h, "big.bin", extra);
  cut.resize(cut.size() - 1);
  TMemoryStream s5(cut);
  EXPECT_FALSE(ReadLocalHeader(s5, fi));
  TMemoryStream s6(Bytes(cut.begin(), cut.begin() + 29));
  EXPECT_FALSE(ReadLocalHeader(s6, fi));
}

TEST(ZipExtra, DataDescriptorIsReported) {
  const Bytes a = FromHex(DescriptorZip);
  TMemoryStream s(a);
  TZipFileInfo fi;
  ASSERT_TRUE(ReadLocalHeader(s, fi));
  EXPECT_EQ(fi.Flag & ZipFlagDataDescriptor, ZipFlagDataDescriptor);
  EXPECT_EQ(fi.Method, ZipMethodDeflate);
  EXPECT_EQ(fi.Crc, 0u);
  EXPECT_EQ(fi.CSize, 0);
  EXPECT_EQ(fi.USize, 0);
  EXPECT_EQ(s.Position(), 0x33);  // at the entry data
  // The central record has the real values.
  EXPECT_EQ(ZipEntryCount(s), 1);
  TZipEndInfo info;
  ASSERT_EQ(ReadZipEndInfo(s, info), TZipEndStatus::Ok);
  s.SetPosition(info.DirOffset);
  TZipCentralEntry e;
  ASSERT_EQ(ReadCentralEntry(s, e), TZipRecordStatus::Ok);
  EXPECT_EQ(e.Record.Crc, 0x4811C948u);
  EXPECT_EQ(e.Values.CSize, 12);
  EXPECT_EQ(e.Values.USize, 10);
  EXPECT_EQ(e.Values.Offset, 0);
}

TEST(ZipExtra, CentralZip64Field) {
  // Only the offset above 0xFFFFFFFF: a field of 8 bytes.
  TZipCentralRecord c;
  Bytes extra;
  EXPECT_TRUE(SetCentralValues(c, 100, 50, 0x100000000ll, extra));
  EXPECT_EQ(c.USize, 100u);
  EXPECT_EQ(c.CSize, 50u);
  EXPECT_EQ(c.LocalOffset, 0xFFFFFFFFu);
  EXPECT_EQ(extra, FromHex("0100"
                           "0800"
                           "0000000001000000"));
  // A value of exactly 0xFFFFFFFF goes into the field too.
  extra.clear();
  EXPECT_TRUE(SetCentralValues(c, 0xFFFFFFFFll, 0x1FFFFFFFFll, 0xFFFFFFFFll, extra));
  EXPECT_EQ(extra.size(), 4u + 24);
  EXPECT_EQ(c.USize, 0xFFFFFFFFu);
  EXPECT_EQ(c.CSize, 0xFFFFFFFFu);
  TZipExtraValues v;
  v.USize = c.USize;
  v.CSize = c.CSize;
  v.Offset = c.LocalOffset;
  ASSERT_TRUE(WalkZipExtraFields(extra.data(), extra.size(), true, v));
  EXPECT_EQ(v.USize, 0xFFFFFFFFll);
  EXPECT_EQ(v.CSize, 0x1FFFFFFFFll);
  EXPECT_EQ(v.Offset, 0xFFFFFFFFll);
  // Values that fit: no field.
  extra.clear();
  EXPECT_FALSE(SetCentralValues(c, 0xFFFFFFFEll, 0, 0, extra));
  EXPECT_TRUE(extra.empty());
  EXPECT_EQ(c.USize, 0xFFFFFFFEu);

  EXPECT_FALSE(ZipEntryNeedsZip64(0xFFFFFFFEll, 0xFFFFFFFEll, 0xFFFFFFFEll));
  EXPECT_TRUE(ZipEntryNeedsZip64(0, 0, 0xFFFFFFFFll));
  // Large files: the local ZIP64 field from one byte above 0xFF000000.
  EXPECT_FALSE(ZipIsLargeFile(0xFF000000ll));
  EXPECT_TRUE(ZipIsLargeFile(0xFF000001ll));
  EXPECT_EQ(ZipVersionNeeded(false, false), 20);
  EXPECT_EQ(ZipVersionNeeded(false, true), 45);
  EXPECT_EQ(ZipVersionNeeded(true, true), 51);
  EXPECT_EQ(ZipVersionNeeded(true, false), 51);
  EXPECT_EQ(ZipAesVersionFor(19), ZipAesVersion2);
  EXPECT_EQ(ZipAesVersionFor(20), ZipAesVersion1);
}

TEST(ZipExtra, CentralRecordWithFileComment) {
  // Records of other tools may carry a file comment: it is skipped.
  Bytes dir;
  for (const char* name : {"one", "two"}) {
    TZipCentralRecord c;
    c.NameLength = 3;
    c.CommentLength = 4;
    c.CSize = c.USize = 1;
    Append(dir, Encoded(c));
    Append(dir, std::string_view(name));
    Append(dir, std::string_view("note"));
  }
  TMemoryStream s(dir);
  TZipCentralEntry e;
  ASSERT_EQ(ReadCentralEntry(s, e), TZipRecordStatus::Ok);
  EXPECT_EQ(e.Name, "one");
  ASSERT_EQ(ReadCentralEntry(s, e), TZipRecordStatus::Ok);
  EXPECT_EQ(e.Name, "two");
  EXPECT_EQ(s.Position(), s.Size());
  EXPECT_EQ(ReadCentralEntry(s, e), TZipRecordStatus::ReadError);
  // A comment cut off by the stream's end.
  dir.pop_back();
  TMemoryStream t(dir);
  ASSERT_EQ(ReadCentralEntry(t, e), TZipRecordStatus::Ok);
  EXPECT_EQ(ReadCentralEntry(t, e), TZipRecordStatus::ReadError);
  // A hostile extra block.
  TZipCentralRecord c;
  c.ExtraLength = 6;
  Bytes rec = Encoded(c);
  Append(rec, FromHex("0100"
                      "4000"
                      "0000"));
  TMemoryStream u(rec);
  EXPECT_EQ(ReadCentralEntry(u, e), TZipRecordStatus::BadExtra);
}

// The disk number start of a central record is the ZIP64 field's 4 bytes
// after its 8-byte values when the record holds 0xFFFF; other tools write
// it so in every entry of a ZIP64 archive.
TEST(ZipExtra, CentralDiskNumberFromTheZip64Field) {
  const uint32_t s32 = ZipMax32;
  const struct {
    const char* Label;
    uint32_t USize, CSize, Offset;
    uint16_t Disk;
    const char* Field;  // the ZIP64 field's data, hex
    int64_t WantUSize, WantOffset;
    uint32_t WantDisk;
  } cases[] = {
      {"sizes, offset and disk all in the field", s32, s32, s32, 0xFFFF,
       "0500000000000000"
       "0700000000000000"
       "0900000000000000"
       "00000000",
       5, 9, 0},
      {"the disk alone in the field", 5, 7, 9, 0xFFFF, "02000000", 5, 9, 2},
      {"the field without the disk: 0xFFFF stays", s32, s32, s32, 0xFFFF,
       "0500000000000000"
       "0700000000000000"
       "0900000000000000",
       5, 9, 0xFFFF},
      {"a real disk: the field's bytes after the offset are not taken", 5, 7, s32, 3,
       "0900000000000000"
       "07000000",
       5, 9, 3},
      {"four bytes where the offset is missing are no disk", 5, 7, s32, 0xFFFF, "01000000", 5, s32, 0xFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Label);
    const Bytes field = FromHex(c.Field);
    TZipCentralRecord r;
    r.USize = c.USize;
    r.CSize = c.CSize;
    r.LocalOffset = c.Offset;
    r.DiskStart = c.Disk;
    r.NameLength = 1;
    r.ExtraLength = static_cast<uint16_t>(4 + field.size());
    Bytes rec = Encoded(r);
    Append(rec, std::string_view("a"));
    Append(rec, Bytes{0x01, 0x00, static_cast<uint8_t>(field.size()), 0x00});
    Append(rec, field);
    TMemoryStream s(rec);
    TZipCentralEntry e;
    ASSERT_EQ(ReadCentralEntry(s, e), TZipRecordStatus::Ok);
    EXPECT_EQ(e.Values.USize, c.WantUSize);
    EXPECT_EQ(e.Values.Offset, c.WantOffset);
    EXPECT_EQ(e.Values.DiskStart, c.WantDisk);
    EXPECT_EQ(e.Record.DiskStart, c.Disk);  // the record as stored
  }
}

// ---------------------------------------------------------------------------
// Names

TEST(ZipNames, OemOrUtf8) {
  bool utf8 = true;
  EXPECT_EQ(ZipEncodeName(L"dir\\file.txt", utf8), "dir\\file.txt");
  EXPECT_FALSE(utf8);
  // A character above U+00FF, or U+00A4 (no OEM equivalent): UTF-8.
  EXPECT_EQ(ZipEncodeName(L"a\u0101", utf8), "a\xC4\x81");
  EXPECT_TRUE(utf8);
  EXPECT_EQ(ZipEncodeName(L"\u00A4", utf8), "\xC2\xA4");
  EXPECT_TRUE(utf8);
  EXPECT_EQ(ZipDecodeName("a\xC4\x81", ZipFlagUtf8), L"a\u0101");
  EXPECT_EQ(ZipNameToPath("x/y/z", 0), L"x\\y\\z");
  EXPECT_EQ(ZipPlaceholderName(12), "0000000C");
  EXPECT_EQ(ZipPlaceholderName(1), "00000001");

  if (GetACP() != 1252) GTEST_SKIP() << "the OEM tables are checked with the ANSI code page 1252";
  // U+00DC is stored in the OEM form with first byte 0x9A.
  const std::string oem = ZipEncodeName(L"\u00DCber.txt", utf8);
  EXPECT_FALSE(utf8);
  ASSERT_FALSE(oem.empty());
  EXPECT_EQ(static_cast<uint8_t>(oem[0]), 0x9A);
  EXPECT_EQ(ZipDecodeName(oem, 0), L"\u00DCber.txt");
  // Pilcrow and section sign have table entries below 0x21 (0x14, 0x15):
  // names are stored as UTF-8, streams get them, and readers map them back.
  EXPECT_EQ(ZipEncodeName(L"\u00B6", utf8), "\xC2\xB6");
  EXPECT_TRUE(utf8);
  EXPECT_EQ(ZipOemName(L"\u00B6\u00A7"), "\x14\x15");
  EXPECT_EQ(ZipDecodeName("\x14\x15", 0), L"\u00B6\u00A7");
  // An OEM byte without ANSI equivalent reads as U+00D7.
  EXPECT_EQ(ZipDecodeName("\xB0", 0), L"\u00D7");
  // Streams always get the OEM form.
  EXPECT_EQ(ZipOemName(L"\u00A4x"), " x");
}

TEST(ZipNames, EncryptedNamePlainText) {
  uint32_t n = 0;
  auto random = [&n] { return n++ * 7; };
  const std::string name30(30, 'n');
  Bytes plain = ZipEncNamePlainText(name30, random);
  ASSERT_EQ(plain.size(), 2u + 31);
  EXPECT_EQ(ZipBytes::Get16(plain.data()), 30);
  EXPECT_GE(plain.back(), 33);
  EXPECT_LE(plain.back(), 96);
  std::string back;
  ASSERT_TRUE(ZipNameFromPlainText(plain.data(), plain.size(), back));
  EXPECT_EQ(back, name30);
  EXPECT_EQ(ZipEncNamePlainText(std::string(31, 'n'), random).size(), 2u + 31);
  EXPECT_EQ(ZipEncNamePlainText(std::string(40, 'n'), random).size(), 2u + 40);
  plain = ZipEncNamePlainText("ab", [] { return 0xFFFFFFFFu; });
  ASSERT_EQ(plain.size(), 33u);
  for (size_t i = 4; i < plain.size(); ++i) EXPECT_EQ(plain[i], 33 + 63);
  EXPECT_TRUE(ZipEncNamePlainText("", random).empty());
  // A length that passes the plain text is refused.
  const Bytes hostile = {0xFF, 0x00, 'a', 'b'};
  EXPECT_FALSE(ZipNameFromPlainText(hostile.data(), hostile.size(), back));
  EXPECT_FALSE(ZipNameFromPlainText(hostile.data(), 1, back));
  const Bytes empty = {0, 0, 'x'};
  EXPECT_FALSE(ZipNameFromPlainText(empty.data(), empty.size(), back));
}

// ---------------------------------------------------------------------------
// Segments

TEST(ZipSegments, SegmentFileNames) {
  EXPECT_EQ(SegmentFileName(L"x.zip", 0), L"x.z01");
  EXPECT_EQ(SegmentFileName(L"C:\\backup\\archive.zip", 1), L"C:\\backup\\archive.z02");
  EXPECT_EQ(SegmentFileName(L"archive.zip", 98), L"archive.z99");
  EXPECT_EQ(SegmentFileName(L"archive.zip", 99), L"archive.z100");
  EXPECT_EQ(SegmentFileName(L"noext", 0), L"noext.z01");
  // A long path gets the extended-length prefix.
  const std::wstring longName = L"C:\\" + std::wstring(300, 'd') + L"\\x.zip";
  const std::wstring seg = SegmentFileName(longName, 0);
  EXPECT_EQ(seg.rfind(L"\\\\?\\", 0), 0u) << testing::PrintToString(seg);
  EXPECT_EQ(seg.substr(seg.size() - 6), L"\\x.z01");
}

TEST(ZipSegments, LastSegmentIndex) {
  const std::wstring one = test::OutputFile(L"one.zip");
  const Bytes a = BuildArchive(TwoEntries);
  test::WriteBytes(one, std::string(a.begin(), a.end()));
  EXPECT_EQ(LastSegmentIndex(one), 0);

  // The last segment of a split archive: its end record names it.
  Bytes last(100, 0);
  TZipEndValues v;
  v.TotalEntries = 2;
  v.DiskEntries = 1;
  v.DirOffset = 40;
  v.DirSize = 92;
  v.EndPosition = 100;
  v.LastSegment = 3;
  v.DirSegment = 2;
  Append(last, BuildZipEndRecords(v));
  const std::wstring split = test::OutputFile(L"split.zip");
  test::WriteBytes(split, std::string(last.begin(), last.end()));
  EXPECT_EQ(LastSegmentIndex(split), 3);

  // With ZIP64 records the ZIP64 end record names it.
  Bytes big(65535 * 46, 0);
  v = {};
  v.TotalEntries = v.DiskEntries = 65535;
  v.DirSize = static_cast<int64_t>(big.size());
  v.EndPosition = v.DirSize;
  v.LastSegment = 5;
  v.DirSegment = 5;
  Append(big, BuildZipEndRecords(v));
  const std::wstring z64 = test::OutputFile(L"z64.zip");
  test::WriteBytes(z64, std::string(big.begin(), big.end()));
  EXPECT_EQ(LastSegmentIndex(z64), 5);

  // No zip archive: 0. A missing file: the open error.
  const std::wstring text = test::OutputFile(L"text.zip");
  test::WriteBytes(text, "no zip archive at all, just some text");
  EXPECT_EQ(LastSegmentIndex(text), 0);
  EXPECT_THROW(LastSegmentIndex(test::OutputFile(L"missing.zip")), EFOpenError);

  // Shared: readable while another handle has it open for writing.
  HANDLE h = CreateFileW(one.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(LastSegmentIndex(one), 0);
  CloseHandle(h);
}

}  // namespace
