#include "archive/FilePropUtils.h"

#include <utility>

#include "foundation/WinApiUtils.h"
#include "platform/Handles.h"
#include "platform/Replaceable.h"

namespace {

using FilePropUtilsDetail::IStorageCalls;
using FilePropUtilsDetail::TStgOpenStorageEx;

// The system's storage calls. StgOpenStorageEx is bound on first use from a
// separately loaded ole32.dll, which then stays loaded.
class TSystemStorageCalls : public IStorageCalls {
public:
  bool HasOpenStorageEx() override { return OpenStorageExEntry() != nullptr; }
  HRESULT OpenStorageEx(const WCHAR* Name, DWORD Mode, DWORD Format, DWORD Attrs, STGOPTIONS* Options,
                        PSECURITY_DESCRIPTOR SD, REFIID Riid, void** Object) override {
    const TStgOpenStorageEx open = OpenStorageExEntry();
    if (!open) return E_NOTIMPL;
    return open(Name, Mode, Format, Attrs, Options, SD, Riid, Object);
  }
  HRESULT OpenStorage(const WCHAR* Name, IStorage* Priority, DWORD Mode, SNB Exclude, DWORD Reserved,
                      IStorage** Storage) override {
    return StgOpenStorage(Name, Priority, Mode, Exclude, Reserved, Storage);
  }

private:
  // Null before Windows 2000 and where ole32.dll lacks the function.
  static TStgOpenStorageEx OpenStorageExEntry() {
    static const TStgOpenStorageEx entry = []() -> TStgOpenStorageEx {
      if (!IsWin2000OrLater()) return nullptr;
      const HMODULE ole32 = LoadLibrarySafe(L"ole32.dll", SEM_NOOPENFILEERRORBOX);
      if (!ole32) return nullptr;
      const auto found =
          reinterpret_cast<TStgOpenStorageEx>(reinterpret_cast<void*>(GetProcAddress(ole32, "StgOpenStorageEx")));
      if (!found) FreeLibrary(ole32);
      return found;
    }();
    return entry;
  }
};

TSystemStorageCalls GSystemStorageCalls;
TReplaceable<IStorageCalls> GStorageCalls(GSystemStorageCalls);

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
  IStorageCalls& calls = GStorageCalls.Get();
  if (calls.HasOpenStorageEx()) {
    TComPtr<IUnknown> object;
    HRESULT hr = calls.OpenStorageEx(FileName.c_str(), Mode, FilePropUtilsDetail::kStorageFormat, 0, nullptr,
                                     nullptr, IID_IPropertySetStorage, reinterpret_cast<void**>(&object));
    if (FAILED(hr = Delivered(hr, bool(object)))) return hr;
    // Wine hands back its IStorage whatever interface was asked for; asking
    // the object once more gives the property-set interface everywhere.
    hr = object.As(Storage);
    return Delivered(hr, bool(Storage));
  }
  TComPtr<IStorage> storage;
  HRESULT hr = calls.OpenStorage(FileName.c_str(), nullptr, Mode, nullptr, 0, &storage);
  if (FAILED(hr = Delivered(hr, bool(storage)))) return hr;
  hr = storage.As(Storage);
  return Delivered(hr, bool(Storage));
}

// The values of one set, in enumeration order; a value that cannot be read
// stays empty. A failure to open or enumerate the set is the result.
HRESULT ReadPropertySet(IPropertySetStorage* Storage, const FMTID& FormatId, TFilePropertyArray& Props) {
  TComPtr<IPropertyStorage> set;
  HRESULT hr = Storage->Open(FormatId, FilePropUtilsDetail::kReadSetMode, &set);
  if (FAILED(hr = Delivered(hr, bool(set)))) return hr;
  TComPtr<IEnumSTATPROPSTG> props;
  hr = set->Enum(&props);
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
  HRESULT hr = Storage->Open(Set.FormatId, FilePropUtilsDetail::kWriteMode, &props);
  if (FAILED(Delivered(hr, bool(props)))) {
    hr = Storage->Create(Set.FormatId, &Set.FormatId, PROPSETFLAG_DEFAULT, FilePropUtilsDetail::kCreateSetMode,
                         &props);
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

IStorageCalls& StorageCalls() { return GStorageCalls.Get(); }

IStorageCalls* SetStorageCalls(IStorageCalls* Calls) { return GStorageCalls.Replace(Calls); }

}  // namespace FilePropUtilsDetail

HRESULT ReadFileSummary(const std::wstring& FileName, TFileSummary& Summary) {
  Summary.clear();
  TComPtr<IPropertySetStorage> storage;
  HRESULT hr = OpenPropertySetStorage(FileName, FilePropUtilsDetail::kReadStorageMode, storage);
  if (FAILED(hr)) return hr;
  TComPtr<IEnumSTATPROPSETSTG> sets;
  hr = storage->Enum(&sets);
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
