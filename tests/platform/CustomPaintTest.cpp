// The base of the controls that paint every pixel themselves: erasing
// leaves the pixels alone, a print and a paint both come to Paint, and a
// paint validates the window, so that it is not asked to paint again; it
// keeps the font the form gives it.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Handles.h"
#include "tests/support/MemoryBitmap.h"

namespace {

using test::TMemoryBitmap;

constexpr COLORREF kRed = RGB(255, 0, 0), kWhite = RGB(255, 255, 255);

// Paints its client area red and counts its paints.
class TSwatch : public TCustomPaintControl {
public:
  TSwatch(TWinControl* AParent, const TCreateArgs& Args) : TCustomPaintControl(AParent, Args) {
    RegisterWindowClass(L"CorvaneTestSwatch", 0, nullptr);
    CreateHandle(L"CorvaneTestSwatch", 0, 0);
  }
  int Paints = 0;

protected:
  void Paint(HDC DC) override {
    ++Paints;
    const RECT rc{0, 0, Width(), Height()};
    TGdiObject<HBRUSH> brush(CreateSolidBrush(kRed));
    FillRect(DC, &rc, brush.Get());
  }
};

TEST(CustomPaintControlTest, ErasesNothingAndPaintsAndPrintsThroughPaint) {
  TForm form({.Caption = L"Swatch", .ClientWidth = 100, .ClientHeight = 60});
  TSwatch swatch(&form, {.Left = 10, .Top = 10, .Width = 40, .Height = 20});
  TMemoryBitmap bitmap(40, 20);

  EXPECT_NE(SendMessageW(swatch.Handle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(bitmap.DC()), 0), 0);
  EXPECT_EQ(bitmap.At(5, 5), kWhite);
  EXPECT_EQ(swatch.Paints, 0);

  EXPECT_EQ(SendMessageW(swatch.Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(bitmap.DC()), PRF_CLIENT), 0);
  EXPECT_EQ(bitmap.At(5, 5), kRed);
  EXPECT_EQ(swatch.Paints, 1);

  form.Show();
  UpdateWindow(swatch.Handle());
  const int shown = swatch.Paints;
  InvalidateRect(swatch.Handle(), nullptr, FALSE);
  UpdateWindow(swatch.Handle());
  EXPECT_EQ(swatch.Paints, shown + 1);
  UpdateWindow(swatch.Handle());
  EXPECT_EQ(swatch.Paints, shown + 1);
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(swatch.Handle(), &update, FALSE));
  form.Hide();
}

// Made on a form at 144 dpi, it has the form's font of that DPI from the
// start (a speed button's caption takes it when it is made), and the new
// one after a change of DPI.
TEST(CustomPaintControlTest, KeepsTheFormsFontFromTheStartAndAfterAChangeOfDpi) {
  TForm form({.Caption = L"Swatch", .ClientWidth = 100, .ClientHeight = 60});
  form.ChangeDpi(144);
  TSwatch swatch(&form, {.Left = 10, .Top = 10, .Width = 40, .Height = 20});
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(swatch.Handle(), WM_GETFONT, 0, 0)), form.FontHandle());
  form.ChangeDpi(96);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(swatch.Handle(), WM_GETFONT, 0, 0)), form.FontHandle());
}

}  // namespace
