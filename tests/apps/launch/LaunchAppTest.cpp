// CorvaneLaunch's test build as a process of its own: unattended runs from
// the command line, bad input on them, the window driven by the design
// names of its controls, the desktop shortcut it makes; and the shipped exe
// once, against Wine's own logon start. The fake engine lies as Corvane.exe
// in the program's current folder; the recorders of the logon start and the
// end actions write to one record file, the engine its command lines to
// another. launch_app_test.py runs this program with a loopback SMTP server
// and checks the one error mail it receives.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/launch/LaunchGroups.h"
#include "archive/IniFileUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinShell.h"
#include "platform/Handles.h"
#include "tests/support/AccessibleName.h"
#include "tests/support/TestRecord.h"
#include "tests/support/TestSupport.h"
#include "tools/driver/AppDriver.h"

namespace {

namespace fs = std::filesystem;
using driver::TAppProcess;
using driver::TAppWindow;
using TLines = std::vector<std::wstring>;

// SHTDN_REASON_FLAG_PLANNED and LOGON_WITH_PROFILE as the recorder writes them.
const std::wstring kPlanned = std::to_wstring(SHTDN_REASON_FLAG_PLANNED);
const std::wstring kWithProfile = std::to_wstring(LOGON_WITH_PROFILE);
// What stands in for the date and time of the run log's start and end lines.
const wchar_t kTime[] = L"<time>";

std::wstring TestProgram() { return test::Env(L"CORVANE_LAUNCH"); }
std::wstring ShippedProgram() { return test::Env(L"CORVANE_LAUNCH_SHIPPED"); }
std::wstring BaseName(const std::wstring& Program) { return fs::path(Program).stem().wstring(); }

void SetEnv(const wchar_t* Name, const std::wstring& Value) {
  ASSERT_TRUE(SetEnvironmentVariableW(Name, Value.empty() ? nullptr : Value.c_str()));
}

std::wstring FromAnsi(const std::string& Bytes) {
  if (Bytes.empty()) return {};
  std::wstring text(Bytes.size(), L'\0');
  text.resize(static_cast<size_t>(
      MultiByteToWideChar(CP_ACP, 0, Bytes.data(), static_cast<int>(Bytes.size()), text.data(), int(text.size()))));
  return text;
}

// The run log's lines with the times of the start and end lines masked;
// a line end that is not CR LF fails the test.
TLines RunLogLines(const std::wstring& File) {
  const std::string bytes = test::ReadBytes(File);
  size_t lf = 0, crlf = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] == '\n') {
      ++lf;
      if (i > 0 && bytes[i - 1] == '\r') ++crlf;
    }
  EXPECT_EQ(lf, crlf) << "every line ends in CR LF";
  TLines lines = test::Lines(FromAnsi(bytes));
  for (std::wstring& line : lines)
    for (const wchar_t* prefix : {L"  ==> Start: ", L"  ==> End: "})
      if (line.starts_with(prefix) && line.size() > wcslen(prefix)) line = prefix + std::wstring(kTime);
  return lines;
}

std::wstring Quoted(const std::wstring& Text) { return L"\"" + Text + L"\""; }

std::wstring IniValue(const std::wstring& File, const std::wstring& Section, const std::wstring& Key) {
  return TUnicodeIniFile::CreateForRead(File)->ReadString(Section, Key, L"<missing>");
}

size_t ReceivedMails() {
  size_t count = 0;
  const fs::path folder(test::WinePath(test::Env(L"CORVANE_SMTP_OUT")));
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().extension() == L".eml";
  return count;
}

// What the settings folder holds before an unattended run.
enum TIniCase { icNone, icWritten, icGarbage, icDeadMail, icMail };

class LaunchApp : public testing::Test {
protected:
  // The work folder with the fake engine, the settings folder, the task
  // files (one in a folder with a blank) and the record files.
  void SetUp() override {
    if (test::Env(L"CORVANE_SMTP_PORT").empty()) GTEST_SKIP() << "run by launch_app_test.py";
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    Root = test::OutputFile(std::wstring(name.begin(), name.end()));
    fs::remove_all(fs::path(Root));
    Work = Root + L"\\work";
    // A blank in the settings folder: /ini: is quoted whole wherever it is passed on.
    Settings = Root + L"\\my settings\\";
    const std::wstring tasks = Root + L"\\tasks";
    for (const std::wstring& folder : {Work, Settings, tasks, tasks + L"\\my tasks"})
      fs::create_directories(fs::path(folder));
    Engine = Work + L"\\Corvane.exe";
    fs::copy_file(fs::path(test::FakeEngine()), fs::path(Engine));
    TaskA = tasks + L"\\a.buj";
    TaskOff = tasks + L"\\off.buj";
    TaskBlank = tasks + L"\\my tasks\\b c.buj";
    for (int k = 0; k < 4; ++k) Par.push_back(tasks + L"\\p" + std::to_wstring(k) + L".buj");
    for (const std::wstring& file : {TaskA, TaskOff, TaskBlank, Par[0], Par[1], Par[2], Par[3]})
      test::WriteBytes(file, "[Global]\r\n");
    Record = Root + L"\\record.txt";
    EngineRecord = Root + L"\\engine.txt";
    SetEnv(L"CORVANE_TEST_RECORD", Record);
    SetEnv(L"CORVANE_FAKE_RECORD", EngineRecord);
    UseProgram(TestProgram());
  }
  void TearDown() override {
    Process.reset();
    if (Other) Other->Terminate();
    for (const wchar_t* name : {L"CORVANE_TEST_RECORD", L"CORVANE_FAKE_RECORD", L"CORVANE_TEST_BOX_SECONDS"})
      SetEnv(name, L"");
  }
  // Another program of the suite with its window in front, and the boxes of
  // the run closing by themselves after BoxSeconds.
  void OtherProgramInFront(const wchar_t* BoxSeconds) {
    SetEnv(L"CORVANE_TEST_BOX_SECONDS", BoxSeconds);
    if (!Other) {
      Other = std::make_unique<TAppProcess>(Quoted(test::Env(L"CORVANE_RECOVER")), Work);
      OtherWindow = Other->WaitForControl(L"btRestore").Handle();
    }
    SetForegroundWindow(OtherWindow);
    ASSERT_EQ(GetForegroundWindow(), OtherWindow) << "the other program's window is in front";
  }

  // The settings file and run log are named after the program's file.
  void UseProgram(const std::wstring& Program) {
    Exe = Program;
    Ini = Settings + BaseName(Program) + L".ini";
    RunLog = Settings + BaseName(Program) + L".log";
  }

  static TTaskProperties FixedPasswordGroup(const std::wstring& Desc, const std::wstring& User,
                                            const std::wstring& Pwd) {
    TTaskProperties group(Desc);
    group.User = User;
    group.Pwd = Pwd;
    group.PwdPrompt = false;
    return group;
  }
  // A sequential group of three tasks, the second unticked, the third in a
  // folder with a blank; and a parallel group with the tasks at 0, 1 and 3
  // ticked, 10 s apart. Both with a fixed password.
  TLaunchSettings TwoGroups() const {
    TLaunchSettings settings;
    TTaskProperties seq = FixedPasswordGroup(L"Seq group", L"corp\\j\u00f6rg", L"Pa55 w\u00f6rd");
    seq.PlaySound = true;
    seq.Delay = 7;
    seq.Tasks = {{TaskA}, {TaskOff, false}, {TaskBlank}};
    TTaskProperties par = FixedPasswordGroup(L"Par", L"bob", L"x!y");
    par.NoSplash = true;
    par.PlaySound = false;
    par.ParProc = true;
    par.StartDelay = 10;
    par.Status = gsNone;
    par.Tasks = {{Par[0]}, {Par[1]}, {Par[2], false}, {Par[3]}};
    settings.Groups = {seq, par};
    return settings;
  }
  void WriteSettings(const TLaunchSettings& Values) {
    const auto ini = TUnicodeIniFile::CreateForWrite(Ini, true);
    WriteLaunchSettings(*ini, Values);
    ini->UpdateFile();
  }
  TLaunchSettings WithMail(TLaunchSettings Values, const wchar_t* PortVariable) {
    Values.Mail.SMTP = L"127.0.0.1";
    Values.Mail.Port = _wtoi(test::Env(PortVariable).c_str());
    Values.Mail.Recipients = L"ops@corvane.test";
    Values.Mail.Sender = L"robot@corvane.test";
    Values.Mail.Enabled = true;
    return Values;
  }

  std::wstring IniSwitch() const { return Quoted(L"/ini:" + Settings); }
  void Start(const std::wstring& Arguments) {
    Process = std::make_unique<TAppProcess>(Quoted(Exe) + L" " + Arguments + L" " + IniSwitch(), Work);
  }
  TAppWindow StartWindow() {
    Start(L"");
    return Process->WaitForControl(L"bbStart");
  }
  // Answers the suite's message box, which must hold Text.
  void Answer(const std::wstring& Text, TModalResult Role) const {
    const std::wstring shown = driver::AnswerMessage(*Process, Role);
    EXPECT_NE(shown.find(Text), std::wstring::npos) << testing::PrintToString(shown);
  }
  // A record file's lines once it holds Count of them (or the time-out passed).
  static TLines RecordLines(const std::wstring& File, size_t Count = 0) {
    TLines lines;
    test::WaitFor(
        [&] {
          lines = test::FileLines(File);
          return lines.size() >= Count;
        },
        10000);
    return lines;
  }

  // The engine's command line before the task files.
  std::wstring EngineBase(const std::wstring& Switches) const {
    return Engine + L" /startapp:corvanelaunch" + Switches + L" /force /noaction";
  }
  std::wstring SeqLine() const {
    return EngineBase(L" /prompt:delay " + IniSwitch() + L" /wait:7") + L" " + TaskA + L" " + Quoted(TaskBlank);
  }
  std::wstring ParLine(int K, const std::wstring& Delay) const {
    return EngineBase(L" /prompt:quiet " + IniSwitch() + L" /hide /nosound") + Delay + L" /xinst:" +
           std::to_wstring(K + 1) + L" " + Par[static_cast<size_t>(K)];
  }
  static std::wstring LogonLine(const std::wstring& User, const std::wstring& Domain, const std::wstring& Password,
                                const std::wstring& CommandLine) {
    return L"CreateProcessWithLogonW\t" + User + L"\t" + Domain + L"\t" + Password + L"\t" + kWithProfile + L"\t" +
           test::Recorded(CommandLine);
  }
  // A whole run of the log: title, start, Body, end, After and the empty line.
  TLines Run(const TLines& Body, const TLines& After = {}) const {
    TLines lines = {RunTitle, std::wstring(L"  ==> Start: ") + kTime};
    lines.insert(lines.end(), Body.begin(), Body.end());
    lines.push_back(std::wstring(L"  ==> End: ") + kTime);
    lines.insert(lines.end(), After.begin(), After.end());
    lines.push_back(L"");
    return lines;
  }
  // The log's lines with the first line checked and replaced by RunTitle.
  TLines ReadRunLog() const {
    TLines lines = RunLogLines(RunLog);
    if (!lines.empty()) {
      EXPECT_TRUE(lines[0].starts_with(BaseName(Exe) + L" - 64-bit (Version ") && lines[0].ends_with(L")"))
          << testing::PrintToString(lines[0]);
      lines[0] = RunTitle;
    }
    return lines;
  }

  const std::wstring RunTitle = L"<title>";
  std::wstring Root, Work, Settings, Ini, RunLog, Engine, Exe, Record, EngineRecord;
  std::wstring TaskA, TaskOff, TaskBlank;
  std::vector<std::wstring> Par;
  std::unique_ptr<TAppProcess> Process, Other;
  HWND OtherWindow = nullptr;
};

// --- Unattended -------------------------------------------------------------------

TEST_F(LaunchApp, ForceRunsTheNamedGroupsUnderTheirAccountsAndRestarts) {
  const struct {
    const char* Name;
    int Exit;  // of the engine of the parallel task at 1
  } cases[] = {{"every engine succeeds", 0}, {"one engine fails: an error line and one mail", 2}};
  const std::wstring seqGroup = L"  ->  Backup group: Seq group - User name: corp\\j\u00f6rg";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const std::wstring& file : {Record, EngineRecord, RunLog}) DeleteFileW(file.c_str());
    const std::wstring exitFile = Par[1] + L".exitcode";
    DeleteFileW(exitFile.c_str());
    if (c.Exit != 0) test::WriteBytes(exitFile, std::to_string(c.Exit));
    WriteSettings(WithMail(TwoGroups(), L"CORVANE_SMTP_PORT"));
    const std::string ini = test::ReadBytes(Ini);
    const size_t mails = ReceivedMails();

    Start(L"\"Seq group\" Par /force /logmode:1 /end:restart");
    EXPECT_EQ(Process->WaitForExit(), 0u);

    const TLines engines = {SeqLine(), ParLine(0, L""), ParLine(1, L" /delay:10"), ParLine(3, L" /delay:30")};
    EXPECT_EQ(RecordLines(EngineRecord), engines);
    EXPECT_EQ(
        RecordLines(Record),
        (TLines{LogonLine(L"j\u00f6rg", L"corp", L"Pa55 w\u00f6rd", engines[0]),
                LogonLine(L"bob", L"", L"x!y", engines[1]), LogonLine(L"bob", L"", L"x!y", engines[2]),
                LogonLine(L"bob", L"", L"x!y", engines[3]), L"InitiateSystemShutdownExW\t\t\t0\t1\t1\t" + kPlanned}));

    TLines body = {seqGroup,
                   L"      Backup task: " + TaskA,
                   L"      Backup task: " + TaskBlank,
                   L"  ->  Backup group: Par - User name: bob",
                   L"      Backup task: " + Par[0],
                   L"      Backup task: " + Par[1],
                   L"      Backup task: " + Par[3]};
    TLines log = ReadRunLog();
    if (c.Exit != 0) {
      // The engine's text for its code lies outside this program.
      const auto error =
          std::find_if(log.begin(), log.end(), [](const std::wstring& L) { return L.starts_with(L"  *** "); });
      ASSERT_NE(error, log.end());
      EXPECT_TRUE(error->starts_with(L"  *** Error reported by Corvane: ")) << testing::PrintToString(*error);
      EXPECT_TRUE(error->ends_with(L" - Backup task: " + Par[1])) << testing::PrintToString(*error);
      body.push_back(*error);
    }
    EXPECT_EQ(log, Run(body, {L"  ==> The system will be restarted!"}));
    EXPECT_EQ(ReceivedMails(), mails + (c.Exit != 0 ? 1 : 0));
    EXPECT_EQ(test::ReadBytes(Ini), ini) << "an unattended run never writes the settings";
    DeleteFileW(exitFile.c_str());
  }
}

// The recipients as the mail dialog stores them: each entry quoted where it
// holds a blank, a comma or a quote, a comma inside a name among them, typed
// with the name in quotes or without. The run's error mail goes to each
// entry once (launch_app_test.py reads the envelope and the To field of both
// mails).
TEST_F(LaunchApp, TheErrorMailGoesToEachStoredRecipientOnce) {
  const wchar_t* const lists[] = {
      L"\"\"\"Doe, John\"\" <jd@example.org>\",\"J\u00f6rg M\u00fcller <jm@example.org>\",ops@example.org",
      L"\"Doe, John <jd@example.org>\",\"J\u00f6rg M\u00fcller <jm@example.org>\",ops@example.org",
  };
  for (const wchar_t* list : lists) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(list)));
    DeleteFileW(RunLog.c_str());
    TLaunchSettings settings = WithMail(TwoGroups(), L"CORVANE_SMTP_PORT");
    settings.Mail.Recipients = list;
    WriteSettings(settings);
    const size_t mails = ReceivedMails();

    Start(L"Nope /force /logmode:1");
    EXPECT_EQ(Process->WaitForExit(), 0u);

    EXPECT_EQ(ReadRunLog(), Run({L"  *** Unknown group: Nope"})) << "no line of a failed delivery";
    EXPECT_EQ(ReceivedMails(), mails + 1);
  }
}

TEST_F(LaunchApp, BadInputOnAnUnattendedRunGivesAClearLine) {
  // No byte-order mark, control bytes, broken sections and a group count far
  // beyond what the file holds.
  const char bytes[] = "\x80\x81\x00[Task00\r\n\xFE\xFF=Count=\x9D\r\n[Config]\r\nTaskCount=99999\r\n\xC3";
  const std::string garbage(bytes, sizeof bytes - 1);
  const std::wstring seqGroup = L"  ->  Backup group: Seq group - User name: corp\\j\u00f6rg";
  const struct {
    const char* Name;
    TIniCase Ini;
    const wchar_t* Arguments;
    bool RemoveTask, RemoveEngine;
    TLines Body;             // between the start and end lines
    bool Logged = true;      // the run log is written
    bool MailError = false;  // the failed mail appended as a second block
  } cases[] = {
      {"no settings file",
       icNone,
       L"\"Seq group\" Par /force /logmode:1",
       false,
       false,
       {L"  *** Unknown group: Seq group", L"  *** Unknown group: Par"}},
      {"garbage settings file",
       icGarbage,
       L"\"Seq group\" Par /force /logmode:1",
       false,
       false,
       {L"  *** Unknown group: Seq group", L"  *** Unknown group: Par"}},
      {"a task file has vanished",
       icWritten,
       L"\"Seq group\" /force /logmode:1",
       true,
       false,
       {seqGroup, L"  *** Task file not found: " + TaskA, L"      Backup task: " + TaskBlank}},
      {"/force alone", icWritten, L"/force /logmode:1", false, false, {L"  *** Unknown group: "}},
      // Told once, before the groups, in the log and in the mail.
      {"no engine",
       icWritten,
       L"\"Seq group\" /force /logmode:1",
       false,
       true,
       {L"  *** \"Corvane.exe\" not found on this system!", seqGroup}},
      {"no engine and an unknown group, mailed",
       icMail,
       L"Nope /force /logmode:1",
       false,
       true,
       {L"  *** \"Corvane.exe\" not found on this system!", L"  *** Unknown group: Nope"}},
      {"unreachable mail server",
       icDeadMail,
       L"Nope /force /logmode:1",
       false,
       false,
       {L"  *** Unknown group: Nope"},
       true,
       true},
      {"/logmode:0", icWritten, L"\"Seq group\" /force /logmode:0", false, false, {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const std::wstring& file : {Record, EngineRecord, RunLog, Ini}) DeleteFileW(file.c_str());
    if (!test::Exists(Engine)) fs::copy_file(fs::path(test::FakeEngine()), fs::path(Engine));
    if (!test::Exists(TaskA)) test::WriteBytes(TaskA, "[Global]\r\n");
    switch (c.Ini) {
      case icNone: break;
      case icWritten: WriteSettings(TwoGroups()); break;
      case icGarbage: test::WriteBytes(Ini, garbage); break;
      case icDeadMail: WriteSettings(WithMail(TwoGroups(), L"CORVANE_SMTP_DEAD_PORT")); break;
      case icMail: WriteSettings(WithMail(TwoGroups(), L"CORVANE_SMTP_PORT")); break;
    }
    const size_t mails = ReceivedMails();
    const std::string ini = test::ReadBytes(Ini);
    if (c.RemoveTask) DeleteFileW(TaskA.c_str());
    if (c.RemoveEngine) DeleteFileW(Engine.c_str());

    if (c.RemoveEngine) OtherProgramInFront(L"2");
    Start(c.Arguments);
    if (c.RemoveEngine) {
      // Nobody answers: the box closes by itself, over the other program's window.
      const TAppWindow box = Process->WaitForControl(L"stInfo");
      EXPECT_NE(box.Text(L"stInfo").find(L"\"Corvane.exe\" not found on this system!"), std::wstring::npos);
    }
    EXPECT_EQ(Process->WaitForExit(), 0u);
    EXPECT_EQ(ReceivedMails(), mails + (c.Ini == icMail ? 1 : 0));
    EXPECT_EQ(test::ReadBytes(Ini), ini) << "the settings file as it was";

    if (!c.Logged) {
      EXPECT_FALSE(test::Exists(RunLog));
      EXPECT_EQ(RecordLines(EngineRecord, 1), TLines{SeqLine()}) << "the group still ran";
      continue;
    }
    TLines log = ReadRunLog();
    TLines expected = Run(c.Body);
    if (c.MailError) {
      // The mailer's own words follow its first line; only the block's shape is ours.
      ASSERT_GT(log.size(), expected.size() + 1);
      EXPECT_TRUE(log[expected.size()].starts_with(L"  *** ")) << testing::PrintToString(log[expected.size()]);
      EXPECT_EQ(log.back(), L"");
      log.resize(expected.size());
    }
    EXPECT_EQ(log, expected);
    if (c.RemoveTask) {
      EXPECT_EQ(RecordLines(EngineRecord, 1),
                TLines{EngineBase(L" /prompt:delay " + IniSwitch() + L" /wait:7") + L" " + Quoted(TaskBlank)});
    }
  }
}

// A group without a fixed password asks for it even in an unattended run;
// a cancelled prompt stops the groups after it.
TEST_F(LaunchApp, AnUnattendedRunAsksForAGroupsPassword) {
  const std::wstring seqGroup = L"  ->  Backup group: Seq group - User name: corp\\j\u00f6rg";
  const struct {
    const char* Name;
    bool Ok;
    TLines Body;  // between the start and end lines
    bool Answered = true;
  } cases[] = {
      {"typed",
       true,
       {seqGroup, L"      Backup task: " + TaskA, L"      Backup task: " + TaskBlank,
        L"  ->  Backup group: Par - User name: bob", L"      Backup task: " + Par[0], L"      Backup task: " + Par[1],
        L"      Backup task: " + Par[3]}},
      {"cancelled", false, {seqGroup, L"  *** Canceled by user"}},
      // Over another program's window, nobody there: the prompt closes itself.
      {"nobody answers",
       false,
       {seqGroup, L"      The password prompt closed itself: nobody answered it.", L"  *** Canceled by user"},
       false},
  };
  TLaunchSettings settings = TwoGroups();
  settings.Groups[0].PwdPrompt = true;
  WriteSettings(settings);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const std::wstring& file : {Record, EngineRecord, RunLog}) DeleteFileW(file.c_str());
    if (!c.Answered) OtherProgramInFront(L"1");
    Start(L"\"Seq group\" Par /force /logmode:1");
    const TAppWindow prompt = Process->WaitForControl(L"lblPrompt");
    EXPECT_NE(prompt.Text(L"lblPrompt").find(L"\"corp\\j\u00f6rg\""), std::wstring::npos)
        << testing::PrintToString(prompt.Text(L"lblPrompt"));
    if (c.Answered) {
      prompt.SetText(L"edtPwd", L"typed \u00e4");
      prompt.Click(c.Ok ? L"OKBtn" : L"CancelBtn");
    }
    EXPECT_EQ(Process->WaitForExit(), 0u);
    EXPECT_EQ(ReadRunLog(), Run(c.Body));
    const TLines logons = RecordLines(Record);
    ASSERT_EQ(logons.size(), c.Ok ? 4u : 0u) << "the groups after a cancelled prompt do not run";
    if (c.Ok) {
      EXPECT_EQ(logons[0], LogonLine(L"j\u00f6rg", L"corp", L"typed \u00e4", SeqLine()));
    }
  }
}

// Another program holds the settings file: the start cannot read it. The
// run still ends by itself with its reason in the run log and the mail (its
// settings read again once the box has gone), and says so in its exit code.
TEST_F(LaunchApp, AnUnreadableSettingsFileEndsTheRunByItselfWithItsReason) {
  WriteSettings(WithMail(TwoGroups(), L"CORVANE_SMTP_PORT"));
  const std::string ini = test::ReadBytes(Ini);
  const size_t mails = ReceivedMails();
  auto lock = std::make_unique<THandle>(CreateFileW(Ini.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(lock->Valid());
  SetEnv(L"CORVANE_TEST_BOX_SECONDS", L"5");
  Start(L"\"Seq group\" /force /logmode:1");
  const TAppWindow box = Process->WaitForControl(L"stInfo");
  const std::wstring cannotOpen = L"Cannot open file \"" + Ini + L"\".";
  EXPECT_NE(box.Text(L"stInfo").find(cannotOpen), std::wstring::npos) << testing::PrintToString(box.Text(L"stInfo"));
  lock.reset();
  EXPECT_EQ(Process->WaitForExit(), 1u) << "nobody answered: the box closed itself";

  TLines log = ReadRunLog();
  ASSERT_EQ(log.size(), 5u) << testing::PrintToString(log);
  EXPECT_TRUE(log[2].starts_with(L"  *** " + cannotOpen)) << testing::PrintToString(log[2]);
  log[2] = L"<error>";
  EXPECT_EQ(log, Run({L"<error>"}));
  EXPECT_EQ(ReceivedMails(), mails + 1);
  EXPECT_EQ(RecordLines(EngineRecord), TLines{}) << "no group ran";
  EXPECT_EQ(test::ReadBytes(Ini), ini);
}

// Values a hand-edited file may hold beyond what the window offers: a
// status window mode it does not list gives /prompt:delay without /wait:,
// and a mail port no connection can use fails the error mail with a line in
// the run log, connecting nowhere (a port wrapped round to 16 bits would
// reach the test's server).
TEST_F(LaunchApp, StoredValuesAreTakenAsTheyStand) {
  const int serverPort = _wtoi(test::Env(L"CORVANE_SMTP_PORT").c_str());
  const struct {
    const char* Name;
    int Port;
  } cases[] = {{"port 70000", 70000}, {"the server's port beyond 65535", serverPort + 65536}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (const std::wstring& file : {Record, EngineRecord, RunLog}) DeleteFileW(file.c_str());
    TLaunchSettings settings = WithMail(TwoGroups(), L"CORVANE_SMTP_PORT");
    settings.Mail.Port = c.Port;
    settings.Groups[0].Status = 7;
    WriteSettings(settings);
    const size_t mails = ReceivedMails();

    Start(L"\"Seq group\" Nope /force /logmode:1");
    EXPECT_EQ(Process->WaitForExit(), 0u);

    const std::wstring engine = EngineBase(L" /prompt:delay " + IniSwitch()) + L" " + TaskA + L" " + Quoted(TaskBlank);
    EXPECT_EQ(RecordLines(EngineRecord), TLines{engine});
    TLines expected =
        Run({L"  ->  Backup group: Seq group - User name: corp\\j\u00f6rg", L"      Backup task: " + TaskA,
             L"      Backup task: " + TaskBlank, L"  *** Unknown group: Nope"});
    const std::wstring port = std::to_wstring(c.Port);
    expected.insert(expected.end(), {L"  *** Error during mail delivery (SMTP: 127.0.0.1:" + port + L")",
                                     L"       - The mail server's port " + port + L" lies outside 1 to 65535.", L""});
    EXPECT_EQ(ReadRunLog(), expected);
    EXPECT_EQ(ReceivedMails(), mails) << "no mail sent";
  }
}

// Wine's CreateProcessWithLogonW fails without saying why: the shipped
// program must still tell a reason, not "The operation completed successfully".
TEST_F(LaunchApp, TheShippedProgramTellsAFailedLogonStart) {
  UseProgram(ShippedProgram());
  WriteSettings(TwoGroups());
  Start(L"\"Seq group\" /force /logmode:1");
  EXPECT_EQ(Process->WaitForExit(), 0u);
  TLines log = ReadRunLog();
  ASSERT_EQ(log.size(), 8u) << testing::PrintToString(log);
  const std::wstring error = log[5];
  EXPECT_TRUE(error.starts_with(L"  *** Error on starting Corvane: ")) << testing::PrintToString(error);
  EXPECT_GT(error.size(), wcslen(L"  *** Error on starting Corvane: ")) << "a reason follows";
  EXPECT_EQ(error.find(L"completed successfully"), std::wstring::npos) << testing::PrintToString(error);
  log[5] = L"<error>";
  EXPECT_EQ(log, Run({L"  ->  Backup group: Seq group - User name: corp\\j\u00f6rg", L"      Backup task: " + TaskA,
                      L"      Backup task: " + TaskBlank, L"<error>"}));
  EXPECT_EQ(RecordLines(EngineRecord), TLines{}) << "no engine started";
}

// --- The window -------------------------------------------------------------------

TEST_F(LaunchApp, EditsInTheWindowStartTheGroupAndAreSavedOnQuit) {
  TLaunchSettings settings;
  TTaskProperties daily(L"Daily");
  daily.PlaySound = true;
  daily.Tasks = {{TaskA}, {TaskOff}, {TaskBlank, false}};
  settings.Groups = {daily};
  WriteSettings(settings);

  const TAppWindow main = StartWindow();
  EXPECT_EQ(main.ListBoxItems(L"lbTasks"), (TLines{TaskA, TaskOff, TaskBlank}));
  main.ListBoxSetState(L"lbTasks", 1, cbUnchecked);
  main.ListBoxSetState(L"lbTasks", 2, cbChecked);
  main.SetText(L"edAccount", L"corp\\carol");
  main.Click(L"btnUserPwd");
  const TAppWindow pwd = Process->WaitForControl(L"edtRepPwd");
  pwd.SetText(L"edtPwd", L"s3cret!");
  pwd.SetText(L"edtRepPwd", L"s3cret!");
  pwd.Click(L"OKBtn");
  pwd.WaitGone();
  EXPECT_TRUE(main.Ticked(L"rbPwdFixed"));
  main.ClickCaption(L"Wait for prompt only on errors");

  EXPECT_FALSE(main.SaveScreenshot(L"launch-app-edited").empty());
  main.Click(L"bbStart");
  const std::wstring engine =
      EngineBase(L" /prompt:error " + IniSwitch() + L" /wait:5") + L" " + TaskA + L" " + Quoted(TaskBlank);
  EXPECT_EQ(RecordLines(EngineRecord, 1), TLines{engine});
  EXPECT_EQ(RecordLines(Record, 1), TLines{LogonLine(L"carol", L"corp", L"s3cret!", engine)});

  main.Click(L"bbQuit");
  EXPECT_EQ(Process->WaitForExit(), 0u);
  EXPECT_EQ(IniValue(Ini, GroupSection(0), L"Username"), L"corp\\carol");
  EXPECT_EQ(IniValue(Ini, GroupSection(0), L"PasswordPrompt"), L"0");
  EXPECT_EQ(IniValue(Ini, GroupSection(0), L"StatusWindow"), L"3");
  EXPECT_EQ(IniValue(Ini, GroupSection(0), L"Password").find(L"s3cret"), std::wstring::npos) << "stored encoded";
  EXPECT_EQ(IniValue(Ini, GroupSection(0), L"TaskFile01"), L"#" + TaskOff);
  EXPECT_EQ(IniValue(Ini, GroupSection(0), L"TaskFile02"), TaskBlank);
  for (const wchar_t* key : {L"Height", L"Width"}) EXPECT_GT(_wtoi(IniValue(Ini, L"Config", key).c_str()), 0) << key;
  TLaunchSettings read;
  ReadLaunchSettings(*TUnicodeIniFile::CreateForRead(Ini), read);
  ASSERT_EQ(read.Groups.size(), 1u);
  EXPECT_EQ(read.Groups[0].Pwd, L"s3cret!");
  EXPECT_EQ(read.Groups[0].Tasks.size(), 3u);
}

// What a screen reader hears from another process, asked as it asks: the
// delay by its own label, and the path box of the log folder's dialog by
// its name rather than by the path it holds.
TEST_F(LaunchApp, AScreenReaderNamesTheDelayAndTheLogFoldersPathBox) {
  TLaunchSettings settings;
  TTaskProperties daily(L"Daily");
  daily.Tasks = {{TaskA}};
  settings.Groups = {daily};
  WriteSettings(settings);

  const TAppWindow main = StartWindow();
  EXPECT_EQ(test::AccessibleName(main.Control(L"reDelay")), L"Delay:");
  main.Click(L"bbLogDir");
  const TAppWindow folders = Process->WaitForControl(L"cbxSelectedDir");
  EXPECT_EQ(test::AccessibleName(folders.Control(L"cbxSelectedDir")), L"Directory");
  folders.Click(L"btbCancel");
  folders.WaitGone();
  main.Click(L"bbQuit");
  EXPECT_EQ(Process->WaitForExit(), 0u);
}

// A group without an account: the editor and the application start say so
// before any logon start, as a run of the group does.
TEST_F(LaunchApp, WithoutAnAccountTheEditorAndAnApplicationDoNotStart) {
  TLaunchSettings settings;
  TTaskProperties nobody = FixedPasswordGroup(L"Nobody", L"", L"s3cret!x");
  nobody.Tasks = {{TaskA}};
  settings.Groups = {nobody};
  WriteSettings(settings);
  const std::wstring error = L"No user account specified for group \"Nobody\"!";

  const TAppWindow main = StartWindow();
  main.Click(L"bbEdit");
  Answer(error, mrNone);
  main.Click(L"bbStartApp");
  const TAppWindow dialog = Process->WaitForControl(L"edFileMgr");
  dialog.SetText(L"edFileMgr", Engine);
  dialog.Click(L"bbStartFileMgr");
  dialog.WaitGone();
  Answer(error, mrNone);
  main.Click(L"bbQuit");
  EXPECT_EQ(Process->WaitForExit(), 0u);
  EXPECT_EQ(RecordLines(Record), TLines{}) << "no logon start";
  EXPECT_EQ(RecordLines(EngineRecord), TLines{});
}

TEST_F(LaunchApp, TheDesktopShortcutStartsTheChosenGroupAndIsReplacedOnlyWhenConfirmed) {
  WriteSettings(TwoGroups());
  const std::wstring name = L"CorvaneLaunch app test";
  const TComInit com;
  const std::wstring link = (fs::path(GetDesktopFolder()) / (name + L".lnk")).wstring();
  DeleteFileW(link.c_str());
  struct TRemove {
    std::wstring Link;
    ~TRemove() { DeleteFileW(Link.c_str()); }
  } remove{link};

  const TAppWindow main = StartWindow();
  const struct {
    const char* Name;
    int Group;
    TModalResult Replace;  // the answer to the question; mrNone: none asked
    const wchar_t* Arguments;
  } cases[] = {
      {"new", 0, mrNone, L"\"Seq group\""}, {"kept", 1, mrNo, L"\"Seq group\""}, {"replaced", 1, mrYes, L"Par"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    main.Click(L"bbDesktop");
    const TAppWindow dialog = Process->WaitForControl(L"lbConfigs");
    EXPECT_EQ(dialog.ListBoxItems(L"lbConfigs"), (TLines{L"Seq group", L"Par"}));
    dialog.ListBoxSelect(L"lbConfigs", c.Group);
    dialog.SetText(L"edName", name);
    dialog.Click(L"OKBtn");
    dialog.WaitGone();
    if (c.Replace != mrNone) Answer(L"Replace existing desktop shortcut \"" + name + L"\"?", c.Replace);
    std::wstring target, arguments, workDir, description;
    const std::wstring expected = std::wstring(c.Arguments) + L" /force " + IniSwitch() + L" /logmode:1";
    ASSERT_TRUE(test::WaitFor([&] {
      return ReadShortcut(link, target, arguments, workDir, description) && arguments == expected;
    })) << testing::PrintToString(arguments);
    EXPECT_TRUE(SameFileName(target, Exe)) << testing::PrintToString(target);
    EXPECT_TRUE(SameFileName(fs::path(workDir + L"\\").parent_path().wstring(), fs::path(Exe).parent_path().wstring()))
        << testing::PrintToString(workDir);
    EXPECT_EQ(description, name);
  }
  main.Click(L"bbQuit");
  EXPECT_EQ(Process->WaitForExit(), 0u);
}

}  // namespace
