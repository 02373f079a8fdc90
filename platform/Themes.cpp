/*
 * Provides two visual styles, Windows' own look and a dark palette, and routes the program's
 * colour and drawing questions to whichever is active. GActiveStyle points at one of two fixed
 * TCustomStyleServices objects. Each object answers colour queries from GetSysColor or from its
 * palette, and draws button and toolbar parts through the theme or through DrawDarkElement.
 * GetElementDetails turns a button or toolbar state into a theme class, part and state,
 * frame-control flags, and booleans for the dark drawing. TrySetStyle switches the pointer and
 * then restyles every form; StyleHooks supplies cached brushes, WM_CTLCOLOR colours, a recolouring
 * paint path for controls, and dark window frames.
 */
#include "platform/Themes.h"

#include <dwmapi.h>
#include <uxtheme.h>
#include <vssym32.h>

#include <algorithm>
#include <cstdint>
#include <map>

#include "platform/Format.h"
#include "platform/Forms.h"
#include "platform/Gettext.h"

namespace {

// Not in the headers of our toolchain; 19 before Windows 10 20H1.
constexpr DWORD kUseImmersiveDarkMode = 20;
// ApplyToWindow tries the newer attribute first and falls back to this one when that call fails.
constexpr DWORD kUseImmersiveDarkModeBefore20H1 = 19;

// The default style: only its name is read; the colours are Windows' own.
const TStylePalette kWindowsPalette{L"Windows", {}, {}, {}};

// GetSystemColor reads SystemColors at Color & 0xFF, so each entry's position must equal its
// COLOR_ index; that is why index 25 holds a filler. StyleColors and FontColors are indexed by
// TStyleColor and TStyleFont, in the order their comments name.
const TStylePalette kDarkPalette{
    L"Windows10 Dark",
    {
        RGB(60, 60, 60),     // COLOR_SCROLLBAR
        RGB(32, 32, 32),     // COLOR_BACKGROUND
        RGB(32, 32, 32),     // COLOR_ACTIVECAPTION
        RGB(43, 43, 43),     // COLOR_INACTIVECAPTION
        RGB(43, 43, 43),     // COLOR_MENU
        RGB(25, 25, 25),     // COLOR_WINDOW
        RGB(100, 100, 100),  // COLOR_WINDOWFRAME
        RGB(240, 240, 240),  // COLOR_MENUTEXT
        RGB(240, 240, 240),  // COLOR_WINDOWTEXT
        RGB(255, 255, 255),  // COLOR_CAPTIONTEXT
        RGB(90, 90, 90),     // COLOR_ACTIVEBORDER
        RGB(70, 70, 70),     // COLOR_INACTIVEBORDER
        RGB(32, 32, 32),     // COLOR_APPWORKSPACE
        RGB(0, 103, 192),    // COLOR_HIGHLIGHT
        RGB(255, 255, 255),  // COLOR_HIGHLIGHTTEXT
        RGB(43, 43, 43),     // COLOR_BTNFACE
        RGB(20, 20, 20),     // COLOR_BTNSHADOW
        RGB(150, 150, 150),  // COLOR_GRAYTEXT
        RGB(240, 240, 240),  // COLOR_BTNTEXT
        RGB(170, 170, 170),  // COLOR_INACTIVECAPTIONTEXT
        RGB(85, 85, 85),     // COLOR_BTNHIGHLIGHT
        RGB(10, 10, 10),     // COLOR_3DDKSHADOW
        RGB(70, 70, 70),     // COLOR_3DLIGHT
        RGB(240, 240, 240),  // COLOR_INFOTEXT
        RGB(55, 55, 55),     // COLOR_INFOBK
        RGB(0, 0, 0),        // (no colour has index 25)
        RGB(100, 170, 255),  // COLOR_HOTLIGHT
        RGB(32, 32, 32),     // COLOR_GRADIENTACTIVECAPTION
        RGB(43, 43, 43),     // COLOR_GRADIENTINACTIVECAPTION
        RGB(0, 103, 192),    // COLOR_MENUHILIGHT
        RGB(43, 43, 43),     // COLOR_MENUBAR
    },
    {
        RGB(55, 55, 55),  // scButtonNormal
        RGB(0, 84, 153),  // scButtonPressed
        RGB(32, 32, 32),  // scComboBox
        RGB(0, 99, 177),  // scHintGradientEnd
        RGB(25, 25, 25),  // scListBox
        RGB(25, 25, 25),  // scListView
        RGB(43, 43, 43),  // scPanel
        RGB(70, 70, 70),  // scSelectionInactive
    },
    {
        RGB(130, 130, 130),  // sfComboBoxItemDisabled
        RGB(240, 240, 240),  // sfComboBoxItemNormal
        RGB(255, 255, 255),  // sfComboBoxItemSelected
        RGB(120, 200, 235),  // sfListItemTextHot
        RGB(240, 240, 240),  // sfListItemTextNormal
        RGB(255, 120, 120),  // sfListItemTextSelected
    },
};

const TCustomStyleServices kWindowsStyle(&kWindowsPalette, true);
const TCustomStyleServices kDarkStyle(&kDarkPalette, false);
// Starts on Windows' own look. TrySetStyle only ever points it at one of these two objects, so
// styles are compared by address.
const TCustomStyleServices* GActiveStyle = &kWindowsStyle;

// The system colours that stand for a style's control colours under
// Windows' own look.
constexpr TColor kSystemStyleColors[kStyleColorCount] = {clBtnFace, clHighlight, clWindow,  clHighlight,
                                                         clWindow,  clWindow,    clBtnFace, clBtnFace};
// Indexed by TStyleFont in the same order as the dark palette's font colours; sfListItemTextHot,
// for instance, maps to clHotLight.
constexpr TColor kSystemFontColors[kStyleFontCount] = {clGrayText, clWindowText, clWindowText,
                                                       clHotLight, clWindowText, clHighlight};

// Keeps only the three colour bytes of a COLORREF.
TColor FromColorRef(COLORREF Color) { return static_cast<TColor>(Color & 0xFFFFFF); }

// Averages channel by channel, rounding down: RGB(55, 55, 55) mixed with RGB(85, 85, 85) gives
// RGB(70, 70, 70), which is the dark style's hot button face.
COLORREF Mix(COLORREF A, COLORREF B) {
  return RGB((GetRValue(A) + GetRValue(B)) / 2, (GetGValue(A) + GetGValue(B)) / 2, (GetBValue(A) + GetBValue(B)) / 2);
}

// The brush comes from SolidBrush's cache, so it is not deleted here.
void FillSolid(HDC DC, const RECT& Rect, TColor Color) { FillRect(DC, &Rect, StyleHooks::SolidBrush(Color)); }

void FrameSolid(HDC DC, const RECT& Rect, TColor Color) { FrameRect(DC, &Rect, StyleHooks::SolidBrush(Color)); }

// The dark style's drawing of an element; Windows' theme knows only its own colours.
void DrawDarkElement(const TCustomStyleServices& Style, HDC DC, const TThemedElementDetails& D, const RECT& Rect) {
  // Resolves system colours through this style's palette rather than the system's.
  const auto color = [&](TColor c) { return Style.GetSystemColor(c); };
  switch (D.Kind) {
    case TThemedElementDetails::ekPushButton:
    case TThemedElementDetails::ekToolButton: {
      const bool tool = D.Kind == TThemedElementDetails::ekToolButton;
      // Returning leaves whatever background is already drawn.
      if (tool && !D.Pressed && !D.Hot) return;  // a flat tool button shows its background
      TColor face = Style.GetStyleColor(D.Pressed ? scButtonPressed : scButtonNormal);
      // A hot button that is not pressed is lightened halfway toward the button highlight colour.
      if (D.Hot && !D.Pressed) face = FromColorRef(Mix(face, color(clBtnHighlight)));
      FillSolid(DC, Rect, face);
      // Only an enabled default button gets the highlight frame.
      FrameSolid(DC, Rect, D.Defaulted && !D.Disabled ? color(clHighlight) : color(clWindowFrame));
      return;
    }
    case TThemedElementDetails::ekCheckBox:
    case TThemedElementDetails::ekRadioButton: {
      const TColor mark = D.Disabled ? color(clGrayText) : color(clWindowText);
      // Declared before the selections, so it is destroyed after they leave scope.
      const TGdiObject<HPEN> pen(CreatePen(PS_SOLID, 1, ToColorRef(mark)));
      TScopedSelect selectPen(DC, pen.Get());
      TScopedSelect selectBrush(DC, StyleHooks::SolidBrush(color(clWindow)));
      const int w = Rect.right - Rect.left, h = Rect.bottom - Rect.top;
      if (D.Kind == TThemedElementDetails::ekCheckBox) {
        ::Rectangle(DC, Rect.left, Rect.top, Rect.right, Rect.bottom);
        if (D.Checked) {
          // A tick of three strokes, thick enough to read at any size.
          for (int dy = 0; dy < std::max(1, h / 8); ++dy) {
            // Each pass draws the same two segments one pixel lower, in max(1, h / 8) passes. For
            // a 16 by 16 box that means two passes through (3, 8), (6, 11) and (12, 4), measured
            // from the top left.
            MoveToEx(DC, Rect.left + w / 5, Rect.top + h / 2 + dy, nullptr);
            LineTo(DC, Rect.left + w * 2 / 5, Rect.top + h * 7 / 10 + dy);
            LineTo(DC, Rect.left + w * 4 / 5, Rect.top + h * 3 / 10 + dy);
          }
        }
      } else {
        ::Ellipse(DC, Rect.left, Rect.top, Rect.right, Rect.bottom);
        if (D.Checked) {
          // The dot is inset by a quarter of the box plus one pixel on each side, so a 16 by 16
          // box gets a dot from (5, 5) to (11, 11).
          TScopedSelect selectDot(DC, StyleHooks::SolidBrush(mark));
          ::Ellipse(DC, Rect.left + w / 4 + 1, Rect.top + h / 4 + 1, Rect.right - w / 4 - 1, Rect.bottom - h / 4 - 1);
        }
      }
      return;
    }
    // A group box gets only a one-pixel frame in the window frame colour.
    case TThemedElementDetails::ekGroupBox: FrameSolid(DC, Rect, color(clWindowFrame)); return;
  }
}

}  // namespace

// --- TCustomStyleServices ---------------------------------------------------

const TCustomStyleServices& StyleServices() { return *GActiveStyle; }

// The dark style always counts as enabled; Windows' look counts only while the application is
// themed.
bool TCustomStyleServices::Enabled() const { return !FSystem || IsAppThemed(); }

// A colour that is not a system colour passes through unchanged. For a system colour the low byte
// is the COLOR_ index: index 15 (COLOR_BTNFACE) reads RGB(43, 43, 43) from the dark palette, and
// an index of kSystemColorCount or more gives black.
TColor TCustomStyleServices::GetSystemColor(TColor Color) const {
  if (!IsSystemColor(Color)) return Color;
  const int index = static_cast<int>(Color & 0xFF);
  if (index >= kSystemColorCount) return clBlack;
  return FromColorRef(FSystem ? GetSysColor(index) : FPalette->SystemColors[index]);
}

// Windows' look has no style colours of its own, so it substitutes a system colour from
// kSystemStyleColors; scListBox, for example, becomes clWindow.
TColor TCustomStyleServices::GetStyleColor(TStyleColor Color) const {
  return FSystem ? GetSystemColor(kSystemStyleColors[Color]) : FromColorRef(FPalette->StyleColors[Color]);
}

TColor TCustomStyleServices::GetStyleFontColor(TStyleFont Font) const {
  return FSystem ? GetSystemColor(kSystemFontColors[Font]) : FromColorRef(FPalette->FontColors[Font]);
}

// Each pair gives the text colour before the fill.
TCustomStyleServices::TSelectionColors TCustomStyleServices::SelectionColors(bool Focused) const {
  if (Focused) return {GetSystemColor(clHighlightText), GetSystemColor(clHighlight)};
  // Windows' own look greys an unfocused selection with the button colours.
  if (FSystem) return {GetSystemColor(clBtnText), GetSystemColor(clBtnFace)};
  // The dark style keeps an unfocused selection readable: window text on its inactive grey.
  return {GetSystemColor(clWindowText), GetStyleColor(scSelectionInactive)};
}

// The requested colour kind is ignored. Every element gets grey text when disabled and button text
// otherwise, and the answer is always true.
bool TCustomStyleServices::GetElementColor(const TThemedElementDetails& Details, TElementColor, TColor& Result) const {
  Result = GetSystemColor(Details.Disabled ? clGrayText : clBtnText);
  return true;
}

namespace {

// Bit flags, combined with | in GetElementDetails and unpacked one per boolean by Element.
enum TElementState : unsigned { esDisabled = 1, esPressed = 2, esHot = 4, esChecked = 8, esDefaulted = 16 };

// Packs the theme class, part and state, the frame-control type and state, the kind, and the
// unpacked flags into one value, in field order.
TThemedElementDetails Element(const wchar_t* ClassList, int Part, int State, UINT FrameType, UINT FrameState,
                              TThemedElementDetails::TKind Kind, unsigned States = 0) {
  return {{ClassList, Part, State, FrameType, FrameState},
          Kind,
          (States & esDisabled) != 0,
          (States & esPressed) != 0,
          (States & esHot) != 0,
          (States & esChecked) != 0,
          (States & esDefaulted) != 0};
}

}  // namespace

// The parameter named Element hides the helper, hence the calls through ::Element. Each listed
// state returns at once; tbPushButtonNormal breaks to the fallback below, which also serves any
// value not listed.
TThemedElementDetails TCustomStyleServices::GetElementDetails(TThemedButton Element) const {
  using D = TThemedElementDetails;
  const UINT push = DFCS_BUTTONPUSH, check = DFCS_BUTTONCHECK, radio = DFCS_BUTTONRADIO;
  switch (Element) {
    case tbPushButtonNormal: break;
    case tbPushButtonHot:
      return ::Element(L"BUTTON", BP_PUSHBUTTON, PBS_HOT, DFC_BUTTON, push | DFCS_HOT, D::ekPushButton, esHot);
    case tbPushButtonPressed:
      return ::Element(L"BUTTON", BP_PUSHBUTTON, PBS_PRESSED, DFC_BUTTON, push | DFCS_PUSHED, D::ekPushButton,
                       esPressed);
    case tbPushButtonDisabled:
      return ::Element(L"BUTTON", BP_PUSHBUTTON, PBS_DISABLED, DFC_BUTTON, push | DFCS_INACTIVE, D::ekPushButton,
                       esDisabled);
    case tbPushButtonDefaulted:
      // The frame-control flags are those of a plain push button; the default look comes from
      // PBS_DEFAULTED and esDefaulted.
      return ::Element(L"BUTTON", BP_PUSHBUTTON, PBS_DEFAULTED, DFC_BUTTON, push, D::ekPushButton, esDefaulted);
    case tbCheckBoxUncheckedNormal:
      return ::Element(L"BUTTON", BP_CHECKBOX, CBS_UNCHECKEDNORMAL, DFC_BUTTON, check, D::ekCheckBox);
    case tbCheckBoxUncheckedDisabled:
      return ::Element(L"BUTTON", BP_CHECKBOX, CBS_UNCHECKEDDISABLED, DFC_BUTTON, check | DFCS_INACTIVE, D::ekCheckBox,
                       esDisabled);
    case tbCheckBoxCheckedNormal:
      return ::Element(L"BUTTON", BP_CHECKBOX, CBS_CHECKEDNORMAL, DFC_BUTTON, check | DFCS_CHECKED, D::ekCheckBox,
                       esChecked);
    case tbCheckBoxCheckedDisabled:
      return ::Element(L"BUTTON", BP_CHECKBOX, CBS_CHECKEDDISABLED, DFC_BUTTON, check | DFCS_CHECKED | DFCS_INACTIVE,
                       D::ekCheckBox, esChecked | esDisabled);
    case tbRadioButtonUncheckedNormal:
      return ::Element(L"BUTTON", BP_RADIOBUTTON, RBS_UNCHECKEDNORMAL, DFC_BUTTON, radio, D::ekRadioButton);
    case tbRadioButtonUncheckedDisabled:
      return ::Element(L"BUTTON", BP_RADIOBUTTON, RBS_UNCHECKEDDISABLED, DFC_BUTTON, radio | DFCS_INACTIVE,
                       D::ekRadioButton, esDisabled);
    case tbRadioButtonCheckedNormal:
      return ::Element(L"BUTTON", BP_RADIOBUTTON, RBS_CHECKEDNORMAL, DFC_BUTTON, radio | DFCS_CHECKED, D::ekRadioButton,
                       esChecked);
    case tbRadioButtonCheckedDisabled:
      return ::Element(L"BUTTON", BP_RADIOBUTTON, RBS_CHECKEDDISABLED, DFC_BUTTON, radio | DFCS_CHECKED | DFCS_INACTIVE,
                       D::ekRadioButton, esChecked | esDisabled);
    case tbGroupBoxNormal: return ::Element(L"BUTTON", BP_GROUPBOX, GBS_NORMAL, 0, 0, D::ekGroupBox);
    case tbGroupBoxDisabled: return ::Element(L"BUTTON", BP_GROUPBOX, GBS_DISABLED, 0, 0, D::ekGroupBox, esDisabled);
  }
  return ::Element(L"BUTTON", BP_PUSHBUTTON, PBS_NORMAL, DFC_BUTTON, push, D::ekPushButton);
}

TThemedElementDetails TCustomStyleServices::GetElementDetails(TThemedToolBar Element) const {
  using D = TThemedElementDetails;
  // Every toolbar state uses a flat push frame control. In the dark drawing, a tool button that is
  // neither hot nor pressed shows only its background.
  const UINT flat = DFCS_BUTTONPUSH | DFCS_FLAT;
  switch (Element) {
    case ttbButtonNormal: break;
    case ttbButtonHot: return ::Element(L"TOOLBAR", TP_BUTTON, TS_HOT, DFC_BUTTON, flat, D::ekToolButton, esHot);
    case ttbButtonPressed:
      return ::Element(L"TOOLBAR", TP_BUTTON, TS_PRESSED, DFC_BUTTON, flat | DFCS_PUSHED, D::ekToolButton, esPressed);
    case ttbButtonDisabled:
      return ::Element(L"TOOLBAR", TP_BUTTON, TS_DISABLED, DFC_BUTTON, flat | DFCS_INACTIVE, D::ekToolButton,
                       esDisabled);
  }
  return ::Element(L"TOOLBAR", TP_BUTTON, TS_NORMAL, DFC_BUTTON, flat, D::ekToolButton);
}

void TCustomStyleServices::DrawElement(HWND Wnd, HDC DC, const TThemedElementDetails& Details, const RECT& Rect) const {
  if (FSystem) {
    // Only Details.Part is passed on; the kind and the booleans serve the dark drawing alone.
    DrawThemePart(Wnd, DC, Details.Part, Rect);
  } else {
    DrawDarkElement(*this, DC, Details, Rect);
  }
}

RECT TCustomStyleServices::GetElementContentRect(HWND Wnd, HDC DC, const TThemedElementDetails& Details,
                                                 const RECT& Rect) const {
  if (FSystem) return ThemePartContentRect(Wnd, DC, Details.Part, Rect);
  RECT content = Rect;
  // The dark style's content area is the rectangle shrunk by 3 pixels on every side, so 100 by 24
  // becomes 94 by 18.
  InflateRect(&content, -3, -3);
  return content;
}

void TCustomStyleServices::DrawParentBackground(HWND Wnd, HDC DC, const RECT& Rect) const {
  if (FSystem) {
    // Copied because DrawThemeParentBackground takes a pointer to a non-const RECT.
    RECT rc = Rect;
    DrawThemeParentBackground(Wnd, DC, &rc);
    return;
  }
  // The dark button face, RGB(43, 43, 43), is also the dark panel colour.
  FillSolid(DC, Rect, GetSystemColor(clBtnFace));
}

// --- TStyleManager ----------------------------------------------------------

std::vector<std::wstring> TStyleManager::StyleNames() { return {kWindowsPalette.Name, kDarkPalette.Name}; }

// Names are compared ordinally and ignoring case, so "windows10 dark" selects the dark style.
bool TStyleManager::TrySetStyle(const std::wstring& Name, bool ShowErrorDialog) {
  const TCustomStyleServices* style = nullptr;
  for (const TCustomStyleServices* candidate : {&kWindowsStyle, &kDarkStyle})
    if (CompareStringOrdinal(Name.c_str(), -1, candidate->Name().c_str(), -1, TRUE) == CSTR_EQUAL) style = candidate;
  if (!style) {
    if (ShowErrorDialog) Application.ShowException(Format(_(L"The style \"%s\" is not known."), {Name}));
    return false;
  }
  // Choosing the active style again repaints nothing.
  if (style == GActiveStyle) return true;
  // Set before restyling, because ApplyToWindow asks StyleServices which look to apply.
  GActiveStyle = style;
  for (TForm* form : Application.Forms()) {
    StyleHooks::ApplyToWindow(form->Handle());
    // Erases and repaints every child and the non-client frame, so no part keeps the old colours.
    RedrawWindow(form->Handle(), nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  }
  return true;
}

// --- StyleHooks -------------------------------------------------------------

namespace StyleHooks {

// A brush is created on the first use of its colour and never deleted, so callers must not delete
// it. operator[] first adds a null entry; if CreateSolidBrush fails, the entry stays null and
// creation is tried again on the next call.
HBRUSH SolidBrush(TColor Color) {
  // A style has a handful of colours; the brushes live as long as the process.
  static std::map<COLORREF, HBRUSH> brushes;
  const COLORREF color = ToColorRef(Color);
  HBRUSH& brush = brushes[color];
  if (!brush) brush = CreateSolidBrush(color);
  return brush;
}

// Under Windows' own look this returns null and leaves the message to default handling. Edit and
// list box messages get window colours, and every other control gets button colours. The DC's text
// and background colours are set to match the returned brush, so text drawn over an opaque
// background matches the fill.
HBRUSH ControlColors(UINT Msg, HDC DC) {
  const TCustomStyleServices& style = StyleServices();
  if (style.IsSystemStyle()) return nullptr;
  TColor text = clBtnText, background = clBtnFace;
  if (Msg == WM_CTLCOLOREDIT || Msg == WM_CTLCOLORLISTBOX) {
    text = clWindowText;
    background = clWindow;
  }
  SetTextColor(DC, ToColorRef(style.GetSystemColor(text)));
  SetBkColor(DC, ToColorRef(style.GetSystemColor(background)));
  return SolidBrush(style.GetSystemColor(background));
}

void PaintRestyled(HWND Wnd, HDC DC, const std::function<void(HDC)>& Paint) {
  const TCustomStyleServices& style = StyleServices();
  RECT rc{};
  GetClientRect(Wnd, &rc);
  const int width = rc.right - rc.left, height = rc.bottom - rc.top;
  // Under Windows' look, or with a client area that has no pixels, the control paints itself
  // directly.
  if (style.IsSystemStyle() || width <= 0 || height <= 0) {
    Paint(DC);
    return;
  }
  BITMAPINFO info{};
  // A negative height makes the DIB top-down, so pixel i lies in row i / width and column i %
  // width.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const TGdiObject<HBITMAP> bitmap(CreateDIBSection(DC, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  const HDC memory = bitmap.Get() ? CreateCompatibleDC(DC) : nullptr;
  if (!memory) {  // no memory for the bitmap: the control's own colours
    Paint(DC);
    return;
  }
  const HGDIOBJ old = SelectObject(memory, bitmap.Get());
  Paint(memory);
  // GDI may batch its drawing, so it is flushed before the bits are read directly.
  GdiFlush();
  const COLORREF text = ToColorRef(style.GetSystemColor(clWindowText));
  const COLORREF back = ToColorRef(style.GetSystemColor(clWindow));
  // Light 255 gives the background colour and light 0 the text colour. With background 25 and text
  // 240, a mid grey of light 128 becomes (25 * 128 + 240 * 127) / 255 = 132.
  const auto channel = [](unsigned Light, BYTE Back, BYTE Text) { return (Back * Light + Text * (255 - Light)) / 255; };
  auto* pixel = static_cast<uint32_t*>(bits);
  for (size_t i = 0, count = static_cast<size_t>(width) * static_cast<size_t>(height); i < count; ++i) {
    const unsigned r = (pixel[i] >> 16) & 0xFF, g = (pixel[i] >> 8) & 0xFF, b = pixel[i] & 0xFF;
    // Pixels whose channels spread more than 48 apart are left as drawn, so the highlight blue
    // RGB(0, 103, 192) keeps its colour while greys, white and black are remapped.
    if (std::max({r, g, b}) - std::min({r, g, b}) > 48) continue;  // a colour of its own
    // The weights sum to 256, so the shift divides by that sum and pure white stays at 255.
    const unsigned light = (r * 77 + g * 151 + b * 28) >> 8;
    pixel[i] = (channel(light, GetRValue(back), GetRValue(text)) << 16) |
               (channel(light, GetGValue(back), GetGValue(text)) << 8) |
               channel(light, GetBValue(back), GetBValue(text));
  }
  // Copies the recoloured picture to the target DC; the bitmap is then selected out before the
  // memory DC is deleted.
  BitBlt(DC, 0, 0, width, height, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

namespace {

// 32 characters hold either class name compared here; a longer name is cut off and never matches.
BOOL CALLBACK ApplyToChild(HWND Wnd, LPARAM Dark) {
  wchar_t className[32]{};
  GetClassNameW(Wnd, className, 32);
  // Edits and combo boxes have a dark look of their own in Windows' themes.
  const bool field = CompareStringOrdinal(className, -1, L"Edit", -1, TRUE) == CSTR_EQUAL ||
                     CompareStringOrdinal(className, -1, L"ComboBox", -1, TRUE) == CSTR_EQUAL;
  if (Dark) {
    // Edits and combo boxes take DarkMode_CFD and all other controls DarkMode_Explorer; null names
    // restore the window's default theme.
    SetWindowTheme(Wnd, field ? L"DarkMode_CFD" : L"DarkMode_Explorer", nullptr);
  } else {
    SetWindowTheme(Wnd, nullptr, nullptr);
  }
  // TRUE continues the enumeration, which covers all descendants, not only direct children.
  return TRUE;
}

}  // namespace

void ApplyToWindow(HWND Form) {
  if (!Form) return;
  // FALSE under Windows' own look, so switching back also clears the dark title bar and the
  // children's dark themes.
  const BOOL dark = StyleServices().IsSystemStyle() ? FALSE : TRUE;
  if (FAILED(DwmSetWindowAttribute(Form, kUseImmersiveDarkMode, &dark, sizeof(dark))))
    DwmSetWindowAttribute(Form, kUseImmersiveDarkModeBefore20H1, &dark, sizeof(dark));
  // The flag reaches every child through ApplyToChild's LPARAM.
  EnumChildWindows(Form, ApplyToChild, dark);
}

}  // namespace StyleHooks
