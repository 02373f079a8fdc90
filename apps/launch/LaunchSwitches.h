#pragma once
// CorvaneLaunch's command line and the settings file it names. Positional
// parameters are group names: the first is the group shown first, and all
// of them, comma-joined, are the groups an unattended run runs (a name
// that holds a comma so becomes two).
#include <string>
#include <vector>

#include "foundation/BuConsts.h"

struct TLaunchStart {
  bool Force = false;       // unattended run of the named groups
  bool TermProgs = false;   // end the other programs first
  bool WriteLog = false;    // append the run to the run log
  bool ActPrompt = false;   // ask for the action after the backups
  bool LockScreen = false;  // lock the workstation before the run
  bool UseDarkMode = false;
  TDownMode LogOffMode = dmNone;
  TSuspendMode SuspendMode = smNone;
  std::wstring IniPath;     // /ini: as written
  std::wstring LastTask;    // the first group named
  std::wstring ConfigList;  // every group named, comma-joined
};

void ReadLaunchCommandLine(const std::vector<std::wstring>& Args, TLaunchStart& Start);

// Where /ini: puts the settings file, its placeholders already expanded.
struct TLaunchIni {
  std::wstring IniName;
  // The folder of an absolute /ini:, with a trailing backslash: the
  // program's settings folder, and passed on to the engine; else empty.
  std::wstring IniPath;
};
// An absolute Given (a leading backslash or a colon) naming a folder (a
// trailing backslash or no extension) holds ProgramName.ini, one with an
// extension is the file; a relative one lies in AppPath, with ".ini" when
// it has no dot.
TLaunchIni LaunchIniName(const std::wstring& Given, const std::wstring& AppPath, const std::wstring& ProgramName);
// The settings file of a start, once the program's places are settled
// (SettleProgramPlaces): the program's own without /ini:, else where /ini:
// puts it, its folder placeholders expanded.
TLaunchIni LaunchSettingsFile(const TLaunchStart& Start, const std::wstring& AppPath);
// The run log lies beside the settings file: its folder, the program's name, ".log".
std::wstring LaunchRunLogName(const std::wstring& IniName);
