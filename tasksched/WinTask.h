#pragma once
// The Task Scheduler 2.0 as the programs use it: task definitions with their
// triggers, actions and settings, and the service with its folders and
// registered tasks. The time texts and the trigger descriptions are modules
// of their own (TaskTimes, TriggerTexts).
//
// Every property reads or writes the service's object at the moment it is
// used; nothing reaches the service before a definition is registered again.
// Failed calls raise EOleSysError, except where a member says otherwise.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DateTimeFormat.h"
#include "platform/Exceptions.h"
#include "platform/Handles.h"
#include "tasksched/TaskSchedApi.h"
#include "tasksched/TaskTimes.h"
#include "tasksched/TriggerTexts.h"
#include "tasksched/WinTaskConsts.h"

// An index past a list of the model.
class EWinTaskError : public Exception {
public:
  using Exception::Exception;
};

// ---- Compatibility level and program paths -----------------------------------

// The compatibility level a new task gets on this Windows.
TWinTaskCompatibility SystemCompatibility();

// A program path as an exec action holds it, without its enclosing quotes.
std::wstring DequotePath(std::wstring_view Path);

// ---- Task definition ----------------------------------------------------------

class TWinTask;

class TWinTaskAction {
public:
  void SetTaskAction(TComPtr<IAction> Value) { pAction = std::move(Value); }
  const TComPtr<IAction>& TaskAction() const { return pAction; }
  TWinTaskActionType ActionType() const;
  std::wstring ActionTypeAsString() const { return ActionTypeName(ActionType()); }
  std::wstring Id() const;
  void SetId(const std::wstring& Value);
  // Exec actions only: on another kind the interface query raises.
  std::wstring ExecPath() const;  // without enclosing quotes
  void SetExecPath(const std::wstring& Value);
  std::wstring Arguments() const;
  void SetArguments(const std::wstring& Value);
  std::wstring WorkingDirectory() const;
  void SetWorkingDirectory(const std::wstring& Value);

private:
  TComPtr<IExecAction> Exec() const;
  TComPtr<IAction> pAction;
};

class TWinTaskTrigger {
public:
  // Keeps the interface; captures its kind and whether its start boundary
  // carries a zone.
  void SetTaskTrigger(TComPtr<ITrigger> Value);
  // The same for a trigger of a kind known already (one just created).
  void SetTaskTrigger(TComPtr<ITrigger> Value, TWinTaskTriggerType Kind);
  const TComPtr<ITrigger>& TaskTrigger() const { return pTrigger; }
  // StartTime := now; LogonUserId := AUserId (which only a logon trigger takes).
  void SetToDefault(const std::wstring& AUserId);

  TDateTime StartTime() const;
  void SetStartTime(TDateTime Value);
  std::wstring StartTimeBoundary() const;
  TDateTime EndTime() const;
  void SetEndTime(TDateTime Value);
  bool Enabled() const;
  void SetEnabled(bool Value);
  std::wstring Id() const;
  void SetId(const std::wstring& Value);
  // Seconds.
  uint32_t ExecutionTimeLimit() const;
  void SetExecutionTimeLimit(uint32_t Value);
  uint32_t Interval() const;
  void SetInterval(uint32_t Value);
  uint32_t Duration() const;
  void SetDuration(uint32_t Value);
  bool StopAtDurationEnd() const;
  void SetStopAtDurationEnd(bool Value);

  // Bound to kinds: 0, false or empty on other kinds, whose writes are ignored,
  // as are values out of range.
  uint32_t Delay() const;  // ttEvent, ttBoot, ttLogon
  void SetDelay(uint32_t Value);
  uint32_t RandomDelay() const;  // ttTime, ttDaily, ttWeekly, ttMonthly, ttMonthlyDow
  void SetRandomDelay(uint32_t Value);
  int16_t DaysInterval() const;  // ttDaily, above 0
  void SetDaysInterval(int16_t Value);
  uint32_t DaysOfWeek() const;  // ttWeekly, ttMonthlyDow: bit 0 Sunday to bit 6 Saturday
  void SetDaysOfWeek(uint32_t Value);
  int32_t WeeksInterval() const;  // ttWeekly, above 0
  void SetWeeksInterval(int32_t Value);
  // ttMonthlyDow: bits 0 to 3 the first to fourth week, bit 4 the last week.
  uint32_t WeeksOfMonth() const;
  void SetWeeksOfMonth(uint32_t Value);
  // ttMonthly: bits 0 to 30 the days 1 to 31, bit 31 the last day.
  uint32_t DaysOfMonth() const;
  void SetDaysOfMonth(uint32_t Value);
  uint32_t MonthsOfYear() const;  // ttMonthly, ttMonthlyDow: bit 0 January to bit 11 December
  void SetMonthsOfYear(uint32_t Value);
  bool RunOnLastDayOfMonth() const;  // ttMonthly
  void SetRunOnLastDayOfMonth(bool Value);
  bool RunOnLastWeekOfMonth() const;  // ttMonthlyDow
  void SetRunOnLastWeekOfMonth(bool Value);
  std::wstring LogonUserId() const;  // ttLogon
  void SetLogonUserId(const std::wstring& Value);
  std::wstring Subscription() const;  // ttEvent
  void SetSubscription(const std::wstring& Value);

  // Time boundaries are written with the local offset.
  bool UseTimeZone() const { return FTimeZone; }
  void SetUseTimeZone(bool Value) { FTimeZone = Value; }
  // The kind as the service reports it now.
  TWinTaskTriggerType TriggerType() const;
  std::wstring TriggerTypeAsString() const { return TriggerTypeName(TriggerType()); }
  std::wstring TriggerString() const { return TriggerDescription(pTrigger.Get()); }

private:
  template <typename TKind>
  TComPtr<TKind> Kind() const;
  TComPtr<IRepetitionPattern> Repetition() const;

  TComPtr<ITrigger> pTrigger;
  TWinTaskTriggerType FTriggerType = ttCustom;
  bool FTimeZone = false;
};

// The actions and triggers of a definition, each item bound to one of the
// service's objects.
class TWinTaskActions {
public:
  explicit TWinTaskActions(TWinTask& ATask) : FTask(ATask) {}
  // A new action of the service's collection; nothing is added when the
  // service refuses it.
  TWinTaskAction& New(TWinTaskActionType AActionType);
  TWinTaskAction& Add(TComPtr<IAction> Action);
  // Clears the service's collection, then the list.
  void ClearAll();
  // Removes the service's item at AIndex (0-based here, 1-based there).
  void Remove(int AIndex);
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TWinTaskAction& Items(int AIndex) const;

private:
  TWinTask& FTask;
  std::vector<std::unique_ptr<TWinTaskAction>> FItems;
};

class TWinTaskTriggers {
public:
  explicit TWinTaskTriggers(TWinTask& ATask) : FTask(ATask) {}
  TWinTaskTrigger& New(TWinTaskTriggerType ATriggerType);
  TWinTaskTrigger& Add(TComPtr<ITrigger> Trigger);
  void ClearAll();
  void Remove(int AIndex);
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TWinTaskTrigger& Items(int AIndex) const;

private:
  TWinTask& FTask;
  std::vector<std::unique_ptr<TWinTaskTrigger>> FItems;
};

class TWinTaskIdleSettings {
public:
  explicit TWinTaskIdleSettings(TComPtr<IIdleSettings> AIdleSettings) : pIdleSettings(std::move(AIdleSettings)) {}
  uint32_t IdleDuration() const;  // seconds
  void SetIdleDuration(uint32_t Value);
  bool RestartOnIdle() const;
  void SetRestartOnIdle(bool Value);
  bool StopOnIdleEnd() const;
  void SetStopOnIdleEnd(bool Value);
  uint32_t WaitTimeout() const;  // seconds
  void SetWaitTimeout(uint32_t Value);

private:
  TComPtr<IIdleSettings> pIdleSettings;
};

class TWinTaskSettings {
public:
  explicit TWinTaskSettings(TComPtr<ITaskSettings> ASettings);
  bool AllowDemandStart() const;
  void SetAllowDemandStart(bool Value);
  bool AllowHardTerminate() const;
  void SetAllowHardTerminate(bool Value);
  TWinTaskCompatibility Compatibility() const;
  void SetCompatibility(TWinTaskCompatibility Value);
  // Hours; -1 when not set.
  int32_t DeleteExpiredTaskAfter() const;
  void SetDeleteExpiredTaskAfter(int32_t Value);
  bool DisallowOnBatteries() const;
  void SetDisallowOnBatteries(bool Value);
  uint32_t ExecutionTimeLimit() const;  // hours
  void SetExecutionTimeLimit(uint32_t Value);
  bool Hidden() const;
  void SetHidden(bool Value);
  // Asked of the service when first used.
  TWinTaskIdleSettings& IdleSettings();
  TMultipleInstances MultipleInstances() const;
  void SetMultipleInstances(TMultipleInstances Value);
  TThreadPriority Priority() const;
  void SetPriority(TThreadPriority Value);
  uint32_t RestartCount() const;
  void SetRestartCount(uint32_t Value);
  uint32_t RestartInterval() const;  // minutes
  void SetRestartInterval(uint32_t Value);
  bool RunIfMissed() const;
  void SetRunIfMissed(bool Value);
  bool RunOnlyIfIdle() const;
  void SetRunOnlyIfIdle(bool Value);
  bool RunOnlyIfNetwork() const;
  void SetRunOnlyIfNetwork(bool Value);
  bool StopOnBatteries() const;
  void SetStopOnBatteries(bool Value);
  bool WakeToRun() const;
  void SetWakeToRun(bool Value);

private:
  TComPtr<ITaskSettings> pSettings;
  std::unique_ptr<TWinTaskIdleSettings> FIdleSettings;
};

class TWinTask {
public:
  // Keeps the definition and its settings; the lists stay empty until Refresh.
  explicit TWinTask(TComPtr<ITaskDefinition> ADefinition);
  TWinTask(const TWinTask&) = delete;
  TWinTask& operator=(const TWinTask&) = delete;

  // Rebuilds the trigger and action lists from the definition.
  void Refresh();
  TWinTaskAction& NewAction(TWinTaskActionType AActionType);
  TWinTaskTrigger& NewTrigger(TWinTaskTriggerType ATriggerType);
  // True when the index is outside the list (nothing removed) or the removal
  // succeeded; false when the service refused it.
  bool DeleteAction(int AIndex);
  bool DeleteTrigger(int AIndex);
  // The first exec action whose program is AppFilter: the whole path, or its
  // last components from a "\" on, without regard to case; -1 when none.
  int IndexOfApp(std::wstring_view AppFilter);
  // The first exec action from FromIndex on; -1 when none.
  int IndexOfNextExecAction(int FromIndex);

  TWinTaskAction& Actions(int AIndex) const { return FActions.Items(AIndex); }
  int ActionCount() const { return FActions.Count(); }
  TWinTaskTrigger& Triggers(int AIndex) const { return FTriggers.Items(AIndex); }
  int TriggerCount() const { return FTriggers.Count(); }
  int SelectedAction() const { return FSelectedAction; }
  TWinTaskSettings& Settings() { return FSettings; }
  const TComPtr<ITaskDefinition>& Definition() const { return pDefinition; }

  std::wstring Author() const;
  void SetAuthor(const std::wstring& Value);
  TDateTime Date() const;
  void SetDate(TDateTime Value);
  std::wstring DateAsString() const { return TaskDateToStr(Date()); }
  std::wstring Description() const;
  void SetDescription(const std::wstring& Value);
  std::wstring Documentation() const;
  void SetDocumentation(const std::wstring& Value);
  std::wstring UserData() const;
  void SetUserData(const std::wstring& Value);
  std::wstring DisplayName() const;
  void SetDisplayName(const std::wstring& Value);
  std::wstring GroupId() const;
  void SetGroupId(const std::wstring& Value);
  std::wstring Id() const;
  void SetId(const std::wstring& Value);
  std::wstring UserId() const;
  void SetUserId(const std::wstring& Value);
  TLogonType LogonType() const;
  void SetLogonType(TLogonType Value);
  bool HighestRunLevel() const;
  void SetHighestRunLevel(bool Value);
  std::wstring CompatibilityAsString() const { return CompatibilityName(FSettings.Compatibility()); }
  std::wstring XmlText() const;
  // Replaces the whole definition, then rebuilds the lists.
  void SetXmlText(const std::wstring& Value);

private:
  TComPtr<IRegistrationInfo> RegistrationInfo() const;
  TComPtr<IPrincipal> Principal() const;

  TComPtr<ITaskDefinition> pDefinition;
  TWinTaskActions FActions;
  int FSelectedAction = -1;
  TWinTaskTriggers FTriggers;
  TWinTaskSettings FSettings;
};

// ---- Service, folders and registered tasks --------------------------------------

class TWinRegisteredTask {
public:
  // Reads the task's name and definition (refreshed).
  explicit TWinRegisteredTask(TComPtr<IRegisteredTask> ARegisteredTask);

  const std::wstring& TaskName() const { return FTaskName; }
  int TaskIndex() const { return FIndex; }
  void SetTaskIndex(int Value) { FIndex = Value; }
  TWinTask& Definition() { return *FTask; }
  void Refresh() { FTask->Refresh(); }
  void Run();
  void Stop();
  bool Enabled() const;
  void SetEnabled(bool Value);
  TWinTaskStatus Status() const;
  std::wstring StatusAsString() const { return StatusName(Status()); }
  TDateTime LastRunTime() const;
  TDateTime NextRunTime() const;
  std::wstring LastRunTimeAsString() const { return TaskDateToStr(LastRunTime()); }
  std::wstring NextRunTimeAsString() const { return TaskDateToStr(NextRunTime()); }
  int32_t LastResult() const;
  int32_t NumberOfMissedRuns() const;
  std::wstring Path() const;
  std::wstring Xml() const;
  int IndexOfApp(std::wstring_view AppFilter) { return FTask->IndexOfApp(AppFilter); }

private:
  TComPtr<IRegisteredTask> pRegisteredTask;
  std::wstring FTaskName;
  int FIndex = -1;
  std::unique_ptr<TWinTask> FTask;
};

class TWinTaskSubFolder {
public:
  explicit TWinTaskSubFolder(TComPtr<ITaskFolder> ATaskFolder) : pTaskFolder(std::move(ATaskFolder)) {}
  std::wstring Name() const;
  std::wstring Path() const;

private:
  TComPtr<ITaskFolder> pTaskFolder;
};

// One folder of the service with its tasks and subfolders as last read.
// Folder work reports failures through ErrorCode and ErrorMessage.
class TWinTaskFolder {
public:
  explicit TWinTaskFolder(TComPtr<ITaskFolder> ARootFolder) : pRootFolder(std::move(ARootFolder)) {}
  TWinTaskFolder(const TWinTaskFolder&) = delete;
  TWinTaskFolder& operator=(const TWinTaskFolder&) = delete;

  // Reads the tasks (hidden ones left out) and subfolders anew; 0 or the
  // HRESULT of the failure, after which the lists hold what was read.
  HRESULT Refresh();
  // The root folder's name is the empty text.
  std::wstring FolderName() const;
  std::wstring FolderPath() const;
  TWinRegisteredTask& Tasks(int AIndex) const;
  int TaskCount() const { return static_cast<int>(FTasks.size()); }
  int NumberOfTasks() const { return TaskCount(); }
  TWinTaskSubFolder& Folders(int AIndex) const;
  int FolderCount() const { return static_cast<int>(FFolders.size()); }
  // By name without regard to case; -1 when none.
  int IndexOfTask(std::wstring_view TaskName) const;
  int IndexOfFolder(std::wstring_view FolderName) const;
  // The new folder's index after the refresh, -1 on failure.
  int CreateFolder(const std::wstring& AName);
  bool DeleteFolder(const std::wstring& AName);
  bool DeleteTask(const std::wstring& TaskName);
  // Registers ATask as TaskName (created or updated) under the account its
  // logon type asks for; the task's index after the refresh, -1 on failure.
  int RegisterTask(const std::wstring& TaskName, TWinTask& ATask, const std::wstring& Username,
                   const std::wstring& Password);
  uint32_t ErrorCode() const { return FErrorCode; }
  const std::wstring& ErrorMessage() const { return FErrMsg; }

private:
  void ClearError();
  void SetError(HRESULT Code);

  TComPtr<ITaskFolder> pRootFolder;
  TComPtr<IRegisteredTaskCollection> pTaskCollection;
  TComPtr<ITaskFolderCollection> pTaskFolderCollection;
  std::vector<std::unique_ptr<TWinRegisteredTask>> FTasks;
  std::vector<std::unique_ptr<TWinTaskSubFolder>> FFolders;
  std::wstring FErrMsg;
  uint32_t FErrorCode = 0;
};

class TWinTaskScheduler {
public:
  // Sets the process's COM security and creates the service object; the
  // outcome is kept for Init.
  TWinTaskScheduler();
  TWinTaskScheduler(const TWinTaskScheduler&) = delete;
  TWinTaskScheduler& operator=(const TWinTaskScheduler&) = delete;
  ~TWinTaskScheduler();

  // Connects to the local service as the current user and reads the folder:
  // the creation's failure, the connection's, or the folder's Refresh.
  HRESULT Init();
  // The service "schedule" is running.
  static bool IsRunning();
  // Opens the folder Path afresh; 0 or the failure's HRESULT.
  HRESULT Refresh();
  const std::wstring& Path() const { return FFolder; }
  void SetPath(const std::wstring& Value);
  // Replaced by every Refresh; empty when the folder could not be opened.
  TWinTaskFolder* TaskFolder() const { return FTaskFolder.get(); }
  // A new definition at this Windows' compatibility level; the caller owns it.
  std::unique_ptr<TWinTask> NewTask();

private:
  TComPtr<ITaskService> pService;
  std::wstring FFolder = L"\\";
  std::unique_ptr<TWinTaskFolder> FTaskFolder;
  HRESULT FResult = S_OK;
  bool FConnected = false;

  friend HRESULT InitWinTaskScheduler(std::unique_ptr<TWinTaskScheduler>& Scheduler);
};

// Creates and connects the scheduler. Scheduler is set only when it is
// connected; the result is 0 or the folder's refresh result then, and
// otherwise SchedNoTaskScheduler2, SchedServiceNotRunning, the failure of
// the security set-up, of the creation or of the connection.
HRESULT InitWinTaskScheduler(std::unique_ptr<TWinTaskScheduler>& Scheduler);
