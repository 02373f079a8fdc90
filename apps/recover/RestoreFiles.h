#pragma once
// The "selected files" mode of the folder page, and the summary every mode
// ends with.
#include <string>
#include <vector>

#include "apps/recover/RestoreRun.h"

// The counters of a mode.
struct TRestoreCounts {
  int Found = 0;  // files found or selected
  int Restored = 0;
  int Errors = 0;  // errors collected in the run's ErrorList
};

// Restores the items Names (display names, in list order) selected in
// Source: a backup folder, or a zip archive or a folder inside one
// ("D:\b\mail.zip\inbox"), into the run's Target.
void RestoreSelectedFiles(TRestoreRun& Run, const std::wstring& Source, const std::vector<std::wstring>& Names);

// The summary box (information with "View Restore log"; the detail box
// with the collected errors when there are any, the information box with
// the log's count line after an error already shown), the summary line of
// the log, and the end of the run's password.
void ShowRestoreSummary(TRestoreRun& Run, const TRestoreCounts& Counts);
