#pragma once
// CorvaneRecover's settings file CorvaneRecover.ini: the [Config] keys and
// the three history lists, one table read when the window is made and
// written when it closes, and the rules of the zip page's split.
#include <span>
#include <string>

#include "apps/common/ProgramSettings.h"

class TMemIniFile;

// Restore modes of the folder page (the key Mode).
enum TRestoreMode { rmFiles = 0, rmDirs = 1, rmSched = 2 };

struct TRecoverSettings {
  int Top = 0, Left = 0, Height = 0, Width = 0;  // client size; 0: as designed
  std::wstring Split;
  std::wstring Source;
  std::wstring Target;
  int Mode = rmDirs;
  bool ReadProtected = true;
  bool ArchiveBit = false;
  int Unpack = 0;  // the bits below
  bool SubDirs = true;
  bool EmptyDirs = false;
  int Timespan = 2;
  bool IgnoreDst = false;
  int BakCopies = 0;
  std::wstring BakSuffix = L"bak-#";
  int BakDate = 0;  // day numbers; 0: today
  int RestoreDate = 0;
  std::wstring SubDirMask = L"*.*";
  std::wstring DriveID;
  int FilterMode = 0;  // mode in bits 0-2, 8 for a regular expression
  std::wstring Filter;
  bool ZipDir = false;
  std::wstring LastZipArchive;
  // The drop-down lists of the folder, the zip archive and the destination.
  THistoryTexts SourceHistory, ZipHistory, TargetHistory;
};
enum TUnpackBits { ubGz = 1, ubZip = 2, ubCreationTime = 4, ubDecrypt = 8 };

// The time tolerance the overwrite rule accepts, in seconds.
constexpr int kMinTimespan = 1, kMaxTimespan = 7200;

// Every key of the file, in the order it is written.
std::span<const TSetting<TRecoverSettings>> RecoverSettingsTable();

// Reads the settings; a missing key gives the default above (Top and Left:
// DesignTop and DesignLeft, Target: UserPath, the dates: Today). A Timespan
// outside 1..7200 is brought into that range, a Mode into 0..2, a
// BakCopies outside 0..2 counts as 0.
TRecoverSettings ReadRecoverSettings(const TMemIniFile& Ini, int DesignTop, int DesignLeft,
                                     const std::wstring& UserPath, int Today);
void WriteRecoverSettings(TMemIniFile& Ini, const TRecoverSettings& Settings);

// The boxes' histories hold paths: each once, without its trailing
// backslash (a drive's root keeps it), so "D:\b" and "D:\b\" are one
// entry; Newest (when given) at the top.
THistoryTexts PathHistory(const THistoryTexts& Items, const std::wstring& Newest = {});

// The width of the zip page's file list from the stored Split on a panel
// PanelWidth wide: "NNN‰" is per mille of the panel, a bare integer is
// pixels, empty gives 800; a result outside half to four fifths of the
// panel (or a text that is no number) gives 80 % of it.
int SplitWidth(const std::wstring& Split, int PanelWidth);
// The Split to store: per mille of the panel followed by "‰".
std::wstring SplitText(int ListWidth, int PanelWidth);

// Today as a day number (days since 30 December 1899).
int TodayNumber();
