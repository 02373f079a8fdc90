#pragma once
// A table of the characters 0 to 255 in a given font, 16 by 16, from which
// the user picks one by click, keys or its hexadecimal code.
#include <windows.h>

#include <string>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Grids.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

class TCharTableDialog : public TForm {
public:
  TCharTableDialog();

  // The code of the current cell.
  int CharCode() const { return (CharGrid.Row() - 1) * 16 + CharGrid.Col() - 1; }

  TSVGIconImageList imlGlyphs{this, 24};

  TDrawGrid CharGrid;
  TLabeledEdit leValue;
  TLmButton OKBtn;
  TLmButton CancelBtn;

  // The font of the headers (the grid's own) and of the characters.
  std::wstring DefFontName;
  std::wstring GridFontName;

private:
  void FormCreate();
  void FormShow();
  void CharGridDrawCell(int ACol, int ARow, const RECT& Rect);
  void CharGridDblClick();
  void leValueChange();
};

// The dialog being shown by SelectCharacter, or null.
extern TCharTableDialog* CharTableDialog;

// Shows the table at APos with the characters in AFontName; the chosen
// code on OK, else 0.
int SelectCharacter(POINT APos, const std::wstring& AFontName);
