#pragma once
// The dialog that names a desktop shortcut for unattended backups and
// chooses the engine switches it passes: the status window, the splash
// screen, parallel processing, the action after the backup, whether the
// user may change it, the errors after which it is skipped, and optionally
// running as administrator and an automatic task. An option text passed in
// is read back into the dialog first; switches it does not know come back
// unchanged after its own.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

// The status-window entries, in their order.
enum TStatusMode { smQuiet, smDelay, smWait, smError, smSilent };
// The action buttons, in their order.
enum TAfterAction { aaNone, aaStandby, aaHibernate, aaLogoff, aaRestart, aaShutdown, aaLockDown, aaHybridDown };

struct TDesktopOptions {
  TStatusMode Status = smDelay;
  bool Parallel = false;
  bool NoSplash = true;
  bool ActionChangeable = true;
  TAfterAction Action = aaNone;
  int ErrActions = 0;
  // An action switch no button shows ("end:poweroff"), written again while
  // no action is chosen.
  std::wstring KeptAction = {};
  // The switches the dialog does not know, each as " /" and its text.
  std::wstring Others = {};
};

// "prompt", then "parallel", "hide", "noaction" (only without parallel
// processing), the action (at most one "end" or "suspend"), "erractions"
// above 0, then the other switches.
std::wstring BuildDesktopOptions(const TDesktopOptions& Options);
// Reads the switches of Text into Options; fields without "/" or "-" are dropped.
void ReadDesktopOptions(std::wstring Text, TDesktopOptions& Options);

class TDesktopIconDialog : public TForm {
public:
  TDesktopIconDialog();

  // ACaption: the form's caption; ATasks: the tasks to run (blank
  // separated, quoted where needed); AAutoTasks: the automatic tasks offered
  // as comma text of "number:name" (empty: none). RunAsStat below 0 hides
  // "Run as administrator", else on OK it becomes 1 when ticked, 0 when not;
  // AutoTask gets the chosen automatic task (-1: none). True on OK, and only
  // then do the in-out values change.
  bool Execute(const std::wstring& ACaption, const std::wstring& ATasks, const std::wstring& AAutoTasks,
               std::wstring& Shortcut, std::wstring& Description, std::wstring& Options, int& RunAsStat, int& AutoTask);
  TDesktopOptions OptionsShown() const;

  TSVGIconImageList imlGlyphs{this, 24};

  TLabeledEdit edShortcut;
  TLabeledEdit edDescription;
  TLabeledEdit edTasks;
  TLmButton btAutoTask;
  TComboBox cbAutoTask;
  TGroupBox gbAction;
  TRadioButton rbNone;
  TRadioButton rbStandby;
  TRadioButton rbHibernate;
  TRadioButton rbLogoff;
  TRadioButton rbRestart;
  TRadioButton rbShutdown;
  TRadioButton rbLockDown;
  TRadioButton rbHybridDown;
  TCheckBox cbAction;
  TLmButton bbErrorAction;
  TRadioGroup rgStatus;
  TCheckBox cbSplash;
  TCheckBox cbParallel;
  TCheckBox cbRunAs;
  TLmButton OKBtn;
  TLmButton CancelBtn;

private:
  void FormCreate();
  void FormHelp();
  void FormKeyDown(WORD& Key, TShiftState Shift);
  void rbActionClick(TRadioButton& Button);
  void bbErrorActionClick();
  void btAutoTaskClick();
  void cbAutoTaskCloseUp();
  void cbParallelClick();
  void ShowTasks(bool HasAutoTasks);
  void ReadOptions(const std::wstring& Options);
  TRadioButton* ActionButton(TAfterAction Action);

  int AutoTaskNr = -1;
  std::wstring FOpt;
  std::wstring FTask;
  std::wstring FAct;
  std::wstring FDesc;
  int ActErr = 0;
  std::wstring FKeptAction;
};

// The dialog being shown by the routines below, or null.
extern TDesktopIconDialog* DesktopIconDialog;

// Creates the dialog, runs Execute and frees it.
bool ShowDesktopIconDialog(const std::wstring& ACaption, const std::wstring& ATasks, const std::wstring& AAutoTasks,
                           std::wstring& Shortcut, std::wstring& Description, std::wstring& Options, int& RunAsStat,
                           int& AutoTask);
// Without automatic tasks and without the run-as box.
bool ShowDesktopIconDialogDefault(const std::wstring& ACaption, const std::wstring& ATasks, std::wstring& Shortcut,
                                  std::wstring& Description, std::wstring& Options);
// With the run-as box always shown, unticked at first; RunAs gets its state
// only on OK.
bool ShowDesktopIconDialogFlag(const std::wstring& ACaption, const std::wstring& ATasks, const std::wstring& AAutoTasks,
                               std::wstring& Shortcut, std::wstring& Description, std::wstring& Options, bool& RunAs,
                               int& AutoTask);
// ShowDesktopIconDialogFlag without automatic tasks.
bool ShowDesktopIconDialogRunAs(const std::wstring& ACaption, const std::wstring& ATasks, std::wstring& Shortcut,
                                std::wstring& Description, std::wstring& Options, bool& RunAs);
