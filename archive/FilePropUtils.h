#pragma once
// The property sets of a file (its document summary and the other sets
// stored with it), read from a source file and written to its copy through
// COM structured storage. Results are 0 or a COM result code.
//
// The operations do not start COM themselves: the calling thread has it.
#include <windows.h>
#include <objbase.h>

#include <cstdint>
#include <string>
#include <vector>

// A property value that owns what it holds (strings, blobs, vectors,
// interface pointers) and releases it with itself. It moves and is never
// copied: the copy thread hands one summary from the read to the write.
class TPropVariant {
public:
  TPropVariant() { PropVariantInit(&FValue); }
  ~TPropVariant() { Clear(); }
  TPropVariant(TPropVariant&& Other) noexcept : FValue(Other.FValue) { PropVariantInit(&Other.FValue); }
  TPropVariant& operator=(TPropVariant&& Other) noexcept;
  TPropVariant(const TPropVariant&) = delete;
  TPropVariant& operator=(const TPropVariant&) = delete;

  const PROPVARIANT& Get() const { return FValue; }
  // Empties the value and hands its address to a call that fills it.
  PROPVARIANT* Receive() {
    Clear();
    return &FValue;
  }
  void Clear();  // VT_EMPTY, what it held released

private:
  PROPVARIANT FValue;
};

struct TFileProperty {
  uint32_t PropId = 0;
  TPropVariant PropVariant;  // as the property storage returned it
};
using TFilePropertyArray = std::vector<TFileProperty>;

struct TFilePropertySet {
  GUID FormatId{};
  TFilePropertyArray PropArray;
};

// All property sets of one file in the order the file's storage enumerates
// them, each with its properties in enumeration order.
using TFileSummary = std::vector<TFilePropertySet>;

// Empties Summary and reads every property set of the file into it. A set
// that cannot be opened or enumerated is left out, a value that cannot be
// read is kept empty (VT_EMPTY). The result is 0 when everything was read,
// else the first failure (the open of the file's storage, its enumeration, or
// a set left out); the sets that could be read are in Summary all the same.
HRESULT ReadFileSummary(const std::wstring& FileName, TFileSummary& Summary);

// Writes the property sets of Summary into the file, opening or creating
// each set, and commits each. An empty summary does nothing and gives 0
// without opening the file. A set that cannot be opened, created, written or
// committed does not stop the others; the result is 0 or the first failure.
HRESULT WriteFileSummary(const std::wstring& FileName, const TFileSummary& Summary);

namespace FilePropUtilsDetail {
using TStgOpenStorageEx = HRESULT(WINAPI*)(const WCHAR* Name, DWORD Mode, DWORD Format, DWORD Attrs,
                                           STGOPTIONS* Options, PSECURITY_DESCRIPTOR SD, REFIID Riid,
                                           void** Object);
using TStgOpenStorage = HRESULT(WINAPI*)(const WCHAR* Name, IStorage* Priority, DWORD Mode, SNB Exclude,
                                         DWORD Reserved, IStorage** Storage);

// How a file's property-set storage is opened: with StgOpenStorageEx where
// the system has it (Windows 2000 or later), else with StgOpenStorage and the
// storage's property-set interface. Tests put a double in place to reach the
// fallback or to hand over a storage of their own.
class IStorageCalls {
public:
  virtual ~IStorageCalls() = default;
  virtual bool HasOpenStorageEx() = 0;
  virtual HRESULT OpenStorageEx(const WCHAR* Name, DWORD Mode, DWORD Format, DWORD Attrs, STGOPTIONS* Options,
                                PSECURITY_DESCRIPTOR SD, REFIID Riid, void** Object) = 0;
  virtual HRESULT OpenStorage(const WCHAR* Name, IStorage* Priority, DWORD Mode, SNB Exclude, DWORD Reserved,
                              IStorage** Storage) = 0;
};
// The calls in use: the system's, unless a test put a double in their place.
IStorageCalls& StorageCalls();
// Puts Calls in place (nullptr: the system's again) and returns the ones that were.
IStorageCalls* SetStorageCalls(IStorageCalls* Calls);

// Open modes and the storage format of both operations.
constexpr DWORD kReadStorageMode = STGM_READ | STGM_SHARE_DENY_WRITE;      // 0x20
constexpr DWORD kReadSetMode = STGM_READ | STGM_SHARE_EXCLUSIVE;           // 0x10
constexpr DWORD kWriteMode = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;        // 0x12
constexpr DWORD kCreateSetMode = STGM_CREATE | kWriteMode;                 // 0x1012
// Reading and writing both let the system choose the implementation: the
// sets inside a compound file for a compound file, the NTFS property sets for
// any other file, so a set is written back where it was read from.
// STGFMT_FILE, documented only for files that are not compound files, would
// miss or refuse the sets of every compound document.
constexpr DWORD kStorageFormat = STGFMT_ANY;
}  // namespace FilePropUtilsDetail
