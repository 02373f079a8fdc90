// The actions of CorvaneMail's main window: the profile choice, the backup
// through the engine, restore and move of the mail data, the desktop
// shortcut and the scheduled task that start an unattended backup, and the
// views of the profile's files, the engine log and the program.
#include <windows.h>

#include <initializer_list>

#include "apps/common/ProgramEngine.h"
#include "apps/common/ProgramShortcut.h"
#include "apps/mail/BackupRun.h"
#include "apps/mail/CmMain.h"
#include "apps/mail/EngineLine.h"
#include "apps/mail/MailFolders.h"
#include "apps/mail/SelectProfileDlg.h"
#include "apps/mail/ShowFilesDlg.h"
#include "archive/SelectDlg.h"
#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/PlaceHolders.h"
#include "foundation/StringUtils.h"
#include "foundation/WinExecute.h"
#include "foundation/WinShell.h"
#include "platform/CommandLine.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"
#include "tasksched/TaskSchedDlg.h"
#include "ui/DesktopIconDlg.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

// Shown by the shortcut and scheduled-task buttons when Task.RealDir is empty, before any dialog
// opens.
std::wstring NoDestinationText() { return _(L"Destination") + L": " + _(L"No directory specified!"); }

// Message for a failed XlForceDirectories, used for the restore target, the move target and the
// backup destination, with Dir quoted on its own line.
std::wstring CreateDirText(const std::wstring& Dir) {
  return Format(_(L"Could not create directory:\r\n\"%s\""), {Dir});
}

// The file whose presence bbMoveClick checks in the old folder before the move and in the new
// folder after it.
constexpr wchar_t kPrefsFile[] = L"prefs.js";

// Why the mail data cannot go into Dir.
std::wstring MoveRefusalText(TMoveTarget Check, const std::wstring& Dir) {
  // Callers ask for a text only when CheckMoveTarget gave something other than mvAllowed;
  // mvAllowed falls through to an empty text.
  switch (Check) {
    case mvSame: return _(L"The source directory is the same as the destination directory") + L":\r\n" + Dir;
    case mvInside:
      return Format(_(L"The mail data cannot be moved into a directory inside the profile directory:\r\n\"%s\""),
                    {Dir});
    case mvAbove:
      return Format(_(L"The mail data cannot be moved into a directory that holds the profile directory:\r\n\"%s\""),
                    {Dir});
    case mvNotEmpty:
      return Format(_(L"The selected directory \"%s\" is not empty!"), {Dir}) + L"\r\n" +
             _(L"Mail data can only be moved into a new or empty directory.");
    case mvAllowed: break;
  }
  return {};
}

}  // namespace

// --- The profiles -----------------------------------------------------------------

bool TMainForm::SelectMailProfile(std::wstring& AProfile) {
  // An empty list returns false and leaves AProfile alone. AProfile changes only on success, and
  // then to the list's key at the chosen index, not to the text the dialog worked on.
  if (ProfileList.Empty()) return false;
  // An empty AProfile starts the choice at the list's default profile.
  std::wstring candidate = AProfile.empty() ? ProfileList.DefaultProfile() : AProfile;
  bool chosen;
  // With exactly one profile there is nothing to pick: the user is only told, and the candidate
  // counts as chosen.
  if (ProfileList.Count() == 1) {
    InfoDialogAt(DialogPos,
                 Format(_(L"Single Thunderbird profile \"%s\" found!"), {ProfileList.GetProfileName(candidate)}));
    chosen = true;
  } else {
    chosen = SelectProfile(DialogPos, ProfileList, candidate);
  }
  // A cancelled dialog and a candidate missing from the list (IndexOf below zero) both end with
  // false.
  const int index = ProfileList.IndexOf(candidate);
  if (!chosen || index < 0) return false;
  AProfile = ProfileList.Key(index);
  return true;
}

// Rereads the profile list before a restore, so a profile gone since the window opened is caught,
// and refreshes Task.MailDir and the directory field from the list's current path.
bool TMainForm::CheckMailProfile() {
  if (!ProfileList.ReadUserProfiles(TbApp)) {
    ShowError(_(L"No Thunderbird profiles found!"));
    return false;
  }
  if (ProfileList.NotInList(MailProfile)) {
    ShowError(Format(_(L"Profile \"%s\" not found!"), {leProfile.Text()}));
    return false;
  }
  Task.MailDir = ProfileList.GetFullPath(MailProfile);
  leMailDir.SetText(ProfileList.GetPathName(MailProfile));
  return true;
}

// Ignored during an engine run; profiles that can no longer be read close the window. After a
// choice the order matters: Task.MailDir and the fields first, then SetProfileTask names the new
// profile's task files, and only then does ReadTaskFile load them. If that read fails, the
// controls keep the previous profile's settings.
void TMainForm::bbProfileClick() {
  if (FRunning) return;
  if (!ProfileList.ReadUserProfiles(TbApp)) {
    ShowError(_(L"No Thunderbird profiles found!"));
    Close();
    return;
  }
  if (!SelectMailProfile(MailProfile)) return;
  Task.MailDir = ProfileList.GetFullPath(MailProfile);
  ShowProfile();
  SetProfileTask();
  ReadTaskFile();
}

// --- The backup -------------------------------------------------------------------

void TMainForm::StartBackup(const std::wstring& TaskFile, bool Unattended) {
  // CollectTask copies the controls into Task first, so the run uses what is on screen.
  CollectTask();
  TBackupStart start;
  start.Engine = CvPath;
  start.TaskFile = TaskFile;
  start.Profile = MailProfile;
  // An unattended start takes the status mode and wait time from the command line record instead
  // of the controls, and never puts the status window on top.
  start.StatusPrompt = Unattended ? Start.Record.StatusPrompt : cbxStatus.ItemIndex();
  start.WaitDelay = Unattended ? Start.Record.WaitDelay : static_cast<int>(reWait.Value());
  start.OnTop = !Unattended && cbStatusOnTop.Checked();
  start.Unattended = Unattended;
  const std::wstring commandLine = PrepareBackup(Task, start, *this);
  // An empty command line means PrepareBackup refused; Changed is then left as it was.
  if (commandLine.empty()) return;
  Changed = false;
  RunEngine(commandLine);
}

void TMainForm::bbBackupClick() {
  if (FRunning) return;
  StartBackup(BuTaskName, false);
  // A close asked for while the engine ran (see FormCloseQuery) is carried out here.
  CloseAfterRun();
}

// Blocks in WaitForProcess until the engine exits, then returns the engine's code and shows the
// message of any nonzero result.
uint32_t TMainForm::RunEngine(const std::wstring& CommandLine) {
  TEngineResult result;
  // The wait handles the window's messages: nothing may start a second run
  // or take the window away meanwhile.
  FRunning = true;
  EnableCommands(false);
  try {
    // A failure to start arrives as EProcessError and becomes a result like an engine error, so it
    // is shown the same way. Any other exception first re-enables the commands and clears
    // FRunning, then goes on to the caller.
    result = DecodeEngineWait(WaitForProcess(StartProcess(CommandLine, L""), 0, false));
  } catch (const EProcessError& e) {
    result = EngineStartFailure(e.Message());
  } catch (...) {
    EnableCommands(true);
    FRunning = false;
    throw;
  }
  EnableCommands(true);
  FRunning = false;
  if (result.Code != 0) ShowError(result.Message);
  // Handed back as unsigned; RestoreMailData only compares it with zero.
  return static_cast<uint32_t>(result.Code);
}

// Disables the seven buttons that start or change something; the help, info, file and log views
// stay usable during a run.
void TMainForm::EnableCommands(bool Enabled) {
  for (TControl* control : std::initializer_list<TControl*>{&bbBackup, &bbRestore, &bbMove, &bbProfile, &bbWinTask,
                                                            &bbBackupShortcut, &bbQuit})
    control->SetEnabled(Enabled);
}

// While the engine runs the window cannot close: the request is refused and remembered in
// FCloseAfterRun.
void TMainForm::FormCloseQuery(bool& CanClose) {
  if (!FRunning) return;
  FCloseAfterRun = true;
  CanClose = false;
}

// The flag is cleared before Close, and FRunning is false by then, so the close passes
// FormCloseQuery and any later call does nothing.
void TMainForm::CloseAfterRun() {
  if (!FCloseAfterRun) return;
  FCloseAfterRun = false;
  Close();
}

// --- Restore and move -------------------------------------------------------------

bool TMainForm::SelectRestoreFolder(const std::wstring& First, std::wstring& Source) {
  // Loops until the user cancels or picks a folder where DetectBackupKind finds data; First is
  // where the dialog starts.
  std::wstring dir = First;
  for (;;) {
    if (!SelectFolder(_(L"Select directory from which to restore files"), false, false, L"", dir)) return false;
    if (DetectBackupKind(dir) != bkNone) {
      Source = dir;
      return true;
    }
    ShowError(Format(_(L"No Thunderbird data found in \"%s\"!"), {dir}));
  }
}

// Asks whether to restore into Target or elsewhere and returns false when any dialog is dismissed.
// Adjust is set once the user goes for another directory, telling the caller the profile may need
// pointing there.
bool TMainForm::ChooseRestoreTarget(const std::wstring& Title, std::wstring& Target, bool& ClearDest, bool& Adjust) {
  const TButtonArray buttons{_(L"Other directory"), _(L"Continue")};
  enum { kOther, kContinue };
  // The last argument packs a button index with kSelectOptionTicked, as the answer does: here
  // Continue, with the clear option ticked.
  int answer =
      ChooseButtonAt(DialogPos, Title,
                     Format(_(L"Restoring mail data to \"%s\"\r\nwill overwrite all existing mails of profile \"%s\"!"),
                            {Target, ProfileList.GetProfileName(MailProfile)}),
                     mtConfirmation, 0, buttons, _(L"Clear mail profile completely prior to restoring"), 0,
                     kContinue | kSelectOptionTicked);
  if (answer < 0) return false;
  // This first tick stands unless the second dialog is answered with Continue; an empty directory
  // picked afterwards keeps it.
  ClearDest = (answer & kSelectOptionTicked) != 0;
  // The low byte of the answer is the button index, kOther or kContinue.
  if ((answer & 0xFF) == kContinue) return true;
  Adjust = true;
  for (;;) {
    if (!SelectFolder(_(L"Select directory to which to restore files"), false, false, Start.Places.UserPath, Target))
      return false;
    // An empty directory is taken at once; a non-empty one asks again, and Other goes back to the
    // folder dialog.
    if (IsEmptyDir(Target)) return true;
    answer = ChooseButtonAt(DialogPos, Title, Format(_(L"The selected directory \"%s\" is not empty!"), {Target}),
                            mtConfirmation, 0, buttons, _(L"Clear directory completely prior to restoring?"), 0,
                            kOther | kSelectOptionTicked);
    if (answer < 0) return false;
    if ((answer & 0xFF) == kContinue) {
      ClearDest = (answer & kSelectOptionTicked) != 0;
      return true;
    }
  }
}

bool TMainForm::WaitForMailClient(const std::wstring& Dir, const std::wstring& Action, const std::wstring& Aborted) {
  // Gives the user one chance: after Continue the client is checked again, and if it still runs
  // the step is given up with Aborted appended to the error.
  if (!IsMailClientRunning(Dir)) return true;
  const int answer =
      ChooseButtonAt(DialogPos, Caption(),
                     _(L"Please close the running Thunderbird application\r\nand then click \"Continue\" ") + Action,
                     mtConfirmation, 0, {_(L"Continue")}, L"", 0, 1);
  if (answer < 0) return false;
  if (!IsMailClientRunning(Dir)) return true;
  ShowError(_(L"Thunderbird is still running - ") + Aborted);
  return false;
}

bool TMainForm::RestoreMailData(const std::wstring& Dir) {
  // CheckMailProfile also refreshes Task.MailDir, which is the first restore target.
  if (!CheckMailProfile()) return false;
  std::wstring target = Task.MailDir;
  // Date placeholders in Dir are expanded with Task.BackupCount before the search; a manual search
  // still starts from the unexpanded Dir.
  const std::wstring dir = ExpandDatePlaceholders(Dir, Task.BackupCount);
  const std::wstring name = ProfileList.GetProfileName(MailProfile);
  const TRestoreSource found = FindRestoreSource(dir, MailProfile, target, Task.DriveId);
  std::wstring source;
  bool manual = false;
  // Each finding either yields a source or asks whether to search by hand; any declined question
  // ends the restore with nothing changed.
  switch (found.Finding) {
    case TRestoreSource::rfNoInfo:
      if (!ConfirmDialogAt(DialogPos, _(L"Could not find backup information for selected profile!\r\n"
                                        "Select backup directory manually?")))
        return false;
      manual = true;
      break;
    case TRestoreSource::rfNoProfile:
      if (!ConfirmDialogAt(DialogPos, Format(_(L"No matching profile found for \"%s\" in the backup!\r\n"
                                               "Select a backup directory manually?"),
                                             {name})))
        return false;
      manual = true;
      break;
    case TRestoreSource::rfFound:
    case TRestoreSource::rfMissing:
      // Moved means the configuration differs from the last backup; the user must agree before
      // either finding goes on.
      if (found.Moved && !ConfirmDialogAt(DialogPos, Format(_(L"Thunderbird configuration was changed since last "
                                                              "backup!\r\nRestore data of profile \"%s\" anyway?"),
                                                            {name})))
        return false;
      if (found.Finding == TRestoreSource::rfFound) {
        source = found.Source;
      } else {
        if (!ConfirmDialogAt(DialogPos, Format(_(L"Could not find backup directory \"%s\"!\r\n"
                                                 "Restore from another directory?"),
                                               {found.Source})))
          return false;
        manual = true;
      }
      break;
  }
  // A hand-picked folder has already passed DetectBackupKind in SelectRestoreFolder.
  if (manual && !SelectRestoreFolder(ManualRestoreStart(found.Tried, Dir), source)) return false;
  const TBackupKind kind = DetectBackupKind(source);
  // The target is created before the question about it, so ChooseRestoreTarget and IsEmptyDir see
  // an existing directory.
  if (!XlForceDirectories(target)) {
    ShowError(CreateDirText(target));
    return false;
  }
  // clearDest starts true; ChooseRestoreTarget overwrites it on every answer that continues.
  bool clearDest = true, adjust = false;
  if (!ChooseRestoreTarget(_(L"Restore mail data from: ") + dir, target, clearDest, adjust)) return false;

  // CollectTask brings the current log choice into Task.LogIndex before it is copied into the job.
  CollectTask();
  TRestoreJob job;
  job.Version = Task.Version;
  job.Source = source;
  job.DestDir = target;
  job.Kind = kind;
  job.ClearDest = clearDest;
  job.LogIndex = Task.LogIndex;
  job.LogDir = Task.LogDir;
  job.DriveId = Task.DriveId;
  // The job goes to ReTaskName, the restore file beside the backup task, before the client check,
  // so a failed write stops before the user is asked to close the client.
  if (!WriteRestoreJob(ReTaskName, job, *this)) return false;
  if (!WaitForMailClient(target, _(L"to start the restore!"), _(L"restore aborted!"))) return false;
  // A failed restore has told its error; the profile stays where it is, not
  // at a folder the engine may have filled only in part.
  if (RunEngine(RestoreCommandLine(CvPath, ReTaskName)) == 0 && adjust &&
      ConfirmDialogAt(DialogPos, _(L"Adjust Thunderbird profile?")))
    PointProfileTo(target, Format(_(L"Mail data restored to:\r\n\"%s\""), {target}), false);
  // True means the engine was started, whatever it returned.
  return true;
}

void TMainForm::bbRestoreClick() {
  if (FRunning) return;
  // The restore searches the resolved backup destination, not the text in the field.
  RestoreMailData(Task.RealDir);
  CloseAfterRun();
}

// On success the directory field shows what AdjustUserProfiles returns, Task.MailDir takes Dir and
// Changed is set so Quit saves the task. On failure none of that changes; the error gives the
// IsRelative and Path values to enter by hand, names Task.MailDir as the folder still in use, and
// Moved adds the hint to move the data back.
bool TMainForm::PointProfileTo(const std::wstring& Dir, const std::wstring& Done, bool Moved) {
  try {
    leMailDir.SetText(ProfileList.AdjustUserProfiles(TbApp, Dir, MailProfile));
  } catch (const Exception& e) {
    bool relative = false;
    const std::wstring path = ProfilePathValue(TbApp, Dir, relative);
    std::wstring text = Done + L"\r\n\r\n" +
                        Format(_(L"The Thunderbird profile could not be adjusted:\r\n%s"), {e.Message()}) + L"\r\n" +
                        Format(_(L"Thunderbird still uses \"%s\".\r\nTo use the new folder, set in the section of "
                                 "profile \"%s\" in\r\n\"%s\":\r\nIsRelative=%s\r\nPath=%s"),
                               {Task.MailDir, MailProfile, ProfileList.TbProf(), relative ? L"1" : L"0", path});
    if (Moved) text += L"\r\n" + Format(_(L"Or move the mail data back to \"%s\"."), {Task.MailDir});
    ShowError(text);
    return false;
  }
  Task.MailDir = Dir;
  Changed = true;
  return true;
}

// Moves the profile's data to a folder the user picks and then points the profile at it; every
// refusal returns before anything is moved.
void TMainForm::bbMoveClick() {
  if (FRunning) return;
  if (!ConfirmDialogAt(DialogPos, _(L"Move mail data of the selected profile to a different location?"))) return;
  if (!WaitForMailClient(Task.MailDir, _(L"to move mail data!"), _(L"cannot move mail data!"))) return;
  bool created = false;
  // MoveProposal may create the proposed folder; created tells dropProposal whether removing it is
  // up to this method.
  const std::wstring proposal = MoveProposal(Start.Places.UserPath, Task.MailDir, created);
  // A proposal made for this move goes again when nothing is moved into it.
  const auto dropProposal = [&] {
    if (created) XlRemoveEmptyDir(proposal);
  };
  std::wstring dir = proposal;
  if (!SelectFolder(_(L"Select new mail folder"), false, false, TbApp + L"Profiles", dir)) {
    dropProposal();
    return;
  }
  dir = RemovePathDelimiter(dir);
  const std::wstring oldDir = RemovePathDelimiter(Task.MailDir);
  const TMoveTarget check = CheckMoveTarget(oldDir, dir);
  if (check != mvAllowed) {
    dropProposal();
    ShowError(MoveRefusalText(check, dir));
    return;
  }
  if (!XlForceDirectories(dir)) {
    ShowError(CreateDirText(dir));
    return;
  }
  // Recorded before the move: a profile without prefs.js is not checked for it afterwards.
  const bool hadPrefs = XlFileExists(JoinPath(oldDir, kPrefsFile), true);
  // A failed HRESULT is shown through SystemErrorMessage in its unsigned form.
  const HRESULT result = FileOpMove(Handle(), oldDir, dir, true);
  if (FAILED(result)) {
    ShowError(Format(_(L"Error moving mail data from \"%s\"\r\nto \"%s\""), {oldDir, dir}) + L"\r\n" +
              SystemErrorMessage(static_cast<uint32_t>(result)));
    return;
  }
  // profiles.ini is pointed at the new folder only when the profile arrived.
  if (hadPrefs && !XlFileExists(JoinPath(dir, kPrefsFile), true)) {
    ShowError(Format(_(L"Error moving mail data from \"%s\"\r\nto \"%s\""), {oldDir, dir}) + L"\r\n" +
              Format(_(L"\"%s\" is missing after the move; the Thunderbird profile was not adjusted."),
                     {JoinPath(dir, kPrefsFile)}));
    return;
  }
  // The old profile directory is made to exist again once its contents have gone.
  XlForceDirectories(oldDir);
  // The success box names leMailDir's text, which PointProfileTo has just set.
  if (!PointProfileTo(dir, Format(_(L"Mail data moved to:\r\n\"%s\""), {dir}), true)) return;
  InfoDialogAt(DialogPos, Format(_(L"Mail data successfully moved to:\r\n\"%s\""), {leMailDir.Text()}));
}

// --- Shortcut and scheduled task --------------------------------------------------

// What both starts of an unattended backup need first: a destination that
// exists and the task file saved.
bool TMainForm::PrepareTaskStart() {
  // A missing volume comes back as a text; an empty text means the destination's drive is present.
  const std::wstring dest = BackupDestination(Task, false);
  if (const std::wstring missing = MissingVolumeText(dest); !missing.empty()) {
    ShowError(missing);
    return false;
  }
  if (!XlForceDirectories(dest)) {
    ShowError(CreateDirText(dest));
    return false;
  }
  // The unattended start finds this file by profile name: CheckForce rebuilds BuTaskName with
  // JobFileName from JobDir and the profile, as SetProfileTask does.
  return WriteTaskFile(BuTaskName, false);
}

void TMainForm::bbBackupShortcutClick() {
  // BuTaskName stays empty until SetProfileTask has run.
  if (FRunning || BuTaskName.empty()) return;
  if (Task.RealDir.empty()) {
    ShowError(NoDestinationText());
    return;
  }
  // The dialog may change name, description and options before the link is made.
  std::wstring description = _(L"Thunderbird mail backup") + L": " + ProfileList.GetProfileName(MailProfile);
  std::wstring name = L"Backup " + RemoveExt(ExtractFileName(BuTaskName));
  std::wstring options =
      EngineSwitches(cbxStatus.ItemIndex(), static_cast<int>(reWait.Value()), cbStatusOnTop.Checked());
  if (!ShowDesktopIconDialogDefault(gbBackup.Caption(), leProfile.Text(), name, description, options)) return;
  const std::wstring link = DesktopLink(name);
  // An existing link is replaced only after the user agrees.
  if (XlFileExists(link, true) && !ConfirmDialog(Format(_(L"Replace existing desktop shortcut \"%s\"?"), {name})))
    return;
  // The destination is created and the task saved only after all questions were answered.
  if (!PrepareTaskStart()) return;
  // The link starts in JobDir with the profile as first argument, passed through QuoteIfNeeded,
  // followed by the status switches.
  if (const std::wstring error =
          CreateProgramShortcut(link, QuoteIfNeeded(MailProfile, L" ") + options, JobDir, description, false);
      !error.empty())
    ShowError(error);
}

void TMainForm::bbWinTaskClick() {
  if (FRunning || BuTaskName.empty()) return;
  if (Task.RealDir.empty()) {
    ShowError(NoDestinationText());
    return;
  }
  // The scheduler wrapper tells why it is unavailable through StatusText.
  if (!Tasks.Available()) {
    ShowError(Tasks.StatusText());
    return;
  }
  // Saved before the choice below, so even a run or a removal leaves the current task file
  // written.
  if (!PrepareTaskStart()) return;
  TTaskScheduleDialog& wizard = *Tasks.Dialog();
  // An index above zero means a task for this profile exists, which may be run, edited or removed;
  // any answer but Edit, a dismissed box included, ends here.
  int index = wizard.GetUserTask(paCorvaneMail, MailProfile);
  if (index > 0) {
    enum { kRun, kEdit, kRemove };
    const int answer =
        ChooseButtonAt(DialogPos, _(L"Scheduled task for mail profile: ") + MailProfile, wizard.GetStatus(index),
                       mtConfirmation, 0, {_(L"Run"), _(L"Edit"), _(L"Remove")}, L"", 0, 3);
    if (answer == kRun) wizard.RunTask(index);
    if (answer == kRemove) wizard.DeleteTask(index);
    if (answer != kEdit) return;
  } else {
    // -1 makes the wizard create a new task.
    index = -1;
  }
  TWizardCall call{.Index = index, .Action = paCorvaneMail, .Task = MailProfile};
  // The options are rebuilt from the controls on every round the wizard asks for with mrRetry.
  do {
    call.Options = QuoteIfNeeded(MailProfile, L" ") +
                   EngineSwitches(cbxStatus.ItemIndex(), static_cast<int>(reWait.Value()), cbStatusOnTop.Checked());
  } while (wizard.Execute(call).Result == mrRetry);
}

// --- Views ------------------------------------------------------------------------

void TMainForm::bbShowFilesClick() {
  // The label brings its own colon ("Thunderbird profile:").
  std::wstring label = leProfile.EditLabel.Caption();
  while (!label.empty() && (label.back() == L':' || label.back() == L' ')) label.pop_back();
  // E.g. "Thunderbird profile:" becomes "Thunderbird profile", then ": " and the profile name
  // follow.
  ShowFiles(label + L": " + leProfile.Text(), Task.MailDir);
}

void TMainForm::bbShowLogClick() {
  // TaskLogFileName gives the log named by the saved task file.
  std::wstring log = TaskLogFileName(BuTaskName);
  // A task not saved yet names no log: the one its backup will write is the
  // one looked for.
  if (log.empty()) {
    // E.g. a task file Work.job with an empty LogDir gives Work.log, which, being relative, is
    // placed in GetLogFolder().
    log = Task.LogDir + RemoveExt(ExtractFileName(BuTaskName)) + L".log";
    if (!IsAbsolutePath(log)) log = AddPathDelimiter(GetLogFolder()) + log;
  }
  if (!XlFileExists(log, true)) {
    ShowError(_(L"Log file not found: ") + log);
    return;
  }
  // Opened modal, with buttons for opening, printing, searching, stepping by section and by error,
  // font and code page.
  ShowLogFile(MakeCaption(_(L"Show log file"), L""), log, _(L"Previous section"), _(L"Next section"), L"Corvane -",
              _(L"Previous error"), _(L"Next error"), L"  *** ", Format(_(L"Log files|*.%s|all|*.*"), {L"log"}),
              DialogPos, 0, stModal, sbOpen | sbPrint | sbSearch | sbSection | sbError | sbFont | sbCodepage,
              EngineSettings.PrinterSettings, 0);
}

void TMainForm::bbInfoClick() {
  // The box is placed 30 to the right of the info button's top left corner.
  InfoDialogAt(TopLeftPosOffset(bbInfo, {30, 0}), ProgramInfoText(CvPath, Start.Places.ProgVersDate, 3));
}
