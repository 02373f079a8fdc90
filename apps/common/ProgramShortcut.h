#pragma once
// A desktop shortcut that starts the program with a command line, as the
// programs offer one for a task, a schedule or a group.
#include <string>

// The user's desktop link of that name.
std::wstring DesktopLink(const std::wstring& Name);

// Makes Link start this program with Arguments in WorkDir, shown with
// Description (as administrator when RunAs), and lets the desktop show it.
// Empty, or the text for the user of why it could not be made.
std::wstring CreateProgramShortcut(const std::wstring& Link, const std::wstring& Arguments, const std::wstring& WorkDir,
                                   const std::wstring& Description, bool RunAs);
