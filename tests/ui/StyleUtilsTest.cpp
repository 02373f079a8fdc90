// The style choice and the colour distance of the progress bar.
#include "ui/StyleUtils.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "platform/Handles.h"

namespace {

// Registry key under HKEY_CURRENT_USER whose AppsUseLightTheme value the tests set and then
// restore.
const wchar_t kPersonalize[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Sets or removes AppsUseLightTheme for one test and puts back what was there.
class TLightThemeValue {
public:
  // Reads the current value as a DWORD. If it is missing or of another type, FSaved stays -1, so
  // the destructor deletes the value instead of writing one back.
  TLightThemeValue() {
    DWORD value = 0, size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value,
                     &size) == ERROR_SUCCESS)
      FSaved = static_cast<int>(value);
  }
  ~TLightThemeValue() { Set(FSaved); }
  // -1 removes the value.
  static void Set(int Value) {
    if (Value < 0) {
      // The result is ignored, so removing a value that is already absent does nothing.
      RegDeleteKeyValueW(HKEY_CURRENT_USER, kPersonalize, L"AppsUseLightTheme");
      return;
    }
    TRegKey key;
    // RegCreateKeyExW creates the key if it does not exist yet. A failing ASSERT returns from Set
    // early, so nothing is written.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const DWORD v = static_cast<DWORD>(Value);
    RegSetValueExW(key.Get(), L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof(v));
  }

private:
  // -1 records that no value was present when the object was made.
  int FSaved = -1;
};

TEST(StyleUtils, TheSystemSettingForAppsChoosesTheStyle) {
  TLightThemeValue saved;
  SetDarkStyleName(L"Windows10 Dark");
  const struct {
    int Value;
    bool Dark;
  } cases[] = {{-1, false}, {1, false}, {0, true}, {2, false}};
  for (const auto& c : cases) {
    TLightThemeValue::Set(c.Value);
    EXPECT_EQ(IsSystemDarkMode(), c.Dark);
    // FollowSystemDarkMode must turn the custom style on exactly when IsSystemDarkMode reports
    // dark.
    FollowSystemDarkMode();
    EXPECT_EQ(TStyleManager::IsCustomStyleActive(), c.Dark);
  }
  ApplyDarkMode(false);
  EXPECT_EQ(TStyleManager::ActiveStyleName(), L"Windows");
  // The second call must leave the stock style name in place.
  ApplyDarkMode(false);  // already light: nothing to do
  EXPECT_EQ(TStyleManager::ActiveStyleName(), L"Windows");
}

TEST(StyleUtils, ColoursComeFromTheActiveStyleOrTheDefault) {
  SetDarkStyleName(L"Windows10 Dark");
  // With the light style active, each lookup returns the default or system colour it was given,
  // unchanged.
  ApplyDarkMode(false);
  EXPECT_EQ(StyleColor(scPanel, clRed), clRed);
  EXPECT_EQ(StyleFontColor(sfListItemTextNormal, clBlue), clBlue);
  EXPECT_EQ(StyleSystemColor(clBtnFace), clBtnFace);
  // The dark style must resolve clBtnFace to a concrete colour, and keep window text more than 100
  // apart from the window background.
  ApplyDarkMode(true);
  EXPECT_NE(StyleColor(scPanel, clRed), clRed);
  EXPECT_FALSE(IsSystemColor(StyleSystemColor(clBtnFace)));
  EXPECT_GT(ColorDistance(StyleSystemColor(clWindowText), StyleSystemColor(clWindow)), 100);
  ApplyDarkMode(false);
}

TEST(StyleUtils, ColorDistance) {
  const struct {
    TColor A, B;
    int Distance;
  } cases[] = {
      {clBlack, clWhite, 255},       {clRed, clRed, 0},           {clBtnFace, clWhite, 255},
      {clWhite, clBtnFace, 255},     {clBtnFace, clWindow, 6},  {0x000000, 0x0000FF, 147},
      {0x101010, 0x141414, 4},       {0x808080, 0x7F7F7F, 1},
  };
  // clBtnFace and clWhite are checked in both orders, so the result must not depend on argument
  // order. Equal colours give 0. On a failure the hex output names the pair.
  for (const auto& c : cases) EXPECT_EQ(ColorDistance(c.A, c.B), c.Distance) << std::hex << c.A << " " << c.B;
}

}  // namespace
