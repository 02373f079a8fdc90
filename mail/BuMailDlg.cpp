/*
 * Lets the user edit one set of mail settings (TMailData) and the mode in which mail is sent, and
 * send a test mail with what is on screen. Init loads the server, user, subject and address
 * histories once from a settings file, and the destructor saves the address history back. Execute
 * copies the data into the controls, shows the dialog modally and, only on OK, writes the controls
 * back into the caller's data. CheckSettings guards both the OK button and the Test button.
 * SendTestMail fills the caller's mailer from the controls and shows the outcome through the text
 * builders at the top.
 */
#include "mail/BuMailDlg.h"

#include <algorithm>
#include <iterator>

#include "foundation/BuConsts.h"
#include "foundation/ControlUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "mail/MailDlgParts.h"
#include "mail/MailTestDlg.h"
#include "platform/DateTimeFormat.h"
#include "platform/Dialogs.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/InpText.h"
#include "ui/NewPwdDlg.h"
#include "ui/PhDlg.h"
#include "ui/PwdDlg.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StatWind.h"
#include "ui/WinUtils.h"

namespace {

// Indexes into imlGlyphs, in the order the list is filled.
enum TGlyph { giOk, giCancel, giAdd, giRemove, giEdit, giPassword, giPlaceholder, giTest };

// Items of rgMode, of rgLog and of rgZip.
enum TModeItem { miNever, miOnErrors, miAsSpecified };
// Unlike TModeItem, the second item here is Always and the third Only on errors; Execute maps both
// ways by name, so the two orders must not be mixed up.
enum TLogItem { liNever, liAlways, liOnErrors };

// The settings' sections of the histories.
constexpr const wchar_t* kServerSection = L"SmtpServer";
// Sections of the settings file named by Init, one per history combo, plus the section and item
// prefix of the address history hl.
constexpr const wchar_t* kUserSection = L"MailUser";
constexpr const wchar_t* kSubjectSection = L"Subjects";
constexpr const wchar_t* kAddressSection = L"MailTo";
constexpr const wchar_t* kAddressPrefix = L"Address";

// Opened by F1 in FormKeyDown.
constexpr const wchar_t* kHelpTopic = L"cv-options.html#mail";
// Used as the test mailer's HELO name, and as the sender's display name when the sender text is
// itself an address (see TestMailSender).
constexpr const wchar_t* kHeloName = L"Corvane";
// Joined directly to GetLogFolder() in SendTestMail, so the folder text must already end in a
// separator.
constexpr const wchar_t* kLogName = L"CvSmtp.log";
constexpr const wchar_t* kBadAddress =
    N_(L"The address \"%s\" cannot be stored: it must not hold commas or blanks, nor begin with \"#\" or \"*\".");

// The hint of the recipient list by the state of the item under the mouse.
constexpr const wchar_t* kStateHints[] = {
    /* cbUnchecked */ N_(L"No mails are sent to this recipient"),
    /* cbChecked */ N_(L"This recipient will receive a mail in any case"),
    /* cbGrayed */ N_(L"This recipient will receive a mail only if errors occured"),
};
// lbRecipientsHotItem indexes this array with a check box state, so it needs exactly one entry for
// each state up to cbGrayed.
static_assert(std::size(kStateHints) == cbGrayed + 1);

// rmAlways, and any value not named in the switch, fall through to cbChecked.
TCheckBoxState StateOfMark(TRecipientMark Mark) {
  switch (Mark) {
    case rmOnError: return cbGrayed;
    case rmNever: return cbUnchecked;
    case rmAlways: break;
  }
  return cbChecked;
}

// The inverse of StateOfMark; cbChecked and any unnamed state give rmAlways.
TRecipientMark MarkOfState(TCheckBoxState State) {
  switch (State) {
    case cbGrayed: return rmOnError;
    case cbUnchecked: return rmNever;
    case cbChecked: break;
  }
  return rmAlways;
}

// An address the comma list of recipients could not give back as typed.
bool IsStorableAddress(const std::wstring& Address) {
  return !Address.empty() && Address.find_first_of(L", \t") == std::wstring::npos && Address.front() != L'#' &&
         Address.front() != L'*';
}

// The separator goes only between items, so {"a","b"} with ", " gives "a, b", and an empty list
// gives an empty text.
std::wstring Joined(const std::vector<std::wstring>& Items, const std::wstring& Separator) {
  std::wstring text;
  for (const std::wstring& item : Items) {
    if (!text.empty()) text += Separator;
    text += item;
  }
  return text;
}

// Each search resumes just past the inserted To, so a To that contains From is not replaced again.
// For example, ": " to ":\r\n" in "x: y" continues from position 4. From must not be empty.
std::wstring ReplaceAll(std::wstring Text, std::wstring_view From, std::wstring_view To) {
  for (size_t pos = Text.find(From); pos != std::wstring::npos; pos = Text.find(From, pos + To.size()))
    Text.replace(pos, From.size(), To);
  return Text;
}

// Copies the result of Trim into an owned string that callers can store or compare.
std::wstring Trimmed(const std::wstring& Text) { return std::wstring(Trim(Text)); }

}  // namespace

// The header shows host and port, with a negative port shown as 0. Each error follows on its own
// line after " - ". A failed recipient's ErrMsg is wrapped in the could-not-deliver sentence,
// while other errors appear as they are. A non-empty warning follows after a blank line.
std::wstring MailFailureText(const std::wstring& Host, int Port, const TSendErrors& Errors,
                             const std::wstring& Warning) {
  std::wstring text =
      Format(_(L"Error during mail delivery (SMTP: %s:%u)"), {Host, static_cast<unsigned>(std::max(Port, 0))});
  for (const TSendError& error : Errors) {
    text += L"\r\n - ";
    text +=
        error.ErrType == seFailedRecipient ? Format(_(L"Could not deliver mail to %s!"), {error.ErrMsg}) : error.ErrMsg;
  }
  if (!Warning.empty()) text += L"\r\n\r\n" + Warning;
  return text;
}

// The addresses are joined with ", ", then every ": " in the whole text becomes ":\r\n", so the
// list starts on its own line. This also applies to any ": " in the translation or in an address.
std::wstring MailSuccessText(const std::vector<std::wstring>& Addresses, const std::wstring& Warning) {
  std::wstring text =
      ReplaceAll(Format(_(L"Mail notifications were sent to: %s"), {Joined(Addresses, L", ")}), L": ", L":\r\n");
  if (!Warning.empty()) text += L"\r\n\r\n" + Warning;
  return text;
}

TMailAddress TestMailSender(const std::wstring& SenderText, const std::wstring& ReplyTo) {
  if (SenderText.find(L'@') == std::wstring::npos) return {SenderText, ReplyTo};
  return {kHeloName, SenderText};
}

// --- TMailDialog ------------------------------------------------------------

TMailDialog::TMailDialog()
    : TForm({.Caption = N_(L"E-Mail configuration"),
             .ClientWidth = 664,
             .ClientHeight = 560,
             .BorderStyle = bsDialog,
             .BorderIcons = biSystemMenu,
             .Position = poDesigned,
             .KeyPreview = true}),
      lbTask(this, {.Name = L"lbTask", .Left = 8, .Top = 8, .Width = 648, .Height = 20}),
      lbServer(this, {.Left = 8, .Top = 36, .Caption = N_(L"SMTP server:")}),
      edServer(this, {.Name = L"edServer", .Left = 8, .Top = 54, .Width = 236, .Height = 23}),
      lbPort(this, {.Left = 252, .Top = 36, .Caption = N_(L"Port:")}),
      edPort(this, {.Name = L"edPort", .Left = 252, .Top = 54, .Width = 72, .Height = 23}),
      lbUsername(this, {.Left = 8, .Top = 84, .Caption = N_(L"User name:")}),
      edUsername(this, {.Name = L"edUsername", .Left = 8, .Top = 102, .Width = 316, .Height = 23}),
      lbPassword(this, {.Left = 8, .Top = 132, .Caption = N_(L"Password:")}),
      edtSmtpPwd(this, {.Name = L"edtSmtpPwd", .Left = 8, .Top = 150, .Width = 272, .Height = 23}),
      bbPassword(this, {.Name = L"bbPassword", .Left = 288, .Top = 146, .Width = 36, .Height = 31}),
      gbSecure(this, {.Name = L"gbSecure",
                      .Left = 8,
                      .Top = 182,
                      .Width = 316,
                      .Height = 56,
                      .Caption = N_(L"Use secure data connection")}),
      cbSecure(&gbSecure, {.Name = L"cbSecure", .Left = 12, .Top = 22, .Width = 292, .Height = 23}, csOwnerDrawFixed),
      lbSender(this, {.Left = 8, .Top = 246, .Caption = N_(L"Sender:")}),
      edSender(this, {.Name = L"edSender", .Left = 8, .Top = 264, .Width = 316, .Height = 23}),
      lbReply(this, {.Left = 8, .Top = 294, .Caption = N_(L"Reply-to address:")}),
      edReply(this, {.Name = L"edReply", .Left = 8, .Top = 312, .Width = 316, .Height = 23}),
      lbSubject(this, {.Left = 8, .Top = 342, .Caption = N_(L"Subject:")}),
      edSubject(this, {.Name = L"edSubject", .Left = 8, .Top = 360, .Width = 272, .Height = 23}),
      bbPlaceholder(this, {.Name = L"bbPlaceholder", .Left = 288, .Top = 356, .Width = 36, .Height = 31}),
      rgMode(this, {.Name = L"rgMode",
                    .Left = 8,
                    .Top = 396,
                    .Width = 316,
                    .Height = 100,
                    .Caption = N_(L"Send mail after action")}),
      lbRecipientsCaption(this, {.Left = 340, .Top = 36, .Caption = N_(L"Recipients:")}),
      lbRecipients(this, {.Name = L"lbRecipients", .Left = 340, .Top = 54, .Width = 272, .Height = 124}),
      bbAddRecipient(this, {.Name = L"bbAddRecipient", .Left = 620, .Top = 54, .Width = 36, .Height = 31}),
      bbRemoveRecipient(this, {.Name = L"bbRemoveRecipient", .Left = 620, .Top = 90, .Width = 36, .Height = 31}),
      bbEditRecipient(this, {.Name = L"bbEditRecipient", .Left = 620, .Top = 126, .Width = 36, .Height = 31}),
      lbNote(this, {.Name = L"lbNote",
                    .Left = 340,
                    .Top = 182,
                    .Width = 316,
                    .Height = 34,
                    .Caption = N_(L"Only recipients with checkmarks will receive a mail in any case")}),
      rgLog(
          this,
          {.Name = L"rgLog", .Left = 340, .Top = 220, .Width = 154, .Height = 100, .Caption = N_(L"Attach log file")}),
      rgZip(
          this,
          {.Name = L"rgZip", .Left = 502, .Top = 220, .Width = 154, .Height = 100, .Caption = N_(L"Pack as zip file")}),
      lbAttachCaption(this, {.Left = 340, .Top = 328, .Caption = N_(L"Other attachments:")}),
      lbAttach(this, {.Name = L"lbAttach", .Left = 340, .Top = 346, .Width = 272, .Height = 150}),
      bbAddAttachment(this, {.Name = L"bbAddAttachment", .Left = 620, .Top = 346, .Width = 36, .Height = 31}),
      bbRemoveAttachment(this, {.Name = L"bbRemoveAttachment", .Left = 620, .Top = 382, .Width = 36, .Height = 31}),
      bbEditAttachment(this, {.Name = L"bbEditAttachment", .Left = 620, .Top = 418, .Width = 36, .Height = 31}),
      btnTest(this, {.Name = L"btnTest", .Left = 8, .Top = 514, .Width = 120, .Height = 36, .Caption = N_(L"Test")}),
      OKBtn(this, {.Name = L"OKBtn", .Left = 448, .Top = 514, .Width = 100, .Height = 36, .Caption = N_(L"OK")}),
      CancelBtn(this,
                {.Name = L"CancelBtn", .Left = 556, .Top = 514, .Width = 100, .Height = 36, .Caption = N_(L"Cancel")}) {
  // The range checked by edPort.CheckRange when OK is pressed.
  edPort.SetMinValue(0);
  edPort.SetMaxValue(65535);
  edPort.SetValue(kMailDefaultPort);
  // The box only shows dots derived from MailPwd; the password itself is changed through
  // bbPassword.
  edtSmtpPwd.SetReadOnly(true);
  // Item positions are secure modes: Execute selects item fSecureMode, and cbSecureCloseUp hands
  // the chosen index on.
  cbSecure.SetItems({N_(L"None"), N_(L"If available (explicit)"), N_(L"Require (explicit)"), N_(L"Always (implicit)")});
  rgMode.SetItems({N_(L"Never"), N_(L"Only on errors"), N_(L"As specified in list of recipients")});
  rgLog.SetItems({N_(L"Never"), N_(L"Always"), N_(L"Only on errors")});
  // Item positions match TZipMode from zmNo to zmEncrypt, because Execute casts the index directly
  // in both directions.
  rgZip.SetItems({N_(L"No"), N_(L"Plain text"), N_(L"Encrypted")});
  for (THistoryCombo* combo : {&edServer, &edUsername, &edSubject}) combo->SetMaxItems(kMailComboHistory);
  edServer.SetHint(N_(L"SMTP server"));
  edUsername.SetHint(N_(L"User name"));
  edSubject.SetHint(N_(L"Subject"));
  edSender.SetHint(N_(L"Sender: a name or a mail address"));
  edReply.SetHint(N_(L"Reply-to address"));
  bbPassword.SetHint(N_(L"Enter password"));
  bbPlaceholder.SetHint(N_(L"Insert placeholder"));
  bbAddRecipient.SetHint(N_(L"Add recipient"));
  bbRemoveRecipient.SetHint(N_(L"Remove recipient"));
  bbEditRecipient.SetHint(N_(L"Edit recipient"));
  bbAddAttachment.SetHint(N_(L"Add attachment"));
  bbRemoveAttachment.SetHint(N_(L"Remove selected attachments"));
  bbEditAttachment.SetHint(N_(L"Edit attachment"));
  btnTest.SetHint(N_(L"Send a test mail"));
  // Each glyph index selects an icon by its place in the AddIcons list of FormCreate, which must
  // keep the order of TGlyph.
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, giOk},
                              {&CancelBtn, giCancel},
                              {&bbAddRecipient, giAdd},
                              {&bbRemoveRecipient, giRemove},
                              {&bbEditRecipient, giEdit},
                              {&bbAddAttachment, giAdd},
                              {&bbRemoveAttachment, giRemove},
                              {&bbEditAttachment, giEdit},
                              {&bbPassword, giPassword},
                              {&bbPlaceholder, giPlaceholder},
                              {&btnTest, giTest}});
  SetOkCancel(OKBtn, CancelBtn);

  OnShow = [this](TControl*) { FormShow(); };
  OnCloseQuery = [this](TControl*, bool& CanClose) { FormCloseQuery(CanClose); };
  OnKeyDown = [this](TControl*, WORD& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };
  bbPassword.OnClick = [this](TControl*) { bbPasswordClick(); };
  cbSecure.OnSelect = [this](TControl*) { cbSecureCloseUp(); };
  cbSecure.OnDrawItem = [this](TWinControl*, int Index, const RECT& Rect, TOwnerDrawState) {
    cbSecureDrawItem(Index, Rect);
  };
  rgLog.OnClick = [this](TControl*) { rgLogClick(); };
  rgZip.OnClick = [this](TControl*) { rgZipClick(); };
  bbAddRecipient.OnClick = [this](TControl*) { bbAddRecipientClick(); };
  bbEditRecipient.OnClick = [this](TControl*) { bbEditRecipientClick(); };
  // A double click on a recipient opens the same edit as bbEditRecipient.
  lbRecipients.OnDblClick = [this](TControl*) { bbEditRecipientClick(); };
  bbRemoveRecipient.OnClick = [this](TControl*) { bbRemoveRecipientClick(); };
  lbRecipients.OnHotItemChange = [this](TControl*) { lbRecipientsHotItem(); };
  // Ticking an item changes its state under the mouse, so the hint is recomputed just as when the
  // hot item changes.
  lbRecipients.OnClickCheck = [this](TControl*) { lbRecipientsHotItem(); };
  bbAddAttachment.OnClick = [this](TControl*) { bbAddAttachmentClick(); };
  bbEditAttachment.OnClick = [this](TControl*) { bbEditAttachmentClick(); };
  bbRemoveAttachment.OnClick = [this](TControl*) { bbRemoveAttachmentClick(); };
  bbPlaceholder.OnClick = [this](TControl*) { bbPlaceholderClick(); };
  edSubject.OnExit = [this](TControl*) { edSubjectExit(); };
  btnTest.OnClick = [this](TControl*) { btnTestClick(); };
  // Runs last, once every control exists and all handlers are attached.
  FormCreate();
}

// The history is saved inside a try, so no exception leaves the destructor; a failure goes to the
// application's handler instead.
TMailDialog::~TMailDialog() {
  try {
    FormDestroy();
  } catch (...) {
    Application.HandleException();
  }
}

// The translation runs first, before fonts and icons are set up.
void TMailDialog::FormCreate() {
  TranslateComponent(*this);
  TFont bold = FormFont();
  bold.SetStyle(fsBold);
  lbTask.SetFont(bold);
  // The names follow TGlyph from giOk to giTest; the glyph indexes in the constructor depend on
  // this order.
  AddIcons(imlGlyphs, {L"ok", L"cancel", L"list-add", L"list-rem", L"list-edit", L"clip-paste-l", L"add", L"run"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems()});
  // Scales the icon list to the form's current DPI; PixelsPerInchOnCreate keeps that starting
  // value.
  imlGlyphs.DPIChanged(PixelsPerInch());
  SetReadOnlyTabStops(*this, true);
  // Starts the address history empty; Init fills it from the settings file.
  hl.clear();
  fSecureMode = stNone;
  PixelsPerInchOnCreate = PixelsPerInch();
}

// Without a successful Init there is no file name, so nothing is written. Otherwise the address
// history hl, with any entries added in Execute, is saved up to kMailAddressHistory items.
void TMailDialog::FormDestroy() {
  if (FIniName.empty()) return;
  SaveHistoryFile(FIniName, kAddressSection, kAddressPrefix, true, hl, kMailAddressHistory, false);
}

// Takes effect only once, with a non-empty name. Later calls are ignored, so the histories are
// never reloaded or sent to a second file.
void TMailDialog::Init(const std::wstring& AIniName) {
  if (!FIniName.empty() || AIniName.empty()) return;
  FIniName = AIniName;
  edServer.LoadFromIni(FIniName, kServerSection);
  edUsername.LoadFromIni(FIniName, kUserSection);
  edSubject.LoadFromIni(FIniName, kSubjectSection);
  LoadHistoryFile(FIniName, kAddressSection, kAddressPrefix, hl, kMailAddressHistory, false);
}

// AMode 1 selects As specified, 2 Only on errors, and anything else Never. Action is the task text
// before its first colon, for example "Backup: daily" gives "Backup", and a text without a colon
// is kept whole. When the dialog is cancelled, AMailDat and AMode are left untouched.
bool TMailDialog::Execute(TmMailer* AMailer, const std::wstring& ATask, TMailData& AMailDat, int& AMode) {
  lbTask.SetCaption(ATask);
  fMailer = AMailer;
  btnTest.SetEnabled(fMailer != nullptr);
  Action = ATask.substr(0, ATask.find(L':'));
  rgMode.SetItemIndex(AMode == 1 ? miAsSpecified : AMode == 2 ? miOnErrors : miNever);
  edServer.SetText(AMailDat.SMTP);
  edUsername.SetText(AMailDat.Username);
  MailPwd = AMailDat.Password;
  ShowPasswordDots();
  ReloadAddressCombos();
  edSender.SetText(AMailDat.Sender);
  edReply.SetText(AMailDat.ReplyTo);
  lbRecipients.Clear();
  for (const TMailRecipient& recipient : SplitRecipients(AMailDat.Recipients))
    lbRecipients.AddItem(recipient.Address, StateOfMark(recipient.Mark));
  fSecureMode = AMailDat.SecureMode;
  cbSecure.SetItemIndex(fSecureMode);
  edPort.SetValue(AMailDat.Port);
  rgLog.SetItemIndex(AMailDat.LogMode == mmAlways ? liAlways : AMailDat.LogMode == mmError ? liOnErrors : liNever);
  rgZip.SetItemIndex(AMailDat.ZipMode);
  // Called directly so that rgZip's enabled state matches the loaded log mode before the dialog is
  // shown.
  rgLogClick();
  CryptPwd = AMailDat.CryptKey;
  edSubject.SetText(AMailDat.Subject);
  // -1 makes a placeholder go to the end of the subject until the user has left the box once.
  FSubjectCaret = -1;
  lbAttach.SetItems(SplitAttachments(AMailDat.Attachments));

  PlaceForm(*this, DefaultPos, false);
  const bool ok = ShowModal() == mrOk;
  // The mailer is only borrowed for the modal run; clearing it keeps a later SendTestMail from
  // using it.
  fMailer = nullptr;
  if (!ok) return false;

  // The reverse of the mapping above: Only on errors gives 2, As specified 1, and Never 0.
  AMode = rgMode.ItemIndex() == miOnErrors ? 2 : rgMode.ItemIndex() == miAsSpecified ? 1 : 0;
  // A copy of the caller's data, so fields this dialog does not show keep their values; the
  // caller's data is replaced in one step at the end.
  TMailData data = AMailDat;
  data.SMTP = Trimmed(edServer.Text());
  data.Port = static_cast<int>(edPort.Value());
  data.Username = edUsername.Text();
  data.Password = MailPwd;
  data.Sender = edSender.Text();
  data.ReplyTo = edReply.Text();
  // Sender and reply-to are added to hl, which is limited to kMailAddressHistory entries, and the
  // destructor saves it.
  InsertHistoryItem(hl, data.Sender, kMailAddressHistory);
  InsertHistoryItem(hl, data.ReplyTo, kMailAddressHistory);
  std::vector<TMailRecipient> recipients;
  for (int i = 0; i < lbRecipients.ItemCount(); ++i)
    recipients.push_back({lbRecipients.Item(i), MarkOfState(lbRecipients.State(i))});
  data.Recipients = JoinRecipients(recipients);
  data.SecureMode = fSecureMode;
  data.LogMode = rgLog.ItemIndex() == liOnErrors ? mmError : rgLog.ItemIndex() == liAlways ? mmAlways : mmNone;
  // An index outside zmNo..zmEncrypt, such as -1 for no selection, falls back to zmNo.
  data.ZipMode =
      rgZip.ItemIndex() >= zmNo && rgZip.ItemIndex() <= zmEncrypt ? static_cast<TZipMode>(rgZip.ItemIndex()) : zmNo;
  // The zip password is kept only when encrypting; any other zip mode stores an empty key.
  data.CryptKey = data.ZipMode == zmEncrypt ? CryptPwd : std::string();
  data.Subject = edSubject.Text();
  data.Attachments = JoinAttachments(AttachmentPaths());
  AMailDat = std::move(data);
  return true;
}

void TMailDialog::FormShow() {
  // Hints are shown or hidden as a whole, following the engine's tooltip setting.
  SetShowHintAll(*this, EngineSettings.ViewSettings.ShowToolTips);
  FitFormToWorkArea(*this);
}

// Closing by Cancel or the system menu is never checked. For OK, && checks the port range first,
// so only one problem is reported at a time.
void TMailDialog::FormCloseQuery(bool& CanClose) {
  if (ModalResult() != mrOk) return;
  CanClose = edPort.CheckRange() && CheckSettings();
}

// The reply rule asks that either the sender or the reply-to holds an '@', so that TestMailSender
// always has an address to use.
bool TMailDialog::CheckSettings() {
  const auto hasAt = [](const std::wstring& Text) { return Text.find(L'@') != std::wstring::npos; };
  // In this order: the first one that fails is the one the user hears of.
  const struct {
    bool Failed;
    const wchar_t* Message;
    TWinControl* Focus;  // null: the recipient is asked for
  } checks[] = {
      {Trimmed(edServer.Text()).empty(), N_(L"Please specify an SMTP server!"), &edServer},
      {Trimmed(edUsername.Text()).empty(), N_(L"Please specify a user name!"), &edUsername},
      {lbRecipients.ItemCount() == 0, N_(L"Please specify at least one recipient!"), nullptr},
      {!hasAt(edSender.Text()) && !hasAt(edReply.Text()), N_(L"Please specify a valid reply address!"), &edReply},
  };
  // Stops at the first failed check: it shows its message and then focuses its control or, for a
  // missing recipient, opens the input for a new one.
  for (const auto& check : checks) {
    if (!check.Failed) continue;
    ErrorDialog(_(check.Message));
    if (check.Focus) {
      check.Focus->SetFocus();
    } else {
      bbAddRecipientClick();
    }
    return false;
  }
  return true;
}

// F1 opens the mail help topic, and clearing Key stops the key from being handled further.
void TMailDialog::FormKeyDown(WORD& Key, TShiftState /*Shift*/) {
  if (Key == VK_F1) {
    ShowHelpTopic(kHelpTopic);
    Key = 0;
  }
}

void TMailDialog::FormAfterMonitorDpiChanged(int /*OldDPI*/, int NewDPI) { ScaleComboItemHeights(*this, NewDPI); }

// The box shows only circles made from MailPwd, never the password itself.
void TMailDialog::ShowPasswordDots() { edtSmtpPwd.SetText(PasswordCircles(MailPwd)); }

// When the input is cancelled, MailPwd and its dots are left as they were.
void TMailDialog::bbPasswordClick() {
  if (InputMailPassword(TopLeftPos(bbPassword), Caption(), MailPwd)) ShowPasswordDots();
}

// Hands the chosen index, the stored mode and the port box to SecureModeChosen; Execute later
// saves fSecureMode, not the combo's index.
void TMailDialog::cbSecureCloseUp() { SecureModeChosen(cbSecure.ItemIndex(), fSecureMode, edPort); }

// The item is drawn on a filled background with a leading blank, on one vertically centred line,
// and '&' is not treated as a prefix. The clear brush keeps the text from painting its own
// background.
void TMailDialog::cbSecureDrawItem(int Index, const RECT& Rect) {
  TCanvas& canvas = cbSecure.Canvas();
  canvas.FillRect(Rect);
  RECT text = Rect;
  canvas.Brush.SetStyle(bsClear);
  canvas.TextRect(text, L" " + cbSecure.Item(Index), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// A zip mode only matters when a log is attached, so rgZip is disabled while the log mode is
// Never.
void TMailDialog::rgLogClick() { rgZip.SetEnabled(rgLog.ItemIndex() != liNever); }

// Does nothing while the dialog is hidden, as Execute sets the indexes before showing it, or when
// Encrypted is not chosen. The input repeats until the password fits kMaxMailPasswordLength, and a
// cancel leaves CryptPwd unchanged.
void TMailDialog::rgZipClick() {
  if (!Visible() || rgZip.ItemIndex() != zmEncrypt) return;
  std::string password = CryptPwd;
  for (;;) {
    if (!InputNewPassword(TopRightPos(rgZip), _(L"File encryption"), password, true, false,
                          EngineSettings.OtherSettings.MinPwdLength))
      return;  // the old zip password stays
    // The length is measured in elements of the std::string, not in characters as shown on screen.
    if (password.size() <= static_cast<size_t>(kMaxMailPasswordLength)) break;
    ErrorDialog(PasswordCheckText(pcTooLong, kMaxMailPasswordLength));
  }
  CryptPwd = std::move(password);
}

// Refills the sender and reply-to combos from the shared address history hl.
void TMailDialog::ReloadAddressCombos() { SetAddressItems(hl, {&edSender, &edReply}); }

std::vector<std::wstring> TMailDialog::RecipientAddresses() const { return lbRecipients.Items(); }

std::vector<std::wstring> TMailDialog::AttachmentPaths() const { return lbAttach.Items(); }

// The combos are reloaded even when the input is cancelled, because InputMailAddress is given hl.
// An address that IsStorableAddress rejects is reported and yields false.
bool TMailDialog::InputAddress(const std::wstring& Title, std::wstring& Address) {
  const bool given = InputMailAddress(Title, _(L"Address:"), hl, Address);
  ReloadAddressCombos();
  if (!given) return false;
  if (IsStorableAddress(Address)) return true;
  ErrorDialog(Format(_(kBadAddress), {Address}));
  return false;
}

// When SelectRecipient returns true, nothing is added. Otherwise the new address is appended as
// checked, so it receives mail in any case, and is selected.
void TMailDialog::bbAddRecipientClick() {
  std::wstring address;
  if (!InputAddress(_(L"New mail recipient"), address)) return;
  if (SelectRecipient(lbRecipients, address)) return;
  const int index = lbRecipients.AddItem(address, cbChecked);
  lbRecipients.SetItemIndex(index);
}

// Without a selected recipient nothing happens; the edited address goes through the same
// storability check as a new one.
void TMailDialog::bbEditRecipientClick() {
  const int index = lbRecipients.ItemIndex();
  if (index < 0) return;
  std::wstring address = lbRecipients.Item(index);
  if (!InputAddress(_(L"Edit mail recipient"), address)) return;
  lbRecipients.SetItem(index, address);
  lbRecipients.SetItemIndex(index);
}

void TMailDialog::bbRemoveRecipientClick() {
  RemoveRecipient(lbRecipients, _(L"Remove recipient:\r\n%s\r\nfrom list?"));
}

// The hint follows the state of the item under the mouse, and is empty when the mouse is over no
// item.
void TMailDialog::lbRecipientsHotItem() {
  const int index = lbRecipients.HotItem();
  lbRecipients.SetHint(index < 0 ? std::wstring() : _(kStateHints[lbRecipients.State(index)]));
}

// The limit is checked before the file dialog opens. AddAttachments appends to a copy of the list
// and returns how many of the chosen files it left out; only the entries past before are new. For
// example, with 5 entries and 3 files chosen, 2 appended and 1 left out, the message gets (2, 3).
void TMailDialog::bbAddAttachmentClick() {
  if (lbAttach.ItemCount() >= kMaxMailAttachments) {
    ErrorDialog(AttachmentLimitText());
    return;
  }
  TOpenDialog dialog;
  dialog.Options = ofHideReadOnly | ofEnableSizing | ofAllowMultiSelect | ofPathMustExist | ofFileMustExist;
  dialog.Filter = _(L"All files") + std::wstring(L"|*.*");
  dialog.Title = _(L"Select files to be attached");
  if (const int index = lbAttach.ItemIndex(); index >= 0) dialog.InitialDir = ExtractFilePath(lbAttach.Item(index));
  if (!dialog.Execute()) return;
  std::vector<std::wstring> list = AttachmentPaths();
  const size_t before = list.size();
  const int leftOut = AddAttachments(list, dialog.Files);
  for (size_t i = before; i < list.size(); ++i) lbAttach.AddItem(list[i]);
  if (leftOut > 0)
    ErrorDialog(AttachmentsLeftOutText(static_cast<int>(list.size() - before), static_cast<int>(dialog.Files.size())));
}

// With a selection, the selected path is edited. Without one, a typed path is added, subject to
// the attachment limit. Blank input is ignored and the text is stored trimmed.
void TMailDialog::bbEditAttachmentClick() {
  const int index = lbAttach.ItemIndex();
  if (index >= 0) {
    std::wstring path = lbAttach.Item(index);
    if (InputText(GetCursorPosition(), _(L"Edit attachment"), _(L"File path:"), false, path) &&
        !Trimmed(path).empty()) {
      lbAttach.SetItem(index, Trimmed(path));
      lbAttach.SetItemIndex(index);
    }
    return;
  }
  if (lbAttach.ItemCount() >= kMaxMailAttachments) {
    ErrorDialog(AttachmentLimitText());
    return;
  }
  std::wstring path;
  if (InputText(GetCursorPosition(), _(L"Add attachment"), _(L"File path:"), false, path) && !Trimmed(path).empty())
    lbAttach.AddItem(Trimmed(path));
}

// Without a selection nothing happens; otherwise every selected attachment is removed after one
// confirmation.
void TMailDialog::bbRemoveAttachmentClick() {
  if (lbAttach.SelCount() == 0) return;
  if (ConfirmDialog(_(L"Remove selected attachments?"))) lbAttach.DeleteSelected();
}

// Keeps the caret for bbPlaceholderClick, which runs after the box has lost the focus.
void TMailDialog::edSubjectExit() { FSubjectCaret = edSubject.SelStart(); }

void TMailDialog::bbPlaceholderClick() {
  // The button has taken the focus, and the box may have been made anew
  // since: the caret is the one the user left.
  const int caretLeft = edSubject.Focused() ? edSubject.SelStart() : FSubjectCaret;
  const std::wstring placeholder = SelectPlaceholder(BottomRightPos(bbPlaceholder), ptMail, Action);
  if (placeholder.empty()) return;
  std::wstring text = edSubject.Text();
  // -1 means the end of the text, and a caret past the end is clamped to it. For example, "Done"
  // with a caret of 10 inserts at 4.
  const size_t caret = caretLeft < 0 ? text.size() : std::min<size_t>(static_cast<size_t>(caretLeft), text.size());
  text.insert(caret, placeholder);
  edSubject.SetText(text);
  // The caret is stored just after the inserted placeholder, so a second insert follows the first.
  FSubjectCaret = static_cast<int>(caret + placeholder.size());
  edSubject.SetSelStart(FSubjectCaret);
}

void TMailDialog::btnTestClick() {
  // Ignored while a send is running, or when CheckSettings has already reported a missing setting.
  if (FSending || !CheckSettings()) return;
  SendTestMail();
}

void TMailDialog::SendTestMail() {
  if (FSending || !fMailer) return;
  // The dialog stays disabled until Send has returned: the mailer pumps
  // messages while it talks to the server, and a second click on Test must
  // not start a second send on the same mailer.
  FSending = true;
  SetEnabled(false);
  // Restores the dialog and clears FSending on every exit from this method, including exceptions.
  struct TSendingScope {
    TMailDialog& Dialog;
    ~TSendingScope() {
      Dialog.SetEnabled(true);
      Dialog.FSending = false;
    }
  } scope{*this};

  TStatusWindow status;
  status.ShowStatus(DefaultPos, _(L"Checking mail settings"), _(L"Sending mail"), false, 50);
  // Lets the status window paint before Send blocks.
  Application.ProcessMessages();

  TmMailer& mailer = *fMailer;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // The caller's mailer is reused, so the body, attachments and extra headers left from earlier
  // use are cleared before the test is built.
  mailer.ClearBody();
  mailer.Subject = L"Corvane: " + std::wstring(_(L"Mail delivery test on ")) + DisplayDateTime(now, dtpDateTime);
  const std::wstring name = VersInfo.InternalName.empty() ? PrgName : VersInfo.InternalName;
  mailer.AddToBody(_(L"This is a test mail from ") + name + L" (" + VersInfo.Version + L")");
  // One recipient per entry of the list, whatever its name holds.
  const std::vector<std::wstring> addresses = RecipientAddresses();
  // The check marks are ignored: every listed address gets the test mail.
  mailer.Recipients = ParseMailAddresses(addresses);
  mailer.Host = Trimmed(edServer.Text());
  mailer.Port = static_cast<int>(edPort.Value());
  mailer.UserId = edUsername.Text();
  mailer.Password = MailPwd;
  mailer.SetSecureTransfer(fSecureMode);
  mailer.HeloName = kHeloName;
  const std::wstring logName = GetLogFolder() + kLogName;
  std::wstring logError;
  // A failure to set up the log does not stop the send; its message is kept for the warning.
  try {
    mailer.SetWriteLogFile(false);  // a new name is taken only while the log is closed
    mailer.SetLogname(logName);
    mailer.SetWriteLogFile(true);
  } catch (const Exception& e) {
    logError = e.Message();
  }
  const std::wstring replyTo = edReply.Text();
  // See TestMailSender: a sender text without '@' is a name and needs the reply-to address.
  mailer.From = TestMailSender(edSender.Text(), replyTo);
  mailer.Attachments.Clear();
  mailer.ClearExtraHeaders();
  mailer.AddExtraHeader(L"User-Agent", ProgramTitle(3));
  // The Sender header is added only when From has an address; the Reply-To header only when one
  // was typed.
  if (!mailer.From.Address.empty()) mailer.AddExtraHeader(L"Sender", mailer.From.Address);
  if (!replyTo.empty()) mailer.AddExtraHeader(L"Reply-To", replyTo);

  bool sent = false;
  TSendErrors errors;
  // A send that throws becomes a seUnknown entry; ErrorList is read only when Send returns
  // normally.
  try {
    sent = mailer.Send();
    errors = mailer.ErrorList();
  } catch (const Exception& e) {
    errors.push_back({seUnknown, e.Message()});
  } catch (...) {
    errors.push_back({seUnknown, _(L"Unknown error")});
  }
  status.Close();
  // The log is closed whatever the result, and the first log error is the one kept.
  try {
    mailer.SetWriteLogFile(false);
  } catch (const Exception& e) {
    if (logError.empty()) logError = e.Message();
  }
  // The dialog is enabled again before the result dialog, but FSending stays true until the method
  // returns, so Test stays blocked meanwhile.
  scope.Dialog.SetEnabled(true);

  std::wstring warning = mailer.InsecureWarning();
  if (!logError.empty()) {
    if (!warning.empty()) warning += L"\r\n";
    warning += Format(_(L"The protocol log could not be written: %s"), {logError});
  }
  // The test counts as failed when Send returns false or any error was collected.
  if (!sent || !errors.empty()) {
    ShowMailTestResult(MailFailureText(mailer.Host, mailer.Port, errors, warning), logName, mdtError);
  } else {
    // A success that carries a warning, such as an insecure connection or a log failure, is shown
    // as a warning.
    ShowMailTestResult(MailSuccessText(addresses, warning), logName, warning.empty() ? mdtInformation : mdtWarning);
  }
}

// Returns 1 when OK was pressed and 0 otherwise; the dialog's destructor saves the address history
// when this returns.
int ShowMailDialog(TmMailer* AMailer, const std::wstring& ATask, TMailData& AMailDat, int& AMode) {
  TMailDialog dialog;
  dialog.Init(EngineIniName);
  return dialog.Execute(AMailer, ATask, AMailDat, AMode) ? 1 : 0;
}
