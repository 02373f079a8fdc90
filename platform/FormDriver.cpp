/*
 * Drives forms from tests as a user would: it sends or posts window messages, then runs
 * Application.ProcessMessages so their effects land before the call returns. Keys go to the
 * focused window, or to the active one when nothing has focus, with Shift, Ctrl and Alt set in the
 * thread's keyboard state. Menu items are chosen by putting a hook into TPopupMenu::TrackHook that
 * answers the popup in place of a user.
 */
#include "platform/FormDriver.h"

#include "platform/Forms.h"

namespace FormDriver {

namespace {

// Holds modifier keys down in the thread's keyboard state while keys are handled.
class THeldKeys {
public:
  // Saves the whole keyboard state, then marks the requested modifiers as down with the high bit
  // 0x80, so that handlers reading the key state see them. The destructor puts the saved state
  // back.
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

HWND KeyTarget() {
  HWND focus = GetFocus();
  return focus ? focus : GetActiveWindow();
}

}  // namespace

void Click(TControl& Control) {
  SendMessageW(Control.Handle(), BM_CLICK, 0, 0);
  Application.ProcessMessages();
}

void Type(TControl& Control, std::wstring_view Text) {
  Control.SetFocus();
  // Each character is posted rather than sent, so it is queued like real input. The target is read
  // after SetFocus, so it is the newly focused window.
  for (wchar_t c : Text) PostMessageW(KeyTarget(), WM_CHAR, c, 1);
  Application.ProcessMessages();
}

void PressKey(WORD Key, TShiftState Shift) {
  // The modifiers stay down until ProcessMessages has handled both messages and held goes out of
  // scope.
  THeldKeys held(Shift);
  const UINT down = (Shift & ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN;
  const UINT up = (Shift & ssAlt) ? WM_SYSKEYUP : WM_KEYUP;
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(Key, MAPVK_VK_TO_VSC)) << 16;
  const HWND target = KeyTarget();
  PostMessageW(target, down, Key, scan | 1);
  // Bits 16–23 carry the scan code and bit 0 a repeat count of 1. Bits 30 and 31 mark the key-up
  // as a release of a key that was down.
  PostMessageW(target, up, Key, scan | 1 | (LPARAM{3} << 30));
  Application.ProcessMessages();
}

void SetText(TControl& Control, const std::wstring& Text) {
  Control.SetText(Text);
  Application.ProcessMessages();
}

void Tick(TControl& Control, bool Ticked) {
  // Clicks only when the state differs, so an already ticked box stays ticked.
  if (IsTicked(Control) != Ticked) Click(Control);
}

std::wstring Read(const TControl& Control) { return Control.Text(); }

bool IsTicked(const TControl& Control) {
  return SendMessageW(Control.Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void ChooseMenuItem(TPopupMenu& Menu, const TMenuItem& Item,
                    const std::function<void(HMENU Menu, HWND Owner)>& Inspect) {
  TPopupMenu::TrackHook = [&](HMENU Built, HWND Owner) {
    if (Inspect) Inspect(Built, Owner);
    // An item the menu shows disabled or not at all cannot be chosen.
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STATE;
    // Returns 0, as if the menu had been dismissed, when the item is missing from the built menu
    // or disabled there.
    if (!GetMenuItemInfoW(Built, Item.Command(), FALSE, &info) || (info.fState & MFS_DISABLED)) return 0u;
    return Item.Command();
  };
  struct TReset {
    // The reset clears the hook even when Popup throws, so later popups are tracked normally.
    ~TReset() { TPopupMenu::TrackHook = nullptr; }
  } reset;
  Menu.Popup(0, 0);
  Application.ProcessMessages();
}

}  // namespace FormDriver
