#pragma once
// List boxes beyond the standard one. TCheckListBox gives every item a check
// box of three states (clear, ticked, grayed) that a click on the box or
// Space on the focused item moves on, and reports the item under the mouse,
// so a form can fit the hint to it. TMultiSelectListBox is a list whose
// items are selected with Shift and Ctrl and whose selection is read and
// deleted as a whole.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/StdCtrls.h"

class TCheckListBox : public TListBox {
public:
  TCheckListBox(TWinControl* AParent, const TCreateArgs& Args);

  // An item with a state (the other ways of adding give cbUnchecked).
  int AddItem(const std::wstring& Value, TCheckBoxState State);
  using TListBox::AddItem;
  // cbUnchecked for no item.
  TCheckBoxState State(int Index) const;
  // Ignored for no item; no OnClickCheck.
  void SetState(int Index, TCheckBoxState Value);
  bool Checked(int Index) const { return State(Index) == cbChecked; }
  void SetChecked(int Index, bool Value) { SetState(Index, Value ? cbChecked : cbUnchecked); }
  // With AllowGrayed (the default) the user's click goes clear, ticked,
  // grayed and clear again; without, it toggles between clear and ticked.
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value) { FAllowGrayed = Value; }
  // The state the user's click gives an item in State.
  TCheckBoxState NextState(TCheckBoxState Value) const;

  // The item at a point of the list's client area; -1 below the last item.
  int ItemAtPos(POINT Pos) const;
  // The item under the mouse, -1 while the mouse is elsewhere.
  int HotItem() const { return FHotItem; }

  // The user changed an item's state (the item is ItemIndex).
  TNotifyEvent OnClickCheck;
  // The mouse came to another item (or left the list).
  TNotifyEvent OnHotItemChange;

protected:
  bool DrawItem(DRAWITEMSTRUCT& Item) override;
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
  // The item keeps its state as its number: hidden, so nothing else writes it.
  using TListBox::AddObject;
  using TListBox::Objects;
  using TListBox::SetObjects;
  // The width of the box with its margins at the list's DPI.
  int BoxWidth() const;
  void ToggleItem(int Index);
  void SetHotItem(int Index);
  bool FAllowGrayed = true;
  int FHotItem = -1;
  bool FTracking = false;
};

class TMultiSelectListBox : public TListBox {
public:
  TMultiSelectListBox(TWinControl* AParent, const TCreateArgs& Args);
  // The selected items' indexes, ascending.
  std::vector<int> SelectedIndexes() const;
  std::vector<std::wstring> SelectedItems() const;
  // Deletes every selected item and returns how many went; the item that
  // follows the first deleted one (or the last one) is focused and selected.
  int DeleteSelected();
};
