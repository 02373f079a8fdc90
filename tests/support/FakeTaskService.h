#pragma once
// An in-process Task Scheduler 2.0 service for the tests, written from the
// documented interfaces: folders and registered tasks in memory, task
// definitions with every trigger kind, a call log, failures injected per
// method, and a count of the objects alive, so a test can tell that every
// reference it was given was released.
//
// The service keeps what RegisterTaskDefinition stores as a deep copy, and
// IRegisteredTask::get_Definition returns a fresh copy of it: changes to a
// definition reach the service only by registering it again, as with the
// real one.
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Handles.h"
#include "tasksched/TaskSchedApi.h"

namespace fake {

// One argument of a logged call: its variant type and its value as text.
struct TLoggedArg {
  VARTYPE Type = VT_EMPTY;
  std::wstring Value;
};

// "ITaskFolder.RegisterTaskDefinition", "IWeeklyTrigger.put_DaysOfWeek", ...
struct TCall {
  std::wstring Method;
  std::vector<TLoggedArg> Args;
};

struct TTriggerData {
  TASK_TRIGGER_TYPE2 Type = TASK_TRIGGER_TIME;
  std::wstring Id, StartBoundary, EndBoundary, ExecutionTimeLimit, Interval, Duration, Delay, RandomDelay, UserId,
      Subscription;
  bool Enabled = true, StopAtDurationEnd = false, RunOnLastDayOfMonth = false, RunOnLastWeekOfMonth = false;
  short DaysInterval = 1, DaysOfWeek = 0, WeeksInterval = 1, WeeksOfMonth = 0, MonthsOfYear = 0;
  LONG DaysOfMonth = 0;
};

struct TActionData {
  TASK_ACTION_TYPE Type = TASK_ACTION_EXEC;
  std::wstring Id, Path, Arguments, WorkingDirectory;
};

// A task definition with the values the service gives a new one.
struct TDefinitionData {
  std::wstring Description, Author, Version, Date, Documentation, URI, Source, Data;
  std::wstring PrincipalId = L"Author", DisplayName, UserId, GroupId;
  TASK_LOGON_TYPE LogonType = TASK_LOGON_NONE;
  TASK_RUNLEVEL_TYPE RunLevel = TASK_RUNLEVEL_LUA;
  bool AllowDemandStart = true, StopIfGoingOnBatteries = true, DisallowStartIfOnBatteries = true,
       AllowHardTerminate = true, StartWhenAvailable = false, RunOnlyIfNetworkAvailable = false, Enabled = true,
       Hidden = false, RunOnlyIfIdle = false, WakeToRun = false;
  std::wstring RestartInterval, ExecutionTimeLimit = L"PT72H", DeleteExpiredTaskAfter;
  INT RestartCount = 0, Priority = 7;
  TASK_INSTANCES_POLICY MultipleInstances = TASK_INSTANCES_IGNORE_NEW;
  TASK_COMPATIBILITY Compatibility = TASK_COMPATIBILITY_V2;
  std::wstring IdleDuration = L"PT10M", WaitTimeout = L"PT1H";
  bool StopOnIdleEnd = true, RestartOnIdle = false;
  std::vector<std::shared_ptr<TTriggerData>> Triggers;
  std::vector<std::shared_ptr<TActionData>> Actions;

  // A copy that shares no trigger or action with this one.
  std::shared_ptr<TDefinitionData> Clone() const;
};

// A registered task and the run data a test sets.
struct TTaskData {
  std::wstring Name;
  std::shared_ptr<TDefinitionData> Definition;
  TASK_STATE State = TASK_STATE_READY;
  bool Enabled = true;
  DATE LastRunTime = 0, NextRunTime = 0;
  LONG LastTaskResult = 0x00041303;  // SCHED_S_TASK_HAS_NOT_RUN
  LONG NumberOfMissedRuns = 0;
};

struct TFolderData {
  std::wstring Name;  // "\" for the root
  std::wstring Path;
  std::vector<std::shared_ptr<TTaskData>> Tasks;
  std::vector<std::shared_ptr<TFolderData>> Folders;
};

struct TStore;

class TFakeTaskService {
public:
  TFakeTaskService();
  ~TFakeTaskService();
  TFakeTaskService(const TFakeTaskService&) = delete;
  TFakeTaskService& operator=(const TFakeTaskService&) = delete;

  // A new, unconnected ITaskService on this service's store.
  TComPtr<ITaskService> NewService();

  const std::vector<TCall>& Calls() const;
  // The calls of one method, in order.
  std::vector<TCall> CallsOf(std::wstring_view Method) const;
  bool Called(std::wstring_view Method) const { return !CallsOf(Method).empty(); }
  void ClearCalls();

  // Method fails with Result: at every call (Nth 0), or only at its Nth call
  // counted from now.
  void Fail(const std::wstring& Method, HRESULT Result, int Nth = 0);

  // An account the registration accepts (a user, a group or a service
  // account by its name).
  void AddAccount(const std::wstring& User, const std::wstring& Password);

  // The folder or task at a full path ("\", "\Corvane", "\Corvane\Task"); null
  // when there is none.
  TFolderData* Folder(std::wstring_view Path) const;
  TTaskData* Task(std::wstring_view Path) const;
  // A folder below the root, with its missing parents.
  TFolderData& AddFolder(std::wstring_view Path);

  // Objects of any fake service alive in this process.
  static long LiveObjects();

private:
  std::shared_ptr<TStore> FStore;
};

// The system around the service as a test sets it.
class TFakeTaskSchedSystem : public ITaskSchedSystem {
public:
  explicit TFakeTaskSchedSystem(TFakeTaskService& Service) : FService(Service) {}

  HRESULT CreateTaskService(TComPtr<ITaskService>& Service) override;
  HRESULT InitializeSecurity() override;
  DWORD ServiceState(const std::wstring& MachineName, const std::wstring& ServiceName) override;
  OSVERSIONINFOEXW WindowsVersion() override;

  DWORD MajorVersion = 10, MinorVersion = 0, PlatformId = VER_PLATFORM_WIN32_NT;
  DWORD State = SERVICE_RUNNING;
  // The first security call gives FirstSecurity, every later one RPC_E_TOO_LATE
  // (security is process-wide and set once).
  HRESULT FirstSecurity = S_OK;
  HRESULT CreateResult = S_OK;
  int SecurityCalls = 0, ServiceQueries = 0;
  std::wstring QueriedService;

private:
  TFakeTaskService& FService;
};

// Puts a seam's double in place for one scope.
template <typename TService>
class TSeamScope {
public:
  using TSetter = TService* (*)(TService*);
  TSeamScope(TSetter Setter, TService* Double) : FSetter(Setter), FPrevious(Setter(Double)) {}
  ~TSeamScope() { FSetter(FPrevious); }
  TSeamScope(const TSeamScope&) = delete;
  TSeamScope& operator=(const TSeamScope&) = delete;

private:
  TSetter FSetter;
  TService* FPrevious;
};

}  // namespace fake
