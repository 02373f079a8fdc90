// The fuzzer's file system in memory, reached through the routing of the
// program's file calls: every case makes the same calls in a folder on the
// disk and in the memory folder and must get the same answers, results,
// error codes and bytes alike. What the disk cannot show (the budget, an
// escape, the handles left open) is checked on its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/FileUtils.h"
#include "tests/support/TestSupport.h"
#include "tools/fuzz/FileRouting.h"
#include "tools/fuzz/MemFileSystem.h"

namespace {

// Built once, so Memory() and every test name the same root. The path lies under the test output
// folder, and the suite routes it to the memory file system rather than the disk.
std::wstring MemoryRoot() {
  static const std::wstring root = test::OutputFile(L"memory-root");
  return root;
}

// This is 1,048,576 bytes. The budget test writes blocks of a quarter of it (262,144 bytes) until
// one fails.
constexpr uint64_t Budget = 1 << 20;

// A function-local static, built on the first call and shared by every test in the suite. Whatever
// one test leaves in memory still counts in Used() for the tests after it.
TMemFileSystem& Memory() {
  static TMemFileSystem files(MemoryRoot(), Budget);
  return files;
}

// Set by OnEscape, the callback handed to the routing. Tests only compare the pointer with nullptr
// and never read the text it points to.
const wchar_t* Escaped = nullptr;
void OnEscape(const wchar_t* Path) { Escaped = Path; }

class FuzzMemFileSystem : public testing::Test {
protected:
  // Runs once before the suite's first test, so every file call in these tests, disk or memory,
  // already goes through the routing.
  static void SetUpTestSuite() { FileRouting::RouteToMemory(Memory(), OnEscape); }
};

// What the calls answered, one line each.
class TTranscript {
public:
  // Root is one case's folder, and each name is joined below it. The same case can therefore run
  // unchanged against the disk folder and the memory folder.
  explicit TTranscript(std::wstring Root) : FRoot(std::move(Root)) {}
  std::wstring Path(const wchar_t* Name) const { return FRoot + L"\\" + Name; }
  // The error code is read only on failure. After a success it may hold a leftover value that the
  // disk and memory need not agree on.
  void Note(const std::string& What, BOOL Ok) {
    FText += What + (Ok ? " ok" : " error " + std::to_string(GetLastError())) + "\n";
  }
  void Text(const std::string& What) { FText += What + "\n"; }
  const std::string& Result() const { return FText; }

  // The last error is recorded even on success. CREATE_ALWAYS and OPEN_ALWAYS set
  // ERROR_ALREADY_EXISTS when they succeed on an existing file, and memory must match that. The
  // handle is returned even when invalid.
  HANDLE Open(const wchar_t* Name, DWORD Access, DWORD Share, DWORD Disposition, DWORD Flags = 0) {
    const HANDLE h = CreateFileW(Path(Name).c_str(), Access, Share, nullptr, Disposition, Flags, nullptr);
    const DWORD error = GetLastError();
    FText += "open " + std::to_string(h != INVALID_HANDLE_VALUE) + " " + std::to_string(error) + "\n";
    return h;
  }
  // done starts at 0, so a refused write logs "wrote 0" on both sides.
  void Write(HANDLE H, const std::string& Bytes) {
    DWORD done = 0;
    Note("write", WriteFile(H, Bytes.data(), static_cast<DWORD>(Bytes.size()), &done, nullptr));
    Text("wrote " + std::to_string(done));
  }
  // Only the first done bytes are logged. At the end of the file a read succeeds with nothing,
  // giving "got []".
  void Read(HANDLE H, DWORD Count) {
    std::string bytes(Count, '\0');
    DWORD done = 0;
    Note("read", ReadFile(H, bytes.data(), Count, &done, nullptr));
    Text("got [" + bytes.substr(0, done) + "]");
  }
  // p starts at 0, so a refused seek, such as one before the start of the file, logs "at 0" on
  // both sides.
  void Seek(HANDLE H, int64_t Distance, DWORD Method) {
    LARGE_INTEGER d, p{};
    d.QuadPart = Distance;
    Note("seek", SetFilePointerEx(H, d, &p, Method));
    Text("at " + std::to_string(p.QuadPart));
  }
  void Size(HANDLE H) {
    LARGE_INTEGER size{};
    Note("size", GetFileSizeEx(H, &size));
    Text("size " + std::to_string(size.QuadPart));
  }
  // An unsigned DWORD, so a missing name prints INVALID_FILE_ATTRIBUTES in decimal with its error;
  // a found one prints error 0.
  void Attributes(const wchar_t* Name) {
    const DWORD attr = GetFileAttributesW(Path(Name).c_str());
    const DWORD error = attr == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
    Text("attributes " + std::to_string(attr) + " " + std::to_string(error));
  }
  // Extended: FindFirstFileExW with the basic record, as the schedule's
  // scan searches.
  void List(const wchar_t* Pattern, bool Extended = false) {
    WIN32_FIND_DATAW fd;
    const HANDLE find = Extended ? FindFirstFileExW(Path(Pattern).c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                                    nullptr, FIND_FIRST_EX_LARGE_FETCH)
                                 : FindFirstFileW(Path(Pattern).c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) {
      Text("find error " + std::to_string(GetLastError()));
      return;
    }
    std::string names;
    // Entries are compared in the order they arrive, so memory must list them as the disk does.
    // That includes the "." and ".." entries that a search of a non-root folder returns. Names are
    // narrowed one character at a time, which keeps only ASCII names intact.
    do {
      for (const wchar_t* c = fd.cFileName; *c; ++c) names += static_cast<char>(*c);
      names += '/';
      // Only the low size word is logged; every file in the cases is a few bytes.
      names += std::to_string(fd.nFileSizeLow);
      names += (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "d " : " ";
    } while (FindNextFileW(find, &fd));
    // The code logged here is the one from the FindNextFileW that ended the loop, so both sides
    // must stop the search the same way.
    Text("found " + names + "end " + std::to_string(GetLastError()));
    FindClose(find);
  }

private:
  std::wstring FRoot;
  std::string FText;
};

// Calls runs once per side with a fresh transcript. It must therefore reach files only through the
// transcript's root.
struct TCase {
  const char* Name;
  std::function<void(TTranscript&)> Calls;
};

// Each case gets its own numbered folder, so names may repeat between cases. A handle that is
// dropped without CloseHandle belongs to an open the case expects to fail; one left open would
// show in OpenCount at the end.
const TCase Cases[] = {
    {"create, write, reopen and read at offsets",
     [](TTranscript& t) {
       HANDLE h = t.Open(L"a.txt", GENERIC_WRITE, 0, CREATE_NEW);
       t.Write(h, "hello world");
       CloseHandle(h);
       // CREATE_NEW on the file just written must fail, and its error is what both sides compare.
       t.Open(L"a.txt", GENERIC_WRITE, 0, CREATE_NEW);
       h = t.Open(L"a.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
       t.Size(h);
       // Traced on "hello world" (11 bytes): the seek lands at 6 and reads "world". The next read
       // gets nothing. Seeking to -5 from the end lands at 6 again, the 2-byte read gives "wo" and
       // leaves the position at 8. The -100 seek then falls before the start.
       t.Seek(h, 6, FILE_BEGIN);
       t.Read(h, 100);
       t.Read(h, 100);
       t.Seek(h, -5, FILE_END);
       t.Read(h, 2);
       t.Seek(h, -100, FILE_CURRENT);
       // The handle was opened for reading only, so the write must be refused.
       t.Write(h, "no");
       CloseHandle(h);
     }},
    {"writes past the end, truncation and CREATE_ALWAYS",
     [](TTranscript& t) {
       HANDLE h = t.Open(L"b.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
       // Writing "xy" at 4 in an empty file makes 6 bytes whose first four read back as zeros. The
       // transcript keeps those zero bytes and compares them. SetEndOfFile at 3 then cuts the file
       // to 3 bytes.
       t.Seek(h, 4, FILE_BEGIN);
       t.Write(h, "xy");
       t.Seek(h, 0, FILE_BEGIN);
       t.Read(h, 10);
       t.Seek(h, 3, FILE_BEGIN);
       t.Note("truncate", SetEndOfFile(h));
       t.Size(h);
       t.Note("flush", FlushFileBuffers(h));
       CloseHandle(h);
       // CREATE_ALWAYS on the existing file empties it to size 0. OPEN_ALWAYS then finds it, and
       // TRUNCATE_EXISTING is tried on a name that does not exist.
       h = t.Open(L"b.bin", GENERIC_WRITE, 0, CREATE_ALWAYS);
       t.Size(h);
       CloseHandle(h);
       h = t.Open(L"b.bin", GENERIC_WRITE, 0, OPEN_ALWAYS);
       CloseHandle(h);
       t.Open(L"none.bin", GENERIC_READ, 0, TRUNCATE_EXISTING);
     }},
    {"sharing between handles",
     [](TTranscript& t) {
       const HANDLE reader = t.Open(L"s.txt", GENERIC_READ, FILE_SHARE_READ, CREATE_NEW);
       // The reader shares only reading, so a writer must be refused. A second reader is admitted.
       // Neither handle shares deletion, so the delete and the move are expected to fail.
       t.Open(L"s.txt", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING);
       const HANDLE second = t.Open(L"s.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
       t.Note("delete while open", DeleteFileW(t.Path(L"s.txt").c_str()));
       t.Note("move while open", MoveFileExW(t.Path(L"s.txt").c_str(), t.Path(L"t.txt").c_str(), 0));
       CloseHandle(second);
       CloseHandle(reader);
       // With both handles closed, handles that each share reading and writing let a writer open
       // beside a reader.
       const HANDLE shared = t.Open(L"s.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
       CloseHandle(t.Open(L"s.txt", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING));
       CloseHandle(shared);
       t.Note("delete", DeleteFileW(t.Path(L"s.txt").c_str()));
       t.Attributes(L"s.txt");
     }},
    {"folders: make, list, remove",
     [](TTranscript& t) {
       t.Note("make", CreateDirectoryW(t.Path(L"d").c_str(), nullptr));
       t.Note("make again", CreateDirectoryW(t.Path(L"d").c_str(), nullptr));
       t.Note("make below a missing one", CreateDirectoryW(t.Path(L"x\\y").c_str(), nullptr));
       // Mixed-case names test case-insensitive matching: "*.txt", "t?o.txt" and "two.txt" must
       // all find Two.TXT, and the listing reports the name as it was created.
       CloseHandle(t.Open(L"d\\one.gz", GENERIC_WRITE, 0, CREATE_NEW));
       HANDLE h = t.Open(L"d\\Two.TXT", GENERIC_WRITE, 0, CREATE_NEW);
       t.Write(h, "12345");
       CloseHandle(h);
       t.Note("sub", CreateDirectoryW(t.Path(L"d\\sub").c_str(), nullptr));
       for (const wchar_t* pattern :
            {L"d\\*", L"d\\*.txt", L"d\\*.*", L"d\\t?o.txt", L"d\\none*", L"nowhere\\*", L"d\\two.txt"}) {
         t.List(pattern);
         t.List(pattern, true);
       }
       // The trailing backslash is accepted after a folder but asked of a file here. Both missing
       // names, one in an existing folder and one in a missing folder, are logged with their own
       // error codes.
       for (const wchar_t* name : {L"d", L"d\\", L"d\\two.txt\\", L"d\\none", L"nowhere\\none"}) t.Attributes(name);
       // Opening a folder needs FILE_FLAG_BACKUP_SEMANTICS. The open without it is expected to
       // fail, and the one with it to succeed.
       t.Open(L"d", GENERIC_READ, 0, OPEN_EXISTING);
       CloseHandle(t.Open(L"d", FILE_WRITE_ATTRIBUTES, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS));
       // The folder still holds files, and the second call names a file. Only the empty sub folder
       // goes, and removing it again finds nothing.
       t.Note("remove full", RemoveDirectoryW(t.Path(L"d").c_str()));
       t.Note("remove a file", RemoveDirectoryW(t.Path(L"d\\one.gz").c_str()));
       t.Note("remove sub", RemoveDirectoryW(t.Path(L"d\\sub").c_str()));
       t.Note("remove missing", RemoveDirectoryW(t.Path(L"d\\sub").c_str()));
     }},
    {"attributes and times",
     [](TTranscript& t) {
       CloseHandle(t.Open(L"r.txt", GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN));
       t.Attributes(L"r.txt");
       // The transcript records how CREATE_ALWAYS treats an existing hidden file when it is opened
       // without the hidden flag.
       CloseHandle(t.Open(L"r.txt", GENERIC_WRITE, 0, CREATE_ALWAYS));
       t.Note("set", SetFileAttributesW(t.Path(L"r.txt").c_str(), FILE_ATTRIBUTE_READONLY));
       t.Attributes(L"r.txt");
       // The file is read-only at this point, and the case continues on the same file afterwards.
       t.Note("delete read-only", DeleteFileW(t.Path(L"r.txt").c_str()));
       HANDLE h = t.Open(L"r.txt", FILE_WRITE_ATTRIBUTES, 0, OPEN_EXISTING);
       const FILETIME when{0x12345670, 0x01D00000};
       t.Note("times", SetFileTime(h, &when, nullptr, &when));
       CloseHandle(h);
       // Times and attributes through the handle: zeroes leave them alone.
       h = t.Open(L"b.txt", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
       FILE_BASIC_INFO basic{};
       basic.LastWriteTime.QuadPart = 0x01D0000012345670;
       basic.FileAttributes = FILE_ATTRIBUTE_HIDDEN;
       t.Note("set by handle", SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic));
       basic = FILE_BASIC_INFO{};
       t.Note("leave by handle", SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic));
       // This read comes after the all-zero set. It shows whether the earlier write time and
       // hidden attribute survived.
       t.Note("get by handle", GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic));
       t.Text("by handle " + std::to_string(basic.LastWriteTime.QuadPart) + " " + std::to_string(basic.FileAttributes));
       CloseHandle(h);
       WIN32_FILE_ATTRIBUTE_DATA data{};
       t.Note("get", GetFileAttributesExW(t.Path(L"r.txt").c_str(), GetFileExInfoStandard, &data));
       // Only the low word of the write time and the high word of the creation time are printed.
       // Both came from the same FILETIME.
       t.Text("write time " + std::to_string(data.ftLastWriteTime.dwLowDateTime) + " " +
              std::to_string(data.ftCreationTime.dwHighDateTime));
       t.Note("normal", SetFileAttributesW(t.Path(L"r.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
       t.Attributes(L"r.txt");
       t.Note("set missing", SetFileAttributesW(t.Path(L"none").c_str(), FILE_ATTRIBUTE_READONLY));
     }},
    {"moves and renames",
     [](TTranscript& t) {
       HANDLE h = t.Open(L"m1", GENERIC_WRITE, 0, CREATE_NEW);
       t.Write(h, "one");
       CloseHandle(h);
       CloseHandle(t.Open(L"m2", GENERIC_WRITE, 0, CREATE_NEW));
       // m2 already exists, so the move without a flag is refused. With MOVEFILE_REPLACE_EXISTING,
       // m1 goes and m2 then reads "one".
       t.Note("onto existing", MoveFileExW(t.Path(L"m1").c_str(), t.Path(L"m2").c_str(), 0));
       t.Note("replacing", MoveFileExW(t.Path(L"m1").c_str(), t.Path(L"m2").c_str(), MOVEFILE_REPLACE_EXISTING));
       t.Attributes(L"m1");
       h = t.Open(L"m2", GENERIC_READ, 0, OPEN_EXISTING);
       t.Read(h, 10);
       CloseHandle(h);
       t.Note("make", CreateDirectoryW(t.Path(L"f").c_str(), nullptr));
       t.Note("into folder", MoveFileW(t.Path(L"m2").c_str(), t.Path(L"f\\M3").c_str()));
       // Moving the folder carries M3 with it, so the listing of g shows it with size 3.
       t.Note("folder away", MoveFileW(t.Path(L"f").c_str(), t.Path(L"g").c_str()));
       t.List(L"g\\*");
       t.Note("missing", MoveFileW(t.Path(L"none").c_str(), t.Path(L"x").c_str()));
       // The source is given in lower case and is found regardless. The move is expected to fail
       // only because folder h is missing.
       t.Note("into missing folder", MoveFileW(t.Path(L"g\\m3").c_str(), t.Path(L"h\\x").c_str()));
     }},
    {"names the system refuses, and deleted on close",
     [](TTranscript& t) {
       // Wildcard, reserved and control characters, a trailing backslash, and a missing parent
       // folder: every one of these names is expected to fail, with the same error code on both
       // sides.
       t.Open(L"a?b", GENERIC_WRITE, 0, CREATE_NEW);
       t.Open(L"a<b", GENERIC_WRITE, 0, CREATE_NEW);
       t.Open(
           L"a\x01"
           L"b",
           GENERIC_WRITE, 0, CREATE_NEW);
       t.Open(L"file\\", GENERIC_WRITE, 0, CREATE_NEW);
       t.Note("folder", CreateDirectoryW(t.Path(L"a|b").c_str(), nullptr));
       t.Open(L"missing\\f", GENERIC_WRITE, 0, CREATE_NEW);
       // One character either side of 255, the usual limit for a single name, tried as a file and
       // as a folder.
       const std::wstring longest(255, L'n'), tooLong(256, L'n');
       CloseHandle(t.Open(longest.c_str(), GENERIC_WRITE, 0, CREATE_NEW));
       t.Open(tooLong.c_str(), GENERIC_WRITE, 0, CREATE_NEW);
       t.Note("long folder", CreateDirectoryW(t.Path(tooLong.c_str()).c_str(), nullptr));
       // With FILE_FLAG_DELETE_ON_CLOSE, the file is visible while the handle is open and gone
       // once it is closed.
       const HANDLE h = t.Open(L"temp.tmp", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
       t.Write(h, "scratch");
       t.Attributes(L"temp.tmp");
       CloseHandle(h);
       t.Attributes(L"temp.tmp");
     }},
};

// For each case, the disk side runs first and then memory, each in a fresh folder named by the
// case's number.
TEST_F(FuzzMemFileSystem, AnswersAsTheDiskDoes) {
  int n = 0;
  for (const TCase& c : Cases) {
    SCOPED_TRACE(c.Name);
    const std::wstring folder = std::to_wstring(n++);
    const std::wstring disk = test::OutputFile(L"disk-" + folder), memory = MemoryRoot() + L"\\" + folder;
    // Clears what an earlier run left on the disk, so CREATE_NEW and the listings start from an
    // empty folder.
    DeleteDirTree(disk, true);
    ASSERT_TRUE(CreateDirectoryW(disk.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(memory.c_str(), nullptr));
    TTranscript onDisk(disk), inMemory(memory);
    c.Calls(onDisk);
    c.Calls(inMemory);
    // The whole transcripts are compared as one string. SCOPED_TRACE names the failing case.
    EXPECT_EQ(inMemory.Result(), onDisk.Result());
  }
  // Every handle the cases opened in memory must have been closed.
  EXPECT_EQ(Memory().OpenCount(), 0u);
}

TEST_F(FuzzMemFileSystem, AWriteBeyondTheBudgetFailsAsOnAFullDisk) {
  const std::wstring name = MemoryRoot() + L"\\big";
  const HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const std::string block(Budget / 4, 'x');
  DWORD done = 0;
  int written = 0;
  while (WriteFile(h, block.data(), static_cast<DWORD>(block.size()), &done, nullptr)) ++written;
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
  // The refused write must write nothing, not part of the block, and Used must stay within the
  // budget. Three blocks, not four, are required because earlier tests keep files in memory.
  EXPECT_EQ(done, 0u);
  EXPECT_LE(Memory().Used(), Budget);
  EXPECT_GE(written, 3);
  CloseHandle(h);
  EXPECT_TRUE(DeleteFileW(name.c_str()));
}

// The fuzzer's look after an input and its cleanup: everything below a
// folder by its key, then gone, the bytes counted no more.
TEST_F(FuzzMemFileSystem, EverythingBelowAFolderIsListedAndRemoved) {
  const std::wstring folder = MemoryRoot() + L"\\Below";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW((folder + L"\\Sub").c_str(), nullptr));
  // Taken after the folders exist, so only the two 5-byte files change Used.
  const uint64_t before = Memory().Used();
  for (const wchar_t* name : {L"\\a.txt", L"\\Sub\\b.txt"}) {
    const HANDLE h =
        CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr);
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(h, "bytes", 5, &done, nullptr));
    CloseHandle(h);
  }
  const std::wstring key = TMemFileSystem::KeyOf(folder);
  // Keys are the paths in upper case.
  EXPECT_EQ(key, TMemFileSystem::KeyOf(MemoryRoot()) + L"\\BELOW");
  // KeysBelow lists files and subfolders in sorted order, without the folder itself.
  EXPECT_EQ(Memory().KeysBelow(folder),
            (std::vector<std::wstring>{key + L"\\A.TXT", key + L"\\SUB", key + L"\\SUB\\B.TXT"}));
  EXPECT_EQ(Memory().Used(), before + 10);
  // This also removes the read-only files. It leaves the folder itself as a plain, empty
  // directory, so RemoveDirectoryW then succeeds.
  Memory().RemoveBelow(folder);
  EXPECT_TRUE(Memory().KeysBelow(folder).empty());
  EXPECT_EQ(Memory().Used(), before);
  EXPECT_EQ(GetFileAttributesW(folder.c_str()), static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_TRUE(RemoveDirectoryW(folder.c_str()));
}

// As Windows does; Wine, running as root, lets the owner write anyway.
TEST_F(FuzzMemFileSystem, AReadOnlyFileRefusesWriting) {
  const std::wstring name = MemoryRoot() + L"\\read-only";
  CloseHandle(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr));
  // Every disposition that opens for writing must be refused with ERROR_ACCESS_DENIED. Opening for
  // reading still works.
  for (const DWORD disposition : {OPEN_EXISTING, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    EXPECT_EQ(CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
}

TEST_F(FuzzMemFileSystem, AChangeOutsideTheFolderIsAnEscapeOnlyWhileWatched) {
  // Lies in the test output folder outside the memory root, so these calls reach the disk.
  const std::wstring outside = test::OutputFile(L"outside.txt");
  const struct {
    const char* Name;
    std::function<void()> Change;
  } changes[] = {
      {"create",
       [&] { CloseHandle(CreateFileW(outside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr)); }},
      {"attributes", [&] { SetFileAttributesW(outside.c_str(), FILE_ATTRIBUTE_NORMAL); }},
      {"folder", [&] { CreateDirectoryW((outside + L".d").c_str(), nullptr); }},
      {"move", [&] { MoveFileExW(outside.c_str(), (outside + L".moved").c_str(), 0); }},
      {"delete", [&] { DeleteFileW((outside + L".moved").c_str()); }},
  };
  // Each change runs unwatched first, which does the work, and then watched. The watched folder,
  // move and delete calls then fail because the first run already made, moved or deleted the
  // target. Even so, the test expects an attempted change to count as an escape.
  for (const auto& c : changes) {
    SCOPED_TRACE(c.Name);
    Escaped = nullptr;
    FileRouting::Watch(false);
    c.Change();
    EXPECT_EQ(Escaped, nullptr);
    FileRouting::Watch(true);
    c.Change();
    FileRouting::Watch(false);
    EXPECT_NE(Escaped, nullptr);
  }
  // Reading the disk, a device and anything in memory are no escape.
  Escaped = nullptr;
  FileRouting::Watch(true);
  // Reading a disk file, opening the nul device below the memory root, and creating a file in
  // memory must not be reported.
  CloseHandle(CreateFileW(outside.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  CloseHandle(CreateFileW((MemoryRoot() + L"\\nul").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  CloseHandle(CreateFileW((MemoryRoot() + L"\\in.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  FileRouting::Watch(false);
  EXPECT_EQ(Escaped, nullptr);
}

}  // namespace
