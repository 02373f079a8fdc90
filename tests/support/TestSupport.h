#pragma once
// What the test programs share: the folders of the test run and the programs
// built beside them, all handed over by CTest through the environment.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test {

// An environment variable, or an empty text.
std::wstring Env(const wchar_t* name);

// A path of this Linux machine as Windows programs under Wine see it.
std::wstring WinePath(const std::wstring& unixPath);

// This test program's own scratch folder in the build tree, created on first use.
std::wstring OutputDir();

// The fake backup engine built with the tests.
std::wstring FakeEngine();

// Saves the Xvfb screen as screenshots/<name>.png in the build tree and
// returns that file's path, or an empty text when the screen could not be
// captured. The forms of this process on the screen pass the layout check
// first (tests/support/LayoutCheck.h); what it finds fails the test.
std::wstring SaveScreenshot(const std::wstring& name);

// Starts a program and waits for it (at most timeoutMs); its exit code, or
// -1 when it did not start or did not end in time (it is then terminated).
long RunAndWait(const std::wstring& commandLine, DWORD timeoutMs = 30000);

// Polls until Done holds, every 50 ms; false once TimeoutMs have passed
// without it.
bool WaitFor(const std::function<bool()>& Done, DWORD TimeoutMs = 20000);

// Reads a whole file as UTF-8 text; empty when it cannot be read.
std::wstring ReadUtf8File(const std::wstring& path);

// A file of OutputDir().
std::wstring OutputFile(const std::wstring& name);
bool Exists(const std::wstring& path);
// Writes a file anew with exactly these bytes (clearing a read-only
// attribute first); a failure fails the test.
void WriteBytes(const std::wstring& path, const std::string& bytes);
// The whole file's bytes, or "<missing>" when it cannot be opened.
std::string ReadBytes(const std::wstring& path);
// The SHA-256 of the bytes, in lower-case hexadecimal; of a file's bytes,
// or "missing" when there is no such file.
std::string Sha256Hex(const std::string& bytes);
std::string FileSha256(const std::wstring& path);
// Text as the bytes of a file: UTF-16 with its byte-order mark, or a code
// page without one (CP_UTF8 gives UTF-8 without a mark).
std::string Utf16Bytes(const std::wstring& text, bool bigEndian);
std::string CodePageBytes(const std::wstring& text, UINT codePage);

// Bytes of a fixed pseudo-random sequence: one seed, the same bytes every run.
std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed);
// The bytes of a text of hexadecimal digit pairs ("0aff": 0x0A 0xFF); an odd
// last digit is left out.
std::vector<uint8_t> FromHex(std::string_view hex);

// A date and time as the system's structures hold it (day of week left 0).
SYSTEMTIME SystemTimeOf(WORD Year, WORD Month, WORD Day, WORD Hour = 0, WORD Minute = 0, WORD Second = 0,
                        WORD Milliseconds = 0);

// Message-catalogue entries (original, translation), the originals sorted;
// the header entry has the empty original and comes first.
using TMoEntries = std::vector<std::pair<std::string, std::string>>;
// A .mo file as msgfmt lays it out (without hash table): header, the two
// tables, then the strings, each followed by a NUL.
std::string MoFile(const TMoEntries& entries, bool bigEndian = false);
// Stores a number in a .mo file's byte order.
void PutMoWord(std::string& bytes, size_t pos, uint32_t value, bool bigEndian = false);

}  // namespace test
