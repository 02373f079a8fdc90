// The layout check every picture passes: a form made with one fault of each
// kind gets a finding naming the faulty control, and a sound form none, in
// both DPIs the pictures are taken at.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Graphics.h"
#include "platform/StdCtrls.h"
#include "platform/TextCodec.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/WindowDpiScope.h"

namespace {

std::string Describe(const std::vector<test::TLayoutFinding>& Findings) {
  std::string text;
  for (const auto& f : Findings)
    text += "\n  [" + ToUtf8(test::LayoutFindingKindName(f.Kind)) + "] " + ToUtf8(f.Control) + ": " + ToUtf8(f.Details);
  return text.empty() ? "none" : text;
}

// Shows the form at that DPI while the findings are taken.
std::vector<test::TLayoutFinding> FindingsOf(TForm& Form, int Dpi) {
  Form.ChangeDpi(Dpi);
  Form.Show();
  Application.ProcessMessages();
  auto findings = test::CheckLayout(Form.Handle());
  Form.Hide();
  return findings;
}

// One fault of each kind, each on a control of its own.
class TFaultyForm : public TForm {
public:
  TFaultyForm() : TForm({.Caption = L"Faulty", .ClientWidth = 400, .ClientHeight = 310}) {
    lbClipped.SetAutoSize(false);
    lbClipped.SetBounds(10, 10, 40, 13);
    edOutOfOrder.SetTabStop(false);
    btOk.SetModalResult(mrOk);
    btCancel.SetModalResult(mrCancel);
    lvFiles.AddItem(L"report.txt", {L"12/13/2026 11:59:59 PM"});
  }
  TLabel lbClipped{this, {.Name = L"lbClipped", .Caption = L"Name of the task:"}};
  TButton btFirst{this, {.Name = L"btFirst", .Left = 60, .Top = 10, .Width = 75, .Height = 25, .Caption = L"First"}};
  TButton btSecond{this,
                   {.Name = L"btSecond", .Left = 100, .Top = 20, .Width = 75, .Height = 25, .Caption = L"Second"}};
  TLabel lbOutOfOrder{this, {.Left = 10, .Top = 50, .Caption = L"Path:"}};
  TEdit edOutOfOrder{this, {.Name = L"edOutOfOrder", .Left = 60, .Top = 50, .Width = 120, .Height = 21}};
  // An edit with no label of its own: it follows another input control.
  TEdit edUnnamed{this, {.Name = L"edUnnamed", .Left = 10, .Top = 195, .Width = 120, .Height = 21}};
  TComboBox cbUnnamed{this, {.Name = L"cbUnnamed", .Left = 200, .Top = 50, .Width = 120, .Height = 21}};
  TButton btAbove{this, {.Name = L"btAbove", .Left = 200, .Top = 10, .Width = 75, .Height = 25, .Caption = L"Above"}};
  // A picture button: no caption and no hint.
  TButton btGlyph{this, {.Name = L"btGlyph", .Left = 300, .Top = 10, .Width = 25, .Height = 25}};
  TLabel lbFiles{this, {.Left = 10, .Top = 80, .Caption = L"Files:"}};
  TListView lvFiles{this,
                    {.Name = L"lvFiles", .Left = 10, .Top = 96, .Width = 300, .Height = 80},
                    {.Columns = {{L"Name", 100}, {L"Changed", 60}}}};
  TButton btOutside{this,
                    {.Name = L"btOutside", .Left = 360, .Top = 190, .Width = 75, .Height = 25, .Caption = L"Outside"}};
  TButton btOk{this, {.Name = L"btOk", .Left = 160, .Top = 225, .Width = 75, .Height = 25, .Caption = L"OK"}};
  TButton btCancel{this,
                   {.Name = L"btCancel", .Left = 245, .Top = 225, .Width = 75, .Height = 25, .Caption = L"Cancel"}};
  // The label of the account's edit, then a check box: the accessibility
  // layer may still name the delay's edit by that label, past the check box.
  TLabeledEdit edAccount{
      this, {.Name = L"edAccount", .Left = 10, .Top = 280, .Width = 100, .Height = 21}, L"User account:"};
  TCheckBox cbDelay{this,
                    {.Name = L"cbDelay", .Left = 120, .Top = 282, .Width = 80, .Height = 17, .Caption = L"Delay"}};
  TEdit edDelay{this, {.Name = L"edDelay", .Left = 210, .Top = 280, .Width = 60, .Height = 21}};
};

// The same controls laid out soundly.
class TSoundForm : public TForm {
public:
  TSoundForm() : TForm({.Caption = L"Sound", .ClientWidth = 400, .ClientHeight = 200}) {
    btOk.SetModalResult(mrOk);
    btOk.SetDefault(true);
    btCancel.SetModalResult(mrCancel);
    btCancel.SetCancel(true);
    lvFiles.AddItem(L"report.txt", {L"12/13/2026 11:59:59 PM"});
    btAdd.SetHint(L"Add a file");
  }
  TLabel lbName{this, {.Name = L"lbName", .Left = 10, .Top = 13, .Caption = L"Name of the task:"}};
  TEdit edName{this, {.Name = L"edName", .Left = 130, .Top = 10, .Width = 200, .Height = 21}};
  TCheckBox cbEnabled{
      this, {.Name = L"cbEnabled", .Left = 10, .Top = 40, .Width = 200, .Height = 17, .Caption = L"Run when due"}};
  // After another input control, with a label of its own.
  TLabel lbDelay{this, {.Name = L"lbDelay", .Left = 220, .Top = 41, .Caption = L"Delay:"}};
  TEdit edDelay{this, {.Name = L"edDelay", .Left = 290, .Top = 38, .Width = 60, .Height = 21}};
  TLabel lbFiles{this, {.Left = 10, .Top = 64, .Caption = L"Files:"}};
  TListView lvFiles{this,
                    {.Name = L"lvFiles", .Left = 10, .Top = 80, .Width = 380, .Height = 80},
                    {.Columns = {{L"Name", 120}, {L"Changed", 180}}}};
  // A picture button named by its hint.
  TButton btAdd{this, {.Name = L"btAdd", .Left = 10, .Top = 168, .Width = 25, .Height = 25}};
  TButton btOk{this, {.Name = L"btOk", .Left = 230, .Top = 168, .Width = 75, .Height = 25, .Caption = L"OK"}};
  TButton btCancel{this,
                   {.Name = L"btCancel", .Left = 315, .Top = 168, .Width = 75, .Height = 25, .Caption = L"Cancel"}};
};

TEST(LayoutCheckTest, NamesEachFaultyControlWithItsKind) {
  struct TCase {
    test::TLayoutFindingKind Kind;
    const wchar_t* Control;
    const wchar_t* Details;  // a text the numbers come with
  };
  const TCase cases[] = {
      {test::lkClippedText, L"lbClipped", L"Name of the task:"},
      {test::lkOverlap, L"btFirst", L"btSecond"},
      {test::lkNotInTabOrder, L"edOutOfOrder", L""},
      {test::lkNoName, L"cbUnnamed", L""},
      {test::lkNoName, L"btGlyph", L""},
      {test::lkBorrowedLabel, L"edDelay", L"\"User account:\" by edAccount.EditLabel, the label of edAccount"},
      {test::lkTabOrderReversed, L"btAbove", L"cbUnnamed"},
      {test::lkNarrowColumn, L"lvFiles", L"11:59:59 PM"},
      {test::lkOutsideParent, L"btOutside", L""},
      {test::lkNoDefaultButton, L"btOk", L""},
      {test::lkNoCancelButton, L"btCancel", L""},
  };
  TFaultyForm form;
  for (const int dpi : {96, 144}) {
    const auto findings = FindingsOf(form, dpi);
    for (const TCase& c : cases) {
      const bool found = std::any_of(findings.begin(), findings.end(), [&](const test::TLayoutFinding& f) {
        return f.Kind == c.Kind && f.Control == c.Control && f.Details.find(c.Details) != std::wstring::npos &&
               f.Form == L"(anonymous namespace)::TFaultyForm";
      });
      EXPECT_TRUE(found) << dpi << " dpi: no [" << ToUtf8(test::LayoutFindingKindName(c.Kind)) << "] for "
                         << ToUtf8(c.Control) << "; found:" << Describe(findings);
    }
  }
}

// An edit after another input control has no label of its own: reported
// whether the accessibility layer names it by nothing (no name) or by the
// label of a control before it (borrowed label).
TEST(LayoutCheckTest, AnEditWithoutALabelOfItsOwnIsReportedWhateverTheLayerNamesItBy) {
  TFaultyForm form;
  for (const int dpi : {96, 144}) {
    const auto findings = FindingsOf(form, dpi);
    const bool found = std::any_of(findings.begin(), findings.end(), [](const test::TLayoutFinding& f) {
      return (f.Kind == test::lkNoName || f.Kind == test::lkBorrowedLabel) && f.Control == L"edUnnamed";
    });
    EXPECT_TRUE(found) << dpi << " dpi: edUnnamed not reported; found:" << Describe(findings);
  }
}

TEST(LayoutCheckTest, SoundFormHasNoFinding) {
  TSoundForm form;
  for (const int dpi : {96, 144}) {
    const auto findings = FindingsOf(form, dpi);
    EXPECT_TRUE(findings.empty()) << dpi << " dpi:" << Describe(findings);
  }
}

// A title in a bold font of its own, made after the form took its DPI (as
// a form's FormCreate or FormShow does): from the form's font handle alone
// its pixels count at 96 dpi and SetFont scales them a second time; from
// FormFont they are scaled once.
class TTitleForm : public TForm {
public:
  TTitleForm() : TForm({.Caption = L"Title", .ClientWidth = 300, .ClientHeight = 60}) {}
  void SetTitleFont(bool FromHandle) {
    TFont bold = FormFont();
    if (FromHandle) {
      bold = TFont();
      bold.AssignHandle(FontHandle());
    }
    bold.SetStyle(fsBold);
    lbTitle.SetFont(bold);
  }
  TLabel lbTitle{this, {.Name = L"lbTitle", .Left = 10, .Top = 10, .Caption = L"Typography"}};
};

// The title made at each look's DPI is found when it was scaled twice: made
// when the form shows (after a DPI change) or when the form is made on a
// screen of that DPI. A form made at 96 dpi whose title a DPI change then
// scales shows a sound font at 144 dpi, whatever the title was made from:
// the fault of a title made when the form is made only shows in a form
// made at 144 dpi, so the pictures of such a form are taken of one made at
// their DPI.
TEST(LayoutCheckTest, ALabelsOwnFontScaledTwiceIsFoundBesideItsLookAtTheOtherDpi) {
  enum TWhen { wnOnShow, wnMadeAtTheDpi, wnMadeAt96 };
  const struct {
    const char* Name;
    TWhen When;
    bool FromHandle, Found;
  } cases[] = {
      {"on show, from the handle", wnOnShow, true, true},
      {"on show, from FormFont", wnOnShow, false, false},
      {"made at the look's DPI, from the handle", wnMadeAtTheDpi, true, true},
      {"made at the look's DPI, from FormFont", wnMadeAtTheDpi, false, false},
      {"made at 96 dpi and scaled, from the handle", wnMadeAt96, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    test::TOwnFonts fonts;
    std::unique_ptr<TTitleForm> shown;
    std::vector<test::TLayoutFinding> findings;
    for (const int dpi : {96, 144}) {
      if (c.When == wnOnShow) {
        if (!shown) shown = std::make_unique<TTitleForm>();
        shown->ChangeDpi(dpi);
        shown->SetTitleFont(c.FromHandle);
      } else {
        const test::TWindowDpiScope screen(c.When == wnMadeAtTheDpi ? dpi : 96);
        shown = std::make_unique<TTitleForm>();
        shown->SetTitleFont(c.FromHandle);
        shown->ChangeDpi(dpi);
      }
      shown->Show();
      Application.ProcessMessages();
      findings = test::CheckLayout(shown->Handle(), &fonts);
      shown->Hide();
    }
    const bool found = std::any_of(findings.begin(), findings.end(), [](const test::TLayoutFinding& f) {
      return f.Kind == test::lkFontScale && f.Control == L"lbTitle";
    });
    EXPECT_EQ(found, c.Found) << Describe(findings);
  }
}

}  // namespace
