#pragma once
// The launcher's command line for unattended runs of backup groups, and the
// dialog that builds it for a desktop shortcut or a scheduled task and
// reads an existing one back for editing.
//
// The line: each selected group name followed by a blank (quoted when it
// holds a blank), then " /force", the settings path ("ini"), the log
// ("logmode:1"), the screen lock ("lockscreen"), the action after the
// backups ("prompt", "suspend:standby|hibernate", "end:logoff|shutdown|
// restart", the last three followed by "term" when asked) and the error mask
// ("erractions"). Switches may be abbreviated when read.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

// The entries of the action group, in their order.
enum TLaunchAction { laNone, laPrompt, laStandby, laHibernate, laLogoff, laShutdown, laRestart };

// What the command line says besides the groups.
struct TLaunchOptions {
  std::wstring IniPath = {};
  bool WriteLog = false;
  bool LockScreen = false;
  TLaunchAction Action = laNone;
  bool Term = false;
  int ErrActions = 0;
};

// " /force" and the options, in their order; "term" only after an end action.
std::wstring BuildLaunchOptions(const TLaunchOptions& Options);
// The groups, each followed by a blank, then the options.
std::wstring BuildLaunchCommandLine(const std::vector<std::wstring>& Groups, const TLaunchOptions& Options);
// Applies every field of CmdLine to Options; the group names found (fields
// without "/" or "-") are appended to Groups. Unknown switches ("force")
// are ignored.
void ReadLaunchOptions(std::wstring CmdLine, TLaunchOptions& Options, std::vector<std::wstring>& Groups);

class TShortcutDialog : public TForm {
public:
  TShortcutDialog();

  // ATitle: caption; ACaption: label of the name; AShowLock: the screen-lock
  // box is shown; ConfigList: the groups as comma text; AName and CmdLine:
  // the initial and returned name and command line; APrompt: the OK
  // button's caption ("OK" when empty). True on OK, and only then are
  // AName and CmdLine replaced.
  bool Execute(const std::wstring& ATitle, const std::wstring& ACaption, bool AShowLock, const std::wstring& ConfigList,
               std::wstring& AName, std::wstring& CmdLine, const std::wstring& APrompt);
  // The options as the controls show them.
  TLaunchOptions Options() const;
  std::wstring BuildOptions() const { return BuildLaunchOptions(Options()); }

  TSVGIconImageList imlGlyphs{this, 24};

  TLabel Label2;
  TLabel Label1;
  TListBox lbConfigs;
  TRadioGroup rgAction;
  TCheckBox cbWritelog;
  TCheckBox cbLockScreen;
  TCheckBox cbTerm;
  TLabel Label3;
  TLabel lbIniPath;
  TLabeledEdit edName;
  TLmButton OKBtn;
  TLmButton CancelBtn;

private:
  void FormCreate();
  void FormCloseQuery(bool& CanClose);
  void rgActionClick();
  void ReadOptions(const std::wstring& CmdLine);

  int FActErr = 0;
  std::wstring FIniPath;
  // The screen lock read while its box is hidden, written back unchanged.
  bool FLockScreen = false;
};
