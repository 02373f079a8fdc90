// The start routine's last barrier: an error that escapes the start or the
// run of an unattended path shows a box that closes itself, is handed to the
// program's report and ends the program with its own exit code. And the
// start record a program's main window is handed: read once the places are
// settled, before the settings file is named from it.
#include "apps/common/ProgramStart.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/BuConsts.h"
#include "foundation/InitProg.h"
#include "platform/Exceptions.h"
#include "platform/Forms.h"
#include "tests/support/TestSupport.h"
#include "ui/ShowMessageDlg.h"

namespace {

TEST(ProgramStart, AnErrorOfAnUnattendedStartOrRunClosesItsBoxAndIsReported) {
  const struct {
    const char* Name;
    bool InForm;  // thrown while the main form is made, else in the unattended run
    std::function<void()> Throw;
    std::wstring Text;
  } cases[] = {
      {"the settings file cannot be read", true,
       [] { throw EFOpenError(L"Cannot open file \"x.ini\". Sharing violation"); },
       L"Cannot open file \"x.ini\". Sharing violation"},
      {"an error the program did not expect", false, [] { throw std::length_error("basic_string::_M_create"); },
       L"basic_string::_M_create"},
  };
  SetUnattendedBoxSeconds(1);
  int boxes = 0;
  Application.OnModalShown = [&](TForm&) { ++boxes; };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    boxes = 0;
    std::vector<std::wstring> reported;
    const int code = RunProgram({.Title = L"Frame test",
                                 .MainForm = [&](const std::vector<std::wstring>&) -> std::unique_ptr<TForm> {
                                   if (c.InForm) c.Throw();
                                   return std::make_unique<TForm>(TFormArgs{.Caption = L"Frame test main form"});
                                 },
                                 .Unattended = [&](TForm&) -> std::optional<int> {
                                   c.Throw();
                                   return 0;
                                 },
                                 .UnattendedAsked = [](const std::vector<std::wstring>&) { return true; },
                                 .ReportUnattendedError = [&](const std::vector<std::wstring>&,
                                                              const std::wstring& Text) { reported.push_back(Text); }});
    EXPECT_EQ(code, kUnattendedErrorExitCode);
    EXPECT_EQ(reported, std::vector<std::wstring>{c.Text});
    EXPECT_EQ(boxes, 1) << "one box, and nobody closed it";
  }
  Application.OnModalShown = nullptr;
  SetUnattendedBoxSeconds(0);
}

// The start record of a program whose first argument names its settings folder.
struct TFolderStart {
  std::wstring Folder;
  std::wstring AppPathSeen;
};

TEST(ProgramStart, TheRecordIsReadWithThePlacesSettledAndNamesTheSettingsFile) {
  TProgram<TFolderStart> program{
      .Name = L"FrameTest", .Version = L" - Vers. 1.0", .ReadSwitches = [](TProgramStart<TFolderStart>& Start) {
        Start.Record.AppPathSeen = Start.Places.AppPath;
        if (!Start.Args.empty()) Start.Record.Folder = Start.Args.front();
      }};
  // Without a rule of its own the program's file lies in the suite's settings folder.
  const TProgramStart<TFolderStart> plain = SettleProgramStart(program, {});
  EXPECT_FALSE(plain.Record.AppPathSeen.empty());
  EXPECT_EQ(plain.Record.AppPathSeen, plain.Places.AppPath);
  EXPECT_EQ(plain.IniName, SettingsFolder + PrgName + L".ini");
  EXPECT_TRUE(plain.IniFolder.empty());

  // A folder the command line names holds the file and becomes the settings folder.
  program.SettleSettingsFile = [](TProgramStart<TFolderStart>& Start) {
    Start.IniName = Start.Record.Folder + L"own.ini";
    Start.IniFolder = Start.Record.Folder;
  };
  const std::wstring folder = test::OutputDir() + L"\\own settings\\";
  const TProgramStart<TFolderStart> named = SettleProgramStart(program, {folder});
  EXPECT_EQ(named.IniName, folder + L"own.ini");
  EXPECT_EQ(SettingsFolder, folder);
}

}  // namespace
