#pragma once
// The user's and the system's standard folders, shell shortcuts (.lnk), the
// desktop refresh after placing one, and single copy, move and delete
// operations through the shell, in the IFileOperation form (Vista and later)
// and the SHFileOperation form. Which form runs is the caller's choice.
#include <windows.h>

#include <string>

struct IFileOperation;

// Folders: a path without trailing backslash as the shell gives it, or an
// empty text when the shell cannot tell.
std::wstring GetSpecialFolder(int Csidl);
std::wstring GetKnownFolder(const GUID& FolderId);
std::wstring GetUserProfileFolder();
std::wstring GetDocumentsFolder();
std::wstring GetAppDataFolder();
std::wstring GetDesktopFolder();
// Kind 0 Program Files of this process, 1 its common files, 2 and 3 the 32-bit
// ones, 4 and 5 the 64-bit ones; any other kind counts as 0.
std::wstring GetProgramFilesFolder(int Kind);
// How the standard folders are asked for. The defaults are the suite's; the
// maintenance tools keep asking the way they always have.
struct TStandardFolderOptions {
  // The application data, Documents and Program Files (kind 0) are asked
  // for through their CSIDL alone, also on Vista and later.
  bool CsidlOnly = false;
};
// Puts Options in place for the folders asked for from now on; the ones before.
TStandardFolderOptions SetStandardFolderOptions(const TStandardFolderOptions& Options);

// Shortcuts. COM must be initialised on the calling thread. CreateShortcutEx
// returns the HRESULT (negative on failure); an existing link is replaced only
// once the new one has been written completely.
HRESULT CreateShortcutEx(const std::wstring& LinkFile, const std::wstring& Target, const std::wstring& IconFile,
                         const std::wstring& Arguments, const std::wstring& WorkDir,
                         const std::wstring& Description, int IconIndex, bool RunAsAdmin);
// With the target's first icon.
HRESULT CreateShortcut(const std::wstring& LinkFile, const std::wstring& Target, const std::wstring& Arguments,
                       const std::wstring& WorkDir, const std::wstring& Description, bool RunAsAdmin);
// 2 when the link file does not exist, else the HRESULT (negative when the
// link cannot be loaded or read). The outputs are cleared first.
HRESULT ReadShortcutEx(const std::wstring& LinkFile, std::wstring& Target, std::wstring& Arguments,
                       std::wstring& WorkDir, std::wstring& Description, bool& RunAsAdmin);
// True when the link exists and could be read.
bool ReadShortcut(const std::wstring& LinkFile, std::wstring& Target, std::wstring& Arguments,
                  std::wstring& WorkDir, std::wstring& Description);
// Lets the shell show a shortcut just written to the desktop.
void RefreshDesktop();

// File operations through IFileOperation; an HRESULT, negative on failure.
// DestPath is the full new name of the copy. A user's cancel is a failure
// (HRESULT_FROM_WIN32(ERROR_CANCELLED)). Where the shell implements
// IFileOperation only as a stub (E_NOTIMPL), the same operation runs through
// SHFileOperation.
HRESULT FileOpCopy(HWND Owner, const std::wstring& Source, const std::wstring& DestPath, bool Silent);
HRESULT FileOpMove(HWND Owner, const std::wstring& Source, const std::wstring& DestPath, bool Silent);
HRESULT FileOpDelete(HWND Owner, const std::wstring& Dir, bool ToRecycleBin, bool Silent);

// File operations through SHFileOperation: 0 on success, else the shell's
// code; a user's cancel gives ERROR_CANCELLED (1223). A non-empty Title shows
// the shell's simple progress with it.
int ShFileCopy(HWND Owner, const std::wstring& Source, const std::wstring& Dest, const std::wstring& Title,
               bool Silent);
int ShFileMove(HWND Owner, const std::wstring& Source, const std::wstring& Dest, const std::wstring& Title,
               bool Silent);
int ShFileDelete(HWND Owner, const std::wstring& Source, const std::wstring& Title, bool ToRecycleBin, bool Silent);

namespace WinShellDetail {

// The function codes of SHFileOperation.
constexpr UINT OpMove = 1, OpCopy = 2, OpDelete = 3;

// The shared cores of the routines above.
HRESULT DoFileOperation(HWND Owner, const std::wstring& Source, const std::wstring& DestPath, UINT Operation,
                        DWORD Flags);
int DoShFileOperation(HWND Owner, const std::wstring& Source, const std::wstring& Dest, const std::wstring& Title,
                      UINT Function, UINT Flags);

// Creates the shell's file operation object; tests put a double in its place.
class IFileOperationFactory {
public:
  virtual ~IFileOperationFactory() = default;
  virtual HRESULT Create(IFileOperation** Operation) = 0;
};
// The factory in use: the shell's, unless a test put a double in its place.
IFileOperationFactory& FileOperationFactory();
// Puts Factory in place (nullptr: the shell's again) and returns the one that was.
IFileOperationFactory* SetFileOperationFactory(IFileOperationFactory* Factory);

}  // namespace WinShellDetail
