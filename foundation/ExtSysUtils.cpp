/*
 * Builds message texts for Windows error codes and HRESULTs, chosen by Windows generation, and
 * wraps Format so that a bad format yields a fallback text instead of an exception.
 */
#include "foundation/ExtSysUtils.h"

#include <windows.h>

#include "foundation/WinApiUtils.h"
#include "platform/Exceptions.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"

namespace {

// Eight lowercase hex digits with leading zeros, e.g. 5 becomes 00000005.
std::wstring Hex8(uint32_t code) { return Format(L"%.8x", {code}); }

}  // namespace

namespace ExtSysUtilsDetail {

// On Vista and later the system text covers the whole code. Before that, bits 16 to 26 (the
// HRESULT facility) decide: the null and Win32 facilities look up only the low 16 bits, so
// 0x80070005 gets the text of 5, and other facilities get a fixed translated phrase.
std::wstring SystemErrorMessageFor(uint32_t code, bool vistaOrLater) {
  if (vistaOrLater) {
    std::wstring text = SysErrorMessage(code);
    if (text.empty()) return _(L"Error code") + L" = 0x" + Hex8(code);
    return text + L" (0x" + Hex8(code) + L")";
  }
  std::wstring text;
  switch ((code >> 16) & 0x7FF) {
    case 0:  // FACILITY_NULL
    case 7:  // FACILITY_WIN32
      text = SysErrorMessage(code & 0xFFFF);
      break;
    case 1: text = _(L"Remote procedure call error"); break;
    case 2: text = _(L"Dispatch error"); break;
    case 3: text = _(L"Storage error"); break;
    case 8: text = _(L"Windows error"); break;
    case 128: text = _(L"Error in SHFileOperation"); break;
    case 129: text = _(L"ShellExecute error"); break;
    default: text = _(L"Unknown system error code"); break;
  }
  return text + L" (0x" + Hex8(code) + L")";
}

}  // namespace ExtSysUtilsDetail

std::wstring SystemErrorMessage(uint32_t Code) {
  return ExtSysUtilsDetail::SystemErrorMessageFor(Code, IsVistaOrLater());
}

std::wstring SafeFormat(std::wstring_view Fmt, std::span<const TFormatArg> Args) {
  try {
    return Format(Fmt, Args);
  } catch (const Exception&) {
    return _(L"Format error: ") + std::wstring(Fmt);
  }
}

std::wstring SafeFormat(std::wstring_view Fmt, std::initializer_list<TFormatArg> Args) {
  return SafeFormat(Fmt, std::span<const TFormatArg>(Args.begin(), Args.size()));
}
