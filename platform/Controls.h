#pragma once
// The base of our controls: one object wraps one window and does not outlive
// it. Bounds are given as 96-dpi design values and kept in device pixels of
// the form's DPI; a parent lays out its children by Align and Anchors when it
// is resized, and hands WM_COMMAND and WM_NOTIFY back to the child that sent
// them, so every control handles its own notifications.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Handles.h"

class TControl;
class TWinControl;
class TForm;
class TFont;

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

// How a text sits in its control.
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

enum TShiftStateKind : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = unsigned;

// The state of an owner-drawn item, as Windows reports it (ODS_*).
enum TOwnerDrawStateKind : unsigned {
  odSelected = ODS_SELECTED,
  odGrayed = ODS_GRAYED,
  odDisabled = ODS_DISABLED,
  odChecked = ODS_CHECKED,
  odFocused = ODS_FOCUS,
  odDefault = ODS_DEFAULT,
  odHotLight = ODS_HOTLIGHT,
  odInactive = ODS_INACTIVE,
  odNoAccel = ODS_NOACCEL,
  odNoFocusRect = ODS_NOFOCUSRECT,
  odComboBoxEdit = ODS_COMBOBOXEDIT,
};
using TOwnerDrawState = unsigned;

using TNotifyEvent = std::function<void(TControl* Sender)>;
using TKeyEvent = std::function<void(TControl* Sender, WORD& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TControl* Sender, wchar_t& Key)>;

// The state of the modifier keys now.
TShiftState KeyboardShiftState();

// A design value at 96 dpi in pixels of the given DPI.
inline int ScaleFrom96(int Value, int Dpi) { return MulDiv(Value, Dpi, 96); }

// An owned GDI font.
using TFontHandle = TGdiObject<HFONT>;

// A text of a control as a form translation left it: the original and what
// was shown in its place.
struct TTranslatedText {
  std::wstring Original;
  std::wstring Shown;
};

// One walk of a form translation over a control's texts (see
// platform/Translate.h). Each text is offered in a fixed order and replaced
// by its translation; the original is kept the first time, and again when
// the program has changed the text since, so a later walk in another
// language always starts from the program's own text.
class TTextTranslation {
public:
  TTextTranslation(std::wstring_view Domain, std::vector<TTranslatedText>& Texts) : FDomain(Domain), FTexts(Texts) {}
  ~TTextTranslation() { FTexts.resize(FIndex); }
  TTextTranslation(const TTextTranslation&) = delete;
  TTextTranslation& operator=(const TTextTranslation&) = delete;
  // Replaces Value by its translation; true when the text shown changes.
  bool Text(std::wstring& Value);

private:
  std::wstring_view FDomain;
  std::vector<TTranslatedText>& FTexts;
  size_t FIndex = 0;
};

// How a control is made: bounds as designed at 96 dpi, the caption or text,
// and its place in the parent's layout.
struct TCreateArgs {
  // The design name (see TControl::Name).
  std::wstring Name = {};
  int Left = 0, Top = 0, Width = 0, Height = 0;
  std::wstring Caption = {};
  TAnchors Anchors = akLeft | akTop;
  TAlign Align = alNone;
  bool Visible = true;
  bool Enabled = true;
};

class TControl {
public:
  virtual ~TControl();
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;

  HWND Handle() const { return FHandle; }
  TWinControl* Parent() const { return FParent; }
  // The form the control sits on (the form itself for a form).
  TForm* ParentForm() const;
  // The DPI the control's pixels are meant for.
  int CurrentPPI() const;
  // The control whose window this is; nullptr for a window without one and
  // for a window of another process.
  static TControl* FromHandle(HWND Wnd);
  // The control of a window or of its nearest ancestor that has one (the
  // edit field inside a combo box belongs to the combo box).
  static TControl* FindControl(HWND Wnd);

  // Pixels, relative to the parent's client area.
  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
  void SetLeft(int Value) { SetBounds(Value, FTop, FWidth, FHeight); }
  void SetTop(int Value) { SetBounds(FLeft, Value, FWidth, FHeight); }
  void SetWidth(int Value) { SetBounds(FLeft, FTop, Value, FHeight); }
  void SetHeight(int Value) { SetBounds(FLeft, FTop, FWidth, Value); }

  TAnchors Anchors() const { return FAnchors; }
  void SetAnchors(TAnchors Value);
  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign Value);

  // The name the control has in its form's design (btRestore, cbTarget...).
  // The window carries it as a property of that name, so a program that
  // drives the window from outside finds the control by its name.
  const std::wstring& Name() const { return FName; }
  void SetName(const std::wstring& Value);

  std::wstring Text() const;
  virtual void SetText(const std::wstring& Value);
  std::wstring Caption() const { return Text(); }
  void SetCaption(const std::wstring& Value) { SetText(Value); }

  bool Enabled() const { return IsWindowEnabled(FHandle) != 0; }
  void SetEnabled(bool Value) { EnableWindow(FHandle, Value); }
  bool Visible() const { return (GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_VISIBLE) != 0; }
  virtual void SetVisible(bool Value);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool TabStop() const { return (GetWindowLongPtrW(FHandle, GWL_STYLE) & WS_TABSTOP) != 0; }
  void SetTabStop(bool Value);
  // The place among the parent's windows in the tab order (0 first); a value
  // past the last sibling makes the control the last.
  void SetTabOrder(int Value);

  bool Focused() const;
  void SetFocus();

  // Pressing Enter or Esc in the control means the control's own work, not
  // the form's Default or Cancel button.
  virtual bool WantsDialogKey(WORD Key);
  // Enter or Esc offered to every control of the form (the focused one
  // first); a Default or Cancel button takes it. True when taken.
  virtual bool DialogKey(WORD /*Key*/, bool /*Focused*/) { return false; }

  // A font of the control's own in place of the form's (a fixed-pitch font
  // for a text viewer, say). It keeps its size in points: a change of DPI
  // makes it anew for the new DPI. Null while the control shows the form's.
  const TFont* Font() const { return FFont.get(); }
  void SetFont(const TFont& Value);
  // Back to the form's font.
  void SetParentFont();
  // The form's font as a font of the control's own starts from it (bold,
  // another face): its height is meant for the form's DPI, so SetFont
  // scales it no further. (A TFont that took the form's font handle alone
  // would count its pixels at 96 dpi and be scaled a second time.)
  TFont FormFont() const;

  // The tool tip shown while the mouse rests on the control. It shows only
  // with ShowHint; all hints of a form share one tool tip window. It is also
  // the name a screen reader tells where the system finds none (a picture
  // button, a list without a label before it; platform/Accessible.h).
  const std::wstring& Hint() const { return FHint; }
  void SetHint(const std::wstring& Value);
  bool ShowHint() const { return FShowHint; }
  void SetShowHint(bool Value);
  // The form's tool tip window, or null while no control of it shows a hint.
  HWND HintWindow() const;

  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  // A key released in the control.
  TKeyEvent OnKeyUp;
  // A mouse button pressed in the control (a status that follows the caret).
  TNotifyEvent OnMouseDown;

  // Runs once the form the control sits on has been built, with every
  // control in place (a control that reads its settings from a file the
  // form names does it here). A form runs it before it is first shown,
  // unless it ran it itself.
  virtual void Loaded() {}

  // Offers the texts a form translation replaces: caption and hint here;
  // edits and lists offer their own (see platform/Translate.h).
  virtual void TranslateTexts(TTextTranslation& Translation);
  // The colours the control is drawn in, as its parent answers WM_CTLCOLOR*
  // for it: the active style's (null under Windows' own style).
  virtual HBRUSH ControlColors(UINT Msg, HDC DC);
  // Translates the control's own texts in Domain (platform/Translate.h
  // walks a whole form); the domain is kept for the next translation.
  void TranslateIn(std::wstring_view Domain);
  const std::wstring& TextDomain() const { return FTextDomain; }

protected:
  TControl(TWinControl* AParent, const TCreateArgs& Args);
  void TranslateCaption(TTextTranslation& Translation);
  void TranslateHint(TTextTranslation& Translation);
  // Makes the window (called by the constructor of the concrete class).
  void CreateHandle(const wchar_t* ClassName, DWORD Style, DWORD ExStyle);
  // Makes a new window in place of the current one with the same bounds,
  // text and place in the tab order; for styles Win32 cannot change.
  void RecreateHandle(const wchar_t* ClassName, DWORD Style, DWORD ExStyle);
  // The window height for a control height; a drop-down list counts its list.
  virtual int WindowHeight(int AHeight) const { return AHeight; }
  virtual LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam);
  LRESULT DefaultHandler(UINT Msg, WPARAM WParam, LPARAM LParam);
  // A WM_COMMAND or WM_NOTIFY the control sent to its parent; true when handled.
  virtual bool CommandNotify(WORD /*Code*/) { return false; }
  virtual bool Notify(NMHDR& /*Header*/, LRESULT& /*Result*/) { return false; }
  // An owner-draw request the control's window sent to its parent; true when handled.
  virtual bool DrawItem(DRAWITEMSTRUCT& /*Item*/) { return false; }
  virtual bool MeasureItem(MEASUREITEMSTRUCT& /*Item*/) { return false; }
  // Rescales bounds (and children) from one DPI to another.
  virtual void ChangeScale(int M, int D);
  virtual void FontChanged(HFONT Font);
  // The control took a font of its own or went back to the form's (a
  // label that sizes itself to its text measures it anew).
  virtual void OwnFontChanged() {}

  // Places the window without touching the anchor distances.
  void PlaceWindow(int ALeft, int ATop, int AWidth, int AHeight);
  void RecordAnchorDistances();

  HWND FHandle = nullptr;
  TWinControl* FParent = nullptr;
  std::wstring FCaption;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  // Distances to the parent's right and bottom edge, for anchors.
  int FRightDistance = 0, FBottomDistance = 0;
  TAnchors FAnchors = akLeft | akTop;
  TAlign FAlign = alNone;
  bool FInitiallyVisible = true;
  bool FInitiallyEnabled = true;
  // Kept by the top-level control only.
  int FPixelsPerInch = 96;
  HWND FOwnerWindow = nullptr;

private:
  friend class TWinControl;
  friend class TForm;
  std::vector<TTranslatedText> FTranslatedTexts;
  std::wstring FTextDomain;
  friend LRESULT CALLBACK ControlWindowProc(HWND, UINT, WPARAM, LPARAM);
  void Attach(HWND Wnd);
  void Detach();
  void UpdateHintTool();
  void RemoveHintTool();
  WNDPROC FOldProc = nullptr;
  std::unique_ptr<TFont> FFont;
  std::wstring FHint;
  std::wstring FName;
  bool FShowHint = false;
  bool FHasHintTool = false;
};

// A control that holds other controls.
class TWinControl : public TControl {
public:
  ~TWinControl() override;
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int Index) const { return FControls[static_cast<size_t>(Index)]; }
  int ClientWidth() const;
  int ClientHeight() const;
  // Lays out the children by Align and Anchors for the current client size.
  void Realign();
  // The control of that name among the children and their children; null
  // when there is none.
  TControl* FindChildControl(std::wstring_view Name) const;
  // The font all controls of the form share.
  virtual HFONT FontHandle() const;
  // Runs Loaded of every child, in the order they were made.
  void Loaded() override;

  // The control's own window gained or lost the keyboard focus.
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;
  // The client area changed its size, after the children were laid out.
  TNotifyEvent OnResize;

protected:
  using TControl::TControl;
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  void ChangeScale(int M, int D) override;
  void FontChanged(HFONT Font) override;
  // True while the form rescales, when resizes must not move children by anchors.
  bool Scaling() const;

private:
  friend class TControl;
  std::vector<TControl*> FControls;
};

// A control of our own window class that paints every pixel itself: the
// background is never erased apart (no flicker), and both a paint and a
// print of the client area (WM_PRINTCLIENT) come to Paint with the device
// context to draw into.
class TCustomPaintControl : public TControl {
protected:
  using TControl::TControl;
  // Keeps the font it is given (WM_SETFONT, WM_GETFONT), as Windows'
  // controls do, so that it draws in the form's font from the start.
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  virtual void Paint(HDC DC) = 0;

private:
  HFONT FFontHandle = nullptr;  // not owned: the form's or the control's own
};

// Registers a window class of ours once (a class already there is left as it
// is): the button-face background for containers that Windows erases, none
// for those that paint every pixel or are never shown.
void RegisterWindowClass(const wchar_t* Name, UINT Style, HBRUSH Background, WNDPROC Proc = DefWindowProcW);
inline HBRUSH ButtonFaceBrush() { return reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1); }

// The exception barrier of window procedures and event handlers: shows the
// current exception as the application's error message and returns.
void HandleCurrentException() noexcept;
