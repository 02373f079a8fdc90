#pragma once
// The COM stream interfaces through which a file's data is handed on:
// ISequentialStream {0C733A30-2A1C-11CE-ADE5-00AA0044773D} and IStream
// {0000000C-0000-0000-C000-000000000046}, as the system declares them, and
// an owned reference to such a stream.
#include <objidl.h>

#include <utility>

class TStreamRef {
public:
  TStreamRef() = default;
  // Takes over a reference the caller holds.
  explicit TStreamRef(IStream* Stream) : FStream(Stream) {}
  TStreamRef(const TStreamRef& Other) : FStream(Other.FStream) {
    if (FStream) FStream->AddRef();
  }
  TStreamRef(TStreamRef&& Other) noexcept : FStream(std::exchange(Other.FStream, nullptr)) {}
  TStreamRef& operator=(TStreamRef Other) noexcept {
    std::swap(FStream, Other.FStream);
    return *this;
  }
  ~TStreamRef() { Reset(); }

  IStream* Get() const { return FStream; }
  explicit operator bool() const { return FStream != nullptr; }
  void Reset() {
    if (FStream) std::exchange(FStream, nullptr)->Release();
  }

private:
  IStream* FStream = nullptr;
};
