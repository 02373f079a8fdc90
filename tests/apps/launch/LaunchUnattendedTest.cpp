// CorvaneLaunch's unattended run without the window: the run log's lines and
// file, the groups run through a scripted runner, and the error mail. The
// mail's delivery to a real server is checked by launch_unattended_mail.py,
// which runs the UnattendedMailServer tests against its servers.
#include "apps/launch/LaunchUnattended.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "mail/mMailer10.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "tests/support/SystemDoubles.h"
#include "tests/support/TestSupport.h"

namespace {

using TLines = std::vector<std::wstring>;

// Each wchar_t is cast to char; used only for trace and failure text.
std::string Narrow(const std::wstring& S) { return std::string(S.begin(), S.end()); }

// The run-log file's bytes for the runs' lines.
std::string FileBytes(const std::vector<TLines>& Runs) {
  // Every line gets CRLF and every run one extra CRLF, e.g. runs {{"a"},{"b"}} give
  // "a\r\n\r\nb\r\n\r\n", converted to the ANSI code page.
  std::wstring text;
  for (const TLines& run : Runs) {
    for (const std::wstring& line : run) text += line + L"\r\n";
    text += L"\r\n";
  }
  return test::CodePageBytes(text, CP_ACP);
}

// Sets only the description and user, the two fields the group lines show.
TTaskProperties Group(const std::wstring& Desc, const std::wstring& User) {
  TTaskProperties group(Desc);
  group.User = User;
  return group;
}

TEST(LaunchRunLog, TitleGroupLineAndAnnouncements) {
  const std::wstring title = RunLogTitle();
  // The title must read 64-bit and carry a version of one to four dot-separated numbers.
  EXPECT_TRUE(std::regex_match(Narrow(title), std::regex(R"(CorvaneLaunch - 64-bit \(Version \d+(\.\d+){0,3}\))")))
      << Narrow(title);
  EXPECT_EQ(GroupLogLine(Group(L"Nightly", L"corp\\backup")), L"Backup group: Nightly - User name: corp\\backup");

  struct TCase {
    TDownMode Down;
    TSuspendMode Suspend;
    std::wstring Text;
  };
  // When both a shutdown mode and a suspend mode are set, the shutdown's text is the one shown;
  // dmPowerOff gives no text even with a suspend mode.
  const TCase cases[] = {
      {dmNone, smNone, L""},
      {dmShutdown, smNone, L"The system will be shut down!"},
      {dmRestart, smHibernate, L"The system will be restarted!"},  // the shutdown wins
      {dmLogOff, smNone, L"The user will be logged off!"},
      {dmNone, smStandby, L"The system will enter the standby state!"},
      {dmNone, smHibernate, L"The system will enter the hibernate state!"},
      {dmPowerOff, smStandby, L""},
  };
  for (const TCase& c : cases) EXPECT_EQ(AfterActionText(c.Down, c.Suspend), c.Text) << c.Down << " " << c.Suspend;
}

TEST(LaunchRunLog, ErrorCountTexts) {
  EXPECT_EQ(ErrorCountText(1), L"1 error");
  EXPECT_EQ(ErrorCountText(3), L"3 errors");
  EXPECT_EQ(ErrorCountText(0), L"0 errors");
  // 12345 keeps its first two and last three digits yet grows longer than "12345 errors", so a
  // separator sits among the thousands, whatever character the locale uses.
  const std::wstring many = ErrorCountText(12345);
  EXPECT_EQ(many.substr(0, 2), L"12");
  EXPECT_EQ(many.substr(many.size() - 10), L"345 errors") << Narrow(many);
  EXPECT_GT(many.size(), std::wstring(L"12345 errors").size()) << "thousands grouped";
}

TEST(LaunchRunLog, AppendCreatesTheFileAndAppendsEachRunInTheAnsiCodePage) {
  const std::wstring file = test::OutputFile(L"append.log");
  // Deleted first, so the first append has to create the file.
  DeleteFileW(file.c_str());
  // The umlaut and sharp s show that the text is written in the ANSI code page, not as UTF-16.
  const TLines first{L"CorvaneLaunch - 64-bit (Version 4.5.0.0)", L"  ==> Start: Gr\u00fc\u00dfe"};
  const TLines second{L"  *** Unknown group: x"};
  std::wstring error;
  ASSERT_TRUE(AppendRunLog(file, first, error, 10)) << Narrow(error);
  EXPECT_TRUE(error.empty());
  ASSERT_TRUE(AppendRunLog(file, second, error, 10)) << Narrow(error);
  // Both runs appear in order, each closed by a blank line as FileBytes builds them.
  EXPECT_EQ(test::ReadBytes(file), FileBytes({first, second}));
}

TEST(LaunchRunLog, AFileThatCannotBeOpenedIsReportedAndLeftAsItWas) {
  const std::wstring locked = test::OutputFile(L"locked.log");
  test::WriteBytes(locked, "earlier run\r\n\r\n");
  // Opened without sharing, so any other open of the file, AppendRunLog's included, fails with a
  // sharing violation while holder is open.
  const HANDLE holder =
      CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  std::wstring error;
  EXPECT_FALSE(AppendRunLog(locked, {L"line"}, error, 10));
  // Closed before reading, so ReadBytes can open the file.
  CloseHandle(holder);
  // The error carries both its own wording and the system's text, and the earlier run stays
  // untouched.
  EXPECT_NE(error.find(L"could not be opened"), std::wstring::npos) << Narrow(error);
  EXPECT_NE(error.find(SysErrorMessage(ERROR_SHARING_VIOLATION)), std::wstring::npos) << Narrow(error);
  EXPECT_EQ(test::ReadBytes(locked), "earlier run\r\n\r\n");

  // A missing folder is not created: the append fails, its error names the path, and no file
  // appears.
  const std::wstring noFolder = test::OutputFile(L"missing-folder\\run.log");
  EXPECT_FALSE(AppendRunLog(noFolder, {L"line"}, error, 10));
  EXPECT_NE(error.find(L"missing-folder\\run.log"), std::wstring::npos) << Narrow(error);
  EXPECT_FALSE(test::Exists(noFolder));
}

// RunUnattended with a runner that logs what it was given and answers from
// a script.
class LaunchUnattendedRun : public testing::Test {
protected:
  // Three groups, the second with a domain user; the cases refer to them by description.
  std::vector<TTaskProperties> Groups{Group(L"Daily", L"backup"), Group(L"Weekly", L"corp\\backup"),
                                      Group(L"Monthly", L"admin")};
  TUnattendedRun Run;
  TLaunchMailData Mail;  // the defaults
  TmMailer Mailer;
  TRunLog Log;
  // Descriptions of the groups handed to the runner, in call order.
  std::vector<std::wstring> Ran;
  // CancelAt makes the runner return false for that group; ThrowAt makes it throw.
  std::wstring CancelAt, ThrowAt;
  bool ThrowStd = false;  // ThrowAt throws what the program does not expect

  // A short retry delay keeps the failing log writes quick.
  void SetUp() override { Run.LogRetryMs = 10; }
  void Execute() {
    // Log is not cleared here; the cases expect each call to start it afresh, as their error
    // counts show.
    RunUnattended(
        Groups, Run, Mail, Mailer,
        [this](TTaskProperties& G) {
          Ran.push_back(G.Desc);
          // ThrowStd chooses a std::length_error over the program's own Exception, whose message
          // becomes the group's error line.
          if (G.Desc == ThrowAt && ThrowStd) throw std::length_error("basic_string::_M_create");
          if (G.Desc == ThrowAt) throw Exception(L"Error on starting Corvane: denied");
          return G.Desc != CancelAt;
        },
        Log);
  }
  // The lines between the start and the end line.
  TLines Middle() const {
    // Skips the title and start lines, then drops from the back up to and including the last line
    // beginning "  ==> End: ", so announcements and mail lines after it are cut as well; with no
    // end line nothing is left.
    if (Log.Lines.size() < 3) return {};
    TLines lines(Log.Lines.begin() + 2, Log.Lines.end());
    while (!lines.empty() && lines.back().rfind(L"  ==> End: ", 0) != 0) lines.pop_back();
    if (!lines.empty()) lines.pop_back();
    return lines;
  }
};

TEST_F(LaunchUnattendedRun, NamesRunInTheirOrderAndUnknownNamesAreCountedErrors) {
  struct TCase {
    std::wstring List;
    std::wstring CancelAt, ThrowAt;
    std::vector<std::wstring> Ran;
    TLines Lines;
    int Errors;
    bool ThrowStd = false;
  };
  const std::wstring daily = L"  ->  Backup group: Daily - User name: backup";
  const std::wstring weekly = L"  ->  Backup group: Weekly - User name: corp\\backup";
  const std::wstring monthly = L"  ->  Backup group: Monthly - User name: admin";
  // Rows give the list, the group to cancel or throw at, the groups expected to reach the runner,
  // the middle lines and the error count. Names match regardless of case; a trailing empty name is
  // dropped, while a leading one, or an empty list, is an unknown group with an empty name.
  const TCase cases[] = {
      {L"", L"", L"", {}, {L"  *** Unknown group: "}, 1},
      {L"daily,WEEKLY", L"", L"", {L"Daily", L"Weekly"}, {daily, weekly}, 0},
      // The blank after the comma belongs to the next name.
      {L"Daily, Weekly", L"", L"", {L"Daily"}, {daily, L"  *** Unknown group:  Weekly"}, 1},
      {L"Daily,", L"", L"", {L"Daily"}, {daily}, 0},
      {L",Daily", L"", L"", {L"Daily"}, {L"  *** Unknown group: ", daily}, 1},
      // A cancelled password stops the groups after it, unknown ones too.
      {L"Daily,Weekly,Nothing,Monthly",
       L"Weekly",
       L"",
       {L"Daily", L"Weekly"},
       {daily, weekly, L"  *** Canceled by user"},
       1},
      // A group that fails to start costs its line, not the run.
      {L"Daily,Weekly,Monthly",
       L"",
       L"Weekly",
       {L"Daily", L"Weekly", L"Monthly"},
       {daily, weekly, L"  *** Error on starting Corvane: denied", monthly},
       1},
      // So does an error the program did not expect; the run marks it.
      {L"Daily,Weekly,Monthly",
       L"",
       L"Weekly",
       {L"Daily", L"Weekly", L"Monthly"},
       {daily, weekly, L"  *** basic_string::_M_create", monthly},
       1,
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Narrow(c.List));
    Ran.clear();
    Run.Start.ConfigList = c.List;
    CancelAt = c.CancelAt;
    ThrowAt = c.ThrowAt;
    ThrowStd = c.ThrowStd;
    Execute();
    EXPECT_EQ(Ran, c.Ran);
    EXPECT_EQ(Middle(), c.Lines);
    EXPECT_EQ(Log.ErrCount, c.Errors);
    // Unexpected is set only when the runner threw something other than Exception.
    EXPECT_EQ(Log.Unexpected, c.ThrowStd);
    // Every run is framed by the title, a start line and an end line.
    ASSERT_GE(Log.Lines.size(), 3u);
    EXPECT_EQ(Log.Lines[0], RunLogTitle());
    EXPECT_EQ(Log.Lines[1].rfind(L"  ==> Start: ", 0), 0u) << Narrow(Log.Lines[1]);
    EXPECT_EQ(Log.Lines.back().rfind(L"  ==> End: ", 0), 0u) << Narrow(Log.Lines.back());
  }
}

// A missing engine is told once, before the groups, found or not.
TEST_F(LaunchUnattendedRun, ErrorsFoundBeforeTheGroupsComeFirst) {
  Run.Start.ConfigList = L"Nope,Daily";
  // Errors already in Run.Errors come before the first group's line and count too: 2 here, one of
  // them the unknown Nope.
  Run.Errors = {L"\"Corvane.exe\" not found on this system!"};
  Execute();
  EXPECT_EQ(Middle(), (TLines{L"  *** \"Corvane.exe\" not found on this system!", L"  *** Unknown group: Nope",
                              L"  ->  Backup group: Daily - User name: backup"}));
  EXPECT_EQ(Log.ErrCount, 2);
}

// An error that stopped the run before its groups: a run of its own in the
// log and the file, every line of it with a prefix the viewer knows.
TEST_F(LaunchUnattendedRun, AStopBeforeTheGroupsIsARunOfItsOwn) {
  Run.Start.WriteLog = true;
  Run.LogName = test::OutputFile(L"stop.log");
  DeleteFileW(Run.LogName.c_str());
  // The CRLF splits the message: its first part goes on a "  *** " line, the rest on a line
  // indented by six blanks; with title, start and end that makes five lines.
  ReportUnattendedStop(Run, Mail, Mailer, L"Cannot open file \"x.ini\".\r\nSharing violation", Log);
  EXPECT_EQ(Middle(), (TLines{L"  *** Cannot open file \"x.ini\".", L"      Sharing violation"}));
  EXPECT_EQ(Log.ErrCount, 1);
  ASSERT_EQ(Log.Lines.size(), 5u);
  EXPECT_EQ(Log.Lines[0], RunLogTitle());
  // With WriteLog set, the whole stop run goes to the file.
  EXPECT_EQ(test::ReadBytes(Run.LogName), FileBytes({Log.Lines}));
}

TEST_F(LaunchUnattendedRun, TheAnnouncedAfterActionEndsTheLog) {
  Run.Start.ConfigList = L"Daily";
  // dmRestart adds its announcement after the end line; dmPowerOff has no text, so the end line
  // stays last.
  Run.Start.LogOffMode = dmRestart;
  Execute();
  EXPECT_EQ(Log.Lines.back(), L"  ==> The system will be restarted!");
  EXPECT_EQ(Log.Lines[Log.Lines.size() - 2].rfind(L"  ==> End: ", 0), 0u);
  Run.Start.LogOffMode = dmPowerOff;
  Execute();
  EXPECT_EQ(Log.Lines.back().rfind(L"  ==> End: ", 0), 0u);
}

TEST_F(LaunchUnattendedRun, TheRunLogFileGetsEveryRunOnlyWhenAsked) {
  Run.LogName = test::OutputFile(L"unattended.log");
  DeleteFileW(Run.LogName.c_str());
  // Yearly is unknown, so each run also carries an error line.
  Run.Start.ConfigList = L"Daily,Yearly";
  Run.Start.WriteLog = false;
  Execute();
  EXPECT_FALSE(test::Exists(Run.LogName));
  Run.Start.WriteLog = true;
  Execute();
  // The next Execute replaces the log, so the first run's lines are kept here.
  const TLines first = Log.Lines;
  Execute();
  EXPECT_EQ(test::ReadBytes(Run.LogName), FileBytes({first, Log.Lines}));
}

TEST_F(LaunchUnattendedRun, AFailedRunLogWriteIsAnErrorOfTheRun) {
  // The missing folder makes the append fail; as Daily ran fine, that failure is the run's only
  // error, and its line, naming the run log in quotes, comes last.
  Run.LogName = test::OutputFile(L"no-such-folder\\unattended.log");
  Run.Start.WriteLog = true;
  Run.Start.ConfigList = L"Daily";
  Execute();
  EXPECT_EQ(Log.ErrCount, 1);
  EXPECT_EQ(Log.Lines.back().rfind(L"  *** The run log \"", 0), 0u) << Narrow(Log.Lines.back());
}

TEST_F(LaunchUnattendedRun, TheWorkstationIsLockedWhenAsked) {
  // With the doubles in place, the lock is expected to write its call's name to the file named by
  // CORVANE_TEST_RECORD instead of locking.
  test::InstallSystemDoubles();
  const std::wstring record = test::OutputFile(L"lock-record.txt");
  DeleteFileW(record.c_str());
  SetEnvironmentVariableW(L"CORVANE_TEST_RECORD", record.c_str());
  Run.Start.ConfigList = L"Daily";
  Execute();
  // Without LockScreen nothing is recorded.
  EXPECT_FALSE(test::Exists(record));
  Run.Start.LockScreen = true;
  Execute();
  // Cleared before the check, so later tests run without the record.
  SetEnvironmentVariableW(L"CORVANE_TEST_RECORD", nullptr);
  EXPECT_EQ(test::ReadUtf8File(record), L"LockWorkStation\r\n");
  EXPECT_EQ(Log.ErrCount, 0);
}

// The mail's decisions and its failure, against a port nobody listens on.
TEST_F(LaunchUnattendedRun, AFailedMailIsAnErrorInTheLogAndTheRunLogFile) {
  Mail.SMTP = L"127.0.0.1";
  // Nothing listens on port 1 of the loopback address, so the connection fails.
  Mail.Port = 1;
  Mail.Recipients = L"a@corvane.test";
  Mail.Sender = L"Backup robot";
  Mail.ReplyTo = L"admin@corvane.test";
  Run.LogName = test::OutputFile(L"mail-failure.log");
  Run.Start.WriteLog = true;
  struct TCase {
    bool Enabled;
    std::wstring List;
    bool Tried;
  };
  // Mail is tried only when it is enabled and the run had errors; the unknown group Nothing
  // supplies the error.
  const TCase cases[] = {
      {true, L"Daily", false},     // no error, no mail
      {false, L"Nothing", false},  // errors, but no mail wanted
      {true, L"Nothing", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Narrow(c.List));
    // Deleted for each case, so the file holds only that case's runs.
    DeleteFileW(Run.LogName.c_str());
    Mail.Enabled = c.Enabled;
    Run.Start.ConfigList = c.List;
    Execute();
    if (!c.Tried) {
      // Without a mail attempt the end line stays last and the file holds the one run.
      EXPECT_EQ(Log.Lines.back().rfind(L"  ==> End: ", 0), 0u) << Narrow(Log.Lines.back());
      EXPECT_EQ(test::ReadBytes(Run.LogName), FileBytes({Log.Lines}));
      continue;
    }
    const auto failure = std::find_if(Log.Lines.begin(), Log.Lines.end(), [](const std::wstring& L) {
      return L.rfind(L"  *** Error during mail delivery (SMTP: 127.0.0.1:1)", 0) == 0;
    });
    ASSERT_NE(failure, Log.Lines.end());
    ASSERT_NE(failure + 1, Log.Lines.end());
    EXPECT_EQ(failure[1].rfind(L"       - ", 0), 0u) << Narrow(failure[1]);  // the mailer's reason
    // One error for the unknown group and one for the failed mail.
    EXPECT_EQ(Log.ErrCount, 2);
    // The file holds the run up to the failure as one run and the mail lines as a second, each
    // closed by a blank line, so the failure is appended after the run was written.
    const TLines run(Log.Lines.begin(), failure), mailLines(failure, Log.Lines.end());
    EXPECT_EQ(test::ReadBytes(Run.LogName), FileBytes({run, mailLines}));
  }
}

// Sent to the servers of launch_unattended_mail.py, which checks what came.
class UnattendedMailServer : public LaunchUnattendedRun {
protected:
  void SetUp() override {
    LaunchUnattendedRun::SetUp();
    // Skipped unless the script has set its port variables.
    if (test::Env(L"CORVANE_SMTP_PORT_ONE").empty()) GTEST_SKIP() << "run by launch_unattended_mail.py";
    Mail.SMTP = L"127.0.0.1";
    // As the mail settings dialog stores them: an entry with a blank, a comma
    // or a quote quoted as a whole.
    Mail.Recipients = JoinLaunchRecipients({L"a@corvane.test", L"\"Ops, Night\" <b@corvane.test>"});
    Mail.Enabled = true;
    Run.Start.WriteLog = true;
  }
  void SendAndCheck(const wchar_t* PortName) {
    // _wtoi gives 0 for a missing or non-numeric value.
    Mail.Port = _wtoi(test::Env(PortName).c_str());
    Run.LogName = test::OutputFile(std::wstring(PortName) + L".log");
    Execute();
    // No line may mention mail delivery; what arrived is checked by the script.
    for (const std::wstring& line : Log.Lines)
      EXPECT_EQ(line.find(L"mail delivery"), std::wstring::npos) << Narrow(line);
    EXPECT_EQ(test::ReadBytes(Run.LogName), FileBytes({Log.Lines}));
  }
};

TEST_F(UnattendedMailServer, OneErrorWithTheDefaultSubjectAndASenderName) {
  Mail.Sender = L"Backup robot";
  Mail.ReplyTo = L"admin@corvane.test";
  // Nothing is unknown, giving the one error that triggers the mail.
  Run.Start.ConfigList = L"Daily,Nothing";
  SendAndCheck(L"CORVANE_SMTP_PORT_ONE");
  EXPECT_EQ(Log.ErrCount, 1);
}

TEST_F(UnattendedMailServer, AnUnexpectedErrorOfAGroupRunIsMailed) {
  Mail.Sender = L"robot@corvane.test";
  Run.Start.ConfigList = L"Daily,Weekly";
  // Daily throws an unexpected error and Weekly still runs, leaving one error.
  ThrowAt = L"Daily";
  ThrowStd = true;
  SendAndCheck(L"CORVANE_SMTP_PORT_UNEXPECTED");
  EXPECT_TRUE(Log.Unexpected);
  EXPECT_EQ(Log.ErrCount, 1);
}

TEST_F(UnattendedMailServer, AStopBeforeTheGroupsIsMailed) {
  Mail.Sender = L"robot@corvane.test";
  // ReportUnattendedStop is called directly, so SendAndCheck is not used and port and log name are
  // set here.
  Mail.Port = _wtoi(test::Env(L"CORVANE_SMTP_PORT_STOP").c_str());
  Run.LogName = test::OutputFile(L"CORVANE_SMTP_PORT_STOP.log");
  ReportUnattendedStop(Run, Mail, Mailer, L"Cannot open file \"x.ini\".\r\nSharing violation", Log);
  EXPECT_EQ(test::ReadBytes(Run.LogName), FileBytes({Log.Lines}));
  EXPECT_EQ(Log.ErrCount, 1);
}

TEST_F(UnattendedMailServer, ThreeErrorsWithItsSubjectAndASenderAddress) {
  Mail.Sender = L"robot@corvane.test";
  Mail.ReplyTo = L"ops@corvane.test";
  Mail.Subject = L"Nachtsicherung fehlgeschlagen \u2013 B\u00fcro";
  // A group with non-ASCII description and user, next to the unknown x, y and z, giving three
  // errors.
  Groups.push_back(Group(L"B\u00fcro", L"m\u00fcller"));
  Run.Start.ConfigList = L"B\u00fcro,x,y,z";
  SendAndCheck(L"CORVANE_SMTP_PORT_THREE");
  EXPECT_EQ(Log.ErrCount, 3);
}

}  // namespace
