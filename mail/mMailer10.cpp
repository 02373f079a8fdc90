#include "mail/mMailer10.h"

#include "foundation/WinApiUtils.h"

struct TMailerState {};

TmMailer::TmMailer() : TmMailer(std::wstring()) {}

TmMailer::TmMailer(const std::wstring& Path)
    : FPath(Path), FLogname(GetTempFolder() + L"SmtpLog.txt"), FState(std::make_unique<TMailerState>()) {}

TmMailer::~TmMailer() = default;

std::wstring TmMailer::About() const { return L"TmMailer"; }

void TmMailer::SetSecureTransfer(TSecTransfer Value) { FSecureTransfer = Value; }

bool TmMailer::TLSAvailable() const { return false; }

bool TmMailer::SetLogname(const std::wstring& Value) {
  FLogname = Value;
  return true;
}

void TmMailer::SetWriteLogFile(bool) {}

void TmMailer::ClearExtraHeaders() { FExtraHeaders.clear(); }

void TmMailer::AddExtraHeader(const std::wstring& fId, const std::wstring& fContents) {
  FExtraHeaders.emplace_back(fId, fContents);
}

bool TmMailer::SaveToFile(const std::wstring&) { return false; }

bool TmMailer::Send() {
  FErrorList.clear();
  AddError(seUnknown, L"not built yet");
  return false;
}

void TmMailer::AddError(TSendErrorType Type, std::wstring Message) { FErrorList.push_back({Type, std::move(Message)}); }

TMailAddresses MailAddressesFromText(const std::wstring&) { return {}; }
