/*
 * Checks that FindFirstDataStream either returns the file's one unnamed stream with its four
 * bytes, or fails with an invalid handle and the stale name cleared; a missing file must fail in
 * that same way.
 */
#include "files/DataStreams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

TEST(DataStreams, SearchReportsFailureWithoutAHandle) {
  // Wine keeps no alternate streams; Windows lists at least "::$DATA".
  const std::wstring file = test::OutputDir() + L"\\streams.txt";
  std::ofstream(std::filesystem::path(file)) << "data";
  TWin32FindStream stream;
  stream.Name = L"stale";
  DWORD result = FindFirstDataStream(file, stream);
  if (result == 0) {
    EXPECT_EQ(stream.Name, L"::$DATA");
    EXPECT_EQ(stream.Size, 4);
    // A nonzero result means no stream follows the unnamed one.
    EXPECT_NE(FindNextDataStream(stream), 0u);
    FindClose(stream.FindHandle);
  } else {
    EXPECT_EQ(stream.FindHandle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(stream.Name, L"");
  }
  EXPECT_NE(FindFirstDataStream(test::OutputDir() + L"\\missing.txt", stream), 0u);
  EXPECT_EQ(stream.FindHandle, INVALID_HANDLE_VALUE);
}

}  // namespace
