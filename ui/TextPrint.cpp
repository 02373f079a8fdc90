/*
 * Lays out and prints lines of text in tenths of a millimetre. ReadPrinterSettings gives the font,
 * margins and orientation, and PrintGeometry combines them with the device's size into a page.
 * LayoutPrint places a header and the lines, wrapped by WrapPrintLine, into TPrintRow entries that
 * carry a page and a top. PrintLines converts each row to printer pixels through TDeviceScale and
 * draws it. The layout measures text only through TTextMeasure, so it works without a printer;
 * PrintLines passes a measure on its printer canvas, converted back to tenths.
 */
#include "ui/TextPrint.h"

#include <algorithm>
#include <cmath>

#include "foundation/PathUtils.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/Graphics.h"
#include "platform/MemIniFile.h"

namespace {

// Gap between two rows, and below the header's rule, in tenths of a millimetre.
constexpr int kRowGap = 3;
constexpr int kRuleGap = 20;
// The shortened file name and its label fit this many characters.
constexpr int kFileLineLength = 80;

// The characters a row may end after; the break character stays on the row it ends.
bool IsBreakChar(wchar_t C) { return C == L' ' || C == L'\\' || C == L'}'; }

// The bitmask the INI files keep a font style in.
TFontStyles StyleOf(int32_t Mask) { return static_cast<TFontStyles>(Mask) & (fsBold | fsItalic | fsUnderline | fsStrikeOut); }

// Tenths of a millimetre in the printer's pixels: the device's size in
// millimetres against its pixels, or its pixels per inch when it reports
// no size.
class TDeviceScale {
public:
  explicit TDeviceScale(TPrinter& Printer) {
    const int horzSize = Printer.DeviceCaps(HORZSIZE), vertSize = Printer.DeviceCaps(VERTSIZE);
    const int horzRes = Printer.DeviceCaps(HORZRES), vertRes = Printer.DeviceCaps(VERTRES);
    if (horzSize > 0 && vertSize > 0 && horzRes > 0 && vertRes > 0) {
      FUnitsX = horzSize * 10;
      FUnitsY = vertSize * 10;
      FPixelsX = horzRes;
      FPixelsY = vertRes;
    } else {
      // The fallback pairs 254 tenths of a millimetre per inch with the pixels per inch, each at
      // least 1, so MulDiv never divides by zero.
      FPixelsX = std::max(Printer.DeviceCaps(LOGPIXELSX), 1);
      FPixelsY = std::max(Printer.DeviceCaps(LOGPIXELSY), 1);
    }
  }
  // MulDiv rounds: a page 210 mm and 4960 pixels wide gives X(200) = 200 * 4960 / 2100 ≈ 472.4,
  // which is 472; UnitsX goes the other way, for measured widths.
  int X(int Units) const { return MulDiv(Units, FPixelsX, FUnitsX); }
  int Y(int Units) const { return MulDiv(Units, FPixelsY, FUnitsY); }
  int UnitsX(int Pixels) const { return MulDiv(Pixels, FUnitsX, FPixelsX); }

private:
  int FUnitsX = 254, FUnitsY = 254, FPixelsX = 1, FPixelsY = 1;
};

// The hourglass while the printout is made.
class TWaitCursor {
public:
  // SetCursor returns the previous cursor, which the destructor restores on every exit, an
  // exception included.
  TWaitCursor() : FOld(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
  ~TWaitCursor() { SetCursor(FOld); }
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;

private:
  HCURSOR FOld;
};

}  // namespace

TPrinterSettings ReadPrinterSettings(const std::wstring& IniName, const std::wstring& Section) {
  TPrinterSettings settings;
  settings.Init();
  if (IniName.empty() || Section.empty()) return settings;
  try {
    const TMemIniFile ini(IniName);
    // Each key falls back to Init's value, except Printer (empty), FontStyle (0, no style) and
    // Orientation (portrait unless 1).
    settings.PrtName = ini.ReadString(Section, L"Printer", L"");
    settings.Margins.top = ini.ReadInteger(Section, L"TopMargin", settings.Margins.top);
    settings.Margins.bottom = ini.ReadInteger(Section, L"BottomMargin", settings.Margins.bottom);
    settings.Margins.left = ini.ReadInteger(Section, L"LeftMargin", settings.Margins.left);
    settings.Margins.right = ini.ReadInteger(Section, L"RightMargin", settings.Margins.right);
    settings.FontName = ini.ReadString(Section, L"FontName", settings.FontName);
    settings.FontSize = ini.ReadInteger(Section, L"FontSize", settings.FontSize);
    settings.FontStyle = StyleOf(ini.ReadInteger(Section, L"FontStyle", 0));
    settings.Orientation = ini.ReadInteger(Section, L"Orientation", 0) == 1 ? poLandscape : poPortrait;
  } catch (const Exception&) {
    // A file that cannot be read gives the defaults, as a missing one does.
    settings.Init();
  }
  return settings;
}

std::vector<std::wstring> SelectedLines(const std::wstring& Text, size_t From, size_t To) {
  From = std::min(From, Text.size());
  To = std::max(std::min(To, Text.size()), From);
  // The line holding From begins after the last line break before it.
  const size_t previous = From == 0 ? std::wstring::npos : Text.rfind(L"\r\n", From - 1);
  size_t start = previous == std::wstring::npos ? 0 : previous + 2;
  // In "ab\r\ncd", From 3 (the LF) finds the break at 2, so start 4 lies past From; the search
  // from 1 finds none, and the first line is "ab".
  if (start > From) {
    // From between CR and LF: the line is the one that break ends.
    const size_t before = previous == 0 ? std::wstring::npos : Text.rfind(L"\r\n", previous - 1);
    start = before == std::wstring::npos ? 0 : before + 2;
  }
  std::vector<std::wstring> lines;
  for (;;) {
    const size_t end = Text.find(L"\r\n", start);
    lines.push_back(Text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
    // The next line holds To when To lies past this line's break.
    if (end == std::wstring::npos || To < end + 2) break;
    start = end + 2;
  }
  return lines;
}

std::vector<std::wstring> WrapPrintLine(const std::wstring& Line, int Width, const TTextMeasure& Measure) {
  std::vector<std::wstring> rows;
  std::wstring prefix, rest = Line;
  // fits measures with the current prefix and needs a width strictly below Width.
  const auto fits = [&](const std::wstring& Text) { return Measure(prefix + Text) < Width; };
  while (!rest.empty() && !fits(rest)) {
    std::wstring row;
    for (;;) {
      const size_t brk = std::find_if(rest.begin(), rest.end(), IsBreakChar) - rest.begin();
      // The row grows greedily to each further break that still fits. With one unit per character
      // and Width 6, "ab cd ef" becomes "ab ", "* cd " and "* ef".
      if (brk < rest.size() && fits(row + rest.substr(0, brk + 1))) {
        row += rest.substr(0, brk + 1);
        rest.erase(0, brk + 1);
        continue;
      }
      if (row.empty()) {
        // No break that fits: as many characters as fit, and at least one,
        // so that a width too narrow for any character still ends.
        size_t count = 1;
        while (count < rest.size() && fits(rest.substr(0, count + 1))) ++count;
        row = rest.substr(0, count);
        rest.erase(0, count);
      }
      break;
    }
    rows.push_back(prefix + row);
    prefix = kContinuation;
  }
  // A line used up by rows of single characters needs no empty last row.
  if (rows.empty() || !rest.empty()) rows.push_back(prefix + rest);
  return rows;
}

TPrintGeometry PrintGeometry(int HorzSizeMm, int VertSizeMm, const TPrinterSettings& Settings) {
  TPrintGeometry geometry;
  geometry.PageWidth = HorzSizeMm > 0 ? HorzSizeMm * 10 : 2000;
  geometry.PageHeight = VertSizeMm > 0 ? VertSizeMm * 10 : 2900;
  geometry.Margins = Settings.Margins;
  // Converts points to tenths of a millimetre at about 3.53 tenths per point, so size 10 gives 35,
  // the default LineHeight.
  geometry.LineHeight = static_cast<int>(std::lround(Settings.FontSize * 3.53));
  return geometry;
}

std::vector<TPrintRow> LayoutPrint(const std::vector<std::wstring>& Lines, const TPrintGeometry& Geometry,
                                   const std::wstring& Title, const std::wstring& FileName,
                                   const TTextMeasure& Measure) {
  const int top = Geometry.Margins.top;
  const int bottom = Geometry.PageHeight - Geometry.Margins.bottom;
  const int right = Geometry.PageWidth - Geometry.Margins.right;
  const int width = right - Geometry.Margins.left;
  // With the default geometry step is 38. The title and page number sit at 150, the file line at
  // 188, the rule at 226 and the first text row at 246; a new page begins once a row would start
  // at 2750 or lower.
  const int step = Geometry.LineHeight + kRowGap;
  const std::wstring fileLabel = dgettext(L"dialogs-svg", L"File: ");
  // The label counts against the 80 characters, so the path gets what the label leaves.
  const std::wstring fileLine =
      fileLabel + ShortenPath(FileName, kFileLineLength - static_cast<int>(fileLabel.size()));

  std::vector<TPrintRow> rows;
  int page = 1, y = top;
  // Starts a new page once y reaches the bottom, and writes the header whenever y is at the top:
  // on the first page and after each page break.
  const auto pageCheck = [&] {
    if (y >= bottom) {
      ++page;
      y = top;
    }
    if (y != top) return;
    rows.push_back({page, y, prTitle, Title});
    rows.push_back({page, y, prPageNumber, Format(dgettext(L"dialogs-svg", L"Page: %u"), {page})});
    y += step;
    rows.push_back({page, y, prFileName, fileLine});
    y += step;
    rows.push_back({page, y, prRule, {}});
    y += kRuleGap;
  };
  for (const std::wstring& line : Lines) {
    // Checked before each line and between the rows of a wrapped line, so every row starts above
    // the bottom margin and an empty Lines gives no page at all.
    pageCheck();
    const std::vector<std::wstring> wrapped = WrapPrintLine(line, width, Measure);
    for (size_t i = 0; i < wrapped.size(); ++i) {
      rows.push_back({page, y, prText, wrapped[i]});
      y += step;
      if (i + 1 < wrapped.size()) pageCheck();
    }
  }
  return rows;
}

void PrintLines(TPrinter& Printer, const std::vector<std::wstring>& Lines, const TPrinterSettings& Settings,
                const std::wstring& Title, const std::wstring& FileName) {
  const TWaitCursor wait;
  // The orientation is set before the device size is read, so the geometry belongs to the chosen
  // orientation.
  Printer.SetOrientation(Settings.Orientation);
  const TPrintGeometry geometry = PrintGeometry(Printer.DeviceCaps(HORZSIZE), Printer.DeviceCaps(VERTSIZE), Settings);

  Printer.Title = Title;
  Printer.BeginDoc();
  try {
    const TDeviceScale scale(Printer);
    TCanvas canvas(Printer.Handle());
    canvas.Font.SetName(Settings.FontName);
    // The font height is the line height in printer pixels, so drawing and layout share one scale.
    canvas.Font.SetHeight(scale.Y(geometry.LineHeight));
    canvas.Font.SetColor(clBlack);
    canvas.Brush.SetColor(clWhite);
    canvas.Pen.SetColor(clBlack);
    const TFontStyles style = Settings.FontStyle;
    canvas.Font.SetStyle(style);
    const std::vector<TPrintRow> rows = LayoutPrint(
        Lines, geometry, Title, FileName, [&](const std::wstring& Text) { return scale.UnitsX(canvas.TextWidth(Text)); });
    const int left = scale.X(geometry.Margins.left), right = scale.X(geometry.PageWidth - geometry.Margins.right);
    int page = 1;
    for (const TPrintRow& row : rows) {
      if (row.Page != page) {
        Printer.NewPage();
        page = row.Page;
      }
      const int y = scale.Y(row.Y);
      switch (row.Kind) {
        case prTitle:
          // Bold holds through the page number and the file line until the rule sets the settings'
          // style back.
          canvas.Font.SetStyle(fsBold);
          canvas.TextOut(left, y, row.Text);
          break;
        case prPageNumber:
          canvas.TextOut(right - canvas.TextWidth(row.Text), y, row.Text);
          break;
        case prFileName:
          canvas.TextOut(left, y, row.Text);
          break;
        case prRule:
          // The rule is 0.2 mm thick, and at least one pixel.
          canvas.Pen.SetWidth(std::max(scale.Y(2), 1));
          canvas.MoveTo(left, y);
          canvas.LineTo(right, y);
          canvas.Font.SetStyle(style);
          break;
        case prText:
          canvas.TextOut(left, y, row.Text);
          break;
      }
    }
    Printer.EndDoc();
  } catch (...) {
    // Ends a started job before the exception goes on to the caller.
    if (Printer.Printing()) Printer.Abort();
    throw;
  }
}
