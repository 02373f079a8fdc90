#pragma once
// A program's own settings file as one table: each entry names its section,
// its key, the member of the program's settings record it fills and the
// bounds a read value must keep. The same table reads and writes, so a key
// is spelled once. The record's values before reading are the defaults (a
// program sets those that depend on the run, such as the designed window
// position, before it reads).
//
// Histories are entries too: a whole section of numbered texts, read and
// written as the history lists do (foundation/ListUtils).
//
// A file that holds a list of records keeps each in a numbered section
// ([Task00], [Task01], ... [Task100]): its table names no section (nullptr)
// and is read and written for the one section it is given.
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "archive/IniFileUtils.h"
#include "foundation/ListUtils.h"
#include "platform/MemIniFile.h"

// What a read number outside its bounds becomes.
enum class TOutOfRange {
  Clamp,    // the nearer bound
  Default,  // the record's value before reading
};

template <typename R>
struct TSetting {
  const wchar_t* Section;  // nullptr in the table of a numbered section
  const wchar_t* Key;      // unused for a history
  std::variant<int R::*, uint32_t R::*, bool R::*, std::wstring R::*, THistoryTexts R::*> Member;
  int Min = INT_MIN, Max = INT_MAX;
  TOutOfRange OutOfRange = TOutOfRange::Clamp;
};

// Where a value stands and the bounds of a number, as the routines for
// one value take them.
struct TSettingPlace {
  const wchar_t* Section;
  const wchar_t* Key;
  int Min, Max;
  TOutOfRange OutOfRange;
};
void ReadSettingValue(const TMemIniFile& Ini, const TSettingPlace& Place, int& Value);
// Stored as a signed number, as it always was.
void ReadSettingValue(const TMemIniFile& Ini, const TSettingPlace& Place, uint32_t& Value);
void ReadSettingValue(const TMemIniFile& Ini, const TSettingPlace& Place, bool& Value);
void ReadSettingValue(const TMemIniFile& Ini, const TSettingPlace& Place, std::wstring& Value);
void ReadSettingValue(const TMemIniFile& Ini, const TSettingPlace& Place, THistoryTexts& Value);
void WriteSettingValue(TMemIniFile& Ini, const TSettingPlace& Place, int Value);
void WriteSettingValue(TMemIniFile& Ini, const TSettingPlace& Place, uint32_t Value);
void WriteSettingValue(TMemIniFile& Ini, const TSettingPlace& Place, bool Value);
void WriteSettingValue(TMemIniFile& Ini, const TSettingPlace& Place, const std::wstring& Value);
void WriteSettingValue(TMemIniFile& Ini, const TSettingPlace& Place, const THistoryTexts& Value);

// A numbered name (a section, a key, a folder): Prefix and N with at least
// Digits digits ("Task07", "Sched12", "Task100", "Bu007").
std::wstring NumberedName(std::wstring_view Prefix, int N, size_t Digits = 2);

// Reads every entry of Table into Record; a missing key or section keeps
// the record's value. Each entry is read from its own section, or from
// Section where one is given (the table of a numbered section).
template <typename R>
void ReadSettings(const TMemIniFile& Ini, std::span<const TSetting<R>> Table, R& Record,
                  const std::wstring& Section = {}) {
  for (const TSetting<R>& s : Table)
    std::visit(
        [&](auto Member) {
          const wchar_t* section = Section.empty() ? s.Section : Section.c_str();
          ReadSettingValue(Ini, {section, s.Key, s.Min, s.Max, s.OutOfRange}, Record.*Member);
        },
        s.Member);
}

// Writes every entry of Table from Record, in the table's order, each into
// its own section or into Section where one is given.
template <typename R>
void WriteSettings(TMemIniFile& Ini, std::span<const TSetting<R>> Table, const R& Record,
                   const std::wstring& Section = {}) {
  for (const TSetting<R>& s : Table)
    std::visit(
        [&](auto Member) {
          const wchar_t* section = Section.empty() ? s.Section : Section.c_str();
          WriteSettingValue(Ini, {section, s.Key, s.Min, s.Max, s.OutOfRange}, Record.*Member);
        },
        s.Member);
}

// The folder of a program's settings file, with a trailing backslash: the
// program folder when AppPath is empty or the program runs from a USB
// drive, else the IniPath setting (default AppPath); AppPath when that
// folder cannot be created.
std::wstring ProgramSettingsFolder(const std::wstring& AppPath, const std::wstring& ProgramFolder);

// What every main form settles before it reads its settings: the user's
// folders, the program's start data, the suite's settings folder
// (SettingsFolder) and the current user's name (CurrentUserName).
struct TProgramPlaces {
  std::wstring AppPath, UserPath;  // with trailing backslashes
  std::wstring ProgVersName, ProgVersDate;
};
// Name and Version stand in for a missing version resource.
TProgramPlaces SettleProgramPlaces(std::wstring_view Name, std::wstring_view Version);
// The program's own settings file in the settings folder (the program's
// name with ".ini"), readied for its first read (PrepareSettingsFile).
std::wstring ProgramSettingsFile();

// The engine's settings file in the settings folder (Corvane.ini), named in
// EngineIniName, with the text viewer's printer settings read from it.
std::wstring SettleEngineSettings();

// Readies the settings file FileName before its first read: a default
// file shipped beside the program is copied there, else one of an earlier
// version is taken over from the application-data folder.
void PrepareSettingsFile(const std::wstring& FileName);

// FileName opened for writing with its entries kept and the program's
// name and version written into its [Unicode] section.
std::unique_ptr<TUnicodeIniFile> OpenSettingsForWrite(const std::wstring& FileName);

// FileName as Write leaves it, with its other entries kept and the
// program's name and version in its [Unicode] section. Raises the INI
// file's error when the file cannot be written; the old file then stays as
// it was.
void UpdateSettingsFile(const std::wstring& FileName, const std::function<void(TMemIniFile& Ini)>& Write);

// Writes Table from Record into FileName, keeping the file's other
// entries, with the program's name and version in its [Unicode] section.
// Raises the INI file's error when the file cannot be written; the old
// file then stays as it was.
template <typename R>
void WriteSettingsFile(const std::wstring& FileName, std::span<const TSetting<R>> Table, const R& Record) {
  UpdateSettingsFile(FileName, [&](TMemIniFile& Ini) { WriteSettings(Ini, Table, Record); });
}
