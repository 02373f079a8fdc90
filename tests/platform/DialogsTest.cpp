// The common dialogs, the printer, the clipboard and the help call. System
// dialogs are answered by a double of the comdlg32 calls that fills their
// structures as the system does; print jobs land on memory device contexts;
// the find dialog, the input query and the clipboard are the real ones.
#include <windows.h>

#include <cderr.h>
#include <commdlg.h>
#include <dlgs.h>
#include <htmlhelp.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/Clipbrd.h"
#include "platform/Dialogs.h"
#include "platform/Forms.h"
#include "platform/Help.h"
#include "platform/Printers.h"
#include "platform/StdCtrls.h"
#include "tests/support/FormDriver.h"
#include "tests/support/MemorySpooler.h"
#include "tests/support/TestSupport.h"

namespace {

// Answers the system dialogs as a user would; every answer is a function the test sets.
class TDialogsDouble : public ICommonDialogs {
public:
  // A handler left empty answers FALSE, as a cancel does. Error is what ExtendedError then
  // reports, 0 standing for a plain cancel.
  std::function<BOOL(OPENFILENAMEW&)> OnOpen, OnSave;
  std::function<BOOL(CHOOSEFONTW&)> OnFont;
  std::function<BOOL(PRINTDLGW&)> OnPrint;
  DWORD Error = 0;

  BOOL GetOpenFileName(OPENFILENAMEW& Params) override { return OnOpen ? OnOpen(Params) : FALSE; }
  BOOL GetSaveFileName(OPENFILENAMEW& Params) override { return OnSave ? OnSave(Params) : FALSE; }
  BOOL ChooseFont(CHOOSEFONTW& Params) override { return OnFont ? OnFont(Params) : FALSE; }
  BOOL PrintDlg(PRINTDLGW& Params) override { return OnPrint ? OnPrint(Params) : FALSE; }
  // Find goes to the real FindTextW, so the find dialog is a real modeless window.
  HWND FindText(FINDREPLACEW& Params) override { return FindTextW(&Params); }
  DWORD ExtendedError() override { return Error; }
};

// The texts of a null-separated list that ends with an empty text.
std::vector<std::wstring> SplitNullList(const wchar_t* List) {
  // A null list gives no texts.
  std::vector<std::wstring> parts;
  if (!List) return parts;
  // Each text is read up to its null, and the pointer steps past that null; the loop stops at the
  // empty text that ends the list. Example: "A\0B\0\0" gives A and B.
  for (; *List; List += wcslen(List) + 1) parts.emplace_back(List);
  return parts;
}

// Writes a dialog's answer (texts with their nulls) into its file buffer.
BOOL Answer(OPENFILENAMEW& Params, const std::wstring& Result) {
  // The answer plus its final null must fit in nMaxFile characters. The copy is not cut down to
  // fit, so a failed check here is followed by an overrun.
  EXPECT_LE(Result.size() + 1, Params.nMaxFile);
  std::memcpy(Params.lpstrFile, Result.c_str(), (Result.size() + 1) * sizeof(wchar_t));
  return TRUE;
}

class DialogsTest : public testing::Test {
protected:
  void SetUp() override {
    // Every test in this fixture talks to the double unless it sets the system dialogs back.
    SetCommonDialogs(&Dialogs);
    // Errors collects what reaches the application's exception handler; some tests require it to
    // stay empty.
    Application.OnException = [this](const std::wstring& Message) { Errors.push_back(Message); };
  }
  // Both handlers are reset, so that later tests get the system dialogs and no stale callbacks.
  void TearDown() override {
    SetCommonDialogs(nullptr);
    Application.OnException = nullptr;
    Application.OnModalShown = nullptr;
  }
  TDialogsDouble Dialogs;
  std::vector<std::wstring> Errors;
};

TEST_F(DialogsTest, TheFilterReachesTheSystemAsPairsOfDescriptionAndPattern) {
  struct TCase {
    std::wstring Filter;
    std::vector<std::wstring> Expected;
  };
  // Pipes separate description and pattern. A trailing bar or a description left without a pattern
  // drops only that piece, as the last cases show.
  const std::vector<TCase> cases = {
      {L"Text|*.txt|All|*.*", {L"Text", L"*.txt", L"All", L"*.*"}},
      {L"Log files|*.log", {L"Log files", L"*.log"}},
      {L"Pictures|*.png;*.jpg|all|*.*", {L"Pictures", L"*.png;*.jpg", L"all", L"*.*"}},
      // A trailing bar or a description without a pattern would shift every
      // later pair; they are left out.
      {L"Zip archives|*.zip|", {L"Zip archives", L"*.zip"}},
      {L"Backup tasks|*.buj|all", {L"Backup tasks", L"*.buj"}},
      {L"", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Filter);
    // seen starts with a marker, so a dialog that never called the system fails the comparison
    // instead of matching an empty expectation.
    std::vector<std::wstring> seen{L"<not called>"};
    bool noFilter = false;
    Dialogs.OnOpen = [&](OPENFILENAMEW& Params) {
      seen = SplitNullList(Params.lpstrFilter);
      // An empty filter must reach the system as a null pointer, not as a list holding only its
      // end marker.
      noFilter = Params.lpstrFilter == nullptr;
      return FALSE;  // Cancel
    };
    TOpenDialog dialog;
    dialog.Filter = c.Filter;
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(seen, c.Expected);
    EXPECT_EQ(noFilter, c.Expected.empty());
  }
}

TEST_F(DialogsTest, TheChosenFilesComeBackWithTheirFullPaths) {
  struct TCase {
    const char* Name;
    bool MultiSelect;
    std::wstring Answer;  // as the dialog writes it, nulls included
    std::vector<std::wstring> Expected;
  };
  const std::vector<TCase> cases = {
      {"one file", false, std::wstring(L"C:\\Data\\run.log\0", 16), {L"C:\\Data\\run.log"}},
      {"one file with multi-select", true, std::wstring(L"C:\\Data\\run.log\0", 16), {L"C:\\Data\\run.log"}},
      {"several files in a folder",
       true,
       std::wstring(L"C:\\Data\0a.buj\0b c.buj\0", 22),
       {L"C:\\Data\\a.buj", L"C:\\Data\\b c.buj"}},
      {"several files in a root folder", true, std::wstring(L"D:\\\0a.buj\0b.buj\0", 16), {L"D:\\a.buj", L"D:\\b.buj"}},
      {"several files in a share",
       true,
       std::wstring(L"\\\\srv\\share\0x.zip\0y.zip\0", 24),
       {L"\\\\srv\\share\\x.zip", L"\\\\srv\\share\\y.zip"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DWORD flags = 0;
    Dialogs.OnOpen = [&](OPENFILENAMEW& Params) {
      flags = Params.Flags;
      return Answer(Params, c.Answer);
    };
    TOpenDialog dialog;
    if (c.MultiSelect) dialog.Options |= ofAllowMultiSelect;
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Files, c.Expected);
    EXPECT_EQ(dialog.FileName, c.Expected.front());
    // The explorer style is asked for every time, and its null-separated multi-select answer is
    // the one the cases above imitate.
    EXPECT_TRUE(flags & OFN_EXPLORER);
    EXPECT_EQ((flags & OFN_ALLOWMULTISELECT) != 0, c.MultiSelect);
  }
}

TEST_F(DialogsTest, TheDialogsSettingsReachTheSystemAndItsChoicesComeBack) {
  OPENFILENAMEW seen{};
  std::wstring fileName, title, initialDir, defaultExt;
  // The struct is copied before Answer writes the file buffer. The strings are read at once,
  // because lpstrFile points into that same buffer.
  Dialogs.OnSave = [&](OPENFILENAMEW& Params) {
    seen = Params;
    fileName = Params.lpstrFile;
    title = Params.lpstrTitle;
    initialDir = Params.lpstrInitialDir;
    defaultExt = Params.lpstrDefExt;
    // The user's choice of the second pair must come back as FilterIndex.
    Params.nFilterIndex = 2;
    return Answer(Params, L"C:\\Export\\run.zip");
  };
  TSaveDialog dialog;
  dialog.Title = L"Save text file as zip archive";
  dialog.InitialDir = L"C:\\Export";
  dialog.FileName = L"C:\\Export\\run.zip";
  dialog.DefaultExt = L".zip";
  dialog.Filter = L"Zip archives|*.zip|all|*.*";
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(title, dialog.Title);
  EXPECT_EQ(initialDir, L"C:\\Export");
  EXPECT_EQ(fileName, L"C:\\Export\\run.zip");
  // With its dot the system would name the file "run..zip".
  EXPECT_EQ(defaultExt, L"zip");
  // FilterIndex was not set, so the dialog offers the first pair.
  EXPECT_EQ(seen.nFilterIndex, 1u);
  // Replacing an existing archive is asked first.
  EXPECT_TRUE(seen.Flags & OFN_OVERWRITEPROMPT);
  // The filter index the system answered with is copied back.
  EXPECT_EQ(dialog.FilterIndex, 2);
  EXPECT_EQ(dialog.FileName, L"C:\\Export\\run.zip");
}

TEST_F(DialogsTest, ACancelKeepsTheFileNameAndAFailureIsRaised) {
  struct TCase {
    DWORD Error;
    bool Raises;
  };
  // Error 0 makes FALSE a plain cancel. Any nonzero extended error turns the same FALSE into
  // EDialogError.
  const std::vector<TCase> cases = {{0, false}, {FNERR_BUFFERTOOSMALL, true}, {CDERR_INITIALIZATION, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Error);
    Dialogs.Error = c.Error;
    Dialogs.OnOpen = [](OPENFILENAMEW& Params) {
      // The double empties the buffer as a cancelled dialog might. FileName and Files must still
      // keep their earlier values, whether the call raised or not.
      Params.lpstrFile[0] = L'\0';
      return FALSE;
    };
    TOpenDialog dialog;
    dialog.FileName = L"C:\\Data\\a.buj";
    dialog.Files = {L"C:\\Data\\a.buj"};
    if (c.Raises) {
      EXPECT_THROW(dialog.Execute(), EDialogError);
    } else {
      EXPECT_FALSE(dialog.Execute());
    }
    EXPECT_EQ(dialog.FileName, L"C:\\Data\\a.buj");
    EXPECT_EQ(dialog.Files.size(), 1u);
  }
}

TEST_F(DialogsTest, TheFontDialogShowsTheFontAndReturnsTheChosenOne) {
  LOGFONTW shown{};
  DWORD flags = 0;
  // The font shown is captured before it is overwritten with the user's choice.
  Dialogs.OnFont = [&](CHOOSEFONTW& Params) {
    shown = *Params.lpLogFont;
    flags = Params.Flags;
    LOGFONTW& font = *Params.lpLogFont;
    wcscpy(font.lfFaceName, L"Liberation Mono");
    font.lfWeight = FW_NORMAL;
    font.lfItalic = TRUE;
    font.lfUnderline = FALSE;
    font.lfStrikeOut = TRUE;
    // iPointSize is in tenths of a point: 115 is 11.5 pt, which rounds to the 12 expected below.
    Params.iPointSize = 115;
    return TRUE;
  };
  TFontDialog dialog;
  dialog.Font = {.Name = L"Courier New", .Size = 10, .Bold = true, .Underline = true};
  ASSERT_TRUE(dialog.Execute());

  // The screen's vertical DPI turns points into the logical height the dialog was given.
  const HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  EXPECT_STREQ(shown.lfFaceName, L"Courier New");
  // A negative height asks for the character height. At 96 dpi, 10 pt is -MulDiv(10, 96, 72) =
  // -13.
  EXPECT_EQ(shown.lfHeight, -MulDiv(10, dpi, 72));
  EXPECT_EQ(shown.lfWeight, FW_BOLD);
  EXPECT_TRUE(shown.lfUnderline);
  EXPECT_TRUE(flags & CF_INITTOLOGFONTSTRUCT);
  EXPECT_TRUE(flags & CF_EFFECTS);  // underline and strike-out are offered

  EXPECT_EQ(dialog.Font.Name, L"Liberation Mono");
  EXPECT_EQ(dialog.Font.Size, 12);  // 11.5 pt rounded
  EXPECT_FALSE(dialog.Font.Bold);
  EXPECT_TRUE(dialog.Font.Italic);
  EXPECT_FALSE(dialog.Font.Underline);
  EXPECT_TRUE(dialog.Font.StrikeOut);

  // A cancel leaves the font chosen last in place.
  Dialogs.OnFont = [](CHOOSEFONTW&) { return FALSE; };
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.Font.Name, L"Liberation Mono");
}

// The user of the real file dialog: types the names into its file name field
// and presses Open, from a timer that runs inside the dialog's own loop.
std::wstring GTypedNames;
// A timer callback carries no pointer of ours, so the text to type and the flag that shows the
// callback ran are globals.
bool GAnswered = false;

// Hands back through Param the first visible window of the standard dialog class, "#32770", and
// stops the enumeration there. Sixteen characters hold that class name.
BOOL CALLBACK FindFileDialog(HWND Wnd, LPARAM Param) {
  wchar_t cls[16]{};
  GetClassNameW(Wnd, cls, 16);
  if (IsWindowVisible(Wnd) && wcscmp(cls, L"#32770") == 0) {
    *reinterpret_cast<HWND*>(Param) = Wnd;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK AnswerFileDialog(HWND, UINT, UINT_PTR Timer, DWORD) {
  HWND dialog = nullptr;
  // The timer fires inside the dialog's own modal loop; only this thread's windows are searched.
  EnumThreadWindows(GetCurrentThreadId(), FindFileDialog, reinterpret_cast<LPARAM>(&dialog));
  // If the dialog is not up yet, the callback waits for the next tick.
  if (!dialog) return;
  // The timer is killed once the dialog is found, so the names are typed only once.
  KillTimer(nullptr, Timer);
  // cmb13 is tried first, then edt1: the two file-name control IDs from dlgs.h.
  HWND name = GetDlgItem(dialog, cmb13);
  if (!name) name = GetDlgItem(dialog, edt1);
  SetWindowTextW(name, GTypedNames.c_str());
  GAnswered = true;
  // The click is posted, not sent, so the dialog handles it in its own loop after this callback
  // returns.
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

TEST_F(DialogsTest, TheSystemsOpenDialogReturnsSeveralFilesChosenInAFolder) {
  // With no double installed, TOpenDialog goes to the real system dialog.
  SetCommonDialogs(nullptr);
  const std::wstring folder = test::OutputDir() + L"\\open dialog";
  CreateDirectoryW(folder.c_str(), nullptr);
  // Both files exist, because ofFileMustExist refuses a missing name. One name holds a space, so
  // the quoted multi-name entry is exercised.
  for (const wchar_t* name : {L"a.buj", L"b c.buj"}) test::WriteBytes(folder + L"\\" + name, "[Global]\r\n");
  struct TCase {
    const char* Name;
    TOpenOptions Options;
    std::wstring Typed;
    std::vector<std::wstring> Expected;
  };
  const std::vector<TCase> cases = {
      {"one file", ofFileMustExist, L"a.buj", {folder + L"\\a.buj"}},
      {"two files",
       ofAllowMultiSelect | ofFileMustExist,
       L"\"a.buj\" \"b c.buj\"",
       {folder + L"\\a.buj", folder + L"\\b c.buj"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    GTypedNames = c.Typed;
    GAnswered = false;
    TOpenDialog dialog;
    dialog.InitialDir = folder;
    dialog.Filter = L"Backup tasks|*.buj|all|*.*";
    dialog.Options |= c.Options;
    // A timer with no window and ID 0 gets a new ID, which the callback receives and kills. Ticks
    // come every 50 ms until the dialog is found.
    SetTimer(nullptr, 0, 50, AnswerFileDialog);
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(GAnswered);
    EXPECT_EQ(dialog.Files, c.Expected);
    EXPECT_EQ(dialog.FileName, c.Expected.front());
  }
}

// --- Printer --------------------------------------------------------------------

// Printers that print on memory device contexts, one page size per orientation,
// and remember what the job did.
class TSpoolerDouble : public test::TMemorySpooler {
public:
  // The portrait page in pixels; landscape swaps the two, as Width and Height below do.
  static constexpr int kPortraitWidth = 425, kPortraitHeight = 550;

  std::vector<std::wstring> Names = {L"Office Laser", L"PDF Writer"};
  // The default is the second name, so a printer's index starts at 1.
  std::wstring Default = L"PDF Writer";
  bool FailStartDoc = false;
  // EndPage calls are counted from 1.
  int FailEndPage = 0;  // the page whose end fails; 0: none

  std::wstring OpenedPrinter;
  short OpenedOrientation = 0;
  int StartedPages = 0, EndedPages = 0, EndedDocs = 0, AbortedDocs = 0, LiveDCs = 0;
  // One entry for each page whose end succeeded, true when it carried ink.
  std::vector<bool> InkedPages;

  std::vector<std::wstring> PrinterNames() override { return Names; }
  std::wstring DefaultPrinterName() override { return Default; }

  std::vector<BYTE> ReadDevMode(const std::wstring& Printer) override {
    // A DEVMODEW followed by 8 bytes of driver data, filled with 0x5A, so a test can see those
    // bytes survive a copy of the settings.
    std::vector<BYTE> data(sizeof(DEVMODEW) + 8, 0x5A);  // the driver's own data behind it
    DEVMODEW mode{};
    mode.dmSize = sizeof(DEVMODEW);
    mode.dmDriverExtra = 8;
    // Copies at most CCHDEVICENAME - 1 characters, leaving the last character of the zeroed field
    // as its null.
    Printer.copy(mode.dmDeviceName, CCHDEVICENAME - 1);
    mode.dmFields = DM_ORIENTATION;
    mode.dmOrientation = DMORIENT_PORTRAIT;
    std::memcpy(data.data(), &mode, sizeof(mode));
    return data;
  }

  HDC CreatePrinterDC(const std::wstring& Printer, const DEVMODEW* Mode) override {
    OpenedPrinter = Printer;
    OpenedOrientation = Mode ? Mode->dmOrientation : 0;
    // The orientation in the settings the printer was opened with decides the page size reported
    // afterwards.
    FLandscape = OpenedOrientation == DMORIENT_LANDSCAPE;
    ++LiveDCs;
    return TMemorySpooler::CreatePrinterDC(Printer, Mode);
  }
  void DeleteDC(HDC DC) override {
    TMemorySpooler::DeleteDC(DC);
    --LiveDCs;
  }
  // HORZRES and VERTRES follow the orientation; any other index goes to the real device context.
  int GetDeviceCaps(HDC DC, int Index) override {
    if (Index == HORZRES) return Width();
    if (Index == VERTRES) return Height();
    return ::GetDeviceCaps(DC, Index);
  }
  // A failing start returns SP_ERROR once the base has recorded the document name.
  int StartDocument(HDC DC, const DOCINFOW& Info) override {
    TMemorySpooler::StartDocument(DC, Info);
    return FailStartDoc ? SP_ERROR : 1;
  }
  int StartPage(HDC DC) override {
    ++StartedPages;
    // Each page starts white, so ink from an earlier page does not carry over.
    PatBlt(DC, 0, 0, Width(), Height(), WHITENESS);
    return 1;
  }
  int EndPage(HDC DC) override {
    // A failing end records no page.
    if (++EndedPages == FailEndPage) return SP_ERROR;
    // The pixel at (30, 30) lies inside Ink's rectangle, which runs from 10 to 60, so black there
    // means the page was drawn on.
    InkedPages.push_back(GetPixel(DC, 30, 30) == RGB(0, 0, 0));
    return 1;
  }
  int EndDoc(HDC) override {
    ++EndedDocs;
    return 1;
  }
  int AbortDoc(HDC) override {
    ++AbortedDocs;
    return 1;
  }

protected:
  int PageWidth() const override { return Width(); }
  int PageHeight() const override { return Height(); }

private:
  // Width and Height swap the two portrait sizes in landscape.
  int Width() const { return FLandscape ? kPortraitHeight : kPortraitWidth; }
  int Height() const { return FLandscape ? kPortraitWidth : kPortraitHeight; }
  bool FLandscape = false;
};

// Marks the page as the job's drawing would.
void Ink(TPrinter& Printer) {
  // FillRect leaves out the right and bottom edges, so this covers 10 to 59 on each axis.
  RECT rc{10, 10, 60, 60};
  FillRect(Printer.Handle(), &rc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

TEST(PrinterTest, AJobPrintsItsPagesUnderItsTitleInTheChosenOrientation) {
  TSpoolerDouble spooler;
  {
    TPrinter printer(spooler);
    EXPECT_EQ(printer.Printers(), spooler.Names);
    // The default is listed second, so index 1 is expected.
    EXPECT_EQ(printer.PrinterIndex(), 1) << "the default printer";
    printer.SetPrinterIndex(0);
    printer.SetOrientation(poLandscape);
    printer.Title = L"Show log file [C:\\Logs\\run.log]";

    // Printer and orientation are set before BeginDoc, since they decide which device context is
    // opened.
    printer.BeginDoc();
    EXPECT_TRUE(printer.Printing());
    // In landscape the double reports 550 by 425.
    EXPECT_GT(printer.PageWidth(), printer.PageHeight());
    std::vector<int> pageNumbers{printer.PageNumber()};
    Ink(printer);
    printer.NewPage();
    // Page numbers run 1, 2, 3. Only the first and third pages are inked.
    pageNumbers.push_back(printer.PageNumber());
    printer.NewPage();
    pageNumbers.push_back(printer.PageNumber());
    Ink(printer);
    printer.EndDoc();

    EXPECT_FALSE(printer.Printing());
    EXPECT_FALSE(printer.Aborted());
    EXPECT_EQ(pageNumbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(printer.Orientation(), poLandscape);
  }
  // The printer chosen by index 0 was opened, with the landscape setting in its DEVMODE.
  EXPECT_EQ(spooler.OpenedPrinter, L"Office Laser");
  EXPECT_EQ(spooler.OpenedOrientation, DMORIENT_LANDSCAPE);
  EXPECT_EQ(spooler.DocName, L"Show log file [C:\\Logs\\run.log]");
  EXPECT_EQ(spooler.StartedPages, 3);
  EXPECT_EQ(spooler.EndedPages, 3);
  EXPECT_EQ(spooler.EndedDocs, 1);
  EXPECT_EQ(spooler.AbortedDocs, 0);
  // What was drawn on the device context is what the pages carry.
  EXPECT_EQ(spooler.InkedPages, (std::vector<bool>{true, false, true}));
  // Every device context the job created was deleted once the printer left its scope.
  EXPECT_EQ(spooler.LiveDCs, 0);
}

TEST(PrinterTest, AFailedOrAbortedJobEndsAndIsReported) {
  struct TCase {
    const char* Name;
    std::function<void(TSpoolerDouble&)> Prepare;
    std::function<void(TPrinter&)> Action;
    bool Raises;
    int AbortedDocs, EndedDocs;
  };
  // A refused start has no document to abort or end. A failing EndPage, whether in NewPage or in
  // EndDoc, aborts the job instead of ending it. A user's abort aborts without raising. A second
  // BeginDoc raises and leaves the running job to be ended by the caller. NewPage without a job
  // raises. Changing printer while a job runs raises; the caller then aborts.
  const std::vector<TCase> cases = {
      {"the spooler refuses the job", [](TSpoolerDouble& s) { s.FailStartDoc = true; },
       [](TPrinter& p) { p.BeginDoc(); }, true, 0, 0},
      {"a page fails in the middle", [](TSpoolerDouble& s) { s.FailEndPage = 2; },
       [](TPrinter& p) {
         p.BeginDoc();
         p.NewPage();
         p.NewPage();
       },
       true, 1, 0},
      {"the last page fails", [](TSpoolerDouble& s) { s.FailEndPage = 1; },
       [](TPrinter& p) {
         p.BeginDoc();
         p.EndDoc();
       },
       true, 1, 0},
      {"the user aborts", [](TSpoolerDouble&) {},
       [](TPrinter& p) {
         p.BeginDoc();
         p.Abort();
       },
       false, 1, 0},
      {"a second job while one runs", [](TSpoolerDouble&) {},
       [](TPrinter& p) {
         p.BeginDoc();
         try {
           p.BeginDoc();
         } catch (const EPrinter&) {
           p.EndDoc();
           throw;
         }
       },
       true, 0, 1},
      {"a page without a job", [](TSpoolerDouble&) {}, [](TPrinter& p) { p.NewPage(); }, true, 0, 0},
      {"another printer while printing", [](TSpoolerDouble&) {},
       [](TPrinter& p) {
         p.BeginDoc();
         try {
           p.SetPrinterIndex(0);
         } catch (const EPrinter&) {
           p.Abort();
           throw;
         }
       },
       true, 1, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TSpoolerDouble spooler;
    // Each case gets a fresh double, so no count from an earlier case carries over.
    c.Prepare(spooler);
    {
      TPrinter printer(spooler);
      if (c.Raises) {
        EXPECT_THROW(c.Action(printer), EPrinter);
      } else {
        EXPECT_NO_THROW(c.Action(printer));
      }
      // Whatever happened, no job is left running, and Aborted is true exactly where the spooler
      // saw an abort.
      EXPECT_FALSE(printer.Printing());
      EXPECT_EQ(printer.Aborted(), c.AbortedDocs > 0);
    }
    EXPECT_EQ(spooler.AbortedDocs, c.AbortedDocs);
    EXPECT_EQ(spooler.EndedDocs, c.EndedDocs);
    // Failed and aborted jobs also release their device contexts.
    EXPECT_EQ(spooler.LiveDCs, 0);
  }
}

TEST(PrinterTest, TheDefaultPrinterIsChosenUnlessAnotherIs) {
  TSpoolerDouble spooler;
  spooler.Default = L"Gone";
  TPrinter printer(spooler);
  // A default that is missing from the list falls back to index 0.
  EXPECT_EQ(printer.PrinterIndex(), 0) << "a default that is not listed";
  printer.SetPrinterIndex(1);
  EXPECT_EQ(printer.PrinterIndex(), 1);
  EXPECT_THROW(printer.SetPrinterIndex(2), EPrinter);
  EXPECT_EQ(printer.PrinterIndex(), 1);
  // -1 resets the choice, which gives 0 here.
  printer.SetPrinterIndex(-1);
  EXPECT_EQ(printer.PrinterIndex(), 0);
}

TEST(PrinterTest, WithoutAnyPrinterTheSystemsPrinterReportsIt) {
  TPrinter printer(PrintSpooler());
  // This test runs only on a system without printers.
  if (!printer.Printers().empty()) GTEST_SKIP() << "this system has a printer";
  // Each of these actions must raise EPrinter with the message checked below. None leaves a job
  // running.
  for (const auto& action : std::vector<std::function<void()>>{[&] { printer.BeginDoc(); }, [&] { printer.Handle(); },
                                                               [&] { printer.PrinterIndex(); },
                                                               [&] { printer.SetOrientation(poLandscape); }}) {
    try {
      action();
      // An action that returns instead of raising is a failure.
      ADD_FAILURE() << "no error";
    } catch (const EPrinter& e) {
      EXPECT_EQ(e.Message(), L"No printer is installed.");
    }
  }
  EXPECT_FALSE(printer.Printing());
}

TEST_F(DialogsTest, ThePrinterChosenInThePrintDialogPrintsTheJob) {
  TSpoolerDouble spooler;
  // The dialog reads the printer list and the settings from this spooler.
  SetPrintSpooler(&spooler);
  std::wstring offered;
  size_t offeredModeSize = 0;
  // The dialog must be offered the default printer and its full settings, driver data included
  // (sizeof(DEVMODEW) + 8). The double then answers as the system does, with new settings and new
  // names.
  Dialogs.OnPrint = [&](PRINTDLGW& Params) {
    const auto* names = static_cast<const DEVNAMES*>(GlobalLock(Params.hDevNames));
    offered = reinterpret_cast<const wchar_t*>(names) + names->wDeviceOffset;
    GlobalUnlock(Params.hDevNames);
    offeredModeSize = GlobalSize(Params.hDevMode);
    // The user picks the other printer and turns the page, as the system answers.
    auto* mode = static_cast<DEVMODEW*>(GlobalLock(Params.hDevMode));
    wcscpy(mode->dmDeviceName, L"Office Laser");
    mode->dmOrientation = DMORIENT_LANDSCAPE;
    GlobalUnlock(Params.hDevMode);
    GlobalFree(Params.hDevNames);
    // Room for the header's four words, then the driver, the device and an
    // empty port, each ended by a null: the literal's 27 characters, all of
    // them and no more.
    using namespace std::string_literals;
    // Four characters for the header's words, then "winspool" and its null, then the device name
    // and its null, then the empty port's null: 27 characters in all.
    const std::wstring newNames = L"\0\0\0\0winspool\0Office Laser\0\0"s;
    Params.hDevNames = GlobalAlloc(GMEM_MOVEABLE, newNames.size() * sizeof(wchar_t));
    auto* data = static_cast<wchar_t*>(GlobalLock(Params.hDevNames));
    std::memcpy(data, newNames.data(), newNames.size() * sizeof(wchar_t));
    // The offsets count characters. "winspool" starts at 4 and takes 8 + 1, so the device starts
    // at 13. "Office Laser" takes 12 + 1, so the port starts at 26. The last word, 0, marks no
    // default.
    auto* header = reinterpret_cast<DEVNAMES*>(data);
    *header = DEVNAMES{4, 13, 26, 0};
    GlobalUnlock(Params.hDevNames);
    return TRUE;
  };
  TPrintDialog dialog;
  ASSERT_TRUE(dialog.Execute());
  EXPECT_EQ(offered, L"PDF Writer");
  EXPECT_EQ(offeredModeSize, sizeof(DEVMODEW) + 8);
  // The device named in the answer is the first in the list.
  EXPECT_EQ(Printer().PrinterIndex(), 0);
  EXPECT_EQ(Printer().Orientation(), poLandscape);
  // The driver's own data stays with the settings.
  EXPECT_EQ(Printer().DevMode().back(), 0x5A);
  // A job after the dialog opens the chosen printer in the chosen orientation.
  Printer().BeginDoc();
  Printer().EndDoc();
  EXPECT_EQ(spooler.OpenedPrinter, L"Office Laser");
  EXPECT_EQ(spooler.OpenedOrientation, DMORIENT_LANDSCAPE);

  // A plain cancel returns false and raises nothing.
  Dialogs.OnPrint = [](PRINTDLGW&) { return FALSE; };
  EXPECT_FALSE(dialog.Execute());
  spooler.Names.clear();
  SetPrintSpooler(&spooler);
  // With the printer list emptied, a dialog failure with PDERR_NODEFAULTPRN raises EPrinter.
  Dialogs.Error = PDERR_NODEFAULTPRN;
  EXPECT_THROW(dialog.Execute(), EPrinter);
  // The spooler double is removed again, so later tests get the system's spooler.
  SetPrintSpooler(nullptr);
}

// --- Find dialog, input query -------------------------------------------------------

// Posts a key to a window and lets the loop handle it, as typing does.
void PressKeyIn(HWND Wnd, WORD Key) {
  // Repeat count 1 in the key-down.
  PostMessageW(Wnd, WM_KEYDOWN, Key, 1);
  // The key-up sets bits 30 and 31, previous state down and key released, as the system's own
  // key-up messages do.
  PostMessageW(Wnd, WM_KEYUP, Key, 1 | (LPARAM{3} << 30));
  // ProcessMessages dispatches the posted keys through the loop. Its dialog handling turns Enter
  // into the default button and Escape into a cancel.
  Application.ProcessMessages();
}

TEST_F(DialogsTest, TheFindDialogReportsItsEntriesToTheObjectThroughTheMessageLoop) {
  TForm owner({.Caption = L"Viewer"});
  owner.Show();
  TFindDialog dialog;
  // Text and options are set before Execute, so the dialog opens with them.
  dialog.SetFindText(L"Corvane -");
  dialog.SetOptions(frDown | frMatchCase);
  // The window's top-left corner goes to this screen position.
  dialog.Position = {120, 90};
  struct TFound {
    std::wstring Text;
    TFindOptions Options;
  };
  std::vector<TFound> found;
  int closes = 0;
  dialog.OnFind = [&](TFindDialog& Sender) { found.push_back({Sender.FindText(), Sender.Options()}); };
  dialog.OnClose = [&](TFindDialog&) { ++closes; };

  ASSERT_TRUE(dialog.Execute());
  const HWND window = dialog.Handle();
  ASSERT_TRUE(IsWindow(window));
  RECT rc{};
  GetWindowRect(window, &rc);
  EXPECT_EQ(rc.left, 120);
  EXPECT_EQ(rc.top, 90);
  const HWND edit = GetDlgItem(window, edt1);
  wchar_t text[64]{};
  GetWindowTextW(edit, text, 64);
  EXPECT_STREQ(text, L"Corvane -");
  // chx2 is checked because frMatchCase was set.
  EXPECT_EQ(IsDlgButtonChecked(window, chx2), BST_CHECKED);

  // Enter in the dialog's edit is "Find next" only through the loop's dialog handling.
  PressKeyIn(edit, VK_RETURN);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Text, L"Corvane -");
  EXPECT_EQ(found[0].Options, frDown | frMatchCase);

  // The text is read as typed, spaces included.
  SetWindowTextW(edit, L"  *** ");
  SendMessageW(GetDlgItem(window, chx1), BM_CLICK, 0, 0);  // whole word
  SendMessageW(GetDlgItem(window, rad1), BM_CLICK, 0, 0);  // up
  // After up is chosen, frDown is gone from the reported options, and whole word is added.
  PressKeyIn(edit, VK_RETURN);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].Text, L"  *** ");
  EXPECT_EQ(found[1].Options, frMatchCase | frWholeWord);

  // The program turns the direction while the dialog is open: the dialog shows it.
  dialog.SetOptions(frDown);
  // Options changed while the dialog is open are pushed to its controls: rad2 checks, and chx2
  // clears because frMatchCase is no longer in the options.
  EXPECT_EQ(IsDlgButtonChecked(window, rad2), BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(window, chx2), BST_UNCHECKED);

  // Escape closes the dialog once, reports no find, and destroys the window.
  PressKeyIn(edit, VK_ESCAPE);
  EXPECT_EQ(closes, 1);
  // The handle is cleared once the window is gone.
  EXPECT_EQ(dialog.Handle(), nullptr);
  EXPECT_FALSE(IsWindow(window));
  // The last text typed is kept after the window closes.
  EXPECT_EQ(dialog.FindText(), L"  *** ");
  EXPECT_EQ(found.size(), 2u);

  // Shown again, it offers the last entry.
  ASSERT_TRUE(dialog.Execute());
  // A second Execute opens a new window, which shows the text kept from the first.
  GetWindowTextW(GetDlgItem(dialog.Handle(), edt1), text, 64);
  EXPECT_STREQ(text, L"  *** ");
  // CloseDialog fires OnClose just as Escape did.
  dialog.CloseDialog();
  EXPECT_EQ(closes, 2);
  // Nothing in the find dialog's round trip reached the application's exception handler.
  EXPECT_TRUE(Errors.empty());
  owner.Hide();
}

// Gives the first direct child button with this caption, or null when there is none. Nested
// controls are not searched.
TButton* FindButton(TWinControl& Parent, const std::wstring& Caption) {
  for (int i = 0; i < Parent.ControlCount(); ++i)
    if (auto* button = dynamic_cast<TButton*>(Parent.Controls(i)); button && button->Caption() == Caption)
      return button;
  return nullptr;
}

TEST_F(DialogsTest, InputQueryReturnsTheTextOnOkAndKeepsTheValueOnCancel) {
  struct TCase {
    const char* Name;
    std::wstring Typed;
    std::function<void(TForm&)> Close;
    bool Expected;
    std::wstring ExpectedValue;
  };
  // Each helper makes a close action: one presses a key, the other clicks the button with the
  // given caption and fails the test if there is none.
  const auto press = [](WORD Key) { return [Key](TForm&) { FormDriver::PressKey(Key); }; };
  const auto click = [](const wchar_t* Caption) {
    return [Caption](TForm& Form) {
      TButton* button = FindButton(Form, Caption);
      ASSERT_NE(button, nullptr);
      FormDriver::Click(*button);
    };
  };
  // Enter and OK accept the typed text, while Escape and Cancel keep "old". Enter without typing
  // accepts the offered value unchanged, so "old" stays.
  const std::vector<TCase> cases = {
      {"Enter", L"Neuer Ordner", press(VK_RETURN), true, L"Neuer Ordner"},
      {"OK", L"Daten 2026", click(L"OK"), true, L"Daten 2026"},
      {"Esc", L"Neuer Ordner", press(VK_ESCAPE), false, L"old"},
      {"Cancel", L"Neuer Ordner", click(L"Cancel"), false, L"old"},
      {"Enter without typing", L"", press(VK_RETURN), true, L"old"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::wstring caption;
    // This runs once the query form is shown modally. Its typing goes to the focused control,
    // which holds the value selected.
    Application.OnModalShown = [&](TForm& Form) {
      caption = Form.Caption();
      // The value is offered selected: typing replaces it.
      if (!c.Typed.empty()) FormDriver::Type(*TControl::FindControl(GetFocus()), c.Typed);
      // The close action's messages are processed before the modal result is checked.
      c.Close(Form);
      Application.ProcessMessages();
      // If nothing closed the form, mrAbort ends it, so the test cannot hang.
      if (Form.ModalResult() == mrNone) Form.SetModalResult(mrAbort);
    };
    std::wstring value = L"old";
    EXPECT_EQ(InputQuery(L"C:\\Data", L"New subdirectory:", value), c.Expected);
    EXPECT_EQ(value, c.ExpectedValue);
    EXPECT_EQ(caption, L"C:\\Data");
  }
  EXPECT_TRUE(Errors.empty());
}

// The form widens for a long prompt: the edit reaches at least to the label's right edge, and the
// label fits within the client width.
TEST_F(DialogsTest, InputQueryWidensItselfForALongPrompt) {
  const std::wstring prompt = L"A long prompt that does not fit into the width of the edit field below it at all:";
  int labelRight = 0, editRight = 0, clientWidth = 0;
  Application.OnModalShown = [&](TForm& Form) {
    for (int i = 0; i < Form.ControlCount(); ++i) {
      TControl* control = Form.Controls(i);
      if (dynamic_cast<TLabel*>(control)) labelRight = control->Left() + control->Width();
      if (dynamic_cast<TEdit*>(control)) editRight = control->Left() + control->Width();
    }
    clientWidth = Form.ClientWidth();
    FormDriver::PressKey(VK_ESCAPE);
  };
  std::wstring value;
  EXPECT_FALSE(InputQuery(L"Caption", prompt, value));
  // Positions are read while the form is shown. Escape then closes it, which gives false.
  EXPECT_GE(editRight, labelRight);
  EXPECT_LE(labelRight, clientWidth);
}

// --- Clipboard, help --------------------------------------------------------------

TEST(ClipboardTest, UnicodeTextMakesTheRoundTripThroughTheSystemsClipboard) {
  // One text holds characters beyond ASCII, including one outside the basic plane that UTF-16
  // stores as a surrogate pair, and a CRLF. The other is empty.
  for (const std::wstring& text :
       {std::wstring(L"Gr\u00FC\u00DFe \u2013 \u65E5\u672C\u8A9E \U0001F600\r\nline 2"), std::wstring()}) {
    SCOPED_TRACE(text.size());
    // The empty text must still report CF_UNICODETEXT, and must come back empty.
    Clipboard().SetAsText(text);
    EXPECT_TRUE(Clipboard().HasFormat(CF_UNICODETEXT));
    EXPECT_EQ(Clipboard().AsText(), text);
  }
}

class TClipboardDouble : public TClipboard {
public:
  std::wstring AsText() override { return Text; }
  void SetAsText(const std::wstring& Value) override { Text = Value; }
  // Reports only Unicode text, and only when there is some.
  bool HasFormat(UINT Format) override { return Format == CF_UNICODETEXT && !Text.empty(); }
  std::wstring Text;
};

TEST(ClipboardTest, ADoubleTakesThePlaceOfTheSystemsClipboardUntilItIsTakenBack) {
  Clipboard().SetAsText(L"system");
  TClipboardDouble replacement;
  replacement.Text = L"secret password";
  // SetClipboard returns the clipboard it replaces, which is put back at the end.
  TClipboard* previous = SetClipboard(&replacement);
  EXPECT_EQ(Clipboard().AsText(), L"secret password");
  Clipboard().SetAsText(L"copied");
  EXPECT_EQ(replacement.Text, L"copied");
  // The system's clipboard was never written while the double was in place, so it still holds its
  // own text.
  SetClipboard(previous);
  EXPECT_EQ(Clipboard().AsText(), L"system");
}

class THelpDouble : public IHtmlHelp {
public:
  struct TCall {
    HWND Caller;
    std::wstring File;
    UINT Command;
  };
  // Present is what Installed reports; Opens decides whether a call gets a window or null.
  bool Present = true;
  bool Opens = true;
  std::vector<TCall> Calls;
  bool Installed() override { return Present; }
  // Every call is recorded. A null file is recorded as a marker text.
  HWND HtmlHelpCall(HWND Caller, const wchar_t* File, UINT Command, DWORD_PTR) override {
    Calls.push_back({Caller, File ? File : L"<null>", Command});
    // The desktop window stands for an opened viewer; null for a refusal.
    return Opens ? GetDesktopWindow() : nullptr;
  }
};

TEST(HelpTest, TheHelpCallOpensTheTopicInTheHelpFileOwnedByTheDesktop) {
  const std::wstring file = L"C:\\Program Files\\Corvane\\cve-help.chm";
  struct TCase {
    const char* Name;
    bool Present, Opens;
    std::wstring Topic;
    bool Shown, Raises;
    std::wstring Target;  // empty: no call
  };
  // The topic follows the file after "::/", and an empty topic opens the file alone. A null answer
  // from the viewer raises EHelpError. Without a viewer nothing is called, and the call gives
  // false without raising.
  const std::vector<TCase> cases = {
      {"a topic with an anchor", true, true, L"cv-recover.html#zip", true, false, file + L"::/cv-recover.html#zip"},
      {"no topic: the start page", true, true, L"", true, false, file},
      {"the viewer refuses", true, false, L"cv-mlsv.html", false, true, file + L"::/cv-mlsv.html"},
      {"no viewer installed", false, true, L"cv-mlsv.html", false, false, L""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    THelpDouble viewer;
    viewer.Present = c.Present;
    viewer.Opens = c.Opens;
    SetHtmlHelpViewer(&viewer);
    if (c.Raises) {
      EXPECT_THROW(ShowHtmlHelp(file, c.Topic), EHelpError);
    } else {
      EXPECT_EQ(ShowHtmlHelp(file, c.Topic), c.Shown);
    }
    // An empty target means the viewer must not have been called.
    if (c.Target.empty()) {
      EXPECT_TRUE(viewer.Calls.empty());
    } else {
      ASSERT_EQ(viewer.Calls.size(), 1u);
      EXPECT_EQ(viewer.Calls[0].File, c.Target);
      EXPECT_EQ(viewer.Calls[0].Command, static_cast<UINT>(HH_DISPLAY_TOPIC));
      EXPECT_EQ(viewer.Calls[0].Caller, GetDesktopWindow());
    }
    viewer.Calls.clear();
    // The calls are cleared first, so that only CloseHtmlHelp's own call is counted.
    CloseHtmlHelp();
    // With a viewer present, closing makes exactly one call, HH_CLOSE_ALL.
    if (c.Present) {
      ASSERT_EQ(viewer.Calls.size(), 1u);
      EXPECT_EQ(viewer.Calls[0].Command, static_cast<UINT>(HH_CLOSE_ALL));
    }
    SetHtmlHelpViewer(nullptr);
  }
}

}  // namespace

namespace {

TEST_F(DialogsTest, TheFontDialogOffersOnlyTheFontsAndSizesAsked) {
  struct TCase {
    const char* Name;
    TFontDialogOptions Options;
    int Min, Max;
    DWORD Flags, NoFlags;
    INT SizeMin, SizeMax;
  };
  // Flags lists bits that must be set and NoFlags bits that must be clear. A largest size alone
  // sets CF_LIMITSIZE with 1 as the smallest; a smallest size alone sets no limit.
  const TCase cases[] = {
      {"any font, any size", 0, 0, 0, 0, CF_FIXEDPITCHONLY | CF_NOSIMULATIONS | CF_NOVECTORFONTS | CF_LIMITSIZE, 0, 0},
      {"a text viewer's fonts", fdFixedPitchOnly | fdNoSimulations | fdNoVectorFonts, 6, 24,
       CF_FIXEDPITCHONLY | CF_NOSIMULATIONS | CF_NOVECTORFONTS | CF_LIMITSIZE, 0, 6, 24},
      {"only a largest size", fdFixedPitchOnly, 0, 12, CF_FIXEDPITCHONLY | CF_LIMITSIZE, CF_NOSIMULATIONS, 1, 12},
      {"a smallest size alone limits nothing", 0, 8, 0, 0, CF_LIMITSIZE, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    DWORD flags = 0;
    INT sizeMin = 0, sizeMax = 0;
    Dialogs.OnFont = [&](CHOOSEFONTW& Params) {
      flags = Params.Flags;
      // The sizes count only when CF_LIMITSIZE is set; otherwise 0 is recorded.
      sizeMin = (Params.Flags & CF_LIMITSIZE) ? Params.nSizeMin : 0;
      sizeMax = (Params.Flags & CF_LIMITSIZE) ? Params.nSizeMax : 0;
      return FALSE;
    };
    TFontDialog dialog;
    dialog.Options = c.Options;
    dialog.MinFontSize = c.Min;
    dialog.MaxFontSize = c.Max;
    EXPECT_FALSE(dialog.Execute());
    // Every bit in Flags must be set, and no bit in NoFlags.
    EXPECT_EQ(flags & c.Flags, c.Flags);
    EXPECT_EQ(flags & c.NoFlags, 0u);
    EXPECT_EQ(sizeMin, c.SizeMin);
    EXPECT_EQ(sizeMax, c.SizeMax);
  }
}

}  // namespace
