#pragma once
// The DPI a new window starts at, as Windows gives it (GetDpiForWindow): a
// form takes it when it is made, before its controls are, and everything
// the form builds then (its font, a label's own font) starts from it. Wine
// starts every window at its prefix's DPI, so tests put a double in place to
// see a form made on a screen of another DPI.
#include <windows.h>

class IWindowDpi {
public:
  virtual ~IWindowDpi() = default;
  virtual int PixelsPerInch(HWND Wnd) = 0;
};

// The DPI of Wnd from the source in use: the system's, unless a test put a
// double in its place.
int WindowPixelsPerInch(HWND Wnd);
// Puts a DPI source in place (nullptr: the system's again) and returns the one that was.
IWindowDpi* SetWindowDpi(IWindowDpi* Replacement);
