/*
 * Locates the engine's task folder and the mail client's data folder, and tells whether the mail
 * client is in use, with separate ways for Windows and Wine.
 */
#include "apps/mail/MailFolders.h"

#include <windows.h>

#include "archive/IniFileUtils.h"
#include "files/XlFileUtils.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "foundation/PlaceHolders.h"
#include "foundation/WinApiUtils.h"
#include "platform/SysUtils.h"

std::wstring MailJobDir(const std::wstring& Given, const std::wstring& UserPath, const std::wstring& EngineIni,
                        std::wstring& LogDir) {
  std::wstring dir;
  if (!Given.empty()) {
    dir = ExpandFolderPlaceholders(Given);
    if (!dir.empty()) dir = ExpandFileName(AddPathDelimiter(dir));
  }
  // A given folder that expands to nothing or does not exist falls back; LogDir is written only
  // here and only when the engine settings file exists, otherwise it keeps the caller's value.
  if (dir.empty() || !XlDirectoryExists(dir, true)) {
    dir = AddPathDelimiter(UserPath) + L"Corvane\\";
    if (XlFileExists(EngineIni, true)) {
      const std::wstring engineDir = ReadIniString(EngineIni, L"Config", L"JobDir", L"");
      if (!engineDir.empty() && XlDirectoryExists(engineDir, true)) dir = AddPathDelimiter(engineDir);
      LogDir = ReadIniString(EngineIni, L"Config", L"ProtDir", L"");
    }
  }
  return ExpandPath(dir);
}

std::wstring MailClientFolder() {
  if (!IsWine()) return AddPathDelimiter(AppDataFolder()) + L"Thunderbird\\";
  // Wine names the Linux home folder in its own variable, as an NT path.
  std::wstring home = GetEnvironmentText(L"WINEHOMEDIR");
  if (home.rfind(L"\\??\\", 0) == 0) home.erase(0, 4);
  if (home.size() > 2 && home[1] == L':') return AddPathDelimiter(home) + L".thunderbird\\";
  return L"Z:\\home\\" + GetCurrentUserName() + L"\\.thunderbird\\";
}

bool IsMailClientRunning(const std::wstring& ProfileDir) {
  if (IsWine()) return XlFileExists(JoinPath(ProfileDir, L".parentlock"), true);
  return IsProcessRunning(L"Thunderbird.exe", false);
}
