#pragma once
// Panels: plain containers that lay out their children, with an optional
// bevel and a centred caption; edits with their own label, splitters, image
// boxes, radio groups and timers.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/StdCtrls.h"

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TCustomPanel : public TWinControl {
public:
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut Value);
  void SetText(const std::wstring& Value) override;

protected:
  TCustomPanel(TWinControl* AParent, const TCreateArgs& Args);
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
  void Paint(HDC DC);
  TBevelCut FBevelOuter = bvRaised;
};

class TPanel : public TCustomPanel {
public:
  TPanel(TWinControl* AParent, const TCreateArgs& Args) : TCustomPanel(AParent, Args) {}
};

// --- TLabeledEdit -----------------------------------------------------------

enum TLabelPosition { lpAbove, lpLeft };

class TLabeledEdit;

// The label of a TLabeledEdit; it follows its edit.
class TBoundLabel : public TLabel {
public:
  TBoundLabel(TWinControl* AParent, const std::wstring& Caption, TLabeledEdit& AEdit);
  // A new text (a translation) sizes the label anew and keeps it beside its edit.
  void SetText(const std::wstring& Value) override;

protected:
  void ChangeScale(int M, int D) override;
  void FontChanged(HFONT Font) override;
  void OwnFontChanged() override;

private:
  TLabeledEdit& FEdit;
};

// An edit with its label above or to its left. The label keeps its place
// beside the edit when the edit moves, is rescaled, hidden or disabled; its
// mnemonic focuses the edit.
class TLabeledEdit : public TEdit {
  // Set once the label exists; the edit's messages before that leave it alone.
  bool FLabelReady = false;

public:
  TLabeledEdit(TWinControl* AParent, const TCreateArgs& Args, const std::wstring& LabelCaption,
               TLabelPosition Position = lpAbove);
  TLabelPosition LabelPosition() const { return FLabelPosition; }
  void SetLabelPosition(TLabelPosition Value);
  // Pixels between label and edit at 96 dpi.
  int LabelSpacing() const { return FLabelSpacing; }
  void SetLabelSpacing(int Value);
  void SetVisible(bool Value) override;

  TBoundLabel EditLabel;

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
  friend class TBoundLabel;
  void PlaceLabel();
  TLabelPosition FLabelPosition;
  int FLabelSpacing = 3;
};

// --- TSplitter --------------------------------------------------------------

// A bar between two aligned controls; dragging it resizes the control it
// is aligned against (the one on its Align side).
class TSplitter : public TControl {
public:
  // Align alLeft, alRight, alTop or alBottom; Width (or Height) is the bar's thickness.
  TSplitter(TWinControl* AParent, const TCreateArgs& Args);
  // The smallest size, at 96 dpi, of the resized control and of the space left over.
  int MinSize = 30;
  TNotifyEvent OnMoved;

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
  TControl* FindNeighbour() const;
  bool Horizontal() const { return FAlign == alLeft || FAlign == alRight; }
  // The mouse position along the drag axis, in the parent's client coordinates.
  int ParentPosition(LPARAM Point) const;
  TControl* FNeighbour = nullptr;
  int FDownPosition = 0, FDownSize = 0;
  bool FDragging = false;
};

// --- TImage -----------------------------------------------------------------

// Shows a bitmap: at its top left corner, centred or stretched to the box.
class TImage : public TControl {
public:
  TImage(TWinControl* AParent, const TCreateArgs& Args);
  ~TImage() override;
  HBITMAP Bitmap() const { return FBitmap; }
  // Takes the bitmap over; it is deleted with the image or the next one.
  void SetBitmap(HBITMAP Value);
  bool Stretch() const { return FStretch; }
  void SetStretch(bool Value);
  bool Center() const { return FCenter; }
  void SetCenter(bool Value);
  // Stretching keeps the bitmap's proportions.
  bool Proportional() const { return FProportional; }
  void SetProportional(bool Value);
  // Where the bitmap is drawn, in the image's client coordinates.
  RECT DestRect() const;

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
  void Paint(HDC DC);
  HBITMAP FBitmap = nullptr;
  bool FStretch = false, FCenter = false, FProportional = false;
};

// --- TRadioGroup ------------------------------------------------------------

// A group box of radio buttons, one per item, in columns.
class TRadioGroup : public TGroupBox {
public:
  TRadioGroup(TWinControl* AParent, const TCreateArgs& Args);
  ~TRadioGroup() override;
  const std::vector<std::wstring>& Items() const { return FItems; }
  void SetItems(const std::vector<std::wstring>& Value);
  void SetItem(int Index, const std::wstring& Value);
  int ItemIndex() const { return FItemIndex; }
  // A change of the choice runs OnClick, as a click does.
  void SetItemIndex(int Value);
  int Columns() const { return FColumns; }
  void SetColumns(int Value);
  TRadioButton* Buttons(int Index) const { return FButtons[static_cast<size_t>(Index)].get(); }
  void TranslateTexts(TTextTranslation& Translation) override;

  TNotifyEvent OnClick;

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  void FontChanged(HFONT Font) override;

private:
  void ArrangeButtons();
  void ButtonClicked(int Index);
  std::vector<std::wstring> FItems;
  std::vector<std::unique_ptr<TRadioButton>> FButtons;
  int FItemIndex = -1;
  int FColumns = 1;
};

// --- TTimer -----------------------------------------------------------------

// Calls OnTimer every Interval milliseconds from the message loop of the
// thread that made it, while Enabled.
class TTimer {
public:
  explicit TTimer(UINT AInterval = 1000, bool AEnabled = true);
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  UINT Interval() const { return FInterval; }
  // 0 stops the timer.
  void SetInterval(UINT Value);

  std::function<void(TTimer* Sender)> OnTimer;

private:
  static LRESULT CALLBACK WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam);
  void Update();
  HWND FWindow = nullptr;
  UINT FInterval;
  bool FEnabled;
};
