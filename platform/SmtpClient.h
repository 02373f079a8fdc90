#pragma once
// The SMTP client of the mail library: one connection, its dialogue and the
// transfer of one message at a time, on the calling thread (the waits pump
// its messages, see platform/Sockets.h).
//
// TLS: tmExplicit takes STARTTLS when the server offers it and goes on in
// clear when it does not; once offered, any failure of it is an error.
// tmRequired never goes on in clear. tmImplicit starts TLS on the first byte.
// After STARTTLS the capabilities from before are forgotten and EHLO is sent
// again; bytes the server sent after its 220 and before the handshake are
// refused, never read as replies later.
//
// The traffic goes to an ISmtpLog as it happens, with the credentials taken
// out: the AUTH command's argument and every line that answers a 334.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Mime.h"
#include "platform/Sasl.h"
#include "platform/Sockets.h"
#include "platform/TlsLibrary.h"

// Reply codes the client compares.
enum TSmtpReplyCode : int {
  srServiceReady = 220,
  srClosing = 221,
  srAuthSucceeded = 235,
  srOk = 250,
  srWillForward = 251,
  srAuthChallenge = 334,
  srStartMailInput = 354,
  srAuthFailed = 535,
};

// A failure of the SMTP dialogue, with the text a user is shown. The socket
// (ESocketError) and TLS (ETlsError) layers raise their own classes.
class ESmtpError : public Exception {
public:
  using Exception::Exception;
};

// The server answered with an error (or an unexpected) reply: Code and its
// text (lines joined by blanks).
class ESmtpReplyError : public ESmtpError {
public:
  ESmtpReplyError(std::wstring message, int code, std::wstring replyText);
  int Code() const noexcept { return FCode; }
  const std::wstring& ReplyText() const noexcept { return FReplyText; }

private:
  int FCode;
  std::wstring FReplyText;
};

// The server refused a recipient and the client was told not to go on, or
// it refused every recipient.
class ESmtpRecipientError : public ESmtpReplyError {
public:
  using ESmtpReplyError::ESmtpReplyError;
};

// TLS was required and cannot be had: not offered, refused, or bytes
// injected before the handshake.
class ESmtpTlsRequiredError : public ESmtpError {
public:
  using ESmtpError::ESmtpError;
};

enum TSmtpTlsMode { tmNone, tmExplicit, tmRequired, tmImplicit };

// Where the traffic is written. Sent and received data come as they went
// over the wire, line ends included; status texts are the client's own.
class ISmtpLog {
public:
  virtual ~ISmtpLog() = default;
  virtual void LogSent(std::string_view Data) = 0;
  virtual void LogReceived(std::string_view Data) = 0;
  virtual void LogStatus(const std::wstring& Text) = 0;
};

struct TSmtpSettings {
  std::wstring Host;
  int Port = 25;
  TSmtpTlsMode Tls = tmNone;
  // Authentication runs when both are set.
  std::wstring UserName;
  std::wstring Password;
  // A name without a dot is no domain: EHLO then carries the local end's
  // address literal ("[127.0.0.1]") instead.
  std::wstring HeloName = L"Test";
  // Tried in this order; the first the server offers is used.
  std::vector<TSaslMechanism> Mechanisms{kAllSaslMechanisms.begin(), kAllSaslMechanisms.end()};
  DWORD ConnectTimeoutMs = 30000;
  DWORD ReadTimeoutMs = 30000;
};

class TSmtpClient {
public:
  // Tls may be null (or not Available): then every mode but tmNone fails
  // before connecting.
  TSmtpClient(std::shared_ptr<const TTlsLibrary> Tls, TTlsClientSettings TlsSettings);
  ~TSmtpClient();
  TSmtpClient(const TSmtpClient&) = delete;
  TSmtpClient& operator=(const TSmtpClient&) = delete;

  TSmtpSettings Settings;
  ISmtpLog* Log = nullptr;

  std::function<void()> OnConnected;
  std::function<void()> OnDisconnected;
  // A recipient the server refused: its address and the reply. The result
  // says whether to go on with the other recipients.
  std::function<bool(const std::wstring& Address, const std::wstring& ReplyText)> OnFailedRecipient;
  // Progress of DATA: the size of the message as sent, the bytes sent so far, the end.
  std::function<void(std::int64_t Total)> OnWorkBegin;
  std::function<void(std::int64_t Count)> OnWork;
  std::function<void()> OnWorkEnd;

  // Connects, reads the greeting, greets (EHLO, HELO when refused) and
  // starts TLS as Settings.Tls says. Raises ESmtpError, ESocketError,
  // ETlsError; the connection is closed then.
  void Connect();
  // Authenticates with the first of Settings.Mechanisms the server offers.
  // True when done or nothing to do (no user or no password); false when
  // the server refused the credentials or offers none of the mechanisms.
  bool Authenticate();
  // MAIL, RCPT for every To, Cc and Bcc address, DATA. Succeeds only on the
  // 250 to the final "."; raises EMailHeaderError before anything is sent
  // when a header value is refused. A refused recipient goes to
  // OnFailedRecipient; ESmtpRecipientError when it says not to go on (or is
  // not set) or when no recipient is left.
  void Send(const TMimeMessage& Message);
  // QUIT when connected, then closes; never raises.
  void Disconnect() noexcept;

  bool Connected() const noexcept { return FStream != nullptr; }
  bool TlsActive() const noexcept { return FTlsActive; }
  // The server's capabilities from its last EHLO reply (without the greeting line).
  const std::vector<std::string>& Capabilities() const noexcept { return FCapabilities; }
  // Whether the last EHLO offered a capability (upper case, e.g. "STARTTLS").
  bool HasCapability(std::string_view Name) const;

private:
  struct TReply {
    int Code = 0;
    std::vector<std::string> Lines;  // texts after the code and separator
  };
  // LogAs, when given, is what the log shows instead of Line.
  void SendLine(std::string_view Line, std::string_view LogAs = {});
  TReply ReadReply();
  TReply Command(std::string_view Line, std::string_view LogAs = {});
  bool AuthenticateWith(TSaslMechanism Mechanism);
  void CloseStream() noexcept;
  void Expect(const TReply& Reply, std::initializer_list<int> Codes);
  void Greet();
  void StartTls();
  std::string EhloName() const;

  std::shared_ptr<const TTlsLibrary> FTls;
  TTlsClientSettings FTlsSettings;
  std::unique_ptr<ISocketStream> FStream;
  std::string FBuffer;
  bool FTlsActive = false;
  std::vector<std::string> FCapabilities;
};

// The message for DATA: line ends made CR LF (lone CR or LF as well), every
// line starting with "." given another, and the final "." line.
std::string SmtpDataBlock(std::string_view Message);
