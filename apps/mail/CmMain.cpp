/*
 * Builds the main window of the mail backup program, loads its settings and keeps the backup task
 * in step with its controls. The constructor places every control and binds its events, then
 * FormCreate finds the engine and the Thunderbird profiles, settles the job and log folders and
 * reads the saved window settings. FormShow runs StartSequence, which settles a profile, offers an
 * import and asks for a first backup destination. Task holds the backup task: ShowTask copies it
 * into the controls while FLoading silences their handlers, and CollectTask copies the controls
 * back before a write. Changed marks an unsaved task, which Quit writes, and FormClose stores the
 * window's own settings unless FKeepSettings is set.
 */
#include "apps/mail/CmMain.h"

#include <algorithm>

#include "apps/common/ProgramEndAction.h"
#include "apps/common/ProgramEngine.h"
#include "apps/common/ProgramPort.h"
#include "apps/common/ProgramSettings.h"
#include "apps/common/ProgramWindow.h"
#include "apps/mail/MailFolders.h"
#include "apps/mail/MailSettings.h"
#include "apps/mail/MailSwitches.h"
#include "archive/IniFileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "foundation/PlaceHolders.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinDevUtils.h"
#include "foundation/WinShell.h"
#include "mail/BuMailDlg.h"
#include "mail/mMailer10.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/NewPwdDlg.h"
#include "ui/PhDlg.h"
#include "ui/SelectFromListDlg.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"

namespace {

// Opened by bbHelpClick and handed to StartMainWindow.
constexpr wchar_t kHelpTopic[] = L"cv-mlsv.html";

// The pictures of imlGlyphs, in the order AddIcons puts them in.
enum TGlyph {
  // giProfile is 0 and each value is an index into imlGlyphs, so the order must match the 17 names
  // of FormCreate's AddIcons call.
  giProfile,
  giFiles,
  giFolder,
  giVolume,
  giPlaceholder,
  giBackup,
  giLog,
  giSchedule,
  giShortcut,
  giPassword,
  giEdit,
  giMail,
  giRestore,
  giMove,
  giHelp,
  giInfo,
  giQuit
};

// Also fixes the panels: paBottom's design top is 562 - 56 = 506.
constexpr int kDesignWidth = 700, kDesignHeight = 562;

// A fixed encryption password has at least this many characters.
constexpr int kMinCryptPasswordLength = 8;

// The status list's items, by the engine's status modes.
const wchar_t* const kStatusItems[kStatusModes] = {N_(L"Wait for prompt"), N_(L"Close automatically"),
                                                   N_(L"Not visible"), N_(L"Wait only on error"),
                                                   N_(L"Not visible except on errors")};

// The status modes whose window closes after a time: the display time counts.
bool ShowsWaitTime(int Index) { return Index == 1 || Index == 3; }

}  // namespace

// Members are initialized in their declaration order, not this list's, so each parent control must
// be declared before the controls placed on it. cbFixPwd, btnCryptPassword and cbSyncRecycle start
// disabled; ShowTask and the handlers enable them.
TMainForm::TMainForm(const TProgramStart<TMailStart>& AStart)
    : TForm(FixedMainWindowArgs(N_(L"Backup and restore of Thunderbird mail"), kDesignWidth, kDesignHeight, 120, 80)),
      paTop(this, {.Name = L"paTop", .Width = kDesignWidth, .Height = 160, .Align = alTop}),
      leProfile(&paTop, {.Name = L"leProfile", .Left = 8, .Top = 26, .Width = 640, .Height = 23},
                N_(L"Thunderbird profile:")),
      bbProfile(&paTop, {.Name = L"bbProfile", .Left = 656, .Top = 22, .Width = 36, .Height = 31}),
      leMailDir(&paTop, {.Name = L"leMailDir", .Left = 8, .Top = 76, .Width = 640, .Height = 23},
                N_(L"Profile directory:")),
      bbShowFiles(&paTop, {.Name = L"bbShowFiles", .Left = 656, .Top = 72, .Width = 36, .Height = 31}),
      leBackupDir(&paTop, {.Name = L"leBackupDir", .Left = 8, .Top = 126, .Width = 560, .Height = 23},
                  N_(L"Backup directory:")),
      btDest(&paTop, {.Name = L"btDest", .Left = 576, .Top = 122, .Width = 36, .Height = 31}),
      btnVolume(&paTop, {.Name = L"btnVolume", .Left = 616, .Top = 122, .Width = 36, .Height = 31}),
      btnPlaceholder(&paTop, {.Name = L"btnPlaceholder", .Left = 656, .Top = 122, .Width = 36, .Height = 31}),
      paBottom(
          this,
          {.Name = L"paBottom", .Top = kDesignHeight - 56, .Width = kDesignWidth, .Height = 56, .Align = alBottom}),
      laProg(&paBottom, {.Name = L"laProg", .Left = 8, .Top = 8, .Width = 440, .Height = 40}),
      bbHelp(&paBottom, {.Name = L"bbHelp", .Left = 470, .Top = 10, .Width = 36, .Height = 36}),
      bbInfo(&paBottom, {.Name = L"bbInfo", .Left = 512, .Top = 10, .Width = 36, .Height = 36}),
      bbQuit(&paBottom,
             {.Name = L"bbQuit", .Left = 560, .Top = 10, .Width = 132, .Height = 36, .Caption = N_(L"Quit")}),
      gbBackup(this,
               {.Name = L"gbBackup", .Left = 8, .Top = 164, .Width = 684, .Height = 250, .Caption = N_(L"Backup")}),
      bbBackup(
          &gbBackup,
          {.Name = L"bbBackup", .Left = 12, .Top = 26, .Width = 180, .Height = 42, .Caption = N_(L"Start backup")}),
      bbShowLog(&gbBackup, {.Name = L"bbShowLog", .Left = 12, .Top = 76, .Width = 56, .Height = 36}),
      bbWinTask(&gbBackup, {.Name = L"bbWinTask", .Left = 74, .Top = 76, .Width = 56, .Height = 36}),
      bbBackupShortcut(&gbBackup, {.Name = L"bbBackupShortcut", .Left = 136, .Top = 76, .Width = 56, .Height = 36}),
      pcOptions(&gbBackup, {.Name = L"pcOptions", .Left = 204, .Top = 20, .Width = 470, .Height = 222}),
      tsSettings(&pcOptions, {.Name = L"tsSettings", .Caption = N_(L"Settings")}),
      cbCalendar(&tsSettings, {.Name = L"cbCalendar",
                               .Left = 8,
                               .Top = 10,
                               .Width = 440,
                               .Height = 22,
                               .Caption = N_(L"Include calendar data")}),
      gbEncrypt(
          &tsSettings,
          {.Name = L"gbEncrypt", .Left = 8, .Top = 42, .Width = 250, .Height = 96, .Caption = N_(L"Encrypt files")}),
      cbFixPwd(&gbEncrypt, {.Name = L"cbFixPwd",
                            .Left = 12,
                            .Top = 34,
                            .Width = 176,
                            .Height = 22,
                            .Caption = N_(L"Use fixed password"),
                            .Enabled = false}),
      btnCryptPassword(
          &gbEncrypt,
          {.Name = L"btnCryptPassword", .Left = 200, .Top = 30, .Width = 36, .Height = 31, .Enabled = false}),
      rgLog(&tsSettings,
            {.Name = L"rgLog", .Left = 270, .Top = 42, .Width = 180, .Height = 96, .Caption = N_(L"Log file")}),
      tsOptions(&pcOptions, {.Name = L"tsOptions", .Caption = N_(L"Options")}),
      cbSync(&tsOptions, {.Name = L"cbSync",
                          .Left = 8,
                          .Top = 10,
                          .Width = 440,
                          .Height = 22,
                          .Caption = N_(L"Synchronize backup directory")}),
      cbSyncRecycle(&tsOptions, {.Name = L"cbSyncRecycle",
                                 .Left = 28,
                                 .Top = 36,
                                 .Width = 420,
                                 .Height = 22,
                                 .Caption = N_(L"Use Recycle Bin"),
                                 .Enabled = false}),
      cbNoComp(
          &tsOptions,
          {.Name = L"cbNoComp", .Left = 8, .Top = 68, .Width = 440, .Height = 22, .Caption = N_(L"No compression")}),
      cbMail(&tsOptions, {.Name = L"cbMail",
                          .Left = 8,
                          .Top = 104,
                          .Width = 300,
                          .Height = 22,
                          .Caption = N_(L"Send mail after backup")}),
      MailBtn(&tsOptions,
              {.Name = L"MailBtn", .Left = 320, .Top = 100, .Width = 120, .Height = 31, .Caption = N_(L"Edit")}),
      tsStatus(&pcOptions, {.Name = L"tsStatus", .Caption = N_(L"Status window")}),
      laStatus(&tsStatus, {.Name = L"laStatus",
                           .Left = 8,
                           .Top = 10,
                           .Width = 440,
                           .Height = 18,
                           .Caption = N_(L"Status window of the engine:")}),
      cbxStatus(&tsStatus, {.Name = L"cbxStatus", .Left = 8, .Top = 30, .Width = 280, .Height = 24}, csOwnerDrawFixed),
      paStat(&tsStatus, {.Name = L"paStat", .Left = 8, .Top = 64, .Width = 440, .Height = 32}),
      laWait(
          &paStat,
          {.Name = L"laWait", .Left = 0, .Top = 7, .Width = 200, .Height = 18, .Caption = N_(L"Status display time:")}),
      reWait(&paStat, {.Name = L"reWait", .Left = 204, .Top = 3, .Width = 48, .Height = 23}),
      udWait(&paStat, {.Name = L"udWait", .Left = 252, .Top = 3, .Width = 16, .Height = 23}),
      laWaitUnit(&paStat,
                 {.Name = L"laWaitUnit", .Left = 274, .Top = 7, .Width = 40, .Height = 18, .Caption = N_(L"s")}),
      cbStatusOnTop(&tsStatus, {.Name = L"cbStatusOnTop",
                                .Left = 8,
                                .Top = 106,
                                .Width = 440,
                                .Height = 22,
                                .Caption = N_(L"Show always on top")}),
      tsSelections(&pcOptions, {.Name = L"tsSelections", .Caption = N_(L"Selections")}),
      laExcludedFiles(&tsSelections, {.Name = L"laExcludedFiles",
                                      .Left = 8,
                                      .Top = 6,
                                      .Width = 220,
                                      .Height = 18,
                                      .Caption = N_(L"Excluded files")}),
      lbExcludedFiles(&tsSelections, {.Name = L"lbExcludedFiles", .Left = 8, .Top = 26, .Width = 176, .Height = 150}),
      bbEditFiles(&tsSelections, {.Name = L"bbEditFiles", .Left = 188, .Top = 145, .Width = 36, .Height = 31}),
      laExcludedTypes(&tsSelections, {.Name = L"laExcludedTypes",
                                      .Left = 236,
                                      .Top = 6,
                                      .Width = 220,
                                      .Height = 18,
                                      .Caption = N_(L"Excluded file types")}),
      lbExcludedTypes(&tsSelections, {.Name = L"lbExcludedTypes", .Left = 236, .Top = 26, .Width = 176, .Height = 150}),
      bbEditTypes(&tsSelections, {.Name = L"bbEditTypes", .Left = 416, .Top = 145, .Width = 36, .Height = 31}),
      gbRestore(this,
                {.Name = L"gbRestore", .Left = 8, .Top = 420, .Width = 336, .Height = 80, .Caption = N_(L"Restore")}),
      bbRestore(
          &gbRestore,
          {.Name = L"bbRestore", .Left = 12, .Top = 26, .Width = 180, .Height = 42, .Caption = N_(L"Start restore")}),
      gbTools(this, {.Name = L"gbTools", .Left = 356, .Top = 420, .Width = 336, .Height = 80, .Caption = N_(L"Tools")}),
      bbMove(&gbTools,
             {.Name = L"bbMove", .Left = 12, .Top = 26, .Width = 180, .Height = 42, .Caption = N_(L"Move mail data")}),
      Start(AStart) {
  // The button strip at the bottom comes last in the tab order, as it is seen.
  paBottom.SetTabOrder(ControlCount());
  // The radio index becomes Task.LogIndex in CollectTask.
  rgLog.SetItems({N_(L"Short"), N_(L"Long")});
  rgLog.SetItemIndex(0);
  cbCalendar.SetChecked(true);
  std::vector<std::wstring> statusItems(std::begin(kStatusItems), std::end(kStatusItems));
  cbxStatus.SetItems(statusItems);
  // Index 1, "Close automatically", is one of the two modes for which cbxStatusCloseUp shows the
  // display time.
  cbxStatus.SetItemIndex(1);
  // The display time runs from 1 to 99 seconds, 5 by default; udWait steps reWait.
  reWait.SetMinValue(1);
  reWait.SetMaxValue(99);
  reWait.SetValue(5);
  udWait.SetAssociate(&reWait);
  // The display time sits on the page as if no panel held it.
  paStat.SetBevelOuter(bvNone);
  // Read-only: both fields are filled from the profile list by ShowProfile and CheckMailProfile.
  leProfile.SetReadOnly(true);
  leMailDir.SetReadOnly(true);
  bbProfile.SetHint(N_(L"Select Thunderbird profile"));
  bbShowFiles.SetHint(N_(L"Show files of the profile directory"));
  btDest.SetHint(N_(L"Select backup directory"));
  btnVolume.SetHint(N_(L"Use volume name instead of drive letter"));
  btnPlaceholder.SetHint(N_(L"Insert placeholder"));
  bbBackup.SetHint(N_(L"Start backup of the mail data"));
  bbShowLog.SetHint(N_(L"Show log file"));
  bbWinTask.SetHint(N_(L"Create Windows Scheduled Task"));
  bbBackupShortcut.SetHint(N_(L"Create Desktop shortcut to start backup"));
  btnCryptPassword.SetHint(N_(L"Enter fixed password for this task"));
  MailBtn.SetHint(N_(L"Edit mail settings"));
  cbxStatus.SetHint(N_(L"Status window of the engine"));
  reWait.SetHint(N_(L"Status display time in seconds"));
  bbEditFiles.SetHint(N_(L"Edit list of excluded files"));
  bbEditTypes.SetHint(N_(L"Edit list of excluded file types"));
  bbRestore.SetHint(N_(L"Restore the mail data of the profile from the backup"));
  bbMove.SetHint(N_(L"Move the mail data of the profile to another directory"));
  bbHelp.SetHint(N_(L"Help"));
  bbInfo.SetHint(N_(L"Program information"));
  bbQuit.SetHint(N_(L"Quit program and save settings"));
  // bbEditFiles and bbEditTypes share the giEdit picture.
  SetButtonGlyphs(imlGlyphs, {{&bbProfile, giProfile},
                              {&bbShowFiles, giFiles},
                              {&btDest, giFolder},
                              {&btnVolume, giVolume},
                              {&btnPlaceholder, giPlaceholder},
                              {&bbBackup, giBackup},
                              {&bbShowLog, giLog},
                              {&bbWinTask, giSchedule},
                              {&bbBackupShortcut, giShortcut},
                              {&btnCryptPassword, giPassword},
                              {&MailBtn, giMail},
                              {&bbEditFiles, giEdit},
                              {&bbEditTypes, giEdit},
                              {&bbRestore, giRestore},
                              {&bbMove, giMove},
                              {&bbHelp, giHelp},
                              {&bbInfo, giInfo},
                              {&bbQuit, giQuit}});

  // Controls that only mark the task changed call SetChanged; the rest have their own handlers
  // below.
  OnShow = [this](TControl*) { FormShow(); };
  OnCloseQuery = [this](TControl*, bool& CanClose) { FormCloseQuery(CanClose); };
  OnClose = [this](TControl*, TCloseAction&) { FormClose(); };
  bbProfile.OnClick = [this](TControl*) { bbProfileClick(); };
  bbShowFiles.OnClick = [this](TControl*) { bbShowFilesClick(); };
  leBackupDir.OnChange = [this](TControl*) { leBackupDirChange(); };
  btDest.OnClick = [this](TControl*) { btDestClick(); };
  btnVolume.OnClick = [this](TControl*) { btnVolumeClick(); };
  btnPlaceholder.OnClick = [this](TControl*) { btnPlaceholderClick(); };
  bbBackup.OnClick = [this](TControl*) { bbBackupClick(); };
  bbShowLog.OnClick = [this](TControl*) { bbShowLogClick(); };
  bbWinTask.OnClick = [this](TControl*) { bbWinTaskClick(); };
  bbBackupShortcut.OnClick = [this](TControl*) { bbBackupShortcutClick(); };
  cbCalendar.OnClick = [this](TControl*) { SetChanged(); };
  gbEncrypt.OnCheckClick = [this](TControl*) { gbEncryptClick(); };
  cbFixPwd.OnClick = [this](TControl*) { cbFixPwdClick(); };
  btnCryptPassword.OnClick = [this](TControl*) { btnCryptPasswordClick(); };
  rgLog.OnClick = [this](TControl*) { SetChanged(); };
  cbSync.OnClick = [this](TControl*) { cbSyncClick(); };
  cbSyncRecycle.OnClick = [this](TControl*) { SetChanged(); };
  cbNoComp.OnClick = [this](TControl*) { SetChanged(); };
  cbMail.OnClick = [this](TControl*) { cbMailClick(); };
  MailBtn.OnClick = [this](TControl*) { MailBtnClick(); };
  // Choosing a status mode shows or hides the display time.
  cbxStatus.OnSelect = [this](TControl*) { cbxStatusCloseUp(); };
  cbxStatus.OnDrawItem = [this](TWinControl*, int Index, const RECT& Rect, TOwnerDrawState State) {
    cbxStatusDrawItem(Index, Rect, State);
  };
  bbEditFiles.OnClick = [this](TControl*) { bbEditFilesClick(); };
  bbEditTypes.OnClick = [this](TControl*) { bbEditTypesClick(); };
  bbRestore.OnClick = [this](TControl*) { bbRestoreClick(); };
  bbMove.OnClick = [this](TControl*) { bbMoveClick(); };
  bbHelp.OnClick = [this](TControl*) { bbHelpClick(); };
  bbInfo.OnClick = [this](TControl*) { bbInfoClick(); };
  bbQuit.OnClick = [this](TControl*) { bbQuitClick(); };
  // Runs after the wiring, so controls set while the settings are read can already fire their
  // handlers.
  FormCreate();
}

TMainForm::~TMainForm() = default;

// --- Start ------------------------------------------------------------------------

void TMainForm::FormCreate() {
  // Loads the icons and the main window frame, finds the engine and the profiles, then reads the
  // settings. The 17 names here are put in TGlyph order.
  AddIcons(imlGlyphs, {L"documents", L"doc-view", L"folder", L"computer", L"list-add", L"run", L"doc-open",
                       L"sched-add", L"backup-shortcut", L"gear-blue", L"list-edit", L"app-edit", L"arrow-rev-green",
                       L"replace-blue", L"query-green", L"info-blue", L"close"});
  LoadDefaultIcons({&imlGlyphs.SVGIconItems(), &imlIcons.SVGIconItems()});
  // ScaleControls runs when the DPI changes.
  StartMainWindow(*this, kHelpTopic, [this](int NewDPI) { ScaleControls(NewDPI); });

  // An empty CvPath or a false ProfFound is reported later by CheckPrerequisites, not here.
  CvPath = FindEngineProgram();
  TbApp = MailClientFolder();
  ProfFound = ProfileList.ReadUserProfiles(TbApp);

  // The command line's profile; when empty, ReadOwnSettings picks one.
  MailProfile = Start.Record.MailProfile;
  // Connected before SettleFolders and ReadOwnSettings, since the question for a missing medium
  // can come while they run.
  if (Start.Record.Force) ConnectUnattendedMessages();
  SettleFolders();
  ReadOwnSettings();

  // The mailer used by the mail settings dialog, sending UTF-8 content.
  mMailer = std::make_unique<TmMailer>(PrgPath);
  mMailer->ContentType = ctUtf8;
  // Controls set in ReadOwnSettings can run their click handlers, which mark the task changed;
  // this starts the window unchanged.
  Changed = false;
  ApplyProgramStyle(Start.Record.UseDarkMode);
}

// MailJobDir may hand back a log folder through logDir, which replaces the engine's log folder
// only when non-empty.
void TMainForm::SettleFolders() {
  FEngineIni = SettleEngineSettings();
  std::wstring logDir;
  JobDir = MailJobDir(Start.Record.JobDir, Start.Places.UserPath, FEngineIni, logDir);
  if (!logDir.empty()) EngineSettings.Directories.LogDir = logDir;
}

// Reads the window position and the saved backup settings, then builds Task from the defaults, the
// command line record and those settings.
void TMainForm::ReadOwnSettings() {
  TMailSettings s;
  s.Top = Top();
  s.Left = Left();
  ReadSettings(*TUnicodeIniFile::CreateForRead(Start.IniName), MailSettingsTable(), s);
  SetBounds(s.Left, s.Top, Width(), Height());
  // A saved position off every monitor is brought back onto one.
  KeepOnMonitor(*this);
  // The command line's folders and log replace the defaults.
  Task = DefaultBackupTask();
  Task.BuDir = Start.Record.BuDir;
  Task.LogMode = Start.Record.LogMode;
  // An empty command line log folder stays empty; otherwise its folder placeholders are expanded.
  Task.LogDir = Start.Record.LogDir.empty() ? std::wstring() : ExpandFolderPlaceholders(Start.Record.LogDir);
  Task.ExcludedDirs = Start.Record.ExcludedDirs;
  Task.Version = ProgramVersionText(4, L"");
  Task.DestDir = s.BackupDirectory;
  // RealDir is the resolved form of DestDir, which the backup and restore use.
  Task.RealDir = ResolveDestination(Task.DestDir, true);
  // A profile from the command line wins. Otherwise a forced run, or a saved profile no longer in
  // the list, takes the default profile; only an attended start reuses the saved one.
  if (MailProfile.empty()) {
    if (Start.Record.Force || !ProfileList.IsInList(s.MailProfile))
      MailProfile = ProfileList.DefaultProfile();
    else
      MailProfile = s.MailProfile;
  }
  Task.Calendar = s.BackupCalendar;
  cbCalendar.SetChecked(s.BackupCalendar);
  reWait.SetValue(s.WaitTime);
  cbxStatus.SetItemIndex(s.StatusWindow);
  Task.ExcludedFiles = s.ExcludedFiles;
  Task.ExcludedTypes = s.ExcludedTypes;
}

// Both prompts go to the event log and close by themselves after UnattendedBoxSeconds.
void TMainForm::ConnectUnattendedMessages() {
  // The question for a missing medium comes while the settings are read; in
  // a run nobody watches it answers Cancel by itself.
  VolumeRetryPrompt = [](const std::wstring& Text) {
    ReportUnattendedEvent(Text);
    // The retry box's answer is returned to the code that asked.
    return RetryDialog(Text, UnattendedBoxSeconds());
  };
  VolumeErrorMessage = [](const std::wstring& Text) {
    ReportUnattendedEvent(Text);
    ErrorDialog(Text, UnattendedBoxSeconds());
  };
}

// Checked in this order: profiles, engine, then a job folder that exists or can be created; the
// first failure is shown and ends the check.
bool TMainForm::CheckPrerequisites() {
  if (!ProfFound) {
    ShowError(_(L"No Thunderbird profiles found!"));
    return false;
  }
  if (CvPath.empty()) {
    ShowError(EngineNotFoundText());
    return false;
  }
  if (!XlForceDirectories(JobDir)) {
    ShowError(Format(_(L"Error accessing directory: \"%s\""), {JobDir}));
    return false;
  }
  return true;
}

// Returns false only when the run is not forced; true means the forced start was dealt with,
// whether the backup ran or not. A missing profile returns before the end action, while failed
// prerequisites still reach it.
bool TMainForm::CheckForce() {
  if (!Start.Record.Force) return false;
  // The screen is locked before anything else of the unattended run.
  if (Start.Record.LockScreen) LockScreen();
  if (CheckPrerequisites()) {
    if (!ProfileList.IsInList(MailProfile)) {
      ShowError(Format(_(L"Profile \"%s\" not found!"), {ProfileList.GetProfileName(MailProfile)}));
      return true;
    }
    Task.MailDir = ProfileList.GetFullPath(MailProfile);
    BuTaskName = JobFileName(JobDir, MailProfile);
    // The saved task for this profile is loaded before the unattended backup uses it.
    ReadTaskFile();
    StartBackup(BuTaskName, true);
  }
  // Logs off or suspends as the command line asked.
  RunEndAction({Start.Record.LogOffMode, Start.Record.SuspendMode}, *this, Handle());
  return true;
}

// Builds the scheduler dialog, the folder dialog's settings and the program caption, then runs
// StartSequence; a failed start closes the window.
void TMainForm::FormShow() {
  Tasks.MakeDialog();
  InitFolderDialog(Start.IniName, L"Directories");
  laProg.SetCaption(ProgramTitle(3) + L"\r\n" + UserNameText());
  if (!StartSequence()) {
    Close();
    return;
  }
  // Set only after StartSequence succeeded, so errors before it are shown at DefaultPos with the
  // program title.
  FShown = true;
  // A close asked for during a restore started by StartSequence is carried out now.
  CloseAfterRun();
}

// Returns false when the window should close: failed prerequisites, a declined profile choice or
// no first destination.
bool TMainForm::StartSequence() {
  if (!CheckPrerequisites()) {
    // Nothing was settled: the settings stay as they are.
    FKeepSettings = true;
    return false;
  }
  // A profile missing from the list has to be chosen again.
  if (MailProfile.empty() || ProfileList.NotInList(MailProfile)) {
    if (!SelectMailProfile(MailProfile)) return false;
  }
  // The task file names follow the profile, so they are set before anything reads or writes the
  // task.
  SetProfileTask();
  Task.MailDir = ProfileList.GetFullPath(MailProfile);
  ShowProfile();
  DialogPos = {-1, 0};

  std::wstring imported;
  // A profile with no mail folder is offered an import, restored from the folder the user picks.
  if (!XlDirectoryExists(JoinPath(Task.MailDir, L"mail"), true) &&
      ConfirmDialogAt(DialogPos, Format(_(L"The mail profile \"%s\" does not yet contain any accounts.\r\n"
                                          "Do you want to import the mail data from a backup"),
                                        {ProfileList.GetProfileName(MailProfile)})) &&
      SelectFolder(_(L"Select directory from which to restore files"), false, false, L"", imported) &&
      !imported.empty())
    RestoreMailData(imported);

  // An empty destination means a first start; the import folder, if any, is proposed as the backup
  // destination.
  if (Task.DestDir.empty()) {
    Task.DestDir = imported;
    InfoDialogAt(DialogPos, _(L"The program was started on this computer for the first time.\r\n"
                              "Please select a directory where the mail data should be backed up?"));
    if (!SelectFolder(_(L"Select destination directory"), false, false, GetUserProfileFolder(), Task.DestDir))
      return false;
    // Taken as picked, with no placeholders to resolve.
    Task.RealDir = Task.DestDir;
  }
  leBackupDir.SetText(Task.DestDir);
  // Later dialogs open below the top panel.
  DialogPos = BottomLeftPosOffset(paTop, 20, -5);

  // The filter lists are kept in Task as one comma-separated text with '"' as quote character and
  // shown here split into items.
  lbExcludedFiles.SetItems(SplitDelimitedText(Task.ExcludedFiles, L',', L'"'));
  lbExcludedTypes.SetItems(SplitDelimitedText(Task.ExcludedTypes, L',', L'"'));
  pcOptions.SetActivePageIndex(0);
  // Sets the display time's visibility for the loaded status mode.
  cbxStatusCloseUp();
  ReadTaskFile();
  return true;
}

// Writes the window's own settings at every close except after failed prerequisites; the task file
// is written by Quit, not here. A write error is shown, not passed on.
void TMainForm::FormClose() {
  if (FKeepSettings) return;
  TMailSettings s;
  s.Top = Top();
  s.Left = Left();
  s.BackupDirectory = Task.DestDir;
  s.MailProfile = MailProfile;
  s.BackupCalendar = cbCalendar.Checked();
  s.WaitTime = static_cast<int>(reWait.Value());
  s.StatusWindow = cbxStatus.ItemIndex();
  s.ExcludedFiles = Task.ExcludedFiles;
  s.ExcludedTypes = Task.ExcludedTypes;
  try {
    WriteSettingsFile(Start.IniName, MailSettingsTable(), s);
  } catch (const EStreamError& e) {
    ErrorDialog(e.Message());
  }
}

// Stretches each list box down to the bottom of its edit button; at design size 145 + 31 - 26
// gives a height of 150.
void TMainForm::ScaleControls(int NewDPI) {
  ScaleComboItemHeights(*this, NewDPI);
  lbExcludedFiles.SetHeight(bbEditFiles.Top() + bbEditFiles.Height() - lbExcludedFiles.Top());
  lbExcludedTypes.SetHeight(bbEditTypes.Top() + bbEditTypes.Height() - lbExcludedTypes.Top());
}

// Opens the same topic StartMainWindow was given.
void TMainForm::bbHelpClick() { ShowHelpTopic(kHelpTopic); }

// --- The boxes --------------------------------------------------------------------

void TMainForm::ShowError(const std::wstring& Text) {
  // The three cases are tried in order: a forced run, a window that is shown and visible, and
  // anything earlier or hidden.
  if (Start.Record.Force) {
    // Nobody may be there: the box goes by itself and the event log keeps the text.
    ReportUnattendedEvent(Text);
    ErrorDialog(Application.Title() + L"\r\n" + Text, UnattendedBoxSeconds());
  } else if (FShown && Visible()) {
    ErrorDialogAt(DialogPos, Text);
  } else {
    ErrorDialogAt(DefaultPos, Application.Title() + L"\r\n" + Text);
  }
}

// DefaultYes picks which button is the default.
bool TMainForm::ConfirmYesNo(const std::wstring& Text, bool DefaultYes) {
  return ConfirmDialogAt(DialogPos, Text, DefaultYes ? mbYes : mbNo);
}

// --- The task file and the controls -----------------------------------------------

void TMainForm::SetProfileTask() {
  // The restore job sits beside the backup task with the same name and the extension rsj.
  BuTaskName = JobFileName(JobDir, MailProfile);
  ReTaskName = ChangeExt(BuTaskName, L"rsj");
}

void TMainForm::ShowProfile() {
  leProfile.SetText(ProfileList.GetProfileName(MailProfile));
  leMailDir.SetText(ProfileList.GetPathName(MailProfile));
}

// The controls and Changed are touched only when the read succeeds.
bool TMainForm::ReadTaskFile() {
  if (!ReadBackupJob(BuTaskName, Task)) return false;
  ShowTask();
  Changed = false;
  return true;
}

// FLoading makes the handlers that SetChecked runs return early, so loading neither asks for
// passwords or mail settings nor marks the task changed; the enabled states they would set are set
// here directly.
void TMainForm::ShowTask() {
  FLoading = true;
  cbNoComp.SetChecked(Task.NoCompression);
  cbMail.SetChecked(Task.MailMode != mmNone);
  gbEncrypt.SetChecked(Task.Encrypt);
  cbFixPwd.SetChecked(Task.FixPassword);
  cbFixPwd.SetEnabled(Task.Encrypt);
  btnCryptPassword.SetEnabled(Task.FixPassword);
  rgLog.SetItemIndex(Task.LogIndex);
  cbSync.SetChecked(Task.SyncMode != 0);
  cbSyncRecycle.SetEnabled(Task.SyncMode != 0);
  cbSyncRecycle.SetChecked(Task.UseRecycler);
  FLoading = false;
}

// Takes over only the plain control states; MailMode, SyncMode, CryptMode and CryptPwd are kept up
// to date by the handlers.
void TMainForm::CollectTask() {
  Task.Calendar = cbCalendar.Checked();
  Task.NoCompression = cbNoComp.Checked();
  Task.Encrypt = gbEncrypt.Checked();
  Task.FixPassword = cbFixPwd.Checked();
  // A negative index, nothing selected, is stored as 0.
  Task.LogIndex = std::max(rgLog.ItemIndex(), 0);
  Task.UseRecycler = cbSyncRecycle.Checked();
}

// Changed is cleared only when the write succeeds, so a failed save stays pending.
bool TMainForm::WriteTaskFile(const std::wstring& FileName, bool Unattended) {
  CollectTask();
  if (!WriteBackupJob(FileName, Task, Unattended, *this)) return false;
  Changed = false;
  return true;
}

// --- The controls of the backup task ----------------------------------------------

void TMainForm::leBackupDirChange() {
  // Each edit, typed or set in code, resolves RealDir again.
  Task.DestDir = leBackupDir.Text();
  Task.RealDir = ResolveDestination(Task.DestDir, true);
}

void TMainForm::btDestClick() {
  // The folder dialog starts at the part of the path before the first placeholder.
  std::wstring dir = PathBeforePlaceholders(Task.RealDir);
  if (!SelectFolder(_(L"Select destination directory"), false, false, L"", dir)) return;
  leBackupDir.SetText(dir);
  Task.DestDir = dir;
  Task.RealDir = dir;
}

void TMainForm::btnVolumeClick() {
  // An empty result leaves the field as it is.
  const std::wstring path = MakeVolumePath(leBackupDir.Text());
  if (!path.empty()) leBackupDir.SetText(path);
}

void TMainForm::btnPlaceholderClick() {
  const std::wstring placeholder = SelectPlaceholder(BottomRightPos(btnPlaceholder), ptTime, _(L"Insert placeholder"));
  if (!placeholder.empty()) {
    std::wstring label;
    // %volume% is refused when GetDriveLabel gives no label for the profile directory's drive.
    if (SameFileName(placeholder, L"%volume%") && !GetDriveLabel(leMailDir.Text(), label)) {
      ShowError(_(L"Placeholder for volume name is only available for source directories on same drive!"));
    } else {
      leBackupDir.SetText(leBackupDir.Text() + placeholder);
      Changed = true;
    }
  }
  // Focus returns to the field whether or not something was inserted.
  leBackupDir.SetFocus();
}

bool TMainForm::RunMailDialog() {
  // The mode goes through an int; Task.MailMode changes only when the dialog ends with OK.
  int mode = Task.MailMode;
  const bool ok = ShowMailDialog(mMailer.get(), gbBackup.Caption(), Task.MailData, mode) == mrOk;
  if (ok) Task.MailMode = static_cast<TMailMode>(mode);
  return ok;
}

void TMainForm::cbMailClick() {
  // Only a click on the Options page counts; loading or setting the box elsewhere does nothing.
  if (FLoading || pcOptions.ActivePage() != &tsOptions) return;
  // Ticking with no mail mode sets mmAlways before the dialog, so it opens with that mode; a
  // cancelled dialog goes back to mmNone and unticks the box under FLoading.
  if (cbMail.Checked() && Task.MailMode == mmNone) {
    Task.MailMode = mmAlways;
    const bool ok = RunMailDialog();
    if (!ok) Task.MailMode = mmNone;
    FLoading = true;
    cbMail.SetChecked(Task.MailMode != mmNone);
    FLoading = false;
  } else if (!cbMail.Checked()) {
    Task.MailMode = mmNone;
  }
  // The task counts as changed even when the dialog was cancelled.
  Changed = true;
}

void TMainForm::MailBtnClick() {
  // With the box unticked, ticking it runs cbMailClick, which opens the dialog itself.
  if (!cbMail.Checked()) {
    cbMail.SetChecked(true);  // runs cbMailClick
    return;
  }
  if (!RunMailDialog()) return;
  FLoading = true;
  cbMail.SetChecked(Task.MailMode != mmNone);
  FLoading = false;
  Changed = true;
}

void TMainForm::gbEncryptClick() {
  if (FLoading) return;
  cbFixPwd.SetEnabled(gbEncrypt.Checked());
  // Turning encryption on with CryptMode 0 sets mode 1; an existing mode is kept.
  if (gbEncrypt.Checked() && Task.CryptMode == 0) Task.CryptMode = 1;
  // A fixed password kept from before can be changed again.
  btnCryptPassword.SetEnabled(gbEncrypt.Checked() && cbFixPwd.Checked());
  Changed = true;
}

// Returns true only with a new password of 1 up to kMaxCryptPasswordLength chars; a cancelled or
// empty entry gives false.
bool TMainForm::AskCryptPassword(std::string& Password) {
  for (;;) {
    // The dialog takes an empty entry as none: no fixed password then.
    if (!InputNewPassword(DialogPos, _(L"File encryption"), Password, true, false, kMinCryptPasswordLength) ||
        Password.empty())
      return false;
    // A password that is too long is reported and asked for again.
    if (Password.size() <= static_cast<size_t>(kMaxCryptPasswordLength)) return true;
    ShowError(PasswordCheckText(pcTooLong, kMaxCryptPasswordLength));
  }
}

// A tick asks for the password, and a failed ask unticks the box. Unticking stores an empty
// password and disables the button.
void TMainForm::cbFixPwdClick() {
  if (FLoading) return;
  std::string password;
  // Ticked by mouse or by key, the box asks; unticking it here runs this
  // handler again and clears the password.
  if (!btnCryptPassword.Enabled() && cbFixPwd.Checked()) {
    // A disabled button with a ticked box means the box was just ticked.
    if (!AskCryptPassword(password)) {
      cbFixPwd.SetChecked(false);
      return;
    }
  }
  // Stays empty when the box was unticked, clearing the stored password.
  Task.CryptPwd = password;
  btnCryptPassword.SetEnabled(cbFixPwd.Checked());
  Changed = true;
}

void TMainForm::btnCryptPasswordClick() {
  std::string password;
  // A cancelled ask keeps the password stored before.
  if (!AskCryptPassword(password)) return;
  Task.CryptPwd = password;
  Changed = true;
}

void TMainForm::cbSyncClick() {
  if (FLoading) return;
  // Sync on is mode 1, off is 0.
  Task.SyncMode = cbSync.Checked() ? 1 : 0;
  cbSyncRecycle.SetEnabled(cbSync.Checked());
  // Unticking sync also unticks the Recycle Bin option.
  if (!cbSync.Checked()) cbSyncRecycle.SetChecked(false);
  Changed = true;
}

// The display time is shown only for modes 1 and 3, the modes whose window closes after a time.
void TMainForm::cbxStatusCloseUp() { paStat.SetVisible(ShowsWaitTime(cbxStatus.ItemIndex())); }

void TMainForm::cbxStatusDrawItem(int Index, const RECT& Rect, TOwnerDrawState State) {
  TCanvas& canvas = cbxStatus.Canvas();
  // An item counts as selected only in the dropped list, not in the edit part of the box.
  const bool selected = (State & odSelected) != 0 && (State & odComboBoxEdit) == 0;
  const TColor back = selected ? StyleSystemColor(clHighlight) : StyleColor(scComboBox, clWindow);
  TColor text = selected ? StyleFontColor(sfComboBoxItemSelected, clHighlightText)
                         : StyleFontColor(sfComboBoxItemNormal, clWindowText);
  // A disabled box draws gray text whatever the selection.
  if ((State & odDisabled) != 0) text = StyleFontColor(sfComboBoxItemDisabled, clGrayText);
  canvas.Brush.SetColor(back);
  canvas.FillRect(Rect);
  canvas.Font.SetColor(text);
  // A clear brush keeps the text from painting over the fill.
  canvas.Brush.SetStyle(bsClear);
  RECT r = Rect;
  // The leading space keeps the text off the left edge.
  canvas.TextRect(r, L" " + cbxStatus.Item(Index), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// Splits the list, lets the user edit and reorder it, and joins it again with the same delimiter
// and quote; a cancel leaves AList unchanged.
bool TMainForm::EditFilterList(const std::wstring& ACaption, std::wstring& AList) {
  std::vector<std::wstring> list = SplitDelimitedText(AList, L',', L'"');
  std::wstring text;
  if (!SelectFromList(TopRightPos(*this), ACaption, _(L"Filter expressions:"), L"",
                      soEdit | soOrder | soDelAll | soNoConfirm, 0, tcNone, L"", list, text))
    return false;
  AList = JoinDelimitedText(list, L',', L'"');
  return true;
}

void TMainForm::bbEditFilesClick() {
  if (!EditFilterList(laExcludedFiles.Caption(), Task.ExcludedFiles)) return;
  // The list box is refilled from the joined text, as StartSequence fills it.
  lbExcludedFiles.SetItems(SplitDelimitedText(Task.ExcludedFiles, L',', L'"'));
}

void TMainForm::bbEditTypesClick() {
  if (!EditFilterList(laExcludedTypes.Caption(), Task.ExcludedTypes)) return;
  lbExcludedTypes.SetItems(SplitDelimitedText(Task.ExcludedTypes, L',', L'"'));
}

void TMainForm::bbQuitClick() {
  // A task that cannot be saved keeps the window open, with what was set.
  if (Changed && !WriteTaskFile(BuTaskName, false)) return;
  // FormClose then saves the window's own settings.
  Close();
}
