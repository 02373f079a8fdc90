#pragma once
// The texts of Windows error codes and HRESULTs, and message formatting that
// never raises.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/Format.h"

// The system's message for Code followed by " (0x%.8x)"; "Error code = 0x%.8x"
// when the system has no text for it.
std::wstring SystemErrorMessage(uint32_t Code);

// Format that turns a format error into "Format error: " and the format
// string. Exceptions that are not the suite's own pass through.
std::wstring SafeFormat(std::wstring_view Fmt, std::span<const TFormatArg> Args);
std::wstring SafeFormat(std::wstring_view Fmt, std::initializer_list<TFormatArg> Args);

namespace ExtSysUtilsDetail {
// The texts by Windows generation: before Vista the facility chose the text.
std::wstring SystemErrorMessageFor(uint32_t Code, bool VistaOrLater);
}
