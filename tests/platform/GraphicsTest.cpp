// The canvas drawing into memory bitmaps checked pixel by pixel, the two
// styles' palettes, the colours our forms hand to Windows' controls under
// the dark style, owner-drawn combo and list boxes, and pictures of a form
// in both styles.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/Themes.h"
#include "tests/support/FormDriver.h"
#include "tests/support/MemoryBitmap.h"
#include "tests/support/TestSupport.h"

namespace {

// The two style names the tests switch between. TearDown goes back to kDefault, so every test
// starts in the default style whatever it switched to.
const std::wstring kDark = L"Windows10 Dark";
const std::wstring kDefault = L"Windows";

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double Luminance(COLORREF Color) {
  // Turns an 8-bit channel into linear light. Values up to 0.03928 of full scale are divided by
  // 12.92; above that the power curve applies. For example, 43 gives c = 0.1686, and ((0.1686 +
  // 0.055) / 1.055)^2.4 is about 0.024.
  const auto channel = [](int Value) {
    const double c = Value / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  // The weights sum to 1, so the result runs from 0 for black to 1 for white. RGB(240, 240, 240)
  // comes to about 0.87 and RGB(43, 43, 43) to about 0.024.
  return 0.2126 * channel(GetRValue(Color)) + 0.7152 * channel(GetGValue(Color)) + 0.0722 * channel(GetBValue(Color));
}

// The ratio runs from 1 for equal colours to 21 for white on black: (1 + 0.05) / (0 + 0.05).
// Because of max and min, the order of the arguments does not matter. For example, 240-grey on
// 43-grey gives (0.87 + 0.05) / (0.024 + 0.05), about 12.4.
double Contrast(COLORREF A, COLORREF B) {
  const double la = Luminance(A), lb = Luminance(B);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Fixture that collects every message reported through Application.OnException. Tests can then
// check that an error was reported exactly once or not at all.
class GraphicsTest : public testing::Test {
protected:
  void SetUp() override {
    // The handler captures this, so it is only valid while the fixture lives.
    Application.OnException = [this](const std::wstring& Message) { Errors.push_back(Message); };
  }
  void TearDown() override {
    // The false argument keeps a failed switch from being reported through OnException, as the
    // unknown-name test shows. That way restoring the style cannot add to Errors.
    TStyleManager::TrySetStyle(kDefault, false);
    // Cleared because the handler captured this, which dies with the fixture.
    Application.OnException = nullptr;
  }
  std::vector<std::wstring> Errors;
};

// --- Styles -----------------------------------------------------------------

struct TNamedColor {
  const char* Name;
  TColor Color;
};

// The named system colours checked in every style. Name is used only in the failure traces.
const TNamedColor kSystemColors[] = {
    {"clBtnFace", clBtnFace},
    {"clBtnText", clBtnText},
    {"clBtnShadow", clBtnShadow},
    {"clBtnHighlight", clBtnHighlight},
    {"clWindow", clWindow},
    {"clWindowText", clWindowText},
    {"clWindowFrame", clWindowFrame},
    {"clHighlight", clHighlight},
    {"clHighlightText", clHighlightText},
    {"clGrayText", clGrayText},
    {"clActiveBorder", clActiveBorder},
    {"clMenu", clMenu},
    {"clMenuText", clMenuText},
    {"clInfoBk", clInfoBk},
    {"clInfoText", clInfoText},
    {"clHotLight", clHotLight},
    {"clMenuHighlight", clMenuHighlight},
    {"cl3DLight", cl3DLight},
    {"cl3DDkShadow", cl3DDkShadow},
    {"clScrollBar", clScrollBar},
    {"clMenuBar", clMenuBar},
};

// Walks every style the manager knows. For each one, every named colour, style colour and style
// font colour must resolve to a value with an empty high byte. ColorToRGB and the style services
// must also agree.
TEST_F(GraphicsTest, EveryNamedColourResolvesToAPlainColourInBothStyles) {
  std::vector<COLORREF> dark;
  for (const std::wstring& name : TStyleManager::StyleNames()) {
    SCOPED_TRACE(name);
    // Without a successful switch, the checks below would test the previous style, so the test
    // stops here.
    ASSERT_TRUE(TStyleManager::TrySetStyle(name, false));
    EXPECT_EQ(TStyleManager::ActiveStyleName(), name);
    for (const TNamedColor& c : kSystemColors) {
      SCOPED_TRACE(c.Name);
      const TColor rgb = ColorToRGB(c.Color);
      EXPECT_EQ(rgb & 0xFF000000, 0u);
      // ColorToRGB and the active style's GetSystemColor must give the same answer for each name.
      EXPECT_EQ(rgb, StyleServices().GetSystemColor(c.Color));
      if (name == kDark) dark.push_back(rgb);
    }
    // Casting each index to the enum relies on TStyleColor running without gaps from 0 to
    // kStyleColorCount - 1. The same holds for TStyleFont below.
    for (int i = 0; i < kStyleColorCount; ++i)
      EXPECT_EQ(StyleServices().GetStyleColor(static_cast<TStyleColor>(i)) & 0xFF000000, 0u) << i;
    for (int i = 0; i < kStyleFontCount; ++i)
      EXPECT_EQ(StyleServices().GetStyleFontColor(static_cast<TStyleFont>(i)) & 0xFF000000, 0u) << i;
    // Plain colours stay as they are.
    EXPECT_EQ(ColorToRGB(clSkyBlue), clSkyBlue);
    EXPECT_EQ(ColorToRGB(clRed), clRed);
  }
  // The dark style is dark: light text on dark faces and fields.
  ASSERT_TRUE(TStyleManager::TrySetStyle(kDark, false));
  // Faces and fields must be under 0.1 luminance and text over 0.7. The dark face RGB(43, 43, 43)
  // is about 0.024, and the text RGB(240, 240, 240) is about 0.87.
  EXPECT_LT(Luminance(ColorToRGB(clBtnFace)), 0.1);
  EXPECT_LT(Luminance(ColorToRGB(clWindow)), 0.1);
  EXPECT_GT(Luminance(ColorToRGB(clWindowText)), 0.7);
  EXPECT_FALSE(StyleServices().IsSystemStyle());
  ASSERT_TRUE(TStyleManager::TrySetStyle(kDefault, false));
  // After switching back, the default style counts as the system style again.
  EXPECT_TRUE(StyleServices().IsSystemStyle());
  // Under the default style, a system colour is whatever Windows reports for it.
  EXPECT_EQ(ColorToRGB(clBtnFace), GetSysColor(COLOR_BTNFACE));
}

// Checks that each text and background pair reaches its minimum contrast in every style. Pairs
// marked OwnPalette are checked only when a custom style is active.
TEST_F(GraphicsTest, TextStandsOutFromItsBackgroundInBothStyles) {
  struct TPair {
    const char* Name;
    TColor Text, Background;
    double Minimum;   // 4.5 for text, 3 for grey text that only has to be seen
    bool OwnPalette;  // the default style's selection and grey are Windows' choice
  };
  const std::vector<TPair> systemPairs = {
      {"window text", clWindowText, clWindow, 4.5, false},
      {"button text", clBtnText, clBtnFace, 4.5, false},
      {"menu", clMenuText, clMenu, 4.5, false},
      {"hint", clInfoText, clInfoBk, 4.5, false},
      {"selection", clHighlightText, clHighlight, 4.5, true},
      {"menu selection", clHighlightText, clMenuHighlight, 4.5, true},
      {"grey on face", clGrayText, clBtnFace, 3, true},
      {"grey on field", clGrayText, clWindow, 3, true},
  };
  for (const std::wstring& name : TStyleManager::StyleNames()) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(TStyleManager::TrySetStyle(name, false));
    for (const TPair& p : systemPairs) {
      // In the default style, these colours come from Windows, so their contrast is not ours to
      // test.
      if (p.OwnPalette && !TStyleManager::IsCustomStyleActive()) continue;
      EXPECT_GE(Contrast(ColorToRGB(p.Text), ColorToRGB(p.Background)), p.Minimum) << p.Name;
    }
  }
  // The control colours the owner-drawn lists and combo boxes combine; the
  // default style's forms use their own defaults instead.
  struct TStylePair {
    const char* Name;
    TStyleFont Text;
    TStyleColor Background;
    double Minimum;
  };
  // Pairs of style font and style colour. These are checked only under the dark style, below.
  const std::vector<TStylePair> stylePairs = {
      {"combo item", sfComboBoxItemNormal, scComboBox, 4.5},
      {"combo edit part", sfComboBoxItemSelected, scComboBox, 4.5},
      {"selected combo item", sfComboBoxItemNormal, scHintGradientEnd, 4.5},
      {"check combo item", sfComboBoxItemNormal, scButtonNormal, 4.5},
      {"selected list item", sfComboBoxItemSelected, scButtonPressed, 4.5},
      {"list item", sfListItemTextNormal, scListBox, 4.5},
      {"list view item", sfListItemTextNormal, scListView, 4.5},
      {"folder row", sfListItemTextHot, scListView, 4.5},
      {"excluded row", sfListItemTextSelected, scListView, 4.5},
      {"disabled combo item", sfComboBoxItemDisabled, scComboBox, 3},
  };
  // The style pairs are read from the dark style's services alone.
  ASSERT_TRUE(TStyleManager::TrySetStyle(kDark, false));
  const TCustomStyleServices& style = StyleServices();
  for (const TStylePair& p : stylePairs)
    EXPECT_GE(Contrast(style.GetStyleFontColor(p.Text), style.GetStyleColor(p.Background)), p.Minimum) << p.Name;
}

// Style names match without regard to case. A failed switch leaves the active style alone.
TEST_F(GraphicsTest, AStyleIsChosenByNameWithoutRegardToCaseAndAnUnknownNameKeepsTheCurrentOne) {
  // Called without the second argument, unlike elsewhere. The success case must still report
  // nothing.
  EXPECT_TRUE(TStyleManager::TrySetStyle(L"WINDOWS10 dark"));
  EXPECT_EQ(TStyleManager::ActiveStyleName(), kDark);
  EXPECT_TRUE(TStyleManager::IsCustomStyleActive());
  EXPECT_TRUE(Errors.empty());

  // With false, an unknown name returns false and reports nothing.
  EXPECT_FALSE(TStyleManager::TrySetStyle(L"Carbon", false));
  EXPECT_TRUE(Errors.empty());
  // Without the second argument, the same failure reports one message that names the style.
  EXPECT_FALSE(TStyleManager::TrySetStyle(L"Carbon"));
  ASSERT_EQ(Errors.size(), 1u);
  EXPECT_NE(Errors[0].find(L"Carbon"), std::wstring::npos);
  // After both failures, the dark style chosen before is still active.
  EXPECT_EQ(TStyleManager::ActiveStyleName(), kDark);
}

// --- Canvas -----------------------------------------------------------------

TEST_F(GraphicsTest, TextIsMeasuredInTheCanvasFontAtItsDpi) {
  // A small bitmap is enough, because only measuring happens here.
  test::TMemoryBitmap bitmap(10, 10);
  TCanvas canvas(bitmap.DC());
  canvas.Font.SetSize(8);
  const SIZE at96 = canvas.TextExtent(L"Backup");
  // A negative height is the character height in pixels. MulDiv(8, 96, 72) rounds 10.67 to 11, so
  // the height is -11.
  EXPECT_EQ(canvas.Font.Height(), -MulDiv(8, 96, 72));
  EXPECT_GT(at96.cx, 0);
  EXPECT_EQ(canvas.TextWidth(L""), 0);
  // Checks that measuring follows the glyphs and not the character count.
  EXPECT_GT(canvas.TextWidth(L"WWWW"), canvas.TextWidth(L"iiii"));

  canvas.Font.SetStyle(fsBold);
  EXPECT_GT(canvas.TextWidth(L"Backup"), at96.cx);
  // The bold style is cleared so that the DPI checks below measure the plain font.
  canvas.Font.SetStyle(0);

  // Changing the DPI keeps the point size but rescales the pixel height: MulDiv(8, 144, 72) = 16,
  // so the height becomes -16.
  canvas.Font.SetPixelsPerInch(144);
  EXPECT_EQ(canvas.Font.Size(), 8);
  EXPECT_EQ(canvas.Font.Height(), -MulDiv(8, 144, 72));
  const SIZE at144 = canvas.TextExtent(L"Backup");
  // At 144 DPI the text should be 1.5 times as large. Height may be off by 2 pixels. Width may be
  // off by a fifth of the 96-DPI width: a 40-pixel word must measure 60 ± 8.
  EXPECT_NEAR(at144.cy, at96.cy * 3 / 2, 2);
  EXPECT_NEAR(at144.cx, at96.cx * 3 / 2, at96.cx / 5);
}

// Each case draws once on a fresh 64 x 64 bitmap, then reads chosen pixels. Every point not drawn
// must still be white, the colour a new memory bitmap starts with.
TEST_F(GraphicsTest, EachDrawingOperationReachesThePixelsItShould) {
  // These are COLORREF values as GetPixel-style reads return them. The draw calls use TColor
  // constants instead.
  const COLORREF red = RGB(255, 0, 0), blue = RGB(0, 0, 255), green = RGB(0, 255, 0), yellow = RGB(255, 255, 0);
  const COLORREF white = RGB(255, 255, 255);
  struct TCase {
    const char* Name;
    std::function<void(TCanvas&)> Draw;
    std::vector<std::pair<POINT, COLORREF>> Expected;
  };
  const std::vector<TCase> cases = {
      {"FillRect in the brush colour",
       [&](TCanvas& c) {
         c.Brush.SetColor(clRed);
         // FillRect leaves out the right and bottom edges. So (19, 19) is red and (20, 20) stays
         // white.
         c.FillRect({10, 10, 20, 20});
       },
       {{{10, 10}, red}, {{19, 19}, red}, {{20, 20}, white}, {{9, 10}, white}}},
      {"FrameRect draws the edge only",
       [&](TCanvas& c) {
         c.Brush.SetColor(clBlue);
         // FrameRect paints a one-pixel edge in the brush colour. The edge includes column 19, the
         // last one inside the rectangle.
         c.FrameRect({10, 10, 20, 20});
       },
       {{{10, 10}, blue}, {{19, 15}, blue}, {{15, 15}, white}}},
      {"Rectangle outlined by the pen, filled by the brush",
       [&](TCanvas& c) {
         c.Pen.SetColor(clLime);
         c.Brush.SetColor(clYellow);
         // The pen draws the outline, covering columns 10 to 29. The brush fills the inside, and
         // (30, 30) lies outside.
         c.Rectangle(10, 10, 30, 30);
       },
       {{{10, 10}, green}, {{29, 20}, green}, {{20, 20}, yellow}, {{30, 30}, white}}},
      {"Ellipse leaves the corners",
       [&](TCanvas& c) {
         c.Pen.SetColor(clBlue);
         c.Brush.SetColor(clRed);
         // (11, 11) lies in the bounding box but outside the ellipse. (30, 10) is the top of the
         // outline.
         c.Ellipse(10, 10, 50, 50);
       },
       {{{30, 30}, red}, {{11, 11}, white}, {{30, 10}, blue}}},
      {"RoundRect rounds the corners",
       [&](TCanvas& c) {
         c.Pen.SetColor(clBlue);
         c.Brush.SetColor(clRed);
         // A 20 x 20 corner ellipse cuts off the corner pixel (10, 10).
         c.RoundRect(10, 10, 50, 50, 20, 20);
       },
       {{{30, 30}, red}, {{10, 10}, white}, {{30, 10}, blue}}},
      {"Polygon fills a triangle",
       [&](TCanvas& c) {
         c.Pen.SetColor(clRed);
         c.Brush.SetColor(clRed);
         // The triangle is the set of points with x + y ≤ 60 from (10, 10). (15, 15) sums to 30
         // and lies inside; (45, 45) sums to 90 and lies outside.
         c.Polygon({{10, 10}, {50, 10}, {10, 50}});
       },
       {{{15, 15}, red}, {{45, 45}, white}}},
      {"a clear brush fills nothing",
       [&](TCanvas& c) {
         c.Pen.SetColor(clBlue);
         c.Brush.SetStyle(bsClear);
         // With bsClear, only the pen outline is drawn, and the inside keeps the bitmap's white.
         c.Rectangle(10, 10, 30, 30);
       },
       {{{10, 10}, blue}, {{20, 20}, white}}},
      {"LineTo draws from the pen position up to the point",
       [&](TCanvas& c) {
         c.Pen.SetColor(clRed);
         c.MoveTo(10, 40);
         // LineTo leaves out the end point, so (49, 40) is red and (50, 40) is not. The line is
         // one pixel thick, so (30, 41) stays white.
         c.LineTo(50, 40);
       },
       {{{10, 40}, red}, {{49, 40}, red}, {{50, 40}, white}, {{30, 41}, white}}},
      {"a system colour is drawn as the active style's",
       [&](TCanvas& c) {
         // The style is switched inside the draw. The brush colour is resolved when drawing,
         // giving the dark face RGB(43, 43, 43).
         TStyleManager::TrySetStyle(kDark, false);
         c.Brush.SetColor(clBtnFace);
         c.FillRect({0, 0, 10, 10});
       },
       {{{5, 5}, RGB(43, 43, 43)}}},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.Name);
    // A fresh bitmap for each case keeps one case's pixels out of the next.
    test::TMemoryBitmap bitmap(64, 64);
    TCanvas canvas(bitmap.DC());
    test.Draw(canvas);
    for (const auto& [point, color] : test.Expected)
      EXPECT_EQ(bitmap.At(point.x, point.y), color) << point.x << "," << point.y;
    // Restores the default style after each case, because the last case switches to dark inside
    // its draw function.
    TStyleManager::TrySetStyle(kDefault, false);
  }
}

TEST_F(GraphicsTest, TextIsDrawnInTheFontColourWhereItsFlagsPlaceIt) {
  test::TMemoryBitmap bitmap(200, 40);
  TCanvas canvas(bitmap.DC());
  canvas.Font.SetColor(clRed);
  // With a clear brush, the text is drawn without a background, so only glyph pixels turn red.
  canvas.Brush.SetStyle(bsClear);
  RECT rc{0, 0, 200, 40};
  canvas.TextRect(rc, L"MMMM", DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
  // DT_RIGHT puts the text at the right edge. The test expects over 10 red pixels in the right
  // quarter and none in the left half.
  EXPECT_GT(bitmap.Count({150, 0, 200, 40}, RGB(255, 0, 0)), 10);
  EXPECT_EQ(bitmap.Count({0, 0, 100, 40}, RGB(255, 0, 0)), 0);

  // DT_CALCRECT measures and draws nothing.
  test::TMemoryBitmap empty(200, 40);
  TCanvas measure(empty.DC());
  // DT_CALCRECT widens calc to fit the text. Its right edge must equal TextWidth for the same
  // string.
  RECT calc{0, 0, 0, 0};
  measure.TextRect(calc, L"MMMM", DT_CALCRECT | DT_SINGLELINE);
  EXPECT_EQ(calc.right, measure.TextWidth(L"MMMM"));
  // All 200 x 40 = 8000 pixels must still be white.
  EXPECT_EQ(empty.Count({0, 0, 200, 40}, RGB(255, 255, 255)), 200 * 40);

  // TextOut with a solid brush paints the text cell in the brush colour.
  test::TMemoryBitmap cell(200, 40);
  TCanvas opaque(cell.DC());
  opaque.Font.SetColor(clWhite);
  opaque.Brush.SetColor(clBlue);
  // With a solid brush, TextOut fills the text cell in blue. The test expects the top-left pixel
  // of that cell, (5, 5), to be background blue.
  opaque.TextOut(5, 5, L"Ok");
  EXPECT_EQ(cell.At(5, 5), RGB(0, 0, 255));
  // The pixel just left of and above the cell stays white.
  EXPECT_EQ(cell.At(4, 4), RGB(255, 255, 255));
}

TEST_F(GraphicsTest, ABitmapWithAlphaIsBlendedOverWhatIsThere) {
  // 2 x 1 pixels, premultiplied: opaque red and half-transparent black.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = 2;
  // A negative height makes the DIB top-down, so row 0 is the top row.
  info.bmiHeader.biHeight = -1;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  TGdiObject<HBITMAP> picture(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  ASSERT_TRUE(picture.Get());
  // Each 32-bit pixel reads as 0xAARRGGBB.
  auto* pixels = static_cast<std::uint32_t*>(bits);
  pixels[0] = 0xFFFF0000;  // ARGB: opaque red
  // Premultiplied black with alpha 0x80 = 128 leaves 127/255 of what lies below. Over white, 255 ×
  // 127 / 255 gives red 127, which the check allows ± 2.
  pixels[1] = 0x80000000;  // half covered by black
  test::TMemoryBitmap bitmap(10, 10);
  TCanvas canvas(bitmap.DC());
  // The two pixels land at (3, 4) and (4, 4), so (5, 4) must stay untouched.
  canvas.Draw(3, 4, picture.Get());
  EXPECT_EQ(bitmap.At(3, 4), RGB(255, 0, 0));
  const COLORREF half = bitmap.At(4, 4);
  EXPECT_NEAR(GetRValue(half), 127, 2);
  EXPECT_EQ(bitmap.At(5, 4), RGB(255, 255, 255));
}

TEST_F(GraphicsTest, TheCanvasPutsTheContextsOwnObjectsAndColoursBack) {
  test::TMemoryBitmap bitmap(64, 64);
  const HDC dc = bitmap.DC();
  // Distinctive text colour and background mode. Any change the canvas makes without undoing it
  // would show.
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkMode(dc, OPAQUE);
  // The objects selected before the canvas exists, for comparison.
  const HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT), brush = GetCurrentObject(dc, OBJ_BRUSH),
                pen = GetCurrentObject(dc, OBJ_PEN);
  {
    TCanvas canvas(dc);
    canvas.Font.SetStyle(fsBold);
    canvas.Font.SetColor(clRed);
    canvas.Brush.SetStyle(bsClear);
    canvas.Pen.SetColor(clBlue);
    canvas.TextOut(0, 0, L"x");
    RECT rc{0, 0, 30, 30};
    canvas.TextRect(rc, L"x", DT_SINGLELINE);
    canvas.Rectangle(1, 1, 5, 5);
    canvas.LineTo(9, 9);
    canvas.DrawFocusRect(rc);
    // Checked while the canvas is still alive. Each call must put the device context's objects and
    // colours back before returning, not only when the canvas dies.
    EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), brush);
    EXPECT_EQ(GetCurrentObject(dc, OBJ_PEN), pen);
    EXPECT_EQ(GetTextColor(dc), RGB(1, 2, 3));
    EXPECT_EQ(GetBkMode(dc), OPAQUE);
  }
  // The canvas's own objects are gone with it, none is left selected.
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), font);
}

TEST_F(GraphicsTest, ADoubleBufferReachesTheTargetOnlyAtTheEndOfItsScope) {
  test::TMemoryBitmap target(64, 64);
  {
    // The buffer stands for the target area (20, 10)-(60, 50). Drawing uses the target's
    // coordinates, but goes to a separate context.
    TDoubleBuffer buffer(target.DC(), {20, 10, 60, 50});
    ASSERT_NE(buffer.DC(), target.DC());
    TCanvas canvas(buffer.DC());
    canvas.Brush.SetColor(clRed);
    canvas.FillRect({20, 10, 30, 20});  // in the target's coordinates
    // Until the buffer goes out of scope, the target keeps its white.
    EXPECT_EQ(target.At(25, 15), RGB(255, 255, 255));
  }
  // Leaving the scope copies the buffer to the target.
  EXPECT_EQ(target.At(25, 15), RGB(255, 0, 0));
  // (19, 15) lies just left of the buffered area, so it is not copied over.
  EXPECT_EQ(target.At(19, 15), RGB(255, 255, 255));
  // What the buffer did not paint over is copied as it was (black of a new bitmap).
  EXPECT_EQ(target.At(40, 40), RGB(0, 0, 0));
  // (61, 40) is right of the buffered area and keeps its white.
  EXPECT_EQ(target.At(61, 40), RGB(255, 255, 255));
}

// For every style, a check box must be drawn and differ between checked and unchecked. A pressed
// button must cover most of its face, and the content area must be inset.
TEST_F(GraphicsTest, ElementsAreDrawnByTheThemeOrItsStandInAndByTheDarkStyleInItsColours) {
  for (const std::wstring& name : TStyleManager::StyleNames()) {
    SCOPED_TRACE(name);
    TStyleManager::TrySetStyle(name, false);
    const TCustomStyleServices& style = StyleServices();
    const RECT box{2, 2, 15, 15};
    test::TMemoryBitmap checked(20, 20), unchecked(20, 20);
    style.DrawElement(nullptr, checked.DC(), style.GetElementDetails(tbCheckBoxCheckedNormal), box);
    style.DrawElement(nullptr, unchecked.DC(), style.GetElementDetails(tbCheckBoxUncheckedNormal), box);
    // A blank bitmap gives what an undrawn box would look like.
    const test::TMemoryBitmap blank(20, 20);
    EXPECT_GT(blank.Differences(unchecked, box), 0) << "the box is drawn";
    EXPECT_GT(checked.Differences(unchecked, box), 0) << "the tick shows";
    const COLORREF white = RGB(255, 255, 255);

    test::TMemoryBitmap pushed(40, 30);
    const RECT face{0, 0, 40, 30};
    style.DrawElement(nullptr, pushed.DC(), style.GetElementDetails(tbPushButtonPressed), face);
    // Under half of the 40 × 30 = 1200 pixels, so under 600, may stay white.
    EXPECT_LT(pushed.Count(face, white), 40 * 30 / 2);
    // The content area of a normal push button lies strictly inside the face on both sides.
    const RECT content =
        style.GetElementContentRect(nullptr, pushed.DC(), style.GetElementDetails(tbPushButtonNormal), face);
    EXPECT_GT(content.left, face.left);
    EXPECT_LT(content.right, face.right);
  }
  TStyleManager::TrySetStyle(kDark, false);
  test::TMemoryBitmap dark(20, 20);
  const TCustomStyleServices& style = StyleServices();
  style.DrawElement(nullptr, dark.DC(), style.GetElementDetails(tbCheckBoxCheckedNormal), {2, 2, 15, 15});
  // In the dark style, the check box is filled with the field colour clWindow.
  EXPECT_EQ(dark.At(3, 3), ToColorRef(clWindow));
  // More than 20 pixels of the box are in the text colour.
  EXPECT_GT(dark.Count({2, 2, 15, 15}, ToColorRef(clWindowText)), 20);
  // Starts as clNone, so a call that returns true without writing the colour would fail the check
  // below.
  TColor text = clNone;
  EXPECT_TRUE(style.GetElementColor(style.GetElementDetails(tbPushButtonDisabled), ecTextColor, text));
  EXPECT_EQ(text, ColorToRGB(clGrayText));
}

// --- Forms in the dark style ------------------------------------------------

class TStyledForm : public TForm {
public:
  // A form holding each control kind the style tests use. Drawn's items hold two texts split by
  // '|'.
  TStyledForm() : TForm({.Caption = L"Style", .ClientWidth = 430, .ClientHeight = 250, .Left = 40, .Top = 40}) {
    // Names a screen reader tells for the controls without a label before them.
    for (TControl* control :
         std::initializer_list<TControl*>{&Name, &ReadOnly, &Combo, &Drawn, &List, &DrawnList, &Notes})
      control->SetHint(L"Sample");
    Combo.SetItems({L"Daily", L"Weekly", L"Monthly"});
    Combo.SetItemIndex(1);
    Drawn.SetItems({L"Monday|Mo", L"Tuesday|Tu", L"Wednesday|We"});
    // Drawn starts on item 0. The owner-draw test expects its text to be "Monday|Mo".
    Drawn.SetItemIndex(0);
    List.SetItems({L"C:\\Data", L"D:\\Backup", L"E:\\Archive"});
    List.SetItemIndex(1);
    DrawnList.SetItems({L"backup.buj", L"mail.buj", L"photos.buj"});
    DrawnList.SetItemIndex(2);
    Subdirs.SetChecked(true);
    Daily.SetChecked(true);
    ReadOnly.SetText(L"read-only text");
    ReadOnly.SetReadOnly(true);
    Name.SetText(L"Job 1");
    Ok.SetDefault(true);
    // Disabled is both disabled and checked. The custom-draw test expects its caption in grey.
    Disabled.SetEnabled(false);
    Disabled.SetChecked(true);
  }
  // Members are built in declaration order before the constructor body runs. So every control
  // exists when the body fills it.
  TLabel NameLabel{this, {.Left = 10, .Top = 12, .Caption = L"&Name:"}};
  TEdit Name{this, {.Left = 80, .Top = 8, .Width = 140, .Height = 23}};
  TEdit ReadOnly{this, {.Left = 230, .Top = 8, .Width = 190, .Height = 23}};
  // Options must stay declared before the controls whose parent is &Options, or they would be
  // built against an unbuilt group box.
  TGroupBox Options{this, {.Left = 10, .Top = 40, .Width = 210, .Height = 120, .Caption = L"Options"}};
  TCheckBox Subdirs{&Options, {.Left = 10, .Top = 20, .Width = 180, .Height = 17, .Caption = L"&Subfolders"}};
  TCheckBox Disabled{&Options, {.Left = 10, .Top = 40, .Width = 180, .Height = 17, .Caption = L"Disabled choice"}};
  TRadioButton Daily{&Options, {.Left = 10, .Top = 62, .Width = 90, .Height = 17, .Caption = L"&Daily"}};
  TRadioButton Weekly{&Options, {.Left = 100, .Top = 62, .Width = 90, .Height = 17, .Caption = L"&Weekly"}};
  TComboBox Combo{&Options, {.Left = 10, .Top = 86, .Width = 90, .Height = 23}, csDropDownList};
  TComboBox Drawn{&Options, {.Left = 105, .Top = 86, .Width = 95, .Height = 23}, csOwnerDrawFixed};
  TListBox List{this, {.Left = 230, .Top = 40, .Width = 190, .Height = 55}};
  TListBox DrawnList{this, {.Left = 230, .Top = 100, .Width = 190, .Height = 60}, lbOwnerDrawFixed};
  TMemo Notes{this, {.Left = 10, .Top = 170, .Width = 410, .Height = 40}};
  TPaintBox Swatch{this, {.Left = 10, .Top = 218, .Width = 150, .Height = 25}};
  TButton Ok{this, {.Left = 260, .Top = 218, .Width = 75, .Height = 25, .Caption = L"OK"}};
  TButton Cancel{this, {.Left = 345, .Top = 218, .Width = 75, .Height = 25, .Caption = L"Cancel"}};
};

// The answer of a control's parent to the control's WM_CTLCOLOR* request.
struct TCtlColor {
  // Text and Background are what the parent left in the device context. Brush is the colour of the
  // brush whose handle it returned.
  COLORREF Text, Background, Brush;
  // True when the parent returned a non-zero brush handle.
  bool Answered;
};

TCtlColor AskColors(const TControl& Control, UINT Msg) {
  // A 1 x 1 memory context stands in for the control's own context.
  test::TMemoryBitmap bitmap(1, 1);
  // RGB(1, 1, 1) marks the text colour. If the parent does not set one, the mark shows up in Text.
  SetTextColor(bitmap.DC(), RGB(1, 1, 1));
  // Sent to the parent, where the request is answered, with the control's handle in lParam.
  const LRESULT result = SendMessageW(GetParent(Control.Handle()), Msg, reinterpret_cast<WPARAM>(bitmap.DC()),
                                      reinterpret_cast<LPARAM>(Control.Handle()));
  LOGBRUSH brush{};
  // Reads the colour of the returned brush so it can be compared with the background colour.
  GetObjectW(reinterpret_cast<HBRUSH>(result), sizeof(brush), &brush);
  return {GetTextColor(bitmap.DC()), GetBkColor(bitmap.DC()), brush.lbColor, result != 0};
}

TEST_F(GraphicsTest, EachControlKindGetsTheDarkColoursFromItsParent) {
  TStyledForm form;
  ASSERT_TRUE(TStyleManager::TrySetStyle(kDark, false));
  // Fields (edits, lists, memos) use RGB(25, 25, 25). Faces (labels, buttons, read-only edits) use
  // RGB(43, 43, 43). All text uses RGB(240, 240, 240).
  const COLORREF field = RGB(25, 25, 25), face = RGB(43, 43, 43), text = RGB(240, 240, 240);
  struct TCase {
    const char* Name;
    const TControl* Control;
    UINT Msg;
    COLORREF Background;
  };
  const std::vector<TCase> cases = {
      {"label", &form.NameLabel, WM_CTLCOLORSTATIC, face},
      {"edit", &form.Name, WM_CTLCOLOREDIT, field},
      {"read-only edit", &form.ReadOnly, WM_CTLCOLORSTATIC, face},
      {"list box", &form.List, WM_CTLCOLORLISTBOX, field},
      {"check box in a group box", &form.Subdirs, WM_CTLCOLORSTATIC, face},
      {"radio button", &form.Daily, WM_CTLCOLORSTATIC, face},
      {"button", &form.Ok, WM_CTLCOLORBTN, face},
      {"memo", &form.Notes, WM_CTLCOLOREDIT, field},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TCtlColor colors = AskColors(*c.Control, c.Msg);
    ASSERT_TRUE(colors.Answered);
    EXPECT_EQ(colors.Text, text);
    EXPECT_EQ(colors.Background, c.Background);
    // The returned brush must match the background, so both the area around the text and the text
    // cell are painted the same.
    EXPECT_EQ(colors.Brush, c.Background);
  }
  // A combo box answers for its own edit field and list.
  const TCtlColor list = [&] {
    test::TMemoryBitmap bitmap(1, 1);
    // Sent to the combo box itself with no control handle. The combo's own answer covers its
    // drop-down list.
    const LRESULT result =
        SendMessageW(form.Combo.Handle(), WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(bitmap.DC()), 0);
    return TCtlColor{GetTextColor(bitmap.DC()), GetBkColor(bitmap.DC()), 0, result != 0};
  }();
  EXPECT_EQ(list.Text, text);
  EXPECT_EQ(list.Background, field);

  // The default style leaves the colours to Windows.
  ASSERT_TRUE(TStyleManager::TrySetStyle(kDefault, false));
  // After the switch back, the edit's colours are the system window colours.
  const TCtlColor windows = AskColors(form.Name, WM_CTLCOLOREDIT);
  EXPECT_EQ(windows.Text, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_EQ(windows.Background, GetSysColor(COLOR_WINDOW));
}

TEST_F(GraphicsTest, TheDarkStylePaintsCheckBoxesItselfAndTheDefaultLeavesThemToWindows) {
  TStyledForm form;
  // Builds the pre-paint custom-draw notification a button would send. Sends it to the box's
  // parent and returns the parent's answer.
  const auto customDraw = [&](TControl& Box, test::TMemoryBitmap& Bitmap, UINT ItemState) {
    NMCUSTOMDRAW draw{};
    draw.hdr.hwndFrom = Box.Handle();
    draw.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(Box.Handle()));
    draw.hdr.code = NM_CUSTOMDRAW;
    draw.dwDrawStage = CDDS_PREPAINT;
    draw.hdc = Bitmap.DC();
    // The rectangle covers the whole control, in the bitmap's coordinates.
    draw.rc = {0, 0, Box.Width(), Box.Height()};
    draw.uItemState = ItemState;
    return SendMessageW(GetParent(Box.Handle()), WM_NOTIFY, draw.hdr.idFrom, reinterpret_cast<LPARAM>(&draw));
  };
  {
    test::TMemoryBitmap bitmap(form.Subdirs.Width(), form.Subdirs.Height());
    // Under the default style, the parent answers CDRF_DODEFAULT. All 25 pixels of the top-left 5
    // x 5 corner stay white.
    EXPECT_EQ(customDraw(form.Subdirs, bitmap, 0), CDRF_DODEFAULT);
    EXPECT_EQ(bitmap.Count({0, 0, 5, 5}, RGB(255, 255, 255)), 25) << "Windows paints, we do not";
  }
  ASSERT_TRUE(TStyleManager::TrySetStyle(kDark, false));
  struct TCase {
    const char* Name;
    TControl* Box;
    COLORREF Text;
  };
  const std::vector<TCase> cases = {
      {"check box", &form.Subdirs, RGB(240, 240, 240)},
      {"radio button", &form.Daily, RGB(240, 240, 240)},
      {"disabled check box", &form.Disabled, RGB(150, 150, 150)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TMemoryBitmap bitmap(c.Box->Width(), c.Box->Height());
    // Under the dark style, the parent draws the control itself and answers CDRF_SKIPDEFAULT.
    EXPECT_EQ(customDraw(*c.Box, bitmap, 0), CDRF_SKIPDEFAULT);
    const RECT all{0, 0, c.Box->Width(), c.Box->Height()};
    // The width of the box drawn at the left is taken as SM_CXMENUCHECK.
    const int box = GetSystemMetrics(SM_CXMENUCHECK);
    // The control's top-right pixel shows the face colour.
    EXPECT_EQ(bitmap.At(c.Box->Width() - 1, 0), RGB(43, 43, 43)) << "the face";
    // The caption stands right of the box, in the text colour.
    EXPECT_GT(bitmap.Count({box + 2, 0, all.right, all.bottom}, c.Text), 10);
    // More field-coloured pixels than one box-width inside the box column means the box is filled,
    // not just outlined.
    EXPECT_GT(bitmap.Count({0, 0, box, all.bottom}, RGB(25, 25, 25)), box) << "the box in the field colour";
  }
}

TEST_F(GraphicsTest, SwitchingTheStyleRepaintsTheOpenFormsAndTheirControls) {
  TStyledForm form;
  // The form must be shown and painted first, so that any update region afterwards comes from the
  // style switch.
  form.Show();
  Application.ProcessMessages();
  UpdateWindow(form.Handle());
  RECT update{};
  // With no pending paint on the edit, a region found later can only come from the switch.
  ASSERT_FALSE(GetUpdateRect(form.Name.Handle(), &update, FALSE));
  ASSERT_TRUE(TStyleManager::TrySetStyle(kDark, false));
  // The switch must invalidate the form and its children, including the check box inside the group
  // box.
  EXPECT_TRUE(GetUpdateRect(form.Handle(), &update, FALSE));
  EXPECT_TRUE(GetUpdateRect(form.Name.Handle(), &update, FALSE));
  EXPECT_TRUE(GetUpdateRect(form.Subdirs.Handle(), &update, FALSE));
  // The same style again changes nothing and repaints nothing.
  UpdateWindow(form.Handle());
  // RDW_UPDATENOW with RDW_ALLCHILDREN paints the form and all its children now, emptying every
  // update region.
  RedrawWindow(form.Handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  // Switching to the style already active still returns true.
  ASSERT_TRUE(TStyleManager::TrySetStyle(kDark, false));
  EXPECT_FALSE(GetUpdateRect(form.Name.Handle(), &update, FALSE));
  form.Hide();
}

TEST_F(GraphicsTest, APaintBoxPaintsThroughOnPaintAndAnExceptionThereIsShownOnce) {
  TStyledForm form;
  int paints = 0;
  HDC paintedOn = nullptr;
  // The handler counts calls and records the canvas handle while it paints.
  form.Swatch.OnPaint = [&](TControl*) {
    ++paints;
    paintedOn = form.Swatch.Canvas().Handle();
    form.Swatch.Canvas().Brush.SetColor(clHighlight);
    form.Swatch.Canvas().FillRect({0, 0, 20, 20});
  };
  form.Show();
  UpdateWindow(form.Handle());
  // RDW_UPDATENOW makes the paint box paint its pending region before returning.
  RedrawWindow(form.Swatch.Handle(), nullptr, nullptr, RDW_UPDATENOW);
  EXPECT_GE(paints, 1);
  EXPECT_NE(paintedOn, nullptr);
  // After painting, the canvas has no handle. Drawing is possible only inside OnPaint.
  EXPECT_EQ(form.Swatch.Canvas().Handle(), nullptr) << "bound only while painting";

  form.Swatch.OnPaint = [](TControl*) { throw Exception(L"No picture."); };
  // Invalidate, UpdateWindow and ProcessMessages each give the paint box a chance to paint again.
  form.Swatch.Invalidate();
  UpdateWindow(form.Swatch.Handle());
  Application.ProcessMessages();
  // Exactly one message is expected, so the throwing paint must not run again after it failed.
  EXPECT_EQ(Errors, std::vector<std::wstring>{L"No picture."});
  RECT update{};
  // The update region is gone even though OnPaint threw. Without that, WM_PAINT would keep coming
  // back.
  EXPECT_FALSE(GetUpdateRect(form.Swatch.Handle(), &update, FALSE)) << "the failed paint ended its WM_PAINT";
  form.Hide();
}

// --- Owner-drawn combo and list boxes ----------------------------------------

LRESULT SendDrawItem(TControl& Control, test::TMemoryBitmap& Bitmap, int Index, UINT State, const RECT& Rect) {
  // Builds the WM_DRAWITEM request a control would send for one item and sends it to the control's
  // parent. The parent's result is returned as-is.
  DRAWITEMSTRUCT item{};
  // The control's type picks the kind: a TComboBox gives ODT_COMBOBOX, and anything else gives
  // ODT_LISTBOX.
  item.CtlType = dynamic_cast<TComboBox*>(&Control) ? ODT_COMBOBOX : ODT_LISTBOX;
  item.CtlID = static_cast<UINT>(GetDlgCtrlID(Control.Handle()));
  item.itemID = static_cast<UINT>(Index);
  // ODA_DRAWENTIRE asks for the whole item, not just a selection or focus change.
  item.itemAction = ODA_DRAWENTIRE;
  item.itemState = State;
  item.hwndItem = Control.Handle();
  item.hDC = Bitmap.DC();
  item.rcItem = Rect;
  return SendMessageW(GetParent(Control.Handle()), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

TEST_F(GraphicsTest, OwnerDrawnListsKeepTheirTextsAndDrawEachItemThroughOnDrawItem) {
  TStyledForm form;
  struct TCase {
    const char* Name;
    TItemsControl* Control;
    std::wstring SecondItem;
  };
  const std::vector<TCase> cases = {
      {"combo box", &form.Drawn, L"Tuesday|Tu"},
      {"list box", &form.DrawnList, L"mail.buj"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Screen readers read the items and the selection as texts.
    EXPECT_EQ(c.Control->Item(1), c.SecondItem);
    if (c.Control == &form.Drawn) {
      // Only the combo box has a selection text. Item 0 was chosen in the form's constructor.
      EXPECT_EQ(c.Control->Text(), L"Monday|Mo");
    }

    // Without a handler the item is written on the selection colour.
    const RECT rc{0, 0, 120, c.Control->ItemHeight()};
    test::TMemoryBitmap plain(120, 40);
    // With no handler, the parent still answers TRUE. It draws the item on the system highlight
    // colour with highlight text.
    EXPECT_TRUE(SendDrawItem(*c.Control, plain, 1, odSelected, rc));
    EXPECT_EQ(plain.At(0, 0), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_GT(plain.Count(rc, GetSysColor(COLOR_HIGHLIGHTTEXT)), 10);

    int index = -1;
    TOwnerDrawState state = 0;
    COLORREF brush = 0, font = 0;
    // Records the index, the state and the colours the canvas holds on entry. These show how the
    // control prepared the canvas before calling the handler.
    c.Control->OnDrawItem = [&](TWinControl* Control, int Index, const RECT& Rect, TOwnerDrawState State) {
      auto& items = *static_cast<TItemsControl*>(Control);
      index = Index;
      state = State;
      brush = ToColorRef(items.Canvas().Brush.Color());
      font = ToColorRef(items.Canvas().Font.Color());
      items.Canvas().FillRect(Rect);
      RECT text = Rect;
      items.Canvas().TextRect(text, L" " + items.Item(Index), DT_SINGLELINE);
    };
    // Switched after the default draw above, so the handler runs under the dark style.
    TStyleManager::TrySetStyle(kDark, false);
    test::TMemoryBitmap drawn(120, 40);
    EXPECT_TRUE(SendDrawItem(*c.Control, drawn, 2, 0, rc));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(state, 0u);
    // For an unselected item, the brush arrives as the field colour and the font as the text
    // colour.
    EXPECT_EQ(brush, RGB(25, 25, 25)) << "the canvas comes set for an unselected item";
    EXPECT_EQ(font, RGB(240, 240, 240));
    // The handler's FillRect painted with the brush it was given.
    EXPECT_EQ(drawn.At(0, 0), RGB(25, 25, 25));
    SendDrawItem(*c.Control, drawn, 0, odSelected | odFocused, rc);
    EXPECT_EQ(state, static_cast<TOwnerDrawState>(odSelected | odFocused));
    // A selected item arrives with the dark style's selection colour RGB(0, 103, 192) in the
    // brush.
    EXPECT_EQ(brush, RGB(0, 103, 192));
    // Restored so that the next case's handlerless draw sees the system highlight again.
    TStyleManager::TrySetStyle(kDefault, false);
  }
}

TEST_F(GraphicsTest, OwnerDrawnItemHeightsFollowTheDpi) {
  TForm form({.ClientWidth = 300, .ClientHeight = 200});
  struct TCase {
    int Dpi;
    int ComboHeight, ListHeight;
  };
  // 144 DPI is 1.5 times 96. The combo height goes 16 → 24, and the list height goes 13 → 19.5,
  // rounded to 20.
  for (const TCase c : {TCase{96, 16, 13}, TCase{144, 24, 20}}) {
    SCOPED_TRACE(c.Dpi);
    // The controls are created after the DPI change, so they take the new DPI when built. Each
    // iteration's controls are destroyed at the end of that iteration.
    form.ChangeDpi(c.Dpi);
    TComboBox combo(&form, {.Left = 10, .Top = 10, .Width = 120, .Height = 23}, csOwnerDrawFixed);
    TListBox list(&form, {.Left = 10, .Top = 50, .Width = 120, .Height = 80}, lbOwnerDrawFixed);
    TListBox variable(&form, {.Left = 140, .Top = 50, .Width = 120, .Height = 80}, lbOwnerDrawVariable);
    EXPECT_EQ(combo.ItemHeight(), c.ComboHeight);
    // The height the control reports must match the one Windows holds for the items.
    EXPECT_EQ(SendMessageW(combo.Handle(), CB_GETITEMHEIGHT, 0, 0), c.ComboHeight);
    // The selection field: Wine counts two pixels of its frame in.
    const LRESULT field = SendMessageW(combo.Handle(), CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
    EXPECT_GE(field, c.ComboHeight);
    EXPECT_LE(field, c.ComboHeight + 2);
    EXPECT_EQ(list.ItemHeight(), c.ListHeight);
    EXPECT_EQ(SendMessageW(list.Handle(), LB_GETITEMHEIGHT, 0, 0), c.ListHeight);

    // A variable list asks for every item, starting from ItemHeight.
    std::vector<int> asked;
    // Height arrives already set to ItemHeight. The handler doubles item 1.
    variable.OnMeasureItem = [&](TWinControl*, int Index, int& Height) {
      asked.push_back(Height);
      if (Index == 1) Height *= 2;
    };
    variable.SetItems({L"one", L"two", L"three"});
    // One call per item, three in all, each starting from the list's ItemHeight.
    EXPECT_EQ(asked, std::vector<int>(3, c.ListHeight));
    // Item 1 is twice the base height: 26 at 96 DPI, 40 at 144.
    EXPECT_EQ(SendMessageW(variable.Handle(), LB_GETITEMHEIGHT, 1, 0), 2 * c.ListHeight);
  }
  // Back to 96, so the controls below start at the 96-DPI heights.
  form.ChangeDpi(96);
  // Later changes of DPI: a list box rescales its items; a combo box's are
  // the form's to rescale, so that they are not scaled twice.
  TComboBox combo(&form, {.Left = 10, .Top = 10, .Width = 120, .Height = 23}, csOwnerDrawFixed);
  TListBox list(&form, {.Left = 10, .Top = 50, .Width = 120, .Height = 80}, lbOwnerDrawFixed);
  form.ChangeDpi(144);
  // The list box rescaled itself, 13 → 20.
  EXPECT_EQ(list.ItemHeight(), 20);
  EXPECT_EQ(SendMessageW(list.Handle(), LB_GETITEMHEIGHT, 0, 0), 20);
  // The combo box kept 16, leaving the rescale to the form.
  EXPECT_EQ(combo.ItemHeight(), 16);
  // Rescaling by hand: MulDiv(16, 144, 96) = 24, which Windows then reports.
  combo.SetItemHeight(MulDiv(combo.ItemHeight(), 144, 96));
  EXPECT_EQ(SendMessageW(combo.Handle(), CB_GETITEMHEIGHT, 0, 0), 24);
}

TEST_F(GraphicsTest, AnOwnerDrawnComboBoxKeepsItsItemsThroughAStyleChange) {
  TStyledForm form;
  // Switching to owner-drawn rebuilds the style bits. CBS_HASSTRINGS keeps the item texts in the
  // control.
  form.Combo.SetStyle(csOwnerDrawFixed);
  EXPECT_TRUE(GetWindowLongPtrW(form.Combo.Handle(), GWL_STYLE) & CBS_OWNERDRAWFIXED);
  EXPECT_TRUE(GetWindowLongPtrW(form.Combo.Handle(), GWL_STYLE) & CBS_HASSTRINGS);
  EXPECT_EQ(form.Combo.Items(), (std::vector<std::wstring>{L"Daily", L"Weekly", L"Monthly"}));
  // The selection made in the form's constructor survives the change.
  EXPECT_EQ(form.Combo.Text(), L"Weekly");
  EXPECT_EQ(SendMessageW(form.Combo.Handle(), CB_GETITEMHEIGHT, 0, 0), form.Combo.ItemHeight());
  form.Combo.SetStyle(csDropDownList);
  EXPECT_FALSE(GetWindowLongPtrW(form.Combo.Handle(), GWL_STYLE) & CBS_OWNERDRAWFIXED);
  // Switching back leaves the item index where it was.
  EXPECT_EQ(form.Combo.ItemIndex(), 1);
}

// --- Pictures ---------------------------------------------------------------

TEST_F(GraphicsTest, ScreenshotsShowAFormInTheDefaultAndTheDarkStyle) {
  TStyledForm form;
  // The paint handler uses only system colours, so the picture changes with the style.
  form.Swatch.OnPaint = [&](TControl*) {
    TCanvas& canvas = form.Swatch.Canvas();
    canvas.Brush.SetColor(clHighlight);
    canvas.Pen.SetColor(clWindowFrame);
    canvas.RoundRect(0, 0, form.Swatch.Width(), form.Swatch.Height(), 8, 8);
    canvas.Font.SetColor(clHighlightText);
    canvas.Brush.SetStyle(bsClear);
    RECT rc{0, 0, form.Swatch.Width(), form.Swatch.Height()};
    canvas.TextRect(rc, L"Painted", DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  };
  // Draws only the part after '|'. For "Monday|Mo", find returns 6 and substr(7) gives "Mo". With
  // no '|', npos + 1 wraps to 0 and the whole text is drawn.
  form.Drawn.OnDrawItem = [&](TWinControl*, int Index, const RECT& Rect, TOwnerDrawState) {
    form.Drawn.Canvas().FillRect(Rect);
    RECT text = Rect;
    const std::wstring item = form.Drawn.Item(Index);
    form.Drawn.Canvas().TextRect(text, L" " + item.substr(item.find(L'|') + 1), DT_SINGLELINE | DT_VCENTER);
  };
  form.Show();
  // Focus on the edit, so the screenshot shows a focused field.
  form.Name.SetFocus();
  for (const std::wstring& name : {kDefault, kDark}) {
    ASSERT_TRUE(TStyleManager::TrySetStyle(name, false));
    // Pumps messages for about 20 × 15 = 300 ms, so the repaints after the switch finish before
    // the picture is taken.
    for (int i = 0; i < 20; ++i) {
      Application.ProcessMessages();
      Sleep(15);
    }
    // The file name records the style and the 96 DPI.
    const std::wstring png = test::SaveScreenshot(name == kDark ? L"style-dark-96" : L"style-default-96");
    // The test expects a non-empty result. The style name's length goes into the failure message.
    EXPECT_FALSE(png.empty()) << name.size();
  }
  form.Hide();
}

}  // namespace
