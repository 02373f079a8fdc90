/*
 * Wraps the Windows calls the suite needs: optional entry points bound once, session actions
 * routed through a replaceable interface, and queries for folders, names, versions and processes
 * that answer with an empty text or false when they fail. TBound is built by a function-local
 * static on the first Bound() call, which InitialBinding forces before main; the version checks
 * and optional calls read it afterwards. SystemSuspend, LockScreen and TryCreateProcessWithLogon
 * go through GSessionCalls, whose default forwards to the bound system calls and which
 * SetSessionCalls can swap. Libraries loaded on demand go through LoadLibrarySafe.
 */
#include "foundation/WinApiUtils.h"

#include <float.h>
#include <sddl.h>
#include <tlhelp32.h>

#include <iterator>
#include <utility>
#include <vector>

#include "foundation/StringUtils.h"
#include "platform/Format.h"
#include "platform/Handles.h"
#include "platform/Replaceable.h"
#include "platform/SysUtils.h"

namespace {

using TCreateProcessWithLogonW = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID,
                                               LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION);
using TSetSuspendState = BOOLEAN(WINAPI*)(BOOLEAN, BOOLEAN, BOOLEAN);
using TQueryFullProcessImageNameW = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);
using TRtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);

// The entry points bound once per process; read-only afterwards.
struct TBound {
  // Null when the entry is absent; every caller checks before calling.
  TCreateProcessWithLogonW CreateProcessWithLogon = nullptr;
  TSetSuspendState SetSuspendState = nullptr;
  TQueryFullProcessImageNameW QueryFullProcessImageName = nullptr;
  // Stays 0 when RtlGetVersion cannot be bound or fails, and then every version check reports
  // false.
  DWORD MajorVersion = 0;

  TBound() {
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    CreateProcessWithLogon =
        BindEntry<TCreateProcessWithLogonW>(GetModuleHandleW(L"advapi32.dll"), "CreateProcessWithLogonW");
    // powrprof.dll stays loaded for the life of the program.
    SetSuspendState = BindEntry<TSetSuspendState>(LoadLibrarySafe(L"powrprof.dll"), "SetSuspendState");
    QueryFullProcessImageName = BindEntry<TQueryFullProcessImageNameW>(kernel, "QueryFullProcessImageNameW");
    // The true version: RtlGetVersion does not depend on the manifest.
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // RtlGetVersion returns 0 on success.
    if (auto get = BindEntry<TRtlGetVersion>(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion"); get && get(&info) == 0)
      MajorVersion = info.dwMajorVersion;
  }
};

const TBound& Bound() {
  // A function-local static is initialised once, even with concurrent first calls, as the C++
  // standard guarantees.
  static const TBound bound;
  return bound;
}

// Binds the optional entry points when the program starts, before main.
[[maybe_unused]] const TBound& InitialBinding = Bound();

// A text from a Windows call that fills a buffer of a fixed size.
template <typename F>
std::wstring FromBuffer(DWORD size, F call) {
  // These calls return the length without the null on success, or the size needed when the buffer
  // is too small, so a result above size means nothing usable was written.
  std::wstring buf(size, L'\0');
  DWORD len = call(buf.data(), size);
  if (len == 0 || len > size) return {};
  buf.resize(len);
  return buf;
}

// The returned count includes the terminating null, hence len - 1; a count above 1024 is the size
// the text would need.
std::wstring ExpandEnv(const wchar_t* text, bool& ok) {
  std::wstring buf(1024, L'\0');
  DWORD len = ExpandEnvironmentStringsW(text, buf.data(), 1024);
  ok = len > 0 && len <= 1024;
  if (!ok) return {};
  buf.resize(len - 1);
  return buf;
}

// The default behind GSessionCalls; a missing entry point becomes a failed call, not a crash.
class TSystemSessionCalls : public ISessionCalls {
public:
  BOOLEAN SetSuspendState(BOOLEAN Hibernate, BOOLEAN Force, BOOLEAN DisableWakeEvents) override {
    if (!Bound().SetSuspendState) return Missing();
    return Bound().SetSuspendState(Hibernate, Force, DisableWakeEvents);
  }
  BOOL LockWorkStation() override { return ::LockWorkStation(); }
  BOOL CreateProcessWithLogonW(LPCWSTR User, LPCWSTR Domain, LPCWSTR Password, DWORD LogonFlags,
                               LPCWSTR ApplicationName, LPWSTR CommandLine, DWORD CreationFlags, LPVOID Environment,
                               LPCWSTR CurrentDirectory, LPSTARTUPINFOW StartupInfo,
                               LPPROCESS_INFORMATION ProcessInformation) override {
    if (!Bound().CreateProcessWithLogon) return Missing();
    return Bound().CreateProcessWithLogon(User, Domain, Password, LogonFlags, ApplicationName, CommandLine,
                                          CreationFlags, Environment, CurrentDirectory, StartupInfo,
                                          ProcessInformation);
  }

private:
  static BOOL Missing() {
    // Callers reading GetLastError after a failure then see that the function is unavailable.
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return FALSE;
  }
};

TSystemSessionCalls GSystemSessionCalls;
TReplaceable<ISessionCalls> GSessionCalls(GSystemSessionCalls);

// Optional texts are passed to the system as null rather than as an empty string.
const wchar_t* NullWhenEmpty(const std::wstring& Text) { return Text.empty() ? nullptr : Text.c_str(); }

}  // namespace

ISessionCalls* SetSessionCalls(ISessionCalls* Calls) { return GSessionCalls.Replace(Calls); }

bool SystemSuspend(bool Hibernate, bool Force, bool DisableWakeEvents) {
  return GSessionCalls.Get().SetSuspendState(Hibernate, Force, DisableWakeEvents) != FALSE;
}

bool LockScreen() { return GSessionCalls.Get().LockWorkStation() != FALSE; }

bool TryCreateProcessWithLogon(const TLogonStart& Start, PROCESS_INFORMATION& Process) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // Without STARTF_USESHOWWINDOW the wShowWindow value would be ignored.
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = Start.ShowWindow;
  // The call may write into the command line, so it gets a copy of its own.
  std::wstring commandLine = Start.CommandLine;
  // Reset first so that the caller never reads stale handles after a failure. With no application
  // name, the first token of the command line names the program.
  Process = PROCESS_INFORMATION{};
  return GSessionCalls.Get().CreateProcessWithLogonW(Start.User.c_str(), NullWhenEmpty(Start.Domain),
                                                     Start.Password.c_str(), Start.LogonFlags, nullptr,
                                                     commandLine.data(), Start.CreationFlags, nullptr,
                                                     NullWhenEmpty(Start.WorkingFolder), &startup, &Process) != FALSE;
}

bool DestroyShutdownBlockReason(HWND Wnd) {
  TModule user(LoadLibrarySafe(L"user32.dll"));
  using TDestroy = BOOL(WINAPI*)(HWND);
  // Returns false when user32 lacks this entry or it cannot be loaded.
  auto destroy = BindEntry<TDestroy>(user.Get(), "ShutdownBlockReasonDestroy");
  return destroy && destroy(Wnd);
}

std::wstring GetEnvironmentText(const std::wstring& Name) {
  // The size can grow between the two calls: ask again until it fits.
  std::wstring value;
  // The first call returns the size needed including the null, or 0 for an undefined variable.
  // Example: for "abc" it returns 4, the second call returns 3, which is below 4, and the text is
  // cut to 3.
  for (DWORD size = GetEnvironmentVariableW(Name.c_str(), nullptr, 0); size > 0;) {
    value.resize(size);
    const DWORD length = GetEnvironmentVariableW(Name.c_str(), value.data(), size);
    if (length < size) {
      value.resize(length);
      return value;
    }
    size = length;
  }
  return {};
}

std::wstring GetWindowsFolder() {
  // 261 is MAX_PATH plus the null.
  return FromBuffer(261, [](wchar_t* b, DWORD n) { return GetWindowsDirectoryW(b, n); });
}

std::wstring GetTempFolder() {
  return FromBuffer(261, [](wchar_t* b, DWORD n) { return GetTempPathW(n, b); });
}

std::wstring GetCurrentUserName() {
  DWORD size = 1024;
  std::wstring buf(size, L'\0');
  // On success size holds the count written, including the null.
  if (!GetUserNameW(buf.data(), &size) || size == 0) return {};
  buf.resize(size - 1);  // the count includes the terminating null
  return buf;
}

std::wstring GetUserSidString() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  const THandle owner(token);
  // The buffer is aligned for TOKEN_USER because the SID it points to lies in the same buffer.
  alignas(TOKEN_USER) BYTE buffer[4096];
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size)) return {};
  // The system's own text: an identifier authority of 256 and more is
  // written in hexadecimal, as Windows names such SIDs.
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) return {};
  std::wstring sid(text);
  // ConvertSidToStringSidW allocates the text with LocalAlloc, so it is freed with LocalFree once
  // copied.
  LocalFree(text);
  return sid;
}

bool GetUserNameInFormat(int NameFormat, std::wstring& Name) {
  TModule secur(LoadLibrarySafe(L"secur32.dll"));
  using TGetUserNameEx = BOOLEAN(WINAPI*)(int, LPWSTR, PULONG);
  auto get = BindEntry<TGetUserNameEx>(secur.Get(), "GetUserNameExW");
  if (!get) return false;
  ULONG size = 1024;
  std::wstring buf(size, L'\0');
  if (!get(NameFormat, buf.data(), &size)) return false;
  // The length is taken from the first null rather than from size.
  buf.resize(wcsnlen(buf.c_str(), buf.size()));
  Name = buf;
  return true;
}

std::wstring GetSamUserName() {
  std::wstring name;
  if (GetUserNameInFormat(2 /* NameSamCompatible */, name)) return name;
  // Falls back to the plain user name when GetUserNameExW is missing or fails.
  return GetCurrentUserName();
}

std::wstring GetLocalComputerName() {
  DWORD size = 1024;
  std::wstring buf(size, L'\0');
  if (!GetComputerNameW(buf.data(), &size)) return {};
  // On success size holds the length without the null.
  buf.resize(size);
  return buf;
}

std::wstring GetAllUsersFolder() {
  bool ok = false;
  std::wstring folder = ExpandEnv(L"%ALLUSERSPROFILE%", ok);
  // Falls back to the Windows folder when expanding fails.
  return ok ? folder : GetWindowsFolder();
}

std::wstring GetPublicFolder() {
  // ExpandEnvironmentStrings leaves an undefined variable as it stands: that
  // is no folder.
  bool ok = false;
  std::wstring folder = ExpandEnv(L"%PUBLIC%", ok);
  if (!ok || folder.empty() || folder.find(L'%') != std::wstring::npos) return {};
  return folder;
}

// A MajorVersion of 0 makes these checks false.
bool IsNT4OrLater() { return Bound().MajorVersion >= 4; }
bool IsWin2000OrLater() { return Bound().MajorVersion >= 5; }
bool IsVistaOrLater() { return Bound().MajorVersion >= 6; }

bool Is64BitWindows() {
  using TGetNativeSystemInfo = void(WINAPI*)(LPSYSTEM_INFO);
  auto get = BindEntry<TGetNativeSystemInfo>(GetModuleHandleW(L"kernel32.dll"), "GetNativeSystemInfo");
  if (!get) return false;
  SYSTEM_INFO info{};
  get(&info);
  // Every architecture other than x86 counts as 64-bit; without GetNativeSystemInfo the answer is
  // false.
  return info.wProcessorArchitecture != PROCESSOR_ARCHITECTURE_INTEL;
}

bool Is64BitProcess() {
  if (!Is64BitWindows()) return false;
  using TIsWow64Process = BOOL(WINAPI*)(HANDLE, PBOOL);
  auto isWow = BindEntry<TIsWow64Process>(GetModuleHandleW(L"kernel32.dll"), "IsWow64Process");
  BOOL wow = TRUE;
  // On 64-bit Windows a process not running under WOW64 is 64-bit; a missing or failing
  // IsWow64Process gives false.
  return isWow && isWow(GetCurrentProcess(), &wow) && !wow;
}

namespace {
// Process-wide and read by each ReadFileVersionInfo call.
TVersionInfoOptions FVersionInfoOptions;
}  // namespace

TVersionInfoOptions SetVersionInfoOptions(const TVersionInfoOptions& Options) {
  // Returns the options that were in place, so a caller can put them back.
  return std::exchange(FVersionInfoOptions, Options);
}

bool ReadFileVersionInfo(const std::wstring& FileName, TFileVersionInfo& Info) {
  // Returns false before Windows 2000 or without a version resource. Only the first translation is
  // used, e.g. Language 0x0409 and CodePage 0x04B0 give the block "\StringFileInfo\040904B0\".
  if (!IsWin2000OrLater()) return false;
  Info = TFileVersionInfo{};
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(FileName.c_str(), &handle);
  if (size == 0) return false;
  std::vector<BYTE> data(size);
  if (!GetFileVersionInfoW(FileName.c_str(), 0, size, data.data())) return false;
  struct TTranslation {
    WORD Language, CodePage;
  };
  TTranslation* translation = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &len) ||
      len < sizeof(TTranslation))
    return true;  // no translation table: the values cannot be located
  const std::wstring block = L"\\StringFileInfo\\" +
                             Format(L"%.4X%.4X", {unsigned(translation->Language), unsigned(translation->CodePage)}) +
                             L"\\";
  // The short record is the first six.
  constexpr size_t kShortRecordKeys = 6;
  const struct {
    const wchar_t* Key;
    std::wstring TFileVersionInfo::*Field;
  } keys[] = {
      {L"CompanyName", &TFileVersionInfo::Company},      {L"FileDescription", &TFileVersionInfo::Description},
      {L"FileVersion", &TFileVersionInfo::Version},      {L"InternalName", &TFileVersionInfo::InternalName},
      {L"LegalCopyright", &TFileVersionInfo::Copyright}, {L"Comments", &TFileVersionInfo::Comments},
      {L"ProductName", &TFileVersionInfo::ProductName},  {L"ProductVersion", &TFileVersionInfo::ProductVersion},
  };
  const size_t count = FVersionInfoOptions.ShortRecord ? kShortRecordKeys : std::size(keys);
  for (size_t i = 0; i < count; ++i) {
    wchar_t* value = nullptr;
    UINT chars = 0;
    if (VerQueryValueW(data.data(), (block + keys[i].Key).c_str(), reinterpret_cast<void**>(&value), &chars) && value) {
      const std::wstring_view text(value, wcsnlen(value, chars));
      // The short record trims both ends; the full record removes only trailing spaces. Keys that
      // are not found leave their field empty.
      Info.*keys[i].Field = FVersionInfoOptions.ShortRecord ? std::wstring(Trim(text)) : TrimTrailingChar(text, L' ');
    }
  }
  return true;
}

std::wstring GetShortFileVersion(const std::wstring& FileName, const std::wstring& Default) {
  TFileVersionInfo info;
  if (!ReadFileVersionInfo(FileName, info)) return Default;
  size_t dot = info.Version.rfind(L'.');
  return dot == std::wstring::npos ? info.Version : info.Version.substr(0, dot);
}

std::wstring GetProcessImageName(DWORD ProcessId) {
  if (!Bound().QueryFullProcessImageName) return {};
  // Limited query rights are enough for the image name and work for more processes than full query
  // rights.
  THandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, ProcessId));
  if (!process.Valid()) return {};
  DWORD size = 1024;
  std::wstring buf(size, L'\0');
  // On success size holds the length without the null.
  if (!Bound().QueryFullProcessImageName(process.Get(), 0, buf.data(), &size)) return {};
  buf.resize(size);
  return buf;
}

bool IsProcessRunning(const std::wstring& ExeName, bool ByPath) {
  THandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot.Valid()) return false;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
    std::wstring name;
    if (!ByPath)
      name.assign(entry.szExeFile, wcsnlen(entry.szExeFile, MAX_PATH));
    else if (entry.th32ProcessID != 0)
      name = GetProcessImageName(entry.th32ProcessID);
    // Names and paths are compared ignoring case through SameFileName.
    if (!name.empty() && SameFileName(name, ExeName)) return true;
  }
  return false;
}

bool IsWine() {
  TModule ntdll(LoadLibrarySafe(L"ntdll.dll"));
  // Wine's ntdll exports wine_get_version; Windows' own does not.
  return ntdll.Get() && GetProcAddress(ntdll.Get(), "wine_get_version") != nullptr;
}

HMODULE LoadLibrarySafe(const std::wstring& Name, UINT ErrorMode) {
  const UINT oldMode = SetErrorMode(ErrorMode);
  // A library's initialisation may raise floating-point exceptions that the
  // program has unmasked; mask them while it runs.
  const unsigned int oldMask = _controlfp(0, 0);
  _controlfp(oldMask | _EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW | _EM_UNDERFLOW, _MCW_EM);
  // System libraries only, and only from System32: never from the current
  // or the program's folder, where a planted DLL of the same name may lie.
  HMODULE module = LoadLibraryExW(Name.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // The floating-point mask and the error mode are restored in reverse order, whether or not the
  // load succeeded.
  _controlfp(oldMask, _MCW_EM);
  SetErrorMode(oldMode);
  return module;
}
