// The mutation fuzzer of the parsers that read a user's or an attacker's
// bytes:
//
//   fuzz TARGET[,TARGET...]|all [--seconds N] [--seed S] [--corpus DIR] [--crashes DIR] [--clock-limit S] [--disk]
//   fuzz TARGET --replay FILE [--clock-limit S] [--disk]
//
// Each target runs its seed corpus (DIR\<target>, by default the one in the
// source tree), then mutated inputs, in this process, for N seconds (60 by
// default) from seed S (1 by default): the same seed gives the same
// inputs. An input that crashes, takes more than 2 s of processor time
// (or, for one that waits for nothing, S s on the clock: 60 by default),
// raises an exception that is not one of ours, leaves a file outside the
// target's run folder or (in memory) a file handle open is saved in the
// crashes folder (.\fuzz-crashes by default) as <kind>-<hash>, and the
// fuzzer ends with exit code 1; --replay runs one saved input. Exit code
// 0: no fault; 2: wrong arguments.
//
// The targets' files live in memory (MemFileSystem, reached through
// FileRouting), unless --disk puts them in the temporary folder; both give
// the same inputs and take the same code paths.
//
// Every run prints its inputs per second and a digest of the inputs so far
// at fixed counts, by which two runs of one seed can be compared.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/TextCodec.h"
#include "platform/Threads.h"
#include "tools/fuzz/FileRouting.h"
#include "tools/fuzz/MemFileSystem.h"
#include "tools/fuzz/Mutator.h"
#include "tools/fuzz/Targets.h"

namespace {

// A hang is told by the processor time the input took, not by the clock: on
// a busy machine an input may wait long for a processor. One that waits for
// nothing and takes none is caught by the clock's far larger bound, which
// --clock-limit sets (the fuzzer's own test lowers it to see it work); set
// before the watchdog starts.
constexpr ULONGLONG HangCpuMilliseconds = 2000;
ULONGLONG HangWallMilliseconds = 60000;
constexpr DWORD FaultExitCode = 1;
// What the memory folder may hold: far beyond any seed, so only a runaway
// output meets it, as a full disk.
constexpr uint64_t MemoryBudget = uint64_t{256} << 20;

// --- what the fault handlers need, prepared before the first input: they
// run when the heap or a lock may be broken, so they allocate nothing.

wchar_t CrashFolder[1024];
wchar_t TempFolder[1024];  // the fuzzer's own, removed at the end
wchar_t TargetName[64];
std::atomic<const uint8_t*> CurrentData{nullptr};
std::atomic<size_t> CurrentSize{0};
std::atomic<ULONGLONG> CurrentStart{0};  // 0: no input running
std::atomic<uint64_t> CurrentNumber{0};
std::atomic<bool> Reporting{false};
HANDLE MainThread = nullptr;

// In pieces that surely fit the buffer (a piece may split a surrogate pair).
void Write(HANDLE H, const wchar_t* Text) {
  for (size_t left = wcslen(Text); left > 0;) {
    char buf[2048];
    const size_t piece = std::min<size_t>(left, 600);
    const int n = WideCharToMultiByte(CP_UTF8, 0, Text, static_cast<int>(piece), buf, sizeof buf, nullptr, nullptr);
    DWORD done = 0;
    if (n > 0) WriteFile(H, buf, static_cast<DWORD>(n), &done, nullptr);
    Text += piece;
    left -= piece;
  }
}
void Out(const wchar_t* Text) { Write(GetStdHandle(STD_OUTPUT_HANDLE), Text); }

void Append(wchar_t* Buffer, size_t Size, const wchar_t* Text) { wcsncat_s(Buffer, Size, Text, _TRUNCATE); }

// Removes what is below Folder ("\\?\..." with a trailing backslash), and
// Folder itself when asked; read-only files too.
void RemoveTree(const wchar_t* Folder, bool RemoveTop) {
  wchar_t pattern[2048];
  swprintf(pattern, 2048, L"%ls*", Folder);
  WIN32_FIND_DATAW fd;
  const HANDLE find = FindFirstFileW(pattern, &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (wcscmp(fd.cFileName, L".") == 0 || wcscmp(fd.cFileName, L"..") == 0) continue;
      // Deeper than this a path no longer fits the buffers; the user's
      // temporary folder then keeps it, as Windows' cleanup will take it.
      wchar_t path[2048];
      if (swprintf(path, 2048, L"%ls%ls", Folder, fd.cFileName) < 0) continue;
      if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !(fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        Append(path, 2048, L"\\");
        RemoveTree(path, true);
      } else {
        SetFileAttributesW(path, FILE_ATTRIBUTE_NORMAL);
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveDirectoryW(path);
        } else {
          DeleteFileW(path);
        }
      }
    } while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  if (RemoveTop) {
    SetFileAttributesW(Folder, FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryW(Folder);
  }
}

// Saves the running input as <kind>-<hash> in the crashes folder, says so
// and ends the process: the first fault ends the run.
[[noreturn]] void Fault(const wchar_t* Kind, const wchar_t* Detail) {
  // The report itself is written to the disk.
  FileRouting::Watch(false);
  if (Reporting.exchange(true)) {
    // Another thread is reporting already.
    for (;;) Sleep(INFINITE);
  }
  const uint8_t* data = CurrentData.load();
  const size_t size = data ? CurrentSize.load() : 0;
  wchar_t name[1200];
  const uint64_t hash = FuzzHash(data, size);
  swprintf(name, 1200, L"%ls%ls-%016llx", CrashFolder, Kind, static_cast<unsigned long long>(hash));
  CreateDirectoryW(CrashFolder, nullptr);
  const HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  bool saved = false;
  if (file != INVALID_HANDLE_VALUE) {
    DWORD done = 0;
    saved = WriteFile(file, data, static_cast<DWORD>(size), &done, nullptr) && done == size;
    CloseHandle(file);
  }
  wchar_t line[2048];
  swprintf(line, 2048, L"\n%ls: %.300ls in %ls, input #%llu (%llu bytes)%ls%ls\n", Kind, Detail, TargetName,
           static_cast<unsigned long long>(CurrentNumber.load()), static_cast<unsigned long long>(size),
           saved ? L", saved as " : L", could not be saved", saved ? name : L"");
  Out(line);
  if (TempFolder[0]) RemoveTree(TempFolder, true);
  TerminateProcess(GetCurrentProcess(), FaultExitCode);
  for (;;) Sleep(INFINITE);
}

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* Info) {
  wchar_t detail[128];
  const EXCEPTION_RECORD& r = *Info->ExceptionRecord;
  if (r.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r.NumberParameters >= 2) {
    swprintf(detail, 128, L"access violation (%ls 0x%llx)", r.ExceptionInformation[0] == 1 ? L"writing" : L"reading",
             static_cast<unsigned long long>(r.ExceptionInformation[1]));
  } else {
    swprintf(detail, 128, L"exception 0x%08lx at 0x%p", r.ExceptionCode, r.ExceptionAddress);
  }
  Fault(L"crash", detail);
}

void OnTerminate() { Fault(L"crash", L"std::terminate"); }
void OnAbort(int) { Fault(L"crash", L"abort"); }
void OnInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {
  Fault(L"crash", L"invalid parameter to the C runtime");
}
void OnPureCall() { Fault(L"crash", L"pure virtual call"); }

// The processor time Thread has taken, user and kernel, in milliseconds.
ULONGLONG CpuMilliseconds(HANDLE Thread) {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(Thread, &created, &exited, &kernel, &user)) return 0;
  const auto value = [](const FILETIME& T) { return (ULONGLONG{T.dwHighDateTime} << 32) | T.dwLowDateTime; };
  return (value(kernel) + value(user)) / 10000;
}

// The input the watchdog saw running last, and the main thread's processor
// time when it first saw it. Under Wine reading a thread's times is a call to
// the wineserver, longer than a fast parser takes for a whole input, so the
// watchdog reads them, off the inputs' path; what an input takes before the
// watchdog's first look at it (a tenth of a second at most) goes uncounted.
struct TSeenInput {
  uint64_t Number = 0;
  ULONGLONG CpuStart = 0;
};

// Whether the input now running has taken too long; its times in Detail.
bool InputHangs(TSeenInput& Seen, wchar_t (&Detail)[96]) {
  // The number first: an input's number is counted before its start is set.
  const uint64_t number = CurrentNumber.load();
  const ULONGLONG start = CurrentStart.load();
  if (start == 0) return false;
  const ULONGLONG cpuNow = CpuMilliseconds(MainThread);
  if (number != Seen.Number) Seen = {number, cpuNow};
  const ULONGLONG cpu = cpuNow > Seen.CpuStart ? cpuNow - Seen.CpuStart : 0, wall = GetTickCount64() - start;
  if (cpu <= HangCpuMilliseconds && wall <= HangWallMilliseconds) return false;
  swprintf(Detail, 96, L"still running after %llu ms, %llu ms of processor time", static_cast<unsigned long long>(wall),
           static_cast<unsigned long long>(cpu));
  return true;
}

DWORD WINAPI Watchdog(void*) {
  wchar_t detail[96];
  TSeenInput seen;
  for (;;) {
    Sleep(100);
    if (!InputHangs(seen, detail)) continue;
    // Hold the input still and look again: it may have ended meanwhile.
    SuspendThread(MainThread);
    if (InputHangs(seen, detail)) Fault(L"hang", detail);
    ResumeThread(MainThread);
  }
}

void InstallHandlers() {
  ULONG guarantee = 64 * 1024;  // room for the report after a stack overflow
  SetThreadStackGuarantee(&guarantee);
  SetUnhandledExceptionFilter(CrashFilter);
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  std::set_terminate(OnTerminate);
  std::signal(SIGABRT, OnAbort);
  _set_invalid_parameter_handler(OnInvalidParameter);
  _set_purecall_handler(OnPureCall);
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &MainThread, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  CloseHandle(CreateThread(nullptr, 64 * 1024, Watchdog, nullptr, 0, nullptr));
}

}  // namespace

namespace {

// --- the folders

// Plain paths, as a user's folders come to the code under test.
struct TFolders {
  std::wstring Base;  // <temp>\corvane-fuzz-<pid>\ (TempFolder)
  std::wstring Run;   // Base a\b\c\run\: a ".." or three of an escaping name stay inside Base
  std::wstring Temp;  // Base tmp\: the process's temporary folder
};

// What the cleanup deletes may lie deeper than MAX_PATH.
std::wstring Long(const std::wstring& Path) { return L"\\\\?\\" + Path; }

TMemFileSystem* MemoryFiles = nullptr;  // unless --disk

std::wstring BaseFolder() {
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  return std::wstring(temp) + L"corvane-fuzz-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
}

void OnEscape(const wchar_t* Path) {
  Fault(L"escape", (std::wstring(L"a change outside the run folder: ") + Path).c_str());
}

TFolders MakeFolders() {
  TFolders f;
  f.Base = BaseFolder();
  std::wstring path = f.Base;
  CreateDirectoryW(path.c_str(), nullptr);
  for (const wchar_t* part : {L"a\\", L"b\\", L"c\\", L"run\\"}) {
    path += part;
    CreateDirectoryW(path.c_str(), nullptr);
  }
  f.Run = path;
  f.Temp = f.Base + L"tmp\\";
  CreateDirectoryW(f.Temp.c_str(), nullptr);
  // Workers that keep temporary files put them here, where they are checked.
  SetEnvironmentVariableW(L"TMP", f.Temp.c_str());
  SetEnvironmentVariableW(L"TEMP", f.Temp.c_str());
  // In memory nothing is left on the disk for the fault handlers to remove.
  if (!FileRouting::Routing()) wcsncpy_s(TempFolder, Long(f.Base).c_str(), _TRUNCATE);
  return f;
}

std::vector<std::wstring> Children(const std::wstring& Folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  const HANDLE find = FindFirstFileW((Folder + L"*").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if (wcscmp(fd.cFileName, L".") != 0 && wcscmp(fd.cFileName, L"..") != 0) names.push_back(fd.cFileName);
  } while (FindNextFileW(find, &fd));
  FindClose(find);
  return names;
}

// Nothing but the folder chain to the run folder, and an empty temporary
// folder: anything else was written outside the run folder, or left behind.
// In memory, from the file system's own list.
void CheckMemoryFolders(const TFolders& F) {
  const std::wstring run = TMemFileSystem::KeyOf(F.Run) + L"\\", temp = TMemFileSystem::KeyOf(F.Temp);
  std::vector<std::wstring> allowed = {temp};
  for (std::wstring path = F.Base; const wchar_t* part : {L"a\\", L"b\\", L"c\\", L"run\\"}) {
    path += part;
    allowed.push_back(TMemFileSystem::KeyOf(path));
  }
  for (const std::wstring& key : MemoryFiles->KeysBelow(F.Base)) {
    if (key.compare(0, run.size(), run) == 0 || std::find(allowed.begin(), allowed.end(), key) != allowed.end())
      continue;
    if (key.compare(0, temp.size() + 1, temp + L"\\") == 0)
      Fault(L"escape", (L"a file left in the temporary folder: " + key).c_str());
    Fault(L"escape", (L"a file outside the run folder: " + key).c_str());
  }
}

void CheckFolders(const TFolders& F) {
  if (MemoryFiles) return CheckMemoryFolders(F);
  std::wstring path = F.Base;
  const wchar_t* const chain[] = {L"a", L"b", L"c", L"run"};
  for (size_t level = 0; level < 4; ++level) {
    for (const std::wstring& name : Children(path)) {
      if (name == chain[level] || (level == 0 && name == L"tmp")) continue;
      Fault(L"escape", (L"a file outside the run folder: " + path + name).c_str());
    }
    path += std::wstring(chain[level]) + L"\\";
  }
  for (const std::wstring& name : Children(F.Temp))
    Fault(L"escape", (L"a file left in the temporary folder: " + name).c_str());
}

// --- inputs

std::vector<uint8_t> ReadFileBytes(const std::wstring& Name, bool& Ok) {
  std::vector<uint8_t> bytes;
  Ok = false;
  const HANDLE h = CreateFileW(Name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(h, &size) && size.QuadPart < (1 << 30)) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD done = 0;
    Ok = bytes.empty() ||
         (ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) && done == bytes.size());
  }
  CloseHandle(h);
  return bytes;
}

std::vector<TBytes> LoadCorpus(const std::wstring& Folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  const HANDLE find = FindFirstFileW((Folder + L"*").c_str(), &fd);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
  }
  // The order of the files decides the sequence, so it must not depend on
  // the file system.
  std::sort(names.begin(), names.end());
  std::vector<TBytes> corpus;
  for (const std::wstring& name : names) {
    bool ok = false;
    TBytes bytes = ReadFileBytes(Folder + name, ok);
    if (ok) corpus.push_back(std::move(bytes));
  }
  return corpus;
}

// One input through the target: faults end the process; our own exceptions
// are a target's ordinary way of refusing an input.
void RunOne(const TFuzzTarget& Target, const TBytes& Input, const TFolders& Folders) {
  // A block of its own that ends at the guard page, whatever the input's length.
  const std::vector<uint8_t> data(Input);
  CurrentData = data.data();
  CurrentSize = data.size();
  CurrentNumber.fetch_add(1);
  CurrentStart = std::max<ULONGLONG>(GetTickCount64(), 1);
  FileRouting::Watch(Target.UsesFiles);
  try {
    Target.Run(data.data(), data.size(), Folders.Run);
  } catch (const Exception&) {
  } catch (const std::exception& E) {
    Fault(L"exception", FromUtf8(E.what()).c_str());
  } catch (...) {
    Fault(L"exception", L"not derived from std::exception");
  }
  FileRouting::Watch(false);
  CurrentStart = 0;
  // On Windows a handle left open keeps the file locked until the program ends.
  if (MemoryFiles && MemoryFiles->OpenCount() != 0) Fault(L"leak", L"a file handle left open");
  if (Target.UsesFiles) {
    CheckFolders(Folders);
    if (MemoryFiles) {
      MemoryFiles->RemoveBelow(Folders.Run);
    } else {
      RemoveTree(Long(Folders.Run).c_str(), false);
    }
  }
  CurrentData = nullptr;
}

struct TOptions {
  std::vector<const TFuzzTarget*> Targets;
  double Seconds = 60;
  uint64_t Seed = 1;
  std::wstring Corpus;
  std::wstring Crashes = L"fuzz-crashes";
  std::wstring Replay;
  double ClockLimit = 60;  // seconds
  bool Disk = false;
};

std::wstring WithSlash(std::wstring Folder) {
  std::replace(Folder.begin(), Folder.end(), L'/', L'\\');
  if (!Folder.empty() && Folder.back() != L'\\') Folder += L'\\';
  return Folder;
}

// A full path, so that the fault handlers find the folder whatever the
// current folder is by then.
std::wstring FullPath(const std::wstring& Path) {
  wchar_t full[1024];
  const DWORD n = GetFullPathNameW(Path.c_str(), 1024, full, nullptr);
  return n > 0 && n < 1024 ? std::wstring(full, n) : Path;
}

bool ParseArgs(int argc, wchar_t** argv, TOptions& Options) {
  if (argc < 2) return false;
  const std::wstring names = argv[1];
  for (size_t start = 0; start <= names.size();) {
    const size_t comma = std::min(names.find(L',', start), names.size());
    const std::wstring name = names.substr(start, comma - start);
    bool found = false;
    for (const TFuzzTarget& t : FuzzTargets()) {
      if (name == L"all" || name == t.Name) {
        Options.Targets.push_back(&t);
        found = true;
      }
    }
    if (!found) return false;
    start = comma + 1;
  }
  for (int i = 2; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--disk") {
      Options.Disk = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const std::wstring value = argv[++i];
    if (arg == L"--seconds") {
      Options.Seconds = _wtof(value.c_str());
    } else if (arg == L"--seed") {
      Options.Seed = _wcstoui64(value.c_str(), nullptr, 0);
    } else if (arg == L"--corpus") {
      Options.Corpus = value;
    } else if (arg == L"--crashes") {
      Options.Crashes = value;
    } else if (arg == L"--replay") {
      Options.Replay = value;
    } else if (arg == L"--clock-limit") {
      Options.ClockLimit = _wtof(value.c_str());
    } else {
      return false;
    }
  }
  if (!Options.Replay.empty() && Options.Targets.size() != 1) return false;
  return Options.Seconds > 0 && Options.ClockLimit > 0;
}

void Say(const std::wstring& Line) { Out((Line + L"\n").c_str()); }

int Replay(const TFuzzTarget& Target, const std::wstring& File, const TFolders& Folders) {
  bool ok = false;
  const TBytes input = ReadFileBytes(File, ok);
  if (!ok) {
    Say(L"cannot read " + File);
    return 2;
  }
  RunOne(Target, input, Folders);
  Say(std::wstring(Target.Name) + L": no fault (" + std::to_wstring(input.size()) + L" bytes)");
  return 0;
}

void Fuzz(const TFuzzTarget& Target, const TOptions& Options, const TFolders& Folders) {
  const std::wstring corpusFolder = WithSlash(Options.Corpus) + Target.Name + L"\\";
  std::vector<TBytes> corpus = LoadCorpus(corpusFolder);
  const size_t seeds = corpus.size();
  TMutator mutator(Options.Seed, std::move(corpus), Target.MaxLength);
  LARGE_INTEGER frequency, begin, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&begin);
  auto elapsed = [&] {
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - begin.QuadPart) / static_cast<double>(frequency.QuadPart);
  };
  uint64_t digest = FuzzHash(nullptr, 0);
  uint64_t nextReport = 1000;
  wchar_t line[256];
  do {
    const TBytes& input = mutator.Next();
    digest = FuzzHash(input.data(), input.size(), digest ^ input.size());
    RunOne(Target, input, Folders);
    if (mutator.Count() == nextReport) {
      swprintf(line, 256, L"%ls: #%llu digest %016llx, %.0f/s", Target.Name,
               static_cast<unsigned long long>(mutator.Count()), static_cast<unsigned long long>(digest),
               static_cast<double>(mutator.Count()) / elapsed());
      Say(line);
      nextReport *= nextReport < 100000 ? 10 : 2;
    }
  } while (elapsed() < Options.Seconds);
  const double seconds = elapsed();
  swprintf(line, 256, L"%ls: %llu inputs (%llu seeds) in %.1f s, %.0f/s, no fault", Target.Name,
           static_cast<unsigned long long>(mutator.Count()), static_cast<unsigned long long>(seeds), seconds,
           static_cast<double>(mutator.Count()) / seconds);
  Say(line);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  TOptions options;
  options.Corpus = CORVANE_FUZZ_CORPUS;
  if (!ParseArgs(argc, argv, options)) {
    std::wstring names;
    for (const TFuzzTarget& t : FuzzTargets()) names += std::wstring(L" ") + t.Name;
    Say(L"usage: fuzz TARGET[,TARGET...]|all [--seconds N] [--seed S] [--corpus DIR] [--crashes DIR] [--clock-limit S] "
        L"[--disk]\n       fuzz TARGET --replay FILE [--clock-limit S] [--disk]\ntargets:" +
        names);
    return 2;
  }
  SetMainThread();
  HangWallMilliseconds = static_cast<ULONGLONG>(options.ClockLimit * 1000);
  wcsncpy_s(CrashFolder, WithSlash(FullPath(options.Crashes)).c_str(), _TRUNCATE);
  // Before the folders are made, so that they are made in memory.
  static TMemFileSystem memory(BaseFolder(), MemoryBudget);
  if (!options.Disk) {
    MemoryFiles = &memory;
    FileRouting::RouteToMemory(memory, OnEscape);
  }
  const TFolders folders = MakeFolders();
  InstallHandlers();
  int code = 0;
  if (!options.Replay.empty()) {
    wcsncpy_s(TargetName, options.Targets[0]->Name, _TRUNCATE);
    code = Replay(*options.Targets[0], options.Replay, folders);
  } else {
    for (const TFuzzTarget* target : options.Targets) {
      wcsncpy_s(TargetName, target->Name, _TRUNCATE);
      CurrentNumber = 0;
      Fuzz(*target, options, folders);
    }
  }
  RemoveTree(Long(folders.Base).c_str(), true);
  return code;
}
