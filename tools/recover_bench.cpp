// Restores a folder through CorvaneRecover's run code, and times it:
//
//   recover_bench [--password P] [--repeat N] [--mode files|dir]
//                 [--bak ignore|exclude|include] SOURCEDIR TARGET
//
// Mode files (the default): every file of SOURCEDIR (and of each folder
// below it, one run per folder into the same relative folder of TARGET) is
// selected and restored as the "selected files" mode does it. Mode dir: one
// "whole directory" run over SOURCEDIR with its subfolders, the security
// copies ("bak-#") taken as --bak says (exclude when not given; include
// takes the newest version up to today). Both: gz, gze, single-file zips
// and enc files unpacked, overwrite "Always", the restore log written
// (TARGET's parent folder + "recover_bench.log"). A console stands in for
// the window; the password prompt is answered with P (cancelled without one).
//
// Prints the errors of the run, then the same last line as restore_bench:
// "restored: <files> files, <bytes> bytes, <seconds> s, <MB/s> MB/s" (the
// median of --repeat runs, each into an emptied TARGET). Exit code 0 only
// when everything was restored.
#include <windows.h>
// After windows.h, whose types it uses.
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/recover/RestoreDirectory.h"
#include "apps/recover/RestoreFiles.h"
#include "apps/recover/RestoreRun.h"
#include "archive/FileUtils.h"
#include "foundation/XlFileUtils.h"
#include "platform/TextCodec.h"
#include "platform/Threads.h"
#include "tools/BenchClock.h"
#include "ui/PwdDlg.h"

namespace {

void Print(const std::wstring& Line) {
  const std::string utf8 = ToUtf8(Line) + "\n";
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

class TConsolePort : public IRestorePort {
public:
  std::string Password;
  bool HasPassword = false;
  bool Failed = false;

  TPasswordAnswer AskPassword(const std::wstring&, bool, std::string& Answer) override {
    if (!HasPassword) return TPasswordAnswer::Cancel;
    Answer = Password;
    return TPasswordAnswer::Ok;
  }
  bool ConfirmYesNo(const std::wstring&, bool) override { return true; }
  void ShowError(const std::wstring& Text) override {
    Failed = true;
    Print(L"ERR " + Text);
  }
  void ShowCurrentFile(const std::wstring&) override {}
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
};

struct TTotals {
  int Files = 0;
  int64_t Bytes = 0;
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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::wstring> positional;
  TConsolePort port;
  int repeat = 1;
  bool dirMode = false;
  int bakMode = 1;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--password" && i + 1 < argc) {
      if (!PasswordToAnsi(argv[++i], port.Password)) {
        std::fprintf(stderr, "the password cannot be used\n");
        return 2;
      }
      port.HasPassword = true;
    } else if (arg == L"--repeat" && i + 1 < argc) {
      repeat = std::max(1, _wtoi(argv[++i]));
    } else if (arg == L"--mode" && i + 1 < argc) {
      const std::wstring mode = argv[++i];
      if (mode != L"files" && mode != L"dir") {
        positional.clear();
        break;
      }
      dirMode = mode == L"dir";
    } else if (arg == L"--bak" && i + 1 < argc) {
      const std::wstring mode = argv[++i];
      bakMode = mode == L"ignore" ? 0 : mode == L"exclude" ? 1 : mode == L"include" ? 2 : -1;
      if (bakMode < 0) {
        positional.clear();
        break;
      }
    } else if (arg.rfind(L"--", 0) == 0) {
      positional.clear();
      break;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) {
    std::fprintf(stderr,
                 "usage: recover_bench [--password P] [--repeat N] [--mode files|dir] "
                 "[--bak ignore|exclude|include] SOURCEDIR TARGET\n");
    return 2;
  }
  SetMainThread();
  wchar_t full[MAX_PATH * 4];
  std::wstring source = GetFullPathNameW(positional[0].c_str(), MAX_PATH * 4, full, nullptr) ? full : positional[0];
  std::wstring target = GetFullPathNameW(positional[1].c_str(), MAX_PATH * 4, full, nullptr) ? full : positional[1];
  if (source.back() != L'\\') source += L'\\';
  if (target.back() != L'\\') target += L'\\';
  if (!XlDirectoryExists(source, true) || !XlForceDirectories(target)) {
    std::fprintf(stderr, "no such source folder, or the target cannot be made\n");
    return 2;
  }
  const std::wstring parent = target.substr(0, target.find_last_of(L'\\', target.size() - 2) + 1);
  TRestoreRun run(port, parent + L"recover_bench.log");
  TRestoreOptions options;
  options.GzUnpack = options.ZipUnpack = options.Decrypt = true;
  options.Overwrite = omAlways;
  options.DirSource = source;
  options.Target = target;
  options.SubDirs = true;
  options.BakMode = bakMode;
  SYSTEMTIME today{};
  GetLocalTime(&today);
  options.BakDate = static_cast<int>(EncodeSystemTime(today));
  TTextFilter filter(true, true);

  std::vector<double> times;
  TTotals totals;
  for (int i = 0; i < repeat && !port.Failed; ++i) {
    DeleteDirTree(target, false);
    const double start = Now();
    if (dirMode) {
      run.Execute(options, [&] { RestoreDirectory(run, filter); });
    } else {
      RestoreTree(run, options, source, target);
    }
    times.push_back(Now() - start);
    totals = TTotals();
    CountFiles(target, totals);
  }
  std::sort(times.begin(), times.end());
  const double median =
      times.size() % 2 ? times[times.size() / 2] : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
  std::printf("restored: %d files, %lld bytes, %.3f s, %.1f MB/s\n", totals.Files, static_cast<long long>(totals.Bytes),
              median, median > 0 ? static_cast<double>(totals.Bytes) / median / 1e6 : 0.0);
  PROCESS_MEMORY_COUNTERS pmc{};
  if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) {
    std::fprintf(stderr, "peak working set: %.1f MiB\n", static_cast<double>(pmc.PeakWorkingSetSize) / 1048576.0);
  }
  std::fflush(stdout);
  return port.Failed ? 1 : 0;
}
