/*
 * Keeps a grid's column widths and row heights in two vectors whose sizes are the column and row
 * counts, along with the fixed leading columns and rows, the current cell, and the first scrolled
 * column and row. Each size setter clamps its input and then calls Normalize, which pulls the
 * current cell and scroll position back into range, refreshes the scroll bars and repaints.
 * ColumnStart and RowStart lay out fixed items from the origin and scrolled items after them,
 * starting at FLeftCol and FTopRow, with one grid line after each item. CellRect, MouseToCell, the
 * visible counts and Paint are built on them. Keys, clicks, the wheel and the scroll bars all
 * arrive through WndProc and end in FocusCell, SetLeftCol or SetTopRow, which clamp their targets.
 */
#include "platform/Grids.h"

#include <algorithm>

namespace {

// A cell a freshly made grid gets, at 96 dpi (what the grids of our forms start from).
constexpr int kDefaultColWidth = 64;
constexpr int kDefaultRowHeight = 24;
// Five of each, so the single fixed column and row the header starts with leave four scrolling
// ones.
constexpr int kDefaultCount = 5;

}  // namespace

TDrawGrid::TDrawGrid(TWinControl* AParent, const TCreateArgs& Args)
    : TCustomControl(AParent, Args),
      FDefaultColWidth(ScaleFrom96(kDefaultColWidth, CurrentPPI())),
      FDefaultRowHeight(ScaleFrom96(kDefaultRowHeight, CurrentPPI())) {
  FColWidths.assign(kDefaultCount, FDefaultColWidth);
  FRowHeights.assign(kDefaultCount, FDefaultRowHeight);
  SetColor(clWindow);
  // Adds a tab stop, both scroll bars and a sunken edge; SWP_FRAMECHANGED makes Windows recompute
  // the frame so the new styles take effect.
  LONG_PTR style = GetWindowLongPtrW(FHandle, GWL_STYLE);
  SetWindowLongPtrW(FHandle, GWL_STYLE, style | WS_TABSTOP | WS_HSCROLL | WS_VSCROLL);
  SetWindowLongPtrW(FHandle, GWL_EXSTYLE, GetWindowLongPtrW(FHandle, GWL_EXSTYLE) | WS_EX_CLIENTEDGE);
  SetWindowPos(FHandle, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  UpdateScrollBars();
}

// --- Sizes --------------------------------------------------------------------

void TDrawGrid::SetColCount(int Value) {
  // At least one column is kept, and FFixedCols is capped at Value - 1 so one non-fixed column
  // always remains; e.g. SetColCount(3) with 5 fixed columns leaves 2 fixed. Existing widths
  // survive the resize and new columns get the default.
  Value = std::max(Value, 1);
  FColWidths.resize(static_cast<size_t>(Value), FDefaultColWidth);
  FFixedCols = std::min(FFixedCols, Value - 1);
  Normalize();
}

void TDrawGrid::SetRowCount(int Value) {
  Value = std::max(Value, 1);
  FRowHeights.resize(static_cast<size_t>(Value), FDefaultRowHeight);
  FFixedRows = std::min(FFixedRows, Value - 1);
  Normalize();
}

void TDrawGrid::SetFixedCols(int Value) {
  // Clamped so at least one column stays non-fixed, the same rule SetColCount keeps.
  FFixedCols = std::clamp(Value, 0, ColCount() - 1);
  Normalize();
}

void TDrawGrid::SetFixedRows(int Value) {
  FFixedRows = std::clamp(Value, 0, RowCount() - 1);
  Normalize();
}

void TDrawGrid::SetDefaultColWidth(int Value) {
  FDefaultColWidth = std::max(Value, 0);
  // Overwrites every width, including ones set one by one through SetColWidths.
  std::fill(FColWidths.begin(), FColWidths.end(), FDefaultColWidth);
  Normalize();
}

void TDrawGrid::SetDefaultRowHeight(int Value) {
  FDefaultRowHeight = std::max(Value, 0);
  std::fill(FRowHeights.begin(), FRowHeights.end(), FDefaultRowHeight);
  Normalize();
}

void TDrawGrid::SetColWidths(int Index, int Value) {
  // at() throws std::out_of_range for an Index outside the columns; negative widths become 0.
  FColWidths.at(static_cast<size_t>(Index)) = std::max(Value, 0);
  Normalize();
}

void TDrawGrid::SetRowHeights(int Index, int Value) {
  FRowHeights.at(static_cast<size_t>(Index)) = std::max(Value, 0);
  Normalize();
}

void TDrawGrid::ChangeScale(int M, int D) {
  // MulDiv rounds, e.g. 64 at M = 144, D = 96 gives 96.
  for (int& width : FColWidths) width = MulDiv(width, M, D);
  for (int& height : FRowHeights) height = MulDiv(height, M, D);
  FDefaultColWidth = MulDiv(FDefaultColWidth, M, D);
  FDefaultRowHeight = MulDiv(FDefaultRowHeight, M, D);
  TCustomControl::ChangeScale(M, D);
  Normalize();
}

// Keeps the current cell and the scroll position inside the grid after a
// change of its shape, and the scroll bars in step.
void TDrawGrid::Normalize() {
  // Each range is non-empty because the fixed count is at most count - 1; the lower bound keeps
  // the current cell and first shown item out of the fixed area.
  FCol = std::clamp(FCol, FFixedCols, ColCount() - 1);
  FRow = std::clamp(FRow, FFixedRows, RowCount() - 1);
  FLeftCol = std::clamp(FLeftCol, FFixedCols, ColCount() - 1);
  FTopRow = std::clamp(FTopRow, FFixedRows, RowCount() - 1);
  UpdateScrollBars();
  Invalidate();
}

// --- Geometry -------------------------------------------------------------------

namespace {

// The scrolling part that fits: counts the items from First on that fit
// whole into Space.
int FittingCount(const std::vector<int>& Sizes, int First, int Space, int Line) {
  int count = 0;
  for (size_t i = static_cast<size_t>(First); i < Sizes.size(); ++i) {
    Space -= Sizes[i] + Line;
    if (Space + Line < 0) break;
    ++count;
  }
  return count;
}

// The smallest first item from which the rest of the items fit into Space.
int LastFirst(const std::vector<int>& Sizes, int Fixed, int Space, int Line) {
  int first = static_cast<int>(Sizes.size()) - 1;
  Space -= Sizes.back() + Line;
  while (first - 1 >= Fixed && Space - Sizes[static_cast<size_t>(first - 1)] >= 0) {
    Space -= Sizes[static_cast<size_t>(first - 1)] + Line;
    --first;
  }
  return std::max(first, Fixed);
}

}  // namespace

int TDrawGrid::FixedWidth() const {
  int width = 0;
  // Every fixed column adds its width plus one grid line.
  for (int i = 0; i < FFixedCols; ++i) width += FColWidths[static_cast<size_t>(i)] + FGridLineWidth;
  return width;
}

int TDrawGrid::FixedHeight() const {
  int height = 0;
  for (int i = 0; i < FFixedRows; ++i) height += FRowHeights[static_cast<size_t>(i)] + FGridLineWidth;
  return height;
}

int TDrawGrid::ColumnStart(int ACol) const {
  if (ACol < 0 || ACol >= ColCount()) return -1;
  int x = 0, first = 0;
  if (ACol >= FFixedCols) {
    if (ACol < FLeftCol) return -1;
    x = FixedWidth();
    first = FLeftCol;
  }
  for (int i = first; i < ACol; ++i) x += FColWidths[static_cast<size_t>(i)] + FGridLineWidth;
  // A column that starts inside the client area counts as shown even when it is cut off at the
  // right.
  return x < ClientWidth() ? x : -1;
}

int TDrawGrid::RowStart(int ARow) const {
  if (ARow < 0 || ARow >= RowCount()) return -1;
  int y = 0, first = 0;
  if (ARow >= FFixedRows) {
    if (ARow < FTopRow) return -1;
    y = FixedHeight();
    first = FTopRow;
  }
  for (int i = first; i < ARow; ++i) y += FRowHeights[static_cast<size_t>(i)] + FGridLineWidth;
  return y < ClientHeight() ? y : -1;
}

RECT TDrawGrid::CellRect(int ACol, int ARow) const {
  const int x = ColumnStart(ACol), y = RowStart(ARow);
  // An empty rectangle when either the column or the row is not shown.
  if (x < 0 || y < 0) return {};
  return {x, y, x + FColWidths[static_cast<size_t>(ACol)], y + FRowHeights[static_cast<size_t>(ARow)]};
}

bool TDrawGrid::MouseToCell(POINT Point, int& ACol, int& ARow) const {
  ACol = ARow = -1;
  // Columns and rows are searched on their own; a point on a grid line or beyond the last shown
  // cell finds nothing, and both outputs go back to -1 unless both are found.
  for (int c = 0; c < ColCount(); ++c) {
    const int x = ColumnStart(c);
    if (x >= 0 && Point.x >= x && Point.x < x + FColWidths[static_cast<size_t>(c)]) {
      ACol = c;
      break;
    }
  }
  for (int r = 0; r < RowCount(); ++r) {
    const int y = RowStart(r);
    if (y >= 0 && Point.y >= y && Point.y < y + FRowHeights[static_cast<size_t>(r)]) {
      ARow = r;
      break;
    }
  }
  if (ACol >= 0 && ARow >= 0) return true;
  ACol = ARow = -1;
  return false;
}

int TDrawGrid::VisibleColCount() const {
  return FittingCount(FColWidths, FLeftCol, ClientWidth() - FixedWidth(), FGridLineWidth);
}

int TDrawGrid::VisibleRowCount() const {
  return FittingCount(FRowHeights, FTopRow, ClientHeight() - FixedHeight(), FGridLineWidth);
}

// --- Current cell and scrolling ---------------------------------------------------

bool TDrawGrid::FocusCell(int ACol, int ARow) {
  // Fixed and out-of-range cells are refused.
  if (ACol < FFixedCols || ACol >= ColCount() || ARow < FFixedRows || ARow >= RowCount()) return false;
  // Choosing the current cell again skips OnSelectCell but still scrolls it into view.
  if (ACol == FCol && ARow == FRow) {
    MakeCellVisible(ACol, ARow);
    return true;
  }
  // True unless a handler clears it, so a grid without OnSelectCell accepts every cell.
  bool canSelect = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, canSelect);
  if (!canSelect) return false;
  FCol = ACol;
  FRow = ARow;
  MakeCellVisible(ACol, ARow);
  Invalidate();
  return true;
}

void TDrawGrid::SetLeftCol(int Value) {
  // The upper bound is the first column from which the rest fills the area, so scrolling never
  // leaves empty space after the last column.
  const int last = LastFirst(FColWidths, FFixedCols, ClientWidth() - FixedWidth(), FGridLineWidth);
  Value = std::clamp(Value, FFixedCols, std::max(last, FFixedCols));
  // Returning early skips a needless scroll bar update and repaint.
  if (Value == FLeftCol) return;
  FLeftCol = Value;
  UpdateScrollBars();
  Invalidate();
}

void TDrawGrid::SetTopRow(int Value) {
  const int last = LastFirst(FRowHeights, FFixedRows, ClientHeight() - FixedHeight(), FGridLineWidth);
  Value = std::clamp(Value, FFixedRows, std::max(last, FFixedRows));
  if (Value == FTopRow) return;
  FTopRow = Value;
  UpdateScrollBars();
  Invalidate();
}

void TDrawGrid::MakeCellVisible(int ACol, int ARow) {
  if (ACol < FLeftCol) {
    SetLeftCol(ACol);
  } else {
    // Moves the first column right until ACol is among those that fit. With 3 fitting columns,
    // FLeftCol 1 and ACol 5: at left 1 and 2, 3 fit but do not reach 5; at left 3, 3 > 2, so
    // columns 3 to 5 are shown.
    int left = FLeftCol;
    while (left < ACol && FittingCount(FColWidths, left, ClientWidth() - FixedWidth(), FGridLineWidth) <= ACol - left)
      ++left;
    SetLeftCol(left);
  }
  if (ARow < FTopRow) {
    SetTopRow(ARow);
  } else {
    int top = FTopRow;
    while (top < ARow &&
           FittingCount(FRowHeights, top, ClientHeight() - FixedHeight(), FGridLineWidth) <= ARow - top)
      ++top;
    SetTopRow(top);
  }
}

void TDrawGrid::UpdateScrollBars() {
  if (!FHandle) return;
  // Showing or hiding a bar resizes the client area, which comes back here.
  static thread_local bool updating = false;
  // The static guard is shared by every grid on the thread.
  if (updating) return;
  updating = true;
  const auto update = [this](int Bar, int Fixed, int Count, int First, int Visible) {
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The range is in item indexes, so the scroll position is the first scrolled column or row and
    // the page is the count of whole visible items.
    info.nMin = Fixed;
    info.nMax = Count - 1;
    info.nPage = static_cast<UINT>(std::max(Visible, 0));
    info.nPos = First;
    SetScrollInfo(FHandle, Bar, &info, TRUE);
  };
  update(SB_HORZ, FFixedCols, ColCount(), FLeftCol, VisibleColCount());
  update(SB_VERT, FFixedRows, RowCount(), FTopRow, VisibleRowCount());
  // Set again because adding or removing the vertical bar changes the client width on which the
  // first horizontal page was based.
  update(SB_HORZ, FFixedCols, ColCount(), FLeftCol, VisibleColCount());
  updating = false;
}

void TDrawGrid::Scrolled(int Bar, WORD Code) {
  const bool vertical = Bar == SB_VERT;
  const int first = vertical ? FTopRow : FLeftCol;
  // At least 1, so page up and down always move.
  const int page = std::max(vertical ? VisibleRowCount() : VisibleColCount(), 1);
  int target = first;
  switch (Code) {
    case SB_LINEUP:
      --target;
      break;
    case SB_LINEDOWN:
      ++target;
      break;
    case SB_PAGEUP:
      target -= page;
      break;
    case SB_PAGEDOWN:
      target += page;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO info{};
      info.cbSize = sizeof(info);
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(FHandle, Bar, &info);
      target = info.nTrackPos;
      break;
    }
    case SB_TOP:
      // SetTopRow and SetLeftCol clamp the target, so 0 lands on the first non-fixed item and the
      // count lands on the last useful first item.
      target = 0;
      break;
    case SB_BOTTOM:
      target = vertical ? RowCount() : ColCount();
      break;
    default:
      return;
  }
  if (vertical)
    SetTopRow(target);
  else
    SetLeftCol(target);
}

void TDrawGrid::KeyDown(WORD Key) {
  const bool ctrl = (KeyboardShiftState() & ssCtrl) != 0;
  int col = FCol, row = FRow;
  // Page Up and Page Down jump by the visible row count, at least 1.
  const int page = std::max(VisibleRowCount(), 1);
  switch (Key) {
    case VK_LEFT:
      --col;
      break;
    case VK_RIGHT:
      ++col;
      break;
    case VK_UP:
      --row;
      break;
    case VK_DOWN:
      ++row;
      break;
    case VK_PRIOR:
      row -= page;
      break;
    case VK_NEXT:
      row += page;
      break;
    case VK_HOME:
      col = FFixedCols;
      if (ctrl) row = FFixedRows;
      break;
    case VK_END:
      col = ColCount() - 1;
      if (ctrl) row = RowCount() - 1;
      break;
    default:
      return;
  }
  // The move is clamped to the non-fixed cells; FocusCell may still refuse it through
  // OnSelectCell.
  FocusCell(std::clamp(col, FFixedCols, ColCount() - 1), std::clamp(row, FFixedRows, RowCount() - 1));
}

// --- Painting and messages -----------------------------------------------------------

void TDrawGrid::Paint() {
  TCanvas& canvas = Canvas();
  const bool focused = Focused();
  const HFONT font = FontHandle();
  for (int r = 0; r < RowCount(); ++r) {
    // Rows with no start are skipped; hidden columns give empty rectangles that the next check
    // skips.
    if (RowStart(r) < 0) continue;
    for (int c = 0; c < ColCount(); ++c) {
      const RECT cell = CellRect(c, r);
      if (cell.right <= cell.left || cell.bottom <= cell.top) continue;
      TGridDrawState state = 0;
      if (c < FFixedCols || r < FFixedRows) state |= gdFixed;
      if (c == FCol && r == FRow) state |= gdSelected | (focused ? unsigned{gdFocused} : 0u);
      // Each cell starts from the grid's font and colours: one cell's drawing does not leak into the next.
      if (font) canvas.Font.AssignHandle(font);
      // Fixed colouring wins over selected colouring.
      const TColor background = (state & gdFixed) ? clBtnFace : (state & gdSelected) ? clHighlight : clWindow;
      canvas.Brush.SetStyle(bsSolid);
      canvas.Brush.SetColor(background);
      canvas.Font.SetColor((state & gdFixed)      ? clBtnText
                           : (state & gdSelected) ? clHighlightText
                                                  : clWindowText);
      canvas.FillRect(cell);
      if (OnDrawCell) {
        // The saved state and clip keep OnDrawCell inside its cell, and restoring the DC undoes
        // whatever the handler changed in it.
        const int saved = SaveDC(canvas.Handle());
        IntersectClipRect(canvas.Handle(), cell.left, cell.top, cell.right, cell.bottom);
        OnDrawCell(this, c, r, cell, state);
        RestoreDC(canvas.Handle(), saved);
      }
      // Drawn after the handler so its drawing cannot cover the focus rectangle.
      if (state & gdFocused) canvas.DrawFocusRect(cell);
      // The lines right of and below the cell.
      canvas.Brush.SetStyle(bsSolid);
      canvas.Brush.SetColor((state & gdFixed) ? clBtnShadow : clBtnFace);
      // The two fills cover FGridLineWidth pixels to the right of and below the cell, and both
      // include the corner.
      canvas.FillRect({cell.right, cell.top, cell.right + FGridLineWidth, cell.bottom + FGridLineWidth});
      canvas.FillRect({cell.left, cell.bottom, cell.right + FGridLineWidth, cell.bottom + FGridLineWidth});
    }
  }
}

LRESULT TDrawGrid::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_GETDLGCODE:
      // Arrow keys and characters reach the grid rather than being taken by dialog navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: {
      WORD key = static_cast<WORD>(WParam);
      if (OnKeyDown) OnKeyDown(this, key, KeyboardShiftState());
      // KeyDown runs only when key is still non-zero after OnKeyDown.
      if (key) KeyDown(key);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (!Focused()) SetFocus();
      int col = -1, row = -1;
      // The cast to short keeps negative coordinates negative.
      const POINT point{static_cast<short>(LOWORD(LParam)), static_cast<short>(HIWORD(LParam))};
      // Clicks on fixed cells leave the current cell alone; OnClick still fires, but a double
      // click fires OnDblClick only on a non-fixed cell.
      const bool onCell = MouseToCell(point, col, row) && col >= FFixedCols && row >= FFixedRows;
      if (onCell) FocusCell(col, row);
      if (Msg == WM_LBUTTONDOWN) {
        if (OnClick) OnClick(this);
      } else if (onCell && OnDblClick) {
        OnDblClick(this);
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // Partial wheel deltas add up until a whole WHEEL_DELTA is reached, e.g. two messages of 60
      // scroll one row up; the remainder keeps its sign.
      FWheelDelta += GET_WHEEL_DELTA_WPARAM(WParam);
      const int notches = FWheelDelta / WHEEL_DELTA;
      FWheelDelta %= WHEEL_DELTA;
      if (notches) SetTopRow(FTopRow - notches);
      return 0;
    }
    case WM_VSCROLL:
      Scrolled(SB_VERT, LOWORD(WParam));
      return 0;
    case WM_HSCROLL:
      Scrolled(SB_HORZ, LOWORD(WParam));
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      break;
    case WM_SIZE: {
      // The base handler runs first so that the client size is current; re-applying LeftCol and
      // TopRow pulls them back when a larger area lowers the last useful first item.
      const LRESULT result = TCustomControl::WndProc(Msg, WParam, LParam);
      SetLeftCol(FLeftCol);
      SetTopRow(FTopRow);
      UpdateScrollBars();
      Invalidate();
      return result;
    }
    default:
      break;
  }
  return TCustomControl::WndProc(Msg, WParam, LParam);
}
