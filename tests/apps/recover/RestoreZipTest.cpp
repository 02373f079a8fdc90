// The zip page's restore run through the run code and a scripted port:
// archives of our writer and built byte by byte, listed as the page lists
// them, restored and compared by SHA-256; hostile names, passwords, Skip,
// failing files and archives; and the extraction of one entry for opening it.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/recover/RestoreRun.h"
#include "apps/recover/RestoreZip.h"
#include "apps/recover/ZipListing.h"
#include "apps/recover/ZipTree.h"
#include "archive/FileErrors.h"
#include "foundation/PathUtils.h"
#include "platform/TextCodec.h"
#include "tests/apps/recover/ZipTestSupport.h"

namespace {

using recovertest::TRecordingPort;
using ziptest::BuildZip;
using ziptest::TItem;
using ziptest::TSourceFile;

using TTree = std::vector<std::pair<std::wstring, std::string>>;

// Each test works in its own folder named after the running test, so files left by one case never
// meet another. The name is widened char by char, which maps only plain ASCII test names as they
// are.
std::wstring TestDir() {
  const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
  return ziptest::CaseDir(L"zipres", std::wstring(name.begin(), name.end()));
}

std::string Pattern(size_t Size, uint32_t Seed) {
  const std::vector<uint8_t> bytes = test::RandomBytes(Size, Seed);
  return std::string(bytes.begin(), bytes.end());
}

class RestoreZip : public testing::Test {
protected:
  // The initialisers run in the fields' declared order, not the order written here. Port is
  // declared before Run, and Files before Listing and Tree, so each object is built before
  // anything that is handed it.
  RestoreZip() : Dir(TestDir()), Target(Dir + L"target\\"), Run(Port, Dir + L"restore.log") {
    Options.Target = Target;
    // Several tests restore more than once into the same target, so every run is told to
    // overwrite.
    Options.Overwrite = omAlways;
  }

  // Lists Archive as the page does; the answers to the listing's prompts
  // are taken off the port's script.
  void List(const std::wstring& Archive, bool DirMode = false) {
    // The prompts are cleared first so that a test can count just the listing's own questions,
    // such as the password for encrypted names.
    Port.Prompts.clear();
    Port.SkipOffered.clear();
    // This ASSERT sits in a helper, so a failure only leaves List. The test body goes on and fails
    // on its later checks.
    ASSERT_EQ(Listing.OpenZipArchive(Archive, DirMode), TZipOpenResult::Listed);
    Tree.Build(Listing.EmptyDirs());
    // Answers the listing did not use are dropped, so they cannot feed the restore's prompts by
    // mistake.
    Port.Passwords.clear();
  }
  // The prompts recorded are the run's.
  void Restore() {
    Port.Prompts.clear();
    Port.SkipOffered.clear();
    // The listing's password and key mode go to the run. That is why an archive whose names were
    // decrypted while listing asks nothing more during the restore.
    EXPECT_TRUE(Run.Execute(
        Options, [&] { RestoreZipFiles(Run, Files, Listing.EmptyDirs(), Listing.CryptPwd(), Listing.KeyMode()); }));
  }
  std::vector<std::wstring> Log() const {
    std::vector<std::wstring> lines;
    const std::wstring text = test::ReadUtf8File(Dir + L"restore.log");
    // A leading byte-order mark is skipped so that the first line compares like the others.
    size_t start = !text.empty() && text[0] == 0xFEFF ? 1 : 0;
    while (start < text.size()) {
      size_t end = text.find(L"\r\n", start);
      if (end == std::wstring::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      // Stepping past the two-character CRLF also means a final CRLF ends the loop without adding
      // an empty line.
      start = end + 2;
    }
    return lines;
  }
  size_t Logged(const std::wstring& Part) const {
    size_t n = 0;
    for (const std::wstring& line : Log()) n += line.find(Part) != std::wstring::npos ? 1 : 0;
    return n;
  }
  // Turns source files into the shape TreeOf gives: folder entries, whose names end in a
  // backslash, get no hash, and files get the SHA-256 of their data. The result is sorted, so the
  // order of the sources does not matter.
  static TTree Expect(const std::vector<TSourceFile>& Sources) {
    TTree tree;
    for (const TSourceFile& file : Sources) {
      if (!file.Name.empty() && file.Name.back() == L'\\') {
        tree.push_back({file.Name, {}});
      } else {
        tree.push_back({file.Name, test::Sha256Hex(file.Data)});
      }
    }
    std::sort(tree.begin(), tree.end());
    return tree;
  }

  std::wstring Dir, Target;
  TRecordingPort Port;
  TRestoreRun Run;
  TRestoreOptions Options;
  TFileTransferList Files;
  TZipListing Listing{Port, Files};
  TZipTree Tree{Files};
};

TEST_F(RestoreZip, EveryKindOfEntryOfOurWriter) {
  struct TCase {
    const char* Name;
    std::string Password;
    int KeyMode;
    bool EncNames;
    int64_t Split;
  };
  // Each case writes its own archive, so the cases differ only in the password, key mode,
  // encrypted names and split size shown.
  const TCase cases[] = {
      {"plain", {}, 0, false, 0},
      {"aes128", "pw 128", 1, false, 0},
      {"aes256 names", "pw 256", 3, true, 0},
      {"split", {}, 0, false, 150000},
      {"split aes names", "pw", 3, true, 150000},
  };
  // The 400000-byte pattern is larger than the 150000 split size, so the split cases are exercised
  // with a real, large entry.
  const std::vector<TSourceFile> sources = {
      {L"top.txt", std::string(5000, 't')},
      {L"docs\\deep\\report.bin", Pattern(400000, 3)},
      {L"docs\\stored.bin", Pattern(3000, 4), true},
      {L"docs\\empty.txt", ""},
      {L"pics\\", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteDirTree(Target, false);
    const std::wstring archive = Dir + std::wstring(c.Name, c.Name + strlen(c.Name)) + L".zip";
    ziptest::WriteOurZip(archive, Dir + L"src", sources, c.Password, c.KeyMode, c.EncNames, c.Split);
    // This answer serves the listing, which asks only when the names themselves are encrypted.
    Port.Passwords = {c.Password};
    List(archive);
    // Encrypted entries ask once; names encrypted asked already.
    Port.Passwords = {c.Password};
    Restore();
    TTree expected = Expect(sources);
    // Folder entries give no lines of a single archive: only folders with files are made.
    expected.erase(std::remove_if(expected.begin(), expected.end(), [](const auto& e) { return e.first == L"pics\\"; }),
                   expected.end());
    // Only the parents of restored files appear in the target: docs and docs\deep, but not the
    // empty pics folder.
    expected.push_back({L"docs\\", {}});
    expected.push_back({L"docs\\deep\\", {}});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ziptest::TreeOf(Target), expected);
    // With no password nothing is asked. With encrypted names the question came while listing.
    // Otherwise the restore asks exactly once for all its encrypted entries.
    EXPECT_EQ(Port.Prompts.size(), c.Password.empty() || c.EncNames ? 0u : 1u);
    EXPECT_TRUE(Port.ErrorSummaries.empty());
    ASSERT_FALSE(Port.Summaries.empty());
    // Four files are copied: top.txt, report.bin, stored.bin and the empty empty.txt. The pics
    // folder entry is not counted.
    EXPECT_EQ(Port.Summaries.back(), L"4 files copied");
    EXPECT_EQ(Logged(L"Restore files from zip archive: " + archive), 1u);
    EXPECT_EQ(Logged(L"  ->  Restore: docs\\deep\\report.bin to " + Target), 1u);
    // Summaries are cleared so that the next case's back() is its own.
    Port.Summaries.clear();
  }
}

TEST_F(RestoreZip, PerFolderArchivesWithEmptyFolders) {
  const std::wstring backup = Dir + L"backup\\";
  // DirMode lists a.zip in the backup root and an a.zip in each folder below it. The empty folder
  // holds no archive, but it is still listed as an empty folder.
  ASSERT_TRUE(XlForceDirectories(backup + L"empty"));
  test::WriteBytes(backup + L"a.zip", BuildZip({TItem("r.txt", "root")}).Bytes);
  CreateDirectoryW((backup + L"sub").c_str(), nullptr);
  ziptest::WriteOurZip(backup + L"sub\\a.zip", Dir + L"src", {{L"s.txt", "sub file"}}, "pw", 3, true);
  // A folder that exists in the target is left as it is.
  ASSERT_TRUE(XlForceDirectories(Target + L"empty"));
  test::WriteBytes(Target + L"empty\\mine.txt", "mine");
  Port.Passwords = {"pw"};
  // The root archive is built byte by byte and asks nothing. Only sub\a.zip, written with
  // encrypted names, prompts.
  List(backup + L"a.zip", true);
  // The archive below the root has encrypted names: asked for while listing.
  ASSERT_EQ(Port.Prompts.size(), 1u);
  EXPECT_NE(Port.Prompts[0].find(L"has encrypted filenames"), std::wstring::npos);
  Restore();
  const TTree expected = {{L"empty\\", {}},
                          {L"empty\\mine.txt", test::Sha256Hex("mine")},
                          {L"r.txt", test::Sha256Hex("root")},
                          {L"sub\\", {}},
                          {L"sub\\s.txt", test::Sha256Hex("sub file")}};
  EXPECT_EQ(ziptest::TreeOf(Target), expected);
  // A missing empty folder is made with its parents.
  DeleteDirTree(Target, false);
  Restore();
  EXPECT_TRUE(XlDirectoryExists(Target + L"empty", false));
  // Both runs copy the same two files, r.txt and s.txt. The second run also re-creates the empty
  // folder that the first run found in place.
  EXPECT_EQ(Port.Summaries, (std::vector<std::wstring>{L"2 files copied", L"2 files copied"}));
}

TEST_F(RestoreZip, NothingLeavesTheTarget) {
  test::WriteBytes(
      Dir + L"a.zip",
      BuildZip({TItem("../../evil.txt", "evil"), TItem("../x/", "", ZipMethodStored, 0, FILE_ATTRIBUTE_DIRECTORY),
                TItem("../x/f.txt", "f"), TItem("ok/../../g.txt", "g"), TItem("CON", "dev"), TItem("good.txt", "good")})
          .Bytes);
  List(Dir + L"a.zip");
  Restore();
  // The target holds the good file alone, its folder nothing else.
  EXPECT_EQ(ziptest::TreeOf(Target), (TTree{{L"good.txt", test::Sha256Hex("good")}}));
  std::vector<std::wstring> around = ziptest::FilesIn(Dir);
  std::sort(around.begin(), around.end());
  // Dir keeps only what the test made, so no refused name was written beside the target either.
  EXPECT_EQ(around, (std::vector<std::wstring>{L"a.zip", L"restore.log", L"target"}));
  // Dir ends in a backslash, which is cut off so that ExtractFilePath yields Dir's parent, the
  // place "../../" would have reached.
  const std::wstring parent = ExtractFilePath(Dir.substr(0, Dir.size() - 1));
  EXPECT_FALSE(test::Exists(parent + L"evil.txt"));
  EXPECT_FALSE(test::Exists(parent + L"x"));
  // Each refused line (three folder lines, four files) is an error; the run went on.
  ASSERT_EQ(Port.ErrorSummaries.size(), 1u);
  EXPECT_EQ(Port.ErrorSummaries[0], L"1 files copied - 7 errors");
  // Every error gives two detail lines, a heading and an indented reason, so 7 errors make 14.
  EXPECT_EQ(Port.Details[0].size(), 14u);
  EXPECT_EQ(Logged(L"  *** "), 7u);
  EXPECT_EQ(Logged(L"Name refused"), 7u);
}

TEST_F(RestoreZip, SkipRestoresNothingAndTheNextFileAsksAgain) {
  const std::vector<TSourceFile> sources = {{L"1.txt", "first"}, {L"2.txt", "second"}, {L"3.txt", "third"}};
  ziptest::WriteOurZip(Dir + L"enc.zip", Dir + L"src", sources, "pw", 3);
  List(Dir + L"enc.zip");
  // "<skip>" answers the first file's prompt with Skip. "pw" then unlocks 2.txt, and 3.txt is
  // restored without another question.
  Port.Passwords = {"<skip>", "pw"};
  Restore();
  EXPECT_EQ(ziptest::TreeOf(Target),
            (TTree{{L"2.txt", test::Sha256Hex("second")}, {L"3.txt", test::Sha256Hex("third")}}));
  ASSERT_EQ(Port.Prompts.size(), 2u);
  EXPECT_EQ(Port.Prompts[0], L"To restore encrypted file:\r\n1.txt\r\nrequires a password!");
  EXPECT_EQ(Port.Prompts[1], L"To restore encrypted file:\r\n2.txt\r\nrequires a password!");
  EXPECT_TRUE(Port.SkipOffered[0]);
  EXPECT_EQ(Port.Summaries, std::vector<std::wstring>{L"2 files copied"});
  EXPECT_TRUE(Port.ErrorSummaries.empty());

  // A wrong password asks again for the same file; Cancel ends the run.
  DeleteDirTree(Target, false);
  Port.Prompts.clear();
  // "wrong" brings the invalid-password prompt for 1.txt and "pw" answers it. All three files are
  // then restored, so "<cancel>" is never read and only two prompts are recorded.
  Port.Passwords = {"wrong", "pw", "<cancel>"};
  Restore();
  ASSERT_EQ(Port.Prompts.size(), 2u);
  EXPECT_EQ(Port.Prompts[1], L"The password entered for\r\n1.txt\r\nis invalid! Please try again!");
  EXPECT_EQ(ziptest::TreeOf(Target).size(), 3u);
  DeleteDirTree(Target, false);
  Port.Prompts.clear();
  // Cancel at the first prompt ends the run before any file is written.
  Port.Passwords = {"<cancel>"};
  Restore();
  EXPECT_EQ(ziptest::TreeOf(Target), TTree{});
  EXPECT_EQ(Port.Summaries.back(), L"No files copied");
}

TEST_F(RestoreZip, SelectionDecidesWhatIsRestored) {
  test::WriteBytes(Dir + L"a.zip",
                   BuildZip({TItem("a/1.txt", "1"), TItem("a/2.txt", "2"), TItem("b/3.txt", "3")}).Bytes);
  List(Dir + L"a.zip");
  // With nothing selected, the run still logs its end and reports "No files copied".
  Tree.SelectAllEntries(false);
  Restore();
  EXPECT_EQ(Port.Summaries, std::vector<std::wstring>{L"No files copied"});
  EXPECT_EQ(ziptest::TreeOf(Target), TTree{});
  EXPECT_EQ(Logged(L"No files copied (No errors)"), 1u);

  // Folder b alone; then one more file of a: its folder line comes along.
  int b = -1, a = -1;
  for (int i = 0; i < Tree.Count(); ++i) {
    // Captions carry a count after the name, which is stripped before comparing.
    if (StripNodeCount(Tree.Node(i).Caption) == L"b") b = i;
    if (StripNodeCount(Tree.Node(i).Caption) == L"a") a = i;
  }
  // Toggling folder b selects its one file; a stays unselected from the earlier
  // SelectAllEntries(false).
  ASSERT_TRUE(Tree.ToggleTreeNode(b));
  Restore();
  EXPECT_EQ(ziptest::TreeOf(Target), (TTree{{L"b\\", {}}, {L"b\\3.txt", test::Sha256Hex("3")}}));
  TIndexArray rows;
  // A folder's file lines start at the line its node's Data holds and run while the lines are
  // files. For a, that gives the lines of 1.txt and 2.txt.
  for (int i = Tree.Node(a).Data; i < Files.Count() && Files.GetFileType(i) == ftFile; ++i) rows.push_back(i);
  // As the expected tree shows, this selects a's second file alone, 2.txt. The first run's b and
  // the new file are both restored.
  Tree.ToggleListItem(a, rows, 1);
  Restore();
  EXPECT_EQ(
      ziptest::TreeOf(Target),
      (TTree{{L"a\\", {}}, {L"a\\2.txt", test::Sha256Hex("2")}, {L"b\\", {}}, {L"b\\3.txt", test::Sha256Hex("3")}}));
  EXPECT_EQ(Port.Summaries.back(), L"2 files copied");
}

// Some writers store 0 (or another value no clock shows) as an entry's
// DOS time: the files are restored with the time they were written at,
// and the log says so once per file; no error.
TEST_F(RestoreZip, EntriesWithoutADate) {
  // 1.txt is hidden so that the last check can see attributes applied even when the time is not.
  ziptest::TBuilt built =
      BuildZip({TItem("1.txt", "one", ZipMethodDeflate, 0, FILE_ATTRIBUTE_HIDDEN), TItem("sub/2.txt", "two")});
  ziptest::SetEntryTime(built, 0, 0);
  ziptest::SetEntryTime(built, 1, 0x5A9F0000);  // 2025, month 4, day 31
  test::WriteBytes(Dir + L"a.zip", built.Bytes);
  List(Dir + L"a.zip");
  FILETIME before;
  // Taken before the restore. A file written by it cannot have an earlier write time, while a file
  // stamped from a zero DOS time would.
  GetSystemTimeAsFileTime(&before);
  Restore();
  EXPECT_EQ(ziptest::TreeOf(Target),
            (TTree{{L"1.txt", test::Sha256Hex("one")}, {L"sub\\", {}}, {L"sub\\2.txt", test::Sha256Hex("two")}}));
  EXPECT_EQ(Port.Summaries, std::vector<std::wstring>{L"2 files copied"});
  EXPECT_TRUE(Port.ErrorSummaries.empty());
  EXPECT_EQ(Logged(L"   => The archive holds no valid date for this file: it keeps the time of the restore"), 2u);
  EXPECT_EQ(Logged(L"2 files copied (No errors)"), 1u);
  EXPECT_EQ(Logged(L"  *** "), 0u);
  for (const wchar_t* name : {L"1.txt", L"sub\\2.txt"}) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW((Target + name).c_str(), GetFileExInfoStandard, &data));
    // Written by the restore, not dated 1980 or left undated.
    EXPECT_GE(CompareFileTime(&data.ftLastWriteTime, &before), 0) << ToUtf8(name);
  }
  // The attributes are still set.
  EXPECT_NE(GetFileAttributesW((Target + L"1.txt").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
}

TEST_F(RestoreZip, OneFailingFileOfThree) {
  ziptest::TBuilt built = BuildZip({TItem("1.txt", "one"), TItem("2.txt", "two damaged"), TItem("3.txt", "three")});
  // The second entry's data do not match its checksum.
  ziptest::Patch32(built.Bytes, built.Central[1] + 16, 0x12345678);
  // The name follows a local header's 30 fixed bytes, so this reaches its CRC-32 field at offset
  // 14. That is the same field offset 16 reaches in the central record, and both are patched so
  // the entry reads as damaged wherever the check is made.
  ziptest::Patch32(built.Bytes, built.Bytes.find("2.txt") - 30 + 14, 0x12345678);
  test::WriteBytes(Dir + L"a.zip", built.Bytes);
  List(Dir + L"a.zip");
  Restore();
  EXPECT_EQ(ziptest::TreeOf(Target), (TTree{{L"1.txt", test::Sha256Hex("one")}, {L"3.txt", test::Sha256Hex("three")}}));
  ASSERT_EQ(Port.ErrorSummaries.size(), 1u);
  // The damaged file is the only error: 1.txt and 3.txt are still copied.
  EXPECT_EQ(Port.ErrorSummaries[0], L"2 files copied - 1 errors");
  ASSERT_EQ(Port.Details[0].size(), 2u);
  EXPECT_EQ(Port.Details[0][0], L"Error restoring file: 2.txt");
  // The second detail line is the indented reason under the heading.
  EXPECT_EQ(Port.Details[0][1].substr(0, 3), L"   ");
  EXPECT_EQ(Logged(L"  *** "), 1u);
  EXPECT_TRUE(Port.Summaries.empty());
}

TEST_F(RestoreZip, AnArchiveThatCannotBeReadIsAnErrorOfTheRun) {
  test::WriteBytes(Dir + L"a.zip", BuildZip({TItem("r.txt", "root")}).Bytes);
  CreateDirectoryW((Dir + L"bad").c_str(), nullptr);
  test::WriteBytes(Dir + L"bad\\a.zip", BuildZip({TItem("lost.txt", "lost")}).Bytes);
  CreateDirectoryW((Dir + L"bad\\inner").c_str(), nullptr);
  test::WriteBytes(Dir + L"bad\\inner\\a.zip", BuildZip({TItem("i.txt", "inner")}).Bytes);
  CreateDirectoryW((Dir + L"good").c_str(), nullptr);
  test::WriteBytes(Dir + L"good\\a.zip", BuildZip({TItem("g.txt", "good")}).Bytes);
  // The listing sees four sound archives: the root's, bad, bad\inner and good.
  List(Dir + L"a.zip", true);
  // Damaged after the listing.
  test::WriteBytes(Dir + L"bad\\a.zip", "no longer an archive");
  Restore();
  // The bad folder is still made, because its inner folder's archive is sound and has a file.
  EXPECT_EQ(ziptest::TreeOf(Target), (TTree{{L"bad\\", {}},
                                            {L"bad\\inner\\", {}},
                                            {L"bad\\inner\\i.txt", test::Sha256Hex("inner")},
                                            {L"good\\", {}},
                                            {L"good\\g.txt", test::Sha256Hex("good")},
                                            {L"r.txt", test::Sha256Hex("root")}}));
  ASSERT_EQ(Port.ErrorSummaries.size(), 1u);
  // Three files (r, i and g) are copied; the unreadable archive counts as one error, not one per
  // entry.
  EXPECT_EQ(Port.ErrorSummaries[0], L"3 files copied - 1 errors");
  ASSERT_EQ(Port.Details[0].size(), 2u);
  EXPECT_EQ(Port.Details[0][0], L"Error reading zip archive: " + Dir + L"bad\\a.zip");
  EXPECT_EQ(Logged(L"  *** "), 1u);
  // The entry listed from the damaged archive is never reached, not even in the log.
  EXPECT_EQ(Logged(L"lost.txt"), 0u);
  // The closing steps ran: the log was saved with its end.
  EXPECT_GE(Logged(L"3 files copied (1 error)"), 1u);
  EXPECT_FALSE(Run.Busy());
}

TEST_F(RestoreZip, ExtractForOpening) {
  const std::wstring temp = Dir + L"temp\\";
  ASSERT_TRUE(XlForceDirectories(temp));
  const std::vector<TSourceFile> sources = {{L"plain.txt", "plain"}, {L"sub\\secret.txt", "secret"}};
  ziptest::WriteOurZip(Dir + L"a.zip", Dir + L"src", sources, "pw", 3);
  List(Dir + L"a.zip");
  std::string password;
  std::wstring path;
  int secret = -1;
  for (int i = 0; i < Files.Count(); ++i)
    if (Files.Strings(i) == L"secret.txt") secret = i;
  ASSERT_GE(secret, 0);
  struct TCase {
    std::vector<std::string> Answers;
    bool Result;
    bool Exists;
    size_t Errors;
  };
  // Cancel fails quietly. A wrong password fails with one error and leaves the password empty.
  // Only "pw" writes the file.
  const TCase cases[] = {
      {{"<cancel>"}, false, false, 0},
      {{"wrong"}, false, false, 1},
      {{"pw"}, true, true, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Answers[0]);
    // The file from an earlier case is removed first, so Exists reflects this case alone.
    DeleteFileW((temp + L"secret.txt").c_str());
    Port.Passwords = c.Answers;
    Port.Prompts.clear();
    Port.Errors.clear();
    // Cleared so that each case starts unknown and asks exactly once.
    password.clear();
    EXPECT_EQ(ExtractToTemp(Port, Files, secret, temp, password, Listing.KeyMode(), path), c.Result);
    ASSERT_EQ(Port.Prompts.size(), 1u);
    EXPECT_EQ(Port.Prompts[0], L"To view encrypted file:\r\nsub\\secret.txt\r\nrequires a password!");
    EXPECT_FALSE(Port.SkipOffered[0]);
    EXPECT_EQ(test::Exists(temp + L"secret.txt"), c.Exists);
    ASSERT_EQ(Port.Errors.size(), c.Errors);
    if (c.Errors) {
      EXPECT_EQ(Port.Errors[0], L"The password entered for file:\r\nsub\\secret.txt\r\nis invalid!");
      EXPECT_TRUE(password.empty());
    }
  }
  // path is left from the last case, the successful "pw".
  EXPECT_EQ(path, temp + L"secret.txt");
  EXPECT_EQ(test::FileSha256(path), test::Sha256Hex("secret"));
  // A known password is not asked for again.
  Port.Prompts.clear();
  // The password kept from the last case opens the file without a prompt.
  EXPECT_TRUE(ExtractToTemp(Port, Files, secret, temp, password, Listing.KeyMode(), path));
  EXPECT_TRUE(Port.Prompts.empty());
  // No archive line above, not a file line: nothing.
  EXPECT_FALSE(ExtractToTemp(Port, Files, 0, temp, password, 0, path));
  EXPECT_FALSE(ExtractToTemp(Port, Files, Files.Count(), temp, password, 0, path));
}

TEST_F(RestoreZip, ExtractForOpeningForgetsThePasswordAndRefusesDevices) {
  const std::wstring temp = Dir + L"temp\\";
  ASSERT_TRUE(XlForceDirectories(temp));
  test::WriteBytes(Dir + L"a.zip",
                   BuildZip({TItem("ok.txt", "ok"), TItem("d/NUL.txt", "dev"), TItem("x/CON", "c")}).Bytes);
  List(Dir + L"a.zip");
  std::string password = "known";
  std::wstring path;
  // Not encrypted: extracted; the password entered before is forgotten.
  EXPECT_TRUE(ExtractToTemp(Port, Files, 3, temp, password, 0, path));
  EXPECT_EQ(path, temp + L"ok.txt");
  EXPECT_EQ(test::ReadBytes(path), "ok");
  EXPECT_TRUE(password.empty());
  // Each device-named file is refused with one error and returns false.
  for (int line = 0; line < Files.Count(); ++line) {
    if (Files.Strings(line) != L"NUL.txt" && Files.Strings(line) != L"CON") continue;
    Port.Errors.clear();
    EXPECT_FALSE(ExtractToTemp(Port, Files, line, temp, password, 0, path));
    EXPECT_EQ(Port.Errors.size(), 1u);
  }
  // Only ok.txt reached the temp folder; neither device name was written.
  std::vector<std::wstring> names = ziptest::FilesIn(temp);
  EXPECT_EQ(names, std::vector<std::wstring>{L"ok.txt"});
}

}  // namespace
