#pragma once
// A grid of cells its owner draws: columns and rows of their own widths and
// heights, fixed rows and columns at the top and left that stay while the
// rest scrolls, and one current cell that a click or the arrow keys choose.
// Sizes are given as 96-dpi design values and kept in pixels of the form's
// DPI, like every control's bounds.
#include <windows.h>

#include <functional>
#include <vector>

#include "platform/Graphics.h"

enum TGridDrawStateKind : unsigned { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = unsigned;

// Draws the cell (ACol, ARow) into Rect on the grid's Canvas, whose brush and
// font colour are set for the state and whose cell is filled beforehand.
using TDrawCellEvent = std::function<void(TControl* Sender, int ACol, int ARow, const RECT& Rect, TGridDrawState State)>;
// A cell is about to become the current one; CanSelect false keeps the old.
using TSelectCellEvent = std::function<void(TControl* Sender, int ACol, int ARow, bool& CanSelect)>;

class TDrawGrid : public TCustomControl {
public:
  TDrawGrid(TWinControl* AParent, const TCreateArgs& Args);

  int ColCount() const { return static_cast<int>(FColWidths.size()); }
  void SetColCount(int Value);
  int RowCount() const { return static_cast<int>(FRowHeights.size()); }
  void SetRowCount(int Value);
  int FixedCols() const { return FFixedCols; }
  void SetFixedCols(int Value);
  int FixedRows() const { return FFixedRows; }
  void SetFixedRows(int Value);
  // Pixels at the grid's DPI; setting the default sets every column or row.
  int DefaultColWidth() const { return FDefaultColWidth; }
  void SetDefaultColWidth(int Value);
  int DefaultRowHeight() const { return FDefaultRowHeight; }
  void SetDefaultRowHeight(int Value);
  int ColWidths(int Index) const { return FColWidths.at(static_cast<size_t>(Index)); }
  void SetColWidths(int Index, int Value);
  int RowHeights(int Index) const { return FRowHeights.at(static_cast<size_t>(Index)); }
  void SetRowHeights(int Index, int Value);
  // Pixels between cells, drawn as lines.
  int GridLineWidth() const { return FGridLineWidth; }

  // The current cell, never a fixed one; setting it scrolls it into view.
  int Col() const { return FCol; }
  void SetCol(int Value) { FocusCell(Value, FRow); }
  int Row() const { return FRow; }
  void SetRow(int Value) { FocusCell(FCol, Value); }
  // Makes (ACol, ARow) current when it is a cell outside the fixed ones and
  // OnSelectCell agrees; false otherwise.
  bool FocusCell(int ACol, int ARow);

  // The first column and row shown right of and below the fixed ones.
  int LeftCol() const { return FLeftCol; }
  void SetLeftCol(int Value);
  int TopRow() const { return FTopRow; }
  void SetTopRow(int Value);
  // How many scrolling columns and rows fit whole into the client area.
  int VisibleColCount() const;
  int VisibleRowCount() const;
  // The cell's rectangle in client coordinates; empty when it is not shown.
  RECT CellRect(int ACol, int ARow) const;
  // The cell at a client point; false, with -1 for both, outside every cell.
  bool MouseToCell(POINT Point, int& ACol, int& ARow) const;

  TDrawCellEvent OnDrawCell;
  TSelectCellEvent OnSelectCell;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

protected:
  void Paint() override;
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  void ChangeScale(int M, int D) override;

private:
  // The left edge of a column (top edge of a row) in client pixels, or -1
  // when it is scrolled out of view.
  int ColumnStart(int ACol) const;
  int RowStart(int ARow) const;
  int FixedWidth() const;
  int FixedHeight() const;
  void KeyDown(WORD Key);
  void Scrolled(int Bar, WORD Code);
  void MakeCellVisible(int ACol, int ARow);
  void UpdateScrollBars();
  void Normalize();

  std::vector<int> FColWidths;
  std::vector<int> FRowHeights;
  int FFixedCols = 1, FFixedRows = 1;
  int FDefaultColWidth, FDefaultRowHeight;
  int FGridLineWidth = 1;
  int FCol = 1, FRow = 1;
  int FLeftCol = 1, FTopRow = 1;
  int FWheelDelta = 0;
};
