#pragma once
// CorvaneMail's view of a profile folder: its folders and files in a shell
// list, the folder shown above it. A double click opens a sub-folder, "One
// directory up" goes back, never above the folder the view was opened with.
#include <string>

#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/ShellCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

class TShowFilesDialog : public TForm {
public:
  TShowFilesDialog();

  // Shows Dir modally under the title (the dialog's own title when empty);
  // a folder that does not exist is an error box instead.
  void Show(const std::wstring& ATitle, const std::wstring& Dir);

  // The folder the dialog was opened with, with a trailing backslash.
  std::wstring RootName;

  // Declared before the controls, which show their pictures.
  TSVGIconImageList imlGlyphs{this, 24};

  TPanel pnTop;
  TShellListView lvFiles;
  TLmButton btnDirUp;
  TLmButton OKBtn;

private:
  void FormCreate();
  void FormResize();
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
  void btnDirUpClick();
  void lvFilesFolderChanged();
  // The width of an "X" of the form's font, the unit of the column widths.
  int XWidth() const;
  void SetColumnWidths(const int (&Units)[4]);
};

// The dialog being shown by ShowFiles, or null.
extern TShowFilesDialog* ShowFilesDialog;

// Makes a dialog, shows Dir in it (TShowFilesDialog::Show) and frees it.
void ShowFiles(const std::wstring& ATitle, const std::wstring& Dir);
