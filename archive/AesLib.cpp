// Key derivation runs SHA-1's compression function directly (SHA1_Transform on
// a prepared block): PBKDF2 costs 2000 compressions per 20 bytes of key, and
// each HMAC step through the EVP layer costs more in call overhead than the
// compression itself, which makes restoring many small encrypted files slow.
// The HMAC over the data uses the low-level SHA-1 calls too. OpenSSL 3
// deprecates them but still ships them, so the deprecation warnings are
// silenced for this file only.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "archive/AesLib.h"

#include <emmintrin.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "platform/Exceptions.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"

namespace {

constexpr int Pbkdf2Iterations = 1000;
constexpr int32_t MacLength = 10;
constexpr int MaxKeyLength = 32;
// Key stream made per AES call. Large enough that the library's call
// overhead vanishes; small enough that the key stream and the data it
// covers stay in the first-level cache while the HMAC runs over them.
constexpr size_t KeyStreamBatch = 16384;

int AesKeyLength(int Mode) { return 8 * (Mode + 1); }  // 16, 24, 32
int SaltLength(int Mode) { return AesKeyLength(Mode) / 2; }

// The ECB ciphers, fetched once: an implicit fetch on every key set-up costs
// more than the key schedule.
const EVP_CIPHER* AesEcb(int Mode) {
  static const EVP_CIPHER* const ciphers[3] = {
      EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr),
      EVP_CIPHER_fetch(nullptr, "AES-192-ECB", nullptr),
      EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr),
  };
  return ciphers[Mode - 1];
}

// HMAC-SHA1 keyed: the hash states after the key XOR ipad and XOR opad.
void HmacKeyStates(const void* Key, size_t KeyLen, SHA_CTX& Inner, SHA_CTX& Outer) {
  uint8_t block[SHA_CBLOCK] = {};
  if (KeyLen > SHA_CBLOCK) {
    SHA1(static_cast<const unsigned char*>(Key), KeyLen, block);
  } else if (KeyLen > 0) {
    std::memcpy(block, Key, KeyLen);
  }
  for (auto& b : block) b ^= 0x36;
  SHA1_Init(&Inner);
  SHA1_Update(&Inner, block, sizeof block);
  for (auto& b : block) b ^= 0x36 ^ 0x5C;
  SHA1_Init(&Outer);
  SHA1_Update(&Outer, block, sizeof block);
  OPENSSL_cleanse(block, sizeof block);
}

// Finishes an HMAC whose inner hash has run over the message.
void HmacFinal(SHA_CTX& Inner, const SHA_CTX& Outer, uint8_t Mac[SHA_DIGEST_LENGTH]) {
  SHA1_Final(Mac, &Inner);
  SHA_CTX outer = Outer;
  SHA1_Update(&outer, Mac, SHA_DIGEST_LENGTH);
  SHA1_Final(Mac, &outer);
  OPENSSL_cleanse(&outer, sizeof outer);
}

void PutBigEndian(uint8_t* p, SHA_LONG v) {
  const uint32_t be = __builtin_bswap32(v);
  std::memcpy(p, &be, 4);
}

void XorBytes(uint8_t* Data, const uint8_t* Key, size_t Count) {
  size_t i = 0;
  for (; i + 8 <= Count; i += 8) {
    uint64_t d, k;
    std::memcpy(&d, Data + i, 8);
    std::memcpy(&k, Key + i, 8);
    d ^= k;
    std::memcpy(Data + i, &d, 8);
  }
  for (; i < Count; ++i) Data[i] ^= Key[i];
}

// Reads until Count bytes are in or the stream ends; the count read.
int32_t ReadFull(TStream& s, void* Buffer, int32_t Count) {
  int32_t done = 0;
  while (done < Count) {
    const int32_t n = s.Read(static_cast<uint8_t*>(Buffer) + done, Count - done);
    if (n <= 0 || n > Count - done) break;
    done += n;
  }
  return done;
}

// A short write loses data: it counts as a failure.
bool WriteAll(TStream& s, const void* Buffer, int32_t Count) { return Count == 0 || s.Write(Buffer, Count) == Count; }

// Key stream for the counter values First + 1 to First + Blocks, in one
// library call; false when the library fails.
bool MakeKeyStream(EVP_CIPHER_CTX* Aes, uint8_t* Out, uint64_t First, size_t Blocks) {
  for (size_t b = 0; b < Blocks; ++b) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(Out + 16 * b), _mm_set_epi64x(0, static_cast<int64_t>(First + b + 1)));
  }
  int outLen = 0;
  const int len = static_cast<int>(Blocks * 16);
  return EVP_EncryptUpdate(Aes, Out, &outLen, Out, len) == 1 && outLen == len;
}

[[noreturn]] void RaiseAesFailure() { throw Exception(_(L"AES encryption failed.")); }

}  // namespace

// The cipher state of the current stream.
struct TFCryptContext {
  alignas(64) uint8_t KeyStream[KeyStreamBatch];
  uint32_t KsLen = 0;  // key-stream bytes made
  uint32_t KsPos = 0;  // bytes of them used
  uint64_t Counter = 0;
  EVP_CIPHER_CTX* Aes = nullptr;
  SHA_CTX Mac{};       // inner hash of the HMAC, running over the stored data
  SHA_CTX MacOuter{};  // outer hash, keyed

  // Decryption of a large block: the HMAC of the stored bytes does not need
  // the key stream, so a pool thread makes the key stream for a segment
  // while this thread hashes it. Whichever thread claims the work first
  // does it: on a busy machine a pool thread may come late, and this thread
  // then goes on without waiting for it. Made on first use.
  PTP_WORK Work = nullptr;
  std::unique_ptr<uint8_t[]> Segment;  // SegmentSize bytes of key stream
  uint64_t SegmentFirst = 0;
  size_t SegmentBlocks = 0;
  std::atomic<bool> SegmentClaimed{true};
  std::atomic<int> SegmentCallbacks{0};  // submitted and not yet returned
  bool SegmentOk = false;
  bool SegmentUsed = false;  // holds key stream not yet wiped

  TFCryptContext() : Aes(EVP_CIPHER_CTX_new()) {
    if (!Aes) throw std::bad_alloc();
  }
  ~TFCryptContext() {
    if (Work) {
      WaitForThreadpoolWorkCallbacks(Work, TRUE);
      CloseThreadpoolWork(Work);
    }
    EVP_CIPHER_CTX_free(Aes);  // clears the key schedule
    Wipe();
  }
  TFCryptContext(const TFCryptContext&) = delete;
  TFCryptContext& operator=(const TFCryptContext&) = delete;

  void Wipe() {
    OPENSSL_cleanse(KeyStream, sizeof KeyStream);
    if (SegmentUsed) OPENSSL_cleanse(Segment.get(), SegmentSize);
    SegmentUsed = false;
    OPENSSL_cleanse(&Mac, sizeof Mac);
    OPENSSL_cleanse(&MacOuter, sizeof MacOuter);
    KsLen = KsPos = 0;
    Counter = 0;
  }

  // The next key-stream blocks, as many as Need bytes take, up to a batch.
  void Refill(size_t Need) {
    const size_t blocks = std::min(KeyStreamBatch, Need + 15) / 16;
    if (!MakeKeyStream(Aes, KeyStream, Counter, blocks)) {
      OPENSSL_cleanse(KeyStream, sizeof KeyStream);
      RaiseAesFailure();
    }
    Counter += blocks;
    KsLen = static_cast<uint32_t>(blocks * 16);
    KsPos = 0;
  }

  // Counter mode with the HMAC over the stored bytes, piece by piece so
  // that each piece is still in the cache for the second pass.
  void Process(uint8_t* p, size_t Count, bool Encrypt) {
    while (Count > 0) {
      if (KsPos == KsLen) Refill(Count);
      const size_t take = std::min<size_t>(Count, KsLen - KsPos);
      if (!Encrypt) SHA1_Update(&Mac, p, take);
      XorBytes(p, KeyStream + KsPos, take);
      if (Encrypt) SHA1_Update(&Mac, p, take);
      KsPos += static_cast<uint32_t>(take);
      p += take;
      Count -= take;
    }
  }

  // Counter mode alone: touches the key stream, never the HMAC.
  void Decipher(uint8_t* p, size_t Count) {
    while (Count > 0) {
      if (KsPos == KsLen) Refill(Count);
      const size_t take = std::min<size_t>(Count, KsLen - KsPos);
      XorBytes(p, KeyStream + KsPos, take);
      KsPos += static_cast<uint32_t>(take);
      p += take;
      Count -= take;
    }
  }

  void Decrypt(uint8_t* p, size_t Count) {
    // The rest of the current key-stream batch first: segments start at a
    // block boundary.
    const size_t head = std::min<size_t>(Count, KsLen - KsPos);
    Process(p, head, false);
    p += head;
    Count -= head;
    while (Count >= MinSegment && StartSegment(Count)) {
      const size_t bytes = SegmentBlocks * 16;
      SHA1_Update(&Mac, p, bytes);
      if (SegmentClaimed.exchange(true)) {
        WaitForThreadpoolWorkCallbacks(Work, FALSE);
      } else {
        SegmentOk = MakeKeyStream(Aes, Segment.get(), SegmentFirst, SegmentBlocks);
      }
      if (!SegmentOk) RaiseAesFailure();
      XorBytes(p, Segment.get(), bytes);
      p += bytes;
      Count -= bytes;
    }
    Process(p, Count, false);
  }

  // Starts the key stream of the next segment (whole blocks, at most
  // SegmentSize bytes of Count) on a pool thread; false when there is no
  // pool, or the pool thread of an earlier segment has not even started.
  bool StartSegment(size_t Count) {
    if (!Work) {
      Segment = std::make_unique<uint8_t[]>(SegmentSize);
      Work = CreateThreadpoolWork(MakeSegment, this, nullptr);
      if (!Work) return false;
    }
    if (SegmentCallbacks.load() != 0) return false;
    SegmentFirst = Counter;
    SegmentBlocks = std::min(Count, SegmentSize) / 16;
    Counter += SegmentBlocks;
    SegmentUsed = true;
    SegmentCallbacks.fetch_add(1);
    SegmentClaimed.store(false);
    SubmitThreadpoolWork(Work);
    return true;
  }

  static void CALLBACK MakeSegment(PTP_CALLBACK_INSTANCE, PVOID Context, PTP_WORK) {
    auto& ctx = *static_cast<TFCryptContext*>(Context);
    if (!ctx.SegmentClaimed.exchange(true)) {
      ctx.SegmentOk = MakeKeyStream(ctx.Aes, ctx.Segment.get(), ctx.SegmentFirst, ctx.SegmentBlocks);
    }
    ctx.SegmentCallbacks.fetch_sub(1);
  }

  static constexpr size_t SegmentSize = 0x40000;
  // Below this a pool thread's start costs more than it saves.
  static constexpr size_t MinSegment = 0x20000;
};

TCrypt::TCrypt(std::string_view Password, int AMode, int ABufSize)
    : FCryptCtx(std::make_unique<TFCryptContext>()),
      FPwd(Password.substr(0, MaxPasswordLength)),
      // The stream loops end on a short block: a buffer needs at least one byte.
      CBufSize(static_cast<uint32_t>(std::max(ABufSize, 1))),
      CBuffer(std::make_unique<uint8_t[]>(CBufSize)) {
  SetKeyMode(AMode);
}

TCrypt::~TCrypt() {
  OPENSSL_cleanse(FPwd.data(), FPwd.size());
  OPENSSL_cleanse(CBuffer.get(), CBufSize);
}

int TCrypt::GetHeaderSize() const { return SaltLength(FMode) + 2; }

void TCrypt::SetKeyMode(int Value) {
  if (Value >= 1 && Value <= 3) {
    FMode = Value;
  } else if (FPwd.size() < 32) {
    FMode = 1;
  } else if (FPwd.size() < 48) {
    FMode = 2;
  } else {
    FMode = 3;
  }
}

TEncryption::TEncryption(std::string_view Password, int AMode, int ABufSize) : TCrypt(Password, AMode, ABufSize) {}

bool TEncryption::DeriveKeys(const uint8_t* Salt, uint8_t Verifier[2]) {
  const int keyLen = AesKeyLength(FMode);
  uint8_t material[2 * MaxKeyLength + 2];
  AesLibDetail::Pbkdf2HmacSha1(FPwd.data(), FPwd.size(), Salt, SaltLength(FMode), Pbkdf2Iterations, material,
                               2 * keyLen + 2);
  TFCryptContext& ctx = *FCryptCtx;
  ctx.Wipe();
  const EVP_CIPHER* cipher = AesEcb(FMode);
  const bool ok = cipher && EVP_EncryptInit_ex2(ctx.Aes, cipher, material, nullptr, nullptr) == 1 &&
                  EVP_CIPHER_CTX_set_padding(ctx.Aes, 0) == 1;
  HmacKeyStates(material + keyLen, keyLen, ctx.Mac, ctx.MacOuter);
  Verifier[0] = material[2 * keyLen];
  Verifier[1] = material[2 * keyLen + 1];
  OPENSSL_cleanse(material, sizeof material);
  return ok;
}

void TEncryption::WaitForResume() const {
  if (FPauseGate) FPauseGate();
}

void TEncryption::EncryptBlock(void* Buffer, uint32_t BLen) {
  FCryptCtx->Process(static_cast<uint8_t*>(Buffer), BLen, true);
}

void TEncryption::DecryptBlock(void* Buffer, uint32_t BLen) { FCryptCtx->Decrypt(static_cast<uint8_t*>(Buffer), BLen); }

void TEncryption::AuthenticateBlock(const void* Buffer, uint32_t BLen) { SHA1_Update(&FCryptCtx->Mac, Buffer, BLen); }

void TEncryption::DecipherBlock(void* Buffer, uint32_t BLen) {
  FCryptCtx->Decipher(static_cast<uint8_t*>(Buffer), BLen);
}

bool TEncryption::WriteHeader(TStream& sDest) {
  try {
    uint8_t salt[MaxKeyLength / 2], verifier[2];
    const int saltLen = SaltLength(FMode);
    if (!RandomSource().Fill(salt, saltLen) || !DeriveKeys(salt, verifier)) return false;
    return WriteAll(sDest, salt, saltLen) && WriteAll(sDest, verifier, 2);
  } catch (...) {
    return false;
  }
}

bool TEncryption::WriteTrailer(TStream& sDest) {
  try {
    uint8_t mac[SHA_DIGEST_LENGTH];
    HmacFinal(FCryptCtx->Mac, FCryptCtx->MacOuter, mac);
    return WriteAll(sDest, mac, MacLength);
  } catch (...) {
    return false;
  }
}

bool TEncryption::ReadHeader(TStream& sSource) {
  FPasswordRejected = false;
  try {
    uint8_t salt[MaxKeyLength / 2], stored[2], verifier[2];
    const int saltLen = SaltLength(FMode);
    if (ReadFull(sSource, salt, saltLen) != saltLen || !DeriveKeys(salt, verifier)) return false;
    if (ReadFull(sSource, stored, 2) != 2) return false;
    FPasswordRejected = stored[0] != verifier[0] || stored[1] != verifier[1];
    return !FPasswordRejected;
  } catch (...) {
    return false;
  }
}

bool TEncryption::ReadTrailer(TStream& sSource) {
  try {
    uint8_t mac[SHA_DIGEST_LENGTH], stored[MacLength];
    HmacFinal(FCryptCtx->Mac, FCryptCtx->MacOuter, mac);
    return ReadFull(sSource, stored, MacLength) == MacLength && CRYPTO_memcmp(mac, stored, MacLength) == 0;
  } catch (...) {
    return false;
  }
}

TOpResult TEncryption::EncryptStreamEx(TStream& sSource, TStream& sDest, bool SpeedLimit,
                                       const TStatusEvent& CancelEncryption) {
  try {
    if (!WriteHeader(sDest)) return orError;
    int64_t total = 0;
    for (;;) {
      WaitForResume();
      const int32_t n = sSource.Read(CBuffer.get(), static_cast<int32_t>(CBufSize));
      if (n < 0 || static_cast<uint32_t>(n) > CBufSize) return orError;
      total += n;
      if (FOnProgress) FOnProgress(acEncrypt, total, SpeedLimit);
      EncryptBlock(CBuffer.get(), n);
      if (!WriteAll(sDest, CBuffer.get(), n)) return orError;
      if (CancelEncryption && CancelEncryption()) return orUserBreak;
      if (static_cast<uint32_t>(n) < CBufSize) break;
    }
    return WriteTrailer(sDest) ? orOk : orError;
  } catch (...) {
    return orError;
  }
}

bool TEncryption::EncryptStream(TStream& sSource, TStream& sDest, bool SpeedLimit) {
  return EncryptStreamEx(sSource, sDest, SpeedLimit, nullptr) == orOk;
}

TOpResult TEncryption::DecryptStreamEx(TStream& sSource, TStream* sDest, int64_t SLength, bool SpeedLimit,
                                       const TStatusEvent& CancelDecryption) {
  FPasswordRejected = false;
  try {
    // A length that cannot hold header and code is no encrypted stream.
    int64_t remaining = SLength - GetHeaderSize() - GetTrailerSize();
    if (remaining < 0 || !ReadHeader(sSource)) return orError;
    int64_t total = 0;
    do {
      WaitForResume();
      const int32_t want = static_cast<int32_t>(std::min<int64_t>(CBufSize, remaining));
      const int32_t n = want > 0 ? sSource.Read(CBuffer.get(), want) : 0;
      // A source that ends before the length it was given ends the operation.
      if (n < 0 || n > want || (n == 0 && want > 0)) return orError;
      total += n;
      if (FOnProgress) FOnProgress(acDecrypt, total, SpeedLimit);
      DecryptBlock(CBuffer.get(), n);
      if (sDest && !WriteAll(*sDest, CBuffer.get(), n)) return orError;
      remaining -= n;
      if (CancelDecryption && CancelDecryption()) return orUserBreak;
    } while (remaining >= 1);
    return ReadTrailer(sSource) ? orOk : orError;
  } catch (...) {
    return orError;
  }
}

bool TEncryption::DecryptStream(TStream& sSource, TStream* sDest, int64_t SLength, bool SpeedLimit) {
  return DecryptStreamEx(sSource, sDest, SLength, SpeedLimit, nullptr) == orOk;
}

namespace AesLibDetail {

void Pbkdf2HmacSha1(const void* Password, size_t PasswordLen, const void* Salt, size_t SaltLen, uint32_t Iterations,
                    uint8_t* Out, size_t OutLen) {
  SHA_CTX inner, outer;
  HmacKeyStates(Password, PasswordLen, inner, outer);
  const __m128i inner03 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&inner.h0));
  const __m128i outer03 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&outer.h0));

  // Each 20 bytes of output is a chain of Iterations HMACs. After the
  // first, every HMAC hashes a 20-byte digest: one block each for the inner
  // and the outer hash, with SHA-1's padding for a message of 64 + 20 bytes
  // already in place. The chains are independent, so up to four run side by
  // side: one compression waits on the last, and the processor overlaps the
  // compressions of different chains. State and block are written with the
  // widths the library reads them with, so that its loads are served from
  // the store buffer instead of stalling.
  struct TChain {
    alignas(16) uint8_t Block[SHA_CBLOCK];
    SHA_CTX C;
    SHA_LONG T[5];
  };
  constexpr size_t MaxChains = 4;
  TChain chains[MaxChains];
  const auto compress = [](TChain& ch, __m128i h03, SHA_LONG h4) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&ch.C.h0), h03);
    ch.C.h4 = h4;
    SHA1_Transform(&ch.C, ch.Block);
    const SHA_CTX& c = ch.C;
    _mm_store_si128(
        reinterpret_cast<__m128i*>(ch.Block),
        _mm_set_epi32(static_cast<int>(__builtin_bswap32(c.h3)), static_cast<int>(__builtin_bswap32(c.h2)),
                      static_cast<int>(__builtin_bswap32(c.h1)), static_cast<int>(__builtin_bswap32(c.h0))));
    _mm_store_si128(reinterpret_cast<__m128i*>(ch.Block + 16),
                    _mm_set_epi32(0, 0, 0x80, static_cast<int>(__builtin_bswap32(c.h4))));
  };

  for (uint32_t index = 1; OutLen > 0;) {
    const size_t count = std::min(MaxChains, (OutLen + SHA_DIGEST_LENGTH - 1) / SHA_DIGEST_LENGTH);
    for (size_t j = 0; j < count; ++j, ++index) {
      TChain& ch = chains[j];
      const uint8_t be[4] = {uint8_t(index >> 24), uint8_t(index >> 16), uint8_t(index >> 8), uint8_t(index)};
      std::memset(ch.Block, 0, sizeof ch.Block);
      ch.C = inner;
      SHA1_Update(&ch.C, Salt, SaltLen);
      SHA1_Update(&ch.C, be, 4);
      SHA1_Final(ch.Block, &ch.C);
      ch.C = outer;
      SHA1_Update(&ch.C, ch.Block, SHA_DIGEST_LENGTH);
      SHA1_Final(ch.Block, &ch.C);
      ch.Block[SHA_DIGEST_LENGTH] = 0x80;
      PutBigEndian(ch.Block + SHA_CBLOCK - 4, (SHA_CBLOCK + SHA_DIGEST_LENGTH) * 8);
      for (int w = 0; w < 5; ++w) {
        std::memcpy(&ch.T[w], ch.Block + 4 * w, 4);
        ch.T[w] = __builtin_bswap32(ch.T[w]);
      }
    }
    for (uint32_t i = 1; i < Iterations; ++i) {
      for (size_t j = 0; j < count; ++j) compress(chains[j], inner03, inner.h4);
      for (size_t j = 0; j < count; ++j) {
        TChain& ch = chains[j];
        compress(ch, outer03, outer.h4);
        ch.T[0] ^= ch.C.h0;
        ch.T[1] ^= ch.C.h1;
        ch.T[2] ^= ch.C.h2;
        ch.T[3] ^= ch.C.h3;
        ch.T[4] ^= ch.C.h4;
      }
    }
    for (size_t j = 0; j < count; ++j) {
      uint8_t u[SHA_DIGEST_LENGTH];
      for (int w = 0; w < 5; ++w) PutBigEndian(u + 4 * w, chains[j].T[w]);
      const size_t n = std::min(OutLen, sizeof u);
      std::memcpy(Out, u, n);
      OPENSSL_cleanse(u, sizeof u);
      Out += n;
      OutLen -= n;
    }
  }
  OPENSSL_cleanse(&inner, sizeof inner);
  OPENSSL_cleanse(&outer, sizeof outer);
  OPENSSL_cleanse(chains, sizeof chains);
}

}  // namespace AesLibDetail
