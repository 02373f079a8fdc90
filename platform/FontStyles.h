#pragma once
// The style bits of a font. The canvas draws with them (platform/Graphics.h);
// the settings records store them without needing the canvas.

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;
