#pragma once
// How a restore run talks to the user: the narrow set of questions, boxes
// and displays the main window implements for it. A console tool or a test
// implements it too, so a run never needs the window.
//
// Every call comes on the main thread, often from inside the run's wait for
// a worker (while window messages are served).
#include <string>
#include <vector>

#include "apps/common/ProgramPort.h"
#include "apps/recover/PreviewList.h"
#include "platform/Threads.h"

// Where a run stands, for the buttons of the window.
enum class TRunState {
  Idle,       // no run: "Restore", Pause disabled, Open and the mode buttons enabled
  Running,    // "Stop", Pause enabled showing "Pause", Open and the other page's mode button disabled
  Paused,     // as Running, Pause showing "Continue"
  Finishing,  // the files are done, the summary shows: Pause disabled
  Stopping,   // Stop was pressed, the run is winding down: "Restore" but disabled,
              // Pause and Open disabled, until the state becomes Idle
};

enum class TPasswordAnswer { Ok, Skip, Cancel };

// The questions, errors and progress of IProgramPort: ConfirmYesNo and
// ShowError are placed by the window, ShowProgress sets the progress bar.
class IRestorePort : public IProgramPort {
public:
  // The password dialog titled with the window's caption. Prompt is the
  // whole text; Skip offers the Skip button. On Ok, Password holds what was
  // entered (in the ANSI code page, possibly empty); otherwise it is unchanged.
  virtual TPasswordAnswer AskPassword(const std::wstring& Prompt, bool Skip, std::string& Password) = 0;

  // The file under way (empty clears the display); the window shortens it.
  virtual void ShowCurrentFile(const std::wstring& FileName) = 0;
  // The count display ("3 of 10 files restored").
  virtual void ShowCount(const std::wstring& Text) = 0;

  // The summary of a run without errors: an information box with Text and
  // the option box "View Restore log", ticked beforehand when ShowLog is
  // set. Returns the option box's state.
  virtual bool ShowSummary(const std::wstring& Text, bool ShowLog) = 0;
  // The summary of a run with errors: the detail box with Text and the
  // collected error lines as details.
  virtual void ShowErrorSummary(const std::wstring& Text, const std::vector<std::wstring>& Details) = 0;
  // The log viewer on the saved restore log, at the end of a run whose
  // summary asked for it.
  virtual void ShowRestoreLog() = 0;

  virtual void RunStateChanged(TRunState State) = 0;

  // ---- Scans before a run or for a preview (no run is under way) ----
  // The status window at the default position titled Title, with a Cancel
  // button and a bar that moves by itself. While it shows, the window
  // ignores the commands that would change the source or the lists, and
  // the Restore button is disabled.
  virtual void ShowScanStatus(const std::wstring& /*Title*/) {}
  // The status window's status line and its info line.
  virtual void ScanStatus(const std::wstring& /*Status*/) {}
  virtual void ScanInfo(const std::wstring& /*Info*/) {}
  // Serves pending window messages; true once Cancel was pressed.
  virtual bool ScanCancelled() { return false; }
  virtual void CloseScanStatus() {}
  // The preview dialog, modal: what a restore would take.
  virtual void ShowPreview(const std::wstring& /*Title*/, const std::wstring& /*Base*/, const std::wstring& /*Hint*/,
                           TPreviewOptions /*Options*/, const TPreviewList& /*List*/) {}

  // What the run's waits do with window messages that arrive (the contract
  // of WaitForThreadPumping); empty dispatches them all.
  virtual TThreadMessagePump MessagePump() { return {}; }
};
