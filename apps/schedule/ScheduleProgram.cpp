#include "apps/schedule/ScheduleProgram.h"

#include "apps/common/ProgramStart.h"
#include "apps/schedule/CorvaneScheduleMain.h"
#include "apps/schedule/ScheduleRun.h"
#include "platform/Gettext.h"
#include "platform/Handles.h"

int RunCorvaneSchedule() {
  // The form connects to the Task Scheduler as it is made: COM must be there
  // first, and stays until the last form is gone.
  const TComInit com;
  return RunProgram({.Title = N_(L"Alternating backup schedules"),
                     .MainForm = [](const std::vector<std::wstring>& Args) -> std::unique_ptr<TForm> {
                       return std::make_unique<THauptForm>(Args);
                     },
                     .Unattended = [](TForm& Form) -> std::optional<int> {
                       if (!CheckSchedule(static_cast<THauptForm&>(Form).Context, MessageBoxes())) return std::nullopt;
                       return 0;
                     }});
}
