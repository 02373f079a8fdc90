/*
 * Maps each setting of the restore program to its place in the settings file through one table,
 * which ReadSettings and WriteSettings walk in both directions. Reading starts from defaults, some
 * known only at run time, so a missing key keeps its default. The remaining functions convert what
 * the window stores: path histories, the zip page's split between pixels and per mille, and
 * today's day number.
 */
#include "apps/recover/RecoverSettings.h"

#include <windows.h>

#include <cmath>

#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "platform/DateTimeFormat.h"
#include "platform/MemIniFile.h"
#include "platform/SysUtils.h"

namespace {

constexpr wchar_t kPerMille = L'\u2030';
constexpr const wchar_t* kConfig = L"Config";

using S = TRecoverSettings;
// The last three entries take no key name; each maps a whole section to one of the history lists.
const TSetting<S> kSettings[] = {
    {kConfig, L"Top", &S::Top},
    {kConfig, L"Left", &S::Left},
    {kConfig, L"Height", &S::Height},
    {kConfig, L"Width", &S::Width},
    {kConfig, L"Split", &S::Split},
    {kConfig, L"Source", &S::Source},
    {kConfig, L"Target", &S::Target},
    {kConfig, L"Mode", &S::Mode, rmFiles, rmSched},
    {kConfig, L"ReadProtected", &S::ReadProtected},
    {kConfig, L"ArchiveBit", &S::ArchiveBit},
    {kConfig, L"Unpack", &S::Unpack},
    {kConfig, L"SubDirs", &S::SubDirs},
    {kConfig, L"EmptyDirs", &S::EmptyDirs},
    // An edited file must not give a tolerance the overwrite rule cannot use.
    {kConfig, L"Timespan", &S::Timespan, kMinTimespan, kMaxTimespan},
    {kConfig, L"IgnoreDst", &S::IgnoreDst},
    {kConfig, L"BakCopies", &S::BakCopies, 0, 2, TOutOfRange::Default},
    {kConfig, L"BakSuffix", &S::BakSuffix},
    {kConfig, L"BakDate", &S::BakDate},
    {kConfig, L"RestoreDate", &S::RestoreDate},
    {kConfig, L"SubDirMask", &S::SubDirMask},
    {kConfig, L"DriveID", &S::DriveID},
    {kConfig, L"FilterMode", &S::FilterMode},
    {kConfig, L"Filter", &S::Filter},
    {kConfig, L"ZipDir", &S::ZipDir},
    {kConfig, L"LastZipArchive", &S::LastZipArchive},
    {L"Source", nullptr, &S::SourceHistory},
    {L"ZipArchives", nullptr, &S::ZipHistory},
    {L"Destination", nullptr, &S::TargetHistory},
};

}  // namespace

std::span<const TSetting<TRecoverSettings>> RecoverSettingsTable() { return kSettings; }

TRecoverSettings ReadRecoverSettings(const TMemIniFile& Ini, int DesignTop, int DesignLeft,
                                     const std::wstring& UserPath, int Today) {
  TRecoverSettings s;
  // These are set before ReadSettings so that each one stays where its key is missing.
  s.Top = DesignTop;
  s.Left = DesignLeft;
  s.Target = UserPath;
  s.BakDate = Today;
  s.RestoreDate = Today;
  ReadSettings(Ini, RecoverSettingsTable(), s);
  return s;
}

void WriteRecoverSettings(TMemIniFile& Ini, const TRecoverSettings& Settings) {
  WriteSettings(Ini, RecoverSettingsTable(), Settings);
}

THistoryTexts PathHistory(const THistoryTexts& Items, const std::wstring& Newest) {
  THistoryTexts history;
  // Items go in from last to first and Newest last, so with each insert at the top the order of
  // Items is kept under Newest; each path loses its trailing delimiter first.
  for (auto it = Items.rbegin(); it != Items.rend(); ++it)
    InsertHistoryItem(history, RemovePathDelimiter(*it), DefaultHistoryCount);
  InsertHistoryItem(history, RemovePathDelimiter(Newest), DefaultHistoryCount);
  return history;
}

int SplitWidth(const std::wstring& Split, int PanelWidth) {
  int width = -1;
  if (Split.empty()) {
    width = 800;
  } else {
    const size_t mark = Split.find(kPerMille);
    int32_t n = 0;
    if (mark != std::wstring::npos) {
      if (TryStrToInt(Trim(std::wstring_view(Split).substr(0, mark)), n)) width = MulDiv(n, PanelWidth, 1000);
    } else if (TryStrToInt(Trim(Split), n)) {
      width = n;
    }
  }
  // A text that could not be read leaves width at -1 and fails this check. On a panel 1000 wide,
  // "600‰" gives 600 and is kept, "300‰" gives 300 and becomes 800, and empty gives 800; on a
  // panel 600 wide, empty gives 800, which is over 480 and becomes 480.
  if (width < PanelWidth / 2 || width > MulDiv(PanelWidth, 4, 5)) width = MulDiv(PanelWidth, 800, 1000);
  return width;
}

std::wstring SplitText(int ListWidth, int PanelWidth) {
  if (PanelWidth <= 0) return std::wstring();
  // A list 480 wide on a panel 600 wide gives "800‰"; a panel with no width gives an empty text,
  // which SplitWidth reads as 800.
  return std::to_wstring(MulDiv(ListWidth, 1000, PanelWidth)) + kPerMille;
}

int TodayNumber() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // floor drops the time of day from the encoded date and time.
  return static_cast<int>(std::floor(EncodeSystemTime(now)));
}
