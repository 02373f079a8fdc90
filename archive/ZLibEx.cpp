/*
 * Wraps zlib's deflate and inflate as streams over another TStream. On the writing side, Write
 * feeds the caller's bytes to deflate and WriteOut empties the full 64 KiB buffer to the
 * destination; Finish drains deflate with Z_FINISH. The state moves from active to finished, or to
 * broken after any raise, and later writes or Finish raise. On the reading side, Read refills
 * FBuffer from the source within the remaining limit FSLength and inflates straight into the
 * caller's buffer; at the deflate end it rewinds the source over unused input. Both sides call
 * RestorePosition before touching the source or destination, and keep FStreamPos current as they
 * go.
 */
#include "archive/ZLibEx.h"

#include <windows.h>

#include <algorithm>

#include "archive/ExtFileTools.h"
#include "platform/Gettext.h"

namespace {

// Indexed by the TZCompressionLevel value, so this order must match the enum's: zcMax (3) picks
// Z_BEST_COMPRESSION.
constexpr int ZLevels[] = {Z_NO_COMPRESSION, Z_BEST_SPEED, Z_DEFAULT_COMPRESSION, Z_BEST_COMPRESSION};

// zlib's texts, as resource strings so that they can be translated.
std::wstring ZErrorText(int Code) {
  // Codes not listed here, Z_OK among them, give an empty text.
  switch (Code) {
    case Z_NEED_DICT: return _(L"need dictionary");
    case Z_STREAM_END: return _(L"stream end");
    case Z_ERRNO: return _(L"file error");
    case Z_STREAM_ERROR: return _(L"stream error");
    case Z_DATA_ERROR: return _(L"data error");
    case Z_MEM_ERROR: return _(L"insufficient memory");
    case Z_BUF_ERROR: return _(L"buffer error");
    case Z_VERSION_ERROR: return _(L"incompatible version");
    default: return L"";
  }
}

std::wstring InvalidOperation() { return _(L"Invalid ZStream operation!"); }

// A write that the system reported as done but that took fewer bytes than
// asked: on a file that is a full disk, and the workers report it as such.
constexpr int ShortWriteCode = ERROR_DISK_FULL;

}  // namespace

EWriteFileStreamError::EWriteFileStreamError(int ECode) : Exception(SysErrorText(ECode)), FCode(ECode) {}

EWriteFileStreamError::EWriteFileStreamError(int ECode, std::wstring Message)
    : Exception(std::move(Message)), FCode(ECode) {}

// ---- TCustomZStream -----------------------------------------------------

TCustomZStream::TCustomZStream(TStream& Stream, int32_t ABufferSize)
    : FStream(&Stream),
      FStreamStartPos(Stream.Position()),
      FStreamPos(FStreamStartPos),
      FBuffer(std::make_unique_for_overwrite<uint8_t[]>(ABufferSize)) {}

TCustomZStream::~TCustomZStream() = default;

// Called after each full output buffer is written out, or after each input piece is read.
void TCustomZStream::Progress() {
  if (FOnProgress) FOnProgress(*this);
}

// Seeks only when someone else moved the underlying stream; FStreamPos is this object's own idea
// of where it stands.
void TCustomZStream::RestorePosition() {
  if (FStream->Position() != FStreamPos) FStream->SetPosition(FStreamPos);
}

// ---- TZCompressionStream ------------------------------------------------

TZCompressionStream::TZCompressionStream(TStream& Dest, TZCompressionLevel CompressionLevel, int WindowBits)
    : TCustomZStream(Dest, BufferSize) {
  // A file destination is written through its handle with WriteFile, bypassing the stream's Write;
  // for any other stream FHandle stays null.
  if (auto* handleStream = dynamic_cast<THandleStream*>(&Dest)) FHandle = handleStream->Handle();
  // The output window starts as the whole buffer; TotalOut counts the buffered bytes as BufferSize
  // minus avail_out.
  FZStream.next_out = FBuffer.get();
  FZStream.avail_out = BufferSize;
  const int r = deflateInit2(&FZStream, ZLevels[CompressionLevel], Z_DEFLATED, WindowBits, 8, Z_DEFAULT_STRATEGY);
  if (r < 0) throw EZCompressionError(ZErrorText(r));
}

TZCompressionStream::TZCompressionStream(TCompressionLevel CompressionLevel, TStream& Dest)
    : TZCompressionStream(Dest, static_cast<TZCompressionLevel>(CompressionLevel), 15) {}

// A broken stream is not finished; deflateEnd frees zlib's memory in every state.
TZCompressionStream::~TZCompressionStream() {
  if (FState == zsActive) {
    try {
      Finish();
    } catch (...) {
      // A destructor cannot report; callers that must know call Finish().
    }
  }
  deflateEnd(&FZStream);
}

void TZCompressionStream::CheckActive() const {
  if (FState != zsActive) throw EZCompressionError(InvalidOperation());
}

void TZCompressionStream::WriteOut(int32_t Count) {
  const uint8_t* p = FBuffer.get();
  int32_t left = Count;
  while (left > 0) {
    if (FHandle) {
      DWORD written = 0;
      if (!WriteFile(FHandle, p, static_cast<DWORD>(left), &written, nullptr)) {
        const DWORD code = GetLastError();
        // A failure without a code still raises with a non-zero code.
        throw EWriteFileStreamError(code != 0 ? static_cast<int>(code) : ERROR_WRITE_FAULT);
      }
      // A partial write is continued: the next call gives the real reason.
      if (written == 0 || written > static_cast<DWORD>(left)) throw EWriteFileStreamError(ShortWriteCode);
      // On a partial write the loop writes the rest, e.g. 65536 asked, 40000 taken: the next call
      // is for 25536.
      p += written;
      left -= static_cast<int32_t>(written);
    } else {
      // A count of 0, or more than asked, is reported as a full disk.
      const int32_t written = FStream->Write(p, left);
      if (written <= 0 || written > left) throw EWriteFileStreamError(ShortWriteCode);
      p += written;
      left -= written;
    }
  }
  // Advanced only once every byte is out, so RestorePosition keeps matching the destination.
  FStreamPos += Count;
  FTotalOut += Count;
}

int32_t TZCompressionStream::Write(const void* Buffer, int32_t Count) {
  CheckActive();
  // Checked after CheckActive, so a zero-length write to a finished or broken stream still raises.
  if (Count <= 0) return 0;
  try {
    RestorePosition();
    // zlib's next_in is not const, but deflate only reads through it.
    FZStream.next_in = static_cast<Bytef*>(const_cast<void*>(Buffer));
    FZStream.avail_in = static_cast<uInt>(Count);
    while (FZStream.avail_in > 0) {
      // Loops until deflate has taken all input; up to a full buffer of output can stay in FBuffer
      // between calls.
      const int r = deflate(&FZStream, Z_NO_FLUSH);
      // Z_BUF_ERROR only means no progress was possible in this call and is not fatal.
      if (r < 0 && r != Z_BUF_ERROR) throw EZCompressionError(ZErrorText(r));
      if (FZStream.avail_out == 0) {
        WriteOut(BufferSize);
        FZStream.next_out = FBuffer.get();
        FZStream.avail_out = BufferSize;
        Progress();
      }
    }
  } catch (...) {
    // zlib has taken part of the input and the caller cannot know how much.
    FState = zsBroken;
    FZStream.avail_in = 0;
    throw;
  }
  // The caller's buffer is not kept after the call.
  FZStream.next_in = nullptr;
  // Counted only when the whole write succeeded.
  FTotalIn += Count;
  return Count;
}

void TZCompressionStream::Finish() {
  // Returns before CheckActive, so a repeated Finish is quiet, while Finish on a broken stream
  // raises.
  if (FState == zsFinished) return;
  CheckActive();
  try {
    RestorePosition();
    FZStream.next_in = nullptr;
    FZStream.avail_in = 0;
    for (;;) {
      // With room for output and nothing left to take in, deflate always
      // moves on; any negative result is a real error here.
      const int r = deflate(&FZStream, Z_FINISH);
      if (r < 0) throw EZCompressionError(ZErrorText(r));
      // What deflate has put in the buffer in all, e.g. 30000 bytes left by Write plus 2000 now,
      // with avail_out 33536: used = 32000.
      const int32_t used = BufferSize - static_cast<int32_t>(FZStream.avail_out);
      if (r == Z_STREAM_END) {
        if (used > 0) WriteOut(used);
        FZStream.next_out = FBuffer.get();
        FZStream.avail_out = BufferSize;
        break;
      }
      // Z_OK means more output is still to come, so the buffer is emptied and deflate called
      // again.
      WriteOut(used);
      FZStream.next_out = FBuffer.get();
      FZStream.avail_out = BufferSize;
    }
  } catch (...) {
    FState = zsBroken;
    throw;
  }
  FState = zsFinished;
}

int32_t TZCompressionStream::Read(void*, int32_t) { throw EZCompressionError(InvalidOperation()); }

int64_t TZCompressionStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // Only the position query works; it reports the uncompressed bytes taken in.
  if (Offset == 0 && Origin == soCurrent) return FTotalIn;
  throw EZCompressionError(InvalidOperation());
}

float TZCompressionStream::CompressionRate() const {
  if (FTotalIn == 0) return 0.0f;
  // Example: 1000 bytes in, 400 out (buffer included) give 60.0; output larger than input gives a
  // negative rate.
  return static_cast<float>((1.0 - static_cast<double>(TotalOut()) / static_cast<double>(FTotalIn)) * 100.0);
}

// ---- TZDecompressionStream ----------------------------------------------

int32_t TZDecompressionStream::InputSize(int64_t ALength) {
  // Examples: a limit of 1000 gives 1000; a limit of 0 or 1,000,000 gives 262144.
  return ALength > 0 ? static_cast<int32_t>(std::min<int64_t>(ALength, BufferSize)) : BufferSize;
}

TZDecompressionStream::TZDecompressionStream(TStream& Source, int64_t ALength, int WindowBits)
    : TCustomZStream(Source, InputSize(ALength)), FInSize(InputSize(ALength)) {
  // Without a limit, everything from the start position to the source's end, never negative.
  FSLength = ALength > 0 ? ALength : std::max<int64_t>(Source.Size() - FStreamStartPos, 0);
  // Kept so that Seek can start again with the full limit.
  FLength = FSLength;
  FZStream.next_in = FBuffer.get();
  // No input yet: the first Read fills the buffer.
  FZStream.avail_in = 0;
  const int r = inflateInit2(&FZStream, WindowBits);
  // Z_BUF_ERROR is tolerated here as well.
  if (r < 0 && r != Z_BUF_ERROR) throw EZDecompressionError(ZErrorText(r));
}

TZDecompressionStream::~TZDecompressionStream() { inflateEnd(&FZStream); }

void TZDecompressionStream::RaiseTruncated() const {
  throw EZDecompressionError(_(L"The compressed data end before the end of the deflate stream."));
}

int32_t TZDecompressionStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0 || FEnded) return 0;
  RestorePosition();
  FZStream.next_out = static_cast<Bytef*>(Buffer);
  FZStream.avail_out = static_cast<uInt>(Count);
  while (FZStream.avail_out > 0) {
    // Refills only once inflate has used all the input, and never after the source or limit is
    // spent.
    if (FZStream.avail_in == 0 && !FSourceEnded) {
      // Never asks past the limit, e.g. FInSize 262144 with 1000 left asks 1000; with 0 left it
      // reads nothing and marks the source ended.
      const int32_t want = static_cast<int32_t>(std::min<int64_t>(FInSize, FSLength));
      const int32_t got = want > 0 ? FStream->Read(FBuffer.get(), want) : 0;
      if (got <= 0 || got > want) {
        FSourceEnded = true;
      } else {
        FSLength -= got;
        FStreamPos += got;
        FZStream.next_in = FBuffer.get();
        FZStream.avail_in = static_cast<uInt>(got);
        Progress();
      }
    }
    const int r = inflate(&FZStream, Z_NO_FLUSH);
    // Stops even with room left in the caller's buffer, so a short read means the end of the data.
    if (r == Z_STREAM_END) {
      FEnded = true;
      break;
    }
    // Raised at once, even when this call has decoded bytes: callers stop at
    // the first short read, so a short read must mean the end of the data.
    // zlib stays in its error state, and the input stays spent, so every
    // later call raises too.
    if (r == Z_NEED_DICT || (r < 0 && r != Z_BUF_ERROR)) throw EZDecompressionError(ZErrorText(r));
    // No input, none to come and still room: the deflate data stop early.
    if (FZStream.avail_in == 0 && FSourceEnded && FZStream.avail_out > 0) RaiseTruncated();
  }
  // Example: 262144 bytes were read, inflate ended after 100000, so 162144 go back and the source
  // stands on the first byte after the deflate data.
  if (FEnded && FZStream.avail_in > 0) {
    // Give back what was read beyond the deflate data.
    FStreamPos -= FZStream.avail_in;
    FSLength += FZStream.avail_in;
    FStream->SetPosition(FStreamPos);
    FZStream.avail_in = 0;
  }
  // Count minus the room left, e.g. 8192 asked with 192 left gives 8000.
  const int32_t produced = Count - static_cast<int32_t>(FZStream.avail_out);
  FTotalOut += produced;
  return produced;
}

int32_t TZDecompressionStream::Write(const void*, int32_t) { throw EZDecompressionError(InvalidOperation()); }

void TZDecompressionStream::Skip(int64_t Distance) {
  uint8_t buffer[8192];
  while (Distance > 0) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(Distance, sizeof buffer));
    // ReadBuffer raises when the data end before Distance is covered.
    ReadBuffer(buffer, n);
    Distance -= n;
  }
}

int64_t TZDecompressionStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  if (Origin == soBeginning && Offset >= 0) {
    // Example: 5000 delivered and an offset of 3000 restart and skip 3000; an offset of 7000 skips
    // only 2000.
    if (Offset < FTotalOut || (Offset == 0 && FTotalOut == 0)) {
      // Back: start again. (Also for Seek(0, soBeginning) when nothing was
      // read yet, so that it always puts the source back.)
      const int r = inflateReset(&FZStream);
      if (r < 0) throw EZDecompressionError(ZErrorText(r));
      FZStream.next_in = FBuffer.get();
      FZStream.avail_in = 0;
      FStreamPos = FStreamStartPos;
      FStream->SetPosition(FStreamPos);
      FSLength = FLength;
      FTotalOut = 0;
      FEnded = false;
      FSourceEnded = false;
    }
    Skip(Offset - FTotalOut);
  } else if (Origin == soCurrent && Offset >= 0) {
    Skip(Offset);
  } else if (Origin == soEnd && Offset == 0) {
    uint8_t buffer[8192];
    // Reads and discards up to the end of the deflate data; a truncated body raises on the way.
    while (Read(buffer, sizeof buffer) > 0) {
    }
  } else {
    throw EZDecompressionError(InvalidOperation());
  }
  return FTotalOut;
}
