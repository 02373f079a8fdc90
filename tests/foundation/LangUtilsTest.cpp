/*
 * Tests the language selection: path and environment helpers, the language table, conversions
 * between codes and language ids, the lang, ini and portable switches, and InitLanguage, which
 * picks a language and activates its catalogues. These functions read and write globals. The
 * fixture saves PrgPath, CfgFileName, LangCode, LangId and UseLocaleNames, gives each test an
 * empty lang folder, and restores the globals and the default language afterwards. Several
 * expectations depend on the session's UI language, German when the test-language variable starts
 * with de_DE and English otherwise.
 */
#include "foundation/LangUtils.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "foundation/ExtSysUtils.h"
#include "foundation/InitProg.h"
#include "platform/Catalog.h"
#include "platform/Gettext.h"
#include "tests/support/TestSupport.h"

namespace {

using Args = std::vector<std::wstring>;

std::wstring EnvValue(const wchar_t* name) { return test::Env(name); }

// Creates missing parent folders and overwrites any earlier file. A null langId leaves out the
// Language section, which stands for a settings file without a language.
void WriteCfg(const std::wstring& file, const char* langId) {
  std::filesystem::create_directories(std::filesystem::path(file).parent_path());
  std::ofstream out(std::filesystem::path(file), std::ios::trunc);
  out << "[Config]\nDarkMode=1\n";
  if (langId) out << "[Language]\nLangID=" << langId << "\n";
}

// This run's Windows UI language: the German CTest entry runs the program in
// a de_DE session.
bool GermanSession() { return EnvValue(L"CORVANE_TEST_LANG").rfind(L"de_DE", 0) == 0; }

// Every test starts from what InitLanguage found at start and leaves it so.
class LangUtils : public testing::Test {
protected:
  void SetUp() override {
    FSaved = {PrgPath, CfgFileName, LangCode, LangId, UseLocaleNames};
    FDir = test::OutputDir() + L"\\lang";
    std::filesystem::remove_all(std::filesystem::path(FDir));
    std::filesystem::create_directories(std::filesystem::path(FDir));
    // Starts from the untranslated texts, whatever an earlier test activated.
    UseLanguage(L"");
  }
  void TearDown() override {
    PrgPath = FSaved.Path;
    CfgFileName = FSaved.Cfg;
    LangCode = FSaved.Code;
    LangId = FSaved.Id;
    UseLocaleNames = FSaved.LocaleNames;
    UseLanguage(L"");
  }
  struct {
    std::wstring Path, Cfg, Code;
    uint32_t Id;
    bool LocaleNames;
  } FSaved;
  std::wstring FDir;
};

TEST_F(LangUtils, IsAbsolutePath) {
  const struct {
    const wchar_t* S;
    bool Expected;
  } cases[] = {
      {L"", false},     {L"sub\\x.ini", false}, {L"x.ini", false},   {L"\\x.ini", true}, {L"\\\\srv\\s", true},
      {L"C:\\x", true}, {L"C:x", true},         {L"sub\\a:b", true}, {L"/x", false},
  };
  // A leading backslash, a UNC prefix or a colon anywhere (so "C:x" and "sub\\a:b") counts as
  // absolute. A forward slash does not.
  for (const auto& c : cases) EXPECT_EQ(IsAbsolutePath(c.S), c.Expected) << testing::PrintToString(std::wstring(c.S));
}

TEST_F(LangUtils, ExpandEnvVars) {
  SetEnvironmentVariableW(L"CVTEST_A", L"alpha");
  SetEnvironmentVariableW(L"CVTEST_B", L"%CVTEST_A%");
  SetEnvironmentVariableW(L"CVTEST_UNSET", nullptr);
  const std::wstring appData = EnvValue(L"APPDATA");
  ASSERT_FALSE(appData.empty());
  const struct {
    std::wstring S, Expected;
  } cases[] = {
      {L"", L""},
      {L"no variables", L"no variables"},
      {L"%CVTEST_A%", L"alpha"},
      {L"x%cvtest_a%y%CVTEST_A%z", L"xalphayalphaz"},
      {L"%CVTEST_B%", L"%CVTEST_A%"},  // a value is not expanded in turn
      {L"[%CVTEST_UNSET%]", L"[]"},
      {L"%APPDATA%\\x\\", appData + L"\\x\\"},
      {L"50%", L"50%"},
      {L"%", L"%"},
      {L"C:\\a%b\\", L"C:\\a%b\\"},
      {L"%CVTEST_A%\\50%\\x", L"alpha\\50%\\x"},
      {L"a%CVTEST_A%b%", L"aalphab%"},
      {L"%%", L""},
      {L"%CVTEST_A%%CVTEST_A%", L"alphaalpha"},
  };
  // Names match case-insensitively, and an unset variable becomes empty. A percent sign without a
  // closing partner stays as written, as in "50%" and "C:\\a%b\\". "%%" is an empty name and
  // expands to nothing.
  for (const auto& c : cases) EXPECT_EQ(ExpandEnvVars(c.S), c.Expected) << testing::PrintToString(c.S);
  SetEnvironmentVariableW(L"CVTEST_A", nullptr);
  SetEnvironmentVariableW(L"CVTEST_B", nullptr);
}

TEST_F(LangUtils, LanguageTable) {
  // The table has 82 rows, sorted by ShortName.
  ASSERT_EQ(LangTable.size(), 82u);
  EXPECT_TRUE(std::is_sorted(LangTable.begin(), LangTable.end(),
                             [](const TLangEntry& a, const TLangEntry& b) { return a.ShortName < b.ShortName; }));
  // Where the system knows a row's language, its ISO name is the row's code.
  int known = 0;
  for (const auto& e : LangTable) {
    wchar_t iso[16];
    // GetLocaleInfoW's count includes the terminating null, so 0 (failure) or 1 (empty) means the
    // system does not know the id, and the row is skipped.
    if (GetLocaleInfoW(e.Id, LOCALE_SISO639LANGNAME, iso, 16) <= 1) continue;
    ++known;
    // Windows names Norwegian (Bokmål) by its variety.
    EXPECT_EQ(std::wstring(iso), e.ShortName == L"no" ? L"nb" : e.ShortName) << std::hex << e.Id;
  }
  // Requiring more than 70 known rows keeps the ISO check from passing vacuously on a system that
  // knows few languages.
  EXPECT_GT(known, 70);

  const struct {
    const wchar_t* Code;
    uint32_t Id;
  } cases[] = {
      {L"de", 0x0407}, {L"DE", 0x0407}, {L"de-CH", 0x0407}, {L"af", 0x0436}, {L"en-GB", 0x0409},
      {L"es", 0x0C0A}, {L"ga", 0x083C}, {L"zh-TW", 0x0804}, {L"ja", 0x0411}, {L"pt", 0x0416},
      {L"zu", 0x0435}, {L"fr", 0x040C}, {L"d", 0},          {L"", 0},        {L"xx", 0},
  };
  // Matching ignores case and any region after a hyphen, so "de-CH" gives the de row's 0x0407 and
  // "zh-TW" the zh row's 0x0804. One letter, empty and unknown codes give 0.
  for (const auto& c : cases) EXPECT_EQ(FindLangTableId(c.Code), c.Id) << testing::PrintToString(std::wstring(c.Code));
}

TEST_F(LangUtils, CodesAndLanguageIds) {
  const struct {
    bool LocaleNames;
    const wchar_t* Code;
    uint32_t Id;
  } toId[] = {
      {true, L"de-DE", 0x0407}, {true, L"en-US", 0x0409}, {true, L"ja-JP", 0x0411}, {true, L"fr-FR", 0x040C},
      {true, L"xx-YY", 0},      {true, L"", 0},           {true, L"..\\de", 0},     {false, L"de-DE", 0x0407},
      {false, L"de", 0x0407},   {false, L"d", 0},         {false, L"", 0},          {false, L"xx", 0},
  };
  for (const auto& c : toId) {
    UseLocaleNames = c.LocaleNames;
    // With locale names, full names are resolved and a code holding a path is rejected. Without
    // them, "de" and also "de-DE" resolve.
    EXPECT_EQ(CodeToLangId(c.Code), c.Id)
        << testing::PrintToString(std::wstring(c.Code)) << " locale names " << c.LocaleNames;
  }
  const struct {
    bool LocaleNames;
    uint32_t Id;
    const wchar_t* Code;
  } toCode[] = {
      {true, 0x0407, L"de-DE"}, {true, 0x0411, L"ja-JP"}, {true, 0x0C0A, L"es-ES"}, {false, 0x0407, L"de"},
      {false, 0x0411, L"ja"},   {true, 0x7C7C, L""},      {false, 0x7C7C, L""},
  };
  for (const auto& c : toCode) {
    UseLocaleNames = c.LocaleNames;
    // The mode sets the form of the code; an id that neither form knows gives an empty code in
    // both modes.
    EXPECT_EQ(LangIdToCode(c.Id), c.Code) << std::hex << c.Id << " locale names " << c.LocaleNames;
  }
  UseLocaleNames = true;
  EXPECT_EQ(GetUILanguageCode(), GermanSession() ? L"de-DE" : L"en-US");
}

// The command line as a table: the "lang" switch, the settings file's LangID,
// and where "ini" and "portable" move Corvane.cfg.
TEST_F(LangUtils, ReadLanguageOption) {
  // PrgPath points into the test folder. Settings files with different LangIDs in the settings
  // folder, the program folder and its sub folder show which file each case reads; the bad
  // folder's LangID holds a path.
  PrgPath = FDir + L"\\prog\\";
  const std::wstring settings = FDir + L"\\settings\\Corvane.cfg";
  WriteCfg(settings, "it");
  WriteCfg(PrgPath + L"Corvane.cfg", "es");
  WriteCfg(PrgPath + L"sub\\engine.cfg", "nl");
  WriteCfg(FDir + L"\\bad\\Corvane.cfg", "..\\..\\x");
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  std::wstring current(cwd);
  // The working directory with a trailing backslash is the base for relative ini paths without the
  // portable switch.
  if (current.back() != L'\\') current += L'\\';
  const std::wstring appData = AppDataFolder();

  const struct {
    Args A;
    std::wstring Cfg, Code;
  } cases[] = {
      {{}, settings, L"it"},
      {{L"/lang:fr"}, settings, L"fr"},
      {{L"/l:fr"}, settings, L"fr"},
      {{L"-LANG:pt-BR"}, settings, L"pt-BR"},
      {{L"/lang"}, settings, L"it"},
      {{L"/lang:fr", L"/lang:de"}, settings, L"de"},
      {{L"/:de"}, settings, L"de"},
      {{L"/lang:"}, settings, L"it"},
      // a value that is not a plain language code never reaches a path
      {{L"/lang:..\\..\\evil"}, settings, L"it"},
      {{L"/lang:C:\\x"}, settings, L"it"},
      {{L"/lang:de DE"}, settings, L"it"},
      {{L"/lang:de", L"/lang:x/y"}, settings, L"de"},
      {{L"/ini:" + FDir + L"\\bad\\"}, FDir + L"\\bad\\Corvane.cfg", L""},
      // the settings file moves
      {{L"/portable"}, PrgPath + L"Corvane.cfg", L"es"},
      {{L"/PORT"}, PrgPath + L"Corvane.cfg", L"es"},
      {{L"/"}, PrgPath + L"Corvane.cfg", L"es"},
      {{L"/portable", L"/lang:fr"}, PrgPath + L"Corvane.cfg", L"fr"},
      {{L"/ini:D:\\CV\\engine.ini"}, L"D:\\CV\\Corvane.cfg", L""},
      {{L"/ini:D:\\CV\\engine.ini", L"/portable"}, L"D:\\CV\\engine.cfg", L""},
      {{L"/portable", L"/ini:D:\\CV\\engine.ini"}, L"D:\\CV\\engine.cfg", L""},
      {{L"/portable", L"/ini:sub\\engine.ini"}, PrgPath + L"sub\\engine.cfg", L"nl"},
      {{L"/portable", L"/ini:engine.ini"}, PrgPath + L"engine.cfg", L""},
      {{L"/ini:rel\\engine.ini"}, current + L"rel\\Corvane.cfg", L""},
      {{L"/ini:engine.ini"}, settings, L"it"},
      {{L"/ini:D:\\CV\\"}, L"D:\\CV\\Corvane.cfg", L""},
      {{L"/ini:%APPDATA%\\x\\"}, appData + L"\\x\\Corvane.cfg", L""},
      {{L"/ini:C:\\a%b\\"}, L"C:\\a%b\\Corvane.cfg", L""},
      {{L"/ini:%APPDATA"}, settings, L"it"},
      {{L"/ini:"}, settings, L"it"},
      // what is not ours is left alone
      {{L"positional", L"", L"/unknown", L"-x:y", L"--gtest_filter=*"}, settings, L"it"},
  };
  for (const auto& c : cases) {
    CfgFileName = settings;
    // CfgFileName is reset before each case because ReadLanguageOption moves it. In the table,
    // switch names match by prefix and case, the last valid lang wins, and the name alone moves to
    // portable. A folder-only ini keeps Corvane.cfg, portable takes the ini's own name, and a bare
    // file name without portable is ignored.
    const std::wstring code = ReadLanguageOption(c.A);
    SCOPED_TRACE(testing::PrintToString(c.A));
    EXPECT_EQ(CfgFileName, c.Cfg);
    EXPECT_EQ(code, c.Code);
  }
}

TEST_F(LangUtils, CfgFolder) {
  PrgPath = L"C:\\Prog\\";
  const struct {
    const wchar_t *Folder, *AppData, *Expected;
  } cases[] = {
      {L"Corvane6\\", L"C:\\AD", L"C:\\AD\\Corvane6\\"},
      {L"Corvane6", L"C:\\AD", L"C:\\AD\\Corvane6\\"},
      {L"D:\\Settings", L"C:\\AD", L"D:\\Settings\\"},
      {L"\\\\srv\\share\\cv\\", L"C:\\AD", L"\\\\srv\\share\\cv\\"},
      // no application-data folder: the program's own, not the drive's root
      {L"Corvane6\\", L"", L"C:\\Prog\\"},
  };
  // A relative folder goes below the application-data folder and any result ends with a backslash;
  // absolute and UNC folders are kept.
  for (const auto& c : cases) EXPECT_EQ(SettingsFolderOf(c.Folder, c.AppData), c.Expected) << c.Folder;
}

// Which source gives the language: the switch, else Corvane.cfg, else the UI
// language; the chosen language's catalogues then translate the suite's texts.
TEST_F(LangUtils, InitLanguageChoosesAndActivatesTheLanguage) {
  const std::wstring uiCode = GermanSession() ? L"de-DE" : L"en-US";
  const std::wstring german = L"Formatfehler: ", english = L"Format error: ";
  const std::wstring uiText = GermanSession() ? german : english;
  const struct {
    const char* CfgLangId;  // null: no Corvane.cfg
    Args A;
    std::wstring Code, Text;
    uint32_t Id;
  } cases[] = {
      {nullptr, {}, uiCode, uiText, GermanSession() ? 0x0407u : 0x0409u},
      {"", {}, uiCode, uiText, GermanSession() ? 0x0407u : 0x0409u},
      {"de", {}, L"de", german, CodeToLangId(L"de")},
      {"de-DE", {}, L"de-DE", german, 0x0407},
      {"de", {L"/lang:en-US"}, L"en-US", english, 0x0409},
      {"en", {L"/lang:de-DE"}, L"de-DE", german, 0x0407},
      {nullptr, {L"/lang:de"}, L"de", german, CodeToLangId(L"de")},
      {nullptr, {L"/lang:..\\de"}, uiCode, uiText, GermanSession() ? 0x0407u : 0x0409u},
      {"..\\de", {}, uiCode, uiText, GermanSession() ? 0x0407u : 0x0409u},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each case gets its own folder, so a settings file from an earlier case cannot be read.
    const std::wstring folder = FDir + L"\\cfg" + std::to_wstring(++n);
    std::filesystem::create_directories(std::filesystem::path(folder));
    if (c.CfgLangId) WriteCfg(folder + L"\\Corvane.cfg", c.CfgLangId);
    InitLanguage(folder, L"Corvane.cfg", {L"Units"}, c.A);
    SCOPED_TRACE(testing::Message() << "case " << n);
    EXPECT_EQ(CfgFileName, folder + L"\\Corvane.cfg");
    // The switch beats the settings file, and an empty LangID counts as none. A code holding a
    // path, from either source, falls back to the UI language rather than to the settings file.
    EXPECT_EQ(LangCode, c.Code);
    EXPECT_EQ(GetCurrentLanguage(), c.Code);
    EXPECT_EQ(LangId, c.Id);
    EXPECT_EQ(_(L"Format error: "), c.Text);
    // an existing caller of the catalogues
    EXPECT_EQ(SafeFormat(L"%d", {L"x"}), c.Text + L"%d");
  }
  int listed = 0;
  // After nine InitLanguage calls with the same domain, it is listed only once.
  for (const auto& d : ResourceStringDomains()) listed += d == L"Units";
  EXPECT_EQ(listed, 1);
}

// A relative folder lies below the roaming application-data folder; an empty
// file name is the program's name with ".cfg".
TEST_F(LangUtils, InitLanguageWithARelativeFolder) {
  const std::wstring base = AppDataFolder() + L"\\CorvaneLanguageTest6";
  std::filesystem::remove_all(std::filesystem::path(base));
  WriteCfg(base + L"\\Corvane.cfg", "de");
  InitLanguage(L"CorvaneLanguageTest6\\", L"Corvane.cfg", {}, {});
  EXPECT_EQ(CfgFileName, base + L"\\Corvane.cfg");
  EXPECT_EQ(LangCode, L"de");
  InitLanguage(L"CorvaneLanguageTest6\\", L"", {}, {L"/lang:fr"});
  // An empty file name gives the program's name with ".cfg" in the same folder.
  EXPECT_EQ(CfgFileName, base + L"\\language_test.cfg");
  EXPECT_EQ(LangCode, L"fr");
  std::filesystem::remove_all(std::filesystem::path(base));
}

TEST_F(LangUtils, GetLanguageCode) {
  // This settings file's folder does not exist, so only the switch or the UI language can supply
  // the code.
  CfgFileName = FDir + L"\\none\\Corvane.cfg";
  EXPECT_EQ(GetLanguageCode({L"/lang:ja-JP"}), L"ja-JP");
  EXPECT_EQ(LangCode, L"ja-JP");
  EXPECT_EQ(LangId, 0x0411u);
  EXPECT_EQ(GetLanguageCode({L"/lang:xx-YY"}), L"xx-YY");
  // The unknown code is still returned and stored as LangCode.
  EXPECT_EQ(LangId, 0u);  // unknown to the system: the texts stay untranslated
  EXPECT_EQ(GetLanguageCode(Args{}), GetUILanguageCode());
}

// The maintenance tools' choice: two letters from the switch, the settings
// file and the UI language alike.
TEST_F(LangUtils, WithTwoLetterCodesEveryCodeIsCutAndTheUiLanguageComesFromTheTable) {
  // The options are switched on for this test and the previous ones restored further down.
  const TLanguageOptions before = SetLanguageOptions({.TwoLetterCodes = true});
  const std::wstring settings = FDir + L"\\two\\Corvane.cfg";
  WriteCfg(settings, "pt-BR");
  const struct {
    Args A;
    std::wstring Code;
    uint32_t Id;
  } cases[] = {
      {{L"/lang:de-DE"}, L"de", 0x0407},
      {{L"/lang:fr"}, L"fr", 0x040C},
      {{}, L"pt", 0x0416},
      {{L"/lang:x"}, L"x", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.A));
    CfgFileName = settings;
    EXPECT_EQ(GetLanguageCode(c.A), c.Code);
    // Cutting applies to the settings file too, so "pt-BR" becomes "pt" with 0x0416; a one-letter
    // code is kept as given with id 0.
    EXPECT_EQ(LangId, c.Id);
  }
  CfgFileName = FDir + L"\\none\\Corvane.cfg";
  // With no switch and no settings file, the UI language gives the code, and it is cut to two
  // letters as well.
  EXPECT_EQ(GetLanguageCode(Args{}).size(), 2u);
  EXPECT_EQ(GetUILanguageCode(), TwoLetterLangCode(GetUserDefaultUILanguage()));
  SetLanguageOptions(before);

  const struct {
    uint32_t Id;
    std::wstring Code;
  } ids[] = {{0x0407, L"de"}, {0x0807, L"de"}, {0x0C0A, L"es"}, {0x0409, L"en"}, {0x0404, L"zh"}, {0x03FF, L"en"}};
  // Ids with another sublanguage give the same two letters, as 0x0807 gives de like 0x0407.
  for (const auto& i : ids) EXPECT_EQ(TwoLetterLangCode(i.Id), i.Code) << std::hex << i.Id;
}

}  // namespace
