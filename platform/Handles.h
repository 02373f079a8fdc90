#pragma once
// Owners of Win32 handles: one object closes one handle, once.
#include <windows.h>

// A kernel handle; null and INVALID_HANDLE_VALUE both mean "none".
class THandle {
public:
  explicit THandle(HANDLE h = INVALID_HANDLE_VALUE) : FHandle(h) {}
  ~THandle() { Close(); }
  THandle(const THandle&) = delete;
  THandle& operator=(const THandle&) = delete;
  THandle(THandle&& other) noexcept : FHandle(other.Detach()) {}
  THandle& operator=(THandle&& other) noexcept {
    if (this != &other) {
      Close();
      FHandle = other.Detach();
    }
    return *this;
  }

  HANDLE Get() const { return FHandle; }
  bool Valid() const { return FHandle != INVALID_HANDLE_VALUE && FHandle != nullptr; }
  HANDLE Detach() {
    HANDLE h = FHandle;
    FHandle = INVALID_HANDLE_VALUE;
    return h;
  }
  // Closes now; false when CloseHandle failed (a write may then be lost).
  bool Close() {
    if (!Valid()) return true;
    const bool ok = CloseHandle(FHandle) != 0;
    FHandle = INVALID_HANDLE_VALUE;
    return ok;
  }

private:
  HANDLE FHandle;
};

// A loaded library, freed with the object.
class TModule {
public:
  explicit TModule(HMODULE h) : FHandle(h) {}
  ~TModule() {
    if (FHandle) FreeLibrary(FHandle);
  }
  TModule(const TModule&) = delete;
  TModule& operator=(const TModule&) = delete;
  HMODULE Get() const { return FHandle; }

private:
  HMODULE FHandle;
};

// A GDI object (font, brush, pen, bitmap); null means none.
template <typename THandleType>
class TGdiObject {
public:
  TGdiObject() = default;
  explicit TGdiObject(THandleType h) : FHandle(h) {}
  ~TGdiObject() { Reset(); }
  TGdiObject(const TGdiObject&) = delete;
  TGdiObject& operator=(const TGdiObject&) = delete;
  THandleType Get() const { return FHandle; }
  void Reset(THandleType h = nullptr) {
    if (FHandle) DeleteObject(FHandle);
    FHandle = h;
  }

private:
  THandleType FHandle = nullptr;
};
