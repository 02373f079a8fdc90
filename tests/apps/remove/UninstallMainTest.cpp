// CorvaneRemove's window in this process on the Xvfb screen: its pictures,
// and the boxes of the maintenance tools.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/remove/MaintenanceStart.h"
#include "apps/remove/UninstallMain.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "tests/support/DialogShots.h"
#include "tests/support/TestSupport.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"

namespace {

class RemoveMain : public testing::Test {
protected:
  void SetUp() override {
    Program = test::OutputFile(L"program") + L"\\";
    std::filesystem::create_directories(std::filesystem::path(Program));
    test::WriteBytes(Program + L"unins000.exe", "MZ");
    Application.OnModalShown = [this](TForm& Form) {
      if (auto* box = dynamic_cast<TShowMsgDialog*>(&Form)) {
        Boxes.push_back(box->Caption() + L": " + box->MessageText());
        box->SetModalResult(mrCancel);
      }
    };
  }
  void TearDown() override {
    Application.OnModalShown = nullptr;
    SetMessageDialogOptions({});
    SetLanguageOptions({});
    SetIconStyleOptions({});
  }
  // Shown with the program folder holding the uninstaller, as installed.
  void ShowActive(TMainForm& Form) {
    const std::wstring saved = std::exchange(PrgPath, Program);
    Form.CvPath = L"C:\\Corvane\\Corvane.exe";
    Form.Show();
    PrgPath = saved;
    SendMessageW(Form.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    Application.ProcessMessages();
  }

  std::wstring Program;
  std::vector<std::wstring> Boxes;
};

TEST_F(RemoveMain, PicturesInBothStylesAtTwoDpiInEnglishAndGerman) {
  int saved = 0;
  test::ForEachLook(L"", [&](const std::wstring& Look, int Dpi, bool German) {
    SCOPED_TRACE(testing::PrintToString(Look));
    TMainForm form;
    form.ChangeDpi(Dpi);
    ShowActive(form);
    ASSERT_TRUE(form.Visible());
    EXPECT_EQ(form.Caption(), German ? L"Corvane deinstallieren" : L"Uninstall Corvane");
    EXPECT_FALSE(form.cbDelTasks.Checked());
    EXPECT_FALSE(form.cbDelSettings.Checked());
    if (test::SettleAndSave(L"remove-main" + Look)) ++saved;
    form.Hide();
  });
  EXPECT_EQ(saved, 8);
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
}

TEST_F(RemoveMain, TheToolsBoxesKeepTheirTextWholeAndASelfClosingOneIsInformation) {
  SelectMaintenanceVariants();
  InfoDialog(L"Backup|done", 5);
  ErrorDialog(L"Left|right");
  EXPECT_EQ(Boxes, (std::vector<std::wstring>{L"Information: Backup|done", L"Error: Left|right"}));
}

TEST_F(RemoveMain, TheToolsTakeTwoLetterLanguagesAndTheStyleSwitch) {
  SelectMaintenanceVariants();
  CfgFileName = test::OutputFile(L"none\\Corvane.cfg");
  EXPECT_EQ(GetLanguageCode({L"/lang:de-DE"}), L"de");
  EXPECT_EQ(GetIconStyle({L"/style:plain"}), 1);
  EXPECT_EQ(GetIconStyle({L"/design:plain"}), 0);
  UseLanguage(L"");
}

}  // namespace
