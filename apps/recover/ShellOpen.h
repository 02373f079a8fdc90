#pragma once
// What CorvaneRecover asks of the Windows shell: opening a restored file
// with the program associated to its type, and the per-user association of
// the backup engine's packed and encrypted files (gz, gze, enc) with this
// program.
#include <windows.h>

#include <string>

// The shell's start of a file. The product always calls the system; a test
// puts a recorder in place where no program may be started.
class IRecoverShell {
public:
  virtual ~IRecoverShell() = default;
  // ShellExecuteW with the default verb, shown normal; its result (a value
  // of 32 or less is an error).
  virtual INT_PTR OpenFile(const std::wstring& Path) = 0;
};
IRecoverShell& RecoverShell();
// Puts a recorder in the system's place (nullptr: the system's again);
// returns the one that was.
IRecoverShell* SetRecoverShell(IRecoverShell* Replacement);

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
