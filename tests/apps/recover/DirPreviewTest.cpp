// The names of security copies, their mask, and the preview list of a
// whole-directory source (folder and zip archive) as the dialog gets it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/recover/DirPreview.h"
#include "foundation/BuConsts.h"
#include "foundation/CvUtils.h"
#include "platform/DateTimeFormat.h"
#include "tests/apps/recover/DirTestSupport.h"

// Compared and printed by the assertions.
bool operator==(const TPreviewLine& A, const TPreviewLine& B) { return A.Text == B.Text && A.Count == B.Count; }
// Google Test picks up this overload to print a line as its quoted text, a slash and its count
// when an assertion fails.
void PrintTo(const TPreviewLine& Line, std::ostream* Out) {
  *Out << testing::PrintToString(Line.Text) << "/" << Line.Count;
}

namespace {

using dirtest::WriteFileAt;
using recovertest::TRecordingPort;
using ziptest::TItem;

// The fixed part ends at the first "%" if there is one, otherwise at the first "#". A suffix with
// neither is kept whole, so "#" alone and the empty suffix both give "".
TEST(SecurityCopyNames, SuffixFixedPart) {
  const struct {
    const wchar_t *Suffix, *Fixed;
  } cases[] = {
      {L"bak-#", L"bak-"}, {L"old%d-#", L"old"}, {L"v#x%y", L"v#x"},  // "%" decides before "#", wherever it stands
      {L"save", L"save"},  {L"#", L""},          {L"", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(SuffixFixedPart(c.Suffix), c.Fixed) << c.Suffix;
}

// The suffix is removed together with its leading dot, with digits standing for "#" or "%d" and in
// any letter case. It may sit before a further extension: "a.bak-3.txt" becomes "a.txt". A name
// without the dot before the suffix comes back unchanged.
TEST(SecurityCopyNames, RemoveBakSuffix) {
  const struct {
    const wchar_t *Name, *Suffix, *Result;
  } cases[] = {
      {L"a.txt.bak-3", L"bak-#", L"a.txt"},  {L"a.bak-3.txt", L"bak-#", L"a.txt"},
      {L"A.TXT.BAK-12", L"bak-#", L"A.TXT"}, {L"a.txt.Bak-2.gz", L"bak-#", L"a.txt.gz"},
      {L"a.txt.old7", L"old%d", L"a.txt"},   {L"a.txt.old7", L"x%y#", L"a.txt.old7"},  // no match: unchanged
      {L"a.txt", L"bak-#", L"a.txt"},        {L"bak-1.txt", L"bak-#", L"bak-1.txt"},   // the suffix follows a dot
  };
  for (const auto& c : cases) EXPECT_EQ(RemoveBakSuffix(c.Name, c.Suffix), c.Result) << c.Name << L" " << c.Suffix;
}

// A suffix with a placeholder becomes "*." plus its fixed part plus "*", so a copy may carry a
// further extension ("a.BAK-2.txt" matches, case-insensitively). A suffix that is already a mask
// like "*.sik" matches only at the end of the name.
TEST(SecurityCopyNames, Mask) {
  const struct {
    const wchar_t *Suffix, *Mask, *Name;
    bool Copy;
  } cases[] = {
      {L"bak-#", L"*.bak-*", L"a.txt.bak-2", true}, {L"bak-#", L"*.bak-*", L"a.BAK-2.txt", true},
      {L"bak-#", L"*.bak-*", L"a.txt", false},      {L"bak-#", L"*.bak-*", L"bak-2.txt", false},
      {L"*.sik", L"*.sik", L"a.txt.sik", true},     {L"*.sik", L"*.sik", L"a.sik.txt", false},
      {L"[x#", L"*.[x*", L"a.[x1", false},  // no mask: nothing is a copy
  };
  for (const auto& c : cases) {
    EXPECT_EQ(BakCopyMask(c.Suffix), c.Mask) << c.Suffix;
    EXPECT_EQ(IsBakCopyName(c.Name, BakCopyMask(c.Suffix)), c.Copy) << c.Name;
  }
}

// Newest first, and equal times keep their insertion order: d (9), a (5), then b, c and e at 2 as
// they were added, giving "dabce".
TEST(SecurityCopyNames, SortByTimeNewestFirstAndStable) {
  TFileCopyList list;
  for (const auto& [name, time] :
       std::vector<std::pair<std::wstring, double>>{{L"b", 2}, {L"a", 5}, {L"c", 2}, {L"d", 9}, {L"e", 2}})
    list.push_back({name, TFileCopyInfo(name, time, 0)});
  SortByTime(list);
  std::wstring order;
  for (const auto& item : list) order += item.Name;
  EXPECT_EQ(order, L"dabce");
}

// Each test gets its own folder with a "backup" source inside it. Gz unpacking is on, so
// "x.doc.gz" is listed as "x.doc", and BakDate is the day that include mode limits copies to.
class DirPreview : public testing::Test {
protected:
  DirPreview() {
    CreateDirectoryW(Source.c_str(), nullptr);
    Options.GzUnpack = true;
    Options.BakDate = Day;
    Options.Source = Source;
  }
  // The expected line for a file: a leading space, then name, time to the second and size joined
  // by "|", with count 0. Folder lines instead begin with "*." and carry the number of their
  // files.
  TPreviewLine File(const std::wstring& Name, TDateTime Time, int64_t Size) {
    return {L" " + Name + L"|" + DisplayDateTime(Time, dtpDateTimeSeconds) + L"|" + SizeText(Size, false), 0};
  }
  // The recording port keeps what the dialog would have been given, so each test reads the result
  // from Port.
  void Preview() { PreviewDirectory(Port, Options, Filter); }

  static constexpr int Day = 46000;  // 2025-12-09
  std::wstring Dir = dirtest::TestDir(L"dirpreview");
  std::wstring Source = Dir + L"backup\\";
  TRestoreOptions Options;
  TTextFilter Filter{true, true};
  TRecordingPort Port;
};

TEST_F(DirPreview, FolderLinesBySecurityCopyMode) {
  // The fractions place the files at noon two days before, early the day before, late on the day
  // itself and on the day after. This checks that "nothing after the day" compares whole days and
  // not times.
  const TDateTime before2 = Day - 2 + 0.5, before1 = Day - 1 + 0.25, onDay = Day + 0.99, after = Day + 1 + 0.1;
  WriteFileAt(Source + L"a.txt", "12345", before2);
  WriteFileAt(Source + L"a.txt.bak-2", "1234567", before1);
  WriteFileAt(Source + L"day.txt", "d", onDay);
  WriteFileAt(Source + L"later.txt", "later", after);
  CreateDirectoryW((Source + L"sub").c_str(), nullptr);
  WriteFileAt(Source + L"sub\\x.doc.gz", dirtest::RawGz("x.doc", "doc"), before1);
  CreateDirectoryW((Source + L"sub\\empty").c_str(), nullptr);
  // The expected size of "x.doc" is the size of the gz file on disk, not the three unpacked bytes.
  const int64_t gzSize = static_cast<int64_t>(dirtest::RawGz("x.doc", "doc").size());

  struct TCase {
    const char* Name;
    int Mode;
    bool SubDirs;
    TPreviewList Expected;
  } cases[] = {
      {"include: the newest copy under its file's name, newest first, nothing after the day",
       2,
       true,
       {{L"*.\\", 2},
        File(L"day.txt", onDay, 1),
        File(L"a.txt", before1, 7),
        {L"*.\\sub", 1},
        File(L"x.doc", before1, gzSize),
        {L"*.\\sub\\empty", 0}}},
      {"exclude: no copies",
       1,
       false,
       {{L"*.\\", 3}, File(L"a.txt", before2, 5), File(L"day.txt", onDay, 1), File(L"later.txt", after, 5)}},
      {"ignore: copies under their own names",
       0,
       false,
       {{L"*.\\", 4},
        File(L"a.txt", before2, 5),
        File(L"a.txt.bak-2", before1, 7),
        File(L"day.txt", onDay, 1),
        File(L"later.txt", after, 5)}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The port is replaced so that Previews and ScanCloses count this case's call alone.
    Port = TRecordingPort();
    Options.BakMode = c.Mode;
    Options.SubDirs = c.SubDirs;
    Preview();
    ASSERT_EQ(Port.Previews, 1);
    // The folder scan lists in the order of the file system; the tests
    // compare each folder's lines as a set where the mode keeps that order.
    TPreviewList got = Port.Preview, expected = c.Expected;
    // Include mode sorts by time, so its order is fixed. In the other modes every line after the
    // first folder header is sorted; that works only because SubDirs is off there and there is a
    // single folder.
    if (c.Mode != 2) {
      const auto byText = [](const TPreviewLine& A, const TPreviewLine& B) { return A.Text < B.Text; };
      ASSERT_FALSE(got.empty());
      std::sort(got.begin() + 1, got.end(), byText);
      std::sort(expected.begin() + 1, expected.end(), byText);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(Port.PreviewTitle, L"Files selected for restore");
    EXPECT_EQ(Port.PreviewBase, Source);
    // With EmptyDirs left off the preview is asked to hide empty folders; once EmptyDirs is on
    // below, the options are 0.
    EXPECT_EQ(Port.PreviewOptions, static_cast<TPreviewOptions>(poNotEmpty));
    EXPECT_EQ(Port.ScanTitles, std::vector<std::wstring>{L"Scanning directories"});
    EXPECT_EQ(Port.ScanCloses, 1);
  }
  // The hint: the count and size, in mode include with the day.
  Options.BakMode = 2;
  // Include mode with the day limit counts the copy of a.txt (7), day.txt (1) and x.doc (gzSize).
  // later.txt falls after the day and is not counted.
  Options.SubDirs = true;
  Options.EmptyDirs = true;
  Preview();
  // Only include mode with a date appends the "≤ day" part to the hint.
  EXPECT_EQ(Port.PreviewHint, L"3 files totaling " + SizeText(7 + 1 + gzSize, false) + L" (\u2264 " +
                                  DisplayDateTime(Day, dtpDate) + L")");
  EXPECT_EQ(Port.PreviewOptions, 0u);
  Options.BakMode = 0;
  // Ignore mode with an include filter on "*.doc" leaves x.doc alone, so the hint is singular and
  // has no date part.
  Filter.SetFilter(L"*.doc");
  Filter.SetMode(fmInclude);
  Preview();
  EXPECT_EQ(Port.PreviewHint, L"1 file totaling " + SizeText(gzSize, false));
}

// A source path that goes past the archive name picks a folder inside the archive.
TEST_F(DirPreview, ZipSource) {
  const std::wstring archive = Dir + L"set.zip";
  test::WriteBytes(archive,
                   ziptest::BuildZip({TItem("top.txt", "top"), TItem("docs\\", ""), TItem("docs\\a.doc", "aaaa"),
                                      TItem("docs\\b.txt", "bb"), TItem("docs2\\", ""), TItem("docs2\\c.doc", "c"),
                                      TItem("other\\", ""), TItem("other\\d.doc", "dddddd")})
                       .Bytes);
  // Every entry carries the same DOS time, so one stamp serves every expected line.
  const TDateTime stamp = DosTimeToDateTime(0x5A8C7000);
  Filter.SetFilter(L"*.doc");
  Filter.SetMode(fmInclude);
  Options.Source = archive + L"\\docs";
  Preview();
  ASSERT_EQ(Port.Previews, 1);
  // Every folder entry is listed; file entries only in the folder asked
  // for (not in docs2, which begins with the same letters).
  EXPECT_EQ(Port.Preview,
            (TPreviewList{{L"*.\\docs", 1}, File(L"a.doc", stamp, 4), {L"*.\\docs2", 0}, {L"*.\\other", 0}}));
  EXPECT_EQ(Port.PreviewHint, L"1 file totaling " + SizeText(4, false));

  // The whole archive: the files of the top folder belong to no folder line.
  Filter.Reset();
  Options.Source = archive;
  Preview();
  // Eight lines: top.txt, docs (2), a.doc, b.txt, docs2 (1), c.doc, other (1) and d.doc. The top
  // file comes before any folder line.
  ASSERT_EQ(Port.Preview.size(), 8u);
  EXPECT_EQ(Port.Preview[0], File(L"top.txt", stamp, 3));
  EXPECT_EQ(Port.Preview[1], (TPreviewLine{L"*.\\docs", 2}));
}

// Archives keep their entries in any order: Info-ZIP stores the top
// folder's files after the subfolders, and entries of folders may come
// without a folder entry, or apart from it. Each file is listed under its
// own folder, counted there alone.
TEST_F(DirPreview, ZipSourceInAnyOrder) {
  const std::wstring archive = Dir + L"order.zip";
  test::WriteBytes(
      archive, ziptest::BuildZip({TItem("docs\\", ""), TItem("docs\\a.doc", "aaaa"), TItem("docs\\deep\\", ""),
                                  TItem("docs\\deep\\b.doc", "bb"), TItem("loose\\c.doc", "c"), TItem("top.doc", "top"),
                                  TItem("docs\\d.doc", "dddddd"), TItem("LOOSE\\e.doc", "ee")})
                   .Bytes);
  const TDateTime stamp = DosTimeToDateTime(0x5A8C7000);
  Options.Source = archive;
  Preview();
  ASSERT_EQ(Port.Previews, 1);
  // top.doc is listed first although it is stored late. docs\d.doc joins docs although other
  // entries come between them. loose gets a line without a folder entry of its own, and
  // "LOOSE\e.doc" is merged into it without regard to case.
  EXPECT_EQ(Port.Preview, (TPreviewList{File(L"top.doc", stamp, 3),
                                        {L"*.\\docs", 2},
                                        File(L"a.doc", stamp, 4),
                                        File(L"d.doc", stamp, 6),
                                        {L"*.\\docs\\deep", 1},
                                        File(L"b.doc", stamp, 2),
                                        {L"*.\\loose", 2},
                                        File(L"c.doc", stamp, 1),
                                        File(L"e.doc", stamp, 2)}));
  // 18 is the sum of 3 + 4 + 6 + 2 + 1 + 2, over all six files.
  EXPECT_EQ(Port.PreviewHint, L"6 files totaling " + SizeText(18, false));
}

// A missing folder and a missing archive give fixed texts. For a file that is not a zip archive
// the test only requires the error to name the file, and the scan window must still be closed
// once.
TEST_F(DirPreview, SourcesThatCannotBeShown) {
  struct TCase {
    const char* Name;
    std::wstring Source;
    std::wstring Error;
  } cases[] = {
      {"missing folder", Dir + L"none", L"Directory \"" + Dir + L"none\" not found!"},
      {"missing archive", Dir + L"none.zip\\docs", L"File\r\n\"" + Dir + L"none.zip\"\r\nnot found!"},
      {"not a zip archive", Dir + L"bad.zip", L""},
  };
  // Written before the loop so that the third case finds a file that exists.
  test::WriteBytes(Dir + L"bad.zip", "this is no archive");
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Port = TRecordingPort();
    Options.Source = c.Source;
    Preview();
    EXPECT_EQ(Port.Previews, 0);
    ASSERT_EQ(Port.Errors.size(), 1u);
    if (!c.Error.empty()) {
      EXPECT_EQ(Port.Errors[0], c.Error);
    } else {
      EXPECT_NE(Port.Errors[0].find(Dir + L"bad.zip"), std::wstring::npos) << Port.Errors[0];
      EXPECT_EQ(Port.ScanCloses, 1);
    }
  }
}

// Cancelling on the third check must stop the scan right there among the 20 files. No preview is
// shown, and the scan window is still closed exactly once.
TEST_F(DirPreview, CancelEndsTheScanWithinAnEntry) {
  for (int i = 0; i < 20; ++i) WriteFileAt(Source + L"f" + std::to_wstring(i) + L".txt", "x", Day - 1);
  Options.Source = Source;
  Port.CancelAt = 3;
  Preview();
  EXPECT_EQ(Port.ScanChecks, 3);
  EXPECT_EQ(Port.Previews, 0);
  EXPECT_EQ(Port.ScanCloses, 1);
}

}  // namespace
