#include "apps/launch/LaunchMailData.h"

#include <windows.h>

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

void ReadLaunchMailData(const TMemIniFile& Ini, TLaunchMailData& Data) {
  const TLaunchMailData defaults = DefaultLaunchMailData();
  Data.SMTP = Ini.ReadString(kMail, kSMTP, L"");
  // As stored: a port no connection can use fails the send with its reason
  // rather than sending somewhere else.
  Data.Port = Ini.ReadInteger(kMail, kPort, defaults.Port);
  Data.Username = Ini.ReadString(kMail, kUsername, L"");
  Data.Password = LaunchPasswordFromStored(Ini.ReadString(kMail, kPassword, L""));
  Data.Sender = Ini.ReadString(kMail, kSender, kDefaultSender);
  Data.ReplyTo = Ini.ReadString(kMail, kReplyTo, L"");
  Data.Recipients = Ini.ReadString(kMail, kRecipients, L"");
  Data.Subject = Ini.ReadString(kMail, kSubject, _(L"CorvaneLaunch error report"));
  const int secure = Ini.ReadInteger(kMail, kUseTLS, defaults.SecureMode);
  Data.SecureMode = secure >= stNone && secure <= stImplicit ? static_cast<TSecTransfer>(secure) : defaults.SecureMode;
  Data.Enabled = CanSend(Data, Ini.ReadBool(kMail, kEnabled, false));
}

void WriteLaunchMailData(TMemIniFile& Ini, const TLaunchMailData& Data) {
  // Encoded first: a refused password leaves the section as it was.
  const std::wstring password = StoredLaunchPassword(Data.Password, _(L"Mail password: "));
  Ini.EraseSection(kMail);
  Ini.WriteString(kMail, kSMTP, Data.SMTP);
  Ini.WriteInteger(kMail, kPort, Data.Port);
  Ini.WriteString(kMail, kUsername, Data.Username);
  Ini.WriteString(kMail, kPassword, password);
  Ini.WriteString(kMail, kSender, Data.Sender);
  Ini.WriteString(kMail, kReplyTo, Data.ReplyTo);
  Ini.WriteString(kMail, kRecipients, Data.Recipients);
  Ini.WriteString(kMail, kSubject, Data.Subject);
  Ini.WriteInteger(kMail, kUseTLS, Data.SecureMode);
  Ini.WriteBool(kMail, kEnabled, CanSend(Data, Data.Enabled));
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
