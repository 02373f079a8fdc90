/*
 * Tests a profile list read from a mail client's profiles.ini in fixture data folders: reading,
 * lookup by key, choosing the default, and moving a profile by rewriting its section. Each test
 * fills a TProfileList through ReadUserProfiles or AddProfile and checks it row by row with
 * ExpectRows against the Cases table. Tests that write first take a fresh copy of a fixture case
 * through CopyOfCase, so the shared fixture folders are never changed. After a write the file is
 * read back through TMemIniFile or as raw bytes, to check its content, its sections and its
 * encoding.
 */
#include "apps/mail/MailProfiles.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "files/FileUtils.h"
#include "foundation/PathUtils.h"
#include "platform/Catalog.h"
#include "platform/MemIniFile.h"
#include "tests/support/TestSupport.h"

// The profile list on the Thunderbird data folders of
// tests/fixtures/thunderbird_fixtures.py (CORVANE_THUNDERBIRD_FIXTURES);
// the tests that write copy a case into their own scratch folder first.

namespace {

// ReadsEveryFixtureCase asserts that this is not empty, so an unset variable shows up there with a
// message instead of as a row of failed reads.
std::wstring Fixtures() { return test::Env(L"CORVANE_THUNDERBIRD_FIXTURES"); }
// The data folder of a fixture case, with a trailing delimiter.
std::wstring DataFolder(const std::wstring& Case) { return Fixtures() + L"\\" + Case + L"\\Thunderbird\\"; }

// Copies a folder tree recursively, files overwriting any of the same name. An ASSERT here returns
// only from this helper, not from the calling test, so the test goes on and fails on its own
// checks.
void CopyTree(const std::wstring& From, const std::wstring& To) {
  // An existing target folder is accepted, so copying into a folder that already exists still
  // works.
  ASSERT_TRUE(CreateDirectoryW(To.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) << "folder";
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((From + L"\\*").c_str(), &fd);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    const std::wstring name = fd.cFileName;
    // The "*" pattern also yields "." and ".."; following them would recurse into the folder
    // itself or its parent.
    if (name == L"." || name == L"..") continue;
    if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
      CopyTree(From + L"\\" + name, To + L"\\" + name);
    else
      EXPECT_TRUE(CopyFileW((From + L"\\" + name).c_str(), (To + L"\\" + name).c_str(), FALSE));
  } while (FindNextFileW(find, &fd));
  // Reached once FindNextFileW returns false after the last entry.
  FindClose(find);
}

// A fresh copy of a fixture case below this test's scratch folder: its data
// folder, with a trailing delimiter.
std::wstring CopyOfCase(const std::wstring& Case, const std::wstring& Name) {
  const std::wstring root = test::OutputFile(Name);
  const std::wstring ini = root + L"\\Thunderbird\\profiles.ini";
  // A test sets profiles.ini read-only; the mark is cleared first so that the earlier copy can be
  // deleted before copying again.
  SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteDirTree(root, true);
  CopyTree(Fixtures() + L"\\" + Case, root);
  // The trailing delimiter lets callers append "profiles.ini" or a folder name directly.
  return root + L"\\Thunderbird\\";
}

// Gives the quoted, escaped form in which gtest prints a wide string, so trace and failure
// messages stay readable for names that are not ASCII.
std::string Narrow(const std::wstring& Text) { return testing::PrintToString(Text); }

// Every section of an INI file as "[name]" followed by its "key=value" lines.
std::vector<std::wstring> Sections(const TMemIniFile& Ini) {
  // The lines stay in file order, which lets a later loop tell which section each line belongs to
  // by the last "[" line seen.
  std::vector<std::wstring> lines;
  for (const std::wstring& section : Ini.ReadSections()) {
    lines.push_back(L"[" + section + L"]");
    for (const std::wstring& line : Ini.ReadSectionValues(section)) lines.push_back(line);
  }
  return lines;
}
std::vector<std::wstring> SectionValues(const std::wstring& FileName, const std::wstring& Section) {
  // Reads the file from disk again, so the check sees what was written, not what the list holds in
  // memory.
  return TMemIniFile(FileName, TTextEncoding::Utf8NoBom).ReadSectionValues(Section);
}

// Folder must end in a delimiter, because the pattern is appended to it as it is. Used after
// writes to check that no *.tmp file is left in the data folder.
bool HasTemporaryFiles(const std::wstring& Folder) {
  WIN32_FIND_DATAW fd;
  HANDLE find = FindFirstFileW((Folder + L"*.tmp").c_str(), &fd);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

// One expected row: Key is the list key, Display the ProfileName, DisplayPath what GetPathName
// returns, and Section the INI section the profile was read from.
struct TRow {
  std::wstring Key, Display, DisplayPath;
  std::wstring Full;  // below the data folder, or absolute (":" in it)
  std::wstring Section;
};

// Read is the expected result of ReadUserProfiles, Rows the profiles in list order, Default the
// expected default key, Encoding the expected TbEnc.
struct TCase {
  const wchar_t* Name;
  bool Read;
  std::vector<TRow> Rows;
  std::wstring Default;
  TTextEncoding Encoding;
};

// The fixture cases as the list reads them (see thunderbird_fixtures.py).
std::vector<TCase> Cases() {
  // An absolute path with a drive letter, so ExpectRows uses it as it is instead of joining it to
  // the data folder.
  const std::wstring travel = Fixtures() + L"\\outside\\travel.profile";
  return {
      // installs.ini names abc.default-release; Default=1 stands at "default".
      {L"install",
       true,
       {{L"default", L"default", L"<Thunderbird>/Profiles/xyz.default", L"Profiles\\xyz.default", L"Profile0"},
        {L"default-release", L"Default user", L"<Thunderbird>/Profiles/abc.default-release",
         L"Profiles\\abc.default-release", L"Profile1"}},
       L"default-release",
       TTextEncoding::Utf8NoBom},
      // Without installs.ini the Default key decides.
      {L"no-installs",
       true,
       {{L"default", L"Default user", L"<Thunderbird>/Profiles/xyz.default", L"Profiles\\xyz.default", L"Profile0"},
        {L"default-release", L"default-release", L"<Thunderbird>/Profiles/abc.default-release",
         L"Profiles\\abc.default-release", L"Profile1"}},
       L"default",
       TTextEncoding::Utf8NoBom},
      // "lost" (Default=1) has no folder, Profile1 no Name, Profile3 repeats
      // "work", "archive" is listed from Profile6 after Profile4's missing
      // folder and the gap, "Travel" is absolute, Profile10 is not read. No
      // listed profile has Default=1: the first is the default.
      {L"messy",
       true,
       {{L"default-release", L"Default user", L"<Thunderbird>/Profiles/noname.default-release",
         L"Profiles\\noname.default-release", L"Profile1"},
        {L"work", L"work", L"<Thunderbird>/Profiles/work.first", L"Profiles\\work.first", L"Profile2"},
        {L"archive", L"archive", L"<Thunderbird>/Profiles/archive.new", L"Profiles\\archive.new", L"Profile6"},
        {L"Travel", L"Travel", travel, travel, L"Profile7"}},
       L"default-release",
       TTextEncoding::Utf8NoBom},
      // UTF-8 without mark, read again as UTF-8; installs.ini (UTF-8 too)
      // names jürgen.default over Müller's Default=1.
      {L"utf8",
       true,
       {{L"M\u00fcller", L"M\u00fcller", L"<Thunderbird>/Profiles/m.default", L"Profiles\\m.default", L"Profile0"},
        {L"J\u00fcrgen", L"Default user", L"<Thunderbird>/Profiles/j\u00fcrgen.default",
         L"Profiles\\j\u00fcrgen.default", L"Profile1"}},
       L"J\u00fcrgen",
       TTextEncoding::Utf8NoBom},
      {L"utf16",
       true,
       {{L"B\u00fccher", L"B\u00fccher", L"<Thunderbird>/Profiles/b.default", L"Profiles\\b.default", L"Profile0"},
        {L"Chronik", L"Default user", L"<Thunderbird>/Profiles/c.default", L"Profiles\\c.default", L"Profile1"}},
       L"Chronik",
       TTextEncoding::Utf16LE},
      {L"single",
       true,
       {{L"only-one", L"Default user", L"<Thunderbird>/Profiles/only.one", L"Profiles\\only.one", L"Profile0"}},
       L"only-one",
       TTextEncoding::Utf8NoBom},
      {L"empty", false, {}, L"", TTextEncoding::Utf8NoBom},
  };
}

const std::vector<TRow>& RowsOf(const wchar_t* Name) {
  // Built once on first use; since Cases reads the fixture variable, it must already be set by
  // then. An unknown name throws, which fails the calling test.
  static const std::vector<TCase> cases = Cases();
  for (const TCase& c : cases)
    if (std::wstring(c.Name) == Name) return c.Rows;
  throw std::logic_error("no such case");
}

void ExpectRows(const TProfileList& List, const std::wstring& Data, const std::vector<TRow>& Rows) {
  // ASSERT stops before the loop, so a list shorter than the rows is never indexed past its end.
  ASSERT_EQ(List.Count(), static_cast<int>(Rows.size()));
  for (size_t i = 0; i < Rows.size(); ++i) {
    const TRow& r = Rows[i];
    SCOPED_TRACE(Narrow(r.Key));
    // A ":" marks an absolute path, as in the travel row; any other path is joined to Data, which
    // ends with a delimiter, e.g. "Profiles\xyz.default" becomes Data plus that.
    const std::wstring full = r.Full.find(L':') == std::wstring::npos ? Data + r.Full : r.Full;
    const int index = static_cast<int>(i);
    EXPECT_EQ(List.Key(index), r.Key);
    EXPECT_EQ(List.IndexOf(r.Key), index);
    EXPECT_EQ(List.Profile(index).ProfileName, r.Display);
    EXPECT_EQ(List.Profile(index).FullPath, full);
    EXPECT_EQ(List.Profile(index).Section, r.Section);
    // A profile counts as relative exactly when its shown path begins with "<Thunderbird>/", and
    // as the default exactly when it is shown as "Default user" in place of its key.
    EXPECT_EQ(List.Profile(index).Relative, r.DisplayPath.starts_with(L"<Thunderbird>/"));
    EXPECT_EQ(List.Profile(index).Default, r.Display == L"Default user");
    EXPECT_EQ(List.GetProfileName(r.Key), r.Display);
    EXPECT_EQ(List.GetPathName(r.Key), r.DisplayPath);
    EXPECT_EQ(List.GetFullPath(r.Key), full);
    EXPECT_EQ(List.DisplayName(r.Key), r.Display);
  }
}

TEST(MailProfiles, ReadsEveryFixtureCase) {
  ASSERT_FALSE(Fixtures().empty()) << "CORVANE_THUNDERBIRD_FIXTURES is not set";
  // Each case is read twice, with and without the trailing delimiter, and both reads must give the
  // same rows.
  for (const TCase& c : Cases()) {
    SCOPED_TRACE(Narrow(c.Name));
    const std::wstring data = DataFolder(c.Name);
    TProfileList list;
    EXPECT_EQ(list.ReadUserProfiles(data), c.Read);
    // TbProf names profiles.ini in the given folder even for "empty", whose read returns false.
    EXPECT_EQ(list.TbProf(), data + L"profiles.ini");
    EXPECT_EQ(list.TbEnc(), c.Encoding);
    ExpectRows(list, data, c.Rows);
    EXPECT_EQ(list.DefProfile(), c.Default);
    EXPECT_EQ(list.DefaultProfile(), c.Default);
    // The second pass proves DefaultProfile, beyond returning the default, moved no flag and
    // renamed no row.
    ExpectRows(list, data, c.Rows);  // DefaultProfile changed nothing

    // The folder may be given without its trailing delimiter.
    TProfileList again;
    // Drops the final "\" from the folder.
    EXPECT_EQ(again.ReadUserProfiles(data.substr(0, data.size() - 1)), c.Read);
    ExpectRows(again, data, c.Rows);
  }
}

TEST(MailProfiles, ReadsAnOlderAnsiFile) {
  // The fixture's bytes only turn into the expected umlaut when the system ANSI code page is 1252,
  // so other systems skip the test.
  if (GetACP() != 1252) GTEST_SKIP() << "the fixture is in code page 1252, the system's is " << GetACP();
  const std::wstring data = DataFolder(L"ansi");
  TProfileList list;
  ASSERT_TRUE(list.ReadUserProfiles(data));
  EXPECT_EQ(list.TbEnc(), TTextEncoding::Ansi);
  ExpectRows(list, data,
             {{L"M\u00fcller", L"Default user", L"<Thunderbird>/Profiles/mueller.default", L"Profiles\\mueller.default",
               L"Profile0"}});
}

TEST(MailProfiles, KeysIgnoreCaseAndUnknownKeysGiveThemselves) {
  TProfileList list;
  ASSERT_TRUE(list.ReadUserProfiles(DataFolder(L"install")));
  // Lookups ignore case. For a key not in the list, names come back as the key itself, paths as
  // empty strings and IndexOf as -1.
  EXPECT_TRUE(list.IsInList(L"DEFAULT-Release"));
  EXPECT_FALSE(list.NotInList(L"DEFAULT-Release"));
  EXPECT_EQ(list.GetProfileName(L"DEFAULT-Release"), L"Default user");
  EXPECT_EQ(list.GetPathName(L"Default"), L"<Thunderbird>/Profiles/xyz.default");
  EXPECT_FALSE(list.IsInList(L"nobody"));
  EXPECT_TRUE(list.NotInList(L"nobody"));
  EXPECT_EQ(list.IndexOf(L"nobody"), -1);
  EXPECT_EQ(list.GetProfileName(L"nobody"), L"nobody");
  EXPECT_EQ(list.GetPathName(L"nobody"), L"");
  EXPECT_EQ(list.GetFullPath(L"nobody"), L"");
  EXPECT_EQ(list.DisplayName(L"nobody"), L"nobody");
}

TEST(MailProfiles, MissingProfilesIniChangesNothing) {
  const std::wstring data = DataFolder(L"install");
  TProfileList list;
  ASSERT_TRUE(list.ReadUserProfiles(data));
  // A missing data folder, a missing profiles.ini and an empty folder name all return false and
  // leave the list, TbProf and the default from the earlier read.
  for (const std::wstring& folder : {DataFolder(L"missing"), Fixtures() + L"\\no-such-folder\\", std::wstring()}) {
    SCOPED_TRACE(Narrow(folder));
    EXPECT_FALSE(list.ReadUserProfiles(folder));
    EXPECT_EQ(list.TbProf(), data + L"profiles.ini");
    EXPECT_EQ(list.DefProfile(), L"default-release");
    ExpectRows(list, data, RowsOf(L"install"));
  }
}

TEST(MailProfiles, UnreadableProfilesIniRaisesAndChangesNothing) {
  const std::wstring data = DataFolder(L"single");
  const std::wstring locked = CopyOfCase(L"install", L"locked") + L"profiles.ini";
  TProfileList list;
  ASSERT_TRUE(list.ReadUserProfiles(data));
  // Share mode 0 keeps the file open for this handle alone, so the read below cannot open it.
  HANDLE h = CreateFileW(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Names the same folder CopyOfCase returned, without its trailing delimiter. The read must throw
  // EFOpenError and keep the list read from "single".
  EXPECT_THROW(list.ReadUserProfiles(test::OutputFile(L"locked\\Thunderbird")), EFOpenError);
  // Closed only after the check, so the next run's CopyOfCase can delete the copy.
  CloseHandle(h);
  EXPECT_EQ(list.TbProf(), data + L"profiles.ini");
  ExpectRows(list, data, RowsOf(L"single"));
}

// Each character stands for one byte. The table expects true only for text holding a complete
// multi-byte sequence and no broken one; empty and plain ASCII text give false.
TEST(MailProfiles, LooksLikeUtf8) {
  const struct {
    const wchar_t* Text;
    bool Result;
  } cases[] = {
      {L"", false},
      {L"default-release", false},
      {L"\u00c3\u00bc", true},  // the bytes of "ü" read as code page 1252
      {L"J\u00c3\u00bcrgen", true},
      {L"\u00fc", false},  // "ü" in code page 1252: a lead byte, no continuation
      {L"M\u00fcller", false},
      {L"\u00c3", false},             // a lead byte at the end
      {L"\u00bc\u00c3", false},       // continuation before lead
      {L"\u00e2\u0080\u0093", true},  // the three bytes of an en dash
      {L"\u00c3\u00c3", false},       // two lead bytes
  };
  for (const auto& c : cases) EXPECT_EQ(LooksLikeUtf8(c.Text), c.Result) << Narrow(c.Text);
}

// The order the cases expect: an empty list gives ""; a single key wins even over another
// SetDefault; then a DefProfile the list holds, in the list's spelling; then the key
// "default-release" in any case; then the key "default"; then a folder name ending
// ".default-release" in any case, trailing delimiter allowed; else the first key. "default" before
// a matching folder shows keys come before folder names.
TEST(MailProfiles, DefaultProfileOrderOfPreference) {
  struct TEntry {
    const wchar_t* Key;
    const wchar_t* Full;
    bool Default;
  };
  const struct {
    const char* Name;
    std::vector<TEntry> Entries;
    const wchar_t* SetFirst;  // SetDefault before, or nullptr
    std::wstring Result;
  } cases[] = {
      {"empty list", {}, nullptr, L""},
      {"the only key", {{L"solo", L"C:\\p\\solo", false}}, L"other", L"solo"},
      {"DefProfile", {{L"default-release", L"C:\\p\\a", false}, {L"b", L"C:\\p\\b", true}}, nullptr, L"b"},
      {"DefProfile as the list spells it",
       {{L"default-release", L"C:\\p\\a", false}, {L"Mine", L"C:\\p\\b", false}},
       L"MINE",
       L"Mine"},
      {"DefProfile not in the list",
       {{L"x", L"C:\\p\\x", false}, {L"default-release", L"C:\\p\\r", false}},
       L"ghost",
       L"default-release"},
      {"default-release before default",
       {{L"x", L"C:\\p\\x", false}, {L"default", L"C:\\p\\d", false}, {L"DEFAULT-RELEASE", L"C:\\p\\r", false}},
       nullptr,
       L"DEFAULT-RELEASE"},
      {"default", {{L"x", L"C:\\p\\x.default-release", false}, {L"default", L"C:\\p\\d", false}}, nullptr, L"default"},
      {"the folder's extension",
       {{L"x", L"C:\\p\\x.default", false},
        {L"y", L"C:\\p\\y.Default-Release\\", false},
        {L"z", L"C:\\p\\z.default-release", false}},
       nullptr,
       L"y"},
      {"the first key", {{L"x", L"C:\\p\\x", false}, {L"y", L"C:\\p\\y", false}}, nullptr, L"x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TProfileList list;
    // All entries are absolute; only one with Default true makes AddProfile set DefProfile before
    // DefaultProfile is called.
    for (const TEntry& e : c.Entries) list.AddProfile(e.Key, ExtractFileName(e.Full), e.Full, false, e.Default);
    if (c.SetFirst) list.SetDefault(c.SetFirst);
    EXPECT_EQ(list.DefaultProfile(), c.Result);
    EXPECT_EQ(list.DefProfile(), c.Result);
    // DefaultProfile also records its choice: only the chosen row is flagged and shown as "Default
    // user", every other row by its key.
    for (int i = 0; i < list.Count(); ++i) {
      const bool isDefault = list.Key(i) == c.Result;
      EXPECT_EQ(list.Profile(i).Default, isDefault) << Narrow(list.Key(i));
      EXPECT_EQ(list.Profile(i).ProfileName, isDefault ? L"Default user" : list.Key(i));
    }
  }
}

TEST(MailProfiles, AddProfileAndSetDefault) {
  TProfileList list;
  // AddProfile returns the index of the new row; a profile added without the default flag leaves
  // DefProfile empty.
  EXPECT_EQ(list.AddProfile(L"a", L"Profiles/a", L"C:\\tb\\Profiles\\a", true, false), 0);
  EXPECT_EQ(list.DefProfile(), L"");
  EXPECT_EQ(list.Profile(0).ProfileName, L"a");
  // The first profile added as default becomes it, and is shown so at once.
  EXPECT_EQ(list.AddProfile(L"b", L"Profiles/b", L"C:\\tb\\Profiles\\b", true, true), 1);
  EXPECT_EQ(list.DefProfile(), L"b");
  EXPECT_EQ(list.Profile(1).ProfileName, L"Default user");
  EXPECT_TRUE(list.Profile(1).Default);
  // A later one does not take it over.
  EXPECT_EQ(list.AddProfile(L"c", L"D:\\c", L"D:\\c", false, true), 2);
  EXPECT_EQ(list.DefProfile(), L"b");
  EXPECT_FALSE(list.Profile(2).Default);
  EXPECT_EQ(list.Profile(2).ProfileName, L"c");

  // SetDefault keeps the spelling it is given, "A", yet flags the row "a"; the former default "b"
  // loses both its flag and its shown name.
  list.SetDefault(L"A");
  EXPECT_EQ(list.DefProfile(), L"A");
  EXPECT_EQ(list.Profile(0).ProfileName, L"Default user");
  EXPECT_TRUE(list.Profile(0).Default);
  EXPECT_EQ(list.Profile(1).ProfileName, L"b");
  EXPECT_FALSE(list.Profile(1).Default);

  // A key the list does not hold is the default all the same; no profile is shown as it.
  list.SetDefault(L"ghost");
  EXPECT_EQ(list.DefProfile(), L"ghost");
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(list.Profile(i).ProfileName, list.Key(i));
    EXPECT_FALSE(list.Profile(i).Default);
  }

  // "Profiles/b" is found from this path; "d:/c" below finds the absolute "D:\c". A path that
  // matches no profile, or an empty one, leaves DefProfile as it was.
  list.SetDefaultFromPath(L"profiles\\B\\");  // "\" for "/", other case, trailing delimiter
  EXPECT_EQ(list.DefProfile(), L"b");
  list.SetDefaultFromPath(L"d:/c");
  EXPECT_EQ(list.DefProfile(), L"c");
  list.SetDefaultFromPath(L"Profiles/none");
  EXPECT_EQ(list.DefProfile(), L"c");
  list.SetDefaultFromPath(L"");
  EXPECT_EQ(list.DefProfile(), L"c");

  list.Clear();
  EXPECT_EQ(list.Count(), 0);
  // Clear empties the rows, so DefProfile may now name a key the list does not hold.
  EXPECT_EQ(list.DefProfile(), L"c");  // Clear keeps it
}

TEST(MailProfiles, DisplayNameIsTranslated) {
  TProfileList list;
  ASSERT_TRUE(list.ReadUserProfiles(DataFolder(L"single")));
  const std::wstring saved = GetCurrentLanguage();
  // The default profile's shown name comes from the current language; a key in another case gets
  // the same translation.
  UseLanguage(L"de");
  EXPECT_EQ(list.DisplayName(L"only-one"), L"Standardbenutzer");
  EXPECT_EQ(list.GetProfileName(L"ONLY-ONE"), L"Standardbenutzer");
  // Restores the language so later tests see the shown names they expect; EXPECT failures above do
  // not stop the test, so this always runs.
  UseLanguage(saved);
}

// Moving profiles of "messy": "archive" (list index 2, read from Profile6)
// to a folder outside the data folder, "Travel" (index 3, Profile7) into it.
TEST(MailProfiles, AdjustWritesTheProfilesOwnSection) {
  // A copy of its own per test name, so the writes below touch neither the fixture nor another
  // test's files.
  const std::wstring data = CopyOfCase(L"messy", L"adjust-messy");
  const std::wstring ini = data + L"profiles.ini";
  const std::vector<std::wstring> before = Sections(TMemIniFile(ini));
  TProfileList list;
  ASSERT_TRUE(list.ReadUserProfiles(data));
  ASSERT_EQ(list.IndexOf(L"archive"), 2);
  // Looked up in lower case while the key is "Travel", which relies on case-insensitive lookup.
  ASSERT_EQ(list.IndexOf(L"travel"), 3);

  // Outside, given with a trailing delimiter and a name that is not ASCII.
  const std::wstring outside = test::OutputFile(L"moved-archiv-\u00fc");
  // The key is given in another case and the target with a trailing delimiter; the return value
  // and the written Path drop the delimiter, and a target outside the data folder is written with
  // IsRelative=0.
  EXPECT_EQ(list.AdjustUserProfiles(data, outside + L"\\", L"ARCHIVE"), outside);
  EXPECT_EQ(SectionValues(ini, L"Profile6"),
            (std::vector<std::wstring>{L"Name=archive", L"IsRelative=0", L"Path=" + outside}));
  EXPECT_EQ(list.GetFullPath(L"archive"), outside);
  EXPECT_EQ(list.GetPathName(L"archive"), outside);
  EXPECT_FALSE(list.Profile(2).Relative);
  EXPECT_EQ(list.Profile(2).Path, outside);

  // Inside the data folder: relative, with "/".
  const std::wstring inside = data + L"Profiles\\travel.back";
  // A target below the data folder is stored relative to it with "/", and is returned in the
  // "<Thunderbird>/" form GetPathName shows.
  EXPECT_EQ(list.AdjustUserProfiles(data, inside + L"\\", L"Travel"), L"<Thunderbird>/Profiles/travel.back");
  EXPECT_EQ(SectionValues(ini, L"Profile7"),
            (std::vector<std::wstring>{L"Name=Travel", L"IsRelative=1", L"Path=Profiles/travel.back"}));
  EXPECT_EQ(list.GetFullPath(L"Travel"), inside);
  EXPECT_TRUE(list.Profile(3).Relative);

  // Every other section as it was, the Default keys included; the ASCII
  // file now holds the umlaut as UTF-8, without byte-order mark.
  const std::vector<std::wstring> after = Sections(TMemIniFile(ini, TTextEncoding::Utf8NoBom));
  std::vector<std::wstring> others, othersBefore;
  std::wstring section;
  // Lines of both files are sorted into the two lists by the last section header seen; after
  // starts with "[General]", so the header left over from before does not carry into it.
  for (const auto* lines : {&before, &after})
    for (const std::wstring& line : *lines) {
      if (line.starts_with(L"[")) section = line;
      if (section != L"[Profile6]" && section != L"[Profile7]")
        (lines == &before ? othersBefore : others).push_back(line);
    }
  EXPECT_EQ(others, othersBefore);
  EXPECT_EQ(SectionValues(ini, L"Profile2"),
            (std::vector<std::wstring>{L"Name=work", L"IsRelative=1", L"Path=Profiles/work.first"}));
  const std::string bytes = test::ReadBytes(ini);
  // "[General]" at the very start means no byte-order mark was written; the umlaut of the outside
  // folder is expected as its UTF-8 bytes, and TbEnc follows the new encoding.
  EXPECT_TRUE(bytes.starts_with("[General]"));
  EXPECT_NE(bytes.find("moved-archiv-\xC3\xBC"), std::string::npos);
  EXPECT_EQ(list.TbEnc(), TTextEncoding::Utf8NoBom);
  EXPECT_FALSE(HasTemporaryFiles(data));

  // Read anew, once the folders exist, the moved profiles are where they went.
  ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  ASSERT_TRUE(CreateDirectoryW(inside.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
  TProfileList again;
  ASSERT_TRUE(again.ReadUserProfiles(data));
  EXPECT_EQ(again.GetFullPath(L"archive"), outside);
  // The moved profile is still read from the same section; the move rewrote that section in place.
  EXPECT_EQ(again.Profile(again.IndexOf(L"archive")).Section, L"Profile6");
  EXPECT_EQ(again.GetPathName(L"Travel"), L"<Thunderbird>/Profiles/travel.back");
  EXPECT_EQ(again.GetFullPath(L"work"), data + L"Profiles\\work.first");
}

// Each file is written back in its own encoding.
TEST(MailProfiles, AdjustKeepsTheEncoding) {
  // Each case moves a profile with an umlaut, "utf8" inside the data folder and "utf16" outside
  // it, then checks the file's leading bytes and the encoded new path, and that TbEnc did not
  // change.
  const struct {
    const wchar_t* Case;
    const wchar_t* Profile;
    const wchar_t* Section;
    std::string Start;  // the file's first bytes afterwards
    std::string Moved;  // the bytes of the new path's last part in the file
  } cases[] = {
      {L"utf8", L"J\u00fcrgen", L"Profile1", "[General]\r\n", "j\xC3\xBCrgen.new"},
      {L"utf16", L"B\u00fccher", L"Profile0", std::string("\xFF\xFE[\0G\0", 6),
       std::string("\xFC\0c\0h\0e\0r\0.\0n\0e\0w\0", 18)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.Case));
    const std::wstring data = CopyOfCase(c.Case, std::wstring(L"adjust-") + c.Case);
    TProfileList list;
    ASSERT_TRUE(list.ReadUserProfiles(data));
    const TTextEncoding encoding = list.TbEnc();
    const std::wstring target =
        std::wstring(c.Case) == L"utf8" ? data + L"Profiles\\j\u00fcrgen.new" : test::OutputFile(L"b\u00fccher.new");
    list.AdjustUserProfiles(data, target, c.Profile);
    const std::string bytes = test::ReadBytes(data + L"profiles.ini");
    EXPECT_TRUE(bytes.starts_with(c.Start)) << bytes.substr(0, 8);
    EXPECT_NE(bytes.find(c.Moved), std::string::npos);
    EXPECT_EQ(list.TbEnc(), encoding);
    // Reading the Name back proves the moved profile's section still names its key after the
    // rewrite.
    EXPECT_EQ(TMemIniFile(data + L"profiles.ini", TTextEncoding::Utf8NoBom).ReadString(c.Section, L"Name", L""),
              c.Profile);
  }
}

// "default" holds Default=1 while installs.ini makes "default-release" the
// list's default: a move keeps the mail client's Default keys as they are.
TEST(MailProfiles, AdjustLeavesTheDefaultKeys) {
  // Only the moved profile's Path and IsRelative change: Profile0 keeps Default=1, Profile1 gets
  // none, and the list keeps "default-release" as its default.
  const std::wstring data = CopyOfCase(L"install", L"adjust-default");
  const std::wstring ini = data + L"profiles.ini";
  TProfileList list;
  ASSERT_TRUE(list.ReadUserProfiles(data));
  ASSERT_EQ(list.DefProfile(), L"default-release");
  const std::wstring outside = test::OutputFile(L"xyz.moved");
  list.AdjustUserProfiles(data, outside, L"default");
  EXPECT_EQ(SectionValues(ini, L"Profile0"),
            (std::vector<std::wstring>{L"Name=default", L"IsRelative=0", L"Path=" + outside, L"Default=1"}));
  EXPECT_EQ(SectionValues(ini, L"Profile1"), (std::vector<std::wstring>{L"Name=default-release", L"IsRelative=1",
                                                                        L"Path=Profiles/abc.default-release"}));
  EXPECT_EQ(list.DefProfile(), L"default-release");
  EXPECT_FALSE(list.Profile(0).Default);
}

TEST(MailProfiles, AdjustOfAnUnknownProfileWritesNothing) {
  const std::wstring data = CopyOfCase(L"single", L"adjust-unknown");
  const std::string old = test::ReadBytes(data + L"profiles.ini");
  TProfileList list;
  ASSERT_TRUE(list.ReadUserProfiles(data));
  // An unknown key returns an empty string and leaves the file byte for byte the same.
  EXPECT_EQ(list.AdjustUserProfiles(data, test::OutputFile(L"elsewhere"), L"nobody"), L"");
  EXPECT_EQ(test::ReadBytes(data + L"profiles.ini"), old);
}

TEST(MailProfiles, AFailedWriteLeavesFileAndListAsTheyWere) {
  const std::wstring data = CopyOfCase(L"single", L"adjust-read-only");
  const std::wstring ini = data + L"profiles.ini";
  const std::string old = test::ReadBytes(ini);
  TProfileList list;
  ASSERT_TRUE(list.ReadUserProfiles(data));
  // A read-only file makes the write fail; the exception must name the file, and the bytes, the
  // folder and the list rows must stay as before.
  ASSERT_TRUE(SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_READONLY));
  try {
    list.AdjustUserProfiles(data, test::OutputFile(L"only-one.moved"), L"only-one");
    ADD_FAILURE() << "no exception";
  } catch (const EWriteError& e) {
    EXPECT_EQ(e.Message(), L"Error writing to \"" + ini + L"\"");
  }
  // Cleared again so the compare and the next run's copy can get at the file.
  SetFileAttributesW(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(test::ReadBytes(ini), old);
  EXPECT_FALSE(HasTemporaryFiles(data));
  ExpectRows(list, data, RowsOf(L"single"));
}

// AdjustUserProfiles checks that the section a profile was read from still carries its Name; when
// it does not, it must throw EProfileError and change neither the file nor the list.
TEST(MailProfiles, AdjustRefusesASectionThatNoLongerNamesTheProfile) {
  const std::wstring data = CopyOfCase(L"messy", L"adjust-renamed");
  const std::wstring ini = data + L"profiles.ini";
  TProfileList list;
  ASSERT_TRUE(list.ReadUserProfiles(data));
  {
    // Meanwhile the mail client renamed the profile of Profile6.
    TMemIniFile file(ini, TTextEncoding::Utf8NoBom);
    file.WriteString(L"Profile6", L"Name", L"renamed");
    file.UpdateFile();
  }
  // Taken after the rename, so the compare below shows only that the refused move wrote nothing.
  const std::string old = test::ReadBytes(ini);
  try {
    list.AdjustUserProfiles(data, test::OutputFile(L"archive.moved"), L"archive");
    ADD_FAILURE() << "no exception";
  } catch (const EProfileError& e) {
    EXPECT_EQ(e.Message(), L"The profile \"archive\" is no longer listed in \"" + ini + L"\".");
  }
  EXPECT_EQ(test::ReadBytes(ini), old);
  EXPECT_EQ(list.GetFullPath(L"archive"), data + L"Profiles\\archive.new");

  // A profile not read from the file has no section to write.
  list.AddProfile(L"added", L"D:\\added", L"D:\\added", false, false);
  EXPECT_THROW(list.AdjustUserProfiles(data, test::OutputFile(L"added.moved"), L"added"), EProfileError);
  EXPECT_EQ(test::ReadBytes(ini), old);
}

}  // namespace
