// The viewer's printout: the settings from an INI section, lines wrapped
// into rows, rows on pages under their header, the page of a device that
// reports no size, and page 1 of a printout drawn on an A4 page (saved as a
// picture for review).
#include "ui/TextPrint.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "tests/support/MemorySpooler.h"
#include "tests/support/TestSupport.h"

namespace {

// Gives the wide string in gtest's printed form, quoted and with escapes, so a mismatched row can
// be streamed after a failed comparison.
std::string Text(const std::wstring& S) { return testing::PrintToString(S); }

// Every character ten units wide.
int FixedWidth(const std::wstring& Text) { return static_cast<int>(Text.size()) * 10; }

// Each case rewrites the one INI file from scratch and reads it back. Keys the file lacks are
// expected at the values Init gives, which is why every expected value starts as a copy of
// defaults.
TEST(PrinterSettingsTest, TheSectionIsReadWithTheDefaultsForWhatIsMissing) {
  const std::wstring ini = test::OutputFile(L"printer.ini");
  struct TCase {
    const char* Name;
    std::string File;
    std::wstring Section;
    TPrinterSettings Expected;
  };
  TPrinterSettings defaults;
  defaults.Init();
  TPrinterSettings full = defaults;
  full.PrtName = L"Office Laser";
  // RECT order is left, top, right, bottom, so this matches LeftMargin=250, TopMargin=100,
  // RightMargin=120 and BottomMargin=180 in the file below.
  full.Margins = {250, 100, 120, 180};
  full.FontName = L"Lucida Console";
  full.FontSize = 9;
  // The file stores FontStyle=3, which is expected to read back as bold together with italic.
  full.FontStyle = fsBold | fsItalic;
  // Orientation=1 in the file is expected to read as landscape.
  full.Orientation = poLandscape;
  // Only FontSize is expected from the second case's file; Orientation=5 is expected to leave the
  // default orientation as it is.
  TPrinterSettings odd = defaults;
  odd.FontSize = 12;
  // The last three cases expect nothing to be read: a section of another name, no file at all, and
  // an empty section name even though a [Printer] section exists.
  const TCase cases[] = {
      {"every key", "[Printer]\r\nPrinter=Office Laser\r\nTopMargin=100\r\nBottomMargin=180\r\nLeftMargin=250\r\n"
                    "RightMargin=120\r\nFontName=Lucida Console\r\nFontSize=9\r\nFontStyle=3\r\nOrientation=1\r\n",
       L"Printer", full},
      {"Orientation 5 is portrait", "[Printer]\r\nOrientation=5\r\nFontSize=12\r\n", L"Printer", odd},
      {"another section", "[Other]\r\nFontSize=12\r\n", L"Printer", defaults},
      {"a missing file", "", L"Printer", defaults},
      {"no section name", "[Printer]\r\nFontSize=12\r\n", L"", defaults},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Deleting first keeps a case that writes no file from reading the file an earlier case wrote.
    DeleteFileW(ini.c_str());
    if (!c.File.empty()) test::WriteBytes(ini, c.File);
    const TPrinterSettings got = ReadPrinterSettings(ini, c.Section);
    EXPECT_EQ(got.PrtName, c.Expected.PrtName);
    // RECT has no equality operator, so EqualRect compares the four edges.
    EXPECT_TRUE(EqualRect(&got.Margins, &c.Expected.Margins));
    EXPECT_EQ(got.FontName, c.Expected.FontName);
    EXPECT_EQ(got.FontSize, c.Expected.FontSize);
    EXPECT_EQ(got.FontStyle, c.Expected.FontStyle);
    EXPECT_EQ(got.Orientation, c.Expected.Orientation);
  }
}

// With FixedWidth each character is 10 units wide, so Width 100 is ten characters. The expected
// rows show that a row must stay narrower than the width: width 50 takes abcd (40) but not abcde
// (50). A continuation row starts with "* ", which uses two of those characters. A row whose first
// character alone does not fit still takes that one character, so wrapping always ends.
TEST(PrintLayoutTest, ALongLineBreaksAfterABlankBackslashOrBraceElseBetweenCharacters) {
  struct TCase {
    const char* Name;
    std::wstring Line;
    int Width;
    std::vector<std::wstring> Rows;
  };
  const TCase cases[] = {
      {"a line that fits", L"short", 100, {L"short"}},
      {"an empty line", L"", 100, {L""}},
      {"after the last blank that fits", L"aaa bbb ccc ddd", 100, {L"aaa bbb ", L"* ccc ddd"}},
      {"a path after its backslashes", L"C:\\Logs\\Corvane\\run.log", 100,
       {L"C:\\Logs\\", L"* Corvane", L"* \\", L"* run.log"}},
      {"after a closing brace", L"{a}{b}", 50, {L"{a}", L"* {b", L"* }"}},
      {"no break character: between characters", L"abcdefghijkl", 50, {L"abcd", L"* ef", L"* gh", L"* ij", L"* kl"}},
      {"a width that fits no character still ends", L"abc", 10, {L"a", L"* b", L"* c"}},
      {"nor the continuation mark", L"abcd", 25, {L"ab", L"* c", L"* d"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(WrapPrintLine(c.Line, c.Width, FixedWidth), c.Rows);
  }
}

// Margins are left 20, top 10, right 30, bottom 10. Text therefore has 400 − 20 − 30 = 350 units
// across, and rows may go down to 200 − 10 = 190.
TEST(PrintLayoutTest, EveryPageBeginsWithItsHeaderAndAFullPageGoesOnOnTheNext) {
  TPrintGeometry geometry;
  geometry.PageWidth = 400;
  geometry.PageHeight = 200;
  geometry.Margins = {20, 10, 30, 10};
  geometry.LineHeight = 17;  // rows 20 apart
  std::vector<std::wstring> lines;
  for (int i = 1; i <= 7; ++i) lines.push_back(L"Line " + std::to_wstring(i));
  // The seventh line wraps: its second row opens the third page.
  lines.push_back(L"The eighth line is long enough to wrap");
  // Each returned row carries its page, its top Y, its kind and its text; the header kinds appear
  // again at the start of every page.
  const std::vector<TPrintRow> rows = LayoutPrint(lines, geometry, L"Show log file", L"C:\\Logs\\run.log", FixedWidth);

  struct TRowSeen {
    int Page, Y;
    TPrintRowKind Kind;
    std::wstring Text;
    bool operator==(const TRowSeen&) const = default;
  };
  std::vector<TRowSeen> seen;
  for (const TPrintRow& row : rows) seen.push_back({row.Page, row.Y, row.Kind, row.Text});
  // Title and page number share the top margin's line (Y 10), the file name comes one row lower,
  // then the rule, and text starts at 70.
  const auto header = [](int Page) {
    return std::vector<TRowSeen>{{Page, 10, prTitle, L"Show log file"},
                                 {Page, 10, prPageNumber, L"Page: " + std::to_wstring(Page)},
                                 {Page, 30, prFileName, L"File: C:\\Logs\\run.log"},
                                 {Page, 50, prRule, L""}};
  };
  std::vector<TRowSeen> expected = header(1);
  // Below the header (50 + 20) up to the bottom margin (190): six rows.
  for (int i = 0; i < 6; ++i) expected.push_back({1, 70 + 20 * i, prText, lines[static_cast<size_t>(i)]});
  const std::vector<TRowSeen> second = header(2);
  expected.insert(expected.end(), second.begin(), second.end());
  expected.push_back({2, 70, prText, L"Line 7"});
  // 350 units of room: 34 characters.
  expected.push_back({2, 90, prText, L"The eighth line is long enough to "});
  expected.push_back({2, 110, prText, L"* wrap"});
  // Checking the count first keeps the loop below from indexing past either vector.
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(seen[i].Page, expected[i].Page);
    EXPECT_EQ(seen[i].Y, expected[i].Y);
    EXPECT_EQ(seen[i].Kind, expected[i].Kind);
    // The printed form of the row text makes trailing blanks visible when the texts differ.
    EXPECT_EQ(seen[i].Text, expected[i].Text) << Text(seen[i].Text);
  }

  // A wrapped line that reaches the bottom goes on, with the header, on the next page.
  geometry.PageWidth = 130;  // room for 9 characters
  // Five short rows fill 70 to 150, and the long line's first row takes 170, the page's last. Its
  // other rows go to page 2 below a new header, from 70 again, still marked as continuations.
  const std::vector<TPrintRow> wrapped =
      LayoutPrint({L"1", L"2", L"3", L"4", L"5", L"aaaa bbbb cccc dddd"}, geometry, L"T", L"f", FixedWidth);
  std::vector<std::pair<int, std::wstring>> texts;
  // Only text and page-number rows are kept, so each page break shows up as a "Page: n" entry
  // among the rows.
  for (const TPrintRow& row : wrapped)
    if (row.Kind == prText || row.Kind == prPageNumber) texts.push_back({row.Y, row.Text});
  const std::vector<std::pair<int, std::wstring>> pages = {
      {10, L"Page: 1"}, {70, L"1"}, {90, L"2"}, {110, L"3"}, {130, L"4"}, {150, L"5"}, {170, L"aaaa "},
      {10, L"Page: 2"}, {70, L"* bbbb "}, {90, L"* cccc "}, {110, L"* dddd"}};
  EXPECT_EQ(texts, pages);
}

// Device sizes are in millimetres and the geometry in tenths of one, so 210 gives 2100. A zero or
// negative size is replaced by 200 mm wide or 290 mm high, each axis on its own: {297, 0} gives
// 2970 by 2900.
TEST(PrintLayoutTest, ADeviceWithoutASizeIsTakenAs200By290Millimetres) {
  TPrinterSettings settings;
  settings.Init();
  struct TCase {
    int Horz, Vert, Width, Height;
  };
  const TCase cases[] = {{0, 0, 2000, 2900}, {-1, -5, 2000, 2900}, {210, 297, 2100, 2970}, {297, 0, 2970, 2900}};
  for (const TCase& c : cases) {
    const TPrintGeometry g = PrintGeometry(c.Horz, c.Vert, settings);
    EXPECT_EQ(g.PageWidth, c.Width);
    EXPECT_EQ(g.PageHeight, c.Height);
  }
  struct TSize {
    int Points, LineHeight;
  };
  // The expected line heights equal the point size in tenths of a millimetre, rounded: 24 × 254 /
  // 72 = 84.7 gives 85, and 10 gives 35.3 and so 35.
  for (const TSize& s : {TSize{10, 35}, TSize{8, 28}, TSize{12, 42}, TSize{24, 85}}) {
    settings.FontSize = s.Points;
    EXPECT_EQ(PrintGeometry(210, 297, settings).LineHeight, s.LineHeight) << s.Points;
  }
}

// One A4 printer at 96 dpi that keeps page 1 as a bitmap.
class TA4Spooler : public test::TMemorySpooler {
public:
  // A4 at 96 dpi: 210 mm / 25.4 × 96 = 793.7 and 297 mm / 25.4 × 96 = 1122.5, rounded to whole
  // pixels.
  static constexpr int kWidth = 794, kHeight = 1123;
  int HorzSize = 210, VertSize = 297;
  // Holds the first page's bitmap until the test hands it over; the destructor deletes it only
  // while it is still set.
  HBITMAP FirstPage = nullptr;

  ~TA4Spooler() override {
    if (FirstPage) DeleteObject(FirstPage);
  }
  std::vector<std::wstring> PrinterNames() override { return {L"A4 Printer"}; }
  std::wstring DefaultPrinterName() override { return L"A4 Printer"; }
  // The device reports landscape, so a portrait printout can only come from the settings.
  std::vector<BYTE> ReadDevMode(const std::wstring&) override {
    std::vector<BYTE> data(sizeof(DEVMODEW), 0);
    DEVMODEW mode{};
    mode.dmSize = sizeof(DEVMODEW);
    mode.dmFields = DM_ORIENTATION;
    mode.dmOrientation = DMORIENT_LANDSCAPE;
    std::memcpy(data.data(), &mode, sizeof(mode));
    return data;
  }
  // Only the physical size and the resolution are faked; every other capability is asked of the
  // real DC.
  int GetDeviceCaps(HDC DC, int Index) override {
    if (Index == HORZSIZE) return HorzSize;
    if (Index == VERTSIZE) return VertSize;
    if (Index == HORZRES) return kWidth;
    if (Index == VERTRES) return kHeight;
    return ::GetDeviceCaps(DC, Index);
  }
  // Paints the whole page white so the captured bitmap starts blank.
  int StartPage(HDC DC) override {
    PatBlt(DC, 0, 0, kWidth, kHeight, WHITENESS);
    return 1;
  }
  int EndPage(HDC DC) override {
    // The copy is taken only when the base EndPage succeeds and Pages is then 1, so later pages
    // never replace the first.
    if (TMemorySpooler::EndPage(DC) && Pages == 1) {
      // The bitmap is made compatible with the page's DC and filled through a memory DC. The old
      // object is selected back before DeleteDC, so FirstPage is not left selected in a deleted
      // DC.
      const HDC copy = CreateCompatibleDC(DC);
      FirstPage = CreateCompatibleBitmap(DC, kWidth, kHeight);
      const HGDIOBJ old = SelectObject(copy, FirstPage);
      BitBlt(copy, 0, 0, kWidth, kHeight, DC, 0, 0, SRCCOPY);
      SelectObject(copy, old);
      ::DeleteDC(copy);
    }
    return 1;
  }

protected:
  int PageWidth() const override { return kWidth; }
  int PageHeight() const override { return kHeight; }
};

TEST(PrintLinesTest, PageOneOfALogOnAnA4Page) {
  TA4Spooler spooler;
  TPrinter printer(spooler);
  TPrinterSettings settings;
  settings.Init();
  std::vector<std::wstring> lines;
  for (int i = 1; i <= 90; ++i) {
    if (i % 30 == 1) lines.push_back(L"Corvane - backup of \"Documents\" started at 2026-12-12 08:0" + std::to_wstring(i / 30));
    lines.push_back(L"  Copying C:\\Users\\Anna\\Documents\\Projects\\Corvane\\Reports\\2026\\December\\report-" +
                    std::to_wstring(i) + L".docx to E:\\Backup\\Documents\\Projects\\Corvane\\Reports");
    if (i % 17 == 0) lines.push_back(L"  *** Error copying file: the file is being used by another process");
  }
  PrintLines(printer, lines, settings, L"Show log file", L"C:\\ProgramData\\Corvane\\Logs\\run-2026-12-12.log");
  // ReadDevMode reports landscape, so portrait here shows that the orientation from the settings
  // was applied.
  EXPECT_EQ(spooler.Orientation, DMORIENT_PORTRAIT) << "the settings' orientation";
  EXPECT_GE(spooler.Pages, 3);
  ASSERT_NE(spooler.FirstPage, nullptr);

  // The page on the screen, as large as it fits, for review.
  TForm form({.Caption = L"Page 1", .ClientWidth = 720, .ClientHeight = 1000, .BorderStyle = bsNone});
  TImage image(&form, {.Left = 10, .Top = 10, .Width = 700, .Height = 980});
  image.SetStretch(true);
  image.SetProportional(true);
  image.SetBitmap(spooler.FirstPage);
  // Cleared after handing it to the image, so the spooler's destructor does not delete the bitmap
  // the image still shows.
  spooler.FirstPage = nullptr;
  form.Show();
  // A few rounds of message processing let the form paint before the screenshot.
  for (int i = 0; i < 5; ++i) {
    Application.ProcessMessages();
    Sleep(10);
  }
  EXPECT_FALSE(test::SaveScreenshot(L"viewer-print-page1-a4").empty());
}

}  // namespace
