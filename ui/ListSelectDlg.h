#pragma once
// A small borderless pop-up with a list of texts, shown at a screen point:
// a click on a text reports the number attached to it and closes the
// pop-up; activating any other window closes it without a choice. The text
// viewer offers its code pages this way.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

// A text of the list and the number it reports.
struct TListSelectItem {
  std::wstring Text;
  int Number = 0;
};

using TOnSelect = std::function<void(int AIndex)>;

// The client size of the pop-up: the widest text plus a margin, at least
// MinWidth when that is wider; the height of all entries plus a border, or
// AHeight when a smaller height is asked for (the list then scrolls).
SIZE ListSelectClientSize(int WidestText, int Count, int MinWidth, int AHeight, int ItemHeight);

class TListSelectDialog : public TPopupForm {
public:
  TListSelectDialog();

  void Clear();
  // The entries become a copy of AItems; AIndex >= 0 becomes the current entry.
  void Assign(const std::vector<TListSelectItem>& AItems, int AIndex);
  // Adds the text with the position it was inserted at (its sorted position
  // at that moment when Sorted) as its number; returns that position.
  int Add(const std::wstring& AItem);
  void AddItem(const std::wstring& AItem, int AIndex);
  // Adds Prefix followed by each text, all with the number 0.
  void AddList(const std::vector<std::wstring>& AItems, const std::wstring& Prefix);
  std::wstring GetItem(int Index) const;
  int Count() const { return static_cast<int>(FItems.size()); }
  // Sizes the pop-up for its entries, places it at APos (screen pixels)
  // with no entry current, and shows it without waiting. An empty list
  // shows nothing. AHeight 0: as high as the entries need.
  void ShowList(POINT APos, int AHeight);

  TColor BakColor() const { return FBakColor; }
  void SetBakColor(TColor Value);
  bool Sorted() const { return FSorted; }
  // Sorting the entries keeps the numbers they have.
  void SetSorted(bool Value);
  // The smallest client width of the pop-up in pixels; 0 after creation.
  int ListWidth() const { return FListWidth; }
  void SetListWidth(int Value) { FListWidth = Value; }
  // The height of an entry at the form's DPI.
  int EntryHeight() const;

  TOnSelect OnSelect;

  TListBox lbSelect;

private:
  void lbSelectClick();
  void lbSelectDrawItem(int Index, const RECT& Rect, TOwnerDrawState State);
  int InsertSorted(const TListSelectItem& Item);
  void FillList();

  std::vector<TListSelectItem> FItems;
  TColor FBakColor = clWindow;
  bool FSorted = true;
  int FListWidth = 0;
};
