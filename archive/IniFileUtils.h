#pragma once
// The INI files in which the programs keep their settings and write the
// engine's task files: read in any of the encodings TMemIniFile knows,
// always written as UTF-16LE with a byte-order mark and a section "Unicode"
// that says so.
//
// A writable object writes its file only when UpdateFile is called, so a
// caller sees a failed save as an EWriteError where it can report it. An
// object destroyed without UpdateFile leaves the file as it was: an
// operation that ends by an exception half-way through its writes does not
// store half of them. Nothing is raised from the destructor.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/MemIniFile.h"

class TUnicodeIniFile : public TMemIniFile {
public:
  // Never writes its file, whatever is changed in memory; UpdateFile does nothing.
  static std::unique_ptr<TUnicodeIniFile> CreateForRead(std::wstring FileName);
  // Reads the file (all sections dropped with ClearEntries), switches the
  // writing encoding to UTF-16LE and adds Unicode/Encoding=UTF-16LE when the
  // file has none. Raises EFOpenError for a file that exists but cannot be read.
  static std::unique_ptr<TUnicodeIniFile> CreateForWrite(std::wstring FileName, bool ClearEntries);

  bool ReadOnly() const { return FReadOnly; }

  // Writes Value under Ident in the section Unicode ("Program", "Version").
  void WriteProgramInfo(std::wstring_view Ident, std::wstring_view Value);
  // Decimal, or hexadecimal after "$" or "0x"; Default for a missing key or no number.
  int64_t ReadInt64(std::wstring_view Section, std::wstring_view Ident, int64_t Default) const;
  void WriteInt64(std::wstring_view Section, std::wstring_view Ident, int64_t Value);
  // Removes the entries of a section but keeps the section itself.
  void EraseSectionValues(std::wstring_view Section);

  // Writes the whole file as TMemIniFile::UpdateFile does (EWriteError on
  // failure, the old file left intact); nothing for a read-only object.
  void UpdateFile() override;

private:
  TUnicodeIniFile(std::wstring FileName, bool ReadOnly);
  bool FReadOnly;
};

// One value of an INI file, read without keeping the file object. A file
// that is missing or cannot be read gives Default; the file is never written.
int32_t ReadIniInteger(const std::wstring& FileName, std::wstring_view Section, std::wstring_view Ident,
                       int32_t Default);
std::wstring ReadIniString(const std::wstring& FileName, std::wstring_view Section, std::wstring_view Ident,
                           std::wstring_view Default);
// The key read as an integer (Default as 1 or 0): true when it is not 0.
bool ReadIniBool(const std::wstring& FileName, std::wstring_view Section, std::wstring_view Ident, bool Default);
