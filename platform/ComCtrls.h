#pragma once
// The Windows common controls as our forms use them: tree and list views,
// date and time pickers, spin buttons, status and progress bars, and page
// controls with their sheets. Items belong to their control and live as long
// as it holds them; the window keeps a pointer to each in its lParam.
#include <windows.h>
// After windows.h, whose types it uses.
#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/DateTimeFormat.h"
#include "platform/Graphics.h"

// TDateTime (days since 1899-12-30, the time as the fraction) and the
// system's calendar form, to the millisecond. Dates before 1601 are not
// representable in Win32 and give false.
bool DateTimeToSystemTime(TDateTime Value, SYSTEMTIME& Time);
TDateTime SystemTimeToDateTime(const SYSTEMTIME& Time);

// A mouse button pressed at a point of the control's client area (tree and
// list views).
enum TMouseButton { mbLeft, mbRight, mbMiddle };
using TMouseEvent = std::function<void(TControl* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;

// --- TTreeView --------------------------------------------------------------

class TTreeView;

class TTreeNode {
public:
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  TTreeView& TreeView() const { return FOwner; }
  HTREEITEM ItemId() const { return FItem; }
  TTreeNode* Parent() const { return FParent; }
  int Count() const { return static_cast<int>(FChildren.size()); }
  TTreeNode* Item(int Index) const { return FChildren[static_cast<size_t>(Index)]; }
  bool HasChildren() const { return !FChildren.empty(); }
  // The position among the parent's children (or among the top-level nodes).
  int Index() const;
  int Level() const;

  std::wstring Text() const;
  void SetText(const std::wstring& Value);
  intptr_t Data = 0;
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  int SelectedIndex() const { return FSelectedIndex; }
  void SetSelectedIndex(int Value);

  bool Expanded() const;
  void Expand(bool Recurse);
  void Collapse(bool Recurse);
  bool Selected() const;
  void SetSelected(bool Value);
  // With the tree's check boxes.
  bool Checked() const;
  void SetChecked(bool Value);
  // The text's rectangle in the tree's client area; empty while scrolled
  // out of view or inside a collapsed parent.
  RECT DisplayRect(bool TextOnly) const;
  // Where the control draws the node's image, over the height of its text;
  // empty without an image or while the text is not shown.
  RECT ImageRect() const;
  void MakeVisible();

private:
  friend class TTreeView;
  TTreeNode(TTreeView& AOwner, TTreeNode* AParent) : FOwner(AOwner), FParent(AParent) {}
  TTreeView& FOwner;
  TTreeNode* FParent;
  HTREEITEM FItem = nullptr;
  std::vector<TTreeNode*> FChildren;
  int FImageIndex = -1, FSelectedIndex = -1;
  // What SetChecked asked for, applied again once the window is shown.
  bool FChecked = false;
};

struct TTreeViewArgs {
  bool CheckBoxes = false;
  bool ShowLines = true;
  bool ShowRoot = true;
  bool ShowButtons = true;
  bool HideSelection = true;
  bool ReadOnly = true;
  bool RowSelect = false;
};

class TTreeView : public TWinControl {
public:
  TTreeView(TWinControl* AParent, const TCreateArgs& Args, const TTreeViewArgs& Options = {});
  ~TTreeView() override;

  // A new last child of Parent, or a new top-level node for null.
  TTreeNode* AddChild(TTreeNode* Parent, const std::wstring& Text, intptr_t Data = 0);
  // Deletes a node with everything below it.
  void Delete(TTreeNode* Node);
  void Clear();
  // All nodes, top-level ones and those below.
  int Count() const { return static_cast<int>(FNodes.size()); }
  int TopCount() const { return static_cast<int>(FTopNodes.size()); }
  TTreeNode* TopItem(int Index) const { return FTopNodes[static_cast<size_t>(Index)]; }
  // Every node in tree order (parents before their children).
  std::vector<TTreeNode*> AllNodes() const;
  TTreeNode* NodeOf(HTREEITEM Item) const;
  TTreeNode* GetNodeAt(int X, int Y) const;

  TTreeNode* Selected() const;
  void SetSelected(TTreeNode* Node);
  void FullExpand();
  void FullCollapse();
  // Suspends painting and the scroll bars while many nodes change; the
  // calls nest.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount > 0; }

  // Images of the nodes, not owned; pixels at the indent scale with the DPI.
  void SetImages(HIMAGELIST Images);
  int Indent() const { return static_cast<int>(SendMessageW(FHandle, TVM_GETINDENT, 0, 0)); }
  // In 96-dpi pixels, like every design value.
  void SetIndent(int Value);
  bool CheckBoxes() const { return FOptions.CheckBoxes; }

  std::function<void(TControl* Sender, TTreeNode* Node)> OnChange;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  // After the control's own handling of the press, so a click on a node
  // has selected it. Keys: OnKeyDown and OnKeyPress of every control, which
  // consume a key by setting it to 0.
  TMouseEvent OnMouseDownAt;

protected:
  bool Notify(NMHDR& Header, LRESULT& Result) override;
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  void ChangeScale(int M, int D) override;

private:
  // The window colours last given to the control, to follow the style.
  COLORREF FViewColors = CLR_NONE;
  friend class TTreeNode;
  LRESULT CustomDraw(NMTVCUSTOMDRAW& Draw) const;
  void ForgetNode(TTreeNode* Node);
  void ApplyPendingChecks();
  TTreeViewArgs FOptions;
  std::vector<std::unique_ptr<TTreeNode>> FNodes;
  std::vector<TTreeNode*> FTopNodes;
  int FIndent96 = 0;
  int FUpdateCount = 0;
  bool FChecksPending = false;
};

// --- TListView --------------------------------------------------------------

class TListView;

class TListItem {
public:
  TListItem(const TListItem&) = delete;
  TListItem& operator=(const TListItem&) = delete;

  TListView& ListView() const { return FOwner; }
  int Index() const;
  std::wstring Caption() const;
  void SetCaption(const std::wstring& Value);
  // The texts of the columns after the first.
  std::vector<std::wstring> SubItems() const;
  void SetSubItems(const std::vector<std::wstring>& Value);
  std::wstring SubItem(int Index) const;
  void SetSubItem(int Index, const std::wstring& Value);
  intptr_t Data = 0;

  bool Selected() const;
  void SetSelected(bool Value);
  bool Focused() const;
  void SetFocused(bool Value);
  bool Checked() const;
  void SetChecked(bool Value);
  // The picture of the list's state images the item shows, -1 for none
  // (with check boxes 0 is the empty box and 1 the ticked one).
  int StateIndex() const;
  void SetStateIndex(int Value);
  RECT DisplayRect() const;
  void MakeVisible();

private:
  friend class TListView;
  explicit TListItem(TListView& AOwner) : FOwner(AOwner) {}
  TListView& FOwner;
};

struct TListColumn {
  std::wstring Caption;
  int Width = 50;  // 96-dpi pixels
  TAlignment Alignment = taLeftJustify;
};

struct TListViewArgs {
  std::vector<TListColumn> Columns = {};
  bool CheckBoxes = false;
  bool MultiSelect = false;
  bool RowSelect = false;
  bool GridLines = false;
  bool HideSelection = true;
  bool ReadOnly = true;
  bool ShowColumnHeaders = true;
  // The list holds only a count; OnData describes a row when it is shown.
  bool OwnerData = false;
  // OnDrawItem draws every row; the control draws only the header and the
  // empty area below the rows.
  bool OwnerDraw = false;
};

// One row of an owner-data list as OnData describes it: the texts of the
// columns (missing ones are empty), the image of the first column and the
// picture of the state images (-1 for none).
struct TListRow {
  std::vector<std::wstring> Texts;
  int ImageIndex = -1;
  int StateIndex = -1;
};

// How a row is about to be drawn: the handler of OnCustomDrawItem may give
// its text a colour of its own; clNone leaves the row to the control. A
// selected row keeps the control's highlight colours.
struct TListItemDraw {
  TColor TextColor = clNone;
};

// A list view in report style. Its items are objects of their own
// (AddItem, Item), or, with OwnerData, only a count: the rows are described
// on demand by OnData, so a list of many thousand rows costs nothing until
// a row is painted. Selection, focus and scrolling work the same in both
// modes through the index-based methods; the TListItem objects exist only
// in the first.
class TListView : public TWinControl {
public:
  TListView(TWinControl* AParent, const TCreateArgs& Args, const TListViewArgs& Options = {});
  ~TListView() override;

  int ColumnCount() const { return FColumnCount; }
  void AddColumn(const TListColumn& Column);
  // In pixels of the current DPI.
  int ColumnWidth(int Index) const;
  void SetColumnWidth(int Index, int Value);
  std::wstring ColumnCaption(int Index) const;
  void SetColumnCaption(int Index, const std::wstring& Value);
  // Column titles are translated with the hint; the items are data.
  void TranslateTexts(TTextTranslation& Translation) override;

  int ItemCount() const { return FOptions.OwnerData ? FCount : static_cast<int>(FItems.size()); }
  // Not with OwnerData (there are no item objects then).
  TListItem* Item(int Index) const { return FItems[static_cast<size_t>(Index)].get(); }
  // Not with OwnerData: raises.
  TListItem* AddItem(const std::wstring& Caption, const std::vector<std::wstring>& SubItems = {}, intptr_t Data = 0);
  void Delete(int Index);
  void Clear();
  void BeginUpdate();
  void EndUpdate();

  bool OwnerData() const { return FOptions.OwnerData; }
  // The number of rows of an owner-data list. Rows that remain keep their
  // selection and the focus, and the list keeps its scroll position; the
  // rows are described anew.
  void SetItemCount(int Value);
  // The rows First to Last are described anew (their data changed); of
  // them only the rows on screen are drawn now, whatever the range.
  void UpdateItems(int First, int Last);

  // The first selected item, or null (always null with OwnerData); setting
  // it selects that item alone.
  TListItem* Selected() const;
  void SetSelected(TListItem* Item);
  // The first selected row, -1 for none; setting it selects that row alone,
  // focused and scrolled into view.
  int ItemIndex() const;
  void SetItemIndex(int Value);
  bool Selected(int Index) const;
  void SetSelected(int Index, bool Value);
  int SelCount() const { return static_cast<int>(SendMessageW(FHandle, LVM_GETSELECTEDCOUNT, 0, 0)); }
  std::vector<int> SelectedIndexes() const;
  // The row that has the focus, -1 for none.
  int FocusedIndex() const;
  void SelectAll();
  void ClearSelection();
  // Scrolls the row into view, wholly or, with PartialOK, until some of
  // it shows.
  void MakeVisible(int Index, bool PartialOK = false);
  // Not with OwnerData (null); IndexAt serves both kinds of list.
  TListItem* GetItemAt(int X, int Y) const;
  // The row at a point of the client area (anywhere across the row), -1
  // for none.
  int IndexAt(int X, int Y) const;
  // Row Index across all columns, in client coordinates; empty for a row
  // that does not exist.
  RECT ItemRect(int Index) const;
  bool MultiSelect() const { return FOptions.MultiSelect; }
  bool CheckBoxes() const { return FOptions.CheckBoxes; }
  bool OwnerDraw() const { return FOptions.OwnerDraw; }
  // The small images of the first column (TListRow::ImageIndex, or the
  // items' image), not owned; given again after the pictures changed size,
  // so that the rows follow. The column headers show their pictures from
  // the same list (SetColumnImage).
  void SetImages(HIMAGELIST Images);
  // The state images (TListRow::StateIndex, TListItem::StateIndex), not
  // owned; the rows are at least as high as these pictures, which is all
  // an owner-drawn list may want of them. Given again after the pictures
  // changed size. Takes the place of the check boxes' own pictures.
  void SetStateImages(HIMAGELIST Images);
  // The picture of the small images shown at the right of a column's
  // caption (a sort mark); -1 for none.
  int ColumnImage(int Index) const;
  void SetColumnImage(int Index, int Image);
  // Orders the items (not with OwnerData: raises) by Compare, which is
  // negative when A goes before B; items that compare equal keep their
  // order. Selection and focus stay with their items.
  void SortItems(const std::function<int(TListItem* A, TListItem* B)>& Compare);
  // Paints all rows anew.
  void Invalidate() { InvalidateRect(FHandle, nullptr, FALSE); }
  // The canvas of the current OnDrawItem, bound to the request's device context.
  TCanvas& Canvas() { return FCanvas; }
  // A number the program keeps with the list (its sort order, say).
  intptr_t Tag = 0;

  // Describes row Index of an owner-data list.
  std::function<void(TControl* Sender, int Index, TListRow& Row)> OnData;

  // A change of an item's selection (not with OwnerData).
  std::function<void(TControl* Sender, TListItem* Item, bool Selected)> OnSelectItem;
  // A change of an item's state: selection, focus or check mark. With
  // OwnerData the item is null: the change may concern many rows at once.
  std::function<void(TControl* Sender, TListItem* Item)> OnChange;
  std::function<void(TControl* Sender, TListItem* Item)> OnItemChecked;
  std::function<void(TControl* Sender, int Column)> OnColumnClick;
  // Before row Index is drawn; only while it is set does the control ask.
  std::function<void(TControl* Sender, int Index, TListItemDraw& Draw)> OnCustomDrawItem;
  // With OwnerDraw: draws row Index into Rect (the whole row, client
  // coordinates) on Canvas. The brush and font come set for the state:
  // the highlight for a selected row, the list's colours otherwise; the
  // handler fills the row itself. Rows are drawn this way in both kinds of
  // list.
  std::function<void(TControl* Sender, int Index, const RECT& Rect, TOwnerDrawState State)> OnDrawItem;
  // A mouse button went down at a point, before the list acts on it.
  TMouseEvent OnMouseDownAt;
  // The mouse moved to a point of the client area; Index is the row under
  // it, -1 for none.
  std::function<void(TControl* Sender, TShiftState Shift, int X, int Y, int Index)> OnMouseMove;
  // The mouse left the client area (after at least one OnMouseMove).
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  bool Notify(NMHDR& Header, LRESULT& Result) override;
  void ChangeScale(int M, int D) override;
  // Describes a row of an owner-data list: OnData, unless a list of its
  // own kind describes its rows itself.
  virtual void DoData(int Index, TListRow& Row) {
    if (OnData) OnData(this, Index, Row);
  }

private:
  // The window colours last given to the control, to follow the style.
  COLORREF FViewColors = CLR_NONE;
  friend class TListItem;
  int IndexOf(const TListItem* Item) const;
  // The row OnData described last: a painted row asks once per column.
  const TListRow& Row(int Index);
  void GetDispInfo(NMLVDISPINFOW& Info);
  int FindRow(const NMLVFINDITEMW& Find);
  LRESULT CustomDraw(NMLVCUSTOMDRAW& Draw);
  void DrawRow(HDC DC, int Index);
  void MouseMoved(WPARAM Keys, LPARAM Point);
  TListViewArgs FOptions;
  TCanvas FCanvas;
  // A leave of the client area is asked for.
  bool FTrackingLeave = false;
  std::vector<std::unique_ptr<TListItem>> FItems;
  int FColumnCount = 0;
  int FUpdateCount = 0;
  int FCount = 0;
  TListRow FRow;
  int FRowIndex = -1;
};

// --- TDateTimePicker --------------------------------------------------------

enum TDateTimeKind { dtkDate, dtkTime };

class TDateTimePicker : public TWinControl {
public:
  TDateTimePicker(TWinControl* AParent, const TCreateArgs& Args, TDateTimeKind AKind = dtkDate);
  TDateTimeKind Kind() const { return FKind; }
  // A picture in the picker's own notation ("dd.MM.yyyy", "HH:mm"); empty
  // for the locale's short date or time.
  const std::wstring& Format() const { return FFormat; }
  void SetFormat(const std::wstring& Value);
  TDateTime DateTime() const;
  void SetDateTime(TDateTime Value);
  // The whole days, or the fraction of the day.
  TDateTime Date() const;
  void SetDate(TDateTime Value);
  TDateTime Time() const;
  void SetTime(TDateTime Value);

  TNotifyEvent OnChange;

  HBRUSH ControlColors(UINT Msg, HDC DC) override;

protected:
  bool Notify(NMHDR& Header, LRESULT& Result) override;
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
  // The month calendar's colours follow the style (checked before each paint).
  void FollowStyleColors();
  COLORREF FCalendarColors = CLR_NONE;
  TDateTimeKind FKind;
  std::wstring FFormat;
};

// --- TUpDown ----------------------------------------------------------------

enum TUDBtnType { btNext, btPrev };
enum TUpDownDirection { updNone, updUp, updDown };
enum TUDOrientation { udVertical, udHorizontal };

// A spin button. With an Associate it sits at the associate's right edge and
// writes its position into it as text.
class TUpDown : public TWinControl {
public:
  TUpDown(TWinControl* AParent, const TCreateArgs& Args, TUDOrientation Orientation = udVertical);
  TWinControl* Associate() const { return FAssociate; }
  void SetAssociate(TWinControl* Value);
  int Min() const { return FMin; }
  void SetMin(int Value);
  int Max() const { return FMax; }
  void SetMax(int Value);
  int Position() const;
  void SetPosition(int Value);
  int Increment() const { return FIncrement; }
  void SetIncrement(int Value);
  bool Wrap = false;

  // Before a click moves the position; AllowChange false keeps it.
  std::function<void(TControl* Sender, bool& AllowChange, int NewValue, TUpDownDirection Direction)> OnChangingEx;
  // After a click moved the position.
  std::function<void(TControl* Sender, TUDBtnType Button)> OnClick;

protected:
  bool Notify(NMHDR& Header, LRESULT& Result) override;

private:
  void ApplyRange();
  TWinControl* FAssociate = nullptr;
  int FMin = 0, FMax = 100, FIncrement = 1;
};

// --- TStatusBar -------------------------------------------------------------

// A bar at the bottom of the form: one simple text, or panels of given
// widths where the last one takes the rest.
class TStatusBar : public TWinControl {
public:
  // Bounds from Args; without a height the bar is 19 pixels high at 96 dpi and aligned to the bottom.
  TStatusBar(TWinControl* AParent, const TCreateArgs& Args);
  bool SimplePanel() const { return FSimplePanel; }
  void SetSimplePanel(bool Value);
  std::wstring SimpleText() const { return FSimpleText; }
  void SetSimpleText(const std::wstring& Value);
  // Width in 96-dpi pixels.
  int AddPanel(int Width, const std::wstring& Text = {});
  int PanelCount() const { return static_cast<int>(FPanels.size()); }
  std::wstring PanelText(int Index) const;
  void SetPanelText(int Index, const std::wstring& Value);
  // In pixels of the current DPI.
  int PanelWidth(int Index) const { return FPanels[static_cast<size_t>(Index)].Width; }

protected:
  void ChangeScale(int M, int D) override;

private:
  struct TPanelData {
    int Width;
    std::wstring Text;
  };
  void ApplyParts();
  std::vector<TPanelData> FPanels;
  std::wstring FSimpleText;
  bool FSimplePanel = false;
};

// --- TProgressBar -----------------------------------------------------------

enum TProgressBarStyle { pbstNormal, pbstMarquee };

class TProgressBar : public TWinControl {
public:
  TProgressBar(TWinControl* AParent, const TCreateArgs& Args);
  int Min() const { return static_cast<int>(SendMessageW(FHandle, PBM_GETRANGE, TRUE, 0)); }
  void SetMin(int Value) { SendMessageW(FHandle, PBM_SETRANGE32, static_cast<WPARAM>(Value), Max()); }
  int Max() const { return static_cast<int>(SendMessageW(FHandle, PBM_GETRANGE, FALSE, 0)); }
  void SetMax(int Value) { SendMessageW(FHandle, PBM_SETRANGE32, static_cast<WPARAM>(Min()), Value); }
  int Position() const { return static_cast<int>(SendMessageW(FHandle, PBM_GETPOS, 0, 0)); }
  void SetPosition(int Value) { SendMessageW(FHandle, PBM_SETPOS, static_cast<WPARAM>(Value), 0); }
  TProgressBarStyle Style() const { return FStyle; }
  // A marquee bar moves by itself for work of unknown length.
  void SetStyle(TProgressBarStyle Value);

private:
  TProgressBarStyle FStyle = pbstNormal;
};

// --- TPageControl, TTabSheet ------------------------------------------------

class TPageControl;

// One page: a container that fills the page control's display area.
class TTabSheet : public TWinControl {
public:
  // The caption is the tab's text.
  TTabSheet(TPageControl* APageControl, const TCreateArgs& Args);
  ~TTabSheet() override;
  TPageControl* PageControl() const { return FPageControl; }
  void SetText(const std::wstring& Value) override;
  int PageIndex() const;
  // The index among the visible tabs, -1 without a tab.
  int TabIndex() const;
  bool TabVisible() const { return FTabVisible; }
  void SetTabVisible(bool Value);

private:
  friend class TPageControl;
  void Place(const RECT& Area);
  TPageControl* FPageControl;
  bool FTabVisible = true;
};

enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };

class TPageControl : public TWinControl {
public:
  TPageControl(TWinControl* AParent, const TCreateArgs& Args, TTabStyle Style = tsTabs);
  int PageCount() const { return static_cast<int>(FPages.size()); }
  TTabSheet* Pages(int Index) const { return FPages[static_cast<size_t>(Index)]; }
  TTabSheet* ActivePage() const { return FActivePage; }
  // Shows the page (also one without a tab) and hides the others; no events.
  void SetActivePage(TTabSheet* Page);
  int ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }
  void SetActivePageIndex(int Value) { SetActivePage(Value >= 0 && Value < PageCount() ? Pages(Value) : nullptr); }
  // The area of the pages, in the page control's client coordinates.
  RECT DisplayRect() const;

  // The user chose another tab; OnChanging may refuse.
  std::function<void(TControl* Sender, bool& AllowChange)> OnChanging;
  TNotifyEvent OnChange;

protected:
  bool Notify(NMHDR& Header, LRESULT& Result) override;
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  void ChangeScale(int M, int D) override;
  void FontChanged(HFONT Font) override;
  // The tabs under a custom style.
  bool DrawItem(DRAWITEMSTRUCT& Item) override;

private:
  friend class TTabSheet;
  // Under a custom style we draw the tabs (the control draws them only in
  // the system's colours); checked before each paint.
  void FollowStyle();
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  void UpdateTabs();
  void PlacePages();
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActivePage = nullptr;
};
