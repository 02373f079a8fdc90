/*
 * Finds and restores, for each file, the newest backed-up version written up to a chosen date,
 * taken from the backup sets of a schedule folder. TScheduleScan walks each set folder
 * recursively, or the drive folders inside it, and keeps one entry per restored name, compared
 * without case. Candidates then sorts these entries folder by folder. RestoreFromSchedule checks
 * the source and destination and runs the scan. It then either shows the list through
 * SchedulePreviewList or hands it to TRestoreRun::Execute, where TScheduleRestore restores each
 * candidate through RestoreFile and ends with a summary.
 */
#include "apps/recover/RestoreSchedule.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "apps/recover/DirPreview.h"
#include "apps/recover/ReparsePoints.h"
#include "apps/recover/TextFilter.h"
#include "apps/recover/ZipPaths.h"
#include "archive/ExtFileTools.h"
#include "archive/FileErrors.h"
#include "archive/GzFiles.h"
#include "archive/ZipRead.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/BuConsts.h"
#include "foundation/CvUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/DateTimeFormat.h"
#include "platform/Gettext.h"

namespace {

// A directory search that closes itself.
class TFindHandle {
public:
  // Pattern: a folder with a trailing delimiter and a mask.
  explicit TFindHandle(const std::wstring& Pattern)
      : FHandle(FindFirstFileExW(PrefixLongPath(Pattern).c_str(), FindExInfoBasic, &Data, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH)) {}
  ~TFindHandle() {
    if (FHandle != INVALID_HANDLE_VALUE) FindClose(FHandle);
  }
  TFindHandle(const TFindHandle&) = delete;
  TFindHandle& operator=(const TFindHandle&) = delete;

  bool Valid() const { return FHandle != INVALID_HANDLE_VALUE; }
  bool Next() { return FindNextFileW(FHandle, &Data) != 0; }
  // Skips the "." and ".." entries by name, so a file named "..x" still counts.
  bool IsDot() const {
    return Data.cFileName[0] == L'.' &&
           (Data.cFileName[1] == 0 || (Data.cFileName[1] == L'.' && Data.cFileName[2] == 0));
  }
  bool IsFolder() const { return (Data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }

  // Declared before FHandle, so it is zeroed first and the search in the constructor then fills
  // it; in the other order the zeroing would erase the first entry found.
  WIN32_FIND_DATAW Data{};

private:
  HANDLE FHandle;
};

// Joins the two halves into one count of 100-ns ticks, so that file times can be compared as
// numbers.
uint64_t FileTimeValue(const FILETIME& Time) {
  return (static_cast<uint64_t>(Time.dwHighDateTime) << 32) | Time.dwLowDateTime;
}

}  // namespace

// ---- The scan ----

TScheduleScan::TScheduleScan(IRestorePort& Port, const TRestoreOptions& Options, TTextFilter& Filter)
    : FPort(Port), FOptions(Options), FFilter(Filter) {
  // The limit is one day after SchedRestoreDate, as a local time turned into a file time. For a
  // restore date of the 10th at 00:00 the limit is the 11th at 00:00, so a file written on the
  // 10th at 23:59 is still a candidate.
  FLimit = FileTimeValue(LocalDateTimeToFileTime(static_cast<TDateTime>(Options.SchedRestoreDate) + 1));
}

// Latches a cancel: once the port has reported it, the port is not asked again and every later
// check returns true.
bool TScheduleScan::CheckCancel() {
  if (!FCancelled && FPort.ScanCancelled()) FCancelled = true;
  return FCancelled;
}

bool TScheduleScan::Execute() {
  const std::wstring base = AddPathDelimiter(FOptions.Source);
  const std::wstring mask = FOptions.SchedSetMask.empty() ? std::wstring(L"*.*") : FOptions.SchedSetMask;
  TFindHandle find(base + mask);
  // A source with no set matching the mask counts as a complete scan without candidates, unless a
  // cancel is pending.
  if (!find.Valid()) return !CheckCancel();
  do {
    if (find.IsDot()) continue;
    if (CheckCancel()) break;
    const std::wstring set = base + find.Data.cFileName;
    // A file among the sets has nothing to scan; a link is not followed.
    if (!find.IsFolder() || IsJunctionOrLink(set, find.Data.dwFileAttributes)) continue;
    FPort.ScanStatus(SafeFormat(_(L"Scan for files in \"%s\""), {set}));
    // Without a drive id, each set is a backup root itself; with one, the id is a mask for the
    // folders inside the set that are the roots.
    if (FOptions.SchedDriveId.empty()) {
      ScanBackupDir(set, {});
    } else {
      ScanDriveFolders(set, FOptions.SchedDriveId);
    }
  } while (!FCancelled && find.Next());
  return !FCancelled;
}

// Each folder matching Mask is scanned as a backup root, so relative names start afresh below it.
// Files and links at this level are passed over.
void TScheduleScan::ScanDriveFolders(const std::wstring& Folder, const std::wstring& Mask) {
  const std::wstring dir = AddPathDelimiter(Folder);
  TFindHandle find(dir + (Mask.empty() ? std::wstring(L"*.*") : Mask));
  if (!find.Valid()) return;
  do {
    if (find.IsDot()) continue;
    if (CheckCancel()) return;
    const std::wstring drive = dir + find.Data.cFileName;
    if (!find.IsFolder() || IsJunctionOrLink(drive, find.Data.dwFileAttributes)) continue;
    ScanBackupDir(drive, {});
  } while (!FCancelled && find.Next());
}

// Folder is the backup root and RelPath the part already walked, with a trailing delimiter. The
// name a candidate is keyed by is RelPath plus its restored name, so the same file from different
// sets or drive folders falls on one key.
void TScheduleScan::ScanBackupDir(const std::wstring& Folder, const std::wstring& RelPath) {
  const std::wstring dir = AddPathDelimiter(Folder) + RelPath;
  FPort.ScanInfo(_(L"Found: ") +
                 CountText(_(L"No files"), _(L"1 file"), _(L"%u files"), static_cast<int32_t>(FFound.size()), true));
  // Subfolders are collected and walked only after this folder's search handle is closed, so open
  // handles do not pile up with the depth of the tree.
  std::vector<std::wstring> folders;
  {
    TFindHandle find(dir + L"*");
    if (!find.Valid()) return;
    do {
      if (find.IsDot()) continue;
      // Within one entry of a Cancel, however large the folder.
      if (CheckCancel()) return;
      const WIN32_FIND_DATAW& fd = find.Data;
      if (find.IsFolder()) {
        if (!IsJunctionOrLink(dir + fd.cFileName, fd.dwFileAttributes)) folders.emplace_back(fd.cFileName);
        continue;
      }
      const uint64_t time = FileTimeValue(fd.ftLastWriteTime);
      // Files written at or after the limit are too new for the restore date.
      if (time >= FLimit) continue;
      const std::wstring fileName = fd.cFileName;
      // The filter sees the backed-up name, such as "a.txt.gz", not the restored one.
      if (!FFilter.MatchesFilter(fileName)) continue;
      std::wstring name = RelPath + RestoredName(fileName, FOptions);
      // The upper-cased key makes "A\x.txt" and "a\X.TXT" one file.
      auto [it, added] = FIndex.try_emplace(UpperCase(name), FFound.size());
      if (added) {
        FFound.push_back({std::move(name), dir + fileName, time, FileDataSize(fd)});
      } else if (TFound& known = FFound[it->second]; time > known.WriteTime) {
        known.Name = std::move(name);
        known.Source = dir + fileName;
        known.WriteTime = time;
        known.Size = FileDataSize(fd);
      }
    } while (find.Next());
  }
  for (const std::wstring& folder : folders) {
    if (CheckCancel()) return;
    ScanBackupDir(Folder, RelPath + folder + L"\\");
  }
}

TFileCopyList TScheduleScan::Candidates() const {
  // Folder by folder, so each folder of the preview is one group.
  std::vector<std::pair<std::wstring, std::wstring>> keys(FFound.size());
  for (size_t i = 0; i < FFound.size(); ++i) {
    // The sort keys are the upper-cased folder and file name, so all files of one folder are next
    // to each other and ordered by name within it.
    keys[i] = {UpperCase(ExtractFilePath(FFound[i].Name)), UpperCase(ExtractFileName(FFound[i].Name))};
  }
  std::vector<size_t> index(FFound.size());
  for (size_t i = 0; i < index.size(); ++i) index[i] = i;
  std::sort(index.begin(), index.end(), [&](size_t A, size_t B) { return keys[A] < keys[B]; });
  TFileCopyList list;
  list.reserve(FFound.size());
  for (const size_t i : index) {
    const TFound& found = FFound[i];
    // Splits the 64-bit tick count back into its low and high halves for the conversion to local
    // time.
    FILETIME ft{static_cast<DWORD>(found.WriteTime), static_cast<DWORD>(found.WriteTime >> 32)};
    TDateTime time = 0;
    FileTimeToLocalDateTime(ft, time);
    list.push_back({found.Name, TFileCopyInfo(found.Source, time, found.Size)});
  }
  return list;
}

// ---- The preview ----

TPreviewList SchedulePreviewList(const TFileCopyList& Candidates, int64_t& Total) {
  TPreviewList list;
  Total = 0;
  size_t group = 0;
  std::wstring folder;
  for (size_t i = 0; i < Candidates.size(); ++i) {
    const TFileCopyItem& item = Candidates[i];
    const std::wstring path = ExtractFilePath(item.Name);
    // The first item always opens a group, also for files at the root, whose header is "*.\"
    // alone. The test compares without case, matching the order Candidates produced.
    if (i == 0 || UpperCase(path) != UpperCase(folder)) {
      folder = path;
      group = list.size();
      // The header's count starts at 0 and is raised for each file of the group while the lines of
      // the files follow it.
      list.push_back({L"*.\\" + path, 0});
    }
    ++list[group].Count;
    list.push_back({L" " + ExtractFileName(item.Info.Source) + L"|" +
                        DisplayDateTime(item.Info.FTimeStamp, dtpDateTimeSeconds) + L"|" +
                        SizeText(item.Info.FSize, false),
                    0});
    // The total adds the sizes of the backed-up files, not their unpacked sizes.
    Total += item.Info.FSize;
  }
  return list;
}

std::wstring SchedulePreviewSummary(int Count, int64_t Total) {
  return FormatCount(_(L"No files"), _(L"1 file totaling %s"), _(L"%u files totaling %s"), Count,
                     SizeText(Total, false), true);
}

// ---- The restore ----

namespace {

class TScheduleRestore {
public:
  TScheduleRestore(TRestoreRun& Run, const TFileCopyList& Candidates)
      : FRun(Run), FPort(Run.Port()), FCandidates(Candidates), FCount(static_cast<int>(Candidates.size())) {}

  // Each question that is answered No returns before SetRestoring, so no summary is shown then. A
  // missing destination asks with Yes as default; a non-empty one asks with No as default.
  void Execute() {
    const std::wstring& target = FRun.Target();
    if (!XlDirectoryExists(target, true)) {
      if (!FPort.ConfirmYesNo(_(L"Destination directory not found - create?"), true)) return;
      if (!XlForceDirectories(target)) {
        FPort.ShowError(FileErrorText(ResultCode(sevError, rsCreateDirectory), target, LastSysErrorText()));
        return;
      }
    } else if (!IsEmptyDir(target) &&
               !FPort.ConfirmYesNo(_(L"Destination directory not empty - start restore anyway?"), false)) {
      return;
    }
    const std::wstring found = CountText(_(L"No files"), _(L"1 file"), _(L"%u files"), FCount, true);
    if (!FPort.ConfirmYesNo(_(L"Restore files") + L"\r\n" + SafeFormat(_(L"%s found - start restore?"), {found}),
                            true)) {
      return;
    }
    FRun.SetRestoring(true);
    FRun.ErrorList().clear();
    // Stop makes Restoring() false and ends the loop. The summary below still reports what was
    // done.
    for (int i = 0; i < FCount && FRun.Restoring(); ++i) {
      if (!RestoreOne(i, FCandidates[static_cast<size_t>(i)])) break;
    }
    Summary();
  }

private:
  // False when the user cancelled the restore.
  bool RestoreOne(int Index, const TFileCopyItem& Item) {
    const TRestoreOptions& options = FRun.Options();
    const std::wstring& source = Item.Info.Source;
    const std::wstring fileName = ExtractFileName(source);
    const std::wstring relSource = ExtractFilePath(Item.Name) + fileName;
    FRun.ShowCurrentFile(relSource);
    FRun.AddLogLine(_(L"Restore: ") + relSource + _(L" to ") + FRun.Target());

    // The size the summary counts is estimated from the header of gz and single-file zip files;
    // the stored size is used for the others.
    int64_t size = Item.Info.FSize;
    std::wstring headerError, detail;
    if (options.GzUnpack && (IsGzFile(fileName) || IsGzeFile(fileName))) {
      TGzFileInfo info;
      bool valid = false;
      try {
        valid = ReadGzFileInfo(source, info);
      } catch (const Exception& E) {
        detail = E.Message();
      }
      if (valid) {
        size = info.USize;
      } else {
        headerError = _(L"Error reading gz-header: ");
      }
    } else if (options.ZipUnpack && IsZipFile(fileName)) {
      TGzFileInfo info;
      // If ReadSingleZipInfo throws, kind keeps 2 and the file is a header error. Other kinds keep
      // the stored size and are restored.
      int kind = 2;
      try {
        kind = ReadSingleZipInfo(source, info);
      } catch (const Exception& E) {
        detail = E.Message();
      }
      if (kind == 0) {
        size = info.USize;
      } else if (kind == 2) {
        headerError = _(L"Error reading zip-header: ");
      }
    } else if (options.Decrypt && IsEncFile(fileName)) {
      size = std::max<int64_t>(0, size - 30);
    }
    // The total counts every candidate reached, including the ones that end in an error.
    FTotalSize += size;

    std::wstring text;
    // A file whose header cannot be read is not restored. It gets an extra line in the error list
    // before the two common ones.
    if (!headerError.empty()) {
      FRun.ErrorList().push_back(headerError + source);
      text = FileErrorText(ResultCode(sevError, rsIllegalHeader), fileName, detail);
    } else {
      ShowProgress(Index);
      const std::wstring destDir = FRun.Target() + ExtractFilePath(Item.Name);
      std::wstring dest;
      int result = 0;
      if (!XlForceDirectories(destDir)) {
        result = ResultCode(sevError, rsCreateDirectory);
        text = FileErrorText(result, destDir, LastSysErrorText());
      } else {
        // The bar goes by candidates, not through each file.
        result = FRun.RestoreFile(source, destDir, dest, false, true, {}, false);
        if (result > 0) text = FRun.ResultText(result, fileName);
      }
      // Cancel in the password prompt ends the whole run. Skip gives rrSkipped, which goes on
      // without an error and without a count.
      if (result == rrCancelled) return false;
      if (result == rrNotOverwritten) {
        FRun.AddLogLine(L"   => " + _(L"An existing file was not overwritten"));
      } else if (result == 0) {
        ++FRestored;
        FRestoredSize += size;
        FRun.ShowRestoreCount(FRestored, FCount);
      }
      // A skipped file, a kept file, a file with nothing done and a restored file all go on
      // silently. Only positive codes reach the error lines below.
      if (result <= 0) return true;
    }
    FRun.AddLogLine(L"  *** " + text);
    ++FErrors;
    FRun.ErrorList().push_back(_(L"Error restoring file: ") + source);
    FRun.ErrorList().push_back(L"   " + text);
    return true;
  }

  // The share of the candidates begun; one candidate stands at 0.
  void ShowProgress(int Index) {
    // The index is spread over the candidates so the last one begun shows 100. For 5 candidates,
    // index 2 gives 2*100/4 = 50. The port is told only of a change.
    int percent = FCount > 1 ? static_cast<int>(std::lround(Index * 100.0 / (FCount - 1))) : 0;
    percent = std::clamp(percent, 0, 100);
    if (percent == FPercent) return;
    FPercent = percent;
    FPort.ShowProgress(percent);
  }

  void Summary() {
    // After Stop, Restoring() is already false and the Finishing state is not announced.
    if (FRun.Restoring()) FPort.RunStateChanged(TRunState::Finishing);
    if (FPercent != 100) FPort.ShowProgress(100);
    // Without errors, the user's choice of "View Restore log" in the summary is stored in the run,
    // for the closing steps.
    if (FErrors == 0) {
      FRun.SetShowLog(FPort.ShowSummary(
          SafeFormat(_(L"%u of %u files restored (%s of %s)"),
                     {FRestored, FCount, SizeText(FRestoredSize, false), SizeText(FTotalSize, false)}),
          FRun.ShowLog()));
    } else {
      FPort.ShowErrorSummary(SafeFormat(_(L"%u of %u files restored"), {FRestored, FCount}) + L" - " +
                                 SafeFormat(_(L"%u errors"), {FErrors}),
                             FRun.ErrorList());
    }
  }

  TRestoreRun& FRun;
  IRestorePort& FPort;
  const TFileCopyList& FCandidates;
  int FCount;
  int FRestored = 0, FErrors = 0, FPercent = -1;
  int64_t FTotalSize = 0, FRestoredSize = 0;
};

}  // namespace

// Candidates is read by reference for the whole run.
void RestoreScheduleFiles(TRestoreRun& Run, const TFileCopyList& Candidates) {
  TScheduleRestore(Run, Candidates).Execute();
}

// Every way out forgets the run's password: each refusal, a cancelled scan, an empty result, a
// preview and the end of a restore.
void RestoreFromSchedule(TRestoreRun& Run, const TRestoreOptions& Options, TTextFilter& Filter, bool Preview) {
  IRestorePort& port = Run.Port();
  const std::wstring& base = Options.Source;
  if (IsInZipArchive(base)) {
    port.ShowError(_(L"Zip archives are not supported to restore files from schedule!"));
    Run.ClearPassword();
    return;
  }
  if (!XlDirectoryExists(base, true)) {
    port.ShowError(SafeFormat(_(L"Directory \"%s\" not found!"), {base}));
    Run.ClearPassword();
    return;
  }
  // A restore into the sets would be scanned again by the next one.
  if (!Preview && !Options.Target.empty() &&
      IsSubPath(MakeCanonicalPath(base, L""), MakeCanonicalPath(Options.Target, L""))) {
    port.ShowError(SafeFormat(
        _(L"The destination directory must not lie inside the directory of the backups:\r\n\"%s\""), {Options.Target}));
    Run.ClearPassword();
    return;
  }

  TScheduleScan scan(port, Options, Filter);
  port.ShowScanStatus(_(L"Scanning directories"));
  port.ShowCurrentFile(_(L"Searching for files"));
  bool complete = false;
  try {
    complete = scan.Execute();
  } catch (...) {
    port.CloseScanStatus();
    port.ShowCurrentFile({});
    throw;
  }
  port.CloseScanStatus();
  port.ShowCurrentFile({});
  // A cancelled scan shows nothing, not even a partial list.
  if (!complete) {
    Run.ClearPassword();
    return;
  }
  const TFileCopyList candidates = scan.Candidates();
  if (candidates.empty()) {
    port.ShowError(_(L"No matching files for Restore found!"));
  } else if (Preview) {
    int64_t total = 0;
    const TPreviewList list = SchedulePreviewList(candidates, total);
    port.ShowPreview(_(L"Files selected for restore"), AddPathDelimiter(base),
                     SchedulePreviewSummary(static_cast<int>(candidates.size()), total), 0, list);
  } else {
    // Execute returns only when the run is over, so the lambda's reference to the local candidates
    // stays valid.
    Run.Execute(Options, [&] { RestoreScheduleFiles(Run, candidates); });
  }
  Run.ClearPassword();
}
