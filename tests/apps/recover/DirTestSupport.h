#pragma once
// What the whole-directory tests share: the recording port, and backup
// files with the times a case needs.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "apps/recover/RestorePort.h"
#include "files/FileUtils.h"
#include "tests/apps/recover/RecordingPort.h"
#include "tests/archive/ZipTestArchive.h"
#include "tests/support/TestSupport.h"

namespace dirtest {


// A folder of its own for each test.
inline std::wstring TestDir(const wchar_t* Group) {
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  return ziptest::CaseDir(Group, std::wstring(name.begin(), name.end()));
}

// A local date and time as a file's last-write time.
inline void SetLocalWriteTime(const std::wstring& Path, TDateTime Local) {
  ASSERT_EQ(SetFileWriteTime(Path, LocalDateTimeToFileTime(Local), false), 0u);
}

inline void WriteFileAt(const std::wstring& Path, const std::string& Data, TDateTime Local) {
  test::WriteBytes(Path, Data);
  SetLocalWriteTime(Path, Local);
}

inline TDateTime LocalWriteTime(const std::wstring& Path) {
  TDateTime dt = 0;
  FileTimeToLocalDateTime(GetFileWriteTime(Path), dt);
  return dt;
}

// The names in a folder (files and folders), sorted.
inline std::vector<std::wstring> Names(const std::wstring& Folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  const HANDLE h = FindFirstFileW((Folder + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    if (std::wstring(fd.cFileName) != L"." && std::wstring(fd.cFileName) != L"..") names.push_back(fd.cFileName);
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  std::sort(names.begin(), names.end());
  return names;
}

// A gz file written byte by byte, holding Data under StoredName.
inline std::string RawGz(const std::string& StoredName, const std::string& Data) {
  std::string s("\x1F\x8B\x08\x08\0\0\0\0\0\0", 10);
  s += StoredName + '\0' + ziptest::Deflate(Data);
  ziptest::Put32(s, Crc32(0, reinterpret_cast<const uint8_t*>(Data.data()), Data.size()));
  ziptest::Put32(s, static_cast<uint32_t>(Data.size()));
  return s;
}

}  // namespace dirtest
