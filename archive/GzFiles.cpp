/*
 * Reads and writes the header and trailer of gz and gze files around a body that other code
 * compresses or inflates. Header parsing goes through THeaderInput, which never reads past the
 * byte count the stream held when parsing began, and it assigns the outputs only after every check
 * has passed. The writer calls WriteGzHeader at the start of Dest, writes the body, then calls
 * WriteGzTrailer, which seeks back to offset 16 to fill in the zeroed size field. Stored names are
 * reduced to their file-name part both when written and when read.
 */
#include "archive/GzFiles.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>

#include "archive/FileErrors.h"
#include "archive/ZLibEx.h"
#include "files/XlFileUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Exceptions.h"
#include "platform/TextCodec.h"

namespace {

constexpr uint8_t FHCRC = 0x02, FEXTRA = 0x04, FNAME = 0x08, FCOMMENT = 0x10, FENCRYPTED = 0x20;
constexpr uint8_t OsAnsi = 0, OsUtf8 = 11;
// 10 fixed header bytes, then XLEN (2), the subfield id (2) and its length (2) give 16, where the
// compressed size starts.
constexpr int64_t SizeFieldOffset = 16;
constexpr int64_t TrailerSize = 8;
// Far above any file name; only keeps a hostile header from filling memory.
constexpr size_t MaxNameBytes = 65536;

// Little-endian: bytes 34 12 give 0x1234; Get32 and Get64 build on it the same way.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | (uint32_t{Get16(p + 2)} << 16); }
uint64_t Get64(const uint8_t* p) { return Get32(p) | (uint64_t{Get32(p + 4)} << 32); }

// Appends the low Bytes bytes of Value, least significant first: Put(s, 20, 2) appends 14 00.
void Put(std::string& s, uint64_t Value, int Bytes) {
  for (int i = 0; i < Bytes; ++i) s.push_back(static_cast<char>((Value >> (8 * i)) & 0xFF));
}

// The header's bytes, bounded by what the stream holds: a field that runs
// past the end is reported, never read.
class THeaderInput {
public:
  explicit THeaderInput(TStream& S) : FS(S) {
    const int64_t pos = S.Position();
    // The byte count is fixed once here, so every later Take or Skip is checked against it; a
    // position past the end counts as nothing left.
    FLeft = std::max<int64_t>(S.Size() - pos, 0);
  }
  int64_t Left() const { return FLeft; }

  // False when the stream ends first; a stream that delivers less than its
  // size promised raises.
  bool Take(void* Buffer, int64_t Count) {
    if (Count > FLeft) return false;
    FS.ReadBuffer(Buffer, Count);
    FLeft -= Count;
    return true;
  }
  bool Skip(int64_t Count) {
    if (Count > FLeft) return false;
    if (Count > 0) FS.Seek(Count, soCurrent);
    FLeft -= Count;
    return true;
  }
  // Up to and including a zero byte; the bytes before it go to Text when
  // given. False when the stream ends first or Text would exceed MaxText.
  bool TakeZeroTerminated(std::string* Text, size_t MaxText) {
    // Reads in chunks of up to 4096 bytes, then seeks back over what was read past the zero. With
    // n 4096 and the zero at index 9, it seeks 9+1-4096 = -4086 and lowers FLeft by 10.
    uint8_t buf[4096];
    while (FLeft > 0) {
      const int32_t n = static_cast<int32_t>(std::min<int64_t>(sizeof buf, FLeft));
      FS.ReadBuffer(buf, n);
      const auto* zero = static_cast<const uint8_t*>(std::memchr(buf, 0, static_cast<size_t>(n)));
      const int32_t textLen = zero ? static_cast<int32_t>(zero - buf) : n;
      if (Text) {
        // Checked before appending, so Text never grows past MaxText; with no Text, as for the
        // comment, there is no limit.
        if (Text->size() + static_cast<size_t>(textLen) > MaxText) return false;
        Text->append(reinterpret_cast<const char*>(buf), static_cast<size_t>(textLen));
      }
      if (zero) {
        FS.Seek(textLen + 1 - n, soCurrent);
        FLeft -= textLen + 1;
        return true;
      }
      FLeft -= n;
    }
    return false;
  }

private:
  TStream& FS;
  int64_t FLeft;
};

std::wstring DecodeName(const std::string& Raw, uint8_t OS) {
  if (Raw.empty()) return {};
  // OS 0 decodes through the ANSI code page without error checks; any other OS value decodes as
  // UTF-8 with MB_ERR_INVALID_CHARS, so invalid UTF-8 gives n <= 0 and an empty name.
  const UINT codePage = OS == OsAnsi ? CP_ACP : CP_UTF8;
  const DWORD flags = OS == OsAnsi ? 0 : MB_ERR_INVALID_CHARS;
  const int rawLen = static_cast<int>(Raw.size());
  const int n = MultiByteToWideChar(codePage, flags, Raw.data(), rawLen, nullptr, 0);
  if (n <= 0) return {};
  std::wstring name(static_cast<size_t>(n), L'\0');
  if (MultiByteToWideChar(codePage, flags, Raw.data(), rawLen, name.data(), n) != n) return {};
  return name;
}

// A stored name may come from any program: only its last part is used, so
// restoring never leaves the destination folder.
std::wstring FileNamePart(std::wstring_view Name) {
  // Anything after an embedded NUL is dropped. Then "C:\\dir/a.txt" becomes "a.txt", and "..", "."
  // or " . " become empty.
  Name = Name.substr(0, Name.find(L'\0'));
  const size_t delim = Name.find_last_of(L"\\/:");
  if (delim != std::wstring_view::npos) Name.remove_prefix(delim + 1);
  // ".", ".." and the like (Windows drops trailing dots and blanks).
  if (Name.find_first_not_of(L". ") == std::wstring_view::npos) return {};
  return std::wstring(Name);
}

bool HasExt(const std::wstring& FileName, std::wstring_view Ext) {
  // Only the file-name part is tested, so "Backup.TAR.GZ" matches ".gz" but a folder named "x.gz"
  // in the path does not.
  const std::wstring name = FileNamePart(FileName);
  const size_t dot = name.rfind(L'.');
  return dot != std::wstring::npos && LowerCase(std::wstring_view(name).substr(dot)) == Ext;
}

int WriteFailure(const std::exception& E, std::wstring& ErrMsg) {
  if (const auto* own = dynamic_cast<const Exception*>(&E)) {
    ErrMsg = own->Message();
  } else {
    ErrMsg = FromUtf8(E.what());
  }
  int code = 0;
  if (const auto* w = dynamic_cast<const EWriteFileStreamError*>(&E)) code = w->ErrorCode();
  if (const auto* io = dynamic_cast<const EInOutError*>(&E)) code = io->ErrorCode();
  // Only the two exception types that carry a code are inspected; any other exception leaves code
  // 0 and gives rsWriteFile.
  return ResultCode(sevError, code == ERROR_DISK_FULL ? rsLowDiskSpace : rsWriteFile);
}

bool WriteAll(TStream& Dest, const std::string& Bytes) {
  const auto count = static_cast<int32_t>(Bytes.size());
  // A short write returns false and callers report rsLowDiskSpace; exceptions from Write propagate
  // to their catch.
  return Dest.Write(Bytes.data(), count) == count;
}

}  // namespace

bool IsGzFile(const std::wstring& FileName) { return HasExt(FileName, L".gz"); }
bool IsGzeFile(const std::wstring& FileName) { return HasExt(FileName, L".gze"); }
bool IsEncFile(const std::wstring& FileName) { return HasExt(FileName, L".enc"); }
bool IsZipFile(const std::wstring& FileName) { return HasExt(FileName, L".zip"); }

int ReadGzHeader(TStream& S, std::wstring& Name, uint32_t& UnixTime, int& KeyMode, int64_t& CSize, int64_t& USize,
                 bool* USizeExact) {
  Name.clear();
  UnixTime = 0;
  KeyMode = -1;
  CSize = USize = 0;
  if (USizeExact) *USizeExact = false;
  try {
    THeaderInput in(S);
    uint8_t fixed[10];
    // The fixed part is ID1, ID2, CM, FLG, MTIME (4), XFL, OS. CM and XFL are not checked.
    if (!in.Take(fixed, sizeof fixed) || fixed[0] != 0x1F || fixed[1] != 0x8B) return rsIllegalHeader;
    const uint8_t flags = fixed[3], os = fixed[9];

    bool sizeField = false;
    uint64_t cField = 0, uField = 0;
    int keyMode = 0;
    if (flags & FEXTRA) {
      uint8_t b[16];
      if (!in.Take(b, 2)) return rsIllegalHeader;
      // Our gz header: XLEN 20, and subfield 01 00 with length 16 leaves xlen 0 after the 16 size
      // bytes. For gze, XLEN 26 leaves 6, and the "LM" subfield uses all of them.
      int64_t xlen = Get16(b);
      if (xlen > in.Left()) return rsIllegalHeader;
      while (xlen >= 4) {
        if (!in.Take(b, 4)) return rsIllegalHeader;
        const uint8_t id1 = b[0], id2 = b[1];
        int64_t len = Get16(b + 2);
        xlen -= 4;
        if (len > xlen) return rsIllegalHeader;
        xlen -= len;
        // A subfield longer than 16 bytes has only its first 16 read, and the rest is skipped
        // below. A repeated subfield overwrites the earlier values.
        if (id1 == 0x01 && id2 == 0x00 && len >= 16) {
          if (!in.Take(b, 16)) return rsIllegalHeader;
          sizeField = true;
          cField = Get64(b);
          uField = Get64(b + 8);
          len -= 16;
        } else if (id1 == 'L' && id2 == 'M' && len >= 2) {
          if (!in.Take(b, 2)) return rsIllegalHeader;
          keyMode = Get16(b);
          len -= 2;
        }
        if (!in.Skip(len)) return rsIllegalHeader;
      }
      if (!in.Skip(xlen)) return rsIllegalHeader;  // 0 to 3 bytes too few for a subfield
    }

    std::string rawName;
    if ((flags & FNAME) && !in.TakeZeroTerminated(&rawName, MaxNameBytes)) return rsIllegalHeader;
    // The comment is read through and discarded; the header CRC below is skipped without being
    // checked.
    if ((flags & FCOMMENT) && !in.TakeZeroTerminated(nullptr, 0)) return rsIllegalHeader;
    if ((flags & FHCRC) && !in.Skip(2)) return rsIllegalHeader;

    // Another key mode would only be taken for a wrong password.
    if ((flags & FENCRYPTED) && keyMode > 3) return rsIllegalHeader;

    // A file cut short after a good header is not a bad header: restoring
    // it has to fail on its data, not pass it off as some other file.
    const int64_t left = in.Left();
    // Both fields stay zero until the writer finished the file.
    const bool exact = sizeField && cField != 0;
    // Without our size field, the body is what lies between the header and the trailer. For
    // example, 64 bytes left after the header give a cSize of 56, clamped at 0.
    int64_t cSize = std::max<int64_t>(left - TrailerSize, 0), uSize = 0;
    if (exact) {
      // The values are stored unsigned, so anything above INT64_MAX would turn negative in the
      // int64_t outputs.
      if (cField > static_cast<uint64_t>(INT64_MAX) || uField > static_cast<uint64_t>(INT64_MAX)) {
        return rsIllegalHeader;
      }
      cSize = static_cast<int64_t>(cField);
      uSize = static_cast<int64_t>(uField);
    } else if (left >= TrailerSize) {
      // ISIZE is the last 4 bytes of the file. The stream is moved there from the body start and
      // then back, so S is left at the first body byte.
      const int64_t body = S.Position();
      uint8_t isize[4];
      S.Seek(left - 4, soCurrent);
      S.ReadBuffer(isize, sizeof isize);
      S.Seek(body, soBeginning);
      uSize = Get32(isize);
    }

    Name = FileNamePart(DecodeName(rawName, os));
    UnixTime = Get32(fixed + 4);
    // KeyMode stays -1 unless FLG marks the file encrypted; an encrypted file without an "LM"
    // subfield gives 0.
    KeyMode = (flags & FENCRYPTED) ? keyMode : -1;
    CSize = cSize;
    USize = uSize;
    if (USizeExact) *USizeExact = exact;
    return 0;
  } catch (...) {
    // The outputs still hold the values reset on entry, because they are assigned only after every
    // read has succeeded.
    Name.clear();
    return rsReadFile;
  }
}

bool ReadGzInfo(TStream& S, TGzFileInfo& Info) {
  Info.Count = 1;
  Info.Attr = 0xFFFF;
  const int r = ReadGzHeader(S, Info.Filename, Info.UnixTime, Info.EncMode, Info.CSize, Info.USize, &Info.USizeExact);
  // Encrypted is set only for a valid header whose FLG has the encrypted bit set.
  Info.Encrypted = r == 0 && Info.EncMode >= 0;
  return r == 0;
}

bool ReadGzFileInfo(const std::wstring& FileName, TGzFileInfo& Info) {
  const std::wstring path = PrefixLongPath(FileName);
  TFileStream stream(path, fmOpenRead | fmShareDenyNone);
  if (!ReadGzInfo(stream, Info)) return false;
  if (Info.Filename.empty()) Info.Filename = GzDefaultName(FileName);
  const int32_t attr = XlFileGetAttr(FileName, true);
  // Only the low 16 attribute bits are kept; -1 (attributes unreadable) becomes 0xFFFF, meaning
  // unknown.
  Info.Attr = attr == -1 ? 0xFFFF : static_cast<uint16_t>(attr & 0xFFFF);
  return true;
}

std::wstring GzDefaultName(const std::wstring& GzFileName) {
  std::wstring name = FileNamePart(GzFileName);
  const size_t dot = name.rfind(L'.');
  // "C:\\x\\Report.txt.GZE" gives "Report.txt", while "a.tgz" is kept as it is.
  if (dot != std::wstring::npos) {
    const std::wstring ext = LowerCase(std::wstring_view(name).substr(dot));
    if (ext == L".gz" || ext == L".gze") name.erase(dot);
  }
  return name;
}

namespace GzFilesDetail {

std::string EncodeName(const std::wstring& Name, unsigned CodePage, uint8_t& OS) {
  OS = OsAnsi;
  if (Name.empty()) return {};
  // Below U+0100 alone is not enough: 1251 and other code pages lack most of
  // Latin-1, and the name would come back with question marks.
  if (std::all_of(Name.begin(), Name.end(), [](wchar_t c) { return c < 0x100; })) {
    const int len = static_cast<int>(Name.size());
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, Name.data(), len, nullptr, 0, nullptr, &usedDefault);
    if (n > 0 && !usedDefault) {
      std::string ansi(static_cast<size_t>(n), '\0');
      WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, Name.data(), len, ansi.data(), n, nullptr, &usedDefault);
      std::wstring back(Name.size() + 1, L'\0');
      const int m = MultiByteToWideChar(CodePage, 0, ansi.data(), n, back.data(), static_cast<int>(back.size()));
      if (!usedDefault && m == len && back.compare(0, Name.size(), Name) == 0) return ansi;
    }
  }
  OS = OsUtf8;
  return ToUtf8(Name);
}

}  // namespace GzFilesDetail

int WriteGzHeader(TStream& Dest, const std::wstring& Name, int64_t UnixTime, int KeyMode, std::wstring& ErrMsg) {
  uint8_t os = OsAnsi;
  const std::string name = GzFilesDetail::EncodeName(FileNamePart(Name), CP_ACP, os);
  const bool encrypted = KeyMode >= 0;
  uint8_t flags = FEXTRA;
  if (!name.empty()) flags |= FNAME;
  if (encrypted) flags |= FENCRYPTED;
  // Negative times and times above 2^32-1 are stored as 0, which ReadGzHeader's callers treat as
  // no time.
  const uint32_t mtime = UnixTime >= 0 && UnixTime <= UINT32_MAX ? static_cast<uint32_t>(UnixTime) : 0;

  std::string h;
  // 38 is 10 fixed bytes, 2 for XLEN, 20 for the size subfield and 6 for the "LM" subfield.
  h.reserve(38 + name.size() + 1);
  // ID1, ID2 and CM 8 (deflate). The 0 pushed after MTIME is XFL.
  h += "\x1F\x8B\x08";
  h.push_back(static_cast<char>(flags));
  Put(h, mtime, 4);
  h.push_back(0);
  h.push_back(static_cast<char>(os));
  // XLEN, then subfield 01 00 with length 16, matching what ReadGzHeader expects.
  Put(h, encrypted ? 26 : 20, 2);
  Put(h, 0x0001, 2);
  Put(h, 16, 2);
  h.append(16, '\0');  // sizes, filled in by WriteGzTrailer
  if (encrypted) {
    h += "LM";
    Put(h, 2, 2);
    Put(h, static_cast<uint16_t>(KeyMode), 2);
  }
  if (!name.empty()) {
    h += name;
    h.push_back(0);
  }
  try {
    if (!WriteAll(Dest, h)) return ResultCode(sevError, rsLowDiskSpace);
  } catch (const std::exception& E) {
    return WriteFailure(E, ErrMsg);
  }
  return 0;
}

int WriteGzTrailer(TStream& Dest, uint32_t Crc, int64_t CTotal, int64_t UTotal, std::wstring& ErrMsg) {
  std::string trailer, sizes;
  Put(trailer, Crc, 4);
  // ISIZE is the size modulo 2^32: 5368709120 bytes (5 GiB) give 1073741824.
  Put(trailer, static_cast<uint64_t>(UTotal) & 0xFFFFFFFF, 4);
  Put(sizes, static_cast<uint64_t>(CTotal), 8);
  Put(sizes, static_cast<uint64_t>(UTotal), 8);
  try {
    if (!WriteAll(Dest, trailer)) return ResultCode(sevError, rsLowDiskSpace);
    const int64_t end = Dest.Position();
    // Correct only when the header was written at offset 0 of Dest by WriteGzHeader; the stream
    // position is restored to the end afterwards.
    Dest.Seek(SizeFieldOffset, soBeginning);
    if (!WriteAll(Dest, sizes)) return ResultCode(sevError, rsLowDiskSpace);
    Dest.Seek(end, soBeginning);
  } catch (const std::exception& E) {
    return WriteFailure(E, ErrMsg);
  }
  return 0;
}

int CheckGzTrailer(TStream& Source, uint32_t Crc, int64_t USize, bool USizeExact, int64_t UTotal,
                   std::wstring& ErrMsg) {
  uint8_t t[TrailerSize];
  try {
    Source.ReadBuffer(t, sizeof t);
  } catch (const Exception& E) {
    ErrMsg = E.Message();
    return ResultCode(sevError, rsReadFile);
  } catch (const std::exception& E) {
    ErrMsg = FromUtf8(E.what());
    return ResultCode(sevError, rsReadFile);
  }
  const uint32_t isize = Get32(t + 4);
  // With our size field, ISIZE must match the low 32 bits of USize, and USize must equal UTotal.
  // Without it, ISIZE is compared with UTotal modulo 2^32.
  const bool sizeOk = USizeExact ? isize == static_cast<uint32_t>(USize) && USize == UTotal
                                 : isize == static_cast<uint32_t>(UTotal);
  return Get32(t) == Crc && sizeOk ? 0 : ResultCode(sevError, rsCorruptFile);
}
