/*
 * Builds and reads the command line of a desktop shortcut that starts backups: the names of the
 * backup groups first, then switches for the log, screen lock, the action after the backups,
 * terminating programs and error actions. ReadLaunchOptions splits a line into quoted fields,
 * keeping plain fields as group names and applying the known switches over the options it is
 * given. BuildLaunchCommandLine writes the groups and BuildLaunchOptions writes the switches,
 * always starting with "force". TShortcutDialog::Execute resets its controls, reads the caller's
 * command line into them, shows itself modally and, on OK, writes the name and a new command line
 * back.
 */
#include "ui/ShortcutDlg.h"

#include <algorithm>

#include "foundation/BuConsts.h"
#include "foundation/CvUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/FileCtrl.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

namespace {

// Indices into imlGlyphs, in the order FormCreate adds the "ok" and "cancel" icons.
enum TGlyph { giOk, giCancel };

// The switch and value of each action, by TLaunchAction.
struct TActionSwitch {
  const wchar_t* Name;
  const wchar_t* Value;
};
// Indexed by TLaunchAction, so its entries follow that enum's order: the first entry writes no
// switch, "prompt" is written without a value, and the others are written as name and value.
constexpr TActionSwitch kActionSwitches[] = {
    {nullptr, nullptr},  {L"prompt", nullptr},  {L"suspend", L"standby"}, {L"suspend", L"hibernate"},
    {L"end", L"logoff"}, {L"end", L"shutdown"}, {L"end", L"restart"},
};
// Keeps the table as long as the enum, whose last value is laRestart.
static_assert(std::size(kActionSwitches) == laRestart + 1);

// The client area ends Margin pixels right of and below Control, every
// control staying where it is: controls anchored to the right or bottom
// edge would follow the edge and keep the margin they had.
void FitClientSize(TForm& Form, const TControl& Control, int Margin) {
  std::vector<std::pair<TControl*, TAnchors>> anchored;
  for (int i = 0; i < Form.ControlCount(); ++i) {
    TControl* child = Form.Controls(i);
    anchored.emplace_back(child, child->Anchors());
    // Left and top anchors only, so no control moves while the client size changes.
    child->SetAnchors(akLeft | akTop);
  }
  // With a margin of 5, the Cancel button at Left 358, Width 105, Top 318 and Height 36 gives a
  // client area of 468 by 359.
  Form.SetClientSize(Control.Left() + Control.Width() + Margin, Control.Top() + Control.Height() + Margin);
  for (const auto& [child, anchors] : anchored) child->SetAnchors(anchors);
}

// The "end" actions (Logoff, Shutdown, Restart); these are the only ones for which a "term" switch
// is written.
bool IsEndAction(TLaunchAction Action) { return Action >= laLogoff && Action <= laRestart; }

// Reads from a copy of the value and falls back to Default when ReadNextInt reports an error or
// the number does not fit an int.
int ToInt(const std::wstring& Value, int Default) {
  std::wstring text = Value;
  bool error = false;
  const int64_t number = ReadNextInt(text, L' ', Default, error);
  return error || number < INT32_MIN || number > INT32_MAX ? Default : static_cast<int>(number);
}

// One field of the command line.
void ReadOption(const std::wstring& Field, TLaunchOptions& Options, std::vector<std::wstring>& Groups) {
  // Empty fields carry nothing and are skipped.
  if (Field.empty()) return;
  // A field without a leading '/' or '-' is taken as the name of a backup group.
  if (Field[0] != L'/' && Field[0] != L'-') {
    Groups.push_back(Field);
    return;
  }
  // The switch without its sign. The MatchOptionValue branches go on to read the switch's value
  // from s.
  std::wstring s = Field.substr(1);
  if (MatchOption(s, L"prompt")) {
    Options.Action = laPrompt;
  } else if (MatchOptionValue(s, L"suspend")) {
    // A suspend value other than standby or hibernate leaves the action as it was.
    if (MatchOption(s, L"standby"))
      Options.Action = laStandby;
    else if (MatchOption(s, L"hibernate"))
      Options.Action = laHibernate;
  } else if (MatchOptionValue(s, L"end")) {
    // Both "poweroff" and "shutdown" are read as Shutdown, but BuildLaunchOptions only writes
    // "shutdown".
    if (MatchOption(s, L"logoff"))
      Options.Action = laLogoff;
    else if (MatchOption(s, L"restart"))
      Options.Action = laRestart;
    else if (MatchOption(s, L"poweroff") || MatchOption(s, L"shutdown"))
      Options.Action = laShutdown;
  } else if (MatchOptionValue(s, L"erractions")) {
    // A value that is not a number gives 0.
    Options.ErrActions = ToInt(s, 0);
  } else if (MatchOption(s, L"term")) {
    Options.Term = true;
  } else if (MatchOption(s, L"lockscreen")) {
    Options.LockScreen = true;
  } else if (MatchOptionValue(s, L"ini")) {
    Options.IniPath = s;
  } else if (MatchOptionValue(s, L"logmode")) {
    // Any nonzero number turns the log on, and a value that is not a number counts as 1, so it
    // turns the log on as well. Switches not named here are ignored.
    Options.WriteLog = ToInt(s, 1) != 0;
  }
}

}  // namespace

// The switches in a fixed order, each from a Format* call, starting with "force".
std::wstring BuildLaunchOptions(const TLaunchOptions& Options) {
  std::wstring line = FormatSwitch(L"force");
  if (!Options.IniPath.empty()) line += FormatSwitchValue(L"ini", Options.IniPath);
  if (Options.WriteLog) line += FormatSwitchInt(L"logmode", 1);
  if (Options.LockScreen) line += FormatSwitch(L"lockscreen");
  // The clamp keeps an out-of-range action inside the table.
  const TActionSwitch& action = kActionSwitches[std::clamp<int>(Options.Action, laNone, laRestart)];
  if (action.Name) line += action.Value ? FormatSwitchValue(action.Name, action.Value) : FormatSwitch(action.Name);
  if (IsEndAction(Options.Action) && Options.Term) line += FormatSwitch(L"term");
  // Zero or negative error actions are left out.
  if (Options.ErrActions > 0) line += FormatSwitchInt(L"erractions", Options.ErrActions);
  return line;
}

std::wstring BuildLaunchCommandLine(const std::vector<std::wstring>& Groups, const TLaunchOptions& Options) {
  std::wstring line;
  // Each group is followed by a blank and is quoted when it contains one.
  for (const std::wstring& group : Groups) line += QuoteIfNeeded(group, L" ") + L" ";
  // The options begin with a blank of their own: the line has none twice.
  return line + BuildLaunchOptions(Options).substr(1);
}

// Consumes its copy of CmdLine field by field. Options and Groups are only added to, so values
// without a switch in the line stay as they were given.
void ReadLaunchOptions(std::wstring CmdLine, TLaunchOptions& Options, std::vector<std::wstring>& Groups) {
  while (!CmdLine.empty()) ReadOption(ReadNextQuotedStr(CmdLine, L' ', L'"'), Options, Groups);
}

// --- TShortcutDialog ---------------------------------------------------------------

TShortcutDialog::TShortcutDialog()
    : TForm({.Caption = N_(L"Create Desktop shortcut"),
             .ClientWidth = 471,
             .ClientHeight = 361,
             .BorderStyle = bsDialog,
             .BorderIcons = biSystemMenu,
             .Position = poScreenCenter}),
      Label2(this, {.Name = L"Label2",
                    .Left = 8,
                    .Top = 8,
                    .Width = 455,
                    .Height = 15,
                    .Caption = N_(L"Settings to start backups as different user")}),
      Label1(this, {.Name = L"Label1", .Left = 8, .Top = 28, .Caption = N_(L"Select backup groups")}),
      lbConfigs(this, {.Name = L"lbConfigs",
                       .Left = 8,
                       .Top = 46,
                       .Width = 200,
                       .Height = 150,
                       .Anchors = akLeft | akTop | akRight | akBottom}),
      rgAction(this, {.Name = L"rgAction",
                      .Left = 216,
                      .Top = 40,
                      .Width = 247,
                      .Height = 110,
                      .Caption = N_(L"Action after backups"),
                      .Anchors = akTop | akRight}),
      cbWritelog(this, {.Name = L"cbWritelog",
                        .Left = 216,
                        .Top = 156,
                        .Width = 247,
                        .Height = 17,
                        .Caption = N_(L"Write log file"),
                        .Anchors = akTop | akRight}),
      cbLockScreen(this, {.Name = L"cbLockScreen",
                          .Left = 216,
                          .Top = 178,
                          .Width = 247,
                          .Height = 17,
                          .Caption = N_(L"Lock screen during backup"),
                          .Anchors = akTop | akRight}),
      cbTerm(this, {.Name = L"cbTerm",
                    .Left = 8,
                    .Top = 204,
                    .Width = 455,
                    .Height = 17,
                    .Caption = N_(L"Terminate all running programs before starting backups"),
                    .Anchors = akLeft | akBottom}),
      Label3(this, {.Name = L"Label3",
                    .Left = 8,
                    .Top = 228,
                    .Caption = N_(L"Path for settings and log:"),
                    .Anchors = akLeft | akBottom}),
      lbIniPath(
          this,
          {.Name = L"lbIniPath", .Left = 8, .Top = 246, .Width = 455, .Height = 15, .Anchors = akLeft | akBottom}),
      edName(this, {.Name = L"edName", .Left = 8, .Top = 300, .Width = 200, .Height = 23, .Anchors = akLeft | akBottom},
             N_(L"Name of shortcut:")),
      OKBtn(this, {.Name = L"OKBtn",
                   .Left = 246,
                   .Top = 318,
                   .Width = 105,
                   .Height = 36,
                   .Caption = N_(L"OK"),
                   .Anchors = akRight | akBottom}),
      CancelBtn(this, {.Name = L"CancelBtn",
                       .Left = 358,
                       .Top = 318,
                       .Width = 105,
                       .Height = 36,
                       .Caption = N_(L"Cancel"),
                       .Anchors = akRight | akBottom}) {
  lbConfigs.SetMultiSelect(true);
  rgAction.SetColumns(2);
  rgAction.SetItems(
      {N_(L"None"), N_(L"Prompt"), N_(L"Standby"), N_(L"Hibernate"), N_(L"Logoff"), N_(L"Shutdown"), N_(L"Restart")});
  // The radio items follow TLaunchAction's order, so an item index is an action value.
  rgAction.SetItemIndex(laNone);
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, giOk}, {&CancelBtn, giCancel}});
  SetOkCancel(OKBtn, CancelBtn);
  SetActiveControl(&edName);
  // The handlers are set before FormCreate runs.
  rgAction.OnClick = [this](TControl*) { rgActionClick(); };
  OnCloseQuery = [this](TControl*, bool& CanClose) { FormCloseQuery(CanClose); };
  FormCreate();
}

void TShortcutDialog::FormCreate() {
  TranslateComponent(*this);
  AddIcons(imlGlyphs, {L"ok", L"cancel"});
  LoadDefaultIcons({&imlGlyphs.SVGIconItems()});
  // Done after translation and icon loading, so the dialog ends a DPI-scaled margin past the
  // Cancel button.
  FitClientSize(*this, CancelBtn, ScaleFrom96(5, PixelsPerInch()));
  imlGlyphs.DPIChanged(PixelsPerInch());
}

// Collects the options from the controls and from the fields that have no control.
TLaunchOptions TShortcutDialog::Options() const {
  TLaunchOptions options;
  options.IniPath = FIniPath;
  options.WriteLog = cbWritelog.Checked();
  // While the lock checkbox is hidden, the value read from the command line is kept, so it is
  // written back unchanged.
  options.LockScreen = cbLockScreen.Visible() ? cbLockScreen.Checked() : FLockScreen;
  // An index of -1 (no item selected) becomes laNone.
  options.Action = static_cast<TLaunchAction>(std::clamp(rgAction.ItemIndex(), 0, static_cast<int>(laRestart)));
  options.Term = cbTerm.Checked();
  // Error actions have no control and are carried over from the command line that was read.
  options.ErrActions = FActErr;
  return options;
}

void TShortcutDialog::ReadOptions(const std::wstring& CmdLine) {
  // Starts from the current controls, so a switch missing from CmdLine leaves the value that
  // Execute has just reset.
  TLaunchOptions options = Options();
  std::vector<std::wstring> groups;
  ReadLaunchOptions(CmdLine, options, groups);
  FIniPath = options.IniPath;
  cbWritelog.SetChecked(options.WriteLog);
  FLockScreen = options.LockScreen;
  if (cbLockScreen.Visible()) cbLockScreen.SetChecked(options.LockScreen);
  rgAction.SetItemIndex(options.Action);
  cbTerm.SetChecked(options.Term);
  FActErr = options.ErrActions;
  // Names no longer in the list are dropped.
  for (const std::wstring& group : groups)
    for (int i = 0; i < lbConfigs.ItemCount(); ++i)
      if (CompareStringOrdinal(group.c_str(), -1, lbConfigs.Item(i).c_str(), -1, TRUE) == CSTR_EQUAL)
        lbConfigs.SetSelected(i, true);
}

// Each call first resets every control and field, so nothing from an earlier call carries over
// into the one read from CmdLine.
bool TShortcutDialog::Execute(const std::wstring& ATitle, const std::wstring& ACaption, bool AShowLock,
                              const std::wstring& ConfigList, std::wstring& AName, std::wstring& CmdLine,
                              const std::wstring& APrompt) {
  SetCaption(ATitle);
  OKBtn.SetCaption(APrompt.empty() ? _(L"OK") : APrompt);
  edName.EditLabel.SetCaption(ACaption);
  edName.SetText(AName);
  lbConfigs.SetItems(SplitDelimitedText(ConfigList, L',', L'"'));
  rgAction.SetItemIndex(laNone);
  FActErr = 0;
  FIniPath.clear();
  FLockScreen = false;
  cbWritelog.SetChecked(false);
  cbTerm.SetChecked(false);
  cbLockScreen.SetVisible(AShowLock);
  cbLockScreen.SetChecked(false);
  ReadOptions(CmdLine);
  {
    // A canvas on the label's device context with the dialog's font, so MinimizeName measures the
    // path as it will be drawn. The settings folder is shown when no INI path was given.
    TCanvas canvas(GetDC(lbIniPath.Handle()));
    canvas.Font.AssignHandle(FontHandle());
    lbIniPath.SetCaption(MinimizeName(FIniPath.empty() ? SettingsFolder : FIniPath, canvas, lbConfigs.Width()));
    // Gives back the device context taken with GetDC above.
    ReleaseDC(lbIniPath.Handle(), canvas.Handle());
  }
  // Matches the enabled state of cbTerm to the action that was read.
  rgActionClick();
  // On cancel, AName and CmdLine are left as they were.
  if (ShowModal() != mrOk) return false;
  AName = edName.Text();
  std::vector<std::wstring> groups;
  for (int i = 0; i < lbConfigs.ItemCount(); ++i)
    if (lbConfigs.Selected(i)) groups.push_back(lbConfigs.Item(i));
  // Groups are written in the order of the list, not in their order in the original command line.
  CmdLine = BuildLaunchCommandLine(groups, Options());
  return true;
}

void TShortcutDialog::rgActionClick() {
  // Terminating programs can only be chosen for Standby and the actions after it. For None and
  // Prompt the box is also cleared.
  const bool enabled = rgAction.ItemIndex() > laPrompt;
  cbTerm.SetEnabled(enabled);
  if (!enabled) cbTerm.SetChecked(false);
}

void TShortcutDialog::FormCloseQuery(bool& CanClose) {
  // Only closing with OK is checked. Cancel always closes.
  if (ModalResult() != mrOk) return;
  // Shows the error, focuses the control at fault and keeps the dialog open.
  const auto refuse = [&](const std::wstring& Message, TControl& Control) {
    ErrorDialog(Message);
    Control.SetFocus();
    CanClose = false;
  };
  if (lbConfigs.SelCount() == 0) return refuse(_(L"Please select at least one backup group!"), lbConfigs);
  // With the name field hidden, the name is not checked.
  if (!edName.Visible()) return;
  const std::wstring name = edName.Text();
  if (name.empty()) return refuse(_(L"Please specify a name for this task!"), edName);
  // The message names "|", which the message box would take as the end of
  // a title: an empty title keeps the whole text as the message.
  if (!IsValidFileName(name))
    refuse(L"|" + SafeFormat(_(L"\"%s\" contains invalid characters (%s)!"), {name, L"* ? < > : \" / \\ |"}), edName);
}
