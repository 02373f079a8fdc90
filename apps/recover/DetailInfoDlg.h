#pragma once
// The summary of a restore run that had errors: an icon, a text and the
// detail lines, which open folded in and unfold with "Details".
#include <windows.h>

#include <string>
#include <vector>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

enum TInfoIcon { iiInfo, iiError };

class TDetailInfoDialog : public TForm {
public:
  TDetailInfoDialog();

  // Shows the dialog modally at APos, the details folded in. An empty Title
  // keeps the caption the form has.
  void Execute(POINT APos, const std::wstring& Title, const std::wstring& Info, TInfoIcon InfoIcon,
               const std::vector<std::wstring>& Details);

  bool DetailsShown() const { return ShowDetails; }

  // Declared before the controls that show their pictures.
  TSVGIconImageList imlGlyphs{this, 24};
  TSVGIconImageList imlIcons{this, 32};

  TPanel pnTop;
  TLabel laInfo;
  TSVGIconImage imIcon;
  TLmButton btDetails;
  TLmButton OKBtn;
  TListBox lbDetails;

private:
  void FormCreate();
  void FormShow();
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
  void btDetailsClick();

  bool ShowDetails = false;
  // The height of the unfolded details in pixels of the current DPI.
  int Hgt = 0;
};

// The dialog while ShowDetailInfo shows it, or null.
extern TDetailInfoDialog* DetailInfoDialog;

// Makes the dialog, runs Execute and frees it again.
void ShowDetailInfo(POINT APos, const std::wstring& Title, const std::wstring& Info, TInfoIcon InfoIcon,
                    const std::vector<std::wstring>& Details);
