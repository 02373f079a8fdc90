/*
 * Turns the bytes of a text file into text for the edit control and back again. ReadTextFileBytes
 * loads the file. DecodeText then picks the encoding, either from a byte-order mark, by trying
 * UTF-8, or as given, and decodes through DecodeUtf16 or DecodeCodePage before
 * NormalizeLineBreaks. The TFileEncoding it fills is what EncodeText and SaveTextFile need to
 * write the text back in the same form. BomOf ties each of the three Unicode code pages to its
 * mark and gives no mark for any other page.
 */
#include "ui/TextFileCodec.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "files/FileUtils.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/Handles.h"
#include "platform/SysUtils.h"

namespace {

constexpr UINT kUtf16LE = 1200;
constexpr UINT kUtf16BE = 1201;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LEBom = "\xFF\xFE";
constexpr std::string_view kUtf16BEBom = "\xFE\xFF";

std::string_view BomOf(UINT CodePage) {
  switch (CodePage) {
    case CP_UTF8: return kUtf8Bom;
    case kUtf16LE: return kUtf16LEBom;
    case kUtf16BE: return kUtf16BEBom;
    default: return {};
  }
}

// Valid UTF-8 that holds at least one sequence of more than one byte.
bool IsMultiByteUtf8(std::string_view Bytes) {
  // multi stays false for pure ASCII, so "abc" returns false and detection falls to the ANSI code
  // page.
  bool multi = false;
  for (size_t i = 0; i < Bytes.size();) {
    const auto c = static_cast<unsigned char>(Bytes[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t length = 0;
    uint32_t min = 0;
    if ((c & 0xE0) == 0xC0) {
      length = 2;
      min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      length = 3;
      min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      length = 4;
      min = 0x10000;
    } else {
      return false;
    }
    if (i + length > Bytes.size()) return false;
    // The lead byte's payload: 0xFF >> 3 = 0x1F keeps 5 bits of a 2-byte lead, 0x0F keeps 4 bits
    // of a 3-byte lead and 0x07 keeps 3 bits of a 4-byte lead.
    uint32_t value = c & (0xFF >> (length + 1));
    for (size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(Bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      value = (value << 6) | (next & 0x3F);
    }
    // min rejects overlong forms, since C0 80 would give 0, which is below 0x80; values past
    // 0x10FFFF and UTF-16 surrogate values are rejected too.
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    multi = true;
    i += length;
  }
  return multi;
}

bool DecodeUtf16(std::string_view Bytes, bool BigEndian, std::wstring& Text) {
  // The copy takes the bytes as little-endian units, with wchar_t two bytes as on Windows; big
  // endian then swaps each unit, turning 0x4100 back into 0x0041.
  if (Bytes.size() % 2) return false;
  Text.resize(Bytes.size() / 2);
  if (!Text.empty()) std::memcpy(Text.data(), Bytes.data(), Bytes.size());
  if (BigEndian)
    for (wchar_t& c : Text) c = static_cast<wchar_t>(((c & 0xFF) << 8) | ((c >> 8) & 0xFF));
  return true;
}

bool DecodeCodePage(std::string_view Bytes, UINT CodePage, std::wstring& Text) {
  Text.clear();
  if (Bytes.empty()) return true;
  // UTF-8 has rules a byte can break; a single-byte code page takes every byte.
  const DWORD flags = CodePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
  // The first call, with no buffer, asks for the length in characters; the second call must fill
  // exactly that many.
  const int length = MultiByteToWideChar(CodePage, flags, Bytes.data(), static_cast<int>(Bytes.size()), nullptr, 0);
  if (length <= 0) return false;
  Text.resize(static_cast<size_t>(length));
  return MultiByteToWideChar(CodePage, flags, Bytes.data(), static_cast<int>(Bytes.size()), Text.data(), length) ==
         length;
}

// CR LF, LF and CR all become CR LF, as the edit control wants them.
void NormalizeLineBreaks(std::wstring& Text) {
  // Counts the breaks that grow by one character so the result is reserved once: "a\nb\r\nc\r" (7
  // characters) has two and becomes "a\r\nb\r\nc\r\n" (9).
  size_t lone = 0;
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == L'\r') {
      if (i + 1 < Text.size() && Text[i + 1] == L'\n')
        ++i;
      else
        ++lone;
    } else if (Text[i] == L'\n') {
      ++lone;
    }
  }
  // Text that already holds only CR LF is not copied.
  if (lone == 0) return;
  std::wstring result;
  result.reserve(Text.size() + lone);
  for (size_t i = 0; i < Text.size(); ++i) {
    const wchar_t c = Text[i];
    if (c == L'\r' || c == L'\n') {
      result += L"\r\n";
      if (c == L'\r' && i + 1 < Text.size() && Text[i + 1] == L'\n') ++i;
    } else {
      result += c;
    }
  }
  Text = std::move(result);
}

}  // namespace

DWORD ReadTextFileBytes(const std::wstring& FileName, std::string& Bytes) {
  // Cleared first, so every early return leaves Bytes empty.
  Bytes.clear();
  THandle file(CreateFileW(FileName.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return GetLastError();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size)) return GetLastError();
  if (size.QuadPart > kMaxTextFileSize) return ERROR_FILE_TOO_LARGE;
  Bytes.resize(static_cast<size_t>(size.QuadPart));
  size_t done = 0;
  while (done < Bytes.size()) {
    DWORD got = 0;
    // ReadFile takes a DWORD count, so the file is read in pieces of at most 1 GiB.
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(Bytes.size() - done, 1u << 30));
    if (!ReadFile(file.Get(), Bytes.data() + done, ask, &got, nullptr)) {
      const DWORD error = GetLastError();
      Bytes.clear();
      return error;
    }
    // A file that shrank while it was read: what is there is the text.
    if (got == 0) break;
    done += got;
  }
  Bytes.resize(done);
  return 0;
}

bool DecodeText(std::string_view Bytes, UINT CodePage, std::wstring& Text, TFileEncoding& Used) {
  Text.clear();
  // Used is filled before decoding, so it names the chosen encoding even when decoding fails.
  Used = {};
  if (CodePage == 0) {
    // With code page 0 only the UTF-16LE and UTF-8 marks are recognised; a UTF-16BE file needs
    // code page 1201 given.
    if (Bytes.starts_with(kUtf16LEBom)) {
      Used = {kUtf16LE, true};
    } else if (Bytes.starts_with(kUtf8Bom)) {
      Used = {CP_UTF8, true};
    } else {
      Used = {IsMultiByteUtf8(Bytes) ? static_cast<UINT>(CP_UTF8) : GetACP(), false};
    }
  } else {
    const std::string_view bom = BomOf(CodePage);
    // A given page skips only its own mark: UTF-8 bytes read with 1252 keep their mark as
    // characters of the text.
    Used = {CodePage, !bom.empty() && Bytes.starts_with(bom)};
  }
  if (Used.Bom) Bytes.remove_prefix(BomOf(Used.CodePage).size());
  bool ok = false;
  if (Used.CodePage == kUtf16LE || Used.CodePage == kUtf16BE) {
    ok = DecodeUtf16(Bytes, Used.CodePage == kUtf16BE, Text);
  } else {
    ok = DecodeCodePage(Bytes, Used.CodePage, Text);
  }
  if (!ok) {
    Text.clear();
    return false;
  }
  NormalizeLineBreaks(Text);
  return true;
}

std::string EncodeText(std::wstring_view Text, const TFileEncoding& Encoding) {
  // The mark goes first, so empty text gives just the mark, or nothing when there is no mark.
  std::string bytes(Encoding.Bom ? BomOf(Encoding.CodePage) : std::string_view());
  if (Text.empty()) return bytes;
  if (Encoding.CodePage == kUtf16LE || Encoding.CodePage == kUtf16BE) {
    const size_t start = bytes.size();
    bytes.resize(start + Text.size() * 2);
    std::memcpy(bytes.data() + start, Text.data(), Text.size() * 2);
    if (Encoding.CodePage == kUtf16BE)
      for (size_t i = start; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
  }
  const int length = WideCharToMultiByte(Encoding.CodePage, 0, Text.data(), static_cast<int>(Text.size()), nullptr, 0,
                                         nullptr, nullptr);
  if (length <= 0) return bytes;
  const size_t start = bytes.size();
  bytes.resize(start + static_cast<size_t>(length));
  WideCharToMultiByte(Encoding.CodePage, 0, Text.data(), static_cast<int>(Text.size()), bytes.data() + start, length,
                      nullptr, nullptr);
  return bytes;
}

void SaveTextFile(const std::wstring& FileName, std::wstring_view Text, const TFileEncoding& Encoding) {
  // ReplaceFileWithBytes returns 0 on success; any other value is the system error the message is
  // built from.
  if (const DWORD error = ReplaceFileWithBytes(FileName, EncodeText(Text, Encoding)))
    throw EWriteError(Format(dgettext(L"dialogs-svg", L"Error writing to \"%s\""), {FileName}) + L"\r\n" +
                      SysErrorMessage(error));
}

std::wstring CodePageName(UINT CodePage) {
  // 1200 is named without asking the system; any page GetCPInfoExW does not know gives an empty
  // name.
  if (CodePage == kUtf16LE) return L"1200 (UTF-16)";
  CPINFOEXW info{};
  if (!GetCPInfoExW(CodePage, 0, &info)) return {};
  return info.CodePageName;
}
