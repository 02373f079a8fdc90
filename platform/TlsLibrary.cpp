/*
 * Loads OpenSSL's DLL pair from one folder into a table of function pointers resolved by name,
 * keeps one result per folder for the process, and builds client TLS sessions that run OpenSSL
 * over two memory BIOs on top of a plain socket stream. Load fills the table; StartTlsSession
 * configures a context and a session and hands both to TTlsStream, which runs the handshake.
 * TTlsStream moves bytes by hand: after each OpenSSL call Flush sends what OpenSSL queued in the
 * outgoing BIO, and a WANT_READ is answered by Fill, which reads the socket into the incoming BIO.
 * Every OpenSSL call goes through the table, never through the linked libcrypto.
 */
#include "platform/TlsLibrary.h"

#include <wincrypt.h>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <map>
#include <mutex>

#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"

// The functions of the DLL pair, each resolved by name. The types come from
// OpenSSL's headers; nothing here calls the declared functions themselves,
// which the static libcrypto would answer.
#define CORVANE_SSL_FUNCTIONS(X)            \
  X(OPENSSL_init_ssl)                       \
  X(TLS_client_method)                      \
  X(SSL_CTX_new)                            \
  X(SSL_CTX_free)                           \
  X(SSL_CTX_ctrl)                           \
  X(SSL_CTX_set_verify)                     \
  X(SSL_CTX_get_cert_store)                 \
  X(SSL_CTX_load_verify_locations)          \
  X(SSL_CTX_use_certificate_chain_file)     \
  X(SSL_CTX_use_PrivateKey_file)            \
  X(SSL_CTX_check_private_key)              \
  X(SSL_CTX_set_default_passwd_cb)          \
  X(SSL_CTX_set_default_passwd_cb_userdata) \
  X(SSL_new)                                \
  X(SSL_free)                               \
  X(SSL_set_bio)                            \
  X(SSL_ctrl)                               \
  X(SSL_set1_host)                          \
  X(SSL_get0_param)                         \
  X(SSL_connect)                            \
  X(SSL_read)                               \
  X(SSL_write)                              \
  X(SSL_shutdown)                           \
  X(SSL_get_error)                          \
  X(SSL_get_verify_result)                  \
  X(SSL_get_version)

#define CORVANE_CRYPTO_FUNCTIONS(X) \
  X(BIO_s_mem)                      \
  X(BIO_new)                        \
  X(BIO_free)                       \
  X(BIO_read)                       \
  X(BIO_write)                      \
  X(BIO_ctrl)                       \
  X(ERR_get_error)                  \
  X(ERR_error_string_n)             \
  X(ERR_clear_error)                \
  X(d2i_X509)                       \
  X(X509_free)                      \
  X(X509_STORE_add_cert)            \
  X(X509_verify_cert_error_string)  \
  X(X509_VERIFY_PARAM_set1_ip_asc)

// One pointer per listed function, typed from OpenSSL's declaration through decltype; each stays
// null until Load resolves it.
struct TTlsFunctions {
#define CORVANE_DECLARE(name) decltype(&::name) name = nullptr;
  CORVANE_SSL_FUNCTIONS(CORVANE_DECLARE)
  CORVANE_CRYPTO_FUNCTIONS(CORVANE_DECLARE)
#undef CORVANE_DECLARE
};

// The table is always allocated, so Functions() can be dereferenced even after a failed load,
// although its pointers may then be null.
TTlsLibrary::TTlsLibrary() : FFunctions(std::make_unique<TTlsFunctions>()) {}
TTlsLibrary::~TTlsLibrary() = default;

namespace {

// Appends a backslash unless the folder already ends in either delimiter, so L"C:\\ssl" becomes
// L"C:\\ssl\\"; an empty folder stays empty, which Load reports as no folder.
std::wstring WithDelimiter(std::wstring folder) {
  if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/') folder += L'\\';
  return folder;
}

// Loads a DLL of the pair from the folder; its own imports are looked for in
// that folder and System32 only.
HMODULE LoadFromFolder(const std::wstring& folder, const wchar_t* name, std::wstring& error) {
  const std::wstring path = folder + name;
  HMODULE module =
      LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Keeps only the first failure's text; when libcrypto fails, libssl is not tried at all.
  if (!module && error.empty()) error = Format(_(L"%s cannot be loaded: %s"), {path, SysErrorMessage(GetLastError())});
  return module;
}

template <typename TFunction>
void Resolve(HMODULE module, const char* name, TFunction& target, std::vector<std::string>& missing) {
  // GetProcAddress gives a FARPROC, cast through void* to the exact pointer type; an unfound name
  // leaves the pointer null and is recorded.
  target = reinterpret_cast<TFunction>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  if (!target) missing.emplace_back(name);
}

}  // namespace

std::shared_ptr<const TTlsLibrary> TTlsLibrary::Load(const std::wstring& Folder) {
  // OpenSSL registers handlers that outlive any unload, so a loaded pair
  // stays for the process. One folder per process is the rule: the loader
  // binds libssl to the libcrypto of that name loaded first.
  static std::mutex lock;
  // Keyed by the folder with its delimiter, so "C:\ssl" and "C:\ssl\" share one entry. A failed
  // load is cached as well, so a later call for that folder returns the same error without trying
  // again; no module is ever freed.
  static std::map<std::wstring, std::shared_ptr<const TTlsLibrary>> loaded;
  const std::wstring folder = WithDelimiter(Folder);
  std::lock_guard guard(lock);
  if (const auto found = loaded.find(folder); found != loaded.end()) return found->second;

  // Plain new, since the constructor is private and make_shared could not reach it.
  std::shared_ptr<TTlsLibrary> library(new TTlsLibrary);
  library->FFolder = folder;
  TTlsFunctions& f = *library->FFunctions;
  std::wstring error;
  if (folder.empty()) {
    error = _(L"No folder is given for the TLS libraries.");
  } else {
    // libcrypto first, so libssl's import of it finds this one.
    if (HMODULE crypto = LoadFromFolder(folder, kCryptoDll, error)) {
#define CORVANE_RESOLVE(name) Resolve(crypto, #name, f.name, library->FMissing);
      CORVANE_CRYPTO_FUNCTIONS(CORVANE_RESOLVE)
#undef CORVANE_RESOLVE
      if (HMODULE ssl = LoadFromFolder(folder, kSslDll, error)) {
#define CORVANE_RESOLVE(name) Resolve(ssl, #name, f.name, library->FMissing);
        CORVANE_SSL_FUNCTIONS(CORVANE_RESOLVE)
#undef CORVANE_RESOLVE
      }
    }
  }
  // Missing functions become the error only when both DLLs loaded; after a DLL failure FMissing
  // still holds the names found missing so far.
  if (error.empty() && !library->FMissing.empty()) {
    std::wstring names;
    for (const auto& name : library->FMissing) names += (names.empty() ? L"" : L", ") + FromUtf8(name);
    error = Format(_(L"The TLS libraries in %s lack functions: %s"), {folder, names});
  }
  // Reached only with every pointer resolved, so OPENSSL_init_ssl is not null here.
  if (error.empty() && f.OPENSSL_init_ssl(0, nullptr) != 1) error = _(L"The TLS libraries cannot be initialised.");
  library->FLoadError = error;
  library->FAvailable = error.empty();
  loaded.emplace(folder, library);
  return library;
}

namespace {

// The deleters point into the function table, which the cached library keeps for the process.
struct TCtxDeleter {
  const TTlsFunctions* F;
  void operator()(SSL_CTX* p) const { F->SSL_CTX_free(p); }
};
struct TSslDeleter {
  const TTlsFunctions* F;
  void operator()(SSL* p) const { F->SSL_free(p); }
};
using TCtx = std::unique_ptr<SSL_CTX, TCtxDeleter>;
using TSsl = std::unique_ptr<SSL, TSslDeleter>;

// OpenSSL's queued reasons, oldest first, in one text; the queue is emptied.
std::wstring OpenSslReasons(const TTlsFunctions& f) {
  std::wstring text;
  // ERR_get_error gives 0 once the queue is empty, which ends the loop; each text is cut to the
  // 256-byte buffer.
  while (const unsigned long code = f.ERR_get_error()) {
    char buffer[256];
    f.ERR_error_string_n(code, buffer, sizeof(buffer));
    if (!text.empty()) text += L"; ";
    text += FromUtf8(buffer);
  }
  return text;
}

// OpenSSL's password callback; user is the settings object set as userdata. Gives 0 when no
// password provider is set, -1 when the password is longer than size or the provider throws, since
// no exception may cross into OpenSSL. The bytes are copied without a terminating NUL and their
// count returned.
int PasswordCallback(char* buffer, int size, int /*rwflag*/, void* user) {
  try {
    const auto* settings = static_cast<const TTlsClientSettings*>(user);
    if (!settings->KeyPassword) return 0;
    const std::string password = settings->KeyPassword();
    if (password.size() > static_cast<size_t>(size)) return -1;
    std::copy(password.begin(), password.end(), buffer);
    return static_cast<int>(password.size());
  } catch (...) {
    return -1;
  }
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsIpLiteral(const std::string& host) {
  if (host.find(':') != std::string::npos) return true;
  return !host.empty() && host.find_first_not_of("0123456789.") == std::string::npos;
}

// The Windows root store's certificates, trusted as OpenSSL's own.
void AddWindowsRoots(const TTlsFunctions& f, X509_STORE* store) {
  // When the store cannot be opened, only the optional root file is trusted.
  HCERTSTORE roots = CertOpenSystemStoreW(0, L"ROOT");
  if (!roots) return;
  const CERT_CONTEXT* cert = nullptr;
  while ((cert = CertEnumCertificatesInStore(roots, cert)) != nullptr) {
    const unsigned char* data = cert->pbCertEncoded;
    // d2i_X509 advances data; a certificate OpenSSL cannot parse is skipped, and each parsed one
    // is freed here after being added.
    if (X509* x = f.d2i_X509(nullptr, &data, static_cast<long>(cert->cbCertEncoded))) {
      f.X509_STORE_add_cert(store, x);  // a duplicate is refused harmlessly
      f.X509_free(x);
    }
  }
  // Drops the parse and duplicate errors queued meanwhile, so a later OpenSslReasons does not
  // report them.
  f.ERR_clear_error();
  CertCloseStore(roots, 0);
}

// The stream StartTlsSession returns: owns the context, the session (which owns both BIOs) and the
// plain stream; a null FPlain marks it closed.
class TTlsStream : public ISocketStream {
public:
  TTlsStream(const TTlsFunctions& f, TCtx ctx, TSsl ssl, BIO* in, BIO* out, std::unique_ptr<ISocketStream> plain,
             DWORD timeoutMs)
      : F(f),
        FCtx(std::move(ctx)),
        FSsl(std::move(ssl)),
        FIn(in),
        FOut(out),
        FPlain(std::move(plain)),
        FTimeoutMs(timeoutMs) {}
  ~TTlsStream() override { Close(); }

  // Each SSL_connect's output is flushed to the socket; WANT_READ reads one chunk with the session
  // timeout and tries again. Any other error ends the handshake: a failed verification first, as
  // ETlsVerifyError, else OpenSSL's queued reasons.
  void Handshake(const std::string& host) {
    for (;;) {
      F.ERR_clear_error();
      const int result = F.SSL_connect(FSsl.get());
      Flush();
      if (result == 1) return;
      const int error = F.SSL_get_error(FSsl.get(), result);
      if (error == SSL_ERROR_WANT_READ) {
        if (!Fill()) throw ETlsError(_(L"The server closed the connection during the TLS handshake."));
        continue;
      }
      const long verify = F.SSL_get_verify_result(FSsl.get());
      if (verify != X509_V_OK) {
        F.ERR_clear_error();
        throw ETlsVerifyError(Format(_(L"The certificate of %s is not accepted: %s"),
                                     {FromUtf8(host), FromUtf8(F.X509_verify_cert_error_string(verify))}));
      }
      const std::wstring reasons = OpenSslReasons(F);
      throw ETlsError(
          Format(_(L"The TLS handshake failed: %s"), {reasons.empty() ? _(L"the connection was reset") : reasons}));
    }
  }

  std::string Version() const { return F.SSL_get_version(FSsl.get()); }

  // At most 1 MiB per SSL_write keeps the size within int; each write's records are flushed before
  // the next.
  void Send(std::string_view Data) override {
    CheckOpen();
    while (!Data.empty()) {
      F.ERR_clear_error();
      const int chunk = static_cast<int>(std::min<size_t>(Data.size(), 1 << 20));
      const int written = F.SSL_write(FSsl.get(), Data.data(), chunk);
      if (written <= 0) throw ETlsError(Format(_(L"TLS error while sending: %s"), {OpenSslReasons(F)}));
      Data.remove_prefix(static_cast<size_t>(written));
      Flush();
    }
  }

  // Gives decrypted bytes already buffered first; otherwise flushes what OpenSSL queued, then
  // fills from the socket and retries. Returns 0 on the peer's close_notify or when the socket
  // read gives no bytes; a TimeoutMs of 0 means the session's timeout.
  size_t Receive(char* Buffer, size_t Size, DWORD TimeoutMs) override {
    CheckOpen();
    for (;;) {
      F.ERR_clear_error();
      const int got = F.SSL_read(FSsl.get(), Buffer, static_cast<int>(std::min<size_t>(Size, 1 << 20)));
      if (got > 0) return static_cast<size_t>(got);
      const int error = F.SSL_get_error(FSsl.get(), got);
      Flush();
      if (error == SSL_ERROR_ZERO_RETURN) return 0;
      if (error != SSL_ERROR_WANT_READ)
        throw ETlsError(Format(_(L"TLS error while receiving: %s"), {OpenSslReasons(F)}));
      if (!Fill(TimeoutMs)) return 0;
    }
  }

  std::string LocalAddress() const override { return FPlain->LocalAddress(); }

  // Runs once: sends close_notify as far as the socket allows, then closes and drops the plain
  // stream; the destructor calls it too.
  void Close() noexcept override {
    if (!FPlain) return;
    try {
      F.SSL_shutdown(FSsl.get());
      Flush();
    } catch (...) {
      // The peer may be gone already; the close goes on.
    }
    F.ERR_clear_error();
    FPlain->Close();
    FPlain.reset();
  }

private:
  void CheckOpen() const {
    if (!FPlain) throw ESocketError(_(L"The connection is closed."), 10057);
  }
  // Sends what OpenSSL wrote into the outgoing buffer.
  void Flush() {
    char buffer[16384];
    // The pending count comes through BIO_ctrl, since BIO_pending is a macro and cannot be
    // resolved by name; drained in 16 KiB pieces.
    while (BIO_pending_of(FOut) > 0) {
      const int n = F.BIO_read(FOut, buffer, sizeof(buffer));
      if (n <= 0) break;
      FPlain->Send(std::string_view(buffer, static_cast<size_t>(n)));
    }
  }
  // Reads from the socket into OpenSSL's incoming buffer; false when the peer closed.
  bool Fill(DWORD timeoutMs = 0) {
    char buffer[16384];
    const size_t n = FPlain->Receive(buffer, sizeof(buffer), timeoutMs ? timeoutMs : FTimeoutMs);
    if (n == 0) return false;
    // A memory BIO is expected to take every byte; a short write raises.
    if (F.BIO_write(FIn, buffer, static_cast<int>(n)) != static_cast<int>(n))
      throw ETlsError(_(L"TLS error: out of buffer space."));
    return true;
  }
  long BIO_pending_of(BIO* b) const { return F.BIO_ctrl(b, BIO_CTRL_PENDING, 0, nullptr); }

  const TTlsFunctions& F;
  TCtx FCtx;
  TSsl FSsl;
  BIO* FIn;   // owned by FSsl
  BIO* FOut;  // owned by FSsl
  std::unique_ptr<ISocketStream> FPlain;
  DWORD FTimeoutMs;
};

}  // namespace

std::unique_ptr<ISocketStream> StartTlsSession(const TTlsLibrary& Library, const TTlsClientSettings& Settings,
                                               std::unique_ptr<ISocketStream> Plain, const std::wstring& HostName,
                                               DWORD TimeoutMs) {
  // Raises the stored load error when the pair is not usable.
  if (!Library.Available()) throw ETlsError(Library.LoadError());
  const TTlsFunctions& f = Library.Functions();
  f.ERR_clear_error();
  TCtx ctx(f.SSL_CTX_new(f.TLS_client_method()), TCtxDeleter{&f});
  if (!ctx) throw ETlsError(Format(_(L"The TLS context cannot be made: %s"), {OpenSslReasons(f)}));
  // SSL_CTX_set_min_proto_version is a macro over SSL_CTX_ctrl, so the control call is made
  // directly.
  f.SSL_CTX_ctrl(ctx.get(), SSL_CTRL_SET_MIN_PROTO_VERSION, TLS1_2_VERSION, nullptr);
  // Without a callback, a chain that fails verification fails the handshake.
  f.SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
  AddWindowsRoots(f, f.SSL_CTX_get_cert_store(ctx.get()));
  // A root file that does not exist is ignored like an empty one; one that exists but cannot be
  // loaded raises.
  if (!Settings.RootFile.empty() && FileExists(Settings.RootFile) &&
      f.SSL_CTX_load_verify_locations(ctx.get(), ToUtf8(Settings.RootFile).c_str(), nullptr) != 1)
    throw ETlsError(Format(_(L"The root certificate %s cannot be read: %s"), {Settings.RootFile, OpenSslReasons(f)}));
  if (!Settings.CertFile.empty() && !Settings.KeyFile.empty() && FileExists(Settings.CertFile) &&
      FileExists(Settings.KeyFile)) {
    f.SSL_CTX_set_default_passwd_cb(ctx.get(), &PasswordCallback);
    f.SSL_CTX_set_default_passwd_cb_userdata(ctx.get(), const_cast<TTlsClientSettings*>(&Settings));
    // The && chain stops at the first failure, so the key is not read when the chain failed;
    // check_private_key confirms the key matches the certificate.
    const bool ok = f.SSL_CTX_use_certificate_chain_file(ctx.get(), ToUtf8(Settings.CertFile).c_str()) == 1 &&
                    f.SSL_CTX_use_PrivateKey_file(ctx.get(), ToUtf8(Settings.KeyFile).c_str(), SSL_FILETYPE_PEM) == 1 &&
                    f.SSL_CTX_check_private_key(ctx.get()) == 1;
    // The callback's data lives only for this call.
    f.SSL_CTX_set_default_passwd_cb_userdata(ctx.get(), nullptr);
    if (!ok)
      throw ETlsError(
          Format(_(L"The client certificate %s cannot be used: %s"), {Settings.CertFile, OpenSslReasons(f)}));
  }

  TSsl ssl(f.SSL_new(ctx.get()), TSslDeleter{&f});
  if (!ssl) throw ETlsError(Format(_(L"The TLS session cannot be made: %s"), {OpenSslReasons(f)}));
  BIO* in = f.BIO_new(f.BIO_s_mem());
  BIO* out = f.BIO_new(f.BIO_s_mem());
  // Before SSL_set_bio the BIOs are still owned here and freed by hand; afterwards the session
  // frees them.
  if (!in || !out) {
    if (in) f.BIO_free(in);
    if (out) f.BIO_free(out);
    throw ETlsError(Format(_(L"The TLS session cannot be made: %s"), {OpenSslReasons(f)}));
  }
  f.SSL_set_bio(ssl.get(), in, out);

  const std::string host = ToUtf8(HostName);
  if (IsIpLiteral(host)) {
    std::string literal = host;
    // Strips the brackets of an IPv6 literal, "[::1]" becoming "::1"; an IP literal is checked by
    // address and sent no SNI.
    if (literal.size() > 2 && literal.front() == '[' && literal.back() == ']')
      literal = literal.substr(1, literal.size() - 2);
    if (f.X509_VERIFY_PARAM_set1_ip_asc(f.SSL_get0_param(ssl.get()), literal.c_str()) != 1)
      throw ETlsError(Format(_(L"The TLS session cannot be made: %s"), {OpenSslReasons(f)}));
  } else {
    // SSL_set1_host sets the name to verify; SNI is set through SSL_ctrl, since
    // SSL_set_tlsext_host_name is a macro.
    if (f.SSL_set1_host(ssl.get(), host.c_str()) != 1 ||
        f.SSL_ctrl(ssl.get(), SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name,
                   const_cast<char*>(host.c_str())) != 1)
      throw ETlsError(Format(_(L"The TLS session cannot be made: %s"), {OpenSslReasons(f)}));
  }

  // The stream owns everything before the handshake, so a handshake exception frees it all through
  // the stream's destructor.
  auto stream = std::make_unique<TTlsStream>(f, std::move(ctx), std::move(ssl), in, out, std::move(Plain), TimeoutMs);
  stream->Handshake(host);
  return stream;
}

std::string TlsProtocolVersion(const ISocketStream& Stream) {
  // Only streams StartTlsSession made are TTlsStream, so any other stream gives an empty text.
  const auto* tls = dynamic_cast<const TTlsStream*>(&Stream);
  return tls ? tls->Version() : std::string{};
}
