// The balloon hint: its texts reach the tool tip, it points where the
// program says, moves while it shows, and a hint hidden within its delay
// never comes up.
#include <windows.h>

#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/BalloonHint.h"
#include "platform/Forms.h"

namespace {

std::wstring ToolText(const TBalloonHint& Hint, const TForm& Owner) {
  wchar_t text[512]{};
  TOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = Owner.Handle();
  tool.uId = 1;
  tool.lpszText = text;
  SendMessageW(Hint.Handle(), TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&tool));
  return text;
}

// Whether the tool tip window shows.
bool Tracking(const TBalloonHint& Hint) { return IsWindowVisible(Hint.Handle()) != 0; }

void Pump(DWORD Ms) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < Ms) {
    Application.ProcessMessages();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

TEST(BalloonHint, ShowsItsTextsAtThePointAndHidesAgain) {
  TForm form({.Caption = L"Hints", .ClientWidth = 300, .ClientHeight = 200, .Left = 50, .Top = 50});
  form.Show();
  TBalloonHint hint(&form);
  EXPECT_NE(GetWindowLongPtrW(hint.Handle(), GWL_STYLE) & TTS_BALLOON, 0);
  EXPECT_EQ(GetWindow(hint.Handle(), GW_OWNER), form.Handle());
  hint.SetDelay(0);
  hint.SetTitle(L"Restore to");
  hint.SetDescription(L"C:\\Target\\Letters\\report.txt\nsecond line");
  EXPECT_FALSE(hint.ShowingHint());

  hint.ShowHint({120, 140});
  EXPECT_TRUE(hint.ShowingHint());
  EXPECT_EQ(hint.HintPoint().x, 120);
  EXPECT_EQ(hint.HintPoint().y, 140);
  EXPECT_EQ(ToolText(hint, form), L"C:\\Target\\Letters\\report.txt\nsecond line");
  EXPECT_TRUE(Tracking(hint));

  // While it shows, a new text and a new point take effect at once.
  hint.SetDescription(L"another text");
  hint.ShowHint({10, 20});
  EXPECT_EQ(ToolText(hint, form), L"another text");
  EXPECT_EQ(hint.HintPoint().x, 10);
  EXPECT_TRUE(hint.ShowingHint());

  hint.HideHint();
  EXPECT_FALSE(hint.ShowingHint());
  EXPECT_FALSE(Tracking(hint));
  hint.HideHint();  // again: nothing
  EXPECT_FALSE(hint.ShowingHint());
}

TEST(BalloonHint, AHintWaitsForItsDelayAndOneHiddenMeanwhileNeverComesUp) {
  TForm form({.Caption = L"Hints", .ClientWidth = 300, .ClientHeight = 200, .Left = 50, .Top = 50});
  form.Show();
  TBalloonHint hint(&form);
  hint.SetDescription(L"later");
  hint.SetDelay(100);
  hint.ShowHint({100, 100});
  EXPECT_TRUE(hint.ShowingHint());
  EXPECT_FALSE(Tracking(hint));
  hint.HideHint();
  Pump(400);
  EXPECT_FALSE(Tracking(hint));
  EXPECT_FALSE(hint.ShowingHint());

  // Left alone, it comes up once the delay has passed.
  hint.ShowHint({100, 100});
  const DWORD start = GetTickCount();
  while (!Tracking(hint) && GetTickCount() - start < 10000) Pump(20);
  EXPECT_TRUE(Tracking(hint));
  hint.HideHint();
}

}  // namespace
