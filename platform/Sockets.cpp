#include "platform/Sockets.h"

#include "platform/Replaceable.h"

ESocketError::ESocketError(std::wstring message, int errorCode)
    : Exception(std::move(message)), FErrorCode(errorCode) {}

ESocketTimeout::ESocketTimeout(std::wstring message) : ESocketError(std::move(message), 10060) {}

namespace {
class TWinsockConnector : public ISocketConnector {
public:
  std::unique_ptr<ISocketStream> Connect(const std::wstring&, int, DWORD) override {
    throw ESocketError(L"not built yet", 0);
  }
};

TWinsockConnector SystemConnector;
TReplaceable<ISocketConnector> Connector(SystemConnector);
}  // namespace

ISocketConnector& SocketConnector() { return Connector.Get(); }
ISocketConnector* SetSocketConnector(ISocketConnector* Replacement) { return Connector.Replace(Replacement); }

bool WaitPumpingMessages(HANDLE, DWORD) { return false; }
