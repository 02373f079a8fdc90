#pragma once
// The foundation's routines that work on the forms layer's controls: hints
// of a whole form, owner-drawn menus, and the history lists of
// foundation/ListUtils.h as the items of a combo box. They stand apart from
// CvUtils and ListUtils so that those, and whatever is built on them, do not
// need the forms layer.
#include <string>
#include <string_view>

#include "platform/Controls.h"
#include "platform/Menus.h"

class TCustomComboBox;

// Sets ShowHint of every control on Control, through all its containers.
void SetShowHintAll(TWinControl& Control, bool Value);
// Makes the menu owner-drawn with both handlers on every item.
void InitOwnerDrawMenu(TPopupMenu& Menu, const TMenuDrawItemEvent& OnDrawItem,
                       const TMenuMeasureItemEvent& OnMeasureItem);
// Both handlers on every sub-item of Item, through the sub-menus.
void SetMenuItemHandlers(TMenuItem& Item, const TMenuDrawItemEvent& OnDrawItem,
                         const TMenuMeasureItemEvent& OnMeasureItem);

// The history lists as the items of a combo box (key prefix "History"); a
// negative Count means the box's DropDownCount. Loading selects item 0 and
// makes the box a drop-down box with more than one item, else a simple one.
void LoadComboHistory(const std::wstring& FileName, std::wstring_view Section, TCustomComboBox& Combo, int Count,
                      bool Quote);
void SaveComboHistory(const std::wstring& FileName, std::wstring_view Section, bool Erase, TCustomComboBox& Combo,
                      int Count, bool Quote);
// Puts Text at the top of the box's items (at most DropDownCount of them)
// and selects it; a drop-down list keeps its style, any other box becomes
// drop-down with more than one item, else simple.
void AddComboHistory(TCustomComboBox& Combo, std::wstring_view Text);
void AddComboTextToHistory(TCustomComboBox& Combo);
// Forwards to AddComboHistory.
void AddToComboHistory(TCustomComboBox& Combo, const std::wstring& Text);
