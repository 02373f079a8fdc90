#pragma once
// Forms made on a screen of another DPI: every form made while the scope
// lives starts at its DPI, as on a screen of that DPI, where Wine starts
// every window at its prefix's. A form moved to another DPI is another
// matter (TForm::ChangeDpi, a monitor of another DPI in DialogShots.h): what
// a form builds when it is made (a label's own font) only shows at the DPI
// it was made at.
#include <windows.h>

#include "platform/WindowDpi.h"

namespace test {

class TWindowDpiScope : public IWindowDpi {
public:
  explicit TWindowDpiScope(int Dpi) : FDpi(Dpi), FPrevious(SetWindowDpi(this)) {}
  ~TWindowDpiScope() override { SetWindowDpi(FPrevious); }
  TWindowDpiScope(const TWindowDpiScope&) = delete;
  TWindowDpiScope& operator=(const TWindowDpiScope&) = delete;
  int PixelsPerInch(HWND) override { return FDpi; }

private:
  int FDpi;
  IWindowDpi* FPrevious;
};

}  // namespace test
