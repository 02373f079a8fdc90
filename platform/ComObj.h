#pragma once
// Failed COM calls as exceptions: OleCheck raises EOleSysError for a failed
// HRESULT, for code that reports errors by raising rather than by result.
#include <windows.h>

#include <string>

#include "platform/Exceptions.h"

class EOleSysError : public Exception {
public:
  // The message is the system's text for the code, or a text naming the code
  // in hexadecimal where the system has none.
  explicit EOleSysError(HRESULT ErrorCode);
  EOleSysError(std::wstring Message, HRESULT ErrorCode);
  HRESULT ErrorCode() const noexcept { return FErrorCode; }

private:
  HRESULT FErrorCode;
};

// Raises EOleSysError when Result is a failure; returns it otherwise
// (S_FALSE is a success).
HRESULT OleCheck(HRESULT Result);
