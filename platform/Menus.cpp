/*
 * Builds and shows Win32 pop-up menus from a tree of TMenuItem objects. Popup calls OnPopup and
 * builds a fresh HMENU from the visible items, recording each built menu with its parent item in
 * FBuilt. It tracks the menu through TrackPopupMenu or TrackHook, destroys it, and only then finds
 * the chosen item by command id and clicks it. A hidden window per TPopupMenu, whose user data
 * points back at the menu, gets the owner-draw and WM_MENUCHAR messages. It passes them to
 * MeasureItem, DrawItem and MenuChar, which read the TMenuItem pointer stored in each Win32 item.
 * Free functions turn a key and modifiers into a TShortCut and its display text.
 */
#include "platform/Menus.h"

#include <algorithm>

#include "platform/Forms.h"
#include "platform/Gettext.h"
#include "platform/Themes.h"

std::function<UINT(HMENU Menu, HWND Owner)> TPopupMenu::TrackHook;

namespace {

const wchar_t kMenuOwnerClass[] = L"CorvaneMenuOwner";

// Menu ids of items; 0 means "nothing chosen" to TrackPopupMenu.
UINT NextCommand() {
  // Cycles through 1 to 0xFFFF and never gives 0: from 0xFFFF, 0xFFFF % 0xFFFF + 1 wraps back to
  // 1.
  static UINT next = 0;
  next = next % 0xFFFF + 1;
  return next;
}

// The character after the "&" that marks the mnemonic, or 0.
wchar_t Mnemonic(const std::wstring& Caption) {
  // Stops one short of the end, since a trailing "&" has no character after it. "Save && &Quit"
  // gives 'Q'.
  for (size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != L'&') continue;
    if (Caption[i + 1] != L'&') return Caption[i + 1];
    ++i;  // "&&" is a literal ampersand
  }
  return 0;
}

wchar_t Upper(wchar_t C) {
  // A value in the pointer's low word makes CharUpperW convert that single character rather than a
  // string.
  return static_cast<wchar_t>(
      reinterpret_cast<UINT_PTR>(CharUpperW(reinterpret_cast<LPWSTR>(static_cast<UINT_PTR>(C)))));
}

std::wstring KeyName(WORD Key) {
  // The virtual-key codes of digits and letters equal their characters. The F keys are consecutive
  // codes, so VK_F10 gives "F10".
  if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return std::wstring(1, static_cast<wchar_t>(Key));
  if (Key >= VK_F1 && Key <= VK_F24) return L"F" + std::to_wstring(Key - VK_F1 + 1);
  // The keyboard's own name of the key; the navigation keys are extended keys.
  LONG scan = static_cast<LONG>(MapVirtualKeyW(Key, MAPVK_VK_TO_VSC)) << 16;
  switch (Key) {
    case VK_INSERT:
    case VK_DELETE:
    case VK_HOME:
    case VK_END:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
      // Bit 24 is the extended-key flag of the key data GetKeyNameTextW reads. Without it these
      // keys would get their numeric-keypad names.
      scan |= 1 << 24;
      break;
    default:
      break;
  }
  wchar_t name[64]{};
  const int length = GetKeyNameTextW(scan, name, 64);
  // A failed lookup returns 0 and gives an empty name.
  return std::wstring(name, static_cast<size_t>(std::max(length, 0)));
}

// The menu font at a DPI.
HFONT MakeMenuFont(int Dpi) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  // Returns null when the metrics cannot be read.
  if (!SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0, static_cast<UINT>(Dpi)))
    return nullptr;
  return CreateFontIndirectW(&metrics.lfMenuFont);
}

}  // namespace

TShortCut ShortCut(WORD Key, TShiftState Shift) {
  // The key goes in the low byte and the modifiers in the high bits. Ctrl+S is 'S' (0x53) | 0x4000
  // = 0x4053.
  TShortCut value = static_cast<TShortCut>(Key & 0xFF);
  if (Shift & ssShift) value |= scShift;
  if (Shift & ssCtrl) value |= scCtrl;
  if (Shift & ssAlt) value |= scAlt;
  return value;
}

std::wstring ShortCutToText(TShortCut Value) {
  const WORD key = Value & 0xFF;
  // Modifier bits without a key give no text.
  if (!key) return {};
  std::wstring text;
  // The prefixes always come in the order Ctrl, Shift, Alt: 0x6053 gives "Ctrl+Shift+S".
  if (Value & scCtrl) text += _(L"Ctrl+");
  if (Value & scShift) text += _(L"Shift+");
  if (Value & scAlt) text += _(L"Alt+");
  return text + KeyName(key);
}

// --- TMenuItem --------------------------------------------------------------

TMenuItem::TMenuItem(const std::wstring& ACaption) : FCaption(ACaption), FCommand(NextCommand()) {}

int TMenuItem::IndexOf(const TMenuItem* Item) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].get() == Item) return static_cast<int>(i);
  return -1;
}

TMenuItem& TMenuItem::Add(const std::wstring& ACaption) { return Insert(Count(), ACaption); }

TMenuItem& TMenuItem::Insert(int Index, const std::wstring& ACaption) {
  // Out-of-range positions are clamped: Insert(-5, ...) puts the item first and Insert(99, ...)
  // appends it.
  Index = std::clamp(Index, 0, Count());
  auto item = std::make_unique<TMenuItem>(ACaption);
  // The parent link lets SetChecked reach the item's siblings.
  item->FParent = this;
  TMenuItem& added = *item;
  FItems.insert(FItems.begin() + Index, std::move(item));
  return added;
}

void TMenuItem::Delete(int Index) {
  // An out-of-range Index is ignored; erasing destroys the item and its whole subtree.
  if (Index >= 0 && Index < Count()) FItems.erase(FItems.begin() + Index);
}

void TMenuItem::SetChecked(bool Value) {
  Checked = Value;
  // Only checking a radio item that has a parent affects others, and only its direct siblings in
  // the same group.
  if (!Value || !RadioItem || !FParent) return;
  for (const auto& sibling : FParent->FItems)
    if (sibling.get() != this && sibling->RadioItem && sibling->GroupIndex == GroupIndex) sibling->Checked = false;
}

void TMenuItem::Assign(const TMenuItem& Source) {
  // The command id, parent and sub-items stay the item's own.
  FCaption = Source.FCaption;
  FShortCut = Source.FShortCut;
  Checked = Source.Checked;
  Enabled = Source.Enabled;
  Visible = Source.Visible;
  ImageIndex = Source.ImageIndex;
  RadioItem = Source.RadioItem;
  Hint = Source.Hint;
  HelpContext = Source.HelpContext;
  OnClick = Source.OnClick;
  OnDrawItem = Source.OnDrawItem;
  OnMeasureItem = Source.OnMeasureItem;
}

void TMenuItem::Click() {
  if (!Enabled || !OnClick) return;
  // A handler may rebuild the menu and so delete this item: it runs from a copy.
  const TMenuEvent handler = OnClick;
  handler(this);
}

// --- TPopupMenu -------------------------------------------------------------

LRESULT CALLBACK MenuOwnerProc(HWND Wnd, UINT Msg, WPARAM WParam, LPARAM LParam) {
  // Messages sent during CreateWindowExW arrive before the constructor stores the pointer, so they
  // get default handling.
  auto* menu = reinterpret_cast<TPopupMenu*>(GetWindowLongPtrW(Wnd, GWLP_USERDATA));
  if (!menu) return DefWindowProcW(Wnd, Msg, WParam, LParam);
  try {
    switch (Msg) {
      case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(LParam);
        // Owner-draw requests for other control types fall through to DefWindowProcW.
        if (item->CtlType != ODT_MENU) break;
        menu->MeasureItem(*item);
        return TRUE;
      }
      case WM_DRAWITEM: {
        auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(LParam);
        if (item->CtlType != ODT_MENU) break;
        menu->DrawItem(*item);
        return TRUE;
      }
      case WM_MENUCHAR:
        return menu->MenuChar(static_cast<wchar_t>(LOWORD(WParam)), reinterpret_cast<HMENU>(LParam));
      default:
        break;
    }
  } catch (...) {
    // Exceptions must not unwind through the window procedure into Windows, so they are reported
    // here.
    HandleCurrentException();
    return 0;
  }
  return DefWindowProcW(Wnd, Msg, WParam, LParam);
}

TPopupMenu::TPopupMenu(TForm* AOwner) : FOwnerForm(AOwner) {
  // Registering with the form lets the form translate this menu; FormGone drops the link if the
  // form goes first.
  if (FOwnerForm) FOwnerForm->AddMenu(this);
  RegisterWindowClass(kMenuOwnerClass, 0, nullptr, MenuOwnerProc);
  // A hidden window of our own answers the menu's owner-draw requests, so
  // any form can show the menu.
  FOwner = CreateWindowExW(WS_EX_TOOLWINDOW, kMenuOwnerClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  // If the window could not be made, FOwner stays null and Dpi falls back to 96.
  if (FOwner) SetWindowLongPtrW(FOwner, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

TPopupMenu::~TPopupMenu() {
  if (FOwnerForm) FOwnerForm->RemoveMenu(this);
  if (FOwner) DestroyWindow(FOwner);
}

namespace {

// Recurses through every level; separators are skipped so "-" stays "-" and IsLine still holds.
void TranslateItems(TMenuItem& Parent, TTextTranslation& Translation) {
  for (int i = 0; i < Parent.Count(); ++i) {
    TMenuItem& item = *Parent.Items(i);
    if (!item.IsLine()) {
      std::wstring caption = item.Caption();
      if (Translation.Text(caption)) item.SetCaption(caption);
    }
    TranslateItems(item, Translation);
  }
}

}  // namespace

void TPopupMenu::TranslateIn(std::wstring_view Domain) {
  FTextDomain = Domain;
  TTextTranslation translation(FTextDomain, FTranslatedTexts);
  TranslateItems(FItems, translation);
}

bool TPopupMenu::IsOwnerDrawn() const { return OwnerDraw || TStyleManager::IsCustomStyleActive(); }

int TPopupMenu::Dpi() const {
  // No window, or a DPI of 0 from GetDpiForWindow, gives 96.
  const UINT dpi = FOwner ? GetDpiForWindow(FOwner) : 0;
  return dpi ? static_cast<int>(dpi) : 96;
}

HMENU TPopupMenu::Build(TMenuItem& Parent, bool Draw) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  // Each menu is recorded before its sub-menus, so MenuChar can match a keypress at any level.
  FBuilt.emplace_back(menu, &Parent);
  UINT position = 0;
  for (int i = 0; i < Parent.Count(); ++i) {
    TMenuItem& item = *Parent.Items(i);
    if (!item.Visible) continue;
    std::wstring text = item.Caption();
    // Win32 menus align the text after a tab separately, which puts the shortcut in its own
    // column.
    if (const std::wstring shortcut = ShortCutToText(item.ShortCut()); !shortcut.empty()) text += L"\t" + shortcut;
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STATE | MIIM_DATA;
    info.fType = item.IsLine() ? MFT_SEPARATOR : item.RadioItem ? MFT_RADIOCHECK : 0;
    // The whole menu is owner-drawn under a custom style or OwnerDraw; otherwise only items with
    // their own draw handler are.
    if (Draw || item.OnDrawItem) info.fType |= MFT_OWNERDRAW;
    // The text stays beside owner drawing: screen readers read it.
    if (!item.IsLine()) {
      info.fMask |= MIIM_STRING;
      info.dwTypeData = text.data();
    }
    info.fState = (item.Checked ? MFS_CHECKED : 0) | (item.Enabled ? 0 : MFS_DISABLED);
    info.wID = item.Command();
    // MeasureItem and DrawItem read this pointer back, so the item tree must not change while the
    // menu is shown.
    info.dwItemData = reinterpret_cast<ULONG_PTR>(&item);
    if (item.Count() > 0) {
      info.fMask |= MIIM_SUBMENU;
      info.hSubMenu = Build(item, Draw);
    }
    // Positions count only visible items, as MenuChar counts them.
    InsertMenuItemW(menu, position++, TRUE, &info);
  }
  return menu;
}

void TPopupMenu::Popup(int X, int Y) {
  // Runs before building, so its handler can still change the items shown.
  if (OnPopup) OnPopup(this);
  FBuilt.clear();
  HMENU menu = Build(FItems, IsOwnerDrawn());
  if (!menu) return;
  UINT command = 0;
  if (TrackHook) {
    command = TrackHook(menu, FOwner);
  } else {
    command = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, X, Y, 0, FOwner, nullptr));
  }
  // The menu goes before the click runs: a handler may change the items.
  DestroyMenu(menu);
  // The recorded handles are now destroyed and must not be matched again.
  FBuilt.clear();
  // The click is an event of its own, as if it came through the message loop.
  try {
    if (command) DispatchCommand(command);
  } catch (...) {
    HandleCurrentException();
  }
}

TMenuItem* TPopupMenu::FindItem(UINT Command) {
  // Depth-first search with an explicit stack. The root is skipped because it also drew a command
  // id, yet it is never shown.
  std::vector<TMenuItem*> pending{&FItems};
  while (!pending.empty()) {
    TMenuItem* item = pending.back();
    pending.pop_back();
    if (item != &FItems && item->Command() == Command) return item;
    for (int i = 0; i < item->Count(); ++i) pending.push_back(item->Items(i));
  }
  return nullptr;
}

bool TPopupMenu::DispatchCommand(UINT Command) {
  TMenuItem* item = FindItem(Command);
  if (!item) return false;
  item->Click();
  return true;
}

void TPopupMenu::MeasureItem(MEASUREITEMSTRUCT& Item) {
  auto* item = reinterpret_cast<TMenuItem*>(Item.itemData);
  if (!item) return;
  const int dpi = Dpi();
  TGdiObject<HFONT> font(MakeMenuFont(dpi));
  HDC dc = GetDC(FOwner);
  FCanvas.SetHandle(dc);
  FCanvas.Font.AssignHandle(font.Get());
  int width = 0, height = 0;
  if (item->IsLine()) {
    height = ScaleFrom96(9, dpi);
  } else {
    // The tallest of three minimums wins. At 96 DPI with 16-pixel text and 16-pixel images:
    // max(22, 22, 20) = 22.
    height = std::max({ScaleFrom96(22, dpi), FCanvas.TextHeight(L"0") + ScaleFrom96(6, dpi), Images.Height + 4});
    const std::wstring shortcut = ShortCutToText(item->ShortCut());
    // Room for the picture or tick in front, the text, the shortcut and a sub-menu's arrow.
    width = height + FCanvas.TextWidth(item->Caption()) + ScaleFrom96(24, dpi);
    if (!shortcut.empty()) width += FCanvas.TextWidth(shortcut) + ScaleFrom96(24, dpi);
  }
  try {
    if (item->OnMeasureItem) item->OnMeasureItem(item, FCanvas, width, height);
  } catch (...) {
    FCanvas.SetHandle(nullptr);
    ReleaseDC(FOwner, dc);
    throw;
  }
  FCanvas.SetHandle(nullptr);
  ReleaseDC(FOwner, dc);
  // A handler's negative width becomes 0, and the height is at least 1.
  Item.itemWidth = static_cast<UINT>(std::max(width, 0));
  Item.itemHeight = static_cast<UINT>(std::max(height, 1));
}

void TPopupMenu::DrawItem(DRAWITEMSTRUCT& Item) {
  auto* item = reinterpret_cast<TMenuItem*>(Item.itemData);
  if (!item) return;
  const bool selected = (Item.itemState & ODS_SELECTED) != 0;
  const bool enabled = !(Item.itemState & (ODS_DISABLED | ODS_GRAYED));
  const int dpi = Dpi();
  TGdiObject<HFONT> font(MakeMenuFont(dpi));
  FCanvas.SetHandle(Item.hDC);
  FCanvas.Font.AssignHandle(font.Get());
  // Unbinds the canvas on every return, including a throwing handler. The DC belongs to the menu,
  // so it is not released here.
  struct TUnbind {
    TCanvas& Canvas;
    ~TUnbind() { Canvas.SetHandle(nullptr); }
  } unbind{FCanvas};
  FCanvas.Brush.SetColor(selected && enabled ? clHighlight : clMenu);
  FCanvas.Font.SetColor(!enabled ? clGrayText : selected ? clHighlightText : clMenuText);
  if (item->OnDrawItem) {
    // A custom handler draws the whole item, background included, over the colours set above.
    item->OnDrawItem(item, FCanvas, Item.rcItem, selected);
    return;
  }
  const RECT& rc = Item.rcItem;
  const int height = rc.bottom - rc.top;
  FCanvas.FillRect(rc);
  if (item->IsLine()) {
    FCanvas.Pen.SetColor(clActiveBorder);
    FCanvas.MoveTo(rc.left + ScaleFrom96(4, dpi), rc.top + height / 2);
    FCanvas.LineTo(rc.right - ScaleFrom96(4, dpi), rc.top + height / 2);
    return;
  }
  // The gutter in front holds the picture, or the tick of a checked item.
  if (item->ImageIndex >= 0 && Images.Draw) {
    // Centred in the square gutter, which is height × height.
    Images.Draw(FCanvas, rc.left + (height - Images.Width) / 2, rc.top + (height - Images.Height) / 2, item->ImageIndex,
                enabled);
  } else if (item->Checked) {
    FCanvas.Pen.SetColor(FCanvas.Font.Color());
    FCanvas.Pen.SetWidth(std::max(1, ScaleFrom96(2, dpi)));
    // For a 24-pixel row: start at (left+6, top+12), with unit 3, down to (+9, +15) and up to
    // (+15, +9).
    const int x = rc.left + height / 4, y = rc.top + height / 2, unit = std::max(2, height / 8);
    FCanvas.MoveTo(x, y);
    FCanvas.LineTo(x + unit, y + unit);
    FCanvas.LineTo(x + 3 * unit, y - unit);
    FCanvas.Pen.SetWidth(1);
  }
  // When Windows hides keyboard cues, the mnemonic underline is hidden too.
  const UINT prefix = (Item.itemState & ODS_NOACCEL) ? DT_HIDEPREFIX : 0;
  // The text starts after the gutter and stops 16 pixels (at 96 DPI) short of the right edge for a
  // sub-menu arrow.
  RECT text{rc.left + height, rc.top, rc.right - ScaleFrom96(16, dpi), rc.bottom};
  FCanvas.Brush.SetStyle(bsClear);
  FCanvas.TextRect(text, item->Caption(), DT_SINGLELINE | DT_VCENTER | DT_LEFT | prefix);
  if (const std::wstring shortcut = ShortCutToText(item->ShortCut()); !shortcut.empty())
    FCanvas.TextRect(text, shortcut, DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOPREFIX);
}

LRESULT TPopupMenu::MenuChar(wchar_t Char, HMENU Menu) {
  // Windows finds no mnemonics in owner-drawn items by itself.
  for (const auto& [handle, parent] : FBuilt) {
    if (handle != Menu) continue;
    WORD position = 0;
    for (int i = 0; i < parent->Count(); ++i) {
      const TMenuItem& item = *parent->Items(i);
      if (!item.Visible) continue;
      // Disabled items never match but still take a position, since Build inserted them.
      if (item.Enabled && Mnemonic(item.Caption()) && Upper(Mnemonic(item.Caption())) == Upper(Char))
        return MAKELRESULT(position, MNC_EXECUTE);
      ++position;
    }
  }
  // No match tells Windows to discard the character.
  return MAKELRESULT(0, MNC_IGNORE);
}
