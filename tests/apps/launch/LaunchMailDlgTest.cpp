// CorvaneLaunch's mail settings dialog driven from inside its modal loop: OK
// gives the record back, Cancel leaves it; the checks of OK; the port
// following the TLS mode; the recipient list and its comma list with
// quotes; passwords the stored form cannot keep refused at entry; the
// histories in the engine settings file when the dialog goes, read back by
// the next one; pictures in both styles at two DPIs in both languages. The
// dialogs the mail dialog opens are answered by script.
#include "apps/launch/LaunchMailDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ExtCtrls.h"
#include "platform/MemIniFile.h"
#include "tests/support/DialogShots.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestSupport.h"
#include "ui/InpText.h"
#include "ui/NewPwdDlg.h"
#include "ui/ShowMessageDlg.h"

namespace {

// The one character the password box shows for each character of a hidden password; the tests
// compare against kCircle[0] repeated by the password's length, e.g. six for "geheim".
const std::wstring kCircle = L"\x25CF";

// A record with every field set.
TLaunchMailData FullData() {
  // Every field is set, so a control the dialog leaves unfilled or a field OK fails to write back
  // shows up in a comparison; Port 587 with stRequired is also what the port tests expect to
  // survive a Cancel.
  TLaunchMailData data;
  data.SMTP = L"smtp.example.org";
  data.Username = L"backup";
  data.Password = L"geheim";
  data.Sender = L"CorvaneLaunch";
  data.ReplyTo = L"admin@example.org";
  // The quoted piece holds one recipient with a blank in its name; the list box shows it without
  // the quotes as its second entry, and OK joins it back with them.
  data.Recipients = L"a@example.org,\"John Doe <j@example.org>\"";
  data.Subject = L"CorvaneLaunch error report";
  data.Port = 587;
  data.SecureMode = stRequired;
  data.WriteLog = true;
  data.Enabled = true;
  return data;
}

// Drives the dialog: First runs when it is shown; the boxes and dialogs it
// opens are answered from the queues (a message box is recorded and
// answered with ConfirmAnswer; an input dialog takes the next text, Cancel
// when none is left; the password dialog likewise), and Then runs in the
// dialog's loop after a message box that the dialog's own loop showed.
class LaunchMailDlg : public test::TDialogTest {
protected:
  // Each test starts without the engine settings file, so histories left by an earlier run cannot
  // appear in the combo boxes or be counted.
  void SetUp() override {
    TDialogTest::SetUp();
    IniName = test::OutputFile(L"Corvane.ini");
    std::filesystem::remove(std::filesystem::path(IniName));
    // Not while a dialog the mail dialog opened is still up.
    FollowUp.Ready = [this] { return !Current || IsWindowEnabled(Current->Handle()); };
  }

  // One handler serves every modal form shown during Execute. The message box, input and password
  // answers are tried first, so the boxes the mail dialog opens are answered by script and only
  // the mail dialog itself reaches First.
  void Drive(std::function<void(TLaunchMailDialog&)> First, std::function<void()> AThen = nullptr) {
    FollowUp.Then = std::move(AThen);
    Application.OnModalShown = [this, First](TForm& Form) {
      if (test::AnswerBox(Form, Messages, ConfirmAnswer, FollowUp)) return;
      if (test::AnswerInput(Form, InputTitles, InputStart, Inputs)) return;
      if (test::AnswerPassword(Form, PasswordTitles, Passwords)) return;
      if (auto* dialog = dynamic_cast<TLaunchMailDialog*>(&Form)) {
        Current = dialog;
        First(*dialog);
        // Lets the clicks made by First take effect before the modal result is looked at.
        Application.ProcessMessages();
        // If First closed nothing and no follow-up waits, the dialog is aborted so Execute returns
        // instead of blocking; with a Then set, it stays open for the follow-up to run after the
        // message box.
        if (Form.ModalResult() == mrNone && !FollowUp.Then) Form.SetModalResult(mrAbort);
        return;
      }
      // Any other form is closed at once, and its caption makes Run fail the test.
      Form.SetModalResult(mrCancel);  // nothing else is expected here
      Unexpected.push_back(Form.Caption());
    };
  }

  // Execute gives true for OK and false for Cancel, as the tests show. Current is cleared so the
  // Ready check no longer touches a dialog whose loop has ended.
  bool Run(TLaunchMailDialog& Dialog, TLaunchMailData& Data, const std::wstring& Prompt = L"Send mail on errors",
           bool ShowPwd = false) {
    const bool ok = Dialog.Execute(Prompt, ShowPwd, Data);
    Current = nullptr;
    EXPECT_TRUE(Unexpected.empty()) << testing::PrintToString(Unexpected);
    return ok;
  }
  // A fresh dialog for tests that look at nothing on the dialog after it closes.
  bool Run(TLaunchMailData& Data, const std::wstring& Prompt = L"Send mail on errors", bool ShowPwd = false) {
    TLaunchMailDialog dialog;
    return Run(dialog, Data, Prompt, ShowPwd);
  }

  std::wstring IniName;
  test::TFollowUp FollowUp{test::TFollowUp::fuOnce};
  TLaunchMailDialog* Current = nullptr;
  // The answer every message box gets; a test sets mrNo to decline a removal and mrYes to confirm
  // it.
  TModalResult ConfirmAnswer = mrYes;
  // What was shown is recorded here: box texts in Messages, input dialog titles and their start
  // texts in InputTitles and InputStart, password dialog titles in PasswordTitles, forms nobody
  // expected in Unexpected.
  std::vector<std::wstring> Messages, InputTitles, InputStart, PasswordTitles, Unexpected;
  // Consumed front first, one answer per dialog; when a queue is empty the dialog is cancelled.
  std::deque<std::wstring> Inputs, Passwords;
};

// Setting ItemIndex from code raises no CBN_SELCHANGE, so the notification is sent by hand to
// gbSecure, where the dialog handles it; that handler is what sets the port for the new mode.
void SelectSecure(TLaunchMailDialog& D, int Index) {
  D.cbSecure.SetItemIndex(Index);
  SendMessageW(D.gbSecure.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(D.cbSecure.Handle()), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(D.cbSecure.Handle()));
  Application.ProcessMessages();
}

// Splitting honours quotes, so a comma inside them does not split, and it drops empty and ""
// pieces; joining quotes pieces with a blank or comma and leaves plain addresses bare.
TEST(LaunchRecipients, TheCommaListWithQuotesGivesTheAddressesAndBack) {
  struct TCase {
    const char* Name;
    std::wstring Text;
    std::vector<std::wstring> Addresses;
    std::wstring Joined;  // as the dialog writes them back
  };
  const TCase cases[] = {
      {"plain", L"a@x.org,b@x.org", {L"a@x.org", L"b@x.org"}, L"a@x.org,b@x.org"},
      {"a name with blanks",
       L"\"John Doe <j@x.org>\",b@x.org",
       {L"John Doe <j@x.org>", L"b@x.org"},
       L"\"John Doe <j@x.org>\",b@x.org"},
      {"a comma inside quotes", L"\"Doe, John <j@x.org>\"", {L"Doe, John <j@x.org>"}, L"\"Doe, John <j@x.org>\""},
      {"empty pieces left out", L",a@x.org,,\"\",b@x.org,", {L"a@x.org", L"b@x.org"}, L"a@x.org,b@x.org"},
      {"nothing", L"", {}, L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(SplitLaunchRecipients(c.Text), c.Addresses);
    EXPECT_EQ(JoinLaunchRecipients(c.Addresses), c.Joined);
    // The round trip must give the same list, so whatever the dialog writes is read back as the
    // same entries.
    EXPECT_EQ(SplitLaunchRecipients(JoinLaunchRecipients(c.Addresses)), c.Addresses);
  }
}

// A stored list with a comma inside a name, typed with the name in quotes or
// without: the dialog shows one entry per recipient, and OK without a change
// writes the same list back.
TEST_F(LaunchMailDlg, AStoredListWithACommaInANameComesBackUnchanged) {
  struct TCase {
    std::wstring Stored;
    std::wstring First;  // the entry shown first
  };
  // The first case stores a name in inner quotes, doubled inside the quoted piece and shown
  // single; the second quotes the whole entry. Both must be written back exactly as stored.
  const TCase cases[] = {
      {L"\"\"\"Doe, John\"\" <jd@example.org>\",\"J\u00f6rg M\u00fcller <jm@example.org>\",ops@example.org",
       L"\"Doe, John\" <jd@example.org>"},
      {L"\"Doe, John <jd@example.org>\",\"J\u00f6rg M\u00fcller <jm@example.org>\",ops@example.org",
       L"Doe, John <jd@example.org>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Stored));
    TLaunchMailData data = FullData();
    data.Recipients = c.Stored;
    std::vector<std::wstring> shown;
    Drive([&](TLaunchMailDialog& D) {
      // Read inside the modal loop, while the list box is filled.
      shown = D.lbRecipients.Items();
      FormDriver::Click(D.OKBtn);
    });
    ASSERT_TRUE(Run(data));
    EXPECT_EQ(shown,
              (std::vector<std::wstring>{c.First, L"J\u00f6rg M\u00fcller <jm@example.org>", L"ops@example.org"}));
    EXPECT_EQ(data.Recipients, c.Stored);
  }
}

TEST_F(LaunchMailDlg, TheControlsShowTheRecordAndOkWritesTheChangesBack) {
  TLaunchMailData data = FullData();
  Drive([&](TLaunchMailDialog& D) {
    EXPECT_EQ(D.cbServer.Text(), L"smtp.example.org");
    EXPECT_EQ(D.edPort.Text(), L"587");
    EXPECT_EQ(D.cbUser.Text(), L"backup");
    EXPECT_EQ(D.edSmtpPwd.Text(), std::wstring(6, kCircle[0])) << "one circle per character";
    EXPECT_EQ(D.cbSender.Text(), L"CorvaneLaunch");
    EXPECT_EQ(D.cbReply.Text(), L"admin@example.org");
    EXPECT_EQ(D.lbRecipients.Items(), (std::vector<std::wstring>{L"a@example.org", L"John Doe <j@example.org>"}));
    EXPECT_EQ(D.edSubject.Text(), L"CorvaneLaunch error report");
    EXPECT_EQ(D.cbSecure.ItemIndex(), stRequired);
    EXPECT_TRUE(D.cbMailLog.Checked());
    EXPECT_TRUE(D.cbMail.Checked());

    // The blanks around the typed server are dropped: the record gets "mail.example.net".
    FormDriver::SetText(D.cbServer, L" mail.example.net ");
    FormDriver::SetText(D.edPort, L"2525");
    FormDriver::SetText(D.cbUser, L"robot");
    FormDriver::SetText(D.cbSender, L"Backup robot");
    FormDriver::SetText(D.cbReply, L"robot@example.net");
    FormDriver::SetText(D.edSubject, L"Backup failed");
    // A mode change overwrites the port typed just before, so 2525 becomes 25 for stExplicit.
    SelectSecure(D, stExplicit);
    FormDriver::Tick(D.cbMailLog, false);
    FormDriver::Tick(D.cbMail, false);
    FormDriver::Click(D.OKBtn);
  });
  // The same dialog object is kept for both runs, so its histories after the first OK can be
  // checked and it runs again with them.
  TLaunchMailDialog dialog;
  ASSERT_TRUE(Run(dialog, data));
  EXPECT_TRUE(Messages.empty()) << testing::PrintToString(Messages);
  EXPECT_EQ(data.SMTP, L"mail.example.net");
  EXPECT_EQ(data.Port, 25) << "a new TLS mode sets its port";
  EXPECT_EQ(data.Username, L"robot");
  EXPECT_EQ(data.Password, L"geheim");
  EXPECT_EQ(data.Sender, L"Backup robot");
  EXPECT_EQ(data.ReplyTo, L"robot@example.net");
  EXPECT_EQ(data.Recipients, L"a@example.org,\"John Doe <j@example.org>\"");
  EXPECT_EQ(data.Subject, L"Backup failed");
  EXPECT_EQ(data.SecureMode, stExplicit);
  EXPECT_FALSE(data.WriteLog);
  EXPECT_FALSE(data.Enabled);
  EXPECT_EQ(dialog.AddressHistory(), (std::vector<std::wstring>{L"robot@example.net", L"Backup robot"}))
      << "sender, then reply-to on top";
  // After OK the typed server and user head their combo lists.
  EXPECT_EQ(dialog.cbServer.Items().front(), L"mail.example.net");
  EXPECT_EQ(dialog.cbUser.Items().front(), L"robot");

  // Cancel after changing everything leaves the record.
  const TLaunchMailData before = data;
  // Cancel after a new password, a new recipient, a new mode and both switches ticked must leave
  // every field, so the dialog works on its own copies until OK.
  Drive([&](TLaunchMailDialog& D) {
    FormDriver::SetText(D.cbServer, L"other.example.org");
    FormDriver::SetText(D.cbUser, L"other");
    Passwords = {L"anders"};
    FormDriver::Click(D.bbPassword);
    Inputs = {L"new@example.org"};
    FormDriver::Click(D.bbAddRecipient);
    SelectSecure(D, stImplicit);
    FormDriver::Tick(D.cbMail, true);
    FormDriver::Tick(D.cbMailLog, true);
    FormDriver::Click(D.CancelBtn);
  });
  EXPECT_FALSE(Run(dialog, data));
  EXPECT_EQ(data.SMTP, before.SMTP);
  EXPECT_EQ(data.Username, before.Username);
  EXPECT_EQ(data.Password, before.Password);
  EXPECT_EQ(data.Recipients, before.Recipients);
  EXPECT_EQ(data.SecureMode, before.SecureMode);
  EXPECT_EQ(data.Port, before.Port);
  EXPECT_EQ(data.WriteLog, before.WriteLog);
  EXPECT_EQ(data.Enabled, before.Enabled);
}

// An empty prompt hides the mail switch; ShowPwd shows the box that puts the password in clear
// text.
TEST_F(LaunchMailDlg, ThePromptNamesTheSwitchAndShowPasswordOffersThePasswordInClear) {
  struct TCase {
    const char* Name;
    std::wstring Prompt;
    bool ShowPwd;
  };
  const TCase cases[] = {
      {"prompt, no clear password", L"Send mail on errors", false},
      {"no prompt, clear password offered", L"", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLaunchMailData data = FullData();
    std::wstring caption, shown, hidden;
    bool mailVisible = false, showVisible = false;
    Drive([&](TLaunchMailDialog& D) {
      caption = D.cbMail.Caption();
      mailVisible = D.cbMail.Visible();
      showVisible = D.cbShowPwd.Visible();
      if (c.ShowPwd) {
        // Ticking shows "geheim" in clear; a password entered meanwhile shows in clear too, and
        // unticking brings back three circles for "neu".
        FormDriver::Click(D.cbShowPwd);
        shown = D.edSmtpPwd.Text();
        Passwords = {L"neu"};
        FormDriver::Click(D.bbPassword);
        shown += L"|" + D.edSmtpPwd.Text();
        FormDriver::Click(D.cbShowPwd);
        hidden = D.edSmtpPwd.Text();
      }
      FormDriver::Click(D.OKBtn);
    });
    ASSERT_TRUE(Run(data, c.Prompt, c.ShowPwd));
    EXPECT_EQ(mailVisible, !c.Prompt.empty());
    if (!c.Prompt.empty()) {
      EXPECT_EQ(caption, c.Prompt);
    }
    EXPECT_EQ(showVisible, c.ShowPwd);
    if (c.ShowPwd) {
      EXPECT_EQ(shown, L"geheim|neu");
      EXPECT_EQ(hidden, std::wstring(3, kCircle[0]));
      EXPECT_EQ(data.Password, L"neu");
    }
    EXPECT_TRUE(data.Enabled) << "a hidden switch keeps its state";
  }
}

// Each case clicks OK once and is refused with a box; Then runs after it inside the loop, notes
// the focused control and cancels. A server of blanks only counts as none, and a list of empty
// pieces as no recipient.
TEST_F(LaunchMailDlg, OkIsRefusedWithoutServerOrRecipient) {
  struct TCase {
    const char* Name;
    std::wstring Server, Recipients;
    std::wstring Message;
    const char* Focus;  // the control focused afterwards; null: a recipient is asked for
  };
  const TCase cases[] = {
      {"no server", L"", L"", L"Please specify an SMTP server!", "cbServer"},
      {"a blank server", L"  ", L"a@x.org", L"Please specify an SMTP server!", "cbServer"},
      {"no recipient", L"smtp", L"", L"Please specify at least one recipient!", nullptr},
      {"only empty recipients", L"smtp", L",\"\",", L"Please specify at least one recipient!", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    InputTitles.clear();
    TLaunchMailData data;
    data.SMTP = c.Server;
    data.Recipients = c.Recipients;
    std::wstring focused;
    TLaunchMailDialog* dialog = nullptr;
    Drive(
        [&](TLaunchMailDialog& D) {
          dialog = &D;
          FormDriver::Click(D.OKBtn);
        },
        [&] {
          // GetFocus gives a window handle; FindControl maps it back to the control so its Name
          // can be compared.
          const TControl* control = TControl::FindControl(GetFocus());
          focused = control ? control->Name() : L"";
          FormDriver::Click(dialog->CancelBtn);
        });
    EXPECT_FALSE(Run(data)) << "the dialog stayed open until Cancel";
    EXPECT_EQ(Messages, std::vector<std::wstring>{c.Message});
    // A missing server puts the focus on the server box; a missing recipient instead opens the
    // input dialog, cancelled here as no input is queued.
    if (c.Focus) {
      EXPECT_EQ(focused, std::wstring(c.Focus, c.Focus + std::strlen(c.Focus)));
      EXPECT_TRUE(InputTitles.empty());
    } else {
      EXPECT_EQ(InputTitles, std::vector<std::wstring>{L"New mail recipient"});
    }
  }

  // The recipient asked for after the message is taken, and OK then closes.
  Messages.clear();
  TLaunchMailData data;
  data.SMTP = L"smtp";
  TLaunchMailDialog* dialog = nullptr;
  Drive(
      [&](TLaunchMailDialog& D) {
        dialog = &D;
        // The queued address answers the input dialog the refusal opens, so the second OK, from
        // Then, finds a recipient and closes.
        Inputs = {L"asked@x.org"};
        FormDriver::Click(D.OKBtn);
      },
      [&] { FormDriver::Click(dialog->OKBtn); });
  EXPECT_TRUE(Run(data));
  EXPECT_EQ(data.Recipients, L"asked@x.org");
}

// A port from the record is brought into range when shown, 0 to 1 and 65535 to 32767, and OK
// writes the shown value back.
TEST_F(LaunchMailDlg, ThePortStaysBetween1And32767) {
  struct TCase {
    const char* Name;
    int Port;
    std::wstring Shown;
  };
  const TCase cases[] = {{"zero", 0, L"1"}, {"above", 65535, L"32767"}, {"inside", 32767, L"32767"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLaunchMailData data = FullData();
    data.Port = c.Port;
    std::wstring shown;
    Drive([&](TLaunchMailDialog& D) {
      shown = D.edPort.Text();
      FormDriver::Click(D.OKBtn);
    });
    ASSERT_TRUE(Run(data));
    EXPECT_EQ(shown, c.Shown);
    EXPECT_EQ(std::to_wstring(data.Port), c.Shown);
  }

  // A typed port out of range: OK reports it and keeps the dialog open.
  TLaunchMailData data = FullData();
  TLaunchMailDialog* dialog = nullptr;
  std::wstring focused;
  Drive(
      [&](TLaunchMailDialog& D) {
        dialog = &D;
        // A typed 40000 is not clamped but refused on OK; the error goes to Errors rather than to
        // a message box, and the focus stays on edPort.
        FormDriver::SetText(D.edPort, L"40000");
        FormDriver::Click(D.OKBtn);
        FollowUp.Start();
      },
      [&] {
        const TControl* control = TControl::FindControl(GetFocus());
        focused = control ? control->Name() : L"";
        FormDriver::Click(dialog->CancelBtn);
      });
  EXPECT_FALSE(Run(data));
  EXPECT_EQ(focused, L"edPort");
  EXPECT_EQ(Errors.size(), 1u) << "the range error";
  Errors.clear();
  // Still FullData's 587, since the dialog was cancelled after the refusal.
  EXPECT_EQ(data.Port, 587);
}

TEST_F(LaunchMailDlg, ThePortFollowsTheTlsModeWhenTheModeChanges) {
  struct TCase {
    const char* Name;
    TSecTransfer Start;
    std::wstring TypedPort;
    std::vector<int> Choices;
    std::wstring Port;
    TSecTransfer Mode;
  };
  // Implicit sets 465 and any other mode 25, overwriting a typed port; choosing the mode already
  // selected changes nothing, so a typed 587 stays. Implicit then None gives 465, then 25.
  const TCase cases[] = {
      {"implicit gives 465", stNone, L"", {stImplicit}, L"465", stImplicit},
      {"away from implicit gives 25", stImplicit, L"", {stExplicit}, L"25", stExplicit},
      {"a typed port goes with a new mode", stNone, L"587", {stRequired}, L"25", stRequired},
      {"the same mode keeps a typed port", stRequired, L"587", {stRequired}, L"587", stRequired},
      {"there and back", stNone, L"", {stImplicit, stNone}, L"25", stNone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLaunchMailData data = FullData();
    data.SecureMode = c.Start;
    std::wstring port;
    Drive([&](TLaunchMailDialog& D) {
      if (!c.TypedPort.empty()) FormDriver::SetText(D.edPort, c.TypedPort);
      for (int choice : c.Choices) SelectSecure(D, choice);
      port = D.edPort.Text();
      FormDriver::Click(D.OKBtn);
    });
    ASSERT_TRUE(Run(data));
    EXPECT_EQ(port, c.Port);
    EXPECT_EQ(data.SecureMode, c.Mode);
    EXPECT_EQ(std::to_wstring(data.Port), c.Port);
  }
}

TEST_F(LaunchMailDlg, RecipientsAreAddedEditedAndRemoved) {
  TLaunchMailData data = FullData();
  Drive([&](TLaunchMailDialog& D) {
    TListBox& list = D.lbRecipients;
    // Added: a new address (trimmed), one already there (ignoring case), a name with a comma, nothing.
    Inputs = {L" new@example.org ", L"A@EXAMPLE.ORG", L"Doe, Jane <jane@example.org>", L"   "};
    for (int i = 0; i < 4; ++i) FormDriver::Click(D.bbAddRecipient);
    EXPECT_EQ(list.Items(), (std::vector<std::wstring>{L"a@example.org", L"John Doe <j@example.org>",
                                                       L"new@example.org", L"Doe, Jane <jane@example.org>"}));
    // The entry added last stays selected, index 3.
    EXPECT_EQ(list.ItemIndex(), 3) << "the blank answer changed nothing";
    // Added recipients go into the address history, which the sender box offers too.
    const std::vector<std::wstring> offered = D.cbSender.Items();
    EXPECT_NE(std::find(offered.begin(), offered.end(), L"Doe, Jane <jane@example.org>"), offered.end())
        << "the input's history is offered as sender";

    // Edited, by button and by double click.
    list.SetItemIndex(1);
    Inputs = {L"j.doe@example.org"};
    FormDriver::Click(D.bbEditRecipient);
    EXPECT_EQ(list.Item(1), L"j.doe@example.org");
    // A double click reaches the dialog as LBN_DBLCLK and opens the edit dialog like the button;
    // no input is queued, so it is cancelled and the entry stays.
    SendMessageW(D.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(list.Handle()), LBN_DBLCLK),
                 reinterpret_cast<LPARAM>(list.Handle()));
    Application.ProcessMessages();
    EXPECT_EQ(InputStart.back(), L"j.doe@example.org") << "the edit starts with the entry";

    // Removed after the question; No keeps it; the last one leaves the new last selected.
    ConfirmAnswer = mrNo;
    // Entry 1 is still selected; the question is answered No, so all four entries stay.
    FormDriver::Click(D.bbRemoveRecipient);
    EXPECT_EQ(list.ItemCount(), 4);
    ConfirmAnswer = mrYes;
    FormDriver::Click(D.bbRemoveRecipient);
    EXPECT_EQ(list.Items(),
              (std::vector<std::wstring>{L"a@example.org", L"new@example.org", L"Doe, Jane <jane@example.org>"}));
    EXPECT_EQ(list.ItemIndex(), 1) << "the entry at the same place";
    // Removing the last entry selects the new last one.
    list.SetItemIndex(2);
    FormDriver::Click(D.bbRemoveRecipient);
    EXPECT_EQ(list.ItemIndex(), 1) << "the last one";
    FormDriver::Click(D.OKBtn);
  });
  ASSERT_TRUE(Run(data));
  EXPECT_EQ(InputTitles,
            (std::vector<std::wstring>{L"New mail recipient", L"New mail recipient", L"New mail recipient",
                                       L"New mail recipient", L"Edit mail recipient", L"Edit mail recipient"}));
  // One question per removal click: the declined one and the two confirmed.
  ASSERT_EQ(Messages.size(), 3u);
  EXPECT_EQ(Messages.front(), L"Remove recipient:\r\nj.doe@example.org\r\nfrom list?");
  // Only the two plain addresses remain, so the list is written without quotes.
  EXPECT_EQ(data.Recipients, L"a@example.org,new@example.org");
}

TEST_F(LaunchMailDlg, APasswordTheStoredFormCannotKeepIsRefusedAtEntry) {
  struct TCase {
    const char* Name;
    std::vector<std::wstring> Typed;  // one per try
    std::wstring Message;             // for the first try
    std::wstring Kept;
  };
  // A refused password shows its message and the password dialog opens again with the next queued
  // try; once the queue is empty it is cancelled and the old password stays. 64 characters of one
  // byte each still fit.
  const TCase cases[] = {
      {"outside the code page, then a good one",
       {L"pass\u0436word", L"gut"},
       L"The password contains characters that cannot be stored. Please use other characters.",
       L"gut"},
      {"too long, then cancelled",
       {std::wstring(65, L'p')},
       L"The password is too long to be stored (at most 64 bytes in the system's code page).",
       L"geheim"},
      {"the longest", {std::wstring(64, L'p')}, L"", std::wstring(64, L'p')},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    PasswordTitles.clear();
    TLaunchMailData data = FullData();
    std::wstring circles;
    Drive([&](TLaunchMailDialog& D) {
      Passwords.assign(c.Typed.begin(), c.Typed.end());
      FormDriver::Click(D.bbPassword);
      circles = D.edSmtpPwd.Text();
      FormDriver::Click(D.OKBtn);
    });
    ASSERT_TRUE(Run(data));
    if (c.Message.empty()) {
      EXPECT_TRUE(Messages.empty());
    } else {
      EXPECT_EQ(Messages, std::vector<std::wstring>{c.Message});
    }
    EXPECT_EQ(PasswordTitles.front(), L"Mail settings");
    EXPECT_EQ(data.Password, c.Kept);
    // The circles match the password kept, whether new or old.
    EXPECT_EQ(circles, std::wstring(c.Kept.size(), kCircle[0]));
  }
}

// The file is seeded with more history than the dialog keeps: 20 servers, 20 users, 60 addresses.
TEST_F(LaunchMailDlg, TheHistoriesAreWrittenWhenTheDialogGoesAndReadBackByTheNext) {
  {
    TMemIniFile ini(IniName);
    for (int i = 0; i < 20; ++i) {
      ini.WriteString(L"SmtpServer", L"History" + std::to_wstring(i), L"server" + std::to_wstring(i));
      ini.WriteString(L"MailUser", L"History" + std::to_wstring(i), L"user" + std::to_wstring(i));
    }
    for (int i = 0; i < 60; ++i)
      ini.WriteString(L"MailTo", L"Address" + std::to_wstring(i), L"user" + std::to_wstring(i) + L"@x.org");
    ini.UpdateFile();
  }
  {
    TLaunchMailDialog dialog;
    dialog.LoadFromIni(IniName);
    // A second LoadFromIni is ignored, so nothing is ever written to other.ini.
    dialog.LoadFromIni(test::OutputFile(L"other.ini"));  // only the first name counts
    // Only 15 servers and users and 50 addresses are read, and the first server is selected.
    EXPECT_EQ(dialog.cbServer.Items().size(), 15u);
    EXPECT_EQ(dialog.cbServer.ItemIndex(), 0);
    EXPECT_EQ(dialog.cbUser.Items().size(), 15u);
    EXPECT_EQ(dialog.AddressHistory().size(), 50u);
    TLaunchMailData data = FullData();
    std::vector<std::wstring> senderItems;
    Drive([&](TLaunchMailDialog& D) {
      senderItems = D.cbSender.Items();
      FormDriver::SetText(D.cbServer, L"typed.example.org");
      FormDriver::SetText(D.cbUser, L"typed-user");
      FormDriver::Click(D.OKBtn);
    });
    // The histories are written when this dialog is destroyed at the end of the block.
    ASSERT_TRUE(Run(dialog, data));
    EXPECT_EQ(senderItems.size(), 50u);
    EXPECT_EQ(senderItems.front(), L"user0@x.org");
  }
  EXPECT_FALSE(test::Exists(test::OutputFile(L"other.ini")));
  TMemIniFile ini(IniName);
  EXPECT_EQ(ini.ReadSection(L"SmtpServer").size(), 15u);
  // The typed server goes on top and the old first moves down, with 15 still kept.
  EXPECT_EQ(ini.ReadString(L"SmtpServer", L"History0", L""), L"typed.example.org");
  EXPECT_EQ(ini.ReadString(L"SmtpServer", L"History1", L""), L"server0");
  EXPECT_EQ(ini.ReadSection(L"MailUser").size(), 15u);
  EXPECT_EQ(ini.ReadString(L"MailUser", L"History0", L""), L"typed-user");
  EXPECT_EQ(ini.ReadSection(L"MailTo").size(), 50u);
  // Reply-to, then sender, are put before the old addresses, and the list is cut at 50.
  EXPECT_EQ(ini.ReadString(L"MailTo", L"Address0", L""), L"admin@example.org");
  EXPECT_EQ(ini.ReadString(L"MailTo", L"Address1", L""), L"CorvaneLaunch");
  EXPECT_EQ(ini.ReadString(L"MailTo", L"Address2", L""), L"user0@x.org");

  TLaunchMailDialog next;
  next.LoadFromIni(IniName);
  EXPECT_EQ(next.cbServer.Items().front(), L"typed.example.org");
  EXPECT_EQ(next.cbUser.Items().front(), L"typed-user");
  EXPECT_EQ(next.AddressHistory().front(), L"admin@example.org");
}

TEST_F(LaunchMailDlg, WithoutASettingsFileNoHistoryIsReadOrWritten) {
  const std::wstring name = test::OutputFile(L"untouched.ini");
  std::filesystem::remove(std::filesystem::path(name));
  {
    TLaunchMailDialog dialog;
    // An empty name ties the dialog to no file, so nothing is read; the real name given after the
    // run still ties it, and the destructor writes that file.
    dialog.LoadFromIni(L"");
    TLaunchMailData data = FullData();
    Drive([&](TLaunchMailDialog& D) {
      EXPECT_TRUE(D.cbServer.Items().empty());
      EXPECT_TRUE(D.cbSender.Items().empty());
      FormDriver::Click(D.OKBtn);
    });
    ASSERT_TRUE(Run(dialog, data));
    dialog.LoadFromIni(name);  // after the empty name, a real one still ties it
  }
  EXPECT_TRUE(test::Exists(name));
  { TLaunchMailDialog dialog; }
  EXPECT_FALSE(test::Exists(IniName)) << "a dialog never tied to a file writes none";
}

TEST_F(LaunchMailDlg, PicturesOfTheDialog) {
  // Called once for each style, DPI and language; the picture is taken with the second recipient
  // selected, and Cancel leaves the record.
  test::ForEachLook(L"launchmaildlg", [&](const std::wstring& Name, int Dpi, bool German) {
    TLaunchMailData data = FullData();
    Drive([&](TLaunchMailDialog& D) {
      D.lbRecipients.SetItemIndex(1);
      EXPECT_TRUE(test::SettleAndSave(Name));
      FormDriver::Click(D.CancelBtn);
    });
    TLaunchMailDialog dialog;
    // The DPI is changed before Execute only when it differs from 96.
    if (Dpi != 96) dialog.ChangeDpi(Dpi);
    // ShowPwd is on, so the show-password box is in every picture, and the prompt is in the
    // picture's language.
    Run(dialog, data, German ? L"E-Mail bei Fehlern senden" : L"Send mail on errors", true);
  });
}

}  // namespace
