#include "apps/launch/LaunchProgram.h"

#include "apps/common/ProgramSettings.h"
#include "apps/common/ProgramStart.h"
#include "apps/launch/LaunchGroups.h"
#include "apps/launch/LaunchMain.h"
#include "apps/launch/LaunchSwitches.h"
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
// the settings file and the error mail of those settings. The file is read
// anew: it may be the one that could not be read at start, and whatever
// held it may have let go of it by now.
void ReportStop(const std::vector<std::wstring>& Args, const std::wstring& Text) {
  TLaunchStart start;
  ReadLaunchCommandLine(Args, start);
  const TProgramPlaces places = SettleProgramPlaces(L"CorvaneLaunch", L" - Vers. 4.5");
  const TLaunchIni ini = LaunchSettingsFile(start, places.AppPath);
  TLaunchSettings settings;
  try {
    ReadLaunchSettings(*TUnicodeIniFile::CreateForRead(ini.IniName), settings);
  } catch (const Exception&) {
    // Still unreadable: the run log alone tells of it.
    settings = TLaunchSettings{};
  }
  TUnattendedRun run;
  run.WriteLog = start.WriteLog;
  run.LogName = LaunchRunLogName(ini.IniName);
  TmMailer mailer(PrgPath);
  mailer.ContentType = ctUtf8;
  TRunLog log;
  ReportUnattendedStop(run, settings.Mail, mailer, Text, log);
}

}  // namespace

int RunCorvaneLaunch() {
  return RunProgram({.Title = N_(L"Start Corvane under different user account"),
                     .Domains = {L"Units", L"dialogs-svg"},
                     .MainForm = [](const std::vector<std::wstring>& Args) -> std::unique_ptr<TForm> {
                       return std::make_unique<TMainForm>(Args);
                     },
                     .Unattended = [](TForm& Form) -> std::optional<int> {
                       auto& main = static_cast<TMainForm&>(Form);
                       if (!main.CheckForce()) return std::nullopt;
                       return main.UnattendedExitCode();
                     },
                     .UnattendedAsked = ForceAsked,
                     .ReportUnattendedError = ReportStop});
}
