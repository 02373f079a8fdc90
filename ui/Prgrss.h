#pragma once
// Progress controls of our own drawing: slanted stripes that move while
// work goes on, and a flat bar that shows a position between a minimum and
// a maximum or, for work of open length, a block that moves by itself.
// Each has a window of its own and a timer that runs only while it animates.
#include <windows.h>

#include "platform/Controls.h"
#include "platform/ExtCtrls.h"
#include "platform/Graphics.h"

enum TProgressStatus {
  psOn,     // the timer animates
  psOff,    // still
  psNudge,  // no timer: the program's nudges advance the animation
};

class TCustomProgress : public TCustomPaintControl {
public:
  // The design size is 150 x 14 unless Args gives one.
  TCustomProgress(TWinControl* AParent, const TCreateArgs& Args);

  void Start() { SetProgressStatus(psOn); }
  void Stop() { SetProgressStatus(psOff); }
  // Holds the timer while Paused, without changing the status.
  void Pause(bool Paused);
  // With status psNudge, every Interval + 1 nudges make one step.
  void Nudge();
  TProgressStatus ProgressStatus() const { return FProgressStatus; }
  void SetProgressStatus(TProgressStatus Value);

  TColor ForeColor() const { return FProgressForeColor; }
  void SetForeColor(TColor Value);
  TColor ProgressBackColor() const { return FProgressBackColor; }
  void SetProgressBackColor(TColor Value);
  // Milliseconds per step while the timer runs; nudges per step with psNudge.
  int Interval() const { return FProgressInterval; }
  void SetInterval(int Value);
  // Pixels per step.
  int Increment() const { return FIncr; }
  void SetIncrement(int Value) { FIncr = Value; }
  // The animation's offset in pixels.
  int Current() const { return FProgressCurrent; }
  bool TimerEnabled() const { return FProgressTimer.Enabled(); }

  // Draws the control as it is now, at its size, into any device context.
  void PaintTo(HDC DC);
  void Invalidate() { InvalidateRect(FHandle, nullptr, FALSE); }

  // Called at every animation step.
  TNotifyEvent OnIncrement;

protected:
  // Drawn in memory first, so that the moving block does not flicker.
  void Paint(HDC DC) override;
  virtual void Paint(TCanvas& Canvas);
  // One step of the animation.
  void Step();

  TTimer FProgressTimer{10, false};
  TProgressStatus FProgressStatus = psOff;
  TColor FProgressForeColor = 0xFF0000;
  TColor FProgressBackColor = 0x0000FF;
  int FProgressInterval = 10;
  int FProgressCurrent = 0;
  int FIncr = 2;
  int NudgeCounter = 0;
};

enum TNewProgressBarStyle {
  npsNormal,      // the position between Min and Max
  npsReverse,     // a block that runs back and forth
  npsContinuous,  // a block that runs from left to right and starts again
};

class TNewProgressBar : public TCustomProgress {
public:
  // The design size is 151 x 11 unless Args gives one.
  TNewProgressBar(TWinControl* AParent, const TCreateArgs& Args);

  TColor BackColor() const { return FProgressBackColor; }
  void SetBackColor(TColor Value);
  TColor BarColor() const { return FProgressForeColor; }
  void SetBarColor(TColor Value);
  int BarWidth() const { return FBarWidth; }
  void SetBarWidth(int Value);
  // Pixels between the frame and the fill.
  int Border() const { return FBorder; }
  void SetBorder(int Value);
  int Min() const { return FMin; }
  void SetMin(int Value);
  int Max() const { return FMax; }
  void SetMax(int Value);
  // Not limited to Min..Max: a position past Max fills past the bar (clipped).
  int Position() const { return FPos; }
  void SetPosition(int Value);
  // Without Flat the frame has a sunken edge.
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  // The background in the parent's colour instead of BackColor.
  bool Transparent() const { return FTrans; }
  void SetTransparent(bool Value);
  TNewProgressBarStyle Style() const { return FStyle; }
  void SetStyle(TNewProgressBarStyle Value);
  // A moving block starts moving; a normal bar goes back to 0 and stands still.
  void Reset();

protected:
  using TCustomProgress::Paint;
  void Paint(TCanvas& Canvas) override;

private:
  int FBarWidth = 50;
  int FBorder = 1;
  int FPos = 0;
  int FMin = 0;
  int FMax = 100;
  bool FBarFwd = true;
  bool FFlat = true;
  bool FTrans = true;
  TNewProgressBarStyle FStyle = npsNormal;
};
