#pragma once
// TCP streams over Winsock for the mail client. Every wait is on the
// socket's event and the thread's message queue at once, so a program that
// sends from its UI thread keeps painting and answering while the server
// thinks. Connections are made through one replaceable connector, so a test
// can hand the client a scripted peer.
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/Exceptions.h"

// A socket call failed; ErrorCode is the Winsock error (0 when none applies).
class ESocketError : public Exception {
public:
  ESocketError(std::wstring message, int errorCode);
  int ErrorCode() const noexcept { return FErrorCode; }

private:
  int FErrorCode;
};

// The peer did not answer within the time allowed.
class ESocketTimeout : public ESocketError {
public:
  explicit ESocketTimeout(std::wstring message);
};

// A connected byte stream. Plain TCP, or TLS on top of one (platform/TlsLibrary.h).
class ISocketStream {
public:
  virtual ~ISocketStream() = default;
  // Writes all of Data; raises ESocketError when the connection fails.
  virtual void Send(std::string_view Data) = 0;
  // Reads what has arrived, at most Size bytes, waiting up to TimeoutMs for
  // the first one. 0 means the peer closed the connection; raises
  // ESocketTimeout when nothing came in time, ESocketError on failure.
  virtual size_t Receive(char* Buffer, size_t Size, DWORD TimeoutMs) = 0;
  // The local end's numeric address ("127.0.0.1", "::1").
  virtual std::string LocalAddress() const = 0;
  // Ends the connection; further calls raise. Safe to call twice.
  virtual void Close() noexcept = 0;
};

class ISocketConnector {
public:
  virtual ~ISocketConnector() = default;
  // Resolves Host and connects to Port, trying each address in turn within
  // TimeoutMs. Raises ESocketError or ESocketTimeout.
  virtual std::unique_ptr<ISocketStream> Connect(const std::wstring& Host, int Port, DWORD TimeoutMs) = 0;
};

// The connector in use: Winsock's, unless a test put a double in its place.
ISocketConnector& SocketConnector();
// Puts a connector in place (nullptr: Winsock's again) and returns the one that was.
ISocketConnector* SetSocketConnector(ISocketConnector* Connector);

// Waits for Event (nullptr: for nothing but the time-out) up to TimeoutMs,
// processing the thread's messages meanwhile. True when the event came.
bool WaitPumpingMessages(HANDLE Event, DWORD TimeoutMs);
