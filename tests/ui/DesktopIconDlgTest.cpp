// The desktop shortcut's option text, built and read back with tables, and
// the dialog driven from inside its modal loop: the task list, the
// automatic tasks, the run-as box, the error mask through its own dialog,
// F1 through the help viewer's double, and pictures with one and with three
// tasks in both styles, at 96 and 144 dpi, in English and German.
#include "ui/DesktopIconDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/BuConsts.h"
#include "platform/Forms.h"
#include "platform/Help.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "ui/ErrorActionDlg.h"
#include "ui/ShowMessageDlg.h"

namespace {

// Builds a TDesktopOptions with only the five fields the tables vary; every other field keeps what
// the default constructor gives it.
TDesktopOptions Opt(TStatusMode Status, bool Parallel, bool Changeable, TAfterAction Action, int ErrActions) {
  TDesktopOptions options;
  options.Status = Status;
  options.Parallel = Parallel;
  options.ActionChangeable = Changeable;
  options.Action = Action;
  options.ErrActions = ErrActions;
  return options;
}

// The expected texts fix the switch order: prompt, parallel, hide, noaction, the end or suspend
// action, then erractions, each with a leading blank. A zero mask writes no /erractions. /noaction
// appears only in the third case, where the action is not changeable and parallel processing is
// off. The defaults alone give " /prompt:delay /hide".
TEST(DesktopOptions, TheOptionsAreWrittenInTheirOrder) {
  struct TCase {
    const char* Name;
    TDesktopOptions Options;
    std::wstring Text;
  };
  const std::vector<TCase> cases = {
      {"the defaults", TDesktopOptions(), L" /prompt:delay /hide"},
      {"not visible, parallel, shutdown, mask 3", Opt(smQuiet, true, false, aaShutdown, 3),
       L" /prompt:quiet /parallel /hide /end:shutdown /erractions:3"},
      {"no action change without parallel processing", Opt(smSilent, false, false, aaStandby, 0),
       L" /prompt:silent /hide /noaction /suspend:standby"},
      {"lock and shutdown", Opt(smWait, false, true, aaLockDown, 0), L" /prompt:wait /hide /end:lockdown"},
  };
  // All cases share one EXPECT_EQ, so the trace names the failing case.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(BuildDesktopOptions(c.Options), c.Text);
  }
}

// Each text is read into default options and written again. The rows show that a read text always
// gains /hide, keeps a missing prompt at delay, and expands a prompt or suspend abbreviation such
// as -p:q to /prompt:quiet. When several actions are given, only the last one survives. Unknown
// switches are kept verbatim, quoted if they hold a blank. A field not starting with a slash or
// dash is dropped, and /par stays as written rather than becoming /parallel.
TEST(DesktopOptions, EverySwitchReadComesBackExactlyOnce) {
  struct TCase {
    const char* Name;
    std::wstring Text, Rebuilt;
  };
  const TCase cases[] = {
      {"prompt silent", L"/prompt:silent", L" /prompt:silent /hide"},
      {"abbreviated", L"-p:q /e:hy -s:h", L" /prompt:quiet /hide /suspend:hibernate"},
      {"the dialog's own switches set its boxes", L"/parallel /noaction /erractions:12 /verify /prompt:e",
       L" /prompt:error /parallel /hide /erractions:12 /verify"},
      {"noaction without parallel; a kept switch with a blank stays quoted", L"/noaction \"/x:a b\"",
       L" /prompt:delay /hide /noaction \"/x:a b\""},
      {"an action no button shows is kept", L"/end:poweroff /prompt:w", L" /prompt:wait /hide /end:poweroff"},
      {"at most one action", L"/end:poweroff /suspend:standby", L" /prompt:delay /hide /suspend:standby"},
      {"a field without a slash is dropped", L"word /hide", L" /prompt:delay /hide"},
      {"abbreviations of the dialog's own switches stay as they are", L"/par", L" /prompt:delay /hide /par"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Fresh default options for each case, so whatever Text does not set shows up as a default in
    // Rebuilt.
    TDesktopOptions options;
    ReadDesktopOptions(c.Text, options);
    EXPECT_EQ(BuildDesktopOptions(options), c.Rebuilt);
  }
}

// Records help topics instead of opening the viewer.
class THelpDouble : public IHtmlHelp {
public:
  // Always reports the viewer as installed, so the F1 path goes on to HtmlHelpCall and leaves a
  // call to record.
  bool Installed() override { return true; }
  // Records the call as "file|data", reading Data as a wide string when it is non-zero; a null
  // file or zero data gives an empty part. The non-null handle it returns reports the call as
  // answered.
  HWND HtmlHelpCall(HWND, const wchar_t* File, UINT, DWORD_PTR Data) override {
    Calls.push_back(std::wstring(File ? File : L"") + L"|" + (Data ? reinterpret_cast<const wchar_t*>(Data) : L""));
    return reinterpret_cast<HWND>(1);
  }
  // In call order; the F1 test looks only at the first entry.
  std::vector<std::wstring> Calls;
};

class DesktopIconDlg : public test::TDialogTest {
protected:
  // Installs one OnModalShown handler that serves every modal form the test opens. The nested
  // error-action dialog gets boxes 1 and 2 ticked, so its mask is 1|2 = 3. The desktop dialog gets
  // Action, and any other form is cancelled. A desktop dialog that Action leaves open ends with
  // mrAbort, so the modal call returns instead of hanging.
  void Drive(std::function<void(TDesktopIconDialog&)> Action) {
    // Action is captured by value because the handler runs after Drive has returned.
    Application.OnModalShown = [Action](TForm& Form) {
      if (auto* errors = dynamic_cast<TErrorActionDialog*>(&Form)) {
        FormDriver::Tick(errors->cbErr1, true);
        FormDriver::Tick(errors->cbErr2, true);
        FormDriver::Click(errors->OKBtn);
      } else if (auto* dialog = dynamic_cast<TDesktopIconDialog*>(&Form)) {
        Action(*dialog);
        // Lets the clicks Action caused be processed before ModalResult is read; otherwise an OK
        // still in the queue would be overridden by mrAbort.
        Application.ProcessMessages();
        if (dialog->ModalResult() == mrNone) dialog->SetModalResult(mrAbort);
      } else {
        Form.SetModalResult(mrCancel);
      }
    };
  }
};

// Quiet status, parallel processing, shutdown and the mask 3 from the nested dialog give the same
// text as the second row of the build table. The auto-task index passed in as 5 comes back as -1,
// because no automatic task list is offered: the third argument is empty.
TEST_F(DesktopIconDlg, TheChoicesBecomeTheOptionText) {
  Drive([](TDesktopIconDialog& D) {
    // The item index is set straight from the enum value, so the order of rgStatus items must
    // follow TStatusMode.
    D.rgStatus.SetItemIndex(smQuiet);
    FormDriver::Tick(D.cbParallel, true);
    FormDriver::Click(D.rbShutdown);
    // Opens the nested error-action dialog; Drive's handler ticks its first two boxes and
    // confirms, which supplies /erractions:3.
    FormDriver::Click(D.bbErrorAction);
    FormDriver::Click(D.OKBtn);
  });
  std::wstring shortcut = L"Backup", description = L"Nightly", options;
  int runAs = 0, autoTask = 5;
  ASSERT_TRUE(ShowDesktopIconDialog(L"Shortcut", L"A \"B c\" D", L"", shortcut, description, options, runAs, autoTask));
  EXPECT_EQ(options, L" /prompt:quiet /parallel /hide /end:shutdown /erractions:3");
  EXPECT_EQ(runAs, 0);
  EXPECT_EQ(autoTask, -1);
}

// "A \"B c\" D" holds three tasks, because the quoted part is one name. With three tasks the edit
// shows a count, the hint lists the names, parallel processing is offered, and both the auto-task
// button and the run-as box stay hidden even though an automatic task list is given.
TEST_F(DesktopIconDlg, ThreeTasksAreCountedAndOfferParallelProcessing) {
  std::wstring text, hint;
  bool autoButton = true, parallel = false, runAsShown = true;
  Drive([&](TDesktopIconDialog& D) {
    text = D.edTasks.Text();
    hint = D.edTasks.Hint();
    autoButton = D.btAutoTask.Visible();
    parallel = D.cbParallel.Visible();
    runAsShown = D.cbRunAs.Visible();
    FormDriver::Click(D.CancelBtn);
  });
  std::wstring shortcut, description, options = L"/prompt:silent";
  int runAs = -1, autoTask = -1;
  // Cancel makes the call return false and leaves options exactly as passed in.
  EXPECT_FALSE(
      ShowDesktopIconDialog(L"Shortcut", L"A \"B c\" D", L"1:Daily", shortcut, description, options, runAs, autoTask));
  EXPECT_EQ(text, L"3 selected tasks");
  // The hint splits at blanks outside quotes, drops the quotes and joins the names with CR LF.
  EXPECT_EQ(hint, L"A\r\nB c\r\nD");
  EXPECT_FALSE(autoButton);
  EXPECT_TRUE(parallel);
  EXPECT_FALSE(runAsShown);
  EXPECT_EQ(options, L"/prompt:silent") << "Cancel leaves the options";
}

// With the tasks "1:Daily,2:Weekly", item 3 of cbAutoTask is the one the expectations show as
// automatic backup 2, Weekly, and the last item chooses no automatic task. Choosing a task
// replaces the task text and description and hides cbAction. Choosing none brings back "Task1" and
// "Mine". The final choice plus a ticked run-as box and OK gives autoTask 2, runAs 1 and the
// automatic description.
TEST_F(DesktopIconDlg, AnAutomaticTaskReplacesTheTasksUntilNoneIsChosen) {
  std::wstring chosenTasks, chosenDescription, backTasks, backDescription;
  bool actionHidden = false;
  int status = -1;
  Drive([&](TDesktopIconDialog& D) {
    // Read before any choice, so it shows how "/prompt:silent" was read in: smSilent.
    status = D.rgStatus.ItemIndex();
    // Calls OnSelect itself after setting the index, so the dialog handles the change as it would
    // a user's pick.
    const auto choose = [&D](int Index) {
      D.cbAutoTask.SetItemIndex(Index);
      D.cbAutoTask.OnSelect(&D.cbAutoTask);
    };
    choose(3);
    chosenTasks = D.edTasks.Text();
    chosenDescription = D.edDescription.Text();
    actionHidden = !D.cbAction.Visible();
    choose(D.cbAutoTask.ItemCount() - 1);
    backTasks = D.edTasks.Text();
    backDescription = D.edDescription.Text();
    choose(3);
    FormDriver::Tick(D.cbRunAs, true);
    FormDriver::Click(D.OKBtn);
  });
  std::wstring shortcut = L"Backup", description = L"Mine", options = L"/prompt:silent";
  int runAs = 0, autoTask = -1;
  ASSERT_TRUE(ShowDesktopIconDialog(L"Shortcut", L"Task1", L"1:Daily,2:Weekly", shortcut, description, options, runAs,
                                    autoTask));
  EXPECT_EQ(status, smSilent);
  EXPECT_EQ(chosenTasks, L"Automatic backup 2: Weekly");
  EXPECT_EQ(chosenDescription, L"Automatic backup 2: Weekly");
  EXPECT_TRUE(actionHidden);
  EXPECT_EQ(backTasks, L"Task1");
  EXPECT_EQ(backDescription, L"Mine");
  // 2 is the task number from "2:Weekly", not the combo index 3 that was chosen.
  EXPECT_EQ(autoTask, 2);
  EXPECT_EQ(runAs, 1);
  EXPECT_EQ(description, L"Automatic backup 2: Weekly");
}

// The run-as choice as a flag: the box is always shown and starts
// unticked; only OK hands its state back.
TEST_F(DesktopIconDlg, TheRunAsFlagIsOfferedAndChangesOnlyOnOk) {
  // The box starts unticked whatever Before is, so "left, OK" turns true into false. Only Cancel
  // keeps Before, and the shortcut name never changes.
  const struct {
    const char* Name;
    bool Before, Tick, Ok, After;
  } cases[] = {
      {"ticked, OK", false, true, true, true},
      {"left, OK", true, false, true, false},
      {"ticked, Cancel", false, true, false, false},
      {"left, Cancel", true, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    bool shown = false, tickedAtStart = true;
    Drive([&](TDesktopIconDialog& D) {
      shown = D.cbRunAs.Visible();
      tickedAtStart = D.cbRunAs.Checked();
      if (c.Tick) FormDriver::Tick(D.cbRunAs, true);
      FormDriver::Click(c.Ok ? D.OKBtn : D.CancelBtn);
    });
    std::wstring shortcut = L"CvSched-Weekly", description = L"Weekly", options = L" /hide /logmode:1";
    bool runAs = c.Before;
    EXPECT_EQ(ShowDesktopIconDialogRunAs(L"Shortcut", L"Weekly", shortcut, description, options, runAs), c.Ok);
    EXPECT_TRUE(shown);
    EXPECT_FALSE(tickedAtStart);
    EXPECT_EQ(runAs, c.After);
    EXPECT_EQ(shortcut, L"CvSched-Weekly");
  }
}

// edTasks takes a tab stop only when ScreenReaderActive was set as the dialog was constructed. The
// global is saved and put back, so later tests see the value they started with.
TEST_F(DesktopIconDlg, AScreenReaderReachesTheReadOnlyTaskList) {
  const bool previous = ScreenReaderActive;
  for (const bool reader : {false, true}) {
    SCOPED_TRACE(reader);
    ScreenReaderActive = reader;
    TDesktopIconDialog dialog;
    EXPECT_EQ(dialog.edTasks.TabStop(), reader);
  }
  ScreenReaderActive = previous;
}

TEST_F(DesktopIconDlg, F1OpensTheDialogsHelpTopic) {
  THelpDouble help;
  // SetHtmlHelpViewer returns the viewer it replaces, so it can be restored afterwards.
  IHtmlHelp* previous = SetHtmlHelpViewer(&help);
  Drive([](TDesktopIconDialog& D) {
    FormDriver::PressKey(VK_F1);
    FormDriver::Click(D.CancelBtn);
  });
  std::wstring shortcut, description, options;
  ShowDesktopIconDialogDefault(L"Shortcut", L"Task1", shortcut, description, options);
  // Restored before the ASSERT, because a failing assertion returns at once and would leave a
  // pointer to the local double installed.
  SetHtmlHelpViewer(previous);
  ASSERT_FALSE(help.Calls.empty());
  // Only the topic name is checked; the file part of the call is not.
  EXPECT_NE(help.Calls[0].find(L"cv-dlink.html"), std::wstring::npos) << help.Calls[0];
}

// ForEachLook runs the lambda once for each of 8 looks: two styles, two dpi values and two
// languages. Each look shows one task with an automatic list and three tasks without one, which
// gives 16 pictures. saved counts only pictures SettleAndSave reports as written.
TEST_F(DesktopIconDlg, Pictures) {
  int saved = 0;
  test::ForEachLook(L"", [&](const std::wstring& Suffix, int Dpi, bool German) {
    for (const bool three : {false, true}) {
      TDesktopIconDialog dialog;
      dialog.ChangeDpi(Dpi);
      // Takes the picture once the dialog is shown, then cancels, so Execute returns and the next
      // layout can start.
      Application.OnModalShown = [&](TForm& Form) {
        if (test::SettleAndSave((three ? L"desktopicon-three" : L"desktopicon-one") + Suffix)) ++saved;
        Form.SetModalResult(mrCancel);
      };
      std::wstring shortcut = L"Backup", description = German ? L"Nächtliche Sicherung" : L"Nightly backup";
      std::wstring options = L"/prompt:error /end:shutdown /erractions:3";
      int runAs = 0, autoTask = -1;
      dialog.Execute(German ? L"Desktop-Verknüpfung" : L"Desktop shortcut",
                     three ? L"Daily \"My data\" Weekly" : L"Daily", three ? L"" : L"1:Daily,2:Weekly", shortcut,
                     description, options, runAs, autoTask);
    }
  });
  EXPECT_EQ(saved, 16);
}

}  // namespace
