#pragma once
// Placeholders of the form "%name%" in paths, file names and task settings:
// the date and time, week and month numbers, counters that cycle with the
// date or the number of backups, known folders, the user and computer name.
// The engine expands the same names in its task files; the suite expands
// them where it must know the final name itself.
//
// Names are recognised ignoring case and every occurrence is replaced. The
// entries of a table are applied in table order, each to the text the
// earlier ones left. A value that cannot be determined becomes an empty
// text; names outside the tables stay as they are. Nothing here raises.
#include <windows.h>

#include <array>
#include <string>
#include <string_view>

#include "platform/Format.h"

inline constexpr std::array<std::wstring_view, 14> DatePlaceholders = {
    L"%date%", L"%yaw%", L"%dow%",  L"%ldow%",   L"%dnw%", L"%day%",  L"%week%",
    L"%dom%",  L"%wom%", L"%month%", L"%lmonth%", L"%year%", L"%user%", L"%computer%"};
// In the "#?" entries the user puts a cycle length for "?" ("%w#4%").
inline constexpr std::array<std::wstring_view, 12> TimePlaceholders = {
    L"%time%", L"%hour%", L"%minute%", L"%d#?%",         L"%w#?%",     L"%m#?%",
    L"%y#?%",  L"%v#?%",  L"%username%", L"%computername%", L"%volume%", L"%mode%"};
inline constexpr std::array<std::wstring_view, 11> FolderPlaceholders = {
    L"%perspath%", L"%apppath%",  L"%profile%",  L"%desktop%",      L"%favorites%", L"%progfiles%",
    L"%progpath%", L"%username%", L"%computername%", L"%user%", L"%computer%"};
inline constexpr std::array<std::wstring_view, 10> EnvFolderPlaceholders = {
    L"%appdata%",             L"%localappdata%",       L"%allusersprofile%",         L"%public%",
    L"%programfiles%",        L"%commonprogramfiles%", L"%programfiles(x86)%",       L"%commonprogramfiles(x86)%",
    L"%programdata%",         L"%userprofile%"};
// Offered by the placeholder picker and written for the engine; the suite
// expands only the entries it shares with the other tables.
inline constexpr std::array<std::wstring_view, 8> ReportPlaceholders = {
    L"%taskname%", L"%username%", L"%computername%", L"%start%", L"%end%", L"%duration%", L"%status%", L"%computer%"};
inline constexpr std::array<std::wstring_view, 13> DevicePlaceholders = {
    L"%device%", L"%date%", L"%yaw%",  L"%dow%",  L"%ldow%",  L"%dnw%",  L"%day%",
    L"%week%",   L"%dom%",  L"%wom%",  L"%month%", L"%lmonth%", L"%year%"};
// The engine's task settings ("%taskname%" is expanded by TaskLogFileName).
inline constexpr std::array<std::wstring_view, 10> TaskPlaceholders = {
    L"%taskname%", L"%dest%", L"%zipname%", L"%sysdir%",  L"%taskdir%",
    L"%progpath%", L"%username%", L"%password%", L"%logfile%", L"%status%"};
// What ExpandPathPlaceholders (foundation/CvUtils.h) expands, in its order.
inline constexpr std::array<std::wstring_view, 10> PathPlaceholders = {
    L"%date%", L"%time%", L"%yaw%", L"%yam%", L"%year%", L"%username%", L"%computername%", L"%dest%", L"%drive%",
    L"%volume%"};

// Where the expansions read the local time: once per expansion, so a text
// expanded around midnight does not mix two days. Tests put a fixed clock in
// place.
class IPlaceholderClock {
public:
  virtual ~IPlaceholderClock() = default;
  virtual SYSTEMTIME Now() = 0;
};
// Puts Clock in place (nullptr: the system's again) and returns the one that was.
IPlaceholderClock* SetPlaceholderClock(IPlaceholderClock* Clock);
SYSTEMTIME PlaceholderNow();

// Text with every occurrence of Placeholder, found ignoring case, replaced
// by Value. The inserted values are not searched again.
std::wstring ReplacePlaceholder(std::wstring_view Text, std::wstring_view Placeholder, std::wstring_view Value);
// Text without any ".".
std::wstring RemoveDots(std::wstring_view Text);

// The value of "%yaw%" for a date: the year, "-" and the ISO 8601 week with
// two digits. In January a week above 25 (one of the previous year) takes
// the previous year; a late-December day in week 1 keeps its own year, as
// the engine writes it.
std::wstring YearAndWeekText(const SYSTEMTIME& Date);

// The date, time, counter, user and computer placeholders, with the names of
// days and months from FormatSettings. The counters ("%d#7%": the day of the
// year in a cycle of 7; w week, m month, y year, v BackupCount) are expanded
// only for a BackupCount above 0, the first distinct one of each kind.
std::wstring ExpandDatePlaceholdersFmt(std::wstring_view Text, const TFormatSettings& FormatSettings,
                                       int BackupCount);
// The same with the process's formats (SuiteFormatSettings).
std::wstring ExpandDatePlaceholders(std::wstring_view Text, int BackupCount);
// The known-folder and environment-folder placeholders, each folder without
// a trailing backslash; "%user%" and "%computer%" become empty here.
std::wstring ExpandFolderPlaceholders(std::wstring_view Text);
// The leading folders of Path before the first part that holds a "%", each
// followed by a backslash; Path itself when it holds no "%".
std::wstring PathBeforePlaceholders(std::wstring_view Path);
