#pragma once
// Drives forms from tests the way a user would: clicks and keys go through
// the windows and the message loop, so Default and Cancel buttons, key
// preview and the controls' own notifications all take part. Together with
// Application.OnModalShown these drive a modal form from inside its loop.
#include <windows.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/Controls.h"
#include "platform/Menus.h"

namespace FormDriver {

// A click on a button, check box or radio button.
void Click(TControl& Control);
// Focuses the control and types the text into it character by character.
void Type(TControl& Control, std::wstring_view Text);
// Presses and releases a key in the focused control, with Shift, Ctrl or Alt held.
void PressKey(WORD Key, TShiftState Shift = 0);
// Sets a control's text as the program would (change events included).
void SetText(TControl& Control, const std::wstring& Text);
// Ticks or clears a check box or radio button by clicking it when needed.
void Tick(TControl& Control, bool Ticked);
std::wstring Read(const TControl& Control);
bool IsTicked(const TControl& Control);
// Pops the menu up and chooses the item as a click in the open menu would,
// without the menu's own modal loop; Inspect (when given) sees the built
// menu and its owner window before the choice.
void ChooseMenuItem(TPopupMenu& Menu, const TMenuItem& Item,
                    const std::function<void(HMENU Menu, HWND Owner)>& Inspect = nullptr);

// The common controls, through the messages whose notifications a user's
// action would raise.
// Focuses the tree and selects the node (null: none).
void SelectNode(TTreeView& Tree, TTreeNode* Node);
TTreeNode* SelectedNode(const TTreeView& Tree);
// A click on the item; with Extend (Ctrl held) the others stay selected.
void SelectItem(TListView& List, int Index, bool Extend = false);
// A click on a column's header.
void ClickColumn(TListView& List, int Column);
// A double click on the item.
void DoubleClickItem(TListView& List, int Index);
// Ticks or clears the item's check box.
void TickItem(TListView& List, int Index, bool Ticked);
// The indexes of the selected items.
std::vector<int> SelectedItems(const TListView& List);
// A click on the page's tab; false when the page has no tab to click.
bool SelectPage(TPageControl& Pages, TTabSheet& Page);
TTabSheet* ActivePage(const TPageControl& Pages);
// Enters a date and time in the picker, with its change notification.
void SetDate(TDateTimePicker& Picker, TDateTime Value);
TDateTime ReadDate(const TDateTimePicker& Picker);
// A click on the spin button's up (btNext) or down (btPrev) arrow.
void ClickSpin(TUpDown& Spin, TUDBtnType Button);

}  // namespace FormDriver
