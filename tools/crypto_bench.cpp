// Speed of the AES stream against the library it is built on. One figure per
// line, "name: value unit":
//   encrypt-aes128/192/256, decrypt-aes128/192/256  MB/s (10^6 bytes) of a
//       stream in memory, the way the restore program runs it (512 KiB
//       buffer); decryption checks the authentication code
//   derive-aes128/192/256  ms per key derivation (one stream header)
//   bare-aes256-ctr, bare-hmac-sha1  MB/s of the library alone
//   bare-sha1-block  ns per 64-byte SHA-1 block compression of the library
//   bare-two-thread  MB/s of the library's HMAC-SHA1 and AES-256-CTR on two
//       threads over the same buffer, block by block: each 512 KiB block is
//       hashed on one thread, then encrypted in place on the other while
//       the first hashes the next; the limit of a restore that
//       authenticates and decrypts on threads of their own
// Each figure is the best of a few runs, so that a busy machine disturbs it less.
#define OPENSSL_SUPPRESS_DEPRECATED  // SHA1_Transform, HMAC_CTX: see archive/AesLib.cpp
#include <windows.h>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "archive/AesLib.h"
#include "tools/BenchClock.h"

namespace {

constexpr size_t StreamSize = 32 << 20;
constexpr int BufferSize = 0x80000;
constexpr int Runs = 9;

// The shortest time of a few runs of Work, in seconds.
double BestTime(const std::function<void()>& Work, int Count = Runs) {
  double best = 1e30;
  for (int i = 0; i < Count; ++i) {
    const double start = Now();
    Work();
    best = std::min(best, Now() - start);
  }
  return best;
}

double MBps(size_t Bytes, double Seconds) { return static_cast<double>(Bytes) / Seconds / 1e6; }

class TNullStream : public TStream {
public:
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void*, int32_t Count) override { return Count; }
};

struct TStreamFigures {
  double Encrypt = 0, Decrypt = 0, Derive = 0;  // MB/s, MB/s, ms
};

bool MeasureStream(int Mode, const std::vector<uint8_t>& Plain, TStreamFigures& Figures) {
  TEncryption crypt("correct horse battery staple", Mode, BufferSize);
  TMemoryStream source(Plain), encrypted;
  bool ok = true;
  const double encryptTime = BestTime([&] {
    source.SetPosition(0);
    encrypted.SetPosition(0);
    ok = crypt.EncryptStream(source, encrypted, false) && ok;
  });
  TMemoryStream decrypted;
  decrypted.Data().resize(Plain.size());
  const double decryptTime = BestTime([&] {
    encrypted.SetPosition(0);
    decrypted.SetPosition(0);
    ok = crypt.DecryptStream(encrypted, &decrypted, static_cast<int64_t>(encrypted.Data().size()), false) && ok;
  });
  if (!ok || decrypted.Data() != Plain) {
    std::fprintf(stderr, "key mode %d: the stream did not decrypt to its plain data\n", Mode);
    return false;
  }
  TNullStream sink;
  constexpr int headers = 200;
  const double deriveTime = BestTime([&] {
    for (int i = 0; i < headers; ++i) crypt.WriteHeader(sink);
  });
  Figures = {MBps(Plain.size(), encryptTime), MBps(Plain.size(), decryptTime), deriveTime / headers * 1e3};
  return true;
}

struct TBareFigures {
  double Ctr = 0, Hmac = 0, Block = 0, TwoThread = 0;  // MB/s, MB/s, ns, MB/s
};

// The HMAC over Data on this thread and the counter mode over the hashed
// blocks on another, in place; seconds for the whole buffer.
double TwoThreadTime(std::vector<uint8_t>& Data, const uint8_t* Key, const uint8_t* Iv) {
  const size_t blocks = Data.size() / BufferSize;
  return BestTime([&] {
    std::atomic<size_t> hashed{0};
    std::thread cipher([&] {
      EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
      EVP_EncryptInit_ex2(ctx, EVP_aes_256_ctr(), Key, Iv, nullptr);
      for (size_t b = 0; b < blocks; ++b) {
        while (hashed.load(std::memory_order_acquire) <= b) std::this_thread::yield();
        int outLen = 0;
        uint8_t* p = Data.data() + b * BufferSize;
        EVP_EncryptUpdate(ctx, p, &outLen, p, BufferSize);
      }
      EVP_CIPHER_CTX_free(ctx);
    });
    HMAC_CTX* mac = HMAC_CTX_new();
    HMAC_Init_ex(mac, Key, 20, EVP_sha1(), nullptr);
    for (size_t b = 0; b < blocks; ++b) {
      HMAC_Update(mac, Data.data() + b * BufferSize, BufferSize);
      hashed.store(b + 1, std::memory_order_release);
    }
    uint8_t out[EVP_MAX_MD_SIZE];
    unsigned int outLen = 0;
    HMAC_Final(mac, out, &outLen);
    HMAC_CTX_free(mac);
    cipher.join();
  });
}

TBareFigures MeasureBare(std::vector<uint8_t>& Data) {
  TBareFigures figures;
  const uint8_t key[32] = {1, 2, 3}, iv[16] = {};
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  EVP_EncryptInit_ex2(ctx, EVP_aes_256_ctr(), key, iv, nullptr);
  const double ctrTime = BestTime([&] {
    for (size_t done = 0; done < Data.size(); done += BufferSize) {
      int outLen = 0;
      EVP_EncryptUpdate(ctx, Data.data() + done, &outLen, Data.data() + done, BufferSize);
    }
  });
  EVP_CIPHER_CTX_free(ctx);
  figures.Ctr = MBps(Data.size(), ctrTime);

  uint8_t mac[EVP_MAX_MD_SIZE];
  unsigned int macLen = 0;
  const double hmacTime = BestTime([&] { HMAC(EVP_sha1(), key, 20, Data.data(), Data.size(), mac, &macLen); });
  figures.Hmac = MBps(Data.size(), hmacTime);

  // One block at a time, each starting from the state the last one left, as
  // the key derivation compresses.
  constexpr int blocks = 1 << 20;
  SHA_CTX sha;
  SHA1_Init(&sha);
  const double blockTime = BestTime([&] {
    for (int i = 0; i < blocks; ++i) SHA1_Transform(&sha, Data.data());
  });
  uint8_t digest[SHA_DIGEST_LENGTH];
  SHA1_Final(digest, &sha);
  figures.Block = blockTime / blocks * 1e9;
  figures.TwoThread = MBps(Data.size(), TwoThreadTime(Data, key, iv));
  return figures;
}

}  // namespace

int wmain() {
  std::vector<uint8_t> plain(StreamSize);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  TStreamFigures stream[3];
  for (int mode = 1; mode <= 3; ++mode) {
    if (!MeasureStream(mode, plain, stream[mode - 1])) return 1;
  }
  const TBareFigures bare = MeasureBare(plain);

  const int bits[] = {128, 192, 256};
  for (int i = 0; i < 3; ++i) std::printf("encrypt-aes%d: %.3f MB/s\n", bits[i], stream[i].Encrypt);
  for (int i = 0; i < 3; ++i) std::printf("decrypt-aes%d: %.3f MB/s\n", bits[i], stream[i].Decrypt);
  for (int i = 0; i < 3; ++i) std::printf("derive-aes%d: %.3f ms\n", bits[i], stream[i].Derive);
  std::printf("bare-aes256-ctr: %.3f MB/s\n", bare.Ctr);
  std::printf("bare-hmac-sha1: %.3f MB/s\n", bare.Hmac);
  std::printf("bare-sha1-block: %.3f ns\n", bare.Block);
  std::printf("bare-two-thread: %.3f MB/s\n", bare.TwoThread);
  std::fflush(stdout);

  // What the figures are held to, on standard error so that standard output
  // stays one figure per line.
  std::fprintf(stderr, "targets: decryption at least %.3f MB/s, derive-aes256 at most %.3f ms\n",
               0.9 / (1 / bare.Ctr + 1 / bare.Hmac), 1.2 * 8000 * bare.Block * 1e-6);
  return 0;
}
