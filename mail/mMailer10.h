#pragma once
// TmMailer: the suite's one mail sender. It builds one MIME message from a
// subject, body lines, extra header fields and attachment files and sends it
// over SMTP, with TLS and SASL authentication when asked. No failure escapes:
// every problem of a send becomes a typed entry of ErrorList, and Send says
// only whether that list stayed empty. On request the whole SMTP dialogue is
// written to a protocol log file.
//
// Callers set Host, Port, UserId, Password, SecureTransfer and HeloName;
// then Logname and SetWriteLogFile(true) when a log is wanted; fill From,
// Recipients, Subject, the body, the extra headers and the attachments;
// call Send; SetWriteLogFile(false); then read ErrorList.
//
// TLS is OpenSSL 3 loaded at run time from the mailer's folder only. It is
// available when both libraries load with every function we call; the root
// file "corvaneroot.pem" of that folder is trusted besides the Windows root
// store when present, and the client certificate "corvane.crt" with its key
// "corvane.key" is sent only when both files exist. A mailer made without a
// folder never has TLS. Everything runs on the calling (UI) thread, which
// keeps pumping messages while it waits for the server.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Mime.h"  // TMailAddress, TMessagePriority

enum TSecTransfer { stNone, stExplicit, stRequired, stImplicit };
enum TContentType { ctAscii, ctHtml, ctUtf8 };
enum TSendErrorType { seUnknown, seSmtp, seFailedRecipient, seNoSecure };
enum TWorkMode { wmRead, wmWrite };

struct TSendError {
  TSendErrorType ErrType = seUnknown;
  std::wstring ErrMsg;
};
using TSendErrors = std::vector<TSendError>;

using TMailAddresses = std::vector<TMailAddress>;

// The attachment list: each entry is a file path, optionally followed by "|"
// and a content type: "text/plain" and any type with a slash as it stands,
// "octet-stream" as "application/octet-stream", none: the type of the
// file name's extension.
struct TAttachement {
  std::vector<std::wstring> AttachedFiles;
  void Clear() { AttachedFiles.clear(); }
};

struct TMailerState;

class TmMailer {
public:
  // Never has TLS.
  TmMailer();
  // Path: the folder (with or without a trailing backslash) holding the TLS
  // libraries and certificate files, as a rule the program folder.
  explicit TmMailer(const std::wstring& Path);
  ~TmMailer();
  TmMailer(const TmMailer&) = delete;
  TmMailer& operator=(const TmMailer&) = delete;

  std::wstring About() const;

  std::vector<std::wstring> Body;
  std::vector<std::wstring> HTMLBody;
  TAttachement Attachments;
  std::wstring Host;
  int Port = 25;
  std::wstring UserId;
  std::wstring Password;
  // A name without a dot is no domain: it is sent as the address literal of
  // the local end of the connection, "[127.0.0.1]".
  std::wstring HeloName = L"Test";
  TMessagePriority Priority = mpNormal;
  TMailAddress From;
  TMailAddresses Recipients, CCList, BCCList;
  std::wstring Subject;
  TContentType ContentType = ctAscii;
  bool ContinueOnFailedRecipient = false;
  // Milliseconds for the connect and for each answer of the server.
  int Timeout = 30000;

  void SetSecureTransfer(TSecTransfer Value);
  // Whether TLS can be used: settled once by the constructor.
  bool TLSAvailable() const;

  const TSendErrors& ErrorList() const { return FErrorList; }
  // Set after a Send with stExplicit to a server that offered no STARTTLS:
  // the mail went out unencrypted, and so did the password when one was
  // given. The text says so (the log holds the same line); empty otherwise.
  const std::wstring& InsecureWarning() const { return FInsecureWarning; }

  const std::wstring& Logname() const { return FLogname; }
  // Refused (false, the name stays) while the log is written.
  bool SetLogname(const std::wstring& Value);
  // true opens the log (appending), false closes it (once Send has ended,
  // when called from a handler while it runs). Raises EFCreateError when the
  // file cannot be opened.
  void SetWriteLogFile(bool Value);

  void ClearBody() { Body.clear(); }
  void AddToBody(const std::wstring& AText) { Body.push_back(AText); }
  void ClearExtraHeaders();
  // Sets the header fId to fContents, replacing a header of the same name.
  void AddExtraHeader(const std::wstring& fId, const std::wstring& fContents);
  const std::vector<std::pair<std::wstring, std::wstring>>& ExtraHeaders() const { return FExtraHeaders; }

  // Builds the message and writes it in MIME form to the file (through a
  // temporary file beside it); false on any failure.
  bool SaveToFile(const std::wstring& AFilename);
  // Builds and sends the message; true when ErrorList is empty afterwards.
  // Never raises. A Send called while one runs (from a message handler)
  // adds an error entry and returns false at once.
  bool Send();

  std::function<void(TmMailer* Sender)> OnConnected;
  std::function<void(TmMailer* Sender)> OnDisconnected;
  // Progress while the message is transferred; when unassigned, the
  // application's pending messages are processed instead.
  std::function<void(TmMailer* Sender, TWorkMode WorkMode, int64_t Count)> OnSending;
  // Maximum: the size of the whole encoded message in bytes.
  std::function<void(TmMailer* Sender, TWorkMode WorkMode, int64_t Maximum)> OnBeginSend;
  std::function<void(TmMailer* Sender, TWorkMode WorkMode)> OnEndSend;
  // Asked for the password of the client key "corvane.key" when it has one.
  std::function<void(std::wstring& APassword)> OnSSLPassword;

private:
  // The message of the current properties (the mail library builds and
  // encodes it while sending, when it knows what the server takes).
  TMimeMessage BuildMessage() const;
  void DoFailedRecipient(const std::wstring& Address, const std::wstring& ReplyText);
  // Adds the entry and writes it to the log when that is on.
  void AddError(TSendErrorType Type, std::wstring Message);
  void LogError(const std::wstring& Text);
  // The result of Send: true when ErrorList is empty (a failed log write
  // counts as an error).
  bool FinishSend();

  std::wstring FPath;
  TSecTransfer FSecureTransfer = stNone;
  TSendErrors FErrorList;
  std::wstring FInsecureWarning;
  std::wstring FLogname;
  std::vector<std::pair<std::wstring, std::wstring>> FExtraHeaders;
  std::unique_ptr<TMailerState> FState;
};
