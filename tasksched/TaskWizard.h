#pragma once
// The scheduled-task wizard's run without its window: what a task runs per
// suite action, choosing or creating the task, loading it into the pages,
// and writing and registering it after the user confirmed the pages. The
// questions go through the component's prompts (TaskSchedPrompts), the
// pages and the task list through the form that shows them
// (ITaskWizardPages), so a test answers both by script.
#include <array>
#include <memory>
#include <string>

#include "foundation/BuConsts.h"
#include "platform/Forms.h"
#include "tasksched/CvActions.h"
#include "tasksched/SchedulePages.h"
#include "tasksched/WinTask.h"

constexpr int CvActionCount = paCorvaneMail + 1;

// How the wizard treats an action.
struct TCvActionLook {
  const wchar_t* NamePrefix;  // of a new task
  const wchar_t* ActionText;  // translated when shown
  const wchar_t* TasksLabel;  // "" for none; "%s" takes the action text
  bool SettingsPage;
  bool TaskFilesTested;
  bool EditTaskList;
  bool DataWithTarget;  // the Data value is the tag, "-" and the target
};
const TCvActionLook& CvActionLook(TCvAction Action);
// The Data value a task of the action and target carries.
std::wstring TaskDataValue(TCvAction Action, const std::wstring& Target);
// The window caption for the action: "Windows Scheduled Task Wizard (...)".
std::wstring WizardCaption(TCvAction Action);
// The label of the task box for the action.
std::wstring TasksLabel(TCvAction Action);

// The name a new task is proposed under and the command line it gets, from
// the target and the caller's options (folder Path with a trailing "\").
struct TNewTaskText {
  std::wstring Name;
  std::wstring Arguments;
};
TNewTaskText NewTaskText(TCvAction Action, const std::wstring& Path, const std::wstring& Target,
                         const std::wstring& Options);
// The program a saved task starts: Old (with or without its quotes) when it
// lies in the running program's
// folder (without regard to case), else the running program's folder with
// Old's file name; quoted when it holds a blank.
std::wstring FollowedProgramPath(const std::wstring& Old, const std::wstring& ProgramPath);
// Why the service would refuse Name as a task's name (empty; a character
// of * ? < > : " / \ | or a control character; a blank at either end; "."
// or ".."), as the text shown to the user; empty for a name it takes.
std::wstring TaskNameError(const std::wstring& Name);
// Writes what a saved task's program action runs: the program followed to
// ProgramPath's folder, the start-in folder as it is (unquoted, also with
// blanks) and the command line.
void WriteTaskAction(TWinTaskAction& Action, const std::wstring& ProgramPath, const std::wstring& WorkDir,
                     const std::wstring& Arguments);
// Registration errors after which the caller may call again: a logon error
// (1326 to 1332) or an invalid parameter (87) in the low 16 bits.
bool IsRetryableError(uint32_t ErrorCode);

// What the form shows besides the schedule pages.
struct TWizardValues {
  TSchedulePages Pages;
  std::wstring JobName;
  std::wstring WorkDir;
  TCvAction CvAction = paBackup;
  bool ShowProgPage = true;
  // The folder of the task files, with a trailing "\".
  std::wstring Path;
  std::wstring ActionText;
};

// The form that shows the pages: the task list, the settings page's engine
// options and the modal run.
class ITaskWizardPages {
public:
  virtual ~ITaskWizardPages() = default;
  // The scheduled-task list filtered by the program's file name: mrOk with
  // the chosen task's index and trigger (-1 without triggers), mrNo when the
  // program has no task, mrYes when tasks were deleted or the list closed
  // without choice; anything else is a cancel with TaskIndex the selected
  // one (-1 for none).
  virtual TModalResult SelectTask(const std::wstring& Title, TWinTaskScheduler& Scheduler, const std::wstring& Filter,
                                  int& TaskIndex, int& TriggerIndex) = 0;
  // The action's captions and which pages take part.
  virtual void PrepareRun(const TWizardValues& Values) = 0;
  // The settings page before a task's command line is read into it: the
  // defaults for a NewTask the wizard made, nothing set for a stored one
  // (registered or imported), whose command line alone decides.
  virtual void ResetSettings(bool NewTask) = 0;
  // Reads a task's command line into the settings page; an action switch may
  // change Action.
  virtual void ReadArguments(const std::wstring& Arguments, TCvAction& Action) = 0;
  // The command line the settings page builds.
  virtual std::wstring CommandLine() = 0;
  // Shows the pages modally from the first one; true when closed with OK,
  // and then Values holds what the user set.
  virtual bool ShowPages(TWizardValues& Values) = 0;
};

// One call of the wizard.
struct TWizardCall {
  // Above 0 the task at this position; 0 a choice from the list; below 0 a
  // new task, -2 read from the XML file Task.
  int Index = -1;
  int TriggerIndex = 0;
  TCvAction Action = paBackup;
  std::wstring Path{}, Task{}, Options{};
  bool Retry = false;
};

// The running program and its user.
struct TWizardHost {
  std::wstring ProgramPath;
  std::wstring UserName;     // the logged-on user's name
  std::wstring SamUserName;  // DOMAIN\user
  TDateTime Now = 0;
};
TWizardHost CurrentWizardHost();

// What persists from one call to the next (a retry shows it again).
struct TWizardState {
  TWizardValues Values;
  std::wstring ArgumentText;
  TWinTaskTriggerType Loaded = ttDaily;
};

// Runs the wizard: mrOk (1) registered, with TaskNr the task's index and
// TriggerNr the written trigger; mrCancel (2) not available, cancelled or
// failed; mrRetry (4) a logon or parameter error, or the trigger could not be
// written; mrYes (6) the list closed without choice; mrNo (7) no launcher
// task. The password typed never outlives the call.
TModalResult RunTaskWizard(TWizardState& State, const TWizardCall& Call, ITaskWizardPages& Form,
                           TWinTaskScheduler* Scheduler, const TWizardHost& Host, int& TaskNr, int& TriggerNr);
