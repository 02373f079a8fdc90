// Forms told of their activation, the pop-up that goes when another window
// is activated, and controls with a font of their own through changes of DPI.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"

namespace {

// Asks the control's window for the font it draws with, then reads that font's LOGFONTW. If
// GetObjectW fails, the zero-filled structure comes back.
LOGFONTW FontOf(const TControl& Control) {
  LOGFONTW font{};
  const auto handle = reinterpret_cast<HFONT>(SendMessageW(Control.Handle(), WM_GETFONT, 0, 0));
  GetObjectW(handle, sizeof(font), &font);
  return font;
}

TEST(FormActivationTest, AFormIsToldWhenItBecomesActiveAndWhenAnotherDoes) {
  TForm first({.Caption = L"First", .Left = 40, .Top = 40});
  TForm second({.Caption = L"Second", .Left = 200, .Top = 200});
  std::vector<std::wstring> events;
  first.OnActivate = [&](TControl*) { events.push_back(L"first active"); };
  first.OnDeactivate = [&](TControl*) { events.push_back(L"first inactive"); };
  second.OnActivate = [&](TControl*) { events.push_back(L"second active"); };
  second.OnDeactivate = [&](TControl*) { events.push_back(L"second inactive"); };
  first.Show();
  second.Show();
  // Showing the forms activates them too. Clearing here leaves only the events caused by the two
  // SetActiveWindow calls.
  events.clear();
  SetActiveWindow(first.Handle());
  SetActiveWindow(second.Handle());
  // Second, shown last, is active at first. So activating first deactivates second before first
  // hears of it, and the next call does the same the other way round.
  EXPECT_EQ(events, (std::vector<std::wstring>{L"second inactive", L"first active", L"first inactive",
                                               L"second active"}));
}

TEST(PopupFormTest, APopupHasNoBorderStaysAboveItsOpenerAndClosesWhenAnotherWindowIsActivated) {
  TForm opener({.Caption = L"Opener", .Left = 40, .Top = 40});
  TForm other({.Caption = L"Other", .Left = 500, .Top = 40});
  TPopupForm popup({.ClientWidth = 120, .ClientHeight = 60});
  int closes = 0;
  popup.OnClose = [&](TControl*, TCloseAction&) { ++closes; };
  opener.Show();
  other.Show();
  SetActiveWindow(opener.Handle());

  popup.Popup();
  ASSERT_TRUE(popup.Visible());
  const LONG_PTR style = GetWindowLongPtrW(popup.Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_POPUP);
  EXPECT_FALSE(style & (WS_CAPTION | WS_THICKFRAME));
  // The owner is opener, the window that was active when Popup was called.
  EXPECT_EQ(GetWindow(popup.Handle(), GW_OWNER), opener.Handle());
  EXPECT_EQ(popup.ClientWidth(), 120);
  EXPECT_EQ(GetActiveWindow(), popup.Handle());

  SetActiveWindow(other.Handle());
  EXPECT_FALSE(popup.Visible());
  EXPECT_EQ(closes, 1);

  // Shown again, it closes again; being hidden by the program is no close.
  popup.Popup();
  EXPECT_TRUE(popup.Visible());
  // Hiding by the program leaves the count at 1; only losing activation counts as a close.
  popup.Hide();
  EXPECT_EQ(closes, 1);
  popup.Popup();
  // A WM_ACTIVATE with WA_INACTIVE sent straight to the popup counts as losing activation, just
  // like SetActiveWindow did above.
  SendMessageW(popup.Handle(), WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(other.Handle()));
  EXPECT_FALSE(popup.Visible());
  EXPECT_EQ(closes, 2);
}

TEST(ControlFontTest, AControlKeepsItsOwnFontThroughAChangeOfDpiAndCanTakeTheFormsAgain) {
  TForm form({.Caption = L"Fonts"});
  TMemo memo(&form, {.Left = 8, .Top = 8, .Width = 200, .Height = 100});
  TEdit edit(&form, {.Left = 8, .Top = 120, .Width = 200, .Height = 23});
  TFont fixed;
  fixed.SetName(L"Courier New");
  fixed.SetSize(10);
  fixed.SetStyle(fsBold);
  memo.SetFont(fixed);
  ASSERT_NE(memo.Font(), nullptr);
  EXPECT_EQ(edit.Font(), nullptr);

  struct TCase {
    int Dpi;
    LONG MemoHeight, EditHeight;
  };
  // Heights are negative pixel heights of the point size at that DPI, rounded: 10 points at 120
  // DPI is 10 * 120 / 72 = 16.67, so -17. The edit's -11 at 96 DPI fits 8 points. The last case
  // returns to 96 to show that repeated changes leave nothing behind.
  const TCase cases[] = {{96, -13, -11}, {144, -20, -16}, {120, -17, -13}, {96, -13, -11}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Dpi);
    form.ChangeDpi(c.Dpi);
    const LOGFONTW memoFont = FontOf(memo), editFont = FontOf(edit);
    EXPECT_STREQ(memoFont.lfFaceName, L"Courier New");
    EXPECT_EQ(memoFont.lfHeight, c.MemoHeight);
    EXPECT_EQ(memoFont.lfWeight, FW_BOLD);
    // Only the pixel height follows the DPI; the point size kept on the font stays 10.
    EXPECT_EQ(memo.Font()->Size(), 10);
    EXPECT_STREQ(editFont.lfFaceName, L"Tahoma");
    EXPECT_EQ(editFont.lfHeight, c.EditHeight);
  }

  // Without a font of its own, the memo draws with the form's font, which is back at 96 DPI after
  // the last case.
  memo.SetParentFont();
  EXPECT_EQ(memo.Font(), nullptr);
  EXPECT_STREQ(FontOf(memo).lfFaceName, L"Tahoma");
  EXPECT_EQ(FontOf(memo).lfHeight, -11);
}

}  // namespace
