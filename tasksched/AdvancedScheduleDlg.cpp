/*
 * Implements the advanced schedule dialog, along with helpers that map stored minutes to a unit
 * item, an up-down position, a maximum and a step, and back again. Execute loads a
 * TAdvancedSettings into the controls through ShowUnit and the enable helpers, runs the dialog
 * modally, and on OK writes the controls back. FormCloseQuery blocks OK while a repeating duration
 * is shorter than its interval. Changing a unit box proposes a value through the *Default helpers,
 * while loading uses the *UnitOf helpers so that stored values come through unchanged.
 * ShowAdvancedScheduleDialog runs Execute on a fresh instance through WithFreshDialog.
 */
#include "tasksched/AdvancedScheduleDlg.h"

#include <algorithm>
#include <cmath>

#include "foundation/BuConsts.h"
#include "foundation/ExtSysUtils.h"
#include "platform/Gettext.h"
#include "platform/Translate.h"
#include "tasksched/TaskSchedPrompts.h"
#include "tasksched/TaskTimes.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/WinUtils.h"

TAdvancedScheduleDialog* AdvancedScheduleDialog = nullptr;

namespace {

// Indices into imlGlyphs, matching the order in which FormCreate adds "ok" and "cancel".
enum TGlyph { giOk, giCancel };

constexpr int kMinutesPerHour = 60, kMinutesPerDay = 1440;
// The up-downs' maxima: a day less a minute, a week less an hour, ten years.
constexpr int kMaxMinutes = 1439, kMaxHours = 167, kMaxDays = 3650;

// Gregorian rule: 2024 is leap, 1900 is not (divisible by 100), 2000 is (divisible by 400).
bool IsLeapYear(int Year) { return (Year % 4 == 0 && Year % 100 != 0) || Year % 400 == 0; }

// Midnight of the local date: floor drops the fraction that holds the time of day, so x.75 (18:00)
// becomes x.0.
TDateTime Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return std::floor(EncodeSystemTime(now));
}

}  // namespace

TUnitValue RepeatUnitOf(int Minutes) {
  // A longer value than the box offers (another tool may have stored one) is
  // shown whole: clamped, it would be saved as another schedule unasked.
  if (Minutes % kMinutesPerHour != 0) return {ruMinutes, Minutes, std::max(kMaxMinutes, Minutes), 10};
  // Whole hours, 0 included: 120 gives hours at position 2 with max 167, and 14400 gives position
  // 240 with max 240.
  return {ruHours, Minutes / kMinutesPerHour, std::max(kMaxHours, Minutes / kMinutesPerHour), 1};
}

TUnitValue DurationUnitOf(int Minutes) {
  // Zero or negative means indefinitely; the Max of 0 is never applied, because ShowUnit sets no
  // up-down for that item.
  if (Minutes <= 0) return {ruIndefinitely, 0, 0, 1};
  return RepeatUnitOf(Minutes);
}

// Hours multiply by 60 and indefinitely gives 0 whatever position is left in the up-down; any
// other index, -1 included, passes the position through as minutes.
int RepeatMinutes(int Unit, int Position) {
  switch (Unit) {
    case ruHours: return Position * kMinutesPerHour;
    case ruIndefinitely: return 0;
    default: return Position;
  }
}

std::wstring RepetitionError(int MinutesInterval, int MinutesDuration) {
  // Interval 60 with duration 60 or 0 passes, while interval 60 with duration 30 gives the
  // message. SpanText receives seconds, hence the factor of 60.
  if (MinutesDuration <= 0 || MinutesDuration >= MinutesInterval) return {};
  // The service refuses such a pattern only when the task is registered,
  // long after the dialog that could mend it has closed.
  return SafeFormat(
      _(L"The duration of the repetition (%0:s) must not be shorter than its interval (%1:s)."),
      {SpanText(static_cast<uint32_t>(MinutesDuration) * 60), SpanText(static_cast<uint32_t>(MinutesInterval) * 60)});
}

TUnitValue RepeatUnitDefault(int Unit) {
  // Minutes propose 30 in steps of 10; any other index proposes 1 hour.
  if (Unit == ruMinutes) return {ruMinutes, 30, kMaxMinutes, 10};
  return {ruHours, 1, kMaxHours, 1};
}

TUnitValue LimitUnitOf(int Minutes) {
  // The largest unit that holds the limit whole, with room for it (days
  // keep the maximum a change to days offers): a limit rounded to a unit
  // would be saved as another one though nobody touched it.
  if (Minutes % kMinutesPerDay == 0) return {luDays, Minutes / kMinutesPerDay, kMaxDays, 1};
  if (Minutes % kMinutesPerHour == 0)
    return {luHours, Minutes / kMinutesPerHour, std::max(kMaxHours, Minutes / kMinutesPerHour), 1};
  return {luMinutes, Minutes, std::max(kMaxMinutes, Minutes), 10};
}

// Any index other than days or hours, -1 included, counts as minutes.
int LimitMinutes(int Unit, int Position) {
  switch (Unit) {
    case luDays: return Position * kMinutesPerDay;
    case luHours: return Position * kMinutesPerHour;
    default: return Position;
  }
}

TUnitValue LimitUnitDefault(int Unit) {
  switch (Unit) {
    case luDays: return {luDays, 3, kMaxDays, 1};
    case luHours: return {luHours, 6, kMaxHours, 1};
    default: return {luMinutes, 30, kMaxMinutes, 10};
  }
}

// For a Today of x.6 in a year that is not leap: floor(x.6) + 365 + 86399/86400. The leap test
// looks at Today's own year.
TDateTime ProposedEndDate(TDateTime Today) {
  SYSTEMTIME day;
  DecodeSystemTime(Today, day);
  return std::floor(Today) + (IsLeapYear(day.wYear) ? 366 : 365) + (23 * 3600 + 59 * 60 + 59) / 86400.0;
}

// With a Time of 14:35:50 this adds (14 * 60 + 35) / 1440 = 875/1440 to the date's midnight.
TDateTime EndDateOf(TDateTime Date, TDateTime Time) {
  SYSTEMTIME time;
  DecodeSystemTime(Time, time);
  return std::floor(Date) + (time.wHour * 60 + time.wMinute) / 1440.0;
}

// --- TAdvancedScheduleDialog ---------------------------------------------------------

TAdvancedScheduleDialog::TAdvancedScheduleDialog()
    : TForm({.Caption = N_(L"Advanced settings"),
             .ClientWidth = 740,
             .ClientHeight = 250,
             .BorderStyle = bsDialog,
             .BorderIcons = biSystemMenu,
             .Position = poScreenCenter,
             .KeyPreview = true}),
      cbExpire(this,
               {.Name = L"cbExpire", .Left = 8, .Top = 10, .Width = 120, .Height = 19, .Caption = N_(L"Expire:")}),
      dpExpire(this, {.Name = L"dpExpire", .Left = 132, .Top = 8, .Width = 130, .Height = 23}, dtkDate),
      dtExpire(this, {.Name = L"dtExpire", .Left = 268, .Top = 8, .Width = 100, .Height = 23}, dtkTime),
      cbRepeat(this,
               {.Name = L"cbRepeat", .Left = 8, .Top = 44, .Width = 360, .Height = 19, .Caption = N_(L"Repeat task:")}),
      paRepeat(this, {.Name = L"paRepeat", .Left = 8, .Top = 66, .Width = 372, .Height = 92}),
      laInterval(&paRepeat, {.Name = L"laInterval", .Left = 16, .Top = 7, .Caption = N_(L"Every:")}),
      edInterval(&paRepeat, {.Name = L"edInterval", .Left = 160, .Top = 3, .Width = 50, .Height = 23}),
      udInterval(&paRepeat, {.Name = L"udInterval", .Left = 210, .Top = 3, .Width = 17, .Height = 23}),
      cbRepUnit(&paRepeat, {.Name = L"cbRepUnit", .Left = 232, .Top = 3, .Width = 130, .Height = 23}, csDropDownList),
      laDuration(&paRepeat, {.Name = L"laDuration", .Left = 16, .Top = 35, .Caption = N_(L"for a duration of:")}),
      edDuration(&paRepeat, {.Name = L"edDuration", .Left = 160, .Top = 31, .Width = 50, .Height = 23}),
      udDuration(&paRepeat, {.Name = L"udDuration", .Left = 210, .Top = 31, .Width = 17, .Height = 23}),
      cbDurUnit(&paRepeat, {.Name = L"cbDurUnit", .Left = 232, .Top = 31, .Width = 130, .Height = 23}, csDropDownList),
      cbStopAtEnd(&paRepeat, {.Name = L"cbStopAtEnd",
                              .Left = 16,
                              .Top = 64,
                              .Width = 352,
                              .Height = 19,
                              .Caption = N_(L"Stop all running tasks at end of repetition duration")}),
      paLimit(this, {.Name = L"paLimit", .Left = 8, .Top = 164, .Width = 372, .Height = 62}),
      cbLimit(&paLimit, {.Name = L"cbLimit",
                         .Left = 0,
                         .Top = 4,
                         .Width = 368,
                         .Height = 19,
                         .Caption = N_(L"Stop task if it runs longer than:")}),
      edLimit(&paLimit, {.Name = L"edLimit", .Left = 160, .Top = 30, .Width = 50, .Height = 23}),
      udLimit(&paLimit, {.Name = L"udLimit", .Left = 210, .Top = 30, .Width = 17, .Height = 23}),
      cbLimitUnit(&paLimit, {.Name = L"cbLimitUnit", .Left = 232, .Top = 30, .Width = 130, .Height = 23},
                  csDropDownList),
      cbReRun(this, {.Name = L"cbReRun",
                     .Left = 392,
                     .Top = 10,
                     .Width = 340,
                     .Height = 19,
                     .Caption = N_(L"Run task as soon as possible after a scheduled start is missed")}),
      cbPower(this, {.Name = L"cbPower",
                     .Left = 392,
                     .Top = 38,
                     .Width = 340,
                     .Height = 19,
                     .Caption = N_(L"Start the task only if the computer is on AC power")}),
      cbOnBatteries(this, {.Name = L"cbOnBatteries",
                           .Left = 412,
                           .Top = 62,
                           .Width = 320,
                           .Height = 19,
                           .Caption = N_(L"Stop if the computer switches to battery power")}),
      cbWakeUp(this, {.Name = L"cbWakeUp",
                      .Left = 392,
                      .Top = 90,
                      .Width = 340,
                      .Height = 19,
                      .Caption = N_(L"Wake the computer to run this task")}),
      cbNetwork(this, {.Name = L"cbNetwork",
                       .Left = 392,
                       .Top = 118,
                       .Width = 340,
                       .Height = 19,
                       .Caption = N_(L"Start the task only if a network connection is available")}),
      OKBtn(this, {.Name = L"OKBtn", .Left = 524, .Top = 204, .Width = 100, .Height = 36, .Caption = N_(L"OK")}),
      CancelBtn(this,
                {.Name = L"CancelBtn", .Left = 632, .Top = 204, .Width = 100, .Height = 36, .Caption = N_(L"Cancel")}) {
  paRepeat.SetBevelOuter(bvNone);
  paLimit.SetBevelOuter(bvNone);
  dpExpire.SetHint(N_(L"Select date"));
  dtExpire.SetHint(N_(L"Select time"));
  // The unit lists after the numbers tell what their number's label tells.
  cbRepUnit.SetHint(N_(L"Every:"));
  cbDurUnit.SetHint(N_(L"for a duration of:"));
  cbLimitUnit.SetHint(N_(L"Stop task if it runs longer than:"));
  cbRepUnit.SetItems({N_(L"hour(s)"), N_(L"minute(s)")});
  cbDurUnit.SetItems({N_(L"hour(s)"), N_(L"minute(s)"), N_(L"indefinitely")});
  cbLimitUnit.SetItems({N_(L"day(s)"), N_(L"hour(s)"), N_(L"minute(s)")});
  // Each up-down drives its edit's text; a minimum of 1 keeps the arrows from stepping down to 0.
  for (auto [edit, upDown] :
       {std::pair{&edInterval, &udInterval}, std::pair{&edDuration, &udDuration}, std::pair{&edLimit, &udLimit}}) {
    upDown->SetAssociate(edit);
    upDown->SetMin(1);
  }
  SetButtonGlyphs(imlGlyphs, {{&OKBtn, giOk}, {&CancelBtn, giCancel}});
  SetOkCancel(OKBtn, CancelBtn);
  cbExpire.OnClick = [this](TControl*) { cbExpireClick(); };
  cbRepeat.OnClick = [this](TControl*) { EnableRepeatControls(); };
  cbStopAtEnd.OnClick = [this](TControl*) { EnableRepeatControls(); };
  cbLimit.OnClick = [this](TControl*) { EnableLimitControls(cbLimit.Checked()); };
  cbPower.OnClick = [this](TControl*) { cbPowerClick(); };
  cbRepUnit.OnSelect = [this](TControl*) { cbRepUnitChange(); };
  cbDurUnit.OnSelect = [this](TControl*) { cbDurUnitCloseUp(); };
  cbLimitUnit.OnSelect = [this](TControl*) { cbLimitUnitChange(); };
  OnShow = [this](TControl*) { FormShow(); };
  OnCloseQuery = [this](TControl*, bool& CanClose) { FormCloseQuery(CanClose); };
  // Runs last, so the translation reaches every control and caption built above.
  FormCreate();
}

void TAdvancedScheduleDialog::FormCreate() {
  // Translates before ShowUnit builds the edit hints from Box.Text(), so those hints carry the
  // translated unit names.
  TranslateComponent(*this);
  AddIcons(imlGlyphs, {L"ok", L"cancel"});
  LoadDefaultIcons({&imlGlyphs.SVGIconItems()});
  imlGlyphs.DPIChanged(PixelsPerInch());
  SetReadOnlyTabStops(*this, ScreenReaderActive);
  dpExpire.SetDate(Today());
  // Defaults for a dialog shown without Execute: today at noon (half a day) and a repeat every
  // hour.
  dtExpire.SetTime(0.5);
  ShowUnit(edInterval, udInterval, cbRepUnit, RepeatUnitDefault(ruHours));
}

void TAdvancedScheduleDialog::FormShow() {
  dpExpire.SetFormat(PickerDateFormat);
  dtExpire.SetFormat(PickerTimeFormat);
  FitFormToWorkArea(*this);
}

void TAdvancedScheduleDialog::ShowUnit(TEdit& Edit, TUpDown& UpDown, TComboBox& Box, const TUnitValue& Value) {
  // The enum value is the item index, so each enum's order must match its box's items: hours,
  // minutes, indefinitely; and days, hours, minutes.
  Box.SetItemIndex(Value.Unit);
  // The box check matters because ruIndefinitely is 2, which in the limit box is luMinutes; only
  // the duration box has an "indefinitely" item.
  if (Value.Unit == ruIndefinitely && &Box == &cbDurUnit) {
    // No number: the box beside says it all.
    Edit.SetText(L"");
    Edit.SetHint(L"");
  } else {
    // Max is set before Position so that a stored value above the previous maximum fits the range.
    UpDown.SetMax(Value.Max);
    UpDown.SetIncrement(Value.Increment);
    UpDown.SetPosition(Value.Position);
    // Names the unit as the box now shows it, e.g. "Number of minute(s)".
    Edit.SetHint(_(L"Number of ") + Box.Text());
  }
  // Picking or leaving "indefinitely" changes whether the duration number applies, so its enabling
  // is recomputed.
  if (&Box == &cbDurUnit) EnableRepeatControls();
}

void TAdvancedScheduleDialog::EnableRepeatControls() {
  const bool enabled = cbRepeat.Checked();
  // Every child of paRepeat follows cbRepeat first; the duration edit and up-down are then turned
  // off again while "indefinitely" is chosen.
  for (int i = 0; i < paRepeat.ControlCount(); ++i) paRepeat.Controls(i)->SetEnabled(enabled);
  const bool duration = enabled && cbDurUnit.ItemIndex() != ruIndefinitely;
  edDuration.SetEnabled(duration);
  udDuration.SetEnabled(duration);
}

void TAdvancedScheduleDialog::EnableLimitControls(bool AEnable) {
  for (TControl* control : std::initializer_list<TControl*>{&edLimit, &udLimit, &cbLimitUnit})
    control->SetEnabled(AEnable);
}

void TAdvancedScheduleDialog::cbExpireClick() {
  dpExpire.SetEnabled(cbExpire.Checked());
  dtExpire.SetEnabled(cbExpire.Checked());
}

// The battery stop applies only under cbPower: checking power also checks it, and unchecking power
// clears and disables it.
void TAdvancedScheduleDialog::cbPowerClick() {
  cbOnBatteries.SetEnabled(cbPower.Checked());
  cbOnBatteries.SetChecked(cbPower.Checked());
}

void TAdvancedScheduleDialog::cbRepUnitChange() {
  ShowUnit(edInterval, udInterval, cbRepUnit, RepeatUnitDefault(cbRepUnit.ItemIndex()));
}

void TAdvancedScheduleDialog::cbDurUnitCloseUp() {
  const int unit = cbDurUnit.ItemIndex();
  ShowUnit(edDuration, udDuration, cbDurUnit, unit == ruIndefinitely ? DurationUnitOf(0) : RepeatUnitDefault(unit));
}

void TAdvancedScheduleDialog::FormCloseQuery(bool& CanClose) {
  // Only an OK close with repetition on is checked; Cancel, or repetition turned off, always
  // closes.
  if (ModalResult() != mrOk || !cbRepeat.Checked()) return;
  // E.g. every 2 hours (120) for 90 minutes: 90 < 120, so the dialog stays open.
  const std::wstring error = RepetitionError(RepeatMinutes(cbRepUnit.ItemIndex(), udInterval.Position()),
                                             RepeatMinutes(cbDurUnit.ItemIndex(), udDuration.Position()));
  if (error.empty()) return;
  // Shows the message, moves the focus to the duration and keeps the dialog open so the user can
  // mend it.
  TaskSchedPrompts().ShowError(error);
  edDuration.SetFocus();
  CanClose = false;
}

void TAdvancedScheduleDialog::cbLimitUnitChange() {
  ShowUnit(edLimit, udLimit, cbLimitUnit, LimitUnitDefault(cbLimitUnit.ItemIndex()));
}

bool TAdvancedScheduleDialog::Execute(TAdvancedSettings& AdvSet) {
  cbExpire.SetChecked(AdvSet.UseEndDate);
  // Called directly so that the pickers' enabling matches the loaded check.
  cbExpireClick();
  // With no end date stored, the pickers propose a year ahead; that proposal is kept only if the
  // user checks cbExpire before OK.
  const TDateTime end = AdvSet.UseEndDate ? AdvSet.EndDate : ProposedEndDate(Today());
  dpExpire.SetDate(std::floor(end));
  // The part after floor is the time of day: .75 shows as 18:00.
  dtExpire.SetTime(end - std::floor(end));
  cbRepeat.SetChecked(AdvSet.RepeatTask);
  // Loading uses the *UnitOf mappings, which keep any stored value exactly, unlike the *Default
  // proposals used when a box changes.
  ShowUnit(edInterval, udInterval, cbRepUnit, RepeatUnitOf(AdvSet.MinutesInterval));
  ShowUnit(edDuration, udDuration, cbDurUnit, DurationUnitOf(AdvSet.MinutesDuration));
  cbStopAtEnd.SetChecked(AdvSet.StopEndDuration);
  EnableRepeatControls();
  cbLimit.SetChecked(AdvSet.UseLimit);
  cbReRun.SetChecked(AdvSet.ReRun);
  cbPower.SetChecked(AdvSet.PowerOnly);
  cbOnBatteries.SetEnabled(AdvSet.PowerOnly);
  // Shown checked only while power-only is on, following the same rule as cbPowerClick.
  cbOnBatteries.SetChecked(AdvSet.PowerOnly && AdvSet.StopBattery);
  cbWakeUp.SetChecked(AdvSet.WakeUp);
  cbNetwork.SetChecked(AdvSet.NetworkOnly);
  EnableLimitControls(AdvSet.UseLimit);
  ShowUnit(edLimit, udLimit, cbLimitUnit, LimitUnitOf(AdvSet.MinutesLimit));
  // Anything but OK leaves AdvSet untouched.
  if (ShowModal() != mrOk) return false;

  AdvSet.UseEndDate = cbExpire.Checked();
  if (AdvSet.UseEndDate) AdvSet.EndDate = EndDateOf(dpExpire.Date(), dtExpire.Time());
  // Interval, duration and limit are written even when their check box is off, so the numbers
  // survive until the option is turned on again.
  AdvSet.MinutesInterval = RepeatMinutes(cbRepUnit.ItemIndex(), udInterval.Position());
  AdvSet.RepeatTask = cbRepeat.Checked();
  AdvSet.MinutesDuration = RepeatMinutes(cbDurUnit.ItemIndex(), udDuration.Position());
  AdvSet.StopEndDuration = cbStopAtEnd.Checked();
  AdvSet.MinutesLimit = LimitMinutes(cbLimitUnit.ItemIndex(), udLimit.Position());
  AdvSet.UseLimit = cbLimit.Checked();
  AdvSet.ReRun = cbReRun.Checked();
  AdvSet.PowerOnly = cbPower.Checked();
  // Read as shown: with cbPower off, this box was cleared at load or by cbPowerClick.
  AdvSet.StopBattery = cbOnBatteries.Checked();
  AdvSet.WakeUp = cbWakeUp.Checked();
  AdvSet.NetworkOnly = cbNetwork.Checked();
  return true;
}

bool ShowAdvancedScheduleDialog(TAdvancedSettings& AdvSet) {
  return WithFreshDialog(AdvancedScheduleDialog,
                         [&](TAdvancedScheduleDialog& Dialog) { return Dialog.Execute(AdvSet); });
}
