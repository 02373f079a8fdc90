#include "platform/Classes.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/TestSupport.h"

namespace {

TEST(MemoryStream, SeeksReadsAndGrows) {
  TMemoryStream s;
  s.WriteBuffer("abcdef", 6);
  EXPECT_EQ(s.Size(), 6);
  EXPECT_EQ(s.Seek(-2, soEnd), 4);
  char two[2];
  s.ReadBuffer(two, 2);
  EXPECT_EQ(std::string(two, 2), "ef");
  EXPECT_EQ(s.Read(two, 2), 0);  // at the end
  EXPECT_THROW(s.ReadBuffer(two, 1), EReadError);
  EXPECT_THROW(s.Seek(-1, soBeginning), EStreamError);
  s.SetPosition(8);  // past the end: a write fills the gap with zeros
  s.WriteBuffer("x", 1);
  EXPECT_EQ(s.Size(), 9);
  EXPECT_EQ(s.Data()[6], 0);
  s.SetSize(3);
  EXPECT_EQ(s.Position(), 3);
}

TEST(FileStream, CreatesReadsAndReportsFailures) {
  const std::wstring path = test::OutputFile(L"stream.bin");
  {
    TFileStream f(path, fmCreate);
    f.WriteBuffer("0123456789", 10);
    EXPECT_EQ(f.Size(), 10);
  }
  {
    TFileStream f(path, fmOpenRead | fmShareDenyWrite);
    f.SetPosition(7);
    char three[3];
    f.ReadBuffer(three, 3);
    EXPECT_EQ(std::string(three, 3), "789");
    EXPECT_THROW(f.ReadBuffer(three, 1), EReadError);
    // A second writer is refused while this reader denies writing.
    EXPECT_THROW(TFileStream(path, fmOpenWrite), EFOpenError);
    TMemoryStream copy;
    EXPECT_EQ(copy.CopyFrom(f, 0), 10);
    EXPECT_EQ(std::string(copy.Data().begin(), copy.Data().end()), "0123456789");
  }
  EXPECT_THROW(TFileStream(test::OutputFile(L"missing\\x.bin"), fmOpenRead), EFOpenError);
  EXPECT_THROW(TFileStream(test::OutputFile(L"missing\\x.bin"), fmCreate), EFCreateError);
}

}  // namespace
