#pragma once
// How a program's run talks to the user: questions, errors and progress. A
// window implements it with its boxes; a program's own port derives from it
// and adds what only its runs ask (CorvaneLaunch's password prompt and run
// log, CorvaneSchedule's information boxes, CorvaneRecover's restore
// questions).
#include <string>

class IProgramPort {
public:
  virtual ~IProgramPort() = default;
  // A Yes/No question; true for Yes.
  virtual bool ConfirmYesNo(const std::wstring& Text, bool DefaultYes) = 0;
  // An error box.
  virtual void ShowError(const std::wstring& Text) = 0;
  // The progress of the run, 0 to 100; called only when the value changes.
  virtual void ShowProgress(int Percent) = 0;
};

// The event of the suite's source "Corvane" (category 2) that holds the
// text of an error of a run nobody watches as its one string.
inline constexpr unsigned long kUnattendedErrorEvent = 0xC000001B;
// Writes Text into the application event log as such an error, so a run
// whose boxes closed by themselves still leaves its reasons behind.
void ReportUnattendedEvent(const std::wstring& Text);
