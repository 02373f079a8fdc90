#pragma once
// Shortening a path to fit a width: the folders nearest the drive give way
// to "..." first, then the drive, so that the file's name stays readable.
#include <string>

#include "platform/Graphics.h"

// The path as it fits MaxLen pixels in the canvas font:
// "C:\Users\me\Documents\a.txt" becomes "C:\...\Documents\a.txt", then
// "C:\...\a.txt", then "...\a.txt"; the name alone when
// nothing else fits (even if it is wider itself).
std::wstring MinimizeName(const std::wstring& FileName, TCanvas& Canvas, int MaxLen);
