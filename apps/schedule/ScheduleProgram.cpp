#include "apps/schedule/ScheduleProgram.h"

#include "apps/common/ProgramStart.h"
#include "apps/schedule/CorvaneScheduleMain.h"
#include "apps/schedule/ScheduleRun.h"
#include "platform/Gettext.h"

int RunCorvaneSchedule() {
  return RunProgram({.Title = N_(L"Alternating backup schedules"),
                     .MainForm = [](const std::vector<std::wstring>& Args) -> std::unique_ptr<TForm> {
                       return std::make_unique<THauptForm>(Args);
                     },
                     .Unattended = [](TForm& Form) -> std::optional<int> {
                       if (!CheckSchedule(static_cast<THauptForm&>(Form).Context, MessageBoxes())) return std::nullopt;
                       return 0;
                     }});
}
