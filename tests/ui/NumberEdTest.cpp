// Number and range edits and their spin control, driven through their
// windows: formats and readings by number mode, the key filter, clamping,
// steps at the bounds, leaving a range edit out of range inside a modal
// dialog (one message, Cancel, Esc and the close box still close it, OK
// checks again), and pictures in both styles at two DPIs in both languages.
#include "ui/NumberEd.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "tests/support/DialogShots.h"
#include "tests/support/FormDriver.h"

namespace {

// Dialog that the fixture, the modal cases and the screenshots all build. It holds a range edit
// with its spin control, a number edit, a plain edit, and OK and Cancel buttons wired as default
// and cancel.
class TNumbersForm : public TForm {
public:
  TNumbersForm()
      : TForm({.Caption = L"Numbers",
               .ClientWidth = 300,
               .ClientHeight = 140,
               .BorderStyle = bsDialog,
               .Position = poScreenCenter}) {
    // Names a screen reader tells for the controls without a label before them.
    Range.SetHint(L"Copies");
    Number.SetHint(L"Colour");
    Other.SetHint(L"Sample");
    Ok.SetDefault(true);
    Ok.SetModalResult(mrOk);
    Cancel.SetCancel(true);
    Cancel.SetModalResult(mrCancel);
    // The bounds 1 .. 99 are what the clamping cases and the text "Range check error (1 .. 99)"
    // expect.
    Range.SetMinValue(1);
    Range.SetMaxValue(99);
    // The association places the spin control; the clamp test expects it at the right edge of
    // Range and as high as Range.
    Spin.SetAssociate(&Range);
    // CheckRangeEdits runs only when the modal result is mrOk, so Cancel, Esc and the close box,
    // which end as mrCancel, close without a check, while an out-of-range value keeps OK from
    // closing.
    OnCloseQuery = [this](TControl*, bool& CanClose) {
      if (ModalResult() == mrOk) CanClose = CheckRangeEdits(*this);
    };
  }
  TRangeEdit Range{this, {.Left = 10, .Top = 10, .Width = 80, .Height = 23}};
  // Empty bounds: the spin control's place and size come from SetAssociate, not from these fields.
  TNumUpDown Spin{this, {}};
  TNumberEdit Number{this, {.Left = 10, .Top = 40, .Width = 120, .Height = 23}};
  TEdit Other{this, {.Left = 10, .Top = 70, .Width = 120, .Height = 23}};
  TButton Ok{this, {.Left = 130, .Top = 105, .Width = 75, .Height = 25, .Caption = L"OK"}};
  TButton Cancel{this, {.Left = 215, .Top = 105, .Width = 75, .Height = 25, .Caption = L"Cancel"}};
};

// Routes every message given to Application.OnException into Errors, so a test can count and
// compare the messages.
class NumberEdTest : public testing::Test {
protected:
  void SetUp() override {
    Application.OnException = [this](const std::wstring& Message) { Errors.push_back(Message); };
  }
  // Both hooks are reset because their lambdas capture this fixture or a test's locals by
  // reference, and those are gone once the test ends.
  void TearDown() override {
    Application.OnException = nullptr;
    Application.OnModalShown = nullptr;
    Form.Hide();
  }
  std::vector<std::wstring> Errors;
  TNumbersForm Form;
};

// Bytes splits hexadecimal digits into pairs with "_" (0x1234 gives "12_34"). Group spaces the
// digits in groups of that size (2 gives "$12 34"). Bits sets the width that fixes the digit
// count.
struct TFormat {
  TNumMode Mode;
  bool Prefix;
  int Bits, Digits;
  bool Bytes;
  int Group;
};

// Sets every field of the format, so no setting from an earlier case stays behind.
void Apply(TNumberEdit& Edit, const TFormat& F) {
  Edit.SetNumMode(F.Mode);
  Edit.SetPrefix(F.Prefix);
  Edit.SetBits(F.Bits);
  Edit.SetDigits(F.Digits);
  Edit.SetBytes(F.Bytes);
  Edit.SetGroupDigits(F.Group);
}

// Each case formats a value, then parses that same text back, so the round trip must give the
// value and a clear error flag. With 16 bits, 255 gets four digits, "$00FF"; with 32 bits it gets
// eight. With 8 bits, octal 8 is "%010" and binary 5 is "!00000101". nmZeroDec pads 42 to five
// digits at 16 bits.
TEST_F(NumberEdTest, ValuesAreShownInTheirModeAndReadBack) {
  struct TCase {
    TFormat Format;
    int64_t Value;
    std::wstring Text;
  };
  const TCase cases[] = {
      {{nmHex, true, 16, 0, false, 0}, 255, L"$00FF"},        {{nmHex, false, 16, 0, true, 0}, 0x1234, L"12_34"},
      {{nmHex, true, 16, 0, false, 2}, 0x1234, L"$12 34"},    {{nmDecimal, true, 32, 0, false, 0}, 1234, L"1234"},
      {{nmDecimal, true, 32, 0, false, 0}, -5, L"-5"},        {{nmZeroDec, true, 16, 0, false, 0}, 42, L"00042"},
      {{nmOctal, true, 8, 0, false, 0}, 8, L"%010"},          {{nmBin, true, 8, 0, false, 0}, 5, L"!00000101"},
      {{nmHex, true, 32, 0, false, 0}, 0xBEEF, L"$0000BEEF"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Text));
    Apply(Form.Number, c.Format);
    Form.Number.SetValue(c.Value);
    EXPECT_EQ(Form.Number.Text(), c.Text);
    // The reset to 0 makes sure the value read back comes from SetText and not from the SetValue
    // before it.
    Form.Number.SetValue(0);
    Form.Number.SetText(c.Text);
    EXPECT_EQ(Form.Number.Value(), c.Value);
    EXPECT_FALSE(Form.Number.CheckError());
  }
}

// 2147483647 is the largest 32-bit int and reads back as it is, while 3000000000 is past it and
// gives 0 with the flag. Blanks are dropped, so " 1 234 " reads 1234. "12_zz" is expected to keep
// 0x1200 and still raise the flag.
TEST_F(NumberEdTest, TextsThatDoNotConvertReadAsZeroWithTheErrorFlag) {
  struct TCase {
    TFormat Format;
    std::wstring Text;
    int64_t Value;
    bool Error;
  };
  const TFormat hex{nmHex, true, 16, 0, false, 0}, dec{nmDecimal, true, 32, 0, false, 0};
  const TCase cases[] = {
      {hex, L"$00FF", 255, false},
      {hex, L"FF", 0, true},  // without its prefix a text is decimal
      {dec, L"3000000000", 0, true},
      {dec, L"2147483647", 2147483647, false},
      {dec, L" 1 234 ", 1234, false},
      {dec, L"+", 0, false},
      {dec, L"-", 0, false},
      {dec, L"", 0, false},
      {dec, L"12x", 0, true},
      {{nmHex, false, 16, 0, true, 0}, L"12_34", 0x1234, false},
      {{nmHex, false, 16, 0, true, 0}, L"12_zz", 0x1200, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Text));
    Apply(Form.Number, c.Format);
    // Reading a valid text first clears the flag, so a flag from the previous case can't decide
    // this one.
    Form.Number.SetText(L"1");
    Form.Number.Value();  // clears the flag
    Form.Number.SetText(c.Text);
    EXPECT_EQ(Form.Number.Value(), c.Value);
    // For an empty text or a lone sign only the zero value is checked, not the flag.
    if (c.Text != L"" && c.Text != L"+" && c.Text != L"-") {
      EXPECT_EQ(Form.Number.CheckError(), c.Error);
    }
  }
}

// Each character goes through the edit's key filter as if typed. With "$" in front, "fFg9" keeps
// "fF9": g is no hexadecimal digit. In binary, the 2 in "1021" is dropped, leaving "!101".
TEST_F(NumberEdTest, TheKeyFilterTakesTheCharactersOfTheModeAndAPrefixSwitchesIt) {
  struct TCase {
    const char* Name;
    TNumMode Mode;
    bool Prefix;
    std::wstring Text;
    bool SelectAll;
    std::wstring Typed, Expected;
  };
  const TCase cases[] = {
      {"decimal digits and signs", nmDecimal, true, L"", false, L"-12+3", L"-12+3"},
      {"letters are refused in decimal", nmDecimal, true, L"", false, L"1a2", L"12"},
      {"\"_\" is always refused", nmHex, false, L"", false, L"1_2", L"12"},
      {"hexadecimal after its prefix", nmDecimal, true, L"$", false, L"fFg9", L"$fF9"},
      {"a whole selection: \"$\" switches to hexadecimal", nmDecimal, true, L"12", true, L"$A", L"$A"},
      {"octal", nmOctal, true, L"%", false, L"7890", L"%70"},
      {"binary", nmBin, true, L"!", false, L"1021", L"!101"},
      {"without prefix the mode decides", nmHex, false, L"", false, L"aZ$", L"a$"},
      {"the blank passes", nmDecimal, true, L"1", false, L" 2", L"1 2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Form.Show();
    Apply(Form.Number, {c.Mode, c.Prefix, 32, 0, false, 0});
    Form.Number.SetText(c.Text);
    Form.Number.SetFocus();
    // The caret either sits at the end of the preset text or the whole text is selected, which is
    // the case where a typed "$" replaces "12".
    if (c.SelectAll) {
      Form.Number.SelectAll();
    } else {
      Form.Number.SetSelStart(static_cast<int>(c.Text.size()));
    }
    // An lParam of 1 is a repeat count of one key press.
    for (wchar_t ch : c.Typed) PostMessageW(Form.Number.Handle(), WM_CHAR, ch, 1);
    Application.ProcessMessages();
    EXPECT_EQ(Form.Number.Text(), c.Expected);
  }
}

// 150 clamps to the maximum, "99", and -3 to the minimum, "1".
TEST_F(NumberEdTest, ARangeEditClampsAndTheSpinStepsWithinTheBounds) {
  Form.Show();
  for (const auto& [set, shown] : {std::pair{150, L"99"}, std::pair{-3, L"1"}, std::pair{42, L"42"}}) {
    Form.Range.SetValue(set);
    EXPECT_EQ(Form.Range.Text(), shown) << set;
  }
  // With min equal to max the edit has no range, so 1000 stays. Lowering the minimum back to 1
  // makes the range 1 .. 5, which clamps 1000 to 5 at once.
  Form.Range.SetMinValue(5);
  Form.Range.SetMaxValue(5);
  Form.Range.SetValue(1000);
  EXPECT_EQ(Form.Range.Value(), 1000) << "equal bounds: no range";
  Form.Range.SetMinValue(1);
  EXPECT_EQ(Form.Range.Value(), 5) << "a new bound clamps at once";
  Form.Range.SetMaxValue(99);
  // A width of 0 is expected to read back as 32 bits.
  Form.Number.SetBits(0);
  EXPECT_EQ(Form.Number.Bits(), 32);

  // The spin control sits right of its edit, as high as it.
  EXPECT_EQ(Form.Spin.Left(), Form.Range.Left() + Form.Range.Width());
  EXPECT_EQ(Form.Spin.Height(), Form.Range.Height());
  const RECT up = Form.Spin.UpRect(), down = Form.Spin.DownRect();
  // Posts a button press and release at the centre of one button rectangle, in the spin control's
  // client coordinates, then pumps the queue so the step is done before the check.
  const auto clickAt = [&](const RECT& R) {
    const LPARAM at = MAKELPARAM((R.left + R.right) / 2, (R.top + R.bottom) / 2);
    PostMessageW(Form.Spin.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(Form.Spin.Handle(), WM_LBUTTONUP, 0, at);
    Application.ProcessMessages();
  };
  // Counting the events shows they fire even when the value is clamped. The step up at 99 counts
  // as the first up. 98 is the first down. With increment 10, the minus key gives 88, the second
  // down. The plus key gives 98, the second up.
  int ups = 0, downs = 0;
  Form.Spin.OnUpClick = [&](TControl*) { ++ups; };
  Form.Spin.OnDownClick = [&](TControl*) { ++downs; };
  Form.Range.SetValue(99);
  clickAt(up);
  EXPECT_EQ(Form.Range.Text(), L"99") << "a step up at the maximum stays there";
  clickAt(down);
  EXPECT_EQ(Form.Range.Text(), L"98");
  Form.Spin.SetIncrement(10);
  Form.Spin.SetFocus();
  FormDriver::PressKey(VK_SUBTRACT);
  EXPECT_EQ(Form.Range.Text(), L"88");
  FormDriver::PressKey(VK_OEM_PLUS);
  EXPECT_EQ(Form.Range.Text(), L"98");
  EXPECT_EQ(ups, 2);
  EXPECT_EQ(downs, 2);

  // A typed value is the base of the next step.
  FormDriver::Type(Form.Range, L"");
  Form.Range.SelectAll();
  FormDriver::Type(Form.Range, L"50");
  FormDriver::PressKey(VK_END);  // a key release reads the text
  Form.Spin.SetIncrement(1);
  clickAt(up);
  EXPECT_EQ(Form.Range.Text(), L"51");
  // Aligning left moves the spin control to the left edge of its edit.
  Form.Spin.SetAlignButton(udLeft);
  EXPECT_EQ(Form.Spin.Left(), Form.Range.Left() - Form.Spin.Width());
  // The temporary spin control exists only for this call; an edit that already has one must refuse
  // a second.
  EXPECT_THROW(TNumUpDown(&Form, {}).SetAssociate(&Form.Range), Exception) << "one spin control per edit";
}

TEST_F(NumberEdTest, LeavingOutOfRangeGivesOneMessageAndCancelEscAndTheCloseBoxStillClose) {
  // Puts 150 into the range edit by selecting its whole text and typing over it.
  const auto type150 = [](TNumbersForm& F) {
    F.Range.SetFocus();
    F.Range.SelectAll();
    FormDriver::Type(F.Range, L"150");
  };
  struct TCase {
    const char* Name;
    bool RangeCheck;
    std::function<void(TNumbersForm&)> Action;
    TModalResult Result;
    int Messages;
    std::wstring Text;
  };
  const std::vector<TCase> cases = {
      {"Tab, then Cancel", true,
       [&](TNumbersForm& F) {
         type150(F);
         FormDriver::PressKey(VK_TAB);
         EXPECT_TRUE(F.Range.Focused()) << "the focus came back";
         EXPECT_TRUE(F.Range.RangeError());
         FormDriver::Click(F.Cancel);
       },
       mrCancel, 1, L"150"},
      {"Esc", true,
       [&](TNumbersForm& F) {
         type150(F);
         FormDriver::PressKey(VK_ESCAPE);
       },
       mrCancel, 0, L"150"},
      {"the close box", true,
       [&](TNumbersForm& F) {
         type150(F);
         SendMessageW(F.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
       },
       mrCancel, 0, L"150"},
      {"a click on Cancel", true,
       [&](TNumbersForm& F) {
         type150(F);
         FormDriver::Click(F.Cancel);
       },
       mrCancel, 0, L"150"},
      {"Enter checks again, then a value in range", true,
       [&](TNumbersForm& F) {
         type150(F);
         FormDriver::PressKey(VK_RETURN);
         // What the modal loop asks before it ends with OK.
         EXPECT_EQ(F.ModalResult(), mrOk);
         // CloseQuery runs OnCloseQuery with mrOk, and CheckRangeEdits refuses 150. Resetting to
         // mrNone keeps the dialog open for the second try with 50.
         EXPECT_FALSE(F.CloseQuery()) << "OK refused";
         EXPECT_TRUE(F.Range.Focused());
         F.SetModalResult(mrNone);
         F.Range.SelectAll();
         FormDriver::Type(F.Range, L"50");
         FormDriver::PressKey(VK_RETURN);
       },
       mrOk, 1, L"50"},
      {"without the range check the value is clamped quietly", false,
       [&](TNumbersForm& F) {
         type150(F);
         FormDriver::PressKey(VK_TAB);
         FormDriver::PressKey(VK_RETURN);
       },
       mrOk, 0, L"99"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh form per case, so focus, modal result and text start anew.
    TNumbersForm form;
    form.Range.SetRangeCheck(c.RangeCheck);
    // The fixture's Errors spans all cases, so it is emptied before each one.
    Errors.clear();
    // The action runs once the dialog is shown. If nothing closed the dialog, mrAbort ends it, so
    // ShowModal returns and the result check fails instead of the loop waiting.
    Application.OnModalShown = [&](TForm&) {
      c.Action(form);
      Application.ProcessMessages();
      if (form.ModalResult() == mrNone) form.SetModalResult(mrAbort);
    };
    EXPECT_EQ(form.ShowModal(), c.Result);
    // Pumping after ShowModal lets queued messages report before Errors is counted.
    Application.ProcessMessages();
    ASSERT_EQ(static_cast<int>(Errors.size()), c.Messages);
    for (const std::wstring& message : Errors) EXPECT_EQ(message, L"Range check error (1 .. 99)");
    EXPECT_EQ(form.Range.Text(), c.Text);
  }
}

// The bounds are written in the mode's notation with its prefix: 1 .. 8 in octal is "%1 .. %10".
// nmZeroDec shows them without padding, and values beyond 32 bits keep all their digits.
TEST_F(NumberEdTest, TheRangeMessageShowsSixtyFourBitBoundsInTheNumberMode) {
  struct TCase {
    int64_t Min, Max;
    TNumMode Mode;
    std::wstring Message;
  };
  const TCase cases[] = {
      {1, 99, nmDecimal, L"Range check error (1 .. 99)"},
      {-5000000000, 5000000000, nmDecimal, L"Range check error (-5000000000 .. 5000000000)"},
      {0, 0x1FFFFFFFF, nmHex, L"Range check error ($0 .. $1FFFFFFFF)"},
      {1, 8, nmOctal, L"Range check error (%1 .. %10)"},
      {0, 5, nmBin, L"Range check error (!0 .. !101)"},
      {3, 42, nmZeroDec, L"Range check error (3 .. 42)"},
  };
  for (const TCase& c : cases) EXPECT_EQ(EUserRangeError(c.Min, c.Max, c.Mode).Message(), c.Message);
}

TEST_F(NumberEdTest, ScreenshotsOfNumberEditsWithSpinButtons) {
  int saved = 0;
  // ForEachLook calls the lambda once per look, with its name, DPI and language.
  test::ForEachLook(L"numberedits", [&](const std::wstring& Name, int Dpi, bool German) {
    TNumbersForm form;
    form.SetCaption(German ? L"Zahlen" : L"Numbers");
    form.Cancel.SetCaption(German ? L"Abbrechen" : L"Cancel");
    // The DPI changes before any layout step, so the positions below use the scaled sizes.
    form.ChangeDpi(Dpi);
    form.Range.SetAlignment(taRightJustify);
    form.Spin.SetAlignButton(udLeft);
    // Range moves right by the spin control's width to make room for it on the left. SetAssociate
    // then places the spin control again.
    form.Range.SetLeft(form.Range.Left() + form.Spin.Width());
    form.Spin.SetAssociate(&form.Range);
    form.Range.SetValue(42);
    // A second spin control may serve Number, since each edit has only one.
    TNumUpDown spin(&form, {});
    spin.SetAssociate(&form.Number);
    Apply(form.Number, {nmHex, true, 16, 0, false, 0});
    form.Number.SetValue(255);
    form.Other.SetText(German ? L"Beispiel" : L"Sample");
    form.Show();
    // Only pictures that SettleAndSave reports as saved count toward the eight.
    if (test::SettleAndSave(Name)) ++saved;
    form.Hide();
  });
  EXPECT_EQ(saved, 8);
}

}  // namespace
