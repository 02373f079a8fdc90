#include "platform/Mime.h"

EMailHeaderError::EMailHeaderError(std::wstring message, std::wstring field)
    : Exception(std::move(message)), FField(std::move(field)) {}

void CheckMimeMessage(const TMimeMessage&) {}
std::string BuildMimeMessage(const TMimeMessage&, const TMimeOptions&) { return {}; }
std::wstring MimeTypeFromFileName(std::wstring_view) { return L"application/octet-stream"; }
std::string EncodeBase64(std::string_view) { return {}; }
std::string DecodeBase64(std::string_view) { return {}; }
std::string EncodeQuotedPrintable(std::string_view) { return {}; }
std::string EncodeHeaderText(std::wstring_view) { return {}; }
