// The launcher's command line, built and read back with tables, and its
// dialog driven from inside its modal loop: groups selected from the line,
// the checks before OK, the screen lock kept while its box is hidden, and
// pictures in both styles, at 96 and 144 dpi, in English and German.
#include "ui/ShortcutDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/BuConsts.h"
#include "platform/Forms.h"
#include "tests/support/DialogShots.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "ui/ShowMessageDlg.h"

namespace {

using TTexts = std::vector<std::wstring>;

// The options of a case (GCC 12 warns wrongly about designated initializers
// that leave out the path).
TLaunchOptions Opt(TLaunchAction Action = laNone, bool Term = false, int ErrActions = 0, bool WriteLog = false,
                   bool LockScreen = false, const std::wstring& IniPath = L"") {
  // The defaults give a case with no action, no terminate, mask 0, no log, no screen lock and no
  // settings path, so a row names only what it changes.
  TLaunchOptions options;
  options.IniPath = IniPath;
  options.WriteLog = WriteLog;
  options.LockScreen = LockScreen;
  options.Action = Action;
  options.Term = Term;
  options.ErrActions = ErrActions;
  return options;
}

// Each row pairs groups and options with the exact line expected. The order is the groups (quoted
// when they hold a blank), /force, /ini, /logmode:1, /lockscreen, the end or suspend switch,
// /term, then /erractions. The rows show /term written only after an /end action (restart, logoff)
// and not after prompt or standby, and no /erractions written for mask 0.
TEST(LaunchOptions, TheLineIsBuiltInItsOrder) {
  struct TCase {
    const char* Name;
    TTexts Groups;
    TLaunchOptions Options;
    std::wstring Line;
  };
  const std::vector<TCase> cases = {
      {"a name with a blank is quoted", {L"Daily", L"My data"}, Opt(), L"Daily \"My data\" /force"},
      {"log and shutdown", {L"Daily"}, Opt(laShutdown, false, 0, true), L"Daily /force /logmode:1 /end:shutdown"},
      {"a settings path with a blank",
       {L"A"},
       Opt(laNone, false, 0, false, false, L"C:\\My Files\\l.ini"),
       L"A /force \"/ini:C:\\My Files\\l.ini\""},
      {"every option",
       {L"A"},
       Opt(laLogoff, true, 12, true, true, L"D:\\s.ini"),
       L"A /force /ini:D:\\s.ini /logmode:1 /lockscreen /end:logoff /term /erractions:12"},
      {"term only after an end action", {L"A"}, Opt(laStandby, true), L"A /force /suspend:standby"},
      {"prompt", {L"A"}, Opt(laPrompt, true), L"A /force /prompt"},
      {"hibernate, mask 0 writes none", {L"A"}, Opt(laHibernate), L"A /force /suspend:hibernate"},
      {"restart", {L"A"}, Opt(laRestart, true), L"A /force /end:restart /term"},
  };
  for (const TCase& c : cases) {
    // SCOPED_TRACE puts the row's name into any failure, since all rows share one test body.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(BuildLaunchCommandLine(c.Groups, c.Options), c.Line);
  }
}

// Switches may be shortened and start with '/' or '-'. "/s:h" reads as hibernate, "/e:r" as
// restart, "/end:poweroff" as shutdown, an unknown end value leaves laNone, and a bare "/"
// prompts. /force is skipped and not taken as a group. "/logmode:0" is off but a non-number turns
// logging on; the later switch wins. "/err:x" gives mask 0.
TEST(LaunchOptions, TheLineIsReadBackWithAbbreviatedSwitches) {
  struct TCase {
    const char* Name;
    std::wstring Line;
    TLaunchAction Action;
    TTexts Groups;
    // Defaulted members let most rows give only a name, the line, the action and the groups.
    int ErrActions = 0;
    bool Term = false, WriteLog = false, LockScreen = false;
    std::wstring IniPath = {};
  };
  const TCase cases[] = {
      {"s with h", L"A /s:h", laHibernate, {L"A"}},
      {"e with r", L"/e:r", laRestart, {}},
      {"end with poweroff", L"/end:poweroff", laShutdown, {}},
      {"end with something else", L"/end:nap", laNone, {}},
      {"suspend with standby", L"-suspend:st", laStandby, {}},
      {"a bare slash prompts", L"/", laPrompt, {}},
      {"force is ignored", L"\"My data\" Daily /force /p", laPrompt, {L"My data", L"Daily"}},
      {"the mask", L"/erractions:12", laNone, {}, 12},
      {"no number is 0", L"/err:x", laNone, {}, 0},
      {"term, log, lock", L"/t /logmode:5 /lock", laNone, {}, 0, true, true, true},
      {"log 0 is off, no number on", L"/logmode:0 /logmode:x", laNone, {}, 0, false, true},
      {"a quoted settings path",
       L"A /force \"/ini:C:\\My Files\\l.ini\" /end:l",
       laLogoff,
       {L"A"},
       0,
       false,
       false,
       false,
       L"C:\\My Files\\l.ini"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Fresh options and groups for each row, so no value read from one row can carry into the
    // next.
    TLaunchOptions options;
    TTexts groups;
    ReadLaunchOptions(c.Line, options, groups);
    EXPECT_EQ(options.Action, c.Action);
    EXPECT_EQ(groups, c.Groups);
    EXPECT_EQ(options.ErrActions, c.ErrActions);
    EXPECT_EQ(options.Term, c.Term);
    EXPECT_EQ(options.WriteLog, c.WriteLog);
    EXPECT_EQ(options.LockScreen, c.LockScreen);
    EXPECT_EQ(options.IniPath, c.IniPath);
  }
  // What is built reads back as it was.
  const TLaunchOptions all = Opt(laShutdown, true, 12, true, true, L"C:\\A B\\x.ini");
  // The round trip compares rebuilt lines rather than fields, so every option and the quoted group
  // must survive building, reading and building again.
  TLaunchOptions back;
  TTexts groups;
  ReadLaunchOptions(BuildLaunchCommandLine({L"My data"}, all), back, groups);
  EXPECT_EQ(BuildLaunchCommandLine(groups, back), BuildLaunchCommandLine({L"My data"}, all));
}

class ShortcutDlg : public test::TDialogTest {
protected:
  // Each modal form shown runs this handler. A message box is answered with Cancel and its text
  // added to Messages. The shortcut dialog gets the test's Action and is then closed with mrAbort
  // if Action left it open.
  void Drive(std::function<void(TShortcutDialog&)> Action) {
    Application.OnModalShown = [this, Action](TForm& Form) {
      if (test::AnswerBox(Form, Messages, mrCancel)) return;
      if (auto* dialog = dynamic_cast<TShortcutDialog*>(&Form)) {
        Action(*dialog);
        test::CloseIfOpen(*dialog, mrAbort);
      }
    };
  }
  TTexts Messages;
};

TEST_F(ShortcutDlg, TheLineFillsTheControlsAndOkBuildsItAgain) {
  TShortcutDialog dialog;
  TTexts selected;
  // lockShown starts true and action at -1, so the later checks fail if the handler never ran.
  bool termEnabled = false, lockShown = true;
  int action = -1;
  Drive([&](TShortcutDialog& D) {
    for (int i = 0; i < D.lbConfigs.ItemCount(); ++i)
      if (D.lbConfigs.Selected(i)) selected.push_back(D.lbConfigs.Item(i));
    action = D.rgAction.ItemIndex();
    termEnabled = D.cbTerm.Enabled();
    lockShown = D.cbLockScreen.Visible();
    FormDriver::Click(D.OKBtn);
  });
  // The line lists "my data" in lower case and "Gone", which is not offered. The result keeps "My
  // data" in the list's spelling, drops "Gone", and puts Daily first, as in the list. "/end:l"
  // reads as logoff.
  std::wstring name = L"Nightly", line = L"\"my data\" Gone Daily /force /lockscreen /end:l /term /erractions:3";
  ASSERT_TRUE(
      dialog.Execute(L"Create Desktop shortcut", L"Name:", false, L"Daily,\"My data\",Weekly", name, line, L""));
  EXPECT_EQ(selected, (TTexts{L"Daily", L"My data"})) << "a group no longer listed is dropped";
  EXPECT_EQ(action, laLogoff);
  EXPECT_TRUE(termEnabled);
  EXPECT_FALSE(lockShown);
  // /lockscreen survives into the rebuilt line although the box that would show it is hidden.
  EXPECT_EQ(line, L"Daily \"My data\" /force /lockscreen /end:logoff /term /erractions:3")
      << "the screen lock read while its box is hidden is kept";
  EXPECT_EQ(name, L"Nightly");
}

// Each row makes OK refuse for a different reason. The message shown and the control given the
// focus tell the user what to mend. Cancel then closes the dialog, so Execute returns false and
// the line is left as passed.
TEST_F(ShortcutDlg, OkIsRefusedWithoutAGroupOrAValidName) {
  struct TCase {
    const char* Name;
    std::wstring ShortcutName, Line;
    std::wstring Message;
    std::wstring Focused;  // the field to mend
  };
  const TCase cases[] = {
      {"no group", L"Nightly", L"/force", L"Please select at least one backup group!", L"lbConfigs"},
      {"no name", L"", L"Daily", L"Please specify a name for this task!", L"edName"},
      {"invalid name", L"a/b", L"Daily", L"\"a/b\" contains invalid characters (* ? < > : \" / \\ |)!", L"edName"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    bool stillOpen = false;
    std::wstring focused;
    Drive([&](TShortcutDialog& D) {
      // What the modal loop asks once OK has set the result; a click on OK
      // has taken the focus.
      D.OKBtn.SetFocus();
      D.SetModalResult(mrOk);
      // CloseQuery is asked directly, as the modal loop asks it after OK sets the result. A false
      // answer means the dialog stays open.
      stillOpen = !D.CloseQuery();
      // FindControl maps the focused window back to its control. If it finds none, focused stays
      // empty and the row fails.
      if (const TControl* control = TControl::FindControl(GetFocus())) focused = control->Name();
      FormDriver::Click(D.CancelBtn);
    });
    TShortcutDialog dialog;
    std::wstring name = c.ShortcutName, line = c.Line;
    EXPECT_FALSE(dialog.Execute(L"Task", L"Name:", true, L"Daily,Weekly", name, line, L"Next"));
    EXPECT_TRUE(stillOpen);
    // Exactly one box for each refused OK.
    EXPECT_EQ(Messages, TTexts{c.Message});
    EXPECT_EQ(line, c.Line) << "Cancel leaves the line";
    EXPECT_EQ(focused, c.Focused);
  }
}

TEST_F(ShortcutDlg, TheTerminateBoxIsOfferedOnlyAfterPromptAndClearedWhenWithdrawn) {
  struct TCase {
    TLaunchAction Action;
    bool Enabled;
  };
  const TCase cases[] = {{laNone, false},  {laPrompt, false},  {laStandby, true}, {laHibernate, true},
                         {laLogoff, true}, {laShutdown, true}, {laRestart, true}};
  // One dialog serves every row. Each row first picks Restart and ticks Terminate, then picks the
  // row's action. None and Prompt disable the box and clear its tick; every other action keeps it
  // enabled and ticked.
  TShortcutDialog dialog;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Action);
    // From an action that offers it, ticked.
    FormDriver::Click(*dialog.rgAction.Buttons(laRestart));
    FormDriver::Tick(dialog.cbTerm, true);
    FormDriver::Click(*dialog.rgAction.Buttons(c.Action));
    EXPECT_EQ(dialog.rgAction.ItemIndex(), c.Action);
    EXPECT_EQ(dialog.cbTerm.Enabled(), c.Enabled);
    EXPECT_EQ(dialog.cbTerm.Checked(), c.Enabled);
  }
}

// The margin scales with the DPI: MulDiv(5, 144, 96) is 7.5, which rounds to 8. The tolerance of 1
// allows for rounding in the layout. The glyph images are 24 pixels wide at 96 dpi and 36 at 144.
TEST_F(ShortcutDlg, TheClientAreaEndsFivePixelsBeyondCancelAtEveryDpi) {
  for (const int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    test::TMonitorDpiScope monitor(dpi);
    TShortcutDialog dialog;
    dialog.ChangeDpi(dpi);
    const int margin = MulDiv(5, dpi, 96);
    EXPECT_NEAR(dialog.ClientWidth(), dialog.CancelBtn.Left() + dialog.CancelBtn.Width() + margin, 1);
    EXPECT_NEAR(dialog.ClientHeight(), dialog.CancelBtn.Top() + dialog.CancelBtn.Height() + margin, 1);
    EXPECT_EQ(dialog.imlGlyphs.Width(), MulDiv(24, dpi, 96)) << "the pictures follow the DPI";
  }
}

TEST_F(ShortcutDlg, Pictures) {
  int saved = 0;
  SettingsFolder = L"C:\\Users\\Backup\\AppData\\Roaming\\Corvane6\\";
  test::ForEachLook(L"shortcut", [&](const std::wstring& Name, int Dpi, bool German) {
    TShortcutDialog dialog;
    dialog.ChangeDpi(Dpi);
    // Once the dialog is up, the picture is saved and the dialog cancelled. saved counts only the
    // pictures actually written.
    Application.OnModalShown = [&](TForm& Form) {
      if (test::SettleAndSave(Name)) ++saved;
      Form.SetModalResult(mrCancel);
    };
    std::wstring name = L"Nightly", line = L"Daily /force /logmode:1 /lockscreen /end:shutdown /term";
    dialog.Execute(German ? L"Desktop-Verknüpfung erstellen" : L"Create Desktop shortcut",
                   German ? L"Name der Verknüpfung:" : L"Name of shortcut:", true, L"Daily,\"My data\",Weekly", name,
                   line, L"");
  });
  // 8 is two styles times two DPIs times two languages.
  EXPECT_EQ(saved, 8);
}

}  // namespace
