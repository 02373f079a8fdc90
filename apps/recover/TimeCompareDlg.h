#pragma once
// The settings of the time comparison: how many seconds two time stamps may
// differ and still count as equal, and whether a difference of exactly one
// hour (daylight saving time) is ignored. For backup settings the dialog
// also offers the compare mode; the restore program shows the short form
// without it.
#include <windows.h>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"
#include "ui/NumberEd.h"

// The compare modes by number.
enum : int { cmNewer = 0, cmExact = 1, cmTimeSize = 2, cmSizeOnly = 3 };

class TTimeCompareDialog : public TForm {
public:
  TTimeCompareDialog();

  // The dialog at APos (above the point with BottomPos). IsBackup shows the
  // compare modes (the two by size only unless NoSzComp); without it AMode
  // becomes cmNewer. On OK the values are taken back and the result is
  // true; otherwise they stay as they were.
  bool Execute(POINT APos, bool BottomPos, bool IsBackup, bool NoSzComp, int& AMode, int& ADiff, bool& ADlSt);
  // The short form: tolerance and daylight saving time only.
  bool Execute(POINT APos, int& ADiff, bool& ADlSt);

  // Declared before the buttons that show its pictures.
  TSVGIconImageList imlGlyphs{this, 24};

  TPanel pnTop;
  TGroupBox gbMode;
  TRadioButton rbNewer;
  TRadioButton rbExact;
  TRadioButton rbTimeSize;
  TRadioButton rbSizeOnly;
  TPanel pnCenter;
  TGroupBox gbTime;
  TStaticText Label5;
  TRangeEdit reTimeDiff;
  TNumUpDown udTimeDiff;
  TCheckBox cbDstIgnore;
  TPanel pnBottom;
  TLmButton OKBtn;
  TLmButton CancelBtn;

private:
  void FormCreate();
  void FormShow();
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);

  // The height of the compare modes in pixels of the current DPI.
  int BHeight = 0;
};
