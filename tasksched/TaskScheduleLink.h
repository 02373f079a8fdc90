#pragma once
// A main window's link to the Task Scheduler: the service connected as the
// window is made (the main thread is the program's COM apartment then), the
// scheduled-task wizard made when the window shows and connected to the
// service when the connection succeeded.
#include <windows.h>

#include <memory>
#include <string>

class TTaskScheduleDialog;
class TWinTaskScheduler;

class TTaskScheduleLink {
public:
  TTaskScheduleLink();
  ~TTaskScheduleLink();
  TTaskScheduleLink(const TTaskScheduleLink&) = delete;
  TTaskScheduleLink& operator=(const TTaskScheduleLink&) = delete;

  // The connection's result: S_OK, or the failure StatusText tells of.
  HRESULT Status() const { return FStatus; }
  bool Connected() const { return FStatus >= 0; }
  std::wstring StatusText() const;
  // The connected service; nullptr when the connection failed.
  TWinTaskScheduler* Scheduler() const { return FScheduler.get(); }

  // Makes the wizard (again); the window calls it when it shows.
  TTaskScheduleDialog& MakeDialog();
  // The wizard once made, else nullptr.
  TTaskScheduleDialog* Dialog() const { return FDialog.get(); }
  // The wizard is made and connected: scheduled tasks can be made.
  bool Available() const;

private:
  std::unique_ptr<TWinTaskScheduler> FScheduler;
  HRESULT FStatus = E_FAIL;
  // Goes before the service it points to.
  std::unique_ptr<TTaskScheduleDialog> FDialog;
};
