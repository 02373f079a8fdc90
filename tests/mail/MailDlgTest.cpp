// The mail settings dialog driven from inside its modal loop: OK gives the
// record back, Cancel leaves it; the checks of OK in their order; the port
// following the TLS mode; recipients added, edited and removed, with the
// hint of the item under the mouse; attachments up to ten; passwords the
// stored form cannot keep refused at entry; the histories in the settings
// file after OK and after Cancel; the test mail's result texts and the
// result dialog; pictures in both styles at two DPIs in both languages. The
// dialogs the mail dialog opens are answered by script.
#include "mail/BuMailDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/BuConsts.h"
#include "foundation/Crypt.h"
#include "mail/MailTestDlg.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Format.h"
#include "platform/MemIniFile.h"
#include "tests/support/DialogShots.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowDpiScope.h"
#include "ui/InpText.h"
#include "ui/NewPwdDlg.h"
#include "ui/PhDlg.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"

namespace {

// Quotes a wide string with escapes for failure messages.
std::string Shown(const std::wstring& S) { return testing::PrintToString(S); }

// The open-file dialog answered with a list of files, or cancelled.
class TOpenDouble : public ICommonDialogs {
public:
  std::vector<std::wstring> Answer;  // folder, then names; empty: Cancel
  // Counts calls, so a test can show that a full list opens no file dialog.
  int Calls = 0;
  std::wstring Title, Filter;
  DWORD Flags = 0;
  // Records the title, filter and flags of the last call, then answers with a multi-select buffer.
  BOOL GetOpenFileName(OPENFILENAMEW& Params) override {
    ++Calls;
    Title = Params.lpstrTitle ? Params.lpstrTitle : L"";
    Filter = Params.lpstrFilter ? Params.lpstrFilter : L"";
    Flags = Params.Flags;
    // An empty answer acts as Cancel.
    if (Answer.empty()) return FALSE;
    std::wstring buffer;
    // Each part ends with a NUL, and memcpy also copies the NUL of c_str. This gives the double
    // NUL that closes a multi-select list: folder, NUL, names each NUL-ended, NUL.
    for (const std::wstring& part : Answer) buffer += part + L'\0';
    std::memcpy(Params.lpstrFile, buffer.c_str(), (buffer.size() + 1) * sizeof(wchar_t));
    return TRUE;
  }
  // The other common dialogs are not used by these tests and fail at once.
  BOOL GetSaveFileName(OPENFILENAMEW&) override { return FALSE; }
  BOOL ChooseFont(CHOOSEFONTW&) override { return FALSE; }
  BOOL PrintDlg(PRINTDLGW&) override { return FALSE; }
  HWND FindText(FINDREPLACEW&) override { return nullptr; }
  DWORD ExtendedError() override { return 0; }
};

// The font a control draws with, read from its window as another process
// reads it.
LOGFONTW FontOf(const TControl& Control) {
  // WM_GETFONT gives the control's HFONT, and GetObjectW fills its LOGFONTW; the expectation fails
  // when no font can be read.
  LOGFONTW font{};
  EXPECT_TRUE(
      GetObjectW(reinterpret_cast<HFONT>(SendMessageW(Control.Handle(), WM_GETFONT, 0, 0)), sizeof font, &font));
  return font;
}

// A record with every field set.
TMailData FullData() {
  // Every field is away from its default. Recipients carry all three markers, attachments include
  // a path with a blank and one with a comma, and the zip mode is encrypted so CryptKey is kept.
  TMailData data;
  data.SMTP = L"smtp.example.org";
  data.Username = L"backup";
  data.Password = L"geheim";
  data.Sender = L"Backup robot";
  data.ReplyTo = L"admin@example.org";
  data.Recipients = L"a@example.org,#b@example.org,*c@example.org";
  data.Subject = L"Backup %taskname%";
  data.Attachments = L"C:\\Logs\\a.log,\"C:\\My Logs\\b.log\",\"C:\\Logs\\c,d.log\"";
  data.CryptKey = "zip";
  data.Port = 587;
  data.SecureMode = stRequired;
  data.LogMode = mmError;
  data.ZipMode = zmEncrypt;
  return data;
}

// Drives the dialog: First runs when it is shown; the boxes and dialogs it
// opens are answered from the queues (a message box is recorded and
// answered Yes; an input dialog takes the next text, Cancel when none is
// left; the password dialog likewise), and Then runs in the dialog's loop
// after a message box that the dialog's own loop showed.
class MailDlg : public test::TDialogTest {
protected:
  // The settings file goes in the output folder and is deleted first, so histories start empty.
  // The engine's settings name and log folder point there too, and OpenDouble stands in for the
  // common dialogs until TearDown.
  void SetUp() override {
    TDialogTest::SetUp();
    IniName = test::OutputFile(L"Corvane.ini");
    std::filesystem::remove(std::filesystem::path(IniName));
    EngineIniName = IniName;
    EngineSettings.Directories.LogDir = test::OutputDir();
    PreviousDialogs = SetCommonDialogs(&OpenDouble);
  }
  void TearDown() override {
    // Puts back the common dialogs in use before SetUp and frees the result dialog a test may have
    // left.
    SetCommonDialogs(PreviousDialogs);
    FreeMailTestDialog();
    TDialogTest::TearDown();
  }

  void Drive(std::function<void(TMailDialog&)> First, std::function<void()> AThen = nullptr) {
    FollowUp.Then = std::move(AThen);
    // Every modal form is checked in this order: message box, input dialog, password dialog,
    // placeholder dialog, test-result dialog, then the mail dialog itself. Any other form is
    // cancelled and recorded.
    Application.OnModalShown = [this, First](TForm& Form) {
      if (test::AnswerBox(Form, Messages, ConfirmAnswer, FollowUp)) return;
      if (test::AnswerInput(Form, InputTitles, InputStart, Inputs)) return;
      if (test::AnswerPassword(Form, PasswordTitles, Passwords)) return;
      if (auto* placeholders = dynamic_cast<TPlaceHolderDialog*>(&Form)) {
        // Records the dialog's caption with the caption of its mail group, then takes the first
        // placeholder of that group and confirms.
        PlaceholderCaptions.push_back(placeholders->Caption() + L" | " + placeholders->Group(psMail).Caption());
        FormDriver::Click(*placeholders->Group(psMail).Buttons(0));
        FormDriver::Click(placeholders->OKBtn);
        return;
      }
      if (auto* result = dynamic_cast<TMailTestDialog*>(&Form)) {
        Results.push_back(result->lbText.Caption());
        // -1 stands for a hidden icon; otherwise the image index is kept and compared with
        // TResultIcon values.
        ResultIcons.push_back(result->imgIcon.Visible() ? result->imgIcon.ImageIndex() : -1);
        // OnResult lets a test look at the result dialog before it is closed with OK.
        if (OnResult) OnResult(*result);
        result->SetModalResult(mrOk);
        return;
      }
      if (auto* dialog = dynamic_cast<TMailDialog*>(&Form)) {
        First(*dialog);
        // Lets the messages posted by First's clicks run before the modal result is checked.
        Application.ProcessMessages();
        // If First left the dialog open and no follow-up is pending, mrAbort ends the modal loop
        // so the test cannot hang; with a follow-up, Then closes the dialog.
        if (Form.ModalResult() == mrNone && !FollowUp.Then) Form.SetModalResult(mrAbort);
        return;
      }
      Form.SetModalResult(mrCancel);  // nothing else is expected here
      // Run expects this list to stay empty.
      Unexpected.push_back(Form.Caption());
    };
  }

  // The dialog is made at Dpi, as on a screen of that DPI.
  bool Run(TMailData& Data, int& Mode, TmMailer* Mailer = nullptr, bool WithIni = true, int Dpi = 96) {
    // The scope lasts for the whole of Execute, so the dialog is made and shown at Dpi.
    const test::TWindowDpiScope screen(Dpi);
    TMailDialog dialog;
    // Without Init no settings file is read or written, so histories neither fill the boxes nor
    // change.
    if (WithIni) dialog.Init(IniName);
    // True for OK; after Cancel the tests find Data and Mode as they were given.
    const bool ok = dialog.Execute(Mailer, L"Backup: Mail data", Data, Mode);
    EXPECT_TRUE(Unexpected.empty()) << testing::PrintToString(Unexpected);
    return ok;
  }

  std::wstring IniName;
  test::TFollowUp FollowUp{test::TFollowUp::fuOnce};
  // The answer every message box gets; set to mrNo to turn down a question.
  TModalResult ConfirmAnswer = mrYes;
  std::vector<std::wstring> Messages, InputTitles, InputStart, PasswordTitles, Results, Unexpected;
  std::vector<int> ResultIcons;
  std::vector<std::wstring> PlaceholderCaptions;
  std::deque<std::wstring> Inputs, Passwords;
  std::function<void(TMailTestDialog&)> OnResult;
  TOpenDouble OpenDouble;
  ICommonDialogs* PreviousDialogs = nullptr;
};

// Sends CBN_SELCHANGE to the combo's parent group box, as a user's choice would, so the dialog's
// handler that sets the port runs before the messages are pumped.
void SelectSecure(TMailDialog& D, int Index) {
  D.cbSecure.SetItemIndex(Index);
  SendMessageW(D.gbSecure.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(D.cbSecure.Handle()), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(D.cbSecure.Handle()));
  Application.ProcessMessages();
}

// The check state of each item, by index.
std::vector<TCheckBoxState> StatesOf(const TCheckListBox& List) {
  std::vector<TCheckBoxState> states;
  for (int i = 0; i < List.ItemCount(); ++i) states.push_back(List.State(i));
  return states;
}

TEST_F(MailDlg, TheControlsShowTheRecordAndOkWithoutChangesGivesItBack) {
  const TMailData start = FullData();
  TMailData data = start;
  int mode = 2;
  std::vector<std::wstring> recipients, attachments;
  std::vector<TCheckBoxState> states;
  // Values are copied out inside the dialog's loop, since the dialog no longer exists once Run
  // returns.
  Drive([&](TMailDialog& D) {
    recipients = D.lbRecipients.Items();
    states = StatesOf(D.lbRecipients);
    attachments = D.lbAttach.Items();
    EXPECT_EQ(D.lbTask.Caption(), L"Backup: Mail data");
    EXPECT_EQ(D.edtSmtpPwd.Text(), std::wstring(6, L'\x25CF')) << "one dot per character";
    EXPECT_EQ(D.cbSecure.ItemIndex(), stRequired);
    EXPECT_EQ(D.edPort.Text(), L"587");
    // rgMode's items are not in mode order: from the cases below, item 0 gives mode 0, item 1 mode
    // 2 and item 2 mode 1.
    EXPECT_EQ(D.rgMode.ItemIndex(), 1) << "2: only on errors";
    EXPECT_EQ(D.rgLog.ItemIndex(), 2);
    EXPECT_EQ(D.rgZip.ItemIndex(), 2);
    EXPECT_TRUE(D.rgZip.Enabled());
    FormDriver::Click(D.OKBtn);
  });
  ASSERT_TRUE(Run(data, mode));
  EXPECT_EQ(recipients, (std::vector<std::wstring>{L"a@example.org", L"b@example.org", L"c@example.org"}));
  // An entry without a marker shows as checked, '#' as grayed and '*' as unchecked.
  EXPECT_EQ(states, (std::vector<TCheckBoxState>{cbChecked, cbGrayed, cbUnchecked}));
  // The list shows the paths without the quotes of the stored text.
  EXPECT_EQ(attachments, (std::vector<std::wstring>{L"C:\\Logs\\a.log", L"C:\\My Logs\\b.log", L"C:\\Logs\\c,d.log"}));
  EXPECT_TRUE(Messages.empty()) << testing::PrintToString(Messages);
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(data.SMTP, start.SMTP);
  EXPECT_EQ(data.Username, start.Username);
  EXPECT_EQ(data.Password, start.Password);
  EXPECT_EQ(data.Sender, start.Sender);
  EXPECT_EQ(data.ReplyTo, start.ReplyTo);
  EXPECT_EQ(data.Recipients, start.Recipients);
  EXPECT_EQ(data.Subject, start.Subject);
  EXPECT_EQ(data.Attachments, start.Attachments);
  EXPECT_EQ(data.CryptKey, start.CryptKey);
  EXPECT_EQ(data.Port, start.Port);
  EXPECT_EQ(data.SecureMode, start.SecureMode);
  EXPECT_EQ(data.LogMode, start.LogMode);
  EXPECT_EQ(data.ZipMode, start.ZipMode);
}

TEST_F(MailDlg, OkWritesTheChoicesAndCancelLeavesTheRecord) {
  struct TCase {
    const char* Name;
    int ModeItem, LogItem, ZipItem;
    int Mode;
    TMailMode Log;
    TZipMode Zip;
    std::string Key;  // the zip password that stays
  };
  // Item 2 of rgMode gives mode 1 and item 1 gives mode 2; the last field is the zip password the
  // record must keep.
  const TCase cases[] = {
      {"as specified, always, plain zip", 2, 1, 1, 1, mmAlways, zmYes, ""},
      {"never, no log", 0, 0, 0, 0, mmNone, zmNo, ""},
      {"on errors, encrypted", 1, 2, 2, 2, mmError, zmEncrypt, "zip"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMailData data = FullData();
    int mode = 0;
    Drive([&](TMailDialog& D) {
      D.rgMode.SetItemIndex(c.ModeItem);
      D.rgLog.SetItemIndex(c.LogItem);
      // With LogItem 0, no log, the zip choice is disabled.
      EXPECT_EQ(D.rgZip.Enabled(), c.LogItem != 0) << "the zip choice follows the log choice";
      D.rgZip.Buttons(c.ZipItem)->SetChecked(true);
      D.rgZip.SetItemIndex(c.ZipItem);
      FormDriver::Click(D.OKBtn);
    });
    ASSERT_TRUE(Run(data, mode));
    EXPECT_EQ(mode, c.Mode);
    EXPECT_EQ(data.LogMode, c.Log);
    EXPECT_EQ(data.ZipMode, c.Zip);
    EXPECT_EQ(data.CryptKey, c.Key) << "no zip password without encryption";
  }

  // In the Cancel run the server, a recipient's state, the mode and the TLS choice all change, the
  // last moving the port to 465. Yet the record and mode stay as given.
  TMailData data = FullData();
  int mode = 1;
  Drive([&](TMailDialog& D) {
    FormDriver::SetText(D.edServer, L"other.example.org");
    D.lbRecipients.SetState(0, cbUnchecked);
    D.rgMode.SetItemIndex(0);
    SelectSecure(D, stImplicit);
    FormDriver::Click(D.CancelBtn);
  });
  EXPECT_FALSE(Run(data, mode));
  EXPECT_EQ(mode, 1);
  EXPECT_EQ(data.SMTP, L"smtp.example.org");
  EXPECT_EQ(data.Recipients, FullData().Recipients);
  EXPECT_EQ(data.SecureMode, stRequired);
  EXPECT_EQ(data.Port, 587);
}

TEST_F(MailDlg, OkChecksTheSettingsInOrderAndKeepsTheDialogOpen) {
  struct TCase {
    const char* Name;
    std::wstring Server, User, Sender, Reply;
    bool Recipient;
    std::wstring Message;
    const char* Focus;  // the control focused afterwards; null: a recipient is asked for
  };
  // Each case fills the fields up to the one that fails, so the message shows which check comes
  // first. "a blank server" fills everything after it and still fails, so blanks alone count as no
  // server.
  const TCase cases[] = {
      {"no server", L"", L"", L"", L"", false, L"Please specify an SMTP server!", "edServer"},
      {"a blank server", L"  ", L"u", L"a@x.org", L"", true, L"Please specify an SMTP server!", "edServer"},
      {"no user", L"smtp", L"", L"", L"", false, L"Please specify a user name!", "edUsername"},
      {"no recipient", L"smtp", L"u", L"", L"", false, L"Please specify at least one recipient!", nullptr},
      {"no address", L"smtp", L"u", L"Robot", L"nobody", true, L"Please specify a valid reply address!", "edReply"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    InputTitles.clear();
    TMailData data;
    data.SMTP = c.Server;
    data.Username = c.User;
    data.Sender = c.Sender;
    data.ReplyTo = c.Reply;
    if (c.Recipient) data.Recipients = L"a@x.org";
    int mode = 0;
    std::wstring focused;
    TMailDialog* dialog = nullptr;
    Drive(
        [&](TMailDialog& D) {
          dialog = &D;
          // OK shows one message box; the Then callback runs after it in the dialog's loop, reads
          // which control has the focus and cancels.
          FormDriver::Click(D.OKBtn);
        },
        [&] {
          const TControl* control = TControl::FindControl(GetFocus());
          focused = control ? control->Name() : L"";
          FormDriver::Click(dialog->CancelBtn);
        });
    EXPECT_FALSE(Run(data, mode)) << "the dialog stayed open until Cancel";
    // Exactly one message per try: OK stops at the first check that fails.
    EXPECT_EQ(Messages, std::vector<std::wstring>{c.Message});
    if (c.Focus) {
      EXPECT_EQ(focused, std::wstring(c.Focus, c.Focus + std::strlen(c.Focus)));
      EXPECT_TRUE(InputTitles.empty());
    } else {
      // With no recipient, the dialog opens the input for a new one after the message; Inputs is
      // empty, so that input is cancelled.
      EXPECT_EQ(InputTitles, std::vector<std::wstring>{L"New mail recipient"});
    }
  }

  // Everything there: OK closes.
  TMailData data;
  data.SMTP = L"smtp";
  data.Username = L"u";
  // A sender given as an address, with no reply-to, passes, and a recipient marked '*' still
  // counts as one.
  data.Sender = L"robot@x.org";
  data.Recipients = L"*a@x.org";
  int mode = 0;
  Messages.clear();
  Drive([&](TMailDialog& D) { FormDriver::Click(D.OKBtn); });
  EXPECT_TRUE(Run(data, mode));
  EXPECT_TRUE(Messages.empty());
}

TEST_F(MailDlg, ThePortFollowsTheTlsModeWhenTheModeChanges) {
  struct TCase {
    const char* Name;
    TSecTransfer Start;
    std::wstring TypedPort;
    std::vector<int> Choices;
    std::wstring Port;
    TSecTransfer Mode;
  };
  // Choosing implicit TLS sets 465. Choosing any other new mode sets 25, even over a typed port.
  // Choosing the mode already set keeps the typed port.
  const TCase cases[] = {
      {"implicit gives 465", stNone, L"", {stImplicit}, L"465", stImplicit},
      {"away from implicit gives 25", stImplicit, L"", {stExplicit}, L"25", stExplicit},
      {"a typed port goes with a new mode", stNone, L"587", {stRequired}, L"25", stRequired},
      {"the same mode keeps a typed port", stRequired, L"587", {stRequired}, L"587", stRequired},
      {"there and back", stNone, L"", {stImplicit, stNone}, L"25", stNone},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TMailData data = FullData();
    data.SecureMode = c.Start;
    int mode = 0;
    std::wstring port;
    Drive([&](TMailDialog& D) {
      if (!c.TypedPort.empty()) FormDriver::SetText(D.edPort, c.TypedPort);
      for (int choice : c.Choices) SelectSecure(D, choice);
      port = D.edPort.Text();
      FormDriver::Click(D.OKBtn);
    });
    ASSERT_TRUE(Run(data, mode));
    EXPECT_EQ(port, c.Port);
    EXPECT_EQ(data.SecureMode, c.Mode);
    // The port written back to the record is the one the box showed.
    EXPECT_EQ(std::to_wstring(data.Port), c.Port);
  }
}

TEST_F(MailDlg, RecipientsAreAddedEditedAndRemovedAndTheHintFollowsTheItemUnderTheMouse) {
  TMailData data = FullData();
  int mode = 1;
  std::vector<std::wstring> hints;
  Drive([&](TMailDialog& D) {
    TCheckListBox& list = D.lbRecipients;
    // Added: a new address, one already there (ignoring case), one the list could not keep.
    Inputs = {L" new@example.org ", L"A@EXAMPLE.ORG", L"x@y.org, z@y.org"};
    for (int i = 0; i < 3; ++i) FormDriver::Click(D.bbAddRecipient);
    EXPECT_EQ(list.Items(),
              (std::vector<std::wstring>{L"a@example.org", L"b@example.org", L"c@example.org", L"new@example.org"}));
    EXPECT_EQ(list.State(3), cbChecked);
    EXPECT_EQ(list.ItemIndex(), 0) << "the address already there is selected";

    // Edited: the text changes, the state stays.
    list.SetItemIndex(1);
    Inputs = {L"bb@example.org"};
    FormDriver::Click(D.bbEditRecipient);
    EXPECT_EQ(list.Item(1), L"bb@example.org");
    // Editing keeps the '#' marker, shown as grayed.
    EXPECT_EQ(list.State(1), cbGrayed);

    // Removed after the question; No keeps it; the last one leaves the new last selected.
    ConfirmAnswer = mrNo;
    FormDriver::Click(D.bbRemoveRecipient);
    EXPECT_EQ(list.ItemCount(), 4);
    ConfirmAnswer = mrYes;
    FormDriver::Click(D.bbRemoveRecipient);
    EXPECT_EQ(list.Items(), (std::vector<std::wstring>{L"a@example.org", L"c@example.org", L"new@example.org"}));
    // After removing index 1, the selection stays at index 1, now the next entry.
    EXPECT_EQ(list.ItemIndex(), 1) << "the entry at the same index";
    list.SetItemIndex(2);
    FormDriver::Click(D.bbRemoveRecipient);
    // Removing the last entry moves the selection to the new last one.
    EXPECT_EQ(list.ItemIndex(), 1) << "the last entry";

    for (int i = 0; i < list.ItemCount(); ++i) {
      const RECT rc = list.ItemRect(i);
      // A point in the middle of the item's height, near its right edge and away from the check
      // box, so only the hint changes.
      SendMessageW(list.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(rc.right - 10, (rc.top + rc.bottom) / 2));
      hints.push_back(list.Hint());
    }
    // A click on the box changes the state, and the hint with it.
    const RECT first = list.ItemRect(0);
    // Five pixels in from the left lands on the check box. The click moves the first entry from
    // checked to grayed, as the third hint and the final record's '#' show.
    const LPARAM box = MAKELPARAM(first.left + 5, (first.top + first.bottom) / 2);
    SendMessageW(list.Handle(), WM_MOUSEMOVE, 0, box);
    SendMessageW(list.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, box);
    SendMessageW(list.Handle(), WM_LBUTTONUP, 0, box);
    hints.push_back(list.Hint());
    FormDriver::Click(D.OKBtn);
  });
  ASSERT_TRUE(Run(data, mode));
  // Three adds, the last two of which add nothing, then one edit.
  EXPECT_EQ(InputTitles, (std::vector<std::wstring>{L"New mail recipient", L"New mail recipient", L"New mail recipient",
                                                    L"Edit mail recipient"}));
  EXPECT_EQ(InputStart.back(), L"b@example.org") << "the edit starts from the entry";
  // The removal question comes twice for the entry declined the first time, then once for the last
  // entry.
  EXPECT_EQ(
      Messages,
      (std::vector<std::wstring>{
          L"The address \"x@y.org, z@y.org\" cannot be stored: it must not hold commas or blanks, nor begin "
          L"with \"#\" or \"*\".",
          L"Remove recipient:\r\nbb@example.org\r\nfrom list?", L"Remove recipient:\r\nbb@example.org\r\nfrom list?",
          L"Remove recipient:\r\nnew@example.org\r\nfrom list?"}));
  EXPECT_EQ(hints, (std::vector<std::wstring>{L"This recipient will receive a mail in any case",
                                              L"No mails are sent to this recipient",
                                              L"This recipient will receive a mail only if errors occured"}));
  // The first entry now carries '#' and the third keeps '*'; the edited and new entries were
  // removed.
  EXPECT_EQ(data.Recipients, L"#a@example.org,*c@example.org");
}

TEST_F(MailDlg, AttachmentsStopAtTenAndTheLeftOutAreCounted) {
  const std::wstring folder = test::OutputDir();
  TMailData data = FullData();
  data.Attachments.clear();
  // Eight paths leave room for two.
  for (int i = 0; i < 8; ++i) data.Attachments += (i ? L"," : L"") + (L"C:\\f" + std::to_wstring(i) + L".log");
  int mode = 0;
  std::vector<std::wstring> items;
  Drive([&](TMailDialog& D) {
    // Three files chosen with two places free: two go in, and the third is counted in the message.
    OpenDouble.Answer = {folder, L"x.log", L"y log.txt", L"z.log"};
    FormDriver::Click(D.bbAddAttachment);
    EXPECT_EQ(D.lbAttach.ItemCount(), 10);
    OpenDouble.Answer = {folder, L"w.log"};
    FormDriver::Click(D.bbAddAttachment);
    EXPECT_EQ(OpenDouble.Calls, 1) << "a full list opens no file dialog";

    // Edit without a selection adds: refused at ten, as adding is.
    D.lbAttach.SetItemIndex(-1);
    // With no selection, Edit works as Add and is refused at ten as Add is, with the same limit
    // message and no input dialog.
    FormDriver::Click(D.bbEditAttachment);
    // Remove the selection, then edit and add by typing.
    D.lbAttach.SetSelected(0, true);
    D.lbAttach.SetSelected(9, true);
    // Both selected entries go after one question, leaving eight: f1 to f7 and x.log.
    FormDriver::Click(D.bbRemoveAttachment);
    EXPECT_EQ(D.lbAttach.ItemCount(), 8);
    D.lbAttach.SetItemIndex(0);
    Inputs = {L"C:\\edited.log"};
    // Replaces the entry at index 0, which at this point is f1.
    FormDriver::Click(D.bbEditAttachment);
    D.lbAttach.SetItemIndex(-1);
    Inputs = {L"C:\\typed, with comma.log"};
    // Nothing is selected, so this adds at the end; the path keeps its comma.
    FormDriver::Click(D.bbEditAttachment);
    items = D.lbAttach.Items();
    FormDriver::Click(D.OKBtn);
  });
  ASSERT_TRUE(Run(data, mode));
  EXPECT_EQ(OpenDouble.Title, L"Select files to be attached");
  EXPECT_NE(OpenDouble.Flags & OFN_ALLOWMULTISELECT, 0u);
  EXPECT_NE(OpenDouble.Flags & OFN_FILEMUSTEXIST, 0u);
  EXPECT_EQ(Messages, (std::vector<std::wstring>{
                          L"Only 2 of the 3 chosen files were attached: the maximum number of attachments is 10!",
                          L"The maximum number of attachments is 10!", L"The maximum number of attachments is 10!",
                          L"Remove selected attachments?"}));
  EXPECT_EQ(InputTitles, (std::vector<std::wstring>{L"Edit attachment", L"Add attachment"}));
  ASSERT_EQ(items.size(), 9u);
  EXPECT_EQ(items.front(), L"C:\\edited.log");
  // Index 7 is x.log: edited.log, f2 to f7, then x.log, with the typed path as the ninth entry.
  EXPECT_EQ(items[7], folder + L"\\x.log");
  EXPECT_EQ(items.back(), L"C:\\typed, with comma.log");
  // The record holds the list as the reader gives it back.
  TMemIniFile ini(L"C:\\nowhere\\never-written.ini");
  WriteMailData(ini, L"Mail", data);
  TMailData read;
  ReadMailData(ini, L"Mail", read);
  EXPECT_EQ(SplitAttachments(read.Attachments), items);
}

TEST_F(MailDlg, APasswordTheStoredFormCannotKeepIsRefusedAtEntry) {
  struct TCase {
    const char* Name;
    std::vector<std::wstring> Typed;  // one per try
    std::wstring Message;             // for the first try
    std::wstring Kept;
  };
  // The password dialog takes one entry per try. A refused entry opens it again; when the queue is
  // empty it is cancelled and the old password stays. 64 characters pass, 65 do not.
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
    TMailData data = FullData();
    int mode = 0;
    std::wstring dots;
    Drive([&](TMailDialog& D) {
      Passwords.assign(c.Typed.begin(), c.Typed.end());
      FormDriver::Click(D.bbPassword);
      // Read right after the password dialog closes, before OK.
      dots = D.edtSmtpPwd.Text();
      FormDriver::Click(D.OKBtn);
    });
    ASSERT_TRUE(Run(data, mode));
    if (c.Message.empty()) {
      EXPECT_TRUE(Messages.empty());
    } else {
      EXPECT_EQ(Messages, std::vector<std::wstring>{c.Message});
    }
    EXPECT_EQ(PasswordTitles.front(), L"E-Mail configuration");
    EXPECT_EQ(data.Password, c.Kept);
    // One dot per character of the password that was kept.
    EXPECT_EQ(dots, std::wstring(c.Kept.size(), L'\x25CF'));
  }
}

TEST_F(MailDlg, TheHistoriesAreKeptInTheSettingsFileAfterOkAndAfterCancel) {
  // Longer histories than the dialog keeps.
  {
    TMemIniFile ini(IniName);
    // More entries than the dialog keeps: it keeps 15 servers, 15 subjects and 50 addresses, as
    // checked below.
    for (int i = 0; i < 20; ++i) {
      ini.WriteString(L"SmtpServer", L"History" + std::to_wstring(i), L"server" + std::to_wstring(i));
      ini.WriteString(L"Subjects", L"History" + std::to_wstring(i), L"subject" + std::to_wstring(i));
    }
    for (int i = 0; i < 60; ++i)
      ini.WriteString(L"MailTo", L"Address" + std::to_wstring(i), L"user" + std::to_wstring(i) + L"@x.org");
    ini.UpdateFile();
  }
  for (const bool ok : {true, false}) {
    SCOPED_TRACE(ok ? "OK" : "Cancel");
    TMailData data = FullData();
    data.Sender = ok ? L"sender@x.org" : L"other@x.org";
    int mode = 0;
    std::vector<std::wstring> senderItems;
    Drive([&](TMailDialog& D) {
      // Copied inside the loop, since the dialog is gone after Run.
      senderItems = D.edSender.Items();
      // The server box is focused first, so the following focus change counts as leaving it.
      D.edServer.SetFocus();
      FormDriver::SetText(D.edServer, ok ? L"typed.example.org" : L"cancelled.example.org");
      D.edUsername.SetFocus();  // leaving the box adds its text to the history
      Application.ProcessMessages();
      // A recipient added by input, in the OK run and the Cancel run alike.
      Inputs = {ok ? L"added@x.org" : L"cancelled@x.org"};
      FormDriver::Click(D.bbAddRecipient);
      FormDriver::Click(ok ? D.OKBtn : D.CancelBtn);
    });
    EXPECT_EQ(Run(data, mode), ok);
    if (ok) {
      ASSERT_GE(senderItems.size(), 2u);
      // The sender box offers the address history cut to 50, starting with Address0 of the file.
      EXPECT_EQ(senderItems.size(), 50u) << "the address history, at most 50";
      EXPECT_EQ(senderItems.front(), L"user0@x.org");
    }
    TMemIniFile ini(IniName);
    const std::wstring server = ok ? L"typed.example.org" : L"cancelled.example.org";
    // The typed server is at the top of the history after Cancel too, since it was added when the
    // box lost the focus.
    EXPECT_EQ(ini.ReadString(L"SmtpServer", L"History0", L""), server);
    EXPECT_EQ(ini.ReadSection(L"SmtpServer").size(), 15u);
    EXPECT_EQ(ini.ReadSection(L"Subjects").size(), 15u);
    EXPECT_EQ(ini.ReadSection(L"MailTo").size(), 50u);
    // After OK, the reply-to address is Address0 and the sender Address1; after Cancel, the added
    // recipient stays on top.
    EXPECT_EQ(ini.ReadString(L"MailTo", L"Address0", L""), ok ? L"admin@example.org" : L"cancelled@x.org")
        << "OK puts sender and reply-to on top; an added recipient goes in with the input";
    if (ok) {
      EXPECT_EQ(ini.ReadString(L"MailTo", L"Address1", L""), L"sender@x.org");
    }
  }
}

TEST_F(MailDlg, TheTestMailReportsEveryErrorOfTheMailer) {
  TmMailer mailer;  // no server behind it: Send fails
  TMailData data = FullData();
  data.SMTP = L"localhost";
  data.Port = 2525;
  int mode = 0;
  Drive([&](TMailDialog& D) {
    // The send runs within this click; the dialog must be enabled again once the click returns.
    FormDriver::Click(D.btnTest);
    EXPECT_TRUE(D.Enabled()) << "enabled again after the send";
    EXPECT_FALSE(D.Sending());
    FormDriver::Click(D.CancelBtn);
  });
  EXPECT_FALSE(Run(data, mode, &mailer));
  ASSERT_EQ(Results.size(), 1u);
  EXPECT_EQ(Results.front().rfind(L"Error during mail delivery (SMTP: localhost:2525)", 0), 0u)
      << Shown(Results.front());
  // Every entry of the mailer's error list appears on its own " - " line.
  for (const TSendError& error : mailer.ErrorList())
    EXPECT_NE(Results.front().find(L"\r\n - " + error.ErrMsg), std::wstring::npos) << Shown(error.ErrMsg);
  // The mailer's fields show what the dialog set up: a fixed HELO name and the record's server,
  // port and password.
  EXPECT_EQ(mailer.HeloName, L"Corvane");
  EXPECT_EQ(mailer.Host, L"localhost");
  EXPECT_EQ(mailer.Port, 2525);
  EXPECT_EQ(mailer.Password, L"geheim");
  EXPECT_EQ(mailer.Subject.rfind(L"Corvane: Mail delivery test on ", 0), 0u) << Shown(mailer.Subject);
  EXPECT_EQ(mailer.From.Name, L"Backup robot");
  // The sender is a plain name, so the reply-to address becomes the From address, as
  // TestMailSender's cases show.
  EXPECT_EQ(mailer.From.Address, L"admin@example.org");
  // The log goes into the LogDir set in SetUp.
  EXPECT_EQ(mailer.Logname(), test::OutputDir() + L"\\CvSmtp.log");
  ASSERT_EQ(mailer.Body.size(), 1u);
  EXPECT_EQ(mailer.Body.front().rfind(L"This is a test mail from ", 0), 0u);
  const auto header = [&](const std::wstring& Name) {
    for (const auto& [name, value] : mailer.ExtraHeaders())
      if (name == Name) return value;
    return std::wstring(L"<none>");
  };
  EXPECT_EQ(header(L"Sender"), L"admin@example.org");
  EXPECT_EQ(header(L"Reply-To"), L"admin@example.org");
  EXPECT_NE(header(L"User-Agent"), L"<none>");
}

TEST_F(MailDlg, EncryptedZipAsksForTheZipPasswordAndCancelKeepsTheOldOne) {
  struct TCase {
    const char* Name;
    std::vector<std::wstring> Typed;  // one per question
    std::vector<std::wstring> Messages;
    std::string Key;
  };
  // Clicking the encrypted choice asks for the zip password, and a new one replaces the key.
  // Cancel keeps the old key while the mode stays encrypted, and a password that is too long is
  // refused and asked for again.
  const TCase cases[] = {
      {"a new password", {L"neu-geheim"}, {}, "neu-geheim"},
      {"cancelled", {}, {}, "zip"},
      {"too long, then a good one",
       {std::wstring(65, L'z'), L"kurz"},
       {L"The password is too long to be stored (at most 64 bytes in the system's code page)."},
       "kurz"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.clear();
    PasswordTitles.clear();
    TMailData data = FullData();
    // Starts from a plain zip, so the click on the encrypted button is a change.
    data.ZipMode = zmYes;
    int mode = 0;
    Drive([&](TMailDialog& D) {
      Passwords.assign(c.Typed.begin(), c.Typed.end());
      FormDriver::Click(*D.rgZip.Buttons(zmEncrypt));
      FormDriver::Click(D.OKBtn);
    });
    ASSERT_TRUE(Run(data, mode));
    ASSERT_FALSE(PasswordTitles.empty());
    EXPECT_EQ(PasswordTitles.front(), L"File encryption");
    EXPECT_EQ(Messages, c.Messages);
    EXPECT_EQ(data.ZipMode, zmEncrypt);
    EXPECT_EQ(data.CryptKey, c.Key);
  }
}

TEST_F(MailDlg, APlaceholderGoesIntoTheSubjectWhereTheCaretWasLeft) {
  TMailData data = FullData();
  data.Subject = L"Backup of ";
  int mode = 0;
  Drive([&](TMailDialog& D) {
    D.edSubject.SetFocus();
    // Puts the caret after "Backup " (7 characters), so the placeholder goes between "Backup " and
    // "of ".
    D.edSubject.SetSelStart(static_cast<int>(std::wstring(L"Backup ").size()));
    D.bbPlaceholder.SetFocus();  // the user's click takes the focus from the box
    Application.ProcessMessages();
    FormDriver::Click(D.bbPlaceholder);
    FormDriver::Click(D.OKBtn);
  });
  ASSERT_TRUE(Run(data, mode));
  ASSERT_EQ(PlaceholderCaptions.size(), 1u);
  EXPECT_NE(PlaceholderCaptions.front().find(L"Backup"), std::wstring::npos)
      << "the action of the task: " << Shown(PlaceholderCaptions.front());
  ASSERT_GT(data.Subject.size(), std::wstring(L"Backup of ").size());
  EXPECT_EQ(data.Subject.rfind(L"Backup %", 0), 0u) << Shown(data.Subject);
  // The text after the caret stays at the end.
  EXPECT_EQ(data.Subject.substr(data.Subject.size() - 3), L"of ") << Shown(data.Subject);
}

TEST(MailTexts, FailureAndSuccessTextsNameEveryErrorAndEveryAddress) {
  struct TCase {
    const char* Name;
    TSendErrors Errors;
    std::wstring Warning;
    std::wstring Text;
  };
  // The failure text has a header with server and port, then each error on a line after "\r\n - ".
  // A refused recipient is phrased as an undeliverable address, and a warning follows after an
  // empty line.
  const TCase cases[] = {
      {"a refused recipient among others",
       {{seSmtp, L"Authentication Failed"}, {seFailedRecipient, L"x@y.org"}},
       L"",
       L"Error during mail delivery (SMTP: mail.x.org:25)\r\n - Authentication Failed\r\n - Could not deliver mail to "
       L"x@y.org!"},
      {"no entry", {}, L"", L"Error during mail delivery (SMTP: mail.x.org:25)"},
      {"with the warning",
       {{seNoSecure, L"Error creating SSL session."}},
       L"Sent unencrypted.",
       L"Error during mail delivery (SMTP: mail.x.org:25)\r\n - Error creating SSL session.\r\n\r\nSent unencrypted."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(MailFailureText(L"mail.x.org", 25, c.Errors, c.Warning), c.Text);
  }
  // The success text lists the addresses joined by ", " under a fixed first line.
  EXPECT_EQ(MailSuccessText({L"a@x.org", L"b@x.org"}, L""), L"Mail notifications were sent to:\r\na@x.org, b@x.org");
  EXPECT_EQ(MailSuccessText({L"a@x.org"}, L"The connection was not encrypted."),
            L"Mail notifications were sent to:\r\na@x.org\r\n\r\nThe connection was not encrypted.");

  // A sender holding an address becomes the From address under a fixed name. A plain name stays
  // the name, and the reply-to gives the address, empty when there is none.
  const struct {
    std::wstring Sender, Reply, Name, Address;
  } senders[] = {
      {L"Backup robot", L"admin@x.org", L"Backup robot", L"admin@x.org"},
      {L"robot@x.org", L"admin@x.org", L"Corvane", L"robot@x.org"},
      {L"Robot", L"", L"Robot", L""},
  };
  for (const auto& s : senders) {
    const TMailAddress from = TestMailSender(s.Sender, s.Reply);
    EXPECT_EQ(from.Name, s.Name);
    EXPECT_EQ(from.Address, s.Address);
  }
}

// Fixture for the result dialog alone; TearDown frees the dialog kept between calls.
class MailTestDlg : public test::TDialogTest {
protected:
  void TearDown() override {
    FreeMailTestDialog();
    TDialogTest::TearDown();
  }
};

TEST_F(MailTestDlg, TheDialogFitsItsTextAndShowsAndDeletesTheLog) {
  const std::wstring log = test::OutputFile(L"CvSmtp.log");
  // A small log, so Show and Delete have a file to work on.
  test::WriteBytes(log, "Stat 2026-12-13 10:00:00.000: Connected.\r\n");
  const std::wstring text =
      L"Error during mail delivery (SMTP: mail.example.org:25)\r\n - Authentication Failed\r\n - Could not deliver "
      L"mail to a-rather-long-address-of-somebody@example.org!";
  std::vector<std::wstring> seen;
  int textWidth = 0, clientWidth = 0, textBottom = 0, groupTop = 0;
  bool iconShown = false;
  Application.OnModalShown = [&](TForm& Form) {
    if (auto* viewer = dynamic_cast<TShowTextDialog*>(&Form)) {
      // The viewer's caption is cut at " [", so whatever follows does not matter.
      seen.push_back(L"viewer: " + viewer->Caption().substr(0, viewer->Caption().find(L" [")));
      viewer->SetModalResult(mrCancel);
      return;
    }
    // Message boxes are answered Yes and recorded with a "box: " prefix.
    if (test::AnswerBox(Form, seen, mrYes, [](const TShowMsgDialog& Box) { return L"box: " + Box.MessageText(); }))
      return;
    if (auto* dialog = dynamic_cast<TMailTestDialog*>(&Form)) {
      iconShown = dialog->imgIcon.Visible();
      textWidth = dialog->lbText.Width();
      clientWidth = dialog->ClientWidth();
      textBottom = dialog->lbText.Top() + dialog->lbText.Height();
      groupTop = dialog->gbLog.Top();
      EXPECT_EQ(dialog->Caption(), L"Mail delivery status");
      FormDriver::Click(dialog->bbShow);
      FormDriver::Click(dialog->bbDelete);
      FormDriver::Click(dialog->bbDelete);  // gone: no question
      FormDriver::Click(dialog->OKBtn);
    }
  };
  ShowMailTestResult(text, log, mdtError);
  EXPECT_TRUE(iconShown);
  // Only one question, because the second Delete finds no file.
  EXPECT_EQ(seen,
            (std::vector<std::wstring>{L"viewer: Mail delivery status", L"box: Delete log file \"" + log + L"\"?"}));
  EXPECT_FALSE(test::Exists(log));
  TFont font;
  // The label's font after the dialog closed, read from the instance that MailTestDialog gives.
  font.AssignHandle(reinterpret_cast<HFONT>(SendMessageW(MailTestDialog()->lbText.Handle(), WM_GETFONT, 0, 0)));
  // The label is at least as wide as the text, fits in the client area and ends above the log
  // group.
  EXPECT_GE(textWidth, TextExtentOfFont(text, font).x) << "the text is not cut";
  EXPECT_LE(MailTestDialog()->lbText.Left() + textWidth, clientWidth);
  EXPECT_LE(textBottom, groupTop);

  // A custom message has no icon.
  Application.OnModalShown = [&](TForm& Form) {
    if (auto* dialog = dynamic_cast<TMailTestDialog*>(&Form)) {
      iconShown = dialog->imgIcon.Visible();
      dialog->SetModalResult(mrOk);
    }
  };
  // mdtCustom shows no icon.
  ShowMailTestResult(L"Done.", log, mdtCustom);
  EXPECT_FALSE(iconShown);
}

TEST_F(MailTestDlg, PicturesOfSuccessAndFailure) {
  const struct {
    const wchar_t* Name;
    std::wstring Text;
    TMsgDialogType Type;
  } looks[] = {
      {L"mailtest-success", MailSuccessText({L"admin@example.org", L"backup@example.org"}, L""), mdtInformation},
      {L"mailtest-failure",
       MailFailureText(L"smtp.example.org", 465,
                       {{seSmtp, L"Authentication Failed"}, {seFailedRecipient, L"nobody@example.org"}}, L""),
       mdtError},
  };
  for (const auto& look : looks) {
    // Called once per picture name, DPI and language.
    test::ForEachLook(look.Name, [&](const std::wstring& Name, int Dpi, bool German) {
      TMailTestDialog dialog;
      dialog.ChangeDpi(Dpi);
      // The texts as the dialog builds them in the language of the picture.
      const std::wstring text =
          look.Type == mdtError
              ? MailFailureText(L"smtp.example.org", 465,
                                {{seSmtp, L"Authentication Failed"}, {seFailedRecipient, L"nobody@example.org"}}, L"")
              : MailSuccessText({L"admin@example.org", L"backup@example.org"}, L"");
      // The text is built inside the loop so it comes in the picture's language; look.Text was
      // built before, so in German the two differ.
      if (German) {
        EXPECT_NE(text, look.Text) << "translated";
      }
      Application.OnModalShown = [&](TForm& Form) {
        EXPECT_TRUE(test::SettleAndSave(Name));
        Form.SetModalResult(mrOk);
      };
      // No log file for the pictures.
      dialog.Execute(text, L"", look.Type);
    });
  }
}

TEST_F(MailDlg, PicturesOfTheDialog) {
  test::ForEachLook(L"maildlg", [&](const std::wstring& Name, int Dpi, bool) {
    TMailData data = FullData();
    int mode = 1;
    Drive([&](TMailDialog& D) {
      // A selected recipient and attachment, so the pictures show a selection.
      D.lbRecipients.SetItemIndex(1);
      D.lbAttach.SetSelected(1, true);
      EXPECT_TRUE(test::SettleAndSave(Name));
      FormDriver::Click(D.CancelBtn);
    });
    // Run without the settings file, so stored histories do not change the picture.
    Run(data, mode, nullptr, false, Dpi);
  });
}

// The task's bold title grows with the DPI as every text of the dialog does,
// whether the dialog is made on a screen of 144 dpi or moves to one.
TEST_F(MailDlg, TheTitlesOwnFontFollowsTheDpiOnce) {
  struct TFonts {
    LOGFONTW Title, Text;
  };
  // As the dialog shows them.
  const auto fonts = [this](int Born, int Moved) {
    TFonts shown{};
    Drive([&](TMailDialog& D) {
      shown = {FontOf(D.lbTask), FontOf(D.lbServer)};
      FormDriver::Click(D.CancelBtn);
    });
    const test::TWindowDpiScope screen(Born);
    TMailDialog dialog;
    dialog.ChangeDpi(Moved);
    TMailData data = FullData();
    int mode = 1;
    dialog.Execute(nullptr, L"Backup: Mail data", data, mode);
    return shown;
  };
  const TFonts at96 = fonts(96, 96);
  // LOGFONT heights may be negative for a character height, so absolute values are compared.
  const int title96 = std::abs(at96.Title.lfHeight), text96 = std::abs(at96.Text.lfHeight);
  EXPECT_GT(title96, 0);
  EXPECT_EQ(at96.Title.lfWeight, FW_BOLD);
  const struct {
    const char* Name;
    int Born, Moved;
  } cases[] = {{"made at 144 dpi", 144, 144}, {"made at 96 dpi, moved to 144", 96, 144}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TFonts at144 = fonts(c.Born, c.Moved);
    // 144 / 96 = 1.5, so a 16 px title at 96 dpi must come out at 24 px, give or take 1.
    EXPECT_NEAR(std::abs(at144.Title.lfHeight), title96 * 1.5, 1.0) << title96 << " px at 96 dpi";
    EXPECT_NEAR(std::abs(at144.Text.lfHeight), text96 * 1.5, 1.0) << "the dialog's other texts";
    // Still bold after scaling.
    EXPECT_EQ(at144.Title.lfWeight, FW_BOLD);
  }
}

// The test mail against real servers on loopback. The driver
// tests/mail/maildlg_servers.py starts them, names their ports and the
// account in the environment, runs these tests and then reads what the
// servers received; without it they are skipped.
class MailDlgServer : public MailDlg {
protected:
  void SetUp() override {
    MailDlg::SetUp();
    User = test::Env(L"CORVANE_SMTP_USER");
    Password = test::Env(L"CORVANE_SMTP_PASSWORD");
    // Skipped unless the driver set the account.
    if (User.empty()) GTEST_SKIP() << "run by maildlg_servers.py";
  }
  // A missing or non-numeric variable gives port 0.
  static int Port(const wchar_t* Name) { return _wtoi(test::Env(Name).c_str()); }
  TMailData Settings(int Port, TSecTransfer Mode) {
    TMailData data;
    data.SMTP = L"localhost";
    data.Port = Port;
    data.Username = User;
    data.Password = Password;
    data.SecureMode = Mode;
    data.Sender = L"Backup robot";
    data.ReplyTo = L"admin@corvane.test";
    // One recipient with each marker; the test mail goes to all three.
    data.Recipients = L"a@corvane.test,#b@corvane.test,*c@corvane.test";
    return data;
  }
  // Sends the test mail once from the dialog and cancels it.
  void SendFromDialog(TMailData Data, TmMailer& Mailer) {
    int mode = 1;
    Drive([&](TMailDialog& D) {
      FormDriver::Click(D.btnTest);
      FormDriver::Click(D.CancelBtn);
    });
    EXPECT_FALSE(Run(Data, mode, &Mailer));
  }
  std::wstring User, Password;
};

// Compared with the image indexes in ResultIcons, so riWarning is 0, riError 1 and riInfo 2.
enum TResultIcon { riWarning, riError, riInfo };

TEST_F(MailDlgServer, TheTestMailGoesToEveryRecipientAndTheDialogStaysDisabledUntilItIsSent) {
  TmMailer mailer(test::Env(L"CORVANE_MAILER_FOLDER"));
  mailer.ContentType = ctUtf8;
  TMailDialog* dialog = nullptr;
  std::vector<bool> enabledWhileSending;
  int secondClicks = 0;
  // Called for each progress report. It pumps messages, records whether the dialog is enabled, and
  // clicks Test a second time on the first report only.
  mailer.OnSending = [&](TmMailer*, TWorkMode, int64_t) {
    Application.ProcessMessages();
    if (!dialog) return;
    enabledWhileSending.push_back(IsWindowEnabled(dialog->Handle()) != 0);
    if (secondClicks++ == 0) FormDriver::Click(dialog->btnTest);  // must not start a second send
  };
  int mode = 1;
  TMailData data = Settings(Port(L"CORVANE_SMTP_PORT_OK"), stNone);
  Drive([&](TMailDialog& D) {
    dialog = &D;
    FormDriver::Click(D.btnTest);
    // Cleared once the send has returned, so later reports would record nothing.
    dialog = nullptr;
    EXPECT_TRUE(D.Enabled());
    FormDriver::Click(D.CancelBtn);
  });
  EXPECT_FALSE(Run(data, mode, &mailer));
  ASSERT_FALSE(enabledWhileSending.empty()) << "progress was reported";
  // The dialog was disabled at every report.
  EXPECT_EQ(std::count(enabledWhileSending.begin(), enabledWhileSending.end(), true), 0);
  // One result, naming all three recipients whatever their markers.
  EXPECT_EQ(Results, std::vector<std::wstring>{
                         L"Mail notifications were sent to:\r\na@corvane.test, b@corvane.test, c@corvane.test"});
  EXPECT_EQ(ResultIcons, std::vector<int>{riInfo});
  EXPECT_TRUE(Messages.empty()) << testing::PrintToString(Messages);
  EXPECT_TRUE(mailer.ErrorList().empty());
}

TEST_F(MailDlgServer, IfAvailableWithoutStartTlsWarnsThatNothingWasEncrypted) {
  TmMailer mailer(test::Env(L"CORVANE_MAILER_FOLDER"));
  // TLS-if-available against a server without STARTTLS: the mail goes through, with the mailer's
  // insecure warning in the text and a warning icon.
  SendFromDialog(Settings(Port(L"CORVANE_SMTP_PORT_CLEAR"), stExplicit), mailer);
  ASSERT_EQ(Results.size(), 1u);
  EXPECT_FALSE(mailer.InsecureWarning().empty());
  EXPECT_EQ(Results.front(),
            MailSuccessText({L"a@corvane.test", L"b@corvane.test", L"c@corvane.test"}, mailer.InsecureWarning()));
  EXPECT_EQ(ResultIcons, std::vector<int>{riWarning});
}

TEST_F(MailDlgServer, EveryErrorOfTheServerIsListed) {
  struct TCase {
    const char* Name;
    std::wstring Password;
    std::wstring Recipients;
    std::wstring Line;
  };
  const TCase cases[] = {
      {"a wrong password", L"wrong", L"a@corvane.test", L"\r\n - Authentication Failed"},
      {"a refused recipient", L"", L"nobody@corvane.test", L"\r\n - Could not deliver mail to nobody@corvane.test!"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Results.clear();
    ResultIcons.clear();
    TmMailer mailer(test::Env(L"CORVANE_MAILER_FOLDER"));
    TMailData data = Settings(Port(L"CORVANE_SMTP_PORT_REJECT"), stNone);
    // An empty case password keeps the account's own password.
    if (!c.Password.empty()) data.Password = c.Password;
    data.Recipients = c.Recipients;
    SendFromDialog(data, mailer);
    ASSERT_EQ(Results.size(), 1u);
    // Format fills in the port the driver gave.
    const std::wstring head = Format(L"Error during mail delivery (SMTP: localhost:%d)", {data.Port});
    EXPECT_EQ(Results.front().rfind(head, 0), 0u) << Shown(Results.front());
    EXPECT_NE(Results.front().find(c.Line), std::wstring::npos) << Shown(Results.front());
    EXPECT_EQ(ResultIcons, std::vector<int>{riError});
  }
}

}  // namespace
