// The text and log viewer, driven through its window: the encoding of a
// file, the line shown first, jumps between sections and errors, search,
// deleting text in the file's own encoding, the non-modal viewer reused,
// the [View] settings, files that cannot be shown, the zip export, the
// printout, and the code-page pop-up with pictures in both styles, at 96
// and 144 dpi, in English and German.
#include "ui/ShowMemo.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "foundation/LangUtils.h"
#include "platform/Catalog.h"
#include "platform/Handles.h"
#include "platform/Printers.h"
#include "platform/Themes.h"
#include "tests/support/FormDriver.h"
#include "tests/support/MemorySpooler.h"
#include "tests/support/ModalScript.h"
#include "tests/support/TestSupport.h"
#include "ui/ShowMessageDlg.h"

namespace {

// Prints a wide string with gtest's printer, so it can be streamed into a failure message.
std::string Text(const std::wstring& S) { return testing::PrintToString(S); }

const std::wstring kLog =
    L"Corvane - run 1\r\n"
    L"  copying a.txt\r\n"
    L"  *** Error copying a.txt\r\n"
    L"Corvane - run 2\r\n"
    L"  copying b.txt\r\n"
    L"  *** Error copying b.txt\r\n"
    L"done\r\n";

// Answers the save, print and font dialogs as a user would.
class TDialogsDouble : public ICommonDialogs {
public:
  // When OnSave is set, the test fills the save dialog; otherwise the save is cancelled. Open and
  // font always cancel, print always accepts, and FindText opens the real Win32 find dialog.
  std::function<BOOL(OPENFILENAMEW&)> OnSave;
  BOOL GetOpenFileName(OPENFILENAMEW&) override { return FALSE; }
  BOOL GetSaveFileName(OPENFILENAMEW& Params) override { return OnSave ? OnSave(Params) : FALSE; }
  BOOL ChooseFont(CHOOSEFONTW&) override { return FALSE; }
  BOOL PrintDlg(PRINTDLGW&) override { return TRUE; }
  HWND FindText(FINDREPLACEW& Params) override { return FindTextW(&Params); }
  DWORD ExtendedError() override { return 0; }
};

// One printer that prints on a memory device context.
using TSpoolerDouble = test::TMemorySpooler;

class ViewerTest : public testing::Test {
protected:
  void SetUp() override {
    // Exceptions are collected instead of shown, and TearDown requires none.
    Application.OnException = [this](const std::wstring& Message) { Errors.push_back(Message); };
    SetCommonDialogs(&Dialogs);
    Application.OnModalShown = [this](TForm& Form) {
      // Boxes are answered with BoxAnswer and their texts kept in Boxes. Any other form that is
      // not the viewer is ignored.
      if (test::AnswerBox(Form, Boxes, BoxAnswer)) return;
      auto* viewer = dynamic_cast<TShowTextDialog*>(&Form);
      if (!viewer) return;
      ++ViewerShown;
      // Messages queued while the viewer was shown are handled before Action looks at it.
      Application.ProcessMessages();
      if (Action) Action(*viewer);
      test::CloseIfOpen(*viewer, mrCancel);
    };
  }
  void TearDown() override {
    // Every piece of global state the tests change is put back, so each test starts from the same
    // viewer, printer, dialogs, style and language.
    FreeShowTextDialog();
    LoadPrinterSettings(L"", L"");
    Application.OnModalShown = nullptr;
    Application.OnException = nullptr;
    SetCommonDialogs(nullptr);
    SetPrintSpooler(nullptr);
    TStyleManager::TrySetStyle(L"Windows", false);
    UseLanguage(L"");
    // gtest evaluates the streamed message only when the check fails, so front() is called only
    // when Errors holds something.
    EXPECT_TRUE(Errors.empty()) << Text(Errors.front());
  }
  // The viewer shown modally on the file; Action runs inside its loop.
  void RunViewer(const std::wstring& File, int Line, int CodePage, std::function<void(TShowTextDialog&)> Run,
                 TShowDlgButtons Buttons = sbAll) {
    // Action is cleared afterwards because the SetUp handler reads it for every modal viewer. The
    // position {0, -1} means no [View] settings are read or written.
    Action = std::move(Run);
    TPrinterSettings settings;
    settings.Init();
    ShowLogFile(L"Show log file", File, L"Previous section", L"Next section", L"Corvane -", L"Previous error",
                L"Next error", L"  *** ", L"Log files|*.log|all|*.*", {0, -1}, Line, stModal, Buttons, settings,
                CodePage);
    Action = nullptr;
  }
  // Writes the raw bytes to a file in the test output folder and returns its path.
  std::wstring WriteFile(const std::wstring& Name, const std::string& Bytes) {
    const std::wstring path = test::OutputFile(Name);
    test::WriteBytes(path, Bytes);
    return path;
  }
  void UseGerman() {
    const std::wstring folder = test::OutputDir() + L"\\cfg";
    std::filesystem::create_directories(std::filesystem::path(folder));
    // German is chosen through a /lang:de argument with a configuration folder under the output
    // directory. TearDown switches the language back.
    InitLanguage(folder, L"Corvane.cfg", {}, {L"/lang:de"});
  }

  TDialogsDouble Dialogs;
  std::function<void(TShowTextDialog&)> Action;
  std::vector<std::wstring> Boxes;
  TModalResult BoxAnswer = mrYes;
  int ViewerShown = 0;
  std::vector<std::wstring> Errors;
};

// Non-ASCII letters make every encoding's bytes differ, so reading UTF-8 as ANSI shows up in the
// text.
const std::wstring kUmlauts = L"Gr\u00FC\u00DFe \u00C4rger\r\nZeile 2\r\n";

// The panel names the encoding used. UTF-16 with its mark and UTF-8 without one are detected. Pure
// ASCII shows the ANSI code page. UTF-8 asked for on bytes that are not UTF-8 gives a box and
// falls back to ANSI. That row's memo equals kUmlauts only where the ANSI code page reads these
// bytes as 1252 does.
TEST_F(ViewerTest, TheCodePageIsDetectedOrChosenAndNamedInTheStatusBar) {
  const std::wstring ansi = CodePageName(GetACP());
  struct TCase {
    const char* Name;
    std::string Bytes;
    int CodePage;
    std::wstring Panel, Memo;
    std::vector<std::wstring> Boxes;
  };
  const TCase cases[] = {
      {"UTF-16LE with its mark", test::Utf16Bytes(kUmlauts, false), 0, L"1200 (UTF-16)", kUmlauts, {}},
      {"UTF-8 without a mark, with umlauts",
       test::CodePageBytes(kUmlauts, CP_UTF8),
       0,
       CodePageName(CP_UTF8),
       kUmlauts,
       {}},
      {"pure ASCII", "Line 1\r\nLine 2\r\n", 0, ansi, L"Line 1\r\nLine 2\r\n", {}},
      {"UTF-8 chosen for bytes that are none",
       test::CodePageBytes(kUmlauts, 1252),
       CP_UTF8,
       ansi,
       kUmlauts,
       {L"Invalid code page - Windows default is used!"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.clear();
    std::wstring panel, memo;
    int codePage = -1;
    // codePage starts at -1 so the fallback check fails if the viewer was never reached.
    RunViewer(WriteFile(L"encoding.log", c.Bytes), 1, c.CodePage, [&](TShowTextDialog& V) {
      panel = V.StatusBar.PanelText(1);
      memo = V.Memo.Text();
      codePage = V.CodePage();
    });
    EXPECT_EQ(panel, c.Panel);
    EXPECT_EQ(memo, c.Memo) << Text(memo);
    EXPECT_EQ(Boxes, c.Boxes);
    if (!c.Boxes.empty()) {
      EXPECT_EQ(codePage, static_cast<int>(GetACP())) << "the ANSI code page stays chosen";
    }
  }
}

TEST_F(ViewerTest, TheLineAskedForIsShownFirstElseTheEnd) {
  const std::wstring file = WriteFile(L"lines.log", "1\r\n2\r\n3\r\n4\r\n5\r\n");
  struct TCase {
    int Line;
    int CaretLine;
    std::wstring Panel;
  };
  const TCase cases[] = {{-1, 5, L" Line: 6 of 6"}, {0, 5, L" Line: 6 of 6"}, {1, 0, L" Line: 1 of 6"},
                         {3, 2, L" Line: 3 of 6"},  {4, 3, L" Line: 4 of 6"}, {5, 5, L" Line: 6 of 6"},
                         {99, 5, L" Line: 6 of 6"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    int caret = -1;
    std::wstring panel;
    RunViewer(file, c.Line, 0, [&](TShowTextDialog& V) {
      caret = V.Memo.CaretLine();
      panel = V.StatusBar.PanelText(0);
    });
    EXPECT_EQ(caret, c.CaretLine);
    EXPECT_EQ(panel, c.Panel);
  }
  // A text without a final line break: the caret stays at the top.
  int caret = -1;
  RunViewer(WriteFile(L"open.log", "1\r\n2"), 0, 0, [&](TShowTextDialog& V) { caret = V.Memo.CaretLine(); });
  EXPECT_EQ(caret, 0);
}

TEST_F(ViewerTest, TheSectionAndErrorButtonsJumpBetweenTheMarkersAndSayWhenThereIsNoFurtherOne) {
  RunViewer(WriteFile(L"run.log", test::CodePageBytes(kLog, CP_UTF8)), 1, 0, [&](TShowTextDialog& V) {
    struct TStep {
      const char* Name;
      TLmButton* Button;
      int CaretLine;
      std::wstring Status;
    };
    const TStep steps[] = {
        {"next section: the first", &V.NextSectBtn, 0, L""},
        {"next section: the second", &V.NextSectBtn, 3, L""},
        {"no further section: after the last line", &V.NextSectBtn, 7, L"No further sections!"},
        {"previous section: the second", &V.PrevSectBtn, 3, L""},
        {"previous section: the first", &V.PrevSectBtn, 0, L""},
        {"no previous section: the top", &V.PrevSectBtn, 0, L"No further sections!"},
        {"next error", &V.NextErrBtn, 2, L""},
        {"next error again", &V.NextErrBtn, 5, L""},
        {"no further error", &V.NextErrBtn, 7, L"No further errors!"},
        {"previous error", &V.PrevErrBtn, 5, L""},
    };
    for (const TStep& s : steps) {
      SCOPED_TRACE(s.Name);
      FormDriver::Click(*s.Button);
      EXPECT_EQ(V.Memo.CaretLine(), s.CaretLine);
      EXPECT_EQ(V.StatusBar.PanelText(2), s.Status);
      EXPECT_EQ(V.StatusBar.PanelText(0), L" Line: " + std::to_wstring(s.CaretLine + 1) + L" of 8");
    }
    // After an error jump, the error marker itself is selected.
    EXPECT_EQ(V.Memo.SelText(), L"  *** ");
    EXPECT_EQ(V.PrevSectBtn.Hint(), L"Previous section");
    EXPECT_EQ(V.NextErrBtn.Hint(), L"Next error");
  });
}

TEST_F(ViewerTest, F3SearchesAgainShiftF3BackAndAFailedSearchIsReported) {
  RunViewer(WriteFile(L"search.log", test::CodePageBytes(kLog, CP_UTF8)), 1, 0, [&](TShowTextDialog& V) {
    V.FindDialog.SetFindText(L"copying");
    V.FindDialog.SetOptions(frDown | frMatchCase);
    V.Memo.SetFocus();
    for (const int line : {1, 2, 4}) {
      FormDriver::PressKey(VK_F3);
      EXPECT_EQ(V.Memo.CaretLine(), line);
    }
    FormDriver::PressKey(VK_F3, ssShift);
    EXPECT_EQ(V.Memo.CaretLine(), 2);
    EXPECT_EQ(V.StatusBar.PanelText(0), L" Line: 3 of 8");
    EXPECT_EQ(V.Memo.SelText(), L"copying");
    EXPECT_TRUE(Boxes.empty());
    V.FindDialog.SetFindText(L"Error copying c");
    FormDriver::PressKey(VK_F3);
    // A failed search gives one box quoting the text searched for.
    EXPECT_EQ(Boxes, (std::vector<std::wstring>{L"\"Error copying c\" not found!"}));
  });
}

// Each row selects 13 characters at the start of the error line: "  *** Error" is 2+3+1+5 = 11
// characters plus CRLF, so the whole line goes. The file is rewritten with the encoding and mark
// it was read with. The ANSI row starts with "Ä\r\n" so its bytes are not UTF-8, which moves the
// error line to 3.
TEST_F(ViewerTest, DeletingTextWritesTheFileInTheEncodingItWasReadIn) {
  const std::wstring rest = L"Corvane - run 1\r\n  copying a.txt\r\ndone\r\n";
  const std::wstring text = L"Corvane - run 1\r\n  copying a.txt\r\n  *** Error\r\ndone\r\n";
  struct TCase {
    const char* Name;
    std::string Bytes, Expected;
    bool DelKey;
  };
  const TCase cases[] = {
      {"UTF-16 with its mark, the button", test::Utf16Bytes(text, false), test::Utf16Bytes(rest, false), false},
      {"UTF-16 with its mark, the Del key", test::Utf16Bytes(text, false), test::Utf16Bytes(rest, false), true},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + test::CodePageBytes(text, CP_UTF8),
       "\xEF\xBB\xBF" + test::CodePageBytes(rest, CP_UTF8), true},
      {"ANSI", test::CodePageBytes(L"\u00C4\r\n" + text, 1252), test::CodePageBytes(L"\u00C4\r\n" + rest, 1252), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Boxes.clear();
    const std::wstring file = WriteFile(L"delete.log", c.Bytes);
    RunViewer(file, 1, 0, [&](TShowTextDialog& V) {
      const int line = V.Memo.Text().starts_with(L"\u00C4") ? 3 : 2;
      V.Memo.SetSelStart(V.Memo.LineIndex(line));
      V.Memo.SetSelLength(13);
      if (c.DelKey) {
        V.Memo.SetFocus();
        FormDriver::PressKey(VK_DELETE);
      } else {
        FormDriver::Click(V.DeleteBtn);
      }
      // Deleting text must not set a modal result.
      EXPECT_EQ(V.ModalResult(), mrNone) << "deleting text keeps the viewer open";
    });
    EXPECT_EQ(Boxes, (std::vector<std::wstring>{L"Delete selected text?"}));
    EXPECT_EQ(test::ReadBytes(file), c.Expected);
  }

  // A file another program holds: the error is shown, the file stays as it
  // was and the viewer shows it so.
  Boxes.clear();
  const std::wstring file = WriteFile(L"held.log", test::Utf16Bytes(text, false));
  std::wstring shown;
  RunViewer(file, 1, 0, [&](TShowTextDialog& V) {
    // The file is shared for reading only while this handle lives, until the lambda ends, so the
    // viewer cannot write it. Two boxes follow: the confirmation, then the write error.
    THandle held(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    V.Memo.SetSelStart(V.Memo.LineIndex(2));
    V.Memo.SetSelLength(13);
    FormDriver::Click(V.DeleteBtn);
    shown = V.Memo.Text();
  });
  ASSERT_EQ(Boxes.size(), 2u);
  EXPECT_TRUE(Boxes[1].starts_with(L"Error writing to \"" + file + L"\"")) << Text(Boxes[1]);
  EXPECT_EQ(test::ReadBytes(file), test::Utf16Bytes(text, false));
  EXPECT_EQ(shown, text);
}

TEST_F(ViewerTest, DeletingTheFileAskedAndEitherAnswerClosesAModalViewer) {
  // Here the delete button asks about the whole file. Either answer closes the viewer with
  // mrCancel, and the file remains only after No.
  for (const TModalResult answer : {mrNo, mrYes}) {
    SCOPED_TRACE(answer);
    Boxes.clear();
    BoxAnswer = answer;
    const std::wstring file = WriteFile(L"gone.log", "text\r\n");
    TModalResult result = mrNone;
    RunViewer(file, 1, 0, [&](TShowTextDialog& V) {
      FormDriver::Click(V.DeleteBtn);
      result = V.ModalResult();
    });
    EXPECT_EQ(Boxes, (std::vector<std::wstring>{L"Delete file \"" + file + L"\"?"}));
    EXPECT_EQ(result, mrCancel);
    EXPECT_EQ(test::Exists(file), answer == mrNo);
  }
}

TEST_F(ViewerTest, ASecondNonModalCallReloadsTheShownViewerWhereItIs) {
  const std::wstring first = WriteFile(L"first.log", "first\r\n");
  const std::wstring second = WriteFile(L"second.log", "second\r\n");
  TPrinterSettings settings;
  settings.Init();
  // stShow keeps one non-modal viewer in ShowTextDialog. A second call reuses it: the position the
  // user moved it to (200, 150) wins over the new {400, 300}, and the second file is loaded.
  ShowTextFile(L"Log", first, {120, 100}, stShow, sbAll, settings, true, 0);
  ASSERT_NE(ShowTextDialog, nullptr);
  TShowTextDialog* viewer = ShowTextDialog;
  ASSERT_TRUE(viewer->Visible());
  viewer->SetBounds(200, 150, viewer->Width(), viewer->Height());
  ShowTextFile(L"Log", second, {400, 300}, stShow, sbAll, settings, true, 0);
  EXPECT_EQ(ShowTextDialog, viewer) << "the same viewer";
  EXPECT_EQ(viewer->Left(), 200);
  EXPECT_EQ(viewer->Top(), 150);
  EXPECT_EQ(viewer->TextName(), second);
  EXPECT_EQ(viewer->Memo.Text(), L"second\r\n");

  // Esc hides it; the next call shows it again.
  viewer->Memo.SetFocus();
  // Esc hides the viewer without freeing it, so the next call shows the same object with the file
  // given.
  FormDriver::PressKey(VK_ESCAPE);
  EXPECT_FALSE(viewer->Visible());
  ShowTextFile(L"Log", first, {400, 300}, stShow, sbAll, settings, true, 0);
  EXPECT_EQ(ShowTextDialog, viewer);
  EXPECT_TRUE(viewer->Visible());
  EXPECT_EQ(viewer->Memo.Text(), L"first\r\n");
  // OnModalShown never fired, so ViewerShown stays 0.
  EXPECT_EQ(ViewerShown, 0) << "never modal";
}

TEST_F(ViewerTest, TheViewSettingsAreReadAndWrittenBackKeepingTheFilesEncodingAndSections) {
  const std::wstring ini = test::OutputFile(L"Corvane.ini");
  // The ini is UTF-16 with its mark and has sections on both sides of [View], so the rewrite must
  // keep the encoding and the other sections.
  const std::string original = test::Utf16Bytes(
      L"[Printer]\r\nFontSize=12\r\n\r\n[View]\r\nTop=50\r\nLeft=60\r\nHeight=400\r\nWidth=700\r\n"
      L"FontName=Liberation Mono\r\nFontSize=11\r\nFontStyle=1\r\nSearchString=Error\r\nExportPath=C:\\Exports\r\n\r\n"
      L"[Other]\r\nKey=\u03A9\r\n",
      false);
  test::WriteBytes(ini, original);
  const std::wstring file = WriteFile(L"view.log", "text\r\n");
  const TPrinterSettings settings = LoadPrinterSettings(ini, L"Printer");
  EXPECT_EQ(settings.FontSize, 12);

  // (0, -1): no [View] settings, and none written back.
  bool fromIni = true;
  // This first call has no Action and just opens and closes the viewer. It would write [View] back
  // if {0, -1} allowed it; the byte comparison below shows it did not.
  ShowLogFile(L"Log", file, L"", L"", L"", L"", L"", L"", L"", {0, -1}, 0, stModal, sbAll, settings, 0);
  Action = [&](TShowTextDialog& V) { fromIni = V.PosFromIni(); };
  ShowLogFile(L"Log", file, L"", L"", L"", L"", L"", L"", L"", {0, -1}, 0, stModal, sbAll, settings, 0);
  EXPECT_FALSE(fromIni);
  EXPECT_EQ(test::ReadBytes(ini), original);

  RECT bounds{};
  std::wstring fontName, search, exportPath;
  int fontSize = 0;
  Action = [&](TShowTextDialog& V) {
    fromIni = V.PosFromIni();
    GetWindowRect(V.Handle(), &bounds);
    fontName = V.Memo.Font()->Name();
    fontSize = V.Memo.Font()->Size();
    search = V.SearchText();
    exportPath = V.ExportPath();
  };
  // DefaultPos reads [View]: window left 60, top 50, 700 wide and 400 high, plus the font, the
  // search text and the export path.
  ShowLogFile(L"Log", file, L"", L"", L"", L"", L"", L"", L"", DefaultPos, 0, stModal, sbAll, settings, 0);
  EXPECT_TRUE(fromIni);
  EXPECT_EQ(bounds.left, 60);
  EXPECT_EQ(bounds.top, 50);
  EXPECT_EQ(bounds.right - bounds.left, 700);
  EXPECT_EQ(bounds.bottom - bounds.top, 400);
  EXPECT_EQ(fontName, L"Liberation Mono");
  EXPECT_EQ(fontSize, 11);
  EXPECT_EQ(search, L"Error");
  EXPECT_EQ(exportPath, L"C:\\Exports");

  const std::string written = test::ReadBytes(ini);
  EXPECT_TRUE(written.starts_with("\xFF\xFE")) << "still UTF-16";
  // The written file is decoded by skipping its 2-byte mark and copying the rest as UTF-16
  // characters.
  std::wstring back(written.size() / 2 - 1, L'\0');
  std::memcpy(back.data(), written.data() + 2, back.size() * 2);
  for (const wchar_t* kept :
       {L"[Printer]", L"FontSize=12", L"[Other]", L"Key=\u03A9", L"Top=50", L"Left=60", L"Width=700",
        L"FontName=Liberation Mono", L"FontStyle=1", L"SearchString=Error", L"ExportPath=C:\\Exports"})
    EXPECT_NE(back.find(kept), std::wstring::npos) << Text(kept);
}

TEST_F(ViewerTest, AFileThatCannotBeShownGivesTheErrorLineOrTheMissingFilesMessage) {
  // One byte past 2 GiB, sparse: nothing is written.
  const std::wstring big = test::OutputFile(L"huge.log");
  {
    // Share mode 0, and the handle is closed at the end of the block, before the viewer opens the
    // file. Moving the end past kMaxTextFileSize writes no data.
    THandle file(CreateFileW(big.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.Valid());
    LARGE_INTEGER size{};
    size.QuadPart = kMaxTextFileSize + 1;
    ASSERT_TRUE(SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.Get()));
  }
  std::wstring memo;
  RunViewer(big, 0, 0, [&](TShowTextDialog& V) { memo = V.Memo.Text(); });
  DeleteFileW(big.c_str());
  // A file too large is still shown, as a single error line in the memo.
  EXPECT_TRUE(memo.starts_with(L"*** Error loading file: \"" + big + L"\"")) << Text(memo);
  EXPECT_EQ(memo.find(L"\r\n"), std::wstring::npos) << "one line";
  EXPECT_EQ(ViewerShown, 1);

  const std::wstring missing = test::OutputFile(L"missing.log");
  RunViewer(missing, 0, 0, nullptr);
  // A missing file gives a box and no viewer, so ViewerShown stays at 1.
  EXPECT_EQ(Boxes, (std::vector<std::wstring>{L"File: \"" + missing + L"\" not found!"}));
  EXPECT_EQ(ViewerShown, 1) << "the viewer is not shown";
}

TEST_F(ViewerTest, TheExportWritesTheFileAsTheOneEntryOfAZipAndAFailureLeavesTheArchiveAsItWas) {
  const std::wstring folder = test::OutputFile(L"export");
  std::filesystem::create_directories(std::filesystem::path(folder));
  const std::wstring file = WriteFile(L"run.log", test::CodePageBytes(kLog, CP_UTF8));
  const std::wstring zip = folder + L"\\run.zip";
  DeleteFileW(zip.c_str());
  std::wstring offered, title;
  // Records the file name and title offered, then answers with the zip path.
  Dialogs.OnSave = [&](OPENFILENAMEW& Params) {
    offered = Params.lpstrFile;
    title = Params.lpstrTitle ? Params.lpstrTitle : L"";
    wcscpy(Params.lpstrFile, zip.c_str());
    return TRUE;
  };
  std::wstring exportPath;
  RunViewer(file, 0, 0, [&](TShowTextDialog& V) {
    FormDriver::Click(V.ExportBtn);
    exportPath = V.ExportPath();
    // The next export offers the folder chosen last.
    FormDriver::Click(V.ExportBtn);
  });
  EXPECT_EQ(offered, folder + L"\\run.zip");
  EXPECT_EQ(title, L"Save text file as zip archive");
  EXPECT_EQ(exportPath, folder + L"\\");
  ASSERT_TRUE(test::Exists(zip));
  EXPECT_TRUE(Boxes.empty());
  // The archive is listed by unzip in the CTest entry that follows this test.

  // The shown file held by another program: the error is shown, the archive
  // stays as it was and nothing else is left in the folder.
  const std::string before = test::ReadBytes(zip);
  RunViewer(file, 0, 0, [&](TShowTextDialog& V) {
    // Share mode 0 blocks the viewer from reading the file for the export. One error box follows,
    // and the archive keeps its earlier bytes.
    THandle held(CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held.Valid());
    FormDriver::Click(V.ExportBtn);
  });
  EXPECT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(test::ReadBytes(zip), before);
  int entries = 0;
  // Any temporary file left by the failed export would add an entry here.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder))) {
    ++entries;
    EXPECT_EQ(entry.path().filename().wstring(), L"run.zip");
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(ViewerTest, PrintingIsOfferedWithAPrinterAndPrintsTheSelectedLinesUnderTheCaption) {
  bool enabled = true;
  RunViewer(WriteFile(L"print.log", test::CodePageBytes(kLog, CP_UTF8)), 1, 0,
            [&](TShowTextDialog& V) { enabled = V.PrintBtn.Enabled(); });
  // With no spooler set, the print button follows whether Printer() lists any printer.
  EXPECT_EQ(enabled, !Printer().Printers().empty()) << "Wine has no printer: printing is disabled";

  TSpoolerDouble spooler;
  SetPrintSpooler(&spooler);
  std::wstring caption, printer;
  // With the memory spooler, printing is offered and the printer settings name its printer.
  RunViewer(WriteFile(L"print.log", test::CodePageBytes(kLog, CP_UTF8)), 1, 0, [&](TShowTextDialog& V) {
    enabled = V.PrintBtn.Enabled();
    caption = V.Caption();
    printer = V.PrinterSettings().PrtName;
    V.Memo.SetSelStart(V.Memo.LineIndex(1) + 3);
    V.Memo.SetSelLength(40);
    FormDriver::Click(V.PrintBtn);
  });
  EXPECT_TRUE(enabled);
  EXPECT_EQ(printer, L"Office Laser");
  EXPECT_EQ(Boxes, (std::vector<std::wstring>{L"Print selected lines?"}));
  EXPECT_EQ(spooler.DocName, caption);
  EXPECT_EQ(spooler.Pages, 1);
}

TEST_F(ViewerTest, TheCodePagePopupOpensBelowItsButtonAndTheChoiceReloadsTheFile) {
  const std::wstring file = WriteFile(L"cp.log", test::CodePageBytes(kUmlauts, CP_UTF8));
  RunViewer(file, 1, 0, [&](TShowTextDialog& V) {
    FormDriver::Click(V.EncBtn);
    TListSelectDialog& list = V.ListSelectDialog;
    ASSERT_TRUE(list.Visible());
    RECT rc{};
    GetWindowRect(list.Handle(), &rc);
    // The pop-up's top-left corner sits 2 pixels below the button's bottom-left corner, and it
    // opens with no item selected and " Automatic" first.
    const POINT below = BottomLeftPosOffset(V.EncBtn, 0, 2);
    EXPECT_EQ(rc.left, below.x);
    EXPECT_EQ(rc.top, below.y);
    EXPECT_EQ(list.lbSelect.ItemIndex(), -1);
    EXPECT_EQ(list.GetItem(0), L" Automatic");
    // Choose 1252: the UTF-8 bytes read as ANSI.
    int index = -1;
    // The last item naming 1252 is taken.
    for (int i = 0; i < list.Count(); ++i)
      if (list.GetItem(i).find(L"1252") != std::wstring::npos) index = i;
    ASSERT_GE(index, 0);
    RECT item{};
    // Scrolling the item to the top puts its rectangle inside the list, so the simulated click at
    // its centre hits it.
    SendMessageW(list.lbSelect.Handle(), LB_SETTOPINDEX, static_cast<WPARAM>(index), 0);
    SendMessageW(list.lbSelect.Handle(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    const LPARAM at = MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
    SendMessageW(list.lbSelect.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(list.lbSelect.Handle(), WM_LBUTTONUP, 0, at);
    Application.ProcessMessages();
    EXPECT_FALSE(list.Visible());
    EXPECT_EQ(V.CodePage(), 1252);
    std::wstring ansi;
    TFileEncoding used;
    // The expected text decodes the same UTF-8 bytes as 1252, so each umlaut's two bytes become
    // two characters and the text differs from kUmlauts.
    DecodeText(test::CodePageBytes(kUmlauts, CP_UTF8), 1252, ansi, used);
    EXPECT_EQ(V.Memo.Text(), ansi);
    EXPECT_NE(ansi, kUmlauts);
  });
}

TEST_F(ViewerTest, ScreenshotsWithTheCodePagePopupOpenInBothStylesAtTwoDpisInEnglishAndGerman) {
  const std::wstring file = WriteFile(L"screenshot.log", test::CodePageBytes(kLog, CP_UTF8));
  int saved = 0;
  for (const bool german : {false, true}) {
    // German stays on for the rest of the loops; TearDown resets the language.
    if (german) UseGerman();
    for (const std::wstring style : {L"Windows", L"Windows10 Dark"}) {
      ASSERT_TRUE(TStyleManager::TrySetStyle(style, false));
      for (const int dpi : {96, 144}) {
        // For example "viewer-dark-144-de".
        const std::wstring name = std::wstring(L"viewer-") + (style == L"Windows" ? L"default-" : L"dark-") +
                                  std::to_wstring(dpi) + (german ? L"-de" : L"-en");
        SCOPED_TRACE(Text(name));
        TShowTextDialog viewer;
        viewer.ChangeDpi(dpi);
        Action = nullptr;
        Application.OnModalShown = [&](TForm& Form) {
          auto* v = dynamic_cast<TShowTextDialog*>(&Form);
          if (!v) return;
          // The size is given at 96 dpi and scaled, so every picture has the same layout at either
          // DPI.
          v->SetBounds(0, 0, ScaleFrom96(980, dpi), ScaleFrom96(560, dpi));
          FormDriver::Click(v->EncBtn);
          // Both windows are repainted at once, then ten rounds of messages with 10 ms pauses let
          // painting finish before the screenshot.
          for (HWND wnd : {v->Handle(), v->ListSelectDialog.Handle()})
            RedrawWindow(wnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
          for (int i = 0; i < 10; ++i) {
            Application.ProcessMessages();
            Sleep(10);
          }
          if (!test::SaveScreenshot(name).empty()) ++saved;
          v->ListSelectDialog.Hide();
          v->SetModalResult(mrCancel);
        };
        TPrinterSettings settings;
        settings.Init();
        viewer.Execute(german ? L"Protokoll anzeigen" : L"Show log file", file, L"Previous run", L"Next run",
                       L"Corvane -", L"Previous error", L"Next error", L"  *** ", L"", {0, 0}, 3, stModal, sbAll,
                       settings, 0);
      }
    }
  }
  // 8 is two languages times two styles times two DPIs, each with its screenshot saved.
  EXPECT_EQ(saved, 8);
}

}  // namespace
