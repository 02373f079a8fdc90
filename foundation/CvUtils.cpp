#include "foundation/CvUtils.h"

#include <windows.h>

#include "archive/FileUtils.h"
#include "archive/NumberUtils.h"
#include "foundation/BuConsts.h"
#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "foundation/PlaceHolders.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinDevUtils.h"
#include "foundation/WinShell.h"
#include "platform/SysUtils.h"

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

// The label of a destination written as ":label:\rest" when a drive carries
// that volume; empty otherwise.
std::wstring PresentVolumeLabel(std::wstring_view dest) {
  if (dest.empty() || dest.front() != L':') return {};
  std::wstring rest(dest);
  const std::wstring label = ReadNextQuotedStr(rest, L'\\', L':');
  return !label.empty() && !FindDriveByLabel(label, 0).empty() ? label : std::wstring();
}

std::wstring VolumeOfDestination(std::wstring_view dest) {
  std::wstring label = PresentVolumeLabel(dest);
  if (!label.empty()) return label;
  const std::wstring path(dest);
  if (!path.empty() && IsLocalDrive(path) && GetDriveLabel(path, label)) return label;
  return {};
}

SYSTEMTIME DecodeDateTime(TDateTime DateTime) {
  const FILETIME ft = DateTimeToFileTime(DateTime);
  SYSTEMTIME st{};
  FileTimeToSystemTime(&ft, &st);
  return st;
}

template <typename TValue>
void ExpandEntry(std::wstring& text, std::wstring_view placeholder, TValue value) {
  if (TextPos(placeholder, text) > 0) text = ReplacePlaceholder(text, placeholder, value());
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
  if (FileExists(EngineExeName)) return ExpandFileName(EngineExeName);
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

std::wstring GetEvarValue(std::wstring_view Text) {
  const size_t open = Text.find(L'(');
  if (open == std::wstring_view::npos) return {};
  const size_t close = Text.find(L')', open + 1);
  if (close == std::wstring_view::npos || close == open + 1) return {};
  const std::wstring name(Text.substr(open + 1, close - open - 1));
  std::wstring value(256, L'\0');
  for (;;) {
    const DWORD n = GetEnvironmentVariableW(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0) return {};
    if (n < value.size()) {
      value.resize(n);
      return value;
    }
    value.resize(n);  // n counts the terminating zero when the buffer was too small
  }
}

std::wstring ExpandVolumePlaceholders(std::wstring_view Text, std::wstring_view Volume, int BackupCount) {
  const std::wstring text = ReplacePlaceholder(Text, L"%volume%", Volume);
  // The walk goes on in the text as it was, so a value never moves the
  // position of the next pair and is not searched itself.
  std::wstring out;
  size_t copied = 0;
  int start = 1;
  for (;;) {
    const std::wstring pair = NextEnclosedText(text, L'%', start);
    if (pair.empty()) break;
    if (TextPos(L"%evar", pair) != 1) continue;
    const std::wstring value = GetEvarValue(std::wstring_view(pair).substr(1, pair.size() - 2));
    if (value.empty()) continue;
    const size_t first = static_cast<size_t>(start) - 1 - pair.size();
    out.append(text, copied, first - copied);
    out += value;
    copied = first + pair.size();
  }
  out.append(text, copied);
  return ExpandDatePlaceholdersFmt(out, SuiteFormatSettings, BackupCount);
}

std::wstring ExpandPathPlaceholders(std::wstring_view Text, std::wstring_view Dest, TDateTime DateTime) {
  std::wstring text(Text);
  if (text.find(L'%') == std::wstring::npos) return text;
  const SYSTEMTIME t = DecodeDateTime(DateTime);
  ExpandEntry(text, L"%date%", [&] {
    return ZeroPadInt(t.wYear, 4) + L"-" + ZeroPadInt(t.wMonth, 2) + L"-" + ZeroPadInt(t.wDay, 2);
  });
  ExpandEntry(text, L"%time%", [&] {
    return ZeroPadInt(t.wHour, 2) + ZeroPadInt(t.wMinute, 2) + ZeroPadInt(t.wSecond, 2);
  });
  ExpandEntry(text, L"%yaw%", [&] { return YearAndWeekText(t); });
  ExpandEntry(text, L"%yam%", [&] { return ZeroPadInt(t.wYear, 4) + L"-" + ZeroPadInt(t.wMonth, 2); });
  ExpandEntry(text, L"%year%", [&] { return ZeroPadInt(t.wYear, 4); });
  ExpandEntry(text, L"%username%", [] { return GetCurrentUserName(); });
  ExpandEntry(text, L"%computername%", [] { return GetLocalComputerName(); });
  ExpandEntry(text, L"%dest%", [&] { return std::wstring(Dest); });
  ExpandEntry(text, L"%drive%", [&] { return ExtractFileDrive(Dest); });
  ExpandEntry(text, L"%volume%", [&] { return VolumeOfDestination(Dest); });
  return text;
}

int KeyModeOfPassword(std::wstring_view Password) {
  if (Password.empty()) return 0;
  return Password.size() > 15 ? 3 : 1;
}
