#pragma once
// CorvaneLaunch's main window: the backup groups, one shown at a time with
// its task files, account, password policy and engine options, and the
// commands that start it, open a task in the engine's editor, show the
// logs, make a desktop shortcut or a scheduled task for an unattended run,
// edit the error mail and start another program under the group's account.
// Started with /force it shows no window: CheckForce runs the named groups,
// writes the run log, mails the errors and runs the after-action.
//
// The rules without the window are the modules beside it: LaunchSwitches
// (command line), LaunchGroups (groups and settings file), LaunchRuns
// (engine runs), LaunchUnattended (the unattended run).
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/common/ProgramPort.h"
#include "apps/common/ProgramSettings.h"
#include "apps/common/ProgramStart.h"
#include "apps/launch/LaunchGroups.h"
#include "apps/launch/LaunchRuns.h"
#include "apps/launch/LaunchSwitches.h"
#include "apps/launch/LaunchUnattended.h"
#include "foundation/BuConsts.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/ListBoxes.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "tasksched/TaskScheduleLink.h"
#include "ui/LmButtons.h"
#include "ui/NumberEd.h"

class TmMailer;
class TShortcutDialog;
class TLaunchMailDialog;
class TAppDialog;

class TMainForm : public TForm, public IGroupRunPort {
public:
  // AStart: what the program's start settled (SettleLaunchStart).
  explicit TMainForm(const TProgramStart<TLaunchStart>& AStart);
  ~TMainForm() override;

  // Checks for the engine; with /force runs the named groups and the
  // after-action and gives true (the window is then never shown).
  bool CheckForce();
  // The exit code of the unattended run CheckForce made: kUnattendedErrorExitCode
  // when an error the program did not expect ended a group's run, else 0.
  int UnattendedExitCode() const;

  // Declared before the controls that show their pictures.
  TSVGIconImageList imlGlyphs{this, 24};
  TSVGIconImageList imlIcons{this, 32};

  // Top: the group selector.
  TPanel paGroup;
  TLabel laGroup;
  TComboBox cbTasks;
  TLmButton bbNewGroup;
  TLmButton bbEditGroups;

  // Bottom bar.
  TPanel paBottom;
  TLmButton bbStart;
  TLmButton bbShowLog;
  TLmButton bbDesktop;
  TLmButton bbNewWinTask;
  TLmButton bbEditWinTask;
  TLmButton bbStartApp;
  TLabel laVersion;
  TLmButton bbInfo;
  TLmButton bbHelp;
  TLmButton bbQuit;

  // The group's task files.
  TLabel laTaskList;
  TCheckListBox lbTasks;
  TLmButton bbAddTask;
  TLmButton bbRemTask;
  TLmButton UpBtn;
  TLmButton DownBtn;
  TLmButton bbEdit;
  TLmButton bbShowCvLog;
  TLabeledEdit edLogDir;
  TLmButton bbLogDir;
  TCheckBox cbMail;
  TLmButton MailBtn;

  // The group's account and engine options.
  TPanel paSettings;
  TLabeledEdit edAccount;
  TRadioButton rbPwdPrompt;
  TRadioButton rbPwdFixed;
  TLmButton btnUserPwd;
  TRadioGroup rgStatus;
  TPanel paStat;
  TLabel laWait;
  TRangeEdit reWait;
  TNumUpDown udWait;
  TLabel laWaitUnit;
  TCheckBox cbRunAs;
  TCheckBox cbSplash;
  TCheckBox cbSound;
  TCheckBox cbParallel;
  TCheckBox cbDelay;
  // The delay's own label, directly before its edit: a screen reader names
  // the edit by the nearest label before it.
  TLabel laDelay;
  TRangeEdit reDelay;
  TNumUpDown udDelay;
  TLabel laDelayUnit;

  TOpenDialog OpenDialog;

  // The port of a group's run: interactive boxes, or the unattended run's
  // log while FUnattended is set.
  bool PromptPassword(const std::wstring& Prompt, std::wstring& Password) override;
  void ReportGroupError(const std::wstring& Text) override;
  bool Interactive() const override { return !FUnattended; }
  void AddLogLine(const std::wstring& Line) override;
  void ProcessMessages() override;
  // The port of the after-actions.
  bool ConfirmYesNo(const std::wstring& Text, bool DefaultYes) override;
  void ShowError(const std::wstring& Text) override;
  void ShowProgress(int) override {}

  // The groups and settings of the settings file.
  TLaunchSettings Settings;
  std::wstring ProgPath;
  std::wstring JobDir;
  std::wstring UserPwd;  // the password entered for the shown group
  TEngineSetup Engine;   // CvPath and the /ini: folder for the engine
  std::wstring LogName;  // the run log
  int TaskIndex = -1;
  // The command line (an unattended run's), the places and the settings
  // file (Start.IniName).
  TProgramStart<TLaunchStart> Start;
  std::unique_ptr<TmMailer> mMailer;
  // The service and the scheduled-task wizard, made when the window shows.
  TTaskScheduleLink Tasks;

  // Shows group Index in the controls (nothing for a negative one).
  void ShowGroup(int Index);
  // The controls into the shown group.
  void StoreGroup();
  void SaveSettings();
  // The engine's log of a task file; empty when none can be named.
  std::wstring GetTaskLogName(const std::wstring& TaskFile) const;

private:
  void FormCreate();
  void FormShow();
  void FormClose();
  void ShowError(POINT Pos, const std::wstring& Text);
  bool AskUnattendedAction();

  void UpdateDelayControls();
  void ShowStatusPanel();
  int AddGroup(const std::wstring& Name);
  void FillGroupSelector();
  void cbTasksCloseUp();
  void cbTasksDrawItem(int Index, const RECT& Rect, TOwnerDrawState State);
  void lbTasksDrawItem(int Index, const RECT& Rect, TOwnerDrawState State);
  void bbNewGroupClick();
  void bbEditGroupsClick();
  void bbAddTaskClick();
  void bbRemTaskClick();
  void MoveTask(int Delta);
  void bbEditClick();
  void bbShowCvLogClick();
  void bbShowLogClick();
  bool AskUserPassword();
  void btnUserPwdClick();
  void rbPwdFixedClick();
  void cbDelayClick();
  void cbMailClick();
  void MailBtnClick();
  bool RunMailDialog();
  void bbLogDirClick();
  void bbStartClick();
  void bbDesktopClick();
  void bbNewWinTaskClick();
  void bbEditWinTaskClick();
  void RunTaskWizard(int Index, const std::wstring& Name, const std::wstring& Options);
  void bbStartAppClick();
  void StartAppAsUser(const std::wstring& Account, const std::wstring& Password, const std::wstring& CommandLine);
  void bbInfoClick();
  void bbHelpClick();
  std::wstring GroupNames() const;
  std::wstring StartOptions() const;

  // The engine's settings file in the settings folder.
  std::wstring FEngineIni;
  std::unique_ptr<TShortcutDialog> FShortcutDialog;
  std::unique_ptr<TLaunchMailDialog> FMailDialog;
  std::unique_ptr<TAppDialog> FAppDialog;
  // An unattended run is under way: errors go into FLog.
  bool FUnattended = false;
  TRunLog FLog;
  // A group runs: the commands wait, the window does not close.
  bool FRunning = false;
  bool FCloseAfterRun = false;
  // Setting the controls from a group runs none of their dialogs.
  bool FLoading = false;
  // An unattended password prompt closes itself after this time.
  TTimer FPromptTimer{60000, false};
};
