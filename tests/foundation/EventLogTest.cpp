/*
 * Tests WriteEventLog and TEventSource through a double that the event-log code calls instead of
 * the system's functions while the double exists. The double records every call as one line of
 * text and fails registration or reporting on request. The tests therefore compare the exact call
 * sequence: one register, the reports, then one deregister, and nothing after a failed
 * registration.
 */
#include "foundation/EventLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A log that keeps what it was given; registering and reporting succeed as told.
class TEventLogDouble : public IEventLogCalls {
public:
  // Installing itself in the constructor and reinstalling the previous calls in the destructor
  // limits the redirection to the double's lifetime. The loop below creates a fresh double for
  // each case.
  TEventLogDouble() : FPrevious(SetEventLogCalls(this)) {}
  ~TEventLogDouble() override { SetEventLogCalls(FPrevious); }

  HANDLE RegisterEventSourceW(const wchar_t* Server, const wchar_t* Source) override {
    Calls.push_back(std::wstring(L"register ") + (Server ? Server : L"(local)") + L" " + Source);
    // Fails the way the system does, with a null handle and a last error set.
    if (!Registers) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    return Handle;
  }
  BOOL ReportEventW(HANDLE EventLog, WORD Type, WORD Category, DWORD EventID, PSID UserSid, WORD NumStrings,
                    DWORD DataSize, const wchar_t** Strings, void* RawData) override {
    std::wstring call = L"report " + std::to_wstring(Type) + L" " + std::to_wstring(Category) + L" " +
                        std::to_wstring(EventID) + L" " + std::to_wstring(NumStrings);
    for (WORD i = 0; i < NumStrings; ++i) call += L" [" + std::wstring(Strings[i]) + L"]";
    // Unexpected arguments become marker text in the call line, so a wrong handle, a SID, raw data
    // or a string array with a zero count makes the expected list differ.
    if (EventLog != Handle) call += L" wrong handle";
    if (UserSid || DataSize || RawData) call += L" with SID or data";
    if (!NumStrings && Strings) call += L" strings without count";
    Calls.push_back(call);
    if (!Reports) SetLastError(ERROR_LOG_FILE_FULL);
    return Reports;
  }
  BOOL DeregisterEventSource(HANDLE EventLog) override {
    Calls.push_back(EventLog == Handle ? L"deregister" : L"deregister wrong handle");
    // What deregistering leaves in GetLastError must not become the result.
    SetLastError(ERROR_INVALID_HANDLE);
    return TRUE;
  }

  // Only compared against the handle passed back in, never given to the system.
  HANDLE Handle = reinterpret_cast<HANDLE>(0x1234);
  bool Registers = true, Reports = true;
  std::vector<std::wstring> Calls;

private:
  IEventLogCalls* FPrevious;
};

TEST(EventLog, WritesOneEntryAndClosesTheSource) {
  const struct {
    const char* Name;
    bool Registers, Reports;
    std::vector<std::wstring> Strings;
    DWORD Result;
    std::vector<std::wstring> Calls;
  } cases[] = {
      {"two strings",
       true,
       true,
       {L"Weekly", L"C:\\Jobs\\home.buj"},
       0,
       {L"register (local) Corvane", L"report 4 0 1073741848 2 [Weekly] [C:\\Jobs\\home.buj]", L"deregister"}},
      {"no strings", true, true, {}, 0, {L"register (local) Corvane", L"report 4 0 1073741848 0", L"deregister"}},
      {"the report fails: its error, the source closed",
       true,
       false,
       {L"x"},
       ERROR_LOG_FILE_FULL,
       {L"register (local) Corvane", L"report 4 0 1073741848 1 [x]", L"deregister"}},
      {"no source: nothing written, no error", false, true, {L"x"}, 0, {L"register (local) Corvane"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TEventLogDouble log;
    log.Registers = c.Registers;
    log.Reports = c.Reports;
    // 0x40000018 appears in the recorded line as 1073741848 because std::to_wstring prints
    // decimal. The failing-report case expects ERROR_LOG_FILE_FULL, which shows that the error is
    // taken before deregistering overwrites GetLastError.
    EXPECT_EQ(WriteEventLog(L"Corvane", EVENTLOG_INFORMATION_TYPE, 0, 0x40000018, c.Strings), c.Result);
    EXPECT_EQ(log.Calls, c.Calls);
  }
}

TEST(EventLog, ASourceReportsSeveralTimesAndClosesOnce) {
  TEventLogDouble log;
  {
    // Each Report returns 0 on success; leaving the block destroys the source, which produces the
    // single deregister.
    TEventSource source(L"Corvane");
    ASSERT_TRUE(source.Valid());
    EXPECT_EQ(source.Report(EVENTLOG_ERROR_TYPE, 3, 0xC0000020, {L"a"}), 0u);
    EXPECT_EQ(source.Report(EVENTLOG_WARNING_TYPE, 0, 7, {}), 0u);
  }
  // EVENTLOG_ERROR_TYPE and EVENTLOG_WARNING_TYPE are 1 and 2, and 0xC0000020 prints as
  // 3221225504.
  const std::vector<std::wstring> expected{L"register (local) Corvane", L"report 1 3 3221225504 1 [a]",
                                           L"report 2 0 7 0", L"deregister"};
  EXPECT_EQ(log.Calls, expected);
}

}  // namespace
