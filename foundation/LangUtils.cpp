/*
 * Chooses the user-interface language and places the settings file at program start. InitLanguage
 * puts CfgFileName into the settings folder and registers the extra catalogue domains.
 * GetLanguageCode then reads the /lang, /ini and /portable switches through ReadLanguageOption,
 * which may move CfgFileName before [Language] LangID is read from that file, and it falls back to
 * the Windows UI language. The result is stored with its Windows id in LangCode and LangId.
 * FLangOptions switches the choice to two-letter codes and LangTable lookups, and UseLocaleNames
 * decides between locale names and the table.
 */
#include "foundation/LangUtils.h"

#include <windows.h>

#include <utility>

#include "foundation/InitProg.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinApiUtils.h"
#include "platform/Catalog.h"
#include "platform/CommandLine.h"
#include "platform/Exceptions.h"
#include "platform/MemIniFile.h"
#include "platform/SysUtils.h"

// Searched front to back by FindLangTableId and TwoLetterLangCode, so in either lookup the first
// matching row wins.
const std::array<TLangEntry, 82> LangTable = {{
    {L"af", 0x0436}, {L"ar", 0x0401}, {L"be", 0x0423}, {L"bg", 0x0402}, {L"bo", 0x0451}, {L"ca", 0x0403},
    {L"co", 0x0483}, {L"cs", 0x0405}, {L"cy", 0x0452}, {L"da", 0x0406}, {L"de", 0x0407}, {L"el", 0x0408},
    {L"en", 0x0409}, {L"es", 0x0C0A}, {L"et", 0x0425}, {L"fa", 0x0429}, {L"fi", 0x040B}, {L"fo", 0x0438},
    {L"fr", 0x040C}, {L"fy", 0x0462}, {L"ga", 0x083C}, {L"gd", 0x0491}, {L"gl", 0x0456}, {L"hi", 0x0439},
    {L"hr", 0x041A}, {L"hu", 0x040E}, {L"hy", 0x042B}, {L"id", 0x0421}, {L"ii", 0x0478}, {L"is", 0x040F},
    {L"it", 0x0410}, {L"ja", 0x0411}, {L"ka", 0x0437}, {L"kk", 0x043F}, {L"ko", 0x0412}, {L"ku", 0x0492},
    {L"ky", 0x0440}, {L"lb", 0x046E}, {L"lo", 0x0454}, {L"lt", 0x0427}, {L"lv", 0x0426}, {L"mi", 0x0481},
    {L"mk", 0x042F}, {L"mn", 0x0450}, {L"mt", 0x043A}, {L"ne", 0x0461}, {L"nl", 0x0413}, {L"no", 0x0414},
    {L"om", 0x0472}, {L"or", 0x0448}, {L"pa", 0x0446}, {L"pl", 0x0415}, {L"ps", 0x0463}, {L"pt", 0x0416},
    {L"rm", 0x0417}, {L"ro", 0x0418}, {L"ru", 0x0419}, {L"sa", 0x044F}, {L"se", 0x043B}, {L"sk", 0x041B},
    {L"sl", 0x0424}, {L"so", 0x0477}, {L"sq", 0x041C}, {L"st", 0x0430}, {L"sv", 0x041D}, {L"sw", 0x0441},
    {L"ta", 0x0449}, {L"th", 0x041E}, {L"tk", 0x0442}, {L"tr", 0x041F}, {L"tt", 0x0444}, {L"ug", 0x0480},
    {L"uk", 0x0422}, {L"ur", 0x0420}, {L"uz", 0x0443}, {L"ve", 0x0433}, {L"vi", 0x042A}, {L"wo", 0x0488},
    {L"xh", 0x0434}, {L"yo", 0x046A}, {L"zh", 0x0804}, {L"zu", 0x0435},
}};

std::wstring LangCode;
uint32_t LangId = 0;
// Set during static initialisation from the running Windows version; it decides between
// LOCALE_SNAME codes and LangTable lookups.
bool UseLocaleNames = IsVistaOrLater();

namespace {

// Full codes by default; SetLanguageOptions replaces these options, and every later language
// choice reads them.
TLanguageOptions FLangOptions;

// Where Corvane.cfg lies after the "ini" and "portable" switches.
std::wstring MovedCfgFileName(const std::wstring& location, bool portable) {
  // A location ending in a backslash is a folder, and the current file name goes into it.
  // Otherwise /portable takes the location's own name with extension .cfg: /portable
  // /ini:Data\My.ini gives PrgPath + Data\My.cfg, while without /portable the name stays the
  // current one.
  if (location.back() == L'\\') return location + ExtractFileName(CfgFileName);
  const std::wstring name = portable ? ChangeExt(ExtractFileName(location), L"cfg") : ExtractFileName(CfgFileName);
  std::wstring folder;
  // An absolute location keeps its folder. A relative one goes below the program folder with
  // /portable, or is expanded against the current directory when it holds a backslash. A bare name
  // without /portable leaves the file where it is.
  if (IsAbsolutePath(location))
    folder = ExtractFilePath(location);
  else if (portable)
    folder = PrgPath + ExtractFilePath(location);
  else if (location.find(L'\\') != std::wstring::npos)
    folder = ExpandFileName(ExtractFilePath(location));
  else
    folder = ExtractFilePath(CfgFileName);
  return AddPathDelimiter(folder) + name;
}

std::wstring CfgLanguage() {
  try {
    TMemIniFile ini(CfgFileName);
    return ini.ReadString(L"Language", L"LangID", L"");
  } catch (const Exception&) {
    return {};  // an unreadable settings file counts as missing
  }
}

}  // namespace

bool IsAbsolutePath(std::wstring_view S) {
  return !S.empty() && (S[0] == L'\\' || S.find(L':') != std::wstring_view::npos);
}

std::wstring ExpandEnvVars(std::wstring_view S) {
  std::wstring result;
  size_t pos = 0;
  // Scans percent pairs from left to right, copying the text before each pair and replacing the
  // name between them. "%%" has an empty name and so vanishes, "%TEMP%\x" gives TEMP's value
  // followed by \x, and in "50%" the lone percent is copied with the rest.
  while (true) {
    const size_t open = S.find(L'%', pos);
    if (open == std::wstring_view::npos) break;
    const size_t close = S.find(L'%', open + 1);
    if (close == std::wstring_view::npos) break;
    const std::wstring name(S.substr(open + 1, close - open - 1));
    result.append(S.substr(pos, open - pos));
    if (!name.empty()) result += GetEnvironmentText(name);
    pos = close + 1;
  }
  result.append(S.substr(pos));
  return result;
}

// A row matches when its code is a case-insensitive prefix of Code, so "de-DE" and "DE" both find
// the de row.
uint32_t FindLangTableId(std::wstring_view Code) {
  for (const auto& entry : LangTable)
    if (Code.size() >= entry.ShortName.size() && SameFileName(Code.substr(0, entry.ShortName.size()), entry.ShortName))
      return entry.Id;
  return 0;
}

std::wstring LangIdToCode(uint32_t Id) {
  wchar_t buf[LOCALE_NAME_MAX_LENGTH];
  // The returned count includes the terminating null, so 1 or less means no text. Without locale
  // names the ISO 639 name is cut to two letters.
  const int n = GetLocaleInfoW(Id, UseLocaleNames ? LOCALE_SNAME : LOCALE_SISO639LANGNAME, buf, LOCALE_NAME_MAX_LENGTH);
  if (n <= 1) return {};
  std::wstring code(buf, static_cast<size_t>(n - 1));
  if (!UseLocaleNames && code.size() > 2) code.resize(2);
  return code;
}

uint32_t CodeToLangId(std::wstring_view Code) {
  if (UseLocaleNames) {
    // An empty name would ask for the invariant locale.
    if (Code.empty()) return 0;
    const std::wstring name(Code);
    DWORD id = 0;
    // LOCALE_RETURN_NUMBER writes the value as a DWORD into the buffer, whose size is given in
    // wchar_t units (2 for the 4-byte DWORD); 0 returned means the name is unknown.
    if (GetLocaleInfoEx(name.c_str(), LOCALE_ILANGUAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<wchar_t*>(&id),
                        sizeof id / sizeof(wchar_t)) == 0)
      return 0;
    return id;
  }
  // Without locale names the table is used, and a row can only match at least two characters.
  return Code.size() >= 2 ? FindLangTableId(Code) : 0;
}

TLanguageOptions SetLanguageOptions(const TLanguageOptions& Options) { return std::exchange(FLangOptions, Options); }

std::wstring TwoLetterLangCode(uint32_t Id) {
  for (const auto& entry : LangTable)
    if (PRIMARYLANGID(entry.Id) == PRIMARYLANGID(Id)) return std::wstring(entry.ShortName);
  return L"en";
}

std::wstring GetUILanguageCode() {
  LANGID id = GetUserDefaultUILanguage();
  // A zero UI language falls back to the user's default language id.
  if (id == 0) id = GetUserDefaultLangID();
  return FLangOptions.TwoLetterCodes ? TwoLetterLangCode(id) : LangIdToCode(id);
}

std::wstring ReadLanguageOption() { return ReadLanguageOption(CommandLineArgs()); }

std::wstring ReadLanguageOption(const std::vector<std::wstring>& Args) {
  std::wstring code, location;
  bool portable = false;
  for (const auto& arg : Args) {
    // Only arguments that begin with / or - are switches. Each is tried as lang, then ini, then
    // portable, and a later switch of the same kind overrides an earlier one.
    if (arg.empty() || (arg[0] != L'/' && arg[0] != L'-')) continue;
    const std::wstring text = arg.substr(1);
    std::wstring value = text;
    if (MatchOptionValue(value, L"lang")) {
      // The code names a catalogue folder: anything else than a plain code
      // (a path, "..") is not taken.
      if (IsValidLanguageCode(value)) code = value;
      continue;
    }
    value = text;
    if (MatchOptionValue(value, L"ini")) {
      location = ExpandEnvVars(value);
      continue;
    }
    if (MatchOption(text, L"portable")) {
      // /portable without an earlier /ini puts the settings file into the program folder; a later
      // /ini replaces that location while portable stays set.
      portable = true;
      if (location.empty()) location = PrgPath;
    }
  }
  // The file is moved before it is read, so the language comes from the moved settings file.
  if (!location.empty()) CfgFileName = MovedCfgFileName(location, portable);
  if (code.empty()) {
    code = CfgLanguage();
    // A code from the file must pass the same check as the switch's; if it fails, the UI language
    // is used instead.
    if (!IsValidLanguageCode(code)) code.clear();
  }
  // Two-letter mode cuts "de-DE" to "de".
  if (FLangOptions.TwoLetterCodes && code.size() > 2) code.resize(2);
  return code;
}

std::wstring GetLanguageCode() { return GetLanguageCode(CommandLineArgs()); }

std::wstring GetLanguageCode(const std::vector<std::wstring>& Args) {
  std::wstring code = ReadLanguageOption(Args);
  if (code.empty()) code = GetUILanguageCode();
  LangCode = code;
  // LangId stays 0 when neither lookup knows the code.
  LangId = FLangOptions.TwoLetterCodes ? FindLangTableId(code) : CodeToLangId(code);
  return code;
}

std::wstring SettingsFolderOf(std::wstring_view Folder, std::wstring_view AppData) {
  // Absolute means starting with a backslash or having a colon in second place, e.g.
  // \\server\share or C:\Data; unlike IsAbsolutePath, a colon elsewhere does not count. A relative
  // "Corvane" with AppData A becomes A\Corvane\.
  const bool relative = (Folder.empty() || Folder[0] != L'\\') && (Folder.size() < 2 || Folder[1] != L':');
  if (!relative) return AddPathDelimiter(Folder);
  // Without an application-data folder the settings stay with the program,
  // not in a folder of the current drive's root.
  if (AppData.empty()) return PrgPath;
  return AddPathDelimiter(std::wstring(AppData) + L"\\" + std::wstring(Folder));
}

void InitLanguage(std::wstring_view Folder, std::wstring_view CfgName, const std::vector<std::wstring>& Domains) {
  InitLanguage(Folder, CfgName, Domains, CommandLineArgs());
}

void InitLanguage(std::wstring_view Folder, std::wstring_view CfgName, const std::vector<std::wstring>& Domains,
                  const std::vector<std::wstring>& Args) {
  // An empty CfgName gives PrgName plus .cfg, e.g. Corvane.cfg for Corvane.exe.
  const std::wstring name = CfgName.empty() ? PrgName + L".cfg" : std::wstring(CfgName);
  // CfgFileName must be set before GetLanguageCode, which may move it and then reads the language
  // from that file.
  CfgFileName = SettingsFolderOf(Folder, AppDataFolder()) + name;
  for (const auto& domain : Domains) AddDomainForResourceString(domain);
  UseLanguage(GetLanguageCode(Args));
}
