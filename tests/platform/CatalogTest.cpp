/*
 * Tests the translation lookup: each test writes .mo catalogues built by test::MoFile under a
 * locale folder of its own, chooses a language with UseLanguage and compares what dgettext and _
 * return. SetUp empties that folder and binds three domains to it; TearDown unbinds them and
 * clears the language, so every test starts with no translation. The cases cover the search from
 * the most specific language folder down to the bare language, rejection of codes that are not
 * plain, the order in which _ searches its domains, damaged and truncated files, rebinding a
 * folder, and lookups from many threads at once.
 */
#include "platform/Catalog.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Gettext.h"
#include "tests/support/TestSupport.h"

namespace {

using test::MoFile;
using TEntries = test::TMoEntries;

// The header entry, stored under the empty original. The damaged-file cases show that a header
// naming another character set makes the whole file ignored, while a file without any header is
// accepted only when its texts are plain ASCII.
const char kHeader[] = "Content-Type: text/plain; charset=UTF-8\n";

// Reads the 32-bit word at pos, lowest byte first, which is the byte order MoFile writes unless
// asked for the other: bytes 01 02 03 04 give 0x04030201.
uint32_t GetWord(const std::string& bytes, size_t pos) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[pos + static_cast<size_t>(i)]);
  return v;
}

// The plural entry holds both forms separated by a NUL, so its length must be given: "Datei" (5) +
// NUL + "Dateien" (7) = 13. Built from the literal alone, the string would stop at the NUL and
// lose the second form.
const TEntries kGerman = {
    {"", kHeader},
    {"Hello", "Hallo"},
    {"Save changes?", "\xC3\x84nderungen speichern? \xE2\x82\xAC \xC3\x9F"},
    {"file", std::string("Datei\0Dateien", 13)},
};

// Creates the missing folders and replaces any earlier file, so a case loop can rewrite the same
// catalogue. A failed ASSERT_TRUE returns only from this helper; the test goes on and fails at its
// own checks.
void WriteFile(const std::wstring& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good());
}

// Catalogues of the test domains live in this test's own folder; every test
// leaves the language as it found it (none).
class Catalog : public testing::Test {
protected:
  // Removing the folder first drops catalogues left by another test or an earlier run, which would
  // otherwise be found for the same language and domain.
  void SetUp() override {
    FRoot = test::OutputDir() + L"\\catalog";
    FLocale = FRoot + L"\\locale";
    std::filesystem::remove_all(std::filesystem::path(FRoot));
    for (const wchar_t* domain : {L"cattest", L"cattest-res", L"default"}) bindtextdomain(domain, FLocale);
  }
  // An empty folder unbinds each domain and an empty language turns translation off.
  void TearDown() override {
    for (const wchar_t* domain : {L"cattest", L"cattest-res", L"default"}) bindtextdomain(domain, L"");
    UseLanguage(L"");
  }
  std::wstring Mo(const std::wstring& folder, const std::wstring& domain) const {
    return FLocale + L"\\" + folder + L"\\LC_MESSAGES\\" + domain + L".mo";
  }
  std::wstring FRoot, FLocale;
};

TEST_F(Catalog, TranslatesInTheChosenLanguageAndShowsTheOriginalOtherwise) {
  WriteFile(Mo(L"de", L"cattest"), MoFile(kGerman));
  UseLanguage(L"de");
  EXPECT_EQ(GetCurrentLanguage(), L"de");
  EXPECT_EQ(dgettext(L"cattest", L"Hello"), L"Hallo");
  EXPECT_EQ(dgettext(L"cattest", L"Save changes?"), L"\u00C4nderungen speichern? \u20AC \u00DF");
  EXPECT_EQ(dgettext(L"cattest", L"file"), L"Datei");  // a plural entry gives its first form
  EXPECT_EQ(dgettext(L"cattest", L"Not translated"), L"Not translated");
  EXPECT_EQ(dgettext(L"cattest", L""), L"");  // never the catalogue's header
  EXPECT_EQ(dgettext(L"no-such-domain", L"Hello"), L"Hello");
  UseLanguage(L"fr");
  EXPECT_EQ(dgettext(L"cattest", L"Hello"), L"Hello");
  UseLanguage(L"");
  EXPECT_EQ(dgettext(L"cattest", L"Hello"), L"Hello");
}

// Only de, de_CH and pt_BR exist. A hyphen and an underscore reach the same folder; a region
// without a folder falls back to the bare language (de-DE gives de); a bare language never borrows
// a region's folder (pt stays untranslated); de-Latn-CH reaches de, not de_CH.
TEST_F(Catalog, ALocaleNameFindsTheMostSpecificFolder) {
  WriteFile(Mo(L"de", L"cattest"), MoFile({{"", kHeader}, {"Hello", "Hallo"}}));
  WriteFile(Mo(L"de_CH", L"cattest"), MoFile({{"", kHeader}, {"Hello", "Gr\xC3\xBC" "ezi"}}));
  WriteFile(Mo(L"pt_BR", L"cattest"), MoFile({{"", kHeader}, {"Hello", "Ol\xC3\xA1"}}));
  const struct {
    const wchar_t* Code;
    const wchar_t* Expected;
  } cases[] = {
      {L"de-CH", L"Gr\u00FCezi"}, {L"de_CH", L"Gr\u00FCezi"}, {L"de-DE", L"Hallo"},   {L"de", L"Hallo"},
      {L"pt-BR", L"Ol\u00E1"},    {L"pt-PT", L"Hello"},   {L"pt", L"Hello"},
      {L"de-Latn-CH", L"Hallo"},  {L"d", L"Hello"},
  };
  for (const auto& c : cases) {
    UseLanguage(c.Code);
    EXPECT_EQ(dgettext(L"cattest", L"Hello"), c.Expected) << testing::PrintToString(std::wstring(c.Code));
  }
}

// A language code is part of a path: only plain codes are used, so a code
// cannot reach a catalogue outside the locale folder.
TEST_F(Catalog, OnlyPlainLanguageCodesReachTheFileSystem) {
  // A catalogue beside the locale folder, reachable only through a code such as ..\evil; loading
  // it would turn Hello into pwned.
  WriteFile(FRoot + L"\\evil\\LC_MESSAGES\\cattest.mo", MoFile({{"", kHeader}, {"Hello", "pwned"}}));
  WriteFile(Mo(L"de", L"cattest"), MoFile({{"", kHeader}, {"Hello", "Hallo"}}));
  const struct {
    const wchar_t* Code;
    bool Valid;
  } cases[] = {
      {L"de", true},         {L"de-DE", true},   {L"zh_Hans_CN", true}, {L"x1", true},
      {L"..\\evil", false},  {L"../evil", false}, {L"..", false},       {L"de\\..\\..\\evil", false},
      {L"C:\\evil", false},  {L"de DE", false},  {L"de.UTF-8", false},  {L"", false},
      {L"d\u00E9", false},   {L"de\n", false},
  };
  // Each code is judged and then used: valid or not, choosing it must never load the catalogue
  // outside the locale folder.
  for (const auto& c : cases) {
    const std::wstring code(c.Code);
    EXPECT_EQ(IsValidLanguageCode(code), c.Valid) << testing::PrintToString(code);
    UseLanguage(code);
    EXPECT_NE(dgettext(L"cattest", L"Hello"), L"pwned") << testing::PrintToString(code);
  }
  EXPECT_TRUE(IsValidLanguageCode(std::wstring(85, L'a')));
  EXPECT_FALSE(IsValidLanguageCode(std::wstring(86, L'a')));
}

TEST_F(Catalog, UnderscoreSearchesTheDefaultDomainThenTheResourceStringDomains) {
  WriteFile(Mo(L"de", L"default"), MoFile({{"", kHeader}, {"Both", "aus default"}}));
  WriteFile(Mo(L"de", L"cattest-res"), MoFile({{"", kHeader}, {"Both", "aus res"}, {"Only res", "nur res"}}));
  UseLanguage(L"de");
  EXPECT_EQ(_(L"Only res"), L"Only res");  // not yet a resource-string domain
  AddDomainForResourceString(L"cattest-res");
  AddDomainForResourceString(L"cattest-res");
  int listed = 0;
  for (const auto& d : ResourceStringDomains()) listed += d == L"cattest-res";
  EXPECT_EQ(listed, 1);
  // A text both catalogues hold comes from the default domain; the resource-string domain answers
  // only what the default one lacks.
  EXPECT_EQ(_(L"Both"), L"aus default");
  EXPECT_EQ(_(L"Only res"), L"nur res");
  EXPECT_EQ(dgettext(L"cattest-res", L"Both"), L"aus res");
  EXPECT_EQ(_(L"Neither"), L"Neither");
}

// Every offset and length in a .mo file is checked against its size: a
// damaged file is ignored as a whole and its texts stay untranslated.
TEST_F(Catalog, ADamagedCatalogueIsIgnored) {
  const std::string good = MoFile(kGerman);
  const uint32_t n = static_cast<uint32_t>(kGerman.size());
  const uint32_t size = static_cast<uint32_t>(good.size());
  auto patched = [&](size_t pos, uint32_t value) {
    std::string bytes = good;
    test::PutMoWord(bytes, pos, value);
    return bytes;
  };
  // Table entries: originals at 28, translations at 28 + 8n; entry 1 is "Hello".
  const size_t helloOriginal = 28 + 8;
  // With the four entries of kGerman the translation table starts at 28 + 32 = 60, so Hello's
  // translation entry (length, then offset) is at 68.
  const size_t helloTranslation = 28 + 8 * n + 8;
  std::string noNul = good;
  // Offset + length is the byte right after Hello's translation, where its terminating NUL must
  // be; that byte is overwritten.
  noNul[GetWord(good, helloTranslation + 4) + GetWord(good, helloTranslation)] = 'x';
  // The patched header words are the magic at 0, the revision at 4, the count at 8 and the two
  // table offsets at 12 and 16; an originals table starting 8 bytes before the end has room for
  // one of the four entries.
  const struct {
    const char* Name;
    std::string Bytes;
  } cases[] = {
      {"empty file", ""},
      {"shorter than the header", good.substr(0, 27)},
      {"wrong magic", patched(0, 0x12345678u)},
      {"unknown major revision", patched(4, 0x00020000u)},
      {"count beyond the file", patched(8, 0x7FFFFFFFu)},
      {"count that overflows 32 bits", patched(8, 0xFFFFFFFFu)},
      {"originals table beyond the end", patched(12, size - 8)},
      {"translations table beyond the end", patched(16, 0xFFFFFFF0u)},
      {"string offset beyond the end", patched(helloOriginal + 4, size + 100)},
      {"string length beyond the end", patched(helloTranslation, size)},
      {"string length that overflows", patched(helloTranslation, 0xFFFFFFFFu)},
      {"string without its NUL", noNul},
      {"another character set", MoFile({{"", "Content-Type: text/plain; charset=ISO-8859-1\n"}, {"Hello", "H\xE4llo"}})},
      {"no header and 8-bit text", MoFile({{"Hello", "H\xC3\xA4llo"}})},
  };
  for (const auto& c : cases) {
    WriteFile(Mo(L"de", L"cattest"), c.Bytes);
    UseLanguage(L"de");
    EXPECT_EQ(dgettext(L"cattest", L"Hello"), L"Hello") << c.Name;
  }
  // Every truncation of a good file.
  for (size_t length = 0; length < good.size(); ++length) {
    // ASSERT rather than EXPECT: the first cut that loads stops the loop instead of reporting
    // every longer cut as well.
    WriteFile(Mo(L"de", L"cattest"), good.substr(0, length));
    UseLanguage(L"de");
    ASSERT_EQ(dgettext(L"cattest", L"Hello"), L"Hello") << "cut at " << length;
  }
  // The good file itself, in both byte orders, and a header-less ASCII one.
  for (const auto& bytes : {good, MoFile(kGerman, true), MoFile({{"Hello", "Hallo"}})}) {
    // All three are sound: kGerman in the other byte order and a header-less file with ASCII text
    // only must translate like the good one.
    WriteFile(Mo(L"de", L"cattest"), bytes);
    UseLanguage(L"de");
    EXPECT_EQ(dgettext(L"cattest", L"Hello"), L"Hallo");
  }
}

// A broken de_DE catalogue does not let the de one speak for it.
TEST_F(Catalog, TheFirstCatalogueFoundDecides) {
  WriteFile(Mo(L"de", L"cattest"), MoFile({{"", kHeader}, {"Hello", "Hallo"}}));
  WriteFile(Mo(L"de_DE", L"cattest"), MoFile(kGerman).substr(0, 40));
  UseLanguage(L"de-DE");
  // Untranslated rather than Hallo: the truncated de_DE file is found first, and its failure ends
  // the search instead of falling back to de.
  EXPECT_EQ(dgettext(L"cattest", L"Hello"), L"Hello");
}

TEST_F(Catalog, ABoundFolderTakesEffectAtTheNextLookup) {
  WriteFile(Mo(L"de", L"cattest"), MoFile({{"", kHeader}, {"Hello", "Hallo"}}));
  const std::wstring other = FRoot + L"\\other";
  WriteFile(other + L"\\de\\LC_MESSAGES\\cattest.mo", MoFile({{"", kHeader}, {"Hello", "Servus"}}));
  UseLanguage(L"de");
  EXPECT_EQ(dgettext(L"cattest", L"Hello"), L"Hallo");
  // The de catalogue was already used; the next lookup must read the newly bound folder rather
  // than keep what it loaded.
  bindtextdomain(L"cattest", other);
  EXPECT_EQ(dgettext(L"cattest", L"Hello"), L"Servus");
}

// Lookups from many threads at once, the first ones loading the catalogues.
TEST_F(Catalog, LookupsRunOnAnyThread) {
  WriteFile(Mo(L"de", L"cattest"), MoFile(kGerman));
  WriteFile(Mo(L"de", L"default"), MoFile({{"", kHeader}, {"Yes", "Ja"}}));
  UseLanguage(L"de");
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (size_t t = 0; t < failures.size(); ++t)
    threads.emplace_back([&failures, t] {
      for (int i = 0; i < 2000; ++i) {
        if (dgettext(L"cattest", L"Hello") != L"Hallo") ++failures[t];
        if (_(L"Yes") != L"Ja") ++failures[t];
        if (_(L"No") != L"No") ++failures[t];
      }
    });
  for (auto& t : threads) t.join();
  for (size_t t = 0; t < failures.size(); ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

}  // namespace
