/*
 * Connects to the Task Scheduler once in the constructor and keeps the HRESULT. It makes the
 * wizard on demand and hands it the scheduler only when that connection succeeded.
 */
#include "tasksched/TaskScheduleLink.h"

#include "tasksched/TaskSchedDlg.h"
#include "tasksched/TaskSchedRoutines.h"
#include "tasksched/WinTask.h"

TTaskScheduleLink::TTaskScheduleLink() : FStatus(InitWinTaskScheduler(FScheduler)) {}

TTaskScheduleLink::~TTaskScheduleLink() = default;

std::wstring TTaskScheduleLink::StatusText() const { return TaskSchedStatusText(static_cast<uint32_t>(FStatus)); }

TTaskScheduleDialog& TTaskScheduleLink::MakeDialog() {
  // Assigning a new wizard destroys any wizard made before.
  FDialog = std::make_unique<TTaskScheduleDialog>();
  if (Connected()) FDialog->InitTaskScheduler(FScheduler.get());
  return *FDialog;
}

bool TTaskScheduleLink::Available() const { return FDialog && FDialog->IsAvailable(); }
