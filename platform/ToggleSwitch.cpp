/*
 * Implements the toggle switch. Each setter stores its value and invalidates, and Paint redraws
 * the track, thumb and caption from the stored state at the current DPI. WndProc turns three
 * inputs into Toggle, which flips the state and then runs OnClick: a left button released inside
 * the client area, a first Space press, or BM_CLICK. SetState alone never runs OnClick. FPressed
 * pairs a button-up with a button-down on this control, and mouse capture keeps the release coming
 * here even when the pointer has left the control.
 */
#include "platform/ToggleSwitch.h"

#include <algorithm>

#include "platform/Gettext.h"

// Captions start as the translated "On" and "Off"; the tab stop lets the switch take the focus so
// that Space can reach it.
TToggleSwitch::TToggleSwitch(TWinControl* AParent, const TCreateArgs& Args)
    : TCustomControl(AParent, Args), FCaptionOn(_(L"On")), FCaptionOff(_(L"Off")) {
  SetTabStop(true);
}

void TToggleSwitch::SetState(TToggleSwitchState Value) {
  if (FState == Value) return;
  FState = Value;
  Invalidate();
}

void TToggleSwitch::Toggle() {
  SetState(IsOn() ? tssOff : tssOn);
  if (OnClick) OnClick(this);
}

void TToggleSwitch::SetStateCaptions(const std::wstring& On, const std::wstring& Off) {
  FCaptionOn = On;
  FCaptionOff = Off;
  Invalidate();
}

void TToggleSwitch::SetThumbColor(TColor Value) {
  FThumbColor = Value;
  Invalidate();
}

void TToggleSwitch::SetSwitchWidth(int Value) {
  // Clamped so the track keeps a positive width: 0 or -5 becomes 1.
  FSwitchWidth = std::max(Value, 1);
  Invalidate();
}

void TToggleSwitch::TranslateTexts(TTextTranslation& Translation) {
  TranslateHint(Translation);
  // Copies are handed to the translation, so the captions change only through SetStateCaptions,
  // which repaints once and only when either text was translated.
  std::wstring on = FCaptionOn, off = FCaptionOff;
  const bool changedOn = Translation.Text(on);
  const bool changedOff = Translation.Text(off);
  if (changedOn || changedOff) SetStateCaptions(on, off);
}

RECT TToggleSwitch::SwitchRect() const {
  RECT client{};
  GetClientRect(FHandle, &client);
  const int ppi = CurrentPPI();
  // A track of the text's height at most, centred, with a pixel to spare
  // for the focus frame.
  const int margin = ScaleFrom96(1, ppi);
  // At 96 ppi a client 30 high gives margin 1, height min(28, 20) = 20 and top (30 - 20) / 2 = 5,
  // so the default track spans x 1..51 and y 5..25.
  const int height = std::min<int>(client.bottom - 2 * margin, ScaleFrom96(20, ppi));
  const int top = (client.bottom - height) / 2;
  return {margin, top, margin + ScaleFrom96(FSwitchWidth, ppi), top + height};
}

void TToggleSwitch::Paint() {
  TCanvas& canvas = Canvas();
  const bool enabled = IsWindowEnabled(FHandle) != 0;
  const RECT track = SwitchRect();
  const int height = track.bottom - track.top;
  const int pen = std::max(1, ScaleFrom96(1, CurrentPPI()));
  const TColor frame = enabled ? clWindowText : clGrayText;

  // The track: filled with the highlight when on, an outline when off.
  canvas.Pen.SetColor(IsOn() && enabled ? clHighlight : frame);
  canvas.Pen.SetWidth(pen);
  canvas.Brush.SetColor(IsOn() ? (enabled ? clHighlight : clGrayText) : clWindow);
  canvas.RoundRect(track.left, track.top, track.right, track.bottom, height, height);

  // The thumb at the end of its state.
  const int gap = std::max(2, height / 5);
  // The thumb is a circle inset by gap on every side: a 20-high track gives gap max(2, 4) = 4 and
  // side 20 - 8 = 12, sitting 4 pixels from the right end when on and from the left end when off.
  const int side = height - 2 * gap;
  const int left = IsOn() ? track.right - gap - side : track.left + gap;
  TColor thumb = FThumbColor;
  // Disabled overrides any set colour; clNone picks a colour that contrasts with the track, which
  // is filled when on and window-coloured when off.
  if (!enabled)
    thumb = IsOn() ? clWindow : clGrayText;
  else if (thumb == clNone)
    thumb = IsOn() ? clHighlightText : clWindowText;
  canvas.Pen.SetColor(thumb);
  canvas.Brush.SetColor(thumb);
  canvas.Ellipse(left, track.top + gap, left + side, track.top + gap + side);

  // The caption of the state, and the focus frame around it.
  RECT text{track.right + ScaleFrom96(8, CurrentPPI()), 0, 0, 0};
  // DT_CALCRECT only measures, filling in right and bottom for the caption's size; the rectangle
  // is then centred vertically in the client and drawn by the second TextRect.
  canvas.TextRect(text, StateCaption(), DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  RECT client{};
  GetClientRect(FHandle, &client);
  const int textHeight = text.bottom - text.top;
  text.top = (client.bottom - textHeight) / 2;
  text.bottom = text.top + textHeight;
  // Cut to the client width so that DT_END_ELLIPSIS shortens a caption that would not fit.
  text.right = std::min<LONG>(text.right, client.right - 1);
  // A clear brush lets the text lie over the background; solid is restored afterward for later
  // painting.
  canvas.Brush.SetStyle(bsClear);
  canvas.Font.SetColor(enabled ? clWindowText : clGrayText);
  canvas.TextRect(text, StateCaption(), DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  canvas.Brush.SetStyle(bsSolid);
  if (GetFocus() == FHandle) {
    RECT focus = text;
    InflateRect(&focus, 2, 1);
    canvas.DrawFocusRect(focus);
  }
}

LRESULT TToggleSwitch::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    // Asks the dialog manager to pass character messages on to the control.
    case WM_GETDLGCODE: return DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      // A press only focuses, captures and marks; the flip waits for the release, so letting go
      // outside the control cancels it. A double-click is handled as a press, so the second click
      // of a quick pair still flips.
      SetFocus();
      SetCapture(FHandle);
      FPressed = true;
      return 0;
    case WM_LBUTTONUP: {
      if (!FPressed) return 0;
      FPressed = false;
      ReleaseCapture();
      RECT client{};
      GetClientRect(FHandle, &client);
      // The coordinates are signed 16-bit values: under capture, a release left of or above the
      // control gives negative values, which must stay negative to fall outside the client area.
      const POINT point{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
      if (PtInRect(&client, point)) Toggle();
      return 0;
    }
    // Losing capture elsewhere cancels the press, so a later stray button-up flips nothing; the
    // message still goes on to the base.
    case WM_CAPTURECHANGED: FPressed = false; break;
    case WM_KEYDOWN:
      // Held down, the key repeats: only the first press flips.
      if (WParam == VK_SPACE && !(LParam & (1 << 30))) Toggle();
      // Space is swallowed on its first press and on every repeat; other keys go on to the base.
      if (WParam == VK_SPACE) return 0;
      break;
    case WM_CHAR:
      // The character message for Space is swallowed too, since the key-down already acted on it.
      if (WParam == L' ') return 0;
      break;
    case BM_CLICK:
      // Clicked by a program as a button is.
      if (IsWindowEnabled(FHandle)) Toggle();
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    // Focus and enablement change how Paint draws (the focus frame, the grey colours), so each
    // forces a repaint and still reaches the base.
    case WM_ENABLE: Invalidate(); break;
    default: break;
  }
  return TCustomControl::WndProc(Msg, WParam, LParam);
}
