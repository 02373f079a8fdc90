#pragma once
// gz and gze files: gzip files (RFC 1952) as the backup engine writes them,
// with an extra field of our own that holds 64-bit sizes and, for gze, the
// AES key mode. Multi-byte numbers are little-endian.
//
//   0   1F 8B 08 FLG MTIME(4) 00 OS
//       FLG: 0x04 always, 0x08 with a name, 0x20 for gze (encrypted)
//       OS:  0 when the name is in the ANSI code page, 11 when UTF-8
//   10  XLEN: 20 (gz) or 26 (gze)
//   12  01 00, 16, compressed size (8), uncompressed size (8)
//   32  "LM", 2, key mode 1..3 (2)                    gze only
//       name, 0                                       only with a name
//       body: raw deflate data; gze: the AES stream (archive/AesLib.h)
//       whose plain text is the raw deflate data
//   -8  CRC-32 of the source data (0 for gze), size modulo 2^32 (ISIZE)
//
// The readers also take plain gzip files of other programs: no size field,
// a comment, a header CRC, other extra subfields, any OS byte.
//
// Result codes are the low part of a worker result (archive/FileErrors.h):
// the worker adds its class.
#include <cstdint>
#include <string>

#include "platform/Classes.h"

// What ReadGzFileInfo gives for display and for choosing the restored name.
struct TGzFileInfo {
  // The stored name, only its file-name part (see ReadGzHeader). ReadGzInfo
  // leaves it empty when none is stored; ReadGzFileInfo then fills in the
  // name of the gz file itself without ".gz" or ".gze".
  std::wstring Filename;
  uint32_t UnixTime = 0;   // MTIME; 0 when the writer stored none
  uint16_t Attr = 0xFFFF;  // attributes of the gz or gze file; 0xFFFF unknown
  int64_t Count = 1;
  int64_t CSize = 0;  // bytes between header and trailer
  int64_t USize = 0;  // see USizeExact
  // True: USize is the exact size from our size field. False (plain gzip
  // files): USize is only ISIZE, the size modulo 2^32.
  bool USizeExact = false;
  bool Encrypted = false;
  int EncMode = -1;  // the key mode: 0 (none stored) to 3; -1 for gz
};

// By the file name's extension alone (case ignored): ".gz", ".gze", ".enc", ".zip".
bool IsGzFile(const std::wstring& FileName);
bool IsGzeFile(const std::wstring& FileName);
bool IsEncFile(const std::wstring& FileName);
bool IsZipFile(const std::wstring& FileName);

// Reads the header at S's position and leaves S at the first body byte.
// 0; rsIllegalHeader for anything that is no well-formed header (wrong
// magic, a header or length field that runs past the end, no room for the
// trailer, a key mode above 3); rsReadFile when the stream raised (both
// without severity). On failure every output is reset.
//
// Name is the file-name part of the stored name only: folders, drive and
// separators of both kinds are cut off, and a name of dots alone counts as
// none. It is empty when no name was stored (gzip -n, piped data); the
// caller restores such a file under its own name without the extension
// (GzDefaultName). OS 0 means ANSI, any other OS UTF-8; a name that is no
// valid UTF-8 counts as none.
// KeyMode: -1 for gz; for gze the stored key mode, 0 when none is stored.
// CSize: the body's length. USize: the exact size when our size field is
// there (USizeExact true), else ISIZE, the size modulo 2^32.
int ReadGzHeader(TStream& S, std::wstring& Name, uint32_t& UnixTime, int& KeyMode, int64_t& CSize, int64_t& USize,
                 bool* USizeExact = nullptr);

// The header into Info (Count 1, Attr 0xFFFF); false when ReadGzHeader failed.
bool ReadGzInfo(TStream& S, TGzFileInfo& Info);
// The header of a file (any path length), shared for reading and writing,
// with the file's attributes. False when it is no gz or gze file; an error
// opening the file is raised (EFOpenError).
bool ReadGzFileInfo(const std::wstring& FileName, TGzFileInfo& Info);
// The file-name part of a gz or gze file's name without ".gz" or ".gze":
// the restored name when the header stores none.
std::wstring GzDefaultName(const std::wstring& GzFileName);

// The writer's side. WriteGzHeader writes the header at Dest's position,
// which must be the start of the file: the size fields are written as zeros
// and WriteGzTrailer fills them in at offset 16. Name is stored by its
// file-name part; KeyMode is -1 for gz, else the encryption's key mode
// (1..3). A UnixTime that does not fit the field is stored as 0 (none).
// 0; as errors rsLowDiskSpace when fewer bytes were written or the disk is
// full (112), rsWriteFile for any other exception, whose message goes to
// ErrMsg.
int WriteGzHeader(TStream& Dest, const std::wstring& Name, int64_t UnixTime, int KeyMode, std::wstring& ErrMsg);
// Writes CRC-32 (0 for gze) and ISIZE at Dest's position, then CTotal and
// UTotal into the size field, and leaves Dest at its end. Codes as above.
int WriteGzTrailer(TStream& Dest, uint32_t Crc, int64_t CTotal, int64_t UTotal, std::wstring& ErrMsg);

// The restorer's check of a gzip member's trailer, the 8 bytes at Source's
// position (where the inflater left it), after the body was inflated to
// UTotal bytes with CRC-32 Crc; USize and USizeExact as ReadGzHeader gave
// them. Without our size field only the
// size modulo 2^32 can be checked, so plain gzip files of 4 GiB and more
// restore. 0; as errors rsCorruptFile for a wrong CRC or size, rsReadFile
// when the trailer cannot be read (the message in ErrMsg).
int CheckGzTrailer(TStream& Source, uint32_t Crc, int64_t USize, bool USizeExact, int64_t UTotal,
                   std::wstring& ErrMsg);

namespace GzFilesDetail {
// The stored form of a name: in CodePage with OS 0 when every character
// lies below U+0100 and the code page holds it unchanged, else UTF-8 with OS 11.
std::string EncodeName(const std::wstring& Name, unsigned CodePage, uint8_t& OS);
}  // namespace GzFilesDetail
