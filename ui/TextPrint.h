#pragma once
// The printout of the text viewer: the printer settings read from an INI
// section, lines wrapped into rows that fit the printable width, rows laid
// out on pages under a header (title, page number, file name, a rule), and
// the pages drawn on the printer in tenths of a millimetre.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/BuConsts.h"
#include "platform/Printers.h"

// The settings of an INI section (keys "Printer", "TopMargin", ...), the
// defaults of TPrinterSettings::Init for a missing file or key.
TPrinterSettings ReadPrinterSettings(const std::wstring& IniName, const std::wstring& Section);

// The lines of a text (lines end in CR LF) from the one that holds the
// position From to the one that holds To: the lines a selection touches.
std::vector<std::wstring> SelectedLines(const std::wstring& Text, size_t From, size_t To);

// The width of a text in the units the layout works in.
using TTextMeasure = std::function<int(const std::wstring& Text)>;

// The mark that begins every continued row of a wrapped line.
inline constexpr wchar_t kContinuation[] = L"* ";

// The rows a line is printed in: a row too wide for Width breaks after the
// last blank, backslash or "}" that still fits, or else between characters;
// every row after the first begins with "* ". Each row takes at least one
// character of the line, however narrow Width is.
std::vector<std::wstring> WrapPrintLine(const std::wstring& Line, int Width, const TTextMeasure& Measure);

// A page in tenths of a millimetre, y growing downwards.
struct TPrintGeometry {
  int PageWidth = 2000, PageHeight = 2900;
  RECT Margins{200, 150, 100, 150};  // left, top, right, bottom
  int LineHeight = 35;
};

enum TPrintRowKind { prTitle, prPageNumber, prFileName, prRule, prText };

// What goes where: page (from 1), the row's top, and its text. The page
// number ends at the right margin; a rule runs from margin to margin.
struct TPrintRow {
  int Page = 1;
  int Y = 0;
  TPrintRowKind Kind = prText;
  std::wstring Text;
};

// The page of a device that reports its size in millimetres (0 or less:
// 200 x 290 mm), with the settings' margins and a line height of the
// settings' font size.
TPrintGeometry PrintGeometry(int HorzSizeMm, int VertSizeMm, const TPrinterSettings& Settings);

// The rows of the lines on their pages: every page begins with the header
// (title, "Page: n", "File: " and the shortened file name, a rule); a new
// page begins when a row would start at or below the bottom margin.
std::vector<TPrintRow> LayoutPrint(const std::vector<std::wstring>& Lines, const TPrintGeometry& Geometry,
                                   const std::wstring& Title, const std::wstring& FileName,
                                   const TTextMeasure& Measure);

// Prints the lines on Printer with the settings' margins, font and
// orientation: the pages of LayoutPrint, the job named Title. A device that
// reports no size counts as 200 x 290 mm.
void PrintLines(TPrinter& Printer, const std::vector<std::wstring>& Lines, const TPrinterSettings& Settings,
                const std::wstring& Title, const std::wstring& FileName);
