#pragma once
// Where the running program lives, what it is called, and its title and
// version texts from the executable's version resource.
#include <string>
#include <string_view>

#include "foundation/WinApiUtils.h"

// Set before the main routine runs.
extern std::wstring PrgPath;  // the executable's folder, with a trailing backslash
extern std::wstring PrgName;  // the executable's file name without extension
// The suite settings file Corvane.cfg, settled by InitLanguage (LangUtils).
extern std::wstring CfgFileName;
// Filled by InitProgramInfo(Parts); InternalName is the program's display
// name and Comments the long version text.
extern TFileVersionInfo VersInfo;

// The roaming application-data folder without trailing backslash; empty when
// the system cannot tell it.
std::wstring AppDataFolder();
// AppDataFolder + "\" + SubFolder, created with its parents when Create is
// true. PrgPath when the application-data folder is unknown or cannot be
// created.
std::wstring GetAppDataSubFolder(std::wstring_view SubFolder, bool Create);
std::wstring DocumentsFolder();
std::wstring ProgramFilesFolder();  // of the running process

// "Version 6.3.4" from Version "6.3.4.0" and Count 3: the translated word
// "Version", a blank and the first Count dot-separated parts.
std::wstring ShortVersionText(std::wstring_view Version, int Count);
// ShortVersionText of VersInfo.Version, or of the executable's file version
// (or Default) when VersInfo has none.
std::wstring ProgramVersionText(int Count, std::wstring_view Default);

// Fills VersInfo from the executable (AName, AVersion and ANotice stand in
// for a missing resource) and gives the display name, " (Version x.y.z)" and
// the executable's last-write date in the user's short date format.
void InitProgramInfoParts(std::wstring_view AName, std::wstring_view AVersion, std::wstring_view ANotice,
                          int ANumParts, std::wstring& Name, std::wstring& VersionText, std::wstring& Date);
// Title = Name followed by VersionText of InitProgramInfoParts.
void InitProgramInfo(std::wstring_view AName, std::wstring_view AVersion, std::wstring_view ANotice,
                     int ANumParts, std::wstring& Title, std::wstring& Date);

namespace InitProgDetail {
// InitProgramInfoParts for the executable ExeName.
void InitProgramInfoParts(const std::wstring& ExeName, std::wstring_view AName, std::wstring_view AVersion,
                          std::wstring_view ANotice, int ANumParts, std::wstring& Name,
                          std::wstring& VersionText, std::wstring& Date);
}  // namespace InitProgDetail
