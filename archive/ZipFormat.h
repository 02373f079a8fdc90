#pragma once
// The zip format as the engine writes and reads it: the byte
// layout of the records, the extra fields, flags and versions, stored names,
// segment names, the record TZipFileInfo and the format routines of the
// module ExtFileTools (ReadLocalHeader, ZipEntryCount, LastSegmentIndex,
// SegmentFileName). The reader, the writer and the zip workers build on it.
//
// All numbers are little-endian. Every record has a plain struct with
// Decode (from its fixed-size bytes, no check), Encode (to them), Read (from
// a stream, raising EReadError on a short read) and Write (raising
// EWriteError); the signature is kept as read, Valid() tests it. Decode and
// Encode both follow the record's one list of fields (offset and member) in
// ZipFormat.cpp.
//
// Reading is hardened against hostile archives: every size, offset and count
// taken from an archive is checked with overflow-safe arithmetic, a ZIP64
// value above the Int64 range is an error, and an extra-field walk never
// reads past the extra block and always ends. Archives of
// other tools stay readable: an archive comment (the end record is searched
// for backwards over the last 65,535 + 22 bytes), bytes after the end
// record and bytes before the first record of an archive whose offsets were
// not adjusted for them (ReadZipEndInfo), ZIP64 end records beside real
// values or nothing but sentinels in the end record, central records whose
// disk number is in their ZIP64 field, file comments in central records,
// local headers with a data descriptor (flag bit 3 is reported, nothing
// more), and entry times that are no date (ZipDosTimeIsDate).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Classes.h"

class TTextArena;

// ---------------------------------------------------------------------------
// Constants

// Signatures.
constexpr uint32_t ZipLocalSignature = 0x04034B50;
constexpr uint32_t ZipCentralSignature = 0x02014B50;
constexpr uint32_t ZipEndSignature = 0x06054B50;
constexpr uint32_t Zip64EndSignature = 0x06064B50;
constexpr uint32_t Zip64LocatorSignature = 0x07064B50;
// The first 4 bytes of an archive written with a maximum segment size.
constexpr uint32_t ZipSplitMarker = 0x08074B50;

// Version needed (and made by, high byte 0).
constexpr uint16_t ZipVersionDefault = 20;
constexpr uint16_t ZipVersionZip64 = 45;  // a large file without encryption; the ZIP64 end record
constexpr uint16_t ZipVersionAes = 51;    // every file and folder entry written with encryption on

// Compression methods.
constexpr uint16_t ZipMethodStored = 0;
constexpr uint16_t ZipMethodDeflate = 8;
constexpr uint16_t ZipMethodAes = 99;

// General-purpose flags.
constexpr uint16_t ZipFlagEncrypted = 0x0001;         // AES entry: method 99 and an AES field
constexpr uint16_t ZipFlagDeflateOption = 0x0002;     // written with method 8 unencrypted; ignored when reading
constexpr uint16_t ZipFlagDataDescriptor = 0x0008;    // never written; CRC and sizes are in the central record
constexpr uint16_t ZipFlagStrongEncryption = 0x0040;  // never read: strong encryption
constexpr uint16_t ZipFlagSingleFile = 0x0080;        // never written; one packed file (ReadSingleZipInfo)
constexpr uint16_t ZipFlagEncryptedName = 0x0100;     // the name is a placeholder, see field 0x9909
constexpr uint16_t ZipFlagUtf8 = 0x0800;              // the name is UTF-8
constexpr uint16_t ZipFlagCentralEncrypted = 0x2000;  // never read: an encrypted central directory

// Extra-field tags.
constexpr uint16_t ZipExtraZip64 = 0x0001;
constexpr uint16_t ZipExtraAes = 0x9901;
constexpr uint16_t ZipExtraEncName = 0x9909;

// The AES field: vendor versions, the vendor id "AE", its data size.
constexpr uint16_t ZipAesVersion1 = 1;  // AE-1: the CRC is kept
constexpr uint16_t ZipAesVersion2 = 2;  // AE-2: CRC 0 in both headers
constexpr uint16_t ZipAesVendor = 0x4541;
constexpr uint16_t ZipAesDataSize = 7;
// Files shorter than this get AE-2, others AE-1.
constexpr int64_t ZipAe1MinSize = 20;

// Sentinels ("the value is in the ZIP64 records") and limits.
constexpr uint32_t ZipMax32 = 0xFFFFFFFF;
constexpr uint16_t ZipMax16 = 0xFFFF;
// Files above this size get the local ZIP64 field (16 MiB below 4 GiB).
constexpr int64_t ZipLargeFileSize = 0xFF000000;
// The longest archive comment, name or extra block.
constexpr size_t ZipMaxComment = 0xFFFF;
constexpr size_t ZipMaxNameLength = 0xFFFF;
constexpr size_t ZipMaxExtraLength = 0xFFFF;
// The highest segment index the records can carry (the disk-start field of a
// central record has 16 bits).
constexpr uint32_t ZipMaxSegmentIndex = 0xFFFF;
// An encrypted name shorter than this is padded up to it.
constexpr size_t ZipEncNamePadTo = 31;

// Positions inside a local header, for patching after the data.
constexpr int64_t ZipLocalCrcPos = 14;
constexpr int64_t ZipLocalCSizePos = 18;
constexpr int64_t ZipLocalUSizePos = 22;
// Size of an extra-field header (tag and data size).
constexpr size_t ZipExtraHeaderSize = 4;
// The local ZIP64 field: header and both sizes.
constexpr size_t ZipLocalZip64FieldSize = 20;
// What the ZIP64 end record's size field says: the bytes after that field.
constexpr uint64_t Zip64EndRestSize = 44;

// ---------------------------------------------------------------------------
// Little-endian bytes

namespace ZipBytes {
inline uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Get64(const uint8_t* p) { return Get32(p) | (static_cast<uint64_t>(Get32(p + 4)) << 32); }
inline void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v));
  Put16(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void Put64(uint8_t* p, uint64_t v) {
  Put32(p, static_cast<uint32_t>(v));
  Put32(p + 4, static_cast<uint32_t>(v >> 32));
}
void Append16(std::vector<uint8_t>& Out, uint16_t v);
void Append32(std::vector<uint8_t>& Out, uint32_t v);
void Append64(std::vector<uint8_t>& Out, uint64_t v);
}  // namespace ZipBytes

// Offset and Length lie inside [0, Size]: no overflow, no negative value.
bool ZipRangeInside(int64_t Offset, int64_t Length, int64_t Size);

// ---------------------------------------------------------------------------
// Records

// Local file header (30 bytes, then name, extra fields, entry data).
struct TZipLocalHeader {
  static constexpr size_t Size = 30;
  uint32_t Signature = ZipLocalSignature;
  uint16_t VersionNeeded = ZipVersionDefault;
  uint16_t Flag = 0;
  uint16_t Method = ZipMethodStored;
  uint32_t TimeStamp = 0;  // MS-DOS time (low word) and date (high word), local
  uint32_t Crc = 0;
  uint32_t CSize = 0;
  uint32_t USize = 0;
  uint16_t NameLength = 0;
  uint16_t ExtraLength = 0;

  bool Valid() const { return Signature == ZipLocalSignature; }
  // 30 + name + extra: where the entry data begin, from the header's start.
  int64_t TotalLength() const { return static_cast<int64_t>(Size) + NameLength + ExtraLength; }
  void Decode(const uint8_t* Bytes);
  void Encode(uint8_t* Bytes) const;
  void Read(TStream& Stream);
  void Write(TStream& Stream) const;
};

// Central directory record (46 bytes, then name, extra fields, comment).
struct TZipCentralRecord {
  static constexpr size_t Size = 46;
  uint32_t Signature = ZipCentralSignature;
  uint16_t VersionMadeBy = ZipVersionDefault;
  uint16_t VersionNeeded = ZipVersionDefault;
  uint16_t Flag = 0;
  uint16_t Method = ZipMethodStored;
  uint32_t TimeStamp = 0;
  uint32_t Crc = 0;
  uint32_t CSize = 0;
  uint32_t USize = 0;
  uint16_t NameLength = 0;
  uint16_t ExtraLength = 0;
  uint16_t CommentLength = 0;
  uint16_t DiskStart = 0;  // segment index of the local header
  uint16_t InternalAttr = 0;
  uint32_t ExternalAttr = 0;  // Windows attributes in the low word
  uint32_t LocalOffset = 0;   // within the segment that holds it

  bool Valid() const { return Signature == ZipCentralSignature; }
  // 46 + name + extra + comment: the record's length in the directory.
  int64_t TotalLength() const { return static_cast<int64_t>(Size) + NameLength + ExtraLength + CommentLength; }
  void Decode(const uint8_t* Bytes);
  void Encode(uint8_t* Bytes) const;
  void Read(TStream& Stream);
  void Write(TStream& Stream) const;
};

// End of central directory record (22 bytes, then the archive comment).
struct TZipEndRecord {
  static constexpr size_t Size = 22;
  uint32_t Signature = ZipEndSignature;
  uint16_t ThisDisk = 0;     // index of the last segment
  uint16_t DirDisk = 0;      // segment where the central directory starts
  uint16_t DiskEntries = 0;  // central records in the last segment
  uint16_t TotalEntries = 0;
  uint32_t DirSize = 0;
  uint32_t DirOffset = 0;  // within its starting segment
  uint16_t CommentLength = 0;

  bool Valid() const { return Signature == ZipEndSignature; }
  // Some field holds its sentinel, so the values are in ZIP64 records.
  bool HasSentinel() const;
  void Decode(const uint8_t* Bytes);
  void Encode(uint8_t* Bytes) const;
  void Read(TStream& Stream);
  void Write(TStream& Stream) const;
};

// ZIP64 end of central directory record (56 bytes, no extensible data
// written; RestSize may say more when read).
struct TZip64EndRecord {
  static constexpr size_t Size = 56;
  uint32_t Signature = Zip64EndSignature;
  uint64_t RestSize = Zip64EndRestSize;
  uint16_t VersionMadeBy = ZipVersionZip64;
  uint16_t VersionNeeded = ZipVersionZip64;
  uint32_t ThisDisk = 0;
  uint32_t DirDisk = 0;
  uint64_t DiskEntries = 0;
  uint64_t TotalEntries = 0;
  uint64_t DirSize = 0;
  uint64_t DirOffset = 0;

  bool Valid() const { return Signature == Zip64EndSignature; }
  void Decode(const uint8_t* Bytes);
  void Encode(uint8_t* Bytes) const;
  void Read(TStream& Stream);
  void Write(TStream& Stream) const;
};

// ZIP64 end of central directory locator (20 bytes, right before the end record).
struct TZip64Locator {
  static constexpr size_t Size = 20;
  uint32_t Signature = Zip64LocatorSignature;
  uint32_t Zip64Disk = 0;    // index of the last segment
  uint64_t Zip64Offset = 0;  // of the ZIP64 end record within the last segment
  uint32_t TotalDisks = 1;   // index of the last segment + 1

  bool Valid() const { return Signature == Zip64LocatorSignature; }
  void Decode(const uint8_t* Bytes);
  void Encode(uint8_t* Bytes) const;
  void Read(TStream& Stream);
  void Write(TStream& Stream) const;
};

// The WinZip AES extra field 0x9901, header included (11 bytes). The
// default value is the archive objects' template (PkExtraCrypt): AE-2, key
// mode 1, method 8.
struct TPKExtraEncField {
  static constexpr size_t Size = 11;
  uint16_t Tag = ZipExtraAes;
  uint16_t DataSize = ZipAesDataSize;
  uint16_t Version = ZipAesVersion2;   // 1 AE-1, 2 AE-2
  uint16_t Vendor = ZipAesVendor;      // "AE"
  uint8_t KeyMode = 1;                 // 1, 2, 3: AES-128, -192, -256
  uint16_t Method = ZipMethodDeflate;  // the actual method: 8, or 0 for an empty entry or a folder

  void Decode(const uint8_t* Bytes);
  void Encode(uint8_t* Bytes) const;
};

// ---------------------------------------------------------------------------
// Extra fields

// One step of a walk over an extra block: Pos is where the next field
// header starts (0 at first). zfField gives its tag and the position and
// size of its data and moves Pos past it; zfEnd: fewer than 4 bytes are
// left (trailing padding of fewer than 4 bytes is no error); zfBroken: the
// field's data size passes the block's end (Pos is left alone).
enum TZipFieldStep { zfField, zfEnd, zfBroken };
TZipFieldStep NextZipExtraField(const uint8_t* Extra, size_t Length, size_t& Pos, uint16_t& Tag, size_t& DataPos,
                                size_t& DataSize);

// What the extra fields of a header supply. Before the walk USize, CSize
// (and for a central record Offset and DiskStart) hold the header's values;
// where such a value is its sentinel (0xFFFFFFFF, for the disk 0xFFFF) and
// a ZIP64 field 0x0001 has the next 8 bytes (4 for the disk), it is
// replaced, in the order uncompressed size, compressed size, offset, disk
// number start. A sentinel without a ZIP64 value keeps its own value (as
// older writers stored a value of exactly 0xFFFFFFFF, and a disk 0xFFFF is
// a real segment of the largest split archives).
struct TZipExtraValues {
  int64_t USize = 0;
  int64_t CSize = 0;
  int64_t Offset = 0;
  uint32_t DiskStart = 0;  // segment index of the local header
  bool Zip64Field = false;
  bool AesField = false;
  uint16_t AesVersion = 0;  // AES field: vendor version (1, 2), key mode, actual method; 0 without
  uint16_t AesVendor = 0;
  uint8_t KeyMode = 0;
  uint16_t AesMethod = 0;
  bool EncNameField = false;  // field 0x9909: its data within the extra block
  size_t EncNamePos = 0;
  size_t EncNameSize = 0;
};
// False when a field's size passes the block's end, an AES field holds fewer
// than 7 bytes, or a ZIP64 value does not fit in Int64.
bool WalkZipExtraFields(const uint8_t* Extra, size_t Length, bool Central, TZipExtraValues& Values);

// The local ZIP64 field: tag, 16, uncompressed size, compressed size.
void AppendLocalZip64Field(std::vector<uint8_t>& Extra, uint64_t USize, uint64_t CSize);
// The AES field as given.
void AppendAesField(std::vector<uint8_t>& Extra, const TPKExtraEncField& Field);
// The encrypted-name field with Block as its data; false (Extra unchanged)
// when the extra block would pass 65,535 bytes.
bool AppendEncNameField(std::vector<uint8_t>& Extra, const uint8_t* Block, size_t BlockSize);

// ---------------------------------------------------------------------------
// When ZIP64 is needed (for the writer)

// A value that a 32-bit field cannot carry: 0xFFFFFFFF itself is the
// sentinel, so it goes into the ZIP64 field too.
inline bool ZipNeedsZip64Value(int64_t Value) { return Value < 0 || Value >= static_cast<int64_t>(ZipMax32); }
// A file of more than 0xFF000000 bytes: local ZIP64 field, version 45 (51
// with encryption).
inline bool ZipIsLargeFile(int64_t Size) { return Size > ZipLargeFileSize; }
// An entry whose central record needs the ZIP64 field (TPkHeader.Zip64).
inline bool ZipEntryNeedsZip64(int64_t USize, int64_t CSize, int64_t Offset) {
  return ZipNeedsZip64Value(USize) || ZipNeedsZip64Value(CSize) || ZipNeedsZip64Value(Offset);
}
// The version needed of a file entry.
uint16_t ZipVersionNeeded(bool Encrypted, bool LargeFile);
// The AES vendor version of a file of this size: AE-2 below 20 bytes.
inline uint16_t ZipAesVersionFor(int64_t FileSize) {
  return FileSize < ZipAe1MinSize ? ZipAesVersion2 : ZipAesVersion1;
}

// Sets the record's 32-bit sizes and offset (0xFFFFFFFF for each value that
// needs ZIP64) and appends the central ZIP64 field with those values, in the
// order uncompressed size, compressed size, offset. True when it appended
// one. Negative values are taken as 0.
bool SetCentralValues(TZipCentralRecord& Record, int64_t USize, int64_t CSize, int64_t Offset,
                      std::vector<uint8_t>& Extra);

// What the writer knows when the central directory is written.
struct TZipEndValues {
  int64_t TotalEntries = 0;
  int64_t DiskEntries = 0;   // central records in the last segment
  int64_t DirOffset = 0;     // within its starting segment
  int64_t DirSize = 0;       // sum of all central record lengths
  int64_t EndPosition = 0;   // position after the last central record in the last segment
  uint32_t LastSegment = 0;  // index of the last segment
  uint32_t DirSegment = 0;   // segment where the central directory starts
};
// ZIP64 end records are needed: 65,535 entries or more, a directory size or
// offset or end position of 0xFFFFFFFF or more, or a segment index of
// 0xFFFF or more (each value that would have to be written as a sentinel).
bool ZipNeedsZip64End(const TZipEndValues& Values);
// The bytes after the central directory: ZIP64 end record and locator when
// needed (the ZIP64 end record at EndPosition), then the end record with its
// sentinels; no comment.
std::vector<uint8_t> BuildZipEndRecords(const TZipEndValues& Values);

// ---------------------------------------------------------------------------
// Reading the end of an archive

enum class TZipEndStatus {
  Ok,
  ReadError,    // the stream raised
  NoEndRecord,  // no end record with a matching comment length (reader: reason 32)
  NoZip64,      // the end record needs ZIP64 records that are missing or have a wrong signature (reason 32)
  Invalid       // the values do not fit the archive (reason 40)
};

struct TZipEndInfo {
  int64_t EndPosition = -1;    // of the end record in the stream
  int64_t Zip64Position = -1;  // of the ZIP64 end record, -1 without
  uint16_t CommentLength = 0;
  bool Zip64 = false;        // the values come from the ZIP64 end record
  uint32_t LastSegment = 0;  // index of the last segment (the stream)
  uint32_t DirSegment = 0;   // segment where the central directory starts
  int64_t DiskEntries = 0;
  int64_t TotalEntries = 0;
  int64_t DirSize = 0;
  int64_t DirOffset = 0;
  // Bytes after the end record and its comment (a padded download, an
  // appended signature block); 0 for an end record that ends the stream.
  int64_t TrailingBytes = 0;
  // Bytes before the first record whose offsets were not adjusted for them
  // (a program with the archive appended): every offset of the archive's
  // records lies this much further into the stream. Only for an archive of
  // one segment.
  int64_t LeadingBytes = 0;

  // Where a central directory in the last segment ends: the ZIP64 end record
  // or the end record. Archives of this system's writer, and of most tools,
  // have DirOffset + DirSize equal to it when DirSegment = LastSegment.
  int64_t RecordsStart() const { return Zip64Position >= 0 ? Zip64Position : EndPosition; }
};

// Finds the end records of the archive (the last segment of a split one).
// The end record is looked for backwards over the last 65,535 + 22 bytes;
// a candidate whose comment length reaches exactly the end of the stream is
// preferred, and the last such candidate whose values check out wins. Only
// when there is no such candidate at all, the last one with bytes after it
// is taken whose values check out and whose central directory ends where
// its end records start and starts with a central record's signature
// (TrailingBytes tells how many bytes follow it), as
// Info-ZIP's unzip, 7-Zip and Python's zipfile do; more than 65,535 bytes
// after it stay unfound, as in those readers. When the central directory
// of an archive of one segment ends before RecordsStart() and does not
// start at its stored offset, but a central record's signature stands
// where the end of the directory puts it, the archive's offsets are taken
// as counted without that many bytes before the first record
// (LeadingBytes), as Info-ZIP's unzip takes "extra bytes at beginning";
// an archive whose directory stands where stored keeps its offsets. When a
// locator stands right before the end record and points to a ZIP64 end
// record, that record decides, also beside real values in the end record
// (whose non-sentinel disk numbers, entry counts, directory size and offset
// must then agree with it; an end record of nothing but sentinels leaves
// every value to it). A locator whose record is missing is ignored by an end record
// without sentinels (its signature was directory bytes); an end record with
// sentinels but no locator at all is taken at its word (older writers put
// 0xFFFF for exactly 65,535 entries). Checks: ZIP64 values fit in Int64; the
// ZIP64 end record lies before the locator; segment indexes lie in 0..0xFFFF
// with the directory's not above the last; entries on the disk are at most
// the total; the total is at most the directory size / 46; a directory in
// the last segment ends at or before RecordsStart() (the archive reader may
// demand equality). The stream's position is left anywhere.
TZipEndStatus ReadZipEndInfo(TStream& Stream, TZipEndInfo& Info);

// One central record with its name, extra block and skipped comment.
struct TZipCentralEntry {
  TZipCentralRecord Record;
  std::string Name;  // the bytes as stored
  std::vector<uint8_t> Extra;
  TZipExtraValues Values;  // real sizes, offset and disk, AES values, encrypted-name data
  // DirLength of TPkHeader: 46 + name + extra.
  int DirLength() const { return static_cast<int>(TZipCentralRecord::Size) + Record.NameLength + Record.ExtraLength; }
};
enum class TZipRecordStatus {
  Ok,
  ReadError,     // the stream raised or ended (reader: reason 4)
  BadSignature,  // (reason 32)
  BadExtra       // the extra fields are broken (reason 40)
};
// Reads a central record at the stream's position and leaves the stream
// after it (after its comment too).
TZipRecordStatus ReadCentralEntry(TStream& Stream, TZipCentralEntry& Entry);

// ---------------------------------------------------------------------------
// Names

// The stored form of a name: the OEM form (Utf8 false) when every character
// is below U+0100 and each one from U+0080 up has an ANSI-to-OEM entry, else
// UTF-8 (Utf8 true: set flag bit 11).
std::string ZipEncodeName(std::wstring_view Name, bool& Utf8);
// Always the OEM form (stream entries).
std::string ZipOemName(std::wstring_view Name);
// The name as text: UTF-8 with flag bit 11, else OEM through the OEM-to-ANSI
// table and the system's ANSI code page. Slashes stay.
std::wstring ZipDecodeName(std::string_view Bytes, uint16_t Flag);
// ZipDecodeName with every "/" turned into "\".
std::wstring ZipNameToPath(std::string_view Bytes, uint16_t Flag);
// The same, put into Arena: the names of a directory are made there
// without a heap block each.
std::wstring_view ZipNameToPath(std::string_view Bytes, uint16_t Flag, TTextArena& Arena);
// The placeholder of the entry at Position (from 1): eight upper-case hex digits.
std::string ZipPlaceholderName(uint32_t Position);
// The plain text of field 0x9909: the length as 2 bytes, the name, and for a
// name shorter than 31 bytes padding up to 31 bytes, each byte 33 + (Random()
// mod 64). Empty for an empty name or one longer than 65,535 bytes.
std::vector<uint8_t> ZipEncNamePlainText(std::string_view Name, const std::function<uint32_t()>& Random);
// The name from such a plain text; false when it is shorter than its length
// says or the length is 0.
bool ZipNameFromPlainText(const uint8_t* Plain, size_t Size, std::string& Name);

// The two 128-entry code page tables of stored names (index = byte - 0x80).
extern const uint8_t ZipOemToAnsi[128];
extern const uint8_t ZipAnsiToOem[128];

// ---------------------------------------------------------------------------
// Entry times

// The MS-DOS time and date (low and high word) name a real moment: a month
// of 1 to 12, a day the month has, hours, minutes and seconds in range.
// Some writers store 0 (no date at all) or values no clock shows.
bool ZipDosTimeIsDate(uint32_t TimeStamp);

// ---------------------------------------------------------------------------
// TZipFileInfo and the routines of ExtFileTools

// The fields of a local header as read.
struct TZipFileInfo {
  std::wstring Filename;  // decoded, slashes turned into backslashes
  uint16_t Flag = 0;
  uint16_t Method = 0;
  uint32_t TimeStamp = 0;
  uint32_t Crc = 0;
  int64_t CSize = 0;  // from the local ZIP64 field where the 32-bit field is 0xFFFFFFFF
  int64_t USize = 0;
  int KeyMode = 0;  // key-mode byte of the AES field, 0 without one
};

// Reads the local header at the stream's position into Info and leaves the
// stream at the entry data. False (Info unchanged) when the signature is
// wrong, a read raises or ends early, the extra fields are broken, or a ZIP64
// size does not fit in Int64. With flag bit 3 the sizes and CRC may be zero:
// take them from the central record. The data may continue into later
// segments, so their size is not checked here (ZipRangeInside with the
// position and CSize is the test for a single stream).
bool ReadLocalHeader(TStream& Stream, TZipFileInfo& Info);
// The total number of entries (ReadZipEndInfo); -1 when the end records are
// missing or do not check out. The stream goes back to position 0.
int64_t ZipEntryCount(TStream& Stream);
// Opens the file (long paths, read-only, shared; an open failure raises
// EFOpenError) and gives the index of its last segment from the end
// records; 0 when they are missing or do not check out.
int LastSegmentIndex(const std::wstring& FileName);
// The name of segment Index (from 0): the extension replaced by "z" and
// Index + 1 with at least two digits, through PrefixLongPath.
std::wstring SegmentFileName(const std::wstring& ZipName, int Index);
