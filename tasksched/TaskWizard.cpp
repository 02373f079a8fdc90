/*
 * Drives the scheduled-task wizard. RunTaskWizard opens an existing task by position or by the
 * user's choice, or creates a new definition. It fills the page values from the task, shows the
 * pages through ITaskWizardPages, writes the edited values back, and registers the task with the
 * folder. The kLooks table gives each TCvAction its name prefix, texts and flags, from which the
 * helpers build names, arguments and user data. Questions and errors go through TaskSchedPrompts.
 * Failures after the pages were accepted read an opened registered task's folder again, so a later
 * call starts from the service's copy.
 */
#include "tasksched/TaskWizard.h"

#include <cwctype>

#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "platform/ComObj.h"
#include "platform/Gettext.h"
#include "tasksched/TaskSchedPrompts.h"
#include "ui/TextFileCodec.h"
#include "ui/WinUtils.h"

namespace {

// There is one entry per TCvAction in the enum's order, because CvActionLook indexes the table by
// the action's value. The static_assert checks the count only.
constexpr std::array<TCvActionLook, CvActionCount> kLooks = {{
    {L"Backup-", N_(L"Backup"), N_(L"Tasks (%s)"), true, true, true, false},
    {L"Restore-", N_(L"Restore"), N_(L"Tasks (%s)"), true, true, true, false},
    {L"Cleanup-", N_(L"Cleanup"), N_(L"Tasks (%s)"), true, true, true, false},
    {L"Schedule-", N_(L"Alternating schedule"), N_(L"Name of alternating schedule"), true, false, false, true},
    {L"Verify-", N_(L"Verify"), N_(L"Tasks (%s)"), true, true, true, false},
    {L"Starter-", N_(L"Start backups"), L"", false, false, false, true},
    {L"CorvaneMail-", N_(L"Thunderbird mail backup"), N_(L"Thunderbird mail profile"), false, false, false, true},
}};
static_assert(kLooks.size() == CvActionCount);

// The characters a target or task file is quoted for on a command line.
constexpr std::wstring_view kQuoteChars = L" ,";
// These are the bounds of the code range IsRetryableError treats as a refused logon.
constexpr uint32_t kLogonFailure = ERROR_LOGON_FAILURE, kNoneMapped = ERROR_NONE_MAPPED;

std::wstring Quoted(std::wstring_view S) { return QuoteIfNeeded(S, kQuoteChars); }

std::wstring FileTitle(const std::wstring& Path) { return RemoveExt(ExtractFileName(Path)); }

// Ordinal comparison with case ignored, used for paths and task names here.
bool SameText(const std::wstring& A, const std::wstring& B) {
  return CompareStringOrdinal(A.c_str(), static_cast<int>(A.size()), B.c_str(), static_cast<int>(B.size()), TRUE) ==
         CSTR_EQUAL;
}

// One pair of quotes is stripped only when both ends carry one; a lone leading quote stays.
std::wstring Unquoted(const std::wstring& S) {
  if (S.size() >= 2 && S.front() == L'"' && S.back() == L'"') return S.substr(1, S.size() - 2);
  return S;
}

std::wstring ErrorText(uint32_t Code, const std::wstring& Message) {
  return SystemErrorMessage(Code) + L" - " + Message;
}

// The password of the account page is cleared whenever the run ends.
class TPasswordWipe {
public:
  // Holds a reference, so the string must outlive this object. RunTaskWizard makes it before any
  // return, so each way out of the run, exceptions included, clears the password.
  explicit TPasswordWipe(std::wstring& Password) : FPassword(Password) {}
  ~TPasswordWipe() {
    // The characters are overwritten before clear, since clear alone leaves them in the string's
    // buffer.
    SecureZeroMemory(FPassword.data(), FPassword.size() * sizeof(wchar_t));
    FPassword.clear();
  }
  TPasswordWipe(const TPasswordWipe&) = delete;
  TPasswordWipe& operator=(const TPasswordWipe&) = delete;

private:
  std::wstring& FPassword;
};

// The task the run edits.
struct TOpenedTask {
  // Points either into Owned, for a new definition, or at the definition of a task registered in
  // the folder.
  TWinTask* Task = nullptr;
  std::unique_ptr<TWinTask> Owned;  // a new definition
  std::wstring Name;
  int Index = -1;  // in the folder; -1 for a new task
  // -1 lets the pages add a new trigger instead of editing one.
  int Trigger = -1;
};

// Index is zero-based here, and a task with no triggers gets Trigger -1 whatever was asked.
void OpenRegistered(TOpenedTask& Opened, TWinTaskFolder& Folder, int Index, int Trigger) {
  TWinRegisteredTask& registered = Folder.Tasks(Index);
  Opened.Task = &registered.Definition();
  Opened.Name = registered.TaskName();
  Opened.Index = Index;
  Opened.Trigger = Opened.Task->TriggerCount() > 0 ? Trigger : -1;
}

enum TNameChoice { ncNew, ncExisting, ncCancelled };

// Step by step to a name under which nothing is registered yet, or to an
// existing task the user wants to edit instead.
TNameChoice ChooseNewName(TWinTaskScheduler& Scheduler, TCvAction Action, const std::wstring& Title,
                          std::wstring& Name) {
  ITaskSchedPrompts& prompts = TaskSchedPrompts();
  // The launcher and alternating-schedule actions take the generated name as it is, without
  // asking.
  const bool asked = Action != paStarter && Action != paSchedule;
  // Refreshing first lets the existence checks see tasks registered since the folder was last
  // read.
  Scheduler.Refresh();
  TWinTaskFolder* folder = Scheduler.TaskFolder();
  auto exists = [&] { return folder && folder->IndexOfTask(Name) >= 0; };
  // When the generated name is taken, the only choices are editing that task or cancelling.
  if (exists()) {
    if (prompts.Confirm(SafeFormat(_(L"Task \"%s\" already exists - edit?"), {Name}))) return ncExisting;
    return ncCancelled;
  }
  if (!asked) return ncNew;
  for (;;) {
    // Name keeps the last typed text, so each new question starts from what the user entered.
    if (!prompts.InputText(CenterPos, Title, _(L"Name of new scheduled task:"), Name)) return ncCancelled;
    if (const std::wstring refused = TaskNameError(Name); !refused.empty()) {
      prompts.ShowError(refused);
      continue;
    }
    // Registration creates or updates: a name typed that is taken would
    // replace that task silently.
    if (exists()) {
      if (prompts.Confirm(SafeFormat(_(L"Task \"%s\" already exists - edit?"), {Name}))) return ncExisting;
      // Declining to edit the existing task asks for another name rather than cancelling.
      continue;
    }
    return ncNew;
  }
}

bool ReadXmlFile(const std::wstring& FileName, std::wstring& Text) {
  std::string bytes;
  // A nonzero result is a system error code and is shown in the message.
  const DWORD error = ReadTextFileBytes(FileName, bytes);
  if (error != 0) {
    TaskSchedPrompts().ShowError(_(L"Could not read file:") + L"\r\n" + FileName + L"\r\n- " +
                                 SystemErrorMessage(error));
    return false;
  }
  TFileEncoding used;
  // A decoding failure has no system code, so only the file name is shown; the detected encoding
  // is not used further.
  if (!DecodeText(bytes, 0, Text, used)) {
    TaskSchedPrompts().ShowError(_(L"Could not read file:") + L"\r\n" + FileName);
    return false;
  }
  return true;
}

}  // namespace

const TCvActionLook& CvActionLook(TCvAction Action) { return kLooks[static_cast<size_t>(Action)]; }

std::wstring TaskDataValue(TCvAction Action, const std::wstring& Target) {
  const std::wstring tag = TaskDataTags[static_cast<size_t>(Action)];
  // Only actions whose look has DataWithTarget append "-" and the target; GetUserTask searches for
  // the tag, "-" and a user id.
  return CvActionLook(Action).DataWithTarget ? tag + L"-" + Target : tag;
}

std::wstring WizardCaption(TCvAction Action) {
  return _(L"Windows Scheduled Task Wizard") + L" (" + _(CvActionLook(Action).ActionText) + L")";
}

std::wstring TasksLabel(TCvAction Action) {
  const TCvActionLook& look = CvActionLook(Action);
  // An empty TasksLabel, as for the starter action, gives empty text instead of formatting it.
  if (*look.TasksLabel == 0) return {};
  return SafeFormat(_(look.TasksLabel), {_(look.ActionText)});
}

TNewTaskText NewTaskText(TCvAction Action, const std::wstring& Path, const std::wstring& Target,
                         const std::wstring& Options) {
  const std::wstring prefix = CvActionLook(Action).NamePrefix;
  switch (Action) {
    // The schedule's name is the prefix plus the target; the arguments are the target, quoted when
    // it holds a blank or comma, followed by the options.
    case paSchedule: return {prefix + Target, Quoted(Target) + L" " + Options};
    case paStarter:
    case paCorvaneMail: return {prefix + Target, Options};
    case paBackup: {
      // Target is a comma-separated list whose items may be quoted. Each nonempty item becomes one
      // argument, relative to Path, and the first item names the task: "a.x,b.x" gives the prefix
      // plus "a" and two arguments.
      std::wstring list = Target, args, first;
      while (!list.empty()) {
        const std::wstring item = ReadNextQuotedStr(list, L',', L'"');
        if (item.empty()) continue;
        if (first.empty()) first = item;
        if (!args.empty()) args += L' ';
        args += Quoted(MakeRelativePath(Path, item));
      }
      // With no item at all, first is empty and the name is the bare prefix.
      return {prefix + FileTitle(first), args + L" " + Options};
    }
    default: return {prefix + FileTitle(Target), Quoted(MakeRelativePath(Path, Target)) + L" " + Options};
  }
}

std::wstring FollowedProgramPath(const std::wstring& Old, const std::wstring& ProgramPath) {
  const std::wstring old = Unquoted(Old);
  const std::wstring folder = ExtractFilePath(ProgramPath);
  // The executable's file name is kept and moved into the running program's folder: an old
  // "D:\x\tool.exe" with the program in "C:\app\" gives "C:\app\tool.exe". When the folders
  // already match, the old path is kept as it was.
  if (SameText(ExtractFilePath(old), folder)) return QuoteIfNeeded(old, L" ");
  return QuoteIfNeeded(JoinPath(folder, ExtractFileName(old)), L" ");
}

std::wstring TaskNameError(const std::wstring& Name) {
  if (Name.empty()) return _(L"Please enter a name for the scheduled task!");
  if (!IsValidFileName(Name) || Name.find(L'\\') != std::wstring::npos)
    return _(L"Task Scheduler") + L"\r\n" +
           SafeFormat(_(L"\"%s\" contains invalid characters (%s)!"), {Name, L"* ? < > : \" / \\ |"});
  if (Name.front() == L' ' || Name.back() == L' ' || Name == L"." || Name == L"..")
    return _(L"Task Scheduler") + L"\r\n" +
           SafeFormat(_(L"\"%s\" cannot be a task name: it must not begin or end with a blank, nor be \".\" or "
                        "\"..\"!"),
                      {Name});
  return {};
}

void WriteTaskAction(TWinTaskAction& Action, const std::wstring& ProgramPath, const std::wstring& WorkDir,
                     const std::wstring& Arguments) {
  // The program path follows the running program's folder, while the task keeps its own file name.
  Action.SetExecPath(FollowedProgramPath(Action.ExecPath(), ProgramPath));
  // Unquoted, blanks and all: the service takes a quoted folder for an
  // invalid one, and the task would never start.
  Action.SetWorkingDirectory(WorkDir);
  Action.SetArguments(Arguments);
}

bool IsRetryableError(uint32_t ErrorCode) {
  const uint32_t low = ErrorCode & 0xFFFF;
  // ERROR_INVALID_PARAMETER counts as well as the logon range. Only the low 16 bits are compared,
  // so a wrapped code matches too.
  return (low >= kLogonFailure && low <= kNoneMapped) || low == ERROR_INVALID_PARAMETER;
}

TWizardHost CurrentWizardHost() {
  TWizardHost host;
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // The buffer doubles until the returned length is below its size; a length equal to the size
    // means the path was cut short.
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  host.ProgramPath = path;
  host.UserName = GetCurrentUserName();
  host.SamUserName = GetSamUserName();
  SYSTEMTIME now{};
  GetLocalTime(&now);
  host.Now = EncodeSystemTime(now);
  return host;
}

TModalResult RunTaskWizard(TWizardState& State, const TWizardCall& Call, ITaskWizardPages& Form,
                           TWinTaskScheduler* Scheduler, const TWizardHost& Host, int& TaskNr, int& TriggerNr) {
  ITaskSchedPrompts& prompts = TaskSchedPrompts();
  TWizardValues& values = State.Values;
  TPasswordWipe wipe(values.Pages.Password);
  TaskNr = 0;
  // Without a folder, nothing can be opened or registered.
  if (!Scheduler || !Scheduler->TaskFolder()) {
    prompts.ShowError(_(L"Scheduled tasks are not available on this computer!"));
    return mrCancel;
  }

  // The delimiter is added so that paths are made relative to a folder.
  values.Path = AddPathDelimiter(Call.Path);
  values.CvAction = Call.Action;
  values.ShowProgPage = CvActionLook(Call.Action).SettingsPage;
  values.ActionText = _(CvActionLook(Call.Action).ActionText);
  Form.PrepareRun(values);

  TOpenedTask opened;
  // The name a launcher task had before the user renamed it.
  std::wstring renamedFrom;
  // With Call.Retry, the pages keep the values of the previous run instead of being loaded from
  // the task; a new task clears this below.
  bool retry = Call.Retry;
  bool isNew = Call.Index < 0;
  State.ArgumentText.clear();
  // Call.Index above 0 is a one-based position, 0 lets the user pick, and below 0 means a new
  // task. -2 also reads the definition from the XML file named by Call.Task.
  if (Call.Index > 0) {
    OpenRegistered(opened, *Scheduler->TaskFolder(), Call.Index - 1, Call.TriggerIndex);
  } else if (Call.Index == 0) {
    int index = -1, trigger = -1;
    const TModalResult chosen =
        Form.SelectTask(values.ActionText, *Scheduler, ExtractFileName(Host.ProgramPath), index, trigger);
    if (chosen == mrOk) {
      OpenRegistered(opened, *Scheduler->TaskFolder(), index, trigger);
      // For the starter action, the launch-options dialog edits the name and arguments before the
      // pages are shown.
      if (Call.Action == paStarter) {
        const int exec = opened.Task->IndexOfNextExecAction(0);
        if (exec >= 0) {
          TWinTaskAction& action = opened.Task->Actions(exec);
          std::wstring name = opened.Name, arguments = action.Arguments();
          // A name the service refuses is asked again before anything is
          // registered; one another task holds is replaced only when the user
          // says so.
          for (;;) {
            if (!prompts.LaunchOptions(_(L"Edit Windows Scheduled Task"), _(L"Name of task:"), false, Call.Options,
                                       name, arguments, _(L"Next"))) {
              // Cancelling reports the chosen position back in TaskNr, with TriggerNr 0.
              TaskNr = index;
              TriggerNr = 0;
              return mrCancel;
            }
            const std::wstring refused = TaskNameError(name);
            if (refused.empty()) break;
            prompts.ShowError(refused);
          }
          // Taking a name another task holds needs confirmation. A change of case only is no
          // conflict, since SameText ignores case.
          if (!SameText(name, opened.Name) && Scheduler->TaskFolder()->IndexOfTask(name) >= 0 &&
              !prompts.Confirm(SafeFormat(_(L"Task \"%s\" already exists - replace it?"), {name}))) {
            TaskNr = index;
            TriggerNr = 0;
            return mrCancel;
          }
          action.SetArguments(arguments);
          // renamedFrom is set even when the name stays the same; the deletion after registration
          // compares the two again.
          renamedFrom = opened.Name;
          opened.Name = name;
        }
      }
    } else if (chosen == mrNo) {
      if (Call.Action == paStarter) {
        prompts.ShowError(SafeFormat(_(L"No scheduled tasks using %s found!"), {L"CorvaneLaunch"}));
        return mrNo;
      }
      const wchar_t* program = Call.Action == paSchedule      ? L"CorvaneSchedule"
                               : Call.Action == paCorvaneMail ? L"CorvaneMail"
                                                              : L"Corvane";
      if (!prompts.Confirm(SafeFormat(_(L"No scheduled tasks using %s found!\r\nCreate new task?"), {program})))
        return mrCancel;
      isNew = true;
    } else if (chosen == mrYes) {
      return mrYes;
    } else {
      TaskNr = index;
      TriggerNr = 0;
      return mrCancel;
    }
  }

  if (isNew) {
    retry = false;
    const TNewTaskText text = NewTaskText(Call.Action, values.Path, Call.Task, Call.Options);
    // ArgumentText keeps the generated arguments; they are written back when the action has no
    // settings page.
    State.ArgumentText = text.Arguments;
    std::wstring name = text.Name;
    switch (ChooseNewName(*Scheduler, Call.Action, values.ActionText, name)) {
      case ncCancelled: return mrCancel;
      case ncExisting:
        // The existing task is opened at trigger 0, or at -1 when it has no triggers.
        OpenRegistered(opened, *Scheduler->TaskFolder(), Scheduler->TaskFolder()->IndexOfTask(name), 0);
        isNew = false;
        break;
      case ncNew: {
        try {
          opened.Owned = Scheduler->NewTask();
        } catch (const Exception& e) {
          prompts.ShowError(_(L"Error creating new scheduled task!") + L"\r\n- " + e.Message());
          return mrCancel;
        }
        opened.Task = opened.Owned.get();
        opened.Name = name;
        TWinTask& task = *opened.Task;
        // An imported XML definition replaces the defaults, so none of the author, account and
        // action setup below applies to it.
        if (Call.Index == -2) {
          std::wstring xml;
          if (!ReadXmlFile(Call.Task, xml)) return mrCancel;
          try {
            task.SetXmlText(xml);
          } catch (const EOleSysError& e) {
            prompts.ShowError(_(L"Error creating new scheduled task!") + L"\r\n- " + e.Message());
            return mrCancel;
          }
          // A definition without triggers gets a new one.
          opened.Trigger = task.TriggerCount() > 0 ? 0 : -1;
        } else {
          task.SetDescription(_(L"This task was created by Corvane"));
          task.SetAuthor(Host.UserName);
          task.SetUserId(Host.SamUserName);
          task.SetDate(Host.Now);
          // A new definition names no logon type; the account page starts
          // with the logged-on user, as the defaults of the pages say.
          task.SetLogonType(ltToken);
          TWinTaskAction& action = task.NewAction(taExec);
          action.SetExecPath(QuoteIfNeeded(Host.ProgramPath, L" "));
          action.SetWorkingDirectory(L"");
          action.SetArguments(State.ArgumentText);
        }
        break;
      }
    }
  }
  TWinTask& task = *opened.Task;

  // The pages are filled from the definition only when not retrying; a retry keeps what the user
  // entered last time.
  if (!retry) {
    Form.ResetSettings(isNew && Call.Index != -2);
    TSchedulePages& pages = values.Pages;
    SetScheduleDefaults(pages, Host.Now);
    values.JobName = opened.Name;
    pages.Description = task.Description();
    SetAccount(pages, task.LogonType() == ltToken, Host.SamUserName);
    pages.UserName = task.UserId();
    pages.HighestRunLevel = task.HighestRunLevel();
    int exec = task.IndexOfNextExecAction(0);
    // A definition without an exec action gets one, so the action can be shown and written back.
    if (exec < 0) {
      task.NewAction(taExec);
      exec = task.ActionCount() - 1;
    }
    TWinTaskAction& action = task.Actions(exec);
    values.WorkDir = Unquoted(action.WorkingDirectory());
    // Actions with a settings page parse the arguments into the page. The others keep the
    // generated arguments and take the task's own only when none were generated.
    if (values.ShowProgPage)
      Form.ReadArguments(action.Arguments(), values.CvAction);
    else if (State.ArgumentText.empty())
      State.ArgumentText = action.Arguments();
    TWinTaskSettings& settings = task.Settings();
    pages.AdvSet.ReRun = settings.RunIfMissed();
    pages.AdvSet.PowerOnly = settings.DisallowOnBatteries();
    pages.AdvSet.StopBattery = settings.StopOnBatteries();
    pages.AdvSet.WakeUp = settings.WakeToRun();
    pages.AdvSet.NetworkOnly = settings.RunOnlyIfNetwork();
    if (settings.Compatibility() < tcVista) settings.SetCompatibility(SystemCompatibility());
    const TTriggerLoad load = LoadTrigger(pages, task, opened.Trigger, Host.Now);
    State.Loaded = load.Loaded;
    TaskNr = opened.Index;
    TriggerNr = Call.TriggerIndex;
    // A trigger kind the pages cannot show ends the run before the pages appear; TaskNr and
    // TriggerNr are already set.
    if (load.Refused) {
      prompts.ShowError(
          SafeFormat(_(L"The trigger mode \"%s\" is not supported by Corvane.\r\nPlease use the Windows Task "
                       "Scheduler for editing!"),
                     {load.KindName}));
      return mrCancel;
    }
  } else {
    TaskNr = opened.Index;
    TriggerNr = Call.TriggerIndex;
  }

  if (!Form.ShowPages(values)) return mrCancel;

  TSchedulePages& pages = values.Pages;
  TWinTaskFolder& folder = *Scheduler->TaskFolder();
  // What the service holds is read again, so that a further call starts from
  // it rather than from the half-edited definition.
  auto reread = [&] {
    // A new definition has no registered copy to read, so only an opened task refreshes the
    // folder.
    if (!opened.Owned) folder.Refresh();
  };
  if (const std::wstring refused = ScheduleEndError(pages); !refused.empty()) {
    prompts.ShowError(refused);
    reread();
    return mrCancel;
  }
  task.SetDescription(pages.Description);
  task.SetUserData(TaskDataValue(values.CvAction, Call.Task));
  task.SetLogonType(pages.LoggedOnUser ? ltToken : ltPassword);
  // The account the page shows: a task run with the logged-on user's token
  // gets no account from the registration, only from its principal.
  task.SetUserId(pages.LoggedOnUser && pages.UserName.empty() ? Host.SamUserName : pages.UserName);
  task.SetHighestRunLevel(pages.HighestRunLevel);
  TWinTaskSettings& settings = task.Settings();
  settings.SetRunIfMissed(pages.AdvSet.ReRun);
  settings.SetDisallowOnBatteries(pages.AdvSet.PowerOnly);
  settings.SetStopOnBatteries(pages.AdvSet.StopBattery);
  settings.SetWakeToRun(pages.AdvSet.WakeUp);
  settings.SetRunOnlyIfNetwork(pages.AdvSet.NetworkOnly);
  WriteTaskAction(task.Actions(task.IndexOfNextExecAction(0)), Host.ProgramPath, values.WorkDir,
                  values.ShowProgPage ? Form.CommandLine() : State.ArgumentText);

  int written = -1;
  try {
    if (WriteTrigger(pages, task, opened.Trigger, State.Loaded, written) == twDeleteFailed) {
      prompts.ShowError(SafeFormat(_(L"Could not delete trigger (%u)\r\nTask: "), {opened.Trigger}) + opened.Name);
      reread();
      return mrCancel;
    }
  } catch (const EOleSysError& e) {
    prompts.ShowError(_(L"Error setting trigger: ") + ErrorText(static_cast<uint32_t>(e.ErrorCode()), e.Message()));
    reread();
    // A trigger the service refuses gives mrRetry, so the caller can show the pages again with the
    // same values.
    return mrRetry;
  }
  TriggerNr = written;
  // The password is cleared by wipe when the run returns, whatever the outcome.
  const int index = folder.RegisterTask(opened.Name, task, pages.UserName, pages.Password);
  if (index >= 0) {
    TaskNr = index;
    // A renamed task is registered under its new name first; only then does
    // the old one go, so that a failure leaves the schedule as it was.
    if (!renamedFrom.empty() && !SameText(renamedFrom, opened.Name)) {
      if (!folder.DeleteTask(renamedFrom))
        prompts.ShowError(SafeFormat(_(L"The task was saved as \"%s\", but the task \"%s\" could not be deleted!"),
                                     {opened.Name, renamedFrom}) +
                          L"\r\n" + ErrorText(folder.ErrorCode(), folder.ErrorMessage()));
      // Positions shift after a deletion, so the index is looked up again by name.
      TaskNr = folder.IndexOfTask(opened.Name);
    }
    return mrOk;
  }
  const uint32_t code = folder.ErrorCode();
  prompts.ShowError(_(L"Could not create or modify scheduled task!") + L"\r\n" +
                    ErrorText(code, folder.ErrorMessage()));
  reread();
  // A refused logon or an invalid parameter gives mrRetry, so the pages can be shown again; any
  // other code cancels.
  return IsRetryableError(code) ? mrRetry : mrCancel;
}
