/*
 * Implements the check combo box and the check group box. TCheckComboBox keeps each item's check
 * state in the item's object value (kChecked or 0). It marks its text stale through Changed and
 * rebuilds the joined short names, the checked count and the hint lazily in CalcText, when
 * DisplayText or CheckedCount is read. The first drop-down list reported by WM_CTLCOLORLISTBOX is
 * subclassed with CheckListProc, which finds the combo through a window property and hands
 * messages to ListProc, so clicks and the space key toggle items instead of closing the list;
 * ReleaseList or the list's WM_NCDESTROY puts the old procedure back. TCheckGroupBox owns a check
 * box laid over its frame as the caption. Each change of that box's state enables or disables the
 * group's named children, and the frame is painted with the caption cut out of it.
 */
#include "ui/CheckBoxes.h"

#include <algorithm>

#include "platform/Themes.h"

namespace {

// The window property under which the subclassed list stores its owning combo box; CheckListProc
// reads it back.
const wchar_t kListProp[] = L"Corvane.CheckComboList";
constexpr intptr_t kChecked = 1;
// Selected and SetSelected cover only as many items as a uint32_t has bits.
constexpr int kMaskItems = 32;

// The width of a menu check mark at the given DPI, used as the size of the drawn check boxes.
int MenuCheckSize(int Dpi) { return GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(Dpi)); }

}  // namespace

// --- TCheckComboBox -------------------------------------------------------------

LRESULT CALLBACK CheckListProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // A list without the property gets only default handling.
  auto* combo = static_cast<TCheckComboBox*>(GetPropW(Wnd, kListProp));
  if (!combo) return DefWindowProcW(Wnd, Msg, WParam, LParam);
  // Exceptions must not cross the window procedure into the system, so they are reported by
  // HandleCurrentException and the message returns 0.
  try {
    return combo->ListProc(Msg, WParam, LParam);
  } catch (...) {
    HandleCurrentException();
    return 0;
  }
}

TCheckComboBox::TCheckComboBox(TWinControl* AParent, const TCreateArgs& Args)
    : TCustomComboBox(AParent, Args, csOwnerDrawVariable) {
  // The check box size comes from the current DPI; ChangeScale rescales it later.
  FCheckWidth = FCheckHeight = MenuCheckSize(CurrentPPI());
  SetShowHint(true);
}

// Puts the list's original procedure back so the list no longer routes messages to this destroyed
// object.
TCheckComboBox::~TCheckComboBox() { ReleaseList(); }

// Forgets the list, so that WndProc takes over whichever list is reported next.
void TCheckComboBox::Init() { ReleaseList(); }

void TCheckComboBox::TakeOverList(HWND List) {
  FListWnd = List;
  // The property is set before the procedure is swapped, so the first message that reaches
  // CheckListProc already finds the combo.
  SetPropW(List, kListProp, this);
  // The old procedure is kept, both for ListProc to forward to and for ReleaseList to put back.
  FListProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(List, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CheckListProc)));
}

void TCheckComboBox::ReleaseList() {
  // Only a list that still exists and was subclassed is restored; either way both fields are
  // cleared.
  if (FListWnd && IsWindow(FListWnd) && FListProc) {
    SetWindowLongPtrW(FListWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FListProc));
    RemovePropW(FListWnd, kListProp);
  }
  FListWnd = nullptr;
  FListProc = nullptr;
}

// Only marks the text stale and repaints; CalcText runs when the text or the count is next read.
void TCheckComboBox::Changed() {
  FRecalc = true;
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TCheckComboBox::SetChecked(int Index, bool Checked) {
  if (Index < 0 || Index >= ItemCount()) return;
  SetObjects(Index, Checked ? kChecked : 0);
  Changed();
  // The handler fires after the state is stored, so it sees the new check state.
  if (OnCheckClick) OnCheckClick(this);
}

int TCheckComboBox::AddChecked(const std::wstring& Value, bool Checked) {
  // The object value carries the check state. Only a non-negative index from AddObject marks the
  // text stale.
  const int index = AddObject(Value, Checked ? kChecked : 0);
  if (index >= 0) Changed();
  return index;
}

bool TCheckComboBox::IsChecked(int Index) const {
  // Only the exact value kChecked counts as checked; any other object value reads as unchecked.
  return Index >= 0 && Index < ItemCount() && Objects(Index) == kChecked;
}

void TCheckComboBox::CheckAll(bool Checked) {
  for (int i = 0, count = ItemCount(); i < count; ++i) SetObjects(i, Checked ? kChecked : 0);
  Changed();
}

std::wstring TCheckComboBox::GetLongString(int Index) const {
  const std::wstring item = Item(Index);
  // "Monday|Mo" gives "Monday"; without a bar, find returns npos and substr keeps the whole item.
  return item.substr(0, item.find(L'|'));
}

std::wstring TCheckComboBox::GetShortString(int Index) const {
  const std::wstring item = Item(Index);
  const size_t bar = item.find(L'|');
  // "Monday|Mo" gives "Mo"; without a bar the whole item is also the short name.
  return bar == std::wstring::npos ? item : item.substr(bar + 1);
}

int TCheckComboBox::CheckedCount() {
  // A stale count is refreshed by CalcText first, which may check the default item.
  if (FRecalc) CalcText();
  return FCheckedCount;
}

uint32_t TCheckComboBox::Selected() {
  uint32_t mask = 0;
  // Items 0 to 31 map to bits 0 to 31: items 0 and 2 checked give mask 5.
  for (int i = 0, count = std::min(ItemCount(), kMaskItems); i < count; ++i)
    if (IsChecked(i)) mask |= uint32_t{1} << i;
  Changed();
  return mask;
}

void TCheckComboBox::SetSelected(uint32_t Value) {
  for (int i = 0, count = std::min(ItemCount(), kMaskItems); i < count; ++i)
    SetObjects(i, (Value >> i) & 1 ? kChecked : 0);
  // Counting every item, not only the first 32, keeps FCheckedCount nonzero whenever any item is
  // checked, so CalcText does not check the default item as well.
  FCheckedCount = 0;
  for (int i = 0, count = ItemCount(); i < count; ++i)
    if (IsChecked(i)) ++FCheckedCount;
  Changed();
}

TSelected TCheckComboBox::SelectedIndexes() const {
  TSelected set;
  // Stops at 256 items, the bitset's size; any later items are left out.
  for (int i = 0, count = std::min<int>(ItemCount(), static_cast<int>(set.size())); i < count; ++i)
    set[static_cast<size_t>(i)] = IsChecked(i);
  return set;
}

void TCheckComboBox::SetSelectedIndexes(const TSelected& Value) {
  // An equal set is a no-op: no states are written and no repaint is requested.
  if (Value == SelectedIndexes()) return;
  for (int i = 0, count = std::min<int>(ItemCount(), static_cast<int>(Value.size())); i < count; ++i)
    SetObjects(i, Value[static_cast<size_t>(i)] ? kChecked : 0);
  Changed();
}

void TCheckComboBox::SetCaption(const std::wstring& Value) {
  if (Value == FCaption) return;
  FCaption = Value;
  Changed();
}

void TCheckComboBox::SetHintPrefix(const std::wstring& Value) {
  if (Value == FHintPrefix) return;
  FHintPrefix = Value;
  Changed();
}

void TCheckComboBox::SetDefaultIndex(int Value) {
  if (Value == FDefaultIndex) return;
  // The old default item is unchecked, but only if it lies within the list.
  if (FDefaultIndex >= 0 && FDefaultIndex < ItemCount()) SetObjects(FDefaultIndex, 0);
  FDefaultIndex = Value;
  // The new default item is checked at the next calculation.
  FCheckedCount = 0;
  Changed();
}

// The focus and non-focus colours are used only when no custom style is active.
void TCheckComboBox::SetColorFocus(TColor Value) {
  FColorFocus = Value;
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TCheckComboBox::SetColorNotFocus(TColor Value) {
  FColorNotFocus = Value;
  InvalidateRect(FHandle, nullptr, TRUE);
}

std::wstring TCheckComboBox::DisplayText() {
  if (FRecalc) CalcText();
  // A non-empty caption replaces the joined short names, but CalcText still runs so the count and
  // the hint stay current.
  return FCaption.empty() ? FText : FCaption;
}

void TCheckComboBox::CalcText() {
  const int count = ItemCount();
  // FCheckedCount still holds the count left by the last calculation, or the one set by
  // SetSelected or SetDefaultIndex; when it is 0, the default item is checked before recounting.
  if (FCheckedCount == 0 && FDefaultIndex >= 0 && FDefaultIndex < count) SetObjects(FDefaultIndex, kChecked);
  FCheckedCount = 0;
  FText.clear();
  std::wstring longNames;
  for (int i = 0; i < count; ++i) {
    if (!IsChecked(i)) continue;
    // The post-increment puts no comma before the first checked item: with "Monday|Mo" and
    // "Friday|Fr" checked, FText is "Mo,Fr" and the long names are "Monday,Friday".
    const wchar_t* separator = FCheckedCount++ ? L"," : L"";
    FText += separator + GetShortString(i);
    longNames += separator + GetLongString(i);
  }
  // The hint is the prefix followed by the long names, and it is set only while hints are shown.
  if (ShowHint()) SetHint(FHintPrefix + longNames);
  FRecalc = false;
}

void TCheckComboBox::Toggle(int Index) { SetChecked(Index, !IsChecked(Index)); }

bool TCheckComboBox::DrawItem(DRAWITEMSTRUCT& Item) {
  const int index = static_cast<int>(Item.itemID);
  const UINT state = Item.itemState;
  // A negative item ID or ODS_COMBOBOXEDIT means the closed box's edit area is being drawn, not an
  // item of the open list.
  const bool closed = index < 0 || (state & ODS_COMBOBOXEDIT);
  TColor background, text;
  // With a custom style the colours come from the style; otherwise list items use Color and the
  // closed box uses the focus or non-focus colour, chosen by its selected state.
  if (TStyleManager::IsCustomStyleActive()) {
    const TCustomStyleServices& style = StyleServices();
    background = style.GetStyleColor(!closed                  ? scButtonNormal
                                     : (state & ODS_SELECTED) ? scHintGradientEnd
                                                              : scComboBox);
    text = style.GetStyleFontColor((state & ODS_DISABLED) ? sfComboBoxItemDisabled : sfComboBoxItemNormal);
  } else {
    background = !closed ? Color : (state & ODS_SELECTED) ? FColorFocus : FColorNotFocus;
    text = (state & ODS_DISABLED) ? clBtnShadow : clWindowText;
  }
  TCanvas& canvas = Canvas();
  canvas.SetHandle(Item.hDC);
  struct TRelease {
    TCanvas& Canvas;
    ~TRelease() { Canvas.SetHandle(nullptr); }
  } release{canvas};
  if (HFONT font = FontHandle()) canvas.Font.AssignHandle(font);
  canvas.Font.SetColor(text);
  canvas.Brush.SetColor(background);
  canvas.FillRect(Item.rcItem);
  RECT textRect = Item.rcItem;
  std::wstring shown;
  if (closed) {
    shown = DisplayText();
  } else {
    const int left = Item.rcItem.left + 2;
    // Centres the check box vertically in the item: a 20-pixel item with a 13-pixel box puts the
    // box's top 3 pixels down, by integer division.
    const int top = Item.rcItem.top + (Item.rcItem.bottom - Item.rcItem.top - FCheckHeight) / 2;
    RECT box{left, top, left + FCheckWidth, top + FCheckHeight};
    DrawFrameControl(Item.hDC, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (IsChecked(index) ? DFCS_CHECKED : 0));
    textRect.left = left + FCheckWidth;
    shown = GetLongString(index);
  }
  canvas.Brush.SetStyle(bsClear);
  // A leading blank spaces the text off the check box or the edge, and DT_NOPREFIX keeps "&"
  // literal.
  canvas.TextRect(textRect, L" " + shown, DT_SINGLELINE | DT_NOPREFIX);
  if (state & ODS_FOCUS) canvas.DrawFocusRect(textRect);
  return true;
}

LRESULT TCheckComboBox::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // WM_CTLCOLORLISTBOX carries the drop-down list's handle in LParam. Only the first list seen is
  // subclassed; others are ignored until Init, ReleaseList or the list's destruction clears
  // FListWnd.
  if (Msg == WM_CTLCOLORLISTBOX && !FListWnd && LParam) TakeOverList(reinterpret_cast<HWND>(LParam));
  return TCustomComboBox::WndProc(Msg, WParam, LParam);
}

LRESULT TCheckComboBox::ListProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // The handle and the old procedure are copied first, because WM_NCDESTROY clears the fields
  // before the final forward.
  const HWND list = FListWnd;
  const WNDPROC kept = FListProc;
  switch (Msg) {
    case WM_LBUTTONDOWN: {
      // The signed casts keep points to the left of or above the list negative.
      const POINT pt{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
      const auto height = static_cast<int>(CallWindowProcW(kept, list, LB_GETITEMHEIGHT, 0, 0));
      const auto top = static_cast<int>(CallWindowProcW(kept, list, LB_GETTOPINDEX, 0, 0));
      if (height > 0 && pt.y >= 0) {
        // Finds the row under the point from the top index and a uniform item height: top 4,
        // height 18 and y 40 give item 6.
        const int index = top + pt.y / height;
        RECT rc{};
        // LB_GETITEMRECT and PtInRect confirm that the computed item exists and contains the
        // point, so a click below the last item toggles nothing.
        if (CallWindowProcW(kept, list, LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rc)) !=
                LB_ERR &&
            PtInRect(&rc, pt)) {
          InvalidateRect(list, &rc, FALSE);
          Toggle(index);
        }
      }
      // After any toggle the press is still forwarded, so the list itself also handles it.
      break;
    }
    case WM_LBUTTONUP:
      // A click ticks an item and leaves the list open.
      return 0;
    case WM_CHAR:
      // Only the space key toggles the current item; other characters keep the list's own
      // handling.
      if (WParam != L' ') break;
      if (const auto current = static_cast<int>(CallWindowProcW(kept, list, LB_GETCURSEL, 0, 0)); current >= 0) {
        RECT rc{};
        CallWindowProcW(kept, list, LB_GETITEMRECT, static_cast<WPARAM>(current), reinterpret_cast<LPARAM>(&rc));
        InvalidateRect(list, &rc, FALSE);
        Toggle(current);
      }
      return 0;
    case LB_GETCURSEL:
      // The box never takes an item from its list as its selection.
      return -1;
    case WM_NCDESTROY:
      // The list is being destroyed: the original procedure is restored and the fields are cleared
      // before forwarding, so the combo will take over the next list.
      RemovePropW(list, kListProp);
      SetWindowLongPtrW(list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(kept));
      FListWnd = nullptr;
      FListProc = nullptr;
      return CallWindowProcW(kept, list, Msg, WParam, LParam);
    default: break;
  }
  return CallWindowProcW(kept, list, Msg, WParam, LParam);
}

bool TCheckComboBox::CommandNotify(WORD Code) {
  switch (Code) {
    case CBN_CLOSEUP:
      // Nothing checked: the default item comes back.
      if (CheckedCount() == 0) Changed();
      // Runs after any repaint of the empty selection has been requested.
      if (OnCloseUp) OnCloseUp(this);
      return true;
    case CBN_DROPDOWN:
      if (OnDropDown) OnDropDown(this);
      return true;
    default: return TCustomComboBox::CommandNotify(Code);
  }
}

void TCheckComboBox::ChangeScale(int M, int D) {
  TCustomComboBox::ChangeScale(M, D);
  // The check size and the item height scale by M/D: 16 becomes 24 for a change from 96 to 144 DPI
  // (M 144, D 96).
  FCheckWidth = FCheckHeight = MulDiv(FCheckWidth, M, D);
  SetItemHeight(MulDiv(ItemHeight(), M, D));
}

// --- TCheckGroupBox ---------------------------------------------------------------

TCheckGroupBox::TCheckGroupBox(TWinControl* AParent, const TCreateArgs& Args) : TCustomGroupBox(AParent, Args) {
  // The group box's own caption is a blank; the visible caption is the check box's.
  FCaption = L" ";
  CreateHandle(L"BUTTON", BS_GROUPBOX | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, WS_EX_CONTROLPARENT);
  FCheckWidth = MenuCheckSize(CurrentPPI());
  // Converts the check width from current pixels to 96-DPI units: 20 pixels at 120 DPI gives 16.
  const int width96 = MulDiv(FCheckWidth, 96, CurrentPPI());
  // The check box sits at the top, a third of its width in from the left, 5/4 of its width tall,
  // and carries the group's caption.
  FCheckBox = std::make_unique<TCheckBox>(
      this,
      TCreateArgs{
          .Left = width96 / 3, .Top = 0, .Width = width96, .Height = MulDiv(width96, 5, 4), .Caption = Args.Caption});
  FCheckBox->OnClick = [this](TControl*) { CheckClick(); };
  // Applies the check box's initial state, which runs the enabling rule.
  SetChecked(FCheckBox->Checked());
}

void TCheckGroupBox::SetCaption(const std::wstring& Value) {
  // Only a changed text is passed on to the check box; the frame is repainted either way.
  if (Value != FCheckBox->Caption()) FCheckBox->SetCaption(Value);
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TCheckGroupBox::SetChecked(bool Value) {
  // A change runs the check box's click, and so CheckClick.
  FCheckBox->SetChecked(Value);
  Invalidate();
}

void TCheckGroupBox::Loaded() {
  TCustomGroupBox::Loaded();
  Invalidate();
}

void TCheckGroupBox::CheckClick() {
  Invalidate();
  if (OnCheckClick) OnCheckClick(this);
}

void TCheckGroupBox::Invalidate() {
  const bool checked = Checked();
  for (int i = 0; i < ControlCount(); ++i) {
    TControl* control = Controls(i);
    // Unnamed children, among them the caption check box, keep their enabled state.
    if (control != FCheckBox.get() && !control->Name().empty()) control->SetEnabled(checked);
  }
  // The group's hint settings are copied onto the caption check box, which covers the caption
  // area.
  FCheckBox->SetHint(Hint());
  FCheckBox->SetShowHint(ShowHint());
  InvalidateRect(FHandle, nullptr, TRUE);
}

LRESULT TCheckGroupBox::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_ERASEBKGND: {
      RECT rc{};
      GetClientRect(FHandle, &rc);
      // Erases the whole client area in the button-face colour and reports the erase as done.
      FillRect(reinterpret_cast<HDC>(WParam), &rc, StyleHooks::SolidBrush(clBtnFace));
      return 1;
    }
    case WM_PAINT: {
      // TPaintScope brackets the paint and supplies the DC that Paint draws on.
      const TPaintScope paint(FHandle);
      Paint(paint.DC());
      return 0;
    }
    default: return TCustomGroupBox::WndProc(Msg, WParam, LParam);
  }
}

void TCheckGroupBox::Paint(HDC DC) {
  TCanvas canvas(DC);
  if (HFONT font = FontHandle()) canvas.Font.AssignHandle(font);
  const std::wstring caption = FCheckBox->Caption();
  const SIZE extent = canvas.TextExtent(caption.empty() ? L"0" : caption);
  // The check box is as wide as the check plus the caption, plus 20%: a check of 13 and a text of
  // 67 give 96.
  const int boxWidth = MulDiv(FCheckWidth + (caption.empty() ? 0 : extent.cx), 120, 100);
  // Resized only when the width differs or the text would not fit in its height, so that most
  // paints change no bounds.
  if (FCheckBox->Width() != boxWidth || FCheckBox->Height() < extent.cy)
    FCheckBox->SetBounds(FCheckBox->Left(), 0, boxWidth, std::max<int>(FCheckBox->Height(), extent.cy));
  RECT rc{};
  GetClientRect(FHandle, &rc);
  const TCustomStyleServices& style = StyleServices();
  if (style.Enabled()) {
    // The frame runs behind the caption's middle; the caption is cut out of it.
    RECT frame = rc;
    // The frame starts half a text line down so that its top edge crosses the caption's middle.
    frame.top += extent.cy / 2;
    const int saved = SaveDC(DC);
    ExcludeClipRect(DC, FCheckBox->Left(), FCheckBox->Top(), FCheckBox->Left() + FCheckBox->Width(),
                    FCheckBox->Top() + FCheckBox->Height());
    style.DrawElement(FHandle, DC, style.GetElementDetails(Enabled() ? tbGroupBoxNormal : tbGroupBoxDisabled), frame);
    RestoreDC(DC, saved);
  } else {
    // Unstyled fallback: an etched frame, drawn as a highlight rectangle one pixel down and right
    // under a shadow rectangle.
    const int h = canvas.TextHeight(L"0");
    RECT frame{0, h / 2 - 1, rc.right, rc.bottom};
    OffsetRect(&frame, 1, 1);
    canvas.Brush.SetColor(clBtnHighlight);
    canvas.FrameRect(frame);
    OffsetRect(&frame, -1, -1);
    canvas.Brush.SetColor(clBtnShadow);
    canvas.FrameRect(frame);
  }
}
