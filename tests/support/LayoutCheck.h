#pragma once
// The layout and keyboard check every picture of a form passes: texts fit
// their controls, siblings do not overlap and stay inside their parent, list
// columns hold their headers and the dates, times and sizes they show, a
// form fits a 1280 x 1024 screen at 96 dpi, every control that takes input
// is reached with Tab in reading order and has a name the accessibility
// layer tells a screen reader (a speed button too), and a dialog's OK and Cancel answer Enter and Esc; a label's font
// of its own follows the form's DPI as the form's font does. It reads the live window tree only, so it costs no settle
// time.
#include <windows.h>

#include <map>
#include <string>
#include <vector>

namespace test {

enum TLayoutFindingKind {
  lkClippedText,       // a caption wider or taller than its control
  lkOverlap,           // two visible siblings cover each other
  lkOutsideParent,     // a control reaches past its parent's client area
  lkNarrowColumn,      // a list column narrower than its header or a date, time or size in it
  lkFormTooLarge,      // the form's design size exceeds 1280 x 1024
  lkNotInTabOrder,     // an enabled input control Tab never reaches
  lkTabOrderReversed,  // Tab goes up or to the left within a container
  lkNoName,            // an input control the accessibility layer gives no name
  lkBorrowedLabel,     // an input control named by the label of another control
  lkNoDefaultButton,   // an OK button that Enter does not press
  lkNoCancelButton,    // a Cancel button that Esc does not press
  lkFontScale,         // a label's own font grew or shrank unlike the form's DPI
};

// The kind's name as the findings print it ("clipped text", ...).
const wchar_t* LayoutFindingKindName(TLayoutFindingKind Kind);

struct TLayoutFinding {
  TLayoutFindingKind Kind;
  std::wstring Form;     // the form's class
  std::wstring Control;  // the control's design name
  std::wstring Details;  // the numbers: what the control needs and has
};

// The height of each label's own font as a form showed it, by form and
// label: a font scaled twice shows only beside itself at another DPI.
struct TFontSeen {
  int Dpi;
  int Height;  // pixels of the character height
};
using TOwnFonts = std::map<std::wstring, TFontSeen>;

// Everything the check finds on one shown form (a top-level window of ours).
// With Fonts, a label's own font is compared with the same label's at the
// DPI it was last seen at, and kept for the next look.
std::vector<TLayoutFinding> CheckLayout(HWND Form, TOwnFonts* Fonts = nullptr);

// Checks every visible form of this process and fails the running test
// once for each finding not reported before (the picture's name tells the
// look it was found in).
void ExpectSoundLayouts(const std::wstring& PictureName);

}  // namespace test
