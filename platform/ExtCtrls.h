#pragma once
// Panels: plain containers that lay out their children, with an optional
// bevel and a centred caption.
#include <windows.h>

#include "platform/Controls.h"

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
