#pragma once
// CorvaneLaunch's unattended run without the window: the named groups run
// one after the other into a run log, the log appended to the run-log file,
// an error mail when something failed, and the programs of the session
// ended first when asked. The window asks the /prompt question before and
// runs the after-action (shutdown, log-off, suspend) after it.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "apps/launch/LaunchMailData.h"
#include "apps/launch/LaunchRuns.h"
#include "apps/launch/LaunchSwitches.h"
#include "foundation/BuConsts.h"

class TmMailer;

// The lines of one run, and its errors.
class TRunLog {
public:
  // "  ==> " lines: start, end, the announced after-action.
  void Event(const std::wstring& Text) { Lines.push_back(L"  ==> " + Text); }
  // "  ->  " lines: a group.
  void Group(const std::wstring& Text) { Lines.push_back(L"  ->  " + Text); }
  // Lines of six blanks: a task, the detail of an error.
  void Detail(const std::wstring& Text) { Lines.push_back(L"      " + Text); }
  // "  *** " lines, each counted.
  void Error(const std::wstring& Text) {
    Lines.push_back(L"  *** " + Text);
    ++ErrCount;
  }
  std::vector<std::wstring> Lines;
  int ErrCount = 0;
  // An error the program did not expect ended a group's run.
  bool Unexpected = false;
};

// "CorvaneLaunch - 64-bit (a.b.c.d)": the line that begins a run.
std::wstring RunLogTitle();
// "Backup group: <name> - User name: <account>".
std::wstring GroupLogLine(const TTaskProperties& Group);
// The announced after-action; empty for none and for dmPowerOff.
std::wstring AfterActionText(TDownMode LogOffMode, TSuspendMode SuspendMode);

// Appends the lines and one empty line to FileName (created when missing)
// in the system's ANSI code page with CR LF; a file that cannot be opened is
// tried again after RetryMs, twice in all. False with the reason in Error
// when nothing or not everything could be written.
bool AppendRunLog(const std::wstring& FileName, const std::vector<std::wstring>& Lines, std::wstring& Error,
                  DWORD RetryMs = 2000);

// "1 error", "3 errors".
std::wstring ErrorCountText(int ErrCount);
// Sends the error report of the run's lines through Mailer; false with the
// mailer's errors in Error (a first line and one line per error).
bool SendErrorMail(TmMailer& Mailer, const TLaunchMailData& Mail, const TRunLog& Log, std::wstring& Error);

// A window a user would call an application's: visible, top-level, owned
// by nobody or the desktop, and no tool window unless it asks for a task-bar
// button.
bool IsAppWindow(HWND Wnd);
// The application windows with a title, in EnumWindows' order.
struct TAppWindowEntry {
  std::wstring Title;
  HWND Wnd = nullptr;
};
std::vector<TAppWindowEntry> GetAppWindowList();
// Ends the process of every application window with exit code 5, except
// this process and the shell's; what fails goes into Log as an error with
// the system's message as its detail line.
void TerminatePrograms(TRunLog& Log);

// What an unattended run does besides the groups.
struct TUnattendedRun {
  // The command line: the groups, ending the programs, locking the
  // workstation, the run-log file, the after-action.
  TLaunchStart Start;
  std::wstring LogName;  // the run-log file
  TEngineSetup Engine;
  DWORD LogRetryMs = 2000;  // before the second attempt to open the run log
  // Errors found before the groups (the engine is missing), each an error
  // line after the start line.
  std::vector<std::wstring> Errors;
};
// The run: title and start lines, the programs ended and the workstation
// locked when asked, each named group (an unknown name is an error; a
// cancelled password stops the remaining groups), the end line and the
// announced after-action, the run-log file, and the error mail when mail is
// enabled and errors occurred. A failed write of the run log or of the mail
// is an error line of the log (the mail's failure appended to the file).
// RunGroup runs one group (the window passes RunGroup of LaunchRuns.h with
// its port) and gives false when its password prompt was cancelled; an
// exception it throws is an error line of that group, and one the program
// did not expect (not an Exception of ours) also sets Log.Unexpected.
using TGroupRunner = std::function<bool(TTaskProperties& Group)>;
void RunUnattended(std::vector<TTaskProperties>& Groups, const TUnattendedRun& Run, const TLaunchMailData& Mail,
                   TmMailer& Mailer, const TGroupRunner& RunGroup, TRunLog& Log);
// An error that ended an unattended run before its groups could run (the
// settings file could not be read, say): a run of the title, the start
// line, Text as its error and the end line, written to the run-log file and
// mailed as any run with errors.
void ReportUnattendedStop(const TUnattendedRun& Run, const TLaunchMailData& Mail, TmMailer& Mailer,
                          const std::wstring& Text, TRunLog& Log);
