#pragma once
// CorvaneRecover's start: the shipped program and its test build both call
// it. The program has no unattended mode; its command line only says what
// the window shows.
#include <string>
#include <vector>

#include "apps/common/ProgramStart.h"
#include "apps/recover/RecoverSwitches.h"

int RunCorvaneRecover();

// What the start settles for the main window from Args (the program's
// arguments without its name): the command line over the stored mode and
// source.
TProgramStart<TRecoverStart> SettleRecoverStart(const std::vector<std::wstring>& Args);
