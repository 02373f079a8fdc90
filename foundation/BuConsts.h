#pragma once
// The settings model the suite shares with the backup engine, the suite's
// enumerations, the date formats of time-stamped backup names and the
// process-wide values every program sets at start.
#include <windows.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/DateTimeFormat.h"
#include "platform/FontStyles.h"
#include "platform/Format.h"
#include "platform/Printers.h"  // TPrinterOrientation

// A set of up to eight members of an enumeration, kept in one byte like the
// settings records store it.
template <typename TEnum>
class TSmallSet {
public:
  constexpr TSmallSet() = default;
  constexpr TSmallSet(std::initializer_list<TEnum> members) {
    for (TEnum m : members) Include(m);
  }
  constexpr bool Contains(TEnum m) const { return (FBits & Bit(m)) != 0; }
  constexpr void Include(TEnum m) { FBits = static_cast<uint8_t>(FBits | Bit(m)); }
  constexpr void Exclude(TEnum m) { FBits = static_cast<uint8_t>(FBits & ~Bit(m)); }
  constexpr bool Empty() const { return FBits == 0; }
  constexpr uint8_t Bits() const { return FBits; }
  friend constexpr bool operator==(TSmallSet, TSmallSet) = default;

private:
  static constexpr uint8_t Bit(TEnum m) { return static_cast<uint8_t>(1u << static_cast<unsigned>(m)); }
  uint8_t FBits = 0;
};

// What happens to the computer after an unattended run.
enum TDownMode : uint8_t { dmNone, dmPowerOff, dmShutdown, dmLogOff, dmRestart, dmIdleOff, dmHybrid };
// Standby or hibernation after an unattended run.
enum TSuspendMode : uint8_t { smNone, smStandby, smHibernate };
// Where the settings folder came from: the default folder, the registry
// value IniPath, the command line.
enum TIniLoc : uint8_t { ilNormal, ilRegistry, ilCommand };
enum TWindowAction : uint8_t { waDefPos, waChangeSize, waToolTips };
using TWindowActions = TSmallSet<TWindowAction>;
// The renderer of the SVG icons.
enum TSVGFactory : uint8_t { svgImage32, svgDirect2D };
// The job a scheduled task runs.
enum TCvAction : uint8_t { paBackup, paRestore, paCleanup, paSchedule, paVerify, paStarter, paCorvaneMail };

struct TCvCopySettings {
  std::wstring NoCompress;  // file types that are not compressed
  int32_t CompMode = 0;
  int32_t BufferSize = 0;  // copy buffer in bytes
  int32_t FTPBufferSize = 0;
};

struct TCvSecCopySettings {
  std::wstring BakPrefix, SyncPrefix, BakSuffix, SyncSuffix;
  int32_t FileDateFormat = 0;  // index into FileDateFormats
  // For 0 to 2: FileDateFormat, FileDateFmt and FileDateMask := that entry;
  // any other Index changes nothing.
  void SetFileDateFormat(int Index);
};

struct TCvViewSettings {
  TWindowActions WindowActions;
  bool SizeProgress = false, InstantShowTask = false, StatusOnTop = false, PlaySound = false, ShowNotifications = false,
       ShowToolTips = false, DarkMode = false;
  int32_t ViewStyle = 0, AutoWaitTime = 0;
  int32_t ComBgCol = 0, ComFgCol = 0;  // colours
  std::wstring CustomCols;
  TSVGFactory SvgFactory = svgImage32;
};

struct TProxyParams {
  bool UseProxy = false;
  std::wstring Server, Username, Password;
  int32_t Port = 0;
};

struct TCvStartSettings {
  bool NoSplashScreen = false, FailNotification = false, ScanOnStart = false, UpdateChg = false, CheckUpdates = false,
       ForceUpdate = false;
  TProxyParams ProxySettings;
  int32_t StartupDelay = 0;
};

struct TCvShutdownSettings {
  TDownMode DownMode = dmNone;
  bool LockComputer = false;
  int32_t ShutdownDelay = 0;
};

// Printing of texts and logs; lengths in tenths of a millimetre.
struct TPrinterSettings {
  std::wstring PrtName;  // empty: none chosen
  RECT Margins{};        // left, top, right, bottom
  int32_t Feed = 0;
  std::wstring FontName;
  int32_t FontSize = 0;  // points
  TFontStyles FontStyle = 0;
  TPrinterOrientation Orientation = poPortrait;
  // The defaults of a printout: no printer chosen, margins left 200, top
  // 150, right 100 and bottom 150, Courier New 10 pt regular, portrait;
  // Feed stays as it is.
  void Init();
};

// A date-based selection, for example of logs to delete.
struct TDateSelection {
  int32_t Mode = 0, Count = 0, Auto = 0;
  TDateTime Date = 0;
};

struct TCvLogSettings {
  int32_t LogMode = 0, LogSize = 0;
  bool DecimalSizes = false;  // sizes in steps of 1000 instead of 1024
  std::wstring MailLogPrefix;
  TDateSelection LogDelSettings;
};

struct TCvOtherSettings {
  std::wstring DefaultTask, DefDriveId;
  int32_t MinPwdLength = 0, MaxWaitTime = 0;
  bool ContextMenu = false, UseWizard = false, VssLog = false, SMTPLog = false;
};

struct TCvDirectories {
  std::wstring TaskDir, LogDir, TempDir;
  TIniLoc IniLoc = ilNormal;
  bool UseTaskDir = false, UseLogDir = false, UseTempDir = false;
};

// The engine's settings as a whole.
struct TCvSettings {
  TCvCopySettings CopySettings;
  TCvSecCopySettings SecCopySettings;
  TCvViewSettings ViewSettings;
  TCvStartSettings StartSettings;
  TCvShutdownSettings ShutdownSettings;
  TPrinterSettings PrinterSettings;
  TCvLogSettings LogSettings;
  TCvOtherSettings OtherSettings;
  TCvDirectories Directories;
};

// A date-time pattern for time-stamped backup names and the file mask that
// matches what it gives.
struct TFileDateFormat {
  std::wstring_view Fmt, Mask;
};
// (Raw strings: in plain ones "??-" would be a trigraph.)
inline constexpr std::array<TFileDateFormat, 3> FileDateFormats = {{
    {L"yyyy-mm-dd-hh-nn", LR"(????-??-??-??-??)"},
    {L"yyyy-mm-dd_hh-nn", LR"(????-??-??_??-??)"},
    {L"yyyymmdd_hhnn", L"????????_????"},
}};

// One set per program, filled by its main form at start.
extern TCvSettings EngineSettings;
extern std::wstring SettingsFolder;
extern std::wstring EngineIniName;  // SettingsFolder + Corvane.ini
extern std::wstring CurrentUserName;
// The formats of the user-interface language (InitFormatSettings).
extern TFormatSettings SuiteFormatSettings;
extern bool ScreenReaderActive;
extern bool IsProgram64Bit;
// Patterns of platform/DateTimeFormat.h for the dates and times of logs and
// reports in the language's format; forms show theirs with DisplayDateTime.
extern std::wstring DispDateFormat;
extern std::wstring DispTimeFormat;
// Patterns of the Windows date-time picker (MM month, dd day, HH 24-hour).
extern std::wstring PickerDateFormat;
extern std::wstring PickerTimeFormat;
extern std::wstring FileDateFmt;
extern std::wstring FileDateMask;

// The display and picker formats from a locale's clock (LOCALE_ITIME) and
// date order (LOCALE_IDATE).
void SetLocaleDateFormats(uint32_t Locale);
// SuiteFormatSettings and the display formats of logs and reports for a
// language id; 0 (the language could not be determined) stands for the
// user's locale. The pickers' date order is always the user's.
void InitFormatSettings(uint32_t LangId);
