// The check combo box and the check group box on a form: the closed box's
// text and hint from the checked items, the default item, the masks, ticks
// by clicks and the blank in the open list (which stays open), and the
// group box enabling its named children; pictures of both in both styles,
// at 96 and 144 dpi, in English and German.
#include "ui/CheckBoxes.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"

namespace {

// Each item is a long and a short name split by a bar. The closed box shows the short names and
// the hint shows the long ones.
const std::vector<std::wstring> kWeekdays = {L"Monday|Mo", L"Tuesday|Tu",  L"Wednesday|We", L"Thursday|Th",
                                             L"Friday|Fr", L"Saturday|Sa", L"Sunday|Su"};

// Password is named, so the group box enables and disables it. Each tick of the group counts in
// CheckClicks.
class TCheckForm : public TForm {
public:
  TCheckForm() : TForm({.Caption = L"Check boxes", .ClientWidth = 360, .ClientHeight = 200}) {
    Days.SetItems(kWeekdays);
    Days.SetDefaultIndex(0);
    Days.SetHintPrefix(L"Days: ");
    Password.SetName(L"edPassword");
    // Names a screen reader tells for the controls without a label before them.
    Password.SetHint(L"Password");
    Group.OnCheckClick = [this](TControl*) { ++CheckClicks; };
  }
  // Members are built in declaration order, so Group must stay declared before Password and Note,
  // which take it as parent.
  TCheckComboBox Days{this, {.Left = 10, .Top = 10, .Width = 200, .Height = 23}};
  TCheckGroupBox Group{this, {.Left = 10, .Top = 60, .Width = 330, .Height = 100, .Caption = L"Encrypt files"}};
  TEdit Password{&Group, {.Left = 12, .Top = 30, .Width = 200, .Height = 23}};
  TLabel Note{&Group, {.Left = 12, .Top = 65, .Width = 200, .Height = 15, .Caption = L"Unnamed, left alone"}};
  int CheckClicks = 0;
};

class CheckBoxes : public test::TDialogTest {};

// Pumps the message queue five times with 10 ms pauses, so posted clicks and the list's painting
// are handled before the checks.
void Settle() {
  for (int i = 0; i < 5; ++i) {
    Application.ProcessMessages();
    Sleep(10);
  }
}

TEST_F(CheckBoxes, TheClosedBoxShowsTheShortNamesAndTheHintTheLongOnes) {
  TCheckForm form;
  // Indexes 0, 2 and 4 are Monday, Wednesday and Friday.
  for (int i : {0, 2, 4}) form.Days.SetChecked(i, true);
  EXPECT_EQ(form.Days.DisplayText(), L"Mo,We,Fr");
  EXPECT_EQ(form.Days.Hint(), L"Days: Monday,Wednesday,Friday");
  EXPECT_EQ(form.Days.CheckedCount(), 3);
  // AddChecked returns the new item's index, 7, after the seven weekdays.
  EXPECT_EQ(form.Days.AddChecked(L"Holidays", true), 7);
  EXPECT_EQ(form.Days.DisplayText(), L"Mo,We,Fr,Holidays") << "an item without a bar is both names";
  EXPECT_EQ(form.Days.GetLongString(7), L"Holidays");
  form.Days.SetCaption(L"Several days");
  EXPECT_EQ(form.Days.DisplayText(), L"Several days");
  EXPECT_FALSE(form.Days.IsChecked(99));
  // Indexes out of range are ignored, so the count stays at 4: the three days plus Holidays.
  form.Days.SetChecked(99, true);
  form.Days.SetChecked(-1, true);
  EXPECT_EQ(form.Days.CheckedCount(), 4);
}

TEST_F(CheckBoxes, NothingCheckedBringsBackTheDefaultItem) {
  TCheckForm form;
  form.Show();
  // SetSelected(0) clears every tick, yet item 0, the default, comes back.
  form.Days.SetSelected(0);
  EXPECT_EQ(form.Days.DisplayText(), L"Mo") << "the default item, at the next calculation";
  form.Days.CheckAll(false);
  SendMessageW(form.Days.Handle(), CB_SHOWDROPDOWN, TRUE, 0);
  SendMessageW(form.Days.Handle(), CB_SHOWDROPDOWN, FALSE, 0);
  Settle();
  EXPECT_TRUE(form.Days.IsChecked(0)) << "closed with nothing checked";
  form.Days.SetDefaultIndex(-1);
  EXPECT_FALSE(form.Days.IsChecked(0)) << "the old default goes";
  EXPECT_EQ(form.Days.DisplayText(), L"");
  form.Hide();
}

// 0x80000005 sets bits 0, 2 and 31. The 256-bit set then holds those three plus item 40, which
// SetSelected left alone. Item 260 lies beyond the set.
TEST_F(CheckBoxes, SelectedCoversThe32FirstItemsAndSelectedIndexes256) {
  TCheckForm form;
  form.Days.Clear();
  for (int i = 0; i < 300; ++i) form.Days.AddChecked(std::to_wstring(i), i == 40 || i == 260);
  form.Days.SetSelected(0x80000005);
  EXPECT_EQ(form.Days.Selected(), 0x80000005u);
  EXPECT_TRUE(form.Days.IsChecked(40)) << "items from 32 on stay as they are";
  const TSelected set = form.Days.SelectedIndexes();
  EXPECT_EQ(set.count(), 4u);
  EXPECT_TRUE(set[0] && set[2] && set[31] && set[40]);
  TSelected other;
  other[255] = true;
  form.Days.SetSelectedIndexes(other);
  EXPECT_TRUE(form.Days.IsChecked(255));
  EXPECT_FALSE(form.Days.IsChecked(0));
  EXPECT_TRUE(form.Days.IsChecked(260)) << "beyond 255 nothing changes";
}

TEST_F(CheckBoxes, AClickOrTheBlankInTheOpenListTicksAnItemAndTheListStaysOpen) {
  TCheckForm form;
  int clicks = 0;
  form.Days.OnCheckClick = [&](TControl*) { ++clicks; };
  form.Show();
  form.Days.Init();
  form.Days.SetFocus();
  SendMessageW(form.Days.Handle(), CB_SHOWDROPDOWN, TRUE, 0);
  Settle();
  // The list handle exists only once the open list has been painted.
  const HWND list = form.Days.ListHandle();
  ASSERT_NE(list, nullptr) << "the list was taken over when it was first painted";
  RECT item{};
  SendMessageW(list, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
  // The click is posted at the centre of item 2.
  const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
  PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(list, WM_LBUTTONUP, 0, at);
  Settle();
  EXPECT_TRUE(form.Days.IsChecked(2));
  EXPECT_TRUE(form.Days.DroppedDown()) << "a click leaves the list open";
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), -1) << "the box takes no selection from its list";
  PostMessageW(list, WM_CHAR, L' ', 0);
  Settle();
  EXPECT_FALSE(form.Days.IsChecked(2)) << "the blank toggles the current item";
  // One click and one blank, each reported once.
  EXPECT_EQ(clicks, 2);
  SendMessageW(form.Days.Handle(), CB_SHOWDROPDOWN, FALSE, 0);
  form.Hide();
}

TEST_F(CheckBoxes, TheGroupBoxEnablesItsNamedChildrenWhenTicked) {
  TCheckForm form;
  // Clears the name so the label counts as unnamed.
  form.Note.SetName(L"");
  form.Show();
  EXPECT_FALSE(form.Password.Enabled()) << "not ticked from the start";
  EXPECT_TRUE(form.Note.Enabled()) << "an unnamed child is left alone";
  EXPECT_EQ(form.Group.Caption(), L"Encrypt files");
  FormDriver::Click(form.Group.CheckBox());
  EXPECT_TRUE(form.Group.Checked());
  EXPECT_TRUE(form.Password.Enabled());
  EXPECT_EQ(form.CheckClicks, 1);
  form.Group.SetChecked(false);
  EXPECT_FALSE(form.Password.Enabled());
  EXPECT_EQ(form.CheckClicks, 2) << "a change from code is reported too";
  // Setting the same state again is not reported.
  form.Group.SetChecked(false);
  EXPECT_EQ(form.CheckClicks, 2);
  form.Hide();
}

TEST_F(CheckBoxes, Pictures) {
  int saved = 0;
  test::ForEachLook(L"", [&](const std::wstring& Suffix, int Dpi, bool German) {
    TCheckForm form;
    form.ChangeDpi(Dpi);
    form.Group.SetCaption(German ? L"Dateien verschlüsseln" : L"Encrypt files");
    for (int i : {0, 2, 4}) form.Days.SetChecked(i, true);
    // A fixed place on the screen keeps the pictures alike from run to run.
    SetWindowPos(form.Handle(), nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    form.Show();
    if (test::SettleAndSave(L"checkboxes-closed-unticked" + Suffix)) ++saved;
    form.Group.SetChecked(true);
    form.Days.Init();
    SendMessageW(form.Days.Handle(), CB_SHOWDROPDOWN, TRUE, 0);
    if (test::SettleAndSave(L"checkboxes-open-ticked" + Suffix)) ++saved;
    SendMessageW(form.Days.Handle(), CB_SHOWDROPDOWN, FALSE, 0);
    form.Hide();
  });
  // Two pictures for each of the eight looks: two styles, two dpi values and two languages.
  EXPECT_EQ(saved, 16);
}

}  // namespace
