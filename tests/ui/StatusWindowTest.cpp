// The progress controls drawn into memory bitmaps (the fill of a position
// bar by its range, its inset, the moving block), their animation by timer
// and by nudges, and the status window: what ShowStatus does to a hidden
// and to a shown window, Cancel, the shortened lines, the clamped position,
// and its pictures in both styles at two DPIs in English and German.
#include "ui/StatWind.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/FormDriver.h"
#include "platform/Forms.h"
#include "tests/support/DialogShots.h"
#include "ui/Prgrss.h"
#include "ui/WinUtils.h"

namespace {

// A 32-bit top-down bitmap in a memory context, filled with white.
class TBitmap {
public:
  TBitmap(int Width, int Height) : FWidth(Width), FDC(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    // The negative height makes the section top-down, so pixel (X, Y) is element Y * Width + X. At
    // 32 bits per pixel with BI_RGB, each pixel reads as one 0x00RRGGBB value.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), Width, -Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    FBitmap = CreateDIBSection(FDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    FBits = static_cast<const uint32_t*>(bits);
    // The old object is kept so the destructor can select it back before deleting the bitmap,
    // since a bitmap still selected into a context cannot be deleted.
    FOld = SelectObject(FDC, FBitmap);
    // Unpainted pixels start white, so any red found was drawn by the control.
    PatBlt(FDC, 0, 0, Width, Height, WHITENESS);
  }
  ~TBitmap() {
    SelectObject(FDC, FOld);
    DeleteObject(FBitmap);
    DeleteDC(FDC);
  }
  // Copying is deleted because two copies would delete the same handles twice.
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  HDC DC() const { return FDC; }
  bool Red(int X, int Y) const {
    // Flushes pending GDI drawing into the section before its memory is read. X and Y must lie
    // inside the bitmap, as nothing checks them.
    GdiFlush();
    // The COLORREF 0x0000FF used for the bar reads back here as 0xFF0000 in the DIB's RGB order.
    return FBits[Y * FWidth + X] == 0xFF0000;
  }
  // The first and one past the last red column of a row; {0, 0} when none.
  std::pair<int, int> RedSpan(int Y) const {
    int first = -1, last = -1;
    for (int x = 0; x < FWidth; ++x)
      if (Red(x, Y)) {
        if (first < 0) first = x;
        last = x;
      }
    // Only the first and last red columns are kept, so a gap inside the row would still give one
    // span. Red in columns 2 to 49 gives {2, 50}.
    return first < 0 ? std::pair{0, 0} : std::pair{first, last + 1};
  }

private:
  // Also the row stride, since 32-bit rows need no padding.
  int FWidth;
  HDC FDC;
  HBITMAP FBitmap = nullptr;
  HGDIOBJ FOld = nullptr;
  const uint32_t* FBits = nullptr;
};

constexpr TColor kRed = 0x0000FF;  // as COLORREF: red

class TBarForm : public TForm {
public:
  TBarForm() : TForm({.ClientWidth = 200, .ClientHeight = 60}) {}
  TNewProgressBar Bar{this, {.Left = 0, .Top = 0, .Width = 100, .Height = 11}};
};

class ProgressTest : public testing::Test {
protected:
  // An opaque bar on white with a red fill makes every filled pixel exactly red and every other
  // pixel something else.
  void SetUp() override {
    Form.Bar.SetTransparent(false);
    Form.Bar.SetBackColor(0xFFFFFF);
    Form.Bar.SetBarColor(kRed);
  }
  // Paints the bar into a fresh bitmap of its own size and returns the red span of one row.
  std::pair<int, int> FilledColumns(int Row) {
    TBitmap bitmap(Form.Bar.Width(), Form.Bar.Height());
    Form.Bar.PaintTo(bitmap.DC());
    return bitmap.RedSpan(Row);
  }
  TBarForm Form;
};

TEST_F(ProgressTest, APositionBarFillsItsShareOfTheInnerWidth) {
  // 100 x 11, Border 1: an inset of 2, an inner width of 96.
  struct TCase {
    const char* Name;
    int Min, Max, Position;
    std::pair<int, int> Columns;
  };
  // Half of 0 to 100 fills 48 of the 96 inner columns from column 2, giving {2, 50}; 15 in 10 to
  // 20 is also half. 150 would reach column 146, but the bitmap stops at 100.
  const TCase cases[] = {
      {"half", 0, 100, 50, {2, 50}},
      {"nothing", 0, 100, 0, {0, 0}},
      {"full", 0, 100, 100, {2, 98}},
      {"a range from 10", 10, 20, 15, {2, 50}},
      {"below the minimum", 10, 20, 5, {0, 0}},
      {"past the maximum: beyond the inner width, clipped", 0, 100, 150, {2, 100}},
      {"Min = Max: no fill", 10, 10, 10, {0, 0}},
      {"Max below Min: no fill", 50, 10, 30, {0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Form.Bar.SetMin(c.Min);
    Form.Bar.SetMax(c.Max);
    Form.Bar.SetPosition(c.Position);
    EXPECT_EQ(FilledColumns(5), c.Columns);
  }
}

TEST_F(ProgressTest, TheInsetFollowsBorderAndHeight) {
  struct TCase {
    int Height, Border;
    int FirstRow, EndRow;  // the filled rows
  };
  // Inset: Border + the pen's width, at most half the height less one.
  for (const TCase& c : {TCase{11, 1, 2, 9}, TCase{11, 0, 1, 10}, TCase{4, 1, 1, 3}, TCase{6, 3, 2, 4}}) {
    SCOPED_TRACE(testing::Message() << c.Height << " high, border " << c.Border);
    Form.Bar.SetBounds(0, 0, 100, c.Height);
    Form.Bar.SetBorder(c.Border);
    // A full bar makes column 50 red in every filled row.
    Form.Bar.SetPosition(100);
    TBitmap bitmap(100, c.Height);
    Form.Bar.PaintTo(bitmap.DC());
    for (int y = 0; y < c.Height; ++y) EXPECT_EQ(bitmap.Red(50, y), y >= c.FirstRow && y < c.EndRow) << y;
  }
}

TEST_F(ProgressTest, MovingBlocksRunAndStartAgain) {
  // Choosing a moving style starts the animation at once: the status is on and the timer runs.
  Form.Bar.SetStyle(npsContinuous);
  EXPECT_EQ(Form.Bar.ProgressStatus(), psOn);
  EXPECT_TRUE(Form.Bar.TimerEnabled());
  EXPECT_EQ(Form.Bar.Current(), 5) << "a tenth of the block's width";
  // With Current at 5, the red run starts at the inset, column 2, and ends before column 5.
  EXPECT_EQ(FilledColumns(5), (std::pair{2, 5})) << "the block comes in from the left";
  Form.Bar.Stop();
  EXPECT_FALSE(Form.Bar.TimerEnabled());

  Form.Bar.SetStyle(npsReverse);
  EXPECT_EQ(FilledColumns(5), (std::pair{2, 52})) << "forward from the left";
  // Going back to the normal style stops the timer and sets the position to 0.
  Form.Bar.SetStyle(npsNormal);
  EXPECT_EQ(Form.Bar.ProgressStatus(), psOff);
  EXPECT_FALSE(Form.Bar.TimerEnabled());
  EXPECT_EQ(Form.Bar.Position(), 0);
}

TEST_F(ProgressTest, EveryEleventhNudgeMovesThePatternAndTheTimerSteps) {
  Form.Bar.SetProgressStatus(psNudge);
  Form.Bar.SetInterval(10);
  int steps = 0;
  Form.Bar.OnIncrement = [&](TControl*) { ++steps; };
  std::vector<int> moves;
  // Of 33 nudges, only the 11th, 22nd and 33rd move the pattern; each move fires OnIncrement once,
  // and three steps of two pixels end at 6.
  for (int i = 1; i <= 33; ++i) {
    const int before = Form.Bar.Current();
    Form.Bar.Nudge();
    if (Form.Bar.Current() != before) moves.push_back(i);
  }
  EXPECT_EQ(moves, (std::vector<int>{11, 22, 33}));
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(Form.Bar.Current(), 6) << "two pixels a step";

  Form.Bar.Stop();
  Form.Bar.Nudge();
  EXPECT_EQ(steps, 3) << "nudges count only in psNudge";

  Form.Bar.SetInterval(10);
  Form.Bar.Start();
  // Waits at most 2 seconds for three more steps, pumping messages so the timer messages arrive,
  // so a stalled timer fails the test instead of hanging it.
  const ULONGLONG end = GetTickCount64() + 2000;
  while (steps < 6 && GetTickCount64() < end) {
    Application.ProcessMessages();
    Sleep(5);
  }
  EXPECT_GE(steps, 6) << "the timer steps while on";
  // A pause stops the timer but leaves the status on.
  Form.Bar.Pause(true);
  EXPECT_FALSE(Form.Bar.TimerEnabled());
  EXPECT_EQ(Form.Bar.ProgressStatus(), psOn);
  Form.Bar.Stop();
}

// --- The status window ------------------------------------------------------------

class StatusWindowTest : public testing::Test {
protected:
  void TearDown() override { Window.Hide(); }
  // Shared by every case of a test; each case hides it first.
  TStatusWindow Window;
};

TEST_F(StatusWindowTest, ShowStatusShowsAHiddenWindowAndUpdatesAShownOneInPlace) {
  struct TCall {
    std::wstring Titel, Stat;
    bool AllowBreak;
    int Interval;
  };
  struct TSeen {
    std::wstring Caption, Status;
    bool Cancel, Bar;
    TNewProgressBarStyle Style;
    int Interval;
    bool Timer;
  };
  struct TCase {
    const char* Name;
    std::vector<TCall> Calls;
    TSeen Seen;
  };
  // Interval 100 gives a moving bar with its timer at 100, interval 0 gives no bar, and -1 gives a
  // position bar that keeps interval 10. For a window already shown, a second call's interval of
  // 50 leaves the bar at 100, and an empty title keeps the caption.
  const TCase cases[] = {
      {"hidden, a moving bar and Cancel",
       {{L"Checking", L"Sending mail", true, 100}},
       {L"Checking", L"Sending mail", true, true, npsContinuous, 100, true}},
      {"hidden, no bar, no Cancel",
       {{L"Checking", L"Sending mail", false, 0}},
       {L"Checking", L"Sending mail", false, false, npsNormal, 10, false}},
      {"hidden, a position bar",
       {{L"Restore", L"report.docx", true, -1}},
       {L"Restore", L"report.docx", true, true, npsNormal, 10, false}},
      {"shown: another interval leaves the bar, an empty title the caption",
       {{L"Checking", L"one", true, 100}, {L"", L"two", true, 50}},
       {L"Checking", L"two", true, true, npsContinuous, 100, true}},
      {"shown: a new title, Cancel hidden",
       {{L"Checking", L"one", true, 100}, {L"Sending", L"two", false, 0}},
       {L"Sending", L"two", false, true, npsContinuous, 100, true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Window.Hide();
    POINT first{};
    for (const TCall& call : c.Calls) {
      Window.ShowStatus({100, 100}, call.Titel, call.Stat, call.AllowBreak, call.Interval);
      // The position after the first call is recorded; later calls must not move the window. With
      // one call, the check compares the position with itself.
      if (&call == &c.Calls.front()) first = {Window.Left(), Window.Top()};
    }
    EXPECT_TRUE(Window.Visible());
    EXPECT_EQ(Window.Left(), first.x) << "a shown window stays where it is";
    EXPECT_EQ(Window.Top(), first.y);
    EXPECT_EQ(Window.Caption(), c.Seen.Caption);
    EXPECT_EQ(Window.StatusLabel.Caption(), c.Seen.Status);
    EXPECT_EQ(Window.ProgLabel.Caption(), L"");
    EXPECT_EQ(Window.btnCancel.Visible(), c.Seen.Cancel);
    // The client area ends at the top of Cancel when it is hidden, or 5 pixels below its bottom
    // when it is shown.
    const int bottom = Window.btnCancel.Top() + (c.Seen.Cancel ? Window.btnCancel.Height() + 5 : 0);
    EXPECT_EQ(Window.ClientHeight(), bottom);
    EXPECT_EQ(Window.ProgressBar.Visible(), c.Seen.Bar);
    EXPECT_EQ(Window.ProgressBar.Style(), c.Seen.Style);
    EXPECT_EQ(Window.ProgressBar.Interval(), c.Seen.Interval);
    EXPECT_EQ(Window.ProgressBar.TimerEnabled(), c.Seen.Timer);
    // The bar is reset because the window is shared, so each case starts from the normal style
    // with interval 10.
    Window.ProgressBar.SetStyle(npsNormal);
    Window.ProgressBar.SetInterval(10);
  }
}

TEST_F(StatusWindowTest, CancelSetsStoppedAndTheNextShowStatusClearsIt) {
  Window.ShowStatus(DefaultPos, L"Restore", L"Working", true, 100);
  EXPECT_FALSE(Window.Stopped);
  EXPECT_EQ((Window.ClientWidth() - Window.btnCancel.Width()) / 2, Window.btnCancel.Left()) << "centred";
  // The click sets Stopped but leaves the window shown.
  FormDriver::Click(Window.btnCancel);
  EXPECT_TRUE(Window.Stopped);
  EXPECT_TRUE(Window.Visible()) << "the caller decides when to end";
  // The next ShowStatus clears Stopped again, even when its title is empty.
  Window.ShowStatus(DefaultPos, L"", L"Working", true, 100);
  EXPECT_FALSE(Window.Stopped);
  Window.btnCancel.SetFocus();
  FormDriver::PressKey(VK_ESCAPE);
  EXPECT_TRUE(Window.Stopped) << "Esc presses Cancel";
  // After Close hides the window, ShowStatus must be able to show it again.
  Window.Close();
  EXPECT_FALSE(Window.Visible());
  Window.ShowStatus(DefaultPos, L"Again", L"Working", false, 0);
  EXPECT_TRUE(Window.Visible()) << "a closed status window shows again";
}

TEST_F(StatusWindowTest, LinesAreShortenedToTheBarAndThePositionIsClamped) {
  // A position bar with no Cancel button.
  Window.ShowStatus(DefaultPos, L"Restore", L"", false, -1);
  const std::wstring path =
      L"C:\\Users\\Public\\Documents\\Projects\\Corvane\\Backups\\2026\\December\\Week 50\\quarterly-report.docx";
  Window.SetStatus(path);
  Window.SetInfo(L"short.txt");
  const std::wstring shown = Window.StatusLabel.Caption();
  EXPECT_NE(shown, path);
  // The shortened line keeps the drive and the file name, with an ellipsis standing for the
  // folders between them.
  EXPECT_TRUE(shown.starts_with(L"C:\\...\\")) << testing::PrintToString(shown);
  EXPECT_TRUE(shown.ends_with(L"\\quarterly-report.docx"));
  TFont font;
  font.AssignHandle(Window.FontHandle());
  // The text is measured in the window's own font and must fit within the bar's width.
  EXPECT_LE(TextWidthOfFont(shown, font), Window.ProgressBar.Width());
  EXPECT_EQ(Window.ProgLabel.Caption(), L"short.txt");

  // 150 clamps to 100 and -5 to 0; 50 passes through unchanged.
  for (const auto& [value, position] : {std::pair{50, 50}, std::pair{150, 100}, std::pair{-5, 0}}) {
    Window.SetProgress(value);
    EXPECT_EQ(Window.ProgressBar.Position(), position) << value;
  }
}

TEST_F(StatusWindowTest, ScreenshotsInBothStylesAtTwoDpisInEnglishAndGerman) {
  int saved = 0;
  // The callback runs once per look; the 8 expected saves are two styles times two DPIs times two
  // languages.
  test::ForEachLook(L"statwind", [&](const std::wstring& Name, int Dpi, bool German) {
    // A fresh window for each look, with the DPI changed before ShowStatus, so the layout is built
    // at the target DPI.
    TStatusWindow window;
    window.ChangeDpi(Dpi);
    window.ShowStatus(CenterPos, German ? L"E-Mail-Einstellungen pr\u00FCfen" : L"Checking mail settings",
                      German ? L"E-Mail wird gesendet" : L"Sending mail", true, -1);
    window.SetInfo(L"C:\\Users\\Public\\Documents\\report.docx");
    window.SetProgress(40);
    // Only saves that succeed are counted.
    if (test::SettleAndSave(Name)) ++saved;
    window.Hide();
  });
  EXPECT_EQ(saved, 8);
}

}  // namespace
