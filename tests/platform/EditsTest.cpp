// Edits and memos driven through their windows: focus events, the key
// filter, pastes a program refuses or replaces, alignment on a window made
// anew, selection, lines and scrolling, and a text of many megabytes.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Clipbrd.h"
#include "platform/FormDriver.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

namespace {

// Two one-line edits and a memo in one form; the focus test moves between First and Second, and
// Shift+Tab from Second lands on First.
class TEditForm : public TForm {
public:
  TEditForm() : TForm({.Caption = L"Edits", .ClientWidth = 300, .ClientHeight = 200, .Position = poScreenCenter}) {}
  TEdit First{this, {.Left = 10, .Top = 10, .Width = 200, .Height = 23}};
  TEdit Second{this, {.Left = 10, .Top = 40, .Width = 200, .Height = 23}};
  TMemo Memo{this, {.Left = 10, .Top = 70, .Width = 200, .Height = 80}};
};

// Keeps the clipboard's text in a plain string, so a paste reads whatever a test puts in Text.
// HasFormat offers Unicode text only while Text is not empty.
class TClipboardText : public TClipboard {
public:
  std::wstring Text;
  std::wstring AsText() override { return Text; }
  void SetAsText(const std::wstring& Value) override { Text = Value; }
  bool HasFormat(UINT Format) override { return Format == CF_UNICODETEXT && !Text.empty(); }
};

class EditsTest : public testing::Test {
protected:
  // Installs Clip before the form is shown. ProcessMessages lets the show and activation messages
  // run before a test moves focus or sends keys.
  void SetUp() override {
    FPrevious = SetClipboard(&Clip);
    Form.Show();
    Application.ProcessMessages();
  }
  // Puts back the clipboard that SetClipboard returned, so later tests find the one installed
  // before.
  void TearDown() override {
    Form.Hide();
    SetClipboard(FPrevious);
  }
  TClipboardText Clip;
  TEditForm Form;

private:
  TClipboard* FPrevious = nullptr;
};

std::wstring MemoText(int Lines) {
  std::wstring text;
  for (int i = 0; i < Lines; ++i) text += L"line " + std::to_wstring(i) + L"\r\n";
  return text;
}

// The handlers are attached only after Second has focus, so that first move records nothing.
// First.SetFocus gives "enter first", Second.SetFocus gives "exit first" then "enter second", and
// Shift+Tab gives "enter first" again. Second has no OnExit, so its exit is not recorded.
TEST_F(EditsTest, EnterAndExitFollowTheFocusFromControlToControl) {
  std::vector<std::wstring> events;
  Form.Second.SetFocus();
  Form.First.OnEnter = [&](TControl*) { events.push_back(L"enter first"); };
  Form.First.OnExit = [&](TControl*) { events.push_back(L"exit first"); };
  Form.Second.OnEnter = [&](TControl*) { events.push_back(L"enter second"); };
  Form.First.SetFocus();
  Form.Second.SetFocus();
  FormDriver::PressKey(VK_TAB, ssShift);
  EXPECT_EQ(events, (std::vector<std::wstring>{L"enter first", L"exit first", L"enter second", L"enter first"}));
  EXPECT_TRUE(Form.First.Focused());
}

// Setting Key to 0 drops the character and assigning it replaces it: "a1x2b" keeps a, drops 1,
// turns x into X, drops 2 and keeps b, giving "aXb".
TEST_F(EditsTest, TheKeyFilterDropsOrReplacesTypedCharacters) {
  Form.First.OnKeyPress = [](TControl*, wchar_t& Key) {
    if (Key >= L'0' && Key <= L'9') Key = 0;
    if (Key == L'x') Key = L'X';
  };
  FormDriver::Type(Form.First, L"a1x2b");
  EXPECT_EQ(FormDriver::Read(Form.First), L"aXb");
}

TEST_F(EditsTest, APasteIsTakenRefusedOrReplacedAsTheProgramDecides) {
  struct TCase {
    const char* Name;
    std::wstring Clipboard;
    int Decision;  // 0 no handler, 1 refuse, 2 own text
    bool ReadOnly;
    std::wstring Expected;
  };
  const TCase cases[] = {
      {"the clipboard's text replaces the selection", L"new", 0, false, L"anewd"},
      {"a one-line edit takes the first line", L"one\r\ntwo", 0, false, L"aoned"},
      {"refused", L"new", 1, false, L"abcd"},
      {"replaced by the handler", L"new", 2, false, L"aOWNd"},
      {"a read-only edit takes nothing", L"new", 0, true, L"abcd"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from "abcd" with "bc" selected (start 1, length 2), so every expected text
    // keeps a and d around whatever the paste put in.
    Form.First.SetReadOnly(c.ReadOnly);
    Form.First.SetText(L"abcd");
    Form.First.SetSelStart(1);
    Form.First.SetSelLength(2);
    Clip.Text = c.Clipboard;
    // Cleared in every case, because a handler captures c by reference and must not outlive its
    // iteration.
    Form.First.OnPaste = nullptr;
    if (c.Decision)
      Form.First.OnPaste = [&](TControl*, bool& Handled) {
        if (c.Decision == 2) Form.First.SetSelText(L"OWN");
        Handled = true;
      };
    // As Ctrl+V or the context menu paste.
    SendMessageW(Form.First.Handle(), WM_PASTE, 0, 0);
    EXPECT_EQ(FormDriver::Read(Form.First), c.Expected);
  }
  // The last case leaves the edit read-only.
  Form.First.SetReadOnly(false);
}

// CRLF counts as two characters. Start 2 with length 6 over "alpha\r\nbeta" covers "pha\r\nb".
// Replacing it with "-" gives "al-eta", and the caret moves to 2 + 1 = 3.
TEST_F(EditsTest, SelectionStartLengthAndTextReadAndWrite) {
  Form.Memo.SetText(L"alpha\r\nbeta");
  Form.Memo.SetSelStart(2);
  EXPECT_EQ(Form.Memo.SelStart(), 2);
  EXPECT_EQ(Form.Memo.SelLength(), 0);
  EXPECT_EQ(Form.Memo.SelText(), L"");
  Form.Memo.SetSelLength(6);
  EXPECT_EQ(Form.Memo.SelText(), L"pha\r\nb");
  Form.Memo.SetSelText(L"-");
  EXPECT_EQ(Form.Memo.Text(), L"al-eta");
  EXPECT_EQ(Form.Memo.SelStart(), 3) << "the caret stands after the new text";
  EXPECT_EQ(Form.Memo.SelLength(), 0);
}

TEST_F(EditsTest, LinesAreCountedIndexedAndFoundFromCharacters) {
  // With wrapping off, lines are the text's own lines and not wrapped rows.
  Form.Memo.SetWordWrap(false);
  Form.Memo.SetText(L"a\r\nbb\r\nccc");
  EXPECT_EQ(Form.Memo.LineCount(), 3);
  struct TCase {
    int Line, Index;
  };
  for (const TCase& c : {TCase{0, 0}, TCase{1, 3}, TCase{2, 7}, TCase{3, -1}}) {
    SCOPED_TRACE(c.Line);
    EXPECT_EQ(Form.Memo.LineIndex(c.Line), c.Index);
    if (c.Index >= 0) {
      EXPECT_EQ(Form.Memo.LineFromChar(c.Index + 1), c.Line);
    }
  }
  // Offset 8 lies in "ccc", so the caret's line is 2, and LineIndex(-1) gives that line's start,
  // 7.
  Form.Memo.SetSelStart(8);
  EXPECT_EQ(Form.Memo.CaretLine(), 2);
  EXPECT_EQ(Form.Memo.LineIndex(-1), 7) << "the caret's line";
}

TEST_F(EditsTest, AMemoScrollsToALineAndBringsTheCaretIntoView) {
  Form.Memo.SetWordWrap(false);
  Form.Memo.SetText(MemoText(100));
  Form.Memo.ScrollToLine(50);
  EXPECT_EQ(Form.Memo.FirstVisibleLine(), 50);
  Form.Memo.ScrollToLine(0);
  EXPECT_EQ(Form.Memo.FirstVisibleLine(), 0);
  Form.Memo.SetSelStart(Form.Memo.LineIndex(80));
  Form.Memo.ScrollCaret();
  const int first = Form.Memo.FirstVisibleLine();
  EXPECT_GT(first, 60);
  EXPECT_LE(first, 80);
}

TEST_F(EditsTest, AnAlignmentChangeKeepsTextSelectionFocusAndSettings) {
  Form.First.SetText(L"secret");
  Form.First.SetPasswordChar(L'*');
  Form.First.SetTextHint(L"Password");
  Form.First.SetMaxLength(8);
  Form.First.SetFocus();
  Form.First.SetSelStart(2);
  // The window before the edit; an edit made anew must go back to the same place.
  const HWND before = GetWindow(Form.First.Handle(), GW_HWNDPREV);
  for (const auto& [alignment, style] : {std::pair{taRightJustify, ES_RIGHT}, std::pair{taCenter, ES_CENTER},
                                         std::pair{taLeftJustify, ES_LEFT}}) {
    SCOPED_TRACE(style);
    Form.First.SetAlignment(alignment);
    EXPECT_EQ(Form.First.Alignment(), alignment);
    // ES_LEFT is 0, so left alignment leaves both masked bits clear.
    EXPECT_EQ(GetWindowLongPtrW(Form.First.Handle(), GWL_STYLE) & (ES_CENTER | ES_RIGHT), style);
    EXPECT_EQ(Form.First.Text(), L"secret");
    EXPECT_EQ(Form.First.PasswordChar(), L'*');
    EXPECT_EQ(Form.First.SelStart(), 2);
    EXPECT_TRUE(Form.First.Focused());
    EXPECT_EQ(GetWindow(Form.First.Handle(), GW_HWNDPREV), before) << "its place in the tab order";
    wchar_t hint[32]{};
    SendMessageW(Form.First.Handle(), EM_GETCUEBANNER, reinterpret_cast<WPARAM>(hint), 32);
    EXPECT_STREQ(hint, L"Password");
    EXPECT_EQ(SendMessageW(Form.First.Handle(), EM_GETLIMITTEXT, 0, 0), 8);
  }
  Form.Memo.SetText(L"x");
  Form.Memo.SetAlignment(taRightJustify);
  Form.Memo.SetWordWrap(false);
  EXPECT_EQ(GetWindowLongPtrW(Form.Memo.Handle(), GWL_STYLE) & (ES_CENTER | ES_RIGHT), ES_RIGHT)
      << "a memo made anew for its wrapping keeps its alignment";
}

TEST_F(EditsTest, ATextOfSixteenMebibytesIsSetWholeAndStaysEditable) {
  Form.Memo.SetWordWrap(false);
  std::wstring line(79, L'x');
  line += L"\r\n";
  std::wstring text;
  // 16u << 20 is 16,777,216 characters. Lines of 81 characters are added while the total stays
  // within that, which gives 207,126 lines, or 16,777,206 characters.
  text.reserve(16u << 20);
  while (text.size() + line.size() <= (16u << 20)) text += line;
  Form.Memo.SetText(text);
  // The window's own length is compared, so SetText must raise the window's limit to take the
  // whole text.
  EXPECT_EQ(static_cast<size_t>(GetWindowTextLengthW(Form.Memo.Handle())), text.size());
  Form.Memo.SetSelStart(static_cast<int>(text.size()));
  // Typing at the end must still be accepted, so the limit left after SetText exceeds the text's
  // length.
  FormDriver::Type(Form.Memo, L"!");
  EXPECT_EQ(static_cast<size_t>(GetWindowTextLengthW(Form.Memo.Handle())), text.size() + 1)
      << "a typed character still fits";

  // A limit the program set stays the user's limit.
  Form.First.SetMaxLength(3);
  Form.First.SetText(L"abcdef");
  // Six characters over a limit of three are kept whole.
  EXPECT_EQ(Form.First.Text(), L"abcdef");
  EXPECT_EQ(SendMessageW(Form.First.Handle(), EM_GETLIMITTEXT, 0, 0), 3);
}

}  // namespace
