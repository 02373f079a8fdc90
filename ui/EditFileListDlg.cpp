/*
 * Runs a modal editor over a caller's list of entries. The constructor lays out and wires the
 * controls, and FormCreate then loads their icons. Execute copies the entries into the list box
 * and keeps each entry's shared object in FObjects, tagging the item with that object's number.
 * The buttons change only the list box. On OK, Execute rebuilds the entries from the items,
 * looking each object up again by its number. FObjects is filled before ShowModal and cleared on
 * every exit from Execute.
 */
#include "ui/EditFileListDlg.h"

#include <algorithm>

#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/WinUtils.h"

TEditFileListDialog* EditFileListDialog = nullptr;

namespace {

// Each value is an index into imlGlyphs and must keep the order of the icon names added in
// FormCreate, for example giUp to "b-up" and giRemoveAll to "list-delete".
enum TGlyph { giOk, giCancel, giUp, giDown, giAdd, giEdit, giRemove, giRemoveAll };

}  // namespace

TEditFileListDialog::TEditFileListDialog()
    : TForm({.Caption = DN_(L"dialogs-svg", L"Edit items from list"), .ClientWidth = 326, .ClientHeight = 331}),
      lbDesc(this,
             {.Name = L"lbDesc", .Left = 8, .Top = 8, .Width = 200, .Height = 15, .Anchors = akLeft | akTop | akRight}),
      lbxStringList(this, {.Name = L"lbxStringList",
                           .Left = 8,
                           .Top = 26,
                           .Width = 200,
                           .Height = 297,
                           .Anchors = akLeft | akTop | akRight | akBottom}),
      btnAdd(this, {.Name = L"btnAdd",
                    .Left = 216,
                    .Top = 26,
                    .Width = 102,
                    .Height = 30,
                    .Caption = DN_(L"dialogs-svg", L"Add"),
                    .Anchors = akTop | akRight}),
      btnEdit(this, {.Name = L"btnEdit",
                     .Left = 216,
                     .Top = 61,
                     .Width = 102,
                     .Height = 30,
                     .Caption = DN_(L"dialogs-svg", L"Edit"),
                     .Anchors = akTop | akRight}),
      btnDelete(this, {.Name = L"btnDelete",
                       .Left = 216,
                       .Top = 96,
                       .Width = 102,
                       .Height = 30,
                       .Caption = DN_(L"dialogs-svg", L"Remove"),
                       .Anchors = akTop | akRight}),
      gbxMove(this, {.Name = L"gbxMove",
                     .Left = 216,
                     .Top = 132,
                     .Width = 102,
                     .Height = 62,
                     .Caption = DN_(L"dialogs-svg", L"Move item"),
                     .Anchors = akTop | akRight}),
      UpBtn(&gbxMove, {.Name = L"UpBtn", .Left = 8, .Top = 20, .Width = 40, .Height = 32}),
      DownBtn(&gbxMove, {.Name = L"DownBtn", .Left = 54, .Top = 20, .Width = 40, .Height = 32}),
      BitBtn1(this, {.Name = L"BitBtn1",
                     .Left = 216,
                     .Top = 200,
                     .Width = 102,
                     .Height = 30,
                     .Caption = DN_(L"dialogs-svg", L"Remove all"),
                     .Anchors = akTop | akRight}),
      OKBtn(this, {.Name = L"OKBtn",
                   .Left = 216,
                   .Top = 257,
                   .Width = 102,
                   .Height = 30,
                   .Caption = DN_(L"dialogs-svg", L"OK"),
                   .Anchors = akRight | akBottom}),
      CancelBtn(this, {.Name = L"CancelBtn",
                       .Left = 216,
                       .Top = 293,
                       .Width = 102,
                       .Height = 30,
                       .Caption = DN_(L"dialogs-svg", L"Cancel"),
                       .Anchors = akRight | akBottom}) {
  SetButtonGlyphs(imlGlyphs, {{&btnAdd, giAdd},
                              {&btnEdit, giEdit},
                              {&btnDelete, giRemove},
                              {&UpBtn, giUp},
                              {&DownBtn, giDown},
                              {&BitBtn1, giRemoveAll},
                              {&OKBtn, giOk},
                              {&CancelBtn, giCancel}});
  UpBtn.SetHint(DN_(L"dialogs-svg", L"Move file up"));
  DownBtn.SetHint(DN_(L"dialogs-svg", L"Move file down"));
  UpBtn.SetShowHint(true);
  DownBtn.SetShowHint(true);
  SetOkCancel(OKBtn, CancelBtn);
  SetActiveControl(&lbxStringList);
  // ofAllowMultiSelect is only a starting value: the Add click sets it again and the Edit click
  // clears it, so each run of the open dialog matches its button.
  OpenDialog.Options = ofHideReadOnly | ofAllowMultiSelect | ofPathMustExist | ofFileMustExist | ofEnableSizing;

  btnAdd.OnClick = [this](TControl*) { btnAddClick(); };
  btnEdit.OnClick = [this](TControl*) { btnEditClick(); };
  btnDelete.OnClick = [this](TControl*) { btnDeleteClick(); };
  BitBtn1.OnClick = [this](TControl*) { BitBtn1Click(); };
  UpBtn.OnClick = [this](TControl*) { UpBtnClick(); };
  DownBtn.OnClick = [this](TControl*) { DownBtnClick(); };
  FormCreate();
}

void TEditFileListDialog::FormCreate() {
  TranslateComponent(*this, L"dialogs-svg");
  // This order is the one TGlyph counts on; inserting a name here without adding a matching enum
  // value shifts every later button's glyph.
  AddIcons(imlGlyphs, {L"ok", L"cancel", L"b-up", L"b-down", L"list-add", L"list-edit", L"list-rem", L"list-delete"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems()});
  imlGlyphs.DPIChanged(PixelsPerInch());
}

bool TEditFileListDialog::Execute(POINT APos, const std::wstring& Titel, const std::wstring& Desc,
                                  const std::wstring& Prompt, const std::wstring& Dir, const std::wstring& Ext,
                                  TEntryList& SList, TEditOptions Options) {
  PlaceForm(*this, APos, false);
  if (!Titel.empty()) SetCaption(Titel);
  FPath = Dir;
  FPrompt = Prompt;
  FExt = Ext;
  lbDesc.SetCaption(Desc);
  lbxStringList.Clear();
  FObjects.clear();
  btnAdd.SetVisible((Options & eoAdd) != 0);
  btnDelete.SetVisible((Options & eoDelete) != 0);
  // Removing every entry is removing: it goes with the permission to remove one.
  BitBtn1.SetVisible((Options & eoDelete) != 0);
  btnEdit.SetVisible((Options & eoEdit) != 0);
  gbxMove.SetVisible((Options & eoOrder) != 0);
  // Only entries with an object take a slot in FObjects. For entries A (object), B (none) and C
  // (object), the items are tagged 1, 0 and 2.
  for (const TListEntry& entry : SList) {
    intptr_t number = 0;
    if (entry.Object) {
      FObjects.push_back(entry.Object);
      number = static_cast<intptr_t>(FObjects.size());
    }
    lbxStringList.AddObject(entry.Text, number);
  }
  if (lbxStringList.ItemCount() > 0) lbxStringList.SetItemIndex(0);
  // The dialog holds no object beyond its run.
  struct TRelease {
    std::vector<std::shared_ptr<void>>& Objects;
    ~TRelease() { Objects.clear(); }
  } release{FObjects};
  // On cancel SList is left exactly as passed in, whatever was added, removed or moved.
  if (ShowModal() != mrOk) return false;
  TEntryList result;
  for (int i = 0; i < lbxStringList.ItemCount(); ++i) {
    const intptr_t number = lbxStringList.Objects(i);
    // Number n above 0 maps to FObjects[n - 1], so the item tagged 2 gets FObjects[1].
    result.push_back({lbxStringList.Item(i), number > 0 ? FObjects[static_cast<size_t>(number - 1)] : nullptr});
  }
  // Assigning drops the caller's references to the objects of removed entries; until then FObjects
  // still holds them, so none is freed while the dialog could need it.
  SList = std::move(result);
  return true;
}

std::wstring TEditFileListDialog::EntryOf(const std::wstring& FileName) const {
  return QuoteIfNeeded(MakeRelativePath(FPath, FileName), L" ,");
}

void TEditFileListDialog::btnAddClick() {
  const int index = lbxStringList.ItemIndex();
  const std::wstring selected = index >= 0 ? lbxStringList.Item(index) : std::wstring();
  // A full-path selection such as "C:\Data\a.txt" opens the file dialog in its own folder; a
  // relative entry or no selection opens it in the base folder.
  OpenDialog.InitialDir = IsFullPath(selected) ? ExtractFilePath(selected) : FPath;
  OpenDialog.FileName.clear();
  OpenDialog.Filter = FExt;
  OpenDialog.Title = SafeFormat(dgettext(L"dialogs-svg", L"Add %s"), {FPrompt});
  OpenDialog.Options |= ofAllowMultiSelect;
  if (!OpenDialog.Execute()) return;
  // Each chosen file is appended at the end of the list, not at the selection, and duplicates are
  // not checked.
  for (const std::wstring& file : OpenDialog.Files) lbxStringList.AddItem(EntryOf(file));
}

void TEditFileListDialog::btnEditClick() {
  const int index = lbxStringList.ItemIndex();
  if (index < 0) return;
  const std::wstring selected = lbxStringList.Item(index);
  OpenDialog.InitialDir = IsFullPath(selected) ? ExtractFilePath(selected) : FPath;
  OpenDialog.FileName.clear();
  OpenDialog.Filter = FExt;
  OpenDialog.Title = SafeFormat(dgettext(L"dialogs-svg", L"Replace %s"), {FPrompt});
  // Replacing fills one item, so only one file may be picked.
  OpenDialog.Options &= ~static_cast<TOpenOptions>(ofAllowMultiSelect);
  if (!OpenDialog.Execute()) return;
  lbxStringList.SetItem(index, EntryOf(OpenDialog.FileName));
  // Selecting the index again keeps the replaced item highlighted.
  lbxStringList.SetItemIndex(index);
}

void TEditFileListDialog::btnDeleteClick() {
  const int index = lbxStringList.ItemIndex();
  if (index < 0) return;
  // The entry's object stays with the caller's list until OK hands the result over.
  lbxStringList.DeleteItem(index);
  // Keeps the selection at the same position, or on the new last item. With 3 items, removing
  // index 2 selects index 1; removing the only item gives -1, which leaves nothing selected.
  lbxStringList.SetItemIndex(std::min(index, lbxStringList.ItemCount() - 1));
}

// The removed entries' objects stay in FObjects, so on OK the result simply has no entries and the
// caller's list lets go of them then.
void TEditFileListDialog::BitBtn1Click() { lbxStringList.Clear(); }

void TEditFileListDialog::UpBtnClick() {
  const int index = lbxStringList.ItemIndex();
  // Index 0 is already first, and -1 means nothing is selected; both leave the list unchanged.
  if (index <= 0) return;
  lbxStringList.ExchangeItems(index, index - 1);
  // The selection follows the moved item so that repeated clicks keep moving it.
  lbxStringList.SetItemIndex(index - 1);
}

void TEditFileListDialog::DownBtnClick() {
  const int index = lbxStringList.ItemIndex();
  // Nothing moves when no item is selected or when the selected one is already last.
  if (index < 0 || index + 1 >= lbxStringList.ItemCount()) return;
  lbxStringList.ExchangeItems(index, index + 1);
  lbxStringList.SetItemIndex(index + 1);
}

bool EditFileList(POINT APos, const std::wstring& Titel, const std::wstring& Desc, const std::wstring& Prompt,
                  const std::wstring& Dir, const std::wstring& Ext, TEntryList& SList, TEditOptions Options) {
  // Execute runs on the dialog that WithFreshDialog supplies together with the global
  // EditFileListDialog, and its result is returned unchanged.
  return WithFreshDialog(EditFileListDialog, [&](TEditFileListDialog& Dialog) {
    return Dialog.Execute(APos, Titel, Desc, Prompt, Dir, Ext, SList, Options);
  });
}
