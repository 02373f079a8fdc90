#pragma once
// UTF-8 to and from UTF-16, for the edges where text leaves or enters the
// program. Invalid sequences become U+FFFD.
#include <string>
#include <string_view>

std::string ToUtf8(std::wstring_view text);
std::wstring FromUtf8(std::string_view text);
