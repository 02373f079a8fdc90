#pragma once
// The common dialogs as the programs use them: open and save, font, print,
// the modeless find dialog, and the input query (a form of our own). Every
// system dialog is called through ICommonDialogs, so a test puts a double in
// its place that answers the dialog as a user would, without a window.
#include <windows.h>
#include <commdlg.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Exceptions.h"

// commdlg.h names the A and W functions by macros that would rename our
// members; we call the W functions by their own names.
#undef GetOpenFileName
#undef GetSaveFileName
#undef ChooseFont
#undef PrintDlg
#undef FindText

// A system dialog failed (not a user's Cancel).
class EDialogError : public Exception {
public:
  using Exception::Exception;
};

// The comdlg32 calls, one for one, with their results.
class ICommonDialogs {
public:
  virtual ~ICommonDialogs() = default;
  virtual BOOL GetOpenFileName(OPENFILENAMEW& Params) = 0;
  virtual BOOL GetSaveFileName(OPENFILENAMEW& Params) = 0;
  virtual BOOL ChooseFont(CHOOSEFONTW& Params) = 0;
  virtual BOOL PrintDlg(PRINTDLGW& Params) = 0;
  // Creates the modeless find dialog; it reports to Params.hwndOwner.
  virtual HWND FindText(FINDREPLACEW& Params) = 0;
  // CommDlgExtendedError: 0 after a Cancel.
  virtual DWORD ExtendedError() = 0;
};

// The dialogs in use: the system's, unless a test put a double in their place.
ICommonDialogs& CommonDialogs();
// Puts dialogs in place (nullptr: the system's again) and returns those that were.
ICommonDialogs* SetCommonDialogs(ICommonDialogs* Dialogs);

enum TOpenOption : unsigned {
  ofReadOnly = 1 << 0,
  ofOverwritePrompt = 1 << 1,
  ofHideReadOnly = 1 << 2,
  ofNoChangeDir = 1 << 3,
  ofAllowMultiSelect = 1 << 4,
  ofPathMustExist = 1 << 5,
  ofFileMustExist = 1 << 6,
  ofEnableSizing = 1 << 7,
};
using TOpenOptions = unsigned;

class TOpenDialog {
public:
  virtual ~TOpenDialog() = default;
  // Shows the dialog; true when the user chose, with FileName and Files set.
  bool Execute();

  // Pairs of description and pattern separated by "|": "Text|*.txt|All|*.*".
  std::wstring Filter;
  // The chosen pair, counted from 1.
  int FilterIndex = 1;
  // Added to a name typed without extension (with or without its dot).
  std::wstring DefaultExt;
  std::wstring InitialDir;
  // In: the name the dialog offers. Out: the chosen file, the first one of several.
  std::wstring FileName;
  // Out: every chosen file with its full path, in the dialog's order.
  std::vector<std::wstring> Files;
  std::wstring Title;
  TOpenOptions Options = ofHideReadOnly | ofEnableSizing;

protected:
  virtual BOOL Run(OPENFILENAMEW& Params);
};

// Asks before an existing file is replaced unless ofOverwritePrompt is taken out.
class TSaveDialog : public TOpenDialog {
public:
  TSaveDialog() { Options |= ofOverwritePrompt; }

protected:
  BOOL Run(OPENFILENAMEW& Params) override;
};

// A font as the font dialog shows it: face name, size in points, style.
struct TDialogFont {
  std::wstring Name = L"Tahoma";
  int Size = 8;
  bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

enum TFontDialogOption : unsigned {
  // Only fonts whose characters are all of one width (for a text viewer).
  fdFixedPitchOnly = 1 << 0,
  // No bold or italic faces that the system makes up from the regular one.
  fdNoSimulations = 1 << 1,
  // No vector (plotter) fonts.
  fdNoVectorFonts = 1 << 2,
};
using TFontDialogOptions = unsigned;

class TFontDialog {
public:
  // Shows the dialog with Font; true when the user chose, with Font set.
  bool Execute();
  TDialogFont Font;
  TFontDialogOptions Options = 0;
  // The sizes in points the dialog offers and accepts; with MaxFontSize 0 any size.
  int MinFontSize = 0;
  int MaxFontSize = 0;
};

// The print dialog: the printer chosen there, with its settings, becomes
// the one of Printer().
class TPrintDialog {
public:
  bool Execute();
};

enum TFindOption : unsigned {
  frDown = 1 << 0,
  frHideMatchCase = 1 << 1,
  frHideWholeWord = 1 << 2,
  frHideUpDown = 1 << 3,
  frMatchCase = 1 << 4,
  frWholeWord = 1 << 5,
};
using TFindOptions = unsigned;

// The modeless find dialog. It reports to a hidden window of its own; the
// application's message loop gives it its keyboard handling.
class TFindDialog {
public:
  TFindDialog();
  ~TFindDialog();
  TFindDialog(const TFindDialog&) = delete;
  TFindDialog& operator=(const TFindDialog&) = delete;

  // Shows the dialog, or brings it to the front when it is open; true when
  // it is shown. Raises EDialogError when the system cannot make it.
  bool Execute();
  void CloseDialog();
  // The dialog's window while it is open.
  HWND Handle() const { return FHandle; }

  // What the dialog shows, and what the user last entered there.
  const std::wstring& FindText() const { return FFindText; }
  void SetFindText(const std::wstring& Value);
  TFindOptions Options() const { return FOptions; }
  void SetOptions(TFindOptions Value);
  // Where the dialog's top-left corner goes on the screen; {-1, -1}: the system's choice.
  POINT Position{-1, -1};

  // "Find next" was pressed: FindText and Options hold the user's entries.
  std::function<void(TFindDialog& Sender)> OnFind;
  // The dialog was closed; FindText keeps the last entry.
  std::function<void(TFindDialog& Sender)> OnClose;

private:
  friend LRESULT CALLBACK FindOwnerProc(HWND, UINT, WPARAM, LPARAM);
  void Notified(const FINDREPLACEW& Params);
  void ShowOptions();

  FINDREPLACEW FParams{};
  std::vector<wchar_t> FBuffer;
  std::wstring FFindText;
  TFindOptions FOptions = frDown;
  HWND FOwner = nullptr;
  HWND FHandle = nullptr;
};

// Asks for one line of text in a small form with OK and Cancel. On OK the
// text is in Value and the result is true; on Cancel Value stays as it was.
bool InputQuery(const std::wstring& Caption, const std::wstring& Prompt, std::wstring& Value);
