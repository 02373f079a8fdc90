#pragma once
// The standard Windows controls as our forms use them: labels, edits, memos,
// buttons, check and radio boxes, group boxes, combo boxes and list boxes.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"

// Draws item Index into Rect on the control's Canvas, whose brush and font
// colour are set for the state beforehand.
using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, const RECT& Rect, TOwnerDrawState State)>;
// Asks the height of one item of a variable-height list; Height comes in as ItemHeight.
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

// A text on the form. It sizes itself to its text unless a width is given;
// an "&" marks the mnemonic that moves the focus to the next control.
class TLabel : public TControl {
public:
  TLabel(TWinControl* AParent, const TCreateArgs& Args);
  void SetText(const std::wstring& Value) override;
  bool AutoSize() const { return FAutoSize; }
  void SetAutoSize(bool Value);

protected:
  void FontChanged(HFONT Font) override;
  void OwnFontChanged() override;

private:
  void AdjustSize();
  bool FAutoSize;
};

// A static text that can also take part in the tab order.
class TStaticText : public TLabel {
public:
  using TLabel::TLabel;
};

// What a paste into an edit does: the handler may refuse it, or put a text
// of its own in (SelText), and sets Handled; otherwise the clipboard's text
// replaces the selection.
using TPasteEvent = std::function<void(TControl* Sender, bool& Handled)>;

class TCustomEdit : public TWinControl {
public:
  bool ReadOnly() const { return (GetWindowLongPtrW(FHandle, GWL_STYLE) & ES_READONLY) != 0; }
  void SetReadOnly(bool Value) { SendMessageW(FHandle, EM_SETREADONLY, Value, 0); }
  // The most characters a user may type; 0: no limit of ours (a text set
  // by the program always fits, see SetText).
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value);
  // Positions count characters from 0; a line break counts as two.
  int SelStart() const;
  // Puts the caret there with nothing selected.
  void SetSelStart(int Value) { SendMessageW(FHandle, EM_SETSEL, static_cast<WPARAM>(Value), Value); }
  int SelLength() const;
  // Selects Value characters from SelStart.
  void SetSelLength(int Value);
  std::wstring SelText() const;
  // Replaces the selection (can be undone) and leaves the caret after the new text.
  void SetSelText(const std::wstring& Value);
  void SelectAll() { SendMessageW(FHandle, EM_SETSEL, 0, -1); }
  // The whole text in one WM_SETTEXT; an edit without MaxLength first
  // makes room for it, so even a text of many megabytes is shown whole and
  // stays editable.
  void SetText(const std::wstring& Value) override;

  TAlignment Alignment() const { return FAlignment; }
  // Win32 reads the alignment only when the edit is made: the window is
  // made anew and keeps text, selection, focus and its settings.
  void SetAlignment(TAlignment Value);

  // Lines as the edit wraps them, counted from 0.
  int LineCount() const { return static_cast<int>(SendMessageW(FHandle, EM_GETLINECOUNT, 0, 0)); }
  // The line of a character position (-1: of the caret, or the selection's start).
  int LineFromChar(int Index) const;
  int CaretLine() const { return LineFromChar(-1); }
  // The position of a line's first character (-1: of the caret's line);
  // -1 for a line past the end.
  int LineIndex(int Line) const;
  int FirstVisibleLine() const { return static_cast<int>(SendMessageW(FHandle, EM_GETFIRSTVISIBLELINE, 0, 0)); }
  // Scrolls a multi-line edit so that Line is the first one shown (as far as the text reaches).
  void ScrollToLine(int Line);
  // Scrolls the caret into view.
  void ScrollCaret() { SendMessageW(FHandle, EM_SCROLLCARET, 0, 0); }

  // Pastes the program's clipboard text (platform/Clipbrd.h) as Ctrl+V does.
  void PasteFromClipboard();

  TNotifyEvent OnChange;
  TPasteEvent OnPaste;
  // The text typed in an edit is the user's, never translated.
  void TranslateTexts(TTextTranslation& Translation) override { TranslateHint(Translation); }

protected:
  using TWinControl::TWinControl;
  bool CommandNotify(WORD Code) override;
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  DWORD AlignmentStyle() const;
  // Makes the window anew with another style, keeping what the edit was told.
  void RecreateEdit(DWORD Style);
  // Gives a new window what only the edit's object remembers.
  virtual void EditRecreated() {}

private:
  int FMaxLength = 0;
  TAlignment FAlignment = taLeftJustify;
};

class TEdit : public TCustomEdit {
public:
  TEdit(TWinControl* AParent, const TCreateArgs& Args);
  // A password edit shows this character in place of every typed one; 0 shows the text.
  wchar_t PasswordChar() const { return static_cast<wchar_t>(SendMessageW(FHandle, EM_GETPASSWORDCHAR, 0, 0)); }
  void SetPasswordChar(wchar_t Value);
  // The grey cue text shown while the edit is empty.
  const std::wstring& TextHint() const { return FTextHint; }
  void SetTextHint(const std::wstring& Value);
  void TranslateTexts(TTextTranslation& Translation) override;

protected:
  void EditRecreated() override;

private:
  std::wstring FTextHint;
};

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

class TMemo : public TCustomEdit {
public:
  TMemo(TWinControl* AParent, const TCreateArgs& Args);
  // Lines are separated by CR LF in Text.
  std::vector<std::wstring> Lines() const;
  void SetLines(const std::vector<std::wstring>& Value);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle Value);
  bool WantReturns = true;
  bool WantTabs = false;
  bool WantsDialogKey(WORD Key) override;
  // The selection is hidden while another control has the focus; false
  // keeps it shown (a found text stays marked while the find dialog is used).
  bool HideSelection() const { return FHideSelection; }
  void SetHideSelection(bool Value);
  // A read-only memo is a page of text to read (a viewer's): it keeps the
  // colours of an editable one instead of the dialog face.
  HBRUSH ControlColors(UINT Msg, HDC DC) override;

private:
  DWORD WindowStyle() const;
  bool FHideSelection = true;
  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;
};

// A button with a modal result carries it as this window property, so a
// program driving the window from outside presses it by the answer it
// gives rather than by a caption in the user's language.
inline constexpr wchar_t kModalResultProp[] = L"Corvane.ModalResult";

class TButton : public TWinControl {
public:
  TButton(TWinControl* AParent, const TCreateArgs& Args);
  ~TButton() override;
  // Sets the form's ModalResult (when the button has one), then runs OnClick.
  void Click();
  // Enter presses the Default button, Esc the Cancel button.
  bool Default() const { return FDefault; }
  void SetDefault(bool Value);
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  TModalResult ModalResult() const { return FModalResult; }
  void SetModalResult(TModalResult Value);
  bool DialogKey(WORD Key, bool Focused) override;

  TNotifyEvent OnClick;

protected:
  // A button of another kind (BS_OWNERDRAW for a button that paints itself).
  TButton(TWinControl* AParent, const TCreateArgs& Args, DWORD ButtonStyle);
  bool CommandNotify(WORD Code) override;

private:
  bool FDefault = false;
  bool FCancel = false;
  TModalResult FModalResult = mrNone;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

class TCheckBox : public TWinControl {
public:
  TCheckBox(TWinControl* AParent, const TCreateArgs& Args);
  bool Checked() const { return State() == cbChecked; }
  void SetChecked(bool Value) { SetState(Value ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const;
  // A change of state runs OnClick, as a click does.
  void SetState(TCheckBoxState Value);
  bool AllowGrayed() const { return FAllowGrayed; }
  void SetAllowGrayed(bool Value);

  TNotifyEvent OnClick;

protected:
  bool CommandNotify(WORD Code) override;
  // A custom style paints the box and its text (a themed button ignores WM_CTLCOLOR*).
  bool Notify(NMHDR& Header, LRESULT& Result) override;

private:
  bool FAllowGrayed = false;
};

// Radio buttons with the same parent form one group: checking one clears the others.
class TRadioButton : public TWinControl {
public:
  TRadioButton(TWinControl* AParent, const TCreateArgs& Args);
  bool Checked() const { return SendMessageW(FHandle, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  void SetChecked(bool Value);

  TNotifyEvent OnClick;

protected:
  bool CommandNotify(WORD Code) override;
  bool Notify(NMHDR& Header, LRESULT& Result) override;
};

class TCustomGroupBox : public TWinControl {
protected:
  using TWinControl::TWinControl;
};

// A framed, captioned container for other controls.
class TGroupBox : public TCustomGroupBox {
public:
  TGroupBox(TWinControl* AParent, const TCreateArgs& Args);

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
  void Paint(HDC DC);
};

// Items shared by combo boxes and list boxes, which differ only in their
// messages. An owner-drawn one keeps its items as texts (so screen readers
// read them) and draws them through OnDrawItem, or as plain texts without it.
class TItemsControl : public TWinControl {
public:
  int ItemCount() const;
  std::wstring Item(int Index) const;
  std::vector<std::wstring> Items() const;
  void SetItems(const std::vector<std::wstring>& Value);
  int AddItem(const std::wstring& Value);
  void Clear();
  virtual int ItemIndex() const;
  virtual void SetItemIndex(int Value);
  // A number the program keeps with each item (an index into its own data,
  // a count); 0 for an item added without one.
  intptr_t Objects(int Index) const;
  void SetObjects(int Index, intptr_t Value);
  int AddObject(const std::wstring& Value, intptr_t Object);
  // Puts the item at Index (a sorted control sorts it in instead) and
  // returns where it went.
  int InsertItem(int Index, const std::wstring& Value, intptr_t Object = 0);
  void DeleteItem(int Index);
  // A new text for an item; it keeps its number (and moves to its place in
  // a sorted control).
  void SetItem(int Index, const std::wstring& Value);
  // Swaps two items with their numbers.
  void ExchangeItems(int Index1, int Index2);
  // The items in alphabetical order, ignoring case, as the user's language
  // sorts; items added later go to their place.
  bool Sorted() const { return FSorted; }
  void SetSorted(bool Value);
  // The items are translated (keeping the selection), not the edited text.
  void TranslateTexts(TTextTranslation& Translation) override;

  // Pixels of an owner-drawn item at the control's DPI; made from a 96-dpi
  // design value when the control is created.
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int Value);
  // The item height carried to that DPI from the DPI it was given at: a
  // form made at 144 dpi has its items at 144 dpi already.
  int ItemHeightAt(int Dpi) const { return MulDiv(FItemHeight, Dpi, FItemHeightPpi); }
  // The canvas of the current OnDrawItem, bound to the request's device context.
  TCanvas& Canvas() { return FCanvas; }

  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

  struct TMessages {
    UINT Count, TextLength, Text, Add, Reset, GetSelection, SetSelection, SetItemHeight;
    UINT Insert, Delete, GetItemData, SetItemData;
  };

protected:
  TItemsControl(TWinControl* AParent, const TCreateArgs& Args, const TMessages& Messages, int DesignItemHeight)
      : TWinControl(AParent, Args),
        FMessages(Messages),
        FItemHeight(ScaleFrom96(DesignItemHeight, CurrentPPI())),
        FItemHeightPpi(CurrentPPI()) {}
  virtual bool OwnerDraw() const = 0;
  virtual bool VariableItemHeight() const = 0;
  // Gives the window the item height (after it is made).
  virtual void ApplyItemHeight();
  bool DrawItem(DRAWITEMSTRUCT& Item) override;
  bool MeasureItem(MEASUREITEMSTRUCT& Item) override;

  // An item as the control holds it, for controls that rebuild their items.
  struct TItemCopy {
    std::wstring Text;
    intptr_t Object = 0;
  };
  std::vector<TItemCopy> ItemCopies() const;
  // Where a text goes among sorted items.
  int SortedPosition(const std::wstring& Value) const;

private:
  const TMessages& FMessages;
  int FItemHeight;
  int FItemHeightPpi;
  TCanvas FCanvas;
  bool FSorted = false;
};

// The owner-drawn styles are drop-down lists.
enum TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCustomComboBox : public TItemsControl {
public:
  TComboBoxStyle Style() const { return FStyle; }
  // Win32 cannot change a combo box's style: the window is made anew and
  // keeps items with their numbers, text, selection and its place in the
  // tab order.
  void SetStyle(TComboBoxStyle Value);
  int DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int Value);
  bool DroppedDown() const { return SendMessageW(FHandle, CB_GETDROPPEDSTATE, 0, 0) != 0; }
  // Opens or closes the list (a button beside the box opens it).
  void SetDroppedDown(bool Value) { SendMessageW(FHandle, CB_SHOWDROPDOWN, Value, 0); }
  bool WantsDialogKey(WORD Key) override;
  // A text typed at the end of an editable box is completed from the first
  // item that begins with it (ignoring case; the typed part stays as typed);
  // the completed part stays selected, so the next key replaces it and
  // Backspace takes it away.
  void SetText(const std::wstring& Value) override;
  // The caret in the edit field of an editable box.
  int SelStart() const;
  void SetSelStart(int Value) { SendMessageW(FHandle, CB_SETEDITSEL, 0, MAKELPARAM(Value, Value)); }
  bool AutoComplete() const { return FAutoComplete; }
  void SetAutoComplete(bool Value) { FAutoComplete = Value; }

  TNotifyEvent OnChange;
  TNotifyEvent OnSelect;

protected:
  TCustomComboBox(TWinControl* AParent, const TCreateArgs& Args, TComboBoxStyle AStyle);
  int WindowHeight(int AHeight) const override;
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  bool CommandNotify(WORD Code) override;
  bool OwnerDraw() const override { return FStyle == csOwnerDrawFixed || FStyle == csOwnerDrawVariable; }
  bool VariableItemHeight() const override { return FStyle == csOwnerDrawVariable; }
  // The selection field of an owner-drawn combo box is one item high.
  void ApplyItemHeight() override;
  // A change of DPI leaves ItemHeight to the form, as its owner-drawn combo
  // boxes want their own rounding (see the forms' DPI handlers).

private:
  DWORD WindowStyle() const;
  void CompleteTypedText();
  void FitSimpleField();
  TComboBoxStyle FStyle;
  bool FFitting = false;
  int FDropDownCount = 8;
  bool FAutoComplete = false;
  // The text as typed, without a completion.
  std::wstring FTypedText;
};

class TComboBox : public TCustomComboBox {
public:
  TComboBox(TWinControl* AParent, const TCreateArgs& Args, TComboBoxStyle AStyle = csDropDown)
      : TCustomComboBox(AParent, Args, AStyle) {}
};

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };

// A list box. Multi-selection, its extended form and columns are styles
// Win32 fixes when the window is made: changing them makes the window anew
// with its items, their numbers, the selection and the scroll position.
class TListBox : public TItemsControl {
public:
  TListBox(TWinControl* AParent, const TCreateArgs& Args, TListBoxStyle AStyle = lbStandard);
  TListBoxStyle Style() const { return FStyle; }

  // Several items can be selected: with ExtendedSelect (the default) by
  // Shift and Ctrl with click and arrow keys, without it each click toggles.
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool Value);
  bool ExtendedSelect() const { return FExtendedSelect; }
  void SetExtendedSelect(bool Value);
  bool Selected(int Index) const;
  void SetSelected(int Index, bool Value);
  // The number of selected items (0 or 1 without multi-selection).
  int SelCount() const;
  // With multi-selection: the focused item when it is selected, else the
  // first selected one, else -1; setting it selects that item alone.
  int ItemIndex() const override;
  void SetItemIndex(int Value) override;

  // Items in that many columns of equal width, scrolled sideways; 0 is one
  // column without the column layout.
  int Columns() const { return FColumns; }
  void SetColumns(int Value);
  // The first item shown.
  int TopIndex() const { return static_cast<int>(SendMessageW(FHandle, LB_GETTOPINDEX, 0, 0)); }
  void SetTopIndex(int Value) { SendMessageW(FHandle, LB_SETTOPINDEX, static_cast<WPARAM>(Value), 0); }
  // The item's rectangle in the list's client coordinates; empty for no item.
  RECT ItemRect(int Index) const;
  // The width in pixels the items scroll sideways in; the scroll bar shows
  // while it exceeds the list's width. 0 scrolls nothing.
  int ScrollWidth() const { return FScrollWidth; }
  void SetScrollWidth(int Value);

  // A change of the selection.
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;

protected:
  bool CommandNotify(WORD Code) override;
  bool OwnerDraw() const override { return FStyle != lbStandard; }
  bool VariableItemHeight() const override { return FStyle == lbOwnerDrawVariable; }
  // The item height follows a change of DPI.
  void ChangeScale(int M, int D) override;
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
  DWORD WindowStyle() const;
  void RecreateList();
  void UpdateColumnWidth();
  TListBoxStyle FStyle;
  bool FMultiSelect = false;
  bool FExtendedSelect = true;
  int FColumns = 0;
  int FScrollWidth = 0;
};
