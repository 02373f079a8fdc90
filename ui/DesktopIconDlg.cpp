/*
 * Converts between the switch text of a desktop shortcut (status prompt, parallel, hide, noaction,
 * an after-backup action, error actions and any other switches) and a TDesktopOptions record. It
 * also drives the modal dialog that edits these options together with a shortcut name and
 * description. ReadDesktopOptions splits the text into quoted fields and lets each one set an
 * option; unknown switches and unmatched action values are kept verbatim, and BuildDesktopOptions
 * writes them back. Execute resets the controls to their defaults, reads the given options into
 * them and shows the dialog; on OK it rebuilds the option text from OptionsShown. The
 * ShowDesktopIconDialog variants differ only in whether they pass the run-as flag and the list of
 * automatic tasks, filling in the rest.
 */
#include "ui/DesktopIconDlg.h"

#include <algorithm>
#include <iterator>

#include "foundation/BuConsts.h"
#include "foundation/CvUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/ErrorActionDlg.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

TDesktopIconDialog* DesktopIconDialog = nullptr;

namespace {

// The indexes of the icons added in FormCreate, in the same order.
enum TGlyph { giOk, giCancel, giGear };

// The prompt values indexed by TStatusMode; the assert ties the table's length to the enum's last
// value.
constexpr const wchar_t* kStatusValues[] = {L"quiet", L"delay", L"wait", L"error", L"silent"};
static_assert(std::size(kStatusValues) == smSilent + 1);

struct TActionSwitch {
  const wchar_t* Name;
  const wchar_t* Value;
};
// By TAfterAction.
constexpr TActionSwitch kActions[] = {
    {nullptr, nullptr},   {L"suspend", L"standby"}, {L"suspend", L"hibernate"}, {L"end", L"logoff"},
    {L"end", L"restart"}, {L"end", L"shutdown"},    {L"end", L"lockdown"},      {L"end", L"hybrid"},
};
// One entry per action up to aaHybridDown; aaNone has no switch.
static_assert(std::size(kActions) == aaHybridDown + 1);

bool SameText(std::wstring_view A, std::wstring_view B) {
  // A case-insensitive ordinal comparison of the whole views, used for switches that take no
  // value.
  return CompareStringOrdinal(A.data(), static_cast<int>(A.size()), B.data(), static_cast<int>(B.size()), TRUE) ==
         CSTR_EQUAL;
}

// The value of an action switch, tested in the order of the buttons' table.
bool MatchAction(const std::wstring& Value, std::initializer_list<TAfterAction> Actions, TAfterAction& Action) {
  // The first match in the given order wins, and Action is written only on a match.
  for (TAfterAction candidate : Actions)
    if (MatchOption(Value, kActions[candidate].Value)) {
      Action = candidate;
      return true;
    }
  return false;
}

// A switch kept as read: one that holds a blank is quoted again, as it was
// on the line, so it reads back as one switch.
std::wstring KeptSwitch(const std::wstring& Text) { return L" " + QuoteIfNeeded(L"/" + Text, L" "); }

void ReadDesktopOption(const std::wstring& Field, TDesktopOptions& Options) {
  // Only fields that start with "/" or "-" count; anything else, an empty field included, is
  // dropped.
  if (Field.empty() || (Field[0] != L'/' && Field[0] != L'-')) return;
  const std::wstring text = Field.substr(1);
  // s is the copy that the matching calls may change; text stays whole so that an unmatched switch
  // can be kept as written.
  std::wstring s = text;
  if (MatchOptionValue(s, L"end")) {
    if (MatchAction(s, {aaLogoff, aaRestart, aaShutdown, aaLockDown, aaHybridDown}, Options.Action)) {
      Options.KeptAction.clear();
    } else {
      // An end value that names no known action is kept verbatim and the action is reset to none,
      // so BuildDesktopOptions writes the kept switch back in place of an action switch.
      Options.KeptAction = KeptSwitch(text);
      Options.Action = aaNone;
    }
  } else if (MatchOptionValue(s, L"suspend")) {
    if (MatchAction(s, {aaStandby, aaHibernate}, Options.Action)) {
      Options.KeptAction.clear();
    } else {
      Options.KeptAction = KeptSwitch(text);
      Options.Action = aaNone;
    }
  } else if (MatchOptionValue(s, L"prompt")) {
    // The prompt values are tried in this order, which differs from kStatusValues; an unknown
    // value leaves Status unchanged.
    constexpr std::pair<const wchar_t*, TStatusMode> order[] = {
        {L"quiet", smQuiet}, {L"wait", smWait}, {L"error", smError}, {L"delay", smDelay}, {L"silent", smSilent}};
    for (const auto& [value, mode] : order)
      if (MatchOption(s, value)) {
        Options.Status = mode;
        break;
      }
  } else if (MatchOption(s, L"hide")) {
    Options.NoSplash = true;
  } else if (SameText(text, L"parallel")) {
    // The dialog's own switches set its boxes, so none is written twice.
    Options.Parallel = true;
  } else if (SameText(text, L"noaction")) {
    Options.ActionChangeable = false;
  } else if (std::wstring value = text;
             MatchOptionValue(value, L"erractions") && SameText(text.substr(0, 10), L"erractions")) {
    bool error = false;
    const int64_t mask = ReadNextInt(value, L' ', 0, error);
    // An unreadable, negative or too large mask becomes 0, which BuildDesktopOptions leaves out.
    Options.ErrActions = error || mask < 0 || mask > INT32_MAX ? 0 : static_cast<int>(mask);
  } else {
    // Unrecognised switches collect in Others, each with a leading blank, in their order on the
    // line.
    Options.Others += KeptSwitch(text);
  }
}

}  // namespace

std::wstring BuildDesktopOptions(const TDesktopOptions& Options) {
  // The prompt always comes first; an out-of-range Status is clamped into the table.
  std::wstring text = FormatSwitchValue(L"prompt", kStatusValues[std::clamp<int>(Options.Status, smQuiet, smSilent)]);
  if (Options.Parallel) text += FormatSwitch(L"parallel");
  if (Options.NoSplash) text += FormatSwitch(L"hide");
  // noaction is written only without parallel, because parallel hides the box it comes from.
  if (!Options.ActionChangeable && !Options.Parallel) text += FormatSwitch(L"noaction");
  if (Options.Action != aaNone) {
    const TActionSwitch& action = kActions[std::clamp<int>(Options.Action, aaNone, aaHybridDown)];
    text += FormatSwitchValue(action.Name, action.Value);
  } else {
    // With no action, a kept unmatched action switch is written back in its place.
    text += Options.KeptAction;
  }
  if (Options.ErrActions > 0) text += FormatSwitchInt(L"erractions", Options.ErrActions);
  // The other switches follow last, each already with its leading blank.
  return text + Options.Others;
}

// Each pass takes the next blank-separated, possibly quoted field from Text; an empty Text reads
// nothing and leaves Options as they were.
void ReadDesktopOptions(std::wstring Text, TDesktopOptions& Options) {
  while (!Text.empty()) ReadDesktopOption(ReadNextQuotedStr(Text, L' ', L'"'), Options);
}

// --- TDesktopIconDialog ---------------------------------------------------------------

TDesktopIconDialog::TDesktopIconDialog()
    : TForm({.ClientWidth = 576,
             .ClientHeight = 380,
             .BorderStyle = bsDialog,
             .BorderIcons = biSystemMenu,
             .Position = poOwnerFormCenter,
             .KeyPreview = true}),
      edShortcut(this, {.Name = L"edShortcut", .Left = 8, .Top = 26, .Width = 270, .Height = 23},
                 N_(L"Name of desktop shortcut:")),
      edDescription(this, {.Name = L"edDescription", .Left = 8, .Top = 74, .Width = 560, .Height = 23},
                    N_(L"Description:")),
      edTasks(this, {.Name = L"edTasks", .Left = 8, .Top = 122, .Width = 516, .Height = 23},
              N_(L"Tasks to be executed:")),
      btAutoTask(this, {.Name = L"btAutoTask", .Left = 532, .Top = 115, .Width = 36, .Height = 36}),
      cbAutoTask(this, {.Name = L"cbAutoTask", .Left = 323, .Top = 148, .Width = 201, .Height = 23}, csDropDownList),
      gbAction(this, {.Name = L"gbAction",
                      .Left = 8,
                      .Top = 156,
                      .Width = 290,
                      .Height = 128,
                      .Caption = N_(L"Action after backup")}),
      rbNone(&gbAction, {.Name = L"rbNone", .Left = 12, .Top = 20, .Width = 102, .Height = 19, .Caption = N_(L"None")}),
      rbStandby(&gbAction,
                {.Name = L"rbStandby", .Left = 12, .Top = 42, .Width = 102, .Height = 19, .Caption = N_(L"Standby")}),
      rbHibernate(
          &gbAction,
          {.Name = L"rbHibernate", .Left = 12, .Top = 64, .Width = 102, .Height = 19, .Caption = N_(L"Hibernate")}),
      rbLogoff(&gbAction,
               {.Name = L"rbLogoff", .Left = 12, .Top = 86, .Width = 102, .Height = 19, .Caption = N_(L"Logoff")}),
      rbRestart(&gbAction,
                {.Name = L"rbRestart", .Left = 116, .Top = 20, .Width = 170, .Height = 19, .Caption = N_(L"Restart")}),
      rbShutdown(
          &gbAction,
          {.Name = L"rbShutdown", .Left = 116, .Top = 42, .Width = 170, .Height = 19, .Caption = N_(L"Shutdown")}),
      rbLockDown(&gbAction, {.Name = L"rbLockDown",
                             .Left = 116,
                             .Top = 64,
                             .Width = 170,
                             .Height = 19,
                             .Caption = N_(L"Lock and shutdown")}),
      rbHybridDown(&gbAction, {.Name = L"rbHybridDown",
                               .Left = 116,
                               .Top = 86,
                               .Width = 170,
                               .Height = 19,
                               .Caption = N_(L"Hybrid shutdown")}),
      cbAction(&gbAction, {.Name = L"cbAction",
                           .Left = 12,
                           .Top = 106,
                           .Width = 270,
                           .Height = 17,
                           .Caption = N_(L"Action changeable by user")}),
      bbErrorAction(this, {.Name = L"bbErrorAction",
                           .Left = 8,
                           .Top = 290,
                           .Width = 290,
                           .Height = 30,
                           .Caption = N_(L"Action handling on errors")}),
      rgStatus(
          this,
          {.Name = L"rgStatus", .Left = 306, .Top = 178, .Width = 262, .Height = 106, .Caption = N_(L"Status window")}),
      cbSplash(this, {.Name = L"cbSplash",
                      .Left = 306,
                      .Top = 292,
                      .Width = 262,
                      .Height = 17,
                      .Caption = N_(L"No splash screen")}),
      cbParallel(this, {.Name = L"cbParallel",
                        .Left = 306,
                        .Top = 312,
                        .Width = 262,
                        .Height = 17,
                        .Caption = N_(L"Parallel processing of tasks")}),
      cbRunAs(this, {.Name = L"cbRunAs",
                     .Left = 8,
                     .Top = 330,
                     .Width = 290,
                     .Height = 17,
                     .Caption = N_(L"Run as administrator")}),
      OKBtn(this, {.Name = L"OKBtn", .Left = 356, .Top = 338, .Width = 100, .Height = 36, .Caption = N_(L"OK")}),
      CancelBtn(this,
                {.Name = L"CancelBtn", .Left = 468, .Top = 338, .Width = 100, .Height = 36, .Caption = N_(L"Cancel")}) {
  // The tasks come from Execute or from the chosen automatic task, never from typing.
  edTasks.SetReadOnly(true);
  edTasks.SetShowHint(true);
  btAutoTask.SetHint(N_(L"Select automatic task"));
  btAutoTask.SetShowHint(true);
  // The list the button opens tells the same.
  cbAutoTask.SetHint(N_(L"Select automatic task"));
  rgStatus.SetItems({N_(L"Not visible"), N_(L"Close automatically"), N_(L"Always wait for prompt"),
                     N_(L"Wait for prompt only on errors"), N_(L"Show only on errors")});
  // The radio items follow TStatusMode's order, so the item index is the mode.
  rgStatus.SetItemIndex(smDelay);
  rbNone.SetChecked(true);
  bbErrorAction.SetWordWrap(true);
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, giOk}, {&CancelBtn, giCancel}, {&btAutoTask, giGear}});
  btAutoTask.SetCaption(L"");
  SetOkCancel(OKBtn, CancelBtn);
  SetActiveControl(&edShortcut);

  // Each action button passes itself, so its caption can name the action in the error-action hint.
  for (TRadioButton* button :
       {&rbStandby, &rbHibernate, &rbLogoff, &rbRestart, &rbShutdown, &rbLockDown, &rbHybridDown})
    button->OnClick = [this, button](TControl*) { rbActionClick(*button); };
  bbErrorAction.OnClick = [this](TControl*) { bbErrorActionClick(); };
  btAutoTask.OnClick = [this](TControl*) { btAutoTaskClick(); };
  cbAutoTask.OnSelect = [this](TControl*) { cbAutoTaskCloseUp(); };
  cbParallel.OnClick = [this](TControl*) { cbParallelClick(); };
  // KeyPreview sends keys to the form first, so F1 opens help from any control.
  OnKeyDown = [this](TControl*, WORD& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  FormCreate();
}

void TDesktopIconDialog::FormCreate() {
  TranslateComponent(*this);
  AddIcons(imlGlyphs, {L"ok", L"cancel", L"gear-blue"});
  LoadDefaultIcons({&imlGlyphs.SVGIconItems()});
  SetReadOnlyTabStops(*this, ScreenReaderActive);
  imlGlyphs.DPIChanged(PixelsPerInch());
}

void TDesktopIconDialog::FormHelp() { ShowHelpTopic(L"cv-dlink.html"); }

void TDesktopIconDialog::FormKeyDown(WORD& Key, TShiftState /*Shift*/) {
  if (Key == VK_F1) {
    // Clearing Key keeps F1 from reaching the focused control.
    Key = 0;
    FormHelp();
  }
}

TRadioButton* TDesktopIconDialog::ActionButton(TAfterAction Action) {
  TRadioButton* buttons[] = {&rbNone,    &rbStandby,  &rbHibernate, &rbLogoff,
                             &rbRestart, &rbShutdown, &rbLockDown,  &rbHybridDown};
  // The buttons are in TAfterAction order; the clamp keeps an out-of-range action on a valid
  // button.
  return buttons[std::clamp<int>(Action, aaNone, aaHybridDown)];
}

TDesktopOptions TDesktopIconDialog::OptionsShown() const {
  TDesktopOptions options;
  // An unselected radio group (-1) clamps to the first mode.
  options.Status = static_cast<TStatusMode>(std::clamp(rgStatus.ItemIndex(), 0, static_cast<int>(smSilent)));
  options.Parallel = cbParallel.Checked();
  options.NoSplash = cbSplash.Checked();
  options.ActionChangeable = cbAction.Checked();
  const TRadioButton* buttons[] = {&rbNone,    &rbStandby,  &rbHibernate, &rbLogoff,
                                   &rbRestart, &rbShutdown, &rbLockDown,  &rbHybridDown};
  for (int i = 0; i <= aaHybridDown; ++i)
    if (buttons[i]->Checked()) options.Action = static_cast<TAfterAction>(i);
  options.ErrActions = ActErr;
  options.KeptAction = FKeptAction;
  options.Others = FOpt;
  return options;
}

void TDesktopIconDialog::ReadOptions(const std::wstring& Options) {
  // Starting from what the controls show lets options missing from the text keep their current
  // values; Others is cleared so that the kept switches are not doubled.
  TDesktopOptions options = OptionsShown();
  options.Others.clear();
  ReadDesktopOptions(Options, options);
  rgStatus.SetItemIndex(options.Status);
  cbSplash.SetChecked(options.NoSplash);
  cbParallel.SetChecked(options.Parallel);
  cbAction.SetChecked(options.ActionChangeable);
  ActErr = options.ErrActions;
  FKeptAction = options.KeptAction;
  FOpt = options.Others;
  // An action of none checks no button, leaving whichever one is already checked.
  if (options.Action != aaNone) ActionButton(options.Action)->SetChecked(true);
}

void TDesktopIconDialog::ShowTasks(bool HasAutoTasks) {
  int count = 0;
  // The hint lists the tasks one per line, and count receives how many there are.
  edTasks.SetHint(SplitToLines(FTask, L' ', L'"', count));
  edTasks.SetShowHint(count > 1);
  // Several tasks are summed up as a count of selected tasks; a single task is shown as it is.
  edTasks.SetText(count > 1 ? SafeFormat(_(L"%u selected tasks"), {count}) : FTask);
  // The automatic-task button is offered only for at most one task, and the parallel box only for
  // several.
  btAutoTask.SetVisible(count <= 1 && HasAutoTasks);
  cbParallel.SetVisible(count > 1);
  // The edit ends 5 pixels at 96 DPI left of a visible button, or else runs to the button's right
  // edge.
  const int right = btAutoTask.Visible() ? btAutoTask.Left() - ScaleFrom96(5, PixelsPerInch())
                                         : btAutoTask.Left() + btAutoTask.Width();
  edTasks.SetWidth(right - edTasks.Left());
}

bool TDesktopIconDialog::Execute(const std::wstring& ACaption, const std::wstring& ATasks,
                                 const std::wstring& AAutoTasks, std::wstring& Shortcut, std::wstring& Description,
                                 std::wstring& Options, int& RunAsStat, int& AutoTask) {
  SetCaption(ACaption);
  edShortcut.SetText(Shortcut);
  edDescription.SetText(Description);
  FTask = ATasks;
  FDesc = Description;
  ShowTasks(!AAutoTasks.empty());
  // The entries are a header, entry 0 for all "By request" backups, the given tasks and "None"
  // last; cbAutoTaskCloseUp treats the first and the last as no choice.
  std::vector<std::wstring> entries{_(L"Automatic backups") + L":", L"0: " + _(L"All \"By request\"")};
  for (const std::wstring& entry : SplitDelimitedText(AAutoTasks, L',', L'"')) entries.push_back(entry);
  entries.push_back(_(L"None"));
  cbAutoTask.SetItems(entries);
  cbAutoTask.SetDropDownCount(static_cast<int>(entries.size()));
  {
    TFont font;
    font.AssignHandle(FontHandle());
    // The width fits the widest entry plus 10 pixels at 96 DPI, capped at 201, and the list is
    // right-aligned with the tasks edit.
    const int width = std::min(MaxStringsWidthOfFont(entries, font) + ScaleFrom96(10, PixelsPerInch()),
                               ScaleFrom96(201, PixelsPerInch()));
    cbAutoTask.SetBounds(edTasks.Left() + edTasks.Width() - width, cbAutoTask.Top(), width, cbAutoTask.Height());
  }
  cbAutoTask.SetVisible(btAutoTask.Visible());
  // Resets the state a previous Execute may have left, before the options are read over the
  // defaults.
  AutoTaskNr = -1;
  ActErr = 0;
  FAct.clear();
  FKeptAction.clear();
  FOpt.clear();
  rgStatus.SetItemIndex(smDelay);
  rbNone.SetChecked(true);
  cbSplash.SetChecked(true);
  cbAction.SetChecked(true);
  cbAction.Show();
  cbParallel.SetChecked(false);
  cbRunAs.SetVisible(RunAsStat >= 0);
  cbRunAs.SetChecked(false);
  bbErrorAction.SetEnabled(false);
  ReadOptions(Options);
  // Matches the action box's visibility to the parallel state just read.
  cbParallelClick();
  // Replays the click for the checked action, so the error-action button and its hint match it.
  if (!rbNone.Checked())
    for (TRadioButton* button :
         {&rbStandby, &rbHibernate, &rbLogoff, &rbRestart, &rbShutdown, &rbLockDown, &rbHybridDown})
      if (button->Checked()) rbActionClick(*button);
  if (ShowModal() != mrOk) return false;
  Shortcut = edShortcut.Text();
  Description = edDescription.Text();
  // -1 unless an automatic task was chosen in the list.
  AutoTask = AutoTaskNr;
  Options = BuildDesktopOptions(OptionsShown());
  // A RunAsStat below 0 means the run-as box was hidden, and the value stays as passed.
  if (RunAsStat >= 0) RunAsStat = cbRunAs.Checked() ? 1 : 0;
  return true;
}

void TDesktopIconDialog::rbActionClick(TRadioButton& Button) {
  // The error-action button is enabled for any action other than none.
  bbErrorAction.SetEnabled(!rbNone.Checked());
  FAct = Button.Caption();
  // The hint names the chosen action, for example "Disable Restart on errors".
  bbErrorAction.SetHint(bbErrorAction.Enabled() ? SafeFormat(_(L"Disable %s on errors"), {FAct}) : std::wstring());
  bbErrorAction.SetShowHint(true);
}

void TDesktopIconDialog::bbErrorActionClick() {
  if (rbNone.Checked()) return;
  int mask = ActErr;
  // The dialog edits a copy of the mask, so a cancel leaves ActErr unchanged.
  if (SelectErrorAction(BottomRightPos(bbErrorAction), FAct, mask)) ActErr = mask;
}

void TDesktopIconDialog::btAutoTaskClick() {
  // Opens the list under the button with no entry selected and the keyboard focus on it.
  cbAutoTask.SetItemIndex(-1);
  cbAutoTask.SetFocus();
  cbAutoTask.SetDroppedDown(true);
}

void TDesktopIconDialog::cbAutoTaskCloseUp() {
  const int index = cbAutoTask.ItemIndex();
  // Only real entries count: index 0 is the header and the last entry is "None".
  if (index > 0 && index < cbAutoTask.ItemCount() - 1) {
    std::wstring entry = cbAutoTask.Item(index);
    const size_t colon = entry.find(L':');
    const std::wstring head = colon == std::wstring::npos ? entry : entry.substr(0, colon);
    const std::wstring rest = colon == std::wstring::npos ? std::wstring() : entry.substr(colon + 1);
    std::wstring number = head;
    bool error = false;
    // The number before the colon; an unreadable or out-of-range one falls back to 1.
    const int64_t n = ReadNextInt(number, L' ', 1, error);
    AutoTaskNr = error || n < 0 || n > INT32_MAX ? 1 : static_cast<int>(n);
    // Entry "3: Nightly" gives "Automatic backup 3: Nightly"; entry 0 gives "Automatic backups:"
    // followed by the rest of its text.
    const std::wstring text = AutoTaskNr != 0
                                  ? SafeFormat(_(L"Automatic backup %u: "), {AutoTaskNr}) + std::wstring(Trim(rest))
                                  : _(L"Automatic backups") + L":" + rest;
    edTasks.SetText(text);
    edDescription.SetText(text);
    // An automatic task hides the action box; any other choice restores it along with the original
    // tasks and description.
    cbAction.Hide();
  } else {
    AutoTaskNr = -1;
    edTasks.SetText(FTask);
    edDescription.SetText(FDesc);
    cbAction.Show();
  }
}

// Parallel tasks hide the action-changeable box; BuildDesktopOptions then leaves out noaction.
void TDesktopIconDialog::cbParallelClick() { cbAction.SetVisible(!cbParallel.Checked()); }

bool ShowDesktopIconDialog(const std::wstring& ACaption, const std::wstring& ATasks, const std::wstring& AAutoTasks,
                           std::wstring& Shortcut, std::wstring& Description, std::wstring& Options, int& RunAsStat,
                           int& AutoTask) {
  return WithFreshDialog(DesktopIconDialog, [&](TDesktopIconDialog& Dialog) {
    return Dialog.Execute(ACaption, ATasks, AAutoTasks, Shortcut, Description, Options, RunAsStat, AutoTask);
  });
}

bool ShowDesktopIconDialogDefault(const std::wstring& ACaption, const std::wstring& ATasks, std::wstring& Shortcut,
                                  std::wstring& Description, std::wstring& Options) {
  // -1 hides the run-as box and sets no automatic task; both results are then discarded.
  int runAs = -1, autoTask = -1;
  return ShowDesktopIconDialog(ACaption, ATasks, L"", Shortcut, Description, Options, runAs, autoTask);
}

bool ShowDesktopIconDialogFlag(const std::wstring& ACaption, const std::wstring& ATasks, const std::wstring& AAutoTasks,
                               std::wstring& Shortcut, std::wstring& Description, std::wstring& Options, bool& RunAs,
                               int& AutoTask) {
  // Mapping the flag to 0 or 1 shows the run-as box; RunAs changes only on OK.
  int runAs = RunAs ? 1 : 0;
  if (!ShowDesktopIconDialog(ACaption, ATasks, AAutoTasks, Shortcut, Description, Options, runAs, AutoTask))
    return false;
  RunAs = runAs > 0;
  return true;
}

bool ShowDesktopIconDialogRunAs(const std::wstring& ACaption, const std::wstring& ATasks, std::wstring& Shortcut,
                                std::wstring& Description, std::wstring& Options, bool& RunAs) {
  // No automatic tasks are offered, so the chosen task number is discarded.
  int autoTask = -1;
  return ShowDesktopIconDialogFlag(ACaption, ATasks, L"", Shortcut, Description, Options, RunAs, autoTask);
}
