#include "apps/recover/RestoreFiles.h"

#include <unordered_map>

#include "apps/recover/ZipPaths.h"
#include "archive/ExtFileTools.h"
#include "archive/FileErrors.h"
#include "archive/ZipRead.h"
#include "files/XlFileUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Gettext.h"

namespace {

// The archive's entries by their listed names, letter case ignored; a
// folder's entry also without its trailing delimiter.
class TEntryIndex {
public:
  explicit TEntryIndex(const TZipRead& Zip) {
    const auto& entries = Zip.Directory();
    for (size_t i = 0; i < entries.size(); ++i) {
      std::wstring key = UpperCase(entries[i].Name);
      if (!key.empty() && key.back() == L'\\') key.pop_back();
      FIndex.emplace(std::move(key), static_cast<int>(i));
    }
  }
  // The first entry listed under Name, or -1.
  int Find(const std::wstring& Name) const {
    const auto it = FIndex.find(UpperCase(Name));
    return it == FIndex.end() ? -1 : it->second;
  }

private:
  std::unordered_map<std::wstring, int> FIndex;
};

class TSelectedFiles {
public:
  TSelectedFiles(TRestoreRun& Run, int Total) : FRun(Run), FTotal(Total) {}

  // What a file routine's result does to the run; false ends the loop.
  bool Handle(int Result, const std::wstring& Name, const std::wstring& Text) {
    if (Result == rrCancelled || !FRun.Restoring()) return false;
    if (Result == rrNotOverwritten) {
      FRun.AddLogLine(L"   => " + _(L"An existing file was not overwritten"));
    } else if (Result == 0) {
      ++Counts.Restored;
      FRun.ShowRestoreCount(Counts.Restored, FTotal);
    } else if (Result > 0) {
      Error(Name, Text);
    }
    return true;
  }

  // One file failed. With a single file the user sees it at once; it still
  // counts, so the summary line never says "No errors" after one.
  void Error(const std::wstring& Name, const std::wstring& Text) {
    FRun.AddLogLine(L"  *** " + Text);
    ++Counts.Errors;
    if (FTotal < 2) {
      FRun.Port().ShowError(Text);
    } else {
      FRun.ErrorList().push_back(_(L"Error restoring file: ") + Name);
      FRun.ErrorList().push_back(L"   " + Text);
    }
  }

  TRestoreCounts Counts;

private:
  TRestoreRun& FRun;
  int FTotal;
};

}  // namespace

void RestoreSelectedFiles(TRestoreRun& Run, const std::wstring& Source, const std::vector<std::wstring>& Names) {
  IRestorePort& port = Run.Port();
  const std::wstring target = Run.Target();
  if (!XlDirectoryExists(target, true)) {
    if (!port.ConfirmYesNo(_(L"Destination directory not found - create?"), true)) return;
    if (!XlForceDirectories(target)) {
      port.ShowError(FileErrorText(ResultCode(sevError, rsCreateDirectory), target, LastSysErrorText()));
      return;
    }
  }
  // A folder named like an archive is a folder; a zip path whose archive is
  // missing is reported as that file.
  std::wstring archive = Source, subPath;
  const bool isZip = FindZipInPath(archive, subPath);
  if (!isZip) {
    std::wstring split = Source, rest;
    if (!XlDirectoryExists(Source, true)) {
      if (SplitZipPath(split, rest)) {
        port.ShowError(SafeFormat(_(L"File\r\n\"%s\"\r\nnot found!"), {split}));
      } else {
        port.ShowError(SafeFormat(_(L"Directory \"%s\" not found!"), {Source}));
      }
      return;
    }
  }

  Run.SetRestoring(true);
  Run.ErrorList().clear();
  const int total = static_cast<int>(Names.size());
  if (total == 0) {
    port.ShowError(_(L"No files selected!"));
    Run.ClearPassword();
    return;
  }
  TSelectedFiles files(Run, total);
  if (isZip) {
    Run.AddLogLine(_(L"Restore files from zip archive") + L": " + archive);
    try {
      TZipRead& zip = Run.OpenZip(archive);
      zip.ReadDirectory(nullptr);
      Run.LogZipExtraBytes();
      const TEntryIndex entries(zip);
      for (const std::wstring& item : Names) {
        const std::wstring name = subPath.empty() ? item : AddPathDelimiter(subPath) + item;
        ++files.Counts.Found;
        Run.ShowCurrentFile(name);
        Run.AddLogLine(L"  ->  " + _(L"Restore: ") + name + _(L" to ") + target);
        const int index = entries.Find(name);
        int result = 0;
        std::wstring dest, text;
        if (index < 0) {
          result = ResultCode(sevError, rsFileNotFound);
          text = FileErrorText(result, name);
        } else if (!ZipEntryDestination(target, name, dest)) {
          // Checked before anything is made: the entry would leave the target.
          result = ResultCode(sevError, rsInvalidZipFormat, opZip);
          text = FileErrorText(result, name, SafeFormat(_(L"Name refused: \"%s\""), {name}));
        } else {
          result = Run.RestoreZipEntry(index, name, dest, false);
          if (result > 0) text = Run.ResultText(result, name);
        }
        if (!files.Handle(result, name, text)) break;
      }
    } catch (const EZipError& E) {
      // The archive itself cannot be read: one error of the run.
      files.Error(archive, FileErrorText(E.ZipError, archive, !E.SysErrorMsg.empty() ? E.SysErrorMsg : E.Message()));
    }
    Run.CloseZip();
  } else {
    for (const std::wstring& item : Names) {
      const std::wstring path = JoinPath(Source, item);
      ++files.Counts.Found;
      Run.ShowCurrentFile(path);
      Run.AddLogLine(_(L"Restore: ") + path + _(L" to ") + target);
      std::wstring dest;
      const int result = Run.RestoreFile(path, target, dest, false);
      if (!files.Handle(result, path, result > 0 ? Run.ResultText(result, ExtractFileName(path)) : std::wstring()))
        break;
    }
  }
  ShowRestoreSummary(Run, files.Counts);
}

void ShowRestoreSummary(TRestoreRun& Run, const TRestoreCounts& Counts) {
  IRestorePort& port = Run.Port();
  if (Run.Restoring()) port.RunStateChanged(TRunState::Finishing);
  const std::wstring restored = SafeFormat(_(L"%u of %u files restored"), {Counts.Restored, Counts.Found});
  const std::wstring counted =
      restored + L" (" + CountText(_(L"No errors"), _(L"1 error"), _(L"%u errors"), Counts.Errors, true) + L")";
  if (Counts.Errors == 0) {
    Run.SetShowLog(port.ShowSummary(restored, Run.ShowLog()));
  } else if (Run.ErrorList().empty()) {
    // A single file's error was shown when it happened; the end of the run
    // (and the way to its log) still follows, with the count the log keeps.
    Run.SetShowLog(port.ShowSummary(counted, Run.ShowLog()));
  } else {
    port.ShowErrorSummary(
        SafeFormat(_(L"%u files copied"), {Counts.Restored}) + L" - " + SafeFormat(_(L"%u errors"), {Counts.Errors}),
        Run.ErrorList());
  }
  Run.AddLogLine(counted);
  Run.ClearPassword();
}
