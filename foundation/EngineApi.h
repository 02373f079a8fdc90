#pragma once
// The backup engine Corvane.exe as every program of the suite reaches it:
// the words of its command line, what its exit code means, and the mutex
// and window by which a running engine is recognised. The engine's inner
// working is its own; only what is named here is relied on.
#include <cstdint>
#include <string>
#include <string_view>

// Switch names. A switch is written "/name" or "/name:value" (FormatSwitch,
// FormatSwitchValue) and read by MatchOption and MatchOptionValue, so any
// beginning of a name abbreviates it.
namespace EngineSwitch {
inline constexpr wchar_t Force[] = L"force";
inline constexpr wchar_t StartApp[] = L"startapp";
inline constexpr wchar_t Restore[] = L"restore";
inline constexpr wchar_t Clean[] = L"clean";
inline constexpr wchar_t Verify[] = L"verify";
inline constexpr wchar_t Mode[] = L"mode";
inline constexpr wchar_t Sched[] = L"sched";
inline constexpr wchar_t Hide[] = L"hide";
inline constexpr wchar_t Parallel[] = L"parallel";
inline constexpr wchar_t Quiet[] = L"quiet";
inline constexpr wchar_t Prompt[] = L"prompt";
inline constexpr wchar_t Wait[] = L"wait";
inline constexpr wchar_t ErrActions[] = L"erractions";
inline constexpr wchar_t Speed[] = L"speed";
inline constexpr wchar_t Ini[] = L"ini";
inline constexpr wchar_t LogMode[] = L"logmode";
inline constexpr wchar_t Suspend[] = L"suspend";
inline constexpr wchar_t End[] = L"end";
inline constexpr wchar_t Status[] = L"status";
inline constexpr wchar_t Delay[] = L"delay";
inline constexpr wchar_t XInst[] = L"xinst";
inline constexpr wchar_t BackupDir[] = L"backupdir";
inline constexpr wchar_t Edit[] = L"edit";
}  // namespace EngineSwitch

// The values of the valued switches.
namespace EngineWord {
// /startapp: the program that started the engine.
inline constexpr wchar_t Scheduler[] = L"scheduler";
inline constexpr wchar_t CorvaneMail[] = L"corvanemail";
inline constexpr wchar_t CorvaneLaunch[] = L"corvanelaunch";
inline constexpr wchar_t CorvaneSchedule[] = L"corvaneschedule";
// /prompt: the status window.
inline constexpr wchar_t Wait[] = L"wait";
inline constexpr wchar_t Delay[] = L"delay";
inline constexpr wchar_t Quiet[] = L"quiet";
inline constexpr wchar_t Error[] = L"error";
inline constexpr wchar_t Silent[] = L"silent";
// /speed: the process priority.
inline constexpr wchar_t Slow[] = L"slow";
inline constexpr wchar_t Fast[] = L"fast";
// /suspend: and /end: the action after the run.
inline constexpr wchar_t Standby[] = L"standby";
inline constexpr wchar_t Hibernate[] = L"hibernate";
inline constexpr wchar_t Logoff[] = L"logoff";
inline constexpr wchar_t Shutdown[] = L"shutdown";
inline constexpr wchar_t PowerOff[] = L"poweroff";
inline constexpr wchar_t Restart[] = L"restart";
}  // namespace EngineWord

// The exit code: 0 is success, 1 to 6 are the engine's own errors
// (EngineExitText), anything else is unexpected. A result of a wait for
// the engine's process carries EngineExitFlag beside a code that is not 0,
// so a wait's own failure (a Windows error code) is never taken for one.
inline constexpr uint32_t EngineExitFlag = 0x20000000;
inline constexpr uint32_t EngineFirstError = 1;
inline constexpr uint32_t EngineLastError = 6;

// Whether a wait's result is an exit code of the process (0, or one
// carrying EngineExitFlag), and that code.
constexpr bool IsEngineExit(uint32_t WaitResult) { return WaitResult == 0 || (WaitResult & EngineExitFlag) != 0; }
constexpr uint32_t EngineExitCode(uint32_t WaitResult) { return WaitResult & ~EngineExitFlag; }
// One of the engine's own error codes, with or without the flag.
constexpr bool IsEngineError(uint32_t Code) {
  return EngineExitCode(Code) >= EngineFirstError && EngineExitCode(Code) <= EngineLastError;
}

// A running engine holds the mutex EngineMutexPrefix + the user's SID as
// text and owns a top-level window of this class and caption.
inline constexpr wchar_t EngineMutexPrefix[] = L"Corvane-";
inline constexpr wchar_t EngineWindowClass[] = L"TInstanceManager";
inline constexpr wchar_t EngineWindowCaption[] = L"Corvane";

inline std::wstring EngineMutexName(std::wstring_view UserSid) { return EngineMutexPrefix + std::wstring(UserSid); }
