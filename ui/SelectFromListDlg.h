#pragma once
// A modal dialog that shows a list of texts to pick one or several from
// and, on request, lets the user add, change, remove, clear, reset and
// reorder the entries.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/StringUtils.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

enum TSelectOption : unsigned {
  soPrompt = 1,      // a "Prompt" button that ends the dialog with mrYes
  soEdit = 2,        // entries can be added, changed and removed
  soOrder = 4,       // entries can be moved
  soMulti = 8,       // several entries can be selected
  soDelAll = 16,     // a "Remove all" button
  soNoConfirm = 32,  // no questions before removing
};
using TSelectOptions = unsigned;

// Whether an added or changed entry is acceptable; empty: every entry is.
using TCheckEntry = std::function<bool(const std::wstring& AText)>;

class TSelectFromListDialog : public TForm {
public:
  TSelectFromListDialog();

  // Shows SList's entries with AText selected. ACols: list columns (0: one,
  // without column layout); Default: the comma-separated default entries
  // (empty: no "Default" button). Unless cancelled the entries are converted
  // by Convert, SList receives them with soEdit, and AText becomes the
  // selected entry (with soMulti the selected ones joined by "|"; empty for
  // none). The modal result: mrOk, mrYes (Prompt) or mrCancel.
  TModalResult Execute(POINT APos, const std::wstring& Titel, const std::wstring& Desc, const std::wstring& Hint,
                       TSelectOptions Options, int ACols, TTextChange Convert, const std::wstring& Default,
                       std::vector<std::wstring>& SList, std::wstring& AText, bool ShowCancel,
                       const TCheckEntry& CheckEntry);
  // Execute; true unless cancelled.
  bool Select(POINT APos, const std::wstring& Titel, const std::wstring& Desc, const std::wstring& Hint,
              TSelectOptions Options, int ACols, TTextChange Convert, const std::wstring& Default,
              std::vector<std::wstring>& SList, std::wstring& AText, bool ShowCancel, const TCheckEntry& CheckEntry);
  // The entries of ListText (split at ADel, AQuote quoting) sorted, to look
  // at and pick from; ListText comes back sorted, joined the same way, also
  // when cancelled. True unless cancelled.
  bool Select(POINT APos, const std::wstring& Titel, const std::wstring& Desc, const std::wstring& Hint, int ACols,
              TTextChange Convert, const std::wstring& Default, std::wstring& ListText, wchar_t ADel, wchar_t AQuote);
  // Picks one entry, with a "Prompt" button when Prompt.
  TModalResult Select(POINT APos, const std::wstring& Titel, const std::wstring& Desc, const std::wstring& Hint,
                      bool Prompt, std::vector<std::wstring>& SList, std::wstring& AText);
  // Shows the entries to read, without Cancel.
  void Show(POINT APos, const std::wstring& Titel, const std::wstring& Desc, const std::wstring& Hint, int ACols,
            std::vector<std::wstring>& SList);

  TSVGIconImageList imlGlyphs{this, 24};

  TPanel paList;
  TStaticText lbDesc;
  TListBox lbxStringList;
  TPanel paEdit;
  TGroupBox gbxEdit;
  TLmButton btnInsert;
  TLmButton btnDelete;
  TLmButton btnEdit;
  TLmButton btnDefault;
  TLmButton btnDelAll;
  TGroupBox gbxMove;
  TLmButton UpBtn;
  TLmButton DownBtn;
  TStaticText lbHint;
  TLmButton btnPrompt;
  TLmButton OKBtn;
  TLmButton CancelBtn;

private:
  void FormCreate();
  void FormShow();
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
  void btnInsertClick();
  void btnEditClick();
  void btnDeleteClick();
  void btnDelAllClick();
  void btnDefaultClick();
  void UpBtnClick();
  void DownBtnClick();
  void lbxStringListDblClick();
  // Where the sub-dialogs of a button open: below its left edge.
  POINT SubDialogPos(const TControl& Sender) const;
  // Asks Question (followed by nothing) unless questions are off; true to go on.
  bool Confirmed(const TControl& Sender, const std::wstring& Question) const;
  // Asks for an entry's text; true with an accepted text, an error box for a refused one.
  bool EditEntry(POINT APos, const std::wstring& Title, std::wstring& AText);
  void ArrangeEditPanel();

  bool FEdit = false;
  int dist = 5;
  int hh = 0;
  bool FNoConfirm = false;
  std::wstring FText;
  std::wstring DefDelimitedText;
  TCheckEntry FCheckEntry;
};

// The dialog being shown by SelectFromList, or null.
extern TSelectFromListDialog* SelectFromListDialog;

// Creates the dialog, runs Select with Cancel shown and no check, frees it.
bool SelectFromList(POINT APos, const std::wstring& Titel, const std::wstring& Desc, const std::wstring& Hint,
                    TSelectOptions Options, int ACols, TTextChange Convert, const std::wstring& Default,
                    std::vector<std::wstring>& SList, std::wstring& AText);
