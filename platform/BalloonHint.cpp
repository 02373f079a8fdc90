/*
 * Wraps a tracking balloon tool tip that belongs to the owner control's window and has one tool,
 * id 1, registered for that window. ShowHint stores the point and moves the tip there, then either
 * activates it at once or starts the delay timer, whose handler stops itself and then activates.
 * HideHint stops the timer and deactivates. Every message names the tool through ToolInfo, so the
 * owner's window must still exist whenever these are called.
 */
#include "platform/BalloonHint.h"

#include <commctrl.h>

#include "platform/Exceptions.h"
#include "platform/Gettext.h"

namespace {

// The widest line before the balloon wraps, in 96-dpi pixels; lines end
// where the program breaks them, not sooner.
constexpr int kMaxWidth96 = 480;

}  // namespace

TBalloonHint::TBalloonHint(TWinControl* Owner) : FOwner(Owner) {
  FHandle = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                            WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP | TTS_BALLOON, CW_USEDEFAULT, CW_USEDEFAULT,
                            CW_USEDEFAULT, CW_USEDEFAULT, Owner->Handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!FHandle) throw Exception(_(L"A window could not be created."));
  TOOLINFOW tool = ToolInfo();
  // The tool starts with empty text; SetDescription fills it in later.
  tool.lpszText = const_cast<wchar_t*>(L"");
  if (!SendMessageW(FHandle, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool))) {
    DestroyWindow(FHandle);
    throw Exception(_(L"A window could not be created."));
  }
  // The timer stops itself first, so the balloon is activated once per ShowHint and not again at
  // every interval.
  FDelayTimer.OnTimer = [this](TTimer*) {
    FDelayTimer.SetEnabled(false);
    Activate();
  };
}

TBalloonHint::~TBalloonHint() {
  // The owner's window may have taken the tool tip with it.
  if (IsWindow(FHandle)) DestroyWindow(FHandle);
}

TOOLINFOW TBalloonHint::ToolInfo() const {
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  // Tracking with absolute placement shows the tool only where TTM_TRACKPOSITION puts it, not
  // under the mouse.
  tool.uFlags = TTF_TRACK | TTF_ABSOLUTE;
  tool.hwnd = FOwner->Handle();
  tool.uId = 1;
  return tool;
}

void TBalloonHint::SetTitle(const std::wstring& Value) {
  FTitle = Value;
  SendMessageW(FHandle, TTM_SETTITLEW, TTI_NONE, reinterpret_cast<LPARAM>(FTitle.c_str()));
}

void TBalloonHint::SetDescription(const std::wstring& Value) {
  FDescription = Value;
  TOOLINFOW tool = ToolInfo();
  tool.lpszText = const_cast<wchar_t*>(FDescription.c_str());
  SendMessageW(FHandle, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TBalloonHint::ShowHint(POINT Point) {
  FPoint = Point;
  SendMessageW(FHandle, TTM_TRACKPOSITION, 0, MAKELPARAM(Point.x, Point.y));
  // A hint that shows or is still waiting only moves; its delay is not started again.
  if (FShowing) return;
  FShowing = true;
  if (FDelay == 0) {
    Activate();
  } else {
    FDelayTimer.SetInterval(FDelay);
    FDelayTimer.SetEnabled(true);
  }
}

void TBalloonHint::Activate() {
  // Setting a maximum width is what makes the tool tip break its text at "\n". It is set again at
  // each activation, so it follows the owner's current PPI.
  SendMessageW(FHandle, TTM_SETMAXTIPWIDTH, 0, ScaleFrom96(kMaxWidth96, FOwner->CurrentPPI()));
  TOOLINFOW tool = ToolInfo();
  SendMessageW(FHandle, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&tool));
}

void TBalloonHint::HideHint() {
  // The timer is stopped even when not showing, so a pending delay cannot bring the balloon up
  // after it was hidden.
  FDelayTimer.SetEnabled(false);
  if (!FShowing) return;
  FShowing = false;
  TOOLINFOW tool = ToolInfo();
  SendMessageW(FHandle, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&tool));
}
