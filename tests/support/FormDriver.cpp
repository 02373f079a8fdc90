/*
 * Drives controls by sending or posting window messages to their handles, then pumping the
 * application's message loop so the handlers those messages start have run before each call
 * returns. Mouse actions on headers, tabs, list items and spin arrows land at the middle of a
 * rectangle the control itself reports. Key presses fake the modifier state for their own duration
 * through THeldKeys. A menu choice swaps TPopupMenu::TrackHook for one Popup call and resets it
 * afterwards.
 */
#include "tests/support/FormDriver.h"

#include <stdexcept>

#include "platform/Forms.h"

namespace FormDriver {

namespace {

// Holds modifier keys down in the thread's keyboard state while keys are handled.
class THeldKeys {
public:
  // The whole state is saved before the modifiers are set, and the destructor puts it back, also
  // when a handler throws, so a held Ctrl or Alt does not reach later keys or tests. The high bit
  // 0x80 marks a key as down.
  explicit THeldKeys(TShiftState Shift) {
    GetKeyboardState(FSaved);
    BYTE state[256];
    GetKeyboardState(state);
    if (Shift & ssShift) state[VK_SHIFT] = 0x80;
    if (Shift & ssCtrl) state[VK_CONTROL] = 0x80;
    if (Shift & ssAlt) state[VK_MENU] = 0x80;
    SetKeyboardState(state);
  }
  ~THeldKeys() { SetKeyboardState(FSaved); }
  THeldKeys(const THeldKeys&) = delete;
  THeldKeys& operator=(const THeldKeys&) = delete;

private:
  BYTE FSaved[256];
};

// When no window of this thread has the focus, the active window gets the keys.
HWND KeyTarget() {
  HWND focus = GetFocus();
  return focus ? focus : GetActiveWindow();
}

// The middle of the rectangle in the coordinates of the window that receives the message: for
// example, (10,20)-(110,40) gives (60,30).
LPARAM PointParam(const RECT& Rect) { return MAKELPARAM((Rect.left + Rect.right) / 2, (Rect.top + Rect.bottom) / 2); }

}  // namespace

void Click(TControl& Control) {
  SendMessageW(Control.Handle(), BM_CLICK, 0, 0);
  Application.ProcessMessages();
}

// Each character is posted with a repeat count of 1 after the focus change, so all of them queue
// behind it in order.
void Type(TControl& Control, std::wstring_view Text) {
  Control.SetFocus();
  for (wchar_t c : Text) PostMessageW(KeyTarget(), WM_CHAR, c, 1);
  Application.ProcessMessages();
}

void PressKey(WORD Key, TShiftState Shift) {
  THeldKeys held(Shift);
  // With Alt held, the system key messages are used, as the keyboard itself would send them, so
  // menu mnemonics and accelerators react.
  const UINT down = (Shift & ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN;
  const UINT up = (Shift & ssAlt) ? WM_SYSKEYUP : WM_KEYUP;
  // The scan code goes in bits 16 to 23 of lParam.
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(Key, MAPVK_VK_TO_VSC)) << 16;
  // The key goes through the loop at once, to the control that has the focus
  // now: posted, it would wait behind the window system's own events, and an
  // activation among them on a busy machine would move the focus first.
  const HWND target = KeyTarget();
  MSG msg{target, down, Key, scan | 1, GetTickCount(), {}};
  Application.ProcessMessage(msg);
  Application.ProcessMessages();
  // Bits 30 and 31 mark the key as down before and now released.
  msg = MSG{target, up, Key, scan | 1 | (LPARAM{3} << 30), GetTickCount(), {}};
  Application.ProcessMessage(msg);
  Application.ProcessMessages();
}

void SetText(TControl& Control, const std::wstring& Text) {
  Control.SetText(Text);
  Application.ProcessMessages();
}

void Tick(TControl& Control, bool Ticked) {
  if (IsTicked(Control) != Ticked) Click(Control);
}

std::wstring Read(const TControl& Control) { return Control.Text(); }

bool IsTicked(const TControl& Control) { return SendMessageW(Control.Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A null node selects no item, which clears the tree's selection.
void SelectNode(TTreeView& Tree, TTreeNode* Node) {
  Tree.SetFocus();
  if (Node) Node->MakeVisible();
  SendMessageW(Tree.Handle(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(Node ? Node->ItemId() : nullptr));
  Application.ProcessMessages();
}

TTreeNode* SelectedNode(const TTreeView& Tree) { return Tree.Selected(); }

// A bad index throws before any message is sent, so the list stays unchanged.
void SelectItem(TListView& List, int Index, bool Extend) {
  if (Index < 0 || Index >= List.ItemCount()) throw std::out_of_range("list item index");
  List.SetFocus();
  LVITEMW item{};
  // Index -1 applies the zeroed state to every item, clearing the old selection; this happens only
  // for a plain click or a single-select list.
  if (!Extend || !List.MultiSelect()) {
    item.stateMask = LVIS_SELECTED;
    SendMessageW(List.Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
  }
  item.state = item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(List.Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item));
  SendMessageW(List.Handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(Index), FALSE);
  Application.ProcessMessages();
}

void ClickColumn(TListView& List, int Column) {
  const HWND header = reinterpret_cast<HWND>(SendMessageW(List.Handle(), LVM_GETHEADER, 0, 0));
  RECT rc{};
  // The header reports no rectangle for a column it lacks, and that case throws.
  if (!header || !SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(Column), reinterpret_cast<LPARAM>(&rc)))
    throw std::out_of_range("list column index");
  SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, PointParam(rc));
  SendMessageW(header, WM_LBUTTONUP, 0, PointParam(rc));
  Application.ProcessMessages();
}

void DoubleClickItem(TListView& List, int Index) {
  SelectItem(List, Index);
  RECT rc{};
  // LVIR_LABEL in left tells the list which part of the item to measure, so the double click lands
  // on the item's text.
  rc.left = LVIR_LABEL;
  SendMessageW(List.Handle(), LVM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&rc));
  SendMessageW(List.Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, PointParam(rc));
  SendMessageW(List.Handle(), WM_LBUTTONUP, 0, PointParam(rc));
  Application.ProcessMessages();
}

void TickItem(TListView& List, int Index, bool Ticked) {
  if (Index < 0 || Index >= List.ItemCount()) throw std::out_of_range("list item index");
  LVITEMW item{};
  item.stateMask = LVIS_STATEIMAGEMASK;
  // In a list with check boxes, state image 1 is the cleared box and 2 the ticked one.
  item.state = INDEXTOSTATEIMAGEMASK(Ticked ? 2 : 1);
  SendMessageW(List.Handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item));
  Application.ProcessMessages();
}

std::vector<int> SelectedItems(const TListView& List) {
  std::vector<int> indexes;
  // Each search starts after the last index found, and -1 ends the loop: with items 1 and 4
  // selected, the indexes go -1, 1, 4, -1.
  for (int i = -1; (i = static_cast<int>(
                        SendMessageW(List.Handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
    indexes.push_back(i);
  return indexes;
}

bool SelectPage(TPageControl& Pages, TTabSheet& Page) {
  const int tab = Page.TabIndex();
  // A page hidden from the tabs has no tab index, so nothing is clicked.
  if (tab < 0) return false;
  RECT rc{};
  if (!SendMessageW(Pages.Handle(), TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&rc)))
    return false;
  SendMessageW(Pages.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(rc));
  SendMessageW(Pages.Handle(), WM_LBUTTONUP, 0, PointParam(rc));
  Application.ProcessMessages();
  return true;
}

TTabSheet* ActivePage(const TPageControl& Pages) { return Pages.ActivePage(); }

void SetDate(TDateTimePicker& Picker, TDateTime Value) {
  Picker.SetFocus();
  Picker.SetDateTime(Value);
  // The picker tells its parent of a date the user entered; one set by a
  // message it does not, so the notification is sent as the picker would.
  NMDATETIMECHANGE change{};
  change.nmhdr.hwndFrom = Picker.Handle();
  change.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(Picker.Handle()));
  change.nmhdr.code = DTN_DATETIMECHANGE;
  change.dwFlags = GDT_VALID;
  SendMessageW(Picker.Handle(), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&change.st));
  SendMessageW(GetParent(Picker.Handle()), WM_NOTIFY, change.nmhdr.idFrom, reinterpret_cast<LPARAM>(&change));
  Application.ProcessMessages();
}

TDateTime ReadDate(const TDateTimePicker& Picker) { return Picker.DateTime(); }

void ClickSpin(TUpDown& Spin, TUDBtnType Button) {
  RECT rc{};
  GetClientRect(Spin.Handle(), &rc);
  const bool horizontal = (GetWindowLongPtrW(Spin.Handle(), GWL_STYLE) & UDS_HORZ) != 0;
  // Up is the top half (the right half of a horizontal one).
  RECT half = rc;
  // For a vertical spin with a 22-pixel-high client area, btNext keeps rows 0 to 11 and is clicked
  // at y 5, while btPrev keeps rows 11 to 22 and is clicked at y 16.
  if (horizontal) {
    (Button == btNext ? half.left : half.right) = rc.right / 2;
  } else {
    (Button == btNext ? half.bottom : half.top) = rc.bottom / 2;
  }
  SendMessageW(Spin.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, PointParam(half));
  SendMessageW(Spin.Handle(), WM_LBUTTONUP, 0, PointParam(half));
  Application.ProcessMessages();
}

void ChooseMenuItem(TPopupMenu& Menu, const TMenuItem& Item,
                    const std::function<void(HMENU Menu, HWND Owner)>& Inspect) {
  // The hook is called in place of the menu's tracking. The command it returns is taken as the
  // chosen item, and 0 means no item was chosen. It captures by reference, so reset must clear it
  // before Item and Inspect go out of scope.
  TPopupMenu::TrackHook = [&](HMENU Built, HWND Owner) {
    if (Inspect) Inspect(Built, Owner);
    // An item the menu shows disabled or not at all cannot be chosen.
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE;
    // FALSE looks the item up by its command ID, not by its position.
    if (!GetMenuItemInfoW(Built, Item.Command(), FALSE, &info) || (info.fState & MFS_DISABLED)) return 0u;
    return Item.Command();
  };
  struct TReset {
    ~TReset() { TPopupMenu::TrackHook = nullptr; }
  } reset;
  Menu.Popup(0, 0);
  Application.ProcessMessages();
}

}  // namespace FormDriver
