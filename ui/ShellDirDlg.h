#pragma once
// The suite's folder picker: a shell folder tree with four root buttons
// (Desktop, Documents, Computer, Network), an optional file list beside it,
// the chosen path with a history of earlier choices, the free space of its
// volume, and commands to go up, go home, create and delete a folder. It
// keeps its place, panel widths, file-list switch and history in a section
// of an INI file when it is given one.
//
// The rules it follows (history, where it opens, what "Definitely" deletes,
// which new names it takes, the settings) are plain functions below, so
// they are tested without the window.
#include <windows.h>

#include <string>
#include <vector>

#include "platform/ComCtrls.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Menus.h"
#include "platform/ShellCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"

// --- The rules ------------------------------------------------------------------

// The history holds at most this many paths, most recent first.
constexpr int kDirHistoryMax = 15;

// A confirmed path goes to the top (in its new letter case); a new one
// pushes the oldest out when the list is full. An empty path changes nothing.
void AddDirToHistory(std::vector<std::wstring>& History, const std::wstring& Path);
// Removes the path (letter case ignored) when it is there.
void RemoveDirFromHistory(std::vector<std::wstring>& History, const std::wstring& Path);

// What Wine cannot show: reparse points (junctions, symbolic links to
// folders) while a tree is deleted, and whether a network folder exists.
class IFolderSystem {
public:
  virtual ~IFolderSystem() = default;
  // Whether the entry found with these attributes is a reparse point.
  virtual bool IsReparsePoint(const std::wstring& Path, DWORD Attributes) = 0;
  // Removes the link itself, never what it points to.
  virtual bool RemoveLink(const std::wstring& Path, bool Directory) = 0;
  // Whether a folder given by a "\\server\share..." path exists.
  virtual bool NetworkFolderExists(const std::wstring& Path) = 0;
};
// Puts a double in the system's place (nullptr: the system's again);
// returns the one that was.
IFolderSystem* SetFolderSystem(IFolderSystem* System);

// Where the dialog opens for a start folder (or the default folder when it
// is empty): the tree's root, the path to select (none: empty) and the root
// button that is down.
enum TRootButton { rbDesktop, rbDocuments, rbComputer, rbNetwork };
struct TStartFolder {
  TRootFolder Root = rfDesktop;
  std::wstring Path;
  TRootButton Button = rbDesktop;
};
// Documents stands in for a folder that does not exist, and the current
// directory when there is no Documents folder either.
TStartFolder StartFolder(const std::wstring& Dir, const std::wstring& DefaultDir);

// Counts of a deletion.
struct TDeleteCounts {
  unsigned Folders = 0, Files = 0, Errors = 0;
};
// Deletes Base (with Sub below it: Base\Sub) with its files and folders,
// read-only, hidden and system ones too; Base itself only with DelRoot. A
// reparse point is removed as a link and never entered, so what it points
// to stays. A folder that keeps a file is left without a count.
void DeleteFolderTree(const std::wstring& Base, const std::wstring& Sub, bool DelRoot, TDeleteCounts& Counts);
// "C:\", "C:", "\\server\share": folders no command deletes.
bool IsDriveOrShareRoot(const std::wstring& Path);
// One name for a new folder: no separator, no drive, not "." or "..", no
// character a file name cannot hold.
bool IsValidNewFolderName(const std::wstring& Name);

// The free and total space of the volume that holds the path ("12.3 GiB free
// of 100 GiB"); empty when the system cannot tell.
std::wstring VolumeHint(const std::wstring& Path);

// The settings the dialog keeps in its INI section.
struct TDirDialogSettings {
  std::vector<std::wstring> History;
  int Top = 0, Left = 0;
  int DirWidth = 0, FileWidth = 0;  // 96-dpi units
  bool FileView = false;
};
// Reads the section over the given values (they stay for missing keys; Top
// defaults to 0); false, with nothing read, when the file does not exist or
// Section is empty.
bool LoadDirDialogSettings(const std::wstring& IniName, const std::wstring& Section, TDirDialogSettings& Settings);
// Writes the section anew; the file's other sections and its encoding stay.
// Raises on a write failure.
void SaveDirDialogSettings(const std::wstring& IniName, const std::wstring& Section,
                           const TDirDialogSettings& Settings);

// --- The dialog -------------------------------------------------------------------

class TShellDirDialog : public TForm {
public:
  TShellDirDialog();

  // Shows the dialog at Dir (HomeDir when Dir is empty). Hidden shows hidden
  // and system objects; FileView offers the file list; ZipAsFiles shows zip
  // archives as files in the list, otherwise as folders in the tree.
  // HomeDir is the home button's folder (none: no button). True on OK, with
  // Dir the chosen folder and a trailing backslash; Dir is unchanged otherwise.
  bool Execute(const std::wstring& ATitle, bool Hidden, bool FileView, bool ZipAsFiles, const std::wstring& HomeDir,
               std::wstring& Dir);
  // Remembers the file and section (also when the file does not exist yet)
  // and reads the settings from them.
  void LoadFromIni(const std::wstring& IniName, const std::wstring& Section);
  void ResetPosition();
  const std::vector<std::wstring>& History() const { return DirList; }

  // Declared before the controls that show their pictures.
  TSVGIconImageList SVGImgLst24{this, 24};
  TSVGIconImageList SVGImgLst48{this, 48};

  // The right-hand panel first: the left one, which takes the rest, is
  // then made at its own width and its controls keep their anchors.
  TPanel PanelRight;
  TSplitter Splitter;
  TShellListView ShellListView;
  TPanel PanelLeft;
  TPanel panRoot;
  TLmSpeedButton spbDesktop;
  TLmSpeedButton spbMyFiles;
  TLmSpeedButton spbComputer;
  TLmSpeedButton spbNetwork;
  TPanel Panel1;
  TShellTreeView ShellTreeView;
  TLabel Label1;
  TCheckBox cbxFiles;
  TLmSpeedButton spbHome;
  TLmSpeedButton spbNew;
  TLmSpeedButton spbUp;
  TComboBox cbxSelectedDir;
  TStaticText laVolHint;
  TLmButton btbOK;
  TLmButton btbCancel;
  TPopupMenu PopupMenu{this};

private:
  void FormCreate();
  void FormShow();
  void FormClose();
  void FormResize();
  void FormKeyDown(WORD& Key, TShiftState Shift);
  void pmiDrawItem(TMenuItem* Sender, TCanvas& Canvas, const RECT& Rect, bool Selected);
  void pmiMeasureItem(TMenuItem* Sender, TCanvas& Canvas, int& Width, int& Height);
  void spbUpClick();
  void spbHomeClick();
  void spbNewClick();
  void itmDeleteClick();
  void itmUpdateClick();
  void btbOKClick();
  void ShellTreeViewChange();
  void SetRoot(TRootFolder Root, TLmSpeedButton* Button);
  void cbxFilesClick();
  void cbxSelectedDirChange();
  void cbxSelectedDirCloseUp();
  void SaveToIni();
  void ShowFileList(bool On);
  void GoToFolder(const std::wstring& Path);
  void ShowHistory();
  bool Editing() const;

  std::wstring FDefaultDir;
  std::wstring FIniName;
  std::wstring FIniSection;
  std::vector<std::wstring> DirList;
  int PixelsPerInchOnCreate = 96;
  bool FTyping = false;
};

// Names the INI file and section of the shared dialog; counts before its
// first use only.
void InitFolderDialog(const std::wstring& IniName, const std::wstring& Section);
// The shared dialog (made on first use and kept): its Execute.
bool SelectFolderEx(const std::wstring& ATitle, bool Hidden, bool FileView, bool ZipAsFiles,
                    const std::wstring& HomeDir, std::wstring& Dir);
// The same with zip archives as files.
bool SelectFolder(const std::wstring& ATitle, bool Hidden, bool FileView, const std::wstring& HomeDir,
                  std::wstring& Dir);
