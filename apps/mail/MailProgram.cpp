/*
 * Describes CorvaneMail to the shared start code as one static program record, built on the first
 * call and used by both RunCorvaneMail and SettleMailStart, so the shipped run and the test build
 * settle their start through the same switches, settings file and main form.
 */
#include "apps/mail/MailProgram.h"

#include "apps/mail/CmMain.h"
#include "foundation/InitProg.h"
#include "foundation/PlaceHolders.h"
#include "platform/Gettext.h"

namespace {

const TProgram<TMailStart>& MailProgram() {
  static const TProgram<TMailStart> program{
      .Title = N_(L"Backup and restore of Thunderbird mail"),
      .Name = L"CorvaneMail",
      .Version = L" - Vers. 4.8",
      .ReadSwitches = [](TProgramStart<TMailStart>& Start) { ReadMailCommandLine(Start.Args, Start.Record); },
      .SettleSettingsFile =
          [](TProgramStart<TMailStart>& Start) {
            // /ini: names the file; the settings folder stays the suite's.
            Start.IniName = Start.Record.IniGiven
                                ? MailIniName(ExpandFolderPlaceholders(Start.Record.IniName), SettingsFolder, PrgName)
                                : ProgramSettingsFile();
          },
      .MainForm = MakeMainForm<TMainForm, TMailStart>,
      .Unattended = [](TForm& Form) -> std::optional<int> {
        // A form that does not take /force gives no exit code; a forced run ends with 0 whatever
        // the backup did.
        if (!static_cast<TMainForm&>(Form).CheckForce()) return std::nullopt;
        return 0;
      },
      .UnattendedAsked =
          [](const std::vector<std::wstring>& Args) {
            // Reads the switches into a fresh record only to learn whether /force was given.
            TMailStart start;
            ReadMailCommandLine(Args, start);
            return start.Force;
          },
      .ReportUnattendedError = ReportToEventLog};
  return program;
}

}  // namespace

int RunCorvaneMail() { return RunProgram(MailProgram()); }

TProgramStart<TMailStart> SettleMailStart(const std::vector<std::wstring>& Args) {
  return SettleProgramStart(MailProgram(), Args);
}
