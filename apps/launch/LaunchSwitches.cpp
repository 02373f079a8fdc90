/*
 * Reads the launcher's command line into TLaunchStart and works out the settings file and run log
 * from it. A table matches each switch to a setter, and every other argument is taken as a group
 * name. LaunchSettingsFile turns /ini: into a file name and, for an absolute path, a folder for
 * the engine, and the run log's name follows from that file.
 */
#include "apps/launch/LaunchSwitches.h"

#include "apps/common/ProgramEndAction.h"
#include "apps/common/ProgramSettings.h"
#include "apps/common/ProgramSwitches.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "foundation/PlaceHolders.h"
#include "foundation/StringUtils.h"
#include "platform/SysUtils.h"

namespace {

// Entries marked true take a value. For logmode, LeadingNumber falls back to 1, so only a value
// read as 0 turns the log off.
constexpr TSwitch<TLaunchStart> kSwitches[] = {
    {{L"force"}, [](TLaunchStart& S, const std::wstring&) { S.Force = true; }},
    {{L"term"}, [](TLaunchStart& S, const std::wstring&) { S.TermProgs = true; }},
    {{L"logmode", true}, [](TLaunchStart& S, const std::wstring& V) { S.WriteLog = LeadingNumber(V, 1) != 0; }},
    {{L"prompt"}, [](TLaunchStart& S, const std::wstring&) { S.ActPrompt = true; }},
    {{L"lockscreen"}, [](TLaunchStart& S, const std::wstring&) { S.LockScreen = true; }},
    {{L"dark"}, [](TLaunchStart& S, const std::wstring&) { S.UseDarkMode = true; }},
    {{L"end", true}, [](TLaunchStart& S, const std::wstring& V) { ReadEndSwitch(V, S.LogOffMode, S.LockScreen); }},
    {{L"suspend", true}, [](TLaunchStart& S, const std::wstring& V) { ReadSuspendSwitch(V, S.SuspendMode); }},
    {{L"ini", true}, [](TLaunchStart& S, const std::wstring& V) { S.IniPath = V; }},
};

}  // namespace

void ReadLaunchCommandLine(const std::vector<std::wstring>& Args, TLaunchStart& Start) {
  ReadSwitches<TLaunchStart>(Args, kSwitches, Start, [](TLaunchStart& S, const std::wstring& Arg) {
    // The first positional argument becomes LastTask, and every positional argument is added to
    // ConfigList, separated by commas.
    if (S.LastTask.empty()) S.LastTask = Arg;
    S.ConfigList += (S.ConfigList.empty() ? L"" : L",") + Arg;
  });
}

TLaunchIni LaunchIniName(const std::wstring& Given, const std::wstring& AppPath, const std::wstring& ProgramName) {
  // A leading backslash or any colon makes Given absolute.
  if (!Given.empty() && (Given[0] == L'\\' || Given.find(L':') != std::wstring::npos)) {
    std::wstring name = ExpandFileName(Given);
    // For example, "D:\cfg\" or "D:\cfg" becomes "D:\cfg\" + ProgramName + ".ini", with "D:\cfg\"
    // as IniPath.
    if (name.back() == L'\\' || ExtractExt(name).empty()) name = AddPathDelimiter(name) + ProgramName + L".ini";
    return {name, ExtractFilePath(name)};
  }
  const bool hasDot = Given.find(L'.') != std::wstring::npos;
  // A relative name such as "team" becomes AppPath + "team.ini"; "team.cfg" is kept as it is, and
  // IniPath is empty.
  return {AddPathDelimiter(AppPath) + Given + (hasDot ? L"" : L".ini"), L""};
}

TLaunchIni LaunchSettingsFile(const TLaunchStart& Start, const std::wstring& AppPath) {
  // Without /ini: the program's own settings file is used and no folder is passed to the engine.
  if (Start.IniPath.empty()) return {ProgramSettingsFile(), L""};
  return LaunchIniName(ExpandFolderPlaceholders(Start.IniPath), AppPath, PrgName);
}

// For example, "D:\cfg\a.ini" gives "D:\cfg\" + PrgName + ".log".
std::wstring LaunchRunLogName(const std::wstring& IniName) { return ExtractFilePath(IniName) + PrgName + L".log"; }
