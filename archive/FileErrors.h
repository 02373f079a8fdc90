#pragma once
// The result codes that worker threads and zip archives end with, and their
// messages. A code is 0 for success, else an operation class (bits 12-15),
// a severity (bits 8-11) and a reason (low byte) in one number. A worker's
// steps give severity and reason; the worker adds its operation class when
// the run ends. The numbers are written into run logs and compared by
// callers: they never change.
#include <cstdint>
#include <string>

enum TResultOperation : int {
  opNone = 0,
  opCopy = 0x1000,
  opGzip = 0x2000,
  opGunzip = 0x3000,
  opZip = 0x4000,
  opUnzip = 0x5000,
  opEncrypt = 0x6000,
  opDecrypt = 0x7000,
};

enum TResultSeverity : int {
  sevNone = 0,
  sevError = 0x100,    // the work on a file stopped
  sevWarning = 0x200,  // the data were written, metadata could not be carried over
  sevError2 = 0x300,   // reading the second stream of a comparison failed
};

enum TResultReason : int {
  rsNone = 0,
  rsCreateFile = 1,
  rsOpenFile = 2,
  rsCloseFile = 3,
  rsReadFile = 4,
  rsWriteFile = 5,
  rsSetAttributes = 6,
  rsLowDiskSpace = 7,
  rsIllegalHeader = 8,
  rsCorruptFile = 9,
  rsEncryptionFailed = 10,
  rsDecryptionFailed = 11,
  rsVerifyFailed = 12,
  rsPathTooLong = 13,
  rsFileNotFound = 14,
  rsSetTimestamp = 15,
  rsCopySummary = 16,
  rsCopyTimeout = 17,
  rsUndefinedStream = 18,
  rsCopyPermissions = 19,
  rsFileExists = 20,
  rsSizeMismatch = 21,
  rsOpenVerifyDest = 22,
  rsCreateDirectory = 23,
  rsFtpRead = 24,
  rsFtpWrite = 25,
  rsFtpConnect = 26,
  rsFtpClosed = 27,
  rsFtpDataConnection = 28,
  rsFtpTimeout = 29,
  rsDifferentContent = 30,
  rsNewZipSegment = 31,
  rsIllegalZipSignature = 32,
  rsExtractFile = 33,
  rsUnsupportedFormat = 34,
  rsRenameTempFile = 35,
  rsNextZipSegment = 36,
  rsCopyAltStreams = 37,
  rsDeleteFile = 38,
  rsRenameFile = 39,
  rsInvalidZipFormat = 40,
  rsUserBreak = 128,
};

// The one way to put a code together, e.g. ResultCode(sevError, rsReadFile)
// for a worker's step and ResultCode(sevError, rsReadFile, opCopy) for what
// the copy worker ends with. A reason alone (rsUserBreak) is a code too.
constexpr int ResultCode(TResultSeverity Severity, TResultReason Reason, TResultOperation Operation = opNone) {
  return static_cast<int>(Operation) | static_cast<int>(Severity) | static_cast<int>(Reason);
}

// The parts of a code.
constexpr TResultOperation ResultOperation(int Code) { return static_cast<TResultOperation>(Code & 0xF000); }
constexpr TResultSeverity ResultSeverity(int Code) { return static_cast<TResultSeverity>(Code & 0xF00); }
constexpr TResultReason ResultReason(int Code) { return static_cast<TResultReason>(Code & 0xFF); }

// The severity, the reason and, when given, the file name, the detail and
// the operation class in one line, e.g.
//   Error - Could not read from file: "x.gz" (detail) (-> gunzip)
// Never raises.
std::wstring FileErrorText(int32_t Code, const std::wstring& FileName = {}, const std::wstring& Detail = {});
