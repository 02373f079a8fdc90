/*
 * The launcher's main window keeps Settings (groups of engine task files, each with an account, a
 * password mode and run options, plus the error mail) and shows one group at a time. ShowGroup
 * copies the group into the controls and StoreGroup copies them back, and every action that
 * switches, runs, edits or saves calls StoreGroup first so edits are not lost. FLoading is set
 * while code changes controls, so their click handlers do not react. FRunning blocks re-entry
 * while a run pumps messages, and a close requested meanwhile waits in FCloseAfterRun. The form
 * also serves as the run's port: it prompts for passwords, reports errors and collects log lines,
 * and sends these to FLog instead of message boxes during an unattended run started from
 * CheckForce.
 */
#include "apps/launch/LaunchMain.h"

#include <algorithm>

#include "apps/common/ProgramEndAction.h"
#include "apps/common/ProgramSettings.h"
#include "apps/common/ProgramShortcut.h"
#include "apps/common/ProgramStart.h"
#include "apps/common/ProgramWindow.h"
#include "apps/launch/AppDlg.h"
#include "apps/launch/LaunchMailDlg.h"
#include "archive/IniFileUtils.h"
#include "archive/SelectDlg.h"
#include "files/XlFileUtils.h"
#include "foundation/Crypt.h"
#include "foundation/CvUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "foundation/PlaceHolders.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinExecute.h"
#include "foundation/WinShell.h"
#include "mail/mMailer10.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"
#include "tasksched/TaskSchedDlg.h"
#include "ui/EditFileListDlg.h"
#include "ui/EditHistListDlg.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/InpText.h"
#include "ui/NewPwdDlg.h"
#include "ui/PwdDlg.h"
#include "ui/ShellDirDlg.h"
#include "ui/ShortcutDlg.h"
#include "ui/ShowMemo.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"

namespace {

// Shared by StartMainWindow and the help button.
constexpr wchar_t kHelpTopic[] = L"cv-launch.html";

// The pictures of imlGlyphs, in the order AddIcons puts them in.
enum TGlyph {
  // Must follow the order of the twenty names AddIcons gets in FormCreate; SetButtonGlyphs uses
  // these values as image indexes.
  giNewGroup,
  giEditGroups,
  giAdd,
  giRemove,
  giUp,
  giDown,
  giEdit,
  giCvLog,
  giFolder,
  giPassword,
  giMail,
  giStart,
  giLog,
  giDesktop,
  giNewTask,
  giEditTask,
  giApp,
  giInfo,
  giHelp,
  giQuit
};

// The design client size; the bottom panel's Top is derived from it (540 - 56 = 484).
constexpr int kDesignWidth = 760, kDesignHeight = 540;
// A password the launcher stores or passes on has at most this many bytes.
constexpr int kMaxGroupPasswordLength = 64;

}  // namespace

// The controls are built in member order, each with its parent panel; FormCreate then loads
// settings and the first group.
TMainForm::TMainForm(const TProgramStart<TLaunchStart>& AStart)
    : TForm(
          FixedMainWindowArgs(N_(L"Start Corvane under different user account"), kDesignWidth, kDesignHeight, 100, 60)),
      paGroup(this, {.Name = L"paGroup", .Width = kDesignWidth, .Height = 48, .Align = alTop}),
      laGroup(&paGroup,
              {.Name = L"laGroup", .Left = 8, .Top = 15, .Width = 120, .Height = 18, .Caption = N_(L"Backup group:")}),
      cbTasks(&paGroup, {.Name = L"cbTasks", .Left = 132, .Top = 11, .Width = 536, .Height = 24}, csOwnerDrawVariable),
      bbNewGroup(&paGroup, {.Name = L"bbNewGroup", .Left = 676, .Top = 8, .Width = 36, .Height = 31}),
      bbEditGroups(&paGroup, {.Name = L"bbEditGroups", .Left = 716, .Top = 8, .Width = 36, .Height = 31}),
      paBottom(
          this,
          {.Name = L"paBottom", .Top = kDesignHeight - 56, .Width = kDesignWidth, .Height = 56, .Align = alBottom}),
      bbStart(&paBottom,
              {.Name = L"bbStart", .Left = 8, .Top = 10, .Width = 150, .Height = 36, .Caption = N_(L"Start backup")}),
      bbShowLog(&paBottom, {.Name = L"bbShowLog", .Left = 166, .Top = 10, .Width = 36, .Height = 36}),
      bbDesktop(&paBottom, {.Name = L"bbDesktop", .Left = 206, .Top = 10, .Width = 36, .Height = 36}),
      bbNewWinTask(&paBottom, {.Name = L"bbNewWinTask", .Left = 246, .Top = 10, .Width = 36, .Height = 36}),
      bbEditWinTask(&paBottom, {.Name = L"bbEditWinTask", .Left = 286, .Top = 10, .Width = 36, .Height = 36}),
      bbStartApp(&paBottom, {.Name = L"bbStartApp", .Left = 326, .Top = 10, .Width = 36, .Height = 36}),
      laVersion(&paBottom, {.Name = L"laVersion", .Left = 372, .Top = 10, .Width = 200, .Height = 36}),
      bbInfo(&paBottom, {.Name = L"bbInfo", .Left = 580, .Top = 10, .Width = 36, .Height = 36}),
      bbHelp(&paBottom, {.Name = L"bbHelp", .Left = 620, .Top = 10, .Width = 36, .Height = 36}),
      bbQuit(&paBottom, {.Name = L"bbQuit", .Left = 664, .Top = 10, .Width = 88, .Height = 36, .Caption = N_(L"Quit")}),
      laTaskList(
          this,
          {.Name = L"laTaskList", .Left = 8, .Top = 54, .Width = 300, .Height = 18, .Caption = N_(L"Backup tasks:")}),
      lbTasks(this, {.Name = L"lbTasks", .Left = 8, .Top = 74, .Width = 420, .Height = 292}),
      bbAddTask(this, {.Name = L"bbAddTask", .Left = 434, .Top = 74, .Width = 36, .Height = 31}),
      bbRemTask(this, {.Name = L"bbRemTask", .Left = 434, .Top = 110, .Width = 36, .Height = 31}),
      UpBtn(this, {.Name = L"UpBtn", .Left = 434, .Top = 146, .Width = 36, .Height = 31}),
      DownBtn(this, {.Name = L"DownBtn", .Left = 434, .Top = 182, .Width = 36, .Height = 31}),
      bbEdit(this, {.Name = L"bbEdit", .Left = 434, .Top = 230, .Width = 36, .Height = 31}),
      bbShowCvLog(this, {.Name = L"bbShowCvLog", .Left = 434, .Top = 266, .Width = 36, .Height = 31}),
      edLogDir(this, {.Name = L"edLogDir", .Left = 8, .Top = 394, .Width = 420, .Height = 23},
               N_(L"Directory for log files:")),
      bbLogDir(this, {.Name = L"bbLogDir", .Left = 434, .Top = 390, .Width = 36, .Height = 31}),
      cbMail(this, {.Name = L"cbMail",
                    .Left = 8,
                    .Top = 440,
                    .Width = 300,
                    .Height = 22,
                    .Caption = N_(L"Send mail on errors")}),
      MailBtn(this,
              {.Name = L"MailBtn", .Left = 318, .Top = 436, .Width = 110, .Height = 31, .Caption = N_(L"Settings")}),
      paSettings(this, {.Name = L"paSettings", .Left = 480, .Top = 52, .Width = 272, .Height = 424}),
      edAccount(&paSettings, {.Name = L"edAccount", .Left = 8, .Top = 22, .Width = 256, .Height = 23},
                N_(L"User account:")),
      rbPwdPrompt(&paSettings, {.Name = L"rbPwdPrompt",
                                .Left = 8,
                                .Top = 52,
                                .Width = 256,
                                .Height = 21,
                                .Caption = N_(L"Prompt for password")}),
      rbPwdFixed(&paSettings, {.Name = L"rbPwdFixed",
                               .Left = 8,
                               .Top = 78,
                               .Width = 210,
                               .Height = 22,
                               .Caption = N_(L"Use fixed password")}),
      btnUserPwd(&paSettings, {.Name = L"btnUserPwd", .Left = 228, .Top = 73, .Width = 36, .Height = 31}),
      rgStatus(
          &paSettings,
          {.Name = L"rgStatus", .Left = 8, .Top = 108, .Width = 256, .Height = 134, .Caption = N_(L"Status window")}),
      paStat(&paSettings, {.Name = L"paStat", .Left = 8, .Top = 246, .Width = 256, .Height = 28}),
      laWait(
          &paStat,
          {.Name = L"laWait", .Left = 0, .Top = 5, .Width = 170, .Height = 18, .Caption = N_(L"Status display time:")}),
      reWait(&paStat, {.Name = L"reWait", .Left = 176, .Top = 2, .Width = 44, .Height = 23}),
      udWait(&paStat, {.Name = L"udWait", .Left = 220, .Top = 2, .Width = 16, .Height = 23}),
      laWaitUnit(&paStat,
                 {.Name = L"laWaitUnit", .Left = 240, .Top = 5, .Width = 16, .Height = 18, .Caption = N_(L"s")}),
      cbRunAs(&paSettings, {.Name = L"cbRunAs",
                            .Left = 8,
                            .Top = 280,
                            .Width = 256,
                            .Height = 22,
                            .Caption = N_(L"Run as administrator")}),
      cbSplash(
          &paSettings,
          {.Name = L"cbSplash", .Left = 8, .Top = 302, .Width = 256, .Height = 22, .Caption = N_(L"No splash screen")}),
      cbSound(&paSettings,
              {.Name = L"cbSound", .Left = 8, .Top = 324, .Width = 256, .Height = 22, .Caption = N_(L"Play sound")}),
      cbParallel(&paSettings, {.Name = L"cbParallel",
                               .Left = 8,
                               .Top = 346,
                               .Width = 256,
                               .Height = 22,
                               .Caption = N_(L"Parallel processing of tasks")}),
      cbDelay(&paSettings, {.Name = L"cbDelay",
                            .Left = 24,
                            .Top = 370,
                            .Width = 240,
                            .Height = 22,
                            .Caption = N_(L"Delay between tasks")}),
      laDelay(&paSettings,
              {.Name = L"laDelay", .Left = 42, .Top = 397, .Width = 136, .Height = 18, .Caption = N_(L"Delay:")}),
      reDelay(&paSettings, {.Name = L"reDelay", .Left = 184, .Top = 394, .Width = 44, .Height = 23}),
      udDelay(&paSettings, {.Name = L"udDelay", .Left = 228, .Top = 394, .Width = 16, .Height = 23}),
      laDelayUnit(&paSettings,
                  {.Name = L"laDelayUnit", .Left = 248, .Top = 397, .Width = 16, .Height = 18, .Caption = N_(L"s")}),
      Start(AStart) {
  // The button strip at the bottom comes last in the tab order, as it is seen.
  paBottom.SetTabOrder(ControlCount());
  // The item index is stored as the group's Status, and ShowStatusPanel compares it with
  // gsCloseAutomatically and gsWaitOnErrors, so the order must match those values.
  rgStatus.SetItems({N_(L"None"), N_(L"Close automatically"), N_(L"Always wait for prompt"),
                     N_(L"Wait for prompt only on errors"), N_(L"Show only on errors")});
  // The status display time runs from 1 to 99 s; 2 only fills the box until ShowGroup sets the
  // group's value.
  reWait.SetMinValue(1);
  reWait.SetMaxValue(99);
  reWait.SetValue(2);
  udWait.SetAssociate(&reWait);
  // Delay from 0 to 3600 s in steps of 5; 0 counts as no delay when StoreGroup reads it.
  reDelay.SetMinValue(0);
  reDelay.SetMaxValue(3600);
  reDelay.SetValue(10);
  udDelay.SetAssociate(&reDelay);
  udDelay.SetIncrement(5);
  // Shows up to 15 groups before the drop-down scrolls.
  cbTasks.SetDropDownCount(15);
  // A task runs or does not: no third state for a click to reach.
  lbTasks.SetAllowGrayed(false);
  paStat.SetBevelOuter(bvNone);
  paSettings.SetBevelOuter(bvNone);
  bbNewGroup.SetHint(N_(L"Add new group"));
  reDelay.SetHint(N_(L"Delay between tasks"));
  bbEditGroups.SetHint(N_(L"Edit group list"));
  bbAddTask.SetHint(N_(L"Add backup task to list"));
  bbRemTask.SetHint(N_(L"Remove backup task from list"));
  UpBtn.SetHint(N_(L"Move up"));
  DownBtn.SetHint(N_(L"Move down"));
  bbEdit.SetHint(N_(L"Edit backup task"));
  bbShowCvLog.SetHint(N_(L"Show backup log file"));
  bbLogDir.SetHint(N_(L"Select log directory"));
  btnUserPwd.SetHint(N_(L"Enter password"));
  MailBtn.SetHint(N_(L"Mail settings"));
  bbStart.SetHint(N_(L"Start the backups of the group"));
  bbShowLog.SetHint(N_(L"Show CorvaneLaunch log file"));
  bbDesktop.SetHint(N_(L"Create Desktop shortcut to start backups"));
  bbNewWinTask.SetHint(N_(L"Create Windows Scheduled Task"));
  bbEditWinTask.SetHint(N_(L"Edit Windows scheduled task"));
  bbStartApp.SetHint(N_(L"Start an application under different user account"));
  bbInfo.SetHint(N_(L"Info about the program"));
  bbHelp.SetHint(N_(L"Help"));
  bbQuit.SetHint(N_(L"Quit program and save settings"));
  // Describes the account text that SplitAccount later splits into domain and user.
  edAccount.SetHint(N_(L"User account: a user name, or a domain and a user name separated by a backslash"));
  // Pairs each button with its TGlyph picture.
  SetButtonGlyphs(imlGlyphs, {{&bbNewGroup, giNewGroup},
                              {&bbEditGroups, giEditGroups},
                              {&bbAddTask, giAdd},
                              {&bbRemTask, giRemove},
                              {&UpBtn, giUp},
                              {&DownBtn, giDown},
                              {&bbEdit, giEdit},
                              {&bbShowCvLog, giCvLog},
                              {&bbLogDir, giFolder},
                              {&btnUserPwd, giPassword},
                              {&MailBtn, giMail},
                              {&bbStart, giStart},
                              {&bbShowLog, giLog},
                              {&bbDesktop, giDesktop},
                              {&bbNewWinTask, giNewTask},
                              {&bbEditWinTask, giEditTask},
                              {&bbStartApp, giApp},
                              {&bbInfo, giInfo},
                              {&bbHelp, giHelp},
                              {&bbQuit, giQuit}});

  OnShow = [this](TControl*) { FormShow(); };
  // Closing mid-run would tear down a form that RunGroup is still using through its callbacks;
  // instead the run's end calls Close again.
  OnCloseQuery = [this](TControl*, bool& CanClose) {
    // A run pumps messages while it waits: the window goes once it is over.
    if (FRunning) {
      FCloseAfterRun = true;
      CanClose = false;
    }
  };
  // FormClose stores the shown group and writes the settings file.
  OnClose = [this](TControl*, TCloseAction&) { FormClose(); };
  // Fires on every selection and switches groups through cbTasksCloseUp.
  cbTasks.OnSelect = [this](TControl*) { cbTasksCloseUp(); };
  cbTasks.OnDrawItem = [this](TWinControl*, int Index, const RECT& Rect, TOwnerDrawState State) {
    cbTasksDrawItem(Index, Rect, State);
  };
  lbTasks.OnDrawItem = [this](TWinControl*, int Index, const RECT& Rect, TOwnerDrawState State) {
    lbTasksDrawItem(Index, Rect, State);
  };
  // A double-click opens the task in the engine's editor, as bbEdit does.
  lbTasks.OnDblClick = [this](TControl*) { bbEditClick(); };
  bbNewGroup.OnClick = [this](TControl*) { bbNewGroupClick(); };
  bbEditGroups.OnClick = [this](TControl*) { bbEditGroupsClick(); };
  bbAddTask.OnClick = [this](TControl*) { bbAddTaskClick(); };
  bbRemTask.OnClick = [this](TControl*) { bbRemTaskClick(); };
  // The same MoveTask, with a step of -1 or +1.
  UpBtn.OnClick = [this](TControl*) { MoveTask(-1); };
  DownBtn.OnClick = [this](TControl*) { MoveTask(1); };
  bbEdit.OnClick = [this](TControl*) { bbEditClick(); };
  bbShowCvLog.OnClick = [this](TControl*) { bbShowCvLogClick(); };
  bbShowLog.OnClick = [this](TControl*) { bbShowLogClick(); };
  btnUserPwd.OnClick = [this](TControl*) { btnUserPwdClick(); };
  rbPwdFixed.OnClick = [this](TControl*) { rbPwdFixedClick(); };
  // Choosing "prompt" drops the fixed password, except while code sets the buttons with FLoading
  // raised.
  rbPwdPrompt.OnClick = [this](TControl*) {
    if (!FLoading) UserPwd.clear();
  };
  rgStatus.OnClick = [this](TControl*) { ShowStatusPanel(); };
  // Parallel processing decides whether the delay controls can be used.
  cbParallel.OnClick = [this](TControl*) { UpdateDelayControls(); };
  cbDelay.OnClick = [this](TControl*) { cbDelayClick(); };
  cbMail.OnClick = [this](TControl*) { cbMailClick(); };
  MailBtn.OnClick = [this](TControl*) { MailBtnClick(); };
  bbLogDir.OnClick = [this](TControl*) { bbLogDirClick(); };
  bbStart.OnClick = [this](TControl*) { bbStartClick(); };
  bbDesktop.OnClick = [this](TControl*) { bbDesktopClick(); };
  bbNewWinTask.OnClick = [this](TControl*) { bbNewWinTaskClick(); };
  bbEditWinTask.OnClick = [this](TControl*) { bbEditWinTaskClick(); };
  bbStartApp.OnClick = [this](TControl*) { bbStartAppClick(); };
  bbInfo.OnClick = [this](TControl*) { bbInfoClick(); };
  bbHelp.OnClick = [this](TControl*) { bbHelpClick(); };
  // Quit goes through Close, so OnCloseQuery can postpone it and FormClose saves.
  bbQuit.OnClick = [this](TControl*) { Close(); };
  // One shot: it disables itself first, which PromptPassword later reads as "timed out", then
  // cancels the password dialog if one is open.
  FPromptTimer.OnTimer = [this](TTimer*) {
    FPromptTimer.SetEnabled(false);
    if (PasswordDialog) PasswordDialog->SetModalResult(mrCancel);
  };
  FormCreate();
}

TMainForm::~TMainForm() = default;

// --- Start ------------------------------------------------------------------------

void TMainForm::FormCreate() {
  // Twenty names, one for each TGlyph value, in the enum's order.
  AddIcons(imlGlyphs,
           {L"list-new",  L"list-edit",  L"list-add",  L"list-rem",  L"b-up",        L"b-down",   L"app-edit",
            L"doc-view",  L"folder",     L"gear-blue", L"app-edit",  L"run",         L"doc-open", L"desktop",
            L"sched-add", L"sched-edit", L"app-open",  L"info-blue", L"query-green", L"close"});
  LoadDefaultIcons({&imlGlyphs.SVGIconItems(), &imlIcons.SVGIconItems()});
  // The callback rescales the owner-drawn combo's item heights after a DPI change.
  StartMainWindow(*this, kHelpTopic, [this](int NewDPI) { ScaleComboItemHeights(*this, NewDPI); });
  ProgPath = AddPathDelimiter(GetProgramFilesFolder(0));

  // Default folder for task files; bbAddTaskClick starts there until a folder has been used, and
  // the task wizard gets it as its path.
  JobDir = Start.Places.UserPath + L"Corvane\\";
  Engine.CvPath = FindEngineProgram();
  // The folder of an absolute /ini: is the engine's too.
  Engine.IniPath = Start.IniFolder;
  // The engine's settings file name; the mail dialog keeps its histories there (FormShow).
  FEngineIni = SettleEngineSettings();

  // The current position is preloaded as the default, so a settings file without a position keeps
  // it; KeepOnMonitor then pulls the window back if the stored spot lies on a monitor that is
  // gone.
  Settings.Top = Top();
  Settings.Left = Left();
  ReadLaunchSettings(*TUnicodeIniFile::CreateForRead(Start.IniName), Settings);
  SetBounds(Settings.Left, Settings.Top, Width(), Height());
  KeepOnMonitor(*this);
  // A last group given on the command line overrides the stored one.
  if (!Start.Record.LastTask.empty()) Settings.LastTask = Start.Record.LastTask;
  // Set under FLoading so cbMailClick does not open the mail dialog during start.
  FLoading = true;
  cbMail.SetChecked(Settings.Mail.Enabled);
  FLoading = false;
  FillGroupSelector();

  // One mailer for the whole session, sending UTF-8 content.
  mMailer = std::make_unique<TmMailer>(PrgPath);
  mMailer->ContentType = ctUtf8;
  LogName = LaunchRunLogName(Start.IniName);
  UserPwd.clear();
  TaskIndex = -1;
  // The last match wins, compared as file names; for example, with groups "Daily" and "Weekly" and
  // a LastTask of "weekly", TaskIndex becomes 1. With no match the first group is used, and with
  // no groups TaskIndex stays -1 until FormShow adds one.
  for (size_t i = 0; i < Settings.Groups.size() && !Settings.LastTask.empty(); ++i)
    if (SameFileName(Settings.Groups[i].Desc, Settings.LastTask)) TaskIndex = static_cast<int>(i);
  if (TaskIndex < 0) TaskIndex = Settings.Groups.empty() ? -1 : 0;
  ApplyProgramStyle(Start.Record.UseDarkMode);
}

void TMainForm::FormShow() {
  // The dialogs are made at show time; the mail dialog's histories come from the engine settings
  // file.
  FMailDialog = std::make_unique<TLaunchMailDialog>();
  FMailDialog->LoadFromIni(FEngineIni);
  Tasks.MakeDialog();
  FShortcutDialog = std::make_unique<TShortcutDialog>();
  FAppDialog = std::make_unique<TAppDialog>();
  FAppDialog->LoadFromIni(Start.IniName, L"Applications");
  laVersion.SetCaption(ProgramTitle(3));
  // There is always at least one group to show, so TaskIndex is valid from here on.
  if (TaskIndex < 0) TaskIndex = AddGroup(_(L"New group"));
  UpdateDelayControls();
  ShowGroup(TaskIndex);
}

// The shown group is stored first, so edits still in the controls reach the file.
void TMainForm::FormClose() {
  StoreGroup();
  SaveSettings();
}

// Geometry is taken at save time; a write error is shown and not thrown, so closing still goes
// ahead.
void TMainForm::SaveSettings() {
  Settings.Top = Top();
  Settings.Left = Left();
  Settings.Height = ClientHeight();
  Settings.Width = ClientWidth();
  try {
    UpdateSettingsFile(Start.IniName, [this](TMemIniFile& Ini) { WriteLaunchSettings(Ini, Settings); });
  } catch (const Exception& e) {
    ShowError(e.Message());
  }
}

void TMainForm::bbHelpClick() { ShowHelpTopic(kHelpTopic); }

void TMainForm::bbInfoClick() {
  InfoDialogAt(TopLeftPos(paSettings), ProgramInfoText(Engine.CvPath, Start.Places.ProgVersDate, 3));
}

// --- The unattended run -----------------------------------------------------------

bool TMainForm::AskUnattendedAction() {
  // Puts a blank after each comma for display, for example "a,b,c" becomes "a, b, c"; the search
  // continues at at + 2 to step over the blank just inserted.
  std::wstring groups = Start.Record.ConfigList;
  for (size_t at = groups.find(L','); at != std::wstring::npos; at = groups.find(L',', at + 2))
    groups.replace(at, 1, L", ");
  // A negative answer means the box was cancelled; otherwise the low byte is the button index (0
  // for backup only) and kSelectOptionTicked marks the ticked option.
  const int answer =
      ChooseButtonAt(DefaultPos, L"Corvane", _(L"Start configurated backups as different user:") + L"\r\n" + groups,
                     mtConfirmation, fsBold,
                     {_(L"Only backup"), _(L"Backup + Standby"), _(L"Backup + Hibernate"), _(L"Backup + Logoff"),
                      _(L"Backup + Restart"), _(L"Backup + Shutdown")},
                     _(L"Terminate all running programs before starting backups"), 200, -1, L"");
  if (answer < 0) return false;
  Start.Record.TermProgs = (answer & kSelectOptionTicked) != 0;
  // Button 0 leaves both end modes as the command line set them.
  switch (answer & 0xFF) {
    case 1: Start.Record.SuspendMode = smStandby; break;
    case 2: Start.Record.SuspendMode = smHibernate; break;
    case 3: Start.Record.LogOffMode = dmLogOff; break;
    case 4: Start.Record.LogOffMode = dmRestart; break;
    case 5: Start.Record.LogOffMode = dmShutdown; break;
    default: break;
  }
  return true;
}

// Returns true when the start was handled here (an unattended run, or the user declined its
// prompt) and false when the window should be used interactively.
bool TMainForm::CheckForce() {
  const std::wstring noEngine = EngineNotFoundText();
  if (Engine.CvPath.empty()) {
    // Without force the missing engine is an ordinary error and the window still opens.
    if (!Start.Record.Force) {
      ErrorDialog(noEngine);
      return false;
    }
    // Nobody may be there to read it: the box goes by itself, and the run
    // log and the error mail tell of it too, once, before the groups.
    ErrorDialog(noEngine, UnattendedBoxSeconds());
  }
  // With the engine found and no force, the start is interactive.
  if (!Start.Record.Force) return false;
  if (Start.Record.ActPrompt && !AskUnattendedAction()) return true;

  // From here on the port callbacks log instead of showing boxes.
  FUnattended = true;
  // Typing a password takes longer than reading a box.
  FPromptTimer.SetInterval(static_cast<UINT>(2 * UnattendedBoxSeconds() * 1000));
  TUnattendedRun run;
  // The missing engine is recorded once for the run log and the mail, not once for each group.
  if (Engine.CvPath.empty()) run.Errors.push_back(noEngine);
  run.Start = Start.Record;
  run.LogName = LogName;
  run.Engine = Engine;
  // Without an engine each group is passed over by returning true, so only the single recorded
  // error reports it.
  RunUnattended(
      Settings.Groups, run, Settings.Mail, *mMailer,
      [&](TTaskProperties& Group) { return Engine.CvPath.empty() || RunGroup(Group, Engine, *this); }, FLog);
  // The end action runs after all groups, with the modes the command line or AskUnattendedAction
  // chose.
  RunEndAction({Start.Record.LogOffMode, Start.Record.SuspendMode}, *this, Handle());
  return true;
}

// Any unexpected problem logged during the run makes the process report kUnattendedErrorExitCode.
int TMainForm::UnattendedExitCode() const { return FLog.Unexpected ? kUnattendedErrorExitCode : 0; }

// --- The port of the runs ---------------------------------------------------------

bool TMainForm::PromptPassword(const std::wstring& Prompt, std::wstring& Password) {
  // The timer is armed only for unattended runs, so an interactive prompt waits for its user.
  if (FUnattended) FPromptTimer.SetEnabled(true);
  const bool ok = InputPasswordStr(DefaultPos, Caption(), Prompt, Password);
  // Still enabled means the user closed the prompt; disabled means the timer fired and cancelled
  // it.
  const bool timedOut = FUnattended && !FPromptTimer.Enabled();
  FPromptTimer.SetEnabled(false);
  // Only a prompt that closed itself is logged; one the user cancelled is not.
  if (timedOut && !ok) FLog.Detail(_(L"The password prompt closed itself: nobody answered it."));
  return ok;
}

// Unattended, errors go to the log and the mail; interactive, into a box.
void TMainForm::ReportGroupError(const std::wstring& Text) {
  if (FUnattended)
    FLog.Error(Text);
  else
    ShowError(Text);
}

// Lines are kept only for unattended runs, where they feed the run log.
void TMainForm::AddLogLine(const std::wstring& Line) {
  if (FUnattended) FLog.Lines.push_back(Line);
}

// Called by running groups while they wait; this is why FRunning and FCloseAfterRun guard re-entry
// and closing.
void TMainForm::ProcessMessages() { Application.ProcessMessages(); }

bool TMainForm::ConfirmYesNo(const std::wstring& Text, bool DefaultYes) {
  return ConfirmDialogAt(DefaultPos, Text, DefaultYes ? mbYes : mbNo);
}

// Unattended boxes close by themselves after UnattendedBoxSeconds.
void TMainForm::ShowError(const std::wstring& Text) {
  if (FUnattended)
    ErrorDialog(Text, UnattendedBoxSeconds());
  else
    ErrorDialogAt(DefaultPos, Text);
}

// Always a box at the given point, for messages that belong to a click.
void TMainForm::ShowError(POINT Pos, const std::wstring& Text) { ErrorDialogAt(Pos, Text); }

// --- Groups and their controls ----------------------------------------------------

void TMainForm::FillGroupSelector() {
  // The selector lists the group names in Settings order, so its item index is the group index.
  std::vector<std::wstring> names;
  for (const TTaskProperties& group : Settings.Groups) names.push_back(group.Desc);
  cbTasks.SetItems(names);
}

// The group is appended, its Index set to its position, and that position returned; for example,
// with two groups the new one gets 2.
int TMainForm::AddGroup(const std::wstring& Name) {
  TTaskProperties group(Name);
  group.Index = static_cast<int>(Settings.Groups.size());
  Settings.Groups.push_back(std::move(group));
  FillGroupSelector();
  return static_cast<int>(Settings.Groups.size()) - 1;
}

void TMainForm::ShowGroup(int Index) {
  // An out-of-range index shows nothing and keeps TaskIndex.
  if (Index < 0 || Index >= static_cast<int>(Settings.Groups.size())) return;
  TaskIndex = Index;
  TTaskProperties& group = Settings.Groups[static_cast<size_t>(Index)];
  // LastTask follows what is shown, so the next start opens this group.
  Settings.LastTask = group.Desc;
  cbTasks.SetItemIndex(Index);
  // FLoading keeps rbPwdPrompt's handler from clearing UserPwd and cbDelay's from filling in 20.
  FLoading = true;
  edLogDir.SetText(group.AltLogDir);
  bbShowCvLog.SetEnabled(!group.AltLogDir.empty() && XlDirectoryExists(group.AltLogDir, true));
  edAccount.SetText(group.User);
  UserPwd = group.Pwd;
  // A group without a password can only prompt; the stored group is changed to match.
  if (group.Pwd.empty()) group.PwdPrompt = true;
  (group.PwdPrompt ? rbPwdPrompt : rbPwdFixed).SetChecked(true);
  rgStatus.SetItemIndex(static_cast<int>(group.Status));
  cbSplash.SetChecked(group.NoSplash);
  cbSound.SetChecked(group.PlaySound);
  cbParallel.SetChecked(group.ParProc);
  cbRunAs.SetChecked(group.RunAs);
  reDelay.SetValue(group.StartDelay);
  // The tick follows the number: a StartDelay of 0 shows as unticked.
  cbDelay.SetChecked(group.StartDelay > 0);
  reWait.SetValue(group.Delay);
  lbTasks.Clear();
  for (const TGroupTask& task : group.Tasks) {
    // Each task's Enabled flag becomes its check state, which StoreGroup reads back.
    lbTasks.AddItem(task.FileName, task.Enabled ? cbChecked : cbUnchecked);
  }
  if (lbTasks.ItemCount() > 0) lbTasks.SetItemIndex(0);
  FLoading = false;
  // Both run after FLoading is cleared and depend on the values just set.
  ShowStatusPanel();
  UpdateDelayControls();
}

void TMainForm::StoreGroup() {
  // Guarded like ShowGroup, because it is called from many handlers.
  if (TaskIndex < 0 || TaskIndex >= static_cast<int>(Settings.Groups.size())) return;
  TTaskProperties& group = Settings.Groups[static_cast<size_t>(TaskIndex)];
  Settings.LastTask = group.Desc;
  group.AltLogDir = edLogDir.Text();
  group.User = edAccount.Text();
  group.Pwd = UserPwd;
  // Prompting is forced when no password is held, whatever the radio buttons show.
  group.PwdPrompt = rbPwdPrompt.Checked() || group.Pwd.empty();
  // A stored status the window does not list keeps its value.
  if (rgStatus.ItemIndex() >= 0) group.Status = static_cast<uint32_t>(rgStatus.ItemIndex());
  group.NoSplash = cbSplash.Checked();
  group.PlaySound = cbSound.Checked();
  group.ParProc = cbParallel.Checked();
  group.RunAs = cbRunAs.Checked();
  // An unticked delay is no delay; the number stays in its box for a later tick.
  group.StartDelay = cbDelay.Checked() ? static_cast<int32_t>(reDelay.Value()) : 0;
  group.Delay = static_cast<int32_t>(reWait.Value());
  group.Tasks.clear();
  // The missing flag is worked out afresh at each store from whether the file exists then.
  for (int i = 0; i < lbTasks.ItemCount(); ++i)
    group.Tasks.push_back({lbTasks.Item(i), lbTasks.Checked(i), !XlFileExists(lbTasks.Item(i), true)});
}

void TMainForm::UpdateDelayControls() {
  // The delay applies only to parallel runs, so it can only be ticked then, and its number only
  // edited when ticked.
  cbDelay.SetEnabled(cbParallel.Checked());
  const bool delay = cbDelay.Enabled() && cbDelay.Checked();
  reDelay.SetEnabled(delay);
  udDelay.SetEnabled(delay);
}

void TMainForm::ShowStatusPanel() {
  const int status = rgStatus.ItemIndex();
  // The display time matters only for the two status modes that close the window by themselves.
  paStat.SetVisible(status == gsCloseAutomatically || status == gsWaitOnErrors);
}

void TMainForm::cbDelayClick() {
  // Ticking the delay while its value is 0 suggests 20 s, since a ticked 0 would be stored as no
  // delay.
  if (!FLoading && cbDelay.Checked() && reDelay.Value() == 0) reDelay.SetValue(20);
  UpdateDelayControls();
}

void TMainForm::cbTasksCloseUp() {
  // No switching during a run; a negative index means nothing was chosen.
  if (FRunning || cbTasks.ItemIndex() < 0) return;
  // The old group is stored before the new one is shown.
  StoreGroup();
  ShowGroup(cbTasks.ItemIndex());
}

void TMainForm::cbTasksDrawItem(int Index, const RECT& Rect, TOwnerDrawState State) {
  TCanvas& canvas = cbTasks.Canvas();
  // odComboBoxEdit marks the edit part of the combo, which is never drawn as selected.
  const bool edit = (State & odComboBoxEdit) != 0;
  const bool selected = !edit && (State & odSelected) != 0;
  TColor text =
      edit ? StyleFontColor(sfComboBoxItemSelected, clWindowText) : StyleFontColor(sfComboBoxItemNormal, clWindowText);
  if ((State & odDisabled) != 0) text = StyleFontColor(sfComboBoxItemDisabled, clGrayText);
  // Colours come from the active style, with the system colours as fallback.
  canvas.Brush.SetColor(selected ? StyleColor(scHintGradientEnd, clHighlight) : StyleColor(scComboBox, clWindow));
  canvas.FillRect(Rect);
  canvas.Font.SetColor(text);
  canvas.Brush.SetStyle(bsClear);
  // A leading blank keeps the text off the left edge.
  canvas.TextOut(Rect.left, Rect.top, L" " + cbTasks.Item(Index));
}

void TMainForm::lbTasksDrawItem(int Index, const RECT& Rect, TOwnerDrawState State) {
  TCanvas& canvas = lbTasks.Canvas();
  const bool selected = (State & odSelected) != 0;
  // Selection is drawn from the style's pressed-button colour, falling back to sky blue.
  canvas.Brush.SetColor(selected ? StyleColor(scButtonPressed, clSkyBlue) : StyleColor(scListBox, clWindow));
  canvas.FillRect(Rect);
  TColor text =
      selected ? StyleFontColor(sfComboBoxItemSelected, clNavy) : StyleFontColor(sfListItemTextNormal, clWindowText);
  std::wstring caption = lbTasks.Item(Index);
  // A task file that was not there when the settings were read stays in the
  // group; it is shown, but greyed.
  if (!XlFileExists(caption, true)) {
    text = clGrayText;
    caption += L"  " + _(L"(not found)");
  }
  canvas.Font.SetColor(text);
  canvas.Brush.SetStyle(bsClear);
  RECT r = Rect;
  r.left += 5;
  // DT_PATH_ELLIPSIS shortens long paths in the middle; DT_NOPREFIX keeps an "&" in a file name
  // visible.
  canvas.TextRect(r, caption, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_PATH_ELLIPSIS);
}

void TMainForm::bbNewGroupClick() {
  // No changes to the group list during a run.
  if (FRunning) return;
  // The group shown so far keeps its edits when another one is shown.
  StoreGroup();
  std::wstring name;
  // Cancel and an empty name both add nothing.
  if (!InputText(BottomLeftPos(bbNewGroup), _(L"Add new group"), _(L"Name:"), false, name) || name.empty()) return;
  // Names compare as file names, so "Daily" and "daily" count as the same group; the user may open
  // the existing one instead.
  for (size_t i = 0; i < Settings.Groups.size(); ++i)
    if (SameFileName(Settings.Groups[i].Desc, name)) {
      if (ConfirmDialogAt(DefaultPos, Format(_(L"Group \"%s\" already exists - Edit?"), {name})))
        ShowGroup(static_cast<int>(i));
      return;
    }
  ShowGroup(AddGroup(name));
}

void TMainForm::bbEditGroupsClick() {
  if (FRunning) return;
  StoreGroup();
  TEntryList entries;
  // Each entry carries its group's original index, so groups survive the dialog's reordering,
  // renaming and deleting.
  for (size_t i = 0; i < Settings.Groups.size(); ++i)
    entries.push_back({Settings.Groups[i].Desc, std::make_shared<size_t>(i)});
  int index = TaskIndex;
  if (!EditListEntries(BottomRightPos(bbEditGroups), _(L"Edit group list"), _(L"Backup groups"), entries, true, true,
                       index))
    return;
  std::vector<TTaskProperties> groups;
  for (const TListEntry& entry : entries) {
    // Every other setting is copied from the original group; only Desc takes the edited text.
    TTaskProperties group = Settings.Groups[*std::static_pointer_cast<size_t>(entry.Object)];
    group.Desc = entry.Text;
    groups.push_back(std::move(group));
  }
  Settings.Groups = std::move(groups);
  FillGroupSelector();
  // Deleting every group is answered with a fresh one, so TaskIndex stays valid.
  if (Settings.Groups.empty()) {
    TaskIndex = AddGroup(_(L"New group"));
  } else {
    // The index the dialog returns is clamped into range; for example, -1 with three groups
    // becomes 0.
    TaskIndex = std::clamp(index, 0, static_cast<int>(Settings.Groups.size()) - 1);
  }
  ShowGroup(TaskIndex);
}

void TMainForm::bbAddTaskClick() {
  OpenDialog.InitialDir = Settings.LastDir.empty() ? JobDir : Settings.LastDir;
  OpenDialog.Title = _(L"Select backup task");
  OpenDialog.DefaultExt = L"buj";
  OpenDialog.Filter = Format(_(L"Backup tasks|*.%s|all|*.*"), {L"buj"});
  // |= keeps the dialog's other options.
  OpenDialog.Options |= ofAllowMultiSelect | ofFileMustExist;
  if (!OpenDialog.Execute()) return;
  // New tasks start enabled; they reach the group at the next StoreGroup.
  for (const std::wstring& file : OpenDialog.Files) lbTasks.AddItem(file, cbChecked);
  // The folder of the last chosen file becomes the next starting folder.
  if (!OpenDialog.Files.empty()) Settings.LastDir = ExtractFilePath(OpenDialog.Files.back());
}

void TMainForm::bbRemTaskClick() {
  const int index = lbTasks.ItemIndex();
  if (index < 0) return;
  lbTasks.DeleteItem(index);
  // The selection stays at the same place, or moves to the new last entry when the last one was
  // removed.
  if (lbTasks.ItemCount() > 0) lbTasks.SetItemIndex(std::min(index, lbTasks.ItemCount() - 1));
}

void TMainForm::MoveTask(int Delta) {
  const int index = lbTasks.ItemIndex();
  const int other = index + Delta;
  // Nothing moves without a selection or past either end.
  if (index < 0 || other < 0 || other >= lbTasks.ItemCount()) return;
  // States are read before the exchange and set after it, so each check mark moves with its file.
  const TCheckBoxState state = lbTasks.State(index), otherState = lbTasks.State(other);
  lbTasks.ExchangeItems(index, other);
  lbTasks.SetState(other, state);
  lbTasks.SetState(index, otherState);
  lbTasks.SetItemIndex(other);
}

void TMainForm::bbEditClick() {
  if (FRunning) return;
  // Stored first, so the checks below see the controls' current values.
  StoreGroup();
  const TTaskProperties& group = Settings.Groups[static_cast<size_t>(TaskIndex)];
  if (group.Tasks.empty()) {
    ShowError(_(L"No backup tasks specified!"));
    return;
  }
  // As for a run: no logon start without an account, and no password asked for one.
  if (group.User.empty()) {
    ShowError(NoAccountText(group.Desc));
    return;
  }
  if (lbTasks.ItemIndex() < 0) lbTasks.SetItemIndex(0);
  const std::wstring task = lbTasks.Item(lbTasks.ItemIndex());
  std::wstring password = group.Pwd;
  // A fixed password is used as is; otherwise the user is asked, and cancelling starts nothing.
  if (password.empty() &&
      !PromptPassword(Format(_(L"Enter the password for user \"%s\"\r\nto start the backup task \"%s\""),
                             {group.User, ExtractFileName(task)}),
                      password))
    return;
  // FRunning covers the engine run, during which messages may be processed.
  FRunning = true;
  const TEngineResult result = RunEngine(group.User, password, EditorCommandLine(Engine, group.AltLogDir, task));
  FRunning = false;
  if (result.Code != 0) ShowError(result.Message);
  // Honours a close that OnCloseQuery postponed during the run.
  if (FCloseAfterRun) Close();
}

// --- Logs -------------------------------------------------------------------------

std::wstring TMainForm::GetTaskLogName(const std::wstring& TaskFile) const {
  const std::wstring dir = edLogDir.Text();
  // The engine's own log name lies in the log folder too, as a relative one does.
  const std::wstring folder = !dir.empty() && XlDirectoryExists(dir, true) ? dir : GetLogFolder();
  // The last argument is the engine's own log name in that same folder.
  return TaskLogFileNameFor(TaskFile, EncodeSystemTime(PlaceholderNow()), folder,
                            AddPathDelimiter(folder) + ChangeExt(EngineExeName, L"log"));
}

void TMainForm::bbShowCvLogClick() {
  const int index = lbTasks.ItemIndex();
  if (index < 0) return;
  std::wstring log = GetTaskLogName(lbTasks.Item(index));
  // An empty name means no log can be worked out for the task.
  if (log.empty()) {
    ShowError(BottomLeftPos(bbShowCvLog), _(L"Log not available"));
    return;
  }
  const std::wstring filter = Format(_(L"Log files|*.%s|all|*.*"), {L"log"});
  // When the worked-out log does not exist, the user picks one, starting in its folder if that
  // exists.
  if (!XlFileExists(log, true)) {
    TOpenDialog open;
    const std::wstring folder = ExtractFilePath(log);
    open.InitialDir = XlDirectoryExists(folder, true) ? folder : Start.Places.AppPath;
    open.Title = _(L"Select log file");
    open.DefaultExt = L"log";
    open.Filter = filter;
    if (!open.Execute()) return;
    log = open.FileName;
  }
  // Shown modally, with the engine's section and error markers.
  ShowLogFile(Start.Places.ProgVersName, log, _(L"Previous section"), _(L"Next section"), L"Corvane -",
              _(L"Previous error"), _(L"Next error"), L"  *** ", filter, DefaultPos, 0, stModal,
              sbOpen | sbPrint | sbSearch | sbSection | sbError | sbFont | sbCodepage, EngineSettings.PrinterSettings,
              0);
}

void TMainForm::bbShowLogClick() {
  // The launcher's own run log is checked first, since a missing file is only reported here.
  if (!XlFileExists(LogName, true)) {
    ShowError(TopLeftPos(paSettings), _(L"Log file not found: ") + LogName);
    return;
  }
  // Shown without blocking the window, unlike the engine log.
  ShowLogFile(Caption(), LogName, _(L"Previous section"), _(L"Next section"), L"CorvaneLaunch", _(L"Previous error"),
              _(L"Next error"), L"  *** ", Format(_(L"Log files|*.%s|all|*.*"), {L"log"}), DefaultPos, 0, stShow,
              sbOpen | sbPrint | sbSearch | sbSection | sbError | sbCodepage, EngineSettings.PrinterSettings, 0);
}

// --- Account and options ----------------------------------------------------------

bool TMainForm::AskUserPassword() {
  std::string ansi;
  // The password comes back in the ANSI code page, so its length is checked in bytes.
  if (!InputNewPassword(BottomRightPos(btnUserPwd), _(L"User name: ") + edAccount.Text(), ansi, true, false, 2))
    return false;
  const std::wstring password = PasswordFromAnsi(ansi);
  // More than kMaxGroupPasswordLength bytes is refused and UserPwd kept; for example, 65 bytes
  // fail while 64 pass.
  if (ansi.size() > static_cast<size_t>(kMaxGroupPasswordLength)) {
    ShowError(PasswordCheckText(pcTooLong, kMaxGroupPasswordLength));
    return false;
  }
  UserPwd = password;
  return true;
}

void TMainForm::btnUserPwdClick() {
  if (!AskUserPassword()) return;
  FLoading = true;
  (UserPwd.empty() ? rbPwdPrompt : rbPwdFixed).SetChecked(true);
  FLoading = false;
}

void TMainForm::rbPwdFixedClick() {
  // Acts only on a user's switch to "fixed" while no password is held.
  if (FLoading || !rbPwdFixed.Checked() || !UserPwd.empty()) return;
  // Without a password (cancelled or empty) the choice goes back to "prompt".
  if (!AskUserPassword() || UserPwd.empty()) {
    FLoading = true;
    rbPwdPrompt.SetChecked(true);
    FLoading = false;
  }
}

bool TMainForm::RunMailDialog() {
  // ShowPwd is false, so the mail password is never offered in clear here.
  if (!FMailDialog->Execute(_(L"Send mail on errors"), false, Settings.Mail)) return false;
  FLoading = true;
  // The switch shows the result, under FLoading so cbMailClick does not reopen the dialog.
  cbMail.SetChecked(Settings.Mail.Enabled);
  FLoading = false;
  return true;
}

void TMainForm::cbMailClick() {
  if (FLoading) return;
  // Ticking while mail is off runs the dialog; Cancel unticks again, so the tick never stands
  // without settings.
  if (cbMail.Checked() && !Settings.Mail.Enabled) {
    if (!RunMailDialog()) {
      FLoading = true;
      cbMail.SetChecked(false);
      FLoading = false;
    }
    return;
  }
  // Unticking, or ticking when already enabled, just sets Enabled.
  Settings.Mail.Enabled = cbMail.Checked();
}

void TMainForm::MailBtnClick() { RunMailDialog(); }

void TMainForm::bbLogDirClick() {
  // The chosen folder starts at the nearest existing parent of the field's text.
  std::wstring dir = ExistingParentDir(edLogDir.Text(), SettingsFolder);
  if (SelectFolder(_(L"Select log directory"), true, true, SettingsFolder, dir)) edLogDir.SetText(dir);
}

// --- Start, shortcut, scheduled task, application ---------------------------------

void TMainForm::bbStartClick() {
  if (FRunning) return;
  // The group is stored and the settings saved before the run, so a run that ends the session
  // loses no edits.
  StoreGroup();
  SaveSettings();
  FRunning = true;
  // Controls that would switch, edit or start groups are disabled during the run; the list below
  // enables them again.
  for (TControl* control : std::initializer_list<TControl*>{&bbStart, &bbEdit, &cbTasks, &bbNewGroup, &bbEditGroups})
    control->SetEnabled(false);
  RunGroup(Settings.Groups[static_cast<size_t>(TaskIndex)], Engine, *this);
  for (TControl* control : std::initializer_list<TControl*>{&bbStart, &bbEdit, &cbTasks, &bbNewGroup, &bbEditGroups})
    control->SetEnabled(true);
  FRunning = false;
  // A close requested during the run is carried out now.
  if (FCloseAfterRun) Close();
}

std::wstring TMainForm::GroupNames() const {
  std::wstring names;
  // Comma-separated names, for example "Daily,Weekly", handed to the shortcut and task dialogs.
  for (const TTaskProperties& group : Settings.Groups) names += (names.empty() ? L"" : L",") + group.Desc;
  return names;
}

std::wstring TMainForm::StartOptions() const {
  TLaunchOptions options;
  options.IniPath = Engine.IniPath;
  // The command line for the shortcut or scheduled task points the engine at the same settings
  // folder and always writes a log.
  options.WriteLog = true;
  return BuildLaunchOptions(options);
}

void TMainForm::bbDesktopClick() {
  StoreGroup();
  std::wstring name;
  std::wstring commandLine = StartOptions();
  // The dialog edits both the shortcut name and its command line.
  if (!FShortcutDialog->Execute(_(L"Create Desktop shortcut"), _(L"Name of shortcut:"), true, GroupNames(), name,
                                commandLine, L""))
    return;
  const std::wstring link = DesktopLink(name);
  // An existing shortcut is replaced only after the user confirms.
  if (XlFileExists(link, true) && !ConfirmDialog(Format(_(L"Replace existing desktop shortcut \"%s\"?"), {name})))
    return;
  // An error is returned as text, and only a non-empty one is shown.
  if (const std::wstring error = CreateProgramShortcut(link, commandLine, PrgPath, name, false); !error.empty())
    ShowError(error);
}

void TMainForm::RunTaskWizard(int Index, const std::wstring& Name, const std::wstring& Options) {
  const TWizardCall call{.Index = Index, .Action = paStarter, .Path = JobDir, .Task = Name, .Options = Options};
  // mrRetry reopens the wizard with the same call; any other result ends it.
  while (Tasks.Dialog()->Execute(call).Result == mrRetry) {
  }
}

void TMainForm::bbNewWinTaskClick() {
  // Checked before any other step, so no name is asked for when scheduled tasks cannot be used.
  if (!Tasks.Available()) {
    ShowError(Tasks.StatusText());
    return;
  }
  StoreGroup();
  std::wstring name;
  std::wstring commandLine = StartOptions();
  if (!FShortcutDialog->Execute(_(L"Create Windows Scheduled Task"), _(L"Name of task:"), false, GroupNames(), name,
                                commandLine, _(L"Next")))
    return;
  RunTaskWizard(-1, name, commandLine);
}

void TMainForm::bbEditWinTaskClick() {
  if (!Tasks.Available()) {
    ShowError(Tasks.StatusText());
    return;
  }
  const TWizardCall call{.Index = 0, .Action = paStarter, .Path = JobDir, .Options = GroupNames()};
  const TModalResult result = Tasks.Dialog()->Execute(call).Result;
  // mrNo from the dialog means no matching tasks were found; the user may create one instead.
  if (result == mrNo && ConfirmDialogAt(DefaultPos, Format(_(L"No scheduled tasks using %s found!\r\nCreate new task?"),
                                                           {L"CorvaneLaunch"})))
    bbNewWinTaskClick();
}

void TMainForm::bbStartAppClick() {
  if (TaskIndex < 0) return;
  const TTaskProperties& group = Settings.Groups[static_cast<size_t>(TaskIndex)];
  // The password currently held wins; when it is empty, the stored group password is offered.
  std::wstring user = edAccount.Text(), password = UserPwd.empty() ? group.Pwd : UserPwd, app;
  if (FAppDialog->Execute(user, password, app)) StartAppAsUser(user, password, app);
}

void TMainForm::StartAppAsUser(const std::wstring& Account, const std::wstring& Password,
                               const std::wstring& CommandLine) {
  // No logon start without an account.
  if (Account.empty()) {
    const std::wstring group = TaskIndex >= 0 ? Settings.Groups[static_cast<size_t>(TaskIndex)].Desc : L"";
    ShowError(BottomLeftPos(bbEdit), NoAccountText(group));
    return;
  }
  std::wstring domain, user;
  SplitAccount(Account, domain, user);
  try {
    // Only the process handle is closed; the application keeps running. A start failure arrives as
    // an EProcessError and is shown.
    CloseHandle(StartProcessWithLogon(user, domain, Password, CommandLine, L""));
  } catch (const EProcessError& e) {
    ShowError(BottomLeftPos(bbEdit), Format(_(L"Error starting application: %s"), {e.Message()}));
  }
}
