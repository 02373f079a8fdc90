#pragma once
// Two controls with check boxes. TCheckComboBox is a drop-down list whose
// items each have a check box; the closed box shows the short names of the
// checked items joined by commas (or a fixed caption), and a click in the
// open list ticks an item without closing it. An item's text is a long
// name, "|" and a short name ("Monday|Mo"); its number is its check state
// (1 checked). TCheckGroupBox is a group box whose caption is a check box:
// ticking it enables the named controls inside, clearing it disables them.
#include <windows.h>

#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

// A set of item indexes 0 to 255.
using TSelected = std::bitset<256>;

class TCheckComboBox : public TCustomComboBox {
public:
  TCheckComboBox(TWinControl* AParent, const TCreateArgs& Args);
  ~TCheckComboBox() override;

  // Forgets the drop-down list, so the next one is taken over again (the
  // owning form calls it when it is shown).
  void Init();
  // Ignored for an index outside the list; raises OnCheckClick.
  void SetChecked(int Index, bool Checked);
  int AddChecked(const std::wstring& Value, bool Checked);
  bool IsChecked(int Index) const;
  // Every item; no OnCheckClick.
  void CheckAll(bool Checked);
  // The text before the first "|" (the whole item without one).
  std::wstring GetLongString(int Index) const;
  std::wstring GetShortString(int Index) const;
  int CheckedCount();
  // Bit i is item i, for the items 0 to 31; later items are neither
  // reported nor changed.
  uint32_t Selected();
  void SetSelected(uint32_t Value);
  // The checked items among the first 256.
  TSelected SelectedIndexes() const;
  void SetSelectedIndexes(const TSelected& Value);
  // The text the closed box shows now.
  std::wstring DisplayText();

  // Shown in the closed box in place of the short names when not empty.
  const std::wstring& Caption() const { return FCaption; }
  void SetCaption(const std::wstring& Value);
  const std::wstring& HintPrefix() const { return FHintPrefix; }
  void SetHintPrefix(const std::wstring& Value);
  // The item checked when nothing is (-1: none).
  int DefaultIndex() const { return FDefaultIndex; }
  void SetDefaultIndex(int Value);
  TColor ColorFocus() const { return FColorFocus; }
  void SetColorFocus(TColor Value);
  TColor ColorNotFocus() const { return FColorNotFocus; }
  void SetColorNotFocus(TColor Value);
  // The background of the list's items.
  TColor Color = clWindow;
  // The list window taken over, or null.
  HWND ListHandle() const { return FListWnd; }

  TNotifyEvent OnCheckClick;
  TNotifyEvent OnCloseUp;
  TNotifyEvent OnDropDown;

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;
  bool CommandNotify(WORD Code) override;
  bool DrawItem(DRAWITEMSTRUCT& Item) override;
  void ChangeScale(int M, int D) override;

private:
  friend LRESULT CALLBACK CheckListProc(HWND, UINT, WPARAM, LPARAM);
  LRESULT ListProc(UINT Msg, WPARAM WParam, LPARAM LParam);
  void TakeOverList(HWND List);
  void ReleaseList();
  void Changed();
  void CalcText();
  void Toggle(int Index);

  int FCheckWidth = 0, FCheckHeight = 0;
  int FCheckedCount = 0;
  std::wstring FText;
  bool FRecalc = true;
  std::wstring FCaption, FHintPrefix;
  int FDefaultIndex = -1;
  TColor FColorFocus = clSkyBlue;
  TColor FColorNotFocus = clInfoBk;
  HWND FListWnd = nullptr;
  WNDPROC FListProc = nullptr;
};

class TCheckGroupBox : public TCustomGroupBox {
public:
  TCheckGroupBox(TWinControl* AParent, const TCreateArgs& Args);

  // The caption check box's text and state. Every change of the state,
  // also from code, enables or disables the named children and raises
  // OnCheckClick.
  std::wstring Caption() const { return FCheckBox->Caption(); }
  void SetCaption(const std::wstring& Value);
  bool Checked() const { return FCheckBox->Checked(); }
  void SetChecked(bool Value);
  // Applies the enabling rule and the hint, then repaints.
  void Invalidate();
  // The children are in place: the rule applies to them from the start.
  void Loaded() override;

  TNotifyEvent OnCheckClick;
  // The caption check box (it has no name, so the enabling rule skips it).
  TCheckBox& CheckBox() { return *FCheckBox; }

protected:
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
  void CheckClick();
  void Paint(HDC DC);
  std::unique_ptr<TCheckBox> FCheckBox;
  int FCheckWidth = 0;
};
