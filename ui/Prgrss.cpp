/*
 * Progress controls drawn by the program itself. TCustomProgress keeps an animation offset that
 * Step advances by Increment pixels. Each step is driven by the timer while the status is psOn, or
 * by every Interval + 1 calls of Nudge while it is psNudge. Every change invalidates the window.
 * Paint(HDC) draws into a memory buffer, which calls the virtual Paint(TCanvas&), so the
 * TNewProgressBar override takes over the drawing. TNewProgressBar reads the same offset in its
 * own way: it is unused by a normal bar, gives the block's distance from its starting edge when
 * running back and forth, and gives the block's right edge when running continuously. Each Paint
 * wraps the offset when it runs past its limit.
 */
#include "ui/Prgrss.h"

#include <algorithm>

#include "platform/Themes.h"
#include "ui/StyleUtils.h"

namespace {

const wchar_t kProgressClass[] = L"CorvaneProgress";

// Fills in only the sizes that Args leaves at 0, so a caller's explicit width or height wins over
// the design size.
TCreateArgs WithDesignSize(TCreateArgs Args, int Width, int Height) {
  if (Args.Width == 0) Args.Width = Width;
  if (Args.Height == 0) Args.Height = Height;
  return Args;
}

}  // namespace

// --- TCustomProgress ----------------------------------------------------------

TCustomProgress::TCustomProgress(TWinControl* AParent, const TCreateArgs& Args)
    : TCustomPaintControl(AParent, WithDesignSize(Args, 150, 14)) {
  // No background brush: the control paints every pixel.
  RegisterWindowClass(kProgressClass, 0, nullptr);
  // The window exists once the constructor returns. The timer starts disabled and calls Step on
  // every tick once a status of psOn enables it.
  CreateHandle(kProgressClass, 0, 0);
  FProgressTimer.OnTimer = [this](TTimer*) { Step(); };
}

void TCustomProgress::SetProgressStatus(TProgressStatus Value) {
  // Setting the same status again changes nothing, so Start on a control that is already psOn does
  // not re-enable a timer held by Pause. Only psOn enables the timer; psOff and psNudge both
  // disable it.
  if (Value == FProgressStatus) return;
  FProgressStatus = Value;
  FProgressTimer.SetEnabled(Value == psOn);
  // Entering psNudge restarts the count, so the first step always needs a full Interval + 1
  // nudges. With Interval 3, the fourth nudge steps and the counter goes back to 0.
  if (Value == psNudge) NudgeCounter = 0;
  Invalidate();
}

void TCustomProgress::Pause(bool Paused) { FProgressTimer.SetEnabled(!Paused); }

void TCustomProgress::Nudge() {
  if (FProgressStatus != psNudge) return;
  if (++NudgeCounter > FProgressInterval) {
    Step();
    NudgeCounter = 0;
  }
}

void TCustomProgress::Step() {
  FProgressCurrent += FIncr;
  if (OnIncrement) OnIncrement(this);
  Invalidate();
}

void TCustomProgress::SetForeColor(TColor Value) {
  FProgressForeColor = Value;
  Invalidate();
}

void TCustomProgress::SetProgressBackColor(TColor Value) {
  FProgressBackColor = Value;
  Invalidate();
}

void TCustomProgress::SetInterval(int Value) {
  if (Value == FProgressInterval) return;
  FProgressInterval = Value;
  // The timer never gets less than 1 ms, even for 0 or a negative value. The stored Interval keeps
  // the raw value, which Nudge uses as its count.
  FProgressTimer.SetInterval(static_cast<UINT>(std::max(Value, 1)));
}

void TCustomProgress::PaintTo(HDC DC) {
  TCanvas canvas(DC);
  Paint(canvas);
}

void TCustomProgress::Paint(HDC DC) {
  const RECT rc{0, 0, Width(), Height()};
  // Both passes draw through PaintTo, so drawing into another device context gives the same
  // picture as the screen.
  TDoubleBuffer buffer(DC, rc);
  PaintTo(buffer.DC());
}

void TCustomProgress::Paint(TCanvas& Canvas) {
  const int width = Width(), height = Height();
  // The stripe pattern repeats every 2 * height pixels, so wrapping the offset there makes the
  // movement seamless. With a height of 14, an offset that reaches 28 starts again at 0.
  if (FProgressCurrent >= 2 * height) FProgressCurrent = 0;
  Canvas.Brush.SetColor(FProgressBackColor);
  Canvas.Rectangle(0, 0, width, height);
  Canvas.Brush.SetColor(FProgressForeColor);
  Canvas.Pen.SetColor(FProgressForeColor);
  // Slanted stripes, one every two heights, moved by the animation.
  for (int x = 0; height > 0 && x <= width + height; x += 2 * height) {
    // Each stripe is a parallelogram one height wide, leaning left by one height from top to
    // bottom. The loop runs one period past the width so that the shifted stripes still cover the
    // right edge.
    const int right = x + FProgressCurrent;
    Canvas.Polygon({{right - height, 1}, {right, 1}, {right - height, height - 1}, {right - 2 * height, height - 1}});
  }
}

// --- TNewProgressBar ----------------------------------------------------------

TNewProgressBar::TNewProgressBar(TWinControl* AParent, const TCreateArgs& Args)
    : TCustomProgress(AParent, WithDesignSize(Args, 151, 11)) {
  FProgressForeColor = 0xA07000;
  FProgressBackColor = clBtnFace;
  // The default style is npsNormal, so a new bar stands still at position 0.
  Reset();
}

void TNewProgressBar::SetBackColor(TColor Value) { SetProgressBackColor(Value); }

void TNewProgressBar::SetBarColor(TColor Value) { SetForeColor(Value); }

void TNewProgressBar::SetBarWidth(int Value) {
  if (Value == FBarWidth) return;
  FBarWidth = Value;
  Invalidate();
}

void TNewProgressBar::SetBorder(int Value) {
  if (Value == FBorder) return;
  FBorder = Value;
  Invalidate();
}

void TNewProgressBar::SetMin(int Value) {
  if (Value == FMin) return;
  FMin = Value;
  Invalidate();
}

void TNewProgressBar::SetMax(int Value) {
  if (Value == FMax) return;
  FMax = Value;
  Invalidate();
}

void TNewProgressBar::SetPosition(int Value) {
  if (Value == FPos) return;
  FPos = Value;
  Invalidate();
}

void TNewProgressBar::SetFlat(bool Value) {
  if (Value == FFlat) return;
  FFlat = Value;
  Invalidate();
}

void TNewProgressBar::SetTransparent(bool Value) {
  if (Value == FTrans) return;
  FTrans = Value;
  Invalidate();
}

void TNewProgressBar::SetStyle(TNewProgressBarStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  // A style change restarts the bar from its initial state for the new style, including starting
  // or stopping the timer.
  Reset();
}

void TNewProgressBar::Reset() {
  switch (FStyle) {
    case npsReverse:
      SetProgressStatus(psOn);
      FProgressCurrent = 0;
      FBarFwd = true;
      break;
    case npsContinuous:
      SetProgressStatus(psOn);
      FProgressCurrent = FBarWidth / 10;
      break;
    case npsNormal:
      FPos = 0;
      SetProgressStatus(psOff);
      break;
  }
  Invalidate();
}

void TNewProgressBar::Paint(TCanvas& Canvas) {
  const int width = Width(), height = Height();
  TColor background = FProgressBackColor, bar = FProgressForeColor;
  if (TStyleManager::IsCustomStyleActive()) {
    background = StyleColor(scPanel, background);
    bar = StyleColor(scComboBox, bar);
    // Under a custom style, a bar whose colour comes out too close to the background falls back to
    // the system colour for the chosen bar colour, so the fill stays visible.
    if (ColorDistance(background, bar) < 50) bar = StyleSystemColor(FProgressForeColor);
  }
  // The parent's colour: the forms' button face.
  if (FTrans) background = StyleSystemColor(clBtnFace);

  Canvas.Pen.SetColor(clBtnShadow);
  Canvas.Pen.SetWidth(1);
  Canvas.Brush.SetColor(background);
  Canvas.Rectangle(0, 0, width, height);
  if (!FFlat) {
    Canvas.Pen.SetColor(clBtnHighlight);
    Canvas.MoveTo(width - 1, 0);
    Canvas.LineTo(width - 1, height - 1);
    Canvas.LineTo(0, height - 1);
  }

  // A thin bar keeps at least one row of fill: a 4-pixel bar with Border 1
  // insets 1, not 2.
  int inset = FBorder + Canvas.Pen.Width();
  if (height / 2 <= inset) inset = height / 2 - 1;
  RECT fill{};
  switch (FStyle) {
    case npsNormal: {
      // An empty range (Max not above Min) has nothing to fill.
      if (FMax <= FMin) return;
      // The filled width is scaled from the position's share of Min..Max over the width inside the
      // insets. MulDiv rounds. For example, with Min 0, Max 100, Pos 25, width 151 and inset 2,
      // the fill is 147 * 25 / 100 = 36.75, which rounds to 37, so it spans x 2 to 39.
      const int filled = MulDiv(FPos - FMin, width - 2 * inset, FMax - FMin);
      if (filled <= 0) return;
      fill = {inset, inset, inset + filled, height - inset};
      break;
    }
    case npsReverse: {
      // The block turns around when its offset reaches width - BarWidth - 2. For example, with
      // width 151 and BarWidth 50, that happens at offset 99. The offset then restarts at 0 from
      // the other edge, because going forward measures from the left inset and going back measures
      // from the right one.
      if (FProgressCurrent >= width - FBarWidth - 2) {
        FProgressCurrent = 0;
        FBarFwd = !FBarFwd;
      }
      const int left = FBarFwd ? inset + FProgressCurrent : width - FBarWidth - inset - FProgressCurrent;
      fill = {left, inset, left + FBarWidth, height - inset};
      break;
    }
    case npsContinuous: {
      // The block's right edge runs until the whole block has passed the right side, then restarts
      // at BarWidth / 10, which is 5 for a width of 50. Reset uses the same starting value.
      if (FProgressCurrent >= width + FBarWidth - FBarWidth / 10) FProgressCurrent = FBarWidth / 10;
      const int right = std::min(width - inset, FProgressCurrent);
      // Until the right edge is more than BarWidth + 1 pixels in, the left edge stays at the
      // inset. The block therefore grows in from the left, slides along, and is cut off at the
      // right inset as it leaves.
      const int left = FProgressCurrent - FBarWidth > 1 ? FProgressCurrent - FBarWidth : inset;
      fill = {left, inset, right, height - inset};
      break;
    }
  }
  Canvas.Brush.SetColor(bar);
  Canvas.FillRect(fill);
}
