#pragma once
// A small read-only zip archive held in memory, for the icon-set archives:
// stored and deflated entries, found through the central directory. Every
// offset and size read from the archive is checked against the buffer
// before use, so a damaged archive is an EMemZipError and never a crash.
// Opening unpacks and checks every entry once: an icon set is applied
// whole or not at all, never left half applied by a damaged entry found
// half-way through. Not for backups: no zip64, no encryption, no spanning.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Classes.h"
#include "platform/Exceptions.h"

class EMemZipError : public Exception {
public:
  using Exception::Exception;
};

class TMemZip {
public:
  // Opens the archive in Data; EMemZipError when it is not a zip archive we
  // can read or any of its entries is damaged.
  explicit TMemZip(std::vector<uint8_t> Data);
  // Reads the whole file first; EFOpenError when it cannot be read.
  static TMemZip FromFile(const std::wstring& FileName);
  static TMemZip FromStream(TStream& Stream);

  int Count() const { return static_cast<int>(FEntries.size()); }
  const std::wstring& Name(int Index) const { return FEntries.at(static_cast<size_t>(Index)).Name; }
  // The entry of that name (paths with "/" as stored), compared without
  // regard to case; -1 when there is none.
  int IndexOf(const std::wstring& Name) const;
  // The entry's bytes into Stream (replacing its contents, position 0).
  void Extract(int Index, TMemoryStream& Stream) const;
  // Extract by name; false when the archive has no such entry.
  bool Read(const std::wstring& Name, TMemoryStream& Stream) const;

private:
  struct TEntry {
    std::wstring Name;
    uint16_t Method = 0;
    uint32_t Crc = 0;
    uint32_t CompressedSize = 0, Size = 0;
    uint32_t LocalOffset = 0;
  };
  std::vector<uint8_t> Unpack(const TEntry& Entry) const;
  std::vector<uint8_t> FData;
  std::vector<TEntry> FEntries;
};
