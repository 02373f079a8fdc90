/*
 * Keeps three style names, switches between the light and the dark one, and reads colours from the
 * active style. InitialStyle captures the style that is active at its first call. LightStyle and
 * DarkStyle start as a copy of that name, so whichever of the three runs first decides what counts
 * as the starting style. Until SetDarkStyleName runs, light and dark both name that style and
 * ApplyDarkMode changes nothing.
 */
#include "ui/StyleUtils.h"

#include <windows.h>

#include <cmath>

#include "foundation/StringUtils.h"

namespace {

// The style names: the one active at start, the light and the dark one.
std::wstring& InitialStyle() {
  static std::wstring name = TStyleManager::ActiveStyleName();
  return name;
}
std::wstring& LightStyle() {
  static std::wstring name = InitialStyle();
  return name;
}
std::wstring& DarkStyle() {
  static std::wstring name = InitialStyle();
  return name;
}

}  // namespace

bool IsSystemDarkMode() {
  DWORD value = 1, size = sizeof(value), type = 0;
  const LSTATUS status =
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                   L"AppsUseLightTheme", RRF_RT_REG_DWORD, &type, &value, &size);
  // value starts at 1, so a missing or unreadable value counts as light.
  return status == ERROR_SUCCESS && value == 0;
}

void SetDarkStyleName(const std::wstring& Name) {
  LightStyle() = InitialStyle();
  DarkStyle() = Name;
}

void ApplyDarkMode(bool Dark) {
  const std::wstring& target = Dark ? DarkStyle() : LightStyle();
  if (!SameFileName(TStyleManager::ActiveStyleName(), target)) TStyleManager::TrySetStyle(target, true);
}

void FollowSystemDarkMode() { ApplyDarkMode(IsSystemDarkMode()); }

TColor StyleColor(TStyleColor Color, TColor Default) {
  return StyleServices().IsSystemStyle() ? Default : StyleServices().GetStyleColor(Color);
}

TColor StyleFontColor(TStyleFont Font, TColor Default) {
  return StyleServices().IsSystemStyle() ? Default : StyleServices().GetStyleFontColor(Font);
}

TColor StyleSystemColor(TColor Color) {
  return StyleServices().IsSystemStyle() ? Color : StyleServices().GetSystemColor(Color);
}

int ColorDistance(TColor A, TColor B) {
  if (A == B) return 0;
  if (((A >> 24) != 0) != ((B >> 24) != 0)) return 255;
  const auto channel = [](TColor C, int Shift) { return static_cast<double>((C >> Shift) & 0xFF); };
  double sum = 0;
  for (int shift : {0, 8, 16}) {
    const double d = channel(A, shift) - channel(B, shift);
    sum += d * d;
  }
  // Black against 0x0000FF gives channel differences 255, 0 and 0, and sqrt(65025 / 3) ≈ 147.2
  // rounds to 147.
  return static_cast<int>(std::lround(std::sqrt(sum / 3)));
}
