/*
 * Drives a program in another process through its windows. TAppProcess starts the program and
 * finds its visible top-level windows, either by caption or by a child that carries a window
 * property of a given name. Its waits poll every 50 ms until the window appears, a deadline passes
 * or the program ends. TAppWindow wraps one such window and works on its controls. Clicks are
 * posted, so a handler that opens a dialog cannot block the driver; reads and settings are sent
 * with a timeout; list view structures travel through memory allocated in the driven process.
 * Failures are raised as EAppDriverError with a message naming the window and the control.
 */
#include "tools/driver/AppDriver.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>

#include "tools/driver/ScreenCapture.h"

namespace driver {

namespace {

// How long a sent message may take before the driver gives up on it: a
// busy machine keeps a program from its messages for long, and the system's
// "hung" (no message taken for 5 s) is no answer then, so the driver waits
// for the program itself; the bound only ends a test that has failed.
constexpr UINT kSendTimeout = kDefaultWait;
// Every polling wait in this file sleeps this long between checks.
constexpr DWORD kPollInterval = 50;
// How long a change handler may run before the driver goes on.
constexpr UINT kHandlerTimeout = 2000;

std::wstring Quoted(const std::wstring& Text) { return L"\"" + Text + L"\""; }

// Gives an empty text when either message times out or fails, so a hung window reads as having no
// caption instead of raising.
std::wstring WindowText(HWND Wnd) {
  // WM_GETTEXT crosses the process boundary (the system copies the text);
  // GetWindowText would only read the caption of a control of ours.
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(Wnd, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, kSendTimeout, &length)) return {};
  // One more than the reported length, for the terminating null that WM_GETTEXT writes.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(Wnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL,
                           kSendTimeout, &copied))
    return {};
  // Drops the null and anything beyond the length asked for, in case the window reports more than
  // it gave.
  text.resize(std::min<size_t>(copied, length));
  return text;
}

// Class names longer than 127 characters are cut off; an empty name comes back when the call
// fails.
std::wstring ClassOf(HWND Wnd) {
  wchar_t name[128]{};
  GetClassNameW(Wnd, name, 128);
  return name;
}

// Every call here that needs an answer goes through this, so a timeout or failure becomes an
// EAppDriverError instead of a silent zero result.
LRESULT Send(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(Wnd, Msg, WParam, LParam, SMTO_NORMAL, kSendTimeout, &result))
    throw EAppDriverError(L"The window did not answer message 0x" + std::to_wstring(Msg) + L" within " +
                          std::to_wstring(kSendTimeout) + L" ms.");
  return static_cast<LRESULT>(result);
}

// A notification as the control sends it to its parent (WM_COMMAND). A
// handler that opens a dialog of its own holds the call only for a while:
// the dialog is then up and the driver goes on to answer it.
void NotifyParent(HWND Control, WORD Code) {
  const auto id = static_cast<WORD>(GetDlgCtrlID(Control));
  DWORD_PTR result = 0;
  // The control ID is cut to a WORD because WM_COMMAND carries it in the low half of wParam. The
  // first send allows the handler only 2000 ms.
  if (SendMessageTimeoutW(GetParent(Control), WM_COMMAND, MAKEWPARAM(id, Code), reinterpret_cast<LPARAM>(Control),
                          SMTO_NORMAL, kHandlerTimeout, &result))
    return;
  // Still in the handler: the program answers an empty message once the
  // handler has ended or a dialog of its own takes messages, not before,
  // however long a busy machine lets the handler take.
  SendMessageTimeoutW(GetParent(Control), WM_NULL, 0, 0, SMTO_NORMAL, kSendTimeout, &result);
}

// Removes the '&' before each mnemonic letter and turns "&&" into one '&'; for example "&Save"
// gives "Save" and "A&&B" gives "A&B". A trailing '&' is kept.
std::wstring WithoutMnemonics(const std::wstring& Caption) {
  std::wstring text;
  for (size_t i = 0; i < Caption.size(); ++i) {
    if (Caption[i] == L'&' && i + 1 < Caption.size()) ++i;
    text += Caption[i];
  }
  return text;
}

// Ordinal comparison without regard to case, so the result does not depend on the user's locale.
bool SameTextIgnoringCase(const std::wstring& A, const std::wstring& B) {
  return CompareStringOrdinal(A.c_str(), static_cast<int>(A.size()), B.c_str(), static_cast<int>(B.size()), TRUE) ==
         CSTR_EQUAL;
}

// Memory in the driven process for the list view messages that carry a
// structure: the list reads and writes it in its own address space.
class TRemoteMemory {
public:
  // Commits read-write memory inside the driven process and owns it; the destructor releases it.
  // Copying is deleted so that only one object ever frees the block.
  TRemoteMemory(HANDLE Process, size_t Size) : FProcess(Process), FSize(Size) {
    FAddress = VirtualAllocEx(Process, nullptr, Size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!FAddress)
      throw EAppDriverError(L"No memory in the driven process (error " + std::to_wstring(GetLastError()) + L").");
  }
  ~TRemoteMemory() { VirtualFreeEx(FProcess, FAddress, 0, MEM_RELEASE); }
  TRemoteMemory(const TRemoteMemory&) = delete;
  TRemoteMemory& operator=(const TRemoteMemory&) = delete;

  // The address is valid in the driven process only and must never be dereferenced here; it is
  // passed in messages and to Read and Write.
  void* Address(size_t Offset = 0) const { return static_cast<char*>(FAddress) + Offset; }
  void Write(size_t Offset, const void* Data, size_t Size) const {
    SIZE_T done = 0;
    // An access past the allocated size, or a partial copy, counts as a failure just like a
    // refused one.
    if (Offset + Size > FSize || !WriteProcessMemory(FProcess, Address(Offset), Data, Size, &done) || done != Size)
      throw EAppDriverError(L"The driven process's memory could not be written.");
  }
  void Read(size_t Offset, void* Data, size_t Size) const {
    SIZE_T done = 0;
    if (Offset + Size > FSize || !ReadProcessMemory(FProcess, Address(Offset), Data, Size, &done) || done != Size)
      throw EAppDriverError(L"The driven process's memory could not be read.");
  }

private:
  HANDLE FProcess;
  size_t FSize;
  void* FAddress = nullptr;
};

// The text buffer follows the item structure in one block.
constexpr size_t kTextOffset = (sizeof(LVITEMW) + 15) & ~size_t{15};
// The text buffer holds 1024 characters and starts after the item structure, rounded up to a
// multiple of 16 bytes; a structure of 88 bytes would put the text at offset 96.
constexpr int kTextChars = 1024;

// Writes the item structure at offset 0 of Memory, which must hold at least an LVITEMW. Index -1
// makes the list view apply the state to every item.
void SetRemoteItemState(const TRemoteMemory& Memory, HWND List, int Index, UINT State, UINT Mask) {
  LVITEMW item{};
  item.state = State;
  item.stateMask = Mask;
  Memory.Write(0, &item, sizeof item);
  Send(List, LVM_SETITEMSTATE, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(Memory.Address()));
}

// With Captions set, the search collects the captions of all visible windows of the process and
// finds nothing; otherwise it stops at the first caption that fits.
struct TWindowSearch {
  DWORD Process;
  std::wstring Caption;
  TCaptionMatch Match;
  HWND Found = nullptr;
  std::vector<std::wstring>* Captions = nullptr;
};

// Windows of other processes and hidden windows are skipped. Returning FALSE ends the enumeration
// at the first match; in collecting mode it always goes on.
BOOL CALLBACK FindTopWindow(HWND Wnd, LPARAM Param) {
  auto& search = *reinterpret_cast<TWindowSearch*>(Param);
  DWORD process = 0;
  GetWindowThreadProcessId(Wnd, &process);
  if (process != search.Process || !IsWindowVisible(Wnd)) return TRUE;
  const std::wstring caption = WindowText(Wnd);
  if (search.Captions) {
    search.Captions->push_back(caption);
    return TRUE;
  }
  // cmExact needs the whole caption to match; any other mode accepts a caption that begins with
  // the wanted text, so an empty text fits the first visible window.
  const bool fits = search.Match == cmExact ? caption == search.Caption : caption.starts_with(search.Caption);
  if (!fits) return TRUE;
  search.Found = Wnd;
  return FALSE;
}

// Three kinds of search, checked in this order: a Role other than mrNone wins over ByCaption, and
// with neither set, Name is the name of a window property.
struct TChildSearch {
  std::wstring Name;
  bool ByCaption = false;
  HWND Found = nullptr;
  TModalResult Role = mrNone;
};

// Returns TRUE to go on past a child that does not fit. EnumChildWindows also reaches
// grandchildren, so a control inside a panel is found as well.
BOOL CALLBACK FindChild(HWND Wnd, LPARAM Param) {
  auto& search = *reinterpret_cast<TChildSearch*>(Param);
  // Matches only visible children whose modal-result property equals the role.
  if (search.Role != mrNone) {
    // A hidden button of a message box may still carry the role it had.
    if (!IsWindowVisible(Wnd) || reinterpret_cast<INT_PTR>(GetPropW(Wnd, kModalResultProp)) != search.Role) return TRUE;
  } else if (search.ByCaption) {
    // Only visible windows of the Button class count as buttons, which includes check boxes and
    // radio buttons.
    if (!SameTextIgnoringCase(ClassOf(Wnd), L"Button") || !IsWindowVisible(Wnd)) return TRUE;
    // Mnemonics are removed on both sides, but the comparison itself keeps case, so "&OK" matches
    // "OK" and not "Ok".
    if (WithoutMnemonics(WindowText(Wnd)) != WithoutMnemonics(search.Name)) return TRUE;
  } else if (!GetPropW(Wnd, search.Name.c_str())) {
    // Any child that has a property of this name with a non-null value is the control.
    return TRUE;
  }
  search.Found = Wnd;
  return FALSE;
}

// Builds the caption list for error messages; for example {"Main", ""} gives "\"Main\", \"\"". No
// captions at all give "none".
std::wstring JoinCaptions(const std::vector<std::wstring>& Captions) {
  if (Captions.empty()) return L"none";
  std::wstring text;
  for (const std::wstring& caption : Captions) text += (text.empty() ? L"" : L", ") + Quoted(caption);
  return text;
}

}  // namespace

// --- TAppWindow -------------------------------------------------------------

std::wstring TAppWindow::Caption() const { return WindowText(FWnd); }

// Returns the first child in enumeration order that carries the property, or null when there is
// none or the name is empty.
HWND TAppWindow::Find(const std::wstring& Name) const {
  if (Name.empty()) return nullptr;
  TChildSearch search{Name};
  EnumChildWindows(FWnd, FindChild, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// Same as Find, but a missing control raises an error naming the window's caption.
HWND TAppWindow::Control(const std::wstring& Name) const {
  if (HWND found = Find(Name)) return found;
  throw EAppDriverError(L"The window " + Quoted(Caption()) + L" has no control named " + Quoted(Name) + L".");
}

// Matches the caption as FindChild does for buttons.
HWND TAppWindow::ButtonByCaption(const std::wstring& ACaption) const {
  TChildSearch search{ACaption, true};
  EnumChildWindows(FWnd, FindChild, reinterpret_cast<LPARAM>(&search));
  if (!search.Found)
    throw EAppDriverError(L"The window " + Quoted(Caption()) + L" has no button " + Quoted(ACaption) + L".");
  return search.Found;
}

// Only visible buttons count, so a hidden button that still carries the role is passed over.
HWND TAppWindow::ButtonByRole(TModalResult Role) const {
  TChildSearch search;
  search.Role = Role;
  EnumChildWindows(FWnd, FindChild, reinterpret_cast<LPARAM>(&search));
  if (!search.Found)
    throw EAppDriverError(L"The window " + Quoted(Caption()) + L" shows no button answering " + std::to_wstring(Role) +
                          L".");
  return search.Found;
}

namespace {

// The click is posted, not sent, so a handler that opens a modal dialog does not hold up the
// driver. The method returns before the click is handled, and only the enabled state is checked
// first.
void PostClick(HWND Button, const std::wstring& What) {
  if (!IsWindowEnabled(Button)) throw EAppDriverError(L"The button " + Quoted(What) + L" is disabled.");
  PostMessageW(Button, BM_CLICK, 0, 0);
}

}  // namespace

// The controls are looked up anew on each call, so a control that has been destroyed in the
// meantime raises instead of being used.
void TAppWindow::Click(const std::wstring& Name) const { PostClick(Control(Name), Name); }

void TAppWindow::ClickCaption(const std::wstring& ACaption) const { PostClick(ButtonByCaption(ACaption), ACaption); }

void TAppWindow::ClickRole(TModalResult Role) const {
  PostClick(ButtonByRole(Role), L"answering " + std::to_wstring(Role));
}

// A grayed (indeterminate) box reads as not ticked.
bool TAppWindow::Ticked(const std::wstring& Name) const {
  return Send(Control(Name), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Does nothing when the box already shows Value, so a tick never turns into a second click that
// would undo it.
void TAppWindow::Tick(const std::wstring& Name, bool Value) const {
  if (Ticked(Name) == Value) return;
  // Posted like any click (the box may ask a question of its own); the new
  // state is waited for.
  PostClick(Control(Name), Name);
  // A box whose click handler keeps a question open until kDefaultWait has passed ends in an error
  // here.
  const ULONGLONG end = GetTickCount64() + kDefaultWait;
  while (Ticked(Name) != Value) {
    if (GetTickCount64() >= end)
      throw EAppDriverError(L"The check box " + Quoted(Name) + L" did not change its state.");
    Sleep(kPollInterval);
  }
}

bool TAppWindow::Enabled(const std::wstring& Name) const { return IsWindowEnabled(Control(Name)) != 0; }

// The way the value is set depends on the control's class and style; the parent is told only of
// changes that the control would not report itself.
void TAppWindow::SetText(const std::wstring& Name, const std::wstring& Value) const {
  const HWND control = Control(Name);
  const std::wstring cls = ClassOf(control);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
  if (SameTextIgnoringCase(cls, L"ComboBox")) {
    // The low two style bits give the combo box type; only the drop-down list cannot take free
    // text, so there the value must be one of its entries.
    if ((style & 3) == CBS_DROPDOWNLIST) {
      const auto index =
          Send(control, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(Value.c_str()));
      if (index == CB_ERR)
        throw EAppDriverError(L"The list " + Quoted(Name) + L" has no entry " + Quoted(Value) + L".");
      Send(control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
      // CB_SETCURSEL does not notify the parent, so the driver sends the selection change itself.
      NotifyParent(control, CBN_SELCHANGE);
      return;
    }
    // An editable combo box takes the text directly and is reported as an edit change.
    Send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str()));
    NotifyParent(control, CBN_EDITCHANGE);
    return;
  }
  Send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Value.c_str()));
  // A one-line edit reports the change itself; a multi-line one does not.
  if (SameTextIgnoringCase(cls, L"Edit") && (style & ES_MULTILINE)) NotifyParent(control, EN_CHANGE);
}

// Each character is sent as WM_CHAR with a repeat count of 1, and each is handled before the next
// one goes out. No key-down messages are sent, so accelerators and special keys are not triggered.
void TAppWindow::Type(const std::wstring& Name, const std::wstring& Value) const {
  const HWND control = Control(Name);
  for (wchar_t c : Value) Send(control, WM_CHAR, c, 1);
}

std::wstring TAppWindow::Text(const std::wstring& Name) const { return WindowText(Control(Name)); }

int TAppWindow::ListCount(const std::wstring& Name) const {
  return static_cast<int>(Send(Control(Name), LVM_GETITEMCOUNT, 0, 0));
}

// Needs the handle of the driven process, because the list view fills the structure and the buffer
// in its own address space.
std::wstring TAppWindow::ListItemText(const std::wstring& Name, int Index, int Column) const {
  const HWND list = Control(Name);
  // One block holds the item structure and the text buffer behind it, so a single allocation
  // serves the whole call.
  const TRemoteMemory memory(FProcess->Handle(), kTextOffset + kTextChars * sizeof(wchar_t));
  LVITEMW item{};
  item.iSubItem = Column;
  // pszText points into that same block, at the driven process's own address of the buffer.
  item.pszText = static_cast<wchar_t*>(memory.Address(kTextOffset));
  item.cchTextMax = kTextChars;
  memory.Write(0, &item, sizeof item);
  // The answer is the number of characters copied, clamped to 0..1023; a text of 2000 characters
  // thus comes back as its first 1023.
  const auto length = static_cast<size_t>(std::clamp<LRESULT>(
      Send(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(memory.Address())), 0,
      kTextChars - 1));
  std::wstring text(length, L'\0');
  if (length) memory.Read(kTextOffset, text.data(), length * sizeof(wchar_t));
  return text;
}

// Allocates remote memory once per item. The count is read only once, so items added while reading
// are not seen.
std::vector<std::wstring> TAppWindow::ListTexts(const std::wstring& Name, int Column) const {
  std::vector<std::wstring> texts;
  const int count = ListCount(Name);
  texts.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) texts.push_back(ListItemText(Name, i, Column));
  return texts;
}

// Starts at -1 so the search begins with the first item, and stops when the list answers -1.
std::vector<int> TAppWindow::ListSelected(const std::wstring& Name) const {
  const HWND list = Control(Name);
  std::vector<int> indexes;
  for (int i = -1; (i = static_cast<int>(Send(list, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED))) >= 0;)
    indexes.push_back(i);
  return indexes;
}

// Every index is checked before anything changes, so a bad index leaves the selection as it was.
// An empty Indexes only clears the selection.
void TAppWindow::ListSelect(const std::wstring& Name, const std::vector<int>& Indexes) const {
  const HWND list = Control(Name);
  const int count = static_cast<int>(Send(list, LVM_GETITEMCOUNT, 0, 0));
  for (int index : Indexes)
    if (index < 0 || index >= count)
      throw EAppDriverError(L"The list " + Quoted(Name) + L" has no item " + std::to_wstring(index) + L" (" +
                            std::to_wstring(count) + L" items).");
  const TRemoteMemory memory(FProcess->Handle(), sizeof(LVITEMW));
  // Index -1 clears selection and focus on every item before the new ones are set.
  SetRemoteItemState(memory, list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  for (size_t i = 0; i < Indexes.size(); ++i) {
    const bool last = i + 1 == Indexes.size();
    // Only the last index also gets the focus; a duplicate index is simply selected again.
    SetRemoteItemState(memory, list, Indexes[i], LVIS_SELECTED | (last ? LVIS_FOCUSED : 0),
                       LVIS_SELECTED | (last ? LVIS_FOCUSED : 0));
  }
  // Scrolls the last given item into view, fully visible since partial display is FALSE.
  if (!Indexes.empty()) Send(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(Indexes.back()), FALSE);
}

// Compares without regard to case and takes the first matching item, so of two equal texts the
// upper item is always chosen.
void TAppWindow::ListSelectTexts(const std::wstring& Name, const std::vector<std::wstring>& Texts) const {
  const std::vector<std::wstring> items = ListTexts(Name);
  std::vector<int> indexes;
  for (const std::wstring& text : Texts) {
    const auto found = std::find_if(items.begin(), items.end(),
                                    [&](const std::wstring& Item) { return SameTextIgnoringCase(Item, text); });
    if (found == items.end())
      throw EAppDriverError(L"The list " + Quoted(Name) + L" has no item " + Quoted(text) + L".");
    indexes.push_back(static_cast<int>(found - items.begin()));
  }
  ListSelect(Name, indexes);
}

// Selects the item first, then clicks the middle of its label in client coordinates. Both mouse
// messages are posted, and the method does not wait for them to be handled.
void TAppWindow::PostListPress(const std::wstring& Name, int Index, UINT Press) const {
  ListSelect(Name, {Index});
  const HWND list = Control(Name);
  const TRemoteMemory memory(FProcess->Handle(), sizeof(RECT));
  RECT rc{};
  // LVM_GETITEMRECT reads the wanted part of the item from the left field, so LVIR_LABEL must be
  // in the block before the message is sent.
  rc.left = LVIR_LABEL;
  memory.Write(0, &rc, sizeof rc);
  if (!Send(list, LVM_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(memory.Address())))
    throw EAppDriverError(L"The item " + std::to_wstring(Index) + L" of " + Quoted(Name) + L" is not shown.");
  memory.Read(0, &rc, sizeof rc);
  const LPARAM point = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
  PostMessageW(list, Press, MK_LBUTTON, point);
  PostMessageW(list, WM_LBUTTONUP, 0, point);
}

// A single click: button down, then button up.
void TAppWindow::ListClick(const std::wstring& Name, int Index) const { PostListPress(Name, Index, WM_LBUTTONDOWN); }

// Posts WM_LBUTTONDBLCLK then button up, with no separate first click before it.
void TAppWindow::ListDoubleClick(const std::wstring& Name, int Index) const {
  PostListPress(Name, Index, WM_LBUTTONDBLCLK);
}

namespace {

// True for both multiple and extended selection styles, which use LB_SETSEL and LB_GETSEL instead
// of the current-selection messages.
bool SelectsSeveral(HWND List) {
  return (GetWindowLongPtrW(List, GWL_STYLE) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

int ListBoxCount(HWND List) { return static_cast<int>(Send(List, LB_GETCOUNT, 0, 0)); }

// Raises with the item count when Index lies outside 0..count-1.
void CheckListBoxIndex(HWND List, const std::wstring& Name, int Index) {
  const int count = ListBoxCount(List);
  if (Index < 0 || Index >= count)
    throw EAppDriverError(L"The list " + Quoted(Name) + L" has no item " + std::to_wstring(Index) + L" (" +
                          std::to_wstring(count) + L" items).");
}

// Where a click lands on the item's check box: near the item's left edge,
// within the box at any DPI, the item scrolled into view first.
POINT CheckBoxPoint(HWND List, int Index) {
  // The system copies the rectangle across the process boundary, as for
  // LB_GETTEXT.
  RECT item{}, client{};
  // If the item lies partly outside the client area, it is scrolled to the top and its rectangle
  // is read again.
  GetClientRect(List, &client);
  Send(List, LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item));
  if (item.top < client.top || item.bottom > client.bottom) {
    Send(List, LB_SETTOPINDEX, static_cast<WPARAM>(Index), 0);
    Send(List, LB_GETITEMRECT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&item));
  }
  // The check box is taken as a square as high as the item at its left edge. An item from top 40
  // to 60 at left 0 gives the point (10, 50).
  return {item.left + (item.bottom - item.top) / 2, (item.top + item.bottom) / 2};
}

}  // namespace

// Works on standard list boxes, unlike the list view methods above.
std::vector<std::wstring> TAppWindow::ListBoxItems(const std::wstring& Name) const {
  const HWND list = Control(Name);
  std::vector<std::wstring> items;
  for (int i = 0, count = ListBoxCount(list); i < count; ++i) {
    const auto length = Send(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    // A negative length (LB_ERR) is treated as 0; the extra character is room for the null that
    // LB_GETTEXT writes.
    std::wstring text(static_cast<size_t>(std::max<LRESULT>(length, 0)) + 1, L'\0');
    const auto copied = Send(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    // The copied count is kept within 0..length, which drops the null and any error result.
    text.resize(static_cast<size_t>(std::clamp<LRESULT>(copied, 0, std::max<LRESULT>(length, 0))));
    items.push_back(text);
  }
  return items;
}

// A single-selection list answers LB_GETCURSEL with -1 when nothing is selected, which gives an
// empty vector.
std::vector<int> TAppWindow::ListBoxSelected(const std::wstring& Name) const {
  const HWND list = Control(Name);
  std::vector<int> indexes;
  if (!SelectsSeveral(list)) {
    if (const auto index = Send(list, LB_GETCURSEL, 0, 0); index >= 0) indexes.push_back(static_cast<int>(index));
    return indexes;
  }
  for (int i = 0, count = ListBoxCount(list); i < count; ++i)
    if (Send(list, LB_GETSEL, static_cast<WPARAM>(i), 0) > 0) indexes.push_back(i);
  return indexes;
}

// Raises before changing anything when Index is outside the list.
void TAppWindow::ListBoxSelect(const std::wstring& Name, int Index) const {
  const HWND list = Control(Name);
  CheckListBoxIndex(list, Name, Index);
  if (SelectsSeveral(list)) {
    // lParam -1 clears the selection of every item before the one item is selected.
    Send(list, LB_SETSEL, FALSE, -1);
    Send(list, LB_SETSEL, TRUE, Index);
    Send(list, LB_SETCARETINDEX, static_cast<WPARAM>(Index), FALSE);
  } else {
    Send(list, LB_SETCURSEL, static_cast<WPARAM>(Index), 0);
  }
  // None of these messages notify the parent, so the selection change is reported by hand.
  NotifyParent(list, LBN_SELCHANGE);
}

// Reads the state from the item's data value; any value other than the checked and grayed states
// reads as unchecked.
TCheckBoxState TAppWindow::ListBoxState(const std::wstring& Name, int Index) const {
  const HWND list = Control(Name);
  CheckListBoxIndex(list, Name, Index);
  switch (Send(list, LB_GETITEMDATA, static_cast<WPARAM>(Index), 0)) {
    case cbChecked: return cbChecked;
    case cbGrayed: return cbGrayed;
    default: return cbUnchecked;
  }
}

void TAppWindow::ListBoxSetState(const std::wstring& Name, int Index, TCheckBoxState State) const {
  const HWND list = Control(Name);
  // Three clicks go round every state.
  for (int click = 0; ListBoxState(Name, Index) != State; ++click) {
    // Each pass clicks once and waits for the state to move, so this error means three clicks went
    // by without reaching State.
    if (click == 3)
      throw EAppDriverError(L"The item " + std::to_wstring(Index) + L" of " + Quoted(Name) + L" never took the state " +
                            std::to_wstring(State) + L".");
    const TCheckBoxState before = ListBoxState(Name, Index);
    const POINT at = CheckBoxPoint(list, Index);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    const ULONGLONG end = GetTickCount64() + kDefaultWait;
    // Waits for any change of state, not for State itself; the loop above then decides whether
    // another click is needed.
    while (ListBoxState(Name, Index) == before) {
      if (GetTickCount64() >= end)
        throw EAppDriverError(L"The item " + std::to_wstring(Index) + L" of " + Quoted(Name) +
                              L" did not change its state on a click.");
      Sleep(kPollInterval);
    }
  }
}

// Posted straight to the control, so its focus and the foreground window stay as they are.
void TAppWindow::PressKey(const std::wstring& Name, WORD Key) const {
  const HWND control = Control(Name);
  // The scan code goes into bits 16 to 23 of lParam and the repeat count of 1 into the low word.
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(Key, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(control, WM_KEYDOWN, Key, scan | 1);
  // On key-up, bits 30 and 31 are set: the key was down before and is now being released.
  PostMessageW(control, WM_KEYUP, Key, scan | 1 | (LPARAM{3} << 30));
}

// SendInput goes to the foreground window, so the window is brought forward first; whether the
// system allows that is not checked.
void TAppWindow::TypeChord(std::initializer_list<WORD> Keys) const {
  SetForegroundWindow(FWnd);
  std::vector<INPUT> inputs;
  const auto key = [&](WORD Key, DWORD Flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = Key;
    input.ki.dwFlags = Flags;
    inputs.push_back(input);
  };
  for (const WORD k : Keys) key(k, 0);
  // The releases come in reverse order; for Ctrl and S this gives Ctrl down, S down, S up, Ctrl
  // up.
  for (auto it = std::rbegin(Keys); it != std::rend(Keys); ++it) key(*it, KEYEVENTF_KEYUP);
  if (SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) != inputs.size())
    throw EAppDriverError(L"The keys could not be given to the window " + Quoted(Caption()) + L".");
}

// Only asks the window to close and does not wait; WaitGone tells whether it did.
void TAppWindow::Close() const { PostMessageW(FWnd, WM_CLOSE, 0, 0); }

void TAppWindow::WaitGone(DWORD TimeoutMs) const {
  const ULONGLONG end = GetTickCount64() + TimeoutMs;
  // A window that is only hidden counts as gone, just like a destroyed one.
  while (IsWindow(FWnd) && IsWindowVisible(FWnd)) {
    if (GetTickCount64() >= end)
      throw EAppDriverError(L"The window " + Quoted(Caption()) + L" was still open after " +
                            std::to_wstring(TimeoutMs) + L" ms.");
    Sleep(kPollInterval);
  }
}

// Raises the window without activating it and repaints it, then captures its screen rectangle, so
// anything still lying over it appears in the picture.
std::wstring TAppWindow::SaveScreenshot(const std::wstring& Name) const {
  SetWindowPos(FWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  RedrawWindow(FWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // The program paints in its own time.
  Sleep(300);
  RECT area{};
  GetWindowRect(FWnd, &area);
  return SaveScreenPicture(Name, &area);
}

// --- TAppProcess ------------------------------------------------------------

TAppProcess::TAppProcess(const std::wstring& CommandLine, const std::wstring& WorkDir) {
  // CreateProcessW may change the command line buffer, so it gets a writable copy, made afresh
  // before each retry.
  std::wstring command = CommandLine;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  // Wine now and then refuses a start with ERROR_INTERNAL_ERROR while the
  // machine is busy; the same start a moment later succeeds.
  for (int attempt = 1;; ++attempt) {
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                       WorkDir.empty() ? nullptr : WorkDir.c_str(), &si, &pi))
      break;
    const DWORD error = GetLastError();
    // Only ERROR_INTERNAL_ERROR is retried, for at most three attempts 500 ms apart; any other
    // error fails on the first attempt.
    if (error != ERROR_INTERNAL_ERROR || attempt == 3)
      throw EAppDriverError(L"The program could not be started (error " + std::to_wstring(error) + L"): " +
                            CommandLine);
    Sleep(500);
    command = CommandLine;
  }
  // The thread handle is not needed. The process handle stays in FProcess for the waits and for
  // Terminate.
  CloseHandle(pi.hThread);
  FProcess = THandle(pi.hProcess);
  FId = pi.dwProcessId;
}

// A program still running when its TAppProcess goes away is killed, so a failed test leaves no
// process behind.
TAppProcess::~TAppProcess() {
  if (Running()) Terminate();
}

// A zero wait only tests whether the process handle has been signalled.
bool TAppProcess::Running() const { return WaitForSingleObject(FProcess.Get(), 0) == WAIT_TIMEOUT; }

// Without a match, the window comes back with a null handle, so callers check Handle().
TAppWindow TAppProcess::FindWindow(const std::wstring& Caption, TCaptionMatch Match) const {
  TWindowSearch search{FId, Caption, Match};
  EnumWindows(FindTopWindow, reinterpret_cast<LPARAM>(&search));
  return TAppWindow(*this, search.Found);
}

// Lists the captions of all visible top-level windows of the process, for error messages.
std::vector<std::wstring> TAppProcess::WindowCaptions() const {
  std::vector<std::wstring> captions;
  TWindowSearch search{FId, {}, cmExact, nullptr, &captions};
  EnumWindows(FindTopWindow, reinterpret_cast<LPARAM>(&search));
  return captions;
}

TAppWindow TAppProcess::FindControlWindow(const std::wstring& Name) const {
  struct TSearch {
    DWORD Pid;
    std::vector<HWND> Windows;
  } search{FId, {}};
  // First collects every visible top-level window of the process, then searches each one's
  // children for the property.
  EnumWindows(
      [](HWND Wnd, LPARAM Param) -> BOOL {
        auto* s = reinterpret_cast<TSearch*>(Param);
        DWORD pid = 0;
        GetWindowThreadProcessId(Wnd, &pid);
        if (pid == s->Pid && IsWindowVisible(Wnd)) s->Windows.push_back(Wnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  // The first window in enumeration order that has the control wins.
  for (HWND wnd : search.Windows) {
    if (TAppWindow(*this, wnd).Find(Name)) return TAppWindow(*this, wnd);
  }
  return TAppWindow(*this, nullptr);
}

// The checks come in this order: found, program ended, deadline passed. A window found at the
// deadline is still returned, and a program that has ended is reported with its exit code instead
// of a timeout.
TAppWindow TAppProcess::WaitForControl(const std::wstring& Name, DWORD TimeoutMs) const {
  const ULONGLONG end = GetTickCount64() + TimeoutMs;
  for (;;) {
    TAppWindow window = FindControlWindow(Name);
    if (window.Handle()) return window;
    if (!Running()) {
      DWORD code = 0;
      GetExitCodeProcess(FProcess.Get(), &code);
      throw EAppDriverError(L"The program ended (exit code " + std::to_wstring(code) +
                            L") while waiting for a window with the control " + Name + L".");
    }
    if (GetTickCount64() >= end)
      throw EAppDriverError(L"No window with the control " + Name + L" within " + std::to_wstring(TimeoutMs) +
                            L" ms; the program shows " + JoinCaptions(WindowCaptions()) + L".");
    Sleep(kPollInterval);
  }
}

TAppWindow TAppProcess::WaitForWindow(const std::wstring& Caption, TCaptionMatch Match, DWORD TimeoutMs) const {
  const ULONGLONG end = GetTickCount64() + TimeoutMs;
  // substr(2) later drops the leading "a ", so the timeout message reads "No window ...".
  const std::wstring wanted = L"a window " + std::wstring(Match == cmExact ? L"" : L"beginning ") + Quoted(Caption);
  for (;;) {
    TAppWindow window = FindWindow(Caption, Match);
    if (window.Handle()) return window;
    if (!Running()) {
      DWORD code = 0;
      GetExitCodeProcess(FProcess.Get(), &code);
      throw EAppDriverError(L"The program ended (exit code " + std::to_wstring(code) + L") while waiting for " +
                            wanted + L".");
    }
    if (GetTickCount64() >= end)
      throw EAppDriverError(L"No " + wanted.substr(2) + L" within " + std::to_wstring(TimeoutMs) +
                            L" ms; the program shows " + JoinCaptions(WindowCaptions()) + L".");
    Sleep(kPollInterval);
  }
}

// On a timeout this raises but leaves the program running; the destructor still ends it.
DWORD TAppProcess::WaitForExit(DWORD TimeoutMs) {
  if (WaitForSingleObject(FProcess.Get(), TimeoutMs) != WAIT_OBJECT_0)
    throw EAppDriverError(L"The program did not end within " + std::to_wstring(TimeoutMs) + L" ms; it shows " +
                          JoinCaptions(WindowCaptions()) + L".");
  DWORD code = 0;
  GetExitCodeProcess(FProcess.Get(), &code);
  return code;
}

// Ends the program with exit code 1 and waits up to 10 s for it to be gone.
void TAppProcess::Terminate() {
  TerminateProcess(FProcess.Get(), 1);
  WaitForSingleObject(FProcess.Get(), 10000);
}

// The message box is found by its stInfo control. mrNone closes it with btClose; any other role
// clicks the button answering that role. The text is read before the click, and the call returns
// once the box is gone.
std::wstring AnswerMessage(const TAppProcess& Process, TModalResult Role) {
  const TAppWindow box = Process.WaitForControl(L"stInfo");
  const std::wstring text = box.Text(L"stInfo");
  if (Role == mrNone)
    box.Click(L"btClose");
  else
    box.ClickRole(Role);
  box.WaitGone();
  return text;
}

}  // namespace driver
