/*
 * Implements panels, labelled edits, splitters, image boxes, radio groups and timers on top of the
 * TWinControl and TControl window wrappers. Panels, splitters and images register a window class
 * and create their handle in the constructor, then handle painting or mouse input in an overridden
 * WndProc and pass every other message to the base. A labelled edit keeps a TBoundLabel in the
 * same parent; the label calls back into PlaceLabel whenever its text, font or scale changes, and
 * the edit places it again after each of its own moves. The radio group owns one TRadioButton per
 * item and lays them out in columns on each resize or font change. The timer ticks through a
 * hidden message-only window whose procedure finds its TTimer through GWLP_USERDATA.
 */
#include "platform/ExtCtrls.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/Exceptions.h"
#include "platform/Gettext.h"
#include "platform/Graphics.h"

namespace {

const wchar_t kPanelClass[] = L"CorvanePanel";


// One WM_PAINT's device context, with the font selected for its text.
class TPaintDC {
public:
  // FPaint is declared before FFont, so the font is selected after painting begins and deselected
  // before painting ends, because members are destroyed in reverse order.
  TPaintDC(HWND Wnd, HFONT Font) : FPaint(Wnd), FFont(FPaint.DC(), Font) {}
  HDC Get() const { return FPaint.DC(); }

private:
  TPaintScope FPaint;
  TScopedSelect FFont;
};

}  // namespace

TCustomPanel::TCustomPanel(TWinControl* AParent, const TCreateArgs& Args) : TWinControl(AParent, Args) {
  // The bevel and the centred caption move with every resize.
  RegisterWindowClass(kPanelClass, CS_HREDRAW | CS_VREDRAW, ButtonFaceBrush());
  // WS_EX_CONTROLPARENT lets Tab navigation go on into the panel's children, and WS_CLIPCHILDREN
  // keeps the panel's own painting off them.
  CreateHandle(kPanelClass, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, WS_EX_CONTROLPARENT);
}

void TCustomPanel::SetBevelOuter(TBevelCut Value) {
  FBevelOuter = Value;
  // The whole client area is erased and repainted, so no part of the old bevel is left.
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TCustomPanel::SetText(const std::wstring& Value) {
  TWinControl::SetText(Value);
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TCustomPanel::Paint(HDC DC) {
  RECT rc{};
  GetClientRect(FHandle, &rc);
  if (FBevelOuter != bvNone) {
    // BF_ADJUST shrinks rc to the area inside the edge, so the caption below is centred within the
    // bevel and not over it.
    DrawEdge(DC, &rc, FBevelOuter == bvRaised ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  }
  const std::wstring caption = Text();
  if (caption.empty()) return;
  // A transparent background leaves the class brush, the button face, behind the text.
  SetBkMode(DC, TRANSPARENT);
  SetTextColor(DC, ToColorRef(clBtnText));
  DrawTextW(DC, caption.c_str(), -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

LRESULT TCustomPanel::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_PAINT) {
    // The control's font is selected into the paint DC so that DrawTextW uses it. The message is
    // answered here and the base never sees WM_PAINT.
    TPaintDC dc(FHandle, FontHandle());
    Paint(dc.Get());
    return 0;
  }
  return TWinControl::WndProc(Msg, WParam, LParam);
}

namespace {

const wchar_t kSplitterClass[] = L"CorvaneSplitter";
const wchar_t kImageClass[] = L"CorvaneImage";
const wchar_t kTimerClass[] = L"CorvaneTimer";

}  // namespace

// --- TLabeledEdit -----------------------------------------------------------

TBoundLabel::TBoundLabel(TWinControl* AParent, const std::wstring& Caption, TLabeledEdit& AEdit)
    : TLabel(AParent, {.Caption = Caption}), FEdit(AEdit) {}

// A new text can change the label's size, so it is placed beside the edit again.
void TBoundLabel::SetText(const std::wstring& Value) {
  TLabel::SetText(Value);
  FEdit.PlaceLabel();
}

// Font and scale changes can also resize the label; each such override calls PlaceLabel after the
// base has updated the label.
void TBoundLabel::OwnFontChanged() {
  TLabel::OwnFontChanged();
  FEdit.PlaceLabel();
}

void TBoundLabel::ChangeScale(int M, int D) {
  TLabel::ChangeScale(M, D);
  FEdit.PlaceLabel();
}

void TBoundLabel::FontChanged(HFONT Font) {
  TLabel::FontChanged(Font);
  FEdit.PlaceLabel();
}

TLabeledEdit::TLabeledEdit(TWinControl* AParent, const TCreateArgs& Args, const std::wstring& LabelCaption,
                           TLabelPosition Position)
    : TEdit(AParent, Args), EditLabel(AParent, LabelCaption, *this), FLabelPosition(Position) {
  // Directly before the edit in the tab order, so that its mnemonic leads there.
  const HWND previous = GetWindow(FHandle, GW_HWNDPREV);
  // Inserting the label after the edit's previous sibling puts it directly before the edit in Z
  // order. With no previous sibling it goes to the top.
  SetWindowPos(EditLabel.Handle(), previous ? previous : HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The label starts with the edit's visibility and enabled state. Later changes reach it through
  // SetVisible and WM_ENABLE.
  if (!Args.Visible) EditLabel.Hide();
  if (!Args.Enabled) EnableWindow(EditLabel.Handle(), FALSE);
  // This is set last, so the first placement sees both handles and the edit's final bounds.
  FLabelReady = true;
  PlaceLabel();
}

void TLabeledEdit::SetLabelPosition(TLabelPosition Value) {
  FLabelPosition = Value;
  PlaceLabel();
}

void TLabeledEdit::SetLabelSpacing(int Value) {
  FLabelSpacing = Value;
  PlaceLabel();
}

void TLabeledEdit::PlaceLabel() {
  // FLabelReady is declared before EditLabel, so it is already false while the label is being
  // built, and calls from the label's overrides return here without effect.
  if (!FLabelReady || !FHandle || !EditLabel.Handle()) return;
  // The spacing is stored at 96 dpi and scaled on each placement, so it follows DPI changes.
  const int spacing = ScaleFrom96(FLabelSpacing, CurrentPPI());
  const int width = EditLabel.Width(), height = EditLabel.Height();
  // Above: the left edges line up and the label's bottom sits spacing pixels above the edit. Left:
  // the label ends spacing pixels before the edit and is centred on its height. Example: an edit
  // at (100, 50) with height 21, a 40×13 label and spacing 3 give (100, 34) above and (57, 54) to
  // the left.
  if (FLabelPosition == lpAbove)
    EditLabel.SetBounds(FLeft, FTop - height - spacing, width, height);
  else
    EditLabel.SetBounds(FLeft - width - spacing, FTop + (FHeight - height) / 2, width, height);
}

// The label shares the edit's parent and is not its child, so it has to be shown and hidden
// together with the edit.
void TLabeledEdit::SetVisible(bool Value) {
  TEdit::SetVisible(Value);
  EditLabel.SetVisible(Value);
}

LRESULT TLabeledEdit::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // The base handles the message first; the label is then placed from the edit's current bounds.
  const LRESULT result = TEdit::WndProc(Msg, WParam, LParam);
  if (Msg == WM_WINDOWPOSCHANGED) PlaceLabel();
  // WParam carries the new enabled state, and the label takes it over.
  if (Msg == WM_ENABLE && FLabelReady && EditLabel.Handle()) EnableWindow(EditLabel.Handle(), static_cast<BOOL>(WParam));
  return result;
}

// --- TSplitter --------------------------------------------------------------

namespace {

TCreateArgs SplitterArgs(TCreateArgs Args) {
  // The defaults are filled in before the TControl base sees the arguments: no Align becomes
  // alLeft, and a zero thickness across the drag axis becomes 3. Example: {Align alTop, Height 0}
  // gets Height 3, and Width stays unchanged.
  if (Args.Align == alNone) Args.Align = alLeft;
  if ((Args.Align == alLeft || Args.Align == alRight) && !Args.Width) Args.Width = 3;
  if ((Args.Align == alTop || Args.Align == alBottom) && !Args.Height) Args.Height = 3;
  return Args;
}

int Extent(const TControl& Control, bool Horizontal) { return Horizontal ? Control.Width() : Control.Height(); }

}  // namespace

TSplitter::TSplitter(TWinControl* AParent, const TCreateArgs& Args) : TControl(AParent, SplitterArgs(Args)) {
  RegisterWindowClass(kSplitterClass, 0, ButtonFaceBrush());
  CreateHandle(kSplitterClass, WS_CLIPSIBLINGS, 0);
}

// Looks for a visible sibling with the same Align whose edge touches the bar on that side. For
// alLeft, this is the control whose right edge equals the bar's left edge. The first match in the
// parent's control order is returned, or nullptr.
TControl* TSplitter::FindNeighbour() const {
  if (!FParent) return nullptr;
  for (int i = 0; i < FParent->ControlCount(); ++i) {
    TControl* c = FParent->Controls(i);
    if (c == this || c->Align() != FAlign || !c->Visible()) continue;
    const bool adjacent = (FAlign == alLeft && c->Left() + c->Width() == FLeft) ||
                          (FAlign == alRight && c->Left() == FLeft + FWidth) ||
                          (FAlign == alTop && c->Top() + c->Height() == FTop) ||
                          (FAlign == alBottom && c->Top() == FTop + FHeight);
    if (adjacent) return c;
  }
  return nullptr;
}

int TSplitter::ParentPosition(LPARAM Point) const {
  // Mouse coordinates arrive relative to the bar as signed 16-bit values, which are negative
  // outside it while the mouse is captured. Adding the bar's offset turns them into parent
  // coordinates, which stay fixed even when the bar itself is moved.
  return Horizontal() ? FLeft + static_cast<short>(LOWORD(Point)) : FTop + static_cast<short>(HIWORD(Point));
}

LRESULT TSplitter::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  switch (Msg) {
    case WM_SETCURSOR:
      SetCursor(LoadCursorW(nullptr, Horizontal() ? IDC_SIZEWE : IDC_SIZENS));
      // Returning TRUE keeps the default handling from putting the class cursor back.
      return TRUE;
    case WM_LBUTTONDOWN:
      // The neighbour is looked up again on each press. Without one, the press falls through to
      // the base and no drag starts.
      FNeighbour = FindNeighbour();
      if (!FNeighbour) break;
      FDragging = true;
      FDownPosition = ParentPosition(LParam);
      FDownSize = Extent(*FNeighbour, Horizontal());
      // Capture keeps the moves coming while the pointer leaves the thin bar.
      SetCapture(FHandle);
      return 0;
    case WM_MOUSEMOVE: {
      if (!FDragging) break;
      const bool horizontal = Horizontal();
      const int delta = ParentPosition(LParam) - FDownPosition;
      // For alLeft or alTop the neighbour grows with the delta; for alRight or alBottom it
      // shrinks. Example: alRight, a neighbour 200 pixels wide and a move 30 pixels to the right
      // give 200 - 30 = 170.
      int size = (FAlign == alLeft || FAlign == alTop) ? FDownSize + delta : FDownSize - delta;
      // The space the other controls along the axis leave, less what must stay free.
      int room = horizontal ? FParent->ClientWidth() : FParent->ClientHeight();
      for (int i = 0; i < FParent->ControlCount(); ++i) {
        const TControl* c = FParent->Controls(i);
        if (c == FNeighbour || !c->Visible()) continue;
        const TAlign a = c->Align();
        // Every other visible control aligned on this axis is subtracted from the room, including
        // the splitter itself.
        if (horizontal ? (a == alLeft || a == alRight) : (a == alTop || a == alBottom)) room -= Extent(*c, horizontal);
      }
      const int minSize = ScaleFrom96(MinSize, CurrentPPI());
      // The size is kept between minSize and room - minSize. Example: room 400, minSize 30 and a
      // request of 390 give 370. If room is less than twice minSize, the outer max wins and the
      // size is minSize.
      size = std::max(std::min(size, room - minSize), minSize);
      // Only a changed size is applied to the neighbour.
      if (size != Extent(*FNeighbour, horizontal)) {
        if (horizontal)
          FNeighbour->SetWidth(size);
        else
          FNeighbour->SetHeight(size);
      }
      return 0;
    }
    case WM_LBUTTONUP:
      if (!FDragging) break;
      FDragging = false;
      ReleaseCapture();
      // OnMoved runs once per finished drag, after capture has been released.
      if (OnMoved) OnMoved(this);
      return 0;
    case WM_CAPTURECHANGED:
      // Losing capture ends the drag without OnMoved. The ReleaseCapture call above also lands
      // here, after FDragging is already false.
      FDragging = false;
      break;
    default:
      break;
  }
  return TControl::WndProc(Msg, WParam, LParam);
}

// --- TImage -----------------------------------------------------------------

TImage::TImage(TWinControl* AParent, const TCreateArgs& Args) : TControl(AParent, Args) {
  // Stretched and centred pictures move with every resize.
  RegisterWindowClass(kImageClass, CS_HREDRAW | CS_VREDRAW, ButtonFaceBrush());
  CreateHandle(kImageClass, WS_CLIPSIBLINGS, 0);
}

TImage::~TImage() {
  // The image owns its bitmap and deletes it together with itself.
  if (FBitmap) DeleteObject(FBitmap);
}

void TImage::SetBitmap(HBITMAP Value) {
  // Setting the same handle again returns here, because deleting it first would leave FBitmap
  // pointing at a deleted object.
  if (Value == FBitmap) return;
  if (FBitmap) DeleteObject(FBitmap);
  FBitmap = Value;
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TImage::SetStretch(bool Value) {
  FStretch = Value;
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TImage::SetCenter(bool Value) {
  FCenter = Value;
  InvalidateRect(FHandle, nullptr, TRUE);
}

void TImage::SetProportional(bool Value) {
  FProportional = Value;
  InvalidateRect(FHandle, nullptr, TRUE);
}

RECT TImage::DestRect() const {
  BITMAP bm{};
  if (!FBitmap || !GetObjectW(FBitmap, sizeof(bm), &bm)) return RECT{};
  RECT client{};
  GetClientRect(FHandle, &client);
  // A negative bmHeight is taken by its size. Without Stretch the bitmap keeps its own size.
  int w = bm.bmWidth, h = std::abs(bm.bmHeight);
  if (FStretch) {
    if (!FProportional || w == 0 || h == 0) return client;
    // The largest size of the bitmap's shape that fits.
    if (static_cast<int64_t>(client.right) * h <= static_cast<int64_t>(client.bottom) * w) {
      h = MulDiv(h, client.right, w);
      w = client.right;
    } else {
      w = MulDiv(w, client.bottom, h);
      h = client.bottom;
    }
  }
  RECT rc{0, 0, w, h};
  // The spare space is split evenly. A bitmap larger than the client gets negative offsets and is
  // cut off equally on both sides.
  if (FCenter) OffsetRect(&rc, (client.right - w) / 2, (client.bottom - h) / 2);
  return rc;
}

void TImage::Paint(HDC DC) {
  if (!FBitmap) return;
  BITMAP bm{};
  GetObjectW(FBitmap, sizeof(bm), &bm);
  const RECT rc = DestRect();
  HDC memory = CreateCompatibleDC(DC);
  if (!memory) return;
  const HGDIOBJ old = SelectObject(memory, FBitmap);
  // SetBrushOrgEx follows the change to HALFTONE so that the halftone brush lines up with the DC.
  SetStretchBltMode(DC, HALFTONE);
  SetBrushOrgEx(DC, 0, 0, nullptr);
  // The source is always the whole bitmap and the target is DestRect, so one call covers plain,
  // centred and stretched drawing.
  StretchBlt(DC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, memory, 0, 0, bm.bmWidth,
             std::abs(bm.bmHeight), SRCCOPY);
  SelectObject(memory, old);
  DeleteDC(memory);
}

LRESULT TImage::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_PAINT) {
    const TPaintScope paint(FHandle);
    Paint(paint.DC());
    return 0;
  }
  return TControl::WndProc(Msg, WParam, LParam);
}

// --- TRadioGroup ------------------------------------------------------------

TRadioGroup::TRadioGroup(TWinControl* AParent, const TCreateArgs& Args) : TGroupBox(AParent, Args) {}

TRadioGroup::~TRadioGroup() = default;

void TRadioGroup::SetItems(const std::vector<std::wstring>& Value) {
  // The old buttons are destroyed first. Each new button's click handler captures its own index.
  FButtons.clear();
  FItems = Value;
  for (size_t i = 0; i < FItems.size(); ++i) {
    auto button = std::make_unique<TRadioButton>(this, TCreateArgs{.Caption = FItems[i]});
    button->OnClick = [this, i](TControl*) { ButtonClicked(static_cast<int>(i)); };
    FButtons.push_back(std::move(button));
  }
  // The arrows move between the buttons of one group; Tab enters it at the chosen one.
  if (!FButtons.empty())
    SetWindowLongPtrW(FButtons.front()->Handle(), GWL_STYLE,
                      GetWindowLongPtrW(FButtons.front()->Handle(), GWL_STYLE) | WS_GROUP);
  // A choice that still exists among the new items is kept. Example: going from 3 items to 2 with
  // index 2 leaves nothing chosen. FItemIndex goes to -1 first, so that checking the kept item
  // again counts as a change in ButtonClicked.
  const int index = FItemIndex < static_cast<int>(FItems.size()) ? FItemIndex : -1;
  FItemIndex = -1;
  ArrangeButtons();
  SetItemIndex(index);
  // With nothing chosen, only the first button is a tab stop, so Tab can still enter the group.
  if (index < 0)
    for (size_t i = 0; i < FButtons.size(); ++i) FButtons[i]->SetTabStop(i == 0);
}

void TRadioGroup::SetItem(int Index, const std::wstring& Value) {
  // An index outside the items is ignored.
  if (Index < 0 || Index >= static_cast<int>(FItems.size())) return;
  FItems[static_cast<size_t>(Index)] = Value;
  FButtons[static_cast<size_t>(Index)]->SetText(Value);
}

void TRadioGroup::TranslateTexts(TTextTranslation& Translation) {
  TGroupBox::TranslateTexts(Translation);
  for (size_t i = 0; i < FItems.size(); ++i) {
    std::wstring item = FItems[i];
    // The copy is translated in place. Only items the translation knows are replaced, and they go
    // through SetItem so that the button caption follows.
    if (Translation.Text(item)) SetItem(static_cast<int>(i), item);
  }
}

void TRadioGroup::SetItemIndex(int Value) {
  // Any value out of range means no choice. -1 clears every button and sets FItemIndex directly,
  // without running OnClick.
  if (Value < -1 || Value >= static_cast<int>(FButtons.size())) Value = -1;
  if (Value < 0) {
    FItemIndex = -1;
    for (auto& button : FButtons) button->SetChecked(false);
    return;
  }
  FButtons[static_cast<size_t>(Value)]->SetChecked(true);
}

void TRadioGroup::ButtonClicked(int Index) {
  // Only the clicked button stays a tab stop, so Tab enters the group at it. This happens even
  // when the choice has not changed.
  for (size_t i = 0; i < FButtons.size(); ++i) FButtons[i]->SetTabStop(static_cast<int>(i) == Index);
  if (Index == FItemIndex) return;
  FItemIndex = Index;
  if (OnClick) OnClick(this);
}

void TRadioGroup::SetColumns(int Value) {
  // Example: 0 becomes 1 and 20 becomes 16.
  FColumns = std::clamp(Value, 1, 16);
  ArrangeButtons();
}

void TRadioGroup::ArrangeButtons() {
  if (FButtons.empty()) return;
  TEXTMETRICW metrics{};
  {
    // The height of the group's font gives the caption band at the top. The font is selected into
    // a window DC only long enough to read its metrics.
    HDC dc = GetDC(FHandle);
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(FHandle, WM_GETFONT, 0, 0)));
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(FHandle, dc);
  }
  const int ppi = CurrentPPI();
  const int count = static_cast<int>(FButtons.size());
  // Items fill each column from top to bottom. perColumn is count / FColumns rounded up, so 5
  // items in 2 columns put items 0–2 in column 0 and items 3–4 in column 1. With FHeight 100 and
  // tmHeight 13 at 96 dpi: space 82, rows 27 high, and topMargin 13 + 1 + 0 = 14.
  const int perColumn = (count + FColumns - 1) / FColumns;
  const int buttonWidth = (FWidth - ScaleFrom96(10, ppi)) / FColumns;
  const int space = FHeight - metrics.tmHeight - ScaleFrom96(5, ppi);
  const int buttonHeight = std::max(space / perColumn, 1);
  const int topMargin = metrics.tmHeight + ScaleFrom96(1, ppi) + (space % perColumn) / 2;
  for (int i = 0; i < count; ++i) {
    const int column = i / perColumn, row = i % perColumn;
    FButtons[static_cast<size_t>(i)]->SetBounds(column * buttonWidth + ScaleFrom96(8, ppi),
                                                row * buttonHeight + topMargin, buttonWidth, buttonHeight);
  }
}

LRESULT TRadioGroup::WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) {
  const LRESULT result = TGroupBox::WndProc(Msg, WParam, LParam);
  // The base handles the resize first; the buttons are then spread over the new size.
  if (Msg == WM_SIZE) ArrangeButtons();
  return result;
}

void TRadioGroup::FontChanged(HFONT Font) {
  TGroupBox::FontChanged(Font);
  ArrangeButtons();
}

// --- TTimer -----------------------------------------------------------------

TTimer::TTimer(UINT AInterval, bool AEnabled) : FInterval(AInterval), FEnabled(AEnabled) {
  // There is no background brush, because the window is never shown.
  RegisterWindowClass(kTimerClass, 0, nullptr);
  // A message-only window: the ticks come through the thread's message loop.
  FWindow = CreateWindowExW(0, kTimerClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
  if (!FWindow) throw Exception(_(L"A window could not be created."));
  // The object pointer is stored before the procedure is switched, so WindowProc finds it from the
  // first tick on.
  SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TTimer::WindowProc));
  Update();
}

TTimer::~TTimer() {
  // Id 1 is the only timer this window uses.
  KillTimer(FWindow, 1);
  DestroyWindow(FWindow);
}

void TTimer::SetEnabled(bool Value) {
  FEnabled = Value;
  Update();
}

void TTimer::SetInterval(UINT Value) {
  FInterval = Value;
  Update();
}

void TTimer::Update() {
  // Any running timer is stopped first, which also covers the disabled and zero-interval cases. A
  // failing SetTimer raises an exception.
  KillTimer(FWindow, 1);
  if (FEnabled && FInterval > 0 && !SetTimer(FWindow, 1, FInterval, nullptr))
    throw Exception(_(L"Not enough timers available."));
}

LRESULT CALLBACK TTimer::WindowProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  if (Msg == WM_TIMER) {
    auto* timer = reinterpret_cast<TTimer*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
    // An exception must not unwind through the system's message dispatch. It is handed to
    // HandleCurrentException, and the tick ends.
    try {
      if (timer && timer->OnTimer) timer->OnTimer(timer);
    } catch (...) {
      HandleCurrentException();
    }
    return 0;
  }
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}
