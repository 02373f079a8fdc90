/*
 * A modal dialog that lists the scheduled tasks of the scheduler's folder that match a filter, and
 * shows the selected task's details. It offers an enable switch, run and stop, and delete.
 * ListSchedTasks builds the rows into FRows, and each list item's Data holds its row's folder task
 * index. RowOf maps items back to rows, so sorting, drawing and the details all go through FRows.
 * A timer compares every task's status with LastStatus and rebuilds the list when one changed,
 * keeping the selection. Execute reports the chosen task and trigger index, and returns mrYes when
 * a task was deleted or nothing is selected.
 */
#include "tasksched/SelSchedTaskDlg.h"

#include <algorithm>

#include "foundation/BuConsts.h"
#include "foundation/CvUtils.h"
#include "foundation/ExtSysUtils.h"
#include "platform/DateTimeFormat.h"
#include "platform/FileCtrl.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "tasksched/TaskSchedPrompts.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"

// Set by ShowSelectSchedTaskDialog, and cleared again when it returns.
TSelectSchedTaskDialog* SelectSchedTaskDialog = nullptr;

namespace {

// Indices into imlGlyphs. Their order must match the AddIcons list in the constructor, where
// giStop is the fifth icon.
enum TGlyph { giClose, giDelete, giEdit, giRun, giStop };
// Ascending is the first icon of imlHeader and descending the second, as the constructor adds
// them.
enum THeaderImage { hiAscending, hiDescending };
// Good is the first icon of imlStat and failed the second.
enum TStatImage { siGood, siFailed };

// The selected row's colour under Windows' own style.
constexpr TColor kSelectedRow = 0xF0CAA6;
// The width of the balloon's lines in characters.
constexpr size_t kHintLineLength = 50;

int CompareText(const std::wstring& A, const std::wstring& B) {
  // CompareStringW returns CSTR_LESS_THAN, CSTR_EQUAL or CSTR_GREATER_THAN (1, 2, 3). Subtracting
  // CSTR_EQUAL turns these into -1, 0 or 1, case ignored, in the user's locale.
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, A.c_str(), static_cast<int>(A.size()), B.c_str(),
                        static_cast<int>(B.size())) -
         CSTR_EQUAL;
}

// Breaks Text into lines of at most Length characters at blanks; a word
// longer than a line stays whole.
std::wstring WrapLines(const std::wstring& Text, size_t Length) {
  // Trace with Length 5 on "ab cd ef": "ab" starts the line, and "ab cd" still fits (2+1+2 = 5).
  // "ef" would make 8, so "ab cd\n" is flushed, giving "ab cd\nef".
  std::wstring result, line;
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find_first_of(L" \r\n", start);
    if (end == std::wstring::npos) end = Text.size();
    const std::wstring word = Text.substr(start, end - start);
    // Runs of blanks give empty words, which are skipped.
    if (!word.empty()) {
      if (!line.empty() && line.size() + 1 + word.size() > Length) {
        result += line + L"\n";
        line.clear();
      }
      line += (line.empty() ? L"" : L" ") + word;
    }
    // A CR or LF in Text ends the current line. For CR LF the CR flushes it and the LF finds the
    // line empty, so no blank line appears.
    if (end < Text.size() && Text[end] != L' ' && !line.empty()) {
      result += line + L"\n";
      line.clear();
    }
    start = end + 1;
  }
  // The last line is added, and any trailing line breaks are then trimmed.
  result += line;
  while (!result.empty() && result.back() == L'\n') result.pop_back();
  return result;
}

}  // namespace

// --- The list's rows and their order -------------------------------------------

std::vector<TTaskListRow> ListSchedTasks(TWinTaskFolder& Folder, std::wstring_view Filter,
                                         std::vector<TWinTaskStatus>& Statuses) {
  std::vector<TTaskListRow> rows;
  // Statuses covers every task of the folder, filtered out or not, so its index i is the folder's
  // index. TaskStatusChanged relies on this.
  Statuses.assign(static_cast<size_t>(Folder.TaskCount()), tsUnknown);
  for (int i = 0; i < Folder.TaskCount(); ++i) {
    TWinRegisteredTask& task = Folder.Tasks(i);
    Statuses[static_cast<size_t>(i)] = task.Status();
    // Tasks for which IndexOfApp of Filter is negative get no row, but their status is still
    // recorded above.
    if (task.IndexOfApp(Filter) < 0) continue;
    TTaskListRow row;
    row.Name = task.TaskName();
    row.TaskIndex = i;
    row.Status = task.StatusAsString();
    row.LastResult = task.LastResult();
    row.LastRun = FormatBackupTime(task.LastRunTime());
    // An empty formatted time shows as "Not yet run".
    if (row.LastRun.empty()) row.LastRun = _(L"Not yet run");
    row.NextRun = FormatBackupTime(task.NextRunTime());
    // Without a next time, only the first trigger decides whether "on wake up" or "on logon" is
    // shown.
    if (row.NextRun.empty() && task.Definition().TriggerCount() > 0) {
      const TWinTaskTriggerType kind = task.Definition().Triggers(0).TriggerType();
      if (kind == ttEvent)
        row.NextRun = _(L"on wake up");
      else if (kind == ttLogon)
        row.NextRun = _(L"on logon");
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// The low four bits hold the column and kSortDescending the direction. The same column flips the
// direction, and a new column starts ascending for the name and descending otherwise. Example:
// from 0 (name ascending), clicking column 2 gives 2|descending, and clicking it again gives 2
// ascending.
int NextSortOrder(int Order, int Column) {
  bool descending = (Order & kSortDescending) != 0;
  if (Column == (Order & 0xF))
    descending = !descending;
  else
    descending = Column != 0;
  return Column | (descending ? kSortDescending : 0);
}

int CompareTaskRows(const TTaskListRow& A, const TTaskListRow& B, int Order) {
  int result = 0;
  // Columns 0 and 1 compare as text ignoring case, and 2 and higher as date strings, with 3 and
  // above taken as the next run.
  switch (Order & 0xF) {
    case 0: result = CompareText(A.Name, B.Name); break;
    case 1: result = CompareText(A.Status, B.Status); break;
    case 2: result = CompareDateStrings(A.LastRun, B.LastRun); break;
    default: result = CompareDateStrings(A.NextRun, B.NextRun); break;
  }
  return (Order & kSortDescending) ? -result : result;
}

bool TaskStatusChanged(const TWinTaskFolder& Folder, const std::vector<TWinTaskStatus>& LastStatus) {
  // Only the indices present in both the folder and LastStatus are compared.
  const size_t count = std::min(static_cast<size_t>(Folder.TaskCount()), LastStatus.size());
  for (size_t i = 0; i < count; ++i)
    if (Folder.Tasks(static_cast<int>(i)).Status() != LastStatus[i]) return true;
  return false;
}

// --- TSelectSchedTaskDialog ---------------------------------------------------------

TSelectSchedTaskDialog::TSelectSchedTaskDialog()
    : TForm({.Caption = N_(L"Select Scheduled Task"),
             .ClientWidth = 666,
             .ClientHeight = 421,
             .BorderStyle = bsSizeable,
             .BorderIcons = biSystemMenu | biMaximize,
             .Position = poOwnerFormCenter,
             .KeyPreview = true}),
      lvTasks(this,
              {.Name = L"lvTasks",
               .Left = 8,
               .Top = 8,
               .Width = 650,
               .Height = 166,
               .Anchors = akLeft | akTop | akRight | akBottom},
              {.Columns = {{.Caption = N_(L"Name"), .Width = 200},
                           {.Caption = N_(L"Status"), .Width = 80},
                           {.Caption = N_(L"Last run time"), .Width = 150},
                           {.Caption = N_(L"Next run time"), .Width = 120}},
               .RowSelect = true,
               .GridLines = true,
               .HideSelection = false,
               .OwnerDraw = true}),
      gbDetails(this, {.Name = L"gbDetails",
                       .Left = 8,
                       .Top = 180,
                       .Width = 650,
                       .Height = 196,
                       .Anchors = akLeft | akRight | akBottom}),
      edApplication(
          &gbDetails,
          {.Name = L"edApplication", .Left = 10, .Top = 38, .Width = 305, .Height = 23, .Anchors = akLeft | akTop},
          N_(L"Application:")),
      edParameters(&gbDetails,
                   {.Name = L"edParameters",
                    .Left = 330,
                    .Top = 38,
                    .Width = 310,
                    .Height = 23,
                    .Anchors = akLeft | akTop | akRight},
                   N_(L"Command line parameters:")),
      edWorkDir(&gbDetails, {.Name = L"edWorkDir", .Left = 10, .Top = 84, .Width = 305, .Height = 23},
                N_(L"Start in (optional):")),
      edComment(&gbDetails,
                {.Name = L"edComment",
                 .Left = 330,
                 .Top = 84,
                 .Width = 310,
                 .Height = 23,
                 .Anchors = akLeft | akTop | akRight},
                N_(L"Description:")),
      edCreator(&gbDetails, {.Name = L"edCreator", .Left = 10, .Top = 130, .Width = 150, .Height = 23},
                N_(L"Creator:")),
      edStatus(&gbDetails, {.Name = L"edStatus", .Left = 165, .Top = 130, .Width = 150, .Height = 23}, N_(L"Created:")),
      edUserAccount(&gbDetails,
                    {.Name = L"edUserAccount",
                     .Left = 330,
                     .Top = 130,
                     .Width = 310,
                     .Height = 23,
                     .Anchors = akLeft | akTop | akRight},
                    N_(L"User account:")),
      laEnabled(&gbDetails, {.Name = L"laEnabled", .Left = 10, .Top = 166, .Caption = N_(L"Enabled:")}),
      tsStatus(&gbDetails, {.Name = L"tsStatus", .Left = 100, .Top = 162, .Width = 100, .Height = 24}),
      laSchedule(&gbDetails, {.Name = L"laSchedule", .Left = 210, .Top = 166, .Caption = N_(L"Time schedule:")}),
      lbTriggers(&gbDetails, {.Name = L"lbTriggers",
                              .Left = 330,
                              .Top = 160,
                              .Width = 310,
                              .Height = 28,
                              .Anchors = akLeft | akTop | akRight}),
      btbEdit(this, {.Name = L"btbEdit",
                     .Left = 8,
                     .Top = 384,
                     .Width = 130,
                     .Height = 30,
                     .Caption = N_(L"Edit task"),
                     .Anchors = akLeft | akBottom}),
      btnDelete(this, {.Name = L"btnDelete",
                       .Left = 146,
                       .Top = 384,
                       .Width = 130,
                       .Height = 30,
                       .Caption = N_(L"Delete task"),
                       .Anchors = akLeft | akBottom}),
      btbRun(this,
             {.Name = L"btbRun", .Left = 284, .Top = 384, .Width = 40, .Height = 30, .Anchors = akLeft | akBottom}),
      btbCancel(this, {.Name = L"btbCancel",
                       .Left = 528,
                       .Top = 384,
                       .Width = 130,
                       .Height = 30,
                       .Caption = N_(L"Close"),
                       .Anchors = akRight | akBottom}),
      bhSchedule(this) {
  // The detail fields only show values.
  for (TLabeledEdit* edit :
       {&edApplication, &edParameters, &edWorkDir, &edComment, &edCreator, &edStatus, &edUserAccount})
    edit->SetReadOnly(true);
  tsStatus.SetStateCaptions(N_(L"Yes"), N_(L"No"));
  tsStatus.SetSwitchWidth(40);
  tsStatus.SetThumbColor(TColor(0xFF));
  // Execute reads these modal results: Edit gives mrOk, and Close or Escape gives mrCancel.
  btbEdit.SetModalResult(mrOk);
  btbEdit.SetDefault(true);
  btbCancel.SetModalResult(mrCancel);
  btbCancel.SetCancel(true);
  btbRun.SetHint(N_(L"Run task"));
  lvTasks.SetHint(N_(L"Scheduled tasks"));
  btbRun.SetShowHint(true);
  // btbRun's image is later switched between giRun and giStop by UpdateRunButton.
  SetButtonGlyphs(imlGlyphs, {{&btbCancel, giClose}, {&btnDelete, giDelete}, {&btbEdit, giEdit}, {&btbRun, giRun}});
  bhSchedule.SetDelay(100);
  SetActiveControl(&lvTasks);

  // Every new selection refills the details and the run button.
  lvTasks.OnSelectItem = [this](TControl*, TListItem* Item, bool Selected) {
    if (Selected && Item) ShowTaskDetails(Item->Index());
  };
  // A double click acts like the Edit button.
  lvTasks.OnDblClick = [this](TControl*) { SetModalResult(mrOk); };
  lvTasks.OnColumnClick = [this](TControl*, int Column) { lvTasksColumnClick(Column); };
  lvTasks.OnDrawItem = [this](TControl*, int Index, const RECT& Rect, TOwnerDrawState State) {
    lvTasksDrawItem(Index, Rect, State);
  };
  lvTasks.OnMouseMove = [this](TControl*, TShiftState, int X, int Y, int Index) { lvTasksMouseMove(X, Y, Index); };
  lvTasks.OnMouseLeave = [this](TControl*) { bhSchedule.HideHint(); };
  tmUpdate.OnTimer = [this](TTimer*) { tmUpdateTimer(); };
  tsStatus.OnClick = [this](TControl*) { tsStatusClick(); };
  btbRun.OnClick = [this](TControl*) { btbRunClick(); };
  btnDelete.OnClick = [this](TControl*) { btnDeleteClick(); };
  OnShow = [this](TControl*) { FormShow(); };
  OnClose = [this](TControl*, TCloseAction&) { FormClose(); };
  OnCloseQuery = [this](TControl*, bool& CanClose) { FormCloseQuery(CanClose); };
  OnResize = [this](TControl*) { FormResize(); };
  OnKeyDown = [this](TControl*, WORD& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };

  // What the form does once it is made.
  TranslateComponent(*this);
  // This order must match TGlyph.
  AddIcons(imlGlyphs, {L"close", L"sched-del", L"sched-edit", L"run", L"error"});
  // This order must match THeaderImage.
  AddIcons(imlHeader, {L"b-down", L"b-up"});
  // This order must match TStatImage.
  AddIcons(imlStat, {L"ball-green", L"ball-red"});
  AddIcons(imlDummy, {L"ball-green"});
  LoadDefaultIcons(
      {&imlGlyphs.SVGIconItems(), &imlHeader.SVGIconItems(), &imlStat.SVGIconItems(), &imlDummy.SVGIconItems()});
  SetReadOnlyTabStops(*this, ScreenReaderActive);
  lvTasks.SetImages(imlHeader.Handle());
  lvTasks.SetStateImages(imlDummy.Handle());
  // Shows name ascending, the order that the value 0 stands for.
  lvTasks.SetColumnImage(0, hiAscending);
  // The icons are scaled from 96 dpi to the form's DPI. ScaleImages returns at once when they are
  // equal.
  ScaleImages(96, PixelsPerInch());
}

// The timer is stopped and the view lets go of the image list handles before the dialog goes away.
TSelectSchedTaskDialog::~TSelectSchedTaskDialog() {
  tmUpdate.SetEnabled(false);
  lvTasks.SetImages(nullptr);
  lvTasks.SetStateImages(nullptr);
}

void TSelectSchedTaskDialog::ScaleImages(int OldDPI, int NewDPI) {
  if (OldDPI == NewDPI) return;
  for (TSVGIconImageList* list : {&imlGlyphs, &imlHeader, &imlStat, &imlDummy}) list->DPIChanged(NewDPI);
  SetViewImages();
}

void TSelectSchedTaskDialog::SetViewImages() {
  // Given again, so that the rows and the header follow the new size.
  lvTasks.SetImages(imlHeader.Handle());
  lvTasks.SetStateImages(imlDummy.Handle());
}

// Re-assigning the images makes the rows and header follow the new icon size, and FormResize
// refits the columns.
void TSelectSchedTaskDialog::FormAfterMonitorDpiChanged(int /*OldDPI*/, int /*NewDPI*/) {
  SetViewImages();
  FormResize();
}

// Returns mrNo, without showing anything, when no task matches. ATaskIndex is the folder index of
// the selected row, or -1.
int TSelectSchedTaskDialog::Execute(const std::wstring& ATitle, TWinTaskScheduler* ATaskSchedule,
                                    const std::wstring& AFilter, int& ATaskIndex, int& ATrgIndex) {
  SetCaption(_(L"Select Scheduled Task") + L" (" + ATitle + L")");
  FWinTask = ATaskSchedule;
  FFilter = AFilter;
  FChanged = false;
  // The timer runs only while the dialog shows, however it ends.
  struct TTimerStop {
    TTimer& Timer;
    ~TTimerStop() { Timer.SetEnabled(false); }
  } stop{tmUpdate};
  // true refreshes the folder from the service before listing.
  if (FillTaskList(true) == 0) return mrNo;
  lvTasks.SetItemIndex(0);
  SetActiveControl(&lvTasks);
  int result = ShowModal();
  const TTaskListRow* row = RowOf(lvTasks.ItemIndex());
  ATaskIndex = row ? row->TaskIndex : -1;
  if (result == mrOk) {
    // ATrgIndex is set only on mrOk: -1 when the task has no triggers, otherwise the selected
    // trigger, or 0 when none is selected.
    if (lbTriggers.ItemCount() == 0)
      ATrgIndex = -1;
    else
      ATrgIndex = std::max(lbTriggers.ItemIndex(), 0);
  }
  // A deletion or a missing selection turns any result into mrYes.
  if (!row || FChanged) result = mrYes;
  return result;
}

const TTaskListRow* TSelectSchedTaskDialog::RowOf(int ItemIndex) const {
  if (ItemIndex < 0 || ItemIndex >= lvTasks.ItemCount()) return nullptr;
  // Data holds the folder task index, so the row is found by that index and not by its position.
  const intptr_t task = lvTasks.Item(ItemIndex)->Data;
  for (const TTaskListRow& row : FRows)
    if (row.TaskIndex == task) return &row;
  return nullptr;
}

TWinRegisteredTask* TSelectSchedTaskDialog::SelectedTask() const {
  const TTaskListRow* row = RowOf(lvTasks.ItemIndex());
  TWinTaskFolder* folder = FWinTask ? FWinTask->TaskFolder() : nullptr;
  // The index is checked against the folder's current count, since the folder may have shrunk
  // since the rows were built.
  if (!row || !folder || row->TaskIndex >= folder->TaskCount()) return nullptr;
  return &folder->Tasks(row->TaskIndex);
}

int TSelectSchedTaskDialog::FillTaskList(bool Refresh) {
  // The selected task stays selected, wherever the new order puts it.
  const TTaskListRow* selected = Refresh ? nullptr : RowOf(lvTasks.ItemIndex());
  // With Refresh, selectedTask is -1 and matches no item, and the clamp of -1 selects the first
  // item.
  const int selectedTask = selected ? selected->TaskIndex : -1;
  const int selectedIndex = Refresh ? -1 : lvTasks.ItemIndex();
  lvTasks.BeginUpdate();
  // EndUpdate runs on every return, including the early one when there is no folder.
  struct TUpdateEnd {
    TListView& List;
    ~TUpdateEnd() { List.EndUpdate(); }
  } end{lvTasks};
  lvTasks.Clear();
  FRows.clear();
  TWinTaskFolder* folder = FWinTask ? FWinTask->TaskFolder() : nullptr;
  if (!folder) return 0;
  // A failed refresh is reported, but the list is still built from what the folder holds.
  if (Refresh && folder->Refresh() != S_OK) TaskSchedPrompts().ShowError(folder->ErrorMessage());
  // LastStatus is renewed too, so the timer compares against this rebuild.
  FRows = ListSchedTasks(*folder, FFilter, LastStatus);
  for (const TTaskListRow& row : FRows)
    lvTasks.AddItem(row.Name, {row.Status, row.LastRun, row.NextRun}, row.TaskIndex);
  // Sorting comes before restoring the selection, since the saved position and the search both
  // refer to the sorted order.
  SortList();
  if (!FRows.empty()) {
    // If the selected task is gone, the same position is kept, clamped: item 5 with three rows
    // left selects item 2.
    int index = std::clamp(selectedIndex, 0, lvTasks.ItemCount() - 1);
    for (int i = 0; i < lvTasks.ItemCount(); ++i)
      if (lvTasks.Item(i)->Data == selectedTask) index = i;
    lvTasks.SetItemIndex(index);
  }
  return static_cast<int>(FRows.size());
}

void TSelectSchedTaskDialog::SortList() {
  const int order = static_cast<int>(lvTasks.Tag);
  // The comparator finds rows through each item's Data, so it works whatever order the view holds.
  lvTasks.SortItems([this, order](TListItem* A, TListItem* B) {
    return CompareTaskRows(*RowOf(A->Index()), *RowOf(B->Index()), order);
  });
}

void TSelectSchedTaskDialog::ShowTaskDetails(int ItemIndex) {
  const TTaskListRow* row = RowOf(ItemIndex);
  TWinTaskFolder* folder = FWinTask ? FWinTask->TaskFolder() : nullptr;
  if (!row || !folder || row->TaskIndex >= folder->TaskCount()) return;
  TWinRegisteredTask& task = folder->Tasks(row->TaskIndex);
  TWinTask& definition = task.Definition();
  gbDetails.SetCaption(_(L"Properties of task: ") + task.TaskName());
  ShowField(edUserAccount, definition.UserId());
  ShowField(edComment, definition.Description());
  ShowField(edStatus, definition.DateAsString());
  ShowField(edCreator, definition.Author());
  // The three action fields are set only when the definition has a selected action.
  if (definition.SelectedAction() >= 0) {
    TWinTaskAction& action = definition.Actions(definition.SelectedAction());
    ShowField(edApplication, action.ExecPath());
    ShowField(edParameters, action.Arguments());
    ShowField(edWorkDir, action.WorkingDirectory());
  }
  const TWinTaskStatus status = task.Status();
  ShowEnabledState(status);
  UpdateRunButton(status);
  std::vector<std::wstring> lines;
  for (int i = 0; i < definition.TriggerCount(); ++i)
    lines.push_back(std::to_wstring(i + 1) + L": " + definition.Triggers(i).TriggerString());
  lbTriggers.SetItems(lines);
  // Scrolled sideways when the widest line does not fit.
  TCanvas canvas(GetDC(lbTriggers.Handle()));
  canvas.Font.AssignHandle(lbTriggers.FontHandle());
  int widest = 0;
  for (const std::wstring& line : lines) widest = std::max(widest, MaxLineWidth(line, canvas));
  ReleaseDC(lbTriggers.Handle(), canvas.Handle());
  // Six scaled pixels are added as room. A scroll width of 0 turns sideways scrolling off when the
  // lines fit.
  const int width = widest + ScaleToForm(6, *this);
  lbTriggers.SetScrollWidth(width > lbTriggers.Width() ? width : 0);
}

void TSelectSchedTaskDialog::ShowField(TLabeledEdit& Edit, const std::wstring& Text) {
  RECT client{};
  GetClientRect(Edit.Handle(), &client);
  const DWORD margins = static_cast<DWORD>(SendMessageW(Edit.Handle(), EM_GETMARGINS, 0, 0));
  // EM_GETMARGINS gives the left margin in the low word and the right margin in the high word. The
  // room is the client width less both margins and 2 scaled pixels.
  const int room = client.right - LOWORD(margins) - HIWORD(margins) - ScaleToForm(2, *this);
  TCanvas canvas(GetDC(Edit.Handle()));
  canvas.Font.AssignHandle(Edit.FontHandle());
  const std::wstring shown = Text.empty() ? Text : MinimizeName(Text, canvas, room);
  ReleaseDC(Edit.Handle(), canvas.Handle());
  Edit.SetText(shown);
  // The full text becomes the hint only when MinimizeName shortened it.
  Edit.SetHint(shown.size() < Text.size() ? Text : std::wstring());
  Edit.SetShowHint(shown.size() < Text.size());
}

void TSelectSchedTaskDialog::ShowEnabledState(TWinTaskStatus Status) {
  // The switch can be used only for a ready or disabled task. Every other status shows it on but
  // locked.
  tsStatus.SetEnabled(Status == tsReady || Status == tsDisabled);
  tsStatus.SetState(Status == tsDisabled ? tssOff : tssOn);
  UpdateSwitchColor();
}

void TSelectSchedTaskDialog::UpdateSwitchColor() { tsStatus.SetThumbColor(TColor(tsStatus.IsOn() ? 0x8000 : 0xFF)); }

void TSelectSchedTaskDialog::UpdateRunButton(TWinTaskStatus Status) {
  // For a disabled task the button is only disabled, and its image and hint keep their last
  // values.
  btbRun.SetEnabled(Status != tsDisabled);
  if (Status == tsDisabled) return;
  const bool running = Status == tsRunning;
  btbRun.SetImageIndex(running ? giStop : giRun);
  btbRun.SetHint(running ? _(L"Stop task") : _(L"Run task"));
}

void TSelectSchedTaskDialog::lvTasksColumnClick(int Column) {
  const int order = NextSortOrder(static_cast<int>(lvTasks.Tag), Column);
  // Every column's image is cleared, and only the clicked column shows the direction. Tag keeps
  // the order for SortList.
  for (int i = 0; i < lvTasks.ColumnCount(); ++i) lvTasks.SetColumnImage(i, -1);
  lvTasks.SetColumnImage(Column, (order & kSortDescending) ? hiDescending : hiAscending);
  lvTasks.Tag = order;
  SortList();
}

void TSelectSchedTaskDialog::lvTasksDrawItem(int Index, const RECT& Rect, TOwnerDrawState State) {
  const TTaskListRow* row = RowOf(Index);
  TCanvas& canvas = lvTasks.Canvas();
  // The background is filled even when the index has no row.
  canvas.Brush.SetColor((State & odSelected) ? StyleColor(scButtonPressed, kSelectedRow)
                                             : StyleColor(scListView, clWindow));
  canvas.FillRect(Rect);
  if (!row) return;
  canvas.Font.SetColor(StyleFontColor(sfListItemTextNormal, clWindowText));
  canvas.Brush.SetStyle(bsClear);
  const int x0 = Rect.left + ScaleToForm(6, *this), y0 = Rect.top + ScaleToForm(1, *this);
  const int nameWidth = lvTasks.ColumnWidth(0);
  // The ball sits 23 scaled pixels before the name column's right edge, counted from x0. The name
  // is clipped to end 2 pixels before it.
  const int ball = x0 + nameWidth - ScaleToForm(23, *this);
  RECT text{x0, y0, ball - ScaleToForm(2, *this), Rect.bottom};
  canvas.TextRect(text, row->Name, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  // A last result other than 0 shows the failed ball.
  imlStat.Draw(canvas.Handle(), ball, y0, row->LastResult != 0 ? siFailed : siGood);
  const std::wstring texts[] = {row->Status, row->LastRun, row->NextRun};
  // The other columns start at x0 plus the name width, so they keep the 6-pixel inset, and each is
  // clipped 8 scaled pixels short of its right edge.
  int left = x0 + nameWidth;
  for (int i = 0; i < 3; ++i) {
    const int width = lvTasks.ColumnWidth(i + 1);
    text = {left, y0, left + width - ScaleToForm(8, *this), Rect.bottom};
    canvas.TextRect(text, texts[i], DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    left += width;
  }
  canvas.Brush.SetStyle(bsSolid);
}

void TSelectSchedTaskDialog::lvTasksMouseMove(int X, int Y, int Index) {
  const TTaskListRow* row = RowOf(Index);
  if (row && row->LastResult != 0) {
    // Over the red ball, as the row draws it.
    const RECT rect = lvTasks.ItemRect(Index);
    // The same position the drawing code gives the ball. Moving one without the other puts the
    // hint off the ball.
    const int ball = rect.left + ScaleToForm(6, *this) + lvTasks.ColumnWidth(0) - ScaleToForm(23, *this);
    if (X >= ball && X < ball + imlStat.Width()) {
      // The description is renewed on every move, but the balloon is placed only once, at the name
      // column's right edge and the mouse's height, in screen coordinates.
      bhSchedule.SetDescription(WrapLines(SystemErrorMessage(static_cast<uint32_t>(row->LastResult)), kHintLineLength));
      if (!bhSchedule.ShowingHint()) {
        POINT point{rect.left + lvTasks.ColumnWidth(0), Y};
        ClientToScreen(lvTasks.Handle(), &point);
        bhSchedule.ShowHint(point);
      }
      return;
    }
  }
  // Anywhere else, and for rows without an error, the balloon is hidden.
  bhSchedule.HideHint();
}

void TSelectSchedTaskDialog::tmUpdateTimer() {
  TWinTaskFolder* folder = FWinTask ? FWinTask->TaskFolder() : nullptr;
  // Only a change of some task's status rebuilds the list, and the rebuild keeps the selection.
  if (folder && TaskStatusChanged(*folder, LastStatus)) FillTaskList(false);
}

void TSelectSchedTaskDialog::tsStatusClick() {
  TWinRegisteredTask* task = SelectedTask();
  if (!task) return;
  try {
    // If the service refuses, the switch is set back from the status the service reports and the
    // exception is passed on.
    task->SetEnabled(tsStatus.IsOn());
  } catch (...) {
    // The switch shows what the service kept.
    ShowEnabledState(task->Status());
    throw;
  }
  UpdateSwitchColor();
  // On success the list is rebuilt and the run button is set from the task found after the
  // rebuild.
  FillTaskList(false);
  if (TWinRegisteredTask* selected = SelectedTask()) UpdateRunButton(selected->Status());
}

void TSelectSchedTaskDialog::btbRunClick() {
  TWinRegisteredTask* task = SelectedTask();
  if (!task) return;
  // Only ready and running tasks act. Any other status just refreshes the list.
  switch (task->Status()) {
    case tsReady:
      if (TaskSchedPrompts().Confirm(_(L"Run selected task?"))) {
        // The list may have been rebuilt while the question was open.
        if (TWinRegisteredTask* selected = SelectedTask()) {
          try {
            selected->Run();
          } catch (const Exception&) {
            // A failed start is reported and not passed on.
            TaskSchedPrompts().ShowError(_(L"Could not start task: ") + selected->TaskName());
          }
        }
      }
      break;
    case tsRunning:
      if (TaskSchedPrompts().Confirm(_(L"Stop selected task?"))) {
        if (TWinRegisteredTask* selected = SelectedTask()) {
          try {
            selected->Stop();
          } catch (const Exception&) {
            // A task that ended meanwhile cannot be stopped: nothing to tell.
          }
        }
      }
      break;
    default: break;
  }
  // The list and the button are refreshed whatever happened. ProcessMessages lets the view repaint
  // at once.
  FillTaskList(false);
  if (TWinRegisteredTask* selected = SelectedTask()) UpdateRunButton(selected->Status());
  Application.ProcessMessages();
}

void TSelectSchedTaskDialog::btnDeleteClick() {
  // The task is fetched again after the question, since the timer may have rebuilt the list while
  // it was open.
  if (!SelectedTask() || !TaskSchedPrompts().Confirm(_(L"Delete selected task?"))) return;
  TWinRegisteredTask* task = SelectedTask();
  TWinTaskFolder* folder = FWinTask->TaskFolder();
  if (!task || !folder) return;
  // Deleted by name. On failure the folder's message is shown and the list stays as it is.
  if (!folder->DeleteTask(task->TaskName())) {
    TaskSchedPrompts().ShowError(folder->ErrorMessage());
    return;
  }
  // Makes Execute return mrYes.
  FChanged = true;
  if (FillTaskList(true) > 0) {
    lvTasks.SetItemIndex(0);
    ShowTaskDetails(0);
  } else {
    // Deleting the last listed task closes the dialog with mrYes.
    SetModalResult(mrYes);
  }
}

void TSelectSchedTaskDialog::FormShow() {
  FormResize();
  if (lvTasks.ItemIndex() >= 0) ShowTaskDetails(lvTasks.ItemIndex());
  // The timer starts only once the dialog shows. Execute and FormClose stop it again.
  tmUpdate.SetEnabled(true);
}

void TSelectSchedTaskDialog::FormClose() {
  tmUpdate.SetEnabled(false);
  bhSchedule.HideHint();
}

void TSelectSchedTaskDialog::FormCloseQuery(bool& CanClose) {
  // OK with nothing selected asks whether to correct this. Answering yes keeps the dialog open.
  if (ModalResult() == mrOk && lvTasks.ItemIndex() < 0)
    CanClose = !TaskSchedPrompts().Confirm(_(L"No task selected - rectify?"));
}

void TSelectSchedTaskDialog::FormResize() {
  TCanvas canvas(GetDC(lvTasks.Handle()));
  canvas.Font.AssignHandle(lvTasks.FontHandle());
  // The widest date and time the list can show: two-digit day, month and
  // hour, morning and evening.
  SYSTEMTIME sample;
  GetLocalTime(&sample);
  sample.wMonth = 12;
  sample.wDay = 28;
  sample.wMinute = 58;
  int time = 0;
  for (const WORD hour : {10, 22}) {
    sample.wHour = hour;
    // The wider of the two hours is used, so the column fits either formatting.
    time = std::max(time, canvas.TextWidth(FormatBackupTime(EncodeSystemTime(sample))));
  }
  // The status column holds the longest status text of the language.
  int status = ScaleToForm(81, *this);
  for (TWinTaskStatus value : {tsUnknown, tsReady, tsQueued, tsRunning, tsDisabled})
    status = std::max(status, canvas.TextWidth(StatusName(value)) + ScaleToForm(14, *this));
  // A time column holds a date and time, or its header where that is wider.
  int times[2] = {};
  for (int i = 0; i < 2; ++i)
    times[i] = std::max(time, canvas.TextWidth(lvTasks.ColumnCaption(i + 2))) + ScaleToForm(15, *this);
  ReleaseDC(lvTasks.Handle(), canvas.Handle());
  lvTasks.SetColumnWidth(1, status);
  lvTasks.SetColumnWidth(2, times[0]);
  lvTasks.SetColumnWidth(3, times[1]);
  // The name column takes what is left, at least 100 scaled pixels. Example: client width 650,
  // status 81 and both times 120 give 650-120-120-81-21 = 308.
  lvTasks.SetColumnWidth(0, std::max(lvTasks.ClientWidth() - times[0] - times[1] - status - ScaleToForm(21, *this),
                                     ScaleToForm(100, *this)));
  lvTasks.Invalidate();
  // The detail fields are refitted to their new widths.
  if (lvTasks.ItemIndex() >= 0) ShowTaskDetails(lvTasks.ItemIndex());
}

void TSelectSchedTaskDialog::FormKeyDown(WORD& Key, TShiftState /*Shift*/) {
  if (Key == VK_F1) {
    // Setting Key to 0 stops F1 from going on to the focused control.
    Key = 0;
    ShowHelpTopic(L"cv-sched.html#tasks");
  }
}

int ShowSelectSchedTaskDialog(const std::wstring& ATitle, TWinTaskScheduler* ATaskSchedule, const std::wstring& AFilter,
                              int& ATaskIndex, int& ATrgIndex) {
  // An existing dialog is reused. Otherwise made owns a new one, which is destroyed when this
  // function returns.
  std::unique_ptr<TSelectSchedTaskDialog> made;
  if (!SelectSchedTaskDialog) {
    made = std::make_unique<TSelectSchedTaskDialog>();
    SelectSchedTaskDialog = made.get();
  }
  struct TRelease {
    std::unique_ptr<TSelectSchedTaskDialog>& Made;
    // release is declared after made and is destroyed first, so the pointer is cleared before made
    // deletes the dialog. It is cleared even when the dialog was not made here.
    ~TRelease() { SelectSchedTaskDialog = nullptr; }
  } release{made};
  return SelectSchedTaskDialog->Execute(ATitle, ATaskSchedule, AFilter, ATaskIndex, ATrgIndex);
}
