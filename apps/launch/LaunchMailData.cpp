#include "apps/launch/LaunchMailData.h"

#include <windows.h>

#include "apps/common/ProgramSettings.h"
#include "foundation/Crypt.h"
#include "foundation/StringUtils.h"
#include "platform/Gettext.h"
#include "platform/MemIniFile.h"
#include "platform/SysUtils.h"

namespace {

constexpr wchar_t kMail[] = L"Mail";
constexpr wchar_t kSMTP[] = L"SMTP", kPort[] = L"Port", kUsername[] = L"Username", kPassword[] = L"Password",
                  kSender[] = L"Sender", kReplyTo[] = L"ReplyTo", kRecipients[] = L"Recipients",
                  kSubject[] = L"Subject", kUseTLS[] = L"UseTLS", kEnabled[] = L"Enabled";

constexpr wchar_t kDefaultSender[] = L"CorvaneLaunch";

// Stored texts are base-85: far shorter than this, and ASCII.
constexpr int kMaxStoredLength = 1024;

// Without a server or a recipient there is no mail to send.
bool CanSend(const TLaunchMailData& Data, bool Enabled) {
  return Enabled && !Data.SMTP.empty() && !Data.Recipients.empty();
}

}  // namespace

std::wstring StoredLaunchPassword(std::wstring_view Password, std::wstring_view What) {
  std::string ansi;
  if (const TPasswordCheck check = PasswordToAnsi(Password, kMaxLaunchPasswordLength, ansi); check != pcOk)
    throw ELaunchSettingsError(std::wstring(What) + PasswordCheckText(check, kMaxLaunchPasswordLength));
  std::wstring stored;
  if (!ansi.empty())
    stored = PasswordFromAnsi(EncodePassword(StoredPasswordKey(), ansi, kMaxLaunchPasswordLength, false));
  SecureZeroMemory(ansi.data(), ansi.size());
  return stored;
}

std::wstring LaunchPasswordFromStored(std::wstring_view Stored) {
  // Anything but the stored form does not decode: an empty password.
  std::string text;
  if (Stored.empty() || PasswordToAnsi(Stored, kMaxStoredLength, text) != pcOk) return {};
  std::string ansi = DecodePassword(StoredPasswordKey(), text, false);
  std::wstring password = PasswordFromAnsi(ansi);
  SecureZeroMemory(ansi.data(), ansi.size());
  return password;
}

TLaunchMailData DefaultLaunchMailData() { return {}; }

namespace {

// The [Mail] section as it stands in the file: the password in its stored
// form, the secure mode as its number.
struct TStoredMail {
  std::wstring SMTP;
  int Port = 0;
  std::wstring Username, Password, Sender, ReplyTo, Recipients, Subject;
  int SecureMode = 0;
  bool Enabled = false;
};

// As stored: a port no connection can use fails the send with its reason
// rather than sending somewhere else; a secure mode the program does not
// know is the default one.
const TSetting<TStoredMail> kStoredMail[] = {
    {kMail, kSMTP, &TStoredMail::SMTP},
    {kMail, kPort, &TStoredMail::Port},
    {kMail, kUsername, &TStoredMail::Username},
    {kMail, kPassword, &TStoredMail::Password},
    {kMail, kSender, &TStoredMail::Sender},
    {kMail, kReplyTo, &TStoredMail::ReplyTo},
    {kMail, kRecipients, &TStoredMail::Recipients},
    {kMail, kSubject, &TStoredMail::Subject},
    {kMail, kUseTLS, &TStoredMail::SecureMode, stNone, stImplicit, TOutOfRange::Default},
    {kMail, kEnabled, &TStoredMail::Enabled},
};

}  // namespace

void ReadLaunchMailData(const TMemIniFile& Ini, TLaunchMailData& Data) {
  const TLaunchMailData defaults = DefaultLaunchMailData();
  TStoredMail stored;
  stored.Port = defaults.Port;
  stored.Sender = kDefaultSender;
  stored.Subject = _(L"CorvaneLaunch error report");
  stored.SecureMode = defaults.SecureMode;
  ReadSettings<TStoredMail>(Ini, kStoredMail, stored);
  Data.SMTP = stored.SMTP;
  Data.Port = stored.Port;
  Data.Username = stored.Username;
  Data.Password = LaunchPasswordFromStored(stored.Password);
  Data.Sender = stored.Sender;
  Data.ReplyTo = stored.ReplyTo;
  Data.Recipients = stored.Recipients;
  Data.Subject = stored.Subject;
  Data.SecureMode = static_cast<TSecTransfer>(stored.SecureMode);
  Data.Enabled = CanSend(Data, stored.Enabled);
}

void WriteLaunchMailData(TMemIniFile& Ini, const TLaunchMailData& Data) {
  // Encoded first: a refused password leaves the section as it was.
  const TStoredMail stored{.SMTP = Data.SMTP,
                           .Port = Data.Port,
                           .Username = Data.Username,
                           .Password = StoredLaunchPassword(Data.Password, _(L"Mail password: ")),
                           .Sender = Data.Sender,
                           .ReplyTo = Data.ReplyTo,
                           .Recipients = Data.Recipients,
                           .Subject = Data.Subject,
                           .SecureMode = Data.SecureMode,
                           .Enabled = CanSend(Data, Data.Enabled)};
  Ini.EraseSection(kMail);
  WriteSettings<TStoredMail>(Ini, kStoredMail, stored);
}

std::vector<std::wstring> SplitLaunchRecipients(const std::wstring& Text) {
  std::vector<std::wstring> addresses;
  for (const std::wstring& piece : SplitDelimitedText(Text, L',', L'"')) {
    std::wstring address(Trim(piece));
    if (!address.empty()) addresses.push_back(std::move(address));
  }
  return addresses;
}

std::wstring JoinLaunchRecipients(const std::vector<std::wstring>& Addresses) {
  return JoinDelimitedText(Addresses, L',', L'"');
}
