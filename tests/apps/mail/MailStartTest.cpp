// CorvaneMail's start rules without the window: the command line, the
// settings file /ini: names, and the settings file's keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "apps/mail/MailSettings.h"
#include "apps/mail/MailSwitches.h"
#include "archive/IniFileUtils.h"
#include "platform/MemIniFile.h"
#include "platform/SysUtils.h"
#include "tests/support/TestSupport.h"

namespace {

// Each wide character is cut down to a char, so only ASCII text comes through intact; the result
// serves only as a label for SCOPED_TRACE.
std::string Narrow(const std::wstring& S) { return std::string(S.begin(), S.end()); }

// Each case gives the arguments and the TMailStart fields expected after reading them; fields a
// case's switch does not touch must keep the values of the empty row.
TEST(MailCommandLine, SwitchesInTheirOrderAndTheirValues) {
  struct TCase {
    std::vector<std::wstring> Args;
    bool Force;
    TDownMode End;
    bool Lock;
    TSuspendMode Suspend;
    // Wait, Prompt and LogMode are the expected WaitDelay, StatusPrompt and LogMode; without a
    // switch they are 5, 1 and -1.
    int Wait, Prompt, LogMode;
  };
  // Matching is on the start of a keyword: "/end:l" and "/end:lo" already reach lockdown (shutdown
  // with LockScreen) because it is tried before logoff, so logoff takes "log". "/forced" is longer
  // than "force" and sets nothing. A value that names no keyword ("/end:xyz", "/prompt:delay")
  // leaves the default. An unreadable "/logmode:abc" gives 0, not -1.
  const TCase cases[] = {
      {{}, false, dmNone, false, smNone, 5, 1, -1},
      {{L"/f"}, true, dmNone, false, smNone, 5, 1, -1},
      {{L"-force"}, true, dmNone, false, smNone, 5, 1, -1},
      {{L"/"}, true, dmNone, false, smNone, 5, 1, -1},  // an empty switch is the first keyword
      {{L"/forced"}, false, dmNone, false, smNone, 5, 1, -1},
      {{L"/end:"}, false, dmShutdown, false, smNone, 5, 1, -1},
      {{L"/end:l"}, false, dmShutdown, true, smNone, 5, 1, -1},  // lockdown comes before logoff
      {{L"/end:lo"}, false, dmShutdown, true, smNone, 5, 1, -1},
      {{L"/end:log"}, false, dmLogOff, false, smNone, 5, 1, -1},
      {{L"/end:Restart"}, false, dmRestart, false, smNone, 5, 1, -1},
      {{L"/end:p"}, false, dmPowerOff, false, smNone, 5, 1, -1},
      {{L"/end:xyz"}, false, dmNone, false, smNone, 5, 1, -1},
      {{L"/suspend:"}, false, dmNone, false, smStandby, 5, 1, -1},
      {{L"/suspend:h"}, false, dmNone, false, smHibernate, 5, 1, -1},
      {{L"/end:s", L"/suspend:h"}, false, dmShutdown, false, smHibernate, 5, 1, -1},
      {{L"/wait:abc"}, false, dmNone, false, smNone, 5, 1, -1},
      {{L"/wait:12 s"}, false, dmNone, false, smNone, 12, 1, -1},
      {{L"/prompt:"}, false, dmNone, false, smNone, 5, 0, -1},
      {{L"/prompt:q"}, false, dmNone, false, smNone, 5, 2, -1},
      {{L"/prompt:error"}, false, dmNone, false, smNone, 5, 3, -1},
      {{L"/prompt:silent"}, false, dmNone, false, smNone, 5, 4, -1},
      {{L"/prompt:delay"}, false, dmNone, false, smNone, 5, 1, -1},
      {{L"/logmode:abc"}, false, dmNone, false, smNone, 5, 1, 0},
      {{L"/logmode:2"}, false, dmNone, false, smNone, 5, 1, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.empty() ? std::string("(none)") : Narrow(c.Args.back()));
    // A new TMailStart for each case, so one case's switches cannot carry into the next.
    TMailStart s;
    ReadMailCommandLine(c.Args, s);
    EXPECT_EQ(s.Force, c.Force);
    EXPECT_EQ(s.LogOffMode, c.End);
    EXPECT_EQ(s.LockScreen, c.Lock);
    EXPECT_EQ(s.SuspendMode, c.Suspend);
    EXPECT_EQ(s.WaitDelay, c.Wait);
    EXPECT_EQ(s.StatusPrompt, c.Prompt);
    EXPECT_EQ(s.LogMode, c.LogMode);
  }
}

TEST(MailCommandLine, TheFirstParameterNamesTheProfileAndFoldersAreTakenAsWritten) {
  TMailStart s;
  // "other" is a second plain parameter and must not replace the profile taken from the first.
  ReadMailCommandLine({L"default-release", L"/taskdir:D:\\Tasks", L"other", L"/backupdir:E:\\Backup dir",
                       L"/logdir:%USERNAME%\\logs", L"/exclude:temp*,old", L"/ini:C:\\Cfg\\my.ini", L"/dark"},
                      s);
  EXPECT_EQ(s.MailProfile, L"default-release");
  EXPECT_EQ(s.JobDir, L"D:\\Tasks");
  EXPECT_EQ(s.BuDir, L"E:\\Backup dir");
  // Only the log folder gets a trailing delimiter; the task and backup folders stay as given. The
  // %USERNAME% reference is kept and not expanded.
  EXPECT_EQ(s.LogDir, L"%USERNAME%\\logs\\");
  EXPECT_EQ(s.ExcludedDirs, L"temp*,old");
  EXPECT_TRUE(s.IniGiven);
  EXPECT_EQ(s.IniName, L"C:\\Cfg\\my.ini");
  EXPECT_TRUE(s.UseDarkMode);
  // No /f was given, so the other switches must not set Force.
  EXPECT_FALSE(s.Force);
}

TEST(MailCommandLine, TheSettingsFileOfIni) {
  // The expected results of the relative names depend on the working folder, so they are built
  // from it.
  const std::wstring cwd = ExpandFileName(L".");
  struct TCase {
    std::wstring Given, Expected;
  };
  // The arguments are the /ini: text, the settings folder and the base name. A bare name goes into
  // the settings folder and gets ".ini" only when it has no extension. In these cases an absolute
  // path without an extension counts as a folder and gets the base name plus ".ini". A relative
  // path with a folder is resolved against the working folder, and its extension keeps its case.
  const TCase cases[] = {
      {L"settings", L"S:\\Set\\settings.ini"},     {L"my.cfg", L"S:\\Set\\my.cfg"},
      {L"C:\\Cfg\\", L"C:\\Cfg\\CorvaneMail.ini"}, {L"C:\\Cfg", L"C:\\Cfg\\CorvaneMail.ini"},  // no extension: a folder
      {L"C:\\Cfg\\my.ini", L"C:\\Cfg\\my.ini"},    {L"\\\\server\\share\\m.ini", L"\\\\server\\share\\m.ini"},
      {L"sub\\my", cwd + L"\\sub\\my.ini"},        {L"sub\\my.INI", cwd + L"\\sub\\my.INI"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Narrow(c.Given));
    EXPECT_EQ(MailIniName(c.Given, L"S:\\Set\\", L"CorvaneMail"), c.Expected);
  }
}

TEST(MailSettings, DefaultsBoundsAndTheWrittenOrder) {
  const std::wstring name = test::OutputDir() + L"\\CorvaneMail.ini";
  // The file is deleted first, so the first TMemIniFile holds no keys and every field must come
  // out at its default.
  DeleteFileW(name.c_str());
  {
    TMemIniFile empty(name);
    TMailSettings s;
    ReadSettings(empty, MailSettingsTable(), s);
    EXPECT_TRUE(s.BackupCalendar);
    EXPECT_EQ(s.WaitTime, 5);
    EXPECT_EQ(s.StatusWindow, 1);
    EXPECT_EQ(s.ExcludedFiles, L"parent.lock,global-messages-db.sqlite");
    EXPECT_EQ(s.ExcludedTypes, L"SQLITE-SHM,SQLITE-WAL,LZ4,BAK,LOCK");
  }
  // The same stored number goes into both keys. WaitTime is clamped to 1..99: 0 gives 1, 100 gives
  // 99, -1 gives 1. StatusWindow keeps 0..4 and falls back to 1 for anything else: 5, 100 and -1
  // all give 1.
  for (auto [stored, wait, status] : {std::tuple{0, 1, 0}, {100, 99, 1}, {4, 4, 4}, {5, 5, 1}, {-1, 1, 1}}) {
    TMemIniFile ini(name);
    ini.WriteInteger(L"Config", L"WaitTime", stored);
    ini.WriteInteger(L"Config", L"StatusWindow", stored);
    TMailSettings s;
    ReadSettings(ini, MailSettingsTable(), s);
    EXPECT_EQ(s.WaitTime, wait) << stored;
    EXPECT_EQ(s.StatusWindow, status) << stored;
  }

  TMailSettings w;
  w.Top = 40;
  w.BackupDirectory = L":Stick:\\Mail\\%date%";
  w.MailProfile = L"default-release";
  w.BackupCalendar = false;
  // Only four fields are set, yet every key of the table must be written, Left and the defaults
  // included.
  WriteSettingsFile(name, MailSettingsTable(), w);
  const auto ini = TUnicodeIniFile::CreateForRead(name);
  // The section's keys must come in the table's order, whatever the order the fields were set in.
  EXPECT_EQ(ini->ReadSection(L"Config"),
            (std::vector<std::wstring>{L"Top", L"Left", L"BackupDirectory", L"MailProfile", L"BackupCalendar",
                                       L"WaitTime", L"StatusWindow", L"ExcludedFiles", L"ExcludedTypes"}));
  TMailSettings r;
  // Reading the written file back must give the changed values, including the false of
  // BackupCalendar.
  ReadSettings(*ini, MailSettingsTable(), r);
  EXPECT_EQ(r.BackupDirectory, w.BackupDirectory);
  EXPECT_FALSE(r.BackupCalendar);
  EXPECT_EQ(r.Top, 40);
}

}  // namespace
