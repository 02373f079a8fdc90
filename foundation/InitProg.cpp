/*
 * Works out where the running program lives and what it is called, and supplies the folders and
 * version texts the programs show. PrgPath and PrgName are computed from ParamStr(0) before main
 * runs. InitProgramInfoParts fills VersInfo, and ProgramVersionText then reads its version,
 * falling back to the executable's file version when VersInfo holds none. The public
 * InitProgramInfo and InitProgramInfoParts run the detail variant on the running executable; the
 * detail variant accepts any executable name.
 */
#include "foundation/InitProg.h"

#include <windows.h>
// (shlobj.h needs windows.h first)
#include <shlobj.h>

#include "foundation/WinShell.h"
#include "platform/CommandLine.h"
#include "platform/DateTimeFormat.h"
#include "platform/Gettext.h"

namespace {

// Keeps everything up to and including the last backslash; without a backslash rfind gives npos,
// npos + 1 wraps to 0, and the result is empty.
std::wstring ExeFolder() {
  const std::wstring exe = ParamStr(0);
  return exe.substr(0, exe.rfind(L'\\') + 1);
}

// C:\Apps\Corvane.exe gives Corvane. Only the last dot counts, so a.b.exe gives a.b, and a name
// without a dot stays whole.
std::wstring ExeBaseName() {
  const std::wstring exe = ParamStr(0);
  std::wstring name = exe.substr(exe.rfind(L'\\') + 1);
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

// A version already held in VersInfo wins over the file's own; the fallback is only passed on to
// GetShortFileVersion.
std::wstring VersionTextOf(const std::wstring& exe, int count, std::wstring_view fallback) {
  if (!VersInfo.Version.empty()) return ShortVersionText(VersInfo.Version, count);
  return ShortVersionText(GetShortFileVersion(exe, std::wstring(fallback)), count);
}

// The file's last-write date as a local date; empty when it cannot be read.
std::wstring FileDateText(const std::wstring& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  // The write time is stored in UTC, so it goes to system time and then to the current time zone
  // before formatting; any failing step gives an empty text.
  if (!GetFileAttributesExW(fileName.c_str(), GetFileExInfoStandard, &data)) return {};
  SYSTEMTIME utc{}, local{};
  if (!FileTimeToSystemTime(&data.ftLastWriteTime, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
    return {};
  return DisplayDateTime(local, dtpDate);
}

bool IsFolder(const std::wstring& path) {
  const DWORD attr = GetFileAttributesW(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

// Computed during dynamic initialisation, before main runs.
std::wstring PrgPath = ExeFolder();
std::wstring PrgName = ExeBaseName();
std::wstring CfgFileName;
TFileVersionInfo VersInfo;

std::wstring AppDataFolder() {
  std::wstring folder = GetAppDataFolder();
  while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  return folder;
}

std::wstring GetAppDataSubFolder(std::wstring_view SubFolder, bool Create) {
  const std::wstring base = AppDataFolder();
  if (base.empty()) return PrgPath;
  const std::wstring folder = base + L"\\" + std::wstring(SubFolder);
  if (Create) {
    // The call's result is not checked; whether the folder exists afterwards decides, so a folder
    // that already existed counts as success too.
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    if (!IsFolder(folder)) return PrgPath;
  }
  return folder;
}

std::wstring DocumentsFolder() { return GetDocumentsFolder(); }

std::wstring ProgramFilesFolder() { return GetProgramFilesFolder(0); }

std::wstring ShortVersionText(std::wstring_view Version, int Count) {
  std::wstring version(Version);
  size_t parts = 1;
  for (wchar_t c : version)
    if (c == L'.') ++parts;
  while (parts > static_cast<size_t>(Count < 1 ? 1 : Count)) {
    version.resize(version.rfind(L'.'));
    --parts;
  }
  return _(L"Version") + L" " + version;
}

std::wstring ProgramVersionText(int Count, std::wstring_view Default) {
  return VersionTextOf(ParamStr(0), Count, Default);
}

void InitProgDetail::InitProgramInfoParts(const std::wstring& ExeName, std::wstring_view AName,
                                          std::wstring_view AVersion, std::wstring_view ANotice, int ANumParts,
                                          std::wstring& Name, std::wstring& VersionText, std::wstring& Date) {
  // A readable resource keeps all its fields and only gets the given name when its own is empty;
  // otherwise every field is cleared, and the given name, version and notice take their place.
  if (ReadFileVersionInfo(ExeName, VersInfo)) {
    if (VersInfo.InternalName.empty()) VersInfo.InternalName = AName;
  } else {
    VersInfo = TFileVersionInfo{};
    VersInfo.InternalName = AName;
    VersInfo.Version = AVersion;
    VersInfo.Copyright = ANotice;
  }
  // Comments is overwritten with the short version text, taken from VersInfo.Version as just set,
  // or from the file version only when that is empty.
  VersInfo.Comments = VersionTextOf(ExeName, ANumParts, L"0.0.0.0");
  Name = VersInfo.InternalName;
  VersionText = L" (" + VersInfo.Comments + L")";
  Date = FileDateText(ExeName);
}

void InitProgramInfoParts(std::wstring_view AName, std::wstring_view AVersion, std::wstring_view ANotice, int ANumParts,
                          std::wstring& Name, std::wstring& VersionText, std::wstring& Date) {
  InitProgDetail::InitProgramInfoParts(ParamStr(0), AName, AVersion, ANotice, ANumParts, Name, VersionText, Date);
}

void InitProgramInfo(std::wstring_view AName, std::wstring_view AVersion, std::wstring_view ANotice, int ANumParts,
                     std::wstring& Title, std::wstring& Date) {
  std::wstring name, versionText;
  InitProgramInfoParts(AName, AVersion, ANotice, ANumParts, name, versionText, Date);
  Title = name + versionText;
}
