// The target of the mail client: what a server answers, fed to the SMTP
// dialogue through the socket seam. The input is the server's side of a
// whole conversation, handed out in pieces as the client reads.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/SmtpClient.h"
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

}  // namespace

namespace fuzz {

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
