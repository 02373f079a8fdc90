/*
 * Provides byte streams over one virtual interface of Read, Write, Seek and SetSize. The TStream
 * base builds its whole-buffer reads and writes, copying, and a seek-based Size on top of that
 * interface. TMemoryStream keeps its bytes in a growable vector, TBufferedReadStream reads a
 * source stream through one cached block, THandleStream works on a Win32 handle, and TFileStream
 * opens that handle from mode flags and closes it. Failures surface as exceptions whose text goes
 * through _().
 */
#include "platform/Classes.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"

int64_t TStream::Seek(int64_t, TSeekOrigin) { throw EStreamError(_(L"This stream cannot seek.")); }

void TStream::SetSize(int64_t) { throw EStreamError(_(L"This stream cannot change its size.")); }

// Works only for streams that can seek. It moves to the end to learn the size, then puts the
// position back where it was.
int64_t TStream::Size() {
  const int64_t pos = Seek(0, soCurrent);
  const int64_t size = Seek(0, soEnd);
  Seek(pos, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  auto* p = static_cast<uint8_t*>(Buffer);
  while (Count > 0) {
    // Chunks are capped at 1 GiB so that each count fits the int32 Read. A Read of 0, which is the
    // end of the stream, or of more than was asked is an error rather than a loop.
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(Count, 0x40000000));
    const int32_t n = Read(p, want);
    if (n <= 0 || n > want) throw EReadError(_(L"Stream read error"));
    p += n;
    Count -= n;
  }
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  const auto* p = static_cast<const uint8_t*>(Buffer);
  while (Count > 0) {
    const int32_t want = static_cast<int32_t>(std::min<int64_t>(Count, 0x40000000));
    // A short write counts as failure; there is no retry for the rest.
    if (Write(p, want) != want) throw EWriteError(_(L"Stream write error"));
    p += want;
    Count -= want;
  }
}

int64_t TStream::CopyFrom(TStream& Source, int64_t Count) {
  // A Count of 0 means the whole source from its start. For a 100000-byte source that gives one
  // chunk of 65536 bytes and one of 34464, and 100000 is returned.
  if (Count == 0) {
    Source.SetPosition(0);
    Count = Source.Size();
  }
  constexpr int32_t bufSize = 0x10000;
  const auto buffer = std::make_unique<uint8_t[]>(bufSize);
  const int64_t total = Count;
  while (Count > 0) {
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(Count, bufSize));
    Source.ReadBuffer(buffer.get(), n);
    WriteBuffer(buffer.get(), n);
    Count -= n;
  }
  return total;
}

int32_t TMemoryStream::Read(void* Buffer, int32_t Count) {
  // The position may lie past the end after a Seek, in which case nothing is read.
  if (Count <= 0 || FPosition >= FData.size()) return 0;
  const size_t n = std::min<size_t>(static_cast<size_t>(Count), FData.size() - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, n);
  FPosition += n;
  return static_cast<int32_t>(n);
}

int32_t TMemoryStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  const size_t n = static_cast<size_t>(Count);
  // Writing beyond the end grows the vector; resize fills any gap between the old end and the
  // position with zeros.
  if (FData.size() < FPosition + n) FData.resize(FPosition + n);
  std::memcpy(FData.data() + FPosition, Buffer, n);
  FPosition += n;
  return Count;
}

int64_t TMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t base = 0;
  if (Origin == soCurrent) base = static_cast<int64_t>(FPosition);
  if (Origin == soEnd) base = static_cast<int64_t>(FData.size());
  const int64_t pos = base + Offset;
  if (pos < 0) throw EStreamError(_(L"Stream seek before the beginning"));
  // Seeking past the end is allowed; only a negative position is refused.
  FPosition = static_cast<size_t>(pos);
  return pos;
}

void TMemoryStream::SetSize(int64_t NewSize) {
  if (NewSize < 0) throw EStreamError(_(L"Invalid stream size"));
  FData.resize(static_cast<size_t>(NewSize));
  FPosition = std::min(FPosition, FData.size());
}

TBufferedReadStream::TBufferedReadStream(TStream& Source, int32_t BlockSize)
    : FSource(Source), FPosition(Source.Position()), FSize(Source.Size()) {
  // The block never exceeds the source's size and is at least one byte. A 100-byte source with a
  // BlockSize of 4096 gives 100; an empty source gives 1. Size and position are taken once, here,
  // so later growth of the source is not seen.
  FBlockSize = static_cast<size_t>(std::clamp<int64_t>(FSize, 1, std::max(BlockSize, 1)));
}

int32_t TBufferedReadStream::Read(void* Buffer, int32_t Count) {
  auto* out = static_cast<uint8_t*>(Buffer);
  int32_t done = 0;
  while (done < Count && FPosition < FSize) {
    // A refill happens only when the position lies outside the cached block.
    if (FPosition < FBlockStart || FPosition >= FBlockStart + static_cast<int64_t>(FBlockLength)) {
      // The block that starts here; no more than the source holds.
      FBlockStart = FPosition;
      FBlockLength = 0;
      // The source is repositioned at each refill, so other use of the source between reads does
      // not shift what is read.
      FSource.SetPosition(FPosition);
      if (!FBlock) FBlock = std::make_unique_for_overwrite<uint8_t[]>(FBlockSize);
      const int32_t want = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(FBlockSize), FSize - FPosition));
      const int32_t n = FSource.Read(FBlock.get(), want);
      // When the source returns nothing, the bytes gathered so far are returned.
      if (n <= 0) break;
      // The min keeps the block length within the buffer even if the source claims more than was
      // asked.
      FBlockLength = static_cast<size_t>(std::min(n, want));
    }
    const size_t at = static_cast<size_t>(FPosition - FBlockStart);
    const size_t n = std::min(FBlockLength - at, static_cast<size_t>(Count - done));
    std::memcpy(out + done, FBlock.get() + at, n);
    done += static_cast<int32_t>(n);
    FPosition += static_cast<int64_t>(n);
  }
  return done;
}

int32_t TBufferedReadStream::Write(const void*, int32_t) { throw EStreamError(_(L"This stream cannot be written.")); }

int64_t TBufferedReadStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // The position may go beyond FSize; Read then returns 0.
  const int64_t base = Origin == soCurrent ? FPosition : Origin == soEnd ? FSize : 0;
  const int64_t pos = base + Offset;
  if (pos < 0) throw EStreamError(_(L"Stream seek before the beginning"));
  FPosition = pos;
  return pos;
}

int32_t THandleStream::Read(void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  DWORD n = 0;
  // A failed read returns 0, which ReadBuffer reports as a read error.
  if (!ReadFile(FHandle, Buffer, static_cast<DWORD>(Count), &n, nullptr)) return 0;
  return static_cast<int32_t>(n);
}

int32_t THandleStream::Write(const void* Buffer, int32_t Count) {
  if (Count <= 0) return 0;
  DWORD n = 0;
  if (!WriteFile(FHandle, Buffer, static_cast<DWORD>(Count), &n, nullptr)) return 0;
  return static_cast<int32_t>(n);
}

int64_t THandleStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  // Origin indexes this table, so its values map in order to FILE_BEGIN, FILE_CURRENT and
  // FILE_END.
  static constexpr DWORD methods[] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  LARGE_INTEGER distance, result;
  distance.QuadPart = Offset;
  if (!SetFilePointerEx(FHandle, distance, &result, methods[Origin])) {
    throw EStreamError(SysErrorMessage(GetLastError()));
  }
  return result.QuadPart;
}

int64_t THandleStream::Size() {
  LARGE_INTEGER size;
  if (GetFileSizeEx(FHandle, &size)) return size.QuadPart;
  // If the handle's size cannot be queried, the seek-based Size is used instead.
  return TStream::Size();
}

void THandleStream::SetSize(int64_t NewSize) {
  // The file ends at the current pointer, so the pointer is moved first and stays at NewSize
  // afterwards; the file may shrink or grow.
  Seek(NewSize, soBeginning);
  if (!SetEndOfFile(FHandle)) throw EStreamError(SysErrorMessage(GetLastError()));
}

namespace {

HANDLE OpenByMode(const std::wstring& FileName, uint32_t Mode) {
  // fmCreate is checked before the bits are decoded. It truncates or creates the file and shares
  // it with no one.
  if (Mode == fmCreate) {
    return CreateFileW(FileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
  }
  static constexpr DWORD access[] = {GENERIC_READ, GENERIC_WRITE, GENERIC_READ | GENERIC_WRITE};
  static constexpr DWORD share[] = {FILE_SHARE_READ | FILE_SHARE_WRITE, 0, FILE_SHARE_READ, FILE_SHARE_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE};
  // The low two bits select the access and bits 4 to 7 the sharing. For example, 0x22 opens for
  // reading and writing and shares reading only. Values outside the tables are refused instead of
  // being used as indexes.
  const uint32_t accessMode = Mode & 0x3, shareMode = (Mode >> 4) & 0xF;
  if (accessMode > 2 || shareMode > 4) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return CreateFileW(FileName.c_str(), access[accessMode], share[shareMode], nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

HANDLE OpenOrRaise(const std::wstring& FileName, uint32_t Mode) {
  const HANDLE h = OpenByMode(FileName, Mode);
  if (h != INVALID_HANDLE_VALUE) return h;
  // The reason is read straight after the failed call, before anything else can change the last
  // error.
  const std::wstring reason = SysErrorMessage(GetLastError());
  if (Mode == fmCreate) throw EFCreateError(Format(_(L"Cannot create file \"%s\". %s"), {FileName, reason}));
  throw EFOpenError(Format(_(L"Cannot open file \"%s\". %s"), {FileName, reason}));
}

}  // namespace

TFileStream::TFileStream(const std::wstring& FileName, uint32_t Mode)
    : THandleStream(OpenOrRaise(FileName, Mode)), FFileName(FileName) {}

TFileStream::TFileStream(const std::wstring& FileName, HANDLE AHandle) : THandleStream(AHandle), FFileName(FileName) {}

TFileStream::~TFileStream() { Close(); }

bool TFileStream::Close() {
  if (FHandle == INVALID_HANDLE_VALUE || FHandle == nullptr) return true;
  const bool ok = CloseHandle(FHandle) != 0;
  // Marking the handle invalid makes Close safe to call again, as the destructor does.
  FHandle = INVALID_HANDLE_VALUE;
  return ok;
}
