/*
 * Stands in for the program's shutdown, session, event log, logon session and local clock calls,
 * installed once per process by InstallSystemDoubles. Calls that would act on the machine instead
 * append a tab-parted line to the file named by CORVANE_TEST_RECORD, written by TRecordLine. The
 * shutdown, logon session and clock doubles hand what they do not handle to the object the
 * matching setter returned when it was cleared. Environment variables steer the rest: a refused
 * end action, one faked logon session, a fixed date and the seconds of unattended boxes.
 */
#include "tests/support/SystemDoubles.h"

#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "foundation/EventLog.h"
#include "foundation/LogonSessions.h"
#include "foundation/WinApiUtils.h"
#include "platform/Exceptions.h"
#include "platform/Handles.h"
#include "platform/TextCodec.h"
#include "platform/Today.h"
#include "tests/support/TestRecord.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace test {

namespace {

// Null becomes an empty text, so a null argument still adds its field and keeps the later fields
// in their places.
std::wstring Escaped(const wchar_t* Text) { return Recorded(Text ? Text : L""); }

// One line of name and fields, appended in a single write.
class TRecordLine {
public:
  explicit TRecordLine(const wchar_t* Name) : FLine(Name) {}
  TRecordLine& Text(const wchar_t* Value) {
    // Each field follows a tab, so a line is the name and then the fields in the order they were
    // added.
    FLine += L'\t' + Escaped(Value);
    return *this;
  }
  TRecordLine& Number(unsigned long long Value) {
    FLine += L'\t' + std::to_wstring(Value);
    return *this;
  }
  // A record that cannot be written fails the program loudly: a test
  // reading it would otherwise take a missing call for one never made.
  void Write() const {
    const std::wstring file = GetEnvironmentText(L"CORVANE_TEST_RECORD");
    // With the variable unset or empty, no line is written and nothing fails.
    if (file.empty()) return;
    // OPEN_ALWAYS creates the file on first use and FILE_APPEND_DATA puts each line at its end;
    // the share flags let other handles hold the file open meanwhile.
    THandle h(CreateFileW(file.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!h.Valid()) throw EInOutError(L"Cannot open the test record " + file, static_cast<int>(GetLastError()));
    const std::string bytes = ToUtf8(FLine) + "\r\n";
    DWORD written = 0;
    // A short write or a failed close counts as a failure as well.
    if (!WriteFile(h.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size() || !h.Close())
      throw EInOutError(L"Cannot write the test record " + file, static_cast<int>(GetLastError()));
  }

private:
  std::wstring FLine;
};

// The end action's answer: recorded either way, refused when the test asks.
BOOL EndActionResult() {
  // Any non-empty value refuses; callers then read ERROR_PRIVILEGE_NOT_HELD from GetLastError.
  if (GetEnvironmentText(L"CORVANE_TEST_END_FAILS").empty()) return TRUE;
  SetLastError(ERROR_PRIVILEGE_NOT_HELD);
  return FALSE;
}

class TShutdownRecorder : public IShutdownCalls {
public:
  explicit TShutdownRecorder(IShutdownCalls* System) : FSystem(*System) {}
  bool ConfirmYesNo(const std::wstring& Prompt) override { return FSystem.ConfirmYesNo(Prompt); }
  BOOL AdjustTokenPrivileges(HANDLE Token, TOKEN_PRIVILEGES& NewState) override {
    return FSystem.AdjustTokenPrivileges(Token, NewState);
  }
  BOOL ExitWindowsEx(UINT Flags, DWORD Reason) override {
    // The line is written before the answer is chosen, so a refused call is recorded too.
    TRecordLine(L"ExitWindowsEx").Number(Flags).Number(Reason).Write();
    return EndActionResult();
  }
  BOOL InitiateSystemShutdownExW(wchar_t* MachineName, wchar_t* Message, DWORD Timeout, BOOL ForceAppsClosed,
                                 BOOL RebootAfterShutdown, DWORD Reason) override {
    TRecordLine(L"InitiateSystemShutdownExW")
        .Text(MachineName)
        .Text(Message)
        .Number(Timeout)
        .Number(ForceAppsClosed != FALSE)
        .Number(RebootAfterShutdown != FALSE)
        .Number(Reason)
        .Write();
    return EndActionResult();
  }

private:
  IShutdownCalls& FSystem;
};

class TSessionRecorder : public ISessionCalls {
public:
  BOOLEAN SetSuspendState(BOOLEAN Hibernate, BOOLEAN Force, BOOLEAN DisableWakeEvents) override {
    TRecordLine(L"SetSuspendState")
        .Number(Hibernate != FALSE)
        .Number(Force != FALSE)
        .Number(DisableWakeEvents != FALSE)
        .Write();
    return static_cast<BOOLEAN>(EndActionResult());
  }
  BOOL LockWorkStation() override {
    TRecordLine(L"LockWorkStation").Write();
    // Unlike the end actions, locking is never refused.
    return TRUE;
  }
  BOOL CreateProcessWithLogonW(LPCWSTR User, LPCWSTR Domain, LPCWSTR Password, DWORD LogonFlags,
                               LPCWSTR ApplicationName, LPWSTR CommandLine, DWORD CreationFlags, LPVOID Environment,
                               LPCWSTR CurrentDirectory, LPSTARTUPINFOW StartupInfo,
                               LPPROCESS_INFORMATION ProcessInformation) override {
    TRecordLine(L"CreateProcessWithLogonW")
        .Text(User)
        .Text(Domain)
        .Text(Password)
        .Number(LogonFlags)
        .Text(CommandLine)
        .Write();
    // The process really starts, under the current user with CreateProcessW; the user, domain and
    // password are only recorded.
    return CreateProcessW(ApplicationName, CommandLine, nullptr, nullptr, FALSE, CreationFlags, Environment,
                          CurrentDirectory, StartupInfo, ProcessInformation);
  }
};

// An event source is its name, owned by the handle the recorder gives out.
class TEventLogRecorder : public IEventLogCalls {
public:
  HANDLE RegisterEventSourceW(const wchar_t*, const wchar_t* Source) override {
    // The handle is a heap text: ReportEventW casts it back and DeregisterEventSource deletes it,
    // so both need a handle from this method.
    return new std::wstring(Source ? Source : L"");
  }
  BOOL ReportEventW(HANDLE EventLog, WORD Type, WORD Category, DWORD EventID, PSID, WORD NumStrings, DWORD,
                    const wchar_t** Strings, void*) override {
    TRecordLine line(L"ReportEventW");
    line.Text(static_cast<std::wstring*>(EventLog)->c_str()).Number(Type).Number(Category).Number(EventID);
    // Each of the NumStrings strings adds one field after the event ID.
    for (WORD i = 0; i < NumStrings; ++i) line.Text(Strings[i]);
    line.Write();
    return TRUE;
  }
  BOOL DeregisterEventSource(HANDLE EventLog) override {
    delete static_cast<std::wstring*>(EventLog);
    return TRUE;
  }
};

// One session of the current user, of the type the test asked for.
class TOneSession : public ILogonSessionApi {
public:
  explicit TOneSession(ULONG LogonType) : FLogonType(LogonType), FUser(GetCurrentUserName()) {
    // The check runs at construction, so Load fails instead of giving a session without a user.
    if (FUser.empty()) throw EInOutError(L"Cannot read the user name", static_cast<int>(GetLastError()));
  }
  NTSTATUS EnumerateLogonSessions(ULONG& Count, PLUID& List) override {
    Count = 1;
    // The list points into this object and holds one zeroed LUID, valid while the object lives.
    List = &FSession;
    return 0;
  }
  NTSTATUS GetLogonSessionData(LUID&, PSECURITY_LOGON_SESSION_DATA& Data) override {
    // Rebuilt on each call; its user name points into FUser.
    FData = SECURITY_LOGON_SESSION_DATA{};
    FData.Size = sizeof FData;
    FData.LogonType = FLogonType;
    FData.UserName.Buffer = FUser.data();
    // The lengths of a UNICODE_STRING count bytes: a three-letter name gives 6.
    FData.UserName.Length = static_cast<USHORT>(FUser.size() * sizeof(wchar_t));
    FData.UserName.MaximumLength = FData.UserName.Length;
    Data = &FData;
    return 0;
  }
  // The buffers are this object's own.
  NTSTATUS FreeReturnBuffer(void*) override { return 0; }

private:
  ULONG FLogonType;
  std::wstring FUser;
  LUID FSession{};
  SECURITY_LOGON_SESSION_DATA FData{};
};

class TSessionTypeDouble : public ILogonSessionLibrary {
public:
  explicit TSessionTypeDouble(ILogonSessionLibrary* System) : FSystem(*System) {}
  std::unique_ptr<ILogonSessionApi> Load() override {
    const std::wstring type = GetEnvironmentText(L"CORVANE_TEST_SESSION_TYPE");
    if (type.empty()) return FSystem.Load();
    // The text is read as a decimal number, and a text with no leading digits gives 0.
    return std::make_unique<TOneSession>(wcstoul(type.c_str(), nullptr, 10));
  }

private:
  ILogonSessionLibrary& FSystem;
};

class TDateDouble : public ILocalClock {
public:
  explicit TDateDouble(ILocalClock* System) : FSystem(*System) {}
  // A text that is no date gives none, and Today() raises.
  SYSTEMTIME LocalTime() override {
    const std::wstring date = GetEnvironmentText(L"CORVANE_TEST_DATE");
    if (date.empty()) return FSystem.LocalTime();
    SYSTEMTIME day{};
    wchar_t rest = 0;
    // Only the form is checked, not the ranges. %lc catches what is left: "1-2-345678" reads 1, 2
    // and 34, then '5' into rest, so four fields come back and the text is refused.
    if (date.size() != 10 ||
        swscanf(date.c_str(), L"%4hu-%2hu-%2hu%lc", &day.wYear, &day.wMonth, &day.wDay, &rest) != 3)
      return SYSTEMTIME{};
    return day;
  }

private:
  ILocalClock& FSystem;
};

}  // namespace

void InstallSystemDoubles() {
  // A second call does nothing; the doubles are function statics and live until the program ends.
  static bool installed = false;
  if (installed) return;
  installed = true;
  // The recorder keeps a reference to what the cleared setter returned, so that has to be an
  // object, and the recorder is installed only after it.
  static TShutdownRecorder shutdown(SetShutdownCalls(nullptr));
  SetShutdownCalls(&shutdown);
  static TSessionRecorder session;
  SetSessionCalls(&session);
  static TEventLogRecorder eventLog;
  SetEventLogCalls(&eventLog);
  static TSessionTypeDouble sessionType(SetLogonSessionLibrary(nullptr));
  SetLogonSessionLibrary(&sessionType);
  static TDateDouble date(SetLocalClock(nullptr));
  SetLocalClock(&date);
  // _wtoi gives 0 for an unset or non-numeric text, so only a positive number changes the seconds.
  const int boxSeconds = _wtoi(GetEnvironmentText(L"CORVANE_TEST_BOX_SECONDS").c_str());
  if (boxSeconds > 0) SetUnattendedBoxSeconds(boxSeconds);
}

}  // namespace test
