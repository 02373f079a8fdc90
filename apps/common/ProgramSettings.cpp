/*
 * Holds the one-value read and write routines that ReadSettings and WriteSettings call, and the
 * places of the settings files. SettleProgramPlaces sets the globals CurrentUserName and
 * SettingsFolder. ProgramSettingsFile and SettleEngineSettings build their names on
 * SettingsFolder, so it must run first. Writing goes through OpenSettingsForWrite, which stamps
 * the program's name and version before the caller's entries are added.
 */
#include "apps/common/ProgramSettings.h"

#include <algorithm>

#include "apps/common/ProgramSystem.h"
#include "files/XlFileUtils.h"
#include "foundation/BuConsts.h"
#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/WinApiUtils.h"
#include "ui/ShowMemo.h"

void ReadSettingValue(const TMemIniFile& Ini, const TSettingPlace& P, int& Value) {
  // The current value is the default, so a missing key gives it back and it is then checked like
  // any read value. With Min 0 and Max 10, a stored 15 becomes 10 under Clamp; under Default the
  // old value stays.
  const int read = Ini.ReadInteger(P.Section, P.Key, Value);
  if (read >= P.Min && read <= P.Max)
    Value = read;
  else if (P.OutOfRange == TOutOfRange::Clamp)
    Value = std::clamp(read, P.Min, P.Max);
}

void ReadSettingValue(const TMemIniFile& Ini, const TSettingPlace& P, uint32_t& Value) {
  // The unsigned value travels as its signed bit pattern, so 0xFFFFFFFF is stored as -1 and the
  // bounds apply to the signed number.
  int stored = static_cast<int32_t>(Value);
  ReadSettingValue(Ini, P, stored);
  Value = static_cast<uint32_t>(stored);
}

void ReadSettingValue(const TMemIniFile& Ini, const TSettingPlace& P, bool& Value) {
  Value = Ini.ReadBool(P.Section, P.Key, Value);
}

void ReadSettingValue(const TMemIniFile& Ini, const TSettingPlace& P, std::wstring& Value) {
  Value = Ini.ReadString(P.Section, P.Key, Value);
}

void ReadSettingValue(const TMemIniFile& Ini, const TSettingPlace& P, THistoryTexts& Value) {
  // The key is not used: the whole section is the history, read with DefaultHistoryCount entries.
  ReadHistorySection(Ini, P.Section, L"", Value, DefaultHistoryCount, false);
}

void WriteSettingValue(TMemIniFile& Ini, const TSettingPlace& P, int Value) {
  Ini.WriteInteger(P.Section, P.Key, Value);
}

void WriteSettingValue(TMemIniFile& Ini, const TSettingPlace& P, uint32_t Value) {
  // Written signed, matching the read, so any 32-bit value returns unchanged.
  Ini.WriteInteger(P.Section, P.Key, static_cast<int32_t>(Value));
}

void WriteSettingValue(TMemIniFile& Ini, const TSettingPlace& P, bool Value) { Ini.WriteBool(P.Section, P.Key, Value); }

void WriteSettingValue(TMemIniFile& Ini, const TSettingPlace& P, const std::wstring& Value) {
  Ini.WriteString(P.Section, P.Key, Value);
}

void WriteSettingValue(TMemIniFile& Ini, const TSettingPlace& P, const THistoryTexts& Value) {
  WriteHistorySection(Ini, P.Section, L"", true, Value, DefaultHistoryCount, false);
}

std::wstring NumberedName(std::wstring_view Prefix, int N, size_t Digits) {
  std::wstring digits = std::to_wstring(N);
  // Zeros are only added, never cut: N 7 with 2 digits gives "07", and 100 stays "100".
  if (digits.size() < Digits) digits.insert(0, Digits - digits.size(), L'0');
  return std::wstring(Prefix) + digits;
}

std::wstring ProgramSettingsFolder(const std::wstring& AppPath, const std::wstring& ProgramFolder) {
  // A USB drive keeps the settings beside the program instead of in the IniPath folder.
  if (AppPath.empty() || ProgramSystem().IsUsbDrive(ProgramFolder)) return AddPathDelimiter(ProgramFolder);
  const std::wstring folder = SettingsFolderOf(ReadIniPathSetting(AppPath), AppDataFolder());
  // If the folder cannot be created, the settings fall back to AppPath.
  return XlForceDirectories(folder) ? folder : AddPathDelimiter(AppPath);
}

TProgramPlaces SettleProgramPlaces(std::wstring_view Name, std::wstring_view Version) {
  TProgramPlaces places;
  GetAppAndUserFolders(places.AppPath, places.UserPath);
  InitProgramInfo(Name, Version, L"", 3, places.ProgVersName, places.ProgVersDate);
  CurrentUserName = GetCurrentUserName();
  // SettingsFolder is set last, from the AppPath just read.
  SettingsFolder = ProgramSettingsFolder(places.AppPath, PrgPath);
  return places;
}

std::wstring ProgramSettingsFile() {
  // SettingsFolder must already be set by SettleProgramPlaces.
  const std::wstring name = SettingsFolder + PrgName + L".ini";
  PrepareSettingsFile(name);
  return name;
}

std::wstring SettleEngineSettings() {
  EngineIniName = SettingsFolder + ChangeExt(EngineExeName, L"ini");
  EngineSettings.PrinterSettings = LoadPrinterSettings(EngineIniName, L"Printer");
  return EngineIniName;
}

void UpdateSettingsFile(const std::wstring& FileName, const std::function<void(TMemIniFile& Ini)>& Write) {
  const auto ini = OpenSettingsForWrite(FileName);
  // The caller's entries go into the opened file before UpdateFile, so everything lands in one
  // update.
  Write(*ini);
  ini->UpdateFile();
}

void PrepareSettingsFile(const std::wstring& FileName) {
  // The old file is migrated only when no default file was copied.
  if (!CopyDefaultSettingsFile(FileName)) MigrateSettingsFile(AppDataFolder(), FileName);
}

std::unique_ptr<TUnicodeIniFile> OpenSettingsForWrite(const std::wstring& FileName) {
  auto ini = TUnicodeIniFile::CreateForWrite(FileName, false);
  // The version resource's internal name is used when present, else PrgName.
  ini->WriteProgramInfo(L"Program", VersInfo.InternalName.empty() ? PrgName : VersInfo.InternalName);
  ini->WriteProgramInfo(L"Version", ProgramVersionText(4, L""));
  return ini;
}
