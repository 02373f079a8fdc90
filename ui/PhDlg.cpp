/*
 * A modal dialog in which the user picks a placeholder text from radio groups on sheets whose tabs
 * are hidden. Each sheet comes from a TSheetDef in Sheets(), indexed in TPhSheet order; the
 * constructor builds one sheet and group per definition, plus a range edit with a spin control on
 * the time sheet. Some entries switch to another sheet through the group click handlers, which
 * call FitSheet to show that sheet and size the form. Execute opens the sheet for the requested
 * type and, on OK, maps the checked entry, less the sheet's Offset, into that sheet's Texts; on
 * the time sheet the alternating count is put into the text.
 */
#include "ui/PhDlg.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "foundation/PlaceHolders.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/WinUtils.h"

// The instance slot that SelectPlaceholder passes to WithFreshDialog.
TPlaceHolderDialog* PlaceHolderDialog = nullptr;

namespace {

// Image indexes of the glyphs, in the order FormCreate adds the "ok" and "cancel" icons.
enum TGlyph { giOk, giCancel };

// Height given to each radio entry when a group is sized.
constexpr int kEntryHeight = 21;

// Captions are marked with N_ for the translation catalogue.
const std::vector<const wchar_t*> kDateCaptions = {
    N_(L"Date (e.g. 2010-12-04)"),
    N_(L"Year and week (e.g. 2009-53)"),
    N_(L"Short day of the week (e.g. Mon,Tue)"),
    N_(L"Long day of the week (e.g. Monday)"),
    N_(L"Number of day of week (Monday = 1)"),
    N_(L"Day of year (001 .. 365)"),
    N_(L"Week of year (01 .. 53)"),
    N_(L"Day of month (01 .. 31)"),
    N_(L"Week of month (1 .. 6)"),
    N_(L"Month of year (01 .. 12)"),
    N_(L"Name of month (e.g. January)"),
    N_(L"Year (e.g. 2010)"),
};
// Entries 3 to 7 are the alternating counts that kFirstCycle and kCycleLimits refer to.
const std::vector<const wchar_t*> kTimeCaptions = {
    N_(L"Time (000000 .. 235959)"), N_(L"Hour (00 .. 23)"),       N_(L"Minute (00 .. 59)"),
    N_(L"Alternating days:"),       N_(L"Alternating weeks:"),    N_(L"Alternating months:"),
    N_(L"Alternating years:"),      N_(L"Alternating versions:"), N_(L"User name"),
    N_(L"Computer name"),           N_(L"Volume name of source"), N_(L"Backup mode"),
};
const std::vector<const wchar_t*> kPathCaptions = {
    N_(L"My Documents"),  N_(L"Application data"), N_(L"User profile"), N_(L"Desktop"),       N_(L"Favorites"),
    N_(L"Program files"), N_(L"Corvane path"),     N_(L"User name"),    N_(L"Computer name"),
};
const std::vector<const wchar_t*> kSystemCaptions = {
    N_(L"User application data"), N_(L"User local application data"),
    N_(L"All users profile"),     N_(L"Public files"),
    N_(L"Program files"),         N_(L"Common program files"),
    N_(L"Program files (x86)"),   N_(L"Common program files (x86)"),
    N_(L"Program data"),
};
const std::vector<const wchar_t*> kMailCaptions = {
    N_(L"Task name"),          N_(L"User name"),          N_(L"Computer name"),    N_(L"Start time of action"),
    N_(L"End time of action"), N_(L"Duration of action"), N_(L"Status of action"),
};
const std::vector<const wchar_t*> kExecCaptions = {
    N_(L"Date and time"),    N_(L"Filename of task"), N_(L"Destination path"), N_(L"Name of zip archive"),
    N_(L"System directory"), N_(L"Backup task path"), N_(L"Corvane path"),     N_(L"User name"),
    N_(L"Password"),         N_(L"Log file"),         N_(L"Backup status"),
};
const std::vector<const wchar_t*> kLogCaptions = {
    N_(L"Date (e.g. 2010-12-04)"),
    N_(L"Time (000000 .. 235959)"),
    N_(L"Year and week (e.g. 2009-53)"),
    N_(L"Year and month (e.g. 2019-07)"),
    N_(L"Year (e.g. 2010)"),
    N_(L"User name"),
    N_(L"Computer name"),
    N_(L"Destination path"),
    N_(L"Drive of destination"),
    N_(L"Volume name of destination"),
};

// A sheet: its names, entries and the table of texts they yield. The first
// Offset entries and the entries past the table yield nothing (they switch).
struct TSheetDef {
  // Component name of the tab sheet.
  const wchar_t* SheetName;
  const wchar_t* Caption;
  // Component name of the radio group.
  const wchar_t* GroupName;
  std::vector<const wchar_t*> Entries;
  // Texts returned for the entries from Offset on, in entry order.
  std::span<const std::wstring_view> Texts;
  // Leading entries that only switch sheets; entry k yields Texts[k - Offset].
  int Offset;
  // Entry checked when the dialog is built.
  int Selected;
};

// Appends B to A and, with a nonzero Count, resizes the result to Count entries:
// Join(kExecCaptions, {}, 9) keeps the first nine, up to "Password".
std::vector<const wchar_t*> Join(std::vector<const wchar_t*> A, const std::vector<const wchar_t*>& B,
                                 size_t Count = 0) {
  A.insert(A.end(), B.begin(), B.end());
  if (Count) A.resize(Count);
  return A;
}

// Built on the first call; its order must match TPhSheet, because the constructor and Execute
// index it with sheet numbers.
const std::vector<TSheetDef>& Sheets() {
  // The date, time and path sheets end with an entry that switches sheets, and the exec sheets
  // start with one. Pre-exec shows the first 9 exec captions, other logs the first 7 log captions,
  // and the portable sheet puts "Device name" before the date captions.
  static const std::vector<TSheetDef> sheets = {
      {L"tsDateTime", N_(L"Date and time"), L"DaPlaceHolderRG", Join(kDateCaptions, {N_(L"Other")}), DatePlaceholders,
       0, 0},
      {L"tsTime", N_(L"Time"), L"TmPlaceHolderRG", Join(kTimeCaptions, {N_(L"Other")}), TimePlaceholders, 0, 0},
      {L"tsPath", N_(L"File path:"), L"PaPlaceHolderRG", Join(kPathCaptions, {N_(L"Other environment variables")}),
       FolderPlaceholders, 0, 0},
      {L"tsSystem", N_(L"System"), L"SyPlaceholderRG", kSystemCaptions, EnvFolderPlaceholders, 0, 0},
      {L"tsMail", N_(L"Mail subject"), L"MaPlaceHolderRG", kMailCaptions, ReportPlaceholders, 0, 0},
      {L"tsPreExec", N_(L"External programs before backup"), L"PreExPlaceHolderRG", Join(kExecCaptions, {}, 9),
       TaskPlaceholders, 1, 1},
      {L"tsPostExec", N_(L"External programs after backup"), L"PostExPlaceholderRG", kExecCaptions, TaskPlaceholders, 1,
       1},
      {L"tsBuLog", N_(L"Log file"), L"BuLogPlaceholderRG", kLogCaptions, PathPlaceholders, 0, 0},
      {L"tsOtherLog", N_(L"Other logs"), L"LogPlaceholderRG", Join(kLogCaptions, {}, 7), PathPlaceholders, 0, 0},
      {L"tsPortable", N_(L"Portable devices"), L"PortablePlaceholderRG", Join({N_(L"Device name")}, kDateCaptions),
       DevicePlaceholders, 0, 0},
  };
  return sheets;
}

// The limit of each alternating count, from "Alternating days:" on.
constexpr int kCycleLimits[] = {366, 53, 12, 99, 99};
// Index of "Alternating days:" on the time sheet; entries 3 to 7 take the limits 366, 53, 12, 99
// and 99 in turn.
constexpr int kFirstCycle = 3;

}  // namespace

// Builds every sheet from Sheets(), then the count edit and its spin control, then the click
// handlers; FormCreate runs last.
TPlaceHolderDialog::TPlaceHolderDialog()
    : TForm({.Caption = N_(L"Insert placeholder"),
             .ClientWidth = 248,
             .ClientHeight = 351,
             .BorderStyle = bsDialog,
             .BorderIcons = biSystemMenu,
             .Position = poDesigned}),
      PageControl(this, {.Name = L"PageControl", .Align = alClient}, tsButtons),
      pnBottom(this, {.Name = L"pnBottom", .Height = 51, .Align = alBottom}),
      OKBtn(&pnBottom, {.Name = L"OKBtn", .Left = 30, .Top = 8, .Width = 100, .Height = 36, .Caption = N_(L"OK")}),
      CancelBtn(&pnBottom,
                {.Name = L"CancelBtn", .Left = 138, .Top = 8, .Width = 100, .Height = 36, .Caption = N_(L"Cancel")}) {
  pnBottom.SetBevelOuter(bvNone);
  const std::vector<TSheetDef>& defs = Sheets();
  for (int i = 0; i < kPhSheetCount; ++i) {
    const TSheetDef& def = defs[static_cast<size_t>(i)];
    FSheets[i] = std::make_unique<TTabSheet>(&PageControl, TCreateArgs{.Name = def.SheetName, .Caption = def.Caption});
    // Tabs are hidden; in this dialog only FitSheet changes the page.
    FSheets[i]->SetTabVisible(false);
    // The group grows with its entries: 13 entries give 13·21 + 26 = 299 pixels.
    const int height = static_cast<int>(def.Entries.size()) * kEntryHeight + 26;
    FGroups[i] = std::make_unique<TRadioGroup>(FSheets[i].get(), TCreateArgs{.Name = def.GroupName,
                                                                             .Left = 4,
                                                                             .Top = 2,
                                                                             .Width = 236,
                                                                             .Height = height,
                                                                             .Caption = N_(L"Placeholder for")});
    FGroups[i]->SetItems(std::vector<std::wstring>(def.Entries.begin(), def.Entries.end()));
    // The exec sheets start at entry 1, past their switching entry.
    FGroups[i]->SetItemIndex(def.Selected);
  }
  // The count edit lives on the time sheet, the same parent as udCycle, which SetAssociate
  // requires.
  reCycle = std::make_unique<TRangeEdit>(
      FSheets[psTime].get(), TCreateArgs{.Name = L"reCycle", .Left = 150, .Top = 0, .Width = 27, .Height = 21});
  reCycle->SetMinValue(2);
  reCycle->SetMaxValue(99);
  // The range is 2 to 99, showing 2 until an alternating entry sets its own maximum.
  reCycle->SetValue(2);
  udCycle = std::make_unique<TNumUpDown>(FSheets[psTime].get(), TCreateArgs{.Name = L"udCycle"});
  udCycle->SetAssociate(reCycle.get());
  // Both stay hidden until an alternating entry is picked.
  reCycle->Hide();
  udCycle->Hide();
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, giOk}, {&CancelBtn, giCancel}});
  SetOkCancel(OKBtn, CancelBtn);

  // Only these five groups switch sheets or move the count edit; the other groups get no handler
  // here.
  FGroups[psDateTime]->OnClick = [this](TControl*) { DaPlaceHolderRGClick(); };
  FGroups[psTime]->OnClick = [this](TControl*) { TmPlaceHolderRGClick(); };
  FGroups[psPath]->OnClick = [this](TControl*) { PaPlaceHolderRGClick(); };
  FGroups[psPreExec]->OnClick = [this](TControl*) { ExPlaceHolderRGClick(psPreExec); };
  FGroups[psPostExec]->OnClick = [this](TControl*) { ExPlaceHolderRGClick(psPostExec); };
  OnShow = [this](TControl*) { FormShow(); };
  FormCreate();
}

// Called once from the constructor, after the buttons have been given their glyph indexes; the
// image list is then sized for the monitor's pixel density.
void TPlaceHolderDialog::FormCreate() {
  TranslateComponent(*this);
  AddIcons(imlGlyphs, {L"ok", L"cancel"});
  LoadDefaultIcons({&imlGlyphs.SVGIconItems()});
  imlGlyphs.DPIChanged(Monitor().PixelsPerInch());
}

void TPlaceHolderDialog::FormShow() { FitFormToWorkArea(*this); }

// The sheet of the active page, or psDateTime if none matches.
TPhSheet TPlaceHolderDialog::ActiveSheet() const {
  for (int i = 0; i < kPhSheetCount; ++i)
    if (PageControl.ActivePage() == FSheets[i].get()) return static_cast<TPhSheet>(i);
  return psDateTime;
}

// Client height is the group height·105/100 plus the bottom panel: for 299 that is MulDiv's
// rounded 314 + 51 = 365.
void TPlaceHolderDialog::FitSheet(TPhSheet Index) {
  PageControl.SetActivePage(FSheets[Index].get());
  SetClientHeight(MulDiv(FGroups[Index]->Height(), 105, 100) + pnBottom.Height());
}

void TPlaceHolderDialog::DaPlaceHolderRGClick() {
  TRadioGroup& group = *FGroups[psDateTime];
  // Only the last entry, "Other", acts: it moves to the time sheet with its first entry checked
  // and the count edit hidden.
  if (group.ItemIndex() != static_cast<int>(group.Items().size()) - 1) return;
  FitSheet(psTime);
  FGroups[psTime]->SetItemIndex(0);
  reCycle->Hide();
  udCycle->Hide();
}

void TPlaceHolderDialog::TmPlaceHolderRGClick() {
  TRadioGroup& group = *FGroups[psTime];
  const int index = group.ItemIndex();
  // With 13 entries and a height of 299, entry 3 gives y = 4·299/14 − 5 = 80.43 → 80, so the edit
  // sits at the group's top plus 80.
  const int count = static_cast<int>(group.Items().size());
  // The top of the chosen entry's line, rounded as the design measured it.
  const int y = static_cast<int>(std::nearbyint((index + 1) * static_cast<double>(group.Height()) / (count + 1) - 5));
  // The last entry returns to the date sheet.
  if (index == count - 1) {
    FitSheet(psDateTime);
    FGroups[psDateTime]->SetItemIndex(0);
    reCycle->Hide();
  } else if (index >= kFirstCycle && index < kFirstCycle + static_cast<int>(std::size(kCycleLimits))) {
    // Only entries 3 to 7 show the count edit, moved to the chosen line.
    reCycle->SetBounds(reCycle->Left(), group.Top() + y, reCycle->Width(), reCycle->Height());
    // A lower maximum clamps the current count at once: 99 becomes 12 for months.
    reCycle->SetMaxValue(kCycleLimits[index - kFirstCycle]);
    // The number tells the entry it counts for.
    reCycle->SetHint(group.Items()[static_cast<size_t>(index)]);
    reCycle->Show();
  } else {
    reCycle->Hide();
  }
  udCycle->SetVisible(reCycle->Visible());
  // Re-associating places the spin control beside the edit at its new position.
  if (reCycle->Visible()) udCycle->SetAssociate(reCycle.get());
}

void TPlaceHolderDialog::PaPlaceHolderRGClick() {
  TRadioGroup& group = *FGroups[psPath];
  // The last entry, "Other environment variables", moves to the system sheet.
  if (group.ItemIndex() == static_cast<int>(group.Items().size()) - 1) FitSheet(psSystem);
}

void TPlaceHolderDialog::ExPlaceHolderRGClick(TPhSheet Index) {
  // Entry 0 of an exec sheet moves to the date sheet.
  if (FGroups[Index]->ItemIndex() == 0) FitSheet(psDateTime);
}

std::wstring TPlaceHolderDialog::Execute(POINT APos, TPhType pt, const std::wstring& AAction) {
  // pt indexes this table directly; a type outside ptTime..ptPortable opens the date sheet.
  constexpr TPhSheet sheetOf[] = {psDateTime, psPath, psMail, psPreExec, psPostExec, psBuLog, psOtherLog, psPortable};
  const TPhSheet first = pt >= ptTime && pt <= ptPortable ? sheetOf[pt] : psDateTime;
  // Only the mail group's caption names the action.
  if (first == psMail) FGroups[psMail]->SetCaption(_(L"Placeholder for") + L" " + AAction);
  FitSheet(first);
  PlaceForm(*this, APos, false);
  // Any result but OK returns an empty text.
  if (ShowModal() != mrOk) return {};
  const TPhSheet sheet = ActiveSheet();
  const TSheetDef& def = Sheets()[sheet];
  // The checked entry less the sheet's Offset picks the text; a switching entry, or one past the
  // end of Texts, gives an empty result.
  const int entry = FGroups[sheet]->ItemIndex() - def.Offset;
  if (entry < 0 || entry >= static_cast<int>(def.Texts.size())) return {};
  std::wstring text(def.Texts[static_cast<size_t>(entry)]);
  // Only time-sheet texts containing '#' take the count.
  if (sheet == psTime && text.find(L'#') != std::wstring::npos) {
    // The count is read from the edit's text and clamped to its current bounds, so a typed 150
    // under the months maximum yields 12.
    const int64_t count = std::clamp(reCycle->Value(), reCycle->MinValue(), reCycle->MaxValue());
    // Every '?' is marked first, then each mark is replaced by the decimal count, so a count of 14
    // puts "14" at every former '?'.
    std::replace(text.begin(), text.end(), L'?', L'\x01');
    const std::wstring number = std::to_wstring(count);
    for (size_t at; (at = text.find(L'\x01')) != std::wstring::npos;) text.replace(at, 1, number);
  }
  return text;
}

std::wstring SelectPlaceholder(POINT APos, TPhType pt, const std::wstring& AAction) {
  // Runs Execute on the dialog held in PlaceHolderDialog through WithFreshDialog and returns its
  // text.
  return WithFreshDialog(PlaceHolderDialog,
                         [&](TPlaceHolderDialog& Dialog) { return Dialog.Execute(APos, pt, AAction); });
}
