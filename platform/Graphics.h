#pragma once
// Colours, fonts, brushes, pens and a canvas over a device context, as owner
// drawing and the painted controls use them. A system colour is a value of
// its own (clBtnFace, clWindow, ...) that turns into RGB only when drawn, and
// then through the active style (platform/Themes.h), so a painted control
// follows a change of style without knowing of it. The canvas owns no device
// context: it selects its font, brush and pen for each call and puts the
// context's own objects back before it returns.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/FontStyles.h"
#include "platform/Handles.h"

// 0x00BBGGRR for a plain colour; a system colour has the high byte 0xFF and
// the COLOR_* index in the low byte.
using TColor = std::uint32_t;

constexpr TColor clSystemColor = 0xFF000000;
constexpr TColor SystemColor(int Index) { return clSystemColor | static_cast<TColor>(Index); }
constexpr bool IsSystemColor(TColor Color) { return (Color & 0xFF000000) == clSystemColor; }

constexpr TColor clScrollBar = SystemColor(COLOR_SCROLLBAR);
constexpr TColor clBackground = SystemColor(COLOR_BACKGROUND);
constexpr TColor clActiveCaption = SystemColor(COLOR_ACTIVECAPTION);
constexpr TColor clInactiveCaption = SystemColor(COLOR_INACTIVECAPTION);
constexpr TColor clMenu = SystemColor(COLOR_MENU);
constexpr TColor clWindow = SystemColor(COLOR_WINDOW);
constexpr TColor clWindowFrame = SystemColor(COLOR_WINDOWFRAME);
constexpr TColor clMenuText = SystemColor(COLOR_MENUTEXT);
constexpr TColor clWindowText = SystemColor(COLOR_WINDOWTEXT);
constexpr TColor clCaptionText = SystemColor(COLOR_CAPTIONTEXT);
constexpr TColor clActiveBorder = SystemColor(COLOR_ACTIVEBORDER);
constexpr TColor clInactiveBorder = SystemColor(COLOR_INACTIVEBORDER);
constexpr TColor clAppWorkSpace = SystemColor(COLOR_APPWORKSPACE);
constexpr TColor clHighlight = SystemColor(COLOR_HIGHLIGHT);
constexpr TColor clHighlightText = SystemColor(COLOR_HIGHLIGHTTEXT);
constexpr TColor clBtnFace = SystemColor(COLOR_BTNFACE);
constexpr TColor clBtnShadow = SystemColor(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SystemColor(COLOR_GRAYTEXT);
constexpr TColor clBtnText = SystemColor(COLOR_BTNTEXT);
constexpr TColor clInactiveCaptionText = SystemColor(COLOR_INACTIVECAPTIONTEXT);
constexpr TColor clBtnHighlight = SystemColor(COLOR_BTNHIGHLIGHT);
constexpr TColor cl3DDkShadow = SystemColor(COLOR_3DDKSHADOW);
constexpr TColor cl3DLight = SystemColor(COLOR_3DLIGHT);
constexpr TColor clInfoText = SystemColor(COLOR_INFOTEXT);
constexpr TColor clInfoBk = SystemColor(COLOR_INFOBK);
constexpr TColor clHotLight = SystemColor(COLOR_HOTLIGHT);
constexpr TColor clMenuHighlight = SystemColor(COLOR_MENUHILIGHT);
constexpr TColor clMenuBar = SystemColor(COLOR_MENUBAR);
// The number of system colours a style defines (COLOR_SCROLLBAR to COLOR_MENUBAR).
constexpr int kSystemColorCount = COLOR_MENUBAR + 1;

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
// "No colour" (nothing is painted) and "the control's own default".
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The RGB value of a colour: system colours as the active style defines
// them, plain colours unchanged.
TColor ColorToRGB(TColor Color);
// The COLORREF that GDI takes.
inline COLORREF ToColorRef(TColor Color) { return ColorToRGB(Color) & 0xFFFFFF; }

// Selects an object into a device context and puts the previous one back.
class TScopedSelect {
public:
  TScopedSelect(HDC DC, HGDIOBJ Object) : FDC(DC), FOld(Object ? SelectObject(DC, Object) : nullptr) {}
  ~TScopedSelect() {
    if (FOld) SelectObject(FDC, FOld);
  }
  TScopedSelect(const TScopedSelect&) = delete;
  TScopedSelect& operator=(const TScopedSelect&) = delete;

private:
  HDC FDC;
  HGDIOBJ FOld;
};

// One WM_PAINT: BeginPaint when made, EndPaint when gone, however the
// painting ends.
class TPaintScope {
public:
  explicit TPaintScope(HWND Wnd) : FWnd(Wnd), FDC(BeginPaint(Wnd, &FPaint)) {}
  ~TPaintScope() { EndPaint(FWnd, &FPaint); }
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;
  HDC DC() const { return FDC; }

private:
  HWND FWnd;
  PAINTSTRUCT FPaint{};
  HDC FDC;
};

// A font by name, size and style for a given DPI. The GDI font is made when
// first asked for and made anew after a change.
class TFont {
public:
  TFont() = default;
  TFont(const TFont& Other) { Assign(Other); }
  TFont& operator=(const TFont& Other) {
    Assign(Other);
    return *this;
  }
  void Assign(const TFont& Source);
  // Takes name, height and style of an existing GDI font (the form's); the
  // height counts at this font's PixelsPerInch as it stands, so a font of a
  // control's own starts from TControl::FormFont instead.
  void AssignHandle(HFONT Font);

  const std::wstring& Name() const { return FName; }
  void SetName(const std::wstring& Value);
  // Points; the height in pixels follows PixelsPerInch. A font given in
  // points keeps its points through changes of DPI.
  int Size() const;
  void SetSize(int Value);
  // Pixels: negative for the character height, positive for the cell height.
  int Height() const { return FHeight; }
  void SetHeight(int Value);
  int PixelsPerInch() const { return FPixelsPerInch; }
  // Keeps the size in points and changes the pixels.
  void SetPixelsPerInch(int Value);
  TFontStyles Style() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  TColor Color() const { return FColor; }
  void SetColor(TColor Value) { FColor = Value; }

  HFONT Handle() const;

private:
  void Changed() { FHandle.Reset(); }
  std::wstring FName = L"Tahoma";
  int FHeight = -11;  // 8 pt at 96 dpi
  int FPoints = 8;    // 0: given by its height in pixels
  int FPixelsPerInch = 96;
  TFontStyles FStyle = 0;
  TColor FColor = clWindowText;
  mutable TGdiObject<HFONT> FHandle;
};

enum TBrushStyle { bsSolid, bsClear };

class TBrush {
public:
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  TBrushStyle Style() const { return FStyle; }
  void SetStyle(TBrushStyle Value) { FStyle = Value; }
  // The null brush for bsClear; the solid brush of the colour otherwise.
  HBRUSH Handle() const;

private:
  TColor FColor = clWhite;
  TBrushStyle FStyle = bsSolid;
  mutable TGdiObject<HBRUSH> FHandle;
  mutable COLORREF FHandleColor = 0;
};

enum TPenStyle { psSolid, psDot, psClear };

class TPen {
public:
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  int Width() const { return FWidth; }
  void SetWidth(int Value);
  TPenStyle Style() const { return FStyle; }
  void SetStyle(TPenStyle Value);
  HPEN Handle() const;

private:
  TColor FColor = clBlack;
  int FWidth = 1;
  TPenStyle FStyle = psSolid;
  mutable TGdiObject<HPEN> FHandle;
  mutable COLORREF FHandleColor = 0;
};

// Drawing on a device context that somebody else owns (a WM_PAINT, an owner
// draw request, a memory bitmap). Colours resolve through the active style
// at each call.
class TCanvas {
public:
  explicit TCanvas(HDC DC = nullptr) : FHandle(DC) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  HDC Handle() const { return FHandle; }
  void SetHandle(HDC DC) { FHandle = DC; }

  TFont Font;
  TBrush Brush;
  TPen Pen;

  SIZE TextExtent(const std::wstring& Text);
  int TextWidth(const std::wstring& Text) { return TextExtent(Text).cx; }
  int TextHeight(const std::wstring& Text) { return TextExtent(Text).cy; }
  // The text at a point in the font colour, on the brush unless it is clear.
  void TextOut(int X, int Y, const std::wstring& Text);
  // DrawText into a rectangle with DT_* flags; with DT_CALCRECT the rectangle
  // is measured and nothing drawn. Returns the text height.
  int TextRect(RECT& Rect, const std::wstring& Text, UINT Flags);
  void FillRect(const RECT& Rect);
  // A one-pixel frame in the brush colour.
  void FrameRect(const RECT& Rect);
  void DrawFocusRect(const RECT& Rect);
  // Shapes outlined with the pen and filled with the brush.
  void Rectangle(int X1, int Y1, int X2, int Y2);
  void Rectangle(const RECT& Rect) { Rectangle(Rect.left, Rect.top, Rect.right, Rect.bottom); }
  void RoundRect(int X1, int Y1, int X2, int Y2, int CornerWidth, int CornerHeight);
  void Ellipse(int X1, int Y1, int X2, int Y2);
  void Polygon(const std::vector<POINT>& Points);
  void MoveTo(int X, int Y);
  // A line from the pen position to the point (which is not drawn).
  void LineTo(int X, int Y);
  // A bitmap at a point; a 32-bit bitmap with premultiplied alpha is blended.
  void Draw(int X, int Y, HBITMAP Bitmap, bool HasAlpha = true);

private:
  HDC FHandle;
};

// Paints into a memory bitmap of the rectangle and copies it to the target
// at the end of the scope, so that a control that paints in layers does not
// flicker. Drawing goes to DC() in the target's coordinates.
class TDoubleBuffer {
public:
  TDoubleBuffer(HDC Target, const RECT& Rect);
  ~TDoubleBuffer();
  TDoubleBuffer(const TDoubleBuffer&) = delete;
  TDoubleBuffer& operator=(const TDoubleBuffer&) = delete;
  HDC DC() const { return FMemory ? FMemory : FTarget; }

private:
  HDC FTarget;
  RECT FRect;
  HDC FMemory = nullptr;
  TGdiObject<HBITMAP> FBitmap;
  HGDIOBJ FOldBitmap = nullptr;
};

// A part of a visual-style class (uxtheme's class, part and state), and the
// DrawFrameControl kind and flags that stand for it when no theme is active.
struct TThemePart {
  const wchar_t* ClassList;
  int Part, State;
  UINT FrameType, FrameState;
};

// Draws a theme part for a window; without an active theme (or when the
// theme cannot draw it) the classic frame control is drawn instead.
void DrawThemePart(HWND Wnd, HDC DC, const TThemePart& Part, const RECT& Rect);
// The part's content rectangle (where its text goes); the rectangle shrunk
// by the classic frame without a theme.
RECT ThemePartContentRect(HWND Wnd, HDC DC, const TThemePart& Part, const RECT& Rect);

// A window with a canvas and nothing else: what it shows is what OnPaint
// draws (or Paint in a derived class), painted through a double buffer.
class TCustomControl : public TWinControl {
public:
  TCustomControl(TWinControl* AParent, const TCreateArgs& Args);
  TCanvas& Canvas() { return FCanvas; }
  // The background painted before Paint; clNone paints none.
  TColor Color() const { return FColor; }
  void SetColor(TColor Value);
  void Invalidate() { InvalidateRect(FHandle, nullptr, FALSE); }

  TNotifyEvent OnPaint;

protected:
  virtual void Paint();
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
  TCanvas FCanvas;
  TColor FColor = clBtnFace;
};

// A surface for OnPaint, in the background colour of the form.
class TPaintBox : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
};
