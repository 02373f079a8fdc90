// History lists and the history combo box: adding texts (newest first, no
// duplicates, at most MaxLen), the INI section with its stored blank, gaps
// and a shorter list written over a longer one, the numbered menu items
// with their clicks, radio checks and second menu, and the combo box on a
// form: read when the form is built, grown on leaving it, written when it
// goes, also when the file cannot be written.
#include "ui/HListBox.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/MemIniFile.h"
#include "platform/Menus.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/TestSupport.h"

namespace {

using TTexts = std::vector<std::wstring>;

class HListBox : public test::TDialogTest {};

// Clears a read-only attribute left by an earlier run before writing, so the file can be
// overwritten.
std::wstring IniFile(const std::wstring& Name, const std::string& Content) {
  const std::wstring file = test::OutputFile(Name);
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  test::WriteBytes(file, Content);
  return file;
}

// Sixteen adds against the default limit of 15 drop text1, the oldest. Adding "TEXT10" finds
// text10 ignoring case, moves it to the front and takes the new spelling. An empty text is not
// added.
TEST_F(HListBox, AddingKeepsTheNewestFirstWithoutDuplicatesAndAtMostMaxLen) {
  THistoryList list;
  for (int i = 1; i <= 16; ++i) list.AddString(L"text" + std::to_wstring(i));
  ASSERT_EQ(list.Count(), 15);
  EXPECT_EQ(list.Strings(0), L"text16");
  EXPECT_EQ(list.Strings(14), L"text2") << "the oldest went";

  list.AddString(L"TEXT10");
  EXPECT_EQ(list.Count(), 15);
  EXPECT_EQ(list.Strings(0), L"TEXT10") << "moved up with its new spelling";
  EXPECT_EQ(list.IndexOf(L"text10"), 0);
  list.AddString(L"");
  EXPECT_EQ(list.Count(), 15);

  struct TCase {
    int MaxLen, Expected;
  };
  // The cases run in order on the same list. 0 and 101 leave its 15 entries, 5 trims it to the
  // five newest, and the later 100 keeps those five without bringing anything back.
  for (const TCase& c : {TCase{0, 15}, TCase{101, 15}, TCase{5, 5}, TCase{100, 5}}) {
    SCOPED_TRACE(c.MaxLen);
    list.SetMaxLen(c.MaxLen);
    EXPECT_EQ(list.Count(), c.Expected);
  }
  EXPECT_EQ(list.MaxLen(), 100);
  EXPECT_EQ(list.Strings(4), L"text13") << "the five newest stayed";

  // Removal ignores case: "TEXT16" takes out text16.
  list.RemString(L"TEXT16");
  EXPECT_EQ(list.Texts(), (TTexts{L"TEXT10", L"text15", L"text14", L"text13"}));
  list.AssignList({L"a", L"b"});
  EXPECT_EQ(list.Texts(), (TTexts{L"a", L"b"}));
}

// History1 is missing, so reading skips the gap, and the key Other is not an entry. A blank entry
// is written as "?", the list itself then holds "?", and reading the file turns it back into a
// blank.
TEST_F(HListBox, TheSectionKeepsABlankAsQuestionMarkSkipsGapsAndForgetsRemovedEntries) {
  const std::wstring file = IniFile(L"hist.ini", "[H]\r\nHistory0=x\r\nHistory2=y\r\nOther=1\r\n");
  THistoryList list;
  list.LoadFromIni(file, L"H");
  EXPECT_EQ(list.Texts(), (TTexts{L"x", L"y"})) << "a missing key is skipped";

  list.AssignList({L" ", L"a", L"b", L"c"});
  list.SaveToIni(file, L"H", false);
  EXPECT_EQ(list.Strings(0), L"?") << "the list holds what was written";
  {
    const TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString(L"H", L"History0", L"-"), L"?");
    EXPECT_EQ(ini.ReadString(L"H", L"History1", L"-"), L"a");
  }
  THistoryList back;
  back.LoadFromIni(file, L"H");
  EXPECT_EQ(back.Texts(), (TTexts{L" ", L"a", L"b", L"c"}));

  // A shorter list over a longer one reads back shorter; other keys stay.
  for (const bool erase : {false, true}) {
    SCOPED_TRACE(erase);
    list.AssignList({L"a", L"b", L"c", L"d"});
    list.SaveToIni(file, L"H", false);
    list.AssignList({L"new"});
    list.SaveToIni(file, L"H", erase);
    back.LoadFromIni(file, L"H");
    EXPECT_EQ(back.Texts(), TTexts{L"new"});
    const TMemIniFile ini(file);
    EXPECT_EQ(ini.ReadString(L"H", L"Other", L"gone"), erase ? L"gone" : L"1");
  }

  back.AddString(L"kept");
  // Loading from a file that does not exist empties the list, dropping "kept".
  back.LoadFromIni(test::OutputFile(L"missing.ini"), L"H");
  EXPECT_EQ(back.Count(), 0) << "a missing file is an empty history";
}

// The menu keeps its own "&Open", then gets a separator, then one item per entry. Entries are
// added from 16 down to 1, so file&1 is the newest. The limit of 15 gives 17 items. Raising the
// limit to 20 and adding file&0 makes 18, with entries at items 2 to 17 numbered as the captions
// show.
TEST_F(HListBox, TheMenuShowsNumberedEntriesAndAClickReportsTheEntry) {
  TPopupMenu popup, second;
  TMenuItem& menu = popup.Items();
  menu.Add(L"&Open");
  THistoryList list;
  list.SetMenu(menu);
  list.SetMenu2(&second.Items());
  for (int i = 16; i >= 1; --i) list.AddString(L"file&" + std::to_wstring(i));
  ASSERT_EQ(menu.Count(), 1 + 1 + 15);
  list.SetMaxLen(20);
  list.AddString(L"file&0");
  ASSERT_EQ(menu.Count(), 1 + 1 + 16);
  EXPECT_TRUE(menu.Items(1)->IsLine());
  EXPECT_EQ(menu.Items(2)->Caption(), L"1 file&0");
  EXPECT_EQ(menu.Items(11)->Caption(), L"A file&9");
  EXPECT_EQ(menu.Items(17)->Caption(), L"10 file&15");
  EXPECT_EQ(menu.Items(17)->GroupIndex, 99);

  // With hot keys off, ampersands are doubled so they show literally. The second menu holds only
  // the separator and the entries, not "&Open".
  list.SetShowHotKeys(false);
  EXPECT_EQ(menu.Items(2)->Caption(), L"1 file&&0");
  ASSERT_EQ(second.Items().Count(), 17) << "the second menu copies the separator and the entries";
  EXPECT_TRUE(second.Items().Items(0)->IsLine());
  EXPECT_EQ(second.Items().Items(16)->Caption(), L"10 file&&15");

  std::vector<int> indexes;
  TTexts texts;
  // Sender is the main menu item even for a click in the second menu. Index is the entry index:
  // menu item 17 gives 15, and second-menu item 2 gives 1 because that menu's item 0 is the
  // separator.
  list.OnAutoItemClickIndex = [&](TMenuItem* Sender, int Index) {
    EXPECT_EQ(Sender, &menu);
    indexes.push_back(Index);
  };
  FormDriver::ChooseMenuItem(popup, *menu.Items(17));
  FormDriver::ChooseMenuItem(second, *second.Items().Items(2));
  EXPECT_EQ(indexes, (std::vector<int>{15, 1}));
  // Once OnAutoItemClick is set, it is raised instead of the index event, with the entry text
  // itself: no number and a single ampersand.
  list.OnAutoItemClick = [&](TMenuItem*, const std::wstring& Text) { texts.push_back(Text); };
  FormDriver::ChooseMenuItem(popup, *menu.Items(3));
  EXPECT_EQ(texts, TTexts{L"file&1"});
  EXPECT_EQ(indexes.size(), 2u) << "the text event wins";

  // ClearAll takes the separator and entries out of the main menu, keeps "&Open", and empties the
  // second menu.
  list.ClearAll();
  EXPECT_EQ(menu.Count(), 1);
  EXPECT_EQ(second.Items().Count(), 0);
}

// After AssignList c,b,a, adding "b" moves it to the front: b,c,a, so "a" is item 2. Adding "d"
// shifts everything, and the check follows "a" to item 3. A click then moves the single check to
// the clicked item.
TEST_F(HListBox, ARadioMenuKeepsTheCheckedEntryWhenTheListChanges) {
  TPopupMenu popup;
  THistoryList list;
  list.SetRadioMenu(true);
  list.SetMenu(popup.Items());
  list.AssignList({L"c", L"b", L"a"});
  list.AddString(L"b");
  ASSERT_TRUE(list.SelectMenuItem(L"a"));
  EXPECT_FALSE(list.SelectMenuItem(L"zz"));
  EXPECT_TRUE(popup.Items().Items(2)->Checked);
  EXPECT_TRUE(popup.Items().Items(2)->RadioItem);
  list.AddString(L"d");
  ASSERT_EQ(popup.Items().Count(), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(popup.Items().Items(i)->Checked, i == 3) << i;
  FormDriver::ChooseMenuItem(popup, *popup.Items().Items(0));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(popup.Items().Items(i)->Checked, i == 0) << "the click checks " << i;
}

// A control that already holds "fixed" gets the entries after it, newest first. When the list is
// destroyed, it removes only its own entries.
TEST_F(HListBox, TheEntriesFollowTheItemsAnotherControlAlreadyHas) {
  TForm form;
  TListBox box(&form, {.Width = 100, .Height = 100});
  box.SetItems({L"fixed"});
  {
    THistoryList list;
    list.SetStrList(box);
    list.AddString(L"one");
    list.AddString(L"two");
    EXPECT_EQ(box.Items(), (TTexts{L"fixed", L"two", L"one"}));
  }
  EXPECT_EQ(box.Items(), TTexts{L"fixed"}) << "the list takes its entries along";
}

// A form with a history combo box and a button to move the focus to.
class THistoryForm : public TForm {
public:
  // Without an INI name the section stays empty as well, so the combo box has no file to read or
  // write.
  explicit THistoryForm(const std::wstring& Ini = {}) : TForm({.ClientWidth = 300, .ClientHeight = 80}) {
    Combo.IniFileName = Ini;
    Combo.IniSection = Ini.empty() ? L"" : L"Server";
  }
  THistoryCombo Combo{this, {.Left = 10, .Top = 10, .Width = 200, .Height = 23}};
  TButton Other{this, {.Left = 10, .Top = 45, .Width = 80, .Height = 25, .Caption = L"Other"}};
};

// A few rounds of message processing, so the focus change and the handlers it sets off have
// finished before anything is checked.
void Settle() {
  for (int i = 0; i < 5; ++i) Application.ProcessMessages();
}

// The box reads its file when the form is built and matches items by case-insensitive prefix, so
// "MAIL" finds item 1. Leaving it puts the typed text at the front of the items. Entering and
// leaving again keeps Modified set. DeleteItem ignores case. The block's end destroys the form,
// and that is when the history is written.
TEST_F(HListBox, TheComboBoxReadsWhenBuiltGrowsOnLeavingAndWritesWhenItGoes) {
  const std::wstring file = IniFile(L"combo.ini", "[Server]\r\nHistory0=smtp.example.com\r\nHistory1=mail.ex\r\n");
  {
    THistoryForm form(file);
    form.Show();
    EXPECT_EQ(form.Combo.Items(), (TTexts{L"smtp.example.com", L"mail.ex"})) << "read when the form was built";
    EXPECT_EQ(form.Combo.Style(), csDropDown);
    EXPECT_EQ(form.Combo.FindItem(L"MAIL"), 1);
    EXPECT_EQ(form.Combo.FindItem(L"x"), -1);
    FormDriver::Type(form.Combo, L"new.host");
    form.Other.SetFocus();
    Settle();
    EXPECT_TRUE(form.Combo.Modified);
    EXPECT_EQ(form.Combo.Items(), (TTexts{L"new.host", L"smtp.example.com", L"mail.ex"}));
    EXPECT_EQ(form.Combo.Text(), L"new.host");
    form.Combo.SetFocus();
    form.Other.SetFocus();
    Settle();
    EXPECT_TRUE(form.Combo.Modified) << "a modified box compares with the text it was first entered with";
    form.Combo.DeleteItem(L"MAIL.EX");
    form.Hide();
  }
  THistoryList back;
  back.LoadFromIni(file, L"Server");
  EXPECT_EQ(back.Texts(), (TTexts{L"new.host", L"smtp.example.com"})) << "written when it went";
}

// An empty box is csSimple until its first text has been added on leaving; it then becomes
// csDropDown. OnExit is raised once and OnEnter not at all. Read-only brings back csSimple, and a
// limit of 0 becomes 15.
TEST_F(HListBox, AnEmptyComboBoxHasNoDropDownListUntilItsFirstText) {
  THistoryForm form;
  form.Show();
  Settle();
  EXPECT_EQ(form.Combo.Style(), csSimple);
  int exits = 0, enters = 0;
  form.Combo.OnExit = [&](TControl*) { ++exits; };
  form.Combo.OnEnter = [&](TControl*) { ++enters; };
  FormDriver::Type(form.Combo, L"first");
  form.Other.SetFocus();
  Settle();
  EXPECT_EQ(form.Combo.Style(), csDropDown);
  EXPECT_EQ(form.Combo.Items(), TTexts{L"first"});
  EXPECT_EQ(exits, 1);
  EXPECT_EQ(enters, 0) << "entering is the box's own business";
  form.Combo.SetReadOnly(true);
  EXPECT_EQ(form.Combo.Style(), csSimple);
  form.Combo.SetMaxItems(0);
  EXPECT_EQ(form.Combo.MaxItems(), 15);
  form.Hide();
}

// The form has no INI name of its own; LoadFromIni gives the box its file. Because the file is
// read-only, the write when the form is destroyed fails. The failure is collected once in the
// fixture's Errors rather than thrown, and the file keeps only "a".
TEST_F(HListBox, AHistoryThatCannotBeWrittenIsReportedWhenTheComboBoxGoes) {
  const std::wstring file = IniFile(L"readonly.ini", "[Server]\r\nHistory0=a\r\n");
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
  {
    THistoryForm form;
    form.Combo.LoadFromIni(file, L"Server");
    EXPECT_EQ(form.Combo.Items(), TTexts{L"a"});
    form.Combo.AddItem(L"b");
  }
  // The attribute is cleared before the assertions, so a failing ASSERT cannot leave the file
  // read-only.
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_EQ(Errors.size(), 1u) << "shown, not thrown out of the destructor";
  Errors.clear();
  THistoryList back;
  back.LoadFromIni(file, L"Server");
  EXPECT_EQ(back.Texts(), TTexts{L"a"}) << "the file stays as it was";
}

}  // namespace
