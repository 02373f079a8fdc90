#pragma once
// A modal dialog in which the user removes, edits and reorders the entries
// of a list (a history of texts): several entries can be selected and
// moved up or down together.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/EditFileListDlg.h"
#include "ui/LmButtons.h"

class TEditHistListDialog : public TForm {
public:
  TEditHistListDialog();

  // Edits HList (Titel as caption when not empty, Desc above the list);
  // ADelete offers removing, AEdit editing. AIndex names the entry selected
  // first; on OK it becomes the current entry (with AEdit) or the new place
  // of that entry (-1 when it was removed). True on OK, and only then are
  // HList and AIndex replaced: the removed entries let go of their objects.
  bool Execute(POINT APos, const std::wstring& Titel, const std::wstring& Desc, TEntryList& HList, bool ADelete,
               bool AEdit, int& AIndex);

  TSVGIconImageList imlGlyphs{this, 24};

  TLabel lbDesc;
  TListBox lbxStringList;
  TLmButton btnEdit;
  TLmButton btnDelete;
  TGroupBox gbxMove;
  TLmButton UpBtn;
  TLmButton DownBtn;
  TLmButton OKBtn;
  TLmButton CancelBtn;

private:
  void FormCreate();
  void FormShow();
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
  void btnEditClick();
  void btnDeleteClick();
  void UpBtnClick();
  void DownBtnClick();
  std::vector<int> SelectedIndexes() const;
  // Selects the entries; Current becomes the item index.
  void Reselect(const std::vector<int>& Indexes, int Current);

  // The entries' objects; an item's number is its index here plus 1 (0: none).
  std::vector<std::shared_ptr<void>> FObjects;
  int FMinWidth = 0;
  int FNeededWidth = 0;
};

// The dialog being shown by the routines below, or null.
extern TEditHistListDialog* EditHistListDialog;

// Creates the dialog, runs Execute and frees it.
bool EditListEntries(POINT APos, const std::wstring& Titel, const std::wstring& Desc, TEntryList& HList, bool ADelete,
                     bool AEdit, int& AIndex);
// EditListEntries with removing and without editing and a preselected entry.
bool DeleteListEntries(POINT APos, const std::wstring& Titel, const std::wstring& Desc, TEntryList& HList);
