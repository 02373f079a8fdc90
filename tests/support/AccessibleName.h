#pragma once
// The name a screen reader gets for a window through the accessibility layer.
#include <windows.h>

#include <optional>
#include <string>

namespace test {

// The name the accessibility layer gives the window's client area, asked as
// a screen reader asks it (AccessibleObjectFromWindow, then get_accName):
// empty when the object has none, nullopt when no object comes.
std::optional<std::wstring> AccessibleName(HWND Wnd);

}  // namespace test
