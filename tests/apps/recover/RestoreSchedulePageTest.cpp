// The "files from schedule" page of CorvaneRecover's main window in this
// process: its controls with the preview button, in pictures of both
// styles at two dpi, English and German.
#include "apps/recover/RestoreMain.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "platform/Forms.h"
#include "tests/support/DialogShots.h"
#include "tests/support/TestSupport.h"

namespace {

TEST(SchedulePage, ScreenshotsInBothStylesAtTwoDpisInEnglishAndGerman) {
  const std::wstring sets = test::OutputDir() + L"\\sets";
  CreateDirectoryW(sets.c_str(), nullptr);
  int saved = 0;
  test::ForEachLook(L"recover-schedule-page", [&](const std::wstring& Name, int Dpi, bool) {
    TMainForm form({L"/sched", L"/path:" + sets});
    form.ChangeDpi(Dpi);
    form.Show();
    EXPECT_TRUE(form.rbSched.Checked());
    EXPECT_TRUE(form.bbPreviewSched.Visible());
    EXPECT_FALSE(form.bbPreviewSched.Hint().empty());
    if (test::SettleAndSave(Name)) ++saved;
    form.Hide();
  });
  EXPECT_EQ(saved, 8);
}

}  // namespace
