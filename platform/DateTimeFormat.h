#pragma once
// Date and time patterns as the suite writes them ("yyyy-mm-dd-hh-nn",
// "dd.MM.yyyy", "hh:nn am/pm"). Letters are read without regard to case:
//
//   yyyy        the year with four digits (three or more y)
//   yy, y       the year's last two digits
//   m, mm       the month, without or with a leading zero; directly after an
//               hour (h, hh) they are the minute instead
//   d, dd       the day
//   h, hh       the hour; on a twelve-hour clock when the pattern holds am/pm,
//               a/p or ampm anywhere
//   n, nn       the minute
//   s, ss       the second
//   am/pm, a/p  the twelve-hour marker, written in the pattern's own case
//   ampm        the locale's marker (TimeAMString, TimePMString)
//   /  :        DateSeparator and TimeSeparator of the format settings
//   "x" 'x'     quoted text, copied as it stands
//
// Any other character is copied. Names of days and months are not part of
// the suite's patterns: "ddd" and "mmm" give the numbers.
#include <windows.h>

#include <string>
#include <string_view>

#include "platform/Format.h"

// A point in time as the settings records keep it: days since 1899-12-30,
// the time of day as the fraction.
using TDateTime = double;

// The date of a TDateTime, and back, in the proleptic Gregorian calendar of
// the years 1 to 9999 (a value outside them gives false). The time of day
// of a value before 1899-12-30 counts away from zero, as the run time keeps
// it; milliseconds are rounded, into the next day when need be.
TDateTime EncodeSystemTime(const SYSTEMTIME& Time);
bool DecodeSystemTime(TDateTime Value, SYSTEMTIME& Time);

std::wstring FormatDateTime(std::wstring_view Pattern, const SYSTEMTIME& Time,
                            const TFormatSettings& Settings = DefaultFormatSettings());

// The date in the short date format of the settings.
std::wstring DateToStr(const SYSTEMTIME& Date, const TFormatSettings& Settings = DefaultFormatSettings());

// What a date shown to the user holds.
enum TDateTimeParts { dtpDate, dtpTime, dtpDateTime, dtpDateTimeSeconds };

// A date or time as every form shows it: the short date and the time of the
// user's regional settings, as Windows' own programs write them. The
// program's language does not change it (a German catalogue with English
// regional settings shows 12/13/2026 8:00 AM). Locale names another locale
// for a caller that must show one. Files, logs and what the engine reads
// keep their own patterns (FormatDateTime). Empty where the system cannot
// write the value (before 1601).
std::wstring DisplayDateTime(const SYSTEMTIME& Time, TDateTimeParts Parts,
                             const wchar_t* Locale = LOCALE_NAME_USER_DEFAULT);
// The same for a TDateTime; empty for a value out of range.
std::wstring DisplayDateTime(TDateTime Value, TDateTimeParts Parts);

// A Windows LOCALE_SSHORTDATE picture ("d.M.yyyy", "M/d/yyyy") in the
// notation above: quoted text is kept, era marks (g, gg) are dropped.
std::wstring ConvertLocaleDateFormat(std::wstring_view WindowsPattern);
