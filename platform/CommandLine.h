#pragma once
// The suite's command-line splitting. Arguments are separated by blanks and
// control characters; a double quote switches quoting on and off and is
// removed; backslashes are ordinary characters. So
//     /ini:"D:\CV\" /portable
// gives the two arguments /ini:D:\CV\ and /portable, where the C run time and
// CommandLineToArgvW would read \" as an escaped quote and make one argument.
#include <string>
#include <string_view>
#include <vector>

// All arguments of a command line, the program's own name first.
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

// The arguments of this process: ParamStr(0) is the executable's full path,
// 1..ParamCount() the arguments of GetCommandLineW.
int ParamCount();
std::wstring ParamStr(int index);
// ParamStr(1) to ParamStr(ParamCount()): the arguments without the program.
std::vector<std::wstring> CommandLineArgs();
