// A corpus of hostile archives, each restored the way the restore program
// does it (list, check the entry's destination, extract into a fresh target
// folder), compared entry by entry with the file it should have been, and
// restored as a single packed file: every one ends with an error, never a
// crash, a hang, a wrong file or a file outside the target folder, and the
// sound entries beside a bad one are still restored.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "archive/AesLib.h"
#include "archive/FileErrors.h"
#include "archive/ZipFormat.h"
#include "archive/ZipRead.h"
#include "archive/ZipThreads.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "platform/TextCodec.h"
#include "platform/Threads.h"
#include "tests/archive/ZipTestArchive.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ziptest;

// Any error will do (the case shows several reasons at once, or the reason
// depends on the bytes).
constexpr int AnyError = -1;
// A refused name or a folder is not compared.
constexpr int NotCompared = -2;
// The file name every escaping entry would get.
const std::string Escape = "zipescape.txt";

std::wstring Dir(const std::wstring& name) { return CaseDir(L"ziphostile", name); }

// Every file below Folder, with its path relative to it.
void Walk(const std::wstring& Folder, const std::wstring& Prefix, std::vector<std::wstring>& Found) {
  for (const std::wstring& name : FilesIn(Folder)) {
    const std::wstring path = Folder + name;
    Found.push_back(Prefix + name);
    if (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) Walk(path + L"\\", Prefix + name + L"\\", Found);
  }
}

// What the restore of an archive gave.
struct TRestored {
  int Directory = 0;          // ZipError of reading the directory
  std::vector<int> Entries;   // per listed entry: 0 restored, else its ZipError
  std::vector<int> Compares;  // per listed entry: ZipError of comparing it with its original
  int Single = 0;             // error code of restoring the archive as one packed file
};

// Restores every entry of the archive in Sandbox into Sandbox\target, as the
// restore program does, then compares each with the data it was built from
// and restores the first entry as a single packed file into Sandbox\single.
// Whatever is restored must be exactly what the entry held.
TRestored Restore(const std::wstring& Sandbox, const std::string& Bytes, const std::vector<TItem>& Items,
                  const std::string& Pass = Password) {
  TRestored r;
  const std::wstring zipName = WriteArchive(Sandbox, Bytes);
  const std::wstring target = Sandbox + L"target\\";
  CreateDirectoryW(target.c_str(), nullptr);
  {
    TZipRead zip(zipName, Pass, 0, 0x10000);
    r.Directory = ZipErrorOf([&] { zip.ReadDirectory(nullptr); });
    for (size_t i = 0; r.Directory == 0 && i < zip.Directory().size(); ++i) {
      const TZipListItem& entry = zip.Directory()[i];
      SCOPED_TRACE(testing::Message() << "entry " << i);
      std::wstring dest;
      if (!ZipEntryDestination(target, entry.Name, dest)) {
        r.Entries.push_back(ZipFailure(rsInvalidZipFormat));
        r.Compares.push_back(NotCompared);
        continue;
      }
      if (entry.Header->IsDir) {
        r.Entries.push_back(XlForceDirectories(dest) ? 0 : ZipFailure(rsCreateDirectory));
        r.Compares.push_back(NotCompared);
        continue;
      }
      const size_t slash = dest.find_last_of(L'\\');
      XlForceDirectories(dest.substr(0, slash));
      // A name made relative by the listing ("C:x" is listed as "x") is
      // still refused by the reader, by the name it was stored under;
      // nothing to compare then.
      const bool refused = !ZipEntryNameIsSafe(i < Items.size() ? ZipNameToPath(Items[i].Name, Items[i].Flag)
                                                                : std::wstring(entry.Name));
      const int code = ZipErrorOf([&] { zip.ExtractToFile(static_cast<int>(i), dest, true); });
      r.Entries.push_back(code);
      const std::string& original = i < Items.size() ? Items[i].Data : std::string();
      if (code == 0) {
        EXPECT_EQ(test::ReadBytes(dest), original);
      } else {
        EXPECT_FALSE(test::Exists(dest));
      }
      if (refused) {
        EXPECT_EQ(code, ZipFailure(rsInvalidZipFormat));
        r.Compares.push_back(NotCompared);
        continue;
      }
      test::WriteBytes(Sandbox + L"ref", original);
      r.Compares.push_back(ZipErrorOf([&] { zip.CompareToFile(static_cast<int>(i), Sandbox + L"ref"); }));
      DeleteFileW((Sandbox + L"ref").c_str());
    }
  }
  TEncryption crypt(Pass, 3, 0x10000);
  TUnZipThread single(zipName, Sandbox + L"single", Pass.empty() ? nullptr : &crypt, true, 0x10000, tpNormal);
  single.Start();
  WaitForThreadPumping(single);
  r.Single = single.ErrorCode();
  if (r.Single == 0) {
    EXPECT_EQ(test::ReadBytes(Sandbox + L"single"), Items.empty() ? std::string() : Items[0].Data);
  } else {
    EXPECT_FALSE(test::Exists(Sandbox + L"single"));
  }
  // Nothing but the archive, the target folder and its contents, and the
  // single restored file.
  std::vector<std::wstring> found;
  Walk(Sandbox, L"", found);
  for (const std::wstring& name : found) {
    EXPECT_TRUE(name == L"a.zip" || name == L"single" || name.rfind(L"target", 0) == 0) << ToUtf8(name);
  }
  // Nor at the places an escaping name would reach.
  const std::wstring escape(Escape.begin(), Escape.end());
  for (const std::wstring& place :
       {Sandbox + L"..\\", Sandbox + L"..\\..\\", std::wstring(L"C:\\"), std::wstring(L"Z:\\"), std::wstring(L"\\")}) {
    EXPECT_FALSE(test::Exists(place + escape)) << ToUtf8(place);
  }
  return r;
}

std::string Pattern(size_t Size, uint32_t Seed) {
  std::string s(Size, '\0');
  uint32_t x = Seed;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// Three sound entries: deflated, stored, deflated.
std::vector<TItem> ThreeEntries() {
  return {{"one.txt", std::string(5000, 'a') + "b"},
          {"two.bin", Pattern(3000, 7), ZipMethodStored},
          {"three.txt", "the third entry"}};
}

size_t CSizeOf(const TItem& Item) {
  return Item.Method == ZipMethodDeflate ? Deflate(Item.Data).size() : Item.Data.size();
}

// ZIP64 end record and locator put before the end record, which then says
// that its values are in them.
void AddZip64End(TBuilt& Built, const std::function<void(TZip64EndRecord&, TZip64Locator&)>& Change) {
  std::string& s = Built.Bytes;
  const size_t end = s.size() - TZipEndRecord::Size;
  TZip64EndRecord rec;
  rec.DiskEntries = rec.TotalEntries = Built.Central.size();
  rec.DirSize = end - Built.DirOffset;
  rec.DirOffset = Built.DirOffset;
  TZip64Locator loc;
  loc.Zip64Offset = end;
  Change(rec, loc);
  std::vector<uint8_t> bytes(TZip64EndRecord::Size + TZip64Locator::Size);
  rec.Encode(bytes.data());
  loc.Encode(bytes.data() + TZip64EndRecord::Size);
  s.insert(end, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const size_t e = s.size() - TZipEndRecord::Size;
  Patch32(s, e + 12, ZipMax32);
  Patch32(s, e + 16, ZipMax32);
}

struct THostileCase {
  const char* Name;
  std::vector<TItem> Items;
  std::function<void(TBuilt&)> Damage;  // may be empty
  int Directory;                        // the listing's ZipError
  std::vector<int> Entries;             // when it lists: each entry's ZipError (AnyError: some error)
  int Single;                           // restoring as one packed file (AnyError: some error)
};

void Check(const THostileCase& c, const TRestored& r) {
  EXPECT_EQ(r.Directory, c.Directory);
  if (r.Directory != 0) return;
  ASSERT_EQ(r.Entries.size(), c.Entries.size());
  for (size_t i = 0; i < c.Entries.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "entry " << i);
    if (c.Entries[i] == AnyError) {
      EXPECT_NE(r.Entries[i], 0);
    } else {
      EXPECT_EQ(r.Entries[i], c.Entries[i]);
    }
    // A bad entry compares as different (or fails to be read), a good one as equal.
    if (r.Compares[i] != NotCompared) {
      EXPECT_EQ(r.Compares[i] == 0, c.Entries[i] == 0) << std::hex << r.Compares[i];
    }
  }
}

void CheckSingle(int Expected, int Actual) {
  if (Expected == AnyError) {
    EXPECT_NE(Actual, 0);
  } else {
    EXPECT_EQ(Actual, Expected);
  }
}

void RunCases(const std::vector<THostileCase>& Cases) {
  for (const THostileCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    TBuilt built = BuildZip(c.Items);
    if (c.Damage) c.Damage(built);
    const TRestored r = Restore(Dir(L"case"), built.Bytes, c.Items);
    Check(c, r);
    CheckSingle(c.Single, r.Single);
  }
}

std::vector<TItem> WithNames(const std::vector<std::string>& Names) {
  std::vector<TItem> items = {{"safe.txt", "the first safe entry"}};
  for (const std::string& name : Names) items.push_back({name, "must not be written", ZipMethodStored});
  items.push_back({"sub/safe.txt", "the last safe entry"});
  return items;
}

// ---------------------------------------------------------------------------

TEST(ZipHostile, NamesThatWouldLeaveTheTarget) {
  const std::vector<std::string> names = {"../" + Escape,
                                          "..\\" + Escape,
                                          "a/../../" + Escape,
                                          "a\\..\\..\\" + Escape,
                                          "/" + Escape,
                                          "\\" + Escape,
                                          "C:" + Escape,
                                          "C:\\" + Escape,
                                          "C:/" + Escape,
                                          "\\\\server\\share\\" + Escape,
                                          "//server/share/" + Escape,
                                          "\\\\?\\C:\\" + Escape,
                                          Escape + ":stream",
                                          "CON",
                                          "nul.txt",
                                          "aux.tar.gz",
                                          "COM1",
                                          "lpt1.txt",
                                          "a.",
                                          "a ",
                                          "dir./x",
                                          "./../" + Escape,
                                          "ctl\x01.txt",
                                          "ctl\x1f",
                                          "tab\t.txt",
                                          "",
                                          "/",
                                          "a//b",
                                          "..",
                                          "../"};
  std::vector<TItem> items = WithNames(names);
  std::vector<int> expected(items.size(), ZipFailure(rsInvalidZipFormat));
  expected.front() = expected.back() = 0;
  RunCases({{"traversal and device names", items, nullptr, 0, expected, 0}});
}

TEST(ZipHostile, OverlapsSizesAndValues) {
  const std::vector<TItem> three = ThreeEntries();
  const size_t c1 = CSizeOf(three[0]);
  const uint64_t tera = 1ull << 40;
  auto zip64 = [&](std::vector<uint64_t> values, int sentinels = -1) {
    std::vector<TItem> items = three;
    items[0].Zip64 = std::move(values);
    items[0].Zip64Sentinels = sentinels;
    return items;
  };
  auto central = [](size_t entry, size_t at, uint32_t value, int width = 4) {
    return [=](TBuilt& b) {
      if (width == 2)
        Patch16(b.Bytes, b.Central[entry] + at, static_cast<uint16_t>(value));
      else
        Patch32(b.Bytes, b.Central[entry] + at, value);
    };
  };
  // 4 MiB of zeros in a few KiB, whose headers say 1000 bytes.
  std::vector<TItem> bomb = {{"bomb.txt", std::string(4 << 20, '\0')}, three[2]};
  const auto bombSizes = [](TBuilt& b) {
    Patch32(b.Bytes, b.Central[0] + 24, 1000);
    Patch32(b.Bytes, TZipLocalHeader::Size - 8, 1000);
  };
  const std::vector<THostileCase> cases = {
      {"two entries share their data",
       three,
       central(1, 42, 0),
       0,
       {ZipFailure(rsInvalidZipFormat), ZipFailure(rsInvalidZipFormat), 0},
       0},
      {"an entry's data run over the next header",
       three,
       central(0, 20, static_cast<uint32_t>(c1 + 40)),
       0,
       {ZipFailure(rsInvalidZipFormat), 0, 0},
       0},
      {"the last entry's data run into the directory",
       three,
       [](TBuilt& b) {
         Patch32(b.Bytes, b.Central[2] + 20,
                 ZipBytes::Get32(reinterpret_cast<const uint8_t*>(&b.Bytes[b.Central[2] + 20])) + 4);
       },
       0,
       {0, 0, ZipFailure(rsInvalidZipFormat)},
       0},
      {"a local header inside the directory",
       three,
       [](TBuilt& b) { Patch32(b.Bytes, b.Central[2] + 42, static_cast<uint32_t>(b.DirOffset)); },
       0,
       {0, 0, AnyError},
       0},
      {"a local header past the end", three, central(1, 42, 0x7FFFFFF0), 0, {0, ZipFailure(rsInvalidZipFormat), 0}, 0},
      {"sizes of terabytes in ZIP64",
       zip64({tera, tera}),
       nullptr,
       0,
       {ZipFailure(rsInvalidZipFormat), 0, 0},
       AnyError},
      {"an uncompressed terabyte", zip64({tera, c1}), nullptr, 0, {ZipFailure(rsCorruptFile), 0, 0}, AnyError},
      {"sizes with the top bit set",
       zip64({1ull << 63, 1ull << 63}),
       nullptr,
       ZipFailure(rsInvalidZipFormat),
       {},
       AnyError},
      {"an offset with the top bit set", zip64({5001, c1, 1ull << 63}), nullptr, ZipFailure(rsInvalidZipFormat), {}, 0},
      // Read as one packed file the data end the deflate stream, and they are right.
      {"a ZIP64 field shorter than its sentinels",
       zip64({5001}, 2),
       nullptr,
       0,
       {ZipFailure(rsInvalidZipFormat), 0, 0},
       0},
      {"a deflate bomb", bomb, bombSizes, 0, {ZipFailure(rsCorruptFile), 0}, AnyError},
      {"a stored entry whose sizes differ", three, central(1, 24, 2999), 0, {0, ZipFailure(rsCorruptFile), 0}, 0},
      {"a name longer than the directory", three, central(2, 28, 0xFFFF, 2), ZipFailure(rsReadFile), {}, 0},
      {"a local name longer than the archive",
       three,
       [](TBuilt& b) {
         const uint32_t at = ZipBytes::Get32(reinterpret_cast<const uint8_t*>(&b.Bytes[b.Central[2] + 42]));
         Patch16(b.Bytes, at + 26, 0xFFFF);
       },
       0,
       {0, 0, ZipFailure(rsReadFile)},
       0},
      {"an extra field longer than its block",
       [&] {
         std::vector<TItem> items = three;
         items[1].ExtraTail = std::string("\x99\x99\x50\x00", 4);
         return items;
       }(),
       nullptr,
       ZipFailure(rsInvalidZipFormat),
       {},
       0},
      {"a central disk start that does not exist", three, central(1, 34, 7, 2), ZipFailure(rsInvalidZipFormat), {}, 0},
  };
  RunCases(cases);
}

TEST(ZipHostile, EndRecordsAndDirectory) {
  const std::vector<TItem> three = ThreeEntries();
  auto end = [](size_t at, uint32_t value, int width) {
    return [=](TBuilt& b) {
      const size_t e = b.Bytes.size() - TZipEndRecord::Size;
      if (width == 2)
        Patch16(b.Bytes, e + at, static_cast<uint16_t>(value));
      else
        Patch32(b.Bytes, e + at, value);
    };
  };
  auto offset = [](int64_t delta) {
    return [=](TBuilt& b) {
      Patch32(b.Bytes, b.Bytes.size() - TZipEndRecord::Size + 16, static_cast<uint32_t>(b.DirOffset + delta));
    };
  };
  auto counts = [](uint16_t value) {
    return [=](TBuilt& b) {
      const size_t e = b.Bytes.size() - TZipEndRecord::Size;
      Patch16(b.Bytes, e + 8, value);
      Patch16(b.Bytes, e + 10, value);
    };
  };
  const std::vector<THostileCase> cases = {
      {"directory offset one before", three, offset(-1), ZipFailure(rsIllegalZipSignature), {}, 0},
      {"directory offset one after", three, offset(1), ZipFailure(rsInvalidZipFormat), {}, 0},
      {"directory offset past the end", three, offset(100000), ZipFailure(rsInvalidZipFormat), {}, 0},
      {"directory offset into the data", three, offset(-100), ZipFailure(rsIllegalZipSignature), {}, 0},
      {"directory size past the end", three, end(12, 0x7FFFFFFF, 4), ZipFailure(rsInvalidZipFormat), {}, 0},
      {"more entries than the directory holds", three, counts(4), ZipFailure(rsInvalidZipFormat), {}, 0},
      {"fewer entries than the directory holds", three, counts(2), ZipFailure(rsInvalidZipFormat), {}, 0},
      {"no entries but a directory", three, counts(0), ZipFailure(rsInvalidZipFormat), {}, 0},
      {"a comment longer than the archive", three, end(20, 10, 2), ZipFailure(rsIllegalZipSignature), {}, 0},
      {"the end record's disk does not exist", three, end(6, 3, 2), ZipFailure(rsInvalidZipFormat), {}, 0},
      {"ZIP64 locator outside the file",
       three,
       [](TBuilt& b) { AddZip64End(b, [](TZip64EndRecord&, TZip64Locator& l) { l.Zip64Offset = 0x7FFFFFFFFFFF; }); },
       ZipFailure(rsInvalidZipFormat),
       {},
       0},
      {"ZIP64 locator with the top bit set",
       three,
       [](TBuilt& b) { AddZip64End(b, [](TZip64EndRecord&, TZip64Locator& l) { l.Zip64Offset |= 1ull << 63; }); },
       ZipFailure(rsInvalidZipFormat),
       {},
       0},
      {"ZIP64 locator pointing into the data",
       three,
       [](TBuilt& b) { AddZip64End(b, [](TZip64EndRecord&, TZip64Locator& l) { l.Zip64Offset = 100; }); },
       ZipFailure(rsIllegalZipSignature),
       {},
       0},
      {"ZIP64 directory offset with the top bit set",
       three,
       [](TBuilt& b) { AddZip64End(b, [](TZip64EndRecord& r, TZip64Locator&) { r.DirOffset |= 1ull << 63; }); },
       ZipFailure(rsInvalidZipFormat),
       {},
       0},
      {"ZIP64 negative entry count",
       three,
       [](TBuilt& b) { AddZip64End(b, [](TZip64EndRecord& r, TZip64Locator&) { r.TotalEntries = ~0ull; }); },
       ZipFailure(rsInvalidZipFormat),
       {},
       0},
      {"ZIP64 disks that do not exist",
       three,
       [](TBuilt& b) { AddZip64End(b, [](TZip64EndRecord& r, TZip64Locator&) { r.ThisDisk = r.DirDisk = 3; }); },
       0,
       {ZipFailure(rsNextZipSegment), ZipFailure(rsNextZipSegment), ZipFailure(rsNextZipSegment)},
       0},
      {"ZIP64 directory on a disk that does not exist",
       three,
       [](TBuilt& b) { AddZip64End(b, [](TZip64EndRecord& r, TZip64Locator&) { r.ThisDisk = 3; }); },
       ZipFailure(rsNextZipSegment),
       {},
       0},
  };
  RunCases(cases);
}

TEST(ZipHostile, AesFieldsAndEncryptedNames) {
  auto aes = [](int keyMode, int method) {
    TItem item{"aes.txt", "twenty or more bytes of secret data", ZipMethodDeflate, 1};
    item.AesFieldKeyMode = keyMode;
    item.AesFieldMethod = method;
    return std::vector<TItem>{item, {"plain.txt", "beside it"}};
  };
  auto encName = [](std::string plain) {
    TItem item{"n.txt", "named in secret", ZipMethodDeflate, 1};
    item.EncNamePlain = std::move(plain);
    return std::vector<TItem>{item};
  };
  TItem shortBlock{"s.txt", "a block too short to decrypt", ZipMethodDeflate,
                   1,       FILE_ATTRIBUTE_ARCHIVE,         ZipFlagEncryptedName};
  shortBlock.ExtraTail = std::string("\x09\x99\x03\x00xyz", 7);
  const std::vector<THostileCase> cases = {
      {"AES key mode 0", aes(0, ZipMethodDeflate), nullptr, 0, {ZipFailure(rsUnsupportedFormat), 0}, AnyError},
      {"AES key mode 4", aes(4, ZipMethodDeflate), nullptr, 0, {ZipFailure(rsUnsupportedFormat), 0}, AnyError},
      // A packed file is inflated whatever its AES field says.
      {"AES inner method bzip2", aes(3, 12), nullptr, 0, {ZipFailure(rsUnsupportedFormat), 0}, 0},
      {"encrypted name longer than its block",
       encName(std::string("\xC8\x00", 2) + std::string(31, 'n')),
       nullptr,
       ZipFailure(rsDecryptionFailed),
       {},
       0},
      {"encrypted name of length 0", encName(std::string(33, '\0')), nullptr, ZipFailure(rsDecryptionFailed), {}, 0},
      {"encrypted-name field too short to decrypt", {shortBlock}, nullptr, ZipFailure(rsDecryptionFailed), {}, 0},
  };
  RunCases(cases);
}

// Cut at every length: inside local headers, data, the directory and the
// end record. Nothing lists.
TEST(ZipHostile, TruncatedAtEveryLength) {
  const std::vector<TItem> items = {{"a.txt", "first entry, deflated first entry"},
                                    {"b.bin", "stored", ZipMethodStored}};
  const std::string whole = BuildZip(items).Bytes;
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(testing::Message() << "cut at " << cut);
    const TRestored r = Restore(Dir(L"cut"), whole.substr(0, cut), items);
    EXPECT_TRUE(r.Directory == ZipFailure(rsIllegalZipSignature) || r.Directory == ZipFailure(rsInvalidZipFormat))
        << std::hex << r.Directory;
    if (cut < TZipLocalHeader::Size + 5 + CSizeOf(items[0])) {
      EXPECT_NE(r.Single, 0);
    }
  }
}

// The data cut off at every length with the directory kept behind them:
// each entry whose data were cut fails, the ones before the cut are restored.
TEST(ZipHostile, DataCutBeforeTheDirectory) {
  const std::vector<TItem> items = {{"a.txt", "first entry, deflated first entry"},
                                    {"b.bin", "stored second entry", ZipMethodStored},
                                    {"c.txt", "third"}};
  const TBuilt built = BuildZip(items);
  std::vector<size_t> dataEnd;
  for (size_t i = 0; i < items.size(); ++i) {
    const size_t next = i + 1 < items.size()
                            ? ZipBytes::Get32(reinterpret_cast<const uint8_t*>(&built.Bytes[built.Central[i + 1] + 42]))
                            : built.DirOffset;
    dataEnd.push_back(next);
  }
  for (size_t cut = 0; cut < built.DirOffset; ++cut) {
    SCOPED_TRACE(testing::Message() << "cut at " << cut);
    std::string bytes = built.Bytes.substr(0, cut) + built.Bytes.substr(built.DirOffset);
    Patch32(bytes, bytes.size() - TZipEndRecord::Size + 16, static_cast<uint32_t>(cut));
    const TRestored r = Restore(Dir(L"datacut"), bytes, items);
    ASSERT_EQ(r.Directory, 0);
    ASSERT_EQ(r.Entries.size(), items.size());
    for (size_t i = 0; i < items.size(); ++i) {
      if (dataEnd[i] <= cut) {
        EXPECT_EQ(r.Entries[i], 0) << "entry " << i;
      } else {
        EXPECT_NE(r.Entries[i], 0) << "entry " << i;
      }
    }
  }
}

// A wrong password is said as such and leaves the file it would have
// replaced as it was, through the archive reader and as a packed file.
TEST(ZipHostile, WrongPasswordKeepsTheDestination) {
  const std::vector<TItem> items = {{"d.txt", "deflated inside the encryption, long enough", ZipMethodDeflate, 1},
                                    {"s.txt", "stored inside the encryption", ZipMethodStored, 2}};
  const std::wstring dir = Dir(L"password");
  const std::wstring zipName = WriteArchive(dir, BuildZip(items).Bytes);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(items[i].Name);
    const std::wstring dest = dir + L"dest" + std::to_wstring(i);
    test::WriteBytes(dest, "the user's own file");
    TZipRead zip(zipName, "not the password", 0, 0);
    zip.ReadDirectory(nullptr);
    EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(i, dest, false); }), ZipFailure(rsDecryptionFailed));
    EXPECT_EQ(test::ReadBytes(dest), "the user's own file");
  }
  TEncryption wrong("not the password", 3, 0x10000);
  test::WriteBytes(dir + L"single", "the user's own file");
  TUnZipThread single(zipName, dir + L"single", &wrong, true, 0x10000, tpNormal);
  single.SetOverwrite(true);
  single.Start();
  WaitForThreadPumping(single);
  EXPECT_EQ(single.ErrorCode(), ResultCode(sevError, rsDecryptionFailed, opGunzip));
  EXPECT_EQ(test::ReadBytes(dir + L"single"), "the user's own file");
}

// Entries too large to be decrypted in memory first are decrypted as they
// are written: still, a wrong password, or a byte changed anywhere in the
// data, leaves the user's file as it was, and an intact entry comes out
// whole.
TEST(ZipHostile, LargeAesEntriesReplaceAFileOnlyWhenAuthenticated) {
  std::string noise(1536 * 1024, '\0');  // incompressible: above the in-memory size also deflated
  uint32_t x = 12345;
  for (char& c : noise) c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
  const std::vector<TItem> items = {{"d.bin", noise, ZipMethodDeflate, 2}, {"s.bin", noise, ZipMethodStored, 1}};
  const TBuilt built = BuildZip(items);
  const auto u16 = [&](size_t At) {
    return static_cast<size_t>(static_cast<uint8_t>(built.Bytes[At]) | static_cast<uint8_t>(built.Bytes[At + 1]) << 8);
  };
  const auto u32 = [&](size_t At) { return u16(At) | u16(At + 2) << 16; };
  const std::wstring dir = Dir(L"large");
  const struct {
    const char* What;
    std::string Password;
    size_t Flip;  // the data byte to change (counted from the encrypted data's start), or none
    int Code;
  } cases[] = {{"intact", Password, SIZE_MAX, 0},
               {"wrong password", "not the password", SIZE_MAX, ZipFailure(rsDecryptionFailed)},
               {"byte changed early", Password, 1000, ZipFailure(rsDecryptionFailed)},
               {"byte changed late", Password, 1536 * 1024 - 10, ZipFailure(rsDecryptionFailed)}};
  for (const auto& c : cases) {
    for (size_t e = 0; e < items.size(); ++e) {
      SCOPED_TRACE(std::string(c.What) + " " + items[e].Name);
      std::string bytes = built.Bytes;
      const size_t local = u32(built.Central[e] + 42);
      const size_t data = local + 30 + u16(local + 26) + u16(local + 28) + 16 + 2;  // after salt and verifier
      if (c.Flip != SIZE_MAX) bytes[data + c.Flip] ^= 0x40;
      const std::wstring zipName = WriteArchive(dir, bytes);
      const std::wstring dest = dir + L"dest";
      test::WriteBytes(dest, "the user's own file");
      TZipRead zip(zipName, c.Password, 0, 0);
      zip.ReadDirectory(nullptr);
      EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(static_cast<int>(e), dest, false); }), c.Code);
      EXPECT_EQ(test::ReadBytes(dest), c.Code == 0 ? noise : std::string("the user's own file"));
    }
  }
}

}  // namespace
