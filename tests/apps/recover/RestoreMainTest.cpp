// CorvaneRecover's main window in this process: what the command line
// preselects, what it keeps in its settings file, and its pictures.
#include "apps/recover/RestoreMain.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "apps/recover/RecoverProgram.h"
#include "archive/IniFileUtils.h"
#include "platform/Forms.h"
#include "tests/support/DialogShots.h"
#include "tests/support/TestSupport.h"

namespace {

// Each test gets a backup folder holding two gz files, one enc file and one plain file; Args opens
// the command line on that folder and names two of them, so the form starts on the "selected
// files" page with those two preselected.
class MainFormTest : public testing::Test {
protected:
  void SetUp() override {
    Backup = test::OutputDir() + L"\\backup";
    CreateDirectoryW(Backup.c_str(), nullptr);
    // Each file holds the single byte "x", so only the names and extensions reach the form.
    for (const wchar_t* name : {L"a.txt.gz", L"b.enc", L"c.txt", L"report.docx.gz"})
      test::WriteBytes(Backup + L"\\" + name, "x");
  }
  std::vector<std::wstring> Args() const { return {L"/path:" + Backup, L"a.txt.gz", L"b.enc"}; }
  std::wstring Backup;
};

// Reads the display names of the list view's selected items in index order; callers sort the names
// before comparing them.
std::vector<std::wstring> SelectedNames(TShellListView& List) {
  std::vector<std::wstring> names;
  for (const int index : List.SelectedIndexes()) names.push_back(List.Folders(index)->DisplayName());
  return names;
}

TEST_F(MainFormTest, CommandLineFilesArePreselectedInTheirFolder) {
  TMainForm form(SettleRecoverStart(Args()));
  form.Show();
  // Processing the queued messages lets the form finish its start-up work before its controls are
  // read.
  Application.ProcessMessages();
  EXPECT_TRUE(form.rbFiles.Checked());
  EXPECT_EQ(form.fShellTreeView.Path(), Backup);
  std::vector<std::wstring> names = SelectedNames(form.fShellListView);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"a.txt.gz", L"b.enc"}));
  // The folder holds gz and enc files: both boxes are ticked for it.
  EXPECT_TRUE(form.GzUnPackCB.Checked());
  EXPECT_TRUE(form.cbDecrypt.Checked());
  form.Hide();
}

// The first form is closed with a changed target and overwrite mode, which writes the ini; the
// second form opens on a stored size smaller than the designed one.
TEST_F(MainFormTest, SettingsGoToTheProgramsIniOnCloseAndANarrowWidthOpensAsDesigned) {
  int designedWidth = 0;
  std::wstring iniName;
  {
    TMainForm form(SettleRecoverStart(Args()));
    // The designed width is taken before the form is shown, as the width expected when the form is
    // reopened.
    designedWidth = form.DefWidth;
    iniName = form.IniName();
    form.Show();
    Application.ProcessMessages();
    form.cbTarget.SetText(L"C:\\Restored");
    form.rbOverwriteOlder.SetChecked(true);
    form.Close();
  }
  // The ini is read as raw bytes to check for the UTF-16LE mark FF FE at its start.
  const std::string bytes = test::ReadBytes(iniName);
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), std::string("\xFF\xFE"));
  {
    const auto ini = TUnicodeIniFile::CreateForRead(iniName);
    EXPECT_TRUE(ini->SectionExists(L"Unicode"));
    EXPECT_EQ(ini->ReadInteger(L"Config", L"Mode", -1), rmFiles);
    EXPECT_EQ(ini->ReadString(L"Config", L"Target", L""), L"C:\\Restored");
    EXPECT_EQ(ini->ReadString(L"Config", L"Source", L""), Backup);
    // Only the gz and decrypt bits are checked, because the backup folder holds gz and enc files.
    EXPECT_EQ(ini->ReadInteger(L"Config", L"Unpack", -1) & (ubGz | ubDecrypt), ubGz | ubDecrypt);
    // The split is stored as per-mille text, for example "640‰".
    EXPECT_NE(ini->ReadString(L"Config", L"Split", L"").find(L'\u2030'), std::wstring::npos);
    EXPECT_EQ(ini->ReadString(L"Destination", L"History0", L""), L"C:\\Restored");
  }
  {
    const auto ini = TUnicodeIniFile::CreateForWrite(iniName, false);
    // 200 by 100 is below the designed size, so the next form should open at DefWidth by
    // DefHeight.
    ini->WriteInteger(L"Config", L"Width", 200);
    ini->WriteInteger(L"Config", L"Height", 100);
    ini->UpdateFile();
  }
  TMainForm form(SettleRecoverStart({}));
  EXPECT_EQ(form.ClientWidth(), designedWidth);
  EXPECT_EQ(form.ClientHeight(), form.DefHeight);
  // Without arguments the stored mode stays.
  EXPECT_EQ(form.Start.Record.RMode, rmFiles);
}

// A folder written with and without its trailing backslash is one entry of
// the boxes' histories: in the settings read, in what the boxes add, in
// what is written back.
TEST_F(MainFormTest, FolderHistoriesHoldEachFolderOnce) {
  std::wstring iniName;
  {
    TMainForm form(SettleRecoverStart({}));
    iniName = form.IniName();
  }
  {
    const auto ini = TUnicodeIniFile::CreateForWrite(iniName, false);
    const wchar_t* const targets[] = {L"C:\\Restored\\", L"C:\\Restored", L"C:\\Other", L"C:\\"};
    for (int i = 0; i < 4; ++i) ini->WriteString(L"Destination", L"History" + std::to_wstring(i), targets[i]);
    ini->WriteString(L"Config", L"Target", L"C:\\Restored\\");
    ini->WriteString(L"Source", L"History0", Backup);
    ini->WriteString(L"Source", L"History1", Backup + L"\\");
    ini->UpdateFile();
  }
  {
    // The source is given with a trailing backslash, while the Source history already holds the
    // folder both with and without one.
    TMainForm form(SettleRecoverStart({L"/path:" + Backup + L"\\"}));
    form.Show();
    Application.ProcessMessages();
    form.cbTarget.SetText(L"C:\\Other\\");
    form.Close();
  }
  const auto ini = TUnicodeIniFile::CreateForRead(iniName);
  // Reads History0 to History5 and skips empty values.
  const auto history = [&](const wchar_t* Section) {
    std::vector<std::wstring> items;
    for (int i = 0; i < 6; ++i) {
      const std::wstring item = ini->ReadString(Section, L"History" + std::to_wstring(i), L"");
      if (!item.empty()) items.push_back(item);
    }
    return items;
  };
  EXPECT_EQ(history(L"Destination"), (std::vector<std::wstring>{L"C:\\Other", L"C:\\Restored", L"C:\\"}));
  EXPECT_EQ(history(L"Source"), std::vector<std::wstring>{Backup});
}

TEST_F(MainFormTest, StoredFilterIsShownAndAnUnusableOneTakesEverything) {
  std::wstring iniName;
  {
    TMainForm form(SettleRecoverStart({}));
    iniName = form.IniName();
  }
  // Judging by the cases, Mode 1 means "only", Mode 2 means "all except", and adding 8 marks the
  // filter as a regular expression.
  struct TCase {
    int Mode;
    std::wstring Filter, Shown;
    bool Regular;
  };
  const TCase cases[] = {
      {1, L"*.docx|*.xlsx", L"only *.docx|*.xlsx", false},
      {2, L"*.tmp", L"all except *.tmp", false},
      {1, L"*.*", L"All files", false},  // a mask list of everything is no filter
      {1, L"", L"All files", false},
      {9, L"\\.docx?$", L"only \\.docx?$", true},
      {9, L"(", L"only .", true},  // an expression it cannot use takes everything
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mode);
    {
      const auto ini = TUnicodeIniFile::CreateForWrite(iniName, false);
      ini->WriteInteger(L"Config", L"FilterMode", c.Mode);
      ini->WriteString(L"Config", L"Filter", c.Filter);
      ini->UpdateFile();
    }
    // Each case rewrites the ini first, so every new form reads that case's filter.
    TMainForm form(SettleRecoverStart({}));
    form.Show();
    EXPECT_EQ(form.edDFileFilter.Text(), c.Shown);
    EXPECT_EQ(form.edSFileFilter.Text(), c.Shown);
    EXPECT_EQ(form.lbDRegular.Visible(), c.Regular);
    form.Hide();
  }
}

TEST_F(MainFormTest, ScreenshotsInBothStylesAtTwoDpisInEnglishAndGerman) {
  int saved = 0;
  // The lambda runs once for each look: two styles, at two dpi, in two languages, which gives 8.
  test::ForEachLook(L"recover-main", [&](const std::wstring& Name, int Dpi, bool) {
    TMainForm form(SettleRecoverStart(Args()));
    // The dpi is changed before Show, so the form is laid out at that dpi when it is shown.
    form.ChangeDpi(Dpi);
    form.Show();
    // Only a picture that SettleAndSave reports as saved counts toward the 8.
    if (test::SettleAndSave(Name)) ++saved;
    form.Hide();
  });
  EXPECT_EQ(saved, 8);
}

}  // namespace
