// The check list with three states per item, moved on by a click on the box
// and by Space, reporting the item under the mouse; the multi-selection list
// that reads and deletes its selection. Driven through the real windows.
#include "platform/ListBoxes.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Forms.h"
#include "tests/support/FormDriver.h"

namespace {

// Both lists are members built with the form as parent; the constructor hooks the check list's
// events so that user clicks are counted and every new hot item is recorded in order.
class TListBoxesForm : public TForm {
public:
  TListBoxesForm() : TForm({.Caption = L"Lists", .ClientWidth = 420, .ClientHeight = 200, .Position = poScreenCenter}) {
    Checks.OnClickCheck = [this](TControl*) { ++CheckClicks; };
    Checks.OnHotItemChange = [this](TControl*) { HotItems.push_back(Checks.HotItem()); };
  }
  TCheckListBox Checks{this, {.Left = 10, .Top = 10, .Width = 200, .Height = 150}};
  TMultiSelectListBox Multi{this, {.Left = 220, .Top = 10, .Width = 190, .Height = 150}};
  int CheckClicks = 0;
  std::vector<int> HotItems;
};

// Reads every item's state in index order so that whole lists can be compared at once.
std::vector<TCheckBoxState> StatesOf(const TCheckListBox& List) {
  std::vector<TCheckBoxState> states;
  for (int i = 0; i < List.ItemCount(); ++i) states.push_back(List.State(i));
  return states;
}

// A click with the left button at a point of the list, as the mouse gives it.
void ClickAt(TListBox& List, POINT Pos, bool Double = false) {
  // The messages are sent straight to the list's window and handled at once; ProcessMessages then
  // runs whatever they posted before the test checks.
  const LPARAM point = MAKELPARAM(Pos.x, Pos.y);
  SendMessageW(List.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, point);
  SendMessageW(List.Handle(), WM_LBUTTONUP, 0, point);
  // A double click arrives as down, up, double click, up, so the second press is WM_LBUTTONDBLCLK.
  if (Double) {
    SendMessageW(List.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, point);
    SendMessageW(List.Handle(), WM_LBUTTONUP, 0, point);
  }
  Application.ProcessMessages();
}

// Five pixels in from the left at mid-height lands on the check box; an item rect of {0,16,200,32}
// gives the point (5,24).
POINT BoxOf(const TListBox& List, int Index) {
  const RECT rc = List.ItemRect(Index);
  return {rc.left + 5, (rc.top + rc.bottom) / 2};
}

// Twenty pixels in from the right lands on the text, clear of the box.
POINT TextOf(const TListBox& List, int Index) {
  const RECT rc = List.ItemRect(Index);
  return {rc.right - 20, (rc.top + rc.bottom) / 2};
}

// Trace: the adds and the insert give carol grayed, dave, alice checked, bob; dave is then
// checked; exchanging 0 and 3 and renaming bob gives the lists below. Deleting dave and sorting
// must carry each state along with its text.
TEST(CheckListBoxTest, EveryItemKeepsItsStateThroughInsertsMovesRenamesAndSorting) {
  TListBoxesForm form;
  TCheckListBox& list = form.Checks;
  list.AddItem(L"carol@example.org", cbGrayed);
  list.AddItem(L"alice@example.org", cbChecked);
  list.AddItem(L"bob@example.org");
  list.InsertItem(1, L"dave@example.org");
  list.SetState(1, cbChecked);
  list.ExchangeItems(0, 3);
  list.SetItem(0, L"bob@example.com");
  EXPECT_EQ(list.Items(), (std::vector<std::wstring>{L"bob@example.com", L"dave@example.org", L"alice@example.org",
                                                     L"carol@example.org"}));
  EXPECT_EQ(StatesOf(list), (std::vector<TCheckBoxState>{cbUnchecked, cbChecked, cbChecked, cbGrayed}));
  list.DeleteItem(1);
  list.SetSorted(true);
  EXPECT_EQ(list.Items(), (std::vector<std::wstring>{L"alice@example.org", L"bob@example.com", L"carol@example.org"}));
  EXPECT_EQ(StatesOf(list), (std::vector<TCheckBoxState>{cbChecked, cbUnchecked, cbGrayed}));
  // An index with no item reads as cbUnchecked.
  EXPECT_EQ(list.State(3), cbUnchecked) << "no item, no state";
  EXPECT_EQ(list.State(-1), cbUnchecked);
  list.SetState(7, cbChecked);  // no item: nothing happens
  EXPECT_EQ(list.ItemCount(), 3);
  EXPECT_EQ(form.CheckClicks, 0) << "states set by the program are no user's clicks";
}

TEST(CheckListBoxTest, AClickOnTheBoxAndSpaceMoveTheStateOnAndAClickOnTheTextOnlySelects) {
  struct TCase {
    const char* Name;
    bool AllowGrayed;
    TCheckBoxState Start;
    std::vector<TCheckBoxState> Steps;  // the state after each user action
  };
  // With the third state a click moves unchecked to checked to grayed and back to unchecked;
  // without it the item alternates between unchecked and checked, and a grayed start goes to
  // unchecked.
  const TCase cases[] = {
      {"three states from clear", true, cbUnchecked, {cbChecked, cbGrayed, cbUnchecked, cbChecked}},
      {"three states from grayed", true, cbGrayed, {cbUnchecked, cbChecked, cbGrayed}},
      {"two states", false, cbUnchecked, {cbChecked, cbUnchecked, cbChecked}},
      {"a grayed item without the third state is cleared", false, cbGrayed, {cbUnchecked, cbChecked}},
  };
  // The same table runs for a click and for Space, and each case gets a fresh form so the click
  // count starts at zero.
  for (const bool byKey : {false, true}) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (byKey ? " (Space)" : " (click)"));
      TListBoxesForm form;
      TCheckListBox& list = form.Checks;
      list.SetAllowGrayed(c.AllowGrayed);
      list.SetItems({L"first", L"second", L"third"});
      list.SetState(1, c.Start);
      form.Show();
      // Space goes to the focused window, and item 1 is made current so that the key acts on it.
      list.SetFocus();
      list.SetItemIndex(1);
      int clicks = 0;
      for (TCheckBoxState expected : c.Steps) {
        if (byKey) {
          FormDriver::PressKey(VK_SPACE);
        } else {
          ClickAt(list, BoxOf(list, 1));
        }
        ++clicks;
        EXPECT_EQ(list.State(1), expected);
        // Each user step raises OnClickCheck once.
        EXPECT_EQ(form.CheckClicks, clicks);
      }
      EXPECT_EQ(list.ItemIndex(), 1) << "Space is no search key that moves the selection";
      EXPECT_EQ(list.State(0), cbUnchecked);
      EXPECT_EQ(list.State(2), cbUnchecked);

      // The text selects the item and leaves the states alone.
      const std::vector<TCheckBoxState> before = StatesOf(list);
      ClickAt(list, TextOf(list, 2));
      EXPECT_EQ(list.ItemIndex(), 2);
      EXPECT_EQ(StatesOf(list), before);
      EXPECT_EQ(form.CheckClicks, clicks);
    }
  }
}

// Two quick clicks on the box from unchecked pass through checked to grayed; on the text they only
// select, and both double clicks reach OnDblClick.
TEST(CheckListBoxTest, ADoubleClickOnTheBoxCountsTwiceAndOnTheTextOpensTheItem) {
  TListBoxesForm form;
  TCheckListBox& list = form.Checks;
  int opened = 0;
  list.OnDblClick = [&](TControl*) { ++opened; };
  list.SetItems({L"first", L"second"});
  form.Show();
  ClickAt(list, BoxOf(list, 0), true);
  EXPECT_EQ(list.State(0), cbGrayed) << "two quick clicks on the box: two steps";
  ClickAt(list, TextOf(list, 1), true);
  EXPECT_EQ(list.State(1), cbUnchecked);
  EXPECT_EQ(opened, 2) << "the list reports both double clicks";
}

// A report comes only when the item changes: text of 1, box of 1, text of 2, below the items, text
// of 0, then leaving give 1, 2, -1, 0, -1.
TEST(CheckListBoxTest, TheItemUnderTheMouseIsReportedAsTheMouseMovesAndLeaves) {
  TListBoxesForm form;
  TCheckListBox& list = form.Checks;
  list.SetItems({L"first", L"second", L"third"});
  form.Show();
  const auto move = [&](POINT Pos) {
    SendMessageW(list.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(Pos.x, Pos.y));
    Application.ProcessMessages();
  };
  move(TextOf(list, 1));
  move(BoxOf(list, 1));  // the same item: no report
  move(TextOf(list, 2));
  const RECT last = list.ItemRect(2);
  move({10, last.bottom + 10});  // below the last item
  move(TextOf(list, 0));
  SendMessageW(list.Handle(), WM_MOUSELEAVE, 0, 0);
  Application.ProcessMessages();
  EXPECT_EQ(form.HotItems, (std::vector<int>{1, 2, -1, 0, -1}));
  EXPECT_EQ(list.HotItem(), -1);
  EXPECT_EQ(list.ItemAtPos(TextOf(list, 2)), 2);
  EXPECT_EQ(list.ItemAtPos({10, last.bottom + 10}), -1);
}

// Afterwards the item at the first deleted index is selected, or the new last item when that index
// is gone: deleting 3 and 4 of five leaves three items, so 2. With nothing left or nothing
// deleted, no item is selected.
TEST(MultiSelectListBoxTest, TheSelectionIsReadAndDeletedAsAWhole) {
  struct TCase {
    const char* Name;
    std::vector<int> Select;
    std::vector<std::wstring> Left;
    int Focused;  // the item selected afterwards
  };
  const TCase cases[] = {
      {"scattered", {0, 2, 3}, {L"b", L"e"}, 0},
      {"the last ones", {3, 4}, {L"a", L"b", L"c"}, 2},
      {"one in the middle", {1}, {L"a", L"c", L"d", L"e"}, 1},
      {"all", {0, 1, 2, 3, 4}, {}, -1},
      {"none", {}, {L"a", L"b", L"c", L"d", L"e"}, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TListBoxesForm form;
    TMultiSelectListBox& list = form.Multi;
    EXPECT_TRUE(list.MultiSelect());
    list.SetItems({L"a", L"b", L"c", L"d", L"e"});
    for (int i : c.Select) list.SetSelected(i, true);
    // Each table lists its selection in ascending order, so this also checks that SelectedIndexes
    // returns that order.
    EXPECT_EQ(list.SelectedIndexes(), c.Select);
    std::vector<std::wstring> texts;
    for (int i : c.Select) texts.push_back(list.Item(i));
    EXPECT_EQ(list.SelectedItems(), texts);
    EXPECT_EQ(list.DeleteSelected(), static_cast<int>(c.Select.size()));
    EXPECT_EQ(list.Items(), c.Left);
    EXPECT_EQ(list.ItemIndex(), c.Focused);
    EXPECT_EQ(list.SelCount(), c.Focused >= 0 ? 1 : 0);
  }
}

}  // namespace
