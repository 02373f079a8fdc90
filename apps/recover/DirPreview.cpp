/*
 * Turns a whole-directory source into preview lines without restoring anything. PreviewDirectory
 * checks the source, tells a plain folder from a path into a zip archive, and drives a TDirPreview
 * under the port's status window. PreviewFolder walks a folder recursively and feeds each file to
 * a TFolderSelection, which applies the filter and the security-copy rules; it then emits a folder
 * line followed by the files taken. PreviewZip groups the archive entries by folder. Both methods
 * add to the shared List, Count and Size, and both poll the port for Cancel.
 */
#include "apps/recover/DirPreview.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "apps/recover/ReparsePoints.h"
#include "apps/recover/RestoreRun.h"
#include "apps/recover/ZipPaths.h"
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
#include "platform/Masks.h"

namespace {

// Attribute mask for the find calls, so that hidden, system and folder entries are listed too.
constexpr DWORD AllEntries = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY;

std::wstring WithoutDelimiter(std::wstring Path) {
  if (!Path.empty() && Path.back() == L'\\') Path.pop_back();
  return Path;
}

}  // namespace

// ---- Security copies ----

std::wstring SuffixFixedPart(const std::wstring& Suffix) {
  // "bak-#" gives "bak-". A "%" is searched first, so in "b#%" it wins over the earlier "#" and
  // the result is "b#".
  size_t end = Suffix.find(L'%');
  if (end == std::wstring::npos) end = Suffix.find(L'#');
  return Suffix.substr(0, end);
}

// TextPos positions are 1-based, with 0 meaning not found. Example with "bak-#": in "a.bak-3.txt"
// the marker ".bak-" is at p=2 and the next "." is at q=8, which leaves "a" + ".txt". In
// "a.txt.bak-3" no "." follows, so q becomes the length + 1 and the result is "a.txt".
std::wstring RemoveBakSuffix(const std::wstring& FileName, const std::wstring& Suffix) {
  const std::wstring marker = L"." + SuffixFixedPart(Suffix);
  const int p = TextPos(marker, FileName);
  if (p == 0) return FileName;
  int q = TextPosFrom(L".", FileName, p + static_cast<int>(marker.size()));
  if (q == 0) q = static_cast<int>(FileName.size()) + 1;
  return FileName.substr(0, static_cast<size_t>(p) - 1) + FileName.substr(static_cast<size_t>(q) - 1);
}

// "bak-#" gives "*.bak-*". A pattern without "#" is taken as a mask as it stands.
std::wstring BakCopyMask(const std::wstring& Suffix) {
  const size_t hash = Suffix.find(L'#');
  return hash == std::wstring::npos ? Suffix : L"*." + Suffix.substr(0, hash) + L"*";
}

bool IsBakCopyName(const std::wstring& Name, const std::wstring& Mask) {
  if (Mask.empty()) return false;
  try {
    return MatchesMask(Name, Mask);
  } catch (const EMaskException&) {
    return false;
  }
}

bool IsNewerEntry(const TFileCopyItem& A, const TFileCopyItem& B) { return A.Info.FTimeStamp > B.Info.FTimeStamp; }

void SortByTime(TFileCopyList& List) { std::stable_sort(List.begin(), List.end(), IsNewerEntry); }

// ---- The selection of a folder ----

TFolderSelection::TFolderSelection(const TRestoreOptions& Options, TTextFilter& Filter)
    : FOptions(Options), FFilter(Filter), FMask(BakCopyMask(Options.BakSuffix)), FLimit(Options.BakDate + 1.0) {}

bool TFolderSelection::Consider(const std::wstring& FileName, TDateTime Time, int64_t Size) {
  // A gz or gze file wins over zip, because zip is only tested when gz is false. Encryption comes
  // from gze for gz files and from the Decrypt option for plain files, never for zip.
  const bool gz = FOptions.GzUnpack && (IsGzFile(FileName) || IsGzeFile(FileName));
  const bool zip = !gz && FOptions.ZipUnpack && IsZipFile(FileName);
  const bool encrypted = gz ? IsGzeFile(FileName) : !zip && FOptions.Decrypt && IsEncFile(FileName);
  std::wstring name = RestoredName(FileName, FOptions);
  // The filter judges the restored name; returning false here means the file does not even count
  // as found.
  if (!FFilter.MatchesFilter(name)) return false;
  TFileCopyInfo info(FileName, Time, gz || zip, zip, encrypted);
  info.FSize = Size;
  // In BakMode 1 a security copy is dropped, yet it still reports true and so counts as found.
  if (FOptions.BakMode == 1 && IsBakCopyName(name, FMask)) return true;
  if (FOptions.BakMode == 2) {
    // FLimit is the day after BakDate, so files from BakDate and earlier pass; later ones are
    // dropped but still counted as found.
    if (Time >= FLimit) return true;
    if (IsBakCopyName(name, FMask)) name = RemoveBakSuffix(name, FOptions.BakSuffix);
    // The original and its copies collapse to one plain name, keyed in upper case. Example: a.txt
    // at 10:00 and a.bak-3.txt at 12:00 both key "A.TXT". The later one replaces only the Info of
    // the earlier entry, so the entry keeps the list position of the first one found.
    const auto [it, added] = FIndex.emplace(UpperCase(name), FItems.size());
    if (!added) {
      TFileCopyInfo& known = FItems[it->second].Info;
      if (Time > known.FTimeStamp) known = std::move(info);
      return true;
    }
  }
  FItems.push_back({std::move(name), std::move(info)});
  return true;
}

// ---- The preview ----

TDirPreview::TDirPreview(IRestorePort& Port, const TRestoreOptions& Options, TTextFilter& Filter)
    : FPort(Port), FOptions(Options), FFilter(Filter) {}

bool TDirPreview::CheckCancel() {
  // The flag latches: once Cancel is seen, the port is not asked again.
  if (!Cancelled && FPort.ScanCancelled()) Cancelled = true;
  return Cancelled;
}

void TDirPreview::PreviewFolder(const std::wstring& Root, const std::wstring& SubDir) {
  const std::wstring folder = AddPathDelimiter(AddPathDelimiter(Root) + SubDir);
  if (Cancelled) return;
  FPort.ScanStatus(folder);
  FPort.ScanInfo(_(L"Found: ") + SafeFormat(_(L"%u files"), {Count}));
  // The folder line is pushed before its files, and its Count is raised later through this index;
  // an index stays valid while the vector grows, a reference would not.
  const size_t folderLine = List.size();
  List.push_back({L"*.\\" + SubDir, 0});

  TFolderSelection selection(FOptions, FFilter);
  std::vector<std::wstring> subfolders;
  TXlSearchRec sr;
  for (DWORD error = XlFindFirst(folder + L"*.*", AllEntries, sr); error == 0; error = FindNext(sr)) {
    if (sr.Attr & FILE_ATTRIBUTE_DIRECTORY) {
      // As the restore: the source the user chose is taken as it is, below
      // it junctions and links are not followed.
      if (IsNotDotDir(sr.Name) && !IsJunctionOrLink(folder + sr.Name, sr.Attr)) subfolders.push_back(sr.Name);
    } else {
      // The return value is not needed here: Count below counts only the files taken, not every
      // file found.
      selection.Consider(sr.Name, sr.TimeStamp(), sr.Size);
    }
    if (CheckCancel()) return;
  }
  FindClose(sr);

  TFileCopyList items = selection.Items();
  // Items() is const, so the sort works on this copy.
  if (FOptions.BakMode == 2) SortByTime(items);
  for (const TFileCopyItem& item : items) {
    List.push_back({L" " + item.Name + L"|" + DisplayDateTime(item.Info.FTimeStamp, dtpDateTimeSeconds) + L"|" +
                        SizeText(item.Info.FSize, false),
                    0});
    ++Count;
    ++List[folderLine].Count;
    Size += item.Info.FSize;
  }
  // Subfolders are walked only after this folder's files are listed, so each folder's lines stay
  // together. SubDir grows relative to Root, for example "a" and then "a\b".
  if (!FOptions.SubDirs) return;
  for (const std::wstring& name : subfolders) {
    if (CheckCancel()) return;
    PreviewFolder(Root, SubDir.empty() ? name : AddPathDelimiter(SubDir) + name);
  }
}

void TDirPreview::PreviewZip(const std::wstring& ZipName, const std::wstring& SubPath) {
  TZipRead zip(ZipName, std::string(), 0, 0x80000);
  zip.ReadDirectory(nullptr);
  FPort.ScanStatus(ZipName);
  // An archive need not keep a folder's files right after its folder entry
  // (Info-ZIP stores the files of the top folder after the subfolders, and
  // an archive may have no folder entries at all), so each file is put
  // under the line of its own folder: the folders in the order of their
  // entries, a folder without an entry where its first file stands, and
  // the files of the top folder before the first folder line.
  struct TGroup {
    TPreviewLine Folder;
    std::vector<TPreviewLine> Files;
  };
  std::vector<TGroup> groups(1);  // the first: the top folder's files, without a line
  std::unordered_map<std::wstring, size_t> byFolder;
  const auto group = [&](const std::wstring& Folder) -> TGroup& {
    // Upper-case keys let "Docs" and "docs" share one group. A new group's index is its position
    // before the push, and the reference is taken after the push, so growth cannot leave it
    // dangling.
    const auto [it, added] = byFolder.try_emplace(UpperCase(Folder), groups.size());
    if (added) groups.push_back({{L"*.\\" + Folder, 0}, {}});
    return groups[it->second];
  };
  for (const TZipListItem& entry : zip.Directory()) {
    if (CheckCancel()) return;
    const TPkHeader& header = *entry.Header;
    if (header.IsDir) {
      // A folder entry creates its group even when none of its files pass the filter.
      group(WithoutDelimiter(std::wstring(entry.Name)));
      continue;
    }
    const std::wstring name = ExtractFileName(entry.Name);
    if (!FFilter.MatchesFilter(name) || !InArchiveFolder(entry.Name, SubPath)) continue;
    const std::wstring folder = WithoutDelimiter(ExtractFilePath(entry.Name));
    TGroup& files = folder.empty() ? groups[0] : group(folder);
    files.Files.push_back(
        {L" " + name + L"|" +
             DisplayDateTime(DosTimeToDateTime(static_cast<int32_t>(header.TimeStamp)), dtpDateTimeSeconds) + L"|" +
             SizeText(header.USize, false),
         0});
    ++Count;
    Size += header.USize;
    // Files of the top folder have no folder line to count on.
    if (!folder.empty()) ++files.Folder.Count;
    FPort.ScanInfo(_(L"Found: ") + SafeFormat(_(L"%u files"), {Count}));
  }
  for (size_t i = 0; i < groups.size(); ++i) {
    // Group 0 is written without its placeholder line, so the top folder's files lead; the other
    // groups follow in the order they were first seen.
    if (i > 0) List.push_back(std::move(groups[i].Folder));
    List.insert(List.end(), std::make_move_iterator(groups[i].Files.begin()),
                std::make_move_iterator(groups[i].Files.end()));
  }
}

void PreviewDirectory(IRestorePort& Port, const TRestoreOptions& Options, TTextFilter& Filter) {
  const std::wstring source = Options.Source;
  std::wstring archive = source, subPath;
  // On success FindZipInPath leaves the archive file in archive and the path inside it in subPath.
  const bool isZip = FindZipInPath(archive, subPath);
  if (!isZip && !XlDirectoryExists(source, true)) {
    std::wstring split = source, rest;
    // SplitZipPath only chooses the wording of the error: when it splits the source, the part left
    // in split is reported as a missing file.
    if (SplitZipPath(split, rest)) {
      Port.ShowError(SafeFormat(_(L"File\r\n\"%s\"\r\nnot found!"), {split}));
    } else {
      Port.ShowError(SafeFormat(_(L"Directory \"%s\" not found!"), {source}));
    }
    return;
  }
  TDirPreview preview(Port, Options, Filter);
  Port.ShowScanStatus(_(L"Scanning directories"));
  std::wstring failure;
  try {
    if (isZip) {
      preview.PreviewZip(archive, subPath);
    } else {
      preview.PreviewFolder(source, L"");
    }
  } catch (const EZipError& E) {
    failure = FileErrorText(E.ZipError, archive, !E.SysErrorMsg.empty() ? E.SysErrorMsg : E.Message());
  }
  Port.CloseScanStatus();
  if (!failure.empty()) {
    Port.ShowError(failure);
    return;
  }
  // A cancelled scan discards the partial list and shows nothing.
  if (preview.Cancelled) return;
  std::wstring hint = FormatCount(_(L"No files"), _(L"1 file totaling %s"), _(L"%u files totaling %s"), preview.Count,
                                  SizeText(preview.Size, false), true);
  if (Options.BakMode == 2) {
    // Mode 2 dropped files newer than BakDate, so the hint adds "≤ date".
    hint += L" (" + std::wstring(L"\u2264") + L" " + DisplayDateTime(Options.BakDate, dtpDate) + L")";
  }
  Port.ShowPreview(_(L"Files selected for restore"), source, hint, Options.EmptyDirs ? 0u : poNotEmpty, preview.List);
}
