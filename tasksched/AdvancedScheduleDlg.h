#pragma once
// The advanced options of a scheduled task's trigger and settings: expiry,
// repetition, time limit, and the power, wake and network conditions. The
// choice of unit beside each number is a plain mapping the tests call
// directly.
#include "platform/ComCtrls.h"
#include "platform/DateTimeFormat.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

struct TAdvancedSettings {
  bool UseEndDate = false;
  bool RepeatTask = false;
  bool StopEndDuration = false;
  bool UseLimit = false;
  bool ReRun = false;
  bool PowerOnly = false;
  bool StopBattery = false;
  bool WakeUp = false;
  bool NetworkOnly = false;
  TDateTime EndDate = 0;
  int MinutesLimit = 0;
  int MinutesInterval = 0;
  int MinutesDuration = 0;
};

// The items of the unit boxes; only the duration's offers "indefinitely"
// (MinutesDuration 0: the pattern repeats as long as the trigger is
// active).
enum TRepeatUnit { ruHours, ruMinutes, ruIndefinitely };
enum TLimitUnit { luDays, luHours, luMinutes };

// A number as its up-down shows it: the unit box's item, the position and
// the up-down's maximum and step.
struct TUnitValue {
  int Unit = 0;
  int Position = 0;
  int Max = 0;
  int Increment = 1;
};

// Interval and duration: minutes unless a whole number of hours; the
// maximum grows to hold a longer stored value, so that it is kept as it is.
TUnitValue RepeatUnitOf(int Minutes);
// The duration: as RepeatUnitOf, "indefinitely" for 0.
TUnitValue DurationUnitOf(int Minutes);
// The minutes of a position in its unit; 0 for "indefinitely".
int RepeatMinutes(int Unit, int Position);
// Empty when a repeating trigger's duration (0: indefinitely) is at least
// its interval, as the service requires; else the text that says so.
std::wstring RepetitionError(int MinutesInterval, int MinutesDuration);
// What a change of the repeat unit proposes.
TUnitValue RepeatUnitDefault(int Unit);
// The limit: days for a whole number of days, hours for a whole number of
// hours, else minutes; the maximum grows to hold a longer stored value.
TUnitValue LimitUnitOf(int Minutes);
int LimitMinutes(int Unit, int Position);
TUnitValue LimitUnitDefault(int Unit);
// The expiry proposed while none is set: a year from Today (366 days in a
// leap year) at 23:59:59.
TDateTime ProposedEndDate(TDateTime Today);
// The date of Date and the hour and minute of Time (seconds dropped).
TDateTime EndDateOf(TDateTime Date, TDateTime Time);

class TAdvancedScheduleDialog : public TForm {
public:
  TAdvancedScheduleDialog();

  // True on OK, and then AdvSet holds the dialog's values; false leaves it.
  bool Execute(TAdvancedSettings& AdvSet);

  TSVGIconImageList imlGlyphs{this, 24};

  TCheckBox cbExpire;
  TDateTimePicker dpExpire;
  TDateTimePicker dtExpire;
  TCheckBox cbRepeat;
  TPanel paRepeat;
  TLabel laInterval;
  TEdit edInterval;
  TUpDown udInterval;
  TComboBox cbRepUnit;
  TLabel laDuration;
  TEdit edDuration;
  TUpDown udDuration;
  TComboBox cbDurUnit;
  TCheckBox cbStopAtEnd;
  TPanel paLimit;
  TCheckBox cbLimit;
  TEdit edLimit;
  TUpDown udLimit;
  TComboBox cbLimitUnit;
  TCheckBox cbReRun;
  TCheckBox cbPower;
  TCheckBox cbOnBatteries;
  TCheckBox cbWakeUp;
  TCheckBox cbNetwork;
  TLmButton OKBtn;
  TLmButton CancelBtn;

  void EnableRepeatControls();
  void EnableLimitControls(bool AEnable);

private:
  void FormCreate();
  void FormShow();
  void cbExpireClick();
  void cbPowerClick();
  void cbRepUnitChange();
  void cbDurUnitCloseUp();
  void cbLimitUnitChange();
  void FormCloseQuery(bool& CanClose);
  void ShowUnit(TEdit& Edit, TUpDown& UpDown, TComboBox& Box, const TUnitValue& Value);
};

// The dialog being shown by ShowAdvancedScheduleDialog, or null.
extern TAdvancedScheduleDialog* AdvancedScheduleDialog;

// A fresh dialog's Execute.
bool ShowAdvancedScheduleDialog(TAdvancedSettings& AdvSet);
