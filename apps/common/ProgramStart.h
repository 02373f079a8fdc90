#pragma once
// The start of every program of the suite: its wWinMain hands a description
// to RunProgram, which makes the main thread a COM apartment, chooses the
// language, loads the icon sets, names the
// application, makes the main form, runs the unattended path when the
// program has one and the command line asks for it, else the window's
// message loop. No exception leaves it: what escapes is shown as the
// application shows an error; on the unattended path in a box that closes
// itself, written where the program writes its unattended errors, and the
// program ends with kUnattendedErrorExitCode.
//
// A program with a command line and a settings file hands a TProgram of
// its start record instead: the start reads the arguments into the record
// through the program's switch table, settles the program's places and its
// settings file, and hands them whole to the main window, which keeps them
// (the unattended run takes them from there).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps/common/ProgramSettings.h"
#include "foundation/BuConsts.h"  // SettingsFolder

class TForm;

struct TProgramDescription {
  // The application's title, a catalogue text.
  const wchar_t* Title = L"";
  // Catalogue domains besides the program's own.
  std::vector<std::wstring> Domains = {L"Units"};
  // Icon groups of the program folder's "images" besides the default set.
  std::vector<std::wstring> IconSets = {L"dialogs"};
  // Makes the main form from the program's arguments (without its name).
  std::function<std::unique_ptr<TForm>(const std::vector<std::wstring>& Args)> MainForm = {};
  // The unattended path: runs once the main form exists; an exit code when
  // it did the program's job (the window is then never shown), nothing when
  // the window is to run.
  std::function<std::optional<int>(TForm& MainForm)> Unattended = {};
  // Whether the arguments ask for the unattended path; an error that
  // escapes from the start or the run then never waits for a user.
  std::function<bool(const std::vector<std::wstring>& Args)> UnattendedAsked = {};
  // Writes an error that ended an unattended start or run where the program
  // writes its unattended errors. Called after the self-closing box, so what
  // held a file at start may have let go of it.
  std::function<void(const std::vector<std::wstring>& Args, const std::wstring& Text)> ReportUnattendedError = {};
};

// The exit code of an unattended run that an unexpected error ended.
inline constexpr int kUnattendedErrorExitCode = 1;

// Runs the program; its exit code.
int RunProgram(const TProgramDescription& Program);

// What the start settled for a program whose start record is R, before its
// main window is made.
template <typename R>
struct TProgramStart {
  std::vector<std::wstring> Args;  // the program's arguments, without its name
  R Record = {};                   // the start record, the command line read into it
  TProgramPlaces Places = {};      // SettleProgramPlaces
  std::wstring IniName = {};       // the program's own settings file
  // The folder the command line named as the settings folder (SettingsFolder
  // then); empty when it named none.
  std::wstring IniFolder = {};
};

template <typename R>
struct TProgram {
  const wchar_t* Title = L"";
  std::vector<std::wstring> Domains = {L"Units"};
  std::vector<std::wstring> IconSets = {L"dialogs"};
  // The program's name and version where its version resource has none.
  std::wstring_view Name = {}, Version = {};
  // Reads Start.Args into Start.Record through the program's switch table;
  // the places are settled.
  void (*ReadSwitches)(TProgramStart<R>& Start) = nullptr;
  // Names the program's settings file from the record read (IniName, and
  // IniFolder when the command line named the settings folder); without it
  // the file is ProgramSettingsFile().
  void (*SettleSettingsFile)(TProgramStart<R>& Start) = nullptr;
  // Makes the main form, which keeps Start.
  std::function<std::unique_ptr<TForm>(const TProgramStart<R>& Start)> MainForm = {};
  // As in TProgramDescription. UnattendedAsked and ReportUnattendedError
  // take the arguments: the start may have failed before its record was read.
  std::function<std::optional<int>(TForm& MainForm)> Unattended = {};
  std::function<bool(const std::vector<std::wstring>& Args)> UnattendedAsked = {};
  std::function<void(const std::vector<std::wstring>& Args, const std::wstring& Text)> ReportUnattendedError = {};
};

// The MainForm of a program whose main form F is made from the start.
template <typename F, typename R>
std::unique_ptr<TForm> MakeMainForm(const TProgramStart<R>& Start) {
  return std::make_unique<F>(Start);
}

// The ReportUnattendedError of a program whose unattended errors go to the
// event log (ReportUnattendedEvent).
void ReportToEventLog(const std::vector<std::wstring>& Args, const std::wstring& Text);

// The start record of Program for Args, settled as RunProgram settles it
// before it makes the main form: the places, the command line, the settings
// file and with it the settings folder.
template <typename R>
TProgramStart<R> SettleProgramStart(const TProgram<R>& Program, const std::vector<std::wstring>& Args) {
  TProgramStart<R> start{.Args = Args};
  start.Places = SettleProgramPlaces(Program.Name, Program.Version);
  if (Program.ReadSwitches) Program.ReadSwitches(start);
  if (Program.SettleSettingsFile)
    Program.SettleSettingsFile(start);
  else
    start.IniName = ProgramSettingsFile();
  if (!start.IniFolder.empty()) SettingsFolder = start.IniFolder;
  return start;
}

// Runs the program; its exit code.
template <typename R>
int RunProgram(const TProgram<R>& Program) {
  return RunProgram(TProgramDescription{.Title = Program.Title,
                                        .Domains = Program.Domains,
                                        .IconSets = Program.IconSets,
                                        .MainForm =
                                            [&Program](const std::vector<std::wstring>& Args) {
                                              return Program.MainForm(SettleProgramStart(Program, Args));
                                            },
                                        .Unattended = Program.Unattended,
                                        .UnattendedAsked = Program.UnattendedAsked,
                                        .ReportUnattendedError = Program.ReportUnattendedError});
}
