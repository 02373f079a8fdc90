#include "archive/ZipFormat.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <limits>
#include <tuple>
#include <type_traits>

#include "files/XlFileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/TextArena.h"
#include "platform/TextCodec.h"

using namespace ZipBytes;

namespace {

constexpr uint64_t Int64Max = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());

}  // namespace

// ---------------------------------------------------------------------------
// Bytes

void ZipBytes::Append16(std::vector<uint8_t>& Out, uint16_t v) {
  Out.push_back(static_cast<uint8_t>(v));
  Out.push_back(static_cast<uint8_t>(v >> 8));
}

void ZipBytes::Append32(std::vector<uint8_t>& Out, uint32_t v) {
  Append16(Out, static_cast<uint16_t>(v));
  Append16(Out, static_cast<uint16_t>(v >> 16));
}

void ZipBytes::Append64(std::vector<uint8_t>& Out, uint64_t v) {
  Append32(Out, static_cast<uint32_t>(v));
  Append32(Out, static_cast<uint32_t>(v >> 32));
}

bool ZipRangeInside(int64_t Offset, int64_t Length, int64_t Size) {
  return Offset >= 0 && Length >= 0 && Size >= 0 && Offset <= Size && Length <= Size - Offset;
}

// ---------------------------------------------------------------------------
// Records

namespace {

// One field of a record: where it starts and the member that holds it. The
// member's type gives the field's width (1, 2, 4 or 8 bytes).
template <typename TRecord, typename TValue>
struct TField {
  static constexpr size_t Width = sizeof(TValue);
  size_t Offset;
  TValue TRecord::*Member;
};

template <typename TRecord, typename TValue>
constexpr TField<TRecord, TValue> Field(size_t Offset, TValue TRecord::*Member) {
  return {Offset, Member};
}

void GetField(const uint8_t* p, uint8_t& v) { v = p[0]; }
void GetField(const uint8_t* p, uint16_t& v) { v = Get16(p); }
void GetField(const uint8_t* p, uint32_t& v) { v = Get32(p); }
void GetField(const uint8_t* p, uint64_t& v) { v = Get64(p); }
void PutField(uint8_t* p, uint8_t v) { p[0] = v; }
void PutField(uint8_t* p, uint16_t v) { Put16(p, v); }
void PutField(uint8_t* p, uint32_t v) { Put32(p, v); }
void PutField(uint8_t* p, uint64_t v) { Put64(p, v); }

// Decode and Encode of every record are driven by its one list of fields,
// so the two can never disagree about a field.
template <typename TRecord, typename TFields>
void DecodeFields(const TFields& Fields, const uint8_t* p, TRecord& Record) {
  std::apply([&](const auto&... f) { (GetField(p + f.Offset, Record.*f.Member), ...); }, Fields);
}

template <typename TRecord, typename TFields>
void EncodeFields(const TFields& Fields, const TRecord& Record, uint8_t* p) {
  std::apply([&](const auto&... f) { (PutField(p + f.Offset, Record.*f.Member), ...); }, Fields);
}

template <typename TRecord, typename TValue, typename TOther>
constexpr bool SameMember(TValue TRecord::*a, TOther TRecord::*b) {
  if constexpr (std::is_same_v<TValue, TOther>) {
    return a == b;
  } else {
    return false;
  }
}

// How often Member is in the list.
template <typename TFields, typename TRecord, typename TValue>
constexpr int CountOf(const TFields& Fields, TValue TRecord::*Member) {
  int count = 0;
  std::apply([&](const auto&... f) { ((count += SameMember(f.Member, Member) ? 1 : 0), ...); }, Fields);
  return count;
}

// The offset of Member in the list.
template <typename TFields, typename TRecord, typename TValue>
constexpr size_t OffsetOf(const TFields& Fields, TValue TRecord::*Member) {
  size_t at = SIZE_MAX;
  std::apply([&](const auto&... f) { ((at = SameMember(f.Member, Member) ? f.Offset : at), ...); }, Fields);
  return at;
}

// Every member is listed once, and the fields follow each other from
// offset 0 without gap or overlap and fill the record's fixed size.
template <typename TRecord, typename TFields>
constexpr bool FillsRecord(const TFields& Fields) {
  size_t next = 0;
  bool sound = true;
  std::apply(
      [&](const auto&... f) {
        ((sound = sound && f.Offset == next && CountOf(Fields, f.Member) == 1, next += f.Width), ...);
      },
      Fields);
  return sound && next == TRecord::Size;
}

constexpr auto LocalHeaderFields = std::make_tuple(
    Field(0, &TZipLocalHeader::Signature), Field(4, &TZipLocalHeader::VersionNeeded), Field(6, &TZipLocalHeader::Flag),
    Field(8, &TZipLocalHeader::Method), Field(10, &TZipLocalHeader::TimeStamp), Field(14, &TZipLocalHeader::Crc),
    Field(18, &TZipLocalHeader::CSize), Field(22, &TZipLocalHeader::USize), Field(26, &TZipLocalHeader::NameLength),
    Field(28, &TZipLocalHeader::ExtraLength));
static_assert(FillsRecord<TZipLocalHeader>(LocalHeaderFields));
// The writer patches these after the entry's data.
static_assert(static_cast<int64_t>(OffsetOf(LocalHeaderFields, &TZipLocalHeader::Crc)) == ZipLocalCrcPos);
static_assert(static_cast<int64_t>(OffsetOf(LocalHeaderFields, &TZipLocalHeader::CSize)) == ZipLocalCSizePos);
static_assert(static_cast<int64_t>(OffsetOf(LocalHeaderFields, &TZipLocalHeader::USize)) == ZipLocalUSizePos);

constexpr auto CentralRecordFields =
    std::make_tuple(Field(0, &TZipCentralRecord::Signature), Field(4, &TZipCentralRecord::VersionMadeBy),
                    Field(6, &TZipCentralRecord::VersionNeeded), Field(8, &TZipCentralRecord::Flag),
                    Field(10, &TZipCentralRecord::Method), Field(12, &TZipCentralRecord::TimeStamp),
                    Field(16, &TZipCentralRecord::Crc), Field(20, &TZipCentralRecord::CSize),
                    Field(24, &TZipCentralRecord::USize), Field(28, &TZipCentralRecord::NameLength),
                    Field(30, &TZipCentralRecord::ExtraLength), Field(32, &TZipCentralRecord::CommentLength),
                    Field(34, &TZipCentralRecord::DiskStart), Field(36, &TZipCentralRecord::InternalAttr),
                    Field(38, &TZipCentralRecord::ExternalAttr), Field(42, &TZipCentralRecord::LocalOffset));
static_assert(FillsRecord<TZipCentralRecord>(CentralRecordFields));

constexpr auto EndRecordFields = std::make_tuple(
    Field(0, &TZipEndRecord::Signature), Field(4, &TZipEndRecord::ThisDisk), Field(6, &TZipEndRecord::DirDisk),
    Field(8, &TZipEndRecord::DiskEntries), Field(10, &TZipEndRecord::TotalEntries), Field(12, &TZipEndRecord::DirSize),
    Field(16, &TZipEndRecord::DirOffset), Field(20, &TZipEndRecord::CommentLength));
static_assert(FillsRecord<TZipEndRecord>(EndRecordFields));

constexpr auto Zip64EndRecordFields =
    std::make_tuple(Field(0, &TZip64EndRecord::Signature), Field(4, &TZip64EndRecord::RestSize),
                    Field(12, &TZip64EndRecord::VersionMadeBy), Field(14, &TZip64EndRecord::VersionNeeded),
                    Field(16, &TZip64EndRecord::ThisDisk), Field(20, &TZip64EndRecord::DirDisk),
                    Field(24, &TZip64EndRecord::DiskEntries), Field(32, &TZip64EndRecord::TotalEntries),
                    Field(40, &TZip64EndRecord::DirSize), Field(48, &TZip64EndRecord::DirOffset));
static_assert(FillsRecord<TZip64EndRecord>(Zip64EndRecordFields));

constexpr auto Zip64LocatorFields =
    std::make_tuple(Field(0, &TZip64Locator::Signature), Field(4, &TZip64Locator::Zip64Disk),
                    Field(8, &TZip64Locator::Zip64Offset), Field(16, &TZip64Locator::TotalDisks));
static_assert(FillsRecord<TZip64Locator>(Zip64LocatorFields));

constexpr auto AesFieldFields = std::make_tuple(
    Field(0, &TPKExtraEncField::Tag), Field(2, &TPKExtraEncField::DataSize), Field(4, &TPKExtraEncField::Version),
    Field(6, &TPKExtraEncField::Vendor), Field(8, &TPKExtraEncField::KeyMode), Field(9, &TPKExtraEncField::Method));
static_assert(FillsRecord<TPKExtraEncField>(AesFieldFields));

template <typename TRecord>
void ReadRecord(TRecord& Record, TStream& Stream) {
  uint8_t bytes[TRecord::Size];
  Stream.ReadBuffer(bytes, TRecord::Size);
  Record.Decode(bytes);
}

template <typename TRecord>
void WriteRecord(const TRecord& Record, TStream& Stream) {
  uint8_t bytes[TRecord::Size];
  Record.Encode(bytes);
  Stream.WriteBuffer(bytes, TRecord::Size);
}

}  // namespace

void TZipLocalHeader::Decode(const uint8_t* p) { DecodeFields(LocalHeaderFields, p, *this); }
void TZipLocalHeader::Encode(uint8_t* p) const { EncodeFields(LocalHeaderFields, *this, p); }
void TZipLocalHeader::Read(TStream& Stream) { ReadRecord(*this, Stream); }
void TZipLocalHeader::Write(TStream& Stream) const { WriteRecord(*this, Stream); }

void TZipCentralRecord::Decode(const uint8_t* p) { DecodeFields(CentralRecordFields, p, *this); }
void TZipCentralRecord::Encode(uint8_t* p) const { EncodeFields(CentralRecordFields, *this, p); }
void TZipCentralRecord::Read(TStream& Stream) { ReadRecord(*this, Stream); }
void TZipCentralRecord::Write(TStream& Stream) const { WriteRecord(*this, Stream); }

bool TZipEndRecord::HasSentinel() const {
  return ThisDisk == ZipMax16 || DirDisk == ZipMax16 || DiskEntries == ZipMax16 || TotalEntries == ZipMax16 ||
         DirSize == ZipMax32 || DirOffset == ZipMax32;
}

void TZipEndRecord::Decode(const uint8_t* p) { DecodeFields(EndRecordFields, p, *this); }
void TZipEndRecord::Encode(uint8_t* p) const { EncodeFields(EndRecordFields, *this, p); }
void TZipEndRecord::Read(TStream& Stream) { ReadRecord(*this, Stream); }
void TZipEndRecord::Write(TStream& Stream) const { WriteRecord(*this, Stream); }

void TZip64EndRecord::Decode(const uint8_t* p) { DecodeFields(Zip64EndRecordFields, p, *this); }
void TZip64EndRecord::Encode(uint8_t* p) const { EncodeFields(Zip64EndRecordFields, *this, p); }
void TZip64EndRecord::Read(TStream& Stream) { ReadRecord(*this, Stream); }
void TZip64EndRecord::Write(TStream& Stream) const { WriteRecord(*this, Stream); }

void TZip64Locator::Decode(const uint8_t* p) { DecodeFields(Zip64LocatorFields, p, *this); }
void TZip64Locator::Encode(uint8_t* p) const { EncodeFields(Zip64LocatorFields, *this, p); }
void TZip64Locator::Read(TStream& Stream) { ReadRecord(*this, Stream); }
void TZip64Locator::Write(TStream& Stream) const { WriteRecord(*this, Stream); }

void TPKExtraEncField::Decode(const uint8_t* p) { DecodeFields(AesFieldFields, p, *this); }
void TPKExtraEncField::Encode(uint8_t* p) const { EncodeFields(AesFieldFields, *this, p); }

// ---------------------------------------------------------------------------
// Extra fields

TZipFieldStep NextZipExtraField(const uint8_t* Extra, size_t Length, size_t& Pos, uint16_t& Tag, size_t& DataPos,
                                size_t& DataSize) {
  if (Extra == nullptr || Pos >= Length || Length - Pos < ZipExtraHeaderSize) return zfEnd;
  const uint16_t tag = Get16(Extra + Pos);
  const size_t size = Get16(Extra + Pos + 2);
  const size_t data = Pos + ZipExtraHeaderSize;
  if (size > Length - data) return zfBroken;
  Tag = tag;
  DataPos = data;
  DataSize = size;
  Pos = data + size;  // always at least 4 further: the walk ends
  return zfField;
}

bool WalkZipExtraFields(const uint8_t* Extra, size_t Length, bool Central, TZipExtraValues& Values) {
  // Which values the header left to the ZIP64 field, decided once from the
  // header's own 32-bit values.
  const bool wantU = Values.USize == ZipMax32;
  const bool wantC = Values.CSize == ZipMax32;
  const bool wantO = Central && Values.Offset == ZipMax32;
  const bool wantD = Central && Values.DiskStart == ZipMax16;
  size_t pos = 0, dataPos = 0, dataSize = 0;
  uint16_t tag = 0;
  for (;;) {
    const TZipFieldStep step = NextZipExtraField(Extra, Length, pos, tag, dataPos, dataSize);
    if (step == zfEnd) return true;
    if (step == zfBroken) return false;
    const uint8_t* d = Extra + dataPos;
    switch (tag) {
      case ZipExtraZip64: {
        Values.Zip64Field = true;
        size_t at = 0;
        bool missing = false;
        auto take = [&](int64_t& Value) {
          if (dataSize - at < 8) {  // not there: the 32-bit value stays
            missing = true;
            return true;
          }
          const uint64_t v = Get64(d + at);
          at += 8;
          if (v > Int64Max) return false;
          Value = static_cast<int64_t>(v);
          return true;
        };
        if (wantU && !take(Values.USize)) return false;
        if (wantC && !take(Values.CSize)) return false;
        if (wantO && !take(Values.Offset)) return false;
        // After a value that was not there, the bytes left are no disk
        // number: they would be part of the missing value.
        if (wantD && !missing && dataSize - at >= 4) Values.DiskStart = Get32(d + at);
        break;
      }
      case ZipExtraAes:
        if (dataSize < ZipAesDataSize) return false;
        Values.AesField = true;
        Values.AesVersion = Get16(d);
        Values.AesVendor = Get16(d + 2);
        Values.KeyMode = d[4];
        Values.AesMethod = Get16(d + 5);
        break;
      case ZipExtraEncName:
        Values.EncNameField = true;
        Values.EncNamePos = dataPos;
        Values.EncNameSize = dataSize;
        break;
      default: break;
    }
  }
}

void AppendLocalZip64Field(std::vector<uint8_t>& Extra, uint64_t USize, uint64_t CSize) {
  Append16(Extra, ZipExtraZip64);
  Append16(Extra, 16);
  Append64(Extra, USize);
  Append64(Extra, CSize);
}

void AppendAesField(std::vector<uint8_t>& Extra, const TPKExtraEncField& Field) {
  uint8_t bytes[TPKExtraEncField::Size];
  Field.Encode(bytes);
  Extra.insert(Extra.end(), bytes, bytes + sizeof bytes);
}

bool AppendEncNameField(std::vector<uint8_t>& Extra, const uint8_t* Block, size_t BlockSize) {
  if (Extra.size() > ZipMaxExtraLength || ZipMaxExtraLength - Extra.size() < ZipExtraHeaderSize ||
      BlockSize > ZipMaxExtraLength - Extra.size() - ZipExtraHeaderSize || (Block == nullptr && BlockSize > 0))
    return false;
  Append16(Extra, ZipExtraEncName);
  Append16(Extra, static_cast<uint16_t>(BlockSize));
  if (BlockSize > 0) Extra.insert(Extra.end(), Block, Block + BlockSize);
  return true;
}

// ---------------------------------------------------------------------------
// Writing decisions

uint16_t ZipVersionNeeded(bool Encrypted, bool LargeFile) {
  if (Encrypted) return ZipVersionAes;
  return LargeFile ? ZipVersionZip64 : ZipVersionDefault;
}

bool SetCentralValues(TZipCentralRecord& Record, int64_t USize, int64_t CSize, int64_t Offset,
                      std::vector<uint8_t>& Extra) {
  USize = std::max<int64_t>(USize, 0);
  CSize = std::max<int64_t>(CSize, 0);
  Offset = std::max<int64_t>(Offset, 0);
  std::vector<uint8_t> values;
  auto put = [&](int64_t Value, uint32_t& Field) {
    if (ZipNeedsZip64Value(Value)) {
      Field = ZipMax32;
      Append64(values, static_cast<uint64_t>(Value));
    } else {
      Field = static_cast<uint32_t>(Value);
    }
  };
  put(USize, Record.USize);
  put(CSize, Record.CSize);
  put(Offset, Record.LocalOffset);
  if (values.empty()) return false;
  Append16(Extra, ZipExtraZip64);
  Append16(Extra, static_cast<uint16_t>(values.size()));
  Extra.insert(Extra.end(), values.begin(), values.end());
  return true;
}

bool ZipNeedsZip64End(const TZipEndValues& v) {
  return v.TotalEntries >= ZipMax16 || v.DiskEntries >= ZipMax16 || ZipNeedsZip64Value(v.DirOffset) ||
         ZipNeedsZip64Value(v.DirSize) || ZipNeedsZip64Value(v.EndPosition) || v.LastSegment >= ZipMax16 ||
         v.DirSegment >= ZipMax16;
}

std::vector<uint8_t> BuildZipEndRecords(const TZipEndValues& v) {
  // Built in place: the largest form is ZIP64 end record, locator, end record.
  uint8_t bytes[TZip64EndRecord::Size + TZip64Locator::Size + TZipEndRecord::Size];
  size_t n = 0;
  TZipEndRecord end;
  auto u64 = [](int64_t x) { return static_cast<uint64_t>(std::max<int64_t>(x, 0)); };
  if (ZipNeedsZip64End(v)) {
    TZip64EndRecord z;
    z.ThisDisk = v.LastSegment;
    z.DirDisk = v.DirSegment;
    z.DiskEntries = u64(v.DiskEntries);
    z.TotalEntries = u64(v.TotalEntries);
    z.DirSize = u64(v.DirSize);
    z.DirOffset = u64(v.DirOffset);
    TZip64Locator l;
    l.Zip64Disk = v.LastSegment;
    l.Zip64Offset = u64(v.EndPosition);
    l.TotalDisks = v.LastSegment + 1;
    z.Encode(bytes);
    l.Encode(bytes + TZip64EndRecord::Size);
    n = TZip64EndRecord::Size + TZip64Locator::Size;
    end.ThisDisk = ZipMax16;
    end.DirDisk = ZipMax16;
    end.DirOffset = ZipMax32;
  } else {
    end.ThisDisk = static_cast<uint16_t>(v.LastSegment);
    end.DirDisk = static_cast<uint16_t>(v.DirSegment);
    end.DirOffset = static_cast<uint32_t>(v.DirOffset);
  }
  end.DiskEntries = v.DiskEntries >= ZipMax16 ? ZipMax16 : static_cast<uint16_t>(std::max<int64_t>(v.DiskEntries, 0));
  end.TotalEntries =
      v.TotalEntries >= ZipMax16 ? ZipMax16 : static_cast<uint16_t>(std::max<int64_t>(v.TotalEntries, 0));
  end.DirSize = ZipNeedsZip64Value(v.DirSize) ? ZipMax32 : static_cast<uint32_t>(v.DirSize);
  end.Encode(bytes + n);
  return std::vector<uint8_t>(bytes, bytes + n + TZipEndRecord::Size);
}

// ---------------------------------------------------------------------------
// Reading the end of an archive

namespace {

// The directory's values against the archive: the common checks.
TZipEndStatus CheckEndValues(const TZipEndInfo& i) {
  if (i.LastSegment > ZipMaxSegmentIndex || i.DirSegment > i.LastSegment) return TZipEndStatus::Invalid;
  if (i.TotalEntries < 0 || i.DiskEntries < 0 || i.DirSize < 0 || i.DirOffset < 0) return TZipEndStatus::Invalid;
  if (i.DiskEntries > i.TotalEntries) return TZipEndStatus::Invalid;
  // Every central record has at least its 46 fixed bytes.
  if (i.TotalEntries > i.DirSize / static_cast<int64_t>(TZipCentralRecord::Size)) return TZipEndStatus::Invalid;
  if (i.DirSegment == i.LastSegment && !ZipRangeInside(i.DirOffset, i.DirSize, i.RecordsStart()))
    return TZipEndStatus::Invalid;
  return TZipEndStatus::Ok;
}

// What stands before an end record at EndPos.
enum class TZip64Find {
  NoLocator,    // no locator signature right before it
  BadLocation,  // a locator whose offset points outside the stream's room for the record
  NoRecord,     // a locator, but no ZIP64 end record signature where it points
  Record        // the ZIP64 end record, read into Z at ZPos
};

TZip64Find FindZip64(TStream& Stream, int64_t EndPos, TZip64EndRecord& Z, int64_t& ZPos) {
  const int64_t locPos = EndPos - static_cast<int64_t>(TZip64Locator::Size);
  if (locPos < 0) return TZip64Find::NoLocator;
  TZip64Locator loc;
  Stream.SetPosition(locPos);
  loc.Read(Stream);
  if (!loc.Valid()) return TZip64Find::NoLocator;
  if (loc.Zip64Offset > Int64Max ||
      !ZipRangeInside(static_cast<int64_t>(loc.Zip64Offset), TZip64EndRecord::Size, locPos))
    return TZip64Find::BadLocation;
  ZPos = static_cast<int64_t>(loc.Zip64Offset);
  Stream.SetPosition(ZPos);
  Z.Read(Stream);
  return Z.Valid() ? TZip64Find::Record : TZip64Find::NoRecord;
}

// The values of the end record at EndPos, with its ZIP64 records when present.
TZipEndStatus EvaluateEnd(TStream& Stream, const TZipEndRecord& End, int64_t EndPos, TZipEndInfo& Info) {
  TZipEndInfo i;
  i.EndPosition = EndPos;
  i.CommentLength = End.CommentLength;
  i.LastSegment = End.ThisDisk;
  i.DirSegment = End.DirDisk;
  i.DiskEntries = End.DiskEntries;
  i.TotalEntries = End.TotalEntries;
  i.DirSize = End.DirSize;
  i.DirOffset = End.DirOffset;

  TZip64EndRecord z;
  int64_t zpos = -1;
  switch (FindZip64(Stream, EndPos, z, zpos)) {
    case TZip64Find::Record: {
      // A ZIP64 end record decides, whatever the end record says. With its
      // extensible data it ends at the latest where the locator starts.
      const int64_t locPos = EndPos - static_cast<int64_t>(TZip64Locator::Size);
      if (z.RestSize < Zip64EndRestSize || z.RestSize > Int64Max - 12 ||
          !ZipRangeInside(zpos, static_cast<int64_t>(z.RestSize) + 12, locPos) || z.DiskEntries > Int64Max ||
          z.TotalEntries > Int64Max || z.DirSize > Int64Max || z.DirOffset > Int64Max)
        return TZipEndStatus::Invalid;
      // Real values beside the ZIP64 ones must tell the same; a sentinel
      // leaves the value to the ZIP64 record. The disk numbers are the
      // ZIP64 record's (some writers put nothing but sentinels there too).
      if ((End.TotalEntries != ZipMax16 && End.TotalEntries != z.TotalEntries) ||
          (End.DirSize != ZipMax32 && End.DirSize != z.DirSize) ||
          (End.DirOffset != ZipMax32 && End.DirOffset != z.DirOffset))
        return TZipEndStatus::Invalid;
      i.Zip64 = true;
      i.Zip64Position = zpos;
      i.LastSegment = z.ThisDisk;
      i.DirSegment = z.DirDisk;
      i.DiskEntries = static_cast<int64_t>(z.DiskEntries);
      i.TotalEntries = static_cast<int64_t>(z.TotalEntries);
      i.DirSize = static_cast<int64_t>(z.DirSize);
      i.DirOffset = static_cast<int64_t>(z.DirOffset);
      const TZipEndStatus status = CheckEndValues(i);
      if (status == TZipEndStatus::Ok) Info = i;
      return status;
    }
    // A locator without its record: needed by an end record with sentinels,
    // else its signature was part of the directory's bytes.
    case TZip64Find::BadLocation:
      if (End.HasSentinel()) return TZipEndStatus::Invalid;
      break;
    case TZip64Find::NoRecord:
      if (End.HasSentinel()) return TZipEndStatus::NoZip64;
      break;
    case TZip64Find::NoLocator: break;
  }
  // The end record alone. One with sentinels but no locator is taken at its
  // word, as older writers put 0xFFFF for exactly 65,535 entries without
  // ZIP64 records; when its values do not fit, the ZIP64 records are missing.
  const TZipEndStatus status = CheckEndValues(i);
  if (status == TZipEndStatus::Ok) {
    Info = i;
    return status;
  }
  return End.HasSentinel() ? TZipEndStatus::NoZip64 : status;
}

// A central record's signature at Pos of the stream.
bool CentralSignatureAt(TStream& Stream, int64_t Pos) {
  constexpr int32_t n = 4;
  uint8_t bytes[n];
  if (!ZipRangeInside(Pos, n, Stream.Size())) return false;
  Stream.SetPosition(Pos);
  return Stream.Read(bytes, n) == n && Get32(bytes) == ZipCentralSignature;
}

// The first central record at DirPos, moved by Shift, names a local header
// that stands there and tells the same: signature, method and name.
bool FirstHeaderMatches(TStream& Stream, int64_t DirPos, int64_t Shift) try {
  Stream.SetPosition(DirPos);
  TZipCentralEntry entry;
  if (ReadCentralEntry(Stream, entry) != TZipRecordStatus::Ok) return false;
  const int64_t size = Stream.Size();
  if (entry.Values.Offset > size || !ZipRangeInside(entry.Values.Offset + Shift, TZipLocalHeader::Size, size))
    return false;
  Stream.SetPosition(entry.Values.Offset + Shift);
  TZipLocalHeader local;
  local.Read(Stream);
  if (!local.Valid() || local.Method != entry.Record.Method || local.NameLength != entry.Record.NameLength)
    return false;
  std::string name(local.NameLength, '\0');
  if (!name.empty()) Stream.ReadBuffer(name.data(), static_cast<int64_t>(name.size()));
  return name == entry.Name;
} catch (const Exception&) {
  return false;
}

// Bytes before the first record whose offsets were not adjusted (a program
// with the archive appended): the directory is not where its offset says,
// but where the end records say it ends, and the first local header stands
// moved as far. An archive whose directory stands at its offset (adjusted
// offsets, or bytes between the directory and the end records) keeps its
// offsets; so does a split one, and one where the move does not check out
// (it is then refused as without the move).
void FindLeadingBytes(TStream& Stream, TZipEndInfo& Info) {
  Info.LeadingBytes = 0;
  if (Info.LastSegment != 0 || Info.DirSegment != 0 || Info.TotalEntries == 0) return;
  // Both fit the stream: checked with the end records.
  const int64_t gap = Info.RecordsStart() - (Info.DirOffset + Info.DirSize);
  if (gap <= 0 || CentralSignatureAt(Stream, Info.DirOffset)) return;
  if (CentralSignatureAt(Stream, Info.DirOffset + gap) && FirstHeaderMatches(Stream, Info.DirOffset + gap, gap))
    Info.LeadingBytes = gap;
}

// A directory in the last segment ends right where the end records start
// and begins with a central record (after any leading bytes): asked of an
// end record that does not end the stream, so that a signature among the
// bytes after the real one, or inside entry data, is not taken for it.
bool DirectoryBeforeRecords(TStream& Stream, const TZipEndInfo& Info) {
  if (Info.DirSegment != Info.LastSegment) return true;
  if (Info.DirOffset + Info.LeadingBytes + Info.DirSize != Info.RecordsStart()) return false;
  return Info.TotalEntries == 0 || CentralSignatureAt(Stream, Info.DirOffset + Info.LeadingBytes);
}

}  // namespace

TZipEndStatus ReadZipEndInfo(TStream& Stream, TZipEndInfo& Info) {
  try {
    const int64_t size = Stream.Size();
    if (size < static_cast<int64_t>(TZipEndRecord::Size)) return TZipEndStatus::NoEndRecord;
    const int64_t tailLen = std::min<int64_t>(size, static_cast<int64_t>(ZipMaxComment + TZipEndRecord::Size));
    const int64_t tailStart = size - tailLen;
    std::vector<uint8_t> tail(static_cast<size_t>(tailLen));
    Stream.SetPosition(tailStart);
    Stream.ReadBuffer(tail.data(), tailLen);
    TZipEndStatus first = TZipEndStatus::NoEndRecord;
    // From the last possible place backwards: the first candidate whose
    // values check out is the last valid end record. A candidate that ends
    // the stream is the one this system's writer and most tools make; one
    // with bytes after it is looked for only when there is none (a record
    // that ends the stream but does not check out stays refused, not
    // replaced by an older archive stored inside this one).
    for (const bool exact : {true, false}) {
      if (!exact && first != TZipEndStatus::NoEndRecord) break;
      for (int64_t p = tailLen - static_cast<int64_t>(TZipEndRecord::Size); p >= 0; --p) {
        const uint8_t* r = tail.data() + p;
        if (Get32(r) != ZipEndSignature) continue;
        TZipEndRecord end;
        end.Decode(r);
        const int64_t after = tailLen - (p + static_cast<int64_t>(TZipEndRecord::Size) + end.CommentLength);
        if (exact ? after != 0 : after <= 0) continue;
        TZipEndInfo info;
        const TZipEndStatus status = EvaluateEnd(Stream, end, tailStart + p, info);
        if (status == TZipEndStatus::Ok) {
          FindLeadingBytes(Stream, info);
          if (exact || DirectoryBeforeRecords(Stream, info)) {
            info.TrailingBytes = after;
            Info = info;
            return status;
          }
        }
        if (exact && first == TZipEndStatus::NoEndRecord) first = status;
      }
    }
    return first;
  } catch (...) {
    return TZipEndStatus::ReadError;
  }
}

bool ZipDosTimeIsDate(uint32_t TimeStamp) {
  const uint32_t date = TimeStamp >> 16;
  const uint32_t time = TimeStamp & 0xFFFF;
  const uint32_t day = date & 31;
  const uint32_t month = (date >> 5) & 15;
  const uint32_t year = 1980 + (date >> 9);
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr uint32_t days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  if (day > days[month - 1] || (month == 2 && day == 29 && !leap)) return false;
  return (time >> 11) < 24 && ((time >> 5) & 63) < 60 && (time & 31) < 30;
}

TZipRecordStatus ReadCentralEntry(TStream& Stream, TZipCentralEntry& Entry) {
  try {
    Entry.Record.Read(Stream);
    if (!Entry.Record.Valid()) return TZipRecordStatus::BadSignature;
    Entry.Name.assign(Entry.Record.NameLength, '\0');
    if (Entry.Record.NameLength > 0) Stream.ReadBuffer(Entry.Name.data(), Entry.Record.NameLength);
    Entry.Extra.assign(Entry.Record.ExtraLength, 0);
    if (Entry.Record.ExtraLength > 0) Stream.ReadBuffer(Entry.Extra.data(), Entry.Record.ExtraLength);
    if (Entry.Record.CommentLength > 0) {
      // Skipped, but it must be there.
      const int64_t pos = Stream.Position();
      if (!ZipRangeInside(pos, Entry.Record.CommentLength, Stream.Size())) return TZipRecordStatus::ReadError;
      Stream.SetPosition(pos + Entry.Record.CommentLength);
    }
  } catch (...) {
    return TZipRecordStatus::ReadError;
  }
  Entry.Values = TZipExtraValues{};
  Entry.Values.USize = Entry.Record.USize;
  Entry.Values.CSize = Entry.Record.CSize;
  Entry.Values.Offset = Entry.Record.LocalOffset;
  Entry.Values.DiskStart = Entry.Record.DiskStart;
  if (!WalkZipExtraFields(Entry.Extra.data(), Entry.Extra.size(), true, Entry.Values))
    return TZipRecordStatus::BadExtra;
  return TZipRecordStatus::Ok;
}

// ---------------------------------------------------------------------------
// Names

// clang-format off
const uint8_t ZipOemToAnsi[128] = {
  0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
  0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0xD7, 0xD7,
  0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xD7, 0xD7, 0xBF, 0xD7, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
  0xD7, 0xD7, 0xD7, 0xA6, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7,
  0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7,
  0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7,
  0xD7, 0xDF, 0xD7, 0xD7, 0xD7, 0xD7, 0xB5, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7, 0xD7,
  0xD7, 0xB1, 0xD7, 0xD7, 0xB6, 0xA7, 0xF7, 0xD7, 0xB0, 0xD7, 0xB7, 0xD7, 0xD7, 0xB2, 0xD7, 0xA0,
};

const uint8_t ZipAnsiToOem[128] = {
  0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
  0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
  0x20, 0xAD, 0x9B, 0x9C, 0x20, 0x9D, 0x20, 0x15, 0x20, 0x20, 0x20, 0xAE, 0xAA, 0x20, 0x20, 0x20,
  0xF8, 0xF1, 0xFD, 0x20, 0x20, 0xE6, 0x14, 0x20, 0x20, 0x20, 0x20, 0xAF, 0xAC, 0xAB, 0x20, 0xA8,
  0x20, 0x20, 0x20, 0x20, 0x8E, 0x8F, 0x92, 0x80, 0x20, 0x90, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
  0x20, 0xA5, 0x20, 0x20, 0x20, 0x20, 0x99, 0x20, 0x20, 0x20, 0x20, 0x20, 0x9A, 0x20, 0x20, 0xE1,
  0x85, 0x20, 0x83, 0x20, 0x84, 0x86, 0x91, 0x87, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
  0x20, 0xA4, 0x95, 0xA2, 0x93, 0x20, 0x94, 0xF6, 0x20, 0x97, 0xA3, 0x96, 0x81, 0x20, 0x20, 0x98,
};
// clang-format on

namespace {

// Text in the system's ANSI code page; UsedDefault tells whether a character
// had no equivalent.
std::string ToAnsi(std::wstring_view Text, bool& UsedDefault) {
  UsedDefault = false;
  if (Text.empty() || Text.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return {};
  BOOL used = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0, nullptr, &used);
  if (n <= 0) {
    UsedDefault = true;
    return {};
  }
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, Text.data(), static_cast<int>(Text.size()), out.data(), n, nullptr, &used);
  UsedDefault = used != FALSE;
  return out;
}

// Plain ASCII reads the same in every code page: most names are, and a
// directory of many entries is read name by name.
bool IsPlainName(std::string_view Bytes) {
  return std::all_of(Bytes.begin(), Bytes.end(), [](char c) {
    const auto b = static_cast<uint8_t>(c);
    return b < 0x80 && b != 0x14 && b != 0x15 && b != 0;
  });
}

std::string AnsiToOemBytes(std::string Bytes) {
  for (auto& c : Bytes) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x80) c = static_cast<char>(ZipAnsiToOem[b - 0x80]);
  }
  return Bytes;
}

}  // namespace

std::string ZipEncodeName(std::wstring_view Name, bool& Utf8) {
  bool oem = true;
  for (const wchar_t c : Name) {
    if (c >= 0x100 || (c >= 0x80 && ZipAnsiToOem[c - 0x80] <= 0x20)) {
      oem = false;
      break;
    }
  }
  if (oem) {
    bool usedDefault = false;
    std::string ansi = ToAnsi(Name, usedDefault);
    if (!usedDefault) {
      Utf8 = false;
      return AnsiToOemBytes(std::move(ansi));
    }
  }
  Utf8 = true;
  return ToUtf8(Name);
}

std::string ZipOemName(std::wstring_view Name) {
  bool usedDefault = false;
  return AnsiToOemBytes(ToAnsi(Name, usedDefault));
}

std::wstring ZipDecodeName(std::string_view Bytes, uint16_t Flag) {
  if (IsPlainName(Bytes)) return std::wstring(Bytes.begin(), Bytes.end());
  if (Flag & ZipFlagUtf8) return FromUtf8(Bytes);
  if (Bytes.empty() || Bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return {};
  std::string ansi(Bytes);
  for (auto& c : ansi) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x80)
      c = static_cast<char>(ZipOemToAnsi[b - 0x80]);
    else if (b == 0x14)
      c = static_cast<char>(0xB6);
    else if (b == 0x15)
      c = static_cast<char>(0xA7);
  }
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), out.data(), n);
  return out;
}

std::wstring ZipNameToPath(std::string_view Bytes, uint16_t Flag) {
  std::wstring path = ZipDecodeName(Bytes, Flag);
  std::replace(path.begin(), path.end(), L'/', L'\\');
  return path;
}

std::wstring_view ZipNameToPath(std::string_view Bytes, uint16_t Flag, TTextArena& Arena) {
  if (!IsPlainName(Bytes)) return Arena.Add(ZipNameToPath(Bytes, Flag));
  wchar_t* out = Arena.Reserve(Bytes.size());
  for (size_t i = 0; i < Bytes.size(); ++i) out[i] = Bytes[i] == '/' ? L'\\' : static_cast<wchar_t>(Bytes[i]);
  return Arena.Commit(Bytes.size());
}

std::string ZipPlaceholderName(uint32_t Position) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(Position));
  return buf;
}

std::vector<uint8_t> ZipEncNamePlainText(std::string_view Name, const std::function<uint32_t()>& Random) {
  if (Name.empty() || Name.size() > ZipMaxNameLength) return {};
  std::vector<uint8_t> plain;
  plain.reserve(2 + std::max(Name.size(), ZipEncNamePadTo));
  Append16(plain, static_cast<uint16_t>(Name.size()));
  plain.insert(plain.end(), Name.begin(), Name.end());
  for (size_t i = Name.size(); i < ZipEncNamePadTo; ++i)
    plain.push_back(static_cast<uint8_t>(33 + ((Random ? Random() : 0u) % 64)));
  return plain;
}

bool ZipNameFromPlainText(const uint8_t* Plain, size_t Size, std::string& Name) {
  if (Plain == nullptr || Size < 2) return false;
  const size_t len = Get16(Plain);
  if (len == 0 || len > Size - 2) return false;
  Name.assign(reinterpret_cast<const char*>(Plain + 2), len);
  return true;
}

// ---------------------------------------------------------------------------
// TZipFileInfo and the routines of ExtFileTools

bool ReadLocalHeader(TStream& Stream, TZipFileInfo& Info) {
  TZipLocalHeader h;
  std::vector<uint8_t> rest;
  try {
    h.Read(Stream);
    if (!h.Valid()) return false;
    rest.resize(static_cast<size_t>(h.NameLength) + h.ExtraLength);
    if (!rest.empty()) Stream.ReadBuffer(rest.data(), static_cast<int64_t>(rest.size()));
  } catch (...) {
    return false;
  }
  TZipExtraValues values;
  values.USize = h.USize;
  values.CSize = h.CSize;
  if (!WalkZipExtraFields(rest.data() + h.NameLength, h.ExtraLength, false, values)) return false;
  TZipFileInfo info;
  info.Filename = ZipNameToPath(std::string_view(reinterpret_cast<const char*>(rest.data()), h.NameLength), h.Flag);
  info.Flag = h.Flag;
  info.Method = h.Method;
  info.TimeStamp = h.TimeStamp;
  info.Crc = h.Crc;
  info.CSize = values.CSize;
  info.USize = values.USize;
  info.KeyMode = values.AesField ? values.KeyMode : 0;
  Info = std::move(info);
  return true;
}

int64_t ZipEntryCount(TStream& Stream) {
  TZipEndInfo info;
  const TZipEndStatus status = ReadZipEndInfo(Stream, info);
  try {
    Stream.SetPosition(0);
  } catch (...) {
    return -1;
  }
  return status == TZipEndStatus::Ok ? info.TotalEntries : -1;
}

int LastSegmentIndex(const std::wstring& FileName) {
  TFileStream stream(PrefixLongPath(FileName), fmOpenRead | fmShareDenyNone);
  TZipEndInfo info;
  if (ReadZipEndInfo(stream, info) != TZipEndStatus::Ok) return 0;
  return static_cast<int>(info.LastSegment);
}

std::wstring SegmentFileName(const std::wstring& ZipName, int Index) {
  wchar_t ext[32];
  std::swprintf(ext, 32, L"z%.2lld", static_cast<long long>(Index) + 1);
  return PrefixLongPath(ChangeExt(ZipName, ext));
}
