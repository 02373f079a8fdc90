// Our classes against Wine's own Task Scheduler, in the test session's
// service: connect, make a folder, register a task with a daily trigger and
// one program, list, delete, and leave nothing behind.
//
// Wine keeps tasks in memory and leaves much of the service out; the test
// steps around each gap where it meets it: every refresh of our folders
// (IRegisteredTaskCollection::get_Count) and the principal's logon type
// (get_LogonType), which our registration reads. What only real Windows
// exercises: the trigger's Type (so Refresh of a definition), every trigger
// kind but the daily one, the repetition pattern, the idle settings, the
// task's Data, the principal, the collections' Count, Item and Remove, Run
// and Stop, the run data (NextRunTime, LastTaskResult), registration under
// another account, and the stored definition's triggers and actions (so the
// start-in folder the wizard writes is read back from the definition it
// wrote; the test that reads it from the stored task reports itself skipped
// where the service keeps no action).
#include <gtest/gtest.h>

#include <string>

#include "platform/ComObj.h"
#include "platform/Handles.h"
#include "tasksched/TaskWizard.h"
#include "tasksched/WinTask.h"

namespace {

// Wine's gap behind every refresh of our folder: IRegisteredTaskCollection::get_Count.
bool RefreshGap(const TWinTaskFolder& Folder) { return Folder.ErrorCode() == static_cast<uint32_t>(E_NOTIMPL); }

VARIANT Null() {
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_NULL;
  return value;
}

class WineTaskScheduler : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FCom.Usable());
    FName = L"CorvaneSmoke-" + std::to_wstring(GetCurrentProcessId());
    // A connection of our own to look at what the service holds.
    FRaw = CoTaskScheduler_::Create();
    ASSERT_EQ(FRaw->Connect(Null(), Null(), Null(), Null()), S_OK);
    ASSERT_EQ(FRaw->GetFolder(TBStr(L"\\").Get(), &FRawRoot), S_OK);
  }
  // Whatever the test left, the service does not keep it.
  void TearDown() override {
    if (!FRawRoot) return;
    FRawRoot->DeleteTask(TBStr(L"\\" + FName + L"\\Smoke").Get(), 0);
    FRawRoot->DeleteFolder(TBStr(FName).Get(), 0);
    EXPECT_FALSE(FolderExists());
  }

  bool FolderExists() {
    TComPtr<ITaskFolder> folder;
    return SUCCEEDED(FRawRoot->GetFolder(TBStr(L"\\" + FName).Get(), &folder));
  }
  bool TaskExists() {
    TComPtr<IRegisteredTask> task;
    return SUCCEEDED(FRawRoot->GetTask(TBStr(L"\\" + FName + L"\\Smoke").Get(), &task));
  }
  // The names of the root's subfolders, through GetFolders, Count and Item.
  std::vector<std::wstring> SubfolderNames() {
    std::vector<std::wstring> names;
    TComPtr<ITaskFolderCollection> folders;
    EXPECT_EQ(FRawRoot->GetFolders(0, &folders), S_OK);
    LONG count = 0;
    EXPECT_EQ(folders->get_Count(&count), S_OK);
    for (LONG i = 1; i <= count; ++i) {
      TComPtr<ITaskFolder> folder;
      EXPECT_EQ(folders->get_Item(TVariant(i).Get(), &folder), S_OK);
      TBStr name;
      if (folder && SUCCEEDED(folder->get_Name(&name))) names.push_back(name.Text());
    }
    return names;
  }

  TComInit FCom;
  std::wstring FName;
  TComPtr<ITaskService> FRaw;
  TComPtr<ITaskFolder> FRawRoot;
};

TEST_F(WineTaskScheduler, TheSystemAroundTheService) {
  EXPECT_EQ(GetServiceState(L"", L"schedule"), static_cast<DWORD>(SERVICE_RUNNING));
  EXPECT_TRUE(TWinTaskScheduler::IsRunning());
  EXPECT_EQ(GetServiceState(L"", L"CorvaneNoSuchService"), 0u);
  // The prefix is Windows 10, whatever a manifest would make the version calls say.
  EXPECT_EQ(SystemCompatibility(), tcWin10);
  const std::wstring zoned = DateTimeToTaskTime(EncodeSystemTime(SYSTEMTIME{2024, 7, 0, 15, 10, 0, 0, 0}), true);
  ASSERT_GE(zoned.size(), 20u);
  EXPECT_EQ(zoned.substr(0, 19), L"2024-07-15T10:00:00");
  EXPECT_TRUE(zoned.substr(19) == L"Z" || (zoned.size() == 25 && (zoned[19] == L'+' || zoned[19] == L'-'))) << zoned;
}

TEST_F(WineTaskScheduler, AFolderAndATaskMadeListedAndDeleted) {
  std::unique_ptr<TWinTaskScheduler> scheduler;
  const HRESULT connected = InitWinTaskScheduler(scheduler);
  ASSERT_TRUE(scheduler) << std::hex << connected;
  ASSERT_NE(scheduler->TaskFolder(), nullptr);
  EXPECT_TRUE(connected == S_OK || RefreshGap(*scheduler->TaskFolder())) << std::hex << connected;
  EXPECT_EQ(scheduler->TaskFolder()->FolderPath(), L"\\");

  // The folder is made; the refresh after it meets the gap.
  const int index = scheduler->TaskFolder()->CreateFolder(FName);
  EXPECT_TRUE(index >= 0 || RefreshGap(*scheduler->TaskFolder())) << scheduler->TaskFolder()->ErrorMessage();
  EXPECT_TRUE(FolderExists());
  const auto names = SubfolderNames();
  EXPECT_NE(std::find(names.begin(), names.end(), FName), names.end());

  scheduler->SetPath(L"\\" + FName);
  TWinTaskFolder* folder = scheduler->TaskFolder();
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->FolderName(), FName);

  auto task = scheduler->NewTask();
  task->SetDescription(L"Corvane smoke test");
  task->SetAuthor(L"Corvane");
  TWinTaskTrigger& trigger = task->NewTrigger(ttDaily);
  trigger.SetDaysInterval(2);
  trigger.SetEnabled(true);
  EXPECT_EQ(trigger.DaysInterval(), 2);
  TWinTaskAction& action = task->NewAction(taExec);
  action.SetExecPath(L"C:\\windows\\system32\\cmd.exe");
  action.SetArguments(L"/c exit 0");
  EXPECT_EQ(action.ExecPath(), L"C:\\windows\\system32\\cmd.exe");
  // Wine's principal takes no logon type (put_LogonType is a gap); ours
  // sends the one the definition reads.
  try {
    task->SetLogonType(ltToken);
  } catch (const EOleSysError& e) {
    EXPECT_EQ(e.ErrorCode(), E_NOTIMPL);
  }

  const int registered = folder->RegisterTask(L"Smoke", *task, L"", L"");
  if (TaskExists()) {
    EXPECT_TRUE(registered >= 0 || RefreshGap(*folder)) << folder->ErrorMessage();
  } else {
    // Wine's principal reads no logon type either (get_LogonType is a gap),
    // so our registration stops before the call: register the same
    // definition as ours would, with ltToken's empty account.
    EXPECT_EQ(folder->ErrorCode(), static_cast<uint32_t>(E_NOTIMPL)) << folder->ErrorMessage();
    TComPtr<IRegisteredTask> raw;
    EXPECT_EQ(FRawRoot->RegisterTaskDefinition(TBStr(L"\\" + FName + L"\\Smoke").Get(), task->Definition().Get(),
                                               TASK_CREATE_OR_UPDATE, TVariant(std::wstring()).Get(),
                                               TVariant(std::wstring()).Get(), TASK_LOGON_INTERACTIVE_TOKEN,
                                               TVariant(std::wstring()).Get(), &raw),
              S_OK);
  }
  // Our refresh cannot list what was registered: the raw GetTask can.
  EXPECT_TRUE(TaskExists());

  EXPECT_TRUE(folder->DeleteTask(L"Smoke") || RefreshGap(*folder)) << folder->ErrorMessage();
  EXPECT_FALSE(TaskExists());

  scheduler->SetPath(L"\\");
  ASSERT_NE(scheduler->TaskFolder(), nullptr);
  EXPECT_TRUE(scheduler->TaskFolder()->DeleteFolder(FName) || RefreshGap(*scheduler->TaskFolder()))
      << scheduler->TaskFolder()->ErrorMessage();
  EXPECT_FALSE(FolderExists());
}

// A task with one program whose action the wizard's writer filled, the
// folder Folder as its start-in folder, registered in a folder of the
// test's own; null when the service refused it.
TComPtr<IRegisteredTask> RegisterStartIn(TWinTaskScheduler& Scheduler, ITaskFolder& Root, const std::wstring& Name,
                                         const std::wstring& Folder, std::unique_ptr<TWinTask>& Task) {
  Task = Scheduler.NewTask();
  Task->NewTrigger(ttDaily).SetDaysInterval(1);
  TWinTaskAction& action = Task->NewAction(taExec);
  action.SetExecPath(Folder + L"\\CorvaneMail.exe");
  WriteTaskAction(action, Folder + L"\\CorvaneMail.exe", Folder, L"/profile:Default");
  TComPtr<ITaskFolder> created;
  EXPECT_EQ(Root.CreateFolder(TBStr(Name).Get(), TVariant(std::wstring()).Get(), &created), S_OK);
  TComPtr<IRegisteredTask> registered;
  EXPECT_EQ(
      Root.RegisterTaskDefinition(TBStr(L"\\" + Name + L"\\Smoke").Get(), Task->Definition().Get(),
                                  TASK_CREATE_OR_UPDATE, TVariant(std::wstring()).Get(), TVariant(std::wstring()).Get(),
                                  TASK_LOGON_INTERACTIVE_TOKEN, TVariant(std::wstring()).Get(), &registered),
      S_OK);
  return registered;
}

// The start-in folder as the wizard writes it, through Wine's own service:
// unquoted, blanks and all (the service takes a quoted folder for an invalid
// one).
TEST_F(WineTaskScheduler, TheStartInFolderIsWrittenUnquoted) {
  std::unique_ptr<TWinTaskScheduler> scheduler;
  InitWinTaskScheduler(scheduler);
  ASSERT_TRUE(scheduler);
  const std::wstring folder = L"C:\\Program Files\\Corvane";
  std::unique_ptr<TWinTask> task;
  TComPtr<IRegisteredTask> registered = RegisterStartIn(*scheduler, *FRawRoot.Get(), FName, folder, task);
  ASSERT_TRUE(registered);
  EXPECT_TRUE(TaskExists());
  // The definition registered still holds the folder as written.
  TWinTaskAction& action = task->Actions(0);
  EXPECT_EQ(action.WorkingDirectory(), folder);
  EXPECT_EQ(action.ExecPath(), folder + L"\\CorvaneMail.exe");
  EXPECT_EQ(action.Arguments(), L"/profile:Default");
}

// The same folder read back from the stored task, where the service keeps
// the task's actions.
TEST_F(WineTaskScheduler, TheStoredTaskKeepsTheStartInFolderUnquoted) {
  std::unique_ptr<TWinTaskScheduler> scheduler;
  InitWinTaskScheduler(scheduler);
  ASSERT_TRUE(scheduler);
  const std::wstring folder = L"C:\\Program Files\\Corvane";
  std::unique_ptr<TWinTask> task;
  TComPtr<IRegisteredTask> registered = RegisterStartIn(*scheduler, *FRawRoot.Get(), FName, folder, task);
  ASSERT_TRUE(registered);
  TComPtr<ITaskDefinition> stored;
  ASSERT_EQ(registered->get_Definition(&stored), S_OK);
  TComPtr<IActionCollection> actions;
  TComPtr<IAction> first;
  HRESULT hr = stored->get_Actions(&actions);
  if (SUCCEEDED(hr)) hr = actions->get_Item(1, &first);
  // Wine 8 answers get_Count and get_Item of a stored task's actions with
  // E_NOTIMPL, and neither its XML nor its definition holds them.
  if (FAILED(hr) || !first)
    GTEST_SKIP() << "this service keeps no actions of a stored task (0x" << std::hex << static_cast<uint32_t>(hr)
                 << ")";
  TComPtr<IExecAction> exec;
  ASSERT_EQ(first.As(exec), S_OK);
  TBStr read;
  ASSERT_EQ(exec->get_WorkingDirectory(&read), S_OK);
  EXPECT_EQ(read.Text(), folder);
}

}  // namespace
