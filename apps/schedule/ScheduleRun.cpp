/*
 * Runs one step of a schedule for a call of the program and settles what that needs.
 * SettleScheduleStart fills the context from the command line and the machine; CheckSchedule finds
 * the named schedule in Context.Schedules and hands it to RunScheduleStep, which picks the step's
 * folder and mode, starts the engine and saves the progress only after a successful start.
 * TStepReports sends each outcome either to the event log or to IScheduleBoxes. Context.Schedules
 * must point at the read schedules before CheckSchedule or RunScheduleStep is called.
 */
#include "apps/schedule/ScheduleRun.h"

#include <windows.h>

#include <cmath>
#include <vector>

#include "apps/common/ProgramEngine.h"
#include "apps/common/ProgramSettings.h"
#include "apps/schedule/ScheduleSwitches.h"
#include "archive/IniFileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/EngineApi.h"
#include "foundation/EventLog.h"
#include "foundation/LogonSessions.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinExecute.h"
#include "platform/DateTimeFormat.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/Handles.h"
#include "platform/SysUtils.h"
#include "platform/Today.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

constexpr wchar_t kProductName[] = L"Corvane";
// The product's own event source; its message file holds the texts of the IDs.
constexpr const wchar_t* kEventSource = kProductName;
constexpr WORD kCategory = 2;

constexpr int kWeekly = 7;
// By ISO weekday; never translated, the engine's folders keep them.
constexpr const wchar_t* kWeekDayLetters[] = {L"", L"Mo", L"Tu", L"We", L"Th", L"Fr", L"Sa", L"Su"};
static_assert(std::size(kWeekDayLetters) == 8);

// One backup kind; a step's folder ends with Letter, so a weekly cycle's full and partial folders
// of the same day differ only in it.
struct TStepMode {
  const wchar_t* Word;    // the engine's /mode: value
  const wchar_t* Letter;  // the folder's last letter
  const wchar_t* Text;    // for the reports
};
constexpr TStepMode kFull{L"full", L"F", N_(L"Full")};
constexpr TStepMode kDifferential{L"differential", L"D", N_(L"Differential")};
constexpr TStepMode kIncremental{L"incremental", L"I", N_(L"Incremental")};

class TMessageBoxes : public IScheduleBoxes {
public:
  void Info(const std::wstring& Text, int WaitSeconds) override { InfoDialog(Text, WaitSeconds); }
  void ShowError(const std::wstring& Text) override { ErrorDialog(Text); }
  bool ConfirmYesNo(const std::wstring& Text, bool DefaultYes) override {
    return ConfirmDialogAt(DefaultPos, Text, DefaultYes ? mbYes : mbNo);
  }
};

// An entry only where the source is registered: without its message file
// the log would hold bare numbers.
void Report(const TScheduleContext& Context, WORD Type, DWORD Id, const std::vector<std::wstring>& Strings) {
  if (Context.EventSource) WriteEventLog(kEventSource, Type, kCategory, Id, Strings);
}

// The integer part of EncodeSystemTime's value, so every call on the same date gives the same
// number whatever the hour; LastDay is compared with it.
int32_t DayNumber(const SYSTEMTIME& Day) { return static_cast<int32_t>(std::floor(EncodeSystemTime(Day))); }
// SYSTEMTIME counts Sunday as 0; here Sunday becomes 7, so Monday 1 to Sunday 7 index
// kWeekDayLetters and match FirstDay.
int IsoWeekday(const SYSTEMTIME& Day) { return Day.wDayOfWeek == 0 ? 7 : Day.wDayOfWeek; }

// The task file first, quoted when it holds a blank, then the start-app, mode, backup-folder and
// force switches, and Options last; Options brings its own leading blank (DefaultEngineOptions or
// OtherOptions).
std::wstring EngineParams(const std::wstring& Task, const TStepMode& Mode, const std::wstring& Folder,
                          const std::wstring& Options) {
  return QuoteIfNeeded(Task, L" ") + FormatSwitchValue(EngineSwitch::StartApp, EngineWord::CorvaneSchedule) +
         FormatSwitch(EngineSwitch::Mode) + L":" + Mode.Word + FormatSwitchValue(EngineSwitch::BackupDir, Folder) +
         FormatSwitch(EngineSwitch::Force) + Options;
}

// One step's reports: to the event log when the step is silent, else to the boxes.
class TStepReports {
public:
  TStepReports(const TScheduleContext& Context, IScheduleBoxes& Boxes, const TSchedTask& Schedule)
      : FContext(Context), FBoxes(Boxes), FSchedule(Schedule), FSilent(Schedule.Silent || Context.IsBatch) {}

  bool Silent() const { return FSilent; }

  // Result is StartEngineProcess's: 0 for a start, an engine exit that IsEngineExit recognises, or
  // else a system error code of the start itself.
  void Started(uint32_t Result, const TStepMode& Mode, int32_t Step) {
    const std::wstring &name = FSchedule.SName, &task = FSchedule.Task;
    if (Result == 0) {
      const std::wstring step = std::to_wstring(Step);
      if (FSilent)
        Report(FContext, EVENTLOG_INFORMATION_TYPE, evStarted, {name, task, _(Mode.Text), step});
      else
        FBoxes.Info(Format(_(L"Backup started for schedule: %s\r\nBackup task: %s\r\nMode: %s / Step: %s"),
                           {name, task, _(Mode.Text), step}),
                    FContext.Start.Wait);
    } else if (IsEngineExit(Result)) {
      // The whole code: a low byte alone reads 256 as success.
      const uint32_t code = EngineExitCode(Result);
      if (FSilent)
        Report(FContext, EVENTLOG_ERROR_TYPE, evStartFailed, {L"ExitCode = " + std::to_wstring(code), name, task});
      else
        FBoxes.ShowError(Format(_(L"\"%s\" returned exit code: %u\r\nSchedule: %s\r\nBackup task: %s"),
                                {EngineExeName, code, name, task}));
    } else {
      // A system error of the start: the entry gets the message (or its code) as its reason.
      Failed(SysErrorMessageOrCode(Result),
             Format(_(L"Error %s on starting \"%s\"!\r\nSchedule: %s\r\nBackup task: %s"),
                    {SysErrorMessageOrCode(Result), EngineExeName, name, task}));
    }
  }
  // An error of the step: Reason is the entry's first string.
  void Failed(const std::wstring& Reason, const std::wstring& BoxText) {
    if (FSilent)
      Report(FContext, EVENTLOG_ERROR_TYPE, evStartFailed, {Reason, FSchedule.SName, FSchedule.Task});
    else
      FBoxes.ShowError(BoxText);
  }

private:
  // References, not copies: the reports must not outlive the context, boxes and schedule they were
  // made with.
  const TScheduleContext& FContext;
  IScheduleBoxes& FBoxes;
  const TSchedTask& FSchedule;
  const bool FSilent;
};

// Only the three progress keys; the rest of the file stays as it is.
void SaveProgress(const TScheduleContext& Context, int Index, const TSchedTask& Schedule, TStepReports& Reports) {
  // A stream error here comes after the engine has started and after memory holds the new
  // progress; it is only reported as a failure of the step.
  try {
    const auto ini = TUnicodeIniFile::CreateForWrite(Context.IniName, false);
    WriteScheduleProgress(*ini, Index, Schedule);
    ini->UpdateFile();
  } catch (const EStreamError& e) {
    const std::wstring text =
        Format(_(L"The progress of schedule \"%s\" could not be saved:\r\n%s"), {Schedule.SName, e.Message()});
    // The same text serves as the entry's reason and as the box.
    Reports.Failed(text, text);
  }
}

// No schedule is known here, so only the session decides: in a batch session the entry gets the
// name, the settings file and, when given, the reason; outside it a box says not found or cannot
// run.
void ReportNoSchedule(const TScheduleContext& Context, IScheduleBoxes& Boxes, const std::wstring& Reason) {
  std::vector<std::wstring> strings{Context.Start.SchedName, Context.IniName};
  if (Context.IsBatch) {
    if (!Reason.empty()) strings.push_back(Reason);
    Report(Context, EVENTLOG_ERROR_TYPE, evNoSchedule, strings);
  } else if (Reason.empty()) {
    Boxes.ShowError(Format(_(L"Schedule \"%s\" not found!"), {Context.Start.SchedName}));
  } else {
    Boxes.ShowError(Format(_(L"Schedule \"%s\" cannot run!"), {Context.Start.SchedName}) + L"\r\n" + Reason);
  }
}

}  // namespace

IScheduleBoxes& MessageBoxes() {
  static TMessageBoxes boxes;
  return boxes;
}

void SettleScheduleStart(TScheduleContext& Context, const std::vector<std::wstring>& Args,
                         const std::wstring& AppPath) {
  Context.IsBatch = IsBatchLogon(GetCurrentUserName());
  Context.EventSource = EventSourceExists(L"Corvane");
  Context.CvPath = FindEngineProgram();
  // The command line must be read before IniName and DefOptions, both of which depend on /ini:.
  ReadScheduleCommandLine(Args, AppPath, Context.Start);
  Context.IniName = Context.Start.UseAltIni ? Context.Start.IniName : ProgramSettingsFile();
  Context.DefOptions = DefaultEngineOptions(Context.Start);
}

bool CheckSchedule(TScheduleContext& Context, IScheduleBoxes& Boxes) {
  // A missing engine is only reported here; the check goes on, and a step then fails again in
  // StartEngineProcess with ERROR_FILE_NOT_FOUND.
  if (Context.CvPath.empty()) {
    if (Context.IsBatch)
      Report(Context, EVENTLOG_ERROR_TYPE, evNoEngine, {});
    else
      Boxes.ShowError(EngineNotFoundText());
  }
  const bool iniExists = XlFileExists(Context.IniName, true);
  // In a batch session the same case is reported below as evNoSchedule instead of a box.
  if (!iniExists && !Context.IsBatch)
    Boxes.ShowError(std::wstring(kProductName) + L"\r\n" +
                    Format(_(L"File\r\n\"%s\"\r\nnot found!"), {Context.IniName}));
  if (!iniExists || Context.Start.SchedName.empty()) {
    if (Context.IsBatch) Report(Context, EVENTLOG_ERROR_TYPE, evNoSchedule, {Context.Start.SchedName, Context.IniName});
    // False lets the window open outside a batch session; in one the program ends after the
    // report.
    return Context.IsBatch;
  }
  // The first schedule of the name; one whose section is missing only when
  // no other has it, and then to be refused.
  const TSchedTask* found = nullptr;
  int index = -1;
  if (Context.Schedules) {
    const std::wstring wanted = UpperCase(Context.Start.SchedName);
    for (size_t i = 0; i < Context.Schedules->size(); ++i) {
      const TSchedTask& s = (*Context.Schedules)[i];
      // A later match replaces the found one only when it is present and the found one is Missing.
      // Example: Sched00 Missing "X", Sched03 "X" present gives Sched03; two present "X" give the
      // first.
      if (UpperCase(s.SName) != wanted || (found && (s.Missing || !found->Missing))) continue;
      found = &s;
      index = static_cast<int>(i);
    }
  }
  if (!found) {
    ReportNoSchedule(Context, Boxes, {});
    return Context.IsBatch;
  }
  // A file edited by hand must not make the step arithmetic divide by zero.
  if (const std::wstring fault = ScheduleFault(*found); !fault.empty()) {
    ReportNoSchedule(Context, Boxes, fault);
    return Context.IsBatch;
  }
  // Switches given on the command line replace the defaults entirely, so the default options are
  // then not passed.
  const std::wstring& options = Context.Start.OtherOptions.empty() ? Context.DefOptions : Context.Start.OtherOptions;
  RunScheduleStep(Context, index, options, Boxes);
  return true;
}

// Context.Schedules must be set and Index inside it; at throws std::out_of_range otherwise.
void RunScheduleStep(TScheduleContext& Context, int Index, const std::wstring& Options, IScheduleBoxes& Boxes) {
  TSchedTask& stored = Context.Schedules->at(static_cast<size_t>(Index));
  // The step works on a copy: a start that fails leaves the schedule as it
  // was, in memory as in the file, so the next call tries the same step.
  TSchedTask s = stored;
  TStepReports reports(Context, Boxes, stored);
  const SYSTEMTIME today = Today();
  const int32_t dayNumber = DayNumber(today);
  const int weekday = IsoWeekday(today);

  // -1 the day's step already ran and is not repeated, 1 the user asked to run it again, 0 a
  // normal step.
  int repeat = 0;
  if (s.LastDay == dayNumber) {
    repeat = -1;
    const std::wstring done =
        Format(_(L"Backup already done for this day!\r\nSchedule: %s\r\nBackup task: %s"), {s.SName, s.Task});
    if (reports.Silent())
      Report(Context, EVENTLOG_INFORMATION_TYPE, evDoneToday, {s.SName, s.Task});
    else if (Context.Start.IntAct) {
      if (Boxes.ConfirmYesNo(done + L"\r\n" + _(L"Run again?"), true)) repeat = 1;
    } else
      Boxes.Info(done, Context.Start.Wait);
    if (repeat < 0) return;
  }

  // Also for a caller that did not go through CheckSchedule: a damaged
  // schedule would divide by zero below.
  if (const std::wstring fault = ScheduleFault(s); !fault.empty()) {
    reports.Failed(fault, Format(_(L"Schedule \"%s\" cannot run!"), {s.SName}) + L"\r\n" + fault);
    return;
  }
  if (!XlFileExists(s.Task, true)) {
    reports.Failed(_(L"Task file not found"),
                   Format(_(L"Backup task not found: %s\r\nSchedule: %s"), {s.Task, s.SName}));
    return;
  }

  // An unstarted schedule begins at step 1 at once, except a weekly one, which waits for FirstDay;
  // repeat is cleared because no earlier step exists to go back to.
  if (s.NextCyc == 0) {
    if (s.Steps != kWeekly || weekday == s.FirstDay) s.NextCyc = 1;
    repeat = 0;
  }
  if (s.NextCyc == 0) {
    const std::wstring day = DayName(s.FirstDay, true);
    if (reports.Silent())
      Report(Context, EVENTLOG_INFORMATION_TYPE, evFirstDay, {day, s.SName, s.Task});
    else
      Boxes.Info(
          Format(_(L"First full backup on next \"%s\"!\r\nSchedule: %s\r\nBackup task: %s"), {day, s.SName, s.Task}),
          Context.Start.Wait);
    return;
  }

  const int32_t total = s.Cycles * s.Steps;
  // A repeat reruns the last step: NextCyc already points past it, so it steps back one, wrapping
  // from 1 to the total. Example: Cycles 2, Steps 7, NextCyc 1 gives 14.
  if (repeat == 1) s.NextCyc = s.NextCyc == 1 ? total : s.NextCyc - 1;
  const TStepMode& partial = s.Diff ? kDifferential : kIncremental;

  const TStepMode* mode;
  std::wstring folder;
  if (s.Steps == kWeekly) {
    // Example: Steps 7, NextCyc 9 gives cycle 8 / 7 + 1 = 2; on a Wednesday the folder is "BuWe2"
    // before its mode letter.
    const int32_t cycle = (s.NextCyc - 1) / s.Steps + 1;
    const std::wstring cycleText = std::to_wstring(cycle);
    folder = L"Bu" + std::wstring(kWeekDayLetters[weekday]) + cycleText;
    // With no full backup yet, LastFull 0 counts as the current cycle, so no catch-up runs.
    const int32_t lastFullCycle = s.LastFull > 0 ? (s.LastFull - 1) / s.Steps + 1 : cycle;
    // The last full backup lies in another cycle, so this cycle's one on FirstDay was missed; it
    // is made now into the FirstDay folder and waited for. Example: LastFull 1, NextCyc 10, Steps
    // 7 gives cycles 1 and 2, and on success LastFull 9 / 7 * 7 + 1 = 8.
    if (cycle != lastFullCycle) {
      // The cycle's full backup first, also when its day was missed.
      const std::wstring fullFolder = L"Bu" + std::wstring(kWeekDayLetters[s.FirstDay]) + cycleText + kFull.Letter;
      const uint32_t result =
          StartEngineProcess(Context.CvPath, EngineParams(s.Task, kFull, fullFolder, Options), true);
      reports.Started(result, kFull, s.NextCyc);
      // A failed full backup stays due: the next call makes it again.
      if (result == 0) s.LastFull = (s.NextCyc - 1) / s.Steps * s.Steps + 1;
    }
    // On FirstDay the step itself is the full backup, and LastFull takes its step number.
    if (weekday == s.FirstDay) {
      mode = &kFull;
      s.LastFull = s.NextCyc;
    } else {
      mode = &partial;
    }
  } else {
    // Folders are numbered by the step, two digits below a total of 100, three from it; the first
    // step of each cycle is the full one: Steps 10, NextCyc 11 gives (11 - 1) % 10 == 0, full.
    folder = NumberedName(L"Bu", s.NextCyc, total < 100 ? 2 : 3);
    mode = (s.NextCyc - 1) % s.Steps == 0 ? &kFull : &partial;
  }
  folder += mode->Letter;

  // NextCyc advances before the start, so the report and the saved progress name the step that
  // runs next; after the last step of the last cycle it returns to 1.
  s.NextCyc = s.NextCyc + 1 > total ? 1 : s.NextCyc + 1;
  const uint32_t result = StartEngineProcess(Context.CvPath, EngineParams(s.Task, *mode, folder, Options), false);
  reports.Started(result, *mode, s.NextCyc);
  // A failed start returns before stored is touched, so the next call tries the same step; only a
  // start marks the day and saves.
  if (result != 0) return;
  s.LastDay = dayNumber;
  stored = s;
  SaveProgress(Context, Index, stored, reports);
}

uint32_t StartEngineProcess(const std::wstring& ExeName, const std::wstring& Params, bool Wait) {
  // An empty path gives the same code as a missing file, so a missing engine is reported as a
  // start error.
  if (ExeName.empty()) return ERROR_FILE_NOT_FOUND;
  HANDLE process = nullptr;
  try {
    process = StartProcess(L"\"" + ExeName + L"\" " + Params, L"");
  } catch (const EProcessError& e) {
    // The reports tell the start's error code, not only its text.
    return e.ErrorCode();
  }
  // Without Wait the handle is closed at once and 0 returned; the engine's exit is not observed.
  if (!Wait) {
    CloseHandle(process);
    return 0;
  }
  return WaitForProcess(process, 0, false);
}

std::wstring DayName(int Day, bool Long) {
  const TFormatSettings& fs = DefaultFormatSettings();
  // Keeps any Day in 0 to 6: ISO 7 gives 0, Sunday; -1 gives 6.
  const size_t day = static_cast<size_t>((Day % 7 + 7) % 7);
  return Long ? fs.LongDayNames[day] : fs.ShortDayNames[day];
}

bool EventSourceExists(const std::wstring& Source) {
  TRegKey key;
  const std::wstring path = L"SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\" + Source;
  return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS;
}
