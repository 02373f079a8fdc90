/*
 * A settings dialog for the launcher's error mail, edited as a whole TLaunchMailData record.
 * Execute copies the record into the controls, runs the form modally, and only on OK builds a new
 * record from the controls and moves it into the caller's. The plain password lives in MailPwd
 * alone; edSmtpPwd only displays it, masked unless cbShowPwd is ticked. The server, user-name and
 * address histories are tied to one settings file by LoadFromIni and written back from the
 * destructor through FormDestroy. The secure mode is tracked in fSecureMode, which changes when
 * cbSecure's selection changes.
 */
#include "apps/launch/LaunchMailDlg.h"

#include "foundation/BuConsts.h"
#include "foundation/ControlUtils.h"
#include "foundation/StringUtils.h"
#include "mail/MailDlgParts.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

// Translated looks message ids up in this domain, the same one the DN_ markers below name.
constexpr const wchar_t* kDomain = L"dialogs-svg";

// Indexes into imlGlyphs, in the order the list is filled.
enum TGlyph { giOk, giCancel, giAdd, giRemove, giEdit, giPassword };

// The engine settings' sections of the histories.
constexpr const wchar_t* kServerSection = L"SmtpServer";
// Server and user histories are combo item lists, while addresses form a list of their own (hl)
// kept under numbered keys.
constexpr const wchar_t* kUserSection = L"MailUser";
constexpr const wchar_t* kAddressSection = L"MailTo";
// Key prefix of each address entry; LoadHistoryFile and SaveHistoryFile both get it, so whatever
// one writes the other reads back.
constexpr const wchar_t* kAddressPrefix = L"Address";

// Texts of the dialog's messages and questions.
constexpr const wchar_t* kNoServer = DN_(L"dialogs-svg", L"Please specify an SMTP server!");
// These stay message ids at this point; each one is shown through Translated at the moment it is
// needed.
constexpr const wchar_t* kNoRecipient = DN_(L"dialogs-svg", L"Please specify at least one recipient!");
constexpr const wchar_t* kAddress = DN_(L"dialogs-svg", L"Address:");
constexpr const wchar_t* kNewRecipient = DN_(L"dialogs-svg", L"New mail recipient");
constexpr const wchar_t* kEditRecipient = DN_(L"dialogs-svg", L"Edit mail recipient");
// The %s stands for the address; the text goes to RemoveRecipient translated but not formatted.
constexpr const wchar_t* kRemoveRecipient = DN_(L"dialogs-svg", L"Remove recipient:\r\n%s\r\nfrom list?");

// Looked up on each call, in kDomain.
std::wstring Translated(const wchar_t* MsgId) { return dgettext(kDomain, MsgId); }

// Copies Trim's result into an owning std::wstring.
std::wstring Trimmed(const std::wstring& S) { return std::wstring(Trim(S)); }

}  // namespace

// --- TLaunchMailDialog -------------------------------------------------------

TLaunchMailDialog::TLaunchMailDialog()
    : TForm({.Caption = DN_(L"dialogs-svg", L"Mail settings"),
             .ClientWidth = 560,
             .ClientHeight = 392,
             .BorderStyle = bsDialog,
             .BorderIcons = biSystemMenu,
             .Position = poDesigned}),
      lbServer(this, {.Left = 8, .Top = 8, .Caption = DN_(L"dialogs-svg", L"SMTP server:")}),
      cbServer(this, {.Name = L"cbServer", .Left = 8, .Top = 26, .Width = 180, .Height = 23}),
      lbPort(this, {.Left = 196, .Top = 8, .Caption = DN_(L"dialogs-svg", L"Port:")}),
      edPort(this, {.Name = L"edPort", .Left = 196, .Top = 26, .Width = 72, .Height = 23}),
      lbUser(this, {.Left = 8, .Top = 56, .Caption = DN_(L"dialogs-svg", L"User name:")}),
      cbUser(this, {.Name = L"cbUser", .Left = 8, .Top = 74, .Width = 260, .Height = 23}),
      lbPassword(this, {.Left = 8, .Top = 104, .Caption = DN_(L"dialogs-svg", L"Password:")}),
      edSmtpPwd(this, {.Name = L"edSmtpPwd", .Left = 8, .Top = 122, .Width = 216, .Height = 23}),
      bbPassword(this, {.Name = L"bbPassword", .Left = 232, .Top = 118, .Width = 36, .Height = 31}),
      cbShowPwd(this, {.Name = L"cbShowPwd",
                       .Left = 8,
                       .Top = 152,
                       .Width = 260,
                       .Height = 20,
                       .Caption = DN_(L"dialogs-svg", L"Show password")}),
      gbSecure(this, {.Name = L"gbSecure",
                      .Left = 8,
                      .Top = 178,
                      .Width = 260,
                      .Height = 56,
                      .Caption = DN_(L"dialogs-svg", L"Use secure data connection")}),
      cbSecure(&gbSecure, {.Name = L"cbSecure", .Left = 12, .Top = 22, .Width = 236, .Height = 23}, csDropDownList),
      lbSender(this, {.Left = 8, .Top = 242, .Caption = DN_(L"dialogs-svg", L"Sender:")}),
      cbSender(this, {.Name = L"cbSender", .Left = 8, .Top = 260, .Width = 260, .Height = 23}),
      lbReply(this, {.Left = 8, .Top = 290, .Caption = DN_(L"dialogs-svg", L"Reply-To:")}),
      cbReply(this, {.Name = L"cbReply", .Left = 8, .Top = 308, .Width = 260, .Height = 23}),
      lbRecipientsCaption(this, {.Left = 284, .Top = 8, .Caption = DN_(L"dialogs-svg", L"Recipients:")}),
      lbRecipients(this, {.Name = L"lbRecipients", .Left = 284, .Top = 26, .Width = 224, .Height = 124}),
      bbAddRecipient(this, {.Name = L"bbAddRecipient", .Left = 516, .Top = 26, .Width = 36, .Height = 31}),
      bbRemoveRecipient(this, {.Name = L"bbRemoveRecipient", .Left = 516, .Top = 62, .Width = 36, .Height = 31}),
      bbEditRecipient(this, {.Name = L"bbEditRecipient", .Left = 516, .Top = 98, .Width = 36, .Height = 31}),
      lbSubject(this, {.Left = 284, .Top = 160, .Caption = DN_(L"dialogs-svg", L"Subject:")}),
      edSubject(this, {.Name = L"edSubject", .Left = 284, .Top = 178, .Width = 268, .Height = 23}),
      cbMailLog(this, {.Name = L"cbMailLog",
                       .Left = 284,
                       .Top = 214,
                       .Width = 268,
                       .Height = 20,
                       .Caption = DN_(L"dialogs-svg", L"Write communication log to file")}),
      cbMail(this, {.Name = L"cbMail",
                    .Left = 284,
                    .Top = 242,
                    .Width = 268,
                    .Height = 20,
                    .Caption = DN_(L"dialogs-svg", L"Enable mail delivery")}),
      OKBtn(this, {.Name = L"OKBtn",
                   .Left = 344,
                   .Top = 348,
                   .Width = 100,
                   .Height = 36,
                   .Caption = DN_(L"dialogs-svg", L"OK")}),
      CancelBtn(this, {.Name = L"CancelBtn",
                       .Left = 452,
                       .Top = 348,
                       .Width = 100,
                       .Height = 36,
                       .Caption = DN_(L"dialogs-svg", L"Cancel")}) {
  // The port must lie in 1..32767; FormCloseQuery calls edPort.CheckRange and refuses OK outside
  // this range.
  edPort.SetMinValue(1);
  edPort.SetMaxValue(32767);
  // Only a starting value; Execute sets the record's port every time.
  edPort.SetValue(kMailDefaultPort);
  // Read-only, so the shown text (possibly circles) can never flow back into MailPwd; the password
  // changes only through bbPassword.
  edSmtpPwd.SetReadOnly(true);
  edSmtpPwd.SetHint(DN_(L"dialogs-svg", L"Click button to enter password"));
  // The item index is the TSecTransfer value itself (Execute calls SetItemIndex(fSecureMode)), so
  // the four items must stay in that enum's order from stNone to stImplicit.
  cbSecure.SetItems({DN_(L"dialogs-svg", L"None"), DN_(L"dialogs-svg", L"If available (explicit)"),
                     DN_(L"dialogs-svg", L"Require (explicit)"), DN_(L"dialogs-svg", L"Always (implicit)")});
  // Only the server and user combos are capped here; the sender and reply-to items come from the
  // address history through SetAddressItems.
  for (TComboBox* combo : {&cbServer, &cbUser}) combo->SetDropDownCount(kMailComboHistory);
  bbPassword.SetHint(DN_(L"dialogs-svg", L"Enter password"));
  bbAddRecipient.SetHint(DN_(L"dialogs-svg", L"Add recipient"));
  bbRemoveRecipient.SetHint(DN_(L"dialogs-svg", L"Remove recipient"));
  bbEditRecipient.SetHint(DN_(L"dialogs-svg", L"Edit recipient"));
  // The indexes are TGlyph values, which match the order FormCreate adds the icons in.
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, giOk},
                              {&CancelBtn, giCancel},
                              {&bbAddRecipient, giAdd},
                              {&bbRemoveRecipient, giRemove},
                              {&bbEditRecipient, giEdit},
                              {&bbPassword, giPassword}});
  SetOkCancel(OKBtn, CancelBtn);

  // Each event is a lambda that forwards to a private handler, so handlers keep plain signatures.
  OnShow = [this](TControl*) { FormShow(); };
  OnCloseQuery = [this](TControl*, bool& CanClose) { FormCloseQuery(CanClose); };
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };
  bbPassword.OnClick = [this](TControl*) { bbPasswordClick(); };
  cbShowPwd.OnClick = [this](TControl*) { cbShowPwdClick(); };
  // Fires on every selection, despite the handler's name.
  cbSecure.OnSelect = [this](TControl*) { cbSecureCloseUp(); };
  bbAddRecipient.OnClick = [this](TControl*) { bbAddRecipientClick(); };
  bbEditRecipient.OnClick = [this](TControl*) { bbEditRecipientClick(); };
  // A double-click on a recipient does the same as the edit button.
  lbRecipients.OnDblClick = [this](TControl*) { bbEditRecipientClick(); };
  bbRemoveRecipient.OnClick = [this](TControl*) { bbRemoveRecipientClick(); };
  // Runs last, once every control exists, because it translates all components and fills
  // imlGlyphs, which the buttons already point to.
  FormCreate();
}

// FormDestroy writes files; an exception must not leave a destructor, so it is passed to
// Application.HandleException.
TLaunchMailDialog::~TLaunchMailDialog() {
  try {
    FormDestroy();
  } catch (...) {
    Application.HandleException();
  }
}

void TLaunchMailDialog::FormCreate() {
  // Translates the captions and hints the constructor set from DN_ ids.
  TranslateComponent(*this, kDomain);
  // Must keep the TGlyph order giOk..giPassword; adding an icon in the middle means changing the
  // enum to match.
  AddIcons(imlGlyphs, {L"ok", L"cancel", L"list-add", L"list-rem", L"list-edit", L"clip-paste-l"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems()});
  // Renders the glyphs at the form's current DPI.
  imlGlyphs.DPIChanged(PixelsPerInch());
  SetReadOnlyTabStops(*this, true);
  // Starts with an empty address history and no TLS until LoadFromIni and Execute fill them.
  hl.clear();
  fSecureMode = stNone;
}

void TLaunchMailDialog::FormDestroy() {
  // Nothing to write when LoadFromIni never ran or was given an empty name.
  if (FIniName.empty()) return;
  // The combos' current item lists, which Execute has extended on OK, are written back, capped at
  // kMailComboHistory.
  SaveComboHistory(FIniName, kServerSection, true, cbServer, kMailComboHistory, false);
  SaveComboHistory(FIniName, kUserSection, true, cbUser, kMailComboHistory, false);
  // hl also holds the sender and reply-to addresses that Execute inserted, newest first, capped at
  // kMailAddressHistory.
  SaveHistoryFile(FIniName, kAddressSection, kAddressPrefix, true, hl, kMailAddressHistory, false);
}

void TLaunchMailDialog::FormShow() {
  // Tooltips follow the engine's setting each time the dialog shows, so a change made elsewhere
  // applies on the next show.
  SetShowHintAll(*this, EngineSettings.ViewSettings.ShowToolTips);
  FitFormToWorkArea(*this);
}

// Combo item heights depend on the DPI; the old value is not needed.
void TLaunchMailDialog::FormAfterMonitorDpiChanged(int /*OldDPI*/, int NewDPI) { ScaleComboItemHeights(*this, NewDPI); }

void TLaunchMailDialog::LoadFromIni(const std::wstring& AIniName) {
  // A second call is ignored, so the file loaded from is always the one FormDestroy writes to; an
  // empty name leaves the histories neither loaded nor saved.
  if (!FIniName.empty() || AIniName.empty()) return;
  FIniName = AIniName;
  LoadComboHistory(FIniName, kServerSection, cbServer, kMailComboHistory, false);
  LoadComboHistory(FIniName, kUserSection, cbUser, kMailComboHistory, false);
  LoadHistoryFile(FIniName, kAddressSection, kAddressPrefix, hl, kMailAddressHistory, false);
}

bool TLaunchMailDialog::Execute(const std::wstring& Prompt, bool ShowPwd, TLaunchMailData& AMailDat) {
  // A password shown in clear last time is not shown again unasked.
  cbShowPwd.SetChecked(false);
  // When ShowPwd is false the box is both unchecked and hidden, so the password stays masked.
  cbShowPwd.SetVisible(ShowPwd);
  cbMail.SetCaption(Prompt);
  // With an empty Prompt the switch is hidden but still set from AMailDat.Enabled, so OK returns
  // the same Enabled value.
  cbMail.SetVisible(!Prompt.empty());
  cbServer.SetText(AMailDat.SMTP);
  cbUser.SetText(AMailDat.Username);
  // The dialog edits this copy; AMailDat.Password changes only on OK.
  MailPwd = AMailDat.Password;
  ShowPassword();
  // The drop-down lists come first, then the texts of the record.
  SetAddressItems(hl, {&cbSender, &cbReply});
  cbSender.SetText(AMailDat.Sender);
  cbReply.SetText(AMailDat.ReplyTo);
  // For example, `a@x, "B, C" <b@y>,` gives two entries; the quoted comma does not split, and the
  // trailing empty piece is dropped.
  lbRecipients.SetItems(SplitLaunchRecipients(AMailDat.Recipients));
  // A value outside stNone..stImplicit falls back to stNone, so the item index below always lies
  // in 0..3.
  fSecureMode = AMailDat.SecureMode >= stNone && AMailDat.SecureMode <= stImplicit ? AMailDat.SecureMode : stNone;
  cbSecure.SetItemIndex(fSecureMode);
  // The stored port is shown as is; if it is outside 1..32767, OK is refused until it is
  // corrected.
  edPort.SetValue(AMailDat.Port);
  edSubject.SetText(AMailDat.Subject);
  cbMailLog.SetChecked(AMailDat.WriteLog);
  cbMail.SetChecked(AMailDat.Enabled);

  PlaceForm(*this, DefaultPos, false);
  // On Cancel AMailDat is not touched.
  if (ShowModal() != mrOk) return false;

  // The result is built in a local record and moved in only at the end, so the caller's record
  // changes all at once.
  TLaunchMailData data = AMailDat;
  // The server is trimmed; the user name is kept as typed, but it enters the history only when it
  // is not blank.
  data.SMTP = Trimmed(cbServer.Text());
  // In range here, since FormCloseQuery required CheckRange before OK could close the form.
  data.Port = static_cast<int>(edPort.Value());
  data.Username = cbUser.Text();
  data.Password = MailPwd;
  // The histories learn what was chosen, for the next time and for the
  // other mail dialog, which shares them.
  if (!data.SMTP.empty()) AddComboHistory(cbServer, data.SMTP);
  if (!Trimmed(data.Username).empty()) AddComboHistory(cbUser, data.Username);
  data.Sender = cbSender.Text();
  data.ReplyTo = cbReply.Text();
  // Both addresses go to the front of the history, capped at kMailAddressHistory entries.
  InsertHistoryItem(hl, data.Sender, kMailAddressHistory);
  InsertHistoryItem(hl, data.ReplyTo, kMailAddressHistory);
  // Joined with commas, with entries quoted where they need it, the reverse of
  // SplitLaunchRecipients in Execute.
  data.Recipients = JoinLaunchRecipients(lbRecipients.Items());
  // Taken from fSecureMode, which SecureModeChosen keeps up to date, not read again from cbSecure.
  data.SecureMode = fSecureMode;
  data.Subject = edSubject.Text();
  data.WriteLog = cbMailLog.Checked();
  data.Enabled = cbMail.Checked();
  AMailDat = std::move(data);
  return true;
}

// Checks run only for OK; Cancel or the close box always closes.
void TLaunchMailDialog::FormCloseQuery(bool& CanClose) {
  if (ModalResult() != mrOk) return;
  // && stops at a bad port, so the server and recipient messages do not follow its error.
  CanClose = edPort.CheckRange() && CheckSettings();
}

// The server is checked first, then the recipients; the first failure both reports the problem and
// puts the user where the fix goes.
bool TLaunchMailDialog::CheckSettings() {
  if (Trimmed(cbServer.Text()).empty()) {
    ErrorDialog(Translated(kNoServer));
    cbServer.SetFocus();
    return false;
  }
  if (lbRecipients.ItemCount() == 0) {
    ErrorDialog(Translated(kNoRecipient));
    // An empty list opens the add-recipient input right away; the dialog still stays open, so one
    // more OK is needed after adding.
    bbAddRecipientClick();
    return false;
  }
  return true;
}

// The field shows either the password itself or PasswordCircles of it, depending on the checkbox.
void TLaunchMailDialog::ShowPassword() { edSmtpPwd.SetText(cbShowPwd.Checked() ? MailPwd : PasswordCircles(MailPwd)); }

void TLaunchMailDialog::bbPasswordClick() {
  // MailPwd and the display change only when InputMailPassword reports OK.
  if (InputMailPassword(TopLeftPos(bbPassword), Caption(), MailPwd)) ShowPassword();
}

void TLaunchMailDialog::cbShowPwdClick() { ShowPassword(); }

// SecureModeChosen gets the new index, the tracked mode to update, and the port edit.
void TLaunchMailDialog::cbSecureCloseUp() { SecureModeChosen(cbSecure.ItemIndex(), fSecureMode, edPort); }

bool TLaunchMailDialog::InputAddress(const std::wstring& Title, std::wstring& Address) {
  const bool given = InputMailAddress(Title, Translated(kAddress), hl, Address);
  // The input may have added to hl, so the sender and reply-to lists are refreshed to offer the
  // new address.
  SetAddressItems(hl, {&cbSender, &cbReply});
  return given;
}

void TLaunchMailDialog::bbAddRecipientClick() {
  std::wstring address;
  if (!InputAddress(Translated(kNewRecipient), address)) return;
  // When SelectRecipient reports the address as already found, nothing is added.
  if (SelectRecipient(lbRecipients, address)) return;
  // The new address is also selected, ready for edit or remove.
  lbRecipients.SetItemIndex(lbRecipients.AddItem(address));
}

void TLaunchMailDialog::bbEditRecipientClick() {
  const int index = lbRecipients.ItemIndex();
  // Nothing is selected, for example after a double-click on empty space: nothing to edit.
  if (index < 0) return;
  std::wstring address = lbRecipients.Item(index);
  if (!InputAddress(Translated(kEditRecipient), address)) return;
  // The entry is replaced in place, so its position in the list stays the same.
  lbRecipients.SetItem(index, address);
  lbRecipients.SetItemIndex(index);
}

// The confirmation and the removal itself are left to RemoveRecipient.
void TLaunchMailDialog::bbRemoveRecipientClick() { RemoveRecipient(lbRecipients, Translated(kRemoveRecipient)); }
