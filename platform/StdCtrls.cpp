/*
 * Wraps Windows' STATIC, EDIT, BUTTON, COMBOBOX and LISTBOX windows as controls. Each control
 * creates its window in its constructor and turns property changes into messages to FHandle.
 * Changes made through a new window style (edit alignment, word wrap, combo style, multi-select,
 * list columns) recreate the window and copy the captured state back. Combo and list boxes share
 * TItemsControl, which sends each item operation through a table of message numbers, sorts items
 * itself instead of leaving it to the window, and owner-draws through FCanvas. Check boxes, radio
 * buttons and group boxes paint themselves while a custom style is active.
 */
#include "platform/StdCtrls.h"

#include <commctrl.h>

#include <algorithm>

#include "platform/Clipbrd.h"
#include "platform/Themes.h"

namespace {

// A window's device context with a font selected, both given back on exit.
class TFontDC {
public:
  // The font is selected only when one is given. The destructor puts the previous font back before
  // the DC is released.
  TFontDC(HWND Wnd, HFONT Font) : FWnd(Wnd), FDC(GetDC(Wnd)) { FOldFont = Font ? SelectObject(FDC, Font) : nullptr; }
  ~TFontDC() {
    if (FOldFont) SelectObject(FDC, FOldFont);
    ReleaseDC(FWnd, FDC);
  }
  TFontDC(const TFontDC&) = delete;
  TFontDC& operator=(const TFontDC&) = delete;
  HDC Get() const { return FDC; }

private:
  HWND FWnd;
  HDC FDC;
  HGDIOBJ FOldFont;
};

// The entries are positional: both tables keep the same order, so each field of TMessages names
// the same operation for combo and list boxes.
const TItemsControl::TMessages kComboMessages{CB_GETCOUNT,     CB_GETLBTEXTLEN, CB_GETLBTEXT,   CB_ADDSTRING,
                                              CB_RESETCONTENT, CB_GETCURSEL,    CB_SETCURSEL,   CB_SETITEMHEIGHT,
                                              CB_INSERTSTRING, CB_DELETESTRING, CB_GETITEMDATA, CB_SETITEMDATA};
const TItemsControl::TMessages kListMessages{LB_GETCOUNT,     LB_GETTEXTLEN,   LB_GETTEXT,     LB_ADDSTRING,
                                             LB_RESETCONTENT, LB_GETCURSEL,    LB_SETCURSEL,   LB_SETITEMHEIGHT,
                                             LB_INSERTSTRING, LB_DELETESTRING, LB_GETITEMDATA, LB_SETITEMDATA};

// The order of sorted items: alphabetical in the user's language, ignoring case.
int CompareItemTexts(const std::wstring& A, const std::wstring& B) {
  // CompareStringEx returns 1, 2 or 3 for less, equal or greater. Subtracting CSTR_EQUAL turns
  // these into -1, 0 or 1, the sign convention the sort and binary search use.
  return CompareStringEx(LOCALE_NAME_USER_DEFAULT, LINGUISTIC_IGNORECASE, A.c_str(), static_cast<int>(A.size()),
                         B.c_str(), static_cast<int>(B.size()), nullptr, nullptr, 0) -
         CSTR_EQUAL;
}

// The text is the beginning of the item, ignoring case.
bool BeginsWithText(const std::wstring& Item, const std::wstring& Text) {
  // Only the first Text.size() characters of Item are compared, ordinally with case ignored; the
  // size check keeps that within Item. For example, "Hello" and "he" compare "He" with "he" and
  // match.
  return Item.size() >= Text.size() && CompareStringOrdinal(Item.c_str(), static_cast<int>(Text.size()), Text.c_str(),
                                                            static_cast<int>(Text.size()), TRUE) == CSTR_EQUAL;
}

// The item heights Windows' own drawing of these controls gives the form font, at 96 dpi.
constexpr int kComboItemHeight = 16;
// The starting item height each control hands to TItemsControl (kComboItemHeight for combo boxes,
// kListItemHeight for list boxes).
constexpr int kListItemHeight = 13;

// A check box or radio button in a custom style: Windows' themed buttons
// draw their text in the theme's colour whatever WM_CTLCOLOR* says, so the
// style paints box and text itself from the button's own state and text.
bool PaintStyledCheckButton(TControl& Button, NMHDR& Header, LRESULT& Result, bool Radio) {
  // Only the prepaint stage of a custom draw under a custom style is taken. Returning false leaves
  // every other case to Windows' own drawing.
  if (Header.code != NM_CUSTOMDRAW || !TStyleManager::IsCustomStyleActive()) return false;
  auto& draw = reinterpret_cast<NMCUSTOMDRAW&>(Header);
  if (draw.dwDrawStage != CDDS_PREPAINT) return false;
  const TCustomStyleServices& style = StyleServices();
  const HWND wnd = Button.Handle();
  const HDC dc = draw.hdc;
  const bool enabled = IsWindowEnabled(wnd) != 0;
  const LRESULT check = SendMessageW(wnd, BM_GETCHECK, 0, 0);
  RECT rc = draw.rc;
  FillRect(dc, &rc, StyleHooks::SolidBrush(clBtnFace));

  const int dpi = Button.CurrentPPI();
  // The box is as wide as the menu check mark at the button's DPI and is centred vertically. For
  // example, rc from 0 to 20 with a 13 px box gives a box from 3 to 16.
  const int box = GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(dpi));
  RECT boxRect{rc.left, rc.top + (rc.bottom - rc.top - box) / 2, rc.left + box, 0};
  boxRect.bottom = boxRect.top + box;
  TThemedButton element;
  if (Radio) {
    // A radio button shows as checked only on BST_CHECKED. A check box shows BST_INDETERMINATE as
    // checked too.
    element = check == BST_CHECKED ? (enabled ? tbRadioButtonCheckedNormal : tbRadioButtonCheckedDisabled)
                                   : (enabled ? tbRadioButtonUncheckedNormal : tbRadioButtonUncheckedDisabled);
  } else {
    element = check != BST_UNCHECKED ? (enabled ? tbCheckBoxCheckedNormal : tbCheckBoxCheckedDisabled)
                                     : (enabled ? tbCheckBoxUncheckedNormal : tbCheckBoxUncheckedDisabled);
  }
  const TThemedElementDetails details = style.GetElementDetails(element);
  style.DrawElement(wnd, dc, details, boxRect);

  TColor text = clBtnText;
  // The colour starts as clBtnText, and GetElementColor may replace it with the element's text
  // colour.
  style.GetElementColor(details, ecTextColor, text);
  const std::wstring caption = Button.Text();
  // The text starts 4 px (at 96 dpi, scaled) to the right of the box.
  RECT textRect{boxRect.right + ScaleFrom96(4, dpi), rc.top, rc.right, rc.bottom};
  TScopedSelect font(dc, reinterpret_cast<HFONT>(SendMessageW(wnd, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ToColorRef(text));
  // Accelerator underlines are hidden unless Windows says keyboard cues are shown.
  const UINT prefix = (draw.uItemState & CDIS_SHOWKEYBOARDCUES) ? 0 : DT_HIDEPREFIX;
  DrawTextW(dc, caption.c_str(), -1, &textRect, DT_SINGLELINE | DT_VCENTER | prefix);
  if (draw.uItemState & CDIS_FOCUS) {
    RECT focus = textRect;
    // DT_CALCRECT sizes the text from the top of textRect, and the offset then centres it the way
    // DT_VCENTER did. For example, rc height 20 and text height 16 move the rectangle down by 2
    // before it grows by a pixel on each side.
    DrawTextW(dc, caption.c_str(), -1, &focus, DT_SINGLELINE | DT_CALCRECT | prefix);
    OffsetRect(&focus, 0, (rc.bottom - rc.top - (focus.bottom - focus.top)) / 2 - (focus.top - rc.top));
    InflateRect(&focus, 1, 1);
    DrawFocusRect(dc, &focus);
  }
  // CDRF_SKIPDEFAULT stops Windows from painting the button over this drawing.
  Result = CDRF_SKIPDEFAULT;
  return true;
}

}  // namespace

// --- TLabel -----------------------------------------------------------------

TLabel::TLabel(TWinControl* AParent, const TCreateArgs& Args)
    : TControl(AParent, Args), FAutoSize(Args.Width == 0 && Args.Height == 0) {
  // A label created with zero width and height sizes itself to its text, now and on every text or
  // font change.
  CreateHandle(L"STATIC", SS_LEFT, 0);
  if (FAutoSize) AdjustSize();
}

void TLabel::AdjustSize() {
  const std::wstring text = Text();
  TFontDC dc(FHandle, reinterpret_cast<HFONT>(SendMessageW(FHandle, WM_GETFONT, 0, 0)));
  RECT rc{0, 0, 0, 0};
  // An empty text is measured as one blank, so the label keeps the height of a line. With an empty
  // rectangle and no word break, DT_CALCRECT returns the text's own extent.
  DrawTextW(dc.Get(), text.empty() ? L" " : text.c_str(), -1, &rc, DT_CALCRECT | DT_LEFT);
  // Only the size changes; the label keeps its left and top.
  PlaceWindow(FLeft, FTop, rc.right, rc.bottom);
  RecordAnchorDistances();
}

void TLabel::SetText(const std::wstring& Value) {
  TControl::SetText(Value);
  if (FAutoSize) AdjustSize();
}

void TLabel::SetAutoSize(bool Value) {
  // Turning AutoSize off keeps the current size.
  FAutoSize = Value;
  if (Value) AdjustSize();
}

void TLabel::FontChanged(HFONT Font) {
  TControl::FontChanged(Font);
  if (FAutoSize) AdjustSize();
}

void TLabel::OwnFontChanged() {
  if (FAutoSize) AdjustSize();
}

// --- TCustomEdit, TEdit, TMemo ----------------------------------------------

int TCustomEdit::SelStart() const {
  DWORD start = 0;
  SendMessageW(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<int>(start);
}

int TCustomEdit::SelLength() const {
  DWORD start = 0, end = 0;
  SendMessageW(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // EM_GETSEL gives start and end as character positions, so the length is their difference; it is
  // 0 for a bare caret.
  return static_cast<int>(end - start);
}

void TCustomEdit::SetSelLength(int Value) {
  const int start = SelStart();
  // The start stays where it is, and a negative length collapses the selection to the caret.
  SendMessageW(FHandle, EM_SETSEL, static_cast<WPARAM>(start), start + std::max(Value, 0));
}

std::wstring TCustomEdit::SelText() const {
  DWORD start = 0, end = 0;
  SendMessageW(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const std::wstring text = Text();
  // An empty selection, or a start beyond the text, gives an empty string.
  if (start >= text.size() || end <= start) return {};
  return text.substr(start, end - start);
}

void TCustomEdit::SetSelText(const std::wstring& Value) {
  // TRUE makes the replacement undoable.
  SendMessageW(FHandle, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(Value.c_str()));
}

void TCustomEdit::SetMaxLength(int Value) {
  // A negative value is kept as 0, which SetText reads as no limit set by the program.
  FMaxLength = std::max(Value, 0);
  SendMessageW(FHandle, EM_SETLIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TCustomEdit::SetText(const std::wstring& Value) {
  // The edit's own limit (about 30,000 characters) binds what the user
  // types after a longer text was set, so a long log could not be edited.
  if (FMaxLength == 0) {
    // The limit is raised only when the text reaches it. For example, with a limit of 30000 and a
    // 40000-character text it becomes 0x7FFFFFFE; a shorter text leaves it unchanged.
    const auto limit = static_cast<size_t>(SendMessageW(FHandle, EM_GETLIMITTEXT, 0, 0));
    if (Value.size() >= limit) SendMessageW(FHandle, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
  }
  SetWindowTextW(FHandle, Value.c_str());
}

DWORD TCustomEdit::AlignmentStyle() const {
  switch (FAlignment) {
    case taRightJustify: return ES_RIGHT;
    case taCenter: return ES_CENTER;
    default: return ES_LEFT;
  }
}

void TCustomEdit::SetAlignment(TAlignment Value) {
  if (Value == FAlignment) return;
  FAlignment = Value;
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_STYLE));
  // ES_CENTER and ES_RIGHT are cleared before the new alignment bit is added, so exactly one
  // alignment applies to the recreated edit.
  RecreateEdit((style & ~static_cast<DWORD>(ES_CENTER | ES_RIGHT)) | AlignmentStyle());
}

// Captures selection, limit, password character, read-only and modified flags and the extended
// style, recreates the window, then restores them. EditRecreated lets a subclass restore state of
// its own, such as TEdit's cue banner.
void TCustomEdit::RecreateEdit(DWORD Style) {
  DWORD start = 0, end = 0;
  SendMessageW(FHandle, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const LRESULT limit = SendMessageW(FHandle, EM_GETLIMITTEXT, 0, 0);
  const LRESULT password = SendMessageW(FHandle, EM_GETPASSWORDCHAR, 0, 0);
  const bool readOnly = ReadOnly();
  const bool modified = SendMessageW(FHandle, EM_GETMODIFY, 0, 0) != 0;
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(FHandle, GWL_EXSTYLE));
  // The visible, disabled and child bits come from the object again.
  RecreateHandle(L"EDIT", Style & ~static_cast<DWORD>(WS_VISIBLE | WS_DISABLED | WS_CHILD), exStyle);
  SendMessageW(FHandle, EM_SETLIMITTEXT, static_cast<WPARAM>(limit), 0);
  // A password character of 0 means none, so it is set only when the old edit had one.
  if (password) SendMessageW(FHandle, EM_SETPASSWORDCHAR, static_cast<WPARAM>(password), 0);
  SendMessageW(FHandle, EM_SETREADONLY, readOnly, 0);
  SendMessageW(FHandle, EM_SETMODIFY, modified, 0);
  SendMessageW(FHandle, EM_SETSEL, start, static_cast<LPARAM>(end));
  EditRecreated();
}

int TCustomEdit::LineFromChar(int Index) const {
  return static_cast<int>(SendMessageW(FHandle, EM_LINEFROMCHAR, static_cast<WPARAM>(Index), 0));
}

int TCustomEdit::LineIndex(int Line) const {
  return static_cast<int>(SendMessageW(FHandle, EM_LINEINDEX, static_cast<WPARAM>(Line), 0));
}

// EM_LINESCROLL scrolls by a count of lines, so the difference to the first visible line is
// passed.
void TCustomEdit::ScrollToLine(int Line) { SendMessageW(FHandle, EM_LINESCROLL, 0, Line - FirstVisibleLine()); }

void TCustomEdit::PasteFromClipboard() {
  // A read-only edit takes no paste. OnPaste can take over by setting handled, and then nothing is
  // inserted.
  if (ReadOnly()) return;
  bool handled = false;
  if (OnPaste) OnPaste(this, handled);
  if (handled) return;
  std::wstring text = Clipboard().AsText();
  // A one-line edit takes the first line, as Windows' own paste does.
  if (!(GetWindowLongPtrW(FHandle, GWL_STYLE) & ES_MULTILINE)) text = text.substr(0, text.find_first_of(L"\r\n"));
  SetSelText(text);
}

LRESULT TCustomEdit::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Every paste (Ctrl+V, Shift+Ins, the context menu) goes through ours,
  // so that OnPaste sees it and the program's clipboard is the one read.
  if (Msg == WM_PASTE) {
    PasteFromClipboard();
    return 0;
  }
  return TWinControl::WndProc(Msg, WParam, LParam);
}

bool TCustomEdit::CommandNotify(WORD Code) {
  // Only EN_CHANGE is claimed; other codes return false for other handling.
  if (Code != EN_CHANGE) return false;
  if (OnChange) OnChange(this);
  return true;
}

TEdit::TEdit(TWinControl* AParent, const TCreateArgs& Args) : TCustomEdit(AParent, Args) {
  CreateHandle(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
}

void TEdit::SetPasswordChar(wchar_t Value) {
  SendMessageW(FHandle, EM_SETPASSWORDCHAR, Value, 0);
  // The existing text is repainted with the new mask.
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TEdit::SetTextHint(const std::wstring& Value) {
  FTextHint = Value;
  // FALSE hides the hint once the edit has focus. FTextHint keeps the text so EditRecreated can
  // set it again.
  SendMessageW(FHandle, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(FTextHint.c_str()));
}

void TEdit::EditRecreated() {
  if (!FTextHint.empty()) SendMessageW(FHandle, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(FTextHint.c_str()));
}

void TEdit::TranslateTexts(TTextTranslation& Translation) {
  TranslateHint(Translation);
  std::wstring hint = FTextHint;
  // The hint is translated on a copy and set only when Translation reports a change.
  if (Translation.Text(hint)) SetTextHint(hint);
}

TMemo::TMemo(TWinControl* AParent, const TCreateArgs& Args) : TCustomEdit(AParent, Args) {
  CreateHandle(L"EDIT", WindowStyle(), WS_EX_CLIENTEDGE);
}

DWORD TMemo::WindowStyle() const {
  DWORD style = WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | AlignmentStyle();
  // Without ES_AUTOHSCROLL, a multi-line edit wraps its lines at the right edge.
  if (!FWordWrap) style |= ES_AUTOHSCROLL;
  // ES_NOHIDESEL keeps the selection visible while the memo has no focus.
  if (!FHideSelection) style |= ES_NOHIDESEL;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) style |= WS_HSCROLL;
  return style;
}

void TMemo::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  RecreateEdit(WindowStyle());
}

void TMemo::SetHideSelection(bool Value) {
  if (Value == FHideSelection) return;
  FHideSelection = Value;
  RecreateEdit(WindowStyle());
}

HBRUSH TMemo::ControlColors(UINT Msg, HDC DC) {
  // A read-only, enabled memo receives WM_CTLCOLORSTATIC. It answers with the colours it would use
  // as an editable edit, and falls back to the system window colours when the base gives no brush.
  if (Msg != WM_CTLCOLORSTATIC || !ReadOnly() || !Enabled()) return TCustomEdit::ControlColors(Msg, DC);
  if (HBRUSH brush = TCustomEdit::ControlColors(WM_CTLCOLOREDIT, DC)) return brush;
  SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(DC, GetSysColor(COLOR_WINDOW));
  return GetSysColorBrush(COLOR_WINDOW);
}

void TMemo::SetScrollBars(TScrollStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  RecreateEdit(WindowStyle());
}

std::vector<std::wstring> TMemo::Lines() const {
  std::vector<std::wstring> lines;
  const std::wstring text = Text();
  // Lines are split at CR LF. "a\r\nb" gives {a, b}, a trailing CR LF adds no empty line ("a\r\n"
  // gives {a}), and an empty text gives no lines.
  if (text.empty()) return lines;
  size_t start = 0;
  for (size_t end; (end = text.find(L"\r\n", start)) != std::wstring::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

void TMemo::SetLines(const std::vector<std::wstring>& Value) {
  std::wstring text;
  // Every line, the last one too, ends with CR LF; Lines drops that trailing break, so the lines
  // come back unchanged.
  for (const std::wstring& line : Value) text += line + L"\r\n";
  SetText(text);
}

bool TMemo::WantsDialogKey(WORD Key) {
  // Enter and Tab reach the memo only when WantReturns or WantTabs is set. Esc always goes to the
  // form.
  if (Key == VK_RETURN) return WantReturns;
  if (Key == VK_TAB) return WantTabs;
  if (Key == VK_ESCAPE) return false;
  return TCustomEdit::WantsDialogKey(Key);
}

// --- TButton ----------------------------------------------------------------

TButton::TButton(TWinControl* AParent, const TCreateArgs& Args) : TButton(AParent, Args, BS_PUSHBUTTON) {}

TButton::TButton(TWinControl* AParent, const TCreateArgs& Args, DWORD ButtonStyle) : TWinControl(AParent, Args) {
  CreateHandle(L"BUTTON", WS_TABSTOP | ButtonStyle, 0);
}

void TButton::Click() {
  // The form's modal result is set before OnClick runs, so the handler can still change it.
  if (FModalResult != mrNone)
    if (TForm* form = ParentForm()) form->SetModalResult(FModalResult);
  if (OnClick) OnClick(this);
}

// A window's properties must go before the window does.
TButton::~TButton() {
  if (FHandle) RemovePropW(FHandle, kModalResultProp);
}

void TButton::SetModalResult(TModalResult Value) {
  FModalResult = Value;
  // The modal result is also stored as a property on the window; mrNone removes the property.
  if (Value == mrNone)
    RemovePropW(FHandle, kModalResultProp);
  else
    SetPropW(FHandle, kModalResultProp, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(Value)));
}

void TButton::SetDefault(bool Value) {
  FDefault = Value;
  // TRUE makes the button redraw with the new style at once.
  SendMessageW(FHandle, BM_SETSTYLE, Value ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

bool TButton::DialogKey(WORD Key, bool Focused) {
  // Enter belongs to the focused button or the default one, and Esc to the cancel button. A hidden
  // or disabled button lets the key go on.
  const bool mine = (Key == VK_RETURN && (Focused || FDefault)) || (Key == VK_ESCAPE && FCancel);
  if (!mine || !IsWindowVisible(FHandle) || !IsWindowEnabled(FHandle)) return false;
  Click();
  return true;
}

bool TButton::CommandNotify(WORD Code) {
  if (Code != BN_CLICKED) return false;
  Click();
  return true;
}

// --- TCheckBox, TRadioButton ------------------------------------------------

TCheckBox::TCheckBox(TWinControl* AParent, const TCreateArgs& Args) : TWinControl(AParent, Args) {
  CreateHandle(L"BUTTON", WS_TABSTOP | BS_AUTOCHECKBOX, 0);
}

TCheckBoxState TCheckBox::State() const {
  // Any other answer counts as unchecked.
  switch (SendMessageW(FHandle, BM_GETCHECK, 0, 0)) {
    case BST_CHECKED: return cbChecked;
    case BST_INDETERMINATE: return cbGrayed;
    default: return cbUnchecked;
  }
}

void TCheckBox::SetState(TCheckBoxState Value) {
  // Setting the current state again does nothing. Any real change fires OnClick, whether it came
  // from the program or the user.
  if (Value == State()) return;
  const WPARAM check = Value == cbChecked ? BST_CHECKED : Value == cbGrayed ? BST_INDETERMINATE : BST_UNCHECKED;
  SendMessageW(FHandle, BM_SETCHECK, check, 0);
  if (OnClick) OnClick(this);
}

void TCheckBox::SetAllowGrayed(bool Value) {
  FAllowGrayed = Value;
  // BS_AUTO3STATE adds the grayed state to the cycle a click steps through.
  SendMessageW(FHandle, BM_SETSTYLE, Value ? BS_AUTO3STATE : BS_AUTOCHECKBOX, TRUE);
}

bool TCheckBox::CommandNotify(WORD Code) {
  if (Code != BN_CLICKED) return false;
  if (OnClick) OnClick(this);
  return true;
}

bool TCheckBox::Notify(NMHDR& Header, LRESULT& Result) { return PaintStyledCheckButton(*this, Header, Result, false); }

TRadioButton::TRadioButton(TWinControl* AParent, const TCreateArgs& Args) : TWinControl(AParent, Args) {
  // BS_RADIOBUTTON does not uncheck its siblings by itself; SetChecked keeps the group.
  CreateHandle(L"BUTTON", WS_TABSTOP | BS_RADIOBUTTON, 0);
}

void TRadioButton::SetChecked(bool Value) {
  // An unchanged state returns here. That also ends the calls on siblings that were not checked.
  if (Value == Checked()) return;
  SendMessageW(FHandle, BM_SETCHECK, Value ? BST_CHECKED : BST_UNCHECKED, 0);
  if (!Value) return;
  // Every other radio button with the same parent is unchecked. An unchecking returns before
  // OnClick, so only the newly checked button fires it.
  if (FParent)
    for (int i = 0; i < FParent->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TRadioButton*>(FParent->Controls(i)); other && other != this)
        other->SetChecked(false);
  if (OnClick) OnClick(this);
}

bool TRadioButton::CommandNotify(WORD Code) {
  if (Code != BN_CLICKED) return false;
  // A click always checks the button, even when it is already checked; an unchanged state ends in
  // SetChecked's first test.
  SetChecked(true);
  return true;
}

bool TRadioButton::Notify(NMHDR& Header, LRESULT& Result) {
  return PaintStyledCheckButton(*this, Header, Result, true);
}

// --- TGroupBox --------------------------------------------------------------

TGroupBox::TGroupBox(TWinControl* AParent, const TCreateArgs& Args) : TCustomGroupBox(AParent, Args) {
  // WS_EX_CONTROLPARENT lets dialog navigation tab into the group's children.
  CreateHandle(L"BUTTON", BS_GROUPBOX | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
}

LRESULT TGroupBox::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // A group box paints only its frame; as a parent it must clear the area of its children.
  if (Msg == WM_ERASEBKGND) {
    RECT rc{};
    GetClientRect(FHandle, &rc);
    FillRect(reinterpret_cast<HDC>(WParam), &rc, StyleHooks::SolidBrush(clBtnFace));
    return 1;
  }
  // A themed group box draws its caption in the theme's colour: a custom
  // style paints frame and caption itself.
  if (Msg == WM_PAINT && TStyleManager::IsCustomStyleActive()) {
    const TPaintScope paint(FHandle);
    Paint(paint.DC());
    return 0;
  }
  return TCustomGroupBox::WndProc(Msg, WParam, LParam);
}

void TGroupBox::Paint(HDC DC) {
  const TCustomStyleServices& style = StyleServices();
  const bool enabled = IsWindowEnabled(FHandle) != 0;
  RECT rc{};
  GetClientRect(FHandle, &rc);
  TScopedSelect font(DC, FontHandle());
  TEXTMETRICW metrics{};
  GetTextMetricsW(DC, &metrics);
  RECT frame = rc;
  // The frame starts half a text height down, so its top edge runs through the middle of the
  // caption.
  frame.top += metrics.tmHeight / 2;
  style.DrawElement(FHandle, DC, style.GetElementDetails(enabled ? tbGroupBoxNormal : tbGroupBoxDisabled), frame);
  const std::wstring caption = Text();
  if (caption.empty()) return;
  const int indent = ScaleFrom96(8, CurrentPPI()), gap = ScaleFrom96(2, CurrentPPI());
  RECT textRect{rc.left + indent, rc.top, rc.right - indent, rc.top + metrics.tmHeight};
  // DT_CALCRECT shrinks textRect to the caption's size at its top-left corner, which is 8 px (at
  // 96 dpi) in from the edge.
  DrawTextW(DC, caption.c_str(), -1, &textRect, DT_SINGLELINE | DT_CALCRECT | DT_HIDEPREFIX);
  RECT behind{textRect.left - gap, textRect.top, textRect.right + gap, textRect.bottom};
  // The area behind the caption, 2 px wider on each side, is filled so the frame line is broken
  // where the caption sits.
  FillRect(DC, &behind, StyleHooks::SolidBrush(clBtnFace));
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ToColorRef(enabled ? clBtnText : clGrayText));
  DrawTextW(DC, caption.c_str(), -1, &textRect, DT_SINGLELINE | DT_HIDEPREFIX);
}

// --- TItemsControl ----------------------------------------------------------

int TItemsControl::ItemCount() const {
  const LRESULT count = SendMessageW(FHandle, FMessages.Count, 0, 0);
  // A negative answer (the error value) counts as no items.
  return count < 0 ? 0 : static_cast<int>(count);
}

std::wstring TItemsControl::Item(int Index) const {
  const LRESULT length = SendMessageW(FHandle, FMessages.TextLength, static_cast<WPARAM>(Index), 0);
  if (length < 0) return {};
  // One extra character makes room for the terminator. The string is then cut to the count
  // actually copied, or to nothing on error.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT copied =
      SendMessageW(FHandle, FMessages.Text, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied < 0 ? 0 : static_cast<size_t>(copied));
  return text;
}

std::vector<std::wstring> TItemsControl::Items() const {
  std::vector<std::wstring> items;
  for (int i = 0, count = ItemCount(); i < count; ++i) items.push_back(Item(i));
  return items;
}

void TItemsControl::SetItems(const std::vector<std::wstring>& Value) {
  Clear();
  for (const std::wstring& item : Value) AddItem(item);
}

int TItemsControl::AddItem(const std::wstring& Value) {
  // Adding to a sorted control goes through InsertItem, which ignores the index 0 and finds the
  // position itself.
  if (FSorted) return InsertItem(0, Value);
  return static_cast<int>(SendMessageW(FHandle, FMessages.Add, 0, reinterpret_cast<LPARAM>(Value.c_str())));
}

int TItemsControl::AddObject(const std::wstring& Value, intptr_t Object) {
  const int index = AddItem(Value);
  // The object is set only when the item was added; a negative index is passed back as is.
  if (index >= 0) SetObjects(index, Object);
  return index;
}

int TItemsControl::InsertItem(int Index, const std::wstring& Value, intptr_t Object) {
  // Sorting is done here, not by the window (no sort style is ever set), so a sorted control
  // always inserts at SortedPosition.
  if (FSorted) Index = SortedPosition(Value);
  const int index = static_cast<int>(
      SendMessageW(FHandle, FMessages.Insert, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(Value.c_str())));
  if (index >= 0) SetObjects(index, Object);
  return index;
}

// A binary search for the first item that sorts after Value. For example, with items a, b, b, c a
// new b gets position 3, after both b's.
int TItemsControl::SortedPosition(const std::wstring& Value) const {
  // Behind the items that sort equal, so equal texts keep the order they came in.
  int low = 0, high = ItemCount();
  while (low < high) {
    const int middle = (low + high) / 2;
    if (CompareItemTexts(Item(middle), Value) <= 0)
      low = middle + 1;
    else
      high = middle;
  }
  return low;
}

void TItemsControl::DeleteItem(int Index) { SendMessageW(FHandle, FMessages.Delete, static_cast<WPARAM>(Index), 0); }

intptr_t TItemsControl::Objects(int Index) const {
  const LRESULT data = SendMessageW(FHandle, FMessages.GetItemData, static_cast<WPARAM>(Index), 0);
  // The error value is a number of its own: only an existing item has one.
  return Index >= 0 && Index < ItemCount() ? static_cast<intptr_t>(data) : 0;
}

void TItemsControl::SetObjects(int Index, intptr_t Value) {
  SendMessageW(FHandle, FMessages.SetItemData, static_cast<WPARAM>(Index), static_cast<LPARAM>(Value));
}

// The text is replaced by deleting the item and inserting it again with its object. In a sorted
// control the item may move, and the selection follows it to its new index.
void TItemsControl::SetItem(int Index, const std::wstring& Value) {
  if (Index < 0 || Index >= ItemCount()) return;
  const intptr_t object = Objects(Index);
  const bool selected = ItemIndex() == Index;
  DeleteItem(Index);
  const int index = InsertItem(Index, Value, object);
  if (selected) SetItemIndex(index);
}

void TItemsControl::ExchangeItems(int Index1, int Index2) {
  const int count = ItemCount();
  if (Index1 == Index2 || Index1 < 0 || Index2 < 0 || Index1 >= count || Index2 >= count) return;
  const TItemCopy first{Item(Index1), Objects(Index1)}, second{Item(Index2), Objects(Index2)};
  // Texts are replaced in place: a sorted control would put them back.
  const bool sorted = FSorted;
  FSorted = false;
  // Index1 is replaced first. Deleting and inserting at the same place leaves the count and Index2
  // unchanged for the second swap.
  DeleteItem(Index1);
  InsertItem(Index1, second.Text, second.Object);
  DeleteItem(Index2);
  InsertItem(Index2, first.Text, first.Object);
  FSorted = sorted;
}

std::vector<TItemsControl::TItemCopy> TItemsControl::ItemCopies() const {
  std::vector<TItemCopy> items;
  for (int i = 0, count = ItemCount(); i < count; ++i) items.push_back({Item(i), Objects(i)});
  return items;
}

void TItemsControl::SetSorted(bool Value) {
  // Turning sorting off keeps the present order; only later insertions stop being sorted.
  if (Value == FSorted) return;
  FSorted = Value;
  if (!Value) return;
  std::vector<TItemCopy> items = ItemCopies();
  const int selected = ItemIndex();
  const TItemCopy current = selected >= 0 ? items[static_cast<size_t>(selected)] : TItemCopy{};
  // A stable sort keeps equal texts in their current order, as SortedPosition does for new items.
  std::stable_sort(items.begin(), items.end(),
                   [](const TItemCopy& A, const TItemCopy& B) { return CompareItemTexts(A.Text, B.Text) < 0; });
  Clear();
  // Sorting is off while the sorted copies are added back, so each is appended in order instead of
  // searched for.
  FSorted = false;
  for (const TItemCopy& item : items) AddObject(item.Text, item.Object);
  FSorted = true;
  if (selected < 0) return;
  // The old selection is found again by text and object; among identical copies, the first is
  // selected.
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].Text == current.Text && items[i].Object == current.Object) {
      SetItemIndex(static_cast<int>(i));
      break;
    }
}

void TItemsControl::Clear() { SendMessageW(FHandle, FMessages.Reset, 0, 0); }

int TItemsControl::ItemIndex() const { return static_cast<int>(SendMessageW(FHandle, FMessages.GetSelection, 0, 0)); }

void TItemsControl::SetItemIndex(int Value) {
  SendMessageW(FHandle, FMessages.SetSelection, static_cast<WPARAM>(Value), 0);
}

void TItemsControl::TranslateTexts(TTextTranslation& Translation) {
  TranslateHint(Translation);
  std::vector<TItemCopy> items = ItemCopies();
  bool changed = false;
  // All texts are translated before anything is rebuilt, and nothing changes when no translation
  // applied.
  for (TItemCopy& item : items)
    if (Translation.Text(item.Text)) changed = true;
  if (!changed) return;
  const int index = ItemIndex();
  // The items keep their numbers; a sorted control sorts the translations.
  Clear();
  for (const TItemCopy& item : items) AddObject(item.Text, item.Object);
  SetItemIndex(index);
}

void TItemsControl::SetItemHeight(int Value) {
  // A height of 0 or less is ignored. The PPI is kept with the height it was given at.
  if (Value <= 0) return;
  FItemHeight = Value;
  FItemHeightPpi = CurrentPPI();
  ApplyItemHeight();
}

void TItemsControl::ApplyItemHeight() {
  // Only a fixed-height owner-draw control takes its item height by message. A variable one
  // answers each MeasureItem instead.
  if (!OwnerDraw() || VariableItemHeight()) return;
  SendMessageW(FHandle, FMessages.SetItemHeight, 0, FItemHeight);
  InvalidateRect(FHandle, nullptr, TRUE);
}

bool TItemsControl::MeasureItem(MEASUREITEMSTRUCT& Item) {
  if (!OwnerDraw()) return false;
  int height = FItemHeight;
  // A negative itemID is not asked of OnMeasureItem and gets FItemHeight. Any result below 1
  // becomes 1.
  if (VariableItemHeight() && OnMeasureItem && static_cast<int>(Item.itemID) >= 0)
    OnMeasureItem(this, static_cast<int>(Item.itemID), height);
  Item.itemHeight = static_cast<UINT>(std::max(height, 1));
  return true;
}

bool TItemsControl::DrawItem(DRAWITEMSTRUCT& Item) {
  if (!OwnerDraw()) return false;
  const int index = static_cast<int>(Item.itemID);
  const TOwnerDrawState state = Item.itemState;
  // FCanvas is bound to the item's DC only for this call. On success or exception the handle is
  // cleared, so the canvas keeps no DC after return.
  FCanvas.SetHandle(Item.hDC);
  try {
    if (HFONT font = FontHandle()) FCanvas.Font.AssignHandle(font);
    const bool selected = (state & odSelected) != 0;
    // The selection colours are set before OnDrawItem, so a handler starts with the brush and font
    // colours it should draw in.
    FCanvas.Brush.SetColor(selected ? clHighlight : clWindow);
    FCanvas.Font.SetColor(selected ? clHighlightText : (state & odDisabled) ? clGrayText : clWindowText);
    if (index >= 0 && OnDrawItem) {
      OnDrawItem(this, index, Item.rcItem, state);
    } else {
      FCanvas.FillRect(Item.rcItem);
      if (index >= 0) {
        RECT text = Item.rcItem;
        text.left += ScaleFrom96(2, CurrentPPI());
        // The text starts 2 px in (at 96 dpi). With a clear brush, TextRect paints no background
        // over the fill.
        FCanvas.Brush.SetStyle(bsClear);
        FCanvas.TextRect(text, this->Item(index), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
      }
      if ((state & odFocused) && !(state & odNoFocusRect)) FCanvas.DrawFocusRect(Item.rcItem);
    }
  } catch (...) {
    FCanvas.SetHandle(nullptr);
    throw;
  }
  FCanvas.SetHandle(nullptr);
  return true;
}

// --- TCustomComboBox --------------------------------------------------------

TCustomComboBox::TCustomComboBox(TWinControl* AParent, const TCreateArgs& Args, TComboBoxStyle AStyle)
    : TItemsControl(AParent, Args, kComboMessages, kComboItemHeight), FStyle(AStyle) {
  // The window exists first, then the item heights, the drop-down count and the fit of a simple
  // box are applied to it in that order.
  CreateHandle(L"COMBOBOX", WindowStyle(), 0);
  ApplyItemHeight();
  SetDropDownCount(FDropDownCount);
  FitSimpleField();
}

void TCustomComboBox::FitSimpleField() {
  // A simple box shows its list below the edit field. One too low for a
  // row of the list (ours: a history without entries) is all field: its
  // list is hidden, or a strip of it would cover the field's lower border,
  // and the field takes the height, with its border as thick below as
  // above it.
  if (FStyle != csSimple || FFitting) return;
  // Without the parts of a simple box (edit field and list), nothing is adjusted.
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (!GetComboBoxInfo(FHandle, &info) || !info.hwndItem || !info.hwndList) return;
  const auto fieldBounds = [&](RECT& Field, RECT& Client) {
    GetClientRect(FHandle, &Client);
    GetWindowRect(info.hwndItem, &Field);
    MapWindowPoints(nullptr, FHandle, reinterpret_cast<POINT*>(&Field), 2);
  };
  RECT field{}, client{};
  fieldBounds(field, client);
  const auto row = static_cast<int>(SendMessageW(FHandle, CB_GETITEMHEIGHT, 0, 0));
  // The box counts as one line when the space below the field is less than the space above it plus
  // one row. For example, field 3 to 20, client bottom 30 and row 16 give 10 < 19.
  const bool oneLine = client.bottom - field.bottom < field.top + std::max(row, 1);
  const bool listShown = (GetWindowLongPtrW(info.hwndList, GWL_STYLE) & WS_VISIBLE) != 0;
  // The list is shown or hidden only when its state differs. SW_SHOWNA shows it without activating
  // it.
  if (listShown == oneLine) ShowWindow(info.hwndList, oneLine ? SW_HIDE : SW_SHOWNA);
  if (!oneLine) return;
  // FFitting keeps this method from starting again while it changes heights.
  FFitting = true;
  // The height the box reports need not be the one it was given (Wine adds
  // two pixels): the correction goes on from the value given.
  auto height = static_cast<int>(SendMessageW(FHandle, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
  for (int attempt = 0; attempt < 3 && height > 0; ++attempt) {
    // The change makes the space below the field equal to the space above it. For example, client
    // bottom 30, field 3 to 20 gives 30 - 3 - 20 = 7 more pixels of field height.
    const int change = (client.bottom - field.top) - field.bottom;
    // At most three rounds. Each measures again, and the loop stops when nothing is left to
    // correct or the height would drop to 0.
    if (change == 0 || height + change <= 0) break;
    height += change;
    SendMessageW(FHandle, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height);
    fieldBounds(field, client);
  }
  FFitting = false;
}

LRESULT TCustomComboBox::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // The base handles the message first, so the new size or font is in place when the field is
  // measured.
  const LRESULT result = TItemsControl::WndProc(Msg, WParam, LParam);
  if (Msg == WM_SIZE || Msg == WM_SETFONT) FitSimpleField();
  return result;
}

void TCustomComboBox::ApplyItemHeight() {
  if (!OwnerDraw()) return;
  // The window asked its item heights while it was made, before it was ours.
  SendMessageW(FHandle, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), ItemHeight());
  // Index -1 is the selection field. The items get their height by message only in the fixed
  // style.
  if (!VariableItemHeight()) SendMessageW(FHandle, CB_SETITEMHEIGHT, 0, ItemHeight());
  // The window is placed again at its current bounds once the heights have changed.
  PlaceWindow(FLeft, FTop, FWidth, FHeight);
}

DWORD TCustomComboBox::WindowStyle() const {
  DWORD style = WS_TABSTOP | WS_VSCROLL | CBS_AUTOHSCROLL;
  switch (FStyle) {
    case csDropDown: style |= CBS_DROPDOWN; break;
    case csSimple: style |= CBS_SIMPLE | CBS_NOINTEGRALHEIGHT; break;
    case csDropDownList: style |= CBS_DROPDOWNLIST; break;
    // The owner-draw styles include CBS_HASSTRINGS so the item text messages keep working.
    case csOwnerDrawFixed: style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS; break;
    case csOwnerDrawVariable: style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS; break;
  }
  return style;
}

int TCustomComboBox::WindowHeight(int AHeight) const {
  if (FStyle == csSimple) return AHeight;
  // The window of a drop-down combo box includes its list.
  const LRESULT item = FHandle ? SendMessageW(FHandle, CB_GETITEMHEIGHT, 0, 0) : 0;
  const int itemHeight = item > 0 ? static_cast<int>(item) : ScaleFrom96(16, CurrentPPI());
  return AHeight + itemHeight * FDropDownCount + 2;
}

void TCustomComboBox::SetDropDownCount(int Value) {
  FDropDownCount = Value;
  // After the count changes, the window is placed again at its current bounds.
  SendMessageW(FHandle, CB_SETMINVISIBLE, static_cast<WPARAM>(Value), 0);
  PlaceWindow(FLeft, FTop, FWidth, FHeight);
}

void TCustomComboBox::SetStyle(TComboBoxStyle Value) {
  if (Value == FStyle) return;
  // Items, text and selection are copied before RecreateHandle replaces the window.
  const std::vector<TItemCopy> items = ItemCopies();
  const std::wstring text = Text();
  const int index = ItemIndex();
  FStyle = Value;
  RecreateHandle(L"COMBOBOX", WindowStyle(), 0);
  ApplyItemHeight();
  // The items keep their numbers (the check states of a check combo box).
  for (const TItemCopy& item : items) InsertItem(ItemCount(), item.Text, item.Object);
  SetItemIndex(index);
  // A drop-down list shows only its items; the others keep a typed text too.
  if (FStyle == csDropDown || FStyle == csSimple) SetWindowTextW(FHandle, text.c_str());
  SetDropDownCount(FDropDownCount);
  FitSimpleField();
}

bool TCustomComboBox::WantsDialogKey(WORD Key) {
  // An open list closes with Enter or Esc before the form sees them.
  if ((Key == VK_RETURN || Key == VK_ESCAPE) && DroppedDown()) return true;
  // Otherwise Enter, Esc and Tab are left to the form.
  return Key != VK_RETURN && Key != VK_ESCAPE && Key != VK_TAB && TItemsControl::WantsDialogKey(Key);
}

int TCustomComboBox::SelStart() const {
  DWORD start = 0;
  SendMessageW(FHandle, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<int>(start);
}

void TCustomComboBox::SetText(const std::wstring& Value) {
  // FTypedText follows a text set by the program, so the next edit change is compared with it.
  FTypedText = Value;
  TItemsControl::SetText(Value);
}

void TCustomComboBox::CompleteTypedText() {
  const std::wstring text = Text();
  DWORD start = 0, end = 0;
  SendMessageW(FHandle, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  // Only a text that grew is completed: after a deletion (Backspace takes a
  // completion away) it would bring back what was just deleted.
  const bool grew = text.size() > FTypedText.size();
  FTypedText = text;
  // Completion needs a grown text and a bare caret at the end. Of the items that begin with the
  // text and are longer, the first in list order wins.
  if (!grew || start != end || end != text.size()) return;
  for (int i = 0, count = ItemCount(); i < count; ++i) {
    const std::wstring item = Item(i);
    if (item.size() <= text.size() || !BeginsWithText(item, text)) continue;
    // The typed part keeps the user's case, and only the rest comes from the item. For example,
    // "ex" with the item "Example" gives "example".
    const std::wstring completed = text + item.substr(text.size());
    SetWindowTextW(FHandle, completed.c_str());
    // The added part is selected (from the typed length to the end), so the next keystroke
    // replaces it.
    SendMessageW(FHandle, CB_SETEDITSEL, 0, MAKELPARAM(text.size(), -1));
    return;
  }
}

bool TCustomComboBox::CommandNotify(WORD Code) {
  switch (Code) {
    case CBN_EDITCHANGE:
      // Only styles with an edit field complete typed text. OnChange runs after the completion.
      if (FAutoComplete && (FStyle == csDropDown || FStyle == csSimple)) CompleteTypedText();
      if (OnChange) OnChange(this);
      return true;
    case CBN_SELCHANGE:
      // A selection fires OnSelect, then OnChange.
      if (OnSelect) OnSelect(this);
      if (OnChange) OnChange(this);
      return true;
    default: return false;
  }
}

// --- TListBox ---------------------------------------------------------------

TListBox::TListBox(TWinControl* AParent, const TCreateArgs& Args, TListBoxStyle AStyle)
    : TItemsControl(AParent, Args, kListMessages, kListItemHeight), FStyle(AStyle) {
  CreateHandle(L"LISTBOX", WindowStyle(), WS_EX_CLIENTEDGE);
  ApplyItemHeight();
}

DWORD TListBox::WindowStyle() const {
  // LBS_NOTIFY makes the list send the LBN_SELCHANGE and LBN_DBLCLK that CommandNotify handles.
  DWORD style = WS_TABSTOP | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
  if (FStyle == lbOwnerDrawFixed) style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
  if (FStyle == lbOwnerDrawVariable) style |= LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS;
  if (FMultiSelect) style |= FExtendedSelect ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (FColumns > 0) style |= LBS_MULTICOLUMN;
  // Shown only while the columns or the scroll width need it.
  style |= WS_HSCROLL;
  return style;
}

void TListBox::RecreateList() {
  const std::vector<TItemCopy> items = ItemCopies();
  std::vector<int> selected;
  // LB_GETSEL reports the selected item in single-select lists as well, so this list holds the
  // selection in either mode.
  for (int i = 0; i < static_cast<int>(items.size()); ++i)
    if (SendMessageW(FHandle, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) selected.push_back(i);
  const int top = TopIndex();
  const int caret = static_cast<int>(SendMessageW(FHandle, LB_GETCARETINDEX, 0, 0));
  RecreateHandle(L"LISTBOX", WindowStyle(), WS_EX_CLIENTEDGE);
  ApplyItemHeight();
  // The items are in order already: no sorting on the way back.
  const bool sorted = Sorted();
  // Sorting is off while the copies go in, then set back. Turning it on again stable-sorts items
  // already in order, so their order stays.
  SetSorted(false);
  for (const TItemCopy& item : items) AddObject(item.Text, item.Object);
  SetSorted(sorted);
  if (FMultiSelect) {
    // In multi-select mode every old selection and the caret come back.
    for (int i : selected) SetSelected(i, true);
    if (caret >= 0 && caret < static_cast<int>(items.size()))
      SendMessageW(FHandle, LB_SETCARETINDEX, static_cast<WPARAM>(caret), FALSE);
  } else if (!selected.empty()) {
    // One selection only: the focused one when it was selected.
    const bool caretSelected = std::find(selected.begin(), selected.end(), caret) != selected.end();
    SetItemIndex(caretSelected ? caret : selected.front());
  }
  // The column width and horizontal extent are sent to the new window.
  UpdateColumnWidth();
  SetScrollWidth(FScrollWidth);
  SetTopIndex(top);
}

void TListBox::SetScrollWidth(int Value) {
  FScrollWidth = std::max(Value, 0);
  SendMessageW(FHandle, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(FScrollWidth), 0);
}

void TListBox::SetMultiSelect(bool Value) {
  if (Value == FMultiSelect) return;
  FMultiSelect = Value;
  RecreateList();
}

void TListBox::SetExtendedSelect(bool Value) {
  if (Value == FExtendedSelect) return;
  FExtendedSelect = Value;
  if (FMultiSelect) RecreateList();
}

bool TListBox::Selected(int Index) const {
  // In single-select mode, an item is selected when it is the current item index.
  if (!FMultiSelect) return Index >= 0 && Index == TItemsControl::ItemIndex();
  return SendMessageW(FHandle, LB_GETSEL, static_cast<WPARAM>(Index), 0) > 0;
}

void TListBox::SetSelected(int Index, bool Value) {
  if (Index < 0 || Index >= ItemCount()) return;
  if (FMultiSelect) {
    // LB_SETSEL takes the state in wParam and the item in lParam.
    SendMessageW(FHandle, LB_SETSEL, Value, Index);
  } else if (Value) {
    TItemsControl::SetItemIndex(Index);
  } else if (Selected(Index)) {
    TItemsControl::SetItemIndex(-1);
  }
}

int TListBox::SelCount() const {
  if (!FMultiSelect) return TItemsControl::ItemIndex() >= 0 ? 1 : 0;
  const LRESULT count = SendMessageW(FHandle, LB_GETSELCOUNT, 0, 0);
  return count < 0 ? 0 : static_cast<int>(count);
}

int TListBox::ItemIndex() const {
  if (!FMultiSelect) return TItemsControl::ItemIndex();
  // With several selections, the item index is the caret when it is selected, else the first
  // selected item, else -1.
  const int caret = static_cast<int>(SendMessageW(FHandle, LB_GETCARETINDEX, 0, 0));
  if (caret >= 0 && Selected(caret)) return caret;
  for (int i = 0, count = ItemCount(); i < count; ++i)
    if (Selected(i)) return i;
  return -1;
}

void TListBox::SetItemIndex(int Value) {
  if (!FMultiSelect) {
    TItemsControl::SetItemIndex(Value);
    return;
  }
  // Every selection is cleared first (-1 means all items); an index out of range leaves none
  // selected.
  SendMessageW(FHandle, LB_SETSEL, FALSE, -1);
  if (Value < 0 || Value >= ItemCount()) return;
  SendMessageW(FHandle, LB_SETSEL, TRUE, Value);
  SendMessageW(FHandle, LB_SETCARETINDEX, static_cast<WPARAM>(Value), FALSE);
}

void TListBox::SetColumns(int Value) {
  Value = std::max(Value, 0);
  if (Value == FColumns) return;
  // Only crossing zero switches LBS_MULTICOLUMN and needs a new window; other counts only change
  // the width.
  const bool restyle = (Value > 0) != (FColumns > 0);
  FColumns = Value;
  if (restyle)
    RecreateList();
  else
    UpdateColumnWidth();
}

void TListBox::UpdateColumnWidth() {
  if (FColumns <= 0) return;
  RECT rc{};
  GetClientRect(FHandle, &rc);
  // The client width is shared among the columns, at least 1 px each. For example, 300 px and 4
  // columns give 75.
  SendMessageW(FHandle, LB_SETCOLUMNWIDTH, static_cast<WPARAM>(std::max<LONG>(rc.right / FColumns, 1)), 0);
  InvalidateRect(FHandle, nullptr, TRUE);
}

RECT TListBox::ItemRect(int Index) const {
  RECT rc{};
  // An invalid index gives an empty rectangle.
  if (SendMessageW(FHandle, LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&rc)) == LB_ERR)
    return {};
  return rc;
}

LRESULT TListBox::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  const LRESULT result = TItemsControl::WndProc(Msg, WParam, LParam);
  // The column width follows every resize.
  if (Msg == WM_SIZE) UpdateColumnWidth();
  return result;
}

void TListBox::ChangeScale(int M, int D) {
  TItemsControl::ChangeScale(M, D);
  // Owner-drawn item height and scroll width scale by M/D with rounding. For example, 13 at 144/96
  // gives 20.
  if (OwnerDraw()) SetItemHeight(MulDiv(ItemHeight(), M, D));
  SetScrollWidth(MulDiv(FScrollWidth, M, D));
}

bool TListBox::CommandNotify(WORD Code) {
  switch (Code) {
    // A change of selection is reported as OnClick.
    case LBN_SELCHANGE:
      if (OnClick) OnClick(this);
      return true;
    case LBN_DBLCLK:
      if (OnDblClick) OnDblClick(this);
      return true;
    default: return false;
  }
}
