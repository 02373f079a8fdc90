#pragma once
// The mail-report settings of a backup task (TMailData) and their text form,
// the section "Mail" of an engine task file, which the engine reads when it
// runs the task and sends the report mails itself. The programs write the
// block, read it back and test it; nothing here talks to a window.
//
// Stored passwords are in the form of foundation/Crypt with the built-in
// key, at most kMaxMailPasswordLength bytes in the ANSI code page. The
// writer refuses a record it could not store unchanged (a password that
// code page cannot hold or that is too long, more attachments than the
// reader takes back) before it touches the file.
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Crypt.h"
#include "mail/mMailer10.h"
#include "platform/Exceptions.h"

class TMemIniFile;

// When mails go out, and when the engine's log goes with them.
enum TMailMode { mmNone, mmAlways, mmError };
// How the attached log is packed.
enum TZipMode { zmNo, zmYes, zmEncrypt };

inline constexpr int kMaxMailAttachments = 10;
inline constexpr int kMaxMailPasswordLength = 64;

struct TMailData {
  std::wstring SMTP = {};
  std::wstring Username = {};
  std::wstring Password = {};  // plain in memory
  std::wstring Sender = {};    // a name, or an address holding "@"
  std::wstring ReplyTo = {};
  std::wstring Recipients = {};   // comma list with markers, see TRecipientMark
  std::wstring Subject = {};      // placeholders stay unexpanded
  std::wstring Attachments = {};  // comma list, items with blanks or commas quoted
  std::string CryptKey = {};      // password of the encrypted zip of the log
  int Port = 25;
  TSecTransfer SecureMode = stNone;
  TMailMode LogMode = mmNone;
  TZipMode ZipMode = zmNo;
};

// Every string empty, port 25, no TLS, no log, no zip.
TMailData DefaultMailData();

// A record the writer cannot store as it is; the message names the field.
class EMailDataError : public Exception {
public:
  using Exception::Exception;
};

// Reads the section into MailData; a missing section gives the defaults.
// UseTLS, AttachLog and AsZip outside their ranges read as their defaults.
// The older key SendLog set gives mmAlways when AttachLog gave mmNone; AsZip
// 2 without a zip password reads as zmYes. Attachment0 to Attachment9 are
// joined with "," as they are stored.
void ReadMailData(const TMemIniFile& IniFile, std::wstring_view Section, TMailData& MailData);
// Erases the section and writes MailData (SendLog goes). Attachments is
// split at the commas outside double quotes, each piece stored with its
// quotes. Raises EMailDataError, leaving the file object unchanged, for a
// password refused by CheckMailPassword or more than kMaxMailAttachments
// attachments.
void WriteMailData(TMemIniFile& IniFile, std::wstring_view Section, const TMailData& MailData);

// The password in the ANSI code page when it can be stored unchanged
// (pcOk); otherwise the reason, which PasswordCheckText words for the user.
TPasswordCheck CheckMailPassword(std::wstring_view Password, std::string& Ansi);

// A recipient entry: the marker in front of the address says when it gets
// a mail: none in any case, "#" only when errors occurred, "*" never.
enum TRecipientMark { rmAlways, rmOnError, rmNever };
struct TMailRecipient {
  std::wstring Address;
  TRecipientMark Mark = rmAlways;
};
// The entries of the comma list, empty pieces skipped.
std::vector<TMailRecipient> SplitRecipients(std::wstring_view Text);
std::wstring JoinRecipients(const std::vector<TMailRecipient>& Recipients);

// The attachment list as paths: pieces at the commas outside quotes, each
// unquoted; and back, quoting a path that holds a blank, comma or quote.
std::vector<std::wstring> SplitAttachments(std::wstring_view Text);
std::wstring JoinAttachments(const std::vector<std::wstring>& Paths);
// Appends Paths to List while it holds fewer than kMaxMailAttachments
// entries and returns how many were left out.
int AddAttachments(std::vector<std::wstring>& List, const std::vector<std::wstring>& Paths);
// The user's message for a list that is full, or for paths left out of an
// addition (Added of Chosen added).
std::wstring AttachmentLimitText();
std::wstring AttachmentsLeftOutText(int Added, int Chosen);
