// Forms built in code: scaling to the window's DPI, layout on resize, the
// modal loop with its Default and Cancel buttons, the exception barrier and
// the combo box that changes its style, all driven through the windows.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Handles.h"
#include "platform/StdCtrls.h"
#include "tests/support/FormDriver.h"
#include "tests/support/TestSupport.h"

namespace {

// A small dialog as the forms of the programs are written.
class TSampleForm : public TForm {
public:
  // Focus goes to the edit here, before the form has been shown; the Tab test expects the edit to
  // hold the focus once the modal loop starts.
  TSampleForm()
      : TForm({.Caption = L"Sample",
               .ClientWidth = 311,
               .ClientHeight = 196,
               .BorderStyle = bsSizeable,
               .Position = poScreenCenter}) {
    // Enter goes to the Default button and Esc to the Cancel button. Each button's modal result is
    // what ShowModal returns when that button ends the loop.
    OkBtn.SetDefault(true);
    OkBtn.SetModalResult(mrOk);
    CancelBtn.SetCancel(true);
    CancelBtn.SetModalResult(mrCancel);
    NameEdit.SetFocus();
  }

  // The label has no width, so it sizes to its font; that is why the DPI test gives it no right or
  // bottom edge. Its mnemonic is expected to move the focus to the edit, the next control in
  // order.
  TLabel Descriptor{this, {.Left = 10, .Top = 10, .Caption = L"&Name:"}};
  // Anchored on both sides, the edit keeps its left edge and widens by as much as the form does.
  TEdit NameEdit{this, {.Left = 10, .Top = 30, .Width = 291, .Height = 23, .Anchors = akLeft | akTop | akRight}};
  TGroupBox Options{
      this,
      {.Left = 10, .Top = 60, .Width = 291, .Height = 55, .Caption = L"Options", .Anchors = akLeft | akTop | akRight}};
  // Its position is in the group box's client coordinates, not the form's.
  TCheckBox SubDirs{&Options, {.Left = 12, .Top = 22, .Width = 130, .Height = 17, .Caption = L"&Subfolders"}};
  // Both the combo box and its group box are anchored right, so a form widened by 100 pixels
  // widens both by 100.
  TComboBox Kind{&Options, {.Left = 150, .Top = 19, .Width = 129, .Height = 23, .Anchors = akLeft | akTop | akRight}};
  // This button has no modal result and keeps the default anchors, so it neither closes the form
  // nor moves when the form widens.
  TButton ApplyBtn{this, {.Left = 10, .Top = 126, .Width = 75, .Height = 25, .Caption = L"Apply"}};
  TButton OkBtn{this,
                {.Left = 135, .Top = 126, .Width = 66, .Height = 25, .Caption = L"OK", .Anchors = akTop | akRight}};
  TButton CancelBtn{
      this, {.Left = 205, .Top = 126, .Width = 96, .Height = 25, .Caption = L"Cancel", .Anchors = akTop | akRight}};
  // Aligned to the bottom, the panel takes the form's whole width and stays below the other
  // controls, whatever the size.
  TPanel Status{this, {.Height = 30, .Caption = L"Ready", .Align = alBottom}};
};

// A control's window rectangle in its parent's client coordinates.
RECT BoundsOf(const TControl& Control) {
  RECT rc{};
  GetWindowRect(Control.Handle(), &rc);
  // Passing two points converts both corners of the rectangle from screen coordinates to the
  // parent's client coordinates.
  MapWindowPoints(HWND_DESKTOP, GetParent(Control.Handle()), reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// The fixture collects what Application reports through OnException, so tests can assert that an
// exception was shown rather than thrown out of the loop.
class FormsTest : public testing::Test {
protected:
  void SetUp() override {
    Application.OnException = [this](const std::wstring& Message) { Errors.push_back(Message); };
  }
  // Application is shared by every test, and the handlers capture this fixture or locals by
  // reference. They are cleared so that none outlives the test that set it.
  void TearDown() override {
    Application.OnException = nullptr;
    Application.OnModalShown = nullptr;
  }
  // Runs Action inside the modal loop; a form the action did not close ends
  // with mrAbort instead of hanging the test.
  TModalResult RunModal(TForm& Form, const std::function<void(TForm&)>& Action) {
    // Action is captured by reference, which holds because ShowModal returns before RunModal does.
    Application.OnModalShown = [&](TForm& Shown) {
      Action(Shown);
      // Messages that the action posted run before the result is read, so a posted close counts.
      Application.ProcessMessages();
      // mrAbort is the result no case expects from a button, so it stands for a form that was left
      // open.
      if (Shown.ModalResult() == mrNone) Shown.SetModalResult(mrAbort);
    };
    return Form.ShowModal();
  }
  std::vector<std::wstring> Errors;
};

TEST_F(FormsTest, EveryChildOfANinetySixDpiFormSitsAtItsDesignValueScaledTo144Dpi) {
  TSampleForm form;
  // All the expected values below are design values scaled from 96, so the test only holds when
  // the form starts at 96 dpi.
  ASSERT_EQ(form.PixelsPerInch(), 96) << "the test prefix runs at 96 dpi";
  struct TCase {
    const TControl* Control;
    RECT Design;        // left, top, right, bottom as designed at 96 dpi
    bool SizeByDesign;  // labels size to their font, drop-down combo boxes to theirs
  };
  // A right or bottom of 0 and SizeByDesign false mark edges that the control sizes for itself;
  // those edges are not compared.
  const std::vector<TCase> cases = {
      {&form.Descriptor, {10, 10, 0, 0}, false}, {&form.NameEdit, {10, 30, 301, 53}, true},
      {&form.Options, {10, 60, 301, 115}, true}, {&form.SubDirs, {12, 22, 142, 39}, true},
      {&form.Kind, {150, 19, 279, 0}, false},    {&form.ApplyBtn, {10, 126, 85, 151}, true},
      {&form.OkBtn, {135, 126, 201, 151}, true}, {&form.CancelBtn, {205, 126, 301, 151}, true},
  };
  int oldDpi = 0, newDpi = 0;
  form.OnAfterMonitorDpiChanged = [&](TControl*, int OldDPI, int NewDPI) {
    oldDpi = OldDPI;
    newDpi = NewDPI;
  };
  // The client size is expected from the design values (311 to 467, 196 to 294), not read back
  // from this rectangle.
  RECT suggested{100, 80, 100 + 480, 80 + 320};
  // WM_DPICHANGED carries the new DPI in both words of wParam, X and Y, and a pointer to the
  // suggested window rectangle in lParam.
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));

  EXPECT_EQ(form.PixelsPerInch(), 144);
  EXPECT_EQ(oldDpi, 96);
  EXPECT_EQ(newDpi, 144);
  // MulDiv rounds half away from zero: 311 * 144 / 96 = 466.5 gives 467, and 196 gives exactly
  // 294.
  EXPECT_EQ(form.ClientWidth(), MulDiv(311, 144, 96));
  EXPECT_EQ(form.ClientHeight(), MulDiv(196, 144, 96));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Control->Caption());
    const RECT now = BoundsOf(*c.Control);
    // For the edit, left 10 becomes 15 and top 30 becomes 45; its right edge, 301, becomes 452
    // from 451.5.
    EXPECT_EQ(now.left, MulDiv(c.Design.left, 144, 96));
    EXPECT_EQ(now.top, MulDiv(c.Design.top, 144, 96));
    // Edges are scaled, so neighbours that touch keep touching.
    if (c.Design.right) {
      EXPECT_EQ(now.right, MulDiv(c.Design.right, 144, 96));
    }
    if (c.SizeByDesign) {
      EXPECT_EQ(now.bottom, MulDiv(c.Design.bottom, 144, 96));
    }
  }
  // The bottom strip keeps its place at the bottom with its scaled height.
  const RECT status = BoundsOf(form.Status);
  // The 30-pixel strip becomes 45 pixels high, and its bottom meets the client height of 294.
  EXPECT_EQ(status.bottom - status.top, MulDiv(30, 144, 96));
  EXPECT_EQ(status.bottom, form.ClientHeight());
  // The font follows the DPI: a label's text grows with it.
  LOGFONTW font{};
  GetObjectW(form.FontHandle(), sizeof(font), &font);
  // A negative lfHeight is the character height in pixels; 8 points at 144 dpi is 8 * 144 / 72 =
  // 16 pixels.
  EXPECT_EQ(font.lfHeight, -MulDiv(8, 144, 72));
}

TEST_F(FormsTest, WideningAFormMovesRightAnchoredButtonsAndWidensLeftAndRightAnchoredEdits) {
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    TSampleForm form;
    // The baseline is taken after the DPI change, so the 100-pixel widening is measured in the
    // scaled layout at both DPIs.
    form.ChangeDpi(dpi);
    const RECT edit = BoundsOf(form.NameEdit), ok = BoundsOf(form.OkBtn), cancel = BoundsOf(form.CancelBtn);
    const RECT apply = BoundsOf(form.ApplyBtn), kind = BoundsOf(form.Kind), status = BoundsOf(form.Status);
    const int clientWidth = form.ClientWidth();
    // The resize handler sees the children already laid out for the new size.
    int resized = 0, okLeftSeen = 0;
    // The handler records where the OK button is while it runs. Getting the widened position there
    // shows that the anchors were applied before OnResize fired.
    form.OnResize = [&](TControl*) {
      ++resized;
      okLeftSeen = BoundsOf(form.OkBtn).left;
    };

    // Only the outer width changes; the border stays the same, so the client width grows by the
    // same 100 pixels.
    form.SetBounds(form.Left(), form.Top(), form.Width() + 100, form.Height());

    ASSERT_EQ(form.ClientWidth(), clientWidth + 100);
    // The check is at least once, not exactly once, so more than one resize notice still passes.
    EXPECT_GE(resized, 1);
    EXPECT_EQ(okLeftSeen, ok.left + 100);
    const RECT editNow = BoundsOf(form.NameEdit), okNow = BoundsOf(form.OkBtn), cancelNow = BoundsOf(form.CancelBtn);
    EXPECT_EQ(editNow.left, edit.left);
    EXPECT_EQ(editNow.right, edit.right + 100);
    EXPECT_EQ(okNow.left, ok.left + 100);
    // A button anchored only on the right moves by the full 100 pixels and keeps its width.
    EXPECT_EQ(okNow.right - okNow.left, ok.right - ok.left);
    EXPECT_EQ(cancelNow.left, cancel.left + 100);
    EXPECT_EQ(BoundsOf(form.ApplyBtn).left, apply.left);
    // Inside the widened group box the combo box widens too.
    EXPECT_EQ(BoundsOf(form.Kind).right, kind.right + 100);
    EXPECT_EQ(BoundsOf(form.Status).right, status.right + 100);
  }
}

TEST_F(FormsTest, ShowModalReturnsTheResultOfTheButtonThatEndedIt) {
  struct TCase {
    const char* Name;
    std::function<void(TSampleForm&)> Action;
    TModalResult Expected;
  };
  const std::vector<TCase> cases = {
      {"click on OK", [](TSampleForm& f) { FormDriver::Click(f.OkBtn); }, mrOk},
      {"click on Cancel", [](TSampleForm& f) { FormDriver::Click(f.CancelBtn); }, mrCancel},
      {"Enter in the edit presses the Default button",
       [](TSampleForm& f) {
         f.NameEdit.SetFocus();
         FormDriver::PressKey(VK_RETURN);
       },
       mrOk},
      {"Esc in the edit presses the Cancel button",
       [](TSampleForm& f) {
         f.NameEdit.SetFocus();
         FormDriver::PressKey(VK_ESCAPE);
       },
       mrCancel},
      {"Enter on a focused button presses that button",
       [](TSampleForm& f) {
         f.CancelBtn.SetFocus();
         FormDriver::PressKey(VK_RETURN);
       },
       mrCancel},
      {"Enter without an enabled Default button closes nothing",
       [](TSampleForm& f) {
         f.OkBtn.SetEnabled(false);
         f.NameEdit.SetFocus();
         FormDriver::PressKey(VK_RETURN);
       },
       mrAbort},
      {"the close box", [](TSampleForm& f) { SendMessageW(f.Handle(), WM_CLOSE, 0, 0); }, mrCancel},
      {"a button without a modal result keeps the form open", [](TSampleForm& f) { FormDriver::Click(f.ApplyBtn); },
       mrAbort},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSampleForm form;
    // The table's actions need the sample form's fields, so the lambda ignores the TForm& it gets
    // and calls the action on the local form.
    EXPECT_EQ(RunModal(form, [&](TForm&) { c.Action(form); }), c.Expected);
    // Every way out, the mrAbort fallback included, leaves the form hidden after ShowModal
    // returns.
    EXPECT_FALSE(form.Visible());
  }
  // Across all cases, nothing was reported through OnException.
  EXPECT_TRUE(Errors.empty());
}

TEST_F(FormsTest, AnExceptionInAClickHandlerShowsTheErrorAndTheFormGoesOn) {
  TSampleForm form;
  form.ApplyBtn.OnClick = [](TControl*) { throw Exception(L"The disk is full."); };
  std::wstring typed;
  // The steps after the throwing click show that the loop keeps working afterwards: typing,
  // ticking and Enter all take effect.
  const TModalResult result = RunModal(form, [&](TForm&) {
    FormDriver::Click(form.ApplyBtn);
    FormDriver::Type(form.NameEdit, L"abc");
    typed = FormDriver::Read(form.NameEdit);
    FormDriver::Tick(form.SubDirs, true);
    FormDriver::PressKey(VK_RETURN);
  });
  // The exception is reported once, by its message, and does not leave ShowModal.
  EXPECT_EQ(Errors, std::vector<std::wstring>{L"The disk is full."});
  EXPECT_EQ(typed, L"abc");
  EXPECT_TRUE(FormDriver::IsTicked(form.SubDirs));
  EXPECT_EQ(result, mrOk);
}

// The second step runs from a timer, that is from inside the modal loop
// after it has asked the close query.
TSampleForm* GRefusingForm = nullptr;
// The timer callback gets no context, so the form and the result are passed through these globals.
bool GOpenAfterRefusal = false;

// A timer made with no window gets a new ID, which arrives here as Timer. Killing it first makes
// this step run only once.
void CALLBACK SecondStep(HWND, UINT, UINT_PTR Timer, DWORD) {
  KillTimer(nullptr, Timer);
  // The first close was refused, so the form is expected to be still shown, with no result set.
  GOpenAfterRefusal = GRefusingForm->Visible() && GRefusingForm->ModalResult() == mrNone;
  // The second close query returns true, so this click ends the loop with the Cancel button's
  // result.
  FormDriver::Click(GRefusingForm->CancelBtn);
}

TEST_F(FormsTest, ACloseQueryThatRefusesKeepsTheModalFormOpen) {
  TSampleForm form;
  GRefusingForm = &form;
  int queries = 0;
  // The first query sets CanClose to false (1 > 1) and the second to true (2 > 1).
  form.OnCloseQuery = [&](TControl*, bool& CanClose) { CanClose = ++queries > 1; };
  // ShowModal is called directly, without RunModal's mrAbort fallback, so the timer step must end
  // the loop.
  Application.OnModalShown = [&](TForm&) {
    FormDriver::Click(form.OkBtn);
    SetTimer(nullptr, 0, 10, SecondStep);
  };
  // The refused OK leaves no result behind: the loop returns the result of the close that
  // succeeded.
  EXPECT_EQ(form.ShowModal(), mrCancel);
  EXPECT_TRUE(GOpenAfterRefusal);
  EXPECT_EQ(queries, 2);
}

TEST_F(FormsTest, AModalFormOpenedFromAModalFormDisablesItUntilItCloses) {
  TSampleForm outer, inner;
  bool outerEnabledMeanwhile = true, outerEnabledAfter = false;
  TModalResult innerResult = mrNone;
  Application.OnModalShown = [&](TForm& Shown) {
    if (&Shown == &outer) {
      // The inner ShowModal runs inside the outer form's handler. The same handler then fires for
      // the inner form and takes the else branch.
      innerResult = inner.ShowModal();
      outerEnabledAfter = IsWindowEnabled(outer.Handle()) != 0;
      // The inner loop has returned and the outer form is enabled again, so a click can end the
      // outer loop.
      FormDriver::Click(outer.OkBtn);
    } else {
      outerEnabledMeanwhile = IsWindowEnabled(outer.Handle()) != 0;
      FormDriver::PressKey(VK_ESCAPE);
    }
  };
  EXPECT_EQ(outer.ShowModal(), mrOk);
  EXPECT_EQ(innerResult, mrCancel);
  EXPECT_FALSE(outerEnabledMeanwhile);
  EXPECT_TRUE(outerEnabledAfter);
  // The inner form's window is owned by the outer one, the form that was modal when it opened.
  EXPECT_EQ(GetWindow(inner.Handle(), GW_OWNER), outer.Handle());
}

TEST_F(FormsTest, KeyPreviewSeesKeysBeforeTheFocusedControl) {
  TSampleForm form;
  form.KeyPreview = true;
  std::vector<WORD> previewed;
  form.OnKeyDown = [&](TControl*, WORD& Key, TShiftState) {
    previewed.push_back(Key);
    if (Key == VK_ESCAPE) Key = 0;  // the form keeps Esc for itself
  };
  // Esc is set to 0 in the preview, so it never reaches the Cancel button, and F11 belongs to no
  // button. The loop therefore ends only through the mrAbort fallback.
  const TModalResult result = RunModal(form, [&](TForm&) {
    form.NameEdit.SetFocus();
    FormDriver::PressKey(VK_ESCAPE);
    FormDriver::PressKey(VK_F11);
  });
  // The form sees both keys, in the order pressed, including the one it then swallows.
  EXPECT_EQ(previewed, (std::vector<WORD>{VK_ESCAPE, VK_F11}));
  EXPECT_EQ(result, mrAbort);
}

TEST_F(FormsTest, TabMovesTheFocusInTabOrderAndIntoGroupBoxes) {
  TSampleForm form;
  std::vector<HWND> visited;
  HWND firstFocus = nullptr;
  RunModal(form, [&](TForm&) {
    firstFocus = GetFocus();
    // Three Tabs go forward from the edit, and then one Shift+Tab goes back.
    for (int i = 0; i < 3; ++i) {
      FormDriver::PressKey(VK_TAB);
      visited.push_back(GetFocus());
    }
    FormDriver::PressKey(VK_TAB, ssShift);
    visited.push_back(GetFocus());
  });
  // The form's constructor chose the edit before the form was shown.
  EXPECT_EQ(firstFocus, form.NameEdit.Handle());
  ASSERT_EQ(visited.size(), 4u);
  // The label is not a tab stop and the group box itself is skipped: the first Tab leads from the
  // edit into the group box's check box.
  EXPECT_EQ(visited[0], form.SubDirs.Handle());
  // The combo box is compared through FindControl, because the window that has the focus need not
  // be the combo box's own handle.
  EXPECT_EQ(TControl::FindControl(visited[1]), &form.Kind);
  EXPECT_EQ(visited[2], form.ApplyBtn.Handle());
  // Shift+Tab from the Apply button goes back into the group box, to the combo box.
  EXPECT_EQ(TControl::FindControl(visited[3]), &form.Kind);
}

TEST_F(FormsTest, ATabOrderMovesTheControlAmongItsSiblingsAndKeepsTheirOrder) {
  // Lists the form's direct children in the window order, which the test treats as the tab order.
  const auto children = [](const TForm& Form) {
    std::vector<HWND> order;
    for (HWND w = GetWindow(Form.Handle(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) order.push_back(w);
    return order;
  };
  struct TCase {
    int Order;
    int Place;  // -1: the last
  };
  // Order 0 puts the button first and 2 puts it third. 100 is past the end and lands last, and -5
  // is below zero and lands first.
  const TCase cases[] = {{0, 0}, {2, 2}, {100, -1}, {-5, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Order);
    TSampleForm form;
    // This is the order of the other controls before the move; moving the button must leave it
    // unchanged.
    std::vector<HWND> others = children(form);
    std::erase(others, form.ApplyBtn.Handle());

    form.ApplyBtn.SetTabOrder(c.Order);

    std::vector<HWND> now = children(form);
    // A place of -1 means the last index of the new order.
    const size_t place = c.Place < 0 ? now.size() - 1 : static_cast<size_t>(c.Place);
    ASSERT_LT(place, now.size());
    EXPECT_EQ(now[place], form.ApplyBtn.Handle());
    std::erase(now, form.ApplyBtn.Handle());
    EXPECT_EQ(now, others);
  }
}

TEST_F(FormsTest, MnemonicsFocusTheLabelledControlOrClickTheButton) {
  TSampleForm form;
  HWND afterName = nullptr;
  RunModal(form, [&](TForm&) {
    form.ApplyBtn.SetFocus();
    // Alt with the label's mnemonic letter moves the focus to the edit that follows the label.
    FormDriver::PressKey('N', ssAlt);
    afterName = GetFocus();
    // Alt with the check box's mnemonic letter clicks the check box instead of only focusing it,
    // so it ends up checked.
    FormDriver::PressKey('S', ssAlt);
  });
  EXPECT_EQ(afterName, form.NameEdit.Handle());
  EXPECT_TRUE(form.SubDirs.Checked());
}

TEST_F(FormsTest, AShortCutHandlerTakesItsKeyBeforeTheControls) {
  TSampleForm form;
  int saves = 0;
  form.OnShortCut = [&](WORD Key, TShiftState Shift, bool& Handled) {
    // Only Ctrl+S is handled; Ctrl+T is left to pass on to the focused control.
    if (Key == 'S' && Shift == ssCtrl) {
      ++saves;
      Handled = true;
    }
  };
  std::vector<WORD> reachedEdit;
  form.NameEdit.OnKeyDown = [&](TControl*, WORD& Key, TShiftState) { reachedEdit.push_back(Key); };
  RunModal(form, [&](TForm&) {
    FormDriver::PressKey('S', ssCtrl);
    FormDriver::PressKey('T', ssCtrl);
  });
  EXPECT_EQ(saves, 1);
  // Setting Handled keeps Ctrl+S from the edit, so the edit sees only the T.
  EXPECT_EQ(reachedEdit, std::vector<WORD>{'T'});
}

TEST_F(FormsTest, AModelessFormIsHiddenWhenClosedAndShowsAgainAsItWas) {
  TSampleForm form;
  int closes = 0;
  form.OnClose = [&](TControl*, TCloseAction& Action) {
    ++closes;
    // A modeless form's close defaults to caHide, and the handler leaves it that way.
    EXPECT_EQ(Action, caHide);
  };
  const HWND handle = form.Handle();
  form.Show();
  FormDriver::SetText(form.NameEdit, L"kept");
  form.Close();
  EXPECT_FALSE(form.Visible());
  form.Show();
  EXPECT_TRUE(form.Visible());
  // The window was only hidden, not made anew, so the same handle and the typed text remain.
  EXPECT_EQ(form.Handle(), handle);
  EXPECT_EQ(FormDriver::Read(form.NameEdit), L"kept");
  EXPECT_EQ(closes, 1);
  // Hidden at the end so that no form stays on screen for the tests that follow.
  form.Hide();
}

TEST_F(FormsTest, AComboBoxStyleChangeKeepsItemsTextSelectionAndTabOrder) {
  struct TCase {
    TComboBoxStyle From, To;
    DWORD ExpectedStyleBits;
  };
  const std::vector<TCase> cases = {
      {csDropDown, csSimple, CBS_SIMPLE},
      {csSimple, csDropDownList, CBS_DROPDOWNLIST},
      {csDropDownList, csDropDown, CBS_DROPDOWN},
  };
  const std::vector<std::wstring> items = {L"alpha", L"beta", L"gamma"};
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.To));
    TSampleForm form;
    form.Kind.SetStyle(c.From);
    form.Kind.SetItems(items);
    // Item 2 carries the number 42, which must survive the new window.
    form.Kind.SetObjects(2, 42);
    form.Kind.SetItemIndex(1);
    const HWND before = form.Kind.Handle();
    const RECT bounds = BoundsOf(form.Kind);
    int changes = 0;
    // The handler is set after the set-up. The final count of 1 shows that neither the style
    // change nor the later SetItemIndex(2) fired OnChange; only the notification did.
    form.Kind.OnChange = [&](TControl*) { ++changes; };

    form.Kind.SetStyle(c.To);

    EXPECT_NE(form.Kind.Handle(), before);
    EXPECT_FALSE(IsWindow(before));
    // The low two style bits hold the combo box kind: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
    // CBS_DROPDOWNLIST 3.
    EXPECT_EQ(GetWindowLongPtrW(form.Kind.Handle(), GWL_STYLE) & 3, static_cast<LONG_PTR>(c.ExpectedStyleBits));
    EXPECT_EQ(form.Kind.Items(), items);
    EXPECT_EQ(form.Kind.Objects(2), 42) << "an item keeps its number";
    EXPECT_EQ(form.Kind.ItemIndex(), 1);
    EXPECT_EQ(form.Kind.Text(), L"beta");
    EXPECT_EQ(BoundsOf(form.Kind).left, bounds.left);
    EXPECT_EQ(BoundsOf(form.Kind).top, bounds.top);
    // The new window is put back in the old one's place, so Tab from the check box still reaches
    // the combo box.
    EXPECT_EQ(GetNextDlgTabItem(form.Handle(), form.SubDirs.Handle(), FALSE), form.Kind.Handle());
    // The new window's notifications still reach the object.
    form.Kind.SetItemIndex(2);
    // The notification is sent to the group box, the combo box's parent, carrying the new window's
    // control ID and handle, just as the control itself would send it.
    SendMessageW(form.Options.Handle(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(form.Kind.Handle()), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(form.Kind.Handle()));
    EXPECT_EQ(changes, 1);
  }
}

TEST_F(FormsTest, LoadedRunsOnceForEveryControlBeforeTheFormIsFirstShown) {
  // A control that reads its settings once the form is built.
  class TLoadingCheckBox : public TCheckBox {
  public:
    using TCheckBox::TCheckBox;
    void Loaded() override {
      ++Calls;
      // Records whether the top-level window was already visible when Loaded ran.
      VisibleThen = IsWindowVisible(GetAncestor(Handle(), GA_ROOT)) != 0;
    }
    int Calls = 0;
    // It starts true, so the visibility check passes only if Loaded ran while the form was hidden.
    bool VisibleThen = true;
  };
  TSampleForm form;
  // Both boxes are added after the form is built, one inside the group box and one directly on the
  // form.
  TLoadingCheckBox inGroup(&form.Options, {.Left = 12, .Top = 40, .Width = 100, .Height = 17});
  TLoadingCheckBox onForm(&form, {.Left = 100, .Top = 126, .Width = 20, .Height = 17});
  // Two rounds of showing still run Loaded only once for each control.
  form.Show();
  form.Hide();
  form.Show();
  form.Hide();
  for (const TLoadingCheckBox* box : {&inGroup, &onForm}) {
    EXPECT_EQ(box->Calls, 1);
    EXPECT_FALSE(box->VisibleThen);
  }
  // Calling Loaded on the form again does not reach its controls a second time.
  form.Loaded();
  EXPECT_EQ(onForm.Calls, 1) << "a form runs it only once";
}

TEST_F(FormsTest, AControlIsFoundByItsDesignNameFromItsWindowAndItsForm) {
  TSampleForm form;
  form.Kind.SetName(L"cbKind");
  form.SubDirs.SetName(L"cbSubDirs");
  EXPECT_EQ(form.FindChildControl(L"cbKind"), &form.Kind);
  EXPECT_EQ(form.FindChildControl(L"cbSubDirs"), &form.SubDirs);
  EXPECT_EQ(form.FindChildControl(L"nothing"), nullptr);
  // SetName puts a window property under the control's name on the control's window.
  EXPECT_NE(GetPropW(form.Kind.Handle(), L"cbKind"), nullptr);

  // A window made anew carries the name; a renamed control drops the old one.
  form.Kind.SetStyle(csSimple);
  EXPECT_NE(GetPropW(form.Kind.Handle(), L"cbKind"), nullptr);
  form.Kind.SetName(L"cbOther");
  EXPECT_EQ(GetPropW(form.Kind.Handle(), L"cbKind"), nullptr);
  EXPECT_NE(GetPropW(form.Kind.Handle(), L"cbOther"), nullptr);

  // A control named where it is made carries its name from its first window.
  TButton named(&form, {.Name = L"btNamed", .Left = 10, .Top = 10, .Width = 75, .Height = 25});
  EXPECT_EQ(named.Name(), L"btNamed");
  EXPECT_EQ(form.FindChildControl(L"btNamed"), &named);
  // The property's value is the control object itself.
  EXPECT_EQ(GetPropW(named.Handle(), L"btNamed"), static_cast<TControl*>(&named));
}

// Every program of the suite marks its windows with the same property: a
// form of another process, even in front, is none of ours, while our own
// windows still are.
TEST_F(FormsTest, AWindowOfAnotherProcessWithTheControlPropertyIsNoneOfOurs) {
  // The process ID in the title keeps FindWindowW from finding a window left by another run.
  const std::wstring title = L"Foreign form " + std::to_wstring(GetCurrentProcessId());
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // The helper program's path comes from an environment variable; the title is passed as its
  // argument.
  std::wstring commandLine = L"\"" + test::Env(L"CORVANE_FOREIGN_FORM") + L"\" \"" + title + L"\"";
  ASSERT_TRUE(
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  const THandle process(info.hProcess), thread(info.hThread);
  HWND foreign = nullptr, button = nullptr;
  // WaitFor polls until the other process's form and its button exist and the form is visible.
  ASSERT_TRUE(test::WaitFor([&] {
    foreign = FindWindowW(nullptr, title.c_str());
    button = foreign ? FindWindowExW(foreign, nullptr, nullptr, L"Foreign") : nullptr;
    return button != nullptr && IsWindowVisible(foreign);
  }));
  // The other process's form carries the same property name, so the lookups below must tell its
  // windows from ours by more than that property.
  ASSERT_NE(GetPropW(foreign, L"Corvane.Control"), nullptr) << "the other process marks its form as we do";
  ASSERT_NE(GetPropW(button, L"btForeign"), nullptr);

  TSampleForm own;
  own.Show();
  SetForegroundWindow(foreign);
  // Windows may refuse the foreground change, so the wait's result is not asserted, and the
  // ActiveForm check runs only if the change took place.
  test::WaitFor([&] { return GetForegroundWindow() == foreign; }, 5000);
  EXPECT_EQ(TControl::FromHandle(foreign), nullptr);
  EXPECT_EQ(TControl::FromHandle(button), nullptr);
  EXPECT_EQ(TControl::FindControl(button), nullptr);
  if (GetForegroundWindow() == foreign) {
    EXPECT_EQ(Screen.ActiveForm(), nullptr);
  }
  EXPECT_EQ(TControl::FromHandle(own.Handle()), &own);
  EXPECT_EQ(TControl::FindControl(own.NameEdit.Handle()), &own.NameEdit);

  // The close is posted rather than sent, so this thread does not wait on the other process's
  // loop. The test then waits up to 20 seconds for the process to end.
  PostMessageW(foreign, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
  own.Hide();
}

// Read by a driver in another process, which presses a button by its answer.
TEST_F(FormsTest, AButtonCarriesItsModalResultOnItsWindow) {
  TSampleForm form;
  const auto carried = [](const TButton& Button) {
    // The property's value is the modal result itself, stored as an integer.
    return reinterpret_cast<INT_PTR>(GetPropW(Button.Handle(), kModalResultProp));
  };
  EXPECT_EQ(carried(form.OkBtn), mrOk);
  EXPECT_EQ(carried(form.CancelBtn), mrCancel);
  form.OkBtn.SetModalResult(mrRetry);
  EXPECT_EQ(carried(form.OkBtn), mrRetry);
  form.OkBtn.SetModalResult(mrNone);
  // Setting mrNone removes the property instead of storing a zero.
  EXPECT_EQ(GetPropW(form.OkBtn.Handle(), kModalResultProp), nullptr);
}

TEST_F(FormsTest, AnEditableComboBoxKeepsATypedTextThatIsNoItem) {
  TSampleForm form;
  form.Kind.SetItems({L"alpha", L"beta"});
  // The typed text matches no item. The style change must keep it as the text without adding it,
  // so the count stays 2.
  FormDriver::SetText(form.Kind, L"delta");
  form.Kind.SetStyle(csSimple);
  EXPECT_EQ(form.Kind.Text(), L"delta");
  EXPECT_EQ(form.Kind.ItemCount(), 2);
}

// A simple box one line high (a history without entries) is all edit
// field: no strip of its list shows below it and the field's border is
// whole, at the heights of both DPIs, made so or changed to it.
TEST_F(FormsTest, AOneLineSimpleComboBoxIsAllEditField) {
  const auto expectAllField = [](const TComboBox& Box) {
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    ASSERT_TRUE(GetComboBoxInfo(Box.Handle(), &info));
    RECT client{}, field{}, list{};
    GetClientRect(Box.Handle(), &client);
    GetWindowRect(info.hwndItem, &field);
    MapWindowPoints(nullptr, Box.Handle(), reinterpret_cast<POINT*>(&field), 2);
    // A whole border means the gap below the field equals the field's offset from the top.
    EXPECT_EQ(client.bottom - field.bottom, field.top) << "the border below the field as above it";
    GetWindowRect(info.hwndList, &list);
    MapWindowPoints(nullptr, Box.Handle(), reinterpret_cast<POINT*>(&list), 2);
    // The list passes if it is hidden, starts at or below the client bottom, or has no height.
    EXPECT_TRUE(!IsWindowVisible(info.hwndList) || list.top >= client.bottom || list.bottom <= list.top)
        << "a strip of the list from " << list.top << " to " << list.bottom << " of " << client.bottom;
  };
  for (const int dpi : {96, 144})
    for (const int height : {21, 23}) {
      SCOPED_TRACE(testing::Message() << height << " at " << dpi << " dpi");
      TSampleForm form;
      // One box is simple from the start; the other becomes simple after it has items. Both are
      // checked.
      TComboBox made(&form, {.Left = 10, .Top = 10, .Width = 200, .Height = height}, csSimple);
      TComboBox changed(&form, {.Left = 10, .Top = 60, .Width = 200, .Height = height}, csDropDown);
      changed.SetItems({L"alpha"});
      changed.SetStyle(csSimple);
      form.ChangeDpi(dpi);
      form.Show();
      // Messages are pumped so that showing and layout finish before anything is measured.
      Application.ProcessMessages();
      expectAllField(made);
      expectAllField(changed);
      form.Hide();
    }
}

TEST_F(FormsTest, EveryBorderKindKeepsTheDesignedClientSize) {
  struct TCase {
    TFormBorderStyle Border;
    TFormBorderStyle ChangedTo;
  };
  const std::vector<TCase> cases = {
      {bsNone, bsSizeable}, {bsSingle, bsToolWindow}, {bsSizeable, bsDialog},
      {bsDialog, bsNone},   {bsToolWindow, bsSingle}, {bsSizeToolWin, bsSizeable},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Border));
    // Each case builds a plain form with the given border and checks the designed client size,
    // before and after the border change.
    TForm form({.ClientWidth = 311, .ClientHeight = 106, .BorderStyle = c.Border});
    EXPECT_EQ(form.ClientWidth(), 311);
    EXPECT_EQ(form.ClientHeight(), 106);
    form.SetBorderStyle(c.ChangedTo);
    EXPECT_EQ(form.ClientWidth(), 311);
    EXPECT_EQ(form.ClientHeight(), 106);
  }
}

TEST_F(FormsTest, AFormCentredOnTheScreenAndStayingOnTopIsShownSo) {
  TForm form({.ClientWidth = 300, .ClientHeight = 200, .Position = poScreenCenter, .FormStyle = fsStayOnTop});
  form.Show();
  RECT rc{};
  GetWindowRect(form.Handle(), &rc);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  GetMonitorInfoW(MonitorFromWindow(form.Handle(), MONITOR_DEFAULTTOPRIMARY), &info);
  // Doubled centres (the sums of the edges) are compared, so no halving rounds them; one pixel of
  // difference is allowed.
  EXPECT_LE(std::abs((rc.left + rc.right) - (info.rcWork.left + info.rcWork.right)), 1);
  EXPECT_LE(std::abs((rc.top + rc.bottom) - (info.rcWork.top + info.rcWork.bottom)), 1);
  EXPECT_TRUE(GetWindowLongPtrW(form.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Switching back to fsNormal clears the topmost style on the same window.
  form.SetFormStyle(fsNormal);
  EXPECT_FALSE(GetWindowLongPtrW(form.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
  form.Hide();
}

TEST_F(FormsTest, TheScreenKnowsItsMonitorsAndTheFormsOnThem) {
  ASSERT_GE(Screen.MonitorCount(), 1);
  const TMonitor primary = Screen.PrimaryMonitor();
  EXPECT_TRUE(primary.Primary());
  EXPECT_EQ(primary.PixelsPerInch(), 96);
  const RECT bounds = primary.BoundsRect(), work = primary.WorkareaRect();
  EXPECT_GT(work.right - work.left, 0);
  // The work area lies within the monitor's bounds on the left, right and bottom; its top is not
  // checked.
  EXPECT_TRUE(work.left >= bounds.left && work.right <= bounds.right && work.bottom <= bounds.bottom);
  // A point far off the primary's right edge is expected to map to the primary, as the nearest
  // monitor.
  EXPECT_EQ(Screen.MonitorFromPoint({bounds.right + 5000, 10}).Handle(), primary.Handle());  // the nearest

  TForm form({.ClientWidth = 200, .ClientHeight = 100, .Position = poScreenCenter});
  form.SetDefaultMonitor(dmPrimary);
  form.Show();
  EXPECT_EQ(form.Monitor().Handle(), primary.Handle());
  SetForegroundWindow(form.Handle());
  // After the form is brought to the foreground, the screen reports it as the active form.
  EXPECT_EQ(Screen.ActiveForm(), &form);
  form.Hide();
}

// A form with the standard controls, saved as a picture for review.
class TGalleryForm : public TForm {
public:
  TGalleryForm() : TForm({.Caption = L"Controls", .ClientWidth = 420, .ClientHeight = 300, .Left = 40, .Top = 40}) {
    // Names a screen reader tells for the controls without a label before them.
    for (TControl* control : std::initializer_list<TControl*>{&Password, &Cue, &Combo, &List, &Notes})
      control->SetHint(L"Sample");
    Password.SetPasswordChar(L'\x25CF');
    Password.SetText(L"secret");
    Cue.SetTextHint(L"Search text");
    Ok.SetDefault(true);
    Recurse.SetChecked(true);
    Daily.SetChecked(true);
    Combo.SetItems({L"Normal", L"Minimised", L"Maximised"});
    Combo.SetItemIndex(0);
    List.SetItems({L"C:\\Data", L"D:\\Backup", L"E:\\Archive"});
    List.SetItemIndex(1);
    Notes.SetText(L"First line\r\nSecond line of the memo");
  }
  TLabel NameLabel{this, {.Left = 10, .Top = 12, .Caption = L"&Password:"}};
  TEdit Password{this, {.Left = 80, .Top = 8, .Width = 150, .Height = 23}};
  TEdit Cue{this, {.Left = 240, .Top = 8, .Width = 170, .Height = 23}};
  TGroupBox Schedule{this, {.Left = 10, .Top = 40, .Width = 220, .Height = 90, .Caption = L"Schedule"}};
  TRadioButton Daily{&Schedule, {.Left = 10, .Top = 20, .Width = 90, .Height = 17, .Caption = L"&Daily"}};
  TRadioButton Weekly{&Schedule, {.Left = 10, .Top = 42, .Width = 90, .Height = 17, .Caption = L"&Weekly"}};
  TCheckBox Recurse{&Schedule, {.Left = 110, .Top = 20, .Width = 100, .Height = 17, .Caption = L"&Subfolders"}};
  TComboBox Combo{&Schedule, {.Left = 110, .Top = 50, .Width = 100, .Height = 23}, csDropDownList};
  TListBox List{this, {.Left = 240, .Top = 40, .Width = 170, .Height = 90}};
  TMemo Notes{this, {.Left = 10, .Top = 140, .Width = 400, .Height = 80}};
  TButton Ok{this, {.Left = 250, .Top = 230, .Width = 75, .Height = 25, .Caption = L"OK"}};
  TButton Cancel{this, {.Left = 335, .Top = 230, .Width = 75, .Height = 25, .Caption = L"Cancel"}};
  TPanel Bar{this, {.Height = 30, .Caption = L"Panel with a caption", .Align = alBottom}};
};

TEST_F(FormsTest, AScreenshotShowsAFormWithTheStandardControls) {
  TGalleryForm form;
  form.Show();
  form.Ok.SetFocus();
  for (int dpi : {96, 144}) {
    // An empty suggested rectangle at 40,40; only the screenshot is checked after each change.
    RECT suggested{40, 40, 40, 40};
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    // Twenty rounds of messages with 15 ms pauses, about 300 ms, let the repainting finish before
    // the picture is taken.
    for (int i = 0; i < 20; ++i) {
      Application.ProcessMessages();
      Sleep(15);
    }
    const std::wstring png = test::SaveScreenshot(L"forms-standard-controls-" + std::to_wstring(dpi));
    EXPECT_FALSE(png.empty()) << dpi;
  }
  form.Hide();
  EXPECT_TRUE(form.Daily.Checked());
  EXPECT_FALSE(form.Weekly.Checked());
  // Daily and Weekly share the Schedule group box, so checking one clears the other.
  form.Weekly.SetChecked(true);
  EXPECT_FALSE(form.Daily.Checked());
}

}  // namespace
