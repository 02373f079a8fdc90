#pragma once
// What a backup of CorvaneMail does before and after the engine runs,
// without the window: the destination folder, the order of the steps up to
// the engine's command line, and the message for the engine's result. The
// window starts the engine and waits for it in between.
#include <cstdint>
#include <string>

#include "apps/mail/BackupTask.h"

class IProgramPort;

// Unattended with BuDir: BuDir with a volume path resolved to its drive (the
// medium asked for); otherwise RealDir, a volume path in it looked for again
// without a question. Then the date and counter placeholders expanded with
// BackupCount. A volume no drive carries leaves the volume path.
std::wstring BackupDestination(const TBackupTask& Task, bool Unattended);

// A destination still given by volume label after the medium was asked for
// names a volume no drive carries, and is no folder name: the message that
// stops the run ("Volume "label" not found!"). Empty for any other path.
// The run never leaves it to the file system to refuse such a name: Wine
// makes a folder of it.
std::wstring MissingVolumeText(const std::wstring& Dest);

struct TBackupStart {
  std::wstring Engine;    // the engine's full path
  std::wstring TaskFile;  // JobFileName of the profile
  std::wstring Profile;   // the profile key
  int StatusPrompt = 1;   // TStatusPrompt
  int WaitDelay = 5;      // seconds
  bool OnTop = false;     // "Show always on top"
  bool Unattended = false;
};

// The steps before the engine: the destination (an error box and no
// command line when it is empty, on a missing volume or cannot be
// created), the task file (stop when it cannot be written: its box is
// shown), the profile list file in the destination (a failure is shown,
// the backup goes on). Returns the engine's command line, or empty when the
// backup stops.
std::wstring PrepareBackup(const TBackupTask& Task, const TBackupStart& Start, IProgramPort& Port);
