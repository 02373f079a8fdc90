/*
 * Draws and drives a list whose items each carry a check box. Each item's state is stored as the
 * number attached to it, and State reads it back. DrawItem paints each owner-drawn item: the box
 * column on the window colour, the check box through the Windows theme or the program's style, and
 * the text either by OnDrawItem or by DrawTextW. WndProc turns clicks in the box column and Space
 * into ToggleItem, and mouse moves into SetHotItem. TMultiSelectListBox gathers the selection by
 * testing every item, and it deletes items from the highest index down.
 */
#include "platform/ListBoxes.h"

#include <uxtheme.h>
#include <vssym32.h>
#include <windowsx.h>

#include <algorithm>

#include "platform/Themes.h"

namespace {

// Pixels at 96 dpi: an item is a little higher than its check box, which
// keeps a margin on its left and a gap to the text.
constexpr int kItemHeight = 18;
constexpr int kBoxMargin = 2;
constexpr int kTextGap = 4;

// Only the three enum values count; any other number attached to an item reads as cbUnchecked in
// State.
bool IsState(intptr_t Value) { return Value == cbUnchecked || Value == cbChecked || Value == cbGrayed; }

// The check box of an item as Windows' theme (or the classic look) draws it.
TThemePart CheckPart(TCheckBoxState State, bool Enabled) {
  // Each returned part carries both the theme's class, part and state and the frame-control flags
  // for the classic look.
  const UINT check = DFCS_BUTTONCHECK | (Enabled ? 0u : static_cast<UINT>(DFCS_INACTIVE));
  switch (State) {
    case cbChecked:
      return {L"BUTTON", BP_CHECKBOX, Enabled ? CBS_CHECKEDNORMAL : CBS_CHECKEDDISABLED, DFC_BUTTON,
              check | DFCS_CHECKED};
    case cbGrayed:
      return {L"BUTTON", BP_CHECKBOX, Enabled ? CBS_MIXEDNORMAL : CBS_MIXEDDISABLED, DFC_BUTTON,
              check | DFCS_BUTTON3STATE | DFCS_CHECKED};
    // Listed so every enum value is handled; cbUnchecked, and any other value, reaches the final
    // return.
    case cbUnchecked: break;
  }
  return {L"BUTTON", BP_CHECKBOX, Enabled ? CBS_UNCHECKEDNORMAL : CBS_UNCHECKEDDISABLED, DFC_BUTTON, check};
}

void DrawCheckBox(HWND Wnd, HDC DC, const RECT& Box, TCheckBoxState State, bool Enabled) {
  const TCustomStyleServices& style = StyleServices();
  // Only the system style draws through the Windows theme; any other style draws its own button
  // elements.
  if (style.IsSystemStyle()) {
    DrawThemePart(Wnd, DC, CheckPart(State, Enabled), Box);
    return;
  }
  // The styled elements chosen here have no mixed state, so cbGrayed draws the unchecked element
  // and then fills a square inside it.
  const TThemedButton element = State == cbChecked
                                    ? (Enabled ? tbCheckBoxCheckedNormal : tbCheckBoxCheckedDisabled)
                                    : (Enabled ? tbCheckBoxUncheckedNormal : tbCheckBoxUncheckedDisabled);
  style.DrawElement(Wnd, DC, style.GetElementDetails(element), Box);
  if (State != cbGrayed) return;
  // The mixed state of a styled box: a filled square inside the frame.
  const int inset = std::max<int>(3, (Box.right - Box.left) / 4);
  RECT mark{Box.left + inset, Box.top + inset, Box.right - inset, Box.bottom - inset};
  const HBRUSH brush = StyleHooks::SolidBrush(style.GetSystemColor(Enabled ? clWindowText : clGrayText));
  FillRect(DC, &mark, brush);
}

}  // namespace

// --- TCheckListBox ----------------------------------------------------------

TCheckListBox::TCheckListBox(TWinControl* AParent, const TCreateArgs& Args)
    : TListBox(AParent, Args, lbOwnerDrawFixed) {
  // The height is scaled from its 96-dpi value to the list's current DPI.
  SetItemHeight(ScaleFrom96(kItemHeight, CurrentPPI()));
}

int TCheckListBox::AddItem(const std::wstring& Value, TCheckBoxState State) { return AddObject(Value, State); }

TCheckBoxState TCheckListBox::State(int Index) const {
  // Out-of-range indexes, including -1 for no item, read as cbUnchecked instead of failing.
  if (Index < 0 || Index >= ItemCount()) return cbUnchecked;
  const intptr_t value = Objects(Index);
  return IsState(value) ? static_cast<TCheckBoxState>(value) : cbUnchecked;
}

void TCheckListBox::SetState(int Index, TCheckBoxState Value) {
  if (Index < 0 || Index >= ItemCount()) return;
  // Only this item's rectangle is repainted; FALSE skips erasing, because DrawItem fills the whole
  // rectangle itself.
  SetObjects(Index, Value);
  const RECT rc = ItemRect(Index);
  InvalidateRect(FHandle, &rc, FALSE);
}

TCheckBoxState TCheckListBox::NextState(TCheckBoxState Value) const {
  switch (Value) {
    case cbUnchecked: return cbChecked;
    case cbChecked: return FAllowGrayed ? cbGrayed : cbUnchecked;
    // cbGrayed goes back to cbUnchecked, as does any value outside the enum.
    case cbGrayed: break;
  }
  return cbUnchecked;
}

int TCheckListBox::ItemAtPos(POINT Pos) const {
  const LRESULT hit = SendMessageW(FHandle, LB_ITEMFROMPOINT, 0, MAKELPARAM(Pos.x, Pos.y));
  // The high word is nonzero when the point is outside the list's client area; such a point names
  // no item.
  if (HIWORD(hit) != 0) return -1;  // outside every item
  const int index = LOWORD(hit);
  // The low word is checked as well, so an index at or past ItemCount gives -1.
  return index < ItemCount() ? index : -1;
}

int TCheckListBox::BoxWidth() const {
  const int dpi = CurrentPPI();
  // Example: at 96 dpi, a 13-pixel check metric gives 13 + 2 + 4 = 19 pixels for the box column.
  return GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(dpi)) + ScaleFrom96(kBoxMargin + kTextGap, dpi);
}

// The state moves on, the item is repainted, and only then does OnClickCheck fire; SetState alone
// never fires it.
void TCheckListBox::ToggleItem(int Index) {
  if (Index < 0 || Index >= ItemCount()) return;
  SetState(Index, NextState(State(Index)));
  if (OnClickCheck) OnClickCheck(this);
}

void TCheckListBox::SetHotItem(int Index) {
  // Repeated moves over the same item fire nothing; only a change of item, or -1 on leaving,
  // reaches OnHotItemChange.
  if (Index == FHotItem) return;
  FHotItem = Index;
  if (OnHotItemChange) OnHotItemChange(this);
}

bool TCheckListBox::DrawItem(DRAWITEMSTRUCT& Item) {
  const HDC dc = Item.hDC;
  const RECT rc = Item.rcItem;
  const int index = static_cast<int>(Item.itemID);
  const bool enabled = IsWindowEnabled(FHandle) != 0;
  const bool selected = (Item.itemState & ODS_SELECTED) != 0;
  const int dpi = CurrentPPI();
  const int box = GetSystemMetricsForDpi(SM_CXMENUCHECK, static_cast<UINT>(dpi));

  // The box stands on the window's colour; only the text shows the selection.
  RECT textRect{std::min<LONG>(rc.left + BoxWidth(), rc.right), rc.top, rc.right, rc.bottom};
  RECT boxArea{rc.left, rc.top, textRect.left, rc.bottom};
  FillRect(dc, &boxArea, StyleHooks::SolidBrush(ColorToRGB(clWindow)));
  FillRect(dc, &textRect, StyleHooks::SolidBrush(ColorToRGB(selected ? clHighlight : clWindow)));
  if (index >= 0) {
    const int left = rc.left + ScaleFrom96(kBoxMargin, dpi);
    // Centres the box vertically: an 18-pixel item with a 13-pixel box puts its top 2 pixels down
    // (5/2).
    const int top = rc.top + (rc.bottom - rc.top - box) / 2;
    DrawCheckBox(FHandle, dc, {left, top, left + box, top + box}, State(index), enabled);

    if (OnDrawItem) {
      // The program draws the text part; the box stays the list's.
      TCanvas& canvas = Canvas();
      // The canvas borrows the item's DC only for this call; its handle is cleared on both the
      // normal and the exception path, so it never holds the DC after drawing.
      canvas.SetHandle(dc);
      try {
        if (HFONT handle = FontHandle()) canvas.Font.AssignHandle(handle);
        canvas.Brush.SetColor(selected ? clHighlight : clWindow);
        canvas.Font.SetColor(selected ? clHighlightText : enabled ? clWindowText : clGrayText);
        OnDrawItem(this, index, textRect, Item.itemState);
      } catch (...) {
        canvas.SetHandle(nullptr);
        throw;
      }
      canvas.SetHandle(nullptr);
    } else {
      // this-> is needed because the parameter Item hides the member function of that name.
      const std::wstring text = this->Item(index);
      TScopedSelect font(dc, FontHandle());
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, ToColorRef(selected ? clHighlightText : enabled ? clWindowText : clGrayText));
      RECT textArea = textRect;
      textArea.left += ScaleFrom96(kBoxMargin, dpi);
      // DT_NOPREFIX shows "&" as itself; DT_END_ELLIPSIS cuts text that is too long to fit.
      DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textArea,
                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
  }
  // The focus rectangle covers only the text part, and it is skipped when the item state asks for
  // no focus rectangle.
  if ((Item.itemState & ODS_FOCUS) && !(Item.itemState & ODS_NOFOCUSRECT)) DrawFocusRect(dc, &textRect);
  return true;
}

LRESULT TCheckListBox::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const POINT pos{GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)};
      // The item under the point is found before the base list handles the click, so the toggle
      // applies to the item that was pressed.
      const int index = ItemAtPos(pos);
      const LRESULT result = TListBox::WndProc(Msg, WParam, LParam);
      // A click on the box moves its state on; the second click of a double
      // click on the box does too, so quick clicks are never lost.
      if (index >= 0 && pos.x < BoxWidth()) ToggleItem(index);
      return result;
    }
    case WM_KEYDOWN:
      if (WParam == VK_SPACE) {
        // Space toggles the focused item; when none is focused, ItemIndex's value is passed on and
        // ToggleItem ignores an out-of-range index. Returning 0 keeps the key from the base list.
        ToggleItem(TListBox::ItemIndex());
        return 0;
      }
      break;
    case WM_CHAR:
      // Space is the check key, not a letter of the list's type-ahead search.
      if (WParam == L' ') return 0;
      break;
    case WM_MOUSEMOVE: {
      if (!FTracking) {
        // A leave notice is asked for once per entry of the mouse; WM_MOUSELEAVE clears FTracking,
        // so the next move asks again.
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, FHandle, 0};
        FTracking = TrackMouseEvent(&track) != 0;
      }
      SetHotItem(ItemAtPos({GET_X_LPARAM(LParam), GET_Y_LPARAM(LParam)}));
      break;
    }
    case WM_MOUSELEAVE:
      FTracking = false;
      SetHotItem(-1);
      break;
    default: break;
  }
  // Handled mouse moves and leaves still reach the base list.
  return TListBox::WndProc(Msg, WParam, LParam);
}

// --- TMultiSelectListBox ----------------------------------------------------

TMultiSelectListBox::TMultiSelectListBox(TWinControl* AParent, const TCreateArgs& Args) : TListBox(AParent, Args) {
  SetMultiSelect(true);
}

std::vector<int> TMultiSelectListBox::SelectedIndexes() const {
  std::vector<int> indexes;
  for (int i = 0, count = ItemCount(); i < count; ++i)
    if (Selected(i)) indexes.push_back(i);
  return indexes;
}

std::vector<std::wstring> TMultiSelectListBox::SelectedItems() const {
  std::vector<std::wstring> items;
  for (int i : SelectedIndexes()) items.push_back(Item(i));
  return items;
}

int TMultiSelectListBox::DeleteSelected() {
  const std::vector<int> indexes = SelectedIndexes();
  if (indexes.empty()) return 0;
  // Deleting from the highest index down keeps the lower indexes valid: for {1,3}, item 3 goes
  // first, whereas deleting 1 first would shift old item 3 to index 2.
  for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) DeleteItem(*it);
  const int count = ItemCount();
  // Example: five items with {1,3} deleted leave 3, and index 1 (old item 2) is selected; with
  // {3,4} deleted, min(3, 2) selects the new last item.
  if (count > 0) SetItemIndex(std::min(indexes.front(), count - 1));
  return static_cast<int>(indexes.size());
}
