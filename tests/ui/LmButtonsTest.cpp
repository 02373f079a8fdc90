// The push button and its painter: the layout of picture and caption, what
// the painter draws where (pixel reads on memory bitmaps), the disabled
// look, the double click, Default and Cancel in a modal form, pictures at
// higher DPI, and screenshots of a row of buttons in both styles.
#include "ui/LmButtons.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "platform/Themes.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/TestSupport.h"

namespace {

// Style names passed to TStyleManager::TrySetStyle. kDefault is the style the system look uses.
const std::wstring kDark = L"Windows10 Dark";
const std::wstring kDefault = L"Windows";

// A picture that fills its whole box, so the box shows in pixels exactly.
const char kRedSquare[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<rect width="16" height="16" fill="#FF0000"/></svg>)";

// A 32-bit top-down DIB in a memory context, filled with one colour.
class TPixels {
public:
  // The negative height makes the DIB top-down, so row y starts at y * Width in the bits. The
  // bitmap is selected into the context so that drawing on DC() lands in it, and the old object is
  // kept to be put back later.
  TPixels(int Width, int Height, COLORREF Fill) : FWidth(Width), FHeight(Height), FDC(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), Width, -Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    FBitmap = CreateDIBSection(FDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    FBits = static_cast<const uint32_t*>(bits);
    FOld = SelectObject(FDC, FBitmap);
    const RECT rc{0, 0, Width, Height};
    HBRUSH brush = CreateSolidBrush(Fill);
    FillRect(FDC, &rc, brush);
    DeleteObject(brush);
  }
  ~TPixels() {
    // The bitmap is deselected before it is deleted, because GDI does not delete a bitmap that is
    // still selected into a context.
    SelectObject(FDC, FOld);
    DeleteObject(FBitmap);
    DeleteDC(FDC);
  }
  TPixels(const TPixels&) = delete;
  TPixels& operator=(const TPixels&) = delete;

  HDC DC() const { return FDC; }
  COLORREF At(int X, int Y) const {
    // GdiFlush makes batched GDI drawing reach the bits before they are read directly. Each pixel
    // is stored as 0x00RRGGBB and is repacked with RGB into a COLORREF.
    GdiFlush();
    const uint32_t p = FBits[Y * FWidth + X];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // The smallest rectangle holding every pixel that matches; empty when none does.
  RECT Bounds(const std::function<bool(COLORREF)>& Match) const {
    // The box starts inverted, with left and top at the size and right and bottom at 0, so the
    // first match sets all four. Right and bottom are exclusive, and if nothing matches, right
    // stays 0 and an all-zero RECT is returned.
    RECT box{FWidth, FHeight, 0, 0};
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x)
        if (Match(At(x, y))) {
          box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x + 1),
                 std::max<LONG>(box.bottom, y + 1)};
        }
    return box.right > 0 ? box : RECT{};
  }
  int Count(const RECT& Rect, COLORREF Color) const {
    int n = 0;
    // The rectangle is clipped to the bitmap, so any part outside it counts nothing.
    for (int y = std::max<LONG>(Rect.top, 0); y < std::min<LONG>(Rect.bottom, FHeight); ++y)
      for (int x = std::max<LONG>(Rect.left, 0); x < std::min<LONG>(Rect.right, FWidth); ++x) n += At(x, y) == Color;
    return n;
  }

private:
  int FWidth, FHeight;
  HDC FDC;
  HBITMAP FBitmap = nullptr;
  HGDIOBJ FOld = nullptr;
  // Points into the DIB's memory, which FBitmap owns; it is used only until the destructor deletes
  // the bitmap.
  const uint32_t* FBits = nullptr;
};

// Loose tests that also accept anti-aliased edges and theme shades. IsInk needs all three channels
// below 128, which both the white background and the red picture fail.
bool IsRed(COLORREF C) { return GetRValue(C) > 200 && GetGValue(C) < 60 && GetBValue(C) < 60; }
bool IsInk(COLORREF C) { return GetRValue(C) < 128 && GetGValue(C) < 128 && GetBValue(C) < 128; }

RECT GlyphRect(const TButtonGlyphLayout& Layout, SIZE Size) {
  return {Layout.GlyphPos.x, Layout.GlyphPos.y, Layout.GlyphPos.x + Size.cx, Layout.GlyphPos.y + Size.cy};
}

std::string RectText(const RECT& R) {
  char text[64];
  snprintf(text, sizeof(text), "(%ld, %ld, %ld, %ld)", R.left, R.top, R.right, R.bottom);
  return text;
}

// Comparing rectangles as text makes a failure print all four coordinates of each side.
#define EXPECT_RECT(Actual, Expected) EXPECT_EQ(RectText(Actual), RectText(Expected))

// Asks the button to draw itself into the bitmap, as Windows does in WM_PAINT.
void DrawButton(TLmButton& Button, TPixels& Pixels, UINT ItemState = 0) {
  DRAWITEMSTRUCT item{};
  item.CtlType = ODT_BUTTON;
  item.CtlID = static_cast<UINT>(GetDlgCtrlID(Button.Handle()));
  item.itemAction = ODA_DRAWENTIRE;
  // A disabled button gets ODS_DISABLED added. The caller adds ODS_SELECTED or ODS_FOCUS for the
  // pressed or focused look.
  item.itemState = ItemState | (Button.Enabled() ? 0 : ODS_DISABLED);
  item.hwndItem = Button.Handle();
  item.hDC = Pixels.DC();
  GetClientRect(Button.Handle(), &item.rcItem);
  // WM_DRAWITEM goes to the parent, which is where Windows sends it for owner-drawn buttons. The
  // test relies on the form passing it on to the button.
  SendMessageW(GetParent(Button.Handle()), WM_DRAWITEM, item.CtlID, reinterpret_cast<LPARAM>(&item));
}

void Pump(int Rounds = 20) {
  // Handles messages 20 times, 15 ms apart by default, so that posted messages and focus changes
  // are processed before a check.
  for (int i = 0; i < Rounds; ++i) {
    Application.ProcessMessages();
    Sleep(15);
  }
}

class LmButtonsTest : public test::TDialogTest {
protected:
  void SetUp() override {
    TDialogTest::SetUp();
    // Each test gets a 16-pixel list that holds the red square at index 0.
    Squares.SVGIconItems().Add(L"square", kRedSquare);
  }
  TSVGIconImageList Squares{16};
};

// --- Layout -----------------------------------------------------------------

TEST(LmButtonLayout, PictureAndCaptionGoWhereTheLayoutTableSays) {
  // A 100 x 40 client area at (10, 5), a 16-pixel picture and a 40 x 13 caption.
  const RECT client{10, 5, 110, 45};
  // For example, in "left, centred" the picture, 4 of spacing and the caption take 60 of the 100
  // pixels. Half of the 40 left over puts the picture at 30 and the caption at 30 + 16 + 4 = 50.
  // Vertically, (40 - 16 + 1) / 2 = 12 gives 17, and (40 - 13 + 1) / 2 = 14 gives 19.
  const SIZE glyph{16, 16}, text{40, 13}, none{0, 0};
  struct TCase {
    const char* Name;
    TButtonLayout Layout;
    int Margin, Spacing;
    SIZE Glyph, Text;
    POINT Offset;
    UINT BiDi;
    POINT GlyphPos;
    RECT TextBounds;
  };
  // With margin and spacing both -1, the 44 free pixels are divided by 3 into 14, giving 24 and
  // 54. In "too narrow", -7 / 3 gives -2, so the picture lands at 8 and the caption at 8 + 16 - 2
  // = 22. A right-to-left BiDi flag swaps the sides of a left or right layout.
  const TCase cases[] = {
      {"left, centred", blGlyphLeft, -1, 4, glyph, text, {0, 0}, 0, {30, 17}, {50, 19, 90, 32}},
      {"right, centred", blGlyphRight, -1, 4, glyph, text, {0, 0}, 0, {74, 17}, {30, 19, 70, 32}},
      {"top, centred", blGlyphTop, -1, 4, glyph, text, {0, 0}, 0, {52, 9}, {40, 29, 80, 42}},
      {"bottom, centred", blGlyphBottom, -1, 4, glyph, text, {0, 0}, 0, {52, 25}, {40, 8, 80, 21}},
      {"left, margin 6", blGlyphLeft, 6, 4, glyph, text, {0, 0}, 0, {16, 17}, {36, 19, 76, 32}},
      {"right, margin 6", blGlyphRight, 6, 4, glyph, text, {0, 0}, 0, {88, 17}, {44, 19, 84, 32}},
      {"top, margin 2, spacing 0", blGlyphTop, 2, 0, glyph, text, {0, 0}, 0, {52, 7}, {40, 23, 80, 36}},
      {"margin and spacing split the free space in three", blGlyphLeft, -1, -1, glyph, text, {0, 0}, 0, {24, 17},
       {54, 19, 94, 32}},
      {"the caption centred in the space the picture leaves", blGlyphLeft, 6, -1, glyph, text, {0, 0}, 0, {16, 17},
       {51, 19, 91, 32}},
      {"spacing 12", blGlyphLeft, -1, 12, glyph, text, {0, 0}, 0, {26, 17}, {54, 19, 94, 32}},
      {"a caption without picture is centred", blGlyphLeft, -1, 4, none, text, {0, 0}, 0, {40, 25}, {40, 19, 80, 32}},
      {"a picture without caption is centred", blGlyphTop, -1, 4, glyph, none, {0, 0}, 0, {52, 17}, {60, 33, 60, 33}},
      {"a picture without caption, spacing -1", blGlyphLeft, -1, -1, glyph, none, {0, 0}, 0, {52, 17},
       {68, 25, 68, 25}},
      {"right to left puts the picture of a left layout on the right", blGlyphLeft, -1, 4, glyph, text, {0, 0},
       DT_RIGHT | DT_RTLREADING, {74, 17}, {30, 19, 70, 32}},
      {"right to left puts the picture of a right layout on the left", blGlyphRight, 6, 4, glyph, text, {0, 0},
       DT_RIGHT | DT_RTLREADING, {16, 17}, {36, 19, 76, 32}},
      {"a pressed face moves both", blGlyphLeft, -1, 4, glyph, text, {1, 1}, 0, {31, 18}, {51, 20, 91, 33}},
      // A caption wider than the button: the negative free space divides toward zero.
      {"too narrow", blGlyphLeft, -1, -1, glyph, {91, 13}, {0, 0}, 0, {8, 17}, {22, 19, 113, 32}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TButtonGlyphLayout layout =
        CalcButtonLayout(client, c.Offset, c.Glyph, c.Text, c.Layout, c.Margin, c.Spacing, c.BiDi);
    EXPECT_EQ(layout.GlyphPos.x, c.GlyphPos.x);
    EXPECT_EQ(layout.GlyphPos.y, c.GlyphPos.y);
    EXPECT_RECT(layout.TextBounds, c.TextBounds);
  }
}

TEST_F(LmButtonsTest, TheCaptionIsMeasuredInTheButtonFontAndWrapsWithinItsWidth) {
  // The caption is measured with the memory context's default font through TCanvas. The client is
  // 4 pixels wider than "settings" but, by the ASSERT, narrower than "Save settings", so only
  // DT_WORDBREAK breaks the caption.
  TPixels pixels(200, 80, RGB(255, 255, 255));
  TCanvas canvas(pixels.DC());
  const int line = canvas.TextHeight(L"Save");
  const int wide = canvas.TextWidth(L"Save settings"), word = canvas.TextWidth(L"settings");
  ASSERT_GT(wide, word + 10);
  const RECT client{0, 0, word + 4, 80};
  TButtonDraw painter;
  painter.Images = &Squares;

  const TButtonGlyphLayout single = painter.CalcLayout(canvas, client, {0, 0}, L"Save settings", blGlyphTop, -1, 4, 0);
  EXPECT_EQ(single.TextBounds.bottom - single.TextBounds.top, line);
  EXPECT_EQ(single.TextBounds.right - single.TextBounds.left, wide);

  const TButtonGlyphLayout wrapped =
      painter.CalcLayout(canvas, client, {0, 0}, L"Save settings", blGlyphTop, -1, 4, DT_WORDBREAK);
  EXPECT_EQ(wrapped.TextBounds.bottom - wrapped.TextBounds.top, 2 * line);
  EXPECT_LE(wrapped.TextBounds.right - wrapped.TextBounds.left, client.right);
  EXPECT_EQ(painter.GlyphSize().cx, 16);
  // The two lines and the picture are centred together.
  EXPECT_EQ(wrapped.TextBounds.top, wrapped.GlyphPos.y + 16 + 4);
  // Picture, spacing and two lines take 16 + 4 + 2 * line of the 80 pixels, and the picture's top
  // is half the remainder, rounded up.
  EXPECT_EQ(wrapped.GlyphPos.y, (80 - (16 + 4 + 2 * line) + 1) / 2);

  // A mnemonic's "&" takes no room.
  const TButtonGlyphLayout mnemonic = painter.CalcLayout(canvas, client, {0, 0}, L"&Yes", blGlyphTop, -1, 4, 0);
  EXPECT_EQ(mnemonic.TextBounds.right - mnemonic.TextBounds.left, canvas.TextWidth(L"Yes"));

  // Without an image list the picture size is 0, so no room is kept for it.
  painter.Images = nullptr;
  painter.CalcLayout(canvas, client, {0, 0}, L"Save", blGlyphTop, -1, 4, 0);
  EXPECT_EQ(painter.GlyphSize().cx, 0);
}

TEST_F(LmButtonsTest, ThePainterDrawsPictureAndCaptionWhereTheLayoutPutsThem) {
  struct TCase {
    const char* Name;
    TButtonLayout Layout;
    int Margin, Spacing;
    std::wstring Caption;
    UINT Flags;
  };
  const TCase cases[] = {
      {"left", blGlyphLeft, -1, 4, L"Go", 0},
      {"right", blGlyphRight, 5, 4, L"Go", 0},
      {"top", blGlyphTop, -1, 2, L"Go", 0},
      {"bottom", blGlyphBottom, 3, -1, L"Go", 0},
      {"picture only", blGlyphLeft, -1, 4, L"", 0},
      {"two lines", blGlyphTop, 4, 4, L"Save all the settings now", DT_WORDBREAK},
  };
  const RECT client{4, 4, 124, 60};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TPixels pixels(128, 64, RGB(255, 255, 255));
    TCanvas canvas(pixels.DC());
    canvas.Font.SetColor(clBlack);
    TButtonDraw painter;
    painter.Images = &Squares;
    painter.ImageIndex = 0;
    const TButtonGlyphLayout layout =
        painter.CalcLayout(canvas, client, {0, 0}, c.Caption, c.Layout, c.Margin, c.Spacing, c.Flags);
    // Draw returns the caption rectangle, which must equal the one CalcLayout gives for the same
    // arguments. The red pixels must fill exactly the 16 × 16 box at the picture's position.
    const RECT drawn = painter.Draw(canvas, client, {0, 0}, c.Caption, c.Layout, c.Margin, c.Spacing, bsUp, c.Flags);
    EXPECT_RECT(drawn, layout.TextBounds);
    EXPECT_RECT(pixels.Bounds(IsRed), GlyphRect(layout, {16, 16}));
    const RECT ink = pixels.Bounds(IsInk);
    if (c.Caption.empty()) {
      EXPECT_RECT(ink, RECT{});
      continue;
    }
    // Growing the rectangle by one pixel allows for anti-aliased ink at its edge, and all ink must
    // lie within it.
    RECT allowed = layout.TextBounds;
    InflateRect(&allowed, 1, 1);
    RECT inside{};
    IntersectRect(&inside, &ink, &allowed);
    EXPECT_FALSE(IsRectEmpty(&ink));
    EXPECT_RECT(inside, ink) << "the caption stays in its rectangle " << RectText(layout.TextBounds);
    if (c.Flags & DT_WORDBREAK) {
      // Two lines make the ink taller than one line's height plus 2.
      EXPECT_GT(ink.bottom - ink.top, canvas.TextHeight(L"S") + 2);
    }
  }
}

TEST_F(LmButtonsTest, ADisabledFaceShowsAGreyFadedPictureAndAGreyCaption) {
  struct TCase {
    const char* Name;
    const std::wstring& Style;
    bool Themed;
    // Colours that must show in the caption, and one that must not.
    std::vector<COLORREF> Shown;
  };
  const TCase cases[] = {
      {"classic: engraved", kDefault, false,
       {GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT)}},
      {"themed: the theme's grey", kDefault, true, {GetSysColor(COLOR_GRAYTEXT)}},
      {"dark style: the style's grey", kDark, true, {RGB(150, 150, 150)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_TRUE(TStyleManager::TrySetStyle(c.Style, false));
    // The face colour of the active style, so each bitmap starts as the painter's own background.
    const COLORREF face = ToColorRef(clBtnFace);
    TPixels enabled(100, 40, face), disabled(100, 40, face);
    // Both bitmaps are drawn with the same caption and picture. Only the element details and
    // bsDisabled differ, so every difference comes from the disabled look.
    for (TPixels* pixels : {&enabled, &disabled}) {
      TCanvas canvas(pixels->DC());
      canvas.Font.SetColor(clBtnText);
      TButtonDraw painter;
      painter.Images = &Squares;
      painter.ImageIndex = 0;
      painter.Themed = c.Themed;
      painter.Details = StyleServices().GetElementDetails(pixels == &disabled ? tbPushButtonDisabled
                                                                              : tbPushButtonNormal);
      painter.Draw(canvas, {0, 0, 100, 40}, {0, 0}, L"Cancel", blGlyphLeft, 4, 4,
                   pixels == &disabled ? bsDisabled : bsUp, 0);
    }
    // The picture's middle: red when enabled, a grey between red and the face when not.
    const int gx = 4 + 8, gy = 12 + 8;
    // Margin 4 puts the picture at x 4, and the 40-pixel height centres it at y (40 - 16) / 2 =
    // 12; adding 8 reaches its middle.
    EXPECT_EQ(enabled.At(gx, gy), RGB(255, 0, 0));
    const COLORREF grey = disabled.At(gx, gy);
    // A grey has nearly equal channels, and 12 allows for the blend with the face.
    EXPECT_LE(std::abs(GetRValue(grey) - GetGValue(grey)), 12) << std::hex << grey;
    EXPECT_LE(std::abs(GetGValue(grey) - GetBValue(grey)), 12) << std::hex << grey;
    EXPECT_NE(grey, face) << "the picture is faded, not gone";

    // Past the picture and the spacing, 4 + 16 + 4 = 24, the area holds only the caption.
    const RECT text{24, 0, 100, 40};
    const COLORREF normalText = ToColorRef(clBtnText);
    EXPECT_GT(enabled.Count(text, normalText), 10);
    EXPECT_EQ(disabled.Count(text, normalText), 0);
    for (COLORREF shown : c.Shown) EXPECT_GT(disabled.Count(text, shown), 10) << std::hex << shown;
  }
}

// --- The push button --------------------------------------------------------

class TButtonForm : public TForm {
public:
  TButtonForm() : TForm({.Caption = L"Buttons", .ClientWidth = 360, .ClientHeight = 120, .Left = 40, .Top = 40}) {}
};

TEST_F(LmButtonsTest, TheButtonIsAWindowsPushButtonThatKeepsItsCaption) {
  TButtonForm form;
  TLmButton button(&form, {.Left = 10, .Top = 10, .Width = 90, .Height = 30, .Caption = L"&Yes"});
  wchar_t className[16]{};
  GetClassNameW(button.Handle(), className, 16);
  EXPECT_EQ(std::wstring(className), L"Button");
  // BS_TYPEMASK isolates the button type; the control stays BS_OWNERDRAW so that it paints itself.
  EXPECT_EQ(GetWindowLongPtrW(button.Handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  EXPECT_EQ(button.Caption(), L"&Yes");
  // DLGC_BUTTON makes dialog keyboard handling treat the control as a button.
  EXPECT_TRUE(SendMessageW(button.Handle(), WM_GETDLGCODE, 0, 0) & DLGC_BUTTON);
  EXPECT_EQ(button.Layout(), blGlyphTop);
  EXPECT_EQ(button.Spacing(), 4);
  EXPECT_EQ(button.Margin(), -1);
  EXPECT_TRUE(button.DoubleBuffered());

  // The Default button keeps drawing itself when Windows is told it is the default.
  button.SetDefault(true);
  EXPECT_EQ(GetWindowLongPtrW(button.Handle(), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);

  button.SetMargin(6);
  button.SetMargin(-2);
  EXPECT_EQ(button.Margin(), 6) << "a margin below -1 is ignored";
  button.SetMargin(-1);
  EXPECT_EQ(button.Margin(), -1);
}

// The image list is destroyed at the end of the block while the button still refers to it. The
// button must drop the list, so Images() is null and drawing does not use it.
TEST_F(LmButtonsTest, AButtonWhoseImageListHasGoneDrawsItsCaptionAlone) {
  TButtonForm form;
  TLmButton button(&form, {.Left = 10, .Top = 10, .Width = 100, .Height = 40, .Caption = L"OK"});
  {
    TSVGIconImageList gone(16);
    gone.SVGIconItems().Add(L"square", kRedSquare);
    button.SetImages(&gone);
    button.SetImageIndex(0);
  }
  EXPECT_EQ(button.Images(), nullptr);
  TPixels pixels(100, 40, RGB(255, 255, 255));
  DrawButton(button, pixels);
  EXPECT_RECT(pixels.Bounds(IsRed), RECT{});
  // No room is kept for a picture above the caption.
  const RECT ink = pixels.Bounds(IsInk);
  // Without a picture the caption's ink is centred in the 40-pixel height, within 2 pixels of 20.
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 20.0, 2.0) << RectText(ink);
}

TEST_F(LmButtonsTest, TheDarkStyleDrawsEveryStateOfTheFace) {
  TButtonForm form;
  TLmButton button(&form, {.Left = 10, .Top = 10, .Width = 100, .Height = 40, .Caption = L"OK"});
  button.SetImages(&Squares);
  button.SetImageIndex(0);
  button.SetLayout(blGlyphLeft);
  button.SetMargin(5);
  // The edit takes the focus, so the button draws as unfocused unless a case passes ODS_FOCUS.
  TEdit other(&form, {.Left = 150, .Top = 10, .Width = 100, .Height = 23});
  form.Show();
  other.SetFocus();
  ASSERT_TRUE(TStyleManager::TrySetStyle(kDark, false));
  const COLORREF frame = RGB(100, 100, 100), highlight = RGB(0, 103, 192), normal = RGB(55, 55, 55);
  struct TCase {
    const char* Name;
    bool Enabled, Default;
    UINT ItemState;
    COLORREF Face, Frame, Text;
  };
  // ItemState stands for what Windows would pass: ODS_SELECTED when pressed and ODS_FOCUS when
  // focused. The Default button gets the highlight frame only while it is enabled.
  const TCase cases[] = {
      {"normal", true, false, 0, normal, frame, RGB(240, 240, 240)},
      {"pressed", true, false, ODS_SELECTED, RGB(0, 84, 153), frame, RGB(240, 240, 240)},
      {"focused", true, false, ODS_FOCUS, normal, highlight, RGB(240, 240, 240)},
      {"Default, the focus elsewhere", true, true, 0, normal, highlight, RGB(240, 240, 240)},
      {"disabled", false, false, 0, normal, frame, RGB(150, 150, 150)},
      {"disabled Default", false, true, 0, normal, frame, RGB(150, 150, 150)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    button.SetEnabled(c.Enabled);
    button.SetDefault(c.Default);
    TPixels pixels(100, 40, RGB(255, 255, 255));
    DrawButton(button, pixels, c.ItemState);
    // (50, 2) lies on the face above the caption, and (0, 20) and (99, 20) lie on the left and
    // right frame.
    EXPECT_EQ(pixels.At(50, 2), c.Face);
    EXPECT_EQ(pixels.At(0, 20), c.Frame);
    EXPECT_EQ(pixels.At(99, 20), c.Frame);
    EXPECT_GT(pixels.Count({30, 0, 100, 40}, c.Text), 5);
    // The whole button is the face: the picture sits at the margin, centred
    // vertically, and a disabled one is grey.
    if (c.Enabled) {
      // Margin 5 gives x 5 to 21, and (40 - 16) / 2 = 12 gives y 12 to 28.
      EXPECT_RECT(pixels.Bounds(IsRed), (RECT{5, 12, 21, 28}));
    } else {
      EXPECT_RECT(pixels.Bounds(IsRed), RECT{});
      // (13, 20) lies inside the picture's box, where a disabled button draws grey instead of red.
      const COLORREF grey = pixels.At(13, 20);
      EXPECT_NE(grey, c.Face);
      EXPECT_LE(std::abs(GetRValue(grey) - GetBValue(grey)), 12) << std::hex << grey;
    }
  }
  form.Hide();
}

// Under the system style the focused push button looks like the default
// one (with a focus rectangle); with the focus on anything else, the Default
// button does.
TEST_F(LmButtonsTest, TheDefaultLookFollowsTheFocusFromButtonToButton) {
  TButtonForm form;
  TLmButton ok(&form, {.Left = 10, .Top = 10, .Width = 80, .Height = 30, .Caption = L"Go"});
  TLmButton focused(&form, {.Left = 100, .Top = 10, .Width = 80, .Height = 30, .Caption = L"Go"});
  TLmButton other(&form, {.Left = 190, .Top = 10, .Width = 80, .Height = 30, .Caption = L"Go"});
  TEdit edit(&form, {.Left = 10, .Top = 60, .Width = 100, .Height = 23});
  ok.SetDefault(true);
  form.Show();
  // Draws both buttons at the same size with the given states and compares every pixel exactly;
  // the captions are equal, so only the look can differ.
  const auto same = [](TLmButton& A, UINT StateA, TLmButton& B, UINT StateB) {
    TPixels a(80, 30, RGB(255, 255, 255)), b(80, 30, RGB(255, 255, 255));
    DrawButton(A, a, StateA);
    DrawButton(B, b, StateB);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 80; ++x)
        if (a.At(x, y) != b.At(x, y)) return false;
    return true;
  };
  edit.SetFocus();
  // Two rounds let the focus messages be handled before the buttons are drawn.
  Pump(2);
  EXPECT_FALSE(same(ok, 0, other, 0)) << "the Default button looks the default";
  focused.SetFocus();
  Pump(2);
  EXPECT_TRUE(same(ok, 0, other, 0)) << "the focused button took the look";
  EXPECT_FALSE(same(focused, ODS_FOCUS, other, ODS_FOCUS)) << "only the focused one has the focus rectangle";
  edit.SetFocus();
  Pump(2);
  EXPECT_FALSE(same(ok, 0, other, 0)) << "the look is back on the Default button";
  EXPECT_TRUE(same(focused, 0, other, 0));
  form.Hide();
}

TEST_F(LmButtonsTest, TheMouseOverTheButtonShowsTheHotLook) {
  TButtonForm form;
  TLmButton button(&form, {.Left = 10, .Top = 10, .Width = 100, .Height = 40, .Caption = L"OK"});
  int enters = 0, leaves = 0;
  button.OnMouseEnter = [&](TControl*) { ++enters; };
  button.OnMouseLeave = [&](TControl*) { ++leaves; };
  form.Show();
  ASSERT_TRUE(TStyleManager::TrySetStyle(kDark, false));
  // The cursor is really moved onto the button before the mouse message is sent, so the button
  // finds the mouse inside.
  POINT centre{50, 20};
  ClientToScreen(button.Handle(), &centre);
  SetCursorPos(centre.x, centre.y);
  SendMessageW(button.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(50, 20));
  TPixels hot(100, 40, RGB(255, 255, 255));
  DrawButton(button, hot);
  EXPECT_EQ(hot.At(50, 2), RGB(70, 70, 70)) << "between the face and the highlight";
  EXPECT_TRUE(button.MouseInside());
  // Sending WM_MOUSELEAVE directly ends the hot state without moving the cursor away.
  SendMessageW(button.Handle(), WM_MOUSELEAVE, 0, 0);
  TPixels cold(100, 40, RGB(255, 255, 255));
  DrawButton(button, cold);
  EXPECT_EQ(cold.At(50, 2), RGB(55, 55, 55));
  // Each event fires exactly once for the one entry and the one exit.
  EXPECT_EQ(enters, 1);
  EXPECT_EQ(leaves, 1);
  form.Hide();
}

TEST_F(LmButtonsTest, ADoubleClickGivesTwoClicks) {
  TButtonForm form;
  TLmButton button(&form, {.Left = 10, .Top = 10, .Width = 90, .Height = 30, .Caption = L"Next"});
  int clicks = 0;
  button.OnClick = [&](TControl*) { ++clicks; };
  form.Show();
  Pump(2);
  // What Windows delivers for a double click on a window whose class takes double clicks.
  const LPARAM at = MAKELPARAM(20, 10);
  // Posted rather than sent, so the four messages pass through the queue in order before the pump
  // handles them. The button counts the double click as a second click, which gives 2.
  for (UINT msg : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
    PostMessageW(button.Handle(), msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, at);
  Pump(2);
  EXPECT_EQ(clicks, 2);
  form.Hide();
}

TEST_F(LmButtonsTest, EnterAndEscPressTheDefaultAndTheCancelButtonOfAModalForm) {
  struct TDialog : TForm {
    TDialog() : TForm({.Caption = L"Question", .ClientWidth = 330, .ClientHeight = 90, .Position = poScreenCenter}) {
      Yes.SetDefault(true);
      Yes.SetModalResult(mrYes);
      No.SetModalResult(mrNo);
      Cancel.SetCancel(true);
      Cancel.SetModalResult(mrCancel);
      // The edit holds the focus when the dialog opens, so Enter reaches the Default button unless
      // a case moves the focus.
      Name.SetFocus();
    }
    TEdit Name{this, {.Left = 10, .Top = 10, .Width = 310, .Height = 23}};
    TLmButton Yes{this, {.Left = 10, .Top = 45, .Width = 100, .Height = 36, .Caption = L"&Yes"}};
    TLmButton No{this, {.Left = 115, .Top = 45, .Width = 100, .Height = 36, .Caption = L"&No"}};
    TLmButton Cancel{this, {.Left = 220, .Top = 45, .Width = 100, .Height = 36, .Caption = L"Cancel"}};
  };
  struct TCase {
    const char* Name;
    std::function<void(TDialog&)> Action;
    TModalResult Expected;
  };
  const std::vector<TCase> cases = {
      {"Enter in the edit presses the Default button", [](TDialog&) { FormDriver::PressKey(VK_RETURN); }, mrYes},
      {"Esc presses the Cancel button", [](TDialog&) { FormDriver::PressKey(VK_ESCAPE); }, mrCancel},
      {"Enter on a focused button presses that one",
       [](TDialog& f) {
         f.No.SetFocus();
         FormDriver::PressKey(VK_RETURN);
       },
       mrNo},
      {"a click", [](TDialog& f) { FormDriver::Click(f.Cancel); }, mrCancel},
      {"the mnemonic", [](TDialog&) { FormDriver::PressKey('N', ssAlt); }, mrNo},
      {"Enter with the Default button disabled closes nothing",
       [](TDialog& f) {
         f.Yes.SetEnabled(false);
         FormDriver::PressKey(VK_RETURN);
       },
       mrAbort},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TDialog form;
    // Runs the case's action and handles the resulting key messages. A form still without a result
    // is then ended with mrAbort, which is what a case that closes nothing expects.
    Application.OnModalShown = [&](TForm& Shown) {
      c.Action(form);
      Application.ProcessMessages();
      if (Shown.ModalResult() == mrNone) Shown.SetModalResult(mrAbort);
    };
    EXPECT_EQ(form.ShowModal(), c.Expected);
  }
}

TEST_F(LmButtonsTest, AtHigherDpiThePictureIsDrawnAtTheListsScaledSize) {
  TSVGIconImageList squares(24);
  squares.SVGIconItems().Add(L"square", kRedSquare);
  for (const std::wstring& style : {kDefault, kDark}) {
    ASSERT_TRUE(TStyleManager::TrySetStyle(style, false));
    for (int dpi : {96, 144}) {
      SCOPED_TRACE(std::to_string(dpi) + (style == kDark ? " dark" : " default"));
      TButtonForm form;
      form.ChangeDpi(dpi);
      // The list gets the same dpi as the form, so the picture should measure MulDiv(24, dpi, 96):
      // 24 at 96 dpi and 36 at 144.
      squares.DPIChanged(dpi);
      TLmButton left(&form, {.Left = 10, .Top = 10, .Width = 100, .Height = 40, .Caption = L"OK"});
      TLmButton top(&form, {.Left = 120, .Top = 10, .Width = 60, .Height = 60});
      for (TLmButton* button : {&left, &top}) {
        button->SetImages(&squares);
        button->SetImageIndex(0);
      }
      left.SetLayout(blGlyphLeft);
      left.SetMargin(4);
      const int size = MulDiv(24, dpi, 96);

      TPixels one(left.Width(), left.Height(), RGB(255, 255, 255));
      DrawButton(left, one);
      const RECT glyph = one.Bounds(IsRed);
      EXPECT_EQ(glyph.right - glyph.left, size);
      EXPECT_EQ(glyph.bottom - glyph.top, size);
      if (style == kDark) {
        EXPECT_EQ(glyph.left, 4) << "margins are pixels, never scaled";
      }

      // A picture without caption sits in the middle.
      TPixels two(top.Width(), top.Height(), RGB(255, 255, 255));
      DrawButton(top, two);
      const RECT middle = two.Bounds(IsRed);
      EXPECT_EQ(middle.right - middle.left, size);
      EXPECT_NEAR((middle.left + middle.right) / 2.0, top.Width() / 2.0, 2.0);
      EXPECT_NEAR((middle.top + middle.bottom) / 2.0, top.Height() / 2.0, 2.0);
    }
  }
}

// --- Pictures ---------------------------------------------------------------

TEST_F(LmButtonsTest, ScreenshotsShowARowOfButtonsInBothStylesAtTwoDpis) {
  // The folder holding the icon files comes from the environment, and the test stops if it is
  // unset.
  const std::wstring folder = test::Env(L"CORVANE_ICONS");
  ASSERT_FALSE(folder.empty());
  TSVGIconImageList glyphs(24);
  for (const wchar_t* name : {L"ok", L"cancel", L"close", L"query-green", L"folder-new", L"refresh"}) {
    const std::string svg = test::ReadBytes(folder + L"\\" + name + L".svg");
    // The test treats "<missing>" as the result for a file that could not be read.
    ASSERT_NE(svg, "<missing>");
    glyphs.SVGIconItems().Add(name, svg);
  }
  struct TRow : TForm {
    TRow() : TForm({.Caption = L"Buttons", .ClientWidth = 600, .ClientHeight = 150, .Left = 20, .Top = 20}) {
      // The names a screen reader tells for the glyph alone and the edit.
      GlyphOnly.SetHint(L"Refresh");
      Edit.SetHint(L"Sample");
    }
    TLmButton Ok{this, {.Left = 10, .Top = 10, .Width = 100, .Height = 36, .Caption = L"OK"}};
    TLmButton Cancel{this, {.Left = 115, .Top = 10, .Width = 100, .Height = 36, .Caption = L"Cancel"}};
    TLmButton Close{this, {.Left = 220, .Top = 10, .Width = 112, .Height = 36, .Caption = L"&Close"}};
    TLmButton Disabled{this, {.Left = 337, .Top = 10, .Width = 100, .Height = 36, .Caption = L"&Yes"}};
    TLmButton Right{this, {.Left = 442, .Top = 10, .Width = 148, .Height = 36, .Caption = L"New folder"}};
    TLmButton Top{this, {.Left = 10, .Top = 55, .Width = 90, .Height = 84, .Caption = L"Refresh"}};
    TLmButton Wrapped{this, {.Left = 105, .Top = 55, .Width = 112, .Height = 84,
                             .Caption = L"Keep the window open"}};
    TLmButton Plain{this, {.Left = 222, .Top = 55, .Width = 100, .Height = 36, .Caption = L"Caption only"}};
    TLmButton GlyphOnly{this, {.Left = 327, .Top = 55, .Width = 40, .Height = 36}};
    TEdit Edit{this, {.Left = 380, .Top = 60, .Width = 210, .Height = 23}};
  } form;
  struct TGlyph {
    TLmButton& Button;
    int Index;
    TButtonLayout Layout;
  };
  // Indices follow the order in which the icons were added, from 0 for ok to 5 for refresh.
  // Wrapped reuses picture 2, and Plain gets none.
  for (const TGlyph& g : {TGlyph{form.Ok, 0, blGlyphLeft}, TGlyph{form.Cancel, 1, blGlyphLeft},
                          TGlyph{form.Close, 2, blGlyphLeft}, TGlyph{form.Disabled, 3, blGlyphLeft},
                          TGlyph{form.Right, 4, blGlyphRight}, TGlyph{form.Top, 5, blGlyphTop},
                          TGlyph{form.Wrapped, 2, blGlyphTop}, TGlyph{form.GlyphOnly, 5, blGlyphTop}}) {
    g.Button.SetImages(&glyphs);
    g.Button.SetImageIndex(g.Index);
    g.Button.SetLayout(g.Layout);
  }
  form.Plain.SetImages(nullptr);
  form.Wrapped.SetWordWrap(true);
  form.Ok.SetDefault(true);
  form.Cancel.SetCancel(true);
  form.Disabled.SetEnabled(false);
  form.Show();
  form.Edit.SetFocus();
  for (const std::wstring& style : {kDefault, kDark}) {
    ASSERT_TRUE(TStyleManager::TrySetStyle(style, false));
    for (int dpi : {96, 144}) {
      RECT suggested{20, 20, 20, 20};
      // WM_DPICHANGED carries the dpi in both words of wParam and a suggested rectangle in lParam.
      // The image list is moved to the same dpi, and the pump lets the form lay itself out before
      // the screenshot.
      SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
      glyphs.DPIChanged(dpi);
      Pump();
      std::wstring name = style == kDark ? L"lmbuttons-dark-" : L"lmbuttons-default-";
      name.append(dpi == 96 ? L"96" : L"144");
      // An empty result from SaveScreenshot means no picture was saved.
      EXPECT_FALSE(test::SaveScreenshot(name).empty()) << dpi;
    }
  }
  form.Hide();
}

}  // namespace
