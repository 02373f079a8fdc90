#pragma once
// The shared vocabulary of the workers: progress action codes and the
// callback types of progress, status and confirmation.
#include <cstdint>
#include <functional>
#include <string>

// Progress action codes of the workers and the encryption object.
enum TFileAction {
  acNone,
  acCopy,
  acCompress,
  acUnCompress,
  acEncrypt,
  acDecrypt,
  acVerify,
  acZipVerify,
  acAddVerify,
  acFtpWrite,
  acFtpRead,
  acScan,
  acZipCopy,
  acSegmentCopy,
  acPrepare
};

// A negative ACount announces the total of the next pass, a positive one the
// bytes done so far; ASpeedLimit is passed through unchanged.
using TFileProgressEvent = std::function<void(TFileAction AAction, int64_t ACount, bool ASpeedLimit)>;
// A cancel query: true stops the operation.
using TStatusEvent = std::function<bool()>;

// A number with a text.
using TGetNumStrProc = std::function<void(int Value, const std::wstring& S)>;
// Asked on a time-out: true stops.
using TTimeOutEvent = std::function<bool()>;
// Asked for a confirmation: true confirms.
using TConfirmEvent = std::function<bool()>;
