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
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
