#pragma once
// A modal dialog that edits a list of file names relative to a base
// folder: entries are added and replaced through the file-open dialog,
// removed and reordered.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

enum TEditOption : unsigned { eoAdd = 1, eoDelete = 2, eoEdit = 4, eoOrder = 8 };
using TEditOptions = unsigned;

// An entry of an edited list: its text and what the caller keeps with it.
// The object is shared, so the dialog can work on a copy of the list: an
// entry removed in the dialog lets go of its object only when the caller's
// list takes the result on OK.
struct TListEntry {
  std::wstring Text;
  std::shared_ptr<void> Object;
};
using TEntryList = std::vector<TListEntry>;

class TEditFileListDialog : public TForm {
public:
  TEditFileListDialog();

  // Edits SList (Titel as caption when not empty, Desc above the list,
  // Prompt naming the kind of item in the open dialog's title, Dir the base
  // folder, Ext the open dialog's filter, Options the buttons shown); true
  // on OK, and only then SList is replaced.
  bool Execute(POINT APos, const std::wstring& Titel, const std::wstring& Desc, const std::wstring& Prompt,
               const std::wstring& Dir, const std::wstring& Ext, TEntryList& SList, TEditOptions Options);

  TSVGIconImageList imlGlyphs{this, 24};

  TLabel lbDesc;
  TListBox lbxStringList;
  TLmButton btnAdd;
  TLmButton btnEdit;
  TLmButton btnDelete;
  TGroupBox gbxMove;
  TLmButton UpBtn;
  TLmButton DownBtn;
  TLmButton BitBtn1;
  TLmButton OKBtn;
  TLmButton CancelBtn;
  TOpenDialog OpenDialog;

private:
  void FormCreate();
  void btnAddClick();
  void btnEditClick();
  void btnDeleteClick();
  void BitBtn1Click();
  void UpBtnClick();
  void DownBtnClick();
  // The open dialog's choice as an entry: relative to the base folder when
  // below it, quoted when it holds a blank or a comma.
  std::wstring EntryOf(const std::wstring& FileName) const;

  std::wstring FPrompt;
  std::wstring FPath;
  std::wstring FExt;
  // The objects of the entries; an item's number is its index here plus 1 (0: none).
  std::vector<std::shared_ptr<void>> FObjects;
};

// The dialog being shown by EditFileList, or null.
extern TEditFileListDialog* EditFileListDialog;

// Creates the dialog, runs Execute and frees it.
bool EditFileList(POINT APos, const std::wstring& Titel, const std::wstring& Desc, const std::wstring& Prompt,
                  const std::wstring& Dir, const std::wstring& Ext, TEntryList& SList, TEditOptions Options);
