/*
 * Holds an INI file in memory as ordered sections, each with ordered entries. The constructor
 * reads the whole file and picks its encoding from a byte-order mark, or from the caller's choice
 * when there is none. It then splits the text into sections and entries. Reads and writes search
 * with case-insensitive ordinal name comparison and change only the memory copy. UpdateFile writes
 * every section back in the encoding that was read, through a new temporary file that is then
 * renamed over the target.
 */
#include "platform/MemIniFile.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/Handles.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"

namespace {

// Settings and task files are a few kilobytes; the bound keeps a stray huge
// file from exhausting memory (every short line becomes an entry object).
constexpr uint64_t kMaxFileSize = 8u * 1024 * 1024;


[[noreturn]] void RaiseOpenError(const std::wstring& fileName, const std::wstring& reason) {
  throw EFOpenError(Format(_(L"Cannot open file \"%s\". %s"), {fileName, reason}));
}

[[noreturn]] void RaiseWriteError(const std::wstring& fileName) {
  throw EWriteError(Format(_(L"Error writing to \"%s\""), {fileName}));
}

bool SameName(std::wstring_view a, std::wstring_view b) {
  // Lengths are compared first. CompareStringOrdinal takes int lengths, so a longer name is
  // reported unequal instead of being cut; TRUE makes the comparison ignore case.
  if (a.size() != b.size()) return false;
  if (a.empty()) return true;
  if (a.size() > INT_MAX) return false;
  return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
         CSTR_EQUAL;
}

// noBom: how a text without byte-order mark is read (Ansi or Utf8NoBom).
std::wstring Decode(const std::string& bytes, TTextEncoding noBom, TTextEncoding& encoding) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  // A UTF-8 mark is skipped, and Utf8 is recorded so that Encode writes the mark back.
  if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
    encoding = TTextEncoding::Utf8;
    return FromUtf8(std::string_view(bytes).substr(3));
  }
  // FF FE marks little-endian UTF-16, and FE FF big-endian.
  if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
    const bool big = p[0] == 0xFE;
    encoding = big ? TTextEncoding::Utf16BE : TTextEncoding::Utf16LE;
    std::wstring text;
    text.reserve((n - 2) / 2 + 1);
    for (size_t i = 2; i + 1 < n; i += 2)
      text.push_back(static_cast<wchar_t>(big ? (p[i] << 8) | p[i + 1] : p[i] | (p[i + 1] << 8)));
    if ((n - 2) % 2 != 0) text.push_back(L'\xFFFD');  // a cut-off last character
    return text;
  }
  // Without a mark, the encoding is the caller's choice, and the file is later written back
  // without one.
  encoding = noBom;
  if (noBom == TTextEncoding::Utf8NoBom) return FromUtf8(bytes);
  if (n == 0) return {};
  // The first call only measures the wide length; the int cast fits because the constructor caps
  // the size at 8 MiB plus one byte.
  const int len = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(n), nullptr, 0);
  // A failed conversion yields empty text rather than an error.
  if (len <= 0) return {};
  std::wstring text(static_cast<size_t>(len), L'\0');
  MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(n), text.data(), len);
  return text;
}

std::string Encode(const std::wstring& text, TTextEncoding encoding) {
  std::string bytes;
  switch (encoding) {
    case TTextEncoding::Utf8:
      bytes = "\xEF\xBB\xBF";
      bytes += ToUtf8(text);
      break;
    case TTextEncoding::Utf8NoBom:
      bytes = ToUtf8(text);
      break;
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: {
      const bool big = encoding == TTextEncoding::Utf16BE;
      bytes.reserve(2 + text.size() * 2);
      bytes += big ? "\xFE\xFF" : "\xFF\xFE";
      for (wchar_t c : text) {
        const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>((c >> 8) & 0xFF);
        bytes.push_back(big ? hi : lo);
        bytes.push_back(big ? lo : hi);
      }
      break;
    }
    case TTextEncoding::Ansi:
      // Empty text gives no bytes. The bound keeps the int length in range with room for multibyte
      // output.
      if (!text.empty() && text.size() <= INT_MAX / 4) {
        const int n = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                          nullptr, nullptr);
        if (n > 0) {
          bytes.resize(static_cast<size_t>(n));
          WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), n, nullptr,
                              nullptr);
        }
      }
      break;
  }
  return bytes;
}

// A line break inside a name or value would split it into lines of its own
// on the next reading, so it is written as a blank.
void AppendLinePart(std::wstring& out, std::wstring_view part) {
  for (wchar_t c : part) out.push_back(c == L'\r' || c == L'\n' ? L' ' : c);
}

}  // namespace

TMemIniFile::TMemIniFile(std::wstring FileName) : TMemIniFile(std::move(FileName), TTextEncoding::Ansi) {}

TMemIniFile::TMemIniFile(std::wstring FileName, TTextEncoding NoBomEncoding) : FFileName(std::move(FileName)) {
  // Utf8 and Utf8NoBom both read a markless file as UTF-8; every other choice reads it as ANSI.
  const TTextEncoding noBom = NoBomEncoding == TTextEncoding::Utf8 || NoBomEncoding == TTextEncoding::Utf8NoBom
                                  ? TTextEncoding::Utf8NoBom
                                  : TTextEncoding::Ansi;
  // Set before any reading, so a missing, empty or unnamed file is still written back in this
  // encoding.
  FEncoding = noBom;
  if (FFileName.empty()) return;
  const DWORD attr = GetFileAttributesW(FFileName.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES) {
    const DWORD err = GetLastError();
    // A missing file, missing path or invalid name starts an empty INI; any other failure, such as
    // access denied, raises.
    if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND || err == ERROR_INVALID_NAME) return;
    RaiseOpenError(FFileName, SysErrorMessageOrCode(err));
  }
  if (attr & FILE_ATTRIBUTE_DIRECTORY) return;  // not a file: nothing to read

  // Read and write sharing lets the file be opened while another process has it open.
  THandle file(CreateFileW(FFileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!file.Valid()) RaiseOpenError(FFileName, SysErrorMessageOrCode(GetLastError()));
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) RaiseOpenError(FFileName, SysErrorMessageOrCode(GetLastError()));
  // The size is checked before any allocation.
  if (size.QuadPart < 0 || static_cast<uint64_t>(size.QuadPart) > kMaxFileSize)
    RaiseOpenError(FFileName, _(L"The file is too large."));

  // Read to the end but never past the bound, even when the file grows meanwhile.
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  size_t done = 0;
  for (;;) {
    // Once the buffer is full it grows by 4096 bytes, never past 8 MiB plus one byte. Filling that
    // extra byte proves the file is over the bound, so reading it raises.
    if (done == bytes.size()) {
      if (bytes.size() >= kMaxFileSize + 1) RaiseOpenError(FFileName, _(L"The file is too large."));
      bytes.resize(std::min<size_t>(bytes.size() + 4096, kMaxFileSize + 1));
    }
    DWORD got = 0;
    if (!ReadFile(file.Get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &got, nullptr))
      RaiseOpenError(FFileName, SysErrorMessageOrCode(GetLastError()));
    // A read of zero bytes is the end of the file.
    if (got == 0) break;
    done += got;
  }
  bytes.resize(done);
  file.Close();

  const std::wstring text = Decode(bytes, noBom, FEncoding);
  // The raw bytes are freed before parsing, so both copies are not held at once.
  bytes.clear();
  bytes.shrink_to_fit();

  TSection* section = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of(L"\r\n", pos);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring_view line = Trim(std::wstring_view(text).substr(pos, end - pos));
    pos = end;
    // CRLF counts as one break, and a lone CR or LF as one too: "a\r\n\r\nb" gives the lines a, an
    // empty line, and b.
    if (pos < text.size()) pos += (text[pos] == L'\r' && pos + 1 < text.size() && text[pos + 1] == L'\n') ? 2 : 1;

    // Blank lines and ";" lines are dropped, so UpdateFile does not write them back.
    if (line.empty() || line.front() == L';') continue;
    if (line.size() >= 2 && line.front() == L'[' && line.back() == L']') {
      // A repeated header makes a second section; FindSection always returns the first one with
      // that name.
      FSections.push_back(TSection{std::wstring(Trim(line.substr(1, line.size() - 2))), {}});
      section = &FSections.back();
    } else if (section) {
      const size_t eq = line.find(L'=');
      // A line without "=" is kept as a keyless entry. It is written back as it was, but no key
      // lookup ever finds it.
      if (eq == std::wstring_view::npos)
        section->Entries.push_back(TEntry{std::wstring(line), {}, false});
      else
        section->Entries.push_back(
            TEntry{std::wstring(Trim(line.substr(0, eq))), std::wstring(Trim(line.substr(eq + 1))), true});
    }
  }
}

TMemIniFile::~TMemIniFile() = default;

TMemIniFile::TSection* TMemIniFile::FindSection(std::wstring_view Section) {
  for (auto& s : FSections)
    if (SameName(s.Name, Section)) return &s;
  return nullptr;
}

const TMemIniFile::TSection* TMemIniFile::FindSection(std::wstring_view Section) const {
  for (const auto& s : FSections)
    if (SameName(s.Name, Section)) return &s;
  return nullptr;
}

TMemIniFile::TSection& TMemIniFile::AddSection(std::wstring_view Section) {
  // A section whose name differs only in case is reused, so writes never create a duplicate.
  if (TSection* s = FindSection(Section)) return *s;
  FSections.push_back(TSection{std::wstring(Section), {}});
  return FSections.back();
}

namespace {

// One template serves both the const and the non-const lookups; only entries with a value can
// match.
template <class Entries>
auto FindEntry(Entries& entries, std::wstring_view Ident) -> decltype(&entries.front()) {
  for (auto& e : entries)
    if (e.HasValue && SameName(e.Key, Ident)) return &e;
  return nullptr;
}

}  // namespace

std::wstring TMemIniFile::ReadString(std::wstring_view Section, std::wstring_view Ident,
                                     std::wstring_view Default) const {
  if (const TSection* s = FindSection(Section))
    if (const auto* e = FindEntry(s->Entries, Ident)) return e->Value;
  return std::wstring(Default);
}

void TMemIniFile::WriteString(std::wstring_view Section, std::wstring_view Ident, std::wstring_view Value) {
  TSection& s = AddSection(Section);
  // An existing key keeps its place in the section; a new key goes to the end of its section, and
  // a new section goes to the end of the file.
  if (auto* e = FindEntry(s.Entries, Ident))
    e->Value = Value;
  else
    s.Entries.push_back(TEntry{std::wstring(Ident), std::wstring(Value), true});
}

int32_t TMemIniFile::ReadInteger(std::wstring_view Section, std::wstring_view Ident, int32_t Default) const {
  int32_t value;
  // A missing value reads as "", which does not parse, so Default is returned; any other text that
  // does not parse returns Default as well.
  return TryStrToInt(ReadString(Section, Ident, L""), value) ? value : Default;
}

void TMemIniFile::WriteInteger(std::wstring_view Section, std::wstring_view Ident, int32_t Value) {
  WriteString(Section, Ident, std::to_wstring(Value));
}

bool TMemIniFile::ReadBool(std::wstring_view Section, std::wstring_view Ident, bool Default) const {
  // Any nonzero number reads as true; text that is not a number falls back to Default through
  // ReadInteger.
  return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

void TMemIniFile::WriteBool(std::wstring_view Section, std::wstring_view Ident, bool Value) {
  WriteString(Section, Ident, Value ? L"1" : L"0");
}

std::vector<std::wstring> TMemIniFile::ReadSection(std::wstring_view Section) const {
  std::vector<std::wstring> keys;
  if (const TSection* s = FindSection(Section))
    for (const auto& e : s->Entries)
      if (e.HasValue) keys.push_back(e.Key);
  return keys;
}

std::vector<std::wstring> TMemIniFile::ReadSections() const {
  std::vector<std::wstring> names;
  names.reserve(FSections.size());
  for (const auto& s : FSections) names.push_back(s.Name);
  return names;
}

std::vector<std::wstring> TMemIniFile::ReadSectionValues(std::wstring_view Section) const {
  std::vector<std::wstring> lines;
  if (const TSection* s = FindSection(Section))
    for (const auto& e : s->Entries) lines.push_back(e.HasValue ? e.Key + L'=' + e.Value : e.Key);
  return lines;
}

bool TMemIniFile::SectionExists(std::wstring_view Section) const { return FindSection(Section) != nullptr; }

bool TMemIniFile::ValueExists(std::wstring_view Section, std::wstring_view Ident) const {
  const TSection* s = FindSection(Section);
  return s && FindEntry(s->Entries, Ident);
}

void TMemIniFile::EraseSection(std::wstring_view Section) {
  // Every section with the name is removed, duplicates included.
  std::erase_if(FSections, [&](const TSection& s) { return SameName(s.Name, Section); });
}

void TMemIniFile::DeleteKey(std::wstring_view Section, std::wstring_view Ident) {
  if (TSection* s = FindSection(Section))
    std::erase_if(s->Entries, [&](const TEntry& e) { return e.HasValue && SameName(e.Key, Ident); });
}

void TMemIniFile::Clear() { FSections.clear(); }

void TMemIniFile::UpdateFile() {
  std::wstring text;
  // Each section is followed by a blank line; names and values are written with line breaks
  // replaced by blanks.
  for (const auto& s : FSections) {
    text += L'[';
    AppendLinePart(text, s.Name);
    text += L"]\r\n";
    for (const auto& e : s.Entries) {
      AppendLinePart(text, e.Key);
      if (e.HasValue) {
        text += L'=';
        AppendLinePart(text, e.Value);
      }
      text += L"\r\n";
    }
    text += L"\r\n";
  }
  const std::string bytes = Encode(text, FEncoding);
  text.clear();

  // An unnamed INI cannot be saved.
  if (FFileName.empty()) RaiseWriteError(FFileName);
  // A read-only target stays as it is (renaming over it would bypass the
  // attribute); hidden and system carry over to the new file.
  const DWORD oldAttr = GetFileAttributesW(FFileName.c_str());
  DWORD newAttr = FILE_ATTRIBUTE_NORMAL;
  if (oldAttr != INVALID_FILE_ATTRIBUTES) {
    // A read-only target or a directory is refused before any temporary file is made.
    if (oldAttr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) RaiseWriteError(FFileName);
    // Example: a hidden target produces a hidden temporary file that also keeps the archive bit;
    // any other target gives a normal one.
    if (oldAttr & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM))
      newAttr = oldAttr & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
  }

  // The counter is shared by every instance and every thread, so two saves in one process try
  // different names.
  static std::atomic<unsigned> counter{0};
  std::wstring tempName;
  HANDLE h = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
    // The name is the target followed by ".", four hex digits from the process id, four from the
    // counter plus the tick count, and ".tmp".
    tempName = FFileName + Format(L".%.4x%.4x.tmp", {static_cast<unsigned>(GetCurrentProcessId() & 0xFFFF),
                                                    (counter++ + GetTickCount()) & 0xFFFF});
    // CREATE_NEW fails when the name already exists. Only such a clash tries another name, up to
    // 100 times; any other error stops the loop.
    h = CreateFileW(tempName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, newAttr, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
      break;
  }
  if (h == INVALID_HANDLE_VALUE) RaiseWriteError(FFileName);

  // TTempFile closes the handle and deletes the temporary file on every exit, throws included,
  // unless Keep is set. Name refers to tempName, which outlives it.
  struct TTempFile {
    THandle File;
    const std::wstring& Name;
    bool Keep = false;
    ~TTempFile() {
      File.Close();
      if (!Keep) DeleteFileW(Name.c_str());
    }
  } temp{THandle(h), tempName};

  bool ok = true;
  for (size_t done = 0; ok && done < bytes.size();) {
    // Chunks of at most 1 MiB keep each length within a DWORD.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
    DWORD written = 0;
    // A short write counts as a failure.
    ok = WriteFile(temp.File.Get(), bytes.data() + done, chunk, &written, nullptr) && written == chunk;
    done += written;
  }
  // Flushing before the rename puts the contents on disk before they replace the target.
  ok = ok && FlushFileBuffers(temp.File.Get());
  // Close runs even after a failure, so the handle is released before the file is deleted.
  ok = temp.File.Close() && ok;
  // The rename replaces the target in one step and returns only once it is written through.
  ok = ok && MoveFileExW(tempName.c_str(), FFileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!ok) RaiseWriteError(FFileName);
  // Keep is set only after a successful rename, when the temporary name no longer exists.
  temp.Keep = true;
}
