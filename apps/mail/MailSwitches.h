#pragma once
// CorvaneMail's command line: the profile to work on, the unattended backup
// (/force) with what happens to the computer after it, and the folders
// that replace the stored ones.
#include <string>
#include <vector>

#include "foundation/BuConsts.h"

struct TMailStart {
  bool Force = false;     // unattended backup, no window
  bool IniGiven = false;  // /ini: named the settings file
  std::wstring IniName;   // as given; MailIniName completes it
  std::wstring JobDir;    // the task folder
  std::wstring BuDir;     // the destination of unattended runs
  int LogMode = -1;       // -1: not given
  std::wstring LogDir;    // with a trailing backslash, placeholders not yet expanded
  bool UseDarkMode = false;
  std::wstring ExcludedDirs;  // further folder masks not backed up
  TDownMode LogOffMode = dmNone;
  bool LockScreen = false;  // /end:lockdown
  TSuspendMode SuspendMode = smNone;
  int WaitDelay = 5;         // status display time of unattended runs, seconds
  int StatusPrompt = 1;      // status-window mode of unattended runs
  std::wstring MailProfile;  // the first parameter that is no switch
};

// Applies the program's arguments (without its own name) to Start, which
// comes with its defaults (no profile yet).
void ReadMailCommandLine(const std::vector<std::wstring>& Args, TMailStart& Start);

// The settings file that /ini:Given names, Given's folder placeholders
// already expanded: a full path ending in a backslash or without extension
// is a folder for ProgramName.ini, one with an extension is taken as it is;
// a bare name lies in Folder (".ini" added without extension); any
// other relative name gets ".ini" unless it ends so and is made absolute
// against the current folder.
std::wstring MailIniName(const std::wstring& Given, const std::wstring& Folder, const std::wstring& ProgramName);
