#pragma once
// A bitmap in a memory device context for the tests that read the pixels
// a control paints (through WM_PRINTCLIENT): what the screen shows under
// Xvfb loses the text of an in-process capture.
#include <windows.h>

#include "platform/Handles.h"

namespace test {

// A white bitmap in a memory device context.
class TMemoryBitmap {
public:
  TMemoryBitmap(int Width, int Height) {
    const HDC screen = GetDC(nullptr);
    FDC = CreateCompatibleDC(screen);
    FBitmap.Reset(CreateCompatibleBitmap(screen, Width, Height));
    ReleaseDC(nullptr, screen);
    FOld = SelectObject(FDC, FBitmap.Get());
    const RECT rc{0, 0, Width, Height};
    FillRect(FDC, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  ~TMemoryBitmap() {
    SelectObject(FDC, FOld);
    DeleteDC(FDC);
  }
  TMemoryBitmap(const TMemoryBitmap&) = delete;
  TMemoryBitmap& operator=(const TMemoryBitmap&) = delete;
  HDC DC() const { return FDC; }
  COLORREF At(int X, int Y) const { return GetPixel(FDC, X, Y); }
  // The pixels of a colour within an area.
  int Count(const RECT& Area, COLORREF Color) const {
    int count = 0;
    for (int y = Area.top; y < Area.bottom; ++y)
      for (int x = Area.left; x < Area.right; ++x) count += At(x, y) == Color;
    return count;
  }

private:
  HDC FDC = nullptr;
  TGdiObject<HBITMAP> FBitmap;
  HGDIOBJ FOld = nullptr;
};

}  // namespace test
