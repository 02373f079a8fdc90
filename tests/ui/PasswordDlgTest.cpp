// The password dialogs driven from inside their modal loops: Skip, Cancel
// and OK, the key length in and out, paste, a password the ANSI code page
// cannot hold, the repeat field's checks and their messages, the quality
// bar below the minimum length, the clear-text switch, the prompt's size,
// and pictures of both dialogs in both styles at two DPIs in both languages.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Clipbrd.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "tests/support/DialogShots.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "ui/NewPwdDlg.h"
#include "ui/PwdDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

// Drives the dialog: First runs when it is shown; every message box is
// recorded and closed, and Then runs in the dialog's loop after each box.
class PasswordDlgTest : public test::TDialogTest {
protected:
  // Every test must end with both PasswordDialog and NewPwdDialog back at null. A dialog that is
  // still registered after its entry function returned fails here, before the base class tears
  // down.
  void TearDown() override {
    EXPECT_EQ(PasswordDialog, nullptr);
    EXPECT_EQ(NewPwdDialog, nullptr);
    TDialogTest::TearDown();
  }
  // Installs the modal hook and resets the state for one run. Then goes into FollowUp, and
  // Messages is cleared before the hook is set, so each run records only its own boxes. The hook
  // first offers every shown form to test::AnswerBox, which answers boxes with mrOk. Only a form
  // it does not take, which is the password dialog itself, reaches First. First is captured by
  // value, so a temporary lambda passed here outlives the call.
  void Drive(std::function<void(TForm&)> First, std::function<void()> AThen = nullptr) {
    FollowUp.Then = std::move(AThen);
    Messages.clear();
    Application.OnModalShown = [this, First](TForm& Form) {
      if (test::AnswerBox(Form, Messages, mrOk, FollowUp)) return;
      First(Form);
    };
  }
  // Texts of the message boxes AnswerBox closed during the current run, in the order they
  // appeared.
  std::vector<std::wstring> Messages;
  // Carries Then to AnswerBox so that it runs in the dialog's loop after each box is closed.
  test::TFollowUp FollowUp;
};

// The reference dynamic_cast throws std::bad_cast when the shown form is of the other dialog
// class, so driving the wrong dialog surfaces as an exception.
TPasswordDialog& Pwd(TForm& Form) { return dynamic_cast<TPasswordDialog&>(Form); }
TNewPwdDialog& NewPwd(TForm& Form) { return dynamic_cast<TNewPwdDialog&>(Form); }

TEST_F(PasswordDlgTest, SkipCancelAndOkAnswerWithTheirResults) {
  struct TCase {
    const char* Name;
    std::function<void(TPasswordDialog&)> Answer;
    TModalResult Result;
    std::string Password;
  };
  // Skip answers mrYes, and Cancel and Esc answer mrCancel; all three leave the caller's "kept"
  // untouched. Only OK replaces it with the typed text.
  const TCase cases[] = {
      {"Skip", [](TPasswordDialog& D) { FormDriver::Click(D.btnSkip); }, mrYes, "kept"},
      {"Cancel", [](TPasswordDialog& D) { FormDriver::Click(D.CancelBtn); }, mrCancel, "kept"},
      {"Esc", [](TPasswordDialog&) { FormDriver::PressKey(VK_ESCAPE); }, mrCancel, "kept"},
      {"OK",
       [](TPasswordDialog& D) {
         // The typed ä comes back as the single byte 0xE4, its code-page 1252 value, so this case
         // also covers the conversion to ANSI.
         FormDriver::Type(D.edtPwd, L"s3cret \u00E4");
         FormDriver::PressKey(VK_RETURN);
       },
       mrOk, "s3cret \xE4"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each flag starts at the opposite of what the test expects, so a First that never runs fails
    // all three checks.
    bool skipShown = false, encShown = true, emptied = false;
    Drive([&](TForm& F) {
      skipShown = Pwd(F).btnSkip.Visible();
      encShown = Pwd(F).gbEncrypt.Visible();
      // The edit must start empty even though the caller's string holds "kept": InputPassword does
      // not prefill the field.
      emptied = Pwd(F).edtPwd.Text().empty();
      c.Answer(Pwd(F));
    });
    std::string password = "kept";
    // With the third argument true, the Skip button is shown and the encryption group is hidden.
    EXPECT_EQ(InputPassword(L"Restore", L"Password of \"a.zip\":", true, password), c.Result);
    EXPECT_EQ(password, c.Password);
    EXPECT_TRUE(skipShown);
    EXPECT_FALSE(encShown);
    EXPECT_TRUE(emptied);
  }
}

TEST_F(PasswordDlgTest, TheKeyLengthStartsFromEncModeAndComesBackOnOk) {
  struct TCase {
    int In;
    const char* Click;  // a radio button to choose, or none
    int Out;
  };
  // In and Out pair the starting mode with the mode expected back. With no click, 3 and 1 come
  // back as they were, while 2 comes back as 0. Clicking 128 yields 1 and clicking auto yields 0,
  // whatever the start.
  for (const TCase& c :
       {TCase{3, nullptr, 3}, TCase{2, nullptr, 0}, TCase{1, nullptr, 1}, TCase{0, "128", 1}, TCase{3, "auto", 0}}) {
    SCOPED_TRACE(testing::Message() << c.In << " " << (c.Click ? c.Click : ""));
    Drive([&](TForm& F) {
      TPasswordDialog& d = Pwd(F);
      // This is the reverse of the first test: with encryption asked for, the key-length group
      // shows and Skip is hidden.
      EXPECT_TRUE(d.gbEncrypt.Visible());
      EXPECT_FALSE(d.btnSkip.Visible());
      if (c.Click) FormDriver::Click(std::string(c.Click) == "128" ? d.rbEnc128 : d.rbEncAuto);
      FormDriver::Type(d.edtPwd, L"pw");
      FormDriver::Click(d.OKBtn);
    });
    std::wstring password;
    int mode = c.In;
    EXPECT_EQ(InputPasswordEx(DefaultPos, L"Encrypt", L"Password:", false, true, password, mode), mrOk);
    EXPECT_EQ(mode, c.Out);
    EXPECT_EQ(password, L"pw");
  }
  // Cancel leaves both as they were.
  Drive([](TForm& F) { FormDriver::Click(Pwd(F).CancelBtn); });
  std::wstring password = L"old";
  int mode = 3;
  EXPECT_EQ(InputPasswordEx(DefaultPos, L"Encrypt", L"Password:", false, true, password, mode), mrCancel);
  EXPECT_EQ(password, L"old");
  EXPECT_EQ(mode, 3);
}

// An in-memory clipboard, so the paste never touches the system clipboard. HasFormat reports
// Unicode text only while Text is non-empty, so an empty Text looks like an empty clipboard.
class TClipboardText : public TClipboard {
public:
  std::wstring Text;
  std::wstring AsText() override { return Text; }
  void SetAsText(const std::wstring& Value) override { Text = Value; }
  bool HasFormat(UINT Format) override { return Format == CF_UNICODETEXT && !Text.empty(); }
};

TEST_F(PasswordDlgTest, PasteReplacesTheEntry) {
  TClipboardText clip;
  clip.Text = L"from clipboard";
  // SetClipboard hands back the clipboard it replaces; it is put back once the dialog has
  // returned.
  TClipboard* previous = SetClipboard(&clip);
  Drive([](TForm& F) {
    FormDriver::Type(Pwd(F).edtPwd, L"typed");
    // The result holds only the clipboard text, so the paste replaces "typed" rather than adding
    // to it.
    FormDriver::Click(Pwd(F).bbPaste);
    FormDriver::Click(Pwd(F).OKBtn);
  });
  std::wstring password;
  EXPECT_TRUE(InputPasswordStr(DefaultPos, L"Mail", L"Password:", password));
  SetClipboard(previous);
  EXPECT_EQ(password, L"from clipboard");
}

TEST_F(PasswordDlgTest, APasswordTheAnsiCodePageCannotHoldIsRefusedAndTheDialogStaysOpen) {
  // The byte values expected below are code-page 1252 values, so any other ANSI code page stops
  // the test here.
  ASSERT_EQ(GetACP(), 1252u) << "the test prefix runs with code page 1252";
  std::string ansi = "unchanged";
  // Ω has no 1252 byte, so the conversion fails and leaves the output string as it was.
  EXPECT_FALSE(PasswordToAnsi(L"a\u03A9", ansi));
  EXPECT_EQ(ansi, "unchanged");
  // ä becomes 0xE4 and € becomes 0x80 in code page 1252, so both convert.
  EXPECT_TRUE(PasswordToAnsi(L"\u00E4\u20AC", ansi));
  EXPECT_EQ(ansi, "\xE4\x80");

  TPasswordDialog* shown = nullptr;
  // First types the unconvertible text and presses OK, and a box is shown. Then runs after that
  // box: it finds the dialog still open, puts "ab" in, and presses OK again. The result is
  // therefore "ab", after exactly one message.
  Drive(
      [&](TForm& F) {
        shown = &Pwd(F);
        FormDriver::Type(shown->edtPwd, L"a\u03A9");
        FormDriver::Click(shown->OKBtn);
      },
      [&] {
        EXPECT_TRUE(shown->Visible()) << "still open";
        shown->edtPwd.SetText(L"ab");
        FormDriver::Click(shown->OKBtn);
      });
  std::string password = "kept";
  EXPECT_EQ(InputPassword(L"Restore", L"Password:", false, password), mrOk);
  EXPECT_EQ(password, "ab");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0], L"The password holds characters that cannot be used here. Please use other characters.");

  // The new-password dialog refuses it too.
  TNewPwdDialog* shownNew = nullptr;
  // Drive has cleared Messages, so the single message checked at the end belongs to this run. Then
  // cancels, so the caller's string stays "kept".
  Drive(
      [&](TForm& F) {
        shownNew = &NewPwd(F);
        FormDriver::Type(shownNew->edtPwd, L"\u03A9\u03A9\u03A9");
        FormDriver::Click(shownNew->OKBtn);
      },
      [&] { FormDriver::Click(shownNew->CancelBtn); });
  std::string newPassword = "kept";
  EXPECT_FALSE(InputPasswordNoConfirm(DefaultPos, L"Mail", newPassword));
  EXPECT_EQ(newPassword, "kept");
  EXPECT_EQ(Messages.size(), 1u);
}

TEST_F(PasswordDlgTest, TheRepeatFieldMustMatchAndTheMinimumLengthHolds) {
  const std::wstring tooShort = L"Minimum length of password is 8 characters", noMatch = L"Passwords do not match!";
  struct TCase {
    std::wstring Password, Repeated;
    std::vector<std::wstring> Messages;
    bool Ok;
    const wchar_t* FocusedAfter;  // "pwd", "rep" or none
  };
  // The cases pin the order of the checks. "abc"/"xyz" reports only the minimum length, so the
  // length is checked before the match. An empty password with an empty repeat is accepted in
  // spite of the minimum of 8. A short password puts the focus back on the first field, and a
  // mismatch on the repeat field.
  const TCase cases[] = {
      {L"abc", L"abc", {tooShort}, false, L"pwd"},   {L"abcdefgh", L"abcdefgx", {noMatch}, false, L"rep"},
      {L"abc", L"xyz", {tooShort}, false, L"pwd"},   {L"", L"", {}, true, nullptr},
      {L"abcdefgh", L"abcdefgh", {}, true, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Password + L"/" + c.Repeated));
    TNewPwdDialog* shown = nullptr;
    // Starts true because Then runs only after a box; the accepted cases show no box and never
    // reach the focus check.
    bool focusedRight = true;
    Drive(
        [&](TForm& F) {
          shown = &NewPwd(F);
          EXPECT_TRUE(shown->edtRepPwd.TabStop());
          FormDriver::Type(shown->edtPwd, c.Password);
          FormDriver::Type(shown->edtRepPwd, c.Repeated);
          FormDriver::Click(shown->OKBtn);
        },
        [&] {
          const std::wstring which = c.FocusedAfter ? c.FocusedAfter : L"";
          // Only failing cases get here, and each of them names "pwd" or "rep". A null
          // FocusedAfter would compare an empty string and check the repeat field.
          focusedRight = which == L"pwd" ? shown->edtPwd.Focused() : shown->edtRepPwd.Focused();
          FormDriver::Click(shown->CancelBtn);
        });
    std::string password = "kept";
    EXPECT_EQ(InputNewPassword(DefaultPos, L"New password", password, true, false, 8), c.Ok);
    EXPECT_EQ(Messages, c.Messages);
    EXPECT_TRUE(focusedRight);
    // Builds the narrow string one wchar_t per char; this holds only because every password in the
    // table is ASCII.
    EXPECT_EQ(password, c.Ok ? std::string(c.Password.begin(), c.Password.end()) : "kept");
  }
}

TEST_F(PasswordDlgTest, TheBarShowsNothingBelowTheMinimumAndTheSwitchShowsThePassword) {
  std::vector<int> strengths;
  std::vector<wchar_t> passwordChars;
  bool confirmShown = true;
  Drive([&](TForm& F) {
    TNewPwdDialog& d = NewPwd(F);
    confirmShown = d.edtRepPwd.TabStop();
    EXPECT_TRUE(d.btnShow.Visible());
    // Execute prefills the first field with the caller's password, here 7 characters.
    EXPECT_EQ(d.edtPwd.Text(), L"Shown1!");
    strengths.push_back(d.Strength());
    d.edtPwd.SetText(L"Tr0ub4dor&3-xyz");
    // Lets the text change be handled before Strength is read again.
    Application.ProcessMessages();
    strengths.push_back(d.Strength());
    // Before any toggle, the first field masks with '*'.
    passwordChars.push_back(d.edtPwd.PasswordChar());
    for (int i = 0; i < 2; ++i) {
      // Real mouse-down and mouse-up messages are posted to the show button and pumped, twice. The
      // repeat field then reads '\0' (clear text) after the first toggle and '*' after the second.
      PostMessageW(d.btnShow.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
      PostMessageW(d.btnShow.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
      Application.ProcessMessages();
      passwordChars.push_back(d.edtRepPwd.PasswordChar());
    }
    FormDriver::Click(d.OKBtn);
  });
  std::wstring password = L"Shown1!";
  TNewPwdDialog dialog;
  EXPECT_TRUE(dialog.Execute(DefaultPos, L"Mail", password, false, true, 8));
  EXPECT_FALSE(confirmShown) << "without Confirm the repeat field is out of the tab order";
  ASSERT_EQ(strengths.size(), 2u);
  // "Shown1!" has 7 characters against a minimum of 8, so the bar shows 0, however strong the
  // characters are.
  EXPECT_EQ(strengths[0], 0) << "7 characters, 8 at least";
  EXPECT_GT(strengths[1], 0);
  EXPECT_EQ(passwordChars, (std::vector<wchar_t>{L'*', L'\0', L'*'}));
  EXPECT_EQ(password, L"Tr0ub4dor&3-xyz");
}

TEST_F(PasswordDlgTest, F11ShowsTheFocusedFieldsHint) {
  TPasswordDialog* shown = nullptr;
  Drive(
      [&](TForm& F) {
        shown = &Pwd(F);
        shown->edtPwd.SetFocus();
        // F11 shows the focused control's hint as a message box. Then cancels after it, and
        // Messages holds just that hint.
        FormDriver::PressKey(VK_F11);
      },
      [&] { FormDriver::Click(shown->CancelBtn); });
  std::string password;
  EXPECT_EQ(InputPassword(L"Restore", L"Password:", false, password), mrCancel);
  EXPECT_EQ(Messages, std::vector<std::wstring>{L"Password"});
}

TEST_F(PasswordDlgTest, ATwoLinePromptIsOneLineAndTheGapTaller) {
  int heights[2] = {};
  for (const int lines : {1, 2}) {
    Drive([&](TForm& F) {
      // pnTop's height is recorded for a one-line and a two-line prompt. The two-line prompt
      // differs only by its CRLF and an extra first line.
      heights[lines - 1] = Pwd(F).pnTop.Height();
      FormDriver::Click(Pwd(F).CancelBtn);
    });
    std::string password;
    InputPassword(L"Restore", lines == 1 ? L"Password:" : L"Archive \"a.zip\"\r\nPassword:", false, password);
  }
  // The probe dialog is created only to read the font the dialog uses.
  TPasswordDialog probe;
  TFont font;
  font.AssignHandle(probe.FontHandle());
  // The taller panel must differ by exactly one text line plus 2 pixels. abs is needed because a
  // font height can be negative, which is the Windows character-height convention.
  EXPECT_EQ(heights[1] - heights[0], std::abs(font.Height()) + 2);
}

TEST_F(PasswordDlgTest, ScreenshotsOfBothDialogs) {
  int saved = 0;
  test::ForEachLook(L"pwddlg", [&](const std::wstring& Name, int Dpi, bool German) {
    TPasswordDialog dialog;
    // The DPI is changed before Execute, so the dialog is laid out at that DPI when it opens.
    dialog.ChangeDpi(Dpi);
    Drive([&](TForm& F) {
      FormDriver::Type(Pwd(F).edtPwd, L"secret");
      // The picture is taken after typing, so the edit shows its mask characters. Only saves that
      // succeed are counted.
      if (test::SettleAndSave(Name)) ++saved;
      FormDriver::Click(Pwd(F).CancelBtn);
    });
    std::wstring password;
    int mode = 3;
    dialog.Execute(CenterPos, German ? L"Wiederherstellen" : L"Restore",
                   German ? L"Kennwort f\u00FCr \"Sicherung.zip\":" : L"Password of \"backup.zip\":", true, true,
                   password, mode);
  });
  test::ForEachLook(L"newpwddlg", [&](const std::wstring& Name, int Dpi, bool German) {
    TNewPwdDialog dialog;
    dialog.ChangeDpi(Dpi);
    Drive([&](TForm& F) {
      FormDriver::Type(NewPwd(F).edtPwd, L"Tr0ub4dor&3");
      FormDriver::Type(NewPwd(F).edtRepPwd, L"Tr0ub4dor&3");
      if (test::SettleAndSave(Name)) ++saved;
      FormDriver::Click(NewPwd(F).CancelBtn);
    });
    std::wstring password = L"Tr0ub4dor";
    dialog.Execute(CenterPos, German ? L"Neues Kennwort" : L"New password", password, true, true, 8);
  });
  // 16 pictures are expected in total, summed over the two ForEachLook runs.
  EXPECT_EQ(saved, 16);
}

}  // namespace
