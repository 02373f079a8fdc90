#pragma once
// CorvaneMail's settings file CorvaneMail.ini: one table read when the
// window is made and written when it closes (not by an unattended run).
#include <span>
#include <string>

#include "apps/common/ProgramSettings.h"

struct TMailSettings {
  int Top = 0, Left = 0;  // the window's position; the designed one by default
  std::wstring BackupDirectory;
  std::wstring MailProfile;  // the profile selected last
  bool BackupCalendar = true;
  int WaitTime = 5;      // status display time of unattended runs, 1 to 99 seconds
  int StatusWindow = 1;  // status-window mode of unattended runs, an index of the status list
  std::wstring ExcludedFiles = L"parent.lock,global-messages-db.sqlite";
  std::wstring ExcludedTypes = L"SQLITE-SHM,SQLITE-WAL,LZ4,BAK,LOCK";
};

// The status-window modes of unattended runs: wait, delay, quiet, error, silent.
constexpr int kStatusModes = 5;

// Every key of the file, in the order it is written.
std::span<const TSetting<TMailSettings>> MailSettingsTable();
