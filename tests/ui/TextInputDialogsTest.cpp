// The text input dialogs, driven from inside their modal loops: the input
// line with its history (given or kept in an INI file) and character
// table, the plain input line, the memo with its comma-separated lists,
// their sizes, keys and German texts, and pictures of all four in both
// styles, at 96 and 144 dpi, in English and German.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/LangUtils.h"
#include "foundation/ListUtils.h"
#include "platform/Catalog.h"
#include "platform/Forms.h"
#include "platform/MemIniFile.h"
#include "platform/Themes.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestSupport.h"
#include "ui/CharTableDlg.h"
#include "ui/InpText.h"
#include "ui/InputString.h"
#include "ui/MemoDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

// Runs Action on each modal form of type T shown until the fixture ends; a
// form the action leaves open is closed with mrAbort.
template <typename T>
void OnEach(std::function<void(T&)> Action) {
  // Replacing the application's hook means only the most recent OnEach is active. Action is
  // captured by value, so the hook keeps it after OnEach returns.
  Application.OnModalShown = [Action](TForm& Form) {
    auto* form = dynamic_cast<T*>(&Form);
    if (!form) {
      // A form of any other type, such as a message box, is aborted so that its ShowModal returns
      // instead of waiting.
      Form.SetModalResult(mrAbort);
      return;
    }
    Action(*form);
    // Clicks and key presses from the action may arrive as messages. Processing them lets them set
    // the modal result before it is checked.
    Application.ProcessMessages();
    // An action that ends nothing would leave ShowModal waiting forever, so mrAbort closes the
    // form.
    if (form->ModalResult() == mrNone) form->SetModalResult(mrAbort);
  };
}

class TextInputs : public test::TDialogTest {
protected:
  // Each dialog function must free its dialog and reset its global pointer before returning. A
  // non-null pointer here means a form outlived its call.
  void TearDown() override {
    EXPECT_EQ(InputTextDialog, nullptr);
    EXPECT_EQ(InputStringDialog, nullptr);
    EXPECT_EQ(MemoDialog, nullptr);
    EXPECT_EQ(CharTableDialog, nullptr);
    TDialogTest::TearDown();
  }
};

// --- The input line with history ----------------------------------------------------

TEST_F(TextInputs, TheHistoryGivesADropDownAndTakesTheNewTextFirst) {
  struct TCase {
    const char* Name;
    std::vector<std::wstring> History;
    TComboBoxStyle Style;
    std::wstring Typed;
    std::vector<std::wstring> After;
  };
  // An empty history gives a csSimple field and a non-empty one a csDropDown. The accepted text
  // goes first, and an entry equal to it ignoring case, such as two for TWO, is removed so the
  // text appears once with the new spelling.
  const TCase cases[] = {
      {"no history: a plain field", {}, csSimple, L"new", {L"new"}},
      {"three entries: a drop-down",
       {L"one", L"two", L"three"},
       csDropDown,
       L"new",
       {L"new", L"one", L"two", L"three"}},
      {"an entry again moves up", {L"one", L"two", L"three"}, csDropDown, L"TWO", {L"TWO", L"one", L"three"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::wstring> history = c.History;
    // Starts at csDropDownList, which no case expects, so a dialog that never appeared fails the
    // style check.
    TComboBoxStyle style = csDropDownList;
    bool focused = false;
    std::wstring hint;
    OnEach<TInputTextDialog>([&](TInputTextDialog& D) {
      style = D.TextFeld.Style();
      focused = D.TextFeld.Focused();
      hint = D.TextFeld.Hint();
      FormDriver::SetText(D.TextFeld, c.Typed);
      FormDriver::Click(D.OKBtn);
    });
    std::wstring text = L"old";
    EXPECT_TRUE(InputTextHistory(CenterPos, L"Title", L"Description", false, L"", &history, false, text));
    EXPECT_EQ(style, c.Style);
    EXPECT_TRUE(focused);
    EXPECT_EQ(hint, L"Description");
    EXPECT_EQ(text, c.Typed);
    EXPECT_EQ(history, c.After);
  }

  // Cancel, Esc and the close box leave text and history as they were.
  const std::vector<std::function<void(TInputTextDialog&)>> cancels = {
      [](TInputTextDialog& D) { FormDriver::Click(D.CancelBtn); },
      [](TInputTextDialog&) { FormDriver::PressKey(VK_ESCAPE); },
      [](TInputTextDialog& D) { SendMessageW(D.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); },
  };
  // Each of the three ways to close without OK must return false and leave both text and history
  // untouched, even after the field was changed.
  for (const auto& cancel : cancels) {
    std::vector<std::wstring> history{L"one"};
    OnEach<TInputTextDialog>([&](TInputTextDialog& D) {
      FormDriver::SetText(D.TextFeld, L"changed");
      cancel(D);
    });
    std::wstring text = L"old";
    EXPECT_FALSE(InputTextHistory(CenterPos, L"", L"", false, L"", &history, false, text));
    EXPECT_EQ(text, L"old");
    EXPECT_EQ(history, std::vector<std::wstring>{L"one"});
  }
}

TEST_F(TextInputs, EnterAndEscEndTheInputAlsoWithTheListOpen) {
  // Enter must accept and Esc must cancel even while the combo box list is open, where a key could
  // otherwise only close the list.
  for (const auto& [key, expected] : {std::pair{VK_RETURN, true}, std::pair{VK_ESCAPE, false}}) {
    std::vector<std::wstring> history{L"alpha", L"beta"};
    bool dropped = false;
    OnEach<TInputTextDialog>([&](TInputTextDialog& D) {
      FormDriver::SetText(D.TextFeld, L"typed");
      // CB_SHOWDROPDOWN opens the list, and dropped confirms it really was open when the key was
      // sent.
      SendMessageW(D.TextFeld.Handle(), CB_SHOWDROPDOWN, TRUE, 0);
      dropped = D.TextFeld.DroppedDown();
      FormDriver::PressKey(static_cast<WORD>(key));
    });
    std::wstring text = L"old";
    EXPECT_EQ(InputTextHistory(CenterPos, L"", L"", false, L"", &history, false, text), expected);
    EXPECT_TRUE(dropped);
    EXPECT_EQ(text, expected ? L"typed" : L"old");
  }
}

TEST_F(TextInputs, TheHistoryOfAnIniSectionIsLoadedCompletedAndSavedBack) {
  const std::wstring ini = test::OutputFile(L"history.ini");
  // An unrelated section is included to check that saving the history rewrites only its own
  // section.
  test::WriteBytes(ini, "[Other]\r\nKey=kept\r\n[Texts]\r\nHistory0=Backup\r\nHistory1=Documents\r\n");
  {
    TInputTextDialog dialog;
    // Entries History0, History1 and so on fill the combo box items in that order.
    dialog.LoadFromIni(ini, L"Texts");
    EXPECT_EQ(dialog.TextFeld.Items(), (std::vector<std::wstring>{L"Backup", L"Documents"}));
    std::wstring completed;
    OnEach<TInputTextDialog>([&](TInputTextDialog& D) {
      FormDriver::SetText(D.TextFeld, L"");
      // Typing character by character triggers completion. The typed prefix keeps its lower case
      // and the rest comes from the Documents entry.
      FormDriver::Type(D.TextFeld, L"doc");
      completed = D.TextFeld.Text();
      FormDriver::SetText(D.TextFeld, L"Music");
      FormDriver::PressKey(VK_RETURN);
    });
    std::wstring text;
    EXPECT_TRUE(dialog.Execute(CenterPos, L"", L"", false, L"", text));
    EXPECT_EQ(completed, L"documents") << "typing completes from the history";
    EXPECT_EQ(text, L"Music");
  }
  // The dialog saved its history when it was destroyed at the end of the block: the new text
  // first, then the loaded entries. The Other section stays.
  TMemIniFile file(ini);
  EXPECT_EQ(file.ReadString(L"Texts", L"History0", L""), L"Music");
  EXPECT_EQ(file.ReadString(L"Texts", L"History1", L""), L"Backup");
  EXPECT_EQ(file.ReadString(L"Texts", L"History2", L""), L"Documents");
  EXPECT_EQ(file.ReadString(L"Other", L"Key", L""), L"kept");

  // A dialog tied to no section writes nothing.
  {
    TInputTextDialog dialog;
    // An empty file name ties the dialog to no file, so destroying it leaves the earlier history
    // as it was.
    dialog.LoadFromIni(L"", L"Texts");
  }
  EXPECT_EQ(TMemIniFile(ini).ReadString(L"Texts", L"History0", L""), L"Music");
}

TEST_F(TextInputs, ALongTextWidensTheInputDialogsAShortOneKeepsTheirWidth) {
  // Sixty W characters are wider than the field at design width, so the dialogs have to grow.
  const std::wstring longText(60, L'W');
  for (const bool isLong : {false, true}) {
    SCOPED_TRACE(isLong ? "long" : "short");
    const std::wstring start = isLong ? longText : L"short";
    int inputWidth = 0, stringWidth = 0, design = 0;
    bool inputFits = false, stringFits = false;
    // Measures the start text in the form's font against the client width of the field, so the
    // check holds whether the dialog grew or not.
    const auto fits = [&](TControl& Field, TForm& Form) {
      TFont font;
      font.AssignHandle(Form.FontHandle());
      RECT client{};
      GetClientRect(Field.Handle(), &client);
      return TextWidthOfFont(start, font) <= client.right;
    };
    OnEach<TInputTextDialog>([&](TInputTextDialog& D) {
      inputWidth = D.ClientWidth();
      // 311 is the design client width, scaled to the form's DPI.
      design = ScaleToForm(311, D);
      inputFits = fits(D.TextFeld, D);
    });
    std::wstring text = start;
    InputText(CenterPos, L"", L"", false, text);
    OnEach<TInputStringDialog>([&](TInputStringDialog& D) {
      stringWidth = D.ClientWidth();
      stringFits = fits(D.TextFeld, D);
    });
    EditString(CenterPos, L"", L"", text);
    // A short text must leave exactly the design width. A long one must exceed it in both dialogs.
    if (isLong) {
      EXPECT_GT(inputWidth, design);
      EXPECT_GT(stringWidth, design);
    } else {
      EXPECT_EQ(inputWidth, design);
      EXPECT_EQ(stringWidth, design);
    }
    EXPECT_TRUE(inputFits);
    EXPECT_TRUE(stringFits);
  }
  // The design width follows a change of DPI.
  const auto widthAt144 = [](auto& Dialog, auto Execute) {
    Dialog.ChangeDpi(144);
    int width = 0;
    // Overwrites the hook that OnEach set. This one records the client width on showing and
    // cancels at once.
    Application.OnModalShown = [&](TForm& Form) {
      width = Form.ClientWidth();
      Form.SetModalResult(mrCancel);
    };
    Execute();
    return width;
  };
  TInputTextDialog input;
  TInputStringDialog plain;
  std::wstring text = L"short";
  // ChangeDpi runs before Execute, so the width taken on showing is already scaled: 311 * 144 / 96
  // = 466.5, which MulDiv rounds to 467.
  EXPECT_EQ(widthAt144(input, [&] { input.Execute(CenterPos, L"", L"", false, L"", text); }), MulDiv(311, 144, 96));
  EXPECT_EQ(widthAt144(plain, [&] { plain.Execute(CenterPos, L"", L"", text); }), MulDiv(311, 144, 96));
}

// --- The character table ----------------------------------------------------------------

TEST_F(TextInputs, TheHexFieldSelectsTheCellOfItsCode) {
  struct TCase {
    std::wstring Typed;
    int Col, Row;  // the cell before stays for a value that names none
  };
  // Two hex digits select a cell: the low digit plus one gives the column and the high digit plus
  // one gives the row, so 41 gives column 2, row 5 and ff gives 16, 16. Values above ff, non-hex
  // text, a sign or an empty field name no cell and are marked with Col 0.
  const TCase cases[] = {
      {L"41", 2, 5},  {L"7F", 16, 8}, {L"0", 1, 1},  {L"ff", 16, 16}, {L"1FF", 0, 0},
      {L"100", 0, 0}, {L"zz", 0, 0},  {L"-1", 0, 0}, {L"", 0, 0},     {L"FFFFFFFF", 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Typed));
    int col = -1, row = -1, code = -1;
    OnEach<TCharTableDialog>([&](TCharTableDialog& D) {
      // Focusing cell 3,3 first shows whether an unusable value left the selection alone.
      D.CharGrid.FocusCell(3, 3);
      FormDriver::SetText(D.leValue, c.Typed);
      col = D.CharGrid.Col();
      row = D.CharGrid.Row();
      code = D.CharCode();
      FormDriver::Click(D.OKBtn);
    });
    // The character returned on OK must equal the CharCode the dialog showed at that moment.
    const int chosen = SelectCharacter(CenterPos, L"Tahoma");
    // Col 0 marks a value that names no cell.
    const bool names = c.Col > 0;
    EXPECT_EQ(col, names ? c.Col : 3);
    EXPECT_EQ(row, names ? c.Row : 3);
    EXPECT_EQ(chosen, code);
    if (c.Typed == L"41") {
      EXPECT_EQ(chosen, 'A');
    }
  }
  // Cancel chooses nothing; a double click on a cell chooses it.
  OnEach<TCharTableDialog>([](TCharTableDialog& D) {
    D.CharGrid.FocusCell(2, 5);
    FormDriver::Click(D.CancelBtn);
  });
  // Cancel returns 0 even with a cell focused.
  EXPECT_EQ(SelectCharacter(CenterPos, L"Tahoma"), 0);
  OnEach<TCharTableDialog>([](TCharTableDialog& D) {
    const RECT rc = D.CharGrid.CellRect(3, 5);
    // Two pixels inside the top-left corner of cell 3,5, which by the rule above holds code 42,
    // the letter B. The double click alone must end the dialog with that choice.
    SendMessageW(D.CharGrid.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(rc.left + 2, rc.top + 2));
  });
  EXPECT_EQ(SelectCharacter(CenterPos, L"Tahoma"), 'B');
}

TEST_F(TextInputs, TheCharacterTableAppendsItsChoiceToTheInputLine) {
  for (const bool choose : {true, false}) {
    std::wstring font;
    // Set without OnEach because two dialogs appear, the table nested inside the input line, and
    // each needs its own answer.
    Application.OnModalShown = [&](TForm& Form) {
      if (auto* table = dynamic_cast<TCharTableDialog*>(&Form)) {
        font = table->GridFontName;
        // E9 must be appended to Caf as é on OK and dropped on Cancel.
        FormDriver::SetText(table->leValue, L"E9");
        FormDriver::Click(choose ? table->OKBtn : table->CancelBtn);
      } else if (auto* input = dynamic_cast<TInputTextDialog*>(&Form)) {
        EXPECT_TRUE(input->CharTabBtn.Visible());
        FormDriver::Click(input->CharTabBtn);
        // After the table closes, the field has focus again with the caret after the last
        // character.
        EXPECT_TRUE(input->TextFeld.Focused());
        EXPECT_EQ(input->TextFeld.SelStart(), static_cast<int>(input->TextFeld.Text().size()));
        FormDriver::Click(input->OKBtn);
      }
    };
    std::wstring text = L"Caf";
    // The font name passed here must reach the table's grid. A null history is accepted.
    EXPECT_TRUE(InputTextHistory(CenterPos, L"", L"", true, L"Courier New", nullptr, false, text));
    EXPECT_EQ(text, choose ? L"Caf\u00E9" : L"Caf");
    EXPECT_EQ(font, L"Courier New");
  }
  // Without ShowTable the button is hidden.
  bool visible = true;
  OnEach<TInputTextDialog>([&](TInputTextDialog& D) { visible = D.CharTabBtn.Visible(); });
  std::wstring text;
  InputText(CenterPos, L"", L"", false, text);
  EXPECT_FALSE(visible);
}

// --- The plain input line and the memo ---------------------------------------------------------

TEST_F(TextInputs, ThePlainInputLineAnswersOkAndCancel) {
  struct TCase {
    const char* Name;
    std::function<void(TInputStringDialog&)> Answer;
    bool Result;
    std::wstring Text;
  };
  // Enter and Esc act like OK and Cancel, and only the accepting answers replace the old text.
  const std::vector<TCase> cases = {
      {"OK", [](TInputStringDialog& D) { FormDriver::Click(D.OKBtn); }, true, L"typed"},
      {"Enter", [](TInputStringDialog&) { FormDriver::PressKey(VK_RETURN); }, true, L"typed"},
      {"Cancel", [](TInputStringDialog& D) { FormDriver::Click(D.CancelBtn); }, false, L"old"},
      {"Esc", [](TInputStringDialog&) { FormDriver::PressKey(VK_ESCAPE); }, false, L"old"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::wstring caption, desc;
    OnEach<TInputStringDialog>([&](TInputStringDialog& D) {
      caption = D.Caption();
      desc = D.Descriptor.Caption();
      EXPECT_TRUE(D.TextFeld.Focused());
      FormDriver::SetText(D.TextFeld, L"typed");
      c.Answer(D);
    });
    std::wstring text = L"old";
    EXPECT_EQ(EditString(CenterPos, L"Name", L"The name:", text), c.Result);
    EXPECT_EQ(text, c.Text);
    EXPECT_EQ(caption, L"Name");
    EXPECT_EQ(desc, L"The name:");
  }
  // F11 shows the field's hint, the description, in a box of its own.
  std::wstring shown;
  Application.OnModalShown = [&](TForm& Form) {
    // AnswerBox handles the box that F11 opens, records its text and closes it. Any other form
    // here is the plain dialog, which gets the key and is then cancelled.
    if (test::AnswerBox(Form, shown, mrCancel)) return;
    if (auto* input = dynamic_cast<TInputStringDialog*>(&Form)) {
      FormDriver::PressKey(VK_F11);
      input->SetModalResult(mrCancel);
    }
  };
  std::wstring text;
  EditString(CenterPos, L"", L"The hint", text);
  EXPECT_EQ(shown, L"The hint");
}

TEST_F(TextInputs, TheMemoShowsACommaSeparatedListOneItemPerLine) {
  struct TCase {
    const char* Name;
    std::wstring Text;
    bool UseCommaText;
    std::vector<std::wstring> Lines;
    std::wstring Edited;  // empty: OK unchanged
    std::wstring After;
  };
  // With UseCommaText the text is read as comma-separated items, with quotes removed and doubled
  // quotes undoubled. On OK the lines are joined back, quoting items that hold a space, comma or
  // quote, and the trailing line break adds no empty item. Without UseCommaText the lines are the
  // text split at CR LF.
  const TCase cases[] = {
      {"quoted item", L"a,\"b c\",d", true, {L"a", L"b c", L"d"}, L"", L"a,\"b c\",d"},
      {"an item with a comma and a quote",
       L"\"x,y\",\"say \"\"hi\"\"\"",
       true,
       {L"x,y", L"say \"hi\""},
       L"",
       L"\"x,y\",\"say \"\"hi\"\"\""},
      {"edited lines", L"a", true, {L"a"}, L"one\r\ntwo words\r\n", L"one,\"two words\""},
      {"plain text", L"first\r\nsecond", false, {L"first", L"second"}, L"", L"first\r\nsecond"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::wstring> lines;
    OnEach<TMemoDialog>([&](TMemoDialog& D) {
      lines = D.Memo.Lines();
      EXPECT_TRUE(D.Memo.Focused());
      // An empty Edited leaves the memo alone, so the text must come back unchanged.
      if (!c.Edited.empty()) FormDriver::SetText(D.Memo, c.Edited);
      FormDriver::Click(D.OKBtn);
    });
    TMemoDialog dialog;
    std::wstring text = c.Text;
    EXPECT_TRUE(dialog.Execute(CenterPos, L"List", L"Items:", text, c.UseCommaText));
    EXPECT_EQ(lines, c.Lines);
    EXPECT_EQ(text, c.After);
  }
  // A long text comes back whole.
  std::wstring longText;
  // 5000 lines, to check that nothing cuts a long text on its way through the memo.
  for (int i = 0; i < 5000; ++i) longText += L"line " + std::to_wstring(i) + L"\r\n";
  OnEach<TMemoDialog>([](TMemoDialog& D) { FormDriver::Click(D.OKBtn); });
  std::wstring edited = longText;
  EXPECT_TRUE(EditMemoText(CenterPos, L"", L"", edited));
  EXPECT_EQ(edited, longText);
  // Cancel leaves the text.
  OnEach<TMemoDialog>([](TMemoDialog& D) {
    FormDriver::SetText(D.Memo, L"changed");
    FormDriver::Click(D.CancelBtn);
  });
  std::wstring text = L"kept";
  EXPECT_FALSE(EditMemoText(CenterPos, L"", L"", text));
  EXPECT_EQ(text, L"kept");
}

TEST_F(TextInputs, AWideMemoLineWidensTheDialogToHalfTheWorkAreaAtMost) {
  for (const size_t length : {size_t{10}, size_t{60}, size_t{2000}}) {
    SCOPED_TRACE(length);
    int width = 0, limit = 0, needed = 0, design = 0;
    OnEach<TMemoDialog>([&](TMemoDialog& D) {
      width = D.ClientWidth();
      design = ScaleToForm(301, D);
      const RECT work = Screen.MonitorFromPoint({D.Left(), D.Top()}).WorkareaRect();
      limit = (work.right - work.left) / 2;
      TFont font;
      font.AssignHandle(D.FontHandle());
      // The wide line needs its text width plus ten percent; a width of 400 pixels, for example,
      // gives 440.
      needed = MulDiv(TextWidthOfFont(std::wstring(length, L'x'), font), 110, 100);
    });
    std::wstring text = L"short\r\n" + std::wstring(length, L'x');
    EditMemoText(CenterPos, L"", L"", text);
    // The dialog takes the needed width but no more than half the work area of its monitor, and
    // never less than its scaled design width of 301.
    EXPECT_EQ(width, std::max(design, std::min(needed, limit)));
  }
}

// --- German and pictures ---------------------------------------------------------------------

TEST_F(TextInputs, WithTheLangSwitchTheDialogsSpeakGerman) {
  // From here the captions come from the German texts.
  test::UseGerman();
  std::vector<std::wstring> texts;
  Application.OnModalShown = [&](TForm& Form) {
    if (auto* input = dynamic_cast<TInputTextDialog*>(&Form)) {
      texts = {input->Caption(), input->CharTabBtn.Caption(), input->OKBtn.Caption(), input->CancelBtn.Caption()};
    } else if (auto* table = dynamic_cast<TCharTableDialog*>(&Form)) {
      texts = {table->Caption(), table->leValue.EditLabel.Caption(), table->OKBtn.Caption()};
    } else if (auto* memo = dynamic_cast<TMemoDialog*>(&Form)) {
      texts = {memo->OKBtn.Caption(), memo->CancelBtn.Caption()};
    }
    Form.SetModalResult(mrCancel);
  };
  std::wstring text;
  // Passing true shows the character table button, so its caption is checked as well.
  InputText(CenterPos, L"", L"", true, text);
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Text bearbeiten", L"Zeichentabelle", L"OK", L"Abbrechen"}));
  SelectCharacter(CenterPos, L"Tahoma");
  EXPECT_EQ(texts, (std::vector<std::wstring>{L"Zeichentabelle", L"Hexadezimalwert:", L"Ausw\u00E4hlen"}));
}

TEST_F(TextInputs, ScreenshotsOfTheFourDialogsInBothStylesAtTwoDpisInEnglishAndGerman) {
  int saved = 0;
  // ForEachLook calls back once per look, with a file name suffix, the DPI and whether German is
  // active.
  test::ForEachLook(L"", [&](const std::wstring& suffix, int dpi, bool german) {
    const auto shoot = [&](const std::wstring& Name) {
      // Name is copied into the hook because the string passed to shoot is a temporary that no
      // longer exists when the dialog shows.
      return [&, Name](TForm& Form) {
        // Counts only the pictures that were actually saved.
        if (test::SettleAndSave(Name + suffix)) ++saved;
        Form.SetModalResult(mrCancel);
      };
    };
    {
      TInputTextDialog dialog;
      dialog.ChangeDpi(dpi);
      dialog.TextFeld.SetItems({L"D:\\Backup\\Documents", L"E:\\Archive"});
      Application.OnModalShown = shoot(L"inputtext");
      std::wstring text = L"D:\\Backup\\Documents";
      dialog.Execute(CenterPos, L"", german ? L"Zielordner:" : L"Destination folder:", true, L"", text);
    }
    {
      TCharTableDialog dialog;
      dialog.ChangeDpi(dpi);
      dialog.GridFontName = L"Tahoma";
      // The table is shown directly rather than through SelectCharacter, so the preset font and
      // focused cell appear in the picture.
      dialog.CharGrid.FocusCell(2, 5);
      Application.OnModalShown = shoot(L"chartable");
      PlaceForm(dialog, CenterPos);
      dialog.ShowModal();
    }
    {
      TInputStringDialog dialog;
      dialog.ChangeDpi(dpi);
      Application.OnModalShown = shoot(L"inputstring");
      std::wstring text = L"*.tmp";
      dialog.Execute(CenterPos, german ? L"Eintrag" : L"Entry", german ? L"Dateimaske:" : L"File mask:", text);
    }
    {
      TMemoDialog dialog;
      dialog.ChangeDpi(dpi);
      Application.OnModalShown = shoot(L"memo");
      std::wstring text = L"*.tmp,*.bak,\"~$*.docx\",Thumbs.db";
      dialog.Execute(CenterPos, german ? L"Ausschl\u00FCsse" : L"Exclusions",
                     german ? L"Dateimasken, eine je Zeile:" : L"File masks, one per line:", text, true);
    }
  });
  // Four dialogs for each of eight looks: two styles, two DPIs and two languages.
  EXPECT_EQ(saved, 32);
}

}  // namespace
