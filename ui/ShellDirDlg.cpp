/*
 * Holds the folder rules and the folder-picking dialog built on them. Existence tests, history
 * upkeep, start-folder choice, root and name checks, a recursive delete and the ini settings are
 * free functions; UNC existence tests and link handling in the delete go through GFolderSystem,
 * which SetFolderSystem can replace. TShellDirDialog::Execute starts at the folder StartFolder
 * picks and runs modally. A tree change writes the path into cbxSelectedDir, while typing an
 * existing path moves the tree; FTyping keeps the two from feeding each other. OK adds the text to
 * DirList, and closing writes DirList and the layout back through SaveToIni.
 */
#include "ui/ShellDirDlg.h"

#include <algorithm>

#include <memory>

#include "archive/NumberUtils.h"
#include "archive/SelectDlg.h"
#include "files/XlFileUtils.h"
#include "foundation/ControlUtils.h"
#include "foundation/CvUtils.h"
#include "foundation/ExtSysUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinShell.h"
#include "platform/Dialogs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Gettext.h"
#include "platform/MemIniFile.h"
#include "platform/Replaceable.h"
#include "platform/Translate.h"
#include "ui/Icons.h"
#include "ui/ImageLoader.h"
#include "ui/ShowMessageDlg.h"
#include "ui/StyleUtils.h"
#include "ui/WinUtils.h"

// --- The rules ------------------------------------------------------------------

namespace {

// The default folder system, which calls the Windows API directly.
class TSystemFolders : public IFolderSystem {
public:
  // Only the attribute bit decides; the path is unused here.
  bool IsReparsePoint(const std::wstring& /*Path*/, DWORD Attributes) override {
    return (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }
  bool RemoveLink(const std::wstring& Path, bool Directory) override {
    // The attributes are the link's own; a read-only one would refuse.
    SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    // True only when the Windows call reports success; a directory link is removed with
    // RemoveDirectoryW, any other entry with DeleteFileW.
    return Directory ? RemoveDirectoryW(Path.c_str()) != 0 : DeleteFileW(Path.c_str()) != 0;
  }
  // FolderExists comes here only for paths that begin with two backslashes, so a replaced system
  // decides for network paths alone.
  bool NetworkFolderExists(const std::wstring& Path) override {
    const DWORD attr = GetFileAttributesW(Path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
  }
};

TSystemFolders SystemFolders;
// GFolderSystem is what every later lookup uses; it starts out as SystemFolders and is swapped by
// SetFolderSystem.
TReplaceable<IFolderSystem> GFolderSystem(SystemFolders);

// A file at the path gives false, as does an empty path; "C:\Windows\notepad.exe" exists but is
// not a directory, so the result is false.
bool FolderExists(const std::wstring& Path) {
  if (Path.empty()) return false;
  if (Path.rfind(L"\\\\", 0) == 0) return GFolderSystem.Get().NetworkFolderExists(Path);
  const DWORD attr = GetFileAttributesW(Path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

// Strips trailing backslashes but keeps at least one character: "C:\" becomes "C:", "D:\Work\\"
// becomes "D:\Work", and "\" stays "\".
std::wstring WithoutDelimiter(const std::wstring& Path) {
  std::wstring path = Path;
  while (path.size() > 1 && path.back() == L'\\') path.pop_back();
  return path;
}

// The entries of a folder other than "." and "..", with their attributes.
struct TFound {
  std::wstring Name;
  DWORD Attributes;
};

// Uses basic find info with large fetch. A folder that cannot be opened, whether missing or
// refused, gives an empty list rather than an error, and the order is the file system's.
std::vector<TFound> FolderEntries(const std::wstring& Folder) {
  std::vector<TFound> entries;
  WIN32_FIND_DATAW data{};
  const HANDLE find = FindFirstFileExW((AddPathDelimiter(Folder) + L"*").c_str(), FindExInfoBasic, &data,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return entries;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") entries.push_back({name, data.dwFileAttributes});
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return entries;
}

}  // namespace

// From here on, FolderExists for UNC paths and DeleteFolderTree use the new system.
IFolderSystem* SetFolderSystem(IFolderSystem* System) { return GFolderSystem.Replace(System); }

// Keeps the most recent path first. A path that matches an entry under SameFileName moves that
// entry to the front and takes the new spelling; a new path is inserted at the front. An empty
// path changes nothing. Example: {A, B, C} plus "b" gives {b, A, C}.
void AddDirToHistory(std::vector<std::wstring>& History, const std::wstring& Path) {
  if (Path.empty()) return;
  const auto found = std::find_if(History.begin(), History.end(),
                                  [&](const std::wstring& Entry) { return SameFileName(Entry, Path); });
  if (found == History.end()) {
    // A full list is cut to kDirHistoryMax - 1 before the insert, so the oldest entry drops and
    // the size ends at kDirHistoryMax.
    if (static_cast<int>(History.size()) >= kDirHistoryMax) History.resize(kDirHistoryMax - 1);
    History.insert(History.begin(), Path);
    return;
  }
  // Rotation moves only the found entry to the front and keeps the others in order: {A, B, C} with
  // C found gives {C, A, B}.
  std::rotate(History.begin(), found, found + 1);
  History.front() = Path;
}

// Removes every matching entry, not only the first.
void RemoveDirFromHistory(std::vector<std::wstring>& History, const std::wstring& Path) {
  History.erase(std::remove_if(History.begin(), History.end(),
                               [&](const std::wstring& Entry) { return SameFileName(Entry, Path); }),
                History.end());
}

// Dir wins over DefaultDir. Both empty gives the desktop root with no path. An existing UNC path
// opens under Network, an existing local one under Computer. A missing path falls back to the
// Documents folder, or to the current directory if that is empty. Example: "" with DefaultDir
// "D:\Work" existing gives {rfMyComputer, "D:\Work", rbComputer}.
TStartFolder StartFolder(const std::wstring& Dir, const std::wstring& DefaultDir) {
  std::wstring dir = Dir.empty() ? DefaultDir : Dir;
  if (dir.empty()) return {rfDesktop, {}, rbDesktop};
  if (FolderExists(dir)) {
    if (dir.rfind(L"\\\\", 0) == 0) return {rfNetwork, dir, rbNetwork};
    return {rfMyComputer, dir, rbComputer};
  }
  dir = GetDocumentsFolder();
  if (dir.empty()) {
    wchar_t current[MAX_PATH * 2] = {};
    // The buffer starts zeroed, so a failed call leaves dir empty.
    if (GetCurrentDirectoryW(static_cast<DWORD>(std::size(current)), current)) dir = current;
  }
  return {rfMyComputer, dir, rbComputer};
}

// Counts as a root: an empty path, "\", a path equal to its own drive part such as "C:" or "C:\"
// (after stripping, "C:\" is "C:"), and "\\server" with no share.
bool IsDriveOrShareRoot(const std::wstring& Path) {
  const std::wstring path = WithoutDelimiter(Path);
  if (path.empty() || path == L"\\") return true;
  const std::wstring drive = ExtractFileDrive(path);
  if (!drive.empty() && SameFileName(drive, path)) return true;
  // "\\server" without a share.
  return path.rfind(L"\\\\", 0) == 0 && path.find(L'\\', 2) == std::wstring::npos;
}

// The checks here come before IsValidFileName so that names with separators, a colon, "." or ".."
// never reach it.
bool IsValidNewFolderName(const std::wstring& Name) {
  if (Name.empty() || Name == L"." || Name == L"..") return false;
  if (Name.find_first_of(L"\\/:") != std::wstring::npos) return false;
  // Windows drops trailing dots and blanks, which would give another name.
  if (Name.back() == L'.' || Name.back() == L' ') return false;
  return IsValidFileName(Name);
}

// Sub is the path below Base; only the top call has it empty. Subfolders are handled before the
// files of a folder, and a folder is removed only after both passes. Links are removed without
// entering them. DelRoot decides only whether the top folder itself goes; every folder below it
// goes when it can be emptied.
void DeleteFolderTree(const std::wstring& Base, const std::wstring& Sub, bool DelRoot, TDeleteCounts& Counts) {
  const std::wstring folder = Sub.empty() ? WithoutDelimiter(Base) : JoinPath(Base, Sub);
  // Only the top call can name a root, since deeper calls always carry a non-empty Sub.
  if (Sub.empty() && IsDriveOrShareRoot(folder)) {
    ++Counts.Errors;
    return;
  }
  const DWORD attr = GetFileAttributesW(folder.c_str());
  // A missing path or a plain file is left alone and counts as nothing, neither deleted nor an
  // error.
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) return;
  IFolderSystem& system = GFolderSystem.Get();
  // The attributes are the folder's own, so a junction or symbolic link is caught here before
  // anything under it is listed.
  if (system.IsReparsePoint(folder, attr)) {
    // Its target belongs to someone else: only the link goes.
    if (DelRoot || !Sub.empty()) ++(system.RemoveLink(folder, true) ? Counts.Folders : Counts.Errors);
    return;
  }
  // The listing is read once and serves both the subfolder pass and the file pass.
  const std::vector<TFound> entries = FolderEntries(folder);
  for (const TFound& entry : entries) {
    if (!(entry.Attributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    const std::wstring path = JoinPath(folder, entry.Name);
    if (system.IsReparsePoint(path, entry.Attributes))
      ++(system.RemoveLink(path, true) ? Counts.Folders : Counts.Errors);
    else
      DeleteFolderTree(Base, Sub.empty() ? entry.Name : JoinPath(Sub, entry.Name), DelRoot, Counts);
  }
  bool allFiles = true;
  for (const TFound& entry : entries) {
    if (entry.Attributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const std::wstring path = JoinPath(folder, entry.Name);
    // Resetting to archive alone clears read-only, hidden and system, which could make DeleteFileW
    // refuse the file.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
    if (DeleteFileW(path.c_str())) {
      ++Counts.Files;
    } else {
      ++Counts.Errors;
      allFiles = false;
    }
  }
  // A subfolder that stayed makes RemoveDirectoryW fail here, which counts one more error. With
  // DelRoot false and Sub empty, the top folder is emptied but kept.
  if (allFiles && (DelRoot || !Sub.empty())) {
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    ++(RemoveDirectoryW(folder.c_str()) ? Counts.Folders : Counts.Errors);
  }
}

// An empty path or a failed query gives an empty text, which clears the label. The path gets a
// trailing delimiter before it is queried.
std::wstring VolumeHint(const std::wstring& Path) {
  ULARGE_INTEGER free{}, total{};
  if (Path.empty() || !GetDiskFreeSpaceExW(AddPathDelimiter(Path).c_str(), &free, nullptr, &total)) return {};
  return SizeToStr(static_cast<int64_t>(free.QuadPart), false, false) + dgettext(L"dialogs-svg", L" free of ") +
         SizeToStr(static_cast<int64_t>(total.QuadPart), false, false);
}

// False, with Settings untouched, when there is no section name or no file. Otherwise History is
// rebuilt from keys History0 up to kDirHistoryMax - 1, and empty values are skipped, so gaps close
// up. Top defaults to 0; the other values default to what the caller put in Settings.
bool LoadDirDialogSettings(const std::wstring& IniName, const std::wstring& Section, TDirDialogSettings& Settings) {
  if (Section.empty() || GetFileAttributesW(IniName.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  const TMemIniFile ini(IniName);
  Settings.History.clear();
  for (int i = 0; i < kDirHistoryMax; ++i) {
    std::wstring entry = ini.ReadString(Section, L"History" + std::to_wstring(i), L"");
    if (!entry.empty()) Settings.History.push_back(std::move(entry));
  }
  Settings.Top = ini.ReadInteger(Section, L"Top", 0);
  Settings.Left = ini.ReadInteger(Section, L"Left", Settings.Left);
  Settings.DirWidth = ini.ReadInteger(Section, L"DirWidth", Settings.DirWidth);
  Settings.FileWidth = ini.ReadInteger(Section, L"FileWidth", Settings.FileWidth);
  // The key is spelled "Fileview", to match SaveDirDialogSettings.
  Settings.FileView = ini.ReadBool(Section, L"Fileview", false);
  return true;
}

void SaveDirDialogSettings(const std::wstring& IniName, const std::wstring& Section,
                           const TDirDialogSettings& Settings) {
  TMemIniFile ini(IniName);
  // Erasing the section first means that a shorter history leaves no stale HistoryN keys behind.
  ini.EraseSection(Section);
  for (size_t i = 0; i < Settings.History.size(); ++i)
    ini.WriteString(Section, L"History" + std::to_wstring(i), Settings.History[i]);
  ini.WriteInteger(Section, L"Top", Settings.Top);
  ini.WriteInteger(Section, L"Left", Settings.Left);
  ini.WriteInteger(Section, L"DirWidth", Settings.DirWidth);
  ini.WriteInteger(Section, L"FileWidth", Settings.FileWidth);
  ini.WriteBool(Section, L"Fileview", Settings.FileView);
  // The changes reach the disk only here; exceptions go to the caller.
  ini.UpdateFile();
}

// --- The dialog -------------------------------------------------------------------

namespace {

// Pictures of both lists, in this order.
enum TIcon { icComputer, icDesktop, icDocuments, icNet, icOk, icCancel, icFolderNew, icFolderUp, icFolderHome };

// The domain TranslateComponent uses; the gettext calls in this file spell the same name out.
constexpr const wchar_t* kDomain = L"dialogs-svg";

}  // namespace

// Builds every control with its parent and its 96-dpi geometry, then wires images, handlers and
// the popup menu, and calls FormCreate last. PanelLeft is client-aligned and PanelRight
// right-aligned, so widening the form widens the tree side.
TShellDirDialog::TShellDirDialog()
    : TForm({.Caption = DN_(L"dialogs-svg", L"Select directory"),
             .ClientWidth = 801,
             .ClientHeight = 444,
             .BorderStyle = bsSizeable,
             .BorderIcons = biSystemMenu,
             .Position = poDesigned,
             .KeyPreview = true}),
      PanelRight(this, {.Name = L"PanelRight", .Left = 411, .Width = 390, .Height = 444, .Align = alRight}),
      Splitter(this, {.Name = L"Splitter", .Left = 408, .Width = 3, .Height = 444, .Align = alRight}),
      ShellListView(&PanelRight, {.Name = L"ShellListView", .Width = 390, .Height = 444, .Align = alClient},
                    {.ObjectTypes = otNonFolders, .HideSelection = false, .ReadOnly = false, .Sorted = true}),
      PanelLeft(this, {.Name = L"PanelLeft", .Width = 408, .Height = 444, .Align = alClient}),
      panRoot(&PanelLeft, {.Name = L"panRoot", .Width = 96, .Height = 341, .Align = alLeft}),
      spbDesktop(&panRoot, {.Name = L"spbDesktop",
                            .Left = 1,
                            .Top = 0,
                            .Width = 94,
                            .Height = 81,
                            .Caption = DN_(L"dialogs-svg", L"Desktop")}),
      spbMyFiles(&panRoot, {.Name = L"spbMyFiles",
                            .Left = 1,
                            .Top = 81,
                            .Width = 94,
                            .Height = 81,
                            .Caption = DN_(L"dialogs-svg", L"Documents")}),
      spbComputer(&panRoot, {.Name = L"spbComputer",
                             .Left = 1,
                             .Top = 162,
                             .Width = 94,
                             .Height = 81,
                             .Caption = DN_(L"dialogs-svg", L"Computer")}),
      spbNetwork(&panRoot, {.Name = L"spbNetwork",
                            .Left = 1,
                            .Top = 243,
                            .Width = 94,
                            .Height = 81,
                            .Caption = DN_(L"dialogs-svg", L"Network")}),
      Panel1(&PanelLeft, {.Name = L"Panel1", .Top = 341, .Width = 408, .Height = 103, .Align = alBottom}),
      ShellTreeView(&PanelLeft, {.Name = L"ShellTreeView", .Left = 96, .Width = 312, .Height = 341, .Align = alClient},
                    {.ObjectTypes = otFolders, .HideSelection = false, .ReadOnly = false, .ShowRoot = false}),
      Label1(&Panel1, {.Name = L"Label1",
                       .Left = 8,
                       .Top = 14,
                       .Width = 80,
                       .Height = 16,
                       .Caption = DN_(L"dialogs-svg", L"Directory:")}),
      cbxFiles(&Panel1, {.Name = L"cbxFiles",
                         .Left = 96,
                         .Top = 12,
                         .Width = 160,
                         .Height = 20,
                         .Caption = DN_(L"dialogs-svg", L"Show files")}),
      spbHome(&Panel1,
              {.Name = L"spbHome", .Left = 298, .Top = 4, .Width = 31, .Height = 31, .Anchors = akRight | akTop}),
      spbNew(&Panel1,
             {.Name = L"spbNew", .Left = 333, .Top = 4, .Width = 31, .Height = 31, .Anchors = akRight | akTop}),
      spbUp(&Panel1, {.Name = L"spbUp", .Left = 368, .Top = 4, .Width = 31, .Height = 31, .Anchors = akRight | akTop}),
      cbxSelectedDir(&Panel1, {.Name = L"cbxSelectedDir",
                               .Left = 8,
                               .Top = 40,
                               .Width = 392,
                               .Height = 23,
                               .Anchors = akLeft | akRight | akBottom}),
      laVolHint(&Panel1,
                {.Name = L"laVolHint", .Left = 8, .Top = 76, .Width = 196, .Height = 18, .Anchors = akLeft | akBottom}),
      btbOK(&Panel1, {.Name = L"btbOK",
                      .Left = 210,
                      .Top = 68,
                      .Width = 92,
                      .Height = 30,
                      .Caption = DN_(L"dialogs-svg", L"OK"),
                      .Anchors = akRight | akBottom}),
      btbCancel(&Panel1, {.Name = L"btbCancel",
                          .Left = 308,
                          .Top = 68,
                          .Width = 92,
                          .Height = 30,
                          .Caption = DN_(L"dialogs-svg", L"Cancel"),
                          .Anchors = akRight | akBottom}) {
  // Tab runs as the dialog reads: the folder tree on the left before the
  // list on the right, the tree before the buttons below it.
  PanelLeft.SetTabOrder(0);
  // Panel1 is a child of PanelLeft, and a tab order equal to the child count puts it after panRoot
  // and the tree.
  Panel1.SetTabOrder(PanelLeft.ControlCount());
  for (TPanel* panel : {&PanelLeft, &panRoot, &Panel1, &PanelRight}) panel->SetBevelOuter(bvNone);
  // Group index 1 keeps only one root button down at a time; each one's click sets its root.
  const struct {
    TLmSpeedButton& Button;
    TIcon Icon;
    TRootFolder Root;
  } roots[] = {{spbDesktop, icDesktop, rfDesktop},
               {spbMyFiles, icDocuments, rfPersonal},
               {spbComputer, icComputer, rfMyComputer},
               {spbNetwork, icNet, rfNetwork}};
  for (const auto& r : roots) {
    r.Button.SetFlat(true);
    r.Button.SetGroupIndex(1);
    r.Button.SetImages(&SVGImgLst48);
    r.Button.SetImageIndex(r.Icon);
    r.Button.SetSpacing(0);
    TLmSpeedButton* button = &r.Button;
    const TRootFolder root = r.Root;
    // Copies of root and button are captured because r belongs to a table that ends with the
    // constructor.
    r.Button.OnClick = [this, root, button](TControl*) { SetRoot(root, button); };
  }
  const struct {
    TLmSpeedButton& Button;
    TIcon Icon;
    const wchar_t* Hint;
  } commands[] = {{spbHome, icFolderHome, DN_(L"dialogs-svg", L"Go to default folder")},
                  {spbNew, icFolderNew, DN_(L"dialogs-svg", L"Create new folder")},
                  {spbUp, icFolderUp, DN_(L"dialogs-svg", L"One folder up")}};
  // The command buttons have no group, so they do not stay down after a click.
  for (const auto& c : commands) {
    c.Button.SetFlat(true);
    c.Button.SetImages(&SVGImgLst24);
    c.Button.SetImageIndex(c.Icon);
    c.Button.SetHint(c.Hint);
    c.Button.SetShowHint(true);
  }
  cbxSelectedDir.SetHint(DN_(L"dialogs-svg", L"Directory"));
  // What F11 and a screen reader tell of the tree and the list.
  ShellTreeView.SetHint(DN_(L"dialogs-svg", L"Folders"));
  ShellListView.SetHint(DN_(L"dialogs-svg", L"Files"));
  btbOK.SetImages(&SVGImgLst24);
  btbOK.SetImageIndex(icOk);
  btbOK.SetLayout(blGlyphLeft);
  btbOK.SetDefault(true);
  btbOK.SetModalResult(mrOk);
  btbCancel.SetImages(&SVGImgLst24);
  btbCancel.SetImageIndex(icCancel);
  btbCancel.SetLayout(blGlyphLeft);
  btbCancel.SetCancel(true);
  btbCancel.SetModalResult(mrCancel);
  // A minimum of one pixel lets the splitter squeeze either side almost shut.
  Splitter.MinSize = 1;
  ShellTreeView.PopupMenu = &PopupMenu;

  // Order: create, delete, separator, update, cancel. Cancel has no handler, so choosing it only
  // closes the menu.
  TMenuItem& create = PopupMenu.Items().Add(DN_(L"dialogs-svg", L"Create folder"));
  create.OnClick = [this](TMenuItem*) { spbNewClick(); };
  PopupMenu.Items().Add(DN_(L"dialogs-svg", L"Delete folder")).OnClick = [this](TMenuItem*) { itmDeleteClick(); };
  PopupMenu.Items().Add(L"-");
  PopupMenu.Items().Add(DN_(L"dialogs-svg", L"Update")).OnClick = [this](TMenuItem*) { itmUpdateClick(); };
  PopupMenu.Items().Add(DN_(L"dialogs-svg", L"Cancel"));
  // Refreshing the selected node on popup lets the commands act on what is on disk now.
  PopupMenu.OnPopup = [this](TPopupMenu*) { itmUpdateClick(); };

  OnShow = [this](TControl*) { FormShow(); };
  OnResize = [this](TControl*) { FormResize(); };
  OnClose = [this](TControl*, TCloseAction&) { FormClose(); };
  OnKeyDown = [this](TControl*, WORD& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  spbUp.OnClick = [this](TControl*) { spbUpClick(); };
  spbHome.OnClick = [this](TControl*) { spbHomeClick(); };
  spbNew.OnClick = [this](TControl*) { spbNewClick(); };
  btbOK.OnClick = [this](TControl*) { btbOKClick(); };
  ShellTreeView.OnChange = [this](TControl*, TTreeNode*) { ShellTreeViewChange(); };
  cbxFiles.OnClick = [this](TControl*) { cbxFilesClick(); };
  cbxSelectedDir.OnChange = [this](TControl*) { cbxSelectedDirChange(); };
  cbxSelectedDir.OnSelect = [this](TControl*) { cbxSelectedDirCloseUp(); };
  // Moving the splitter changes the list's width, so the columns are laid out again.
  Splitter.OnMoved = [this](TControl*) { FormResize(); };
  // Runs last, so translation and icon setup find every control and handler in place.
  FormCreate();
}

void TShellDirDialog::FormCreate() {
  TranslateComponent(*this, kDomain);
  TranslateComponent(PopupMenu, kDomain);
  // The creation DPI is kept for pmiMeasureItem, which scales the menu from it.
  PixelsPerInchOnCreate = PixelsPerInch();
  // The names go in TIcon order, because the buttons use TIcon values as image indexes.
  for (TSVGIconImageList* list : {&SVGImgLst24, &SVGImgLst48})
    AddIcons(*list, {L"computer", L"desktop", L"documents", L"net", L"ok", L"cancel", L"folder-new", L"folder-up",
                     L"folder-home"});
  LoadIcons(L"dialogs", {&SVGImgLst24.SVGIconItems(), &SVGImgLst48.SVGIconItems()});
  SVGImgLst24.DPIChanged(PixelsPerInch());
  SVGImgLst48.DPIChanged(PixelsPerInch());
  cbxSelectedDir.SetDropDownCount(15);
  // Centered for now; LoadFromIni may move the form afterwards.
  PlaceForm(*this, CenterPos);
  InitOwnerDrawMenu(
      PopupMenu,
      [this](TMenuItem* Sender, TCanvas& Canvas, const RECT& Rect, bool Selected) {
        pmiDrawItem(Sender, Canvas, Rect, Selected);
      },
      [this](TMenuItem* Sender, TCanvas& Canvas, int& Width, int& Height) {
        pmiMeasureItem(Sender, Canvas, Width, Height);
      });
}

// Stores the ini names for SaveToIni. Settings are prefilled with the current geometry, so missing
// keys keep it. Widths are converted to 96 dpi and back: at 144 dpi a 600-pixel panel is stored as
// 400.
void TShellDirDialog::LoadFromIni(const std::wstring& IniName, const std::wstring& Section) {
  FIniName = IniName;
  FIniSection = Section;
  // The widths are kept in 96-dpi units, as the main windows keep theirs,
  // so that widths taken at one DPI fit the controls at another.
  TDirDialogSettings settings;
  settings.Left = Left();
  settings.DirWidth = MulDiv(PanelLeft.Width(), 96, PixelsPerInch());
  settings.FileWidth = MulDiv(PanelRight.Width(), 96, PixelsPerInch());
  try {
    // A missing file or section returns before DirList and the geometry are touched.
    if (!LoadDirDialogSettings(IniName, Section, settings)) return;
  } catch (const Exception&) {
    // An unreadable file keeps the dialog as it is.
    return;
  }
  DirList = settings.History;
  SetBounds(settings.Left, settings.Top, Width(), Height());
  const int dirWidth = ScaleFrom96(settings.DirWidth, PixelsPerInch());
  const int fileWidth = ScaleFrom96(settings.FileWidth, PixelsPerInch());
  PanelRight.SetWidth(fileWidth);
  // PanelLeft is client-aligned, so it gets whatever the client width leaves after the splitter
  // and PanelRight, which is dirWidth.
  SetClientWidth(dirWidth + Splitter.Width() + fileWidth);
  cbxFiles.SetChecked(settings.FileView);
  // A Top of 0 is what a missing key loads, so the form is centered on its owner instead.
  if (settings.Top == 0) SetPosition(poOwnerFormCenter);
}

// Without both ini names, nothing is written.
void TShellDirDialog::SaveToIni() {
  if (FIniName.empty() || FIniSection.empty()) return;
  TDirDialogSettings settings;
  settings.History = DirList;
  settings.Top = Top();
  settings.Left = Left();
  settings.DirWidth = MulDiv(PanelLeft.Width(), 96, PixelsPerInch());
  settings.FileWidth = MulDiv(PanelRight.Width(), 96, PixelsPerInch());
  settings.FileView = cbxFiles.Checked();
  try {
    SaveDirDialogSettings(FIniName, FIniSection, settings);
  } catch (const Exception&) {
    // Settings that cannot be written do not keep the dialog open.
  }
}

void TShellDirDialog::ResetPosition() { SetBounds(50, 50, Width(), Height()); }

// Setting the items can replace the edit text, so the typed text is saved and restored around it.
void TShellDirDialog::ShowHistory() {
  const std::wstring text = cbxSelectedDir.Text();
  cbxSelectedDir.SetItems(DirList);
  cbxSelectedDir.SetText(text);
}

// Sets up the views, starts at the folder StartFolder picks from Dir and HomeDir, and runs
// modally. On OK, Dir gets the combo text with a trailing delimiter; on cancel it is left
// unchanged. Unless ZipAsFiles is set, zip archives show as folders in the tree; when it is set
// they show as files in the list.
bool TShellDirDialog::Execute(const std::wstring& ATitle, bool Hidden, bool FileView, bool ZipAsFiles,
                              const std::wstring& HomeDir, std::wstring& Dir) {
  SetCaption(ATitle);
  FDefaultDir = HomeDir;
  const TShellObjectTypes hidden = Hidden ? otHidden | otHiddenSystem : 0;
  ShellTreeView.SetObjectTypes(otFolders | hidden);
  ShellListView.SetObjectTypes(otNonFolders | hidden);
  ShellTreeView.SetShowZip(!ZipAsFiles);
  ShellListView.SetShowZip(ZipAsFiles);
  GoToFolder(Dir);
  cbxSelectedDir.SetText(ShellTreeView.Path());
  laVolHint.SetCaption(VolumeHint(cbxSelectedDir.Text()));
  cbxFiles.SetVisible(FileView);
  // The list appears only when the caller allows it and the check box, possibly restored from the
  // ini, is on.
  ShowFileList(FileView && cbxFiles.Checked());
  if (ShowModal() != mrOk) return false;
  Dir = AddPathDelimiter(cbxSelectedDir.Text());
  return true;
}

// With no history, the combo has no drop-down. Its items are reloaded with the text kept, and the
// tree follows the text when that folder exists.
void TShellDirDialog::FormShow() {
  FitFormToWorkArea(*this);
  spbHome.SetVisible(!FDefaultDir.empty());
  spbHome.SetHint(dgettext(L"dialogs-svg", L"Default: ") + FDefaultDir);
  const std::wstring text = cbxSelectedDir.Text();
  cbxSelectedDir.SetStyle(DirList.empty() ? csSimple : csDropDown);
  cbxSelectedDir.SetItems(DirList);
  cbxSelectedDir.SetText(text);
  if (FolderExists(text)) ShellTreeView.SetPath(text);
  FormResize();
  if (TTreeNode* node = ShellTreeView.Selected()) node->MakeVisible();
  SetActiveControl(&ShellTreeView);
}

void TShellDirDialog::FormClose() { SaveToIni(); }

// Lays out columns only when the list is shown; otherwise it returns at once.
void TShellDirDialog::FormResize() {
  if (!cbxFiles.Checked() || !PanelRight.Visible()) return;
  // Widths in units of an "X" of the form's font: the name takes what the
  // size, type and date leave.
  TFont font;
  font.AssignHandle(FontHandle());
  // Kept at one pixel or more so the divisions below cannot divide by zero.
  const int x = std::max(TextWidthOfFont(L"X", font), 1);
  // The date's column holds a time with a two-digit hour ("12/13/2026 10:16 PM").
  const int units[] = {ShellListView.ClientWidth() / x - 51, 12, 15, 20};
  for (int i = 0; i < 4; ++i) ShellListView.SetColumnWidth(i, std::max(units[i], 4) * x);
}

// An in-place rename in either view has its own edit control; a non-zero handle means one is open.
bool TShellDirDialog::Editing() const {
  return SendMessageW(ShellTreeView.Handle(), TVM_GETEDITCONTROL, 0, 0) != 0 ||
         SendMessageW(ShellListView.Handle(), LVM_GETEDITCONTROL, 0, 0) != 0;
}

void TShellDirDialog::FormKeyDown(WORD& Key, TShiftState Shift) {
  // Keys typed into a name being edited in place are the edit's.
  if (Editing()) return;
  // F5 with no modifier refreshes only the selected node and is swallowed.
  if (Key == VK_F5 && Shift == 0) {
    if (TTreeNode* node = ShellTreeView.Selected()) ShellTreeView.Refresh(node);
    Key = 0;
    return;
  }
  // Ctrl plus a letter clicks the matching button; Key + 0x20 also matches the lowercase code. A
  // hidden button, such as Home without a default folder, leaves the key unhandled. Any other Ctrl
  // key passes through.
  if (Shift & ssCtrl) {
    const struct {
      WORD Key;
      TLmSpeedButton* Button;
    } keys[] = {{'C', &spbComputer}, {'D', &spbMyFiles}, {'H', &spbHome},   {'N', &spbNew},
                {'T', &spbDesktop},  {'U', &spbUp},      {'W', &spbNetwork}};
    for (const auto& k : keys) {
      if (Key != k.Key && Key != k.Key + 0x20) continue;
      if (!k.Button->Visible()) return;
      // Pressing the button first shows a root button as the chosen one before its click runs.
      k.Button->SetDown(true);
      k.Button->Click();
      Key = 0;
      return;
    }
    return;
  }
  // Enter is the OK button's, and only while it may be pressed.
  if (Key == VK_RETURN) {
    // Calling the handler directly does not set the modal result, so it is set here after the
    // history update. When OK is disabled, Enter is swallowed and does nothing.
    if (btbOK.Enabled()) {
      btbOKClick();
      SetModalResult(mrOk);
    }
    Key = 0;
  }
}

// Items other than separators get room for the caption plus two row heights, one for the left
// margin pmiDrawItem leaves. Both sizes are then scaled from the creation DPI to the current one.
void TShellDirDialog::pmiMeasureItem(TMenuItem* Sender, TCanvas& Canvas, int& Width, int& Height) {
  if (Sender && !Sender->IsLine()) Width = std::max(Width, Canvas.TextWidth(Sender->Caption()) + Height * 2);
  Width = ScaleFromDpi(Width, PixelsPerInchOnCreate, *this);
  Height = ScaleFromDpi(Height, PixelsPerInchOnCreate, *this);
}

// The text starts one row height in and moves down 3/22 of the height: at a height of 22 that is 3
// pixels. A separator is drawn at mid-height, inset by one height on both sides.
void TShellDirDialog::pmiDrawItem(TMenuItem* Sender, TCanvas& Canvas, const RECT& Rect, bool Selected) {
  Canvas.Brush.SetColor(StyleSystemColor(Selected ? clHighlight : clMenu));
  Canvas.FillRect(Rect);
  const int height = Rect.bottom - Rect.top;
  if (Sender && !Sender->IsLine()) {
    Canvas.Font.SetColor(StyleSystemColor(Selected ? clHighlightText : clMenuText));
    RECT text = Rect;
    text.left += height;
    text.top += MulDiv(height, 3, 22);
    Canvas.TextRect(text, Sender->Caption(), DT_SINGLELINE);
  } else {
    Canvas.Pen.SetColor(StyleSystemColor(clActiveBorder));
    Canvas.MoveTo(Rect.left + height, Rect.top + height / 2);
    Canvas.LineTo(Rect.right - height, Rect.top + height / 2);
  }
}

void TShellDirDialog::SetRoot(TRootFolder Root, TLmSpeedButton* Button) {
  if (Button) Button->SetDown(true);
  ShellTreeView.SetRoot(Root);
}

// start.Button indexes this array, so its order desktop, documents, computer, network matches the
// order of the button values StartFolder returns. A path that is empty or cannot be set clears the
// selection.
void TShellDirDialog::GoToFolder(const std::wstring& Path) {
  const TStartFolder start = StartFolder(Path, FDefaultDir);
  TLmSpeedButton* const buttons[] = {&spbDesktop, &spbMyFiles, &spbComputer, &spbNetwork};
  buttons[start.Button]->SetDown(true);
  ShellTreeView.SetRoot(start.Root);
  if (start.Path.empty() || !ShellTreeView.SetPath(start.Path)) ShellTreeView.SetSelected(nullptr);
  if (TTreeNode* node = ShellTreeView.Selected()) {
    node->Expand(false);
    node->MakeVisible();
  }
}

// The tree's width is read before any panel changes and then restored through the client width, so
// switching the list on or off resizes the form rather than the tree. OK is enabled only for an
// existing folder.
void TShellDirDialog::ShowFileList(bool On) {
  if (On) {
    // The tree keeps its width: the list is put beside it, not into it.
    const int width = PanelLeft.Width();
    PanelRight.Show();
    Splitter.Show();
    ShellTreeView.SetShellListView(&ShellListView);
    SetClientWidth(width + Splitter.Width() + PanelRight.Width());
    if (FolderExists(cbxSelectedDir.Text())) ShellTreeView.SetPath(cbxSelectedDir.Text());
  } else {
    const int width = PanelLeft.Width();
    PanelRight.Hide();
    Splitter.Hide();
    ShellTreeView.SetShellListView(nullptr);
    SetClientWidth(width);
  }
  cbxSelectedDir.SetText(ShellTreeView.Path());
  laVolHint.SetCaption(VolumeHint(cbxSelectedDir.Text()));
  btbOK.SetEnabled(FolderExists(cbxSelectedDir.Text()));
  FormResize();
}

// Before the form is visible, a change of the check box only records its state; Execute applies
// it.
void TShellDirDialog::cbxFilesClick() {
  if (IsWindowVisible(Handle())) ShowFileList(cbxFiles.Checked());
}

// OK is enabled only for file-system folders. A link folder that holds a readable "target.lnk"
// puts the shortcut's target into the combo instead of its own path.
void TShellDirDialog::ShellTreeViewChange() {
  if (!IsWindowVisible(Handle())) return;
  const TShellFolder* folder = ShellTreeView.SelectedFolder();
  if (!folder) {
    laVolHint.SetCaption(L"");
    return;
  }
  const TShellFolderProperties properties = folder->Properties();
  btbOK.SetEnabled((properties & fpFileSystem) != 0);
  // While the user types, the tree follows the text, not the other way round.
  if (FTyping) return;
  std::wstring path = folder->PathName();
  if (properties & fpIsLink) {
    std::wstring target, arguments, workDir, description;
    const std::wstring link = JoinPath(path, L"target.lnk");
    if (GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES &&
        ReadShortcut(link, target, arguments, workDir, description))
      path = target;
  }
  cbxSelectedDir.SetText(path);
  laVolHint.SetCaption(VolumeHint(path));
}

// FTyping is set around GoToFolder, so the tree change it causes leaves the typed text alone.
void TShellDirDialog::cbxSelectedDirChange() {
  const std::wstring text = cbxSelectedDir.Text();
  const bool exists = FolderExists(text);
  // A half-typed path is no reason to jump elsewhere.
  if (exists) {
    FTyping = true;
    GoToFolder(text);
    FTyping = false;
    laVolHint.SetCaption(VolumeHint(text));
  }
  btbOK.SetEnabled(exists);
}

// An index below zero means no entry was picked, so nothing moves.
void TShellDirDialog::cbxSelectedDirCloseUp() {
  const int index = cbxSelectedDir.ItemIndex();
  if (index < 0) return;
  const std::wstring path = cbxSelectedDir.Item(index);
  GoToFolder(path);
  cbxSelectedDir.SetText(path);
  btbOK.SetEnabled(FolderExists(path));
}

// With no selection, or at the top node, the root becomes Computer. Under the Documents root, the
// parent path is reopened under Computer, since that root may not hold it. Otherwise the parent is
// selected unless it is the level-0 root node.
void TShellDirDialog::spbUpClick() {
  TTreeNode* node = ShellTreeView.Selected();
  if (!node || !node->Parent()) {
    SetRoot(rfMyComputer, &spbComputer);
  } else if (ShellTreeView.RootKind() == rfPersonal) {
    const std::wstring parent = ParentDir(ShellTreeView.Path());
    SetRoot(rfMyComputer, &spbComputer);
    ShellTreeView.SetPath(parent);
  } else if (node->Parent()->Level() > 0) {
    ShellTreeView.SetSelected(node->Parent());
  }
  if (TTreeNode* selected = ShellTreeView.Selected()) selected->MakeVisible();
  ShellTreeView.SetFocus();
}

// A missing default shows an error, drops it from the history and selects the first remaining
// entry. On the network root, or for a bare drive such as "D:\", the default becomes the tree's
// root itself; otherwise it is selected under Computer.
void TShellDirDialog::spbHomeClick() {
  // Tested where it lies: the current directory is where the engine is looked up.
  if (!FolderExists(FDefaultDir)) {
    ErrorDialog(SafeFormat(dgettext(L"dialogs-svg", L"Directory not found:\r\n%s!"), {FDefaultDir}));
    RemoveDirFromHistory(DirList, FDefaultDir);
    ShowHistory();
    cbxSelectedDir.SetItemIndex(DirList.empty() ? -1 : 0);
  } else if (ShellTreeView.RootKind() == rfNetwork ||
             (FDefaultDir.size() == 3 && FDefaultDir[1] == L':' && FDefaultDir[2] == L'\\')) {
    ShellTreeView.SetRoot(FDefaultDir);
  } else {
    SetRoot(rfMyComputer, &spbComputer);
    ShellTreeView.SetPath(FDefaultDir);
    if (TTreeNode* node = ShellTreeView.Selected()) node->MakeVisible();
  }
  ShellTreeView.SetFocus();
}

// A virtual folder has an empty path, so nothing is asked. Because the name cannot contain
// separators, exactly one level is created below base. The root then changes to Computer so that
// the new path can be selected.
void TShellDirDialog::spbNewClick() {
  const std::wstring base = ShellTreeView.Path();
  std::wstring name;
  if (base.empty() || !InputQuery(base, dgettext(L"dialogs-svg", L"New subdirectory:"), name)) return;
  if (!IsValidNewFolderName(name)) {
    ErrorDialog(SafeFormat(dgettext(L"dialogs-svg", L"Invalid directory name:\r\n%s!"), {name}));
    ShellTreeView.SetFocus();
    return;
  }
  const std::wstring path = JoinPath(base, name);
  if (XlForceDirectories(path)) {
    SetRoot(rfMyComputer, &spbComputer);
    ShellTreeView.SetPath(path);
    if (TTreeNode* node = ShellTreeView.Selected()) node->MakeVisible();
  } else {
    ErrorDialog(SafeFormat(dgettext(L"dialogs-svg", L"Could not create directory:\r\n%s!"), {path}));
  }
  ShellTreeView.SetFocus();
}

// Answer 0 deletes the tree for good, answer 1 moves it to the recycle bin, and -1 does nothing.
// Moving up first takes the selection off the folder being deleted. Roots are refused before any
// question.
void TShellDirDialog::itmDeleteClick() {
  const std::wstring path = ShellTreeView.Path();
  if (path.empty()) return;
  if (IsDriveOrShareRoot(path)) {
    ErrorDialog(SafeFormat(dgettext(L"dialogs-svg", L"A drive or network share cannot be deleted:\r\n%s!"), {path}));
    return;
  }
  const int answer =
      ChooseButton(dgettext(L"dialogs-svg", L"Delete directory"),
                   SafeFormat(dgettext(L"dialogs-svg", L"Delete \"%s\""), {path}), mtConfirmation, fsBold,
                   {dgettext(L"dialogs-svg", L"Definitely"), dgettext(L"dialogs-svg", L"To recycle bin")}, L"", 0, -1);
  if (answer < 0) return;
  spbUpClick();
  bool failed = false;
  if (answer == 0) {
    TDeleteCounts counts;
    DeleteFolderTree(path, L"", true, counts);
    // Any error at all counts as failure, and the counts are then not shown.
    failed = counts.Errors > 0;
    if (!failed)
      InfoDialog(SafeFormat(dgettext(L"dialogs-svg", L"%u directories with %u files deleted!"),
                            {counts.Folders, counts.Files}));
  } else {
    failed = FAILED(FileOpDelete(Handle(), path, true, false));
    if (!failed) InfoDialog(SafeFormat(dgettext(L"dialogs-svg", L"%s moved to Recycle Bin!"), {path}));
  }
  if (failed) ErrorDialog(SafeFormat(dgettext(L"dialogs-svg", L"Error deleting directory:\r\n%s!"), {path}));
  // Refreshes the node that is now selected, which is the parent after the move up.
  itmUpdateClick();
}

void TShellDirDialog::itmUpdateClick() {
  if (TTreeNode* node = ShellTreeView.Selected()) ShellTreeView.Refresh(node);
}

// Runs both for the button and for Enter through FormKeyDown; the modal result comes from the
// button or from FormKeyDown.
void TShellDirDialog::btbOKClick() {
  AddDirToHistory(DirList, cbxSelectedDir.Text());
  ShowHistory();
}

// --- The shared dialog --------------------------------------------------------------

namespace {

// Set by InitFolderDialog but read only when the shared dialog is first created, so a later call
// does not reload the settings.
std::wstring SharedIniName, SharedIniSection;
std::unique_ptr<TShellDirDialog> SharedDialog;

}  // namespace

void InitFolderDialog(const std::wstring& IniName, const std::wstring& Section) {
  SharedIniName = IniName;
  SharedIniSection = Section;
}

// Created on first use and kept until the program ends, so the history, size and check box carry
// over from one call to the next.
bool SelectFolderEx(const std::wstring& ATitle, bool Hidden, bool FileView, bool ZipAsFiles,
                    const std::wstring& HomeDir, std::wstring& Dir) {
  if (!SharedDialog) {
    SharedDialog = std::make_unique<TShellDirDialog>();
    SharedDialog->LoadFromIni(SharedIniName, SharedIniSection);
  }
  return SharedDialog->Execute(ATitle, Hidden, FileView, ZipAsFiles, HomeDir, Dir);
}

bool SelectFolder(const std::wstring& ATitle, bool Hidden, bool FileView, const std::wstring& HomeDir,
                  std::wstring& Dir) {
  // ZipAsFiles is always true here, so zip archives appear only as files in the list, never as
  // folders in the tree.
  return SelectFolderEx(ATitle, Hidden, FileView, true, HomeDir, Dir);
}
