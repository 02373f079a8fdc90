/*
 * Writes entries into the Windows application event log through whichever IEventLogCalls is in
 * place: the system's forwarding object at first, or another put in place with SetEventLogCalls.
 * TEventSource takes that object when it is constructed and uses it for its report and its
 * deregistration, so calls put in place later do not reach an already open source. WriteEventLog
 * opens a source for a single report and closes it on return.
 */
#include "foundation/EventLog.h"

#include <limits>

#include "platform/Exceptions.h"
#include "platform/Replaceable.h"

namespace {

// Each member forwards its arguments unchanged to the Win32 function of the same name; the leading
// :: selects the global API, not the member itself.
class TSystemEventLogCalls : public IEventLogCalls {
public:
  HANDLE RegisterEventSourceW(const wchar_t* Server, const wchar_t* Source) override {
    return ::RegisterEventSourceW(Server, Source);
  }
  BOOL ReportEventW(HANDLE EventLog, WORD Type, WORD Category, DWORD EventID, PSID UserSid, WORD NumStrings,
                    DWORD DataSize, const wchar_t** Strings, void* RawData) override {
    return ::ReportEventW(EventLog, Type, Category, EventID, UserSid, NumStrings, DataSize, Strings, RawData);
  }
  BOOL DeregisterEventSource(HANDLE EventLog) override { return ::DeregisterEventSource(EventLog); }
};

TSystemEventLogCalls GSystemEventLogCalls;
// Starts out holding the system calls; Replace swaps in another object and returns the previous
// one, which is what SetEventLogCalls hands back.
TReplaceable<IEventLogCalls> GEventLogCalls(GSystemEventLogCalls);

}  // namespace

IEventLogCalls* SetEventLogCalls(IEventLogCalls* Calls) { return GEventLogCalls.Replace(Calls); }

// FCalls is declared before FHandle, so it is bound first and the registration already goes
// through it; a null server name means the local computer.
TEventSource::TEventSource(const std::wstring& Source)
    : FCalls(GEventLogCalls.Get()), FHandle(FCalls.RegisterEventSourceW(nullptr, Source.c_str())) {}

TEventSource::~TEventSource() {
  if (FHandle) FCalls.DeregisterEventSource(FHandle);
}

DWORD TEventSource::Report(WORD EventType, WORD Category, DWORD EventID, const std::vector<std::wstring>& Strings) {
  // The count of insertion strings is a WORD; more would be cut off silently.
  if (Strings.size() > std::numeric_limits<WORD>::max()) throw EConvertError(L"Too many event log strings");
  std::vector<const wchar_t*> strings;
  strings.reserve(Strings.size());
  for (const std::wstring& s : Strings) strings.push_back(s.c_str());
  // An empty list passes a null array with count 0. On failure the error is read right after the
  // call, before another call can overwrite it.
  const BOOL written =
      FCalls.ReportEventW(FHandle, EventType, Category, EventID, nullptr, static_cast<WORD>(strings.size()), 0,
                          strings.empty() ? nullptr : strings.data(), nullptr);
  return written ? 0 : GetLastError();
}

DWORD WriteEventLog(const std::wstring& Source, WORD EventType, WORD Category, DWORD EventID,
                    const std::vector<std::wstring>& Strings) {
  TEventSource source(Source);
  // A source that cannot be registered gives 0, the same result as a written entry.
  if (!source.Valid()) return 0;
  return source.Report(EventType, Category, EventID, Strings);
}
