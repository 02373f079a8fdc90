/*
 * Walks control and menu trees recursively to set hints and owner-draw handlers, and keeps a combo
 * box's items in step with the history lists of ListUtils. Each history routine copies the box's
 * items into a list, lets ListUtils load or insert into it, and writes the list back. It then
 * selects item 0 and finally picks the box's style from the new item count, so items, index and
 * style change in that order.
 */
#include "foundation/ControlUtils.h"

#include "foundation/ListUtils.h"
#include "platform/StdCtrls.h"

void SetShowHintAll(TWinControl& Control, bool Value) {
  for (int i = 0; i < Control.ControlCount(); ++i) {
    TControl& child = *Control.Controls(i);
    child.SetShowHint(Value);
    // Only windowed controls can hold children, so the recursion descends through those alone; a
    // container's own hint is set before those of its contents.
    if (auto* container = dynamic_cast<TWinControl*>(&child)) SetShowHintAll(*container, Value);
  }
}

void InitOwnerDrawMenu(TPopupMenu& Menu, const TMenuDrawItemEvent& OnDrawItem,
                       const TMenuMeasureItemEvent& OnMeasureItem) {
  // Our menus assign no mnemonics of their own: there is no automatic
  // hot-key setting to switch off.
  Menu.OwnerDraw = true;
  // Menu.Items() is the root item: its sub-items get the handlers, the root itself does not.
  SetMenuItemHandlers(Menu.Items(), OnDrawItem, OnMeasureItem);
}

void SetMenuItemHandlers(TMenuItem& Item, const TMenuDrawItemEvent& OnDrawItem,
                         const TMenuMeasureItemEvent& OnMeasureItem) {
  for (int i = 0; i < Item.Count(); ++i) {
    TMenuItem& child = *Item.Items(i);
    child.OnDrawItem = OnDrawItem;
    child.OnMeasureItem = OnMeasureItem;
    SetMenuItemHandlers(child, OnDrawItem, OnMeasureItem);
  }
}

namespace {

void ChooseComboStyle(TCustomComboBox& Combo, bool KeepDropDownList) {
  if (KeepDropDownList && Combo.Style() == csDropDownList) return;
  // For example, a box with one item becomes csSimple and one with two or more becomes csDropDown;
  // with KeepDropDownList a csDropDownList box is left as it is.
  Combo.SetStyle(Combo.ItemCount() > 1 ? csDropDown : csSimple);
}

int ComboCount(const TCustomComboBox& Combo, int Count) { return Count < 0 ? Combo.DropDownCount() : Count; }

}  // namespace

void LoadComboHistory(const std::wstring& FileName, std::wstring_view Section, TCustomComboBox& Combo, int Count,
                      bool Quote) {
  THistoryTexts list = Combo.Items();
  LoadHistoryFile(FileName, Section, L"History", list, ComboCount(Combo, Count), Quote);
  Combo.SetItems(list);
  // An empty list leaves the selection alone; otherwise the first entry shows in the box.
  if (Combo.ItemCount() > 0) Combo.SetItemIndex(0);
  ChooseComboStyle(Combo, false);
}

void SaveComboHistory(const std::wstring& FileName, std::wstring_view Section, bool Erase, TCustomComboBox& Combo,
                      int Count, bool Quote) {
  SaveHistoryFile(FileName, Section, L"History", Erase, Combo.Items(), ComboCount(Combo, Count), Quote);
}

void AddComboHistory(TCustomComboBox& Combo, std::wstring_view Text) {
  THistoryTexts list = Combo.Items();
  InsertHistoryItem(list, Text, Combo.DropDownCount());
  // The items are written back only when InsertHistoryItem actually changed the list.
  if (list != Combo.Items()) Combo.SetItems(list);
  if (Combo.ItemCount() > 0) Combo.SetItemIndex(0);
  ChooseComboStyle(Combo, true);
}

// Takes the text currently in the box's edit part as the new entry.
void AddComboTextToHistory(TCustomComboBox& Combo) { AddComboHistory(Combo, Combo.Text()); }

void AddToComboHistory(TCustomComboBox& Combo, const std::wstring& Text) { AddComboHistory(Combo, Text); }
