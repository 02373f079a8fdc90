/*
 * Wraps the system's common controls (tree view, list view, date and time picker, up-down button,
 * status bar, progress bar and tab control with its sheets) as objects over their window handles.
 * Most state lives in the windows; the objects keep side tables: tree nodes and list items are
 * owned in vectors, and each one's address is stored as its window item's lParam so that
 * notifications lead back to it. Messages reach each control through WndProc and notifications
 * through Notify, where the events are raised and the colours are adapted to the active style at
 * paint time. An owner-data list holds no items and asks DoData for one cached row at a time. Tab
 * sheets join their page control when made, and the page control rebuilds its tab strip and places
 * every sheet in its display area.
 */
#include "platform/ComCtrls.h"

#include <uxtheme.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "platform/Exceptions.h"
#include "platform/Gettext.h"
#include "platform/Graphics.h"
#include "platform/Themes.h"

namespace {

// Registers the common control classes once per process: the static's initializer runs only on the
// first call, and every constructor below calls this before CreateHandle. A failure is not
// reported here; it shows when the window cannot be created.
void InitCommonControlClasses() {
  static const bool done = [] {
    INITCOMMONCONTROLSEX init{sizeof(init), ICC_TREEVIEW_CLASSES | ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES |
                                                ICC_UPDOWN_CLASS | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS |
                                                ICC_TAB_CLASSES};
    return InitCommonControlsEx(&init) != 0;
  }();
  (void)done;
}

// Suspends a control's painting; nested calls count.
void SetRedraw(HWND Wnd, int& Count, bool Begin) {
  // Count belongs to the control and makes calls nest: only the outermost Begin stops drawing, and
  // only the End that brings Count back to 0 restarts it. Begin, Begin, End, End sends FALSE once
  // and TRUE once; an End at 0 does nothing.
  if (Begin) {
    if (Count++ == 0) SendMessageW(Wnd, WM_SETREDRAW, FALSE, 0);
  } else if (Count > 0 && --Count == 0) {
    SendMessageW(Wnd, WM_SETREDRAW, TRUE, 0);
    // Painting was off while items changed, so nothing on screen reflects those changes until the
    // whole client area is painted again.
    InvalidateRect(Wnd, nullptr, TRUE);
  }
}

// The low word of the length answer holds the length (a status bar puts flags in the high word).
// One more character makes room for the terminator, and the string is then cut at its first null.
std::wstring WindowTextOf(HWND Wnd, UINT LengthMessage, UINT TextMessage, WPARAM Index) {
  const LRESULT length = LOWORD(SendMessageW(Wnd, LengthMessage, Index, 0));
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  SendMessageW(Wnd, TextMessage, Index, reinterpret_cast<LPARAM>(text.data()));
  text.resize(wcslen(text.c_str()));
  return text;
}

// The window class of tab sheets, registered by the TTabSheet constructor.
const wchar_t kTabSheetClass[] = L"CorvaneTabSheet";

}  // namespace

// --- TDateTime and SYSTEMTIME -----------------------------------------------

bool DateTimeToSystemTime(TDateTime Value, SYSTEMTIME& Time) {
  // Decodes into a local, so Time is left untouched when the value cannot be decoded or its year
  // lies before 1601, both of which give false.
  SYSTEMTIME time{};
  if (!DecodeSystemTime(Value, time) || time.wYear < 1601) return false;
  Time = time;
  return true;
}

TDateTime SystemTimeToDateTime(const SYSTEMTIME& Time) { return EncodeSystemTime(Time); }

// --- TTreeNode --------------------------------------------------------------

int TTreeNode::Index() const {
  // The position among the siblings, the tree's top nodes for a node without a parent. A node
  // missing from that list gives the sibling count.
  const auto& siblings = FParent ? FParent->FChildren : FOwner.FTopNodes;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// Counts the ancestors: a top node is at level 0, its child at 1.
int TTreeNode::Level() const {
  int level = 0;
  for (const TTreeNode* node = FParent; node; node = node->FParent) ++level;
  return level;
}

// A fixed buffer of 1024 characters: a longer label comes back cut to what fits with its
// terminator, and the result ends at the first null.
std::wstring TTreeNode::Text() const {
  std::wstring text(1024, L'\0');
  TVITEMW item{};
  item.mask = TVIF_TEXT;
  item.hItem = FItem;
  item.pszText = text.data();
  item.cchTextMax = static_cast<int>(text.size());
  SendMessageW(FOwner.Handle(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  text.resize(wcslen(text.c_str()));
  return text;
}

// The text only has to last for the call; the control takes its own copy of it.
void TTreeNode::SetText(const std::wstring& Value) {
  TVITEMW item{};
  item.mask = TVIF_TEXT;
  item.hItem = FItem;
  item.pszText = const_cast<wchar_t*>(Value.c_str());
  SendMessageW(FOwner.Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

namespace {

// Both image fields are filled and Mask chooses which one the control reads, so one helper serves
// the normal and the selected image.
void SetNodeImage(HWND Tree, HTREEITEM Node, UINT Mask, int Value) {
  TVITEMW item{};
  item.mask = Mask;
  item.hItem = Node;
  item.iImage = item.iSelectedImage = Value;
  SendMessageW(Tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

}  // namespace

// The index is kept in the object as well as sent to the window.
void TTreeNode::SetImageIndex(int Value) {
  FImageIndex = Value;
  SetNodeImage(FOwner.Handle(), FItem, TVIF_IMAGE, Value);
}

void TTreeNode::SetSelectedIndex(int Value) {
  FSelectedIndex = Value;
  SetNodeImage(FOwner.Handle(), FItem, TVIF_SELECTEDIMAGE, Value);
}

// Reads only the expanded bit of the item's state from the window; nothing is cached.
bool TTreeNode::Expanded() const {
  return (SendMessageW(FOwner.Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(FItem), TVIS_EXPANDED) &
          TVIS_EXPANDED) != 0;
}

// The node is expanded before its children; with Recurse the whole subtree below it opens.
void TTreeNode::Expand(bool Recurse) {
  SendMessageW(FOwner.Handle(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(FItem));
  if (Recurse)
    for (TTreeNode* child : FChildren) child->Expand(true);
}

void TTreeNode::Collapse(bool Recurse) {
  SendMessageW(FOwner.Handle(), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(FItem));
  if (Recurse)
    for (TTreeNode* child : FChildren) child->Collapse(true);
}

// Compares the tree's caret node, mapped back through its lParam, with this node.
bool TTreeNode::Selected() const { return FOwner.Selected() == this; }

// Clearing the selection is done only by the node that holds it; clearing an unselected node
// leaves the tree's selection alone.
void TTreeNode::SetSelected(bool Value) {
  if (Value) {
    FOwner.SetSelected(this);
  } else if (Selected()) {
    FOwner.SetSelected(nullptr);
  }
}

// While marks are pending (set while the tree was hidden) the cached mark answers, since the
// window's may not hold yet. The state image index sits in bits 12 to 15: 2 is the checked box, 1
// the empty one.
bool TTreeNode::Checked() const {
  if (FOwner.FChecksPending) return FChecked;
  const auto state =
      SendMessageW(FOwner.Handle(), TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(FItem), TVIS_STATEIMAGEMASK);
  return ((state & TVIS_STATEIMAGEMASK) >> 12) == 2;
}

// The mark is cached first so that ApplyPendingChecks can send it again; when the tree is not
// visible it is flagged for that.
void TTreeNode::SetChecked(bool Value) {
  FChecked = Value;
  TVITEMW item{};
  item.mask = TVIF_STATE;
  item.hItem = FItem;
  item.stateMask = TVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(Value ? 2 : 1);
  SendMessageW(FOwner.Handle(), TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));
  if (!IsWindowVisible(FOwner.Handle())) FOwner.FChecksPending = true;
}

// TVM_GETITEMRECT returns FALSE for an item that is not visible, which gives an empty rectangle
// here. TextOnly limits the rectangle to the label.
RECT TTreeNode::DisplayRect(bool TextOnly) const {
  // The message takes the item in the rectangle's place.
  RECT rc{};
  std::memcpy(&rc, &FItem, sizeof(FItem));
  if (!SendMessageW(FOwner.Handle(), TVM_GETITEMRECT, TextOnly, reinterpret_cast<LPARAM>(&rc))) return RECT{};
  return rc;
}

// Finds the icon by hit tests leftward from the label. With 16-pixel icons and the label at x 40,
// the search stops at 0; if the icon covers x 18 to 33, the first scan stops at 34 and the second
// at 18, giving the rectangle from 18 to 34.
RECT TTreeNode::ImageRect() const {
  const RECT text = DisplayRect(true);
  if (IsRectEmpty(&text)) return RECT{};
  const HWND tree = FOwner.Handle();
  const auto images = reinterpret_cast<HIMAGELIST>(SendMessageW(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
  int cx = 0, cy = 0;
  if (!images || !ImageList_GetIconSize(images, &cx, &cy) || cx <= 0) return RECT{};
  // The gap between image and text is the control's own (and differs
  // between versions): the control is asked where its image lies, along the
  // middle of the text.
  const int y = (text.top + text.bottom) / 2;
  // A point counts as image only when it hits this very item's icon.
  const auto onImage = [&](int X) {
    TVHITTESTINFO hit{};
    hit.pt = {X, y};
    SendMessageW(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    return hit.hItem == FItem && (hit.flags & TVHT_ONITEMICON) != 0;
  };
  // At most two icon widths and eight pixels left of the label are searched; nothing found there
  // gives an empty rectangle.
  const int limit = text.left - 2 * cx - 8;
  // right ends one past the icon's last pixel: the scan moves left while the pixel just before it
  // is not yet on the icon.
  int right = text.left;
  while (right > limit && !onImage(right - 1)) --right;
  // The scan reached the limit without finding the icon.
  if (right <= limit) return RECT{};
  // From the icon's rightmost pixel the scan continues while the pixel to the left is still on the
  // icon, giving its left edge.
  int left = right - 1;
  while (left > limit && onImage(left - 1)) --left;
  return RECT{left, text.top, right, text.bottom};
}

// The control expands the ancestors and scrolls as far as needed to bring the node into view.
void TTreeNode::MakeVisible() { SendMessageW(FOwner.Handle(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(FItem)); }

// --- TTreeView --------------------------------------------------------------

TTreeView::TTreeView(TWinControl* AParent, const TCreateArgs& Args, const TTreeViewArgs& Options)
    : TWinControl(AParent, Args), FOptions(Options) {
  // The classes must be registered before the window of this class is created.
  InitCommonControlClasses();
  DWORD style = WS_TABSTOP;
  if (Options.ShowLines) style |= TVS_HASLINES;
  if (Options.ShowRoot) style |= TVS_LINESATROOT;
  if (Options.ShowButtons) style |= TVS_HASBUTTONS;
  // Unless HideSelection, the selection stays visible when the tree loses the focus.
  if (!Options.HideSelection) style |= TVS_SHOWSELALWAYS;
  // Labels can be edited in place unless the tree is read-only.
  if (!Options.ReadOnly) style |= TVS_EDITLABELS;
  if (Options.RowSelect) style |= TVS_FULLROWSELECT;
  CreateHandle(WC_TREEVIEWW, style, WS_EX_CLIENTEDGE);
  // The check boxes' state images are made when the style is set after creation.
  if (Options.CheckBoxes) SetWindowLongPtrW(FHandle, GWL_STYLE, GetWindowLongPtrW(FHandle, GWL_STYLE) | TVS_CHECKBOXES);
}

// FNodes owns every node, so the defaulted destructor frees them all.
TTreeView::~TTreeView() = default;

// The node object is made before the window item so that its address can go in the item's lParam,
// where NodeOf and the notifications find it. A new node is appended after its siblings
// (TVI_LAST); a null Parent makes a top node.
TTreeNode* TTreeView::AddChild(TTreeNode* Parent, const std::wstring& Text, intptr_t Data) {
  auto node = std::unique_ptr<TTreeNode>(new TTreeNode(*this, Parent));
  node->Data = Data;
  TVINSERTSTRUCTW insert{};
  insert.hParent = Parent ? Parent->FItem : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_PARAM;
  insert.item.pszText = const_cast<wchar_t*>(Text.c_str());
  insert.item.lParam = reinterpret_cast<LPARAM>(node.get());
  node->FItem =
      reinterpret_cast<HTREEITEM>(SendMessageW(FHandle, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  // The unique_ptr still owns the node, so it is freed when this throws, and no list has seen it
  // yet.
  if (!node->FItem) throw Exception(_(L"A tree node could not be added."));
  // Sibling lists hold plain pointers; only FNodes owns.
  TTreeNode* result = node.get();
  (Parent ? Parent->FChildren : FTopNodes).push_back(result);
  // From here the node belongs to the tree.
  FNodes.push_back(std::move(node));
  // A new node starts unchecked, as the window shows it.
  if (FOptions.CheckBoxes) result->SetChecked(false);
  return result;
}

// Frees the node and its subtree, children first, by erasing their owners from FNodes; it runs
// over a copy of the child list. Each erase walks all of FNodes, so a subtree of k nodes costs k
// passes.
void TTreeView::ForgetNode(TTreeNode* Node) {
  for (TTreeNode* child : std::vector<TTreeNode*>(Node->FChildren)) ForgetNode(child);
  FNodes.erase(std::remove_if(FNodes.begin(), FNodes.end(), [Node](const auto& n) { return n.get() == Node; }),
               FNodes.end());
}

// A null node is ignored. The single message removes the node's whole subtree from the window.
void TTreeView::Delete(TTreeNode* Node) {
  if (!Node) return;
  // The window lets go of the node (and may select another) before the objects go.
  SendMessageW(FHandle, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(Node->FItem));
  // The node leaves its parent's list (or the top list) while its pointers are still valid.
  auto& siblings = Node->FParent ? Node->FParent->FChildren : FTopNodes;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), Node), siblings.end());
  // Node and every descendant are destroyed here; no pointer to them may be used afterwards.
  ForgetNode(Node);
}

// TVI_ROOT removes every item from the window in one message; the objects go afterwards.
void TTreeView::Clear() {
  SendMessageW(FHandle, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  FTopNodes.clear();
  FNodes.clear();
}

// Depth first, each node before its children and siblings in the order added: top nodes A
// (children B, C) and D give A, B, C, D.
std::vector<TTreeNode*> TTreeView::AllNodes() const {
  std::vector<TTreeNode*> nodes;
  std::function<void(TTreeNode*)> walk = [&](TTreeNode* node) {
    nodes.push_back(node);
    for (TTreeNode* child : node->FChildren) walk(child);
  };
  for (TTreeNode* node : FTopNodes) walk(node);
  return nodes;
}

// The lParam was set to the node's address in AddChild. A null item, or one the window cannot
// read, gives null.
TTreeNode* TTreeView::NodeOf(HTREEITEM Item) const {
  if (!Item) return nullptr;
  TVITEMW item{};
  item.mask = TVIF_PARAM;
  item.hItem = Item;
  if (!SendMessageW(FHandle, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item))) return nullptr;
  return reinterpret_cast<TTreeNode*>(item.lParam);
}

// Client coordinates; only points on an item's label, icon or state icon count, not the indent or
// the space right of the label.
TTreeNode* TTreeView::GetNodeAt(int X, int Y) const {
  TVHITTESTINFO hit{};
  hit.pt = {X, Y};
  SendMessageW(FHandle, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  return (hit.flags & TVHT_ONITEM) ? NodeOf(hit.hItem) : nullptr;
}

// The caret item is the selected one.
TTreeNode* TTreeView::Selected() const {
  return NodeOf(reinterpret_cast<HTREEITEM>(SendMessageW(FHandle, TVM_GETNEXTITEM, TVGN_CARET, 0)));
}

// A null node sends a null item, which leaves no node selected.
void TTreeView::SetSelected(TTreeNode* Node) {
  SendMessageW(FHandle, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Node ? Node->FItem : nullptr));
}

void TTreeView::FullExpand() {
  for (TTreeNode* node : FTopNodes) node->Expand(true);
}

void TTreeView::FullCollapse() {
  for (TTreeNode* node : FTopNodes) node->Collapse(true);
}

// Nests with EndUpdate through FUpdateCount.
void TTreeView::BeginUpdate() { SetRedraw(FHandle, FUpdateCount, true); }

void TTreeView::EndUpdate() { SetRedraw(FHandle, FUpdateCount, false); }

void TTreeView::SetImages(HIMAGELIST Images) {
  SendMessageW(FHandle, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(Images));
}

// Value is in pixels at 96 dots per inch and is kept for rescaling; the window gets it scaled to
// the current resolution.
void TTreeView::SetIndent(int Value) {
  FIndent96 = Value;
  SendMessageW(FHandle, TVM_SETINDENT, static_cast<WPARAM>(ScaleFrom96(Value, CurrentPPI())), 0);
}

// The indent is scaled again from the kept 96-dpi value rather than from the window's, so repeated
// rescales gather no rounding; 0 leaves the control's own indent.
void TTreeView::ChangeScale(int M, int D) {
  TWinControl::ChangeScale(M, D);
  if (FIndent96) SendMessageW(FHandle, TVM_SETINDENT, static_cast<WPARAM>(ScaleFrom96(FIndent96, CurrentPPI())), 0);
}

// Sends every node's cached mark again. It is called only once the tree is visible, so SetChecked
// does not flag the marks as pending again, and Checked reads the window from then on.
void TTreeView::ApplyPendingChecks() {
  // Wine forgets check marks set while the tree was hidden; the marks asked
  // for are set again once it shows.
  if (!FChecksPending) return;
  FChecksPending = false;
  for (const auto& node : FNodes) node->SetChecked(node->FChecked);
}

namespace {

// Tree and list views paint with colours of their own: they follow the
// active style's window colours (checked before each paint).
void FollowStyleColors(HWND Wnd, bool Tree, COLORREF& Last) {
  // Last holds the background last sent: while it stays the same, a paint sends nothing.
  const COLORREF back = ToColorRef(StyleServices().GetSystemColor(clWindow));
  const COLORREF text = ToColorRef(StyleServices().GetSystemColor(clWindowText));
  // Only the background is compared, so the messages go out once per change of background.
  if (back == Last) return;
  Last = back;
  if (Tree) {
    SendMessageW(Wnd, TVM_SETBKCOLOR, 0, static_cast<LPARAM>(back));
    SendMessageW(Wnd, TVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(text));
  } else {
    SendMessageW(Wnd, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(back));
    // The text background is set too, so the cells under the text match the list's background.
    SendMessageW(Wnd, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(back));
    SendMessageW(Wnd, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(text));
  }
}

}  // namespace

// The colours are checked before every paint, so a change of style shows at the next paint.
LRESULT TTreeView::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_PAINT) FollowStyleColors(FHandle, true, FViewColors);
  // Only when a handler is set does a press take this path; otherwise the message goes straight
  // on.
  if (OnMouseDownAt && (Msg == WM_LBUTTONDOWN || Msg == WM_RBUTTONDOWN || Msg == WM_MBUTTONDOWN)) {
    // The control follows a left press until the button is released (it
    // may become a drag) and selects the node then: the event comes after.
    const LRESULT result = TWinControl::WndProc(Msg, WParam, LParam);
    // The button follows from the message; middle is the only other one routed here.
    const TMouseButton button = Msg == WM_LBUTTONDOWN ? mbLeft : Msg == WM_RBUTTONDOWN ? mbRight : mbMiddle;
    // Client coordinates are taken as signed shorts, since they can be negative.
    OnMouseDownAt(this, button, KeyboardShiftState(), static_cast<short>(LOWORD(LParam)),
                  static_cast<short>(HIWORD(LParam)));
    return result;
  }
  // Pending marks are sent after the default handling of a paint or of a show, and only once the
  // window is really visible: a show message can come before the window is visible, and the paint
  // after it then applies them.
  if (FChecksPending && (Msg == WM_PAINT || (Msg == WM_SHOWWINDOW && WParam))) {
    const LRESULT result = TWinControl::WndProc(Msg, WParam, LParam);
    if (IsWindowVisible(FHandle)) ApplyPendingChecks();
    return result;
  }
  return TWinControl::WndProc(Msg, WParam, LParam);
}

// The stages: the prepaint asks for per-item notifications, and an item prepaint of a selected
// node takes the style's selection colours; CDRF_NEWFONT makes the control use them.
LRESULT TTreeView::CustomDraw(NMTVCUSTOMDRAW& Draw) const {
  // The control highlights a selected node in the system's colours, which
  // a custom style's light text cannot be read on: the style gives them.
  if (StyleServices().IsSystemStyle()) return CDRF_DODEFAULT;
  // Without this answer the control sends no item stages.
  if (Draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (Draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT || !(Draw.nmcd.uItemState & CDIS_SELECTED)) return CDRF_DODEFAULT;
  const bool focused = GetFocus() == FHandle;
  // A hidden selection shows as any other node.
  if (!focused && FOptions.HideSelection) return CDRF_DODEFAULT;
  const TCustomStyleServices::TSelectionColors colors = StyleServices().SelectionColors(focused);
  Draw.clrText = ToColorRef(colors.Text);
  Draw.clrTextBk = ToColorRef(colors.Background);
  return CDRF_NEWFONT;
}

// Answers only the codes below; false leaves others to the default handling.
bool TTreeView::Notify(NMHDR& Header, LRESULT& Result) {
  switch (Header.code) {
    case NM_CUSTOMDRAW: Result = CustomDraw(reinterpret_cast<NMTVCUSTOMDRAW&>(Header)); return true;
    case TVN_SELCHANGEDW: {
      const auto& change = reinterpret_cast<NMTREEVIEWW&>(Header);
      // itemNew's lParam holds the node pointer from AddChild; a selection cleared to no item
      // passes null.
      if (OnChange) OnChange(this, reinterpret_cast<TTreeNode*>(change.itemNew.lParam));
      Result = 0;
      return true;
    }
    case NM_CLICK:
      if (OnClick) OnClick(this);
      Result = 0;
      return true;
    case NM_DBLCLK:
      if (OnDblClick) OnDblClick(this);
      Result = 0;
      return true;
    default: return false;
  }
}

// --- TListItem --------------------------------------------------------------

int TListItem::Index() const { return FOwner.IndexOf(this); }

// The caption is sub-item -1: sub-items number from 0 for the second column, so -1 addresses the
// first.
std::wstring TListItem::Caption() const { return SubItem(-1); }

void TListItem::SetCaption(const std::wstring& Value) { SetSubItem(-1, Value); }

// The control returns the number of characters it copied, at most 1023 with this buffer; a
// negative answer gives an empty string. Index() is a linear search of the list for every call.
std::wstring TListItem::SubItem(int Index) const {
  std::wstring text(1024, L'\0');
  LVITEMW item{};
  item.iSubItem = Index + 1;
  item.pszText = text.data();
  item.cchTextMax = static_cast<int>(text.size());
  const LRESULT length = SendMessageW(FOwner.Handle(), LVM_GETITEMTEXTW, static_cast<WPARAM>(this->Index()),
                                      reinterpret_cast<LPARAM>(&item));
  text.resize(static_cast<size_t>(std::max<LRESULT>(length, 0)));
  return text;
}

// As in SubItem, Index -1 writes the caption; the window keeps its own copy of the text.
void TListItem::SetSubItem(int Index, const std::wstring& Value) {
  LVITEMW item{};
  item.iSubItem = Index + 1;
  item.pszText = const_cast<wchar_t*>(Value.c_str());
  SendMessageW(FOwner.Handle(), LVM_SETITEMTEXTW, static_cast<WPARAM>(this->Index()), reinterpret_cast<LPARAM>(&item));
}

// One text per column after the first. Trailing empty ones are dropped: columns a, empty, empty
// give just a, while empty, b is kept as both.
std::vector<std::wstring> TListItem::SubItems() const {
  std::vector<std::wstring> texts;
  for (int i = 0; i + 1 < FOwner.ColumnCount(); ++i) texts.push_back(SubItem(i));
  // Trailing empty columns are no sub-items.
  while (!texts.empty() && texts.back().empty()) texts.pop_back();
  return texts;
}

// Every column after the first is written: missing values blank their columns, and values beyond
// the columns are not used.
void TListItem::SetSubItems(const std::vector<std::wstring>& Value) {
  for (int i = 0; i + 1 < FOwner.ColumnCount(); ++i)
    SetSubItem(i, static_cast<size_t>(i) < Value.size() ? Value[static_cast<size_t>(i)] : std::wstring());
}

namespace {

// Returns only the state bits in Mask.
UINT ItemState(HWND List, int Index, UINT Mask) {
  return static_cast<UINT>(SendMessageW(List, LVM_GETITEMSTATE, static_cast<WPARAM>(Index), Mask));
}

// An Index of -1 applies the state to every item of the list.
void SetItemState(HWND List, int Index, UINT State, UINT Mask) {
  LVITEMW item{};
  item.state = State;
  item.stateMask = Mask;
  SendMessageW(List, LVM_SETITEMSTATE, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item));
}

}  // namespace

bool TListItem::Selected() const { return ItemState(FOwner.Handle(), Index(), LVIS_SELECTED) != 0; }

void TListItem::SetSelected(bool Value) {
  SetItemState(FOwner.Handle(), Index(), Value ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

bool TListItem::Focused() const { return ItemState(FOwner.Handle(), Index(), LVIS_FOCUSED) != 0; }

void TListItem::SetFocused(bool Value) {
  SetItemState(FOwner.Handle(), Index(), Value ? LVIS_FOCUSED : 0, LVIS_FOCUSED);
}

// State image 2 is the checked box of the list's check boxes, 1 the empty one.
bool TListItem::Checked() const {
  return ((ItemState(FOwner.Handle(), Index(), LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void TListItem::SetChecked(bool Value) {
  SetItemState(FOwner.Handle(), Index(), INDEXTOSTATEIMAGEMASK(Value ? 2 : 1), LVIS_STATEIMAGEMASK);
}

// The state image index less one: no state image (0) gives -1.
int TListItem::StateIndex() const {
  return static_cast<int>((ItemState(FOwner.Handle(), Index(), LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK) >> 12) - 1;
}

// The value is moved up by one and held to the four bits of the mask: -1 clears the image, and
// anything from 14 up gives image 15.
void TListItem::SetStateIndex(int Value) {
  SetItemState(FOwner.Handle(), Index(), INDEXTOSTATEIMAGEMASK(std::clamp(Value + 1, 0, 15)), LVIS_STATEIMAGEMASK);
}

// LVIR_BOUNDS in left asks for the whole item; an item the window cannot measure gives an empty
// rectangle.
RECT TListItem::DisplayRect() const {
  RECT rc{};
  rc.left = LVIR_BOUNDS;
  if (!SendMessageW(FOwner.Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(Index()), reinterpret_cast<LPARAM>(&rc)))
    return RECT{};
  return rc;
}

void TListItem::MakeVisible() { SendMessageW(FOwner.Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(Index()), FALSE); }

// --- TListView --------------------------------------------------------------

namespace {

// The list view's column header, a window of its own.
HWND HeaderOf(HWND List) { return reinterpret_cast<HWND>(SendMessageW(List, LVM_GETHEADER, 0, 0)); }

}  // namespace

// Always the report view. With LVS_SHAREIMAGELISTS the list does not destroy the image lists it is
// given.
TListView::TListView(TWinControl* AParent, const TCreateArgs& Args, const TListViewArgs& Options)
    : TWinControl(AParent, Args), FOptions(Options) {
  InitCommonControlClasses();
  DWORD style = WS_TABSTOP | LVS_REPORT | LVS_SHAREIMAGELISTS;
  if (!Options.MultiSelect) style |= LVS_SINGLESEL;
  if (!Options.HideSelection) style |= LVS_SHOWSELALWAYS;
  if (!Options.ReadOnly) style |= LVS_EDITLABELS;
  if (!Options.ShowColumnHeaders) style |= LVS_NOCOLUMNHEADER;
  // An owner-data list keeps no items: the window asks for each text as it draws, answered by
  // GetDispInfo.
  if (Options.OwnerData) style |= LVS_OWNERDATA;
  CreateHandle(WC_LISTVIEWW, style, WS_EX_CLIENTEDGE);
  // Double buffering for every list, whatever the options.
  DWORD extended = LVS_EX_DOUBLEBUFFER;
  if (Options.CheckBoxes) extended |= LVS_EX_CHECKBOXES;
  if (Options.RowSelect) extended |= LVS_EX_FULLROWSELECT;
  if (Options.GridLines) extended |= LVS_EX_GRIDLINES;
  SendMessageW(FHandle, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  // The state pictures of an owner-data list come from OnData.
  if (Options.OwnerData) SendMessageW(FHandle, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
  // The columns from the options are added in their order.
  for (const TListColumn& column : Options.Columns) AddColumn(column);
}

TListView::~TListView() = default;

// Column n shows sub-item n, and its width is given at 96 dpi and scaled to the current
// resolution. The column goes after the others, and the count grows only when the window accepts
// it.
void TListView::AddColumn(const TListColumn& Column) {
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
  col.fmt = Column.Alignment == taRightJustify ? LVCFMT_RIGHT
            : Column.Alignment == taCenter     ? LVCFMT_CENTER
                                               : LVCFMT_LEFT;
  col.cx = ScaleFrom96(Column.Width, CurrentPPI());
  col.pszText = const_cast<wchar_t*>(Column.Caption.c_str());
  col.iSubItem = FColumnCount;
  if (SendMessageW(FHandle, LVM_INSERTCOLUMNW, static_cast<WPARAM>(FColumnCount), reinterpret_cast<LPARAM>(&col)) < 0)
    throw Exception(_(L"A list column could not be added."));
  ++FColumnCount;
}

// The width in pixels as the window has it now, including changes the user made.
int TListView::ColumnWidth(int Index) const {
  return static_cast<int>(SendMessageW(FHandle, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(Index), 0));
}

// The width goes in the low word of the parameter.
void TListView::SetColumnWidth(int Index, int Value) {
  SendMessageW(FHandle, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(Index), MAKELPARAM(Value, 0));
}

// Each column caption is passed to the translation, which writes a translated text back into
// caption; only when it reports one is the column changed.
void TListView::TranslateTexts(TTextTranslation& Translation) {
  TranslateHint(Translation);
  for (int i = 0; i < FColumnCount; ++i) {
    std::wstring caption = ColumnCaption(i);
    if (Translation.Text(caption)) SetColumnCaption(i, caption);
  }
}

// A caption longer than 255 characters comes back cut.
std::wstring TListView::ColumnCaption(int Index) const {
  std::wstring text(256, L'\0');
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT;
  col.pszText = text.data();
  col.cchTextMax = static_cast<int>(text.size());
  SendMessageW(FHandle, LVM_GETCOLUMNW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&col));
  text.resize(wcslen(text.c_str()));
  return text;
}

// The header's format and picture are read before the text is set and written back after it. When
// the header item cannot be read, only the text is set.
void TListView::SetColumnCaption(int Index, const std::wstring& Value) {
  // Wine's list view gives the header a format of its own with the text:
  // the alignment and the picture are kept from before.
  const HWND header = HeaderOf(FHandle);
  HDITEMW before{};
  before.mask = HDI_FORMAT | HDI_IMAGE;
  const bool known =
      SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&before)) != 0;
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT;
  col.pszText = const_cast<wchar_t*>(Value.c_str());
  SendMessageW(FHandle, LVM_SETCOLUMNW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&col));
  if (known) SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&before));
}

// The widths the window has now, including the user's, are scaled: 100 pixels with M 3 and D 2
// become 150.
void TListView::ChangeScale(int M, int D) {
  TWinControl::ChangeScale(M, D);
  for (int i = 0; i < FColumnCount; ++i) SetColumnWidth(i, MulDiv(ColumnWidth(i), M, D));
}

// A linear search; -1 for an item not in the list. Every item operation that needs its index pays
// for this search.
int TListView::IndexOf(const TListItem* Item) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Item) return static_cast<int>(i);
  return -1;
}

// The new item goes at the end, so its index is the vector's last.
TListItem* TListView::AddItem(const std::wstring& Caption, const std::vector<std::wstring>& SubItems, intptr_t Data) {
  if (FOptions.OwnerData) throw Exception(L"An owner-data list has no items of its own.");
  // Known before the window notifies about the new item.
  FItems.push_back(std::unique_ptr<TListItem>(new TListItem(*this)));
  TListItem* result = FItems.back().get();
  result->Data = Data;
  LVITEMW item{};
  item.mask = LVIF_TEXT | LVIF_PARAM;
  item.iItem = static_cast<int>(FItems.size()) - 1;
  item.pszText = const_cast<wchar_t*>(Caption.c_str());
  item.lParam = reinterpret_cast<LPARAM>(result);
  // The window refused the item: the object is dropped again before the throw.
  if (SendMessageW(FHandle, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)) < 0) {
    FItems.pop_back();
    throw Exception(_(L"A list item could not be added."));
  }
  // The sub-items are written one by one after the item exists.
  for (size_t i = 0; i < SubItems.size(); ++i) result->SetSubItem(static_cast<int>(i), SubItems[i]);
  return result;
}

// Out-of-range indexes and owner-data lists are ignored. The window and the vector lose the same
// index, so the two stay in the same order.
void TListView::Delete(int Index) {
  if (Index < 0 || Index >= ItemCount() || FOptions.OwnerData) return;
  SendMessageW(FHandle, LVM_DELETEITEM, static_cast<WPARAM>(Index), 0);
  FItems.erase(FItems.begin() + Index);
}

// An owner-data list is emptied by giving it a count of 0.
void TListView::Clear() {
  if (FOptions.OwnerData) {
    SetItemCount(0);
    return;
  }
  SendMessageW(FHandle, LVM_DELETEALLITEMS, 0, 0);
  FItems.clear();
}

// A negative count becomes 0. Searching from Value - 1 finds every selected row at or past the new
// end: with Value 3 and rows 1, 4 and 7 selected, rows 4 and 7 are cleared and the search ends
// with -1, leaving row 1.
void TListView::SetItemCount(int Value) {
  if (!FOptions.OwnerData) throw Exception(L"Only an owner-data list takes a count.");
  Value = std::max(Value, 0);
  // Rows past the new end leave the selection and give up the focus, so
  // that the window's ranges never reach past the count.
  if (Value == 0) {
    SetItemState(FHandle, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  } else if (Value < FCount) {
    for (int i = Value - 1; (i = static_cast<int>(SendMessageW(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(i),
                                                               LVNI_SELECTED))) >= Value;)
      SetItemState(FHandle, i, 0, LVIS_SELECTED);
    const int focused = FocusedIndex();
    if (focused >= Value) SetItemState(FHandle, focused, 0, LVIS_FOCUSED);
  }
  FCount = Value;
  // The cached row may describe data that changed with the count, so it is dropped.
  FRowIndex = -1;
  // LVSICF_NOSCROLL keeps the scroll position while the count changes.
  SendMessageW(FHandle, LVM_SETITEMCOUNT, static_cast<WPARAM>(Value), LVSICF_NOSCROLL);
  InvalidateRect(FHandle, nullptr, TRUE);
}

// The cached row is dropped even when nothing on screen is redrawn.
void TListView::UpdateItems(int First, int Last) {
  FRowIndex = -1;
  // Only the rows on screen are drawn again: the others are asked for when
  // they scroll into view, and the control spends a rectangle on every row
  // it is given (a redraw of 100,000 rows took seconds).
  const int top = static_cast<int>(SendMessageW(FHandle, LVM_GETTOPINDEX, 0, 0));
  // The page and the row cut off below it.
  const int page = static_cast<int>(SendMessageW(FHandle, LVM_GETCOUNTPERPAGE, 0, 0)) + 1;
  // With the top row at 50 and 20 whole rows per page, the rows on screen run from 50 to 70; a
  // request for 0 to 1000 in a list of 500 rows redraws just those, and a range wholly off screen
  // sends nothing.
  First = std::max(First, top);
  Last = std::min({Last, top + page - 1, ItemCount() - 1});
  if (First <= Last) SendMessageW(FHandle, LVM_REDRAWITEMS, static_cast<WPARAM>(First), Last);
}

// One row is cached because the window asks several times for the same row (text of each column,
// image, state); DoData runs once per row. FRowIndex is -1 while DoData runs, so if it throws, no
// half-filled row counts as cached.
const TListRow& TListView::Row(int Index) {
  if (Index != FRowIndex) {
    FRow = {};
    FRowIndex = -1;
    DoData(Index, FRow);
    FRowIndex = Index;
  }
  return FRow;
}

// Requests outside the count are left unanswered, as can happen while the count shrinks.
void TListView::GetDispInfo(NMLVDISPINFOW& Info) {
  LVITEMW& item = Info.item;
  if (item.iItem < 0 || item.iItem >= FCount) return;
  const TListRow& row = Row(item.iItem);
  // Only the first column carries the row's image.
  if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0) item.iImage = row.ImageIndex;
  // Only the state image bits are replaced; the window keeps its other state bits. The index is
  // moved up by one and held to four bits, as in SetStateIndex.
  if (item.mask & LVIF_STATE) {
    item.state = (item.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(std::clamp(row.StateIndex + 1, 0, 15));
    item.stateMask |= LVIS_STATEIMAGEMASK;
  }
  // lstrcpynW cuts the text to cchTextMax characters including the terminator; a column past the
  // row's texts shows empty.
  if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0) {
    const auto column = static_cast<size_t>(std::max(item.iSubItem, 0));
    lstrcpynW(item.pszText, column < row.Texts.size() ? row.Texts[column].c_str() : L"", item.cchTextMax);
  }
}

// Only the first text of each row is compared, ignoring case. The search starts at iStart and
// wraps: in 5 rows from 3 it tries 3, 4, 0, 1, 2. A partial search matches a prefix (ab finds
// Abc), an exact one the whole text.
int TListView::FindRow(const NMLVFINDITEMW& Find) {
  // Typing the start of a text jumps to the next row that begins with it.
  if (!(Find.lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !Find.lvfi.psz || FCount == 0) return -1;
  const std::wstring start = Find.lvfi.psz;
  const bool partial = (Find.lvfi.flags & LVFI_PARTIAL) != 0;
  const int first = std::clamp(Find.iStart, 0, FCount - 1);
  for (int n = 0; n < FCount; ++n) {
    const int i = (first + n) % FCount;
    const TListRow& row = Row(i);
    const std::wstring text = row.Texts.empty() ? std::wstring() : row.Texts.front();
    // A partial search compares the text's first start.size() characters; an exact one the whole
    // text, whose length was already checked to equal the search text's.
    const size_t length = partial ? start.size() : text.size();
    if (text.size() >= start.size() && (partial || text.size() == start.size()) &&
        CompareStringOrdinal(text.c_str(), static_cast<int>(length), start.c_str(), static_cast<int>(start.size()),
                             TRUE) == CSTR_EQUAL)
      return i;
  }
  return -1;
}

void TListView::BeginUpdate() { SetRedraw(FHandle, FUpdateCount, true); }

void TListView::EndUpdate() { SetRedraw(FHandle, FUpdateCount, false); }

// An owner-data list has no item objects, so it answers null. With several rows selected, the
// first one is returned.
TListItem* TListView::Selected() const {
  if (FOptions.OwnerData) return nullptr;
  const int index = ItemIndex();
  return index >= 0 && index < ItemCount() ? Item(index) : nullptr;
}

void TListView::SetSelected(TListItem* Item) { SetItemIndex(Item ? Item->Index() : -1); }

int TListView::ItemIndex() const {
  return static_cast<int>(SendMessageW(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// The selection is always cleared first, so an index out of range (such as -1) leaves nothing
// selected. The chosen row becomes selected and focused and is scrolled into view.
void TListView::SetItemIndex(int Value) {
  ClearSelection();
  if (Value < 0 || Value >= ItemCount()) return;
  SetItemState(FHandle, Value, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  MakeVisible(Value);
}

// Out-of-range indexes are not selected rather than raising.
bool TListView::Selected(int Index) const {
  return Index >= 0 && Index < ItemCount() && ItemState(FHandle, Index, LVIS_SELECTED) != 0;
}

void TListView::SetSelected(int Index, bool Value) {
  if (Index < 0 || Index >= ItemCount()) return;
  SetItemState(FHandle, Index, Value ? LVIS_SELECTED : 0, LVIS_SELECTED);
}

// Each search starts after the last row found, so the indexes come out ascending.
std::vector<int> TListView::SelectedIndexes() const {
  std::vector<int> indexes;
  for (int i = -1;
       (i = static_cast<int>(SendMessageW(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
    indexes.push_back(i);
  return indexes;
}

// The focused row, -1 when there is none.
int TListView::FocusedIndex() const {
  return static_cast<int>(SendMessageW(FHandle, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
}

// With PartialOK a row that is partly on screen is not scrolled.
void TListView::MakeVisible(int Index, bool PartialOK) {
  if (Index >= 0 && Index < ItemCount())
    SendMessageW(FHandle, LVM_ENSUREVISIBLE, static_cast<WPARAM>(Index), PartialOK ? TRUE : FALSE);
}

// The same images serve the rows and the header, so a column's picture index refers to the list's
// images.
void TListView::SetImages(HIMAGELIST Images) {
  SendMessageW(FHandle, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(Images));
  SendMessageW(HeaderOf(FHandle), HDM_SETIMAGELIST, HDSIL_NORMAL, reinterpret_cast<LPARAM>(Images));
}

void TListView::SetStateImages(HIMAGELIST Images) {
  SendMessageW(FHandle, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(Images));
}

// The header itself holds the pictures: the list view passes a column's
// picture on to it only in newer versions of the control.
int TListView::ColumnImage(int Index) const {
  // -1 when the header item cannot be read or shows no image.
  HDITEMW item{};
  item.mask = HDI_FORMAT | HDI_IMAGE;
  if (!SendMessageW(HeaderOf(FHandle), HDM_GETITEMW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item)))
    return -1;
  return (item.fmt & HDF_IMAGE) ? item.iImage : -1;
}

// The existing format is read first so that the alignment survives; the image flags are cleared,
// and a picture, when given, is shown to the right of the caption.
void TListView::SetColumnImage(int Index, int Image) {
  const HWND header = HeaderOf(FHandle);
  HDITEMW item{};
  item.mask = HDI_FORMAT;
  if (Index < 0 || Index >= FColumnCount ||
      !SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item)))
    return;
  item.mask = HDI_FORMAT | HDI_IMAGE;
  item.fmt &= ~(HDF_IMAGE | HDF_BITMAP_ON_RIGHT);
  if (Image >= 0) item.fmt |= HDF_IMAGE | HDF_BITMAP_ON_RIGHT;
  // A negative image also stores I_IMAGENONE in the item.
  item.iImage = Image >= 0 ? Image : I_IMAGENONE;
  SendMessageW(header, HDM_SETITEMW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item));
}

// Compare returns less than 0 when A goes before B; the stable sort keeps items that compare equal
// in their present order.
void TListView::SortItems(const std::function<int(TListItem* A, TListItem* B)>& Compare) {
  if (FOptions.OwnerData) throw Exception(L"An owner-data list is ordered by its program.");
  // The order is found first (the items still answer from their places),
  // so that a failing comparison leaves the list as it was; the window
  // then follows the ranks.
  std::vector<TListItem*> order;
  for (const auto& item : FItems) order.push_back(item.get());
  std::stable_sort(order.begin(), order.end(), [&](TListItem* A, TListItem* B) { return Compare(A, B) < 0; });
  // Ranks sorted by pointer, so that an item's rank is found by binary search during the window's
  // sort.
  std::vector<std::pair<TListItem*, int>> ranks;
  for (size_t i = 0; i < order.size(); ++i) ranks.push_back({order[i], static_cast<int>(i)});
  std::sort(ranks.begin(), ranks.end());
  // Looks up an item by the pointer stored as its lParam in AddItem; a pointer not among the ranks
  // gives 0.
  const auto rank = [&ranks](LPARAM Item) {
    const auto it = std::lower_bound(ranks.begin(), ranks.end(), std::pair{reinterpret_cast<TListItem*>(Item), 0});
    return it != ranks.end() ? it->second : 0;
  };
  using TRank = decltype(rank);
  // The window passes each item's lParam and the third value, the address of rank, to the
  // comparison. With items X, Y, Z and the order Z, X, Y, the ranks are X 1, Y 2, Z 0, so
  // comparing X with Z gives 1 and Z goes first. The unary plus turns the capture-less lambda into
  // a plain function pointer.
  SendMessageW(FHandle, LVM_SORTITEMS, reinterpret_cast<WPARAM>(&rank),
               reinterpret_cast<LPARAM>(+[](LPARAM A, LPARAM B, LPARAM Rank) -> int {
                 const TRank& rankOf = *reinterpret_cast<const TRank*>(Rank);
                 return rankOf(A) - rankOf(B);
               }));
  // Our items in the window's order: the index of an item is its place here.
  std::vector<std::unique_ptr<TListItem>> sorted(FItems.size());
  for (auto& item : FItems) {
    const auto it = std::lower_bound(ranks.begin(), ranks.end(), std::pair{item.get(), 0});
    sorted[static_cast<size_t>(it->second)] = std::move(item);
  }
  FItems = std::move(sorted);
}

// Out-of-range indexes, and rows the window cannot measure, give an empty rectangle.
RECT TListView::ItemRect(int Index) const {
  RECT rc{};
  rc.left = LVIR_BOUNDS;
  if (Index < 0 || Index >= ItemCount() ||
      !SendMessageW(FHandle, LVM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&rc)))
    return RECT{};
  return rc;
}

// The sub-item hit test finds the row under the point in any column, not only on the first
// column's label; points off the rows give -1.
int TListView::IndexAt(int X, int Y) const {
  LVHITTESTINFO hit{};
  hit.pt = {X, Y};
  const auto index = static_cast<int>(SendMessageW(FHandle, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  return index >= 0 && index < ItemCount() && (hit.flags & LVHT_ONITEM) ? index : -1;
}

// Focus is drawn only while the list itself has the keyboard focus.
void TListView::DrawRow(HDC DC, int Index) {
  const UINT state = ItemState(FHandle, Index, LVIS_SELECTED | LVIS_FOCUSED);
  TOwnerDrawState drawState = 0;
  if (state & LVIS_SELECTED) drawState |= odSelected;
  if ((state & LVIS_FOCUSED) && GetFocus() == FHandle) drawState |= odFocused;
  if (!IsWindowEnabled(FHandle)) drawState |= odDisabled;
  // The list's own colours follow the style; the default ones are the system's.
  const auto color = [this](UINT Message, TColor Default) {
    const auto value = static_cast<COLORREF>(SendMessageW(FHandle, Message, 0, 0));
    return value == CLR_DEFAULT || value == CLR_NONE ? Default : static_cast<TColor>(value);
  };
  // The device context is saved and the canvas detached again on both paths, also when the handler
  // throws.
  const int saved = SaveDC(DC);
  FCanvas.SetHandle(DC);
  try {
    if (HFONT font = FontHandle()) FCanvas.Font.AssignHandle(font);
    const bool selected = (drawState & odSelected) != 0;
    FCanvas.Brush.SetStyle(bsSolid);
    FCanvas.Brush.SetColor(selected ? clHighlight : color(LVM_GETTEXTBKCOLOR, clWindow));
    FCanvas.Font.SetColor(selected                   ? clHighlightText
                          : (drawState & odDisabled) ? clGrayText
                                                     : color(LVM_GETTEXTCOLOR, clWindowText));
    OnDrawItem(this, Index, ItemRect(Index), drawState);
  } catch (...) {
    FCanvas.SetHandle(nullptr);
    RestoreDC(DC, saved);
    throw;
  }
  FCanvas.SetHandle(nullptr);
  RestoreDC(DC, saved);
}

// Owner drawing comes first: with OwnerDraw and a handler, the handler paints every row and the
// window draws none of them (CDRF_SKIPDEFAULT), even rows outside the count. Otherwise
// OnCustomDrawItem may only set a row's text colour.
LRESULT TListView::CustomDraw(NMLVCUSTOMDRAW& Draw) {
  if (FOptions.OwnerDraw && OnDrawItem) {
    if (Draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (Draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
    const auto index = static_cast<int>(Draw.nmcd.dwItemSpec);
    if (index >= 0 && index < ItemCount()) DrawRow(Draw.nmcd.hdc, index);
    return CDRF_SKIPDEFAULT;
  }
  if (!OnCustomDrawItem) return CDRF_DODEFAULT;
  if (Draw.nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
  if (Draw.nmcd.dwDrawStage != CDDS_ITEMPREPAINT) return CDRF_DODEFAULT;
  const auto index = static_cast<int>(Draw.nmcd.dwItemSpec);
  if (index < 0 || index >= ItemCount()) return CDRF_DODEFAULT;
  TListItemDraw item;
  OnCustomDrawItem(this, index, item);
  // clNone leaves the row in the window's own colours.
  if (item.TextColor == clNone) return CDRF_DODEFAULT;
  Draw.clrText = ToColorRef(item.TextColor);
  return CDRF_NEWFONT;
}

// A list that selects single rows ignores this.
void TListView::SelectAll() {
  if (FOptions.MultiSelect) SetItemState(FHandle, -1, LVIS_SELECTED, LVIS_SELECTED);
}

void TListView::ClearSelection() { SetItemState(FHandle, -1, 0, LVIS_SELECTED); }

// Only the row's icon or label counts here; owner-data lists have no items to return.
TListItem* TListView::GetItemAt(int X, int Y) const {
  LVHITTESTINFO hit{};
  hit.pt = {X, Y};
  const auto index = static_cast<int>(SendMessageW(FHandle, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  return !FOptions.OwnerData && index >= 0 && index < ItemCount() && (hit.flags & LVHT_ONITEM) ? Item(index) : nullptr;
}

namespace {

// The keys held with a mouse message.
TShiftState MouseShiftState(WPARAM Keys) {
  TShiftState shift = 0;
  if (Keys & MK_SHIFT) shift |= ssShift;
  if (Keys & MK_CONTROL) shift |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

}  // namespace

// TrackMouseEvent reports the leaving only once; WM_MOUSELEAVE clears FTrackingLeave so the next
// move asks again. Tracking starts only when a leave handler is set.
void TListView::MouseMoved(WPARAM Keys, LPARAM Point) {
  if (!FTrackingLeave && OnMouseLeave) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, FHandle, 0};
    FTrackingLeave = TrackMouseEvent(&track) != 0;
  }
  if (!OnMouseMove) return;
  const int x = static_cast<short>(LOWORD(Point)), y = static_cast<short>(HIWORD(Point));
  OnMouseMove(this, MouseShiftState(Keys), x, y, IndexAt(x, y));
}

// The events are raised before the default handling, and double clicks also raise OnMouseDownAt.
LRESULT TListView::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_PAINT: FollowStyleColors(FHandle, false, FViewColors); break;
    case WM_MOUSEMOVE: MouseMoved(WParam, LParam); break;
    case WM_MOUSELEAVE:
      FTrackingLeave = false;
      if (OnMouseLeave) OnMouseLeave(this);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      if (OnMouseDownAt) {
        const TMouseButton button = Msg == WM_LBUTTONDOWN || Msg == WM_LBUTTONDBLCLK   ? mbLeft
                                    : Msg == WM_RBUTTONDOWN || Msg == WM_RBUTTONDBLCLK ? mbRight
                                                                                       : mbMiddle;
        OnMouseDownAt(this, button, MouseShiftState(WParam), static_cast<short>(LOWORD(LParam)),
                      static_cast<short>(HIWORD(LParam)));
      }
      break;
    default: break;
  }
  return TWinControl::WndProc(Msg, WParam, LParam);
}

// Result is 0 unless a case below sets it. An owner-data list answers its own codes first and
// passes null to OnChange, having no item objects; its other codes fall through to the common
// ones.
bool TListView::Notify(NMHDR& Header, LRESULT& Result) {
  Result = 0;
  if (FOptions.OwnerData) {
    switch (Header.code) {
      case LVN_GETDISPINFOW: GetDispInfo(reinterpret_cast<NMLVDISPINFOW&>(Header)); return true;
      case LVN_ODFINDITEMW: Result = FindRow(reinterpret_cast<NMLVFINDITEMW&>(Header)); return true;
      case LVN_ITEMCHANGED:
      case LVN_ODSTATECHANGED:
        if (OnChange) OnChange(this, nullptr);
        return true;
      default: break;
    }
  }
  switch (Header.code) {
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<NMLISTVIEW&>(Header);
      // Changes other than state, such as text, raise nothing.
      if (!(change.uChanged & LVIF_STATE)) return true;
      // The item's own pointer, not its index: a deletion renumbers the
      // window's items before our list follows.
      TListItem* item = change.iItem >= 0 ? reinterpret_cast<TListItem*>(change.lParam) : nullptr;
      // A notification about an item not in our list raises nothing.
      if (change.iItem >= 0 && IndexOf(item) < 0) return true;
      // The bits that changed between the old and the new state.
      const UINT changed = change.uNewState ^ change.uOldState;
      if ((changed & LVIS_SELECTED) && OnSelectItem) OnSelectItem(this, item, (change.uNewState & LVIS_SELECTED) != 0);
      // A new item gets its first check-box image; that is no change of its mark.
      if ((changed & LVIS_STATEIMAGEMASK) && (change.uOldState & LVIS_STATEIMAGEMASK) && OnItemChecked)
        OnItemChecked(this, item);
      if (OnChange) OnChange(this, item);
      return true;
    }
    case LVN_COLUMNCLICK:
      if (OnColumnClick) OnColumnClick(this, reinterpret_cast<NMLISTVIEW&>(Header).iSubItem);
      return true;
    case NM_CUSTOMDRAW: Result = CustomDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(Header)); return true;
    case NM_CLICK:
      if (OnClick) OnClick(this);
      return true;
    case NM_DBLCLK:
      if (OnDblClick) OnDblClick(this);
      return true;
    default: return false;
  }
}

// --- TDateTimePicker --------------------------------------------------------

HBRUSH TDateTimePicker::ControlColors(UINT /*Msg*/, HDC DC) {
  // Under the system's style the control's own handling answers.
  if (StyleServices().IsSystemStyle()) return nullptr;
  // The picker draws its text in the system's window text colour whatever
  // the answer says: it paints in the system's light colours, which
  // WM_PAINT below turns into the style's.
  SetTextColor(DC, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(DC, GetSysColor(COLOR_WINDOW));
  return GetSysColorBrush(COLOR_WINDOW);
}

// The time kind shows a time; every other kind shows a short date.
TDateTimePicker::TDateTimePicker(TWinControl* AParent, const TCreateArgs& Args, TDateTimeKind AKind)
    : TWinControl(AParent, Args), FKind(AKind) {
  InitCommonControlClasses();
  CreateHandle(DATETIMEPICK_CLASSW, WS_TABSTOP | (AKind == dtkTime ? DTS_TIMEFORMAT : DTS_SHORTDATEFORMAT), 0);
}

// An empty format sends null, which gives back the control's default format; otherwise the window
// gets FFormat's buffer.
void TDateTimePicker::SetFormat(const std::wstring& Value) {
  FFormat = Value;
  SendMessageW(FHandle, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(Value.empty() ? nullptr : FFormat.c_str()));
}

// A picker without a valid time (such as one whose box is unchecked) gives 0.
TDateTime TDateTimePicker::DateTime() const {
  SYSTEMTIME time{};
  if (SendMessageW(FHandle, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID) return 0;
  return SystemTimeToDateTime(time);
}

// Both a value that cannot be decoded and one the control refuses raise the same error.
void TDateTimePicker::SetDateTime(TDateTime Value) {
  SYSTEMTIME time{};
  if (!DateTimeToSystemTime(Value, time)) throw EConvertError(_(L"The date is out of range."));
  if (!SendMessageW(FHandle, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time)))
    throw EConvertError(_(L"The date is out of range."));
}

// Dates are days with the time as a fraction; trunc cuts toward zero.
TDateTime TDateTimePicker::Date() const { return std::trunc(DateTime()); }

// Keeps the picker's time of day: with the picker at 45000.75, SetDate(45100.2) gives 45100.75.
void TDateTimePicker::SetDate(TDateTime Value) {
  const TDateTime now = DateTime();
  SetDateTime(std::trunc(Value) + std::fabs(now - std::trunc(now)));
}

// The fraction is taken without its sign: -1.25 gives 0.25.
TDateTime TDateTimePicker::Time() const {
  const TDateTime value = DateTime();
  return std::fabs(value - std::trunc(value));
}

// The new time's fraction joins the picker's present date.
void TDateTimePicker::SetTime(TDateTime Value) { SetDateTime(Date() + std::fabs(Value - std::trunc(Value))); }

// Only a change of the window colour sends the six calendar colours, each from the style.
void TDateTimePicker::FollowStyleColors() {
  const TCustomStyleServices& style = StyleServices();
  const COLORREF back = ToColorRef(style.GetSystemColor(clWindow));
  if (back == FCalendarColors) return;
  FCalendarColors = back;
  // The month calendar that drops down takes its colours from the picker.
  const struct {
    int Part;
    TColor Color;
  } parts[] = {
      {MCSC_BACKGROUND, clBtnFace}, {MCSC_MONTHBK, clWindow},          {MCSC_TEXT, clWindowText},
      {MCSC_TITLEBK, clHighlight},  {MCSC_TITLETEXT, clHighlightText}, {MCSC_TRAILINGTEXT, clGrayText},
  };
  for (const auto& part : parts)
    SendMessageW(FHandle, DTM_SETMCCOLOR, static_cast<WPARAM>(part.Part),
                 static_cast<LPARAM>(ToColorRef(style.GetSystemColor(part.Color))));
}

LRESULT TDateTimePicker::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    // Skipping the erase avoids painting the background a second time.
    case WM_ERASEBKGND:
      // Under a custom style the paint below covers the whole field.
      if (!StyleServices().IsSystemStyle()) return 1;
      break;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
      FollowStyleColors();
      if (StyleServices().IsSystemStyle()) break;
      PAINTSTRUCT paint{};
      // A non-zero WParam is a device context from the caller (WM_PRINTCLIENT, or a paint with one
      // given); otherwise the paint is begun here and ended below.
      const HDC dc = WParam ? reinterpret_cast<HDC>(WParam) : BeginPaint(FHandle, &paint);
      // The callback lets the control erase and paint itself into the memory context it is handed.
      StyleHooks::PaintRestyled(FHandle, dc, [this](HDC Memory) {
        TWinControl::WndProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(Memory), 0);
        TWinControl::WndProc(WM_PAINT, reinterpret_cast<WPARAM>(Memory), 0);
      });
      if (!WParam) EndPaint(FHandle, &paint);
      return 0;
    }
    default: break;
  }
  return TWinControl::WndProc(Msg, WParam, LParam);
}

// SetWindowTheme with empty names turns visual styles off for the calendar that drops down.
bool TDateTimePicker::Notify(NMHDR& Header, LRESULT& Result) {
  if (Header.code == DTN_DROPDOWN) {
    // A month calendar drawn by a visual style ignores the colours given to
    // it: under a custom style it goes without one.
    if (!StyleServices().IsSystemStyle())
      if (const auto calendar = reinterpret_cast<HWND>(SendMessageW(FHandle, DTM_GETMONTHCAL, 0, 0)))
        SetWindowTheme(calendar, L"", L"");
    Result = 0;
    return true;
  }
  // Every change of the date or time raises OnChange.
  if (Header.code != DTN_DATETIMECHANGE) return false;
  if (OnChange) OnChange(this);
  Result = 0;
  return true;
}

// --- TUpDown ----------------------------------------------------------------

TUpDown::TUpDown(TWinControl* AParent, const TCreateArgs& Args, TUDOrientation Orientation)
    : TWinControl(AParent, Args) {
  // UDS_SETBUDDYINT keeps the associate's text at the position; UDS_NOTHOUSANDS leaves out
  // thousands separators. Range and increment are sent from the fields' initial values.
  InitCommonControlClasses();
  CreateHandle(UPDOWN_CLASSW,
               UDS_ARROWKEYS | UDS_NOTHOUSANDS | UDS_SETBUDDYINT | (Orientation == udHorizontal ? UDS_HORZ : 0), 0);
  ApplyRange();
  SetIncrement(FIncrement);
}

// Low and high as given: a minimum above the maximum is passed on as such, and the control counts
// the other way.
void TUpDown::ApplyRange() { SendMessageW(FHandle, UDM_SETRANGE32, static_cast<WPARAM>(FMin), FMax); }

void TUpDown::SetMin(int Value) {
  FMin = Value;
  ApplyRange();
}

void TUpDown::SetMax(int Value) {
  FMax = Value;
  ApplyRange();
}

// The failure flag is not read: the control's answer is returned as it is.
int TUpDown::Position() const {
  BOOL failed = FALSE;
  return static_cast<int>(SendMessageW(FHandle, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&failed)));
}

// Clamped to the range in either order; the associate's text is written too.
void TUpDown::SetPosition(int Value) {
  Value = std::clamp(Value, std::min(FMin, FMax), std::max(FMin, FMax));
  SendMessageW(FHandle, UDM_SETPOS32, 0, Value);
  if (FAssociate) FAssociate->SetText(std::to_wstring(Value));
}

// One acceleration step from the first second; values below 1 send 1, while FIncrement keeps the
// value given.
void TUpDown::SetIncrement(int Value) {
  FIncrement = Value;
  UDACCEL accel{0, static_cast<UINT>(std::max(Value, 1))};
  SendMessageW(FHandle, UDM_SETACCEL, 1, reinterpret_cast<LPARAM>(&accel));
}

// A null associate releases the buddy and keeps the button where it is.
void TUpDown::SetAssociate(TWinControl* Value) {
  FAssociate = Value;
  SendMessageW(FHandle, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Value ? Value->Handle() : nullptr), 0);
  if (!Value) return;
  // The button sits on the associate's right edge and moves with it.
  const TAnchors anchors = Value->Anchors();
  // An associate anchored on the right gives up the left anchor, so the button travels with its
  // right edge instead of stretching.
  FAnchors = (anchors & akRight) ? (anchors & ~static_cast<TAnchors>(akLeft)) : anchors;
  // Just right of the associate, at its top and height, with the button's own width.
  SetBounds(Value->Left() + Value->Width(), Value->Top(), FWidth, Value->Height());
  // Writes the present position into the new associate's text.
  SetPosition(Position());
}

// The delta is turned round for a reversed range, so positive always heads toward the high end.
// With range 0 to 10 at 10, a step up gives 11, which becomes 0 with Wrap and 10 without it.
bool TUpDown::Notify(NMHDR& Header, LRESULT& Result) {
  if (Header.code != UDN_DELTAPOS) return false;
  const auto& change = reinterpret_cast<NMUPDOWN&>(Header);
  // We move the position ourselves (Result 1 stops the control), so that the
  // handlers see the new value and Wrap and the range hold.
  Result = 1;
  const int low = std::min(FMin, FMax), high = std::max(FMin, FMax);
  const int current = Position();
  const int delta = FMin <= FMax ? change.iDelta : -change.iDelta;
  int next = current + delta;
  if (next > high) next = Wrap ? low : high;
  if (next < low) next = Wrap ? high : low;
  bool allow = true;
  if (OnChangingEx) OnChangingEx(this, allow, next, delta > 0 ? updUp : delta < 0 ? updDown : updNone);
  if (!allow) return true;
  SetPosition(next);
  // OnClick follows the control's own delta sign, not the turned one.
  if (OnClick) OnClick(this, change.iDelta > 0 ? btNext : btPrev);
  return true;
}

// --- TStatusBar -------------------------------------------------------------

namespace {

// A bar gets a height of 19 when none is given, and bottom alignment when it has neither an
// alignment nor a width.
TCreateArgs StatusBarArgs(TCreateArgs Args) {
  if (!Args.Height) Args.Height = 19;
  if (Args.Align == alNone && !Args.Width) Args.Align = alBottom;
  return Args;
}

}  // namespace

// The arguments are adjusted before the base constructor uses them.
TStatusBar::TStatusBar(TWinControl* AParent, const TCreateArgs& Args) : TWinControl(AParent, StatusBarArgs(Args)) {
  InitCommonControlClasses();
  // We place the bar; it would otherwise stick to the parent's bottom by itself.
  CreateHandle(STATUSCLASSNAMEW, CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER, 0);
  ApplyParts();
}

// Switching mode sends everything again from the stored panels and texts.
void TStatusBar::SetSimplePanel(bool Value) {
  FSimplePanel = Value;
  ApplyParts();
}

void TStatusBar::SetSimpleText(const std::wstring& Value) {
  FSimpleText = Value;
  if (FSimplePanel) SendMessageW(FHandle, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(FSimpleText.c_str()));
}

// The width is given at 96 dpi and scaled once here; the new panel's index is returned.
int TStatusBar::AddPanel(int Width, const std::wstring& Text) {
  FPanels.push_back({ScaleFrom96(Width, CurrentPPI()), Text});
  ApplyParts();
  return PanelCount() - 1;
}

// In the simple mode the window shows only the simple text, so a panel's text comes from the
// stored copy.
std::wstring TStatusBar::PanelText(int Index) const {
  if (Index < 0 || Index >= PanelCount()) return {};
  if (FSimplePanel) return FPanels[static_cast<size_t>(Index)].Text;
  return WindowTextOf(FHandle, SB_GETTEXTLENGTHW, SB_GETTEXTW, static_cast<WPARAM>(Index));
}

// The text is stored even in the simple mode, so that ApplyParts shows it when the panels return.
void TStatusBar::SetPanelText(int Index, const std::wstring& Value) {
  if (Index < 0 || Index >= PanelCount()) return;
  FPanels[static_cast<size_t>(Index)].Text = Value;
  if (!FSimplePanel)
    SendMessageW(FHandle, SB_SETTEXTW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(Value.c_str()));
}

// The parts are given by their right edges, summed from the widths, with the last one stretched to
// the bar's end: widths 100, 50 and 80 give 100, 150, -1, so the last width is not used. Without
// panels there is one part over the whole bar.
void TStatusBar::ApplyParts() {
  SendMessageW(FHandle, SB_SIMPLE, FSimplePanel, 0);
  if (FSimplePanel) {
    SendMessageW(FHandle, SB_SETTEXTW, SB_SIMPLEID, reinterpret_cast<LPARAM>(FSimpleText.c_str()));
    return;
  }
  std::vector<int> edges;
  int right = 0;
  for (const TPanelData& panel : FPanels) edges.push_back(right += panel.Width);
  if (edges.empty()) edges.push_back(-1);
  edges.back() = -1;
  SendMessageW(FHandle, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
  for (size_t i = 0; i < FPanels.size(); ++i)
    SendMessageW(FHandle, SB_SETTEXTW, i, reinterpret_cast<LPARAM>(FPanels[i].Text.c_str()));
}

// The stored widths are scaled by M/D and the parts sent again.
void TStatusBar::ChangeScale(int M, int D) {
  TWinControl::ChangeScale(M, D);
  for (TPanelData& panel : FPanels) panel.Width = MulDiv(panel.Width, M, D);
  ApplyParts();
}

// --- TProgressBar -----------------------------------------------------------

TProgressBar::TProgressBar(TWinControl* AParent, const TCreateArgs& Args) : TWinControl(AParent, Args) {
  InitCommonControlClasses();
  CreateHandle(PROGRESS_CLASSW, 0, 0);
  // A range of 0 to 100.
  SendMessageW(FHandle, PBM_SETRANGE32, 0, 100);
}

// The marquee style is changed on the living window, then the animation is started or stopped with
// a 30 ms step.
void TProgressBar::SetStyle(TProgressBarStyle Value) {
  if (Value == FStyle) return;
  FStyle = Value;
  LONG_PTR style = GetWindowLongPtrW(FHandle, GWL_STYLE);
  style = Value == pbstMarquee ? (style | PBS_MARQUEE) : (style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
  SetWindowLongPtrW(FHandle, GWL_STYLE, style);
  SendMessageW(FHandle, PBM_SETMARQUEE, Value == pbstMarquee, 30);
}

// --- TTabSheet --------------------------------------------------------------

namespace {

// Every sheet starts hidden, with no alignment and anchored top left.
TCreateArgs SheetArgs(TCreateArgs Args) {
  // The page control shows one sheet at a time and gives each its area.
  Args.Visible = false;
  Args.Align = alNone;
  Args.Anchors = akLeft | akTop;
  return Args;
}

}  // namespace

// The sheet joins its page control's list; the first sheet becomes the active page.
TTabSheet::TTabSheet(TPageControl* APageControl, const TCreateArgs& Args)
    : TWinControl(APageControl, SheetArgs(Args)), FPageControl(APageControl) {
  RegisterWindowClass(kTabSheetClass, 0, ButtonFaceBrush());
  CreateHandle(kTabSheetClass, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
  FPageControl->InsertPage(this);
}

// A null FParent means the page control went first.
TTabSheet::~TTabSheet() {
  // A page control that went first has let go of its sheets.
  if (FParent) FPageControl->RemovePage(this);
}

// The tab strip is rebuilt so the caption shows.
void TTabSheet::SetText(const std::wstring& Value) {
  TWinControl::SetText(Value);
  FPageControl->UpdateTabs();
}

// The position among all sheets; TabIndex counts only sheets whose tab shows. With sheets A (tab
// hidden), B and C, C has page index 2 and tab index 1.
int TTabSheet::PageIndex() const {
  const auto& pages = FPageControl->FPages;
  return static_cast<int>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

int TTabSheet::TabIndex() const {
  // A sheet whose tab is hidden has no tab: -1.
  if (!FTabVisible) return -1;
  int index = 0;
  for (const TTabSheet* page : FPageControl->FPages) {
    if (page == this) return index;
    if (page->FTabVisible) ++index;
  }
  return -1;
}

// Negative sizes become 0; unchanged bounds return early and move nothing.
void TTabSheet::Place(const RECT& Area) {
  const int width = std::max<int>(Area.right - Area.left, 0), height = std::max<int>(Area.bottom - Area.top, 0);
  if (FLeft == Area.left && FTop == Area.top && FWidth == width && FHeight == height) return;
  PlaceWindow(Area.left, Area.top, width, height);
  RecordAnchorDistances();
}

// Only a change rebuilds the tabs.
void TTabSheet::SetTabVisible(bool Value) {
  if (Value == FTabVisible) return;
  FTabVisible = Value;
  FPageControl->UpdateTabs();
}

// --- TPageControl -----------------------------------------------------------

TPageControl::TPageControl(TWinControl* AParent, const TCreateArgs& Args, TTabStyle Style)
    : TWinControl(AParent, Args) {
  // WS_EX_CONTROLPARENT lets the dialog keys move into the sheets' controls.
  InitCommonControlClasses();
  DWORD style = WS_TABSTOP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  if (Style == tsButtons) style |= TCS_BUTTONS;
  if (Style == tsFlatButtons) style |= TCS_BUTTONS | TCS_FLATBUTTONS;
  CreateHandle(WC_TABCONTROLW, style, WS_EX_CONTROLPARENT);
}

// The first sheet added becomes the active one.
void TPageControl::InsertPage(TTabSheet* Page) {
  FPages.push_back(Page);
  UpdateTabs();
  if (!FActivePage) SetActivePage(Page);
}

// When the active sheet leaves, the first sheet left takes its place.
void TPageControl::RemovePage(TTabSheet* Page) {
  FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
  if (FActivePage == Page) FActivePage = nullptr;
  UpdateTabs();
  if (!FActivePage && !FPages.empty()) SetActivePage(FPages.front());
}

// The tabs are rebuilt from scratch, each carrying its sheet in lParam, and only sheets with
// visible tabs get one. An active sheet whose tab is hidden leaves no tab selected (-1).
void TPageControl::UpdateTabs() {
  SendMessageW(FHandle, TCM_DELETEALLITEMS, 0, 0);
  int index = 0;
  for (TTabSheet* page : FPages) {
    if (!page->TabVisible()) continue;
    const std::wstring caption = page->Text();
    TCITEMW item{};
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = const_cast<wchar_t*>(caption.c_str());
    item.lParam = reinterpret_cast<LPARAM>(page);
    SendMessageW(FHandle, TCM_INSERTITEMW, static_cast<WPARAM>(index++), reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(FHandle, TCM_SETCURSEL, static_cast<WPARAM>(FActivePage ? FActivePage->TabIndex() : -1), 0);
  // New tabs can change the display area, so every sheet is placed again.
  PlacePages();
}

// The client area, shrunk by TCM_ADJUSTRECT to the area below the tabs.
RECT TPageControl::DisplayRect() const {
  RECT rc{};
  GetClientRect(FHandle, &rc);
  // Without tabs the pages take the whole control (a wizard's pages).
  if (SendMessageW(FHandle, TCM_GETITEMCOUNT, 0, 0) > 0)
    SendMessageW(FHandle, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
  return rc;
}

void TPageControl::PlacePages() {
  const RECT rc = DisplayRect();
  for (TTabSheet* page : FPages) page->Place(rc);
}

// Sheets of another page control are ignored; null hides every sheet. The new sheet is shown
// before the others are hidden.
void TPageControl::SetActivePage(TTabSheet* Page) {
  if (Page && Page->PageControl() != this) return;
  TTabSheet* old = FActivePage;
  FActivePage = Page;
  if (Page) ShowWindow(Page->Handle(), SW_SHOWNOACTIVATE);
  for (TTabSheet* page : FPages)
    if (page != Page) ShowWindow(page->Handle(), SW_HIDE);
  // The focus must not stay in a hidden page.
  if (old && old != Page)
    if (const HWND focus = GetFocus(); focus && IsChild(old->Handle(), focus)) ::SetFocus(FHandle);
  // The tab follows the active sheet; a sheet with a hidden tab selects none.
  SendMessageW(FHandle, TCM_SETCURSEL, static_cast<WPARAM>(Page ? Page->TabIndex() : -1), 0);
}

// Returning TRUE as Result stops the tab from changing.
bool TPageControl::Notify(NMHDR& Header, LRESULT& Result) {
  switch (Header.code) {
    case TCN_SELCHANGING: {
      bool allow = true;
      if (OnChanging) OnChanging(this, allow);
      Result = allow ? FALSE : TRUE;
      return true;
    }
    case TCN_SELCHANGE: {
      // The sheet comes from the new tab's lParam; OnChange is raised even if it cannot be read.
      const auto index = static_cast<int>(SendMessageW(FHandle, TCM_GETCURSEL, 0, 0));
      TCITEMW item{};
      item.mask = TCIF_PARAM;
      if (index >= 0 &&
          SendMessageW(FHandle, TCM_GETITEMW, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item)))
        SetActivePage(reinterpret_cast<TTabSheet*>(item.lParam));
      if (OnChange) OnChange(this);
      Result = 0;
      return true;
    }
    default: return false;
  }
}

// Owner drawing is on only under a custom style; the window's style changes only when it does not
// match.
void TPageControl::FollowStyle() {
  const bool custom = !StyleServices().IsSystemStyle();
  const LONG_PTR style = GetWindowLongPtrW(FHandle, GWL_STYLE);
  if (((style & TCS_OWNERDRAWFIXED) != 0) == custom) return;
  SetWindowLongPtrW(FHandle, GWL_STYLE, custom ? style | TCS_OWNERDRAWFIXED : style & ~LONG_PTR{TCS_OWNERDRAWFIXED});
}

// A caption longer than 255 characters is cut.
bool TPageControl::DrawItem(DRAWITEMSTRUCT& Item) {
  const TCustomStyleServices& style = StyleServices();
  const bool selected = (Item.itemState & ODS_SELECTED) != 0;
  // The selected tab has the colour of its page, the others a button's.
  FillRect(Item.hDC, &Item.rcItem,
           StyleHooks::SolidBrush(selected ? style.GetSystemColor(clBtnFace) : style.GetStyleColor(scButtonNormal)));
  wchar_t caption[256]{};
  TCITEMW tab{};
  tab.mask = TCIF_TEXT;
  tab.pszText = caption;
  tab.cchTextMax = static_cast<int>(std::size(caption));
  SendMessageW(FHandle, TCM_GETITEMW, Item.itemID, reinterpret_cast<LPARAM>(&tab));
  const int saved = SaveDC(Item.hDC);
  if (HFONT font = FontHandle()) SelectObject(Item.hDC, font);
  SetBkMode(Item.hDC, TRANSPARENT);
  SetTextColor(Item.hDC, ToColorRef(style.GetSystemColor(IsWindowEnabled(FHandle) ? clBtnText : clGrayText)));
  RECT text = Item.rcItem;
  DrawTextW(Item.hDC, caption, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
  RestoreDC(Item.hDC, saved);
  // The focus rectangle is drawn after the device context is restored.
  if (Item.itemState & ODS_FOCUS) DrawFocusRect(Item.hDC, &Item.rcItem);
  return true;
}

// Owner drawing is switched to match the style before each paint.
LRESULT TPageControl::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_PAINT || Msg == WM_PRINTCLIENT) FollowStyle();
  const LRESULT result = TWinControl::WndProc(Msg, WParam, LParam);
  // While the form rescales, the sheets are scaled with their children first
  // and placed afterwards (ChangeScale).
  if (Msg == WM_SIZE && !Scaling()) PlacePages();
  return result;
}

// After the base class has scaled the sheets, they are placed in the scaled display area.
void TPageControl::ChangeScale(int M, int D) {
  TWinControl::ChangeScale(M, D);
  PlacePages();
}

// The base class handles the font first; the display area then changes with the tabs' height.
void TPageControl::FontChanged(HFONT Font) {
  TWinControl::FontChanged(Font);
  // The tabs' height follows the font.
  PlacePages();
}
