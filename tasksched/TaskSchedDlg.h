#pragma once
// The scheduled-task wizard: the one dialog through which the programs of
// the suite create and edit their Windows scheduled tasks. Its pages have no
// tabs: the settings of the program's command line, the kind of schedule
// with one page per kind, and the account. The run itself is RunTaskWizard
// (tasksched/TaskWizard.h); the form shows its values.
#include <windows.h>

#include <array>
#include <string>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "tasksched/ProgramPage.h"
#include "tasksched/TaskSchedRoutines.h"
#include "tasksched/TaskWizard.h"
#include "ui/CheckBoxes.h"
#include "ui/LmButtons.h"
#include "ui/NumberEd.h"

// What a run of the wizard ended with: the modal result as RunTaskWizard
// tells it, and on mrOk the task's index and the trigger written.
struct TWizardResult {
  TModalResult Result = mrCancel;
  int TaskNr = 0, TriggerNr = 0;
};

class TTaskScheduleDialog : public TForm, public ITaskWizardPages {
public:
  TTaskScheduleDialog();

  // Runs the wizard for Call (see TWizardCall and RunTaskWizard).
  TWizardResult Execute(const TWizardCall& Call);

  // The program's scheduler, not owned; nullptr: no scheduled tasks.
  void InitTaskScheduler(TWinTaskScheduler* ATaskSchedule) { TaskSchedule = ATaskSchedule; }
  bool IsAvailable() const { return TaskSchedule != nullptr; }
  // The service routines on the program's scheduler (tasksched/TaskSchedRoutines.h).
  void GetActiveTasks(const std::wstring& AFilter, std::vector<TActiveTask>& AList) {
    ::GetActiveTasks(TaskSchedule, AFilter, AList);
  }
  int GetUserTask(TCvAction ACvAction, const std::wstring& UserId) {
    return ::GetUserTask(TaskSchedule, ACvAction, UserId);
  }
  std::wstring GetStatus(int AIndex) { return ::GetStatus(TaskSchedule, AIndex); }
  void RunTask(int AIndex) { ::RunTask(TaskSchedule, AIndex); }
  void DeleteTask(int AIndex) { ::DeleteTask(TaskSchedule, AIndex); }
  TModalResult DeleteTrigger(int AIndex, int ATrgIndex) { return ::DeleteTrigger(TaskSchedule, AIndex, ATrgIndex); }

  // Every page's defaults for a schedule starting at AStart.
  void SetDefaults(TDateTime AStart);
  // Shows the page of the chosen kind.
  void ShowCyclePage();
  void ShowDelay(uint32_t Seconds, TRangeEdit& AEdit, TComboBox& AUnit);
  uint32_t ReadDelay(bool Enabled, TRangeEdit& AEdit, TComboBox& AUnit);
  void EnableRandomDelay(bool Enable);
  void EnableDelay(bool Enable);
  void EnableEventStart(bool Enable);
  void UpdateAccount();
  void ShowMonths(uint32_t Mask);
  uint32_t MonthsMask();

  // ITaskWizardPages.
  TModalResult SelectTask(const std::wstring& Title, TWinTaskScheduler& Scheduler, const std::wstring& Filter,
                          int& TaskIndex, int& TriggerIndex) override;
  void PrepareRun(const TWizardValues& Values) override;
  void ResetSettings(bool NewTask) override;
  void ReadArguments(const std::wstring& Arguments, TCvAction& Action) override;
  std::wstring CommandLine() override;
  bool ShowPages(TWizardValues& Values) override;

  TWizardState State;
  TWinTaskScheduler* TaskSchedule = nullptr;

  TSVGIconImageList imlGlyphs{this, 24};

  TLabeledEdit edJobName;
  TPageControl pcWizard;
  TTabSheet tsProgram;
  TProgramPage paProgram;
  TTabSheet tsSchedule;
  TRadioGroup rgCycle;
  TCheckBox cbEnabled;
  TLabel laTrigger;
  TPageControl pcSteps;
  // Daily.
  TTabSheet tsDaily;
  TLabel laDaily;
  TDateTimePicker dpDaily, tpDaily;
  TRadioButton rbEveryDay, rbSkipDays;
  TRangeEdit reDays;
  TNumUpDown udDays;
  TLabel laDays;
  TLmButton btAdvDaily;
  // Weekly.
  TTabSheet tsWeekly;
  TLabel laWeekly;
  TDateTimePicker dpWeekly, tpWeekly;
  TLabel laEveryWeeks;
  TRangeEdit reWeeks;
  TNumUpDown udWeeks;
  TLabel laWeeks;
  TCheckBox cbMonday, cbTuesday, cbWednesday, cbThursday, cbFriday, cbSaturday, cbSunday;
  TLmButton btAdvWeekly;
  // Monthly.
  TTabSheet tsMonthly;
  TLabel laMonthly;
  TDateTimePicker dpMonthly, tpMonthly;
  TRadioButton rbDayOfMonth;
  TCheckComboBox ccMonthDays;
  TRadioButton rbSpecialday;
  TCheckComboBox ccMonthStart;
  TCheckComboBox ccWeekdays;
  TLabel laMonths;
  TCheckBox cbJan, cbFeb, cbMar, cbApr, cbMay, cbJun, cbJul, cbAug, cbSep, cbOct, cbNov, cbDec;
  TLmButton btAdvMonthly;
  // One time.
  TTabSheet tsOneTime;
  TLabel laOneTime;
  TDateTimePicker dpOneTime, tpOneTime;
  TCheckBox cbRandom;
  TRangeEdit reRandom;
  TNumUpDown udRandom;
  TComboBox cbRndUnit;
  TLmButton btAdvOneTime;
  // Logon and waking up.
  TTabSheet tsEvent;
  TLabel laEvent;
  TCheckBox cbActivate;
  TDateTimePicker dpEvent, tpEvent;
  TCheckBox cbDelay;
  TRangeEdit reDelay;
  TNumUpDown udDelay;
  TComboBox cbDelUnit;
  TLabel laUser;
  TLmButton btEventEdit, btEventReset, btAdvEvent;
  // Account.
  TTabSheet tsUser;
  TLabeledEdit leDesc;
  TGroupBox gbAccount;
  TRadioButton rbLoggedUser, rbAnyUser;
  TLabeledEdit edUser, edPwd;
  TCheckBox cbRunLevel;

  TLmButton btnBack, btnNext, btnCancel;

  // The values the pages show, while they are shown.
  TWizardValues& Values() { return State.Values; }

  void btnNextClick();
  void btnBackClick();
  void rgCycleClick();

private:
  void FormCreate();
  void FormShow();
  void FormKeyDown(WORD& Key, TShiftState Shift);
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
  void SyncDates(TDateTimePicker& Source);
  void SyncTimes(TDateTimePicker& Source);
  void cbJanClick();
  void cbMondayClick();
  void rbEveryDayClick();
  void rbDayOfMonthClick();
  void DelayUnitCloseUp(TRangeEdit& AEdit, TNumUpDown& AUpDown, TComboBox& AUnit);
  void btAdvDailyClick();
  void btEventEditClick();
  void btEventResetClick();
  void rbLoggedUserClick();
  void SetNextCaption(bool Done);
  // Values to the controls and back.
  void ShowValues();
  void ReadValues();

  std::array<TDateTimePicker*, 5> DatePickers() { return {&dpDaily, &dpWeekly, &dpMonthly, &dpOneTime, &dpEvent}; }
  std::array<TDateTimePicker*, 5> TimePickers() { return {&tpDaily, &tpWeekly, &tpMonthly, &tpOneTime, &tpEvent}; }
  std::array<TCheckBox*, 7> DayBoxes() {
    return {&cbMonday, &cbTuesday, &cbWednesday, &cbThursday, &cbFriday, &cbSaturday, &cbSunday};
  }
  std::array<TCheckBox*, 12> MonthBoxes() {
    return {&cbJan, &cbFeb, &cbMar, &cbApr, &cbMay, &cbJun, &cbJul, &cbAug, &cbSep, &cbOct, &cbNov, &cbDec};
  }
  bool FSyncing = false;
};

