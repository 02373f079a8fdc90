#pragma once
// What the zip page's tests share: the recording port, archives written by our
// writer from files made on the spot, and the time stamps of entries.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "apps/recover/RestorePort.h"
#include "archive/ZipWrite.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/PathUtils.h"
#include "tests/apps/recover/RecordingPort.h"
#include "tests/archive/ZipTestArchive.h"
#include "tests/support/TestSupport.h"

namespace ziptest {


// A local DOS date-time of 2026-03-01 at Hour:Minute.
inline uint32_t DosTime(int Hour, int Minute = 0) {
  return (static_cast<uint32_t>(2026 - 1980) << 25) | (3u << 21) | (1u << 16) | (static_cast<uint32_t>(Hour) << 11) |
         (static_cast<uint32_t>(Minute) << 5);
}

// Sets the time of entry Index in the central directory of a built archive.
inline void SetEntryTime(TBuilt& Built, size_t Index, uint32_t Time) {
  Patch32(Built.Bytes, Built.Central[Index] + 12, Time);
}

// A file made for the writer: its name below the base folder and its data.
struct TSourceFile {
  std::wstring Name;  // "sub\\file.txt"; a trailing "\\" makes a folder entry
  std::string Data;
  bool Store = false;
};

// Writes Archive with our writer from files made under Base (which is
// created): AES with KeyMode when Secret is given, names encrypted when
// EncNames, split into segments of Split bytes when not 0.
inline void WriteOurZip(const std::wstring& Archive, const std::wstring& Base, const std::vector<TSourceFile>& Files,
                        const std::string& Secret = {}, int KeyMode = 0, bool EncNames = false, int64_t Split = 0) {
  ASSERT_TRUE(XlForceDirectories(Base));
  TZipWrite zip(Archive, Base, Split, Secret, KeyMode, 0);
  zip.SetEncryptNames(EncNames);
  for (const TSourceFile& file : Files) {
    const std::wstring path = AddPathDelimiter(Base) + file.Name;
    if (!file.Name.empty() && file.Name.back() == L'\\') {
      ASSERT_TRUE(XlForceDirectories(path));
      zip.AddDir(path.substr(0, path.size() - 1));
      continue;
    }
    ASSERT_TRUE(XlForceDirectories(ExtractFilePath(path)));
    test::WriteBytes(path, file.Data);
    zip.AddFile(path, !file.Store);
  }
  zip.WriteDirectory();
}

// The files below Dir (relative names, "\\" between folders) with their
// SHA-256; folders as "name\\" with an empty hash.
inline std::vector<std::pair<std::wstring, std::string>> TreeOf(const std::wstring& Dir, const std::wstring& Sub = {}) {
  std::vector<std::pair<std::wstring, std::string>> found;
  for (const std::wstring& name : FilesIn(Dir + Sub)) {
    const std::wstring rel = Sub + name;
    if (XlDirectoryExists(Dir + rel, false)) {
      found.push_back({rel + L"\\", {}});
      for (auto& item : TreeOf(Dir, rel + L"\\")) found.push_back(item);
    } else {
      found.push_back({rel, test::FileSha256(Dir + rel)});
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace ziptest
