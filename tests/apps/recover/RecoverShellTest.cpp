// What CorvaneRecover asks of the shell: the per-user association of gz,
// gze and enc files (written below a scratch key of this test, read back
// from the registry), which file types are asked about before they are
// opened, and the help topic of each page of the window.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "apps/recover/RecoverProgram.h"
#include "apps/recover/RestoreMain.h"
#include "apps/recover/ShellOpen.h"
#include "platform/Forms.h"
#include "platform/Handles.h"
#include "platform/Help.h"

namespace {

// The tests hand this scratch key below HKEY_CURRENT_USER to the association functions as their
// root, so the user's own classes are not touched.
const std::wstring kScratch = L"Software\\CorvaneTest\\Association";

// A scratch root in place of HKEY_CURRENT_USER, removed before and after.
class TScratchRoot {
public:
  TScratchRoot() {
    // Any tree left from an earlier run is deleted first, so each root starts empty.
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratch.c_str());
    RegCreateKeyExW(HKEY_CURRENT_USER, kScratch.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &FKey, nullptr);
  }
  ~TScratchRoot() {
    // The handle is closed before the tree is deleted.
    FKey.Close();
    RegDeleteTreeW(HKEY_CURRENT_USER, kScratch.c_str());
  }
  // Copying is deleted, since two copies would close one handle and delete one tree twice.
  TScratchRoot(const TScratchRoot&) = delete;
  TScratchRoot& operator=(const TScratchRoot&) = delete;
  HKEY Key() const { return FKey.Get(); }

  // The default value of Path below the root; nullopt when the key or the
  // value is missing.
  std::optional<std::wstring> Value(const std::wstring& Path) const {
    wchar_t text[1024] = {};
    // RegGetValueW counts the size in bytes: 1024 characters are 2048 bytes. A longer value fails
    // and gives nullopt.
    DWORD size = sizeof(text);
    // A null value name reads the key's default value, and RRF_RT_REG_SZ accepts only a string.
    if (RegGetValueW(FKey.Get(), Path.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
      return std::nullopt;
    return std::wstring(text);
  }
  bool KeyExists(const std::wstring& Path) const {
    TRegKey key;
    return RegOpenKeyExW(FKey.Get(), Path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
  }
  void Set(const std::wstring& Path, const std::wstring& Value) const {
    // The size counts the closing zero, in bytes: a value of 3 characters takes (3 + 1) * 2 = 8.
    RegSetKeyValueW(FKey.Get(), Path.c_str(), nullptr, REG_SZ, Value.c_str(),
                    static_cast<DWORD>((Value.size() + 1) * sizeof(wchar_t)));
  }

private:
  TRegKey FKey;
};

// This program path has blanks in its folder, so the quoting of the command is tested.
const std::wstring kProgram = L"C:\\Program Files\\Corvane 6\\CorvaneRecover.exe";

TEST(RecoverShell, YesWritesTheFourKeysWithAQuotedProgramPath) {
  TScratchRoot root;
  ASSERT_TRUE(AssociateRecoverFiles(root.Key(), kProgram));
  for (const wchar_t* ext : {L".gz", L".gze", L".enc"})
    EXPECT_EQ(root.Value(std::wstring(L"Software\\Classes\\") + ext), L"CorvaneRecover") << ext;
  EXPECT_EQ(root.Value(L"Software\\Classes\\CorvaneRecover"), L"CorvaneRecover");
  EXPECT_EQ(root.Value(L"Software\\Classes\\CorvaneRecover\\DefaultIcon"), kProgram);
  // The blanks of the program folder stay inside the quotes.
  EXPECT_EQ(root.Value(L"Software\\Classes\\CorvaneRecover\\shell\\open\\command"), L"\"" + kProgram + L"\" \"%1\"");
}

TEST(RecoverShell, NoClearsOnlyWhatNamesThisProgram) {
  struct TCase {
    const wchar_t* Name;
    std::map<std::wstring, std::wstring> Before;  // extension -> its default value, when set
    bool AssociatedFirst;
    // nullopt means the extension's default value, or its whole key, is gone.
    std::map<std::wstring, std::optional<std::wstring>> After;
  };
  // The first case removes a complete association. The second keeps another program's value on
  // .gz. The third removes a value that names this program in other letter case and keeps another
  // program's value on .enc.
  const TCase cases[] = {
      {L"ours everywhere", {}, true, {{L".gz", std::nullopt}, {L".gze", std::nullopt}, {L".enc", std::nullopt}}},
      {L"another program's gz stays",
       {{L".gz", L"7-Zip.gz"}},
       false,
       {{L".gz", L"7-Zip.gz"}, {L".gze", std::nullopt}, {L".enc", std::nullopt}}},
      {L"ours in another case goes, the rest stays",
       {{L".gz", L"corvanerecover"}, {L".enc", L"Vault.Encrypted"}},
       false,
       {{L".gz", std::nullopt}, {L".gze", std::nullopt}, {L".enc", L"Vault.Encrypted"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TScratchRoot root;
    if (c.AssociatedFirst) AssociateRecoverFiles(root.Key(), kProgram);
    // The Before values are written after the optional association, so they replace what it wrote.
    for (const auto& [ext, value] : c.Before) root.Set(L"Software\\Classes\\" + ext, value);

    RemoveRecoverAssociation(root.Key());

    // The class key is gone in every case, including those where it was never written.
    EXPECT_FALSE(root.KeyExists(L"Software\\Classes\\CorvaneRecover"));
    for (const auto& [ext, value] : c.After) EXPECT_EQ(root.Value(L"Software\\Classes\\" + ext), value) << ext;
  }
}

TEST(RecoverShell, TypesThatRunCodeAreKnownByTheirLastExtension) {
  const struct {
    const wchar_t* Name;
    bool Runs;
  } cases[] = {
      {L"setup.exe", true},         {L"SETUP.EXE", true},    {L"run.cmd", true},    {L"old.com", true},
      {L"tool.bat", true},          {L"saver.scr", true},    {L"app.pif", true},    {L"Desktop.lnk", true},
      {L"package.msi", true},       {L"page.js", true},      {L"macro.vbs", true},  {L"job.wsf", true},
      {L"script.ps1", true},        {L"help.hta", true},     {L"panel.cpl", true},  {L"report.txt", false},
      {L"setup.exe.txt", false},    {L"archive.zip", false}, {L"photo.jpg", false}, {L"exe", false},
      {L"folder.exe\\note", false}, {L"noext", false},
  };
  // Only the last extension of the last path part counts, in any letter case. So "setup.exe.txt"
  // and "folder.exe\\note" do not run code, and "exe" has no extension at all.
  for (const auto& c : cases) EXPECT_EQ(RunsCode(c.Name), c.Runs) << c.Name;
}

// Records help topics instead of opening the viewer.
class THelpRecorder : public IHtmlHelp {
public:
  // Because the viewer claims to be installed, help calls are sent here.
  bool Installed() override { return true; }
  HWND HtmlHelpCall(HWND, const wchar_t* File, UINT, DWORD_PTR) override {
    // Every topic asked for is recorded, and the non-null handle tells the caller the call worked.
    if (File) Files.push_back(File);
    return reinterpret_cast<HWND>(1);
  }
  std::vector<std::wstring> Files;
};

TEST(RecoverShell, HelpOpensTheTopicOfThePageShown) {
  THelpRecorder help;
  // The previous viewer is kept and put back once the form is gone.
  IHtmlHelp* previous = SetHtmlHelpViewer(&help);
  {
    TMainForm form(SettleRecoverStart({}));
    form.Show();
    // Lets the shown form handle its pending messages before the first help call.
    Application.ProcessMessages();
    form.bbHelpClick();
    // The second help call is made from the zip page.
    form.pcMain.SetActivePage(&form.tsZipArchive);
    form.bbHelpClick();
    form.Hide();
  }
  SetHtmlHelpViewer(previous);
  ASSERT_EQ(help.Files.size(), 2u);
  // The topic is the part after "::/", the separator between a help file and a topic inside it.
  const auto topic = [](const std::wstring& File) { return File.substr(File.find(L"::/") + 3); };
  EXPECT_EQ(topic(help.Files[0]), L"cv-recover.html#cvrecov");
  EXPECT_EQ(topic(help.Files[1]), L"cv-recover.html#zip");
}

}  // namespace
