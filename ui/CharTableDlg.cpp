/*
 * Builds and runs a modal character table: a 17 by 17 draw grid whose first row and column hold
 * hexadecimal headers, and whose other 256 cells each draw one character code, with an edit for a
 * hex code and Select and Cancel buttons. The constructor sizes the grid and wires its events,
 * then FormCreate translates the form, loads the button icons and takes the form's font name for
 * the headers. SelectCharacter runs the dialog through WithFreshDialog and places it. It sets
 * GridFontName before ShowModal so that every paint of the cells uses it, and returns CharCode on
 * OK. Typing a hex code moves the focused cell, and a double click accepts the current cell.
 */
#include "ui/CharTableDlg.h"

#include <cstdint>

#include "platform/Gettext.h"
#include "platform/SysUtils.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/WinUtils.h"

TCharTableDialog* CharTableDialog = nullptr;

namespace {

constexpr int kCellSize = 20;
constexpr int kFontSize = 8;

// Two upper-case hex digits of the low eight bits, since both nibbles are masked: 171 gives "AB".
std::wstring HexByte(int Value) {
  constexpr wchar_t digits[] = L"0123456789ABCDEF";
  return {digits[(Value >> 4) & 15], digits[Value & 15]};
}

}  // namespace

TCharTableDialog::TCharTableDialog()
    : TForm({.Caption = DN_(L"dialogs-svg", L"Character table"),
             .ClientWidth = 401,
             .ClientHeight = 255,
             .BorderIcons = biSystemMenu}),
      CharGrid(this, {.Name = L"CharGrid",
                      .Left = 8,
                      .Top = 8,
                      .Width = 385,
                      .Height = 193,
                      .Anchors = akLeft | akTop | akRight | akBottom}),
      leValue(this,
              {.Name = L"leValue", .Left = 10, .Top = 224, .Width = 60, .Height = 23, .Anchors = akLeft | akBottom},
              DN_(L"dialogs-svg", L"Hex value:")),
      OKBtn(this, {.Name = L"OKBtn",
                   .Left = 179,
                   .Top = 216,
                   .Width = 101,
                   .Height = 33,
                   .Caption = DN_(L"dialogs-svg", L"Select"),
                   .Anchors = akRight | akBottom}),
      CancelBtn(this, {.Name = L"CancelBtn",
                       .Left = 294,
                       .Top = 216,
                       .Width = 101,
                       .Height = 33,
                       .Caption = DN_(L"dialogs-svg", L"Cancel"),
                       .Anchors = akRight | akBottom}) {
  // One fixed header row and column plus 16 by 16 cells, one cell for each code from 0 to 255.
  CharGrid.SetColCount(17);
  CharGrid.SetRowCount(17);
  CharGrid.SetFixedCols(1);
  CharGrid.SetFixedRows(1);
  // The cell size is given at 96 DPI and is scaled to the form's pixels per inch.
  CharGrid.SetDefaultColWidth(ScaleFrom96(kCellSize, PixelsPerInch()));
  CharGrid.SetDefaultRowHeight(ScaleFrom96(kCellSize, PixelsPerInch()));
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, 0}, {&CancelBtn, 1}});
  SetOkCancel(OKBtn, CancelBtn);
  SetActiveControl(&CharGrid);

  CharGrid.OnDrawCell = [this](TControl*, int ACol, int ARow, const RECT& Rect, TGridDrawState) {
    CharGridDrawCell(ACol, ARow, Rect);
  };
  CharGrid.OnDblClick = [this](TControl*) { CharGridDblClick(); };
  leValue.OnChange = [this](TControl*) { leValueChange(); };
  OnShow = [this](TControl*) { FormShow(); };
  // Runs after the handlers are set. It fills imlGlyphs, which the buttons were bound to above.
  FormCreate();
}

void TCharTableDialog::FormCreate() {
  TranslateComponent(*this, L"dialogs-svg");
  AddIcons(imlGlyphs, {L"ok", L"cancel"});
  LoadIcons(L"dialogs", {&imlGlyphs.SVGIconItems()});
  imlGlyphs.DPIChanged(PixelsPerInch());
  TFont font;
  // The form's own font name is used for the headers, and for the characters whenever GridFontName
  // is empty.
  font.AssignHandle(FontHandle());
  DefFontName = font.Name();
}

void TCharTableDialog::FormShow() { FitFormToWorkArea(*this); }

void TCharTableDialog::CharGridDrawCell(int ACol, int ARow, const RECT& Rect) {
  TCanvas& canvas = CharGrid.Canvas();
  const bool header = ACol == 0 || ARow == 0;
  const TColor color = canvas.Font.Color();
  // Headers always use the form's font. Character cells use GridFontName unless it is empty.
  canvas.Font.SetName(header || GridFontName.empty() ? DefFontName : GridFontName);
  canvas.Font.SetPixelsPerInch(PixelsPerInch());
  canvas.Font.SetSize(kFontSize);
  canvas.Font.SetStyle(0);
  canvas.Font.SetColor(color);
  std::wstring text;
  // The top-left corner cell holds no text.
  if (ACol == 0 && ARow == 0) return;
  // Row 0 labels each column with its low hex digit and column 0 labels each row with its high
  // one. The cell in column 11, row 5 shows code (5-1)*16+11-1 = 74.
  if (ARow == 0)
    text = HexByte(ACol - 1);
  else if (ACol == 0)
    text = HexByte(ARow - 1);
  else
    text.assign(1, static_cast<wchar_t>((ARow - 1) * 16 + ACol - 1));
  // A clear brush leaves the cell background the grid already painted visible behind the text.
  canvas.Brush.SetStyle(bsClear);
  // The text sits 3 pixels at 96 DPI in from the cell's top-left corner, scaled to the form's DPI.
  const int offset = ScaleFrom96(3, PixelsPerInch());
  canvas.TextOut(Rect.left + offset, Rect.top + offset, text);
}

// mrOk closes the modal dialog, and the current cell, which the double click chose, becomes the
// result.
void TCharTableDialog::CharGridDblClick() { SetModalResult(mrOk); }

void TCharTableDialog::leValueChange() {
  // The edit holds hex digits; "$" is put in front so they parse as a hexadecimal number, and text
  // that does not parse leaves the focus where it is.
  int64_t value = 0;
  // Only a code of the table names a cell: a larger value would point past its last row.
  if (!TryStrToInt64(L"$" + leValue.Text(), value) || value < 0 || value > 255) return;
  // The column is value mod 16 plus one and the row is value div 16 plus one, past the headers:
  // "4A" (74) goes to column 11, row 5.
  CharGrid.FocusCell(static_cast<int>(value % 16) + 1, static_cast<int>(value / 16) + 1);
}

int SelectCharacter(POINT APos, const std::wstring& AFontName) {
  return WithFreshDialog(CharTableDialog, [&](TCharTableDialog& Dialog) {
    PlaceForm(Dialog, APos, false);
    Dialog.GridFontName = AFontName;
    // GridFontName is set before ShowModal so the first paint already uses it; the focused cell's
    // code is returned only on OK.
    return Dialog.ShowModal() == mrOk ? Dialog.CharCode() : 0;
  });
}
