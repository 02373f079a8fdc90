/* A libssl-3-x64.dll with only a few of the functions the mailer looks up:
   with it in the mailer's folder TLS must count as unavailable, and the log
   must name every function that is missing. */
#include <stddef.h>

__declspec(dllexport) int OPENSSL_init_ssl(unsigned long long Options, const void* Settings) {
  (void)Options;
  (void)Settings;
  return 0;
}
__declspec(dllexport) const void* TLS_client_method(void) { return NULL; }
__declspec(dllexport) void* SSL_CTX_new(const void* Method) {
  (void)Method;
  return NULL;
}
__declspec(dllexport) void SSL_CTX_free(void* Context) { (void)Context; }
