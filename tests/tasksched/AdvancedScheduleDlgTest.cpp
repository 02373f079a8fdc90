// The advanced schedule options: the unit each number is shown in and the
// minutes it is saved as, the proposed expiry, and the dialog driven from
// inside its modal loop (ticks, pickers, unit changes, OK and Cancel), with
// its pictures in both styles, at 96 and 144 dpi, in English and German.
#include "tasksched/AdvancedScheduleDlg.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "tests/support/DialogTest.h"
#include "tests/support/FormDriver.h"
#include "tests/tasksched/ScriptedPrompts.h"
#include "tests/tasksched/TaskTestHelpers.h"

using tasktest::At;

namespace {

// Each case gives the stored minutes, the unit, position, maximum and increment they are shown
// with, and the minutes saved back. Whole days or hours take that unit (4320 = 3 days, 1500 = 25
// hours), and other counts stay in minutes with step 10. A value above a unit's usual maximum
// raises the maximum to itself: 12000 shows as 200 hours with maximum 200 instead of 167.
TEST(AdvancedSchedule, TheUnitOfEachNumberAndTheMinutesSavedBack) {
  struct TCase {
    const char* Name;
    bool Limit;
    int Minutes;
    TUnitValue Shown;
    int Saved;
  };
  const TCase cases[] = {
      {"interval 90 in minutes", false, 90, {ruMinutes, 90, 1439, 10}, 90},
      {"interval 120 in hours", false, 120, {ruHours, 2, 167, 1}, 120},
      {"duration 480 in hours", false, 480, {ruHours, 8, 167, 1}, 480},
      {"limit 4320 in days", true, 4320, {luDays, 3, 3650, 1}, 4320},
      {"limit 10100 whole, in minutes", true, 10100, {luMinutes, 10100, 10100, 10}, 10100},
      {"limit 1500 in hours", true, 1500, {luHours, 25, 167, 1}, 1500},
      {"limit 1530 whole, in minutes", true, 1530, {luMinutes, 1530, 1530, 10}, 1530},
      {"limit of 200 hours", true, 12000, {luHours, 200, 200, 1}, 12000},
      {"limit 90 in minutes", true, 90, {luMinutes, 90, 1439, 10}, 90},
      {"ten years of limit keep their maximum", true, 3650 * 1440, {luDays, 3650, 3650, 1}, 3650 * 1440},
      {"an interval of 10 days stored elsewhere is kept", false, 14400, {ruHours, 240, 240, 1}, 14400},
      {"and one of 2000 minutes", false, 2000, {ruMinutes, 2000, 2000, 10}, 2000},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TUnitValue shown = c.Limit ? LimitUnitOf(c.Minutes) : RepeatUnitOf(c.Minutes);
    EXPECT_EQ(shown.Unit, c.Shown.Unit);
    EXPECT_EQ(shown.Position, c.Shown.Position);
    EXPECT_EQ(shown.Max, c.Shown.Max);
    EXPECT_EQ(shown.Increment, c.Shown.Increment);
    // Converting the shown unit and position back must give the stored minutes; for example,
    // luDays 3 gives 4320.
    EXPECT_EQ(c.Limit ? LimitMinutes(shown.Unit, shown.Position) : RepeatMinutes(shown.Unit, shown.Position), c.Saved);
  }
}

TEST(AdvancedSchedule, ADurationOfNoneIsIndefinitelyAndNeverBelowTheInterval) {
  // A duration of 0 has no number: it is shown as indefinitely and saves back as 0.
  const TUnitValue none = DurationUnitOf(0);
  EXPECT_EQ(none.Unit, ruIndefinitely);
  EXPECT_EQ(RepeatMinutes(none.Unit, none.Position), 0);
  EXPECT_EQ(DurationUnitOf(480).Unit, ruHours);
  EXPECT_EQ(DurationUnitOf(90).Unit, ruMinutes);
  const struct {
    int Interval, Duration;
    const wchar_t* Error;
  } cases[] = {
      {90, 0, L""},
      {90, 90, L""},
      {90, 120, L""},
      {90, 60, L"The duration of the repetition (1 hour) must not be shorter than its interval (1 hour 30 minutes)."},
      {1440, 30, L"The duration of the repetition (30 minutes) must not be shorter than its interval (1 day)."},
  };
  // An empty text means accepted, either no duration (0) or one at least as long as the interval;
  // a shorter one is refused with both spans written out, 60 minutes as "1 hour" and 1440 as "1
  // day".
  for (const auto& c : cases) EXPECT_EQ(RepetitionError(c.Interval, c.Duration), c.Error) << c.Duration;
}

TEST(AdvancedSchedule, TheProposedExpiryAndTheStoredTime) {
  // A year ahead at 23:59:59: 366 days from a day of a leap year.
  EXPECT_DOUBLE_EQ(ProposedEndDate(At(2024, 2, 10)), At(2025, 2, 10, 23, 59, 59));
  // From a day of 2023, a year on lands on 29 February 2024, and the time 14:20 gives way to
  // 23:59:59.
  EXPECT_DOUBLE_EQ(ProposedEndDate(At(2023, 3, 1, 14, 20)), At(2024, 2, 29, 23, 59, 59));
  // Seconds of the time picker are dropped.
  EXPECT_DOUBLE_EQ(EndDateOf(At(2026, 5, 4, 9, 0), At(1899, 12, 30, 17, 45, 30)), At(2026, 5, 4, 17, 45));
}

// Each test gets a fresh fixture; Prompts is where the tests read the messages the dialog asked
// (Kinds, Asked), and they stay there across the dialogs shown within one test.
class AdvancedScheduleDlg : public test::TDialogTest {
protected:
  tasktest::TScriptedPrompts Prompts;
};

// Runs Action on the dialog when it is shown; a dialog left open, or kept
// open by a refused OK, ends with mrAbort.
void OnDialog(std::function<void(TAdvancedScheduleDialog&)> Action) {
  // The handler runs inside the modal loop once the dialog is shown, long after OnDialog has
  // returned, so Action is captured by value. ProcessMessages lets what the action posted run
  // before the result is looked at.
  Application.OnModalShown = [Action](TForm& Form) {
    auto* dialog = dynamic_cast<TAdvancedScheduleDialog*>(&Form);
    ASSERT_NE(dialog, nullptr);
    Action(*dialog);
    Application.ProcessMessages();
    // An OK the dialog refuses would keep it open for good: the test fails
    // instead of hanging.
    if (dialog->ModalResult() == mrOk && !dialog->CloseQuery()) {
      ADD_FAILURE() << "OK was refused";
      dialog->SetModalResult(mrAbort);
    }
    // Any other result, such as mrCancel from a Cancel click, is left for the loop to act on.
    if (dialog->ModalResult() == mrNone) dialog->SetModalResult(mrAbort);
  };
}

// An item chosen in the open list of the box.
void Choose(TComboBox& Box, int Index) {
  // CB_SETCURSEL alone does not notify the parent, so the CBN_SELCHANGE that a user's choice would
  // bring is sent to the parent by hand, with the box's ID and handle.
  SendMessageW(Box.Handle(), CB_SETCURSEL, static_cast<WPARAM>(Index), 0);
  SendMessageW(GetParent(Box.Handle()), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(Box.Handle()), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(Box.Handle()));
}

TDateTime Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The floor drops the time of day, giving today's local midnight, the kind of value
  // ProposedEndDate was given in the test above.
  return std::floor(EncodeSystemTime(now));
}

TAdvancedSettings Loaded() {
  // A stored record with every option on: interval 90 minutes, duration 480 (8 hours), limit 10080
  // (7 days). ReRun and WakeUp are left at their defaults, which the tests expect to be off.
  TAdvancedSettings set;
  set.UseEndDate = true;
  set.EndDate = At(2027, 6, 30, 18, 15);
  set.RepeatTask = true;
  set.MinutesInterval = 90;
  set.MinutesDuration = 480;
  set.StopEndDuration = true;
  set.UseLimit = true;
  set.MinutesLimit = 10080;
  set.PowerOnly = true;
  set.StopBattery = true;
  set.NetworkOnly = true;
  return set;
}

TEST_F(AdvancedScheduleDlg, TheRecordIsShownAndOkSavesIt) {
  TAdvancedSettings set = Loaded();
  OnDialog([](TAdvancedScheduleDialog& D) {
    EXPECT_TRUE(FormDriver::IsTicked(D.cbExpire));
    EXPECT_TRUE(D.dpExpire.Enabled());
    EXPECT_DOUBLE_EQ(std::floor(FormDriver::ReadDate(D.dpExpire)), At(2027, 6, 30));
    EXPECT_EQ(D.cbRepUnit.ItemIndex(), ruMinutes);
    EXPECT_EQ(FormDriver::Read(D.edInterval), L"90");
    EXPECT_EQ(D.cbDurUnit.ItemIndex(), ruHours);
    EXPECT_EQ(FormDriver::Read(D.edDuration), L"8");
    EXPECT_TRUE(D.edInterval.Enabled());
    EXPECT_EQ(D.cbLimitUnit.ItemIndex(), luDays);
    // 10080 minutes are whole days, so the limit shows 7 with the days hint.
    EXPECT_EQ(FormDriver::Read(D.edLimit), L"7");
    EXPECT_TRUE(D.edLimit.Enabled());
    EXPECT_TRUE(FormDriver::IsTicked(D.cbOnBatteries));
    EXPECT_TRUE(D.cbOnBatteries.Enabled());
    EXPECT_FALSE(FormDriver::IsTicked(D.cbWakeUp));
    EXPECT_EQ(D.edLimit.Hint(), L"Number of day(s)");
    FormDriver::Click(D.OKBtn);
  });
  ASSERT_TRUE(ShowAdvancedScheduleDialog(set));
  // OK on a dialog nobody touched writes back the same date and minutes.
  EXPECT_DOUBLE_EQ(set.EndDate, Loaded().EndDate);
  EXPECT_EQ(set.MinutesInterval, 90);
  EXPECT_EQ(set.MinutesDuration, 480);
  EXPECT_EQ(set.MinutesLimit, 10080);
  EXPECT_TRUE(set.UseEndDate && set.RepeatTask && set.StopEndDuration && set.UseLimit && set.PowerOnly &&
              set.StopBattery && set.NetworkOnly);
  EXPECT_FALSE(set.ReRun || set.WakeUp);
}

// What a trigger stored and nobody touched comes back unchanged on OK.
TEST_F(AdvancedScheduleDlg, UntouchedValuesComeBackAsTheyWereAndIndefinitelyStays) {
  TAdvancedSettings set = Loaded();
  set.MinutesInterval = 90;
  set.MinutesDuration = 0;
  // 10100 minutes are no whole number of hours, so the limit stays in minutes and must come back
  // as 10100.
  set.MinutesLimit = 10100;
  OnDialog([](TAdvancedScheduleDialog& D) {
    EXPECT_EQ(D.cbRepUnit.ItemIndex(), ruMinutes);
    EXPECT_EQ(FormDriver::Read(D.edInterval), L"90");
    EXPECT_EQ(D.cbDurUnit.ItemIndex(), ruIndefinitely);
    EXPECT_EQ(D.cbDurUnit.Text(), L"indefinitely");
    // With no duration the number box and its spin are empty and disabled, but the unit box stays
    // enabled so a unit can be chosen.
    EXPECT_EQ(FormDriver::Read(D.edDuration), L"");
    EXPECT_FALSE(D.edDuration.Enabled());
    EXPECT_FALSE(D.udDuration.Enabled());
    EXPECT_TRUE(D.cbDurUnit.Enabled());
    FormDriver::Click(D.OKBtn);
  });
  ASSERT_TRUE(ShowAdvancedScheduleDialog(set));
  EXPECT_TRUE(set.RepeatTask);
  EXPECT_EQ(set.MinutesInterval, 90);
  EXPECT_EQ(set.MinutesDuration, 0);
  EXPECT_EQ(set.MinutesLimit, 10100);

  // Chosen in the box, a duration ends; chosen again, it is gone.
  OnDialog([](TAdvancedScheduleDialog& D) {
    Choose(D.cbDurUnit, ruHours);
    EXPECT_TRUE(D.edDuration.Enabled());
    // Choosing hours proposes 1; one spin up makes 2 hours, saved as 120 minutes.
    EXPECT_EQ(FormDriver::Read(D.edDuration), L"1");
    FormDriver::ClickSpin(D.udDuration, btNext);
    // Clearing the repeat box disables the duration; ticking it again enables it with its number
    // kept, as the 120 saved below shows.
    FormDriver::Tick(D.cbRepeat, false);
    EXPECT_FALSE(D.edDuration.Enabled());
    FormDriver::Tick(D.cbRepeat, true);
    EXPECT_TRUE(D.edDuration.Enabled());
    FormDriver::Click(D.OKBtn);
  });
  ASSERT_TRUE(ShowAdvancedScheduleDialog(set));
  EXPECT_EQ(set.MinutesDuration, 120);
  OnDialog([](TAdvancedScheduleDialog& D) {
    // Choosing indefinitely again saves 0, whatever number was there.
    Choose(D.cbDurUnit, ruIndefinitely);
    EXPECT_FALSE(D.edDuration.Enabled());
    FormDriver::Click(D.OKBtn);
  });
  ASSERT_TRUE(ShowAdvancedScheduleDialog(set));
  EXPECT_EQ(set.MinutesDuration, 0);
}

TEST_F(AdvancedScheduleDlg, ADurationBelowTheIntervalIsRefusedInTheDialog) {
  TAdvancedSettings set = Loaded();
  set.MinutesInterval = 90;
  set.MinutesDuration = 480;
  bool refused = false, acceptedLater = false;
  OnDialog([&](TAdvancedScheduleDialog& D) {
    Choose(D.cbDurUnit, ruMinutes);  // proposes 30 minutes
    // What the modal loop asks once OK has set the result.
    D.SetModalResult(mrOk);
    // 30 minutes are below the 90-minute interval: CloseQuery refuses, raises one error and puts
    // the focus on the duration box.
    refused = !D.CloseQuery();
    EXPECT_EQ(TControl::FindControl(GetFocus()), &D.edDuration);
    // Without the repeat box nothing repeats, and nothing is refused.
    FormDriver::Tick(D.cbRepeat, false);
    D.SetModalResult(mrOk);
    // With repeat unticked the same 30 minutes pass.
    acceptedLater = D.CloseQuery();
    FormDriver::Click(D.CancelBtn);
  });
  // Cancel makes the call return false and leaves the stored 480.
  EXPECT_FALSE(ShowAdvancedScheduleDialog(set));
  EXPECT_TRUE(refused);
  EXPECT_TRUE(acceptedLater);
  ASSERT_EQ(Prompts.Kinds(), std::vector<std::wstring>{L"error"});
  EXPECT_EQ(Prompts.Asked[0].Text,
            L"The duration of the repetition (30 minutes) must not be shorter than its interval (1 hour 30 minutes).");
  EXPECT_EQ(set.MinutesDuration, 480);

  // Mended, OK closes the dialog.
  OnDialog([](TAdvancedScheduleDialog& D) {
    // A new dialog starts again from the stored 8 hours, so minutes are chosen again before 90 is
    // typed; 90 equals the interval and passes without a further prompt.
    Choose(D.cbDurUnit, ruMinutes);
    FormDriver::SetText(D.edDuration, L"90");
    FormDriver::Click(D.OKBtn);
  });
  ASSERT_TRUE(ShowAdvancedScheduleDialog(set));
  EXPECT_EQ(set.MinutesDuration, 90);
  EXPECT_EQ(Prompts.Asked.size(), 1u);
}

TEST_F(AdvancedScheduleDlg, WithoutExpiryAYearAheadIsProposedButNotTaken) {
  TAdvancedSettings set;
  // The default record has expiry, repeat and limit off; the end date set here must survive OK
  // untouched.
  set.EndDate = At(2020, 1, 1, 12, 0);
  OnDialog([](TAdvancedScheduleDialog& D) {
    EXPECT_FALSE(FormDriver::IsTicked(D.cbExpire));
    EXPECT_FALSE(D.dpExpire.Enabled());
    EXPECT_FALSE(D.dtExpire.Enabled());
    // The date picker holds the proposal made from today's midnight, and the time picker 23:59.
    EXPECT_DOUBLE_EQ(std::floor(FormDriver::ReadDate(D.dpExpire)), std::floor(ProposedEndDate(Today())));
    SYSTEMTIME time;
    DecodeSystemTime(FormDriver::ReadDate(D.dtExpire), time);
    EXPECT_EQ(time.wHour * 60 + time.wMinute, 23 * 60 + 59);
    // The repeat and limit controls follow their boxes.
    EXPECT_FALSE(D.edInterval.Enabled());
    EXPECT_FALSE(D.cbStopAtEnd.Enabled());
    EXPECT_FALSE(D.edLimit.Enabled());
    EXPECT_FALSE(D.cbOnBatteries.Enabled());
    FormDriver::Click(D.OKBtn);
  });
  ASSERT_TRUE(ShowAdvancedScheduleDialog(set));
  EXPECT_FALSE(set.UseEndDate);
  EXPECT_DOUBLE_EQ(set.EndDate, At(2020, 1, 1, 12, 0));
}

TEST_F(AdvancedScheduleDlg, AnEndTimeIsStoredWithoutSeconds) {
  TAdvancedSettings set;
  OnDialog([](TAdvancedScheduleDialog& D) {
    FormDriver::Tick(D.cbExpire, true);
    EXPECT_TRUE(D.dpExpire.Enabled());
    EXPECT_TRUE(D.dtExpire.Enabled());
    // 2028 is a leap year, so 29 February is a valid date; the 30 seconds set on the time picker
    // are dropped on OK.
    FormDriver::SetDate(D.dpExpire, At(2028, 2, 29));
    FormDriver::SetDate(D.dtExpire, At(2028, 2, 29, 17, 45, 30));
    FormDriver::Click(D.OKBtn);
  });
  ASSERT_TRUE(ShowAdvancedScheduleDialog(set));
  EXPECT_TRUE(set.UseEndDate);
  EXPECT_DOUBLE_EQ(set.EndDate, At(2028, 2, 29, 17, 45));
}

TEST_F(AdvancedScheduleDlg, TheBatteryBoxFollowsTheAcPowerBox) {
  TAdvancedSettings set = Loaded();
  OnDialog([](TAdvancedScheduleDialog& D) {
    FormDriver::Tick(D.cbPower, false);
    // Clearing the AC-power box clears and disables the battery box; ticking AC power again shows
    // the battery box ticked again.
    EXPECT_FALSE(FormDriver::IsTicked(D.cbOnBatteries));
    EXPECT_FALSE(D.cbOnBatteries.Enabled());
    FormDriver::Tick(D.cbPower, true);
    EXPECT_TRUE(FormDriver::IsTicked(D.cbOnBatteries));
    EXPECT_TRUE(D.cbOnBatteries.Enabled());
    FormDriver::Tick(D.cbOnBatteries, false);
    FormDriver::Click(D.OKBtn);
  });
  ASSERT_TRUE(ShowAdvancedScheduleDialog(set));
  EXPECT_TRUE(set.PowerOnly);
  EXPECT_FALSE(set.StopBattery);
  // A battery box left ticked while the AC-power box is clear is not shown ticked.
  set.PowerOnly = false;
  set.StopBattery = true;
  OnDialog([](TAdvancedScheduleDialog& D) {
    EXPECT_FALSE(FormDriver::IsTicked(D.cbOnBatteries));
    FormDriver::Click(D.OKBtn);
  });
  ASSERT_TRUE(ShowAdvancedScheduleDialog(set));
  // The inconsistent stored pair is saved back with the battery box off.
  EXPECT_FALSE(set.StopBattery);
}

TEST_F(AdvancedScheduleDlg, AChangeOfUnitProposesANumber) {
  TAdvancedSettings set;
  set.RepeatTask = true;
  set.UseLimit = true;
  set.MinutesInterval = 120;
  set.MinutesDuration = 60;
  set.MinutesLimit = 90;
  OnDialog([](TAdvancedScheduleDialog& D) {
    // The proposals do not convert the old value: 90 minutes becomes 3 days, then 6 hours, each
    // with that unit's maximum and hint.
    Choose(D.cbLimitUnit, luDays);
    EXPECT_EQ(D.udLimit.Position(), 3);
    EXPECT_EQ(D.udLimit.Max(), 3650);
    EXPECT_EQ(D.edLimit.Hint(), L"Number of day(s)");
    Choose(D.cbLimitUnit, luHours);
    EXPECT_EQ(D.udLimit.Position(), 6);
    EXPECT_EQ(D.udLimit.Max(), 167);
    Choose(D.cbRepUnit, ruMinutes);
    EXPECT_EQ(D.udInterval.Position(), 30);
    EXPECT_EQ(D.udInterval.Max(), 1439);
    EXPECT_EQ(D.udInterval.Increment(), 10);
    Choose(D.cbDurUnit, ruMinutes);
    EXPECT_EQ(D.udDuration.Position(), 30);
    // One spin up on each minutes box adds the increment of 10, so 30 becomes 40; a duration of 40
    // equals the interval of 40, so OK is accepted.
    FormDriver::ClickSpin(D.udInterval, btNext);
    FormDriver::ClickSpin(D.udDuration, btNext);
    FormDriver::Click(D.OKBtn);
  });
  ASSERT_TRUE(ShowAdvancedScheduleDialog(set));
  EXPECT_EQ(set.MinutesLimit, 6 * 60);
  EXPECT_EQ(set.MinutesInterval, 40);
  EXPECT_EQ(set.MinutesDuration, 40);
}

TEST_F(AdvancedScheduleDlg, CancelLeavesTheRecordUnchanged) {
  const TAdvancedSettings before = Loaded();
  TAdvancedSettings set = before;
  OnDialog([](TAdvancedScheduleDialog& D) {
    // Every box and a unit are changed before Cancel, so any field written back early would show
    // in the checks below.
    FormDriver::Tick(D.cbExpire, false);
    FormDriver::Tick(D.cbRepeat, false);
    FormDriver::Tick(D.cbLimit, false);
    FormDriver::Tick(D.cbPower, false);
    FormDriver::Tick(D.cbWakeUp, true);
    FormDriver::Tick(D.cbReRun, true);
    Choose(D.cbLimitUnit, luMinutes);
    FormDriver::Click(D.CancelBtn);
  });
  EXPECT_FALSE(ShowAdvancedScheduleDialog(set));
  EXPECT_EQ(set.UseEndDate, before.UseEndDate);
  EXPECT_DOUBLE_EQ(set.EndDate, before.EndDate);
  EXPECT_EQ(set.RepeatTask, before.RepeatTask);
  EXPECT_EQ(set.StopEndDuration, before.StopEndDuration);
  EXPECT_EQ(set.UseLimit, before.UseLimit);
  EXPECT_EQ(set.ReRun, before.ReRun);
  EXPECT_EQ(set.PowerOnly, before.PowerOnly);
  EXPECT_EQ(set.StopBattery, before.StopBattery);
  EXPECT_EQ(set.WakeUp, before.WakeUp);
  EXPECT_EQ(set.NetworkOnly, before.NetworkOnly);
  EXPECT_EQ(set.MinutesLimit, before.MinutesLimit);
  EXPECT_EQ(set.MinutesInterval, before.MinutesInterval);
  EXPECT_EQ(set.MinutesDuration, before.MinutesDuration);
}

TEST_F(AdvancedScheduleDlg, Pictures) {
  int saved = 0;
  test::ForEachLook(L"advancedschedule", [&](const std::wstring& Name, int Dpi, bool) {
    // A fresh dialog for each look, moved to the look's DPI before Execute shows it.
    TAdvancedScheduleDialog dialog;
    dialog.ChangeDpi(Dpi);
    Application.OnModalShown = [&](TForm& Form) {
      // Each shown dialog is pictured once and then cancelled, so Execute returns and the next
      // look starts; saved counts only the pictures that were really saved.
      if (test::SettleAndSave(Name)) ++saved;
      Form.SetModalResult(mrCancel);
    };
    // A repetition without end shows the duration's box alone.
    TAdvancedSettings set = Loaded();
    set.MinutesDuration = 0;
    dialog.Execute(set);
  });
  // Eight looks, from two styles, two DPIs and two languages, each expected to save its picture.
  EXPECT_EQ(saved, 8);
}

}  // namespace
