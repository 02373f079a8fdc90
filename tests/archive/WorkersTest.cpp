// The workers as the restore program runs them: copy, gzip, gunzip and
// decrypt, with progress, pause and cancel, and the promise that an
// existing destination stays as it was unless the run succeeded.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "archive/AesLib.h"
#include "archive/CopyThread.h"
#include "archive/DecryptThread.h"
#include "archive/FileErrors.h"
#include "archive/GzFiles.h"
#include "archive/GzipThreads.h"
#include "archive/WorkerProgress.h"
#include "archive/WriteBehind.h"
#include "archive/ZipFormat.h"
#include "files/FileUtils.h"
#include "foundation/WinApiUtils.h"
#include "platform/Threads.h"
#include "tests/support/TestSupport.h"

namespace {

using test::ReadBytes;
using test::WriteBytes;

// Worker buffer size of 524288 bytes; the copy test probes sizes one below, at and one above it,
// so the block counts it expects depend on this value.
constexpr int BufSize = 0x80000;

std::string Pattern(size_t size, uint32_t seed = 1) {
  std::string s(size, '\0');
  uint32_t x = seed;
  for (size_t i = 0; i < size; ++i) {
    // One linear congruential step per byte; only bits 24 to 27 of the state are kept, so each
    // byte is one of 16 values from 0 to 15, and the same seed always yields the same bytes.
    x = x * 1103515245 + 12345;
    // Compressible, but not trivially: runs of a few values.
    s[i] = static_cast<char>((x >> 24) & 0x0F);
  }
  return s;
}

// A folder of its own for each test, emptied of what an earlier run left.
std::wstring Dir(const std::wstring& name) {
  // The trailing backslash lets callers append file names and wildcards directly.
  const std::wstring dir = test::OutputFile(name) + L"\\";
  // The result is not checked: when the folder is already there from an earlier run the call
  // simply fails, and the folder is then emptied instead.
  CreateDirectoryW(dir.c_str(), nullptr);
  DeleteDirTree(dir, false);
  return dir;
}

// The temporary files a run may have left in a folder.
std::vector<std::wstring> Leftovers(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW fd;
  // Only names ending in .tmp are counted, so the source, destination and packed files a test
  // writes on purpose never show up here.
  const HANDLE h = FindFirstFileW((dir + L"*.tmp").c_str(), &fd);
  // No match, or no folder, gives an empty list, which the tests read as nothing left behind.
  if (h == INVALID_HANDLE_VALUE) return names;
  do names.push_back(fd.cFileName);
  while (FindNextFileW(h, &fd));
  FindClose(h);
  return names;
}

// Records every report in the order it arrived; a negative count is a pass's total and a positive
// one is the running count.
struct TProgress {
  std::vector<std::pair<TFileAction, int64_t>> Reports;
  TFileProgressEvent Handler() {
    // The lambda captures this, so the TProgress must outlive any worker holding the handler; the
    // third argument is ignored.
    return [this](TFileAction a, int64_t c, bool) { Reports.emplace_back(a, c); };
  }
};

// Starts the worker, waits on it while pumping the main thread so progress handlers can run, and
// returns its result code; callers compare that code with 0 or a ResultCode.
int RunWorker(TCopyThread& worker) {
  worker.Start();
  WaitForThreadPumping(worker);
  EXPECT_TRUE(worker.Done());
  return worker.ErrorCode();
}

int Gzip(const std::wstring& source, const std::wstring& dest, TEncryption* crypt = nullptr) {
  // With crypt set the output is encrypted, which the tests store with a .gze name; without it the
  // output is plain gzip.
  TGZipThread worker(source, dest, crypt, true, BufSize, tpNormal);
  // Overwrite is turned on so a test can pack to the same name again.
  worker.SetOverwrite(true);
  return RunWorker(worker);
}

TEST(CopyThread, CopiesWithProgressTotalFirst) {
  const std::wstring dir = Dir(L"copy");
  // Empty, one byte below, at and one above the buffer size, and a multi-block file: these are the
  // cases where the block count changes.
  for (const size_t size : {size_t{0}, size_t{BufSize - 1}, size_t{BufSize}, size_t{BufSize + 1}, size_t{5 << 20}}) {
    SCOPED_TRACE(size);
    const std::string data = Pattern(size);
    WriteBytes(dir + L"src.bin", data);
    TProgress progress;
    TCopyThread worker(dir + L"src.bin", dir + L"dst.bin", true, BufSize, tpNormal);
    worker.SetOverwrite(true);
    worker.SetOnProgress(progress.Handler());
    EXPECT_EQ(RunWorker(worker), 0);
    EXPECT_TRUE(ReadBytes(dir + L"dst.bin") == data);
    ASSERT_FALSE(progress.Reports.empty());
    // The first report is the whole size, negated, before any data moves; for the empty file that
    // is 0.
    EXPECT_EQ(progress.Reports.front(), std::make_pair(acCopy, -static_cast<int64_t>(size)));
    // Then the running count after every block, ending at the size.
    int64_t last = 0;
    // Starts at 1 to skip the negated total; each later count must be strictly larger than the one
    // before.
    for (size_t i = 1; i < progress.Reports.size(); ++i) {
      EXPECT_GT(progress.Reports[i].second, last);
      last = progress.Reports[i].second;
    }
    // For size 0 the loop never runs and last stays 0, which matches.
    EXPECT_EQ(last, static_cast<int64_t>(size));
    // One report for the total plus one per block, with the block count rounded up: for BufSize +
    // 1 that is 1 + 2 = 3; for 0 it is just 1; for 5 << 20 it is 1 + 10 = 11.
    EXPECT_EQ(progress.Reports.size(), 1 + (size + BufSize - 1) / BufSize);
    // A plain copy reports a ratio of 1000 for every size, the empty file included.
    EXPECT_EQ(worker.Ratio(), 1000);
    EXPECT_TRUE(Leftovers(dir).empty());
  }
}

// What the wait hands on of a worker's progress: the latest pass's total
// first when a pass began since the last look, then the count when it
// moved; nothing when nothing changed.
TEST(WorkerProgress, HandsOnWhatChangedSinceTheLastLook) {
  using TReports = std::vector<std::pair<TFileAction, int64_t>>;
  // Reported holds what arrives between the first look and the second; Served holds what the
  // second look must pass to the handler.
  struct TCase {
    const char* Name;
    TReports Reported;  // between two looks, after a first look at a pass of 100 bytes with 10 done
    TReports Served;
  } cases[] = {
      {"nothing new", {}, {}},
      {"a count", {{acCopy, 40}, {acCopy, 70}}, {{acCopy, 70}}},
      {"the same count again", {{acCopy, 10}}, {}},
      {"a new pass, nothing done", {{acDecrypt, -300}}, {{acDecrypt, -300}}},
      {"a new pass with a count", {{acDecrypt, -300}, {acDecrypt, 20}}, {{acDecrypt, -300}, {acDecrypt, 20}}},
      {"two passes: the latest",
       {{acDecrypt, -300}, {acDecrypt, 300}, {acUnCompress, -500}, {acUnCompress, 10}},
       {{acUnCompress, -500}, {acUnCompress, 10}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWorkerProgress progress;
    TProgress first;
    // The first look is always at a pass of 100 bytes with 10 done, so the case "the same count
    // again" reports 10 a second time and expects nothing served.
    progress.Report(acCopy, -100, true);
    progress.Report(acCopy, 10, true);
    progress.Serve(first.Handler());
    // A first look serves both the total and the count, since both are new to it.
    EXPECT_EQ(first.Reports, (TReports{{acCopy, -100}, {acCopy, 10}}));
    // The trailing true is passed unchanged to every report; the handler ignores that argument.
    for (const auto& [action, count] : c.Reported) progress.Report(action, count, true);
    TProgress served;
    progress.Serve(served.Handler());
    EXPECT_EQ(served.Reports, c.Served);
  }
}

// A paced worker never waits for the main thread: it runs to its end while
// nobody serves it, and its progress reaches the handler when the waiting
// thread hands it on.
TEST(CopyThread, APacedWorkerNeverWaitsForItsHandler) {
  const std::wstring dir = Dir(L"paced");
  const std::string data = Pattern(5 << 20);
  WriteBytes(dir + L"src.bin", data);
  TCopyThread worker(dir + L"src.bin", dir + L"dst.bin", true, BufSize, tpNormal);
  TProgress progress;
  worker.SetOnProgress(progress.Handler());
  // With pacing on, the worker is expected to finish without the main thread being pumped.
  worker.SetProgressPaced(true);
  worker.Start();
  // Polls for up to 1000 × 10 ms without pumping, so nothing can run the handler during the wait.
  for (int i = 0; i < 1000 && !worker.Done(); ++i) Sleep(10);
  ASSERT_TRUE(worker.Done());
  // Nothing has been served yet, although the run ended.
  EXPECT_TRUE(progress.Reports.empty());
  // One serve passes on only the latest pass's total and the final count, not every block that was
  // reported in between.
  worker.ServeProgress();
  const int64_t size = static_cast<int64_t>(data.size());
  EXPECT_EQ(progress.Reports, (std::vector<std::pair<TFileAction, int64_t>>{{acCopy, -size}, {acCopy, size}}));
  EXPECT_EQ(worker.ErrorCode(), 0);
  EXPECT_TRUE(ReadBytes(dir + L"dst.bin") == data);
}

TEST(CopyThread, KeepsAnExistingDestinationUnlessAllowed) {
  const std::wstring dir = Dir(L"exists");
  WriteBytes(dir + L"src.bin", "new");
  WriteBytes(dir + L"dst.bin", "old");
  {
    // Overwrite is left off, so the existing dst.bin must make the run fail with rsCreateFile and
    // keep its content.
    TCopyThread worker(dir + L"src.bin", dir + L"dst.bin", true, BufSize, tpNormal);
    EXPECT_EQ(RunWorker(worker), ResultCode(sevError, rsCreateFile, opCopy));
    // A create failure also leaves a system error message behind.
    EXPECT_FALSE(worker.SysErrorMsg().empty());
  }
  EXPECT_EQ(ReadBytes(dir + L"dst.bin"), "old");
  // A read-only destination is replaced when overwriting is allowed; the
  // source's attributes come along, without the archive bit with
  // ResetArchiveBit.
  SetFileAttributesW((dir + L"dst.bin").c_str(), FILE_ATTRIBUTE_READONLY);
  SetFileAttributesW((dir + L"src.bin").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE);
  {
    TCopyThread worker(dir + L"src.bin", dir + L"dst.bin", true, BufSize, tpNormal);
    worker.SetOverwrite(true);
    // With this set, the test expects the archive bit cleared on the destination while the hidden
    // bit still comes across from the source.
    worker.SetResetArchiveBit(true);
    EXPECT_EQ(RunWorker(worker), 0);
  }
  EXPECT_EQ(ReadBytes(dir + L"dst.bin"), "new");
  const DWORD attr = GetFileAttributesW((dir + L"dst.bin").c_str());
  // Read-only came from the old destination and must be gone; hidden came from the source and must
  // be there.
  EXPECT_EQ(attr & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  // Wine shows every file with the archive bit.
  if (!IsWine()) {
    EXPECT_EQ(attr & FILE_ATTRIBUTE_ARCHIVE, 0u);
  }
  EXPECT_TRUE(Leftovers(dir).empty());
}

TEST(CopyThread, PauseHoldsAndCancelStopsAfterOneBlock) {
  const std::wstring dir = Dir(L"pause");
  const std::string data = Pattern(5 << 20);
  WriteBytes(dir + L"src.bin", data);
  WriteBytes(dir + L"dst.bin", "old");

  TCopyThread worker(dir + L"src.bin", dir + L"dst.bin", true, BufSize, tpNormal);
  worker.SetOverwrite(true);
  // Counts only positive reports, that is blocks done; the negated total at the start is skipped.
  int blocks = 0;
  worker.SetOnProgress([&](TFileAction, int64_t count, bool) {
    // Pausing inside the handler means the worker is paused right after its first block has been
    // reported.
    if (count > 0 && ++blocks == 1) worker.SetPaused(true);
  });
  worker.Start();
  while (blocks == 0) CheckSynchronize(1000);
  // Paused after the first block: the temporary file does not grow.
  CheckSynchronize(200);
  // Exactly one temporary file must exist while the run is held, and the destination is not yet
  // replaced.
  const std::vector<std::wstring> temps = Leftovers(dir);
  ASSERT_EQ(temps.size(), 1u);
  const std::string held = ReadBytes(dir + temps[0]);
  // Waits and pumps once more; a paused worker must not grow the file or report another block in
  // that time.
  Sleep(200);
  CheckSynchronize(0);
  EXPECT_EQ(ReadBytes(dir + temps[0]).size(), held.size());
  EXPECT_EQ(blocks, 1);
  EXPECT_FALSE(worker.Done());

  // Cancel is set before the pause is lifted, so the worker sees it as soon as it resumes;
  // unpausing first could let it run on through more blocks.
  worker.CancelThread();
  worker.SetPaused(false);
  WaitForThreadPumping(worker);
  EXPECT_EQ(worker.ErrorCode(), ResultCode(sevNone, rsUserBreak, opCopy));
  // A count of 2 means the worker finished the block it was already on, and no block after it.
  EXPECT_EQ(blocks, 2);  // the block under way was finished, then it stopped
  // A cancelled run must leave the old destination and remove its temporary file.
  EXPECT_EQ(ReadBytes(dir + L"dst.bin"), "old");
  EXPECT_TRUE(Leftovers(dir).empty());
}

// Inflating runs ahead of the writing thread by several blocks: a pause
// still holds the temporary file within a block, and a cancel throws away
// what was inflated and not yet written.
TEST(GzipThreads, PauseHoldsAndCancelStopsWhileBlocksAreInFlight) {
  const std::wstring dir = Dir(L"gzpause");
  // Forty buffers from seed 9, enough for blocks to be inflated well ahead of what has been
  // written.
  const std::string data = Pattern(40 * BufSize, 9);
  WriteBytes(dir + L"src.bin", data);
  // The same object is passed to the plain .gz run too; that run is still expected to succeed.
  TEncryption crypt("pause password", 0, BufSize);
  ASSERT_EQ(Gzip(dir + L"src.bin", dir + L"src.gz"), 0);
  ASSERT_EQ(Gzip(dir + L"src.bin", dir + L"src.gze", &crypt), 0);
  for (const wchar_t* name : {L"src.gz", L"src.gze"}) {
    SCOPED_TRACE(std::string(name, name + wcslen(name)));
    WriteBytes(dir + L"dst.bin", "old");
    TGUnZipThread worker(dir + name, dir + L"dst.bin", &crypt, true, BufSize, tpNormal);
    worker.SetOverwrite(true);
    int blocks = 0;
    worker.SetOnProgress([&](TFileAction, int64_t count, bool) {
      // Pauses at the second block, so at least one block is already in the write-behind queue.
      if (count > 0 && ++blocks == 2) worker.SetPaused(true);
    });
    worker.Start();
    while (blocks < 2) CheckSynchronize(1000);
    CheckSynchronize(200);
    const std::vector<std::wstring> temps = Leftovers(dir);
    ASSERT_EQ(temps.size(), 1u);
    const size_t held = ReadBytes(dir + temps[0]).size();
    // Even with blocks inflated ahead, the file on disk is held to at most three buffers.
    EXPECT_LE(held, 3u * BufSize);
    Sleep(200);
    CheckSynchronize(0);
    EXPECT_EQ(ReadBytes(dir + temps[0]).size(), held);
    EXPECT_EQ(blocks, 2);

    worker.CancelThread();
    worker.SetPaused(false);
    WaitForThreadPumping(worker);
    EXPECT_EQ(worker.ErrorCode(), ResultCode(sevNone, rsUserBreak, opGunzip));
    // Blocks already inflated may still be reported after the cancel, but fewer than the queue's
    // depth plus two more.
    EXPECT_LT(blocks, 2 + TWriteBehind::Depth + 2);
    EXPECT_EQ(ReadBytes(dir + L"dst.bin"), "old");
    EXPECT_TRUE(Leftovers(dir).empty());
  }
}

TEST(CopyThread, EndsWithACodeWhateverIsRaised) {
  const std::wstring dir = Dir(L"raise");
  WriteBytes(dir + L"src.bin", Pattern(1000));
  TCopyThread worker(dir + L"src.bin", dir + L"dst.bin", true, BufSize, tpNormal);
  worker.SetOnProgress([](TFileAction, int64_t count, bool) {
    // Pattern(1000) fits a single block, so the exception is raised at the first count after the
    // total.
    if (count > 0) throw Exception(L"handler failed");
  });
  // An exception from the handler becomes a write error, and its text becomes the system error
  // message.
  EXPECT_EQ(RunWorker(worker), ResultCode(sevError, rsWriteFile, opCopy));
  EXPECT_EQ(worker.SysErrorMsg(), L"handler failed");
  // No destination was there before the run, so none may be there after it.
  EXPECT_FALSE(test::Exists(dir + L"dst.bin"));
  EXPECT_TRUE(Leftovers(dir).empty());
}

TEST(CopyThread, FreeingAWorkerThatWaitsForTheMainThreadEnds) {
  const std::wstring dir = Dir(L"free");
  WriteBytes(dir + L"src.bin", Pattern(3 * BufSize));
  auto worker = std::make_unique<TCopyThread>(dir + L"src.bin", dir + L"dst.bin", true, BufSize, tpNormal);
  // An empty handler, not a paced one, so the worker's first report has to wait for the main
  // thread, which this test never pumps.
  worker->SetOnProgress([](TFileAction, int64_t, bool) {});
  worker->Start();
  Sleep(100);  // the worker now waits in its first progress report
  // Destroys the worker while it waits; the test expects this to return, with no destination and
  // no temporary file left.
  worker.reset();
  EXPECT_FALSE(test::Exists(dir + L"dst.bin"));
  EXPECT_TRUE(Leftovers(dir).empty());
}

TEST(GzipThreads, RoundTripsGzAndGze) {
  const std::wstring dir = Dir(L"gz");
  TEncryption crypt("secret password", 0, BufSize);
  // Empty, just over one buffer, and a multi-block file, each packed without and then with
  // encryption.
  for (const size_t size : {size_t{0}, size_t{BufSize + 1}, size_t{5 << 20}}) {
    // The cast gives the initializer list one element type; nullptr and &crypt alone would not
    // deduce the same type.
    for (TEncryption* c : {static_cast<TEncryption*>(nullptr), &crypt}) {
      SCOPED_TRACE(std::to_string(size) + (c ? " gze" : " gz"));
      // Seeding with the size gives each case different bytes.
      const std::string data = Pattern(size, static_cast<uint32_t>(size));
      WriteBytes(dir + L"data.txt", data);
      const std::wstring packed = dir + (c ? L"data.txt.gze" : L"data.txt.gz");
      ASSERT_EQ(Gzip(dir + L"data.txt", packed, c), 0);
      TGzFileInfo info;
      // The header stores the source's file name, the uncompressed size and whether the data is
      // encrypted.
      ASSERT_TRUE(ReadGzFileInfo(packed, info));
      EXPECT_EQ(info.Filename, L"data.txt");
      EXPECT_EQ(info.USize, static_cast<int64_t>(size));
      EXPECT_EQ(info.Encrypted, c != nullptr);

      TProgress progress;
      TGUnZipThread worker(packed, dir + L"out.txt", c, true, BufSize, tpNormal);
      worker.SetOverwrite(true);
      worker.SetOnProgress(progress.Handler());
      ASSERT_EQ(RunWorker(worker), 0);
      EXPECT_TRUE(ReadBytes(dir + L"out.txt") == data);
      // Gunzip reports its total as acUnCompress, negated, taken from the uncompressed size.
      EXPECT_EQ(progress.Reports.front(), std::make_pair(acUnCompress, -static_cast<int64_t>(size)));
      EXPECT_EQ(progress.Reports.back().second, static_cast<int64_t>(size));
    }
  }
  EXPECT_TRUE(Leftovers(dir).empty());
}

// Each damage gives its code, and the file that was there stays as it was.
TEST(GzipThreads, DamageLeavesTheDestinationAlone) {
  const std::wstring dir = Dir(L"damage");
  const std::string data = Pattern(3 * BufSize);
  WriteBytes(dir + L"data.txt", data);
  TEncryption crypt("right password", 0, BufSize);
  ASSERT_EQ(Gzip(dir + L"data.txt", dir + L"good.gz"), 0);
  ASSERT_EQ(Gzip(dir + L"data.txt", dir + L"good.gze", &crypt), 0);
  const std::string gz = ReadBytes(dir + L"good.gz"), gze = ReadBytes(dir + L"good.gze");

  std::string badCrc = gz;
  // The last eight bytes of a gzip file are the CRC-32 and then the length, so this flips the
  // CRC's lowest bit.
  badCrc[badCrc.size() - 8] ^= 1;
  std::string hostile = gz;
  hostile[10] = '\xFF';  // XLEN far beyond the file
  hostile[11] = '\xFF';
  std::string flipped = gze;
  // A flipped bit in the middle of the encrypted data, with the right password; the case expects
  // decryption to fail without the password being marked rejected.
  flipped[gze.size() / 2] ^= 0x40;
  TEncryption wrong("wrong password", 0, BufSize);
  const struct {
    const char* name;
    std::string bytes;
    TEncryption* crypt;
    int code;
    // Only the wrong password sets this; a damaged file, a missing password or a salt cut short
    // must not.
    bool rejected;  // the password was found wrong (asking again helps)
  } cases[] = {
      {"bad crc", badCrc, nullptr, ResultCode(sevError, rsCorruptFile, opGunzip), false},
      {"truncated", gz.substr(0, gz.size() / 2), nullptr, ResultCode(sevError, rsReadFile, opGunzip), false},
      {"hostile extra length", hostile, nullptr, ResultCode(sevNone, rsIllegalHeader, opGunzip), false},
      {"wrong password", gze, &wrong, ResultCode(sevError, rsDecryptionFailed, opGunzip), true},
      {"no password", gze, nullptr, ResultCode(sevError, rsDecryptionFailed, opGunzip), false},
      {"flipped byte", flipped, &crypt, ResultCode(sevError, rsDecryptionFailed, opGunzip), false},
      {"truncated gze", gze.substr(0, gze.size() - 100), &crypt, ResultCode(sevError, rsDecryptionFailed, opGunzip),
       false},
      {"cut in the salt", gze.substr(0, 60), &wrong, ResultCode(sevError, rsCorruptFile, opGunzip), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir + L"case.gz", c.bytes);
    // Rewritten for every case so that each failure is checked against the same content.
    WriteBytes(dir + L"out.txt", "precious");
    TGUnZipThread worker(dir + L"case.gz", dir + L"out.txt", c.crypt, true, BufSize, tpNormal);
    worker.SetOverwrite(true);
    EXPECT_EQ(RunWorker(worker), c.code);
    // PasswordRejected is asked only when an encryption object was passed.
    if (c.crypt) {
      EXPECT_EQ(c.crypt->PasswordRejected(), c.rejected);
    }
    EXPECT_EQ(ReadBytes(dir + L"out.txt"), "precious");
    EXPECT_TRUE(Leftovers(dir).empty());
  }
}

TEST(GzipThreads, RestoresJoinedMembersWhole) {
  const std::wstring dir = Dir(L"members");
  WriteBytes(dir + L"a.txt", "first part\n");
  WriteBytes(dir + L"b.txt", "second part\n");
  ASSERT_EQ(Gzip(dir + L"a.txt", dir + L"a.gz"), 0);
  ASSERT_EQ(Gzip(dir + L"b.txt", dir + L"b.gz"), 0);
  std::string joined = ReadBytes(dir + L"a.gz") + ReadBytes(dir + L"b.gz");
  // Our size field counts only the first member: a joined file has to be
  // read as gzip reads it, member by member.
  for (int i = 16; i < 32; ++i) joined[i] = 0;
  WriteBytes(dir + L"ab.gz", joined);
  TGUnZipThread worker(dir + L"ab.gz", dir + L"ab.txt", nullptr, true, BufSize, tpNormal);
  worker.SetOverwrite(true);
  ASSERT_EQ(RunWorker(worker), 0);
  EXPECT_EQ(ReadBytes(dir + L"ab.txt"), "first part\nsecond part\n");

  // A valid member followed by bytes that are not a gzip member must fail as a corrupt file.
  WriteBytes(dir + L"tail.gz", ReadBytes(dir + L"a.gz") + "garbage");
  TGUnZipThread tail(dir + L"tail.gz", dir + L"tail.txt", nullptr, true, BufSize, tpNormal);
  EXPECT_EQ(RunWorker(tail), ResultCode(sevError, rsCorruptFile, opGunzip));
  // Overwrite is off here, but no file existed, so the failure must not create one.
  EXPECT_FALSE(test::Exists(dir + L"tail.txt"));
}

// A file that fits one buffer is restored on the caller's thread from the
// source the caller opened, and keeps every promise of a threaded run: the
// content, the source's time and attributes on the destination (set through
// the write handle), a read-only destination replaced, no temporary file
// left. Joined gz members whose last size field is small write more than
// the fitted buffer and still come out whole.
TEST(SmallFiles, RestoredOnTheCallerKeepThePromisesOfAThreadedRun) {
  const std::wstring dir = Dir(L"small");
  const FILETIME stamp = UnixTimeToFileTime(1700000000);
  struct TCase {
    const wchar_t* Name;
    bool Gz;
    DWORD SourceAttr;
    bool ReadOnlyDest;
    bool Joined;
  };
  const TCase cases[] = {
      {L"copy", false, FILE_ATTRIBUTE_ARCHIVE, false, false},
      {L"copy-readonly", false, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN, true, false},
      {L"gz", true, FILE_ATTRIBUTE_ARCHIVE, false, false},
      {L"gz-over-readonly", true, FILE_ATTRIBUTE_ARCHIVE, true, false},
      {L"gz-joined", true, FILE_ATTRIBUTE_ARCHIVE, false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::string(c.Name, c.Name + wcslen(c.Name)));
    const std::wstring plain = dir + c.Name + L".txt", dest = dir + c.Name + L".out";
    // The joined case uses 100000 bytes so the first member is large and the appended tail member
    // is small.
    std::string expected = Pattern(c.Joined ? 100000 : 1000, 3);
    WriteBytes(plain, expected);
    // Only the plain file's time is set; the gz file gets this time through its header, and the
    // destination must end up with it in every case.
    ASSERT_EQ(SetFileWriteTime(plain, stamp, false), 0u);
    std::wstring source = plain;
    if (c.Gz) {
      source = plain + L".gz";
      ASSERT_EQ(Gzip(plain, source), 0);
      if (c.Joined) {
        WriteBytes(dir + L"tail.txt", "tail\n");
        ASSERT_EQ(Gzip(dir + L"tail.txt", dir + L"tail.gz"), 0);
        std::string joined = ReadBytes(source) + ReadBytes(dir + L"tail.gz");
        // Same clearing of the size field as in RestoresJoinedMembersWhole.
        for (int i = 16; i < 32; ++i) joined[i] = 0;  // read as plain gzip, member by member
        WriteBytes(source, joined);
        expected += "tail\n";
      }
    } else {
      // Attributes are set only on a plain source; for gz cases the expectation reads back the .gz
      // file's own attributes.
      SetFileAttributesW(source.c_str(), c.SourceAttr);
    }
    WriteBytes(dest, "old");
    if (c.ReadOnlyDest) SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_READONLY);

    TFileData data;
    DWORD error = 0;
    std::unique_ptr<TFileStream> opened = OpenSourceFile(source, data, error);
    ASSERT_TRUE(opened) << error;
    // FileSize is the size on disk of what was opened, which for gz cases is the packed size.
    EXPECT_EQ(data.FileSize, static_cast<int64_t>(ReadBytes(source).size()));
    std::unique_ptr<TCopyThread> worker;
    int64_t size = data.FileSize;
    if (c.Gz) {
      TGzFileInfo info;
      ASSERT_TRUE(ReadGzInfo(*opened, info));
      auto gunzip = std::make_unique<TGUnZipThread>(source, dest, nullptr, true, BufSize, tpNormal);
      gunzip->SetHeader(info);
      // The size passed to TakeSource is the larger of the header's uncompressed size and the
      // packed file's size.
      size = std::max(info.USize, data.FileSize);
      worker = std::move(gunzip);
    } else {
      worker = std::make_unique<TCopyThread>(source, dest, true, BufSize, tpNormal);
    }
    worker->SetOverwrite(true);
    DWORD reportedOn = 0;
    worker->SetOnProgress([&](TFileAction, int64_t, bool) { reportedOn = GetCurrentThreadId(); });
    ASSERT_TRUE(worker->TakeSource(std::move(opened), data, size));
    // Taking a small source shrinks the buffer below BufSize: 1000 or 100000 bytes against 524288.
    EXPECT_LT(worker->BufferSize(), static_cast<uint32_t>(BufSize));
    EXPECT_EQ(worker->RunHere(), 0) << worker->SysErrorMsg();
    // RunHere calls the handler on the calling thread, not on a worker thread.
    EXPECT_EQ(reportedOn, GetCurrentThreadId());
    // Freed before the checks below, so that the destination is read only after the worker is
    // destroyed.
    worker.reset();

    EXPECT_TRUE(ReadBytes(dest) == expected);
    const FILETIME written = GetFileWriteTime(dest);
    EXPECT_EQ(CompareFileTime(&stamp, &written), 0);
    const DWORD attr = GetFileAttributesW(dest.c_str());
    const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN;
    // For copy-readonly the source's read-only and hidden bits must both reach the destination,
    // even though that destination was read-only before.
    EXPECT_EQ(attr & kept, c.Gz ? GetFileAttributesW(source.c_str()) & kept : c.SourceAttr & kept);
    EXPECT_TRUE(Leftovers(dir).empty());
    // Clears read-only so the files can be rewritten or removed by a later run of the test.
    SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_NORMAL);
    SetFileAttributesW(source.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// Cancelled before it ran on the caller: nothing is written and the
// destination stays; a source that is not there is told as such.
TEST(SmallFiles, CancelledOrMissingOnTheCallerLeaveTheDestination) {
  const std::wstring dir = Dir(L"smallcancel");
  WriteBytes(dir + L"src.txt", "new");
  WriteBytes(dir + L"dst.txt", "old");
  TFileData data;
  DWORD error = 0;
  {
    TCopyThread worker(dir + L"src.txt", dir + L"dst.txt", true, BufSize, tpNormal);
    worker.SetOverwrite(true);
    // TakeSource must succeed even though the worker is cancelled straight after it.
    ASSERT_TRUE(worker.TakeSource(OpenSourceFile(dir + L"src.txt", data, error), data, data.FileSize));
    worker.CancelThread();
    // Only the reason is compared, not the severity or the operation.
    EXPECT_EQ(ResultReason(worker.RunHere()), rsUserBreak);
  }
  EXPECT_EQ(ReadBytes(dir + L"dst.txt"), "old");
  EXPECT_TRUE(Leftovers(dir).empty());

  EXPECT_FALSE(OpenSourceFile(dir + L"none.txt", data, error));
  // OpenSourceFile returns null and passes the system error code back through error.
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  TCopyThread missing(dir + L"none.txt", dir + L"dst.txt", true, BufSize, tpNormal);
  missing.SetOverwrite(true);
  // Without TakeSource, RunHere reports the missing source as rsFileNotFound.
  EXPECT_EQ(missing.RunHere(), ResultCode(sevError, rsFileNotFound, opCopy));
  EXPECT_EQ(ReadBytes(dir + L"dst.txt"), "old");
}

TEST(GzipThreads, TwoRestoresAtOnce) {
  const std::wstring dir = Dir(L"parallel");
  const std::string data = Pattern(4 * BufSize);
  WriteBytes(dir + L"data.txt", data);
  ASSERT_EQ(Gzip(dir + L"data.txt", dir + L"data.gz"), 0);
  // Both workers read the same packed file at once and write to different destinations.
  TGUnZipThread a(dir + L"data.gz", dir + L"a.txt", nullptr, true, BufSize, tpNormal);
  TGUnZipThread b(dir + L"data.gz", dir + L"b.txt", nullptr, true, BufSize, tpNormal);
  a.Start();
  b.Start();
  WaitForThreadPumping(a);
  WaitForThreadPumping(b);
  EXPECT_EQ(a.ErrorCode(), 0);
  EXPECT_EQ(b.ErrorCode(), 0);
  EXPECT_TRUE(ReadBytes(dir + L"a.txt") == data);
  EXPECT_TRUE(ReadBytes(dir + L"b.txt") == data);
}

TEST(DecryptThread, RestoresAndRefusesWrongPasswords) {
  const std::wstring dir = Dir(L"enc");
  const std::string data = Pattern(BufSize + 7);
  // An enc file: short header with key mode 2, then the AES stream.
  TEncryption writer("enc password", 2, BufSize);
  TMemoryStream plain(std::vector<uint8_t>(data.begin(), data.end())), encrypted;
  ASSERT_TRUE(writer.EncryptStream(plain, encrypted, false));
  // Four header bytes are glued in front of the encrypted stream, as the comment above describes.
  const std::string enc = std::string("LME\x52", 4) + std::string(encrypted.Data().begin(), encrypted.Data().end());
  WriteBytes(dir + L"f.txt.enc", enc);

  TEncryption right("enc password", 1, BufSize);  // the header's key mode wins
  TEncryption wrong("not it", 1, BufSize);
  WriteBytes(dir + L"f.txt", "precious");
  {
    // The wrong password is tried first, so the destination still holds "precious" when it fails.
    TDecryptThread worker(dir + L"f.txt.enc", dir + L"f.txt", &wrong, true, BufSize, tpNormal);
    worker.SetOverwrite(true);
    EXPECT_EQ(RunWorker(worker), ResultCode(sevError, rsDecryptionFailed, opEncrypt));
  }
  // Unlike damage, a wrong password marks the password as rejected.
  EXPECT_TRUE(wrong.PasswordRejected());
  EXPECT_EQ(ReadBytes(dir + L"f.txt"), "precious");
  {
    TDecryptThread worker(dir + L"f.txt.enc", dir + L"f.txt", &right, true, BufSize, tpNormal);
    worker.SetOverwrite(true);
    EXPECT_EQ(RunWorker(worker), 0);
  }
  EXPECT_FALSE(right.PasswordRejected());
  EXPECT_TRUE(ReadBytes(dir + L"f.txt") == data);
  {
    // Without a password the file is copied as it is.
    TDecryptThread worker(dir + L"f.txt.enc", dir + L"copy.enc", nullptr, true, BufSize, tpNormal);
    EXPECT_EQ(RunWorker(worker), 0);
  }
  // The copy made without a password must match the enc file byte for byte, header included.
  EXPECT_TRUE(ReadBytes(dir + L"copy.enc") == enc);
  EXPECT_TRUE(Leftovers(dir).empty());
}

// An enc file as the backup writes one: short header with key mode 3, then
// the AES stream of Data.
std::string EncFile(const std::string& data, const std::string& password) {
  TEncryption writer(password, 3, BufSize);
  TMemoryStream plain(std::vector<uint8_t>(data.begin(), data.end())), encrypted;
  EXPECT_TRUE(writer.EncryptStream(plain, encrypted, false));
  // Built like the enc file in RestoresAndRefusesWrongPasswords, with a different header and key
  // mode.
  return std::string("LME\x5A", 4) + std::string(encrypted.Data().begin(), encrypted.Data().end());
}

// A damaged byte anywhere in the data is told by the authentication code,
// whichever block it is in, and the file restored before stays as it was.
TEST(DecryptThread, DamageInAnyBlockLeavesTheDestinationAlone) {
  const std::wstring dir = Dir(L"encdamage");
  // Four full buffers plus a 1000-byte last block, so there is a first, a middle and a last block
  // to damage.
  const std::string data = Pattern(4 * BufSize + 1000, 3);
  const std::string good = EncFile(data, "enc password");
  const size_t dataStart = 4 + 16 + 2;  // header, salt, verifier
  struct TCase {
    const char* Name;
    size_t At;
  };
  const TCase cases[] = {
      {"first block", dataStart + 100},
      {"middle block", dataStart + 2 * BufSize + 7},
      {"last block", good.size() - 10 - 3},
      {"authentication code", good.size() - 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string damaged = good;
    // Flipping bit 0x20 changes exactly one byte per case.
    damaged[c.At] ^= 0x20;
    WriteBytes(dir + L"f.bin.enc", damaged);
    WriteBytes(dir + L"f.bin", "precious");
    TEncryption crypt("enc password", 1, BufSize);
    TDecryptThread worker(dir + L"f.bin.enc", dir + L"f.bin", &crypt, true, BufSize, tpNormal);
    worker.SetOverwrite(true);
    EXPECT_EQ(RunWorker(worker), ResultCode(sevError, rsDecryptionFailed, opEncrypt));
    // Damage must not be taken for a wrong password.
    EXPECT_FALSE(crypt.PasswordRejected());
    EXPECT_EQ(ReadBytes(dir + L"f.bin"), "precious");
    EXPECT_TRUE(Leftovers(dir).empty());
  }
  // The undamaged file restores: the cases above failed for their byte only.
  WriteBytes(dir + L"f.bin.enc", good);
  TEncryption crypt("enc password", 1, BufSize);
  TDecryptThread worker(dir + L"f.bin.enc", dir + L"f.bin", &crypt, true, BufSize, tpNormal);
  worker.SetOverwrite(true);
  EXPECT_EQ(RunWorker(worker), 0);
  EXPECT_TRUE(ReadBytes(dir + L"f.bin") == data);
}

// Cancel while a large file is restored: the worker stops after the block
// under way, however far the reading ran ahead, and the file restored
// before stays as it was.
TEST(DecryptThread, CancelStopsWithinOneBlock) {
  const std::wstring dir = Dir(L"enccancel");
  // Forty-eight buffers, far more than the reading can run ahead of the writing.
  WriteBytes(dir + L"big.bin.enc", EncFile(Pattern(48 * BufSize, 5), "enc password"));
  WriteBytes(dir + L"big.bin", "precious");
  TEncryption crypt("enc password", 1, BufSize);
  TDecryptThread worker(dir + L"big.bin.enc", dir + L"big.bin", &crypt, true, BufSize, tpNormal);
  worker.SetOverwrite(true);
  int64_t atCancel = -1, last = 0;
  worker.SetOnProgress([&](TFileAction, int64_t count, bool) {
    // Skips the negated total; only block counts are tracked.
    if (count <= 0) return;
    last = count;
    // Cancels only once, at the first count that reaches four buffers.
    if (count >= 4 * BufSize && atCancel < 0) {
      atCancel = count;
      worker.CancelThread();
    }
  });
  EXPECT_EQ(RunWorker(worker), ResultCode(sevNone, rsUserBreak, opEncrypt));
  ASSERT_GT(atCancel, 0);
  // At most one more buffer is counted after the cancel.
  EXPECT_LE(last - atCancel, BufSize);
  // The run must stop well before the whole file, far below its 48 buffers.
  EXPECT_LT(last, 8 * BufSize);
  EXPECT_EQ(ReadBytes(dir + L"big.bin"), "precious");
  EXPECT_TRUE(Leftovers(dir).empty());
}

}  // namespace

namespace {

// The copy thread's toolbox run by a test: Job gets the worker.
class TToolbox : public TCopyThread {
public:
  using TJob = std::function<int(TToolbox&)>;
  // The empty paths and 4096-byte buffer are never used to open files; each job works on the
  // streams it builds itself.
  explicit TToolbox(TJob Job, TEncryption* Crypt = nullptr)
      : TCopyThread(L"", L"", true, 4096, tpNormal), FJob(std::move(Job)) {
    // The crypt is attached here for the jobs that decrypt; it may be null.
    AttachEncryption(Crypt);
  }
  using TCopyThread::CompareStreams;
  using TCopyThread::DecompressData;
  using TCopyThread::ExtractZipEntry;
  using TCopyThread::FCrc;
  using TCopyThread::FOutLimit;

protected:
  // The job runs in place of the normal copy, and its return value becomes the worker's error
  // code.
  int Run() override { return FJob(*this); }

private:
  TJob FJob;
};

// The worker lives only for this call, so anything a job must keep has to go through captured
// variables.
int RunJob(TToolbox::TJob job, TEncryption* crypt = nullptr) {
  TToolbox worker(std::move(job), crypt);
  return RunWorker(worker);
}

TMemoryStream Stream(const std::string& bytes) {
  return TMemoryStream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::string RawDeflate(const std::string& data) {
  TMemoryStream out;
  // Negative window bits, as zlib takes them, give raw deflate with no header or trailer, the form
  // a zip entry stores.
  TZCompressionStream z(out, zcDefault, -15);
  z.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
  // Finish flushes the last compressed bytes; without it the data would be cut off.
  z.Finish();
  return std::string(out.Data().begin(), out.Data().end());
}

// A destination that fails the way disks do.
class TFailingStream : public TStream {
public:
  // Code 0 means short writes without an error, any other code is thrown; After counts the writes
  // that succeed first.
  explicit TFailingStream(int Code, int32_t After) : FCode(Code), FAfter(After) {}
  int32_t Read(void*, int32_t) override { return 0; }
  int32_t Write(const void*, int32_t Count) override {
    // The first After writes claim the whole count as written.
    if (FAfter-- > 0) return Count;
    if (FCode == 0) return Count / 2;  // short, without an error
    throw EWriteFileStreamError(FCode);
  }

private:
  int FCode;
  int32_t FAfter;
};

TEST(CopyToolbox, CompareStreams) {
  const std::string a = Pattern(10000);
  std::string b = a;
  b[7777] ^= 1;
  const struct {
    const char* name;
    std::string other;
    int code;
  } cases[] = {{"equal", a, 0},
               {"shorter", a.substr(1), ResultCode(sevError, rsSizeMismatch, opCopy)},
               {"one byte differs", b, ResultCode(sevError, rsDifferentContent, opCopy)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunJob([&](TToolbox& w) {
                TMemoryStream s = Stream(a), d = Stream(c.other);
                return w.CompareStreams(s, d, false);
              }),
              c.code);
  }
}

TEST(CopyToolbox, DecompressDataReportsWriteFailuresAndOverlongOutput) {
  const std::string data = Pattern(50000);
  const std::string packed = RawDeflate(data);
  const struct {
    const char* name;
    int writeCode;  // -1: a destination that works
    int64_t limit;
    int code;
  } cases[] = {
      {"disk full", ERROR_DISK_FULL, -1, ResultCode(sevError, rsLowDiskSpace, opCopy)},
      {"short write", 0, -1, ResultCode(sevError, rsLowDiskSpace, opCopy)},
      {"access denied", ERROR_ACCESS_DENIED, -1, ResultCode(sevError, rsWriteFile, opCopy)},
      {"more than the stored size", -1, 49999, ResultCode(sevError, rsCorruptFile, opCopy)},
      {"exactly the stored size", -1, 50000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    uint32_t crc = 0;
    EXPECT_EQ(RunJob([&](TToolbox& w) {
                TMemoryStream source = Stream(packed), good;
                // Three writes go through before the failing stream starts to fail.
                TFailingStream bad(c.writeCode, 3);
                // The cases with a working destination set a limit on the output; 49999 is one
                // byte below the 50000 inflated bytes, and 50000 is exactly their size.
                w.FOutLimit = c.limit;
                const int r = w.DecompressData(source, c.writeCode < 0 ? static_cast<TStream*>(&good) : &bad,
                                               static_cast<int64_t>(packed.size()), false);
                // FCrc is read inside the job, because the worker is gone once RunJob returns.
                crc = w.FCrc;
                return r;
              }),
              c.code);
    if (c.code == 0) {
      // On success FCrc must equal the CRC-32 of all the inflated bytes.
      EXPECT_EQ(crc, Crc32(0, reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    }
  }
}

// A local header and its data, as the zip writer lays them out.
std::string ZipEntry(const std::string& data, uint16_t method, uint16_t flag, const std::string& stored,
                     const std::vector<uint8_t>& extra = {}) {
  TZipLocalHeader h;
  h.Method = method;
  h.Flag = flag;
  h.Crc = Crc32(0, reinterpret_cast<const uint8_t*>(data.data()), data.size());
  h.CSize = static_cast<uint32_t>(stored.size());
  h.USize = static_cast<uint32_t>(data.size());
  // Five is the length of the "a.txt" appended after the header.
  h.NameLength = 5;
  h.ExtraLength = static_cast<uint16_t>(extra.size());
  uint8_t bytes[TZipLocalHeader::Size];
  h.Encode(bytes);
  // Laid out as header, name, extra field, then the stored bytes.
  return std::string(reinterpret_cast<char*>(bytes), sizeof bytes) + "a.txt" + std::string(extra.begin(), extra.end()) +
         stored;
}

TEST(CopyToolbox, ExtractZipEntry) {
  const std::string data = Pattern(70000);
  TEncryption crypt("zip password", 3, 4096);
  TMemoryStream plain = Stream(RawDeflate(data)), sealed;
  ASSERT_TRUE(crypt.EncryptStream(plain, sealed, false));
  std::vector<uint8_t> aes;
  TPKExtraEncField field;
  field.KeyMode = 3;
  AppendAesField(aes, field);
  // Method 99 with flag 1 and the AES extra field for key mode 3, holding the deflated data
  // encrypted.
  const std::string encrypted = ZipEntry(data, 99, 1, std::string(sealed.Data().begin(), sealed.Data().end()), aes);
  std::string damaged = ZipEntry(data, 8, 0, RawDeflate(data));
  // Offset 14 of a local header is the CRC-32, so this flips one bit of it.
  damaged[14] ^= 1;  // the CRC
  // The CRC of the data, sizes that are not theirs.
  std::string inflatesPast = ZipEntry(data, 8, 0, RawDeflate(data));
  // Offset 22 is the uncompressed size: set to 1000, far below the 70000 bytes the data inflates
  // to.
  ZipBytes::Put32(reinterpret_cast<uint8_t*>(&inflatesPast[22]), 1000);
  std::string inflatesShort = ZipEntry(data, 8, 0, RawDeflate(data));
  // Set to 70001, one byte more than the data inflates to.
  ZipBytes::Put32(reinterpret_cast<uint8_t*>(&inflatesShort[22]), static_cast<uint32_t>(data.size() + 1));

  TEncryption wrong("not it", 3, 4096);
  const struct {
    const char* name;
    std::string entry;
    TEncryption* crypt;
    int code;
  } cases[] = {
      {"stored", ZipEntry(data, 0, 0, data), nullptr, 0},
      {"deflated", ZipEntry(data, 8, 0, RawDeflate(data)), nullptr, 0},
      {"encrypted", encrypted, &crypt, 0},
      {"encrypted, no password", encrypted, nullptr, ResultCode(sevError, rsDecryptionFailed, opCopy)},
      {"encrypted, wrong password", encrypted, &wrong, ResultCode(sevError, rsDecryptionFailed, opCopy)},
      {"bad crc", damaged, nullptr, ResultCode(sevError, rsReadFile, opCopy)},
      {"no local header", "PK\x01\x02" + std::string(60, '\0'), nullptr, ResultCode(sevNone, rsIllegalHeader, opCopy)},
      // Never a file of other bytes than the header promises.
      {"method bzip2", ZipEntry(data, 12, 0, data), nullptr, ResultCode(sevError, rsUnsupportedFormat, opCopy)},
      {"traditional encryption", ZipEntry(data, 8, 1, RawDeflate(data)), &crypt,
       ResultCode(sevError, rsUnsupportedFormat, opCopy)},
      {"sizes in a data descriptor", ZipEntry(data, 8, ZipFlagDataDescriptor, RawDeflate(data)), nullptr,
       ResultCode(sevError, rsUnsupportedFormat, opCopy)},
      {"stored sizes differ", ZipEntry(data + "x", 0, 0, data), nullptr, ResultCode(sevError, rsCorruptFile, opCopy)},
      {"inflates past its size", inflatesPast, nullptr, ResultCode(sevError, rsCorruptFile, opCopy)},
      {"inflates short of its size", inflatesShort, nullptr, ResultCode(sevError, rsCorruptFile, opCopy)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out;
    EXPECT_EQ(RunJob(
                  [&](TToolbox& w) {
                    TMemoryStream source = Stream(c.entry), dest;
                    const int r = w.ExtractZipEntry(source, dest);
                    // The output is copied out inside the job, since dest is freed when the job
                    // ends.
                    out.assign(dest.Data().begin(), dest.Data().end());
                    return r;
                  },
                  c.crypt),
              c.code);
    if (c.code == 0) {
      EXPECT_TRUE(out == data);
    }
  }
}

TEST(CopyStreamThread, CopiesALengthWithProgress) {
  const std::string data = Pattern(10000);
  // Four extra bytes follow the data; they must not be copied.
  TMemoryStream source = Stream(data + "tail"), dest;
  TCopyStreamThread worker(source, dest, static_cast<int64_t>(data.size()), true, false, 4096, tpNormal);
  std::vector<int64_t> counts;
  worker.SetOnProgress([&](TFileAction, int64_t c, bool) { counts.push_back(c); });
  worker.Start();
  WaitForThreadPumping(worker);
  EXPECT_TRUE(worker.Done());
  EXPECT_EQ(worker.ErrorCode(), 0);
  EXPECT_TRUE(std::string(dest.Data().begin(), dest.Data().end()) == data);
  // A 4096-byte buffer over 10000 bytes gives two full blocks and 1808 bytes more; no negated
  // total is reported here.
  EXPECT_EQ(counts, (std::vector<int64_t>{4096, 8192, 10000}));

  TMemoryStream shortSource = Stream("abc"), sink;
  // Asks for 10 bytes from a 3-byte source.
  TCopyStreamThread failing(shortSource, sink, 10, true, false, 4096, tpNormal);
  failing.Start();
  WaitForThreadPumping(failing);
  // Running out of source ends with a read error of severity sevNone.
  EXPECT_EQ(failing.ErrorCode(), ResultCode(sevNone, rsReadFile, opCopy));
}

TEST(CopyThread, ShellCopy) {
  const std::wstring dir = Dir(L"shell");
  const std::string data = Pattern(3000);
  WriteBytes(dir + L"src.bin", data);
  TCopyThread worker(dir + L"src.bin", dir + L"dst.bin", true, BufSize, tpNormal);
  // The copy is handed to the shell quietly; the test expects the same bytes as the block copy
  // gives.
  worker.SetShellCopy(scmCopy | scmQuiet);
  EXPECT_EQ(RunWorker(worker), 0);
  EXPECT_TRUE(ReadBytes(dir + L"dst.bin") == data);
}

}  // namespace
