/*
 * Gathers helpers for forms and controls. It places a form at a requested point inside its
 * monitor's work area and scales values to a monitor's DPI. It measures text in a font on a
 * private memory canvas and finds screen points at a control's corners. It also sets tab stops for
 * read-only fields, ends the Windows session and lists the system's code pages. Placement follows
 * the options in FPlacement; the shutdown functions reach the system only through GShutdownCalls,
 * which SetShutdownCalls can replace.
 */
#include "ui/WinUtils.h"

#include <algorithm>
#include <cwchar>
#include <utility>

#include "foundation/ExtSysUtils.h"
#include "platform/Gettext.h"
#include "platform/Handles.h"
#include "platform/Replaceable.h"
#include "platform/StdCtrls.h"
#include "platform/SysUtils.h"

// --- Placement --------------------------------------------------------------

namespace {

bool SamePoint(POINT A, POINT B) { return A.x == B.x && A.y == B.y; }

void MoveForm(TForm& Form, int Left, int Top) { Form.SetBounds(Left, Top, Form.Width(), Form.Height()); }

// Read by PlaceForm; SetPlacementOptions hands back the old options so a caller can restore them.
TPlacementOptions FPlacement;

}  // namespace

TPlacementOptions SetPlacementOptions(const TPlacementOptions& Options) { return std::exchange(FPlacement, Options); }

void FitToWorkArea(int& Left, int& Top, int Width, int Height) {
  // The monitor is the one under the top-left corner, even when most of the form lies on another.
  const TMonitor monitor = Screen.MonitorFromPoint({Left, Top});
  const RECT work = monitor.WorkareaRect();
  const int dpi = monitor.PixelsPerInch();
  const auto scaled = [dpi](int Value) { return ScaleFrom96(Value, dpi); };
  // The right and bottom edges are pulled in first, then the left and top edges, so a form wider
  // than the work area ends 20 (scaled) right of the work area's left edge. Work area right 1920,
  // Left 1800 and Width 300 give Left = 1920 - 300 - scaled(20).
  if (Left + Width > work.right) Left = work.right - Width - scaled(20);
  if (Left < work.left) Left = work.left + scaled(20);
  if (Top + Height > work.bottom) Top = work.bottom - Height - scaled(30);
  if (Top < work.top) Top = work.top + scaled(20);
}

void FitFormToWorkArea(TForm& Form) {
  int left = Form.Left(), top = Form.Top();
  FitToWorkArea(left, top, Form.Width(), Form.Height());
  MoveForm(Form, left, top);
}

void PlaceForm(TForm& Form, POINT APos, bool Above) {
  // CenterPos centres on the screen only while ScreenCenterPoint is set; otherwise it is placed
  // like any other point.
  if (FPlacement.ScreenCenterPoint && SamePoint(APos, CenterPos)) {
    Form.SetPosition(poScreenCenter);
    return;
  }
  if (SamePoint(APos, DefaultPos) || (FPlacement.NegativeCentersOnMainForm && (APos.x < 0 || APos.y < 0))) {
    Form.SetPosition(poMainFormCenter);
    return;
  }
  Form.SetPosition(poDesigned);
  // Without NegativeCentersOnMainForm a negative coordinate keeps the form's own Left or Top on
  // that axis, so {100, -1} moves only Left, to 100.
  int left = APos.x < 0 ? Form.Left() : APos.x;
  int top = APos.y < 0 ? Form.Top() : APos.y;
  // Above makes APos the bottom-left corner instead of the top-left.
  if (Above) top -= Form.Height();
  FitToWorkArea(left, top, Form.Width(), Form.Height());
  MoveForm(Form, left, top);
}

POINT FitRectToMonitor(const TMonitor& Monitor, const RECT& Rect) {
  const RECT work = Monitor.WorkareaRect();
  const int margin = ScaleFrom96(50, Monitor.PixelsPerInch());
  POINT result{Rect.left, Rect.top};
  // Each overhanging edge moves the corner back inside with a margin of 50 scaled to the monitor.
  // Because of <=, a corner lying on or beyond the work area's left or top edge is also moved in
  // by that margin. Only the corner is returned; the size stays the same.
  if (Rect.right > work.right) result.x = work.right - (Rect.right - Rect.left) - margin;
  if (result.x <= work.left) result.x = work.left + margin;
  if (Rect.bottom > work.bottom) result.y = work.bottom - (Rect.bottom - Rect.top) - margin;
  if (result.y <= work.top) result.y = work.top + margin;
  return result;
}

void FitClientWidth(TForm& Form, const TControl& Control, int Margin) {
  Form.SetClientWidth(Control.Left() + Control.Width() + Margin);
}

void FitClientWidthToText(TForm& Form, const TControl& Field, int TextWidth, int MinWidth) {
  // margins is the space the form keeps around Field. A client width of 400 with a 300-wide field
  // keeps 100, and a text 350 wide asks for 450 plus the scaled 20, never less than MinWidth.
  const int margins = Form.ClientWidth() - Field.Width();
  Form.SetClientWidth(std::max(MinWidth, TextWidth + ScaleToForm(20, Form) + margins));
}

// --- DPI --------------------------------------------------------------------

int ScaleToForm(int Value, const TForm& Form) { return ScaleToMonitor(Value, Form.Monitor()); }

int ScaleToMonitor(int Value, const TMonitor& Monitor) { return ScaleFrom96(Value, Monitor.PixelsPerInch()); }

int ScaleFromDpi(int Value, int BaseDpi, const TForm& Form) {
  // MulDiv rounds: 10 designed at 96 DPI gives 15 on a 144 DPI monitor.
  return MulDiv(Value, Form.Monitor().PixelsPerInch(), BaseDpi);
}

void ScaleComboItemHeights(TWinControl& Control, int NewDPI) {
  for (int i = 0; i < Control.ControlCount(); ++i) {
    TControl* child = Control.Controls(i);
    // Only owner-drawn combo boxes get a new height, from ItemHeightAt for the new DPI; every
    // child container is searched in turn, at any depth.
    if (auto* combo = dynamic_cast<TComboBox*>(child);
        combo && (combo->Style() == csOwnerDrawFixed || combo->Style() == csOwnerDrawVariable))
      combo->SetItemHeight(combo->ItemHeightAt(NewDPI));
    if (auto* container = dynamic_cast<TWinControl*>(child)) ScaleComboItemHeights(*container, NewDPI);
  }
}

// --- Text measurement -------------------------------------------------------

namespace {

const std::wstring_view kLineBreak = L"\r\n";
const std::wstring kEllipsis = L"...";

// A canvas on a memory bitmap of its own, in a copy of the given font.
class TMeasureCanvas {
public:
  // A DC compatible with the screen, with its own 1 x 1 bitmap selected, so measuring needs no
  // window and draws on none.
  explicit TMeasureCanvas(const TFont& Font) : FDC(CreateCompatibleDC(nullptr)) {
    if (FDC) {
      FBitmap.Reset(CreateCompatibleBitmap(FDC, 1, 1));
      FOldBitmap = SelectObject(FDC, FBitmap.Get());
    }
    FCanvas.SetHandle(FDC);
    FCanvas.Font.Assign(Font);
  }
  ~TMeasureCanvas() {
    if (!FDC) return;
    // The old bitmap goes back in before the DC is deleted; FBitmap is a member, destroyed only
    // after this body, when it is no longer selected.
    SelectObject(FDC, FOldBitmap);
    DeleteDC(FDC);
  }
  TMeasureCanvas(const TMeasureCanvas&) = delete;
  TMeasureCanvas& operator=(const TMeasureCanvas&) = delete;
  TCanvas& Canvas() { return FCanvas; }

private:
  HDC FDC;
  TGdiObject<HBITMAP> FBitmap;
  HGDIOBJ FOldBitmap = nullptr;
  TCanvas FCanvas;
};

// The first Count characters, one fewer when that would split a surrogate
// pair (a cut name must stay valid text).
std::wstring Beginning(const std::wstring& Text, size_t Count) {
  // For L"a" followed by a surrogate pair, Count 2 would end between the two halves and becomes 1.
  if (Count > 0 && Count < Text.size() && IS_HIGH_SURROGATE(Text[Count - 1]) && IS_LOW_SURROGATE(Text[Count])) --Count;
  return Text.substr(0, Count);
}

}  // namespace

int LineCount(std::wstring_view Text) {
  // Text with no CR LF, even empty text, is one line; "a\r\nb\r\n" counts 3.
  int count = 1;
  for (size_t pos = Text.find(kLineBreak); pos != std::wstring_view::npos; pos = Text.find(kLineBreak, pos + 2))
    ++count;
  return count;
}

int MaxLineWidth(const std::wstring& Text, TCanvas& Canvas) {
  int widest = 0;
  size_t start = 0;
  while (true) {
    const size_t end = std::min(Text.find(kLineBreak, start), Text.size());
    // Empty lines are skipped, so a text ending in CR LF adds no line to measure.
    if (end > start) widest = std::max(widest, Canvas.TextWidth(Text.substr(start, end - start)));
    if (end == Text.size()) break;
    start = end + kLineBreak.size();
  }
  return widest;
}

int TextWidthOfFont(const std::wstring& Text, const TFont& Font) {
  TMeasureCanvas measure(Font);
  return measure.Canvas().TextWidth(Text);
}

int MaxLineWidthOfFont(const std::wstring& Text, const TFont& Font) {
  TMeasureCanvas measure(Font);
  return MaxLineWidth(Text, measure.Canvas());
}

int MaxStringsWidthOfFont(const std::vector<std::wstring>& Strings, const TFont& Font) {
  TMeasureCanvas measure(Font);
  int widest = 0;
  for (const std::wstring& text : Strings) widest = std::max(widest, measure.Canvas().TextWidth(text));
  return widest;
}

POINT TextExtentOfFont(const std::wstring& Text, const TFont& Font) {
  TMeasureCanvas measure(Font);
  // The height takes every line to be as high as "X" in the font.
  return {MaxLineWidth(Text, measure.Canvas()), LineCount(Text) * measure.Canvas().TextHeight(L"X")};
}

std::wstring FitTextToWidth(const std::wstring& Text, TCanvas& Canvas, int MaxWidth) {
  // Text of up to three characters is never cut. The three-character form with ellipsis is
  // returned even when it is wider than MaxWidth, so a result can exceed MaxWidth.
  if (Text.size() <= 3) return Text;
  const std::wstring shortest = Beginning(Text, 3) + kEllipsis;
  if (Canvas.TextWidth(shortest) >= MaxWidth) return shortest;
  if (Canvas.TextWidth(Text) <= MaxWidth) return Text;
  // The shortest form fits, so the search ends at three characters at the latest.
  std::wstring rest = Text;
  do {
    // Drops one character at a time from the end while the form with ellipsis is still too wide.
    rest = Beginning(rest, rest.size() - 1);
  } while (rest.size() > 3 && Canvas.TextWidth(rest + kEllipsis) > MaxWidth);
  return rest + kEllipsis;
}

// --- Points at controls -----------------------------------------------------

namespace {

// A point in the control's parent's client area on the screen; a control
// without parent (a form) has screen coordinates already.
POINT OnScreen(const TControl& Control, int X, int Y, POINT Offset) {
  POINT point{X, Y};
  // Left and Top are measured in the parent's client area, which ClientToScreen maps; the offset
  // is added on the screen afterwards.
  if (const TWinControl* parent = Control.Parent()) ClientToScreen(parent->Handle(), &point);
  return {point.x + Offset.x, point.y + Offset.y};
}

}  // namespace

POINT GetCursorPosition(POINT Offset) {
  POINT point{};
  GetCursorPos(&point);
  return {point.x + Offset.x, point.y + Offset.y};
}

POINT TopLeftPos(const TControl& Control) { return TopLeftPosOffset(Control, {0, 0}); }

POINT TopLeftPosOffset(const TControl& Control, POINT Offset) {
  return OnScreen(Control, Control.Left(), Control.Top(), Offset);
}

POINT BottomLeftPos(const TControl& Control) { return BottomLeftPosOffset(Control, {0, 0}); }

POINT BottomLeftPosOffset(const TControl& Control, POINT Offset) {
  return OnScreen(Control, Control.Left(), Control.Top() + Control.Height(), Offset);
}

POINT BottomLeftPosOffset(const TControl& Control, int dx, int dy) { return BottomLeftPosOffset(Control, {dx, dy}); }

POINT TopRightPos(const TControl& Control) { return TopRightPosOffset(Control, {0, 0}); }

POINT TopRightPosOffset(const TControl& Control, POINT Offset) {
  return OnScreen(Control, Control.Left() + Control.Width(), Control.Top(), Offset);
}

POINT BottomRightPos(const TControl& Control) { return BottomRightPosOffset(Control, {0, 0}); }

POINT BottomRightPosOffset(const TControl& Control, POINT Offset) {
  return OnScreen(Control, Control.Left() + Control.Width(), Control.Top() + Control.Height(), Offset);
}

// --- Accessibility ----------------------------------------------------------

void SetReadOnlyTabStops(TWinControl& Control, bool Value) {
  // Static texts always take Value, edits only when read-only, so writable edits keep their tab
  // stops; nested containers are handled the same way.
  for (int i = 0; i < Control.ControlCount(); ++i) {
    TControl* child = Control.Controls(i);
    if (dynamic_cast<TStaticText*>(child)) {
      child->SetTabStop(Value);
    } else if (auto* edit = dynamic_cast<TCustomEdit*>(child); edit && edit->ReadOnly()) {
      edit->SetTabStop(Value);
    }
    if (auto* container = dynamic_cast<TWinControl*>(child)) SetReadOnlyTabStops(*container, Value);
  }
}

// --- Ending the session -----------------------------------------------------

namespace {

class TSystemShutdownCalls : public IShutdownCalls {
public:
  bool ConfirmYesNo(const std::wstring& Prompt) override {
    return MessageBoxW(GetActiveWindow(), Prompt.c_str(), _(L"Confirm").c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES;
  }
  BOOL AdjustTokenPrivileges(HANDLE Token, TOKEN_PRIVILEGES& NewState) override {
    return ::AdjustTokenPrivileges(Token, FALSE, &NewState, 0, nullptr, nullptr);
  }
  BOOL ExitWindowsEx(UINT Flags, DWORD Reason) override { return ::ExitWindowsEx(Flags, Reason); }
  BOOL InitiateSystemShutdownExW(wchar_t* MachineName, wchar_t* Message, DWORD Timeout, BOOL ForceAppsClosed,
                                 BOOL RebootAfterShutdown, DWORD Reason) override {
    return ::InitiateSystemShutdownExW(MachineName, Message, Timeout, ForceAppsClosed, RebootAfterShutdown, Reason);
  }
};

// The system calls, and the default behind GShutdownCalls until SetShutdownCalls puts another
// implementation in its place.
TSystemShutdownCalls GSystemShutdownCalls;
TReplaceable<IShutdownCalls> GShutdownCalls(GSystemShutdownCalls);

}  // namespace

IShutdownCalls* SetShutdownCalls(IShutdownCalls* Calls) { return GShutdownCalls.Replace(Calls); }

// A 64-bit program always runs on Windows NT, so there is no platform to
// tell apart before the token is asked.
bool EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return true;
  // owned closes the token on every return from here on.
  THandle owned(token);
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (!LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid)) return false;
  const bool enabled = GShutdownCalls.Get().AdjustTokenPrivileges(token, privileges) != 0;
  // The caller reads the cause of a failure; closing the token must not replace it.
  const DWORD error = GetLastError();
  owned.Close();
  SetLastError(error);
  return enabled;
}

bool ConfirmExitWindows(const std::wstring& Prompt, UINT Flags, DWORD Reason) {
  IShutdownCalls& calls = GShutdownCalls.Get();
  // An empty Prompt skips the question. The order is question, privilege, then the call, and each
  // failure stops before the next step.
  if (!Prompt.empty() && !calls.ConfirmYesNo(Prompt)) return false;
  if (!EnableShutdownPrivilege()) return false;
  return calls.ExitWindowsEx(Flags, Reason) != 0;
}

bool ConfirmSystemShutdown(const std::wstring& Prompt, bool Restart, DWORD Reason) {
  IShutdownCalls& calls = GShutdownCalls.Get();
  if (!Prompt.empty() && !calls.ConfirmYesNo(Prompt)) return false;
  if (!EnableShutdownPrivilege()) return false;
  // Acts on the local machine with no message and no delay, and forces applications closed.
  return calls.InitiateSystemShutdownExW(nullptr, nullptr, 0, TRUE, Restart ? TRUE : FALSE, Reason) != 0;
}

// --- Code pages -------------------------------------------------------------

namespace {

// The list being filled while the system enumerates (its callback has no
// argument of ours); GetCodePageList is therefore not reentrant.
thread_local std::vector<TCodePageEntry>* GCodePages = nullptr;
thread_local bool GCodePagesFailed = false;

// "1252  (ANSI - Latin I)" gives "ANSI - Latin I". Only the parentheses
// around the whole description go: "54936 (GB18030 Simplified Chinese (4
// byte))" keeps the inner pair whole. A name without the leading number (as
// Wine gives them) is kept as it is.
std::wstring CodePageName(std::wstring_view Name) {
  // digits > 0 requires a leading number, and the number goes only when a blank follows it; Trim
  // then removes further blanks before the parenthesis.
  const size_t digits = Name.find_first_not_of(L"0123456789");
  if (digits > 0 && digits != std::wstring_view::npos && Name[digits] == L' ') Name.remove_prefix(digits + 1);
  Name = Trim(Name);
  // Only one outer pair goes, and only when the name both starts and ends with it.
  if (Name.size() >= 2 && Name.front() == L'(' && Name.back() == L')') Name = Name.substr(1, Name.size() - 2);
  return std::wstring(Name);
}

BOOL CALLBACK AddCodePage(LPWSTR Number) {
  try {
    // Each code page arrives as a decimal string; pages the system lists but cannot describe are
    // left out.
    const UINT codePage = static_cast<UINT>(std::wcstoul(Number, nullptr, 10));
    CPINFOEXW info{};
    if (IsValidCodePage(codePage) && GetCPInfoExW(codePage, 0, &info))
      GCodePages->push_back(
          {SafeFormat(L"%s - (%u)", {CodePageName(info.CodePageName), info.CodePage}), info.CodePage});
    return TRUE;
  } catch (...) {
    // An exception must not cross the system's callback, so the failure is recorded and FALSE
    // stops the enumeration.
    GCodePagesFailed = true;
    return FALSE;
  }
}

bool TextLess(const TCodePageEntry& A, const TCodePageEntry& B) {
  // Ignores case and orders the names by the user's locale.
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, A.Text.c_str(), static_cast<int>(A.Text.size()),
                        B.Text.c_str(), static_cast<int>(B.Text.size())) == CSTR_LESS_THAN;
}

}  // namespace

bool GetCodePageList(std::vector<TCodePageEntry>& List, const std::wstring& First) {
  std::vector<TCodePageEntry> pages;
  // The callback reaches the list through GCodePages only while EnumSystemCodePagesW runs; the
  // pointer is reset before any early return, and on failure List is left as it was.
  GCodePages = &pages;
  GCodePagesFailed = false;
  const bool enumerated = EnumSystemCodePagesW(AddCodePage, CP_SUPPORTED) != 0;
  GCodePages = nullptr;
  if (!enumerated || GCodePagesFailed) return false;
  // stable_sort keeps the system's order among names that compare equal.
  std::stable_sort(pages.begin(), pages.end(), TextLess);
  // The leading blank keeps the first line above every name, whatever the
  // collation makes of blanks.
  if (!First.empty()) pages.insert(pages.begin(), {L" " + First, 0});
  List = std::move(pages);
  return true;
}
