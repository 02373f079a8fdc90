// The source pages of CorvaneRecover's main window in this process: the
// "whole directory" page with its security-copy group and the "files from
// schedule" page, each with its preview button, in pictures of both styles
// at two dpi, English and German.
#include "apps/recover/RestoreMain.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "apps/recover/RecoverProgram.h"
#include "platform/Forms.h"
#include "tests/support/DialogShots.h"
#include "tests/support/TestSupport.h"

namespace {

struct TPage {
  const wchar_t* Picture;
  const wchar_t* Switch;  // the command line's mode switch
  TTabSheet TMainForm::*Sheet;
  TLmButton TMainForm::*Preview;
  bool BakFiles;  // the security-copy group shows
};
const TPage kPages[] = {
    {L"recover-dir-page", L"/dir", &TMainForm::tsDirs, &TMainForm::bbPreviewDir, true},
    {L"recover-schedule-page", L"/sched", &TMainForm::tsSched, &TMainForm::bbPreviewSched, false},
};

TEST(SourcePages, ScreenshotsInBothStylesAtTwoDpisInEnglishAndGerman) {
  const std::wstring backup = test::OutputDir() + L"\\pages-backup";
  CreateDirectoryW(backup.c_str(), nullptr);
  for (const TPage& page : kPages) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(page.Picture)));
    int saved = 0;
    test::ForEachLook(page.Picture, [&](const std::wstring& Name, int Dpi, bool) {
      TMainForm form(SettleRecoverStart({page.Switch, L"/path:" + backup}));
      form.ChangeDpi(Dpi);
      form.Show();
      EXPECT_EQ(form.pcSource.ActivePage(), &(form.*page.Sheet));
      EXPECT_TRUE((form.*page.Preview).Visible());
      EXPECT_EQ(form.gbBakFiles.Visible(), page.BakFiles);
      if (test::SettleAndSave(Name)) ++saved;
      // A window wider than the screen (144 dpi) a second time with its
      // right edge on the screen's, where the security copies' group sits.
      const int screen = GetSystemMetrics(SM_CXSCREEN);
      if (form.Left() + form.Width() > screen) {
        form.SetLeft(screen - form.Width());
        if (test::SettleAndSave(Name + L"-right")) ++saved;
      }
      form.Hide();
    });
    EXPECT_EQ(saved, 12);
  }
}

}  // namespace
