// The whole-directory restore through a scripted port: security copies and
// the filter, empty folders, a folder inside a zip archive, names that
// would leave the target, damaged files and archives, and the checks
// before a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/recover/DirPreview.h"
#include "apps/recover/RestoreDirectory.h"
#include "files/FileUtils.h"
#include "tests/apps/recover/DirTestSupport.h"
#include "tests/apps/recover/ReparseDouble.h"

namespace {

using dirtest::Names;
using dirtest::WriteFileAt;
using recovertest::TRecordingPort;
using test::ReadBytes;
using test::WriteBytes;
using ziptest::TItem;

constexpr int Day = 46000;  // 2025-12-09
// Each value is a day number plus a fraction of the day. Before2 is midday two days before Day,
// Before1 is a quarter into the day before, OnDay is just before the end of Day, and After falls
// early on the next day. The cases place files on either side of Options.BakDate with these.
constexpr TDateTime Before2 = Day - 2 + 0.5, Before1 = Day - 1 + 0.25, OnDay = Day + 0.99, After = Day + 1 + 0.1;

class RestoreDirectory : public testing::Test {
protected:
  // Only the source folder is made. The target is left absent, so a run first asks whether to
  // create it.
  RestoreDirectory() {
    CreateDirectoryW(Source.c_str(), nullptr);
    Options.Target = Target;
    Options.Source = Source;
    Options.GzUnpack = Options.ZipUnpack = Options.Decrypt = true;
    Options.Overwrite = omAlways;
    Options.BakDate = Day;
  }

  // Execute runs the restore and returns whether it finished; every test expects true, including
  // the refused runs in ChecksBeforeTheRun.
  void Restore() {
    EXPECT_TRUE(Run.Execute(Options, [&] { ::RestoreDirectory(Run, Filter); }));
  }
  std::wstring Log() const { return test::ReadUtf8File(LogName); }
  bool Logged(const std::wstring& Part) const { return Log().find(Part) != std::wstring::npos; }

  // Dir is the root of every path below, and Source and Target end in a backslash, so names are
  // joined by plain concatenation.
  std::wstring Dir = dirtest::TestDir(L"restoredir");
  std::wstring Source = Dir + L"backup\\";
  std::wstring Target = Dir + L"target\\";
  std::wstring LogName = Dir + L"restore.log";
  TRestoreOptions Options;
  TTextFilter Filter{true, true};
  TRecordingPort Port;
  // Run takes Port and LogName by construction, and members are built in declaration order, so
  // these two must stay declared above it.
  TRestoreRun Run{Port, LogName};
};

TEST_F(RestoreDirectory, SecurityCopiesAndFilter) {
  WriteFileAt(Source + L"a.txt", "a two days before", Before2);
  WriteFileAt(Source + L"a.txt.bak-2", "a one day before", Before1);
  WriteFileAt(Source + L"day.txt", "on the day", OnDay);
  WriteFileAt(Source + L"later.txt", "after the day", After);
  // With GzUnpack on, this is restored as x.doc, which is the name the filter case matches.
  WriteFileAt(Source + L"x.doc.gz", dirtest::RawGz("x.doc", "the doc"), Before1);
  CreateDirectoryW((Source + L"sub").c_str(), nullptr);
  WriteFileAt(Source + L"sub\\b.txt", "b", Before1);

  struct TCase {
    const char* Name;
    // The values follow the case names: 2 includes security copies, 1 excludes them, 0 ignores
    // them.
    int Mode;
    const wchar_t* Filter;  // include mask, or none
    bool SubDirs;
    std::vector<std::wstring> Files;
    std::string A;  // what a.txt holds
    // In the include case, the six files counted with subfolders are a.txt, a.txt.bak-2, day.txt,
    // later.txt, x.doc.gz and sub\b.txt. Four are restored, because later.txt lies after the day
    // and the copy stands in for a.txt. The exclude case sees five files without sub and skips the
    // copy, giving 4 of 5.
    const wchar_t* Summary;
  } cases[] = {
      {"include: the copy of the day before as a.txt, nothing after the day",
       2,
       nullptr,
       true,
       {L"a.txt", L"day.txt", L"sub", L"x.doc"},
       "a one day before",
       L"4 of 6 files restored"},
      {"exclude: no copy",
       1,
       nullptr,
       false,
       {L"a.txt", L"day.txt", L"later.txt", L"x.doc"},
       "a two days before",
       L"4 of 5 files restored"},
      {"ignore: both under their own names",
       0,
       nullptr,
       false,
       {L"a.txt", L"a.txt.bak-2", L"day.txt", L"later.txt", L"x.doc"},
       "a two days before",
       L"5 of 5 files restored"},
      {"the filter sees the restored name", 0, L"*.doc", true, {L"x.doc"}, "<missing>", L"1 of 1 files restored"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every case starts from a fresh target and port, so each one is asked the create question
    // again (checked below).
    DeleteDirTree(Target, true);
    Port = TRecordingPort();
    Options.BakMode = c.Mode;
    Options.SubDirs = c.SubDirs;
    Filter.Reset();
    if (c.Filter) {
      Filter.SetFilter(c.Filter);
      Filter.SetMode(fmInclude);
    }
    Restore();
    EXPECT_EQ(Names(Target), c.Files);
    // ReadBytes yields "<missing>" for an absent file, as the filter case expects: only x.doc
    // passes *.doc.
    EXPECT_EQ(ReadBytes(Target + L"a.txt"), c.A);
    ASSERT_EQ(Port.Summaries.size(), 1u);
    EXPECT_EQ(Port.Summaries[0], c.Summary);
    EXPECT_TRUE(Logged(c.Summary + std::wstring(L" (No errors)")));
    EXPECT_EQ(Port.Questions, std::vector<std::wstring>{L"Destination directory not found - create?"});
    if (c.Mode == 2) {
      // An included security copy keeps its own write time, not that of the file it replaces.
      EXPECT_EQ(dirtest::LocalWriteTime(Target + L"a.txt"), dirtest::LocalWriteTime(Source + L"a.txt.bak-2"));
      EXPECT_EQ(ReadBytes(Target + L"sub\\b.txt"), "b");
    }
    if (c.Filter) {
      EXPECT_EQ(ReadBytes(Target + L"x.doc"), "the doc");
    }
  }
}

TEST_F(RestoreDirectory, OnlyFoldersTheRunMadeAreRemoved) {
  // Nothing passes the filter: the run restores nothing.
  CreateDirectoryW((Source + L"empty").c_str(), nullptr);
  CreateDirectoryW((Source + L"keep").c_str(), nullptr);
  WriteFileAt(Source + L"a.txt", "a", Before1);
  // No file matches this mask, so only folders can end up in the target.
  Filter.SetFilter(L"*.none");
  Filter.SetMode(fmInclude);
  struct TCase {
    const char* Name;
    bool TargetExists;
    bool EmptyDirs;
    std::vector<std::wstring> Left;  // in the test's folder, or in the target
  } cases[] = {
      {"a new target left empty goes", false, false, {L"backup", L"restore.log"}},
      {"a new target stays with the empty folders", false, true, {L"backup", L"restore.log", L"target"}},
      {"an existing target keeps the user's empty folder", true, false, {L"keep"}},
      {"and with the empty folders", true, true, {L"empty", L"keep"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteDirTree(Target, false);
    // The target folder itself is removed, so it exists only in the cases that recreate it below.
    RemoveDirectoryW(Target.c_str());
    if (c.TargetExists) {
      CreateDirectoryW(Target.c_str(), nullptr);
      CreateDirectoryW((Target + L"keep").c_str(), nullptr);
    }
    Options.EmptyDirs = c.EmptyDirs;
    Restore();
    // When the run made the target, the test folder is compared instead: an empty new target
    // disappears unless EmptyDirs keeps it.
    EXPECT_EQ(c.TargetExists ? Names(Target) : Names(Dir), c.Left);
    if (!c.TargetExists && c.EmptyDirs) {
      // With EmptyDirs, a new target gets both source folders as empty copies.
      EXPECT_EQ(Names(Target), (std::vector<std::wstring>{L"empty", L"keep"}));
    }
  }
}

TEST_F(RestoreDirectory, FolderInsideAZipArchive) {
  const std::wstring archive = Dir + L"set.zip";
  WriteBytes(archive,
             ziptest::BuildZip({TItem("top.txt", "top"), TItem("docs\\", ""), TItem("docs\\a.txt", "aaa"),
                                TItem("docs\\..\\..\\x", "outside"), TItem("docs2\\", ""), TItem("docs2\\b.txt", "bb"),
                                TItem("docs\\inner\\", ""), TItem("other\\c.txt", "c")})
                 .Bytes);
  // The source names a folder inside the archive, after the archive path and a backslash.
  Options.Source = archive + L"\\docs";
  Options.EmptyDirs = true;
  Restore();
  // Only the folder itself: docs2 beside it begins with the same letters.
  EXPECT_EQ(Names(Target), (std::vector<std::wstring>{L"docs"}));
  EXPECT_EQ(Names(Target + L"docs\\"), (std::vector<std::wstring>{L"a.txt", L"inner"}));
  EXPECT_EQ(ReadBytes(Target + L"docs\\a.txt"), "aaa");
  // Nothing was written beside or above the target.
  EXPECT_EQ(Names(Dir), (std::vector<std::wstring>{L"backup", L"restore.log", L"set.zip", L"target"}));
  // The entry docs\..\..\x climbs above the target; this shows it was written nowhere outside.
  EXPECT_EQ(GetFileAttributesW((Dir + L"..\\x").c_str()), INVALID_FILE_ATTRIBUTES);
  ASSERT_EQ(Port.ErrorSummaries.size(), 1u);
  // a.txt is copied and the climbing entry fails. The folder entry inner is made but not counted
  // as a file, so the counts are one copied and one error.
  EXPECT_EQ(Port.ErrorSummaries[0], L"1 files copied - 1 errors");
  // A failing archive entry is reported as the archive path, a colon and the entry name.
  EXPECT_EQ(Port.Details[0][0], L"Error restoring file: " + archive + L":docs\\..\\..\\x");
  EXPECT_TRUE(Logged(L"  *** "));
  EXPECT_TRUE(Logged(L"1 of 2 files restored (1 error)"));
}

// bsdtar names every entry "./name": the folder asked for is found by its
// name all the same, its folders made, nothing else restored.
TEST_F(RestoreDirectory, FolderInsideAnArchiveOfDotNames) {
  const std::wstring archive = Dir + L"dot.zip";
  WriteBytes(archive,
             ziptest::BuildZip(
                 {TItem("./", "", ZipMethodStored, 0, FILE_ATTRIBUTE_DIRECTORY), TItem("./top.txt", "top"),
                  TItem("./docs/", "", ZipMethodStored, 0, FILE_ATTRIBUTE_DIRECTORY), TItem("./docs/a.txt", "aaa"),
                  TItem("./docs/./inner/", "", ZipMethodStored, 0, FILE_ATTRIBUTE_DIRECTORY),
                  TItem("./docs/./inner/b.txt", "bb"), TItem("./other/c.txt", "c")})
                 .Bytes);
  Options.Source = archive + L"\\docs";
  Restore();
  // Entries under ./other and ./top.txt are not restored, so docs is the only thing made in the
  // target.
  EXPECT_EQ(Names(Target), std::vector<std::wstring>{L"docs"});
  EXPECT_EQ(Names(Target + L"docs\\"), (std::vector<std::wstring>{L"a.txt", L"inner"}));
  EXPECT_EQ(ReadBytes(Target + L"docs\\a.txt"), "aaa");
  EXPECT_EQ(ReadBytes(Target + L"docs\\inner\\b.txt"), "bb");
  ASSERT_EQ(Port.Summaries.size(), 1u);
  // The two files are docs/a.txt and docs/./inner/b.txt, with the "./" parts dropped from their
  // paths.
  EXPECT_EQ(Port.Summaries[0], L"2 of 2 files restored");
}

TEST_F(RestoreDirectory, DamagedFilesAndArchives) {
  // A gz whose checksum does not match: the existing file stays as it was.
  std::string damaged = dirtest::RawGz("bad.txt", "new contents");
  // A gzip trailer holds the CRC-32 and then the length, four bytes each, so this flips the first
  // CRC byte while leaving the data readable.
  damaged[damaged.size() - 8] ^= 0x55;
  WriteFileAt(Source + L"bad.txt.gz", damaged, Before1);
  WriteFileAt(Source + L"good.txt", "good", Before1);
  CreateDirectoryW(Target.c_str(), nullptr);
  // Because the target already exists and holds a file, the run asks the not-empty question
  // instead of the create one.
  WriteFileAt(Target + L"bad.txt", "the user's file", Before2);
  Restore();
  EXPECT_EQ(ReadBytes(Target + L"bad.txt"), "the user's file");
  EXPECT_EQ(ReadBytes(Target + L"good.txt"), "good");
  EXPECT_EQ(Names(Target), (std::vector<std::wstring>{L"bad.txt", L"good.txt"}));
  ASSERT_EQ(Port.ErrorSummaries.size(), 1u);
  EXPECT_EQ(Port.ErrorSummaries[0], L"1 files copied - 1 errors");
  EXPECT_TRUE(Logged(L"1 of 2 files restored (1 error)"));
  EXPECT_EQ(Port.Questions, std::vector<std::wstring>{L"Destination directory not empty - start restore anyway?"});

  // An archive that cannot be read is an error of the run, not an exception.
  const std::wstring archive = Dir + L"broken.zip";
  // The bytes begin like a zip signature but hold no archive structure.
  WriteBytes(archive, "PK this is no archive at all");
  Port = TRecordingPort();
  Options.Source = archive;
  Restore();
  // No error message is raised; the failure shows only as one error in the summary and the log.
  EXPECT_TRUE(Port.Errors.empty());
  ASSERT_EQ(Port.ErrorSummaries.size(), 1u);
  EXPECT_EQ(Port.ErrorSummaries[0], L"0 files copied - 1 errors");
  EXPECT_EQ(Port.Details[0][0], L"Error restoring file: " + archive);
  EXPECT_TRUE(Logged(L"0 of 0 files restored (1 error)"));
  EXPECT_NE(Log().find(L"  *** "), std::wstring::npos);
}

TEST_F(RestoreDirectory, ZipFilesCopiedUnchangedKeepTheirName) {
  const std::string several = ziptest::BuildZip({TItem("a.txt", "a"), TItem("b.txt", "b")}).Bytes;
  WriteFileAt(Source + L"several.zip", several, Before1);
  WriteFileAt(
      Source + L"single.zip",
      ziptest::BuildZip({TItem("single.txt", "single", ZipMethodDeflate, 0, FILE_ATTRIBUTE_ARCHIVE, ZipFlagSingleFile)})
          .Bytes,
      Before1);
  Restore();
  EXPECT_EQ(Names(Target), (std::vector<std::wstring>{L"several.zip", L"single.txt"}));
  EXPECT_EQ(ReadBytes(Target + L"several.zip"), several);
  EXPECT_EQ(ReadBytes(Target + L"single.txt"), "single");
}

TEST_F(RestoreDirectory, SkipAndCancelInThePasswordPrompt) {
  for (const wchar_t* folder : {L"one", L"one\\deep", L"two"}) CreateDirectoryW((Source + folder).c_str(), nullptr);
  // Only the .enc name and these bytes lead to the password prompt; nothing here is decrypted.
  WriteFileAt(Source + L"one\\a.txt.enc", "LME\x4A not decrypted here", Before1);
  WriteFileAt(Source + L"one\\deep\\c.txt", "c", Before1);
  WriteFileAt(Source + L"two\\b.txt", "b", Before1);
  struct TCase {
    const char* Name;
    const char* Answer;
    std::vector<std::wstring> Restored;
    const wchar_t* Log;
  } cases[] = {
      {"Skip leaves the file out, neither restored nor an error",
       "<skip>",
       {L"one\\deep\\c.txt", L"two\\b.txt"},
       L"2 of 3 files restored (No errors)"},
      {"Cancel ends the folder with its subfolders, the others go on",
       "<cancel>",
       {L"two\\b.txt"},
       L"1 of 2 files restored (No errors)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DeleteDirTree(Target, true);
    Port = TRecordingPort();
    // Each case gives exactly one prompt answer, and the test expects exactly one prompt.
    Port.Passwords = {c.Answer};
    Restore();
    EXPECT_EQ(Port.Prompts.size(), 1u);
    // Each file named in Restored must match its source byte for byte.
    for (const std::wstring& name : c.Restored) EXPECT_EQ(ReadBytes(Target + name), ReadBytes(Source + name));
    // Neither answer restores the encrypted file under its decrypted name.
    EXPECT_EQ(GetFileAttributesW((Target + L"one\\a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(Logged(c.Log)) << Log();
  }
}

TEST_F(RestoreDirectory, JunctionsAndLinksAreNotEntered) {
  for (const wchar_t* folder : {L"link", L"sub", L"sub\\link"}) CreateDirectoryW((Source + folder).c_str(), nullptr);
  WriteFileAt(Source + L"a.txt", "a", Before1);
  WriteFileAt(Source + L"link\\l.txt", "behind a link", Before1);
  WriteFileAt(Source + L"sub\\b.txt", "b", Before1);
  WriteFileAt(Source + L"sub\\link\\deep.txt", "behind a link", Before1);
  // From here to the end of the test, every folder named link, at any depth, is reported as a
  // reparse point. The previous reporter is reinstated when this object goes out of scope.
  recovertest::TReparseDouble links(L"link");

  // Neither restored from ...
  Restore();
  EXPECT_EQ(Names(Target), (std::vector<std::wstring>{L"a.txt", L"sub"}));
  EXPECT_EQ(Names(Target + L"sub\\"), std::vector<std::wstring>{L"b.txt"});
  ASSERT_EQ(Port.Summaries.size(), 1u);
  // Files behind the links are not even counted, so the total is only a.txt and sub\b.txt.
  EXPECT_EQ(Port.Summaries[0], L"2 of 2 files restored");
  // This guards against the double being bypassed, which would also leave the links unentered for
  // other reasons.
  EXPECT_GT(links.Asked, 0);

  // ... nor previewed ...
  Port = TRecordingPort();
  PreviewDirectory(Port, Options, Filter);
  ASSERT_EQ(Port.Previews, 1);
  std::vector<std::wstring> rows;
  // Only the text before the first '|' of each row is compared.
  for (const TPreviewLine& line : Port.Preview) rows.push_back(line.Text.substr(0, line.Text.find(L'|')));
  // Folder rows start with "*." and file rows with a space; neither link folder appears.
  EXPECT_EQ(rows, (std::vector<std::wstring>{L"*.\\", L" a.txt", L"*.\\sub", L" b.txt"}));

  // ... nor entered or removed with the empty folders the run made.
  const std::wstring made = Dir + L"made\\";
  // Here created records the folders that Force makes, standing for the folders a run made.
  TCreatedDirs created;
  ASSERT_TRUE(created.Force(made + L"link\\inner"));
  ASSERT_TRUE(created.Force(made + L"empty"));
  EXPECT_TRUE(Run.Execute(Options, [&] {
    // DeleteEmptyDirs runs inside Execute with restoring set, as it would during a real restore.
    Run.SetRestoring(true);
    // It returns false because made is not left empty: link stays.
    EXPECT_FALSE(DeleteEmptyDirs(Run, made, L"", created));
  }));
  // The empty folder is removed, but link is neither entered nor removed, so inner survives even
  // though it is empty and was made here.
  EXPECT_EQ(Names(made), std::vector<std::wstring>{L"link"});
  EXPECT_EQ(Names(made + L"link\\"), std::vector<std::wstring>{L"inner"});
}

TEST_F(RestoreDirectory, ChecksBeforeTheRun) {
  WriteFileAt(Source + L"a.txt", "a", Before1);
  struct TCase {
    const char* Name;
    std::wstring Source, Target;
    bool Answer;
    std::wstring Error;
  } cases[] = {
      {"a target inside the source", Source, Source + L"out\\", true,
       L"The destination directory must not lie inside the source directory:\r\n\"" + Source + L"\""},
      {"the source as target", Source, Source, true,
       L"The destination directory must not lie inside the source directory:\r\n\"" + Source + L"\""},
      {"a missing source", Dir + L"none", Target, true, L"Directory \"" + Dir + L"none\" not found!"},
      {"No to the new target", Source, Target, false, L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Port = TRecordingPort();
    Port.Answer = c.Answer;
    Options.Source = c.Source;
    Options.Target = c.Target;
    Restore();
    // Each refused check gives exactly one error, except answering No to the new target, which
    // ends the run without one.
    EXPECT_EQ(Port.Errors, c.Error.empty() ? std::vector<std::wstring>{} : std::vector<std::wstring>{c.Error});
    EXPECT_TRUE(Port.Summaries.empty());
    // No case creates a target, writes beside the source, or counts a summary.
    EXPECT_EQ(Names(Dir), (std::vector<std::wstring>{L"backup", L"restore.log"}));
    // The source is left untouched even when the target lies inside it.
    EXPECT_EQ(Names(Source), std::vector<std::wstring>{L"a.txt"});
  }
}

}  // namespace
