/*
 * Describes the program once for the shared start: how its switches and settings file are settled,
 * which window it makes, and when and how a schedule's step runs without that window.
 * RunCorvaneSchedule and SettleScheduleContext both take the same description, so the test build
 * settles exactly what the shipped program does.
 */
#include "apps/schedule/ScheduleProgram.h"

#include "apps/schedule/CorvaneScheduleMain.h"
#include "apps/schedule/ScheduleSwitches.h"
#include "foundation/LogonSessions.h"
#include "foundation/WinApiUtils.h"
#include "platform/Gettext.h"

namespace {

const TProgram<TScheduleContext>& ScheduleProgram() {
  static const TProgram<TScheduleContext> program{
      .Title = N_(L"Alternating backup schedules"),
      .Name = L"CorvaneSchedule",
      .Version = L" - Vers. 3.11",
      // The context settles the settings file with the command line.
      .ReadSwitches =
          [](TProgramStart<TScheduleContext>& Start) {
            SettleScheduleStart(Start.Record, Start.Args, Start.Places.AppPath);
          },
      .SettleSettingsFile = [](TProgramStart<TScheduleContext>& Start) { Start.IniName = Start.Record.IniName; },
      .MainForm = MakeMainForm<THauptForm, TScheduleContext>,
      .Unattended = [](TForm& Form) -> std::optional<int> {
        // A false check lets the window open (a name outside a batch session that found nothing to
        // run); otherwise the program ends with 0, whatever the step did.
        if (!CheckSchedule(static_cast<THauptForm&>(Form).Start.Record, MessageBoxes())) return std::nullopt;
        return 0;
      },
      .UnattendedAsked =
          [](const std::vector<std::wstring>& Args) {
            TScheduleStart start;
            ReadScheduleCommandLine(Args, L"", start);
            // In a batch session this path is taken even without a name, and CheckSchedule then
            // reports the missing name to the event log.
            return !start.SchedName.empty() || IsBatchLogon(GetCurrentUserName());
          },
      .ReportUnattendedError = ReportToEventLog};
  return program;
}

}  // namespace

int RunCorvaneSchedule() { return RunProgram(ScheduleProgram()); }

TProgramStart<TScheduleContext> SettleScheduleContext(const std::vector<std::wstring>& Args) {
  return SettleProgramStart(ScheduleProgram(), Args);
}
