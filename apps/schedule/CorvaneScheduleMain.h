#pragma once
// CorvaneSchedule's main window: the alternating schedules in a list, one
// of them in the edits beside it, added, replaced (which restarts it) or
// removed; the scheduled task and the desktop shortcut that call the
// program for a schedule. It keeps what the start settled for an unattended
// step (Start.Record) and reads the schedules into it before any window
// shows; the step itself is ScheduleRun's. Nothing reaches the settings file
// before the window closes.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/common/ProgramSettings.h"
#include "apps/common/ProgramStart.h"
#include "apps/schedule/ScheduleRun.h"
#include "apps/schedule/Schedules.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "tasksched/TaskScheduleLink.h"
#include "ui/LmButtons.h"
#include "ui/NumberEd.h"

class THauptForm : public TForm {
public:
  // AStart: what the program's start settled (SettleScheduleContext).
  explicit THauptForm(const TProgramStart<TScheduleContext>& AStart);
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
  // The places and what an unattended step needs (Start.Record, whose
  // Schedules points into Settings).
  TProgramStart<TScheduleContext> Start;
  // Names of the program's scheduled tasks, cut to the text after "Schedule-".
  std::vector<std::wstring> ActiveTasks;
  // The service and the scheduled-task wizard, made when the window shows.
  TTaskScheduleLink Tasks;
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
  void FormCreate();
  void FormShow();
  void FormClose();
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
  // For each schedule, its section in the file as read; -1 for one added or
  // replaced here, whose progress starts anew.
  std::vector<int> FReadIndex;
};
