#pragma once
// Pictures of the Xvfb screen a Wine session shows. In-process capture
// under Wine loses the text, so the picture is taken from the Linux side by
// the session script (tests/harness/wine.sh ... screenshot), which the
// environment names:
//   CORVANE_WINE_SESSION  the script's Linux path
//   CORVANE_WINE_ROOT     the session folder
//   CORVANE_SCREENSHOTS   the Windows path of the folder the pictures go to
// CTest sets them for every test; a program run by hand sets them itself.
#include <windows.h>

#include <string>

// Saves the screen, or only Area (screen pixels) when one is given, as
// <folder>\<Name>.png; that file's path, or an empty text when the picture
// could not be taken.
std::wstring SaveScreenPicture(const std::wstring& Name, const RECT* Area = nullptr);
