#include "foundation/Crypt.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/Exceptions.h"

namespace {

const std::string& Key() {
  static const std::string key = UnscrambleKey(ScrambledPasswordKey);
  return key;
}

std::string RandomPassword(std::mt19937& gen, size_t length) {
  std::string s(length, '\0');
  for (auto& c : s) c = static_cast<char>(1 + gen() % 255);  // any byte but 0
  return s;
}

TEST(StoredPassword, BuiltInKeyIsShortAndTheSameEveryTime) {
  EXPECT_FALSE(Key().empty());
  EXPECT_LE(Key().size(), 5u);
  EXPECT_EQ(UnscrambleKey(ScrambledPasswordKey), Key());
  EXPECT_EQ(UnscrambleKey(""), "");
  for (const char* bad : {"5C592E8778932FBAAF7EA5", "5C592E8778932FBAAF7EA54A00", "5C592E8778932FBAAF7EA5XX",
                          "00FF00000000000000000000"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(UnscrambleKey(bad), EConvertError);
  }
}

TEST(StoredPassword, StoredSizesAndPadding) {
  const struct {
    size_t Length;
    size_t Base85, Hex, PlainWithoutKey;
  } cases[] = {
      {1, 105, 168, 64}, {62, 105, 168, 64}, {63, 105, 168, 64}, {64, 107, 170, 65}, {70, 107, 170, 65},
  };
  std::mt19937 gen(1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Length);
    const std::string password(c.Length, 'p');
    EXPECT_EQ(EncodePassword(Key(), password, 64, false).size(), c.Base85);
    EXPECT_EQ(EncodePassword(Key(), password, 64, true).size(), c.Hex);
    // Without a key the plain buffer shows: marker, password, padding.
    const std::string plain = EncodePassword("", password, 64, true);
    ASSERT_EQ(plain.size(), 2 * c.PlainWithoutKey);
    const size_t kept = std::min<size_t>(c.Length, 64);
    for (size_t i = 1 + kept; i < c.PlainWithoutKey; ++i) {
      const int pad = std::stoi(plain.substr(2 * i, 2), nullptr, 16);
      EXPECT_TRUE(pad >= '!' && pad <= '`') << pad;
    }
    EXPECT_EQ(DecodePassword(Key(), EncodePassword(Key(), password, 64, false), false), password.substr(0, 64));
  }
}

// A password of 64 bytes leaves a last group of one byte. Completed from the
// group before it, about one such text in 55 did not decode; every one must.
TEST(StoredPassword, RandomPasswordsRoundTrip) {
  std::mt19937 gen(2);
  std::vector<std::string> passwords;
  for (size_t length : {1, 62, 63}) {
    for (int i = 0; i < 100; ++i) passwords.push_back(RandomPassword(gen, length));
  }
  for (int i = 0; i < 10000; ++i) passwords.push_back(RandomPassword(gen, 64));
  int failures = 0;
  for (const auto& password : passwords) {
    const auto decoded = TryDecodePassword(Key(), EncodePassword(Key(), password, 64, false), false);
    if (decoded != password) ++failures;
  }
  EXPECT_EQ(failures, 0);
}

// The completion of a short last group, without encryption so that the
// bytes are chosen: with zero bytes before it, the one-byte group 0x01 came
// back as 0x00.
TEST(StoredPassword, ShortLastGroupsDecodeWhateverPrecedesThem) {
  for (int k = 1; k <= 3; ++k) {
    for (int b = 1; b < 256; ++b) {
      // marker + 3 zero bytes fill the first group; k bytes of b follow.
      const std::string text = std::string(3, '\0') + std::string(static_cast<size_t>(k), static_cast<char>(b));
      const std::string stored = EncryptText("", text, static_cast<int>(text.size()), false);
      ASSERT_EQ(stored.size(), 5u + k + 1);
      ASSERT_NE(stored.back(), 'z');
      ASSERT_EQ(DecryptText("", stored, false), text) << "k " << k << ", byte " << b;
    }
  }
  EXPECT_EQ(DecodeBase85Group("!<"), (std::array<uint8_t, 4>{0x00, 0xFD, 0x02, 0xFF}));  // 0x01 filled with zeros
  EXPECT_EQ(EncodeBase85Group(0x01FFFFFF, 1), "!W");
  EXPECT_EQ(DecodeBase85Group("!W")[0], 0x01);
}

TEST(StoredPassword, SamePasswordTwiceGivesTwoTextsOfIt) {
  const std::string a = EncodePassword(Key(), "Kennwort", 64, false), b = EncodePassword(Key(), "Kennwort", 64, false);
  EXPECT_NE(a, b);
  EXPECT_EQ(DecodePassword(Key(), a, false), "Kennwort");
  EXPECT_EQ(DecodePassword(Key(), b, false), "Kennwort");
}

TEST(StoredPassword, EmptyPasswordAndEmptyText) {
  EXPECT_EQ(EncodePassword(Key(), "", 64, false), "");
  EXPECT_EQ(TryDecodePassword(Key(), "", false), std::string());
  EXPECT_EQ(EncryptText(Key(), "", 0, true), "");
}

// A text that does not decode is told from an empty password, and decoding
// never raises.
TEST(StoredPassword, TextsThatDoNotDecode) {
  const std::string stored = EncodePassword(Key(), "geheim", 64, false);
  std::string damaged = stored;
  damaged[50] = damaged[50] == 'A' ? 'B' : 'A';
  const struct {
    const char* Name;
    std::string Key, Text;
    bool Hex;
  } cases[] = {
      {"other key", "abc", stored, false},
      {"damaged", Key(), damaged, false},
      {"cut", Key(), stored.substr(0, 60), false},
      {"too short for header and code", Key(), stored.substr(0, 20), false},
      {"outside the alphabet", Key(), std::string(105, '~'), false},
      {"one character", Key(), "A", false},
      {"hex under base-85", Key(), EncodePassword(Key(), "geheim", 64, true), false},
      {"not hexadecimal", Key(), std::string(168, 'Q'), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(TryDecodePassword(c.Key, c.Text, c.Hex), std::nullopt);
    EXPECT_EQ(DecodePassword(c.Key, c.Text, c.Hex), "");
  }
}

TEST(StoredPassword, ZeroGroupsAndHexDigits) {
  // marker, "abc", four zero bytes: the second group is written as "z".
  const std::string text = std::string("abc") + std::string(4, '\0');
  const std::string stored = EncryptText("", text, 7, false);
  EXPECT_EQ(stored.size(), 6u);
  EXPECT_EQ(stored[5], 'z');
  EXPECT_EQ(DecryptText("", stored, false), text);
  // "z" stands for four zero bytes only where a group starts.
  EXPECT_EQ(DecryptText("", std::string(stored) + "z", false), text);

  const struct {
    std::string Stored, Password;
  } hex[] = {
      {"2341424", "AB"},          // pairs, the last digit alone
      {"2441ZZ42", std::string("A\0B", 3)},  // a pair that is no number gives 0
      {"2461626364", "abc"},      // the marker says 3: the rest is padding
      {"28616263", "abc"},        // the marker says 7: only what follows
  };
  for (const auto& c : hex) {
    SCOPED_TRACE(c.Stored);
    EXPECT_EQ(DecryptText("", c.Stored, true), c.Password);
  }
  EXPECT_EQ(EncryptText("", "abc", 3, true), "24616263");
  // Two-byte marker for more than 222 bytes.
  const std::string longText(300, 'x');
  EXPECT_EQ(EncryptText("", longText, 300, true).substr(0, 4), "012C");
  EXPECT_EQ(DecryptText("", EncryptText("", longText, 300, false), false), longText);
}

TEST(StoredPassword, Base85Groups) {
  EXPECT_EQ(EncodeBase85Group(0, 4), "z");
  EXPECT_EQ(EncodeBase85Group(0, 2), "!!!");
  EXPECT_EQ(EncodeBase85Group(0xFFFFFFFF, 4), "s8W-!");
  EXPECT_EQ(EncodeBase85Group(0x12345678, 4), "&i<X6");
  EXPECT_EQ(EncodeBase85Group(0x12345678, 3), "&i<X");
  EXPECT_EQ(DecodeBase85Group("s8W-!"), (std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(DecodeBase85Group("&i<X6"), (std::array<uint8_t, 4>{0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(DecodeBase85Group("!"), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_EQ(DecodeBase85Group("uuuuu"), (std::array<uint8_t, 4>{0x08, 0x78, 0x0E, 0xC4}));  // wraps around
}

// Under the test session's code page 1252.
TEST(StoredPassword, TypedPasswordsThatCannotBeStoredUnchangedAreReported) {
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP();
  const struct {
    std::wstring Typed;
    TPasswordCheck Check;
    std::string Ansi;
  } cases[] = {
      {L"", pcOk, ""},
      {L"Stra\u00dfe?", pcOk, "Stra\xdf" "e?"},
      {L"\u20ac uro", pcOk, "\x80 uro"},
      {std::wstring(64, L'a'), pcOk, std::string(64, 'a')},
      {std::wstring(65, L'a'), pcTooLong, std::string(65, 'a')},
      {L"\u4e2d", pcNotAnsi, ""},
      {L"\u0141\u00f3d\u017a", pcNotAnsi, ""},  // best fit would give "Lodz"
      {L"\u221e", pcNotAnsi, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Typed));
    std::string ansi = "x";
    EXPECT_EQ(PasswordToAnsi(c.Typed, 64, ansi), c.Check);
    EXPECT_EQ(ansi, c.Ansi);
    EXPECT_EQ(PasswordCheckText(c.Check, 64).empty(), c.Check == pcOk);
    if (c.Check == pcOk) {
      EXPECT_EQ(PasswordFromAnsi(ansi), c.Typed);
    }
  }
  EXPECT_NE(PasswordCheckText(pcTooLong, 64).find(L"64"), std::wstring::npos);
}

TEST(PasswordStrength, Examples) {
  const struct {
    std::wstring Password;
    int Strength;
  } cases[] = {
      {L"", 0},
      {L"a", 2},
      {L"abcdefgh", 0},
      {L"aaaaaaaa", 0},
      {L"12345678", 0},
      {L"aB3$", 38},  // 4*4 + 6 + 6 + 4 + 6 + 2 (middle) + 8 (four requirements) = 48
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Password));
    EXPECT_EQ(GetPasswordStrength(c.Password), c.Strength);
  }
}

TEST(PasswordStrength, ScoreToStrength) {
  const struct {
    int32_t Length;  // a score of 4 * Length with nothing else counted
    int Strength;
  } cases[] = {{0, 0}, {25, 63}, {50, 86}, {125, 99}, {1000, 99}};
  for (const auto& c : cases) {
    TPasswordStats stats;
    stats.Length = c.Length;
    EXPECT_EQ(ScorePasswordStats(stats), c.Strength) << c.Length;
  }
}

TEST(PasswordStrength, BlanksDoNotCountAndAccentsAreSymbols) {
  EXPECT_EQ(GetPasswordStrength(L"Tr0ub4dor&3x"), GetPasswordStrength(L" Tr0 ub4dor &3x "));
  const TPasswordStats s = GetPasswordStats(L"\u00e9t\u00e9");
  EXPECT_EQ(s.Length, 3);
  EXPECT_EQ(s.Symbols, 2);
  EXPECT_EQ(s.LowerCase, 1);
  EXPECT_EQ(s.Requirements, 2);  // lower case and symbol
  EXPECT_EQ(s.RepeatChars, 2);
  EXPECT_EQ(s.LettersOnly, 0);
  EXPECT_EQ(ReverseText(L"abc\u00e9"), L"\u00e9cba");
}

TEST(PasswordStrength, CountsSequencesForwardsAndBackwards) {
  const TPasswordStats s = GetPasswordStats(L"XyZ-cBa-987-#@!");
  EXPECT_EQ(s.SeqLetters, 2);  // xyz, abc (as cba)
  EXPECT_EQ(s.SeqDigits, 1);   // 789 (as 987)
  EXPECT_EQ(s.SeqSymbols, 1);  // !@# (as #@!)
  EXPECT_EQ(s.SeqTotal, 4);
  EXPECT_EQ(s.ConsecUpper, 0);
  EXPECT_EQ(s.ConsecLower, 0);
  EXPECT_EQ(s.ConsecDigits, 2);
  EXPECT_EQ(s.ConsecSymbols, 3);
  EXPECT_EQ(s.ConsecTotal, 5);
  EXPECT_EQ(s.MiddleChars, 8);  // digits and symbols but the last "!"
}

}  // namespace
