#pragma once
// The suite's push button, its speed button and the painter they share.
// A button takes its picture from an image list by index, never from a
// bitmap of its own, and puts it to the left, right, top or bottom of its
// caption. The push button is a Windows button that its owner draws: it
// keeps its caption as its window text and stays a push button to screen
// readers and to the keyboard (mnemonics, Default, Cancel, ModalResult).
//
// Nothing here scales by DPI: the form scales bounds and font, the image
// list delivers its pictures at its current size, and Margin and Spacing are
// pixels.
#include <windows.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "platform/Controls.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "platform/Themes.h"

// Where the picture goes relative to the caption.
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
// The face of a button; bsExclusive is down and staying down.
enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };
enum TBiDiMode { bdLeftToRight, bdRightToLeft };
// What of a control a custom style may paint.
enum TStyleElement : unsigned { seFont = 1, seClient = 2, seBorder = 4 };
using TStyleElements = unsigned;

// Where the painter puts picture and caption.
struct TButtonGlyphLayout {
  POINT GlyphPos;   // the picture's top-left corner
  RECT TextBounds;  // the caption's rectangle
};

// Places a picture and a caption of the given sizes in Client, moved by
// Offset (a pressed face). Margin: pixels between the edge and the picture,
// -1 centres picture and caption together. Spacing: pixels between them; a
// negative value centres the caption in the space the picture leaves.
// DT_RIGHT in BiDiFlags (right-to-left reading) swaps left and right.
TButtonGlyphLayout CalcButtonLayout(const RECT& Client, POINT Offset, SIZE GlyphSize, SIZE TextSize,
                                    TButtonLayout Layout, int Margin, int Spacing, UINT BiDiFlags);

// Lays out and draws a button's picture and caption. The owning control
// sets the public fields before each Draw.
class TButtonDraw {
public:
  TSVGIconImageList* Images = nullptr;  // not owned
  int ImageIndex = -1;
  // A custom style may colour the caption (seFont in the control's StyleElements).
  bool StyleFontColor = true;
  // The caption takes the active style's text colour for Details.
  bool Themed = false;
  TThemedElementDetails Details{};

  // The pictures' size, taken from the list at every layout; (0, 0) without one.
  SIZE GlyphSize() const { return FGlyphSize; }

  // Measures the caption in the canvas font (within the width of Client
  // when BiDiFlags holds DT_WORDBREAK) and places picture and caption.
  TButtonGlyphLayout CalcLayout(TCanvas& Canvas, const RECT& Client, POINT Offset, const std::wstring& Caption,
                                TButtonLayout Layout, int Margin, int Spacing, UINT BiDiFlags);
  // Lays out and draws; returns the rectangle the caption was drawn in.
  RECT Draw(TCanvas& Canvas, const RECT& Client, POINT Offset, const std::wstring& Caption, TButtonLayout Layout,
            int Margin, int Spacing, TButtonState State, UINT BiDiFlags);

private:
  void DrawCaption(TCanvas& Canvas, const RECT& Bounds, const std::wstring& Caption, TColor Color, UINT Flags);
  SIZE FGlyphSize{0, 0};
};

// The picture part both buttons share: the picture (a list and an index),
// where it goes beside the caption, the painter of the two and the canvas
// with the caption's font.
class TButtonGlyph {
public:
  TButtonGlyph(const TButtonGlyph&) = delete;
  TButtonGlyph& operator=(const TButtonGlyph&) = delete;

  TSVGIconImageList* Images() const { return FImageChangeLink.Images(); }
  // The list is not owned; a list destroyed first leaves the button without.
  void SetImages(TSVGIconImageList* Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return FMargin; }
  // Values below -1 are ignored.
  void SetMargin(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);

protected:
  TButtonGlyph();
  ~TButtonGlyph() = default;
  // Something the face shows has changed.
  virtual void GlyphChanged() = 0;
  // Draws picture and caption into Client with the button's layout; returns
  // the caption's rectangle.
  RECT DrawGlyph(TCanvas& Canvas, const RECT& Client, POINT Offset, const std::wstring& Caption, TButtonState State,
                 UINT BiDiFlags);
  // The caption's font from now on, in the colour it had.
  void SetCaptionFont(HFONT Font);

  TCanvas FCanvas;
  TButtonDraw FButtonDraw;

private:
  TChangeLink FImageChangeLink;
  TButtonLayout FLayout = blGlyphTop;
  int FSpacing = 4;
  int FMargin = -1;
  int FImageIndex = -1;
};

// The push button of the suite's dialogs and main windows.
class TLmButton : public TButton, public TButtonGlyph {
public:
  TLmButton(TWinControl* AParent, const TCreateArgs& Args);

  // The caption wraps within the button's width.
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool Value);
  TBiDiMode BiDiMode() const { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode Value);
  TStyleElements StyleElements() const { return FStyleElements; }
  void SetStyleElements(TStyleElements Value);
  // Drawn in memory first, so that the layers of the face do not flicker.
  bool DoubleBuffered() const { return FDoubleBuffered; }
  void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }
  // The caption's font: the form's.
  const TFont& Font() const { return FCanvas.Font; }
  // The DrawText flags of the button's reading order.
  UINT DrawTextBiDiModeFlags() const;
  // The mouse is over the button (the hot look).
  bool MouseInside() const { return FMouseInside; }
  void Invalidate() { InvalidateRect(FHandle, nullptr, FALSE); }

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  bool DrawItem(DRAWITEMSTRUCT& Item) override;
  bool MeasureItem(MEASUREITEMSTRUCT& Item) override;
  void FontChanged(HFONT Font) override;
  // Whether the button is now to look like the default button of its form.
  void SetButtonStyle(bool ADefault);
  void GlyphChanged() override { Invalidate(); }

private:
  friend class TLmButtonStyleHook;
  void Paint(HDC DC, const RECT& Rect, UINT ItemState);
  void PaintThemed(const RECT& Rect, UINT ItemState, TButtonState State, UINT Flags);
  void PaintClassic(const RECT& Rect, UINT ItemState, TButtonState State, UINT Flags);
  // The focused push button looks like the default one; when the focus is
  // elsewhere, the Default button does.
  void UpdateDefaultLooks(HWND Focus);
  void MouseLeft();

  bool FDefaultLook = false;
  bool FMouseInside = false;
  bool FWordWrap = false;
  TBiDiMode FBiDiMode = bdLeftToRight;
  TStyleElements FStyleElements = seFont | seClient | seBorder;
  bool FDoubleBuffered = true;
};

// Draws a TLmButton while a custom style (the dark one) is active: the
// style's face over the whole button, and the caption in its colours.
class TLmButtonStyleHook {
public:
  explicit TLmButtonStyleHook(TLmButton& Control) : FControl(Control) {}
  void DrawButton(TCanvas& Canvas, const RECT& Rect, UINT ItemState);

private:
  TLmButton& FControl;
};

// A tool or toggle button: flat or framed, and grouped with the speed
// buttons of the same parent so that at most one of the group stays down.
// Unlike a push button it never takes the focus and answers the mouse
// itself; it is a window of its own all the same (hints, screen readers,
// tests that post mouse messages to it).
class TLmSpeedButton : public TCustomPaintControl, public TButtonGlyph {
public:
  TLmSpeedButton(TWinControl* AParent, const TCreateArgs& Args);

  // Runs OnClick, as a click does (programs press the button from code).
  void Click();

  // In a group, the down button may be released so that none is down.
  bool AllowAllUp() const { return FAllowAllUp; }
  void SetAllowAllUp(bool Value);
  // 0: not grouped, the button never stays down; other values: the speed
  // buttons of one parent with the same value form a group.
  int GroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int Value);
  bool Down() const { return FDown; }
  // Only a grouped button goes down; the down button of a group without
  // AllowAllUp is released only by another button of the group.
  void SetDown(bool Value);
  // No frame except while the mouse is over the button or it is down.
  bool Flat() const { return FFlat; }
  void SetFlat(bool Value);
  // The parent shows through the face.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool Value);
  void SetText(const std::wstring& Value) override;

  // The face: bsUp, bsDown (pressed while the mouse holds it), bsExclusive
  // (down and staying down) or bsDisabled.
  TButtonState State() const { return FState; }
  bool MouseInside() const { return FMouseInside; }
  void Invalidate() { InvalidateRect(FHandle, nullptr, FALSE); }

  TNotifyEvent OnClick;
  // A double click on a button that is down.
  TNotifyEvent OnDblClick;
  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  void FontChanged(HFONT Font) override;
  void Paint(HDC DC) override;
  void GlyphChanged() override { Invalidate(); }

private:
  void PaintThemed(RECT Rect, UINT Flags);
  void PaintClassic(RECT Rect, UINT Flags);
  bool InsideClient(int X, int Y) const;
  void MouseDown();
  void MouseMove(int X, int Y);
  void MouseUp(int X, int Y);
  // Brings the hot look up to date for a mouse inside or outside.
  void UpdateTracking(bool Inside);
  void MouseEntered();
  void MouseLeft();
  void TellGroup();
  void GroupButtonPressed(int Group, TLmSpeedButton& Sender);

  TButtonState FState = bsUp;
  int FGroupIndex = 0;
  bool FAllowAllUp = false;
  bool FDown = false;
  bool FFlat = false;
  bool FTransparent = true;
  bool FDragging = false;
  bool FMouseInside = false;
};

// --- A dialog's buttons ---------------------------------------------------------

// Each button shows the picture of Images at its index, left of its caption.
void SetButtonGlyphs(TSVGIconImageList& Images, std::initializer_list<std::pair<TLmButton*, int>> Buttons);
// A dialog's OK and Cancel: OK is the default button and ends the dialog
// with mrOk, Cancel is pressed by Esc and ends it with mrCancel.
void SetOkCancel(TLmButton& OK, TLmButton& Cancel);
