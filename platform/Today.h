#pragma once
// Today's date, for the rules that count days (schedule steps). The local
// time comes through ILocalClock, so a test sets the day it needs.
#include <windows.h>

class ILocalClock {
public:
  virtual ~ILocalClock() = default;
  // GetLocalTime; a double may fill the date alone.
  virtual SYSTEMTIME LocalTime() = 0;
};

// Puts a clock in place (nullptr: the system's again) and returns the one that was.
ILocalClock* SetLocalClock(ILocalClock* Clock);

// The local date with the time of day 0 and its day of the week; raises
// EConvertError when the clock gives no valid date.
SYSTEMTIME Today();
