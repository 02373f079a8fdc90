/*
 * Runs the unattended run and writes its record. BeginRun starts a TRunLog with a title and a
 * start time. RunUnattended then optionally ends other programs and locks the screen, and runs
 * each named group in turn through the caller's runner, logging errors group by group. EndRun adds
 * the end time and the announced after-action, appends the lines to the run-log file when asked,
 * and mails them when mail is on and errors were logged. ReportUnattendedStop uses the same frame
 * for a run that stopped early with one error text.
 */
#include "apps/launch/LaunchUnattended.h"

#include <psapi.h>

#include <algorithm>
#include <exception>
#include <set>

#include "files/XlFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinExecute.h"
#include "mail/BuMailDlg.h"
#include "mail/mMailer10.h"
#include "platform/DateTimeFormat.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/Handles.h"
#include "platform/SysUtils.h"
#include "platform/TextCodec.h"
#include "ui/TextFileCodec.h"

namespace {

constexpr const wchar_t* kProgramName = L"CorvaneLaunch";
constexpr const wchar_t* kHeloName = L"Corvane";
constexpr const wchar_t* kSmtpLogName = L"CvSmtp.log";
constexpr const wchar_t* kReportTitle = N_(L"CorvaneLaunch error report");
// Programs ended by TerminatePrograms exit with this code.
constexpr UINT kTerminatedExitCode = 5;
constexpr int kMaxTitle = 1024;
constexpr DWORD kMaxModuleName = MAX_PATH;

std::wstring ProgramName() { return VersInfo.InternalName.empty() ? kProgramName : VersInfo.InternalName; }

std::wstring NowText() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // The date and time are local and use the display formats.
  return FormatDateTime(DispDateFormat + L" " + DispTimeFormat, now, SuiteFormatSettings);
}

// A text of several lines as one error line and its detail lines, so every
// line of the log keeps a prefix the viewer knows.
void AddErrorLines(TRunLog& Log, const std::wstring& Text) {
  // For example, "A\r\n\r\nB" gives the error line "A" and the detail line "B". Later empty lines
  // are dropped, but the first line is always logged.
  std::wstring rest = Text;
  bool first = true;
  while (!rest.empty()) {
    std::wstring line = ReadNextStr(rest, L'\n');
    // A CR left by a CRLF line ending is stripped.
    if (!line.empty() && line.back() == L'\r') line.pop_back();
    if (first)
      Log.Error(line);
    else if (!line.empty())
      Log.Detail(line);
    first = false;
  }
}

void ReportTerminateError(TRunLog& Log, const std::wstring& Name, DWORD Code) {
  Log.Error(Format(_(L"Terminating of \"%s\" failed:"), {Name}));
  Log.Detail(SysErrorMessageOrCode(Code));
}

// The module name of the process, or empty when it cannot be read.
std::wstring ProcessName(DWORD ProcessId) {
  const THandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ProcessId));
  // Without query and read access, the name is empty and the caller falls back to the window
  // title.
  if (!process.Valid()) return {};
  wchar_t name[kMaxModuleName + 1] = {};
  const DWORD length = GetModuleBaseNameW(process.Get(), nullptr, name, kMaxModuleName);
  // On failure GetModuleBaseNameW returns 0, which gives an empty name; the min keeps the length
  // within the buffer.
  return std::wstring(name, std::min(length, kMaxModuleName));
}

DWORD ShellProcessId() {
  DWORD id = 0;
  // When there is no shell window the id stays 0.
  if (HWND shell = GetShellWindow()) GetWindowThreadProcessId(shell, &id);
  return id;
}

}  // namespace

std::wstring RunLogTitle() { return ProgramName() + BitnessText() + L" (" + ProgramVersionText(4, L"4.5.0.0") + L")"; }

std::wstring GroupLogLine(const TTaskProperties& Group) {
  return _(L"Backup group:") + L" " + Group.Desc + L" - " + _(L"User name: ") + Group.User;
}

std::wstring AfterActionText(TDownMode LogOffMode, TSuspendMode SuspendMode) {
  // A logoff mode wins over a suspend mode: dmRestart together with smStandby announces only the
  // restart.
  switch (LogOffMode) {
    case dmShutdown: return _(L"The system will be shut down!");
    case dmRestart: return _(L"The system will be restarted!");
    case dmLogOff: return _(L"The user will be logged off!");
    case dmNone: break;
    default: return {};  // power-off and the engine's own modes announce nothing
  }
  switch (SuspendMode) {
    case smStandby: return _(L"The system will enter the standby state!");
    case smHibernate: return _(L"The system will enter the hibernate state!");
    case smNone: break;
  }
  return {};
}

bool AppendRunLog(const std::wstring& FileName, const std::vector<std::wstring>& Lines, std::wstring& Error,
                  DWORD RetryMs) {
  Error.clear();
  std::wstring text;
  // Each line ends in CRLF, and an extra blank line divides one run's block from the next.
  for (const std::wstring& line : Lines) text += line + L"\r\n";
  text += L"\r\n";
  // The log is written in the ANSI code page.
  const std::string bytes = EncodeText(text, TFileEncoding{CP_ACP, false});

  const std::wstring path = PrefixLongPath(FileName);
  bool opened = false;
  DWORD code = AppendBytesToFile(path, bytes, opened);
  // Another run or a viewer may hold the file for a moment.
  if (!opened) {
    Sleep(RetryMs);
    code = AppendBytesToFile(path, bytes, opened);
  }
  if (code == ERROR_SUCCESS) return true;
  // The message tells an open failure apart from a write failure.
  Error = Format(
      opened ? _(L"The run log \"%s\" could not be written: %s") : _(L"The run log \"%s\" could not be opened: %s"),
      {FileName, SysErrorMessageOrCode(code)});
  return false;
}

// The count is phrased as one error or a number of errors.
std::wstring ErrorCountText(int ErrCount) { return CountText(L"", _(L"1 error"), _(L"%u errors"), ErrCount, true); }

bool SendErrorMail(TmMailer& Mailer, const TLaunchMailData& Mail, const TRunLog& Log, std::wstring& Error) {
  Error.clear();
  const std::wstring title = _(kReportTitle);
  // An empty subject falls back to the report title.
  Mailer.Subject = Mail.Subject.empty() ? title : Mail.Subject;
  // Each stored entry is one recipient, whatever its name holds: the list the
  // dialog writes ("Doe, John" <jd@x.org> among them) is the list sent to.
  Mailer.Recipients = ParseMailAddresses(SplitLaunchRecipients(Mail.Recipients));
  Mailer.Host = Mail.SMTP;
  Mailer.Port = Mail.Port;
  Mailer.UserId = Mail.Username;
  Mailer.Password = Mail.Password;
  Mailer.SetSecureTransfer(Mail.SecureMode);
  Mailer.HeloName = kHeloName;
  Mailer.ContentType = ctUtf8;

  std::wstring logError;
  try {
    Mailer.SetWriteLogFile(false);  // a new name is taken only while the log is closed
    Mailer.SetLogname(GetLogFolder() + kSmtpLogName);
    if (Mail.WriteLog) Mailer.SetWriteLogFile(true);
  } catch (const Exception& e) {
    logError = e.Message();
  }

  // A Sender with no @ is paired with ReplyTo, and a Sender that holds @ is paired with the
  // program's name.
  if (Mail.Sender.find(L'@') == std::wstring::npos)
    Mailer.From = {Mail.Sender, Mail.ReplyTo};
  else
    Mailer.From = {kProgramName, Mail.Sender};
  Mailer.ClearExtraHeaders();
  Mailer.AddExtraHeader(L"User-Agent", ProgramName() + L" (" + ProgramVersionText(3, L"4.5.0.0") + L")");
  if (!Mailer.From.Address.empty()) Mailer.AddExtraHeader(L"Sender", Mailer.From.Address);
  if (!Mail.ReplyTo.empty()) Mailer.AddExtraHeader(L"Reply-To", Mail.ReplyTo);
  // The mailer may already have been used, so anything left from an earlier mail is cleared.
  Mailer.Attachments.Clear();
  Mailer.HTMLBody.clear();
  Mailer.ClearBody();
  // The body is the title with the error count, a blank line and every log line.
  Mailer.AddToBody(title + L" " + ErrorCountText(Log.ErrCount) + L":");
  Mailer.AddToBody(L"");
  for (const std::wstring& line : Log.Lines) Mailer.AddToBody(line);

  bool sent = false;
  TSendErrors errors;
  try {
    // Send can return false or leave entries in the error list; either one counts as failure.
    sent = Mailer.Send();
    errors = Mailer.ErrorList();
  } catch (const Exception& e) {
    errors.push_back({seUnknown, e.Message()});
  } catch (...) {
    errors.push_back({seUnknown, _(L"Unknown error")});
  }
  try {
    // The protocol log is closed after every attempt, whether the mail was sent or not. A close
    // error is kept only if setting up the log went well.
    Mailer.SetWriteLogFile(false);
  } catch (const Exception& e) {
    if (logError.empty()) logError = e.Message();
  }
  if (sent && errors.empty()) return true;
  std::wstring warning;
  if (!logError.empty()) warning = Format(_(L"The protocol log could not be written: %s"), {logError});
  // A problem with the protocol log is added to the failure text only as a warning.
  Error = MailFailureText(Mailer.Host, Mailer.Port, errors, warning);
  return false;
}

bool IsAppWindow(HWND Wnd) {
  // Invisible and child windows never count.
  if (!IsWindowVisible(Wnd) || (GetWindowLongPtrW(Wnd, GWL_STYLE) & WS_CHILD) != 0) return false;
  const HWND owner = GetWindow(Wnd, GW_OWNER);
  // A window owned by anything but the desktop is a dialog of another window, not a program's own
  // window.
  if (owner != nullptr && owner != GetDesktopWindow()) return false;
  const LONG_PTR exStyle = GetWindowLongPtrW(Wnd, GWL_EXSTYLE);
  // A tool window counts only when it is also marked as an app window.
  return (exStyle & WS_EX_TOOLWINDOW) == 0 || (exStyle & WS_EX_APPWINDOW) != 0;
}

std::vector<TAppWindowEntry> GetAppWindowList() {
  std::vector<TAppWindowEntry> list;
  EnumWindows(
      [](HWND Wnd, LPARAM Param) -> BOOL {
        try {
          if (!IsAppWindow(Wnd)) return TRUE;
          wchar_t title[kMaxTitle + 1] = {};
          // Windows without a title are left out of the list.
          const int length = GetWindowTextW(Wnd, title, kMaxTitle + 1);
          if (length > 0)
            reinterpret_cast<std::vector<TAppWindowEntry>*>(Param)->push_back({std::wstring(title, length), Wnd});
          return TRUE;
        } catch (...) {
          return FALSE;  // out of memory: the windows listed so far
        }
      },
      reinterpret_cast<LPARAM>(&list));
  return list;
}

void TerminatePrograms(TRunLog& Log) {
  // Ending the shell would leave the user without a desktop when the run
  // ends, and ending ourselves would end the run.
  const DWORD ownId = GetCurrentProcessId();
  const DWORD shellId = ShellProcessId();
  // A program with several windows is ended only once.
  std::set<DWORD> ended;
  for (const TAppWindowEntry& entry : GetAppWindowList()) {
    DWORD processId = 0;
    // A window that has gone since it was listed went with its process.
    if (GetWindowThreadProcessId(entry.Wnd, &processId) == 0 || processId == 0) continue;
    if (processId == ownId || processId == shellId || ended.count(processId) != 0) continue;
    // A nonzero result is the error code, which is reported; zero means the process was ended.
    if (const DWORD error = TerminateProcessById(processId, kTerminatedExitCode, 0)) {
      // Its module name where it can still be read, else its window's title.
      std::wstring name = ProcessName(processId);
      if (name.empty()) name = entry.Title;
      ReportTerminateError(Log, name, error);
    } else {
      ended.insert(processId);
    }
  }
}

namespace {

void BeginRun(TRunLog& Log) {
  // The log is reset, so a reused TRunLog keeps nothing from before.
  Log = TRunLog{};
  Log.Lines.push_back(RunLogTitle());
  Log.Event(_(L"Start: ") + NowText());
}

// The end line and the announced after-action, the run-log file, and the
// error mail when mail is enabled and errors occurred.
void EndRun(const TUnattendedRun& Run, const TLaunchMailData& Mail, TmMailer& Mailer, TRunLog& Log) {
  Log.Event(_(L"End") + L": " + NowText());
  // Nothing about the after-action is written when it announces nothing.
  const std::wstring after = AfterActionText(Run.Start.LogOffMode, Run.Start.SuspendMode);
  if (!after.empty()) Log.Event(after);

  bool logWritten = false;
  if (Run.Start.WriteLog) {
    std::wstring error;
    logWritten = AppendRunLog(Run.LogName, Log.Lines, error, Run.LogRetryMs);
    // The error is added to the in-memory log, so the mail that follows can still carry it.
    if (!logWritten) Log.Error(error);  // only the mail can still tell it
  }

  // Mail goes out only when it is enabled and at least one error was counted.
  if (Mail.Enabled && Log.ErrCount > 0) {
    std::wstring error;
    if (!SendErrorMail(Mailer, Mail, Log, error)) {
      TRunLog failure;
      AddErrorLines(failure, error);
      Log.Lines.insert(Log.Lines.end(), failure.Lines.begin(), failure.Lines.end());
      Log.ErrCount += failure.ErrCount;
      std::wstring appendError;
      // The failure lines go to the file only if the first append succeeded, so a failed log never
      // gets a fragment.
      if (logWritten && !AppendRunLog(Run.LogName, failure.Lines, appendError, Run.LogRetryMs)) Log.Error(appendError);
    }
  }
}

}  // namespace

void ReportUnattendedStop(const TUnattendedRun& Run, const TLaunchMailData& Mail, TmMailer& Mailer,
                          const std::wstring& Text, TRunLog& Log) {
  // A run stopped early gets the same title, times, log file and mail as a full run.
  BeginRun(Log);
  AddErrorLines(Log, Text);
  EndRun(Run, Mail, Mailer, Log);
}

void RunUnattended(std::vector<TTaskProperties>& Groups, const TUnattendedRun& Run, const TLaunchMailData& Mail,
                   TmMailer& Mailer, const TGroupRunner& RunGroup, TRunLog& Log) {
  BeginRun(Log);
  // Programs are ended before the screen is locked and before any group runs.
  if (Run.Start.TermProgs) TerminatePrograms(Log);
  // A screen left open while the user believes it locked is worth a mail.
  if (Run.Start.LockScreen && !LockScreen())
    AddErrorLines(Log, _(L"The workstation could not be locked:") + L"\n" + SysErrorMessageOrCode(GetLastError()));
  // Errors collected before the run, such as settings errors, come first in the log.
  for (const std::wstring& error : Run.Errors) AddErrorLines(Log, error);

  // Group names are matched with SameFileName. An empty list still makes one pass with an empty
  // name.
  std::wstring names = Run.Start.ConfigList;
  do {
    const std::wstring name = ReadNextStr(names, L',');
    const auto group = std::find_if(Groups.begin(), Groups.end(),
                                    [&](const TTaskProperties& G) { return SameFileName(G.Desc, name); });
    if (group == Groups.end()) {
      Log.Error(_(L"Unknown group: ") + name);
      continue;
    }
    Log.Group(GroupLogLine(*group));
    bool goOn = true;
    try {
      // The runner returns false when the password prompt was cancelled.
      goOn = RunGroup(*group);
    } catch (const Exception& e) {
      // One group's failure must not cost the log of the others.
      Log.Error(e.Message());
    } catch (const std::exception& e) {
      Log.Error(FromUtf8(e.what()));
      // Only a std::exception marks the run as unexpected; an Exception is logged as an ordinary
      // error.
      Log.Unexpected = true;
    }
    if (!goOn) {
      Log.Error(_(L"Canceled by user"));
      // A cancel stops the run, so the groups after it are not run.
      break;
    }
  } while (!names.empty());
  EndRun(Run, Mail, Mailer, Log);
}
