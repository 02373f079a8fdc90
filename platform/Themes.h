#pragma once
// Styles: the look of every form of the program at once. The default style
// is Windows' own ("Windows": system colours and the visual theme); the dark
// style ("Windows10 Dark") is a palette of our own that the forms apply
// through WM_CTLCOLOR*, owner drawing and, on Windows, the dark title bar
// and scroll bars. One style is active for the whole process; switching it
// repaints the open forms.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Graphics.h"

// Colours of a style's controls, by the names the forms ask for.
enum TStyleColor {
  scButtonNormal,
  scButtonPressed,
  scComboBox,
  scHintGradientEnd,
  scListBox,
  scListView,
  scPanel,
  // A selected item of a list or tree while its control has no focus.
  scSelectionInactive,
};
constexpr int kStyleColorCount = scSelectionInactive + 1;

// Text colours of a style's controls.
enum TStyleFont {
  sfComboBoxItemDisabled,
  sfComboBoxItemNormal,
  sfComboBoxItemSelected,
  sfListItemTextHot,
  sfListItemTextNormal,
  sfListItemTextSelected,
};
constexpr int kStyleFontCount = sfListItemTextSelected + 1;

// The elements our painted controls draw.
enum TThemedButton {
  tbPushButtonNormal,
  tbPushButtonHot,
  tbPushButtonPressed,
  tbPushButtonDisabled,
  tbPushButtonDefaulted,
  tbCheckBoxUncheckedNormal,
  tbCheckBoxUncheckedDisabled,
  tbCheckBoxCheckedNormal,
  tbCheckBoxCheckedDisabled,
  tbRadioButtonUncheckedNormal,
  tbRadioButtonUncheckedDisabled,
  tbRadioButtonCheckedNormal,
  tbRadioButtonCheckedDisabled,
  tbGroupBoxNormal,
  tbGroupBoxDisabled,
};

enum TThemedToolBar { ttbButtonNormal, ttbButtonHot, ttbButtonPressed, ttbButtonDisabled };

enum TElementColor { ecTextColor };

// One element: its theme part and how a style paints it.
struct TThemedElementDetails {
  TThemePart Part;
  enum TKind { ekPushButton, ekToolButton, ekCheckBox, ekRadioButton, ekGroupBox } Kind;
  bool Disabled, Pressed, Hot, Checked, Defaulted;
};

// A style's palette: every system colour, every control colour and every
// control text colour.
struct TStylePalette {
  std::wstring Name;
  COLORREF SystemColors[kSystemColorCount];
  COLORREF StyleColors[kStyleColorCount];
  COLORREF FontColors[kStyleFontCount];
};

class TCustomStyleServices {
public:
  TCustomStyleServices(const TStylePalette* Palette, bool System) : FPalette(Palette), FSystem(System) {}
  const std::wstring& Name() const { return FPalette->Name; }
  // True for Windows' own look, where Windows draws the controls.
  bool IsSystemStyle() const { return FSystem; }
  // Whether elements are drawn by a style or a visual theme (false for the
  // classic look of Windows without themes).
  bool Enabled() const;

  // A system colour as this style shows it; any other colour unchanged.
  TColor GetSystemColor(TColor Color) const;
  TColor GetStyleColor(TStyleColor Color) const;
  TColor GetStyleFontColor(TStyleFont Font) const;
  // The text and background of a selected item of a list or tree, with or
  // without the focus in its control: readable in every style.
  struct TSelectionColors {
    TColor Text, Background;
  };
  TSelectionColors SelectionColors(bool Focused) const;
  // The text colour of an element; false when the style gives none.
  bool GetElementColor(const TThemedElementDetails& Details, TElementColor Color, TColor& Result) const;

  TThemedElementDetails GetElementDetails(TThemedButton Element) const;
  TThemedElementDetails GetElementDetails(TThemedToolBar Element) const;
  void DrawElement(HWND Wnd, HDC DC, const TThemedElementDetails& Details, const RECT& Rect) const;
  RECT GetElementContentRect(HWND Wnd, HDC DC, const TThemedElementDetails& Details, const RECT& Rect) const;
  // Paints what the parent shows under a control's rectangle (given in the
  // control's client coordinates).
  void DrawParentBackground(HWND Wnd, HDC DC, const RECT& Rect) const;

private:
  const TStylePalette* FPalette;
  bool FSystem;
};

// The active style.
const TCustomStyleServices& StyleServices();

class TStyleManager {
public:
  static std::vector<std::wstring> StyleNames();
  static const std::wstring& ActiveStyleName() { return StyleServices().Name(); }
  static bool IsCustomStyleActive() { return !StyleServices().IsSystemStyle(); }
  // Makes the named style (compared without regard to case) the active one
  // and repaints the open forms. An unknown name keeps the current style,
  // with an error message when ShowErrorDialog is set.
  static bool TrySetStyle(const std::wstring& Name, bool ShowErrorDialog = true);
};

// What the forms layer does with the active style.
namespace StyleHooks {

// Colours of a control's WM_CTLCOLOR* request under a custom style: sets
// the text and background colours and returns the brush; null under the
// system style, where Windows' own handling stays.
HBRUSH ControlColors(UINT Msg, HDC DC);
// A solid brush of a colour, kept for the life of the process (the
// WM_CTLCOLOR* answers must outlive the message).
HBRUSH SolidBrush(TColor Color);
// Paints a control that draws only in the system's light colours in the
// active custom style: Paint draws the control's client area into a bitmap,
// whose greys are then turned from dark-on-light into the style's window
// text on its window colour; coloured pixels (a highlight) keep their
// colour. Under the system style Paint draws straight into DC.
void PaintRestyled(HWND Wnd, HDC DC, const std::function<void(HDC)>& Paint);
// Title bar and scroll bars of a top-level window and its children in the
// active style, where Windows draws them (nothing under Wine).
void ApplyToWindow(HWND Form);

}  // namespace StyleHooks
