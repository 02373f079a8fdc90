#pragma once
// The small window utilities every dialog uses: placing a form at a point or
// centring it, keeping forms inside the work area of their monitor, scaling
// design values (given at 96 dpi) to a monitor's DPI, measuring texts in a
// font, the screen points at the corners of a control (where a dialog opens
// next to the button that called it), tab stops for screen readers, ending
// the Windows session and the list of installed code pages.
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"

// The points a dialog is asked to open at that are not points: centred on
// the main form, and centred on the screen. Any other point is a position in
// screen pixels, where a negative coordinate keeps the form's own.
inline constexpr POINT DefaultPos{-1, -1};
inline constexpr POINT CenterPos{-1, 0};

// --- The dialog a routine shows ----------------------------------------------

// Makes a fresh dialog, known as Current while Run shows it, and frees it
// after; Current is the one before again, also when Run throws. A dialog
// opened while another of its kind is shown never takes over (and then
// frees) the one its caller is still waiting on.
template <typename TDialog, typename F>
auto WithFreshDialog(TDialog*& Current, const F& Run) {
  const auto dialog = std::make_unique<TDialog>();
  struct TRestore {
    TDialog*& Current;
    TDialog* Previous;
    ~TRestore() { Current = Previous; }
  } restore{Current, Current};
  Current = dialog.get();
  return Run(*dialog);
}

// --- Placement --------------------------------------------------------------

// Moves the rectangle into the work area of the monitor nearest to (Left,
// Top), with a margin of 20 pixels left, right and top and 30 at the bottom
// (at 96 dpi, scaled to that monitor). The left and top edges win, so a
// rectangle larger than the work area ends at the left and top margin.
void FitToWorkArea(int& Left, int& Top, int Width, int Height);
// Keeps the form inside the work area of its monitor (dialogs call it when shown).
void FitFormToWorkArea(TForm& Form);
// Places the form at APos (DefaultPos and CenterPos centre it); with Above
// the form ends at the point instead of starting there. A point is kept
// inside the work area.
void PlaceForm(TForm& Form, POINT APos, bool Above = false);
// How PlaceForm reads the points that are not points. The defaults are the
// suite's; the maintenance tools keep the placement they have always had.
struct TPlacementOptions {
  // CenterPos centres the form on the screen.
  bool ScreenCenterPoint = true;
  // Any other point with a negative coordinate centres the form on the main
  // form, rather than keeping the form's own coordinate.
  bool NegativeCentersOnMainForm = false;
};
// Puts Options in place for the forms placed from now on; the ones before.
TPlacementOptions SetPlacementOptions(const TPlacementOptions& Options);
// The top-left point at which the rectangle lies inside the monitor's work
// area with a margin of 50 pixels (at 96 dpi); an edge lying on the work
// area's edge is moved in by the margin too.
POINT FitRectToMonitor(const TMonitor& Monitor, const RECT& Rect);
// Makes the form's client area end Margin pixels right of the control.
void FitClientWidth(TForm& Form, const TControl& Control, int Margin);
// Makes the form's client area wide enough for a text of TextWidth pixels in
// Field with 20 pixels (at 96 dpi) to spare, the field keeping its margins
// to the form's edges; never narrower than MinWidth.
void FitClientWidthToText(TForm& Form, const TControl& Field, int TextWidth, int MinWidth);

// --- DPI --------------------------------------------------------------------

// A 96-dpi value at the DPI of the form's monitor.
int ScaleToForm(int Value, const TForm& Form);
int ScaleToMonitor(int Value, const TMonitor& Monitor);
// A value given at BaseDpi, at the DPI of the form's monitor.
int ScaleFromDpi(int Value, int BaseDpi, const TForm& Form);
// Brings the item height of every owner-drawn combo box below Control to
// NewDPI from the DPI it was given at (the form does not, see
// platform/StdCtrls.h); for a form's OnAfterMonitorDpiChanged and its
// creation. A box made at the form's DPI is not scaled again.
void ScaleComboItemHeights(TWinControl& Control, int NewDPI);

// --- Text measurement (pixels) ------------------------------------------------

// Lines of a text are separated by CR LF. An empty text is one line, and a
// text ending in CR LF ends with an empty line.
int LineCount(std::wstring_view Text);
// The width of the widest line.
int MaxLineWidth(const std::wstring& Text, TCanvas& Canvas);
int TextWidthOfFont(const std::wstring& Text, const TFont& Font);
int MaxLineWidthOfFont(const std::wstring& Text, const TFont& Font);
// The width of the widest text; 0 for none.
int MaxStringsWidthOfFont(const std::vector<std::wstring>& Strings, const TFont& Font);
// x: the widest line; y: the lines times the height of "X".
POINT TextExtentOfFont(const std::wstring& Text, const TFont& Font);
// The text, or its longest beginning followed by "..." that fits MaxWidth;
// never shorter than the first three characters and "..." (a character pair
// is never split).
std::wstring FitTextToWidth(const std::wstring& Text, TCanvas& Canvas, int MaxWidth);

// --- Points at controls (screen pixels) ---------------------------------------

POINT GetCursorPosition(POINT Offset = {0, 0});
POINT TopLeftPos(const TControl& Control);
POINT TopLeftPosOffset(const TControl& Control, POINT Offset);
POINT BottomLeftPos(const TControl& Control);
POINT BottomLeftPosOffset(const TControl& Control, POINT Offset);
POINT BottomLeftPosOffset(const TControl& Control, int dx, int dy);
POINT TopRightPos(const TControl& Control);
POINT TopRightPosOffset(const TControl& Control, POINT Offset);
POINT BottomRightPos(const TControl& Control);
POINT BottomRightPosOffset(const TControl& Control, POINT Offset);

// --- Accessibility ------------------------------------------------------------

// Puts every static text and read-only edit below Control into the tab order
// (Value true) or takes it out, so that a screen reader reaches texts that
// are only shown.
void SetReadOnlyTabStops(TWinControl& Control, bool Value);

// --- Ending the session ---------------------------------------------------------

// The user's answer and the calls that change the system, one for one. Tests
// put a double in their place: the system's would end the test run's session.
class IShutdownCalls {
public:
  virtual ~IShutdownCalls() = default;
  // A confirmation with the buttons Yes and No; true for Yes.
  virtual bool ConfirmYesNo(const std::wstring& Prompt) = 0;
  virtual BOOL AdjustTokenPrivileges(HANDLE Token, TOKEN_PRIVILEGES& NewState) = 0;
  virtual BOOL ExitWindowsEx(UINT Flags, DWORD Reason) = 0;
  virtual BOOL InitiateSystemShutdownExW(wchar_t* MachineName, wchar_t* Message, DWORD Timeout, BOOL ForceAppsClosed,
                                         BOOL RebootAfterShutdown, DWORD Reason) = 0;
};

// Puts calls in place (nullptr: the system's again) and returns those that were.
IShutdownCalls* SetShutdownCalls(IShutdownCalls* Calls);

// Enables SeShutdownPrivilege in the process token. True as well when the
// token cannot be opened: the shutdown call itself then decides.
bool EnableShutdownPrivilege();
// Asks Prompt first unless it is empty (false on No), then ExitWindowsEx
// with Flags and Reason. False when a step fails; the cause is in GetLastError.
bool ConfirmExitWindows(const std::wstring& Prompt, UINT Flags, DWORD Reason);
// The same question, then shuts the local machine down (or restarts it) at
// once, closing applications without asking them.
bool ConfirmSystemShutdown(const std::wstring& Prompt, bool Restart, DWORD Reason);

// --- Code pages -------------------------------------------------------------------

struct TCodePageEntry {
  std::wstring Text;  // "name - (number)"
  UINT CodePage = 0;
};

// Every installed code page, sorted by text; a non-empty First comes first
// as a blank and First, with code page 0. False, with List unchanged, when
// the system cannot list them.
bool GetCodePageList(std::vector<TCodePageEntry>& List, const std::wstring& First);
