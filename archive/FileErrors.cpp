/*
 * Builds the one-line message for a result code. The code is split into severity, reason and
 * operation class, each part is mapped to a translated text, and the pieces are joined with the
 * file name and detail. Unknown parts map to empty texts, which are left out. The exception is a
 * reason without text, which is replaced by the code in hex so that a failure still reads as one.
 */
#include "archive/FileErrors.h"

#include "foundation/ExtSysUtils.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"

namespace {

// sevNone and any unlisted severity give no prefix, so a bare reason such as rsUserBreak starts
// with its reason text.
std::wstring SeverityText(TResultSeverity Severity) {
  switch (Severity) {
    case sevError: return _(L"Error - ");
    case sevWarning: return _(L"Warning - ");
    case sevError2: return _(L"Error(2) - ");
    default: return {};
  }
}

// Only the operation classes that a worker adds when its run ends appear here; opNone yields
// empty, so the "(-> ...)" suffix is dropped for step codes.
std::wstring ClassText(TResultOperation OpClass) {
  switch (OpClass) {
    case opCopy: return _(L"Copy");
    case opGzip: return _(L"gzip");
    case opGunzip: return _(L"gunzip");
    case opZip: return _(L"Zip");
    case opUnzip: return _(L"Unzip");
    case opEncrypt: return _(L"Encrypt");
    case opDecrypt: return _(L"Decrypt");
    default: return {};
  }
}

// Empty for a reason without a text of its own.
std::wstring ReasonText(TResultReason Reason) {
  switch (Reason) {
    case rsCreateFile: return _(L"Could not create file");
    case rsOpenFile: return _(L"Could not open file");
    case rsCloseFile: return _(L"Could not close file");
    case rsReadFile: return _(L"Could not read from file");
    case rsWriteFile: return _(L"Could not write to file");
    case rsSetAttributes: return _(L"Attributes could not be set");
    case rsLowDiskSpace: return _(L"Low disk space");
    case rsIllegalHeader: return _(L"Illegal file header");
    case rsCorruptFile: return _(L"Corrupt file");
    case rsEncryptionFailed: return _(L"Encryption failed");
    case rsDecryptionFailed: return _(L"Decryption failed");
    case rsVerifyFailed: return _(L"Verification failed");
    case rsPathTooLong: return _(L"Path too long");
    case rsFileNotFound: return _(L"File not found");
    case rsSetTimestamp: return _(L"Timestamp could not be set");
    case rsCopySummary: return _(L"Error copying document summary");
    case rsCopyTimeout: return _(L"Timeout error on copying file");
    case rsUndefinedStream: return _(L"Undefined stream");
    case rsCopyPermissions: return _(L"Permissions could not be copied");
    case rsFileExists: return _(L"File already exists");
    case rsSizeMismatch: return _(L"Size mismatch");
    case rsOpenVerifyDest: return _(L"Could not open destination file for verification");
    case rsCreateDirectory: return _(L"Could not create directory");
    case rsFtpRead: return _(L"Could not read from FTP");
    case rsFtpWrite: return _(L"Could not write to FTP");
    case rsFtpConnect: return _(L"Could not connect to FTP server");
    case rsFtpClosed: return _(L"FTP connection was closed by server");
    case rsFtpDataConnection: return _(L"Could not open FTP data connection");
    case rsFtpTimeout: return _(L"Timeout error on copying file via FTP");
    case rsDifferentContent: return _(L"Different content");
    case rsNewZipSegment: return _(L"Error creating new zip segment");
    case rsIllegalZipSignature: return _(L"Illegal zip signature");
    case rsExtractFile: return _(L"Could not extract file");
    case rsUnsupportedFormat: return _(L"Unsupported file format");
    case rsRenameTempFile: return _(L"Could not rename temporary file");
    case rsNextZipSegment: return _(L"Error reading next zip segment");
    case rsCopyAltStreams: return _(L"Error copying alternate data streams");
    case rsDeleteFile: return _(L"Error deleting file");
    case rsRenameFile: return _(L"Error renaming file");
    case rsInvalidZipFormat: return _(L"Invalid zip format");
    case rsUserBreak: return _(L"Terminated by user");
    default: return {};
  }
}

}  // namespace

std::wstring FileErrorText(int32_t Code, const std::wstring& FileName, const std::wstring& Detail) {
  // Taken unsigned for the "$%.8x" hex form below.
  const uint32_t code = static_cast<uint32_t>(Code);
  // Zero is success and yields the system's text for error 0 instead of a file error line.
  if (code == 0) return SysErrorMessage(0);

  // A failure never reads as success: a code without a reason is unknown.
  std::wstring text = SeverityText(ResultSeverity(Code));
  // ResultReason keeps only the low byte, e.g. 0x110B (opCopy, sevError, rsDecryptionFailed) gives
  // reason 11.
  const std::wstring reason = ReasonText(ResultReason(Code));
  // E.g. 0x0163 has reason 0x63, which has no text, and reads "Error - Unknown error code
  // ($00000163)".
  text += !reason.empty() ? reason : SafeFormat(_(L"Unknown error code ($%.8x)"), {code});

  // The names are appended, never formatted, so no "%" in them can break the line.
  const std::wstring opClass = ClassText(ResultOperation(Code));
  // The detail is shown only together with a file name; without a name it is dropped.
  if (!FileName.empty()) {
    text += L": \"" + FileName + L"\"";
    if (!Detail.empty()) text += L" (" + Detail + L")";
  }
  // E.g. 0x7104 with "x.enc" gives: Error - Could not read from file: "x.enc" (-> Decrypt).
  if (!opClass.empty()) text += L" (-> " + opClass + L")";
  return text;
}
