// CorvaneSchedule, alternating full and partial backups through the engine.
#include <windows.h>

#include "apps/schedule/ScheduleProgram.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunCorvaneSchedule(); }
