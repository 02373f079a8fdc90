// The time-comparison dialog driven from inside its modal loop: the short
// form without compare modes and its height, the full form with and without
// the modes by size, values in and out, OK and Cancel, a tolerance out of
// range refused at OK, placement above a point, the design names, German
// texts and pictures of both forms in both styles at two DPIs in both
// languages.
#include "apps/recover/TimeCompareDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/DialogShots.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

// One Dialog object serves all the cases of a test. Each Execute call is driven through
// Application.OnModalShown, set by Drive beforehand, and Messages holds the text of each message
// box shown over the dialog.
class TimeCompareDlg : public test::TDialogTest {
protected:
  // First runs when the dialog is shown; every message box is recorded and
  // closed, and Then runs in the dialog's loop after it.
  void Drive(std::function<void(TTimeCompareDialog&)> First, std::function<void()> AThen = nullptr) {
    // The follow-up is stored before the handler is set, so a box shown by First can hand control
    // on to it.
    FollowUp.Then = std::move(AThen);
    // Cleared on every Drive so that each case is checked only against its own boxes.
    Messages.clear();
    // First is captured by value because Drive returns before Execute shows the dialog and calls
    // the handler.
    Application.OnModalShown = [this, First](TForm& Form) {
      // Every modal form comes through here, message boxes included. Boxes are answered by
      // AnswerBox first, so the dynamic_cast, which throws std::bad_cast on any other form, only
      // sees the dialog.
      if (test::AnswerBox(Form, Messages, mrOk, FollowUp)) return;
      First(dynamic_cast<TTimeCompareDialog&>(Form));
    };
  }
  TTimeCompareDialog Dialog;
  std::vector<std::wstring> Messages;
  test::TFollowUp FollowUp;
};

TEST_F(TimeCompareDlg, TheShortFormHidesTheModesAndIsOnlyAsHighAsTolerancePlusButtons) {
  struct TCase {
    const char* Name;
    int Diff;
    bool Dst;
    std::function<void(TTimeCompareDialog&)> Act;
    bool Result;
    int DiffOut;
    bool DstOut;
    int Shown;  // the tolerance shown at start
  };
  const auto ok = [](TTimeCompareDialog& D) { FormDriver::Click(D.OKBtn); };
  // The tolerance shown is kept within 1 to 7200. A stored 0 starts at 1 and 100000 at 7200, and a
  // step down from 7200 gives 7199. On Cancel both values stay as passed in (10 and true), even
  // though the edit was changed to 99.
  const std::vector<TCase> cases = {
      {"OK gives the values back", 2, false, ok, true, 2, false, 2},
      {"changed values", 5, true,
       [](TTimeCompareDialog& D) {
         FormDriver::SetText(D.reTimeDiff, L"3600");
         FormDriver::Tick(D.cbDstIgnore, false);
         FormDriver::Click(D.OKBtn);
       },
       true, 3600, false, 5},
      {"the spin control steps", 7200, false,
       [](TTimeCompareDialog& D) {
         D.udTimeDiff.StepDown();
         FormDriver::Tick(D.cbDstIgnore, true);
         FormDriver::PressKey(VK_RETURN);
       },
       true, 7199, true, 7200},
      {"Cancel keeps them", 10, true,
       [](TTimeCompareDialog& D) {
         FormDriver::SetText(D.reTimeDiff, L"99");
         FormDriver::Click(D.CancelBtn);
       },
       false, 10, true, 10},
      {"a stored tolerance out of range starts within it", 0, false, ok, true, 1, false, 1},
      {"and at the other end", 100000, false, ok, true, 7200, false, 7200},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The starting values are ones no case expects, so a handler that never ran fails the checks
    // instead of passing them.
    int shown = -1, height = -1, expectedHeight = 0;
    bool modes = true;
    Drive([&](TTimeCompareDialog& D) {
      // Read before Act runs, so this is the tolerance the dialog started with, not the one typed
      // in.
      shown = static_cast<int>(D.reTimeDiff.Value());
      modes = D.pnTop.Visible();
      height = D.ClientHeight();
      // The short form hides pnTop, so its client area is just the center and bottom panels.
      expectedHeight = D.pnCenter.Height() + D.pnBottom.Height();
      c.Act(D);
    });
    int diff = c.Diff;
    bool dst = c.Dst;
    EXPECT_EQ(Dialog.Execute(CenterPos, diff, dst), c.Result);
    EXPECT_EQ(diff, c.DiffOut);
    EXPECT_EQ(dst, c.DstOut);
    EXPECT_EQ(shown, c.Shown);
    EXPECT_FALSE(modes);
    EXPECT_EQ(height, expectedHeight);
    EXPECT_TRUE(Messages.empty());
  }
}

TEST_F(TimeCompareDlg, TheFullFormShowsTheModesWithOrWithoutTheOnesBySize) {
  struct TCase {
    const char* Name;
    bool IsBackup, NoSzComp;
    int ModeIn;
    TRadioButton TTimeCompareDialog::*Choose;  // null: the mode stays
    bool Result;
    int ModeOut;
  };
  const TCase cases[] = {
      {"all four modes, the one given is checked", true, false, 2, nullptr, true, 2},
      {"an unknown mode is the newer one", true, false, 9, nullptr, true, 0},
      {"another mode chosen", true, false, 0, &TTimeCompareDialog::rbSizeOnly, true, 3},
      {"without the modes by size", true, true, 1, &TTimeCompareDialog::rbNewer, true, 0},
      {"Cancel keeps the mode", true, false, 1, &TTimeCompareDialog::rbTimeSize, false, 1},
      {"not for a backup: the mode becomes the newer one, even on Cancel", false, false, 3, nullptr, false, 0},
  };
  for (const int dpi : {96, 144}) {
    Dialog.ChangeDpi(dpi);
    for (const TCase& c : cases) {
      SCOPED_TRACE(testing::Message() << c.Name << " at " << dpi << " dpi");
      bool top = false, sizeModes = false;
      int checked = -1, height = -1, expected = -1;
      Drive([&](TTimeCompareDialog& D) {
        top = D.pnTop.Visible();
        sizeModes = D.rbTimeSize.Visible() && D.rbSizeOnly.Visible();
        const TRadioButton* buttons[] = {&D.rbNewer, &D.rbExact, &D.rbTimeSize, &D.rbSizeOnly};
        for (int i = 0; i < 4; ++i)
          if (buttons[i]->Checked()) checked = i;
        height = D.ClientHeight();
        // A backup adds the modes panel: 130 pixels at 96 dpi, scaled with MulDiv, minus 42 when
        // the size modes are hidden. At 144 dpi that is 195 − 63 = 132 extra.
        expected = D.pnCenter.Height() + D.pnBottom.Height() +
                   (c.IsBackup ? MulDiv(130, dpi, 96) - (c.NoSzComp ? MulDiv(42, dpi, 96) : 0) : 0);
        // The pointer to member picks the radio button on the dialog instance the handler was
        // given.
        if (c.Choose) FormDriver::Click(D.*(c.Choose));
        FormDriver::Click(c.Result ? D.OKBtn : D.CancelBtn);
      });
      int mode = c.ModeIn, diff = 2;
      bool dst = false;
      EXPECT_EQ(Dialog.Execute(CenterPos, false, c.IsBackup, c.NoSzComp, mode, diff, dst), c.Result);
      EXPECT_EQ(mode, c.ModeOut);
      EXPECT_EQ(top, c.IsBackup);
      if (c.IsBackup) {
        EXPECT_EQ(sizeModes, !c.NoSzComp);
        // The mode given in is checked when it is 0 to 3 (button order newer, exact, time and
        // size, size only); any other value checks the newer one.
        EXPECT_EQ(checked, c.ModeIn >= 0 && c.ModeIn <= 3 ? c.ModeIn : 0);
      }
      // A tolerance of one pixel allows for rounding when sizes are scaled to the DPI.
      EXPECT_NEAR(height, expected, 1);
    }
  }
}

// The range edit reports through the application's error message.
TEST_F(TimeCompareDlg, ATolerancesOutOfRangeIsRefusedAtOk) {
  std::vector<std::wstring> reported;
  bool stillOpen = false;
  Drive(
      [this](TTimeCompareDialog& D) {
        FormDriver::SetText(D.reTimeDiff, L"0");
        FormDriver::Click(D.OKBtn);
        FollowUp.Start();
      },
      [&] {
        // Visible still being true shows that the OK with 0 did not close the dialog.
        stillOpen = Dialog.Visible();
        // The swap takes the recorded error texts out of Errors, so only what the refused OK
        // reported is compared.
        reported.swap(Errors);
        FormDriver::SetText(Dialog.reTimeDiff, L"30");
        FormDriver::Click(Dialog.OKBtn);
      });
  int diff = 2;
  bool dst = false;
  EXPECT_TRUE(Dialog.Execute(CenterPos, diff, dst));
  EXPECT_TRUE(stillOpen);
  // Only the second, valid value reaches the caller.
  EXPECT_EQ(diff, 30);
  EXPECT_EQ(reported, std::vector<std::wstring>{L"Range check error (1 .. 7200)"});
}

TEST_F(TimeCompareDlg, AboveAPointTheDialogEndsThereAndF11ReadsTheHint) {
  const RECT work = Screen.PrimaryMonitor().WorkareaRect();
  // A point inside the primary work area with 500 pixels above it, enough for the dialog to fit
  // there.
  const POINT at{work.left + 200, work.top + 500};
  RECT placed{};
  Drive([&](TTimeCompareDialog& D) {
    GetWindowRect(D.Handle(), &placed);
    // With focus on the tolerance edit, F11 shows its hint in a message box, which is recorded in
    // Messages (checked at 405).
    D.reTimeDiff.SetFocus();
    FormDriver::PressKey(VK_F11);
    D.SetModalResult(mrCancel);
  });
  int mode = 0, diff = 2;
  bool dst = false;
  Dialog.Execute(at, true, true, false, mode, diff, dst);
  EXPECT_EQ(placed.left, at.x);
  EXPECT_EQ(placed.bottom, at.y);
  EXPECT_EQ(Messages, std::vector<std::wstring>{L"Number of seconds"});
}

TEST_F(TimeCompareDlg, EveryControlCarriesItsDesignName) {
  for (const wchar_t* name :
       {L"pnTop", L"gbMode", L"rbNewer", L"rbExact", L"rbTimeSize", L"rbSizeOnly", L"pnCenter", L"gbTime", L"Label5",
        L"reTimeDiff", L"udTimeDiff", L"cbDstIgnore", L"pnBottom", L"OKBtn", L"CancelBtn"}) {
    // Each control is found by its design name and also carries a window property under that same
    // name.
    const TControl* control = Dialog.FindChildControl(name);
    ASSERT_NE(control, nullptr) << testing::PrintToString(std::wstring(name));
    EXPECT_NE(GetPropW(control->Handle(), name), nullptr);
  }
}

TEST_F(TimeCompareDlg, GermanTexts) {
  // A new dialog is built after the switch to German instead of using Dialog, which the fixture
  // built before the switch.
  test::UseGerman();
  TTimeCompareDialog dialog;
  EXPECT_EQ(dialog.Caption(), L"Einstellungen f\u00FCr den Dateivergleich");
  EXPECT_EQ(dialog.gbMode.Caption(), L"Vergleichsmodus");
  EXPECT_EQ(dialog.gbTime.Caption(), L"Zeitstempelvergleich");
  EXPECT_EQ(dialog.Label5.Caption(), L"Toleranz beim Zeitvergleich in s:");
  EXPECT_EQ(dialog.cbDstIgnore.Caption(), L"1 Stunde Unterschied durch Sommer-/Winterzeit ignorieren");
  EXPECT_EQ(dialog.CancelBtn.Caption(), L"Abbrechen");
  EXPECT_EQ(dialog.reTimeDiff.Hint(), L"Anzahl der Sekunden");
}

TEST_F(TimeCompareDlg, ScreenshotsOfBothFormsInBothStylesAtTwoDpisInEnglishAndGerman) {
  int saved = 0;
  test::ForEachLook(L"", [&](const std::wstring& Look, int Dpi, bool) {
    for (const bool backup : {false, true}) {
      TTimeCompareDialog dialog;
      dialog.ChangeDpi(Dpi);
      Application.OnModalShown = [&](TForm& Form) {
        // A shot counts only when SettleAndSave reports it saved. Two forms for each of the eight
        // looks (two styles, two DPIs, two languages) give the 16 checked at 445.
        if (test::SettleAndSave((backup ? L"timecomparedlg-backup" : L"timecomparedlg") + Look)) ++saved;
        // Cancelling ends Execute, so the loop can go on to the next form.
        Form.SetModalResult(mrCancel);
      };
      int mode = 1, diff = 2;
      bool dst = true;
      dialog.Execute(CenterPos, false, backup, false, mode, diff, dst);
    }
  });
  EXPECT_EQ(saved, 16);
}

}  // namespace
