/*
 * Keeps the entries in FItems as text plus reported number. When Sorted, each entry is inserted at
 * its case-insensitive place; otherwise it is appended. After every change FillList copies only
 * the texts into the owner-drawn list box, so list index i always names FItems[i]. ShowList
 * measures the widest text in the form's font, sizes and places the form, then pops it up. A click
 * hands that entry's Number to OnSelect and closes the form. Rows follow the form's DPI through
 * EntryHeight.
 */
#include "ui/ListSelectDlg.h"

#include <algorithm>

#include "ui/WinUtils.h"

namespace {

// The entry height at 96 dpi.
constexpr int kEntryHeight = 17;

// Compares in the user's locale ignoring case, and is true only for strictly less. So upper_bound
// puts a new text after every equal one already there.
bool SortsBefore(const std::wstring& A, const std::wstring& B) {
  return CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, A.c_str(), static_cast<int>(A.size()), B.c_str(),
                        static_cast<int>(B.size())) == CSTR_LESS_THAN;
}

}  // namespace

// Worked example with MinWidth 150: widest text 130 gives 141 < 150, so the width is 150; widest
// 140 gives 151, so the width is 162. Height with ItemHeight 17 and Count 5: AHeight 0 gives 85 +
// 6 = 91; AHeight 60 gives 60 with no border added; AHeight 100 is not smaller than 85, so 91.
SIZE ListSelectClientSize(int WidestText, int Count, int MinWidth, int AHeight, int ItemHeight) {
  const int width = WidestText + 11 < MinWidth ? MinWidth : WidestText + 22;
  const int height = AHeight != 0 && AHeight < ItemHeight * Count ? AHeight : ItemHeight * Count + 6;
  return {width, height};
}

TListSelectDialog::TListSelectDialog()
    : TPopupForm({.ClientWidth = 150, .ClientHeight = 100}),
      lbSelect(this, {.Name = L"lbSelect", .Align = alClient}, lbOwnerDrawVariable) {
  // Set here and again in OnMeasureItem, so both the fixed height and each measured row use the
  // DPI-scaled value.
  lbSelect.SetItemHeight(EntryHeight());
  lbSelect.OnMeasureItem = [this](TWinControl*, int, int& Height) { Height = EntryHeight(); };
  lbSelect.OnDrawItem = [this](TWinControl*, int Index, const RECT& Rect, TOwnerDrawState State) {
    lbSelectDrawItem(Index, Rect, State);
  };
  lbSelect.OnClick = [this](TControl*) { lbSelectClick(); };
}

// Scaled from 96 dpi by the form's current PixelsPerInch on every call, so it follows DPI changes
// without being stored.
int TListSelectDialog::EntryHeight() const { return ScaleFrom96(kEntryHeight, PixelsPerInch()); }

// Rebuilds the whole list box from FItems in order; lbSelectClick and lbSelectDrawItem rely on
// index i naming FItems[i].
void TListSelectDialog::FillList() {
  std::vector<std::wstring> texts;
  texts.reserve(FItems.size());
  for (const TListSelectItem& item : FItems) texts.push_back(item.Text);
  lbSelect.SetItems(texts);
}

// Returns the index the item now has. With "b" and "d" present, inserting "C" lands at 1 because
// case is ignored. Unsorted lists append at the end.
int TListSelectDialog::InsertSorted(const TListSelectItem& Item) {
  size_t at = FItems.size();
  if (FSorted)
    at = static_cast<size_t>(std::upper_bound(FItems.begin(), FItems.end(), Item,
                                              [](const TListSelectItem& A, const TListSelectItem& B) {
                                                return SortsBefore(A.Text, B.Text);
                                              }) -
                             FItems.begin());
  FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(at), Item);
  return static_cast<int>(at);
}

void TListSelectDialog::Clear() {
  FItems.clear();
  lbSelect.Clear();
}

// Items go through InsertSorted, so AIndex counts in the sorted order, not in AItems' order. It is
// set after FillList because the list box needs its texts first.
void TListSelectDialog::Assign(const std::vector<TListSelectItem>& AItems, int AIndex) {
  FItems.clear();
  for (const TListSelectItem& item : AItems) InsertSorted(item);
  FillList();
  if (AIndex >= 0) lbSelect.SetItemIndex(AIndex);
}

int TListSelectDialog::Add(const std::wstring& AItem) {
  // The number is the place the text goes to now; later insertions do not renumber it.
  const int at = InsertSorted({AItem, 0});
  // Worked example while sorted: Add("b") returns 0, then Add("a") also returns 0 and moves "b" to
  // 1. Both entries now report 0.
  FItems[static_cast<size_t>(at)].Number = at;
  FillList();
  return at;
}

// AIndex becomes the reported Number, not a position in the list.
void TListSelectDialog::AddItem(const std::wstring& AItem, int AIndex) {
  InsertSorted({AItem, AIndex});
  FillList();
}

void TListSelectDialog::AddList(const std::vector<std::wstring>& AItems, const std::wstring& Prefix) {
  // The prefix is part of the text that sorting compares.
  for (const std::wstring& item : AItems) InsertSorted({Prefix + item, 0});
  FillList();
}

std::wstring TListSelectDialog::GetItem(int Index) const {
  return Index >= 0 && Index < Count() ? FItems[static_cast<size_t>(Index)].Text : std::wstring();
}

void TListSelectDialog::SetBakColor(TColor Value) {
  FBakColor = Value;
  // The whole list box is erased and redrawn, because every row's background comes from FBakColor.
  InvalidateRect(lbSelect.Handle(), nullptr, TRUE);
}

void TListSelectDialog::SetSorted(bool Value) {
  if (Value == FSorted) return;
  FSorted = Value;
  // Turning sorting off leaves the current order as it is.
  if (!FSorted) return;
  // A stable sort keeps equal texts in their present order.
  std::stable_sort(FItems.begin(), FItems.end(),
                   [](const TListSelectItem& A, const TListSelectItem& B) { return SortsBefore(A.Text, B.Text); });
  FillList();
}

void TListSelectDialog::ShowList(POINT APos, int AHeight) {
  if (FItems.empty()) return;
  TFont font;
  // Measuring with a copy of the form's own font keeps the widths in step with what the list
  // draws.
  font.AssignHandle(FontHandle());
  int widest = 0;
  for (const TListSelectItem& item : FItems) widest = std::max(widest, TextWidthOfFont(item.Text, font));
  // Entries added at another DPI are measured anew.
  FillList();
  const SIZE size = ListSelectClientSize(widest, Count(), FListWidth, AHeight, EntryHeight());
  SetClientSize(size.cx, size.cy);
  PlaceForm(*this, APos, false);
  // No entry current: a click on any of them is a choice.
  lbSelect.SetItemIndex(-1);
  Popup();
  FitFormToWorkArea(*this);
}

// Reports the entry's Number, not its row. The pop-up closes even when no row is current.
void TListSelectDialog::lbSelectClick() {
  const int index = lbSelect.ItemIndex();
  if (OnSelect && index >= 0 && index < Count()) OnSelect(FItems[static_cast<size_t>(index)].Number);
  Close();
}

void TListSelectDialog::lbSelectDrawItem(int Index, const RECT& Rect, TOwnerDrawState State) {
  TCanvas& canvas = lbSelect.Canvas();
  // While ItemIndex is -1, no row is drawn selected, even if Windows passes odSelected.
  const bool current = lbSelect.ItemIndex() >= 0;
  const bool selected = current && (State & odSelected);
  canvas.Brush.SetColor(selected ? clSkyBlue : FBakColor);
  // Black on the sky-blue mark and on a colour of the caller's; the style's
  // text colour on the style's own background (dark under the dark style).
  canvas.Font.SetColor(selected || !IsSystemColor(FBakColor) ? clBlack : clWindowText);
  canvas.FillRect(Rect);
  if ((State & odFocused) && !(State & odNoFocusRect)) canvas.DrawFocusRect(Rect);
  // The text inset is 18% of the row height; a 17-pixel row gives MulDiv(17, 18, 100) = 3.
  const int inset = MulDiv(Rect.bottom - Rect.top, 18, 100);
  // A clear brush keeps TextOut from painting its own background over the fill. The solid style is
  // restored afterwards.
  canvas.Brush.SetStyle(bsClear);
  canvas.TextOut(Rect.left + inset, Rect.top + inset, GetItem(Index));
  canvas.Brush.SetStyle(bsSolid);
}
