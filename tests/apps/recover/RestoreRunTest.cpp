// The restore run without the window, through a scripted port: the
// overwrite rule, read-only destinations, hostile stored names, the
// password loop, stop, pause, the frame's promises and the restore log.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "apps/recover/CvTempDir.h"
#include "apps/recover/RestoreFiles.h"
#include "apps/recover/RestoreRun.h"
#include "archive/AesLib.h"
#include "archive/GzipThreads.h"
#include "files/FileUtils.h"
#include "platform/Exceptions.h"
#include "platform/Threads.h"
#include "tests/apps/recover/RecordingPort.h"
#include "tests/archive/ZipTestArchive.h"
#include "tests/support/TestSupport.h"

namespace {

using recovertest::TRecordingPort;

using test::ReadBytes;
using test::WriteBytes;

const std::string EncPassword = "enc password";

std::string Pattern(size_t size) {
  std::string s(size, '\0');
  uint32_t x = 7;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245 + 12345;
    s[i] = static_cast<char>((x >> 24) & 0x0F);
  }
  return s;
}

// A folder of its own for each test.
std::wstring TestDir() {
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  return ziptest::CaseDir(L"run", std::wstring(name.begin(), name.end()));
}

class RestoreRun : public testing::Test {
protected:
  RestoreRun() {
    CreateDirectoryW(Source.c_str(), nullptr);
    CreateDirectoryW(Target.c_str(), nullptr);
    Options.Target = Target;
    Options.GzUnpack = Options.ZipUnpack = Options.Decrypt = true;
    Options.Overwrite = omAlways;
  }

  // A "selected files" run over Names of Source (or of a zip path).
  void Restore(const std::vector<std::wstring>& Names, const std::wstring& From = {}) {
    EXPECT_TRUE(Run.Execute(Options, [&] { RestoreSelectedFiles(Run, From.empty() ? Source : From, Names); }));
  }

  std::vector<std::wstring> LogLines() const {
    std::vector<std::wstring> lines;
    const std::wstring text = test::ReadUtf8File(LogName);
    size_t start = !text.empty() && text[0] == 0xFEFF ? 1 : 0;
    while (start < text.size()) {
      const size_t end = text.find(L"\r\n", start);
      if (end == std::wstring::npos) break;
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }
  bool Logged(const std::wstring& Part) const {
    for (const std::wstring& line : LogLines())
      if (line.find(Part) != std::wstring::npos) return true;
    return false;
  }

  // A gz (or with Crypt gze) file of Data, stored under the name of Plain.
  void Gzip(const std::wstring& Plain, const std::string& Data, const std::wstring& Packed,
            TEncryption* Crypt = nullptr) {
    WriteBytes(Plain, Data);
    TGZipThread worker(Plain, Packed, Crypt, true, RestoreBufferSize, tpNormal);
    worker.SetOverwrite(true);
    worker.Start();
    WaitForThreadPumping(worker);
    ASSERT_EQ(worker.ErrorCode(), 0);
    DeleteFileW(Plain.c_str());
  }
  // An enc file: the short header with key mode 1, then the AES stream.
  static std::string Enc(const std::string& Data) {
    TEncryption writer(EncPassword, 1, 0x10000);
    TMemoryStream plain(std::vector<uint8_t>(Data.begin(), Data.end())), sealed;
    EXPECT_TRUE(writer.EncryptStream(plain, sealed, false));
    return std::string("LME\x4A", 4) + std::string(sealed.Data().begin(), sealed.Data().end());
  }
  // A zip file that packs one file, "single.txt" (with AES: ziptest::Password).
  static std::string PackedZip(const std::string& Data, bool Aes) {
    return ziptest::BuildZip({ziptest::TItem("single.txt", Data, ZipMethodDeflate, Aes ? 2 : 0, FILE_ATTRIBUTE_ARCHIVE,
                                             ZipFlagSingleFile)})
        .Bytes;
  }
  // A gz file written byte by byte, with any name in its header.
  static std::string RawGz(const std::string& StoredName, const std::string& Data) {
    std::string s("\x1F\x8B\x08\x08\0\0\0\0\0\0", 10);
    s += StoredName + '\0' + ziptest::Deflate(Data);
    ziptest::Put32(s, Crc32(0, reinterpret_cast<const uint8_t*>(Data.data()), Data.size()));
    ziptest::Put32(s, static_cast<uint32_t>(Data.size()));
    return s;
  }
  static void SetWriteTime(const std::wstring& Path, int64_t UnixTime) {
    ASSERT_EQ(SetFileWriteTime(Path, UnixTimeToFileTime(static_cast<uint32_t>(UnixTime)), false), 0u);
  }
  static std::vector<std::wstring> Files(const std::wstring& Folder, const std::wstring& Mask = L"*") {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    const HANDLE h = FindFirstFileW((Folder + Mask).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
      if (std::wstring(fd.cFileName) != L"." && std::wstring(fd.cFileName) != L"..") names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    std::sort(names.begin(), names.end());
    return names;
  }

  std::wstring Dir = TestDir();
  std::wstring Source = Dir + L"backup\\";
  std::wstring Target = Dir + L"target\\";
  std::wstring LogName = Dir + L"restore.log";
  TRestoreOptions Options;
  TRecordingPort Port;
  TRestoreRun Run{Port, LogName};
};

constexpr int64_t T0 = 1700000000;

TEST_F(RestoreRun, OverwriteRule) {
  struct TCase {
    const char* Name;
    TOverwriteMode Mode;
    int DeltaTime;
    bool DstIgnore;
    int64_t SourceNewer;  // seconds; a missing destination when 'none'
    bool DestExists;
    bool Restored;
  } cases[] = {
      {"older: +2 s is within Timespan 2", omOlder, 2, false, 2, true, false},
      {"older: +3 s is newer", omOlder, 2, false, 3, true, true},
      {"older: an older source", omOlder, 2, false, -5, true, false},
      {"older: no destination", omOlder, 2, false, -5, false, true},
      {"older: a stored 0 counts as 1", omOlder, 0, false, 1, true, false},
      {"IgnoreDst: +3601 s is the same file", omOlder, 2, true, 3601, true, false},
      {"IgnoreDst: +3603 s is newer", omOlder, 2, true, 3603, true, true},
      {"IgnoreDst: +3 s is newer", omOlder, 2, true, 3, true, true},
      {"never: destination exists", omNever, 2, false, 100, true, false},
      {"never: no destination", omNever, 2, false, 100, false, true},
      {"always: an older source", omAlways, 2, false, -100, true, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteBytes(Source + L"a.txt", "new");
    SetWriteTime(Source + L"a.txt", T0 + c.SourceNewer);
    DeleteFileW((Target + L"a.txt").c_str());
    if (c.DestExists) {
      WriteBytes(Target + L"a.txt", "old");
      SetWriteTime(Target + L"a.txt", T0);
    }
    Options.Overwrite = c.Mode;
    Options.DeltaTime = c.DeltaTime;
    Options.DstIgnore = c.DstIgnore;
    Restore({L"a.txt"});
    EXPECT_EQ(ReadBytes(Target + L"a.txt"), c.Restored ? "new" : "old");
    EXPECT_EQ(Logged(L"   => An existing file was not overwritten"), !c.Restored);
  }
  EXPECT_TRUE(Port.Errors.empty());
}

// A file that is refused or fails leaves the destination as it was, bytes
// and attributes; a read-only file keeps its bit. The error of the single
// file names the file refused, and the end of the run still follows.
TEST_F(RestoreRun, DestinationsThatStay) {
  std::string damaged = RawGz("a.txt", "new data");
  damaged[damaged.size() - 8] ^= 1;  // CRC
  struct TCase {
    const char* Name;
    std::string SourceFile;
    std::string Bytes;
    bool Protected;
    DWORD DestAttr;
    std::vector<std::string> Passwords;
    bool Restored;
    bool Error;
    const wchar_t* Named = nullptr;  // the file the error names, when checked
  } cases[] = {
      {"protected: a read-only file is replaced", "a.txt", "new", true, FILE_ATTRIBUTE_READONLY, {}, true, false},
      {"protected: damaged, the file keeps its bit",
       "a.txt.gz",
       damaged,
       true,
       FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN,
       {},
       false,
       true},
      {"protected: password cancelled, the file keeps its bit",
       "a.txt.enc",
       Enc("new"),
       true,
       FILE_ATTRIBUTE_READONLY,
       {"<cancel>"},
       false,
       false},
      {"not protected: a read-only file stays",
       "a.txt",
       "new",
       false,
       FILE_ATTRIBUTE_READONLY,
       {},
       false,
       true,
       L"\"a.txt\""},
      {"not protected: a read-only file stays, a gz's too",
       "a.txt.gz",
       RawGz("a.txt", "new"),
       false,
       FILE_ATTRIBUTE_READONLY,
       {},
       false,
       true,
       L"\"a.txt\""},
      {"not protected: damaged, a plain file stays",
       "a.txt.gz",
       damaged,
       false,
       FILE_ATTRIBUTE_HIDDEN,
       {},
       false,
       true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteDirTree(Source, false);
    WriteBytes(Source + std::wstring(c.SourceFile.begin(), c.SourceFile.end()), c.Bytes);
    WriteBytes(Target + L"a.txt", "old");
    SetFileAttributesW((Target + L"a.txt").c_str(), c.DestAttr);
    const DWORD before = GetFileAttributesW((Target + L"a.txt").c_str());
    Options.Protected = c.Protected;
    Port = TRecordingPort();
    Port.Passwords = c.Passwords;
    Restore({std::wstring(c.SourceFile.begin(), c.SourceFile.end())});
    EXPECT_EQ(ReadBytes(Target + L"a.txt"), c.Restored ? "new" : "old");
    if (!c.Restored) {
      EXPECT_EQ(GetFileAttributesW((Target + L"a.txt").c_str()), before);
    }
    EXPECT_EQ(Logged(L"  *** "), c.Error);
    EXPECT_EQ(Port.Errors.size(), c.Error ? 1u : 0u) << "a single file's error shows at once";
    if (c.Named && !Port.Errors.empty()) {
      EXPECT_NE(Port.Errors[0].find(c.Named), std::wstring::npos) << Port.Errors[0];
    }
    if (c.Error) {
      // The box with the way to the log, saying what the log's count line says.
      ASSERT_EQ(Port.Summaries.size(), 1u);
      EXPECT_EQ(Port.Summaries[0], L"0 of 1 files restored (1 error)");
      EXPECT_TRUE(Logged(Port.Summaries[0]));
      EXPECT_TRUE(Port.ErrorSummaries.empty());
    }
    EXPECT_TRUE(Files(Target, L"~cv*").empty());
    SetFileAttributesW((Target + L"a.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// Stored names never lead out of the destination: a path is cut to its
// name, a name Windows treats specially is an error and nothing is written.
TEST_F(RestoreRun, HostileStoredNames) {
  using ziptest::TItem;
  WriteBytes(Source + L"up.gz", RawGz("..\\..\\evil", "from up"));
  WriteBytes(Source + L"device.gz", RawGz("CON", "device"));
  WriteBytes(Source + L"dots.gz", RawGz("trailing.", "dots"));
  WriteBytes(
      Source + L"drive.zip",
      ziptest::BuildZip({TItem("C:\\x", "from drive", ZipMethodDeflate, 0, FILE_ATTRIBUTE_ARCHIVE, ZipFlagSingleFile)})
          .Bytes);
  WriteBytes(Source + L"stream.zip", ziptest::BuildZip({TItem("x.txt:hidden", "stream", ZipMethodDeflate, 0,
                                                              FILE_ATTRIBUTE_ARCHIVE, ZipFlagSingleFile)})
                                         .Bytes);
  Restore({L"up.gz", L"device.gz", L"dots.gz", L"drive.zip", L"stream.zip"});
  EXPECT_EQ(ReadBytes(Target + L"evil"), "from up");
  EXPECT_EQ(ReadBytes(Target + L"x"), "from drive");
  EXPECT_EQ(Files(Target), (std::vector<std::wstring>{L"evil", L"x"}));
  EXPECT_EQ(Files(Dir), (std::vector<std::wstring>{L"backup", L"restore.log", L"target"}));
  ASSERT_EQ(Port.ErrorSummaries.size(), 1u);
  EXPECT_EQ(Port.ErrorSummaries[0], L"2 files copied - 3 errors");
  EXPECT_TRUE(Logged(L"Name refused: \"CON\""));

  // Entries of an archive shown as a folder: checked before a folder is made.
  const std::wstring archive = Source + L"mail.zip";
  WriteBytes(archive, ziptest::BuildZip({TItem("safe.txt", "safe"), TItem("CON", "device"),
                                         TItem("..\\evil.txt", "evil"), TItem("sub\\..\\..\\up.txt", "up")})
                          .Bytes);
  DeleteDirTree(Target, false);
  Port = TRecordingPort();
  Restore({L"safe.txt", L"CON", L"..\\evil.txt", L"sub\\..\\..\\up.txt"}, archive);
  EXPECT_EQ(Files(Target), std::vector<std::wstring>{L"safe.txt"});
  EXPECT_EQ(Files(Dir), (std::vector<std::wstring>{L"backup", L"restore.log", L"target"}));
  ASSERT_EQ(Port.Details.size(), 1u);
  EXPECT_EQ(Port.Details[0].size(), 6u);
  EXPECT_TRUE(Logged(L"  ->  Restore: CON to " + Target));
}

TEST_F(RestoreRun, Passwords) {
  const std::string data = Pattern(100000);
  TEncryption gzeCrypt(EncPassword, 0, RestoreBufferSize);
  Gzip(Dir + L"photo.jpg", data, Source + L"photo.jpg.gze", &gzeCrypt);
  std::string damaged = ReadBytes(Source + L"photo.jpg.gze");
  damaged[damaged.size() / 2] ^= 0x40;
  WriteBytes(Source + L"damaged.jpg.gze", damaged);
  const std::string encA = Enc("first");
  WriteBytes(Source + L"a.txt.enc", encA);
  WriteBytes(Source + L"b.txt.enc", Enc("second"));
  WriteBytes(Source + L"single.txt.zip", PackedZip("zipped", true));
  struct TCase {
    const char* Name;
    std::vector<std::wstring> Files;
    std::vector<std::string> Answers;
    size_t Prompts;
    std::vector<std::pair<std::wstring, std::string>> Expected;  // restored name, content
    bool InvalidPrompt;
    bool Error;
  } cases[] = {
      {"two files ask once",
       {L"a.txt.enc", L"photo.jpg.gze"},
       {EncPassword},
       1,
       {{L"a.txt", "first"}, {L"photo.jpg", data}},
       false,
       false},
      {"wrong, then right",
       {L"a.txt.enc", L"b.txt.enc"},
       {"wrong", EncPassword},
       2,
       {{L"a.txt", "first"}, {L"b.txt", "second"}},
       true,
       false},
      {"packed zip: wrong, then right",
       {L"single.txt.zip"},
       {"wrong", ziptest::Password},
       2,
       {{L"single.txt", "zipped"}},
       true,
       false},
      {"empty password keeps the file encrypted", {L"a.txt.enc"}, {""}, 1, {{L"a.txt.enc", encA}}, false, false},
      {"damaged data never ask again", {L"damaged.jpg.gze"}, {EncPassword, EncPassword}, 1, {}, false, true},
      {"cancel ends the run", {L"a.txt.enc", L"b.txt.enc"}, {"<cancel>"}, 1, {}, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteDirTree(Target, false);
    Port = TRecordingPort();
    Port.Passwords = c.Answers;
    Restore(c.Files);
    EXPECT_EQ(Port.Prompts.size(), c.Prompts);
    for (const auto& [name, content] : c.Expected) EXPECT_TRUE(ReadBytes(Target + name) == content) << name.size();
    EXPECT_EQ(Files(Target).size(), c.Expected.size());
    if (Port.Prompts.size() > 1) {
      EXPECT_EQ(Port.Prompts[1].find(L"is invalid") != std::wstring::npos, c.InvalidPrompt);
    }
    EXPECT_EQ(Logged(L"  *** Error - Decryption failed"), c.Error);
  }
  // An encrypted entry of an archive: wrong, then right.
  const std::wstring archive = Source + L"aes.zip";
  WriteBytes(archive, ziptest::BuildZip({ziptest::TItem("inner.txt", "aes data", ZipMethodDeflate, 2)}).Bytes);
  DeleteDirTree(Target, false);
  Port = TRecordingPort();
  Port.Passwords = {"wrong", ziptest::Password};
  Restore({L"inner.txt"}, archive);
  EXPECT_EQ(Port.Prompts.size(), 2u);
  EXPECT_EQ(ReadBytes(Target + L"inner.txt"), "aes data");
}

// A file that fits one buffer runs on the run's own thread, encrypted or
// not, from the first attempt at its password on; a larger one on a worker
// thread. Where it ran shows in its progress: from inside the worker's run
// on the caller, through the main thread's wait otherwise.
TEST_F(RestoreRun, FilesOfOneBufferRunOnTheRunsThread) {
  const std::string small = Pattern(1000), large = Pattern(RestoreBufferSize + 1000);
  TEncryption crypt(EncPassword, 0, RestoreBufferSize);
  struct TCase {
    const char* Name;
    std::wstring File;  // in Source; restored without its last extension (but the copy)
    std::function<void(const std::wstring&)> Make;
    std::string Data;
    std::string Password;
    bool Here;
  };
  const auto gzip = [&](const std::string& Data, TEncryption* Crypt) {
    return [=, this](const std::wstring& Path) { Gzip(Dir + L"single.txt", Data, Path, Crypt); };
  };
  const auto bytes = [](const std::string& Data) { return [=](const std::wstring& Path) { WriteBytes(Path, Data); }; };
  const TCase cases[] = {
      {"copy", L"single.txt", bytes(small), small, "", true},
      {"gz", L"single.txt.gz", gzip(small, nullptr), small, "", true},
      {"gze", L"single.txt.gze", gzip(small, &crypt), small, EncPassword, true},
      {"enc", L"single.txt.enc", bytes(Enc(small)), small, EncPassword, true},
      {"packed zip", L"single.txt.zip", bytes(PackedZip(small, false)), small, "", true},
      {"packed zip with AES", L"single.txt.zip", bytes(PackedZip(small, true)), small, ziptest::Password, true},
      {"gze beyond one buffer", L"single.txt.gze", gzip(large, &crypt), large, EncPassword, false},
      {"enc beyond one buffer", L"single.txt.enc", bytes(Enc(large)), large, EncPassword, false},
      {"packed zip with AES beyond one buffer", L"single.txt.zip", bytes(PackedZip(large, true)), large,
       ziptest::Password, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteDirTree(Source, false);
    DeleteDirTree(Target, false);
    c.Make(Source + c.File);
    Port = TRecordingPort();
    if (!c.Password.empty()) Port.Passwords = {c.Password};
    bool onCaller = false, onThread = false;
    // The run's end sets the bar back to 0, outside any worker.
    Port.OnProgress = [&](int Percent) {
      if (Percent > 0) (TThread::Current() ? onCaller : onThread) = true;
    };
    Restore({c.File});
    EXPECT_TRUE(ReadBytes(Target + L"single.txt") == c.Data);
    EXPECT_EQ(onCaller, c.Here);
    EXPECT_EQ(onThread, !c.Here);
    // The bar ends full: a worker on a thread is shown once more at its end.
    const auto shown = std::find_if(Port.Progress.rbegin(), Port.Progress.rend(), [](int p) { return p != 0; });
    EXPECT_TRUE(shown != Port.Progress.rend() && *shown == 100);
    EXPECT_EQ(Port.Prompts.size(), c.Password.empty() ? 0u : 1u);
  }
}

// A window slow to show the progress does not hold a large file's worker:
// while the first report is being shown, the worker finishes the file.
TEST_F(RestoreRun, ASlowWindowDoesNotHoldTheWorker) {
  const std::string data = Pattern(4 * RestoreBufferSize);
  Gzip(Dir + L"big.bin", data, Source + L"big.bin.gz");
  const std::wstring archive = Source + L"a.zip";
  WriteBytes(archive, ziptest::BuildZip({ziptest::TItem("big.bin", data, ZipMethodStored)}).Bytes);
  const struct {
    const char* Name;
    std::wstring From;  // a backup folder or a zip archive
    std::wstring File;
  } cases[] = {{"gz file", Source, L"big.bin.gz"}, {"archive entry", archive, L"big.bin"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteDirTree(Target, false);
    Port = TRecordingPort();
    bool finishedMeanwhile = false, waited = false;
    Port.OnProgress = [&](int Percent) {
      if (Percent == 0 || waited) return;
      waited = true;
      for (int i = 0; i < 1000 && !test::Exists(Target + L"big.bin"); ++i) Sleep(10);
      finishedMeanwhile = test::Exists(Target + L"big.bin");
    };
    Restore({c.File}, c.From);
    EXPECT_TRUE(finishedMeanwhile);
    EXPECT_TRUE(ReadBytes(Target + L"big.bin") == data);
  }
}

// Stop in the middle of a large file: the worker ends, nothing is left of
// it, and the log ends twice (at once, and when the mode routine returned).
TEST_F(RestoreRun, StopDuringALargeFile) {
  TEncryption crypt(EncPassword, 0, RestoreBufferSize);
  Gzip(Dir + L"big.bin", Pattern(40 << 20), Source + L"big.bin.gze", &crypt);
  WriteBytes(Source + L"next.txt", "never reached");
  WriteBytes(Target + L"big.bin", "precious");
  Port.Passwords = {EncPassword};
  Port.OnProgress = [this](int Percent) {
    if (Percent >= 10 && Run.Restoring()) Run.Stop();
  };
  Restore({L"big.bin.gze", L"next.txt"});
  EXPECT_EQ(ReadBytes(Target + L"big.bin"), "precious");
  EXPECT_EQ(Files(Target), std::vector<std::wstring>{L"big.bin"});
  int ends = 0;
  for (const std::wstring& line : LogLines()) ends += line.rfind(L"  ==> End: ", 0) == 0;
  EXPECT_EQ(ends, 2);
  ASSERT_GE(Port.States.size(), 2u);
  EXPECT_EQ(Port.States.back(), TRunState::Idle);
  EXPECT_NE(std::find(Port.States.begin(), Port.States.end(), TRunState::Stopping), Port.States.end());
}

// Pause holds the worker: its temporary file does not grow while paused.
std::vector<int64_t> GPausedSizes;
std::wstring GPauseFolder;
TRestoreRun* GPauseRun = nullptr;

int64_t TempFileSize() {
  WIN32_FIND_DATAW fd;
  const HANDLE h = FindFirstFileW((GPauseFolder + L"~cv*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return -1;
  FindClose(h);
  return (static_cast<int64_t>(fd.nFileSizeHigh) << 32) | fd.nFileSizeLow;
}

// The files in a folder, temporary ones included.
size_t RestoreRunFiles(const std::wstring& Folder) {
  size_t count = 0;
  WIN32_FIND_DATAW fd;
  const HANDLE h = FindFirstFileW((Folder + L"*").c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do count += (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  while (FindNextFileW(h, &fd));
  FindClose(h);
  return count;
}

void CALLBACK PauseTimer(HWND, UINT, UINT_PTR Id, DWORD) {
  GPausedSizes.push_back(TempFileSize());
  KillTimer(nullptr, Id);
  if (GPausedSizes.size() < 3) {
    SetTimer(nullptr, 0, 300, PauseTimer);
  } else {
    GPauseRun->TogglePause();
  }
}

TEST_F(RestoreRun, PauseHoldsTheTemporaryFile) {
  Gzip(Dir + L"big.bin", Pattern(40 << 20), Source + L"big.bin.gz");
  GPausedSizes.clear();
  GPauseFolder = Target;
  GPauseRun = &Run;
  bool paused = false;
  Port.OnProgress = [&](int Percent) {
    if (Percent >= 10 && !paused) {
      paused = true;
      Run.TogglePause();
      SetTimer(nullptr, 0, 300, PauseTimer);
    }
  };
  Restore({L"big.bin.gz"});
  ASSERT_EQ(GPausedSizes.size(), 3u);
  EXPECT_GT(GPausedSizes[1], 0);
  EXPECT_EQ(GPausedSizes[1], GPausedSizes[2]);
  EXPECT_TRUE(ReadBytes(Target + L"big.bin") == Pattern(40 << 20));
  EXPECT_NE(std::find(Port.States.begin(), Port.States.end(), TRunState::Paused), Port.States.end());
}

// Small files run on the run's own thread: Stop pressed during the fifth of
// twenty ends the run within that file (the four before it are there, it
// and the rest are not, nothing temporary is left), and a pause during the
// tenth holds the run until it is let go: no file is added meanwhile.
std::vector<size_t> GHeldCounts;

void CALLBACK HoldTimer(HWND, UINT, UINT_PTR Id, DWORD) {
  KillTimer(nullptr, Id);
  GHeldCounts.push_back(RestoreRunFiles(GPauseFolder));
  if (GHeldCounts.size() < 3) {
    SetTimer(nullptr, 0, 200, HoldTimer);
  } else {
    GPauseRun->TogglePause();
  }
}

TEST_F(RestoreRun, StopAndPauseAmongManySmallFiles) {
  // Copies and gz files by turns; the file stopped in is a gze file, the
  // one paused after an enc file.
  TEncryption crypt(EncPassword, 0, RestoreBufferSize);
  std::vector<std::wstring> names;
  for (int i = 0; i < 20; ++i) {
    const std::wstring name = L"f" + std::to_wstring(100 + i) + L".txt";
    if (i == 4) {
      Gzip(Dir + name, Pattern(800), Source + name + L".gze", &crypt);
      names.push_back(name + L".gze");
    } else if (i == 9) {
      WriteBytes(Source + name + L".enc", Enc(Pattern(600)));
      names.push_back(name + L".enc");
    } else if (i % 2) {
      Gzip(Dir + name, Pattern(700), Source + name + L".gz");
      names.push_back(name + L".gz");
    } else {
      WriteBytes(Source + name, Pattern(900));
      names.push_back(name);
    }
  }
  Port.Passwords = {EncPassword};
  int finished = 0;
  Port.OnProgress = [&](int Percent) {
    if (Percent == 100 && ++finished == 5) Run.Stop();
  };
  Restore(names);
  EXPECT_EQ(Files(Target).size(), 4u);
  EXPECT_FALSE(test::Exists(Target + L"f104.txt"));
  EXPECT_TRUE(Files(Target, L"*.tmp").empty());

  DeleteDirTree(Target, false);
  Port.Prompts.clear();
  GHeldCounts.clear();
  GPauseFolder = Target;
  GPauseRun = &Run;
  finished = 0;
  Port.OnProgress = [&](int Percent) {
    if (Percent == 100 && ++finished == 10) {
      Run.TogglePause();
      SetTimer(nullptr, 0, 200, HoldTimer);
    }
  };
  Restore(names);
  ASSERT_EQ(GHeldCounts.size(), 3u);
  EXPECT_EQ(GHeldCounts[0], GHeldCounts[2]);
  EXPECT_LE(GHeldCounts[2], 10u);
  EXPECT_EQ(Files(Target).size(), 20u);
  EXPECT_NE(std::find(Port.States.begin(), Port.States.end(), TRunState::Paused), Port.States.end());
}

TEST_F(RestoreRun, TheFrame) {
  // A destination that is no whole path: an error box and no run.
  bool ran = false;
  for (const std::wstring& target : {std::wstring(), std::wstring(L"restored"), std::wstring(L"\\restored")}) {
    Options.Target = target;
    EXPECT_FALSE(Run.Execute(Options, [&] { ran = true; }));
  }
  EXPECT_FALSE(ran);
  EXPECT_EQ(Port.Errors.size(), 3u);
  EXPECT_FALSE(test::Exists(LogName));

  // No run inside a run; an exception of the mode is logged, the run ends.
  Options.Target = Target;
  Port = TRecordingPort();
  EXPECT_TRUE(Run.Execute(Options, [&] {
    Run.SetRestoring(true);
    EXPECT_FALSE(Run.Execute(Options, [&] { ran = true; }));
    throw Exception(L"boom");
  }));
  EXPECT_FALSE(ran);
  EXPECT_TRUE(Logged(L"  *** boom"));
  EXPECT_EQ(Port.Errors, std::vector<std::wstring>{L"boom"});
  EXPECT_EQ(Port.States.back(), TRunState::Idle);
  EXPECT_FALSE(Run.Busy());

  // A log that cannot be saved is reported.
  TRestoreRun blocked(Port, Dir);
  Port = TRecordingPort();
  EXPECT_TRUE(blocked.Execute(Options, [] {}));
  EXPECT_EQ(Port.Errors.size(), 1u);
}

// The log of a run: header, the file lines, the summary, End; UTF-8 with a
// byte-order mark.
TEST_F(RestoreRun, TheLog) {
  WriteBytes(Source + L"a.txt", "a");
  WriteBytes(Source + L"r\u00e9sum\u00e9.txt", "b");
  WriteBytes(Target + L"old.txt", "keep");
  WriteBytes(Source + L"old.txt", "older");
  SetWriteTime(Source + L"old.txt", T0);
  SetWriteTime(Target + L"old.txt", T0 + 10);
  Options.Overwrite = omOlder;
  Port.SummaryShowLog = true;
  Restore({L"a.txt", L"r\u00e9sum\u00e9.txt", L"old.txt", L"gone.txt"});
  EXPECT_EQ(ReadBytes(LogName).substr(0, 3), "\xEF\xBB\xBF");
  const std::vector<std::wstring> lines = LogLines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0].rfind(L"CorvaneRecover - 64-bit (Version ", 0), 0u) << lines[0].size();
  EXPECT_EQ(lines[1].rfind(L"  ==> Start: ", 0), 0u);
  EXPECT_EQ(lines[2], L"  Restore: " + Source + L"a.txt to " + Target);
  EXPECT_EQ(lines[3], L"  Restore: " + Source + L"r\u00e9sum\u00e9.txt to " + Target);
  EXPECT_EQ(lines[4], L"  Restore: " + Source + L"old.txt to " + Target);
  EXPECT_EQ(lines[5], L"     => An existing file was not overwritten");
  EXPECT_EQ(lines[6], L"  Restore: " + Source + L"gone.txt to " + Target);
  // A vanished source is an error, not a file kept by the rule.
  EXPECT_EQ(lines[7].rfind(L"    *** Error - File not found: \"gone.txt\"", 0), 0u);
  EXPECT_EQ(lines[8], L"  2 of 4 files restored (1 error)");
  EXPECT_EQ(lines[9].rfind(L"  ==> End: ", 0), 0u);
  ASSERT_EQ(Port.ErrorSummaries.size(), 1u);
  EXPECT_EQ(Port.ErrorSummaries[0], L"2 files copied - 1 errors");
  EXPECT_EQ(Port.Details[0][0], L"Error restoring file: " + Source + L"gone.txt");
  EXPECT_EQ(Port.LogViews, 0) << "the error summary has no log option";

  // Without errors: the information box, and the log viewer when asked for.
  Port = TRecordingPort();
  Port.SummaryShowLog = true;
  Options.Overwrite = omAlways;
  Restore({L"a.txt"});
  EXPECT_EQ(Port.Summaries, std::vector<std::wstring>{L"1 of 1 files restored"});
  EXPECT_EQ(Port.LogViews, 1);
  EXPECT_TRUE(Logged(L"  1 of 1 files restored (No errors)"));
}

TEST_F(RestoreRun, SourceAndDestinationChecks) {
  WriteBytes(Source + L"a.txt", "a");
  Options.Target = Target + L"new\\deeper";
  Port.Answer = false;
  Restore({L"a.txt"});
  EXPECT_FALSE(test::Exists(Target + L"new"));
  Port = TRecordingPort();
  Restore({L"a.txt"});
  EXPECT_EQ(Port.Questions, std::vector<std::wstring>{L"Destination directory not found - create?"});
  EXPECT_EQ(ReadBytes(Target + L"new\\deeper\\a.txt"), "a");

  Port = TRecordingPort();
  Restore({L"a.txt"}, Dir + L"missing");
  Restore({L"a.txt"}, Dir + L"missing.zip\\sub");
  Restore({}, Source);
  EXPECT_EQ(Port.Errors,
            (std::vector<std::wstring>{L"Directory \"" + Dir + L"missing\" not found!",
                                       L"File\r\n\"" + Dir + L"missing.zip\"\r\nnot found!", L"No files selected!"}));
}

// The one name rule of the modes: the last extension goes only when its
// kind is unpacked, letter case ignored, and only the last one.
TEST(RestoredName, ByTheUnpackBoxes) {
  struct TCase {
    const wchar_t* Name;
    bool Gz, Zip, Decrypt;
    const wchar_t* Restored;
  } cases[] = {
      {L"a.txt.gz", true, false, false, L"a.txt"},
      {L"a.txt.GZE", true, false, false, L"a.txt"},
      {L"a.txt.gz", false, true, true, L"a.txt.gz"},
      {L"b.odt.zip", false, true, false, L"b.odt"},
      {L"b.odt.zip", true, false, true, L"b.odt.zip"},
      {L"c.doc.enc", false, false, true, L"c.doc"},
      {L"c.doc.enc", true, true, false, L"c.doc.enc"},
      {L"d.enc.gz", true, true, true, L"d.enc"},
      {L"e.gz.txt", true, true, true, L"e.gz.txt"},
      {L"f.txt", true, true, true, L"f.txt"},
      {L"gz", true, true, true, L"gz"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.Name)));
    TRestoreOptions options;
    options.GzUnpack = c.Gz;
    options.ZipUnpack = c.Zip;
    options.Decrypt = c.Decrypt;
    EXPECT_EQ(RestoredName(c.Name, options), c.Restored);
  }
}

// Two instances never touch each other's folders; ours goes with it.
TEST(CvTempDir, OneFolderPerProcess) {
  const std::wstring base = ziptest::CaseDir(L"temp", L"CvRecov");
  const std::wstring other = base + L"P99999999\\";
  CreateDirectoryW(other.c_str(), nullptr);
  WriteBytes(other + L"open.txt", "another instance's");
  {
    TCvTempDir temp;
    ASSERT_TRUE(temp.Create(base));
    EXPECT_EQ(temp.Path(), base + L"P" + std::to_wstring(GetCurrentProcessId()) + L"\\");
    WriteBytes(temp.Path() + L"mine.txt", "ours");
    CreateDirectoryW((temp.Path() + L"sub").c_str(), nullptr);
    WriteBytes(temp.Path() + L"sub\\deep.txt", "ours");
    EXPECT_TRUE(temp.Clear());
    EXPECT_TRUE(test::Exists(temp.Path()));
    EXPECT_FALSE(test::Exists(temp.Path() + L"mine.txt"));
    WriteBytes(temp.Path() + L"mine.txt", "ours");
  }
  EXPECT_FALSE(test::Exists(base + L"P" + std::to_wstring(GetCurrentProcessId())));
  EXPECT_EQ(ReadBytes(other + L"open.txt"), "another instance's");
  // The last instance takes the common folder with it.
  DeleteDirTree(other, true);
  {
    TCvTempDir temp;
    ASSERT_TRUE(temp.Create(base));
  }
  EXPECT_FALSE(test::Exists(base));
}

}  // namespace
