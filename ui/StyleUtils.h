#pragma once
// The programs' choice between the default style and the dark style, on
// request or following the Windows setting for apps, and the colours of the
// active style for controls that draw themselves.
#include <string>

#include "platform/Graphics.h"
#include "platform/Themes.h"

// True when HKCU\Software\Microsoft\Windows\CurrentVersion\Themes\Personalize
// has AppsUseLightTheme = 0 (Windows shows apps dark).
bool IsSystemDarkMode();
// The style ApplyDarkMode(false) goes back to is the one active when the
// program started; Name is the dark one.
void SetDarkStyleName(const std::wstring& Name);
// Switches to the dark or the light style unless it is active already.
void ApplyDarkMode(bool Dark);
void FollowSystemDarkMode();

// The active style's colours; under Windows' own style the default (or the
// colour itself) is returned.
TColor StyleColor(TStyleColor Color, TColor Default);
TColor StyleFontColor(TStyleFont Font, TColor Default);
TColor StyleSystemColor(TColor Color);
// 0 for equal colours, 255 when exactly one of them is a system or other
// special colour, else the root mean square of the channel differences.
int ColorDistance(TColor A, TColor B);
