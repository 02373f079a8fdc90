#pragma once
// The list of the scheduled tasks that run one program: the user picks the
// task to edit, sees its properties and its triggers, enables or disables
// it, runs or stops it and deletes it. The status column follows the
// service while the dialog is open.
//
// What the list shows and in which order is worked out by the plain
// functions below, which tests call directly; the form only shows it. Its
// questions and error boxes go through TaskSchedPrompts().
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/BalloonHint.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "platform/ToggleSwitch.h"
#include "tasksched/WinTask.h"
#include "ui/LmButtons.h"

// One row of the list: a task of the folder that runs the program.
struct TTaskListRow {
  std::wstring Name;
  // The task's index in the folder's Tasks, not its place in the list.
  int TaskIndex = -1;
  std::wstring Status;
  // The last run time, or "Not yet run".
  std::wstring LastRun;
  // The next run time; without one "on wake up" for a task started by an
  // event, "on logon" for one started at logon, else empty.
  std::wstring NextRun;
  // The result of the last run; 0 for success.
  int32_t LastResult = 0;
};

// The rows of the folder's tasks whose exec actions run Filter (a program
// path or its last components, see TWinTask::IndexOfApp), in folder order.
// Statuses receives the status of every task of the folder, listed or not.
std::vector<TTaskListRow> ListSchedTasks(TWinTaskFolder& Folder, std::wstring_view Filter,
                                         std::vector<TWinTaskStatus>& Statuses);

// The sort order of the list: the column in the low four bits, and this
// bit for a descending order. The list starts by name, ascending (0).
constexpr int kSortDescending = 0x10;
// The order after a click on Column: the same column again reverses the
// order; another column sorts descending (newest first), except the name,
// which sorts A to Z.
int NextSortOrder(int Order, int Column);
// Negative when A goes before B in Order: names and status texts without
// regard to case as the user's language sorts them, the run times as dates
// (a text that is no date, such as "Not yet run", before any date).
int CompareTaskRows(const TTaskListRow& A, const TTaskListRow& B, int Order);
// Whether a task of the folder has a status other than the one recorded,
// comparing no more tasks than were recorded.
bool TaskStatusChanged(const TWinTaskFolder& Folder, const std::vector<TWinTaskStatus>& LastStatus);

class TSelectSchedTaskDialog : public TForm {
public:
  TSelectSchedTaskDialog();
  ~TSelectSchedTaskDialog() override;

  // Lists the tasks of ATaskSchedule's folder that run AFilter and lets the
  // user choose. Results: mrOk (1) edit the task ATaskIndex (its index in
  // the folder) with its trigger ATrgIndex (-1 without triggers, 0 when
  // none was picked); mrCancel (2) closed; mrYes (6) tasks were deleted or
  // none is selected; mrNo (7) no task runs the program, the dialog was not
  // shown and ATaskIndex and ATrgIndex are unchanged.
  int Execute(const std::wstring& ATitle, TWinTaskScheduler* ATaskSchedule, const std::wstring& AFilter,
              int& ATaskIndex, int& ATrgIndex);
  // Builds the list anew (Refresh reads the folder again and selects the
  // first row, else the selected row stays); the number of rows.
  int FillTaskList(bool Refresh);
  // The listed rows in folder order (the list shows them in its sort order).
  const std::vector<TTaskListRow>& Rows() const { return FRows; }
  // The row of the list's item at ItemIndex (the item's Data is the task's
  // folder index); null for none.
  const TTaskListRow* RowOf(int ItemIndex) const;
  // A task was deleted during this run of the dialog.
  bool Changed() const { return FChanged; }

  // Declared before the controls, which show their pictures.
  TSVGIconImageList imlGlyphs{this, 24};
  TSVGIconImageList imlHeader{this, 16};
  TSVGIconImageList imlStat{this, 16};
  // Only its height counts: the rows are as high as its pictures.
  TSVGIconImageList imlDummy{this, 20};

  TListView lvTasks;
  TGroupBox gbDetails;
  TLabeledEdit edApplication;
  TLabeledEdit edParameters;
  TLabeledEdit edWorkDir;
  TLabeledEdit edComment;
  TLabeledEdit edCreator;
  TLabeledEdit edStatus;
  TLabeledEdit edUserAccount;
  TStaticText laEnabled;
  TToggleSwitch tsStatus;
  TStaticText laSchedule;
  TListBox lbTriggers;
  TLmButton btbEdit;
  TLmButton btnDelete;
  TLmButton btbRun;
  TLmButton btbCancel;
  // Started when the dialog shows, stopped when it closes.
  TTimer tmUpdate{1000, false};
  TBalloonHint bhSchedule;

private:
  void FormShow();
  void FormClose();
  void FormCloseQuery(bool& CanClose);
  void FormResize();
  void FormKeyDown(WORD& Key, TShiftState Shift);
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
  void ScaleImages(int OldDPI, int NewDPI);
  void SetViewImages();
  void ShowTaskDetails(int ItemIndex);
  void ShowField(TLabeledEdit& Edit, const std::wstring& Text);
  void ShowEnabledState(TWinTaskStatus Status);
  void UpdateSwitchColor();
  void UpdateRunButton(TWinTaskStatus Status);
  void SortList();
  void lvTasksColumnClick(int Column);
  void lvTasksDrawItem(int Index, const RECT& Rect, TOwnerDrawState State);
  void lvTasksMouseMove(int X, int Y, int Index);
  void tmUpdateTimer();
  void tsStatusClick();
  void btbRunClick();
  void btnDeleteClick();
  // The task of the selected row, or null.
  TWinRegisteredTask* SelectedTask() const;

  TWinTaskScheduler* FWinTask = nullptr;
  std::wstring FFilter;
  bool FChanged = false;
  std::vector<TWinTaskStatus> LastStatus;
  std::vector<TTaskListRow> FRows;
};

// The dialog being shown by ShowSelectSchedTaskDialog, or null.
extern TSelectSchedTaskDialog* SelectSchedTaskDialog;

// Makes the dialog (unless one is there already), runs Execute and frees it.
int ShowSelectSchedTaskDialog(const std::wstring& ATitle, TWinTaskScheduler* ATaskSchedule, const std::wstring& AFilter,
                              int& ATaskIndex, int& ATrgIndex);
