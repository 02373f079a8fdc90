/*
 * Checks the reason texts and the one-line messages built from result codes. ResultCode packs the
 * reason into the low byte, the severity into bits 8 to 11 and the operation class into bits 12 to
 * 15. For example, sevError, rsReadFile and opCopy give 0x1104. FileErrorText unpacks such a code
 * into severity, reason text, quoted file name with detail, and class. The system error texts
 * wrapped with their code are covered too.
 */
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
// up in every run log that reports the reason. The numbers are the ones run
// logs hold and callers compare: a reason never changes its number.
TEST(FileErrors, EveryReasonHasItsText) {
  const struct {
    TResultReason Reason;
    int Number;
    const wchar_t* Text;
  } cases[] = {
      {rsCreateFile, 1, L"Could not create file"},
      {rsOpenFile, 2, L"Could not open file"},
      {rsCloseFile, 3, L"Could not close file"},
      {rsReadFile, 4, L"Could not read from file"},
      {rsWriteFile, 5, L"Could not write to file"},
      {rsSetAttributes, 6, L"Attributes could not be set"},
      {rsLowDiskSpace, 7, L"Low disk space"},
      {rsIllegalHeader, 8, L"Illegal file header"},
      {rsCorruptFile, 9, L"Corrupt file"},
      {rsEncryptionFailed, 10, L"Encryption failed"},
      {rsDecryptionFailed, 11, L"Decryption failed"},
      {rsVerifyFailed, 12, L"Verification failed"},
      {rsPathTooLong, 13, L"Path too long"},
      {rsFileNotFound, 14, L"File not found"},
      {rsSetTimestamp, 15, L"Timestamp could not be set"},
      {rsCopySummary, 16, L"Error copying document summary"},
      {rsCopyTimeout, 17, L"Timeout error on copying file"},
      {rsUndefinedStream, 18, L"Undefined stream"},
      {rsCopyPermissions, 19, L"Permissions could not be copied"},
      {rsFileExists, 20, L"File already exists"},
      {rsSizeMismatch, 21, L"Size mismatch"},
      {rsOpenVerifyDest, 22, L"Could not open destination file for verification"},
      {rsCreateDirectory, 23, L"Could not create directory"},
      {rsFtpRead, 24, L"Could not read from FTP"},
      {rsFtpWrite, 25, L"Could not write to FTP"},
      {rsFtpConnect, 26, L"Could not connect to FTP server"},
      {rsFtpClosed, 27, L"FTP connection was closed by server"},
      {rsFtpDataConnection, 28, L"Could not open FTP data connection"},
      {rsFtpTimeout, 29, L"Timeout error on copying file via FTP"},
      {rsDifferentContent, 30, L"Different content"},
      {rsNewZipSegment, 31, L"Error creating new zip segment"},
      {rsIllegalZipSignature, 32, L"Illegal zip signature"},
      {rsExtractFile, 33, L"Could not extract file"},
      {rsUnsupportedFormat, 34, L"Unsupported file format"},
      {rsRenameTempFile, 35, L"Could not rename temporary file"},
      {rsNextZipSegment, 36, L"Error reading next zip segment"},
      {rsCopyAltStreams, 37, L"Error copying alternate data streams"},
      {rsDeleteFile, 38, L"Error deleting file"},
      {rsRenameFile, 39, L"Error renaming file"},
      {rsInvalidZipFormat, 40, L"Invalid zip format"},
      {rsUserBreak, 128, L"Terminated by user"},
  };
  // seen catches two reasons that share one text.
  std::set<std::wstring> seen;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Number);
    EXPECT_EQ(static_cast<int>(c.Reason), c.Number);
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
      {ResultCode(sevError, rsReadFile, opCopy), L"", L"", L"Error - Could not read from file (-> Copy)"},
      {ResultCode(sevWarning, rsSetTimestamp, opGunzip), L"", L"", L"Warning - Timestamp could not be set (-> gunzip)"},
      {ResultCode(sevError2, rsReadFile, opZip), L"", L"", L"Error(2) - Could not read from file (-> Zip)"},
      {ResultCode(sevNone, rsUserBreak, opEncrypt), L"", L"", L"Terminated by user (-> Encrypt)"},
      {ResultCode(sevError, rsDecryptionFailed, opCopy), L"a.gze", L"",
       L"Error - Decryption failed: \"a.gze\" (-> Copy)"},
      {ResultCode(sevError, rsDecryptionFailed, opCopy), L"a.gze", L"Wrong password",
       L"Error - Decryption failed: \"a.gze\" (Wrong password) (-> Copy)"},
      {ResultCode(sevError, rsDecryptionFailed), L"a.gze", L"Wrong password",
       L"Error - Decryption failed: \"a.gze\" (Wrong password)"},
      {ResultCode(sevError, rsDecryptionFailed), L"a.gze", L"", L"Error - Decryption failed: \"a.gze\""},
      // Without a file name the detail has no place in the line.
      {ResultCode(sevError, rsCreateFile, opGzip), L"", L"Access denied", L"Error - Could not create file (-> gzip)"},
      {ResultCode(sevError, rsRenameFile), L"", L"", L"Error - Error renaming file"},
      {ResultCode(sevError, static_cast<TResultReason>(41)), L"", L"", L"Error - Unknown error code ($00000129)"},
      {ResultCode(sevError, rsCreateFile, opUnzip), L"", L"", L"Error - Could not create file (-> Unzip)"},
      {ResultCode(sevError, rsWriteFile, opDecrypt), L"", L"", L"Error - Could not write to file (-> Decrypt)"},
      // A class outside the table and a severity outside it give no text.
      {0x8000 | ResultCode(sevError, rsReadFile), L"", L"", L"Error - Could not read from file"},
      {0x400 | rsReadFile, L"", L"", L"Could not read from file"},
      {rsIllegalHeader, L"", L"", L"Illegal file header"},
      // File names and details are taken as they are, "%" included.
      {ResultCode(sevError, rsReadFile, opGunzip), L"100% %s.gz", L"%d",
       L"Error - Could not read from file: \"100% %s.gz\" (%d) (-> gunzip)"},
  };
  // The line reads as Severity - Reason: "file" (detail) (-> Class). sevNone drops the severity
  // prefix, a code with no class drops the arrow part, and 41 with sevError shows as 0x129.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Code);
    EXPECT_EQ(FileErrorText(c.Code, c.FileName, c.Detail), c.Expected);
  }
}

// An unknown reason shows the whole code: every operation class and
// severity keeps the number that run logs hold.
TEST(FileErrors, UnknownReasonShowsTheWholeCode) {
  // An unknown reason shows $ and 8 lowercase hex digits of the whole code. For example, sevError2
  // with opGunzip gives 0x3300.
  const struct {
    int Code;
    const wchar_t* Expected;
  } cases[] = {
      {ResultCode(sevError, rsNone, opCopy), L"Error - Unknown error code ($00001100) (-> Copy)"},
      {ResultCode(sevWarning, rsNone, opGzip), L"Warning - Unknown error code ($00002200) (-> gzip)"},
      {ResultCode(sevError2, rsNone, opGunzip), L"Error(2) - Unknown error code ($00003300) (-> gunzip)"},
      {ResultCode(sevError, rsNone, opZip), L"Error - Unknown error code ($00004100) (-> Zip)"},
      {ResultCode(sevWarning, rsNone, opUnzip), L"Warning - Unknown error code ($00005200) (-> Unzip)"},
      {ResultCode(sevError2, rsNone, opEncrypt), L"Error(2) - Unknown error code ($00006300) (-> Encrypt)"},
      {ResultCode(sevNone, rsNone, opDecrypt), L"Unknown error code ($00007000) (-> Decrypt)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.Code);
    EXPECT_EQ(FileErrorText(c.Code), c.Expected);
  }
}

// A code that reports a failure must never read as the system's "completed
// successfully": only the code 0 gets that text.
TEST(FileErrors, OnlySuccessReadsAsSuccess) {
  // Code 0 takes the system's own text for error 0.
  EXPECT_EQ(FileErrorText(0), SysErrorMessage(0));
  EXPECT_FALSE(SysErrorMessage(0).empty());
  // A failure severity with no reason still gets the unknown-code text, never the success text.
  EXPECT_EQ(FileErrorText(ResultCode(sevError, rsNone, opGzip)), L"Error - Unknown error code ($00002100) (-> gzip)");
  EXPECT_EQ(FileErrorText(ResultCode(sevNone, rsNone, opCopy), L"x"),
            L"Unknown error code ($00001000): \"x\" (-> Copy)");
  // -1 prints as its 32-bit pattern with no severity or class text, since its nibbles of 0xf fall
  // outside both tables.
  EXPECT_EQ(FileErrorText(-1), L"Unknown error code ($ffffffff)");
}

TEST(SysErrorText, SystemTextWithTheCode) {
  // The system message for 5, prefixed by "System error: " and followed by the code as 0x and 8
  // hex digits.
  const std::wstring text = SysErrorText(5);
  EXPECT_EQ(text, L"System error: " + SystemErrorMessage(5));
  EXPECT_EQ(text.substr(text.size() - 13), L" (0x00000005)");
  EXPECT_NE(text.find(SysErrorMessage(5)), std::wstring::npos);

  // LastSysErrorText reads the thread's last error, so it must follow SetLastError with no call in
  // between that changes it.
  SetLastError(ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(LastSysErrorText(), SysErrorText(ERROR_PATH_NOT_FOUND));
}

}  // namespace
