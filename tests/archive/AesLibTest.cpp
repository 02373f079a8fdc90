/*
 * Checks the password-based AES stream encryption against OpenSSL and against itself. The stored
 * layout these tests fix is a salt of 4*(mode+1) bytes, a 2-byte verifier, the counter-mode data
 * and a 10-byte code. Key, code key and verifier are all cut from one PBKDF2-HMAC-SHA1 output of
 * 1000 rounds. The Encrypt and Decrypt helpers wrap memory streams around EncryptStreamEx and
 * DecryptStreamEx. Test streams that trickle, fill up or raise drive the error paths.
 * TRandomSourceScope swaps the global random source for one scope and restores the previous one
 * when destroyed, so SystemRandomInUse stays true for later tests.
 */
#include "archive/AesLib.h"

#include <windows.h>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/SysUtils.h"
#include "tests/support/TestSupport.h"

namespace {

using TBytes = std::vector<uint8_t>;

TBytes Bytes(std::string_view s) { return TBytes(s.begin(), s.end()); }

using test::FromHex;
using test::RandomBytes;

// Salt bytes per key mode: mode 1 gives 8, mode 2 gives 12 and mode 3 gives 16. The AES key is
// twice this, so 16, 24 or 32 bytes.
int SaltLength(int mode) { return 4 * (mode + 1); }

struct TEncrypted {
  TOpResult Result;
  TBytes Data;
};

// Encrypts plain in one call with no cancel handler. The result carries whatever reached dest,
// even when the operation failed.
TEncrypted Encrypt(TEncryption& crypt, const TBytes& plain) {
  TMemoryStream source(plain), dest;
  const TOpResult r = crypt.EncryptStreamEx(source, dest, false, nullptr);
  return {r, dest.Data()};
}

// A negative length stands for the whole of encrypted. Other values let a test give a length that
// disagrees with the bytes actually present.
TEncrypted Decrypt(TEncryption& crypt, const TBytes& encrypted, int64_t length = -1) {
  TMemoryStream source(encrypted), dest;
  const TOpResult r =
      crypt.DecryptStreamEx(source, &dest, length < 0 ? static_cast<int64_t>(encrypted.size()) : length, false, nullptr);
  return {r, dest.Data()};
}

// Reads at most Chunk bytes per call; raises once ThrowAfter bytes were read.
class TTrickleStream : public TStream {
public:
  TTrickleStream(TBytes data, int32_t chunk, size_t throwAfter = SIZE_MAX)
      : FData(std::move(data)), FChunk(chunk), FThrowAfter(throwAfter) {}
  // Throws on the first call made once FPos has reached FThrowAfter, so a throwAfter of 0 fails
  // the very first read. Otherwise it copies the least of count, FChunk and the bytes left, and
  // returns 0 once the data is used up.
  int32_t Read(void* buffer, int32_t count) override {
    if (FPos >= FThrowAfter) throw std::runtime_error("read failed");
    const size_t n = std::min({static_cast<size_t>(count), static_cast<size_t>(FChunk), FData.size() - FPos});
    std::memcpy(buffer, FData.data() + FPos, n);
    FPos += n;
    return static_cast<int32_t>(n);
  }
  int32_t Write(const void*, int32_t) override { return 0; }

private:
  TBytes FData;
  int32_t FChunk;
  size_t FThrowAfter;
  size_t FPos = 0;
};

// Takes at most Room bytes, then writes short (Throw false) or raises.
class TFullStream : public TStream {
public:
  TFullStream(size_t room, bool raise) : FRoom(room), FRaise(raise) {}
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void*, int32_t count) override {
    // n is what still fits. With FRoom 5 and a 16-byte write, either 5 is returned, or, when
    // raising, the call throws before anything is counted.
    const size_t n = std::min(static_cast<size_t>(count), FRoom - Written);
    if (n < static_cast<size_t>(count) && FRaise) throw std::runtime_error("disk full");
    Written += n;
    return static_cast<int32_t>(n);
  }
  // Bytes accepted so far; it never exceeds FRoom.
  size_t Written = 0;

private:
  size_t FRoom;
  bool FRaise;
};

// A random source that fills through Source, in place for the lifetime of the object.
class TRandomSourceScope : public IRandomSource {
public:
  using TFill = bool (*)(void* Buffer, size_t Count);
  // FSource is initialised before FOld, so Fill works as soon as this object is installed. FOld
  // receives the source that SetRandomSource hands back as replaced.
  explicit TRandomSourceScope(TFill Source) : FSource(Source), FOld(SetRandomSource(this)) {}
  // Puts back the replaced source. Nested scopes therefore restore the original only when they end
  // in reverse order of creation.
  ~TRandomSourceScope() override { SetRandomSource(FOld); }
  TRandomSourceScope(const TRandomSourceScope&) = delete;
  TRandomSourceScope& operator=(const TRandomSourceScope&) = delete;
  // A false from the function means no random bytes. The failing-source test expects the
  // encryption to end with an error in that case.
  bool Fill(void* Buffer, size_t Count) override { return FSource(Buffer, Count); }

private:
  TFill FSource;
  IRandomSource* FOld;
};

// Whether the system's generator is the one in use.
bool SystemRandomInUse() {
  IRandomSource* current = SetRandomSource(nullptr);  // the system's is in place now ...
  return SetRandomSource(current) == current;         // ... and was before if it is the same
}

// Known-answer vectors for the key derivation. They include a 25-byte output spanning two SHA-1
// blocks, and inputs with embedded zero bytes that are passed with explicit sizes so the zeros
// count.
TEST(Pbkdf2, Rfc6070Vectors) {
  const struct {
    std::string Password, Salt;
    uint32_t Iterations;
    const char* Hex;
  } cases[] = {
      {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
      {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
      {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
      {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
       "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
      {std::string("pass\0word", 9), std::string("sa\0lt", 5), 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Hex);
    const TBytes expected = FromHex(c.Hex);
    // out is sized from the expected hex, so each case also asks for its own output length.
    TBytes out(expected.size());
    AesLibDetail::Pbkdf2HmacSha1(c.Password.data(), c.Password.size(), c.Salt.data(), c.Salt.size(), c.Iterations,
                                 out.data(), out.size());
    EXPECT_EQ(out, expected);
  }
}

// Passwords longer than a hash block are hashed first; outputs of several
// blocks run side by side.
TEST(Pbkdf2, AgreesWithTheLibraryForEveryKeyLength) {
  // Lengths 63, 64 and 65 sit around the 64-byte HMAC block, and 128 is two blocks. Outputs of 1
  // to 100 bytes need one to five 20-byte SHA-1 blocks; for example, 81 bytes takes five blocks
  // and uses only one byte of the last.
  for (size_t passwordLen : {0, 1, 63, 64, 65, 128}) {
    for (size_t outLen : {1, 34, 50, 66, 81, 100}) {
      SCOPED_TRACE(testing::Message() << "password " << passwordLen << ", output " << outLen);
      const TBytes password = RandomBytes(passwordLen, 1), salt = RandomBytes(16, 2);
      TBytes ours(outLen), library(outLen);
      AesLibDetail::Pbkdf2HmacSha1(password.data(), password.size(), salt.data(), salt.size(), 1000, ours.data(),
                                   outLen);
      // Asserted, so a library failure is not mistaken for a mismatch.
      ASSERT_EQ(PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(password.data()), static_cast<int>(passwordLen),
                                       salt.data(), static_cast<int>(salt.size()), 1000, static_cast<int>(outLen),
                                       library.data()),
                1);
      EXPECT_EQ(ours, library);
    }
  }
}

// The whole layout checked against the library's plain primitives: salt,
// verifier, the key stream for counter values 1, 2, ... (with the carries
// at 256), and the code over the stored data.
TEST(AesStream, LayoutAgreesWithTheLibrarysPrimitives) {
  const std::string password = "Geheim 123";
  // 520 blocks run the counter past 256 and 512, so carries into the second counter byte are
  // covered.
  const size_t blocks = 520;
  // With all-zero plain text, each stored data byte equals its key stream byte, so stored data can
  // be compared with AES output directly. The extra 5 bytes leave a partial last block.
  const TBytes zeros(16 * blocks + 5);
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE(mode);
    TEncryption crypt(password, mode, 4096);
    const TEncrypted enc = Encrypt(crypt, zeros);
    ASSERT_EQ(enc.Result, orOk);
    const size_t saltLen = SaltLength(mode), keyLen = 2 * saltLen;
    // Salt, 2 verifier bytes and a 10-byte code surround the data. In mode 1 that is 8325 + 8 + 12
    // = 8345 bytes.
    ASSERT_EQ(enc.Data.size(), zeros.size() + saltLen + 12);

    // One derivation with the stored salt gives keyLen bytes of AES key, then keyLen bytes of HMAC
    // key, then the 2 verifier bytes.
    TBytes material(2 * keyLen + 2);
    PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), enc.Data.data(),
                           static_cast<int>(saltLen), 1000, static_cast<int>(material.size()), material.data());
    EXPECT_EQ(enc.Data[saltLen], material[2 * keyLen]);
    EXPECT_EQ(enc.Data[saltLen + 1], material[2 * keyLen + 1]);

    // ECB without padding on a single block is the raw AES function, used here to build each
    // counter-mode key stream block by hand.
    const EVP_CIPHER* ciphers[] = {EVP_aes_128_ecb(), EVP_aes_192_ecb(), EVP_aes_256_ecb()};
    EVP_CIPHER_CTX* aes = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex2(aes, ciphers[mode - 1], material.data(), nullptr, nullptr);
    EVP_CIPHER_CTX_set_padding(aes, 0);
    const uint8_t* data = enc.Data.data() + saltLen + 2;
    for (uint64_t counter : {1, 2, 3, 255, 256, 257, 512, 513}) {
      SCOPED_TRACE(counter);
      uint8_t block[16] = {}, keyStream[16];
      // The counter goes little-endian into the first 8 bytes and the rest stay zero. Counter 256,
      // for example, becomes 00 01 followed by zeros.
      for (int i = 0; i < 8; ++i) block[i] = static_cast<uint8_t>(counter >> (8 * i));
      int outLen = 0;
      EVP_EncryptUpdate(aes, keyStream, &outLen, block, 16);
      // Counter n covers stored bytes 16*(n-1) up to 16*n, so the first data block uses counter 1,
      // not 0.
      EXPECT_EQ(TBytes(data + 16 * (counter - 1), data + 16 * counter), TBytes(keyStream, keyStream + 16));
    }
    // The 5 bytes after the last whole block are the start of the next block.
    uint8_t block[16] = {static_cast<uint8_t>((blocks + 1) & 0xFF), static_cast<uint8_t>((blocks + 1) >> 8)};
    uint8_t keyStream[16];
    int outLen = 0;
    // Counter 521 is 0x209, so its block starts with the bytes 9 and 2.
    EVP_EncryptUpdate(aes, keyStream, &outLen, block, 16);
    EXPECT_EQ(TBytes(data + 16 * blocks, data + zeros.size()), TBytes(keyStream, keyStream + 5));
    EVP_CIPHER_CTX_free(aes);

    uint8_t mac[20];
    unsigned int macLen = 0;
    // The code is HMAC-SHA1 over the stored data only, keyed with the middle keyLen bytes of the
    // derivation. Only its first 10 of 20 bytes end the stream.
    HMAC(EVP_sha1(), material.data() + keyLen, static_cast<int>(keyLen), data, zeros.size(), mac, &macLen);
    EXPECT_EQ(TBytes(enc.Data.end() - 10, enc.Data.end()), TBytes(mac, mac + 10));
  }
}

// With no data, the output is salt, verifier and code alone, and progress reports once with a
// count of 0.
TEST(AesStream, EmptyStreamHoldsSaltVerifierAndCode) {
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE(mode);
    TEncryption crypt("pw", mode, 512);
    std::vector<int64_t> counts;
    crypt.SetOnProgress([&](TFileAction action, int64_t count, bool) {
      EXPECT_EQ(action, acEncrypt);
      counts.push_back(count);
    });
    const TEncrypted enc = Encrypt(crypt, {});
    EXPECT_EQ(enc.Result, orOk);
    EXPECT_EQ(enc.Data.size(), static_cast<size_t>(SaltLength(mode) + 12));
    // The header and trailer sizes the object reports add up to the whole empty output.
    EXPECT_EQ(crypt.GetHeaderSize() + crypt.GetTrailerSize(), static_cast<int>(enc.Data.size()));
    EXPECT_EQ(counts, std::vector<int64_t>{0});
    // Cleared before decrypting, so the handler's acEncrypt check is not applied to the decryption
    // pass.
    crypt.SetOnProgress(nullptr);
    // The length of header and code alone checks the code of no data.
    EXPECT_EQ(Decrypt(crypt, enc.Data).Result, orOk);
  }
}

TEST(AesStream, RoundTripsWithANewSaltEachTime) {
  const TBytes plain = RandomBytes(100000, 3);
  for (int mode = 1; mode <= 3; ++mode) {
    SCOPED_TRACE(mode);
    TEncryption crypt("Kennwort", mode, 0x80000);
    const TEncrypted first = Encrypt(crypt, plain), second = Encrypt(crypt, plain);
    ASSERT_EQ(first.Result, orOk);
    ASSERT_EQ(second.Result, orOk);
    // Each call draws a new salt, so two encryptions of the same data by one object begin
    // differently. Both still decrypt, because the salt is read back from the stream.
    EXPECT_NE(TBytes(first.Data.begin(), first.Data.begin() + SaltLength(mode)),
              TBytes(second.Data.begin(), second.Data.begin() + SaltLength(mode)));
    for (const auto& enc : {first, second}) {
      const TEncrypted dec = Decrypt(crypt, enc.Data);
      EXPECT_EQ(dec.Result, orOk);
      EXPECT_EQ(dec.Data, plain);
    }
    // Only authentication, nothing written.
    TMemoryStream source(first.Data);
    EXPECT_TRUE(crypt.DecryptStream(source, nullptr, static_cast<int64_t>(first.Data.size()), false));
  }
}

// A mode of 1 to 3 is used as given; any other mode is chosen from the password length. Under 32
// bytes gives mode 1, 32 to 47 gives mode 2, and 48 and over gives mode 3. For example, 40 bytes
// with mode 0 gives mode 2 and a header of 12 + 2 = 14 bytes.
TEST(AesStream, KeyModeFollowsTheRule) {
  const struct {
    size_t PasswordLen;
    int AMode, KeyMode;
  } cases[] = {
      {40, 0, 2}, {40, 3, 3}, {31, 0, 1}, {32, 0, 2}, {47, 0, 2}, {48, 0, 3},
      {0, 0, 1},  {10, 2, 2}, {10, 4, 1}, {10, -1, 1}, {200, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.PasswordLen << " bytes, mode " << c.AMode);
    TEncryption crypt(std::string(c.PasswordLen, 'x'), c.AMode, 16);
    EXPECT_EQ(crypt.KeyMode(), c.KeyMode);
    EXPECT_EQ(crypt.GetHeaderSize(), SaltLength(c.KeyMode) + 2);
  }
}

TEST(AesStream, OnlyTheFirst128BytesOfAPasswordCount) {
  std::string a(200, 'a'), b = a;
  // Differs only at index 150, beyond the first 128 bytes, so both objects derive the same keys.
  b[150] = 'b';
  TEncryption encrypt(a, 0, 1000), decrypt(b, 0, 1000);
  const TBytes plain = Bytes("same first 128 bytes");
  const TEncrypted dec = Decrypt(decrypt, Encrypt(encrypt, plain).Data);
  EXPECT_EQ(dec.Result, orOk);
  EXPECT_EQ(dec.Data, plain);
}

// The same salt (read back with ReadHeader) and the same data give the same
// stored bytes however the data are cut into calls, in both directions; the
// decryption of large pieces takes another path than that of small ones.
TEST(AesStream, AnySplitIntoBlocksGivesTheSameResult) {
  // Three times 0x40000 plus an odd tail, so both the large-piece path and a partial last block
  // are reached.
  const TBytes plain = RandomBytes(3 * 0x40000 + 4321, 4);
  TEncryption crypt("split", 3, 0x80000);
  const TBytes whole = Encrypt(crypt, plain).Data;
  const size_t header = crypt.GetHeaderSize();
  // stored is the data part between the header and the 10-byte code.
  const TBytes stored(whole.begin() + header, whole.end() - 10), code(whole.end() - 10, whole.end());

  // Patterns repeat cyclically. Sizes like 1, 15 and 17 cut blocks mid-way, so the key stream
  // position must carry across calls. Sizes 0x30000, 0x40000 and 0x90001 reach the large-piece
  // decryption.
  const std::vector<std::vector<size_t>> splits = {
      {plain.size()}, {1}, {15}, {17}, {1000}, {16}, {7, 0x30000}, {0x20000 + 3, 1, 0x40000}, {0x1FFFF, 5, 0x90001},
  };
  for (const auto& pattern : splits) {
    SCOPED_TRACE(testing::PrintToString(pattern));
    for (bool encrypt : {true, false}) {
      TMemoryStream headerStream(TBytes(whole.begin(), whole.begin() + header));
      // Reading the header back sets up the salt-derived state anew before every pass; the
      // equality checks below rely on this.
      ASSERT_TRUE(crypt.ReadHeader(headerStream));
      TBytes data = encrypt ? plain : stored;
      size_t pos = 0;
      for (size_t i = 0; pos < data.size(); ++i) {
        // The pattern index wraps with i % size, and the last piece is cut to what remains.
        const size_t n = std::min(pattern[i % pattern.size()], data.size() - pos);
        if (encrypt) {
          crypt.EncryptBlock(data.data() + pos, static_cast<uint32_t>(n));
        } else {
          crypt.DecryptBlock(data.data() + pos, static_cast<uint32_t>(n));
        }
        pos += n;
      }
      EXPECT_TRUE(data == (encrypt ? stored : plain)) << (encrypt ? "encrypt" : "decrypt");
      TMemoryStream trailer;
      // The code is taken over the stored bytes, so both directions must yield the same trailer.
      ASSERT_TRUE(crypt.WriteTrailer(trailer));
      EXPECT_EQ(trailer.Data(), code);
    }
  }
}

TEST(AesStream, WrongPasswordOrVerifierFailsAtOnceWithNothingWritten) {
  const TBytes plain = RandomBytes(5000, 5);
  TEncryption right("right", 1, 1024), wrong("wrong", 1, 1024);
  TBytes enc = Encrypt(right, plain).Data;
  // "wrong" has a verifier that differs from that of "right" for this salt
  // with probability 65535/65536; a fixed salt keeps the test stable.
  TMemoryStream header(TBytes(enc.begin(), enc.begin() + 10));
  if (wrong.ReadHeader(header)) GTEST_SKIP() << "the wrong password passed the 2-byte verifier";

  // The verifier mismatch is found in the header, before any data is decrypted, so nothing reaches
  // dest.
  const TEncrypted dec = Decrypt(wrong, enc);
  EXPECT_EQ(dec.Result, orError);
  EXPECT_TRUE(dec.Data.empty());

  enc[9] ^= 0x01;  // the verifier
  // Byte 9 is the second verifier byte after 8 salt bytes, so even the right password fails the
  // check.
  const TEncrypted flipped = Decrypt(right, enc);
  EXPECT_EQ(flipped.Result, orError);
  EXPECT_TRUE(flipped.Data.empty());
}

TEST(AesStream, DamagedDataOrCodeFailsAtTheEndAfterAllWasWritten) {
  const TBytes plain = RandomBytes(5000, 6);
  TEncryption crypt("pw", 2, 1024);
  const TBytes enc = Encrypt(crypt, plain).Data;
  // Mode 2 data starts at byte 14. Positions 14 and 2000 lie in the data, size-11 is the last data
  // byte and size-1 the last code byte.
  for (size_t at : {size_t(14), size_t(2000), enc.size() - 11, enc.size() - 1}) {
    SCOPED_TRACE(at);
    TBytes damaged = enc;
    damaged[at] ^= 0x80;
    const TEncrypted dec = Decrypt(crypt, damaged);
    EXPECT_EQ(dec.Result, orError);
    ASSERT_EQ(dec.Data.size(), plain.size());
    // Counter mode maps one flipped stored byte to one flipped plain byte. A damaged code leaves
    // the plain text intact, yet the result is still an error.
    const size_t changed = at < enc.size() - 10 ? 1 : 0;
    size_t differing = 0;
    for (size_t i = 0; i < plain.size(); ++i) differing += dec.Data[i] != plain[i];
    EXPECT_EQ(differing, changed);
  }
}

TEST(AesStream, ReadingWithAnotherKeyModeFails) {
  TEncryption crypt("pw", 1, 1024);
  const TBytes enc = Encrypt(crypt, RandomBytes(300, 7)).Data;
  for (int mode : {2, 3}) {
    // The stream holds an 8-byte salt, so a key mode expecting a longer salt misreads verifier and
    // data, and decryption fails.
    crypt.SetKeyMode(mode);
    EXPECT_EQ(Decrypt(crypt, enc).Result, orError);
  }
}

// A length that cannot hold header and code, or a source that ends before
// the length given, ends with an error instead of reading on or waiting.
TEST(AesStream, ShortSourceOrLengthEndsWithAnError) {
  const TBytes plain = RandomBytes(3000, 8);
  TEncryption crypt("pw", 3, 1024);
  const TBytes enc = Encrypt(crypt, plain).Data;
  const int64_t full = static_cast<int64_t>(enc.size());
  // Mode 3 needs 16 + 2 header bytes and 10 code bytes, so 27 is one short of the least length. 17
  // available bytes end inside the salt, and 18 hold only the header.
  const struct {
    size_t Available;
    int64_t Length;
  } cases[] = {
      {enc.size(), 0},  {enc.size(), 27},        {enc.size(), -5},          {0, full},
      {17, full},       {18, full},              {1000, full},              {enc.size() - 10, full},
      {enc.size() - 1, full}, {enc.size(), full + 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Available << " bytes, length " << c.Length);
    TMemoryStream source(TBytes(enc.begin(), enc.begin() + c.Available)), dest;
    EXPECT_EQ(crypt.DecryptStreamEx(source, &dest, c.Length, false, nullptr), orError);
  }
  // A source that hands out its bytes in small pieces is not short.
  TTrickleStream trickle(enc, 7);
  TMemoryStream dest;
  EXPECT_EQ(crypt.DecryptStreamEx(trickle, &dest, full, false, nullptr), orOk);
  EXPECT_EQ(dest.Data(), plain);
}

TEST(AesStream, ProgressCountsEveryBlockAndPassesTheSpeedFlag) {
  TEncryption crypt("pw", 1, 100);
  std::vector<std::tuple<TFileAction, int64_t, bool>> calls;
  crypt.SetOnProgress([&](TFileAction a, int64_t n, bool s) { calls.emplace_back(a, n, s); });
  TMemoryStream source(RandomBytes(300, 9)), enc;
  ASSERT_TRUE(crypt.EncryptStream(source, enc, true));
  // A multiple of the buffer size ends with one more, empty pass.
  using C = std::vector<std::tuple<TFileAction, int64_t, bool>>;
  // 300 is three times the 100-byte buffer, hence the fourth report of 300. Each report also
  // carries the speed flag passed in as true.
  EXPECT_EQ(calls, (C{{acEncrypt, 100, true}, {acEncrypt, 200, true}, {acEncrypt, 300, true}, {acEncrypt, 300, true}}));
  calls.clear();
  enc.SetPosition(0);
  // Decrypting the same 300 bytes makes no empty pass, and every report carries false as passed.
  ASSERT_TRUE(crypt.DecryptStream(enc, nullptr, static_cast<int64_t>(enc.Data().size()), false));
  EXPECT_EQ(calls, (C{{acDecrypt, 100, false}, {acDecrypt, 200, false}, {acDecrypt, 300, false}}));
}

TEST(AesStream, CancelAfterTheFirstBlockStopsWithoutCode) {
  const TBytes plain = RandomBytes(1000, 10);
  TEncryption crypt("pw", 1, 256);
  // Always asks to stop; one block is still written before the stop takes effect.
  const TStatusEvent cancel = [] { return true; };
  TMemoryStream source(plain), enc;
  EXPECT_EQ(crypt.EncryptStreamEx(source, enc, false, cancel), orUserBreak);
  EXPECT_EQ(enc.Data().size(), 10u + 256u);  // header and one block, no code

  const TBytes full = Encrypt(crypt, plain).Data;
  TMemoryStream encSource(full), dec;
  EXPECT_EQ(crypt.DecryptStreamEx(encSource, &dec, static_cast<int64_t>(full.size()), false, cancel), orUserBreak);
  // Decryption likewise stops after writing the first 256-byte block.
  EXPECT_EQ(dec.Data(), TBytes(plain.begin(), plain.begin() + 256));
}

// Failures of the streams and of the handlers end the operation with an
// error; none of them escapes. A write that stores fewer bytes than it was
// given loses data and counts as a failure too.
TEST(AesStream, StreamAndHandlerFailuresBecomeErrors) {
  const TBytes plain = RandomBytes(2000, 11);
  TEncryption crypt("pw", 1, 512);
  const TBytes enc = Encrypt(crypt, plain).Data;

  for (bool raise : {true, false}) {
    // The encrypted form is 2000 + 8 + 12 = 2020 bytes, so each room cuts it short. 0 stops before
    // the salt and 5 inside it, 600 inside the data, 2010 right before the code and 2015 inside
    // it.
    for (size_t room : {size_t(0), size_t(5), size_t(600), size_t(2010), size_t(2015)}) {
      SCOPED_TRACE(testing::Message() << "room " << room << (raise ? ", raising" : ", short writes"));
      TMemoryStream source(plain);
      TFullStream dest(room, raise);
      EXPECT_EQ(crypt.EncryptStreamEx(source, dest, false, nullptr), orError);
      TMemoryStream encSource(enc);
      // Capped at 1999, so even the largest room cannot take all 2000 plain bytes.
      TFullStream plainDest(std::min(room, plain.size() - 1), raise);
      EXPECT_EQ(crypt.DecryptStreamEx(encSource, &plainDest, static_cast<int64_t>(enc.size()), false, nullptr),
                orError);
    }
  }
  for (size_t after : {size_t(0), size_t(12), size_t(1000)}) {
    SCOPED_TRACE(after);
    // One large chunk per read, then a throw once the position reaches after; 0 fails the first
    // read.
    TTrickleStream source(enc, 1 << 20, after);
    TMemoryStream dest;
    EXPECT_EQ(crypt.DecryptStreamEx(source, &dest, static_cast<int64_t>(enc.size()), false, nullptr), orError);
  }
  // A progress handler that throws must end the operation with an error too.
  crypt.SetOnProgress([](TFileAction, int64_t, bool) { throw std::runtime_error("handler"); });
  TMemoryStream source(plain), dest;
  EXPECT_EQ(crypt.EncryptStreamEx(source, dest, false, nullptr), orError);
  crypt.SetOnProgress(nullptr);
  const TStatusEvent cancel = []() -> bool { throw std::runtime_error("cancel query"); };
  TMemoryStream encSource(enc), plainDest;
  EXPECT_EQ(crypt.DecryptStreamEx(encSource, &plainDest, static_cast<int64_t>(enc.size()), false, cancel), orError);
}

TEST(AesStream, AClosedPauseGateHoldsTheOperation) {
  TEncryption crypt("pw", 1, 64);
  // Manual-reset and initially closed, so once set, every later gate call passes without waiting.
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  // The gate blocks the worker thread until the event is set.
  crypt.SetPauseGate([event] { WaitForSingleObject(event, INFINITE); });
  std::atomic<int> blocks{0};
  crypt.SetOnProgress([&](TFileAction, int64_t, bool) { ++blocks; });
  TMemoryStream source(RandomBytes(640, 12)), dest;
  TOpResult result = orError;
  std::thread worker([&] { result = crypt.EncryptStreamEx(source, dest, false, nullptr); });
  // For 200 ms with the gate closed, no block may be reported.
  Sleep(200);
  EXPECT_EQ(blocks.load(), 0);
  ::SetEvent(event);
  worker.join();
  EXPECT_EQ(result, orOk);
  // 640 bytes in 64-byte buffers make 10 passes plus the empty one that follows a multiple of the
  // buffer size.
  EXPECT_EQ(blocks.load(), 11);
  CloseHandle(event);
}

// Salts come from the random source, the system's cryptographic generator;
// when it fails, nothing is encrypted.
TEST(AesStream, SaltsComeFromTheRandomSource) {
  // Checked first, so a random source left installed by another test would show here.
  EXPECT_TRUE(SystemRandomInUse());
  {
    TRandomSourceScope failing([](void*, size_t) { return false; });
    TEncryption crypt("pw", 2, 64);
    TMemoryStream source(RandomBytes(100, 13)), dest;
    EXPECT_EQ(crypt.EncryptStreamEx(source, dest, false, nullptr), orError);
    EXPECT_TRUE(dest.Data().empty());
  }
  {
    TRandomSourceScope fixed([](void* buffer, size_t count) {
      std::memset(buffer, 0xA5, count);
      return true;
    });
    TEncryption crypt("pw", 2, 64);
    const TBytes enc = Encrypt(crypt, {}).Data;
    // The mode 2 salt of 12 bytes is taken whole from the fixed source.
    EXPECT_EQ(TBytes(enc.begin(), enc.begin() + 12), TBytes(12, 0xA5));
  }
  TEncryption crypt("pw", 1, 64);
  std::set<TBytes> salts;
  for (int i = 0; i < 1000; ++i) {
    TMemoryStream header;
    ASSERT_TRUE(crypt.WriteHeader(header));
    salts.insert(TBytes(header.Data().begin(), header.Data().begin() + 8));
  }
  // 1000 calls to WriteHeader alone must give 1000 distinct 8-byte salts.
  EXPECT_EQ(salts.size(), 1000u);
}

}  // namespace
