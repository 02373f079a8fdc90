#include "apps/launch/LaunchProgram.h"

#include "apps/launch/LaunchGroups.h"
#include "apps/launch/LaunchMain.h"
#include "apps/launch/LaunchUnattended.h"
#include "archive/IniFileUtils.h"
#include "foundation/InitProg.h"
#include "mail/mMailer10.h"
#include "platform/Exceptions.h"
#include "platform/Gettext.h"

namespace {

bool ForceAsked(const std::vector<std::wstring>& Args) {
  TLaunchStart start;
  ReadLaunchCommandLine(Args, start);
  return start.Force;
}

// An error that ended an unattended start or run: into the run log beside
// the settings file and the error mail of those settings. The start is
// settled anew and the file read anew: it may be the one that could not be
// read at start, and whatever held it may have let go of it by now.
void ReportStop(const std::vector<std::wstring>& Args, const std::wstring& Text) {
  const TProgramStart<TLaunchStart> start = SettleLaunchStart(Args);
  TLaunchSettings settings;
  try {
    ReadLaunchSettings(*TUnicodeIniFile::CreateForRead(start.IniName), settings);
  } catch (const Exception&) {
    // Still unreadable: the run log alone tells of it.
    settings = TLaunchSettings{};
  }
  TUnattendedRun run;
  run.Start = start.Record;
  run.LogName = LaunchRunLogName(start.IniName);
  TmMailer mailer(PrgPath);
  mailer.ContentType = ctUtf8;
  TRunLog log;
  ReportUnattendedStop(run, settings.Mail, mailer, Text, log);
}

const TProgram<TLaunchStart>& LaunchProgram() {
  static const TProgram<TLaunchStart> program{
      .Title = N_(L"Start Corvane under different user account"),
      .Domains = {L"Units", L"dialogs-svg"},
      .Name = L"CorvaneLaunch",
      .Version = L" - Vers. 4.5",
      .ReadSwitches = [](TProgramStart<TLaunchStart>& Start) { ReadLaunchCommandLine(Start.Args, Start.Record); },
      .SettleSettingsFile =
          [](TProgramStart<TLaunchStart>& Start) {
            // The folder of an absolute /ini: becomes the settings folder.
            const TLaunchIni ini = LaunchSettingsFile(Start.Record, Start.Places.AppPath);
            Start.IniName = ini.IniName;
            Start.IniFolder = ini.IniPath;
          },
      .MainForm = MakeMainForm<TMainForm, TLaunchStart>,
      .Unattended = [](TForm& Form) -> std::optional<int> {
        auto& main = static_cast<TMainForm&>(Form);
        if (!main.CheckForce()) return std::nullopt;
        return main.UnattendedExitCode();
      },
      .UnattendedAsked = ForceAsked,
      .ReportUnattendedError = ReportStop};
  return program;
}

}  // namespace

int RunCorvaneLaunch() { return RunProgram(LaunchProgram()); }

TProgramStart<TLaunchStart> SettleLaunchStart(const std::vector<std::wstring>& Args) {
  return SettleProgramStart(LaunchProgram(), Args);
}
