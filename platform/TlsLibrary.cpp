#include "platform/TlsLibrary.h"

struct TTlsFunctions {};

TTlsLibrary::TTlsLibrary() : FFunctions(std::make_unique<TTlsFunctions>()) {}
TTlsLibrary::~TTlsLibrary() = default;

std::shared_ptr<const TTlsLibrary> TTlsLibrary::Load(const std::wstring& Folder) {
  std::shared_ptr<TTlsLibrary> library(new TTlsLibrary);
  library->FFolder = Folder;
  library->FLoadError = L"not built yet";
  return library;
}

std::unique_ptr<ISocketStream> StartTlsSession(const TTlsLibrary&, const TTlsClientSettings&,
                                               std::unique_ptr<ISocketStream>, const std::wstring&, DWORD) {
  throw ETlsError(L"not built yet");
}

std::string TlsProtocolVersion(const ISocketStream&) { return {}; }
