// The test build of a program, made by corvane_program_test_build, run as a
// process of its own: the recorders take the calls that must never really
// happen, and the shipped program holds none of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/LogonSessions.h"
#include "foundation/WinApiUtils.h"
#include "platform/DateTimeFormat.h"
#include "tests/support/TestRecord.h"
#include "tests/support/TestSupport.h"

namespace {

std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

void SetEnv(const wchar_t* name, const std::wstring& value) {
  // An empty value passes null, which removes the variable, so a case with an empty date or
  // session type leaves the probe to ask the system. ASSERT_TRUE here ends only this helper, not
  // the calling test.
  ASSERT_TRUE(SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str()));
}

bool Contains(const std::string& bytes, const std::string& what) { return bytes.find(what) != std::string::npos; }

// Widens ASCII to UTF-16LE bytes by putting a zero byte after each character, so "AB" becomes
// A,0,B,0. This lets a wide string stored in an exe be found with a plain byte search.
std::string Utf16(const std::string& ascii) {
  std::string wide;
  for (char c : ascii) wide += {c, '\0'};
  return wide;
}

TEST(SeamProbe, TheRecordersTakeEveryCallAndTheLogonStartRuns) {
  const struct {
    const char* Name;
    const wchar_t *Date, *SessionType;
  } cases[] = {
      {"date and batch session set by the test", L"2027-03-01", L"4"},
      {"unset: the system answers", L"", L""},
  };
  const std::wstring probe = test::Env(L"CORVANE_SEAM_PROBE");
  const std::wstring engine = test::FakeEngine();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::wstring record = test::OutputFile(L"record.txt");
    const std::wstring engineRecord = test::OutputFile(L"engine.txt");
    // Records from an earlier case or run are deleted so FileLines sees only this run's lines.
    DeleteFileW(record.c_str());
    DeleteFileW(engineRecord.c_str());
    SetEnv(L"CORVANE_TEST_RECORD", record);
    SetEnv(L"CORVANE_FAKE_RECORD", engineRecord);
    SetEnv(L"CORVANE_TEST_DATE", c.Date);
    SetEnv(L"CORVANE_TEST_SESSION_TYPE", c.SessionType);
    const std::wstring engineLine = Quoted(engine) + L" /probe";

    // With the variables unset, the expected date and logon type are worked out the same way the
    // probe gets them: today's local date and the current user's session type. A set variable is
    // expected as given.
    SYSTEMTIME now{};
    GetLocalTime(&now);
    const std::wstring date = *c.Date ? c.Date : FormatDateTime(L"yyyy-mm-dd", now);
    const std::wstring type =
        *c.SessionType ? c.SessionType : std::to_wstring(GetLogonSessionType(GetCurrentUserName()));
    // The fake engine is the program the probe starts under the logon, so its own record proves
    // the start really ran.
    ASSERT_EQ(test::RunAndWait(Quoted(probe) + L" " + Quoted(engine)), 0);

    // One tab-separated line per call, in the probe's order. The empty shutdown message gives the
    // empty fields, the event type arrives as its numeric value 2, and the event's tab and line
    // break appear escaped.
    const std::vector<std::wstring> expected{
        L"LockWorkStation",
        L"InitiateSystemShutdownExW\t\t\t0\t1\t0\t" + std::to_wstring(SHTDN_REASON_FLAG_PLANNED),
        L"SetSuspendState\t0\t1\t0",
        L"CreateProcessWithLogonW\tbackup\tOFFICE\ts3cret\t1\t" + test::Recorded(engineLine),
        L"ReportEventW\tCorvane\t2\t3\t2147483665\t" + date + L"\t" + type + L"\tone\\ttwo\\r\\nthree",
    };
    EXPECT_EQ(test::FileLines(record), expected);
    EXPECT_EQ(test::FileLines(engineRecord), std::vector<std::wstring>{engineLine})
        << "the logon start really ran the fake engine";
  }
  // Cleared so later tests in this process see none of these variables.
  SetEnv(L"CORVANE_TEST_RECORD", L"");
  SetEnv(L"CORVANE_FAKE_RECORD", L"");
  SetEnv(L"CORVANE_TEST_DATE", L"");
  SetEnv(L"CORVANE_TEST_SESSION_TYPE", L"");
}

TEST(SeamProbe, ItsFolderHoldsWhatTheProgramFolderHolds) {
  const std::filesystem::path folder = std::filesystem::path(test::Env(L"CORVANE_SEAM_PROBE")).parent_path();
  for (const wchar_t* file : {L"images\\default-plain.zip", L"images\\dialogs-plain.zip", L"images\\status-plain.zip",
                              L"locale\\de\\LC_MESSAGES\\default.mo", L"locale\\de\\LC_MESSAGES\\Units.mo",
                              L"libcrypto-3-x64.dll", L"libssl-3-x64.dll"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / file)) << testing::PrintToString(std::wstring(file));
  }
}

// What marks the recorders in an exe: the record's variable and a recorder's
// type name, which the run-time type information keeps.
TEST(SeamProbe, TheShippedProgramHoldsNoRecorder) {
  // The variable name is searched as UTF-16 because it sits in the exe as a wide string; the type
  // names are searched as plain bytes.
  const std::vector<std::string> marks{Utf16("CORVANE_TEST_RECORD"), "TShutdownRecorder", "TSessionRecorder"};
  const std::string probe = test::ReadBytes(test::Env(L"CORVANE_SEAM_PROBE"));
  const std::string shipped = test::ReadBytes(test::Env(L"CORVANE_RECOVER"));
  // A size floor so an empty or wrong file cannot pass the absence checks below.
  ASSERT_GT(shipped.size(), 100000u);
  for (const std::string& mark : marks) {
    SCOPED_TRACE(mark);
    EXPECT_TRUE(Contains(probe, mark)) << "the mark would find nothing";
    EXPECT_FALSE(Contains(shipped, mark));
  }
}

}  // namespace
