#include "files/XlFileUtils.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/TestSupport.h"

namespace {

std::wstring Repeat(const std::wstring& part, int count) {
  std::wstring r;
  for (int i = 0; i < count; ++i) r += part;
  return r;
}

std::wstring CurrentDir() {
  std::wstring dir(32768, L'\0');
  dir.resize(GetCurrentDirectoryW(static_cast<DWORD>(dir.size()), dir.data()));
  return dir;
}

// Runs the test in a folder of its own and goes back afterwards.
class CurrentDirGuard {
public:
  explicit CurrentDirGuard(const std::wstring& dir) : FOld(CurrentDir()) { SetCurrentDirectoryW(dir.c_str()); }
  ~CurrentDirGuard() { SetCurrentDirectoryW(FOld.c_str()); }

private:
  std::wstring FOld;
};

TEST(PrefixLongPath, OnlyLongPathsGetThePrefix) {
  const std::wstring name230 = Repeat(L"n", 230);
  const std::wstring drive247 = L"C:\\" + Repeat(L"d", 244);
  const std::wstring drive248 = drive247 + L"d";
  const std::wstring unc300 = L"\\\\server\\share\\" + Repeat(L"u", 285);
  const std::wstring extended = L"\\\\?\\C:\\" + Repeat(L"e", 300);
  const struct {
    std::wstring Path, Expected;
  } cases[] = {
      {drive247, drive247},
      {drive248, L"\\\\?\\" + drive248},
      {unc300, L"\\\\?\\UNC\\server\\share\\" + Repeat(L"u", 285)},
      {L"\\\\server\\share\\x", L"\\\\server\\share\\x"},
      // Already extended, or a device: never prefixed again.
      {extended, extended},
      {L"\\\\?\\C:\\a\\..\\" + name230 + L"/" + name230, L"\\\\?\\C:\\a\\..\\" + name230 + L"/" + name230},
      {L"\\\\.\\pipe\\" + Repeat(L"p", 300), L"\\\\.\\pipe\\" + Repeat(L"p", 300)},
      // Short paths are left to Windows, which completes them itself.
      {L"C:/x/../y", L"C:/x/../y"},
      {L"", L""},
      // "\\?\" passes a path on as it stands: slashes and dots must be
      // resolved before the prefix goes on.
      {L"C:\\base/" + name230 + L"/./sub/../file", L"\\\\?\\C:\\base\\" + name230 + L"\\file"},
      {L"C:\\" + name230 + L"\\..\\" + name230, L"\\\\?\\C:\\" + name230},
      {L"\\\\server\\share\\x\\..\\" + name230 + L"/y", L"\\\\?\\UNC\\server\\share\\" + name230 + L"\\y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(PrefixLongPath(c.Path), c.Expected);
  }
}

// A long relative path is completed from the current folder: "\\?\" would
// otherwise turn it into a name the system cannot find.
TEST(PrefixLongPath, LongRelativePathsBecomeAbsolute) {
  const std::wstring dir = test::OutputDir();
  const CurrentDirGuard guard(dir);
  const std::wstring relative = Repeat(L"abcdefghi\\", 40);  // 400 characters
  EXPECT_EQ(PrefixLongPath(relative), L"\\\\?\\" + dir + L"\\" + relative);
  EXPECT_EQ(PrefixLongPath(L"sub\\..\\" + relative), L"\\\\?\\" + dir + L"\\" + relative);
  // Rooted at "\": the current folder's drive.
  EXPECT_EQ(PrefixLongPath(L"\\" + relative), L"\\\\?\\" + dir.substr(0, 2) + L"\\" + relative);
  EXPECT_EQ(PrefixLongPath(L"a\\b"), L"a\\b");
}

// The wrappers on a file whose path is over 300 characters long.
class LongPathFiles : public testing::Test {
protected:
  void SetUp() override {
    FBase = test::OutputDir() + L"\\long";
    RemoveTree();
    FDir = FBase + Repeat(L"\\" + Repeat(L"f", 49), 6);
    ASSERT_GT(FDir.size(), 300u);
    ASSERT_TRUE(XlForceDirectories(FDir + L"\\"));
    FFile = FDir + L"\\data.bin";
  }
  void TearDown() override { RemoveTree(); }

  void RemoveTree() { DeleteDirTree(PrefixLongPath(FBase), true); }

  // Writes a file through the extended-length form, as the workers do.
  static void WriteFile(const std::wstring& path, const std::string& bytes) {
    TExtFileStream stream(PrefixLongPath(path), fmCreate);
    ASSERT_EQ(stream.Write(bytes.data(), static_cast<int32_t>(bytes.size())), static_cast<int32_t>(bytes.size()));
  }

  std::wstring FBase, FDir, FFile;
};

TEST_F(LongPathFiles, ExistenceAndAttributes) {
  WriteFile(FFile, "0123456789");
  EXPECT_TRUE(XlDirectoryExists(FDir, true));
  EXPECT_FALSE(XlFileExists(FDir, true));
  EXPECT_TRUE(XlFileExists(FFile, false));
  EXPECT_FALSE(XlDirectoryExists(FFile, false));
  EXPECT_FALSE(XlFileExists(FFile + L"x", true));
  EXPECT_FALSE(XlFileAttrTest(FFile));

  WIN32_FIND_DATAW fd{};
  ASSERT_TRUE(XlFindFileData(FFile, fd));
  EXPECT_STREQ(fd.cFileName, L"data.bin");
  EXPECT_EQ(fd.nFileSizeLow, 10u);
  EXPECT_FALSE(XlFindFileData(FDir, fd));

  EXPECT_EQ(XlFileGetAttr(FFile + L"x", true), -1);
  EXPECT_EQ(XlChangeFileAttr(FFile, FILE_ATTRIBUTE_HIDDEN, false, false), 0u);
  EXPECT_TRUE(XlFileGetAttr(FFile, true) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(XlChangeFileAttr(FFile, FILE_ATTRIBUTE_HIDDEN, true, false), 0u);
  EXPECT_FALSE(XlFileGetAttr(FFile, true) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(XlChangeFileAttr(FFile + L"x", FILE_ATTRIBUTE_HIDDEN, false, false), 2u);

  // The directory bit is not the caller's to set.
  EXPECT_EQ(XlFileSetAttr(FFile, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY, false), 0u);
  const int32_t attr = XlFileGetAttr(FFile, false);
  EXPECT_TRUE(attr & FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(attr & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_TRUE(XlFileExists(FFile, false));
}

TEST_F(LongPathFiles, TimesFromDosAndSearchRecords) {
  WriteFile(FFile, "x");
  // 2021-06-15 13:45:30 local: date in the high, time in the low 16 bits.
  const int32_t dos = ((2021 - 1980) << 25) | (6 << 21) | (15 << 16) | (13 << 11) | (45 << 5) | (30 / 2);
  ASSERT_EQ(XlSetFileDosTime(FFile, dos, true), 0u);
  const SYSTEMTIME st = test::SystemTimeOf(2021, 6, 15, 13, 45, 30);
  FILETIME local;
  SystemTimeToFileTime(&st, &local);
  TDateTime expected;
  ASSERT_TRUE(FileTimeToDateTime(local, expected));
  EXPECT_NEAR(XlFileAge(FFile, true), expected, 1.0 / 86400 / 10);
  EXPECT_EQ(XlFileAge(FDir, true), 0.0);
  EXPECT_EQ(XlFileAge(FFile + L"x", true), 0.0);

  // Another file takes over the first one's time and attributes.
  EXPECT_EQ(XlChangeFileAttr(FFile, FILE_ATTRIBUTE_HIDDEN, false, false), 0u);
  TXlSearchRec rec;
  ASSERT_EQ(XlFindFirst(FFile, faAnyFile, rec), 0u);
  const std::wstring copy = FDir + L"\\copy.bin";
  WriteFile(copy, "y");
  EXPECT_EQ(XlSetFileTimeAttr(copy, rec), 0);
  EXPECT_NEAR(XlFileAge(copy, true), expected, 1.0 / 86400 / 10);
  EXPECT_TRUE(XlFileGetAttr(copy, true) & FILE_ATTRIBUTE_HIDDEN);
  EXPECT_EQ(XlSetFileTimeAttr(copy + L"x", rec), 2);
  EXPECT_EQ(XlSetFileDosTime(copy + L"x", dos, true), 2u);
}

TEST_F(LongPathFiles, DeleteAndRename) {
  WriteFile(FFile, "old");
  const std::wstring other = FDir + L"\\other.bin";
  WriteFile(other, "other");

  // An existing target is never replaced.
  EXPECT_EQ(XlRenameFile(FFile, other), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(test::ReadBytes(PrefixLongPath(other)), "other");
  EXPECT_EQ(XlDeleteFile(other, false), 0u);
  EXPECT_FALSE(XlFileExists(other, false));
  EXPECT_EQ(XlRenameFile(FFile, other), 0u);
  EXPECT_FALSE(XlFileExists(FFile, false));
  EXPECT_EQ(test::ReadBytes(PrefixLongPath(other)), "old");

  // A read-only file goes only with ClearReadOnly.
  ASSERT_EQ(XlChangeFileAttr(other, FILE_ATTRIBUTE_READONLY, false, false), 0u);
  EXPECT_NE(XlDeleteFile(other, false), 0u);
  EXPECT_TRUE(XlFileExists(other, false));
  EXPECT_EQ(XlDeleteExistingFile(other, true), 0u);
  EXPECT_FALSE(XlFileExists(other, false));

  // A missing file: 2 when the attribute is to be cleared, 0 when it only
  // had to go if it existed.
  EXPECT_EQ(XlDeleteFile(other, true), 2u);
  EXPECT_EQ(XlDeleteFile(other, false), 2u);
  EXPECT_EQ(XlDeleteExistingFile(other, true), 0u);
}

// The move the workers commit a finished temporary file with: only
// MOVEFILE_REPLACE_EXISTING lets it take an existing file's place, and a
// refused move leaves both files as they were.
TEST_F(LongPathFiles, MoveWithFlags) {
  const std::wstring source = FDir + L"\\source.bin", target = FDir + L"\\target.bin";
  const struct {
    const wchar_t* Name;
    bool SourceExists, TargetExists;
    DWORD Flags, Result;
    std::string TargetAfter;
  } cases[] = {
      {L"to a new name", true, false, 0, 0, "new"},
      {L"over a file, refused", true, true, MOVEFILE_COPY_ALLOWED, ERROR_ALREADY_EXISTS, "old"},
      {L"over a file, replacing", true, true, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED, 0, "new"},
      {L"with write-through", true, true, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, 0, "new"},
      {L"missing source", false, true, MOVEFILE_REPLACE_EXISTING, ERROR_FILE_NOT_FOUND, "old"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    XlDeleteExistingFile(source, false);
    XlDeleteExistingFile(target, false);
    if (c.SourceExists) WriteFile(source, "new");
    if (c.TargetExists) WriteFile(target, "old");
    EXPECT_EQ(XlMoveFileEx(source, target, c.Flags), c.Result);
    EXPECT_EQ(test::ReadBytes(PrefixLongPath(target)), c.TargetAfter);
    EXPECT_EQ(XlFileExists(source, false), c.SourceExists && c.Result != 0);
  }
}

TEST_F(LongPathFiles, FoldersAndSearches) {
  WriteFile(FFile, "x");
  const std::wstring hidden = FDir + L"\\hidden.bin";
  WriteFile(hidden, "h");
  ASSERT_EQ(XlChangeFileAttr(hidden, FILE_ATTRIBUTE_HIDDEN, false, false), 0u);
  const std::wstring sub = FDir + L"\\sub";
  ASSERT_TRUE(XlForceDirectories(sub));
  EXPECT_TRUE(XlForceDirectories(sub));  // exists already

  const auto names = [&](DWORD attr) {
    std::set<std::wstring> found;
    TXlSearchRec rec;
    for (DWORD r = XlFindFirst(FDir + L"\\*", attr, rec); r == 0; r = FindNext(rec)) found.insert(rec.Name);
    return found;
  };
  EXPECT_EQ(names(faAnyFile), (std::set<std::wstring>{L".", L"..", L"data.bin", L"hidden.bin", L"sub"}));
  EXPECT_EQ(names(0), (std::set<std::wstring>{L"data.bin"}));
  EXPECT_EQ(names(FILE_ATTRIBUTE_HIDDEN), (std::set<std::wstring>{L"data.bin", L"hidden.bin"}));
  TXlSearchRec rec;
  EXPECT_EQ(XlFindFirst(FDir + L"\\*.none", faAnyFile, rec), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(XlFindFirst(FDir + L"\\sub", 0, rec), static_cast<DWORD>(ERROR_NO_MORE_FILES));
  EXPECT_EQ(rec.FindHandle, INVALID_HANDLE_VALUE);
  ASSERT_EQ(XlFindFirst(FFile, 0, rec), 0u);
  EXPECT_EQ(rec.Name, L"data.bin");
  EXPECT_EQ(rec.Size, 1);
  FindClose(rec);
  EXPECT_EQ(rec.FindHandle, INVALID_HANDLE_VALUE);

  // Folders go only when empty; a read-only one only with ClearReadOnly.
  WriteFile(sub + L"\\inner.bin", "i");
  EXPECT_EQ(XlRemoveEmptyDir(sub), static_cast<DWORD>(ERROR_DIR_NOT_EMPTY));
  XlRemoveDir(sub, true);
  EXPECT_TRUE(XlDirectoryExists(sub, false));
  ASSERT_EQ(XlDeleteFile(sub + L"\\inner.bin", false), 0u);
  ASSERT_EQ(XlChangeFileAttr(sub, FILE_ATTRIBUTE_READONLY, false, false), 0u);
  XlRemoveDir(sub, true);
  EXPECT_FALSE(XlDirectoryExists(sub, false));
  EXPECT_EQ(XlRemoveEmptyDir(sub), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

// Long relative paths with "/" and ".." reach the same file.
TEST_F(LongPathFiles, RelativeSlashesAndDots) {
  WriteFile(FFile, "rel");
  const CurrentDirGuard guard(FBase);
  std::wstring relative = FDir.substr(FBase.size() + 1) + L"\\sub\\..\\data.bin";
  for (auto& c : relative)
    if (c == L'\\') c = L'/';
  ASSERT_GE(relative.size(), LongPathThreshold);
  EXPECT_TRUE(XlFileExists(relative, false));
  EXPECT_EQ(PrefixLongPath(relative), L"\\\\?\\" + FFile);
  EXPECT_EQ(XlRenameFile(relative, L"./" + relative + L"/../moved.bin"), 0u);
  EXPECT_TRUE(XlFileExists(FDir + L"\\moved.bin", false));
}

}  // namespace
