#pragma once
// Where the suite keeps its settings, where the backup engine is installed,
// how a program's own INI file is seeded when it is missing, and where the
// suite's logs go.
//
// The default settings folder is "Corvane6" in the roaming application-data
// folder; the registry value IniPath under HKCU\Software\Corvane6 overrides
// it. The engine registers its path as the value Program under
// HKLM\Software\Corvane6. The previous major version kept its files in
// "Corvane5".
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
