#pragma once
// The settings page of the scheduled-task wizard: the engine task files (or
// the schedule's name), the engine switches as check boxes and choices, the
// user's own parameters, the start folder and the ini file. The page is a
// panel the wizard puts on its tab sheet; it shows a TEngineOptions and
// reads it back, and handles its own buttons.
#include <string>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "tasksched/EngineOptions.h"
#include "ui/LmButtons.h"

class TProgramPage : public TPanel {
public:
  // The size the page is laid out for, at 96 dpi.
  static constexpr int DesignWidth = 560;
  static constexpr int DesignHeight = 330;

  // Fills AParent (alClient).
  explicit TProgramPage(TWinControl* AParent);

  // Per call of the wizard: the action and its texts. TaskLabel is the label
  // of the task box; EditTaskList shows "Edit task list" (and makes the box
  // editable); ErrorHandling shows "Error handling".
  void SetAction(TCvAction AAction, const std::wstring& AActionText, const std::wstring& TaskLabel, bool EditTaskList,
                 bool ErrorHandling);
  // The page's defaults, for a new task (keeping action, folder and task
  // files).
  void SetDefaults();
  // Nothing set that a switch sets (::ClearSwitches), for a stored task,
  // whose command line alone then decides what the page shows.
  void ClearSwitches();
  // Parses a task's arguments into the page (TTaskScheduleDialog.ReadArguments).
  void ReadArguments(const std::wstring& AArgs);
  // The model as the controls show it now.
  const TEngineOptions& Options();
  // Shows Value in every control.
  void SetOptions(const TEngineOptions& Value);
  // The forward button's test: false after the error box.
  bool CheckTaskFiles();
  // The arguments of the saved task.
  std::wstring TaskArguments() { return ::TaskArguments(Options()); }

  void ShowTaskFiles();
  void UpdateWaitControls();

  // Follows the DPI of the form the page sits on.
  TSVGIconImageList imlGlyphs{ParentForm(), 16};

  TLabeledEdit edTasks;
  TLmButton btnEditTaskList;
  TLabeledEdit edIniFile;
  TLabeledEdit edOptions;
  TLabeledEdit edUserOptions;
  TLabeledEdit edWorkDir;
  TLmButton btWorkDir;
  TCheckBox cbHide;
  TCheckBox cbParallel;
  TLabel laPrompt;
  TComboBox cbxPrompt;
  TLabel laWait;
  TEdit reWait;
  TUpDown udWait;
  TLabel laSecond;
  TLabel laLog;
  TComboBox cbLog;
  TLabel laPriority;
  TComboBox cbxPriority;
  TRadioGroup rgEnd;
  TLmButton bbErrorAction;

  // Handlers, also for a test that drives the page without a mouse.
  void OptionsClick();
  void cbxPromptCloseUp();
  void bbErrorActionClick();
  void btWorkDirClick();
  void btnEditTaskListClick();
  void edTasksChange();

private:
  // The controls into FOptions.
  void ReadControls();
  std::wstring FActionText;
  bool FShowingTasks = false;
  bool FUpdating = false;
  TEngineOptions FOptions;
};
