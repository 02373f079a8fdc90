/* A libssl-3-x64.dll that lacks most of the library: its loader must name
   the functions it misses and refuse TLS. */
__declspec(dllexport) int OPENSSL_init_ssl(unsigned long long opts, const void* settings) {
  (void)opts;
  (void)settings;
  return 1;
}
__declspec(dllexport) const void* TLS_client_method(void) { return 0; }
