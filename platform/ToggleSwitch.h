#pragma once
// A switch between on and off, drawn as a track with a round thumb and the
// state's caption beside it. A click on it or Space while it has the focus
// flips it; a disabled switch shows in grey and takes neither.
#include <windows.h>

#include <string>

#include "platform/Controls.h"
#include "platform/Graphics.h"

enum TToggleSwitchState { tssOff, tssOn };

class TToggleSwitch : public TCustomControl {
public:
  TToggleSwitch(TWinControl* AParent, const TCreateArgs& Args);

  TToggleSwitchState State() const { return FState; }
  bool IsOn() const { return FState == tssOn; }
  // The program's change runs no OnClick: that is for the user's.
  void SetState(TToggleSwitchState Value);
  // Flips the state and runs OnClick, as a click does.
  void Toggle();

  // The captions beside the switch; "On" and "Off" unless set.
  const std::wstring& StateCaptionOn() const { return FCaptionOn; }
  const std::wstring& StateCaptionOff() const { return FCaptionOff; }
  void SetStateCaptions(const std::wstring& On, const std::wstring& Off);
  // The caption of the current state, as it shows.
  const std::wstring& StateCaption() const { return IsOn() ? FCaptionOn : FCaptionOff; }
  // The thumb's colour while enabled; clNone draws it in the text colour
  // when off and the highlight's text colour when on.
  TColor ThumbColor() const { return FThumbColor; }
  void SetThumbColor(TColor Value);
  // The track's width in 96-dpi pixels; its height follows the control's.
  int SwitchWidth() const { return FSwitchWidth; }
  void SetSwitchWidth(int Value);
  // The track in client coordinates, at the current DPI.
  RECT SwitchRect() const;

  void TranslateTexts(TTextTranslation& Translation) override;

  TNotifyEvent OnClick;

protected:
  void Paint() override;
  LRESULT WndProc(UINT Msg, WPARAM WParam, LPARAM LParam) override;

private:
  TToggleSwitchState FState = tssOff;
  std::wstring FCaptionOn, FCaptionOff;
  TColor FThumbColor = clNone;
  int FSwitchWidth = 50;
  bool FPressed = false;
};
