#pragma once
// The SASL mechanisms of the mail client: what the client answers to the
// server's challenges. CRAM takes its HMAC from the libcrypto the programs
// link for AES, so it works without the TLS libraries.
#include <array>
#include <string>
#include <string_view>

enum TSaslMechanism { smLogin, smPlain, smCramMd5, smCramSha1 };

// The mechanisms in the order the mailer adds them.
inline constexpr std::array<TSaslMechanism, 4> kAllSaslMechanisms{smLogin, smPlain, smCramMd5, smCramSha1};

// The name in EHLO's AUTH line and in the AUTH command ("CRAM-MD5").
std::string SaslMechanismName(TSaslMechanism Mechanism);

// PLAIN's message: an empty authorisation identity, the user and the
// password, each after a NUL (unencoded; the client sends it in base64).
std::string SaslPlainMessage(std::string_view User, std::string_view Password);

// CRAM's answer to the decoded Challenge: the user, a blank and the HMAC of
// the challenge keyed with the password, in lower-case hexadecimal.
std::string SaslCramResponse(TSaslMechanism Mechanism, std::string_view User, std::string_view Password,
                             std::string_view Challenge);
