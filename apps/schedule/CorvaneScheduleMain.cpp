/*
 * Runs the schedule window: a list of backup schedules, the edits of one schedule, and buttons
 * that pass it to the Windows task scheduler or a desktop shortcut. Settings.Schedules holds the
 * schedules; each list item's Data is its index there, and FReadIndex runs parallel to it with
 * each schedule's place as read, or -1 once added or replaced, for SaveScheduleSettings.
 * FormCreate reads the settings, FormShow marks schedules with an active scheduled task and fills
 * the list, FormClose writes them back. Add and Replace check the edits with ValidateSchedule
 * before EditedSchedule copies them in.
 */
#include "apps/schedule/CorvaneScheduleMain.h"

#include <algorithm>

#include "apps/common/ProgramEngine.h"
#include "apps/common/ProgramSettings.h"
#include "apps/common/ProgramShortcut.h"
#include "apps/common/ProgramWindow.h"
#include "apps/schedule/ScheduleSwitches.h"
#include "archive/IniFileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/BuConsts.h"
#include "foundation/CvUtils.h"
#include "foundation/EngineApi.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinExecute.h"
#include "foundation/WinShell.h"
#include "platform/CommandLine.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/Handles.h"
#include "platform/SysUtils.h"
#include "tasksched/TaskSchedDlg.h"
#include "tasksched/WinTask.h"
#include "ui/DesktopIconDlg.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"

namespace {

// The help page shared by StartMainWindow and the help button.
constexpr wchar_t kHelpTopic[] = L"cv-schedule.html";

// The pictures of imlGlyphs and imlIcons, in the order AddIcons puts them in.
enum TGlyph { giEdit, giSelTask, giReset, giAdd, giReplace, giRemove };
enum TIcon { iiShortcut, iiHelp, iiInfo, iiQuit, iiCreateTask, iiShowTasks };

// The size the fixed control positions below are laid out for.
constexpr int kDesignWidth = 746, kDesignHeight = 416;

// The week-day box: index = ISO weekday, 0 none.
const wchar_t* const kWeekDays[] = {L" ",          N_(L"Monday"),   N_(L"Tuesday"), N_(L"Wednesday"), N_(L"Thursday"),
                                    N_(L"Friday"), N_(L"Saturday"), N_(L"Sunday")};
// A blank at 0 and seven days, so each ISO weekday is its own index in the box.
static_assert(std::size(kWeekDays) == 8);

// Seven steps per cycle make a weekly schedule: only then can a start day be chosen.
constexpr int kWeekly = 7;
// Prefix of the desktop shortcut names that btnShortcutClick offers.
constexpr wchar_t kShortcutPrefix[] = L"CvSched-";
// A scheduled task's name cannot hold these.
constexpr wchar_t kInvalidNameChars[] = L"* ? < > : \" / \\ |";

// The locale's short name of ISO weekday Day; empty for 0.
std::wstring ShortWeekDayName(int Day) { return Day >= 1 && Day <= 7 ? DayName(Day, false) : std::wstring(); }

// A box's text as it stands: a bar in it (a name may hold one, the invalid
// characters do) would otherwise end the box's title.
std::wstring Untitled(const std::wstring& Text) { return L"|" + Text; }

}  // namespace

// Controls inside gbSched take gbSched as parent, the rest the form; after the member list the
// body sets ranges, items, hints, glyphs and handlers, and FormCreate runs last.
THauptForm::THauptForm(const TProgramStart<TScheduleContext>& AStart)
    : TForm(FixedMainWindowArgs(N_(L"Configure backup schedules"), kDesignWidth, kDesignHeight, 140, 100)),
      Label1(this,
             {.Name = L"Label1", .Left = 8, .Top = 8, .Width = 300, .Height = 18, .Caption = N_(L"Backup schedules:")}),
      lvSchedules(this, {.Name = L"lvSchedules", .Left = 8, .Top = 28, .Width = 426, .Height = 330},
                  {.Columns = {{N_(L"Name"), 94},
                               {N_(L"Task"), 100},
                               {L"", 25},
                               {N_(L"Cycles"), 50},
                               {N_(L"Steps"), 56},
                               {N_(L"Start"), 54},
                               {N_(L"Type"), 40}},
                   .RowSelect = true,
                   .GridLines = true,
                   .HideSelection = false}),
      gbSched(this, {.Name = L"gbSched",
                     .Left = 440,
                     .Top = 8,
                     .Width = 298,
                     .Height = 350,
                     .Caption = N_(L"Schedule settings")}),
      leName(&gbSched, {.Name = L"leName", .Left = 12, .Top = 38, .Width = 274, .Height = 23}, N_(L"Name:")),
      leTask(&gbSched, {.Name = L"leTask", .Left = 12, .Top = 86, .Width = 192, .Height = 23}, N_(L"Backup task:")),
      bbEdit(&gbSched, {.Name = L"bbEdit", .Left = 210, .Top = 82, .Width = 36, .Height = 31}),
      btnSelTask(&gbSched, {.Name = L"btnSelTask", .Left = 250, .Top = 82, .Width = 36, .Height = 31}),
      laCycles(&gbSched, {.Name = L"laCycles",
                          .Left = 12,
                          .Top = 125,
                          .Width = 176,
                          .Height = 18,
                          .Caption = N_(L"Number of cycles:")}),
      edCycles(&gbSched, {.Name = L"edCycles", .Left = 192, .Top = 122, .Width = 78, .Height = 23}),
      upCycles(&gbSched, {.Name = L"upCycles", .Left = 270, .Top = 122, .Width = 16, .Height = 23}),
      laSteps(
          &gbSched,
          {.Name = L"laSteps", .Left = 12, .Top = 155, .Width = 176, .Height = 18, .Caption = N_(L"Steps per cycle:")}),
      edSteps(&gbSched, {.Name = L"edSteps", .Left = 192, .Top = 152, .Width = 78, .Height = 23}),
      udSteps(&gbSched, {.Name = L"udSteps", .Left = 270, .Top = 152, .Width = 16, .Height = 23}),
      laStart(&gbSched,
              {.Name = L"laStart", .Left = 12, .Top = 185, .Width = 176, .Height = 18, .Caption = N_(L"Start on:")}),
      cbWeekDay(&gbSched, {.Name = L"cbWeekDay", .Left = 192, .Top = 182, .Width = 94, .Height = 24},
                csOwnerDrawVariable),
      rgMode(
          &gbSched,
          {.Name = L"rgMode", .Left = 12, .Top = 210, .Width = 164, .Height = 60, .Caption = N_(L"Full backup and")}),
      cbSilent(&gbSched, {.Name = L"cbSilent",
                          .Left = 178,
                          .Top = 236,
                          .Width = 114,
                          .Height = 22,
                          .Caption = N_(L"Silent operation")}),
      btnReset(&gbSched,
               {.Name = L"btnReset", .Left = 12, .Top = 276, .Width = 134, .Height = 32, .Caption = N_(L"New")}),
      btnAdd(&gbSched, {.Name = L"btnAdd", .Left = 150, .Top = 276, .Width = 134, .Height = 32, .Caption = N_(L"Add")}),
      btnReplace(
          &gbSched,
          {.Name = L"btnReplace", .Left = 12, .Top = 312, .Width = 134, .Height = 32, .Caption = N_(L"Replace")}),
      btnRemove(&gbSched,
                {.Name = L"btnRemove", .Left = 150, .Top = 312, .Width = 134, .Height = 32, .Caption = N_(L"Remove")}),
      btnCreateTask(this, {.Name = L"btnCreateTask",
                           .Left = 8,
                           .Top = 364,
                           .Width = 240,
                           .Height = 44,
                           .Caption = N_(L"Create Windows Scheduled Task")}),
      btnShowTasks(this, {.Name = L"btnShowTasks",
                          .Left = 254,
                          .Top = 364,
                          .Width = 240,
                          .Height = 44,
                          .Caption = N_(L"Edit Windows scheduled task")}),
      btnShortcut(this, {.Name = L"btnShortcut", .Left = 510, .Top = 364, .Width = 44, .Height = 44}),
      bbHelp(this, {.Name = L"bbHelp", .Left = 560, .Top = 364, .Width = 44, .Height = 44}),
      btInfo(this, {.Name = L"btInfo", .Left = 610, .Top = 364, .Width = 44, .Height = 44}),
      btnQuit(this, {.Name = L"btnQuit", .Left = 660, .Top = 364, .Width = 78, .Height = 44, .Caption = N_(L"Quit")}),
      Start(AStart) {
  // Cycles run from 1 to kMaxCycles and start at 2; ValidateSchedule sets each value again so a
  // number typed out of range is pulled back before use.
  edCycles.SetMinValue(1);
  edCycles.SetMaxValue(kMaxCycles);
  edCycles.SetRangeCheck(false);
  edCycles.SetValue(2);
  upCycles.SetAssociate(&edCycles);
  // At least 2 steps per cycle; the default of kWeekly makes the day box active from the start.
  edSteps.SetMinValue(2);
  edSteps.SetMaxValue(kMaxSteps);
  edSteps.SetRangeCheck(false);
  edSteps.SetValue(kWeekly);
  udSteps.SetAssociate(&edSteps);
  // The box gets all eight entries, and index 1, Monday, is shown first.
  cbWeekDay.SetItems(std::vector<std::wstring>(std::begin(kWeekDays), std::end(kWeekDays)));
  cbWeekDay.SetItemIndex(1);
  // Item 0 is differential and 1 incremental: EditedSchedule and ShowSchedule rely on this order.
  // The window starts on differential, while ResetEdits picks incremental.
  rgMode.SetItems({N_(L"differential"), N_(L"incremental")});
  rgMode.SetItemIndex(0);
  btnCreateTask.SetWordWrap(true);
  btnShowTasks.SetWordWrap(true);
  bbEdit.SetHint(N_(L"Edit backup task"));
  btnSelTask.SetHint(N_(L"Select backup task"));
  cbWeekDay.SetHint(N_(L"Select day of week"));
  btnReset.SetHint(N_(L"Clear settings"));
  btnAdd.SetHint(N_(L"Add new schedule"));
  btnReplace.SetHint(N_(L"Change and restart selected schedule"));
  btnRemove.SetHint(N_(L"Remove selected schedule"));
  btnShortcut.SetHint(N_(L"Create desktop shortcut for alternating backup"));
  bbHelp.SetHint(N_(L"Program help"));
  btInfo.SetHint(N_(L"Info about the program"));
  btnQuit.SetHint(N_(L"Quit program"));
  // Each enum value must match its icon's place in FormCreate's AddIcons lists.
  SetButtonGlyphs(imlGlyphs, {{&bbEdit, giEdit},
                              {&btnSelTask, giSelTask},
                              {&btnReset, giReset},
                              {&btnAdd, giAdd},
                              {&btnReplace, giReplace},
                              {&btnRemove, giRemove}});
  SetButtonGlyphs(imlIcons, {{&btnShortcut, iiShortcut},
                             {&bbHelp, iiHelp},
                             {&btInfo, iiInfo},
                             {&btnQuit, iiQuit},
                             {&btnCreateTask, iiCreateTask},
                             {&btnShowTasks, iiShowTasks}});

  OnShow = [this](TControl*) { FormShow(); };
  OnClose = [this](TControl*, TCloseAction&) { FormClose(); };
  // By mouse or by key: the schedule selected is the one in the edits.
  lvSchedules.OnSelectItem = [this](TControl*, TListItem*, bool Selected) {
    // Deselection is ignored, so the edits keep the last schedule shown.
    if (Selected) lvSchedulesClick();
  };
  lvSchedules.OnDblClick = [this](TControl*) { lvSchedulesDblClick(); };
  lvSchedules.OnKeyDown = [this](TControl*, WORD& Key, TShiftState Shift) { lvSchedulesKeyDown(Key, Shift); };
  // The edit button does what a double click on the list does.
  bbEdit.OnClick = [this](TControl*) { lvSchedulesDblClick(); };
  btnSelTask.OnClick = [this](TControl*) { btnSelTaskClick(); };
  edSteps.OnChange = [this](TControl*) { edStepsChange(); };
  // Choosing a day runs the close-up handler, which keeps the blank entry from being chosen.
  cbWeekDay.OnSelect = [this](TControl*) { cbWeekDayCloseUp(); };
  cbWeekDay.OnDrawItem = [this](TWinControl*, int Index, const RECT& Rect, TOwnerDrawState State) {
    cbWeekDayDrawItem(Index, Rect, State);
  };
  btnReset.OnClick = [this](TControl*) { ResetEdits(); };
  btnAdd.OnClick = [this](TControl*) { btnAddClick(); };
  btnReplace.OnClick = [this](TControl*) { btnReplaceClick(); };
  btnRemove.OnClick = [this](TControl*) { btnRemoveClick(); };
  btnCreateTask.OnClick = [this](TControl*) { btnCreateTaskClick(); };
  btnShowTasks.OnClick = [this](TControl*) { btnShowTasksClick(); };
  btnShortcut.OnClick = [this](TControl*) { btnShortcutClick(); };
  bbHelp.OnClick = [this](TControl*) { bbHelpClick(); };
  btInfo.OnClick = [this](TControl*) { btInfoClick(); };
  // Closing runs FormClose, which saves the settings.
  btnQuit.OnClick = [this](TControl*) { Close(); };
  FormCreate();
}

THauptForm::~THauptForm() = default;

// --- Start ------------------------------------------------------------------------

void THauptForm::FormCreate() {
  // The order of each list is the order of TGlyph and TIcon.
  AddIcons(imlGlyphs, {L"app-edit", L"app-open", L"sun", L"add", L"replace-blue", L"sub"});
  AddIcons(imlIcons, {L"backup-shortcut", L"query-green", L"info-blue", L"switchoff", L"sched-add", L"sched-edit"});
  LoadDefaultIcons({&imlGlyphs.SVGIconItems(), &imlIcons.SVGIconItems()});
  // The callback rescales the owner-drawn combo items whenever the DPI changes.
  StartMainWindow(*this, kHelpTopic, [this](int NewDPI) { ScaleComboItemHeights(*this, NewDPI); });
  SetCaption(_(L"Configure backup schedules") + BitnessText() + L" (" + ProgramVersionText(3, L"0.0.0.0") + L")");

  // JobDir's default; ReadSettingsFile may replace it with the saved one.
  JobDir = Start.Places.UserPath + L"Corvane\\";
  ReadSettingsFile();
  // Start.Record.Schedules points into this form's Settings.
  Start.Record.Schedules = &Settings.Schedules;
  OpenDialog.InitialDir = Start.Places.UserPath;
  ApplyProgramStyle(Start.Record.Start.UseDarkMode);
}

void THauptForm::ReadSettingsFile() {
  // Settings starts with the window's current place and JobDir, ReadScheduleSettings reads over
  // them, and the results are copied back.
  Settings.Top = Top();
  Settings.Left = Left();
  Settings.JobDir = JobDir;
  ReadScheduleSettings(*TUnicodeIniFile::CreateForRead(Start.IniName), Settings);
  JobDir = Settings.JobDir;
  SetBounds(Settings.Left, Settings.Top, Width(), Height());
  // Runs after SetBounds, with the window at its saved place.
  KeepOnMonitor(*this);
  // FReadIndex starts as 0, 1, 2, …, each schedule's place as read; adds push -1, replaces set -1
  // and removals erase the same index, so it stays parallel to Settings.Schedules.
  FReadIndex.clear();
  for (size_t i = 0; i < Settings.Schedules.size(); ++i) FReadIndex.push_back(static_cast<int>(i));
}

void THauptForm::FormShow() {
  // Without a connection to the task scheduler the window shows the status and closes at once.
  if (!Tasks.Connected()) {
    ErrorDialog(ProgramTitle(3) + L"\r\n" + Tasks.StatusText());
    Close();
    return;
  }
  TTaskScheduleDialog& wizard = Tasks.MakeDialog();
  // When the scheduling dialog is not available, both task buttons are disabled and no schedule is
  // marked active.
  const bool available = wizard.IsAvailable();
  btnCreateTask.SetEnabled(available);
  btnShowTasks.SetEnabled(available);
  ActiveTasks.clear();
  if (available) {
    std::vector<TActiveTask> tasks;
    // Tasks are looked up by this program's file name, and ScheduleOfTask turns each task's name
    // into the schedule name kept in ActiveTasks.
    wizard.GetActiveTasks(ExtractFileName(ParamStr(0)), tasks);
    for (const TActiveTask& task : tasks) ActiveTasks.push_back(ScheduleOfTask(task.Name));
  }
  // The active marks must be set before the list is filled, since AddScheduleItem shows them as
  // "A".
  UpdateActive();
  ShowScheduleList(0);
}

// The window's place and the schedules, with the steps that scheduled
// calls ran meanwhile.
void THauptForm::FormClose() {
  Settings.Top = Top();
  Settings.Left = Left();
  Settings.JobDir = JobDir;
  try {
    SaveScheduleSettings(Start.IniName, Settings, FReadIndex);
  } catch (const Exception& e) {
    ErrorDialog(e.Message());
  }
}

void THauptForm::bbHelpClick() { ShowHelpTopic(kHelpTopic); }

void THauptForm::btInfoClick() {
  // The info box is placed at the mode group's top-left corner.
  InfoDialogAt(TopLeftPos(rgMode), ProgramInfoText(Start.Record.CvPath, Start.Places.ProgVersDate, 3));
}

// --- The list and the edits -------------------------------------------------------

void THauptForm::UpdateActive() {
  // A schedule is active when any active task's name matches its name, compared as file names.
  for (TSchedTask& s : Settings.Schedules)
    s.Active = std::any_of(ActiveTasks.begin(), ActiveTasks.end(),
                           [&](const std::wstring& Name) { return SameFileName(Name, s.SName); });
}

int THauptForm::AddScheduleItem(int N) {
  // N is an index into Settings.Schedules and is stored as the item's Data; the returned value is
  // the item's place in the list, which differs once schedules are hidden.
  const TSchedTask& s = Settings.Schedules[static_cast<size_t>(N)];
  TListItem* item =
      lvSchedules.AddItem(s.SName,
                          {ExtractFileName(s.Task), s.Active ? L"A" : L" ", std::to_wstring(s.Cycles),
                           std::to_wstring(s.Steps), ShortWeekDayName(s.FirstDay), s.Diff ? L"Diff" : L"Incr"},
                          N);
  return item->Index();
}

void THauptForm::ResetEdits() {
  leName.SetText(L"");
  leTask.SetText(L"");
  edCycles.SetValue(2);
  edSteps.SetValue(kWeekly);
  // Monday is what the day box shows again when the steps are set to 7.
  LastWd = 1;
  cbWeekDay.SetEnabled(true);
  cbWeekDay.SetItemIndex(1);
  cbSilent.SetChecked(false);
  // A new schedule defaults to incremental, unlike the constructor's differential.
  rgMode.SetItemIndex(1);
  leName.SetFocus();
}

void THauptForm::ShowSchedule(int N) {
  const TSchedTask& s = Settings.Schedules[static_cast<size_t>(N)];
  leName.SetText(s.SName);
  leTask.SetText(s.Task);
  edCycles.SetValue(s.Cycles);
  rgMode.SetItemIndex(s.Diff ? 0 : 1);
  // The day first: the change of the steps shows LastWd. A schedule without
  // a day leaves the last one, so that no weekly schedule is made without
  // one (it would wait for its first day for ever).
  if (s.FirstDay >= 1 && s.FirstDay <= 7) LastWd = s.FirstDay;
  edSteps.SetValue(s.Steps);
  edStepsChange();
  cbSilent.SetChecked(s.Silent);
  leName.SetFocus();
}

void THauptForm::ShowScheduleList(int N) {
  lvSchedules.Clear();
  // A schedule whose section is missing is no schedule of the user's.
  for (size_t i = 0; i < Settings.Schedules.size(); ++i)
    if (!Settings.Schedules[i].Missing) AddScheduleItem(static_cast<int>(i));
  if (lvSchedules.ItemCount() == 0) {
    ResetEdits();
    return;
  }
  // N is a list position, clamped to the items there are: after the last of five items is removed,
  // N = 4 with four items left gives 3; a negative N gives 0.
  const int index = std::clamp(N, 0, lvSchedules.ItemCount() - 1);
  lvSchedules.SetItemIndex(index);
  // The item's Data leads back to the schedule's index in Settings.Schedules.
  ShowSchedule(static_cast<int>(lvSchedules.Item(index)->Data));
}

int THauptForm::IndexOfSchedule(const std::wstring& Name) const {
  for (int i = 0; i < lvSchedules.ItemCount(); ++i)
    if (SameFileName(lvSchedules.Item(i)->Caption(), Name)) return i;
  return -1;
}

int THauptForm::SelectedSchedule() const {
  const TListItem* item = lvSchedules.Selected();
  // The selected item's schedule index, or -1 when nothing is selected.
  return item ? static_cast<int>(item->Data) : -1;
}

// Returns 0 when the edits make a valid schedule, else a code for FollowValidation: 1 for the
// name, 2 for the task, 3 or 4 for the steps in all. Index is the list position being replaced, -1
// for a new one, so a replaced schedule may keep its own name.
int THauptForm::ValidateSchedule(int Index) {
  // A number typed beyond its range is taken back into it only when its
  // edit is left; a click on a button need not leave it.
  edCycles.SetValue(edCycles.Value());
  edSteps.SetValue(edSteps.Value());
  const std::wstring name = leName.Text();
  if (name.empty()) {
    ErrorDialog(_(L"Please specify a name for this schedule!"));
    return 1;
  }
  const int found = IndexOfSchedule(name);
  if (found >= 0 && found != Index) {
    ErrorDialog(_(L"Please select a unique name for this schedule!"));
    return 1;
  }
  const std::wstring task = leTask.Text();
  if (task.empty() || !XlFileExists(task, true)) {
    ErrorDialog(_(L"Please select a valid backup task!"));
    return 2;
  }
  // The edits keep each number in its range and a weekly schedule's day:
  // of the schedule's own checks, only too many steps in all is left.
  if (const std::wstring fault = ScheduleFault(EditedSchedule()); !fault.empty()) {
    ErrorDialog(fault);
    // With 7 steps the cycles are the number to change (code 3); otherwise the steps are (code 4).
    return edSteps.Value() == kWeekly ? 3 : 4;
  }
  return 0;
}

void THauptForm::FollowValidation(int Code) {
  switch (Code) {
    case 1: leName.SetFocus(); break;
    // Code 2 opens the task picker at once rather than only focusing.
    case 2: btnSelTaskClick(); break;
    case 3: edCycles.SetFocus(); break;
    case 4: edSteps.SetFocus(); break;
    default: break;
  }
}

TSchedTask THauptForm::EditedSchedule() {
  TSchedTask s;
  s.SName = leName.Text();
  s.Task = leTask.Text();
  s.Cycles = static_cast<int32_t>(edCycles.Value());
  s.Steps = static_cast<int32_t>(edSteps.Value());
  // The blank entry, or no selection (-1), gives FirstDay 0.
  s.FirstDay = std::max(cbWeekDay.ItemIndex(), 0);
  s.Diff = rgMode.ItemIndex() == 0;
  s.Silent = cbSilent.Checked();
  return s;
}

void THauptForm::edStepsChange() {
  // Only 7 steps enable the day box; any other count shows the blank item 0, which EditedSchedule
  // turns into FirstDay 0.
  const bool weekly = edSteps.Value() == kWeekly;
  cbWeekDay.SetEnabled(weekly);
  cbWeekDay.SetItemIndex(weekly ? LastWd : 0);
}

void THauptForm::cbWeekDayCloseUp() {
  // Choosing the blank entry by hand gives Monday; LastWd keeps the choice for when the steps
  // return to 7.
  if (cbWeekDay.ItemIndex() <= 0) cbWeekDay.SetItemIndex(1);
  LastWd = cbWeekDay.ItemIndex();
}

void THauptForm::cbWeekDayDrawItem(int Index, const RECT& Rect, TOwnerDrawState State) {
  TCanvas& canvas = cbWeekDay.Canvas();
  // The edit part is never drawn as selected. Colours come from the active style with system
  // colours as fallback, and a disabled box draws grey text over the normal background.
  const bool edit = (State & odComboBoxEdit) != 0;
  const bool selected = (State & odSelected) != 0 && !edit;
  TColor text = StyleFontColor(edit ? sfComboBoxItemNormal : sfListItemTextNormal, clWindowText);
  if (selected) text = StyleFontColor(sfComboBoxItemSelected, clHighlightText);
  if (!cbWeekDay.Enabled()) text = StyleFontColor(sfComboBoxItemDisabled, clGrayText);
  canvas.Brush.SetColor(selected ? StyleSystemColor(clHighlight) : StyleColor(scComboBox, clWindow));
  canvas.FillRect(Rect);
  canvas.Font.SetColor(text);
  // A clear brush lets the text leave the filled background as it is.
  canvas.Brush.SetStyle(bsClear);
  RECT r = Rect;
  // A leading space gives a margin, and DT_NOPREFIX keeps any "&" in a day name as written.
  canvas.TextRect(r, L" " + cbWeekDay.Item(Index), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void THauptForm::lvSchedulesClick() {
  const int n = SelectedSchedule();
  if (n >= 0) ShowSchedule(n);
}

void THauptForm::lvSchedulesKeyDown(WORD& Key, TShiftState) {
  // Enter loads the selected schedule into the edits again, discarding unsaved edits.
  if (Key == VK_RETURN) lvSchedulesClick();
}

// --- The commands -----------------------------------------------------------------

void THauptForm::lvSchedulesDblClick() {
  const int n = SelectedSchedule();
  // The saved schedule's task is opened, not the one typed in leTask.
  if (n < 0) return;
  if (Start.Record.CvPath.empty()) {
    ErrorDialog(EngineNotFoundText());
    return;
  }
  // Paths with blanks are quoted; the switches name this program as the starter and ask the engine
  // to edit the task.
  const std::wstring commandLine = QuoteIfNeeded(Start.Record.CvPath, L" ") + L" " +
                                   QuoteIfNeeded(Settings.Schedules[static_cast<size_t>(n)].Task, L" ") +
                                   FormatSwitchValue(EngineSwitch::StartApp, EngineWord::CorvaneSchedule) +
                                   FormatSwitch(EngineSwitch::Edit);
  try {
    // The process handle is held only within this block; nothing here waits for the engine.
    THandle process(StartProcess(commandLine, L""));
  } catch (const EProcessError& e) {
    ErrorDialog(e.Message());
  }
}

void THauptForm::btnSelTaskClick() {
  const std::wstring task = leTask.Text();
  // The picker opens in the task's folder, or in JobDir when no task is set.
  OpenDialog.InitialDir = task.empty() ? JobDir : ExtractFilePath(task);
  OpenDialog.FileName.clear();
  OpenDialog.Title = _(L"Select backup task");
  OpenDialog.DefaultExt = L"buj";
  // Backup task files come first in the filter, all files second.
  OpenDialog.Filter = Format(_(L"Backup tasks|*.%s|all|*.*"), {L"buj"});
  if (OpenDialog.Execute()) leTask.SetText(OpenDialog.FileName);
}

void THauptForm::btnAddClick() {
  if (const int code = ValidateSchedule(-1); code != 0) {
    FollowValidation(code);
    return;
  }
  // The new schedule is appended, and its FReadIndex of -1 marks it as not read from the file.
  Settings.Schedules.push_back(EditedSchedule());
  FReadIndex.push_back(-1);
  UpdateActive();
  // Only the new item is added and selected; the list is not rebuilt.
  lvSchedules.SetItemIndex(AddScheduleItem(static_cast<int>(Settings.Schedules.size()) - 1));
}

void THauptForm::btnReplaceClick() {
  // ItemIndex is a list position; item->Data is the schedule index, which differs when missing
  // schedules are hidden.
  const int index = lvSchedules.ItemIndex();
  if (index < 0) return;
  if (const int code = ValidateSchedule(index); code != 0) {
    FollowValidation(code);
    return;
  }
  TListItem* item = lvSchedules.Item(index);
  if (!ConfirmDialog(Untitled(Format(_(L"Replace and reset selected backup schedule \"%s\"?"), {item->Caption()}))))
    return;
  const auto n = static_cast<size_t>(item->Data);
  Settings.Schedules[n] = EditedSchedule();
  // -1: the replaced schedule no longer counts as the one read from the file.
  FReadIndex[n] = -1;
  UpdateActive();
  ShowScheduleList(index);
}

void THauptForm::btnRemoveClick() {
  const int index = lvSchedules.ItemIndex();
  if (index < 0) return;
  TListItem* item = lvSchedules.Item(index);
  if (!ConfirmDialog(Untitled(Format(_(L"Remove selected backup schedule \"%s\" from list?"), {item->Caption()}))))
    return;
  // Erasing the same index from both vectors keeps FReadIndex parallel; the list is rebuilt
  // because every later item's Data shifts down by one.
  const auto n = static_cast<std::ptrdiff_t>(item->Data);
  Settings.Schedules.erase(Settings.Schedules.begin() + n);
  FReadIndex.erase(FReadIndex.begin() + n);
  ShowScheduleList(index);
}

void THauptForm::btnCreateTaskClick() {
  const std::wstring name = leName.Text();
  // The name becomes the scheduled task's name, so it is checked first.
  if (!IsValidFileName(name)) {
    ErrorDialog(Untitled(Format(_(L"\"%s\" contains invalid characters (%s)!"), {name, kInvalidNameChars})));
    return;
  }
  // The wizard gets the schedule's name as task, JobDir as path and the default options.
  Tasks.Dialog()->Execute(
      {.Index = -1, .Action = paSchedule, .Path = JobDir, .Task = name, .Options = Start.Record.DefOptions});
}

void THauptForm::btnShowTasksClick() {
  const TWizardCall call{
      .Index = 0, .Action = paSchedule, .Path = JobDir, .Task = leName.Text(), .Options = Start.Record.DefOptions};
  // The wizard is opened again as long as it closes with mrRetry.
  while (Tasks.Dialog()->Execute(call).Result == mrRetry) {
  }
}

void THauptForm::btnShortcutClick() {
  const std::wstring name = leName.Text();
  // Nothing is done without a name.
  if (name.empty()) return;
  // For the name "Week 1" both the description and the shortcut's tail are "Week 1", giving the
  // shortcut "CvSched-Week 1"; the dialog may change them.
  std::wstring description = RemoveExt(ExtractFileName(name));
  std::wstring shortcut = kShortcutPrefix + description;
  std::wstring options = Start.Record.DefOptions;
  bool runAs = false;
  // Quoted, so that a name with blanks counts as the one task it is.
  if (!ShowDesktopIconDialogRunAs(_(L"Create desktop shortcut for alternating backup"), QuoteIfNeeded(name, L" "),
                                  shortcut, description, options, runAs))
    return;
  const std::wstring link = DesktopLink(shortcut);
  // An existing link is replaced only when the user confirms.
  if (XlFileExists(link, true) &&
      !ConfirmDialog(Untitled(Format(_(L"Replace existing desktop shortcut: %s?"), {shortcut}))))
    return;
  // The argument line is the schedule name, then the options from the dialog, then the interactive
  // switch.
  const std::wstring arguments = QuoteIfNeeded(name, L"") + options + FormatSwitch(L"interactive");
  if (const std::wstring error = CreateProgramShortcut(link, arguments, JobDir, description, runAs); !error.empty())
    ErrorDialog(error);
}
