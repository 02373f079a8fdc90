#pragma once
// Forms and the application object. A form is built in code from 96-dpi
// design values and scaled to its window's DPI; it is modal through
// ShowModal or modeless through Show and Close, and a modeless form is
// hidden, not destroyed, when it closes, so the same object shows again.
// Forms belong to whoever created them; the application only knows them.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"

class TPopupMenu;
class TSVGIconImageList;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrClose = 8;
constexpr TModalResult mrHelp = 9;
constexpr TModalResult mrTryAgain = 10;
constexpr TModalResult mrContinue = 11;
constexpr TModalResult mrAll = 12;
constexpr TModalResult mrNoToAll = 13;
constexpr TModalResult mrYesToAll = 14;

enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIconKind : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };
using TBorderIcons = unsigned;
enum TFormStyle { fsNormal, fsStayOnTop };
enum TPosition { poDesigned, poScreenCenter, poMainFormCenter, poOwnerFormCenter };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
// The monitor a centred form goes to.
enum TDefaultMonitor { dmDesktop, dmPrimary, dmMainForm, dmActiveForm };

// A display monitor: its bounds and work area in screen pixels and its DPI.
class TMonitor {
public:
  explicit TMonitor(HMONITOR AHandle = nullptr) : FHandle(AHandle) {}
  HMONITOR Handle() const { return FHandle; }
  int PixelsPerInch() const;
  RECT BoundsRect() const;
  RECT WorkareaRect() const;
  bool Primary() const;

private:
  HMONITOR FHandle;
};

// The effective DPI of a monitor as Windows reports it. Wine gives every
// monitor the one DPI of its prefix, so tests put a double in place to see
// a monitor of another DPI.
class IMonitorDpi {
public:
  virtual ~IMonitorDpi() = default;
  virtual int PixelsPerInch(HMONITOR Monitor) = 0;
};

// Puts a DPI source in place (nullptr: the system's again) and returns the one that was.
IMonitorDpi* SetMonitorDpi(IMonitorDpi* Replacement);

// The monitors and the active form.
class TScreen {
public:
  int MonitorCount() const;
  TMonitor Monitors(int Index) const;
  TMonitor PrimaryMonitor() const;
  // The monitor that holds the point, or the nearest one.
  TMonitor MonitorFromPoint(POINT Point) const;
  // The monitor that holds most of the window, or the nearest one.
  TMonitor MonitorFromWindow(HWND Wnd) const;
  // The form of the foreground window, when it is one of ours.
  TForm* ActiveForm() const;
};

extern TScreen Screen;

// How a form is made. Client size at 96 dpi; Left and Top are screen
// pixels and count for poDesigned only.
struct TFormArgs {
  std::wstring Caption = {};
  int ClientWidth = 400, ClientHeight = 300;
  TFormBorderStyle BorderStyle = bsSizeable;
  TBorderIcons BorderIcons = biSystemMenu | biMinimize | biMaximize;
  TPosition Position = poDesigned;
  TFormStyle FormStyle = fsNormal;
  bool KeyPreview = false;
  int Left = 0, Top = 0;
};

class TForm : public TWinControl {
public:
  explicit TForm(const TFormArgs& Args = {});
  ~TForm() override;

  void SetVisible(bool Value) override;
  // Runs Loaded of the controls once; later calls do nothing.
  void Loaded() override;
  // Asks OnCloseQuery and OnClose; a modal form ends its loop with mrCancel.
  void Close();
  // Shows the form, disables the other windows of the program and runs the
  // message loop until ModalResult is set and the close query agrees.
  TModalResult ShowModal();
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value) { FModalResult = Value; }
  bool Modal() const { return FModal; }
  bool CloseQuery();

  int PixelsPerInch() const { return FPixelsPerInch; }
  bool IsScaling() const { return FScaling; }
  // Rescales the form and its controls to another DPI, as WM_DPICHANGED does.
  void ChangeDpi(int NewDpi, const RECT* Suggested = nullptr);
  void SetClientSize(int AClientWidth, int AClientHeight);
  void SetClientWidth(int Value) { SetClientSize(Value, ClientHeight()); }
  void SetClientHeight(int Value) { SetClientSize(ClientWidth(), Value); }

  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle Value);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle Value);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition Value) { FPosition = Value; }
  // The monitor a form centred on the screen goes to.
  TDefaultMonitor DefaultMonitor() const { return FDefaultMonitor; }
  void SetDefaultMonitor(TDefaultMonitor Value) { FDefaultMonitor = Value; }
  // The monitor the form is on now.
  TMonitor Monitor() const { return Screen.MonitorFromWindow(FHandle); }
  // The control that gets the focus when the form is shown or activated.
  TControl* ActiveControl() const { return FActiveControl; }
  void SetActiveControl(TControl* Value);

  HFONT FontHandle() const override { return FFont.Get(); }

  // The pop-up menus that belong to the form (they register themselves).
  const std::vector<TPopupMenu*>& Menus() const { return FMenus; }
  void AddMenu(TPopupMenu* Menu);
  void RemoveMenu(TPopupMenu* Menu);
  // The image lists that belong to the form (they register themselves); a
  // DPI change rescales them before OnAfterMonitorDpiChanged.
  const std::vector<TSVGIconImageList*>& ImageLists() const { return FImageLists; }
  void AddImageList(TSVGIconImageList* List);
  void RemoveImageList(TSVGIconImageList* List);

  // Keyboard handling of a message before it is dispatched: shortcuts, key
  // preview, F11 (Application.OnHintKey), Enter and Esc, Tab, arrows and
  // mnemonics. True when used.
  bool IsFormMessage(MSG& Msg);

  bool KeyPreview = false;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  // The form became the active window, or another window took that place.
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  std::function<void(TControl* Sender, bool& CanClose)> OnCloseQuery;
  std::function<void(TControl* Sender, TCloseAction& Action)> OnClose;
  std::function<void(WORD Key, TShiftState Shift, bool& Handled)> OnShortCut;
  std::function<void(TControl* Sender, int OldDPI, int NewDPI)> OnAfterMonitorDpiChanged;

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
  void PlaceOnScreen();
  TMonitor CenteringMonitor() const;
  bool CloseModal();
  void ApplyWindowStyles();
  void FocusFirstControl();
  bool MoveFocus(bool Backwards);
  void FocusControl(HWND Wnd);

  TFontHandle FFont;
  TFormBorderStyle FBorderStyle;
  TBorderIcons FBorderIcons;
  TFormStyle FFormStyle;
  TPosition FPosition;
  TDefaultMonitor FDefaultMonitor = dmActiveForm;
  TModalResult FModalResult = mrNone;
  TControl* FActiveControl = nullptr;
  std::vector<TPopupMenu*> FMenus;
  std::vector<TSVGIconImageList*> FImageLists;
  HWND FLastFocus = nullptr;
  bool FModal = false;
  bool FScaling = false;
  bool FPlaced = false;
  bool FLoaded = false;
};

// A borderless form that pops up at a point above the window that opened
// it (owned by it, so without a button on the task bar), and closes (hides) as soon as
// another window becomes the active one, as a drop-down list does.
class TPopupForm : public TForm {
public:
  explicit TPopupForm(const TFormArgs& Args);
  // Shows the form without waiting, owned by the window active now, so that
  // it stays above that window.
  void Popup();

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
};

class TApplication {
public:
  TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Shows the main form and runs the message loop until Terminate or the
  // main form closes.
  void Run(TForm& AMainForm);
  TForm* MainForm() const { return FMainForm; }
  void SetMainForm(TForm* Value) { FMainForm = Value; }
  // Handles the messages waiting now.
  void ProcessMessages();
  // Waits for one message and handles it.
  void HandleMessage();
  void ProcessMessage(MSG& Msg);
  void Terminate();
  bool Terminated() const { return FTerminated; }
  const std::vector<TForm*>& Forms() const { return FForms; }
  // A modeless system dialog (the find dialog) whose keyboard the loop handles while it is open.
  void AddDialogWindow(HWND Dialog);
  void RemoveDialogWindow(HWND Dialog);

  const std::wstring& Title() const { return FTitle; }
  void SetTitle(const std::wstring& Value) { FTitle = Value; }
  // Shows the exception being handled as the application's error message.
  void HandleException() noexcept;
  void ShowException(const std::wstring& Message);

  // Replaces the error box (tests record the message instead).
  std::function<void(const std::wstring& Message)> OnException;
  // Called once a modal form is shown and its loop runs; tests drive the
  // form from here.
  std::function<void(TForm& Form)> OnModalShown;
  // F11 alone that a form's own key preview left: every form hands it here
  // with its focused control (nullptr when that is none of ours), and the
  // key goes no further. The suite's answer, which reads out what the
  // control is for, is put in place at start (ConnectHintKey of ui/HintKey).
  std::function<void(TControl* Focused)> OnHintKey;

private:
  friend class TForm;
  std::vector<TForm*> FForms;
  std::vector<HWND> FDialogWindows;
  TForm* FMainForm = nullptr;
  bool FTerminated = false;
  std::wstring FTitle;
};

extern TApplication Application;
