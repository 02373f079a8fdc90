#pragma once
// CorvaneSchedule's command line. The last parameter that is no switch
// names the schedule; /ini:, /delay:, /interactive and /dark are the
// program's own; every other switch is passed on to the engine as written.
#include <string>
#include <vector>

struct TScheduleStart {
  std::wstring SchedName;
  bool UseAltIni = false;
  std::wstring IniName;  // /ini: completed against AppPath
  int Wait = 5;          // seconds an information box stays
  bool IntAct = false;   // /interactive: ask before a second run on a day
  bool UseDarkMode = false;
  // The other switches, each with a blank before it, quoted when it holds
  // a blank, so the engine gets each as one parameter.
  std::wstring OtherOptions;
};

void ReadScheduleCommandLine(const std::vector<std::wstring>& Args, const std::wstring& AppPath, TScheduleStart& Start);
// " /hide /logmode:1", with " /ini:<file>" for a settings file of /ini:.
std::wstring DefaultEngineOptions(const TScheduleStart& Start);
