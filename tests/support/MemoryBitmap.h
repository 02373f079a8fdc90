#pragma once
// A bitmap in a memory device context for the tests that read the pixels
// a control paints (through WM_PRINTCLIENT): what the screen shows under
// Xvfb loses the text of an in-process capture.
#include <windows.h>

#include "platform/Handles.h"

namespace test {

// A 32-bit top-down bitmap in a memory device context, white to begin with.
class TMemoryBitmap {
public:
  TMemoryBitmap(int Width, int Height) : FDC(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = Width;
    info.bmiHeader.biHeight = -Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    FBitmap.Reset(CreateDIBSection(FDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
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
  // The pixels of an area that differ from the other bitmap's.
  int Differences(const TMemoryBitmap& Other, const RECT& Area) const {
    int count = 0;
    for (int y = Area.top; y < Area.bottom; ++y)
      for (int x = Area.left; x < Area.right; ++x) count += At(x, y) != Other.At(x, y);
    return count;
  }

private:
  HDC FDC = nullptr;
  TGdiObject<HBITMAP> FBitmap;
  HGDIOBJ FOld = nullptr;
};

}  // namespace test
