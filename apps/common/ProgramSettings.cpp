#include "apps/common/ProgramSettings.h"

#include <algorithm>

#include "apps/common/ProgramSystem.h"
#include "files/XlFileUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "foundation/PathUtils.h"

namespace {

template <typename... F>
struct TOverload : F... {
  using F::operator()...;
};

}  // namespace

void ReadSetting(const TMemIniFile& Ini, const TSettingRef& S) {
  std::visit(TOverload{[&](int* Value) {
                         const int read = Ini.ReadInteger(S.Section, S.Key, *Value);
                         if (read >= S.Min && read <= S.Max)
                           *Value = read;
                         else if (S.OutOfRange == TOutOfRange::Clamp)
                           *Value = std::clamp(read, S.Min, S.Max);
                       },
                       [&](bool* Value) { *Value = Ini.ReadBool(S.Section, S.Key, *Value); },
                       [&](std::wstring* Value) { *Value = Ini.ReadString(S.Section, S.Key, *Value); },
                       [&](THistoryTexts* Value) {
                         ReadHistorySection(Ini, S.Section, L"", *Value, DefaultHistoryCount, false);
                       }},
             S.Value);
}

void WriteSetting(TMemIniFile& Ini, const TSettingRef& S) {
  std::visit(TOverload{[&](int* Value) { Ini.WriteInteger(S.Section, S.Key, *Value); },
                       [&](bool* Value) { Ini.WriteBool(S.Section, S.Key, *Value); },
                       [&](std::wstring* Value) { Ini.WriteString(S.Section, S.Key, *Value); },
                       [&](THistoryTexts* Value) {
                         WriteHistorySection(Ini, S.Section, L"", true, *Value, DefaultHistoryCount, false);
                       }},
             S.Value);
}

std::wstring ProgramSettingsFolder(const std::wstring& AppPath, const std::wstring& ProgramFolder) {
  if (AppPath.empty() || ProgramSystem().IsUsbDrive(ProgramFolder)) return AddPathDelimiter(ProgramFolder);
  const std::wstring folder = SettingsFolderOf(ReadIniPathSetting(AppPath), AppDataFolder());
  return XlForceDirectories(folder) ? folder : AddPathDelimiter(AppPath);
}

void PrepareSettingsFile(const std::wstring& FileName) {
  if (!CopyDefaultSettingsFile(FileName)) MigrateSettingsFile(AppDataFolder(), FileName);
}

std::unique_ptr<TUnicodeIniFile> OpenSettingsForWrite(const std::wstring& FileName) {
  auto ini = TUnicodeIniFile::CreateForWrite(FileName, false);
  ini->WriteProgramInfo(L"Program", VersInfo.InternalName.empty() ? PrgName : VersInfo.InternalName);
  ini->WriteProgramInfo(L"Version", ProgramVersionText(4, L""));
  return ini;
}
