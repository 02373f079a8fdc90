// The archive writer and its workers: what it writes is read back by our
// reader, ZIP64 records appear exactly where 32-bit fields run out, failed
// entries leave no trace, and an existing target survives until the new
// archive is complete.
#include "archive/ZipWrite.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "archive/AesLib.h"
#include "archive/FileErrors.h"
#include "archive/ZLibEx.h"
#include "archive/ZipFormat.h"
#include "archive/ZipRead.h"
#include "files/FileUtils.h"
#include "tests/archive/ZipTestArchive.h"
#include "tests/support/TestSupport.h"

namespace {

using ziptest::FilesIn;
using ziptest::Password;
using ziptest::ZipErrorOf;
using ziptest::ZipFailure;

// A folder of its own for each case, emptied of what an earlier run left.
std::wstring Dir(const std::wstring& name) { return ziptest::CaseDir(L"zipwrite", name); }

// Builds test data that is the same on every call with the same arguments, so a test can build it
// again to compare with what was extracted. With random set, each byte is the top byte of a linear
// congruential state seeded from seed. Otherwise the bytes are letters in runs of seven, which
// deflate well: seed 1 gives 'b' for bytes 0 to 6, then 'c' for bytes 7 to 13, and so on.
std::string Pattern(size_t size, uint32_t seed, bool random) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    s[i] = random ? static_cast<char>(x >> 24) : static_cast<char>('a' + (i / 7 + seed) % 26);
  }
  return s;
}

// The archive's entries as our reader lists them, each with its data.
struct TReadEntry {
  std::wstring Name;
  TPkHeader Header;
  std::string Data;
};

// Lists the archive with our reader and extracts each file entry to out plus "x" and its index in
// the directory. The first entry therefore lands in "x0", which later tests read directly. Folder
// entries keep empty Data.
std::vector<TReadEntry> ReadBack(const std::wstring& archive, const std::string& password, const std::wstring& out) {
  std::vector<TReadEntry> entries;
  TZipRead zip(archive, password, 1, 0);
  zip.ReadDirectory(nullptr);
  for (size_t i = 0; i < zip.Directory().size(); ++i) {
    const TZipListItem& item = zip.Directory()[i];
    // The header is copied by value so the entry outlives the reader that owns it.
    TReadEntry e{std::wstring(item.Name), *item.Header, {}};
    if (!item.Header->IsDir) {
      const std::wstring target = out + L"x" + std::to_wstring(i);
      zip.ExtractToFile(static_cast<int>(i), target, false);
      e.Data = test::ReadBytes(target);
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string FileBytes(const std::wstring& path) { return test::ReadBytes(path); }

// Looks for the four signature bytes anywhere in the archive, in the byte order ZipBytes writes. A
// match inside entry data would also count.
bool Contains(const std::string& bytes, uint32_t signature) {
  uint8_t sig[4];
  ZipBytes::Put32(sig, signature);
  return bytes.find(std::string(reinterpret_cast<char*>(sig), 4)) != std::string::npos;
}

// ---------------------------------------------------------------------------

struct TRoundTrip {
  const char* Label;
  std::string Password;
  int KeyMode;
  bool EncNames;
  bool Compress;
  // Segment size of a split archive; 0 writes one file without segments.
  int64_t MaxSize;
};

class ZipWriteRoundTrip : public ::testing::TestWithParam<TRoundTrip> {};

TEST_P(ZipWriteRoundTrip, ReadsBackWhatWasWritten) {
  const TRoundTrip& c = GetParam();
  // Labels are ASCII, so widening them char by char gives the folder name.
  const std::wstring dir = Dir(std::wstring(c.Label, c.Label + strlen(c.Label)));
  const std::wstring src = dir + L"src\\";
  CreateDirectoryW(src.c_str(), nullptr);
  CreateDirectoryW((src + L"sub").c_str(), nullptr);
  CreateDirectoryW((dir + L"out").c_str(), nullptr);
  struct TFile {
    std::wstring Name;
    std::string Data;
  };
  // The files deliberately cover the empty case, both sides of the 20-byte AE-1/AE-2 boundary,
  // data that shrinks, data that does not, and a name outside ASCII.
  const std::vector<TFile> files = {
      {L"empty.txt", ""},
      {L"small.txt", Pattern(19, 1, false)},           // AE-2 with encryption
      {L"twenty.bin", Pattern(20, 2, true)},           // AE-1
      {L"text.txt", Pattern(300000, 3, false)},        // shrinks
      {L"sub\\random.bin", Pattern(150000, 4, true)},  // does not shrink
      {L"sub\\\x00DC" L"ber \x4E2D.txt", "names"},     // OEM first byte, then UTF-8
  };
  for (const TFile& f : files) test::WriteBytes(src + f.Name, f.Data);
  const std::wstring archive = dir + L"a.zip";
  {
    // The segment size, password and key mode come from the case.
    TZipWrite zip(archive, src, c.MaxSize, c.Password, c.KeyMode, 0x10000);
    zip.SetEncryptNames(c.EncNames);
    // Every case with EncNames set also has a password, so the setting is expected to hold.
    EXPECT_EQ(c.EncNames, zip.EncryptNames());
    // The folder is added first, so the reader lists it at index 0 and file i at index i + 1.
    zip.AddDir(src + L"sub");
    for (const TFile& f : files) {
      int ratio = 0;
      // ratio reports the compression of the entry; -1 is what the writer gives when it did not
      // compress.
      zip.AddFile(src + f.Name, ratio, c.Compress);
      if (f.Name == L"text.txt") {
        // Only text.txt is large and repetitive enough that deflating must give a ratio in [0,
        // 1000).
        EXPECT_EQ(c.Compress, ratio >= 0 && ratio < 1000);
      }
      // Empty and random files, and every file when not compressing, report -1.
      if (f.Name == L"empty.txt" || f.Name == L"sub\\random.bin" || !c.Compress) {
        EXPECT_EQ(-1, ratio);
      }
    }
    zip.WriteDirectory();
    zip.Verify();
  }
  // Segments are named a.z01, a.z02 and so on, and the last part stays a.zip. Only the numbered
  // segments must be exactly MaxSize.
  if (c.MaxSize > 0) {
    // Every segment but the last is filled to the maximum size exactly.
    ASSERT_TRUE(test::Exists(dir + L"a.z01"));
    for (int i = 1; test::Exists(dir + L"a.z0" + std::to_wstring(i)); ++i) {
      EXPECT_EQ(static_cast<size_t>(c.MaxSize), FileBytes(dir + L"a.z0" + std::to_wstring(i)).size());
    }
    // The first segment starts with the split marker signature.
    EXPECT_EQ(ZipSplitMarker, ZipBytes::Get32(reinterpret_cast<const uint8_t*>(FileBytes(dir + L"a.z01").data())));
  }
  const std::vector<TReadEntry> read = ReadBack(archive, c.Password, dir + L"out\\");
  // One more entry than files: the "sub" folder.
  ASSERT_EQ(files.size() + 1, read.size());
  EXPECT_EQ(L"sub", read[0].Name);
  EXPECT_TRUE(read[0].Header.IsDir);
  for (size_t i = 0; i < files.size(); ++i) {
    const TReadEntry& e = read[i + 1];
    EXPECT_EQ(files[i].Name, e.Name);
    EXPECT_EQ(files[i].Data, e.Data) << i;
    // Sizes and CRC are written into the local header, never into a trailing data descriptor.
    EXPECT_EQ(0, e.Header.GpFlag & ZipFlagDataDescriptor);
    const bool enc = !c.Password.empty();
    // Without a password, an empty file is stored even when compressing. With a password, every
    // entry has the AES method.
    EXPECT_EQ(enc ? ZipMethodAes : (c.Compress && !files[i].Data.empty() ? ZipMethodDeflate : ZipMethodStored),
              e.Header.CompMethod);
    if (enc) {
      EXPECT_EQ(c.KeyMode, e.Header.EncMode);
      // small.txt (19 bytes) and empty.txt are AE-2 with CRC 0, and twenty.bin (20 bytes) is AE-1.
      const bool ae2 = files[i].Data.size() < 20;
      EXPECT_EQ(ae2 ? ZipAesVersion2 : ZipAesVersion1, e.Header.EncVers);
      if (ae2) {
        EXPECT_EQ(0u, e.Header.CRC);
      }
      // Only the empty file is stored inside its AES wrapper.
      EXPECT_EQ(files[i].Data.empty() ? ZipMethodStored : ZipMethodDeflate, e.Header.EncMeth);
      EXPECT_EQ(ZipVersionAes, e.Header.PkVersion);
    }
    EXPECT_EQ(c.EncNames, (e.Header.GpFlag & ZipFlagEncryptedName) != 0);
  }
  // Without the password, names are 1-based eight-digit positions: directory entry 0 is
  // "00000001", and entry 6, the last of seven, is "00000007".
  if (c.EncNames) {
    // Without the password the entries are listed under their positions.
    TZipRead zip(archive, "", 1, 0);
    zip.ReadDirectory(nullptr);
    ASSERT_EQ(read.size(), zip.Directory().size());
    EXPECT_EQ(L"00000001", zip.Directory()[0].Name);
    EXPECT_EQ(L"00000007", zip.Directory()[6].Name);
  }
  // The temporary name is gone; nothing but the archive (and its segments).
  for (const std::wstring& n : FilesIn(dir)) EXPECT_EQ(std::wstring::npos, n.find(L".tmp")) << n.size();
}

// Each label becomes the test's name. The split cases use segment sizes small enough that the
// 300000- and 150000-byte files span several segments.
INSTANTIATE_TEST_SUITE_P(Cases, ZipWriteRoundTrip,
                         ::testing::Values(TRoundTrip{"stored", "", 1, false, false, 0},
                                           TRoundTrip{"deflated", "", 1, false, true, 0},
                                           TRoundTrip{"aes128", Password, 1, false, true, 0},
                                           TRoundTrip{"aes192", Password, 2, false, true, 0},
                                           TRoundTrip{"aes256names", Password, 3, true, true, 0},
                                           TRoundTrip{"splitdeflated", "", 1, false, true, 65536},
                                           TRoundTrip{"splitstored", "", 1, false, false, 40000},
                                           TRoundTrip{"splitaes", Password, 3, true, true, 50000}),
                         [](const auto& p) { return std::string(p.param.Label); });

// An existing file of the archive's name is replaced only once the directory is written. Until
// then it must keep its bytes.
TEST(ZipWrite, KeepsTheTargetUntilTheArchiveIsComplete) {
  const std::wstring dir = Dir(L"target");
  const std::wstring archive = dir + L"a.zip";
  test::WriteBytes(archive, "the user's file");
  test::WriteBytes(dir + L"f.txt", Pattern(5000, 1, false));
  {
    TZipWrite zip(archive, dir, "", 1, 0);
    zip.AddFile(dir + L"f.txt", true);
    // While entries are written the writer works in another file, so the target is untouched.
    EXPECT_EQ("the user's file", FileBytes(archive));
    // Freed without its directory: the target stays, nothing is left.
  }
  EXPECT_EQ("the user's file", FileBytes(archive));
  // Two files left: the user's a.zip and f.txt, with no temporary file.
  EXPECT_EQ(2u, FilesIn(dir).size());
  {
    // 5000 stored bytes with 1000-byte segments need several segments.
    TZipWrite zip(archive, dir, 1000, "", 1, 0);
    zip.AddFile(dir + L"f.txt", false);  // several segments
    EXPECT_TRUE(test::Exists(dir + L"a.z01"));
  }
  EXPECT_EQ("the user's file", FileBytes(archive));
  // Abandoning also removes the segments written so far.
  EXPECT_EQ(2u, FilesIn(dir).size());
  {
    TZipWrite zip(archive, dir, "", 1, 0);
    zip.AddFile(dir + L"f.txt", true);
    zip.WriteDirectory();
  }
  // With ReadBack's out set to dir, the extracted "x0" is written beside the archive.
  EXPECT_EQ(1u, ReadBack(archive, "", dir).size());
}

// A stream that fails after some bytes, as a disk that goes away.
class TFailingStream : public TMemoryStream {
public:
  // Holds size bytes of 'x'.
  explicit TFailingStream(size_t size) : TMemoryStream(std::vector<uint8_t>(size, 'x')) {}
  int32_t Read(void* Buffer, int32_t Count) override {
    // A read that starts past byte 1000 throws, so the first reads succeed and the entry fails
    // partway through its data.
    if (Position() > 1000) throw EReadError(L"gone");
    return TMemoryStream::Read(Buffer, Count);
  }
};

TEST(ZipWrite, FailedEntriesAreCutOff) {
  const std::wstring dir = Dir(L"failed");
  const std::wstring archive = dir + L"a.zip";
  test::WriteBytes(dir + L"f.txt", Pattern(3000, 1, false));
  {
    // The writer's file position is captured after each step to prove that failed entries leave
    // nothing behind.
    TZipWrite zip(archive, dir, "", 1, 0x400);
    zip.AddFile(dir + L"f.txt", true);
    const int64_t end = zip.FilePosition();
    EXPECT_EQ(ZipFailure(rsReadFile),
              ZipErrorOf([&] { zip.AddStream(std::make_unique<TFailingStream>(100000), L"s", false); }));
    EXPECT_EQ(end, zip.FilePosition());
    EXPECT_EQ(ZipFailure(rsFileNotFound), ZipErrorOf([&] { zip.AddFile(dir + L"missing.txt", true); }));
    // A source failure does not set the writer's error flag, so later entries can still be added.
    EXPECT_FALSE(zip.ErrorFlag());
    // The core with data of a file that has gone since it was listed.
    WIN32_FIND_DATAW data{};
    data.nFileSizeLow = 10;
    int ratio = 0;
    EXPECT_EQ(ZipFailure(rsFileNotFound),
              ZipErrorOf([&] { zip.AddFile(dir + L"gone.txt", L"gone.txt", data, ratio, true); }));
    EXPECT_EQ(end, zip.FilePosition());
    zip.AddStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>(5000, 'y')), L"s.txt", true);
    // A folder entry added last can be taken off again; a file cannot.
    EXPECT_EQ(L"", zip.RemLastDir());
    CreateDirectoryW((dir + L"d").c_str(), nullptr);
    const int64_t beforeDir = zip.FilePosition();
    zip.AddDir(dir + L"d");
    // Removing the folder entry returns its name and rewinds the position to where it began.
    EXPECT_EQ(L"d", zip.RemLastDir());
    EXPECT_EQ(beforeDir, zip.FilePosition());
    zip.WriteDirectory();
    zip.Verify();
  }
  const std::vector<TReadEntry> read = ReadBack(archive, "", dir);
  // Only f.txt and s.txt remain, in that order.
  ASSERT_EQ(2u, read.size());
  EXPECT_EQ(std::string(5000, 'y'), read[1].Data);
}

// The archive file on a disk that fills up after Budget more bytes: the
// write that does not fit fails as the system reports it, or comes back
// short.
class TFillingZipStream : public TZipStream {
public:
  // Reopens an existing file for exclusive read and write.
  TFillingZipStream(const std::wstring& Name, int64_t Budget, bool Short)
      : TZipStream(Name, fmOpenReadWrite | fmShareExclusive), FBudget(Budget), FShort(Short) {}
  // Writes that fit are passed on and charged to the budget. A write larger than what is left
  // either throws ERROR_DISK_FULL or writes only the remainder and returns that shorter count. For
  // example, with a budget of 1000 and a Count of 65536, 1000 bytes are written and 1000 returned;
  // after that, any write of one byte or more runs past the budget.
  int32_t Write(const void* Buffer, int32_t Count) override {
    if (Count <= FBudget) {
      FBudget -= Count;
      return TZipStream::Write(Buffer, Count);
    }
    if (!FShort) throw EWriteFileStreamError(ERROR_DISK_FULL);
    const int32_t n = TZipStream::Write(Buffer, static_cast<int32_t>(FBudget));
    FBudget = 0;
    return n;
  }

private:
  int64_t FBudget;
  bool FShort;
};

// A writer whose archive file goes onto that disk.
class TFillingZipWrite : public TZipWrite {
public:
  using TZipWrite::TZipWrite;
  // The file being written is the only temporary file of the writer in Dir.
  void FillDiskAfter(const std::wstring& Dir, int64_t Budget, bool Short) {
    std::wstring temp;
    for (const std::wstring& name : FilesIn(Dir)) {
      // The writer's temporary file is the one whose name starts with "~zw".
      if (name.rfind(L"~zw", 0) == 0) temp = Dir + name;
    }
    ASSERT_FALSE(temp.empty());
    // The position is kept so the new stream continues exactly where the writer was.
    const int64_t position = FStream->Position();
    // The old stream is freed first, so its handle is closed before the exclusive reopen of the
    // same file.
    FStream.reset();
    FStream = std::make_unique<TFillingZipStream>(temp, Budget, Short);
    FStream->SetPosition(position);
  }
};

// A full disk while the entry data, the central directory or the end
// record are written: the failure is reported, the entry is cut off, and
// the user's file of the archive's name stays as it was.
TEST(ZipWrite, AFullDiskIsReportedAndKeepsTheTarget) {
  const std::wstring dir = Dir(L"fulldisk");
  const std::wstring archive = dir + L"a.zip";
  test::WriteBytes(dir + L"f.txt", Pattern(200000, 5, true));
  // The directory's one record: 46 bytes and the name.
  const int64_t record = static_cast<int64_t>(TZipCentralRecord::Size) + 5;
  struct TCase {
    const char* Label;
    bool InData;     // the disk fills while the entry is added
    int64_t Budget;  // bytes that still fit after the entry
    bool Short;
    int Expected;
  };
  // A budget of 1000 runs out inside the 200000 bytes of entry data. A budget of 10 runs out
  // inside the central record. A budget of record + 5 lets the record through but leaves only 5
  // bytes for the end record.
  const TCase cases[] = {
      {"entry data", true, 1000, false, ZipFailure(rsLowDiskSpace)},
      {"entry data, short write", true, 1000, true, ZipFailure(rsLowDiskSpace)},
      {"central directory", false, 10, false, ZipFailure(rsWriteFile)},
      {"central directory, short write", false, 10, true, ZipFailure(rsWriteFile)},
      {"end record", false, record + 5, false, ZipFailure(rsWriteFile)},
      {"end record, short write", false, record + 5, true, ZipFailure(rsWriteFile)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Label);
    // Rewritten each round, since every case must find it unchanged.
    test::WriteBytes(archive, "the user's file");
    {
      TFillingZipWrite zip(archive, dir, "", 1, 0x10000);
      if (c.InData) {
        const int64_t start = zip.FilePosition();
        zip.FillDiskAfter(dir, c.Budget, c.Short);
        EXPECT_EQ(c.Expected, ZipErrorOf([&] { zip.AddFile(dir + L"f.txt", L"f.txt", false); }));
        // A disk failure sets the error flag, unlike a failing source.
        EXPECT_TRUE(zip.ErrorFlag());
        // The partly written entry is cut off.
        EXPECT_EQ(start, zip.FilePosition());
      } else {
        // The entry goes in before the disk is made to fill, so only the directory write can fail.
        zip.AddFile(dir + L"f.txt", L"f.txt", false);
        zip.FillDiskAfter(dir, c.Budget, c.Short);
        EXPECT_EQ(c.Expected, ZipErrorOf([&] { zip.WriteDirectory(); }));
      }
      // The target is still intact while the failed writer is alive, and again after it is
      // destroyed.
      EXPECT_EQ("the user's file", FileBytes(archive));
    }
    EXPECT_EQ("the user's file", FileBytes(archive));
    EXPECT_EQ(2u, FilesIn(dir).size()) << "nothing of the failed archive is left";
  }
}

// When a new segment would not fit on the drive and OnFullDisk says stop,
// the archive stays closed: every later step fails, and the user's file of
// the archive's name stays as it was.
TEST(ZipWrite, OnFullDiskStopsTheArchive) {
  const std::wstring dir = Dir(L"onfulldisk");
  const std::wstring archive = dir + L"a.zip";
  test::WriteBytes(archive, "the user's file");
  test::WriteBytes(dir + L"f.txt", Pattern(5000, 6, false));
  int asked = 0;
  {
    // A segment size no drive has room for.
    TZipWrite zip(archive, dir, int64_t{1} << 60, "", 1, 0);
    zip.AddFile(dir + L"f.txt", true);
    // Returning true tells the writer to stop.
    zip.SetOnFullDisk([&asked] {
      ++asked;
      return true;
    });
    // The callback runs here; the return value is only checked, not explained.
    EXPECT_EQ(7, zip.NewSegment());
    // Once stopped, every later step fails with rsWriteFile and sets the error flag.
    EXPECT_EQ(ZipFailure(rsWriteFile), ZipErrorOf([&] { zip.AddFile(dir + L"f.txt", L"g.txt", true); }));
    EXPECT_TRUE(zip.ErrorFlag());
    EXPECT_EQ(ZipFailure(rsWriteFile), ZipErrorOf([&] { zip.WriteDirectory(); }));
  }
  // The callback is asked once. Later failures do not ask it again.
  EXPECT_EQ(1, asked);
  EXPECT_EQ("the user's file", FileBytes(archive));
  EXPECT_EQ(2u, FilesIn(dir).size()) << "no segment or temporary file is left";
}

TEST(ZipWrite, AnArchiveInAMissingFolderIsNotCreated) {
  const std::wstring dir = Dir(L"nofolder");
  // The constructor itself throws, and no writer comes into existence.
  EXPECT_EQ(ZipFailure(rsCreateFile), ZipErrorOf([&] { TZipWrite zip(dir + L"missing\\a.zip", dir, "", 1, 0); }));
}

TEST(ZipWrite, NamesAreEncryptedOnlyWithAPassword) {
  const std::wstring dir = Dir(L"names");
  TZipWrite zip(dir + L"a.zip", dir, "", 1, 0);
  zip.SetEncryptNames(true);
  // Without a password, the request to encrypt names is ignored.
  EXPECT_FALSE(zip.EncryptNames());
}

TEST(ZipWrite, CancelIsFinalAndCutsTheEntryOff) {
  const std::wstring dir = Dir(L"cancel");
  test::WriteBytes(dir + L"f.bin", Pattern(400000, 3, true));
  TZipWrite zip(dir + L"a.zip", dir, "", 1, 0x1000);
  const int64_t start = zip.FilePosition();
  // Cancels on the first progress report that carries bytes, that is, during the entry's data.
  zip.SetOnProgress([&zip](TFileAction, int64_t Count, bool) {
    if (Count > 0) zip.Cancel();
  });
  EXPECT_EQ(ZipFailure(rsUserBreak), ZipErrorOf([&] { zip.AddFile(dir + L"f.bin", true); }));
  // The cancelled entry is cut off.
  EXPECT_EQ(start, zip.FilePosition());
  zip.SetOnProgress(nullptr);
  // With no callback left, the next entry still fails: a cancel stays in force for the writer's
  // lifetime.
  EXPECT_EQ(ZipFailure(rsUserBreak), ZipErrorOf([&] { zip.AddFile(dir + L"f.bin", false); }));
  EXPECT_EQ(start, zip.FilePosition());
}

TEST(ZipWrite, AddsFilesByMasksUpToTheFirstEmptyOne) {
  const std::wstring dir = Dir(L"masks");
  for (const wchar_t* n : {L"a.txt", L"b.txt", L"c.log", L"d.bin"}) test::WriteBytes(dir + n, "data");
  // A folder whose name matches "*.txt" must not be added as a file.
  CreateDirectoryW((dir + L"folder.txt").c_str(), nullptr);
  std::vector<std::wstring> errors;
  int count = 0;
  {
    TZipWrite zip(dir + L"a.zip", dir, "", 1, 0);
    // The masks are read in order until the empty one, so "*.bin" after ";;" is never used. The
    // entries are named under "in".
    zip.AddFiles(dir, L"*.txt;*.log;;*.bin", L"in", count, &errors);
    zip.WriteDirectory();
  }
  EXPECT_EQ(3, count);
  EXPECT_TRUE(errors.empty());
  std::vector<std::wstring> names;
  for (const TReadEntry& e : ReadBack(dir + L"a.zip", "", dir)) names.push_back(e.Name);
  // Sorted because the order of enumeration is not fixed.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::wstring>{L"in\\a.txt", L"in\\b.txt", L"in\\c.log"}), names);
}

TEST(ZipWrite, RenamesAndDeletesTheArchiveWithItsSegments) {
  const std::wstring dir = Dir(L"rename");
  test::WriteBytes(dir + L"f.bin", Pattern(3000, 5, true));
  {
    // 3000 stored bytes in 1000-byte segments reach a.z03.
    TZipWrite zip(dir + L"a.zip", dir, 1000, "", 1, 0);
    zip.AddFile(dir + L"f.bin", false);
    zip.WriteDirectory();
    // The rename carries every segment with it, so no a.* file remains.
    zip.RenameZipFile(dir + L"b.zip");
  }
  EXPECT_FALSE(test::Exists(dir + L"a.zip"));
  EXPECT_FALSE(test::Exists(dir + L"a.z01"));
  EXPECT_TRUE(test::Exists(dir + L"b.z03"));
  ASSERT_EQ(1u, ReadBack(dir + L"b.zip", "", dir).size());
  // ReadBack extracted the single entry to "x0" in dir.
  EXPECT_EQ(Pattern(3000, 5, true), FileBytes(dir + L"x0"));
  {
    TZipWrite zip(dir + L"c.zip", dir, 1000, "", 1, 0);
    zip.AddFile(dir + L"f.bin", false);
    zip.WriteDirectory();
    // Deletes the finished archive together with its segments, so no name starting with 'c' is
    // left.
    zip.DeleteZipFile();
  }
  for (const std::wstring& n : FilesIn(dir)) EXPECT_NE(L'c', n[0]) << n.size();
}

// 65,535 entries: the end record's 16-bit count would be the sentinel.
TEST(ZipWrite, SixtyFiveThousandFiveHundredThirtyFiveEntriesGetZip64Records) {
  const std::wstring dir = Dir(L"count");
  CreateDirectoryW((dir + L"d").c_str(), nullptr);
  const std::wstring archive = dir + L"a.zip";
  {
    TZipWrite zip(archive, dir, "", 1, 0);
    // The same folder is added 0xFFFF times, giving 65535 entries.
    for (int i = 0; i < 0xFFFF; ++i) zip.AddDir(dir + L"d");
    zip.WriteDirectory();
  }
  const std::string bytes = FileBytes(archive);
  // The archive must hold at least the 22-byte end record, the 20-byte ZIP64 locator and the
  // 56-byte ZIP64 end record.
  ASSERT_GT(bytes.size(), 98u);
  // The archive has no comment, so the end record is the last 22 bytes.
  const uint8_t* end = reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size() - 22;
  EXPECT_EQ(ZipEndSignature, ZipBytes::Get32(end));
  // The total-entries field at offset 10 holds the sentinel.
  EXPECT_EQ(0xFFFF, ZipBytes::Get16(end + 10));
  // The ZIP64 locator sits directly before the end record.
  EXPECT_EQ(Zip64LocatorSignature, ZipBytes::Get32(end - 20));
  EXPECT_TRUE(Contains(bytes, Zip64EndSignature));
  TZipRead read(archive, "", 1, 0);
  read.ReadDirectory(nullptr);
  // The reader takes the real count from the ZIP64 records.
  EXPECT_EQ(0xFFFFu, read.Directory().size());
}

// An entry whose local header lies exactly at 0xFFFFFFFF: the offset goes
// into the central ZIP64 field. The gap before it is never written (sparse).
TEST(ZipWrite, OffsetAtTheSentinelGoesIntoZip64) {
  const std::wstring dir = Dir(L"offset");
  const std::wstring archive = dir + L"a.zip";
  {
    TZipWrite zip(archive, dir, "", 1, 0);
    // Moves the position so the local header starts at 0xFFFFFFFF, the smallest offset that needs
    // ZIP64.
    zip.SetFilePosition(0xFFFFFFFF);
    zip.AddStream(std::make_unique<TMemoryStream>(std::vector<uint8_t>(100, 'z')), L"s.txt", true);
    zip.WriteDirectory();
    zip.Verify();
  }
  {
    TZipRead read(archive, "", 1, 0);
    read.ReadDirectory(nullptr);
    ASSERT_EQ(1u, read.Directory().size());
    const TPkHeader& h = *read.Directory()[0].Header;
    // The offset equals the sentinel, and the Zip64 flag shows it was read from the ZIP64 field.
    EXPECT_EQ(0xFFFFFFFF, h.Offset);
    EXPECT_TRUE(h.Zip64);
    TMemoryStream out;
    EXPECT_TRUE(read.ExtractToStream(0, out));
    EXPECT_EQ(std::vector<uint8_t>(100, 'z'), out.Data());
  }
  // Removes the file of over 4 GiB.
  DeleteFileW(archive.c_str());
}

// A file listed small that has grown past 4 GiB when its data are read:
// its header has no room for the sizes, so the entry fails and is cut off.
// Reads 4 GiB (sparse, deflated to a few MiB): run by hand with
// --gtest_also_run_disabled_tests.
TEST(ZipWrite, DISABLED_FileThatGrewPast4GiBFailsItsEntry) {
  const std::wstring dir = Dir(L"grown");
  const std::wstring big = dir + L"big.bin";
  {
    const HANDLE h = CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    LARGE_INTEGER size;
    // 0x100000010 is 4 GiB plus 16 bytes; setting the end of the file makes it that long without
    // writing data.
    size.QuadPart = 0x100000010LL;
    SetFilePointerEx(h, size, nullptr, FILE_BEGIN);
    SetEndOfFile(h);
    CloseHandle(h);
  }
  WIN32_FIND_DATAW data{};
  // The listing claims 1000 bytes, so the writer plans a header without ZIP64.
  data.nFileSizeLow = 1000;
  int ratio = 0;
  TZipWrite zip(dir + L"a.zip", dir, "", 1, 0);
  const int64_t start = zip.FilePosition();
  // Reading more than fits in 32 bits fails as a size mismatch, and the entry is cut off.
  EXPECT_EQ(ZipFailure(rsSizeMismatch), ZipErrorOf([&] { zip.AddFile(big, L"big.bin", data, ratio, true); }));
  EXPECT_EQ(start, zip.FilePosition());
  DeleteFileW(big.c_str());
}

// ---------------------------------------------------------------------------
// The workers

struct TVerifyCase {
  const char* Label;
  bool Aes;
  bool Compress;
  // Flipping the lowest bit of that byte.
  int Damage;  // byte of the entry data to flip, -1 none
  bool WrongCrc;
  int Expected;
};

class ZipVerifyThread : public ::testing::TestWithParam<TVerifyCase> {};

TEST_P(ZipVerifyThread, ChecksTheEntryData) {
  const TVerifyCase& c = GetParam();
  const std::string text = Pattern(70000, 9, false);
  const std::vector<uint8_t> plain(text.begin(), text.end());
  TEncryption enc(Password, 3, 0x10000);
  TMemoryStream zip;
  uint32_t crc = 0;
  {
    // Writes the entry data in memory so the verifier can be run on it, with or without AES and
    // deflate.
    TZipWriteThread w(std::make_unique<TMemoryStream>(plain), c.Aes ? &enc : nullptr, &zip, c.Compress, true, false,
                      0x10000, tpNormal, nullptr);
    w.Start();
    w.WaitFor();
    ASSERT_EQ(0, w.ErrorCode());
    crc = w.Crc();
    EXPECT_EQ(static_cast<int64_t>(plain.size()), w.UncompressedSize());
    // The compressed size counts every byte written to the target, AES overhead included.
    EXPECT_EQ(zip.Size(), w.CompressedSize());
  }
  if (c.Damage >= 0) zip.Data()[static_cast<size_t>(c.Damage)] ^= 0x01;
  zip.SetPosition(0);
  // Checks the data against a CRC that is deliberately wrong by one bit when WrongCrc is set.
  TZipVerifyThread v(c.Aes ? &enc : nullptr, c.WrongCrc ? crc ^ 1 : crc, zip, zip.Size(),
                     static_cast<int64_t>(plain.size()), c.Compress, true, false, 0x10000, tpNormal, nullptr);
  v.Start();
  v.WaitFor();
  EXPECT_EQ(c.Expected, v.ErrorCode());
}

// "aesCrcNotUsed" passes with a wrong CRC, so AES data are not checked by CRC. Damaged AES data
// still fail.
INSTANTIATE_TEST_SUITE_P(Cases, ZipVerifyThread,
                         ::testing::Values(TVerifyCase{"stored", false, false, -1, false, 0},
                                           TVerifyCase{"deflated", false, true, -1, false, 0},
                                           TVerifyCase{"aes", true, true, -1, false, 0},
                                           TVerifyCase{"storedDamaged", false, false, 100, false, ZipFailure(rsVerifyFailed)},
                                           TVerifyCase{"deflatedWrongCrc", false, true, -1, true, ZipFailure(rsVerifyFailed)},
                                           TVerifyCase{"deflatedDamaged", false, true, 100, false, ZipFailure(rsVerifyFailed)},
                                           TVerifyCase{"aesDamaged", true, true, 200, false, ZipFailure(rsVerifyFailed)},
                                           TVerifyCase{"aesCrcNotUsed", true, true, -1, true, 0}),
                         [](const auto& p) { return std::string(p.param.Label); });

TEST(ZipWriteThread, WithoutSourceEndsWithUndefinedStream) {
  TMemoryStream zip;
  // An empty source pointer makes the thread end with rsUndefinedStream.
  TZipWriteThread w(std::unique_ptr<TStream>(), nullptr, &zip, true, true, false, 0x10000, tpNormal, nullptr);
  w.Start();
  w.WaitFor();
  EXPECT_EQ(ZipFailure(rsUndefinedStream), w.ErrorCode());
}

TEST(ZipWriteThread, CancelWhileEncryptingEndsWithUserBreak) {
  // 3000000 random bytes, so encryption reports progress before it ends.
  const std::string text = Pattern(3000000, 4, true);
  TEncryption enc(Password, 2, 0x10000);
  TMemoryStream zip;
  TZipWriteThread w(std::make_unique<TMemoryStream>(std::vector<uint8_t>(text.begin(), text.end())), &enc, &zip,
                    true, true, false, 0x10000, tpNormal, nullptr);
  w.SetOnProgress([&w](TFileAction Action, int64_t Count, bool) {
    // Cancels on the first encryption progress that carries bytes.
    if (Action == acEncrypt && Count > 0) w.CancelThread();
  });
  w.Start();
  w.WaitFor();
  // The cancel is reported with severity sevNone, not as the sevError that ZipFailure builds.
  EXPECT_EQ(ResultCode(sevNone, rsUserBreak, opZip), w.ErrorCode());
}

}  // namespace
