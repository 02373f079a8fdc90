#pragma once
// Windows calls the programs need often, and the entry points that not every
// Windows version has: those are bound once, and a missing one makes only its
// own feature fail.
#include <windows.h>

#include <cstdint>
#include <string>

// The state of a search for the alternate data streams of one file.
struct TWin32FindStream {
  HANDLE FindHandle = INVALID_HANDLE_VALUE;
  int64_t Size = 0;
  std::wstring Name;  // ":name:$DATA"
};

// The texts of a file's version resource.
struct TFileVersionInfo {
  std::wstring Company, Description, Version, InternalName, Copyright, Comments, ProductName,
      ProductVersion;
};

// 0 and the first stream, or a Windows error code (120 where the system has no
// stream search). The caller closes FindHandle with FindClose.
DWORD FindFirstDataStream(const std::wstring& FileName, TWin32FindStream& Stream);
DWORD FindNextDataStream(TWin32FindStream& Stream);

bool SystemSuspend(bool Hibernate, bool Force, bool DisableWakeEvents);
bool DestroyShutdownBlockReason(HWND Wnd);

std::wstring GetWindowsFolder();
std::wstring GetTempFolder();  // with its trailing backslash
std::wstring GetCurrentUserName();
bool GetUserNameInFormat(int NameFormat, std::wstring& Name);
std::wstring GetSamUserName();  // DOMAIN\user
std::wstring GetLocalComputerName();
std::wstring GetAllUsersFolder();
std::wstring GetPublicFolder();  // empty when the system has no public folder

bool IsNT4OrLater();
bool IsWin2000OrLater();
bool IsVistaOrLater();
bool Is64BitWindows();
bool Is64BitProcess();

bool ReadFileVersionInfo(const std::wstring& FileName, TFileVersionInfo& Info);
// The file version without its last part (6.3.12.0 gives 6.3.12), or Default.
std::wstring GetShortFileVersion(const std::wstring& FileName, const std::wstring& Default);

std::wstring GetProcessImageName(DWORD ProcessId);
// Whether a process with this exe name (ByPath false) or this full image path
// (ByPath true) runs; names compare ordinally, ignoring case.
bool IsProcessRunning(const std::wstring& ExeName, bool ByPath);
bool IsWine();

// Loads a system library from the System32 folder only, with the given error
// mode and the floating-point exceptions masked while its initialisation runs.
HMODULE LoadLibrarySafe(const std::wstring& Name, UINT ErrorMode = SEM_NOOPENFILEERRORBOX);

// CreateProcessWithLogonW where this Windows has it, else null.
using TCreateProcessWithLogonW = BOOL(WINAPI*)(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPCWSTR, LPWSTR,
                                               DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW,
                                               LPPROCESS_INFORMATION);
TCreateProcessWithLogonW CreateProcessWithLogonWEntry();
