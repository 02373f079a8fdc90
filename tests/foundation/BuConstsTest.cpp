#include "foundation/BuConsts.h"

#include <windows.h>
// (shlwapi.h needs windows.h first)
#include <shlwapi.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"

namespace {

// The settings records keep these in one byte each, and their ordinals are
// what the engine's files store.
static_assert(sizeof(TDownMode) == 1 && dmHybrid == 6);
static_assert(sizeof(TSuspendMode) == 1 && smHibernate == 2);
static_assert(sizeof(TIniLoc) == 1 && ilCommand == 2);
static_assert(sizeof(TWindowActions) == 1 && waToolTips == 2);
static_assert(sizeof(TSVGFactory) == 1 && svgDirect2D == 1);
static_assert(paCorvaneMail == 6);

// The globals as a program starts with them; each test puts them back.
class BuConsts : public testing::Test {
protected:
  void SetUp() override {
    FSaved = {SuiteFormatSettings, DispDateFormat, DispTimeFormat, PickerDateFormat,
              PickerTimeFormat,    FileDateFmt,    FileDateMask};
  }
  void TearDown() override {
    SuiteFormatSettings = FSaved.Fs;
    DispDateFormat = FSaved.DispDate;
    DispTimeFormat = FSaved.DispTime;
    PickerDateFormat = FSaved.PickerDate;
    PickerTimeFormat = FSaved.PickerTime;
    FileDateFmt = FSaved.Fmt;
    FileDateMask = FSaved.Mask;
  }
  struct {
    TFormatSettings Fs;
    std::wstring DispDate, DispTime, PickerDate, PickerTime, Fmt, Mask;
  } FSaved;
};

TEST_F(BuConsts, StartValues) {
  const TFormatSettings& def = DefaultFormatSettings();
  EXPECT_EQ(SuiteFormatSettings.DecimalSeparator, def.DecimalSeparator);
  EXPECT_EQ(SuiteFormatSettings.ThousandSeparator, def.ThousandSeparator);
  EXPECT_EQ(SuiteFormatSettings.DateSeparator, def.DateSeparator);
  EXPECT_EQ(SuiteFormatSettings.ShortDateFormat, def.ShortDateFormat);
  EXPECT_EQ(DispDateFormat, L"yyyy-mm-dd");
  EXPECT_EQ(DispTimeFormat, L"hh:nn");
  EXPECT_EQ(PickerDateFormat, L"yyyy-MM-dd");
  EXPECT_EQ(PickerTimeFormat, L"HH:mm");
  EXPECT_EQ(FileDateFmt, L"yyyy-mm-dd-hh-nn");
  EXPECT_EQ(FileDateMask, LR"(????-??-??-??-??)");
  EXPECT_EQ(IsProgram64Bit, sizeof(void*) == 8);
  EXPECT_FALSE(ScreenReaderActive);  // the test prefix turns it off
  EXPECT_TRUE(SettingsFolder.empty());
  EXPECT_TRUE(EngineSettings.Directories.TaskDir.empty());
  EXPECT_TRUE(EngineSettings.ViewSettings.WindowActions.Empty());
}

// Each pattern's output for a time fits its file mask.
TEST_F(BuConsts, FileDateFormatsMatchTheirMasks) {
  const struct {
    const wchar_t *Fmt, *Mask;
  } expected[] = {
      {L"yyyy-mm-dd-hh-nn", LR"(????-??-??-??-??)"},
      {L"yyyy-mm-dd_hh-nn", LR"(????-??-??_??-??)"},
      {L"yyyymmdd_hhnn", L"????????_????"},
  };
  const SYSTEMTIME st = test::SystemTimeOf(2026, 1, 9, 7, 3);
  for (size_t i = 0; i < FileDateFormats.size(); ++i) {
    EXPECT_EQ(FileDateFormats[i].Fmt, expected[i].Fmt);
    EXPECT_EQ(FileDateFormats[i].Mask, expected[i].Mask);
    const std::wstring name = FormatDateTime(FileDateFormats[i].Fmt, st);
    const std::wstring mask(FileDateFormats[i].Mask);
    EXPECT_TRUE(PathMatchSpecW(name.c_str(), mask.c_str())) << testing::PrintToString(name);
    EXPECT_FALSE(PathMatchSpecW((name + L"0").c_str(), mask.c_str())) << testing::PrintToString(name);
  }
}

TEST_F(BuConsts, SetFileDateFormat) {
  TCvSecCopySettings s;
  const struct {
    int Index;
    int Format;
    const wchar_t *Fmt, *Mask;
  } steps[] = {
      {2, 2, L"yyyymmdd_hhnn", L"????????_????"},
      {0, 0, L"yyyy-mm-dd-hh-nn", LR"(????-??-??-??-??)"},
      {1, 1, L"yyyy-mm-dd_hh-nn", LR"(????-??-??_??-??)"},
      {3, 1, L"yyyy-mm-dd_hh-nn", LR"(????-??-??_??-??)"},  // out of range: nothing changes
      {-1, 1, L"yyyy-mm-dd_hh-nn", LR"(????-??-??_??-??)"},
  };
  for (const auto& step : steps) {
    s.SetFileDateFormat(step.Index);
    EXPECT_EQ(s.FileDateFormat, step.Format) << step.Index;
    EXPECT_EQ(FileDateFmt, step.Fmt) << step.Index;
    EXPECT_EQ(FileDateMask, step.Mask) << step.Index;
  }
}

// German 24-hour day-month-year, US 12-hour month-day-year, Japanese
// year-month-day; a locale the system does not know counts as 24-hour and
// year-month-day.
TEST_F(BuConsts, SetLocaleDateFormats) {
  const uint32_t unknown = 0x7C7C;
  wchar_t probe[8];
  ASSERT_EQ(GetLocaleInfoW(unknown, LOCALE_ITIME, probe, 8), 0);
  const struct {
    uint32_t Locale;
    const wchar_t *DispTime, *Date;
  } cases[] = {
      {0x0407, L"hh:nn", L"dd.MM.yyyy"},
      {0x0409, L"hh:nn am/pm", L"MM/dd/yyyy"},
      {0x0411, L"hh:nn", L"yyyy-MM-dd"},
      {unknown, L"hh:nn", L"yyyy-MM-dd"},
  };
  for (const auto& c : cases) {
    SetLocaleDateFormats(c.Locale);
    SCOPED_TRACE(testing::Message() << std::hex << c.Locale);
    EXPECT_EQ(DispTimeFormat, c.DispTime);
    EXPECT_EQ(PickerTimeFormat, L"HH:mm");
    EXPECT_EQ(PickerDateFormat, c.Date);
    EXPECT_EQ(DispDateFormat, c.Date);
  }
}

TEST_F(BuConsts, InitFormatSettings) {
  InitFormatSettings(0x0407);
  EXPECT_EQ(SuiteFormatSettings.DecimalSeparator, L',');
  EXPECT_EQ(SuiteFormatSettings.DateSeparator, L'.');
  EXPECT_EQ(DispDateFormat, L"dd.MM.yyyy");
  // The pickers keep the user's order whatever the language: the one of
  // the test session (US or German).
  const std::wstring userPicker = PickerDateFormat;
  EXPECT_EQ(userPicker, test::Env(L"CORVANE_TEST_LANG").rfind(L"de_DE", 0) == 0 ? L"dd.MM.yyyy" : L"MM/dd/yyyy");
  const SYSTEMTIME st = test::SystemTimeOf(2026, 4, 5, 18, 30);
  EXPECT_EQ(FormatDateTime(DispDateFormat + L" " + DispTimeFormat, st, SuiteFormatSettings), L"05.04.2026 18:30");

  InitFormatSettings(0x0409);
  EXPECT_EQ(SuiteFormatSettings.DecimalSeparator, L'.');
  EXPECT_EQ(PickerDateFormat, userPicker);
  EXPECT_EQ(FormatDateTime(DispDateFormat + L" " + DispTimeFormat, st, SuiteFormatSettings), L"04/05/2026 06:30 pm");

  // No language id: the user's own locale.
  InitFormatSettings(0);
  EXPECT_EQ(SuiteFormatSettings.ShortDateFormat, DefaultFormatSettings().ShortDateFormat);
  EXPECT_EQ(PickerDateFormat, userPicker);
}

}  // namespace
