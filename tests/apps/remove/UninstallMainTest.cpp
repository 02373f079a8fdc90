// CorvaneRemove's window in this process on the Xvfb screen: its pictures,
// and the boxes of the maintenance tools.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "apps/remove/MaintenanceStart.h"
#include "apps/remove/UninstallMain.h"
#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinShell.h"
#include "tests/support/DialogShots.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestSupport.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

// Each test gets a program folder that holds an uninstaller file, as an installed program would.
// Every modal box is answered Cancel and recorded in Boxes as "caption: text", so a test that
// expects no boxes can check that Boxes is empty.
class RemoveMain : public testing::Test {
protected:
  void SetUp() override {
    // The trailing backslash lets file names be appended straight to Program, as in Program +
    // L"unins000.exe".
    Program = test::OutputFile(L"program") + L"\\";
    std::filesystem::create_directories(std::filesystem::path(Program));
    test::WriteBytes(Program + L"unins000.exe", "MZ");
    // Each modal form goes to test::AnswerBox with Cancel and a formatter that renders a
    // TShowMsgDialog as "Caption: text"; that is the shape the Boxes entries take in the tests
    // below.
    Application.OnModalShown = [this](TForm& Form) {
      test::AnswerBox(Form, Boxes, mrCancel,
                      [](const TShowMsgDialog& Box) { return Box.Caption() + L": " + Box.MessageText(); });
    };
  }
  void TearDown() override {
    // The recording hook is dropped first, and then every option set touched here and the language
    // are reset to empty, so the next test starts from the defaults.
    Application.OnModalShown = nullptr;
    SetMessageDialogOptions({});
    SetLanguageOptions({});
    SetIconStyleOptions({});
    SetPlacementOptions({});
    SetStandardFolderOptions({});
    SetVersionInfoOptions({});
    SetEngineLookupOptions({});
    UseLanguage(L"");
  }
  // Shown with the program folder holding the uninstaller, as installed.
  void ShowActive(TMainForm& Form) {
    // PrgPath points at Program only while Show runs, so the form sees the installed layout, and
    // the global is restored before the activation message. CvPath is set before Show so the
    // window opens with an engine path already known.
    const std::wstring saved = std::exchange(PrgPath, Program);
    Form.CvPath = L"C:\\Corvane\\Corvane.exe";
    Form.Show();
    PrgPath = saved;
    // The activation is sent by hand, and ProcessMessages lets the form handle it before any check
    // or picture.
    SendMessageW(Form.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    Application.ProcessMessages();
  }

  // The program folder, with a trailing backslash, built anew for each test by SetUp.
  std::wstring Program;
  // The boxes seen so far, each as "caption: text".
  std::vector<std::wstring> Boxes;
};

// ForEachLook calls the body once for each look; 8 saved pictures are two styles, times two dpi
// values, times English and German.
TEST_F(RemoveMain, PicturesInBothStylesAtTwoDpiInEnglishAndGerman) {
  int saved = 0;
  test::ForEachLook(L"", [&](const std::wstring& Look, int Dpi, bool German) {
    SCOPED_TRACE(testing::PrintToString(Look));
    // Each look gets a fresh form, so the ChangeDpi call comes before the first Show.
    TMainForm form;
    form.ChangeDpi(Dpi);
    ShowActive(form);
    ASSERT_TRUE(form.Visible());
    EXPECT_EQ(form.Caption(), German ? L"Corvane deinstallieren" : L"Uninstall Corvane");
    EXPECT_FALSE(form.cbDelTasks.Checked());
    EXPECT_FALSE(form.cbDelSettings.Checked());
    // Only the looks whose picture was saved are counted, so a look that failed to save shows up
    // as a count below 8.
    if (test::SettleAndSave(L"remove-main" + Look)) ++saved;
    form.Hide();
  });
  EXPECT_EQ(saved, 8);
  EXPECT_TRUE(Boxes.empty()) << testing::PrintToString(Boxes);
}

TEST_F(RemoveMain, TheToolsBoxesKeepTheirTextWholeAndASelfClosingOneIsInformation) {
  // The remove tool's variants are chosen first, so the box functions below use CorvaneRemove's
  // captions.
  SelectMaintenanceVariants(mtRemove);
  InfoDialog(L"Backup|done", 5);
  ErrorDialog(L"Left|right");
  // The "|" in each text survives whole, and the box given the extra argument still carries the
  // Information caption.
  EXPECT_EQ(Boxes, (std::vector<std::wstring>{L"Information: Backup|done", L"Error: Left|right"}));
}

TEST_F(RemoveMain, TheToolsTakeTwoLetterLanguagesAndTheStyleSwitch) {
  SelectMaintenanceVariants(mtRemove);
  // The settings file named here is one the test never writes, so neither switch can be answered
  // from a file.
  CfgFileName = test::OutputFile(L"none\\Corvane.cfg");
  EXPECT_EQ(GetLanguageCode({L"/lang:de-DE"}), L"de");
  // "/style:plain" gives 1, while the unknown switch "/design:plain" leaves the default 0.
  EXPECT_EQ(GetIconStyle({L"/style:plain"}), 1);
  EXPECT_EQ(GetIconStyle({L"/design:plain"}), 0);
}

// Both tools' boxes speak German (CorvaneHalt's from its own domain
// "dialogs"); CorvaneHalt's is centred on the program's window at any
// negative point, CorvaneRemove's keeps the screen's centre at (-1, 0).
TEST_F(RemoveMain, EachToolTranslatesAndPlacesItsBoxesItsOwnWay) {
  // Each row gives a tool, a point, and the caption and position its error box must have; for
  // example, (-1, 0) gives poScreenCenter for remove but poMainFormCenter for halt.
  test::UseGerman();
  const struct {
    const char* Name;
    TMaintenanceTool Tool;
    POINT Pos;
    std::wstring Title;
    TPosition Position;
  } cases[] = {
      {"remove, (-1, 0)", mtRemove, CenterPos, L"Fehler", poScreenCenter},
      {"remove, a negative y", mtRemove, {300, -1}, L"Fehler", poMainFormCenter},
      {"remove, a point", mtRemove, {300, 200}, L"Fehler", poDesigned},
      {"halt, (-1, 0)", mtHalt, CenterPos, L"Fehler", poMainFormCenter},
      {"halt, the default point", mtHalt, DefaultPos, L"Fehler", poMainFormCenter},
      {"halt, a point", mtHalt, {300, 200}, L"Fehler", poDesigned},
  };
  // The tool is chosen anew for each row, so the two tools can be compared under the same German
  // texts.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    SelectMaintenanceVariants(c.Tool);
    std::wstring title;
    TPosition position = poDesigned;
    // This hook replaces SetUp's recorder for the rest of the test: it keeps the caption and
    // position of the box and cancels it, so Boxes stays empty here.
    Application.OnModalShown = [&](TForm& Form) {
      title = Form.Caption();
      position = Form.Position();
      Form.SetModalResult(mrCancel);
    };
    ErrorDialogAt(c.Pos, L"Text");
    EXPECT_EQ(title, c.Title);
    EXPECT_EQ(position, c.Position);
  }
}

// CorvaneRemove finds the engine beside it; one in the current folder does
// not count.
TEST_F(RemoveMain, TheEngineIsFoundBesideTheProgramNotInTheCurrentFolder) {
  // A Corvane.exe is placed in the current folder; the first form is built before one exists in
  // Program, the second after, so the two paths show where the form looks.
  const std::wstring current = test::OutputFile(L"current") + L"\\";
  std::filesystem::create_directories(std::filesystem::path(current));
  test::WriteBytes(current + L"Corvane.exe", "MZ");
  wchar_t saved[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, saved);
  SetCurrentDirectoryW(current.c_str());
  // Both forms are built while PrgPath names Program; the form picks up its engine path when it is
  // constructed, as the two differing results show.
  const std::wstring savedPrgPath = std::exchange(PrgPath, Program);
  SelectMaintenanceVariants(mtRemove);
  TMainForm withoutEngine;
  test::WriteBytes(Program + L"Corvane.exe", "MZ");
  TMainForm beside;
  // The path, the current folder and the extra engine file are all restored before the checks, so
  // a failed check does not leave them behind for later tests.
  PrgPath = savedPrgPath;
  SetCurrentDirectoryW(saved);
  DeleteFileW((Program + L"Corvane.exe").c_str());
  EXPECT_EQ(withoutEngine.CvPath, L"");
  EXPECT_EQ(beside.CvPath, Program + L"Corvane.exe");
}

}  // namespace
