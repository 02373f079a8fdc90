#pragma once
// Pop-up menus built from a tree of items. The Win32 menu is made anew for
// each Popup from the items as they are then, and the chosen item's OnClick
// runs after the menu has closed. Under a custom style, or when the owner
// asks for it, the items are owner-drawn; every item keeps its text in the
// Win32 menu all the same, so screen readers and mnemonics find it.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Controls.h"
#include "platform/Graphics.h"

// A key with modifiers: the virtual key in the low byte.
using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
TShortCut ShortCut(WORD Key, TShiftState Shift);
// "Ctrl+S", "Shift+F10", "Del"; empty for no shortcut.
std::wstring ShortCutToText(TShortCut Value);

class TMenuItem;
using TMenuEvent = std::function<void(TMenuItem* Sender)>;
using TMenuDrawItemEvent = std::function<void(TMenuItem* Sender, TCanvas& Canvas, const RECT& Rect, bool Selected)>;
using TMenuMeasureItemEvent = std::function<void(TMenuItem* Sender, TCanvas& Canvas, int& Width, int& Height)>;

// Pictures of menu items by index, drawn by whoever holds them (an image list).
struct TMenuImages {
  int Width = 0, Height = 0;
  std::function<void(TCanvas& Canvas, int X, int Y, int Index, bool Enabled)> Draw;
};

class TMenuItem {
public:
  explicit TMenuItem(const std::wstring& ACaption = {});
  TMenuItem(const TMenuItem&) = delete;
  TMenuItem& operator=(const TMenuItem&) = delete;

  // "&" marks the mnemonic; "-" makes a separator line.
  const std::wstring& Caption() const { return FCaption; }
  void SetCaption(const std::wstring& Value) { FCaption = Value; }
  bool IsLine() const { return FCaption == L"-"; }
  TShortCut ShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value) { FShortCut = Value; }
  bool Checked = false;
  bool Enabled = true;
  bool Visible = true;
  int ImageIndex = -1;
  // A radio item shows a dot when checked; checking it through SetChecked
  // clears the other radio items of its parent with the same GroupIndex.
  bool RadioItem = false;
  int GroupIndex = 0;
  void SetChecked(bool Value);
  // Shown in the status line while the item is highlighted.
  std::wstring Hint;
  // The help topic of the item.
  int HelpContext = 0;
  // Takes over what the item shows and does from Source (caption, shortcut,
  // states, handlers, hint, help context, radio kind), not its sub-items.
  void Assign(const TMenuItem& Source);

  // Sub-items, owned by the item.
  int Count() const { return static_cast<int>(FItems.size()); }
  TMenuItem* Items(int Index) const { return FItems.at(static_cast<size_t>(Index)).get(); }
  TMenuItem* Parent() const { return FParent; }
  int IndexOf(const TMenuItem* Item) const;
  TMenuItem& Add(const std::wstring& ACaption);
  TMenuItem& Insert(int Index, const std::wstring& ACaption);
  void Delete(int Index);
  void Clear() { FItems.clear(); }

  // The id the item has in a shown menu.
  UINT Command() const { return FCommand; }
  // Runs OnClick of an enabled item.
  void Click();

  TMenuEvent OnClick;
  TMenuDrawItemEvent OnDrawItem;
  TMenuMeasureItemEvent OnMeasureItem;

private:
  std::wstring FCaption;
  TShortCut FShortCut = 0;
  UINT FCommand;
  TMenuItem* FParent = nullptr;
  std::vector<std::unique_ptr<TMenuItem>> FItems;
};

class TPopupMenu {
public:
  // A menu of a form is translated with the form (platform/Translate.h).
  explicit TPopupMenu(TForm* AOwner = nullptr);
  ~TPopupMenu();
  TPopupMenu(const TPopupMenu&) = delete;
  TPopupMenu& operator=(const TPopupMenu&) = delete;

  // The items of the menu are this item's sub-items.
  TMenuItem& Items() { return FItems; }
  // Owner-drawn even under the default style (the items' handlers draw).
  bool OwnerDraw = false;
  TMenuImages Images;

  // Shows the menu at a screen point and runs the chosen item's OnClick
  // (an exception there is shown as the application's error).
  void Popup(int X, int Y);
  // The item with a command id, searched through the sub-menus.
  TMenuItem* FindItem(UINT Command);
  // Clicks the item of a command id; false when there is none.
  bool DispatchCommand(UINT Command);

  std::function<void(TPopupMenu* Sender)> OnPopup;

  // Translates the items' captions in Domain, keeping the originals as a
  // control does (platform/Translate.h walks the menus of a form).
  void TranslateIn(std::wstring_view Domain);
  const std::wstring& TextDomain() const { return FTextDomain; }
  // Its form goes before it.
  void FormGone() { FOwnerForm = nullptr; }

  // Stands in for TrackPopupMenu while set: gets the built menu and its
  // owner window (which answers the owner-draw requests) and returns the
  // chosen command, 0 for none. Tests choose items through it.
  static std::function<UINT(HMENU Menu, HWND Owner)> TrackHook;

private:
  friend LRESULT CALLBACK MenuOwnerProc(HWND, UINT, WPARAM, LPARAM);
  HMENU Build(TMenuItem& Parent, bool Draw);
  bool IsOwnerDrawn() const;
  void MeasureItem(MEASUREITEMSTRUCT& Item);
  void DrawItem(DRAWITEMSTRUCT& Item);
  LRESULT MenuChar(wchar_t Char, HMENU Menu);
  int Dpi() const;

  TMenuItem FItems;
  TForm* FOwnerForm;
  HWND FOwner = nullptr;
  std::vector<TTranslatedText> FTranslatedTexts;
  std::wstring FTextDomain;
  // The item whose sub-items each built menu shows.
  std::vector<std::pair<HMENU, TMenuItem*>> FBuilt;
  TCanvas FCanvas;
};
