#pragma once
// CorvaneRecover's main window: a backup folder in a shell tree and list,
// the restore options beside them, the destination, and the run's progress
// below. It keeps its settings in CorvaneRecover.ini in the settings folder
// (read when it is made, written when it closes) and takes from the command
// line only what it shows first: the folder, the files to preselect, the
// page and the restore mode.
//
// The rules it follows (command line, settings file, the zip page's split,
// where the settings live) are plain functions below, so they are tested
// without the window.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apps/recover/CvFileList.h"
#include "apps/recover/CvTempDir.h"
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

// --- The rules ------------------------------------------------------------------

// Restore modes of the folder page (the key Mode).
enum TRestoreMode { rmFiles = 0, rmDirs = 1, rmSched = 2 };

// What the command line asks for, over the stored mode and source.
struct TRecoverStart {
  int RMode = rmDirs;
  bool ZipMode = false;
  bool UseDarkMode = false;
  std::wstring Source;                 // the folder page's folder
  std::wstring ZipArchive;             // for edZipArchive; empty: keep the stored one
  bool ZipFileMode = false;            // rbZipFile is to be selected
  std::vector<std::wstring> FileList;  // names to preselect in the list
};

// Reads the program's arguments (without its own name) over Start, which
// holds the stored mode and source. Switches dir, sched, zip, path:FOLDER
// and dark, matched by prefix in that order; every other argument names a
// file: the first one whole, later ones by their name only.
void ReadRecoverCommandLine(const std::vector<std::wstring>& Args, TRecoverStart& Start);

// The width of the zip page's file list from the stored Split on a panel
// PanelWidth wide: "NNN‰" is per mille of the panel, a bare integer is
// pixels, empty gives 800; a result outside half to four fifths of the
// panel (or a text that is no number) gives 80 % of it.
int SplitWidth(const std::wstring& Split, int PanelWidth);
// The Split to store: per mille of the panel followed by "‰".
std::wstring SplitText(int ListWidth, int PanelWidth);

// The Config section of CorvaneRecover.ini.
struct TRecoverSettings {
  int Top = 0, Left = 0, Height = 0, Width = 0;  // client size; 0: as designed
  std::wstring Split;
  std::wstring Source;
  std::wstring Target;
  int Mode = rmDirs;
  bool ReadProtected = true;
  bool ArchiveBit = false;
  int Unpack = 0;  // the bits below
  bool SubDirs = true;
  bool EmptyDirs = false;
  int Timespan = 2;
  bool IgnoreDst = false;
  int BakCopies = 0;
  std::wstring BakSuffix = L"bak-#";
  int BakDate = 0;  // day numbers; 0: today
  int RestoreDate = 0;
  std::wstring SubDirMask = L"*.*";
  std::wstring DriveID;
  int FilterMode = 0;  // mode in bits 0-2, 8 for a regular expression
  std::wstring Filter;
  bool ZipDir = false;
  std::wstring LastZipArchive;
};
enum TUnpackBits { ubGz = 1, ubZip = 2, ubCreationTime = 4, ubDecrypt = 8 };

// The time tolerance the overwrite rule accepts, in seconds.
constexpr int kMinTimespan = 1, kMaxTimespan = 7200;

// Reads the Config keys; a missing key gives the default above (Top and
// Left: DesignTop and DesignLeft, Target: UserPath, the dates: Today). A
// Timespan outside 1..7200 is brought into that range, a BakCopies outside
// 0..2 counts as 0.
TRecoverSettings ReadRecoverSettings(const TMemIniFile& Ini, int DesignTop, int DesignLeft,
                                     const std::wstring& UserPath, int Today);
void WriteRecoverSettings(TMemIniFile& Ini, const TRecoverSettings& Settings);

// A stored client size below the designed one opens at the designed one.
inline int AtLeastDesigned(int Stored, int Designed) { return Stored < Designed ? Designed : Stored; }

// What Wine cannot show: a program folder on a USB drive, and a second
// monitor.
class IRecoverSystem {
public:
  virtual ~IRecoverSystem() = default;
  virtual bool IsUsbDrive(const std::wstring& Path) = 0;
  virtual int MonitorCount() = 0;
};
extern TReplaceable<IRecoverSystem> RecoverSystem;

// The folder of the program's settings file, with a trailing backslash: the
// program folder when AppPath is empty or the program runs from a USB drive,
// else the IniPath setting (default AppPath); AppPath when that folder
// cannot be created.
std::wstring RecoverSettingsFolder(const std::wstring& AppPath, const std::wstring& ProgramFolder);

// Today as a day number (days since 30 December 1899).
int TodayNumber();

// --- The window -------------------------------------------------------------------

// The window is the port of its runs: it asks for passwords, shows the
// boxes and the progress, and sets its buttons by the run's state.
class TMainForm : public TForm, public IRestorePort {
public:
  // Args: the program's arguments (ParamStr(1) on).
  explicit TMainForm(const std::vector<std::wstring>& Args);
  ~TMainForm() override;

  // The settings file and the restore log.
  const std::wstring& IniName() const { return FIniName; }
  const std::wstring& LogName() const { return FLogName; }

  // Declared before the controls that show their pictures.
  TSVGIconImageList imlGlyphs{24};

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
  TSVGIconImageList imlTree{16};
  TSVGIconImageList imlFileView{16};
  TSVGIconImageList imlHeader{16};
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
  std::wstring Source, Target, CvTempDir, UserPath, AppPath, CvPath;
  std::wstring ProgVersName, ProgVersDate;
  std::vector<std::wstring> FileList;
  int DefHeight = 0, DefWidth = 0;
  int RMode = rmDirs;
  int BakMode = 0;
  int DeltaTime = 2;
  bool DstIgnore = false;
  bool UseDarkMode = false;
  bool ZipMode = false;
  bool ZipDirMode = false;
  TTextFilter FileFilter{true, true};

private:
  void FormCreate(const std::vector<std::wstring>& Args);
  void FormShow();
  void FormClose();
  void FormCloseQuery(bool& CanClose);
  void FormKeyDown(WORD& Key, TShiftState Shift);
  void FormAfterMonitorDpiChanged(int OldDPI, int NewDPI);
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
  void ScaleIconLists(int NewDPI);
  void ShowHeaderMarks();
  // Opens the archive of edZipArchive, or the archive selection when there
  // is none or it cannot be listed.
  void ZipPageShown();
  // Where the boxes of a run and of a listing show.
  POINT RunBoxPos();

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
  TPrinterSettings FPrinterSettings;
  // The engine's copy buffer, also the buffer of the archives the zip page opens.
  int32_t FZipBufferSize = 4194304;
  bool FCloseAfterRun = false;
  std::wstring FIniName;
  std::wstring FLogName;
  std::wstring FEngineIni;
  std::wstring FZipSplit;
  std::vector<std::wstring> FSourceHistory, FZipHistory, FTargetHistory;
};

extern TMainForm* MainForm;
