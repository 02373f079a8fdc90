// The action after an unattended run, through doubles of the system calls:
// which call each mode makes, and how a failure is told.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "apps/common/ProgramEndAction.h"
#include "foundation/WinApiUtils.h"
#include "ui/WinUtils.h"

namespace {

// Stands in for both system-call interfaces and records each call with its arguments in Made. A
// test can then compare the exact sequence. Calls that always answer TRUE or FALSE, and record
// nothing, are not expected in any case.
class TCalls : public IShutdownCalls, public ISessionCalls {
public:
  std::vector<std::wstring> Made;
  bool Fail = false;

  // Records "ask", so a case whose Made list lacks it proves that no question was put.
  bool ConfirmYesNo(const std::wstring&) override {
    Made.push_back(L"ask");
    return true;
  }
  BOOL AdjustTokenPrivileges(HANDLE, TOKEN_PRIVILEGES&) override { return TRUE; }
  BOOL ExitWindowsEx(UINT Flags, DWORD Reason) override {
    Made.push_back(L"exit " + std::to_wstring(Flags) + L" " + std::to_wstring(Reason));
    return Result();
  }
  BOOL InitiateSystemShutdownExW(wchar_t*, wchar_t*, DWORD, BOOL, BOOL Restart, DWORD Reason) override {
    Made.push_back(L"shutdown " + std::to_wstring(Restart) + L" " + std::to_wstring(Reason));
    return Result();
  }
  BOOLEAN SetSuspendState(BOOLEAN Hibernate, BOOLEAN Force, BOOLEAN DisableWake) override {
    Made.push_back(L"suspend " + std::to_wstring(Hibernate) + std::to_wstring(Force) + std::to_wstring(DisableWake));
    return Result();
  }
  BOOL LockWorkStation() override { return TRUE; }
  BOOL CreateProcessWithLogonW(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR,
                               LPSTARTUPINFOW, LPPROCESS_INFORMATION) override {
    return FALSE;
  }

private:
  // On failure it sets ERROR_ACCESS_DENIED as the last error before returning FALSE, so the code
  // under test has a real system message to add to its error text.
  BOOL Result() {
    if (!Fail) return TRUE;
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
};

// Answers every confirmation with its default and collects error texts; progress is ignored.
class TPort : public IProgramPort {
public:
  std::vector<std::wstring> Errors;
  bool ConfirmYesNo(const std::wstring&, bool DefaultYes) override { return DefaultYes; }
  void ShowError(const std::wstring& Text) override { Errors.push_back(Text); }
  void ShowProgress(int) override {}
};

// Runs Action with Calls in place of the system's.
bool RunWith(TCalls& Calls, const TAfterRun& Action, TPort& Port) {
  // Both interfaces are swapped in before the run, and the previous ones are put back afterwards,
  // so other tests see the system's calls again.
  IShutdownCalls* shutdown = SetShutdownCalls(&Calls);
  ISessionCalls* session = SetSessionCalls(&Calls);
  const bool done = RunEndAction(Action, Port, nullptr);
  SetShutdownCalls(shutdown);
  SetSessionCalls(session);
  return done;
}

// Built the same way TCalls formats its numbers, so the expected strings match the recorded ones
// character for character.
const std::wstring kPlanned = std::to_wstring(SHTDN_REASON_FLAG_PLANNED);
const std::wstring kLogOff = std::to_wstring(EWX_LOGOFF | EWX_FORCEIFHUNG);

TEST(ProgramEndAction, EachModeMakesItsOneCallWithoutAQuestion) {
  struct TCase {
    TAfterRun Action;
    std::vector<std::wstring> Made;
  };
  // The suspend entry's three digits are Hibernate, Force and DisableWake, so "100" is hibernation
  // with no force and wake allowed. dmShutdown and dmPowerOff produce the same call with Restart
  // 0.
  const TCase cases[] = {
      {{dmNone, smNone}, {}},
      {{dmLogOff, smNone}, {L"exit " + kLogOff + L" " + kPlanned}},
      {{dmShutdown, smNone}, {L"shutdown 0 " + kPlanned}},
      {{dmPowerOff, smNone}, {L"shutdown 0 " + kPlanned}},
      {{dmRestart, smNone}, {L"shutdown 1 " + kPlanned}},
      {{dmShutdown, smHibernate}, {L"shutdown 0 " + kPlanned}},  // the shutdown wins
      {{dmNone, smStandby}, {L"suspend 000"}},
      {{dmNone, smHibernate}, {L"suspend 100"}},
  };
  for (const TCase& c : cases) {
    // Labels each iteration with its two modes, so a failing case can be identified.
    SCOPED_TRACE(std::to_string(c.Action.LogOffMode) + "/" + std::to_string(c.Action.SuspendMode));
    TCalls calls;
    TPort port;
    EXPECT_TRUE(RunWith(calls, c.Action, port));
    EXPECT_EQ(calls.Made, c.Made);
    EXPECT_TRUE(port.Errors.empty());
  }
}

// Every system call fails here. The run must report false and give exactly one error, and that
// error starts with the mode's fixed line.
TEST(ProgramEndAction, AFailureIsToldWithTheSystemsReason) {
  const struct {
    TAfterRun Action;
    const wchar_t* Text;
  } cases[] = {
      {{dmLogOff, smNone}, L"  *** Error on shutting down or logging off!\r\n"},
      {{dmRestart, smNone}, L"  *** Error on shutting down or logging off!\r\n"},
      {{dmNone, smStandby}, L"  *** Error on suspending system!\r\n"},
  };
  for (const auto& c : cases) {
    TCalls calls;
    calls.Fail = true;
    TPort port;
    EXPECT_FALSE(RunWith(calls, c.Action, port));
    ASSERT_EQ(port.Errors.size(), 1u);
    const std::wstring& error = port.Errors.front();
    // rfind with position 0 only matches at the start, so this checks that the text is a prefix.
    EXPECT_EQ(error.rfind(c.Text, 0), 0u);
    // The second line holds the system's text for the call's error.
    EXPECT_GT(error.size(), std::wstring(c.Text).size());
  }
}

}  // namespace
