#pragma once
// What CorvaneRecover asks of the Windows shell besides opening a restored
// file (ShellOpen of foundation/WinExecute): whether the file's type runs
// code, and the per-user association of the backup engine's packed and
// encrypted files (gz, gze, enc) with this program.
#include <windows.h>

#include <string>

// The file's type starts code of its own when opened (a program, a script,
// a shortcut, an installer): the user is asked before the shell opens it.
bool RunsCode(const std::wstring& FileName);

// The class key's name and the extensions it takes.
extern const wchar_t* const RecoverFileClass;
extern const wchar_t* const RecoverExtensions[3];

// Yes to the association: below Root (HKEY_CURRENT_USER), Software\Classes
// \.gz, \.gze and \.enc name the class; the class gets its name, the
// program's icon and the open command "<ProgramFile>" "%1". Keys that
// cannot be opened are passed over; false when any value was not written.
// The shell is told that associations changed.
bool AssociateRecoverFiles(HKEY Root, const std::wstring& ProgramFile);
// No: the class key goes, and the extensions lose their default value only
// where it names this program's class; another program's association stays.
void RemoveRecoverAssociation(HKEY Root);
