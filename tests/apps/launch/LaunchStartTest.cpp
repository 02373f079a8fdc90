// CorvaneLaunch's start rules without the window: the command line and the
// settings file /ini: names.
#include "apps/launch/LaunchSwitches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/SysUtils.h"

namespace {

// Each wide character is cast to char, so only ASCII text passes intact; it is used for trace
// labels.
std::string Narrow(const std::wstring& S) { return std::string(S.begin(), S.end()); }

// Switches match by prefix: "-fo" and even the bare "/" set Force, and "/t" sets TermProgs. Any
// /logmode: value but "0" turns the log on, even an empty or non-numeric one. "/end:" gives
// shutdown, "/end:l" gives shutdown plus lock, and an unknown end value gives none.
// "/erractions:3" changes nothing.
TEST(LaunchCommandLine, SwitchesInTheirOrderAndTheirValues) {
  struct TCase {
    std::vector<std::wstring> Args;
    bool Force, Term, WriteLog, Prompt, Lock;
    TDownMode End;
    TSuspendMode Suspend;
  };
  const TCase cases[] = {
      {{}, false, false, false, false, false, dmNone, smNone},
      {{L"/"}, true, false, false, false, false, dmNone, smNone},  // an empty switch is the first keyword
      {{L"-fo"}, true, false, false, false, false, dmNone, smNone},
      {{L"/t"}, false, true, false, false, false, dmNone, smNone},
      {{L"/logmode:"}, false, false, true, false, false, dmNone, smNone},
      {{L"/logmode:x"}, false, false, true, false, false, dmNone, smNone},
      {{L"/logmode:0"}, false, false, false, false, false, dmNone, smNone},
      {{L"/logmode:2 more"}, false, false, true, false, false, dmNone, smNone},
      {{L"/p"}, false, false, false, true, false, dmNone, smNone},
      {{L"/lockscreen"}, false, false, false, false, true, dmNone, smNone},
      {{L"/end:"}, false, false, false, false, false, dmShutdown, smNone},
      {{L"/end:l"}, false, false, false, false, true, dmShutdown, smNone},
      {{L"/end:logoff"}, false, false, false, false, false, dmLogOff, smNone},
      {{L"/end:po"}, false, false, false, false, false, dmPowerOff, smNone},
      {{L"/end:nothing"}, false, false, false, false, false, dmNone, smNone},
      {{L"/suspend:"}, false, false, false, false, false, dmNone, smStandby},
      {{L"/suspend:hib"}, false, false, false, false, false, dmNone, smHibernate},
      {{L"/erractions:3"}, false, false, false, false, false, dmNone, smNone},  // not the launcher's
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.empty() ? std::string("(none)") : Narrow(c.Args.back()));
    TLaunchStart s;
    ReadLaunchCommandLine(c.Args, s);
    EXPECT_EQ(s.Force, c.Force);
    EXPECT_EQ(s.TermProgs, c.Term);
    EXPECT_EQ(s.WriteLog, c.WriteLog);
    EXPECT_EQ(s.ActPrompt, c.Prompt);
    EXPECT_EQ(s.LockScreen, c.Lock);
    EXPECT_EQ(s.LogOffMode, c.End);
    EXPECT_EQ(s.SuspendMode, c.Suspend);
  }
}

// Arguments that are not switches are group names. Comma lists are joined into ConfigList across
// intervening switches, and the first name becomes LastTask.
TEST(LaunchCommandLine, GroupNamesGoIntoTheListAndTheFirstIsShownFirst) {
  TLaunchStart s;
  ReadLaunchCommandLine({L"A", L"/force", L"B,C", L"/ini:D:\\Cfg\\"}, s);
  EXPECT_EQ(s.LastTask, L"A");
  EXPECT_EQ(s.ConfigList, L"A,B,C");
  EXPECT_EQ(s.IniPath, L"D:\\Cfg\\");
}

// A folder, with or without a trailing backslash, gets the default name plus ".ini". A full file
// path keeps its name with ".." resolved. A bare name lands in the application folder, gains
// ".ini" only without an extension, and leaves IniPath empty.
TEST(LaunchCommandLine, TheSettingsFileIniNames) {
  struct TCase {
    std::wstring Given, IniName, IniPath;
  };
  const std::wstring app = L"C:\\Users\\u\\AppData\\Roaming\\Corvane6\\";
  const TCase cases[] = {
      {L"D:\\Cfg\\", L"D:\\Cfg\\CorvaneLaunch.ini", L"D:\\Cfg\\"},
      {L"D:\\Cfg", L"D:\\Cfg\\CorvaneLaunch.ini", L"D:\\Cfg\\"},
      {L"D:\\Cfg\\mine.ini", L"D:\\Cfg\\mine.ini", L"D:\\Cfg\\"},
      {L"D:\\Cfg\\sub\\..\\mine.cfg", L"D:\\Cfg\\mine.cfg", L"D:\\Cfg\\"},
      {L"other", app + L"other.ini", L""},
      {L"other.cfg", app + L"other.cfg", L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Narrow(c.Given));
    const TLaunchIni ini = LaunchIniName(c.Given, app, L"CorvaneLaunch");
    EXPECT_EQ(ini.IniName, c.IniName);
    EXPECT_EQ(ini.IniPath, c.IniPath);
  }
}

}  // namespace
