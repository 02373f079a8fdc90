/*
 * An owner-drawn push button and a self-painted speed button share one caption-and-glyph painter.
 * Each control works out its state and draws its frame. DrawGlyph then hands the image list and
 * index to TButtonDraw, which measures the caption, places glyph and text with CalcButtonLayout,
 * and paints them. The push button paints through the style hook under a custom style, through the
 * theme when themes are enabled, and in classic style otherwise. It tracks hover with
 * TrackMouseEvent and moves the default look to whichever button has focus on its form. The speed
 * button drives FState, FDown and FDragging from mouse messages under capture. Grouped siblings
 * release each other through TellGroup.
 */
#include "ui/LmButtons.h"

#include <cstdint>

#include "platform/Forms.h"

namespace {

// Binds a canvas to a device context for one drawing and unbinds it again,
// so that it never holds a context it does not own.
class TCanvasBinding {
public:
  TCanvasBinding(TCanvas& Canvas, HDC DC) : FCanvas(Canvas) { FCanvas.SetHandle(DC); }
  ~TCanvasBinding() { FCanvas.SetHandle(nullptr); }
  TCanvasBinding(const TCanvasBinding&) = delete;
  TCanvasBinding& operator=(const TCanvasBinding&) = delete;

private:
  TCanvas& FCanvas;
};

// The component of a point or size along an axis.
LONG& Along(POINT& Point, bool X) { return X ? Point.x : Point.y; }
// The POINT form returns a reference so callers can assign the component; the SIZE form only reads
// one.
LONG Along(SIZE Size, bool X) { return X ? Size.cx : Size.cy; }

// Every button of our kind on the form, depth first.
template <typename F>
void ForEachLmButton(TWinControl& Parent, const F& Action) {
  for (int i = 0; i < Parent.ControlCount(); ++i) {
    TControl* control = Parent.Controls(i);
    // The two checks are independent, so a button that is also a container is acted on and then
    // searched.
    if (auto* button = dynamic_cast<TLmButton*>(control)) Action(*button);
    if (auto* container = dynamic_cast<TWinControl*>(control)) ForEachLmButton(*container, Action);
  }
}

}  // namespace

// --- Layout -----------------------------------------------------------------

TButtonGlyphLayout CalcButtonLayout(const RECT& Client, POINT Offset, SIZE GlyphSize, SIZE TextSize,
                                    TButtonLayout Layout, int Margin, int Spacing, UINT BiDiFlags) {
  // Right-to-left text mirrors the left and right layouts; top and bottom layouts stay as they
  // are.
  if (BiDiFlags & DT_RIGHT) {
    if (Layout == blGlyphLeft) {
      Layout = blGlyphRight;
    } else if (Layout == blGlyphRight) {
      Layout = blGlyphLeft;
    }
  }
  const SIZE clientSize{Client.right - Client.left, Client.bottom - Client.top};
  const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
  POINT glyphPos{0, 0}, textPos{0, 0};

  // Across the layout axis both are centred.
  const bool across = !horizontal;
  // Adding 1 before halving rounds an odd leftover up. In a 24-pixel client, a 16-pixel glyph sits
  // at (24 - 16 + 1) / 2 = 4 and 13-pixel text at 6.
  Along(glyphPos, across) = (Along(clientSize, across) - Along(GlyphSize, across) + 1) / 2;
  Along(textPos, across) = (Along(clientSize, across) - Along(TextSize, across) + 1) / 2;

  // Without a caption or a glyph there is no gap to leave. Only the widths are checked.
  if (TextSize.cx == 0 || GlyphSize.cx == 0) Spacing = 0;
  const LONG client = Along(clientSize, horizontal), glyph = Along(GlyphSize, horizontal),
             text = Along(TextSize, horizontal);
  // A Margin of -1 centres the pair. Client 100, glyph 16, text 40 and Spacing 4 give Margin (100
  // - 60 + 1) / 2 = 20. With a negative Spacing, the three gaps become equal: (100 - 56) / 3 = 14
  // each.
  if (Margin == -1) {
    if (Spacing < 0) {
      Margin = static_cast<int>((client - (glyph + text)) / 3);
      Spacing = Margin;
    } else {
      Margin = static_cast<int>((client - (glyph + Spacing + text) + 1) / 2);
    }
  } else if (Spacing < 0) {
    // A fixed Margin with a negative Spacing centres the text in what is left. Margin 4 gives
    // Spacing (100 - 20 - 40) / 2 = 20.
    Spacing = static_cast<int>((client - (Margin + glyph) - text) / 2);
  }

  switch (Layout) {
    case blGlyphLeft:
      glyphPos.x = Margin;
      textPos.x = glyphPos.x + GlyphSize.cx + Spacing;
      break;
    case blGlyphRight:
      // A glyph on the right or bottom is measured back from the far edge, and the text goes
      // before it.
      glyphPos.x = clientSize.cx - Margin - GlyphSize.cx;
      textPos.x = glyphPos.x - Spacing - TextSize.cx;
      break;
    case blGlyphTop:
      glyphPos.y = Margin;
      textPos.y = glyphPos.y + GlyphSize.cy + Spacing;
      break;
    case blGlyphBottom:
      glyphPos.y = clientSize.cy - Margin - GlyphSize.cy;
      textPos.y = glyphPos.y - Spacing - TextSize.cy;
      break;
  }

  // Positions so far are relative to the client's corner. They are shifted by the client origin
  // and by Offset, which callers use to nudge a pressed face.
  const int dx = Client.left + Offset.x, dy = Client.top + Offset.y;
  TButtonGlyphLayout result{};
  result.GlyphPos = {glyphPos.x + dx, glyphPos.y + dy};
  result.TextBounds = {textPos.x + dx, textPos.y + dy, textPos.x + dx + TextSize.cx, textPos.y + dy + TextSize.cy};
  return result;
}

// --- TButtonDraw ------------------------------------------------------------

TButtonGlyphLayout TButtonDraw::CalcLayout(TCanvas& Canvas, const RECT& Client, POINT Offset,
                                           const std::wstring& Caption, TButtonLayout Layout, int Margin, int Spacing,
                                           UINT BiDiFlags) {
  // With no image list the glyph size is zero, so the layout treats the button as text only.
  FGlyphSize = Images ? SIZE{Images->Width(), Images->Height()} : SIZE{0, 0};
  SIZE textSize{0, 0};
  if (!Caption.empty()) {
    // The flags from Paint can include DT_WORDBREAK. Then the caption wraps at the client width,
    // and the measured height grows with the lines.
    RECT bounds{0, 0, Client.right - Client.left, 0};
    Canvas.TextRect(bounds, Caption, DT_CALCRECT | BiDiFlags);
    textSize = {bounds.right - bounds.left, bounds.bottom - bounds.top};
  }
  return CalcButtonLayout(Client, Offset, FGlyphSize, textSize, Layout, Margin, Spacing, BiDiFlags);
}

RECT TButtonDraw::Draw(TCanvas& Canvas, const RECT& Client, POINT Offset, const std::wstring& Caption,
                       TButtonLayout Layout, int Margin, int Spacing, TButtonState State, UINT BiDiFlags) {
  const TButtonGlyphLayout layout = CalcLayout(Canvas, Client, Offset, Caption, Layout, Margin, Spacing, BiDiFlags);
  if (Images) Images->Draw(Canvas.Handle(), layout.GlyphPos.x, layout.GlyphPos.y, ImageIndex, State != bsDisabled);
  // A button with no caption returns the empty text rectangle at the computed text position.
  if (Caption.empty()) return layout.TextBounds;

  const UINT flags = DT_CENTER | DT_VCENTER | DT_NOCLIP | BiDiFlags;
  // The brush style is saved and restored, so drawing transparent text leaves the caller's canvas
  // unchanged.
  const TBrushStyle brushStyle = Canvas.Brush.Style();
  Canvas.Brush.SetStyle(bsClear);
  if (!Themed) {
    if (State == bsDisabled) {
      // Engraved: a light copy one pixel lower right under a shadowed one.
      RECT raised = layout.TextBounds;
      OffsetRect(&raised, 1, 1);
      DrawCaption(Canvas, raised, Caption, clBtnHighlight, flags);
      DrawCaption(Canvas, layout.TextBounds, Caption, clBtnShadow, flags);
    } else {
      DrawCaption(Canvas, layout.TextBounds, Caption, Canvas.Font.Color(), flags);
    }
  } else {
    TColor color = Canvas.Font.Color();
    const TCustomStyleServices& style = StyleServices();
    // The style's text colour is used for disabled buttons, and under a custom style when
    // StyleFontColor is set. If the style has no colour, the font colour stays.
    if (State == bsDisabled || (!style.IsSystemStyle() && StyleFontColor)) {
      TColor styleColor = clNone;
      if (style.GetElementColor(Details, ecTextColor, styleColor) && styleColor != clNone) color = styleColor;
    }
    DrawCaption(Canvas, layout.TextBounds, Caption, color, flags);
  }
  Canvas.Brush.SetStyle(brushStyle);
  return layout.TextBounds;
}

void TButtonDraw::DrawCaption(TCanvas& Canvas, const RECT& Bounds, const std::wstring& Caption, TColor Color,
                              UINT Flags) {
  const TColor fontColor = Canvas.Font.Color();
  Canvas.Font.SetColor(Color);
  // TextRect works on a copy of the bounds. The font colour is restored so later drawing is
  // unaffected.
  RECT rc = Bounds;
  Canvas.TextRect(rc, Caption, Flags);
  Canvas.Font.SetColor(fontColor);
}

// --- TButtonGlyph ----------------------------------------------------------

TButtonGlyph::TButtonGlyph() {
  // Any change in the linked image list repaints the button.
  FImageChangeLink.OnChange = [this] { GlyphChanged(); };
  FCanvas.Font.SetColor(clBtnText);
}

void TButtonGlyph::SetCaptionFont(HFONT Font) {
  // AssignHandle would replace the colour along with the font, so the colour is kept across it.
  const TColor color = FCanvas.Font.Color();
  FCanvas.Font.AssignHandle(Font);
  FCanvas.Font.SetColor(color);
}

void TButtonGlyph::SetImages(TSVGIconImageList* Value) {
  FImageChangeLink.SetImages(Value);
  GlyphChanged();
}

void TButtonGlyph::SetImageIndex(int Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  GlyphChanged();
}

void TButtonGlyph::SetLayout(TButtonLayout Value) {
  if (Value == FLayout) return;
  FLayout = Value;
  GlyphChanged();
}

void TButtonGlyph::SetMargin(int Value) {
  // Values below -1 are ignored; -1 asks CalcButtonLayout to centre.
  if (Value == FMargin || Value < -1) return;
  FMargin = Value;
  GlyphChanged();
}

void TButtonGlyph::SetSpacing(int Value) {
  if (Value == FSpacing) return;
  FSpacing = Value;
  GlyphChanged();
}

RECT TButtonGlyph::DrawGlyph(TCanvas& Canvas, const RECT& Client, POINT Offset, const std::wstring& Caption,
                             TButtonState State, UINT BiDiFlags) {
  // A list that has gone since has cleared the link; the painter must not keep it.
  FButtonDraw.Images = FImageChangeLink.Images();
  FButtonDraw.ImageIndex = FImageIndex;
  return FButtonDraw.Draw(Canvas, Client, Offset, Caption, FLayout, FMargin, FSpacing, State, BiDiFlags);
}

// --- TLmButton --------------------------------------------------------------

TLmButton::TLmButton(TWinControl* AParent, const TCreateArgs& Args) : TButton(AParent, Args, BS_OWNERDRAW) {
  // The canvas starts with the font the window itself uses.
  SetCaptionFont(reinterpret_cast<HFONT>(SendMessageW(FHandle, WM_GETFONT, 0, 0)));
}

void TLmButton::SetWordWrap(bool Value) {
  FWordWrap = Value;
  Invalidate();
}

void TLmButton::SetBiDiMode(TBiDiMode Value) {
  FBiDiMode = Value;
  Invalidate();
}

void TLmButton::SetStyleElements(TStyleElements Value) {
  FStyleElements = Value;
  Invalidate();
}

// DT_RIGHT here also makes CalcButtonLayout swap left and right glyph layouts.
UINT TLmButton::DrawTextBiDiModeFlags() const { return FBiDiMode == bdRightToLeft ? DT_RIGHT | DT_RTLREADING : 0; }

void TLmButton::SetButtonStyle(bool ADefault) {
  if (ADefault == FDefaultLook) return;
  FDefaultLook = ADefault;
  Invalidate();
}

void TLmButton::FontChanged(HFONT Font) {
  TButton::FontChanged(Font);
  SetCaptionFont(Font);
  Invalidate();
}

// When focus lands on any TButton, only the focused button shows the default look. When focus goes
// elsewhere, each button's Default setting decides. So tabbing from OK to an edit gives OK its
// default look back.
void TLmButton::UpdateDefaultLooks(HWND Focus) {
  TForm* form = ParentForm();
  if (!form) return;
  const bool onButton = dynamic_cast<TButton*>(FromHandle(Focus)) != nullptr;
  ForEachLmButton(*form, [&](TLmButton& Button) {
    Button.SetButtonStyle(onButton ? Button.Handle() == Focus : Button.Default());
  });
}

void TLmButton::MouseLeft() {
  // The guard keeps each OnMouseLeave paired with an earlier enter.
  if (!FMouseInside) return;
  FMouseInside = false;
  Invalidate();
  if (OnMouseLeave) OnMouseLeave(this);
}

LRESULT TLmButton::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case BM_SETSTYLE:
      // TButton asks for the default look this way; the button stays owner-drawn.
      SetButtonStyle((WParam & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
      // The style type bits are replaced by BS_OWNERDRAW, so a default-look request never turns
      // the button into a system-drawn one.
      return TButton::WndProc(Msg, (WParam & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_OWNERDRAW, LParam);
    case WM_LBUTTONDBLCLK:
      // Windows makes the second click of a double click a notification of
      // its own; a fast second click presses the button again instead.
      return TButton::WndProc(WM_LBUTTONDOWN, WParam, LParam);
    case WM_ERASEBKGND:
      return 1;  // WM_DRAWITEM paints every pixel
    case WM_SETFOCUS:
      // The new focus is this window itself.
      UpdateDefaultLooks(FHandle);
      break;
    case WM_KILLFOCUS:
      // For WM_KILLFOCUS, WParam is the window gaining focus; it may be null.
      UpdateDefaultLooks(reinterpret_cast<HWND>(WParam));
      break;
    case WM_ENABLE: {
      const LRESULT result = TButton::WndProc(Msg, WParam, LParam);
      // Disabling ends the hover state, so the button is not left drawn hot and OnMouseLeave still
      // fires.
      if (!WParam) MouseLeft();
      Invalidate();
      return result;
    }
    case WM_MOUSEMOVE:
      if (!FMouseInside) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, FHandle, 0};
        // FMouseInside is set only when Windows accepted the leave request, so a WM_MOUSELEAVE is
        // due to clear it.
        if (TrackMouseEvent(&track)) {
          FMouseInside = true;
          Invalidate();
          if (OnMouseEnter) OnMouseEnter(this);
        }
      }
      break;
    case WM_MOUSELEAVE:
      MouseLeft();
      break;
    default:
      break;
  }
  return TButton::WndProc(Msg, WParam, LParam);
}

bool TLmButton::MeasureItem(MEASUREITEMSTRUCT& Item) {
  Item.itemWidth = static_cast<UINT>(Width());
  Item.itemHeight = static_cast<UINT>(Height());
  return true;
}

bool TLmButton::DrawItem(DRAWITEMSTRUCT& Item) {
  // Other control types are reported as not handled.
  if (Item.CtlType != ODT_BUTTON) return false;
  // An empty rectangle makes the buffer draw straight to the target.
  TDoubleBuffer buffer(Item.hDC, FDoubleBuffered ? Item.rcItem : RECT{});
  Paint(buffer.DC(), Item.rcItem, Item.itemState);
  return true;
}

void TLmButton::Paint(HDC DC, const RECT& Rect, UINT ItemState) {
  TCanvasBinding binding(FCanvas, DC);
  // Disabled wins over pressed, and pressed wins over up.
  const TButtonState state = !Enabled() ? bsDisabled : (ItemState & ODS_SELECTED) ? bsDown : bsUp;
  UINT flags = DrawTextBiDiModeFlags();
  if (FWordWrap) flags |= DT_WORDBREAK;
  // Windows hides the mnemonics' underlines until the keyboard is used.
  if (ItemState & ODS_NOACCEL) flags |= DT_HIDEPREFIX;
  FButtonDraw.StyleFontColor = (FStyleElements & seFont) != 0;

  const TCustomStyleServices& style = StyleServices();
  // A custom style goes through the style hook, system themes through PaintThemed, and everything
  // else through PaintClassic.
  if (!style.IsSystemStyle()) {
    TLmButtonStyleHook(*this).DrawButton(FCanvas, Rect, ItemState);
  } else if (style.Enabled()) {
    PaintThemed(Rect, ItemState, state, flags);
  } else {
    PaintClassic(Rect, ItemState, state, flags);
  }
}

void TLmButton::PaintThemed(const RECT& Rect, UINT ItemState, TButtonState State, UINT Flags) {
  const TCustomStyleServices& style = StyleServices();
  const bool focused = (ItemState & ODS_FOCUS) != 0;
  // The first state that holds wins: disabled, pressed, hot, then default or focused.
  TThemedButton element = tbPushButtonNormal;
  if (State == bsDisabled) {
    element = tbPushButtonDisabled;
  } else if (State == bsDown) {
    element = tbPushButtonPressed;
  } else if (FMouseInside) {
    element = tbPushButtonHot;
  } else if (FDefaultLook || focused) {
    element = tbPushButtonDefaulted;
  }
  const TThemedElementDetails details = style.GetElementDetails(element);
  const HDC dc = FCanvas.Handle();
  // The parent's background goes down first, so the parts of the element that the theme leaves
  // transparent show the parent.
  style.DrawParentBackground(FHandle, dc, Rect);
  style.DrawElement(FHandle, dc, details, Rect);
  // Glyph and caption are laid out inside the theme's content rectangle, not over the frame.
  const RECT content = style.GetElementContentRect(FHandle, dc, details, Rect);

  FButtonDraw.Details = details;
  FButtonDraw.Themed = style.Enabled();
  DrawGlyph(FCanvas, content, {0, 0}, Caption(), State, Flags);

  if (FDefaultLook && focused && style.IsSystemStyle()) {
    FCanvas.Pen.SetColor(clWindowFrame);
    FCanvas.Brush.SetColor(clBtnFace);
    FCanvas.DrawFocusRect(content);
  }
}

void TLmButton::PaintClassic(const RECT& Rect, UINT ItemState, TButtonState State, UINT Flags) {
  const bool pressed = (ItemState & ODS_SELECTED) != 0, focused = (ItemState & ODS_FOCUS) != 0;
  const HDC dc = FCanvas.Handle();
  RECT rc = Rect;
  // Each layer drawn below shrinks rc. The black default frame takes one pixel; the pressed
  // rectangle, or DFCS_ADJUSTRECT, takes the frame's width.
  UINT frame = DFCS_BUTTONPUSH | DFCS_ADJUSTRECT;
  if (pressed) frame |= DFCS_PUSHED;
  if (ItemState & ODS_DISABLED) frame |= DFCS_INACTIVE;

  if (FDefaultLook || focused) {
    FCanvas.Pen.SetColor(clWindowFrame);
    FCanvas.Pen.SetWidth(1);
    FCanvas.Brush.SetStyle(bsClear);
    FCanvas.Rectangle(rc);
    InflateRect(&rc, -1, -1);
  }
  if (pressed) {
    FCanvas.Pen.SetColor(clBtnShadow);
    FCanvas.Pen.SetWidth(1);
    FCanvas.Brush.SetColor(clBtnFace);
    FCanvas.Rectangle(rc);
    InflateRect(&rc, -1, -1);
  } else {
    DrawFrameControl(dc, &rc, DFC_BUTTON, frame);
  }
  if (FDefaultLook) {
    // With the default look, the caption area is the outer rectangle inset by one pixel, not what
    // the frame left.
    rc = Rect;
    InflateRect(&rc, -1, -1);
  }
  // A pressed caption moves one pixel right and down.
  if (pressed) OffsetRect(&rc, 1, 1);

  FButtonDraw.Themed = StyleServices().Enabled();
  DrawGlyph(FCanvas, rc, {0, 0}, Caption(), State, Flags);

  if (FDefaultLook && focused) {
    RECT focus = Rect;
    // The focus rectangle sits four pixels inside the button's edge.
    InflateRect(&focus, -4, -4);
    FCanvas.Pen.SetColor(clWindowFrame);
    FCanvas.Brush.SetColor(clBtnFace);
    FCanvas.DrawFocusRect(focus);
  }
}

// --- TLmButtonStyleHook -----------------------------------------------------

void TLmButtonStyleHook::DrawButton(TCanvas& Canvas, const RECT& Rect, UINT ItemState) {
  const TCustomStyleServices& style = StyleServices();
  const bool enabled = FControl.Enabled();
  const bool pressed = (ItemState & ODS_SELECTED) != 0, focused = (ItemState & ODS_FOCUS) != 0;
  // A disabled button looks disabled even when it is the Default one.
  TThemedButton element = tbPushButtonNormal;
  if (!enabled) {
    element = tbPushButtonDisabled;
  } else if (pressed) {
    element = tbPushButtonPressed;
  } else if (FControl.MouseInside()) {
    element = tbPushButtonHot;
  } else if (focused || FControl.Default()) {
    element = tbPushButtonDefaulted;
  }
  const TThemedElementDetails details = style.GetElementDetails(element);
  style.DrawElement(FControl.Handle(), Canvas.Handle(), details, Rect);

  const TButtonState state = !enabled ? bsDisabled : pressed ? bsDown : bsUp;
  UINT flags = FControl.DrawTextBiDiModeFlags();
  if (FControl.WordWrap()) flags |= DT_WORDBREAK;
  if (ItemState & ODS_NOACCEL) flags |= DT_HIDEPREFIX;
  // The hook writes straight into the control's painter, as PaintThemed does.
  TButtonDraw& painter = FControl.FButtonDraw;
  painter.Details = details;
  painter.Themed = true;
  painter.StyleFontColor = (FControl.StyleElements() & seFont) != 0;
  FControl.DrawGlyph(Canvas, Rect, {0, 0}, FControl.Caption(), state, flags);
}

// --- TLmSpeedButton ---------------------------------------------------------

namespace {

const wchar_t kSpeedButtonClass[] = L"CorvaneSpeedButton";

// The checkered face of a button that stays down: button face and highlight.
class TDownPatternBrush {
public:
  // An 8×8 checkerboard, with face and highlight chosen by the parity of x + y. Each pixel is
  // stored as 0x00RRGGBB for the 32-bit bitmap. Colours come from the active style, and both GDI
  // objects are freed with the instance.
  TDownPatternBrush() {
    const TCustomStyleServices& style = StyleServices();
    const COLORREF face = ToColorRef(style.GetSystemColor(clBtnFace));
    const COLORREF light = ToColorRef(style.GetSystemColor(clBtnHighlight));
    uint32_t bits[8 * 8];
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const COLORREF c = (x + y) % 2 ? light : face;
        bits[y * 8 + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
      }
    FBitmap.Reset(CreateBitmap(8, 8, 1, 32, bits));
    FBrush.Reset(CreatePatternBrush(FBitmap.Get()));
  }
  HBRUSH Get() const { return FBrush.Get(); }

private:
  TGdiObject<HBITMAP> FBitmap;
  TGdiObject<HBRUSH> FBrush;
};

}  // namespace

TLmSpeedButton::TLmSpeedButton(TWinControl* AParent, const TCreateArgs& Args) : TCustomPaintControl(AParent, Args) {
  // No background brush: WM_PAINT draws every pixel.
  RegisterWindowClass(kSpeedButtonClass, CS_DBLCLKS, nullptr);
  // CS_DBLCLKS in the class is what lets WM_LBUTTONDBLCLK reach WndProc.
  CreateHandle(kSpeedButtonClass, 0, 0);
  SetCaptionFont(reinterpret_cast<HFONT>(SendMessageW(FHandle, WM_GETFONT, 0, 0)));
}

void TLmSpeedButton::Click() {
  if (OnClick) OnClick(this);
}

void TLmSpeedButton::SetAllowAllUp(bool Value) {
  if (Value == FAllowAllUp) return;
  FAllowAllUp = Value;
  TellGroup();
}

void TLmSpeedButton::SetGroupIndex(int Value) {
  if (Value == FGroupIndex) return;
  FGroupIndex = Value;
  TellGroup();
}

void TLmSpeedButton::SetDown(bool Value) {
  // An ungrouped button cannot stay down, and a down button goes up only when AllowAllUp is set.
  // Worked example in group 1: A is down and B gets SetDown(true). B becomes bsExclusive,
  // TellGroup reaches A, and A goes up.
  if (FGroupIndex == 0) Value = false;
  if (Value == FDown) return;
  if (FDown && !FAllowAllUp) return;
  FDown = Value;
  if (Value) {
    // A face already in bsDown looks pressed, so only an up face needs a repaint.
    if (FState == bsUp) Invalidate();
    FState = bsExclusive;
  } else {
    FState = bsUp;
    Invalidate();
    // Going up is painted at once, not at the next WM_PAINT.
    UpdateWindow(FHandle);
  }
  if (Value) TellGroup();
}

void TLmSpeedButton::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  Invalidate();
}

void TLmSpeedButton::SetTransparent(bool Value) {
  if (Value == FTransparent) return;
  FTransparent = Value;
  Invalidate();
}

void TLmSpeedButton::SetText(const std::wstring& Value) {
  TControl::SetText(Value);
  Invalidate();
}

void TLmSpeedButton::FontChanged(HFONT Font) {
  TCustomPaintControl::FontChanged(Font);
  SetCaptionFont(Font);
  Invalidate();
}

void TLmSpeedButton::TellGroup() {
  // Only siblings under the same parent are told.
  if (FGroupIndex == 0 || !FParent) return;
  for (int i = 0; i < FParent->ControlCount(); ++i)
    if (auto* other = dynamic_cast<TLmSpeedButton*>(FParent->Controls(i)); other && other != this)
      other->GroupButtonPressed(FGroupIndex, *this);
}

void TLmSpeedButton::GroupButtonPressed(int Group, TLmSpeedButton& Sender) {
  if (Group != FGroupIndex) return;
  if (Sender.FDown && FDown) {
    FDown = false;
    FState = bsUp;
    Invalidate();
  }
  // Every member takes the sender's AllowAllUp, so the group shares one setting.
  FAllowAllUp = Sender.FAllowAllUp;
}

bool TLmSpeedButton::InsideClient(int X, int Y) const {
  RECT rc{};
  GetClientRect(FHandle, &rc);
  // The bottom edge counts as inside, the right edge does not.
  return X >= 0 && X < rc.right && Y >= 0 && Y <= rc.bottom;
}

void TLmSpeedButton::MouseDown() {
  if (!Enabled()) return;
  if (!FDown) {
    FState = bsDown;
    Invalidate();
  }
  // Capture makes the button-up arrive even when it is released outside.
  FDragging = true;
  SetCapture(FHandle);
}

void TLmSpeedButton::MouseMove(int X, int Y) {
  const bool inside = InsideClient(X, Y);
  if (FDragging) {
    // While dragging, the face follows the pointer. Moving out of an up button shows bsUp, moving
    // back in shows bsDown, and a down button stays bsExclusive.
    const TButtonState state = inside ? (FDown ? bsExclusive : bsDown) : (FDown ? bsExclusive : bsUp);
    if (state != FState) {
      FState = state;
      Invalidate();
    }
  } else if (!FMouseInside && inside) {
    // Hover starts here only for flat, enabled buttons, through UpdateTracking.
    UpdateTracking(true);
  }
}

void TLmSpeedButton::MouseUp(int X, int Y) {
  if (!FDragging) return;
  FDragging = false;
  if (GetCapture() == FHandle) ReleaseCapture();
  const bool inside = InsideClient(X, Y);
  if (FGroupIndex == 0) {
    FState = bsUp;
    FMouseInside = false;
    if (inside) Invalidate();
  } else if (inside) {
    // A grouped button released inside toggles; SetDown decides whether the toggle is allowed.
    SetDown(!FDown);
    if (FDown) UpdateWindow(FHandle);
  } else {
    // Released outside: the face shows what the button is again, never a
    // press that has ended.
    FState = FDown ? bsExclusive : bsUp;
    Invalidate();
  }
  // A click counts only when released inside, whatever the group.
  if (inside) Click();
  UpdateTracking(inside);
}

void TLmSpeedButton::UpdateTracking(bool Inside) {
  if (!FFlat || !Enabled()) return;
  if (Inside) {
    // FMouseInside is set to the opposite first, so the guards in MouseEntered and MouseLeft let
    // their effects run.
    FMouseInside = false;
    MouseEntered();
  } else {
    FMouseInside = true;
    MouseLeft();
  }
}

void TLmSpeedButton::MouseEntered() {
  // OnMouseEnter fires before the checks, even when nothing is repainted.
  if (OnMouseEnter) OnMouseEnter(this);
  // With styles enabled, the leave is always tracked; otherwise only for an idle, flat, enabled
  // button with no capture.
  if (StyleServices().Enabled() || (FFlat && !FMouseInside && Enabled() && !GetCapture())) {
    FMouseInside = true;
    // Windows tells of the leave only when asked to.
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, FHandle, 0};
    TrackMouseEvent(&track);
    if (Enabled()) Invalidate();
  }
}

void TLmSpeedButton::MouseLeft() {
  if (OnMouseLeave) OnMouseLeave(this);
  // A flat button is not returned to idle while a press is being dragged.
  if (StyleServices().Enabled() || (FFlat && FMouseInside && Enabled() && !FDragging)) {
    FMouseInside = false;
    if (Enabled()) Invalidate();
  }
}

LRESULT TLmSpeedButton::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Cast through short because captured pointer positions left of or above the client are
  // negative.
  const int x = static_cast<short>(LOWORD(LParam)), y = static_cast<short>(HIWORD(LParam));
  switch (Msg) {
    case WM_LBUTTONDOWN:
      TCustomPaintControl::WndProc(Msg, WParam, LParam);
      MouseDown();
      return 0;
    case WM_LBUTTONDBLCLK:
      // The second click of a double click presses the button as the first did.
      TCustomPaintControl::WndProc(Msg, WParam, LParam);
      MouseDown();
      // OnDblClick fires only for a button left down by the press.
      if (FDown && OnDblClick) OnDblClick(this);
      return 0;
    case WM_MOUSEMOVE:
      TCustomPaintControl::WndProc(Msg, WParam, LParam);
      MouseMove(x, y);
      return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      TCustomPaintControl::WndProc(Msg, WParam, LParam);
      MouseUp(x, y);
      return 0;
    case WM_CAPTURECHANGED:
      // Capture taken away (a menu, another window): the press ends without a click.
      if (FDragging && reinterpret_cast<HWND>(LParam) != FHandle) {
        FDragging = false;
        FState = FDown ? bsExclusive : bsUp;
        Invalidate();
      }
      break;
    case WM_MOUSELEAVE:
      MouseLeft();
      return 0;
    case WM_ENABLE: {
      const LRESULT result = TCustomPaintControl::WndProc(Msg, WParam, LParam);
      POINT cursor{};
      GetCursorPos(&cursor);
      // Enabling or disabling rechecks hover against the real cursor position, then repaints at
      // once.
      UpdateTracking(WindowFromPoint(cursor) == FHandle);
      Invalidate();
      UpdateWindow(FHandle);
      return result;
    }
    case WM_GETDLGCODE:
      // A mnemonic in the caption clicks the button (IsDialogMessage sends BM_CLICK).
      return DLGC_BUTTON;
    case BM_CLICK:
      if (Enabled() && IsWindowVisible(FHandle)) Click();
      return 0;
    case WM_MOUSEACTIVATE:
      // A click on a tool button leaves the focus where it is.
      return MA_NOACTIVATE;
    default:
      break;
  }
  return TCustomPaintControl::WndProc(Msg, WParam, LParam);
}

void TLmSpeedButton::Paint(HDC DC) {
  RECT client{};
  GetClientRect(FHandle, &client);
  TDoubleBuffer buffer(DC, client);
  TCanvasBinding binding(FCanvas, buffer.DC());
  // FState follows the enabled state. Disabling cancels a drag; re-enabling shows bsExclusive for
  // a down grouped button and bsUp otherwise.
  if (!Enabled()) {
    FState = bsDisabled;
    FDragging = false;
  } else if (FState == bsDisabled) {
    FState = FDown && FGroupIndex != 0 ? bsExclusive : bsUp;
  }
  FButtonDraw.StyleFontColor = true;
  // No word wrap or right-to-left flags are used for speed buttons.
  const UINT flags = 0;
  if (StyleServices().Enabled()) {
    PaintThemed(client, flags);
  } else {
    PaintClassic(client, flags);
  }
}

void TLmSpeedButton::PaintThemed(RECT Rect, UINT Flags) {
  const TCustomStyleServices& style = StyleServices();
  const HDC dc = FCanvas.Handle();
  if (FTransparent) {
    style.DrawParentBackground(FHandle, dc, Rect);
  } else {
    FillRect(dc, &Rect, StyleHooks::SolidBrush(clBtnFace));
  }
  const bool pressed = FState == bsDown || FState == bsExclusive;
  const bool custom = !style.IsSystemStyle();
  TThemedElementDetails details{};
  // Flat buttons, and every button under a custom style, are drawn as toolbar parts.
  const bool toolButton = FFlat || custom;
  if (!toolButton) {
    details = style.GetElementDetails(FState == bsDisabled ? tbPushButtonDisabled
                                      : pressed            ? tbPushButtonPressed
                                      : FMouseInside       ? tbPushButtonHot
                                                           : tbPushButtonNormal);
    style.DrawElement(FHandle, dc, details, Rect);
  } else {
    details = style.GetElementDetails(FState == bsDisabled ? ttbButtonDisabled
                                      : pressed            ? ttbButtonPressed
                                      : FMouseInside       ? ttbButtonHot
                                                           : ttbButtonNormal);
    // Under a custom style, a flat button at rest draws no element, only the background.
    if (!custom || !FFlat || pressed || FMouseInside) style.DrawElement(FHandle, dc, details, Rect);
  }
  const RECT content = style.GetElementContentRect(FHandle, dc, details, Rect);
  // A disabled tool button under the system theme takes its caption colour from the disabled
  // push-button part.
  if (toolButton && !custom && FState == bsDisabled) details = style.GetElementDetails(tbPushButtonDisabled);
  POINT offset{0, 0};
  // A pressed flat button's face shifts one pixel to the right.
  if (pressed && FFlat) offset = {1, 0};
  FButtonDraw.Details = details;
  FButtonDraw.Themed = true;
  DrawGlyph(FCanvas, content, offset, Caption(), FState, Flags);
}

void TLmSpeedButton::PaintClassic(RECT Rect, UINT Flags) {
  const HDC dc = FCanvas.Handle();
  const bool pressed = FState == bsDown || FState == bsExclusive;
  if (!FFlat) {
    FillRect(dc, &Rect, StyleHooks::SolidBrush(clBtnFace));
    DrawFrameControl(dc, &Rect, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_ADJUSTRECT | (pressed ? DFCS_PUSHED : 0));
  } else {
    if (FTransparent) {
      StyleServices().DrawParentBackground(FHandle, dc, Rect);
    } else {
      FillRect(dc, &Rect, StyleHooks::SolidBrush(clBtnFace));
    }
    // A flat button shows an edge only when pressed or hovered. BF_MIDDLE also fills the inside
    // unless the button is transparent.
    if (pressed || (FMouseInside && FState != bsDisabled)) {
      RECT edge = Rect;
      DrawEdge(dc, &edge, pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, FTransparent ? BF_RECT : BF_RECT | BF_MIDDLE);
    }
    InflateRect(&Rect, -1, -1);
  }
  POINT offset{0, 0};
  if (pressed) {
    // A button that stays down gets the checkered face, except a flat one under the pointer.
    if (FState == bsExclusive && (!FFlat || !FMouseInside)) {
      const TDownPatternBrush pattern;
      FillRect(dc, &Rect, pattern.Get());
    }
    offset = {1, 1};
  }
  FButtonDraw.Themed = false;
  DrawGlyph(FCanvas, Rect, offset, Caption(), FState, Flags);
}

// --- A dialog's buttons ---------------------------------------------------------

void SetButtonGlyphs(TSVGIconImageList& Images, std::initializer_list<std::pair<TLmButton*, int>> Buttons) {
  // Every listed button draws its glyph from the same image list, to the left of its caption.
  for (const auto& [button, glyph] : Buttons) {
    button->SetImages(&Images);
    button->SetImageIndex(glyph);
    button->SetLayout(blGlyphLeft);
  }
}

void SetOkCancel(TLmButton& OK, TLmButton& Cancel) {
  // Being Default lets UpdateDefaultLooks give OK the default look whenever focus is off every
  // button.
  OK.SetDefault(true);
  OK.SetModalResult(mrOk);
  Cancel.SetCancel(true);
  Cancel.SetModalResult(mrCancel);
}
