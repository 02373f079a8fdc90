// CorvaneRecover, the restore program.
#include <windows.h>

#include "apps/recover/RecoverProgram.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunCorvaneRecover(); }
