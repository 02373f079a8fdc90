// List boxes with numbers per item, sorting, multi-selection, columns and
// scrolling; combo boxes that complete a typed text; the owner-drawn grid
// with its current cell chosen by click and keys. All driven through the
// real windows on the Xvfb screen.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/FormDriver.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/StdCtrls.h"

namespace {

// One form with a list box, a combo box and a draw grid side by side; each test uses the controls
// it needs and shows the form only when it needs real input.
class TListForm : public TForm {
public:
  TListForm() : TForm({.Caption = L"Lists", .ClientWidth = 420, .ClientHeight = 300, .Position = poScreenCenter}) {}
  TListBox List{this, {.Left = 10, .Top = 10, .Width = 200, .Height = 120}};
  TComboBox Combo{this, {.Left = 220, .Top = 10, .Width = 190, .Height = 23}};
  TDrawGrid Grid{this, {.Left = 10, .Top = 140, .Width = 200, .Height = 120}};
};

// Indexes of all selected items, in ascending order.
std::vector<int> SelectedOf(const TListBox& List) {
  std::vector<int> selected;
  for (int i = 0; i < List.ItemCount(); ++i)
    if (List.Selected(i)) selected.push_back(i);
  return selected;
}

// A click on a list item as the mouse gives it, with Ctrl or Shift held.
void ClickItem(TListBox& List, int Index, TShiftState Shift = 0) {
  // Aims at the middle of the item's rectangle.
  const RECT rc = List.ItemRect(Index);
  const LPARAM point = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  WPARAM keys = MK_LBUTTON;
  if (Shift & ssCtrl) keys |= MK_CONTROL;
  if (Shift & ssShift) keys |= MK_SHIFT;
  // The keyboard state is set as well as the message flags, so code that asks the key state rather
  // than reading wParam also sees Ctrl and Shift held; the saved state is put back after the
  // click.
  BYTE saved[256], state[256];
  GetKeyboardState(saved);
  GetKeyboardState(state);
  // 0x80 is the key-down bit of a key state entry.
  state[VK_CONTROL] = (Shift & ssCtrl) ? 0x80 : 0;
  state[VK_SHIFT] = (Shift & ssShift) ? 0x80 : 0;
  SetKeyboardState(state);
  SendMessageW(List.Handle(), WM_LBUTTONDOWN, keys, point);
  // The up message keeps the modifier flags but drops MK_LBUTTON, since the button has been
  // released.
  SendMessageW(List.Handle(), WM_LBUTTONUP, keys & ~static_cast<WPARAM>(MK_LBUTTON), point);
  SetKeyboardState(saved);
  // Lets any posted notifications of the click run before the caller checks the selection.
  Application.ProcessMessages();
}

TEST(ListBoxTest, ItemsKeepTheirNumbersThroughInsertsMovesAndChanges) {
  TListForm form;
  form.List.AddObject(L"one", 1);
  form.List.AddObject(L"two", 2);
  form.List.AddItem(L"three");
  EXPECT_EQ(form.List.InsertItem(1, L"one and a half", 15), 1);
  form.List.ExchangeItems(0, 3);
  form.List.SetItem(1, L"1.5");
  form.List.DeleteItem(2);
  // Trace: one(1), two(2), three(0); the insert gives one, one and a half(15), two, three; the
  // exchange gives three, one and a half, two, one; SetItem renames index 1 to 1.5 and keeps its
  // 15; deleting two leaves three, 1.5, one.
  EXPECT_EQ(form.List.Items(), (std::vector<std::wstring>{L"three", L"1.5", L"one"}));
  const std::vector<intptr_t> numbers{form.List.Objects(0), form.List.Objects(1), form.List.Objects(2)};
  EXPECT_EQ(numbers, (std::vector<intptr_t>{0, 15, 1}));
  // Out-of-range indexes give 0 rather than raising.
  EXPECT_EQ(form.List.Objects(3), 0) << "no item, no number";
  EXPECT_EQ(form.List.Objects(-1), 0);
}

TEST(ListBoxTest, ASortedListSortsItsItemsAndPutsNewOnesInPlace) {
  TListForm form;
  form.List.SetItems({L"pear", L"Apple", L"banana"});
  form.List.SetObjects(0, 7);
  form.List.SetItemIndex(0);
  // Sorting ignores case, so Apple comes before banana and pear.
  form.List.SetSorted(true);
  EXPECT_EQ(form.List.Items(), (std::vector<std::wstring>{L"Apple", L"banana", L"pear"}));
  EXPECT_EQ(form.List.Objects(2), 7) << "the number goes with its item";
  EXPECT_EQ(form.List.ItemIndex(), 2) << "the selection goes with its item";
  // Added and inserted items are placed by order, not at the index given: zucchini asked for 0 and
  // went last, at 4.
  EXPECT_EQ(form.List.AddItem(L"cherry"), 2);
  EXPECT_EQ(form.List.InsertItem(0, L"zucchini"), 4) << "a sorted list sorts an inserted item in";
  // SetItem removes Apple and sorts quince in, at index 3.
  form.List.SetItem(0, L"quince");
  EXPECT_EQ(form.List.Items(), (std::vector<std::wstring>{L"banana", L"cherry", L"pear", L"quince", L"zucchini"}));
  // Combo boxes sort the same way.
  form.Combo.SetSorted(true);
  form.Combo.SetItems({L"b", L"C", L"a"});
  EXPECT_EQ(form.Combo.Items(), (std::vector<std::wstring>{L"a", L"b", L"C"}));
}

TEST(ListBoxTest, MultiSelectionByCtrlAndShiftClicksAndFromCode) {
  TListForm form;
  form.List.SetItems({L"a", L"b", L"c", L"d", L"e"});
  form.List.SetObjects(4, 44);
  form.List.SetItemIndex(1);
  // Turning on multi-selection makes the window anew; the items, their numbers and the selection
  // are carried over.
  form.List.SetMultiSelect(true);
  EXPECT_EQ(form.List.Items().size(), 5u) << "made anew with its items";
  EXPECT_EQ(form.List.Objects(4), 44);
  EXPECT_EQ(SelectedOf(form.List), (std::vector<int>{1})) << "and its selection";
  form.Show();

  ClickItem(form.List, 0);
  // The plain click selects 0 alone; Ctrl adds 2, which becomes the focused item.
  ClickItem(form.List, 2, ssCtrl);
  EXPECT_EQ(SelectedOf(form.List), (std::vector<int>{0, 2}));
  EXPECT_EQ(form.List.SelCount(), 2);
  EXPECT_EQ(form.List.ItemIndex(), 2) << "the focused selected item";
  // Shift without Ctrl selects the range from the last clicked item, 2, to 4 and drops 0.
  ClickItem(form.List, 4, ssShift);
  EXPECT_EQ(SelectedOf(form.List), (std::vector<int>{2, 3, 4}));

  form.List.SetSelected(0, true);
  form.List.SetSelected(3, false);
  EXPECT_EQ(SelectedOf(form.List), (std::vector<int>{0, 2, 4}));
  // SetItemIndex clears every other selection even in a multi-select list; -1 clears them all.
  form.List.SetItemIndex(3);
  EXPECT_EQ(SelectedOf(form.List), (std::vector<int>{3})) << "setting the index selects that item alone";
  form.List.SetItemIndex(-1);
  EXPECT_EQ(form.List.SelCount(), 0);
  EXPECT_EQ(form.List.ItemIndex(), -1);

  form.List.SetSelected(1, true);
  // Going back to single selection keeps the one selected item.
  form.List.SetMultiSelect(false);
  EXPECT_EQ(form.List.ItemIndex(), 1) << "back to single selection, the selected item stays";
  EXPECT_EQ(form.List.SelCount(), 1);
  form.Hide();
}

TEST(ListBoxTest, ColumnsShareTheWidthAndTheListScrollsSideways) {
  TListForm form;
  std::vector<std::wstring> items;
  for (int i = 0; i < 40; ++i) items.push_back(L"item " + std::to_wstring(i));
  form.List.SetItems(items);
  // Two columns share the client width, each item as wide as half of it.
  form.List.SetColumns(2);
  ASSERT_TRUE(GetWindowLongPtrW(form.List.Handle(), GWL_STYLE) & LBS_MULTICOLUMN);
  const RECT first = form.List.ItemRect(0);
  RECT client{};
  GetClientRect(form.List.Handle(), &client);
  EXPECT_EQ(first.right - first.left, client.right / 2);
  // The items below the first column's last go into the second column.
  const int perColumn = client.bottom / (first.bottom - first.top);
  const RECT second = form.List.ItemRect(perColumn);
  EXPECT_EQ(second.left, first.right);
  EXPECT_EQ(second.top, first.top);
  // Columns 0 removes LBS_MULTICOLUMN and makes the window anew; all 40 items stay.
  form.List.SetColumns(0);
  EXPECT_FALSE(GetWindowLongPtrW(form.List.Handle(), GWL_STYLE) & LBS_MULTICOLUMN);
  EXPECT_EQ(form.List.ItemCount(), 40);

  // The top index scrolls a one-column list; item rectangles follow it.
  form.List.SetTopIndex(10);
  EXPECT_EQ(form.List.TopIndex(), 10);
  const RECT top = form.List.ItemRect(10);
  EXPECT_EQ(top.top, 0);
  EXPECT_LT(form.List.ItemRect(9).top, 0);
  // An item beyond the 40 gives an empty rectangle.
  const RECT none = form.List.ItemRect(99);
  EXPECT_TRUE(IsRectEmpty(&none));
}

TEST(ComboBoxTest, ATypedTextIsCompletedFromTheItems) {
  TListForm form;
  form.Combo.SetItems({L"Backup", L"Bank", L"Documents"});
  form.Combo.SetAutoComplete(true);
  form.Show();
  struct TCase {
    const char* Name;
    std::wstring Typed;
    std::wstring Text;
    std::wstring Selected;  // the completed part, selected
  };
  // The typed letters stay as typed, and the rest of the first item that begins with them,
  // regardless of case, is added and selected: "ba" finds Backup before Bank and gives "ba" plus
  // "ckup".
  const TCase cases[] = {
      {"the first item that begins so, as typed", L"ba", L"backup", L"ckup"},
      {"more letters pick another", L"ban", L"bank", L"k"},
      {"no item begins so", L"bx", L"bx", L""},
      {"another item", L"D", L"Documents", L"ocuments"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FormDriver::SetText(form.Combo, L"");
    form.Combo.SetFocus();
    FormDriver::Type(form.Combo, c.Typed);
    EXPECT_EQ(form.Combo.Text(), c.Text);
    DWORD start = 0, end = 0;
    // CB_GETEDITSEL gives the start and end of the edit selection; the selected slice must be
    // exactly the completion, and empty where nothing was added.
    SendMessageW(form.Combo.Handle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(c.Text.substr(start, end - start), c.Selected);
  }
  // Backspace takes the completion away and leaves what was typed.
  FormDriver::SetText(form.Combo, L"");
  FormDriver::Type(form.Combo, L"ba");
  // Backspace deletes the selected completion only.
  FormDriver::Type(form.Combo, L"\b");
  EXPECT_EQ(form.Combo.Text(), L"ba");
  // Without auto-completion a typed text stays as typed.
  form.Combo.SetAutoComplete(false);
  FormDriver::SetText(form.Combo, L"");
  FormDriver::Type(form.Combo, L"ba");
  EXPECT_EQ(form.Combo.Text(), L"ba");
  form.Hide();
}

// --- TDrawGrid ------------------------------------------------------------------

class TGridForm : public TListForm {
public:
  // 17 by 17 cells of 20 pixels; row 0 and column 0 are the fixed header cells, as the tests below
  // show.
  TGridForm() {
    Grid.SetColCount(17);
    Grid.SetRowCount(17);
    Grid.SetDefaultColWidth(20);
    Grid.SetDefaultRowHeight(20);
    // Every cell the grid paints is recorded with its column, row and state.
    Grid.OnDrawCell = [this](TControl*, int C, int R, const RECT&, TGridDrawState State) {
      Drawn.push_back({C, R, State});
    };
  }
  struct TDrawn {
    int Col, Row;
    TGridDrawState State;
  };
  std::vector<TDrawn> Drawn;
};

TEST(DrawGridTest, CellsArePlacedWithLinesAndTheFixedOnesStayWhileScrolling) {
  TGridForm form;
  const RECT fixed = form.Grid.CellRect(0, 0);
  EXPECT_EQ(fixed.left, 0);
  EXPECT_EQ(fixed.right, 20);
  // Each column and row takes 20 pixels plus a 1-pixel line, so column 2 starts at 2 × 21 = 42 and
  // row 3 at 3 × 21 = 63.
  const RECT cell = form.Grid.CellRect(2, 3);
  EXPECT_EQ(cell.left, 42) << "cells are 20 pixels apart by one line";
  EXPECT_EQ(cell.top, 63);
  int col = -1, row = -1;
  // For (45, 70): 45 lies in column 2's span 42–61 and 70 in row 3's span 63–82.
  EXPECT_TRUE(form.Grid.MouseToCell({45, 70}, col, row));
  EXPECT_EQ(col, 2);
  EXPECT_EQ(row, 3);
  // x = 20 is the line after column 0 (0–19); the call fails and sets col to -1.
  EXPECT_FALSE(form.Grid.MouseToCell({20, 70}, col, row)) << "the line between cells is no cell";
  EXPECT_EQ(col, -1);

  // The grid is smaller than its cells: it scrolls, the fixed row and column stay.
  const int visibleRows = form.Grid.VisibleRowCount();
  EXPECT_LT(visibleRows, 16);
  // With row 5 on top, it sits just below the fixed row, at 21; row 0 stays at 0, and rows 1 to 4
  // are out of view with empty rectangles.
  form.Grid.SetTopRow(5);
  EXPECT_EQ(form.Grid.TopRow(), 5);
  EXPECT_EQ(form.Grid.CellRect(1, 5).top, 21);
  EXPECT_EQ(form.Grid.CellRect(1, 0).top, 0);
  const RECT hidden = form.Grid.CellRect(1, 4);
  EXPECT_TRUE(IsRectEmpty(&hidden));
  // The top row stops where the last row, 16, is the last in view: 17 minus the visible rows.
  form.Grid.SetTopRow(100);
  EXPECT_EQ(form.Grid.TopRow(), 17 - visibleRows) << "no further than the last row needs";
  // SB_TOP goes back to row 1, the first row that scrolls.
  SendMessageW(form.Grid.Handle(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(form.Grid.TopRow(), 1);

  // A new current cell comes into view.
  EXPECT_TRUE(form.Grid.FocusCell(16, 16));
  EXPECT_EQ(form.Grid.TopRow(), 17 - visibleRows);
  const RECT last = form.Grid.CellRect(16, 16);
  EXPECT_FALSE(IsRectEmpty(&last));
  EXPECT_FALSE(form.Grid.FocusCell(0, 5)) << "a fixed cell is never current";
  // Column 17 is past the last one; the current cell stays at column 16.
  EXPECT_FALSE(form.Grid.FocusCell(17, 5));
  EXPECT_EQ(form.Grid.Col(), 16);

  // A change of DPI scales the cells.
  form.ChangeDpi(144);
  EXPECT_EQ(form.Grid.ColWidths(3), 30);
  EXPECT_EQ(form.Grid.RowHeights(0), 30);
}

TEST(DrawGridTest, AClickAndTheKeysChooseTheCurrentCell) {
  TGridForm form;
  bool refused = false, doubleClicked = false;
  form.Grid.OnSelectCell = [&](TControl*, int C, int R, bool& CanSelect) {
    if (C == 5 && R == 3) {
      CanSelect = false;
      refused = true;
    }
  };
  form.Grid.OnDblClick = [&](TControl*) { doubleClicked = true; };
  form.Show();
  const auto click = [&](int C, int R, UINT Msg = WM_LBUTTONDOWN) {
    const RECT rc = form.Grid.CellRect(C, R);
    // Clicks 5 pixels inside the cell's top-left corner, away from the lines.
    SendMessageW(form.Grid.Handle(), Msg, MK_LBUTTON, MAKELPARAM(rc.left + 5, rc.top + 5));
    SendMessageW(form.Grid.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(rc.left + 5, rc.top + 5));
    Application.ProcessMessages();
  };
  click(3, 2);
  EXPECT_TRUE(form.Grid.Focused());
  EXPECT_EQ(form.Grid.Col(), 3);
  EXPECT_EQ(form.Grid.Row(), 2);
  // Column 0 is fixed, so the click leaves the current cell alone.
  click(0, 4);
  EXPECT_EQ(form.Grid.Row(), 2) << "a click on a header changes nothing";
  click(5, 3);
  EXPECT_TRUE(refused);
  EXPECT_EQ(form.Grid.Col(), 3) << "OnSelectCell kept the old cell";
  // A double click both moves to (4, 4) and fires OnDblClick.
  click(4, 4, WM_LBUTTONDBLCLK);
  EXPECT_TRUE(doubleClicked);
  EXPECT_EQ(form.Grid.Col(), 4);

  struct TKey {
    WORD Key;
    TShiftState Shift;
    int Col, Row;
  };
  // Trace from (4, 4): Right goes to (5, 4); Up to (5, 3) is refused; Home and End go to columns 1
  // and 16 in the same row, and with Ctrl to the first and last scrolling cell; at an edge the
  // arrow keys keep the cell.
  const TKey keys[] = {
      {VK_RIGHT, 0, 5, 4}, {VK_UP, 0, 5, 4},  // refused by OnSelectCell: stays
      {VK_LEFT, 0, 4, 4},  {VK_UP, 0, 4, 3},   {VK_HOME, 0, 1, 3},       {VK_LEFT, 0, 1, 3},
      {VK_END, 0, 16, 3},  {VK_RIGHT, 0, 16, 3}, {VK_END, ssCtrl, 16, 16}, {VK_DOWN, 0, 16, 16},
      {VK_HOME, ssCtrl, 1, 1}, {VK_UP, 0, 1, 1},
  };
  for (const TKey& k : keys) {
    SCOPED_TRACE(testing::Message() << "key " << k.Key << " to " << k.Col << "," << k.Row);
    FormDriver::PressKey(k.Key, k.Shift);
    EXPECT_EQ(form.Grid.Col(), k.Col);
    EXPECT_EQ(form.Grid.Row(), k.Row);
  }
  // Page Down from row 1 moves by the number of visible rows, at least one.
  FormDriver::PressKey(VK_NEXT);
  EXPECT_EQ(form.Grid.Row(), 1 + std::max(form.Grid.VisibleRowCount(), 1));

  // Painting draws every cell in view with its state.
  form.Drawn.clear();
  // Paints at once; exactly one cell is drawn selected, the current one, and it is also focused;
  // fixed cells are drawn only in row 0 or column 0.
  RedrawWindow(form.Grid.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  int selected = 0, fixedCells = 0;
  for (const auto& d : form.Drawn) {
    if (d.State & gdSelected) {
      ++selected;
      EXPECT_EQ(d.Col, form.Grid.Col());
      EXPECT_EQ(d.Row, form.Grid.Row());
      EXPECT_TRUE(d.State & gdFocused);
    }
    if (d.State & gdFixed) {
      ++fixedCells;
      EXPECT_TRUE(d.Col == 0 || d.Row == 0);
    }
  }
  EXPECT_EQ(selected, 1);
  EXPECT_GT(fixedCells, 0);
  form.Hide();
}

}  // namespace
