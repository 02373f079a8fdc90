// The main window as the port of a scan and of the preview: the status
// window with Cancel while the commands that change the source wait, the
// Restore button and the moving bar, a close during the scan, and the one
// preview dialog it keeps.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/recover/PreviewDlg.h"
#include "apps/recover/RecoverProgram.h"
#include "apps/recover/RestoreMain.h"
#include "platform/Forms.h"
#include "tests/support/FormDriver.h"
#include "tests/support/TestSupport.h"

namespace {

class MainFormScanTest : public testing::Test {
protected:
  // The backup folder holds one file, so the main form opens on the file source with Restore
  // enabled.
  void SetUp() override {
    Backup = test::OutputDir() + L"\\scan-backup";
    CreateDirectoryW(Backup.c_str(), nullptr);
    test::WriteBytes(Backup + L"\\a.txt", "x");
    // Exceptions that reach the application are collected instead of shown, and TearDown fails the
    // test if there are any.
    Application.OnException = [this](const std::wstring& Message) { Errors.push_back(Message); };
  }
  void TearDown() override {
    // The hooks are global to Application, so they are cleared before the next test builds its own
    // form.
    Application.OnModalShown = nullptr;
    Application.OnException = nullptr;
    EXPECT_TRUE(Errors.empty()) << testing::PrintToString(Errors);
  }
  std::wstring Backup;
  std::vector<std::wstring> Errors;
};

// The control of that design name in the top-level window of that caption.
HWND ControlOf(const std::wstring& Caption, const std::wstring& Name) {
  HWND window = FindWindowW(nullptr, Caption.c_str());
  if (!window) return nullptr;
  struct TSearch {
    const std::wstring& Name;
    HWND Found = nullptr;
  } search{Name};
  EnumChildWindows(
      window,
      [](HWND Child, LPARAM Param) -> BOOL {
        auto* s = reinterpret_cast<TSearch*>(Param);
        if (GetPropW(Child, s->Name.c_str())) s->Found = Child;
        // Returning FALSE stops the enumeration at the first match.
        return s->Found == nullptr;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

TEST_F(MainFormScanTest, WhileTheStatusWindowShowsTheSourceStaysAndCancelEndsTheScan) {
  TMainForm form(SettleRecoverStart({L"/path:" + Backup}));
  form.Show();
  Application.ProcessMessages();
  ASSERT_TRUE(form.rbFiles.Checked());
  ASSERT_TRUE(form.btRestore.Enabled());

  form.ShowScanStatus(L"Scanning directories");
  EXPECT_TRUE(form.Scanning());
  EXPECT_FALSE(form.btRestore.Enabled());
  EXPECT_EQ(form.ProgressBar.Style(), npsContinuous);
  // The status window is a top-level window of its own, so its Cancel button is found through
  // Windows and not through the form.
  HWND cancel = ControlOf(L"Scanning directories", L"btnCancel");
  ASSERT_NE(cancel, nullptr) << "the status window with its Cancel button";
  form.ScanStatus(Backup);
  form.ScanInfo(L"Found: 3 files");
  EXPECT_FALSE(form.ScanCancelled());

  // The commands that would change the source or the page are ignored.
  FormDriver::Click(form.rbDirs);
  Application.ProcessMessages();
  EXPECT_TRUE(form.rbFiles.Checked());
  EXPECT_FALSE(form.rbDirs.Checked());
  EXPECT_EQ(form.pcSource.ActivePage(), &form.tsFiles);
  form.bbZipModeClick();
  EXPECT_EQ(form.pcMain.ActivePage(), &form.tsBackupDir);
  EXPECT_FALSE(form.edFolder.Enabled());
  EXPECT_FALSE(form.fShellTreeView.Enabled());

  // BM_CLICK goes straight to the button handle, the same way a user's click would.
  SendMessageW(cancel, BM_CLICK, 0, 0);
  EXPECT_TRUE(form.ScanCancelled());
  form.CloseScanStatus();
  EXPECT_FALSE(form.Scanning());
  EXPECT_TRUE(form.btRestore.Enabled());
  EXPECT_EQ(form.ProgressBar.Style(), npsNormal);
  EXPECT_TRUE(form.edFolder.Enabled());
  EXPECT_TRUE(form.fShellTreeView.Enabled());
  EXPECT_EQ(
      FindWindowW(nullptr, L"Scanning directories") && IsWindowVisible(FindWindowW(nullptr, L"Scanning directories")),
      false);
  // And work again afterwards.
  FormDriver::Click(form.rbDirs);
  Application.ProcessMessages();
  EXPECT_EQ(form.pcSource.ActivePage(), &form.tsDirs);

  // A second scan starts with Cancel cleared.
  form.ShowScanStatus(L"Scanning directories");
  EXPECT_FALSE(form.ScanCancelled());
  form.CloseScanStatus();
  form.Hide();
}

TEST_F(MainFormScanTest, ClosingTheWindowDuringAScanCancelsItAndClosesAfterIt) {
  TMainForm form(SettleRecoverStart({L"/path:" + Backup}));
  form.Show();
  Application.ProcessMessages();
  form.ShowScanStatus(L"Scanning directories");
  // Close only marks the scan cancelled. The window stays open until the scan's status window is
  // closed.
  form.Close();
  EXPECT_TRUE(form.Visible()) << "the window waits for the scan";
  EXPECT_TRUE(form.ScanCancelled());
  bool previewShown = false;
  Application.OnModalShown = [&](TForm& Form) {
    previewShown = true;
    Form.SetModalResult(mrOk);
  };
  form.CloseScanStatus();
  // What the scan would have shown is left out: the window is closing.
  form.ShowPreview(L"Files selected for restore", Backup, L"", 0, {{L"*.\\", 0}});
  EXPECT_FALSE(previewShown);
  // The close after the scan takes effect through queued messages, so they are pumped for up to 20
  // rounds of 10 ms.
  for (int i = 0; i < 20 && form.Visible(); ++i) {
    Application.ProcessMessages();
    Sleep(10);
  }
  EXPECT_FALSE(form.Visible());
}

TEST_F(MainFormScanTest, ThePreviewIsOneDialogShownModallyWithTheList) {
  TMainForm form(SettleRecoverStart({L"/path:" + Backup}));
  form.Show();
  Application.ProcessMessages();
  std::vector<TForm*> dialogs;
  std::vector<int> rows;
  std::wstring caption;
  Application.OnModalShown = [&](TForm& Form) {
    auto& preview = dynamic_cast<TShowFilePreview&>(Form);
    dialogs.push_back(&Form);
    rows.push_back(preview.lvwFiles.ItemCount());
    caption = Form.Caption();
    Form.SetModalResult(mrOk);
  };
  const TPreviewList list = {{L"*.\\", 1}, {L" a.txt|01.03.2024 10:15:00|1 KB"}, {L"*.\\empty", 0}};
  form.ShowPreview(L"Files selected for restore", Backup, L"1 file", 0, list);
  // poNotEmpty drops the folder whose count is 0, so the same three-line list shows 2 rows. Both
  // calls must reach the same dialog object.
  form.ShowPreview(L"Files selected for restore", Backup, L"1 file", poNotEmpty, list);
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0], dialogs[1]);
  EXPECT_EQ(rows, (std::vector<int>{3, 2}));
  EXPECT_EQ(caption, L"Files selected for restore");
  form.Hide();
}

}  // namespace
