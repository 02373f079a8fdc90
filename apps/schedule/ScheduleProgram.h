#pragma once
// CorvaneSchedule's start: the shipped program and its test build both call
// it. With a schedule's name it runs that schedule's step without a window
// and ends; its exit code is 0 either way, the step's result is told in its
// reports.
#include <string>
#include <vector>

#include "apps/common/ProgramStart.h"
#include "apps/schedule/ScheduleRun.h"

int RunCorvaneSchedule();

// What the start settles for the main window from Args (the program's
// arguments without its name): the places and the run's context.
TProgramStart<TScheduleContext> SettleScheduleContext(const std::vector<std::wstring>& Args);
