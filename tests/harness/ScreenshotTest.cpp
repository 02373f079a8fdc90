// A window shown under Xvfb is captured by the screenshot helper: the PNG
// holds the window's pixels where the window stands on the screen.
#include <windows.h>
#include <wincodec.h>

#include <gtest/gtest.h>

#include <vector>

#include "platform/Handles.h"
#include "tests/support/TestSupport.h"

namespace {

// The fill colour compared pixel for pixel; the checks outside the window assume the screen there
// does not show this colour.
const COLORREF kFill = RGB(200, 30, 120);

// Fills the whole client area with kFill on every paint; the brush is made per paint and deleted
// before EndPaint.
LRESULT CALLBACK PaintProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(wnd, &ps);
    HBRUSH brush = CreateSolidBrush(kFill);
    RECT rc;
    GetClientRect(wnd, &rc);
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
    EndPaint(wnd, &ps);
    return 0;
  }
  return DefWindowProcW(wnd, msg, wp, lp);
}

// Dispatches messages for about ms milliseconds, sleeping 10 ms between passes, so the window is
// painted before the capture.
void Pump(DWORD ms) {
  const DWORD end = GetTickCount() + ms;
  MSG msg;
  while (GetTickCount() < end) {
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    Sleep(10);
  }
}

// The pixels of a PNG file as 24-bit BGR rows (what the helper writes), read
// with the Windows imaging component.
struct TPicture {
  UINT Width = 0, Height = 0;
  std::vector<BYTE> Bgr;
  // Rows are packed without padding at Width * 3 bytes, the stride ReadPng gives CopyPixels. Pixel
  // (2, 1) of a 4-pixel-wide picture starts at byte (1 * 4 + 2) * 3 = 18. Bytes run blue, green,
  // red, hence p[2] first.
  COLORREF At(UINT x, UINT y) const {
    const BYTE* p = &Bgr[(static_cast<size_t>(y) * Width + x) * 3];
    return RGB(p[2], p[1], p[0]);
  }
};

// Accepts only the 24-bit BGR format the helper writes; any other format, or any failing step,
// returns false without converting.
bool ReadPng(const std::wstring& png, TPicture& picture) {
  TComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
    return false;
  TComPtr<IWICBitmapDecoder> decoder;
  TComPtr<IWICBitmapFrameDecode> frame;
  WICPixelFormatGUID format{};
  if (FAILED(factory->CreateDecoderFromFilename(png.c_str(), nullptr, GENERIC_READ, WICDecodeMetadataCacheOnDemand,
                                                &decoder)) ||
      FAILED(decoder->GetFrame(0, &frame)) || FAILED(frame->GetPixelFormat(&format)) ||
      !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR) || FAILED(frame->GetSize(&picture.Width, &picture.Height)))
    return false;
  picture.Bgr.resize(static_cast<size_t>(picture.Width) * picture.Height * 3);
  return SUCCEEDED(
      frame->CopyPixels(nullptr, picture.Width * 3, static_cast<UINT>(picture.Bgr.size()), picture.Bgr.data()));
}

TEST(Screenshot, CapturesAWindowShownOnTheXvfbScreen) {
  const TComInit com(COINIT_APARTMENTTHREADED);
  ASSERT_TRUE(com.Initialized());
  WNDCLASSW wc{};
  wc.lpfnWndProc = PaintProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"CorvaneScreenshotProbe";
  RegisterClassW(&wc);
  // A topmost frameless popup at (120, 90), 300 by 200, so its client area covers exactly those
  // screen pixels.
  HWND wnd = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"Screenshot probe", WS_POPUP | WS_VISIBLE, 120, 90,
                             300, 200, nullptr, nullptr, wc.hInstance, nullptr);
  ASSERT_NE(wnd, nullptr);
  UpdateWindow(wnd);
  Pump(300);

  const std::wstring png = test::SaveScreenshot(L"harness-window");
  DestroyWindow(wnd);
  ASSERT_FALSE(png.empty()) << "the screenshot helper wrote no PNG";

  TPicture picture;
  ASSERT_TRUE(ReadPng(png, picture));
  // A capture as wide as the screen means picture coordinates equal screen coordinates.
  ASSERT_EQ(picture.Width, static_cast<UINT>(GetSystemMetrics(SM_CXSCREEN)));
  // The window's centre: (120 + 150, 90 + 100) = (270, 190).
  EXPECT_EQ(picture.At(120 + 150, 90 + 100), kFill);
  EXPECT_EQ(picture.At(120, 90), kFill);
  // One pixel left of the window's left edge.
  EXPECT_NE(picture.At(119, 90), kFill);
  // A point well away from the window.
  EXPECT_NE(picture.At(20, 20), kFill);
}

}  // namespace
