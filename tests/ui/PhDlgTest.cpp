// The placeholder dialog, driven from inside its modal loop: the list each
// group opens with, the switches between lists, the count of the
// alternating entries and its limits, the text each choice yields, Cancel,
// and pictures of the date, time, path, mail and after-backup lists in both
// styles, at 96 and 144 dpi, in English and German.
#include "ui/PhDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Forms.h"
#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "ui/WinUtils.h"

namespace {

class PhDlg : public test::TDialogTest {
protected:
  // After Action, ProcessMessages lets the clicks take effect. If the dialog still has no modal
  // result, it is ended with mrAbort, so the modal loop always returns even when Action only reads
  // the dialog.
  void Drive(std::function<void(TPlaceHolderDialog&)> Action) {
    Application.OnModalShown = [Action](TForm& Form) {
      auto* dialog = dynamic_cast<TPlaceHolderDialog*>(&Form);
      ASSERT_NE(dialog, nullptr);
      Action(*dialog);
      Application.ProcessMessages();
      if (dialog->ModalResult() == mrNone) dialog->SetModalResult(mrAbort);
    };
  }
  // Clicks radio button Index of the group on Sheet, as a user would, so any sheet switch the
  // click triggers happens.
  static void Choose(TPlaceHolderDialog& D, TPhSheet Sheet, int Index) {
    FormDriver::Click(*D.Group(Sheet).Buttons(Index));
  }
};

TEST_F(PhDlg, EachChoiceYieldsItsText) {
  struct TCase {
    const char* Name;
    TPhType Type;
    std::function<void(TPlaceHolderDialog&)> Choose;
    std::wstring Text;
  };
  // OK with nothing chosen yields the entry each group opens with.
  const auto ok = [](TPlaceHolderDialog& D) { FormDriver::Click(D.OKBtn); };
  const std::vector<TCase> cases = {
      {"time opens the date list", ptTime, ok, L"%date%"},
      {"Other there gives the time list", ptTime,
       [](TPlaceHolderDialog& D) {
         // Entry 12 of the date list switches to the time list, with its first entry selected.
         Choose(D, psDateTime, 12);
         EXPECT_EQ(D.ActiveSheet(), psTime);
         EXPECT_EQ(D.Group(psTime).ItemIndex(), 0);
         FormDriver::Click(D.OKBtn);
       },
       L"%time%"},
      {"alternating weeks with 4", ptTime,
       [](TPlaceHolderDialog& D) {
         Choose(D, psDateTime, 12);
         // Entry 4 of the time list shows the count edit and its up-down; the typed 4 goes into
         // the placeholder as %w#4%.
         Choose(D, psTime, 4);
         EXPECT_TRUE(D.reCycle->Visible());
         EXPECT_TRUE(D.udCycle->Visible());
         FormDriver::SetText(*D.reCycle, L"4");
         FormDriver::Click(D.OKBtn);
       },
       L"%w#4%"},
      {"the weeks stop at 53", ptTime,
       [](TPlaceHolderDialog& D) {
         Choose(D, psDateTime, 12);
         Choose(D, psTime, 4);
         // A value of 60 comes out as 53.
         D.reCycle->SetValue(60);
         FormDriver::Click(D.OKBtn);
       },
       L"%w#53%"},
      {"versions stop at 99", ptTime,
       [](TPlaceHolderDialog& D) {
         Choose(D, psDateTime, 12);
         Choose(D, psTime, 3);
         // Entry 7 takes a count up to 99, so 500 comes out as 99; choosing entry 3 first does not
         // change that.
         Choose(D, psTime, 7);
         D.reCycle->SetValue(500);
         FormDriver::Click(D.OKBtn);
       },
       L"%v#99%"},
      {"back to the date list from the time list", ptTime,
       [](TPlaceHolderDialog& D) {
         Choose(D, psDateTime, 12);
         // Entry 12 of the time list leads back to the date list.
         Choose(D, psTime, 12);
         EXPECT_EQ(D.ActiveSheet(), psDateTime);
         Choose(D, psDateTime, 6);
         FormDriver::Click(D.OKBtn);
       },
       L"%week%"},
      {"after backup: date and time, then the year", ptPostEx,
       [](TPlaceHolderDialog& D) {
         // The after-backup list opens on entry 1. Its entry 0 switches to the date list, where
         // entry 11 yields %year%.
         EXPECT_EQ(D.Group(psPostExec).ItemIndex(), 1);
         Choose(D, psPostExec, 0);
         Choose(D, psDateTime, 11);
         FormDriver::Click(D.OKBtn);
       },
       L"%year%"},
      {"after backup: the status", ptPostEx,
       [](TPlaceHolderDialog& D) {
         Choose(D, psPostExec, 10);
         FormDriver::Click(D.OKBtn);
       },
       L"%status%"},
      {"before backup: the first task entry", ptPreEx, ok, L"%taskname%"},
      {"path: other environment variables", ptPath,
       [](TPlaceHolderDialog& D) {
         Choose(D, psPath, 9);
         Choose(D, psSystem, 7);
         FormDriver::Click(D.OKBtn);
       },
       L"%commonprogramfiles(x86)%"},
      {"the last log entry is an entry, no switch", ptBuLog,
       [](TPlaceHolderDialog& D) {
         Choose(D, psBuLog, 9);
         // Unlike entry 12 of the date and time lists, the last log entry keeps the sheet.
         EXPECT_EQ(D.ActiveSheet(), psBuLog);
         FormDriver::Click(D.OKBtn);
       },
       L"%volume%"},
      {"other logs", ptOtherLog,
       [](TPlaceHolderDialog& D) {
         Choose(D, psOtherLog, 6);
         FormDriver::Click(D.OKBtn);
       },
       L"%computername%"},
      {"portable", ptPortable, ok, L"%device%"},
      {"Cancel", ptMail, [](TPlaceHolderDialog& D) { FormDriver::Click(D.CancelBtn); }, L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Drive(c.Choose);
    // Each case starts with an empty third argument. Cancel yields an empty string.
    EXPECT_EQ(SelectPlaceholder(CenterPos, c.Type, L""), c.Text);
  }
}

TEST_F(PhDlg, TheListsShowTheirEntries) {
  std::vector<std::wstring> before, log;
  std::wstring mailCaption;
  // The action only reads the dialog, so Drive ends it with mrAbort.
  Drive([&](TPlaceHolderDialog& D) {
    before = D.Group(psPreExec).Items();
    log = D.Group(psBuLog).Items();
    mailCaption = D.Group(psMail).Caption();
  });
  SelectPlaceholder(CenterPos, ptMail, L"Send report");
  ASSERT_EQ(before.size(), 9u);
  EXPECT_EQ(before.back(), L"Password");
  EXPECT_EQ(log[8], L"Drive of destination");
  // The mail group's caption carries the text passed to SelectPlaceholder.
  EXPECT_EQ(mailCaption, L"Placeholder for Send report");
}

TEST_F(PhDlg, Pictures) {
  struct TShot {
    const wchar_t* Name;
    TPhType Type;
    std::function<void(TPlaceHolderDialog&)> Prepare;
  };
  const std::vector<TShot> shots = {
      {L"placeholder-date", ptTime, nullptr},
      {L"placeholder-time", ptTime,
       [](TPlaceHolderDialog& D) {
         // The item indexes and the count are set directly rather than clicked, so no sheet switch
         // runs. The picture shows whatever state these setters leave.
         D.Group(psDateTime).SetItemIndex(12);
         D.Group(psTime).SetItemIndex(4);
         D.reCycle->SetValue(4);
       }},
      {L"placeholder-path", ptPath, nullptr},
      {L"placeholder-mail", ptMail, nullptr},
      {L"placeholder-afterbackup", ptPostEx, nullptr},
  };
  int saved = 0;
  test::ForEachLook(L"", [&](const std::wstring& Suffix, int Dpi, bool German) {
    for (const TShot& shot : shots) {
      TPlaceHolderDialog dialog;
      dialog.ChangeDpi(Dpi);
      // The hook is installed again for every shot. It captures shot and dialog by reference, and
      // both live until Execute returns.
      Application.OnModalShown = [&](TForm& Form) {
        if (shot.Prepare) shot.Prepare(dialog);
        if (test::SettleAndSave(shot.Name + Suffix)) ++saved;
        Form.SetModalResult(mrCancel);
      };
      dialog.Execute(CenterPos, shot.Type, German ? L"Bericht senden" : L"Send report");
    }
  });
  // 40 means five shots in each look ForEachLook runs. The empty prefix makes each file name the
  // shot's name followed by the look's suffix.
  EXPECT_EQ(saved, 40);
}

}  // namespace
