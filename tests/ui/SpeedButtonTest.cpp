// The speed button driven by posted mouse messages: its faces through press,
// drag and release (the bottom edge inside, the right edge outside), groups
// and the toggle, a mnemonic, an image list that goes first, and a grid of
// its faces in both styles at 96 and 144 dpi.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ExtCtrls.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "platform/Themes.h"
#include "tests/support/TestSupport.h"
#include "ui/LmButtons.h"

namespace {

const std::wstring kDark = L"Windows10 Dark";
const std::wstring kDefault = L"Windows";

// Runs the message loop three rounds by default, sleeping 10 ms each round, so that posted mouse
// messages and the paints they cause are handled before a test reads any state.
void Pump(int Rounds = 3) {
  for (int i = 0; i < Rounds; ++i) {
    Application.ProcessMessages();
    Sleep(10);
  }
}

// A, B and C share the form as their parent while D sits on the panel, so the group test can show
// that a group number only binds buttons with the same parent. C's caption carries the ampersand
// that gives it the Alt+S mnemonic.
class TToolForm : public TForm {
public:
  TToolForm() : TForm({.Caption = L"Tools", .ClientWidth = 300, .ClientHeight = 120, .Left = 20, .Top = 20}) {
    Edit.SetHint(L"Sample");  // the name a screen reader tells
  }
  TEdit Edit{this, {.Left = 10, .Top = 80, .Width = 120, .Height = 23}};
  TLmSpeedButton A{this, {.Left = 10, .Top = 10, .Width = 40, .Height = 30, .Caption = L"A"}};
  TLmSpeedButton B{this, {.Left = 55, .Top = 10, .Width = 40, .Height = 30, .Caption = L"B"}};
  TLmSpeedButton C{this, {.Left = 100, .Top = 10, .Width = 40, .Height = 30, .Caption = L"&Show"}};
  TPanel Other{this, {.Left = 150, .Top = 10, .Width = 100, .Height = 50}};
  TLmSpeedButton D{&Other, {.Left = 5, .Top = 5, .Width = 40, .Height = 30, .Caption = L"D"}};
};

class SpeedButtonTest : public test::TDialogTest {
protected:
  void SetUp() override {
    TDialogTest::SetUp();
    // The mouse rests away from the buttons, so no leave from Windows' tracking interferes.
    SetCursorPos(0, 0);
    Form.Show();
    Pump();
  }
  void TearDown() override {
    Form.Hide();
    TDialogTest::TearDown();
  }
  // Built fresh for each test, shown in SetUp and hidden again in TearDown.
  TToolForm Form;
};

// One mouse message in the button's client coordinates.
struct TMouse {
  UINT Msg;
  int X, Y;
};

// Posts rather than sends, so the messages pass through the queue in order, as real input would,
// and Pump then delivers them. Button-down and move carry MK_LBUTTON, so a move counts as a drag
// with the button held; releases carry no key flags.
void Post(TLmSpeedButton& Button, const std::vector<TMouse>& Messages) {
  for (const TMouse& m : Messages)
    PostMessageW(Button.Handle(), m.Msg, m.Msg == WM_LBUTTONDOWN || m.Msg == WM_MOUSEMOVE ? MK_LBUTTON : 0,
                 MAKELPARAM(m.X, m.Y));
  Pump();
}

// Turns a state into text so that a failed EXPECT_STREQ prints readable names; any value not
// listed, such as bsDisabled, reads as "disabled".
const char* StateName(TButtonState State) {
  switch (State) {
    case bsUp: return "up";
    case bsDown: return "down";
    case bsExclusive: return "exclusive";
    default: return "disabled";
  }
}

TEST_F(SpeedButtonTest, PressDragAndReleaseGiveTheFacesOfTheStateTable) {
  // The button is 40 x 30: (5, 30) lies on the bottom edge, (40, 5) on the right edge.
  const TMouse press{WM_LBUTTONDOWN, 5, 5}, out{WM_MOUSEMOVE, 60, 5}, in{WM_MOUSEMOVE, 6, 6};
  const TMouse upInside{WM_LBUTTONUP, 5, 5}, upBottom{WM_LBUTTONUP, 5, 30}, upRight{WM_LBUTTONUP, 40, 5};
  // Group, AllowAllUp and Down set the button up before the mouse sequence; State, DownAfter and
  // Clicks are what must hold after it.
  struct TCase {
    const char* Name;
    int Group;
    bool AllowAllUp, Down;
    std::vector<TMouse> Mouse;
    TButtonState State;
    bool DownAfter;
    int Clicks;
  };
  // Compare "grouped, bottom edge" with "grouped, right edge": the release at (5, 30) leaves the
  // button exclusive and down with one click, while the release at (40, 5) leaves it up with no
  // click.
  const TCase cases[] = {
      {"a press", 0, false, false, {press}, bsDown, false, 0},
      {"dragged outside", 0, false, false, {press, out}, bsUp, false, 0},
      {"dragged back inside", 0, false, false, {press, out, in}, bsDown, false, 0},
      {"released inside, not grouped", 0, false, false, {press, upInside}, bsUp, false, 1},
      {"released on the bottom edge: inside", 0, false, false, {press, upBottom}, bsUp, false, 1},
      {"released on the right edge: outside", 0, false, false, {press, upRight}, bsUp, false, 0},
      {"released outside after a drag", 0, false, false, {press, out, {WM_LBUTTONUP, 60, 5}}, bsUp, false, 0},
      {"the right button's release ends the press too", 0, false, false, {press, {WM_RBUTTONUP, 5, 5}}, bsUp, false,
       1},
      {"released inside, grouped: goes down", 1, false, false, {press, upInside}, bsExclusive, true, 1},
      {"grouped, bottom edge", 1, false, false, {press, upBottom}, bsExclusive, true, 1},
      {"grouped, right edge", 1, false, false, {press, upRight}, bsUp, false, 0},
      {"a down button dragged stays exclusive", 1, false, true, {press, out}, bsExclusive, true, 0},
      {"a down button dragged back stays exclusive", 1, false, true, {press, out, in}, bsExclusive, true, 0},
      {"a down button released outside stays down", 1, false, true, {press, upRight}, bsExclusive, true, 0},
      {"down, released inside, no AllowAllUp: stays down, clicks", 1, false, true, {press, upInside}, bsExclusive,
       true, 1},
      {"down, released inside, AllowAllUp: goes up, clicks", 1, true, true, {press, upInside}, bsUp, false, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLmSpeedButton& button = Form.A;
    // AllowAllUp goes on first so that SetDown(false) can lift a button an earlier case left down
    // in its group; a group without AllowAllUp keeps its down button down. Only then are the
    // case's own group, AllowAllUp and Down applied.
    button.SetAllowAllUp(true);
    button.SetDown(false);
    button.SetGroupIndex(c.Group);
    button.SetAllowAllUp(c.AllowAllUp);
    button.SetDown(c.Down);
    // Paints the starting face before the mouse messages arrive.
    UpdateWindow(button.Handle());
    int clicks = 0;
    // The handler is set again in each case, so the count it adds to by reference starts at zero
    // each time.
    button.OnClick = [&](TControl*) { ++clicks; };
    Post(button, c.Mouse);
    EXPECT_STREQ(StateName(button.State()), StateName(c.State));
    EXPECT_EQ(button.Down(), c.DownAfter);
    EXPECT_EQ(clicks, c.Clicks);
    // Whatever the case left pressed is released away from the button.
    Post(button, {{WM_LBUTTONUP, 200, 200}});
    // The press takes the mouse capture; the release away from the button must hand it back, or
    // the next case would begin with the button still holding it.
    EXPECT_NE(GetCapture(), button.Handle());
  }
  // The messages go straight to the button's window, so the focus is checked without any click
  // having moved it.
  EXPECT_NE(GetFocus(), Form.A.Handle()) << "a speed button never takes the focus";
}

TEST_F(SpeedButtonTest, ADisabledButtonShowsItsDisabledFaceAndComesBackDown) {
  Form.A.SetGroupIndex(1);
  Form.A.SetDown(true);
  // A disabled button reports bsDisabled even while it is down in its group; once enabled, it must
  // show bsExclusive again.
  Form.A.SetEnabled(false);
  UpdateWindow(Form.A.Handle());
  EXPECT_EQ(Form.A.State(), bsDisabled);
  int clicks = 0;
  Form.A.OnClick = [&](TControl*) { ++clicks; };
  // A press and release on the disabled button must not call OnClick.
  Post(Form.A, {{WM_LBUTTONDOWN, 5, 5}, {WM_LBUTTONUP, 5, 5}});
  EXPECT_EQ(clicks, 0);
  Form.A.SetEnabled(true);
  UpdateWindow(Form.A.Handle());
  EXPECT_EQ(Form.A.State(), bsExclusive);
}

TEST_F(SpeedButtonTest, OneButtonOfAGroupIsDownAndTheToggleAlternates) {
  // All four get group 1, but D's parent is the panel, so D forms a separate group.
  for (TLmSpeedButton* b : {&Form.A, &Form.B, &Form.C, &Form.D}) b->SetGroupIndex(1);
  Form.A.SetDown(true);
  // D can be down together with A because it is in the other group.
  Form.D.SetDown(true);
  const TMouse click[] = {{WM_LBUTTONDOWN, 5, 5}, {WM_LBUTTONUP, 5, 5}};
  Post(Form.B, {click[0], click[1]});
  EXPECT_TRUE(Form.B.Down());
  EXPECT_FALSE(Form.A.Down()) << "pressing the second releases the first";
  EXPECT_EQ(Form.A.State(), bsUp);
  EXPECT_TRUE(Form.D.Down()) << "the same group number on another parent is another group";
  // B is the only down button in a group without AllowAllUp, so this call has no effect.
  Form.B.SetDown(false);
  EXPECT_TRUE(Form.B.Down()) << "a group without AllowAllUp keeps one button down";

  // AllowAllUp set on one button holds for its group.
  Form.C.SetAllowAllUp(true);
  EXPECT_TRUE(Form.A.AllowAllUp());
  EXPECT_TRUE(Form.B.AllowAllUp());
  // D has another parent, so C's setting does not reach it.
  EXPECT_FALSE(Form.D.AllowAllUp());

  // The show-password toggle: its own group with AllowAllUp.
  Form.C.SetGroupIndex(2);
  // Set again after the move, so that group 2, which holds only C, allows all buttons up.
  Form.C.SetAllowAllUp(true);
  std::vector<bool> downs;
  // Four clicks alternate down, up, down, up, as the expected vector says.
  for (int i = 0; i < 4; ++i) {
    Post(Form.C, {click[0], click[1]});
    downs.push_back(Form.C.Down());
  }
  EXPECT_EQ(downs, (std::vector<bool>{true, false, true, false}));
  EXPECT_TRUE(Form.B.Down()) << "another group is left alone";

  // Not grouped: never down.
  Form.A.SetGroupIndex(0);
  // A button with group 0 ignores SetDown(true).
  Form.A.SetDown(true);
  EXPECT_FALSE(Form.A.Down());
}

TEST_F(SpeedButtonTest, SettersIgnoreAMarginBelowMinusOneAndAMnemonicClicks) {
  Form.A.SetMargin(3);
  // -2 is below -1, so the margin stays at 3.
  Form.A.SetMargin(-2);
  EXPECT_EQ(Form.A.Margin(), 3);
  int clicks = 0;
  Form.C.OnClick = [&](TControl*) { ++clicks; };
  // The focus is on the edit box, so Alt+S must reach C through the form's mnemonic handling
  // rather than through the button itself.
  Form.Edit.SetFocus();
  FormDriver::PressKey('S', ssAlt);
  EXPECT_EQ(clicks, 1);
  Form.C.SetEnabled(false);
  FormDriver::PressKey('S', ssAlt);
  EXPECT_EQ(clicks, 1) << "a disabled button ignores its mnemonic";
}

TEST_F(SpeedButtonTest, AButtonWhoseImageListIsDestroyedFirstDropsIt) {
  {
    // The list is destroyed at the end of this block while A still refers to it; the check that
    // follows requires A to have dropped it.
    TSVGIconImageList gone(16);
    gone.SVGIconItems().Add(L"square", R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
                                       R"(<rect width="16" height="16" fill="red"/></svg>)");
    Form.A.SetImages(&gone);
    Form.A.SetImageIndex(0);
    UpdateWindow(Form.A.Handle());
  }
  EXPECT_EQ(Form.A.Images(), nullptr);
  // Nothing is checked after this; the repaint without the list, and the messages pumped after it,
  // are the test.
  InvalidateRect(Form.A.Handle(), nullptr, FALSE);
  UpdateWindow(Form.A.Handle());
  Pump();
}

TEST_F(SpeedButtonTest, ScreenshotsShowTheFacesInBothStylesAtTwoDpis) {
  // The icons come from the folder named by this environment variable; the assert stops the test
  // when it is unset.
  const std::wstring folder = test::Env(L"CORVANE_ICONS");
  ASSERT_FALSE(folder.empty());
  TSVGIconImageList glyphs(24);
  for (const wchar_t* name : {L"bulb", L"computer", L"desktop", L"documents", L"net"}) {
    const std::string svg = test::ReadBytes(folder + L"\\" + name + L".svg");
    // The assert treats the text "<missing>" as a file that could not be read.
    ASSERT_NE(svg, "<missing>");
    // The names are added in order, so indices 0 to 4 are bulb, computer, desktop, documents and
    // net.
    glyphs.SVGIconItems().Add(name, svg);
  }
  // Rows: framed, flat. Columns: up, pressed or hot, down, disabled.
  struct TGrid : TForm {
    TGrid() : TForm({.Caption = L"Speed buttons", .ClientWidth = 330, .ClientHeight = 170, .Left = 20, .Top = 20}) {}
    TLmSpeedButton Cells[2][4] = {
        {{this, {.Left = 10, .Top = 10, .Width = 72, .Height = 70, .Caption = L"Up"}},
         {this, {.Left = 90, .Top = 10, .Width = 72, .Height = 70, .Caption = L"Pressed"}},
         {this, {.Left = 170, .Top = 10, .Width = 72, .Height = 70, .Caption = L"Down"}},
         {this, {.Left = 250, .Top = 10, .Width = 72, .Height = 70, .Caption = L"Disabled"}}},
        {{this, {.Left = 10, .Top = 90, .Width = 72, .Height = 70, .Caption = L"Up"}},
         {this, {.Left = 90, .Top = 90, .Width = 72, .Height = 70, .Caption = L"Hot"}},
         {this, {.Left = 170, .Top = 90, .Width = 72, .Height = 70, .Caption = L"Down"}},
         {this, {.Left = 250, .Top = 90, .Width = 72, .Height = 70, .Caption = L"Disabled"}}},
    };
  } grid;
  for (int row = 0; row < 2; ++row)
    for (int col = 0; col < 4; ++col) {
      TLmSpeedButton& b = grid.Cells[row][col];
      b.SetImages(&glyphs);
      // Column 0 takes 1 + row (computer in the framed row, desktop in the flat row), column 1
      // takes 3 (documents), column 2 takes 0 (bulb) and column 3 takes 4 (net).
      b.SetImageIndex(col == 0 ? 1 + row : col == 3 ? 4 : col == 2 ? 0 : 3);
      b.SetFlat(row == 1);
      // Only the Down column is grouped, and each row gets its own group, 10 or 11, so both Down
      // buttons can stay down; ungrouped buttons never go down.
      b.SetGroupIndex(col == 2 ? 10 + row : 0);
      b.SetAllowAllUp(true);
    }
  grid.Cells[0][2].SetDown(true);
  grid.Cells[1][2].SetDown(true);
  grid.Cells[0][3].SetEnabled(false);
  grid.Cells[1][3].SetEnabled(false);
  grid.Show();
  for (const std::wstring& style : {kDefault, kDark}) {
    ASSERT_TRUE(TStyleManager::TrySetStyle(style, false));
    for (int dpi : {96, 144}) {
      RECT suggested{20, 20, 20, 20};
      // The DPI change is sent to the form, and the image list is told on its own on the next
      // line, so the glyphs are drawn again at the new size.
      SendMessageW(grid.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
      glyphs.DPIChanged(dpi);
      Pump();
      // The framed one held pressed with the mouse on it (taking the capture
      // brings a mouse move at the cursor), then the flat one told of the mouse.
      TLmSpeedButton& pressed = grid.Cells[0][1];
      TLmSpeedButton& hot = grid.Cells[1][1];
      POINT centre{pressed.Width() / 2, pressed.Height() / 2};
      ClientToScreen(pressed.Handle(), &centre);
      // The cursor rests on the centre of the pressed button, so the mouse move that comes with
      // the capture falls inside and the button keeps its pressed face.
      SetCursorPos(centre.x, centre.y);
      SendMessageW(pressed.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
      Pump();
      // A move with no button flags makes the flat button hot without pressing it.
      SendMessageW(hot.Handle(), WM_MOUSEMOVE, 0, MAKELPARAM(hot.Width() / 2, hot.Height() / 2));
      UpdateWindow(hot.Handle());
      EXPECT_EQ(pressed.State(), bsDown);
      std::wstring name = style == kDark ? L"speedbuttons-dark-" : L"speedbuttons-default-";
      name.append(dpi == 96 ? L"96" : L"144");
      // An empty result from SaveScreenshot is treated as a failure; names run like
      // "speedbuttons-dark-144".
      EXPECT_FALSE(test::SaveScreenshot(name).empty()) << dpi;
      // The release at (500, 500) falls outside the button, which ends the press and gives up the
      // capture. The cursor then moves to the corner and the flat button is told the mouse left,
      // so the next round starts with no hot or pressed face.
      SendMessageW(pressed.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(500, 500));
      SetCursorPos(0, 0);
      SendMessageW(hot.Handle(), WM_MOUSELEAVE, 0, 0);
    }
  }
  grid.Hide();
}

}  // namespace
