#pragma once
// The engine's command line for a backup of CorvaneMail: the task file,
// the program that started it, and the status window's switches.
#include <string>

// The items of the status list, by index.
enum TStatusPrompt {
  spWait,    // "Wait for prompt"
  spDelay,   // "Close automatically"
  spQuiet,   // "Not visible"
  spError,   // "Wait only on error"
  spSilent,  // "Not visible except on errors"
};

// /prompt: with the word of the status mode (an index outside the list
// gives "delay"), /wait: with WaitDelay seconds for spDelay and spError
// only, /status: ontop or normal, /hide and /force; each after a blank.
std::wstring EngineSwitches(int StatusPrompt, int WaitDelay, bool OnTop);

// Engine and TaskFile, each quoted when it holds a blank, /startapp:corvanemail,
// then EngineSwitches.
std::wstring BackupCommandLine(const std::wstring& Engine, const std::wstring& TaskFile, int StatusPrompt,
                               int WaitDelay, bool OnTop);
