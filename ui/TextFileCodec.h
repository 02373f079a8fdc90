#pragma once
// Text files as the viewer reads and writes them: the bytes of a file read
// whole (up to 2 GiB - 1), their encoding detected or given by a code page,
// and the text written back in the encoding it was read in (code page and
// byte-order mark) through a temporary file that replaces the file only
// when it is complete.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

// Where a text came from: its code page (1200 and 1201 for UTF-16 little
// and big endian, 65001 for UTF-8) and whether it began with a byte-order mark.
struct TFileEncoding {
  UINT CodePage = CP_ACP;
  bool Bom = false;
};

// The largest file the viewer loads.
constexpr int64_t kMaxTextFileSize = 0x7FFFFFFF;

// Reads the whole file, shared with writers. 0, or the system's error code
// (ERROR_FILE_TOO_LARGE above kMaxTextFileSize); Bytes is then empty.
DWORD ReadTextFileBytes(const std::wstring& FileName, std::string& Bytes);

// The text of the bytes. CodePage 0 detects it: a UTF-16LE or UTF-8
// byte-order mark, else UTF-8 when the bytes are valid UTF-8 with at least
// one multi-byte sequence, else the system's ANSI code page. Any other code
// page is used as given, skipping a byte-order mark of exactly that
// encoding. False when the bytes are no valid text of a code page that has
// rules (UTF-8, UTF-16): Text is then empty. Line breaks come out as CR LF,
// whether the file has CR LF, LF or CR.
bool DecodeText(std::string_view Bytes, UINT CodePage, std::wstring& Text, TFileEncoding& Used);

// The bytes of the text in the encoding, with its byte-order mark when it had one.
std::string EncodeText(std::wstring_view Text, const TFileEncoding& Encoding);

// Writes the text in the encoding to a temporary file beside FileName,
// which then replaces it. Raises EWriteError with the system's reason; the
// file is then as it was.
void SaveTextFile(const std::wstring& FileName, std::wstring_view Text, const TFileEncoding& Encoding);

// What the status bar shows for a code page: "1200 (UTF-16)", else the
// system's name of the code page, or empty for one it does not know.
std::wstring CodePageName(UINT CodePage);
