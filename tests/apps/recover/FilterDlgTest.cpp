// The filter dialog driven from inside its modal loop: what OK writes into
// the filter, a refused text keeping the dialog open (and Cancel after it
// leaving the filter as it was), the controls following the choices, AND
// and OR, the expressions edited as a lower-cased list, the history, the
// design names, German texts, and pictures in both styles at two DPIs in
// both languages.
#include "apps/recover/FilterDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ExtCtrls.h"
#include "tests/support/DialogShots.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestSupport.h"
#include "ui/SelectFromListDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

// Turns a wide string into a printable quoted text for trace and failure messages.
std::string Shown(const std::wstring& S) { return testing::PrintToString(S); }

// Drives the dialog: First runs when it is shown; every message box is
// recorded and closed, and Then runs in the dialog's loop after each box.
class FilterDlg : public test::TDialogTest {
protected:
  // Each modal form goes first to AnswerBox, which records and closes message boxes and then runs
  // the follow-up. The filter dialog runs First, and pending messages are processed so clicks take
  // effect. If the form is still open and no follow-up is waiting, it is aborted so that Execute
  // cannot hang.
  void Drive(std::function<void(TFilterDialog&)> First, std::function<void()> AThen = nullptr) {
    FollowUp.Then = std::move(AThen);
    Messages.clear();
    Application.OnModalShown = [this, First](TForm& Form) {
      if (test::AnswerBox(Form, Messages, mrOk, FollowUp)) return;
      if (auto* dialog = dynamic_cast<TFilterDialog*>(&Form)) {
        First(*dialog);
        Application.ProcessMessages();
      }
      if (Form.ModalResult() == mrNone && !FollowUp.Then) Form.SetModalResult(mrAbort);
    };
  }
  // ShowRegular decides whether the box for regular expressions is shown. The flag after it is
  // always true here.
  bool Run(TTextFilter& Filter, bool ShowRegular = true) {
    return Dialog.Execute(CenterPos, L"File filter", L"Restore", ShowRegular, true, Filter);
  }
  TFilterDialog Dialog;
  std::vector<std::wstring> Messages;
  test::TFollowUp FollowUp;
};

// The member pointer picks the radio button to click. The box and the text are set only while
// their controls are enabled, since All disables them.
TEST_F(FilterDlg, OkWritesModeKindAndTextIntoTheFilter) {
  struct TCase {
    const char* Name;
    TFilterMode StartMode;
    std::wstring StartText;
    TRadioButton TFilterDialog::*Button;
    bool Regular;  // ticks the box for regular expressions
    bool ShowRegular;
    std::wstring Text;  // typed into the combo box (null: left)
    TFilterMode Mode;
    bool IsRegular;
    std::wstring Stored;
  };
  // "doc" has no extension and is stored as "doc.*". An empty mask text becomes "*.*". With the
  // box hidden the filter stays a mask filter even though the case asks for a tick. All keeps the
  // previous text but switches the filter off.
  const TCase cases[] = {
      {"include masks", fmOff, L"", &TFilterDialog::IncMaskBtn, false, true, L"*.txt|*.doc", fmInclude, false,
       L"*.txt|*.doc"},
      {"a mask without extension is widened", fmOff, L"", &TFilterDialog::IncMaskBtn, false, true, L"doc", fmInclude,
       false, L"doc.*"},
      {"an empty text takes everything", fmInclude, L"*.txt", &TFilterDialog::ExcMaskBtn, false, true, L"", fmExclude,
       false, L"*.*"},
      {"exclude by a regular expression", fmOff, L"", &TFilterDialog::ExcMaskBtn, true, true, L"\\.tmp$", fmExclude,
       true, L"\\.tmp$"},
      {"a hidden box gives masks", fmOff, L"", &TFilterDialog::IncMaskBtn, true, false, L"*.log", fmInclude, false,
       L"*.log"},
      {"All keeps the text and turns the filter off", fmInclude, L"*.txt", &TFilterDialog::NoMaskBtn, false, true, L"",
       fmOff, false, L"*.txt"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTextFilter filter(true, true);
    filter.SetMode(c.StartMode);
    filter.SetFilter(c.StartText);
    std::wstring top;
    Drive([&](TFilterDialog& D) {
      FormDriver::Click(D.*(c.Button));
      if (D.RegExpCB.Enabled()) FormDriver::Tick(D.RegExpCB, c.Regular);
      if (D.cbFilter.Enabled()) FormDriver::SetText(D.cbFilter, c.Text);
      FormDriver::Click(D.OKBtn);
    });
    EXPECT_TRUE(Run(filter, c.ShowRegular));
    EXPECT_EQ(filter.Mode(), c.Mode);
    EXPECT_EQ(filter.Regular(), c.IsRegular);
    EXPECT_EQ(filter.Filter(), c.Stored);
    // The history is checked only when the filter ends up on, since All stores no new text.
    if (c.Mode != fmOff) {
      EXPECT_EQ(Dialog.cbFilter.Item(0), c.Stored) << "the stored text heads the history";
    }
    EXPECT_TRUE(Messages.empty());
  }

  // Cancel changes nothing.
  TTextFilter filter(true, true);
  // The dialog switches to exclude and types a new text, yet Cancel must leave mode and text as
  // they were.
  filter.SetMode(fmInclude);
  filter.SetFilter(L"*.txt");
  Drive([](TFilterDialog& D) {
    FormDriver::Click(D.ExcMaskBtn);
    FormDriver::SetText(D.cbFilter, L"*.doc");
    FormDriver::Click(D.CancelBtn);
  });
  EXPECT_FALSE(Run(filter));
  EXPECT_EQ(filter.Mode(), fmInclude);
  EXPECT_EQ(filter.Filter(), L"*.txt");
}

TEST_F(FilterDlg, ARefusedTextKeepsTheDialogOpenWithAnErrorAndCancelThenLeavesTheFilterAsItWas) {
  struct TCase {
    bool Regular;
    std::wstring Bad, Good, Message;
  };
  // Each kind of filter has its own text that is refused, a good replacement, and an error with
  // its own example.
  const TCase cases[] = {
      {false, L"*.txt|[abc", L"*.txt", L"Invalid filter mask!\r\nShould resemble * or [ab]*"},
      {true, L"(abc", L"abc", L"Invalid filter mask!\r\nShould resemble \\D or A+[bc]."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Shown(c.Bad));
    // Each refused text is run twice. Once a good text and OK are given from inside the loop after
    // the error box, and once Cancel is pressed there instead.
    for (const bool fix : {true, false}) {
      SCOPED_TRACE(fix ? "then a good text and OK" : "then Cancel");
      TTextFilter filter(true, true);
      filter.SetMode(fmExclude);
      filter.SetFilter(L"*.tmp");
      bool stillOpen = false;
      Drive(
          [&](TFilterDialog& D) {
            FormDriver::Click(D.IncMaskBtn);
            FormDriver::Tick(D.RegExpCB, c.Regular);
            FormDriver::SetText(D.cbFilter, c.Bad);
            FormDriver::Click(D.OKBtn);
          },
          [&] {
            // Read after the error box closes; it shows that OK with a bad text did not close the
            // dialog.
            stillOpen = Dialog.Visible();
            if (fix) {
              FormDriver::SetText(Dialog.cbFilter, c.Good);
              FormDriver::Click(Dialog.OKBtn);
            } else {
              FormDriver::Click(Dialog.CancelBtn);
            }
          });
      EXPECT_EQ(Run(filter), fix);
      EXPECT_TRUE(stillOpen);
      EXPECT_EQ(Messages, std::vector<std::wstring>{c.Message});
      EXPECT_EQ(filter.Mode(), fix ? fmInclude : fmExclude);
      EXPECT_EQ(filter.Regular(), fix && c.Regular);
      EXPECT_EQ(filter.Filter(), fix ? c.Good : L"*.tmp");
      // After Cancel the original exclude filter on "*.tmp" still works: a.tmp is refused and
      // a.txt passes.
      if (!fix) {
        EXPECT_FALSE(filter.MatchesFilter(L"a.tmp"));
        EXPECT_TRUE(filter.MatchesFilter(L"a.txt"));
      }
    }
  }
}

TEST_F(FilterDlg, TheControlsFollowTheChoices) {
  TTextFilter filter(true, true);
  filter.SetMode(fmInclude);
  filter.SetFilter(L"*.txt");
  Drive([&](TFilterDialog& D) {
    EXPECT_TRUE(D.IncMaskBtn.Checked());
    // A filter that is on starts with its text focused.
    EXPECT_TRUE(D.cbFilter.Focused()) << "a filter that is on has its text focused";
    EXPECT_EQ(D.cbFilter.Text(), L"*.txt");

    FormDriver::Click(D.NoMaskBtn);
    EXPECT_FALSE(D.RegExpCB.Enabled());
    EXPECT_FALSE(D.cbFilter.Enabled());
    EXPECT_FALSE(D.lbMask.Enabled());
    // All shows "*" in the disabled text box.
    EXPECT_EQ(D.cbFilter.Text(), L"*");

    FormDriver::Click(D.ExcMaskBtn);
    EXPECT_TRUE(D.RegExpCB.Enabled());
    EXPECT_TRUE(D.cbFilter.Enabled());
    EXPECT_TRUE(D.lbMask.Enabled());
    EXPECT_TRUE(D.cbFilter.Focused());

    // Regular expressions have no list and no AND; the text that takes
    // everything changes with the kind.
    FormDriver::Tick(D.RegExpCB, true);
    EXPECT_FALSE(D.btnEditMask.Enabled());
    EXPECT_FALSE(D.rgEval.Visible());
    EXPECT_EQ(D.cbFilter.Text(), L".");
    FormDriver::Tick(D.RegExpCB, false);
    EXPECT_TRUE(D.btnEditMask.Enabled());
    EXPECT_TRUE(D.rgEval.Visible());
    EXPECT_EQ(D.cbFilter.Text(), L"*");

    // All clears the box for regular expressions.
    FormDriver::Tick(D.RegExpCB, true);
    FormDriver::Click(D.NoMaskBtn);
    // Choosing All unticks the box for regular expressions as well.
    EXPECT_FALSE(D.RegExpCB.Checked());

    // F11 reads the focused control's hint.
    FormDriver::Click(D.IncMaskBtn);
    // The hint appears as a message box, which Drive records; the dialog is then cancelled by
    // hand.
    FormDriver::PressKey(VK_F11);
    D.SetModalResult(mrCancel);
  });
  Run(filter);
  EXPECT_EQ(Messages, std::vector<std::wstring>{L"Filter expressions:"});

  // The caller's texts and choices of what to show.
  Drive([](TFilterDialog& D) {
    EXPECT_EQ(D.Caption(), L"File filter");
    EXPECT_EQ(D.gbFilter.Caption(), L"Restore");
    EXPECT_FALSE(D.RegExpCB.Visible());
    EXPECT_FALSE(D.btnEditMask.Visible());
    D.SetModalResult(mrCancel);
  });
  // Called directly with both flags false, which hides both the box for regular expressions and
  // the edit button.
  Dialog.Execute(CenterPos, L"File filter", L"Restore", false, false, filter);
}

// A leading "+" selects AND. The text is shown with its masks widened ("a*" becomes "a*.*"), and
// switching the evaluation removes or restores the plus.
TEST_F(FilterDlg, AndOrPutsAndTakesTheLeadingPlus) {
  TTextFilter filter(true, true);
  filter.SetMode(fmInclude);
  filter.SetFilter(L"+*.txt|!a*");
  Drive([](TFilterDialog& D) {
    EXPECT_EQ(D.rgEval.ItemIndex(), 1) << "a list with a plus is evaluated by AND";
    EXPECT_EQ(D.cbFilter.Text(), L"+*.txt|!a*.*");
    D.rgEval.SetItemIndex(0);
    EXPECT_EQ(D.cbFilter.Text(), L"*.txt|!a*.*");
    D.rgEval.SetItemIndex(1);
    EXPECT_EQ(D.cbFilter.Text(), L"+*.txt|!a*.*");

    // An item chosen from the history sets the evaluation by its plus.
    D.cbFilter.SetItems({L"+*.doc|*.pdf", L"*.log"});
    // Selecting an item and sending CBN_SELCHANGE as the combo box would, so that the dialog
    // reacts to a choice from the history.
    SendMessageW(D.cbFilter.Handle(), CB_SETCURSEL, 1, 0);
    SendMessageW(D.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(D.cbFilter.Handle()), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(D.cbFilter.Handle()));
    EXPECT_EQ(D.rgEval.ItemIndex(), 0);
    EXPECT_EQ(D.cbFilter.Text(), L"*.log");
    SendMessageW(D.cbFilter.Handle(), CB_SETCURSEL, 0, 0);
    SendMessageW(D.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(D.cbFilter.Handle()), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(D.cbFilter.Handle()));
    EXPECT_EQ(D.rgEval.ItemIndex(), 1);
    EXPECT_EQ(D.cbFilter.Text(), L"+*.doc|*.pdf");
    FormDriver::Click(D.OKBtn);
  });
  EXPECT_TRUE(Run(filter));
  EXPECT_EQ(filter.Filter(), L"+*.doc|*.pdf");
  // Under AND a name must match both "*.doc" and "*.pdf", so a.doc does not pass.
  EXPECT_FALSE(filter.MatchesFilter(L"a.doc"));
}

// The list dialog shows the text split at "|", without the plus and in its original case. Only the
// text that comes back is lower-cased, with the plus put back under AND. An empty text gives a
// single empty item.
TEST_F(FilterDlg, EditExpressionsShowsTheMasksAsALowerCasedList) {
  struct TCase {
    int Eval;
    std::wstring Text, Result;
  };
  const TCase cases[] = {
      {0, L"*.TXT|*.Doc", L"*.txt|*.doc"},
      {1, L"+*.TXT|!A*", L"+*.txt|!a*"},
      {0, L"", L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Shown(c.Text));
    TTextFilter filter(true, true);
    filter.SetMode(fmInclude);
    std::vector<std::wstring> listed;
    std::wstring title, desc, result;
    Application.OnModalShown = [&](TForm& Form) {
      if (auto* list = dynamic_cast<TSelectFromListDialog*>(&Form)) {
        listed = list->lbxStringList.Items();
        title = list->Caption();
        desc = list->lbDesc.Caption();
        FormDriver::Click(list->OKBtn);
      } else if (auto* d = dynamic_cast<TFilterDialog*>(&Form)) {
        d->rgEval.SetItemIndex(c.Eval);
        FormDriver::SetText(d->cbFilter, c.Text);
        FormDriver::Click(d->btnEditMask);
        // Read after the list dialog has been closed with OK.
        result = d->cbFilter.Text();
        d->SetModalResult(mrCancel);
      }
    };
    Run(filter);
    std::vector<std::wstring> expected;
    // Builds the expected items: drop a leading "+", then split at each "|".
    for (std::wstring rest = c.Text.substr(c.Text.starts_with(L"+") ? 1 : 0);;) {
      const size_t bar = rest.find(L'|');
      expected.push_back(rest.substr(0, bar));
      if (bar == std::wstring::npos) break;
      rest.erase(0, bar + 1);
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(title, L"Filter expressions:");
    EXPECT_EQ(desc, L"File filter:");
    EXPECT_EQ(result, c.Result);
  }
}

// Three calls store "*.txt", "report" (widened to "report.*") and "*.txt" again. The repeated text
// appears once, at the top of the saved history, which ends in "*".
TEST_F(FilterDlg, TheHistoryIsKeptWhereLoadFromIniSays) {
  const std::wstring ini = test::OutputFile(L"history.ini");
  DeleteFileW(ini.c_str());
  // The program's filter lives on from one call to the next; each call
  // starts with its text on top.
  TTextFilter filter(true, true);
  for (const std::wstring text : {L"*.txt", L"report", L"*.txt"}) {
    TFilterDialog dialog;
    dialog.LoadFromIni(ini, L"FileFilter");
    Application.OnModalShown = [&](TForm& Form) {
      auto& d = dynamic_cast<TFilterDialog&>(Form);
      FormDriver::Click(d.IncMaskBtn);
      FormDriver::SetText(d.cbFilter, text);
      FormDriver::Click(d.OKBtn);
    };
    EXPECT_TRUE(dialog.Execute(CenterPos, L"", L"", true, true, filter));
  }
  TFilterDialog dialog;
  dialog.LoadFromIni(ini, L"FileFilter");
  EXPECT_EQ(dialog.cbFilter.Items(), (std::vector<std::wstring>{L"*.txt", L"report.*", L"*"}));
  // The combo box stays editable, so a new text can be typed as well as chosen.
  EXPECT_EQ(dialog.cbFilter.Style(), csDropDown);

  // Without a place the history stays in the dialog.
  TFilterDialog other;
  // With an empty path nothing is loaded, and the history starts empty.
  other.LoadFromIni(L"", L"FileFilter");
  EXPECT_EQ(other.cbFilter.ItemCount(), 0);
}

TEST_F(FilterDlg, EveryControlCarriesItsDesignName) {
  const std::vector<std::pair<const wchar_t*, TControl*>> names = {
      {L"gbFilter", &Dialog.gbFilter},     {L"NoMaskBtn", &Dialog.NoMaskBtn},     {L"IncMaskBtn", &Dialog.IncMaskBtn},
      {L"ExcMaskBtn", &Dialog.ExcMaskBtn}, {L"lbMask", &Dialog.lbMask},           {L"cbFilter", &Dialog.cbFilter},
      {L"rgEval", &Dialog.rgEval},         {L"btnEditMask", &Dialog.btnEditMask}, {L"RegExpCB", &Dialog.RegExpCB},
      {L"OKBtn", &Dialog.OKBtn},           {L"CancelBtn", &Dialog.CancelBtn},
  };
  for (const auto& [name, control] : names) {
    // Each control is found by its design name and also carries a window property of that name on
    // its handle.
    EXPECT_EQ(Dialog.FindChildControl(name), control) << Shown(name);
    EXPECT_NE(GetPropW(control->Handle(), name), nullptr) << Shown(name);
  }
}

TEST_F(FilterDlg, GermanTexts) {
  // Switched before the dialog is built so its texts are created in German.
  test::UseGerman();
  TFilterDialog dialog;
  std::vector<std::wstring> texts;
  TTextFilter filter(true, true);
  Drive(
      [&](TFilterDialog& D) {
        texts = {D.NoMaskBtn.Caption(), D.IncMaskBtn.Caption(), D.ExcMaskBtn.Caption(), D.lbMask.Caption(),
                 D.rgEval.Caption(),    D.rgEval.Items()[0],    D.rgEval.Items()[1],    D.btnEditMask.Caption(),
                 D.RegExpCB.Caption(),  D.OKBtn.Caption(),      D.CancelBtn.Caption()};
        FormDriver::Click(D.IncMaskBtn);
        // "[a" is refused, so the German error box appears; the follow-up then cancels the dialog.
        FormDriver::SetText(D.cbFilter, L"[a");
        FormDriver::Click(D.OKBtn);
      },
      [&] { FormDriver::Click(dialog.CancelBtn); });
  dialog.Execute(CenterPos, L"", L"", true, true, filter);
  EXPECT_EQ(texts,
            (std::vector<std::wstring>{L"Alle", L"Alle passenden", L"Alle nicht passenden", L"Filterausdr\u00FCcke:",
                                       L"Mehrere Ausdr\u00FCcke verkn\u00FCpfen durch", L"ODER-Verkn\u00FCpfung",
                                       L"UND-Verkn\u00FCpfung", L"Ausdr\u00FCcke bearbeiten",
                                       L"Regul\u00E4re Ausdr\u00FCcke verwenden", L"OK", L"Abbrechen"}));
  EXPECT_EQ(Messages,
            std::vector<std::wstring>{L"Ung\u00FCltige Filtermaske!\r\nSie sollte etwa so aussehen: * oder [ab]*"});
  TFilterDialog fresh;
  // A dialog never executed keeps its German default caption.
  EXPECT_EQ(fresh.Caption(), L"Textfilter");
}

TEST_F(FilterDlg, ScreenshotsInBothStylesAtTwoDpisInEnglishAndGerman) {
  int saved = 0;
  // The callback runs once for each combination of two styles, two DPIs and two languages.
  test::ForEachLook(L"filterdlg", [&](const std::wstring& Name, int Dpi, bool German) {
    TFilterDialog dialog;
    dialog.ChangeDpi(Dpi);
    dialog.cbFilter.SetItems({L"*.docx|*.xlsx", L"+*.txt|!~*"});
    TTextFilter filter(true, true);
    filter.SetMode(fmInclude);
    filter.SetFilter(L"*.jpg|*.png|*.gif");
    Application.OnModalShown = [&](TForm& Form) {
      if (test::SettleAndSave(Name)) ++saved;
      Form.SetModalResult(mrCancel);
    };
    dialog.Execute(CenterPos, German ? L"Dateifilter" : L"File filter",
                   German ? L"Wiederherzustellende Dateien" : L"Files to restore", true, true, filter);
  });
  // Eight pictures, one per combination, and only saves that succeed are counted.
  EXPECT_EQ(saved, 8);
}

}  // namespace
