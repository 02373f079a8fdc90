#pragma once
// The engine's file tools: the texts of system error codes as the workers
// and the zip classes report them.
#include <cstdint>
#include <string>

// "System error: " followed by the system's text for Code and the code as
// " (0x%.8x)". Never raises.
std::wstring SysErrorText(int32_t Code);
// SysErrorText of the calling thread's last system error.
std::wstring LastSysErrorText();
