#pragma once
// CorvaneRecover's main window: a backup folder in a shell tree and list,
// the restore options beside them, the destination, and the run's progress
// below. It keeps its settings in CorvaneRecover.ini in the settings folder
// (read when it is made, written when it closes) and takes from the command
// line only what it shows first: the folder, the files to preselect, the
// page and the restore mode.
//
// The rules it follows (command line, settings file, the zip page's split)
// are plain functions of RecoverSwitches and RecoverSettings, tested
// without the window. RestoreMain.cpp makes the window and holds the
// commands both pages share; the folder page, the zip page and the window
// as the port of runs and scans each have a file of their own
// (RestoreMainFolder.cpp, RestoreMainZip.cpp, RestoreMainPort.cpp).
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/common/ProgramSettings.h"
#include "apps/common/ProgramStart.h"
#include "apps/recover/CvFileList.h"
#include "apps/recover/CvTempDir.h"
#include "apps/recover/RecoverSettings.h"
#include "apps/recover/RecoverSwitches.h"
#include "apps/recover/RestoreOptions.h"
#include "apps/recover/RestorePort.h"
#include "apps/recover/TextFilter.h"
#include "apps/recover/ZipRows.h"
#include "apps/recover/ZipTree.h"
#include "platform/BalloonHint.h"
#include "platform/ComCtrls.h"
#include "platform/DateTimeFormat.h"
#include "platform/Dialogs.h"
#include "platform/ExtCtrls.h"
#include "platform/Forms.h"
#include "platform/Replaceable.h"
#include "platform/ShellCtrls.h"
#include "platform/StdCtrls.h"
#include "platform/SvgImageList.h"
#include "ui/LmButtons.h"
#include "ui/Prgrss.h"
#include "ui/ShowMemo.h"

class TFilterDialog;
class TMemIniFile;
class TRestoreRun;
class TShowFilePreview;
class TStatusWindow;
class TTimeCompareDialog;
class TZipListing;

// --- The window -------------------------------------------------------------------

// The window is the port of its runs: it asks for passwords, shows the
// boxes and the progress, and sets its buttons by the run's state.
class TMainForm : public TForm, public IRestorePort {
public:
  // AStart: what the program's start settled (SettleRecoverStart): the
  // command line over the stored mode and source.
  explicit TMainForm(const TProgramStart<TRecoverStart>& AStart);
  ~TMainForm() override;

  // The settings file and the restore log.
  const std::wstring& IniName() const { return Start.IniName; }
  const std::wstring& LogName() const { return FLogName; }

  // Declared before the controls that show their pictures.
  TSVGIconImageList imlGlyphs{this, 24};

  // Bottom bar: progress and the commands of a run.
  TPanel paBottom;
  TLmSpeedButton bbDirMode;
  TLmSpeedButton bbZipMode;
  TLmButton bbInfo;
  TLmButton bbHelp;
  TLmButton btOptions;
  TLabel laFile;
  TNewProgressBar ProgressBar;
  TLabel laCount;
  TLmButton btRestore;
  TLmButton btPause;
  TLmButton btLog;
  TLmButton bbQuit;

  TPageControl pcMain;
  TTabSheet tsBackupDir;
  TTabSheet tsZipArchive;

  // Folder page: source folder on top, options below, tree and list between.
  TPanel paFolder;
  TLabel laFolder;
  TComboBox edFolder;
  TPanel paOptions;
  TGroupBox gbMode;
  TRadioButton rbFiles;
  TRadioButton rbDirs;
  TRadioButton rbSched;
  TPageControl pcSource;
  TTabSheet tsFiles;
  TTabSheet tsDirs;
  TTabSheet tsSched;
  TLabel laFilesHint;
  TCheckBox cbSubdirs;
  TCheckBox cbEmptyDirs;
  TLabel laDFilter;
  TEdit edDFileFilter;
  TLmButton bbDFilter;
  TLabel lbDRegular;
  TLmButton bbPreviewDir;
  TGroupBox gbBakFiles;
  TRadioButton rbBakIgnore;
  TRadioButton rbBakExclude;
  TRadioButton rbBakUse;
  TEdit edtBakSuffix;
  TLmButton bbResetSuffix;
  TDateTimePicker dtpBakDate;
  TLmButton bbBakToday;
  TLabel laDirFilter;
  TEdit edDirFilter;
  TLabel laDriveId;
  TEdit edDriveId;
  TLabel laRestDate;
  TDateTimePicker dtpRest;
  TLmButton bbToday;
  TLabel laSFilter;
  TEdit edSFileFilter;
  TLmButton bbSFilter;
  TLmButton bbPreviewSched;
  TLabel lbSRegular;
  TGroupBox paUnpack;
  TCheckBox GzUnPackCB;
  TCheckBox ZipUnpackCB;
  TCheckBox cbDecrypt;
  TCheckBox cbCreationTime;
  TGroupBox gbOverwrite;
  TRadioButton rbOverwriteAll;
  TRadioButton rbOverwriteNone;
  TRadioButton rbOverwriteOlder;
  TLmButton btnTimeSettings;
  TCheckBox cbProtected;
  TCheckBox cbResArchive;
  TLabel laUncompress;
  TComboBox cbTarget;
  TLmButton btDest;
  TShellTreeView fShellTreeView;
  TSplitter Splitter;
  TPanel paList;
  TPanel paListButtons;
  TLmButton btAllFiles;
  TLmButton btNoFiles;
  TLmButton btOpen;
  TShellListView fShellListView;

  // Zip page: the archive on top, its folders and the files of the chosen
  // folder below, the selection's commands under them.
  TSVGIconImageList imlTree{this, 16};
  TSVGIconImageList imlFileView{this, 16};
  TSVGIconImageList imlHeader{this, 16};
  TPanel paZipTop;
  TRadioButton rbZipFile;
  TRadioButton rbZipDir;
  TComboBox edZipArchive;
  TLmButton bbArchive;
  TPanel paZipButtons;
  TLmButton bbExpand;
  TLmButton bbCollaps;
  TLmButton btSelNone;
  TLmButton btSelAll;
  TLmButton btReload;
  TLmButton btZipOpen;
  TLabel lbCount;
  TPanel pnZipCenter;
  TTreeView tvFiles;
  // Right-aligned: the list takes the right edge, the splitter lies left of it.
  TListView lvFiles;
  TSplitter VSplitter;
  TBalloonHint bhFiles;
  TOpenDialog OpenDialog;

  // Window routines other parts of the program call.
  void UpdateCaption();
  void SetBakMode(int Mode);
  void ShowFilterInfo();
  void SetSourceFolder(const std::wstring& Dir, bool ShowZip, bool Reset);
  void ArrangeControls();
  void SelectFiles(bool All);

  // Handlers.
  void fShellTreeViewClick();
  void rbFilesClick();
  void rbDirsClick();
  void rbSchedClick();
  void ZipUnpackCBClick();
  void btAllFilesClick();
  void btNoFilesClick();
  void btDestClick();
  void btnTimeSettingsClick();
  void bbFilterClick();
  void btQuitClick();
  void btRestoreClick();
  void btPauseClick();
  void btLogClick();
  void bbHelpClick();
  void btInfoClick();
  void btOptionsClick();
  void btOpenClick();
  void bbDirModeClick();
  void bbZipModeClick();
  void FormResize();

  // The zip page.
  bool OpenZipArchive(const std::wstring& FileName);
  bool SelectZipArchive(bool DirMode);
  void BuildDirectoryTree();
  void ShowFolderFiles();
  void ShowSelectCount();
  void SelectAllEntries(bool Value);
  void ToggleTreeNode(TTreeNode* Node);
  void ToggleListItem(int Row);
  void rbZipFileClick();
  void rbZipDirClick();
  void bbArchiveClick();
  void btReloadClick();
  void edZipArchiveCloseUp();
  void bbExpandClick();
  void bbCollapsClick();
  void tvFilesKeyDown(WORD& Key, TShiftState Shift);
  void tvFilesMouseDown(TMouseButton Button, int X, int Y);
  void lvFilesData(int Index, TListRow& Row);
  void lvFilesColumnClick(int Column);
  void lvFilesMouseDown(int X, int Y);
  void lvFilesKeyDown(WORD& Key, TShiftState Shift);
  void lvFilesDrawItem(int Index, const RECT& Rect, TOwnerDrawState State);
  void lvFilesMouseMove(int X, int Y, int Index);
  void lvFilesMouseLeave();
  void btZipOpenClick();
  // The listing of the zip page and its model (tree nodes, rows).
  TFileTransferList ZipFileList;
  TZipTree& ZipTree() { return FZipTree; }
  TZipRows& ZipRows() { return FZipRows; }

  // The port of a run.
  TPasswordAnswer AskPassword(const std::wstring& Prompt, bool Skip, std::string& Password) override;
  bool ConfirmYesNo(const std::wstring& Text, bool DefaultYes) override;
  void ShowError(const std::wstring& Text) override;
  void ShowCurrentFile(const std::wstring& FileName) override;
  void ShowCount(const std::wstring& Text) override;
  void ShowProgress(int Percent) override;
  bool ShowSummary(const std::wstring& Text, bool ShowLog) override;
  void ShowErrorSummary(const std::wstring& Text, const std::vector<std::wstring>& Details) override;
  void ShowRestoreLog() override;
  void RunStateChanged(TRunState State) override;
  // Scans before a run or for a preview.
  void ShowScanStatus(const std::wstring& Title) override;
  void ScanStatus(const std::wstring& Status) override;
  void ScanInfo(const std::wstring& Info) override;
  bool ScanCancelled() override;
  void CloseScanStatus() override;
  void ShowPreview(const std::wstring& Title, const std::wstring& Base, const std::wstring& Hint,
                   TPreviewOptions Options, const TPreviewList& List) override;
  // While a scan shows the status window, the commands that would change
  // the source or the lists are ignored.
  bool Scanning() const { return FScanning; }

  TRestoreRun& Run() { return *FRun; }
  // The boxes of the window as a run takes them.
  TRestoreOptions CollectOptions() const;

  // State the window and the runs share.
  // The command line, the places and the settings file (Start.IniName).
  TProgramStart<TRecoverStart> Start;
  std::wstring Target, CvTempDir, CvPath;
  int DefHeight = 0, DefWidth = 0;
  int BakMode = 0;
  int DeltaTime = 2;
  bool DstIgnore = false;
  bool ZipDirMode = false;
  TTextFilter FileFilter{true, true};

private:
  // The pictures of imlGlyphs, in the order they are loaded.
  enum TGlyph {
    giRestore,
    giStop,
    giPause,
    giContinue,
    giLog,
    giQuit,
    giFolder,
    giZip,
    giFilter,
    giTime,
    giToday,
    giAll,
    giNone,
    giOpen,
    giReset,
    giPreview,
    giInfo,
    giHelp,
    giOptions,
    giArchive,
    giExpand,
    giCollapse,
    giReload
  };

  // Puts Text at the top of the box's history and shows it; the box keeps
  // its drop-down style.
  static void AddToCombo(TComboBox& Combo, const std::wstring& Text);
  void FormCreate();
  void FormShow();
  void FormClose();
  void FormCloseQuery(bool& CanClose);
  void FormKeyDown(WORD& Key, TShiftState Shift);
  // Opens a restored copy in CvTempDir with its program; a type that runs
  // code asks first.
  void OpenRestoredFile(const std::wstring& Path);
  void ApplySettings(const TRecoverSettings& S);
  TRecoverSettings CollectSettings() const;
  bool OnZipPage() const;
  // Shows the zip page or the folder page, with the options that apply.
  void ShowPage(bool Zip);
  void ShowUnpackFor(const std::wstring& Dir);
  void ShowListButtons(bool Visible);
  // The Restore button on the pages "whole directory" and "files from
  // schedule" (the schedule also from its preview button).
  void StartDirectoryRestore();
  // Whole directory: the boxes as a run or the preview takes them, the
  // preview button and the source box.
  TRestoreOptions CollectDirOptions() const;
  void bbPreviewDirClick();
  void edFolderChange();
  void edFolderCloseUp();
  void edFolderExit();
  void SourceChosen(const std::wstring& Text);
  void StartScheduleRestore(bool Preview);
  void bbPreviewSchedClick();
  // During a scan: a mode button clicked gets its old state back; true then.
  bool ModeKeptWhileScanning();
  // A restore run or a scan is under way: the zip page's listing and
  // selection stay as they are.
  bool ZipPageLocked() const;
  void StartZipRestore();
  // The marks of the tree's nodes from the model.
  void ShowNodeMarks();
  // The model's node behind a node of the tree, -1 for none.
  int ModelNode(const TTreeNode* Node) const;
  // The views take their image lists again, at their new size.
  void SetViewImages();
  void ShowHeaderMarks();
  // Opens the archive of edZipArchive, or the archive selection when there
  // is none or it cannot be listed.
  void ZipPageShown();
  // Where the boxes of a run and of a listing show.
  POINT RunBoxPos();
  // The help page of the page shown.
  const wchar_t* HelpTopic() const;
  // F11 on the zip page's tree or list: what the selected node or row holds.
  void ShowZipEntryInfo();

  TZipTree FZipTree{ZipFileList};
  TZipRows FZipRows{ZipFileList};
  std::unique_ptr<TZipListing> FZipListing;
  // The tree's node of each model node.
  std::vector<TTreeNode*> FTreeNodes;
  // Opens the archive of the command line once the window shows.
  TTimer FZipStart{1, false};
  std::unique_ptr<TRestoreRun> FRun;
  std::unique_ptr<TFilterDialog> FFilterDialog;
  std::unique_ptr<TTimeCompareDialog> FTimeCompareDialog;
  std::unique_ptr<TStatusWindow> FStatusWindow;
  // Made at start and used for every preview.
  std::unique_ptr<TShowFilePreview> FPreview;
  bool FScanning = false;
  // What the folder page showed of its option groups when the zip page hid them.
  bool FUnpackShown = true, FBakShown = false;
  // The window was asked to close during a scan: it closes once the scan ends.
  bool FCloseAfterScan = false;
  TCvTempDir FTempDir;
  // The engine's copy buffer, also the buffer of the archives the zip page opens.
  int32_t FZipBufferSize = 4194304;
  bool FCloseAfterRun = false;
  std::wstring FLogName;
  std::wstring FEngineIni;
  std::wstring FZipSplit;
  std::vector<std::wstring> FSourceHistory, FZipHistory, FTargetHistory;
};
