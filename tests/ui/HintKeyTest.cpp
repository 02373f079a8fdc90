// What F11 reads out of a control, for each kind of control a window has,
// with and without the radio-group reading; and F11 as every form routes it,
// on a dialog shown on the Xvfb screen.
#include "ui/HintKey.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/support/ModalScript.h"
#include "ui/ShowMessageDlg.h"

namespace {

// One form holding a control of each kind the hint reading tells apart. Members are built in
// declaration order, so Form exists before the controls that take &Form as parent, and Box exists
// before InBox.
struct TControls {
  TForm Form{{.ClientWidth = 300, .ClientHeight = 300}};
  TButton Plain{&Form, {.Width = 80, .Height = 25, .Caption = L"Plain"}};
  TButton Hinted{&Form, {.Width = 80, .Height = 25, .Caption = L"Hinted"}};
  TEdit Edit{&Form, {.Width = 80, .Height = 23}};
  TEdit Cued{&Form, {.Width = 80, .Height = 23}};
  TLabeledEdit Labelled{&Form, {.Top = 40, .Width = 80, .Height = 23}, L"Name:"};
  TLabeledEdit LabelledHint{&Form, {.Top = 80, .Width = 80, .Height = 23}, L"Path:"};
  TLabeledEdit LabelledCue{&Form, {.Top = 120, .Width = 80, .Height = 23}, L"Enter password:"};
  TRadioGroup Group{&Form, {.Top = 160, .Width = 120, .Height = 80, .Caption = L"Perform this task:"}};
  TGroupBox Box{&Form, {.Left = 150, .Top = 160, .Width = 120, .Height = 80, .Caption = L"Box"}};
  TButton InBox{&Box, {.Width = 80, .Height = 25, .Caption = L"In box"}};

  // Cued gets both a hint and a text hint so the table can show which one wins. Labelled gets
  // neither, so only its label is left to read. The group's second button gets no hint at all.
  TControls() {
    Hinted.SetHint(L"Starts the run");
    Edit.SetHint(L"Folder to search");
    Cued.SetHint(L"Password of the archive");
    Cued.SetTextHint(L"Password");
    LabelledHint.SetHint(L"Where the files go");
    LabelledCue.SetTextHint(L"Password");
    Group.SetItems({L"Daily", L"Weekly"});
    Group.Buttons(0)->SetHint(L"Every day");
    InBox.SetHint(L"Inside a box");
  }
};

// Each case gives the expected text of the plain reading and of the hrRadioGroup reading. For
// every control outside the radio group the two agree, while a radio button reads its group's
// caption even when it has a hint of its own.
TEST(HintKeyTest, TellsTheTextOfEachKindOfControl) {
  TControls c;
  // The cases hold references into c, which outlives the loop below.
  const struct {
    const char* Name;
    const TControl& Control;
    std::wstring Plain, RadioGroup;
  } cases[] = {
      {"a button without hint", c.Plain, L"", L""},
      {"a button's hint", c.Hinted, L"Starts the run", L"Starts the run"},
      {"an edit's hint", c.Edit, L"Folder to search", L"Folder to search"},
      {"an edit's text hint before its hint", c.Cued, L"Password", L"Password"},
      {"a labelled edit without hint: its label", c.Labelled, L"Name:", L"Name:"},
      {"a labelled edit's hint before its label", c.LabelledHint, L"Where the files go", L"Where the files go"},
      {"a labelled edit's text hint before its label", c.LabelledCue, L"Password", L"Password"},
      {"a radio button: its own hint, or its group's caption", *c.Group.Buttons(0), L"Every day",
       L"Perform this task:"},
      {"a radio button without hint", *c.Group.Buttons(1), L"", L"Perform this task:"},
      {"a group box is no radio group", c.InBox, L"Inside a box", L"Inside a box"},
  };
  // SCOPED_TRACE puts the case's name into any failure raised inside this pass.
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    EXPECT_EQ(HintOrLabel(k.Control), k.Plain);
    EXPECT_EQ(HintOrLabel(k.Control, hrRadioGroup), k.RadioGroup);
  }
}

class HintKeyRoute : public test::TDialogTest {};

// F11 on a dialog's control shows the control's text in one box, and the
// control never gets the key; a form whose own key preview takes F11 keeps it.
TEST_F(HintKeyRoute, F11OnADialogsControlShowsItsHintOnceAndGoesNoFurther) {
  // Two passes: in one the form's own key handler leaves F11 alone, in the other it takes F11 by
  // zeroing the key.
  for (const bool formTakesF11 : {false, true}) {
    SCOPED_TRACE(formTakesF11 ? "the form takes F11" : "the form leaves F11");
    // With KeyPreview set, the form's OnKeyDown sees each key before the focused edit does. That
    // is why formKeys below holds F11 in both passes.
    TForm dialog({.ClientWidth = 300, .ClientHeight = 120, .BorderStyle = bsDialog, .KeyPreview = true});
    TEdit edit(&dialog, {.Left = 10, .Top = 10, .Width = 200, .Height = 23});
    edit.SetHint(L"Folder to search");
    std::vector<WORD> editKeys, formKeys;
    // Records every key that reaches the edit.
    edit.OnKeyDown = [&](TControl*, WORD& Key, TShiftState) { editKeys.push_back(Key); };
    dialog.OnKeyDown = [&](TControl*, WORD& Key, TShiftState) {
      formKeys.push_back(Key);
      // Setting Key to 0 is how the form takes the key for itself.
      if (formTakesF11 && Key == VK_F11) Key = 0;
    };
    std::vector<std::wstring> boxes;
    std::vector<TMsgDialogType> types;
    // Runs for each modal form shown: first the dialog, then any box F11 opens on top of it. As
    // the expectations below show, AnswerBox records the box's text in boxes and closes it with
    // mrCancel, and it returns null for the dialog.
    Application.OnModalShown = [&](TForm& Shown) {
      if (auto* box = test::AnswerBox(Shown, boxes, mrCancel)) {
        types.push_back(box->DlgType());
        return;
      }
      edit.SetFocus();
      // F11 comes before F2. F2 shows that other keys still pass through to the edit, so a missing
      // F11 in editKeys comes from the hint route alone.
      FormDriver::PressKey(VK_F11);
      FormDriver::PressKey(VK_F2);
      dialog.SetModalResult(mrCancel);
    };
    dialog.ShowModal();
    EXPECT_EQ(formKeys, (std::vector<WORD>{VK_F11, VK_F2}));
    // The edit never sees F11 in either pass: either the hint route or the form has taken it.
    EXPECT_EQ(editKeys, std::vector<WORD>{VK_F2});
    // Exactly one box appears, and only when the form leaves F11. It carries the edit's hint and
    // has the custom dialog type.
    EXPECT_EQ(boxes, formTakesF11 ? std::vector<std::wstring>{} : std::vector<std::wstring>{L"Folder to search"});
    EXPECT_EQ(types, formTakesF11 ? std::vector<TMsgDialogType>{} : std::vector<TMsgDialogType>{mdtCustom});
  }
}

}  // namespace
