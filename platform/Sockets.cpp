/*
 * Implements the Winsock side of the socket layer: a process-wide Winsock start, a connector that
 * resolves a host and tries each of its addresses with a non-blocking connect, and a stream over
 * the connected socket. Each socket is tied to a WSA event by WSAEventSelect. Send, receive and
 * connect first make the call; on WSAEWOULDBLOCK they wait on that event through
 * WaitPumpingMessages, so the thread's window messages keep being dispatched. The connector in use
 * sits in a TReplaceable that SetSocketConnector can swap. Failures become ESocketError with the
 * Winsock code, and time-outs become ESocketTimeout.
 */
#include "platform/Sockets.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/Handles.h"
#include "platform/Replaceable.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"

ESocketError::ESocketError(std::wstring message, int errorCode)
    : Exception(std::move(message)), FErrorCode(errorCode) {}

ESocketTimeout::ESocketTimeout(std::wstring message) : ESocketError(std::move(message), WSAETIMEDOUT) {}

// The deadline is fixed once, so time spent dispatching messages counts against TimeoutMs. For
// example, with 30000 ms and 29990 ms spent in handlers, the next wait is 10 ms. remaining() gives
// 0 once the deadline has passed and caps the wait at INFINITE - 1, so a wait never becomes
// endless.
bool WaitPumpingMessages(HANDLE Event, DWORD TimeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + TimeoutMs;
  const auto remaining = [deadline] {
    const ULONGLONG now = GetTickCount64();
    return now >= deadline ? DWORD{0} : static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, INFINITE - 1));
  };
  // With no event the count is 0, and the wait ends only on input to the queue or on the time-out.
  const DWORD count = Event ? 1 : 0;
  for (;;) {
    const DWORD result =
        MsgWaitForMultipleObjectsEx(count, Event ? &Event : nullptr, remaining(), QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    // With a count of 0, WAIT_OBJECT_0 signals input to the queue, not an event. The Event test
    // therefore sends that case on to the message loop below.
    if (Event && result == WAIT_OBJECT_0) return true;
    if (result == WAIT_TIMEOUT) return false;
    if (result == WAIT_FAILED) {
      const DWORD error = GetLastError();
      throw ESocketError(SysErrorMessage(error), static_cast<int>(error));
    }
    MSG msg;
    // Every queued message is dispatched before the next wait, so a busy queue cannot starve the
    // event.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The program's own loop ends on it once the transfer is over; until
        // then the wait goes on without messages, as a posted WM_QUIT would
        // wake every further MsgWait at once.
        PostQuitMessage(static_cast<int>(msg.wParam));
        // With no event to wait for, the rest of the time is slept away and the call reports a
        // time-out.
        if (!Event) {
          Sleep(remaining());
          return false;
        }
        // The remaining wait ignores messages; only the event or the deadline ends it.
        return WaitForSingleObject(Event, remaining()) == WAIT_OBJECT_0;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

namespace {

std::wstring SocketErrorText(int code) {
  return Format(_(L"Socket error %d: %s"), {code, SysErrorMessage(static_cast<uint32_t>(code))});
}

[[noreturn]] void RaiseSocketError(int code) { throw ESocketError(SocketErrorText(code), code); }

// Winsock for the life of the process, started on first use.
void StartWinsock() {
  // The start runs once for the process. A failed WSAStartup is not tried again: every later call
  // raises the same code.
  static std::once_flag once;
  static int result = 0;
  std::call_once(once, [] {
    WSADATA data;
    result = WSAStartup(MAKEWORD(2, 2), &data);
  });
  if (result != 0) RaiseSocketError(result);
}

// Owns one socket and closes it on Reset or destruction. Release hands it over without closing it,
// so a socket from a failed address is closed when the loop moves on.
class TSocket {
public:
  explicit TSocket(SOCKET s = INVALID_SOCKET) : FSocket(s) {}
  ~TSocket() { Reset(); }
  TSocket(const TSocket&) = delete;
  TSocket& operator=(const TSocket&) = delete;
  SOCKET Get() const { return FSocket; }
  SOCKET Release() { return std::exchange(FSocket, INVALID_SOCKET); }
  void Reset(SOCKET s = INVALID_SOCKET) {
    if (FSocket != INVALID_SOCKET) closesocket(FSocket);
    FSocket = s;
  }

private:
  SOCKET FSocket;
};

// Owns the connected socket and its event. FSendTimeoutMs is the connector's TimeoutMs.
class TWinsockStream : public ISocketStream {
public:
  TWinsockStream(SOCKET s, THandle event, DWORD sendTimeoutMs)
      : FSocket(s), FEvent(std::move(event)), FSendTimeoutMs(sendTimeoutMs) {}

  void Send(std::string_view Data) override {
    CheckOpen();
    while (!Data.empty()) {
      // send takes an int length, so at most 1 MiB goes per call. A partial send removes only the
      // bytes that went out, and the loop sends the rest.
      const int chunk = static_cast<int>(std::min<size_t>(Data.size(), 1 << 20));
      const int sent = send(FSocket.Get(), Data.data(), chunk, 0);
      if (sent > 0) {
        Data.remove_prefix(static_cast<size_t>(sent));
        continue;
      }
      const int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) RaiseSocketError(error);
      // Each blocked send waits up to the full FSendTimeoutMs again, so the limit applies to each
      // wait, not to the whole Send.
      if (!WaitForEvent(FSendTimeoutMs, FD_WRITE)) throw ESocketTimeout(_(L"Timed out sending to the server."));
    }
  }

  // Unlike Send, a single deadline covers all the waits of one call. A recv result of 0 (peer
  // closed) is returned as is, not raised.
  size_t Receive(char* Buffer, size_t Size, DWORD TimeoutMs) override {
    CheckOpen();
    const ULONGLONG deadline = GetTickCount64() + TimeoutMs;
    for (;;) {
      const int got = recv(FSocket.Get(), Buffer, static_cast<int>(std::min<size_t>(Size, 1 << 20)), 0);
      if (got >= 0) return static_cast<size_t>(got);
      const int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) RaiseSocketError(error);
      const ULONGLONG now = GetTickCount64();
      // Once the deadline has passed, no wait is made and the time-out is raised at once.
      if (now >= deadline || !WaitForEvent(static_cast<DWORD>(deadline - now), FD_READ | FD_CLOSE))
        throw ESocketTimeout(_(L"Timed out waiting for the server's answer."));
    }
  }

  // getsockname gives the bound local address, and NI_NUMERICHOST makes getnameinfo print it as
  // digits rather than a resolved name.
  std::string LocalAddress() const override {
    sockaddr_storage address{};
    int length = sizeof(address);
    if (getsockname(FSocket.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      RaiseSocketError(WSAGetLastError());
    char host[NI_MAXHOST];
    if (getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof(host), nullptr, 0, NI_NUMERICHOST) != 0)
      RaiseSocketError(WSAGetLastError());
    std::string text = host;
    // An IPv6 scope ("%3") is no part of an address literal.
    if (const auto percent = text.find('%'); percent != std::string::npos) text.erase(percent);
    return text;
  }

  void Close() noexcept override {
    // After the first Close the socket is invalid, so a second call returns here.
    if (FSocket.Get() == INVALID_SOCKET) return;
    shutdown(FSocket.Get(), SD_BOTH);
    FSocket.Reset();
  }

private:
  void CheckOpen() const {
    if (FSocket.Get() == INVALID_SOCKET) throw ESocketError(_(L"The connection is closed."), WSAENOTCONN);
  }

  // Waits for one of the network events in Mask; false on time-out.
  bool WaitForEvent(DWORD TimeoutMs, long Mask) {
    const ULONGLONG deadline = GetTickCount64() + TimeoutMs;
    for (;;) {
      const ULONGLONG now = GetTickCount64();
      if (!WaitPumpingMessages(FEvent.Get(), now >= deadline ? 0 : static_cast<DWORD>(deadline - now))) return false;
      WSANETWORKEVENTS events{};
      if (WSAEnumNetworkEvents(FSocket.Get(), FEvent.Get(), &events) != 0) RaiseSocketError(WSAGetLastError());
      // A close still lets recv return what arrived before it, then 0.
      if (events.lNetworkEvents & Mask) return true;
    }
  }

  TSocket FSocket;
  THandle FEvent;
  DWORD FSendTimeoutMs;
};

class TWinsockConnector : public ISocketConnector {
public:
  // AF_UNSPEC lets the resolver return both IPv4 and IPv6 addresses. One deadline is shared by all
  // of them. If no address yields a socket at all, WSAEHOSTUNREACH is the error reported.
  std::unique_ptr<ISocketStream> Connect(const std::wstring& Host, int Port, DWORD TimeoutMs) override {
    StartWinsock();
    ADDRINFOW hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    ADDRINFOW* found = nullptr;
    const std::wstring service = std::to_wstring(Port);
    if (const int error = GetAddrInfoW(Host.c_str(), service.c_str(), &hints, &found); error != 0)
      throw ESocketError(Format(_(L"The server name %s cannot be resolved: %s"),
                                {Host, SysErrorMessage(static_cast<uint32_t>(error))}),
                         error);
    std::unique_ptr<ADDRINFOW, decltype(&FreeAddrInfoW)> addresses(found, &FreeAddrInfoW);

    const ULONGLONG deadline = GetTickCount64() + TimeoutMs;
    int lastError = WSAEHOSTUNREACH;
    bool timedOut = false;
    for (const ADDRINFOW* a = addresses.get(); a; a = a->ai_next) {
      TSocket s(socket(a->ai_family, a->ai_socktype, a->ai_protocol));
      if (s.Get() == INVALID_SOCKET) {
        lastError = WSAGetLastError();
        continue;
      }
      THandle event(WSACreateEvent());
      // A failed event or event select raises at once instead of moving to the next address.
      if (!event.Valid()) RaiseSocketError(WSAGetLastError());
      // Makes the socket non-blocking; every wait goes through the event.
      if (WSAEventSelect(s.Get(), event.Get(), FD_CONNECT | FD_READ | FD_WRITE | FD_CLOSE) != 0)
        RaiseSocketError(WSAGetLastError());
      // On the non-blocking socket, connect normally fails with WSAEWOULDBLOCK and the result
      // arrives as FD_CONNECT. An immediate success skips the wait.
      if (connect(s.Get(), a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
        const int error = WSAGetLastError();
        if (error != WSAEWOULDBLOCK) {
          lastError = error;
          continue;
        }
        int outcome = WaitForConnect(s.Get(), event.Get(), deadline);
        // A time-out ends the search, because the shared deadline leaves no time for later
        // addresses.
        if (outcome == WSAETIMEDOUT) {
          timedOut = true;
          break;
        }
        if (outcome != 0) {
          lastError = outcome;
          continue;
        }
      }
      // The stream takes the socket and event, and TimeoutMs doubles as its send time-out.
      return std::make_unique<TWinsockStream>(s.Release(), std::move(event), TimeoutMs);
    }
    if (timedOut) throw ESocketTimeout(Format(_(L"Connecting to %s:%d timed out."), {Host, Port}));
    throw ESocketError(Format(_(L"Connecting to %s:%d failed: %s"), {Host, Port, SocketErrorText(lastError)}),
                       lastError);
  }

private:
  // Returns 0 when connected, the FD_CONNECT error code on failure, or WSAETIMEDOUT at the
  // deadline. A connect that Winsock itself reports as WSAETIMEDOUT is treated the same as the
  // deadline.
  static int WaitForConnect(SOCKET s, HANDLE event, ULONGLONG deadline) {
    for (;;) {
      const ULONGLONG now = GetTickCount64();
      if (now >= deadline || !WaitPumpingMessages(event, static_cast<DWORD>(deadline - now))) return WSAETIMEDOUT;
      WSANETWORKEVENTS events{};
      if (WSAEnumNetworkEvents(s, event, &events) != 0) return WSAGetLastError();
      if (events.lNetworkEvents & FD_CONNECT) return events.iErrorCode[FD_CONNECT_BIT];
    }
  }
};

TWinsockConnector SystemConnector;
// The Winsock connector is in place until a replacement is set.
TReplaceable<ISocketConnector> Connector(SystemConnector);

}  // namespace

ISocketConnector& SocketConnector() { return Connector.Get(); }
ISocketConnector* SetSocketConnector(ISocketConnector* Replacement) { return Connector.Replace(Replacement); }
