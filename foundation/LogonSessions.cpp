/*
 * Answers which logon type a user's session has by loading secur32.dll for each question, listing
 * the LSA's logon sessions and reading each session's data until one matches the user. The library
 * is reached through a replaceable ILogonSessionLibrary whose system form binds the three LSA
 * calls. Every buffer the LSA returns is held by a TLsaBuffer and given back through the same API
 * object, so that object must outlive the buffers.
 */
#include "foundation/LogonSessions.h"

#include "foundation/WinApiUtils.h"
#include "platform/Handles.h"
#include "platform/Replaceable.h"

namespace {

class TSecur32 : public ILogonSessionApi {
public:
  using TEnumerate = NTSTATUS(NTAPI*)(PULONG, PLUID*);
  using TGetData = NTSTATUS(NTAPI*)(PLUID, PSECURITY_LOGON_SESSION_DATA*);
  using TFree = NTSTATUS(NTAPI*)(PVOID);

  explicit TSecur32(HMODULE Module)
      : FModule(Module),
        FEnumerate(BindEntry<TEnumerate>(Module, "LsaEnumerateLogonSessions")),
        FGetData(BindEntry<TGetData>(Module, "LsaGetLogonSessionData")),
        FFree(BindEntry<TFree>(Module, "LsaFreeReturnBuffer")) {}

  bool Complete() const { return FEnumerate && FGetData && FFree; }
  NTSTATUS EnumerateLogonSessions(ULONG& Count, PLUID& List) override { return FEnumerate(&Count, &List); }
  NTSTATUS GetLogonSessionData(LUID& Session, PSECURITY_LOGON_SESSION_DATA& Data) override {
    return FGetData(&Session, &Data);
  }
  NTSTATUS FreeReturnBuffer(void* Buffer) override { return FFree(Buffer); }

private:
  // Held by the object together with the bound entry points, so the module goes with the object
  // whose calls point into it.
  TModule FModule;
  TEnumerate FEnumerate;
  TGetData FGetData;
  TFree FFree;
};

class TSystemLogonSessionLibrary : public ILogonSessionLibrary {
public:
  std::unique_ptr<ILogonSessionApi> Load() override {
    HMODULE module = LoadLibrarySafe(L"secur32.dll");
    if (!module) return nullptr;
    auto api = std::make_unique<TSecur32>(module);
    // An incomplete API is destroyed here, module included, and the caller gets the same null as
    // for a missing DLL.
    if (!api->Complete()) return nullptr;
    return api;
  }
};

TSystemLogonSessionLibrary GSystemLogonSessionLibrary;
TReplaceable<ILogonSessionLibrary> GLogonSessionLibrary(GSystemLogonSessionLibrary);

// A buffer the LSA returned, given back to it with the owner.
template <typename T>
class TLsaBuffer {
public:
  explicit TLsaBuffer(ILogonSessionApi& Api) : FApi(Api) {}
  ~TLsaBuffer() {
    if (FBuffer) FApi.FreeReturnBuffer(FBuffer);
  }
  TLsaBuffer(const TLsaBuffer&) = delete;
  TLsaBuffer& operator=(const TLsaBuffer&) = delete;
  // Returns the pointer itself so an LSA call writes the buffer it allocates straight into the
  // owner.
  T*& Place() { return FBuffer; }
  T* Get() const { return FBuffer; }

private:
  ILogonSessionApi& FApi;
  T* FBuffer = nullptr;
};

bool SameUserName(const LSA_UNICODE_STRING& Name, const std::wstring& UserName) {
  // Length counts bytes, not characters, and the buffer need not end in a zero: a Length of 10 is
  // 5 characters.
  const int length = Name.Length / sizeof(wchar_t);
  return Name.Buffer && CompareStringOrdinal(Name.Buffer, length, UserName.c_str(), static_cast<int>(UserName.size()),
                                             TRUE) == CSTR_EQUAL;
}

}  // namespace

ILogonSessionLibrary* SetLogonSessionLibrary(ILogonSessionLibrary* Library) {
  return GLogonSessionLibrary.Replace(Library);
}

ULONG GetLogonSessionType(const std::wstring& UserName) {
  const std::unique_ptr<ILogonSessionApi> api = GLogonSessionLibrary.Get().Load();
  if (!api) return 0;
  ULONG count = 0;
  // Declared after api so it is destroyed first, while the API it frees through is still alive.
  TLsaBuffer<LUID> sessions(*api);
  const NTSTATUS status = api->EnumerateLogonSessions(count, sessions.Place());
  if (status != 0) {
    SetLastError(LsaNtStatusToWinError(status));
    return 0;
  }
  for (ULONG i = 0; i < count && sessions.Get(); ++i) {
    TLsaBuffer<SECURITY_LOGON_SESSION_DATA> data(*api);
    // A session whose data cannot be read is skipped. Each data buffer is freed at the end of its
    // pass, and also after the return below has copied LogonType.
    if (api->GetLogonSessionData(sessions.Get()[i], data.Place()) != 0 || !data.Get()) continue;
    if (SameUserName(data.Get()->UserName, UserName) && data.Get()->LogonType != 0) return data.Get()->LogonType;
  }
  return 0;
}

// A result of 0, meaning no session was found, never equals Batch.
bool IsBatchLogon(const std::wstring& UserName) { return GetLogonSessionType(UserName) == Batch; }
