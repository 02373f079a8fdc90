#pragma once
// CorvaneLaunch's backup groups and its settings file, without the window.
// A group is a named, ordered list of engine task files with the account the
// engine runs under and the options it gets; the settings file
// (CorvaneLaunch.ini, UTF-16LE) holds every group, the error-mail settings
// and the window's place.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "apps/launch/LaunchMailData.h"

class TMemIniFile;

// The status-window modes of a group, in the order the window lists them.
enum TGroupStatus : uint32_t {
  gsNone,                // "None"
  gsCloseAutomatically,  // "Close automatically"
  gsWaitForPrompt,       // "Always wait for prompt"
  gsWaitOnErrors,        // "Wait for prompt only on errors"
  gsShowOnErrors,        // "Show only on errors"
};

// One task file of a group.
struct TGroupTask {
  std::wstring FileName;
  bool Enabled = true;  // ticked: run it
  // The file did not exist when the settings were read. It stays in the
  // group (an unmounted drive must not delete the entry for good) and is
  // kept when the settings are saved, but no run passes it to the engine.
  bool Missing = false;
};

class TTaskProperties {
public:
  explicit TTaskProperties(std::wstring ADesc = {});

  // Everything but Desc and Index back to a new group's values.
  void Reset();
  void ClearTasks() { Tasks.clear(); }
  // The new task's index.
  int AddTask(const std::wstring& AFilename, bool AEnabled);
  bool IsChecked(int AIndex) const { return Tasks.at(static_cast<size_t>(AIndex)).Enabled; }
  void RemoveTask(int AIndex);

  std::wstring Desc;       // the group's name
  std::wstring User;       // "user" or "domain\user"; empty: no account given
  std::wstring Pwd;        // the fixed password, plain in memory
  std::wstring AltLogDir;  // log folder for the engine; empty: its default
  bool PwdPrompt = true;   // ask for the password before each run
  bool NoSplash = false;
  bool PlaySound = false;
  bool ParProc = false;    // one engine process per task file
  bool RunAs = false;      // the engine elevated
  int Index = 0;           // position in the group list when it was added
  int32_t Delay = 5;       // status display time, seconds
  int32_t StartDelay = 0;  // seconds between parallel starts
  uint32_t Status = gsCloseAutomatically;
  std::vector<TGroupTask> Tasks;
};

// The whole settings file as the program uses it.
struct TLaunchSettings {
  int Top = 0, Left = 0;      // the window's place; the designed one by default
  int Height = 0, Width = 0;  // client size: written, never read
  std::wstring LastTask;      // the group shown first
  std::wstring LastDir;       // folder last used to add task files
  TLaunchMailData Mail = DefaultLaunchMailData();
  std::vector<TTaskProperties> Groups;
};

// Reads the file's groups and settings into Settings; Top and Left keep
// their values when the file has none, and LastTask is read only when it is
// empty (the command line named none). A group without a name takes its
// section's; numbers read as stored, also outside the window's ranges. A
// group keeps a task file that does not exist, marked Missing; empty
// entries are skipped.
void ReadLaunchSettings(const TMemIniFile& Ini, TLaunchSettings& Settings);
// Writes every value of Settings: [Global] and [Mail] erased first, each
// [TaskNN] erased and written anew, and [TaskNN] sections beyond the group
// count erased too, so a deleted group's password does not stay behind.
// A password that cannot be stored unchanged raises ELaunchSettingsError
// before anything is written. [Unicode] is the caller's (WriteProgramInfo).
void WriteLaunchSettings(TMemIniFile& Ini, const TLaunchSettings& Settings);
// The section of group N: "Task" and N with at least two digits.
std::wstring GroupSection(int N);
