#include "mail/mMailer10.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "files/FileUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "platform/DateTimeFormat.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/Handles.h"
#include "platform/SmtpClient.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"
#include "platform/TlsLibrary.h"

namespace {

const wchar_t kRootFile[] = L"corvaneroot.pem";
const wchar_t kCertFile[] = L"corvane.crt";
const wchar_t kKeyFile[] = L"corvane.key";
const wchar_t kUtf8Bom[] = L"\xFEFF";

std::wstring UnknownErrorText() {
  return _(L"Unknown or other error: Can not determine owner, other error, or the error can not be revealed.");
}

std::wstring NoSecureText() { return _(L"Error creating SSL session."); }

// The warning after stExplicit with a server that offered no STARTTLS.
std::wstring InsecureText(bool WithPassword) {
  if (WithPassword) return _(L"The server offers no STARTTLS: the connection and the password went unencrypted.");
  return _(L"The server offers no STARTTLS: the connection went unencrypted.");
}

// " hh:nn:ss.zzz" of the log lines, after the date in the user's format.
std::wstring LogTimeStamp() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return DateToStr(now) +
         Format(L" %.2d:%.2d:%.2d.%.3d", {static_cast<int>(now.wHour), static_cast<int>(now.wMinute),
                                          static_cast<int>(now.wSecond), static_cast<int>(now.wMilliseconds)});
}

// The data of a log line: CR LF as <EOL>, a lone CR as <CR> and a lone LF as <LF>.
std::wstring LogData(std::string_view Data) {
  std::string shown;
  for (size_t i = 0; i < Data.size(); ++i) {
    if (Data[i] == '\r' && i + 1 < Data.size() && Data[i + 1] == '\n') {
      shown += "<EOL>";
      ++i;
    } else if (Data[i] == '\r') {
      shown += "<CR>";
    } else if (Data[i] == '\n') {
      shown += "<LF>";
    } else {
      shown += Data[i];
    }
  }
  // The wire carries UTF-8 or ASCII; other bytes are shown as Latin-1.
  const std::wstring text = FromUtf8(shown);
  if (ToUtf8(text) == shown) return text;
  std::wstring latin1;
  for (const char c : shown) latin1 += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return latin1;
}

bool Contains(const std::wstring& Text, wchar_t C) { return Text.find(C) != std::wstring::npos; }

// Writes Bytes to a new file beside FileName, which then replaces it.
// Raises EWriteError with the system's reason; FileName is then as it was.
void ReplaceFileWith(const std::wstring& FileName, std::string_view Bytes) {
  if (const DWORD error = ReplaceFileWithBytes(FileName, Bytes))
    throw EWriteError(Format(_(L"Error writing to \"%s\""), {FileName}) + L"\r\n" + SysErrorMessage(error));
}

}  // namespace

// The protocol log: the SMTP client's traffic and the mailer's own lines,
// appended to the log file as they happen.
class TMailLog final : public ISmtpLog {
public:
  // Opens (creates) the file for appending; raises EFCreateError.
  explicit TMailLog(const std::wstring& FileName) : FFileName(FileName) {
    FFile = THandle(CreateFileW(FileName.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!FFile.Valid()) {
      const DWORD error = GetLastError();
      throw EFCreateError(Format(_(L"Cannot create file \"%s\". %s"), {FileName, SysErrorMessage(error)}));
    }
    LARGE_INTEGER size{};
    const bool empty = GetFileSizeEx(FFile.Get(), &size) && size.QuadPart == 0;
    Write((empty ? std::wstring(kUtf8Bom) : std::wstring()) + L"\r\n" + std::wstring(46, L'=') + L"\r\n");
  }

  void LogSent(std::string_view Data) override { Line(L"Sent ", LogData(Data)); }
  void LogReceived(std::string_view Data) override { Line(L"Recv ", LogData(Data)); }
  void LogStatus(const std::wstring& Text) override { Line(L"Stat ", Text); }
  // An error entry of the mailer.
  void LogError(const std::wstring& Text) { Line(L"Stat ", L"*** " + Text); }
  // A line as it stands (the time stamp and ": " added).
  void LogPlain(const std::wstring& Prefix, const std::wstring& Text) { Line(Prefix, Text); }

  // The first failure to write, as a message; empty while every write went through.
  const std::wstring& WriteError() const { return FWriteError; }

private:
  void Line(const std::wstring& Prefix, const std::wstring& Text) {
    Write(Prefix + LogTimeStamp() + L": " + Text + L"\r\n");
  }
  void Write(const std::wstring& Text) {
    if (!FWriteError.empty()) return;
    const std::string bytes = ToUtf8(Text);
    DWORD put = 0;
    const bool written = WriteFile(FFile.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr);
    if (!written || put != bytes.size()) {
      const DWORD error = written ? ERROR_DISK_FULL : GetLastError();
      FWriteError = Format(_(L"Error writing to \"%s\""), {FFileName}) + L": " + SysErrorMessage(error);
    }
  }

  std::wstring FFileName;
  THandle FFile;
  std::wstring FWriteError;
};

struct TMailerState {
  std::shared_ptr<const TTlsLibrary> Tls;
  TTlsClientSettings TlsSettings;
  std::unique_ptr<TMailLog> Log;
  bool Sending = false;
  bool CloseLogAfterSend = false;
};

TmMailer::TmMailer() : TmMailer(std::wstring()) {}

TmMailer::TmMailer(const std::wstring& Path) : FState(std::make_unique<TMailerState>()) {
  if (!Path.empty()) FPath = AddPathDelimiter(Path);
  FLogname = GetTempFolder() + L"SmtpLog.txt";
  // Settled once: without a folder there is no TLS at all.
  if (!FPath.empty()) {
    FState->Tls = TTlsLibrary::Load(FPath);
    FState->TlsSettings.RootFile = FPath + kRootFile;
    FState->TlsSettings.CertFile = FPath + kCertFile;
    FState->TlsSettings.KeyFile = FPath + kKeyFile;
    FState->TlsSettings.KeyPassword = [this] {
      std::wstring password;
      if (OnSSLPassword) OnSSLPassword(password);
      return ToUtf8(password);
    };
  }
}

TmMailer::~TmMailer() = default;

std::wstring TmMailer::About() const { return L"TmMailer 1.0: SMTP with STARTTLS and implicit TLS"; }

void TmMailer::SetSecureTransfer(TSecTransfer Value) { FSecureTransfer = Value; }

bool TmMailer::TLSAvailable() const { return FState->Tls && FState->Tls->Available(); }

bool TmMailer::SetLogname(const std::wstring& Value) {
  if (FState->Log) return false;
  FLogname = Value;
  return true;
}

void TmMailer::SetWriteLogFile(bool Value) {
  FState->CloseLogAfterSend = false;
  if (!Value && FState->Sending) {
    // The running dialogue still writes to it: closed when Send ends.
    FState->CloseLogAfterSend = true;
  } else if (!Value) {
    FState->Log.reset();
  } else if (!FState->Log) {
    FState->Log = std::make_unique<TMailLog>(FLogname);
  }
}

void TmMailer::ClearExtraHeaders() { FExtraHeaders.clear(); }

void TmMailer::AddExtraHeader(const std::wstring& fId, const std::wstring& fContents) {
  // As a name-value list does it: the value replaces the one of the same
  // name, and an empty value removes the header.
  const auto same = [&](const auto& Header) { return SameFileName(Header.first, fId); };
  const auto it = std::find_if(FExtraHeaders.begin(), FExtraHeaders.end(), same);
  if (fContents.empty()) {
    if (it != FExtraHeaders.end()) FExtraHeaders.erase(it);
  } else if (it != FExtraHeaders.end()) {
    it->second = fContents;
  } else {
    FExtraHeaders.emplace_back(fId, fContents);
  }
}

TMimeMessage TmMailer::BuildMessage() const {
  TMimeMessage message;
  const auto text = [](const wchar_t* Type, const wchar_t* Charset, const std::vector<std::wstring>& Lines) {
    return TMimeTextPart{Type, Charset, Lines};
  };
  switch (ContentType) {
    case ctUtf8: message.Texts.push_back(text(L"text/plain", L"utf-8", Body)); break;
    case ctHtml:
      // Alternatives, the plain text first.
      if (!HTMLBody.empty()) message.Texts.push_back(text(L"text/plain", L"iso-8859-1", Body));
      message.Texts.push_back(text(L"text/html", L"iso-8859-1", HTMLBody));
      break;
    case ctAscii: message.Texts.push_back(text(L"text/plain", L"iso-8859-1", Body)); break;
  }
  for (const std::wstring& entry : Attachments.AttachedFiles) {
    const size_t bar = entry.find(L'|');
    TMimeAttachment attachment{entry.substr(0, bar), {}};
    if (bar != std::wstring::npos) {
      const std::wstring type = entry.substr(bar + 1);
      attachment.ContentType = Contains(type, L'/') || type.empty() ? type : L"application/" + type;
    }
    message.Attachments.push_back(std::move(attachment));
  }
  message.To = Recipients;
  message.Cc = CCList;
  message.Bcc = BCCList;
  message.From = From;
  message.Subject = Subject;
  message.ExtraHeaders = FExtraHeaders;
  message.Priority = Priority;
  return message;
}

bool TmMailer::SaveToFile(const std::wstring& AFilename) {
  try {
    ReplaceFileWith(AFilename, BuildMimeMessage(BuildMessage(), TMimeOptions{}));
    return true;
  } catch (...) {
    return false;
  }
}

void TmMailer::LogError(const std::wstring& Text) {
  if (FState->Log) FState->Log->LogError(Text);
}

bool TmMailer::Send() {
  // A message handler run by the waits of a send (a second click on "Test")
  // must not start another dialogue on the same mailer.
  if (FState->Sending) {
    AddError(seUnknown, _(L"A mail is being sent already: wait until it is done."));
    return false;
  }
  FState->Sending = true;
  struct TDone {
    TMailerState& State;
    ~TDone() {
      State.Sending = false;
      if (State.CloseLogAfterSend) State.Log.reset();
      State.CloseLogAfterSend = false;
    }
  } done{*FState};

  FErrorList.clear();
  FInsecureWarning.clear();
  TMailLog* const log = FState->Log.get();

  if (FSecureTransfer != stNone && !TLSAvailable()) {
    FErrorList.push_back({seNoSecure, NoSecureText()});
    if (log) {
      log->LogPlain(L"Error ", NoSecureText());
      if (FState->Tls) {
        for (const std::string& name : FState->Tls->MissingFunctions())
          log->LogError(Format(_(L"Loading function %s failed"), {FromUtf8(name)}));
        // A library that did not load at all: why, with the folder it was looked for in.
        if (FState->Tls->MissingFunctions().empty() && !FState->Tls->LoadError().empty())
          log->LogError(FState->Tls->LoadError());
      }
    }
    return FinishSend();
  }

  try {
    const TMimeMessage message = BuildMessage();
    // Refused headers and addresses end the send before connecting.
    CheckMimeMessage(message);
    // So does a port no connection can use: never one wrapped round, nor the default.
    if (Port < 1 || Port > 65535)
      throw ESmtpError(Format(_(L"The mail server's port %d lies outside 1 to 65535."), {Port}));
    for (const TMimeAttachment& attachment : message.Attachments)
      if (GetFileAttributesW(attachment.Path.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw EFOpenError(
            Format(_(L"Cannot open file \"%s\". %s"), {attachment.Path, SysErrorMessage(GetLastError())}));

    static constexpr TSmtpTlsMode kModes[] = {tmNone, tmExplicit, tmRequired, tmImplicit};
    static_assert(std::size(kModes) == stImplicit + 1);
    TSmtpClient client(FSecureTransfer == stNone ? nullptr : FState->Tls, FState->TlsSettings);
    client.Settings.Host = Host;
    client.Settings.Port = Port;
    client.Settings.Tls = kModes[FSecureTransfer];
    // Authentication only with both.
    if (!UserId.empty() && !Password.empty()) {
      client.Settings.UserName = UserId;
      client.Settings.Password = Password;
    }
    client.Settings.HeloName = HeloName;
    client.Settings.ConnectTimeoutMs = static_cast<DWORD>(std::max(1, Timeout));
    client.Settings.ReadTimeoutMs = static_cast<DWORD>(std::max(1, Timeout));
    client.Log = log;
    client.OnConnected = [this] {
      if (OnConnected) OnConnected(this);
    };
    client.OnDisconnected = [this] {
      if (OnDisconnected) OnDisconnected(this);
    };
    client.OnFailedRecipient = [this](const std::wstring& Address, const std::wstring& ReplyText) {
      DoFailedRecipient(Address, ReplyText);
      return ContinueOnFailedRecipient;
    };
    client.OnWorkBegin = [this](int64_t Total) {
      if (OnBeginSend) OnBeginSend(this, wmWrite, Total);
    };
    client.OnWork = [this](int64_t Count) {
      // Without a handler nothing more is needed: the client's waits keep
      // processing the thread's messages.
      if (OnSending) OnSending(this, wmWrite, Count);
    };
    client.OnWorkEnd = [this] {
      if (OnEndSend) OnEndSend(this, wmWrite);
    };

    try {
      client.Connect();
      if (FSecureTransfer == stExplicit && !client.TlsActive()) {
        FInsecureWarning = InsecureText(!client.Settings.UserName.empty());
        if (log) log->LogStatus(FInsecureWarning);
      }
      if (!client.Authenticate()) throw ESmtpError(_(L"Authentication Failed"));
      client.Send(message);
    } catch (...) {
      client.Disconnect();
      throw;
    }
    client.Disconnect();
  } catch (const ESmtpError& e) {
    AddError(seSmtp, e.Message());
  } catch (const ESocketError& e) {
    AddError(seSmtp, e.Message());
  } catch (const ETlsError& e) {
    AddError(seSmtp, e.Message());
  } catch (const EMailHeaderError& e) {
    AddError(seSmtp, e.Message());
  } catch (const Exception& e) {
    // Our own failures (an attachment that cannot be read) keep their reason.
    AddError(seUnknown, e.Message());
  } catch (...) {
    AddError(seUnknown, UnknownErrorText());
  }
  return FinishSend();
}

bool TmMailer::FinishSend() {
  if (FState->Log && !FState->Log->WriteError().empty()) AddError(seUnknown, FState->Log->WriteError());
  return FErrorList.empty();
}

void TmMailer::DoFailedRecipient(const std::wstring& Address, const std::wstring& ReplyText) {
  if (!Address.empty()) {
    AddError(seFailedRecipient, Address);
    return;
  }
  std::wstring text;
  for (wchar_t c : ReplyText)
    if (c >= 32) text += c;
  AddError(seFailedRecipient, text);
}

void TmMailer::AddError(TSendErrorType Type, std::wstring Message) {
  LogError(Message);
  FErrorList.push_back({Type, std::move(Message)});
}
