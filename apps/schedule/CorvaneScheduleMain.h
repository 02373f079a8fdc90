#pragma once
// CorvaneSchedule's main window: the alternating schedules in a list, one
// of them in the edits beside it, added, replaced (which restarts it) or
// removed; the scheduled task and the desktop shortcut that call the
// program for a schedule. The form also settles what an unattended step
// needs (Context) before any window shows; the step itself is ScheduleRun's.
// Nothing reaches the settings file before the window closes.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/common/ProgramSettings.h"
#include "apps/schedule/ScheduleRun.h"
#include "apps/schedule/Schedules.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"
#include "ui/NumberEd.h"

class TTaskScheduleDialog;
class TWinTaskScheduler;

class THauptForm : public TForm {
public:
  // Args: the program's arguments (ParamStr(1) on).
  explicit THauptForm(const std::vector<std::wstring>& Args);
  ~THauptForm() override;

  // Declared before the controls that show their pictures.
  TSVGIconImageList imlGlyphs{this, 24};
  TSVGIconImageList imlIcons{this, 32};

  TLabel Label1;
  TListView lvSchedules;
  TGroupBox gbSched;
  TLabeledEdit leName;
  TLabeledEdit leTask;
  TLmButton bbEdit;
  TLmButton btnSelTask;
  TLabel laCycles;
  TRangeEdit edCycles;
  TNumUpDown upCycles;
  TLabel laSteps;
  TRangeEdit edSteps;
  TNumUpDown udSteps;
  TLabel laStart;
  TComboBox cbWeekDay;
  TRadioGroup rgMode;
  TCheckBox cbSilent;
  TLmButton btnReset;
  TLmButton btnAdd;
  TLmButton btnReplace;
  TLmButton btnRemove;
  TLmButton btnCreateTask;
  TLmButton btnShowTasks;
  TLmButton btnShortcut;
  TLmButton bbHelp;
  TLmButton btInfo;
  TLmButton btnQuit;
  TOpenDialog OpenDialog;

  // The settings file as read; the schedules are edited here in place.
  TScheduleSettings Settings;
  // What an unattended step needs; Schedules points into Settings.
  TScheduleContext Context;

  TProgramPlaces Places;
  // Names of the program's scheduled tasks, cut to the text after "Schedule-".
  std::vector<std::wstring> ActiveTasks;
  std::unique_ptr<TWinTaskScheduler> TaskScheduler;
  HRESULT TaskSchedStatus = E_FAIL;
  // The first day of the schedule last shown; back in the week-day box
  // when the steps return to 7.
  int LastWd = 1;

  // Checks the edits for a schedule replacing list item Index (-1: a new
  // one); 0, or the failed check's code after its error box: 1 the name,
  // 2 the task file, 3 a weekly total, 4 any other total.
  int ValidateSchedule(int Index);
  // The list item of schedule N; its index.
  int AddScheduleItem(int N);
  void ShowSchedule(int N);
  void ShowScheduleList(int N);
  int IndexOfSchedule(const std::wstring& Name) const;
  void ResetEdits();

private:
  void FormCreate(const std::vector<std::wstring>& Args);
  void FormShow();
  void FormClose();
  void FormKeyDown(WORD& Key, TShiftState Shift);
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
  void ScaleControls(int OldDPI, int NewDPI);
  void ReadSettingsFile();
  void UpdateActive();
  // The schedule of the edits, not started.
  TSchedTask EditedSchedule();
  // The focus or dialog after a failed check.
  void FollowValidation(int Code);
  // The schedule of the selected list item, -1 for none.
  int SelectedSchedule() const;

  void edStepsChange();
  void cbWeekDayCloseUp();
  void cbWeekDayDrawItem(int Index, const RECT& Rect, TOwnerDrawState State);
  void lvSchedulesClick();
  void lvSchedulesKeyDown(WORD& Key, TShiftState Shift);
  void lvSchedulesDblClick();
  void btnSelTaskClick();
  void btnAddClick();
  void btnReplaceClick();
  void btnRemoveClick();
  void btnCreateTaskClick();
  void btnShowTasksClick();
  void btnShortcutClick();
  void bbHelpClick();
  void btInfoClick();

  std::wstring JobDir;  // the engine's task folder
  std::unique_ptr<TTaskScheduleDialog> FTaskDialog;
  // For each schedule, its section in the file as read; -1 for one added or
  // replaced here, whose progress starts anew.
  std::vector<int> FReadIndex;
};
