// What F11 reads out of a control, for each kind of control a window has,
// with and without the radio-group reading of the scheduling wizard.
#include "ui/HintKey.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"

namespace {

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

TEST(HintKeyTest, TellsTheTextOfEachKindOfControl) {
  TControls c;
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
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Name);
    EXPECT_EQ(HintOrLabel(k.Control), k.Plain);
    EXPECT_EQ(HintOrLabel(k.Control, hrRadioGroup), k.RadioGroup);
  }
}

}  // namespace
