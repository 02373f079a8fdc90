/*
 * An SMTP client that opens a socket, optionally runs TLS from the start or after STARTTLS, greets
 * with EHLO (falling back to HELO), authenticates with a SASL mechanism and hands over a message
 * through MAIL, RCPT and DATA. Every command goes through Command, which writes one line and reads
 * one reply, and Expect turns an unwanted reply code into ESmtpReplyError. The stream, FBuffer
 * (received bytes not yet taken as a reply), FCapabilities (the EHLO keywords) and FTlsActive make
 * up the connection state, and CloseStream resets all of them. Connect must come before
 * Authenticate and Send, and Disconnect ends the session.
 */
#include "platform/SmtpClient.h"

#include <algorithm>

#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/TextCodec.h"

// The reply code and text are kept apart from the message, so callers can test the code without
// parsing text.
ESmtpReplyError::ESmtpReplyError(std::wstring message, int code, std::wstring replyText)
    : ESmtpError(std::move(message)), FCode(code), FReplyText(std::move(replyText)) {}

namespace {

constexpr char kCrLf[] = "\r\n";
// What stands in the log for a credential.
constexpr char kRedacted[] = "xxxxxx";
// A reply longer than this is no SMTP server's.
constexpr size_t kMaxReplyBytes = 64 * 1024;
// QUIT is a courtesy: the close does not wait long for its answer.
constexpr DWORD kQuitTimeoutMs = 5000;
// DATA goes out in pieces of this size, and OnWork reports after each piece: a 150 KB block is
// reported at 64, 128 and 150 KB.
constexpr size_t kDataChunk = 64 * 1024;

// ASCII-only upper-casing: no locale is involved, and UTF-8 bytes above 127 pass through
// unchanged.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (auto& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

// Joins the lines with single spaces, so {"5.7.1 Denied", "see policy"} gives "5.7.1 Denied see
// policy"; the bytes are decoded as UTF-8.
std::wstring ReplyText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : " ") + line;
  return FromUtf8(text);
}

// A name counts only with a dot and only printable ASCII without spaces; "mailhost" or an empty
// name fails, and EHLO then uses an address literal.
bool IsDomainName(const std::wstring& name) {
  return name.find(L'.') != std::wstring::npos &&
         std::all_of(name.begin(), name.end(), [](wchar_t c) { return c > 32 && c < 127; });
}

}  // namespace

TSmtpClient::TSmtpClient(std::shared_ptr<const TTlsLibrary> Tls, TTlsClientSettings TlsSettings)
    : FTls(std::move(Tls)), FTlsSettings(std::move(TlsSettings)) {}

TSmtpClient::~TSmtpClient() { CloseStream(); }

// Matches the keyword as a whole first word, case ignored: "AUTH" matches "AUTH PLAIN" and
// "AUTH=LOGIN" but not "AUTHX".
bool TSmtpClient::HasCapability(std::string_view Name) const {
  const std::string wanted = Upper(Name);
  return std::any_of(FCapabilities.begin(), FCapabilities.end(), [&](const std::string& line) {
    const std::string upper = Upper(line);
    return upper == wanted || upper.starts_with(wanted + " ") || upper.starts_with(wanted + "=");
  });
}

// The wire always gets Line with CRLF; LogAs only replaces what the log shows, e.g. "AUTH PLAIN
// xxxxxx".
void TSmtpClient::SendLine(std::string_view Line, std::string_view LogAs) {
  std::string data(Line);
  data += kCrLf;
  FStream->Send(data);
  if (Log) Log->LogSent(LogAs.empty() ? data : std::string(LogAs) + kCrLf);
}

// Reads one possibly multi-line reply: "250-a" continues, "250 b" or a bare "250" ends it. Bytes
// after the reply's last line stay in FBuffer for the next reply.
TSmtpClient::TReply TSmtpClient::ReadReply() {
  TReply reply;
  size_t total = 0;
  for (;;) {
    const size_t end = FBuffer.find("\r\n");
    if (end == std::string::npos) {
      // A line that never ends would grow the buffer without bound, so its size is checked
      // whenever no CRLF is found yet.
      if (FBuffer.size() > kMaxReplyBytes) throw ESmtpError(_(L"The server's answer is too long."));
      char chunk[4096];
      const size_t got = FStream->Receive(chunk, sizeof(chunk), Settings.ReadTimeoutMs);
      if (got == 0) throw ESmtpError(_(L"The server closed the connection."));
      FBuffer.append(chunk, got);
      continue;
    }
    const std::string line = FBuffer.substr(0, end);
    FBuffer.erase(0, end + 2);
    if (Log) Log->LogReceived(line + kCrLf);
    total += line.size();
    // Counts the text of all lines of one reply, so many short continuation lines are bounded as
    // well.
    if (total > kMaxReplyBytes) throw ESmtpError(_(L"The server's answer is too long."));
    const bool codeOk = line.size() >= 3 &&
                        std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }) &&
                        (line.size() == 3 || line[3] == ' ' || line[3] == '-');
    if (!codeOk) throw ESmtpError(Format(_(L"The server's answer cannot be read: %s"), {FromUtf8(line)}));
    // codeOk has already proved three digits, so stoi cannot throw here.
    const int code = std::stoi(line.substr(0, 3));
    // All lines of one reply must carry the same code; "250-x" followed by "550 y" is rejected.
    if (reply.Code != 0 && code != reply.Code)
      throw ESmtpError(Format(_(L"The server's answer cannot be read: %s"), {FromUtf8(line)}));
    reply.Code = code;
    // The text after the code and its separator; a bare "250" adds an empty line.
    reply.Lines.push_back(line.size() > 4 ? line.substr(4) : std::string{});
    if (line.size() == 3 || line[3] == ' ') return reply;
  }
}

TSmtpClient::TReply TSmtpClient::Command(std::string_view Line, std::string_view LogAs) {
  SendLine(Line, LogAs);
  return ReadReply();
}

// Any code not listed throws, with a message such as "550 mailbox unavailable".
void TSmtpClient::Expect(const TReply& Reply, std::initializer_list<int> Codes) {
  if (std::find(Codes.begin(), Codes.end(), Reply.Code) != Codes.end()) return;
  const std::wstring text = ReplyText(Reply.Lines);
  throw ESmtpReplyError(Format(L"%d %s", {Reply.Code, text}), Reply.Code, text);
}

std::string TSmtpClient::EhloName() const {
  if (IsDomainName(Settings.HeloName)) return ToUtf8(Settings.HeloName);
  // RFC 5321 wants a domain or the address literal of the sending end.
  const std::string address = FStream->LocalAddress();
  return address.find(':') != std::string::npos ? "[IPv6:" + address + "]" : "[" + address + "]";
}

void TSmtpClient::Greet() {
  FCapabilities.clear();
  const std::string name = EhloName();
  TReply reply = Command("EHLO " + name);
  if (reply.Code == srOk) {
    // The first EHLO line is the server's greeting; only the following lines are keywords.
    FCapabilities.assign(reply.Lines.begin() + 1, reply.Lines.end());
    return;
  }
  // A non-250 code below 500 throws through Expect. Only a 5xx falls back to HELO, which leaves
  // the capabilities empty.
  if (reply.Code < 500) Expect(reply, {srOk});
  Expect(Command("HELO " + name), {srOk});
}

void TSmtpClient::StartTls() {
  const TReply reply = Command("STARTTLS");
  if (reply.Code != srServiceReady)
    throw ESmtpTlsRequiredError(
        Format(_(L"The server refused to start TLS: %d %s"), {reply.Code, ReplyText(reply.Lines)}));
  // Whatever came along with the 220 was sent in clear by someone: it must
  // never be read as an answer once the connection is encrypted.
  if (!FBuffer.empty())
    throw ESmtpTlsRequiredError(_(L"The server sent data before the TLS handshake; the connection is closed."));
  // The plain stream is moved into the TLS session; FBuffer was just checked empty, so no clear
  // bytes are carried over.
  FStream = StartTlsSession(*FTls, FTlsSettings, std::move(FStream), Settings.Host, Settings.ReadTimeoutMs);
  FTlsActive = true;
  if (Log) Log->LogStatus(Format(_(L"TLS started (%s)."), {FromUtf8(TlsProtocolVersion(*FStream))}));
  // The capabilities from before TLS may have been forged.
  Greet();
}

void TSmtpClient::Connect() {
  // A second Connect first drops the old connection and all of its state.
  CloseStream();
  // Checked before any socket is opened.
  if (Settings.Tls != tmNone && (!FTls || !FTls->Available()))
    throw ESmtpError(
        Format(_(L"TLS is not available: %s"), {FTls ? FTls->LoadError() : _(L"no TLS libraries are loaded.")}));
  try {
    FStream = SocketConnector().Connect(Settings.Host, Settings.Port, Settings.ConnectTimeoutMs);
    if (Log) Log->LogStatus(Format(_(L"Connected to %s:%d."), {Settings.Host, Settings.Port}));
    // With implicit TLS the handshake comes first, so the server's 220 greeting arrives encrypted.
    if (Settings.Tls == tmImplicit) {
      FStream = StartTlsSession(*FTls, FTlsSettings, std::move(FStream), Settings.Host, Settings.ReadTimeoutMs);
      FTlsActive = true;
      if (Log) Log->LogStatus(Format(_(L"TLS started (%s)."), {FromUtf8(TlsProtocolVersion(*FStream))}));
    }
    // OnConnected runs before the greeting is read.
    if (OnConnected) OnConnected();
    Expect(ReadReply(), {srServiceReady});
    Greet();
    // With tmExplicit, a server without STARTTLS is used unencrypted; only tmRequired refuses.
    if ((Settings.Tls == tmExplicit || Settings.Tls == tmRequired) && !FTlsActive) {
      if (HasCapability("STARTTLS"))
        StartTls();
      else if (Settings.Tls == tmRequired)
        throw ESmtpTlsRequiredError(_(L"The server does not offer STARTTLS; the mail is not sent unencrypted."));
    }
  } catch (...) {
    // Any failure closes the stream, so no half-open connection or stale capabilities remain; the
    // exception goes on to the caller.
    CloseStream();
    throw;
  }
}

// Without both user name and password, nothing is sent and the result is true. The order of
// Settings.Mechanisms decides; the first offered one is tried, and its result is final with no
// second mechanism.
bool TSmtpClient::Authenticate() {
  if (Settings.UserName.empty() || Settings.Password.empty()) return true;
  std::vector<std::string> offered;
  for (const auto& line : FCapabilities) {
    const std::string upper = Upper(line);
    if (!upper.starts_with("AUTH ") && !upper.starts_with("AUTH=")) continue;
    std::string rest = upper.substr(5);
    // Splits on spaces; runs of spaces give empty tokens, which are skipped. "AUTH PLAIN LOGIN"
    // yields PLAIN and LOGIN.
    for (size_t start = 0; start < rest.size();) {
      const size_t end = std::min(rest.find(' ', start), rest.size());
      if (end > start) offered.push_back(rest.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const TSaslMechanism mechanism : Settings.Mechanisms)
    if (std::find(offered.begin(), offered.end(), SaslMechanismName(mechanism)) != offered.end())
      return AuthenticateWith(mechanism);
  if (Log) Log->LogStatus(_(L"The server offers none of the authentication mechanisms."));
  return false;
}

bool TSmtpClient::AuthenticateWith(TSaslMechanism Mechanism) {
  const std::string user = ToUtf8(Settings.UserName);
  const std::string password = ToUtf8(Settings.Password);
  const std::string name = SaslMechanismName(Mechanism);
  TReply reply;
  // Every answer to a 334 carries a credential or is made from one.
  const auto answer = [&](const std::string& response) { reply = Command(EncodeBase64(response), kRedacted); };
  switch (Mechanism) {
    case smPlain:
      reply = Command("AUTH PLAIN " + EncodeBase64(SaslPlainMessage(user, password)),
                      std::string("AUTH PLAIN ") + kRedacted);
      // A server that answers the initial response with 334 anyway gets the same message again.
      if (reply.Code == srAuthChallenge) answer(SaslPlainMessage(user, password));
      break;
    case smLogin:
      reply = Command("AUTH LOGIN");
      // LOGIN sends the user and then the password, each only after a 334; a failed first step
      // skips the second.
      if (reply.Code == srAuthChallenge) answer(user);
      if (reply.Code == srAuthChallenge) answer(password);
      break;
    case smCramMd5:
    case smCramSha1:
      reply = Command("AUTH " + name);
      if (reply.Code == srAuthChallenge) {
        std::string challenge;
        try {
          // A 334 without text counts as an empty challenge.
          challenge = DecodeBase64(reply.Lines.empty() ? std::string{} : reply.Lines.front());
        } catch (const EConvertError&) {
          // A challenge that is not base64 cancels the exchange with "*", and the attempt fails
          // whatever the server answers.
          reply = Command("*");
          return false;
        }
        answer(SaslCramResponse(Mechanism, user, password, challenge));
      }
      break;
  }
  // A 334 left over after the mechanism's last step is cancelled, so the attempt counts as failed.
  if (reply.Code == srAuthChallenge) reply = Command("*");  // more questions than the mechanism has: cancel
  return reply.Code == srAuthSucceeded;
}

void TSmtpClient::Send(const TMimeMessage& Message) {
  CheckMimeMessage(Message);
  if (Message.To.empty() && Message.Cc.empty() && Message.Bcc.empty())
    throw ESmtpError(_(L"The mail has no recipient."));
  if (!FStream) throw ESmtpError(_(L"Not connected to the mail server."));
  // The message may use 8-bit content only when the server offers 8BITMIME, and BODY=8BITMIME is
  // declared only when the block really holds a byte above 127.
  const bool allow8Bit = HasCapability("8BITMIME");
  const std::string block = SmtpDataBlock(BuildMimeMessage(Message, TMimeOptions{.Allow8Bit = allow8Bit}));
  const bool has8Bit = std::any_of(block.begin(), block.end(), [](char c) { return (c & 0x80) != 0; });

  Expect(Command("MAIL FROM:<" + ToUtf8(Message.From.Address) + ">" + (has8Bit ? " BODY=8BITMIME" : "")), {srOk});
  int accepted = 0;
  for (const auto* list : {&Message.To, &Message.Cc, &Message.Bcc}) {
    for (const auto& address : *list) {
      const TReply reply = Command("RCPT TO:<" + ToUtf8(address.Address) + ">");
      if (reply.Code == srOk || reply.Code == srWillForward) {
        ++accepted;
        continue;
      }
      const std::wstring text = ReplyText(reply.Lines);
      // A refused recipient is skipped only when OnFailedRecipient exists and returns true;
      // otherwise RSET abandons the transaction and the server's code is thrown.
      const bool goOn = OnFailedRecipient && OnFailedRecipient(address.Address, text);
      if (!goOn) {
        Command("RSET");
        throw ESmtpRecipientError(Format(L"%d %s", {reply.Code, text}), reply.Code, text);
      }
    }
  }
  // Replies 250 and 251 both count as accepted.
  if (accepted == 0) {
    Command("RSET");
    throw ESmtpRecipientError(_(L"The server accepted none of the recipients."), 0, L"");
  }

  Expect(Command("DATA"), {srStartMailInput});
  if (OnWorkBegin) OnWorkBegin(static_cast<std::int64_t>(block.size()));
  // The block already ends with the "." line from SmtpDataBlock, so sending it completes DATA with
  // no further command.
  for (size_t sent = 0; sent < block.size();) {
    const std::string_view chunk = std::string_view(block).substr(sent, kDataChunk);
    FStream->Send(chunk);
    if (Log) Log->LogSent(chunk);
    sent += chunk.size();
    if (OnWork) OnWork(static_cast<std::int64_t>(sent));
  }
  if (OnWorkEnd) OnWorkEnd();
  // Only the answer to the final "." says the server took the mail.
  Expect(ReadReply(), {srOk});
}

// Resets every piece of connection state; the log and the handler are guarded so that nothing they
// throw leaves this noexcept function.
void TSmtpClient::CloseStream() noexcept {
  if (!FStream) return;
  FStream->Close();
  FStream.reset();
  FTlsActive = false;
  FBuffer.clear();
  FCapabilities.clear();
  if (Log) {
    try {
      Log->LogStatus(_(L"Disconnected."));
    } catch (...) {
      // A log that cannot be written does not stop the close.
    }
  }
  if (OnDisconnected) {
    try {
      OnDisconnected();
    } catch (...) {
      // The close is done; an event handler's failure does not undo it.
    }
  }
}

// QUIT waits at most kQuitTimeoutMs (30000 becomes 5000), the timeout is restored on both paths,
// and any failure is swallowed before the stream is closed.
void TSmtpClient::Disconnect() noexcept {
  if (!FStream) return;
  try {
    const DWORD timeout = Settings.ReadTimeoutMs;
    Settings.ReadTimeoutMs = std::min(timeout, kQuitTimeoutMs);
    try {
      Command("QUIT");
    } catch (...) {
      Settings.ReadTimeoutMs = timeout;
      throw;
    }
    Settings.ReadTimeoutMs = timeout;
  } catch (...) {
    // The server may be gone already; the connection is closed all the same.
  }
  CloseStream();
}

// Turns each CR, LF or CRLF into CRLF, doubles a dot at the start of a line, ends the last line
// and adds the ".\r\n" terminator: "a\n.b" gives "a\r\n..b\r\n.\r\n".
std::string SmtpDataBlock(std::string_view Message) {
  std::string out;
  out.reserve(Message.size() + Message.size() / 50 + 8);
  bool lineStart = true;
  for (size_t i = 0; i < Message.size(); ++i) {
    const char c = Message[i];
    if (c == '\r' || c == '\n') {
      // "\r\n" is one line end, while a bare "\r" or "\n" is one each, so "\n\r" gives two.
      if (c == '\r' && i + 1 < Message.size() && Message[i + 1] == '\n') ++i;
      out += kCrLf;
      lineStart = true;
      continue;
    }
    if (lineStart && c == '.') out += '.';
    out += c;
    lineStart = false;
  }
  // An empty message yields only ".\r\n".
  if (!lineStart) out += kCrLf;
  out += ".\r\n";
  return out;
}
