#pragma once
// CorvaneMail's main window: one Thunderbird profile, its backup task for
// the engine and the buttons that back it up, restore or move it. The
// backup itself is the engine's: the window writes the task file, starts
// Corvane.exe with it and reports the exit code. Started with /force it
// shows no window at all: CheckForce runs the backup of the profile named
// on the command line and what the computer is to do after it.
//
// The rules without the window (command line, settings, task files, the
// profile list, the engine's command lines) are the modules beside it; the
// methods here put them together with the boxes and dialogs. The actions of
// the buttons (backup, restore, move, shortcut, scheduled task, views) are
// in CmActions.cpp.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "apps/common/ProgramPort.h"
#include "apps/common/ProgramSettings.h"
#include "apps/common/ProgramStart.h"
#include "apps/mail/BackupTask.h"
#include "apps/mail/MailProfiles.h"
#include "apps/mail/MailRestore.h"
#include "apps/mail/MailSwitches.h"
#include "foundation/BuConsts.h"
#include "foundation/CvUtils.h"
#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "tasksched/TaskScheduleLink.h"
#include "ui/CheckBoxes.h"
#include "ui/LmButtons.h"
#include "ui/NumberEd.h"

class TmMailer;

class TMainForm : public TForm, public IProgramPort {
public:
  // AStart: what the program's start settled (SettleMailStart).
  explicit TMainForm(const TProgramStart<TMailStart>& AStart);
  ~TMainForm() override;

  // The unattended run of /force: the backup and the end action, without
  // the window; false (and nothing done) without /force.
  bool CheckForce();

  // Declared before the controls that show their pictures.
  TSVGIconImageList imlGlyphs{this, 24};
  TSVGIconImageList imlIcons{this, 32};

  // Top: the profile, its folder and the backup destination.
  TPanel paTop;
  TLabeledEdit leProfile;
  TLmButton bbProfile;
  TLabeledEdit leMailDir;
  TLmButton bbShowFiles;
  TLabeledEdit leBackupDir;
  TLmButton btDest;
  TLmButton btnVolume;
  TLmButton btnPlaceholder;

  // Bottom bar.
  TPanel paBottom;
  TLabel laProg;
  TLmButton bbHelp;
  TLmButton bbInfo;
  TLmButton bbQuit;

  // Backup: the commands on the left, the task's options on the right.
  TGroupBox gbBackup;
  TLmButton bbBackup;
  TLmButton bbShowLog;
  TLmButton bbWinTask;
  TLmButton bbBackupShortcut;
  TPageControl pcOptions;
  TTabSheet tsSettings;
  TCheckBox cbCalendar;
  TCheckGroupBox gbEncrypt;
  TCheckBox cbFixPwd;
  TLmButton btnCryptPassword;
  TRadioGroup rgLog;
  TTabSheet tsOptions;
  TCheckBox cbSync;
  TCheckBox cbSyncRecycle;
  TCheckBox cbNoComp;
  TCheckBox cbMail;
  TLmButton MailBtn;
  TTabSheet tsStatus;
  TLabel laStatus;
  TComboBox cbxStatus;
  TPanel paStat;
  TLabel laWait;
  TRangeEdit reWait;
  TNumUpDown udWait;
  TLabel laWaitUnit;
  TCheckBox cbStatusOnTop;
  TTabSheet tsSelections;
  TLabel laExcludedFiles;
  TListBox lbExcludedFiles;
  TLmButton bbEditFiles;
  TLabel laExcludedTypes;
  TListBox lbExcludedTypes;
  TLmButton bbEditTypes;

  // Restore and tools.
  TGroupBox gbRestore;
  TLmButton bbRestore;
  TGroupBox gbTools;
  TLmButton bbMove;

  // The port of the task files and the backup run: the form's boxes.
  bool ConfirmYesNo(const std::wstring& Text, bool DefaultYes) override;
  void ShowError(const std::wstring& Text) override;
  void ShowProgress(int) override {}

  // State of the window and its runs.
  // The command line, the places and the settings file (Start.IniName).
  TProgramStart<TMailStart> Start;
  std::wstring JobDir;  // the engine's task folder, with a trailing backslash
  std::wstring CvPath;  // the engine; empty when it was not found
  std::wstring BuTaskName, ReTaskName;
  std::wstring TbApp;  // the mail client's data folder, with a trailing backslash
  std::wstring MailProfile;
  // The backup task: destination, options, exclusions and the profile folder.
  TBackupTask Task;
  bool ProfFound = false;
  bool Changed = false;
  TProfileList ProfileList;
  // Where the boxes appear; (0, 0) until the window is shown.
  POINT DialogPos{0, 0};
  std::unique_ptr<TmMailer> mMailer;
  // The service and the scheduled-task wizard, made when the window shows.
  TTaskScheduleLink Tasks;

private:
  void FormCreate();
  void FormShow();
  void FormCloseQuery(bool& CanClose);
  void FormClose();
  // Fits what depends on the font's size.
  void ScaleControls(int NewDPI);
  void SettleFolders();
  void ReadOwnSettings();
  bool StartSequence();
  bool CheckPrerequisites();
  // A run nobody watches: the volume routines' boxes close by themselves.
  void ConnectUnattendedMessages();

  // The task file and the controls.
  void ShowTask();
  void CollectTask();
  bool ReadTaskFile();
  bool WriteTaskFile(const std::wstring& FileName, bool Unattended);
  void ShowProfile();
  void SetProfileTask();

  // The profiles.
  bool SelectMailProfile(std::wstring& AProfile);
  bool CheckMailProfile();
  void bbProfileClick();

  // The backup and the engine.
  void StartBackup(const std::wstring& TaskFile, bool Unattended);
  uint32_t RunEngine(const std::wstring& CommandLine);
  // While the engine runs, the commands that would start it again, change
  // the profile or end the program are disabled.
  void EnableCommands(bool Enabled);
  // A close asked for during a run, done once the action is over.
  void CloseAfterRun();
  void bbBackupClick();

  // Restore and move.
  bool RestoreMailData(const std::wstring& Dir);
  bool SelectRestoreFolder(const std::wstring& First, std::wstring& Source);
  bool ChooseRestoreTarget(const std::wstring& Title, std::wstring& Target, bool& ClearDest, bool& Adjust);
  bool WaitForMailClient(const std::wstring& Dir, const std::wstring& Action, const std::wstring& Aborted);
  void bbRestoreClick();
  void bbMoveClick();
  // Points the profile at Dir in profiles.ini; when the file cannot be
  // written, it stays as it was and one box says where the data lies
  // (Done: what was done with it) and what profiles.ini needs.
  bool PointProfileTo(const std::wstring& Dir, const std::wstring& Done, bool Moved);

  // Shortcut, scheduled task and the views.
  bool PrepareTaskStart();
  void bbBackupShortcutClick();
  void bbWinTaskClick();
  void bbShowFilesClick();
  void bbShowLogClick();
  void bbInfoClick();
  void ShutDownSystem();
  void SuspendSystem();

  // The controls of the backup task.
  void leBackupDirChange();
  void btDestClick();
  void btnVolumeClick();
  void btnPlaceholderClick();
  void cbMailClick();
  void MailBtnClick();
  bool RunMailDialog();
  void gbEncryptClick();
  void cbFixPwdClick();
  void btnCryptPasswordClick();
  bool AskCryptPassword(std::string& Password);
  void cbSyncClick();
  void SetChanged() { Changed = true; }
  void cbxStatusCloseUp();
  void cbxStatusDrawItem(int Index, const RECT& Rect, TOwnerDrawState State);
  void bbEditFilesClick();
  void bbEditTypesClick();
  bool EditFilterList(const std::wstring& ACaption, std::wstring& AList);
  void bbQuitClick();
  void bbHelpClick();

  // The engine's settings file in the settings folder.
  std::wstring FEngineIni;
  // The window was shown: boxes go to DialogPos.
  bool FShown = false;
  // The start stopped in its checks: closing writes no settings.
  bool FKeepSettings = false;
  // Setting a check box from code runs none of its handler's dialogs.
  bool FLoading = false;
  // The engine runs; the window was asked to close meanwhile.
  bool FRunning = false;
  bool FCloseAfterRun = false;
};
