#include "archive/FilePropUtils.h"

#include <utility>

#include "foundation/WinApiUtils.h"

namespace {

using FilePropUtilsDetail::TStgOpenStorageEx;

// The module's state, set up once when the program starts: COM for the
// starting thread, the Windows version check and StgOpenStorageEx from a
// separately loaded ole32.dll (released again when the function is missing).
struct TModuleState {
  HRESULT ComResult = E_FAIL;
  bool Win2000OrLater = false;
  HMODULE Ole32 = nullptr;
  TStgOpenStorageEx OpenStorageEx = nullptr;

  TModuleState() {
    ComResult = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    Win2000OrLater = IsWin2000OrLater();
    Ole32 = LoadLibrarySafe(L"ole32.dll", SEM_NOOPENFILEERRORBOX);
    if (Ole32) {
      OpenStorageEx = reinterpret_cast<TStgOpenStorageEx>(
          reinterpret_cast<void*>(GetProcAddress(Ole32, "StgOpenStorageEx")));
      if (!OpenStorageEx) {
        FreeLibrary(Ole32);
        Ole32 = nullptr;
      }
    }
  }
  ~TModuleState() {
    if (Ole32) FreeLibrary(Ole32);
    if (SUCCEEDED(ComResult)) CoUninitialize();
  }
  TModuleState(const TModuleState&) = delete;
  TModuleState& operator=(const TModuleState&) = delete;
};

const TModuleState& State() {
  static const TModuleState state;
  return state;
}

// Set up when the program starts, on the thread that starts it.
[[maybe_unused]] const TModuleState& InitialState = State();

// One reference to a COM object, released with the owner.
template <typename T>
class TComPtr {
public:
  TComPtr() = default;
  ~TComPtr() { Reset(); }
  TComPtr(const TComPtr&) = delete;
  TComPtr& operator=(const TComPtr&) = delete;

  T* Get() const { return FPtr; }
  T* operator->() const { return FPtr; }
  explicit operator bool() const { return FPtr != nullptr; }
  // Releases what it held and hands its address to a call that fills it.
  T** Receive() {
    Reset();
    return &FPtr;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }
  void Reset() {
    if (FPtr) std::exchange(FPtr, nullptr)->Release();
  }

private:
  T* FPtr = nullptr;
};

// A property's enumeration entry; the enumerator allocates its name.
struct TStatPropStg {
  STATPROPSTG Stat{};
  TStatPropStg() = default;
  ~TStatPropStg() { CoTaskMemFree(Stat.lpwstrName); }
  TStatPropStg(const TStatPropStg&) = delete;
  TStatPropStg& operator=(const TStatPropStg&) = delete;
};

// A call that reported success without handing over its object.
HRESULT Delivered(HRESULT Result, bool HasObject) {
  if (FAILED(Result)) return Result;
  return HasObject ? S_OK : E_POINTER;
}

HRESULT OpenPropertySetStorage(const std::wstring& FileName, DWORD Mode, TComPtr<IPropertySetStorage>& Storage) {
  const FilePropUtilsDetail::TStorageApi& api = FilePropUtilsDetail::StorageApi;
  if (api.OpenStorageEx) {
    TComPtr<IUnknown> object;
    HRESULT hr = api.OpenStorageEx(FileName.c_str(), Mode, FilePropUtilsDetail::kStorageFormat, 0, nullptr, nullptr,
                                   IID_IPropertySetStorage, object.ReceiveVoid());
    if (FAILED(hr = Delivered(hr, bool(object)))) return hr;
    // Wine hands back its IStorage whatever interface was asked for; asking
    // the object once more gives the property-set interface everywhere.
    hr = object->QueryInterface(IID_IPropertySetStorage, Storage.ReceiveVoid());
    return Delivered(hr, bool(Storage));
  }
  TComPtr<IStorage> storage;
  HRESULT hr = api.OpenStorage(FileName.c_str(), nullptr, Mode, nullptr, 0, storage.Receive());
  if (FAILED(hr = Delivered(hr, bool(storage)))) return hr;
  hr = storage->QueryInterface(IID_IPropertySetStorage, Storage.ReceiveVoid());
  return Delivered(hr, bool(Storage));
}

// The values of one set, in enumeration order; a value that cannot be read
// stays empty. A failure to open or enumerate the set is the result.
HRESULT ReadPropertySet(IPropertySetStorage* Storage, const FMTID& FormatId, TFilePropertyArray& Props) {
  TComPtr<IPropertyStorage> set;
  HRESULT hr = Storage->Open(FormatId, FilePropUtilsDetail::kReadSetMode, set.Receive());
  if (FAILED(hr = Delivered(hr, bool(set)))) return hr;
  TComPtr<IEnumSTATPROPSTG> props;
  hr = set->Enum(props.Receive());
  if (FAILED(hr = Delivered(hr, bool(props)))) return hr;
  for (;;) {
    TStatPropStg stat;
    ULONG fetched = 0;
    hr = props->Next(1, &stat.Stat, &fetched);
    if (FAILED(hr)) return hr;
    if (hr != S_OK || fetched != 1) return S_OK;
    TFileProperty& prop = Props.emplace_back();
    prop.PropId = stat.Stat.propid;
    PROPSPEC spec{};
    spec.ulKind = PRSPEC_PROPID;
    spec.propid = stat.Stat.propid;
    if (FAILED(set->ReadMultiple(1, &spec, prop.PropVariant.Receive()))) prop.PropVariant.Clear();
  }
}

// One set into the storage: opened, or created with its format identifier
// as format and class identifier; all values in one write, then committed.
HRESULT WritePropertySet(IPropertySetStorage* Storage, const TFilePropertySet& Set) {
  TComPtr<IPropertyStorage> props;
  HRESULT hr = Storage->Open(Set.FormatId, FilePropUtilsDetail::kWriteMode, props.Receive());
  if (FAILED(Delivered(hr, bool(props)))) {
    hr = Storage->Create(Set.FormatId, &Set.FormatId, PROPSETFLAG_DEFAULT, FilePropUtilsDetail::kCreateSetMode,
                         props.Receive());
    if (FAILED(hr = Delivered(hr, bool(props)))) return hr;
  }
  if (!Set.PropArray.empty()) {
    std::vector<PROPSPEC> specs(Set.PropArray.size());
    // Borrowed views of the values, which the summary still owns.
    std::vector<PROPVARIANT> values(Set.PropArray.size());
    for (size_t i = 0; i < Set.PropArray.size(); ++i) {
      specs[i].ulKind = PRSPEC_PROPID;
      specs[i].propid = Set.PropArray[i].PropId;
      values[i] = Set.PropArray[i].PropVariant.Get();
    }
    hr = props->WriteMultiple(static_cast<ULONG>(specs.size()), specs.data(), values.data(), PID_FIRST_USABLE);
    if (FAILED(hr)) return hr;
  }
  hr = props->Commit(STGC_DEFAULT);
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace

TPropVariant& TPropVariant::operator=(TPropVariant&& Other) noexcept {
  if (this != &Other) {
    Clear();
    FValue = Other.FValue;
    PropVariantInit(&Other.FValue);
  }
  return *this;
}

void TPropVariant::Clear() {
  PropVariantClear(&FValue);
  // A type PropVariantClear does not know is left as it was: forget it.
  PropVariantInit(&FValue);
}

namespace FilePropUtilsDetail {

TStorageApi RealStorageApi() {
  return TStorageApi{State().Win2000OrLater ? State().OpenStorageEx : nullptr, StgOpenStorage};
}

TStorageApi StorageApi = RealStorageApi();

}  // namespace FilePropUtilsDetail

HRESULT ReadFileSummary(const std::wstring& FileName, TFileSummary& Summary) {
  Summary.clear();
  TComPtr<IPropertySetStorage> storage;
  HRESULT hr = OpenPropertySetStorage(FileName, FilePropUtilsDetail::kReadStorageMode, storage);
  if (FAILED(hr)) return hr;
  TComPtr<IEnumSTATPROPSETSTG> sets;
  hr = storage->Enum(sets.Receive());
  if (FAILED(hr = Delivered(hr, bool(sets)))) return hr;
  HRESULT result = S_OK;
  for (;;) {
    STATPROPSETSTG stat{};
    ULONG fetched = 0;
    hr = sets->Next(1, &stat, &fetched);
    if (FAILED(hr)) {
      if (result == S_OK) result = hr;
      break;
    }
    if (hr != S_OK || fetched != 1) break;
    TFilePropertySet set;
    set.FormatId = stat.fmtid;
    hr = ReadPropertySet(storage.Get(), stat.fmtid, set.PropArray);
    if (FAILED(hr)) {
      if (result == S_OK) result = hr;
      continue;
    }
    Summary.push_back(std::move(set));
  }
  return result;
}

HRESULT WriteFileSummary(const std::wstring& FileName, const TFileSummary& Summary) {
  if (Summary.empty()) return S_OK;
  TComPtr<IPropertySetStorage> storage;
  HRESULT hr = OpenPropertySetStorage(FileName, FilePropUtilsDetail::kWriteMode, storage);
  if (FAILED(hr)) return hr;
  HRESULT result = S_OK;
  for (const TFilePropertySet& set : Summary) {
    hr = WritePropertySet(storage.Get(), set);
    if (FAILED(hr) && result == S_OK) result = hr;
  }
  return result;
}
