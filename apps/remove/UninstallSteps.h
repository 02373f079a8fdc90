#pragma once
// What CorvaneRemove removes before the setup's uninstaller runs, without
// the window: each step reports whether it worked and leaves the telling to
// the caller.
#include <string>

// Deletes Corvane.lnk from the user's Startup folder; true when it is gone
// (or the folder is unknown and nothing can be done).
bool DeleteEngineAutostart();
// Deletes Dir with everything below it; true when it is gone. Links inside
// are removed, never entered, so what they point to stays.
bool DeleteFolderTree(const std::wstring& Dir);
// The suite's temporary folder: the Windows temp folder + "Cv\".
std::wstring SuiteTempFolder();
// Deletes HKCU\Software\Corvane6 with everything below it; true when it is gone.
bool DeleteSuiteSettingsKey();
// The full path of the first "unins???.exe" in Folder; empty when there is none.
std::wstring FindUninstaller(const std::wstring& Folder);
// Starts the uninstaller through the shell; 0, or the system's error code.
unsigned StartUninstaller(const std::wstring& Path);
