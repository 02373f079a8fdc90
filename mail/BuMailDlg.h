#pragma once
// The mail settings of a backup task: server, account and TLS mode, sender
// and reply-to, recipients with their send condition, subject, the engine's
// log as attachment and other files, and when mails go out at all. The
// dialog edits a TMailData with the task's send condition and sends a test
// mail through the mailer its caller lends it. Its histories (server, user
// name, subject, addresses) live in the engine's settings file and are
// written when the dialog goes, whether it ended with OK or Cancel.
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/ListUtils.h"
#include "mail/MailData.h"
#include "mail/MailDlgParts.h"
#include "mail/mMailer10.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/ListBoxes.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/HListBox.h"
#include "ui/LmButtons.h"
#include "ui/NumberEd.h"

// The texts of a test mail's outcome. Failure: the server, then one line per
// error of the mailer, a refused recipient named as such. Success: the
// addresses the mail went to. A warning of the mailer (the connection and
// the password went unencrypted) is added to either.
std::wstring MailFailureText(const std::wstring& Host, int Port, const TSendErrors& Errors,
                             const std::wstring& Warning);
std::wstring MailSuccessText(const std::vector<std::wstring>& Addresses, const std::wstring& Warning);
// The sender of a test mail: a sender text without "@" is the name, and the
// address is the reply-to text; otherwise the name is "Corvane".
TMailAddress TestMailSender(const std::wstring& SenderText, const std::wstring& ReplyTo);

class TMailDialog : public TForm {
public:
  TMailDialog();
  // Writes the address history; the history combos write their own.
  ~TMailDialog() override;

  // Ties the histories to the engine settings file; only once, and only to
  // a name that is not empty.
  void Init(const std::wstring& AIniName);
  // Edits AMailDat and AMode (0 never, 1 as specified per recipient, 2 only
  // on errors); true on OK. AMailer sends the test mail.
  bool Execute(TmMailer* AMailer, const std::wstring& ATask, TMailData& AMailDat, int& AMode);
  // The first setting that is missing, with its message and focus; true
  // when every check passed.
  bool CheckSettings();
  // The test mail as the button sends it (after CheckSettings).
  void SendTestMail();
  // A test mail is being sent: the dialog is disabled until it returns.
  bool Sending() const { return FSending; }

  // The address history (newest first).
  const THistoryTexts& AddressHistory() const { return hl; }
  // The SMTP password as the dialog keeps it.
  const std::wstring& MailPassword() const { return MailPwd; }
  const std::string& ZipPassword() const { return CryptPwd; }

  // Declared before the controls that show their pictures.
  TSVGIconImageList imlGlyphs{this, 24};

  TLabel lbTask;
  TLabel lbServer;
  THistoryCombo edServer;
  TLabel lbPort;
  TRangeEdit edPort;
  TLabel lbUsername;
  THistoryCombo edUsername;
  TLabel lbPassword;
  TEdit edtSmtpPwd;
  TLmButton bbPassword;
  TGroupBox gbSecure;
  TComboBox cbSecure;
  TLabel lbSender;
  TComboBox edSender;
  TLabel lbReply;
  TComboBox edReply;
  TLabel lbSubject;
  THistoryCombo edSubject;
  TLmButton bbPlaceholder;
  TRadioGroup rgMode;
  TLabel lbRecipientsCaption;
  TCheckListBox lbRecipients;
  TLmButton bbAddRecipient;
  TLmButton bbRemoveRecipient;
  TLmButton bbEditRecipient;
  TLabel lbNote;
  TRadioGroup rgLog;
  TRadioGroup rgZip;
  TLabel lbAttachCaption;
  TMultiSelectListBox lbAttach;
  TLmButton bbAddAttachment;
  TLmButton bbRemoveAttachment;
  TLmButton bbEditAttachment;
  TLmButton btnTest;
  TLmButton OKBtn;
  TLmButton CancelBtn;

private:
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void FormCloseQuery(bool& CanClose);
  void FormKeyDown(WORD& Key, TShiftState Shift);
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
  void bbPasswordClick();
  void cbSecureCloseUp();
  void cbSecureDrawItem(int Index, const RECT& Rect);
  void rgLogClick();
  void rgZipClick();
  // Asks for an address; true with an address the recipient list can keep.
  bool InputAddress(const std::wstring& Title, std::wstring& Address);
  void bbAddRecipientClick();
  void bbEditRecipientClick();
  void bbRemoveRecipientClick();
  void lbRecipientsHotItem();
  void bbAddAttachmentClick();
  void bbEditAttachmentClick();
  void bbRemoveAttachmentClick();
  void edSubjectExit();
  void bbPlaceholderClick();
  void btnTestClick();
  void ShowPasswordDots();
  std::vector<std::wstring> RecipientAddresses() const;
  std::vector<std::wstring> AttachmentPaths() const;
  void ReloadAddressCombos();

  std::wstring FIniName;
  std::wstring Action;
  std::wstring MailPwd;
  std::string CryptPwd;
  THistoryTexts hl;
  TSecTransfer fSecureMode = stNone;
  TmMailer* fMailer = nullptr;  // the caller's
  int PixelsPerInchOnCreate = 96;
  bool FSending = false;
  // Where the caret was when the user left the subject (-1: at its end).
  int FSubjectCaret = -1;
};

// Makes a dialog tied to the engine settings file, runs it and frees it;
// 1 on OK, else 0.
int ShowMailDialog(TmMailer* AMailer, const std::wstring& ATask, TMailData& AMailDat, int& AMode);
