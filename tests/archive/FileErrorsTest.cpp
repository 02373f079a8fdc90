#include "archive/FileErrors.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "archive/ExtFileTools.h"
#include "foundation/ExtSysUtils.h"
#include "platform/SysUtils.h"

namespace {

// The reason texts as the user sees them; a slip in one of them would show
// up in every run log that reports the reason.
TEST(FileErrors, EveryReasonHasItsText) {
  const struct {
    int Reason;
    const wchar_t* Text;
  } cases[] = {
      {1, L"Could not create file"},
      {2, L"Could not open file"},
      {3, L"Could not close file"},
      {4, L"Could not read from file"},
      {5, L"Could not write to file"},
      {6, L"Attributes could not be set"},
      {7, L"Low disk space"},
      {8, L"Illegal file header"},
      {9, L"Corrupt file"},
      {10, L"Encryption failed"},
      {11, L"Decryption failed"},
      {12, L"Verification failed"},
      {13, L"Path too long"},
      {14, L"File not found"},
      {15, L"Timestamp could not be set"},
      {16, L"Error copying document summary"},
      {17, L"Timeout error on copying file"},
      {18, L"Undefined stream"},
      {19, L"Permissions could not be copied"},
      {20, L"File already exists"},
      {21, L"Size mismatch"},
      {22, L"Could not open destination file for verification"},
      {23, L"Could not create directory"},
      {24, L"Could not read from FTP"},
      {25, L"Could not write to FTP"},
      {26, L"Could not connect to FTP server"},
      {27, L"FTP connection was closed by server"},
      {28, L"Could not open FTP data connection"},
      {29, L"Timeout error on copying file via FTP"},
      {30, L"Different content"},
      {31, L"Error creating new zip segment"},
      {32, L"Illegal zip signature"},
      {33, L"Could not extract file"},
      {34, L"Unsupported file format"},
      {35, L"Could not rename temporary file"},
      {36, L"Error reading next zip segment"},
      {37, L"Error copying alternate data streams"},
      {38, L"Error deleting file"},
      {39, L"Error renaming file"},
      {40, L"Invalid zip format"},
      {128, L"Terminated by user"},
  };
  std::set<std::wstring> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Reason);
    EXPECT_EQ(FileErrorText(c.Reason), c.Text);
    seen.insert(c.Text);
  }
  EXPECT_EQ(seen.size(), std::size(cases));
}

TEST(FileErrors, SeverityReasonFileAndClassMakeOneLine) {
  const struct {
    int Code;
    const wchar_t* FileName;
    const wchar_t* Detail;
    const wchar_t* Expected;
  } cases[] = {
      {0x1104, L"", L"", L"Error - Could not read from file (-> Copy)"},
      {0x320F, L"", L"", L"Warning - Timestamp could not be set (-> gunzip)"},
      {0x4304, L"", L"", L"Error(2) - Could not read from file (-> Zip)"},
      {0x6080, L"", L"", L"Terminated by user (-> Encrypt)"},
      {0x110B, L"a.gze", L"", L"Error - Decryption failed: \"a.gze\" (-> Copy)"},
      {0x110B, L"a.gze", L"Wrong password", L"Error - Decryption failed: \"a.gze\" (Wrong password) (-> Copy)"},
      {0x10B, L"a.gze", L"Wrong password", L"Error - Decryption failed: \"a.gze\" (Wrong password)"},
      {0x10B, L"a.gze", L"", L"Error - Decryption failed: \"a.gze\""},
      // Without a file name the detail has no place in the line.
      {0x2101, L"", L"Access denied", L"Error - Could not create file (-> gzip)"},
      {0x127, L"", L"", L"Error - Error renaming file"},
      {0x129, L"", L"", L"Error - Unknown error code ($00000129)"},
      {0x5000 | 0x101, L"", L"", L"Error - Could not create file (-> Unzip)"},
      {0x7000 | 0x105, L"", L"", L"Error - Could not write to file (-> Decrypt)"},
      // A class outside the table and a severity outside it give no text.
      {0x8104, L"", L"", L"Error - Could not read from file"},
      {0x404, L"", L"", L"Could not read from file"},
      {8, L"", L"", L"Illegal file header"},
      // File names and details are taken as they are, "%" included.
      {0x3104, L"100% %s.gz", L"%d", L"Error - Could not read from file: \"100% %s.gz\" (%d) (-> gunzip)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Code);
    EXPECT_EQ(FileErrorText(c.Code, c.FileName, c.Detail), c.Expected);
  }
}

// A code that reports a failure must never read as the system's "completed
// successfully": only the code 0 gets that text.
TEST(FileErrors, OnlySuccessReadsAsSuccess) {
  EXPECT_EQ(FileErrorText(0), SysErrorMessage(0));
  EXPECT_FALSE(SysErrorMessage(0).empty());
  EXPECT_EQ(FileErrorText(0x2100), L"Error - Unknown error code ($00002100) (-> gzip)");
  EXPECT_EQ(FileErrorText(0x1000, L"x"), L"Unknown error code ($00001000): \"x\" (-> Copy)");
  EXPECT_EQ(FileErrorText(-1), L"Unknown error code ($ffffffff)");
}

TEST(SysErrorText, SystemTextWithTheCode) {
  const std::wstring text = SysErrorText(5);
  EXPECT_EQ(text, L"System error: " + SystemErrorMessage(5));
  EXPECT_EQ(text.substr(text.size() - 13), L" (0x00000005)");
  EXPECT_NE(text.find(SysErrorMessage(5)), std::wstring::npos);

  SetLastError(ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(LastSysErrorText(), SysErrorText(ERROR_PATH_NOT_FOUND));
}

}  // namespace
