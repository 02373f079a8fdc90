// CorvaneRecover.exe on its zip page and with the window's commands, as a
// process of its own driven through its real window from this process:
// archives written here by our zip writer are listed, selected with keys
// and clicks, restored and compared by SHA-256; the file association is
// read back with reg.exe; opening a file reaches a recorder program
// associated with a test extension.
#include <windows.h>
// (commctrl.h needs windows.h first)
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "archive/ZipWrite.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "tests/support/AccessibleName.h"
#include "tests/support/TestSupport.h"
#include "tools/driver/AppDriver.h"

namespace {

using driver::TAppProcess;
using driver::TAppWindow;
using test::WaitFor;

// The captions of the zip page and of the folder page; Start waits for either one by prefix.
const std::wstring kZipCaption = L"Restore files from zip archive";
const std::wstring kDirCaption = L"Restore files from backup";
// The password used for the encrypted archives of these tests.
const std::string kPassword = "Corvane-Zip-2026";

std::wstring Program() { return test::Env(L"CORVANE_RECOVER"); }
// The helper program, named by the environment, that the test extension .cvtest is associated
// with.
std::wstring Recorder() { return test::Env(L"CORVANE_OPEN_RECORDER"); }
std::wstring LogName() { return AppDataFolder() + L"\\Corvane6\\CorvaneRecover.log"; }
std::wstring IniName() { return AppDataFolder() + L"\\Corvane6\\CorvaneRecover.ini"; }

// Each test gets its own folder, emptied first so files from an earlier run cannot appear in a
// listing.
std::wstring Fresh(const std::wstring& Name) {
  const std::wstring folder = test::OutputDir() + L"\\zipapp\\" + Name;
  std::filesystem::remove_all(std::filesystem::path(folder));
  std::filesystem::create_directories(std::filesystem::path(folder));
  return folder;
}

// The settings the window starts with: where it restores to, and the zip
// page's layout.
void SeedSettings(const std::wstring& Target, bool ZipDir = false, const std::wstring& LastZip = {}) {
  std::filesystem::create_directories(std::filesystem::path(AppDataFolder() + L"\\Corvane6"));
  // This is the same UTF-16 settings file with byte-order mark as in the folder tests. It holds
  // the target, whether the zip page starts with per-directory archives (ZipDir) and the last
  // archive.
  const std::wstring text = L"\uFEFF[Config]\r\nTarget=" + Target + L"\r\nZipDir=" + (ZipDir ? L"1" : L"0") +
                            L"\r\nLastZipArchive=" + LastZip + L"\r\n";
  test::WriteBytes(IniName(), std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2));
}

// Files of Content (name below the archive's root -> data) written by our
// writer; with a password AES-256, names encrypted when asked.
std::wstring WriteArchive(const std::wstring& Zip, const std::map<std::wstring, std::string>& Content,
                          const std::string& Password = {}, bool EncryptNames = false) {
  // The files are first written to a folder beside the archive, named after it plus ".src". That
  // folder is deleted first so files from earlier calls do not get in.
  const std::wstring source = Zip + L".src";
  std::filesystem::remove_all(std::filesystem::path(source));
  for (const auto& [name, data] : Content) {
    // Names with backslashes, such as a\x.txt, need their folders created.
    std::filesystem::create_directories(std::filesystem::path(source + L"\\" + name).parent_path());
    test::WriteBytes(source + L"\\" + name, data);
  }
  {
    // The level passed is 3 with a password and 0 without one.
    TZipWrite zip(Zip, source, Password, Password.empty() ? 0 : 3, 65536);
    zip.SetEncryptNames(EncryptNames);
    bool compress = true;
    for (const auto& [name, data] : Content) {
      zip.AddFile(source + L"\\" + name, name, compress);
      compress = !compress;  // deflated and stored entries alike
    }
    // The block ends the writer's life before the archive is returned.
    zip.WriteDirectory();
  }
  return Zip;
}

// Memory in the driven process for the messages that carry pointers.
class TRemote {
public:
  // Commits read-write memory in the driven process. Messages such as TVM_GETITEMW carry pointers,
  // and those must point into the process that owns the control.
  TRemote(HANDLE Process, size_t Size)
      : FProcess(Process), FAddress(VirtualAllocEx(Process, nullptr, Size, MEM_COMMIT, PAGE_READWRITE)) {}
  // The remote memory is released together with the object.
  ~TRemote() { VirtualFreeEx(FProcess, FAddress, 0, MEM_RELEASE); }
  // Copying is deleted so the memory is released only once.
  TRemote(const TRemote&) = delete;
  TRemote& operator=(const TRemote&) = delete;
  template <class T>
  T* At(size_t Offset = 0) const {
    // Returns an address in the driven process. It is only passed on in messages and is never
    // dereferenced here.
    return reinterpret_cast<T*>(static_cast<char*>(FAddress) + Offset);
  }
  void Write(const void* Data, size_t Size, size_t Offset = 0) const {
    // Write and Read copy between this process and the remote block at Offset.
    WriteProcessMemory(FProcess, At<char>(Offset), Data, Size, nullptr);
  }
  void Read(void* Data, size_t Size, size_t Offset = 0) const {
    ReadProcessMemory(FProcess, At<char>(Offset), Data, Size, nullptr);
  }

private:
  HANDLE FProcess;
  void* FAddress;
};

// One tree node: its handle, its text, its image index and its depth, with 0 for the root.
struct TNode {
  HTREEITEM Item;
  std::wstring Text;
  int Image;
  int Level;
};

// Every node of the tree in tree order (expanded or not).
std::vector<TNode> TreeNodes(HANDLE Process, HWND Tree) {
  std::vector<TNode> nodes;
  // The remote block holds the TVITEMW at offset 0 and the text buffer right after it. Its 1024
  // bytes hold 512 characters, more than the 500 that are allowed.
  TRemote memory(Process, sizeof(TVITEMW) + 1024);
  const std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM Item, int Level) {
    for (; Item; Item = TreeView_GetNextSibling(Tree, Item)) {
      TVITEMW item{};
      item.mask = TVIF_TEXT | TVIF_IMAGE;
      item.hItem = Item;
      // pszText points into the remote block, where the tree writes the text.
      item.pszText = memory.At<wchar_t>(sizeof(TVITEMW));
      item.cchTextMax = 500;
      memory.Write(&item, sizeof(item));
      SendMessageW(Tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory.At<TVITEMW>()));
      // The item is read back for iImage, which the tree fills in.
      memory.Read(&item, sizeof(item));
      wchar_t text[500] = {};
      // One character less than the local buffer is read, so the local text always ends with its
      // zero.
      memory.Read(text, sizeof(text) - sizeof(wchar_t), sizeof(TVITEMW));
      nodes.push_back({Item, text, item.iImage, Level});
      // Children come after their parent and before its next sibling, and collapsed nodes are
      // walked too.
      walk(TreeView_GetChild(Tree, Item), Level + 1);
    }
  };
  walk(TreeView_GetRoot(Tree), 0);
  return nodes;
}

// Nodes are matched by prefix because the text carries counts, as in "a (2)". The first match in
// tree order wins, so a prefix such as "docs" would also find "docs2".
const TNode* NodeNamed(const std::vector<TNode>& Nodes, const std::wstring& Prefix) {
  for (const TNode& node : Nodes)
    if (node.Text.starts_with(Prefix)) return &node;
  return nullptr;
}

// The mark of each row of an owner-data list: its state image.
std::vector<int> RowImages(HANDLE Process, HWND List) {
  std::vector<int> images;
  // One LVITEMW in remote memory is reused for every row.
  TRemote memory(Process, sizeof(LVITEMW));
  const int count = ListView_GetItemCount(List);
  for (int i = 0; i < count; ++i) {
    LVITEMW item{};
    item.mask = LVIF_STATE;
    item.stateMask = LVIS_STATEIMAGEMASK;
    item.iItem = i;
    memory.Write(&item, sizeof(item));
    SendMessageW(List, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(memory.At<LVITEMW>()));
    memory.Read(&item, sizeof(item));
    // The state image sits in bits 12 to 15 of the state, counted from 1, with 0 for none.
    // Subtracting 1 gives the image index, or -1 for a row without an image; for example, state
    // 0x6000 >> 12 = 6 gives image 5.
    images.push_back(static_cast<int>((item.state & LVIS_STATEIMAGEMASK) >> 12) - 1);
  }
  return images;
}

// The RECT travels both ways. TVM_GETITEMRECT takes the item handle in it and LVM_GETITEMRECT
// takes the kind of rectangle in its left field; both return the rectangle in it.
RECT RemoteRect(HANDLE Process, HWND Wnd, UINT Msg, WPARAM WParam, const RECT& In) {
  TRemote memory(Process, sizeof(RECT));
  memory.Write(&In, sizeof(In));
  SendMessageW(Wnd, Msg, WParam, reinterpret_cast<LPARAM>(memory.At<RECT>()));
  RECT out{};
  memory.Read(&out, sizeof(out));
  return out;
}

// Posts a press and a release at a client point. The call returns before the control has handled
// them, so callers wait for the effect.
void PostClick(HWND Wnd, POINT At) {
  PostMessageW(Wnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(At.x, At.y));
  PostMessageW(Wnd, WM_LBUTTONUP, 0, MAKELPARAM(At.x, At.y));
}

// Runs reg.exe of this prefix: its output.
std::wstring RegQuery(const std::wstring& Arguments) {
  // Both pipe ends start inheritable, then the read end is made not inheritable, so only the write
  // end reaches reg.exe.
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  CreatePipe(&read, &write, &inherit, 0);
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW start{};
  start.cb = sizeof(start);
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdOutput = start.hStdError = write;
  PROCESS_INFORMATION info{};
  std::wstring command = L"reg.exe query " + Arguments;
  std::string output;
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &start,
                     &info)) {
    // This process's write end is closed once reg.exe runs. Otherwise ReadFile would never see the
    // end of the pipe, and the reading below continues until reg.exe closes its own end.
    CloseHandle(write);
    write = nullptr;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read, buffer, sizeof(buffer), &got, nullptr) && got) output.append(buffer, got);
    WaitForSingleObject(info.hProcess, 30000);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);
  }
  // If the start failed, the write end is still open here.
  if (write) CloseHandle(write);
  CloseHandle(read);
  // Each byte becomes one wide character, which is right for ASCII output only.
  return std::wstring(output.begin(), output.end());
}

class RecoverZipApp : public testing::Test {
protected:
  // Tests of the log viewer expect that no log is left from an earlier test.
  void SetUp() override { DeleteFileW(LogName().c_str()); }
  void TearDown() override {
    if (Process && Process->Running()) Process->Terminate();
    // The test extension's keys exist only when a test registered the recorder.
    if (FRecorderRegistered) {
      RegDeleteTreeW(HKEY_CLASSES_ROOT, L".cvtest");
      RegDeleteTreeW(HKEY_CLASSES_ROOT, L"CorvaneTestFile");
    }
  }

  TAppWindow Start(const std::wstring& Arguments, const std::wstring& Caption = kZipCaption) {
    Process = std::make_unique<TAppProcess>(L"\"" + Program() + L"\" " + Arguments);
    return Process->WaitForWindow(Caption, driver::cmPrefix);
  }
  // The zip page once its tree shows the listing.
  TAppWindow StartListed(const std::wstring& Archive) {
    const TAppWindow main = Start(L"\"" + Archive + L"\"");
    // The zip page is started with the archive as its argument and is ready once its tree holds an
    // item.
    if (!WaitFor([&] { return TreeView_GetCount(main.Control(L"tvFiles")) > 0; })) {
      std::wstring shown;
      // On a timeout, the failure names the program's windows and the text of any message box, to
      // show why nothing was listed.
      for (const std::wstring& caption : Process->WindowCaptions()) shown += L" \"" + caption + L"\"";
      const TAppWindow box = Process->FindControlWindow(L"stInfo");
      if (box.Handle()) shown += L" box: " + box.Text(L"stInfo");
      ADD_FAILURE() << "no listing; the program shows" << testing::PrintToString(shown);
    }
    return main;
  }
  std::vector<TNode> Nodes(const TAppWindow& Main) const {
    return TreeNodes(Process->Handle(), Main.Control(L"tvFiles"));
  }
  std::vector<int> Marks(const TAppWindow& Main) const {
    return RowImages(Process->Handle(), Main.Control(L"lvFiles"));
  }
  // A click on a node's text: the tree selects it and lists its files.
  void ClickNode(const TAppWindow& Main, const TNode& Node) const {
    const HWND tree = Main.Control(L"tvFiles");
    RECT rc{};
    // TVM_GETITEMRECT expects the item's handle in the first bytes of the RECT; TRUE asks for the
    // rectangle of the text only.
    std::memcpy(&rc, &Node.Item, sizeof(Node.Item));
    rc = RemoteRect(Process->Handle(), tree, TVM_GETITEMRECT, TRUE, rc);
    PostClick(tree, {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    // Clicks are posted, so this waits until the tree's selection has changed.
    WaitFor([&] { return TreeView_GetSelection(tree) == Node.Item; });
  }
  // A click on a row's name: the list selects the row and takes the focus.
  void ClickRow(const TAppWindow& Main, int Row) const {
    const HWND list = Main.Control(L"lvFiles");
    RECT rc{};
    // LVIR_LABEL in the left field asks for the rectangle of the row's label.
    rc.left = LVIR_LABEL;
    rc = RemoteRect(Process->Handle(), list, LVM_GETITEMRECT, static_cast<WPARAM>(Row), rc);
    PostClick(list, {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
    WaitFor([&] { return Main.ListSelected(L"lvFiles") == std::vector<int>{Row}; });
  }
  void ClickHeader(const TAppWindow& Main, int Column) const {
    const HWND header = ListView_GetHeader(Main.Control(L"lvFiles"));
    // Gets the header item's rectangle for the column index; callers wait for the new order
    // themselves.
    const RECT rc = RemoteRect(Process->Handle(), header, HDM_GETITEMRECT, static_cast<WPARAM>(Column), RECT{});
    PostClick(header, {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2});
  }
  // The test extension .cvtest opens with the recorder (removed again at
  // the end of the test); the recorder's folder.
  std::wstring RegisterRecorder() {
    const std::wstring recorderFolder = ExtractFilePath(Recorder());
    // An opened.txt left from an earlier test would make Opened return at once.
    DeleteFileW((recorderFolder + L"opened.txt").c_str());
    const std::wstring command = L"\"" + Recorder() + L"\" \"%1\"";
    // The 32 bytes are the 15 characters of "CorvaneTestFile" plus the closing zero, two bytes
    // each.
    EXPECT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, L".cvtest", nullptr, REG_SZ, L"CorvaneTestFile", 32), ERROR_SUCCESS);
    EXPECT_EQ(RegSetKeyValueW(HKEY_CLASSES_ROOT, L"CorvaneTestFile\\shell\\open\\command", nullptr, REG_SZ,
                              command.c_str(), static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
    // Once this is set, TearDown removes both keys.
    FRecorderRegistered = true;
    return recorderFolder;
  }
  // What the recorder was handed: the path, and the data in opened.bin.
  std::pair<std::wstring, std::string> Opened(const std::wstring& Folder) const {
    // The recorder writes opened.txt. If it does not appear in time, the failure shows any message
    // box the program is showing.
    if (!WaitFor([&] { return std::filesystem::exists(std::filesystem::path(Folder + L"opened.txt")); })) {
      const TAppWindow box = Process->FindControlWindow(L"stInfo");
      ADD_FAILURE() << "nothing opened; " << testing::PrintToString(box.Handle() ? box.Text(L"stInfo") : L"no box");
      return {};
    }
    const std::string opened = test::ReadBytes(Folder + L"opened.txt");
    // opened.txt holds the path as UTF-16 without a byte-order mark and is read back as size / 2
    // characters.
    return {std::wstring(reinterpret_cast<const wchar_t*>(opened.data()), opened.size() / sizeof(wchar_t)),
            test::ReadBytes(Folder + L"opened.bin")};
  }
  bool FRecorderRegistered = false;

  // The summary of a run: its text; the box is closed.
  std::wstring Summary() const {
    // The summary box is told apart by its cbOption control and closed with btCancel.
    const TAppWindow box = Process->WaitForControl(L"cbOption");
    const std::wstring text = box.Text(L"stCaption");
    box.Click(L"btCancel");
    return text;
  }
  std::wstring InfoBox() const {
    const TAppWindow box = Process->WaitForControl(L"stInfo");
    const std::wstring text = box.Text(L"stInfo");
    // The box is closed and gone before the caller goes on, so the next search for stInfo finds a
    // new box.
    box.Close();
    box.WaitGone();
    return text;
  }
  void Quit(const TAppWindow& Main) {
    Main.Click(L"bbQuit");
    EXPECT_EQ(Process->WaitForExit(), 0u);
  }

  std::unique_ptr<TAppProcess> Process;
};

// One file at the root and three in folders a and b; the 5000 bytes of x.txt make it larger than
// the others.
const std::map<std::wstring, std::string> kThreeFolders = {
    {L"top.txt", "at the top"},
    {L"a\\x.txt", std::string(5000, 'x')},
    {L"b\\y.txt", "why"},
    {L"a\\z.txt", "zed, stored or deflated"},
};

TEST_F(RecoverZipApp, TheArchiveOfTheCommandLineIsListedAndCtrlARestoresEveryEntry) {
  const std::wstring dir = Fresh(L"all");
  const std::wstring zip = WriteArchive(dir + L"\\backup.zip", kThreeFolders);
  const std::wstring target = dir + L"\\target";
  std::filesystem::create_directories(std::filesystem::path(target));
  SeedSettings(target);
  const TAppWindow main = StartListed(zip);

  const std::vector<TNode> nodes = Nodes(main);
  ASSERT_FALSE(nodes.empty());
  // The root shows the archive's name with "(1+3)", which fits top.txt at the root and three files
  // below it; "a (2)" holds x.txt and z.txt.
  EXPECT_EQ(nodes[0].Text, L"backup.zip (1+3)");
  EXPECT_NE(NodeNamed(nodes, L"a (2)"), nullptr);
  EXPECT_NE(NodeNamed(nodes, L"b (1)"), nullptr);
  // Every node starts with image 1. In the later tests, 0 marks a node with no files selected and
  // 2 a partly selected one.
  for (const TNode& node : nodes) EXPECT_EQ(node.Image, 1) << node.Text.c_str();
  EXPECT_TRUE(main.Ticked(L"rbZipFile"));

  // Selecting none first means the count can show that Ctrl+A selected all four files.
  main.Click(L"btSelNone");
  EXPECT_EQ(main.Text(L"lbCount"), L"No files selected!");
  main.TypeChord({VK_CONTROL, 'A'});
  ASSERT_TRUE(WaitFor([&] { return main.Text(L"lbCount").starts_with(L"4 files selected"); }))
      << main.Text(L"lbCount").c_str();

  main.Click(L"btRestore");
  EXPECT_EQ(Summary(), L"4 files copied");
  // Each file comes back at its path below the target with the same bytes.
  for (const auto& [name, data] : kThreeFolders)
    EXPECT_EQ(test::FileSha256(target + L"\\" + name), test::Sha256Hex(data)) << name.c_str();
  Quit(main);
}

// The destination and the overwrite options serve both pages; the folder
// page's own option groups leave with it and come back as they were.
TEST_F(RecoverZipApp, TheDestinationIsSetOnTheZipPageAndTheFolderOptionsComeBack) {
  const std::wstring dir = Fresh(L"pages");
  const std::wstring zip = WriteArchive(dir + L"\\backup.zip", kThreeFolders);
  SeedSettings(dir + L"\\elsewhere");
  const TAppWindow main = StartListed(zip);
  // IsWindowVisible is true only when the control and all its parents are visible.
  const auto shown = [&](const wchar_t* Name) { return IsWindowVisible(main.Control(Name)) != 0; };
  // The target box, its button and the overwrite group are on both pages; the mode, unpack and
  // security-copy groups belong to the folder page.
  for (const wchar_t* name : {L"cbTarget", L"btDest", L"gbOverwrite"}) EXPECT_TRUE(shown(name)) << name;
  for (const wchar_t* name : {L"gbMode", L"paUnpack", L"gbBakFiles"}) EXPECT_FALSE(shown(name)) << name;
  // A screen reader in another process names the archive's box, not by the path it holds.
  EXPECT_EQ(main.Text(L"edZipArchive"), zip);
  // AccessibleName asks for the control's name from this process, as a screen reader would.
  EXPECT_EQ(test::AccessibleName(main.Control(L"edZipArchive")), L"Zip archive");

  const std::wstring target = dir + L"\\chosen here";
  std::filesystem::create_directories(std::filesystem::path(target));
  // The target typed on the zip page, not the seeded one, is where the files go.
  main.SetText(L"cbTarget", target);
  main.TypeChord({VK_CONTROL, 'A'});
  ASSERT_TRUE(WaitFor([&] { return main.Text(L"lbCount").starts_with(L"4 files selected"); }));
  main.Click(L"btRestore");
  EXPECT_EQ(Summary(), L"4 files copied");
  for (const auto& [name, data] : kThreeFolders)
    EXPECT_EQ(test::FileSha256(target + L"\\" + name), test::Sha256Hex(data)) << name.c_str();

  // The mode buttons come back once the run has ended.
  ASSERT_TRUE(WaitFor([&] { return main.Enabled(L"bbDirMode"); }));
  main.Click(L"bbDirMode");
  // The page's groups change one after the other in the window's thread:
  // wait for the last of them.
  ASSERT_TRUE(WaitFor([&] { return shown(L"gbMode") && shown(L"paUnpack"); }));
  EXPECT_TRUE(shown(L"cbTarget"));
  // rbDirs shows the security-copy group, which must come back too.
  main.Click(L"rbDirs");
  ASSERT_TRUE(WaitFor([&] { return shown(L"gbBakFiles"); }));
  // Back on the zip page, the folder page's groups are hidden.
  main.Click(L"bbZipMode");
  ASSERT_TRUE(WaitFor([&] { return !shown(L"gbMode") && !shown(L"gbBakFiles"); }));
  // The archive is listed again; a click while it is listed is ignored.
  ASSERT_TRUE(WaitFor([&] {
    // While the archive is being listed again, a click on bbDirMode is ignored, so the click is
    // repeated on every poll until the folder page shows.
    if (!shown(L"gbMode")) main.Click(L"bbDirMode");
    return shown(L"gbMode") && shown(L"paUnpack") && shown(L"gbBakFiles");
  }));
  // The folder radio button keeps its state across the page changes.
  EXPECT_TRUE(main.Ticked(L"rbDirs"));
  Quit(main);
}

TEST_F(RecoverZipApp, SpaceTogglesANodeAndARowAndAHeaderClickSorts) {
  const std::wstring dir = Fresh(L"toggle");
  // In the archive: a (deflated), b (stored), c (deflated), o; sizes 4, 1, 2.
  const std::wstring zip =
      WriteArchive(dir + L"\\marks.zip",
                   {{L"docs\\a.txt", "aaaa"}, {L"docs\\b.txt", "b"}, {L"docs\\c.txt", "cc"}, {L"other\\o.txt", "o"}});
  SeedSettings(dir + L"\\target");
  const TAppWindow main = StartListed(zip);
  const HWND list = main.Control(L"lvFiles");

  // The nodes are read again at each check, because their images change in the tree.
  const TNode docs = *NodeNamed(Nodes(main), L"docs");
  ClickNode(main, docs);
  ASSERT_TRUE(WaitFor([&] { return ListView_GetItemCount(list) == 3; }));
  EXPECT_EQ(main.ListTexts(L"lvFiles"), (std::vector<std::wstring>{L"a.txt", L"b.txt", L"c.txt"}));
  // Per row, 5 means deflated and selected and 1 stored and selected; when unselected, the same
  // rows show 4 and 0.
  EXPECT_EQ(Marks(main), (std::vector<int>{5, 1, 5})) << "deflated and selected, stored and selected";

  // Space on the node: its files and it go, the root becomes partly selected.
  main.PressKey(L"tvFiles", VK_SPACE);
  ASSERT_TRUE(WaitFor([&] { return NodeNamed(Nodes(main), L"docs")->Image == 0; }));
  // The root gets image 2 because other\o.txt is still selected.
  EXPECT_EQ(Nodes(main)[0].Image, 2);
  EXPECT_EQ(Marks(main), (std::vector<int>{4, 0, 4}));
  // "1 file selected" has 15 characters; only o.txt is left.
  EXPECT_EQ(main.Text(L"lbCount").substr(0, 15), L"1 file selected");

  // Space on a row selects its file again; the folder is partly selected.
  main.ListSelect(L"lvFiles", {1});
  main.PressKey(L"lvFiles", VK_SPACE);
  ASSERT_TRUE(WaitFor([&] { return Marks(main) == std::vector<int>{4, 1, 4}; }));
  EXPECT_EQ(NodeNamed(Nodes(main), L"docs")->Image, 2);
  // b.txt and o.txt are selected; "2 files selected" has 16 characters.
  EXPECT_EQ(main.Text(L"lbCount").substr(0, 16), L"2 files selected");

  // The list starts sorted by name: a click on it reverses the order, a
  // click on the size sorts smallest first.
  const auto order = [&] { return main.ListTexts(L"lvFiles"); };
  // Column 0 is the name, already sorted ascending, so the click reverses the order.
  ClickHeader(main, 0);
  ASSERT_TRUE(WaitFor([&] { return order() == std::vector<std::wstring>{L"c.txt", L"b.txt", L"a.txt"}; }));
  EXPECT_EQ(Marks(main), (std::vector<int>{4, 1, 4})) << "the marks follow their rows";
  // Column 2 is the size: b 1, c 2, a 4.
  ClickHeader(main, 2);
  ASSERT_TRUE(WaitFor([&] { return order() == std::vector<std::wstring>{L"b.txt", L"c.txt", L"a.txt"}; }));
  // b.txt, stored and selected, shows 1; c.txt and a.txt, deflated and unselected, show 4.
  EXPECT_EQ(Marks(main), (std::vector<int>{1, 4, 4}));
  Quit(main);
}

TEST_F(RecoverZipApp, EncryptedNamesAskAtOpenAndThreeWrongPasswordsThenCancelShowTheError) {
  const std::wstring dir = Fresh(L"names");
  // The names are encrypted as well, so even the listing needs the password.
  const std::wstring zip = WriteArchive(dir + L"\\secret.zip", kThreeFolders, kPassword, true);
  SeedSettings(dir + L"\\target");
  // The process is started directly, since the password prompt comes before the main window is
  // looked for.
  Process = std::make_unique<TAppProcess>(L"\"" + Program() + L"\" \"" + zip + L"\"");

  // The first prompt says the names are encrypted; each later prompt says the password was
  // invalid.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const TAppWindow prompt = Process->WaitForControl(L"edtPwd");
    const std::wstring text = prompt.Text(L"lblPrompt");
    if (attempt == 0)
      EXPECT_NE(text.find(L"has encrypted filenames"), std::wstring::npos) << text.c_str();
    else
      EXPECT_NE(text.find(L"is invalid! Please try again!"), std::wstring::npos) << text.c_str();
    prompt.Type(L"edtPwd", L"wrong " + std::to_wstring(attempt));
    prompt.Click(L"OKBtn");
    // Each prompt is gone before the next one is awaited, so the same dialog is not found twice.
    prompt.WaitGone();
  }
  // A fourth prompt follows, and Cancel leads to the error box.
  Process->WaitForControl(L"edtPwd").Click(L"CancelBtn");
  const std::wstring error = InfoBox();
  // The error text has the archive's path on its own line after ": ".
  EXPECT_NE(error.find(L": \r\n" + zip), std::wstring::npos) << error.c_str();
  // Nothing of the archive is listed.
  const TAppWindow main = Process->WaitForWindow(kZipCaption, driver::cmPrefix);
  EXPECT_TRUE(WaitFor([&] { return main.Text(L"lbCount") == L"No files selected!"; })) << main.Text(L"lbCount").c_str();
  // At most the root node is left.
  EXPECT_LE(TreeView_GetCount(main.Control(L"tvFiles")), 1u);

  // The right password lists it.
  main.SetText(L"edZipArchive", zip);
  // Reload reads the archive named in the edit box again, which asks for the password once more.
  main.Click(L"btReload");
  const TAppWindow prompt = Process->WaitForControl(L"edtPwd");
  prompt.Type(L"edtPwd", std::wstring(kPassword.begin(), kPassword.end()));
  prompt.Click(L"OKBtn");
  // Three nodes: the root, a and b.
  EXPECT_TRUE(WaitFor([&] { return TreeView_GetCount(main.Control(L"tvFiles")) == 3; }));
  EXPECT_TRUE(main.Text(L"lbCount").starts_with(L"4 files selected")) << main.Text(L"lbCount").c_str();
  Quit(main);
}

TEST_F(RecoverZipApp, ArchivesPerDirectoryAreChosenThroughTheirRadioButton) {
  const std::wstring dir = Fresh(L"perdir");
  // Two archives of the same name, one in root and one in sub; an empty folder is added beside
  // them.
  WriteArchive(dir + L"\\root\\backup.zip", {{L"r.txt", "root file"}});
  WriteArchive(dir + L"\\root\\sub\\backup.zip", {{L"s.txt", "sub file"}, {L"t.txt", "another"}});
  std::filesystem::create_directories(std::filesystem::path(dir + L"\\root\\empty"));
  // The .src folders lie inside root and would be listed as well.
  for (const wchar_t* src : {L"\\root\\backup.zip.src", L"\\root\\sub\\backup.zip.src"})
    std::filesystem::remove_all(std::filesystem::path(dir + src));
  // This archive is listed at the start, before the switch to per-directory archives.
  const std::wstring single = WriteArchive(dir + L"\\single.zip", {{L"one.txt", "1"}});
  const std::wstring target = dir + L"\\target";
  std::filesystem::create_directories(std::filesystem::path(target));
  SeedSettings(target);
  const TAppWindow main = StartListed(single);

  // rbZipDir asks for the root archive with a file dialog.
  main.Click(L"rbZipDir");
  const TAppWindow select = Process->WaitForWindow(L"Select zip archive in root folder for restore");
  // The file dialog's name box takes the path; Enter opens it.
  HWND edit = FindWindowExW(select.Handle(), nullptr, L"Edit", nullptr);
  // Dialog layouts differ: the name box is either a direct Edit child or the Edit inside the
  // ComboBox of a ComboBoxEx32.
  if (!edit)
    if (HWND combo = FindWindowExW(select.Handle(), nullptr, L"ComboBoxEx32", nullptr))
      edit = FindWindowExW(FindWindowExW(combo, nullptr, L"ComboBox", nullptr), nullptr, L"Edit", nullptr);
  ASSERT_NE(edit, nullptr);
  const std::wstring root = dir + L"\\root\\backup.zip";
  // The system carries WM_SETTEXT's text across processes, so no remote memory is needed here.
  SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(root.c_str()));
  // IDOK is posted as if it came from the dialog's OK button.
  PostMessageW(select.Handle(), WM_COMMAND, IDOK, 0);
  // The listing is done once the sub node shows.
  ASSERT_TRUE(WaitFor([&] { return NodeNamed(Nodes(main), L"sub") != nullptr; }));
  EXPECT_TRUE(main.Ticked(L"rbZipDir"));
  EXPECT_NE(NodeNamed(Nodes(main), L"sub (2)"), nullptr);
  EXPECT_NE(NodeNamed(Nodes(main), L"empty"), nullptr);

  main.Click(L"btRestore");
  // r.txt, s.txt and t.txt come from both archives, and the empty folder is created in the target.
  EXPECT_EQ(Summary(), L"3 files copied");
  EXPECT_EQ(test::FileSha256(target + L"\\r.txt"), test::Sha256Hex("root file"));
  EXPECT_EQ(test::FileSha256(target + L"\\sub\\s.txt"), test::Sha256Hex("sub file"));
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(target + L"\\empty")));
  Quit(main);
}

TEST_F(RecoverZipApp, AssociationYesWritesOurKeysAndNoClearsOnlyOurs) {
  const std::wstring dir = Fresh(L"assoc");
  SeedSettings(dir);
  // The class key is deleted first, so the check sees only what Yes writes.
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\CorvaneRecover");
  // Starts with a folder argument, so the caption to wait for is the folder page's.
  const TAppWindow main = Start(L"\"/path:" + dir + L"\"", kDirCaption);

  main.Click(L"btOptions");
  // btOptions asks whether to associate the file types; Yes is clicked by its role.
  Process->WaitForControl(L"stInfo").ClickRole(mrYes);
  // The check runs through reg.exe in another process, repeated until .gze names the class.
  ASSERT_TRUE(WaitFor(
      [] { return RegQuery(L"HKCU\\Software\\Classes\\.gze /ve").find(L"CorvaneRecover") != std::wstring::npos; }));
  for (const wchar_t* ext : {L".gz", L".gze", L".enc"})
    EXPECT_NE(RegQuery(L"HKCU\\Software\\Classes\\" + std::wstring(ext) + L" /ve").find(L"CorvaneRecover"),
              std::wstring::npos)
        << ext;
  const std::wstring command = RegQuery(L"HKCU\\Software\\Classes\\CorvaneRecover\\shell\\open\\command /ve");
  // The command holds the program path in quotes, followed by "%1" in quotes.
  EXPECT_NE(command.find(L"\"" + Program()), std::wstring::npos) << command.c_str();
  EXPECT_NE(command.find(L".exe\" \"%1\""), std::wstring::npos) << command.c_str();

  // Another program takes .gz meanwhile: No leaves it alone.
  const std::wstring other = L"Other.Packer";
  // .gz now names another program.
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\Classes\\.gz", nullptr, REG_SZ, other.c_str(),
                  static_cast<DWORD>((other.size() + 1) * sizeof(wchar_t)));
  main.Click(L"btOptions");
  Process->WaitForControl(L"stInfo").ClickRole(mrNo);
  // The class key is gone once the query no longer lists its DefaultIcon subkey.
  ASSERT_TRUE(WaitFor([] {
    return RegQuery(L"HKCU\\Software\\Classes\\CorvaneRecover").find(L"CorvaneRecover\\DefaultIcon") ==
           std::wstring::npos;
  }));
  // .gz keeps the other program's value, and .enc no longer names this one.
  EXPECT_NE(RegQuery(L"HKCU\\Software\\Classes\\.gz /ve").find(other), std::wstring::npos);
  EXPECT_EQ(RegQuery(L"HKCU\\Software\\Classes\\.enc /ve").find(L"CorvaneRecover"), std::wstring::npos);
  // The .gz key written by this test is removed again.
  RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Classes\\.gz");
  Quit(main);
}

TEST_F(RecoverZipApp, OpenShowsTheCountOfALargerArchiveAndHandsTheOnlyEntryToItsProgram) {
  const std::wstring dir = Fresh(L"open");
  // An archive of three entries and one of a single entry.
  WriteArchive(dir + L"\\three.zip", {{L"1.txt", "1"}, {L"2.txt", "2"}, {L"3.txt", "3"}});
  WriteArchive(dir + L"\\one.zip", {{L"note.cvtest", "the note to open"}});
  // The sources are removed so the folder lists exactly the two archives.
  for (const wchar_t* src : {L"\\three.zip.src", L"\\one.zip.src"})
    std::filesystem::remove_all(std::filesystem::path(dir + src));
  const std::wstring recorderFolder = RegisterRecorder();
  SeedSettings(dir);
  // (a zip archive as file argument would open the zip page)
  const TAppWindow main = Start(L"\"/path:" + dir + L"\"", kDirCaption);
  main.Tick(L"ZipUnpackCB", true);  // archives listed as files
  ASSERT_TRUE(WaitFor([&] { return main.ListCount(L"fShellListView") == 2; }))
      << main.Text(L"edFolder").c_str() << " " << main.ListCount(L"fShellListView");

  main.ListSelectTexts(L"fShellListView", {L"three.zip"});
  main.Click(L"btOpen");
  // For an archive of more than one entry, Open only shows a box with its count.
  EXPECT_EQ(InfoBox(), dir + L"\\three.zip: 3 files");

  main.ListSelectTexts(L"fShellListView", {L"one.zip"});
  main.Click(L"btOpen");
  // The single entry is opened through its .cvtest association, so the recorder gets a path ending
  // in the entry's name, along with its data.
  const auto [path, data] = Opened(recorderFolder);
  EXPECT_TRUE(path.ends_with(L"\\note.cvtest")) << path.c_str();
  EXPECT_EQ(data, "the note to open");
  Quit(main);
}

TEST_F(RecoverZipApp, OpenOnTheZipPageHandsTheRowsFileToItsProgram) {
  const std::wstring dir = Fresh(L"zipopen");
  const std::wstring zip = WriteArchive(
      dir + L"\\open.zip", {{L"docs\\a.txt", "a"}, {L"docs\\memo.cvtest", "memo"}, {L"docs\\tool.cmd", "@echo off"}});
  const std::wstring recorderFolder = RegisterRecorder();
  SeedSettings(dir + L"\\target");
  const TAppWindow main = StartListed(zip);
  ClickNode(main, *NodeNamed(Nodes(main), L"docs"));
  ASSERT_TRUE(WaitFor([&] { return main.ListCount(L"lvFiles") == 3; }));
  // In name order, row 1 is memo.cvtest.
  ClickRow(main, 1);
  main.Click(L"btZipOpen");
  const auto [path, data] = Opened(recorderFolder);
  EXPECT_TRUE(path.ends_with(L"\\memo.cvtest")) << path.c_str();
  EXPECT_EQ(data, "memo");

  // A script is opened only when the user says so.
  ClickRow(main, 2);
  // Row 2 is tool.cmd, a type RunsCode counts as running code, so a question comes first.
  main.Click(L"btZipOpen");
  const TAppWindow ask = Process->WaitForControl(L"stInfo");
  EXPECT_NE(ask.Text(L"stInfo").find(L"is a program or script"), std::wstring::npos);
  // The question is closed without being answered.
  ask.Close();
  ask.WaitGone();
  Quit(main);
}

TEST_F(RecoverZipApp, TheLogViewerOpensTheRestoreLogOrSaysThereIsNone) {
  const std::wstring dir = Fresh(L"log");
  SeedSettings(dir);
  {
    const TAppWindow main = Start(L"\"/path:" + dir + L"\"", kDirCaption);
    // SetUp deleted the log, so there is nothing for the viewer to show.
    main.Click(L"btLog");
    const std::wstring text = InfoBox();
    EXPECT_EQ(text, L"Log file not found: " + LogName());
    // bbInfo shows a box about the program.
    main.Click(L"bbInfo");
    EXPECT_NE(InfoBox().find(L"CorvaneRecover"), std::wstring::npos) << "the program information";
    // The program quits before a second process starts with a log present.
    Quit(main);
  }
  // A UTF-8 log with byte-order mark and one error line.
  test::WriteBytes(LogName(),
                   "\xEF\xBB\xBF"
                   "CorvaneRecover - restore\r\n  *** an error line\r\n");
  const TAppWindow main = Start(L"\"/path:" + dir + L"\"", kDirCaption);
  main.Click(L"btLog");
  // The viewer (its own window, not modal) shows the log.
  const TAppWindow viewer = Process->WaitForControl(L"UpdateBtn");
  EXPECT_TRUE(viewer.Exists());
  viewer.SaveScreenshot(L"recover-log-viewer");
  viewer.Close();
  Quit(main);
}

TEST_F(RecoverZipApp, F11TellsAboutTheControlTheNodeAndTheRow) {
  const std::wstring dir = Fresh(L"f11");
  const std::wstring zip = WriteArchive(dir + L"\\info.zip", {{L"docs\\a.txt", "a"}, {L"docs\\b.txt", "b"}});
  SeedSettings(dir + L"\\target");
  const TAppWindow main = StartListed(zip);
  const TNode docs = *NodeNamed(Nodes(main), L"docs");
  ClickNode(main, docs);
  // F11 on the tree describes the selected node.
  main.PressKey(L"tvFiles", VK_F11);
  EXPECT_EQ(InfoBox(), L"Subdirectory: docs (2) - All files selected!");

  ClickRow(main, 1);
  // Space deselects b.txt before F11 describes the row.
  main.PressKey(L"lvFiles", VK_SPACE);
  main.PressKey(L"lvFiles", VK_F11);
  EXPECT_EQ(InfoBox(), L"File: b.txt - Not selected!");
  Quit(main);
}

}  // namespace
