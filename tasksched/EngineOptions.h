#pragma once
// The command line of a scheduled task that starts the backup engine (or
// CorvaneSchedule): the engine task files, or the name of an alternating
// schedule, followed by the engine's switches and the user's own text. The
// settings page of the wizard shows this model; reading a task's arguments
// into it and writing them back are plain functions.
#include <string>

#include "foundation/BuConsts.h"

// The items of the page's choices, in the order the page lists them.
enum TStatusWindow { swWaitForPrompt, swCloseAutomatically, swNotVisible, swWaitOnErrors, swNotVisibleExceptErrors };
enum TEndAction { eaNone, eaStandby, eaHibernate, eaLogoff, eaShutdown, eaRestart };
enum TTaskPriority { tpNormalPriority, tpLowPriority, tpHighPriority };

struct TEngineOptions {
  // What the task runs; reading /restore, /clean, /verify, /mode or /force
  // changes it.
  TCvAction CvAction = paBackup;
  // The folder of the task files, with a trailing backslash.
  std::wstring Path;
  // Comma-separated task files (below Path relative to it, an item holding
  // a blank or a comma in double quotes), or for paSchedule the schedule's
  // name as the first item.
  std::wstring Tasks;
  // Error-action mask of /erractions: (0: none).
  int ActErr = 0;
  // The page's defaults, a new task's (ClearSwitches: a stored task's).
  bool Hide = true;
  bool Parallel = false;
  int Prompt = swCloseAutomatically;  // -1: none chosen
  int Wait = 3;                       // seconds, 1 to 99
  int EndAction = eaNone;
  int LogMode = 0;  // "As in task", "Short", "Long", "Verbose"
  int Priority = tpNormalPriority;
  std::wstring IniFile;
  // Appended to the command line as it is.
  std::wstring UserOptions;
  // The task's start folder.
  std::wstring WorkDir;
};

// One argument of a command line as it is written there, quotes and all:
// a task file (quotes removed) is added to TaskList, a known switch sets
// Options, any other switch is added to Extra after a blank, unchanged.
void ParseEngineOptions(const std::wstring& Argument, TEngineOptions& Options, std::wstring& TaskList,
                        std::wstring& Extra);
// What a command line without any switch means: no box ticked, no status
// window, no subsequent action or priority, no ini file, no task files and
// no text of the user; the action, the folder and the start folder stay.
// A stored task is read over this, so that its command line alone decides;
// the defaults above are a new task's.
void ClearSwitches(TEngineOptions& Options);
// A task's arguments into Options: its task files become Tasks, its
// unknown switches UserOptions; what the line does not set keeps its value.
void ReadArguments(const std::wstring& AArgs, TEngineOptions& Options);
// The switches of Options, starting with a blank; the ini switch only
// WithIni.
std::wstring BuildEngineOptions(const TEngineOptions& Options, bool WithIni);
// The arguments of the saved task for every action but paStarter and
// paCorvaneMail (whose arguments are the caller's): the task files made
// absolute, or the schedule name; the switches; the user's text.
std::wstring TaskArguments(const TEngineOptions& Options);
// The test of the forward button: empty when the task files are there,
// else the error to show ("No tasks specified!", "File not found:" and the
// file).
std::wstring TaskFilesError(const TEngineOptions& Options);

// The filter of the task-file list: "Backup tasks|*.buj" and the like.
std::wstring TaskFileFilter(TCvAction Action);
// What the task box shows for Tasks, and its hint (the items one per line,
// only for two or more).
std::wstring TaskFilesText(const std::wstring& Tasks, std::wstring& Hint);
// The wait time counts for "Close automatically" and "Wait only on errors".
constexpr bool WaitEnabled(int Prompt) { return Prompt == swCloseAutomatically || Prompt == swWaitOnErrors; }
// The text of a subsequent action, translated.
std::wstring EndActionText(int EndAction);
