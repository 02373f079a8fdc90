/*
 * Shared helpers of the suite's programs. They find the settings, log and program folders and the
 * engine executable, seed or migrate INI files, and expand path placeholders. They also build
 * engine switches and exit texts, work out a task's log path, convert between drive paths and
 * volume-label paths, and build captions, about texts and help calls. Registry and file checks go
 * through ReadRegistryText and FileExists. FindEngineProgram reads the module-wide FEngineLookup,
 * which SetEngineLookupOptions swaps. TaskLogFileNameFor reads a task INI, parses its last-backup
 * time with TDateTimeScanner and resolves a volume-label destination through ResolveVolumePath
 * before expanding placeholders; the volume and help routines reach the user only through
 * replaceable callbacks.
 */
#include "foundation/CvUtils.h"

#include <windows.h>

#include <cmath>
#include <utility>

#include "archive/NumberUtils.h"
#include "files/FileUtils.h"
#include "foundation/BuConsts.h"
#include "foundation/EngineApi.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/InitProg.h"
#include "foundation/LangUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/PlaceHolders.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "foundation/WinDevUtils.h"
#include "foundation/WinExecute.h"
#include "foundation/WinShell.h"
#include "platform/Exceptions.h"
#include "platform/Gettext.h"
#include "platform/Handles.h"
#include "platform/Help.h"
#include "platform/MemIniFile.h"
#include "platform/SysUtils.h"

namespace {

constexpr wchar_t kDefaultFolder[] = L"Corvane6\\";
constexpr wchar_t kPreviousFolder[] = L"Corvane5\\";
// Copy buffer in bytes for CopyFileTimeAttr: 256 times 1024.
constexpr int32_t kCopyBuffer = 262144;

// A text value of the registry; empty when the key or value is missing or
// holds no text.
std::wstring ReadRegistryText(HKEY root, const wchar_t* key, const wchar_t* name, REGSAM view) {
  TRegKey handle;
  if (RegOpenKeyExW(root, key, 0, KEY_READ | view, &handle) != ERROR_SUCCESS) return {};
  std::wstring value;
  // RRF_NOEXPAND hands back REG_EXPAND_SZ text as stored, with its %VAR% references unexpanded.
  const DWORD flags = RRF_RT_REG_SZ | RRF_RT_REG_EXPAND_SZ | RRF_NOEXPAND;
  DWORD size = 0;
  // The first call only asks for the size in bytes, terminator included; a missing value or one of
  // another type fails here and gives empty.
  if (RegGetValueW(handle.Get(), nullptr, name, flags, nullptr, nullptr, &size) == ERROR_SUCCESS && size > 0) {
    // Bytes to characters: 12 bytes give a buffer of 6 wchar_t.
    value.resize(size / sizeof(wchar_t));
    // If the value changed between the calls the second call can fail, and the result is then
    // empty rather than cut off; on success the length ends at the first null, dropping the
    // terminator.
    if (RegGetValueW(handle.Get(), nullptr, name, flags, nullptr, value.data(), &size) == ERROR_SUCCESS)
      value.resize(wcsnlen(value.c_str(), size / sizeof(wchar_t)));
    else
      value.clear();
  }
  return value;
}

bool FileExists(const std::wstring& path) {
  // A directory of that name counts as missing, so a folder is never taken for a settings file or
  // the engine.
  const DWORD attr = GetFileAttributesW(path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && !(attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Copies a settings file of another folder into place. The copy is made
// beside the target and renamed on success, so a failed copy leaves no
// half-written file; the program then starts with its defaults, as it would
// without any file.
void SeedFile(const std::wstring& source, const std::wstring& dest) {
  try {
    // A copy error is swallowed, so callers cannot tell a failed seed from a successful one.
    CopyFileTimeAttr(source, dest, -1, kCopyBuffer);
  } catch (const ECopyError&) {
  }
}

// The label of a destination written as ":label:\rest" when a drive carries
// that volume; empty otherwise.
std::wstring PresentVolumeLabel(std::wstring_view dest) {
  // Only text starting with ':' is in volume-label form; anything else has no label to look up.
  if (dest.empty() || dest.front() != L':') return {};
  std::wstring rest(dest);
  const std::wstring label = ReadNextQuotedStr(rest, L'\\', L':');
  // A label that no present drive carries gives empty, so %volume% never names an absent volume.
  return !label.empty() && !FindDriveByLabel(label, 0).empty() ? label : std::wstring();
}

std::wstring VolumeOfDestination(std::wstring_view dest) {
  std::wstring label = PresentVolumeLabel(dest);
  if (!label.empty()) return label;
  const std::wstring path(dest);
  // Otherwise the label of the drive Dest lies on, when IsLocalDrive accepts it and its label can
  // be read.
  if (!path.empty() && IsLocalDrive(path) && GetDriveLabel(path, label)) return label;
  return {};
}

SYSTEMTIME DecodeDateTime(TDateTime DateTime) {
  // Goes through FILETIME; if the conversion fails the result stays all zero.
  const FILETIME ft = DateTimeToFileTime(DateTime);
  SYSTEMTIME st{};
  FileTimeToSystemTime(&ft, &st);
  return st;
}

template <typename TValue>
void ExpandEntry(std::wstring& text, std::wstring_view placeholder, TValue value) {
  // The value is built only when the placeholder occurs (TextPos is 1-based, 0 when absent), so
  // lookups such as the drive label or user name run only when needed.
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
  // Read in the process's own registry view (view 0).
  std::wstring value = ReadRegistryText(HKEY_CURRENT_USER, CvRegKey, CvRegIniPath, 0);
  return value.empty() ? std::wstring(Default) : value;
}

namespace {
// Module-wide lookup options, written by SetEngineLookupOptions and read by each FindEngineProgram
// call.
TEngineLookupOptions FEngineLookup;
}  // namespace

TEngineLookupOptions SetEngineLookupOptions(const TEngineLookupOptions& Options) {
  // Hands back the options replaced, so a caller can put them back afterwards.
  return std::exchange(FEngineLookup, Options);
}

std::wstring FindEngineProgram() {
  // EngineExeName alone is a relative name, so this tests the current folder; ExpandFileName makes
  // the result a full path.
  if (FEngineLookup.CurrentFolder && FileExists(EngineExeName)) return ExpandFileName(EngineExeName);
  if (const std::wstring beside = PrgPath + EngineExeName; FileExists(beside)) return beside;
  // Registry fallback: the process's own view first, then, if allowed, the other one (the 32-bit
  // view from a 64-bit process, the 64-bit view otherwise).
  std::wstring path = ReadRegistryText(HKEY_LOCAL_MACHINE, CvRegKey, CvRegProgram, 0);
  if (path.empty() && FEngineLookup.OtherRegistryView)
    path = ReadRegistryText(HKEY_LOCAL_MACHINE, CvRegKey, CvRegProgram,
                            Is64BitProcess() ? KEY_WOW64_32KEY : KEY_WOW64_64KEY);
  // A registered path whose file is gone gives empty, as if nothing were registered.
  return !path.empty() && FileExists(path) ? path : std::wstring();
}

bool CopyDefaultSettingsFile(const std::wstring& FileName) {
  const std::wstring defaultFile = JoinPath(GetAppDataSubFolder(kDefaultFolder, false), ExtractFileName(FileName));
  // FileName already is the default file; there is nothing to copy, and it counts as success.
  if (SameFileName(defaultFile, FileName)) return true;
  // An existing file is never overwritten.
  if (FileExists(FileName) || !FileExists(defaultFile)) return false;
  SeedFile(defaultFile, FileName);
  // True even when SeedFile swallowed a copy error.
  return true;
}

void MigrateSettingsFile(std::wstring_view Base, const std::wstring& FileName) {
  const std::wstring source = JoinPath(JoinPath(Base, kPreviousFolder), ExtractFileName(FileName));
  // Only when the target is missing, so settings already written by this version are kept.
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
  // close == open + 1 is "()" with no name. For "evar(TEMP)" open is 4 and close 9, so the name is
  // substr(5, 4), "TEMP".
  if (close == std::wstring_view::npos || close == open + 1) return {};
  return GetEnvironmentText(std::wstring(Text.substr(open + 1, close - open - 1)));
}

std::wstring ExpandVolumePlaceholders(std::wstring_view Text, std::wstring_view Volume, int BackupCount) {
  // %volume% is replaced before the walk, so an %evar(...)% inside Volume is expanded as well.
  const std::wstring text = ReplacePlaceholder(Text, L"%volume%", Volume);
  // The walk goes on in the text as it was, so a value never moves the
  // position of the next pair and is not searched itself.
  std::wstring out;
  size_t copied = 0;
  // A 1-based position that NextEnclosedText moves past each pair it returns.
  int start = 1;
  for (;;) {
    const std::wstring pair = NextEnclosedText(text, L'%', start);
    if (pair.empty()) break;
    // Only pairs beginning with %evar are expanded here; the others are left for
    // ExpandDatePlaceholdersFmt.
    if (TextPos(L"%evar", pair) != 1) continue;
    const std::wstring value = GetEvarValue(std::wstring_view(pair).substr(1, pair.size() - 2));
    // Nothing is copied for this pair yet, so it stays in the output as written.
    if (value.empty()) continue;
    // The 0-based start of the pair: in "a%evar(X)%b" the pair has 9 characters, start after it is
    // 11, so first is 11 - 1 - 9 = 1.
    const size_t first = static_cast<size_t>(start) - 1 - pair.size();
    out.append(text, copied, first - copied);
    out += value;
    // copied marks the end of the text already moved to out.
    copied = first + pair.size();
  }
  out.append(text, copied);
  return ExpandDatePlaceholdersFmt(out, SuiteFormatSettings, BackupCount);
}

std::wstring ExpandPathPlaceholders(std::wstring_view Text, std::wstring_view Dest, TDateTime DateTime) {
  std::wstring text(Text);
  // Without any '%' there is nothing to expand, and the date decoding and lookups are skipped.
  if (text.find(L'%') == std::wstring::npos) return text;
  const SYSTEMTIME t = DecodeDateTime(DateTime);
  ExpandEntry(text, L"%date%",
              [&] { return ZeroPadInt(t.wYear, 4) + L"-" + ZeroPadInt(t.wMonth, 2) + L"-" + ZeroPadInt(t.wDay, 2); });
  // No separators: 9:05:07 gives "090507".
  ExpandEntry(text, L"%time%",
              [&] { return ZeroPadInt(t.wHour, 2) + ZeroPadInt(t.wMinute, 2) + ZeroPadInt(t.wSecond, 2); });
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
  // Zero for no password, so no key mode.
  if (Password.empty()) return 0;
  // 16 or more characters give 3, 1 to 15 give 1: a 15-character password gives 1, a 16-character
  // one 3.
  return Password.size() > 15 ? 3 : 1;
}

std::wstring FormatSwitch(std::wstring_view Name) { return L" /" + std::wstring(Name); }

std::wstring FormatSwitchValue(std::wstring_view Name, std::wstring_view Value) {
  // "/Name:Value" is quoted as a whole, not just the value, when it holds a blank.
  return L" " + QuoteIfNeeded(L"/" + std::wstring(Name) + L":" + std::wstring(Value), L" ");
}

std::wstring FormatSwitchInt(std::wstring_view Name, int32_t Value) {
  // Decimal, with a minus sign for negatives: -5 gives " /Name:-5".
  return FormatSwitchValue(Name, std::to_wstring(Value));
}

std::wstring EngineExitText(uint32_t Code) {
  // The switch works on the value EngineExitCode derives from Code; every value outside 1 to 6
  // falls to the default.
  const uint32_t code = EngineExitCode(Code);
  std::wstring text;
  switch (code) {
    case 1: text = _(L"Task not found"); break;
    case 2: text = _(L"Destination path not found"); break;
    case 3: text = _(L"Source directory not found"); break;
    case 4: text = _(L"Errors during backup"); break;
    case 5: text = _(L"The backup was aborted by the user or due to an error"); break;
    case 6: text = _(L"Invalid task configuration"); break;
    // Eight upper-case hex digits, zero-padded: 258 shows as 0x00000102.
    default: text = SafeFormat(_(L"Unexpected error (code 0x%.8X)"), {code}); break;
  }
  return text + L"!";
}

namespace {

constexpr TDateTime kYear2000 = 36526.0;  // 2000-01-01 00:00

// A date-time as the run time of the engine writes it in the user's locale:
// the short date in the order of ShortDateFormat with DateSeparator, then
// optionally hours and minutes, seconds, milliseconds and an AM/PM marker.
class TDateTimeScanner {
public:
  TDateTimeScanner(std::wstring_view text, const TFormatSettings& settings) : s(text), fs(settings) {}

  // Walks s once by pos and fails at the first unexpected character; st is written only when all
  // text is used and the fields are in range.
  bool Scan(SYSTEMTIME& st) {
    int parts[3] = {};
    int yearDigits = 0;
    const std::wstring order = DateOrder();
    SkipBlanks();
    for (int i = 0; i < 3; ++i) {
      if (i > 0 && !Take(fs.DateSeparator)) return false;
      int digits = 0;
      // At most four digits per field; a fifth digit makes Number fail instead of leaving it for
      // the next field.
      if (!Number(parts[i], digits, 4)) return false;
      if (order[i] == L'y') yearDigits = digits;
    }
    int year = 0, month = 0, day = 0;
    for (int i = 0; i < 3; ++i) {
      if (order[i] == L'y')
        year = parts[i];
      else if (order[i] == L'm')
        month = parts[i];
      else
        day = parts[i];
    }
    // Only a year of one or two digits is widened; a four-digit "0024" stays 24 and fails the 1601
    // check.
    if (yearDigits <= 2) year = FullYear(year);
    int hour = 0, minute = 0, second = 0, ms = 0;
    SkipBlanks();
    // Text after the date must start with hours and minutes; seconds, fraction and marker are
    // optional.
    if (pos < s.size()) {
      int digits = 0;
      if (!Number(hour, digits, 2) || !Take(fs.TimeSeparator) || !Number(minute, digits, 2)) return false;
      if (Take(fs.TimeSeparator)) {
        if (!Number(second, digits, 2)) return false;
        if (Take(L'.') || Take(fs.DecimalSeparator)) {
          if (!Number(ms, digits, 3)) return false;
          // Fraction digits become milliseconds: ".5" gives 500, ".25" 250, ".125" 125.
          if (digits == 1)
            ms *= 100;
          else if (digits == 2)
            ms *= 10;
        }
      }
      SkipBlanks();
      if (pos < s.size()) {
        bool pm = false;
        // A marker needs an hour from 1 to 12.
        if (!Marker(pm) || hour < 1 || hour > 12) return false;
        // 12 AM gives 0, 12 PM gives 12, 3 PM gives 15.
        hour = hour % 12 + (pm ? 12 : 0);
        SkipBlanks();
      }
    }
    // Left-over text fails the parse; month and day ranges are left to SystemTimeToFileTime.
    if (pos != s.size() || hour > 23 || minute > 59 || second > 59) return false;
    auto w = [](int v) { return static_cast<WORD>(v); };
    // The day of the week stays 0; SystemTimeToFileTime ignores that field.
    st = SYSTEMTIME{w(year), w(month), 0, w(day), w(hour), w(minute), w(second), w(ms)};
    // The system checks the calendar (30 February, year 0).
    FILETIME ft;
    // FILETIME cannot hold years before 1601.
    return year >= 1601 && SystemTimeToFileTime(&st, &ft);
  }

private:
  // "ymd", "dmy" or "mdy" by the first letter of each kind in ShortDateFormat.
  std::wstring DateOrder() const {
    std::wstring order;
    for (wchar_t c : fs.ShortDateFormat) {
      const wchar_t l = static_cast<wchar_t>(towlower(c));
      if ((l == L'y' || l == L'm' || l == L'd') && order.find(l) == std::wstring::npos) order += l;
    }
    // A format lacking any of the three letters falls back to month-day-year.
    return order.size() == 3 ? order : L"mdy";
  }

  // Two-digit years within 50 years around the current one.
  static int FullYear(int year) {
    SYSTEMTIME now;
    GetLocalTime(&now);
    const int threshold = now.wYear - 50;
    // The two-digit year is put into the century of the threshold and moved up one when it lands
    // below: with a threshold of 1974, 24 becomes 1924, below it, so 2024; 80 becomes 1980 and
    // stays.
    year += threshold / 100 * 100;
    if (year < threshold) year += 100;
    return year;
  }

  void SkipBlanks() {
    while (pos < s.size() && s[pos] == L' ') ++pos;
  }
  bool Take(wchar_t c) {
    if (pos < s.size() && s[pos] == c) {
      ++pos;
      return true;
    }
    return false;
  }
  bool Number(int& value, int& digits, int maxDigits) {
    value = 0;
    digits = 0;
    // Stops at maxDigits even when more digits follow; the return then fails on the digit left
    // over.
    while (pos < s.size() && s[pos] >= L'0' && s[pos] <= L'9' && digits < maxDigits) {
      value = value * 10 + (s[pos++] - L'0');
      ++digits;
    }
    return digits > 0 && !(pos < s.size() && s[pos] >= L'0' && s[pos] <= L'9');
  }
  bool Marker(bool& pm) {
    const std::wstring_view rest = s.substr(pos);
    // The locale's strings come before the English ones, and an empty locale string is skipped; a
    // match must cover the whole rest of the text, which is then consumed.
    for (const auto& [text, isPm] : {std::pair<std::wstring_view, bool>{fs.TimeAMString, false},
                                     {fs.TimePMString, true},
                                     {L"AM", false},
                                     {L"PM", true}}) {
      if (!text.empty() && SameFileName(rest, text)) {
        pm = isPm;
        pos = s.size();
        return true;
      }
    }
    return false;
  }

  std::wstring_view s;
  // Held by reference, so the settings must outlive the scanner; TryStrToDateTime uses it within
  // one expression.
  const TFormatSettings& fs;
  size_t pos = 0;
};

bool TryStrToDateTime(std::wstring_view text, TDateTime& value) {
  SYSTEMTIME st;
  // In the user's locale format; on failure value is left untouched.
  if (!TDateTimeScanner(text, DefaultFormatSettings()).Scan(st)) return false;
  value = EncodeSystemTime(st);
  return true;
}

// Days to milliseconds, rounded to nearest: 0.5 days gives 43200000.
int64_t Milliseconds(TDateTime dt) { return std::llround(dt * 86400000.0); }

}  // namespace

std::wstring TaskLogFileName(const std::wstring& TaskFile) {
  // No fixed time and no default name: the last backup or now is used, and a task naming no log
  // gives empty.
  return TaskLogFileNameFor(TaskFile, std::nullopt, GetLogFolder(), L"");
}

std::wstring TaskLogFileNameFor(const std::wstring& TaskFile, std::optional<TDateTime> When,
                                const std::wstring& LogFolder, const std::wstring& DefaultName) {
  // A missing task file gives empty, not DefaultName.
  if (TaskFile.empty() || !FileExists(TaskFile)) return {};
  try {
    const TMemIniFile task(TaskFile);
    std::wstring logName = task.ReadString(L"Global", L"LogName", L"");
    if (logName.empty()) return DefaultName;
    // The task file's name without folder and extension: C:\Tasks\Daily.ini gives "Daily".
    logName = ReplacePlaceholder(logName, L"%taskname%", RemoveExt(ExtractFileName(TaskFile)));
    TDateTime lastBackup = 0;
    // When wins; else the stored LastBackup if it parses in the user's locale format; else
    // PlaceholderNow.
    if (When)
      lastBackup = *When;
    else if (!TryStrToDateTime(task.ReadString(L"Global", L"LastBackup", L""), lastBackup))
      lastBackup = EncodeSystemTime(PlaceholderNow());
    std::wstring destination = task.ReadString(L"Global", L"Destination", L"");
    // Only a log name starting with %dest% needs the destination; a volume-label destination is
    // resolved without prompting, and one whose volume is absent is left as stored.
    if (TextPos(L"%dest%", logName) == 1 && IsDestinationAvailable(destination)) {
      const int backupCount = task.ReadInteger(L"Global", L"BackupCount", 1);
      const std::wstring volume = task.ReadString(L"Dir000", L"Volume", L"");
      // The drive path gets its own %volume%, %evar% and date placeholders expanded, with the
      // Volume of section Dir000 and the task's backup count.
      destination = ExpandVolumePlaceholders(ResolveDestination(destination, false), volume, backupCount);
    }
    logName = ExpandPathPlaceholders(logName, destination, lastBackup);
    // Absolute names are returned as they are; other names go below LogFolder.
    if (IsAbsolutePath(logName) || TextPos(L"%dest%", logName) == 1) return logName;
    return AddPathDelimiter(LogFolder) + logName;
  } catch (const Exception&) {
    // A task file that cannot be read names no log the user could open.
    return {};
  }
}

// Any language code beginning with "de".
std::wstring DefaultDriveId() { return TextPos(L"de", LangCode) == 1 ? L"Lw?" : L"Drv?"; }

std::wstring DriveIdDir(std::wstring_view DriveId, std::wstring_view Path) {
  std::wstring dir;
  // "\\server\share\x" gives "server\share\x\".
  if (Path.starts_with(L"\\\\")) {
    dir = Path.substr(2);
  } else if (Path.find(L':') == std::wstring_view::npos) {
    dir = Path;
  } else {
    // The first character is taken as the drive letter and upper-cased: DriveId "Drv?" and
    // "c:\data" give "DrvC\"; a DriveId without '?', such as "Src", gives "SrcC\".
    wchar_t letter = Path.front();
    if (letter >= L'a' && letter <= L'z') letter = static_cast<wchar_t>(letter - L'a' + L'A');
    dir = DriveId;
    if (dir.find(L'?') == std::wstring::npos)
      dir += letter;
    else
      for (wchar_t& c : dir)
        if (c == L'?') c = letter;
  }
  return AddPathDelimiter(dir);
}

TVolumeRetryPrompt VolumeRetryPrompt = [](const std::wstring&) { return false; };
TVolumeErrorMessage VolumeErrorMessage = [](const std::wstring&) {};

int ResolveVolumePath(std::wstring& Path, std::wstring& Volume, bool Prompt) {
  Volume.clear();
  if (Path.empty()) return 2;
  // Not in volume-label form: Path is left as it is and the result is 0.
  if (Path.front() != L':') return 0;
  std::wstring rest = Path;
  const std::wstring label = ReadNextQuotedStr(rest, L'\\', L':');
  // No drive carries an empty label, so there is nothing to wait for.
  if (label.empty()) return 2;
  std::wstring root = FindDriveByLabel(label, 0);
  // Searches again after each Retry; an empty callback counts as giving up.
  while (root.empty() && Prompt && VolumeRetryPrompt &&
         VolumeRetryPrompt(SafeFormat(_(L"Volume %s not found!\r\nPlease insert medium!"), {L"\"" + label + L"\""})))
    root = FindDriveByLabel(label, 0);
  if (root.empty()) return 2;
  // rest is what ReadNextQuotedStr left after the label, appended to the root of the drive found.
  Path = root + rest;
  Volume = label;
  return 1;
}

std::wstring ResolveDestination(std::wstring_view Path, bool Prompt) {
  std::wstring path(Path), volume;
  // Both 0 (no label form) and 2 (volume absent) give Path unchanged.
  return ResolveVolumePath(path, volume, Prompt) == 1 ? path : std::wstring(Path);
}

bool IsDestinationAvailable(std::wstring_view Path) {
  std::wstring path(Path), volume;
  // A plain drive path (0) counts as available without any check of the disk.
  return ResolveVolumePath(path, volume, false) != 2;
}

std::wstring MakeVolumePath(std::wstring_view Path) {
  std::wstring path(Path), volume;
  // With Prompt, so the user may be asked to insert the medium.
  switch (ResolveVolumePath(path, volume, true)) {
    case 1: return path;
    case 2: return {};
    default: break;
  }
  // Result 0: a plain path, to be turned into label form.
  const std::wstring drive = ExtractFileDrive(path);
  std::wstring label;
  // GetDriveLabel never hands out an empty label, so no "::\" is built here.
  if (!drive.empty() && IsLocalDrive(path) && GetDriveLabel(path, label)) {
    std::wstring quoted;
    for (wchar_t c : label) {
      quoted += c;
      if (c == L':') quoted += c;  // read back as one by ResolveVolumePath
    }
    // Label "A:B" for the path E:\dir gives ":A::B:\dir".
    return L":" + quoted + L":" + path.substr(drive.size());
  }
  if (VolumeErrorMessage) VolumeErrorMessage(_(L"No volume name available for ") + drive);
  return {};
}

std::wstring FormatBackupTime(TDateTime DateTime) {
  // Written as a negated >= so a NaN also gives empty.
  if (!(DateTime >= kYear2000)) return {};
  return DisplayDateTime(DecodeDateTime(DateTime), dtpDateTime);
}

int CompareDateStrings(std::wstring_view A, std::wstring_view B) {
  TDateTime a = 0, b = 0;
  // A text that does not parse counts as 0, so two unreadable texts compare equal.
  if (!TryStrToDateTime(A, a)) a = 0;
  if (!TryStrToDateTime(B, b)) b = 0;
  // Compared in whole milliseconds, so floating-point noise below a millisecond does not order
  // equal times.
  const int64_t ma = Milliseconds(a), mb = Milliseconds(b);
  return ma < mb ? -1 : ma > mb ? 1 : 0;
}

std::wstring OrdinalText(int N) {
  switch (N) {
    case 0: return _(L"no ");
    case 1: return _(L"1st ");
    case 2: return _(L"2nd ");
    case 3: return _(L"3rd ");
    default: return std::to_wstring(N) + _(L"th ");
  }
}

std::wstring SizeText(int64_t Size, bool WholeNoDecimals) {
  return SizeToStr(Size, EngineSettings.LogSettings.DecimalSizes, WholeNoDecimals);
}

std::wstring UserNameText() { return _(L"User name: ") + CurrentUserName; }

std::wstring BitnessText() { return IsProgram64Bit ? L" - 64-bit" : L" - 32-bit"; }

std::wstring MakeCaption(std::wstring_view Text, std::wstring_view FileName) {
  // Text "Settings" and FileName C:\x\task.ini give the internal name followed by " - Settings
  // [task.ini]".
  std::wstring caption = VersInfo.InternalName;
  if (!Text.empty()) caption += L" - " + std::wstring(Text);
  if (!FileName.empty()) caption += L" [" + ExtractFileName(FileName) + L"]";
  return caption;
}

std::wstring ProgramTitle(int NumParts) {
  std::wstring title = VersInfo.InternalName + BitnessText();
  if (NumParts > 0) title += L" (" + ProgramVersionText(NumParts, L"0.0.0.0") + L")";
  return title;
}

std::wstring NoticeText() { return L"Corvane backup suite - Copyright (C) Corvane"; }

std::wstring NoticeLines() { return NoticeText() + L"\r\n" + _(L"Home page: https://corvane.example"); }

std::wstring ProgramInfoText(const std::wstring& FileName, std::wstring_view DateText, int NumParts) {
  std::wstring text = VersInfo.InternalName + BitnessText() + L" (" + _(L"Version") + L" " + VersInfo.Version +
                      L") - " + std::wstring(DateText) + L"\r\n" + NoticeLines();
  TFileVersionInfo engine;
  // Only an engine file whose version resource can be read adds the package block.
  if (!FileName.empty() && ReadFileVersionInfo(FileName, engine)) {
    // The suite is installed as one package, so the engine shares the
    // running program's bitness.
    std::wstring block = engine.InternalName + BitnessText();
    if (NumParts > 0) block += L" (" + ShortVersionText(engine.Version, NumParts) + L")";
    text += L"\r\n" + _(L"Part of program package:") + L"\r\n" + block;
  }
  return text;
}

std::wstring GetHelpFileName() {
  // PrgPath must end with a backslash, as the file name is appended directly.
  const std::wstring translated = PrgPath + _(L"cve-help.chm");
  return FileExists(translated) ? translated : PrgPath + L"cve-help.chm";
}

// --- Help, forms and menus --------------------------------------------------

TVolumeErrorMessage HelpErrorMessage = [](const std::wstring&) {};

namespace {

// The help windows go with the program.
struct THelpWindowsCloser {
  // Runs at program exit, when the static in ShowHelpTopic is destroyed.
  ~THelpWindowsCloser() { CloseHtmlHelp(); }
};

}  // namespace

void ShowHelpTopic(const std::wstring& Topic) {
  // Constructed on the first call only, so CloseHtmlHelp runs at exit only when help was asked for
  // at least once.
  static THelpWindowsCloser closer;
  try {
    ShowHtmlHelp(GetHelpFileName(), Topic);
  } catch (const Exception&) {
    // An empty HelpErrorMessage shows nothing.
    if (HelpErrorMessage) HelpErrorMessage(_(L"Help is not available on this system!"));
  }
}
