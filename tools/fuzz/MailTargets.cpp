// The targets of mail: what a server answers, fed to the SMTP dialogue
// through the socket seam (the input is the server's side of a whole
// conversation, handed out in pieces as the client reads), and the mail
// client's profile files as CorvaneMail reads them.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "apps/mail/MailProfiles.h"
#include "apps/mail/MailRestore.h"
#include "files/XlFileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/MemIniFile.h"
#include "platform/SmtpClient.h"
#include "platform/SysUtils.h"
#include "tools/fuzz/Targets.h"

namespace {

class TFuzzStream : public ISocketStream {
public:
  TFuzzStream(const uint8_t* Data, size_t Size) : FData(reinterpret_cast<const char*>(Data), Size) {}
  void Send(std::string_view) override {}
  size_t Receive(char* Buffer, size_t Size, DWORD) override {
    if (FData.empty()) return 0;
    // Pieces of varying length, so replies split at every place.
    const size_t n = std::min({Size, FData.size(), size_t{1} + static_cast<unsigned char>(FData.front()) % 97});
    std::copy_n(FData.begin(), n, Buffer);
    FData.remove_prefix(n);
    return n;
  }
  std::string LocalAddress() const override { return "127.0.0.1"; }
  void Close() noexcept override {}

private:
  std::string_view FData;
};

class TFuzzConnector : public ISocketConnector {
public:
  TFuzzConnector(const uint8_t* Data, size_t Size) : FData(Data), FSize(Size) {}
  std::unique_ptr<ISocketStream> Connect(const std::wstring&, int, DWORD) override {
    return std::make_unique<TFuzzStream>(FData, FSize);
  }

private:
  const uint8_t* FData;
  size_t FSize;
};

// Every folder a ProfileN section of profiles.ini names below the data
// folder, so that its profile gets listed; the profile reader only looks.
void MakeProfileFolders(const std::wstring& DataFolder) {
  const TMemIniFile ini(DataFolder + L"profiles.ini", TTextEncoding::Utf8NoBom);
  for (int n = 0; n < 10; ++n) {
    const std::wstring section = L"Profile" + std::to_wstring(n);
    const std::wstring path = ini.ReadString(section, L"Path", L"");
    if (path.empty() || !ini.ReadBool(section, L"IsRelative", true)) continue;
    const std::wstring full = ExpandFileName(DataFolder + ReplaceSlashes(path));
    if (IsSubPath(DataFolder, full)) XlForceDirectories(full);
  }
}

}  // namespace

namespace fuzz {

// CorvaneMail's reading of the mail client's data folder: profiles.ini, and
// installs.ini after a line "\0installs.ini\0" of the input, beside the
// profile folders profiles.ini names. Then the list as the profile dialog
// shows it, and for the default profile the look into a backup
// destination a restore takes: its bu-profiles.ini (the input after a line
// "\0bu-profiles.ini\0", else profiles.ini again) and the kind of the
// backup by its prefs.js (plain, gz or zip by the input's size). Last the
// default profile moved (into the data folder or out of it, as the input's
// size says) and written back, and the file read again.
void MailProfiles(const uint8_t* Data, size_t Size, const std::wstring& Folder) {
  const std::string_view input(reinterpret_cast<const char*>(Data), Size);
  constexpr std::string_view marker("\0installs.ini\0", 14), backupMarker("\0bu-profiles.ini\0", 17);
  const size_t backupSplit = std::min(input.find(backupMarker), Size);
  const size_t split = std::min(input.find(marker), backupSplit);
  const std::wstring dataFolder = Folder + L"Thunderbird\\";
  XlForceDirectories(dataFolder);
  WriteInput(dataFolder, L"profiles.ini", Data, split);
  if (split < backupSplit)
    WriteInput(dataFolder, L"installs.ini", Data + split + marker.size(), backupSplit - split - marker.size());
  const std::wstring backup = Folder + L"Backup\\";
  XlForceDirectories(backup);
  if (backupSplit < Size) {
    WriteInput(backup, L"bu-profiles.ini", Data + backupSplit + backupMarker.size(),
               Size - backupSplit - backupMarker.size());
  } else {
    WriteInput(backup, L"bu-profiles.ini", Data, split);
  }
  static const wchar_t* const prefsForms[] = {L"prefs.js", L"prefs.js.gz", L"prefs.js.zip"};
  WriteInput(backup, prefsForms[Size % 3], Data, 0);
  MakeProfileFolders(dataFolder);

  const std::wstring tbApp = RemovePathDelimiter(dataFolder);
  TProfileList list;
  if (!list.ReadUserProfiles(tbApp)) return;
  for (int i = 0; i < list.Count(); ++i) {
    const std::wstring& key = list.Key(i);
    list.GetProfileName(key);
    list.GetPathName(key);
    list.GetFullPath(key);
    list.DisplayName(key);
  }
  const std::wstring profile = list.DefaultProfile();
  DetectBackupKind(backup);
  FindRestoreSource(backup, profile, list.GetFullPath(profile), L"");
  list.AdjustUserProfiles(tbApp, Size % 2 ? dataFolder + L"Profiles\\moved" : Folder + L"moved", profile);
  list.ReadUserProfiles(tbApp);
}

void SmtpReply(const uint8_t* Data, size_t Size, const std::wstring& /*Folder*/) {
  TFuzzConnector connector(Data, Size);
  ISocketConnector* previous = SetSocketConnector(&connector);
  try {
    // No TLS library: the dialogue in clear, every mechanism allowed.
    TSmtpClient client(nullptr, {});
    client.Settings.Host = L"fuzz.example.org";
    client.Settings.UserName = L"user";
    client.Settings.Password = L"password";
    client.OnFailedRecipient = [](const std::wstring&, const std::wstring&) { return true; };
    TMimeMessage message;
    message.From = {L"Fuzz", L"from@example.org"};
    message.To = {{L"", L"a@example.org"}, {L"", L"b@example.org"}};
    message.Subject = L"fuzz";
    message.Texts = {{L"text/plain", L"utf-8", {L"line", L".", L"end"}}};
    client.Connect();
    if (client.Authenticate()) client.Send(message);
    client.Disconnect();
  } catch (...) {
    SetSocketConnector(previous);
    throw;
  }
  SetSocketConnector(previous);
}

}  // namespace fuzz
