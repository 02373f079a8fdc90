#include "ui/ShellDirDlg.h"

#include <algorithm>

#include "archive/NumberUtils.h"
#include "foundation/PathUtils.h"
#include "foundation/StringUtils.h"
#include "foundation/WinShell.h"
#include "platform/Gettext.h"
#include "platform/MemIniFile.h"

// --- The rules ------------------------------------------------------------------

namespace {

class TSystemFolders : public IFolderSystem {
public:
  bool IsReparsePoint(const std::wstring& /*Path*/, DWORD Attributes) override {
    return (Attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }
  bool RemoveLink(const std::wstring& Path, bool Directory) override {
    // The attributes are the link's own; a read-only one would refuse.
    SetFileAttributesW(Path.c_str(), FILE_ATTRIBUTE_NORMAL);
    return Directory ? RemoveDirectoryW(Path.c_str()) != 0 : DeleteFileW(Path.c_str()) != 0;
  }
  bool NetworkFolderExists(const std::wstring& Path) override {
    const DWORD attr = GetFileAttributesW(Path.c_str());
    return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
  }
};

TSystemFolders SystemFolders;

bool FolderExists(const std::wstring& Path) {
  if (Path.empty()) return false;
  if (Path.rfind(L"\\\\", 0) == 0) return FolderSystem.Get().NetworkFolderExists(Path);
  const DWORD attr = GetFileAttributesW(Path.c_str());
  return attr != INVALID_FILE_ATTRIBUTES && (attr & FILE_ATTRIBUTE_DIRECTORY);
}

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

TReplaceable<IFolderSystem> FolderSystem(SystemFolders);

void AddDirToHistory(std::vector<std::wstring>& History, const std::wstring& Path) {
  if (Path.empty()) return;
  const auto found = std::find_if(History.begin(), History.end(), [&](const std::wstring& Entry) {
    return SameFileName(Entry, Path);
  });
  if (found == History.end()) {
    if (static_cast<int>(History.size()) >= kDirHistoryMax) History.resize(kDirHistoryMax - 1);
    History.insert(History.begin(), Path);
    return;
  }
  std::rotate(History.begin(), found, found + 1);
  History.front() = Path;
}

void RemoveDirFromHistory(std::vector<std::wstring>& History, const std::wstring& Path) {
  History.erase(std::remove_if(History.begin(), History.end(),
                               [&](const std::wstring& Entry) { return SameFileName(Entry, Path); }),
                History.end());
}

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
    if (GetCurrentDirectoryW(static_cast<DWORD>(std::size(current)), current)) dir = current;
  }
  return {rfMyComputer, dir, rbComputer};
}

bool IsDriveOrShareRoot(const std::wstring& Path) {
  const std::wstring path = WithoutDelimiter(Path);
  if (path.empty() || path == L"\\") return true;
  const std::wstring drive = ExtractFileDrive(path);
  if (!drive.empty() && SameFileName(drive, path)) return true;
  // "\\server" without a share.
  return path.rfind(L"\\\\", 0) == 0 && path.find(L'\\', 2) == std::wstring::npos;
}

bool IsValidNewFolderName(const std::wstring& Name) {
  if (Name.empty() || Name == L"." || Name == L"..") return false;
  if (Name.find_first_of(L"\\/:") != std::wstring::npos) return false;
  // Windows drops trailing dots and blanks, which would give another name.
  if (Name.back() == L'.' || Name.back() == L' ') return false;
  return IsValidFileName(Name);
}

void DeleteFolderTree(const std::wstring& Base, const std::wstring& Sub, bool DelRoot, TDeleteCounts& Counts) {
  const std::wstring folder = Sub.empty() ? WithoutDelimiter(Base) : JoinPath(Base, Sub);
  if (Sub.empty() && IsDriveOrShareRoot(folder)) {
    ++Counts.Errors;
    return;
  }
  const DWORD attr = GetFileAttributesW(folder.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES || !(attr & FILE_ATTRIBUTE_DIRECTORY)) return;
  IFolderSystem& system = FolderSystem.Get();
  if (system.IsReparsePoint(folder, attr)) {
    // Its target belongs to someone else: only the link goes.
    if (DelRoot || !Sub.empty()) ++(system.RemoveLink(folder, true) ? Counts.Folders : Counts.Errors);
    return;
  }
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
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_ARCHIVE);
    if (DeleteFileW(path.c_str())) {
      ++Counts.Files;
    } else {
      ++Counts.Errors;
      allFiles = false;
    }
  }
  if (allFiles && (DelRoot || !Sub.empty())) {
    SetFileAttributesW(folder.c_str(), FILE_ATTRIBUTE_NORMAL);
    ++(RemoveDirectoryW(folder.c_str()) ? Counts.Folders : Counts.Errors);
  }
}

std::wstring VolumeHint(const std::wstring& Path) {
  ULARGE_INTEGER free{}, total{};
  if (Path.empty() || !GetDiskFreeSpaceExW(AddPathDelimiter(Path).c_str(), &free, nullptr, &total)) return {};
  return SizeToStr(static_cast<int64_t>(free.QuadPart), false, false) + dgettext(L"dialogs-svg", L" free of ") +
         SizeToStr(static_cast<int64_t>(total.QuadPart), false, false);
}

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
  Settings.FileView = ini.ReadBool(Section, L"Fileview", false);
  return true;
}

void SaveDirDialogSettings(const std::wstring& IniName, const std::wstring& Section,
                           const TDirDialogSettings& Settings) {
  TMemIniFile ini(IniName);
  ini.EraseSection(Section);
  for (size_t i = 0; i < Settings.History.size(); ++i)
    ini.WriteString(Section, L"History" + std::to_wstring(i), Settings.History[i]);
  ini.WriteInteger(Section, L"Top", Settings.Top);
  ini.WriteInteger(Section, L"Left", Settings.Left);
  ini.WriteInteger(Section, L"DirWidth", Settings.DirWidth);
  ini.WriteInteger(Section, L"FileWidth", Settings.FileWidth);
  ini.WriteBool(Section, L"Fileview", Settings.FileView);
  ini.UpdateFile();
}
