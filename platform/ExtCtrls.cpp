#include "platform/ExtCtrls.h"

namespace {

const wchar_t kPanelClass[] = L"CorvanePanel";

void RegisterPanelClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  // The bevel and the centred caption move with every resize.
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kPanelClass;
  registered = RegisterClassExW(&wc) != 0;
}

// One WM_PAINT's device context, with the font selected for its text.
class TPaintDC {
public:
  TPaintDC(HWND Wnd, HFONT Font) : FWnd(Wnd), FDC(BeginPaint(Wnd, &FPaint)), FOldFont(SelectObject(FDC, Font)) {}
  ~TPaintDC() {
    SelectObject(FDC, FOldFont);
    EndPaint(FWnd, &FPaint);
  }
  TPaintDC(const TPaintDC&) = delete;
  TPaintDC& operator=(const TPaintDC&) = delete;
  HDC Get() const { return FDC; }

private:
  PAINTSTRUCT FPaint{};
  HWND FWnd;
  HDC FDC;
  HGDIOBJ FOldFont;
};

}  // namespace

TCustomPanel::TCustomPanel(TWinControl* AParent, const TCreateArgs& Args) : TWinControl(AParent, Args) {
  RegisterPanelClass();
  CreateHandle(kPanelClass, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
  FBevelOuter = Value;
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TCustomPanel::SetText(const std::wstring& Value) {
  TWinControl::SetText(Value);
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TCustomPanel::Paint(HDC DC) {
  RECT rc{};
  GetClientRect(FHandle, &rc);
  if (FBevelOuter != bvNone) {
    DrawEdge(DC, &rc, FBevelOuter == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  }
  const std::wstring caption = Text();
  if (caption.empty()) return;
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, GetSysColor(COLOR_BTNTEXT));
  DrawTextW(DC, caption.c_str(), -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

LRESULT TCustomPanel::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_PAINT) {
    TPaintDC dc(FHandle, FontHandle());
    Paint(dc.Get());
    return 0;
  }
  return TWinControl::WndProc(Msg, WParam, LParam);
}
