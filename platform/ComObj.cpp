/*
 * OleCheck raises EOleSysError for any HRESULT that FAILED reports; the constructor taking only a
 * code builds its message with SysErrorMessageOrCode and then delegates.
 */
#include "platform/ComObj.h"

#include "platform/SysUtils.h"

EOleSysError::EOleSysError(HRESULT ErrorCode)
    : EOleSysError(SysErrorMessageOrCode(static_cast<uint32_t>(ErrorCode)), ErrorCode) {}

EOleSysError::EOleSysError(std::wstring Message, HRESULT ErrorCode)
    : Exception(std::move(Message)), FErrorCode(ErrorCode) {}

HRESULT OleCheck(HRESULT Result) {
  if (FAILED(Result)) throw EOleSysError(Result);
  return Result;
}
