/*
 * Implements the top-level window layer: monitor and screen queries, forms with border styles,
 * placement, modality, DPI rescaling and keyboard dialog navigation, borderless popup forms, and
 * the application message loop behind the global Application and Screen. Each TForm adds itself to
 * Application.FForms when constructed and removes itself when destroyed. A message flows from
 * HandleMessage to ProcessMessage, which offers it to registered dialog windows, then to
 * TForm::IsFormMessage for key messages, and finally to TranslateMessage/DispatchMessageW and the
 * form's WndProc. ShowModal runs a nested HandleMessage loop while TModalScope keeps the thread's
 * other windows disabled. Exceptions raised while handling messages end in HandleException;
 * monitor DPI goes through a replaceable IMonitorDpi.
 */
#include "platform/Forms.h"

#include <shellscalingapi.h>

#include <algorithm>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Gettext.h"
#include "platform/Menus.h"
#include "platform/Replaceable.h"
#include "platform/SvgImageList.h"
#include "platform/TextCodec.h"
#include "platform/Themes.h"
#include "platform/WindowDpi.h"

TApplication Application;
TScreen Screen;

// --- TMonitor and TScreen ---------------------------------------------------

namespace {

MONITORINFO InfoOf(HMONITOR Monitor) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(Monitor, &info)) {
    // Only a monitor that went away has no information: use the primary's.
    GetMonitorInfoW(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  }
  return info;
}

}  // namespace

namespace {

class TSystemMonitorDpi : public IMonitorDpi {
public:
  // Uses the monitor's effective vertical DPI. If that fails, it falls back to the screen DC's
  // LOGPIXELSY, then to 96.
  int PixelsPerInch(HMONITOR Monitor) override {
    UINT x = 0, y = 0;
    if (SUCCEEDED(GetDpiForMonitor(Monitor, MDT_EFFECTIVE_DPI, &x, &y)) && y) return static_cast<int>(y);
    const HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
  }
};

TSystemMonitorDpi GSystemMonitorDpi;
// TMonitor::PixelsPerInch asks whichever implementation is installed here. It starts as the system
// one, and SetMonitorDpi swaps it.
TReplaceable<IMonitorDpi> GMonitorDpi(GSystemMonitorDpi);

}  // namespace

IMonitorDpi* SetMonitorDpi(IMonitorDpi* Replacement) { return GMonitorDpi.Replace(Replacement); }

int TMonitor::PixelsPerInch() const { return GMonitorDpi.Get().PixelsPerInch(FHandle); }

// Each of these queries the system again; nothing about a monitor is cached in TMonitor.
RECT TMonitor::BoundsRect() const { return InfoOf(FHandle).rcMonitor; }
RECT TMonitor::WorkareaRect() const { return InfoOf(FHandle).rcWork; }
bool TMonitor::Primary() const { return (InfoOf(FHandle).dwFlags & MONITORINFOF_PRIMARY) != 0; }

namespace {

// Appends every monitor the system enumerates; returning TRUE continues the enumeration.
BOOL CALLBACK CollectMonitor(HMONITOR Monitor, HDC, LPRECT, LPARAM List) {
  reinterpret_cast<std::vector<HMONITOR>*>(List)->push_back(Monitor);
  return TRUE;
}

std::vector<HMONITOR> AllMonitors() {
  std::vector<HMONITOR> list;
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitor, reinterpret_cast<LPARAM>(&list));
  return list;
}

}  // namespace

// Enumerates afresh on every call, so Monitors(i) and MonitorCount each take their own snapshot.
int TScreen::MonitorCount() const { return static_cast<int>(AllMonitors().size()); }

// An index out of range, negative included, gives the primary monitor instead of failing.
TMonitor TScreen::Monitors(int Index) const {
  const std::vector<HMONITOR> list = AllMonitors();
  return Index >= 0 && static_cast<size_t>(Index) < list.size() ? TMonitor(list[static_cast<size_t>(Index)])
                                                                : PrimaryMonitor();
}

// The primary monitor always has its top-left corner at (0, 0) in virtual-screen coordinates.
TMonitor TScreen::PrimaryMonitor() const { return TMonitor(::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY)); }

TMonitor TScreen::MonitorFromPoint(POINT Point) const {
  return TMonitor(::MonitorFromPoint(Point, MONITOR_DEFAULTTONEAREST));
}

TMonitor TScreen::MonitorFromWindow(HWND Wnd) const {
  return TMonitor(::MonitorFromWindow(Wnd, MONITOR_DEFAULTTONEAREST));
}

namespace {

const wchar_t kFormClass[] = L"CorvaneForm";
// Posted by ShowModal to itself: the loop runs once it arrives.
const UINT kModalShown = WM_USER + 1;

// Tahoma 8 pt, the forms' design font.
HFONT MakeFormFont(int Dpi) {
  // A negative height asks for that character height in pixels. For example, MulDiv(8, 96, 72) is
  // 10 at 96 DPI, giving -10, and 8*144/72 is 16 at 144 DPI.
  return CreateFontW(-MulDiv(8, Dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Tahoma");
}

// Only bsSingle and bsSizeable can get minimize and maximize boxes. bsNone gets WS_POPUP and never
// gets a system menu.
DWORD StyleFor(TFormBorderStyle Border, TBorderIcons Icons) {
  DWORD style = WS_CLIPCHILDREN;
  switch (Border) {
    case bsNone: style |= WS_POPUP; break;
    case bsSingle:
    case bsDialog:
    case bsToolWindow: style |= WS_CAPTION; break;
    case bsSizeable:
    case bsSizeToolWin: style |= WS_CAPTION | WS_THICKFRAME; break;
  }
  if (Border != bsNone && (Icons & biSystemMenu)) style |= WS_SYSMENU;
  if (Border == bsSingle || Border == bsSizeable) {
    if (Icons & biMinimize) style |= WS_MINIMIZEBOX;
    if (Icons & biMaximize) style |= WS_MAXIMIZEBOX;
  }
  return style;
}

DWORD ExStyleFor(TFormBorderStyle Border, TFormStyle FormStyle) {
  DWORD style = WS_EX_CONTROLPARENT;
  if (Border == bsDialog) style |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  if (Border == bsToolWindow || Border == bsSizeToolWin) style |= WS_EX_TOOLWINDOW;
  if (FormStyle == fsStayOnTop) style |= WS_EX_TOPMOST;
  return style;
}

// Maps any window, child controls included, to the TForm of its root window. Returns null for a
// null handle or a root that is not a TForm.
TForm* FormOf(HWND Wnd) {
  return Wnd ? dynamic_cast<TForm*>(TControl::FromHandle(GetAncestor(Wnd, GA_ROOT))) : nullptr;
}

// Offers Enter or Esc to the controls below Parent.
bool OfferDialogKey(TWinControl& Parent, WORD Key, TControl* Skip) {
  // Searches depth-first. Skip itself is not asked, but if it is a container, its children still
  // are.
  for (int i = 0; i < Parent.ControlCount(); ++i) {
    TControl* control = Parent.Controls(i);
    if (control != Skip && control->DialogKey(Key, false)) return true;
    if (auto* container = dynamic_cast<TWinControl*>(control))
      if (OfferDialogKey(*container, Key, Skip)) return true;
  }
  return false;
}

void RealignAll(TWinControl& Parent) {
  Parent.Realign();
  for (int i = 0; i < Parent.ControlCount(); ++i)
    if (auto* container = dynamic_cast<TWinControl*>(Parent.Controls(i))) RealignAll(*container);
}

// front() is the modal form, which is never touched. Only windows disabled here are recorded, so
// hidden or already disabled windows stay as they were afterwards.
BOOL CALLBACK DisableOtherWindow(HWND Wnd, LPARAM Param) {
  auto* list = reinterpret_cast<std::vector<HWND>*>(Param);
  if (Wnd != list->front() && IsWindowVisible(Wnd) && IsWindowEnabled(Wnd)) {
    EnableWindow(Wnd, FALSE);
    list->push_back(Wnd);
  }
  return TRUE;
}

// Keeps the other windows disabled while a modal form runs, whatever ends it.
class TModalScope {
public:
  // EnumThreadWindows covers only the current thread's top-level windows.
  explicit TModalScope(HWND Form) : FWindows{Form} {
    EnumThreadWindows(GetCurrentThreadId(), DisableOtherWindow, reinterpret_cast<LPARAM>(&FWindows));
  }
  ~TModalScope() {
    // Starts at 1 to skip the modal form itself.
    for (size_t i = 1; i < FWindows.size(); ++i) EnableWindow(FWindows[i], TRUE);
  }
  TModalScope(const TModalScope&) = delete;
  TModalScope& operator=(const TModalScope&) = delete;

private:
  std::vector<HWND> FWindows;  // the modal form first
};

}  // namespace

TForm* TScreen::ActiveForm() const { return FormOf(GetForegroundWindow()); }

void HandleCurrentException() noexcept { Application.HandleException(); }

// --- TForm ------------------------------------------------------------------

TForm::TForm(const TFormArgs& Args)
    : TWinControl(nullptr, TCreateArgs{.Left = Args.Left, .Top = Args.Top, .Caption = Args.Caption, .Visible = false}),
      KeyPreview(Args.KeyPreview),
      FBorderStyle(Args.BorderStyle),
      FBorderIcons(Args.BorderIcons),
      FFormStyle(Args.FormStyle),
      FPosition(Args.Position) {
  RegisterWindowClass(kFormClass, CS_DBLCLKS, ButtonFaceBrush());
  // A form created before any main form is set gets no owner window here.
  if (Application.MainForm()) FOwnerWindow = Application.MainForm()->Handle();
  CreateHandle(kFormClass, StyleFor(FBorderStyle, FBorderIcons), ExStyleFor(FBorderStyle, FFormStyle));
  // The DPI is read once the handle exists, and the font and client size follow it; ClientWidth
  // and ClientHeight in the arguments are design sizes at 96 DPI.
  FPixelsPerInch = WindowPixelsPerInch(FHandle);
  FFont.Reset(MakeFormFont(FPixelsPerInch));
  SetClientSize(ScaleFrom96(Args.ClientWidth, FPixelsPerInch), ScaleFrom96(Args.ClientHeight, FPixelsPerInch));
  Application.FForms.push_back(this);
}

TForm::~TForm() {
  auto& forms = Application.FForms;
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  if (Application.MainForm() == this) Application.SetMainForm(nullptr);
  // A menu that outlives its form no longer tells it anything.
  for (TPopupMenu* menu : std::vector<TPopupMenu*>(FMenus)) menu->FormGone();
  for (TSVGIconImageList* list : FImageLists) list->FormGone();
}

// For example, a 300-pixel client wanted, a computed window 316 wide and a client that came out at
// 298 give dx = 2, so the window becomes 318.
void TForm::SetClientSize(int AClientWidth, int AClientHeight) {
  RECT rc{0, 0, AClientWidth, AClientHeight};
  AdjustWindowRectExForDpi(&rc, static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_EXSTYLE)),
                           static_cast<UINT>(FPixelsPerInch));
  int width = rc.right - rc.left, height = rc.bottom - rc.top;
  SetWindowPos(FHandle, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The frame drawn may differ from the computed one (a DPI the system does
  // not scale its frames for, or Wine): correct by what the client became.
  const int dx = AClientWidth - ClientWidth(), dy = AClientHeight - ClientHeight();
  if (dx || dy)
    SetWindowPos(FHandle, nullptr, 0, 0, width + dx, height + dy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The client size is captured first and restored after the frame changes. The visible and disabled
// bits of the current style are kept, while every other bit is rebuilt from the border settings.
void TForm::ApplyWindowStyles() {
  const int width = ClientWidth(), height = ClientHeight();
  SetWindowLongPtrW(FHandle, GWL_STYLE,
                    static_cast<LONG_PTR>(StyleFor(FBorderStyle, FBorderIcons) |
                                          (GetWindowLongPtrW(FHandle, GWL_STYLE) & (WS_VISIBLE | WS_DISABLED))));
  SetWindowLongPtrW(FHandle, GWL_EXSTYLE, static_cast<LONG_PTR>(ExStyleFor(FBorderStyle, FFormStyle)));
  // SWP_FRAMECHANGED makes the system recompute the non-client area for the new styles.
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  SetClientSize(width, height);
}

void TForm::SetBorderStyle(TFormBorderStyle Value) {
  if (Value == FBorderStyle) return;
  FBorderStyle = Value;
  ApplyWindowStyles();
}

void TForm::SetFormStyle(TFormStyle Value) {
  // Nothing is skipped when the value is unchanged, so SetVisible can call this to reassert the
  // top-most position after showing.
  FFormStyle = Value;
  SetWindowPos(FHandle, Value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::SetActiveControl(TControl* Value) {
  FActiveControl = Value;
  // While the form is hidden, the control is only remembered; FocusFirstControl focuses it when
  // the form is shown.
  if (Value && IsWindowVisible(FHandle)) ::SetFocus(Value->Handle());
}

void TForm::PlaceOnScreen() {
  RECT self{};
  GetWindowRect(FHandle, &self);
  const int width = self.right - self.left, height = self.bottom - self.top;
  RECT area{};
  TForm* over = nullptr;
  if (FPosition == poMainFormCenter) over = Application.MainForm();
  if (FPosition == poOwnerFormCenter) over = FormOf(GetWindow(FHandle, GW_OWNER));
  if (over == this) over = nullptr;
  // Placement is decided only after this check, so poDesigned keeps the window where it was
  // created.
  if (FPosition == poDesigned) return;
  if (over && IsWindowVisible(over->Handle())) {
    GetWindowRect(over->Handle(), &area);
  } else {
    area = CenteringMonitor().WorkareaRect();
  }
  // Both the window rect and the area include frames. For example, an area 1920 wide and a window
  // 800 wide give left = 560; a window larger than the area gets a negative offset.
  const int left = area.left + (area.right - area.left - width) / 2;
  const int top = area.top + (area.bottom - area.top - height) / 2;
  SetWindowPos(FHandle, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::AddMenu(TPopupMenu* Menu) {
  // Adding the same menu twice keeps a single entry.
  if (std::find(FMenus.begin(), FMenus.end(), Menu) == FMenus.end()) FMenus.push_back(Menu);
}

void TForm::RemoveMenu(TPopupMenu* Menu) {
  FMenus.erase(std::remove(FMenus.begin(), FMenus.end(), Menu), FMenus.end());
}

void TForm::AddImageList(TSVGIconImageList* List) {
  if (std::find(FImageLists.begin(), FImageLists.end(), List) == FImageLists.end()) FImageLists.push_back(List);
}

void TForm::RemoveImageList(TSVGIconImageList* List) {
  FImageLists.erase(std::remove(FImageLists.begin(), FImageLists.end(), List), FImageLists.end());
}

TMonitor TForm::CenteringMonitor() const {
  TForm* by = nullptr;
  switch (FDefaultMonitor) {
    case dmDesktop:
    case dmPrimary: return Screen.PrimaryMonitor();
    case dmMainForm: by = Application.MainForm(); break;
    case dmActiveForm: by = Screen.ActiveForm(); break;
  }
  // The main or active form's monitor counts only if that form is another form and visible;
  // otherwise the primary monitor is used.
  if (by && by != this && IsWindowVisible(by->Handle())) return by->Monitor();
  return Screen.PrimaryMonitor();
}

void TForm::FocusFirstControl() {
  if (FActiveControl && IsWindowVisible(FActiveControl->Handle()) && IsWindowEnabled(FActiveControl->Handle())) {
    ::SetFocus(FActiveControl->Handle());
    return;
  }
  // With a null start, GetNextDlgTabItem gives the first tab stop.
  if (HWND first = GetNextDlgTabItem(FHandle, nullptr, FALSE)) ::SetFocus(first);
}

void TForm::Loaded() {
  // Ensures TWinControl::Loaded runs only once, on the first show.
  if (FLoaded) return;
  FLoaded = true;
  TWinControl::Loaded();
}

void TForm::SetVisible(bool Value) {
  if (Value == Visible()) return;
  if (Value) {
    Loaded();
    // A form is placed when it is shown first; a reused form stays where the user put it.
    if (!FPlaced) {
      PlaceOnScreen();
      FPlaced = true;
    }
    // OnShow runs before ShowWindow, so the form is still invisible to its handlers. OnHide
    // likewise runs before the window is hidden.
    if (OnShow) OnShow(this);
    if (TStyleManager::IsCustomStyleActive()) StyleHooks::ApplyToWindow(FHandle);
    ShowWindow(FHandle, SW_SHOW);
    if (FFormStyle == fsStayOnTop) SetFormStyle(fsStayOnTop);
    FocusFirstControl();
  } else {
    if (OnHide) OnHide(this);
    ShowWindow(FHandle, SW_HIDE);
  }
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close() {
  // A modal form only sets a result here. The modal loop then calls CloseModal, which runs
  // OnCloseQuery and OnClose.
  if (FModal) {
    FModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  const bool mainForm = Application.MainForm() == this;
  // caFree: the window goes; the object's owner ends the object.
  TCloseAction action = mainForm ? caFree : caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  // For the main form, any action other than caNone, caMinimize included, hides the form and
  // terminates the application.
  if (mainForm) {
    Hide();
    Application.Terminate();
  } else if (action == caMinimize) {
    ShowWindow(FHandle, SW_MINIMIZE);
  } else {
    Hide();
  }
}

// CloseQuery refusing, or OnClose setting caNone, resets the result to mrNone, so the modal loop
// keeps running. An exception from a handler is shown and vetoes the close as well. The return
// value says whether the loop may end.
bool TForm::CloseModal() {
  try {
    TCloseAction action = caNone;
    if (CloseQuery()) {
      action = caHide;
      if (OnClose) OnClose(this, action);
    }
    if (action == caNone) FModalResult = mrNone;
  } catch (...) {
    FModalResult = mrNone;
    HandleCurrentException();
  }
  return FModalResult != mrNone;
}

TModalResult TForm::ShowModal() {
  if (FModal || Visible()) throw Exception(_(L"A visible window cannot be made modal."));
  // The form stays above the window it was opened from.
  if (HWND active = GetActiveWindow(); active && active != FHandle)
    SetWindowLongPtrW(FHandle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(active));
  // The owner is read after the reparenting above, so it is the window that was active, if there
  // was one.
  const HWND owner = GetWindow(FHandle, GW_OWNER);
  FModalResult = mrNone;
  {
    TModalScope scope(FHandle);
    FModal = true;
    try {
      Show();
      PostMessageW(FHandle, kModalShown, 0, 0);
      // The loop keeps handling messages until a result is set and CloseModal accepts it. When the
      // application is terminating, the loop ends with mrCancel and CloseModal is not called.
      while (FModalResult == mrNone || !CloseModal()) {
        if (Application.Terminated()) {
          FModalResult = mrCancel;
          break;
        }
        Application.HandleMessage();
      }
    } catch (...) {
      FModal = false;
      Hide();
      throw;
    }
    FModal = false;
  }
  // Enabled again before hiding, so that Windows activates the owner.
  Hide();
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  return FModalResult;
}

// For example, a 400-pixel client going from 96 to 144 DPI becomes MulDiv(400, 144, 96) = 600.
// Only the position of the suggested rectangle is used; the size comes from the scaled client.
void TForm::ChangeDpi(int NewDpi, const RECT* Suggested) {
  const int oldDpi = FPixelsPerInch;
  if (NewDpi <= 0 || NewDpi == oldDpi) return;
  const int width = MulDiv(ClientWidth(), NewDpi, oldDpi), height = MulDiv(ClientHeight(), NewDpi, oldDpi);
  FScaling = true;
  FPixelsPerInch = NewDpi;
  try {
    if (Suggested)
      SetWindowPos(FHandle, nullptr, Suggested->left, Suggested->top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetClientSize(width, height);
    // One font is made for the new DPI and handed to each control before FFont takes it over.
    HFONT font = MakeFormFont(NewDpi);
    for (int i = 0; i < ControlCount(); ++i) {
      Controls(i)->ChangeScale(NewDpi, oldDpi);
      Controls(i)->FontChanged(font);
    }
    FFont.Reset(font);
  } catch (...) {
    FScaling = false;
    throw;
  }
  FScaling = false;
  // Realignment runs after FScaling is cleared and after every control has been rescaled.
  RealignAll(*this);
  for (TSVGIconImageList* list : FImageLists) list->DPIChanged(NewDpi);
  if (OnAfterMonitorDpiChanged) OnAfterMonitorDpiChanged(this, oldDpi, NewDpi);
}

bool TForm::MoveFocus(bool Backwards) {
  HWND next = GetNextDlgTabItem(FHandle, GetFocus(), Backwards);
  // Returns false when the form has no tab stop to go to.
  if (!next) return false;
  FocusControl(next);
  return true;
}

void TForm::FocusControl(HWND Wnd) {
  ::SetFocus(Wnd);
  // An edit reached by keyboard shows its whole text selected.
  if (SendMessageW(Wnd, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(Wnd, EM_SETSEL, 0, -1);
}

// Checks run in this order: OnShortCut, key preview OnKeyDown (which can swallow the key by
// setting it to 0, or change it), the F11 hint key, Enter and Esc, Tab, then IsDialogMessageW.
// Returning true means the message is consumed; false lets ProcessMessage translate and dispatch
// it.
bool TForm::IsFormMessage(MSG& Msg) {
  if (Msg.message == WM_KEYDOWN || Msg.message == WM_SYSKEYDOWN) {
    WORD key = static_cast<WORD>(Msg.wParam);
    const TShiftState shift = KeyboardShiftState();
    if (OnShortCut) {
      bool handled = false;
      OnShortCut(key, shift, handled);
      if (handled) return true;
    }
    if (KeyPreview && OnKeyDown) {
      OnKeyDown(this, key, shift);
      if (!key) return true;
      Msg.wParam = key;
    }
    if (Msg.message == WM_KEYDOWN && key == VK_F11 && shift == 0 && Application.OnHintKey) {
      Application.OnHintKey(FindControl(GetFocus()));
      return true;
    }
    if (Msg.message == WM_KEYDOWN && !(shift & (ssAlt | ssCtrl))) {
      TControl* focused = FindControl(GetFocus());
      if (key == VK_RETURN || key == VK_ESCAPE) {
        // A control that wants Enter or Esc gets it as a normal message, because the check runs
        // before any dialog handling.
        if (focused && focused != this && focused->WantsDialogKey(key)) return false;
        if (focused && focused != this && focused->DialogKey(key, true)) return true;
        if (OfferDialogKey(*this, key, focused)) return true;
        // No button takes it: the focused control gets the key as typed.
        return false;
      }
      // Our own Tab handling: a multi-line edit would take the Tab from IsDialogMessage.
      if (key == VK_TAB && !(focused && focused != this && focused->WantsDialogKey(key)))
        return MoveFocus((shift & ssShift) != 0);
    }
  } else if (Msg.message == WM_CHAR && KeyPreview && OnKeyPress) {
    wchar_t key = static_cast<wchar_t>(Msg.wParam);
    OnKeyPress(this, key);
    if (!key) return true;
    Msg.wParam = key;
  }
  return IsDialogMessageW(FHandle, &Msg) != 0;
}

LRESULT TForm::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    // WM_CLOSE never reaches the default handling, so the window is not destroyed; Close decides
    // between hiding, minimizing and terminating.
    case WM_CLOSE: Close(); return 0;
    case kModalShown:
      if (Application.OnModalShown) Application.OnModalShown(*this);
      return 0;
    case WM_NEXTDLGCTL:
      // IsDialogMessage moves the focus with this message (a label's mnemonic);
      // only dialog windows know it by themselves.
      if (LOWORD(LParam)) {
        FocusControl(reinterpret_cast<HWND>(WParam));
      } else {
        MoveFocus(WParam != 0);
      }
      return 0;
    // LOWORD(WParam) is the new DPI, and LParam points to the system's suggested window rectangle.
    case WM_DPICHANGED: ChangeDpi(LOWORD(WParam), reinterpret_cast<const RECT*>(LParam)); return 0;
    // Keeps the cached bounds current after every move or resize, then falls through to the base
    // handler.
    case WM_WINDOWPOSCHANGED: {
      RECT rc{};
      GetWindowRect(FHandle, &rc);
      FLeft = rc.left;
      FTop = rc.top;
      FWidth = rc.right - rc.left;
      FHeight = rc.bottom - rc.top;
      break;
    }
    case WM_ACTIVATE:
      if (LOWORD(WParam) == WA_INACTIVE) {
        // Focus is saved on deactivation and restored on activation. Returning 0 skips the base
        // handling, so it cannot move the focus elsewhere.
        if (HWND focus = GetFocus(); focus && IsChild(FHandle, focus)) FLastFocus = focus;
        if (OnDeactivate) OnDeactivate(this);
        break;
      }
      if (OnActivate) OnActivate(this);
      if (FLastFocus && IsWindow(FLastFocus) && IsChild(FHandle, FLastFocus)) {
        ::SetFocus(FLastFocus);
        return 0;
      }
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_CHAR:
      // Already seen through the key preview.
      if (KeyPreview) return DefaultHandler(Msg, WParam, LParam);
      break;
    default: break;
  }
  return TWinControl::WndProc(Msg, WParam, LParam);
}

// --- TPopupForm -------------------------------------------------------------

namespace {
TFormArgs Borderless(TFormArgs Args) {
  Args.BorderStyle = bsNone;
  Args.BorderIcons = 0;
  return Args;
}
}  // namespace

TPopupForm::TPopupForm(const TFormArgs& Args) : TForm(Borderless(Args)) {}

void TPopupForm::Popup() {
  // Owned by the window under it, it gets no button on the task bar either.
  if (HWND active = GetActiveWindow(); active && active != FHandle)
    SetWindowLongPtrW(FHandle, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(active));
  Show();
  SetForegroundWindow(FHandle);
}

LRESULT TPopupForm::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  const LRESULT result = TForm::WndProc(Msg, WParam, LParam);
  // Runs after the base handler, so the last focus is saved before the popup closes itself on
  // losing activation. The Visible check skips forms that are already hidden.
  if (Msg == WM_ACTIVATE && LOWORD(WParam) == WA_INACTIVE && Visible()) Close();
  return result;
}

// --- TApplication -----------------------------------------------------------

TApplication::TApplication() {
  wchar_t path[MAX_PATH]{};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name(path, length);
  // For example, "C:\Tools\Corvane.exe" gives "Corvane". A name with no separator or no dot is
  // kept whole, because npos + 1 wraps to 0 and substr(0, npos) takes everything.
  name = name.substr(name.find_last_of(L"\\/") + 1);
  FTitle = name.substr(0, name.rfind(L'.'));
}

// Blocks until Terminate is called or GetMessage reports WM_QUIT or an error.
void TApplication::Run(TForm& AMainForm) {
  FMainForm = &AMainForm;
  FTerminated = false;
  AMainForm.Show();
  while (!FTerminated) HandleMessage();
}

void TApplication::AddDialogWindow(HWND Dialog) {
  if (std::find(FDialogWindows.begin(), FDialogWindows.end(), Dialog) == FDialogWindows.end())
    FDialogWindows.push_back(Dialog);
}

void TApplication::RemoveDialogWindow(HWND Dialog) {
  FDialogWindows.erase(std::remove(FDialogWindows.begin(), FDialogWindows.end(), Dialog), FDialogWindows.end());
}

// Registered dialog windows get the message first, then the form for key messages. Any exception
// is shown here, so the loop that called this continues.
void TApplication::ProcessMessage(MSG& Msg) {
  try {
    // The dialog may end inside IsDialogMessage and leave the list.
    const auto dialog = std::find_if(FDialogWindows.begin(), FDialogWindows.end(),
                                     [&](HWND Dialog) { return Dialog == Msg.hwnd || IsChild(Dialog, Msg.hwnd); });
    if (dialog != FDialogWindows.end() && IsDialogMessageW(*dialog, &Msg)) return;
    if (Msg.message >= WM_KEYFIRST && Msg.message <= WM_KEYLAST)
      if (TForm* form = FormOf(Msg.hwnd); form && form->IsFormMessage(Msg)) return;
    TranslateMessage(&Msg);
    DispatchMessageW(&Msg);
  } catch (...) {
    HandleException();
  }
}

void TApplication::HandleMessage() {
  MSG msg;
  const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
  // GetMessageW returns 0 for WM_QUIT and -1 on error; both end the loop.
  if (got <= 0) {
    FTerminated = true;
    return;
  }
  ProcessMessage(msg);
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // WM_QUIT is never dispatched; it only stops the loop.
    if (msg.message == WM_QUIT) {
      FTerminated = true;
      break;
    }
    ProcessMessage(msg);
  }
}

void TApplication::Terminate() {
  // The guard means the quit message is posted at most once.
  if (FTerminated) return;
  FTerminated = true;
  PostQuitMessage(0);
}

void TApplication::HandleException() noexcept {
  try {
    std::wstring message;
    try {
      // Rethrows the active exception to classify it, so this must be called from inside a catch
      // handler. The outer catch keeps the noexcept promise if showing the message throws.
      throw;
    } catch (const Exception& e) {
      message = e.Message();
    } catch (const std::exception& e) {
      message = FromUtf8(e.what());
    } catch (...) {
      message = _(L"An unexpected error occurred.");
    }
    ShowException(message);
  } catch (...) {
    // Nothing more can be shown; the program goes on.
  }
}

void TApplication::ShowException(const std::wstring& Message) {
  // An installed OnException replaces the message box completely.
  if (OnException) {
    OnException(Message);
    return;
  }
  // The box is owned by the active window and titled with the executable's name from the
  // constructor.
  MessageBoxW(GetActiveWindow(), Message.c_str(), FTitle.c_str(), MB_OK | MB_ICONERROR);
}
