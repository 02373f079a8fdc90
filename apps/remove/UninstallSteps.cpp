/*
 * Carries out CorvaneRemove's removal steps without any window: each returns success, a path or an
 * error code and shows nothing, leaving messages to the caller.
 */
#include "apps/remove/UninstallSteps.h"

#include <windows.h>

#include <knownfolders.h>

#include "files/FileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinExecute.h"
#include "foundation/WinShell.h"

bool DeleteEngineAutostart() {
  const std::wstring startup = GetKnownFolder(FOLDERID_Startup);
  // Without a known Startup folder there is no link to delete, which counts as success.
  if (startup.empty()) return true;
  return DeleteFileIfExists(AddPathDelimiter(startup) + ChangeExt(EngineExeName, L"lnk"));
}

bool DeleteFolderTree(const std::wstring& Dir) {
  // An absent folder counts as deleted; the trailing delimiter is dropped before DeleteDirTree
  // gets the path.
  if (!XlDirectoryExists(Dir, false)) return true;
  return DeleteDirTree(RemovePathDelimiter(Dir), true);
}

std::wstring SuiteTempFolder() { return GetTempFolder() + L"Cv\\"; }

bool DeleteSuiteSettingsKey() {
  const LSTATUS status = RegDeleteTreeW(HKEY_CURRENT_USER, CvRegKey);
  // A missing key counts as deleted. RegDeleteTreeW removes the subkeys and values but leaves the
  // key itself, so RegDeleteKeyW follows.
  if (status == ERROR_FILE_NOT_FOUND) return true;
  return status == ERROR_SUCCESS && RegDeleteKeyW(HKEY_CURRENT_USER, CvRegKey) == ERROR_SUCCESS;
}

std::wstring FindUninstaller(const std::wstring& Folder) {
  const std::wstring dir = AddPathDelimiter(Folder);
  TXlSearchRec rec;
  // Only the first match is taken; the attribute mask lets read-only, hidden and system files
  // count too, and a nonzero result means none was found.
  if (XlFindFirst(dir + L"unins???.exe",
                  FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                      FILE_ATTRIBUTE_NORMAL,
                  rec) != 0)
    return {};
  const std::wstring found = dir + rec.Name;
  FindClose(rec);
  return found;
}

unsigned StartUninstaller(const std::wstring& Path) {
  const INT_PTR result = ShellOpen().OpenFile(Path);
  // Shell results above 32 mean the program started.
  if (result > 32) return 0;
  // The shell's small results are the system's codes of the same failures.
  return result == 0 ? ERROR_OUTOFMEMORY : static_cast<unsigned>(result);
}
