#pragma once
// Where the suite keeps its settings, where the backup engine is installed,
// how a program's own INI file is seeded when it is missing, and where the
// suite's logs go; the engine's command-line switches and exit texts, the
// log file of a task, paths given by volume label, and the program's own
// captions and about text.
//
// The default settings folder is "Corvane6" in the roaming application-data
// folder; the registry value IniPath under HKCU\Software\Corvane6 overrides
// it. The engine registers its path as the value Program under
// HKLM\Software\Corvane6. The previous major version kept its files in
// "Corvane5".
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/DateTimeFormat.h"

// The default settings folder, the Documents and the Program Files folders,
// each with a trailing backslash (an unknown folder stays empty; the default
// settings folder falls back to the program folder).
void GetUserFolders(std::wstring& AppPath, std::wstring& UserPath, std::wstring& ProgPath);
void GetAppAndUserFolders(std::wstring& AppPath, std::wstring& UserPath);

// The IniPath value as stored, or Default when the key or value is missing,
// empty or not text.
std::wstring ReadIniPathSetting(std::wstring_view Default);

// The full path of Corvane.exe from the current folder, the program folder or
// the registry (both registry views), or empty when there is none.
std::wstring FindEngineProgram();
// Where FindEngineProgram looks. The defaults are the suite's; the
// maintenance tools keep the lookup they have always made.
struct TEngineLookupOptions {
  // The current folder comes before the program folder.
  bool CurrentFolder = true;
  // The registry's other view is read when the process's own has no value.
  bool OtherRegistryView = true;
};
// Puts Options in place for the lookups from now on; the ones before.
TEngineLookupOptions SetEngineLookupOptions(const TEngineLookupOptions& Options);

// Seeds a program's INI file from the default settings folder. True when
// FileName is the default folder's own file, or when it was missing and the
// default folder has one (then copied); false otherwise.
bool CopyDefaultSettingsFile(const std::wstring& FileName);
// Copies Base\Corvane5\<name of FileName> to FileName when FileName is
// missing and that file exists.
void MigrateSettingsFile(std::wstring_view Base, const std::wstring& FileName);

// The folder for the suite's own logs, with a trailing backslash: the
// engine's log folder, else the settings folder, else the application-data
// folder.
std::wstring GetLogFolder();

// Placeholders that need the environment, the drives or the settings (the
// others are in foundation/PlaceHolders.h).

// The environment variable named between the first "(" and the next ")" of
// Text ("evar(TEMP)"); empty when a bracket is missing or it is undefined.
std::wstring GetEvarValue(std::wstring_view Text);
// "%volume%" replaced by Volume, each "%evar(NAME)%" by that variable (an
// undefined one stays as written), then the date placeholders with
// SuiteFormatSettings and BackupCount.
std::wstring ExpandVolumePlaceholders(std::wstring_view Text, std::wstring_view Volume, int BackupCount);
// The PathPlaceholders for a destination and a time: "%dest%" is Dest,
// "%drive%" its drive ("E:", "\\server\share"), "%volume%" the label of
// the volume Dest names (":label:\..." of a present volume) or lies on (a
// local or removable drive whose label can be read), else empty.
std::wstring ExpandPathPlaceholders(std::wstring_view Text, std::wstring_view Dest, TDateTime DateTime);

// Registry locations, for the programs and their tests.
inline constexpr wchar_t CvRegKey[] = L"Software\\Corvane6";
inline constexpr wchar_t CvRegIniPath[] = L"IniPath";
inline constexpr wchar_t CvRegProgram[] = L"Program";
inline constexpr wchar_t EngineExeName[] = L"Corvane.exe";

// The AES key mode for an encryption password: 0 for an empty one, 3
// (AES-256) for more than 15 characters, else 1 (AES-128).
int KeyModeOfPassword(std::wstring_view Password);

// Engine switches: a blank, "/" and the name, for a valued switch ":" and the
// value. A switch that holds a blank is put in double quotes as a whole
// (inner quotes doubled): ' "/ini:C:\My Files\a.ini"'.
std::wstring FormatSwitch(std::wstring_view Name);
std::wstring FormatSwitchValue(std::wstring_view Name, std::wstring_view Value);
std::wstring FormatSwitchInt(std::wstring_view Name, int32_t Value);

// The message for what WaitForProcess (foundation/WinExecute.h) returned for
// an engine run, followed by "!". Code is that full value: the engine's own
// codes 1 to 6 (with or without ProcessExitFlag) give its six texts; every
// other value - a crash such as 0xC0000005, a time-out (258), a still
// running process, a failed wait - gives "Unexpected error" with the value
// (without the flag) in hexadecimal. Only the low byte must not be taken:
// 0xC0000005 would then read as "Errors during backup".
std::wstring EngineExitText(uint32_t Code);

// The full path of the log the engine writes for the task file TaskFile
// (Global/LogName, with "%taskname%", "%dest%" and the path placeholders
// expanded; a relative name lies in GetLogFolder), or empty when the file is
// missing or unreadable or names no log. Shows no message.
std::wstring TaskLogFileName(const std::wstring& TaskFile);
// The same with the choices of the caller: the placeholders expanded for
// When (else the task's last backup, or now), a relative name below
// LogFolder, and DefaultName when the task names no log.
std::wstring TaskLogFileNameFor(const std::wstring& TaskFile, std::optional<TDateTime> When,
                                const std::wstring& LogFolder, const std::wstring& DefaultName);

// Paths given by volume label: ":label:\rest", a colon inside the label
// doubled.
//
// The source-drive sub-folder pattern of a backup: "Lw?" for German, else
// "Drv?".
std::wstring DefaultDriveId();
// The backup sub-folder for the drive of Path, with a trailing backslash:
// each "?" of DriveId replaced by the drive letter (else the letter
// appended), a network path without its leading backslashes, a path without
// a drive as it is.
std::wstring DriveIdDir(std::wstring_view DriveId, std::wstring_view Path);
// 0: Path is not given by volume label (left as it is); 1: the volume was
// found, Path is now the drive path and Volume the label; 2: Path is empty or
// no drive carries the volume. With Prompt the user is asked to insert the
// medium (VolumeRetryPrompt) until it is found or they give up.
int ResolveVolumePath(std::wstring& Path, std::wstring& Volume, bool Prompt);
// Path with a present volume replaced by its drive; otherwise Path as given.
std::wstring ResolveDestination(std::wstring_view Path, bool Prompt);
// False for an empty path and for a volume no drive carries.
bool IsDestinationAvailable(std::wstring_view Path);
// A path given by volume label becomes its drive path (empty when the
// volume is not there and the user gave up); a path on a local or removable
// drive with a label becomes the volume-label form; for any other path the
// user is told there is no volume name (VolumeErrorMessage) and the result
// is empty.
std::wstring MakeVolumePath(std::wstring_view Path);

// The messages of the volume routines. The program connects them to its
// message dialog; until then the retry question answers Cancel and the error
// is not shown, so nothing here waits for a user who cannot see a question.
// VolumeRetryPrompt shows Text with Retry and Cancel and is true for Retry;
// VolumeErrorMessage shows Text as an error at the mouse position.
using TVolumeRetryPrompt = std::function<bool(const std::wstring& Text)>;
using TVolumeErrorMessage = std::function<void(const std::wstring& Text)>;
extern TVolumeRetryPrompt VolumeRetryPrompt;
extern TVolumeErrorMessage VolumeErrorMessage;

// The date and time as the forms show them (DisplayDateTime); empty before
// 2000-01-01 00:00, the time an unset date stands for.
std::wstring FormatBackupTime(TDateTime DateTime);
// -1, 0 or 1 as A is earlier, equal or later than B, to the millisecond;
// both are date-times in the user's locale format, and a text that is none
// counts as 1899-12-30 00:00.
int CompareDateStrings(std::wstring_view A, std::wstring_view B);
// "no ", "1st ", "2nd ", "3rd ", "4th "... (translated).
std::wstring OrdinalText(int N);
// SizeToStr in the engine's steps (EngineSettings.LogSettings.DecimalSizes).
std::wstring SizeText(int64_t Size, bool WholeNoDecimals);
std::wstring UserNameText();
std::wstring BitnessText();  // " - 64-bit" or " - 32-bit"
// "Program - Text [file.ext]": the parts for an empty Text or FileName left out.
std::wstring MakeCaption(std::wstring_view Text, std::wstring_view FileName);
// "Program - 64-bit (Version 6.3)" with NumParts version parts; without the
// version for NumParts 0.
std::wstring ProgramTitle(int NumParts);
// The about text: the program, its version and DateText, the notice lines,
// and, when FileName (the engine) has a version resource, the package it
// belongs to.
std::wstring ProgramInfoText(const std::wstring& FileName, std::wstring_view DateText, int NumParts);
std::wstring NoticeText();
std::wstring NoticeLines();  // NoticeText, CR LF and the address line
// The help file beside the program, in the language's own version when the
// translation names one that exists.
std::wstring GetHelpFileName();
// Opens the help file (GetHelpFileName) at Topic ("page.html"; empty: its
// start page) in the system's help viewer, which belongs to no form. When
// the viewer refuses, HelpErrorMessage tells the user; without a viewer
// nothing happens. The help windows close when the program ends.
void ShowHelpTopic(const std::wstring& Topic);
// Shows "Help is not available on this system!" as an error; connected by
// the program to its message dialog like the volume messages (until then
// nothing is shown).
extern TVolumeErrorMessage HelpErrorMessage;
