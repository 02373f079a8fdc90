#pragma once
// Reports into the Windows application event log under an event source. The
// raw calls go through IEventLogCalls, so a test puts a recorder in their
// place: the system's would write into the machine's log.
#include <windows.h>

#include <string>
#include <vector>

class IEventLogCalls {
public:
  virtual ~IEventLogCalls() = default;
  virtual HANDLE RegisterEventSourceW(const wchar_t* Server, const wchar_t* Source) = 0;
  virtual BOOL ReportEventW(HANDLE EventLog, WORD Type, WORD Category, DWORD EventID, PSID UserSid, WORD NumStrings,
                            DWORD DataSize, const wchar_t** Strings, void* RawData) = 0;
  virtual BOOL DeregisterEventSource(HANDLE EventLog) = 0;
};

// Puts calls in place (nullptr: the system's again) and returns those that were.
IEventLogCalls* SetEventLogCalls(IEventLogCalls* Calls);

// An event source of the local computer, opened with the object and
// deregistered with it, both through the calls in place when it was opened.
class TEventSource {
public:
  explicit TEventSource(const std::wstring& Source);
  ~TEventSource();
  TEventSource(const TEventSource&) = delete;
  TEventSource& operator=(const TEventSource&) = delete;

  // False when the source could not be registered (the cause in GetLastError).
  bool Valid() const { return FHandle != nullptr; }
  // ReportEventW without a user SID or raw data; 0 on success, else the
  // error code. Only for a valid source.
  DWORD Report(WORD EventType, WORD Category, DWORD EventID, const std::vector<std::wstring>& Strings);

private:
  IEventLogCalls& FCalls;
  HANDLE FHandle;
};

// One entry under Source with the strings as its insertion strings (none is
// allowed): 0 when written, else the error code of the report. When the
// source cannot be registered, nothing is written and the result is 0 as
// well: the caller has no other place to report to.
DWORD WriteEventLog(const std::wstring& Source, WORD EventType, WORD Category, DWORD EventID,
                    const std::vector<std::wstring>& Strings);
