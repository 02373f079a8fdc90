#pragma once
// TLS for the mail client through OpenSSL 3's DLL pair, libcrypto-3-x64.dll
// and libssl-3-x64.dll, loaded at run time from one given folder (and
// System32 for their own imports), never from the current folder or PATH.
// Every function is looked up by name; the names that are missing are kept,
// so the caller can tell which ones. The libcrypto the programs link for AES
// is a separate copy: nothing here links against either DLL.
//
// A session verifies the server: its chain against the Windows root store
// and the optional root file, its name (or IP literal), with SNI sent and
// TLS 1.2 at least.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Sockets.h"

// The TLS handshake or a TLS record failed; the message carries OpenSSL's reason.
class ETlsError : public Exception {
public:
  using Exception::Exception;
};

// The server's certificate was not accepted (untrusted chain, wrong name, expired...).
class ETlsVerifyError : public ETlsError {
public:
  using ETlsError::ETlsError;
};

struct TTlsFunctions;

class TTlsLibrary {
public:
  // The DLL file names looked for in the folder.
  static constexpr const wchar_t* kCryptoDll = L"libcrypto-3-x64.dll";
  static constexpr const wchar_t* kSslDll = L"libssl-3-x64.dll";

  // Loads the pair from Folder (with or without a trailing delimiter); never
  // raises. A folder is loaded once per process and kept: OpenSSL cannot be
  // unloaded safely.
  static std::shared_ptr<const TTlsLibrary> Load(const std::wstring& Folder);

  // Both DLLs loaded and every function found.
  bool Available() const noexcept { return FAvailable; }
  // The functions not found in a DLL that did load.
  const std::vector<std::string>& MissingFunctions() const noexcept { return FMissing; }
  // Why loading failed (a DLL that did not load, missing functions); empty when available.
  const std::wstring& LoadError() const noexcept { return FLoadError; }
  const std::wstring& Folder() const noexcept { return FFolder; }

  const TTlsFunctions& Functions() const noexcept { return *FFunctions; }

  TTlsLibrary(const TTlsLibrary&) = delete;
  TTlsLibrary& operator=(const TTlsLibrary&) = delete;
  ~TTlsLibrary();

private:
  TTlsLibrary();
  bool FAvailable = false;
  std::vector<std::string> FMissing;
  std::wstring FLoadError;
  std::wstring FFolder;
  std::unique_ptr<TTlsFunctions> FFunctions;
};

// What a client session presents and trusts. Full paths; an empty or missing
// root file means the Windows root store alone, and a client certificate is
// sent only when both CertFile and KeyFile exist.
struct TTlsClientSettings {
  std::wstring RootFile;
  std::wstring CertFile;
  std::wstring KeyFile;
  // Asked for the private key's password when the key is encrypted.
  std::function<std::string()> KeyPassword;
};

// Runs the TLS handshake with the server HostName over Plain (which the
// result then owns) and returns the encrypted stream. Waits as Plain does,
// up to TimeoutMs for each read. Raises ETlsVerifyError when the server's
// certificate is not accepted, ETlsError for other TLS failures and the
// socket errors of Plain.
std::unique_ptr<ISocketStream> StartTlsSession(const TTlsLibrary& Library, const TTlsClientSettings& Settings,
                                               std::unique_ptr<ISocketStream> Plain, const std::wstring& HostName,
                                               DWORD TimeoutMs);
// The protocol of a stream StartTlsSession returned ("TLSv1.3"); empty for another stream.
std::string TlsProtocolVersion(const ISocketStream& Stream);
