#pragma once
// The suite's push button and the painter it shares with the speed button.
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

#include <string>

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

// The push button of the suite's dialogs and main windows.
class TLmButton : public TButton {
public:
  TLmButton(TWinControl* AParent, const TCreateArgs& Args);

  TButtonLayout Layout() const { return FLayout; }
  void SetLayout(TButtonLayout Value);
  int Margin() const { return FMargin; }
  // Values below -1 are ignored.
  void SetMargin(int Value);
  int Spacing() const { return FSpacing; }
  void SetSpacing(int Value);
  TSVGIconImageList* Images() const { return FImageChangeLink.Images(); }
  void SetImages(TSVGIconImageList* Value);
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int Value);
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
  // Copies Images and ImageIndex into the painter.
  void UpdateImages();
  void UpdateImageList();

private:
  friend class TLmButtonStyleHook;
  void Paint(HDC DC, const RECT& Rect, UINT ItemState);
  void PaintThemed(const RECT& Rect, UINT ItemState, TButtonState State, UINT Flags);
  void PaintClassic(const RECT& Rect, UINT ItemState, TButtonState State, UINT Flags);
  // The focused push button looks like the default one; when the focus is
  // elsewhere, the Default button does.
  void UpdateDefaultLooks(HWND Focus);
  void MouseLeft();

  TCanvas FCanvas;
  TButtonDraw FButtonDraw;
  TChangeLink FImageChangeLink;
  TButtonLayout FLayout = blGlyphTop;
  int FSpacing = 4;
  int FMargin = -1;
  bool FDefaultLook = false;
  bool FMouseInside = false;
  int FImageIndex = -1;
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
