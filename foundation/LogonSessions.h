#pragma once
// The logon type of a user's session, from the LSA's logon sessions. The
// calls of secur32.dll are loaded for each question and go through
// ILogonSessionLibrary, so a test gives sessions of its own.
#include <windows.h>
// ntsecapi.h needs the types of windows.h.
#include <ntsecapi.h>

#include <memory>
#include <string>

// The calls of a loaded secur32.dll.
class ILogonSessionApi {
public:
  virtual ~ILogonSessionApi() = default;
  virtual NTSTATUS EnumerateLogonSessions(ULONG& Count, PLUID& List) = 0;
  virtual NTSTATUS GetLogonSessionData(LUID& Session, PSECURITY_LOGON_SESSION_DATA& Data) = 0;
  virtual NTSTATUS FreeReturnBuffer(void* Buffer) = 0;
};

class ILogonSessionLibrary {
public:
  virtual ~ILogonSessionLibrary() = default;
  // The library loaded now and freed with the result; null when it or one of
  // the three calls is missing.
  virtual std::unique_ptr<ILogonSessionApi> Load() = 0;
};

// Puts a library in place (nullptr: the system's again) and returns the one that was.
ILogonSessionLibrary* SetLogonSessionLibrary(ILogonSessionLibrary* Library);

// The logon type (SECURITY_LOGON_TYPE) of the first session, in the order
// the LSA lists them, whose user name is UserName without regard to case and
// whose type is not 0; 0 when there is none, when the sessions cannot be
// listed (the cause in GetLastError) or when secur32.dll lacks the calls.
ULONG GetLogonSessionType(const std::wstring& UserName);
// Whether the user's session is a batch logon (a scheduled task's).
bool IsBatchLogon(const std::wstring& UserName);
