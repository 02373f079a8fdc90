#pragma once
// Windows calls the programs need often, and the entry points that not every
// Windows version has: those are bound once, and a missing one makes only its
// own feature fail.
#include <windows.h>

#include <cstdint>
#include <string>

// The texts of a file's version resource.
struct TFileVersionInfo {
  std::wstring Company, Description, Version, InternalName, Copyright, Comments, ProductName, ProductVersion;
};

// --- Suspending, locking, starting under another account ---------------------

// The system calls that suspend or lock the machine or start a process under
// another account. Tests put recorders in their place: the system's would
// suspend or lock the test machine, or ask for a real account.
class ISessionCalls {
public:
  virtual ~ISessionCalls() = default;
  // SetSuspendState of powrprof.dll; FALSE with ERROR_CALL_NOT_IMPLEMENTED where it is missing.
  virtual BOOLEAN SetSuspendState(BOOLEAN Hibernate, BOOLEAN Force, BOOLEAN DisableWakeEvents) = 0;
  virtual BOOL LockWorkStation() = 0;
  // CreateProcessWithLogonW of advapi32.dll; FALSE with ERROR_CALL_NOT_IMPLEMENTED where it is missing.
  virtual BOOL CreateProcessWithLogonW(LPCWSTR User, LPCWSTR Domain, LPCWSTR Password, DWORD LogonFlags,
                                       LPCWSTR ApplicationName, LPWSTR CommandLine, DWORD CreationFlags,
                                       LPVOID Environment, LPCWSTR CurrentDirectory, LPSTARTUPINFOW StartupInfo,
                                       LPPROCESS_INFORMATION ProcessInformation) = 0;
};

// Puts calls in place (nullptr: the system's again) and returns those that were.
ISessionCalls* SetSessionCalls(ISessionCalls* Calls);

// False when the function is missing or fails (the cause in GetLastError).
bool SystemSuspend(bool Hibernate, bool Force, bool DisableWakeEvents);
// LockWorkStation; false when it fails (the cause in GetLastError).
bool LockScreen();

// A process started under another account with that account's password.
struct TLogonStart {
  std::wstring User, Domain, Password;  // an empty domain: the user name says it (or the local machine)
  DWORD LogonFlags = LOGON_WITH_PROFILE;
  std::wstring CommandLine;
  DWORD CreationFlags = NORMAL_PRIORITY_CLASS;
  std::wstring WorkingFolder;  // empty: the new process's default
  WORD ShowWindow = SW_SHOW;
};
// CreateProcessWithLogonW without an application name or environment block;
// an empty domain or working folder is passed as null. False, with the cause
// in GetLastError, when the call fails or this Windows lacks it; the caller
// closes the handles of Process.
bool TryCreateProcessWithLogon(const TLogonStart& Start, PROCESS_INFORMATION& Process);

bool DestroyShutdownBlockReason(HWND Wnd);

// The value of the environment variable Name; empty when it is not set.
std::wstring GetEnvironmentText(const std::wstring& Name);

std::wstring GetWindowsFolder();
std::wstring GetTempFolder();  // with its trailing backslash
std::wstring GetCurrentUserName();
// The SID of the process's user as text ("S-1-5-21-..."); empty when the
// token cannot be read.
std::wstring GetUserSidString();
bool GetUserNameInFormat(int NameFormat, std::wstring& Name);
std::wstring GetSamUserName();  // DOMAIN\user
std::wstring GetLocalComputerName();
std::wstring GetAllUsersFolder();
std::wstring GetPublicFolder();  // empty when the system has no public folder

bool IsNT4OrLater();
bool IsWin2000OrLater();
bool IsVistaOrLater();
bool Is64BitWindows();
bool Is64BitProcess();

// The texts of FileName's version resource in Info (cleared first); false
// when the file has no version resource.
bool ReadFileVersionInfo(const std::wstring& FileName, TFileVersionInfo& Info);
// How ReadFileVersionInfo fills the record. The defaults are the suite's; the
// maintenance tools keep the short record they have always read.
struct TVersionInfoOptions {
  // Only Company to Comments are read, ProductName and ProductVersion stay
  // empty, and each text loses its blanks at both ends (not only at its end).
  bool ShortRecord = false;
};
// Puts Options in place for the records read from now on; the ones before.
TVersionInfoOptions SetVersionInfoOptions(const TVersionInfoOptions& Options);
// The file version without its last part (6.3.12.0 gives 6.3.12), or Default.
std::wstring GetShortFileVersion(const std::wstring& FileName, const std::wstring& Default);

std::wstring GetProcessImageName(DWORD ProcessId);
// Whether a process with this exe name (ByPath false) or this full image path
// (ByPath true) runs; names compare ordinally, ignoring case.
bool IsProcessRunning(const std::wstring& ExeName, bool ByPath);
bool IsWine();

// Loads a system library from the System32 folder only, with the given error
// mode and the floating-point exceptions masked while its initialisation runs.
HMODULE LoadLibrarySafe(const std::wstring& Name, UINT ErrorMode = SEM_NOOPENFILEERRORBOX);

// The entry point Name of Module as a function pointer of type T; null when
// the module is null or lacks it.
template <typename T>
T BindEntry(HMODULE Module, const char* Name) {
  return Module ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(Module, Name))) : nullptr;
}
