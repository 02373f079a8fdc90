/*
 * Implements the UTF-16LE settings file on top of TMemIniFile. The two factories differ only in
 * the read-only flag, and the write factory also sets the writing encoding and marks the Unicode
 * section. UpdateFile is the one place where a read-only object refuses to write, so changes made
 * in memory are simply dropped. The free readers build a temporary TMemIniFile on each call, so
 * each call reads the file anew.
 */
#include "archive/IniFileUtils.h"

#include "foundation/StringUtils.h"
#include "platform/Exceptions.h"

namespace {

const wchar_t kUnicodeSection[] = L"Unicode";
const wchar_t kEncodingKey[] = L"Encoding";
const wchar_t kUtf16LE[] = L"UTF-16LE";

}  // namespace

// Private, so every object comes from CreateForRead or CreateForWrite and its read-only flag is
// fixed from the start.
TUnicodeIniFile::TUnicodeIniFile(std::wstring FileName, bool ReadOnly)
    : TMemIniFile(std::move(FileName)), FReadOnly(ReadOnly) {}

std::unique_ptr<TUnicodeIniFile> TUnicodeIniFile::CreateForRead(std::wstring FileName) {
  return std::unique_ptr<TUnicodeIniFile>(new TUnicodeIniFile(std::move(FileName), true));
}

std::unique_ptr<TUnicodeIniFile> TUnicodeIniFile::CreateForWrite(std::wstring FileName, bool ClearEntries) {
  std::unique_ptr<TUnicodeIniFile> ini(new TUnicodeIniFile(std::move(FileName), false));
  if (ClearEntries) ini->Clear();
  ini->SetEncoding(TTextEncoding::Utf16LE);
  // An existing value stays, even when it names another encoding.
  if (!ini->ValueExists(kUnicodeSection, kEncodingKey)) ini->WriteString(kUnicodeSection, kEncodingKey, kUtf16LE);
  return ini;
}

void TUnicodeIniFile::WriteProgramInfo(std::wstring_view Ident, std::wstring_view Value) {
  WriteString(kUnicodeSection, Ident, Value);
}

int64_t TUnicodeIniFile::ReadInt64(std::wstring_view Section, std::wstring_view Ident, int64_t Default) const {
  int64_t value;
  // A missing key reads as the empty string, which TryStrToInt64 rejects, so it gives Default just
  // like a value that is not a number.
  return TryStrToInt64(ReadString(Section, Ident, L""), value) ? value : Default;
}

void TUnicodeIniFile::WriteInt64(std::wstring_view Section, std::wstring_view Ident, int64_t Value) {
  WriteString(Section, Ident, std::to_wstring(Value));
}

void TUnicodeIniFile::EraseSectionValues(std::wstring_view Section) {
  // A missing section is left missing rather than created empty.
  if (TSection* s = FindSection(Section)) s->Entries.clear();
}

void TUnicodeIniFile::UpdateFile() {
  if (!FReadOnly) TMemIniFile::UpdateFile();
}

int32_t ReadIniInteger(const std::wstring& FileName, std::wstring_view Section, std::wstring_view Ident,
                       int32_t Default) {
  try {
    return TMemIniFile(FileName).ReadInteger(Section, Ident, Default);
  } catch (const EStreamError&) {
    // These read optional single settings at start-up; an unreadable file
    // is treated like a missing one.
    return Default;
  }
}

std::wstring ReadIniString(const std::wstring& FileName, std::wstring_view Section, std::wstring_view Ident,
                           std::wstring_view Default) {
  try {
    return TMemIniFile(FileName).ReadString(Section, Ident, Default);
  } catch (const EStreamError&) {
    return std::wstring(Default);
  }
}

bool ReadIniBool(const std::wstring& FileName, std::wstring_view Section, std::wstring_view Ident, bool Default) {
  // Default is passed as 1 or 0, so a missing key gives it back unchanged. Any stored non-zero
  // value, such as 2 or -1, counts as true.
  return ReadIniInteger(FileName, Section, Ident, Default ? 1 : 0) != 0;
}
