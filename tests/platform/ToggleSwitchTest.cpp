// The toggle switch: a click, Space and a programmatic click flip it and
// tell the program; the program's own change does not; a disabled switch
// takes nothing; the thumb shows the state in its colour and place.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/ToggleSwitch.h"
#include "tests/support/FormDriver.h"

namespace {

class TSwitchForm : public TForm {
public:
  TSwitchForm() : TForm({.Caption = L"Switch", .ClientWidth = 240, .ClientHeight = 90, .Left = 60, .Top = 60}) {
    Switch.OnClick = [this](TControl* Sender) {
      EXPECT_EQ(Sender, &Switch);
      Clicks.push_back(Switch.State());
    };
  }
  TButton Other{this, {.Left = 10, .Top = 50, .Width = 80, .Height = 25, .Caption = L"Other"}};
  TToggleSwitch Switch{this, {.Left = 10, .Top = 10, .Width = 120, .Height = 24}};
  std::vector<TToggleSwitchState> Clicks;
};

TEST(ToggleSwitch, AClickSpaceAndAProgramsClickFlipItButNotTheProgramsChange) {
  TSwitchForm form;
  form.Show();
  EXPECT_EQ(form.Switch.State(), tssOff);
  EXPECT_EQ(form.Switch.StateCaption(), L"Off");

  // The mouse: pressed and released on the switch.
  SendMessageW(form.Switch.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageW(form.Switch.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
  EXPECT_TRUE(form.Switch.IsOn());
  EXPECT_TRUE(form.Switch.Focused());
  EXPECT_EQ(form.Switch.StateCaption(), L"On");
  // Released outside it: no click.
  SendMessageW(form.Switch.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageW(form.Switch.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(10, 300));
  EXPECT_TRUE(form.Switch.IsOn());

  FormDriver::PressKey(VK_SPACE);
  EXPECT_EQ(form.Switch.State(), tssOff);
  // A held key repeats; the repeat flips nothing.
  SendMessageW(form.Switch.Handle(), WM_KEYDOWN, VK_SPACE, 1 | (1 << 30));
  EXPECT_EQ(form.Switch.State(), tssOff);
  FormDriver::Click(form.Switch);
  EXPECT_EQ(form.Clicks, (std::vector<TToggleSwitchState>{tssOn, tssOff, tssOn}));

  form.Switch.SetState(tssOff);
  EXPECT_EQ(form.Switch.State(), tssOff);
  EXPECT_EQ(form.Clicks.size(), 3u);

  // Space elsewhere leaves it alone; a disabled switch takes no click.
  form.Other.SetFocus();
  FormDriver::PressKey(VK_SPACE);
  form.Switch.SetEnabled(false);
  FormDriver::Click(form.Switch);
  EXPECT_EQ(form.Switch.State(), tssOff);
  EXPECT_EQ(form.Clicks.size(), 3u);

  form.Switch.SetStateCaptions(L"Yes", L"No");
  EXPECT_EQ(form.Switch.StateCaption(), L"No");
  form.Hide();
}

TEST(ToggleSwitch, TheThumbShowsTheStateInItsColourAndPlace) {
  const struct {
    TToggleSwitchState State;
    bool Enabled;
    TColor Thumb;
    bool Right;
    TColor Expected;
  } cases[] = {
      {tssOn, true, TColor(0x8000), true, TColor(0x8000)},
      {tssOff, true, TColor(0xFF), false, TColor(0xFF)},
      {tssOff, true, clNone, false, clWindowText},
      {tssOn, true, clNone, true, clHighlightText},
      // Disabled, the own colour gives way to grey.
      {tssOff, false, TColor(0xFF), false, clGrayText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.State << " " << c.Enabled << " " << c.Thumb);
    TSwitchForm form;
    form.Switch.SetSwitchWidth(40);
    form.Switch.SetState(c.State);
    form.Switch.SetThumbColor(c.Thumb);
    form.Switch.SetEnabled(c.Enabled);
    form.Show();
    form.Other.SetFocus();
    InvalidateRect(form.Switch.Handle(), nullptr, FALSE);
    UpdateWindow(form.Switch.Handle());
    const RECT track = form.Switch.SwitchRect();
    EXPECT_EQ(track.right - track.left, 40);
    const int y = (track.top + track.bottom) / 2;
    const int quarter = (track.right - track.left) / 4;
    const int thumbX = c.Right ? track.right - quarter : track.left + quarter;
    const int otherX = c.Right ? track.left + quarter : track.right - quarter;
    HDC dc = GetDC(form.Switch.Handle());
    EXPECT_EQ(GetPixel(dc, thumbX, y), ToColorRef(c.Expected));
    EXPECT_NE(GetPixel(dc, otherX, y), ToColorRef(c.Expected));
    ReleaseDC(form.Switch.Handle(), dc);
    form.Hide();
  }
}

}  // namespace
