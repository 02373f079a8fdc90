// The start routine's last barrier: an error that escapes the start or the
// run of an unattended path shows a box that closes itself, is handed to the
// program's report and ends the program with its own exit code.
#include "apps/common/ProgramStart.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Forms.h"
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

}  // namespace
