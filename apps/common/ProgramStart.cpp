#include "apps/common/ProgramStart.h"

#include <exception>

#include "apps/common/ProgramPort.h"
#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "platform/CommandLine.h"
#include "platform/Exceptions.h"
#include "platform/Forms.h"
#include "platform/Gettext.h"
#include "platform/Handles.h"
#include "platform/TextCodec.h"
#include "ui/HintKey.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"

namespace {

// The text of the exception being handled.
std::wstring CurrentExceptionText() {
  try {
    throw;
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return FromUtf8(e.what());
  } catch (...) {
    return _(L"An unexpected error occurred.");
  }
}

// Nobody may be there to answer: the box goes by itself, then the error is
// written where the program's unattended errors go.
int EndUnattendedRun(const TProgramDescription& Program, const std::vector<std::wstring>& Args) noexcept {
  try {
    const std::wstring text = CurrentExceptionText();
    try {
      ErrorDialog(text, UnattendedBoxSeconds());
    } catch (...) {
      // Without a box the error is still written below.
    }
    if (Program.ReportUnattendedError) Program.ReportUnattendedError(Args, text);
  } catch (...) {
    // Nothing more can be told; the exit code still says it.
  }
  return kUnattendedErrorExitCode;
}

}  // namespace

void ReportToEventLog(const std::vector<std::wstring>&, const std::wstring& Text) { ReportUnattendedEvent(Text); }

int RunProgram(const TProgramDescription& Program) {
  // The main thread is a COM apartment for the program's whole run: the
  // forms connect to the Task Scheduler as they are made, and the shell's
  // dialogs and file operations want it too.
  const TComInit com;
  std::vector<std::wstring> args;
  try {
    args = CommandLineArgs();
    InitLanguage(ReadIniPathSetting(L"Corvane6\\"), L"Corvane.cfg", Program.Domains, args);
    LoadIconSets(PrgPath + L"images", Program.IconSets);
    ConnectCvUtilsMessages();
    ConnectHintKey();
    Application.SetTitle(_(Program.Title));
    const std::unique_ptr<TForm> form = Program.MainForm(args);
    if (Program.Unattended)
      if (const std::optional<int> exitCode = Program.Unattended(*form)) return *exitCode;
    Application.Run(*form);
  } catch (...) {
    bool unattended = false;
    try {
      unattended = Program.UnattendedAsked && Program.UnattendedAsked(args);
    } catch (...) {
      unattended = false;
    }
    if (unattended) return EndUnattendedRun(Program, args);
    Application.HandleException();
    return 0;
  }
  return 0;
}
