// The libraries the setup script builds for the target link statically and
// work under Wine: zlib, PCRE2 (16-bit) and OpenSSL's libcrypto.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <pcre2.h>
#include <zlib.h>

#include <string>

namespace {

// Packs 10000 equal bytes and unpacks them again. compressBound gives the largest size compress
// can need, and compress then writes the real packed size back into packedSize, which uncompress
// takes as its input length.
TEST(Dependencies, ZlibRoundTripsAndComputesCrc32) {
  const std::string text(10000, 'z');
  uLongf packedSize = compressBound(static_cast<uLong>(text.size()));
  std::string packed(packedSize, '\0');
  ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                     reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size())),
            Z_OK);
  std::string unpacked(text.size(), '\0');
  uLongf unpackedSize = static_cast<uLongf>(unpacked.size());
  ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(unpacked.data()), &unpackedSize,
                       reinterpret_cast<const Bytef*>(packed.data()), packedSize),
            Z_OK);
  EXPECT_EQ(unpacked, text);
  // 0xCBF43926 is the standard CRC-32 check value for the nine digits "123456789".
  EXPECT_EQ(crc32(0, reinterpret_cast<const Bytef*>("123456789"), 9), 0xCBF43926u);
}

TEST(Dependencies, Pcre2MatchesUtf16Text) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  // The wide literal is passed as PCRE2 16-bit text, which relies on wchar_t being 16 bits on
  // Windows. PCRE2_UCP lets \w match "ä", and caseless matching lets "Backupä.GZE" pass.
  // "backup.zip" fails at "zip".
  pcre2_code* re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(L"^b\\w+\\.gze?$"), PCRE2_ZERO_TERMINATED,
                                 PCRE2_CASELESS | PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr);
  ASSERT_NE(re, nullptr);
  pcre2_match_data* md = pcre2_match_data_create_from_pattern(re, nullptr);
  auto matches = [&](const wchar_t* s) {
    return pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(s), PCRE2_ZERO_TERMINATED, 0, 0, md, nullptr) > 0;
  };
  EXPECT_TRUE(matches(L"Backup\u00e4.GZE"));
  EXPECT_FALSE(matches(L"backup.zip"));
  pcre2_match_data_free(md);
  pcre2_code_free(re);
}

TEST(Dependencies, LibcryptoHashes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // The expected hex is the well-known SHA-1 digest of "abc".
  ASSERT_EQ(EVP_Digest("abc", 3, digest, &length, EVP_sha1(), nullptr), 1);
  std::string hex;
  for (unsigned i = 0; i < length; ++i) {
    char two[3];
    // Three bytes hold two hex digits and the terminator.
    snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  EXPECT_EQ(hex, "a9993e364706816aba3e25717850c26c9cd0d89d");
}

}  // namespace
