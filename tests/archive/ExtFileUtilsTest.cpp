/*
 * Checks that GetFileData fills a TFileData from an existing file: the name without its path, a
 * cleared FullPath, the size, the write time and the attributes. For a missing file it returns
 * false, yet still sets the name, a size of 0, the archive attribute alone and invalid timestamps.
 */
#include "archive/ExtFileUtils.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"

namespace {

using test::OutputFile;

TEST(FileInfo, GetFileData) {
  const std::wstring file = OutputFile(L"data.bin");
  test::WriteBytes(file, "12345");
  const SYSTEMTIME st = test::SystemTimeOf(2022, 1, 2);
  FILETIME written{};
  SystemTimeToFileTime(&st, &written);
  // A return of 0 means the write time was set.
  ASSERT_EQ(SetFileWriteTime(file, written, false), 0u);
  TFileData data;
  data.FullPath = L"stale";
  ASSERT_TRUE(GetFileData(file, data));
  EXPECT_EQ(data.FileName, L"data.bin");
  EXPECT_EQ(data.FullPath, L"");
  EXPECT_EQ(data.FileSize, 5);
  EXPECT_TRUE(data.TimeStamps.Valid);
  EXPECT_EQ(CompareFileTime(&data.TimeStamps.LastWriteTime, &written), 0);
  EXPECT_EQ(data.FileAttr, GetFileAttributesW(file.c_str()));

  EXPECT_FALSE(GetFileData(OutputFile(L"missing.bin"), data));
  EXPECT_EQ(data.FileName, L"missing.bin");
  EXPECT_EQ(data.FileSize, 0);
  EXPECT_EQ(data.FileAttr, static_cast<uint32_t>(FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_FALSE(data.TimeStamps.Valid);
}

}  // namespace
