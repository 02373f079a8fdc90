/*
 * Builds the wizard's settings page and keeps its controls and the TEngineOptions model FOptions
 * in step. Switch settings live in the controls and are pulled into FOptions by ReadControls
 * before any use. Tasks, Path, CvAction and ActErr have no control of their own and live only in
 * FOptions. SetOptions pushes a whole model into the controls and then re-reads it, so clamped
 * values win. The flags FUpdating and FShowingTasks keep change events fired during that push from
 * writing half-set values or the task box's display text back into the model. OptionsClick
 * rebuilds the read-only switches box after every change.
 */
#include "tasksched/ProgramPage.h"

#include <algorithm>

#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/CommandLine.h"
#include "platform/Gettext.h"
#include "platform/SysUtils.h"
#include "tasksched/TaskSchedPrompts.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/WinUtils.h"

namespace {

// Indexes into imlGlyphs, in the order the icons are added in the constructor.
enum TGlyph { giEditList, giFolder, giErrors };

// The up-down's range; SetOptions clamps Wait into it, e.g. 0 becomes 1 and 150 becomes 99.
constexpr int kWaitMin = 1, kWaitMax = 99;

// An index the control cannot show becomes -1 (no item), e.g. Prompt 7 with five items.
int ClampIndex(int Value, int Count) { return Value >= 0 && Value < Count ? Value : -1; }

// ParamStr(0) is the running program's path, so this is its folder.
std::wstring ProgramFolder() { return ExtractFilePath(ParamStr(0)); }

}  // namespace

TProgramPage::TProgramPage(TWinControl* AParent)
    : TPanel(AParent, {.Name = L"paProgram", .Width = DesignWidth, .Height = DesignHeight, .Align = alClient}),
      edTasks(this, {.Name = L"edTasks", .Left = 8, .Top = 24, .Width = 236, .Height = 23}, L""),
      btnEditTaskList(this, {.Name = L"btnEditTaskList", .Left = 248, .Top = 23, .Width = 28, .Height = 25}),
      edIniFile(this, {.Name = L"edIniFile", .Left = 288, .Top = 24, .Width = 264, .Height = 23},
                N_(L"Ini file (optional)")),
      edOptions(this, {.Name = L"edOptions", .Left = 8, .Top = 72, .Width = 268, .Height = 23},
                N_(L"Command line parameters")),
      edUserOptions(this, {.Name = L"edUserOptions", .Left = 288, .Top = 72, .Width = 264, .Height = 23},
                    N_(L"(optional)")),
      edWorkDir(this, {.Name = L"edWorkDir", .Left = 8, .Top = 120, .Width = 236, .Height = 23},
                N_(L"Start in (optional)")),
      btWorkDir(this, {.Name = L"btWorkDir", .Left = 248, .Top = 119, .Width = 28, .Height = 25}),
      cbHide(
          this,
          {.Name = L"cbHide", .Left = 288, .Top = 110, .Width = 264, .Height = 19, .Caption = N_(L"No splash screen")}),
      cbParallel(this, {.Name = L"cbParallel",
                        .Left = 288,
                        .Top = 132,
                        .Width = 264,
                        .Height = 19,
                        .Caption = N_(L"Parallel processing of tasks")}),
      laPrompt(this, {.Name = L"laPrompt", .Left = 8, .Top = 156, .Caption = N_(L"Status window")}),
      cbxPrompt(this, {.Name = L"cbxPrompt", .Left = 8, .Top = 172, .Width = 268, .Height = 23}, csDropDownList),
      laWait(this, {.Name = L"laWait", .Left = 8, .Top = 208, .Caption = N_(L"Close after:")}),
      reWait(this, {.Name = L"reWait", .Left = 140, .Top = 204, .Width = 44, .Height = 23}),
      udWait(this, {.Name = L"udWait", .Left = 184, .Top = 204, .Width = 17, .Height = 23}),
      laSecond(this, {.Name = L"laSecond", .Left = 206, .Top = 208, .Caption = N_(L"seconds")}),
      laLog(this, {.Name = L"laLog", .Left = 8, .Top = 236, .Caption = N_(L"Log mode")}),
      cbLog(this, {.Name = L"cbLog", .Left = 8, .Top = 252, .Width = 130, .Height = 23}, csDropDownList),
      laPriority(this, {.Name = L"laPriority", .Left = 146, .Top = 236, .Caption = N_(L"Process priority")}),
      cbxPriority(this, {.Name = L"cbxPriority", .Left = 146, .Top = 252, .Width = 130, .Height = 23}, csDropDownList),
      rgEnd(this, {.Name = L"rgEnd",
                   .Left = 288,
                   .Top = 156,
                   .Width = 264,
                   .Height = 112,
                   .Caption = N_(L"Subsequent action")}),
      bbErrorAction(this, {.Name = L"bbErrorAction",
                           .Left = 288,
                           .Top = 278,
                           .Width = 264,
                           .Height = 30,
                           .Caption = N_(L"Error handling")}) {
  SetBevelOuter(bvNone);

  btnEditTaskList.SetHint(N_(L"Edit task list"));
  // Read-only because OptionsClick fills it from the model; edits by hand would be overwritten.
  edOptions.SetReadOnly(true);
  edOptions.SetHint(N_(L"Fixed parameters"));
  edUserOptions.SetHint(N_(L"User defined parameters"));
  btWorkDir.SetHint(N_(L"Select backup directory"));
  cbxPriority.SetHint(N_(L"Process priority for automatic backup"));
  for (TControl* control : std::initializer_list<TControl*>{&btnEditTaskList, &edOptions, &edUserOptions, &btWorkDir,
                                                            &cbxPriority, &bbErrorAction, &edTasks})
    control->SetShowHint(true);
  // The item order must follow TStatusWindow, since ItemIndex is stored as Prompt directly;
  // likewise the log items follow LogMode 0 to 3, the priorities TTaskPriority and the end actions
  // TEndAction.
  cbxPrompt.SetItems({N_(L"Wait for prompt"), N_(L"Close automatically"), N_(L"Not visible"),
                      N_(L"Wait only on errors"), N_(L"Not visible except on errors")});
  cbLog.SetItems({N_(L"As in task"), N_(L"Short"), N_(L"Long"), N_(L"Verbose")});
  cbxPriority.SetItems({N_(L"Normal"), N_(L"Low"), N_(L"High")});
  rgEnd.SetColumns(2);
  rgEnd.SetItems({N_(L"None"), N_(L"Standby"), N_(L"Hibernate"), N_(L"Logoff"), N_(L"Shutdown"), N_(L"Restart")});
  // ReadControls takes the wait from udWait.Position, so the edit's text counts only through its
  // associate.
  udWait.SetAssociate(&reWait);
  udWait.SetMin(kWaitMin);
  udWait.SetMax(kWaitMax);

  AddIcons(imlGlyphs, {L"list-edit", L"folder", L"gear-blue"});
  LoadDefaultIcons({&imlGlyphs.SVGIconItems()});
  imlGlyphs.DPIChanged(CurrentPPI());
  SetButtonGlyphs(imlGlyphs, {{&btnEditTaskList, giEditList}, {&btWorkDir, giFolder}, {&bbErrorAction, giErrors}});

  edTasks.OnChange = [this](TControl*) { edTasksChange(); };
  btnEditTaskList.OnClick = [this](TControl*) { btnEditTaskListClick(); };
  btWorkDir.OnClick = [this](TControl*) { btWorkDirClick(); };
  bbErrorAction.OnClick = [this](TControl*) { bbErrorActionClick(); };
  cbHide.OnClick = [this](TControl*) { OptionsClick(); };
  cbParallel.OnClick = [this](TControl*) { OptionsClick(); };
  rgEnd.OnClick = [this](TControl*) { OptionsClick(); };
  cbLog.OnSelect = [this](TControl*) { OptionsClick(); };
  cbxPriority.OnSelect = [this](TControl*) { OptionsClick(); };
  reWait.OnChange = [this](TControl*) { OptionsClick(); };
  // The prompt choice also enables or disables the wait controls, so it has its own handler.
  cbxPrompt.OnSelect = [this](TControl*) { cbxPromptCloseUp(); };
  // Called after the events are wired so that OptionsClick, at the end of SetOptions, fills the
  // switches box.
  SetDefaults();
}

void TProgramPage::SetAction(TCvAction AAction, const std::wstring& AActionText, const std::wstring& TaskLabel,
                             bool EditTaskList, bool ErrorHandling) {
  FOptions.CvAction = AAction;
  FActionText = AActionText;
  // The action is only stored here; the controls are not refreshed until the next SetOptions.
  edTasks.EditLabel.SetCaption(TaskLabel);
  btnEditTaskList.SetVisible(EditTaskList);
  // Without the list button the box is read-only, so the task files can only come from the caller.
  edTasks.SetReadOnly(!EditTaskList);
  bbErrorAction.SetVisible(ErrorHandling);
}

void TProgramPage::SetDefaults() {
  // Reads the controls first so that a start folder typed into edWorkDir survives; ActErr, IniFile
  // and UserOptions go back to their defaults.
  ReadControls();
  TEngineOptions defaults;
  defaults.CvAction = FOptions.CvAction;
  defaults.Path = FOptions.Path;
  defaults.Tasks = FOptions.Tasks;
  defaults.WorkDir = FOptions.WorkDir;
  SetOptions(defaults);
}

void TProgramPage::ClearSwitches() {
  // Reads the controls first so that the start folder typed so far is kept, since ::ClearSwitches
  // keeps WorkDir.
  ReadControls();
  TEngineOptions none = FOptions;
  ::ClearSwitches(none);
  SetOptions(none);
}

void TProgramPage::ReadArguments(const std::wstring& AArgs) {
  // Reads the controls first so that anything the line does not set keeps what the page shows, not
  // an older model.
  ReadControls();
  ::ReadArguments(AArgs, FOptions);
  SetOptions(FOptions);
}

const TEngineOptions& TProgramPage::Options() {
  // Every call reads the controls again; the reference stays tied to FOptions and changes with
  // later edits.
  ReadControls();
  return FOptions;
}

void TProgramPage::SetOptions(const TEngineOptions& Value) {
  FOptions = Value;
  // The controls' change events would read back controls not yet set.
  FUpdating = true;
  cbHide.SetChecked(Value.Hide);
  cbParallel.SetChecked(Value.Parallel);
  cbxPrompt.SetItemIndex(ClampIndex(Value.Prompt, cbxPrompt.ItemCount()));
  udWait.SetPosition(std::clamp(Value.Wait, kWaitMin, kWaitMax));
  cbLog.SetItemIndex(ClampIndex(Value.LogMode, cbLog.ItemCount()));
  cbxPriority.SetItemIndex(ClampIndex(Value.Priority, cbxPriority.ItemCount()));
  rgEnd.SetItemIndex(ClampIndex(Value.EndAction, static_cast<int>(rgEnd.Items().size())));
  edIniFile.SetText(Value.IniFile);
  edUserOptions.SetText(Value.UserOptions);
  edWorkDir.SetText(Value.WorkDir);
  edWorkDir.SetHint(Value.WorkDir);
  FUpdating = false;
  // The controls may have clamped what the model held: the model follows them.
  ReadControls();
  UpdateWaitControls();
  ShowTaskFiles();
  // Runs after FUpdating is cleared; otherwise it would return at once and the switches box would
  // stay stale.
  OptionsClick();
}

void TProgramPage::ReadControls() {
  FOptions.Hide = cbHide.Checked();
  FOptions.Parallel = cbParallel.Checked();
  // Unlike the fields below, Prompt keeps -1 when nothing is chosen, which means no prompt switch;
  // the others fall back to their first item.
  FOptions.Prompt = cbxPrompt.ItemIndex();
  FOptions.Wait = udWait.Position();
  FOptions.LogMode = std::max(cbLog.ItemIndex(), 0);
  FOptions.Priority = std::max(cbxPriority.ItemIndex(), 0);
  FOptions.EndAction = std::max(rgEnd.ItemIndex(), 0);
  FOptions.IniFile = edIniFile.Text();
  FOptions.UserOptions = std::wstring(Trim(edUserOptions.Text()));
  FOptions.WorkDir = edWorkDir.Text();
}

void TProgramPage::edTasksChange() {
  // What the user types into the box is the list itself.
  if (!FShowingTasks) FOptions.Tasks = edTasks.Text();
}

bool TProgramPage::CheckTaskFiles() {
  // Options() reads the controls first, so the check sees what the page shows now.
  const std::wstring error = TaskFilesError(Options());
  if (error.empty()) return true;
  TaskSchedPrompts().ShowError(error);
  return false;
}

void TProgramPage::ShowTaskFiles() {
  std::wstring hint;
  FShowingTasks = true;
  edTasks.SetText(TaskFilesText(FOptions.Tasks, hint));
  FShowingTasks = false;
  edTasks.SetHint(hint);
}

void TProgramPage::UpdateWaitControls() {
  // Follows the combo's current selection, not FOptions, so it is right even before ReadControls.
  const bool enabled = WaitEnabled(cbxPrompt.ItemIndex());
  for (TControl* control : std::initializer_list<TControl*>{&reWait, &udWait, &laWait, &laSecond})
    control->SetEnabled(enabled);
}

void TProgramPage::OptionsClick() {
  if (FUpdating) return;
  ReadControls();
  // Built without the ini switch, which has its own box; trimmed to drop the leading blank.
  const std::wstring switches = std::wstring(Trim(BuildEngineOptions(FOptions, false)));
  edOptions.SetText(switches);
  std::wstring hint = _(L"Fixed parameters");
  TFont font;
  font.AssignHandle(edOptions.FontHandle());
  // The switches appear in the hint only when they do not fit the box's width in its current font.
  if (TextWidthOfFont(switches, font) > edOptions.ClientWidth()) hint += L": " + switches;
  edOptions.SetHint(hint);
  const int end = rgEnd.ItemIndex();
  // Error handling makes sense only with a subsequent action, e.g. the hint reads "Disable
  // Shutdown on errors".
  bbErrorAction.SetEnabled(end > eaNone);
  bbErrorAction.SetHint(end > eaNone ? SafeFormat(_(L"Disable %s on errors"), {EndActionText(end)}) : L"");
}

void TProgramPage::cbxPromptCloseUp() {
  UpdateWaitControls();
  OptionsClick();
}

void TProgramPage::bbErrorActionClick() {
  const int end = rgEnd.ItemIndex();
  if (end <= eaNone) return;
  // Edited on a copy; ActErr changes only when the dialog is confirmed.
  int mask = FOptions.ActErr;
  if (!TaskSchedPrompts().SelectErrorAction(BottomRightPos(bbErrorAction), EndActionText(end), mask)) return;
  FOptions.ActErr = mask;
  // ActErr has no control, so ReadControls inside OptionsClick leaves the new mask in place and
  // /erractions is written.
  OptionsClick();
}

void TProgramPage::btWorkDirClick() {
  std::wstring dir = edWorkDir.Text();
  // An empty start folder opens the dialog at the program's folder.
  if (dir.empty()) dir = ProgramFolder();
  if (!TaskSchedPrompts().SelectFolder(_(L"Select backup directory"), true, true, ProgramFolder(), dir)) return;
  edWorkDir.SetText(dir);
  // OptionsClick is not called; the new folder reaches FOptions at the next ReadControls.
  edWorkDir.SetHint(dir);
}

void TProgramPage::btnEditTaskListClick() {
  ReadControls();
  TEntryList list;
  // Split quote-aware, so a task name holding a comma stays one entry.
  for (const std::wstring& item : SplitDelimitedText(FOptions.Tasks, L',', L'"')) list.push_back({item, nullptr});
  if (!TaskSchedPrompts().EditFileList(BottomRightPos(btnEditTaskList), _(L"Edit task list"),
                                       edTasks.EditLabel.Caption() + L":", SafeFormat(_(L"%s task"), {FActionText}),
                                       FOptions.Path, TaskFileFilter(FOptions.CvAction), list,
                                       eoAdd | eoDelete | eoEdit | eoOrder))
    return;
  std::vector<std::wstring> items;
  for (const TListEntry& entry : list) items.push_back(entry.Text);
  // Joined with quotes where needed, the same form ParseEngineOptions and TaskArguments read.
  FOptions.Tasks = JoinDelimitedText(items, L',', L'"');
  ShowTaskFiles();
}
