#pragma once
// A hint in a balloon that the program places itself: a tool tip that
// follows no control but is shown at a point of the screen and hidden
// again, with a title and a description of several lines.
#include <windows.h>

#include <commctrl.h>

#include <string>

#include "platform/Controls.h"
#include "platform/ExtCtrls.h"

class TBalloonHint {
public:
  // The tool tip window belongs to Owner's window and goes with it.
  explicit TBalloonHint(TWinControl* Owner);
  ~TBalloonHint();
  TBalloonHint(const TBalloonHint&) = delete;
  TBalloonHint& operator=(const TBalloonHint&) = delete;

  HWND Handle() const { return FHandle; }
  // Bold above the description; empty for none.
  const std::wstring& Title() const { return FTitle; }
  void SetTitle(const std::wstring& Value);
  // The text; "\n" starts a new line. A hint that shows takes it at once.
  const std::wstring& Description() const { return FDescription; }
  void SetDescription(const std::wstring& Value);
  // Milliseconds between ShowHint and the balloon coming up; 0 shows it at once.
  UINT Delay() const { return FDelay; }
  void SetDelay(UINT Value) { FDelay = Value; }

  // Points the balloon's tail at Point (screen coordinates), after the delay.
  // A hint that shows already moves there.
  void ShowHint(POINT Point);
  void HideHint();
  // Shown, or waiting for its delay to pass.
  bool ShowingHint() const { return FShowing; }
  // Where the balloon points (or will point); meaningful while it shows.
  POINT HintPoint() const { return FPoint; }

private:
  void Activate();
  TOOLINFOW ToolInfo() const;
  TWinControl* FOwner;
  HWND FHandle = nullptr;
  std::wstring FTitle, FDescription;
  UINT FDelay = 500;
  POINT FPoint{};
  bool FShowing = false;
  TTimer FDelayTimer{0, false};
};
