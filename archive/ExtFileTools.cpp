/*
 * Turns Windows error codes, given or the thread's last one, into localized system error texts.
 */
#include "archive/ExtFileTools.h"

#include <windows.h>

#include "foundation/ExtSysUtils.h"
#include "platform/Gettext.h"

std::wstring SysErrorText(int32_t Code) {
  return SafeFormat(_(L"System error: %s"), {SystemErrorMessage(static_cast<uint32_t>(Code))});
}

std::wstring LastSysErrorText() { return SysErrorText(static_cast<int32_t>(GetLastError())); }
