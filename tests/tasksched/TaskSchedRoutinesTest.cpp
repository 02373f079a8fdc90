// The routines the programs call on their scheduled tasks without the
// wizard, against the in-process service: the connection message, finding
// a program's and a user's task, status, run and delete by position, and
// deleting one trigger with the password asked as UTF-16 text.
#include "tasksched/TaskSchedRoutines.h"

#include <gtest/gtest.h>

#include "foundation/ExtSysUtils.h"
#include "tasksched/WinTask.h"
#include "tests/support/DialogShots.h"
#include "tests/tasksched/ScriptedPrompts.h"
#include "tests/tasksched/TaskTestHelpers.h"

using namespace tasktest;

namespace {

// Fixture for the routines: each test gets the fake service with its test folder opened, plus a
// fake system over that same fake and scripted prompts that record every message instead of
// showing one.
class Routines : public TCorvaneFolderTest {
protected:
  // Registers a task running Program with the Data value Data and two daily
  // triggers; its one-based position in the folder.
  int AddTask(const std::wstring& Name, const std::wstring& Program, const std::wstring& Data = L"",
              TLogonType Logon = ltToken, const std::wstring& User = L"", const std::wstring& Password = L"") {
    auto task = FScheduler->NewTask();
    task->SetLogonType(Logon);
    task->SetUserId(User);
    task->SetUserData(Data);
    task->NewTrigger(ttDaily);
    task->NewTrigger(ttWeekly);
    task->NewAction(taExec).SetExecPath(Program);
    // A failed registration fails the test but still returns a position, and the folder's error
    // message is printed to explain it.
    EXPECT_GE(Folder().RegisterTask(Name, *task, User, Password), 0) << Folder().ErrorMessage();
    // IndexOfTask is zero-based while the routines take one-based positions; a name not found
    // gives -1 + 1 = 0, which the routines treat as no task.
    return Folder().IndexOfTask(Name) + 1;
  }
  // Reads the trigger count that the fake service stored, not the count in the folder's copy, so
  // the tests can compare the two.
  size_t TriggersInService(const std::wstring& Name) {
    return Fake.Task(L"\\Corvane\\" + Name)->Definition->Triggers.size();
  }

  // FSystem is declared before FScope because members are built in declaration order: the scope
  // installs a pointer to FSystem and must be destroyed before it.
  fake::TFakeTaskSchedSystem FSystem{Fake};
  fake::TSeamScope<ITaskSchedSystem> FScope{SetTaskSchedSystem, &FSystem};
  // Each prompt is recorded with its kind, title and text; OnInputPasswordStr scripts the answer
  // to a password prompt.
  TScriptedPrompts Prompts;
};

TEST(TaskSchedStatus, TheConnectionMessage) {
  EXPECT_EQ(TaskSchedStatusText(0xA0001322), L"Windows Task Scheduler 2.0 is not available on Windows XP");
  // Codes other than the one the XP text stands for give a fixed heading, a CRLF, and the system's
  // message for the code.
  EXPECT_EQ(TaskSchedStatusText(static_cast<uint32_t>(E_ACCESSDENIED)),
            L"Error on connecting to Windows Task Scheduler:\r\n" +
                SystemErrorMessage(static_cast<uint32_t>(E_ACCESSDENIED)));
  test::UseGerman();
  EXPECT_EQ(TaskSchedStatusText(0xA0001322), L"Die Windows-Aufgabenplanung 2.0 ist unter Windows XP nicht verfügbar");
  // The language is set back before the test ends, as other tests compare English texts.
  UseLanguage(L"");
}

TEST_F(Routines, WithoutTheTaskSchedulerNothingIsFoundOrDone) {
  // The list starts with a stale entry to show that GetActiveTasks empties it even when there is
  // no scheduler.
  std::vector<TActiveTask> list{{L"stale", 3}};
  GetActiveTasks(nullptr, L"CorvaneMail.exe", list);
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(GetUserTask(nullptr, paCorvaneMail, L"Default"), 0);
  EXPECT_EQ(GetStatus(nullptr, 1), L"");
  RunTask(nullptr, 1);
  DeleteTask(nullptr, 1);
  EXPECT_EQ(DeleteTrigger(nullptr, 1, 0), mrCancel);
  EXPECT_TRUE(Prompts.Asked.empty());
}

// Matching ignores case and surrounding quotes, but XCorvaneMail.exe does not match, so the
// program name must follow a path separator.
TEST_F(Routines, TheTasksOfAProgramAreThoseWhoseProgramPathEndsWithIt) {
  AddTask(L"Mail", L"C:\\Corvane\\CorvaneMail.exe");
  AddTask(L"Other mail", L"C:\\Other\\XCorvaneMail.exe");
  AddTask(L"Schedule", L"\"C:\\Program Files\\Corvane\\CorvaneSchedule.exe\"");
  AddTask(L"Mail again", L"\"D:\\Program Files\\Corvane\\corvanemail.exe\"");
  std::vector<TActiveTask> list;
  GetActiveTasks(FScheduler.get(), L"CorvaneMail.exe", list);
  ASSERT_EQ(list.size(), 2u);
  for (const TActiveTask& task : list) {
    EXPECT_TRUE(task.Name == L"Mail" || task.Name == L"Mail again") << testing::PrintToString(task.Name);
    // Index is zero-based: it goes straight into Folder().Tasks without the +1 that the other
    // routines need.
    EXPECT_EQ(Folder().Tasks(task.Index).TaskName(), task.Name);
  }
  EXPECT_LT(list[0].Index, list[1].Index);
  // The same list is reused; a program with no tasks leaves it empty.
  GetActiveTasks(FScheduler.get(), L"CorvaneLaunch.exe", list);
  EXPECT_TRUE(list.empty());
}

// A task's Data value is a prefix for the program followed by the user name, compared ignoring
// case: "Default" alone and the Backup prefix do not match. The result is one-based, and 0 means
// none.
TEST_F(Routines, TheUsersTaskIsFoundByItsDataValueIgnoringCase) {
  EXPECT_EQ(GetUserTask(FScheduler.get(), paCorvaneMail, L"Default User"), 0);
  AddTask(L"Backup", L"C:\\Corvane\\CorvaneMail.exe", L"Backup-Default User");
  AddTask(L"Mail of the profile", L"C:\\Corvane\\CorvaneMail.exe", L"Corvane-Mail-default user");
  AddTask(L"Schedule", L"C:\\Corvane\\CorvaneSchedule.exe", L"Schedule-Weekly");
  const int mail = Folder().IndexOfTask(L"Mail of the profile") + 1;
  EXPECT_EQ(GetUserTask(FScheduler.get(), paCorvaneMail, L"Default User"), mail);
  EXPECT_EQ(GetUserTask(FScheduler.get(), paSchedule, L"WEEKLY"), Folder().IndexOfTask(L"Schedule") + 1);
  EXPECT_EQ(GetUserTask(FScheduler.get(), paCorvaneMail, L"Other"), 0);
  EXPECT_EQ(GetUserTask(FScheduler.get(), paCorvaneMail, L"Default"), 0);
}

TEST_F(Routines, PositionsOutsideTheFolderAreIgnored) {
  const int mail = AddTask(L"Mail", L"C:\\Corvane\\CorvaneMail.exe");
  const int count = Folder().TaskCount();
  // 0, -1 and count + 1 all fall outside the one-based range 1..count.
  for (const int index : {0, -1, count + 1}) {
    SCOPED_TRACE(index);
    // Calls are cleared on each pass so that Called reflects only this index.
    Fake.ClearCalls();
    EXPECT_EQ(GetStatus(FScheduler.get(), index), L"");
    RunTask(FScheduler.get(), index);
    DeleteTask(FScheduler.get(), index);
    EXPECT_FALSE(Fake.Called(L"IRegisteredTask.Run"));
    EXPECT_FALSE(Fake.Called(L"ITaskFolder.DeleteTask"));
  }
  EXPECT_EQ(Folder().TaskCount(), count);
  EXPECT_TRUE(Prompts.Asked.empty());

  fake::TTaskData& data = *Fake.Task(L"\\Corvane\\Mail");
  data.NextRunTime = At(2026, 3, 1, 8, 30);
  // The task has never run, so the last run time is empty; the next run time is shown with the
  // same formatting TaskDateToStr uses.
  EXPECT_EQ(GetStatus(FScheduler.get(), mail),
            L"Status: Ready\r\nLast run time: \r\nNext run time: " + TaskDateToStr(At(2026, 3, 1, 8, 30)));
  RunTask(FScheduler.get(), mail);
  EXPECT_EQ(data.State, TASK_STATE_RUNNING);
}

TEST_F(Routines, DeletingATaskReportsTheServicesRefusal) {
  const int mail = AddTask(L"Mail", L"C:\\Corvane\\CorvaneMail.exe");
  // The failure is injected for one call only, so the first delete is refused and the retry goes
  // through.
  Fake.Fail(L"ITaskFolder.DeleteTask", E_ACCESSDENIED, 1);
  DeleteTask(FScheduler.get(), mail);
  ASSERT_EQ(Prompts.Kinds(), std::vector<std::wstring>{L"error"});
  EXPECT_FALSE(Prompts.Asked[0].Text.empty());
  EXPECT_NE(Fake.Task(L"\\Corvane\\Mail"), nullptr);
  // The position is looked up again instead of reusing mail.
  DeleteTask(FScheduler.get(), Folder().IndexOfTask(L"Mail") + 1);
  EXPECT_EQ(Fake.Task(L"\\Corvane\\Mail"), nullptr);
  EXPECT_EQ(Prompts.Asked.size(), 1u);
}

TEST_F(Routines, DeletingATrigger) {
  Fake.AddAccount(L"PC\\anna", L"secret");
  Fake.AddAccount(L"PC\\ivan", L"пароль");
  struct TCase {
    const char* Name;
    TLogonType Logon;
    const wchar_t* User;
    int Trigger;
    std::function<bool(std::wstring&)> Password;  // null: no prompt expected
    HRESULT Injected;
    TModalResult Result;
    size_t TriggersLeft;
    std::vector<std::wstring> Asked;
  };
  // Builds a prompt handler that fills in the given password and returns true, as when the user
  // confirms.
  const auto answer = [](const wchar_t* Password) {
    return [Password](std::wstring& Pwd) {
      Pwd = Password;
      return true;
    };
  };
  // Trigger is a zero-based index. An index past the list removes nothing but still registers the
  // definition again. Cancelling the prompt stops before registering. A wrong password or a logon
  // failure gives mrRetry. Access denied gives mrCancel after one attempt.
  const TCase cases[] = {
      {"logged-on user: no password", ltToken, L"", 1, nullptr, S_OK, mrOk, 1, {}},
      {"an index past the list removes nothing", ltToken, L"", 5, nullptr, S_OK, mrOk, 2, {}},
      {"with password", ltPassword, L"PC\\anna", 0, answer(L"secret"), S_OK, mrOk, 1, {L"passwordstr"}},
      {"a password beyond the ANSI code page",
       ltPassword,
       L"PC\\ivan",
       0,
       answer(L"пароль"),
       S_OK,
       mrOk,
       1,
       {L"passwordstr"}},
      {"prompt cancelled",
       ltPassword,
       L"PC\\anna",
       0,
       [](std::wstring&) { return false; },
       S_OK,
       mrCancel,
       2,
       {L"passwordstr"}},
      {"wrong password", ltPassword, L"PC\\anna", 0, answer(L"wrong"), S_OK, mrRetry, 2, {L"passwordstr", L"error"}},
      {"logon failure 1326", ltToken, L"", 0, nullptr, HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE), mrRetry, 2, {L"error"}},
      {"access denied", ltToken, L"", 0, nullptr, E_ACCESSDENIED, mrCancel, 2, {L"error"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const int index =
        AddTask(L"Backup", L"C:\\Corvane\\CorvaneMail.exe", L"", c.Logon, c.User,
                c.Logon == ltPassword ? (std::wstring(c.User) == L"PC\\ivan" ? L"пароль" : L"secret") : L"");
    Prompts.Asked.clear();
    Prompts.OnInputPasswordStr = c.Password;
    if (FAILED(c.Injected)) Fake.Fail(L"ITaskFolder.RegisterTaskDefinition", c.Injected, 1);
    Fake.ClearCalls();
    EXPECT_EQ(DeleteTrigger(FScheduler.get(), index, c.Trigger), c.Result);
    EXPECT_EQ(Prompts.Kinds(), c.Asked);
    if (c.Password) {
      EXPECT_EQ(Prompts.Asked[0].Title, L"Backup");
      EXPECT_EQ(Prompts.Asked[0].Text, L"To change this scheduled task requires a password!");
    }
    // Registration is attempted once in every case except a cancelled password prompt.
    if (c.Result != mrCancel || FAILED(c.Injected)) {
      const auto calls = Fake.CallsOf(L"ITaskFolder.RegisterTaskDefinition");
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].Args[0].Value, L"Backup");
    } else {
      EXPECT_FALSE(Fake.Called(L"ITaskFolder.RegisterTaskDefinition"));
    }
    EXPECT_EQ(TriggersInService(L"Backup"), c.TriggersLeft);
    // What the folder holds in memory is what the service holds.
    const int now = Folder().IndexOfTask(L"Backup");
    ASSERT_GE(now, 0);
    EXPECT_EQ(static_cast<size_t>(Folder().Tasks(now).Definition().TriggerCount()), c.TriggersLeft);
    if (c.Result == mrRetry) {
      // A wrong password gets the same text as an injected logon failure, so the fake reports it
      // as ERROR_LOGON_FAILURE.
      EXPECT_EQ(Prompts.Asked.back().Text,
                SystemErrorMessage(static_cast<uint32_t>(HRESULT_FROM_WIN32(ERROR_LOGON_FAILURE))) +
                    L"\r\nCould not create or modify scheduled task!");
    }
    if (c.Injected == E_ACCESSDENIED) {
      const std::wstring text = Prompts.Asked.back().Text;
      // rfind(..., 0) == 0 tests for a prefix: the text is the system message, then " - " and a
      // quoted part that closes with the final quote.
      EXPECT_EQ(text.rfind(SystemErrorMessage(static_cast<uint32_t>(E_ACCESSDENIED)) + L" - \"", 0), 0u) << text;
      EXPECT_EQ(text.back(), L'"');
    }
    // Each case deletes "Backup" so that the next case can register the same name from scratch.
    ASSERT_TRUE(Folder().DeleteTask(L"Backup"));
  }
}

TEST_F(Routines, ARefusedTriggerRemovalRegistersNothing) {
  const int index = AddTask(L"Backup", L"C:\\Corvane\\CorvaneMail.exe");
  Fake.Fail(L"ITriggerCollection.Remove", E_FAIL, 1);
  Fake.ClearCalls();
  EXPECT_EQ(DeleteTrigger(FScheduler.get(), index, 1), mrCancel);
  ASSERT_EQ(Prompts.Kinds(), std::vector<std::wstring>{L"error"});
  // Index 1 is reported as schedule 2, so the message counts from one.
  EXPECT_EQ(Prompts.Asked[0].Text, L"Error deleting schedule 2");
  EXPECT_FALSE(Fake.Called(L"ITaskFolder.RegisterTaskDefinition"));
  EXPECT_EQ(TriggersInService(L"Backup"), 2u);
}

}  // namespace
