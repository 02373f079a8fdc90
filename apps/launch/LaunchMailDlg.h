#pragma once
// CorvaneLaunch's error-mail settings: server, account and TLS mode, sender
// and reply-to, a plain recipient list, subject, the protocol log and the
// switch that sends the mail at all. The launcher makes the dialog once at
// start and frees it at its end; the server, user-name and address
// histories live in the engine's settings file and are written when the
// dialog goes.
#include <windows.h>

#include <string>
#include <vector>

#include "apps/launch/LaunchMailData.h"
#include "foundation/ListUtils.h"
#include "mail/mMailer10.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"
#include "ui/NumberEd.h"

class TLaunchMailDialog : public TForm {
public:
  TLaunchMailDialog();
  // Writes the histories when LoadFromIni ran.
  ~TLaunchMailDialog() override;

  // Ties the histories to the engine settings file and loads them; only
  // once, and only to a name that is not empty.
  void LoadFromIni(const std::wstring& AIniName);
  // Edits AMailDat; true on OK, and only then AMailDat changes. Prompt is
  // the caption of the switch Enabled (hidden when empty); ShowPwd offers
  // the password in clear.
  bool Execute(const std::wstring& Prompt, bool ShowPwd, TLaunchMailData& AMailDat);

  // The address history (newest first).
  const THistoryTexts& AddressHistory() const { return hl; }

  // Declared before the controls that show their pictures.
  TSVGIconImageList imlGlyphs{this, 24};

  TLabel lbServer;
  TComboBox cbServer;
  TLabel lbPort;
  TRangeEdit edPort;
  TLabel lbUser;
  TComboBox cbUser;
  TLabel lbPassword;
  TEdit edSmtpPwd;
  TLmButton bbPassword;
  TCheckBox cbShowPwd;
  TGroupBox gbSecure;
  TComboBox cbSecure;
  TLabel lbSender;
  TComboBox cbSender;
  TLabel lbReply;
  TComboBox cbReply;
  TLabel lbRecipientsCaption;
  TListBox lbRecipients;
  TLmButton bbAddRecipient;
  TLmButton bbRemoveRecipient;
  TLmButton bbEditRecipient;
  TLabel lbSubject;
  TEdit edSubject;
  TCheckBox cbMailLog;
  TCheckBox cbMail;
  TLmButton OKBtn;
  TLmButton CancelBtn;

private:
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void FormCloseQuery(bool& CanClose);
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
  // The first check that fails shows its message and keeps the dialog open.
  bool CheckSettings();
  void bbPasswordClick();
  void cbShowPwdClick();
  void cbSecureCloseUp();
  bool InputAddress(const std::wstring& Title, std::wstring& Address);
  void bbAddRecipientClick();
  void bbEditRecipientClick();
  void bbRemoveRecipientClick();
  void ShowPassword();

  std::wstring FIniName;
  std::wstring MailPwd;
  THistoryTexts hl;
  TSecTransfer fSecureMode = stNone;
};

