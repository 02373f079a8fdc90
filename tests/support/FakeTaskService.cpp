/*
 * Keeps an in-memory imitation of the Task Scheduler COM object model so that tests can drive
 * scheduling code and then inspect what it did. Every COM object derives from TObject and shares
 * one TStore. Before a method does its work, it calls the store's Enter, which logs the call with
 * its arguments and returns any failure a test set with Fail. The store holds a folder tree under
 * Root whose folders, tasks and definitions are shared_ptr data that the COM wrappers read and
 * write in place; get_Definition hands out a clone, so edits reach a task only through
 * RegisterTaskDefinition. TService must be connected before GetFolder or NewTask succeed.
 * TFakeTaskService owns the store and exposes the call log, lookups, accounts and live-object
 * count, while TFakeTaskSchedSystem answers system queries with values a test sets.
 */
#include "tests/support/FakeTaskService.h"

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <regex>

// COM objects are released, never deleted through an interface.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace fake {

namespace {

// Number of fake COM objects alive. Each TObject constructor raises it and each destructor lowers
// it, so LiveObjects lets a test see that every reference handed out was released again.
std::atomic<long> GLiveObjects{0};

// Win32 errors wrapped with HRESULT_FROM_WIN32, so callers can compare them against the same
// macro. The service and folder methods below return them for a missing connection, a missing file
// or path, a duplicate, a bad name or a non-empty folder.
constexpr HRESULT kNotConnected = HRESULT_FROM_WIN32(ERROR_ONLY_IF_CONNECTED);
constexpr HRESULT kNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
constexpr HRESULT kPathNotFound = HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND);
constexpr HRESULT kAlreadyExists = HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS);
constexpr HRESULT kInvalidName = HRESULT_FROM_WIN32(ERROR_INVALID_NAME);
constexpr HRESULT kNotEmpty = HRESULT_FROM_WIN32(ERROR_DIR_NOT_EMPTY);
// CheckAccount tells these two apart: kNoneMapped for an account the store does not know,
// kLogonFailure for a known account given the wrong password.
constexpr HRESULT kLogonFailure = HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE);  // 1326
constexpr HRESULT kNoneMapped = HRESULT_FROM_WIN32(ERROR_NONE_MAPPED);      // 1332
// Scheduler codes written as raw values. Check returns kInvalidValue for a value out of shape or
// out of bounds and kMissingNode for a part the definition lacks; Start returns kStartOnDemand
// when the definition forbids starting on demand.
constexpr HRESULT kInvalidValue = static_cast<HRESULT>(0x80041318);         // SCHED_E_INVALIDVALUE
constexpr HRESULT kMissingNode = static_cast<HRESULT>(0x80041319);          // SCHED_E_MISSINGNODE
constexpr HRESULT kStartOnDemand = static_cast<HRESULT>(0x80041328);        // SCHED_E_START_ON_DEMAND

// Folds each wide character on its own with towlower. Every name comparison in this file goes
// through it.
std::wstring Lower(std::wstring_view Text) {
  std::wstring result(Text);
  for (auto& c : result) c = static_cast<wchar_t>(std::towlower(c));
  return result;
}

// Folder and task names compare without regard to case, so looking up "backup" finds a task stored
// as "Backup".
bool SameName(std::wstring_view A, std::wstring_view B) { return Lower(A) == Lower(B); }

// A null BSTR reads as empty. The length comes from SysStringLen, so embedded nulls are kept
// rather than ending the text.
std::wstring Text(BSTR Value) { return Value ? std::wstring(Value, SysStringLen(Value)) : std::wstring(); }

// Log entries pair a VARTYPE tag with text; for example, Arg(LONG 5) logs {VT_I4, "5"}. ArgBool
// has its own name because VARIANT_BOOL is a plain short, and an overload on it would also catch
// every other short.
TLoggedArg Arg(BSTR Value) { return {VT_BSTR, Text(Value)}; }
TLoggedArg Arg(LONG Value) { return {VT_I4, std::to_wstring(Value)}; }
TLoggedArg ArgBool(VARIANT_BOOL Value) { return {VT_BOOL, Value ? L"true" : L"false"}; }

// Keeps the argument's own vt and adds its text form by converting a copy to a BSTR. VT_EMPTY,
// VT_NULL or a type that cannot convert logs with empty text; for example, a VT_I4 of 7 logs
// {VT_I4, "7"}.
TLoggedArg Arg(const VARIANT& Value) {
  TLoggedArg arg{Value.vt, L""};
  VARIANT text;
  VariantInit(&text);
  if (Value.vt != VT_EMPTY && Value.vt != VT_NULL &&
      SUCCEEDED(VariantChangeType(&text, const_cast<VARIANT*>(&Value), 0, VT_BSTR))) {
    arg.Value = Text(text.bstrVal);
    // Frees the BSTR that the conversion allocated. This happens only on success, because a failed
    // conversion leaves text empty.
    VariantClear(&text);
  }
  return arg;
}

// The 1-based position a VARIANT index holds, or 0 when it holds none.
LONG IndexOf(const VARIANT& Index) {
  switch (Index.vt) {
    case VT_I4: return Index.lVal;
    case VT_I2: return Index.iVal;
    case VT_INT: return Index.intVal;
    default: return 0;
  }
}

// The optional VARIANT parameters (server, user, domain, password, sddl) must be absent or a
// string; callers answer any other type with E_INVALIDARG.
bool IsTextOrNothing(const VARIANT& Value) {
  return Value.vt == VT_EMPTY || Value.vt == VT_NULL || Value.vt == VT_BSTR;
}

// Any type other than a string reads as empty, so an absent user or password counts as "none
// given".
std::wstring TextOf(const VARIANT& Value) { return Value.vt == VT_BSTR ? Text(Value.bstrVal) : std::wstring(); }

// Copies Value into a new BSTR of exactly its length, and the caller must free it. A null target
// gives E_POINTER; an empty Value gives an allocated empty BSTR rather than null.
HRESULT Out(BSTR* Target, const std::wstring& Value) {
  if (!Target) return E_POINTER;
  *Target = SysAllocStringLen(Value.data(), static_cast<UINT>(Value.size()));
  return *Target ? S_OK : E_OUTOFMEMORY;
}

// A name of a folder or task: no control characters and none of <>:"/|?*.
bool ValidName(std::wstring_view Name) {
  // An empty name is never valid, so a path ending in a backslash fails wherever ValidName is
  // checked.
  if (Name.empty()) return false;
  // c < 32 catches the control characters 0 to 31; the string lists the punctuation that may not
  // appear.
  return std::none_of(Name.begin(), Name.end(), [](wchar_t c) {
    return c < 32 || std::wstring_view(L"<>:\"/|?*").find(c) != std::wstring_view::npos;
  });
}

// A task's name as RegisterTaskDefinition takes it: a valid name that
// neither begins nor ends with a blank.
bool ValidTaskName(std::wstring_view Name) { return ValidName(Name) && Name.front() != L' ' && Name.back() != L' '; }

// "." (the current folder) and ".." (the parent) are no part of a task's
// path.
bool HasDotPart(std::wstring_view Path) {
  // The loop runs while start <= size, so the part after the last backslash is also visited. For
  // example, "a\..\b" yields "a", "..", "b" and returns true, while "a.b" or "..x" pass.
  size_t start = 0;
  while (start <= Path.size()) {
    size_t end = Path.find(L'\\', start);
    if (end == std::wstring_view::npos) end = Path.size();
    const std::wstring_view part = Path.substr(start, end - start);
    if (part == L"." || part == L"..") return true;
    start = end + 1;
  }
  return false;
}

// ISO 8601 durations as the service reads them: P, then nY nM nW nD, then T
// with nH nM nS (fractions allowed); the empty text means "not set".
bool ValidDuration(const std::wstring& Text) {
  // The lookahead after P demands a digit or T plus a digit, so a bare "P" or "PT" fails; the
  // lookahead after T demands a digit, so "P1DT" fails. "PT5M" and "P1DT2H" match, and icase
  // admits "pt5m". The pattern is static so it compiles once.
  static const std::wregex pattern(
      LR"(P(?=\d|T\d)(\d+(\.\d+)?Y)?(\d+(\.\d+)?M)?(\d+(\.\d+)?W)?(\d+(\.\d+)?D)?(T(?=\d)(\d+(\.\d+)?H)?(\d+(\.\d+)?M)?(\d+(\.\d+)?S)?)?)",
      std::regex::icase);
  // regex_match must cover the whole text, so trailing characters such as "PT5M " fail.
  return Text.empty() || std::regex_match(Text, pattern);
}

// The length of a valid duration in seconds, for the documented bounds; a
// month counts as 31 days and a year as 366, their longest, so that a value
// that may exceed a bound does.
double DurationSeconds(const std::wstring& Text) {
  // Picks out each number-and-unit pair in order. A pair's position against the first T decides
  // whether M means months or minutes. For example, "P1MT1M" has T at index 3 and pairs at 1 and
  // 4, giving 31*86400 + 60 = 2678460 seconds.
  static const std::wregex part(LR"((\d+(?:\.\d+)?)([YMWDHS]))", std::regex::icase);
  const size_t timePart = Text.find_first_of(L"Tt");
  double seconds = 0;
  for (auto it = std::wsregex_iterator(Text.begin(), Text.end(), part); it != std::wsregex_iterator(); ++it) {
    // "After T" compares the match's start, which is its first digit. This works because the text
    // was already checked by ValidDuration, where only P precedes the date part.
    const bool inTime = timePart != std::wstring::npos && static_cast<size_t>(it->position()) > timePart;
    // Fractions count in full; "PT1.5H" adds 5400.
    const double n = std::stod((*it)[1].str());
    switch (std::towupper((*it)[2].str()[0])) {
      case L'Y': seconds += n * 366 * 86400; break;
      case L'M': seconds += inTime ? n * 60 : n * 31 * 86400; break;
      case L'W': seconds += n * 7 * 86400; break;
      case L'D': seconds += n * 86400; break;
      case L'H': seconds += n * 3600; break;
      // The only unit left after the cases above is S, taken as plain seconds.
      default: seconds += n; break;
    }
  }
  return seconds;
}

// Accepts date T time with two-digit fields, an optional fraction of seconds and an optional Z or
// ±hh:mm offset. Only the number of digits is checked, not their range. The pattern is
// case-sensitive, so a lower-case t or z fails; empty means not set.
bool ValidBoundary(const std::wstring& Text) {
  static const std::wregex pattern(LR"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})?)");
  return Text.empty() || std::regex_match(Text, pattern);
}

// Compares the lower-cased user with the lower-case table of names and SID strings, so spelling
// and case vary freely but an empty user never matches.
bool IsServiceAccount(const std::wstring& User) {
  static const wchar_t* const names[] = {L"system",
                                         L"nt authority\\system",
                                         L"local service",
                                         L"network service",
                                         L"nt authority\\localservice",
                                         L"nt authority\\local service",
                                         L"nt authority\\networkservice",
                                         L"nt authority\\network service",
                                         L"s-1-5-18",
                                         L"s-1-5-19",
                                         L"s-1-5-20"};
  return std::any_of(std::begin(names), std::end(names), [&](const wchar_t* n) { return Lower(User) == n; });
}

// The interface name under which a trigger's kind-specific members are logged. Types with no case
// here, such as a session-state-change trigger, fall back to "ITrigger".
std::wstring KindInterface(TASK_TRIGGER_TYPE2 Type) {
  switch (static_cast<int>(Type)) {
    case TASK_TRIGGER_EVENT: return L"IEventTrigger";
    case TASK_TRIGGER_TIME: return L"ITimeTrigger";
    case TASK_TRIGGER_DAILY: return L"IDailyTrigger";
    case TASK_TRIGGER_WEEKLY: return L"IWeeklyTrigger";
    case TASK_TRIGGER_MONTHLY: return L"IMonthlyTrigger";
    case TASK_TRIGGER_MONTHLYDOW: return L"IMonthlyDOWTrigger";
    case TASK_TRIGGER_IDLE: return L"IIdleTrigger";
    case TASK_TRIGGER_BOOT: return L"IBootTrigger";
    case TASK_TRIGGER_LOGON: return L"ILogonTrigger";
    default: return L"ITrigger";
  }
}

}  // namespace

// The make_shared copy alone would still share every trigger and action through their pointers.
// Each is therefore replaced by a copy of its own, so editing a trigger or action of the clone
// leaves the original's as it was.
std::shared_ptr<TDefinitionData> TDefinitionData::Clone() const {
  auto copy = std::make_shared<TDefinitionData>(*this);
  for (auto& trigger : copy->Triggers) trigger = std::make_shared<TTriggerData>(*trigger);
  for (auto& action : copy->Actions) action = std::make_shared<TActionData>(*action);
  return copy;
}

// The state that every object made from one TFakeTaskService shares: the call log, injected
// failures, known accounts, the folder tree and the XML snapshots.
struct TStore {
  // Nth == 0 fails every call of the method; otherwise only the Nth call (1-based) since Fail was
  // set fails. Count tracks calls per method.
  struct TFailure {
    HRESULT Result;
    int Nth;
    int Count = 0;
  };

  // Calls in the order they were made, including calls that then failed or were rejected.
  std::vector<TCall> Calls;
  // Keyed by the full logged name, such as "ITaskFolder.GetTask", so a failure set under a kind
  // interface's name affects only triggers of that kind.
  std::map<std::wstring, TFailure> Failures;
  // The lookup ignores case, but the password comparison in CheckAccount does not.
  std::map<std::wstring, std::wstring> Accounts;  // lower-case user -> password
  // The root folder's name and path are both a single backslash, which ChildPath relies on.
  std::shared_ptr<TFolderData> Root = std::make_shared<TFolderData>(TFolderData{L"\\", L"\\", {}, {}});
  // Definitions handed out as XML, by their serial.
  std::map<int, std::shared_ptr<TDefinitionData>> XmlSnapshots;
  // Starts at 1 and only grows, so every get_XmlText gets a fresh serial and no snapshot is
  // overwritten.
  int NextSerial = 1;

  // Logs the call and answers an injected failure, or S_OK.
  HRESULT Enter(std::wstring Method, std::vector<TLoggedArg> Args = {}) {
    // The call is logged before the failure check, so a failed call still shows in Calls.
    Calls.push_back({Method, std::move(Args)});
    auto found = Failures.find(Method);
    if (found == Failures.end()) return S_OK;
    TFailure& failure = found->second;
    ++failure.Count;
    // With Nth == 2, the first call returns S_OK, the second returns Result and the third returns
    // S_OK again; Count keeps rising past Nth.
    return failure.Nth == 0 || failure.Count == failure.Nth ? failure.Result : S_OK;
  }

  // The folder at Path, absolute or relative to From; null when missing.
  std::shared_ptr<TFolderData> Resolve(const std::shared_ptr<TFolderData>& From, std::wstring_view Path) const {
    // A leading backslash starts the walk at Root; otherwise it starts at From. An empty path
    // therefore returns From itself.
    std::shared_ptr<TFolderData> folder = !Path.empty() && Path[0] == L'\\' ? Root : From;
    size_t start = 0;
    while (start <= Path.size()) {
      size_t end = Path.find(L'\\', start);
      if (end == std::wstring_view::npos) end = Path.size();
      const std::wstring_view part = Path.substr(start, end - start);
      // Empty parts from a leading, doubled or trailing backslash are skipped. "." and ".." get no
      // special meaning and are looked up as ordinary folder names.
      if (!part.empty()) {
        // The first subfolder whose name matches without regard to case is taken; "\A\B" walks
        // Root, then A, then B.
        auto next = std::find_if(folder->Folders.begin(), folder->Folders.end(),
                                 [&](const auto& f) { return SameName(f->Name, part); });
        if (next == folder->Folders.end()) return nullptr;
        folder = *next;
      }
      start = end + 1;
    }
    return folder;
  }

  // Splits Path into its folder (resolved from From) and its last name.
  std::shared_ptr<TFolderData> Parent(const std::shared_ptr<TFolderData>& From, std::wstring_view Path,
                                      std::wstring& Name) const {
    // Without a backslash the whole path is the name and From is the folder. "\T" gives Root and
    // "T". "A\B\T" resolves "A\B" from From (or from Root when it starts with a backslash) and
    // gives "T". A trailing backslash gives an empty name.
    const size_t slash = Path.rfind(L'\\');
    if (slash == std::wstring_view::npos) {
      Name = Path;
      return From;
    }
    Name = Path.substr(slash + 1);
    // When slash is 0 the folder part is just the backslash, which Resolve turns into Root.
    return Resolve(slash == 0 ? Root : From, Path.substr(0, slash == 0 ? 1 : slash));
  }

  static std::wstring ChildPath(const TFolderData& Folder, const std::wstring& Name) {
    // Avoids a doubled backslash under the root: "\" with "A" gives "\A", while "\A" with "B"
    // gives "\A\B".
    return Folder.Path == L"\\" ? L"\\" + Name : Folder.Path + L"\\" + Name;
  }
};

namespace {

// The parts every object shares: reference count, the live-object count,
// IDispatch without type information, and the store.
template <typename... TInterfaces>
class TObject : public TInterfaces... {
public:
  // All objects of one fake hold the same store, so every wrapper sees one tree and writes to one
  // log.
  explicit TObject(std::shared_ptr<TStore> Store) : FStore(std::move(Store)) { ++GLiveObjects; }
  // The destructor is virtual so that Release's delete this destroys the whole derived object and
  // lowers the live count.
  virtual ~TObject() { --GLiveObjects; }

  // FRefs starts at 1, so an object just made with new already holds the one reference that the
  // creating method hands out. That is why those methods store new objects in out-pointers without
  // an AddRef.
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FRefs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The decremented count is kept in a local because the members are gone once delete this has
    // run.
    const ULONG refs = --FRefs;
    if (refs == 0) delete this;
    return refs;
  }
  // Reports no type information. Together with the E_NOTIMPL stubs below, only calls through the
  // vtable work, and late-bound IDispatch calls fail.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) override {
    if (!Count) return E_POINTER;
    *Count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

protected:
  // Hands out one reference to Interface.
  template <typename TInterface>
  HRESULT Give(TInterface* Interface, void** Target) {
    *Target = TComPtr<TInterface>::Borrow(Interface).Detach();
    return S_OK;
  }

  // Enter runs first, so an injected failure is returned before the output is touched. The BSTR
  // then comes from Out, which gives E_POINTER for a null target.
  HRESULT GetText(const wchar_t* Method, const std::wstring& Field, BSTR* Value) {
    if (HRESULT hr = FStore->Enter(Method)) return hr;
    return Out(Value, Field);
  }
  // Logs the new value, then stores it. An injected failure leaves the field unchanged, and a null
  // BSTR stores empty text.
  HRESULT PutText(const wchar_t* Method, std::wstring& Field, BSTR Value) {
    if (HRESULT hr = FStore->Enter(Method, {Arg(Value)})) return hr;
    Field = Text(Value);
    return S_OK;
  }
  // Hands out VARIANT_TRUE (-1) rather than 1, as VARIANT_BOOL requires.
  HRESULT GetBool(const wchar_t* Method, bool Field, VARIANT_BOOL* Value) {
    if (HRESULT hr = FStore->Enter(Method)) return hr;
    if (!Value) return E_POINTER;
    *Value = Field ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  // Any non-zero value counts as true, so a caller passing 1 sets the field just as VARIANT_TRUE
  // does.
  HRESULT PutBool(const wchar_t* Method, bool& Field, VARIANT_BOOL Value) {
    if (HRESULT hr = FStore->Enter(Method, {ArgBool(Value)})) return hr;
    Field = Value != VARIANT_FALSE;
    return S_OK;
  }
  // Field is taken by value, so callers can pass a value worked out on the spot, such as a
  // collection's size.
  template <typename T>
  HRESULT GetNumber(const wchar_t* Method, T Field, T* Value) {
    if (HRESULT hr = FStore->Enter(Method)) return hr;
    if (!Value) return E_POINTER;
    *Value = Field;
    return S_OK;
  }
  // The value is logged through long long, so enums and shorts print as plain numbers. Type sets
  // the log tag; for example, put_DaysOfWeek(3) logs {VT_I2, "3"}.
  template <typename T>
  HRESULT PutNumber(const wchar_t* Method, T& Field, T Value, VARTYPE Type = VT_I4) {
    if (HRESULT hr = FStore->Enter(Method, {{Type, std::to_wstring(static_cast<long long>(Value))}})) return hr;
    Field = Value;
    return S_OK;
  }

  // Protected so that derived objects can call Enter and reach the folder tree and snapshots.
  std::shared_ptr<TStore> FStore;

private:
  // Starts at 1; see AddRef.
  std::atomic<ULONG> FRefs{1};
};

// Expands into a get_ and put_ pair for the property. L"" #Iface ".get_" #Name joins into one wide
// literal such as L"IRegistrationInfo.get_Description", the key that both the log and Fail use.
// Field is evaluated inside the member, so an expression like D->Description works.
#define FAKE_TEXT(Iface, Name, Field)                          \
  HRESULT STDMETHODCALLTYPE get_##Name(BSTR* Value) override { \
    return GetText(L"" #Iface ".get_" #Name, Field, Value);    \
  }                                                            \
  HRESULT STDMETHODCALLTYPE put_##Name(BSTR Value) override { return PutText(L"" #Iface ".put_" #Name, Field, Value); }

// The same pair for a VARIANT_BOOL property backed by a bool field.
#define FAKE_BOOL(Iface, Name, Field)                                  \
  HRESULT STDMETHODCALLTYPE get_##Name(VARIANT_BOOL* Value) override { \
    return GetBool(L"" #Iface ".get_" #Name, Field, Value);            \
  }                                                                    \
  HRESULT STDMETHODCALLTYPE put_##Name(VARIANT_BOOL Value) override {  \
    return PutBool(L"" #Iface ".put_" #Name, Field, Value);            \
  }

// The same pair for an integer or enum property; VarType is the tag its put_ logs.
#define FAKE_NUMBER(Iface, Name, Type, Field, VarType)                       \
  HRESULT STDMETHODCALLTYPE get_##Name(Type* Value) override {               \
    return GetNumber<Type>(L"" #Iface ".get_" #Name, Field, Value);          \
  }                                                                          \
  HRESULT STDMETHODCALLTYPE put_##Name(Type Value) override {                \
    return PutNumber<Type>(L"" #Iface ".put_" #Name, Field, Value, VarType); \
  }

// A single-interface object: QueryInterface answers IUnknown, IDispatch and TInterface.
template <typename TInterface>
class TSimple : public TObject<TInterface> {
public:
  using TObject<TInterface>::TObject;
  // Only IUnknown, IDispatch and the one interface are answered. The target is cleared first so
  // that a refused call leaves null behind.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Target) override {
    if (!Target) return E_POINTER;
    *Target = nullptr;
    if (Iid == IID_IUnknown || Iid == IID_IDispatch || Iid == __uuidof(TInterface))
      return this->Give(static_cast<TInterface*>(this), Target);
    return E_NOINTERFACE;
  }
};

// ---- Definition parts ------------------------------------------------------------

class TRegistrationInfo : public TSimple<IRegistrationInfo> {
public:
  // Each part of a definition holds the same TDefinitionData as its TDefinition. A value set
  // through any part is therefore seen through every other part and by RegisterTaskDefinition.
  TRegistrationInfo(std::shared_ptr<TStore> Store, std::shared_ptr<TDefinitionData> Def)
      : TSimple(std::move(Store)), D(std::move(Def)) {}
  FAKE_TEXT(IRegistrationInfo, Description, D->Description)
  FAKE_TEXT(IRegistrationInfo, Author, D->Author)
  FAKE_TEXT(IRegistrationInfo, Version, D->Version)
  FAKE_TEXT(IRegistrationInfo, Date, D->Date)
  FAKE_TEXT(IRegistrationInfo, Documentation, D->Documentation)
  FAKE_TEXT(IRegistrationInfo, URI, D->URI)
  FAKE_TEXT(IRegistrationInfo, Source, D->Source)
  HRESULT STDMETHODCALLTYPE get_XmlText(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_XmlText(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_SecurityDescriptor(VARIANT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_SecurityDescriptor(VARIANT) override { return E_NOTIMPL; }

private:
  std::shared_ptr<TDefinitionData> D;
};

class TPrincipal : public TSimple<IPrincipal> {
public:
  // RegisterTaskDefinition overwrites the LogonType set here with its own Logon argument, and
  // UserId too when a user is given.
  TPrincipal(std::shared_ptr<TStore> Store, std::shared_ptr<TDefinitionData> Def)
      : TSimple(std::move(Store)), D(std::move(Def)) {}
  FAKE_TEXT(IPrincipal, Id, D->PrincipalId)
  FAKE_TEXT(IPrincipal, DisplayName, D->DisplayName)
  FAKE_TEXT(IPrincipal, UserId, D->UserId)
  FAKE_TEXT(IPrincipal, GroupId, D->GroupId)
  FAKE_NUMBER(IPrincipal, LogonType, TASK_LOGON_TYPE, D->LogonType, VT_I4)
  FAKE_NUMBER(IPrincipal, RunLevel, TASK_RUNLEVEL_TYPE, D->RunLevel, VT_I4)

private:
  std::shared_ptr<TDefinitionData> D;
};

class TIdleSettings : public TSimple<IIdleSettings> {
public:
  // Reads and writes the definition's idle fields directly; there is no separate idle data.
  TIdleSettings(std::shared_ptr<TStore> Store, std::shared_ptr<TDefinitionData> Def)
      : TSimple(std::move(Store)), D(std::move(Def)) {}
  FAKE_TEXT(IIdleSettings, IdleDuration, D->IdleDuration)
  FAKE_TEXT(IIdleSettings, WaitTimeout, D->WaitTimeout)
  FAKE_BOOL(IIdleSettings, StopOnIdleEnd, D->StopOnIdleEnd)
  FAKE_BOOL(IIdleSettings, RestartOnIdle, D->RestartOnIdle)

private:
  std::shared_ptr<TDefinitionData> D;
};

class TTaskSettings : public TSimple<ITaskSettings> {
public:
  // Three of these fields steer other methods: Enabled sets the task's state at registration,
  // AllowDemandStart decides whether Run may start it, and Hidden decides whether GetTasks lists
  // it. Check validates the duration fields.
  TTaskSettings(std::shared_ptr<TStore> Store, std::shared_ptr<TDefinitionData> Def)
      : TSimple(std::move(Store)), D(std::move(Def)) {}
  FAKE_BOOL(ITaskSettings, AllowDemandStart, D->AllowDemandStart)
  FAKE_TEXT(ITaskSettings, RestartInterval, D->RestartInterval)
  FAKE_NUMBER(ITaskSettings, RestartCount, INT, D->RestartCount, VT_I4)
  FAKE_NUMBER(ITaskSettings, MultipleInstances, TASK_INSTANCES_POLICY, D->MultipleInstances, VT_I4)
  FAKE_BOOL(ITaskSettings, StopIfGoingOnBatteries, D->StopIfGoingOnBatteries)
  FAKE_BOOL(ITaskSettings, DisallowStartIfOnBatteries, D->DisallowStartIfOnBatteries)
  FAKE_BOOL(ITaskSettings, AllowHardTerminate, D->AllowHardTerminate)
  FAKE_BOOL(ITaskSettings, StartWhenAvailable, D->StartWhenAvailable)
  FAKE_BOOL(ITaskSettings, RunOnlyIfNetworkAvailable, D->RunOnlyIfNetworkAvailable)
  FAKE_TEXT(ITaskSettings, ExecutionTimeLimit, D->ExecutionTimeLimit)
  FAKE_BOOL(ITaskSettings, Enabled, D->Enabled)
  FAKE_TEXT(ITaskSettings, DeleteExpiredTaskAfter, D->DeleteExpiredTaskAfter)
  FAKE_NUMBER(ITaskSettings, Priority, INT, D->Priority, VT_I4)
  FAKE_NUMBER(ITaskSettings, Compatibility, TASK_COMPATIBILITY, D->Compatibility, VT_I4)
  FAKE_BOOL(ITaskSettings, Hidden, D->Hidden)
  FAKE_BOOL(ITaskSettings, RunOnlyIfIdle, D->RunOnlyIfIdle)
  FAKE_BOOL(ITaskSettings, WakeToRun, D->WakeToRun)
  HRESULT STDMETHODCALLTYPE get_XmlText(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_XmlText(BSTR) override { return E_NOTIMPL; }
  // Each call makes a new idle-settings object over the same definition data, and the caller owns
  // its one reference.
  HRESULT STDMETHODCALLTYPE get_IdleSettings(IIdleSettings** Settings) override {
    if (HRESULT hr = FStore->Enter(L"ITaskSettings.get_IdleSettings")) return hr;
    if (!Settings) return E_POINTER;
    *Settings = new TIdleSettings(FStore, D);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IdleSettings(IIdleSettings*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_NetworkSettings(INetworkSettings**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_NetworkSettings(INetworkSettings*) override { return E_NOTIMPL; }

private:
  std::shared_ptr<TDefinitionData> D;
};

class TRepetition : public TSimple<IRepetitionPattern> {
public:
  // Shares the trigger's data, so an Interval or Duration set here is what Check bounds at
  // registration.
  TRepetition(std::shared_ptr<TStore> Store, std::shared_ptr<TTriggerData> Trigger)
      : TSimple(std::move(Store)), T(std::move(Trigger)) {}
  FAKE_TEXT(IRepetitionPattern, Interval, T->Interval)
  FAKE_TEXT(IRepetitionPattern, Duration, T->Duration)
  FAKE_BOOL(IRepetitionPattern, StopAtDurationEnd, T->StopAtDurationEnd)

private:
  std::shared_ptr<TTriggerData> T;
};

// One trigger of any kind. It carries the members of every kind interface,
// and QueryInterface answers only the one of its own kind, as the service's
// triggers do; the log names the interface of the kind.
class TTrigger : public TObject<IEventTrigger, ITimeTrigger, IDailyTrigger, IWeeklyTrigger, IMonthlyTrigger,
                                IMonthlyDOWTrigger, IIdleTrigger, IBootTrigger, ILogonTrigger> {
public:
  // K is fixed at creation from the trigger's type, and no put_Type exists to change that type.
  TTrigger(std::shared_ptr<TStore> Store, std::shared_ptr<TTriggerData> Trigger)
      : TObject(std::move(Store)), T(std::move(Trigger)), K(KindInterface(T->Type)) {}

  // Converts through IEventTrigger because ITrigger is a base of every kind interface, so a direct
  // conversion would be ambiguous. One fixed path gives every ITrigger and IUnknown request the
  // same pointer.
  ITrigger* Base() { return static_cast<IEventTrigger*>(this); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Target) override {
    if (!Target) return E_POINTER;
    *Target = nullptr;
    // These three IIDs are answered for every trigger.
    if (Iid == IID_IUnknown || Iid == IID_IDispatch || Iid == __uuidof(ITrigger)) return Give(Base(), Target);
    // A kind interface is answered only when it matches the stored type. A daily trigger answers
    // IDailyTrigger but refuses IWeeklyTrigger, although the object implements both.
    switch (static_cast<int>(T->Type)) {
      case TASK_TRIGGER_EVENT:
        if (Iid == __uuidof(IEventTrigger)) return Give(static_cast<IEventTrigger*>(this), Target);
        break;
      case TASK_TRIGGER_TIME:
        if (Iid == __uuidof(ITimeTrigger)) return Give(static_cast<ITimeTrigger*>(this), Target);
        break;
      case TASK_TRIGGER_DAILY:
        if (Iid == __uuidof(IDailyTrigger)) return Give(static_cast<IDailyTrigger*>(this), Target);
        break;
      case TASK_TRIGGER_WEEKLY:
        if (Iid == __uuidof(IWeeklyTrigger)) return Give(static_cast<IWeeklyTrigger*>(this), Target);
        break;
      case TASK_TRIGGER_MONTHLY:
        if (Iid == __uuidof(IMonthlyTrigger)) return Give(static_cast<IMonthlyTrigger*>(this), Target);
        break;
      case TASK_TRIGGER_MONTHLYDOW:
        if (Iid == __uuidof(IMonthlyDOWTrigger)) return Give(static_cast<IMonthlyDOWTrigger*>(this), Target);
        break;
      case TASK_TRIGGER_IDLE:
        if (Iid == __uuidof(IIdleTrigger)) return Give(static_cast<IIdleTrigger*>(this), Target);
        break;
      case TASK_TRIGGER_BOOT:
        if (Iid == __uuidof(IBootTrigger)) return Give(static_cast<IBootTrigger*>(this), Target);
        break;
      case TASK_TRIGGER_LOGON:
        if (Iid == __uuidof(ILogonTrigger)) return Give(static_cast<ILogonTrigger*>(this), Target);
        break;
      default: break;
    }
    return E_NOINTERFACE;
  }

  HRESULT STDMETHODCALLTYPE get_Type(TASK_TRIGGER_TYPE2* Type) override {
    // Type is logged under ITrigger, unlike the kind members below.
    return GetNumber(L"ITrigger.get_Type", T->Type, Type);
  }
  FAKE_TEXT(ITrigger, Id, T->Id)
  FAKE_TEXT(ITrigger, ExecutionTimeLimit, T->ExecutionTimeLimit)
  FAKE_TEXT(ITrigger, StartBoundary, T->StartBoundary)
  FAKE_TEXT(ITrigger, EndBoundary, T->EndBoundary)
  FAKE_BOOL(ITrigger, Enabled, T->Enabled)
  HRESULT STDMETHODCALLTYPE get_Repetition(IRepetitionPattern** Repetition) override {
    // Each call makes a new repetition object over the same trigger data.
    if (HRESULT hr = FStore->Enter(L"ITrigger.get_Repetition")) return hr;
    if (!Repetition) return E_POINTER;
    *Repetition = new TRepetition(FStore, T);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Repetition(IRepetitionPattern*) override { return E_NOTIMPL; }

  // The kind interfaces' members, logged under the kind's interface.
  HRESULT STDMETHODCALLTYPE get_RandomDelay(BSTR* Value) override {
    // Name builds the log key from the kind, such as "IDailyTrigger.get_RandomDelay". The
    // temporary string lives to the end of the full expression, so its c_str stays valid
    // throughout GetText.
    return GetText(Name(L"get_RandomDelay").c_str(), T->RandomDelay, Value);
  }
  HRESULT STDMETHODCALLTYPE put_RandomDelay(BSTR Value) override {
    return PutText(Name(L"put_RandomDelay").c_str(), T->RandomDelay, Value);
  }
  HRESULT STDMETHODCALLTYPE get_Delay(BSTR* Value) override {
    return GetText(Name(L"get_Delay").c_str(), T->Delay, Value);
  }
  HRESULT STDMETHODCALLTYPE put_Delay(BSTR Value) override {
    return PutText(Name(L"put_Delay").c_str(), T->Delay, Value);
  }
  HRESULT STDMETHODCALLTYPE get_UserId(BSTR* Value) override {
    // Works on every trigger whatever its kind; a boot trigger's get_UserId is logged as
    // "IBootTrigger.get_UserId".
    return GetText(Name(L"get_UserId").c_str(), T->UserId, Value);
  }
  HRESULT STDMETHODCALLTYPE put_UserId(BSTR Value) override {
    return PutText(Name(L"put_UserId").c_str(), T->UserId, Value);
  }
  HRESULT STDMETHODCALLTYPE get_Subscription(BSTR* Value) override {
    return GetText(Name(L"get_Subscription").c_str(), T->Subscription, Value);
  }
  HRESULT STDMETHODCALLTYPE put_Subscription(BSTR Value) override {
    return PutText(Name(L"put_Subscription").c_str(), T->Subscription, Value);
  }
  HRESULT STDMETHODCALLTYPE get_ValueQueries(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ValueQueries(IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_DaysInterval(short* Value) override {
    // The short-typed members log their puts as VT_I2.
    return GetNumber(Name(L"get_DaysInterval").c_str(), T->DaysInterval, Value);
  }
  HRESULT STDMETHODCALLTYPE put_DaysInterval(short Value) override {
    return PutNumber(Name(L"put_DaysInterval").c_str(), T->DaysInterval, Value, VT_I2);
  }
  HRESULT STDMETHODCALLTYPE get_DaysOfWeek(short* Value) override {
    return GetNumber(Name(L"get_DaysOfWeek").c_str(), T->DaysOfWeek, Value);
  }
  HRESULT STDMETHODCALLTYPE put_DaysOfWeek(short Value) override {
    return PutNumber(Name(L"put_DaysOfWeek").c_str(), T->DaysOfWeek, Value, VT_I2);
  }
  HRESULT STDMETHODCALLTYPE get_WeeksInterval(short* Value) override {
    return GetNumber(Name(L"get_WeeksInterval").c_str(), T->WeeksInterval, Value);
  }
  HRESULT STDMETHODCALLTYPE put_WeeksInterval(short Value) override {
    return PutNumber(Name(L"put_WeeksInterval").c_str(), T->WeeksInterval, Value, VT_I2);
  }
  HRESULT STDMETHODCALLTYPE get_WeeksOfMonth(short* Value) override {
    return GetNumber(Name(L"get_WeeksOfMonth").c_str(), T->WeeksOfMonth, Value);
  }
  HRESULT STDMETHODCALLTYPE put_WeeksOfMonth(short Value) override {
    return PutNumber(Name(L"put_WeeksOfMonth").c_str(), T->WeeksOfMonth, Value, VT_I2);
  }
  HRESULT STDMETHODCALLTYPE get_MonthsOfYear(short* Value) override {
    return GetNumber(Name(L"get_MonthsOfYear").c_str(), T->MonthsOfYear, Value);
  }
  HRESULT STDMETHODCALLTYPE put_MonthsOfYear(short Value) override {
    return PutNumber(Name(L"put_MonthsOfYear").c_str(), T->MonthsOfYear, Value, VT_I2);
  }
  HRESULT STDMETHODCALLTYPE get_DaysOfMonth(LONG* Value) override {
    // DaysOfMonth is a 32-bit mask, so it is a LONG logged as VT_I4.
    return GetNumber(Name(L"get_DaysOfMonth").c_str(), T->DaysOfMonth, Value);
  }
  HRESULT STDMETHODCALLTYPE put_DaysOfMonth(LONG Value) override {
    return PutNumber(Name(L"put_DaysOfMonth").c_str(), T->DaysOfMonth, Value, VT_I4);
  }
  HRESULT STDMETHODCALLTYPE get_RunOnLastDayOfMonth(VARIANT_BOOL* Value) override {
    return GetBool(Name(L"get_RunOnLastDayOfMonth").c_str(), T->RunOnLastDayOfMonth, Value);
  }
  HRESULT STDMETHODCALLTYPE put_RunOnLastDayOfMonth(VARIANT_BOOL Value) override {
    return PutBool(Name(L"put_RunOnLastDayOfMonth").c_str(), T->RunOnLastDayOfMonth, Value);
  }
  HRESULT STDMETHODCALLTYPE get_RunOnLastWeekOfMonth(VARIANT_BOOL* Value) override {
    return GetBool(Name(L"get_RunOnLastWeekOfMonth").c_str(), T->RunOnLastWeekOfMonth, Value);
  }
  HRESULT STDMETHODCALLTYPE put_RunOnLastWeekOfMonth(VARIANT_BOOL Value) override {
    return PutBool(Name(L"put_RunOnLastWeekOfMonth").c_str(), T->RunOnLastWeekOfMonth, Value);
  }

private:
  // Prefixes a member with the kind's interface name, for example "IWeeklyTrigger.put_DaysOfWeek".
  std::wstring Name(const wchar_t* Member) const { return K + L"." + Member; }

  std::shared_ptr<TTriggerData> T;
  // The interface name from KindInterface, set once in the constructor.
  std::wstring K;
};

// An action of any type, built on IExecAction's vtable. Every action answers IAction, but only an
// exec action answers IExecAction.
class TAction : public TObject<IExecAction> {
public:
  TAction(std::shared_ptr<TStore> Store, std::shared_ptr<TActionData> Action)
      : TObject(std::move(Store)), A(std::move(Action)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Target) override {
    if (!Target) return E_POINTER;
    *Target = nullptr;
    // IAction and IUnknown share the IExecAction pointer, so all requests on one action give one
    // address.
    if (Iid == IID_IUnknown || Iid == IID_IDispatch || Iid == __uuidof(IAction) ||
        (Iid == __uuidof(IExecAction) && A->Type == TASK_ACTION_EXEC))
      return Give(static_cast<IExecAction*>(this), Target);
    return E_NOINTERFACE;
  }

  FAKE_TEXT(IAction, Id, A->Id)
  HRESULT STDMETHODCALLTYPE get_Type(TASK_ACTION_TYPE* Type) override {
    return GetNumber(L"IAction.get_Type", A->Type, Type);
  }
  FAKE_TEXT(IExecAction, Path, A->Path)
  FAKE_TEXT(IExecAction, Arguments, A->Arguments)
  FAKE_TEXT(IExecAction, WorkingDirectory, A->WorkingDirectory)

private:
  std::shared_ptr<TActionData> A;
};

// Removes the item at a 1-based VT_I4 position.
template <typename TItems>
HRESULT RemoveAt(TItems& Items, const VARIANT& Index) {
  // IndexOf also takes VT_I2 and VT_INT; a name or any other type gives 0 and E_INVALIDARG.
  // Removing position 2 of three items erases the second, and the third becomes position 2.
  const LONG position = IndexOf(Index);
  if (position < 1 || position > static_cast<LONG>(Items.size())) return E_INVALIDARG;
  Items.erase(Items.begin() + (position - 1));
  return S_OK;
}

class TTriggerCollection : public TSimple<ITriggerCollection> {
public:
  // A live view of the definition's trigger list; positions run from 1 to the count.
  TTriggerCollection(std::shared_ptr<TStore> Store, std::shared_ptr<TDefinitionData> Def)
      : TSimple(std::move(Store)), D(std::move(Def)) {}
  HRESULT STDMETHODCALLTYPE get_Count(LONG* Count) override {
    // The count is read anew on every call, so it follows Create, Remove and Clear.
    return GetNumber(L"ITriggerCollection.get_Count", static_cast<LONG>(D->Triggers.size()), Count);
  }
  HRESULT STDMETHODCALLTYPE get_Item(LONG Index, ITrigger** Trigger) override {
    if (HRESULT hr = FStore->Enter(L"ITriggerCollection.get_Item", {Arg(Index)})) return hr;
    if (!Trigger) return E_POINTER;
    // The range check comes after Enter, so a bad index is still logged.
    if (Index < 1 || Index > static_cast<LONG>(D->Triggers.size())) return E_INVALIDARG;
    *Trigger = (new TTrigger(FStore, D->Triggers[Index - 1]))->Base();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Create(TASK_TRIGGER_TYPE2 Type, ITrigger** Trigger) override {
    if (HRESULT hr = FStore->Enter(L"ITriggerCollection.Create", {Arg(static_cast<LONG>(Type))})) return hr;
    if (!Trigger) return E_POINTER;
    // Accepts the types from EVENT through LOGON plus SESSION_STATE_CHANGE; negative values and
    // those above LOGON except SESSION_STATE_CHANGE are rejected. Accepted types with no case in
    // KindInterface are logged under ITrigger and answer no kind interface.
    const int type = static_cast<int>(Type);
    if (type < TASK_TRIGGER_EVENT || (type > TASK_TRIGGER_LOGON && type != TASK_TRIGGER_SESSION_STATE_CHANGE))
      return E_INVALIDARG;
    auto data = std::make_shared<TTriggerData>();
    data->Type = Type;
    // The new trigger joins the definition at once, so it is counted even if the caller sets
    // nothing on it.
    D->Triggers.push_back(data);
    *Trigger = (new TTrigger(FStore, data))->Base();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Remove(VARIANT Index) override {
    // The index is logged with its text, so a rejected name appears in Calls as a VT_BSTR entry.
    if (HRESULT hr = FStore->Enter(L"ITriggerCollection.Remove", {Arg(Index)})) return hr;
    return RemoveAt(D->Triggers, Index);
  }
  HRESULT STDMETHODCALLTYPE Clear() override {
    // Empties the list; trigger objects handed out earlier keep their own data alive.
    if (HRESULT hr = FStore->Enter(L"ITriggerCollection.Clear")) return hr;
    D->Triggers.clear();
    return S_OK;
  }

private:
  std::shared_ptr<TDefinitionData> D;
};

class TActionCollection : public TSimple<IActionCollection> {
public:
  // The same live view over the definition's actions, with 1-based positions.
  TActionCollection(std::shared_ptr<TStore> Store, std::shared_ptr<TDefinitionData> Def)
      : TSimple(std::move(Store)), D(std::move(Def)) {}
  HRESULT STDMETHODCALLTYPE get_Count(LONG* Count) override {
    return GetNumber(L"IActionCollection.get_Count", static_cast<LONG>(D->Actions.size()), Count);
  }
  HRESULT STDMETHODCALLTYPE get_Item(LONG Index, IAction** Action) override {
    if (HRESULT hr = FStore->Enter(L"IActionCollection.get_Item", {Arg(Index)})) return hr;
    if (!Action) return E_POINTER;
    if (Index < 1 || Index > static_cast<LONG>(D->Actions.size())) return E_INVALIDARG;
    *Action = new TAction(FStore, D->Actions[Index - 1]);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_XmlText(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_XmlText(BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Create(TASK_ACTION_TYPE Type, IAction** Action) override {
    if (HRESULT hr = FStore->Enter(L"IActionCollection.Create", {Arg(static_cast<LONG>(Type))})) return hr;
    if (!Action) return E_POINTER;
    // The four known action types are all stored, but only an exec action exposes members beyond
    // Id and Type.
    if (Type != TASK_ACTION_EXEC && Type != TASK_ACTION_COM_HANDLER && Type != TASK_ACTION_SEND_EMAIL &&
        Type != TASK_ACTION_SHOW_MESSAGE)
      return E_INVALIDARG;
    auto data = std::make_shared<TActionData>();
    data->Type = Type;
    D->Actions.push_back(data);
    *Action = new TAction(FStore, data);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Remove(VARIANT Index) override {
    if (HRESULT hr = FStore->Enter(L"IActionCollection.Remove", {Arg(Index)})) return hr;
    return RemoveAt(D->Actions, Index);
  }
  HRESULT STDMETHODCALLTYPE Clear() override {
    if (HRESULT hr = FStore->Enter(L"IActionCollection.Clear")) return hr;
    D->Actions.clear();
    return S_OK;
  }
  // Always an empty context; this getter is not logged.
  HRESULT STDMETHODCALLTYPE get_Context(BSTR* Value) override { return Out(Value, L""); }
  HRESULT STDMETHODCALLTYPE put_Context(BSTR) override { return E_NOTIMPL; }

private:
  std::shared_ptr<TDefinitionData> D;
};

class TDefinition : public TSimple<ITaskDefinition> {
public:
  // Works on whatever data it was given: a fresh definition from NewTask, or a clone from
  // get_Definition, which is never the registered task's own data.
  TDefinition(std::shared_ptr<TStore> Store, std::shared_ptr<TDefinitionData> Def)
      : TSimple(std::move(Store)), D(std::move(Def)) {}
  // Lets RegisterTaskDefinition read the data once the interface is known to be this class.
  const std::shared_ptr<TDefinitionData>& Data() const { return D; }

  HRESULT STDMETHODCALLTYPE get_RegistrationInfo(IRegistrationInfo** Info) override {
    return Make<TRegistrationInfo>(L"ITaskDefinition.get_RegistrationInfo", Info);
  }
  HRESULT STDMETHODCALLTYPE put_RegistrationInfo(IRegistrationInfo*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Triggers(ITriggerCollection** Triggers) override {
    return Make<TTriggerCollection>(L"ITaskDefinition.get_Triggers", Triggers);
  }
  HRESULT STDMETHODCALLTYPE put_Triggers(ITriggerCollection*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Settings(ITaskSettings** Settings) override {
    return Make<TTaskSettings>(L"ITaskDefinition.get_Settings", Settings);
  }
  HRESULT STDMETHODCALLTYPE put_Settings(ITaskSettings*) override { return E_NOTIMPL; }
  FAKE_TEXT(ITaskDefinition, Data, D->Data)
  HRESULT STDMETHODCALLTYPE get_Principal(IPrincipal** Principal) override {
    return Make<TPrincipal>(L"ITaskDefinition.get_Principal", Principal);
  }
  HRESULT STDMETHODCALLTYPE put_Principal(IPrincipal*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Actions(IActionCollection** Actions) override {
    return Make<TActionCollection>(L"ITaskDefinition.get_Actions", Actions);
  }
  HRESULT STDMETHODCALLTYPE put_Actions(IActionCollection*) override { return E_NOTIMPL; }

  // The XML stands for a copy of the definition at the time it was read;
  // writing it back restores that copy.
  HRESULT STDMETHODCALLTYPE get_XmlText(BSTR* Xml) override {
    // Each read stores a deep copy under a new serial. The text carries that serial and the
    // current description, so the first read gives serial 1. Only the serial is read back by
    // put_XmlText.
    if (HRESULT hr = FStore->Enter(L"ITaskDefinition.get_XmlText")) return hr;
    const int serial = FStore->NextSerial++;
    FStore->XmlSnapshots[serial] = D->Clone();
    return Out(Xml, L"<Task serial=\"" + std::to_wstring(serial) + L"\"><RegistrationInfo><Description>" +
                        D->Description + L"</Description></RegistrationInfo></Task>");
  }
  HRESULT STDMETHODCALLTYPE put_XmlText(BSTR Xml) override {
    if (HRESULT hr = FStore->Enter(L"ITaskDefinition.put_XmlText", {Arg(Xml)})) return hr;
    // The ^ anchor means the text must begin with the opening tag exactly as get_XmlText writes
    // it; everything after it is ignored.
    static const std::wregex pattern(LR"re(^<Task serial="(\d+)">)re");
    std::wsmatch match;
    const std::wstring text = Text(Xml);
    // Text without the tag is treated as malformed.
    if (!std::regex_search(text, match, pattern)) return static_cast<HRESULT>(0x8004131A);  // SCHED_E_MALFORMEDXML
    auto found = FStore->XmlSnapshots.find(std::stoi(match[1].str()));
    // An unknown serial is malformed too, so XML from IRegisteredTask.get_Xml, which carries no
    // serial, fails here.
    if (found == FStore->XmlSnapshots.end()) return static_cast<HRESULT>(0x8004131A);
    *D = *found->second->Clone();
    return S_OK;
  }

private:
  template <typename TPart, typename TInterface>
  HRESULT Make(const wchar_t* Method, TInterface** Target) {
    if (HRESULT hr = FStore->Enter(Method)) return hr;
    if (!Target) return E_POINTER;
    *Target = new TPart(FStore, D);
    return S_OK;
  }

  std::shared_ptr<TDefinitionData> D;
};

// ---- Service, folders and registered tasks ----------------------------------------

class TRunningTask : public TSimple<IRunningTask> {
public:
  // Shares the registered task's data, so its State and Stop act on that task. Only Stop is
  // logged.
  TRunningTask(std::shared_ptr<TStore> Store, std::shared_ptr<TTaskData> Task, std::wstring Path)
      : TSimple(std::move(Store)), FTask(std::move(Task)), FPath(std::move(Path)) {}
  HRESULT STDMETHODCALLTYPE get_Name(BSTR* Name) override { return Out(Name, FTask->Name); }
  HRESULT STDMETHODCALLTYPE get_InstanceGuid(BSTR* Guid) override {
    return Out(Guid, L"{00000000-0000-0000-0000-000000000001}");
  }
  HRESULT STDMETHODCALLTYPE get_Path(BSTR* Path) override { return Out(Path, FPath); }
  HRESULT STDMETHODCALLTYPE get_State(TASK_STATE* State) override {
    if (!State) return E_POINTER;
    *State = FTask->State;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CurrentAction(BSTR* Name) override { return Out(Name, L""); }
  // Sets the task back to ready whatever state it was in.
  HRESULT STDMETHODCALLTYPE Stop() override {
    if (HRESULT hr = FStore->Enter(L"IRunningTask.Stop")) return hr;
    FTask->State = TASK_STATE_READY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Refresh() override { return S_OK; }
  HRESULT STDMETHODCALLTYPE get_EnginePID(DWORD* Pid) override {
    if (!Pid) return E_POINTER;
    *Pid = 0;
    return S_OK;
  }

private:
  std::shared_ptr<TTaskData> FTask;
  std::wstring FPath;
};

class TRegisteredTask : public TSimple<IRegisteredTask> {
public:
  // The path is fixed when the object is made from the folder's path and the task's name.
  TRegisteredTask(std::shared_ptr<TStore> Store, std::shared_ptr<TTaskData> Task, std::wstring Path)
      : TSimple(std::move(Store)), FTask(std::move(Task)), FPath(std::move(Path)) {}

  HRESULT STDMETHODCALLTYPE get_Name(BSTR* Name) override {
    return GetText(L"IRegisteredTask.get_Name", FTask->Name, Name);
  }
  HRESULT STDMETHODCALLTYPE get_Path(BSTR* Path) override { return GetText(L"IRegisteredTask.get_Path", FPath, Path); }
  HRESULT STDMETHODCALLTYPE get_State(TASK_STATE* State) override {
    return GetNumber(L"IRegisteredTask.get_State", FTask->State, State);
  }
  HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* Enabled) override {
    return GetBool(L"IRegisteredTask.get_Enabled", FTask->Enabled, Enabled);
  }
  HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL Enabled) override {
    // Once the flag is stored, the state follows it: enabled gives ready and disabled gives
    // disabled, even for a running task.
    if (HRESULT hr = PutBool(L"IRegisteredTask.put_Enabled", FTask->Enabled, Enabled)) return hr;
    FTask->State = FTask->Enabled ? TASK_STATE_READY : TASK_STATE_DISABLED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Run(VARIANT Params, IRunningTask** Running) override {
    // Params are logged and otherwise ignored.
    if (HRESULT hr = FStore->Enter(L"IRegisteredTask.Run", {Arg(Params)})) return hr;
    return Start(Running);
  }
  HRESULT STDMETHODCALLTYPE RunEx(VARIANT Params, LONG Flags, LONG Session, BSTR User,
                                  IRunningTask** Running) override {
    // Flags, session and user are logged only; the start itself is the same as Run's.
    if (HRESULT hr = FStore->Enter(L"IRegisteredTask.RunEx", {Arg(Params), Arg(Flags), Arg(Session), Arg(User)}))
      return hr;
    return Start(Running);
  }
  HRESULT STDMETHODCALLTYPE GetInstances(LONG, IRunningTaskCollection**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_LastRunTime(DATE* Time) override {
    return GetNumber(L"IRegisteredTask.get_LastRunTime", FTask->LastRunTime, Time);
  }
  HRESULT STDMETHODCALLTYPE get_LastTaskResult(LONG* Result) override {
    return GetNumber(L"IRegisteredTask.get_LastTaskResult", FTask->LastTaskResult, Result);
  }
  HRESULT STDMETHODCALLTYPE get_NumberOfMissedRuns(LONG* Runs) override {
    return GetNumber(L"IRegisteredTask.get_NumberOfMissedRuns", FTask->NumberOfMissedRuns, Runs);
  }
  HRESULT STDMETHODCALLTYPE get_NextRunTime(DATE* Time) override {
    return GetNumber(L"IRegisteredTask.get_NextRunTime", FTask->NextRunTime, Time);
  }
  HRESULT STDMETHODCALLTYPE get_Definition(ITaskDefinition** Definition) override {
    // Hands out a clone, so edits reach this task only when the definition is registered again.
    if (HRESULT hr = FStore->Enter(L"IRegisteredTask.get_Definition")) return hr;
    if (!Definition) return E_POINTER;
    *Definition = new TDefinition(FStore, FTask->Definition->Clone());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Xml(BSTR* Xml) override {
    // This XML carries no serial, so ITaskDefinition.put_XmlText rejects it as malformed.
    if (HRESULT hr = FStore->Enter(L"IRegisteredTask.get_Xml")) return hr;
    return Out(Xml, L"<Task><RegistrationInfo><Description>" + FTask->Definition->Description +
                        L"</Description></RegistrationInfo></Task>");
  }
  HRESULT STDMETHODCALLTYPE GetSecurityDescriptor(LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSecurityDescriptor(BSTR, LONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Stop(LONG Flags) override {
    // Only a running task goes back to ready; a disabled task stays disabled.
    if (HRESULT hr = FStore->Enter(L"IRegisteredTask.Stop", {Arg(Flags)})) return hr;
    if (FTask->State == TASK_STATE_RUNNING) FTask->State = TASK_STATE_READY;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRunTimes(const LPSYSTEMTIME, const LPSYSTEMTIME, DWORD*, LPSYSTEMTIME*) override {
    return E_NOTIMPL;
  }

private:
  HRESULT Start(IRunningTask** Running) {
    // Running is nulled first so that a refused start leaves null behind.
    if (!Running) return E_POINTER;
    *Running = nullptr;
    // The state and last run time stay unchanged when the definition forbids starting on demand.
    if (!FTask->Definition->AllowDemandStart) return kStartOnDemand;
    FTask->State = TASK_STATE_RUNNING;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Stores the start time as an OLE DATE in local time, which get_LastRunTime then reports.
    SystemTimeToVariantTime(&now, &FTask->LastRunTime);
    *Running = new TRunningTask(FStore, FTask, FPath);
    return S_OK;
  }

  std::shared_ptr<TTaskData> FTask;
  std::wstring FPath;
};

class TTaskCollection : public TSimple<IRegisteredTaskCollection> {
public:
  // Holds the list taken when GetTasks ran. Tasks registered later are missing from it, while the
  // entries still share their data with the folder.
  TTaskCollection(std::shared_ptr<TStore> Store, std::shared_ptr<TFolderData> Folder,
                  std::vector<std::shared_ptr<TTaskData>> Tasks)
      : TSimple(std::move(Store)), FFolder(std::move(Folder)), FTasks(std::move(Tasks)) {}
  HRESULT STDMETHODCALLTYPE get_Count(LONG* Count) override {
    return GetNumber(L"IRegisteredTaskCollection.get_Count", static_cast<LONG>(FTasks.size()), Count);
  }
  HRESULT STDMETHODCALLTYPE get_Item(VARIANT Index, IRegisteredTask** Task) override {
    if (HRESULT hr = FStore->Enter(L"IRegisteredTaskCollection.get_Item", {Arg(Index)})) return hr;
    if (!Task) return E_POINTER;
    *Task = nullptr;
    std::shared_ptr<TTaskData> task;
    // A name is matched without regard to case, and only among the listed tasks, so a hidden task
    // is found only when the listing included hidden ones.
    if (Index.vt == VT_BSTR) {
      auto found = std::find_if(FTasks.begin(), FTasks.end(),
                                [&](const auto& t) { return SameName(t->Name, Text(Index.bstrVal)); });
      if (found == FTasks.end()) return kNotFound;
      task = *found;
    } else {
      // Any other type is taken as a 1-based position.
      const LONG position = IndexOf(Index);
      if (position < 1 || position > static_cast<LONG>(FTasks.size())) return E_INVALIDARG;
      task = FTasks[position - 1];
    }
    *Task = new TRegisteredTask(FStore, task, TStore::ChildPath(*FFolder, task->Name));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown**) override { return E_NOTIMPL; }

private:
  std::shared_ptr<TFolderData> FFolder;
  std::vector<std::shared_ptr<TTaskData>> FTasks;
};

class TFolder;

class TFolderCollection : public TSimple<ITaskFolderCollection> {
public:
  // A copy of the subfolder list taken when GetFolders ran.
  TFolderCollection(std::shared_ptr<TStore> Store, std::vector<std::shared_ptr<TFolderData>> Folders)
      : TSimple(std::move(Store)), FFolders(std::move(Folders)) {}
  HRESULT STDMETHODCALLTYPE get_Count(LONG* Count) override {
    return GetNumber(L"ITaskFolderCollection.get_Count", static_cast<LONG>(FFolders.size()), Count);
  }
  HRESULT STDMETHODCALLTYPE get_Item(VARIANT Index, ITaskFolder** Folder) override;
  HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown**) override { return E_NOTIMPL; }

private:
  std::vector<std::shared_ptr<TFolderData>> FFolders;
};

class TFolder : public TSimple<ITaskFolder> {
public:
  // Wraps one folder of the tree; paths given to its methods are relative to it unless they start
  // with a backslash.
  TFolder(std::shared_ptr<TStore> Store, std::shared_ptr<TFolderData> Folder)
      : TSimple(std::move(Store)), F(std::move(Folder)) {}

  HRESULT STDMETHODCALLTYPE get_Name(BSTR* Name) override { return GetText(L"ITaskFolder.get_Name", F->Name, Name); }
  HRESULT STDMETHODCALLTYPE get_Path(BSTR* Path) override { return GetText(L"ITaskFolder.get_Path", F->Path, Path); }
  HRESULT STDMETHODCALLTYPE GetFolder(BSTR Path, ITaskFolder** Folder) override {
    if (HRESULT hr = FStore->Enter(L"ITaskFolder.GetFolder", {Arg(Path)})) return hr;
    if (!Folder) return E_POINTER;
    *Folder = nullptr;
    // Resolve accepts relative and absolute paths alike.
    auto folder = FStore->Resolve(F, Text(Path));
    if (!folder) return kNotFound;
    *Folder = new TFolder(FStore, folder);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFolders(LONG Flags, ITaskFolderCollection** Folders) override {
    if (HRESULT hr = FStore->Enter(L"ITaskFolder.GetFolders", {Arg(Flags)})) return hr;
    if (!Folders) return E_POINTER;
    *Folders = nullptr;
    // Only 0 is accepted as Flags.
    if (Flags != 0) return E_INVALIDARG;
    *Folders = new TFolderCollection(FStore, F->Folders);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateFolder(BSTR Name, VARIANT Sddl, ITaskFolder** Folder) override {
    if (HRESULT hr = FStore->Enter(L"ITaskFolder.CreateFolder", {Arg(Name), Arg(Sddl)})) return hr;
    if (!Folder) return E_POINTER;
    *Folder = nullptr;
    // The order of checks decides which error a test sees: sddl type, then parent folder, then
    // name, then duplicate. Only the last part is created, so "A\B" with A missing gives
    // kPathNotFound.
    if (!IsTextOrNothing(Sddl)) return E_INVALIDARG;
    std::wstring name;
    auto parent = FStore->Parent(F, Text(Name), name);
    if (!parent) return kPathNotFound;
    if (!ValidName(name)) return kInvalidName;
    // Matching ignores case, so creating "backup" next to "Backup" gives kAlreadyExists.
    if (FStore->Resolve(parent, name)) return kAlreadyExists;
    auto folder = std::make_shared<TFolderData>(TFolderData{name, TStore::ChildPath(*parent, name), {}, {}});
    parent->Folders.push_back(folder);
    *Folder = new TFolder(FStore, folder);
    return S_OK;
  }
  // Deletes a single level, and only a folder that holds no subfolders and no tasks.
  HRESULT STDMETHODCALLTYPE DeleteFolder(BSTR Name, LONG Flags) override {
    if (HRESULT hr = FStore->Enter(L"ITaskFolder.DeleteFolder", {Arg(Name), Arg(Flags)})) return hr;
    if (Flags != 0) return E_INVALIDARG;
    std::wstring name;
    auto parent = FStore->Parent(F, Text(Name), name);
    if (!parent) return kPathNotFound;
    auto found = std::find_if(parent->Folders.begin(), parent->Folders.end(),
                              [&](const auto& f) { return SameName(f->Name, name); });
    if (found == parent->Folders.end()) return kNotFound;
    // Refused with kNotEmpty so that no tasks are dropped together with their folder.
    if (!(*found)->Folders.empty() || !(*found)->Tasks.empty()) return kNotEmpty;
    parent->Folders.erase(found);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTask(BSTR Path, IRegisteredTask** Task) override {
    if (HRESULT hr = FStore->Enter(L"ITaskFolder.GetTask", {Arg(Path)})) return hr;
    if (!Task) return E_POINTER;
    *Task = nullptr;
    std::wstring name;
    // A task path may carry folders, such as "Sub\T", resolved from this folder.
    auto parent = FStore->Parent(F, Text(Path), name);
    if (!parent) return kPathNotFound;
    auto found = std::find_if(parent->Tasks.begin(), parent->Tasks.end(),
                              [&](const auto& t) { return SameName(t->Name, name); });
    if (found == parent->Tasks.end()) return kNotFound;
    *Task = new TRegisteredTask(FStore, *found, TStore::ChildPath(*parent, (*found)->Name));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTasks(LONG Flags, IRegisteredTaskCollection** Tasks) override {
    if (HRESULT hr = FStore->Enter(L"ITaskFolder.GetTasks", {Arg(Flags)})) return hr;
    if (!Tasks) return E_POINTER;
    *Tasks = nullptr;
    // Only the TASK_ENUM_HIDDEN bit is allowed; without it, tasks whose definition is Hidden are
    // left out.
    if (Flags & ~TASK_ENUM_HIDDEN) return E_INVALIDARG;
    std::vector<std::shared_ptr<TTaskData>> listed;
    for (const auto& task : F->Tasks)
      if ((Flags & TASK_ENUM_HIDDEN) || !task->Definition->Hidden) listed.push_back(task);
    *Tasks = new TTaskCollection(FStore, F, std::move(listed));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DeleteTask(BSTR Name, LONG Flags) override {
    if (HRESULT hr = FStore->Enter(L"ITaskFolder.DeleteTask", {Arg(Name), Arg(Flags)})) return hr;
    if (Flags != 0) return E_INVALIDARG;
    std::wstring name;
    // The name may be a path, resolved as in GetTask; the task object goes, and objects handed out
    // earlier keep its data alive.
    auto parent = FStore->Parent(F, Text(Name), name);
    if (!parent) return kPathNotFound;
    auto found = std::find_if(parent->Tasks.begin(), parent->Tasks.end(),
                              [&](const auto& t) { return SameName(t->Name, name); });
    if (found == parent->Tasks.end()) return kNotFound;
    parent->Tasks.erase(found);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RegisterTask(BSTR, BSTR, LONG, VARIANT, VARIANT, TASK_LOGON_TYPE, VARIANT,
                                         IRegisteredTask**) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RegisterTaskDefinition(BSTR Path, ITaskDefinition* Definition, LONG Flags, VARIANT User,
                                                   VARIANT Password, TASK_LOGON_TYPE Logon, VARIANT Sddl,
                                                   IRegisteredTask** Task) override {
    // The definition is logged only as a marker of whether one was passed; every other argument is
    // logged with its text.
    if (HRESULT hr =
            FStore->Enter(L"ITaskFolder.RegisterTaskDefinition", {Arg(Path),
                                                                  {VT_UNKNOWN, Definition ? L"definition" : L""},
                                                                  Arg(Flags),
                                                                  Arg(User),
                                                                  Arg(Password),
                                                                  Arg(static_cast<LONG>(Logon)),
                                                                  Arg(Sddl)}))
      return hr;
    if (Task) *Task = nullptr;
    // Accepts only a definition made by this fake, which is the only kind whose data can be read.
    auto* definition = dynamic_cast<TDefinition*>(Definition);
    if (!definition) return E_INVALIDARG;
    // Bits above the low six are refused, and at least one of validate-only, create or update must
    // be set.
    if ((Flags & ~0x3F) || !(Flags & (TASK_VALIDATE_ONLY | TASK_CREATE | TASK_UPDATE))) return E_INVALIDARG;
    if (!IsTextOrNothing(User) || !IsTextOrNothing(Password) || !IsTextOrNothing(Sddl)) return E_INVALIDARG;
    // The definition is checked before the account, so an invalid definition reports its own error
    // even when the credentials are also wrong.
    if (HRESULT hr = Check(*definition->Data())) return hr;
    const std::wstring user = TextOf(User), password = TextOf(Password);
    if (HRESULT hr = CheckAccount(Logon, user, password)) return hr;

    std::wstring name = Text(Path);
    std::shared_ptr<TFolderData> parent = F;
    // An empty path gets a braced GUID string as its name, placed in this folder; 40 characters
    // hold the 38 of that string and its terminator.
    if (name.empty()) {
      // No name: the service makes one up.
      GUID guid{};
      CoCreateGuid(&guid);
      wchar_t text[40];
      StringFromGUID2(guid, text, 40);
      name = text;
    } else {
      // Dot parts are refused before any lookup, so "..\T" cannot reach another folder.
      if (HasDotPart(Text(Path))) return kInvalidName;
      parent = FStore->Parent(F, Text(Path), name);
      if (!parent) return kPathNotFound;
      // The name is checked only after its folder is found, so a missing folder takes precedence
      // over a bad name.
      if (!ValidTaskName(name)) return kInvalidName;
    }
    auto existing = std::find_if(parent->Tasks.begin(), parent->Tasks.end(),
                                 [&](const auto& t) { return SameName(t->Name, name); });
    const bool exists = existing != parent->Tasks.end();
    // A task that exists needs TASK_UPDATE and a missing one needs TASK_CREATE, unless only
    // validating; TASK_CREATE_OR_UPDATE passes both ways.
    if (exists && !(Flags & TASK_UPDATE) && !(Flags & TASK_VALIDATE_ONLY)) return kAlreadyExists;
    if (!exists && !(Flags & TASK_CREATE) && !(Flags & TASK_VALIDATE_ONLY)) return kNotFound;
    // Validation stops here, with nothing stored.
    if (Flags & TASK_VALIDATE_ONLY) return S_OK;

    // Storing a clone means later edits through the caller's definition do not reach the task. The
    // logon argument replaces the definition's, and a given user replaces its UserId.
    auto stored = definition->Data()->Clone();
    stored->LogonType = Logon;
    if (!user.empty()) stored->UserId = user;
    // An update keeps the existing object and the name's stored case, so registering "BACKUP" over
    // "Backup" keeps "Backup", and task objects handed out earlier see the new definition.
    std::shared_ptr<TTaskData> task = exists ? *existing : std::make_shared<TTaskData>();
    task->Name = exists ? task->Name : name;
    task->Definition = stored;
    // The definition's Enabled, cleared by TASK_DISABLE, decides the state; an update also resets
    // a running task to ready or disabled.
    task->Enabled = stored->Enabled && !(Flags & TASK_DISABLE);
    task->State = task->Enabled ? TASK_STATE_READY : TASK_STATE_DISABLED;
    if (!exists) parent->Tasks.push_back(task);
    // Task may be null; the registration still happens.
    if (Task) *Task = new TRegisteredTask(FStore, task, TStore::ChildPath(*parent, task->Name));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetSecurityDescriptor(LONG, BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetSecurityDescriptor(BSTR, LONG) override { return E_NOTIMPL; }

private:
  // What the service checks of a definition before it stores it.
  static HRESULT Check(const TDefinitionData& D) {
    // Checks run in a fixed order and the first failure is returned: definition durations, Date,
    // then each trigger, then the actions.
    for (const std::wstring* duration :
         {&D.RestartInterval, &D.ExecutionTimeLimit, &D.DeleteExpiredTaskAfter, &D.IdleDuration, &D.WaitTimeout})
      if (!ValidDuration(*duration)) return kInvalidValue;
    if (!ValidBoundary(D.Date)) return kInvalidValue;
    for (const auto& t : D.Triggers) {
      for (const std::wstring* duration :
           {&t->ExecutionTimeLimit, &t->Interval, &t->Duration, &t->Delay, &t->RandomDelay})
        if (!ValidDuration(*duration)) return kInvalidValue;
      if (!ValidBoundary(t->StartBoundary) || !ValidBoundary(t->EndBoundary)) return kInvalidValue;
      // The repetition's documented bounds: an interval of 1 minute to 31
      // days, a duration of at least 1 minute (none: indefinitely), and no
      // duration without the interval its pattern requires.
      const double interval = DurationSeconds(t->Interval);
      if (!t->Interval.empty() && (interval < 60 || interval > 31 * 86400)) return kInvalidValue;
      // "PT30S" as a duration gives 30 seconds and kInvalidValue; an empty duration means no limit
      // and is not checked.
      if (!t->Duration.empty() && DurationSeconds(t->Duration) < 60) return kInvalidValue;
      if (!t->Duration.empty() && t->Interval.empty()) return kMissingNode;
      // Relies on the enum order TIME, DAILY, WEEKLY, MONTHLY, MONTHLYDOW, which is contiguous;
      // these scheduled kinds need a start boundary.
      const bool timed = t->Type >= TASK_TRIGGER_TIME && t->Type <= TASK_TRIGGER_MONTHLYDOW;
      if (timed && t->StartBoundary.empty()) return kMissingNode;
      // The documented masks: every bit of DaysOfMonth is a day (bit 31 the
      // last one), WeeksOfMonth has bits 0 to 3 for the first four weeks and
      // bit 4 (0x10) for the last; no bit beyond them is a day or week.
      if (t->DaysOfWeek < 0 || t->DaysOfWeek > 127 || t->MonthsOfYear < 0 || t->MonthsOfYear > 4095 ||
          t->WeeksOfMonth < 0 || t->WeeksOfMonth > 0x1F)
        return kInvalidValue;
    }
    // A definition needs at least one action, and each exec action needs a path.
    if (D.Actions.empty()) return kMissingNode;
    for (const auto& a : D.Actions)
      if (a->Type == TASK_ACTION_EXEC && a->Path.empty()) return kMissingNode;
    return S_OK;
  }

  HRESULT CheckAccount(TASK_LOGON_TYPE Logon, const std::wstring& User, const std::wstring& Password) const {
    // Looks the user up once, ignoring case; an empty user is just another key.
    auto account = FStore->Accounts.find(Lower(User));
    const bool known = account != FStore->Accounts.end();
    switch (Logon) {
      case TASK_LOGON_PASSWORD:
      case TASK_LOGON_INTERACTIVE_TOKEN_OR_PASSWORD:
        // Interactive token or password with no password passes without any account; otherwise, as
        // with a password logon, the account must be known and the password must match exactly.
        // With AddAccount("Bob", "pw"), user "bob" passes with "pw" and fails with "PW".
        if (Logon == TASK_LOGON_INTERACTIVE_TOKEN_OR_PASSWORD && Password.empty()) return S_OK;
        if (!known) return kNoneMapped;
        return account->second == Password ? S_OK : kLogonFailure;
      case TASK_LOGON_S4U:
      // S4U and group logons need a known name, which tests add with AddAccount, and refuse any
      // password.
      case TASK_LOGON_GROUP:
        if (!known) return kNoneMapped;
        return Password.empty() ? S_OK : E_INVALIDARG;
      // An interactive token passes with no user at all, or with a known one.
      case TASK_LOGON_INTERACTIVE_TOKEN: return User.empty() || known ? S_OK : kNoneMapped;
      case TASK_LOGON_SERVICE_ACCOUNT:
        // Service accounts must be one of the names IsServiceAccount lists, and take no password.
        if (!IsServiceAccount(User)) return kNoneMapped;
        return Password.empty() ? S_OK : E_INVALIDARG;
      case TASK_LOGON_NONE: return S_OK;
      default: return E_INVALIDARG;
    }
  }

  std::shared_ptr<TFolderData> F;
};

// Defined out of line because it constructs a TFolder, whose class is complete only at this point.
HRESULT TFolderCollection::get_Item(VARIANT Index, ITaskFolder** Folder) {
  if (HRESULT hr = FStore->Enter(L"ITaskFolderCollection.get_Item", {Arg(Index)})) return hr;
  if (!Folder) return E_POINTER;
  *Folder = nullptr;
  std::shared_ptr<TFolderData> folder;
  // A name matches without regard to case among the folders copied at GetFolders time; any other
  // type is taken as a 1-based position.
  if (Index.vt == VT_BSTR) {
    auto found = std::find_if(FFolders.begin(), FFolders.end(),
                              [&](const auto& f) { return SameName(f->Name, Text(Index.bstrVal)); });
    if (found == FFolders.end()) return kNotFound;
    folder = *found;
  } else {
    const LONG position = IndexOf(Index);
    if (position < 1 || position > static_cast<LONG>(FFolders.size())) return E_INVALIDARG;
    folder = FFolders[position - 1];
  }
  *Folder = new TFolder(FStore, folder);
  return S_OK;
}

// Each service object tracks its own connection, while all of them share the store they were made
// with.
class TService : public TSimple<ITaskService> {
public:
  using TSimple::TSimple;

  HRESULT STDMETHODCALLTYPE GetFolder(BSTR Path, ITaskFolder** Folder) override {
    if (HRESULT hr = FStore->Enter(L"ITaskService.GetFolder", {Arg(Path)})) return hr;
    if (!Folder) return E_POINTER;
    *Folder = nullptr;
    // The connection is checked after Enter, so an unconnected call is still logged.
    if (!FConnected) return kNotConnected;
    // Resolved from the root; an empty path or a single backslash gives the root itself.
    auto folder = FStore->Resolve(FStore->Root, Text(Path));
    if (!folder) return kNotFound;
    *Folder = new TFolder(FStore, folder);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRunningTasks(LONG, IRunningTaskCollection**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NewTask(DWORD Flags, ITaskDefinition** Definition) override {
    if (HRESULT hr = FStore->Enter(L"ITaskService.NewTask", {{VT_UI4, std::to_wstring(Flags)}})) return hr;
    if (!Definition) return E_POINTER;
    *Definition = nullptr;
    if (!FConnected) return kNotConnected;
    // Only 0 is accepted as Flags; the new definition starts from the data type's defaults.
    if (Flags != 0) return E_INVALIDARG;
    *Definition = new TDefinition(FStore, std::make_shared<TDefinitionData>());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Connect(VARIANT Server, VARIANT User, VARIANT Domain, VARIANT Password) override {
    if (HRESULT hr = FStore->Enter(L"ITaskService.Connect", {Arg(Server), Arg(User), Arg(Domain), Arg(Password)}))
      return hr;
    // Each argument must be absent or a string. Only the server is examined: a named server gives
    // ERROR_BAD_NETPATH, and user, domain and password are never checked.
    for (const VARIANT* value : {&Server, &User, &Domain, &Password})
      if (!IsTextOrNothing(*value)) return E_INVALIDARG;
    if (!TextOf(Server).empty()) return HRESULT_FROM_WIN32(ERROR_BAD_NETPATH);
    FConnected = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Connected(VARIANT_BOOL* Connected) override {
    return GetBool(L"ITaskService.get_Connected", FConnected, Connected);
  }
  // These fixed answers are not logged and do not depend on Connect.
  HRESULT STDMETHODCALLTYPE get_TargetServer(BSTR* Server) override { return Out(Server, L"LOCALHOST"); }
  HRESULT STDMETHODCALLTYPE get_ConnectedUser(BSTR* User) override { return Out(User, L"user"); }
  HRESULT STDMETHODCALLTYPE get_ConnectedDomain(BSTR* Domain) override { return Out(Domain, L"DOMAIN"); }
  // Answered without logging.
  HRESULT STDMETHODCALLTYPE get_HighestVersion(DWORD* Version) override {
    if (!Version) return E_POINTER;
    *Version = 0x00010004;
    return S_OK;
  }

private:
  // Starts false for every service object, so each one from NewService needs its own Connect.
  bool FConnected = false;
};

}  // namespace

// A new fake starts with an empty root, no accounts, no failures and an empty log.
TFakeTaskService::TFakeTaskService() : FStore(std::make_shared<TStore>()) {}
TFakeTaskService::~TFakeTaskService() = default;

// Each call gives a separate, unconnected service over the same store.
TComPtr<ITaskService> TFakeTaskService::NewService() { return TComPtr<ITaskService>(new TService(FStore)); }

const std::vector<TCall>& TFakeTaskService::Calls() const { return FStore->Calls; }

// Matches the full logged name exactly and with case, such as "ITaskFolder.GetTask", and returns
// copies in call order.
std::vector<TCall> TFakeTaskService::CallsOf(std::wstring_view Method) const {
  std::vector<TCall> calls;
  for (const auto& call : FStore->Calls)
    if (call.Method == Method) calls.push_back(call);
  return calls;
}

// Only the log is emptied; injected failures and their counts stay.
void TFakeTaskService::ClearCalls() { FStore->Calls.clear(); }

void TFakeTaskService::Fail(const std::wstring& Method, HRESULT Result, int Nth) {
  // Replaces any earlier failure for the method and restarts its count at 0. Nth 0 fails every
  // call; Nth 3 fails only the third call from now.
  FStore->Failures[Method] = {Result, Nth};
}

void TFakeTaskService::AddAccount(const std::wstring& User, const std::wstring& Password) {
  // The key is lower-cased for lookups that ignore case; adding the same user again replaces the
  // password.
  FStore->Accounts[Lower(User)] = Password;
}

TFolderData* TFakeTaskService::Folder(std::wstring_view Path) const {
  // A raw pointer into the store's tree, null when missing; it stays valid only while that folder
  // remains in the tree and the fake lives.
  return FStore->Resolve(FStore->Root, Path).get();
}

TTaskData* TFakeTaskService::Task(std::wstring_view Path) const {
  // The path is taken from the root, as in "\Sub\T"; a bare "T" names a task in the root.
  std::wstring name;
  auto parent = FStore->Parent(FStore->Root, Path, name);
  if (!parent) return nullptr;
  for (const auto& task : parent->Tasks)
    if (SameName(task->Name, name)) return task.get();
  return nullptr;
}

TFolderData& TFakeTaskService::AddFolder(std::wstring_view Path) {
  // Creates every missing level in turn, keeps existing ones, and checks no names; an empty path
  // returns the root. For example, "\A\B" with only A present adds B under A.
  std::shared_ptr<TFolderData> folder = FStore->Root;
  size_t start = 0;
  while (start < Path.size()) {
    size_t end = Path.find(L'\\', start);
    if (end == std::wstring_view::npos) end = Path.size();
    const std::wstring part(Path.substr(start, end - start));
    if (!part.empty()) {
      auto next = FStore->Resolve(folder, part);
      if (!next) {
        next = std::make_shared<TFolderData>(TFolderData{part, TStore::ChildPath(*folder, part), {}, {}});
        folder->Folders.push_back(next);
      }
      folder = next;
    }
    start = end + 1;
  }
  return *folder;
}

// Counts objects across every fake in the process, since the counter is global.
long TFakeTaskService::LiveObjects() { return GLiveObjects; }

HRESULT TFakeTaskSchedSystem::CreateTaskService(TComPtr<ITaskService>& Service) {
  // A failing CreateResult is returned without touching Service.
  if (FAILED(CreateResult)) return CreateResult;
  Service = FService.NewService();
  return S_OK;
}

// Only the first call returns FirstSecurity; later calls return RPC_E_TOO_LATE, as
// CoInitializeSecurity does when security is already set.
HRESULT TFakeTaskSchedSystem::InitializeSecurity() { return ++SecurityCalls == 1 ? FirstSecurity : RPC_E_TOO_LATE; }

DWORD TFakeTaskSchedSystem::ServiceState(const std::wstring&, const std::wstring& ServiceName) {
  // The machine argument is ignored; the count and last name asked for let a test check the query,
  // and State is the answer.
  ++ServiceQueries;
  QueriedService = ServiceName;
  return State;
}

OSVERSIONINFOEXW TFakeTaskSchedSystem::WindowsVersion() {
  // Only the size, the version numbers and the platform are filled; every other field stays zero.
  OSVERSIONINFOEXW info{};
  info.dwOSVersionInfoSize = sizeof info;
  info.dwMajorVersion = MajorVersion;
  info.dwMinorVersion = MinorVersion;
  info.dwPlatformId = PlatformId;
  return info;
}

}  // namespace fake
