// The list pop-up: its size for its entries, the numbers its entries
// report, a click that chooses and closes it, and another window's
// activation that closes it without a choice.
#include "ui/ListSelectDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "ui/WinUtils.h"

namespace {

// ListSelectClientSize is given an item height of 17 in every case.
TEST(ListSelectDlgTest, TheClientSizeFollowsTheWidestTextTheEntriesAndTheHeightAsked) {
  struct TCase {
    const char* Name;
    int Widest, Count, MinWidth, AHeight;
    SIZE Expected;
  };
  // Width is the widest text plus 22, here 122. A minimum width replaces that only when it exceeds
  // the text by more than 11: 112 gives 112, but 111 gives 122. Height is three items of 17 plus
  // 6, which is 57. An asked height below the 51 the items take is used as it is (30), while 51 or
  // more gives 57.
  const TCase cases[] = {
      {"three entries, widest 100", 100, 3, 0, 0, {122, 57}},
      {"a wider minimum width", 100, 3, 200, 0, {200, 57}},
      {"a minimum width 11 more than the text", 100, 3, 112, 0, {112, 57}},
      {"a minimum width the text and its margin fill", 100, 3, 111, 0, {122, 57}},
      {"a smaller height: the list scrolls", 100, 3, 0, 30, {122, 30}},
      {"a height the entries need anyway", 100, 3, 0, 51, {122, 57}},
      {"a larger height", 100, 3, 0, 400, {122, 57}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const SIZE size = ListSelectClientSize(c.Widest, c.Count, c.MinWidth, c.AHeight, 17);
    EXPECT_EQ(size.cx, c.Expected.cx);
    EXPECT_EQ(size.cy, c.Expected.cy);
  }
}

// Sorting is on from the start and ignores case. Add returns where each text landed: Pear at 0,
// apple before it at 0, Quince at 2. AddList prefixes each text with "- ", which sorts first.
// GetItem returns an empty string past the end.
TEST(ListSelectDlgTest, EntriesKeepTheNumbersTheyWereGivenAndSortedOnesTheirFirstPlace) {
  TListSelectDialog list;
  EXPECT_TRUE(list.Sorted());
  EXPECT_EQ(list.ListWidth(), 0);
  EXPECT_EQ(list.Add(L"Pear"), 0);
  EXPECT_EQ(list.Add(L"apple"), 0);
  EXPECT_EQ(list.Add(L"Quince"), 2);
  list.AddItem(L"Cherry", 65001);
  list.AddList({L"x", L"y"}, L"- ");
  EXPECT_EQ(list.lbSelect.Items(),
            (std::vector<std::wstring>{L"- x", L"- y", L"apple", L"Cherry", L"Pear", L"Quince"}));
  EXPECT_EQ(list.GetItem(3), L"Cherry");
  EXPECT_EQ(list.GetItem(9), L"");

  list.SetSorted(false);
  // With sorting off, Assign keeps the given order and selects the index passed.
  list.Assign({{L"b", 7}, {L"a", 8}}, 1);
  EXPECT_EQ(list.lbSelect.Items(), (std::vector<std::wstring>{L"b", L"a"}));
  EXPECT_EQ(list.lbSelect.ItemIndex(), 1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

class ListSelectPopup : public testing::Test {
protected:
  // Opener is shown and activated first, so that its later activation has a window to take over
  // from the pop-up. Each entry carries a number, and OnSelect records the number of every choice.
  void SetUp() override {
    Opener.Show();
    SetActiveWindow(Opener.Handle());
    List.SetSorted(false);
    List.Assign({{L"Automatic", 0}, {L"Western European (Windows)", 1252}, {L"Unicode (UTF-8)", 65001}}, 2);
    List.OnSelect = [this](int AIndex) { Chosen.push_back(AIndex); };
  }
  TForm Opener{{.Caption = L"Opener", .Left = 100, .Top = 100}};
  TListSelectDialog List;
  std::vector<int> Chosen;
};

TEST_F(ListSelectPopup, ShownAtItsPointWithoutACurrentEntryAtTheSizeOfItsEntries) {
  // Assign selected entry 2, but the shown pop-up has no current entry.
  List.ShowList({300, 250}, 0);
  ASSERT_TRUE(List.Visible());
  EXPECT_EQ(List.lbSelect.ItemIndex(), -1) << "a click on the entry shown current before still counts";
  RECT rc{};
  GetWindowRect(List.Handle(), &rc);
  EXPECT_EQ(rc.left, 300);
  EXPECT_EQ(rc.top, 250);
  TFont font;
  font.AssignHandle(List.FontHandle());
  int widest = 0;
  // The expected width is measured with the pop-up's own font, taking the widest of the entry
  // texts.
  for (const std::wstring& text : List.lbSelect.Items()) widest = std::max(widest, TextWidthOfFont(text, font));
  EXPECT_EQ(List.ClientWidth(), widest + 22);
  EXPECT_EQ(List.ClientHeight(), 3 * 17 + 6);
  List.Hide();

  // A list width of 400 and an asked height of 30 override the sizes the entries would give.
  List.SetListWidth(400);
  List.ShowList({300, 250}, 30);
  EXPECT_EQ(List.ClientWidth(), 400);
  EXPECT_EQ(List.ClientHeight(), 30);
  List.Hide();

  List.Clear();
  List.ShowList({300, 250}, 0);
  EXPECT_FALSE(List.Visible()) << "an empty list shows nothing";
}

TEST_F(ListSelectPopup, AClickReportsTheEntrysNumberAndClosesThePopup) {
  List.ShowList({300, 250}, 0);
  RECT item{};
  // Down and up at the centre of entry 1's rectangle, followed by the message pump, make a
  // complete click. The value reported is the number the entry carries, not its index 1.
  SendMessageW(List.lbSelect.Handle(), LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  SendMessageW(List.lbSelect.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(List.lbSelect.Handle(), WM_LBUTTONUP, 0, at);
  Application.ProcessMessages();
  EXPECT_EQ(Chosen, (std::vector<int>{1252}));
  EXPECT_FALSE(List.Visible());
}

TEST_F(ListSelectPopup, AnotherWindowActivatedClosesItWithoutAChoice) {
  List.ShowList({300, 250}, 0);
  ASSERT_TRUE(List.Visible());
  // Activating Opener takes activation away from the pop-up, which hides without calling OnSelect.
  SetActiveWindow(Opener.Handle());
  Application.ProcessMessages();
  EXPECT_FALSE(List.Visible());
  EXPECT_TRUE(Chosen.empty());
}

}  // namespace
