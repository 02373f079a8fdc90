#pragma once
// The user-interface language of a program and the place of the suite
// settings file Corvane.cfg. A program calls InitLanguage first thing in its
// main routine, before any window exists:
//
//   language   switch /lang:<code>, else [Language] LangID of Corvane.cfg,
//              else the Windows UI language
//   Corvane.cfg  <settings folder>\Corvane.cfg, moved by /ini:<location>
//              (its folder; with /portable also its name, extension .cfg)
//              and by /portable alone (the program folder)
//
// A language code is only used when it consists of ASCII letters, digits,
// "-" and "_": it becomes part of the catalogue path.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TLangEntry {
  std::wstring_view ShortName;  // ISO 639-1
  uint32_t Id;                  // Windows language id
};
// For Windows without locale names, ordered by code.
extern const std::array<TLangEntry, 82> LangTable;

extern std::wstring LangCode;  // the code in use ("de-DE", "fr", ...)
extern uint32_t LangId;        // its Windows language id, 0 when unknown
extern bool UseLocaleNames;    // Windows with locale names (NT 6.0 and later)

// Begins with a backslash or holds a colon anywhere; false for an empty S.
bool IsAbsolutePath(std::wstring_view S);
// S with each %NAME% replaced by that environment variable's value (empty
// when undefined); a "%" without partner leaves the rest as it is. Values are
// not expanded in turn.
std::wstring ExpandEnvVars(std::wstring_view S);

// The Id of the first table row whose code begins Code, ignoring case.
uint32_t FindLangTableId(std::wstring_view Code);
// "de-DE" (with locale names) or "de" for 0x0407; empty when unknown.
std::wstring LangIdToCode(uint32_t Id);
// 0x0407 for "de-DE"; 0 when unknown.
uint32_t CodeToLangId(std::wstring_view Code);
// The UI language's code: LangIdToCode, or TwoLetterLangCode with the
// maintenance tools' options.
std::wstring GetUILanguageCode();

// How a program reads language codes. The maintenance tools work with
// two-letter codes only: the switch and the settings file's code are cut to
// their first two characters and the UI language is looked up in LangTable.
struct TLanguageOptions {
  bool TwoLetterCodes = false;
};
// Puts Options in place for the language choices from now on; the ones before.
TLanguageOptions SetLanguageOptions(const TLanguageOptions& Options);
// The code of LangTable's row with Id's primary language (its low 10 bits);
// "en" when there is none.
std::wstring TwoLetterLangCode(uint32_t Id);

// Args are the program's arguments without its own name (ParamStr(1) to
// ParamStr(ParamCount())); the forms without them read the command line.
// ReadLanguageOption may move CfgFileName.
std::wstring ReadLanguageOption();
std::wstring ReadLanguageOption(const std::vector<std::wstring>& Args);
// ReadLanguageOption, else the UI language; sets LangCode and LangId.
std::wstring GetLanguageCode();
std::wstring GetLanguageCode(const std::vector<std::wstring>& Args);
// Folder: the settings folder, relative ones below the application-data
// folder; CfgName: the settings file's name (PrgName.cfg when empty);
// Domains: the extra catalogue domains. Chooses and activates the language.
void InitLanguage(std::wstring_view Folder, std::wstring_view CfgName, const std::vector<std::wstring>& Domains);
void InitLanguage(std::wstring_view Folder, std::wstring_view CfgName, const std::vector<std::wstring>& Domains,
                  const std::vector<std::wstring>& Args);

// The settings folder for Folder (InitLanguage's, or a program's IniPath
// setting), with a trailing backslash: an absolute Folder as it is, a
// relative one below the application-data folder AppData (empty: unknown,
// then the program folder).
std::wstring SettingsFolderOf(std::wstring_view Folder, std::wstring_view AppData);
