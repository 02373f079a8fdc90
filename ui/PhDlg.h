#pragma once
// A small modal dialog that lets the user pick one placeholder ("%date%",
// "%w#4%", "%dest%"...) from the list of a group and returns its text for
// the caller to insert. Some lists end with an entry that switches to a
// related list; the time list's alternating counters take a count.
#include <windows.h>

#include <array>
#include <memory>
#include <string>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"
#include "ui/NumberEd.h"

enum TPhType { ptTime, ptPath, ptMail, ptPreEx, ptPostEx, ptBuLog, ptOtherLog, ptPortable };

// The lists, one sheet each.
enum TPhSheet { psDateTime, psTime, psPath, psSystem, psMail, psPreExec, psPostExec, psBuLog, psOtherLog, psPortable };
constexpr int kPhSheetCount = psPortable + 1;

class TPlaceHolderDialog : public TForm {
public:
  TPlaceHolderDialog();

  // Shows the list of pt at APos (not above it) and returns the text of the
  // chosen entry, empty on Cancel. AAction names the action of a mail
  // subject ("Placeholder for" and AAction).
  std::wstring Execute(POINT APos, TPhType pt, const std::wstring& AAction);

  TTabSheet& Sheet(TPhSheet Index) { return *FSheets[Index]; }
  TRadioGroup& Group(TPhSheet Index) { return *FGroups[Index]; }
  TPhSheet ActiveSheet() const;

  TSVGIconImageList imlGlyphs{this, 24};

  TPageControl PageControl;
  TPanel pnBottom;
  TLmButton OKBtn;
  TLmButton CancelBtn;

private:
  void FormCreate();
  void FormShow();
  void FitSheet(TPhSheet Index);
  void DaPlaceHolderRGClick();
  void TmPlaceHolderRGClick();
  void PaPlaceHolderRGClick();
  void ExPlaceHolderRGClick(TPhSheet Index);

  std::array<std::unique_ptr<TTabSheet>, kPhSheetCount> FSheets;
  std::array<std::unique_ptr<TRadioGroup>, kPhSheetCount> FGroups;

public:
  // On the time sheet: the count of an alternating entry.
  std::unique_ptr<TRangeEdit> reCycle;
  std::unique_ptr<TNumUpDown> udCycle;
};

// The dialog being shown by SelectPlaceholder, or null.
extern TPlaceHolderDialog* PlaceHolderDialog;

// Creates the dialog, runs Execute and frees it.
std::wstring SelectPlaceholder(POINT APos, TPhType pt, const std::wstring& AAction);
