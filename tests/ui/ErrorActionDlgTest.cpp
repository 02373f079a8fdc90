// The error-action dialog, driven from inside its modal loop: the mask
// shown as ticks and read back on OK (bits without a box dropped), Cancel
// keeping the mask, the caption naming the action, and its pictures in both
// styles, at 96 and 144 dpi, in English and German.
#include "ui/ErrorActionDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/Forms.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "ui/WinUtils.h"

namespace {

class ErrorActionDlg : public test::TDialogTest {};

// Runs Action on the dialog when it is shown; a dialog left open ends with mrAbort.
void OnDialog(std::function<void(TErrorActionDialog&)> Action) {
  Application.OnModalShown = [Action](TForm& Form) {
    auto* dialog = dynamic_cast<TErrorActionDialog*>(&Form);
    ASSERT_NE(dialog, nullptr);
    Action(*dialog);
    Application.ProcessMessages();
    if (dialog->ModalResult() == mrNone) dialog->SetModalResult(mrAbort);
  };
}

TEST_F(ErrorActionDlg, TheMaskIsShownAsTicksAndOnlyOkReplacesIt) {
  struct TCase {
    const char* Name;
    int Mask;
    std::function<void(TErrorActionDialog&)> Answer;
    bool Result;
    int After;
  };
  const auto ok = [](TErrorActionDialog& D) { FormDriver::Click(D.OKBtn); };
  const TCase cases[] = {
      {"5 confirmed unchanged", 5, ok, true, 5},
      {"0x23: the bit without a box goes", 0x23, ok, true, 3},
      {"ticks changed, then OK", 5,
       [](TErrorActionDialog& D) {
         FormDriver::Tick(D.cbErr1, false);
         FormDriver::Tick(D.cbErr16, true);
         FormDriver::Click(D.OKBtn);
       },
       true, 20},
      {"Cancel keeps the mask", 0x23,
       [](TErrorActionDialog& D) {
         FormDriver::Tick(D.cbErr8, true);
         FormDriver::Click(D.CancelBtn);
       },
       false, 0x23},
      {"Esc keeps the mask", 7, [](TErrorActionDialog&) { FormDriver::PressKey(VK_ESCAPE); }, false, 7},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    int ticks = 0;
    OnDialog([&](TErrorActionDialog& D) {
      const std::pair<TCheckBox*, int> boxes[] = {
          {&D.cbErr1, 1}, {&D.cbErr2, 2}, {&D.cbErr4, 4}, {&D.cbErr8, 8}, {&D.cbErr16, 16}};
      for (const auto& [box, bit] : boxes)
        if (FormDriver::IsTicked(*box)) ticks |= bit;
      c.Answer(D);
    });
    int mask = c.Mask;
    EXPECT_EQ(SelectErrorAction(CenterPos, L"Shutdown", mask), c.Result);
    EXPECT_EQ(ticks, c.Mask & 31);
    EXPECT_EQ(mask, c.After);
  }
}

TEST_F(ErrorActionDlg, TheGroupCaptionNamesTheAction) {
  std::wstring caption, german;
  OnDialog([&](TErrorActionDialog& D) { caption = D.gbSettings.Caption(); });
  int mask = 0;
  SelectErrorAction(CenterPos, L"Standby", mask);
  EXPECT_EQ(caption, L"No Standby on these errors");
  test::UseGerman();
  OnDialog([&](TErrorActionDialog& D) { german = D.gbSettings.Caption(); });
  SelectErrorAction(CenterPos, L"Standby", mask);
  EXPECT_EQ(german, L"Kein Standby bei diesen Fehlern");
}

TEST_F(ErrorActionDlg, Pictures) {
  int saved = 0;
  test::ForEachLook(L"erroraction", [&](const std::wstring& Name, int Dpi, bool German) {
    TErrorActionDialog dialog;
    dialog.ChangeDpi(Dpi);
    Application.OnModalShown = [&](TForm& Form) {
      if (test::SettleAndSave(Name)) ++saved;
      Form.SetModalResult(mrCancel);
    };
    int mask = 5;
    dialog.Execute(CenterPos, German ? L"Herunterfahren" : L"Shutdown", mask);
  });
  EXPECT_EQ(saved, 8);
}

}  // namespace
