/*
 * Shared groundwork of the test programs: environment values, the scratch folder and its files,
 * starting a program or polling a condition, and exact file bytes with their SHA-256. It also
 * builds input bytes for tests: UTF-16 or code-page text, seeded random bytes, hex pairs, and .mo
 * catalogues that MoFile lays out through PutMoWord. No state is kept between calls; OutputDir
 * reads the environment and creates its folders on every call, OutputFile included.
 */
#include "tests/support/TestSupport.h"

// After windows.h (through the header above), whose types it uses.
#include <bcrypt.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <gtest/gtest.h>

#include "platform/TextCodec.h"
#include "tests/support/LayoutCheck.h"
#include "tools/driver/ScreenCapture.h"

namespace test {

// The first call returns the size with the NUL and the second the length without it, so the resize
// drops the NUL; a size of 0 gives empty text.
std::wstring Env(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return {};
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

std::wstring WinePath(const std::wstring& unixPath) {
  // Only an absolute Unix path changes: "/tmp/a" becomes "Z:\tmp\a"; an empty or relative path
  // comes back as given.
  if (unixPath.empty() || unixPath[0] != L'/') return unixPath;
  std::wstring path = L"Z:" + unixPath;
  for (auto& c : path)
    if (c == L'/') c = L'\\';
  return path;
}

std::wstring OutputDir() {
  std::wstring dir = Env(L"CORVANE_TEST_OUT");
  if (dir.empty()) {
    wchar_t temp[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    dir = std::wstring(temp, n) + L"corvane-test";
  }
  // Create every missing level.
  for (size_t pos = dir.find(L'\\', 3);; pos = dir.find(L'\\', pos + 1)) {
    // The search starts at index 3, past a root such as "C:\", so "Z:\tmp\corvane-test" creates
    // "Z:\tmp" and then the whole path once pos reaches npos; for a level that already exists the
    // call just fails, and that is ignored.
    CreateDirectoryW(dir.substr(0, pos).c_str(), nullptr);
    if (pos == std::wstring::npos) break;
  }
  return dir;
}

std::wstring FakeEngine() { return Env(L"CORVANE_FAKE_ENGINE"); }

long RunAndWait(const std::wstring& commandLine, DWORD timeoutMs) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // CreateProcessW may write into its command line, so it gets a writable copy.
  std::wstring cmd = commandLine;
  if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  CloseHandle(pi.hThread);
  long result = -1;
  if (WaitForSingleObject(pi.hProcess, timeoutMs) == WAIT_OBJECT_0) {
    DWORD code = 0;
    if (GetExitCodeProcess(pi.hProcess, &code)) result = static_cast<long>(code);
  } else {
    // A process still running at the timeout is ended here and gives -1.
    TerminateProcess(pi.hProcess, 1);
  }
  CloseHandle(pi.hProcess);
  return result;
}

bool WaitFor(const std::function<bool()>& Done, DWORD TimeoutMs) {
  const ULONGLONG end = GetTickCount64() + TimeoutMs;
  // Done is tried before the clock, so a condition that already holds returns true even with a
  // zero timeout.
  while (!Done()) {
    if (GetTickCount64() >= end) return false;
    Sleep(50);
  }
  return true;
}

// Every picture of our forms is also a look at their layout.
std::wstring SaveScreenshot(const std::wstring& name) {
  ExpectSoundLayouts(name);
  return SaveScreenPicture(name);
}

std::wstring ReadUtf8File(const std::wstring& path) {
  // Binary mode keeps the CR LF ends that Lines splits on.
  std::ifstream in(std::filesystem::path(path), std::ios::binary);
  if (!in) return {};
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return FromUtf8(bytes);
}

std::wstring OutputFile(const std::wstring& name) { return OutputDir() + L"\\" + name; }

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteBytes(const std::wstring& path, const std::string& bytes) {
  // Clearing the attributes lets CREATE_ALWAYS replace a read-only file.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << testing::PrintToString(path);
  DWORD written = 0;
  const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  ASSERT_TRUE(ok && written == bytes.size()) << testing::PrintToString(path);
}

std::string ReadBytes(const std::wstring& path) {
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  // Sharing read and write lets a file the program still holds open be read; the "<missing>"
  // marker keeps a file that cannot be opened apart from an empty one.
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  std::string bytes;
  char buf[65536];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
  CloseHandle(h);
  return bytes;
}

std::string Sha256Hex(const std::string& bytes) {
  unsigned char hash[32]{};
  BCRYPT_ALG_HANDLE sha = nullptr;
  // A failed open gives "no SHA-256" instead of a digest; otherwise each byte becomes two
  // lower-case digits, high nibble first, so 0xA5 gives "a5".
  if (BCryptOpenAlgorithmProvider(&sha, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) return "no SHA-256";
  BCryptHash(sha, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
             static_cast<ULONG>(bytes.size()), hash, sizeof hash);
  BCryptCloseAlgorithmProvider(sha, 0);
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char b : hash) text += {digits[b >> 4], digits[b & 15]};
  return text;
}

std::string FileSha256(const std::wstring& path) {
  // Existence is checked first, so a missing file gives "missing" and not the hash of ReadBytes'
  // "<missing>" marker.
  return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES ? "missing" : Sha256Hex(ReadBytes(path));
}

std::string Utf16Bytes(const std::wstring& text, bool bigEndian) {
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (wchar_t c : text) {
    // Each UTF-16 unit becomes its low and high byte: L"A" gives FF FE 41 00, or FE FF 00 41
    // big-endian.
    const char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>(c >> 8);
    bytes += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return bytes;
}

std::vector<uint8_t> RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 gen(seed);
  std::vector<uint8_t> b(n);
  for (auto& x : b) x = static_cast<uint8_t>(gen());
  return b;
}

std::vector<uint8_t> FromHex(std::string_view hex) {
  std::vector<uint8_t> b;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    b.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  return b;
}

std::string CodePageBytes(const std::wstring& text, UINT codePage) {
  // Four bytes per UTF-16 unit are more than UTF-8 needs; the resize keeps what was written, and a
  // failed conversion returns 0 and so gives empty bytes.
  std::string bytes(text.size() * 4, '\0');
  bytes.resize(WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                                   static_cast<int>(bytes.size()), nullptr, nullptr));
  return bytes;
}

SYSTEMTIME SystemTimeOf(WORD Year, WORD Month, WORD Day, WORD Hour, WORD Minute, WORD Second, WORD Milliseconds) {
  SYSTEMTIME st{};
  st.wYear = Year;
  st.wMonth = Month;
  st.wDay = Day;
  st.wHour = Hour;
  st.wMinute = Minute;
  st.wSecond = Second;
  st.wMilliseconds = Milliseconds;
  return st;
}

void PutMoWord(std::string& bytes, size_t pos, uint32_t value, bool bigEndian) {
  for (int i = 0; i < 4; ++i) {
    // Big-endian shifts by 24, 16, 8, 0: 0x01020304 becomes 01 02 03 04, and little-endian 04 03
    // 02 01.
    const int shift = bigEndian ? 24 - 8 * i : 8 * i;
    bytes[pos + static_cast<size_t>(i)] = static_cast<char>((value >> shift) & 0xFF);
  }
}

std::string MoFile(const TMoEntries& entries, bool bigEndian) {
  const size_t n = entries.size();
  // A 28-byte header of seven words, then two tables of n entries of 8 bytes each, a length and an
  // offset.
  std::string bytes(28 + 16 * n, '\0');
  PutMoWord(bytes, 0, 0x950412DEu, bigEndian);
  PutMoWord(bytes, 4, 0, bigEndian);
  PutMoWord(bytes, 8, static_cast<uint32_t>(n), bigEndian);
  PutMoWord(bytes, 12, 28, bigEndian);
  // The translations' table follows the n entries of the originals: with n = 2 the tables start at
  // 28 and 44, and the strings at 60.
  PutMoWord(bytes, 16, static_cast<uint32_t>(28 + 8 * n), bigEndian);
  PutMoWord(bytes, 20, 0, bigEndian);
  PutMoWord(bytes, 24, static_cast<uint32_t>(bytes.size()), bigEndian);
  auto add = [&](size_t entry, const std::string& s) {
    // The length leaves out the trailing NUL; the offset is where the string is about to be
    // appended.
    PutMoWord(bytes, entry, static_cast<uint32_t>(s.size()), bigEndian);
    PutMoWord(bytes, entry + 4, static_cast<uint32_t>(bytes.size()), bigEndian);
    bytes += s;
    bytes += '\0';
  };
  // All originals come first, then all translations, each in the order given.
  for (size_t i = 0; i < n; ++i) add(28 + 8 * i, entries[i].first);
  for (size_t i = 0; i < n; ++i) add(28 + 8 * n + 8 * i, entries[i].second);
  return bytes;
}

}  // namespace test
