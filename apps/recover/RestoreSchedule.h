#pragma once
// The "files from schedule" mode of the folder page. A backup made on a
// schedule leaves one backup set (folder) per run below a common base
// folder, optionally with one subfolder per drive. The mode gathers, over
// the sets whose names match a mask, the newest version of every file up to
// a day, and restores that selection into the destination or shows it in
// the preview dialog.
//
// Three steps: the scan (before any run, with the port's scan status and
// its Cancel), the preview list, and the restore, which alone is a run of
// TRestoreRun. RestoreFromSchedule strings them together for the window and
// the benchmark.
//
// Candidates are keyed by the name they get at the destination, relative to
// the scanned folder (a set, or its drive folder): with gz unpacking ticked,
// "a.txt" of one set and "a.txt.gz" of another are one candidate, and the
// newer file wins whatever the order of the scan. Windows names ignore
// letter case, and so does the key.
#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "apps/recover/FileCopyInfo.h"
#include "apps/recover/PreviewList.h"
#include "apps/recover/RestoreRun.h"

class TTextFilter;

// The scan over the backup sets of Options' schedule block.
class TScheduleScan {
public:
  // Filter: the file-name filter of the window (its mask list or pattern).
  TScheduleScan(IRestorePort& Port, const TRestoreOptions& Options, TTextFilter& Filter);

  // Scans every entry of the base folder that matches the backup-set mask.
  // False when Cancel of the status window ended it.
  bool Execute();
  // One backup set or drive folder, RelPath below it (empty or with a
  // trailing delimiter), with its subfolders.
  void ScanBackupDir(const std::wstring& Folder, const std::wstring& RelPath);
  // The entries of a backup set that match the drive mask ("*.*" when
  // empty), each scanned as a folder of its own.
  void ScanDriveFolders(const std::wstring& Folder, const std::wstring& Mask);

  bool Cancelled() const { return FCancelled; }
  // The candidates sorted by folder, then name (letter case ignored):
  // Name is the relative name at the destination, Info made with the size
  // constructor (full source path, local last-write time, size).
  TFileCopyList Candidates() const;
  size_t Count() const { return FFound.size(); }

private:
  struct TFound {
    std::wstring Name;    // at the destination, relative
    std::wstring Source;  // full path
    uint64_t WriteTime;   // UTC FILETIME
    int64_t Size;
  };
  bool CheckCancel();

  IRestorePort& FPort;
  const TRestoreOptions& FOptions;
  TTextFilter& FFilter;
  uint64_t FLimit = 0;  // the first UTC file time after the restore date
  bool FCancelled = false;
  std::vector<TFound> FFound;
  std::unordered_map<std::wstring, size_t> FIndex;  // upper-case name -> FFound
};

// The list the preview dialog shows: a folder row ("*.\" + folder, the
// number of its files) before the files of each folder, a file row
// (" name|time|size") per candidate. Total gets the files' size.
TPreviewList SchedulePreviewList(const TFileCopyList& Candidates, int64_t& Total);
// "No files", "1 file totaling %s" or "%u files totaling %s".
std::wstring SchedulePreviewSummary(int Count, int64_t Total);

// The restore of the candidates into the run's Target, inside a run.
// Asks whether to create a missing destination, whether to restore into
// one that is not empty, then "Restore files ... found - start restore?".
// Ends with its own summary box; writes no summary line into the log.
void RestoreScheduleFiles(TRestoreRun& Run, const TFileCopyList& Candidates);

// The whole mode: checks the base folder (no zip path, existing) and, for a
// restore, that the destination does not lie inside it; scans; then shows
// the preview (Preview) or starts the run. Every refusal is an error box.
void RestoreFromSchedule(TRestoreRun& Run, const TRestoreOptions& Options, TTextFilter& Filter, bool Preview);
