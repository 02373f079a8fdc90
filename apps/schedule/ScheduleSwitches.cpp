/*
 * Reads the program's command line into TScheduleStart through the shared switch reader, with a
 * table of the program's own switches and handlers for the schedule name and for every other
 * switch. DefaultEngineOptions builds the engine options used when the caller gave none. The /ini:
 * file is completed against the program folder only after every argument has been read.
 */
#include "apps/schedule/ScheduleSwitches.h"

#include "apps/common/ProgramSwitches.h"
#include "foundation/CvUtils.h"
#include "foundation/EngineApi.h"
#include "foundation/LangUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/PlaceHolders.h"
#include "foundation/StringUtils.h"

namespace {

constexpr TSwitch<TScheduleStart> kSwitches[] = {
    // Completed against the program folder once all are read.
    {{L"ini", true},
     [](TScheduleStart& S, const std::wstring& V) {
       // Placeholders are expanded at once; the relative name is completed after the loop.
       S.IniName = ExpandFolderPlaceholders(V);
       S.UseAltIni = true;
     }},
    {{L"delay", true},
     [](TScheduleStart& S, const std::wstring& V) { S.Wait = static_cast<int>(LeadingNumber(V, 5)); }},
    {{L"interactive"}, [](TScheduleStart& S, const std::wstring&) { S.IntAct = true; }},
    {{L"dark"}, [](TScheduleStart& S, const std::wstring&) { S.UseDarkMode = true; }},
};

}  // namespace

void ReadScheduleCommandLine(const std::vector<std::wstring>& Args, const std::wstring& AppPath,
                             TScheduleStart& Start) {
  ReadSwitches<TScheduleStart>(
      Args, kSwitches, Start,
      [](TScheduleStart& S, const std::wstring& Arg) {
        S.SchedName = Arg;  // the last one counts
      },
      [](TScheduleStart& S, const std::wstring& Arg) {
        // Passed on as one parameter, also when its value holds a blank.
        S.OtherOptions += L" " + QuoteIfNeeded(Arg, L" ");
      });
  // Only the last /ini: is completed, with the extension ini supplied where the name has none.
  if (Start.UseAltIni) Start.IniName = MakeFullFileName(AppPath, Start.IniName, L"ini");
}

std::wstring DefaultEngineOptions(const TScheduleStart& Start) {
  std::wstring options = FormatSwitch(EngineSwitch::Hide) + FormatSwitchValue(EngineSwitch::LogMode, L"1");
  // The engine reads the same settings file as the program when /ini: chose another one.
  if (Start.UseAltIni) options += FormatSwitchValue(EngineSwitch::Ini, Start.IniName);
  return options;
}
