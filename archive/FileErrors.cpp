#include "archive/FileErrors.h"

#include "foundation/ExtSysUtils.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"

namespace {

std::wstring SeverityText(uint32_t Severity) {
  switch (Severity) {
    case 0x100: return _(L"Error - ");
    case 0x200: return _(L"Warning - ");
    case 0x300: return _(L"Error(2) - ");
    default: return {};
  }
}

std::wstring ClassText(uint32_t OpClass) {
  switch (OpClass) {
    case 0x1000: return _(L"Copy");
    case 0x2000: return _(L"gzip");
    case 0x3000: return _(L"gunzip");
    case 0x4000: return _(L"Zip");
    case 0x5000: return _(L"Unzip");
    case 0x6000: return _(L"Encrypt");
    case 0x7000: return _(L"Decrypt");
    default: return {};
  }
}

// Empty for a reason without a text of its own.
std::wstring ReasonText(uint32_t Reason) {
  switch (Reason) {
    case 1: return _(L"Could not create file");
    case 2: return _(L"Could not open file");
    case 3: return _(L"Could not close file");
    case 4: return _(L"Could not read from file");
    case 5: return _(L"Could not write to file");
    case 6: return _(L"Attributes could not be set");
    case 7: return _(L"Low disk space");
    case 8: return _(L"Illegal file header");
    case 9: return _(L"Corrupt file");
    case 10: return _(L"Encryption failed");
    case 11: return _(L"Decryption failed");
    case 12: return _(L"Verification failed");
    case 13: return _(L"Path too long");
    case 14: return _(L"File not found");
    case 15: return _(L"Timestamp could not be set");
    case 16: return _(L"Error copying document summary");
    case 17: return _(L"Timeout error on copying file");
    case 18: return _(L"Undefined stream");
    case 19: return _(L"Permissions could not be copied");
    case 20: return _(L"File already exists");
    case 21: return _(L"Size mismatch");
    case 22: return _(L"Could not open destination file for verification");
    case 23: return _(L"Could not create directory");
    case 24: return _(L"Could not read from FTP");
    case 25: return _(L"Could not write to FTP");
    case 26: return _(L"Could not connect to FTP server");
    case 27: return _(L"FTP connection was closed by server");
    case 28: return _(L"Could not open FTP data connection");
    case 29: return _(L"Timeout error on copying file via FTP");
    case 30: return _(L"Different content");
    case 31: return _(L"Error creating new zip segment");
    case 32: return _(L"Illegal zip signature");
    case 33: return _(L"Could not extract file");
    case 34: return _(L"Unsupported file format");
    case 35: return _(L"Could not rename temporary file");
    case 36: return _(L"Error reading next zip segment");
    case 37: return _(L"Error copying alternate data streams");
    case 38: return _(L"Error deleting file");
    case 39: return _(L"Error renaming file");
    case 40: return _(L"Invalid zip format");
    case 128: return _(L"Terminated by user");
    default: return {};
  }
}

}  // namespace

std::wstring FileErrorText(int32_t Code, const std::wstring& FileName, const std::wstring& Detail) {
  const uint32_t code = static_cast<uint32_t>(Code);
  if (code == 0) return SysErrorMessage(0);

  // A failure never reads as success: a code without a reason is unknown.
  std::wstring text = SeverityText(code & 0xF00);
  const std::wstring reason = ReasonText(code & 0xFF);
  text += !reason.empty() ? reason : SafeFormat(_(L"Unknown error code ($%.8x)"), {code});

  // The names are appended, never formatted, so no "%" in them can break the line.
  const std::wstring opClass = ClassText(code & 0xF000);
  if (!FileName.empty()) {
    text += L": \"" + FileName + L"\"";
    if (!Detail.empty()) text += L" (" + Detail + L")";
  }
  if (!opClass.empty()) text += L" (-> " + opClass + L")";
  return text;
}
