// The option selection dialog driven from inside its modal loop: where four
// captions put their buttons, what each way of closing returns with and
// without the check box, the pre-selection, the titles by type, German
// texts, and pictures in both styles at two DPIs in English and German.
#include "archive/SelectDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/BuConsts.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "platform/Forms.h"
#include "tests/support/DialogShots.h"
#include "ui/WinUtils.h"

namespace {

// TearDown requires the global SelectDialog pointer to be null again, so a test fails if
// ChooseButton leaves its dialog behind.
class SelectDlgTest : public test::TDialogTest {
protected:
  void TearDown() override {
    EXPECT_EQ(SelectDialog, nullptr);
    TDialogTest::TearDown();
  }
  // Runs Action on the dialog once it is shown; a dialog left open ends
  // through its close box.
  static void OnShown(std::function<void(TSelectDialog&)> Action) {
    // Each call replaces the previous hook, so every test or loop pass sets its own action before
    // showing the dialog. Modal forms of other types are ignored. ProcessMessages lets clicks and
    // keys from the action take effect before ModalResult is checked. WM_CLOSE ends a dialog the
    // action left open, which would otherwise keep the test inside the modal loop.
    Application.OnModalShown = [Action](TForm& Form) {
      auto* dialog = dynamic_cast<TSelectDialog*>(&Form);
      if (!dialog) return;
      Action(*dialog);
      Application.ProcessMessages();
      if (dialog->ModalResult() == mrNone) SendMessageW(dialog->Handle(), WM_CLOSE, 0, 0);
    };
  }
};

const TButtonArray kFour{L"Overwrite", L"Skip", L"Rename", L"Newer only"};
const TButtonArray kThree{L"Overwrite", L"Skip", L"Rename"};

// Each button's bounds are stored in a RECT as left, top, width and height, so "right" holds the
// width. Five buttons are expected: the four captions and the cancel button. The first three fill
// one row, and the fourth caption and cancel form a second row under columns two and three.
TEST_F(SelectDlgTest, FourCaptionsGiveTwoRowsWithTheCancelButtonInTheThirdColumn) {
  std::vector<RECT> bounds;
  bool optionVisible = false, optionFirst = false;
  OnShown([&](TSelectDialog& D) {
    for (int i = 0; i < D.ButtonCount(); ++i)
      bounds.push_back({D.Button(i).Left(), D.Button(i).Top(), D.Button(i).Width(), D.Button(i).Height()});
    optionVisible = D.cbOption.Visible();
    // The option above the buttons comes before them in the tab order.
    optionFirst = true;
    // Walks the earlier siblings of the check box; for child windows this order is the tab order,
    // so finding any button there means a button is reached first.
    for (HWND w = GetWindow(D.cbOption.Handle(), GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
      for (int i = 0; i < D.ButtonCount(); ++i) optionFirst = optionFirst && w != D.Button(i).Handle();
  });
  ChooseButton(L"Restore", L"The file exists.", mtConfirmation, 0, kFour, L"Apply to all");
  ASSERT_EQ(bounds.size(), 5u) << "four captions and the cancel button";
  EXPECT_TRUE(optionVisible);
  EXPECT_TRUE(optionFirst) << "the option comes before the buttons in the tab order";
  const LONG col1 = bounds[0].left, col2 = bounds[1].left, col3 = bounds[2].left;
  EXPECT_LT(col1, col2);
  EXPECT_LT(col2, col3);
  EXPECT_EQ(bounds[0].top, bounds[2].top);
  EXPECT_EQ(bounds[3].left, col2) << "the fourth caption";
  EXPECT_EQ(bounds[4].left, col3) << "the cancel button";
  EXPECT_EQ(bounds[3].top, bounds[4].top);
  EXPECT_GT(bounds[3].top, bounds[0].top);
  // Because of the storage above, this checks the button width.
  EXPECT_EQ(bounds[0].right, 105) << "the design width at 96 dpi";
}

// A caption button returns its index, and a ticked box adds 256, so the fourth caption gives 3 +
// 256. The cancel button, Esc and the close box give -1 even with the box ticked. Without
// captions, Esc gives 0 and the one button with a ticked box gives 256. In PreSelection the low
// bits pick the default button and 0x100 ticks the box. An index past the captions, or -1, selects
// cancel.
TEST_F(SelectDlgTest, EachWayOfClosingGivesItsResultAndATickedBoxAdds256) {
  const auto click = [](int Index) { return [Index](TSelectDialog& D) { FormDriver::Click(D.Button(Index)); }; };
  const auto key = [](WORD Key) { return [Key](TSelectDialog&) { FormDriver::PressKey(Key); }; };
  const auto tickAnd = [](std::function<void(TSelectDialog&)> Then) {
    return [Then](TSelectDialog& D) {
      FormDriver::Tick(D.cbOption, true);
      Then(D);
    };
  };
  const auto closeBox = [](TSelectDialog& D) { SendMessageW(D.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); };
  struct TCase {
    const char* Name;
    TButtonArray Captions;
    std::wstring Option;
    int PreSelection;
    std::function<void(TSelectDialog&)> Action;
    int Expected;
  };
  const std::vector<TCase> cases = {
      {"a caption button", kFour, L"Apply to all", 0, click(1), 1},
      {"a caption button, the box ticked", kFour, L"Apply to all", 0, tickAnd(click(3)), 3 + 256},
      {"the cancel button, the box ticked", kFour, L"Apply to all", 0, tickAnd(click(4)), -1},
      {"Esc", kFour, L"Apply to all", 0, key(VK_ESCAPE), -1},
      {"the close box", kFour, L"Apply to all", 0, closeBox, -1},
      {"Esc without captions", {}, L"", 0, key(VK_ESCAPE), 0},
      {"the only button without captions, the box ticked", {}, L"Apply to all", 0, tickAnd(click(0)), 256},
      {"Enter on the first button", kThree, L"", 0, key(VK_RETURN), 0},
      {"0x102 pre-selects the third button and the box", kThree, L"Apply to all", 0x102, key(VK_RETURN), 2 + 256},
      {"5 with three captions: the cancel button", kThree, L"Apply to all", 5, key(VK_RETURN), -1},
      {"-1: the cancel button", kThree, L"", -1, key(VK_RETURN), -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The hook holds one action, so it is set anew for each case.
    OnShown(c.Action);
    EXPECT_EQ(ChooseButton(L"Restore", L"The file exists.", mtConfirmation, 0, c.Captions, c.Option, 0, c.PreSelection),
              c.Expected);
  }
}

// A pre-selection of 0x002 focuses the third button with the box unticked, and 0x100 focuses the
// first with it ticked. An out-of-range index or -1 focuses the cancel button, the last one.
TEST_F(SelectDlgTest, ThePreSelectionFocusesItsButtonAndTicksTheBox) {
  struct TCase {
    int PreSelection;
    int Focused;  // -1: the cancel button
    bool Ticked;
  };
  for (const TCase& c : {TCase{0x102, 2, true}, TCase{0x002, 2, false}, TCase{5, -1, false}, TCase{0x100, 0, true},
                         TCase{-1, -1, false}}) {
    SCOPED_TRACE(c.PreSelection);
    HWND focus = nullptr, expected = nullptr;
    bool ticked = false;
    OnShown([&](TSelectDialog& D) {
      focus = GetFocus();
      expected = D.Button(c.Focused < 0 ? D.ButtonCount() - 1 : c.Focused).Handle();
      ticked = D.cbOption.Checked();
    });
    ChooseButton(L"Restore", L"The file exists.", mtConfirmation, 0, kThree, L"Apply to all", 0, c.PreSelection);
    EXPECT_EQ(focus, expected);
    EXPECT_EQ(ticked, c.Ticked);
  }
}

// TReaderOn sets the global flag for this test only; its destructor restores the saved value even
// when an assertion ends the test early.
TEST_F(SelectDlgTest, WithAScreenReaderTheMessageIsReadFirst) {
  struct TReaderOn {
    bool Saved = ScreenReaderActive;
    TReaderOn() { ScreenReaderActive = true; }
    ~TReaderOn() { ScreenReaderActive = Saved; }
  } reader;
  bool messageFocused = false, tabStop = false;
  OnShown([&](TSelectDialog& D) {
    tabStop = D.stCaption.TabStop();
    messageFocused = D.stCaption.Focused();
  });
  ChooseButton(L"Restore", L"The file exists.", mtConfirmation, 0, kThree, L"Apply to all", 0, 2);
  EXPECT_TRUE(tabStop);
  EXPECT_TRUE(messageFocused) << "no button is focused for the reader; the message comes first";
}

// mtCustom gets neither a title nor an icon. In the second part, the bold message label must be
// exactly five quarters of the plain width in integer arithmetic, at the same height.
TEST_F(SelectDlgTest, TheTitleFollowsTheTypeAndABoldMessageWidensTheDialog) {
  struct TCase {
    TMsgDlgType Type;
    std::wstring Title;
    bool Icon;
  };
  for (const TCase& c : {TCase{mtError, L"Error", true}, TCase{mtWarning, L"Warning", true},
                         TCase{mtInformation, L"Information", true}, TCase{mtConfirmation, L"Confirm", true},
                         TCase{mtCustom, L"", false}}) {
    SCOPED_TRACE(c.Type);
    std::wstring title;
    bool icon = false;
    OnShown([&](TSelectDialog& D) {
      title = D.Caption();
      icon = D.imgIcon.Visible();
    });
    ChooseButton(L"", L"Text", c.Type, 0, kThree, L"");
    EXPECT_EQ(title, c.Title);
    EXPECT_EQ(icon, c.Icon);
  }

  // A long message of two lines: a quarter wider in bold, two lines high.
  const std::wstring message =
      L"The file \"C:\\Users\\Public\\Documents\\Quarterly report of the whole year.docx\" exists.\r\nReplace it?";
  int widths[2] = {}, heights[2] = {};
  for (const TFontStyles style : {TFontStyles{0}, TFontStyles{fsBold}}) {
    OnShown([&](TSelectDialog& D) {
      widths[style != 0] = D.stCaption.Width();
      heights[style != 0] = D.stCaption.Height();
    });
    ChooseButton(L"Restore", message, mtConfirmation, style, kThree, L"");
  }
  EXPECT_EQ(widths[1], widths[0] * 5 / 4);
  EXPECT_EQ(heights[0], heights[1]);
  // 11 * 12 / 10 is 13 in integer arithmetic, so the label must be 36 pixels high.
  EXPECT_EQ(heights[0], 2 * (11 * 12 / 10) + 10) << "two lines of the 8-point form font and the margin";
}

TEST_F(SelectDlgTest, WithTheLangSwitchTheDialogSpeaksGerman) {
  test::UseGerman();
  std::wstring title, cancel;
  OnShown([&](TSelectDialog& D) {
    title = D.Caption();
    cancel = D.Button(D.ButtonCount() - 1).Caption();
  });
  ChooseButton(L"", L"Text", mtError, 0, kThree, L"");
  // Switches back to the default language before the checks, so later tests do not run in German.
  UseLanguage(L"");
  EXPECT_EQ(title, L"Fehler");
  EXPECT_EQ(cancel, L"Abbrechen");
}

// Runs the dialog directly with Execute after ChangeDpi instead of through ChooseButton; 0x100
// pre-selects the first button and ticks the box. ForEachLook calls the lambda once for each
// combination of style, DPI and language, which is where the expected eight comes from.
TEST_F(SelectDlgTest, ScreenshotsInBothStylesAtTwoDpisInEnglishAndGerman) {
  int saved = 0;
  test::ForEachLook(L"selectdlg", [&](const std::wstring& Name, int Dpi, bool German) {
    TSelectDialog dialog;
    dialog.ChangeDpi(Dpi);
    OnShown([&](TSelectDialog&) {
      if (test::SettleAndSave(Name)) ++saved;
    });
    const TButtonArray captions = German ? TButtonArray{L"\u00DCberschreiben", L"\u00DCberspringen", L"Umbenennen",
                                                        L"Nur neuere"}
                                         : kFour;
    dialog.Execute(CenterPos, German ? L"Wiederherstellen" : L"Restore",
                   German ? L"Die Datei \"Bericht.docx\" existiert bereits.\r\nWas soll geschehen?"
                          : L"The file \"report.docx\" exists already.\r\nWhat shall be done?",
                   mtConfirmation, 0, captions, German ? L"F\u00FCr alle \u00FCbernehmen" : L"Apply to all", 0, 0x100,
                   L"");
  });
  // Only the saves that SettleAndSave reported as done are counted.
  EXPECT_EQ(saved, 8);
}

}  // namespace
