/*
 * A dialog that shows a list of strings to pick from and, depending on the options, to add to,
 * change, remove, reorder or reset to defaults. Execute takes its settings from the option bits,
 * then sizes the right-hand panel through ArrangeEditPanel. It loads the list and preselects the
 * entry matching AText, then runs modally. When the dialog is not cancelled, it converts the case
 * of the entries, writes the list back when editing was allowed, and returns the selection in
 * AText. The button handlers change only the list box. Entries typed by the user pass through
 * EditEntry, which applies the caller's check, and Confirmed asks before removals unless
 * soNoConfirm is set. The Select and Show overloads, and SelectFromList, are thin wrappers around
 * Execute.
 */
#include "ui/SelectFromListDlg.h"

#include <algorithm>

#include "foundation/ExtSysUtils.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/InputString.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

TSelectFromListDialog* SelectFromListDialog = nullptr;

namespace {

enum TGlyph { giOk, giCancel, giUp, giDown, giAdd, giEdit, giRemove, giReplace, giDefault, giRemoveAll };

// Compares ordinally and ignores case, so "ABC" matches "abc" but no locale-specific equivalences
// apply. Execute uses it to find AText in the list.
bool SameText(const std::wstring& A, const std::wstring& B) {
  return CompareStringOrdinal(A.c_str(), static_cast<int>(A.size()), B.c_str(), static_cast<int>(B.size()), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

TSelectFromListDialog::TSelectFromListDialog()
    : TForm({.Caption = DN_(L"dialogs-svg", L"Select item from list"),
             .ClientWidth = 356,
             .ClientHeight = 426,
             .KeyPreview = true}),
      paList(this, {.Name = L"paList", .Align = alClient}),
      lbDesc(&paList,
             {.Name = L"lbDesc", .Left = 5, .Top = 5, .Width = 346, .Height = 17, .Anchors = akLeft | akTop | akRight}),
      lbxStringList(&paList, {.Name = L"lbxStringList",
                              .Left = 5,
                              .Top = 24,
                              .Width = 346,
                              .Height = 397,
                              .Anchors = akLeft | akTop | akRight | akBottom}),
      paEdit(this, {.Name = L"paEdit", .Width = 141, .Align = alRight}),
      gbxEdit(&paEdit, {.Name = L"gbxEdit",
                        .Left = 5,
                        .Top = 5,
                        .Width = 131,
                        .Height = 197,
                        .Caption = DN_(L"dialogs-svg", L"Edit items")}),
      btnInsert(&gbxEdit, {.Name = L"btnInsert",
                           .Left = 8,
                           .Top = 20,
                           .Width = 115,
                           .Height = 30,
                           .Caption = DN_(L"dialogs-svg", L"Add")}),
      btnDelete(&gbxEdit, {.Name = L"btnDelete",
                           .Left = 8,
                           .Top = 54,
                           .Width = 115,
                           .Height = 30,
                           .Caption = DN_(L"dialogs-svg", L"Remove")}),
      btnEdit(&gbxEdit, {.Name = L"btnEdit",
                         .Left = 8,
                         .Top = 88,
                         .Width = 115,
                         .Height = 30,
                         .Caption = DN_(L"dialogs-svg", L"Change")}),
      btnDefault(&gbxEdit, {.Name = L"btnDefault",
                            .Left = 8,
                            .Top = 122,
                            .Width = 115,
                            .Height = 30,
                            .Caption = DN_(L"dialogs-svg", L"Default")}),
      btnDelAll(&gbxEdit, {.Name = L"btnDelAll",
                           .Left = 8,
                           .Top = 157,
                           .Width = 115,
                           .Height = 30,
                           .Caption = DN_(L"dialogs-svg", L"Remove all")}),
      gbxMove(&paEdit, {.Name = L"gbxMove",
                        .Left = 5,
                        .Top = 207,
                        .Width = 131,
                        .Height = 62,
                        .Caption = DN_(L"dialogs-svg", L"Move item")}),
      UpBtn(&gbxMove, {.Name = L"UpBtn", .Left = 8, .Top = 22, .Width = 55, .Height = 32}),
      DownBtn(&gbxMove, {.Name = L"DownBtn", .Left = 68, .Top = 22, .Width = 55, .Height = 32}),
      lbHint(&paEdit, {.Name = L"lbHint", .Left = 5, .Top = 279, .Width = 131, .Height = 40}),
      btnPrompt(&paEdit, {.Name = L"btnPrompt",
                          .Left = 5,
                          .Top = 324,
                          .Width = 131,
                          .Height = 30,
                          .Caption = DN_(L"dialogs-svg", L"Prompt"),
                          .Anchors = akLeft | akBottom}),
      OKBtn(&paEdit, {.Name = L"OKBtn",
                      .Left = 5,
                      .Top = 358,
                      .Width = 131,
                      .Height = 30,
                      .Caption = DN_(L"dialogs-svg", L"OK"),
                      .Anchors = akLeft | akBottom}),
      CancelBtn(&paEdit, {.Name = L"CancelBtn",
                          .Left = 5,
                          .Top = 392,
                          .Width = 131,
                          .Height = 30,
                          .Caption = DN_(L"dialogs-svg", L"Cancel"),
                          .Anchors = akLeft | akBottom}) {
  paList.SetBevelOuter(bvNone);
  paEdit.SetBevelOuter(bvNone);
  lbDesc.SetTabStop(true);
  SetButtonGlyphs(imlGlyphs, {{&btnInsert, giAdd},
                              {&btnDelete, giRemove},
                              {&btnEdit, giReplace},
                              {&btnDefault, giDefault},
                              {&btnDelAll, giRemoveAll},
                              {&UpBtn, giUp},
                              {&DownBtn, giDown},
                              {&btnPrompt, giEdit},
                              {&OKBtn, giOk},
                              {&CancelBtn, giCancel}});
  for (TLmButton* button :
       {&btnInsert, &btnDelete, &btnEdit, &btnDefault, &btnDelAll, &UpBtn, &DownBtn, &btnPrompt, &OKBtn, &CancelBtn})
    button->SetShowHint(true);
  btnInsert.SetHint(DN_(L"dialogs-svg", L"Add item"));
  btnDelete.SetHint(DN_(L"dialogs-svg", L"Remove selected items"));
  btnEdit.SetHint(DN_(L"dialogs-svg", L"Edit item"));
  btnDefault.SetHint(DN_(L"dialogs-svg", L"Reset to default values"));
  btnDelAll.SetHint(DN_(L"dialogs-svg", L"Remove all items"));
  UpBtn.SetHint(DN_(L"dialogs-svg", L"Move item up"));
  DownBtn.SetHint(DN_(L"dialogs-svg", L"Move item down"));
  // Prompt ends the modal loop with mrYes. Execute treats that like OK, so the list and the
  // selection are still returned.
  btnPrompt.SetModalResult(mrYes);
  SetOkCancel(OKBtn, CancelBtn);
  lbxStringList.SetShowHint(true);
  SetActiveControl(&lbxStringList);

  btnInsert.OnClick = [this](TControl*) { btnInsertClick(); };
  btnEdit.OnClick = [this](TControl*) { btnEditClick(); };
  btnDelete.OnClick = [this](TControl*) { btnDeleteClick(); };
  btnDelAll.OnClick = [this](TControl*) { btnDelAllClick(); };
  btnDefault.OnClick = [this](TControl*) { btnDefaultClick(); };
  UpBtn.OnClick = [this](TControl*) { UpBtnClick(); };
  DownBtn.OnClick = [this](TControl*) { DownBtnClick(); };
  lbxStringList.OnDblClick = [this](TControl*) { lbxStringListDblClick(); };
  OnShow = [this](TControl*) { FormShow(); };
  OnAfterMonitorDpiChanged = [this](TControl*, int OldDPI, int NewDPI) { FormAfterMonitorDpiChanged(OldDPI, NewDPI); };
  FormCreate();
}

void TSelectFromListDialog::FormCreate() {
  TranslateComponent(*this, L"dialogs-svg");
  AddIcons(imlGlyphs, {L"ok", L"cancel", L"b-up", L"b-down", L"list-add", L"list-edit", L"list-rem", L"list-repl",
                       L"list-new", L"list-delete"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems()});
  // Clears any check left from an earlier Execute. hh keeps the hint label's design height and
  // dist keeps a 5-pixel gap at the current DPI; both are rescaled on DPI changes and used by
  // ArrangeEditPanel.
  FCheckEntry = nullptr;
  hh = lbHint.Height();
  dist = ScaleFrom96(5, Monitor().PixelsPerInch());
  lbHint.SetWidth(gbxEdit.Width());
  imlGlyphs.DPIChanged(PixelsPerInch());
}

void TSelectFromListDialog::FormAfterMonitorDpiChanged(int OldDPI, int NewDPI) {
  dist = MulDiv(dist, NewDPI, OldDPI);
  hh = MulDiv(hh, NewDPI, OldDPI);
}

void TSelectFromListDialog::FormShow() { FitFormToWorkArea(*this); }

void TSelectFromListDialog::ArrangeEditPanel() {
  // Worked at 96 DPI, with g = 5 and all buttons shown: the last button is btnDefault, so y = 122
  // + 30 + 5 = 157. btnDelAll moves to 157 and y becomes 197, which becomes the group's height.
  // With btnDefault hidden, btnDelAll moves up to sit right under btnEdit.
  const int g = dist;
  // Without the edit group its room goes to what follows.
  int y = 0;
  if (gbxEdit.Visible()) {
    const TLmButton& last = btnDefault.Visible() ? btnDefault : btnEdit;
    y = last.Top() + last.Height() + g;
    if (btnDelAll.Visible()) {
      btnDelAll.SetTop(y);
      y += btnDelAll.Height() + 2 * g;
    }
    gbxEdit.SetHeight(y);
  }
  // Continuing the example, the move group goes to 5 + 197 + 5 = 207. Without the edit group, y is
  // 0 and it takes the edit group's top.
  gbxMove.SetTop(gbxEdit.Top() + y + (gbxEdit.Visible() ? g : 0));
  int height = gbxEdit.Top() + y + 2 * g;
  if (gbxMove.Visible()) height += gbxMove.Height() + 2 * g;
  height += hh;
  if (btnPrompt.Visible()) height += btnPrompt.Height() + 2 * g;
  // Room for two buttons, OK and Cancel, is always reserved, whether or not Cancel is visible.
  height += 2 * OKBtn.Height() + 2 * g;
  SetClientHeight(height);
  // Continuing the example, the hint sits at 207 + 62 + 10 = 279. Its bottom anchor then lets it
  // absorb later height changes of the form.
  const int hintTop = gbxMove.Visible() ? gbxMove.Top() + gbxMove.Height() + 2 * g : gbxMove.Top();
  lbHint.SetBounds(lbHint.Left(), hintTop, lbHint.Width(), hh);
  lbHint.SetAnchors(akLeft | akTop | akRight | akBottom);
}

TModalResult TSelectFromListDialog::Execute(POINT APos, const std::wstring& Titel, const std::wstring& Desc,
                                            const std::wstring& Hint, TSelectOptions Options, int ACols,
                                            TTextChange Convert, const std::wstring& Default,
                                            std::vector<std::wstring>& SList, std::wstring& AText, bool ShowCancel,
                                            const TCheckEntry& CheckEntry) {
  PlaceForm(*this, APos, false);
  SetCaption(Titel);
  CancelBtn.SetVisible(ShowCancel);
  FCheckEntry = CheckEntry;
  FText.clear();
  lbDesc.SetCaption(Desc);
  lbHint.SetCaption(Hint);
  lbHint.SetTabStop(!Hint.empty());

  // The option bits are read independently. soEdit alone shows the edit group, and the Default and
  // Remove all buttons inside it also need a default text or soDelAll.
  FEdit = (Options & soEdit) != 0;
  btnPrompt.SetVisible((Options & soPrompt) != 0);
  FNoConfirm = (Options & soNoConfirm) != 0;
  gbxEdit.SetVisible(FEdit);
  gbxMove.SetVisible((Options & soOrder) != 0);
  btnDefault.SetVisible(!Default.empty());
  btnDelAll.SetVisible((Options & soDelAll) != 0);
  // Must come after every visibility is set, because the layout is computed from them.
  ArrangeEditPanel();

  // Kept for btnDefaultClick, which splits it on commas with double quotes.
  DefDelimitedText = Default;
  lbxStringList.SetHint(Desc);
  lbxStringList.SetMultiSelect((Options & soMulti) != 0);
  lbxStringList.SetExtendedSelect(true);
  lbxStringList.SetColumns(ACols);
  lbxStringList.SetItems(SList);
  // Selects the first entry equal to AText, ignoring case. When nothing matches, the list box
  // keeps whatever selection SetItems left.
  for (int i = 0; i < lbxStringList.ItemCount(); ++i)
    if (SameText(lbxStringList.Item(i), AText)) {
      lbxStringList.SetItemIndex(i);
      break;
    }

  const TModalResult result = ShowModal();
  // Cancel returns with SList and AText exactly as passed. OK and Prompt (mrYes) both go on to
  // hand back the results.
  if (result == mrCancel) return result;
  // Converts the list box entries themselves, so with soEdit the converted text is also what goes
  // back to SList.
  if (Convert != tcNone)
    for (int i = 0; i < lbxStringList.ItemCount(); ++i)
      lbxStringList.SetItem(i, ChangeCase(lbxStringList.Item(i), Convert));
  // Without soEdit, SList stays the caller's list, even though case conversion may have changed
  // the shown entries.
  if (FEdit) SList = lbxStringList.Items();
  AText.clear();
  if (lbxStringList.MultiSelect()) {
    for (int i = 0; i < lbxStringList.ItemCount(); ++i)
      if (lbxStringList.Selected(i)) AText += (AText.empty() ? L"" : L"|") + lbxStringList.Item(i);
  } else if (const int index = lbxStringList.ItemIndex(); index >= 0) {
    AText = lbxStringList.Item(index);
  }
  return result;
}

bool TSelectFromListDialog::Select(POINT APos, const std::wstring& Titel, const std::wstring& Desc,
                                   const std::wstring& Hint, TSelectOptions Options, int ACols, TTextChange Convert,
                                   const std::wstring& Default, std::vector<std::wstring>& SList, std::wstring& AText,
                                   bool ShowCancel, const TCheckEntry& CheckEntry) {
  // True for OK and for Prompt, whose mrYes is also not mrCancel.
  return Execute(APos, Titel, Desc, Hint, Options, ACols, Convert, Default, SList, AText, ShowCancel, CheckEntry) !=
         mrCancel;
}

bool TSelectFromListDialog::Select(POINT APos, const std::wstring& Titel, const std::wstring& Desc,
                                   const std::wstring& Hint, int ACols, TTextChange Convert,
                                   const std::wstring& Default, std::wstring& ListText, wchar_t ADel, wchar_t AQuote) {
  std::vector<std::wstring> list = SplitDelimitedText(ListText, ADel, AQuote);
  // stable_sort with a case-insensitive comparison in the user's locale keeps entries that differ
  // only in case in their original order.
  std::stable_sort(list.begin(), list.end(), [](const std::wstring& A, const std::wstring& B) {
    return CompareStringEx(LOCALE_NAME_USER_DEFAULT, LINGUISTIC_IGNORECASE, A.c_str(), static_cast<int>(A.size()),
                           B.c_str(), static_cast<int>(B.size()), nullptr, nullptr, 0) == CSTR_LESS_THAN;
  });
  // ListText comes back sorted even when the user cancels, because it is rewritten before the
  // dialog is shown.
  ListText = JoinDelimitedText(list, ADel, AQuote);
  std::wstring text;
  // With options 0 nothing can be edited and the selection is dropped, so the result is only
  // whether the user confirmed.
  return Execute(APos, Titel, Desc, Hint, 0, ACols, Convert, Default, list, text, true, nullptr) != mrCancel;
}

TModalResult TSelectFromListDialog::Select(POINT APos, const std::wstring& Titel, const std::wstring& Desc,
                                           const std::wstring& Hint, bool Prompt, std::vector<std::wstring>& SList,
                                           std::wstring& AText) {
  // Returns the modal result itself, so the caller can tell Prompt (mrYes) from OK.
  return Execute(APos, Titel, Desc, Hint, Prompt ? unsigned{soPrompt} : 0u, 0, tcNone, L"", SList, AText, true,
                 nullptr);
}

void TSelectFromListDialog::Show(POINT APos, const std::wstring& Titel, const std::wstring& Desc,
                                 const std::wstring& Hint, int ACols, std::vector<std::wstring>& SList) {
  std::wstring text;
  // With no Cancel button, no options and the result ignored, this only displays the list.
  Execute(APos, Titel, Desc, Hint, 0, ACols, tcNone, L"", SList, text, false, nullptr);
}

POINT TSelectFromListDialog::SubDialogPos(const TControl& Sender) const {
  return BottomLeftPosOffset(Sender, -100, 10);
}

bool TSelectFromListDialog::Confirmed(const TControl& Sender, const std::wstring& Question) const {
  // With soNoConfirm every removal goes ahead without asking.
  return FNoConfirm || ConfirmDialogAt(SubDialogPos(Sender), Question, mbYes, dmActiveForm);
}

bool TSelectFromListDialog::EditEntry(POINT APos, const std::wstring& Title, std::wstring& AText) {
  // The edit works on a copy, so AText changes only when the entry is both accepted and passes
  // FCheckEntry.
  std::wstring text = AText;
  if (!EditString(APos, Title, lbDesc.Caption(), text)) return false;
  if (FCheckEntry && !FCheckEntry(text)) {
    // A rejected entry is reported at the mouse position, and the caller leaves the list unchanged
    // because false is returned.
    ErrorDialogAt(GetCursorPosition(), SafeFormat(dgettext(L"dialogs-svg", L"Invalid entry: \"%s\""), {text}),
                  dmActiveForm);
    return false;
  }
  AText = text;
  return true;
}

void TSelectFromListDialog::btnInsertClick() {
  std::wstring text;
  if (!EditEntry(SubDialogPos(btnInsert), dgettext(L"dialogs-svg", L"Add item"), text)) return;
  // The new entry goes at the end and becomes the selection; nothing here rejects a duplicate.
  lbxStringList.SetItemIndex(lbxStringList.AddItem(text));
}

void TSelectFromListDialog::btnEditClick() {
  const int index = lbxStringList.ItemIndex();
  if (index < 0) return;
  std::wstring text = lbxStringList.Item(index);
  if (!EditEntry(SubDialogPos(btnEdit), dgettext(L"dialogs-svg", L"Edit item"), text)) return;
  lbxStringList.SetItem(index, text);
  lbxStringList.SetItemIndex(index);
}

void TSelectFromListDialog::btnDeleteClick() {
  if (lbxStringList.MultiSelect()) {
    if (lbxStringList.SelCount() == 0) return;
    if (!Confirmed(btnDelete, dgettext(L"dialogs-svg", L"Remove all selected items?"))) return;
    // Deleting from the end means earlier indexes do not shift before they are visited.
    for (int i = lbxStringList.ItemCount() - 1; i >= 0; --i)
      if (lbxStringList.Selected(i)) lbxStringList.DeleteItem(i);
    return;
  }
  const int index = lbxStringList.ItemIndex();
  if (index < 0) return;
  if (!Confirmed(btnDelete, SafeFormat(dgettext(L"dialogs-svg", L"Remove item: \"%s\"?"), {lbxStringList.Item(index)})))
    return;
  lbxStringList.DeleteItem(index);
  // Selects the entry that moved into the deleted place, or the new last one. For example,
  // deleting index 4 of 5 selects index 3; emptying the list gives -1.
  lbxStringList.SetItemIndex(std::min(index, lbxStringList.ItemCount() - 1));
}

void TSelectFromListDialog::btnDelAllClick() {
  if (!Confirmed(btnDelAll, dgettext(L"dialogs-svg", L"Clear whole list") + L"?")) return;
  lbxStringList.Clear();
}

void TSelectFromListDialog::btnDefaultClick() {
  if (!Confirmed(btnDefault, dgettext(L"dialogs-svg", L"Reset to default values") + L"?")) return;
  lbxStringList.Clear();
  // Replaces the whole list, including any entries the user added.
  lbxStringList.SetItems(SplitDelimitedText(DefDelimitedText, L',', L'"'));
}

void TSelectFromListDialog::UpBtnClick() {
  const int index = lbxStringList.ItemIndex();
  // Also covers no selection (-1) and the first entry, which cannot move up.
  if (index <= 0) return;
  lbxStringList.ExchangeItems(index, index - 1);
  lbxStringList.SetItemIndex(index - 1);
}

void TSelectFromListDialog::DownBtnClick() {
  const int index = lbxStringList.ItemIndex();
  // Returns when nothing is selected or the last entry is selected.
  if (index < 0 || index + 1 >= lbxStringList.ItemCount()) return;
  lbxStringList.ExchangeItems(index, index + 1);
  lbxStringList.SetItemIndex(index + 1);
}

void TSelectFromListDialog::lbxStringListDblClick() {
  if (!FEdit) {
    // Without soEdit, a double-click accepts the clicked selection like OK.
    SetModalResult(mrOk);
    return;
  }
  const int index = lbxStringList.ItemIndex();
  if (index < 0) return;
  std::wstring text = lbxStringList.Item(index);
  // A changed entry is checked however it was changed.
  if (!EditEntry(GetCursorPosition({-20, 20}), dgettext(L"dialogs-svg", L"Edit item"), text)) return;
  lbxStringList.SetItem(index, text);
  lbxStringList.SetItemIndex(index);
}

bool SelectFromList(POINT APos, const std::wstring& Titel, const std::wstring& Desc, const std::wstring& Hint,
                    TSelectOptions Options, int ACols, TTextChange Convert, const std::wstring& Default,
                    std::vector<std::wstring>& SList, std::wstring& AText) {
  // Runs Select on a fresh dialog with Cancel shown and no entry check. SelectFromListDialog
  // points to that dialog meanwhile.
  return WithFreshDialog(SelectFromListDialog, [&](TSelectFromListDialog& Dialog) {
    return Dialog.Select(APos, Titel, Desc, Hint, Options, ACols, Convert, Default, SList, AText, true, nullptr);
  });
}
