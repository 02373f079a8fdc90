#pragma once
// Owners of Win32 handles, COM references and COM-allocated values: one
// object closes or releases one resource, once.
#include <windows.h>

#include <objbase.h>
#include <ole2.h>
#include <oleauto.h>

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <utility>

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

// A registry key; null means none. The address operator closes the key held
// and hands its place to RegOpenKeyExW or RegCreateKeyExW.
class TRegKey {
public:
  TRegKey() = default;
  explicit TRegKey(HKEY Key) : FKey(Key) {}
  ~TRegKey() { Close(); }
  TRegKey(const TRegKey&) = delete;
  TRegKey& operator=(const TRegKey&) = delete;
  TRegKey(TRegKey&& Other) noexcept : FKey(Other.Detach()) {}
  TRegKey& operator=(TRegKey&& Other) noexcept {
    if (this != std::addressof(Other)) {
      Close();
      FKey = Other.Detach();
    }
    return *this;
  }

  HKEY Get() const { return FKey; }
  bool Valid() const { return FKey != nullptr; }
  HKEY* operator&() {
    Close();
    return &FKey;
  }
  HKEY Detach() { return std::exchange(FKey, nullptr); }
  void Close() {
    if (FKey) RegCloseKey(std::exchange(FKey, nullptr));
  }

private:
  HKEY FKey = nullptr;
};

// One reference to a COM object, released with the owner; a copy is a
// reference of its own. The address operator releases what is held and
// hands the place to a call that fills it (IID_PPV_ARGS(&Ptr)).
template <typename T>
class TComPtr {
public:
  TComPtr() = default;
  TComPtr(std::nullptr_t) {}
  // Takes over a reference the caller holds.
  explicit TComPtr(T* Ptr) : FPtr(Ptr) {}
  // A reference of its own to an object the caller only borrowed (a COM
  // call's input parameter).
  static TComPtr Borrow(T* Ptr) {
    if (Ptr) Ptr->AddRef();
    return TComPtr(Ptr);
  }
  TComPtr(const TComPtr& Other) : FPtr(Other.FPtr) {
    if (FPtr) FPtr->AddRef();
  }
  TComPtr(TComPtr&& Other) noexcept : FPtr(Other.Detach()) {}
  TComPtr& operator=(TComPtr Other) noexcept {
    std::swap(FPtr, Other.FPtr);
    return *this;
  }
  ~TComPtr() { Reset(); }

  T* Get() const { return FPtr; }
  T* operator->() const { return FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }
  T** operator&() {
    Reset();
    return &FPtr;
  }
  // Takes over a reference the caller holds, releasing the one held.
  void Attach(T* Ptr) {
    Reset();
    FPtr = Ptr;
  }
  // Hands the reference to the caller, who releases it.
  T* Detach() { return std::exchange(FPtr, nullptr); }
  void Reset() {
    if (FPtr) std::exchange(FPtr, nullptr)->Release();
  }

  // The object's interface U into Target: QueryInterface's result (E_POINTER
  // when nothing is held); Target is empty unless it succeeded.
  template <typename U>
  HRESULT As(TComPtr<U>& Target) const {
    U** place = &Target;
    if (!FPtr) return E_POINTER;
    const HRESULT hr = FPtr->QueryInterface(__uuidof(U), reinterpret_cast<void**>(place));
    if (FAILED(hr)) *place = nullptr;
    return hr;
  }
  // The object's interface U; empty when the object has none.
  template <typename U>
  TComPtr<U> As() const {
    TComPtr<U> result;
    As(result);
    return result;
  }

private:
  T* FPtr = nullptr;
};

// COM on the calling thread for the lifetime of the object, in the apartment
// asked for. A thread that already has COM in another apartment keeps it
// (RPC_E_CHANGED_MODE): COM can be used all the same, and the scope leaves
// nothing to undo.
class TComInit {
public:
  explicit TComInit(DWORD CoInit = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)
      : FResult(CoInitializeEx(nullptr, CoInit)) {}
  ~TComInit() {
    if (Initialized()) CoUninitialize();
  }
  TComInit(const TComInit&) = delete;
  TComInit& operator=(const TComInit&) = delete;

  HRESULT Result() const { return FResult; }
  // This scope's CoInitializeEx succeeded (also S_FALSE: COM was already
  // there in this apartment); the scope uninitialises at its end.
  bool Initialized() const { return SUCCEEDED(FResult); }
  // COM can be used on this thread: initialised here, or before in another
  // apartment.
  bool Usable() const { return Initialized() || FResult == RPC_E_CHANGED_MODE; }

private:
  HRESULT FResult;
};

// OLE (COM in a single-threaded apartment, the OLE clipboard and drag and
// drop) on the calling thread for the lifetime of the object. Only a scope
// whose OleInitialize succeeded uninitialises at its end.
class TOleInit {
public:
  TOleInit() : FResult(OleInitialize(nullptr)) {}
  ~TOleInit() {
    if (Initialized()) OleUninitialize();
  }
  TOleInit(const TOleInit&) = delete;
  TOleInit& operator=(const TOleInit&) = delete;

  HRESULT Result() const { return FResult; }
  bool Initialized() const { return SUCCEEDED(FResult); }

private:
  HRESULT FResult;
};

// A BSTR, freed with the object; null is the empty text. The address
// operator frees what is held and hands the place to a call that fills it.
class TBStr {
public:
  TBStr() = default;
  explicit TBStr(const std::wstring& Text) : FStr(SysAllocStringLen(Text.data(), static_cast<UINT>(Text.size()))) {
    if (!FStr) throw std::bad_alloc();
  }
  ~TBStr() { Reset(); }
  TBStr(const TBStr&) = delete;
  TBStr& operator=(const TBStr&) = delete;
  TBStr(TBStr&& Other) noexcept : FStr(Other.Detach()) {}
  TBStr& operator=(TBStr&& Other) noexcept {
    if (this != std::addressof(Other)) {
      Reset();
      FStr = Other.Detach();
    }
    return *this;
  }

  BSTR Get() const { return FStr; }
  BSTR* operator&() {
    Reset();
    return &FStr;
  }
  BSTR Detach() { return std::exchange(FStr, nullptr); }
  void Reset() {
    if (FStr) SysFreeString(std::exchange(FStr, nullptr));
  }
  // The text with its full length (a BSTR may hold null characters).
  std::wstring Text() const { return FStr ? std::wstring(FStr, SysStringLen(FStr)) : std::wstring(); }

private:
  BSTR FStr = nullptr;
};

// A VARIANT that owns what it holds (a BSTR, an interface, an array) and
// clears it with itself. The address operator clears the value and hands
// its place to a call that fills it.
class TVariant {
public:
  TVariant() { VariantInit(&FValue); }
  explicit TVariant(const std::wstring& Text) : TVariant() {
    FValue.bstrVal = TBStr(Text).Detach();
    FValue.vt = VT_BSTR;
  }
  explicit TVariant(LONG Value) : TVariant() {
    FValue.lVal = Value;
    FValue.vt = VT_I4;
  }
  ~TVariant() { Clear(); }
  TVariant(const TVariant&) = delete;
  TVariant& operator=(const TVariant&) = delete;
  TVariant(TVariant&& Other) noexcept : FValue(Other.FValue) { VariantInit(&Other.FValue); }
  TVariant& operator=(TVariant&& Other) noexcept {
    if (this != std::addressof(Other)) {
      Clear();
      FValue = Other.FValue;
      VariantInit(&Other.FValue);
    }
    return *this;
  }

  const VARIANT& Get() const { return FValue; }
  VARIANT* operator&() {
    Clear();
    return &FValue;
  }
  // VT_EMPTY, what it held released.
  void Clear() {
    VariantClear(&FValue);
    VariantInit(&FValue);
  }

private:
  VARIANT FValue;
};
