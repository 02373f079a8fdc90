// The archive reader and its workers: listing, extracting and comparing
// entries of our own layout and of other tools, and refusing what a hostile
// archive could do to the target folder, the memory or an existing file.
#include "archive/ZipRead.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "archive/AesLib.h"
#include "archive/FileErrors.h"
#include "archive/WriteBehind.h"
#include "archive/ZLibEx.h"
#include "archive/ZipFormat.h"
#include "files/FileUtils.h"
#include "foundation/WinApiUtils.h"
#include "tests/archive/ZipTestArchive.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace ziptest;

// A folder of its own for each case, emptied of what an earlier run left.
std::wstring Dir(const std::wstring& name) { return CaseDir(L"zipread", name); }

// ---------------------------------------------------------------------------

TEST(ZipRead, ListsAndExtractsEveryKindOfEntry) {
  const std::string big(300000, 'x');
  // One entry of each kind: stored, deflated, AE-1 and AE-2 encrypted (the fourth field), empty
  // inside and outside the encryption, sizes in a data descriptor after the data, and a folder
  // entry last. The extraction loop below leaves out the folder.
  const std::vector<TItem> items = {
      {"stored.txt", "plain stored data", ZipMethodStored},
      {"dir\\deflated.txt", big + "tail"},
      {"ae1.txt", "twenty or more bytes of AE-1 data", ZipMethodDeflate, 1},
      {"ae2.txt", "short", ZipMethodDeflate, 2},
      {"ae-stored.txt", "stored inside the encryption", ZipMethodStored, 1},
      {"ae-empty.txt", "", ZipMethodStored, 2},
      {"empty.txt", "", ZipMethodStored},
      {"descriptor.txt", "sizes after the data", ZipMethodDeflate, 0, FILE_ATTRIBUTE_ARCHIVE, ZipFlagDataDescriptor},
      {"folder/", "", ZipMethodStored, 0, FILE_ATTRIBUTE_DIRECTORY},
  };
  const std::wstring dir = Dir(L"kinds");
  const std::wstring zipName = WriteArchive(dir, BuildZip(items).Bytes);
  TZipRead zip(zipName, Password, 0, 0);
  std::vector<std::wstring> listed;
  // The callback is handed each listed name in directory order, so the indexes in listed match
  // those of Directory().
  zip.ReadDirectory([&listed](int, const std::wstring& s) { listed.push_back(s); });
  ASSERT_EQ(listed.size(), items.size());
  EXPECT_EQ(listed[1], L"dir\\deflated.txt");
  // The "/" of "folder/" comes back as a backslash, as the "/" in the other names does.
  EXPECT_EQ(listed[8], L"folder\\");
  EXPECT_FALSE(zip.Directory()[6].Header->IsDir) << "an empty file is a file";
  EXPECT_TRUE(zip.Directory()[8].Header->IsDir);
  // The bound i + 1 < size stops before the last item, the folder entry, which is extracted to a
  // folder path of its own further down.
  for (size_t i = 0; i + 1 < items.size(); ++i) {
    SCOPED_TRACE(items[i].Name);
    const std::wstring dest = dir + L"out" + std::to_wstring(i);
    // ZipErrorOf yields 0 when the call raised no error, and the archive's error code otherwise.
    EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(static_cast<int>(i), dest, false); }), 0);
    EXPECT_EQ(test::ReadBytes(dest), items[i].Data);
  }
  const std::wstring folder = dir + L"folder";
  // A folder entry given a destination path makes a directory there, not a file.
  EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(8, folder, false); }), 0);
  EXPECT_NE(GetFileAttributesW(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  // The stored DOS time reaches the file.
  WIN32_FILE_ATTRIBUTE_DATA fa{};
  ASSERT_TRUE(GetFileAttributesExW((dir + L"out0").c_str(), GetFileExInfoStandard, &fa));
  FILETIME local;
  WORD date = 0, time = 0;
  // The written time is turned back into local time and then into DOS date and time. The date goes
  // into the high 16 bits and the time into the low 16 bits, so the pair can be compared with the
  // single value the builder stores.
  FileTimeToLocalFileTime(&fa.ftLastWriteTime, &local);
  FileTimeToDosDateTime(&local, &date, &time);
  EXPECT_EQ((static_cast<uint32_t>(date) << 16) | time, 0x5A8C7000u);
  // Nothing but the results is left in the folder.
  EXPECT_EQ(FilesIn(dir).size(), items.size() + 1);
}

// The listed names are views of the reader's names: a list that holds
// them shows them after the reader read again or is gone. Plain names,
// others turned into text, and names listed without their drive alike.
TEST(ZipRead, ListedNamesStayWithWhoeverHoldsThem) {
  // A name with forward slashes, a name in UTF-8 with the UTF-8 flag set, and a name that begins
  // with a drive.
  const std::vector<TItem> items = {
      {"dir/plain.txt", "a", ZipMethodStored},
      {"\xC3\xA4pfel.txt", "b", ZipMethodStored, 0, FILE_ATTRIBUTE_ARCHIVE, ZipFlagUtf8},
      {"C:/drive.txt", "c", ZipMethodStored},
  };
  // Slashes become backslashes, the two UTF-8 bytes decode to one character, and the drive part is
  // dropped from the listed name.
  const std::vector<std::wstring> expected = {L"dir\\plain.txt", L"\u00e4pfel.txt", L"drive.txt"};
  std::shared_ptr<const TTextArena> held;
  std::vector<std::wstring_view> names;
  {
    TZipRead zip(WriteArchive(Dir(L"held"), BuildZip(items).Bytes), "", 0, 0);
    zip.ReadDirectory(nullptr);
    // held shares ownership of the texts from this first read, and the views collected next point
    // into them.
    held = zip.NameTexts();
    for (const TZipListItem& item : zip.Directory()) names.push_back(item.Name);
    // A second read of the directory builds new names. The views from the first read must still be
    // valid through held.
    zip.ReadDirectory(nullptr);
    ASSERT_EQ(zip.Directory().size(), expected.size());
    EXPECT_NE(zip.Directory()[0].Name.data(), names[0].data()) << "a new read makes names of its own";
  }
  // zip was destroyed at the end of the block, so these comparisons read only through the storage
  // that held keeps alive.
  ASSERT_EQ(names.size(), expected.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], expected[i]) << i;
}

TEST(ZipRead, ReadsArchivesOfOtherTools) {
  // zip 3.0: an archive comment, an entry comment, a local ZIP64 field with
  // sentinel sizes (entry "-" from a pipe).
  const std::string other(
#include "ZipReadOther.inc"
      , 320);
  // 7-Zip with AES-256: a stored inner method and an empty entry.
  const std::string aes(
#include "ZipReadAes.inc"
      , 381);
  const std::wstring dir = Dir(L"tools");
  {
    // Both entries of this archive carry the same text, so one expected string serves the whole
    // loop.
    TZipRead zip(WriteArchive(dir, other), "", 0, 0);
    zip.ReadDirectory(nullptr);
    ASSERT_EQ(zip.Directory().size(), 2u);
    EXPECT_EQ(zip.Filename(1), L"a.txt");
    for (int i = 0; i < 2; ++i) {
      const std::wstring dest = dir + L"o" + std::to_wstring(i);
      EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(i, dest, false); }), 0);
      EXPECT_EQ(test::ReadBytes(dest), "hello from zip\n");
    }
  }
  // The AES archive is written under a name of its own beside the first archive.
  test::WriteBytes(dir + L"aes.zip", aes);
  // No password and a wrong password both end in the same decryption error. The two runs differ
  // only in PasswordRejected.
  for (const std::string& password : {std::string(), std::string("wrong")}) {
    TZipRead zip(dir + L"aes.zip", password, 0, 0);
    zip.ReadDirectory(nullptr);
    EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(0, dir + L"locked", false); }), ZipFailure(rsDecryptionFailed));
    // Only a password that was tried can be wrong.
    EXPECT_EQ(zip.PasswordRejected(), !password.empty());
  }
  // Neither failed attempt left a destination file behind.
  EXPECT_FALSE(test::Exists(dir + L"locked"));
  TZipRead zip(dir + L"aes.zip", Password, 0, 0);
  zip.ReadDirectory(nullptr);
  ASSERT_EQ(zip.Directory().size(), 2u);
  EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(0, dir + L"a.txt", false); }), 0);
  EXPECT_EQ(test::ReadBytes(dir + L"a.txt"), "hello from zip\n");
  EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(1, dir + L"e.txt", false); }), 0);
  EXPECT_EQ(test::ReadBytes(dir + L"e.txt"), "");
}

// Names that would put a file outside the target folder, or somewhere
// Windows treats specially: listed, refused with their own error, nothing
// written; the safe entry beside them is extracted. A "." part stays where
// it is (bsdtar writes "./name") and is dropped from the destination.
TEST(ZipRead, RefusesNamesThatLeaveTheTarget) {
  // Each name leaves the target folder, or names a device, a stream, a reserved or control
  // character, a trailing dot or blank, or an empty part.
  const std::vector<std::string> unsafe = {"../evil.txt",
                                           "a/../../evil.txt",
                                           "/abs.txt",
                                           "\\abs.txt",
                                           "C:evil.txt",
                                           "C:\\evil.txt",
                                           "//server/share/evil.txt",
                                           "a.txt:stream",
                                           "CON",
                                           "nul.txt",
                                           "Prn.txt",
                                           "Com1.log",
                                           "dir/lpt9",
                                           "conout$.txt",
                                           "dir/Clock$",
                                           "aux .txt",
                                           "trailing.",
                                           "blank ",
                                           "dir./x",
                                           "./../x",
                                           ".",
                                           "ctl\x01.txt",
                                           "a//b"};
  // The safe entry is at index 0, so the refusal loop below starts at 1.
  std::vector<TItem> items = {{"safe.txt", "safe"}};
  for (const std::string& name : unsafe) items.push_back({name, "evil"});
  const std::wstring dir = Dir(L"names");
  const std::wstring target = Dir(L"names\\target");
  TZipRead zip(WriteArchive(dir, BuildZip(items).Bytes), "", 0, 0);
  zip.ReadDirectory(nullptr);
  ASSERT_EQ(zip.Directory().size(), items.size());
  for (size_t i = 1; i < items.size(); ++i) {
    SCOPED_TRACE(items[i].Name);
    std::wstring dest;
    // The destination rule is checked on the name as the reader converts it, with 0 for the second
    // argument of ZipNameToPath.
    EXPECT_FALSE(ZipEntryDestination(target, ZipNameToPath(items[i].Name, 0), dest));
    // Even a destination the caller made up is not written.
    EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(static_cast<int>(i), target + L"x" + std::to_wstring(i), false); }),
              ZipFailure(rsInvalidZipFormat));
  }
  std::wstring dest;
  // The safe entry's listed name is joined to the target; target already ends in a separator.
  ASSERT_TRUE(ZipEntryDestination(target, zip.Filename(0), dest));
  EXPECT_EQ(dest, target + L"safe.txt");
  EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(0, dest, false); }), 0);
  // Of all the entries, only the safe one reached the target folder.
  EXPECT_EQ(FilesIn(target), std::vector<std::wstring>{L"safe.txt"});
  // Each pair is a listed name and the part of the destination expected after target. Every "."
  // part is dropped, and the "." entry alone leaves an empty remainder.
  const struct {
    const wchar_t* Name;
    const wchar_t* Dest;
  } kept[] = {{L"sub\\file.txt", L"sub\\file.txt"},
              {L".\\x", L"x"},
              {L"a\\.\\b", L"a\\b"},
              {L".\\sub\\.\\", L"sub\\"},
              {L".\\", L""}};  // the folder entry of the target itself
  for (const auto& c : kept) {
    SCOPED_TRACE(c.Name);
    dest.clear();
    EXPECT_TRUE(ZipEntryDestination(target, c.Name, dest));
    EXPECT_EQ(dest, target + c.Dest);
  }
  // The "." folder is the target itself. Since target ends in a separator, the expected value is
  // target with its last character cut off.
  ASSERT_TRUE(ZipFolderDestination(target, L".", dest));
  EXPECT_EQ(dest, target.substr(0, target.size() - 1));
}

// Archives that lie about themselves: an error each, no crash, no hang, no
// huge allocation, nothing written.
TEST(ZipRead, RefusesHostileArchives) {
  // The first entry is 5001 bytes, a size the damage cases below contradict. The second entry
  // gives the cases a neighbour whose data or header can collide with the first entry's.
  const std::vector<TItem> items = {{"one.txt", std::string(5000, 'a') + "b"}, {"two.txt", "second entry"}};
  const TBuilt good = BuildZip(items);
  // c0 and c1 are the offsets of the two central headers, and end is the offset of the end record.
  const size_t c0 = good.Central[0], c1 = good.Central[1];
  const size_t end = good.Bytes.size() - TZipEndRecord::Size;
  struct TCase {
    const char* Name;
    std::function<void(std::string&)> Damage;
    bool DirectoryFails;  // else extracting entry 0 fails
    int Expected;
  };
  // The patches use the standard ZIP field offsets. In a central header: 8 is flags, 10 method, 16
  // CRC, 20 compressed size, 24 uncompressed size, 42 local header offset. In the end record: 8
  // and 10 are entry counts, 12 is directory size, 16 is directory offset.
  const std::vector<TCase> cases = {
      {"claims terabytes",
       [=](std::string& s) {
         // Both sizes become 0xFFFFFFF0, not the all-ones ZIP64 marker. The listing must still
         // succeed, and the extraction must refuse the entry.
         Patch32(s, c0 + 20, 0xFFFFFFF0);
         Patch32(s, c0 + 24, 0xFFFFFFF0);
       },
       false, ZipFailure(rsInvalidZipFormat)},
      {"more entries than the directory holds",
       [=](std::string& s) {
         // Both entry counts claim 3 while the directory holds only two headers.
         Patch16(s, end + 8, 3);
         Patch16(s, end + 10, 3);
       },
       true, ZipFailure(rsInvalidZipFormat)},
      {"directory offset misaligned",
       [=](std::string& s) { Patch32(s, end + 16, static_cast<uint32_t>(good.DirOffset + 1)); }, true,
       ZipFailure(rsInvalidZipFormat)},
      {"directory past the end", [=](std::string& s) { Patch32(s, end + 12, 0x7FFFFFFF); }, true,
       ZipFailure(rsInvalidZipFormat)},
      {"truncated directory",
       [=](std::string& s) {
         // Twenty bytes are cut out of the second central header. The directory size in the end
         // record, which sits 22 bytes before the end of a file with no comment, is then rewritten
         // so it matches the shorter directory. Only the header itself is short.
         s.erase(c1 + 10, 20);
         Patch32(s, s.size() - 22 + 12, static_cast<uint32_t>(s.size() - 22 - good.DirOffset));
       },
       true, ZipFailure(rsInvalidZipFormat)},
      {"local offset past the end", [=](std::string& s) { Patch32(s, c0 + 42, 0x7FFFFFF0); }, false,
       ZipFailure(rsInvalidZipFormat)},
      {"entries share their data", [=](std::string& s) { Patch32(s, c1 + 42, 0); }, false,
       ZipFailure(rsInvalidZipFormat)},
      {"uncompressed size too small", [=](std::string& s) { Patch32(s, c0 + 24, 100); }, false,
       ZipFailure(rsCorruptFile)},
      {"uncompressed size too large", [=](std::string& s) { Patch32(s, c0 + 24, 1000000); }, false,
       ZipFailure(rsCorruptFile)},
      {"data run into the next entry", [=](std::string& s) { Patch32(s, c0 + 20, 10000); }, false,
       ZipFailure(rsInvalidZipFormat)},
      {"CRC wrong", [=](std::string& s) { Patch32(s, c0 + 16, 0x12345678); }, false, ZipFailure(rsReadFile)},
      {"traditional encryption",
       [=](std::string& s) {
         // Bit 0 of the flags is set in the local header (offset 6) and in the central header
         // (offset 8), so the two headers agree with each other.
         Patch16(s, 6, 1);
         Patch16(s, c0 + 8, 1);
       },
       false, ZipFailure(rsUnsupportedFormat)},
      {"method bzip2",
       [=](std::string& s) {
         // The method is set in the local header (offset 8) and in the central header (offset 10)
         // alike.
         Patch16(s, 8, 12);
         Patch16(s, c0 + 10, 12);
       },
       false, ZipFailure(rsUnsupportedFormat)},
      {"AES method without AES field",
       [=](std::string& s) {
         // The AES method and the encryption bit are set, but the entry carries no AES extra field
         // to describe them.
         Patch16(s, 8, 99);
         Patch16(s, c0 + 10, 99);
         Patch16(s, 6, 1);
         Patch16(s, c0 + 8, 1);
       },
       false, ZipFailure(rsUnsupportedFormat)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bytes = good.Bytes;
    // Each case damages its own copy of the good bytes.
    c.Damage(bytes);
    // Dir empties the folder each round, so the FilesIn check below sees only this case's files.
    const std::wstring dir = Dir(L"hostile");
    TZipRead zip(WriteArchive(dir, bytes), "", 0, 0);
    const int listing = ZipErrorOf([&] { zip.ReadDirectory(nullptr); });
    if (c.DirectoryFails) {
      EXPECT_EQ(listing, c.Expected);
      // After a failed directory read the reader holds no entries.
      EXPECT_TRUE(zip.IsEmpty());
      continue;
    }
    ASSERT_EQ(listing, 0);
    const int code = ZipErrorOf([&] { zip.ExtractToFile(0, dir + L"out", false); });
    EXPECT_EQ(code, c.Expected);
    EXPECT_FALSE(test::Exists(dir + L"out"));
    EXPECT_EQ(FilesIn(dir), std::vector<std::wstring>{L"a.zip"});
  }
}

TEST(ZipRead, NotSupportedIsSaidSo) {
  // Two builds of the same item are used: the bytes come from one and the central offset from the
  // other. This depends on BuildZip laying out equal input the same way.
  std::string bytes = BuildZip({{"t.txt", "data"}}).Bytes;
  const TBuilt built = BuildZip({{"t.txt", "data"}});
  Patch16(bytes, 6, 1);
  Patch16(bytes, built.Central[0] + 8, 1);
  const std::wstring dir = Dir(L"unsupported");
  // Even with a password given, traditional encryption is refused as unsupported and is not tried.
  TZipRead zip(WriteArchive(dir, bytes), Password, 0, 0);
  zip.ReadDirectory(nullptr);
  EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(0, dir + L"out", false); }), ZipFailure(rsUnsupportedFormat));
}

TEST(ZipRead, ChecksTheAuthenticationOfAesEntries) {
  const std::vector<TItem> items = {{"ae1.txt", "AE-1 keeps the CRC of its data", ZipMethodDeflate, 1},
                                    {"empty.txt", "", ZipMethodStored, 2}};
  const TBuilt good = BuildZip(items);
  // This is the offset just past entry 0's local header, its 7-byte name and its AES extra field:
  // the start of the entry's encrypted part.
  const size_t data0 = TZipLocalHeader::Size + 7 + TPKExtraEncField::Size;
  struct TCase {
    const char* Name;
    int Entry;
    std::function<void(std::string&)> Damage;
  };
  const std::vector<TCase> cases = {
      {"AE-1 CRC wrong", 0, [=](std::string& s) { Patch32(s, good.Central[0] + 16, 0x1234); }},
      {"data changed", 0, [=](std::string& s) { s[data0 + 20] ^= 1; }},
      {"code of an empty entry changed", 1, [=](std::string& s) { s[good.DirOffset - 1] ^= 1; }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bytes = good.Bytes;
    c.Damage(bytes);
    const std::wstring dir = Dir(L"aes");
    TZipRead zip(WriteArchive(dir, bytes), Password, 0, 0);
    zip.ReadDirectory(nullptr);
    EXPECT_NE(ZipErrorOf([&] { zip.ExtractToFile(c.Entry, dir + L"out", false); }), 0);
    EXPECT_FALSE(zip.PasswordRejected()) << "damaged data, not a wrong password";
    EXPECT_FALSE(test::Exists(dir + L"out"));
  }
}

TEST(ZipRead, EncryptedNames) {
  // A plain name whose two leading length bytes claim more than the 31 bytes after them; below, it
  // stands in for the decrypted name.
  std::string longLength("\xC8\x00", 2);
  longLength += std::string(31, 'n');
  std::vector<TItem> items = {{"secret name.txt", "data", ZipMethodDeflate, 1}};
  items[0].EncryptName = true;
  const std::wstring dir = Dir(L"encnames");
  const std::wstring zipName = WriteArchive(dir, BuildZip(items).Bytes);
  {
    TZipRead zip(zipName, "", 0, 0);
    zip.ReadDirectory(nullptr);
    EXPECT_EQ(zip.Filename(0), L"00000001");
  }
  {
    TZipRead zip(zipName, Password, 0, 0);
    zip.ReadDirectory(nullptr);
    EXPECT_EQ(zip.Filename(0), L"secret name.txt");
  }
  {
    TZipRead zip(zipName, "wrong", 0, 0);
    EXPECT_EQ(ZipErrorOf([&] { zip.ReadDirectory(nullptr); }), ZipFailure(rsDecryptionFailed));
    EXPECT_EQ(zip.Filename(0), L"00000001");
  }
  TItem bad = items[0];
  // EncNamePlain replaces the text that the builder encrypts as the entry's name block.
  bad.EncNamePlain = longLength;
  test::WriteBytes(dir + L"bad.zip", BuildZip({bad}).Bytes);
  TZipRead zip(dir + L"bad.zip", Password, 0, 0);
  EXPECT_EQ(ZipErrorOf([&] { zip.ReadDirectory(nullptr); }), ZipFailure(rsDecryptionFailed))
      << "the length does not fit the block";
  int keyMode = 0;
  // The check needs no password and reports the key mode as 3.
  EXPECT_TRUE(ZipHasEncryptedNames(zipName, keyMode));
  EXPECT_EQ(keyMode, 3);
  // After a program's bytes, its offsets not adjusted for them.
  test::WriteBytes(dir + L"sfx.zip", std::string(43, 'M') + BuildZip(items).Bytes);
  keyMode = 0;
  // With 43 foreign bytes in front and unadjusted offsets, the encrypted names are still found.
  EXPECT_TRUE(ZipHasEncryptedNames(dir + L"sfx.zip", keyMode));
  EXPECT_EQ(keyMode, 3);
}

// A failed extraction leaves an existing file as it was; a good one
// replaces it, read-only or not.
TEST(ZipRead, KeepsTheExistingFileUnlessExtractionSucceeded) {
  // The entry carries the hidden and archive attributes, which are checked on the replaced file
  // below.
  const TBuilt good = BuildZip(
      {{"f.txt", "new content of the file", ZipMethodDeflate, 0, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE}});
  std::string bad = good.Bytes;
  // A wrong CRC in the central header makes the extraction fail with the read-file error.
  Patch32(bad, good.Central[0] + 16, 0xBAD);
  const std::wstring dir = Dir(L"keep");
  const std::wstring dest = dir + L"f.txt";
  test::WriteBytes(dest, "old content");
  // The existing file is made read-only before either extraction.
  SetFileAttributesW(dest.c_str(), FILE_ATTRIBUTE_READONLY);
  {
    TZipRead zip(WriteArchive(dir, bad), "", 0, 0);
    zip.ReadDirectory(nullptr);
    EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(0, dest, false); }), ZipFailure(rsReadFile));
  }
  EXPECT_EQ(test::ReadBytes(dest), "old content");
  {
    TZipRead zip(WriteArchive(dir, good.Bytes), "", 0, 0);
    zip.ReadDirectory(nullptr);
    // This run passes true as the third argument, and the read-only file is replaced.
    EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(0, dest, true); }), 0);
  }
  EXPECT_EQ(test::ReadBytes(dest), "new content of the file");
  const DWORD attr = GetFileAttributesW(dest.c_str());
  // The hidden attribute comes from the entry, and the old read-only attribute is gone.
  EXPECT_EQ(attr & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
  // Wine shows every file with the archive bit.
  if (!IsWine()) {
    EXPECT_EQ(attr & FILE_ATTRIBUTE_ARCHIVE, 0u);
  }
  EXPECT_EQ(FilesIn(dir).size(), 2u) << "no temporary file is left";
}

TEST(ZipRead, ComparesEntriesWithFiles) {
  // The data is 16 characters. "changed" keeps the length and alters the last byte; "longer" adds
  // one byte. This separates a size mismatch from a content difference.
  const std::string data = "the entry's data";
  const TBuilt built = BuildZip({{"c.txt", data}, {"e.txt", data, ZipMethodDeflate, 1}});
  const std::wstring dir = Dir(L"compare");
  TZipRead zip(WriteArchive(dir, built.Bytes), Password, 0, 0);
  zip.ReadDirectory(nullptr);
  struct TCase {
    const char* Name;
    std::string Reference;
    int Expected;
  } cases[] = {{"same", data, 0},
               {"longer", data + "!", ZipFailure(rsSizeMismatch)},
               {"changed", "the entry's dat!", ZipFailure(rsDifferentContent)}};
  for (const TCase& c : cases) {
    // Each case is compared against the stored entry 0 and the AES entry 1.
    for (int entry = 0; entry < 2; ++entry) {
      SCOPED_TRACE(c.Name);
      test::WriteBytes(dir + L"ref", c.Reference);
      EXPECT_EQ(ZipErrorOf([&] { zip.CompareToFile(entry, dir + L"ref"); }), c.Expected);
      // ErrorFlag is expected set exactly when the compare failed. The "same" case runs first, so
      // the flag starts out clear.
      EXPECT_EQ(zip.ErrorFlag(), c.Expected != 0);
    }
  }
  // A missing reference file gives the file-not-found error.
  EXPECT_EQ(ZipErrorOf([&] { zip.CompareToFile(0, dir + L"missing"); }), ZipFailure(rsFileNotFound));
}

TEST(ZipRead, StreamsIndexesAndOpening) {
  const std::wstring dir = Dir(L"stream");
  TZipRead zip(WriteArchive(dir, BuildZip({{"Sub\\S.txt", "stream data"}, {"k.txt", "x", ZipMethodStored, 1}}).Bytes),
               "", 0, 0);
  zip.ReadDirectory(nullptr);
  TMemoryStream out;
  // The name is found although its case differs from the stored "Sub\S.txt".
  EXPECT_TRUE(zip.ExtractToStream(L"sub\\s.TXT", out));
  EXPECT_EQ(std::string(out.Data().begin(), out.Data().end()), "stream data");
  EXPECT_FALSE(zip.ExtractToStream(L"nothing", out));
  // Index -1 gives an empty name rather than an error.
  EXPECT_EQ(zip.Filename(-1), L"");
  // An index past the two entries counts as not encrypted.
  EXPECT_FALSE(zip.IsEncrypted(5));
  EXPECT_TRUE(zip.IsEncrypted(1));
  // Extracting index 7, past the last entry, fails with the read-file error.
  EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(7, dir + L"x", false); }), ZipFailure(rsReadFile));
  // The archive was opened with no password, so the encrypted entry fails to decrypt.
  EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(1, dir + L"x", false); }), ZipFailure(rsDecryptionFailed));
  // Opening a file that does not exist raises its error already in the constructor.
  EXPECT_EQ(ZipErrorOf([] { TZipRead missing(L"Z:\\no\\such.zip", "", 0, 0); }), ZipFailure(rsOpenFile));
  test::WriteBytes(dir + L"not.zip", "not a zip archive at all, just some text");
  TZipRead notZip(dir + L"not.zip", "", 0, 0);
  EXPECT_EQ(ZipErrorOf([&] { notZip.ReadDirectory(nullptr); }), ZipFailure(rsIllegalZipSignature));
}

TEST(ZipRead, SingleFileInfo) {
  const std::wstring dir = Dir(L"single");
  std::string bytes = BuildZip({{"only.txt", "one packed file"}}).Bytes;
  // Only the local header's flags are set; the central header is left unchanged.
  Patch16(bytes, 6, ZipFlagSingleFile);
  test::WriteBytes(dir + L"one.zip", bytes);
  test::WriteBytes(dir + L"two.zip", BuildZip({{"a", "1"}, {"b", "2"}}).Bytes);
  TGzFileInfo info;
  EXPECT_EQ(ReadSingleZipInfo(dir + L"one.zip", info), 0);
  EXPECT_EQ(info.Filename, L"only.txt");
  // 15 is the length of "one packed file".
  EXPECT_EQ(info.USize, 15);
  // An archive of two entries returns 1 and reports the count.
  EXPECT_EQ(ReadSingleZipInfo(dir + L"two.zip", info), 1);
  EXPECT_EQ(info.Count, 2);
  // A file that cannot be read returns 2.
  EXPECT_EQ(ReadSingleZipInfo(dir + L"missing.zip", info), 2);
  // After a program's bytes, its offsets not adjusted for them.
  test::WriteBytes(dir + L"sfx.zip", std::string(43, 'M') + bytes);
  // As with the encrypted names, 43 foreign bytes in front with unadjusted offsets do not stop the
  // read.
  EXPECT_EQ(ReadSingleZipInfo(dir + L"sfx.zip", info), 0);
  EXPECT_EQ(info.Filename, L"only.txt");
}

// An archive cut into three segments inside the data of its second entry,
// whose local header lies in the first.
TEST(ZipRead, ExtractsDataThatSpanSegments) {
  std::string big(3000, '\0');
  // A varied byte pattern, so a chunk read from the wrong segment or position does not match.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
  const TBuilt built = BuildZip({{"a.txt", "small"}, {"big.bin", big, ZipMethodStored}, {"c.txt", "in the last"}});
  // The local header offset of entry 1 is read from its central header (+42), then the local
  // header and the 7-byte name "big.bin" are added. The result is where its data starts.
  const size_t dataStart = ZipBytes::Get32(reinterpret_cast<const uint8_t*>(&built.Bytes[built.Central[1] + 42])) +
                           TZipLocalHeader::Size + 7;
  // The cuts fall 1000 and 2000 bytes into big.bin's 3000 bytes, so its data spans all three
  // segments.
  const size_t cut1 = dataStart + 1000, cut2 = cut1 + 1000;
  std::string last = built.Bytes.substr(cut2);
  const size_t end = last.size() - TZipEndRecord::Size;
  // The disk number and the disk of the directory become 2, counting from 0 for the first segment,
  // and the directory offset is rebased to the last segment's start.
  Patch16(last, end + 4, 2);
  Patch16(last, end + 6, 2);
  Patch32(last, end + 16, static_cast<uint32_t>(built.DirOffset - cut2));
  // The third entry's header is in the last segment now.
  const size_t third = built.Central[2] - cut2;
  // Entry 2's local header lies after the big data, so it is in the last segment: its disk becomes
  // 2 and its offset drops by cut2. Entries 0 and 1 keep disk 0 and their old offsets.
  Patch16(last, third + 34, 2);
  Patch32(last, third + 42,
          ZipBytes::Get32(reinterpret_cast<const uint8_t*>(&last[third + 42])) - static_cast<uint32_t>(cut2));
  const std::wstring dir = Dir(L"split");
  // The earlier segments are named .z01 and .z02, and the last one, holding the directory, .zip.
  test::WriteBytes(dir + L"s.z01", built.Bytes.substr(0, cut1));
  test::WriteBytes(dir + L"s.z02", built.Bytes.substr(cut1, cut2 - cut1));
  test::WriteBytes(dir + L"s.zip", last);
  {
    TZipRead zip(dir + L"s.zip", "", 0, 0);
    zip.ReadDirectory(nullptr);
    // Two segments are expected besides the .zip that was opened.
    EXPECT_EQ(zip.NumberOfSegments(), 2);
    const std::string expected[] = {"small", big, "in the last"};
    for (int i = 0; i < 3; ++i) {
      const std::wstring dest = dir + L"out" + std::to_wstring(i);
      EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(i, dest, false); }), 0);
      EXPECT_EQ(test::ReadBytes(dest), expected[i]);
    }
    // Comparing also reads across the segment boundaries.
    EXPECT_EQ(ZipErrorOf([&] { zip.CompareToFile(1, dir + L"out1"); }), 0);
  }
  // The middle segment is removed for the second half of the test.
  DeleteFileW((dir + L"s.z02").c_str());
  TZipRead zip(dir + L"s.zip", "", 0, 0);
  zip.ReadDirectory(nullptr);
  // Entry 1 needs the missing segment, while entry 0 lies wholly in the first segment and still
  // extracts.
  EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(1, dir + L"missing", false); }), ZipFailure(rsNextZipSegment));
  EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(0, dir + L"first", false); }), 0);
  EXPECT_FALSE(test::Exists(dir + L"missing"));
}

// Cancel from the progress handler, and a time-out that ends the wait: the
// run ends as cancelled and the destination is not created.
TEST(ZipRead, CancelAndTimeoutStopTheWorker) {
  // 3 MiB stored, so the extraction gives several progress reports before it ends.
  const std::string data(3 * 1048576, 'z');
  const std::wstring dir = Dir(L"cancel");
  const std::wstring zipName = WriteArchive(dir, BuildZip({{"big.bin", data, ZipMethodStored}}).Bytes);
  for (const bool byTimeout : {false, true}) {
    SCOPED_TRACE(byTimeout ? "time-out" : "cancel");
    TZipRead zip(zipName, "", 0, 0x10000);
    zip.ReadDirectory(nullptr);
    int reports = 0;
    if (byTimeout) {
      // Each report waits for the main thread, so the worker cannot finish
      // before the first look at the time-out.
      zip.SetOnProgress([](TFileAction, int64_t, bool) {});
      // The time-out handler always answers true.
      zip.SetOnTimeout([] { return true; });
    } else {
      // Cancel is called from inside the handler, on the second report with a positive count.
      zip.SetOnProgress([&](TFileAction, int64_t count, bool) {
        if (count > 0 && ++reports == 2) zip.Cancel();
      });
    }
    EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(0, dir + L"out", false); }), ZipFailure(rsUserBreak));
    EXPECT_FALSE(test::Exists(dir + L"out"));
  }
  // After both runs only the archive remains in the folder.
  EXPECT_EQ(FilesIn(dir), std::vector<std::wstring>{L"a.zip"});
}

// A stored AES entry of several blocks (too large to be read in memory):
// a damaged byte in any of its blocks is told by the authentication code,
// and an existing destination stays as it was; a cancel stops within one
// block.
TEST(ZipRead, LargeStoredAesEntries) {
  // Four blocks and 1000 bytes, so the entry spans five blocks, the last one partial.
  constexpr int block = 0x80000;
  std::string data(4 * block + 1000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 2654435761u >> 11);
  // The fourth field is 2, AE-2, which keeps no CRC, so only the authentication code can reveal
  // the damage.
  const TBuilt good = BuildZip({{"big.bin", data, ZipMethodStored, 2}});
  // The offset skips the local header, the 7-byte name, the AES extra field, and 16 + 2 bytes of
  // salt and check value that precede the data.
  const size_t dataStart = TZipLocalHeader::Size + 7 + TPKExtraEncField::Size + 16 + 2;
  const size_t dataEnd = dataStart + data.size();
  struct TCase {
    const char* Name;
    size_t At;
  };
  const TCase cases[] = {
      {"first block", dataStart + 100},
      {"middle block", dataStart + 2 * block + 7},
      {"last block", dataEnd - 3},
      {"authentication code", dataEnd + 9},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string bytes = good.Bytes;
    // One bit is flipped in a copy of the good archive.
    bytes[c.At] ^= 0x20;
    const std::wstring dir = Dir(L"aeslarge");
    // The fourth constructor argument is the block size used above.
    TZipRead zip(WriteArchive(dir, bytes), Password, 0, block);
    zip.ReadDirectory(nullptr);
    test::WriteBytes(dir + L"out", "precious");
    EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(0, dir + L"out", false); }), ZipFailure(rsDecryptionFailed));
    EXPECT_FALSE(zip.PasswordRejected());
    EXPECT_EQ(test::ReadBytes(dir + L"out"), "precious");
    // Only the archive and the untouched destination remain; no temporary file is left.
    EXPECT_EQ(FilesIn(dir), (std::vector<std::wstring>{L"a.zip", L"out"}));
  }
  const std::wstring dir = Dir(L"aeslarge");
  TZipRead zip(WriteArchive(dir, good.Bytes), Password, 0, block);
  zip.ReadDirectory(nullptr);
  EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(0, dir + L"out", false); }), 0);
  EXPECT_TRUE(test::ReadBytes(dir + L"out") == data);

  // Cancelled after the second block: no more than the block under way.
  test::WriteBytes(dir + L"out", "precious");
  // atCancel keeps the count at which Cancel was called, and last keeps the latest count reported.
  int64_t atCancel = -1, last = 0;
  zip.SetOnProgress([&](TFileAction, int64_t count, bool) {
    if (count <= 0) return;
    last = count;
    // Cancel is called once, at the first report of at least two blocks.
    if (count >= 2 * block && atCancel < 0) {
      atCancel = count;
      zip.Cancel();
    }
  });
  EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(0, dir + L"out", false); }), ZipFailure(rsUserBreak));
  ASSERT_GT(atCancel, 0);
  // After Cancel, at most one more block's worth of progress is reported.
  EXPECT_LE(last - atCancel, block);
  EXPECT_EQ(test::ReadBytes(dir + L"out"), "precious");
  EXPECT_EQ(FilesIn(dir), (std::vector<std::wstring>{L"a.zip", L"out"}));
}

// ZIP64 end records beside real values in the end record, as some tools
// write them for every archive.
TEST(ZipRead, ReadsZip64EndRecordsBesideRealValues) {
  // A ZIP64 end record and its locator are inserted just before the end record. The end record
  // keeps its real counts and offsets.
  TBuilt built = BuildZip({{"a.txt", "first"}, {"b.txt", "second"}});
  std::string& s = built.Bytes;
  const size_t end = s.size() - TZipEndRecord::Size;
  TZip64EndRecord rec;
  rec.DiskEntries = rec.TotalEntries = 2;
  // The directory runs from DirOffset up to the old end record position.
  rec.DirSize = end - built.DirOffset;
  rec.DirOffset = built.DirOffset;
  TZip64Locator loc;
  // The locator points at the ZIP64 record, which starts where the end record used to.
  loc.Zip64Offset = end;
  std::vector<uint8_t> bytes(TZip64EndRecord::Size + TZip64Locator::Size);
  rec.Encode(bytes.data());
  loc.Encode(bytes.data() + TZip64EndRecord::Size);
  // Only the end record moves, so the directory offset in both records stays valid.
  s.insert(end, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const std::wstring dir = Dir(L"zip64end");
  TZipRead zip(WriteArchive(dir, s), "", 0, 0);
  zip.ReadDirectory(nullptr);
  ASSERT_EQ(zip.Directory().size(), 2u);
  EXPECT_EQ(ZipErrorOf([&] { zip.ExtractToFile(1, dir + L"b", false); }), 0);
  EXPECT_EQ(test::ReadBytes(dir + L"b"), "second");
}

}  // namespace
