// The profile selection dialog driven from inside its modal loop: which
// profile is preselected, what OK, a double click, Enter, Cancel and Esc
// give back, the display name of the default profile, where the dialog
// opens, its design names, German texts and pictures in both styles at two
// DPIs in both languages.
#include "apps/mail/SelectProfileDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "apps/mail/MailProfiles.h"
#include "tests/support/DialogShots.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "ui/WinUtils.h"

namespace {

// Quotes the text with gtest's printer, so failure messages show it in readable form.
std::string Text(const std::wstring& S) { return testing::PrintToString(S); }

struct TEntry {
  const wchar_t* Key;
  const wchar_t* Folder;  // below C:\Tb\Profiles
  bool Default;
};

// A list as profiles.ini would give it; no folder needs to exist.
TProfileList MakeList(const std::vector<TEntry>& Entries) {
  // Every entry gets a forward-slash path below "Profiles/" and an absolute path below
  // C:\Tb\Profiles from the same folder name, with true for the fourth argument.
  TProfileList list;
  for (const TEntry& e : Entries)
    list.AddProfile(e.Key, std::wstring(L"Profiles/") + e.Folder, std::wstring(L"C:\\Tb\\Profiles\\") + e.Folder, true,
                    e.Default);
  return list;
}

// The usual list: the default profile in the middle.
const std::vector<TEntry> kThree = {{L"work", L"w1.work", false},
                                    {L"default-release", L"d2.default-release", true},
                                    {L"Private", L"p3.private", false}};

// A click on the list's item as a user's (the selection moves, its
// notification comes); with Double a double click after it.
void ClickItem(TListBox& List, int Index, bool Double = false) {
  const RECT rc = List.ItemRect(Index);
  // The point lies 3 pixels inside the item's left edge, at its vertical middle, so it falls on
  // that item and not on a neighbour.
  const LPARAM at = MAKELPARAM(rc.left + 3, (rc.top + rc.bottom) / 2);
  SendMessageW(List.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(List.Handle(), WM_LBUTTONUP, 0, at);
  if (!Double) return;
  // A double click follows the order the system itself sends: down, up, double-click, up.
  SendMessageW(List.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  SendMessageW(List.Handle(), WM_LBUTTONUP, 0, at);
}

class SelectProfileDlg : public test::TDialogTest {
protected:
  void TearDown() override {
    // After each test the global dialog pointer must be back to null, so no test leaves a dialog
    // behind.
    EXPECT_EQ(SelectProfileDialog, nullptr);
    TDialogTest::TearDown();
  }
  // Act runs in the dialog's loop; a dialog it leaves open is closed with
  // mrAbort, so a dialog that fails to close ends the call, not the run.
  static void Drive(std::function<void(TSelectProfileDialog&)> Act) {
    Application.OnModalShown = [Act](TForm& Form) {
      // The cast is to a reference, so a modal form of another class throws std::bad_cast instead
      // of being driven.
      auto& dialog = dynamic_cast<TSelectProfileDialog&>(Form);
      Act(dialog);
      // Clicks and key presses made by Act may leave posted messages; they are handled here,
      // before ModalResult is checked.
      Application.ProcessMessages();
      if (dialog.ModalResult() == mrNone) dialog.SetModalResult(mrAbort);
    };
  }
};

TEST_F(SelectProfileDlg, ThePreselectionAndTheAnswerOfEachWayToCloseTheDialog) {
  using TAct = std::function<void(TSelectProfileDialog&)>;
  const TAct ok = [](TSelectProfileDialog& D) { FormDriver::Click(D.OKBtn); };
  // The button is a pointer to member, so one lambda can click an item and then press either OK or
  // Cancel.
  const auto pick = [](int Index, TLmButton TSelectProfileDialog::*Button) {
    return TAct([Index, Button](TSelectProfileDialog& D) {
      ClickItem(D.lbProfiles, Index);
      FormDriver::Click(D.*Button);
    });
  };
  struct TCase {
    const char* Name;
    std::vector<TEntry> Entries;
    std::wstring Given;
    TAct Act;
    std::vector<std::wstring> Shown;
    int Preselected;
    bool Result;
    std::wstring Out;
  };
  // The default profile's key is shown as "Default user"; the other keys are shown as they are.
  const std::vector<std::wstring> three = {L"work", L"Default user", L"Private"};
  const std::vector<TCase> cases = {
      {"none given: the default profile", kThree, L"", ok, three, 1, true, L"default-release"},
      {"a given profile is preselected", kThree, L"Private", ok, three, 2, true, L"Private"},
      {"given in another case: the key as the list spells it", kThree, L"PRIVATE", ok, three, 2, true, L"Private"},
      {"an unknown one: the first item", kThree, L"gone", ok, three, 0, true, L"work"},
      {"OK gives the key of the item clicked", kThree, L"", pick(2, &TSelectProfileDialog::OKBtn), three, 1, true,
       L"Private"},
      {"the default profile's key, not its shown name", kThree, L"work", pick(1, &TSelectProfileDialog::OKBtn), three,
       0, true, L"default-release"},
      {"a double click acts as OK", kThree, L"", [](TSelectProfileDialog& D) { ClickItem(D.lbProfiles, 0, true); },
       three, 1, true, L"work"},
      {"Enter presses OK", kThree, L"Private", [](TSelectProfileDialog&) { FormDriver::PressKey(VK_RETURN); }, three, 2,
       true, L"Private"},
      {"no item selected: the first", kThree, L"Private",
       [ok](TSelectProfileDialog& D) {
         // With the selection cleared, OK gives the first item's key even though "Private" was
         // preselected.
         D.lbProfiles.SetItemIndex(-1);
         ok(D);
       },
       three, 2, true, L"work"},
      {"Cancel leaves the profile given", kThree, L"work", pick(2, &TSelectProfileDialog::CancelBtn), three, 0, false,
       L"work"},
      {"Cancel leaves an empty profile empty", kThree, L"", pick(0, &TSelectProfileDialog::CancelBtn), three, 1, false,
       L""},
      {"Esc cancels", kThree, L"Private", [](TSelectProfileDialog&) { FormDriver::PressKey(VK_ESCAPE); }, three, 2,
       false, L"Private"},
      // Choosing the default renames it before the names are shown.
      {"a list without default: the one the list chooses, shown as the default user",
       {{L"alpha", L"a1.alpha", false}, {L"beta", L"b2.default-release", false}, {L"gamma", L"c3.gamma", false}},
       L"",
       ok,
       {L"alpha", L"Default user", L"gamma"},
       1,
       true,
       L"beta"},
      // Two items read "Default user": the key decides, not the text.
      {"a profile named like the default's display name",
       {{L"default-release", L"d1.default-release", true}, {L"Default user", L"u2.user", false}},
       L"Default user",
       ok,
       {L"Default user", L"Default user"},
       1,
       true,
       L"Default user"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TProfileList list = MakeList(c.Entries);
    std::vector<std::wstring> shown;
    // -2 tells "the dialog never opened" apart from -1, which means no item selected.
    int preselected = -2;
    Drive([&](TSelectProfileDialog& D) {
      shown = D.lbProfiles.Items();
      preselected = D.lbProfiles.ItemIndex();
      c.Act(D);
    });
    // The profile is passed in and out. Cancel and Esc must leave the given text, even an empty
    // one.
    std::wstring profile = c.Given;
    EXPECT_EQ(SelectProfile(CenterPos, list, profile), c.Result);
    EXPECT_EQ(profile, c.Out) << Text(profile);
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(preselected, c.Preselected);
  }
}

TEST_F(SelectProfileDlg, AnEmptyListShowsNothingAndGivesFalse) {
  // Stays false if the modal hook never runs, which shows that the dialog was never created for an
  // empty list.
  bool opened = false;
  Drive([&](TSelectProfileDialog&) { opened = true; });
  TProfileList list;
  std::wstring profile = L"default-release";
  EXPECT_FALSE(SelectProfile(CenterPos, list, profile));
  EXPECT_FALSE(opened);
  EXPECT_EQ(profile, L"default-release");
}

TEST_F(SelectProfileDlg, ANegativeCoordinateCentresElseThePointInsideTheWorkArea) {
  const RECT wa = Screen.PrimaryMonitor().WorkareaRect();
  const auto centreOf = [](const RECT& R) { return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; };
  // A one-pixel tolerance allows for halving odd widths and heights when the centres are computed.
  const auto closeTo = [](POINT A, POINT B) { return std::abs(A.x - B.x) <= 1 && std::abs(A.y - B.y) <= 1; };
  TForm mainForm(
      {.Caption = L"Main", .ClientWidth = 500, .ClientHeight = 400, .Left = wa.left + 40, .Top = wa.top + 30});
  struct TCase {
    const char* Name;
    bool MainForm;
    POINT At;
    std::function<void(const RECT& Dialog, const RECT& Main)> Check;
  };
  const auto onMain = [&](const RECT& D, const RECT& M) { EXPECT_TRUE(closeTo(centreOf(D), centreOf(M))); };
  const auto onScreen = [&](const RECT& D, const RECT&) { EXPECT_TRUE(closeTo(centreOf(D), centreOf(wa))); };
  // A negative x or y, or both, centres the dialog on the main form, or on the work area when
  // there is none. A point places the dialog's top-left corner there, unless the dialog would then
  // stick out of the work area and is moved back inside.
  const std::vector<TCase> cases = {
      {"both negative: on the main form", true, {-1, -1}, onMain},
      {"x negative alone", true, {-5, wa.top + 300}, onMain},
      {"y negative alone", true, {wa.left + 300, -20}, onMain},
      {"no main form: on the screen", false, {-1, -1}, onScreen},
      {"a point: the top-left corner there",
       true,
       {wa.left + 100, wa.top + 120},
       [&](const RECT& D, const RECT&) {
         EXPECT_EQ(D.left, wa.left + 100);
         EXPECT_EQ(D.top, wa.top + 120);
       }},
      {"near the bottom-right corner: moved inside",
       true,
       {wa.right - 5, wa.bottom - 5},
       [&](const RECT& D, const RECT&) {
         EXPECT_LT(D.left, wa.right - 5);
         EXPECT_LT(D.top, wa.bottom - 5);
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.MainForm) {
      mainForm.Show();
      // The main form is shown and set only for cases that want one, and is cleared again after
      // the call, so the case without a main form really has none.
      Application.SetMainForm(&mainForm);
    }
    RECT dialog{}, main{};
    // The main form's rectangle is read even when the form is hidden; only onMain looks at it.
    GetWindowRect(mainForm.Handle(), &main);
    Drive([&](TSelectProfileDialog& D) {
      GetWindowRect(D.Handle(), &dialog);
      // The dialog closes at once, since only its position on opening is measured.
      D.SetModalResult(mrCancel);
    });
    TProfileList list = MakeList(kThree);
    std::wstring profile;
    SelectProfile(c.At, list, profile);
    Application.SetMainForm(nullptr);
    mainForm.Hide();
    c.Check(dialog, main);
    // Whatever the case, the whole dialog must lie within the work area.
    EXPECT_GE(dialog.left, wa.left);
    EXPECT_GE(dialog.top, wa.top);
    EXPECT_LE(dialog.right, wa.right);
    EXPECT_LE(dialog.bottom, wa.bottom);
  }
}

TEST_F(SelectProfileDlg, EveryControlCarriesItsDesignName) {
  TSelectProfileDialog dialog;
  for (const wchar_t* name : {L"laProfiles", L"lbProfiles", L"OKBtn", L"CancelBtn"}) {
    const TControl* control = dialog.FindChildControl(name);
    ASSERT_NE(control, nullptr) << Text(name);
    // Each control must carry a window property named like its design name on its handle, not just
    // be findable by name.
    EXPECT_NE(GetPropW(control->Handle(), name), nullptr);
  }
}

TEST_F(SelectProfileDlg, TheButtonPicturesAreMadeAtTheFormsDpiAndFollowItsChanges) {
  TSelectProfileDialog dialog;
  // Two SVG pictures, made at the form's DPI from the start.
  EXPECT_EQ(dialog.imlGlyphs.SVGIconItems().Count(), 2);
  EXPECT_EQ(dialog.imlGlyphs.PixelsPerInch(), dialog.PixelsPerInch());
  // 144 first, then back down to 96 and 120, so shrinking is checked as well. The width is 24
  // scaled: 36, 24, then 30.
  for (const int dpi : {144, 96, 120}) {
    SCOPED_TRACE(dpi);
    dialog.ChangeDpi(dpi);
    EXPECT_EQ(dialog.imlGlyphs.Width(), MulDiv(24, dpi, 96));
  }
}

TEST_F(SelectProfileDlg, GermanTexts) {
  test::UseGerman();
  std::vector<std::wstring> shown;
  std::wstring caption, label, ok, cancel;
  // The texts are read while the dialog is open, because the dialog is gone once SelectProfile
  // returns.
  Drive([&](TSelectProfileDialog& D) {
    caption = D.Caption();
    label = D.laProfiles.Caption();
    ok = D.OKBtn.Caption();
    cancel = D.CancelBtn.Caption();
    shown = D.lbProfiles.Items();
    D.SetModalResult(mrCancel);
  });
  TProfileList list = MakeList(kThree);
  std::wstring profile;
  SelectProfile(CenterPos, list, profile);
  EXPECT_EQ(caption, L"Mehrere Profile gefunden");
  EXPECT_EQ(label, L"Thunderbird-Profil ausw\u00E4hlen:");
  EXPECT_EQ(ok, L"OK");
  EXPECT_EQ(cancel, L"Abbrechen");
  // The default profile's display name is translated as well; the other keys stay as they are.
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"work", L"Standardbenutzer", L"Private"}));
}

TEST_F(SelectProfileDlg, ScreenshotsInBothStylesAtTwoDpisInEnglishAndGerman) {
  int saved = 0;
  // The callback runs once for each look, with a file name and a DPI; its third argument is not
  // used here.
  test::ForEachLook(L"selectprofiledlg", [&](const std::wstring& Name, int Dpi, bool) {
    TSelectProfileDialog dialog;
    dialog.ChangeDpi(Dpi);
    Application.OnModalShown = [&](TForm& Form) {
      // Counts only the pictures actually saved, so a look that fails to save lowers the total
      // below the expected count.
      if (test::SettleAndSave(Name)) ++saved;
      Form.SetModalResult(mrCancel);
    };
    TProfileList list = MakeList(kThree);
    std::wstring profile = L"Private";
    // A local dialog is driven through Execute instead of SelectProfile, so the DPI set above
    // stays in force.
    dialog.Execute(CenterPos, list, profile);
  });
  // Two styles at two DPIs in two languages make eight pictures.
  EXPECT_EQ(saved, 8);
}

}  // namespace
