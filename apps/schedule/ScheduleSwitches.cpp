#include "apps/schedule/ScheduleSwitches.h"

#include "apps/common/ProgramSwitches.h"
#include "foundation/CvUtils.h"
#include "foundation/EngineApi.h"
#include "foundation/LangUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/PlaceHolders.h"
#include "foundation/StringUtils.h"

namespace {

constexpr TSwitchName kNames[] = {{L"ini", true}, {L"delay", true}, {L"interactive"}, {L"dark"}};

}  // namespace

void ReadScheduleCommandLine(const std::vector<std::wstring>& Args, const std::wstring& AppPath,
                             TScheduleStart& Start) {
  for (const std::wstring& arg : Args) {
    if (arg.empty()) continue;
    if (arg[0] != L'/' && arg[0] != L'-') {
      Start.SchedName = arg;  // the last one counts
      continue;
    }
    std::wstring value;
    switch (MatchSwitch(std::wstring_view(arg).substr(1), kNames, value)) {
      case 0:
        Start.IniName = MakeFullFileName(AppPath, ExpandFolderPlaceholders(value), L"ini");
        Start.UseAltIni = true;
        break;
      case 1: {
        std::wstring rest = value;
        Start.Wait = static_cast<int>(ReadNextInt(rest, L' ', 5));
        break;
      }
      case 2: Start.IntAct = true; break;
      case 3: Start.UseDarkMode = true; break;
      default:
        // Passed on as one parameter, also when its value holds a blank.
        Start.OtherOptions += L" " + QuoteIfNeeded(arg, L" ");
        break;
    }
  }
}

std::wstring DefaultEngineOptions(const TScheduleStart& Start) {
  std::wstring options = FormatSwitch(EngineSwitch::Hide) + FormatSwitchValue(EngineSwitch::LogMode, L"1");
  if (Start.UseAltIni) options += FormatSwitchValue(EngineSwitch::Ini, Start.IniName);
  return options;
}
