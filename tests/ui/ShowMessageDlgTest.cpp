// The message box, driven from inside its modal loop: what each message type
// shows and answers, the title before the "|", boxes that close themselves,
// the keys that close a box, its size and place, a box opened while another
// is shown, its pictures from the icon set, German texts, the volume
// routines' questions, and a picture of every type in both styles, at 96 and
// 144 dpi, in English and German.
#include "ui/ShowMessageDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/CvUtils.h"
#include "foundation/LangUtils.h"
#include "platform/Catalog.h"
#include "platform/Forms.h"
#include "platform/Themes.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestSupport.h"
#include "ui/ImageLoader.h"

namespace {

// What a button of the box showed.
struct TButtonSeen {
  // The defaults describe a hidden button. SeeButton returns exactly this value for any invisible
  // button, and when the expected button is hidden the checks compare only Visible.
  bool Visible = false;
  std::wstring Caption;
  int Glyph = -1;
  TModalResult Result = mrNone;
  bool Default = false;
};

// A hidden button reports nothing but Visible == false, so stale captions or results on hidden
// buttons never take part in a comparison.
TButtonSeen SeeButton(const TLmButton& Button) {
  if (!Button.Visible()) return {};
  return {true, Button.Caption(), Button.ImageIndex(), Button.ModalResult(), Button.Default()};
}

// Wide strings are passed through gtest's printer to get a narrow, quoted text that SCOPED_TRACE
// and failure messages can show.
std::string Text(const std::wstring& S) { return testing::PrintToString(S); }

// Runs Action on every message box shown until the fixture ends. A box the
// action leaves open is closed with mrAbort, so a box that fails to close
// ends the call instead of the test run.
void OnEachBox(std::function<void(TShowMsgDialog&)> Action) {
  // Each call replaces the previous hook, so only the latest action is active. The lambda holds
  // its own copy of Action, so the action outlives this call.
  Application.OnModalShown = [Action](TForm& Form) {
    // Other modal forms reach the hook too; they are left alone.
    auto* box = dynamic_cast<TShowMsgDialog*>(&Form);
    if (!box) return;
    Action(*box);
    // A box already closed by the action (a click, a key or its own timer) keeps the result it
    // got, and the routine under test returns it.
    if (box->ModalResult() != mrNone) return;
    // The box left open ends with Abort, even when its own timer is due meanwhile.
    box->Timer.SetEnabled(false);
    // The routine under test then returns mrAbort, which the tests use to mean that the box stayed
    // open.
    test::CloseIfOpen(*box, mrAbort);
  };
}

// Pumps the box's loop until it closes on its own, for at most Limit ms.
void WaitForClose(TShowMsgDialog& Box, DWORD Limit) {
  // The deadline is taken from the 64-bit tick count, so it does not wrap during a run.
  const ULONGLONG end = GetTickCount64() + Limit;
  // The loop stops as soon as the box has a result, or when the limit has passed. A box still open
  // then gets mrAbort from OnEachBox, so the test fails instead of hanging.
  while (Box.ModalResult() == mrNone && GetTickCount64() < end) {
    // Processing messages lets the box's timer messages arrive while the hook still runs inside
    // the modal loop. The short sleep keeps the loop from spinning.
    Application.ProcessMessages();
    Sleep(10);
  }
}

// These are screen coordinates including the frame. If GetWindowRect fails, the rectangle stays
// all zero.
RECT WindowRect(HWND Wnd) {
  RECT rc{};
  GetWindowRect(Wnd, &rc);
  return rc;
}

// The rectangle is built from the control's own position, which is relative to its parent. The
// box's client rectangle from GetClientRect starts at 0,0, so the two can be compared directly.
RECT ClientRectOf(const TControl& Control) {
  return {Control.Left(), Control.Top(), Control.Left() + Control.Width(), Control.Top() + Control.Height()};
}

// Shared edges count as inside, so a rectangle is inside itself.
bool Inside(const RECT& Inner, const RECT& Outer) {
  return Inner.left >= Outer.left && Inner.top >= Outer.top && Inner.right <= Outer.right &&
         Inner.bottom <= Outer.bottom;
}

class MsgDlg : public test::TDialogTest {
protected:
  void TearDown() override {
    // The module variable must be cleared again once every box of the test has closed. This is
    // checked before the base fixture tears down.
    EXPECT_EQ(ShowMsgDialog, nullptr);
    TDialogTest::TearDown();
  }
};

// --- The types ----------------------------------------------------------------

TEST_F(MsgDlg, EachTypeShowsItsButtonsAndIconAndAnswersWithItsResults) {
  const TButtonSeen none{};
  // Single-button types show only this Close button. It is the default and answers mrCancel, so
  // Enter, Esc and a click all give mrCancel.
  const TButtonSeen closeBtn{true, L"&Close", 0, mrCancel, true};
  const auto yes = [](TModalResult R, bool D) { return TButtonSeen{true, L"&Yes", 2, R, D}; };
  const auto no = [](bool D) { return TButtonSeen{true, L"&No", 3, mrNo, D}; };
  const auto cancel = [](bool D) { return TButtonSeen{true, L"Cancel", 1, mrCancel, D}; };
  struct TCase {
    const char* Name;
    TMsgDialogType Type;
    TMsgDlgBtn DefaultButton;
    TButtonSeen Left, Center, Close;
    int Icon;  // -1: the image is hidden
  };
  // The default asked for only matters when it names a shown button. The error box ignores
  // mbCancel, and the retry box asked with mbYes has no default, because it shows no Yes.
  const TCase cases[] = {
      {"information", mdtInformation, mbYes, none, none, closeBtn, 2},
      {"warning", mdtWarning, mbYes, none, none, closeBtn, 0},
      {"error, whatever the default asked", mdtError, mbCancel, none, none, closeBtn, 1},
      {"confirm", mdtConfirm, mbYes, none, yes(mrYes, true), no(false), 3},
      {"confirm, No the default", mdtConfirm, mbNo, none, yes(mrYes, false), no(true), 3},
      {"confirm error: Yes gives mrOk", mdtConfirmError, mbYes, none, yes(mrOk, true), cancel(false), 1},
      {"confirm error, Cancel the default", mdtConfirmError, mbCancel, none, yes(mrOk, false), cancel(true), 1},
      {"retry as RetryDialog asks: no default", mdtConfirmRetry, mbYes, none,
       TButtonSeen{true, L"&Retry", 4, mrRetry, false}, cancel(false), 1},
      {"retry, Retry the default", mdtConfirmRetry, mbRetry, none, TButtonSeen{true, L"&Retry", 4, mrRetry, true},
       cancel(false), 1},
      {"confirm cancel", mdtConfirmCancel, mbYes, none, yes(mrYes, true), cancel(false), 3},
      {"yes, no, cancel, No the default", mdtConfirmYesNo, mbNo, yes(mrYes, false), no(true), cancel(false), 3},
      {"yes, no, cancel, Cancel the default", mdtConfirmYesNo, mbCancel, yes(mrYes, false), no(false), cancel(true), 3},
      {"custom", mdtCustom, mbYes, none, none, none, -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The same box type is shown again for the first look and for each press below.
    const auto show = [&] { return MessageDialogAt(CenterPos, L"The message", 0, c.Type, c.DefaultButton, dmPrimary); };
    TButtonSeen left, center, close;
    // The start values are the opposite of what is expected, so a box that never appeared fails
    // these checks.
    bool iconVisible = true, current = false, textFocused = false;
    // -2 differs from the hidden marker -1 and from any image index, so a missing box cannot pass
    // by chance.
    int icon = -2;
    OnEachBox([&](TShowMsgDialog& Box) {
      left = SeeButton(Box.btLeft);
      center = SeeButton(Box.btCenter);
      close = SeeButton(Box.btClose);
      iconVisible = Box.imgIcon.Visible();
      icon = Box.imgIcon.ImageIndex();
      current = ShowMsgDialog == &Box;
      textFocused = GetFocus() == Box.stInfo.Handle();
    });
    // The first hook only looks and leaves the box open, so OnEachBox closes it with mrAbort.
    EXPECT_EQ(show(), mrAbort);
    EXPECT_TRUE(current) << "the module variable names the box while it is shown";
    EXPECT_TRUE(textFocused) << "the text has the focus, for screen readers";
    for (const auto& [seen, want, which] : {std::tuple{left, c.Left, "left"}, std::tuple{center, c.Center, "centre"},
                                            std::tuple{close, c.Close, "close"}}) {
      SCOPED_TRACE(which);
      EXPECT_EQ(seen.Visible, want.Visible);
      // For a hidden button only its visibility is compared.
      if (!want.Visible) continue;
      EXPECT_EQ(seen.Caption, want.Caption);
      EXPECT_EQ(seen.Glyph, want.Glyph);
      EXPECT_EQ(seen.Result, want.Result);
      EXPECT_EQ(seen.Default, want.Default);
    }
    // An expected icon of -1 means the image must be hidden; then its index is not checked.
    EXPECT_EQ(iconVisible, c.Icon >= 0);
    if (c.Icon >= 0) {
      EXPECT_EQ(icon, c.Icon);
    }

    // Each visible button answers with its result; Enter presses the default
    // one (or nothing), Esc the Cancel button.
    struct TPress {
      const char* Name;
      std::function<void(TShowMsgDialog&)> Action;
      TModalResult Expected;
    };
    // Enter answers with the result of the visible default button. With none, as for retry asked
    // with mbYes, Enter leaves the box open and the expectation stays mrAbort.
    TModalResult enter = mrAbort;
    for (const TButtonSeen* b : {&c.Left, &c.Center, &c.Close})
      if (b->Visible && b->Default) enter = b->Result;
    // A custom box has no buttons, yet Enter and Esc both close it with mrCancel. Esc otherwise
    // gives whatever the Close-position button answers.
    std::vector<TPress> presses = {
        {"Enter", [](TShowMsgDialog&) { FormDriver::PressKey(VK_RETURN); }, c.Type == mdtCustom ? mrCancel : enter},
        {"Esc", [](TShowMsgDialog&) { FormDriver::PressKey(VK_ESCAPE); },
         c.Type == mdtCustom ? mrCancel : c.Close.Result},
    };
    // Member pointers pick each button on the box being shown. A click case is added only for the
    // buttons this type shows.
    for (const auto& [button, want] :
         {std::pair{&TShowMsgDialog::btLeft, c.Left}, std::pair{&TShowMsgDialog::btCenter, c.Center},
          std::pair{&TShowMsgDialog::btClose, c.Close}})
      if (want.Visible)
        presses.push_back({"a click", [button](TShowMsgDialog& B) { FormDriver::Click(B.*button); }, want.Result});
    // Each press installs its own hook and opens a fresh box of the same type.
    for (const TPress& p : presses) {
      OnEachBox(p.Action);
      EXPECT_EQ(show(), p.Expected) << p.Name;
    }
  }
}

TEST_F(MsgDlg, TheRoutinesShowTheirTypeAndTurnTheAnswerIntoTheirResult) {
  struct TCase {
    const char* Name;
    std::function<int()> Call;
    TMsgDialogType Type;
    std::function<void(TShowMsgDialog&)> Answer;
    int Expected;
  };
  // Turns a member pointer into an action that clicks that button on whichever box is shown.
  const auto click = [](TLmButton TShowMsgDialog::*Button) {
    return [Button](TShowMsgDialog& B) { FormDriver::Click(B.*Button); };
  };
  const auto key = [](WORD Key) { return [Key](TShowMsgDialog&) { FormDriver::PressKey(Key); }; };
  // SC_CLOSE acts like the close box of the title bar; ConfirmDialog turns it into false.
  const auto closeBox = [](TShowMsgDialog& B) { SendMessageW(B.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); };
  const POINT at{100, 100};
  // Single-button routines pass on mrCancel. ConfirmDialog and RetryDialog answer a bool, widened
  // to 1 or 0. ConfirmYesNoCancelAt returns the modal result, so Enter gives the default (mbNo
  // gives mrNo), and F11 gives mrCancel.
  const std::vector<TCase> cases = {
      {"MessageDialog", [] { return MessageDialog(L"Text", mdtWarning); }, mdtWarning, key(VK_RETURN), mrCancel},
      {"ErrorDialog", [] { return ErrorDialog(L"Text"); }, mdtError, key(VK_ESCAPE), mrCancel},
      {"ErrorDialogAt", [at] { return ErrorDialogAt(at, L"Text"); }, mdtError, key(VK_RETURN), mrCancel},
      {"InfoDialog", [] { return InfoDialog(L"Text"); }, mdtInformation, key(VK_RETURN), mrCancel},
      {"InfoDialogAt", [at] { return InfoDialogAt(at, L"Text"); }, mdtInformation, key(VK_RETURN), mrCancel},
      {"ConfirmDialog, Yes", [] { return int{ConfirmDialog(L"Text")}; }, mdtConfirm, click(&TShowMsgDialog::btCenter),
       1},
      {"ConfirmDialog, Enter", [] { return int{ConfirmDialog(L"Text")}; }, mdtConfirm, key(VK_RETURN), 1},
      {"ConfirmDialog, No", [] { return int{ConfirmDialog(L"Text")}; }, mdtConfirm, click(&TShowMsgDialog::btClose), 0},
      {"ConfirmDialog, Esc", [] { return int{ConfirmDialog(L"Text")}; }, mdtConfirm, key(VK_ESCAPE), 0},
      {"ConfirmDialog, F11", [] { return int{ConfirmDialog(L"Text")}; }, mdtConfirm, key(VK_F11), 0},
      {"ConfirmDialog, the close box", [] { return int{ConfirmDialog(L"Text")}; }, mdtConfirm, closeBox, 0},
      {"ConfirmDialogAt, No the default", [at] { return int{ConfirmDialogAt(at, L"Text", mbNo)}; }, mdtConfirm,
       key(VK_RETURN), 0},
      {"RetryDialog, Retry", [] { return int{RetryDialog(L"Text")}; }, mdtConfirmRetry,
       click(&TShowMsgDialog::btCenter), 1},
      {"RetryDialog, Cancel", [] { return int{RetryDialog(L"Text")}; }, mdtConfirmRetry,
       click(&TShowMsgDialog::btClose), 0},
      {"ConfirmYesNoCancelAt, Yes", [at] { return ConfirmYesNoCancelAt(at, L"Text", mbNo); }, mdtConfirmYesNo,
       click(&TShowMsgDialog::btLeft), mrYes},
      {"ConfirmYesNoCancelAt, Enter", [at] { return ConfirmYesNoCancelAt(at, L"Text", mbNo); }, mdtConfirmYesNo,
       key(VK_RETURN), mrNo},
      {"ConfirmYesNoCancelAt, F11", [at] { return ConfirmYesNoCancelAt(at, L"Text", mbYes); }, mdtConfirmYesNo,
       key(VK_F11), mrCancel},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // mdtCustom is not among the expected types, so a box that never appeared is caught.
    TMsgDialogType shown = mdtCustom;
    OnEachBox([&](TShowMsgDialog& Box) {
      shown = Box.DlgType();
      c.Answer(Box);
    });
    EXPECT_EQ(c.Call(), c.Expected);
    EXPECT_EQ(shown, c.Type);
  }
}

// --- Title and text -------------------------------------------------------------

TEST_F(MsgDlg, TheTitleIsThePartBeforeTheFirstBarElseTheTypesTitle) {
  struct TCase {
    std::wstring Hint;
    TMsgDialogType Type;
    std::wstring Title, Text;
  };
  // Only the first bar splits the hint. An empty part before it falls back to the type's title,
  // which is empty for custom boxes. A trailing bar leaves an empty text, which is still shown
  // because the hint as a whole is not empty.
  const TCase cases[] = {
      {L"Backup|The job is done.", mdtInformation, L"Backup", L"The job is done."},
      {L"Backup|Two|bars", mdtError, L"Backup", L"Two|bars"},
      {L"No bar at all", mdtError, L"Error", L"No bar at all"},
      {L"No bar at all", mdtWarning, L"Warning", L"No bar at all"},
      {L"No bar at all", mdtInformation, L"Information", L"No bar at all"},
      {L"No bar at all", mdtConfirm, L"Confirm", L"No bar at all"},
      {L"No bar at all", mdtConfirmRetry, L"Error", L"No bar at all"},
      {L"No bar at all", mdtConfirmYesNo, L"Confirm", L"No bar at all"},
      {L"|An empty title", mdtConfirmCancel, L"Confirm", L"An empty title"},
      {L"A hint without title", mdtCustom, L"", L"A hint without title"},
      {L"Hint|With a title", mdtCustom, L"Hint", L"With a title"},
      {L"Only a title|", mdtWarning, L"Only a title", L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Text(c.Hint));
    // The "?" start values make a box that never appeared fail both checks.
    std::wstring title = L"?", text = L"?";
    OnEachBox([&](TShowMsgDialog& Box) {
      title = Box.Caption();
      text = Box.stInfo.Caption();
    });
    MessageDialogAt(CenterPos, c.Hint, 0, c.Type, mbYes, dmPrimary);
    EXPECT_EQ(title, c.Title);
    EXPECT_EQ(text, c.Text);
  }

  // An ampersand in a message is shown as one.
  OnEachBox([](TShowMsgDialog& Box) {
    EXPECT_TRUE(GetWindowLongPtrW(Box.stInfo.Handle(), GWL_STYLE) & SS_NOPREFIX);
    EXPECT_EQ(Box.stInfo.Caption(), L"Copy & paste");
  });
  ErrorDialog(L"Copy & paste");

  // An empty message shows nothing.
  int shown = 0;
  // Counts every box that reaches the modal loop; with empty messages none should.
  OnEachBox([&](TShowMsgDialog&) { ++shown; });
  // An empty message returns at once: mrNone from MessageDialog, and false from ConfirmDialog.
  EXPECT_EQ(MessageDialog(L"", mdtError), mrNone);
  EXPECT_FALSE(ConfirmDialog(L""));
  // Even a direct Execute with a delay of 5 neither shows the box nor starts its timer when the
  // text is empty.
  TShowMsgDialog box;
  EXPECT_EQ(box.Execute(CenterPos, L"", 5, mdtCustom, mbYes, dmPrimary), mrNone);
  EXPECT_FALSE(box.Visible());
  EXPECT_FALSE(box.Timer.Enabled());
  EXPECT_EQ(shown, 0);
}

// The maintenance tools' boxes: the text whole, and "Information" over any
// box that closes by itself.
TEST_F(MsgDlg, WithTheMaintenanceOptionsTheTextIsWholeAndASelfClosingBoxIsInformation) {
  struct TCase {
    std::wstring Hint;
    int Delay;
    TMsgDialogType Type;
    std::wstring Title;
  };
  // With these options, any delay above 0 gives the title "Information" whatever the type, and so
  // does a custom box without a delay. Error and Confirm keep their own titles without a delay.
  const TCase cases[] = {
      {L"Backup|The job is done.", 0, mdtInformation, L"Information"},
      {L"Corvane|was terminated", 5, mdtInformation, L"Information"},
      {L"Failed|badly", 2, mdtError, L"Information"},
      {L"Failed|badly", 0, mdtError, L"Error"},
      {L"A|custom box", 0, mdtCustom, L"Information"},
      {L"Go on?|", 0, mdtConfirm, L"Confirm"},
  };
  // SetMessageDialogOptions returns the options it replaced; they are set back after the loop.
  // Unnamed fields take their defaults.
  const TMessageDialogOptions before =
      SetMessageDialogOptions({.TitleBeforeBar = false, .SelfClosingIsInformation = true});
  for (const TCase& c : cases) {
    SCOPED_TRACE(Text(c.Hint));
    std::wstring title = L"?", text = L"?";
    OnEachBox([&](TShowMsgDialog& Box) {
      title = Box.Caption();
      text = Box.stInfo.Caption();
    });
    MessageDialogAt(CenterPos, c.Hint, c.Delay, c.Type, mbYes, dmPrimary);
    EXPECT_EQ(title, c.Title);
    // With TitleBeforeBar off, the bar stays in the text and nothing is split off.
    EXPECT_EQ(text, c.Hint);
  }
  SetMessageDialogOptions(before);
}

// --- Closing by itself and by key ----------------------------------------------------

TEST_F(MsgDlg, ASelfClosingBoxWaitsForItsDelayOrForTheTimeItsTextTakesToRead) {
  const std::wstring fifty(50, L'x');
  struct TCase {
    const char* Name;
    std::function<TModalResult()> Show;
    bool RunTimer;
    UINT Interval;
  };
  // Custom reading time: 2000 + 50 × 120 = 8000 ms. The title is excluded, so "Title|" plus fifty
  // characters also gives 8000. An explicit delay counts in seconds: 3 gives 3000, 5 gives 5000
  // and 1 gives 1000, and it replaces the reading time. A delay of 0 or below starts no timer.
  const std::vector<TCase> cases = {
      {"custom, 50 characters: 2000 + 50 x 120 ms", [&] { return MessageDialog(fifty, mdtCustom); }, true, 8000},
      {"custom with a title: only the text counts", [&] { return MessageDialog(L"Title|" + fifty, mdtCustom); }, true,
       8000},
      {"custom with a delay", [&] { return MessageDialogAt(CenterPos, fifty, 3, mdtCustom, mbYes, dmPrimary); }, true,
       3000},
      {"error with delay 5", [] { return ErrorDialog(L"Text", 5); }, true, 5000},
      {"information with delay 1", [] { return InfoDialog(L"Text", 1); }, true, 1000},
      {"error without delay", [] { return ErrorDialog(L"Text"); }, false, 0},
      {"a negative delay is none", [] { return ErrorDialog(L"Text", -1); }, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The start values are the opposite of the expectation, so a box that never appeared fails.
    bool runTimer = !c.RunTimer, enabled = !c.RunTimer;
    UINT interval = 0;
    OnEachBox([&](TShowMsgDialog& Box) {
      runTimer = Box.RunTimer();
      enabled = Box.Timer.Enabled();
      interval = Box.Timer.Interval();
    });
    // OnEachBox stops the timer and aborts, so even a self-closing box returns mrAbort here.
    EXPECT_EQ(c.Show(), mrAbort);
    EXPECT_EQ(runTimer, c.RunTimer);
    EXPECT_EQ(enabled, c.RunTimer) << "the timer runs while the box is shown";
    if (c.RunTimer) {
      EXPECT_EQ(interval, c.Interval);
    }
  }

  // A box with delay 1 closes by itself, with mrCancel, and its timer stops.
  OnEachBox([](TShowMsgDialog& Box) { WaitForClose(Box, 30000); });
  EXPECT_EQ(InfoDialog(L"Closes by itself", 1), mrCancel);
  // A box object run through Execute directly must have its timer off again once its self-closed
  // run is over.
  TShowMsgDialog box;
  OnEachBox([](TShowMsgDialog& Box) { WaitForClose(Box, 30000); });
  EXPECT_EQ(box.Execute(CenterPos, L"Once more", 1, mdtWarning, mbYes, dmPrimary), mrCancel);
  EXPECT_FALSE(box.Timer.Enabled());
}

TEST_F(MsgDlg, AnyKeyClosesASelfClosingBoxAndF11AnyBox) {
  struct TCase {
    const char* Name;
    std::function<TModalResult()> Show;
    WORD Key;
    TShiftState Shift;
    TModalResult Expected;  // mrAbort: the box stayed open
  };
  // On a self-closing box any key closes it with mrCancel, even Enter or Alt+Y, which would
  // otherwise press a button. Without a delay a plain letter is ignored, so the box stays open and
  // ends as mrAbort. F11 closes any type with mrCancel.
  const std::vector<TCase> cases = {
      {"a letter closes a self-closing error", [] { return ErrorDialog(L"Text", 5); }, 'A', 0, mrCancel},
      {"Shift closes a custom box", [] { return MessageDialog(L"A hint", mdtCustom); }, VK_SHIFT, 0, mrCancel},
      {"Enter closes a self-closing confirmation with mrCancel",
       [] { return MessageDialogAt(CenterPos, L"Text", 5, mdtConfirm, mbYes, dmPrimary); }, VK_RETURN, 0, mrCancel},
      {"Alt+Y closes a self-closing confirmation with mrCancel",
       [] { return MessageDialogAt(CenterPos, L"Text", 5, mdtConfirm, mbYes, dmPrimary); }, 'Y', ssAlt, mrCancel},
      {"a letter leaves an error without delay open", [] { return ErrorDialog(L"Text"); }, 'A', 0, mrAbort},
      {"F11 closes an error", [] { return ErrorDialog(L"Text"); }, VK_F11, 0, mrCancel},
      {"F11 closes a confirmation", [] { return MessageDialog(L"Text", mdtConfirm); }, VK_F11, 0, mrCancel},
      {"F11 closes a retry question", [] { return MessageDialog(L"Text", mdtConfirmRetry); }, VK_F11, 0, mrCancel},
      {"Alt+Y presses Yes of a confirmation without delay", [] { return MessageDialog(L"Text", mdtConfirm); }, 'Y',
       ssAlt, mrYes},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The key is pressed from inside the modal loop, while the text has the focus.
    OnEachBox([&](TShowMsgDialog&) { FormDriver::PressKey(c.Key, c.Shift); });
    EXPECT_EQ(c.Show(), c.Expected);
  }
}

// --- Size and place ------------------------------------------------------------------

TEST_F(MsgDlg, TheBoxFitsItsTextAndKeepsRoomForItsButtons) {
  struct TSeen {
    RECT Client, Info, Icon, Window;
    std::vector<RECT> Buttons;
    SIZE Text;
  };
  // Shows one box, records its geometry from inside the modal loop and lets OnEachBox abort it.
  const auto look = [](TMsgDialogType Type, const std::wstring& Hint, POINT At = CenterPos) {
    TSeen seen{};
    OnEachBox([&](TShowMsgDialog& Box) {
      // The client rectangle starts at 0,0; the control rectangles are compared with it.
      GetClientRect(Box.Handle(), &seen.Client);
      seen.Info = ClientRectOf(Box.stInfo);
      seen.Icon = ClientRectOf(Box.imgIcon);
      seen.Window = WindowRect(Box.Handle());
      for (const TLmButton* b : {&Box.btLeft, &Box.btCenter, &Box.btClose})
        if (b->Visible()) seen.Buttons.push_back(ClientRectOf(*b));
      // The text as the static control draws it.
      const HDC dc = GetDC(Box.stInfo.Handle());
      // The control's own font is selected, so the measured size matches what the static draws.
      const HGDIOBJ old =
          SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(Box.stInfo.Handle(), WM_GETFONT, 0, 0)));
      RECT rc{0, 0, 0, 0};
      const std::wstring text = Box.stInfo.Caption();
      // With DT_CALCRECT and a zero-width rectangle, DrawTextW only measures. Lines break only at
      // the text's own line breaks, so the result is the widest line by the total height.
      // DT_NOPREFIX matches the control's SS_NOPREFIX.
      DrawTextW(dc, text.c_str(), -1, &rc, DT_CALCRECT | DT_NOPREFIX);
      // The previous font is selected back before the DC is released.
      SelectObject(dc, old);
      ReleaseDC(Box.stInfo.Handle(), dc);
      // The rectangle starts at 0,0, so right and bottom are the width and height.
      seen.Text = {rc.right, rc.bottom};
    });
    MessageDialogAt(At, Hint, 0, Type, mbYes, dmPrimary);
    return seen;
  };
  // One long first line and several short ones, to test both width and height.
  const std::wstring multi =
      L"The backup of the folder \"D:\\Documents\\Projects\\Corvane\" could not be finished.\r\n"
      L"The destination drive reported an error.\r\nCheck the drive\r\nand start the backup again.";
  struct TCase {
    const char* Name;
    TMsgDialogType Type;
    std::wstring Hint;
  };
  const TCase cases[] = {
      {"short information", mdtInformation, L"Done."},
      {"short confirmation", mdtConfirm, L"Go?"},
      {"short three-button question", mdtConfirmYesNo, L"Save?"},
      {"short custom hint", mdtCustom, L"Hint"},
      {"multi-line error", mdtError, multi},
      {"multi-line three-button question", mdtConfirmYesNo, multi},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TSeen s = look(c.Type, c.Hint);
    // The measurement has no wrapping, so this checks that the box widened for the longest line
    // instead of wrapping it.
    EXPECT_GE(s.Info.right - s.Info.left, s.Text.cx) << "the text's widest line fits";
    EXPECT_GE(s.Info.bottom - s.Info.top, s.Text.cy) << "all lines fit";
    EXPECT_TRUE(Inside(s.Info, s.Client));
    // A custom box hides its icon, so the icon checks apply only to other types.
    if (c.Type != mdtCustom) {
      EXPECT_GE(s.Info.bottom, s.Icon.bottom) << "the text is at least as high as the icon";
      EXPECT_LE(s.Icon.right, s.Info.left);
    }
    // Custom boxes show no buttons and all other types show at least one. ASSERT ends this case
    // early if that fails, before the per-button checks.
    ASSERT_EQ(s.Buttons.empty(), c.Type == mdtCustom);
    for (size_t i = 0; i < s.Buttons.size(); ++i) {
      EXPECT_TRUE(Inside(s.Buttons[i], s.Client)) << "button " << i;
      EXPECT_GE(s.Buttons[i].top, s.Info.bottom) << "button " << i << " lies below the text";
      EXPECT_GE(s.Buttons[i].left, s.Client.left) << "button " << i;
      if (i > 0) {
        // Buttons are collected in the order left, centre, close, so each must begin at or after
        // the previous one's right edge.
        EXPECT_LE(s.Buttons[i - 1].right, s.Buttons[i].left) << "buttons " << i - 1 << " and " << i;
      }
    }
  }
  // More text makes a wider and higher box.
  const TSeen small = look(mdtError, L"Done."), large = look(mdtError, multi);
  EXPECT_GT(large.Client.right, small.Client.right);
  EXPECT_GT(large.Client.bottom, small.Client.bottom);
}

TEST_F(MsgDlg, TheBoxOpensAtItsPointAndStaysInsideTheWorkArea) {
  // Every placement below must stay within the primary monitor's work area.
  const RECT wa = Screen.PrimaryMonitor().WorkareaRect();
  // A main form off the screen's centre, with room around it for a wider box.
  TForm mainForm({.Caption = L"Main",
                  .ClientWidth = 300,
                  .ClientHeight = 200,
                  .Left = (wa.left + wa.right) / 2 - 150 + 60,
                  .Top = (wa.top + wa.bottom) / 2 - 100 + 40});
  // The main form sits 60 px right and 40 px below the work area's centre, so centring on it can
  // be told apart from centring on the screen.
  mainForm.Show();
  // With a main form set, DefaultPos centres the box on that form.
  Application.SetMainForm(&mainForm);
  struct TCase {
    const char* Name;
    POINT At;
    std::function<void(const RECT& Box)> Check;
  };
  const auto centreOf = [](const RECT& R) { return POINT{(R.left + R.right) / 2, (R.top + R.bottom) / 2}; };
  // A tolerance of 1 px allows for halving odd widths and heights.
  const auto closeTo = [&](POINT A, POINT B) { return std::abs(A.x - B.x) <= 1 && std::abs(A.y - B.y) <= 1; };
  // A point with room keeps the box's top-left corner there. Near an edge the box is moved back by
  // more than 400 px or 80 px, so it fits inside the work area.
  const std::vector<TCase> cases = {
      {"a point inside: the box begins there",
       {wa.left + 100, wa.top + 120},
       [&](const RECT& Box) {
         EXPECT_EQ(Box.left, wa.left + 100);
         EXPECT_EQ(Box.top, wa.top + 120);
       }},
      // The box is placed at its design size and then fits its text; it
      // stays inside the work area either way.
      {"near the right edge",
       {wa.right - 10, wa.top + 100},
       [&](const RECT& Box) {
         EXPECT_LT(Box.left, wa.right - 10 - 400);
         EXPECT_EQ(Box.top, wa.top + 100);
       }},
      {"near the bottom edge",
       {wa.left + 100, wa.bottom - 10},
       [&](const RECT& Box) {
         EXPECT_EQ(Box.left, wa.left + 100);
         EXPECT_LT(Box.top, wa.bottom - 10 - 80);
       }},
      {"near the bottom-right corner",
       {wa.right - 5, wa.bottom - 5},
       [&](const RECT& Box) {
         EXPECT_LT(Box.left, wa.right - 5 - 400);
         EXPECT_LT(Box.top, wa.bottom - 5 - 80);
       }},
      {"centred on the screen at its shown size", CenterPos,
       [&](const RECT& Box) { EXPECT_TRUE(closeTo(centreOf(Box), centreOf(wa))); }},
      {"centred on the main form at its shown size", DefaultPos,
       [&](const RECT& Box) { EXPECT_TRUE(closeTo(centreOf(Box), centreOf(WindowRect(mainForm.Handle())))); }},
  };
  // The first line is long enough that the box grows past its design width, so it is placed at one
  // size and then shown at another.
  const std::wstring text =
      L"A message of some length, so the box is wider than its design width of 543 pixels "
      L"at 96 dpi.\r\nAnd a second line.";
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    RECT box{};
    OnEachBox([&](TShowMsgDialog& Box) { box = WindowRect(Box.Handle()); });
    MessageDialogAt(c.At, text, 0, mdtConfirmYesNo, mbYes, dmPrimary);
    c.Check(box);
    // Whatever the point, the final window must lie inside the work area.
    EXPECT_TRUE(Inside(box, wa));
  }
  // The main form is cleared again, so later tests do not centre on it.
  Application.SetMainForm(nullptr);
  mainForm.Hide();
}

// --- Lifetime, pictures, DPI ---------------------------------------------------------------

// A box opened while another is shown (by a timer of the program, say) is a
// box of its own; the first one goes on and answers as before.
TEST_F(MsgDlg, ABoxOpenedWhileAnotherIsShownIsABoxOfItsOwn) {
  TShowMsgDialog* outer = nullptr;
  TModalResult inner = mrNone;
  bool innerWasOther = false, outerAgain = false;
  // The hook is set directly, without OnEachBox, so the outer and inner boxes can be handled
  // differently and no abort fallback interferes.
  Application.OnModalShown = [&](TForm& Form) {
    auto& box = dynamic_cast<TShowMsgDialog&>(Form);
    // The first call sees the outer box. InfoDialog runs a nested modal loop, which re-enters this
    // hook with the inner box before it returns.
    if (!outer) {
      outer = &box;
      inner = InfoDialog(L"Inner message");
      // After the inner box has closed, the module variable must name the outer box again.
      outerAgain = ShowMsgDialog == outer;
      // Clicking the outer box's Yes makes ConfirmDialog return true.
      FormDriver::Click(box.btCenter);
    } else {
      innerWasOther = &box != outer && ShowMsgDialog == &box;
      // The inner box is an information box; its Close button answers mrCancel.
      FormDriver::Click(box.btClose);
    }
  };
  EXPECT_TRUE(ConfirmDialog(L"Outer question"));
  EXPECT_EQ(inner, mrCancel);
  EXPECT_TRUE(innerWasOther);
  EXPECT_TRUE(outerAgain);
}

TEST_F(MsgDlg, ThePicturesComeFromTheIconSetAndFollowTheDpi) {
  // Builds a fresh box and collects the pixels of every picture in both lists, checking on the way
  // that each list uses the box's DPI.
  const auto pictures = [] {
    TShowMsgDialog box;
    std::vector<std::vector<uint32_t>> all;
    for (TSVGIconImageList* list : {&box.imlGlyphs, &box.imlIcons}) {
      EXPECT_EQ(list->PixelsPerInch(), box.PixelsPerInch());
      for (int i = 0; i < list->Count(); ++i) all.push_back(list->Pixels(i));
    }
    return all;
  };
  TShowMsgDialog box;
  std::vector<std::wstring> names;
  // Glyph names come first, then icon names, each in list order.
  for (TSVGIconImageList* list : {&box.imlGlyphs, &box.imlIcons})
    for (int i = 0; i < list->Count(); ++i) names.push_back(list->SVGIconItems()[i].IconName);
  EXPECT_EQ(names, (std::vector<std::wstring>{L"close", L"cancel", L"ok", L"error", L"arrow-rev-green", L"warning",
                                              L"error", L"info-blue", L"query-green"}));
  // At 96 dpi the glyphs are 24 px and the icons 32 px.
  EXPECT_EQ(box.imlGlyphs.Size(), 24);
  EXPECT_EQ(box.imlIcons.Size(), 32);

  const auto designed = pictures();
  // The folder of the icon sets comes from the environment variable, with a trailing backslash
  // added.
  const std::wstring sets = test::Env(L"CORVANE_ICON_SETS") + L"\\";
  // Style "plain" must replace every picture. Style "none" must bring back the designed ones for
  // later boxes.
  LoadIconSets(sets, {L"dialogs"}, {L"/design:plain"});
  const auto plain = pictures();
  LoadIconSets(sets, {L"dialogs"}, {L"/design:none"});
  ASSERT_EQ(designed.size(), plain.size());
  for (size_t i = 0; i < designed.size(); ++i) EXPECT_NE(designed[i], plain[i]) << "picture " << i << " replaced";
  EXPECT_EQ(pictures(), designed) << "the style none keeps the designed pictures";

  // A change of DPI rescales both lists and the box.
  box.ChangeDpi(144);
  EXPECT_EQ(box.imlGlyphs.Width(), 36);
  EXPECT_EQ(box.imlIcons.Width(), 48);
  EXPECT_EQ(box.btClose.Height(), 54);
  // Back at 96 dpi the glyphs return to 24 px.
  box.ChangeDpi(96);
  EXPECT_EQ(box.imlGlyphs.Width(), 24);
}

// --- Languages and the volume questions --------------------------------------------------

TEST_F(MsgDlg, WithTheLangSwitchTheBoxSpeaksGerman) {
  test::UseGerman();
  struct TCase {
    TMsgDialogType Type;
    std::wstring Title;
    std::vector<std::wstring> Buttons;
  };
  // Each German title and caption is expected as written. "Information" is the same in both
  // languages.
  const TCase cases[] = {
      {mdtError, L"Fehler", {L"&Schlie\u00DFen"}},
      {mdtWarning, L"Warnung", {L"&Schlie\u00DFen"}},
      {mdtInformation, L"Information", {L"&Schlie\u00DFen"}},
      {mdtConfirm, L"Best\u00E4tigen", {L"&Ja", L"&Nein"}},
      {mdtConfirmError, L"Fehler", {L"&Ja", L"Abbrechen"}},
      {mdtConfirmRetry, L"Fehler", {L"&Wiederholen", L"Abbrechen"}},
      {mdtConfirmYesNo, L"Best\u00E4tigen", {L"&Ja", L"&Nein", L"Abbrechen"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Type);
    std::wstring title;
    std::vector<std::wstring> buttons;
    OnEachBox([&](TShowMsgDialog& Box) {
      title = Box.Caption();
      // The zero start rectangle means the first button only has to begin at or right of 0.
      RECT previous{};
      for (const TLmButton* b : {&Box.btLeft, &Box.btCenter, &Box.btClose}) {
        if (!b->Visible()) continue;
        buttons.push_back(b->Caption());
        // The longer German captions fit beside their picture, and the
        // buttons neither overlap nor leave the box.
        TFont font;
        // The box's font is used to measure, as the button draws its caption with it.
        font.AssignHandle(Box.FontHandle());
        std::wstring shown = b->Caption();
        // The "&" only marks the accelerator and is not drawn, so it is left out of the measured
        // text.
        shown.erase(std::remove(shown.begin(), shown.end(), L'&'), shown.end());
        const RECT r = ClientRectOf(*b);
        // Room for the glyph, the gap to the text, the text itself and a margin of 8 px.
        EXPECT_GE(r.right - r.left, Box.imlGlyphs.Width() + b->Spacing() + TextWidthOfFont(shown, font) + 8)
            << Text(shown);
        EXPECT_GE(r.left, previous.right) << Text(shown);
        EXPECT_GE(r.left, 0) << Text(shown);
        previous = r;
      }
    });
    MessageDialogAt(CenterPos, L"Text", 0, c.Type, mbYes, dmPrimary);
    EXPECT_EQ(title, c.Title);
    EXPECT_EQ(buttons, c.Buttons);
  }
  // The wrapper a program calls most.
  std::wstring title, close;
  // The title and the Close caption of the common error wrapper are checked as well.
  OnEachBox([&](TShowMsgDialog& Box) {
    title = Box.Caption();
    close = Box.btClose.Caption();
  });
  ErrorDialog(L"Datei nicht gefunden");
  EXPECT_EQ(title, L"Fehler");
  EXPECT_EQ(close, L"&Schlie\u00DFen");
}

// The box's own texts come from the domain its options name (CorvaneHalt's
// is "dialogs"); a domain without a catalogue keeps the English words.
TEST_F(MsgDlg, TheBoxTranslatesItsOwnTextsInTheDomainOfItsOptions) {
  test::UseGerman();
  // Both listed domains give German. A domain without a catalogue falls back to the English words.
  const struct {
    const wchar_t* Domain;
    std::wstring Title, Yes, No;
  } cases[] = {
      {L"dialogs-svg", L"Best\u00E4tigen", L"&Ja", L"&Nein"},
      {L"dialogs", L"Best\u00E4tigen", L"&Ja", L"&Nein"},
      {L"no-catalogue", L"Confirm", L"&Yes", L"&No"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Text(c.Domain));
    // Only Domain is set; the other options take their defaults. The previous options come back
    // right after the box, before the checks.
    const TMessageDialogOptions before = SetMessageDialogOptions({.Domain = c.Domain});
    std::wstring title, yes, no;
    OnEachBox([&](TShowMsgDialog& Box) {
      title = Box.Caption();
      yes = Box.btCenter.Caption();
      no = Box.btClose.Caption();
    });
    ConfirmDialog(L"Text");
    SetMessageDialogOptions(before);
    EXPECT_EQ(title, c.Title);
    EXPECT_EQ(yes, c.Yes);
    EXPECT_EQ(no, c.No);
  }
}

TEST_F(MsgDlg, TheEngineHelpersAskAndReportThroughTheBox) {
  // Copies the three hooks on construction and writes them back in its destructor, so the hooks
  // set below do not reach later tests, even when an ASSERT ends this test early.
  struct TSavedHooks {
    TVolumeRetryPrompt Prompt = VolumeRetryPrompt;
    TVolumeErrorMessage Message = VolumeErrorMessage;
    TVolumeErrorMessage Help = HelpErrorMessage;
    ~TSavedHooks() {
      VolumeRetryPrompt = Prompt;
      VolumeErrorMessage = Message;
      HelpErrorMessage = Help;
    }
  } saved;
  // After this call the volume routines' questions and messages are expected to appear as boxes,
  // which the hooks below inspect.
  ConnectCvUtilsMessages();

  // A medium that is not there: asked twice (Retry, then Cancel).
  std::vector<std::wstring> asked;
  // The first question is answered with Retry (the centre button), the second with Cancel (the
  // Close-position button).
  OnEachBox([&](TShowMsgDialog& Box) {
    asked.push_back(Box.MessageText());
    EXPECT_EQ(Box.DlgType(), mdtConfirmRetry);
    FormDriver::Click(asked.size() == 1 ? Box.btCenter : Box.btClose);
  });
  // The path names a volume by name between colons; no such volume exists.
  std::wstring path = L":NoSuchMedium:\\Backup", volume;
  // With Retry then Cancel, the expected result is 2 after exactly two questions.
  EXPECT_EQ(ResolveVolumePath(path, volume, true), 2);
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], L"Volume \"NoSuchMedium\" not found!\r\nPlease insert medium!");

  // A drive without volume name: an error box at the mouse position.
  const RECT wa = Screen.PrimaryMonitor().WorkareaRect();
  // The point leaves room around it, so the box is not moved to stay inside the work area.
  const POINT mouse{wa.left + 150, wa.top + 110};
  // The actual position is read back below, in case the system changed the requested one.
  SetCursorPos(mouse.x, mouse.y);
  std::wstring text;
  TMsgDialogType type = mdtCustom;
  RECT box{};
  OnEachBox([&](TShowMsgDialog& Box) {
    text = Box.MessageText();
    type = Box.DlgType();
    box = WindowRect(Box.Handle());
  });
  // A UNC path has no volume name, so the result is empty and an error box reports the share.
  EXPECT_EQ(MakeVolumePath(L"\\\\server\\share\\Backup"), L"");
  EXPECT_EQ(text, L"No volume name available for \\\\server\\share");
  EXPECT_EQ(type, mdtError);
  POINT cursor{};
  // The box's top-left corner must be at the cursor as it really is.
  GetCursorPos(&cursor);
  EXPECT_EQ(box.left, cursor.x);
  EXPECT_EQ(box.top, cursor.y);

  // A help file the viewer refuses: an error box that stays until closed.
  int interval = -1;
  OnEachBox([&](TShowMsgDialog& Box) {
    text = Box.MessageText();
    type = Box.DlgType();
    interval = Box.RunTimer() ? static_cast<int>(Box.Timer.Interval()) : 0;
  });
  // The message text passes through unchanged, as an error box without a delay.
  HelpErrorMessage(L"Help is not available on this system!");
  EXPECT_EQ(text, L"Help is not available on this system!");
  EXPECT_EQ(type, mdtError);
  EXPECT_EQ(interval, 0);
}

// --- Pictures ---------------------------------------------------------------------------

TEST_F(MsgDlg, ScreenshotsOfEveryTypeInBothStylesAtTwoDpisInEnglishAndGerman) {
  struct TMessage {
    TMsgDialogType Type;
    const wchar_t* Name;
    const wchar_t* English;
    const wchar_t* German;
  };
  const TMessage messages[] = {
      {mdtInformation, L"information", L"The backup of \"Documents\" is complete.\r\n1,254 files (3.2 GB) copied.",
       L"Die Sicherung von \"Dokumente\" ist abgeschlossen.\r\n1.254 Dateien (3,2 GB) kopiert."},
      {mdtWarning, L"warning", L"Backup|The destination has less than 1 GB of free space.",
       L"Sicherung|Das Ziel hat weniger als 1 GB freien Speicher."},
      {mdtError, L"error", L"Directory not found:\r\nD:\\Backup\\Documents!",
       L"Verzeichnis nicht gefunden:\r\nD:\\Backup\\Dokumente!"},
      {mdtConfirm, L"confirm", L"Delete the task \"Daily backup\"?",
       L"Die Aufgabe \"T\u00E4gliche Sicherung\" l\u00F6schen?"},
      {mdtConfirmError, L"confirmerror",
       L"The file \"report.docx\" could not be copied.\r\nContinue with the next file?",
       L"Die Datei \"Bericht.docx\" konnte nicht kopiert werden.\r\nMit der n\u00E4chsten Datei fortfahren?"},
      {mdtConfirmRetry, L"confirmretry", L"Volume \"USB-Backup\" not found!\r\nPlease insert medium!",
       L"Laufwerk \"USB-Backup\" nicht gefunden!\r\nBitte Datentr\u00E4ger einlegen!"},
      {mdtConfirmCancel, L"confirmcancel", L"Start the backup now?", L"Die Sicherung jetzt starten?"},
      {mdtConfirmYesNo, L"confirmyesno", L"The settings were changed.\r\nSave them before closing?",
       L"Die Einstellungen wurden ge\u00E4ndert.\r\nVor dem Schlie\u00DFen speichern?"},
      {mdtCustom, L"custom", L"Folder in which the backup is kept", L"Ordner, in dem die Sicherung liegt"},
  };
  // Counts only the pictures SettleAndSave reports as saved.
  int saved = 0;
  // Nine types under 2 styles × 2 DPIs × 2 languages give 9 × 8 = 72 pictures.
  test::ForEachLook(L"", [&](const std::wstring& Look, int Dpi, bool German) {
    for (const TMessage& m : messages) {
      // The look's suffix keeps the file names of the different styles, DPIs and languages apart.
      const std::wstring name = std::wstring(L"msgdlg-") + m.Name + Look;
      SCOPED_TRACE(Text(name));
      TShowMsgDialog box;
      // The DPI is changed before Execute, so the box is shown and captured at that size.
      box.ChangeDpi(Dpi);
      OnEachBox([&](TShowMsgDialog& Box) {
        if (test::SettleAndSave(name)) ++saved;
        // Setting the result closes the box; OnEachBox sees a result and leaves it.
        Box.SetModalResult(mrAbort);
      });
      // The German flag picks the text. The warning's title comes from the part before its bar.
      EXPECT_EQ(box.Execute(CenterPos, German ? m.German : m.English, 0, m.Type, mbYes, dmPrimary), mrAbort);
    }
  });
  EXPECT_EQ(saved, 72);
}

}  // namespace
