#pragma once
// The floor a restore of many files is measured against: a bare Win32 loop
// that does per file only what a safe restore must do. It reads the source,
// writes a temporary file beside the destination, sets the source's times
// on it, closes it, renames it over the destination and sets the
// attributes. No thread, no progress, no checks beyond the calls' results.
// The benchmarks run it over the tree their restore just wrote, so both
// handle the same number of files of the same sizes, in the same run.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tools/BenchClock.h"

struct TBareRun {
  bool Ok = true;
  int Files = 0;
  int64_t Bytes = 0;
  double Seconds = 0;
};

namespace BareRestoreDetail {

constexpr DWORD BufferSize = 0x80000;

inline bool CopyOne(const std::wstring& From, const std::wstring& To, const std::wstring& Temp, uint8_t* Buffer,
                    int64_t& Bytes) {
  const HANDLE in = CreateFileW(From.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (in == INVALID_HANDLE_VALUE) return false;
  // Times and attributes in the cheapest call there is.
  FILE_BASIC_INFO info{};
  bool ok = GetFileInformationByHandleEx(in, FileBasicInfo, &info, sizeof info) != 0;
  const HANDLE out =
      ok ? CreateFileW(Temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)
         : INVALID_HANDLE_VALUE;
  ok = ok && out != INVALID_HANDLE_VALUE;
  for (DWORD n = 0; ok;) {
    ok = ReadFile(in, Buffer, BufferSize, &n, nullptr) != 0;
    if (!ok || n == 0) break;
    DWORD written = 0;
    ok = WriteFile(out, Buffer, n, &written, nullptr) && written == n;
    Bytes += n;
  }
  FILE_BASIC_INFO times = info;
  times.FileAttributes = 0;  // unchanged here: set after the rename
  ok = ok && SetFileInformationByHandle(out, FileBasicInfo, &times, sizeof times);
  if (out != INVALID_HANDLE_VALUE) ok = CloseHandle(out) && ok;
  CloseHandle(in);
  ok = ok && MoveFileExW(Temp.c_str(), To.c_str(), MOVEFILE_REPLACE_EXISTING);
  return ok && SetFileAttributesW(To.c_str(), info.FileAttributes);
}

inline void CopyTree(const std::wstring& From, const std::wstring& To, uint8_t* Buffer, TBareRun& Run) {
  CreateDirectoryW(To.c_str(), nullptr);
  std::vector<std::wstring> folders;
  WIN32_FIND_DATAW fd;
  const HANDLE find = FindFirstFileW((From + L"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      folders.push_back(name);
    } else if (CopyOne(From + name, To + name, To + L"~bare.tmp", Buffer, Run.Bytes)) {
      ++Run.Files;
    } else {
      Run.Ok = false;
    }
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  for (const std::wstring& name : folders) CopyTree(From + name + L"\\", To + name + L"\\", Buffer, Run);
}

}  // namespace BareRestoreDetail

// Every file below From into the same relative path below To (both full
// folder paths with a trailing delimiter; To should be empty), timed.
inline TBareRun BareRestoreTree(const std::wstring& From, const std::wstring& To) {
  TBareRun run;
  const auto buffer = std::make_unique<uint8_t[]>(BareRestoreDetail::BufferSize);
  const double start = Now();
  BareRestoreDetail::CopyTree(From, To, buffer.get(), run);
  run.Seconds = Now() - start;
  return run;
}

// "bare: ..." with the loop's median, then ours beside it per file and the
// ratio, both medians of the same run.
inline void PrintBareRatio(int Files, double Ours, int BareFiles, int64_t BareBytes, double Bare) {
  const auto perFile = [](double Seconds, int Count) { return Count > 0 ? Seconds * 1000.0 / Count : 0.0; };
  std::printf("bare: %d files, %lld bytes, %.3f s\n", BareFiles, static_cast<long long>(BareBytes), Bare);
  std::printf("per file: ours %.3f ms, bare loop %.3f ms, ratio %.2f\n", perFile(Ours, Files), perFile(Bare, BareFiles),
              perFile(Bare, BareFiles) > 0 ? perFile(Ours, Files) / perFile(Bare, BareFiles) : 0.0);
}
