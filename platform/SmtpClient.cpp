#include "platform/SmtpClient.h"

ESmtpReplyError::ESmtpReplyError(std::wstring message, int code, std::wstring replyText)
    : ESmtpError(std::move(message)), FCode(code), FReplyText(std::move(replyText)) {}

TSmtpClient::TSmtpClient(std::shared_ptr<const TTlsLibrary> Tls, TTlsClientSettings TlsSettings)
    : FTls(std::move(Tls)), FTlsSettings(std::move(TlsSettings)) {}
TSmtpClient::~TSmtpClient() { Disconnect(); }

void TSmtpClient::Connect() { throw ESmtpError(L"not built yet"); }
bool TSmtpClient::Authenticate() { return false; }
void TSmtpClient::Send(const TMimeMessage&) { throw ESmtpError(L"not built yet"); }
void TSmtpClient::Disconnect() noexcept { FStream.reset(); }
bool TSmtpClient::HasCapability(std::string_view) const { return false; }

std::string SmtpDataBlock(std::string_view) { return {}; }
