#pragma once
// The settings of CorvaneLaunch's error mail: what its mail settings dialog
// edits and the settings file keeps in [Mail]. (The mail layer's TMailData
// is the record of the engine's own task mail; this one is the launcher's.)
#include <string>
#include <string_view>
#include <vector>

#include "mail/mMailer10.h"
#include "platform/Exceptions.h"

class TMemIniFile;

struct TLaunchMailData {
  std::wstring SMTP;
  std::wstring Username;
  std::wstring Password;  // plain in memory
  std::wstring Sender;    // a name, or an address holding "@"
  std::wstring ReplyTo;
  std::wstring Recipients;  // comma list, entries quoted where needed
  std::wstring Subject;
  int Port = 25;
  TSecTransfer SecureMode = stNone;
  bool WriteLog = false;  // the SMTP protocol while sending; never stored
  bool Enabled = false;   // send the error mail at all
};

// A record the settings writer cannot store unchanged; the message names
// the field. The writer raises it before it touches the file object.
class ELaunchSettingsError : public Exception {
public:
  using Exception::Exception;
};

// Passwords of the settings file (the mail account's and the groups'): at
// most this many bytes in the ANSI code page, stored encoded.
inline constexpr int kMaxLaunchPasswordLength = 64;
// The stored text of Password; raises ELaunchSettingsError (What and the
// reason) for a password that cannot be stored unchanged.
std::wstring StoredLaunchPassword(std::wstring_view Password, std::wstring_view What);
// The password of a stored text; empty when the text does not decode.
std::wstring LaunchPasswordFromStored(std::wstring_view Stored);

// The recipients as a list: the comma list with quotes split, blanks
// around entries and empty entries left out; and back.
std::vector<std::wstring> SplitLaunchRecipients(const std::wstring& Text);
std::wstring JoinLaunchRecipients(const std::vector<std::wstring>& Addresses);

// Every text empty, port 25, no TLS, no log, not enabled.
TLaunchMailData DefaultLaunchMailData();

// [Mail] of the settings file: Sender defaults to "CorvaneLaunch", Subject
// to the translated "CorvaneLaunch error report"; Enabled is false when the
// server or the recipients are empty; a UseTLS outside its range is stNone;
// the Port as stored (the mailer refuses one outside 1 to 65535).
void ReadLaunchMailData(const TMemIniFile& Ini, TLaunchMailData& Data);
// Erases [Mail] and writes its keys, the password encoded, Enabled only
// with a server and recipients; a password that cannot be stored raises
// ELaunchSettingsError and leaves Ini unchanged.
void WriteLaunchMailData(TMemIniFile& Ini, const TLaunchMailData& Data);
