// Restores one file the way the restore program does, and times it:
//
//   restore_bench [--password P] [--repeat N] [--baseline] [--breakdown] SOURCE DESTDIR
//
// SOURCE is a gz, gze or enc file, a zip archive (for a split archive its
// .zip segment), or any other file, which is copied; or a folder, every
// file below which is restored that way (a zip archive copied as it is)
// under its relative path. The same workers run
// with the restore program's 512 KiB buffer and naming: a gz or gze file is
// restored under the name in its header (its own name without the
// extension when there is none), an enc file without ".enc" (with it when
// no password is given), every entry of a zip archive under its path in the
// archive, anything else under its own name.
//
// Prints "OK <path relative to DESTDIR>" or "ERR 0x<code> <name> <message>"
// per file, then "restored: <files> files, <bytes> bytes, <seconds> s,
// <MB/s> MB/s" (the median of --repeat runs, each into an emptied DESTDIR),
// and the peak working set on standard error. --baseline times a bare zlib
// inflate, CRC-32 and write loop over a gz SOURCE with the same buffer; with
// a folder or a zip archive as SOURCE it runs the bare temporary-file loop
// (tools/BareRestore.h) after each restore over the files it restored, into
// DESTDIR.bare, and prints "bare: ..." and "per file: ours ..., bare loop
// ..., ratio ..." (medians of the same run).
// --breakdown prints where the restore's time went: each step of the
// workers' pipeline summed over its threads, per run ("in the restore:"),
// then, over as many bytes as SOURCE holds, each step of an encrypted
// restore alone on one thread with the same buffer: reading SOURCE, the
// authentication code, decrypting, writing a file in DESTDIR; "waits" is
// what the restore took beyond its slowest step (the steps overlap in the
// restore, so the slowest one bounds it).
// Exit code 0 only when everything was restored.
#include <windows.h>
// psapi.h needs the types of windows.h.
#include <psapi.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/AesLib.h"
#include "archive/DecryptThread.h"
#include "archive/ExtFileTools.h"
#include "archive/FileErrors.h"
#include "archive/GzFiles.h"
#include "archive/GzipThreads.h"
#include "archive/StageClock.h"
#include "archive/ZipRead.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/Crypt.h"
#include "foundation/CvUtils.h"
#include "platform/Gettext.h"
#include "platform/Handles.h"
#include "platform/TextCodec.h"
#include "platform/Threads.h"
#include "tools/BareRestore.h"
#include "tools/BenchClock.h"

namespace {

constexpr int BufferSize = 0x80000;

struct TOptions {
  std::wstring Password;
  bool HasPassword = false;
  int Repeat = 1;
  bool Baseline = false;
  bool Breakdown = false;
  std::wstring Source, DestDir;
};

struct TRunResult {
  bool Ok = false;
  std::vector<std::wstring> Lines;  // an OK or ERR line per file
  std::wstring RestoredPath;        // a single restored file, or the folder
  int Files = 0;
  int64_t Bytes = 0;
  double Seconds = 0;
};

void Print(const std::wstring& Line) {
  const std::string utf8 = ToUtf8(Line) + "\n";
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
}

std::wstring NameOf(const std::wstring& Path) {
  const size_t slash = Path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? Path : Path.substr(slash + 1);
}

std::wstring WithoutExtension(const std::wstring& Name) {
  const size_t dot = Name.find_last_of(L'.');
  return dot == std::wstring::npos || dot == 0 ? Name : Name.substr(0, dot);
}

// Runs the worker to its end with the window-less main thread serving its
// progress, as the restore program's wait does: a file that fits one
// buffer (Here) on this thread with a handler, a larger one on a thread
// whose progress the wait reads at its own pace.
int RunWorker(TCopyThread& Worker, bool Here, std::wstring& Message) {
  int64_t shown = 0;
  Worker.SetOnProgress([&shown](TFileAction, int64_t Count, bool) { shown = Count; });
  if (Here) {
    Worker.RunHere();
  } else {
    Worker.SetProgressPaced(true);
    Worker.Start();
    WaitForThreadPumping(Worker, {}, [&Worker] { Worker.ServeProgress(); });
  }
  Message = Worker.SysErrorMsg();
  return Worker.ErrorCode();
}

TRunResult RestoreOnce(const std::wstring& Source, const std::wstring& DestDir, TEncryption* Crypt) {
  TRunResult r;
  const std::wstring dir = DestDir.back() == L'\\' ? DestDir : DestDir + L'\\';
  const std::wstring sourceName = NameOf(Source);
  std::unique_ptr<TCopyThread> worker;
  std::wstring name;
  // Opened once, as the program does: the worker gets the open file.
  TFileData data;
  DWORD openError = 0;
  std::unique_ptr<TFileStream> source = OpenSourceFile(PrefixLongPath(Source), data, openError);
  int64_t size = -1;
  if (source && (IsGzFile(Source) || IsGzeFile(Source))) {
    TGzFileInfo info;
    bool packed = false;
    try {
      packed = ReadGzInfo(*source, info);
      if (!packed) source->SetPosition(0);
    } catch (const Exception&) {
      packed = false;
      source.reset();
    }
    if (packed) {
      name = info.Filename.empty() ? GzDefaultName(Source) : info.Filename;
      auto gunzip = std::make_unique<TGUnZipThread>(Source, dir + name, info.Encrypted ? Crypt : nullptr, true,
                                                    BufferSize, tpNormal);
      gunzip->SetHeader(info);
      size = std::max(info.USize, data.FileSize);
      worker = std::move(gunzip);
    }
  }
  if (!worker) {
    const bool encrypted = IsEncFile(Source) && Crypt;
    name = encrypted ? WithoutExtension(sourceName) : sourceName;
    worker =
        std::make_unique<TDecryptThread>(Source, dir + name, encrypted ? Crypt : nullptr, true, BufferSize, tpNormal);
    size = data.FileSize;
  }
  const bool here = source && worker->TakeSource(std::move(source), data, size);
  worker->SetCopyCreationTime(true);
  worker->SetOverwrite(true);
  worker->SetResetArchiveBit(true);
  std::wstring message;
  const double start = Now();
  const int code = RunWorker(*worker, here, message);
  r.Seconds = Now() - start;
  r.RestoredPath = dir + name;
  if (code == 0) {
    r.Ok = true;
    r.Files = 1;
    r.Lines.push_back(L"OK " + name);
    WIN32_FILE_ATTRIBUTE_DATA restored{};
    if (GetFileAttributesExW(PrefixLongPath(r.RestoredPath).c_str(), GetFileExInfoStandard, &restored)) {
      r.Bytes = (static_cast<int64_t>(restored.nFileSizeHigh) << 32) | restored.nFileSizeLow;
    }
  } else {
    wchar_t hex[8];
    swprintf(hex, 8, L"%04X", static_cast<unsigned>(code) & 0xFFFF);
    r.Lines.push_back(L"ERR 0x" + std::wstring(hex) + L" " + sourceName + L" " +
                      FileErrorText(code, sourceName, message));
  }
  return r;
}

std::wstring CodeLine(int Code, const std::wstring& Name, const std::wstring& Message) {
  wchar_t hex[8];
  swprintf(hex, 8, L"%04X", static_cast<unsigned>(Code) & 0xFFFF);
  return L"ERR 0x" + std::wstring(hex) + L" " + Name + L" " + Message;
}

// Every file below a folder under its relative path, one after the other.
TRunResult RestoreFolder(const std::wstring& Source, const std::wstring& DestDir, TEncryption* Crypt) {
  TRunResult r;
  r.Ok = true;
  r.RestoredPath = DestDir;
  const std::wstring from = Source.back() == L'\\' ? Source : Source + L'\\';
  const std::wstring to = DestDir.back() == L'\\' ? DestDir : DestDir + L'\\';
  WIN32_FIND_DATAW fd;
  const HANDLE h = FindFirstFileW(PrefixLongPath(from + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return r;
  std::vector<std::wstring> files, folders;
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
  for (const std::wstring& name : files) {
    const TRunResult one = RestoreOnce(from + name, to, Crypt);
    r.Ok = r.Ok && one.Ok;
    r.Files += one.Files;
    r.Bytes += one.Bytes;
    r.Seconds += one.Seconds;
    r.Lines.insert(r.Lines.end(), one.Lines.begin(), one.Lines.end());
  }
  for (const std::wstring& name : folders) {
    XlForceDirectories(to + name);
    const TRunResult sub = RestoreFolder(from + name, to + name, Crypt);
    r.Ok = r.Ok && sub.Ok;
    r.Files += sub.Files;
    r.Bytes += sub.Bytes;
    r.Seconds += sub.Seconds;
    for (const std::wstring& line : sub.Lines) {
      r.Lines.push_back(line.rfind(L"OK ", 0) == 0 ? L"OK " + name + L"\\" + line.substr(3) : line);
    }
  }
  return r;
}

// Every entry of a zip archive under its path, as the restore program's zip
// page extracts them: through the archive reader and its workers.
TRunResult RestoreZip(const TOptions& Options, const std::string& Password, int KeyMode) {
  TRunResult r;
  const std::wstring dir = Options.DestDir.back() == L'\\' ? Options.DestDir : Options.DestDir + L'\\';
  r.RestoredPath = dir;
  const double start = Now();
  try {
    TZipRead zip(Options.Source, Password, KeyMode, BufferSize);
    zip.ReadDirectory(nullptr);
    r.Ok = true;
    const auto& entries = zip.Directory();
    for (size_t i = 0; i < entries.size(); ++i) {
      const std::wstring name(entries[i].Name);
      std::wstring dest;
      if (!ZipEntryDestination(dir, name, dest)) {
        r.Ok = false;
        r.Lines.push_back(CodeLine(ResultCode(sevError, rsInvalidZipFormat, opZip), name, _(L"Entry name refused")));
        continue;
      }
      try {
        if (entries[i].Header->IsDir) {
          if (!XlForceDirectories(dest)) {
            throw EZipError(name, ResultCode(sevError, rsCreateDirectory),
                            SysErrorText(static_cast<int>(GetLastError())));
          }
          continue;
        }
        const size_t slash = dest.find_last_of(L'\\');
        if (slash != std::wstring::npos) XlForceDirectories(dest.substr(0, slash));
        zip.ExtractToFile(static_cast<int>(i), dest, true);
        r.Lines.push_back(L"OK " + name);
        ++r.Files;
        r.Bytes += entries[i].Header->USize;
      } catch (const EZipError& E) {
        r.Ok = false;
        r.Lines.push_back(CodeLine(
            E.ZipError, name, FileErrorText(E.ZipError, name, E.SysErrorMsg.empty() ? E.Message() : E.SysErrorMsg)));
      }
    }
  } catch (const EZipError& E) {
    r.Ok = false;
    r.Lines.push_back(CodeLine(
        E.ZipError, NameOf(Options.Source),
        FileErrorText(E.ZipError, NameOf(Options.Source), E.SysErrorMsg.empty() ? E.Message() : E.SysErrorMsg)));
  } catch (const Exception& E) {
    r.Ok = false;
    r.Lines.push_back(CodeLine(ResultCode(sevError, rsReadFile, opZip), NameOf(Options.Source), E.Message()));
  }
  r.Seconds = Now() - start;
  return r;
}

// A bare zlib inflate + CRC-32 + write loop over a gzip file, with the same
// buffer: what the restore is measured against.
TRunResult BaselineOnce(const TOptions& Options) {
  TRunResult r;
  const std::wstring name = GzDefaultName(Options.Source);
  const std::wstring dir = Options.DestDir.back() == L'\\' ? Options.DestDir : Options.DestDir + L'\\';
  r.RestoredPath = dir + name;
  const double start = Now();
  THandle in(CreateFileW(PrefixLongPath(Options.Source).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  THandle out(CreateFileW(PrefixLongPath(r.RestoredPath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!in.Valid() || !out.Valid()) {
    r.Lines.push_back(L"ERR 0x0000 " + NameOf(Options.Source) + L" cannot open the files");
    return r;
  }
  const auto input = std::make_unique<uint8_t[]>(BufferSize);
  const auto output = std::make_unique<uint8_t[]>(BufferSize);
  z_stream z{};
  inflateInit2(&z, 15 + 16);  // gzip header and trailer by zlib itself
  uLong crc = crc32(0, nullptr, 0);
  int status = Z_OK;
  bool ok = true;
  while (ok && status != Z_STREAM_END) {
    if (z.avail_in == 0) {
      DWORD n = 0;
      if (!ReadFile(in.Get(), input.get(), BufferSize, &n, nullptr) || n == 0) {
        ok = false;
        break;
      }
      z.next_in = input.get();
      z.avail_in = n;
    }
    z.next_out = output.get();
    z.avail_out = BufferSize;
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) ok = false;
    const DWORD produced = BufferSize - z.avail_out;
    crc = crc32(crc, output.get(), produced);
    DWORD written = 0;
    if (!WriteFile(out.Get(), output.get(), produced, &written, nullptr) || written != produced) ok = false;
    r.Bytes += produced;
  }
  inflateEnd(&z);
  r.Seconds = Now() - start;
  r.Ok = ok;
  r.Files = ok ? 1 : 0;
  r.Lines.push_back(ok ? L"OK " + name : L"ERR 0x0000 " + NameOf(Options.Source) + L" baseline inflate failed");
  return r;
}

struct TStepTimes {
  double Read = 0, Hmac = 0, Aes = 0, Write = 0;
};

// Each step of an encrypted restore of Size bytes alone, in seconds; false
// when a file cannot be read or written.
bool TimeSteps(const TOptions& Options, TStepTimes& Times, int64_t& Size) {
  const auto buffer = std::make_unique<uint8_t[]>(BufferSize);
  try {
    TFileStream in(PrefixLongPath(Options.Source), fmOpenRead | fmShareDenyNone);
    Size = in.Size();
    double start = Now();
    while (in.Read(buffer.get(), BufferSize) > 0) {
    }
    Times.Read = Now() - start;

    // Keys of a fresh stream; the data need not be its own.
    TEncryption crypt("breakdown", 3, BufferSize);
    TMemoryStream header;
    if (!crypt.WriteHeader(header)) return false;
    const auto overBlocks = [&](const std::function<void(uint32_t)>& Step) {
      const double begin = Now();
      for (int64_t left = Size; left > 0; left -= BufferSize) {
        Step(static_cast<uint32_t>(std::min<int64_t>(left, BufferSize)));
      }
      return Now() - begin;
    };
    Times.Hmac = overBlocks([&](uint32_t Count) { crypt.AuthenticateBlock(buffer.get(), Count); });
    Times.Aes = overBlocks([&](uint32_t Count) { crypt.DecipherBlock(buffer.get(), Count); });

    const std::wstring dir = Options.DestDir.back() == L'\\' ? Options.DestDir : Options.DestDir + L'\\';
    const std::wstring scratch = PrefixLongPath(dir + L"breakdown.tmp");
    {
      TFileStream out(scratch, fmCreate);
      Times.Write = overBlocks([&](uint32_t Count) { out.WriteBuffer(buffer.get(), Count); });
      start = Now();
      const bool closed = out.Close();
      Times.Write += Now() - start;
      if (!closed) return false;
    }
    DeleteFileW(scratch.c_str());
  } catch (const Exception& E) {
    Print(L"breakdown failed: " + E.Message());
    return false;
  }
  return true;
}

// The pipeline's steps in the timed runs, per run.
void PrintStages(int Runs) {
  const std::array<double, stCount> seconds = StageClock::Take();
  std::string line = "in the restore:";
  for (int i = 0; i < stCount; ++i) {
    if (seconds[i] <= 0) continue;
    char item[64];
    std::snprintf(item, sizeof item, "%s %s %.3f s", i == 0 || line.back() == ':' ? "" : ",",
                  StageClock::Name(static_cast<TStage>(i)), seconds[i] / Runs);
    line += item;
  }
  std::printf("%s\n", line.c_str());
}

void PrintSteps(const TStepTimes& Times, int64_t Size, double Restore) {
  const auto rate = [Size](double Seconds) { return Seconds > 0 ? static_cast<double>(Size) / Seconds / 1e6 : 0.0; };
  const double slowest = std::max({Times.Read, Times.Hmac, Times.Aes, Times.Write});
  std::printf(
      "breakdown: read %.3f s (%.0f MB/s), hmac %.3f s (%.0f MB/s), aes %.3f s (%.0f MB/s), "
      "write %.3f s (%.0f MB/s), one thread in turn %.3f s (%.0f MB/s), restore %.3f s, waits %.3f s\n",
      Times.Read, rate(Times.Read), Times.Hmac, rate(Times.Hmac), Times.Aes, rate(Times.Aes), Times.Write,
      rate(Times.Write), Times.Read + Times.Hmac + Times.Aes + Times.Write,
      rate(Times.Read + Times.Hmac + Times.Aes + Times.Write), Restore, std::max(0.0, Restore - slowest));
}

bool ParseArgs(int argc, wchar_t** argv, TOptions& Options) {
  std::vector<std::wstring> positional;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--password" && i + 1 < argc) {
      Options.Password = argv[++i];
      Options.HasPassword = true;
    } else if (arg == L"--repeat" && i + 1 < argc) {
      Options.Repeat = std::max(1, _wtoi(argv[++i]));
    } else if (arg == L"--baseline") {
      Options.Baseline = true;
    } else if (arg == L"--breakdown") {
      Options.Breakdown = true;
    } else if (arg.rfind(L"--", 0) == 0) {
      return false;
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 2) return false;
  Options.Source = positional[0];
  Options.DestDir = positional[1];
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  TOptions options;
  if (!ParseArgs(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: restore_bench [--password P] [--repeat N] [--baseline] [--breakdown] SOURCE DESTDIR\n");
    return 2;
  }
  SetMainThread();
  if (!XlForceDirectories(options.DestDir)) {
    std::fprintf(stderr, "cannot create the destination folder\n");
    return 2;
  }
  std::unique_ptr<TEncryption> crypt;
  if (options.HasPassword && !options.Password.empty()) {
    std::string ansi;
    if (PasswordToAnsi(options.Password, static_cast<int>(TCrypt::MaxPasswordLength), ansi) != pcOk) {
      std::fprintf(stderr, "the password cannot be used\n");
      return 2;
    }
    crypt = std::make_unique<TEncryption>(ansi, KeyModeOfPassword(options.Password), BufferSize);
  }

  std::string ansiPassword;
  if (crypt) PasswordToAnsi(options.Password, static_cast<int>(TCrypt::MaxPasswordLength), ansiPassword);
  const bool isFolder = XlDirectoryExists(options.Source, true);
  const bool isZip = IsZipFile(options.Source) && !isFolder;
  // Over a tree the baseline is the bare loop beside the restore; over one
  // gz file the bare inflate loop in its place.
  const bool bareLoop = options.Baseline && (isFolder || isZip);
  const bool inflateLoop = options.Baseline && !bareLoop;
  std::wstring bareDir = options.DestDir;
  while (!bareDir.empty() && bareDir.back() == L'\\') bareDir.pop_back();
  bareDir += L".bare\\";
  std::wstring restoredDir = options.DestDir;
  if (restoredDir.back() != L'\\') restoredDir += L'\\';
  std::vector<double> bareTimes;
  TBareRun bare;
  std::vector<TRunResult> runs;
  StageClock::Enable(options.Breakdown);
  for (int i = 0; i < options.Repeat; ++i) {
    TRunResult r;
    // The first run too, when the bare loop beside it writes into an empty one.
    if (i == 0 && bareLoop) DeleteDirTree(options.DestDir, false);
    if (isFolder) {
      // The whole folder's time, with what happens between the files.
      const double start = Now();
      r = RestoreFolder(options.Source, options.DestDir, crypt.get());
      r.Seconds = Now() - start;
    } else {
      r = inflateLoop ? BaselineOnce(options)
          : isZip     ? RestoreZip(options, ansiPassword, KeyModeOfPassword(options.Password))
                      : RestoreOnce(options.Source, options.DestDir, crypt.get());
    }
    if (bareLoop && r.Ok) {
      DeleteDirTree(bareDir, false);
      bare = BareRestoreTree(restoredDir, bareDir);
      bareTimes.push_back(bare.Seconds);
      if (!bare.Ok) std::fprintf(stderr, "the bare loop failed\n");
    }
    // Each run restores into an emptied folder.
    if (i + 1 < options.Repeat && r.Ok) {
      if (isZip || isFolder) {
        DeleteDirTree(options.DestDir, false);
      } else {
        DeleteFileW(PrefixLongPath(r.RestoredPath).c_str());
      }
    }
    runs.push_back(std::move(r));
    if (!runs.back().Ok) break;
  }
  const TRunResult& last = runs.back();
  for (const auto& line : last.Lines) Print(line);
  std::vector<double> times;
  for (const auto& r : runs) times.push_back(r.Seconds);
  const double median = Median(times);
  std::printf("restored: %d files, %lld bytes, %.3f s, %.1f MB/s\n", last.Files, static_cast<long long>(last.Bytes),
              median, median > 0 ? static_cast<double>(last.Bytes) / median / 1e6 : 0.0);
  if (!bareTimes.empty()) PrintBareRatio(last.Files, median, bare.Files, bare.Bytes, Median(bareTimes));
  StageClock::Enable(false);
  if (options.Breakdown && last.Ok) {
    PrintStages(static_cast<int>(runs.size()));
    TStepTimes steps;
    int64_t size = 0;
    if (!TimeSteps(options, steps, size)) return 1;
    PrintSteps(steps, size, median);
  }
  PROCESS_MEMORY_COUNTERS pmc{};
  if (GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc)) {
    std::fprintf(stderr, "peak working set: %.1f MiB\n", static_cast<double>(pmc.PeakWorkingSetSize) / 1048576.0);
  }
  std::fflush(stdout);
  return last.Ok ? 0 : 1;
}
