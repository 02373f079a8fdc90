// The zip page's listing of a single archive and of a tree of archives per
// folder, compared as whole listings (text | type | source | dest |
// selected), with the password prompts and the errors it shows.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/recover/ZipListing.h"
#include "archive/FileErrors.h"
#include "archive/ZipRead.h"
#include "foundation/PathUtils.h"
#include "tests/apps/recover/ZipListDump.h"
#include "tests/apps/recover/ZipTestSupport.h"

namespace {

using recovertest::TRecordingPort;
using ziptest::BuildZip;
using ziptest::TItem;

std::wstring TestDir() {
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  return ziptest::CaseDir(L"ziplist", std::wstring(name.begin(), name.end()));
}

// The folder without its delimiter, as the dump writes "<R>".
std::wstring Base(const std::wstring& Dir) { return Dir.substr(0, Dir.size() - 1); }

// The code the reader gives for reading the directory of Archive.
int ReadError(const std::wstring& Archive) {
  return ziptest::ZipErrorOf([&] {
    TZipRead zip(Archive, {}, 0, 0);
    zip.ReadDirectory(nullptr);
  });
}

TEST(ZipListing, SingleArchiveFolderLinesFollowTheEntryOrder) {
  const std::wstring dir = TestDir();
  ziptest::TBuilt built =
      BuildZip({TItem("a/x", "1"), TItem("A/w", "22", ZipMethodStored), TItem("b/y", "4"), TItem("a/z", "333"),
                TItem("top.txt", "5"), TItem("a/", "", ZipMethodStored, 0, FILE_ATTRIBUTE_DIRECTORY)});
  test::WriteBytes(dir + L"a.zip", built.Bytes);
  TRecordingPort port;
  TFileTransferList list;
  TZipListing listing(port, list);
  EXPECT_EQ(listing.OpenZipArchive(dir + L"a.zip", false), TZipOpenResult::Listed);
  EXPECT_TRUE(listing.EmptyDirs());
  // Three folder lines for two folders: a comes again after b, while a
  // change of case alone starts none; the folder entry gives nothing.
  const std::vector<std::wstring> expected = {
      L"a.zip | root | <R>\\ |  | -",
      L".\\ | zip | <R>\\a.zip |  | -",
      L".\\a\\ | dir | a\\ | a\\ | x",
      L"x | file | a\\x | a\\x | x",
      L"w | file | A\\w | A\\w | x",
      L".\\b\\ | dir | b\\ | b\\ | x",
      L"y | file | b\\y | b\\y | x",
      L".\\a\\ | dir | a\\ | a\\ | x",
      L"z | file | a\\z | a\\z | x",
      L".\\ | dir |  |  | x",
      L"top.txt | file | top.txt | top.txt | x",
  };
  EXPECT_EQ(test::DumpFileList(list, Base(dir)), expected);
  EXPECT_TRUE(port.Errors.empty());
  ASSERT_FALSE(port.Infos.empty());
  EXPECT_EQ(port.Infos.back(), L"Found: 5 files");
  // The records behind the lines.
  const TFileTransferInfo& w = list.GetFileTransferInfo(4);
  EXPECT_EQ(w.DirIndex, 1);
  EXPECT_EQ(w.USize, 2);
  EXPECT_FALSE(w.Compressed);
  EXPECT_FALSE(w.Encrypted);
  EXPECT_TRUE(w.FromZip);
  EXPECT_TRUE(list.GetFileTransferInfo(8).Compressed);
  EXPECT_EQ(list.GetFileTransferInfo(8).DirIndex, 3);
}

// bsdtar names every entry "./name": "." is the folder it stands in, so the
// page shows no folder of that name; the files keep their names, which the
// restore finds them by.
TEST(ZipListing, DotPartsMakeNoFolderOfTheirOwn) {
  const std::wstring dir = TestDir();
  test::WriteBytes(dir + L"a.zip", BuildZip({TItem("./", "", ZipMethodStored, 0, FILE_ATTRIBUTE_DIRECTORY),
                                             TItem("./top.txt", "1"), TItem("./sub/./x", "22")})
                                       .Bytes);
  TRecordingPort port;
  TFileTransferList list;
  TZipListing listing(port, list);
  EXPECT_EQ(listing.OpenZipArchive(dir + L"a.zip", false), TZipOpenResult::Listed);
  EXPECT_EQ(test::DumpFileList(list, Base(dir)), (std::vector<std::wstring>{
                                                     L"a.zip | root | <R>\\ |  | -",
                                                     L".\\ | zip | <R>\\a.zip |  | -",
                                                     L".\\ | dir |  |  | x",
                                                     L"top.txt | file | .\\top.txt | .\\top.txt | x",
                                                     L".\\sub\\ | dir | sub\\ | sub\\ | x",
                                                     L"x | file | .\\sub\\.\\x | .\\sub\\.\\x | x",
                                                 }));
  EXPECT_TRUE(port.Errors.empty());
}

// In a tree of archives bsdtar's "./name" is a file of the archive's own
// folder: listed under its name, among the equally named files of which
// the newest is chosen; "./sub/x" lies in a folder below, which has an
// archive of its own.
TEST(ZipListing, DotNamesInATreeOfArchivesBelongToTheirFolder) {
  const std::wstring dir = TestDir();
  ziptest::TBuilt root = BuildZip({TItem("./", "", ZipMethodStored, 0, FILE_ATTRIBUTE_DIRECTORY), TItem("a.txt", "old"),
                                   TItem("./a.txt", "new"), TItem("./b.txt", "b"), TItem("./sub/x", "22")});
  ziptest::SetEntryTime(root, 1, ziptest::DosTime(10));
  ziptest::SetEntryTime(root, 2, ziptest::DosTime(12));
  test::WriteBytes(dir + L"a.zip", root.Bytes);
  CreateDirectoryW((dir + L"sub").c_str(), nullptr);
  test::WriteBytes(dir + L"sub\\a.zip", BuildZip({TItem("./x", "x")}).Bytes);
  TRecordingPort port;
  TFileTransferList list;
  TZipListing listing(port, list);
  EXPECT_EQ(listing.OpenZipArchive(dir + L"a.zip", true), TZipOpenResult::Listed);
  EXPECT_EQ(test::DumpFileList(list, Base(dir)), (std::vector<std::wstring>{
                                                     ShortenPath(dir, 50) + L" | root | <R>\\ |  | -",
                                                     L".\\ | dir | <R>\\ |  | x",
                                                     L"<R>\\a.zip | zip | <R>\\a.zip |  | -",
                                                     L"a.txt | file | a.txt | a.txt | -",
                                                     L"a.txt | file | .\\a.txt | a.txt | x",
                                                     L"b.txt | file | .\\b.txt | b.txt | x",
                                                     L".\\sub\\ | dir | <R>\\sub\\ | sub | x",
                                                     L"<R>\\sub\\a.zip | zip | <R>\\sub\\a.zip | sub | -",
                                                     L"x | file | .\\x | sub\\x | x",
                                                 }));
  EXPECT_TRUE(port.Errors.empty());
}

TEST(ZipListing, FolderEntriesAloneGiveNoFolderLine) {
  const std::wstring dir = TestDir();
  test::WriteBytes(dir + L"a.zip", BuildZip({TItem("d/", "", ZipMethodStored, 0, FILE_ATTRIBUTE_DIRECTORY),
                                             TItem("d/e/", "", ZipMethodStored, 0, FILE_ATTRIBUTE_DIRECTORY)})
                                       .Bytes);
  TRecordingPort port;
  TFileTransferList list;
  TZipListing listing(port, list);
  EXPECT_EQ(listing.OpenZipArchive(dir + L"a.zip", false), TZipOpenResult::Listed);
  EXPECT_EQ(test::DumpFileList(list, Base(dir)),
            (std::vector<std::wstring>{L"a.zip | root | <R>\\ |  | -", L".\\ | zip | <R>\\a.zip |  | -"}));
  ASSERT_FALSE(port.Infos.empty());
  EXPECT_EQ(port.Infos.back(), L"Found: No files");
}

TEST(ZipListing, MissingAndUnreadableArchives) {
  const std::wstring dir = TestDir();
  TRecordingPort port;
  TFileTransferList list;
  TZipListing listing(port, list);
  EXPECT_EQ(listing.OpenZipArchive(dir + L"none.zip", false), TZipOpenResult::NoArchive);
  ASSERT_EQ(port.Errors.size(), 1u);
  EXPECT_EQ(port.Errors[0], L"No matching zip archive found in\r\n" + dir);
  EXPECT_EQ(list.Count(), 0);

  // Not an archive: the error box with the text of the code and the path;
  // the root and archive lines stay for the tree.
  test::WriteBytes(dir + L"bad.zip", std::string(300, 'x'));
  port.Errors.clear();
  EXPECT_EQ(listing.OpenZipArchive(dir + L"bad.zip", false), TZipOpenResult::Listed);
  ASSERT_EQ(port.Errors.size(), 1u);
  const int code = ReadError(dir + L"bad.zip");
  ASSERT_NE(code, 0);
  EXPECT_EQ(port.Errors[0],
            FileErrorText(ResultCode(ResultSeverity(code), ResultReason(code))) + L": \r\n" + dir + L"bad.zip");
  EXPECT_EQ(list.Count(), 2);
}

TEST(ZipListing, EncryptedNamesAskBeforeTheListing) {
  const std::wstring dir = TestDir();
  ziptest::WriteOurZip(dir + L"enc.zip", dir + L"src", {{L"docs\\plan.txt", "plan"}, {L"z.bin", "zz"}}, "right", 3,
                       true);
  struct TCase {
    std::vector<std::string> Answers;
    TZipOpenResult Result;
    int Lines;
    size_t Prompts;
    bool Error;
  };
  const TCase cases[] = {
      {{"right"}, TZipOpenResult::Listed, 6, 1, false},
      {{"<cancel>"}, TZipOpenResult::NotListed, 0, 1, false},
      // A wrong password is asked for again; three wrong ones and Cancel end
      // the listing with the error of a wrong password.
      {{"wrong", "right"}, TZipOpenResult::Listed, 6, 2, false},
      {{"w1", "w2", "w3", "<cancel>"}, TZipOpenResult::Listed, 2, 4, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answers.size());
    TRecordingPort port;
    port.Passwords = c.Answers;
    TFileTransferList list;
    TZipListing listing(port, list);
    EXPECT_EQ(listing.OpenZipArchive(dir + L"enc.zip", false), c.Result);
    EXPECT_EQ(list.Count(), c.Lines);
    ASSERT_EQ(port.Prompts.size(), c.Prompts);
    EXPECT_EQ(port.Prompts[0],
              L"The zip archive \"enc.zip\" \r\nhas encrypted filenames and\r\nrequires a password to read the "
              L"directory!");
    for (size_t i = 1; i < port.Prompts.size(); ++i)
      EXPECT_EQ(port.Prompts[i], L"The password entered for\r\nenc.zip\r\nis invalid! Please try again!");
    EXPECT_FALSE(port.SkipOffered[0]);
    ASSERT_EQ(port.Errors.size(), c.Error ? 1u : 0u);
    if (c.Error) {
      EXPECT_EQ(port.Errors[0], FileErrorText(ResultCode(sevError, rsDecryptionFailed)) + L": \r\n" + dir + L"enc.zip");
    }
    if (c.Lines == 6) {
      EXPECT_EQ(list.Strings(3), L"plan.txt");
      EXPECT_EQ(list.GetFileTransferInfo(3).FSource, L"docs\\plan.txt");
      EXPECT_EQ(listing.CryptPwd(), "right");
      EXPECT_EQ(listing.KeyMode(), 3);
    }
  }
}

// A tree of archives: the root with three versions of a.txt, a file in a
// folder and an empty file (neither listed) and a $TimeStamp.cvu; below it a
// folder without archive, one whose archive holds nothing listable, and one
// with a file.
class DirLayout : public testing::Test {
protected:
  void SetUp() override {
    Dir = TestDir();
    ziptest::TBuilt root =
        BuildZip({TItem("a.txt", "ten"), TItem("a.txt", "twelve"), TItem("A.TXT", "eleven"), TItem("b.txt", "b"),
                  TItem("sub/x.txt", "x"), TItem("empty.txt", "", ZipMethodStored)});
    ziptest::SetEntryTime(root, 0, ziptest::DosTime(10));
    ziptest::SetEntryTime(root, 1, ziptest::DosTime(12));
    ziptest::SetEntryTime(root, 2, ziptest::DosTime(11));
    test::WriteBytes(Dir + L"a.zip", root.Bytes);
    test::WriteBytes(Dir + L"$TimeStamp.cvu", "not an archive");
    CreateDirectoryW((Dir + L"empty").c_str(), nullptr);
    CreateDirectoryW((Dir + L"only").c_str(), nullptr);
    test::WriteBytes(Dir + L"only\\a.zip", BuildZip({TItem("d/", "", ZipMethodStored, 0, FILE_ATTRIBUTE_DIRECTORY),
                                                     TItem("d/f.txt", "f"), TItem("nothing.txt", "", ZipMethodStored)})
                                               .Bytes);
    CreateDirectoryW((Dir + L"z").c_str(), nullptr);
    test::WriteBytes(Dir + L"z\\a.zip", BuildZip({TItem("c.txt", "c")}).Bytes);
    test::WriteBytes(Dir + L"z\\$TimeStamp.cvu", "not an archive");
  }
  std::wstring Dir;
};

TEST_F(DirLayout, ListingPerFolder) {
  TRecordingPort port;
  TFileTransferList list;
  TZipListing listing(port, list);
  EXPECT_EQ(listing.OpenZipArchive(Dir + L"a.zip", true), TZipOpenResult::Listed);
  const std::vector<std::wstring> expected = {
      ShortenPath(Dir, 50) + L" | root | <R>\\ |  | -",
      L".\\ | dir | <R>\\ |  | x",
      L"<R>\\a.zip | zip | <R>\\a.zip |  | -",
      // Only the newest of the equally named files stays selected.
      L"a.txt | file | a.txt | a.txt | -",
      L"a.txt | file | a.txt | a.txt | x",
      L"A.TXT | file | A.TXT | A.TXT | -",
      L"b.txt | file | b.txt | b.txt | x",
      L".\\empty\\ | empty | <R>\\empty\\ | empty | x",
      L".\\only\\ | empty | <R>\\only\\ | only | x",
      L"<R>\\only\\a.zip | empty | <R>\\only\\a.zip | only | -",
      L".\\z\\ | dir | <R>\\z\\ | z | x",
      L"<R>\\z\\a.zip | zip | <R>\\z\\a.zip | z | -",
      L"c.txt | file | c.txt | z\\c.txt | x",
  };
  EXPECT_EQ(test::DumpFileList(list, Base(Dir)), expected);
  EXPECT_TRUE(port.Errors.empty());
  EXPECT_TRUE(port.ErrorSummaries.empty());
  EXPECT_EQ(list.GetFileTransferInfo(12).DirIndex, 0);
}

TEST_F(DirLayout, SubRootMarksTheFirstFolderBeforeAnyFile) {
  // A root archive without listable entries: the next folder gets its marker line.
  test::WriteBytes(Dir + L"a.zip", BuildZip({TItem("sub/x.txt", "x")}).Bytes);
  TRecordingPort port;
  TFileTransferList list;
  TZipListing listing(port, list);
  EXPECT_EQ(listing.OpenZipArchive(Dir + L"a.zip", true), TZipOpenResult::Listed);
  const std::vector<std::wstring> lines = test::DumpFileList(list, Base(Dir));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[1], L".\\ | empty | <R>\\ |  | x");
  EXPECT_EQ(lines[2], L"<R>\\a.zip | empty | <R>\\a.zip |  | -");
  EXPECT_EQ(lines[3], ShortenPath(Dir + L"empty", 50) + L" | subroot | <R>\\empty | empty | -");
  EXPECT_EQ(lines[4], L".\\empty\\ | empty | <R>\\empty\\ | empty | x");
}

TEST_F(DirLayout, AnUnreadableArchiveIsReportedAndTheTreeGoesOn) {
  // A damaged archive in a folder that has a folder below it.
  test::WriteBytes(Dir + L"only\\a.zip", std::string(100, 'j'));
  CreateDirectoryW((Dir + L"only\\deeper").c_str(), nullptr);
  test::WriteBytes(Dir + L"only\\deeper\\a.zip", BuildZip({TItem("d.txt", "d")}).Bytes);
  TRecordingPort port;
  TFileTransferList list;
  TZipListing listing(port, list);
  EXPECT_EQ(listing.OpenZipArchive(Dir + L"a.zip", true), TZipOpenResult::Listed);
  const std::vector<std::wstring> lines = test::DumpFileList(list, Base(Dir));
  const std::wstring bad = Dir + L"only\\a.zip";
  const std::vector<std::wstring> expected = {
      L".\\only\\ | dir | <R>\\only\\ | only | x",
      L"<R>\\only\\a.zip | zip | <R>\\only\\a.zip | only | -",
      L"error line",
      L".\\only\\deeper\\ | dir | <R>\\only\\deeper\\ | only\\deeper | x",
      L"<R>\\only\\deeper\\a.zip | zip | <R>\\only\\deeper\\a.zip | only\\deeper | -",
      L"d.txt | file | d.txt | only\\deeper\\d.txt | x",
      L".\\z\\ | dir | <R>\\z\\ | z | x",
  };
  ASSERT_EQ(lines.size(), 17u);
  for (size_t i = 0; i < expected.size(); ++i) {
    if (i != 2) {
      EXPECT_EQ(lines[8 + i], expected[i]);
    }
  }
  // The error line names the archive and what is wrong with it.
  EXPECT_EQ(list.GetFileType(10), ftError);
  EXPECT_NE(list.Strings(10).find(bad), std::wstring::npos);
  // Shown after the listing: the detail box with the archive and its error.
  ASSERT_EQ(port.ErrorSummaries.size(), 1u);
  EXPECT_EQ(port.ErrorSummaries[0], L"1 zip archive could not be read");
  ASSERT_EQ(port.Details[0].size(), 2u);
  EXPECT_EQ(port.Details[0][0], L"Error reading zip archive: " + bad);
  EXPECT_EQ(port.Details[0][1], L"   " + std::wstring(list.Strings(10)));
  EXPECT_TRUE(port.Errors.empty());
}

TEST_F(DirLayout, CancelInTheStatusWindowListsNothingMore) {
  TRecordingPort port;
  port.CancelAt = 2;
  TFileTransferList list;
  TZipListing listing(port, list);
  EXPECT_EQ(listing.OpenZipArchive(Dir + L"a.zip", true), TZipOpenResult::Cancelled);
  EXPECT_EQ(port.Errors, std::vector<std::wstring>{L"Canceled by user"});
  EXPECT_FALSE(listing.EmptyDirs());
  EXPECT_LT(list.Count(), 5);
}

TEST(SelectNewestEntries, PerFolderTheLatestOfEqualNamesStays) {
  TFileTransferList list;
  const auto file = [&list](const wchar_t* Name, double Time) {
    list.AddItem(Name, ftZipFile, Name, Name, Time, 0, 0, 1, 1, false, false, false, true);
  };
  list.AddAndSelectItem(L".\\", ftDir, L"r", L"", 0, 0);
  file(L"a.txt", 10);
  file(L"A.txt", 12);
  file(L"a.TXT", 12);  // the first of equal times wins
  file(L"b.txt", 1);
  list.AddAndSelectItem(L".\\e\\", ftEmpty, L"r\\e\\", L"e", 0, 0);  // does not cut the folder
  file(L"a.txt", 11);
  list.AddAndSelectItem(L".\\s\\", ftDir, L"r\\s\\", L"s", 0, 0);
  file(L"a.txt", 5);
  SelectNewestEntries(list);
  const std::vector<bool> selected = {true, false, true, false, true, true, false, true, true};
  for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.GetSelected(i), selected[static_cast<size_t>(i)]) << i;
}

}  // namespace
