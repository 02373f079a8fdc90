// The history list editor, driven from inside its modal loop: moving
// several selected entries up and down, removing them with their objects
// released only on OK, editing an entry through the text input with its
// check for duplicates, the index handed back, and pictures in both styles,
// at 96 and 144 dpi, in English and German.
#include "ui/EditHistListDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "ui/InpText.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

using TTexts = std::vector<std::wstring>;

class EditHistList : public test::TDialogTest {
protected:
  // Drives the editor with Action; the text input answers with EditAnswer
  // (empty: Cancel) and each message box is read and closed.
  void Drive(std::function<void(TEditHistListDialog&)> Action) {
    // The handler captures this, so EditAnswer and Messages are read when a form is shown, not
    // when Drive is called. Message boxes are handled first: AnswerBox records their text into
    // Messages and closes them with Cancel.
    Application.OnModalShown = [this, Action](TForm& Form) {
      if (test::AnswerBox(Form, Messages, mrCancel)) return;
      if (auto* input = dynamic_cast<TInputTextDialog*>(&Form)) {
        if (EditAnswer.empty()) {
          FormDriver::Click(input->CancelBtn);
        } else {
          FormDriver::SetText(input->TextFeld, EditAnswer);
          FormDriver::Click(input->OKBtn);
        }
      } else if (auto* dialog = dynamic_cast<TEditHistListDialog*>(&Form)) {
        Action(*dialog);
        // A dialog that Action leaves open is closed with mrAbort, so the modal call returns.
        test::CloseIfOpen(*dialog, mrAbort);
      }
    };
  }
  // Clears every selection first, so only the listed indexes end up selected; an empty list leaves
  // nothing selected.
  static void Select(TEditHistListDialog& D, std::initializer_list<int> Indexes) {
    for (int i = 0; i < D.lbxStringList.ItemCount(); ++i) D.lbxStringList.SetSelected(i, false);
    for (int index : Indexes) D.lbxStringList.SetSelected(index, true);
  }
  // Entries without objects, for tests that look only at texts.
  static TEntryList Entries(const TTexts& Texts) {
    TEntryList list;
    for (const std::wstring& text : Texts) list.push_back({text, nullptr});
    return list;
  }
  static TTexts TextsOf(const TEntryList& List) {
    TTexts texts;
    for (const TListEntry& entry : List) texts.push_back(entry.Text);
    return texts;
  }
  std::wstring EditAnswer;
  TTexts Messages;
};

// The selected entries move one place together. An entry already at the edge in the direction of
// the move stays put while the others pass it. For example, 1 and 3 up gives 1,3,2,4,5. Current is
// the index the call hands back, and -1 when nothing was selected.
TEST_F(EditHistList, SelectedEntriesMoveTogetherAndABlockAtTheEndStays) {
  struct TCase {
    const char* Name;
    std::initializer_list<int> Selected;
    bool Up;
    TTexts Expected;
    int Current;
  };
  const TCase cases[] = {
      {"1 and 3 up: the first stays at the top", {0, 2}, true, {L"1", L"3", L"2", L"4", L"5"}, 1},
      {"2 and 3 up", {1, 2}, true, {L"2", L"3", L"1", L"4", L"5"}, 0},
      {"3 and 5 down: the last stays at the bottom", {2, 4}, false, {L"1", L"2", L"4", L"3", L"5"}, 3},
      {"1 and 2 down", {0, 1}, false, {L"3", L"1", L"2", L"4", L"5"}, 2},
      {"nothing selected", {}, true, {L"1", L"2", L"3", L"4", L"5"}, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTexts selectedAfter;
    Drive([&](TEditHistListDialog& D) {
      Select(D, c.Selected);
      FormDriver::Click(c.Up ? D.UpBtn : D.DownBtn);
      for (int i = 0; i < D.lbxStringList.ItemCount(); ++i)
        if (D.lbxStringList.Selected(i)) selectedAfter.push_back(D.lbxStringList.Item(i));
      FormDriver::Click(D.OKBtn);
    });
    TEntryList list = Entries({L"1", L"2", L"3", L"4", L"5"});
    int index = -1;
    // The last two flags are both true here; the test further down shows that with the fifth one
    // false the edit button is hidden.
    ASSERT_TRUE(EditListEntries(CenterPos, L"", L"Entries:", list, true, true, index));
    EXPECT_EQ(TextsOf(list), c.Expected);
    EXPECT_EQ(index, c.Current) << "with editing, the current entry comes back";
    TTexts selected;
    // Entries are named by their 1-based position, so the selected indexes turn into the texts
    // expected to stay selected. selectedAfter is sorted because it was collected in list order.
    for (int i : c.Selected) selected.push_back(std::to_wstring(i + 1));
    std::sort(selectedAfter.begin(), selectedAfter.end());
    EXPECT_EQ(selectedAfter, selected) << "the moved entries stay selected";
  }
}

// The weak pointers watch the two objects without owning them, so expired() shows whether the list
// released its shares. With Cancel the three entries and both objects remain. With OK the list
// ends empty and both pointers expire. The third entry has no object at all.
TEST_F(EditHistList, RemovedEntriesLetGoOfTheirObjectsOnlyOnOk) {
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    TEntryList list = {{L"a", std::make_shared<int>(1)}, {L"b", std::make_shared<int>(2)}, {L"c", nullptr}};
    const std::weak_ptr<void> first = list[0].Object, second = list[1].Object;
    Drive([&](TEditHistListDialog& D) {
      Select(D, {0, 1, 2});
      FormDriver::Click(D.btnDelete);
      // The list box is already empty before OK, while the caller's list still holds all three
      // entries.
      EXPECT_EQ(D.lbxStringList.ItemCount(), 0);
      FormDriver::Click(ok ? D.OKBtn : D.CancelBtn);
    });
    EXPECT_EQ(DeleteListEntries(CenterPos, L"Servers", L"", list), ok);
    EXPECT_EQ(list.size(), ok ? 0u : 3u);
    EXPECT_EQ(first.expired(), ok);
    EXPECT_EQ(second.expired(), ok);
  }
}

// No entry is selected by the test, so the dialog starts from index 1, "y". Moving it down hands
// back 2, and removing it hands back -1. With editing off, the edit button is hidden and the
// remove button shown.
TEST_F(EditHistList, WithoutEditingTheFirstSelectedEntryIsFollowed) {
  struct TCase {
    const char* Name;
    std::function<void(TEditHistListDialog&)> Action;
    int Index;
  };
  const TCase cases[] = {
      {"moved down", [](TEditHistListDialog& D) { FormDriver::Click(D.DownBtn); }, 2},
      {"removed", [](TEditHistListDialog& D) { FormDriver::Click(D.btnDelete); }, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bool editShown = true, removeShown = false;
    Drive([&](TEditHistListDialog& D) {
      editShown = D.btnEdit.Visible();
      removeShown = D.btnDelete.Visible();
      c.Action(D);
      FormDriver::Click(D.OKBtn);
    });
    TEntryList list = Entries({L"x", L"y", L"z"});
    int index = 1;
    ASSERT_TRUE(EditListEntries(CenterPos, L"", L"", list, true, false, index));
    EXPECT_EQ(index, c.Index);
    EXPECT_FALSE(editShown);
    EXPECT_TRUE(removeShown);
  }
}

// The answer replaces "beta", including the same text in another case. A text equal, ignoring
// case, to another entry is refused with a message and changes nothing. An empty answer makes
// Drive press Cancel in the text input. The index stays 1 in every case.
TEST_F(EditHistList, AnEditedEntryIsReplacedUnlessItDuplicatesAnother) {
  struct TCase {
    const char* Name;
    std::wstring Answer;
    TTexts Expected;
    TTexts Messages;
  };
  const TCase cases[] = {
      {"a new text", L"beta2", {L"alpha", L"beta2", L"gamma"}, {}},
      {"its own text in other case", L"BETA", {L"alpha", L"BETA", L"gamma"}, {}},
      {"another entry's text", L"Gamma", {L"alpha", L"beta", L"gamma"}, {L"Item \"Gamma\" already exists!"}},
      {"cancelled", L"", {L"alpha", L"beta", L"gamma"}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EditAnswer = c.Answer;
    // Messages lives in the fixture, so it is cleared for each case.
    Messages.clear();
    Drive([&](TEditHistListDialog& D) {
      FormDriver::Click(D.btnEdit);
      FormDriver::Click(D.OKBtn);
    });
    TEntryList list = Entries({L"alpha", L"beta", L"gamma"});
    int index = 1;
    ASSERT_TRUE(EditListEntries(CenterPos, L"Edit", L"Server:", list, false, true, index));
    EXPECT_EQ(TextsOf(list), c.Expected);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(Messages, c.Messages);
  }
}

// Eight looks from ForEachLook, each saved under the name it hands over: two styles, two dpi
// values, two languages.
TEST_F(EditHistList, Pictures) {
  int saved = 0;
  test::ForEachLook(L"edithistlist", [&](const std::wstring& Name, int Dpi, bool German) {
    TEditHistListDialog dialog;
    dialog.ChangeDpi(Dpi);
    Application.OnModalShown = [&](TForm& Form) {
      if (test::SettleAndSave(Name)) ++saved;
      Form.SetModalResult(mrCancel);
    };
    TEntryList list = Entries({L"smtp.example.com", L"mail.example.org", L"smtp.gmail.com", L"mx.corvane.net"});
    int index = 1;
    dialog.Execute(CenterPos, L"", German ? L"SMTP-Server:" : L"SMTP servers:", list, true, true, index);
  });
  EXPECT_EQ(saved, 8);
}

}  // namespace
