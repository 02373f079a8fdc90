/*
 * Routes DPI queries through a replaceable source. The system source asks GetDpiForWindow and
 * reads its 0 (no DPI for that handle) as 96.
 */
#include "platform/WindowDpi.h"

#include "platform/Replaceable.h"

namespace {

class TSystemWindowDpi : public IWindowDpi {
public:
  int PixelsPerInch(HWND Wnd) override {
    const UINT dpi = GetDpiForWindow(Wnd);
    return dpi ? static_cast<int>(dpi) : 96;
  }
};

TSystemWindowDpi GSystemWindowDpi;
TReplaceable<IWindowDpi> GWindowDpi(GSystemWindowDpi);

}  // namespace

int WindowPixelsPerInch(HWND Wnd) { return GWindowDpi.Get().PixelsPerInch(Wnd); }

IWindowDpi* SetWindowDpi(IWindowDpi* Replacement) { return GWindowDpi.Replace(Replacement); }
