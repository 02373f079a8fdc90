#include "apps/schedule/ScheduleProgram.h"

#include "apps/common/ProgramPort.h"
#include "apps/common/ProgramStart.h"
#include "apps/schedule/CorvaneScheduleMain.h"
#include "apps/schedule/ScheduleRun.h"
#include "apps/schedule/ScheduleSwitches.h"
#include "foundation/LogonSessions.h"
#include "foundation/WinApiUtils.h"
#include "platform/Gettext.h"

int RunCorvaneSchedule() {
  return RunProgram({.Title = N_(L"Alternating backup schedules"),
                     .MainForm = [](const std::vector<std::wstring>& Args) -> std::unique_ptr<TForm> {
                       return std::make_unique<THauptForm>(Args);
                     },
                     .Unattended = [](TForm& Form) -> std::optional<int> {
                       if (!CheckSchedule(static_cast<THauptForm&>(Form).Context, MessageBoxes())) return std::nullopt;
                       return 0;
                     },
                     .UnattendedAsked =
                         [](const std::vector<std::wstring>& Args) {
                           TScheduleStart start;
                           ReadScheduleCommandLine(Args, L"", start);
                           return !start.SchedName.empty() || IsBatchLogon(GetCurrentUserName());
                         },
                     .ReportUnattendedError = [](const std::vector<std::wstring>&,
                                                 const std::wstring& Text) { ReportUnattendedEvent(Text); }});
}
