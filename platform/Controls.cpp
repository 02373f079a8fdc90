/*
 * Ties Win32 windows to control objects: each window is subclassed to ControlWindowProc, which
 * finds its TControl through a window property and calls the virtual WndProc, reporting exceptions
 * through HandleCurrentException. Positions are kept in current-DPI pixels scaled from 96-dpi
 * design values, with recorded distances to the parent's right and bottom edges, from which
 * TWinControl::Realign lays out aligned and anchored children. Parents hand WM_COMMAND, WM_NOTIFY,
 * owner-draw and colour messages back to the sending child. Hints share one tool tip per top-level
 * window, and captions and hints are translated through TTextTranslation, which keeps each text's
 * original.
 */
#include "platform/Controls.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/Accessible.h"
#include "platform/Exceptions.h"
#include "platform/Forms.h"
#include "platform/Gettext.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"

namespace {

// Window property holding the attached TControl pointer; Attach sets it, Detach removes it, and
// ControlWindowProc and FromHandle read it.
const wchar_t kControlProp[] = L"Corvane.Control";
// The tool tip window of a form, kept on the form's window; it is owned by
// the form and goes with it.
const wchar_t kHintProp[] = L"Corvane.HintWindow";

// Gives null for no window or for a top-level window itself, since hints belong to children; a
// stored handle whose window has been destroyed counts as absent, so with Create a new tool tip
// replaces it.
HWND FormHintWindow(HWND Control, bool Create) {
  const HWND root = Control ? GetAncestor(Control, GA_ROOT) : nullptr;
  if (!root || root == Control) return nullptr;
  auto hint = static_cast<HWND>(GetPropW(root, kHintProp));
  if (hint && !IsWindow(hint)) hint = nullptr;
  if (hint || !Create) return hint;
  hint =
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, root, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!hint) return nullptr;
  // Hints of several lines (a list of files) break at their line ends.
  SendMessageW(hint, TTM_SETMAXTIPWIDTH, 0, ScaleFrom96(400, static_cast<int>(GetDpiForWindow(root))));
  SetPropW(root, kHintProp, hint);
  return hint;
}

// With TTF_IDISHWND the tool is identified by the control's window together with its parent
// window; add, update and delete must pass the same pair, which is why removal builds the tool
// with no text.
TOOLINFOW HintToolOf(HWND Control, const std::wstring* Text) {
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND;
  tool.hwnd = GetParent(Control);
  tool.uId = reinterpret_cast<UINT_PTR>(Control);
  tool.lpszText = Text ? const_cast<wchar_t*>(Text->c_str()) : nullptr;
  return tool;
}

}  // namespace

// A window that uses this procedure but carries no property is left to DefWindowProcW, since there
// is no previous procedure to call.
LRESULT CALLBACK ControlWindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  auto* control = static_cast<TControl*>(GetPropW(Wnd, kControlProp));
  if (!control) return DefWindowProcW(Wnd, Msg, WParam, LParam);
  if (Msg == WM_NCDESTROY) {
    // Destroyed from outside (with its parent): the object outlives its window.
    const WNDPROC old = control->FOldProc;
    control->Detach();
    control->FHandle = nullptr;
    return CallWindowProcW(old, Wnd, Msg, WParam, LParam);
  }
  // An exception must not unwind through the system's message dispatch, so it is reported here and
  // the message answers 0.
  try {
    return control->WndProc(Msg, WParam, LParam);
  } catch (...) {
    HandleCurrentException();
    return 0;
  }
}

// GetKeyState is negative when the key was down at the time the current message was posted, not
// necessarily at this moment.
TShiftState KeyboardShiftState() {
  TShiftState shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
  return shift;
}

// --- TControl ---------------------------------------------------------------

TControl::TControl(TWinControl* AParent, const TCreateArgs& Args)
    : FParent(AParent),
      FCaption(Args.Caption),
      FAnchors(Args.Anchors),
      FAlign(Args.Align),
      FInitiallyVisible(Args.Visible),
      FInitiallyEnabled(Args.Enabled),
      FName(Args.Name) {
  // Design values are 96-dpi; they are scaled to the root's PPI, or to this control's own
  // FPixelsPerInch when it has no parent. For example, Left 10 at 144 ppi becomes 15.
  const int ppi = AParent ? AParent->CurrentPPI() : FPixelsPerInch;
  FLeft = ScaleFrom96(Args.Left, ppi);
  FTop = ScaleFrom96(Args.Top, ppi);
  FWidth = ScaleFrom96(Args.Width, ppi);
  FHeight = ScaleFrom96(Args.Height, ppi);
}

TControl::~TControl() {
  // The control leaves its parent's list first, so that Realign, ChangeScale and FontChanged never
  // reach a destroyed object.
  if (FParent) {
    auto& siblings = FParent->FControls;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  // The hint tool is removed and the subclassing undone before DestroyWindow, so the destruction
  // messages go to the original procedure and not to this object mid-destruction.
  if (FHandle) {
    const HWND wnd = FHandle;
    RemoveHintTool();
    Detach();
    DestroyWindow(wnd);
  }
}

void TControl::CreateHandle(const wchar_t* ClassName, DWORD Style, DWORD ExStyle) {
  // Child ids start at 100 and only ever grow during the process, so no two children created by
  // this function share an id.
  static int nextId = 100;
  // A top-level control is created owned by FOwnerWindow and without an id; a child gets WS_CHILD,
  // its parent's handle and the next id.
  HWND parent = FOwnerWindow;
  HMENU id = nullptr;
  if (FParent) {
    parent = FParent->Handle();
    Style |= WS_CHILD;
    id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(nextId++));
  }
  if (FInitiallyVisible) Style |= WS_VISIBLE;
  if (!FInitiallyEnabled) Style |= WS_DISABLED;
  HWND wnd = CreateWindowExW(ExStyle, ClassName, FCaption.c_str(), Style, FLeft, FTop, FWidth, WindowHeight(FHeight),
                             parent, id, GetModuleHandleW(nullptr), nullptr);
  if (!wnd) throw Exception(_(L"A window could not be created."));
  Attach(wnd);
  // Top-level windows stop here: they get no hint tool, inherited font, sibling entry, anchor
  // distances or alignment.
  if (!FParent) return;
  UpdateHintTool();
  // A window made anew keeps the control's own font.
  if (HFONT font = FFont ? FFont->Handle() : FParent->FontHandle())
    SendMessageW(wnd, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The find keeps the list free of duplicates when RecreateHandle runs this again for a control
  // that is already listed.
  auto& siblings = FParent->FControls;
  if (std::find(siblings.begin(), siblings.end(), this) == siblings.end()) siblings.push_back(this);
  // Distances are taken from the parent's current client size once the window exists.
  RecordAnchorDistances();
  if (FAlign != alNone) FParent->Realign();
}

// Copies the live window's visibility, enabled state and text into the creation fields, so that
// CreateHandle reproduces them under the new class or styles, and restores focus when the old
// window had it.
void TControl::RecreateHandle(const wchar_t* ClassName, DWORD Style, DWORD ExStyle) {
  const HWND old = FHandle;
  // Read before destruction; a null previous sibling means the window was first, so the new window
  // goes to HWND_TOP.
  const HWND previous = GetWindow(old, GW_HWNDPREV);
  const bool hadFocus = Focused();
  FInitiallyVisible = Visible();
  FInitiallyEnabled = Enabled();
  FCaption = Text();
  RemoveHintTool();
  Detach();
  // FHandle is cleared before DestroyWindow; with the subclassing already removed, no message of
  // the old window reaches this object.
  FHandle = nullptr;
  DestroyWindow(old);
  CreateHandle(ClassName, Style, ExStyle);
  // Keep the tab order: the new window takes the old one's place among its siblings.
  SetWindowPos(FHandle, previous ? previous : HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (hadFocus) SetFocus();
}

// The properties are set before subclassing, so the first message through ControlWindowProc
// already finds the control; FOldProc keeps the previous procedure for DefaultHandler.
void TControl::Attach(HWND Wnd) {
  FHandle = Wnd;
  SetPropW(Wnd, kControlProp, this);
  // A named control can also be found through a property whose name is its Name.
  if (!FName.empty()) SetPropW(Wnd, FName.c_str(), this);
  FOldProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(Wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWindowProc)));
}

// Restores the previous procedure and removes both properties but leaves FHandle set; callers
// clear it where the window goes away.
void TControl::Detach() {
  if (!FHandle) return;
  if (FOldProc) SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FOldProc));
  RemovePropW(FHandle, kControlProp);
  if (!FName.empty()) RemovePropW(FHandle, FName.c_str());
  FOldProc = nullptr;
}

// The property named after the control moves with the name; an empty name sets none.
void TControl::SetName(const std::wstring& Value) {
  if (FHandle && !FName.empty()) RemovePropW(FHandle, FName.c_str());
  FName = Value;
  if (FHandle && !FName.empty()) SetPropW(FHandle, FName.c_str(), this);
}

// Searches depth-first in list order: each child is checked, then its descendants, before the next
// sibling, and the first match wins.
TControl* TWinControl::FindChildControl(std::wstring_view Name) const {
  for (TControl* control : FControls) {
    if (control->Name() == Name) return control;
    if (auto* container = dynamic_cast<TWinControl*>(control))
      if (TControl* found = container->FindChildControl(Name)) return found;
  }
  return nullptr;
}

TControl* TControl::FromHandle(HWND Wnd) {
  if (!Wnd) return nullptr;
  // Every program of the suite marks its windows with the same property; in
  // a window of another process it holds a pointer into that process.
  DWORD processId = 0;
  // GetWindowThreadProcessId gives 0 for a window that no longer exists, which also yields null.
  if (GetWindowThreadProcessId(Wnd, &processId) == 0 || processId != GetCurrentProcessId()) return nullptr;
  return static_cast<TControl*>(GetPropW(Wnd, kControlProp));
}

TControl* TControl::FindControl(HWND Wnd) {
  // Climbs from a window through its parents to the first one bound to a control, stopping after
  // the first window without WS_CHILD so that the search never leaves its top-level window.
  for (; Wnd; Wnd = GetAncestor(Wnd, GA_PARENT)) {
    if (TControl* control = FromHandle(Wnd)) return control;
    if (!(GetWindowLongPtrW(Wnd, GWL_STYLE) & WS_CHILD)) break;
  }
  return nullptr;
}

// Follows FParent to the root; null when the root is not a TForm.
TForm* TControl::ParentForm() const {
  const TControl* root = this;
  while (root->FParent) root = root->FParent;
  return dynamic_cast<TForm*>(const_cast<TControl*>(root));
}

// Only the root's FPixelsPerInch counts; the values held by children are ignored.
int TControl::CurrentPPI() const {
  const TControl* root = this;
  while (root->FParent) root = root->FParent;
  return root->FPixelsPerInch;
}

// SetBounds is the outside move: it records new anchor distances and realigns aligned siblings.
// Realign itself uses PlaceWindow, which keeps the recorded distances and does not trigger another
// Realign.
void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  PlaceWindow(ALeft, ATop, AWidth, AHeight);
  RecordAnchorDistances();
  if (FParent && FAlign != alNone) FParent->Realign();
}

void TControl::PlaceWindow(int ALeft, int ATop, int AWidth, int AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  SetWindowPos(FHandle, nullptr, ALeft, ATop, AWidth, WindowHeight(AHeight), SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::RecordAnchorDistances() {
  if (!FParent) return;
  // E.g. a client width of 400 with Left 10 and Width 100 gives a FRightDistance of 290, which
  // Realign later holds constant.
  FRightDistance = FParent->ClientWidth() - FLeft - FWidth;
  FBottomDistance = FParent->ClientHeight() - FTop - FHeight;
}

void TControl::SetAnchors(TAnchors Value) {
  FAnchors = Value;
  RecordAnchorDistances();
}

void TControl::SetAlign(TAlign Value) {
  FAlign = Value;
  if (FParent) FParent->Realign();
}

std::wstring TControl::Text() const {
  // Room for the terminator is added, then the string is trimmed to what GetWindowTextW actually
  // copied.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(FHandle)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(FHandle, text.data(), static_cast<int>(text.size()))));
  return text;
}

void TControl::SetText(const std::wstring& Value) { SetWindowTextW(FHandle, Value.c_str()); }

void TControl::TranslateTexts(TTextTranslation& Translation) {
  TranslateCaption(Translation);
  TranslateHint(Translation);
}

// Answering 1 to WM_ERASEBKGND leaves the whole background to Paint. WM_PRINTCLIENT paints into
// the caller's device context. The font is kept in FFontHandle to answer WM_GETFONT, with a
// repaint when WM_SETFONT asks for a redraw.
LRESULT TCustomPaintControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      const TPaintScope paint(FHandle);
      Paint(paint.DC());
      return 0;
    }
    case WM_PRINTCLIENT: Paint(reinterpret_cast<HDC>(WParam)); return 0;
    case WM_SETFONT:
      FFontHandle = reinterpret_cast<HFONT>(WParam);
      if (LOWORD(LParam)) InvalidateRect(FHandle, nullptr, FALSE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(FFontHandle);
    default: return TControl::WndProc(Msg, WParam, LParam);
  }
}

// Registers a class at most once per process: a name already registered is left as it is, even
// when Style, Background or Proc differ.
void RegisterWindowClass(const wchar_t* Name, UINT Style, HBRUSH Background, WNDPROC Proc) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof(wc);
  if (GetClassInfoExW(GetModuleHandleW(nullptr), Name, &wc)) return;
  wc = {};
  wc.cbSize = sizeof(wc);
  wc.style = Style;
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = Background;
  wc.lpszClassName = Name;
  RegisterClassExW(&wc);
}

HBRUSH TControl::ControlColors(UINT Msg, HDC DC) { return StyleHooks::ControlColors(Msg, DC); }

// The caption is passed to Translation before the hint because texts are matched by their position
// in the call sequence, so each pass must make the same calls in the same order.
void TControl::TranslateCaption(TTextTranslation& Translation) {
  std::wstring caption = Caption();
  if (Translation.Text(caption)) SetCaption(caption);
}

void TControl::TranslateHint(TTextTranslation& Translation) {
  std::wstring hint = FHint;
  if (Translation.Text(hint)) SetHint(hint);
}

// FTranslatedTexts lasts across calls, so a later TranslateIn with another domain starts again
// from the recorded originals.
void TControl::TranslateIn(std::wstring_view Domain) {
  FTextDomain = Domain;
  TTextTranslation translation(FTextDomain, FTranslatedTexts);
  TranslateTexts(translation);
}

// Texts are matched by call order through FIndex. A new slot records the value as both original
// and shown. When the value no longer equals what was last shown, the program has changed it, so
// it becomes the new original. The lookup always starts from the original, so switching domains
// never translates a translation; e.g. an original Open shown translated is looked up as Open
// again. Empty originals are not looked up. The result is true only when the text changes.
bool TTextTranslation::Text(std::wstring& Value) {
  if (FIndex >= FTexts.size()) FTexts.push_back({Value, Value});
  TTranslatedText& text = FTexts[FIndex++];
  if (text.Shown != Value) text = {Value, Value};
  const std::wstring translated = text.Original.empty() ? text.Original : dgettext(FDomain, text.Original);
  text.Shown = translated;
  if (translated == Value) return false;
  Value = translated;
  return true;
}

// SW_SHOWNOACTIVATE shows the window without activating it; an aligned control makes the parent
// realign, because Realign skips invisible children.
void TControl::SetVisible(bool Value) {
  ShowWindow(FHandle, Value ? SW_SHOWNOACTIVATE : SW_HIDE);
  if (FParent && FAlign != alNone) FParent->Realign();
}

void TControl::SetHint(const std::wstring& Value) {
  FHint = Value;
  UpdateHintTool();
}

void TControl::SetShowHint(bool Value) {
  FShowHint = Value;
  UpdateHintTool();
}

HWND TControl::HintWindow() const { return FormHintWindow(FHandle, false); }

// Only children with a window get tools, and an empty hint or ShowHint off removes the tool.
// FHasHintTool chooses between updating the text and adding the tool, and it stays false when the
// tool tip refuses the tool.
void TControl::UpdateHintTool() {
  if (!FHandle || !FParent) return;
  if (!FShowHint || FHint.empty()) {
    RemoveHintTool();
    return;
  }
  const HWND hint = FormHintWindow(FHandle, true);
  if (!hint) return;
  TOOLINFOW tool = HintToolOf(FHandle, &FHint);
  if (FHasHintTool) {
    SendMessageW(hint, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  } else {
    FHasHintTool = SendMessageW(hint, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool)) != 0;
  }
}

// The flag is cleared first, so the control counts as having no tool even when the tool tip window
// is already gone.
void TControl::RemoveHintTool() {
  if (!FHasHintTool) return;
  FHasHintTool = false;
  if (const HWND hint = FormHintWindow(FHandle, false)) {
    TOOLINFOW tool = HintToolOf(FHandle, nullptr);
    SendMessageW(hint, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }
}

void TControl::SetTabStop(bool Value) {
  LONG_PTR style = GetWindowLongPtrW(FHandle, GWL_STYLE);
  style = Value ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
  SetWindowLongPtrW(FHandle, GWL_STYLE, style);
}

// Value is the position among the other siblings: 0 or less goes first, 2 places the window after
// the second other sibling, and a value at or past their count goes last.
void TControl::SetTabOrder(int Value) {
  // The tab order is the order of the sibling windows.
  std::vector<HWND> siblings;
  for (HWND w = GetWindow(GetParent(FHandle), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT))
    if (w != FHandle) siblings.push_back(w);
  const HWND after = Value <= 0                                      ? HWND_TOP
                     : static_cast<size_t>(Value) >= siblings.size() ? HWND_BOTTOM
                                                                     : siblings[static_cast<size_t>(Value) - 1];
  SetWindowPos(FHandle, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// Also true when a window inside this one, such as an inner edit, has the focus.
bool TControl::Focused() const {
  const HWND focus = GetFocus();
  return focus && (focus == FHandle || IsChild(FHandle, focus));
}

void TControl::SetFocus() {
  // A form not shown yet remembers the control and focuses it when shown.
  TForm* form = ParentForm();
  if (form && form != this && !IsWindowVisible(form->Handle())) {
    form->SetActiveControl(this);
    return;
  }
  ::SetFocus(FHandle);
}

// Asks the focused window, through WM_GETDLGCODE with a made-up key-down message, whether it
// claims all keys or this message, so that the key is left to it.
bool TControl::WantsDialogKey(WORD Key) {
  HWND focus = GetFocus();
  if (!focus) return false;
  MSG msg{focus, WM_KEYDOWN, Key, 0, 0, {}};
  const LRESULT code = SendMessageW(focus, WM_GETDLGCODE, Key, reinterpret_cast<LPARAM>(&msg));
  return (code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE)) != 0;
}

LRESULT TControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // The tool tip learns of the mouse from us: its own subclassing of the
  // window would not survive our Detach.
  if (FHasHintTool && Msg >= WM_MOUSEFIRST && Msg <= WM_MOUSELAST)
    if (const HWND hint = FormHintWindow(FHandle, false)) {
      MSG msg{FHandle, Msg, WParam, LParam, static_cast<DWORD>(GetMessageTime()), {}};
      SendMessageW(hint, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
  switch (Msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // The handler may replace the key or set it to 0: 0 swallows the message, and any other
      // value goes on in place of the original. Key-up and WM_CHAR follow the same rule.
      if (OnKeyDown) {
        WORD key = static_cast<WORD>(WParam);
        OnKeyDown(this, key, KeyboardShiftState());
        if (!key) return 0;
        WParam = key;
      }
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (OnKeyUp) {
        WORD key = static_cast<WORD>(WParam);
        OnKeyUp(this, key, KeyboardShiftState());
        if (!key) return 0;
        WParam = key;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      // The control's own handling first: an edit moves its caret.
      const LRESULT result = DefaultHandler(Msg, WParam, LParam);
      if (OnMouseDown) OnMouseDown(this);
      return result;
    }
    case WM_CHAR:
      if (OnKeyPress) {
        wchar_t key = static_cast<wchar_t>(WParam);
        OnKeyPress(this, key);
        if (!key) return 0;
        WParam = key;
      }
      break;
    case WM_GETOBJECT:
      // What F11 reads out is also what a screen reader tells where the
      // system finds no name (a picture button, a list without a label).
      if (static_cast<LONG>(LParam) == OBJID_CLIENT && !FHint.empty() && FParent)
        if (const LRESULT named = NamedClientObject(FHandle, WParam, FHint)) return named;
      break;
    case WM_ERASEBKGND:
      // Our own window classes (forms, panels, splitters) erase with the button face of their class: under
      // a custom style with the style's.
      if (TStyleManager::IsCustomStyleActive() &&
          GetClassLongPtrW(FHandle, GCLP_HBRBACKGROUND) == static_cast<ULONG_PTR>(COLOR_BTNFACE + 1)) {
        RECT rc{};
        GetClientRect(FHandle, &rc);
        FillRect(reinterpret_cast<HDC>(WParam), &rc, StyleHooks::SolidBrush(clBtnFace));
        return 1;
      }
      break;
    default: break;
  }
  return DefaultHandler(Msg, WParam, LParam);
}

// After Detach FOldProc is null, so messages fall back to DefWindowProcW.
LRESULT TControl::DefaultHandler(UINT Msg, WPARAM WParam, LPARAM LParam) {
  return FOldProc ? CallWindowProcW(FOldProc, FHandle, Msg, WParam, LParam)
                  : DefWindowProcW(FHandle, Msg, WParam, LParam);
}

void TControl::ChangeScale(int M, int D) {
  // The edges are scaled, not the sizes: controls that touch at one DPI
  // still touch at another instead of overlapping by a rounded pixel. An
  // aligned control keeps its scaled size; the alignment gives its place.
  const int left = MulDiv(FLeft, M, D), top = MulDiv(FTop, M, D);
  if (FAlign != alNone)
    PlaceWindow(left, top, MulDiv(FWidth, M, D), MulDiv(FHeight, M, D));
  else
    PlaceWindow(left, top, MulDiv(FLeft + FWidth, M, D) - left, MulDiv(FTop + FHeight, M, D) - top);
  RecordAnchorDistances();
}

// A control with its own TFont rebuilds it at the current PPI and uses it instead of the inherited
// Font; all others take the given font, with a redraw.
void TControl::FontChanged(HFONT Font) {
  if (FFont) {
    FFont->SetPixelsPerInch(CurrentPPI());
    Font = FFont->Handle();
  }
  SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(Font), TRUE);
}

void TControl::SetFont(const TFont& Value) {
  // The window keeps using the old GDI font until it has the new one.
  auto font = std::make_unique<TFont>(Value);
  font->SetPixelsPerInch(CurrentPPI());
  SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(font->Handle()), TRUE);
  FFont = std::move(font);
  OwnFontChanged();
}

// A copy of the form's font at this control's PPI; it is given a null handle when the control is
// on no form.
TFont TControl::FormFont() const {
  TFont font;
  font.SetPixelsPerInch(CurrentPPI());
  const TForm* form = ParentForm();
  font.AssignHandle(form ? form->FontHandle() : nullptr);
  return font;
}

// Only a control with its own font acts: it switches back to the form's font (null for the form
// itself), and FFont is dropped only after the window has stopped using it.
void TControl::SetParentFont() {
  if (!FFont) return;
  const TForm* form = ParentForm();
  SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(form && form != this ? form->FontHandle() : nullptr),
               TRUE);
  FFont.reset();
  OwnFontChanged();
}

// --- TWinControl ------------------------------------------------------------

TWinControl::~TWinControl() {
  // Children that outlive their parent (not the way to use them) must not
  // reach back into it.
  for (TControl* control : FControls) control->FParent = nullptr;
}

// GetClientRect always reports left and top as 0, so right and bottom are the sizes.
int TWinControl::ClientWidth() const {
  RECT rc{};
  GetClientRect(FHandle, &rc);
  return rc.right;
}

int TWinControl::ClientHeight() const {
  RECT rc{};
  GetClientRect(FHandle, &rc);
  return rc.bottom;
}

void TWinControl::Loaded() {
  // A child's Loaded may add controls: walk a copy.
  const std::vector<TControl*> controls = FControls;
  for (TControl* control : controls) control->Loaded();
}

// Asks the parent in turn, so the chain ends at a class that answers with a font itself, or with
// null at the root.
HFONT TWinControl::FontHandle() const { return FParent ? FParent->FontHandle() : nullptr; }

// True while the form rescales; WM_SIZE then skips Realign and OnResize, because ChangeScale
// places the children itself.
bool TWinControl::Scaling() const {
  const TForm* form = ParentForm();
  return form && form->IsScaling();
}

// Aligned children are placed in passes (top, bottom, left, right, then client), each taking its
// strip from the rectangle that remains. Top and bottom bars therefore span the full width, side
// bars fit between them, and each alClient child gets the whole remainder. E.g. with a 400 by 300
// client area, a top bar 20 high and a left bar 100 wide, the top bar gets 0,0,400,20 and the left
// bar 0,20,100,280.
void TWinControl::Realign() {
  RECT rc{};
  GetClientRect(FHandle, &rc);
  const int width = rc.right, height = rc.bottom;
  for (TAlign align : {alTop, alBottom, alLeft, alRight, alClient}) {
    for (TControl* control : FControls) {
      if (control->FAlign != align || !control->Visible()) continue;
      int l = rc.left, t = rc.top, w = rc.right - rc.left, h = rc.bottom - rc.top;
      switch (align) {
        case alTop:
          h = control->FHeight;
          rc.top += h;
          break;
        case alBottom:
          h = control->FHeight;
          t = rc.bottom - h;
          rc.bottom -= h;
          break;
        case alLeft:
          w = control->FWidth;
          rc.left += w;
          break;
        case alRight:
          w = control->FWidth;
          l = rc.right - w;
          rc.right -= w;
          break;
        default: break;
      }
      // Once the remainder is used up, sizes would go negative, so they are clamped to 0.
      control->PlaceWindow(l, t, std::max(w, 0), std::max(h, 0));
    }
  }
  // Non-aligned children keep their recorded right and bottom distances: with left and right
  // anchors the width stretches, and with right alone the control moves. E.g. when the width grows
  // from 400 to 500, with Left 10 and FRightDistance 290, the width becomes 200.
  for (TControl* control : FControls) {
    if (control->FAlign != alNone) continue;
    int l = control->FLeft, t = control->FTop, w = control->FWidth, h = control->FHeight;
    const TAnchors anchors = control->FAnchors;
    if (anchors & akRight) {
      if (anchors & akLeft)
        w = width - l - control->FRightDistance;
      else
        l = width - control->FRightDistance - w;
    }
    if (anchors & akBottom) {
      if (anchors & akTop)
        h = height - t - control->FBottomDistance;
      else
        t = height - control->FBottomDistance - h;
    }
    w = std::max(w, 0);
    h = std::max(h, 0);
    // Only controls whose place changed are moved.
    if (l != control->FLeft || t != control->FTop || w != control->FWidth || h != control->FHeight)
      control->PlaceWindow(l, t, w, h);
  }
}

// Notifications, commands and owner-draw requests arrive at the parent and are handed to the child
// object that sent them; only those the child leaves unhandled go on to default handling. The
// child != this test keeps a window from dispatching to itself.
LRESULT TWinControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_COMMAND:
      if (TControl* child = FromHandle(reinterpret_cast<HWND>(LParam)); child && child != this)
        if (child->CommandNotify(HIWORD(WParam))) return 0;
      break;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(LParam);
      LRESULT result = 0;
      if (TControl* child = FromHandle(header->hwndFrom); child && child != this)
        if (child->Notify(*header, result)) return result;
      break;
    }
    case WM_DRAWITEM: {
      auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(LParam);
      if (item->CtlType != ODT_MENU)
        if (TControl* child = FromHandle(item->hwndItem); child && child != this && child->DrawItem(*item)) return TRUE;
      break;
    }
    case WM_MEASUREITEM: {
      // WM_MEASUREITEM carries no window handle, so the child is found by its control id through
      // GetDlgItem.
      auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(LParam);
      if (item->CtlType != ODT_MENU)
        if (TControl* child = FromHandle(GetDlgItem(FHandle, static_cast<int>(item->CtlID)));
            child && child != this && child->MeasureItem(*item))
          return TRUE;
      break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: {
      // A colour message from a window with no control of this process falls to this control's own
      // ControlColors; a null brush leaves the colours to default handling.
      TControl* child = FromHandle(reinterpret_cast<HWND>(LParam));
      if (HBRUSH brush = (child ? child : this)->ControlColors(Msg, reinterpret_cast<HDC>(WParam)))
        return reinterpret_cast<LRESULT>(brush);
      break;
    }
    case WM_SIZE:
      if (!Scaling()) {
        Realign();
        if (OnResize) OnResize(this);
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      // The event comes after the window's own handling, so an edit shows
      // its caret before OnEnter looks at it.
      const LRESULT result = TControl::WndProc(Msg, WParam, LParam);
      if (const TNotifyEvent& event = Msg == WM_SETFOCUS ? OnEnter : OnExit) event(this);
      return result;
    }
    default: break;
  }
  return TControl::WndProc(Msg, WParam, LParam);
}

// Scaling recurses: each child scales its own edges, then its children.
void TWinControl::ChangeScale(int M, int D) {
  TControl::ChangeScale(M, D);
  for (TControl* control : FControls) control->ChangeScale(M, D);
}

// The font spreads down the tree; children with a font of their own keep it, rebuilt for the
// current PPI.
void TWinControl::FontChanged(HFONT Font) {
  TControl::FontChanged(Font);
  for (TControl* control : FControls) control->FontChanged(Font);
}
