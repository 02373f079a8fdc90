#pragma once
// Password-based AES stream encryption: the one encrypted-stream layout of
// gze and enc files, AES-encrypted zip entries and stored passwords (the
// WinZip AE-1/AE-2 data layout of one entry):
//
//   salt          8, 12 or 16 bytes (key mode 1, 2, 3), random
//   verifier      2 bytes of the derived key material
//   data          plain data XOR the AES counter-mode key stream
//   code          first 10 bytes of HMAC-SHA1 over the data as stored
//
// Keys: PBKDF2-HMAC-SHA1 of password and salt, 1000 iterations, 2L + 2
// bytes for an AES key of L bytes: AES key, HMAC key, verifier. The counter
// block starts at zero and is incremented as a little-endian number in its
// first 8 bytes before each key-stream block (so the first block is AES of
// 1); bytes 8 to 15 stay zero.
//
// AES, SHA-1 and HMAC come from OpenSSL's libcrypto; the key stream is made
// in batches of counter blocks, and the decryption of a large block makes
// its key stream on a pool thread while the HMAC runs over the block. Salts
// come from RandomSource() (platform/SysUtils).
//
// No operation raises for a stream error: any exception of the streams or of
// the handlers becomes false or orError. Only construction can raise.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "archive/CBFunctions.h"
#include "platform/Classes.h"

enum TOpResult {
  orOk,        // done; when decrypting, the authentication code matched
  orError,     // a stream failed, or the verifier or the code did not match
  orUserBreak  // the cancel query asked to stop
};

struct TFCryptContext;

// Password, key mode, cipher state and the data buffer.
class TCrypt {
public:
  // Keeps the first 128 bytes of Password (ANSI bytes) and a data buffer of
  // ABufSize bytes (at least 1); the key mode follows the key-mode rule.
  TCrypt(std::string_view Password, int AMode, int ABufSize);
  virtual ~TCrypt();
  TCrypt(const TCrypt&) = delete;
  TCrypt& operator=(const TCrypt&) = delete;

  static constexpr size_t MaxPasswordLength = 128;

  int GetHeaderSize() const;  // salt + verifier
  int GetTrailerSize() const { return 10; }

  // 1 to 3 are taken as they are; any other value chooses by the password's
  // length: below 32 bytes 1, below 48 bytes 2, else 3.
  int KeyMode() const { return FMode; }
  void SetKeyMode(int Value);

protected:
  int FMode = 1;
  std::unique_ptr<TFCryptContext> FCryptCtx;
  std::string FPwd;
  uint32_t CBufSize;
  std::unique_ptr<uint8_t[]> CBuffer;
  std::function<void()> FPauseGate;
};

class TEncryption : public TCrypt {
public:
  TEncryption(std::string_view Password, int AMode, int ABufSize);

  // Called by the stream operations before every block; returns when the
  // work may go on (the owner's pause). May be empty.
  void SetPauseGate(std::function<void()> Value) { FPauseGate = std::move(Value); }
  const TFileProgressEvent& OnProgress() const { return FOnProgress; }
  void SetOnProgress(TFileProgressEvent Value) { FOnProgress = std::move(Value); }

  // In place; the position in the key stream carries over between calls, so
  // any split of the data gives the same output.
  void EncryptBlock(void* Buffer, uint32_t BLen);
  void DecryptBlock(void* Buffer, uint32_t BLen);
  // DecryptBlock in its two halves, for a pipeline that runs them on two
  // threads: AuthenticateBlock runs the stored bytes through the
  // authentication code, DecipherBlock decrypts them in place. Each sees
  // every byte of the stream once, in order, and a byte is authenticated
  // before it is deciphered; the two keep separate state, so one thread may
  // authenticate a block while another deciphers an earlier one.
  void AuthenticateBlock(const void* Buffer, uint32_t BLen);
  void DecipherBlock(void* Buffer, uint32_t BLen);

  // Each header starts a new stream: a fresh salt (WriteHeader) or the salt
  // read (ReadHeader), new keys. ReadHeader is false also when the verifier
  // does not match; ReadTrailer when the code does not.
  bool WriteHeader(TStream& sDest);
  bool WriteTrailer(TStream& sDest);
  bool ReadHeader(TStream& sSource);
  bool ReadTrailer(TStream& sSource);
  // The last ReadHeader read the whole header and its verifier did not
  // match: the password is wrong. A failed authentication code, a short or
  // unreadable header leave it false: the data are damaged, and asking for
  // the password again would not help. A worker clears it when it takes
  // the object, so an earlier file's verdict never carries over.
  bool PasswordRejected() const { return FPasswordRejected; }
  void ClearPasswordRejected() { FPasswordRejected = false; }

  // Encrypts sSource from its position to its end into sDest.
  TOpResult EncryptStreamEx(TStream& sSource, TStream& sDest, bool SpeedLimit, const TStatusEvent& CancelEncryption);
  bool EncryptStream(TStream& sSource, TStream& sDest, bool SpeedLimit);
  // sSource stands at the salt; SLength is the whole encrypted length
  // (header, data and code). With sDest null the data are only authenticated.
  // The data are written before the code is checked: on orError the caller
  // decides what to do with them. A wrong password writes nothing. A length
  // too short for header and code, or a source that ends before it, is an
  // error.
  TOpResult DecryptStreamEx(TStream& sSource, TStream* sDest, int64_t SLength, bool SpeedLimit,
                            const TStatusEvent& CancelDecryption);
  bool DecryptStream(TStream& sSource, TStream* sDest, int64_t SLength, bool SpeedLimit);

private:
  bool DeriveKeys(const uint8_t* Salt, uint8_t Verifier[2]);
  void WaitForResume() const;

  TFileProgressEvent FOnProgress;
  bool FPasswordRejected = false;
};

namespace AesLibDetail {
// PBKDF2 with HMAC-SHA1, as the key derivation runs it.
void Pbkdf2HmacSha1(const void* Password, size_t PasswordLen, const void* Salt, size_t SaltLen, uint32_t Iterations,
                    uint8_t* Out, size_t OutLen);
}  // namespace AesLibDetail
