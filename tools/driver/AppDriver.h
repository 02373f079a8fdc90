#pragma once
// Drives one of our programs from another process, the way a user would:
// start it, wait for its windows by caption, find controls by the design
// name the window carries as a property, click, type, press keys, set texts,
// pick list items, answer its questions (a message box's buttons by the
// answer they give, whatever the language) and read its exit code. For
// end-to-end tests and for the demo, which run the real program under Wine.
//
// Every wait has a time-out and every failure raises EAppDriverError with a
// message that says what was looked for and what was there instead.
//
// Clicks are posted, so a click that opens a modal dialog (a question, a
// password prompt) never holds the driver; texts, characters and list
// changes are sent with a time-out and are done when the call returns (a
// change handler that opens a dialog holds it for two seconds at most).
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/Forms.h"
#include "platform/Handles.h"
#include "platform/StdCtrls.h"

namespace driver {

class EAppDriverError : public Exception {
public:
  using Exception::Exception;
};

// How a caption is compared: whole or as its beginning.
enum TCaptionMatch { cmExact, cmPrefix };

// The guard of every wait without a time-out of its own: it ends a test
// whose program never gets there, and is no measure of how fast the program
// is. A program's first window under Wine took more than 15 s on a machine
// loaded with three times as many busy processes as it has processors.
constexpr DWORD kDefaultWait = 60000;

class TAppProcess;

// A top-level window of the driven process. It does not own the window.
class TAppWindow {
public:
  TAppWindow(const TAppProcess& Process, HWND Wnd) : FProcess(&Process), FWnd(Wnd) {}

  HWND Handle() const { return FWnd; }
  std::wstring Caption() const;
  bool Exists() const { return IsWindow(FWnd) != 0; }

  // The control with that design name (a property of its window); Find
  // gives null when there is none, Control raises.
  HWND Find(const std::wstring& Name) const;
  HWND Control(const std::wstring& Name) const;
  // The first button (also check box or radio button) with that caption,
  // "&" mnemonics ignored; raises when there is none.
  HWND ButtonByCaption(const std::wstring& Caption) const;

  // The first visible button whose modal result is Role (mrYes, mrNo, mrOk,
  // mrCancel, mrRetry, ...): a message box's answer whatever its caption
  // says in the program's language; raises when there is none.
  HWND ButtonByRole(TModalResult Role) const;

  // A click on a button, check box or radio button, by name, by caption or
  // by role.
  void Click(const std::wstring& Name) const;
  void ClickCaption(const std::wstring& Caption) const;
  void ClickRole(TModalResult Role) const;
  // Ticks or clears a check box by clicking it when its state differs, and
  // waits for the new state.
  void Tick(const std::wstring& Name, bool Ticked) const;
  bool Ticked(const std::wstring& Name) const;
  bool Enabled(const std::wstring& Name) const;

  // Sets the text of an edit or combo box with the notification its parent
  // gets when the user changes it (EN_CHANGE, CBN_EDITCHANGE; a drop-down
  // list selects the entry of that text, with CBN_SELCHANGE).
  void SetText(const std::wstring& Name, const std::wstring& Text) const;
  // Types the text character by character into the control.
  void Type(const std::wstring& Name, const std::wstring& Text) const;
  std::wstring Text(const std::wstring& Name) const;

  // List views (report style, also owner-data ones).
  int ListCount(const std::wstring& Name) const;
  std::wstring ListItemText(const std::wstring& Name, int Index, int Column = 0) const;
  std::vector<std::wstring> ListTexts(const std::wstring& Name, int Column = 0) const;
  std::vector<int> ListSelected(const std::wstring& Name) const;
  // Selects exactly these items (the last one focused and scrolled into view).
  void ListSelect(const std::wstring& Name, const std::vector<int>& Indexes) const;
  // The same by the first column's text (case-insensitive); raises when a
  // text is not in the list.
  void ListSelectTexts(const std::wstring& Name, const std::vector<std::wstring>& Texts) const;
  // A click on the item (selected first), posted: the list takes the focus.
  void ListClick(const std::wstring& Name, int Index) const;
  // A double click on the item (selected first), posted.
  void ListDoubleClick(const std::wstring& Name, int Index) const;

  // List boxes, also check list boxes and lists of several selected items.
  std::vector<std::wstring> ListBoxItems(const std::wstring& Name) const;
  // The selected items' indexes, ascending.
  std::vector<int> ListBoxSelected(const std::wstring& Name) const;
  // Selects the item alone, with the notification its parent gets when the
  // user picks it (LBN_SELCHANGE); raises for an index out of the list.
  void ListBoxSelect(const std::wstring& Name, int Index) const;
  // The tick of a check list box's item, read from the item's data where
  // the list keeps it.
  TCheckBoxState ListBoxState(const std::wstring& Name, int Index) const;
  // Clicks the item's check box until it shows that state (a click moves
  // it on: clear, ticked, grayed where the list allows that, clear), each
  // click waited for; raises when the state never comes.
  void ListBoxSetState(const std::wstring& Name, int Index, TCheckBoxState State) const;

  // A key pressed and released on the control, posted as the keyboard
  // gives it to the focused window.
  void PressKey(const std::wstring& Name, WORD Key) const;
  // Keys held down in order and released in reverse ({VK_CONTROL, 'A'}),
  // through the keyboard input of this window brought to the front; what
  // the focused control does with them is up to the program.
  void TypeChord(std::initializer_list<WORD> Keys) const;

  // Asks the window to close, as its close box does (posted).
  void Close() const;
  // Waits until the window is gone; raises after the time-out.
  void WaitGone(DWORD TimeoutMs = kDefaultWait) const;
  // Brings the window to the front and saves what it shows as
  // <Name>.png (see ScreenCapture.h); the file's path.
  std::wstring SaveScreenshot(const std::wstring& Name) const;

private:
  // Press (a button-down or double-click message) and the release on the
  // item's label, after selecting it.
  void PostListPress(const std::wstring& Name, int Index, UINT Press) const;

  const TAppProcess* FProcess;
  HWND FWnd;
};

// One of our programs started as a process of its own. Destroying the
// object ends the program when it still runs.
class TAppProcess {
public:
  // CommandLine as CreateProcess takes it (the program quoted when its path
  // has blanks); WorkDir empty: the driver's own current folder.
  explicit TAppProcess(const std::wstring& CommandLine, const std::wstring& WorkDir = {});
  ~TAppProcess();
  TAppProcess(const TAppProcess&) = delete;
  TAppProcess& operator=(const TAppProcess&) = delete;

  DWORD Id() const { return FId; }
  HANDLE Handle() const { return FProcess.Get(); }
  bool Running() const;

  // A visible top-level window of the process with that caption, waited
  // for; raises after the time-out, or at once when the process ends.
  TAppWindow WaitForWindow(const std::wstring& Caption, TCaptionMatch Match = cmExact,
                           DWORD TimeoutMs = kDefaultWait) const;
  // The same without waiting; its handle is null when there is none.
  TAppWindow FindWindow(const std::wstring& Caption, TCaptionMatch Match = cmExact) const;
  // The captions of the process's visible top-level windows.
  std::vector<std::wstring> WindowCaptions() const;
  // A visible top-level window of the process that holds the control with
  // that design name (so a prompt carrying another window's caption is
  // found), waited for; raises after the time-out, or at once when the
  // process ends.
  TAppWindow WaitForControl(const std::wstring& Name, DWORD TimeoutMs = kDefaultWait) const;
  // The same without waiting; its handle is null when there is none.
  TAppWindow FindControlWindow(const std::wstring& Name) const;

  // Waits for the end and gives the exit code; raises after the time-out.
  DWORD WaitForExit(DWORD TimeoutMs = 60000);
  // Ends the process at once (exit code 1) and waits for it.
  void Terminate();

private:
  THandle FProcess;
  DWORD FId = 0;
};

// The suite's message box (ui/ShowMessageDlg, its text in "stInfo"): waits
// for it, answers it with the button of Role, or with its close button
// "btClose" for mrNone, and waits until it is gone; the text it showed.
std::wstring AnswerMessage(const TAppProcess& Process, TModalResult Role = mrNone);

}  // namespace driver
