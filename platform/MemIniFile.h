#pragma once
// An INI file kept in memory: read whole when the object is made, changed in
// memory, written whole by UpdateFile. Sections and keys keep their file
// order (new ones after the old); section and key names compare without
// regard to case. The encoding follows the byte-order mark (UTF-8, UTF-16LE,
// UTF-16BE; none: the system's ANSI code page, or UTF-8 where the caller
// says the format is UTF-8) and the file is written back in the encoding it
// was read in unless SetEncoding chose another.
//
// Reading rules: each line is trimmed; empty lines and lines beginning with
// ";" are dropped; "[name]" starts a section (name trimmed); lines before the
// first section are dropped; "key = value" is split at the first "=", both
// trimmed; a line without "=" is an entry without value.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Utf8 is written with its byte-order mark, Utf8NoBom without one (files of
// other programs that read UTF-8 without a mark, such as Thunderbird's
// profiles.ini).
enum class TTextEncoding { Ansi, Utf8, Utf16LE, Utf16BE, Utf8NoBom };

class TMemIniFile {
public:
  // A missing file gives an empty object; a file that exists but cannot be
  // read raises EFOpenError.
  explicit TMemIniFile(std::wstring FileName);
  // The same, but a file without byte-order mark (and a missing or empty
  // one) is taken to be in NoBomEncoding: Ansi as above, or UTF-8 for Utf8
  // and Utf8NoBom, which Encoding() then reports as Utf8NoBom so that the
  // file is written back without a mark. A mark in the file still wins.
  TMemIniFile(std::wstring FileName, TTextEncoding NoBomEncoding);
  virtual ~TMemIniFile();
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;

  const std::wstring& FileName() const { return FFileName; }
  TTextEncoding Encoding() const { return FEncoding; }
  void SetEncoding(TTextEncoding Encoding) { FEncoding = Encoding; }

  std::wstring ReadString(std::wstring_view Section, std::wstring_view Ident, std::wstring_view Default) const;
  void WriteString(std::wstring_view Section, std::wstring_view Ident, std::wstring_view Value);
  // Decimal or "$"/"0x" hexadecimal; Default for a missing key or no number.
  int32_t ReadInteger(std::wstring_view Section, std::wstring_view Ident, int32_t Default) const;
  void WriteInteger(std::wstring_view Section, std::wstring_view Ident, int32_t Value);
  // An integer: 0 is false, any other number true; Default for no number.
  bool ReadBool(std::wstring_view Section, std::wstring_view Ident, bool Default) const;
  void WriteBool(std::wstring_view Section, std::wstring_view Ident, bool Value);  // "1" / "0"

  std::vector<std::wstring> ReadSection(std::wstring_view Section) const;        // the keys
  std::vector<std::wstring> ReadSections() const;                                 // the section names
  std::vector<std::wstring> ReadSectionValues(std::wstring_view Section) const;  // "key=value" lines
  bool SectionExists(std::wstring_view Section) const;  // also a section without entries
  bool ValueExists(std::wstring_view Section, std::wstring_view Ident) const;
  void EraseSection(std::wstring_view Section);
  void DeleteKey(std::wstring_view Section, std::wstring_view Ident);
  void Clear();

  // Writes the whole file in Encoding, lines ending CR LF, each section
  // followed by an empty line: to a temporary file beside the target, which
  // replaces the target only when every write succeeded. Raises EWriteError
  // ("Error writing to "%s"") and leaves the old file as it was on failure;
  // a read-only target is not replaced.
  virtual void UpdateFile();

protected:
  struct TEntry {
    std::wstring Key, Value;
    bool HasValue = true;
  };
  struct TSection {
    std::wstring Name;
    std::vector<TEntry> Entries;
  };
  TSection* FindSection(std::wstring_view Section);
  const TSection* FindSection(std::wstring_view Section) const;
  TSection& AddSection(std::wstring_view Section);
  std::vector<TSection> FSections;

private:
  std::wstring FFileName;
  TTextEncoding FEncoding = TTextEncoding::Ansi;
};
