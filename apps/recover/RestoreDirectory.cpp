/*
 * Carries out the whole-directory restore. RestoreDirectory checks the source and target and asks
 * the user. A TDirectoryRun then walks either a folder tree or the part of a zip archive below a
 * folder, restoring through the shared TRestoreRun. Finally DeleteEmptyDirs removes the empty
 * folders that TCreatedDirs noted as made by this run. One TCreatedDirs is shared by all three
 * steps, so only folders the run itself created get times, attributes or removal. The counts
 * gathered by the walk end in ShowRestoreSummary.
 */
#include "apps/recover/RestoreDirectory.h"

#include <windows.h>

#include <vector>

#include "apps/recover/DirPreview.h"
#include "apps/recover/ReparsePoints.h"
#include "apps/recover/RestoreFiles.h"
#include "apps/recover/ZipPaths.h"
#include "archive/ExtFileTools.h"
#include "archive/FileErrors.h"
#include "archive/GzFiles.h"
#include "archive/ZipFormat.h"
#include "archive/ZipRead.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinExecute.h"
#include "platform/Gettext.h"

namespace {

// Hidden, system and folder entries are all asked for, so the walks and the emptiness check see
// every entry and not only plain files.
constexpr DWORD AllEntries = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;
// The attributes a folder entry of an archive gives its folder.
constexpr DWORD FolderAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;

// Drops one trailing backslash, but not from paths of three characters or fewer, so a drive root
// keeps it: "D:\a\" becomes "D:\a", while "C:\" stays.
std::wstring WithoutDelimiter(std::wstring Path) {
  if (Path.size() > 3 && Path.back() == L'\\') Path.pop_back();
  return Path;
}

// Any entry other than the dot entries makes the folder non-empty. A search that finds nothing at
// all, including one that fails at once, ends the loop and gives true.
bool DirIsEmpty(const std::wstring& Dir) {
  TXlSearchRec sr;
  for (DWORD error = XlFindFirst(AddPathDelimiter(Dir) + L"*.*", AllEntries, sr); error == 0; error = FindNext(sr))
    if (IsNotDotDir(sr.Name)) return false;
  return true;
}

// One walk of a whole-directory run. It holds references to the run, the filter and the shared
// created-folder set, and its Counts add up across every recursion level and both archive passes.
class TDirectoryRun {
public:
  TDirectoryRun(TRestoreRun& Run, TTextFilter& Filter, TCreatedDirs& Created)
      : FRun(Run), FFilter(Filter), FCreated(Created), FTarget(Run.Target()) {}

  void RestoreFolder(const std::wstring& SourceRoot, const std::wstring& SubPath);
  void RestoreArchiveFolder(const std::wstring& ArchiveName, const std::wstring& SubPath);

  TRestoreCounts Counts;

private:
  // What a file routine's result does to the run; false when the user
  // cancelled the password prompt.
  bool Handle(int Result, const std::wstring& Name, const std::wstring& Text);
  void Error(const std::wstring& Title, const std::wstring& Text);
  // The new folder Dir gets the time and attributes of the entry Source.
  void CopyFolderTimes(const std::wstring& Dir, const TSearchRec& Source, const std::wstring& Name);

  TRestoreRun& FRun;
  TTextFilter& FFilter;
  TCreatedDirs& FCreated;
  std::wstring FTarget;
};

// Only rrCancelled returns false. A positive error is collected only while the run is still
// restoring, so failures after a stop are not listed. Other negative results pass without a count
// or a line.
bool TDirectoryRun::Handle(int Result, const std::wstring& Name, const std::wstring& Text) {
  if (Result == rrCancelled) return false;
  if (Result == rrNotOverwritten) {
    FRun.AddLogLine(L"   => " + _(L"An existing file was not overwritten"));
  } else if (Result == 0) {
    ++Counts.Restored;
    FRun.ShowRestoreCount(Counts.Restored, 0);
  } else if (Result > 0 && FRun.Restoring()) {
    Error(_(L"Error restoring file: ") + Name, Text);
  }
  return true;
}

void TDirectoryRun::Error(const std::wstring& Title, const std::wstring& Text) {
  FRun.AddRunError(Title, Text);
  ++Counts.Errors;
}

// XlSetFileTimeAttr signals a failed timestamp with a positive system error and failed attributes
// with a negative one. The sign picks the message, and its magnitude is the error whose text is
// shown.
void TDirectoryRun::CopyFolderTimes(const std::wstring& Dir, const TSearchRec& Source, const std::wstring& Name) {
  const int32_t error = XlSetFileTimeAttr(Dir, Source);
  if (error == 0) return;
  const int code = ResultCode(sevError, error > 0 ? rsSetTimestamp : rsSetAttributes);
  Error(_(L"Error restoring directory: ") + Name, FileErrorText(code, Dir, SysErrorText(error > 0 ? error : -error)));
}

// Lists the folder first, collecting subfolders and feeding files to the selection. It then
// restores the selected files, and only then recurses into the subfolders. An empty SubPath means
// the source root itself.
void TDirectoryRun::RestoreFolder(const std::wstring& SourceRoot, const std::wstring& SubPath) {
  // Example: SourceRoot "D:\b" with SubPath "x\y" gives folder "D:\b\x\y\", and dest is the target
  // followed by "x\y\".
  const std::wstring folder = AddPathDelimiter(SubPath.empty() ? SourceRoot : AddPathDelimiter(SourceRoot) + SubPath);
  const std::wstring dest = AddPathDelimiter(FTarget + SubPath);
  // The destination is made through FCreated so it is noted for the later removal of empty
  // folders. If it cannot be made, one error is counted and neither this folder's files nor its
  // subfolders are touched.
  if (!XlDirectoryExists(dest, true) && !FCreated.Force(dest)) {
    Error(_(L"Error restoring directory: ") + SubPath,
          FileErrorText(ResultCode(sevError, rsCreateDirectory), dest, LastSysErrorText()));
    return;
  }

  const TRestoreOptions& options = FRun.Options();
  // Files pass through the selection while listing. Only those Consider accepts count as found,
  // and the restore pass takes the selection's Items rather than the listing.
  TFolderSelection selection(options, FFilter);
  std::vector<std::wstring> subfolders;
  {
    TXlSearchRec sr;
    for (DWORD error = XlFindFirst(folder + L"*.*", AllEntries, sr); error == 0 && FRun.Restoring();
         error = FindNext(sr)) {
      // Pausing holds even during a long listing, not only between restored files.
      FRun.WaitWhilePaused();
      if (sr.Attr & FILE_ATTRIBUTE_DIRECTORY) {
        // The source the user chose is taken as it is; below it junctions
        // and links are not followed.
        if (IsNotDotDir(sr.Name) && !IsJunctionOrLink(folder + sr.Name, sr.Attr)) subfolders.push_back(sr.Name);
      } else if (selection.Consider(sr.Name, sr.TimeStamp(), sr.Size)) {
        ++Counts.Found;
      }
    }
  }
  // A stop during the listing restores nothing from this folder and skips its subfolders.
  if (!FRun.Restoring()) return;

  // A security copy is restored under its file's name.
  const std::wstring mask = BakCopyMask(options.BakSuffix);
  // The rename function stays empty unless BakMode is 2. With 2, a name matching the security-copy
  // mask loses its suffix, and other names pass unchanged.
  std::function<std::wstring(const std::wstring&)> rename;
  if (options.BakMode == 2) {
    rename = [&](const std::wstring& Name) {
      return IsBakCopyName(Name, mask) ? RemoveBakSuffix(Name, options.BakSuffix) : Name;
    };
  }
  bool cancelled = false;
  for (const TFileCopyItem& item : selection.Items()) {
    if (!FRun.Restoring()) break;
    FRun.WaitWhilePaused();
    const std::wstring source = folder + item.Info.Source;
    // The log shows the source relative to the target when it lies below the target, otherwise as
    // a full path.
    const std::wstring shown = IsSubPath(FTarget, source) ? MakeRelativePath(FTarget, source) : source;
    FRun.AddLogLine(_(L"Restore: ") + shown + _(L" to ") + FTarget);
    FRun.ShowCurrentFile(dest + item.Name);
    std::wstring destName;
    const int result = FRun.RestoreFile(source, dest, destName, false, true, rename);
    if (!Handle(result, source, result > 0 ? FRun.ResultText(result, item.Info.Source) : std::wstring())) {
      // Cancel ends this folder with its subfolders; the folders around it go on.
      cancelled = true;
      break;
    }
  }
  // Subfolders come only after all files of this folder, and only with the subfolder option set.
  if (cancelled || !FRun.Restoring() || !options.SubDirs) return;

  for (const std::wstring& name : subfolders) {
    if (!FRun.Restoring()) break;
    const std::wstring sub = SubPath.empty() ? name : AddPathDelimiter(SubPath) + name;
    // Whether the folder existed is taken before the recursion, so only folders this run made
    // receive the source's times.
    const bool existed = XlDirectoryExists(FTarget + sub, true);
    RestoreFolder(SourceRoot, sub);
    // The folder the run made gets the times and attributes of its source.
    TSearchRec entry;
    // Times and attributes are set after the recursion has filled the folder, so the files written
    // into it do not change its times again.
    if (!existed && FCreated.Contains(FTarget + sub) && XlDirectoryExists(FTarget + sub, true) &&
        XlFindFileData(folder + name, entry.FindData)) {
      entry.Attr = entry.FindData.dwFileAttributes;
      CopyFolderTimes(FTarget + sub, entry, sub);
    }
  }
}

// Works in two passes over the archive's directory. File entries are restored first, then folder
// entries are made and dated. The folders come last so the files written into them do not change
// their times.
void TDirectoryRun::RestoreArchiveFolder(const std::wstring& ArchiveName, const std::wstring& SubPath) {
  FRun.AddLogLine(_(L"Restore files from zip archive") + L": " + ArchiveName);
  // Only entries below SubPath take part in either pass; an empty SubPath takes the whole archive.
  const auto below = [&](std::wstring_view Name) { return InArchiveFolder(Name, SubPath); };
  try {
    TZipRead& zip = FRun.OpenZip(ArchiveName);
    zip.ReadDirectory(nullptr);
    FRun.LogZipExtraBytes();
    const auto& entries = zip.Directory();
    for (size_t i = 0; i < entries.size() && FRun.Restoring(); ++i) {
      FRun.WaitWhilePaused();
      const std::wstring name(entries[i].Name);
      // In the file pass, folder entries are skipped and the filter is matched against the bare
      // file name, not the path inside the archive.
      if (entries[i].Header->IsDir || !FFilter.MatchesFilter(ExtractFileName(name)) || !below(name)) continue;
      ++Counts.Found;
      FRun.ShowCurrentFile(name);
      FRun.AddLogLine(L"  ->  " + _(L"Restore: ") + name + _(L" to ") + FTarget);
      const std::wstring title = ArchiveName + L":" + name;
      std::wstring dest;
      if (!ZipEntryDestination(FTarget, name, dest)) {
        // Checked before anything is made: the entry would leave the target.
        const int code = ResultCode(sevError, rsInvalidZipFormat, opZip);
        Error(_(L"Error restoring file: ") + title,
              FileErrorText(code, name, SafeFormat(_(L"Name refused: \"%s\""), {name})));
        continue;
      }
      // The file's parent folders go through FCreated, so folders made only for files are noted
      // and may be removed later if they stay empty.
      if (!FCreated.Force(ExtractFilePath(dest))) {
        Error(_(L"Error restoring file: ") + title,
              FileErrorText(ResultCode(sevError, rsCreateDirectory, opZip), dest, LastSysErrorText()));
        continue;
      }
      const int result = FRun.RestoreZipEntry(static_cast<int>(i), name, dest, false, true);
      // A cancelled password prompt ends the file pass. The folder pass below still runs as long
      // as the run is restoring.
      if (!Handle(result, title, result > 0 ? FRun.ResultText(result, name) : std::wstring())) break;
    }
    for (size_t i = 0; i < entries.size() && FRun.Restoring(); ++i) {
      const TPkHeader& header = *entries[i].Header;
      // The name loses its trailing delimiter for messages and the destination, while the check of
      // lying below SubPath is made on the name as listed.
      const std::wstring name = WithoutDelimiter(std::wstring(entries[i].Name));
      if (!header.IsDir || !below(entries[i].Name)) continue;
      const std::wstring title = _(L"Error restoring directory: ") + ArchiveName + L":" + name;
      std::wstring dest;
      if (!ZipFolderDestination(FTarget, name, dest)) {
        Error(title, FileErrorText(ResultCode(sevError, rsInvalidZipFormat, opZip), name,
                                   SafeFormat(_(L"Name refused: \"%s\""), {name})));
        continue;
      }
      // A folder that already existed and was not made by this run is left as it is. One made in
      // the file pass as a parent still gets its entry's time and attributes.
      if (XlDirectoryExists(dest, true) && !FCreated.Contains(dest)) continue;  // the user's folder stays as it is
      if (!FCreated.Force(dest)) {
        Error(title, FileErrorText(ResultCode(sevError, rsCreateDirectory, opZip), dest, LastSysErrorText()));
        continue;
      }
      // A folder entry without a valid date keeps the time it was made at.
      const bool dated = ZipDosTimeIsDate(header.TimeStamp);
      if (!dated) {
        FRun.AddLogLine(L"   => " + name + L": " +
                        _(L"The archive holds no valid date for this folder: it keeps the time of the restore"));
      }
      // The attributes are set only when the time was set or left alone; a failed time counts one
      // error and skips them.
      if (const DWORD error = dated ? XlSetFileDosTime(dest, static_cast<int32_t>(header.TimeStamp), false) : 0) {
        Error(title, FileErrorText(ResultCode(sevError, rsSetTimestamp, opZip), dest, SysErrorText(error)));
      } else if (const DWORD attr = header.Attr & FolderAttributes) {
        if (const DWORD error2 = XlChangeFileAttr(dest, attr, false, false))
          Error(title, FileErrorText(ResultCode(sevError, rsSetAttributes, opZip), dest, SysErrorText(error2)));
      }
    }
  } catch (const EZipError& E) {
    // The archive itself cannot be read: one error of the run.
    Error(_(L"Error restoring file: ") + ArchiveName,
          FileErrorText(E.ZipError, ArchiveName, !E.SysErrorMsg.empty() ? E.SysErrorMsg : E.Message()));
  }
  // The archive is closed after both passes and also after a read error caught above.
  FRun.CloseZip();
}

}  // namespace

// ---- The folders of a run ----

std::wstring TCreatedDirs::Key(const std::wstring& Dir) {
  // Canonical, without a trailing delimiter and upper case, so "c:\Out\" and "C:\OUT" give the
  // same key.
  return UpperCase(WithoutDelimiter(MakeCanonicalPath(Dir, L"")));
}

// Notes the missing folders from Dir upward before creating anything. The walk stops at a folder
// that exists, at a path of three characters or fewer, or at a path without a backslash.
bool TCreatedDirs::Force(const std::wstring& Dir) {
  std::vector<std::wstring> missing;
  for (std::wstring p = WithoutDelimiter(MakeCanonicalPath(Dir, L"")); p.size() > 3 && !XlDirectoryExists(p, true);
       p = ParentDir(p)) {
    missing.push_back(p);
    if (p.find(L'\\') == std::wstring::npos) break;
  }
  const bool made = XlForceDirectories(Dir);
  // The error of the creation is saved because the existence checks that follow may overwrite it.
  // It is restored so callers can still report it through LastSysErrorText.
  const DWORD error = GetLastError();
  for (const std::wstring& p : missing)
    if (XlDirectoryExists(p, true)) FDirs.insert(Key(p));
  SetLastError(error);
  return made;
}

bool TCreatedDirs::Contains(const std::wstring& Dir) const { return FDirs.count(Key(Dir)) != 0; }

// ---- The mode ----

void RestoreDirectory(TRestoreRun& Run, TTextFilter& Filter) {
  IRestorePort& port = Run.Port();
  const TRestoreOptions& options = Run.Options();
  const std::wstring target = Run.Target();
  const std::wstring source = options.Source;
  std::wstring archive = source, subPath;
  // FindZipInPath splits the source into the archive and the folder inside it when the source runs
  // through an archive.
  const bool isZip = FindZipInPath(archive, subPath);
  if (!isZip) {
    // A missing plain folder is checked once more as a zip path, so a path into a missing archive
    // is reported as that file.
    if (!XlDirectoryExists(source, true)) {
      std::wstring split = source, rest;
      if (SplitZipPath(split, rest)) {
        port.ShowError(SafeFormat(_(L"File\r\n\"%s\"\r\nnot found!"), {split}));
      } else {
        port.ShowError(SafeFormat(_(L"Directory \"%s\" not found!"), {source}));
      }
      Run.ClearPassword();
      return;
    }
    // The run would meet its own output and restore it again.
    if (IsSubPath(MakeCanonicalPath(source, L""), MakeCanonicalPath(target, L""))) {
      port.ShowError(
          SafeFormat(_(L"The destination directory must not lie inside the source directory:\r\n\"%s\""), {source}));
      Run.ClearPassword();
      return;
    }
  }
  // The target itself is noted when this run creates it, so it too can be removed at the end if it
  // stays empty.
  TCreatedDirs created;
  if (XlDirectoryExists(target, true)) {
    if (!DirIsEmpty(target) && !port.ConfirmYesNo(_(L"Destination directory not empty - start restore anyway?"), true))
      return;
  } else {
    if (!port.ConfirmYesNo(_(L"Destination directory not found - create?"), true)) return;
    if (!created.Force(target)) {
      port.ShowError(FileErrorText(ResultCode(sevError, rsCreateDirectory), target, LastSysErrorText()));
      return;
    }
  }

  // The run is marked restoring and its error list is emptied only after every check and question
  // has passed.
  Run.SetRestoring(true);
  Run.ErrorList().clear();
  TDirectoryRun run(Run, Filter, created);
  if (isZip) {
    run.RestoreArchiveFolder(archive, subPath);
  } else {
    run.RestoreFolder(source, L"");
  }
  // Empty folders go only when restoring empty subdirectories is off, and then only those in
  // created.
  if (!options.EmptyDirs) DeleteEmptyDirs(Run, target, L"", created);
  ShowRestoreSummary(Run, run.Counts);
}

// Works bottom-up: every subfolder is handled first, so a parent left empty by their removal can
// go as well. The return value tells the caller whether this folder is gone.
bool DeleteEmptyDirs(TRestoreRun& Run, const std::wstring& Base, const std::wstring& SubPath,
                     const TCreatedDirs& Created) {
  const std::wstring path = SubPath.empty() ? WithoutDelimiter(Base) : AddPathDelimiter(Base) + SubPath;
  // A path that is no folder counts as removed, so the folder above it is not held by it.
  if (!XlDirectoryExists(path, false)) return true;
  if (SubPath.empty()) Run.ShowCurrentFile(_(L"Delete empty directories"));
  // A link stays, and so does the folder holding it.
  if (IsJunctionOrLink(path)) return false;
  bool content = false;
  {
    TXlSearchRec sr;
    for (DWORD error = XlFindFirst(AddPathDelimiter(path) + L"*.*", AllEntries, sr); error == 0 && Run.Restoring();
         error = FindNext(sr)) {
      if (!(sr.Attr & FILE_ATTRIBUTE_DIRECTORY)) {
        content = true;
      } else if (IsNotDotDir(sr.Name) &&
                 !DeleteEmptyDirs(Run, Base, SubPath.empty() ? sr.Name : AddPathDelimiter(SubPath) + sr.Name,
                                  Created)) {
        content = true;
      }
    }
  }
  // A stop during the search keeps the folder, as does any folder this run did not create.
  if (content || !Run.Restoring() || !Created.Contains(path)) return false;
  XlChangeFileAttr(path, FILE_ATTRIBUTE_READONLY, true, false);
  // True only when the removal succeeded; a failure keeps the parent as well.
  return XlRemoveEmptyDir(path) == 0;
}
