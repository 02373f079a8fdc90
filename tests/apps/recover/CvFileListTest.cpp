// The restore file list: what each way of adding a line stores, the kinds
// that count as files and folders, the sentinel for lines that are not
// there, the newer-only update, index errors, lookups and sorting.
#include "apps/recover/CvFileList.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr TDateTime kMonday = 46000.25;  // a morning in 2025
// TDateTime counts days, so one second is 1/86400 of a day; the update test steps kMonday by this
// much on both sides to probe the strict newer-than boundary.
constexpr TDateTime kSecond = 1.0 / 86400;

// Every TFileType value is checked against both predicates: ftLink counts as a file next to
// ftFile, only ftDir is a folder, and ftEmpty becomes one only when the second argument asks for
// empty folders.
TEST(CvFileList, FilesAreFilesAndLinksFoldersAreFoldersAndEmptyOnesWhenAsked) {
  struct TCase {
    TFileType Type;
    bool File, Dir, DirWithEmpty;
  };
  const TCase cases[] = {
      {ftRoot, false, false, false},    {ftZipName, false, false, false}, {ftDir, false, true, true},
      {ftFile, true, false, false},     {ftZipFile, false, false, false}, {ftDirUp, false, false, false},
      {ftEmpty, false, false, true},    {ftTarget, false, false, false},  {ftLink, true, false, false},
      {ftSubRoot, false, false, false}, {ftError, false, false, false},   {ftNone, false, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    EXPECT_EQ(IsFileType(c.Type), c.File);
    EXPECT_EQ(IsDirType(c.Type, false), c.Dir);
    EXPECT_EQ(IsDirType(c.Type, true), c.DirWithEmpty);
  }
}

// Each row adds one record after a plain line and lists every field that record must hold, so a
// way of adding that drops or swaps a field fails on its own row.
TEST(CvFileList, EachWayOfAddingStoresItsFields) {
  struct TCase {
    const char* Name;
    std::function<int(TFileTransferList&)> Add;
    std::wstring Line;
    TFileType Type;
    bool FromZip, Selected;
    std::wstring FName, FSource, FDest;
    int Attr, Index;
    int64_t USize, FSize;
    bool Comp, Zip, Enc;
  };
  // In every row FName is the last part of the destination, not the line text: x\b.lnk gives b.lnk
  // for line b, and the overload without a destination leaves FName and FDest empty.
  const std::vector<TCase> cases = {
      {"full, a file of an archive: stored as a file from the archive",
       [](TFileTransferList& L) {
         // An ftZipFile add is stored as ftFile with FromZip set; the four trailing flags land in
         // Compressed, ZipCompressed, Encrypted and then the selection, as the expected columns of
         // this row and the next show.
         return L.AddItem(L"a.txt", ftZipFile, L"docs\\a.txt", L"mail.zip\\docs\\a.txt", kMonday, 32, 7, 1000, 400,
                          true, false, true, true);
       },
       L"a.txt", ftFile, true, true, L"a.txt", L"docs\\a.txt", L"mail.zip\\docs\\a.txt", 32, 7, 1000, 400, true, false,
       true},
      {"full, a folder",
       [](TFileTransferList& L) {
         return L.AddItem(L"docs", ftDir, L"D:\\b\\docs", L"docs", kMonday, 16, 3, 0, 0, false, true, false, false);
       },
       L"docs", ftDir, false, false, L"docs", L"D:\\b\\docs", L"docs", 16, 3, 0, 0, false, true, false},
      {"with destination",
       [](TFileTransferList& L) { return L.AddItem(L"b", ftLink, L"D:\\b\\b.lnk", L"x\\b.lnk", kMonday, 1); }, L"b",
       ftLink, false, false, L"b.lnk", L"D:\\b\\b.lnk", L"x\\b.lnk", 1, 0, 0, 0, false, false, false},
      {"without destination: the name comes from the destination, so there is none",
       [](TFileTransferList& L) { return L.AddItem(L"c", ftZipFile, L"D:\\b\\c.txt", kMonday, int64_t{77}, 2); }, L"c",
       ftFile, true, false, L"", L"D:\\b\\c.txt", L"", 2, 0, 0, 77, false, false, false},
      {"an error line", [](TFileTransferList& L) { return L.AddError(L"The archive cannot be read"); },
       L"The archive cannot be read", ftError, false, false, L"", L"", L"", 0, 0, 0, 0, false, false, false},
      {"selected",
       [](TFileTransferList& L) { return L.AddAndSelectItem(L"d", ftFile, L"s\\d", L"t\\d.gz", kMonday, 4); }, L"d",
       ftFile, false, true, L"d.gz", L"s\\d", L"t\\d.gz", 4, 0, 0, 0, false, false, false},
      {"selected, with size and compression",
       [](TFileTransferList& L) {
         // The size here needs more than 32 bits; in this overload it lands in FSize, and USize
         // stays 0.
         return L.AddAndSelectItem(L"e", ftZipFile, L"e", L"z\\e", kMonday, int64_t{5000000000}, 8, true);
       },
       L"e", ftFile, true, true, L"e", L"e", L"z\\e", 8, 0, 0, 5000000000, true, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFileTransferList list;
    // The plain line at index 0 has no record, so the add under test must return 1, and index 1
    // must answer with its own record.
    list.Add(L"a line before");
    ASSERT_EQ(c.Add(list), 1);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Strings(1), c.Line);
    EXPECT_EQ(list.GetFileType(1), c.Type);
    EXPECT_EQ(list.GetSelected(1), c.Selected);
    const TFileTransferInfo& info = list.GetFileTransferInfo(1);
    EXPECT_EQ(info.FromZip, c.FromZip);
    EXPECT_EQ(info.FName, c.FName);
    EXPECT_EQ(info.FSource, c.FSource);
    EXPECT_EQ(info.FDest, c.FDest);
    // Error lines carry no timestamp, so only they expect 0.0; every other row passes kMonday.
    EXPECT_EQ(info.FTimeStamp, c.Type == ftError ? 0.0 : kMonday);
    EXPECT_EQ(info.FAttr, c.Attr);
    EXPECT_EQ(info.DirIndex, c.Index);
    EXPECT_EQ(info.USize, c.USize);
    EXPECT_EQ(info.FSize, c.FSize);
    EXPECT_EQ(info.Compressed, c.Comp);
    EXPECT_EQ(info.ZipCompressed, c.Zip);
    EXPECT_EQ(info.Encrypted, c.Enc);
  }
}

TEST(CvFileList, LinesThatAreNotThereReadAsTheSentinelAndWritesToThemDoNothing) {
  // NoItem is built with the list, so its timestamp must fall between two local-time readings
  // taken around the constructor.
  SYSTEMTIME before{}, after{};
  GetLocalTime(&before);
  TFileTransferList list;
  GetLocalTime(&after);
  EXPECT_EQ(list.NoItem.FType, ftNone);
  EXPECT_GE(list.NoItem.FTimeStamp, EncodeSystemTime(before));
  EXPECT_LE(list.NoItem.FTimeStamp, EncodeSystemTime(after));

  // Index 0 has a record and index 1 is a line without one; -1, 2 and 1000 lie outside the list,
  // and 1 lies inside but has no record, so all four read as the sentinel.
  list.AddItem(L"a", ftFile, L"a", L"a", kMonday, 0);
  list.Add(L"a line without record");
  for (const int index : {-1, 2, 1000, 1}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(list.GetFileType(index), ftNone);
    EXPECT_EQ(&list.GetFileTransferInfo(index), &list.NoItem);
    EXPECT_FALSE(list.GetSelected(index));
    // These writes must neither reach the sentinel nor give the line a record, which the next four
    // checks confirm.
    list.SetSelected(index, true);
    list.SetFileType(index, ftDir);
    EXPECT_FALSE(list.GetSelected(index));
    EXPECT_EQ(list.GetFileType(index), ftNone);
    EXPECT_FALSE(list.NoItem.IsSelected);
    EXPECT_EQ(list.NoItem.FType, ftNone);
    // RemoveEntry is tried only where there is no line; on index 1 it would remove a real line and
    // change the count the later checks rely on.
    if (index != 1) {
      list.RemoveEntry(index);
      EXPECT_EQ(list.Count(), 2);
    }
  }
  // Callers may write to the sentinel; the lines stay as they were.
  list.GetFileTransferInfo(5).IsSelected = true;
  // Writing through the sentinel must not leak into real lines: index 0 still reads unselected.
  EXPECT_FALSE(list.GetSelected(0));
  // Unlike the record getters, Strings throws EListError past the end instead of answering with
  // the sentinel.
  EXPECT_THROW(list.Strings(2), EListError);

  // A real line answers for itself.
  list.SetSelected(0, true);
  list.SetFileType(0, ftLink);
  EXPECT_TRUE(list.GetSelected(0));
  EXPECT_EQ(list.GetFileType(0), ftLink);

  // Clearing a list whose lines partly have no record; it is used again after.
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // After Clear, the next add starts again at index 0.
  EXPECT_EQ(list.AddItem(L"b", ftDir, L"b", L"b", kMonday, 0), 0);
}

TEST(CvFileList, UpdateItemKeepsTheNewerVersionOnly) {
  struct TCase {
    const char* Name;
    TDateTime Time;
    bool Updated;
  };
  // Only a strictly newer timestamp replaces the record: an equal time keeps the old one, and a
  // single kSecond later is enough.
  const TCase cases[] = {
      {"older", kMonday - kSecond, false},
      {"the same time", kMonday, false},
      {"a second newer", kMonday + kSecond, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFileTransferList list;
    // The record starts as ftZipFile, so it is stored as ftFile with FromZip, and it is selected
    // by the last true; every field differs from the update's values, so each check tells which
    // version is held.
    list.AddItem(L"line", ftZipFile, L"old.zip", L"dest\\a.txt", kMonday, 1, 2, 3, 4, false, false, false, true);
    list.UpdateItem(0, L"new.zip", c.Time, 32, 9, 3000, 2000, true, true, true);
    const TFileTransferInfo& info = list.GetFileTransferInfo(0);
    EXPECT_EQ(info.FSource, c.Updated ? L"new.zip" : L"old.zip");
    EXPECT_EQ(info.FTimeStamp, c.Updated ? c.Time : kMonday);
    EXPECT_EQ(info.FAttr, c.Updated ? 32 : 1);
    EXPECT_EQ(info.DirIndex, c.Updated ? 9 : 2);
    EXPECT_EQ(info.USize, c.Updated ? 3000 : 3);
    EXPECT_EQ(info.FSize, c.Updated ? 2000 : 4);
    // These three flags start false, so they read true only after a replacing update.
    EXPECT_EQ(info.Compressed, c.Updated);
    EXPECT_EQ(info.ZipCompressed, c.Updated);
    EXPECT_EQ(info.Encrypted, c.Updated);
    // Never through an update: the line, its kind, selection, name and destination.
    EXPECT_EQ(list.Strings(0), L"line");
    EXPECT_EQ(info.FType, ftFile);
    EXPECT_TRUE(info.FromZip);
    EXPECT_TRUE(info.IsSelected);
    EXPECT_EQ(info.FName, L"a.txt");
    EXPECT_EQ(info.FDest, L"dest\\a.txt");
  }
}

// The lines show their texts through views: a text the list was given is
// its own copy, a text it shows where it is stays while the list holds its
// owner, and lines are moved as the list grows.
TEST(CvFileList, LinesKeepTheirTextsAfterWhatTheyWereMadeFromIsGone) {
  TFileTransferList list;
  // Every text shares the tail after its last backslash, which is what FName must hold for each
  // line.
  const auto text = [](const wchar_t* What, int I) { return What + std::to_wstring(I) + L"\\with a longer name.txt"; };
  // The weak pointer watches the arena without keeping it alive, so its expiry shows when the list
  // lets go of it.
  auto names = std::make_shared<TTextArena>();
  std::weak_ptr<TTextArena> held = names;
  // With this many lines the list grows, and moves its lines, many times during the loop, while
  // the views into the texts must stay valid.
  constexpr int Lines = 3000;
  for (int i = 0; i < Lines; ++i) {
    // Even lines hand over owned strings; odd lines pass views into the arena for both the line
    // and the source, and a text copied by KeepText for the destination.
    if (i % 2 == 0) {
      list.AddItem(text(L"line", i), ftFile, text(L"source", i), text(L"dest", i), kMonday, 0);
    } else {
      const std::wstring_view name = names->Add(text(L"line", i));
      list.AddKeptItem(name, ftZipFile, name, list.KeepText(text(L"dest", i)), kMonday, 0, i, 0, 0, false, false, false,
                       true);
    }
  }
  // The arena is handed over only after every odd line points into it; from here on the list keeps
  // it alive.
  list.HoldTexts(std::move(names));
  list.UpdateItem(0, text(L"newer", 0), kMonday + 1, 0, 0, 0, 0, false, false, false);
  list.SetError(2, text(L"error", 2));
  ASSERT_EQ(list.Count(), Lines);
  for (int i = 0; i < Lines; ++i) {
    SCOPED_TRACE(i);
    const TFileTransferInfo& info = list.GetFileTransferInfo(i);
    EXPECT_EQ(list.Strings(i), text(i == 2 ? L"error" : L"line", i));
    EXPECT_EQ(info.FSource, text(i == 0 ? L"newer" : i % 2 == 0 ? L"source" : L"line", i));
    EXPECT_EQ(info.FDest, text(L"dest", i));
    EXPECT_EQ(info.FName, L"with a longer name.txt");
  }
  // Clear drops the held arena; the weak pointer expiring shows the list was its last owner.
  EXPECT_FALSE(held.expired());
  list.Clear();
  EXPECT_TRUE(held.expired());
}

TEST(CvFileList, UpdatesPastTheEndDoNothingAndNegativeIndexesAreListErrors) {
  TFileTransferList list;
  list.AddItem(L"a", ftFile, L"a", L"a", kMonday, 0);
  list.Add(L"without record");

  list.UpdateItem(2, L"x", kMonday + 1, 0, 0, 0, 0, false, false, false);
  list.UpdateItem(1, L"x", kMonday + 1, 0, 0, 0, 0, false, false, false);
  list.SetError(2, L"past the end");
  EXPECT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Strings(1), L"without record");
  // Negative indexes are not treated like indexes past the end: UpdateItem and SetError throw
  // EListError, and UpdateIndex throws on both sides.
  EXPECT_THROW(list.UpdateItem(-1, L"x", kMonday + 1, 0, 0, 0, 0, false, false, false), EListError);
  EXPECT_THROW(list.SetError(-1, L"x"), EListError);
  for (const int index : {-1, 2}) EXPECT_THROW(list.UpdateIndex(index, 5), EListError) << index;

  list.UpdateIndex(0, 42);
  EXPECT_EQ(list.GetFileTransferInfo(0).DirIndex, 42);
  for (const int index : {0, 1}) {
    SCOPED_TRACE(index);
    list.SetError(index, L"Read error");
    EXPECT_EQ(list.Strings(index), L"Read error");
    EXPECT_EQ(list.GetFileType(index), ftError);
  }
}

TEST(CvFileList, LinesKeepTheirOrderUntilSortedAndLookupsIgnoreCase) {
  TFileTransferList list;
  // Every line has the same text, so lines are told apart by FSource; the size goes into both
  // USize and FSize.
  const auto add = [&](const wchar_t* Source, const wchar_t* Dest, TDateTime Time, int64_t Size) {
    list.AddItem(L"line", ftFile, Source, Dest, Time, 0, 0, Size, Size, false, false, false, false);
  };
  add(L"Src\\B.txt", L"dst\\b.txt", kMonday + 2, 25);
  add(L"src\\a.txt", L"dst\\a.txt", kMonday, 30);
  add(L"src\\a2.txt", L"DST\\A.TXT", kMonday + 1, 20);
  add(L"src\\c.txt", L"dst\\c.txt", kMonday, 30);
  const auto lines = [&] {
    std::vector<std::wstring> names;
    for (int i = 0; i < list.Count(); ++i) names.emplace_back(list.GetFileTransferInfo(i).FSource);
    return names;
  };
  EXPECT_EQ(lines(), (std::vector<std::wstring>{L"Src\\B.txt", L"src\\a.txt", L"src\\a2.txt", L"src\\c.txt"}));

  EXPECT_EQ(list.IndexOfDestFile(L"Dst\\A.txt"), 1);
  EXPECT_EQ(list.IndexOfDestFile(L"dst\\x.txt"), -1);
  struct TCase {
    std::wstring Name;
    int MaxCount, Expected;
  };
  // MaxCount limits how many lines from the start are searched: src\c.txt sits at index 3, so 3
  // misses it and 4 finds it; -1 searches all, 0 finds nothing, and a limit past the end is
  // harmless.
  const TCase cases[] = {
      {L"SRC\\C.TXT", -1, 3}, {L"src\\c.txt", 3, -1}, {L"src\\c.txt", 4, 3}, {L"src\\c.txt", 100, 3},
      {L"src\\b.txt", 1, 0},  {L"src\\b.txt", 0, -1}, {L"missing", -1, -1},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(list.IndexOfSourceFile(c.Name, c.MaxCount), c.Expected)
        << testing::PrintToString(c.Name) << " in " << c.MaxCount;

  // Ties keep the order they had.
  list.SortByDate();
  // a and c share kMonday and keep their insertion order, then a2 at +1 day and B at +2.
  EXPECT_EQ(lines(), (std::vector<std::wstring>{L"src\\a.txt", L"src\\c.txt", L"src\\a2.txt", L"Src\\B.txt"}));
  list.SortBySize();
  // By size the largest comes first: a and c (30) keep their order from the date sort, then B (25)
  // and a2 (20).
  EXPECT_EQ(lines(), (std::vector<std::wstring>{L"src\\a.txt", L"src\\c.txt", L"Src\\B.txt", L"src\\a2.txt"}));
  // RemoveEntry takes the position after sorting, here line c.
  list.RemoveEntry(1);
  EXPECT_EQ(lines(), (std::vector<std::wstring>{L"src\\a.txt", L"Src\\B.txt", L"src\\a2.txt"}));
}

}  // namespace
