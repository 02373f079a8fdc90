/*
 * Runs the modal list editor. Execute copies the caller's entries into the list box, keeping each
 * entry's object in FObjects and only a number in the item. The button handlers then edit, remove
 * and move the selected items in place. On OK the items are read back in their new order, and each
 * number is turned back into its object. The result replaces the caller's list, and FObjects is
 * emptied when Execute ends, whatever the outcome.
 */
#include "ui/EditHistListDlg.h"

#include <algorithm>

#include "foundation/ExtSysUtils.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/InpText.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

TEditHistListDialog* EditHistListDialog = nullptr;

namespace {

// Indexes into imlGlyphs, in the order FormCreate adds the icons: ok, cancel, b-up, b-down,
// list-repl, list-rem.
enum TGlyph { giOk, giCancel, giUp, giDown, giEdit, giRemove };

}  // namespace

TEditHistListDialog::TEditHistListDialog()
    : TForm({.Caption = DN_(L"dialogs-svg", L"Edit list entries"),
             .ClientWidth = 326,
             .ClientHeight = 296,
             .BorderStyle = bsSizeToolWin,
             .BorderIcons = biSystemMenu,
             .KeyPreview = true}),
      lbDesc(this,
             {.Name = L"lbDesc", .Left = 8, .Top = 8, .Width = 200, .Height = 15, .Anchors = akLeft | akTop | akRight}),
      lbxStringList(this, {.Name = L"lbxStringList",
                           .Left = 8,
                           .Top = 26,
                           .Width = 200,
                           .Height = 262,
                           .Anchors = akLeft | akTop | akRight | akBottom}),
      btnEdit(this, {.Name = L"btnEdit",
                     .Left = 216,
                     .Top = 26,
                     .Width = 102,
                     .Height = 30,
                     .Caption = DN_(L"dialogs-svg", L"Edit"),
                     .Anchors = akTop | akRight}),
      btnDelete(this, {.Name = L"btnDelete",
                       .Left = 216,
                       .Top = 61,
                       .Width = 102,
                       .Height = 30,
                       .Caption = DN_(L"dialogs-svg", L"Remove"),
                       .Anchors = akTop | akRight}),
      gbxMove(this, {.Name = L"gbxMove",
                     .Left = 216,
                     .Top = 97,
                     .Width = 102,
                     .Height = 62,
                     .Caption = DN_(L"dialogs-svg", L"Move entry"),
                     .Anchors = akTop | akRight}),
      UpBtn(&gbxMove, {.Name = L"UpBtn", .Left = 8, .Top = 20, .Width = 40, .Height = 32}),
      DownBtn(&gbxMove, {.Name = L"DownBtn", .Left = 54, .Top = 20, .Width = 40, .Height = 32}),
      OKBtn(this, {.Name = L"OKBtn",
                   .Left = 216,
                   .Top = 222,
                   .Width = 102,
                   .Height = 30,
                   .Caption = DN_(L"dialogs-svg", L"OK"),
                   .Anchors = akRight | akBottom}),
      CancelBtn(this, {.Name = L"CancelBtn",
                       .Left = 216,
                       .Top = 258,
                       .Width = 102,
                       .Height = 30,
                       .Caption = DN_(L"dialogs-svg", L"Cancel"),
                       .Anchors = akRight | akBottom}) {
  // Several entries may be selected at once, so removing and moving act on every selected entry.
  lbxStringList.SetMultiSelect(true);
  SetButtonGlyphs(imlGlyphs, {{&btnEdit, giEdit},
                              {&btnDelete, giRemove},
                              {&UpBtn, giUp},
                              {&DownBtn, giDown},
                              {&OKBtn, giOk},
                              {&CancelBtn, giCancel}});
  btnEdit.SetHint(DN_(L"dialogs-svg", L"Edit item"));
  btnDelete.SetHint(DN_(L"dialogs-svg", L"Remove item"));
  UpBtn.SetHint(DN_(L"dialogs-svg", L"Move item up"));
  DownBtn.SetHint(DN_(L"dialogs-svg", L"Move item down"));
  for (TLmButton* button : {&btnEdit, &btnDelete, &UpBtn, &DownBtn}) button->SetShowHint(true);
  SetOkCancel(OKBtn, CancelBtn);
  SetActiveControl(&lbxStringList);

  btnEdit.OnClick = [this](TControl*) { btnEditClick(); };
  btnDelete.OnClick = [this](TControl*) { btnDeleteClick(); };
  UpBtn.OnClick = [this](TControl*) { UpBtnClick(); };
  DownBtn.OnClick = [this](TControl*) { DownBtnClick(); };
  OnShow = [this](TControl*) { FormShow(); };
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };
  FormCreate();
}

void TEditHistListDialog::FormCreate() {
  TranslateComponent(*this, L"dialogs-svg");
  AddIcons(imlGlyphs, {L"ok", L"cancel", L"b-up", L"b-down", L"list-repl", L"list-rem"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems()});
  imlGlyphs.DPIChanged(PixelsPerInch());
  // The designed list width of 200 becomes the least width Execute gives the list; it is read
  // before any resizing.
  FMinWidth = lbxStringList.Width();
}

void TEditHistListDialog::FormAfterMonitorDpiChanged(int OldDPI, int NewDPI) {
  // Keeps the lower bound in step with the new scaling: 200 at 96 DPI becomes 300 at 144.
  FMinWidth = MulDiv(FMinWidth, NewDPI, OldDPI);
}

void TEditHistListDialog::FormShow() {
  // The list grows with the widest entry, up to a third of the monitor.
  if (FNeededWidth > lbxStringList.Width()) SetClientWidth(ClientWidth() + FNeededWidth - lbxStringList.Width());
  // The widened form is then fitted to the monitor's work area.
  FitFormToWorkArea(*this);
}

bool TEditHistListDialog::Execute(POINT APos, const std::wstring& Titel, const std::wstring& Desc, TEntryList& HList,
                                  bool ADelete, bool AEdit, int& AIndex) {
  PlaceForm(*this, APos, false);
  if (!Titel.empty()) SetCaption(Titel);
  lbDesc.SetCaption(Desc);
  lbxStringList.Clear();
  // FObjects is refilled below, so numbers start again from 1 on each run.
  FObjects.clear();
  btnDelete.SetVisible(ADelete);
  btnEdit.SetVisible(AEdit);
  for (const TListEntry& entry : HList) {
    // Each item stores only a number: 0 for an entry without an object, else its object's place in
    // FObjects plus 1. Entries A (object), B (none) and C (object) get 1, 0 and 2.
    intptr_t number = 0;
    if (entry.Object) {
      FObjects.push_back(entry.Object);
      number = static_cast<intptr_t>(FObjects.size());
    }
    lbxStringList.AddObject(entry.Text, number);
  }
  TFont font;
  font.AssignHandle(FontHandle());
  const int maxWidth = (Monitor().BoundsRect().right - Monitor().BoundsRect().left) / 3;
  // The widest text plus a small margin, bounded below by FMinWidth and above by a third of the
  // monitor. The upper bound is raised to FMinWidth on narrow monitors so that clamp always gets
  // lo <= hi. On a 1920-wide monitor with FMinWidth 200, a text of 900 gives 640.
  FNeededWidth = std::clamp(MaxStringsWidthOfFont(lbxStringList.Items(), font) + ScaleToForm(8, *this), FMinWidth,
                            std::max(FMinWidth, maxWidth));
  std::wstring remembered;
  // An out-of-range AIndex preselects nothing, and without AEdit it is then left as it was.
  const bool hasIndex = AIndex >= 0 && AIndex < lbxStringList.ItemCount();
  if (hasIndex) {
    lbxStringList.SetItemIndex(AIndex);
    // The text is kept so the entry can be found again after moves and removals.
    remembered = lbxStringList.Item(AIndex);
  }
  // The dialog holds no object beyond its run.
  struct TRelease {
    std::vector<std::shared_ptr<void>>& Objects;
    // Runs on every way out of Execute, including Cancel, after HList has been replaced.
    ~TRelease() { Objects.clear(); }
  } release{FObjects};
  // On Cancel, HList and AIndex stay untouched.
  if (ShowModal() != mrOk) return false;
  TEntryList result;
  for (int i = 0; i < lbxStringList.ItemCount(); ++i) {
    const intptr_t number = lbxStringList.Objects(i);
    // The number stored with each item leads back to its object in FObjects; 0 gives no object.
    result.push_back({lbxStringList.Item(i), number > 0 ? FObjects[static_cast<size_t>(number - 1)] : nullptr});
  }
  HList = std::move(result);
  if (AEdit) {
    // May be -1 when no item is current.
    AIndex = lbxStringList.ItemIndex();
  } else if (hasIndex) {
    AIndex = -1;
    // Searched by exact text; the first equal text wins, and -1 remains when the entry was
    // removed.
    for (int i = 0; i < lbxStringList.ItemCount(); ++i)
      if (lbxStringList.Item(i) == remembered) {
        AIndex = i;
        break;
      }
  }
  return true;
}

// Indexes in ascending order, which the delete and move handlers rely on.
std::vector<int> TEditHistListDialog::SelectedIndexes() const {
  std::vector<int> selected;
  for (int i = 0; i < lbxStringList.ItemCount(); ++i)
    if (lbxStringList.Selected(i)) selected.push_back(i);
  return selected;
}

void TEditHistListDialog::Reselect(const std::vector<int>& Indexes, int Current) {
  // The caret goes to Current first, then every moved entry is selected again.
  lbxStringList.SetItemIndex(Current);
  for (int index : Indexes) lbxStringList.SetSelected(index, true);
  // Selecting moves the caret along: the current entry is selected last.
  lbxStringList.SetSelected(Current, true);
}

void TEditHistListDialog::btnDeleteClick() {
  // Deleting from the highest index down keeps the lower indexes in selected valid.
  const std::vector<int> selected = SelectedIndexes();
  if (selected.empty()) return;
  const int index = lbxStringList.ItemIndex();
  // The removed entries' objects stay with the caller's list until OK hands the result over.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) lbxStringList.DeleteItem(*it);
  const int count = lbxStringList.ItemCount();
  if (count == 0) return;
  // The old caret place is kept while it still exists, else the last item is used: with 5 items,
  // the caret at 4 and entries 3 and 4 removed, the caret goes to 2.
  lbxStringList.SetItemIndex(index >= 0 && index < count ? index : count - 1);
}

void TEditHistListDialog::btnEditClick() {
  const int index = lbxStringList.ItemIndex();
  // Nothing is edited without a current item.
  if (index < 0) return;
  std::wstring text = lbxStringList.Item(index);
  if (!InputTextHistory(BottomRightPos(btnEdit), dgettext(L"dialogs-svg", L"Edit item"), lbDesc.Caption(), false, L"",
                        nullptr, false, text))
    return;
  // LB_FINDSTRINGEXACT with -1 searches the whole list and ignores case. Finding the item itself
  // lets an unchanged text or a change of case through, while a match elsewhere is refused.
  const int found = static_cast<int>(SendMessageW(lbxStringList.Handle(), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                  reinterpret_cast<LPARAM>(text.c_str())));
  if (found != LB_ERR && found != index) {
    ErrorDialogAt(TopLeftPos(btnEdit), SafeFormat(dgettext(L"dialogs-svg", L"Item \"%s\" already exists!"), {text}),
                  dmActiveForm);
    return;
  }
  lbxStringList.SetItem(index, text);
  // Makes the edited item the current one.
  lbxStringList.SetItemIndex(index);
}

void TEditHistListDialog::UpBtnClick() {
  std::vector<int> selected = SelectedIndexes();
  int first = -1, top = 0;
  // Ascending order moves each entry into the place the one before it has just left. With 0, 1, 3
  // and 4 selected, 0 and 1 stay, 3 goes to 2 and 4 goes to 3, and 2 becomes current.
  for (int& index : selected) {
    // An unbroken block at the top stays where it is.
    if (index == top) {
      ++top;
      continue;
    }
    lbxStringList.ExchangeItems(index, index - 1);
    --index;
    // The first entry moved becomes current.
    if (first < 0) first = index;
  }
  // With nothing moved, the selection is left alone.
  if (first >= 0) Reselect(selected, first);
}

void TEditHistListDialog::DownBtnClick() {
  std::vector<int> selected = SelectedIndexes();
  int last = -1, bottom = lbxStringList.ItemCount() - 1;
  // Mirrors UpBtnClick from the end: with 5 items and 0, 3 and 4 selected, 3 and 4 stay and 0 goes
  // to 1, which becomes current.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    int& index = *it;
    if (index == bottom) {
      --bottom;
      continue;
    }
    lbxStringList.ExchangeItems(index, index + 1);
    ++index;
    if (last < 0) last = index;
  }
  if (last >= 0) Reselect(selected, last);
}

bool EditListEntries(POINT APos, const std::wstring& Titel, const std::wstring& Desc, TEntryList& HList, bool ADelete,
                     bool AEdit, int& AIndex) {
  return WithFreshDialog(EditHistListDialog, [&](TEditHistListDialog& Dialog) {
    return Dialog.Execute(APos, Titel, Desc, HList, ADelete, AEdit, AIndex);
  });
}

bool DeleteListEntries(POINT APos, const std::wstring& Titel, const std::wstring& Desc, TEntryList& HList) {
  // -1 preselects nothing, and without AEdit Execute then leaves it as it is.
  int index = -1;
  return EditListEntries(APos, Titel, Desc, HList, true, false, index);
}
