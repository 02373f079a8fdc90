/*
 * Table-driven checks of the path helpers: extensions, joining and splitting, folder comparisons,
 * shortening, name validation, canonical and expanded forms, and the search for an existing parent
 * folder. CheckTable runs a two-argument function over PairCase rows and names the function and
 * its arguments on each failure; the other tests loop over local case arrays in the same way.
 * ExpandPath and ExistingParentDir work on the real file system under test::OutputDir. ExpandPath
 * also changes the process's current directory and sets it back.
 */
#include "foundation/PathUtils.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "tests/support/TestSupport.h"

namespace {

struct TextCase {
  std::wstring in, expected;
};

struct PairCase {
  std::wstring a, b, expected;
};

// Takes the function as a template parameter, so overloaded or defaulted helpers can be passed by
// name as long as they accept two wide strings.
template <typename F>
void CheckTable(const char* what, F f, std::initializer_list<PairCase> cases) {
  for (const auto& c : cases)
    EXPECT_EQ(f(c.a, c.b), c.expected) << what << "(\"" << testing::PrintToString(c.a) << "\", "
                                       << testing::PrintToString(c.b) << ")";
}

TEST(PathUtils, Extensions) {
  struct Case {
    std::wstring name, ext, withoutExt;
  };
  // A dot counts as an extension dot only after the last backslash: ".profile" is all extension,
  // "dir.x\\file" has none. A trailing dot gives an empty extension that RemoveExt still drops.
  const Case cases[] = {
      {L"dir.x\\file", L"", L"dir.x\\file"}, {L".profile", L"profile", L""},         {L"name.", L"", L"name"},
      {L"a.tar.gz", L"gz", L"a.tar"},        {L"C:\\a\\b.txt", L"txt", L"C:\\a\\b"}, {L"", L"", L""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExtractExt(c.name), c.ext) << testing::PrintToString(c.name);
    EXPECT_EQ(RemoveExt(c.name), c.withoutExt) << testing::PrintToString(c.name);
  }
}

TEST(PathUtils, ChangeAndAppendExt) {
  // The new extension may be written with or without its dot. An empty one drops the old
  // extension, and an empty name stays empty.
  CheckTable("ChangeExt", ChangeExt,
             {{L"a.txt", L".ini", L"a.ini"},
              {L"a.txt", L"ini", L"a.ini"},
              {L"a.txt", L"", L"a"},
              {L"", L"ini", L""},
              {L"dir.x\\f", L"ini", L"dir.x\\f.ini"}});

  struct Case {
    std::wstring name, ext;
    int mode;
    std::wstring expected;
  };
  // Per the rows, mode 0 appends unless the name already ends in the extension (ignoring case and
  // a leading dot on the argument), mode 1 replaces the extension and mode 2 always appends. A
  // trailing dot is not doubled: "a." becomes "a.bak".
  const Case cases[] = {
      {L"a.txt", L"bak", 0, L"a.txt.bak"},
      {L"a.bak", L"bak", 0, L"a.bak"},
      {L"a.BAK", L"bak", 0, L"a.BAK"},
      // Written with its dot, the extension is still recognised as present.
      {L"a.bak", L".bak", 0, L"a.bak"},
      {L"a.bak", L"bak", 2, L"a.bak.bak"},
      {L"a.txt", L"bak", 1, L"a.bak"},
      {L"a.", L"bak", 0, L"a.bak"},
      {L"a", L".bak", 2, L"a.bak"},
      {L"dir.x\\file", L"bak", 0, L"dir.x\\file.bak"},
      {L"a", L"", 0, L"a"},
      {L"", L"bak", 0, L""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AppendExt(c.name, c.ext, c.mode), c.expected)
        << testing::PrintToString(c.name) << " " << testing::PrintToString(c.ext) << " mode " << c.mode;
}

TEST(PathUtils, JoiningFoldersAndNames) {
  // AddPathDelimiter leaves an empty text empty rather than turning it into a root.
  for (const auto& c : std::initializer_list<TextCase>{{L"", L""}, {L"C:", L"C:\\"}, {L"C:\\", L"C:\\"}})
    EXPECT_EQ(AddPathDelimiter(c.in), c.expected) << testing::PrintToString(c.in);
  // A root keeps its backslash: "C:" alone would name the drive's current folder.
  for (const auto& c : std::initializer_list<TextCase>{{L"C:\\a\\", L"C:\\a"},
                                                       {L"C:\\a\\\\", L"C:\\a"},
                                                       {L"C:\\", L"C:\\"},
                                                       {L"\\", L"\\"},
                                                       {L"\\\\server\\share\\", L"\\\\server\\share"},
                                                       {L"a", L"a"},
                                                       {L"", L""}})
    EXPECT_EQ(RemovePathDelimiter(c.in), c.expected) << testing::PrintToString(c.in);

  // JoinPath adds a backslash only when the folder lacks one. MakeAbsolutePath returns the second
  // path unchanged when it has a drive or a leading backslash.
  CheckTable("JoinPath", JoinPath,
             {{L"C:\\", L"x", L"C:\\x"}, {L"C:\\a", L"x", L"C:\\a\\x"}, {L"C:\\a", L"", L"C:\\a"}, {L"", L"x", L"x"}});
  CheckTable("MakeAbsolutePath", MakeAbsolutePath,
             {{L"C:\\base", L"a\\b", L"C:\\base\\a\\b"},
              {L"C:\\base", L"D:\\x", L"D:\\x"},
              {L"C:\\base", L"\\x", L"\\x"},
              {L"", L"x", L"x"}});

  struct Case {
    std::wstring dir, name, ext, expected;
  };
  // A name with a drive or a leading backslash ignores the folder. A leading dot on the extension
  // is not doubled. Both functions must agree on every row.
  const Case cases[] = {
      {L"C:\\data", L"job", L"buj", L"C:\\data\\job.buj"},
      {L"C:\\data", L"sub.dir\\job", L"buj", L"C:\\data\\sub.dir\\job"},
      {L"C:\\data", L"\\job", L"buj", L"\\job.buj"},
      {L"C:\\data\\", L"job", L".buj", L"C:\\data\\job.buj"},
      {L"", L"job", L"buj", L"job.buj"},
      {L"C:\\data", L"D:job", L"", L"D:job"},
      {L"C:\\data", L"job", L"", L"C:\\data\\job"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddPathAndExt(c.dir, c.name, c.ext), c.expected) << testing::PrintToString(c.name);
    EXPECT_EQ(MakeFullFileName(c.dir, c.name, c.ext), c.expected) << testing::PrintToString(c.name);
  }
}

// Folders compare as file names: ordinal, ignoring case, never by the
// locale's linguistic rules (which take "ß" for "ss" and skip soft hyphens).
TEST(PathUtils, FolderComparisonsAreOrdinalAndIgnoreCase) {
  struct Case {
    std::wstring a, b;
    bool sameDirName, isSameDir, isSubPath;
  };
  // The sub-path test needs a backslash boundary, so "C:\\database" is not under "C:\\data". Two
  // empty texts share a name but are not the same folder.
  const Case cases[] = {
      {L"C:\\Data", L"c:\\data\\", true, true, true},
      {L"C:\\Data", L"C:\\Dat", false, false, false},
      {L"C:\\data", L"C:\\DATA\\x", false, false, true},
      {L"C:\\data", L"C:\\database", false, false, false},
      {L"C:\\\u00c4rger", L"C:\\\u00e4RGER", true, true, true},
      {L"C:\\Stra\u00dfe", L"C:\\Strasse", false, false, false},
      {L"C:\\Stra\u00dfe", L"C:\\Strasse\\x", false, false, false},
      {L"C:\\a\u00adb", L"C:\\ab", false, false, false},
      {L"", L"", true, false, false},
      {L"", L"C:\\x", false, false, false},
  };
  for (const auto& c : cases) {
    const auto args = testing::PrintToString(c.a) + ", " + testing::PrintToString(c.b);
    EXPECT_EQ(SameDirName(c.a, c.b), c.sameDirName) << args;
    EXPECT_EQ(IsSameDir(c.a, c.b), c.isSameDir) << args;
    EXPECT_EQ(IsSubPath(c.a, c.b), c.isSubPath) << args;
  }
  // A path outside the base comes back unchanged. The base itself, with or without its trailing
  // backslash, gives an empty text.
  CheckTable("MakeRelativePath", MakeRelativePath,
             {{L"C:\\data", L"C:\\DATA\\sub\\f.txt", L"sub\\f.txt"},
              {L"C:\\data", L"D:\\f.txt", L"D:\\f.txt"},
              {L"C:\\data", L"C:\\data\\", L""},
              {L"C:\\data", L"C:\\database\\x", L"C:\\database\\x"},
              {L"C:\\data\\", L"C:\\data\\x", L"x"},
              {L"C:\\Stra\u00dfe", L"C:\\Strasse\\x", L"C:\\Strasse\\x"}});
  // The result keeps the first argument's spelling and ends at a backslash boundary. It has a
  // trailing backslash when both paths continue past it, and no common part across drives gives an
  // empty text.
  CheckTable("CommonPath", CommonPath,
             {{L"C:\\a\\b\\c.txt", L"c:\\A\\B\\d.txt", L"C:\\a\\b\\"},
              {L"C:\\a\\b", L"C:\\a\\b", L"C:\\a\\b"},
              {L"C:\\a", L"C:\\a\\b", L"C:\\a"},
              {L"C:\\ab\\x", L"C:\\a\\x", L"C:\\"},
              {L"C:\\a\\x", L"D:\\a\\x", L""},
              {L"C:\\Stra\u00dfe\\x", L"C:\\Strasse\\x", L"C:\\"},
              {L"", L"C:\\a", L""}});
}

TEST(PathUtils, PartsOfAPath) {
  // ParentDir drops a trailing backslash, then the last name with its backslash; a text without an
  // inner backslash comes back whole. A UNC share's parent is its server.
  const TextCase parents[] = {{L"C:\\a\\", L"C:"},
                              {L"C:", L"C:"},
                              {L"\\x", L"\\x"},
                              {L"C:\\a\\b.txt", L"C:\\a"},
                              {L"name", L"name"},
                              {L"C:\\", L"C:"},
                              {L"\\\\srv\\share", L"\\\\srv"}};
  for (const auto& c : parents) EXPECT_EQ(ParentDir(c.in), c.expected) << testing::PrintToString(c.in);

  // The drive of a UNC path is the server and share; a relative path has none.
  const TextCase drives[] = {{L"C:\\a", L"C:"},
                             {L"\\\\srv\\share\\a", L"\\\\srv\\share"},
                             {L"\\\\srv\\share", L"\\\\srv\\share"},
                             {L"\\\\srv", L"\\\\srv"},
                             {L"a\\b", L""}};
  for (const auto& c : drives) EXPECT_EQ(ExtractFileDrive(c.in), c.expected) << testing::PrintToString(c.in);

  const TextCase withoutDrive[] = {
      {L"C:\\a\\b.txt", L"a\\b.txt"}, {L"C:\\", L""}, {L"a\\b", L"a\\b"}, {L"\\\\srv\\share\\dir\\f", L"dir\\f"}};
  for (const auto& c : withoutDrive) EXPECT_EQ(RemoveDrive(c.in), c.expected) << testing::PrintToString(c.in);

  // The folder part keeps its trailing backslash or colon, so ExtractFilePath plus ExtractFileName
  // gives back the input.
  const PairCase split[] = {{L"C:\\a\\b.txt", L"C:\\a\\", L"b.txt"},
                            {L"C:b.txt", L"C:", L"b.txt"},
                            {L"b.txt", L"", L"b.txt"},
                            {L"C:\\a\\", L"C:\\a\\", L""}};
  for (const auto& c : split) {
    EXPECT_EQ(ExtractFilePath(c.a), c.b) << testing::PrintToString(c.a);
    EXPECT_EQ(ExtractFileName(c.a), c.expected) << testing::PrintToString(c.a);
  }

  EXPECT_FALSE(IsFullPath(L""));
  EXPECT_FALSE(IsFullPath(L"a\\b"));
  // A leading backslash or any colon is enough for a full path, even the drive-relative "C:x".
  EXPECT_TRUE(IsFullPath(L"\\x"));
  EXPECT_TRUE(IsFullPath(L"C:x"));
  EXPECT_TRUE(IsFullPath(L"a:b"));

  EXPECT_EQ(ReplaceSlashes(L"a/b\\c/"), L"a\\b\\c\\");
}

TEST(PathUtils, ShortenPath) {
  // Worked example: at most 30 characters keeps "C:\\Users\\someone\\" (17), then "...\\" (4) and
  // "mail.ini" (8), 29 in all. The folders nearest the name are replaced first, so at 39 only
  // "Backups" goes, giving exactly 39.
  const std::wstring mail = L"C:\\Users\\someone\\Documents\\Backups\\mail.ini";  // 43 characters
  struct Case {
    std::wstring path;
    int max;
    std::wstring expected;
  };
  const Case cases[] = {
      {mail, 30, L"C:\\Users\\someone\\...\\mail.ini"},
      {mail, 39, L"C:\\Users\\someone\\Documents\\...\\mail.ini"},
      {mail, 42, L"C:\\Users\\someone\\Documents\\...\\mail.ini"},
      {mail, 43, mail},
      {mail, 3, mail},
      {mail, 0, mail},
      // No backslash: the end of the name, maximum characters in all.
      {L"averyveryverylongfilename.txt", 10, L"...ame.txt"},
      // No folder can be replaced enough.
      {L"C:\\a\\verylongname.txt", 10, L"...ame.txt"},
      // A trailing backslash belongs to the last name.
      {L"C:\\one\\two\\three\\", 14, L"C:\\...\\three\\"},
      {L"\\\\server\\share\\folder\\file.txt", 27, L"\\\\server\\share\\...\\file.txt"},
  };
  for (const auto& c : cases) {
    const std::wstring r = ShortenPath(c.path, c.max);
    EXPECT_EQ(r, c.expected) << testing::PrintToString(c.path) << " max " << c.max;
    // Limits of 3 or less return the path unshortened, so the length bound is checked only above
    // that.
    if (c.max > 3) {
      EXPECT_LE(r.size(), static_cast<size_t>(c.max)) << testing::PrintToString(c.path);
    }
  }
}

TEST(PathUtils, FileNameValidation) {
  struct Case {
    std::wstring name;
    bool valid;
  };
  // An empty name counts as valid. Backslash, slash, colon, tab and "?" are rejected, while
  // letters outside ASCII are accepted.
  const Case cases[] = {
      {L"a:b", false},        {L"\u00c4rger \u00fc.txt", true}, {L"", true},    {L"a\tb", false}, {L"a/b", false},
      {L"ok name.txt", true}, {L"\u4e2d\u6587", true},          {L"q?", false}, {L"a\\b", false}};
  for (const auto& c : cases) EXPECT_EQ(IsValidFileName(c.name), c.valid) << testing::PrintToString(c.name);
  EXPECT_EQ(ReplaceInvalidChars(L"a/b|c", L'_'), L"a_b_c");
  // Each control character and each reserved character becomes one replacement character; "é" is
  // kept.
  EXPECT_EQ(ReplaceInvalidChars(L"x\x01y?<\"\u00e9", L'-'), L"x-y---\u00e9");

  // Only exactly "." and ".." count as dot folders.
  EXPECT_FALSE(IsNotDotDir(L"."));
  EXPECT_FALSE(IsNotDotDir(L".."));
  EXPECT_TRUE(IsNotDotDir(L"..."));
  EXPECT_TRUE(IsNotDotDir(L".git"));
  EXPECT_TRUE(IsNotDotDir(L"a"));
  // The second argument lists leading characters that exclude a name: ".git" fails with "." and
  // "_x" fails with "_$".
  EXPECT_FALSE(IsNotDotDirEx(L".git", L"."));
  EXPECT_FALSE(IsNotDotDirEx(L"_x", L"_$"));
  EXPECT_TRUE(IsNotDotDirEx(L"x", L"_$"));
}

TEST(PathUtils, MakeCanonicalPath) {
  struct Case {
    std::wstring base, path, expected;
  };
  // ".." never climbs above the drive root or a UNC share, and a trailing backslash is kept. With
  // an empty base the result is rooted: "a\\..\\b" gives "\\b".
  const Case cases[] = {
      {L"C:\\base", L"a\\..\\b.txt", L"C:\\base\\b.txt"},
      {L"C:\\base\\", L"..\\x", L"C:\\x"},
      {L"C:\\base", L"..\\..\\..\\x", L"C:\\x"},
      {L"C:\\base", L".\\x\\.\\y", L"C:\\base\\x\\y"},
      {L"C:\\base", L"sub\\", L"C:\\base\\sub\\"},
      {L"", L"a\\..\\b", L"\\b"},
      {L"\\\\srv\\share\\dir", L"..\\..\\x", L"\\\\srv\\share\\x"},
      // Full paths are left alone.
      {L"C:\\base", L"D:\\x\\..\\y", L"D:\\x\\..\\y"},
      {L"C:\\base", L"\\x\\..\\y", L"\\x\\..\\y"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MakeCanonicalPath(c.base, c.path), c.expected)
        << testing::PrintToString(c.base) << " + " << testing::PrintToString(c.path);

  // Backups nest deeply: the result is not cut at the classic 260 characters.
  std::wstring deep = L"C:\\backup";
  while (deep.size() < 400) deep += L"\\folder0123";
  // Each pass of the loop above adds 11 characters until the path reaches at least 400.
  const std::wstring r = MakeCanonicalPath(deep, L"x\\..\\.\\file.txt");
  EXPECT_EQ(r, deep + L"\\file.txt");
  EXPECT_GT(r.size(), 400u);
}

TEST(PathUtils, ExpandPath) {
  const std::wstring dir = test::OutputDir();
  // The current directory is saved first and set back before the assertions on full paths, so a
  // failed ASSERT only skips tests that need the output folder.
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectoryW(dir.c_str()));
  // A relative path is made full against the current directory. The full paths below come back as
  // written, their ".." not resolved.
  EXPECT_EQ(ExpandPath(L"sub\\..\\x.txt"), AddPathDelimiter(dir) + L"x.txt");
  SetCurrentDirectoryW(saved);
  EXPECT_EQ(ExpandPath(L"C:\\a\\.."), L"C:\\a\\..");
  EXPECT_EQ(ExpandPath(L"\\a\\..\\b"), L"\\a\\..\\b");
}

TEST(PathUtils, ExistingParentDir) {
  const std::wstring exists = test::OutputDir() + L"\\exists";
  // A real folder and a file inside it, so the search has something to stop at.
  CreateDirectoryW(exists.c_str(), nullptr);
  const std::wstring file = exists + L"\\file.txt";
  HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  const std::wstring def = L"C:\\default";
  // The deepest existing folder is returned, or the path itself when it exists, keeping a trailing
  // backslash. A path through a file stops at the file's folder. A drive the test expects to be
  // absent, a missing share, a malformed, relative or empty path all give the default.
  const TextCase cases[] = {
      {exists + L"\\missing\\deeper", exists},
      {exists, exists},
      {exists + L"\\", exists + L"\\"},
      {file + L"\\x", exists},
      {L"Q:\\x", def},
      {L"\\\\server\\share\\missing", def},
      {L"ab:c", def},
      {L"a\\b", def},
      {L"", def},
  };
  for (const auto& c : cases) EXPECT_EQ(ExistingParentDir(c.in, def), c.expected) << testing::PrintToString(c.in);
}

}  // namespace
