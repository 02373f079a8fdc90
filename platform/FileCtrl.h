#pragma once
// Path display for labels that have a fixed width.
#include <functional>
#include <string>

#include "platform/Graphics.h"

// The path shortened to fit MaxLen pixels: leading folders give way to
// "..." one by one ("C:\...\b\file.txt"), then the drive goes ("...\file.txt"),
// and last the folder part; the file name itself is never cut, so a name
// wider than MaxLen comes back alone. TextWidth measures a text in pixels.
std::wstring MinimizeName(const std::wstring& FileName, const std::function<int(const std::wstring&)>& TextWidth,
                          int MaxLen);
// Measured in the canvas's font.
std::wstring MinimizeName(const std::wstring& FileName, TCanvas& Canvas, int MaxLen);
