// Restores a folder through CorvaneRecover's run code, and times it:
//
//   recover_bench [--password P] [--repeat N] [--mode files|dir] [--baseline]
//                 [--bak ignore|exclude|include] [--keep-target]
//                 [--overwrite always|never|older] SOURCEDIR TARGET
//
// Mode files (the default): every file of SOURCEDIR (and of each folder
// below it, one run per folder into the same relative folder of TARGET) is
// selected and restored as the "selected files" mode does it. Mode dir: one
// "whole directory" run over SOURCEDIR (or a folder inside a zip archive,
// "set.zip\docs") with its subfolders, the security
// copies ("bak-#") taken as --bak says (exclude when not given; include
// takes the newest version up to today). Both: gz, gze, single-file zips
// and enc files unpacked, overwrite "Always" (or as --overwrite says), the
// restore log written (TARGET's parent folder + "recover_bench.log"). A
// console stands in for the window; the password prompt is answered with P
// (cancelled without one, and when P was rejected: the console cannot type
// another, so the run ends with that error).
//
// Prints the errors of the run, then the same last line as restore_bench:
// "restored: <files> files, <bytes> bytes, <seconds> s, <MB/s> MB/s" (the
// median of --repeat runs, each into an emptied TARGET; with --keep-target
// into TARGET as it is, so the overwrite rule compares, replaces and keeps
// existing files, and the counts are of all TARGET holds afterwards). With
// --baseline (here and in the zip mode) the bare temporary-file loop of
// tools/BareRestore.h runs after each restore over the files it restored,
// into TARGET.bare, and "bare: ..." and "per file: ours ..., bare loop ...,
// ratio ..." follow (medians of the same run). Exit code 0 only when
// everything was restored.
//
//   recover_bench --mode sched --date YYYY-MM-DD [--drive MASK] [--make-sets]
//                 [--password P] [--repeat N] BASEDIR TARGET
//
// The "files from schedule" mode over the backup sets in BASEDIR: first the
// scan alone against a bare walk of the same tree ("scan: ..." and "walk:
// ..." lines, the median of --repeat each, and their ratio), then the
// restore of the files up to the date through the run code ("restored:"
// line as above). --make-sets first fills an empty BASEDIR with 30 sets
// (2026-01-01 to 2026-01-30) of 3,000 files of 256 bytes in 30 folders,
// each file dated noon of its set's day.
//
//   recover_bench --mode zip [--dirs] [--list-only] [--ends] [--baseline] [--password P] [--repeat N]
//                 [--keep-target] [--overwrite always|never|older] ARCHIVE TARGET
//
// The zip page: ARCHIVE (with --dirs the archive of the root folder of a
// tree with one archive per folder) is listed as the page lists it and its
// folder tree built ("list:" line), beside the reader's ReadDirectory alone
// over the same archives ("read:" line) and a bare read of their central
// directories, each in one block, parsed and its names turned into UTF-16
// ("bare read:" line), with the microseconds per entry and the ratios to the
// bare read; the rows of the folder with the most files are built and
// sorted by each column ("rows:" line); with --ends, the first and the last
// file of a single archive are extracted into TARGET by turns ("ends:"
// line: what finding an entry costs must not grow with its place); then
// everything is selected and restored through the run code ("restored:"
// line as above; not with --list-only). The times are the median of
// --repeat. An archive that cannot be listed ends the run with its error
// (exit code 1). --keep-target and --overwrite as above.
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "apps/recover/RestoreDirectory.h"
#include "apps/recover/RestoreFiles.h"
#include "apps/recover/RestoreRun.h"
#include "apps/recover/RestoreSchedule.h"
#include "apps/recover/RestoreZip.h"
#include "apps/recover/TextFilter.h"
#include "apps/recover/ZipListing.h"
#include "apps/recover/ZipPaths.h"
#include "apps/recover/ZipRows.h"
#include "apps/recover/ZipTree.h"
#include "archive/ZipFormat.h"
#include "archive/ZipRead.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/DateTimeFormat.h"
#include "platform/TextCodec.h"
#include "platform/Threads.h"
#include "tools/BareRestore.h"
#include "tools/BenchClock.h"
#include "ui/PwdDlg.h"

namespace {

// A path argument as a full path, and as a folder with its delimiter.
std::wstring FullPath(const std::wstring& Path) {
  wchar_t full[MAX_PATH * 4];
  return GetFullPathNameW(Path.c_str(), MAX_PATH * 4, full, nullptr) ? full : Path;
}
std::wstring FolderArgument(const std::wstring& Path) {
  std::wstring folder = FullPath(Path);
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  return folder;
}

void Print(const std::wstring& Line) {
  const std::string utf8 = ToUtf8(Line) + "\n";
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

class TConsolePort : public IRestorePort {
public:
  std::string Password;
  bool HasPassword = false;
  bool Failed = false;

  TPasswordAnswer AskPassword(const std::wstring& Prompt, bool, std::string& Answer) override {
    if (!HasPassword) return TPasswordAnswer::Cancel;
    // Asked again before the next file or archive: P was rejected (the
    // prompt says so), and asking on would never end.
    if (FGiven) {
      ShowError(Prompt);
      return TPasswordAnswer::Cancel;
    }
    FGiven = true;
    Answer = Password;
    return TPasswordAnswer::Ok;
  }
  bool ConfirmYesNo(const std::wstring&, bool) override { return true; }
  void ShowError(const std::wstring& Text) override {
    Failed = true;
    Print(L"ERR " + Text);
  }
  void ShowCurrentFile(const std::wstring&) override { FGiven = false; }
  void ScanStatus(const std::wstring&) override { FGiven = false; }
  void ShowCount(const std::wstring&) override {}
  void ShowProgress(int) override {}
  bool ShowSummary(const std::wstring&, bool) override { return false; }
  void ShowErrorSummary(const std::wstring& Text, const std::vector<std::wstring>& Details) override {
    Failed = true;
    Print(L"ERR " + Text);
    for (const std::wstring& line : Details) Print(L"  " + line);
  }
  void ShowRestoreLog() override {}
  void RunStateChanged(TRunState) override {}

private:
  bool FGiven = false;  // P was given for the file or archive under way
};

// The switches that say how a run treats what TARGET already holds.
struct TTargetSwitches {
  bool KeepTarget = false;
  TOverwriteMode Overwrite = omAlways;
};

struct TTotals {
  int Files = 0;
  int64_t Bytes = 0;
};

// The bare loop after a restore: its time is kept, its run for the figures.
class TBareRuns {
public:
  bool Option(const std::wstring& Arg) {
    if (Arg != L"--baseline") return false;
    FOn = true;
    return true;
  }
  void After(const std::wstring& Target) {
    if (!FOn) return;
    const std::wstring bare = Target.substr(0, Target.size() - 1) + L".bare\\";
    DeleteDirTree(bare, false);
    FLast = BareRestoreTree(Target, bare);
    FTimes.push_back(FLast.Seconds);
    if (!FLast.Ok) std::fprintf(stderr, "the bare loop failed\n");
  }
  void Print(int Files, double Ours) const {
    if (FOn) PrintBareRatio(Files, Ours, FLast.Files, FLast.Bytes, Median(FTimes));
  }

private:
  bool FOn = false;
  std::vector<double> FTimes;
  TBareRun FLast;
};

void CountFiles(const std::wstring& Folder, TTotals& Totals) {
  WIN32_FIND_DATAW fd;
  const HANDLE h = FindFirstFileW(PrefixLongPath(Folder + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      CountFiles(Folder + name + L"\\", Totals);
    } else {
      ++Totals.Files;
      Totals.Bytes += FileDataSize(fd);
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
}

// One "selected files" run per folder, all its files selected.
void RestoreTree(TRestoreRun& Run, TRestoreOptions Options, const std::wstring& Source, const std::wstring& Target) {
  std::vector<std::wstring> files, folders;
  WIN32_FIND_DATAW fd;
  const HANDLE h = FindFirstFileW(PrefixLongPath(Source + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) folders.push_back(name);
    } else {
      files.push_back(name);
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  if (!files.empty()) {
    Options.Target = Target;
    Run.Execute(Options, [&] { RestoreSelectedFiles(Run, Source, files); });
  }
  for (const std::wstring& name : folders) RestoreTree(Run, Options, Source + name + L"\\", Target + name + L"\\");
}

// ---- The schedule mode ----

// 30 sets of 3,000 files, each dated noon of its day in January 2026.
bool MakeScheduleSets(const std::wstring& Base) {
  const std::string data(256, 'x');
  for (int day = 1; day <= 30; ++day) {
    SYSTEMTIME st{};
    st.wYear = 2026;
    st.wMonth = 1;
    st.wDay = static_cast<WORD>(day);
    const FILETIME time = LocalDateTimeToFileTime(EncodeSystemTime(st) + 0.5);
    wchar_t set[16];
    swprintf(set, 16, L"2026-01-%02d", day);
    for (int folder = 0; folder < 30; ++folder) {
      const std::wstring dir = Base + set + L"\\d" + std::to_wstring(folder) + L"\\";
      if (!XlForceDirectories(dir)) return false;
      for (int file = 0; file < 100; ++file) {
        const std::wstring name = dir + L"f" + std::to_wstring(file) + L".txt";
        const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        const bool ok = WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
                        written == data.size() && SetFileTime(h, nullptr, nullptr, &time);
        CloseHandle(h);
        if (!ok) return false;
      }
    }
  }
  return true;
}

// The bare walk the scan is measured against: every entry of the tree
// listed with the same search calls, nothing else done.
int BareWalk(const std::wstring& Folder) {
  int files = 0;
  WIN32_FIND_DATAW fd;
  const HANDLE h = FindFirstFileExW(PrefixLongPath(Folder + L"*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                    nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do {
    const std::wstring name = fd.cFileName;
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      files += BareWalk(Folder + name + L"\\");
    } else {
      ++files;
    }
  } while (FindNextFileW(h, &fd));
  FindClose(h);
  return files;
}

// The arguments of every mode: --password, --repeat and the two paths;
// Own takes a mode's own switches (true when it knew Arg, having taken its
// value from argv with I). 0 when everything was understood, 2 after an
// unusable password (said here), 1 for anything else the usage answers.
int ParseArguments(int argc, wchar_t** argv, TConsolePort& Port, int& Repeat, std::vector<std::wstring>& Positional,
                   const std::function<bool(const std::wstring& Arg, int& I)>& Own, TTargetSwitches* Target = nullptr) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (Target && arg == L"--keep-target") {
      Target->KeepTarget = true;
    } else if (Target && arg == L"--overwrite" && i + 1 < argc) {
      const std::wstring mode = argv[++i];
      if (mode == L"always") {
        Target->Overwrite = omAlways;
      } else if (mode == L"never") {
        Target->Overwrite = omNever;
      } else if (mode == L"older") {
        Target->Overwrite = omOlder;
      } else {
        return 1;
      }
    } else if (arg == L"--password" && i + 1 < argc) {
      if (!PasswordToAnsi(argv[++i], Port.Password)) {
        std::fprintf(stderr, "the password cannot be used\n");
        return 2;
      }
      Port.HasPassword = true;
    } else if (arg == L"--repeat" && i + 1 < argc) {
      Repeat = std::max(1, _wtoi(argv[++i]));
    } else if (Own(arg, i)) {
    } else if (arg.rfind(L"--", 0) == 0) {
      return 1;
    } else {
      Positional.push_back(arg);
    }
  }
  return 0;
}

int ScheduleBench(int argc, wchar_t** argv) {
  std::vector<std::wstring> positional;
  TConsolePort port;
  TRestoreOptions options;
  options.GzUnpack = options.ZipUnpack = options.Decrypt = true;
  options.Overwrite = omAlways;
  int repeat = 3;
  bool makeSets = false, dated = false;
  const int parsed = ParseArguments(argc, argv, port, repeat, positional, [&](const std::wstring& arg, int& i) {
    if (arg == L"--mode" && i + 1 < argc) {
      ++i;
    } else if (arg == L"--date" && i + 1 < argc) {
      SYSTEMTIME st{};
      if (swscanf(argv[++i], L"%hu-%hu-%hu", &st.wYear, &st.wMonth, &st.wDay) != 3) return false;
      options.SchedRestoreDate = static_cast<int>(EncodeSystemTime(st));
      dated = options.SchedRestoreDate > 0;
    } else if (arg == L"--drive" && i + 1 < argc) {
      options.SchedDriveId = argv[++i];
    } else if (arg == L"--make-sets") {
      makeSets = true;
    } else {
      return false;
    }
    return true;
  });
  if (parsed == 2) return 2;
  if (parsed != 0 || positional.size() != 2 || !dated) {
    std::fprintf(stderr,
                 "usage: recover_bench --mode sched --date YYYY-MM-DD [--drive MASK] [--make-sets] [--password P] "
                 "[--repeat N] BASEDIR TARGET\n");
    return 2;
  }
  SetMainThread();
  std::wstring base = FolderArgument(positional[0]);
  std::wstring target = FullPath(positional[1]);
  if (makeSets && (!XlForceDirectories(base) || (IsEmptyDir(base) && !MakeScheduleSets(base)))) {
    std::fprintf(stderr, "the backup sets cannot be made\n");
    return 2;
  }
  if (!XlDirectoryExists(base, true)) {
    std::fprintf(stderr, "no such base folder\n");
    return 2;
  }
  options.Source = base;
  options.Target = target;
  TTextFilter filter(true, true);

  // The scan and the walk by turns, after one walk that fills the caches.
  BareWalk(base);
  std::vector<double> scans, walks;
  size_t candidates = 0;
  int files = 0;
  for (int i = 0; i < repeat; ++i) {
    double start = Now();
    files = BareWalk(base);
    walks.push_back(Now() - start);
    start = Now();
    TScheduleScan scan(port, options, filter);
    scan.Execute();
    candidates = scan.Count();
    scans.push_back(Now() - start);
  }
  const double walk = Median(walks), scan = Median(scans);
  std::printf("walk: %d files, %.3f s\n", files, walk);
  std::printf("scan: %zu candidates, %.3f s, %.2f x the walk\n", candidates, scan, walk > 0 ? scan / walk : 0.0);

  const std::wstring parent = target.substr(0, target.find_last_of(L'\\', target.size() - 2) + 1);
  TRestoreRun run(port, parent + L"recover_bench.log");
  DeleteDirTree(target, false);
  const double start = Now();
  RestoreFromSchedule(run, options, filter, false);
  const double seconds = Now() - start;
  TTotals totals;
  CountFiles(AddPathDelimiter(target), totals);
  std::printf("restored: %d files, %lld bytes, %.3f s, %.1f MB/s\n", totals.Files, static_cast<long long>(totals.Bytes),
              seconds, seconds > 0 ? static_cast<double>(totals.Bytes) / seconds / 1e6 : 0.0);
  std::fflush(stdout);
  return port.Failed ? 1 : 0;
}

// ---- The zip page ----

// The reader alone over the archives the listing read: every archive line's
// directory read once.
double ReadArchives(TFileTransferList& List, const std::string& Password, int KeyMode) {
  const double start = Now();
  for (int i = 0; i < List.Count(); ++i) {
    const TFileType type = List.GetFileType(i);
    if (type != ftZipName && !(type == ftEmpty && List.GetFileTransferInfo(i).FSource.ends_with(L".zip"))) continue;
    try {
      TZipRead zip(std::wstring(List.GetFileTransferInfo(i).FSource), Password, KeyMode, 4194304);
      zip.ReadDirectory(nullptr);
    } catch (const Exception&) {
      // The listing reported it.
    }
  }
  return Now() - start;
}

// The floor of a listing: the central directory of each archive the listing
// read, in one read, its records walked and every name turned into UTF-16
// as the reader does; nothing kept but the names. Split archives are left
// out (the reader reads them segment by segment). The entries read.
int64_t BareReadArchives(TFileTransferList& List, double& Seconds) {
  const double start = Now();
  int64_t entries = 0;
  for (int i = 0; i < List.Count(); ++i) {
    const TFileType type = List.GetFileType(i);
    if (type != ftZipName && !(type == ftEmpty && List.GetFileTransferInfo(i).FSource.ends_with(L".zip"))) continue;
    const HANDLE h = CreateFileW(PrefixLongPath(std::wstring(List.GetFileTransferInfo(i).FSource)).c_str(),
                                 GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) continue;
    THandleStream stream(h);
    TZipEndInfo end;
    std::vector<uint8_t> dir;
    DWORD got = 0;
    LARGE_INTEGER at{};
    const bool ok = ReadZipEndInfo(stream, end) == TZipEndStatus::Ok && end.LastSegment == 0 && end.DirSize > 0 &&
                    end.DirSize < 0x7FFFFFFF;
    if (ok) {
      dir.resize(static_cast<size_t>(end.DirSize));
      at.QuadPart = end.DirOffset;
    }
    if (ok && SetFilePointerEx(h, at, nullptr, FILE_BEGIN) &&
        ReadFile(h, dir.data(), static_cast<DWORD>(dir.size()), &got, nullptr) && got == dir.size()) {
      std::vector<std::wstring> names;
      names.reserve(static_cast<size_t>(end.TotalEntries));
      for (size_t p = 0; p + TZipCentralRecord::Size <= dir.size();) {
        const uint8_t* r = dir.data() + p;
        if (ZipBytes::Get32(r) != 0x02014B50) break;
        const uint16_t flag = ZipBytes::Get16(r + 8);
        const size_t nameLength = ZipBytes::Get16(r + 28);
        const size_t rest = nameLength + ZipBytes::Get16(r + 30) + ZipBytes::Get16(r + 32);
        if (p + TZipCentralRecord::Size + rest > dir.size()) break;
        const char* name = reinterpret_cast<const char*>(r + TZipCentralRecord::Size);
        const UINT page = (flag & 0x800) ? CP_UTF8 : CP_OEMCP;
        std::wstring wide(nameLength, L'\0');
        wide.resize(static_cast<size_t>(MultiByteToWideChar(page, 0, name, static_cast<int>(nameLength), wide.data(),
                                                            static_cast<int>(nameLength))));
        names.push_back(std::move(wide));
        p += TZipCentralRecord::Size + rest;
      }
      entries += static_cast<int64_t>(names.size());
    }
    CloseHandle(h);
  }
  Seconds = Now() - start;
  return entries;
}

// The first and the last file of a single archive extracted by turns into
// Target, at least five times each: their median seconds. False when the
// archive cannot be read, has no file, or an entry is not extracted.
bool ExtractEnds(const std::wstring& Archive, const std::string& Password, int KeyMode, const std::wstring& Target,
                 int Repeat, int& Entries, double& First, double& Last) {
  try {
    TZipRead zip(Archive, Password, KeyMode, 4194304);
    zip.SetServeMessages(false);
    zip.ReadDirectory(nullptr);
    const std::vector<TZipListItem>& entries = zip.Directory();
    Entries = static_cast<int>(entries.size());
    int first = 0, last = Entries - 1;
    while (first < Entries && entries[static_cast<size_t>(first)].Header->IsDir) ++first;
    while (last > first && entries[static_cast<size_t>(last)].Header->IsDir) --last;
    if (first >= Entries) return false;
    std::vector<double> firsts, lasts;
    for (int i = 0; i < std::max(Repeat, 5); ++i) {
      for (const int index : {first, last}) {
        const std::wstring dest = Target + (index == first ? L"first.bin" : L"last.bin");
        const double start = Now();
        zip.ExtractToFile(index, dest, false);
        (index == first ? firsts : lasts).push_back(Now() - start);
      }
    }
    First = Median(firsts);
    Last = Median(lasts);
    return true;
  } catch (const Exception& E) {
    Print(L"ERR " + E.Message());
    return false;
  }
}

int ZipBench(int argc, wchar_t** argv) {
  std::vector<std::wstring> positional;
  TConsolePort port;
  int repeat = 1;
  bool dirs = false, listOnly = false, ends = false;
  TBareRuns bare;
  TTargetSwitches switches;
  const int parsed = ParseArguments(
      argc, argv, port, repeat, positional,
      [&](const std::wstring& arg, int& i) {
        if (bare.Option(arg)) return true;
        if (arg == L"--mode" && i + 1 < argc) {
          ++i;
        } else if (arg == L"--dirs") {
          dirs = true;
        } else if (arg == L"--list-only") {
          listOnly = true;
        } else if (arg == L"--ends") {
          ends = true;
        } else {
          return false;
        }
        return true;
      },
      &switches);
  if (parsed == 2) return 2;
  if (parsed != 0 || positional.size() != 2) {
    std::fprintf(stderr,
                 "usage: recover_bench --mode zip [--dirs] [--list-only] [--ends] [--baseline] [--password P] "
                 "[--repeat N] [--keep-target] [--overwrite always|never|older] ARCHIVE TARGET\n");
    return 2;
  }
  SetMainThread();
  const std::wstring archive = FullPath(positional[0]);
  const std::wstring target = FolderArgument(positional[1]);
  if (!XlFileExists(archive, true) || !XlForceDirectories(target)) {
    std::fprintf(stderr, "no such archive, or the target cannot be made\n");
    return 2;
  }

  // Listing and tree, and the reader alone, by turns.
  TFileTransferList list;
  TZipListing listing(port, list);
  TZipTree tree(list);
  std::vector<double> lists, reads, bares;
  int64_t entries = 0;
  for (int i = 0; i < repeat; ++i) {
    double start = Now();
    // A single archive that cannot be read is "listed" after its error box:
    // there is nothing to measure or restore.
    if (listing.OpenZipArchive(archive, dirs) != TZipOpenResult::Listed || (!dirs && port.Failed)) {
      std::fprintf(stderr, "the archive cannot be listed\n");
      return 1;
    }
    tree.Build(listing.EmptyDirs());
    lists.push_back(Now() - start);
    reads.push_back(ReadArchives(list, listing.CryptPwd(), listing.KeyMode()));
    double dirRead = 0;
    entries = BareReadArchives(list, dirRead);
    bares.push_back(dirRead);
  }
  int files = 0;
  for (int i = 0; i < list.Count(); ++i) files += IsFileType(list.GetFileType(i)) ? 1 : 0;
  const double listTime = Median(lists), readTime = Median(reads), bareTime = Median(bares);
  const auto perEntry = [entries](double Seconds) { return entries > 0 ? Seconds * 1e6 / entries : 0.0; };
  const auto ofBare = [bareTime](double Seconds) { return bareTime > 0 ? Seconds / bareTime : 0.0; };
  std::printf("bare read: %lld entries, %.3f s, %.2f us per entry\n", static_cast<long long>(entries), bareTime,
              perEntry(bareTime));
  std::printf("read: %d files, %.3f s, %.2f us per entry, %.2f x the bare read\n", files, readTime, perEntry(readTime),
              ofBare(readTime));
  std::printf("list: %d lines, %d folders, %.3f s, %.2f us per entry, %.2f x the read, %.2f x the bare read\n",
              list.Count(), tree.Count(), listTime, perEntry(listTime), readTime > 0 ? listTime / readTime : 0.0,
              ofBare(listTime));

  // The rows of the folder with the most files, and each column's sort.
  int biggest = 0, most = -1;
  for (int n = 0; n < tree.Count(); ++n) {
    const int data = tree.Node(n).Data;
    if (data <= 0) continue;
    int count = 0;
    for (int k = data; k < list.Count() && !IsDirType(list.GetFileType(k), true); ++k)
      count += IsFileType(list.GetFileType(k)) ? 1 : 0;
    if (count > most) {
      most = count;
      biggest = data;
    }
  }
  TZipRows rows(list);
  double start = Now();
  rows.ShowFolderFiles(biggest);
  std::printf("rows: %d files, shown %.3f s", rows.RowCount(), Now() - start);
  for (const int column : {rcName, rcDate, rcSize}) {
    start = Now();
    rows.ColumnClick(column);
    std::printf(", column %d %.3f s", column, Now() - start);
  }
  std::printf("\n");
  int count = 0;
  double first = 0, last = 0;
  if (ends && !dirs) {
    if (!ExtractEnds(archive, listing.CryptPwd(), listing.KeyMode(), target, repeat, count, first, last)) return 1;
    std::printf("ends: %d entries, first %.2f ms, last %.2f ms, %.2f x the first\n", count, first * 1e3, last * 1e3,
                first > 0 ? last / first : 0.0);
  }
  std::fflush(stdout);
  if (listOnly) return port.Failed ? 1 : 0;

  tree.SelectAllEntries(true);
  const std::wstring parent = target.substr(0, target.find_last_of(L'\\', target.size() - 2) + 1);
  TRestoreRun run(port, parent + L"recover_bench.log");
  TRestoreOptions options;
  options.Overwrite = switches.Overwrite;
  options.Source = archive;
  options.Target = target;
  std::vector<double> times;
  TTotals totals;
  for (int i = 0; i < repeat && (i == 0 || !port.Failed); ++i) {
    if (!switches.KeepTarget) DeleteDirTree(target, false);
    start = Now();
    run.Execute(options,
                [&] { RestoreZipFiles(run, list, listing.EmptyDirs(), listing.CryptPwd(), listing.KeyMode()); });
    times.push_back(Now() - start);
    totals = TTotals();
    CountFiles(target, totals);
    bare.After(target);
  }
  const double median = Median(times);
  std::printf("restored: %d files, %lld bytes, %.3f s, %.1f MB/s\n", totals.Files, static_cast<long long>(totals.Bytes),
              median, median > 0 ? static_cast<double>(totals.Bytes) / median / 1e6 : 0.0);
  bare.Print(totals.Files, median);
  PROCESS_MEMORY_COUNTERS pmc{};
  if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) {
    std::fprintf(stderr, "peak working set: %.1f MiB\n", static_cast<double>(pmc.PeakWorkingSetSize) / 1048576.0);
  }
  std::fflush(stdout);
  return port.Failed ? 1 : 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::wstring(argv[i]) != L"--mode") continue;
    if (std::wstring(argv[i + 1]) == L"sched") return ScheduleBench(argc, argv);
    if (std::wstring(argv[i + 1]) == L"zip") return ZipBench(argc, argv);
  }
  std::vector<std::wstring> positional;
  TConsolePort port;
  int repeat = 1;
  bool dirMode = false;
  int bakMode = 1;
  TBareRuns bare;
  TTargetSwitches switches;
  const int parsed = ParseArguments(
      argc, argv, port, repeat, positional,
      [&](const std::wstring& arg, int& i) {
        if (bare.Option(arg)) return true;
        if (arg == L"--mode" && i + 1 < argc) {
          const std::wstring mode = argv[++i];
          dirMode = mode == L"dir";
          return mode == L"files" || mode == L"dir";
        }
        if (arg == L"--bak" && i + 1 < argc) {
          const std::wstring mode = argv[++i];
          bakMode = mode == L"ignore" ? 0 : mode == L"exclude" ? 1 : mode == L"include" ? 2 : -1;
          return bakMode >= 0;
        }
        return false;
      },
      &switches);
  if (parsed == 2) return 2;
  if (parsed != 0 || positional.size() != 2) {
    std::fprintf(stderr,
                 "usage: recover_bench [--password P] [--repeat N] [--mode files|dir] [--baseline] "
                 "[--bak ignore|exclude|include] [--keep-target] [--overwrite always|never|older] SOURCEDIR TARGET\n");
    return 2;
  }
  SetMainThread();
  std::wstring source = FolderArgument(positional[0]);
  std::wstring target = FolderArgument(positional[1]);
  // The whole-directory mode also takes a folder inside a zip archive
  // ("D:\backup\set.zip\docs"), as the program does.
  if (!XlDirectoryExists(source, true) && !(dirMode && IsInZipArchive(source))) source.clear();
  if (source.empty() || !XlForceDirectories(target)) {
    std::fprintf(stderr, "no such source folder, or the target cannot be made\n");
    return 2;
  }
  const std::wstring parent = target.substr(0, target.find_last_of(L'\\', target.size() - 2) + 1);
  TRestoreRun run(port, parent + L"recover_bench.log");
  TRestoreOptions options;
  options.GzUnpack = options.ZipUnpack = options.Decrypt = true;
  options.Overwrite = switches.Overwrite;
  options.Source = source;
  options.Target = target;
  options.SubDirs = true;
  options.BakMode = bakMode;
  SYSTEMTIME today{};
  GetLocalTime(&today);
  options.BakDate = static_cast<int>(EncodeSystemTime(today));
  TTextFilter filter(true, true);

  std::vector<double> times;
  TTotals totals;
  for (int i = 0; i < repeat && (i == 0 || !port.Failed); ++i) {
    if (!switches.KeepTarget) DeleteDirTree(target, false);
    const double start = Now();
    if (dirMode) {
      run.Execute(options, [&] { RestoreDirectory(run, filter); });
    } else {
      RestoreTree(run, options, source, target);
    }
    times.push_back(Now() - start);
    totals = TTotals();
    CountFiles(target, totals);
    bare.After(target);
  }
  const double median = Median(times);
  std::printf("restored: %d files, %lld bytes, %.3f s, %.1f MB/s\n", totals.Files, static_cast<long long>(totals.Bytes),
              median, median > 0 ? static_cast<double>(totals.Bytes) / median / 1e6 : 0.0);
  bare.Print(totals.Files, median);
  PROCESS_MEMORY_COUNTERS pmc{};
  if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) {
    std::fprintf(stderr, "peak working set: %.1f MiB\n", static_cast<double>(pmc.PeakWorkingSetSize) / 1048576.0);
  }
  std::fflush(stdout);
  return port.Failed ? 1 : 0;
}
