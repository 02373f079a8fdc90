// The list editing dialogs, driven from inside their modal loops: file
// names added through the open dialog (a double of it) relative to the base
// folder and quoted, removing, moving and clearing entries, the objects of
// the caller's entries; picking one or several entries, editing them
// through the sub-dialogs with their checks and questions, defaults, letter
// case; and pictures of both dialogs in both styles, at 96 and 144 dpi, in
// English and German.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/LangUtils.h"
#include "platform/Catalog.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Themes.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestSupport.h"
#include "ui/EditFileListDlg.h"
#include "ui/InputString.h"
#include "ui/SelectFromListDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

// The open dialog answers with the files of Answer (one full path, or a
// folder and names for several), as the system's fills its buffer.
class TOpenDouble : public ICommonDialogs {
public:
  // An empty Answer makes the double report a cancel by returning FALSE, and the caller's
  // lpstrFile buffer is left as it was.
  std::vector<std::wstring> Answer;
  // A copy of the last parameters passed; the tests read only its Flags after the dialog call has
  // returned.
  OPENFILENAMEW Seen{};
  // These are copied into strings while the call runs, because Seen keeps only the pointers. A
  // null pointer is recorded as an empty string.
  std::wstring Title, InitialDir;
  BOOL GetOpenFileName(OPENFILENAMEW& Params) override {
    Seen = Params;
    Title = Params.lpstrTitle ? Params.lpstrTitle : L"";
    InitialDir = Params.lpstrInitialDir ? Params.lpstrInitialDir : L"";
    if (Answer.empty()) return FALSE;
    std::wstring buffer;
    // Each part is followed by a NUL. Copying size() + 1 characters also takes the terminator from
    // c_str, so the buffer ends in two NULs, as a multi-select answer does. For example,
    // {C:\Tasks, b.buj} becomes C:\Tasks\0b.buj\0\0, and one full path becomes path\0\0.
    for (const std::wstring& part : Answer) buffer += part + L'\0';
    std::memcpy(Params.lpstrFile, buffer.c_str(), (buffer.size() + 1) * sizeof(wchar_t));
    return TRUE;
  }
  // Every other common dialog answers as if cancelled: FALSE, a null window and no extended error.
  BOOL GetSaveFileName(OPENFILENAMEW&) override { return FALSE; }
  BOOL ChooseFont(CHOOSEFONTW&) override { return FALSE; }
  BOOL PrintDlg(PRINTDLGW&) override { return FALSE; }
  HWND FindText(FINDREPLACEW&) override { return nullptr; }
  DWORD ExtendedError() override { return 0; }
};

// An object a caller keeps with an entry; counts its own end.
struct TTracked {
  // Freed is held by reference, so the counter must outlive every TTracked. The test that uses it
  // declares the counter before any list that holds these objects.
  explicit TTracked(int& AFreed) : Freed(AFreed) {}
  ~TTracked() { ++Freed; }
  int& Freed;
};

// Reduces an entry list to its texts in order and drops the objects, so that whole lists can be
// compared with EXPECT_EQ.
std::vector<std::wstring> TextsOf(const TEntryList& List) {
  std::vector<std::wstring> texts;
  for (const TListEntry& entry : List) texts.push_back(entry.Text);
  return texts;
}

// Answers every sub-dialog and question of the list dialogs the way the
// current step wants; the main dialog runs Main.
struct TScript {
  // Main runs for any modal form that is neither a TInputStringDialog nor a box that
  // test::AnswerBox takes, which here means the list dialog itself.
  std::function<void(TForm&)> Main;
  std::function<void(TInputStringDialog&)> Input;
  std::function<void(TShowMsgDialog&)> Box;
  // This vector is handed to test::AnswerBox on every modal form. The tests read it afterwards as
  // the texts of the message boxes shown, in order.
  std::vector<std::wstring> Boxes;
};

// Installs a single OnModalShown handler that serves every modal form of the run. It captures
// Script by reference, so the TScript must live until the dialog call returns. Each later Follow
// replaces the handler.
void Follow(TScript& Script) {
  Application.OnModalShown = [&Script](TForm& Form) {
    // The input dialog is tried first. Only then is AnswerBox asked whether the form is a message
    // box, and a form that is neither goes to Main.
    if (auto* input = dynamic_cast<TInputStringDialog*>(&Form)) {
      if (Script.Input) Script.Input(*input);
    } else if (auto* box = test::AnswerBox(Form, Script.Boxes, mrNone)) {
      if (Script.Box) Script.Box(*box);
    } else if (Script.Main) {
      Script.Main(Form);
    }
    // test::CloseIfOpen runs after every step with mrAbort, so a step need not close its form. The
    // button-visibility and starting-index checks rely on this, because their Main closes nothing.
    test::CloseIfOpen(Form, mrAbort);
  };
}

class ListDialogs : public test::TDialogTest {
protected:
  // Each test routes the common dialogs to the Open double. TearDown sets them back to null before
  // the base teardown runs.
  void SetUp() override {
    TDialogTest::SetUp();
    SetCommonDialogs(&Open);
  }
  void TearDown() override {
    SetCommonDialogs(nullptr);
    // Once a test's dialogs have returned, both EditFileListDialog and SelectFromListDialog must
    // be null again.
    EXPECT_EQ(EditFileListDialog, nullptr);
    EXPECT_EQ(SelectFromListDialog, nullptr);
    TDialogTest::TearDown();
  }
  // The double is a member, so its Answer and the values it recorded carry across all cases of one
  // test.
  TOpenDouble Open;
};

// --- The file list ------------------------------------------------------------------------

TEST_F(ListDialogs, AddedFilesAreRelativeToTheBaseFolderAndQuotedWhenNeeded) {
  struct TCase {
    const char* Name;
    // The files the open dialog returns for this case, and the entries expected to be appended
    // after first.buj.
    std::vector<std::wstring> Answer;
    std::vector<std::wstring> Added;
  };
  // The base folder is C:\Tasks. A file under it loses that prefix and its backslash. C:\Tasks2
  // merely begins with the same letters, so its path stays full. Any text with a blank or a comma
  // is wrapped in double quotes. With several files the first part is the folder, and the names
  // are appended in the dialog's order.
  const TCase cases[] = {
      {"directly in the base folder", {L"C:\\Tasks\\daily.buj"}, {L"daily.buj"}},
      {"in a subfolder", {L"C:\\Tasks\\mail\\weekly.buj"}, {L"mail\\weekly.buj"}},
      {"outside the base folder", {L"D:\\Other\\x.buj"}, {L"D:\\Other\\x.buj"}},
      {"a folder that only begins like the base", {L"C:\\Tasks2\\x.buj"}, {L"C:\\Tasks2\\x.buj"}},
      {"a blank", {L"C:\\Tasks\\my task.buj"}, {L"\"my task.buj\""}},
      {"a comma", {L"C:\\Tasks\\a,b.buj"}, {L"\"a,b.buj\""}},
      {"a blank outside", {L"D:\\My Tasks\\t.buj"}, {L"\"D:\\My Tasks\\t.buj\""}},
      {"several in the dialog's order", {L"C:\\Tasks", L"b.buj", L"a b.buj"}, {L"b.buj", L"\"a b.buj\""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Open.Answer = c.Answer;
    TScript script;
    script.Main = [](TForm& Form) {
      auto& d = dynamic_cast<TEditFileListDialog&>(Form);
      FormDriver::Click(d.btnAdd);
      FormDriver::Click(d.OKBtn);
    };
    Follow(script);
    // The list starts with one entry, so each case also shows that Add appends after the existing
    // entries instead of replacing them.
    TEntryList list{{L"first.buj", nullptr}};
    EXPECT_TRUE(EditFileList(CenterPos, L"", L"Task files:", L"task file", L"C:\\Tasks", L"Tasks|*.buj", list,
                             eoAdd | eoDelete | eoEdit | eoOrder));
    std::vector<std::wstring> expected{L"first.buj"};
    expected.insert(expected.end(), c.Added.begin(), c.Added.end());
    EXPECT_EQ(TextsOf(list), expected);
    // The open dialog's title is Add followed by the item name passed as the fourth argument. Its
    // starting folder is the base folder.
    EXPECT_EQ(Open.Title, L"Add task file");
    EXPECT_EQ(Open.InitialDir, L"C:\\Tasks");
    EXPECT_TRUE(Open.Seen.Flags & OFN_ALLOWMULTISELECT);
    EXPECT_TRUE(Open.Seen.Flags & OFN_FILEMUSTEXIST);
  }

  // Edit replaces the selected entry, starting in the folder of a full path.
  Open.Answer = {L"C:\\Tasks\\new.buj"};
  TScript script;
  // Selects the second entry, a full path outside the base folder. Edit therefore opens in
  // D:\Old\, with a trailing backslash, and replaces the entry with the chosen file. That file
  // lies under C:\Tasks, so it is stored as new.buj.
  script.Main = [](TForm& Form) {
    auto& d = dynamic_cast<TEditFileListDialog&>(Form);
    d.lbxStringList.SetItemIndex(1);
    FormDriver::Click(d.btnEdit);
    FormDriver::Click(d.OKBtn);
  };
  Follow(script);
  TEntryList list{{L"a.buj", nullptr}, {L"D:\\Old\\old.buj", nullptr}};
  // Only eoEdit is given, and a replacement is a single file, so the open dialog gets no
  // multi-select flag.
  EXPECT_TRUE(EditFileList(CenterPos, L"", L"", L"task file", L"C:\\Tasks", L"", list, eoEdit));
  EXPECT_EQ(TextsOf(list), (std::vector<std::wstring>{L"a.buj", L"new.buj"}));
  EXPECT_EQ(Open.Title, L"Replace task file");
  EXPECT_EQ(Open.InitialDir, L"D:\\Old\\");
  EXPECT_FALSE(Open.Seen.Flags & OFN_ALLOWMULTISELECT);
}

TEST_F(ListDialogs, TheFileListRemovesMovesAndClearsAndShowsWhatItsOptionsAllow) {
  struct TCase {
    const char* Name;
    std::function<void(TEditFileListDialog&)> Steps;
    std::vector<std::wstring> After;
  };
  const auto select = [](TEditFileListDialog& D, int I) { D.lbxStringList.SetItemIndex(I); };
  // Every case starts from a, b, c with the first entry selected. Steps act on the dialog, then OK
  // hands the result back to the caller's list.
  const std::vector<TCase> cases = {
      {"remove the middle: the next is selected",
       [&](TEditFileListDialog& D) {
         select(D, 1);
         FormDriver::Click(D.btnDelete);
         // Removing index 1 of three keeps the selection at 1, which is now c.
         EXPECT_EQ(D.lbxStringList.ItemIndex(), 1);
       },
       {L"a", L"c"}},
      {"remove the last: the new last is selected",
       [&](TEditFileListDialog& D) {
         select(D, 2);
         FormDriver::Click(D.btnDelete);
         // Removing index 2 leaves two entries, so the selection falls back to the new last one,
         // index 1.
         EXPECT_EQ(D.lbxStringList.ItemIndex(), 1);
       },
       {L"a", L"b"}},
      {"up and down, the moved entry stays selected",
       [&](TEditFileListDialog& D) {
         // c moves from index 2 to 1 (a, c, b), then to 0 (c, a, b), and a third Up at the top
         // changes nothing. Then a, now at index 1, moves down to 2, and a second Down at the
         // bottom changes nothing, which leaves c, b, a.
         select(D, 2);
         FormDriver::Click(D.UpBtn);
         EXPECT_EQ(D.lbxStringList.ItemIndex(), 1);
         FormDriver::Click(D.UpBtn);
         FormDriver::Click(D.UpBtn);
         EXPECT_EQ(D.lbxStringList.ItemIndex(), 0);
         select(D, 1);
         FormDriver::Click(D.DownBtn);
         FormDriver::Click(D.DownBtn);
         EXPECT_EQ(D.lbxStringList.ItemIndex(), 2);
       },
       {L"c", L"b", L"a"}},
      {"remove all", [](TEditFileListDialog& D) { FormDriver::Click(D.BitBtn1); }, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScript script;
    script.Main = [&](TForm& Form) {
      auto& d = dynamic_cast<TEditFileListDialog&>(Form);
      EXPECT_EQ(d.lbxStringList.ItemIndex(), 0) << "the first entry is selected";
      c.Steps(d);
      FormDriver::Click(d.OKBtn);
    };
    Follow(script);
    TEntryList list{{L"a", nullptr}, {L"b", nullptr}, {L"c", nullptr}};
    EXPECT_TRUE(EditFileList(CenterPos, L"Files", L"", L"", L"C:\\", L"", list, eoAdd | eoDelete | eoEdit | eoOrder));
    EXPECT_EQ(TextsOf(list), c.After);
  }

  // The options show their buttons.
  for (const TEditOptions options : {0u, unsigned{eoAdd}, unsigned{eoDelete | eoOrder}, unsigned{eoEdit}}) {
    // Each option set is shown with an empty list. gbxMove stands for eoOrder, and BitBtn1 appears
    // with eoDelete, so eoDelete | eoOrder shows three controls.
    SCOPED_TRACE(options);
    std::vector<bool> shown;
    TScript script;
    script.Main = [&](TForm& Form) {
      auto& d = dynamic_cast<TEditFileListDialog&>(Form);
      shown = {d.btnAdd.Visible(), d.btnDelete.Visible(), d.btnEdit.Visible(), d.gbxMove.Visible(),
               d.BitBtn1.Visible()};
    };
    Follow(script);
    TEntryList list;
    // The result is not checked, because Main presses nothing and Follow ends the dialog with
    // mrAbort.
    EditFileList(CenterPos, L"", L"", L"", L"C:\\", L"", list, options);
    EXPECT_EQ(shown, (std::vector<bool>{(options & eoAdd) != 0, (options & eoDelete) != 0, (options & eoEdit) != 0,
                                        (options & eoOrder) != 0, (options & eoDelete) != 0}));
  }
}

TEST_F(ListDialogs, CancelLeavesTheCallersListAndObjectsOkFreesWhatWasRemoved) {
  int freed = 0;
  // Each entry owns a TTracked through a shared_ptr, so freed counts the objects whose last owner
  // has let go.
  const auto makeList = [&] {
    return TEntryList{{L"a", std::make_shared<TTracked>(freed)},
                      {L"b", std::make_shared<TTracked>(freed)},
                      {L"c", std::make_shared<TTracked>(freed)}};
  };
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    freed = 0;
    TEntryList list = makeList();
    // b and c keep extra references, so those two objects cannot end during the test and freed
    // counts only a's. They also let the test check that each object moves together with its text.
    const std::shared_ptr<void> b = list[1].Object, c = list[2].Object;
    TScript script;
    // Removing a leaves b, c with b selected at index 0. Moving b down then gives c, b.
    script.Main = [&](TForm& Form) {
      auto& d = dynamic_cast<TEditFileListDialog&>(Form);
      d.lbxStringList.SetItemIndex(0);
      FormDriver::Click(d.btnDelete);
      FormDriver::Click(d.DownBtn);
      EXPECT_EQ(freed, 0) << "nothing is freed while the dialog runs";
      FormDriver::Click(ok ? d.OKBtn : d.CancelBtn);
    };
    Follow(script);
    // EditFileList returns true only when the dialog ends with OK.
    EXPECT_EQ(EditFileList(CenterPos, L"", L"", L"", L"C:\\", L"", list, eoDelete | eoOrder), ok);
    // On OK the caller's list becomes c, b with the same shared objects. a's object has no other
    // owner, so it is destroyed by the time the call returns.
    if (ok) {
      EXPECT_EQ(TextsOf(list), (std::vector<std::wstring>{L"c", L"b"}));
      EXPECT_EQ(list[0].Object, c) << "each entry keeps its object";
      EXPECT_EQ(list[1].Object, b);
      EXPECT_EQ(freed, 1) << "the removed entry's object";
    } else {
      // Cancel leaves the texts, their order and the objects as they were, and no object has been
      // destroyed.
      EXPECT_EQ(TextsOf(list), (std::vector<std::wstring>{L"a", L"b", L"c"}));
      EXPECT_EQ(list[1].Object, b);
      EXPECT_EQ(freed, 0);
    }
  }
}

// --- Picking from a list ------------------------------------------------------------------

TEST_F(ListDialogs, AMultiSelectListReturnsTheSelectedEntriesJoinedByBars) {
  struct TCase {
    const char* Name;
    TSelectOptions Options;
    std::vector<int> Select;
    std::wstring Expected;
  };
  // The list is a, b, c and the text starts as b. With soMulti the chosen entries come back joined
  // by '|' in list order, and choosing none gives an empty text. Without soMulti the text is the
  // single selected entry, or empty when there is none.
  const TCase cases[] = {
      {"the first and the third", soMulti, {0, 2}, L"a|c"},
      {"nothing selected", soMulti, {}, L""},
      {"one of one-selection", 0, {1}, L"b"},
      {"none of one-selection", 0, {}, L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScript script;
    script.Main = [&](TForm& Form) {
      auto& d = dynamic_cast<TSelectFromListDialog&>(Form);
      // Clearing the selection first removes the preselection of b that the starting text causes,
      // so only the case's own indices count.
      d.lbxStringList.SetItemIndex(-1);
      for (int i : c.Select) d.lbxStringList.SetSelected(i, true);
      FormDriver::Click(d.OKBtn);
    };
    Follow(script);
    std::vector<std::wstring> list{L"a", L"b", L"c"};
    std::wstring text = L"b";
    // The call returns true for OK even when nothing is selected.
    EXPECT_TRUE(SelectFromList(CenterPos, L"", L"", L"", c.Options, 0, tcNone, L"", list, text));
    EXPECT_EQ(text, c.Expected);
  }
  // The entry of AText is selected at the start, whatever its case.
  int index = -1;
  TScript script;
  // Main only reads the starting index. Follow then ends the dialog with mrAbort, so the return
  // value is not checked.
  script.Main = [&](TForm& Form) { index = dynamic_cast<TSelectFromListDialog&>(Form).lbxStringList.ItemIndex(); };
  Follow(script);
  std::vector<std::wstring> list{L"alpha", L"Beta"};
  std::wstring text = L"BETA";
  // BETA matches Beta at index 1 rather than alpha, because the starting text is looked up without
  // regard to case.
  SelectFromList(CenterPos, L"", L"", L"", 0, 0, tcNone, L"", list, text);
  EXPECT_EQ(index, 1);
}

TEST_F(ListDialogs, EntriesAreAddedChangedAndRemovedThroughTheSubDialogs) {
  std::vector<std::wstring> list{L"*.tmp", L"*.bak"};
  std::wstring text;
  int inputs = 0;
  TScript script;
  // The first input dialog, opened by Insert, is answered with *.OLD. The second, opened by Edit,
  // is answered with *.Log.
  script.Input = [&](TInputStringDialog& D) {
    ++inputs;
    FormDriver::SetText(D.TextFeld, inputs == 1 ? L"*.OLD" : L"*.Log");
    FormDriver::Click(D.OKBtn);
  };
  // Starting from *.tmp, *.bak: Insert appends *.OLD at index 2. Edit on index 0 turns *.tmp into
  // *.Log. Down moves it to index 1, giving *.bak, *.Log, *.OLD. Removing index 2 drops *.OLD and
  // leaves *.Log selected, and OK then lowers both the list and the text.
  script.Main = [&](TForm& Form) {
    auto& d = dynamic_cast<TSelectFromListDialog&>(Form);
    EXPECT_TRUE(d.gbxEdit.Visible());
    EXPECT_TRUE(d.gbxMove.Visible());
    EXPECT_TRUE(d.btnDelAll.Visible());
    EXPECT_FALSE(d.btnDefault.Visible());
    EXPECT_FALSE(d.btnPrompt.Visible());
    FormDriver::Click(d.btnInsert);
    EXPECT_EQ(d.lbxStringList.ItemIndex(), 2) << "the new entry is selected";
    d.lbxStringList.SetItemIndex(0);
    FormDriver::Click(d.btnEdit);
    FormDriver::Click(d.DownBtn);
    d.lbxStringList.SetItemIndex(2);
    FormDriver::Click(d.btnDelete);
    FormDriver::Click(d.OKBtn);
  };
  Follow(script);
  // Options 54: editable, ordered, "Remove all", no questions; lower case on OK.
  EXPECT_TRUE(SelectFromList(CenterPos, L"Filters", L"Filter expressions:", L"", 54, 0, tcLower, L"", list, text));
  EXPECT_EQ(list, (std::vector<std::wstring>{L"*.bak", L"*.log"}));
  EXPECT_EQ(text, L"*.log") << "the entry selected after the removal, converted too";
  EXPECT_TRUE(script.Boxes.empty()) << "no questions asked";
}

TEST_F(ListDialogs, QuestionsComeBeforeRemovingUnlessSwitchedOff) {
  struct TCase {
    const char* Name;
    TSelectOptions Options;
    std::function<void(TSelectFromListDialog&)> Steps;
    bool Yes;
    std::vector<std::wstring> Boxes;
    std::vector<std::wstring> After;
  };
  const auto select = [](TSelectFromListDialog& D, int I) { D.lbxStringList.SetItemIndex(I); };
  // Every case starts from a, b, c, with "a b",c as the default text.
  const std::vector<TCase> cases = {
      {"remove one, Yes",
       soEdit,
       [&](TSelectFromListDialog& D) {
         select(D, 2);
         FormDriver::Click(D.btnDelete);
         EXPECT_EQ(D.lbxStringList.ItemIndex(), 1) << "the new last entry";
       },
       true,
       {L"Remove item: \"c\"?"},
       {L"a", L"b"}},
      {"remove one, No",
       soEdit,
       [&](TSelectFromListDialog& D) {
         select(D, 0);
         FormDriver::Click(D.btnDelete);
       },
       false,
       {L"Remove item: \"a\"?"},
       {L"a", L"b", L"c"}},
      {"remove the selected ones",
       soEdit | soMulti,
       [](TSelectFromListDialog& D) {
         D.lbxStringList.SetItemIndex(-1);
         D.lbxStringList.SetSelected(0, true);
         D.lbxStringList.SetSelected(2, true);
         FormDriver::Click(D.btnDelete);
       },
       true,
       {L"Remove all selected items?"},
       {L"b"}},
      {"clear, Yes",
       soEdit | soDelAll,
       [](TSelectFromListDialog& D) { FormDriver::Click(D.btnDelAll); },
       true,
       {L"Clear whole list?"},
       {}},
      {"clear without question",
       soEdit | soDelAll | soNoConfirm,
       [](TSelectFromListDialog& D) { FormDriver::Click(D.btnDelAll); },
       false,
       {},
       {}},
      {"defaults",
       soEdit,
       [](TSelectFromListDialog& D) { FormDriver::Click(D.btnDefault); },
       true,
       {L"Reset to default values?"},
       {L"a b", L"c"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScript script;
    // Yes is given by clicking the box's btCenter, and No by clicking its btClose.
    script.Box = [&](TShowMsgDialog& Box) { FormDriver::Click(c.Yes ? Box.btCenter : Box.btClose); };
    script.Main = [&](TForm& Form) {
      auto& d = dynamic_cast<TSelectFromListDialog&>(Form);
      c.Steps(d);
      FormDriver::Click(d.OKBtn);
    };
    Follow(script);
    std::vector<std::wstring> list{L"a", L"b", L"c"};
    std::wstring text;
    TSelectFromListDialog dialog;
    // nullptr in the last position means no entry check; the next test passes noBlanks in the same
    // place.
    EXPECT_TRUE(dialog.Select(CenterPos, L"", L"", L"", c.Options, 0, tcNone, L"\"a b\",c", list, text, true, nullptr));
    EXPECT_EQ(script.Boxes, c.Boxes);
    EXPECT_EQ(list, c.After);
  }
}

TEST_F(ListDialogs, ACheckRefusesAddedAndChangedEntriesAlsoByDoubleClick) {
  // The check accepts only texts without a blank, so "good" passes and "not good" is refused.
  const TCheckEntry noBlanks = [](const std::wstring& Text) { return Text.find(L' ') == std::wstring::npos; };
  struct TCase {
    const char* Name;
    std::function<void(TSelectFromListDialog&)> Steps;
  };
  // Selects entry 0 and sends a double click, then a button-up, 3 pixels inside its rectangle
  // straight to the list box. The message pump then lets the dialog's handler run before Steps
  // returns.
  const auto doubleClick = [](TSelectFromListDialog& D) {
    D.lbxStringList.SetItemIndex(0);
    const RECT rc = D.lbxStringList.ItemRect(0);
    SendMessageW(D.lbxStringList.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(rc.left + 3, rc.top + 3));
    SendMessageW(D.lbxStringList.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(rc.left + 3, rc.top + 3));
    Application.ProcessMessages();
  };
  const std::vector<TCase> cases = {
      {"add", [](TSelectFromListDialog& D) { FormDriver::Click(D.btnInsert); }},
      {"change",
       [](TSelectFromListDialog& D) {
         D.lbxStringList.SetItemIndex(0);
         FormDriver::Click(D.btnEdit);
       }},
      {"double click", doubleClick},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const bool accepted : {false, true}) {
      TScript script;
      // Each case runs twice, once with an answer the check refuses and once with one it accepts.
      script.Input = [&](TInputStringDialog& D) {
        FormDriver::SetText(D.TextFeld, accepted ? L"good" : L"not good");
        FormDriver::Click(D.OKBtn);
      };
      // The refusal message is closed with mrCancel, and AnswerBox has already recorded its text.
      script.Box = [](TShowMsgDialog& Box) { Box.SetModalResult(mrCancel); };
      script.Main = [&](TForm& Form) {
        auto& d = dynamic_cast<TSelectFromListDialog&>(Form);
        c.Steps(d);
        FormDriver::Click(d.OKBtn);
      };
      Follow(script);
      std::vector<std::wstring> list{L"a"};
      std::wstring text;
      TSelectFromListDialog dialog;
      EXPECT_TRUE(dialog.Select(CenterPos, L"", L"", L"", soEdit, 0, tcNone, L"", list, text, true, noBlanks));
      if (accepted) {
        EXPECT_TRUE(script.Boxes.empty());
        // Add appends "good" after a, giving two entries. Both Edit and a double click under
        // soEdit turn a into "good", leaving one entry.
        EXPECT_EQ(list.size(), c.Name == std::string("add") ? 2u : 1u);
        EXPECT_EQ(std::count(list.begin(), list.end(), L"good"), 1);
      } else {
        // The message quotes the refused text, and the list keeps only a.
        EXPECT_EQ(script.Boxes, std::vector<std::wstring>{L"Invalid entry: \"not good\""});
        EXPECT_EQ(list, std::vector<std::wstring>{L"a"});
      }
    }
  }
  // Without soEdit a double click ends the dialog like OK.
  TScript script;
  script.Main = [&](TForm& Form) { doubleClick(dynamic_cast<TSelectFromListDialog&>(Form)); };
  Follow(script);
  std::vector<std::wstring> list{L"first", L"second"};
  std::wstring text;
  // Without soEdit, the double click on entry 0 ends the dialog with true, as OK does, and text
  // becomes that entry.
  EXPECT_TRUE(SelectFromList(CenterPos, L"", L"", L"", 0, 0, tcNone, L"", list, text));
  EXPECT_EQ(text, L"first");
}

TEST_F(ListDialogs, CancelLeavesListAndTextAlsoAfterEdits) {
  // Remove all, a raw AddItem and a selection all change the dialog's own list box. Cancel must
  // then leave the caller's upper-case list and text untouched, even though tcLower would lower
  // them on OK.
  TScript script;
  script.Main = [](TForm& Form) {
    auto& d = dynamic_cast<TSelectFromListDialog&>(Form);
    FormDriver::Click(d.btnDelAll);
    d.lbxStringList.AddItem(L"NEW");
    d.lbxStringList.SetItemIndex(0);
    FormDriver::Click(d.CancelBtn);
  };
  Follow(script);
  std::vector<std::wstring> list{L"A", L"B"};
  std::wstring text = L"B";
  EXPECT_FALSE(SelectFromList(CenterPos, L"", L"", L"", 54, 0, tcLower, L"", list, text));
  EXPECT_EQ(list, (std::vector<std::wstring>{L"A", L"B"}));
  EXPECT_EQ(text, L"B");
}

TEST_F(ListDialogs, TheOtherWaysToSelect) {
  // Prompt ends with mrYes.
  TScript script;
  // This short Select overload, called with true, shows the prompt button and hides the edit
  // group. It returns a modal result rather than a bool.
  script.Main = [](TForm& Form) {
    auto& d = dynamic_cast<TSelectFromListDialog&>(Form);
    EXPECT_TRUE(d.btnPrompt.Visible());
    EXPECT_FALSE(d.gbxEdit.Visible());
    FormDriver::Click(d.btnPrompt);
  };
  Follow(script);
  std::vector<std::wstring> list{L"x", L"y"};
  std::wstring text = L"y";
  TSelectFromListDialog prompt;
  // The prompt button ends the dialog with mrYes, and the text stays y, the entry preselected from
  // it.
  EXPECT_EQ(prompt.Select(CenterPos, L"", L"", L"", true, list, text), mrYes);
  EXPECT_EQ(text, L"y");

  // A delimited text is shown sorted and comes back sorted, also when cancelled.
  for (const bool cancel : {false, true}) {
    std::vector<std::wstring> shown;
    // The text is split at ';' with ' as the quote character and shown sorted. It is written back
    // sorted and joined by ';', with quotes again around the entry that has a blank. This happens
    // on Cancel too, which only changes the result to false.
    script.Main = [&](TForm& Form) {
      auto& d = dynamic_cast<TSelectFromListDialog&>(Form);
      shown = d.lbxStringList.Items();
      FormDriver::Click(cancel ? d.CancelBtn : d.OKBtn);
    };
    Follow(script);
    std::wstring listText = L"pear;'red apple';banana";
    TSelectFromListDialog dialog;
    EXPECT_EQ(dialog.Select(CenterPos, L"", L"", L"", 0, tcNone, L"", listText, L';', L'\''), !cancel);
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"banana", L"pear", L"red apple"}));
    EXPECT_EQ(listText, L"banana;pear;'red apple'");
  }

  // Show has no Cancel; the list shows in columns.
  bool cancelShown = true;
  bool columns = false;
  script.Main = [&](TForm& Form) {
    auto& d = dynamic_cast<TSelectFromListDialog&>(Form);
    // Both flags start at the value the checks reject, so the test fails if Main never runs.
    cancelShown = d.CancelBtn.Visible();
    // The fifth argument of Show, 3, becomes the list box's column count.
    columns = d.lbxStringList.Columns() == 3;
    FormDriver::Click(d.OKBtn);
  };
  Follow(script);
  TSelectFromListDialog show;
  show.Show(CenterPos, L"", L"", L"", 3, list);
  EXPECT_FALSE(cancelShown);
  EXPECT_TRUE(columns);
}

TEST_F(ListDialogs, ScreenshotsOfBothDialogsInBothStylesAtTwoDpisInEnglishAndGerman) {
  // Each look saves two pictures, one per dialog, so 16 means eight looks, each saved
  // successfully.
  int saved = 0;
  test::ForEachLook(L"", [&](const std::wstring& suffix, int dpi, bool german) {
    // Sets the handler before the dialog opens. When the dialog shows, its picture is saved under
    // Name plus the look's suffix and the dialog is cancelled, so Execute and Select return
    // without changing anything.
    const auto shoot = [&](const std::wstring& Name) {
      // Name is copied into the handler because it refers to a temporary string that is gone by
      // the time the dialog shows.
      Application.OnModalShown = [&, Name](TForm& Form) {
        if (test::SettleAndSave(Name + suffix)) ++saved;
        Form.SetModalResult(mrCancel);
      };
    };
    {
      TEditFileListDialog dialog;
      dialog.ChangeDpi(dpi);
      shoot(L"editfilelist");
      // The entries show the three forms that the file list produces: a bare name, a path relative
      // to the base folder, and a quoted full path.
      TEntryList list{{L"daily.buj", nullptr}, {L"mail\\weekly.buj", nullptr}, {L"\"D:\\My Tasks\\t.buj\"", nullptr}};
      dialog.Execute(CenterPos, german ? L"Auftragsdateien" : L"Task files",
                     german ? L"Auftragsdateien der Gruppe:" : L"Task files of the group:", L"", L"C:\\Tasks", L"",
                     list, eoAdd | eoDelete | eoEdit | eoOrder);
    }
    {
      TSelectFromListDialog dialog;
      dialog.ChangeDpi(dpi);
      shoot(L"selectfromlist");
      std::vector<std::wstring> list{L"*.tmp", L"*.bak", L"~$*.docx", L"thumbs.db"};
      std::wstring text = L"*.bak";
      dialog.Select(CenterPos, german ? L"Filterausdr\u00FCcke" : L"Filter expressions",
                    german ? L"Filterausdr\u00FCcke:" : L"Filter expressions:",
                    german ? L"Dateien, die nicht gesichert werden" : L"Files that are not backed up",
                    soEdit | soOrder | soDelAll | soPrompt, 0, tcLower, L"*.tmp,*.bak", list, text, true, nullptr);
    }
  });
  EXPECT_EQ(saved, 16);
}

}  // namespace
