#pragma once
// The suite's viewer of text files and run logs: a read-only memo in a
// fixed-pitch font, the file read in a detected or chosen code page, jumps
// between the sections and errors of a log by marker texts the caller
// gives, search, deleting the file or a part of it, printing, the zip
// export, and its position, size, font, export folder and last search text
// kept in the [View] section of the settings file. It is shown modally, or
// as one non-modal window that a later call reloads.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/BuConsts.h"
#include "platform/ComCtrls.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/ListSelectDlg.h"
#include "ui/LmButtons.h"
#include "ui/TextFileCodec.h"
#include "ui/WinUtils.h"

enum TShowDlgType { stShow, stModal };

enum TShowDlgBtn : unsigned {
  sbOpen = 1 << 0,
  sbErase = 1 << 1,
  sbPrint = 1 << 2,
  sbSearch = 1 << 3,
  sbSection = 1 << 4,
  sbError = 1 << 5,
  sbFont = 1 << 6,
  sbCodepage = 1 << 7,
  sbExport = 1 << 8,
};
using TShowDlgButtons = unsigned;
constexpr TShowDlgButtons sbAll = 0x1FF;

class TShowTextDialog : public TForm {
public:
  TShowTextDialog();
  ~TShowTextDialog() override;

  // Shows TextDatei. PrevCap1/NextCap1 are the hints of the section
  // buttons and SrchText1 the section marker; PrevCap2/NextCap2/SrchText2
  // the same for errors; Filter is the open dialog's; Line the line shown
  // first (1-based; 0, negative or past the end: the end); CodePage the one
  // used while none was chosen (0: detected).
  void Execute(const std::wstring& Title, const std::wstring& TextDatei, const std::wstring& PrevCap1,
               const std::wstring& NextCap1, const std::wstring& SrchText1, const std::wstring& PrevCap2,
               const std::wstring& NextCap2, const std::wstring& SrchText2, const std::wstring& Filter, POINT APos,
               int Line, TShowDlgType DlgType, TShowDlgButtons Buttons, int CodePage);
  void Execute(const std::wstring& Title, const std::wstring& TextDatei, const std::wstring& PrevCap1,
               const std::wstring& NextCap1, const std::wstring& SrchText1, const std::wstring& PrevCap2,
               const std::wstring& NextCap2, const std::wstring& SrchText2, const std::wstring& Filter, POINT APos,
               int Line, TShowDlgType DlgType, TShowDlgButtons Buttons, const TPrinterSettings& PrtSettings,
               int CodePage);
  // Reads the [View] section of the file, when it exists; the settings are
  // written back there when the viewer goes.
  void LoadViewSettings(const std::wstring& AIniName);
  // Shows the current file again while the viewer is visible.
  void ReloadText();
  // Loads the file (empty: the current one again) and puts the caret on the
  // line asked for; a file that cannot be read shows an error line instead.
  void ShowFile(const std::wstring& FileName);
  // Searches the memo's text from the selection; a match is selected and
  // scrolled into view. Reverse turns the find options' direction round.
  bool SearchMemo(bool ScrollMore, const std::wstring& Text, TFindOptions Options, bool Reverse);

  const std::wstring& TextName() const { return FTextName; }
  int CodePage() const { return FCodePage; }
  const TFileEncoding& Encoding() const { return FEncoding; }
  // The lines of the text (a last empty line after a final line break not counted).
  int LineCountOfText() const { return FLineCount; }
  const std::wstring& IniName() const { return FIniName; }
  bool PosFromIni() const { return FPosFromIni; }
  const std::wstring& ExportPath() const { return FExportPath; }
  const std::wstring& SearchText() const { return FSrchText; }
  const TPrinterSettings& PrinterSettings() const { return FPrinterSettings; }

  // Declared before the buttons that show its pictures.
  TSVGIconImageList imlGlyphs{this, 32};

  TPanel TopPanel;
  TLmButton OpenBtn;
  TLmButton ExportBtn;
  TLmButton UpdateBtn;
  TLmButton FontBtn;
  TLmButton EncBtn;
  TLmButton PrintBtn;
  TLmButton DeleteBtn;
  TLmButton SearchBtn;
  TLmButton PrevSectBtn;
  TLmButton NextSectBtn;
  TLmButton PrevErrBtn;
  TLmButton NextErrBtn;
  TLmButton EndeBtn;
  TStatusBar StatusBar;
  TMemo Memo;

  TPrintDialog PrintDialog;
  TFindDialog FindDialog;
  TOpenDialog OpenDialog;
  TFontDialog FontDialog;
  TSaveDialog SaveDialog;
  TListSelectDialog ListSelectDialog;

private:
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void FormActivate();
  void FormKeyDown(WORD& Key, TShiftState Shift);
  void OpenBtnClick();
  void UpdateBtnClick();
  void ExportBtnClick();
  void FontBtnClick();
  void EncBtnClick();
  void PrintBtnClick();
  void DeleteBtnClick();
  void SearchBtnClick();
  void SectionClick(bool Next);
  void ErrorClick(bool Next);
  void EndeBtnClick();
  void MemoKeyUp(WORD& Key);
  void FindDialogFind();
  void FindDialogClose();
  void CodePageSelect(int AIndex);

  // Loads the file into the memo; false with the system's reason.
  bool Load(const std::wstring& FileName, std::wstring& Reason);
  void UpdateStatus();
  void SearchAgain(bool Reverse);
  void Jump(const std::wstring& Marker, bool Next, const std::wstring& NotFound, bool ScrollToEnd);
  // The caret on the line after the last (the end of the text).
  void CaretAfterLastLine();
  void DeleteSelection();
  void LayoutButtons(TShowDlgButtons Buttons, const std::wstring& PrevCap1, const std::wstring& NextCap1,
                     const std::wstring& PrevCap2, const std::wstring& NextCap2);
  POINT ConfirmPos() const;

  std::wstring FTextName, FTitle, FFilter, FSectText, FErrText, FSrchText, FIniName, FExportPath;
  int FLPos = 0;
  TShowDlgType FDlgType = stModal;
  int FCodePage = 0;
  TFileEncoding FEncoding;
  int FLineCount = 0;
  std::vector<TCodePageEntry> FCodePageList;
  bool FPosFromIni = false;
  int FLWidth = 0;
  TPrinterSettings FPrinterSettings;
};

// The shared viewer while one exists (a non-modal one stays for the next call).
extern TShowTextDialog* ShowTextDialog;

// Remembers IniName for the viewer's [View] settings and reads the printer
// settings from its Section (the defaults when either is empty or the file
// is missing).
TPrinterSettings LoadPrinterSettings(const std::wstring& IniName, const std::wstring& Section);

// Shows a file in the shared viewer, made on first use; unless APos is
// (0, -1) the viewer then reads its [View] settings from the file named to
// LoadPrinterSettings. A modal viewer goes when it closes.
void ShowLogFile(const std::wstring& Title, const std::wstring& TextDatei, const std::wstring& PrevCap1,
                 const std::wstring& NextCap1, const std::wstring& SrchText1, const std::wstring& PrevCap2,
                 const std::wstring& NextCap2, const std::wstring& SrchText2, const std::wstring& Filter, POINT APos,
                 int Line, TShowDlgType DlgType, TShowDlgButtons Buttons, const TPrinterSettings& PrtSettings,
                 int CodePage);
// A text file in the same viewer, at its last line when AtEnd.
void ShowTextFile(const std::wstring& Title, const std::wstring& TextDatei, POINT APos, TShowDlgType DlgType,
                  TShowDlgButtons Buttons, const TPrinterSettings& PrtSettings, bool AtEnd, int CodePage);
// Frees the shared viewer (its [View] settings are written); a program
// calls it before it ends.
void FreeShowTextDialog();
