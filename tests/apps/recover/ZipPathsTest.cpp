/*
 * Tests the path helpers that locate a zip archive within a path and work with the folders inside
 * it. FindZipInPath and IsInZipArchive check the disk. SplitZipPath goes by the text alone.
 * WithoutDotParts and InArchiveFolder compare entry names with folders. Each test runs a table of
 * cases, with each result checked against the table.
 */
#include "apps/recover/ZipPaths.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <utility>

#include "tests/support/TestSupport.h"

namespace {

// The test makes a real file "mail.ZIP" and a real directory "folder.zip", so it can tell an
// archive file apart from a folder that only has an archive's name.
TEST(ZipPaths, FindZipInPathWalksUpToAnExistingArchiveFile) {
  const std::wstring base = test::OutputDir() + L"\\";
  test::WriteBytes(base + L"mail.ZIP", "PK");
  CreateDirectoryW((base + L"folder.zip").c_str(), nullptr);
  struct TCase {
    std::wstring Path;
    bool Found;
    std::wstring Archive, Sub;
  };
  const TCase cases[] = {
      {base + L"mail.ZIP", true, base + L"mail.ZIP", L""},
      {base + L"mail.ZIP\\", true, base + L"mail.ZIP", L""},
      {base + L"mail.ZIP\\inbox\\2026", true, base + L"mail.ZIP", L"inbox\\2026"},
      // A folder named like an archive is a folder.
      {base + L"folder.zip\\a.txt", false, base + L"folder.zip\\a.txt", L""},
      {base + L"missing.zip\\a", false, base + L"missing.zip\\a", L""},
      {L"", false, L"", L""},
  };
  // When no archive is found, the path comes back unchanged and the sub part comes back empty, and
  // that includes the empty path.
  for (const TCase& c : cases) {
    // The wide path is narrowed one code unit at a time, which is enough for the plain ASCII paths
    // used here.
    SCOPED_TRACE(testing::Message() << std::string(c.Path.begin(), c.Path.end()));
    // Sub starts as "stale" so that every case shows it is overwritten, with an empty string when
    // nothing follows the archive or nothing is found.
    std::wstring path = c.Path, sub = L"stale";
    EXPECT_EQ(FindZipInPath(path, sub), c.Found);
    EXPECT_EQ(path, c.Archive);
    EXPECT_EQ(sub, c.Sub);
    // IsInZipArchive must give the same answer as FindZipInPath for every case.
    EXPECT_EQ(IsInZipArchive(c.Path), c.Found);
  }
}

// ".zip" is matched without regard to case, and only where it ends a path part, so "x.zipper" is
// not split.
TEST(ZipPaths, SplitZipPathGoesByTheTextAlone) {
  struct TCase {
    std::wstring Path;
    bool Split;
    std::wstring Archive, Sub;
  };
  const TCase cases[] = {
      {L"D:\\b\\x.zip", true, L"D:\\b\\x.zip", L""},
      {L"D:\\b\\X.Zip\\docs\\a.txt", true, L"D:\\b\\X.Zip", L"docs\\a.txt"},
      {L"D:\\b\\x.zip\\", true, L"D:\\b\\x.zip", L""},
      {L"D:\\b\\x.zipper\\a", false, L"D:\\b\\x.zipper\\a", L""},
      {L"D:\\b\\a.txt", false, L"D:\\b\\a.txt", L""},
  };
  for (const TCase& c : cases) {
    std::wstring path = c.Path, sub = L"stale";
    EXPECT_EQ(SplitZipPath(path, sub), c.Split);
    EXPECT_EQ(path, c.Archive);
    EXPECT_EQ(sub, c.Sub);
  }
}

// Only "." parts are removed. ".." parts, drive-like names and empty parts stay, so later name
// checks still see them.
TEST(ZipPaths, WithoutDotPartsDropsOnlyDotParts) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L".\\a.txt", L"a.txt"},
      {L".\\sub\\.\\x", L"sub\\x"},
      {L".\\sub\\", L"sub\\"},
      {L"sub\\a.txt", L"sub\\a.txt"},
      {L".", L""},
      {L".\\", L""},
      // What the entry name rule refuses stays for it to refuse.
      {L".\\..\\x", L"..\\x"},
      {L".\\C:x", L"C:x"},
      {L"..\\.\\CON", L"..\\CON"},
      {L"a\\.\\.\\\\b", L"a\\\\b"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(WithoutDotParts(name), expected);
}

// The folder must match whole leading parts of the name, without regard to case or "." parts.
// "docs2" and "docs.txt" are not inside "docs", and the empty folder holds every top-level entry.
TEST(ZipPaths, AnEntryLiesInAFolderByWholeParts) {
  const struct {
    const wchar_t* Name;
    const wchar_t* Folder;
    bool In;
  } cases[] = {
      {L"docs\\a.txt", L"docs", true},
      {L"DOCS\\a.txt", L"docs\\", true},
      {L"docs\\", L"docs", true},
      {L"docs\\inner\\b", L"docs\\inner", true},
      {L".\\docs\\a.txt", L"docs", true},
      {L"docs\\a.txt", L".\\docs", true},
      {L"a.txt", L"", true},
      {L"docs2\\b.txt", L"docs", false},
      {L"docs.txt", L"docs", false},
      {L"doc\\a.txt", L"docs", false},
      {L"other\\docs\\a.txt", L"docs", false},
  };
  for (const auto& c : cases) EXPECT_EQ(InArchiveFolder(c.Name, c.Folder), c.In) << c.Name << L" in " << c.Folder;
}

}  // namespace
