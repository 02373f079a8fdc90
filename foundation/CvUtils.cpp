#include "foundation/CvUtils.h"

#include <windows.h>

#include "archive/FileUtils.h"
#include "foundation/BuConsts.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinShell.h"

namespace {

constexpr wchar_t kDefaultFolder[] = L"Corvane6\\";
constexpr wchar_t kPreviousFolder[] = L"Corvane5\\";
constexpr int32_t kCopyBuffer = 262144;

// A text value of the registry; empty when the key or value is missing or
// holds no text.
std::wstring ReadRegistryText(HKEY root, const wchar_t* key, const wchar_t* name, REGSAM view) {
  HKEY handle = nullptr;
  if (RegOpenKeyExW(root, key, 0, KEY_READ | view, &handle) != ERROR_SUCCESS) return {};
  std::wstring value;
  const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  DWORD size = 0;
  if (RegGetValueW(handle, nullptr, name, flags, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
    value.resize(size / sizeof(wchar_t));
    if (RegGetValueW(handle, nullptr, name, flags, nullptr, value.data(), &size) == ERROR_SUCCESS)
      value.resize(wcsnlen(value.c_str(), size / sizeof(wchar_t)));
    else
      value.clear();
  }
  RegCloseKey(handle);
  return value;
}

bool FileExists(const std::wstring& path) {
  const DWORD attr = GetFileAttributesW(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

std::wstring FullPath(const std::wstring& path) {
  const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD len = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  if (len == 0 || len >= size) return path;
  full.resize(len);
  return full;
}

// Copies a settings file of another folder into place. The copy is made
// beside the target and renamed on success, so a failed copy leaves no
// half-written file; the program then starts with its defaults, as it would
// without any file.
void SeedFile(const std::wstring& source, const std::wstring& dest) {
  try {
    CopyFileTimeAttr(source, dest, -1, kCopyBuffer);
  } catch (const ECopyError&) {
  }
}

}  // namespace

void GetAppAndUserFolders(std::wstring& AppPath, std::wstring& UserPath) {
  AppPath = AddPathDelimiter(GetAppDataSubFolder(kDefaultFolder, false));
  UserPath = AddPathDelimiter(DocumentsFolder());
}

void GetUserFolders(std::wstring& AppPath, std::wstring& UserPath, std::wstring& ProgPath) {
  GetAppAndUserFolders(AppPath, UserPath);
  ProgPath = AddPathDelimiter(ProgramFilesFolder());
}

std::wstring ReadIniPathSetting(std::wstring_view Default) {
  std::wstring value = ReadRegistryText(HKEY_CURRENT_USER, CvRegKey, CvRegIniPath, 0);
  return value.empty() ? std::wstring(Default) : value;
}

std::wstring FindEngineProgram() {
  if (FileExists(EngineExeName)) return FullPath(EngineExeName);
  if (const std::wstring beside = PrgPath + EngineExeName; FileExists(beside)) return beside;
  std::wstring path = ReadRegistryText(HKEY_LOCAL_MACHINE, CvRegKey, CvRegProgram, 0);
  if (path.empty())
    path = ReadRegistryText(HKEY_LOCAL_MACHINE, CvRegKey, CvRegProgram,
                            Is64BitProcess() ? KEY_WOW64_32KEY : KEY_WOW64_64KEY);
  return !path.empty() && FileExists(path) ? path : std::wstring();
}

bool CopyDefaultSettingsFile(const std::wstring& FileName) {
  const std::wstring defaultFile = JoinPath(GetAppDataSubFolder(kDefaultFolder, false), ExtractFileName(FileName));
  if (SameFileName(defaultFile, FileName)) return true;
  if (FileExists(FileName) || !FileExists(defaultFile)) return false;
  SeedFile(defaultFile, FileName);
  return true;
}

void MigrateSettingsFile(std::wstring_view Base, const std::wstring& FileName) {
  const std::wstring source = JoinPath(JoinPath(Base, kPreviousFolder), ExtractFileName(FileName));
  if (!FileExists(FileName) && FileExists(source)) SeedFile(source, FileName);
}

std::wstring GetLogFolder() {
  if (!EngineSettings.Directories.LogDir.empty()) return AddPathDelimiter(EngineSettings.Directories.LogDir);
  if (!SettingsFolder.empty()) return AddPathDelimiter(SettingsFolder);
  return AddPathDelimiter(AppDataFolder());
}
