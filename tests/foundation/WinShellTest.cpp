/*
 * Tests the shell helpers: standard and Program Files folder lookups, shortcut files written and
 * read back, and copy, move and delete through the shell's file operations. The folder tests
 * compare each helper with the known-folder and CSIDL lookups and with the environment variables
 * that the Program Files kinds read first. The file tests work in fresh folders under the test
 * output folder, built by FreshDir and Tree, and check the disk afterwards. RecordingFileOperation
 * takes the place of the shell's IFileOperation through the factory hook. The tests can then check
 * the exact sequence of calls, injected failures and the aborted flag without touching files, and
 * show that a failing stub falls back to the older interface.
 */
#include "foundation/WinShell.h"

#include <gtest/gtest.h>

#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "platform/Handles.h"
#include "tests/support/TestSupport.h"

namespace {

using namespace WinShellDetail;

// Any readable attributes count, so files and folders both exist.
bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A failed ASSERT here returns only from this helper, not from the calling test.
void WriteFile(const std::wstring& path, const std::string& bytes) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE) << testing::PrintToString(path);
  DWORD written = 0;
  ::WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  ASSERT_EQ(written, bytes.size());
}

// Reads at most 256 bytes, which is enough for the small test files and a link's header. A missing
// file gives the marker <missing>, which no test content equals.
std::string ReadAll(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return "<missing>";
  char buf[256];
  DWORD read = 0;
  ::ReadFile(h, buf, sizeof buf, &read, nullptr);
  CloseHandle(h);
  return std::string(buf, read);
}

// A fresh folder of this test program's scratch folder.
std::wstring FreshDir(const std::wstring& name) {
  const std::wstring dir = test::OutputDir() + L"\\" + name;
  std::wstring from = dir;
  // SHFileOperationW takes a list of paths ended by an extra null, so a second null is added after
  // the string's own terminator.
  from.push_back(L'\0');
  SHFILEOPSTRUCTW op{};
  op.wFunc = FO_DELETE;
  op.pFrom = from.c_str();
  // The old folder of a previous run is deleted without confirmation, progress or error UI, so
  // every test starts from an empty folder.
  op.fFlags = FOF_SILENT | FOF_NOCONFIRMATION | FOF_NOERRORUI;
  if (Exists(dir)) SHFileOperationW(&op);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

// Initializes COM in a single-threaded apartment for each test and fails the test when that did
// not work; the shortcut tests create shell link objects through it.
class ComTest : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(FCom.Initialized()); }

private:
  TComInit FCom{COINIT_APARTMENTTHREADED};
};

// ---------------------------------------------------------------- folders

TEST(WinShell, StandardFolders) {
  const std::wstring profile = GetUserProfileFolder();
  EXPECT_TRUE(SameFileName(profile, L"C:\\users\\root")) << testing::PrintToString(profile);
  struct Case {
    std::wstring folder;
    const GUID& id;
    int csidl;
  };
  const Case cases[] = {
      {profile, FOLDERID_Profile, CSIDL_PROFILE},
      {GetDocumentsFolder(), FOLDERID_Documents, CSIDL_PERSONAL},
      {GetAppDataFolder(), FOLDERID_RoamingAppData, CSIDL_APPDATA},
      {GetDesktopFolder(), FOLDERID_Desktop, CSIDL_DESKTOP},
  };
  // Each folder must lie under the profile, have no trailing backslash, and agree with both the
  // known-folder lookup and the CSIDL lookup.
  for (const auto& c : cases) {
    EXPECT_TRUE(IsSubPath(profile, c.folder)) << testing::PrintToString(c.folder);
    EXPECT_NE(c.folder.back(), L'\\');
    EXPECT_EQ(c.folder, GetKnownFolder(c.id));
    EXPECT_TRUE(SameFileName(c.folder, GetSpecialFolder(c.csidl))) << "CSIDL " << c.csidl;
  }
  EXPECT_TRUE(SameFileName(GetAppDataFolder(), profile + L"\\AppData\\Roaming"));
  // An arbitrary GUID that names no folder gives an empty string, and so does the CSIDL 0x7777.
  const GUID unknown = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
  EXPECT_EQ(GetKnownFolder(unknown), L"");
  EXPECT_EQ(GetSpecialFolder(0x7777), L"");
}

// The maintenance tools ask for their three folders by CSIDL 26, 5 and 38
// alone, also where the known folders exist.
TEST(WinShell, TheCsidlOnlyVariantAsksForItsThreeFoldersByCsidl) {
  const struct {
    const char* Name;
    std::wstring (*Folder)();
    int Csidl;
  } cases[] = {
      {"application data", GetAppDataFolder, 26},
      {"Documents", GetDocumentsFolder, 5},
      {"Program Files", [] { return GetProgramFilesFolder(0); }, 38},
  };
  // SetStandardFolderOptions returns the options in place before the call. They are put back at
  // the end so that later tests see the normal lookup.
  const TStandardFolderOptions before = SetStandardFolderOptions({.CsidlOnly = true});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::wstring folder = c.Folder();
    EXPECT_FALSE(folder.empty());
    // With CsidlOnly set, the folder must equal the CSIDL answer string for string, not just name
    // the same file.
    EXPECT_EQ(folder, GetSpecialFolder(c.Csidl));
  }
  SetStandardFolderOptions(before);
}

TEST(WinShell, ProgramFilesFolders) {
  const std::wstring programFiles = GetProgramFilesFolder(0);
  ASSERT_FALSE(programFiles.empty());
  // Kind 0 is the default, and the kinds 9 and -1, which no case below uses, give the same folder.
  EXPECT_EQ(GetProgramFilesFolder(9), programFiles);
  EXPECT_EQ(GetProgramFilesFolder(-1), programFiles);
  EXPECT_EQ(GetProgramFilesFolder(1), GetKnownFolder(FOLDERID_ProgramFilesCommon));
  // Kind 2 reads ProgramFiles(x86), which the test prefix sets.
  EXPECT_EQ(GetProgramFilesFolder(2), test::Env(L"ProgramFiles(x86)"));
  EXPECT_FALSE(GetProgramFilesFolder(2).empty());

  // Without the variables (as on 32-bit Windows) the known folders answer.
  struct Case {
    int kind;
    const wchar_t* variable;
    const GUID& id;
  };
  const Case cases[] = {{2, L"ProgramFiles(x86)", FOLDERID_ProgramFilesX86},
                        {3, L"CommonProgramFiles(x86)", FOLDERID_ProgramFilesCommonX86},
                        {4, L"ProgramW6432", FOLDERID_ProgramFiles},
                        {5, L"CommonProgramW6432", FOLDERID_ProgramFilesCommon}};
  // Each kind returns its variable's value first; once the variable is deleted, it returns the
  // known folder. The old value, or its absence, is restored afterwards.
  for (const auto& c : cases) {
    const std::wstring saved = test::Env(c.variable);
    SetEnvironmentVariableW(c.variable, L"X:\\from the variable");
    EXPECT_EQ(GetProgramFilesFolder(c.kind), L"X:\\from the variable");
    SetEnvironmentVariableW(c.variable, nullptr);
    EXPECT_EQ(GetProgramFilesFolder(c.kind), GetKnownFolder(c.id)) << "kind " << c.kind;
    EXPECT_FALSE(GetProgramFilesFolder(c.kind).empty()) << "kind " << c.kind;
    SetEnvironmentVariableW(c.variable, saved.empty() ? nullptr : saved.c_str());
  }
}

// ---------------------------------------------------------------- shortcuts

using Shortcuts = ComTest;

TEST_F(Shortcuts, RoundTrip) {
  const std::wstring dir = FreshDir(L"links");
  const std::wstring target = dir + L"\\Program.exe";
  WriteFile(target, "MZ");
  struct Case {
    std::wstring args, workDir, description;
    bool runAsAdmin;
  };
  // The cases cover quoted arguments with spaces, all fields empty, a non-ASCII description
  // together with the admin flag, and 600 extra characters of arguments.
  const Case cases[] = {
      {L"/force \"C:\\My Tasks\\daily.buj\"", dir, L"Daily backup of the mail", false},
      {L"", L"", L"", false},
      {L"/sched:Weekly", L"C:\\", L"Wöchentliche Sicherung", true},
      // Long launcher command lines must come back whole.
      {L"/group:" + std::wstring(600, L'x'), dir, L"long", false},
  };
  for (const auto& c : cases) {
    const std::wstring link = dir + L"\\Backup.lnk";
    ASSERT_EQ(CreateShortcut(link, target, c.args, c.workDir, c.description, c.runAsAdmin), S_OK);
    std::wstring t, a, w, d;
    // The flag starts out opposite to the expected value, so ReadShortcutEx has to write it.
    bool runAsAdmin = !c.runAsAdmin;
    EXPECT_EQ(ReadShortcutEx(link, t, a, w, d, runAsAdmin), S_OK);
    EXPECT_TRUE(SameFileName(t, target)) << testing::PrintToString(t);
    EXPECT_EQ(a, c.args);
    EXPECT_EQ(w, c.workDir);
    EXPECT_EQ(d, c.description);
    // The flag as the link file holds it (LinkFlags at offset 20). Wine's
    // IShellLinkDataList::SetFlags accepts it and writes nothing, so only
    // Windows writes a link that asks for elevation.
    const std::string header = ReadAll(link);
    ASSERT_GE(header.size(), 24u);
    EXPECT_EQ(runAsAdmin, (static_cast<unsigned char>(header[21]) & 0x20) != 0);
    if (!IsWine()) {
      EXPECT_EQ(runAsAdmin, c.runAsAdmin) << testing::PrintToString(c.args);
    }
    // ReadShortcut, which has no flag output, must read the same arguments as ReadShortcutEx.
    EXPECT_TRUE(ReadShortcut(link, t, a, w, d));
    EXPECT_EQ(a, c.args);
  }
  // Each save replaced the one before; no temporary file was left behind.
  WIN32_FIND_DATAW found;
  // The folder must hold exactly Program.exe and Backup.lnk after all four saves.
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  std::vector<std::wstring> names;
  do {
    if (IsNotDotDir(found.cFileName)) names.push_back(found.cFileName);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  EXPECT_EQ(names.size(), 2u) << testing::PrintToString(names);
}

TEST_F(Shortcuts, IconLocationIsWritten) {
  const std::wstring dir = FreshDir(L"icon");
  const std::wstring link = dir + L"\\Icon.lnk";
  // The icon is a different program from the target, with index 3, so a mix-up between target and
  // icon would show.
  ASSERT_EQ(CreateShortcutEx(link, L"C:\\windows\\notepad.exe", L"C:\\windows\\explorer.exe", L"", L"", L"", 3, false),
            S_OK);
  // The link is read back through the shell's own IShellLinkW rather than ReadShortcut, so the
  // check does not rest on the code under test.
  TComPtr<IShellLinkW> shellLink;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&shellLink)), S_OK);
  TComPtr<IPersistFile> file;
  ASSERT_EQ(shellLink.As(file), S_OK);
  ASSERT_EQ(file->Load(link.c_str(), STGM_READ), S_OK);
  wchar_t icon[MAX_PATH] = {};
  int index = -1;
  EXPECT_EQ(shellLink->GetIconLocation(icon, MAX_PATH, &index), S_OK);
  EXPECT_TRUE(SameFileName(icon, L"C:\\windows\\explorer.exe")) << testing::PrintToString(std::wstring(icon));
  EXPECT_EQ(index, 3);
}

TEST_F(Shortcuts, MissingOrUnreadableLinksAreFailures) {
  const std::wstring dir = FreshDir(L"badlinks");
  // The outputs start with old values so the test sees a failed read empty them and clear the
  // admin flag.
  std::wstring t = L"old", a = L"old", w = L"old", d = L"old";
  bool runAsAdmin = true;
  // A missing file returns 2, the system code ERROR_FILE_NOT_FOUND, rather than a negative
  // HRESULT.
  EXPECT_EQ(ReadShortcutEx(dir + L"\\missing.lnk", t, a, w, d, runAsAdmin), 2);
  EXPECT_EQ(t + a + w + d, L"");
  EXPECT_FALSE(runAsAdmin);
  EXPECT_FALSE(ReadShortcut(dir + L"\\missing.lnk", t, a, w, d));

  struct Case {
    std::wstring name;
    std::string bytes;
  };
  const Case cases[] = {
      {L"empty", ""},
      {L"text", "this is no shortcut at all, just some text\r\n"},
      // The header size and class of a shell link, then nothing that fits.
      {L"truncated", std::string("\x4c\0\0\0\x01\x14\x02\0\0\0\0\0\xc0\0\0\0\0\0\0\x46\xff\xff", 22)},
  };
  // Each malformed file must give a negative result and an empty target, and ReadShortcut must
  // return false.
  for (const auto& c : cases) {
    const std::wstring link = dir + L"\\" + c.name + L".lnk";
    WriteFile(link, c.bytes);
    t = L"old";
    EXPECT_LT(ReadShortcutEx(link, t, a, w, d, runAsAdmin), 0) << testing::PrintToString(c.name);
    EXPECT_EQ(t, L"") << testing::PrintToString(c.name);
    EXPECT_FALSE(ReadShortcut(link, t, a, w, d)) << testing::PrintToString(c.name);
  }
}

// ---------------------------------------------------------------- file operations

// root\src\a.txt and root\src\sub\b.txt
struct Tree {
  std::wstring root, src;
  // Each file holds one byte that names it, so ReadAll shows which file arrived where.
  explicit Tree(const std::wstring& name) : root(FreshDir(name)), src(root + L"\\src") {
    CreateDirectoryW(src.c_str(), nullptr);
    CreateDirectoryW((src + L"\\sub").c_str(), nullptr);
    WriteFile(src + L"\\a.txt", "a");
    WriteFile(src + L"\\sub\\b.txt", "b");
  }
};

TEST(FileOperations, CopyAndMove) {
  const Tree t(L"copymove");
  // Copying a file leaves its source in place.
  EXPECT_EQ(FileOpCopy(nullptr, t.src + L"\\a.txt", t.root + L"\\copy.txt", true), S_OK);
  EXPECT_EQ(ReadAll(t.root + L"\\copy.txt"), "a");
  EXPECT_EQ(ReadAll(t.src + L"\\a.txt"), "a");
  // Copying a folder to a new name copies its whole tree, including sub.
  EXPECT_EQ(FileOpCopy(nullptr, t.src, t.root + L"\\tree", true), S_OK);
  EXPECT_EQ(ReadAll(t.root + L"\\tree\\sub\\b.txt"), "b");
  EXPECT_EQ(FileOpMove(nullptr, t.root + L"\\tree", t.root + L"\\moved", true), S_OK);
  EXPECT_EQ(ReadAll(t.root + L"\\moved\\sub\\b.txt"), "b");
  EXPECT_FALSE(Exists(t.root + L"\\tree"));
  EXPECT_EQ(ShFileCopy(nullptr, t.src, t.root + L"\\shcopy", L"", true), 0);
  EXPECT_EQ(ReadAll(t.root + L"\\shcopy\\a.txt"), "a");
  EXPECT_EQ(ShFileMove(nullptr, t.root + L"\\shcopy", t.root + L"\\shmoved", L"Moving", true), 0);
  EXPECT_EQ(ReadAll(t.root + L"\\shmoved\\sub\\b.txt"), "b");
  EXPECT_FALSE(Exists(t.root + L"\\shcopy"));

  // A missing source gives a negative HRESULT from FileOpCopy and a nonzero result from
  // ShFileCopy, and nothing is created.
  EXPECT_LT(FileOpCopy(nullptr, t.root + L"\\missing.txt", t.root + L"\\x.txt", true), 0);
  EXPECT_NE(ShFileCopy(nullptr, t.root + L"\\missing.txt", t.root + L"\\x.txt", L"", true), 0);
  EXPECT_FALSE(Exists(t.root + L"\\x.txt"));
}

// A folder moved or copied onto an existing folder of its new name merges
// into it, as the shell's file operation does; it never lands inside it.
TEST(FileOperations, AFolderMergesIntoItsExistingNamesake) {
  const Tree t(L"merge");
  const std::wstring target = t.root + L"\\target";
  CreateDirectoryW(target.c_str(), nullptr);
  WriteFile(target + L"\\kept.txt", "k");
  // src is copied onto the existing target, and its files join kept.txt there.
  EXPECT_EQ(FileOpCopy(nullptr, t.src, target, true), S_OK);
  EXPECT_EQ(ReadAll(target + L"\\sub\\b.txt"), "b");
  EXPECT_EQ(ReadAll(t.src + L"\\a.txt"), "a");
  const std::wstring moved = t.root + L"\\moved";
  CreateDirectoryW(moved.c_str(), nullptr);
  // target is moved onto the existing moved folder: the contents merge, no nested target appears,
  // and target itself is gone.
  EXPECT_EQ(FileOpMove(nullptr, target, moved, true), S_OK);
  EXPECT_EQ(ReadAll(moved + L"\\a.txt"), "a");
  EXPECT_EQ(ReadAll(moved + L"\\kept.txt"), "k");
  EXPECT_EQ(ReadAll(moved + L"\\sub\\b.txt"), "b");
  EXPECT_FALSE(Exists(moved + L"\\target"));
  EXPECT_FALSE(Exists(target));
  // An empty folder moves as well.
  const std::wstring empty = t.root + L"\\empty";
  CreateDirectoryW(empty.c_str(), nullptr);
  EXPECT_EQ(FileOpMove(nullptr, empty, moved, true), S_OK);
  EXPECT_FALSE(Exists(empty));
}

// The shell reported success for "dir\" and left the folder where it was.
TEST(FileOperations, DeletesReallyDelete) {
  const Tree t(L"delete");
  // When this variable is empty, the recycle bin is not checked.
  const std::wstring trash = test::Env(L"CORVANE_WINE_ROOT");
  // The tick count makes each run's folder names unique, so trash entries left by earlier runs
  // cannot match.
  const std::wstring stamp = std::to_wstring(GetTickCount64());
  struct Case {
    const wchar_t* how;
    bool toRecycleBin;
  };
  // The cases cover both helpers, with and without the recycle bin, and the folder path with a
  // trailing backslash.
  const Case cases[] = {{L"FileOpDelete", false}, {L"FileOpDelete", true}, {L"FileOpDelete\\", false},
                        {L"ShFileDelete", false}, {L"ShFileDelete", true}, {L"ShFileDelete\\", false},
                        {L"ShFileDelete\\", true}};
  int i = 0;
  for (const auto& c : cases) {
    const std::wstring name = L"del-" + stamp + L"-" + std::to_wstring(++i);
    const std::wstring dir = t.root + L"\\" + name;
    CreateDirectoryW(dir.c_str(), nullptr);
    WriteFile(dir + L"\\f.txt", "f");
    const std::wstring how = c.how;
    const bool delimiter = how.back() == L'\\';
    const std::wstring arg = delimiter ? dir + L"\\" : dir;
    if (how.rfind(L"FileOp", 0) == 0) {
      EXPECT_EQ(FileOpDelete(nullptr, arg, c.toRecycleBin, true), S_OK) << testing::PrintToString(how);
    } else {
      EXPECT_EQ(ShFileDelete(nullptr, arg, L"", c.toRecycleBin, true), 0) << testing::PrintToString(how);
    }
    EXPECT_FALSE(Exists(dir)) << testing::PrintToString(how) << " recycle " << c.toRecycleBin;
    // The recycle bin of the test run is the XDG trash in the build tree.
    if (!trash.empty()) {
      // The file must turn up in the trash only when the recycle bin was asked for.
      EXPECT_EQ(Exists(test::WinePath(trash + L"/xdg/data/Trash/files/" + name + L"/f.txt")), c.toRecycleBin)
          << testing::PrintToString(how);
    }
  }
}

// Presses "No" in the shell's confirmation dialog when it comes up on the
// given thread, and saves a picture of it.
class ConfirmationRefuser {
public:
  explicit ConfirmationRefuser(DWORD uiThread)
      : FThread([this, uiThread] {
          // The thread polls the UI thread's windows every 50 ms for up to 400 rounds, about 20
          // seconds, and stops early once the destructor sets FStop.
          for (int i = 0; i < 400 && !FStop; ++i) {
            HWND dlg = nullptr;
            EnumThreadWindows(
                uiThread,
                [](HWND w, LPARAM p) -> BOOL {
                  wchar_t cls[16] = {};
                  GetClassNameW(w, cls, 16);
                  // #32770 is the system's dialog box class, and only a visible one counts.
                  // Returning FALSE ends the enumeration at the first match.
                  if (!IsWindowVisible(w) || std::wstring(cls) != L"#32770") return TRUE;
                  *reinterpret_cast<HWND*>(p) = w;
                  return FALSE;
                },
                reinterpret_cast<LPARAM>(&dlg));
            if (dlg) {
              // The pause gives the dialog time to draw before the picture is taken.
              Sleep(300);
              test::SaveScreenshot(L"shell-delete-confirmation");
              // The answer is posted rather than sent, so this thread does not wait on the UI
              // thread.
              PostMessageW(dlg, WM_COMMAND, IDNO, 0);
              FPressed = true;
              return;
            }
            Sleep(50);
          }
        }) {}
  ~ConfirmationRefuser() {
    // FStop ends the polling early, and the join makes sure the thread is finished before its
    // members go away.
    FStop = true;
    FThread.join();
  }
  bool Pressed() const { return FPressed; }

private:
  // These are declared before FThread, so they already exist when the thread starts in the
  // constructor.
  std::atomic<bool> FStop{false}, FPressed{false};
  std::thread FThread;
};

TEST(FileOperations, RefusingTheConfirmationIsAFailure) {
  const Tree t(L"refuse");
  HRESULT hr;
  bool pressed;
  {
    ConfirmationRefuser refuser(GetCurrentThreadId());
    // The last argument false asks for the confirmation, which comes up on this thread, where the
    // refuser is watching.
    hr = FileOpDelete(nullptr, t.src, true, false);
    pressed = refuser.Pressed();
  }
  ASSERT_TRUE(pressed) << "no confirmation dialog came up";
  // Refusing gives ERROR_CANCELLED as an HRESULT and leaves the whole tree in place.
  EXPECT_EQ(hr, HRESULT_FROM_WIN32(ERROR_CANCELLED));
  EXPECT_TRUE(Exists(t.src + L"\\sub\\b.txt"));
}

// A stand-in for the shell's IFileOperation that records what it is asked.
// COM interfaces have no virtual destructor; the stand-in lives on the stack.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class RecordingFileOperation : public IFileOperation {
public:
  // The object the factory hands out. Each test sets it before installing a factory and clears it
  // afterwards.
  static inline RecordingFileOperation* Current = nullptr;
  // Hands out Current while it is in place.
  class TFactory : public WinShellDetail::IFileOperationFactory {
  public:
    // The factory installs itself on construction and puts the previous factory back on
    // destruction, so the replacement lasts only for the enclosing block.
    TFactory() : FPrevious(SetFileOperationFactory(this)) {}
    ~TFactory() override { SetFileOperationFactory(FPrevious); }
    TFactory(const TFactory&) = delete;
    TFactory& operator=(const TFactory&) = delete;
    HRESULT Create(IFileOperation** op) override {
      // Without a Current the creation fails with E_FAIL.
      if (!Current) return E_FAIL;
      *op = TComPtr<IFileOperation>::Borrow(Current).Detach();
      return S_OK;
    }

  private:
    IFileOperationFactory* FPrevious;
  };

  std::wstring Folder;  // the folder the test works in
  HWND ExpectedOwner = nullptr;
  std::wstring FailAt;  // the call that fails with FailWith
  HRESULT FailWith = E_FAIL;
  BOOL Aborted = FALSE;
  std::vector<std::wstring> Calls;
  // Starts at 1 for the owner on the stack. Release never deletes, since the object is not on the
  // heap.
  ULONG Refs = 1;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (riid == IID_IUnknown || riid == __uuidof(IFileOperation)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++Refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --Refs; }

  HRESULT STDMETHODCALLTYPE Advise(IFileOperationProgressSink*, DWORD*) override { return Call(L"Advise"); }
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return Call(L"Unadvise"); }
  HRESULT STDMETHODCALLTYPE SetOperationFlags(DWORD flags) override {
    wchar_t text[32];
    // %#x prints the flags in hex with a 0x prefix, which matches expected lines such as flags
    // 0x2080.
    swprintf(text, 32, L"flags %#x", static_cast<unsigned>(flags));
    return Call(text);
  }
  HRESULT STDMETHODCALLTYPE SetProgressMessage(LPCWSTR) override { return Call(L"SetProgressMessage"); }
  HRESULT STDMETHODCALLTYPE SetProgressDialog(IOperationsProgressDialog*) override {
    return Call(L"SetProgressDialog");
  }
  HRESULT STDMETHODCALLTYPE SetProperties(IPropertyChangeArray*) override { return Call(L"SetProperties"); }
  HRESULT STDMETHODCALLTYPE SetOwnerWindow(HWND owner) override {
    // A wrong owner is recorded in the call list instead of failing the call.
    return Call(owner == ExpectedOwner ? L"owner" : L"wrong owner");
  }
  HRESULT STDMETHODCALLTYPE ApplyPropertiesToItem(IShellItem*) override { return Call(L"ApplyPropertiesToItem"); }
  HRESULT STDMETHODCALLTYPE ApplyPropertiesToItems(IUnknown*) override { return Call(L"ApplyPropertiesToItems"); }
  HRESULT STDMETHODCALLTYPE RenameItem(IShellItem*, LPCWSTR, IFileOperationProgressSink*) override {
    return Call(L"RenameItem");
  }
  HRESULT STDMETHODCALLTYPE RenameItems(IUnknown*, LPCWSTR) override { return Call(L"RenameItems"); }
  HRESULT STDMETHODCALLTYPE MoveItem(IShellItem* item, IShellItem* folder, LPCWSTR name,
                                     IFileOperationProgressSink* sink) override {
    return Call(L"move " + Name(item) + L" into " + Name(folder) + L" as " + name + (sink ? L" with sink" : L""));
  }
  HRESULT STDMETHODCALLTYPE MoveItems(IUnknown*, IShellItem*) override { return Call(L"MoveItems"); }
  HRESULT STDMETHODCALLTYPE CopyItem(IShellItem* item, IShellItem* folder, LPCWSTR name,
                                     IFileOperationProgressSink* sink) override {
    return Call(L"copy " + Name(item) + L" into " + Name(folder) + L" as " + name + (sink ? L" with sink" : L""));
  }
  HRESULT STDMETHODCALLTYPE CopyItems(IUnknown*, IShellItem*) override { return Call(L"CopyItems"); }
  HRESULT STDMETHODCALLTYPE DeleteItem(IShellItem* item, IFileOperationProgressSink* sink) override {
    return Call(L"delete " + Name(item) + (sink ? L" with sink" : L""));
  }
  HRESULT STDMETHODCALLTYPE DeleteItems(IUnknown*) override { return Call(L"DeleteItems"); }
  HRESULT STDMETHODCALLTYPE NewItem(IShellItem*, DWORD, LPCWSTR, LPCWSTR, IFileOperationProgressSink*) override {
    return Call(L"NewItem");
  }
  HRESULT STDMETHODCALLTYPE PerformOperations() override { return Call(L"perform"); }
  HRESULT STDMETHODCALLTYPE GetAnyOperationsAborted(BOOL* aborted) override {
    *aborted = Aborted;
    return Call(L"aborted?");
  }

private:
  // Records the call and fails it when its text begins with FailAt. For example, "copy" fails the
  // CopyItem call and "flags" fails SetOperationFlags; an empty FailAt fails nothing.
  HRESULT Call(const std::wstring& what) {
    Calls.push_back(what);
    return what.rfind(FailAt, 0) == 0 && !FailAt.empty() ? FailWith : S_OK;
  }
  // Items by their name, the test's folder as "folder".
  std::wstring Name(IShellItem* item) {
    wchar_t* path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) return L"?";
    std::wstring r = SameDirName(path, Folder) ? L"folder" : ExtractFileName(path);
    CoTaskMemFree(path);
    return r;
  }
};
#pragma GCC diagnostic pop

TEST(FileOperations, IFileOperationCallsAndResults) {
  const Tree t(L"fileop");
  const HWND owner = GetDesktopWindow();
  const std::wstring a = t.src + L"\\a.txt";
  const std::wstring sub = t.src + L"\\sub";
  const HRESULT cancelled = HRESULT_FROM_WIN32(ERROR_CANCELLED);
  const HRESULT stillThere = HRESULT_FROM_WIN32(ERROR_FILE_EXISTS);
  struct Case {
    const wchar_t* what;
    std::function<HRESULT()> run;
    std::wstring failAt;
    HRESULT failWith;
    BOOL aborted;
    HRESULT expected;
    std::vector<std::wstring> calls;
  };
  // Each case lists every call in order. When a call fails, no later call is made and its failure
  // becomes the result.
  const Case cases[] = {
      {L"copy",
       [&] { return FileOpCopy(owner, a, t.src + L"\\copy.txt", false); },
       L"",
       S_OK,
       FALSE,
       S_OK,
       {L"flags 0x2080", L"owner", L"copy a.txt into folder as copy.txt", L"perform", L"aborted?"}},
      {L"silent move",
       [&] { return FileOpMove(owner, a, t.src + L"\\moved.txt", true); },
       L"",
       S_OK,
       FALSE,
       S_OK,
       {L"flags 0x102694", L"owner", L"move a.txt into folder as moved.txt", L"perform", L"aborted?"}},
      {L"cancelled copy",
       [&] { return FileOpCopy(owner, a, t.src + L"\\copy.txt", false); },
       L"",
       S_OK,
       TRUE,
       cancelled,
       {L"flags 0x2080", L"owner", L"copy a.txt into folder as copy.txt", L"perform", L"aborted?"}},
      {L"refused item",
       [&] { return FileOpCopy(owner, a, t.src + L"\\copy.txt", false); },
       L"copy",
       E_ACCESSDENIED,
       FALSE,
       E_ACCESSDENIED,
       {L"flags 0x2080", L"owner", L"copy a.txt into folder as copy.txt"}},
      {L"failed perform",
       [&] { return FileOpMove(owner, a, t.src + L"\\moved.txt", false); },
       L"perform",
       E_FAIL,
       FALSE,
       E_FAIL,
       {L"flags 0x2080", L"owner", L"move a.txt into folder as moved.txt", L"perform"}},
      {L"recycled folder",
       [&] { return FileOpDelete(owner, sub, true, false); },
       L"",
       S_OK,
       FALSE,
       stillThere,
       {L"flags 0x2040", L"owner", L"delete sub", L"perform", L"aborted?"}},
      {L"silent delete",
       [&] { return FileOpDelete(owner, sub, false, true); },
       L"",
       S_OK,
       TRUE,
       cancelled,
       {L"flags 0x102614", L"owner", L"delete sub", L"perform", L"aborted?"}},
  };
  for (const auto& c : cases) {
    RecordingFileOperation op;
    op.Folder = t.src;
    op.ExpectedOwner = owner;
    op.FailAt = c.failAt;
    op.FailWith = c.failWith;
    op.Aborted = c.aborted;
    RecordingFileOperation::Current = &op;
    HRESULT hr;
    {
      const RecordingFileOperation::TFactory factory;
      hr = c.run();
    }
    RecordingFileOperation::Current = nullptr;
    EXPECT_EQ(hr, c.expected) << testing::PrintToString(c.what);
    EXPECT_EQ(op.Calls, c.calls) << testing::PrintToString(c.what);
    // Refs back at 1 means that every reference handed out was released.
    EXPECT_EQ(op.Refs, 1u) << testing::PrintToString(c.what);
  }
  // Nothing was touched by the stand-in.
  EXPECT_TRUE(Exists(a));
  EXPECT_FALSE(Exists(t.src + L"\\copy.txt"));
}

// A shell that implements IFileOperation only as a stub: the older interface
// does the work.
TEST(FileOperations, AStubbedIFileOperationFallsBack) {
  const Tree t(L"stub");
  // Failing with E_NOTIMPL at the first call or at the perform step must both end with the older
  // interface doing the real work and S_OK.
  for (const wchar_t* failAt : {L"flags", L"perform"}) {
    RecordingFileOperation op;
    op.Folder = t.src;
    op.FailAt = failAt;
    op.FailWith = E_NOTIMPL;
    RecordingFileOperation::Current = &op;
    const std::wstring copy = t.root + L"\\copy-" + std::wstring(failAt);
    {
      const RecordingFileOperation::TFactory factory;
      EXPECT_EQ(FileOpCopy(nullptr, t.src, copy, true), S_OK);
      // Deleting sub from the new copy checks the fallback for deletes as well.
      EXPECT_EQ(FileOpDelete(nullptr, t.root + L"\\copy-" + std::wstring(failAt) + L"\\sub", false, true), S_OK);
    }
    RecordingFileOperation::Current = nullptr;
    EXPECT_EQ(ReadAll(copy + L"\\a.txt"), "a");
    EXPECT_FALSE(Exists(copy + L"\\sub"));
  }
}

}  // namespace
