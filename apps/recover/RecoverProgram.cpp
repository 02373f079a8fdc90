/*
 * Describes the restore program once and either runs it or only settles its start. Both entry
 * points use the same description, so a start settled for a test is built the way the running
 * program builds it.
 */
#include "apps/recover/RecoverProgram.h"

#include "apps/recover/RecoverSettings.h"
#include "apps/recover/RestoreMain.h"
#include "archive/IniFileUtils.h"
#include "platform/Gettext.h"

namespace {

const TProgram<TRecoverStart>& RecoverProgram() {
  // A function-local static, built once on first use and shared by both entry points.
  static const TProgram<TRecoverStart> program{.Title = N_(L"Restore Corvane files"),
                                               .IconSets = {L"status", L"dialogs"},
                                               .Name = L"CorvaneRecover",
                                               .Version = L" - Vers. 5.11",
                                               // The command line goes over the mode and source stored in the
                                               // settings file, which no switch names.
                                               .ReadSwitches =
                                                   [](TProgramStart<TRecoverStart>& Start) {
                                                     // The settings file is named here, so
                                                     // SettleSettingsFile has nothing left to do. Of the
                                                     // settings read, only Mode and Source are used.
                                                     Start.IniName = ProgramSettingsFile();
                                                     const TRecoverSettings stored = ReadRecoverSettings(
                                                         *TUnicodeIniFile::CreateForRead(Start.IniName), 0, 0,
                                                         Start.Places.UserPath, TodayNumber());
                                                     Start.Record.RMode = stored.Mode;
                                                     Start.Record.Source = stored.Source;
                                                     // An empty argument list leaves the stored mode and
                                                     // source as they are; any argument sets the mode
                                                     // anew.
                                                     ReadRecoverCommandLine(Start.Args, Start.Record);
                                                   },
                                               // Named above, before the stored values are read from it.
                                               .SettleSettingsFile = [](TProgramStart<TRecoverStart>&) {},
                                               .MainForm = MakeMainForm<TMainForm, TRecoverStart>};
  return program;
}

}  // namespace

int RunCorvaneRecover() { return RunProgram(RecoverProgram()); }

TProgramStart<TRecoverStart> SettleRecoverStart(const std::vector<std::wstring>& Args) {
  return SettleProgramStart(RecoverProgram(), Args);
}
