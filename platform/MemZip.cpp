/*
 * Parses a zip archive held wholly in memory and checks it at open time. The constructor finds the
 * end-of-central-directory record and walks the central directory into FEntries. It then unpacks
 * every stored or deflated entry once, so damage shows up before any entry is used. Unpack is the
 * only path to an entry's bytes: it bounds-checks the local header and data, copies or inflates
 * them, and checks size and CRC. FromFile and FromStream only load bytes for the constructor,
 * while Read and Extract hand Unpack's result to a memory stream.
 */
#include "platform/MemZip.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <limits>

#include "platform/Format.h"
#include "platform/Gettext.h"

namespace {

constexpr uint32_t kEndSignature = 0x06054B50;
constexpr uint32_t kCentralSignature = 0x02014B50;
constexpr uint32_t kLocalSignature = 0x04034B50;
constexpr size_t kEndSize = 22, kCentralSize = 46, kLocalSize = 30;
// Icon sets are small; anything bigger is not one of ours.
constexpr uint32_t kMaxEntrySize = 64u * 1024 * 1024;
// Caps both the raw buffer and the running total of unpacked sizes in the constructor.
constexpr size_t kMaxArchiveSize = 256u * 1024 * 1024;

// Marked noreturn so callers can use it as a one-line guard; the detail is put into a translated
// message.
[[noreturn]] void Damaged(const std::wstring& Detail) {
  throw EMemZipError(Format(_(L"The zip archive is damaged or not a zip archive (%s)."), {Detail}));
}

// Little-endian reads with no bounds check of their own: callers first make sure the bytes lie in
// the buffer.
uint16_t U16(const std::vector<uint8_t>& D, size_t At) {
  return static_cast<uint16_t>(D[At] | (D[At + 1] << 8));
}
uint32_t U32(const std::vector<uint8_t>& D, size_t At) {
  return static_cast<uint32_t>(D[At]) | (static_cast<uint32_t>(D[At + 1]) << 8) |
         (static_cast<uint32_t>(D[At + 2]) << 16) | (static_cast<uint32_t>(D[At + 3]) << 24);
}
// Whether [At, At + Count) lies in a buffer of Size bytes, without overflow.
bool Fits(size_t Size, uint64_t At, uint64_t Count) { return At <= Size && Count <= Size - At; }

std::wstring DecodeName(const uint8_t* Bytes, size_t Count, bool Utf8) {
  if (Count == 0) return {};
  const UINT cp = Utf8 ? CP_UTF8 : 437;  // names without the UTF-8 flag are in the DOS code page
  const auto* s = reinterpret_cast<const char*>(Bytes);
  // This first call only measures the result; a count of 0 or less means the conversion failed.
  // Count is above 0 here.
  const int n = MultiByteToWideChar(cp, 0, s, static_cast<int>(Count), nullptr, 0);
  if (n <= 0) Damaged(_(L"entry name"));
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(cp, 0, s, static_cast<int>(Count), out.data(), n);
  return out;
}

}  // namespace

TMemZip::TMemZip(std::vector<uint8_t> Data) : FData(std::move(Data)) {
  const size_t size = FData.size();
  if (size < kEndSize) Damaged(_(L"too short"));
  if (size > kMaxArchiveSize) Damaged(_(L"too large"));
  // The end record sits in the last 22 bytes plus at most a 64 KiB comment.
  size_t end = size - kEndSize + 1;
  // Only the last 22 + 65535 bytes can hold the record. For a 100-byte buffer the scan starts at
  // offset 78 and goes down to 0; for 100000 bytes it stops at 34443.
  const size_t lowest = size > kEndSize + 0xFFFF ? size - kEndSize - 0xFFFF : 0;
  bool found = false;
  while (end-- > lowest) {
    // The comment length at offset 20 must make the record end exactly at the buffer's end.
    // Signature bytes that happen to occur inside data or a comment are therefore passed over.
    if (U32(FData, end) == kEndSignature && end + kEndSize + U16(FData, end + 20) == size) {
      found = true;
      break;
    }
  }
  if (!found) Damaged(_(L"no end of central directory"));
  // Both disk numbers must be zero.
  if (U16(FData, end + 4) != 0 || U16(FData, end + 6) != 0) Damaged(_(L"multi-part archive"));
  const uint16_t count = U16(FData, end + 10);
  const uint32_t dirSize = U32(FData, end + 12), dirOffset = U32(FData, end + 16);
  // These all-ones values mark a zip64 archive, whose real counts and offsets are stored
  // elsewhere.
  if (count == 0xFFFF || dirOffset == 0xFFFFFFFFu) Damaged(_(L"zip64 archive"));
  // The directory must end at or before the end record, so every entry read below stays inside the
  // buffer.
  if (!Fits(end, dirOffset, dirSize)) Damaged(_(L"central directory out of range"));
  size_t at = dirOffset;
  const size_t dirEnd = static_cast<size_t>(dirOffset) + dirSize;
  FEntries.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    // Each fixed 46-byte header must fit inside the directory and start with its own signature.
    if (!Fits(dirEnd, at, kCentralSize) || U32(FData, at) != kCentralSignature) Damaged(_(L"central directory entry"));
    const uint16_t flags = U16(FData, at + 8);
    const size_t nameLen = U16(FData, at + 28), extraLen = U16(FData, at + 30), commentLen = U16(FData, at + 32);
    // The variable name, extra and comment fields must also fit before the header is read further.
    if (!Fits(dirEnd, at + kCentralSize, nameLen + extraLen + commentLen)) Damaged(_(L"central directory entry"));
    TEntry e;
    e.Method = U16(FData, at + 10);
    e.Crc = U32(FData, at + 16);
    e.CompressedSize = U32(FData, at + 20);
    e.Size = U32(FData, at + 24);
    e.LocalOffset = U32(FData, at + 42);
    e.Name = DecodeName(&FData[at + kCentralSize], nameLen, (flags & 0x800) != 0);
    // Bit 0 of the flags marks encryption; method 0xFFFF makes Unpack refuse the entry while it
    // stays listed.
    if (flags & 1) e.Method = 0xFFFF;  // encrypted: listed, but not readable
    FEntries.push_back(std::move(e));
    at += kCentralSize + nameLen + extraLen + commentLen;
  }
  // Unpacking here also checks each CRC. With 1 MiB entries, the 257th pushes the total past 256
  // MiB and the open fails.
  uint64_t unpacked = 0;
  for (const TEntry& e : FEntries) {
    // Entries we cannot unpack (encrypted, other methods) are refused when read.
    if (e.Method != 0 && e.Method != 8) continue;
    unpacked += Unpack(e).size();
    if (unpacked > kMaxArchiveSize) Damaged(_(L"too large"));
  }
}

TMemZip TMemZip::FromFile(const std::wstring& FileName) {
  TFileStream file(FileName, fmOpenRead | fmShareDenyNone);
  return FromStream(file);
}

TMemZip TMemZip::FromStream(TStream& Stream) {
  // Reads from the current position to the end; a position past the end gives a negative size.
  const int64_t size = Stream.Size() - Stream.Position();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxArchiveSize) Damaged(_(L"too large"));
  std::vector<uint8_t> data(static_cast<size_t>(size));
  // Skipped for an empty stream so no read is made into an empty vector.
  if (!data.empty()) Stream.ReadBuffer(data.data(), size);
  return TMemZip(std::move(data));
}

int TMemZip::IndexOf(const std::wstring& Name) const {
  for (size_t i = 0; i < FEntries.size(); ++i) {
    const std::wstring& n = FEntries[i].Name;
    // The length test cheaply rules out most names before the case-insensitive ordinal compare.
    // With duplicate names, the first wins.
    if (n.size() == Name.size() &&
        CompareStringOrdinal(n.c_str(), static_cast<int>(n.size()), Name.c_str(), static_cast<int>(Name.size()), TRUE) ==
            CSTR_EQUAL)
      return static_cast<int>(i);
  }
  return -1;
}

void TMemZip::Extract(int Index, TMemoryStream& Stream) const {
  // at() throws for a bad Index. The data is unpacked before Stream is cleared, so a failure
  // leaves Stream untouched.
  std::vector<uint8_t> data = Unpack(FEntries.at(static_cast<size_t>(Index)));
  Stream.Clear();
  Stream.Data() = std::move(data);
  Stream.SetPosition(0);
}

std::vector<uint8_t> TMemZip::Unpack(const TEntry& e) const {
  if (e.Method != 0 && e.Method != 8) Damaged(_(L"unsupported compression or encryption"));
  // The size is checked before the output vector is allocated.
  if (e.Size > kMaxEntrySize) Damaged(_(L"entry too large"));
  const size_t local = e.LocalOffset;
  if (!Fits(FData.size(), local, kLocalSize) || U32(FData, local) != kLocalSignature) Damaged(_(L"local header"));
  // Data starts after the 30-byte local header plus the local header's own name and extra lengths,
  // which may differ from the central directory's.
  const size_t dataAt = local + kLocalSize + U16(FData, local + 26) + U16(FData, local + 28);
  if (!Fits(FData.size(), dataAt, e.CompressedSize)) Damaged(_(L"entry data out of range"));
  std::vector<uint8_t> out(e.Size);
  if (e.Method == 0) {
    if (e.CompressedSize != e.Size) Damaged(_(L"stored entry size"));
    std::copy_n(FData.begin() + static_cast<ptrdiff_t>(dataAt), e.Size, out.begin());
  } else {
    z_stream z{};
    // Negative window bits select raw deflate, without the zlib header that zip entries lack.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) Damaged(_(L"inflate"));
    z.next_in = const_cast<Bytef*>(FData.data() + dataAt);
    z.avail_in = e.CompressedSize;
    // One spare byte tells data beyond the recorded size from a clean end.
    uint8_t spare = 0;
    z.next_out = out.empty() ? &spare : out.data();
    // An empty entry still gets one byte of room. Any byte produced makes total_out 1 instead of
    // 0, and the entry is refused.
    z.avail_out = out.empty() ? 1 : e.Size;
    int rc = inflate(&z, Z_FINISH);
    // A full buffer without a stream end gets one more call into the spare byte. For Size 10, a
    // clean end yields Z_STREAM_END with 10 produced, while extra data yields 11 and fails.
    if (rc != Z_STREAM_END && z.avail_out == 0 && !out.empty()) {
      z.next_out = &spare;
      z.avail_out = 1;
      rc = inflate(&z, Z_FINISH);
    }
    const uLong produced = z.total_out;
    // Frees zlib's state before the check below, since Damaged throws.
    inflateEnd(&z);
    if (rc != Z_STREAM_END || produced != e.Size) Damaged(_(L"compressed data"));
  }
  // crc32(0, nullptr, 0) gives zlib's starting CRC value.
  if (crc32(crc32(0, nullptr, 0), out.data(), static_cast<uInt>(out.size())) != e.Crc) Damaged(_(L"checksum"));
  return out;
}

bool TMemZip::Read(const std::wstring& Name, TMemoryStream& Stream) const {
  const int index = IndexOf(Name);
  if (index < 0) return false;
  Extract(index, Stream);
  return true;
}
