// CorvaneRemove, which prepares the suite's removal and starts its uninstaller.
#include <windows.h>

#include "apps/remove/RemoveProgram.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) { return RunCorvaneRemove(); }
