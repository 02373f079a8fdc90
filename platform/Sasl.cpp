/*
 * Builds the client's side of SASL authentication for the mail client: each mechanism's name for
 * EHLO and AUTH, PLAIN's NUL-separated message, and CRAM's answer with an HMAC computed by
 * OpenSSL.
 */
#include "platform/Sasl.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "platform/Exceptions.h"
#include "platform/Gettext.h"

std::string SaslMechanismName(TSaslMechanism Mechanism) {
  switch (Mechanism) {
    case smLogin: return "LOGIN";
    case smPlain: return "PLAIN";
    case smCramMd5: return "CRAM-MD5";
    case smCramSha1: return "CRAM-SHA1";
  }
  // A value outside the enumeration gives an empty name.
  return {};
}

std::string SaslPlainMessage(std::string_view User, std::string_view Password) {
  std::string message;
  message += '\0';
  message += User;
  message += '\0';
  message += Password;
  return message;
}

std::string SaslCramResponse(TSaslMechanism Mechanism, std::string_view User, std::string_view Password,
                             std::string_view Challenge) {
  // Only the two CRAM mechanisms have a digest; any other raises EConvertError.
  const EVP_MD* digest = Mechanism == smCramMd5 ? EVP_md5() : Mechanism == smCramSha1 ? EVP_sha1() : nullptr;
  if (!digest) throw EConvertError(L"SaslCramResponse: no CRAM mechanism");
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The password is the HMAC key and the challenge the data; length becomes 16 bytes for MD5 or 20
  // for SHA-1, so 32 or 40 hex digits follow the blank.
  if (!HMAC(digest, Password.data(), static_cast<int>(Password.size()),
            reinterpret_cast<const unsigned char*>(Challenge.data()), Challenge.size(), mac, &length))
    throw Exception(_(L"The authentication hash could not be computed."));
  static constexpr char kHex[] = "0123456789abcdef";
  std::string response(User);
  response += ' ';
  for (unsigned int i = 0; i < length; ++i) {
    // High nibble first: the byte 0xA7 becomes "a7".
    response += kHex[mac[i] >> 4];
    response += kHex[mac[i] & 15];
  }
  return response;
}
