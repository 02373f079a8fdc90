/*
 * Implements the colours, fonts, brushes, pens, canvas, double buffer, theme parts and custom
 * control declared in platform/Graphics.h. Font, brush and pen build their GDI object only when
 * Handle is asked for and drop it when a property that shapes it changes; brush and pen also
 * rebuild when their colour resolves to a different RGB, since system colours go through the
 * active style. Each canvas call selects its objects through TCanvasState or TScopedSelect, which
 * put the context's own objects and colours back on return. A custom control's WM_PAINT joins
 * them: paint scope, double buffer over the client area, canvas pointed at the buffer, background,
 * Paint, canvas detached.
 */
#include "platform/Graphics.h"

#include <uxtheme.h>

#include <algorithm>

#include "platform/Themes.h"

namespace {

// The window class that every TCustomControl registers and creates its window from.
const wchar_t kCustomControlClass[] = L"CorvaneCustomControl";


// The state a call needs: font, brush and pen of the canvas in the context,
// with the text colour and background mode they imply.
class TCanvasState {
public:
  // A null handle makes TScopedSelect select nothing, so an object a call does not ask for stays
  // as the context has it; the colours and mode are saved after the selections, which do not
  // change them.
  TCanvasState(HDC DC, const TCanvas& Canvas, bool WithFont, bool WithBrush, bool WithPen)
      : FDC(DC),
        FFont(DC, WithFont ? Canvas.Font.Handle() : nullptr),
        FBrush(DC, WithBrush ? Canvas.Brush.Handle() : nullptr),
        FPen(DC, WithPen ? Canvas.Pen.Handle() : nullptr),
        FTextColor(GetTextColor(DC)),
        FBkColor(GetBkColor(DC)),
        FBkMode(GetBkMode(DC)) {
    // Shapes need no text colour: without the font only objects are selected, and the saved
    // colours are restored unchanged.
    if (!WithFont) return;
    SetTextColor(DC, ToColorRef(Canvas.Font.Color()));
    if (Canvas.Brush.Style() == bsClear) {
      SetBkMode(DC, TRANSPARENT);
    } else {
      SetBkMode(DC, OPAQUE);
      SetBkColor(DC, ToColorRef(Canvas.Brush.Color()));
    }
  }
  // The member destructors run after this body, in reverse order, so the pen, brush and font
  // selections are undone after the colours.
  ~TCanvasState() {
    SetTextColor(FDC, FTextColor);
    SetBkColor(FDC, FBkColor);
    SetBkMode(FDC, FBkMode);
  }
  TCanvasState(const TCanvasState&) = delete;
  TCanvasState& operator=(const TCanvasState&) = delete;

private:
  HDC FDC;
  TScopedSelect FFont, FBrush, FPen;
  COLORREF FTextColor, FBkColor;
  int FBkMode;
};

}  // namespace

TColor ColorToRGB(TColor Color) { return IsSystemColor(Color) ? StyleServices().GetSystemColor(Color) : Color; }

// --- TFont ------------------------------------------------------------------

void TFont::Assign(const TFont& Source) {
  // The cached handle is not copied: Changed drops it, and the next Handle builds one from the
  // copied values.
  if (this == &Source) return;
  FName = Source.FName;
  FHeight = Source.FHeight;
  FPoints = Source.FPoints;
  FPixelsPerInch = Source.FPixelsPerInch;
  FStyle = Source.FStyle;
  FColor = Source.FColor;
  Changed();
}

// A null or unreadable font leaves everything unchanged. FPoints becomes 0, so the height counts
// in pixels at this font's PixelsPerInch; the colour is kept. A weight of FW_BOLD (700) or more
// counts as bold, so semibold does not.
void TFont::AssignHandle(HFONT Font) {
  LOGFONTW lf{};
  if (!Font || !GetObjectW(Font, sizeof(lf), &lf)) return;
  FName = lf.lfFaceName;
  FHeight = lf.lfHeight;
  FPoints = 0;
  FStyle = 0;
  if (lf.lfWeight >= FW_BOLD) FStyle |= fsBold;
  if (lf.lfItalic) FStyle |= fsItalic;
  if (lf.lfUnderline) FStyle |= fsUnderline;
  if (lf.lfStrikeOut) FStyle |= fsStrikeOut;
  Changed();
}

void TFont::SetName(const std::wstring& Value) {
  FName = Value;
  Changed();
}

int TFont::Size() const {
  if (FPoints) return FPoints;
  // A positive height is a cell height, which holds the internal leading:
  // the size in points is only approximate then, as with any such font.
  return MulDiv(FHeight < 0 ? -FHeight : FHeight, 72, FPixelsPerInch);
}

void TFont::SetSize(int Value) {
  // SetSize(10) at 120 dpi gives height -MulDiv(10, 120, 72) = -17. A zero or negative size leaves
  // FPoints 0, so Size then derives from the height.
  FPoints = Value > 0 ? Value : 0;
  FHeight = -MulDiv(Value, FPixelsPerInch, 72);
  Changed();
}

void TFont::SetHeight(int Value) {
  FPoints = 0;
  FHeight = Value;
  Changed();
}

void TFont::SetPixelsPerInch(int Value) {
  if (Value <= 0 || Value == FPixelsPerInch) return;
  // Rounding twice would let the size drift: from points when we have them.
  FHeight = FPoints ? -MulDiv(FPoints, Value, 72) : MulDiv(FHeight, Value, FPixelsPerInch);
  FPixelsPerInch = Value;
  Changed();
}

void TFont::SetStyle(TFontStyles Value) {
  FStyle = Value;
  Changed();
}

HFONT TFont::Handle() const {
  if (!FHandle.Get()) {
    LOGFONTW lf{};
    lf.lfHeight = FHeight;
    lf.lfWeight = (FStyle & fsBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (FStyle & fsItalic) != 0;
    lf.lfUnderline = (FStyle & fsUnderline) != 0;
    lf.lfStrikeOut = (FStyle & fsStrikeOut) != 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfQuality = DEFAULT_QUALITY;
    // At most 31 characters are copied; the zeroed LOGFONTW keeps the terminator after them.
    FName.copy(lf.lfFaceName, LF_FACESIZE - 1);
    FHandle.Reset(CreateFontIndirectW(&lf));
  }
  return FHandle.Get();
}

// --- TBrush, TPen -----------------------------------------------------------

void TBrush::SetColor(TColor Value) {
  FColor = Value;
  // Setting a colour makes a clear brush solid again.
  FStyle = bsSolid;
}

HBRUSH TBrush::Handle() const {
  // The stock null brush is not owned; the cached brush is kept for a later solid use.
  if (FStyle == bsClear) return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
  // A system colour may resolve differently after a change of style.
  const COLORREF color = ToColorRef(FColor);
  // Rebuilding on a new resolved colour lets a system colour follow a change of style.
  if (!FHandle.Get() || FHandleColor != color) {
    FHandle.Reset(CreateSolidBrush(color));
    FHandleColor = color;
  }
  return FHandle.Get();
}

// No reset here: Handle compares the resolved colour and rebuilds when it differs.
void TPen::SetColor(TColor Value) { FColor = Value; }

void TPen::SetWidth(int Value) {
  // Width and style are baked into the GDI pen, so the cached one is dropped.
  FWidth = std::max(Value, 1);
  FHandle.Reset();
}

void TPen::SetStyle(TPenStyle Value) {
  FStyle = Value;
  FHandle.Reset();
}

HPEN TPen::Handle() const {
  if (FStyle == psClear) return static_cast<HPEN>(GetStockObject(NULL_PEN));
  const COLORREF color = ToColorRef(FColor);
  if (!FHandle.Get() || FHandleColor != color) {
    // A dotted pen is made one pixel wide because GDI draws styled lines only at width 1.
    FHandle.Reset(CreatePen(FStyle == psDot ? PS_DOT : PS_SOLID, FStyle == psDot ? 1 : FWidth, color));
    FHandleColor = color;
  }
  return FHandle.Get();
}

// --- TCanvas ----------------------------------------------------------------

SIZE TCanvas::TextExtent(const std::wstring& Text) {
  TScopedSelect font(FHandle, Font.Handle());
  SIZE size{};
  GetTextExtentPoint32W(FHandle, Text.c_str(), static_cast<int>(Text.size()), &size);
  return size;
}

void TCanvas::TextOut(int X, int Y, const std::wstring& Text) {
  TCanvasState state(FHandle, *this, true, false, false);
  ::TextOutW(FHandle, X, Y, Text.c_str(), static_cast<int>(Text.size()));
}

int TCanvas::TextRect(RECT& Rect, const std::wstring& Text, UINT Flags) {
  TCanvasState state(FHandle, *this, true, false, false);
  return DrawTextW(FHandle, Text.c_str(), static_cast<int>(Text.size()), &Rect, Flags);
}

void TCanvas::FillRect(const RECT& Rect) {
  // A clear brush fills nothing; FrameRect below likewise draws no frame.
  if (Brush.Style() != bsClear) ::FillRect(FHandle, &Rect, Brush.Handle());
}

void TCanvas::FrameRect(const RECT& Rect) {
  if (Brush.Style() != bsClear) ::FrameRect(FHandle, &Rect, Brush.Handle());
}

void TCanvas::DrawFocusRect(const RECT& Rect) {
  // The focus rectangle is an XOR of the text colour: give it the font's.
  TCanvasState state(FHandle, *this, true, false, false);
  ::DrawFocusRect(FHandle, &Rect);
}

void TCanvas::Rectangle(int X1, int Y1, int X2, int Y2) {
  // With a clear brush the null brush is selected, so the shape is only outlined.
  TCanvasState state(FHandle, *this, false, true, true);
  ::Rectangle(FHandle, X1, Y1, X2, Y2);
}

void TCanvas::RoundRect(int X1, int Y1, int X2, int Y2, int CornerWidth, int CornerHeight) {
  TCanvasState state(FHandle, *this, false, true, true);
  ::RoundRect(FHandle, X1, Y1, X2, Y2, CornerWidth, CornerHeight);
}

void TCanvas::Ellipse(int X1, int Y1, int X2, int Y2) {
  TCanvasState state(FHandle, *this, false, true, true);
  ::Ellipse(FHandle, X1, Y1, X2, Y2);
}

void TCanvas::Polygon(const std::vector<POINT>& Points) {
  // Fewer than two points draw nothing.
  if (Points.size() < 2) return;
  TCanvasState state(FHandle, *this, false, true, true);
  ::Polygon(FHandle, Points.data(), static_cast<int>(Points.size()));
}

void TCanvas::MoveTo(int X, int Y) { MoveToEx(FHandle, X, Y, nullptr); }

void TCanvas::LineTo(int X, int Y) {
  TCanvasState state(FHandle, *this, false, false, true);
  ::LineTo(FHandle, X, Y);
}

void TCanvas::Draw(int X, int Y, HBITMAP Bitmap, bool HasAlpha) {
  BITMAP info{};
  if (!Bitmap || !GetObjectW(Bitmap, sizeof(info), &info)) return;
  HDC source = CreateCompatibleDC(FHandle);
  if (!source) return;
  {
    TScopedSelect select(source, Bitmap);
    // A 32-bit bitmap is blended per pixel at full constant alpha; any other depth, or HasAlpha
    // false, is copied as is.
    if (HasAlpha && info.bmBitsPixel == 32) {
      const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      GdiAlphaBlend(FHandle, X, Y, info.bmWidth, info.bmHeight, source, 0, 0, info.bmWidth, info.bmHeight, blend);
    } else {
      BitBlt(FHandle, X, Y, info.bmWidth, info.bmHeight, source, 0, 0, SRCCOPY);
    }
  }
  // The inner scope has already put the memory context's old bitmap back, so the caller's bitmap
  // is free when the context goes.
  DeleteDC(source);
}

// --- TDoubleBuffer ----------------------------------------------------------

TDoubleBuffer::TDoubleBuffer(HDC Target, const RECT& Rect) : FTarget(Target), FRect(Rect) {
  const int width = Rect.right - Rect.left, height = Rect.bottom - Rect.top;
  // With an empty rectangle, or no bitmap or context, DC() returns the target and the destructor
  // copies nothing.
  if (width <= 0 || height <= 0) return;
  FBitmap.Reset(CreateCompatibleBitmap(Target, width, height));
  if (!FBitmap.Get()) return;  // too big for memory: paint straight to the target
  FMemory = CreateCompatibleDC(Target);
  if (!FMemory) return;
  FOldBitmap = SelectObject(FMemory, FBitmap.Get());
  // Example: with Rect at (10, 20), drawing at (10, 20) lands on bitmap pixel (0, 0).
  SetViewportOrgEx(FMemory, -Rect.left, -Rect.top, nullptr);
  // Text and shapes see the target's font and colours, as without the buffer.
  SelectObject(FMemory, GetCurrentObject(Target, OBJ_FONT));
  SetTextColor(FMemory, GetTextColor(Target));
  SetBkColor(FMemory, GetBkColor(Target));
}

TDoubleBuffer::~TDoubleBuffer() {
  if (!FMemory) return;
  // The origin goes back to 0 so the copy reads the bitmap from its corner; the old bitmap is
  // selected back before the bitmap member is destroyed after this body.
  SetViewportOrgEx(FMemory, 0, 0, nullptr);
  BitBlt(FTarget, FRect.left, FRect.top, FRect.right - FRect.left, FRect.bottom - FRect.top, FMemory, 0, 0, SRCCOPY);
  SelectObject(FMemory, FOldBitmap);
  DeleteDC(FMemory);
}

// --- Theme parts ------------------------------------------------------------

namespace {

// An open theme of a window, closed at the end of the scope.
class TThemeData {
public:
  // Without an active visual style no theme is opened, and callers take the classic path.
  TThemeData(HWND Wnd, const wchar_t* ClassList) : FTheme(IsAppThemed() ? OpenThemeData(Wnd, ClassList) : nullptr) {}
  ~TThemeData() {
    if (FTheme) CloseThemeData(FTheme);
  }
  TThemeData(const TThemeData&) = delete;
  TThemeData& operator=(const TThemeData&) = delete;
  HTHEME Get() const { return FTheme; }

private:
  HTHEME FTheme;
};

}  // namespace

void DrawThemePart(HWND Wnd, HDC DC, const TThemePart& Part, const RECT& Rect) {
  TThemeData theme(Wnd, Part.ClassList);
  // A theme that fails to draw the part also falls back to the classic drawing below.
  if (theme.Get() && SUCCEEDED(DrawThemeBackground(theme.Get(), DC, Part.Part, Part.State, &Rect, nullptr))) return;
  if (Part.FrameType == 0) {
    // A part without a frame control of its own: a group box is an etched frame.
    RECT rc = Rect;
    DrawEdge(DC, &rc, EDGE_ETCHED, BF_RECT);
    return;
  }
  RECT rc = Rect;
  DrawFrameControl(DC, &rc, Part.FrameType, Part.FrameState);
}

RECT ThemePartContentRect(HWND Wnd, HDC DC, const TThemePart& Part, const RECT& Rect) {
  TThemeData theme(Wnd, Part.ClassList);
  RECT content = Rect;
  if (theme.Get() && SUCCEEDED(GetThemeBackgroundContentRect(theme.Get(), DC, Part.Part, Part.State, &Rect, &content)))
    return content;
  // Without a theme the content is the rectangle shrunk by the system edge width on each side.
  InflateRect(&content, -GetSystemMetrics(SM_CXEDGE), -GetSystemMetrics(SM_CYEDGE));
  return content;
}

// --- TCustomControl ---------------------------------------------------------

TCustomControl::TCustomControl(TWinControl* AParent, const TCreateArgs& Args) : TWinControl(AParent, Args) {
  // No class brush: Paint covers every pixel through the double buffer.
  RegisterWindowClass(kCustomControlClass, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr);
  // WS_CLIPCHILDREN keeps the control's painting off its child windows.
  CreateHandle(kCustomControlClass, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0);
}

void TCustomControl::SetColor(TColor Value) {
  // Invalidate asks for no erase, since WM_ERASEBKGND paints nothing here.
  FColor = Value;
  Invalidate();
}

void TCustomControl::Paint() {
  if (OnPaint) OnPaint(this);
}

LRESULT TCustomControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_ERASEBKGND:
      return 1;  // painted with the rest in WM_PAINT
    case WM_PAINT: {
      const TPaintScope paint(FHandle);
      // The buffer lives inside the try, so it copies to the screen before EndPaint even when
      // Paint throws.
      try {
        RECT client{};
        GetClientRect(FHandle, &client);
        TDoubleBuffer buffer(paint.DC(), client);
        FCanvas.SetHandle(buffer.DC());
        // The window's font is taken again on each paint, so a font or DPI change shows at the
        // next paint.
        if (HFONT font = FontHandle()) FCanvas.Font.AssignHandle(font);
        // With clNone nothing is filled, and Paint must cover every pixel itself.
        if (FColor != clNone) {
          FCanvas.Brush.SetColor(FColor);
          FCanvas.FillRect(client);
        }
        Paint();
      } catch (...) {
        HandleCurrentException();
      }
      // Detaching keeps the canvas from holding the buffer's context once it is deleted.
      FCanvas.SetHandle(nullptr);
      return 0;
    }
    default:
      return TWinControl::WndProc(Msg, WParam, LParam);
  }
}
