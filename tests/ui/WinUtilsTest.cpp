// Window placement against the real work area (a double stands in for the
// monitor's DPI, which Wine keeps at the prefix's), text measurement against
// GDI's own, the corner points of controls, tab stops for screen readers,
// the code-page list, and the shutdown routines through a double of the
// calls that would end the session.
#include "ui/WinUtils.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

namespace {

// Every monitor at one DPI for the life of the object.
class TMonitorDpiDouble : public IMonitorDpi {
public:
  // Installs itself through SetMonitorDpi and keeps the object it replaced, which the destructor
  // puts back. Doubles therefore nest, and each must end before any double made earlier.
  explicit TMonitorDpiDouble(int Dpi) : FDpi(Dpi), FPrevious(SetMonitorDpi(this)) {}
  ~TMonitorDpiDouble() override { SetMonitorDpi(FPrevious); }
  // The monitor is ignored: every monitor reports the same DPI.
  int PixelsPerInch(HMONITOR) override { return FDpi; }

private:
  int FDpi;
  IMonitorDpi* FPrevious;
};

// Expectations are built from the primary monitor's work area so they hold at any screen size.
RECT WorkArea() { return Screen.PrimaryMonitor().WorkareaRect(); }

// GetWindowRect gives the outer window, frame included, in screen coordinates.
RECT WindowRect(const TControl& Control) {
  RECT rc{};
  GetWindowRect(Control.Handle(), &rc);
  return rc;
}

// GDI's measurement of a text in a font, for comparison.
SIZE Measured(const std::wstring& Text, const TFont& Font) {
  // A memory DC with the font selected measures as GDI does; the previous font is selected back
  // before the DC is deleted.
  const HDC dc = CreateCompatibleDC(nullptr);
  const HGDIOBJ old = SelectObject(dc, Font.Handle());
  SIZE size{};
  GetTextExtentPoint32W(dc, Text.c_str(), static_cast<int>(Text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size;
}

TFont SampleFont(int Size) {
  TFont font;
  font.SetName(L"Tahoma");
  font.SetSize(Size);
  return font;
}

// --- Placement --------------------------------------------------------------

TEST(WinUtilsPlacement, ARectangleOutsideTheWorkAreaComesBackWithTheMarginsOfTheMonitorsDpi) {
  // At 96 dpi the margins are 20 pixels at the left, top and right and 30 at the bottom, scaled
  // with the DPI (30 and 45 at 144). A rectangle fully inside, even touching an edge, stays. One
  // crossing an edge moves in, e.g. left = wa.right − 300 − 20 at the right. One larger than the
  // work area goes to the top-left corner plus the margin.
  const RECT wa = WorkArea();
  const int ww = wa.right - wa.left, wh = wa.bottom - wa.top;
  const struct {
    const char* Name;
    int Dpi;
    POINT In;
    SIZE Size;
    POINT Out;
  } cases[] = {
      {"inside stays", 96, {wa.left + 100, wa.top + 100}, {300, 200}, {wa.left + 100, wa.top + 100}},
      {"on the edges stays", 96, {wa.right - 300, wa.top}, {300, 200}, {wa.right - 300, wa.top}},
      {"near the right edge", 96, {wa.right - 100, wa.top + 100}, {300, 200}, {wa.right - 300 - 20, wa.top + 100}},
      {"near the bottom", 96, {wa.left + 100, wa.bottom - 50}, {300, 200}, {wa.left + 100, wa.bottom - 200 - 30}},
      {"right edge at 144 dpi", 144, {wa.right - 1, wa.top + 100}, {300, 200}, {wa.right - 300 - 30, wa.top + 100}},
      {"below the bottom at 144 dpi",
       144,
       {wa.left + 100, wa.bottom + 10},
       {300, 200},
       {wa.left + 100, wa.bottom - 200 - 45}},
      {"left of and above the work area", 96, {wa.left - 50, wa.top - 10}, {300, 200}, {wa.left + 20, wa.top + 20}},
      {"larger than the work area", 96, {wa.left + 10, wa.top + 10}, {ww + 100, wh + 100}, {wa.left + 20, wa.top + 20}},
      {"larger at 144 dpi", 144, {wa.right - 10, wa.bottom - 10}, {ww + 100, wh + 100}, {wa.left + 30, wa.top + 30}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh double for each case, removed at the end of the iteration, so one case's DPI never
    // reaches the next.
    TMonitorDpiDouble dpi(c.Dpi);
    int left = c.In.x, top = c.In.y;
    // FitToWorkArea changes left and top in place; width and height only decide whether and how
    // far it moves.
    FitToWorkArea(left, top, c.Size.cx, c.Size.cy);
    EXPECT_EQ(left, c.Out.x);
    EXPECT_EQ(top, c.Out.y);
  }
}

TEST(WinUtilsPlacement, PlaceFormSetsThePositionOrMovesTheFormInside) {
  // DefaultPos and CenterPos only set the form's Position and leave its window at the constructed
  // 150, 120. A point places the window there, and a negative coordinate keeps the current one.
  // Above puts the form's bottom at the point. A form crossing the work area ends its right or
  // bottom edge at the scaled margin: 20 or 30 at the right, 45 at the bottom at 144 dpi.
  const RECT wa = WorkArea();
  const struct {
    const char* Name;
    int Dpi;
    POINT Pos;
    bool Above;
    TPosition Position;
    // Where the form's top-left corner ends; ahead of the table's own values
    // the form's size is taken off where the row says so.
    POINT Out;
    bool MinusWidth, MinusHeight;
  } cases[] = {
      {"centred on the main form", 96, DefaultPos, false, poMainFormCenter, {150, 120}, false, false},
      {"centred on the screen", 96, CenterPos, false, poScreenCenter, {150, 120}, false, false},
      {"a point", 96, {200, 300}, false, poDesigned, {200, 300}, false, false},
      {"a negative y keeps the top", 96, {200, -5}, false, poDesigned, {200, 120}, false, false},
      {"a negative x keeps the left", 96, {-1, 250}, false, poDesigned, {150, 250}, false, false},
      {"above the point", 96, {200, 500}, true, poDesigned, {200, 500}, false, true},
      {"near the right edge", 96, {wa.right - 10, 200}, false, poDesigned, {wa.right - 20, 200}, true, false},
      {"near the right edge at 144 dpi",
       144,
       {wa.right - 10, 200},
       false,
       poDesigned,
       {wa.right - 30, 200},
       true,
       false},
      {"below the bottom at 144 dpi",
       144,
       {200, wa.bottom + 40},
       false,
       poDesigned,
       {200, wa.bottom - 45},
       false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMonitorDpiDouble dpi(c.Dpi);
    // Every form starts screen-centred at Left 150, Top 120, so both a kept coordinate and a
    // changed Position show.
    TForm form({.ClientWidth = 240, .ClientHeight = 160, .Position = poScreenCenter, .Left = 150, .Top = 120});
    PlaceForm(form, c.Pos, c.Above);
    EXPECT_EQ(form.Position(), c.Position);
    const RECT rc = WindowRect(form);
    // With MinusWidth or MinusHeight the table gives the right or bottom edge, so the measured
    // size is taken off to get the expected left or top.
    EXPECT_EQ(rc.left, c.Out.x - (c.MinusWidth ? rc.right - rc.left : 0));
    EXPECT_EQ(rc.top, c.Out.y - (c.MinusHeight ? rc.bottom - rc.top : 0));
    // Left and Top must agree with the window itself.
    EXPECT_EQ(form.Left(), rc.left);
    EXPECT_EQ(form.Top(), rc.top);
  }
}

// The maintenance tools read the points with a negative coordinate their
// own way; CorvaneHalt has no point for the screen's centre at all.
TEST(WinUtilsPlacement, TheMaintenanceToolsCentreOnTheMainFormAtAnyNegativeCoordinate) {
  // With default options a negative y keeps the form's top. NegativeCentersOnMainForm sends any
  // other negative coordinate, DefaultPos included, to the main form's centre, while CenterPos
  // still means the screen. ScreenCenterPoint false makes CenterPos a main-form centre too. The
  // origin stays a point.
  constexpr TPlacementOptions suite{};
  constexpr TPlacementOptions remove{.NegativeCentersOnMainForm = true};
  constexpr TPlacementOptions halt{.ScreenCenterPoint = false, .NegativeCentersOnMainForm = true};
  const struct {
    const char* Name;
    TPlacementOptions Options;
    POINT Pos;
    TPosition Position;
  } cases[] = {
      {"suite, a negative y keeps the top", suite, {200, -5}, poDesigned},
      {"remove, (-1, 0)", remove, CenterPos, poScreenCenter},
      {"remove, DefaultPos", remove, DefaultPos, poMainFormCenter},
      {"remove, a negative x", remove, {-1, 250}, poMainFormCenter},
      {"remove, a negative y", remove, {200, -5}, poMainFormCenter},
      {"remove, (0, -1)", remove, {0, -1}, poMainFormCenter},
      {"remove, a point", remove, {200, 300}, poDesigned},
      {"remove, the origin is a point", remove, {0, 0}, poDesigned},
      {"halt, (-1, 0)", halt, CenterPos, poMainFormCenter},
      {"halt, DefaultPos", halt, DefaultPos, poMainFormCenter},
      {"halt, a point", halt, {200, 300}, poDesigned},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The options are process-wide; they are put back right after PlaceForm, before any check, so
    // no case leaks into the next.
    const TPlacementOptions before = SetPlacementOptions(c.Options);
    TForm form({.ClientWidth = 240, .ClientHeight = 160, .Position = poScreenCenter, .Left = 150, .Top = 120});
    PlaceForm(form, c.Pos);
    SetPlacementOptions(before);
    EXPECT_EQ(form.Position(), c.Position);
    if (c.Position == poDesigned) {
      // A negative x would have kept the constructed left of 150.
      EXPECT_EQ(WindowRect(form).left, c.Pos.x < 0 ? 150 : c.Pos.x);
    }
  }
}

TEST(WinUtilsPlacement, AFormShownAcrossTheCornerIsKeptInsideAndItsClientFitsAControl) {
  const RECT wa = WorkArea();
  // Created across the work area's bottom-right corner. FitFormToWorkArea runs when the form is
  // shown and is expected to leave its right edge 20 and its bottom 30 pixels inside.
  TForm form({.ClientWidth = 240, .ClientHeight = 160, .Left = wa.right - 100, .Top = wa.bottom - 60});
  TButton button(&form, {.Left = 30, .Top = 20, .Width = 75, .Height = 25, .Caption = L"OK"});
  form.OnShow = [&form](TControl*) { FitFormToWorkArea(form); };
  form.Show();
  const RECT rc = WindowRect(form);
  EXPECT_EQ(rc.right, wa.right - 20);
  EXPECT_EQ(rc.bottom, wa.bottom - 30);

  // The client width becomes the button's left plus its width plus the given spare: 30 + 75 + 12 =
  // 117.
  FitClientWidth(form, button, 12);
  EXPECT_EQ(form.ClientWidth(), 30 + 75 + 12);
  form.Hide();
}

TEST(WinUtilsPlacement, AFormWidensForTheTextOfItsFieldButNotBelowItsLeastWidth) {
  // The 40 is the form's client width less the field's width (300 − 260). The 20 pixels to spare
  // scale to 30 at 144 dpi, and the result is never below MinWidth.
  const struct {
    const char* Name;
    int Dpi, TextWidth, MinWidth, ClientWidth;
  } cases[] = {
      {"a short text keeps the least width", 96, 100, 300, 300},
      {"a long text: the text, 20 pixels to spare and the field's margins", 96, 400, 300, 400 + 20 + 40},
      {"the room to spare grows with the DPI", 144, 400, 300, 400 + 30 + 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TForm form({.ClientWidth = 300, .ClientHeight = 100});
    TEdit field(&form, {.Left = 10, .Top = 10, .Width = 260, .Height = 23});
    TMonitorDpiDouble dpi(c.Dpi);
    FitClientWidthToText(form, field, c.TextWidth, c.MinWidth);
    EXPECT_EQ(form.ClientWidth(), c.ClientWidth);
  }
}

TEST(WinUtilsPlacement, FitRectToMonitorKeepsAWiderMarginAndMovesEdgesLyingOnTheWorkArea) {
  // Unlike FitToWorkArea, an edge lying on the work area counts as outside. The rectangle is moved
  // 50 pixels in at 96 dpi and 75 at 144, on every side; across the right edge x = wa.right − 400
  // − 50.
  const RECT wa = WorkArea();
  const int ww = wa.right - wa.left, wh = wa.bottom - wa.top;
  const auto rect = [](int Left, int Top, int Width, int Height) {
    return RECT{Left, Top, Left + Width, Top + Height};
  };
  const struct {
    const char* Name;
    int Dpi;
    RECT In;
    POINT Out;
  } cases[] = {
      {"inside stays", 96, rect(wa.left + 100, wa.top + 80, 400, 300), {wa.left + 100, wa.top + 80}},
      {"on the left and top edges", 96, rect(wa.left, wa.top, 400, 300), {wa.left + 50, wa.top + 50}},
      {"across the right and bottom edges",
       96,
       rect(wa.right - 100, wa.bottom - 100, 400, 300),
       {wa.right - 400 - 50, wa.bottom - 300 - 50}},
      {"across the edges at 144 dpi",
       144,
       rect(wa.right - 100, wa.bottom - 100, 400, 300),
       {wa.right - 400 - 75, wa.bottom - 300 - 75}},
      {"larger than the work area", 96, rect(wa.left, wa.top, ww + 10, wh + 10), {wa.left + 50, wa.top + 50}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TMonitorDpiDouble dpi(c.Dpi);
    const POINT out = FitRectToMonitor(Screen.PrimaryMonitor(), c.In);
    EXPECT_EQ(out.x, c.Out.x);
    EXPECT_EQ(out.y, c.Out.y);
  }
}

// --- DPI --------------------------------------------------------------------

TEST(WinUtilsDpi, ValuesScaleToTheDpiOfTheFormsMonitor) {
  TForm form({.ClientWidth = 200, .ClientHeight = 100});
  // The double is made after the form, and scaling goes by the form's monitor at 144 dpi, a factor
  // of 1.5.
  TMonitorDpiDouble dpi(144);
  EXPECT_EQ(ScaleToForm(17, form), 26);  // 25.5 rounds up
  // ScaleToMonitor takes the monitor directly: 50 × 1.5 = 75.
  EXPECT_EQ(ScaleToMonitor(50, form.Monitor()), 75);
  EXPECT_EQ(ScaleFromDpi(17, 120, form), 20);  // 20.4
}

class TComboForm : public TForm {
public:
  // Fixed sits inside the group box to show that nested owner-drawn boxes are reached; DropDown is
  // not owner-drawn and must stay untouched.
  TComboForm() : TForm({.ClientWidth = 300, .ClientHeight = 150}) {}
  TGroupBox Group{this, {.Left = 8, .Top = 8, .Width = 280, .Height = 60, .Caption = L"Group"}};
  TComboBox Fixed{&Group, {.Left = 10, .Top = 20, .Width = 120, .Height = 21}, csOwnerDrawFixed};
  TComboBox Variable{this, {.Left = 10, .Top = 80, .Width = 120, .Height = 21}, csOwnerDrawVariable};
  TComboBox DropDown{this, {.Left = 150, .Top = 80, .Width = 120, .Height = 21}, csDropDown};
};

// Heights given at 96 dpi, the form then at the case's DPI: each box is
// scaled once however often the form asks (a form made at 144 dpi asks at
// its start, when its boxes are at 144 dpi already, and after each change),
// and back at 96 dpi it has its height again.
TEST(WinUtilsDpi, OwnerDrawnComboBoxesAtAnyDepthTakeTheNewDpiOnceAndOthersKeepTheirHeight) {
  // Expected heights are 16 × DPI / 96: 24 at 144, 20 at 120, 16 at 96.
  const struct { int Dpi, Expected; } cases[] = {{144, 24}, {96, 16}, {120, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Dpi));
    TComboForm form;
    form.Fixed.SetItemHeight(16);
    form.Variable.SetItemHeight(16);
    form.ChangeDpi(c.Dpi);
    // The drop-down's item and window heights are recorded after ChangeDpi, so only
    // ScaleComboItemHeights is measured against them.
    const int dropDownItem = form.DropDown.ItemHeight();
    const RECT dropDownRect = WindowRect(form.DropDown);
    // Asked twice at the same DPI; scaling twice would give 36 at 144.
    for (int ask = 0; ask < 2; ++ask) ScaleComboItemHeights(form, c.Dpi);
    EXPECT_EQ(form.Fixed.ItemHeight(), c.Expected);
    // The window's own item height must match the property, not just the stored value.
    EXPECT_EQ(SendMessageW(form.Fixed.Handle(), CB_GETITEMHEIGHT, 0, 0), c.Expected);
    EXPECT_EQ(form.Variable.ItemHeight(), c.Expected);
    EXPECT_EQ(form.DropDown.ItemHeight(), dropDownItem);
    const RECT now = WindowRect(form.DropDown);
    EXPECT_EQ(now.bottom - now.top, dropDownRect.bottom - dropDownRect.top);
    // Back at 96 dpi the boxes return to their original 16.
    form.ChangeDpi(96);
    ScaleComboItemHeights(form, 96);
    EXPECT_EQ(form.Fixed.ItemHeight(), 16);
  }
}

// --- Text measurement -------------------------------------------------------

TEST(WinUtilsText, LineCountCountsCrLfPairsOnly) {
  // Only a CR LF pair starts a new line; a lone CR or LF does not. The count is pairs plus one: an
  // empty text is one line, and a, CR, CR LF, b, LF, CR LF, c holds two pairs and so three lines.
  const struct {
    const wchar_t* Text;
    int Lines;
  } cases[] = {{L"", 1},         {L"one", 1},      {L"one\r\ntwo", 2}, {L"one\r\n", 2},
               {L"\r\n\r\n", 3}, {L"one\ntwo", 1}, {L"one\rtwo", 1},   {L"a\r\r\nb\n\r\nc", 3}};
  for (const auto& c : cases) EXPECT_EQ(LineCount(c.Text), c.Lines) << testing::PrintToString(std::wstring(c.Text));
}

TEST(WinUtilsText, TheWidestLineIsMeasuredInTheGivenFont) {
  // Widths are compared with GDI's measurement of the same Tahoma font. The widest CR LF line
  // wins, and an empty text is 0 wide.
  const TFont font = SampleFont(10);
  const int w = Measured(L"WWWW", font).cx;
  const struct {
    const wchar_t* Text;
    int Width;
  } cases[] = {
      {L"", 0},
      {L"WWWW", w},
      {L"i\r\nWWWW", w},
      {L"WWWW\r\ni", w},
      {L"i\r\nW", Measured(L"W", font).cx},  // a last line of one character counts
      {L"WWWW\r\n", w},
      {L"ii\r\n\r\nWWWW\r\nii", w},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.Text)));
    EXPECT_EQ(MaxLineWidthOfFont(c.Text, font), c.Width);
  }
  EXPECT_EQ(TextWidthOfFont(L"WWWW", font), w);
  EXPECT_LT(TextWidthOfFont(L"WWWW", SampleFont(8)), w);
  EXPECT_GT(TextWidthOfFont(L"WWWW", SampleFont(16)), w);

  // An empty list measures 0.
  EXPECT_EQ(MaxStringsWidthOfFont({}, font), 0);
  EXPECT_EQ(MaxStringsWidthOfFont({L"ii", L"WWWW", L"abc"}, font), w);

  // The extent's height is one line height per line, taken as the height of X; an empty text still
  // counts as one line.
  const POINT extent = TextExtentOfFont(L"ii\r\nWWWW", font);
  EXPECT_EQ(extent.x, w);
  EXPECT_EQ(extent.y, 2 * Measured(L"X", font).cy);
  EXPECT_EQ(TextExtentOfFont(L"", font).y, Measured(L"X", font).cy);
}

TEST(WinUtilsText, FitTextToWidthCutsTheTextToTheLongestBeginningThatFits) {
  // The canvas draws on a memory DC, and widths come from GDI for the canvas font.
  const HDC dc = CreateCompatibleDC(nullptr);
  TCanvas canvas(dc);
  canvas.Font = SampleFont(10);
  const auto width = [&](const std::wstring& Text) { return Measured(Text, canvas.Font).cx; };
  // A character outside the Basic Multilingual Plane, two UTF-16 units in a std::wstring on
  // Windows.
  const std::wstring face = L"\U0001F600";
  // The cut keeps at least three characters before the dots, so a text of three is returned whole
  // even at width 1. Otherwise the longest beginning plus "..." whose width does not exceed
  // MaxWidth is kept, and a whole text that fits needs no dots. With a surrogate pair as the third
  // unit, the shortest form stops before the pair: ab...
  const struct {
    const char* Name;
    std::wstring Text;
    int MaxWidth;
    std::wstring Result;
  } cases[] = {
      {"three characters stay", L"abc", 1, L"abc"},
      {"too narrow for three characters", L"abcd", 1, L"abc..."},
      {"exactly as wide as three characters and dots", L"abcdefgh", width(L"abc..."), L"abc..."},
      {"a text that fits", L"abcdef", width(L"abcdef"), L"abcdef"},
      {"a long text", L"abcdefghijkl", width(L"abcdefg..."), L"abcdefg..."},
      {"a long text, one pixel less", L"abcdefghijkl", width(L"abcdefg...") - 1, L"abcdef..."},
      {"no half of a pair in the shortest form", L"ab" + face + L"cdef", 1, L"ab..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(FitTextToWidth(c.Text, canvas, c.MaxWidth), c.Result);
  }
  // Every width too narrow for the pair gives the text before it, never half of the pair.
  for (int w = width(L"abcd..."); w < width(L"abcd" + face + L"..."); ++w)
    EXPECT_EQ(FitTextToWidth(L"abcd" + face + L"efgh", canvas, w), L"abcd...") << "width " << w;
  DeleteDC(dc);
}

// --- Points at controls -----------------------------------------------------

TEST(WinUtilsPoints, TheCornersOfAControlInAGroupBoxAreItsWindowsCornersOnTheScreen) {
  // Every corner function is expected to give the button's window corners in screen coordinates,
  // though the button sits in a group box inside the form. Right and bottom are the rectangle's
  // right and bottom values. The Offset forms add the offset, given either as a POINT or as dx and
  // dy.
  TForm form({.ClientWidth = 300, .ClientHeight = 200, .Left = 140, .Top = 110});
  TGroupBox group(&form, {.Left = 20, .Top = 30, .Width = 200, .Height = 120, .Caption = L"Group"});
  TButton button(&group, {.Left = 10, .Top = 20, .Width = 75, .Height = 25, .Caption = L"Button"});
  form.Show();
  const RECT rc = WindowRect(button);
  const struct {
    const char* Name;
    POINT Got, Expected;
  } cases[] = {
      {"top left", TopLeftPos(button), {rc.left, rc.top}},
      {"top left moved", TopLeftPosOffset(button, {3, -4}), {rc.left + 3, rc.top - 4}},
      {"bottom left", BottomLeftPos(button), {rc.left, rc.bottom}},
      {"bottom left moved", BottomLeftPosOffset(button, {-100, 10}), {rc.left - 100, rc.bottom + 10}},
      {"bottom left moved by dx, dy", BottomLeftPosOffset(button, -100, 10), {rc.left - 100, rc.bottom + 10}},
      {"top right", TopRightPos(button), {rc.right, rc.top}},
      {"top right moved", TopRightPosOffset(button, {5, 6}), {rc.right + 5, rc.top + 6}},
      {"bottom right", BottomRightPos(button), {rc.right, rc.bottom}},
      {"bottom right moved", BottomRightPosOffset(button, {-7, 8}), {rc.right - 7, rc.bottom + 8}},
      {"a form has screen coordinates", TopLeftPos(form), {WindowRect(form).left, WindowRect(form).top}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Got.x, c.Expected.x);
    EXPECT_EQ(c.Got.y, c.Expected.y);
  }
  form.Hide();
}

TEST(WinUtilsPoints, TheCursorPositionIsMovedByTheOffset) {
  POINT saved{};
  // The cursor is saved and put back before any check, so a failing case leaves it where the user
  // had it.
  GetCursorPos(&saved);
  ASSERT_TRUE(SetCursorPos(300, 200));
  const POINT at = GetCursorPosition();
  // The offset is added to the cursor position: 300 + 5, 200 − 5.
  const POINT moved = GetCursorPosition({5, -5});
  SetCursorPos(saved.x, saved.y);
  EXPECT_EQ(at.x, 300);
  EXPECT_EQ(at.y, 200);
  EXPECT_EQ(moved.x, 305);
  EXPECT_EQ(moved.y, 195);
}

// --- Accessibility ----------------------------------------------------------

class TTabStopForm : public TForm {
public:
  // Shown and Notes are read-only, Typed is editable with a tab stop, and Title is a plain label
  // with none. Info is a static text, and three of the edits sit inside the group box, so each
  // kind and depth is covered.
  TTabStopForm() : TForm({.ClientWidth = 300, .ClientHeight = 200}) {
    Shown.SetReadOnly(true);
    Notes.SetReadOnly(true);
    Typed.SetTabStop(true);
    Title.SetTabStop(false);
  }
  TStaticText Info{this, {.Left = 8, .Top = 8, .Caption = L"Information"}};
  TLabel Title{this, {.Left = 8, .Top = 30, .Caption = L"Caption"}};
  TGroupBox Group{this, {.Left = 8, .Top = 50, .Width = 280, .Height = 140, .Caption = L"Group"}};
  TEdit Shown{&Group, {.Left = 10, .Top = 20, .Width = 120, .Height = 21}};
  TEdit Typed{&Group, {.Left = 140, .Top = 20, .Width = 120, .Height = 21}};
  TMemo Notes{&Group, {.Left = 10, .Top = 50, .Width = 250, .Height = 80}};
};

TEST(WinUtilsAccessibility, StaticTextsAndReadOnlyEditsAtAnyDepthJoinOrLeaveTheTabOrder) {
  for (const bool value : {true, false}) {
    SCOPED_TRACE(value ? "join" : "leave");
    TTabStopForm form;
    // Static texts and read-only edits and memos, inside the group box too, are expected to take
    // the given tab stop; the editable edit and the label keep theirs.
    SetReadOnlyTabStops(form, value);
    EXPECT_EQ(form.Info.TabStop(), value);
    EXPECT_EQ(form.Shown.TabStop(), value);
    EXPECT_EQ(form.Notes.TabStop(), value);
    EXPECT_TRUE(form.Typed.TabStop()) << "an edit the user types in keeps its tab stop";
    EXPECT_FALSE(form.Title.TabStop()) << "a plain label is no static text";
  }
}

// --- Code pages -------------------------------------------------------------

TEST(WinUtilsCodePages, TheListIsSortedWithTheFirstLineOnTop) {
  std::vector<TCodePageEntry> list;
  // The given first line heads the list with a blank in front and code page 0; every other entry
  // reads name - (number) and is sorted below it.
  ASSERT_TRUE(GetCodePageList(list, L"Automatic"));
  ASSERT_GT(list.size(), 2u);
  EXPECT_EQ(list[0].Text, L" Automatic");
  EXPECT_EQ(list[0].CodePage, 0u);
  bool has1252 = false;
  for (size_t i = 1; i < list.size(); ++i) {
    const TCodePageEntry& entry = list[i];
    SCOPED_TRACE(testing::PrintToString(entry.Text));
    EXPECT_NE(entry.CodePage, 0u);
    // Each entry must end in " - (number)" with that entry's own code page.
    const std::wstring tail = L" - (" + std::to_wstring(entry.CodePage) + L")";
    ASSERT_GT(entry.Text.size(), tail.size());
    EXPECT_EQ(entry.Text.substr(entry.Text.size() - tail.size()), tail);
    const std::wstring name = entry.Text.substr(0, entry.Text.size() - tail.size());
    EXPECT_NE(name.front(), L' ');
    EXPECT_FALSE(name.starts_with(std::to_wstring(entry.CodePage) + L" ")) << "the number is given once, at the end";
    EXPECT_FALSE(name.front() == L'(' && name.back() == L')') << "the parentheses around the name go";
    EXPECT_EQ(std::count(name.begin(), name.end(), L'('), std::count(name.begin(), name.end(), L')'))
        << "a parenthesis inside the name keeps its partner";
    // The first entry is left out of the order check, which compares each later pair
    // case-insensitively in the user's locale.
    if (i > 1) {
      EXPECT_NE(
          CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, list[i - 1].Text.c_str(), -1, entry.Text.c_str(), -1),
          CSTR_GREATER_THAN)
          << "after " << testing::PrintToString(list[i - 1].Text);
    }
    has1252 = has1252 || entry.CodePage == 1252;
  }
  EXPECT_TRUE(has1252);

  std::vector<TCodePageEntry> plain;
  // An empty first line adds no entry, so the list is one shorter and holds no code page 0.
  ASSERT_TRUE(GetCodePageList(plain, L""));
  EXPECT_EQ(plain.size(), list.size() - 1);
  for (const TCodePageEntry& entry : plain) EXPECT_NE(entry.CodePage, 0u);
}

// --- Ending the session -----------------------------------------------------

// Records what would have happened; nothing reaches the system.
class TShutdownDouble : public IShutdownCalls {
public:
  // Installs itself through SetShutdownCalls and puts the previous object back on destruction, so
  // the routines under test reach only this double while it lives.
  TShutdownDouble() : FPrevious(SetShutdownCalls(this)) {}
  ~TShutdownDouble() override { SetShutdownCalls(FPrevious); }

  bool ConfirmYesNo(const std::wstring& Prompt) override {
    Questions.push_back(Prompt);
    return Answer;
  }
  // Records the token and privileges. A refusal sets ERROR_ACCESS_DENIED as the last error and
  // returns FALSE.
  BOOL AdjustTokenPrivileges(HANDLE Token, TOKEN_PRIVILEGES& NewState) override {
    ++Adjusted;
    // Set only for a handle that is neither null nor INVALID_HANDLE_VALUE.
    TokenGiven = Token != nullptr && Token != INVALID_HANDLE_VALUE;
    Privileges = NewState;
    if (!PrivilegeGranted) SetLastError(ERROR_ACCESS_DENIED);
    return PrivilegeGranted;
  }
  // A log-off is recorded with its flags; a failure sets ERROR_PRIVILEGE_NOT_HELD.
  BOOL ExitWindowsEx(UINT Flags, DWORD Reason) override {
    Calls.push_back({Flags, Reason, false, false});
    if (!CallSucceeds) SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return CallSucceeds;
  }
  BOOL InitiateSystemShutdownExW(wchar_t* MachineName, wchar_t* Message, DWORD Timeout, BOOL ForceAppsClosed,
                                 BOOL RebootAfterShutdown, DWORD Reason) override {
    // A shutdown is recorded with Flags 0, Shutdown set, and Restart taken from the reboot flag.
    Calls.push_back({0, Reason, true, RebootAfterShutdown != FALSE});
    // True only for the local machine, no message, no timeout and applications forced closed.
    ShutdownArgsAsDocumented = !MachineName && !Message && Timeout == 0 && ForceAppsClosed;
    if (!CallSucceeds) SetLastError(ERROR_PRIVILEGE_NOT_HELD);
    return CallSucceeds;
  }

  struct TCall {
    UINT Flags;
    DWORD Reason;
    bool Shutdown, Restart;
  };
  // These set the answer to the question, whether the privilege is granted, and whether the final
  // call succeeds.
  bool Answer = true, PrivilegeGranted = true, CallSucceeds = true;
  std::vector<std::wstring> Questions;
  int Adjusted = 0;
  bool TokenGiven = false, ShutdownArgsAsDocumented = false;
  TOKEN_PRIVILEGES Privileges{};
  std::vector<TCall> Calls;

private:
  IShutdownCalls* FPrevious;
};

// Chooses ConfirmExitWindows for a log-off, and ConfirmSystemShutdown, with or without restart,
// for the others.
enum TShutdownKind { skLogOff, skShutdown, skRestart };

// The expected order is the question, asked only for a non-empty prompt, then the shutdown
// privilege, then the call. A No ends before the privilege, and a refused privilege ends before
// the call. The result is true only when the call succeeds; an empty prompt proceeds even with
// Answer false.
TEST(WinUtilsShutdown, TheQuestionThePrivilegeAndTheCallDecideTheResult) {
  const UINT logOff = EWX_LOGOFF | EWX_FORCEIFHUNG;
  const DWORD reason = SHTDN_REASON_FLAG_PLANNED;
  const struct {
    const char* Name;
    TShutdownKind Kind;
    const wchar_t* Prompt;
    bool Answer, Privilege, Succeeds;
    bool Result;
    size_t Questions;
    int Adjusted;
    size_t Calls;
    DWORD Error;  // what GetLastError tells afterwards (0: not checked)
  } cases[] = {
      {"No: nothing happens", skLogOff, L"Log off now?", false, true, true, false, 1, 0, 0, 0},
      {"No to a shutdown", skShutdown, L"Shut down now?", false, true, true, false, 1, 0, 0, 0},
      {"Yes: logged off", skLogOff, L"Log off now?", true, true, true, true, 1, 1, 1, 0},
      {"no prompt: no question", skLogOff, L"", false, true, true, true, 0, 1, 1, 0},
      {"privilege refused: no call", skLogOff, L"", true, false, true, false, 0, 1, 0, ERROR_ACCESS_DENIED},
      {"privilege refused before a restart", skRestart, L"Restart?", true, false, true, false, 1, 1, 0,
       ERROR_ACCESS_DENIED},
      {"the call fails", skLogOff, L"", true, true, false, false, 0, 1, 1, ERROR_PRIVILEGE_NOT_HELD},
      {"shut down", skShutdown, L"", true, true, true, true, 0, 1, 1, 0},
      {"restart", skRestart, L"Restart?", true, true, true, true, 1, 1, 1, 0},
      {"the shutdown fails", skShutdown, L"", true, true, false, false, 0, 1, 1, ERROR_PRIVILEGE_NOT_HELD},
  };
  // The LUID of the shutdown privilege, compared with what the routines enable.
  LUID shutdownPrivilege{};
  ASSERT_TRUE(LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &shutdownPrivilege));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TShutdownDouble calls;
    calls.Answer = c.Answer;
    calls.PrivilegeGranted = c.Privilege;
    calls.CallSucceeds = c.Succeeds;
    // Cleared so the error read afterwards comes only from this case's calls.
    SetLastError(0);
    const bool result = c.Kind == skLogOff ? ConfirmExitWindows(c.Prompt, logOff, reason)
                                           : ConfirmSystemShutdown(c.Prompt, c.Kind == skRestart, reason);
    const DWORD error = GetLastError();
    EXPECT_EQ(result, c.Result);
    ASSERT_EQ(calls.Questions.size(), c.Questions);
    if (c.Questions) {
      EXPECT_EQ(calls.Questions[0], c.Prompt);
    }
    EXPECT_EQ(calls.Adjusted, c.Adjusted);
    if (c.Adjusted) {
      EXPECT_TRUE(calls.TokenGiven);
      // Exactly one privilege is passed: the shutdown privilege, enabled.
      ASSERT_EQ(calls.Privileges.PrivilegeCount, 1u);
      EXPECT_EQ(calls.Privileges.Privileges[0].Luid.LowPart, shutdownPrivilege.LowPart);
      EXPECT_EQ(calls.Privileges.Privileges[0].Luid.HighPart, shutdownPrivilege.HighPart);
      EXPECT_EQ(calls.Privileges.Privileges[0].Attributes, static_cast<DWORD>(SE_PRIVILEGE_ENABLED));
    }
    ASSERT_EQ(calls.Calls.size(), c.Calls);
    if (c.Calls) {
      const TShutdownDouble::TCall& call = calls.Calls[0];
      EXPECT_EQ(call.Reason, reason);
      // Only the log-off goes through ExitWindowsEx, with the given flags; shutdown and restart go
      // through InitiateSystemShutdownExW.
      EXPECT_EQ(call.Shutdown, c.Kind != skLogOff);
      if (c.Kind == skLogOff) {
        EXPECT_EQ(call.Flags, logOff);
      } else {
        EXPECT_EQ(call.Restart, c.Kind == skRestart);
        EXPECT_TRUE(calls.ShutdownArgsAsDocumented) << "local machine, no message, at once, applications forced";
      }
    }
    if (c.Error) {
      EXPECT_EQ(error, c.Error);
    }
  }
}

}  // namespace
